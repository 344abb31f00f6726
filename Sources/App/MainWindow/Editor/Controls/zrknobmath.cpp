/*
 * Converts between a knob's value, its place in the range and pixels of a strip, a drag or the
 * dial's face. The functions keep no state, so a drag passes its press point and press value in
 * each time. Ranges are subtracted in 64 bits, since maximum - minimum can overflow an int.
 */
#include "zrknobmath.h"

#include <QtGlobal>

#include <cmath>

namespace ZRKnobMath {

int frameForValue(int value, int minimum, int maximum, int frameCount)
{
    if (frameCount <= 1 || maximum <= minimum)
        return 0;
    const int bounded = qBound(minimum, value, maximum);
    const float fraction = float(qint64(bounded) - minimum) / float(qint64(maximum) - minimum);
    // With 64 frames over 0..10, the value 5 gives 63 x 0.5 = 31.5, so frame 31.
    const int frame = int(float(frameCount - 1) * fraction);
    return qBound(0, frame, frameCount - 1);
}

int dragValue(int minimum, int maximum, int pressValue, int pressY, int y, int dragSpan)
{
    if (maximum <= minimum || dragSpan <= 0)
        return qBound(minimum, pressValue, qMax(minimum, maximum));
    const double range = double(qint64(maximum) - minimum);
    // Pressed at 50 in 0..100 and dragged 50 pixels up with a span of 200: 0.5 + 0.25 = 0.75, so
    // 75.
    double fraction = (double(qint64(pressValue) - minimum)) / range + double(pressY - y) * (1.0 / dragSpan);
    fraction = qBound(0.0, fraction, 1.0);
    const qint64 value = qint64(double(minimum) + range * fraction); // truncated toward zero
    return int(qBound<qint64>(minimum, value, maximum));
}

int dragSpanForMaximum(int maximum)
{
    return maximum <= kSmallRangeMaximum ? kSmallRangeDragSpan : kDefaultDragSpan;
}

QSize frameSize(const QSize& strip, int frameCount, bool verticalStrip)
{
    if (frameCount <= 0 || strip.isEmpty())
        return QSize();
    return verticalStrip ? QSize(strip.width(), strip.height() / frameCount)
                         : QSize(strip.width() / frameCount, strip.height());
}

QRect frameRect(int frame, const QSize& frame_size, bool verticalStrip)
{
    return verticalStrip ? QRect(QPoint(0, frame * frame_size.height()), frame_size)
                         : QRect(QPoint(frame * frame_size.width(), 0), frame_size);
}

int dialValueFromPoint(const QPointF& point, const QSizeF& size, int minimum, int maximum)
{
    if (maximum <= minimum)
        return minimum;
    const double yy = size.height() / 2.0 - point.y();
    const double xx = point.x() - size.width() / 2.0;
    double angle = (xx != 0.0 || yy != 0.0) ? std::atan2(yy, xx) : 0.0;
    // atan2 jumps from -180 to 180 degrees at the left; moving the lower left quarter up makes the
    // angle continuous across the arc.
    if (angle < -M_PI / 2)
        angle += 2 * M_PI;
    // 240 degrees at the minimum, -60 degrees at the maximum.
    const double range = double(qint64(maximum) - minimum);
    // Straight above the centre is 90 degrees: (240 - 90) / 300 = 0.5, the middle of the range.
    // Points in the gap at the bottom fall outside and are clamped to the nearer end.
    const double value = minimum + range * (M_PI * 4 / 3 - angle) / (M_PI * 10 / 6);
    return int(qBound<double>(minimum, std::floor(value + 0.5), maximum));
}

} // namespace ZRKnobMath
