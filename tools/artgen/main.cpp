// Draws the program's images into <out>/images.
// Arguments: <out> <catalogue xml> [ImageMagick convert].
#include "artgen.h"

#include <QDir>
#include <QGuiApplication>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString xml = QString::fromLocal8Bit(argv[2]);
    const QString convert = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    QDir().mkpath(out + QStringLiteral("/images"));
    const bool shell = drawShellArt(out, convert);
    const bool catalogue = drawCatalogueArt(out, xml);
    return shell && catalogue ? 0 : 1;
}
