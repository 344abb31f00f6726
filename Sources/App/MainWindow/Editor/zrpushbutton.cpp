/*
 * Delays a mouse release by kClickHoldBackMs before the button sees it. A release is copied and
 * starts the timer; the timeout delivers the copy, while a double click within the wait discards
 * it, so that release never becomes a click.
 */
#include "zrpushbutton.h"

#include "zreditorconstants.h"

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
    // The copy is needed because Qt's event does not outlive this handler; a newer release
    // replaces the waiting one.
    delete m_pReleaseEvent;
    m_pReleaseEvent = new QMouseEvent(event->type(), event->localPos(), event->windowPos(), event->screenPos(),
                                      event->button(), event->buttons(), event->modifiers(), event->source());
    m_pTimer->start(ZREditor::kClickHoldBackMs);
}

void ZRPushButton::onTimerTimeOut()
{
    // A QTimer repeats until stopped, which would deliver the release again.
    m_pTimer->stop();
    if (m_pReleaseEvent)
        QAbstractButton::mouseReleaseEvent(m_pReleaseEvent);
}

void ZRPushButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    delete m_pReleaseEvent;
    m_pReleaseEvent = nullptr;
    m_pTimer->stop();
    QWidget::mouseDoubleClickEvent(event);
}
