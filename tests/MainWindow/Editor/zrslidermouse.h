#pragma once
// A held left button dragged over a slider, as raw mouse events: QTest's own
// mouse moves carry no pressed button, which a drag needs.
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace ZRSliderMouse {

inline void press(QWidget* w, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    QMouseEvent e(QEvent::MouseButtonPress, at, button, button, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

inline void dragTo(QWidget* w, QPoint at)
{
    QMouseEvent e(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

inline void release(QWidget* w, QPoint at)
{
    QMouseEvent e(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace ZRSliderMouse
