/*
 * Remembers which edit buffer generation was current when a gesture last began on each watched
 * control. The event filter notes it before the control handles the event, and of() returns it
 * when the control reports.
 */
#include "zrgesturegeneration.h"

#include "zrcommunicationmanager.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

ZRGestureGeneration* ZRGestureGeneration::shared()
{
    // Cleared when the application deletes its child, so no dead pointer is returned.
    static QPointer<ZRGestureGeneration> instance;
    if (!instance)
        instance = new ZRGestureGeneration(QCoreApplication::instance());
    return instance;
}

void ZRGestureGeneration::watch(QWidget* control)
{
    if (!control)
        return;
    control->installEventFilter(this);
    // Entries are keyed by address: a new control at a reused address would otherwise inherit an
    // old generation.
    connect(control, &QObject::destroyed, this, [this](QObject* gone) { m_began.remove(gone); });
}

quint64 ZRGestureGeneration::of(const QObject* control) const
{
    const auto found = m_began.constFind(control);
    return found != m_began.cend() ? found.value() : ZRCommunicationManager::getInstance()->askedGeneration();
}

bool ZRGestureGeneration::beginsGesture(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

bool ZRGestureGeneration::eventFilter(QObject* watched, QEvent* event)
{
    if (beginsGesture(event))
        m_began.insert(watched, ZRCommunicationManager::getInstance()->askedGeneration());
    return QObject::eventFilter(watched, event);
}
