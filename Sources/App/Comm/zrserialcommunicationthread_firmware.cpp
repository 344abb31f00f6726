// The serial thread's firmware hand-off: where the image comes from.
#include "tbqupdater.h"
#include "zrserialcommunicationthread.h"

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

void ZRSerialCommunicationThread::writeFirmwareToDevice()
{
    // The flasher reads and checks the whole file before anything is sent; a
    // file it cannot read or refuses is reported through its updateFailed().
    TBQUpdater::instance()->sendUpdateFromFile(m_strFwFilePath);
}
