// A knob turned through 100 values in one second, against the emulated device over a
// pseudo-terminal: how many requests reach the device, whether the last value is the
// last one sent, and how long after the turn it lands. Prints its figures; run by hand.
#include "zr240emulator.h"
#include "zrtestedits.h"
#include "zrcommunicationmanager.h"
#include "zrdatamanager.h"
#include "zrdevicefixture.h"
#include "zrmanagerprobe.h"
#include "zrsharedflags.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <cstdio>

namespace {
// Waits by running the event loop in passes of at most 5 ms, so timers and queued events of this
// thread are still served; a plain sleep would hold them up for the whole wait.
void spin(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Tests the condition before each pass and once more at the end, so a condition met during the
// last pass counts as success even when the time has run out.
bool spinUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (!ZRTest::registerBuiltResources())
        return 1;
    ZRDataManager::getInstance()->readPedalInfoFromXML();
    ZRDeviceFixture device;
    ZR240Emulator& emu = device.emu();
    ZRCommunicationManager* manager = ZRCommunicationManager::getInstance();
    if (!device.start())
        return 1;
    manager->getCurrentPreset();
    // The component list must have an entry before going on, because first() is called on it
    // below.
    if (!spinUntil([&] { return !manager->m_pDeviceData->components.isEmpty(); }, 5000))
        return 1;
    spin(1200);

    const QString path = manager->m_pDeviceData->components.first()->data->devicePath + QStringLiteral("/ENABLE");
    const int rounds = 5;
    int worstCount = 0;
    qint64 worstLanding = 0;
    bool lastAlwaysLast = true;
    for (int round = 0; round < rounds; ++round) {
        // Marks the end of the message log so far, so that the searches below count this round's
        // writes alone.
        const int from = emu.hostMessageCount();
        QElapsedTimer turn;
        turn.start();
        for (int step = 0; step < 100; ++step) {
            // Each step is due at a time counted from the start of the turn, not from the step
            // before, so one late step does not delay the rest: step 99 is due at 990 ms.
            while (turn.elapsed() < step * 10)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            ZRTestEdits::value(manager, step % 2 == 0 ? 0 : 1, path);
        }
        // Even steps send 0 and odd ones 1, so each value differs from the one before and step 99
        // ends on 1. A change to the step count or the alternation has to be matched here.
        const int lastValue = 1;
        const qint64 turnEnded = turn.elapsed();
        const auto isOurs = [&](const ZR240HostMessage& m) { return m.verb() == QLatin1String("sp") && m.path() == path; };
        // A 1 may also be sent in mid-turn, so the request map must be empty too. The result is
        // not checked: a time-out shows as a landing of about 5000 ms.
        spinUntil([&] {
            const auto sent = emu.hostMessagesMatching(isOurs, from);
            return !sent.isEmpty() && sent.last().item(3).asInt() == lastValue
                && ZRManagerProbe::of(manager).m_mapOfRequests.isEmpty();
        }, 5000);
        const auto sent = emu.hostMessagesMatching(isOurs, from);
        worstCount = qMax(worstCount, int(sent.size()));
        lastAlwaysLast = lastAlwaysLast && !sent.isEmpty() && sent.last().item(3).asInt() == lastValue;
        const qint64 landed = turn.elapsed() - turnEnded;
        worstLanding = qMax(worstLanding, landed);
        std::printf("round %d: %d requests for 100 values, last value last: %s, landed %lld ms after the turn\n", round + 1,
                    int(sent.size()), sent.isEmpty() || sent.last().item(3).asInt() != lastValue ? "no" : "yes",
                    static_cast<long long>(landed));
        spin(600);
    }
    std::printf("knob of 100 values in 1 s: at most %d requests (target 3), last value always last: %s, "
                "worst landing %lld ms after the turn\n",
                worstCount, lastAlwaysLast ? "yes" : "no", static_cast<long long>(worstLanding));

    device.stop();
    delete manager;
    // The landing time is printed but does not affect the exit code; 2 means too many requests in
    // some round or a wrong last value, 1 a failed set-up.
    return worstCount <= 3 && lastAlwaysLast ? 0 : 2;
}
