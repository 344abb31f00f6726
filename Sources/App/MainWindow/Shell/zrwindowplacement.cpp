#include "zrwindowplacement.h"

namespace ZRWindowPlacement {

namespace {
    // Moves `start` so that [start, start + extent) lies in [first, first + room)
    // where it fits; where it does not, it starts at `first`.
    int clampInto(int start, int first, int room, int extent)
    {
        const int last = first + room - extent;
        return qMax(first, qMin(start, last));
    }
} // namespace

QPoint position(const QRect& available, const QRect& full, int width, int height)
{
    const int x = available.left() + (available.width() - width) / 2 - 10;
    const int y = full.height() <= 768 ? 0 : available.top() + (available.height() - height) / 2;
    return QPoint(clampInto(x, available.left(), available.width(), width),
        clampInto(y, available.top(), available.height(), height));
}

int splashDelay(qint64 elapsedMs, int minimumMs)
{
    if (elapsedMs < 0)
        return minimumMs;
    if (elapsedMs >= minimumMs)
        return 0;
    return minimumMs - static_cast<int>(elapsedMs);
}

} // namespace ZRWindowPlacement
