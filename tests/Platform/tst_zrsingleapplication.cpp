// One instance per user and home folder, with real second processes of the
// program: a second start hands its message over and ends with status 0
// without touching a file; a crashed first instance blocks no later start.
#include "zrsingleapplication.h"
#include "zrtestenv.h"

#include <QDirIterator>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

namespace {
QProcess* startProgram(const QString& home, QObject* parent, const QString& tmpDir = QString())
{
    auto* process = new QProcess(parent);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("ZR240_PORT"));
    if (!tmpDir.isEmpty())
        env.insert(QStringLiteral("TMPDIR"), tmpDir);
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(QStringLiteral(ZR_TEST_APP_EXE), QStringList());
    return process;
}

QStringList filesUnder(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

// The lock file of the instances that run with `home` as their home folder.
QString lockFileFor(const QString& home)
{
    const QByteArray old = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home));
    const QString path = ZRSingleApplication::lockFilePath();
    qputenv("HOME", old);
    return path;
}
} // namespace

class tst_ZRSingleApplication : public QObject
{
    Q_OBJECT

public:
    explicit tst_ZRSingleApplication(const QString& home)
        : m_home(home)
    {
    }

private:
    QString m_home;

private slots:
    void thisProcessIsTheFirstInstance()
    {
        auto* app = qobject_cast<ZRSingleApplication*>(QCoreApplication::instance());
        QVERIFY(app);
        QVERIFY(!app->isRunning());
        QVERIFY(QFile::exists(ZRSingleApplication::lockFilePath()));
    }

    void secondStartHandsOverAndEnds_data()
    {
        QTest::addColumn<bool>("ownTemp");
        QTest::newRow("same temporary folder") << false;
        // The lock lives with the data, so a start with another TMPDIR still
        // finds it; only the courtesy message, whose socket is temporary, is lost.
        QTest::newRow("another temporary folder") << true;
    }

    void secondStartHandsOverAndEnds()
    {
        QFETCH(bool, ownTemp);
        auto* app = qobject_cast<ZRSingleApplication*>(QCoreApplication::instance());
        QSignalSpy received(app, &ZRSingleApplication::messageReceived);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QStringList before = filesUnder(m_home);

        QScopedPointer<QProcess> second(startProgram(m_home, nullptr, ownTemp ? tmp.path() : QString()));
        QVERIFY(second->waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(second->state() == QProcess::NotRunning, 15000);
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        if (!ownTemp) {
            QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, 5000);
            QCOMPARE(received.at(0).at(0).toString(), QStringLiteral("another instance is already running."));
        }
        // No window, no database, no folder: the home folder is as it was.
        QCOMPARE(filesUnder(m_home), before);
    }

    void crashedInstanceBlocksNoLaterStart()
    {
        ZRTest::TempHome other; // another home: instances of its own
        const QString lock = lockFileFor(other.path());
        QVERIFY(lock != lockFileFor(m_home));

        QScopedPointer<QProcess> first(startProgram(other.path(), nullptr));
        QVERIFY(first->waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(ownerOf(lock) == first->processId(), 10000);
        first->kill(); // no clean-up at all
        QVERIFY(first->waitForFinished(5000));
        QVERIFY(QFile::exists(lock));

        QScopedPointer<QProcess> next(startProgram(other.path(), nullptr));
        QVERIFY(next->waitForStarted(5000));
        // It takes the stale lock and runs on as the one instance.
        expectRunsOn(next.data(), lock);
    }

    // A start cut off between creating the lock file and writing its owner
    // (a crash, a power cut) leaves a file that names no one.
    void lockWithoutOwnerBlocksNoLaterStart_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("ageSeconds");
        QTest::addColumn<bool>("runs");
        QTest::newRow("empty, a minute old") << QByteArray() << 60 << true;
        QTest::newRow("not an owner, a day old") << QByteArray("\x01\xff garbage\n") << 86400 << true;
        // As a start that is writing it right now leaves it: the start ends
        // (a start takes far less than the grace of half a minute, even under
        // the sanitizers).
        QTest::newRow("empty, just made") << QByteArray() << 0 << false;
    }

    void lockWithoutOwnerBlocksNoLaterStart()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, ageSeconds);
        QFETCH(bool, runs);
        ZRTest::TempHome other;
        const QString lock = lockFileFor(other.path());
        QVERIFY(QDir().mkpath(QFileInfo(lock).absolutePath()));
        QFile file(lock);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), qint64(content.size()));
        QVERIFY(file.flush()); // before the time is set, or the write sets it again
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
        file.close();

        QScopedPointer<QProcess> next(startProgram(other.path(), nullptr));
        QVERIFY(next->waitForStarted(5000));
        if (runs) {
            expectRunsOn(next.data(), lock);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(next->state() == QProcess::NotRunning, 15000);
            QCOMPARE(next->exitCode(), 0);
            QCOMPARE(ownerOf(lock), qint64(-1));
        }
    }

private:
    // The process that the lock file names, or -1.
    static qint64 ownerOf(const QString& lockPath)
    {
        QLockFile lock(lockPath);
        qint64 pid = -1;
        QString host;
        QString app;
        return lock.getLockInfo(&pid, &host, &app) ? pid : -1;
    }

    // `process` has taken the lock and still runs; it is ended afterwards.
    static void expectRunsOn(QProcess* process, const QString& lock)
    {
        QTRY_VERIFY2_WITH_TIMEOUT(ownerOf(lock) == process->processId() || process->state() != QProcess::Running,
            "the lock is not taken", 15000);
        const bool running = process->state() == QProcess::Running;
        if (running) {
            process->kill();
            process->waitForFinished(5000);
        }
        QVERIFY2(running, process->readAll().constData());
        QFile::remove(lock);
    }
};

int main(int argc, char** argv)
{
    // The instance key depends on the home folder: set it before the application.
    ZRTest::TempHome home;
    ZRSingleApplication app(argc, argv);
    tst_ZRSingleApplication test(home.path());
    return QTest::qExec(&test, argc, argv);
}

#include "tst_zrsingleapplication.moc"
