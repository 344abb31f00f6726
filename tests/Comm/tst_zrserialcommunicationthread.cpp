// ctest-labels: tsan
// ctest-timeout: 300
// ctest-part: hostileStreams/2 device tsan
// The serial thread over a real pseudo-terminal: port choice, detection, a
// request/reply round trip, unplug and re-plug, and stopping. The device end
// is first a tiny peer in this file that acknowledges frames and answers
// requests, then the device emulator.
#include "pseudoiapcommunicator.h"
#include "tbqcommunicator.h"
#include "zrjson.h"
#include "zrdevicefixture.h"
#include "zrslowbuild.h"
#include "zrslowconsumer.h"
#include "zrserialcommunicationthread.h"
#include "zr240emulator.h"
#include "zrplatformconstants.h"
#include "zrcommconstants.h"

#include <mutex>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {
QByteArray frameOf(uint8_t command, uint16_t tid, const QByteArray& payload)
{
    QByteArray body = QByteArray(1, '\0') + char(command) + char(tid >> 8) + char(tid & 0xFF) + payload;
    QByteArray summed = char(body.size()) + body;
    const auto* raw = reinterpret_cast<const uint8_t*>(summed.constData());
    return '\x55' + summed + char(PseudoiAPCommunicator::calciAPCheckSum(raw, 0, summed.size()));
}

// The device end of a pseudo-terminal, reachable through a symbolic link (the
// path ZR240_PORT names). Unplugging removes the link and closes the master.
class PtyPeer
{
public:
    ~PtyPeer() { unplug(); }

    bool plug(const QString& link)
    {
        m_fd = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_fd < 0 || grantpt(m_fd) != 0 || unlockpt(m_fd) != 0)
            return false;
        m_link = link;
        if (symlink(ptsname(m_fd), QFile::encodeName(link).constData()) != 0)
            return false;
        m_running = true;
        m_thread = std::thread([this] { loop(); });
        return true;
    }

    void unplug()
    {
        if (!m_link.isEmpty())
            QFile::remove(m_link);
        m_link.clear();
        m_running = false;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    std::atomic<bool> ackData{true};
    std::atomic<int> hostAcks{0};
    std::atomic<int> requests{0};
    std::atomic<int> framesSeen{0};

private:
    void loop()
    {
        QByteArray raw;
        QByteArray text;
        TBQMessageCutter cutter;
        uint16_t tid = 0x1000;
        while (m_running) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0)
                continue;
            char buf[4096];
            const ssize_t n = ::read(m_fd, buf, sizeof buf);
            if (n <= 0) { // no slave open: nothing to read yet
                usleep(5000);
                continue;
            }
            raw.append(buf, int(n));
            while (raw.size() >= 2 && raw.size() >= uint8_t(raw[1]) + 3) {
                const int size = uint8_t(raw[1]) + 3;
                const QByteArray frame = raw.left(size);
                raw.remove(0, size);
                const uint16_t frameTid = uint16_t((uint8_t(frame[4]) << 8) | uint8_t(frame[5]));
                if (uint8_t(frame[3]) == PseudoiAPCommunicator::HostAck) {
                    ++hostAcks;
                    continue;
                }
                ++framesSeen;
                if (!ackData)
                    continue; // lost on the way: neither acknowledged nor answered
                write(frameOf(PseudoiAPCommunicator::AccessoryAck, frameTid, {}));
                text += frame.mid(8, size - 9);
                while (int length = cutter.nextMessageSize(text)) {
                    Json::Value request;
                    ZRJson::parseComplete(text.left(length), request);
                    text.remove(0, length);
                    cutter.reset();
                    ++requests;
                    Json::Value reply(Json::arrayValue);
                    reply.append("rpr");
                    reply.append(tid);
                    reply.append(request[1]);
                    reply.append("reply:" + request[2].asString());
                    const std::string out = ZRJson::compact(reply);
                    write(frameOf(PseudoiAPCommunicator::AccessoryDataTransfer, tid++,
                                  QByteArray(2, '\0') + QByteArray::fromStdString(out)));
                }
            }
        }
    }

    void write(const QByteArray& bytes)
    {
        for (int done = 0; done < bytes.size();) {
            const ssize_t n = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n <= 0)
                return;
            done += int(n);
        }
    }

    int m_fd = -1;
    QString m_link;
    std::atomic<bool> m_running{false};
    std::thread m_thread;
};

// What the serial thread's callbacks saw. Plain standard containers: the
// readers below take deep copies, so nothing implicitly shared crosses threads.
std::mutex g_mutex;
std::vector<std::string> g_replies; // item 3 of each reply, "null" on time-out

void recordReply(TBQMessage* reply, void*)
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    g_replies.push_back(reply ? (*reply)[3].asString() : std::string("null"));
    delete reply;
}

QStringList replies()
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    QStringList out;
    for (const std::string& reply : g_replies)
        out << QString::fromStdString(reply);
    return out;
}

void request(const char* path, float timeout)
{
    TBQMessage message;
    message[0] = "rp";
    message[1] = 0;
    message[2] = path;
    TBQCommunicator::GetInstance()->SendAsyncRequest(&message, nullptr, recordReply, timeout);
}

std::vector<Json::Value> g_notifications; // guarded by g_mutex
std::atomic<int> g_lost{0};

void recordEvent(TBQCommunicator::EventType type)
{
    TBQCommunicator* layer = TBQCommunicator::GetInstance();
    if (type == TBQCommunicator::NotificationQueued) {
        std::unique_ptr<TBQMessage> note(layer->NextNotification());
        const std::lock_guard<std::mutex> lock(g_mutex);
        g_notifications.push_back(*note);
    } else if (type == TBQCommunicator::LostMessageQueued) {
        delete layer->NextLostMessage();
        ++g_lost;
    }
}

std::vector<Json::Value> notifications()
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    return g_notifications;
}

// Under a sanitizer every step is several times slower: so are the device's streams.
using ZRTest::kSlowBuild;

// Log lines by their text up to the first digit, counted from every thread.
std::mutex g_logMutex;
QMap<QString, int> g_logLines;
// Installed from the test's thread while the serial thread already logs through it.
std::atomic<QtMessageHandler> g_previousHandler{nullptr};

void countLogLine(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    {
        const std::lock_guard<std::mutex> lock(g_logMutex);
        ++g_logLines[text.section(QRegularExpression(QStringLiteral("[0-9:]")), 0, 0).trimmed()];
    }
    if (const QtMessageHandler previous = g_previousHandler.load())
        previous(type, context, text);
}

int logLines(const QString& text)
{
    const std::lock_guard<std::mutex> lock(g_logMutex);
    return g_logLines.value(text);
}

// `count` value notifications over `addresses` addresses, values counting up, as one text.
QByteArray valueNotifications(int count, int addresses, int firstValue = 0)
{
    QByteArray text;
    text.reserve(count * 40);
    for (int i = 0; i < count; ++i)
        text += "[\"np\"," + QByteArray::number(i % 60000) + ",\"preset/fxc/" + QByteArray::number(i % addresses)
                + "/fx/GAIN\"," + QByteArray::number(firstValue + i) + "]";
    return text;
}
} // namespace

class tst_ZRSerialCommunicationThread : public QObject
{
    Q_OBJECT
private slots:
    void pickDevicePort_data()
    {
        QTest::addColumn<QStringList>("descriptions");
        QTest::addColumn<int>("picked"); // index, -1 for none
        QTest::newRow("none") << QStringList{"USB Serial", "Bluetooth"} << -1;
        QTest::newRow("device") << QStringList{"USB Serial", "Klevaron ZR240"} << 1;
        QTest::newRow("other driver name") << QStringList{"Klevaron ZR USB Com Device", "x"} << 0;
        QTest::newRow("last one wins") << QStringList{"Klevaron ZR240", "Klevaron ZR USB Com Device", "x"} << 1;
        QTest::newRow("letter case counts") << QStringList{"klevaron zr240", "KLEVARON ZR240"} << -1;
        QTest::newRow("no near misses") << QStringList{"Klevaron ZR240 ", "Klevaron ZR24"} << -1;
    }
    void pickDevicePort()
    {
        QFETCH(QStringList, descriptions);
        QFETCH(int, picked);
        QList<ZRPortInfo> ports;
        for (int i = 0; i < descriptions.size(); ++i)
            ports.append({QStringLiteral("port%1").arg(i), QStringLiteral("/dev/port%1").arg(i), descriptions[i]});
        const std::optional<ZRPortInfo> found = ZRSerialCommunicationThread::pickDevicePort(ports);
        QCOMPARE(found ? found->portName : QString(), picked < 0 ? QString() : QStringLiteral("port%1").arg(picked));
    }

    void locatorFollowsTheNamedPath()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("zr240"));
        qputenv(ZR::kDevicePortEnv, QFile::encodeName(path));
        const auto named = [&] {
            const QList<ZRPortInfo> ports = ZRPortLocator::availablePorts();
            return !ports.isEmpty() && ports.last().portName == path;
        };
        QVERIFY(!named());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(named());
        const ZRPortInfo info = ZRPortLocator::availablePorts().last();
        QCOMPARE(info.description, QStringLiteral("Klevaron ZR240"));
        QVERIFY(ZRPortLocator::isValid(info));
        QFile::remove(path);
        QVERIFY(!ZRPortLocator::isValid(info));
        QVERIFY(!named());
        qunsetenv(ZR::kDevicePortEnv);
    }

    void detectTalkUnplugReplugStop()
    {
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("zr240"));
        qputenv(ZR::kDevicePortEnv, QFile::encodeName(link));
        TBQCommunicator* layer = TBQCommunicator::GetInstance();

        auto* thread = new ZRSerialCommunicationThread(nullptr);
        QCOMPARE(ZRSerialCommunicationThread::GetInstance(), thread);
        QObject receiver;
        int detected = 0;
        int removed = 0;
        // As the toolbar does: every detection resets the message layer.
        connect(thread, &ZRSerialCommunicationThread::deviceDetected, &receiver, [&] {
            ++detected;
            layer->Reset();
        });
        connect(thread, &ZRSerialCommunicationThread::deviceRemoved, &receiver, [&] {
            QVERIFY(!ZRSerialCommunicationThread::isPortOpen);
            ++removed;
        });

        auto peer = std::make_unique<PtyPeer>();
        QVERIFY(peer->plug(link));
        QVERIFY(!ZRSerialCommunicationThread::isPortOpen);
        thread->start();
        QTRY_COMPARE(detected, 1);
        QVERIFY(ZRSerialCommunicationThread::isPortOpen);
        QVERIFY(thread->isPortOpen() && thread->isPortOpen.load());

        // A round trip: our frame acknowledged, the reply's frame acknowledged by us.
        request("VERSION", 5.0f);
        QTRY_COMPARE(replies(), QStringList{"reply:VERSION"});
        QTRY_COMPARE(peer->hostAcks.load(), 1);
        // The blocking form, from a thread other than the serial thread.
        TBQMessage blocking;
        blocking[0] = "rp";
        blocking[1] = 0;
        blocking[2] = "STATE";
        std::unique_ptr<TBQMessage> reply(layer->SendRequestAndWaitForResponse(&blocking, 5.0f));
        QVERIFY(reply);
        QCOMPARE(QString::fromStdString((*reply)[3].asString()), QStringLiteral("reply:STATE"));
        QCOMPARE((*reply)[2].asInt(), blocking[1].asInt());

        // The device loses our frame's acknowledgement, then the cable is pulled.
        peer->ackData = false;
        request("STATE", 60.0f);
        QTRY_COMPARE(peer->framesSeen.load(), 3);
        peer->unplug();
        QTRY_COMPARE(removed, 1);
        QVERIFY(!ZRSerialCommunicationThread::isPortOpen);

        // Plugged in again: detected once, and the first request goes out at
        // once instead of waiting behind the old connection's acknowledgement.
        peer = std::make_unique<PtyPeer>();
        QVERIFY(peer->plug(link));
        QTRY_COMPARE_WITH_TIMEOUT(detected, 2, 5000);
        // The request the pulled cable left unanswered ended at the reset, without a reply.
        QCOMPARE(replies(), QStringList({ QStringLiteral("reply:VERSION"), QStringLiteral("null") }));
        request("VERSION", 60.0f);
        QTRY_COMPARE_WITH_TIMEOUT(replies().size(), 3, 5000); // not the 60 s time-out
        QCOMPARE(replies().last(), QStringLiteral("reply:VERSION"));
        QTest::qWait(600); // one more validity check: nothing new to report
        QCOMPARE(detected, 2);
        QCOMPARE(removed, 1);

        // Stopping while connected closes the port without a removal.
        thread->m_bIsRunning = false;
        QVERIFY(thread->wait(5000));
        QVERIFY(!ZRSerialCommunicationThread::isPortOpen);
        QCoreApplication::processEvents();
        QCOMPARE(removed, 1);
        QCOMPARE(replies().size(), 3); // the cut request ended once, at the reset
        delete thread;
        QVERIFY(!ZRSerialCommunicationThread::GetInstance());
        qunsetenv(ZR::kDevicePortEnv);
    }

    // Hostile streams from a device that does not pace itself, against a consumer
    // slower than the device: a request made during each and one made after it are
    // answered, the consumer's backlog stays bounded, every address ends on its last
    // value, and each run of dropped bytes is logged once.
    void hostileStreams_data()
    {
        QTest::addColumn<int>("oversizedBytes"); // one notification this long first
        QTest::addColumn<int>("bursts");         // then bursts of value notifications...
        QTest::addColumn<int>("perBurst");
        QTest::addColumn<int>("burstGapMs");     // ...this far apart
        QTest::addColumn<int>("handleUs");       // the consumer's time per notification
        QTest::addColumn<int>("droppedRuns");    // runs of dropped bytes logged
        QTest::newRow("oversized message") << 10 * 1024 * 1024 << 1 << 100 << 0 << 50 << 1;
        QTest::newRow("burst of 100 000") << 0 << 1 << 100000 << 0 << 50 << 0;
        QTest::newRow("burst of 300 000") << 0 << 1 << 300000 << 0 << 50 << 0;
        QTest::newRow("sustained flood, slow consumer") << 0 << 30 << 500 << 100 << 500 << 0;
    }
    void hostileStreams()
    {
        QFETCH(int, oversizedBytes);
        QFETCH(int, bursts);
        QFETCH(int, perBurst);
        QFETCH(int, burstGapMs);
        QFETCH(int, handleUs);
        QFETCH(int, droppedRuns);
        // Under the sanitizers a machine busy with other tests takes minutes to work
        // through 8.7 MB of notifications, past any request's time-out; the normal
        // build and the benchmark keep that row, the 100 000 burst runs everywhere.
        if (kSlowBuild > 1 && perBurst > 100000)
            QSKIP("too slow under the sanitizers to bound a request's wait");
        constexpr int kAddresses = 50;
        {
            const std::lock_guard<std::mutex> lock(g_mutex);
            g_replies.clear();
        }
        ZRDeviceFixture link;
        ZR240Emulator& emu = link.emu();
        ZRSlowConsumer consumer(handleUs);
        QVERIFY(link.start());
        {
            const std::lock_guard<std::mutex> lock(g_logMutex);
            g_logLines.clear();
        }
        g_previousHandler = qInstallMessageHandler(countLogLine);

        if (oversizedBytes > 0)
            emu.sendRawPayload("[\"np\",1,\"preset/fxc/0/fx/name\",\"" + QByteArray(oversizedBytes, 'x') + "\"]");
        const float timeoutS = 20.0f * kSlowBuild;
        for (int burst = 0; burst < bursts; ++burst) {
            emu.sendRawPayload(valueNotifications(perBurst, kAddresses, burst * perBurst));
            if (burst == bursts / 2)
                request("VERSION", timeoutS); // during the stream
            if (burstGapMs > 0)
                QTest::qWait(burstGapMs); // the device's own pace, not a wait for the program
        }
        QTRY_COMPARE_WITH_TIMEOUT(replies().size(), 1, 60000 * kSlowBuild);
        QVERIFY2(replies().first() != QStringLiteral("null"), "the request made during the stream timed out");

        // Everything sent is read; the consumer ends on every address's last value.
        QTRY_VERIFY_WITH_TIMEOUT(emu.outputDrained(), 60000 * kSlowBuild);
        const int total = bursts * perBurst;
        const auto caughtUp = [&consumer] {
            return consumer.waiting() == 0 && !TBQCommunicator::GetInstance()->HasReleasableNotifications()
                   && TBQCommunicator::GetInstance()->NextMessageSize() == 0;
        };
        QTRY_VERIFY_WITH_TIMEOUT(caughtUp(), 60000 * kSlowBuild);
        const std::map<std::string, int> last = consumer.lastValues();
        for (int a = 0; a < kAddresses; ++a) {
            const auto it = last.find("preset/fxc/" + std::to_string(a) + "/fx/GAIN");
            QVERIFY(it != last.end());
            QCOMPARE(it->second, total - kAddresses + a);
        }
        // Only a window's worth waited at the consumer, plus what a reply pushed past it.
        QVERIFY2(consumer.mostWaiting() <= ZR::kNotificationWindow + kAddresses + 2,
                 qPrintable(QStringLiteral("%1 notifications waited").arg(consumer.mostWaiting())));

        // After the stream: answered as on a quiet line.
        request("VERSION", timeoutS);
        QTRY_COMPARE_WITH_TIMEOUT(replies().size(), 2, 30000 * kSlowBuild);
        QVERIFY2(replies().last() != QStringLiteral("null"), "the request made after the stream timed out");

        qInstallMessageHandler(g_previousHandler.load());
        QCOMPARE(logLines(QStringLiteral("Receive buffer dropped")), droppedRuns);
        QCOMPARE(logLines(QStringLiteral("Rest of a dropped message skipped")), droppedRuns);
        link.stop();
    }

    // A re-plug replayed step by step: the old connection's request and one asked
    // while the device is away both end before the next detection is heard, and
    // neither reaches the new connection. So the chain a pull cut is over before the
    // next connection's chain starts.
    void replugEndsTheOldChainFirst()
    {
        {
            const std::lock_guard<std::mutex> lock(g_mutex);
            g_replies.clear();
        }
        ZRDeviceFixture link;
        ZR240Emulator& emu = link.emu();
        // What had ended when each signal left the serial thread (guarded by g_mutex).
        static std::vector<std::string> atRemoval;
        static std::vector<std::string> atDetection;
        const auto ended = [](const std::vector<std::string>& at) {
            const std::lock_guard<std::mutex> lock(g_mutex);
            QStringList out;
            for (const std::string& reply : at)
                out << QString::fromStdString(reply);
            return out;
        };
        // No reset by the receivers: the link alone keeps the connections apart.
        QVERIFY(link.start(false, [](ZRSerialCommunicationThread* thread) {
            const auto snapshot = [](std::vector<std::string>* at) {
                const std::lock_guard<std::mutex> lock(g_mutex);
                *at = g_replies;
            };
            connect(thread, &ZRSerialCommunicationThread::deviceRemoved, thread, [snapshot] { snapshot(&atRemoval); },
                    Qt::DirectConnection);
            connect(thread, &ZRSerialCommunicationThread::deviceDetected, thread,
                    [snapshot] { snapshot(&atDetection); }, Qt::DirectConnection);
        }));
        ZR240Fault mute;
        mute.action = ZR240Fault::NoAnswer;
        mute.verb = QStringLiteral("rp");
        mute.path = QStringLiteral("VERSION");
        emu.addFault(mute);
        request("VERSION", 60.0f); // the old chain's request in flight at the pull
        QVERIFY(emu.waitForHostMessage(ZR240Emulator::verbAndPath("rp", "VERSION"), 5000));
        emu.unplug();
        QTRY_COMPARE(link.removals, 1);
        QCOMPARE(ended(atRemoval), QStringList()); // its time-out is far: it waits for the next detection

        request("STATE", 60.0f); // the old chain's next step, asked while the device is away
        emu.clearFaults();
        const int replugged = emu.hostMessageCount();
        QVERIFY(emu.replug());
        QTRY_COMPARE_WITH_TIMEOUT(link.detections, 2, 8000);
        QCOMPARE(ended(atDetection), QStringList({QStringLiteral("null"), QStringLiteral("null")}));

        // The new connection's first request is the first message it carries.
        request("VERSION", 60.0f);
        QTRY_COMPARE_WITH_TIMEOUT(replies().size(), 3, 10000);
        QVERIFY(replies().last() != QStringLiteral("null"));
        const QVector<ZR240HostMessage> sent = emu.hostMessagesMatching([](const ZR240HostMessage&) { return true; },
                                                                        replugged);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().path(), QStringLiteral("VERSION"));
        link.stop();
    }

    // The device sends every data frame twice, as after lost acknowledgements, and
    // puts broken frame headers on the line: each message still arrives once and
    // whole, the one behind a broken header at once, and a header with nothing
    // behind it is given up by the serial thread when the line stays silent.
    void resentFramesAndBrokenHeaders()
    {
        ZR240Emulator::Options options;
        options.frameChunk = 16; // a reply is several frames
        options.device.resendDataFrameEvery = 1;
        ZRDeviceFixture link(ZRDeviceFixture::NoOptions, options);
        ZR240Emulator& emu = link.emu();
        TBQCommunicator* layer = TBQCommunicator::GetInstance();
        layer->SetEventCallback(recordEvent);
        {
            const std::lock_guard<std::mutex> lock(g_mutex);
            g_replies.clear();
            g_notifications.clear();
        }
        g_lost = 0;
        QVERIFY(link.start());
        const std::string name = "Resent " + std::string(100, 'r');
        emu.setDeviceValue(QStringLiteral("preset/name"), name);
        request("preset/name", 10.0f * kSlowBuild);
        QTRY_COMPARE(replies().size(), 1);
        QCOMPARE(replies().first().toStdString(), name);

        {
            const std::lock_guard<std::mutex> lock(g_logMutex);
            g_logLines.clear();
        }
        g_previousHandler = qInstallMessageHandler(countLogLine);
        Json::Value note(Json::arrayValue);
        note.append("np");
        note.append(0);
        note.append("preset/PRS LEVL");
        note.append(0);
        const QList<QByteArray> junks{QByteArray::fromHex("55003FFF004200000000"), QByteArray::fromHex("55FF004200000000")};
        for (int i = 0; i < junks.size(); ++i) {
            emu.sendJunk(junks[i]);
            note[3] = 70 + i;
            emu.sendMessage(note);
            QTRY_COMPARE_WITH_TIMEOUT(notifications().size(), size_t(i + 1), 5000 * kSlowBuild);
            QCOMPARE(notifications().back()[3].asInt(), 70 + i);
        }
        QCOMPARE(g_lost.load(), 0);
        // Lines are counted by their text up to the first colon. Read at once: not
        // once the line fell silent.
        QCOMPARE(logLines(QStringLiteral("BAD iAP header")), 2);
        QCOMPARE(logLines(QStringLiteral("BAD iAP silence")), 0);

        emu.sendJunk(junks[0]);
        QTRY_COMPARE_WITH_TIMEOUT(logLines(QStringLiteral("BAD iAP silence")), 1, ZR::kFrameSilenceMs + 5000 * kSlowBuild);
        qInstallMessageHandler(g_previousHandler.load());
        QCOMPARE(notifications().size(), size_t(2));
        link.stop();
        layer->SetEventCallback(nullptr);
        const std::lock_guard<std::mutex> lock(g_mutex);
        g_notifications.clear(); // the next test counts its own
    }

    void againstTheEmulator()
    {
        ZRDeviceFixture link;
        ZR240Emulator& emu = link.emu();
        TBQCommunicator* layer = TBQCommunicator::GetInstance();
        layer->SetEventCallback(recordEvent);
        {
            const std::lock_guard<std::mutex> lock(g_mutex);
            g_replies.clear();
        }
        QVERIFY(link.start());

        // A name with brackets, quotes and non-ASCII letters, long enough for
        // three frames, goes out and comes back unchanged.
        const std::string name = u8"Lead ] \"[Größe]\" " + std::string(600, 'x');
        TBQMessage store;
        store[0] = "sp";
        store[1] = 0;
        store[2] = "preset/name";
        store[3] = name;
        layer->SendAsyncRequest(&store, nullptr, recordReply, 10.0f);
        ZR240HostMessage seen;
        QVERIFY(emu.waitForHostMessage(ZR240Emulator::verbAndPath("sp", "preset/name"), 5000, &seen));
        QCOMPARE(seen.item(3).asString(), name);
        QCOMPARE(seen.raw, QByteArray::fromStdString(ZRJson::compact(store)));
        request("preset/name", 10.0f);
        QTRY_COMPARE(replies().size(), 2);
        QCOMPARE(replies().last().toStdString(), name);

        // A firmware block's data item reaches the device as raw bytes.
        TBQMessage block;
        block[0] = "wf";
        block[1] = 0;
        block[2] = 0x8000;
        block[3] = 4;
        block[4] = "\\u00FF\\u5D22";
        layer->SendAsyncRequest(&block, nullptr, recordReply, 10.0f);
        QVERIFY(emu.waitForHostMessage(ZR240Emulator::verbIs("wf"), 5000, &seen));
        QCOMPARE(seen.blockData, QByteArray("\x00\xFF\x5D\x22", 4));
        QTRY_COMPARE(replies().size(), 3);

        // Notifications reach the event callback; an unreadable text is lost.
        Json::Value note(Json::arrayValue);
        note.append("np");
        note.append(0);
        note.append("preset/PRS LEVL");
        note.append(80);
        emu.sendMessage(note);
        emu.sendGarbled(QByteArray());
        QTRY_COMPARE(notifications().size(), size_t(1));
        QCOMPARE(notifications()[0][2].asString(), std::string("preset/PRS LEVL"));
        QTRY_COMPARE(g_lost.load(), 1);

        // The device loses one acknowledgement, then the cable is pulled and
        // plugged in again: the next request is answered at once.
        emu.dropNextAcks(1);
        request("VERSION", 60.0f);
        QVERIFY(emu.waitForHostMessage(ZR240Emulator::verbAndPath("rp", "VERSION"), 5000));
        emu.unplug();
        QTRY_COMPARE(link.removals, 1);
        QVERIFY(!ZRSerialCommunicationThread::isPortOpen);
        QVERIFY(emu.replug());
        QTRY_COMPARE_WITH_TIMEOUT(link.detections, 2, 5000);
        const int before = replies().size();
        request("STATE", 60.0f);
        QTRY_COMPARE_WITH_TIMEOUT(replies().size(), before + 1, 5000); // not the 60 s time-out
        QTest::qWait(600);
        QCOMPARE(link.detections, 2);
        QCOMPARE(link.removals, 1);

        // Pulled and plugged in again between two presence checks: the same name
        // now leads to another device node, and the old handle is let go.
        emu.unplug();
        QVERIFY(emu.replug());
        QTRY_COMPARE_WITH_TIMEOUT(link.removals, 2, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(link.detections, 3, 5000);
        const int afterReplug = replies().size();
        request("STATE", 60.0f);
        QTRY_COMPARE_WITH_TIMEOUT(replies().size(), afterReplug + 1, 5000);
        link.stop();
        layer->SetEventCallback(nullptr);
    }
};

QTEST_GUILESS_MAIN(tst_ZRSerialCommunicationThread)
#include "tst_zrserialcommunicationthread.moc"
