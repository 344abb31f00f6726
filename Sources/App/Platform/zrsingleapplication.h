#pragma once
// The application object that lets only one instance of the program run per
// user and home folder. The first instance holds a lock file and listens on a
// local socket; a later start finds the lock held, can pass the running
// instance a message, and ends. A lock left behind by a crashed instance is
// taken over (its process is gone, or it never got to write its owner), so it
// never blocks a later start; where it cannot be removed (a read-only home),
// the program runs without the guard (ZRInstanceLock). Where the lock's place
// is taken by something that is no file, a second lock beside it serves.
#include <QApplication>
#include <QString>

class QLocalServer;
class ZRInstanceLock;

class ZRSingleApplication : public QApplication
{
    Q_OBJECT

public:
    ZRSingleApplication(int& argc, char** argv, bool guiEnabled = true);
    ~ZRSingleApplication() override;

    // True when another instance holds the lock.
    bool isRunning() const { return m_bIsRunning; }
    // Sends `message` to the running instance; false when it could not be
    // delivered within `timeoutMs`.
    bool sendMessage(const QString& message, int timeoutMs = 5000);

    // The name that identifies the instances of one user and home folder;
    // also the name of the local socket.
    static QString instanceKey();
    // The lock file that the running instance holds, in the program's data
    // folder under the home folder.
    static QString lockFilePath();
    // The lock the instances hold instead where lockFilePath() is taken by
    // something that is no file (a folder, a link to itself).
    static QString alternateLockFilePath();

signals:
    void messageReceived(const QString& message);

private slots:
    void onNewConnection();

private:
    ZRInstanceLock* m_pLock = nullptr;
    QLocalServer* m_pServer = nullptr;
    bool m_bIsRunning = false;
};
