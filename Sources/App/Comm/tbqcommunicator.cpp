#include "tbqcommunicator.h"

#include "pseudoiapcommunicator.h"
#include "zrlog.h"
#include "zrserialcommunicationthread.h"
#include "zrcommconstants.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>

#include <chrono>
#include <cctype>
#include <cmath>
#include <condition_variable>

std::recursive_mutex tbqCommMutex;
TBQCommunicator* TBQCommunicator::_pInstance = nullptr;
uint16_t TBQCommunicator::_nextSerialNumber = 0;

namespace {
using CommLock = std::unique_lock<std::recursive_mutex>;

// A reply awaited by SendRequestAndWaitForResponse.
struct WaitedReply
{
    std::mutex mutex;
    std::condition_variable arrived;
    bool done = false;
    TBQMessage* reply = nullptr;
};
} // namespace

// ---- TBQMessage operations that reach the layer ----

void TBQMessage::PrepareToWrite()
{
    CommLock lock(tbqCommMutex);
    (*this)[1] = Json::Int(TBQCommunicator::_nextSerialNumber++);
}

void TBQMessage::Write()
{
    const QByteArray bytes = WireBytes(*this);
    CommLock lock(tbqCommMutex);
    comm.write(bytes.constData(), bytes.size());
    comm.flush();
}

TBQMessage* TBQMessage::FromCommunicator(int length)
{
    bool complete = false;
    return TBQCommunicator::GetInstance()->takeMessage(length, &complete);
}

// ---- TBQCommunicator ----

TBQCommunicator::TBQCommunicator()
{
    TBQMessage::BuildCommandToMessageTypeMap();
    NowMs(); // start the clock
}

TBQCommunicator* TBQCommunicator::GetInstance()
{
    static std::mutex creationMutex;
    const std::lock_guard<std::mutex> lock(creationMutex);
    if (!_pInstance)
        _pInstance = new TBQCommunicator();
    return _pInstance;
}

qint64 TBQCommunicator::NowMs()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

void TBQCommunicator::SetEventCallback(EventCallback callback)
{
    m_eventCallback.store(callback);
}

void TBQCommunicator::raiseEvent(EventType type)
{
    if (EventCallback callback = m_eventCallback.load())
        callback(type);
}

void TBQCommunicator::SendAsyncRequest(TBQMessage* message, void* context, AsyncRequestCallback callback,
                                       float timeoutSeconds)
{
    if (!message) {
        ZR_WARN("Null message");
        return;
    }
    const float ms = timeoutSeconds * 1000.0f;
    const qint64 timeoutMs = std::isfinite(ms) && ms > 0 ? qint64(ms) : 0;
    CommLock lock(tbqCommMutex);
    message->PrepareToWrite();
    AsyncRequestInfo info;
    info.callback = callback;
    info.userData = context;
    info.id = (*message)[1].asUInt();
    info.expiryMs = NowMs() + timeoutMs;
    // Recorded before the first byte can leave, so even an immediate reply finds it.
    m_pending.emplace(info.id, info);
    message->Write();
}

void TBQCommunicator::RequestCallback(TBQMessage* reply, void* context)
{
    auto* waited = static_cast<WaitedReply*>(context);
    const std::lock_guard<std::mutex> lock(waited->mutex);
    waited->reply = reply;
    waited->done = true;
    waited->arrived.notify_all();
}

TBQMessage* TBQCommunicator::SendRequestAndWaitForResponse(TBQMessage* message, float timeoutSeconds)
{
    ZRSerialCommunicationThread* serial = ZRSerialCommunicationThread::GetInstance();
    if (serial && QThread::currentThread() == serial) {
        ZR_WARN("Blocking request on the serial thread refused");
        return nullptr;
    }
    WaitedReply waited;
    uint32_t id = 0;
    {
        CommLock lock(tbqCommMutex);
        SendAsyncRequest(message, &waited, &TBQCommunicator::RequestCallback, timeoutSeconds);
        id = (*message)[1].asUInt();
    }
    // The serial thread ends the request at its time-out; the extra second
    // covers a thread that is not running (or a Reset() that forgot it).
    const auto waitFor = std::chrono::milliseconds(int(qBound(0.0f, timeoutSeconds, 3600.0f) * 1000.0f) + 1000);
    {
        std::unique_lock<std::mutex> lock(waited.mutex);
        if (waited.arrived.wait_for(lock, waitFor, [&waited] { return waited.done; }))
            return waited.reply;
    }
    CommLock lock(tbqCommMutex);
    const auto it = m_pending.find(id);
    if (it != m_pending.end() && it->second.userData == &waited)
        m_pending.erase(it);
    // The callback may have run between the wait and the lock.
    const std::lock_guard<std::mutex> replyLock(waited.mutex);
    return waited.done ? waited.reply : nullptr;
}

void TBQCommunicator::DoTransmit()
{
    ZRSerialCommunicationThread* serial = ZRSerialCommunicationThread::GetInstance();
    if (!ZRSerialCommunicationThread::isPortOpen || !serial || QThread::currentThread() != serial)
        return;
    QByteArray frame;
    for (;;) {
        CommLock lock(tbqCommMutex);
        if (comm.waitingForAck())
            return;
        const int length = comm.headLength();
        if (length == 0)
            return;
        frame.resize(length);
        const int n = comm.nextTransmit(frame.data(), length);
        if (n <= 0)
            return;
        if (!serial->serialWrite(frame.constData(), n))
            return; // the port went away; the request's time-out ends it
        raiseEvent(FrameSent);
    }
}

void TBQCommunicator::ReceiveBytes(const char* bytes, int count)
{
    comm.receive(bytes, count);
}

void TBQCommunicator::DoReceive()
{
    ZRSerialCommunicationThread* serial = ZRSerialCommunicationThread::GetInstance();
    if (serial && QThread::currentThread() == serial && serial->serialRead() > 0)
        raiseEvent(BytesReceived);
    pullPayload();
    // Time-outs are checked on every pass, not only when nothing waits: a
    // device flooding notifications must not hold an unanswered request open.
    dispatchOneMessage();
    handleTimeout();
}

void TBQCommunicator::pullPayload()
{
    CommLock lock(tbqCommMutex);
    char chunk[ZR::kMessageChunkBytes];
    std::vector<int> starts;
    while (comm.hasData()) {
        const int n = comm.read(chunk, int(sizeof chunk), &starts);
        if (n <= 0)
            break;
        int from = 0;
        if (m_bResyncing) {
            if (starts.empty())
                continue;
            from = starts.front();
            m_bResyncing = false;
            m_bCheckingCut = true;
        }
        for (const int start : starts)
            if (start >= from)
                m_frameStarts.push_back(m_receiveBuffer.size() + start - from);
        m_receiveBuffer.append(chunk + from, n - from);
    }
}

void TBQCommunicator::consumeReceived(int length)
{
    length = qBound(0, length, m_receiveBuffer.size());
    m_receiveBuffer.remove(0, length);
    while (!m_frameStarts.empty() && m_frameStarts.front() < length)
        m_frameStarts.pop_front();
    for (int& start : m_frameStarts)
        start -= length;
    m_cutter.reset();
}

void TBQCommunicator::dropToNextFrameStart()
{
    while (!m_frameStarts.empty() && m_frameStarts.front() <= 0)
        m_frameStarts.pop_front();
    if (m_frameStarts.empty()) {
        m_receiveBuffer.clear();
        m_cutter.reset();
        m_bResyncing = true;
        m_bCheckingCut = false;
        return;
    }
    consumeReceived(m_frameStarts.front());
}

// A message the device sends: an array with a verb and a serial.
static bool hasVerbAndSerial(const TBQMessage& message)
{
    return message.isArray() && message.size() >= 2 && message[0].isString() && message[1].isUInt();
}

// Whether `text` begins as a device message does, ["verb",serial: 1 yes, 0 no,
// -1 too few bytes yet. The rest of a dropped message, whose brackets and quotes
// would mislead the cutter, is told from a new message before it is cut.
static int beginsLikeAMessage(const QByteArray& text)
{
    const int n = text.size();
    if (n < 1)
        return -1;
    if (text[0] != '[')
        return 0;
    if (n < 2)
        return -1;
    if (text[1] != '"')
        return 0;
    int i = 2;
    while (i < n && std::isalpha(uchar(text[i])))
        ++i;
    if (i == n)
        return -1;
    if (i == 2 || text[i] != '"')
        return 0;
    if (++i == n)
        return -1;
    if (text[i] != ',')
        return 0;
    if (++i == n)
        return -1;
    return std::isdigit(uchar(text[i])) ? 1 : 0;
}

TBQMessage* TBQCommunicator::takeMessage(int length, bool* complete)
{
    CommLock lock(tbqCommMutex);
    length = qBound(0, length, m_receiveBuffer.size());
    const QByteArray text = m_receiveBuffer.left(length);
    consumeReceived(length);
    auto* message = new TBQMessage();
    *complete = TBQMessage::Parse(text, *message);
    return message;
}

bool TBQCommunicator::dispatchOneMessage()
{
    CommLock lock(tbqCommMutex);
    if (m_bCheckingCut) {
        const int begins = beginsLikeAMessage(m_receiveBuffer);
        if (begins < 0)
            return false;
        if (begins == 0) {
            ZR_PLAIN("Rest of a dropped message skipped");
            dropToNextFrameStart();
            return true;
        }
    }
    const int length = m_cutter.nextMessageSize(m_receiveBuffer);
    if (length == 0) {
        if (m_receiveBuffer.size() > ZR::kMessageBufferCap) {
            ZR_PLAIN("Receive buffer dropped: %d bytes without a complete message", m_receiveBuffer.size());
            m_receiveBuffer.clear();
            m_frameStarts.clear();
            m_cutter.reset();
            m_bResyncing = true;
            m_bCheckingCut = false;
        }
        return false;
    }
    if (m_bCheckingCut) {
        TBQMessage cut;
        if (!TBQMessage::Parse(m_receiveBuffer.left(length), cut) || !hasVerbAndSerial(cut)) {
            ZR_PLAIN("Rest of a dropped message skipped: %d bytes", length);
            dropToNextFrameStart();
            return true;
        }
        m_bCheckingCut = false;
    }
    bool complete = false;
    TBQMessage* message = takeMessage(length, &complete);
    if (!complete) {
        // A sound frame whose reply only nests too deep ends its request at once, as a
        // time-out would: its handler gets no reply rather than part of one, and the
        // link is not held for the full time-out.
        uint32_t answers = 0;
        const auto it = message->isString() && TBQMessage::ReadTooDeepReplyHead(
                            QByteArray::fromStdString(message->asString()), &answers)
                            ? m_pending.find(answers)
                            : m_pending.end();
        if (it != m_pending.end()) {
            const AsyncRequestInfo info = it->second;
            m_pending.erase(it);
            delete message;
            ZR_WARN("Reply of %d bytes to request %u nested too deep: the request ends unanswered", length,
                    unsigned(answers));
            if (info.callback)
                info.callback(nullptr, info.userData);
            return true;
        }
        ZR_PLAIN("Unreadable message of %d bytes queued as lost", length);
        m_lostMessages.push_back(message);
        lock.unlock();
        raiseEvent(LostMessageQueued);
        return true;
    }
    if (message->GetType() == TBQMessage::Notification) {
        m_notifications.push_back(message);
        lock.unlock();
        raiseEvent(NotificationQueued);
        return true;
    }
    const Json::Value& item = message->isArray() && message->size() >= 3 ? (*message)[2] : Json::Value::nullSingleton();
    if (item.isUInt()) {
        const auto it = m_pending.find(item.asUInt());
        if (it != m_pending.end()) {
            const AsyncRequestInfo info = it->second;
            m_pending.erase(it);
            if (info.callback)
                info.callback(message, info.userData); // the callback owns the reply
            else
                delete message;
            return true;
        }
    }
    m_lostMessages.push_back(message);
    lock.unlock();
    raiseEvent(LostMessageQueued);
    return true;
}

int TBQCommunicator::PendingRequestCount()
{
    CommLock lock(tbqCommMutex);
    return int(m_pending.size());
}

qint64 TBQCommunicator::NextTimeoutMs()
{
    CommLock lock(tbqCommMutex);
    qint64 earliest = -1;
    for (const auto& entry : m_pending)
        if (earliest < 0 || entry.second.expiryMs < earliest)
            earliest = entry.second.expiryMs;
    return earliest;
}

void TBQCommunicator::handleTimeout()
{
    CommLock lock(tbqCommMutex);
    if (m_pending.empty())
        return;
    const qint64 now = NowMs();
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
        if (it->second.expiryMs > now)
            continue;
        const AsyncRequestInfo info = it->second;
        m_pending.erase(it);
        // Whatever was queued behind a lost acknowledgement is stale now.
        comm.clearWaitingForAck();
        // So is an unfinished message: a frame of it was lost (a bad checksum), and
        // every message after it would otherwise be taken for its missing rest,
        // leaving the link deaf until the next connection. Complete messages still
        // waiting (a flood) are kept: they are handled on the next passes.
        if (!m_receiveBuffer.isEmpty() && m_cutter.nextMessageSize(m_receiveBuffer) == 0) {
            ZR_PLAIN("Unfinished message of %d bytes dropped at a time-out", m_receiveBuffer.size());
            m_receiveBuffer.clear();
            m_frameStarts.clear();
            m_cutter.reset();
            m_bResyncing = true;
            m_bCheckingCut = false;
        }
        if (info.callback)
            info.callback(nullptr, info.userData);
        return;
    }
}

TBQMessage* TBQCommunicator::NextNotification()
{
    CommLock lock(tbqCommMutex);
    if (m_notifications.empty())
        return nullptr;
    TBQMessage* message = m_notifications.front();
    m_notifications.pop_front();
    return message;
}

TBQMessage* TBQCommunicator::NextLostMessage()
{
    CommLock lock(tbqCommMutex);
    if (m_lostMessages.empty())
        return nullptr;
    TBQMessage* message = m_lostMessages.front();
    m_lostMessages.pop_front();
    return message;
}

TBQMessage* TBQCommunicator::PeekNextNotification()
{
    CommLock lock(tbqCommMutex);
    return m_notifications.empty() ? nullptr : m_notifications.front();
}

TBQMessage* TBQCommunicator::PeekNextLostMessage()
{
    CommLock lock(tbqCommMutex);
    return m_lostMessages.empty() ? nullptr : m_lostMessages.front();
}

void TBQCommunicator::clearQueues()
{
    for (TBQMessage* message : m_notifications)
        delete message;
    for (TBQMessage* message : m_lostMessages)
        delete message;
    m_notifications.clear();
    m_lostMessages.clear();
}

namespace {
thread_local bool t_endingAtReset = false;
} // namespace

bool TBQCommunicator::EndingAtReset()
{
    return t_endingAtReset;
}

void TBQCommunicator::Reset()
{
    CommLock lock(tbqCommMutex);
    std::vector<AsyncRequestInfo> cut;
    cut.reserve(m_pending.size());
    for (const auto& entry : m_pending)
        cut.push_back(entry.second);
    // In the order sent: the oldest is the furthest behind the next serial, across a wrap too.
    const uint16_t next = _nextSerialNumber;
    std::sort(cut.begin(), cut.end(), [next](const AsyncRequestInfo& a, const AsyncRequestInfo& b) {
        return uint16_t(next - a.id) > uint16_t(next - b.id);
    });
    m_pending.clear();
    clearQueues();
    m_receiveBuffer.clear();
    m_frameStarts.clear();
    m_cutter.reset();
    m_bResyncing = false;
    m_bCheckingCut = false;
    // An acknowledgement lost on the old connection must not hold up the new one.
    comm.reset();
    // The link is clean before any owner hears of its cut request, so whatever
    // it sends next goes out on the new connection.
    const bool outer = t_endingAtReset;
    t_endingAtReset = true;
    for (const AsyncRequestInfo& info : cut)
        if (info.callback)
            info.callback(nullptr, info.userData);
    t_endingAtReset = outer;
}

int TBQCommunicator::NextMessageSize()
{
    CommLock lock(tbqCommMutex);
    return m_cutter.nextMessageSize(m_receiveBuffer);
}

void TBQCommunicator::TryResync()
{
    const QByteArray closers(240, ']');
    CommLock lock(tbqCommMutex);
    comm.write(closers.constData(), closers.size());
    comm.flush();
}
