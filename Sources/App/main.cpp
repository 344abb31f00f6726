// Entry point of Tarvo Zudorirer.
#include "zrbundle.h"
#include "zrconstants.h"
#include "zrlog.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QLatin1String(ZR::kOrganisation));
    if (!ZRBundle::registerResources())
        ZR_WARN("Cannot register the resource file %s", qUtf8Printable(ZRBundle::resourceFilePath()));
    ZRBundle::unregisterResources();
    return 0;
}
