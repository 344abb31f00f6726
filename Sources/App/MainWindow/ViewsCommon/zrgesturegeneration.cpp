#include "zrgesturegeneration.h"

#include "zrcommunicationmanager.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

ZRGestureGeneration* ZRGestureGeneration::shared()
{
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
    connect(control, &QObject::destroyed, this, [this](QObject* gone) { m_began.remove(gone); });
}

quint64 ZRGestureGeneration::of(const QObject* control) const
{
    const auto found = m_began.constFind(control);
    return found != m_began.cend() ? found.value() : ZRCommunicationManager::getInstance()->askedGeneration();
}

bool ZRGestureGeneration::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::Wheel:
        m_began.insert(watched, ZRCommunicationManager::getInstance()->askedGeneration());
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
