/*
 * Turns a left-button drag into a slider value. The press records the pointer and the value, and
 * each move works from those two, so truncation does not add up over a long drag. Moves without
 * the left button go to QSlider.
 */
#include "zrspecialslider.h"

#include <QMouseEvent>

#include <algorithm>

ZRSpecialSlider::ZRSpecialSlider(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent)
{
    setUp();
}

ZRSpecialSlider::ZRSpecialSlider(QWidget* parent) : QSlider(parent)
{
    setUp();
}

void ZRSpecialSlider::setUp()
{
    setCursor(Qt::SizeVerCursor);
    setMouseTracking(true);
}

int ZRSpecialSlider::dragValue(int minimum, int maximum, int pressValue, int distance, int span)
{
    const int range = maximum - minimum;
    if (range <= 0 || span <= 0)
        return minimum;
    // Pressed at 25 in 0..100 and dragged 45 pixels with a span of 90: 0.25 + 0.5 = 0.75, so 75.
    double fraction = double(pressValue - minimum) / range + double(distance) / span;
    fraction = std::clamp(fraction, 0.0, 1.0);
    return std::clamp(minimum + int(range * fraction), minimum, maximum);
}

void ZRSpecialSlider::mousePressEvent(QMouseEvent* event)
{
    m_iPressX = qRound(event->localPos().x());
    m_iPressY = qRound(event->localPos().y());
    m_iPressValue = value();
    // A left press stays away from QSlider, which could move the handle or start a drag of its
    // own.
    if (!(event->buttons() & Qt::LeftButton))
        QSlider::mousePressEvent(event);
}

void ZRSpecialSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        handleAbsoluteDrag(event);
    else
        QSlider::mouseMoveEvent(event);
}

void ZRSpecialSlider::mouseReleaseEvent(QMouseEvent*) {}

void ZRSpecialSlider::handleAbsoluteDrag(QMouseEvent* event)
{
    // Widget y grows downward, so the vertical difference is reversed to make up positive.
    const int distance = orientation() == Qt::Horizontal ? qRound(event->localPos().x()) - m_iPressX
                                                         : m_iPressY - qRound(event->localPos().y());
    m_iDragValue = dragValue(minimum(), maximum(), m_iPressValue, distance, m_iDragSpan);
    setValue(m_iDragValue);
}
