#pragma once
// Where the main window goes and how long the splash still has to stay:
// pure arithmetic, kept apart from the widgets.
#include <QPoint>
#include <QRect>

namespace ZRWindowPlacement {

// The window's top-left corner: centred in the available width and 10 pixels
// left of centre; at the top on screens of at most 768 pixels, otherwise
// centred in the available height. The corner never leaves the available area,
// and the whole window stays inside it wherever it fits: on a small or scaled
// screen the title bar and the left edge remain within reach, and what does not
// fit lies beyond the right and bottom edges.
QPoint position(const QRect& available, const QRect& full, int width, int height);

// Milliseconds the splash still stays when `elapsedMs` have passed since the
// catalogue was read: 4000 - elapsed, never below 0.
int splashDelay(qint64 elapsedMs, int minimumMs);

} // namespace ZRWindowPlacement
