// The manager's one ordered queue of the user's requests, its 500 ms pump, and the
// edit buffer's generation that binds each request to the preset it was asked for.
#include "zrcommunicationmanager.h"
#include "zrbackuptransfer.h"

#include "stamppedaldata.h"
#include "zrdevicevocabulary.h"
#include "zrconstants.h"
#include "zrlog.h"
#include "zrmanagerconstants.h"
#include "zrserialcommunicationthread.h"
#include "zrtransfergate.h"
#include "tbqcommunicator.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

// The latest-wins key of a preset selection from the library.
const char ZRCommunicationManager::kSelectionKey[] = "banks/userOrFactory";

namespace {
// Requests about the edit buffer are bound to it; device settings and reads of the
// system are not.
bool isAboutPreset(const QString& path)
{
    return path.startsWith(QLatin1String(ZRVocab::kPreset)) || path == QLatin1String(ZRVocab::kPresetDirty);
}

// A request that changes the edit buffer (not a read, not a selection).
bool isEdit(const Json::Value& message)
{
    if (!message.isArray() || message.empty() || !message[0].isString())
        return false;
    const std::string verb = message[0].asString();
    return verb == ZRVocab::kSetProperty || verb == ZRVocab::kSetSubComponents || verb == ZRVocab::kDeleteComponent
        || verb == ZRVocab::kShuffleComponents;
}

QString pathOf(const Json::Value& message)
{
    return message.isArray() && message.size() > 2 && message[2].isString()
        ? QString::fromStdString(message[2].asString())
        : QString();
}

// An add, delete, move or model change of a block: an edit other than a value
// that names the chain.
bool isChainEdit(const Json::Value& message)
{
    return isEdit(message) && message[0].asString() != ZRVocab::kSetProperty
        && pathOf(message).startsWith(QLatin1String(ZRVocab::kChain));
}
} // namespace

bool ZRCommunicationManager::isWholePresetKey(const QString& key)
{
    return key == QLatin1String(kSelectionKey) || key == QLatin1String(ZRVocab::kPreset);
}

// Stores, pastes, imports, renames (the whole-preset steps), selections and reads of
// the whole preset, and anything about a stored slot.
bool ZRCommunicationManager::waitsForTransfer(const ZRQueuedRequest& request)
{
    if (request.kind == ZRQueuedRequest::Step)
        return true;
    if (request.kind == ZRQueuedRequest::Latest && isWholePresetKey(request.key))
        return true;
    const QString path = pathOf(request.message);
    return path.startsWith(QLatin1String(ZRVocab::kUserBank)) || path.startsWith(QLatin1String(ZRVocab::kFactoryBank));
}

bool ZRCommunicationManager::moveLastPresetReadAhead(quint64 sequence)
{
    for (auto it = m_mapOfRequests.find(sequence); it != m_mapOfRequests.end(); ++it) {
        if (it->kind == ZRQueuedRequest::Step || pathOf(it->message) != QLatin1String(ZRVocab::kLastPreset))
            continue;
        const ZRQueuedRequest read = it.value();
        m_mapOfRequests.erase(it);
        m_mapOfRequests.insert(sequence - 1, read);
        return true;
    }
    return false;
}

// ---- Routes ----

void ZRCommunicationManager::enqueue(ZRQueuedRequest request)
{
    forgetWorkOfEarlierConnection();
    request.connection = m_iPortSession;
    if (request.generation && (request.kind == ZRQueuedRequest::Value || isEdit(request.message)))
        ++m_iEditCount;
    if (request.kind == ZRQueuedRequest::Value || request.kind == ZRQueuedRequest::Latest) {
        // A newer value or request under the same key takes the waiting one's place,
        // as long as only independent settings were asked since: it never moves
        // ahead of a chain edit, a store or a selection asked in between.
        const bool selection = request.key == QLatin1String(kSelectionKey);
        for (auto it = m_mapOfRequests.end(); it != m_mapOfRequests.begin();) {
            --it;
            ZRQueuedRequest& waiting = it.value();
            if (waiting.kind == request.kind && waiting.key == request.key && waiting.connection == request.connection) {
                // A read asked again after its time-out is older than one waiting for a
                // later edit buffer (after a selection): that one stands for it, and
                // must keep its own generation, or the selection's turn drops it and
                // the preset it loads is never read. The older one ends here unsent,
                // and nobody is told: only a read asked again comes older than what
                // waits (a request asked afresh is of the newest edit buffer asked),
                // and a read has no owner to tell. Should one that has come, it is told.
                if (request.generation < waiting.generation) {
                    if (request.dropped) {
                        ZR_WARN("An older request merged into a newer one of key %s", qUtf8Printable(request.key));
                        request.dropped();
                    }
                    return;
                }
                waiting.message = request.message;
                waiting.resolve = request.resolve;
                waiting.tries = request.tries; // a newer ask counts afresh
                if (request.opensGeneration)
                    waiting.opensGeneration = request.opensGeneration; // keeps the edit buffer it leaves
                else
                    waiting.generation = request.generation;
                return;
            }
            const bool independent = waiting.kind == ZRQueuedRequest::Value
                || (waiting.kind == ZRQueuedRequest::Latest && (selection || !isWholePresetKey(waiting.key)));
            if (!independent)
                break;
        }
    }
    m_mapOfRequests.insert(m_nextQueueSequence++, std::move(request));
}

void ZRCommunicationManager::queueValue(const QString& path, int value, quint64 generation)
{
    forgetWorkOfEarlierConnection(); // binds it to this connection's edit buffer
    ZRQueuedRequest request;
    request.kind = ZRQueuedRequest::Value;
    request.key = path;
    request.message = value;
    request.handler = sendAsyncRequestCallbackForValue;
    request.generation = isAboutPreset(path) ? (generation ? generation : m_iAskedGeneration) : 0;
    enqueue(std::move(request));
}

void ZRCommunicationManager::queueBlockValue(const QSharedPointer<stAmpPedalData>& block, const QString& key,
                                             int value, quint64 generation)
{
    forgetWorkOfEarlierConnection();
    ZRQueuedRequest request;
    request.kind = ZRQueuedRequest::Value;
    // Merges with a waiting value for the same parameter of the same block only.
    request.key = QStringLiteral("block:%1/%2").arg(quintptr(block.data())).arg(key);
    request.message = value;
    request.handler = sendAsyncRequestCallbackForValue;
    request.generation = generation ? generation : m_iAskedGeneration;
    request.block = block;
    request.param = key;
    const QWeakPointer<stAmpPedalData> weak = block;
    request.resolve = [this, weak, key]() {
        const QSharedPointer<stAmpPedalData> record = weak.toStrongRef();
        const int position = record ? devicePosition(record) : -1;
        return position < 0 ? QString()
                            : ZRVocab::parameterAddress(ZRVocab::componentPath(position), record->componentId, key);
    };
    enqueue(std::move(request));
}

void ZRCommunicationManager::queueBlockEdit(const Json::Value& asked, std::function<Json::Value()> build,
                                            std::function<void(const Json::Value&)> sent, ZRReplyHandler handler,
                                            quint64 generation, const char* notSent, bool reshapesChain,
                                            const QSharedPointer<stAmpPedalData>& remodels)
{
    forgetWorkOfEarlierConnection();
    ZRQueuedRequest request;
    request.message = asked;
    request.build = std::move(build);
    request.sent = std::move(sent);
    request.handler = handler;
    request.generation = generation ? generation : m_iAskedGeneration;
    request.reshapesChain = reshapesChain;
    request.remodels = remodels;
    request.notSent = notSent;
    enqueue(std::move(request));
}

void ZRCommunicationManager::queuePathRequest(const QString& key, const Json::Value& message,
                                              ZRReplyHandler handler)
{
    forgetWorkOfEarlierConnection(); // binds it to this connection's edit buffer
    ZRQueuedRequest request;
    request.kind = ZRQueuedRequest::Latest;
    request.key = key;
    request.message = message;
    request.handler = handler;
    request.generation = isAboutPreset(key) || isWholePresetKey(key) ? m_iAskedGeneration : 0;
    if (key == QLatin1String(kSelectionKey)) {
        request.generation = m_iAskedGeneration;
        request.opensGeneration = openGeneration();
    }
    enqueue(std::move(request));
}

void ZRCommunicationManager::queueRequest(const Json::Value& message, ZRReplyHandler handler)
{
    forgetWorkOfEarlierConnection(); // binds it to this connection's edit buffer
    ZRQueuedRequest request;
    request.message = message;
    request.handler = handler;
    request.generation = isAboutPreset(pathOf(message)) ? m_iAskedGeneration : 0;
    enqueue(std::move(request));
}

void ZRCommunicationManager::queueRead(const Json::Value& message, ZRReplyHandler handler)
{
    forgetWorkOfEarlierConnection(); // binds it to this connection's edit buffer
    ZRQueuedRequest request;
    request.message = message;
    request.handler = handler;
    request.askAgain = true;
    request.generation = isAboutPreset(pathOf(message)) ? m_iAskedGeneration : 0;
    enqueue(std::move(request));
}

void ZRCommunicationManager::queueChainEdit(const Json::Value& message, ZRReplyHandler handler)
{
    // Every chain edit names a path of the preset, so it is bound to the edit buffer.
    queueRequest(message, handler);
}

void ZRCommunicationManager::queueWholePresetStep(std::function<bool()> step, std::function<void()> dropped,
                                                  quint64 generation)
{
    queueWholePresetStep(
        [step = std::move(step)]() {
            return step() ? ZRQueuedRequest::StepEnd::Sent : ZRQueuedRequest::StepEnd::NotSent;
        },
        std::move(dropped), generation);
}

void ZRCommunicationManager::queueWholePresetStep(std::function<ZRQueuedRequest::StepEnd()> step,
                                                  std::function<void()> dropped, quint64 generation)
{
    forgetWorkOfEarlierConnection();
    // Never sent from within the gesture, even with nothing waiting: the pump's next
    // turn comes after what the device has said meanwhile is taken in, so a store
    // or a rename is not sent for a preset the device has just left.
    ZRQueuedRequest request;
    request.kind = ZRQueuedRequest::Step;
    request.step = std::move(step);
    request.dropped = std::move(dropped);
    request.generation = generation ? generation : m_iAskedGeneration;
    enqueue(std::move(request));
}

bool ZRCommunicationManager::isIdle() const
{
    return m_bIsReadyForNextRequest && !m_bReadPresetDataFromDevice && !m_bChainReadDue && m_mapOfRequests.isEmpty();
}

bool ZRCommunicationManager::gestureCurrent(quint64 generation) const
{
    return generation != 0 && generation == m_iAskedGeneration;
}

bool ZRCommunicationManager::chainEditsWaiting() const
{
    return std::any_of(m_mapOfRequests.cbegin(), m_mapOfRequests.cend(),
                       [](const ZRQueuedRequest& request) { return isChainEdit(request.message); });
}

bool ZRCommunicationManager::editsWaiting() const
{
    return !m_bIsReadyForNextRequest || !m_mapOfRequests.isEmpty();
}

bool ZRCommunicationManager::requestWaitsFor(const QString& path) const
{
    return std::any_of(m_mapOfRequests.cbegin(), m_mapOfRequests.cend(),
                       [&path](const ZRQueuedRequest& request) { return pathOf(request.message) == path; });
}

bool ZRCommunicationManager::readAwaited(const QString& path) const
{
    return requestWaitsFor(path)
        || std::any_of(m_requestsOut.cbegin(), m_requestsOut.cend(), [&path](const ZRQueuedRequest& out) {
               return out.askAgain && pathOf(out.message) == path;
           });
}

// ---- Reads asked again ----

bool ZRCommunicationManager::sendKept(ZRQueuedRequest out)
{
    if (out.message.isNull() || !isPortOpen())
        return false;
    out.connection = m_iPortSession;
    out.sentIn = m_iGeneration;
    const quint64 number = m_nextRead++;
    TBQMessage request;
    request = out.message;
    const ZRReplyHandler handler = out.handler ? out.handler : sendAsyncRequestCallback;
    m_requestsOut.insert(number, std::move(out));
    TBQCommunicator::GetInstance()->SendAsyncRequest(&request, reinterpret_cast<void*>(quintptr(number)), handler,
                                                     ZR::kRequestTimeoutS);
    return true;
}

const ZRQueuedRequest* ZRCommunicationManager::keptRead(const ZRReply& reply) const
{
    const auto found = m_requestsOut.constFind(reply.read);
    return found == m_requestsOut.cend() ? nullptr : &found.value();
}

bool ZRCommunicationManager::askReadAgain(const ZRReply& reply)
{
    // A new link reads afresh what it needs; a read cut by the reset is not asked again.
    if (reply.cutByReset)
        return false;
    const auto found = m_requestsOut.find(reply.read);
    if (found == m_requestsOut.end())
        return false;
    ZRQueuedRequest read = found.value();
    m_requestsOut.erase(found);
    if (read.tries >= kReadRetries || !isPortOpen() || isStale(read))
        return false;
    ++read.tries;
    // In the queue's turn, after what was asked meanwhile; a newer read of the
    // same key waiting already stands for it.
    enqueue(std::move(read));
    return true;
}

// ---- Generations ----

quint64 ZRCommunicationManager::openGeneration()
{
    m_iAskedGeneration = ++m_iLastGeneration;
    return m_iAskedGeneration;
}

void ZRCommunicationManager::enterGeneration(quint64 generation)
{
    if (generation <= m_iGeneration)
        return; // a late answer of an edit buffer already left
    m_iGeneration = generation;
    forgetChainNews(); // the chain it held is another preset's
    dropStaleRequests();
}

void ZRCommunicationManager::enterStoredGeneration(quint64 generation)
{
    const bool shown = m_iModelGeneration == m_iGeneration;
    enterGeneration(generation);
    if (shown && m_iGeneration == generation)
        m_iModelGeneration = generation;
}

bool ZRCommunicationManager::modelShowsEditBuffer() const
{
    if (m_iModelGeneration == 0 || m_iModelGeneration != m_iGeneration)
        return false;
    return std::none_of(m_mapOfRequests.cbegin(), m_mapOfRequests.cend(), [](const ZRQueuedRequest& request) {
        return request.key == QLatin1String(kSelectionKey);
    });
}

void ZRCommunicationManager::editBufferReplaced()
{
    // Requests held for a chain read end as that read's failure ends them: told.
    if (m_bChainUnknown)
        endHeldRequests();
    m_iGeneration = m_iAskedGeneration = ++m_iLastGeneration;
    m_valuesSent.clear(); // sent to the edit buffer that went
    m_strSelectionInFlight.clear();
    m_bSelectionAnswerDue = false;
    // Another preset in the edit buffer: a restore's reload has nothing left to decide.
    m_restoreReload = RestoreReload();
    forgetChainNews();
    dropStaleRequests();
}

bool ZRCommunicationManager::isStale(const ZRQueuedRequest& request) const
{
    return request.connection != m_iPortSession || (request.generation != 0 && request.generation < m_iGeneration);
}

void ZRCommunicationManager::dropStaleRequests()
{
    if (const int count = dropQueued([this](const ZRQueuedRequest& request) { return isStale(request); }))
        ZR_LOG("Dropped %d requests asked for a preset no longer in the edit buffer", count);
}

int ZRCommunicationManager::dropQueued(const std::function<bool(const ZRQueuedRequest&)>& drop)
{
    QList<std::function<void()>> told;
    int count = 0;
    for (auto it = m_mapOfRequests.begin(); it != m_mapOfRequests.end();) {
        if (!drop(it.value())) {
            ++it;
            continue;
        }
        if (it->dropped)
            told.append(it->dropped);
        ++count;
        it = m_mapOfRequests.erase(it);
    }
    for (const auto& tell : told)
        tell();
    return count;
}

void ZRCommunicationManager::forgetWorkOfEarlierConnection()
{
    const quint64 session = ZRSerialCommunicationThread::isPortOpen.session();
    if (session == m_iPortSession)
        return;
    m_iPortSession = session;
    m_paste.waiting.clear();
    m_iChainEditsOut = 0;
    // A store the old connection told of is read afresh with every name.
    m_deviceStores.forget();
    gPresetStoredFromDevice = false;
    m_bConnectionNamesDue = true;
    // A reopened port holds an edit buffer of its own.
    editBufferReplaced();
}

// ---- The pump ----

void ZRCommunicationManager::onTimerCallback()
{
    const DispatchScope scope(*this);
    if (!isPortOpen()) {
        // Nothing queued can reach a device that went (a reopened port is a new
        // connection with an edit buffer of its own): the work ends now and is told,
        // not when a device comes back.
        if (const int count = dropQueued([](const ZRQueuedRequest&) { return true; }))
            ZR_LOG("Dropped %d requests: the device went away", count);
        // Nothing to send until a port opens again: the pump sleeps till then, so an
        // unplugged program does not wake twice a second (onPortOpened).
        if (m_pTimer && m_pTimer->isActive()) {
            m_pTimer->stop();
            m_bPumpParked = true;
        }
        return;
    }
    sendNextQueued();
}

bool ZRCommunicationManager::sendNextQueued()
{
    forgetWorkOfEarlierConnection();
    if (!m_bIsReadyForNextRequest)
        return false;
    m_bOursHoldsPump = false; // whatever held the pump has ended
    // A device taking firmware has no edit buffer to edit or read: everything waits.
    if (ZRTransferGate::instance()->running() == ZRTransferGate::Kind::Firmware)
        return false;
    if (m_bReadPresetDataFromDevice) {
        // The device moved by itself: everything asked for the preset it left is gone.
        if (!sendKept(presetRead()))
            return false;
        m_bReadPresetDataFromDevice = false;
        m_bIsReadyForNextRequest = false;
        return true;
    }
    dropStaleRequests();
    // The device changed its chain where the program cannot place it: it is read
    // before anything that names a block goes out.
    if (m_bChainReadDue)
        return sendChainRead();
    while (!m_mapOfRequests.isEmpty()) {
        const quint64 sequence = m_mapOfRequests.firstKey();
        const ZRQueuedRequest request = m_mapOfRequests.first();
        // Held, and everything asked after it with it, until that read answers.
        if (m_bChainUnknown && namesPlace(request))
            return false;
        // A transfer holds the device's slots and the user rows: what stores, selects
        // or reads a slot waits for its end, and what was asked after it waits behind
        // it, in order. Edits of the edit buffer ahead of it go on meanwhile.
        if (ZRTransferGate::instance()->isRunning() && waitsForTransfer(request)) {
            // A backup reads on only once the last preset says where the device stored:
            // that read goes ahead of what waits for the backup's end.
            if (m_backup->waitsForStoreSlot() && moveLastPresetReadAhead(sequence))
                continue;
            return false;
        }
        if (request.kind == ZRQueuedRequest::Step) {
            m_mapOfRequests.remove(sequence);
            m_strSelectionInFlight.clear();
            // Only a request handed to the message layer holds the pump until its
            // answer; a step that ended with nothing to send leaves it open.
            m_thingsOut.clear(); // a step that sends says what it sets
            const ZRQueuedRequest::StepEnd end = request.step();
            if (end == ZRQueuedRequest::StepEnd::Sent) {
                m_bIsReadyForNextRequest = false;
                storeOrSelectionOfOursSent();
                return true;
            }
            if (end == ZRQueuedRequest::StepEnd::Ended)
                return false;
            if (request.dropped)
                request.dropped();
            return false;
        }
        // The one place where the blocks a request names become addresses: where they
        // stand on the device now, every request before it answered. A value whose
        // block is gone ends unsent; an edit that names a gone block tells the user.
        const QString key = request.resolve ? request.resolve() : request.key;
        if (request.kind == ZRQueuedRequest::Value && key.isEmpty()) {
            m_mapOfRequests.remove(sequence);
            if (request.dropped)
                request.dropped();
            continue;
        }
        const Json::Value message = request.kind == ZRQueuedRequest::Value
            ? makeRequest(ZRVocab::kSetProperty, key, request.message)
            : request.build ? request.build() : request.message;
        if (message.isNull()) {
            // Nothing to send: no reply would come to re-open the pump.
            m_mapOfRequests.remove(sequence);
            continue;
        }
        if (request.askAgain || request.kind == ZRQueuedRequest::Value) {
            // Kept until answered: a read to be asked again, a value for the device's
            // reports of its address meanwhile.
            ZRQueuedRequest out = request;
            out.key = key;
            out.message = message;
            if (!sendKept(std::move(out)))
                return false;
        } else if (!sendDirect(message, request.handler ? request.handler : sendAsyncRequestCallback,
                               ZR::kRequestTimeoutS)) {
            return false;
        }
        m_mapOfRequests.remove(sequence);
        m_bIsReadyForNextRequest = false;
        m_thingsOut.clear();
        noteSentForDeviceWord(message);
        m_strSelectionInFlight.clear();
        if (request.sent)
            request.sent(message); // the echo it awaits, and the device's chain once it is done
        if (request.opensGeneration) {
            storeOrSelectionOfOursSent();
            m_strSelectionInFlight = pathOf(message);
            m_bSelectionAnswerDue = true;
            enterGeneration(request.opensGeneration);
        }
        return true;
    }
    return false;
}

bool ZRCommunicationManager::flushQueued(int timeoutMs)
{
    const auto done = [this]() { return !editsWaiting(); };
    if (done() || !isPortOpen())
        return done();
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer tick;
    // Each tick sends the next request once the last one is answered.
    QObject::connect(&tick, &QTimer::timeout, &loop, [&]() {
        if (done() || !isPortOpen() || clock.elapsed() >= timeoutMs) {
            loop.quit();
            return;
        }
        const DispatchScope scope(*this);
        sendNextQueued();
    });
    tick.start(ZR::kFlushTickMs);
    loop.exec();
    if (!done())
        ZR_WARN("Edits still waiting after %d ms", timeoutMs);
    return done();
}
