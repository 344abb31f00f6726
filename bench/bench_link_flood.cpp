// The device link behind a device that floods it (unpaced, as a faulty USB device
// can). First what taking a message off the front of a long buffer costs. Then the
// link alone, against a consumer as slow as a busy GUI thread: how soon a request is
// answered during a 300 000-notification burst and after a sustained flood. Last the
// built program as its own process (offscreen, private home) with the emulator in
// this process: its resident memory before and after a 300 000-notification burst of
// the current preset's own parameters, and, after a sustained flood of 5 000 a second,
// how soon the first request after its end (the edit buffer's read after a selection
// on the device) reaches the device. Prints "key value" lines.
//   bench_link_flood [--flood-seconds N]   (default 10)
#include "tbqcommunicator.h"
#include "zrappdriver.h"
#include "zrbenchutil.h"
#include "zrdevicefixture.h"
#include "zrplatformconstants.h"
#include "zrsettings.h"
#include "zrsingleapplication.h"
#include "zrslowconsumer.h"
#include "zrtestenv.h"

#include <QLocalServer>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <atomic>
#include <cstdio>

namespace {
// `count` value notifications, cycling over `addresses`, values from `firstValue` on
// (modulo `range` when it is positive).
QByteArray valueNotifications(int count, const QStringList& addresses, int firstValue, int range = 0)
{
    QByteArray text;
    text.reserve(count * 40);
    for (int i = 0; i < count; ++i) {
        const int value = range > 0 ? (firstValue + i) % range : firstValue + i;
        text += "[\"np\"," + QByteArray::number(i % 60000) + ",\"" + addresses[i % addresses.size()].toUtf8() + "\","
                + QByteArray::number(value) + "]";
    }
    return text;
}

QStringList gainAddresses(int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QStringLiteral("preset/fxc/%1/fx/GAIN").arg(i);
    return out;
}

// Microseconds per message taken off the front of a backlog of `backlogBytes`,
// by QByteArray::remove(0, n) and by advancing a position, as the layer does.
void frontRemoval(int backlogBytes)
{
    const QByteArray message = "[\"np\",1234,\"preset/fxc/3/fx/GAIN\",50]";
    QByteArray backlog;
    while (backlog.size() < backlogBytes)
        backlog += message;
    constexpr int kTaken = 2000;
    QByteArray buffer = backlog;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kTaken; ++i)
        buffer.remove(0, message.size());
    const double removeUs = double(timer.nsecsElapsed()) / 1000.0 / kTaken;
    buffer = backlog;
    int pos = 0;
    qint64 sum = 0;
    timer.restart();
    for (int i = 0; i < kTaken; ++i) {
        sum += buffer.at(pos);
        pos += message.size();
    }
    const double advanceUs = double(timer.nsecsElapsed()) / 1000.0 / kTaken;
    std::printf("remove_front_%dk_us %.3f\n", backlogBytes / 1024, removeUs);
    std::printf("advance_front_%dk_us %.4f %lld\n", backlogBytes / 1024, advanceUs, sum % 2);
}

std::atomic<qint64> g_answeredAt{-1};
void onReply(TBQMessage* reply, void*)
{
    g_answeredAt = reply ? TBQCommunicator::NowMs() : -2;
    delete reply;
}

// Milliseconds until a request sent now is answered, -1 on its time-out.
qint64 roundTrip()
{
    g_answeredAt = -1;
    TBQMessage message;
    message[0] = "rp";
    message[1] = 0;
    message[2] = "VERSION";
    const qint64 sent = TBQCommunicator::NowMs();
    TBQCommunicator::GetInstance()->SendAsyncRequest(&message, nullptr, onReply, 30.0f);
    while (g_answeredAt.load() == -1)
        QTest::qWait(1);
    return g_answeredAt.load() < 0 ? -1 : g_answeredAt.load() - sent;
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(5);
    }
    return true;
}
// The link alone, in this process, against a consumer as slow as a busy GUI thread.
int linkAlone(int floodSeconds)
{
    ZRDeviceFixture link;
    ZR240Emulator& emu = link.emu();
    // 200 us a notification: 5 000 a second at most.
    ZRSlowConsumer consumer(200);
    if (!link.start()) {
        std::fprintf(stderr, "the device was not found\n");
        return 1;
    }
    TBQCommunicator* layer = TBQCommunicator::GetInstance();
    const auto caughtUp = [&] {
        return emu.outputDrained() && consumer.waiting() == 0 && !layer->HasReleasableNotifications()
               && layer->NextMessageSize() == 0;
    };
    const QStringList addresses = gainAddresses(50);
    std::printf("link_quiet_round_trip_ms %lld\n", roundTrip());
    QElapsedTimer burst;
    burst.start();
    emu.sendRawPayload(valueNotifications(300000, addresses, 0));
    // The device answers after the burst it already sent: the reply waits behind 8.7 MB.
    std::printf("link_burst_request_ms %lld\n", roundTrip());
    if (!waitFor(caughtUp, 120000)) {
        std::fprintf(stderr, "the burst was never worked through\n");
        return 1;
    }
    std::printf("link_burst_caught_up_ms %lld\n", burst.elapsed());
    std::printf("link_burst_handled %d\n", consumer.handled());

    // 5 000 notifications a second against a consumer that handles 2 000.
    consumer.setHandleUs(500);
    QElapsedTimer flood;
    flood.start();
    int sent = 0;
    while (flood.elapsed() < floodSeconds * 1000) {
        const int due = int(flood.elapsed() * 5);
        if (due > sent) {
            emu.sendRawPayload(valueNotifications(due - sent, addresses, sent));
            sent = due;
        }
        QTest::qWait(10);
    }
    std::printf("link_flood_notifications %d\n", sent);
    std::printf("link_flood_end_request_ms %lld\n", roundTrip());
    QElapsedTimer catchUp;
    catchUp.start();
    waitFor(caughtUp, 60000);
    std::printf("link_flood_caught_up_after_end_ms %lld\n", catchUp.elapsed());
    std::printf("link_most_waiting_at_consumer %d\n", consumer.mostWaiting());
    link.stop();
    return 0;
}

// The built program as its own process.
int program(int floodSeconds)
{
    ZRTest::TempHome home;
    ZRSettings* settings = ZRSettings::getInstance();
    settings->m_bManualUpdate = true;
    settings->m_bAppManualUpdate = true;
    settings->writeSettings();
    QTemporaryDir linkDir;
    ZR240Emulator emu; // unpaced: a faulty USB device
    if (!emu.start(linkDir.filePath(QStringLiteral("zr240")))) {
        std::fprintf(stderr, "the emulator did not start\n");
        return 1;
    }
    qputenv(ZR::kDevicePortEnv, QFile::encodeName(emu.portPath()));
    int status = 0;
    {
        ZRAppDriver app;
        const auto read = [&emu](const QString& path) {
            return !emu.hostMessagesMatching(ZR240Emulator::verbAndPath(QStringLiteral("rc"), path)).isEmpty();
        };
        if (!app.start(QStringLiteral(ZR_TEST_APP_EXE), {}, QStringLiteral("offscreen"))
            || !waitFor([&] { return read(QStringLiteral("banks/factory/98")) && read(QStringLiteral("preset")); },
                        600000)
            || !app.waitStill(60000)) {
            std::fprintf(stderr, "the program did not sync\n%s\n", qUtf8Printable(app.log()));
            return 1;
        }
        QTest::qWait(3000);
        const qint64 pid = app.pid();
        const long long before = ZRBench::residentKiB(pid);
        QStringList addresses = ZRTest::parameterAddresses(emu.currentPreset());
        if (addresses.isEmpty())
            addresses = gainAddresses(9);
        const auto settled = [&] { return emu.outputDrained() && app.waitStill(30000); };

        QElapsedTimer burst;
        burst.start();
        emu.sendRawPayload(valueNotifications(300000, addresses, 0, 100));
        if (!waitFor([&] { return emu.outputDrained(); }, 300000)) {
            std::fprintf(stderr, "the program never read the burst\n");
            return 1;
        }
        std::printf("program_burst_read_ms %lld\n", burst.elapsed());
        settled();
        std::printf("program_burst_settled_ms %lld\n", burst.elapsed());
        QTest::qWait(3000);
        const long long after = ZRBench::residentKiB(pid);
        std::printf("program_rss_before_burst_mib %.1f\n", before / 1024.0);
        std::printf("program_rss_after_burst_mib %.1f\n", after / 1024.0);
        std::printf("program_rss_burst_growth_mib %.1f\n", (after - before) / 1024.0);

        // A sustained flood, then a selection on the device: the program's read of the
        // new edit buffer is its first request after the flood's end.
        QElapsedTimer flood;
        flood.start();
        int sent = 0;
        long long peak = after;
        while (flood.elapsed() < floodSeconds * 1000) {
            const int due = int(flood.elapsed() * 5);
            if (due > sent) {
                emu.sendRawPayload(valueNotifications(due - sent, addresses, sent, 100));
                sent = due;
            }
            peak = qMax(peak, ZRBench::residentKiB(pid));
            QTest::qWait(10);
        }
        const int from = emu.hostMessageCount();
        QElapsedTimer end;
        end.start();
        emu.selectPresetOnDevice(true, 5);
        const bool asked = waitFor(
            [&] { return !emu.hostMessagesMatching(ZR240Emulator::verbAndPath(QStringLiteral("rc"), QStringLiteral("preset")),
                                                   from).isEmpty(); },
            60000);
        std::printf("program_flood_notifications %d\n", sent);
        std::printf("program_rss_flood_peak_mib %.1f\n", peak / 1024.0);
        std::printf("program_flood_end_first_request_ms %lld\n", asked ? end.elapsed() : -1LL);
        if (!asked)
            status = 1;
        settled();
        std::printf("program_flood_end_settled_ms %lld\n", end.elapsed());
        std::printf("program_rss_after_flood_mib %.1f\n", ZRBench::residentKiB(pid) / 1024.0);
    }
    QFile::remove(ZRSingleApplication::lockFilePath());
    QLocalServer::removeServer(ZRSingleApplication::instanceKey());
    return status;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int floodSeconds = 10;
    const QStringList args = app.arguments();
    const int at = args.indexOf(QStringLiteral("--flood-seconds"));
    if (at > 0 && at + 1 < args.size())
        floodSeconds = qMax(1, args[at + 1].toInt());
    for (int backlog : {64 * 1024, 1024 * 1024, 9 * 1024 * 1024})
        frontRemoval(backlog);
    if (const int status = linkAlone(floodSeconds))
        return status;
    return program(floodSeconds);
}
