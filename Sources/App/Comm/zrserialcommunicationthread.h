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
#include <optional>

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
        m_bOpen.store(open);
        return *this;
    }

private:
    std::atomic<bool> m_bOpen{false};
};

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
    std::atomic<bool> m_bIsRunning{true};

    // Serial thread only: one read of the port (waits up to 10 ms), bytes go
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
    // Reads the firmware file named by setFwFilePath and starts the flasher.
    void writeFirmwareToDevice();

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

    static ZRSerialCommunicationThread* m_pInstance;

    QSerialPort* m_pSerialPort = nullptr;
    std::optional<ZRPortInfo> m_pSerialPortInfo;
    // The device node the open port resolved to: a device unplugged and plugged in
    // again between two checks comes back as another node behind the same name.
    QString m_strOpenedNode;
    QUrl m_firmwareImageUrl;
    QString m_strFwFilePath;
};
