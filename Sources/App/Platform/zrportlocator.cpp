/*
 * Lists the serial ports and tells whether a listed one is still present. The platform's part
 * comes from one shared cache, which compares a fingerprint of the watched folders with the one
 * kept from its last scan and scans again only when that comparison or the list's age calls for
 * it. The port named by the environment is added outside the cache, so it is looked up afresh on
 * each call.
 */
#include "zrportlocator.h"
#include "zrplatformconstants.h"


#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#endif

namespace {
QList<ZRPortInfo> scanPlatformPorts()
{
    QList<ZRPortInfo> ports;
    const QList<QSerialPortInfo> platformPorts = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : platformPorts)
        ports.append({info.portName(), info.systemLocation(), info.description()});
    return ports;
}

QStringList watchedFolders()
{
    QStringList folders;
    for (const char* folder : ZR::kPortWatchedFolders)
        folders.append(QString::fromLatin1(folder));
    return folders;
}
} // namespace

QList<ZRPortInfo> ZRPortLocator::availablePorts()
{
    // Built once, on the first call, so later calls from whatever thread share one list and one
    // mutex.
    static ZRPortListCache platformPorts(watchedFolders(), &scanPlatformPorts, ZR::kPortListSettleMs,
                                         ZR::kPortListMaxAgeMs);
    QList<ZRPortInfo> ports = platformPorts.ports();
    const QString named = qEnvironmentVariable(ZR::kDevicePortEnv);
    if (!named.isEmpty() && QFileInfo::exists(named))
        ports.append({named, named, QString::fromLatin1(ZR::kDeviceDescription)});
    return ports;
}

bool ZRPortLocator::isValid(const ZRPortInfo& port)
{
    return !port.systemLocation.isEmpty() && QFileInfo::exists(port.systemLocation);
}

ZRPortListCache::ZRPortListCache(const QStringList& watchedFolders, Scanner scan, int settleMs, int maxAgeMs)
    : m_folders(watchedFolders), m_scan(std::move(scan)), m_settleMs(settleMs), m_maxAgeMs(maxAgeMs)
{
}

QList<ZRPortInfo> ZRPortListCache::ports()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    bool settled = false;
    // Taken before the scan: a change during the scan shows at the next look.
    const QByteArray before = fingerprint(&settled);
    // An emptied m_fingerprint can't match here, since `before` must be non-empty; that is how an
    // unsettled scan forces the next one.
    if (!before.isEmpty() && before == m_fingerprint && m_age.isValid() && !m_age.hasExpired(m_maxAgeMs))
        return m_ports;
    // Runs with the mutex held: a second thread waits for this result instead of scanning as well.
    m_ports = m_scan();
    // With a settle time of 1000 ms, a folder changed 400 ms ago gives a list that is returned but
    // not trusted; a look 700 ms later scans once more and keeps its fingerprint.
    m_fingerprint = settled ? before : QByteArray();
    m_age.start();
    return m_ports;
}

QByteArray ZRPortListCache::fingerprint(bool* settled) const
{
    QByteArray print;
    bool anyFolder = false;
    *settled = true;
    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    for (const QString& folder : m_folders) {
        qint64 modifiedMs = 0;
#ifdef Q_OS_LINUX
        struct stat info {};
        if (::stat(QFile::encodeName(folder).constData(), &info) != 0) {
            // The placeholder makes a folder's appearing or vanishing change the print.
            print += "-;";
            continue;
        }
        // Nanoseconds, and the folder's identity: a folder made anew is a change.
        print += QByteArray::number(qulonglong(info.st_dev)) + ':' + QByteArray::number(qulonglong(info.st_ino)) + ':'
                 + QByteArray::number(qlonglong(info.st_mtim.tv_sec)) + '.'
                 + QByteArray::number(qlonglong(info.st_mtim.tv_nsec)) + ':'
                 + QByteArray::number(qlonglong(info.st_ctim.tv_sec)) + '.'
                 + QByteArray::number(qlonglong(info.st_ctim.tv_nsec)) + ';';
        modifiedMs = qlonglong(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
#else
        const QFileInfo info(folder);
        if (!info.isDir()) {
            print += "-;";
            continue;
        }
        modifiedMs = info.lastModified().toMSecsSinceEpoch();
        print += QByteArray::number(modifiedMs) + ':'
                 + QByteArray::number(info.metadataChangeTime().toMSecsSinceEpoch()) + ';';
#endif
        anyFolder = true;
        // A change in the future (the clock was set back) is no settled one either.
        if (nowMs - modifiedMs < m_settleMs)
            *settled = false;
    }
    // With no folder there, the print would be the same placeholders each time and match itself,
    // hiding changes until the maximum age.
    return anyFolder ? print : QByteArray();
}
