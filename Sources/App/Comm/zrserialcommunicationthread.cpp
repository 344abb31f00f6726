#include "zrserialcommunicationthread.h"

#include "pseudoiapcommunicator.h"
#include "tbqcommunicator.h"
#include "tbqupdater.h"
#include "zrlog.h"
#include "zrserialwaiter.h"
#include "zrcommconstants.h"
#include "zrplatformconstants.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QSerialPort>

#ifdef Q_OS_UNIX
#include <poll.h>
#include <sys/stat.h>
#endif

ZRSerialCommunicationThread* ZRSerialCommunicationThread::m_pInstance = nullptr;
ZRPortOpenFlag ZRSerialCommunicationThread::isPortOpen;

namespace {
// One for the process, never destroyed: any thread that queues a frame may
// wake it, also while the program winds down.
ZRSerialWaiter& serialWaiter()
{
    static ZRSerialWaiter* waiter = new ZRSerialWaiter();
    return *waiter;
}

// What the port's name leads to, links followed; empty when it leads nowhere. The
// check of a connected port runs twice a second: on Unix one stat() tells it,
// where resolving the name step by step costs a call per folder of the path.
QByteArray nodeIdentity(const QString& path)
{
#ifdef Q_OS_UNIX
    struct stat info {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return QByteArray();
    return QByteArray::number(qulonglong(info.st_dev)) + ':' + QByteArray::number(qulonglong(info.st_ino));
#else
    return QFileInfo(path).canonicalFilePath().toUtf8();
#endif
}

// Milliseconds left, rounded up, so a sleep never ends just before its deadline.
qint64 remainingMsCeil(const QDeadlineTimer& deadline)
{
    return (deadline.remainingTimeNSecs() + 999999) / 1000000;
}
} // namespace

ZRRunFlag& ZRRunFlag::operator=(bool running)
{
    m_bRunning.store(running);
    ZRSerialCommunicationThread::wakeUp();
    return *this;
}

ZRSerialCommunicationThread::ZRSerialCommunicationThread(QObject* parent) : QThread(parent)
{
    m_pInstance = this;
    // A frame queued by any thread ends the loop's sleep, so it leaves at once.
    comm.setFramesQueuedHook(&ZRSerialCommunicationThread::wakeUp);
    // A firmware write cut by the device's going holds nothing any more: the road
    // that started it tells the user, and the flasher is made idle at the next link.
    connect(this, &ZRSerialCommunicationThread::deviceRemoved, TBQUpdater::instance(), &TBQUpdater::releaseDevice);
}

void ZRSerialCommunicationThread::wakeUp()
{
    serialWaiter().wake();
}

void ZRSerialCommunicationThread::stopBetweenMessages(int boundMs, bool dropUnsent)
{
    if (dropUnsent)
        m_bDropUnsent = true;
    m_bStopWhenSent = true;
    wakeUp();
    if (!wait(QDeadlineTimer(qMax(0, boundMs))))
        ZR_LOG("Frames still unsent after %d ms: the line is left as it stands", boundMs);
    m_bIsRunning = false;
    wakeUp();
    wait();
}

ZRSerialCommunicationThread::~ZRSerialCommunicationThread()
{
    // The owner stops and waits for the thread first; this only guards a
    // forgotten stop, which would otherwise abort the program.
    m_bIsRunning = false;
    wait();
    if (m_pInstance == this)
        m_pInstance = nullptr;
    Disconnect();
}

ZRSerialCommunicationThread* ZRSerialCommunicationThread::GetInstance()
{
    return m_pInstance;
}

std::optional<ZRPortInfo> ZRSerialCommunicationThread::pickDevicePort(const QList<ZRPortInfo>& ports)
{
    std::optional<ZRPortInfo> found;
    for (const ZRPortInfo& port : ports) {
        if (port.description == QLatin1String(ZR::kDeviceDescription)
            || port.description == QLatin1String(ZR::kDeviceDescriptionAlt))
            found = port;
    }
    return found;
}

void ZRSerialCommunicationThread::run()
{
    ZR_ENTER();
    TBQCommunicator* messages = TBQCommunicator::GetInstance();
    QDeadlineTimer nextDetection(ZR::kFirstScanDelayMs);
    bool bDeviceDetected = false;
    while (m_bIsRunning) {
        if (m_bDropUnsent.exchange(false))
            comm.clearWaitingForAck(); // what was not begun goes; a begun message's rest stays queued
        messages->DoTransmit();
        messages->DoReceive();
        if (m_bStopWhenSent && (comm.headLength() == 0 || !m_pSerialPort))
            break;
        if (nextDetection.hasExpired()) {
            nextDetection.setRemainingTime(ZR::kPresentCheckMs);
            if (!bDeviceDetected)
                DetectDevice();
            else if (m_pSerialPortInfo && !portStillValid())
                Disconnect();

            // One connection at a time: what was asked of the last one (or while none
            // was there) ends, unsent, before anyone hears of the new one, so a chain a
            // pull cut is over before the next connection's chain starts.
            if (m_pSerialPort && !bDeviceDetected) {
                bDeviceDetected = true;
                messages->Reset();
                emit deviceDetected();
            } else if (!m_pSerialPort && bDeviceDetected) {
                bDeviceDetected = false;
                Disconnect();
                emit deviceRemoved();
            } else if (!m_pSerialPort && !bDeviceDetected) {
                nextDetection.setRemainingTime(ZR::kAbsentScanMs);
            }
            m_bPortStalled = false; // a port still here gets waited on again
        }
        waitForWork(nextDetection, messages);
    }
    Disconnect();
    ZR_EXIT();
}

QSerialPort* ZRSerialCommunicationThread::DetectDevice()
{
    const std::optional<ZRPortInfo> found = pickDevicePort(ZRPortLocator::availablePorts());
    if (!found) {
        Disconnect();
        return nullptr;
    }
    if (m_pSerialPort)
        return m_pSerialPort;

    auto* port = new QSerialPort();
    port->setPortName(found->portName);
    if (!port->open(QIODevice::ReadWrite)) {
        ZR_LOG("Cannot open %s: %s", qUtf8Printable(found->portName), qUtf8Printable(port->errorString()));
        delete port;
        return nullptr;
    }
    const bool configured = port->setBaudRate(ZR::kDeviceBaudRate) && port->setDataBits(QSerialPort::Data8)
                            && port->setParity(QSerialPort::NoParity) && port->setStopBits(QSerialPort::OneStop)
                            && port->setFlowControl(QSerialPort::NoFlowControl);
    if (!configured) {
        ZR_LOG("Cannot configure %s: %s", qUtf8Printable(found->portName), qUtf8Printable(port->errorString()));
        port->close();
        delete port;
        return nullptr;
    }
    m_pSerialPort = port;
    m_pSerialPortInfo = found;
    m_openedNode = nodeIdentity(found->systemLocation);
    isPortOpen = true;
    return m_pSerialPort;
}

void ZRSerialCommunicationThread::Disconnect()
{
    std::lock_guard<std::mutex> lock(m_disconnectMutex);
    isPortOpen = false;
    if (m_pSerialPort) {
        m_pSerialPort->close();
        delete m_pSerialPort;
        m_pSerialPort = nullptr;
    }
    m_pSerialPortInfo.reset();
    m_openedNode.clear();
}

bool ZRSerialCommunicationThread::portStillValid() const
{
    if (!m_pSerialPort || !m_pSerialPort->isOpen() || !m_pSerialPortInfo)
        return false;
    // A failing port (the device gone from under an open handle) is gone, whatever
    // the name now leads to; a timed-out wait is no failure.
    const QSerialPort::SerialPortError error = m_pSerialPort->error();
    if (error != QSerialPort::NoError && error != QSerialPort::TimeoutError)
        return false;
    // A name that leads nowhere, or to another node than the one opened.
    const QByteArray node = nodeIdentity(m_pSerialPortInfo->systemLocation);
    return !node.isEmpty() && node == m_openedNode;
}

bool ZRSerialCommunicationThread::portStalled() const
{
    if (m_bPortStalled || !m_pSerialPort)
        return true;
    const QSerialPort::SerialPortError error = m_pSerialPort->error();
    return error != QSerialPort::NoError && error != QSerialPort::TimeoutError;
}

bool ZRSerialCommunicationThread::workPending(TBQCommunicator* messages) const
{
    if (messages->MessageReady())
        return true; // a pass handles one message; the next one waits in the buffer
    if (messages->HasReleasableNotifications())
        return true; // the consumer caught up with the notifications handed to it
    if (portStalled())
        return false;
    // Bytes read while a write was flushed sit in the port's buffer, where no
    // readiness shows them.
    if (m_pSerialPort->bytesAvailable() > 0)
        return true;
    // The pass's read queued an acknowledgement, or took the one that held up
    // the next data frame.
    return comm.headLength() > 0 && !comm.waitingForAck();
}

void ZRSerialCommunicationThread::waitForWork(const QDeadlineTimer& nextDetection, TBQCommunicator* messages)
{
    if (!m_bIsRunning || workPending(messages))
        return;
    qint64 timeoutMs = remainingMsCeil(nextDetection);
    const qint64 timeoutAt = messages->NextTimeoutMs();
    if (timeoutAt >= 0)
        timeoutMs = qMin(timeoutMs, qMax<qint64>(0, timeoutAt - TBQCommunicator::NowMs()));
    int portHandle = -1;
    if (!portStalled()) {
        // While the link leaves the port unread, its input is no reason to wake.
        if (!messages->ReadingPaused()) {
#ifdef Q_OS_UNIX
            portHandle = int(m_pSerialPort->handle());
#else
            timeoutMs = qMin<qint64>(timeoutMs, ZR::kReadWaitMs); // no descriptor to sleep on: look again soon
#endif
            // A frame whose end is awaited is given up after a silence, with no byte to wake for.
            const qint64 frameMs = comm.msUntilStalledFrameExpires();
            if (frameMs >= 0)
                timeoutMs = qMin(timeoutMs, frameMs);
        }
        // The port finishes a write it could not complete only when it is called.
        if (m_pSerialPort->bytesToWrite() > 0)
            timeoutMs = qMin<qint64>(timeoutMs, ZR::kReadWaitMs);
    }
    if (timeoutMs <= 0)
        return;
    if (serialWaiter().wait(portHandle, int(timeoutMs)) == ZRSerialWaiter::PortHungUp)
        m_bPortStalled = true; // a vanished device stays "readable"; sleep until the next check
}

int ZRSerialCommunicationThread::serialRead()
{
    if (!m_pSerialPort)
        return 0;
    // Bytes may already wait in the port's buffer (read while a write was
    // flushed); otherwise take what the line holds now, without waiting.
    if (m_pSerialPort->bytesAvailable() == 0) {
#ifdef Q_OS_UNIX
        // Most passes find the line silent: one poll tells it, where the port's own
        // wait also records a time-out error, with its translated text, every time.
        pollfd line { int(m_pSerialPort->handle()), POLLIN, 0 };
        if (line.fd >= 0 && ::poll(&line, 1, 0) == 0)
            return 0;
#endif
        if (!m_pSerialPort->waitForReadyRead(0))
            return 0;
    }
    const QByteArray data = m_pSerialPort->readAll();
    if (!data.isEmpty())
        TBQCommunicator::GetInstance()->ReceiveBytes(data.constData(), data.size());
    return data.size();
}

bool ZRSerialCommunicationThread::serialWrite(const char* bytes, int count)
{
    int written = 0;
    int failures = 0;
    while (written < count) {
        if (!portStillValid()) {
            ZR_LOG("Port gone, %d bytes of a frame dropped", count - written);
            m_bPortStalled = true;
            return false;
        }
        const qint64 n = m_pSerialPort->write(bytes + written, count - written);
        if (n <= 0) {
            ZR_PLAIN("ZRDeviceManagerThread::onWrite() - error");
            if (++failures >= ZR::kWriteRetries) {
                ZR_LOG("Writes keep failing, %d bytes of a frame dropped", count - written);
                m_bPortStalled = true;
                return false;
            }
            continue;
        }
        failures = 0;
        if (!m_pSerialPort->waitForBytesWritten(ZR::kWriteWaitMs))
            ZR_PLAIN("ZRDeviceManagerThread::onWrite() - data not all written!");
        written += int(n);
    }
    return true;
}
