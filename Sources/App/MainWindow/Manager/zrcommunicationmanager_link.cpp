// The manager's side of the device link: direct sends, and the hand-over of
// replies and notifications from the serial thread to the GUI thread.
#include "zrcommunicationmanager.h"

#include "tbqcommunicator.h"
#include "tbqmessage.h"
#include "zrlog.h"
#include "zrserialcommunicationthread.h"
#include "zrthread.h"
#include "zrcommconstants.h"
#include "zrmanagerconstants.h"

#include <QMutexLocker>

#include <exception>

bool ZRCommunicationManager::isPortOpen()
{
    return ZRSerialCommunicationThread::isPortOpen.load();
}

bool ZRCommunicationManager::sendDirect(const Json::Value& message, ZRReplyHandler handler, float seconds)
{
    if (message.isNull() || !isPortOpen())
        return false;
    TBQMessage request;
    request = message;
    TBQCommunicator::GetInstance()->SendAsyncRequest(&request, this, handler, seconds);
    return true;
}

void ZRCommunicationManager::SendMessageToDevice(QSharedPointer<TBQMessage> message)
{
    if (message && !message->isNull())
        sendDirect(*message, sendAsyncRequestCallback, ZR::kRequestTimeoutS);
}

void ZRCommunicationManager::handleResponseMessage(int count, unsigned char* bytes)
{
    TBQCommunicator::GetInstance()->ReceiveBytes(reinterpret_cast<const char*>(bytes), count);
}

// Runs a GUI-thread step; a reply or notification that breaks a JSON access is a bad
// message, logged and dropped, never an escaping exception.
template <typename Step>
static void runGuarded(const char* what, Step step)
{
    try {
        step();
    } catch (const std::exception& e) {
        ZR_WARN("Dropped a bad %s: %s", what, e.what());
    }
}

void ZRCommunicationManager::postToGui(GuiStep step)
{
    // Read on the serial thread, which counts the openings: a step posted before a
    // re-plug carries the old session whatever the GUI thread has taken in by then.
    const quint64 session = ZRSerialCommunicationThread::isPortOpen.session();
    QMutexLocker lock(&instanceMutex());
    ZRCommunicationManager* manager = m_pInstance;
    if (!manager)
        return;
    {
        std::lock_guard<std::mutex> inbox(manager->m_inboxMutex);
        manager->m_inbox.push_back(InboxStep { std::move(step), session });
    }
    // The wake-up carries nothing; the steps stay in the inbox until the GUI thread takes
    // them. Qt's event queue orders the wake-up's own event with a lock the thread
    // sanitizer cannot see, so the hand-off is named to it here and in drainInbox.
    ZR_TSAN_RELEASE(manager);
    QMetaObject::invokeMethod(manager, "drainInbox", Qt::QueuedConnection);
}

void ZRCommunicationManager::runAfterDispatch(QObject* context, std::function<void()> step)
{
    m_afterDispatch.append(qMakePair(QPointer<QObject>(context), std::move(step)));
    if (!isDispatching())
        postDeferredSteps();
}

void ZRCommunicationManager::postDeferredSteps()
{
    const auto steps = std::exchange(m_afterDispatch, {});
    for (const auto& step : steps)
        if (step.first)
            QMetaObject::invokeMethod(step.first.data(), step.second, Qt::QueuedConnection);
}

void ZRCommunicationManager::drainInbox()
{
    ZR_TSAN_ACQUIRE(this);
    const DispatchScope scope(*this);
    for (;;) {
        InboxStep step;
        {
            std::lock_guard<std::mutex> inbox(m_inboxMutex);
            if (m_inbox.empty())
                return;
            step = std::move(m_inbox.front());
            m_inbox.pop_front();
        }
        step.run(*this, ZRSerialCommunicationThread::isPortOpen.session() != step.session);
    }
}

void ZRCommunicationManager::postReply(TBQMessage* reply, ZRReplyHandlerOnGui handler)
{
    postReply(reply, handler, nullptr);
}

void ZRCommunicationManager::postReply(TBQMessage* reply, ZRReplyHandlerOnGui handler, void* context)
{
    ZRReply copy;
    copy.cutByReset = !reply && TBQCommunicator::EndingAtReset();
    copy.read = quint64(quintptr(context));
    if (reply) {
        copy.received = true;
        copy.message = static_cast<const Json::Value&>(*reply);
        delete reply;
    }
    postToGui([handler, copy](ZRCommunicationManager& manager, bool connectionGone) {
        ZRReply handed = copy;
        // The device went and came back before the window got to this reply: the
        // request ends as the reset at the new detection ends those still open, so the
        // old connection's chain asks nothing of the new one.
        if (connectionGone) {
            handed.cutByReset = true;
            handed.received = false;
            if (handed.message.isObject())
                handed.message.removeMember("reply"); // a transfer's envelope keeps its ticket
            else
                handed.message = Json::Value();
        }
        runGuarded("reply", [&]() { handler(manager, handed); });
        // Answered, or asked again under a new number: the request is no longer kept.
        manager.m_requestsOut.remove(copy.read);
    });
}

void ZRCommunicationManager::postNotification(const Json::Value& notification)
{
    postToGui([notification](ZRCommunicationManager& manager, bool connectionGone) {
        // News of a connection that is gone describes an edit buffer the new one does
        // not hold: the model takes it from the new connection's own reads. It still
        // frees its place in the link's window, which counts across connections.
        if (connectionGone)
            ZR_LOG("A notification of a connection that has gone was dropped");
        else
            runGuarded("notification", [&]() { manager.handleNotification(notification); });
        TBQCommunicator::GetInstance()->NotificationHandled();
    });
}

// The message layer's one event callback, on the serial thread: it only takes the
// message out of the layer and hands a copy on.
void eventCallback(TBQCommunicator::EventType type)
{
    TBQCommunicator* layer = TBQCommunicator::GetInstance();
    switch (type) {
    case TBQCommunicator::NotificationQueued:
        if (TBQMessage* notification = layer->NextNotification()) {
            const Json::Value copy = static_cast<const Json::Value&>(*notification);
            delete notification;
            ZRCommunicationManager::postNotification(copy);
        }
        break;
    case TBQCommunicator::LostMessageQueued:
        delete layer->NextLostMessage();
        break;
    case TBQCommunicator::FrameSent:
        ZRCommunicationManager::postFrameSent();
        break;
    default:
        break;
    }
}

void ZRCommunicationManager::installEventCallback()
{
    TBQCommunicator::GetInstance()->SetEventCallback(eventCallback);
    // The GUI thread says when it handled each notification, so a flood waits (merged)
    // in the link instead of in the GUI thread's queue.
    TBQCommunicator::GetInstance()->SetNotificationWindow(ZR::kNotificationWindow);
}
