#include "zrpushbutton.h"

#include "zreditorconstants.h"

#include <QHideEvent>
#include <QMouseEvent>
#include <QTimer>

ZRPushButton::ZRPushButton(QWidget* parent) : QPushButton(parent)
{
    setCursor(Qt::ArrowCursor);
    setUp();
}

ZRPushButton::ZRPushButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    setUp();
}

void ZRPushButton::setUp()
{
    m_pTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &ZRPushButton::onTimerTimeOut, Qt::UniqueConnection);
}

ZRPushButton::~ZRPushButton()
{
    delete m_pReleaseEvent;
}

void ZRPushButton::mouseReleaseEvent(QMouseEvent* event)
{
    delete m_pReleaseEvent;
    m_pReleaseEvent = new QMouseEvent(event->type(), event->localPos(), event->windowPos(), event->screenPos(),
                                      event->button(), event->buttons(), event->modifiers(), event->source());
    m_pTimer->start(ZREditor::kClickHoldBackMs);
}

bool ZRPushButton::holdsRelease() const
{
    return m_pTimer->isActive();
}

void ZRPushButton::onTimerTimeOut()
{
    m_pTimer->stop();
    if (m_pReleaseEvent)
        QAbstractButton::mouseReleaseEvent(m_pReleaseEvent);
}

void ZRPushButton::dropHeldRelease()
{
    delete m_pReleaseEvent;
    m_pReleaseEvent = nullptr;
    m_pTimer->stop();
}

void ZRPushButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    dropHeldRelease();
    QWidget::mouseDoubleClickEvent(event);
}

void ZRPushButton::hideEvent(QHideEvent* event)
{
    // A button taken off the screen (its face retired by a rebuild of the board,
    // and deleted only later) must not act on what it showed: the block it named
    // may be another one by now. A window minimised by the user keeps the click.
    if (!event->spontaneous())
        dropHeldRelease();
    QPushButton::hideEvent(event);
}
