#pragma once
// The one emulated device of every test and benchmark that needs one: the
// emulator on a real pseudo-terminal behind a link that ZR240_PORT names, a
// private home folder on request, and the serial thread that finds the port
// as the program does. Every detection resets the message layer, as the
// toolbar does, unless the test's own receiver (the toolbar) does it.
#include "zr240emulator.h"
#include "zrserialcommunicationthread.h"
#include "zrtestenv.h"

#include <QFlags>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class ZRDatabaseManager;

class ZRDeviceFixture
{
public:
    enum Option {
        NoOptions = 0,
        PrivateHome = 0x1, // HOME and XDG_CONFIG_HOME on a fresh folder for the fixture's life
    };
    Q_DECLARE_FLAGS(Options, Option)

    explicit ZRDeviceFixture(Options options = NoOptions, const ZR240Emulator::Options& emulator = {});
    ZRDeviceFixture(const ZRDeviceFixture&) = delete;
    ZRDeviceFixture& operator=(const ZRDeviceFixture&) = delete;
    ~ZRDeviceFixture();

    // The emulator on its pseudo-terminal, ZR240_PORT naming its link: whoever
    // looks for the device next (the window, the program) finds it.
    bool plug();

    // plug() and a serial thread of the fixture's own; true once the device is
    // connected. `wire` connects the test's receivers before the thread starts.
    bool start(bool resetOnDetection = true, const std::function<void(ZRSerialCommunicationThread*)>& wire = {});

    // The same with `receiver` (the toolbar) hearing the detections and
    // removals; it then resets the message layer itself.
    template <typename Receiver>
    bool start(Receiver* receiver)
    {
        return start(false, [receiver](ZRSerialCommunicationThread* t) {
            QObject::connect(t, &ZRSerialCommunicationThread::deviceDetected, receiver, &Receiver::onDeviceDetected);
            QObject::connect(t, &ZRSerialCommunicationThread::deviceRemoved, receiver, &Receiver::onDeviceRemoved);
        });
    }

    // Until `count` detections in all and the port is open; false on the time-out.
    bool waitConnected(int count, int timeoutMs = 8000);

    // The communication manager subscribes; true once the device has the subscription.
    bool subscribe();

    // Until the manager has sent every queued edit and request, every request on
    // the wire, direct ones too, is answered and its handler has run, and it stays
    // so for `graceMs` more (notifications in flight, an answer that starts the
    // next read of a chain).
    bool settle(int graceMs = 150);

    // `preset` becomes the device's edit buffer and the manager reads it back,
    // taking it for user slot `userSlot` when that is not negative; true once
    // its model is rebuilt and the manager has settled again.
    bool loadPreset(const Json::Value& preset, int userSlot = -1, int graceMs = 150);

    // Stops the serial thread (waits for it), the emulator, and unsets ZR240_PORT.
    void stop();

    ZR240Emulator& emu() { return *m_emu; }
    const ZR240Emulator& emu() const { return *m_emu; }
    ZRSerialCommunicationThread* thread() const { return m_thread; }
    // The private home folder; empty without PrivateHome.
    QString homePath() const { return m_home ? m_home->path() : QString(); }

    int detections = 0;
    int removals = 0;

private:
    std::unique_ptr<ZRTest::TempHome> m_home;
    QTemporaryDir m_linkDir;
    std::unique_ptr<ZR240Emulator> m_emu;
    ZRSerialCommunicationThread* m_thread = nullptr;
    bool m_plugged = false;
    QObject m_receiver;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(ZRDeviceFixture::Options)

namespace ZRTest {
// Opens the preset store (in the home folder the test set) with its presets table; null on failure.
ZRDatabaseManager* openStore();

// A host message without its serial, as compact text: ["sp","preset/name","x"].
QString withoutSerial(const ZR240HostMessage& message);

// Addresses of the integer parameters of a preset the device holds, in the form
// the views report them: nested blocks ".../fx/KEY", flat ones and ENABLE ".../KEY".
// The cabinet is left out.
QStringList parameterAddresses(const Json::Value& preset);
} // namespace ZRTest
