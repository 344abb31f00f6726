// One instance per user and home folder, with real second processes of the
// program: a second start hands its message over and ends with status 0
// without touching a file; a crashed first instance blocks no later start,
// not even on a read-only home where its lock cannot be removed, nor a
// folder in the lock's place.
#include "zrinstancelock.h"
#include "zrsingleapplication.h"
#include "zrtestenv.h"

#include <QDirIterator>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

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

// False for a user whom a folder's mode does not stop from writing (root).
bool permissionsBind()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/sealed");
    if (!QDir().mkpath(folder) || !QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner))
        return false;
    const bool binds = !QFile(folder + QStringLiteral("/probe")).open(QIODevice::WriteOnly);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return binds;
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


    // The lock as a later start finds it, judged in this process so that a
    // folder that lets nothing be removed can be had even where this user's
    // writes bind to no mode.
    void lockAsFound_data()
    {
        QTest::addColumn<bool>("ownerRuns");
        QTest::addColumn<bool>("removable");
        QTest::addColumn<int>("outcome"); // a ZRInstanceLock::Outcome
        using Outcome = ZRInstanceLock::Outcome;
        QTest::newRow("stale, writable home") << false << true << int(Outcome::Taken);
        // The dead run's lock stays as it was; no instance is there to guard against.
        QTest::newRow("stale, read-only home") << false << false << int(Outcome::Unguarded);
        QTest::newRow("live instance, writable home") << true << true << int(Outcome::HeldByAnother);
        QTest::newRow("live instance, read-only home") << true << false << int(Outcome::HeldByAnother);
    }

    void lockAsFound()
    {
        QFETCH(bool, ownerRuns);
        QFETCH(bool, removable);
        QFETCH(int, outcome);
        ZRTest::TempHome other;
        const QString lock = lockFileFor(other.path());
        QScopedPointer<QProcess> owner(startProgram(other.path(), nullptr));
        QVERIFY(owner->waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(ownerOf(lock) == owner->processId(), 10000);
        if (!ownerRuns) {
            owner->kill(); // no clean-up at all
            QVERIFY(owner->waitForFinished(5000));
        }
        const QByteArray before = ZRTest::readFile(lock);

        QString askedFor;
        ZRInstanceLock found(lock, [&](const QString& folder) {
            askedFor = folder;
            return removable;
        });
        QCOMPARE(int(found.take()), outcome);
        if (outcome == int(ZRInstanceLock::Outcome::Taken)) {
            QCOMPARE(ownerOf(lock), QCoreApplication::applicationPid());
        } else {
            QCOMPARE(ZRTest::readFile(lock), before);
            if (outcome == int(ZRInstanceLock::Outcome::Unguarded))
                QCOMPARE(askedFor, QFileInfo(lock).absolutePath());
        }
        if (ownerRuns) {
            owner->kill();
            owner->waitForFinished(5000);
        }
    }

    // The whole program on a home it cannot write, over a crashed run's lock.
    void readOnlyHomeWithStaleLockRuns()
    {
        if (!permissionsBind())
            QSKIP("folder modes do not bind this user; lockAsFound covers the judgement");
        ZRTest::TempHome other;
        const QString lock = lockFileFor(other.path());
        QScopedPointer<QProcess> first(startProgram(other.path(), nullptr));
        QVERIFY(first->waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(ownerOf(lock) == first->processId(), 10000);
        first->kill();
        QVERIFY(first->waitForFinished(5000));
        const QByteArray before = ZRTest::readFile(lock);
        const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner;
        const auto writable = readOnly | QFileDevice::WriteOwner;
        const QStringList folders {QFileInfo(lock).absolutePath(), QFileInfo(lock).absolutePath() + QStringLiteral("/.."),
                                   other.path()};
        for (const QString& folder : folders)
            QVERIFY(QFile::setPermissions(folder, readOnly));

        QScopedPointer<QProcess> next(startProgram(other.path(), nullptr));
        QVERIFY(next->waitForStarted(5000));
        // Past the single-instance check it opens its preset store: it runs.
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += next->readAll()).contains("Db path:")
                                     || next->state() != QProcess::Running,
                                 15000);
        const bool running = next->state() == QProcess::Running;
        next->kill();
        next->waitForFinished(5000);
        for (const QString& folder : folders)
            QFile::setPermissions(folder, writable);
        QVERIFY2(running, (output + next->readAll()).constData());
        QCOMPARE(ZRTest::readFile(lock), before);
    }

    // Something that is no file in the lock's place: the program runs, says why
    // once, and a second start beside it still ends with status 0.
    void lockPlaceTakenByNoFile_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::newRow("a folder") << QStringLiteral("folder");
        QTest::newRow("a link to itself") << QStringLiteral("loop");
    }

    void lockPlaceTakenByNoFile()
    {
        QFETCH(QString, shape);
        ZRTest::TempHome other;
        const QString lock = lockFileFor(other.path());
        QVERIFY(QDir().mkpath(QFileInfo(lock).absolutePath()));
        if (shape == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(lock + QStringLiteral("/inside")));
        else
            QVERIFY(QFile::link(lock, lock));
        QVERIFY(!ZRInstanceLock::canHoldLock(lock));

        QScopedPointer<QProcess> first(startProgram(other.path(), nullptr));
        QVERIFY(first->waitForStarted(5000));
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += first->readAll()).contains("Db path:")
                                     || first->state() != QProcess::Running,
                                 15000);
        QVERIFY2(first->state() == QProcess::Running, output.constData());
        QCOMPARE(output.count("is not a file the program can use"), 1);

        QScopedPointer<QProcess> second(startProgram(other.path(), nullptr));
        QVERIFY(second->waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(second->state() == QProcess::NotRunning, 15000);
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QVERIFY(first->state() == QProcess::Running);
        first->kill();
        first->waitForFinished(5000);
        // What was in the lock's place is left as it was.
        if (shape == QLatin1String("folder"))
            QVERIFY(QFileInfo(lock + QStringLiteral("/inside")).isDir());
        else
            QCOMPARE(QFileInfo(lock).symLinkTarget(), QFileInfo(lock).absoluteFilePath());
    }

    // The session's end reaches the program's close: one signal ends it through
    // the close (its lock let go), a second one at once, between two messages.
    void sessionSignalsEndTheProgram_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<int>("count");
        QTest::newRow("SIGTERM") << int(SIGTERM) << 1;
        QTest::newRow("SIGHUP") << int(SIGHUP) << 1;
        QTest::newRow("SIGINT") << int(SIGINT) << 1;
        // Both pending at once (the program stopped meanwhile): the second ends it at once.
        QTest::newRow("SIGTERM and SIGHUP") << int(SIGTERM) << 2;
    }

    void sessionSignalsEndTheProgram()
    {
        QFETCH(int, signalNumber);
        QFETCH(int, count);
        ZRTest::TempHome other;
        const QString lock = lockFileFor(other.path());
        QScopedPointer<QProcess> program(startProgram(other.path(), nullptr));
        QVERIFY(program->waitForStarted(5000));
        QByteArray output;
        // Past initialize(): the handlers are in place once the window's services are.
        QTRY_VERIFY_WITH_TIMEOUT((output += program->readAll()).contains("Db path:")
                                     || program->state() != QProcess::Running,
                                 15000);
        QVERIFY2(program->state() == QProcess::Running, output.constData());
        QTRY_VERIFY_WITH_TIMEOUT(ownerOf(lock) == program->processId(), 10000);
        const pid_t pid = pid_t(program->processId());
        if (count == 1) {
            QCOMPARE(::kill(pid, signalNumber), 0);
        } else {
            QCOMPARE(::kill(pid, SIGSTOP), 0);
            QCOMPARE(::kill(pid, signalNumber), 0);
            QCOMPARE(::kill(pid, SIGHUP), 0);
            QCOMPARE(::kill(pid, SIGCONT), 0);
        }
        QVERIFY(program->waitForFinished(30000));
        output += program->readAll();
        QCOMPARE(program->exitStatus(), QProcess::NormalExit);
        if (count == 1) {
            QCOMPARE(program->exitCode(), 0);
            QVERIFY2(output.contains("MainWindow Destroyed"), output.constData());
            QVERIFY(!QFile::exists(lock));
        } else {
            // Which of the two came second is the system's choice.
            QVERIFY(program->exitCode() == 128 + signalNumber || program->exitCode() == 128 + SIGHUP);
            QVERIFY2(output.contains("the program ends at once"), output.constData());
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
