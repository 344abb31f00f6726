#include "artgen.h"

#include <QImage>
#include <QPainter>

bool drawShellArt(const QString& outDir, const QString& convert)
{
    Q_UNUSED(convert);
    QImage splash(640, 400, QImage::Format_ARGB32);
    splash.fill(QColor(30, 30, 34));
    QPainter p(&splash);
    p.setPen(Qt::white);
    p.drawText(splash.rect(), Qt::AlignCenter, QStringLiteral("Tarvo Zudorirer"));
    p.end();
    return splash.save(outDir + QStringLiteral("/images/splash.png"));
}
