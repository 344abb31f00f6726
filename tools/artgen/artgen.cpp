// What both halves of the generator share: writing an image into <out>/images.
#include "artgen.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

namespace ArtGen {

bool save(const QImage& image, const QString& outDir, const QString& relative)
{
    const QString path = outDir + QStringLiteral("/images/") + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (image.save(path))
        return true;
    qWarning("Cannot write %s", qUtf8Printable(path));
    return false;
}

} // namespace ArtGen
