/*
 * Plays a serial device to a host over a pseudo-terminal. One I/O thread polls the master side,
 * turns bytes into frames and frames into messages, lets the DeviceModel answer them, and writes
 * acknowledgements and data frames back when they fall due. Public calls change the shared state
 * under `mutex` and wake that thread through a pipe, while the message log has a mutex of its own.
 * Opening and closing the port while the thread runs is left to the thread itself. Signals are
 * emitted only after the locks are released, so a slot may call back into the emulator.
 */
#include "zr240emulator.h"

#include "zr240emuframe.h"
#include "zr240emumessage.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <iterator>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <future>
#include <mutex>
#include <poll.h>
#include <random>
#include <sys/ioctl.h>
#include <thread>
#include <termios.h>
#include <unistd.h>

#ifndef ZR240EMU_DEFAULT_CATALOGUE
#define ZR240EMU_DEFAULT_CATALOGUE ""
#endif

using namespace ZREmu;

namespace {
constexpr double kBytesPerMs = 5.76; // 57600 baud, 10 bits per byte
// Upper limit of the byte credit writeOut saves up: after an idle spell 64 bytes may go at once,
// then about 5.76 per millisecond.
constexpr double kPaceBurst = 64.0;
// A re-enumerating device whose answer the host never takes in goes after this long all the same.
constexpr double kReenumerateWaitMs = 2000;
// EchoTiming::Late: how long the line stays quiet before a request's late notifications go anyway.
constexpr double kLateQuietMs = 150;
} // namespace

// ---------------------------------------------------------------- ZR240HostMessage

QString ZR240HostMessage::verb() const
{
    // The type is tested before the conversion because jsoncpp throws when an array or object is
    // asked for a string.
    return message.isArray() && message.size() > 0 && message[0].isString() ? QString::fromStdString(message[0].asString())
                                                                            : QString();
}

int ZR240HostMessage::serial() const
{
    // -1 stands for a message with no whole number in second place.
    return message.isArray() && message.size() > 1 && message[1].isIntegral() ? message[1].asInt() : -1;
}

QString ZR240HostMessage::path() const
{
    return message.isArray() && message.size() > 2 && message[2].isString() ? QString::fromStdString(message[2].asString())
                                                                            : QString();
}

Json::Value ZR240HostMessage::item(int i) const
{
    // An index outside the array gives a null value, which a caller cannot tell from a null item.
    return message.isArray() && i >= 0 && Json::ArrayIndex(i) < message.size() ? message[i] : Json::Value();
}

// ---------------------------------------------------------------- private state

struct ZR240Emulator::Private
{
    struct OutItem
    {
        // Written whole before any other item starts, and not before dueMs, which counts
        // milliseconds on `clock`.
        QByteArray bytes;
        double dueMs = 0;
        int tid = -1; // a data frame's transaction id; -1 for bytes outside a frame
    };
    struct InItem
    {
        // With pacing on, bytes read from the port wait here until a real line would have
        // delivered the last of them.
        QByteArray bytes;
        double readyMs = 0;
    };

    ZR240Emulator* q = nullptr;
    Options options;
    EmuCatalogue catalogue;
    std::unique_ptr<DeviceModel> device;

    mutable std::mutex mutex; // everything below up to the log
    // -1 while the port is closed; the I/O loop and writeOut take this as the sign that there is
    // nothing to read or write.
    int masterFd = -1;
    int slaveFd = -1;
    QString slave;
    QString link;
    bool plugged = false;
    HostFrameReader frames;
    HostMessageSplitter splitter;
    // Kept apart from `out` so that acknowledgements overtake data frames still waiting for their
    // time.
    std::deque<QByteArray> acks;
    std::deque<OutItem> out;
    // The unwritten rest of the current item, since one write may take only part of it.
    QByteArray partial;
    std::deque<InItem> inbox;
    double lastInReady = 0;
    double outTokens = kPaceBurst;
    double lastRefill = 0;
    // Wraps from 65535 to 0. It runs on across a replug, as closePty does not reset it.
    uint16_t deviceTid = 0;
    quint64 dataFramesBuilt = 0; // for DeviceOptions::resendDataFrameEvery
    uint16_t deviceSerial = 0;
    int dropAcks = 0;
    int corruptFrames = 0;
    QVector<ZR240Fault> faults;
    struct Held
    {
        Json::Value answer;        // null when the request has none
        QVector<Json::Value> notes; // what the request notified, not yet sent
    };
    QVector<Held> held; // what Hold faults kept back, request by request in order
    // EchoTiming::Late: the last request's notifications, sent after the next answer or at `lateDueMs`.
    QVector<Json::Value> late;
    double lateDueMs = -1;
    std::mt19937 lateDraw;    // EchoTiming::Late with a drawn delay
    quint32 lateDrawSeed = 0;
    bool lateDrawn = false;   // lateDraw seeded
    int hostAcks = 0;
    int partialTid = -1;     // the data frame being written
    int lastWrittenTid = -1; // the last data frame written whole since the plug
    int hostAckedTid = -1;   // the frame the host's last acknowledgement named
    int badChecksums = 0;
    int junkBytes = 0;
    int deviceAcks = 0;
    // A re-enumeration under way (DeviceOptions::reenumerateOn): the port goes at `goneAtMs`,
    // or before once the host acknowledged the answer's frame `goneAfterTid`, and comes back
    // at `backAtMs`. -1: not due.
    double goneAtMs = -1;
    int goneAfterTid = -1;
    double backAtMs = -1;
    // Run by the I/O thread without `mutex` held, so each task takes the lock itself.
    std::deque<std::function<void()>> tasks;

    QElapsedTimer clock;
    int wakeRead = -1;
    int wakeWrite = -1;
    std::atomic<bool> stopping{false};
    std::thread thread; // std::thread rather than QThread: its join is visible to ThreadSanitizer

    mutable std::mutex logMutex;
    QVector<ZR240HostMessage> log;

    double nowMs() const { return clock.nsecsElapsed() / 1e6; }
    void wake() const
    {
        // The pipe does not block. If it is full, the bytes already in it wake the thread just as
        // well, so the result of the write does not matter.
        if (wakeWrite >= 0) {
            const char c = 1;
            [[maybe_unused]] ssize_t n = ::write(wakeWrite, &c, 1);
        }
    }

    // Runs `fn` on the I/O thread (at once when called there or before start) and waits.
    void callInIo(const std::function<void()>& fn)
    {
        // Waiting on the I/O thread for itself would never end, hence the direct call. The caller
        // must not hold `mutex`: the tasks lock it, and it is not recursive.
        if (!thread.joinable() || std::this_thread::get_id() == thread.get_id()) {
            fn();
            return;
        }
        // Shared with the task, so the promise outlives set_value even when the waiting caller has
        // already returned.
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> finished = done->get_future();
        {
            std::lock_guard<std::mutex> lock(mutex);
            tasks.push_back([fn, done] {
                fn();
                done->set_value();
            });
        }
        wake();
        finished.wait();
    }

    bool openPty();   // I/O thread or before start
    void closePty();  // I/O thread or after stop
    void ioLoop();
    void receive(const QByteArray& bytes, QVector<int>* logged);
    void handle(const HostText& text, QVector<int>* logged);
    void enqueueMessage(Json::Value message, double dueMs);
    void enqueuePayload(const QByteArray& payload, double dueMs);
    void writeOut(double now);
    const ZR240Fault* matchFault(const Json::Value& message);
    void sendNotes(const QVector<Json::Value>& notes);
    // Under `mutex`, I/O thread: the port goes or comes back when a re-enumeration says so.
    // Returns +1 when it came back, -1 when it went, 0 otherwise.
    int stepReenumeration(double now);

    // Runs a device-side action under the lock and sends what it notifies.
    // Under `mutex`: the chain changes, logged when a host message or a device act changes it.
    QVector<ZR240ChainChange> chainChanges;
    void noteChainChange(int hostIndex, const QString& cause, const QStringList& before)
    {
        // Needs the chain as it was before the act, so the caller reads `before` first. An act
        // that leaves the chain equal adds no entry; hostIndex is -1 when no host message caused
        // it.
        QStringList after = device->chainByIdentity();
        if (after != before)
            chainChanges.append({ hostIndex, cause, before, std::move(after) });
    }

    // `fn` gets a pointer to the result flag and returns the notifications to send. While
    // unplugged the act still changes the device and the chain log, but sendNotes drops what it
    // notifies.
    template <typename Fn>
    bool action(const QString& cause, Fn fn)
    {
        bool ok = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            const QStringList before = device->chainByIdentity();
            sendNotes(fn(&ok));
            noteChainChange(-1, cause, before);
        }
        wake();
        return ok;
    }
};

bool ZR240Emulator::Private::openPty()
{
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the process.
    const int m = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m < 0)
        return false;
    char name[256] = {};
    if (::grantpt(m) != 0 || ::unlockpt(m) != 0 || ::ptsname_r(m, name, sizeof name) != 0) {
        ::close(m);
        return false;
    }
    ::fcntl(m, F_SETFL, ::fcntl(m, F_GETFL) | O_NONBLOCK);
    // Hold the slave open ourselves in raw mode: no echo or line editing ever touches
    // the device's bytes, and the master never sees a hang-up while the host is away.
    const int s = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (s < 0) {
        ::close(m);
        return false;
    }
    termios t{};
    if (::tcgetattr(s, &t) == 0) {
        ::cfmakeraw(&t);
        ::cfsetispeed(&t, B57600);
        ::cfsetospeed(&t, B57600);
        ::tcsetattr(s, TCSANOW, &t);
    }
    // The members are set only once both descriptors are open, so an earlier failure has nothing
    // to undo in them.
    masterFd = m;
    slaveFd = s;
    slave = QString::fromLocal8Bit(name);
    if (!link.isEmpty()) {
        const QByteArray target = slave.toLocal8Bit();
        const QByteArray linkBytes = link.toLocal8Bit();
        // The link is made under a temporary name and renamed into place. Rename replaces the old
        // link in one step, so a host opening the path finds the old target or the new one, but
        // not a gap.
        const QByteArray temp = linkBytes + ".new";
        ::unlink(temp.constData());
        if (::symlink(target.constData(), temp.constData()) != 0 || ::rename(temp.constData(), linkBytes.constData()) != 0) {
            ::unlink(temp.constData());
            // Both descriptors are already stored in the members here, so closePty can release
            // them; `plugged` has not been set yet.
            closePty();
            return false;
        }
    }
    plugged = true;
    return true;
}

// Drops everything in flight in both directions, held and late messages included. Faults,
// counters, the log and the running frame and serial numbers survive. A second call finds both
// descriptors at -1 and closes nothing.
void ZR240Emulator::Private::closePty()
{
    if (!link.isEmpty()) {
        QFileInfo info(link);
        if (info.isSymLink())
            ::unlink(link.toLocal8Bit().constData());
    }
    if (masterFd >= 0)
        ::close(masterFd);
    if (slaveFd >= 0)
        ::close(slaveFd);
    masterFd = slaveFd = -1;
    plugged = false;
    frames.clear();
    splitter.clear();
    acks.clear();
    out.clear();
    partial.clear();
    // An acknowledgement from before the unplugging must not be matched with a frame written after
    // the next plug.
    partialTid = lastWrittenTid = hostAckedTid = -1;
    goneAtMs = -1;
    goneAfterTid = -1;
    inbox.clear();
    held.clear();
    late.clear();
    lateDueMs = -1;
    if (device)
        device->setSubscribed(false);
}

// Takes the first fault in list order that fits. An empty pattern or * fits everything, and a
// trailing * makes a path a prefix: "a/b*" fits "a/bc" but not "a/c". The pointer leads into
// `faults`, so it is good only until that list changes.
const ZR240Fault* ZR240Emulator::Private::matchFault(const Json::Value& message)
{
    const QString verb = message.size() > 0 && message[0].isString() ? QString::fromStdString(message[0].asString()) : QString();
    const QString path = message.size() > 2 && message[2].isString() ? QString::fromStdString(message[2].asString()) : QString();
    for (ZR240Fault& f : faults) {
        // Zero means used up and a negative count never runs out. A fault added with 2 goes to 1,
        // then 0, and is skipped from then on, which gives later entries their turn.
        if (f.count == 0)
            continue;
        if (!f.verb.isEmpty() && f.verb != QLatin1String("*") && f.verb != verb)
            continue;
        if (!f.path.isEmpty() && f.path != QLatin1String("*")) {
            if (f.path.endsWith(QLatin1Char('*'))) {
                if (!path.startsWith(f.path.left(f.path.size() - 1)))
                    continue;
            } else if (f.path != path) {
                continue;
            }
        }
        if (f.count > 0)
            --f.count;
        return &f;
    }
    return nullptr;
}

void ZR240Emulator::Private::enqueuePayload(const QByteArray& payload, double dueMs)
{
    // At most 65000 keeps each chunk below the frame's limit, and at least 1 keeps the loop
    // moving. A payload of 300 with a chunk of 128 becomes frames of 128, 128 and 44 bytes with
    // consecutive ids; an empty payload queues nothing.
    const int chunk = qBound(1, options.frameChunk, 65000);
    auto insertAt = out.end();
    // Keep the queue ordered by due time; equal times keep their order.
    while (insertAt != out.begin() && std::prev(insertAt)->dueMs > dueMs)
        --insertAt;
    for (int at = 0; at < payload.size(); at += chunk) {
        const uint16_t tid = deviceTid++;
        QByteArray frame = buildAccessoryData(tid, payload.mid(at, chunk));
        if (corruptFrames > 0) {
            --corruptFrames;
            // XOR with a value other than zero changes the byte for certain, so the checksum
            // cannot come out right by chance.
            frame[frame.size() - 1] = char(frame[frame.size() - 1] ^ 0x5A);
        }
        // Inserting into a deque invalidates its iterators, so the position is taken anew from the
        // result and then moved past the new item.
        insertAt = out.insert(insertAt, OutItem{frame, dueMs, int(tid)});
        ++insertAt;
        // The counter advances for each frame built, whether or not repeats are switched on. The
        // repeat carries the same id and bytes, a spoiled checksum included, and is not counted
        // itself.
        if (sentAgain(device->options().resendDataFrameEvery, ++dataFramesBuilt)) {
            insertAt = out.insert(insertAt, OutItem{frame, dueMs, int(tid)});
            ++insertAt;
        }
    }
}

void ZR240Emulator::Private::enqueueMessage(Json::Value message, double dueMs)
{
    // The caller's second element is only a placeholder and is overwritten. Numbers are given when
    // a message is queued, so one with a later due time can carry a lower serial than a message
    // sent before it. Anything shorter than two elements goes out unchanged.
    if (message.isArray() && message.size() > 1)
        message[1] = deviceSerial++;
    enqueuePayload(compactJson(message), dueMs);
}

void ZR240Emulator::Private::sendNotes(const QVector<Json::Value>& notes)
{
    // Unplugged, the device has no host to tell (it unsubscribed it with the port).
    if (!plugged)
        return;
    // One time for the whole list, so that the queue's rule for equal times keeps the notes in
    // order.
    const double now = nowMs();
    for (const Json::Value& n : notes)
        enqueueMessage(n, now);
}

// Called with `mutex` held. Logs the message, applies at most one fault, lets the device act, then
// queues the answer and the notifications in the order the echo timing asks for. Indexes go into
// `logged` because the signal has to wait until the lock is released.
void ZR240Emulator::Private::handle(const HostText& text, QVector<int>* logged)
{
    if (text.kind == HostText::Junk) {
        junkBytes += text.raw.size();
        return;
    }
    ZR240HostMessage entry;
    entry.elapsedMs = qint64(nowMs());
    entry.time = QDateTime::currentDateTimeUtc();
    entry.message = text.value;
    entry.raw = text.raw;
    entry.blockData = text.blockData;
    entry.garbled = text.kind == HostText::Garbled;
    // Read before the device acts, so the entry shows the chain the message met and not the one it
    // caused.
    entry.chainIds = device->chainIds();
    // A garbled message has no serial to answer, and takes no fault meant for a sound one.
    const ZR240Fault* fault = entry.garbled ? nullptr : matchFault(text.value);
    entry.refused = fault && fault->action == ZR240Fault::Refuse;
    entry.held = fault && fault->action == ZR240Fault::Hold;
    {
        // The log lock is taken inside `mutex`. Code that holds logMutex must therefore not go on
        // to lock `mutex`, or the two threads could wait for each other.
        std::lock_guard<std::mutex> lock(logMutex);
        entry.index = log.size();
        log.append(entry);
    }
    logged->append(entry.index);
    if (entry.garbled)
        return; // nothing to answer: no serial can be trusted

    double due = nowMs() + qMax(0, options.replyLatencyMs);
    // Returns before the device sees the request, so its state does not change. Hold, further
    // down, lets the device act and keeps back only what it says.
    if (fault && fault->action == ZR240Fault::NoAnswer)
        return;
    if (fault && (fault->action == ZR240Fault::Delay || fault->action == ZR240Fault::Refuse))
        due += fault->delayMs;
    Json::Value reply;
    QVector<Json::Value> notes;
    bool reenumerate = false;
    // The device is not asked at all. The third element names the refused request's serial, or -1
    // if it has none; the 0 before it is replaced when the message is queued.
    if (fault && fault->action == ZR240Fault::Refuse) {
        reply = Json::Value(Json::arrayValue);
        reply.append("nack");
        reply.append(0);
        reply.append(text.value.size() > 1 ? text.value[1] : Json::Value(-1));
    } else {
        // Only the verbs that write can change the chain; the reads and the firmware's blocks are many.
        static const QStringList writes { "sp", "ssc", "mc", "dc", "shc" };
        const bool writesChain = text.value.isArray() && text.value.size() > 0 && text.value[0].isString()
            && writes.contains(QString::fromStdString(text.value[0].asString()));
        const QStringList before = writesChain ? device->chainByIdentity() : QStringList();
        reply = device->handle(text.value, &notes);
        reenumerate = device->takeReenumeration();
        // A null reply means silence from here on, and the port then goes at once instead of
        // waiting for an acknowledgement.
        if (reenumerate && !device->options().reenumerateAnswers)
            reply = Json::Value();
        if (writesChain)
            noteChainChange(entry.index, QString::fromUtf8(text.raw), before);
    }
    if (fault && fault->action == ZR240Fault::Hold) {
        // A request with neither answer nor notes leaves no entry, as there would be nothing to
        // release.
        if (!reply.isNull() || !notes.isEmpty())
            held.append({ reply, notes });
        return;
    }
    const ZREmu::DeviceOptions& deviceOptions = device->options();
    // Same due time as the answer but queued before it, and equal times keep their order, so the
    // notes arrive first. Clearing them stops a second sending below.
    if (deviceOptions.echoTiming == EchoTiming::Early) {
        for (const Json::Value& n : notes)
            enqueueMessage(n, due);
        notes.clear();
    }
    if (fault && fault->action == ZR240Fault::TooDeep && reply.isArray() && reply.size() > 2) {
        // A sound frame and head around a payload no reader should descend into.
        constexpr int kDepth = 1200;
        // Written by hand and queued as raw payload, so it has to take its own serial. Each level
        // costs 6 bytes, which makes about 7200 in all, and the usual chunking applies.
        QByteArray text = "[" + compactJson(reply[0]) + "," + QByteArray::number(deviceSerial++) + ","
                          + compactJson(reply[2]) + ",";
        text += QByteArray("{\"a\":").repeated(kDepth) + "0" + QByteArray("}").repeated(kDepth) + "]";
        enqueuePayload(text, due);
    } else if (!reply.isNull()) {
        enqueueMessage(reply, due);
        if (reenumerate) {
            // deviceTid already points past the answer, so one less is the answer's last frame.
            // The cast covers the wrap: 0 gives 65535.
            goneAfterTid = uint16_t(deviceTid - 1);
            goneAtMs = due + kReenumerateWaitMs;
        }
    }
    if (reenumerate && reply.isNull())
        goneAtMs = nowMs();
    // What the request before notified late goes out right after this answer.
    for (const Json::Value& n : qAsConst(late))
        enqueueMessage(n, due);
    // Emptied before this request's own notes may be stored in it, so the two sets do not mix.
    late.clear();
    lateDueMs = -1;
    double notesDue = due;
    if (deviceOptions.echoTiming == EchoTiming::Late && !notes.isEmpty()) {
        if (deviceOptions.lateEchoMaxMs > 0) {
            // Seeded again only when the seed in the options changes, so draws continue from
            // request to request, and the same seed with the same requests gives the same delays.
            if (lateDrawSeed != deviceOptions.echoDelaySeed || !lateDrawn) {
                lateDrawSeed = deviceOptions.echoDelaySeed;
                lateDraw.seed(lateDrawSeed);
                lateDrawn = true;
            }
            // The remainder runs from 0 to the maximum inclusive: a maximum of 40 gives 0 to 40
            // ms. There is one draw per request, so its notes stay together.
            notesDue += double(lateDraw() % (std::uint_fast32_t(deviceOptions.lateEchoMaxMs) + 1));
        } else {
            // Without a drawn delay the notes wait for the next answer; if none comes, the I/O
            // loop sends them 150 ms after this one was due.
            late = notes;
            lateDueMs = due + kLateQuietMs;
            return;
        }
    }
    for (const Json::Value& n : notes)
        enqueueMessage(n, notesDue);
}

int ZR240Emulator::Private::stepReenumeration(double now)
{
    // Either the deadline or the acknowledgement of the answer's last frame is enough. closePty
    // resets goneAtMs, so the port goes only once per re-enumeration.
    if (masterFd >= 0 && goneAtMs >= 0 && (now >= goneAtMs || (goneAfterTid >= 0 && hostAckedTid == goneAfterTid))) {
        closePty();
        const int away = device->options().reenumerateAwayMs;
        // A negative time away leaves the port closed until replug. With 500 and a time of 1000 it
        // returns at 1500.
        backAtMs = away < 0 ? -1 : now + away;
        return -1;
    }
    if (masterFd < 0 && backAtMs >= 0 && now >= backAtMs) {
        // Cleared before opening, so there is a single attempt; if it fails, the device stays
        // unplugged and 0 is returned.
        backAtMs = -1;
        return openPty() ? 1 : 0;
    }
    return 0;
}

void ZR240Emulator::Private::receive(const QByteArray& bytes, QVector<int>* logged)
{
    for (const HostFrame& f : frames.feed(bytes)) {
        switch (f.kind) {
        case HostFrame::Data:
            if (dropAcks > 0) {
                --dropAcks;
            } else {
                // Queued before the payload is handled, so the frame's acknowledgement goes out
                // ahead of any answer to it. When dropAcks swallows it, the payload is still
                // handled, as if only the acknowledgement had been lost.
                acks.push_back(buildAccessoryAck(f.tid));
                ++deviceAcks;
            }
            for (const HostText& t : splitter.feed(f.payload))
                handle(t, logged);
            break;
        case HostFrame::Ack:
            ++hostAcks;
            hostAckedTid = f.tid;
            break;
        // Counted and otherwise ignored: no acknowledgement is sent and the payload does not reach
        // the splitter.
        case HostFrame::BadChecksum:
            ++badChecksums;
            break;
        case HostFrame::Junk:
            junkBytes += f.raw.size();
            break;
        }
    }
}

// Writes until nothing is due, the byte credit is spent or the terminal takes no more. A started
// item is always finished first, so an acknowledgement can go between two frames but not into one.
void ZR240Emulator::Private::writeOut(double now)
{
    if (masterFd < 0)
        return;
    for (;;) {
        if (partial.isEmpty()) {
            if (!acks.empty()) {
                partial = acks.front();
                partialTid = -1;
                acks.pop_front();
            } else if (!out.empty() && out.front().dueMs <= now) {
                partial = out.front().bytes;
                partialTid = out.front().tid;
                out.pop_front();
            } else {
                return;
            }
        }
        int n = partial.size();
        if (options.pacing) {
            // Ten milliseconds add 57.6 bytes of credit, up to the limit of 64. Only whole bytes
            // are spent: a credit of 10.7 writes 10 of a 30-byte frame and keeps 0.7.
            outTokens = qMin(kPaceBurst, outTokens + (now - lastRefill) * kBytesPerMs);
            lastRefill = now;
            n = qMin(n, int(outTokens));
            if (n <= 0)
                return;
        }
        const ssize_t written = ::write(masterFd, partial.constData(), size_t(n));
        if (written <= 0)
            return; // full (EAGAIN) or gone; poll tells us when to go on
        if (options.pacing)
            outTokens -= double(written);
        partial.remove(0, int(written));
        // A frame counts as written only when its last byte is gone. Acknowledgements and bytes
        // outside frames have id -1 and leave the mark alone.
        if (partial.isEmpty() && partialTid >= 0)
            lastWrittenTid = partialTid;
    }
}

// Each pass works out under the lock how long it may sleep, polls without the lock, runs the
// queued tasks, then handles input, late notifications, output and re-enumeration in that order.
void ZR240Emulator::Private::ioLoop()
{
    QByteArray buffer(4096, Qt::Uninitialized);
    while (!stopping.load()) {
        // The longest sleep when nothing is due; the checks below only shorten it.
        double timeoutMs = 200;
        pollfd fds[2];
        int nfds = 1;
        fds[0] = {wakeRead, POLLIN, 0};
        {
            std::lock_guard<std::mutex> lock(mutex);
            const double now = nowMs();
            if (masterFd >= 0) {
                short events = POLLIN;
                const bool ready = !partial.isEmpty() || !acks.empty() || (!out.empty() && out.front().dueMs <= now);
                if (ready) {
                    // One byte takes about 0.17 ms. Asking for POLLOUT with no credit would return
                    // at once while the terminal has room and spin the loop, so this waits by time
                    // instead.
                    if (options.pacing && outTokens < 1.0 && now - lastRefill < 1.0 / kBytesPerMs)
                        timeoutMs = qMin(timeoutMs, 1.0 / kBytesPerMs);
                    else
                        events |= POLLOUT;
                }
                if (options.pacing && ready)
                    timeoutMs = qMin(timeoutMs, 2.0);
                fds[1] = {masterFd, events, 0};
                nfds = 2;
            }
            if (!out.empty())
                timeoutMs = qMin(timeoutMs, qMax(0.0, out.front().dueMs - now));
            if (!inbox.empty())
                timeoutMs = qMin(timeoutMs, qMax(0.0, inbox.front().readyMs - now));
            // Only the deadline that suits the port's present state counts: leaving while it is
            // open, returning while it is closed.
            for (const double due : { masterFd >= 0 ? goneAtMs : -1.0, masterFd < 0 ? backAtMs : -1.0 })
                if (due >= 0)
                    timeoutMs = qMin(timeoutMs, qMax(0.0, due - now));
            if (lateDueMs >= 0)
                timeoutMs = qMin(timeoutMs, qMax(0.0, lateDueMs - now));
            if (!tasks.empty())
                timeoutMs = 0;
        }
        ::poll(fds, nfds, int(timeoutMs + 0.999));
        // The pipe is drained completely, or the next poll would return at once. Several wake-ups
        // may merge into one, since the pass looks at all the state anyway.
        if (fds[0].revents & POLLIN) {
            char sink[64];
            while (::read(wakeRead, sink, sizeof sink) > 0) {
            }
        }
        QVector<int> logged;
        int plug = 0;
        std::deque<std::function<void()>> todo;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Moved out so that the tasks run unlocked; unplug and replug lock `mutex` themselves.
            todo.swap(tasks);
        }
        for (auto& task : todo)
            task();
        {
            std::lock_guard<std::mutex> lock(mutex);
            const double now = nowMs();
            // A task may have closed or replaced the port since the poll, so the events count only
            // if they belong to the descriptor that is open now.
            if (masterFd >= 0 && nfds == 2 && fds[1].fd == masterFd && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
                for (;;) {
                    const ssize_t n = ::read(masterFd, buffer.data(), size_t(buffer.size()));
                    if (n <= 0)
                        break;
                    const QByteArray bytes(buffer.constData(), int(n));
                    if (options.pacing) {
                        // Bytes follow those still on the line: 64 bytes read at 100 ms on an idle
                        // line are ready at about 111.1 ms, and a chunk right behind them starts
                        // from there.
                        lastInReady = qMax(now, lastInReady) + double(n) / kBytesPerMs;
                        inbox.push_back(InItem{bytes, lastInReady});
                    } else {
                        receive(bytes, &logged);
                    }
                }
            }
            while (!inbox.empty() && (inbox.front().readyMs <= now || !options.pacing)) {
                receive(inbox.front().bytes, &logged);
                inbox.pop_front();
            }
            if (lateDueMs >= 0 && now >= lateDueMs) {
                // No next request came: the late notifications go after the quiet.
                for (const Json::Value& n : qAsConst(late))
                    enqueueMessage(n, now);
                late.clear();
                lateDueMs = -1;
            }
            writeOut(now);
            // Comes after the reading, so an acknowledgement read in this pass already counts. The
            // time is taken afresh because handle may have set goneAtMs later than `now`.
            plug = stepReenumeration(nowMs());
        }
        for (int index : logged)
            emit q->hostMessageReceived(index);
        if (plug != 0)
            emit q->plugChanged(plug > 0);
    }
}

// ---------------------------------------------------------------- public API

ZR240Emulator::ZR240Emulator(QObject* parent)
    : ZR240Emulator(Options(), parent)
{
}

ZR240Emulator::ZR240Emulator(const Options& options, QObject* parent)
    : QObject(parent), d(new Private)
{
    d->q = this;
    d->options = options;
    // The catalogue is loaded first because the device model is built on it.
    d->catalogue.load(options.cataloguePath.isEmpty() ? defaultCataloguePath() : options.cataloguePath);
    d->device.reset(new DeviceModel(d->catalogue, options.device));
    // All due times count from here, and the clock is not restarted by start or replug.
    d->clock.start();
}

ZR240Emulator::~ZR240Emulator()
{
    stop();
}

QString ZR240Emulator::defaultCataloguePath()
{
    return QString::fromUtf8(ZR240EMU_DEFAULT_CATALOGUE);
}

bool ZR240Emulator::catalogueFromFile() const
{
    return d->catalogue.fromFile();
}

bool ZR240Emulator::start(const QString& linkPath)
{
    // A thread that can be joined means the emulator is already running.
    if (d->thread.joinable())
        return false;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->link = linkPath;
        if (!linkPath.isEmpty()) {
            QFileInfo info(linkPath);
            // Removed first, so that a failure to open the port does not leave an old link
            // pointing at a terminal that is gone.
            if (info.isSymLink())
                ::unlink(linkPath.toLocal8Bit().constData());
        }
        if (!d->openPty())
            return false;
    }
    int pipeFds[2];
    // Both ends must not block: the drain loop in the I/O thread ends on an empty pipe, and wake
    // must not hang on a full one.
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->closePty();
        return false;
    }
    d->wakeRead = pipeFds[0];
    d->wakeWrite = pipeFds[1];
    d->stopping = false;
    // Started last, because the loop uses the port and the pipe from its first pass.
    d->thread = std::thread([this] { d->ioLoop(); });
    emit plugChanged(true);
    return true;
}

void ZR240Emulator::stop()
{
    if (!d->thread.joinable())
        return;
    // The order matters: set the flag, wake the thread out of poll, join it, and only then close
    // the descriptors it was using. No plugChanged is emitted for this.
    d->stopping = true;
    d->wake();
    d->thread.join();
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->closePty();
    }
    ::close(d->wakeRead);
    ::close(d->wakeWrite);
    d->wakeRead = d->wakeWrite = -1;
}

QString ZR240Emulator::slavePath() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    // Keeps the name of the last terminal after an unplug, since closePty does not clear it.
    return d->slave;
}

QString ZR240Emulator::linkPath() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->link;
}

QString ZR240Emulator::portPath() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    // The link keeps its name across a replug, while the terminal behind it may get another one.
    return d->link.isEmpty() ? d->slave : d->link;
}

bool ZR240Emulator::isPlugged() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->plugged;
}

void ZR240Emulator::unplug()
{
    bool was = false;
    // Closing is done on the I/O thread so that no descriptor vanishes under its poll. The locals
    // may be captured by reference because callInIo waits for the task to finish.
    d->callInIo([this, &was] {
        std::lock_guard<std::mutex> lock(d->mutex);
        was = d->plugged;
        d->closePty();
        d->backAtMs = -1; // unplugged by hand: a re-enumeration under way does not bring it back
    });
    if (was)
        emit plugChanged(false);
}

bool ZR240Emulator::replug()
{
    bool ok = false;
    bool changed = false;
    d->callInIo([this, &ok, &changed] {
        std::lock_guard<std::mutex> lock(d->mutex);
        // Cancels a timed return even if the port is already open. In that case the result is true
        // and no signal follows.
        d->backAtMs = -1;
        if (d->plugged) {
            ok = true;
            return;
        }
        ok = d->openPty();
        changed = ok;
    });
    if (changed)
        emit plugChanged(true);
    return ok;
}

// Locks until the end of the enclosing block. The mutex is not recursive, so a method that uses
// this must not call another that does.
#define WITH_DEVICE std::lock_guard<std::mutex> lock(d->mutex)

Json::Value ZR240Emulator::deviceValue(const QString& path) const
{
    WITH_DEVICE;
    return d->device->value(path);
}

bool ZR240Emulator::setDeviceValue(const QString& path, const Json::Value& v)
{
    WITH_DEVICE;
    const QStringList before = d->device->chainByIdentity();
    // Logs a change of the chain but queues no notification for the host; setValueOnDevice is the
    // call that sends one.
    const bool done = d->device->setValue(path, v);
    d->noteChainChange(-1, QStringLiteral("set %1").arg(path), before);
    return done;
}

void ZR240Emulator::setUserPreset(int slot, const Json::Value& preset)
{
    WITH_DEVICE;
    d->device->setUserPreset(slot, preset);
}

void ZR240Emulator::setFactoryPreset(int slot, const Json::Value& preset)
{
    WITH_DEVICE;
    d->device->setFactoryPreset(slot, preset);
}

void ZR240Emulator::setPresetName(bool user, int slot, const QString& name)
{
    WITH_DEVICE;
    d->device->setPresetName(user, slot, name);
}

Json::Value ZR240Emulator::samplePreset(const QString& name, int variation) const
{
    return d->catalogue.presetFor(name, variation, 1); // the catalogue is read-only after construction
}

void ZR240Emulator::setState(int state)
{
    WITH_DEVICE;
    d->device->setState(state);
}

void ZR240Emulator::setVersion(int version)
{
    WITH_DEVICE;
    d->device->setValue(QStringLiteral("VERSION"), version);
}

void ZR240Emulator::setSyncId(const QString& id)
{
    WITH_DEVICE;
    d->device->setValue(QStringLiteral("system/SYNC"), id.toStdString());
}

bool ZR240Emulator::isSubscribed() const
{
    WITH_DEVICE;
    return d->device->subscribed();
}

QVector<FlashWrite> ZR240Emulator::flashWrites() const
{
    WITH_DEVICE;
    return d->device->flashWrites();
}

int ZR240Emulator::flashCompleteCount() const
{
    WITH_DEVICE;
    return d->device->completeCount();
}

QVector<int> ZR240Emulator::chainIds() const
{
    WITH_DEVICE;
    return d->device->chainIds();
}

QStringList ZR240Emulator::chainByIdentity() const
{
    WITH_DEVICE;
    return d->device->chainByIdentity();
}

QVector<ZR240ChainChange> ZR240Emulator::chainChanges(int from) const
{
    WITH_DEVICE;
    // A start beyond the end gives an empty list and a negative one the whole list; with 5
    // entries, 3 gives the last two.
    return d->chainChanges.mid(qBound(0, from, d->chainChanges.size()));
}

int ZR240Emulator::chainChangeCount() const
{
    WITH_DEVICE;
    return d->chainChanges.size();
}

QString ZR240Emulator::bufferOrigin() const
{
    WITH_DEVICE;
    return d->device->bufferOrigin();
}

QVector<SlotWrite> ZR240Emulator::slotWrites(int from) const
{
    WITH_DEVICE;
    const QVector<SlotWrite>& all = d->device->slotWrites();
    // The copy is made while the lock is held, since the reference leads into the device's own
    // list.
    return from >= all.size() ? QVector<SlotWrite>() : all.mid(qMax(0, from));
}

void ZR240Emulator::setDeviceOptions(const DeviceOptions& options)
{
    WITH_DEVICE;
    // Holds for what is handled from now on; items already queued keep their bytes and due times.
    d->device->options() = options;
}

DeviceOptions ZR240Emulator::deviceOptions() const
{
    WITH_DEVICE;
    return d->device->options();
}


bool ZR240Emulator::setValueOnDevice(const QString& path, const Json::Value& value)
{
    // The lambda may capture by reference because action calls it before returning. The text
    // becomes the cause in the chain log, here "value" and the path.
    return d->action(QStringLiteral("value %1").arg(path),
                     [&](bool* ok) { return d->device->setValueOnDevice(path, value, ok); });
}

bool ZR240Emulator::selectPresetOnDevice(bool user, int slot)
{
    return d->action(QStringLiteral("select %1 %2").arg(user ? "user" : "factory").arg(slot),
                     [&](bool* ok) { return d->device->selectPresetOnDevice(user, slot, ok); });
}

bool ZR240Emulator::storePresetOnDevice(int slot)
{
    return d->action(QStringLiteral("store %1").arg(slot),
                     [&](bool* ok) { return d->device->storePresetOnDevice(slot, ok); });
}

bool ZR240Emulator::addBlockOnDevice(int position, const QString& componentId)
{
    return d->action(QStringLiteral("add %1 %2").arg(position).arg(componentId),
                     [&](bool* ok) { return d->device->addBlockOnDevice(position, componentId, ok); });
}

bool ZR240Emulator::deleteBlockOnDevice(int position)
{
    return d->action(QStringLiteral("delete %1").arg(position),
                     [&](bool* ok) { return d->device->deleteBlockOnDevice(position, ok); });
}

bool ZR240Emulator::moveBlockOnDevice(int from, int to)
{
    return d->action(QStringLiteral("move %1 %2").arg(from).arg(to),
                     [&](bool* ok) { return d->device->moveBlockOnDevice(from, to, ok); });
}

bool ZR240Emulator::changeModelOnDevice(int position, const QString& componentId)
{
    return d->action(QStringLiteral("model %1 %2").arg(position).arg(componentId),
                     [&](bool* ok) { return d->device->changeModelOnDevice(position, componentId, ok); });
}

void ZR240Emulator::requestResubscribe()
{
    Json::Value n(Json::arrayValue);
    n.append("np");
    // Only keeps the place of the serial that enqueueMessage fills in.
    n.append(0);
    n.append("SUBSCRIBE");
    n.append(1);
    sendNotification(n);
}

bool ZR240Emulator::sendNotification(const Json::Value& message)
{
    {
        WITH_DEVICE;
        // Tested under the same lock as the queueing, so the port cannot go in between.
        // sendMessage makes neither test.
        if (!d->device->notifies() || !d->plugged)
            return false;
        d->enqueueMessage(message, d->nowMs());
    }
    d->wake();
    return true;
}

void ZR240Emulator::sendMessage(const Json::Value& message)
{
    {
        WITH_DEVICE;
        d->enqueueMessage(message, d->nowMs());
    }
    d->wake();
}

void ZR240Emulator::dropNextAcks(int count)
{
    WITH_DEVICE;
    // Calls add up: 2 and then 3 drop the next five.
    d->dropAcks += count;
}

void ZR240Emulator::corruptNextChecksums(int count)
{
    WITH_DEVICE;
    // Used up when frames are built, so those already waiting in the queue stay as they are.
    d->corruptFrames += count;
}

void ZR240Emulator::sendJunk(const QByteArray& bytes)
{
    {
        WITH_DEVICE;
        // A deep copy: the caller's array must share no data with the emulator's thread,
        // whose reference count changes inside Qt, where the thread sanitizer cannot see them.
        d->out.push_back(Private::OutItem{QByteArray(bytes.constData(), bytes.size()), d->nowMs()});
    }
    d->wake();
}

void ZR240Emulator::holdHostText(const QByteArray& text)
{
    const QByteArray copy(text.constData(), text.size()); // shares nothing with the caller
    // Goes straight to the splitter, past the frame reader, so no acknowledgement and no pacing
    // apply. It runs on the I/O thread, which also feeds the splitter, and emits after the lock is
    // released.
    d->callInIo([this, copy] {
        QVector<int> logged;
        {
            std::lock_guard<std::mutex> lock(d->mutex);
            for (const HostText& t : d->splitter.feed(copy))
                d->handle(t, &logged);
        }
        for (int index : logged)
            emit hostMessageReceived(index);
    });
}

void ZR240Emulator::sendGarbled(const QByteArray& text)
{
    // The built-in sample has an empty place between two commas and a stray brace, so it is not
    // valid JSON. It still travels in ordinary frames, so only the message layer is disturbed.
    sendRawPayload(text.isEmpty() ? QByteArrayLiteral("[\"rpr\",7,,\"x\"}]") : text);
}

void ZR240Emulator::sendRawPayload(const QByteArray& payload)
{
    {
        WITH_DEVICE;
        // The bytes go out as given, without the serial that enqueueMessage would put in.
        d->enqueuePayload(payload, d->nowMs());
    }
    d->wake();
}

void ZR240Emulator::addFault(const ZR240Fault& fault)
{
    WITH_DEVICE;
    // Added at the end, and the first match wins: a broad fault added earlier hides a narrower one
    // until its count is used up.
    d->faults.append(fault);
}

void ZR240Emulator::clearFaults()
{
    {
        WITH_DEVICE;
        // Also resets the pending dropped acknowledgements and spoiled checksums. What Hold has
        // already kept back stays until it is released.
        d->faults.clear();
        d->dropAcks = 0;
        d->corruptFrames = 0;
    }
    d->wake();
}

void ZR240Emulator::setPacing(bool on)
{
    {
        WITH_DEVICE;
        d->options.pacing = on;
        // Both line clocks restart at now, so time spent without pacing earns no credit and new
        // input does not queue behind an old ready time.
        d->lastRefill = d->nowMs();
        d->lastInReady = d->lastRefill;
    }
    d->wake();
}

void ZR240Emulator::setReplyLatency(int ms)
{
    WITH_DEVICE;
    d->options.replyLatencyMs = ms;
}

int ZR240Emulator::heldCount() const
{
    WITH_DEVICE;
    int count = 0;
    // Counts messages, not requests: an answer with three notes makes 4.
    for (const Private::Held& h : d->held)
        count += (h.answer.isNull() ? 0 : 1) + h.notes.size();
    return count;
}

void ZR240Emulator::releaseHeldNotifications()
{
    {
        WITH_DEVICE;
        // Sends the notes and keeps each entry that still has an answer, so releaseHeld can send
        // that later. Entries left with nothing are removed.
        for (Private::Held& h : d->held) {
            d->sendNotes(h.notes);
            h.notes.clear();
        }
        d->held.erase(std::remove_if(d->held.begin(), d->held.end(),
                                     [](const Private::Held& h) { return h.answer.isNull(); }),
                      d->held.end());
    }
    d->wake();
}

void ZR240Emulator::releaseHeld()
{
    {
        WITH_DEVICE;
        // Goes request by request, each answer before its own notes. They are due at once; the
        // reply latency is not added again.
        for (const Private::Held& h : qAsConst(d->held)) {
            if (!h.answer.isNull())
                d->sendNotes({ h.answer });
            d->sendNotes(h.notes);
        }
        d->held.clear();
    }
    d->wake();
}

bool ZR240Emulator::outputDrained() const
{
    WITH_DEVICE;
    // `partial` counts as well, as a frame half written is in neither queue.
    if (!d->out.empty() || !d->acks.empty() || !d->partial.isEmpty() || !d->inbox.empty() || !d->late.isEmpty())
        return false;
    int unread = 0;
    // FIONREAD on our own slave descriptor tells how many bytes the host has yet to read, so true
    // needs the host to have taken everything. A closed port or a failed query counts as drained.
    return d->slaveFd < 0 || ::ioctl(d->slaveFd, FIONREAD, &unread) != 0 || unread == 0;
}

bool ZR240Emulator::lateNotificationsWaiting() const
{
    WITH_DEVICE;
    return !d->late.isEmpty();
}

bool ZR240Emulator::pacing() const
{
    WITH_DEVICE;
    return d->options.pacing;
}

bool ZR240Emulator::outputAcknowledged() const
{
    WITH_DEVICE;
    // Only the acknowledgement of the last whole frame will do: with frame 7 written and 6
    // acknowledged this is false. With no frame written since the plug there is nothing to wait
    // for.
    return d->out.empty() && d->partial.isEmpty() && d->acks.empty()
        && (d->lastWrittenTid < 0 || d->hostAckedTid == d->lastWrittenTid);
}

int ZR240Emulator::hostAckCount() const
{
    WITH_DEVICE;
    return d->hostAcks;
}

int ZR240Emulator::badChecksumCount() const
{
    WITH_DEVICE;
    return d->badChecksums;
}

int ZR240Emulator::junkByteCount() const
{
    WITH_DEVICE;
    // Adds up bytes dropped between frames and junk the splitter found inside payloads.
    return d->junkBytes;
}

int ZR240Emulator::deviceAckCount() const
{
    WITH_DEVICE;
    // Counts acknowledgements when they are queued; those swallowed by dropNextAcks are left out.
    return d->deviceAcks;
}

QVector<ZR240HostMessage> ZR240Emulator::hostMessages() const
{
    std::lock_guard<std::mutex> lock(d->logMutex);
    // A copy of its own, not one sharing the log's block: the device thread appends
    // to that block in place once the caller's copy detaches, and the sharing's
    // count is read without ordering (ThreadSanitizer sees the two touch it at once).
    return QVector<ZR240HostMessage>(d->log.cbegin(), d->log.cend());
}

int ZR240Emulator::hostMessageCount() const
{
    std::lock_guard<std::mutex> lock(d->logMutex);
    return d->log.size();
}

void ZR240Emulator::clearLog()
{
    std::lock_guard<std::mutex> lock(d->logMutex);
    // Numbering starts at 0 again, so indexes handed out earlier, also those in the chain changes,
    // no longer fit the log.
    d->log.clear();
}

QVector<ZR240HostMessage> ZR240Emulator::hostMessagesMatching(const Predicate& predicate, int fromIndex) const
{
    QVector<ZR240HostMessage> out;
    std::lock_guard<std::mutex> lock(d->logMutex);
    // The predicate runs with logMutex held, so it must not call methods that read the log or lock
    // the emulator's state.
    for (int i = qMax(0, fromIndex); i < d->log.size(); ++i)
        if (predicate(d->log[i]))
            out.append(d->log[i]);
    return out;
}

bool ZR240Emulator::waitForHostMessage(const Predicate& predicate, int timeoutMs, ZR240HostMessage* found, int fromIndex)
{
    // Moves forward only, so an entry that failed the predicate is not tested again.
    // waitForHostMessages relies on this to count each message once.
    int next = qMax(0, fromIndex);
    auto check = [&]() -> bool {
        std::lock_guard<std::mutex> lock(d->logMutex);
        for (; next < d->log.size(); ++next) {
            if (predicate(d->log[next])) {
                if (found)
                    *found = d->log[next];
                return true;
            }
        }
        return false;
    };
    // The emulator itself receives the queued news, not an object of this call: a
    // receiver destroyed while the line's thread is emitting to it can leave that
    // emission's call queued and never freed. A call still in flight after the
    // wait finds the wait over.
    struct Wait
    {
        std::function<bool()> check;
        QEventLoop* loop = nullptr;
        bool matched = false;
    };
    const auto wait = std::make_shared<Wait>();
    QEventLoop loop;
    wait->check = check;
    wait->loop = &loop;
    // The queued call runs in the thread the emulator lives in, so the wait has to be made there
    // for its loop to deliver the news.
    const QMetaObject::Connection news = connect(this, &ZR240Emulator::hostMessageReceived, this, [wait] {
        if (wait->loop && !wait->matched && wait->check()) {
            wait->matched = true;
            wait->loop->quit();
        }
    }, Qt::QueuedConnection);
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The log is searched after connecting. The other way round, a message arriving in between
    // would be missed by both.
    if (!check()) {
        timer.start(timeoutMs);
        loop.exec();
    } else {
        wait->matched = true;
    }
    disconnect(news);
    // `check` refers to locals of this call, so a call still queued must find neither it nor the
    // loop once the function returns.
    wait->loop = nullptr;
    wait->check = nullptr;
    // One last look after a timeout catches a message whose signal had not been delivered yet.
    return wait->matched || check();
}

bool ZR240Emulator::waitForHostMessages(const Predicate& predicate, int count, int timeoutMs, int fromIndex)
{
    int seen = 0;
    // `seen` grows only on a match; with count 3 the first two matches return false and the third
    // ends the wait.
    auto counting = [&](const ZR240HostMessage& m) { return predicate(m) && ++seen >= count; };
    return count <= 0 || waitForHostMessage(counting, timeoutMs, nullptr, fromIndex);
}

ZR240Emulator::Predicate ZR240Emulator::verbIs(const QString& verb)
{
    // The verb is captured by value because the predicate outlives this call.
    return [verb](const ZR240HostMessage& m) { return m.verb() == verb; };
}

ZR240Emulator::Predicate ZR240Emulator::verbAndPath(const QString& verb, const QString& path)
{
    return [verb, path](const ZR240HostMessage& m) { return m.verb() == verb && m.path() == path; };
}
