#pragma once
// A test's hold on the communication manager's pump, to put the device's act on
// the stretch between the user's act and the wire: hold the pump, act as the user
// (what the act asks for waits in the queue), let the device act and the program
// take its news in, let the pump go (it ticks at once, then on its own timer).
//
//   ZRPumpHold hold;                                      // before the press
//   ... press and release through the window ...
//   QVERIFY(ZRPumpHold::deviceActs(emu, [&] { emu.addBlockOnDevice(0, "mod.RINGMOD"); }));
//   hold.release();                                       // the queued request goes out now
//
// Nothing is sent while held, whatever the machine's pace, so a script that holds
// replays alike anywhere. Only the pump is held: the program still reads the
// device's news, answers its questions and ends what times out.
#include "tbqcommunicator.h"
#include "zr240emulator.h"
#include "zrmanagerprobe.h"
#include "zrtestenv.h"

#include <QTest>
#include <QTimer>

#include <functional>

class ZRPumpHold
{
public:
    // Stops the pump at once.
    ZRPumpHold() { hold(); }
    ~ZRPumpHold() { release(); }
    ZRPumpHold(const ZRPumpHold&) = delete;
    ZRPumpHold& operator=(const ZRPumpHold&) = delete;

    void hold()
    {
        if (QTimer* pump = ZRManagerProbe::pump()) {
            pump->stop();
            m_held = true;
        }
    }

    // The pump ticks now (sending the next request, when nothing is awaited) and
    // runs on its timer again. Nothing when not held.
    void release()
    {
        if (!m_held)
            return;
        m_held = false;
        QTimer* pump = ZRManagerProbe::pump();
        if (!pump)
            return;
        pump->start();
        if (ZRCommunicationManager* m = ZRCommunicationManager::getInstance())
            m->onTimerCallback();
    }

    bool isHeld() const { return m_held; }

    // Requests the hold keeps in the queue.
    static int waiting()
    {
        ZRCommunicationManager* m = ZRCommunicationManager::getInstance();
        return m ? ZRManagerProbe::of(m).m_mapOfRequests.size() : 0;
    }

    // `act` runs (the device's own act on the emulator), then this waits until the
    // program has read and handled everything the device sent: its last frame
    // acknowledged (so the serial thread took it in), nothing received left uncut or
    // unhandled and no lost message waiting, for `stillMs` in a row. False on the time-out.
    static bool deviceActs(ZR240Emulator& emu, const std::function<void()>& act, int stillMs = 100,
                           int timeoutMs = 5000)
    {
        if (act)
            act();
        return newsTakenIn(emu, stillMs, timeoutMs);
    }

    static bool newsTakenIn(ZR240Emulator& emu, int stillMs = 100, int timeoutMs = 5000)
    {
        return ZRTest::waitStill(
            [&emu] {
                TBQCommunicator* link = TBQCommunicator::GetInstance();
                return emu.outputAcknowledged() && !link->NewsPending() && !link->PeekNextLostMessage();
            },
            stillMs, timeoutMs);
    }

private:
    bool m_held = false;
};
