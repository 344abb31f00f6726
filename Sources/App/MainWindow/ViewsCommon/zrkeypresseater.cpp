/*
 * Swallows key presses on the objects it is installed on: returning true from the filter stops Qt
 * from delivering them.
 */
#include "zrkeypresseater.h"

#include "zrlog.h"

#include <QKeyEvent>

ZRKeyPressEater* ZRKeyPressEater::m_pInstance = nullptr;

ZRKeyPressEater* ZRKeyPressEater::getInstance(QObject* parent)
{
    if (!m_pInstance)
        m_pInstance = new ZRKeyPressEater(parent);
    return m_pInstance;
}

ZRKeyPressEater::ZRKeyPressEater(QObject* parent)
    : QObject(parent)
{
}

bool ZRKeyPressEater::eventFilter(QObject* watched, QEvent* event)
{
    // Key releases have their own event type and pass through.
    if (event->type() == QEvent::KeyPress) {
        ZR_PLAIN("Ate key press %d", static_cast<QKeyEvent*>(event)->key());
        return true;
    }
    return QObject::eventFilter(watched, event);
}
