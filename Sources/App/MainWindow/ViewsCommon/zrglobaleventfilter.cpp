#include "zrglobaleventfilter.h"

#include "zrwindowhost.h"

#include <QEvent>

ZRGlobalEventFilter* ZRGlobalEventFilter::m_pInstance = nullptr;

ZRGlobalEventFilter* ZRGlobalEventFilter::getInstance(QObject* parent)
{
    if (!m_pInstance)
        m_pInstance = new ZRGlobalEventFilter(parent);
    return m_pInstance;
}

ZRGlobalEventFilter::ZRGlobalEventFilter(QObject* parent)
    : QObject(parent)
{
}

bool ZRGlobalEventFilter::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // A press starts a new click: the double click's own release went to
        // another receiver (the zoomed pedal it opened takes it), so nothing is
        // left to swallow and this click's release must reach its control.
        m_bDoubleClicked = false;
        break;
    case QEvent::MouseButtonDblClick:
        m_bDoubleClicked = true;
        break;
    case QEvent::MouseButtonRelease:
        if (m_bDoubleClicked) {
            m_bDoubleClicked = false;
            return true;
        }
        ZRWindowHost::setMainWindowEnabled(true);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
