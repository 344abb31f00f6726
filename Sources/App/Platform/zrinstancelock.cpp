#include "zrinstancelock.h"

#include "zrlog.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <signal.h>

namespace {
// A start writes its owner into the lock file at once after creating it; a
// lock file still without a readable owner this long after is left by a start
// cut off in between (a crash or a power cut) and no instance holds it.
const int kUnwrittenLockGraceMs = 30000;

// Only a process known to be gone counts: one of another user answers EPERM,
// and a number taken again by another program is taken for the owner.
bool processIsGone(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) == -1 && errno == ESRCH;
}
} // namespace

ZRInstanceLock::ZRInstanceLock(const QString& path, RemovalCheck canRemoveIn)
    : m_path(path)
    , m_lock(path)
    , m_canRemoveIn(std::move(canRemoveIn))
{
    if (!m_canRemoveIn)
        m_canRemoveIn = [](const QString& folder) { return QFileInfo(folder).isWritable(); };
}

bool ZRInstanceLock::canHoldLock(const QString& path)
{
    const QFileInfo file(path);
    // exists() follows links; a link that resolves to nothing still takes the name.
    if (!file.exists() && !file.isSymLink())
        return true;
    return file.isFile();
}

bool ZRInstanceLock::isStale()
{
    const QFileInfo file(m_path);
    if (!file.exists())
        return false;
    qint64 pid = 0;
    QString host;
    QString app;
    if (m_lock.getLockInfo(&pid, &host, &app))
        return (host.isEmpty() || host == QSysInfo::machineHostName()) && processIsGone(pid);
    const qint64 age = file.lastModified().msecsTo(QDateTime::currentDateTime());
    return age > kUnwrittenLockGraceMs;
}

// The lock is never stale by age when it names its owner: only a lock whose
// process is gone is.
ZRInstanceLock::Outcome ZRInstanceLock::take()
{
    // Checked before any attempt: a folder that lets no file go would keep the
    // dead run's lock for ever, and the attempt would take it for a live one.
    if (isStale() && !m_canRemoveIn(QFileInfo(m_path).absolutePath())) {
        ZR_PLAIN_WARN("The lock %s of a run that has ended cannot be removed; running without the "
                      "single-instance guard",
                      qUtf8Printable(m_path));
        return Outcome::Unguarded;
    }
    m_lock.setStaleLockTime(0);
    if (!m_lock.tryLock(0)) {
        if (m_lock.error() != QLockFile::LockFailedError)
            return Outcome::Unguarded; // a lock file that cannot be written at all
        qint64 pid = 0;
        QString host;
        QString app;
        if (m_lock.getLockInfo(&pid, &host, &app))
            return Outcome::HeldByAnother;
        // Taken only when no process holds it either: the holder keeps it locked.
        m_lock.setStaleLockTime(kUnwrittenLockGraceMs);
        const bool taken = m_lock.tryLock(0);
        m_lock.setStaleLockTime(0);
        if (!taken)
            return m_lock.error() == QLockFile::LockFailedError ? Outcome::HeldByAnother : Outcome::Unguarded;
    }
    return Outcome::Taken;
}
