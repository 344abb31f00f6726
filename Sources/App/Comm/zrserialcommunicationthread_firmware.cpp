// The serial thread's firmware hand-off: where the image comes from.
#include "zrsettings.h"
#include "tbqupdater.h"
#include "zrserialcommunicationthread.h"
#include "zrtransfergate.h"

#include <QDateTime>

void ZRSerialCommunicationThread::setFirmwareImageUrl(const QString& url)
{
    m_firmwareImageUrl = QUrl::fromUserInput(url);
}

QUrl ZRSerialCommunicationThread::firmwareImageUrl() const
{
    return m_firmwareImageUrl;
}

void ZRSerialCommunicationThread::setFwFilePath(const QString& path)
{
    m_strFwFilePath = path;
}

QString ZRSerialCommunicationThread::firmwarePath() const
{
    return m_strFwFilePath;
}

bool ZRSerialCommunicationThread::writeFirmwareToDevice()
{
    ZRTransferGate* gate = ZRTransferGate::instance();
    if (!gate->begin(ZRTransferGate::Kind::Firmware))
        return false;
    // The flasher reads and checks the whole file before anything is sent; a
    // file it cannot read or refuses is reported through its updateFailed().
    if (!TBQUpdater::instance()->sendUpdateFromFile(m_strFwFilePath)) {
        gate->end(ZRTransferGate::Kind::Firmware);
        return false;
    }
    // Stamped when the writing starts, not when it ends.
    ZRSettings* settings = ZRSettings::getInstance();
    settings->m_dtLastCheckedDate = QDateTime::currentDateTime();
    settings->writeSettings();
    return true;
}
