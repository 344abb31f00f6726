#include "zrsingleapplication.h"

#include "zrlog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

namespace {
// A message is at most this long; anything longer is not ours.
const qint64 kMaxMessageBytes = 4096;
// A start writes its owner into the lock file at once after creating it; a
// lock file still without a readable owner this long after is left by a start
// cut off in between (a crash or a power cut) and no instance holds it.
const int kUnwrittenLockGraceMs = 30000;

// Takes the lock, or a lock file that names no owner and is older than the
// grace. The lock is never stale by age when it names its owner: only a lock
// whose process is gone is.
bool takeLock(QLockFile* lock)
{
    lock->setStaleLockTime(0);
    if (lock->tryLock(0) || lock->error() != QLockFile::LockFailedError)
        return lock->error() == QLockFile::NoError;
    qint64 pid = 0;
    QString host;
    QString app;
    if (lock->getLockInfo(&pid, &host, &app))
        return false;
    // Taken only when no process holds it either: the holder keeps it locked.
    lock->setStaleLockTime(kUnwrittenLockGraceMs);
    const bool taken = lock->tryLock(0);
    lock->setStaleLockTime(0);
    return taken;
}
} // namespace

QString ZRSingleApplication::instanceKey()
{
    const QByteArray who = qgetenv("USER") + '\n' + QFile::encodeName(QDir::homePath());
    const QByteArray hash = QCryptographicHash::hash(who, QCryptographicHash::Sha1).toHex().left(16);
    return QStringLiteral("TarvoZudorirer-") + QString::fromLatin1(hash);
}

QString ZRSingleApplication::lockFilePath()
{
    // Beside the data it guards, not in the temporary folder: a second start with
    // another TMPDIR must still find it, or it would open the same database.
    return QDir::homePath() + QStringLiteral("/Klevaron/TarvoZudorirer/.") + instanceKey()
        + QStringLiteral(".lock");
}

ZRSingleApplication::ZRSingleApplication(int& argc, char** argv, bool guiEnabled)
    : QApplication(argc, argv, guiEnabled)
{
    const QString lockPath = lockFilePath();
    QDir().mkpath(QFileInfo(lockPath).absolutePath());
    m_pLock = new QLockFile(lockPath);
    if (!takeLock(m_pLock)) {
        if (m_pLock->error() == QLockFile::LockFailedError) {
            m_bIsRunning = true;
            return;
        }
        // A lock file that cannot be written at all (a read-only home):
        // run without the single-instance guard rather than not at all.
        ZR_PLAIN_WARN("Unable to create single instance.");
        return;
    }

    m_pServer = new QLocalServer(this);
    m_pServer->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left by a crashed instance would block listen().
    QLocalServer::removeServer(instanceKey());
    if (!m_pServer->listen(instanceKey()))
        ZR_PLAIN_WARN("Unable to listen for other instances: %s", qUtf8Printable(m_pServer->errorString()));
    connect(m_pServer, &QLocalServer::newConnection, this, &ZRSingleApplication::onNewConnection);
}

ZRSingleApplication::~ZRSingleApplication()
{
    if (m_pServer)
        m_pServer->close();
    delete m_pLock; // unlocks when held
}

bool ZRSingleApplication::sendMessage(const QString& message, int timeoutMs)
{
    if (!m_bIsRunning)
        return false;
    QLocalSocket socket;
    socket.connectToServer(instanceKey());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(message.toUtf8());
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}

void ZRSingleApplication::onNewConnection()
{
    while (QLocalSocket* socket = m_pServer->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto deliver = [this, socket]() {
            const QByteArray bytes = socket->readAll();
            if (bytes.isEmpty() || bytes.size() > kMaxMessageBytes)
                return;
            emit messageReceived(QString::fromUtf8(bytes));
        };
        connect(socket, &QLocalSocket::readChannelFinished, this, deliver);
        if (socket->state() != QLocalSocket::ConnectedState)
            deliver();
    }
}
