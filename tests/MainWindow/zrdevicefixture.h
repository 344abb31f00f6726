#pragma once
// A connected device for integration tests: the emulator on a pseudo-terminal
// behind a symlink that ZR240_PORT names, and the serial thread that finds it.
// Every detection resets the message layer, as the toolbar does.
#include "tbqcommunicator.h"
#include "zr240emulator.h"
#include "zrserialcommunicationthread.h"
#include "zrplatformconstants.h"

#include <QtTest>

#include <functional>
#include <memory>

class ZRDeviceFixture
{
public:
    ZRDeviceFixture() = default;
    ZRDeviceFixture(const ZRDeviceFixture&) = delete;
    ~ZRDeviceFixture() { stop(); }

    // Starts the emulator and the serial thread; true once the device is connected.
    // `receiver` (the toolbar) hears the detections and removals, and then does the reset itself.
    template <typename Receiver>
    bool start(Receiver* receiver)
    {
        return start(false, [receiver](ZRSerialCommunicationThread* t) {
            QObject::connect(t, &ZRSerialCommunicationThread::deviceDetected, receiver, &Receiver::onDeviceDetected);
            QObject::connect(t, &ZRSerialCommunicationThread::deviceRemoved, receiver, &Receiver::onDeviceRemoved);
        });
    }

    bool start(bool resetOnDetection = true, const std::function<void(ZRSerialCommunicationThread*)>& wire = {})
    {
        if (!m_dir.isValid())
            return false;
        emu = std::make_unique<ZR240Emulator>();
        if (!emu->start(m_dir.filePath(QStringLiteral("zr240"))))
            return false;
        qputenv(ZR::kDevicePortEnv, QFile::encodeName(emu->portPath()));
        thread = new ZRSerialCommunicationThread(nullptr);
        QObject::connect(thread, &ZRSerialCommunicationThread::deviceDetected, &m_receiver, [this, resetOnDetection] {
            if (resetOnDetection)
                TBQCommunicator::GetInstance()->Reset();
            ++detections;
        });
        QObject::connect(thread, &ZRSerialCommunicationThread::deviceRemoved, &m_receiver, [this] { ++removals; });
        if (wire)
            wire(thread);
        thread->start();
        return waitConnected(1);
    }

    bool waitConnected(int count)
    {
        QElapsedTimer timer;
        timer.start();
        while (detections < count || !ZRSerialCommunicationThread::isPortOpen) {
            if (timer.elapsed() > 8000)
                return false;
            QTest::qWait(20);
        }
        return true;
    }

    void stop()
    {
        if (thread) {
            thread->m_bIsRunning = false;
            thread->wait(5000);
            delete thread;
            thread = nullptr;
        }
        if (emu) {
            emu->stop();
            emu.reset();
        }
        qunsetenv(ZR::kDevicePortEnv);
    }

    std::unique_ptr<ZR240Emulator> emu;
    ZRSerialCommunicationThread* thread = nullptr;
    int detections = 0;
    int removals = 0;

private:
    QTemporaryDir m_dir;
    QObject m_receiver;
};
