#pragma once
// The serial thread: owns the device's port, finds it by its description,
// drives the message layer's transmit and receive steps on every pass, and
// announces each arrival and departure of the device. The port exists only on
// this thread; every other thread asks isPortOpen and nothing else.
#include "zrportlocator.h"

#include <QString>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <mutex>
#include <optional>

class QDeadlineTimer;
class QSerialPort;

// The port-open flag: an atomic that the serial thread publishes and every
// other thread reads, either as a value (`if (isPortOpen)`) or as a test
// (`isPortOpen()`, `isPortOpen.load()`).
class ZRPortOpenFlag
{
public:
    operator bool() const { return m_bOpen.load(); }
    bool operator()() const { return m_bOpen.load(); }
    bool load() const { return m_bOpen.load(); }
    ZRPortOpenFlag& operator=(bool open)
    {
        const bool opened = open && !m_bOpen.exchange(true);
        if (opened)
            m_iSession.fetch_add(1);
        m_bOpen.store(open);
        if (opened) {
            if (void (*hook)() = m_openedHook.load())
                hook();
        }
        return *this;
    }
    // Called on the thread that opens the port, each time it opens: what sleeps
    // while no device is there wakes through it.
    void setOpenedHook(void (*hook)()) { m_openedHook.store(hook); }
    // Counts the openings of the port: work queued for one connection is told
    // from the next one's by it.
    quint64 session() const { return m_iSession.load(); }

private:
    std::atomic<bool> m_bOpen{false};
    std::atomic<quint64> m_iSession{0};
    std::atomic<void (*)()> m_openedHook{nullptr};
};

// The loop's run flag: set from construction; the owner clears it to stop the
// thread, which also wakes the loop, so a stop never waits out a long sleep.
class ZRRunFlag
{
public:
    operator bool() const { return m_bRunning.load(); }
    ZRRunFlag& operator=(bool running);

private:
    std::atomic<bool> m_bRunning{true};
};

class TBQCommunicator;

class ZRSerialCommunicationThread : public QThread
{
    Q_OBJECT
public:
    explicit ZRSerialCommunicationThread(QObject* parent = nullptr);
    ~ZRSerialCommunicationThread() override;

    static ZRSerialCommunicationThread* GetInstance();

    // True while the serial thread holds an open port: "the device is connected".
    static ZRPortOpenFlag isPortOpen;
    // The loop runs while set; the owner clears it, then wait()s for the thread.
    ZRRunFlag m_bIsRunning;

    // Any thread: ends the loop's current sleep (a frame was queued, a stop).
    static void wakeUp();

    // Owner's thread: ends the loop once no frame waits to be sent, so that no
    // message is left half written on the line, and waits for it; after `boundMs`
    // it ends the loop as it stands. With `dropUnsent`, messages not begun yet are
    // dropped first and only the rest of one already begun still goes.
    void stopBetweenMessages(int boundMs, bool dropUnsent);

    // Serial thread only: one read of what the port holds now (it does not
    // wait; the loop sleeps on the port's readiness between passes), bytes go
    // to the message layer; returns the count.
    int serialRead();
    // Serial thread only: writes one frame. False when it gave up (port gone
    // or writes kept failing) and dropped the rest of the frame.
    bool serialWrite(const char* bytes, int count);

    // The port to open among `ports`: the last one with an accepted
    // description (exact, case-sensitive), or none.
    static std::optional<ZRPortInfo> pickDevicePort(const QList<ZRPortInfo>& ports);

    // Firmware image download address and file path (the updater's).
    void setFirmwareImageUrl(const QString& url);
    QUrl firmwareImageUrl() const;
    void setFwFilePath(const QString& path);
    QString firmwarePath() const;
    // Reads the firmware file named by setFwFilePath and starts the flasher, which
    // holds the device as a transfer until its run ends. False when nothing was
    // started: another transfer runs (the caller tells the user), or the file was
    // refused (the flasher's updateFailed() told why).
    bool writeFirmwareToDevice();

signals:
    void deviceDetected();
    void deviceRemoved();
    void updateText(QString text);

protected:
    void run() override;

private:
    QSerialPort* DetectDevice();
    void Disconnect();
    bool portStillValid() const;
    // Something the next pass can do at once, so the loop must not sleep.
    bool workPending(TBQCommunicator* messages) const;
    // Sleeps until the port has input, wakeUp(), the next detection, the
    // message layer's next time-out or the frame layer's giving up of a frame
    // whose end never came, whichever comes first.
    void waitForWork(const QDeadlineTimer& nextDetection, TBQCommunicator* messages);
    // The port hung up, reports an error or refused a frame: it is not waited
    // on until the next detection step decides whether it is gone.
    bool portStalled() const;

    static ZRSerialCommunicationThread* m_pInstance;

    QSerialPort* m_pSerialPort = nullptr;
    std::optional<ZRPortInfo> m_pSerialPortInfo;
    // The device node the open port resolved to (nodeIdentity): a device unplugged
    // and plugged in again between two checks comes back as another node behind
    // the same name.
    QByteArray m_openedNode;
    // Orders the thread's own closing of the port before the destructor's, which
    // runs on the owner's thread once the serial thread has ended.
    std::mutex m_disconnectMutex;
    bool m_bPortStalled = false;
    QUrl m_firmwareImageUrl;
    QString m_strFwFilePath;

    // stopBetweenMessages(): the loop ends once nothing is queued (after dropping what was not begun).
    std::atomic<bool> m_bStopWhenSent{false};
    std::atomic<bool> m_bDropUnsent{false};
};
