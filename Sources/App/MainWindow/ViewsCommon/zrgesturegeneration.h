#pragma once
// The edit buffer generation each watched control's gesture began on: taken at the
// press of a mouse button, a key or a wheel turn on the control, so that an edit it
// reports later is bound to the preset the gesture began on and goes nowhere else.
#include <QHash>
#include <QObject>

class QEvent;
class QWidget;

class ZRGestureGeneration : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    // The one the controller pages share (the application's child).
    static ZRGestureGeneration* shared();

    void watch(QWidget* control);
    // The generation `control`'s last gesture began on; the one asked now when none did.
    quint64 of(const QObject* control) const;
    // A press of a mouse button, a key or a wheel turn: what begins a gesture.
    static bool beginsGesture(const QEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QHash<const QObject*, quint64> m_began;
};
