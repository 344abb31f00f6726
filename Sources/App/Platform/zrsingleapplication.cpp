#include "zrsingleapplication.h"

#include "zrinstancelock.h"
#include "zrlog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

namespace {
// A message is at most this long; anything longer is not ours.
const qint64 kMaxMessageBytes = 4096;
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

QString ZRSingleApplication::alternateLockFilePath()
{
    QString path = lockFilePath();
    path.chop(int(qstrlen(".lock")));
    return path + QStringLiteral(".alt.lock");
}

ZRSingleApplication::ZRSingleApplication(int& argc, char** argv, bool guiEnabled)
    : QApplication(argc, argv, guiEnabled)
{
    QString lockPath = lockFilePath();
    QDir().mkpath(QFileInfo(lockPath).absolutePath());
    // Something that is no file in the lock's place (a folder, a link to itself)
    // would stop every start for good: the instances meet at a second lock beside it.
    const bool lockBlocked = !ZRInstanceLock::canHoldLock(lockPath);
    if (lockBlocked)
        lockPath = alternateLockFilePath();
    m_pLock = new ZRInstanceLock(lockPath);
    // Where the second is blocked too, nothing can guard: the program runs unguarded.
    const ZRInstanceLock::Outcome outcome = ZRInstanceLock::canHoldLock(lockPath)
        ? m_pLock->take()
        : ZRInstanceLock::Outcome::Unguarded;
    if (lockBlocked && outcome != ZRInstanceLock::Outcome::HeldByAnother)
        ZR_PLAIN_WARN("The single-instance lock %s is not a file the program can use; %s",
                      qUtf8Printable(lockFilePath()),
                      outcome == ZRInstanceLock::Outcome::Taken
                          ? qUtf8Printable(QStringLiteral("%1 guards the instances instead").arg(lockPath))
                          : "running without the single-instance guard");
    switch (outcome) {
    case ZRInstanceLock::Outcome::Taken:
        break;
    case ZRInstanceLock::Outcome::HeldByAnother:
        m_bIsRunning = true;
        return;
    case ZRInstanceLock::Outcome::Unguarded:
        // A lock file that cannot be written, or a dead run's that cannot be
        // removed (a read-only home): run without the single-instance guard
        // rather than not at all.
        if (!lockBlocked) // else told above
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
