#pragma once
// Where the serial thread finds the device: the platform's serial ports with
// their descriptions, plus - when the environment variable ZR240_PORT names a
// path (a pseudo-terminal) - that path, described as the device's own port.
// A listed port stays valid while its device node exists, so pulling the
// cable (or removing the named path) reads as the device going away.
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>

struct ZRPortInfo
{
    QString portName;       // what QSerialPort::setPortName takes
    QString systemLocation; // the device node
    QString description;
};

class ZRPortLocator
{
public:
    // Every port the platform lists, then the ZR240_PORT path if set.
    static QList<ZRPortInfo> availablePorts();
    // True while the port's device node is still there.
    static bool isValid(const ZRPortInfo& port);
};

// Keeps the platform's port list between looks: a scan walks every terminal
// device of the system and costs milliseconds, while the list changes only
// when a device comes or goes. The list is scanned again when a watched
// folder's timestamps changed, when their last change is too recent to trust
// (it may still be under way), when the list is older than its maximum age,
// and on every look when none of the folders exists.
class ZRPortListCache
{
public:
    using Scanner = std::function<QList<ZRPortInfo>()>;

    ZRPortListCache(const QStringList& watchedFolders, Scanner scan, int settleMs, int maxAgeMs);

    // Any thread.
    QList<ZRPortInfo> ports();

private:
    // The watched folders' identities and timestamps; empty when none exists.
    // `settled` tells whether every change is older than the settle time.
    QByteArray fingerprint(bool* settled) const;

    const QStringList m_folders;
    const Scanner m_scan;
    const int m_settleMs;
    const int m_maxAgeMs;
    std::mutex m_mutex;
    QByteArray m_fingerprint; // of the folders before the last trusted scan; empty: scan on the next look
    QList<ZRPortInfo> m_ports;
    QElapsedTimer m_age;
};
