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
    // Behind a flood the port waits until the backlog is worked down: the device then
    // waits in its own buffer instead of the program's memory growing.
    const bool reading = !ReadingPaused();
    if (reading && serial && QThread::currentThread() == serial && serial->serialRead() > 0)
        raiseEvent(BytesReceived);
    // A frame whose end never came is given up only while the port is read: unread
    // bytes may be that very end.
    if (reading)
        comm.expireStalledFrame();
    pullPayload();
    int released = 0;
    {
        // A reset from another thread clears the held notifications under the same lock.
        CommLock lock(tbqCommMutex);
        released = releaseHeld(false);
    }
    announceNotifications(released);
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
                m_frameStarts.push_back(m_receiveBase + m_receiveBuffer.size() + start - from);
        m_receiveBuffer.append(chunk + from, n - from);
    }
}

void TBQCommunicator::consumeReceived(int length)
{
    m_receivePos += qBound(0, length, unreadSize());
    const qint64 consumedTo = m_receiveBase + m_receivePos;
    while (!m_frameStarts.empty() && m_frameStarts.front() < consumedTo)
        m_frameStarts.pop_front();
    m_cutter.reset();
    if (m_receivePos == m_receiveBuffer.size()) {
        clearReceived();
    } else if (m_receivePos >= ZR::kReceiveCompactBytes && m_receivePos * 2 >= m_receiveBuffer.size()) {
        // Moving the rest now and then, never per message, keeps a message's cost
        // independent of the backlog behind it.
        m_receiveBuffer.remove(0, m_receivePos);
        m_receiveBase += m_receivePos;
        m_receivePos = 0;
    }
}

void TBQCommunicator::clearReceived()
{
    m_receiveBase += m_receiveBuffer.size();
    m_receiveBuffer.clear();
    m_receivePos = 0;
    m_frameStarts.clear();
    m_cutter.reset();
}

void TBQCommunicator::dropToNextFrameStart()
{
    const qint64 at = m_receiveBase + m_receivePos;
    while (!m_frameStarts.empty() && m_frameStarts.front() <= at)
        m_frameStarts.pop_front();
    if (m_frameStarts.empty()) {
        clearReceived();
        m_bResyncing = true;
        m_bCheckingCut = false;
        return;
    }
    consumeReceived(int(m_frameStarts.front() - at));
}

// A message the device sends: an array with a verb and a serial.
static bool hasVerbAndSerial(const TBQMessage& message)
{
    return message.isArray() && message.size() >= 2 && message[0].isString() && message[1].isUInt();
}

// Whether `text` begins as a device message does, ["verb",serial: 1 yes, 0 no,
// -1 too few bytes yet. The rest of a dropped message, whose brackets and quotes
// would mislead the cutter, is told from a new message before it is cut.
static int beginsLikeAMessage(const char* text, int n)
{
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
    length = qBound(0, length, unreadSize());
    const QByteArray text(unread(), length);
    consumeReceived(length);
    auto* message = new TBQMessage();
    *complete = TBQMessage::Parse(text, *message);
    return message;
}

bool TBQCommunicator::dispatchOneMessage()
{
    CommLock lock(tbqCommMutex);
    if (m_heldLive >= ZR::kHeldNotificationCap)
        return false; // the consumer must catch up first; the port waits meanwhile
    // The rest of a dropped message is skipped frame by frame, all that is here in one
    // pass, and told once for the whole run.
    const auto skipRest = [this] {
        if (!m_bSkipLogged)
            ZR_PLAIN("Rest of a dropped message skipped");
        m_bSkipLogged = true;
        dropToNextFrameStart();
    };
    int length = 0;
    for (;;) {
        if (m_bCheckingCut) {
            const int begins = beginsLikeAMessage(unread(), unreadSize());
            if (begins < 0)
                return false;
            if (begins == 0) {
                skipRest();
                continue;
            }
        }
        length = m_cutter.nextMessageSize(unread(), unreadSize());
        if (length == 0) {
            if (unreadSize() > ZR::kMessageBufferCap) {
                ZR_PLAIN("Receive buffer dropped: %d bytes without a complete message", unreadSize());
                clearReceived();
                m_bResyncing = true;
                m_bCheckingCut = false;
            }
            return false;
        }
        if (!m_bCheckingCut)
            break;
        TBQMessage cut;
        if (TBQMessage::Parse(QByteArray(unread(), length), cut) && hasVerbAndSerial(cut)) {
            m_bCheckingCut = false;
            break;
        }
        skipRest();
    }
    m_bSkipLogged = false;
    bool complete = false;
    TBQMessage* message = takeMessage(length, &complete);
    if (m_heldLive > 0 && !(complete && message->GetType() == TBQMessage::Notification)) {
        // What arrived before a reply (or anything else) reaches the consumer before it.
        const int announce = releaseHeld(true);
        lock.unlock();
        announceNotifications(announce);
        lock.lock();
    }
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
        const int announce = queueNotification(message);
        lock.unlock();
        announceNotifications(announce);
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

// ---- notifications for a consumer slower than the device ----

// A notification that only reports one address's latest value: a later value for the
// same address makes it stale. Chain changes, selections, model and cabinet changes
// and the device's requests are never merged, and nothing merges across them.
static bool isMergeableValue(const TBQMessage& message)
{
    if (!message.isArray() || message.size() < 4 || !message[0].isString() || !message[2].isString())
        return false;
    const std::string& verb = message[0].asString();
    if (verb != "np" && verb != "notifyProp")
        return false;
    const QString path = QString::fromStdString(message[2].asString());
    if (path.startsWith(QLatin1String("SUBSCRIBE")))
        return false;
    const QString key = path.section(QLatin1Char('/'), -1);
    return key.compare(QLatin1String("name"), Qt::CaseInsensitive) != 0
           && key.compare(QLatin1String("CABINET"), Qt::CaseInsensitive) != 0;
}

void TBQCommunicator::SetNotificationWindow(int window)
{
    m_notificationWindow.store(qMax(0, window));
}

void TBQCommunicator::NotificationHandled()
{
    int out = m_notificationsOut.load();
    while (out > 0 && !m_notificationsOut.compare_exchange_weak(out, out - 1)) {
    }
    // Half the window free: the serial thread hands on what waits in one go.
    if (out - 1 == m_notificationWindow.load() / 2)
        ZRSerialCommunicationThread::wakeUp();
}

bool TBQCommunicator::HasReleasableNotifications()
{
    CommLock lock(tbqCommMutex);
    return m_heldLive > 0 && m_notificationsOut.load() < m_notificationWindow.load();
}

int TBQCommunicator::queueNotification(TBQMessage* message)
{
    const int window = m_notificationWindow.load();
    if (window <= 0 || (m_heldLive == 0 && m_notificationsOut.load() < window)) {
        m_notifications.push_back(message);
        return 1;
    }
    const quint64 index = m_heldFirst + m_held.size();
    if (isMergeableValue(*message)) {
        const std::string& address = (*message)[2].asString();
        const auto it = m_heldByAddress.find(address);
        if (it != m_heldByAddress.end() && it->second >= m_heldFirst) {
            TBQMessage*& stale = m_held[size_t(it->second - m_heldFirst)];
            delete stale;
            stale = nullptr;
            --m_heldLive;
        }
        m_heldByAddress[address] = index;
    } else {
        m_heldByAddress.clear();
    }
    m_held.push_back(message);
    ++m_heldLive;
    while (!m_held.empty() && !m_held.front()) {
        m_held.pop_front();
        ++m_heldFirst;
    }
    if (m_held.size() > size_t(2 * m_heldLive + 64)) {
        // Replaced values leave gaps: close them, renumbering the addresses' entries.
        std::deque<TBQMessage*> live;
        std::unordered_map<quint64, quint64> moved;
        for (size_t i = 0; i < m_held.size(); ++i) {
            if (!m_held[i])
                continue;
            moved[m_heldFirst + i] = m_heldFirst + live.size();
            live.push_back(m_held[i]);
        }
        for (auto it = m_heldByAddress.begin(); it != m_heldByAddress.end();) {
            const auto to = moved.find(it->second);
            if (to == moved.end()) {
                it = m_heldByAddress.erase(it);
            } else {
                it->second = to->second;
                ++it;
            }
        }
        m_held.swap(live);
    }
    return releaseHeld(false);
}

int TBQCommunicator::releaseHeld(bool all)
{
    const int window = m_notificationWindow.load();
    int released = 0;
    while (m_heldLive > 0 && (all || m_notificationsOut.load() + released < window)) {
        TBQMessage* message = m_held.front();
        m_held.pop_front();
        ++m_heldFirst;
        if (!message)
            continue;
        --m_heldLive;
        m_notifications.push_back(message);
        ++released;
    }
    if (m_heldLive == 0) {
        m_heldFirst += m_held.size();
        m_held.clear();
        m_heldByAddress.clear();
    }
    return released;
}

void TBQCommunicator::clearHeld()
{
    for (TBQMessage* message : m_held)
        delete message;
    m_heldFirst += m_held.size();
    m_held.clear();
    m_heldByAddress.clear();
    m_heldLive = 0;
}

void TBQCommunicator::announceNotifications(int count)
{
    const bool paced = m_notificationWindow.load() > 0;
    for (int i = 0; i < count; ++i) {
        if (paced)
            m_notificationsOut.fetch_add(1);
        raiseEvent(NotificationQueued);
    }
}

int TBQCommunicator::PendingRequestCount()
{
    CommLock lock(tbqCommMutex);
    return int(m_pending.size());
}

bool TBQCommunicator::NewsPending()
{
    CommLock lock(tbqCommMutex);
    return unreadSize() > 0 || !m_notifications.empty() || m_heldLive > 0 || m_notificationsOut.load() > 0;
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
        if (unreadSize() > 0 && m_cutter.nextMessageSize(unread(), unreadSize()) == 0) {
            ZR_PLAIN("Unfinished message of %d bytes dropped at a time-out", unreadSize());
            clearReceived();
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
    clearHeld();
    m_notificationsOut.store(0);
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
    clearReceived();
    m_bResyncing = false;
    m_bCheckingCut = false;
    m_bSkipLogged = false;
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

bool TBQCommunicator::ReadingPaused()
{
    CommLock lock(tbqCommMutex);
    return unreadSize() >= ZR::kReceiveBacklogBytes && m_cutter.nextMessageSize(unread(), unreadSize()) > 0;
}

bool TBQCommunicator::MessageReady()
{
    CommLock lock(tbqCommMutex);
    return m_heldLive < ZR::kHeldNotificationCap && m_cutter.nextMessageSize(unread(), unreadSize()) > 0;
}

int TBQCommunicator::NextMessageSize()
{
    CommLock lock(tbqCommMutex);
    return m_cutter.nextMessageSize(unread(), unreadSize());
}

void TBQCommunicator::TryResync()
{
    // A run of "]" closes a message left unfinished however deep it was cut; a quote
    // between two runs ends a quoted text it was cut inside, where brackets count for
    // nothing, and the second run closes it then. The "x" ahead of each run makes
    // the closed text no JSON, so the device refuses it rather than take a cut write
    // for a whole one. A device at rest reads it all as bytes before a message.
    static const QByteArray closers = "x" + QByteArray(240, ']') + "\"x" + QByteArray(240, ']');
    CommLock lock(tbqCommMutex);
    comm.write(closers.constData(), closers.size());
    comm.flush();
}
