#pragma once
// The message layer: the one process-wide exchange of JSON messages with the
// device. Requests get the next 16-bit serial, a reply callback and a
// time-out; received messages are cut out of the frame layer's byte stream
// and dispatched as replies (by the serial in item 2), notifications or lost
// messages. The serial thread drives DoTransmit() and DoReceive().
//
// Callback contract: a request's callback runs exactly once with tbqCommMutex
// held - on the serial thread with the reply (which it owns) or with null once
// the time-out passed, or on Reset()'s thread with null when a reset of the link
// ended it (EndingAtReset() then tells the two nulls apart).
#include "tbqmessage.h"

#include <QByteArray>
#include <mutex>

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <unordered_map>

// Guards the pending requests, both queues, the receive buffer, every
// hand-over to the frame layer and the port, and every reply callback.
extern std::recursive_mutex tbqCommMutex;

class TBQCommunicator
{
public:
    enum EventType { NotificationQueued = 0, LostMessageQueued = 1, FrameSent = 2, BytesReceived = 3 };

    typedef void (*AsyncRequestCallback)(TBQMessage* reply, void* context);
    typedef void (*EventCallback)(EventType type);

    struct AsyncRequestInfo
    {
        AsyncRequestCallback callback = nullptr;
        void* userData = nullptr;
        uint32_t id = 0;
        qint64 expiryMs = 0; // on the layer's monotonic clock
    };

    static TBQCommunicator* GetInstance();

    void SetEventCallback(EventCallback callback);

    // Paces notifications for a consumer slower than the device: at most `window`
    // notifications are announced and not yet handled (0, the default: every one is
    // announced at once). The others wait here, in arrival order; a value
    // notification that waits is dropped when a later one for the same address
    // arrives with no chain notification or reply between them. Before a reply's
    // callback runs, every notification that arrived before it is announced.
    void SetNotificationWindow(int window);
    // Any thread: the consumer has handled one announced notification.
    void NotificationHandled();
    // Serial thread: notifications wait and the window has room for them.
    bool HasReleasableNotifications();

    // Sends a request; `callback` later gets the reply or null after
    // `timeoutSeconds`. The caller keeps `message` and may delete it at once.
    void SendAsyncRequest(TBQMessage* message, void* context, AsyncRequestCallback callback, float timeoutSeconds);
    // Blocking variant for threads other than the serial thread: the reply
    // (owned by the caller) or null after the time-out.
    TBQMessage* SendRequestAndWaitForResponse(TBQMessage* message, float timeoutSeconds);

    // Serial thread: send queued acknowledgements and at most one data frame.
    void DoTransmit();
    // Serial thread: read the port, handle one message, then one expired request.
    void DoReceive();
    // Raw serial bytes into the frame layer.
    void ReceiveBytes(const char* bytes, int count);

    // Oldest queued notification or lost message, or null; the caller owns it.
    TBQMessage* NextNotification();
    TBQMessage* NextLostMessage();
    // The same without removing it; the layer keeps ownership.
    TBQMessage* PeekNextNotification();
    TBQMessage* PeekNextLostMessage();

    // Empties both queues and the receive buffer, clears the frame layer
    // (awaited acknowledgement, queued frames and its buffers), so a new
    // connection starts clean, then ends every pending request with null, in
    // the order they were sent: work cut by the reset is never left waiting.
    void Reset();
    // True inside a callback that Reset() is running: the request was cut by a
    // reset of the link, not timed out.
    static bool EndingAtReset();

    // Length of the first complete message in the receive buffer, or 0.
    int NextMessageSize();
    // A complete message waits and the next receive step can handle it: not while
    // the notifications kept for a slow consumer are at their cap.
    bool MessageReady();
    // The port is left unread: enough received bytes wait behind a complete message.
    bool ReadingPaused();

    // Requests sent and still waiting for their reply or time-out.
    int PendingRequestCount();
    // Any thread: bytes received and not yet cut into messages, or notifications not
    // yet handled by the consumer (waiting here or announced to it). Asked once the
    // device saw its last frame acknowledged, false means the consumer has handled
    // everything the device sent.
    bool NewsPending();
    // When the earliest pending request times out, on NowMs()'s clock; -1 when
    // none is pending. The serial thread sleeps no longer than that.
    qint64 NextTimeoutMs();

    // Lets a device parser left inside an unfinished message (a previous run's, cut
    // by its end) close it, inside a quoted text too, as a message it refuses.
    void TryResync();

    // Milliseconds on the layer's monotonic clock (time-outs).
    static qint64 NowMs();

    static uint16_t _nextSerialNumber;

private:
    friend class TBQMessage;
    TBQCommunicator();

    // Moves the frame layer's payload into the receive buffer.
    void pullPayload();
    // Cuts one message; true when one was handled.
    bool dispatchOneMessage();
    // Hands a dispatched notification on, or keeps it waiting (merged) while the
    // consumer is behind; returns how many notifications to announce.
    int queueNotification(TBQMessage* message);
    // Moves waiting notifications to the queue while the window has room (all of
    // them when `all`); returns how many to announce.
    int releaseHeld(bool all);
    void clearHeld();
    void announceNotifications(int count);
    void handleTimeout();
    void raiseEvent(EventType type);
    void clearQueues();
    // Removes the first `length` bytes of the receive buffer and parses them;
    // `complete` tells whether they formed one whole JSON value.
    TBQMessage* takeMessage(int length, bool* complete);
    static void RequestCallback(TBQMessage* reply, void* context);

    static TBQCommunicator* _pInstance;

    std::atomic<EventCallback> m_eventCallback{nullptr};
    std::map<uint32_t, AsyncRequestInfo> m_pending;
    std::deque<TBQMessage*> m_notifications;
    std::deque<TBQMessage*> m_lostMessages;
    // Received message text; bytes before m_receivePos are consumed. m_receiveBase is
    // the stream offset of its first byte.
    QByteArray m_receiveBuffer;
    int m_receivePos = 0;
    qint64 m_receiveBase = 0;
    TBQMessageCutter m_cutter;
    // Stream offsets where a frame's payload begins: where a message can begin.
    std::deque<qint64> m_frameStarts;
    // Notifications waiting for the consumer (see SetNotificationWindow); a null entry
    // was replaced by a later value for its address. m_heldFirst is the running index
    // of the front entry, m_heldByAddress the running index of the last value for each
    // address since the last chain notification or reply.
    std::atomic<int> m_notificationWindow{0};
    std::atomic<int> m_notificationsOut{0};
    std::deque<TBQMessage*> m_held;
    quint64 m_heldFirst = 0;
    int m_heldLive = 0;
    std::unordered_map<std::string, quint64> m_heldByAddress;
    // A run of skipped rest was logged; the next message that counts ends the run.
    bool m_bSkipLogged = false;
    // After a drop: bytes are skipped up to the next frame start...
    bool m_bResyncing = false;
    // ...and the text cut from there counts only if it reads as a message with a verb
    // and a serial; anything else is the rest of the dropped message.
    bool m_bCheckingCut = false;
    // The receive buffer's bytes not consumed yet.
    const char* unread() const { return m_receiveBuffer.constData() + m_receivePos; }
    int unreadSize() const { return m_receiveBuffer.size() - m_receivePos; }
    // Consumes the first `length` unread bytes, frame starts included.
    void consumeReceived(int length);
    void clearReceived();
    // Drops everything after a drop up to the next frame start.
    void dropToNextFrameStart();
};
