#include "zrwindowplacement.h"

namespace ZRWindowPlacement {

QPoint position(const QRect& available, const QRect& full, int width, int height)
{
    const int x = available.left() + (available.width() - width) / 2 - 10;
    const int y = full.height() <= 768 ? 0 : available.top() + (available.height() - height) / 2;
    return QPoint(x, y);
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
