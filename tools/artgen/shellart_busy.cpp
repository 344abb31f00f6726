// The busy animation ":/images/progress.gif": a ring of twelve amber LEDs with a
// travelling tail, like a looper's rotating indicator. Qt writes no GIF, so the
// frames are drawn here and ImageMagick joins them into a looping animation.
#include "shellart_kit.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtMath>

namespace ShellArt {
namespace {

const int kFrames = 12;
const int kSize = 32;

QImage busyFrame(int frame)
{
    // Opaque on the progress dialog's own fill: a GIF has only on/off transparency,
    // which would leave a fringe around the soft edges.
    QImage image = canvas(kSize, kSize, Colour::DialogFill);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QPointF c(kSize / 2.0, kSize / 2.0);
    for (int i = 0; i < kFrames; ++i) {
        const int behind = (frame - i + kFrames) % kFrames; // 0: the head of the tail
        const qreal level = qMax(0.12, 1.0 - behind / 7.0);
        QColor dot = Colour::Amber;
        dot.setAlphaF(level);
        const qreal a = qDegreesToRadians(i * 360.0 / kFrames);
        const qreal radius = behind == 0 ? 2.9 : 2.4;
        p.setBrush(dot);
        p.drawEllipse(c + QPointF(qSin(a), -qCos(a)) * 11.5, radius, radius);
    }
    return image;
}

} // namespace

bool drawBusyAnimation(const QString& outDir, const QString& convert)
{
    if (convert.isEmpty()) {
        qWarning("ImageMagick's convert is needed to write the busy animation");
        return false;
    }
    const QString frames = outDir + QStringLiteral("/busy-frames");
    QDir().mkpath(frames);
    QStringList args { QStringLiteral("-delay"), QStringLiteral("7"), QStringLiteral("-loop"), QStringLiteral("0") };
    for (int f = 0; f < kFrames; ++f) {
        const QString path = frames + QStringLiteral("/frame%1.png").arg(f, 2, 10, QLatin1Char('0'));
        if (!busyFrame(f).convertToFormat(QImage::Format_RGB32).save(path))
            return false;
        args << path;
    }
    const QString gif = outDir + QStringLiteral("/images/progress.gif");
    QFile::remove(gif);
    args << gif;
    const int status = QProcess::execute(convert, args);
    if (status != 0 || !QFile::exists(gif)) {
        qWarning("convert could not write %s (status %d)", qUtf8Printable(gif), status);
        return false;
    }
    return true;
}

} // namespace ShellArt
