// The serial thread's firmware hand-off: where the image comes from.
#include "zrsettings.h"
#include "tbqupdater.h"
#include "zrserialcommunicationthread.h"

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
    // A file the flasher cannot read or refuses is reported through its updateFailed().
    if (!TBQUpdater::instance()->writeFile(m_strFwFilePath))
        return false;
    // Stamped when the writing starts, not when it ends.
    ZRSettings* settings = ZRSettings::getInstance();
    settings->m_dtLastCheckedDate = QDateTime::currentDateTime();
    settings->writeSettings();
    return true;
}
