#include "artgen.h"

bool drawCatalogueArt(const QString& outDir, const QString& catalogueXml)
{
    Q_UNUSED(outDir);
    Q_UNUSED(catalogueXml);
    return true;
}
