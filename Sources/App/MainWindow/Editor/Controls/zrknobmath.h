#pragma once
// The film-strip knob's arithmetic, free of widgets: which frame a value shows,
// what value a vertical drag gives, the drag span a range gets, where a frame
// lies in its strip and the dial's angle mapping. Every function is total: an
// empty range, a zero span or a strip without frames gives a defined answer.
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QSizeF>

namespace ZRKnobMath {

// Pixels of drag for the whole range unless the builder says otherwise.
constexpr int kDefaultDragSpan = 200;
// The span of a knob whose largest value is at most kSmallRangeMaximum.
constexpr int kSmallRangeDragSpan = 50;
constexpr int kSmallRangeMaximum = 9;

// The frame that shows `value`: (frameCount - 1) x its place in the range, in
// single precision and truncated, so the minimum shows frame 0 and the maximum
// the last frame. An empty range shows frame 0; a value outside the range shows
// the nearest end frame.
int frameForValue(int value, int minimum, int maximum, int frameCount);

// The value a vertical drag gives: the place of `pressValue` in the range plus
// (pressY - y) / dragSpan, clamped to 0..1, scaled back to the range and
// truncated toward zero. Upward is positive. An empty range or a span that is
// not positive leaves the value where the press found it (clamped to the range).
int dragValue(int minimum, int maximum, int pressValue, int pressY, int y, int dragSpan);

// The drag span a knob with this largest value gets from its builder.
int dragSpanForMaximum(int maximum);

// The size of one frame of a strip of `frameCount` frames; empty when the
// strip is empty or has no frames. Integer division: a remainder is never shown.
QSize frameSize(const QSize& strip, int frameCount, bool verticalStrip);

// Where frame `frame` lies in its strip.
QRect frameRect(int frame, const QSize& frame_size, bool verticalStrip);

// The standard dial mapping of a point of a widget of `size` to a value: the
// angle around the centre on a 300 degree arc, the minimum at 240 degrees.
int dialValueFromPoint(const QPointF& point, const QSizeF& size, int minimum, int maximum);

} // namespace ZRKnobMath
