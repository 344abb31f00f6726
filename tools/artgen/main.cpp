// Draws the program's images into <out>/images. Arguments: <out> <catalogue xml> [convert].
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out + "/images");
    QImage splash(640, 400, QImage::Format_ARGB32);
    splash.fill(QColor(30, 30, 34));
    QPainter p(&splash);
    p.setPen(Qt::white);
    p.drawText(splash.rect(), Qt::AlignCenter, QStringLiteral("Tarvo Zudorirer"));
    p.end();
    return splash.save(out + "/images/splash.png") ? 0 : 1;
}
