// The backup as an object of its own: a failure says why and leaves no file, not
// even a temporary one; a new start begins afresh and ends once, after its last
// progress, with the whole file at the path it names.
// ctest-labels: tsan
#include "zrbackupfile.h"
#include "zrbackuptransfer.h"
#include "zrcommunicationmanager.h"
#include "zrdevicefixture.h"
#include "zrmanagerstate.h"
#include "zrtestenv.h"

#include <QSignalSpy>
#include <QtTest>

class tst_ZRBackupTransfer : public QObject
{
    Q_OBJECT

    ZRDeviceFixture m_device { ZRDeviceFixture::PrivateHome };
    ZRCommunicationManager* m = nullptr;

private slots:
    void initTestCase()
    {
        m = ZRCommunicationManager::getInstance();
        QVERIFY(m_device.start());
    }

    void cleanupTestCase()
    {
        m_device.stop();
        delete ZRCommunicationManager::m_pInstance;
    }

    void failsWithoutAFileThenEndsOnceWithItsFile()
    {
        ZRBackupTransfer* backup = m->backupTransfer();
        const QString folder = m_device.homePath() + QStringLiteral("/Backups");
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/b.zr240b");
        QSignalSpy progress(backup, &ZRBackupTransfer::progress);
        QSignalSpy finished(backup, &ZRBackupTransfer::finished);
        QSignalSpy failed(backup, &ZRBackupTransfer::failed);

        m_device.emu().addFault({ ZR240Fault::Refuse, QStringLiteral("rc"), QStringLiteral("banks/user/30"), 0, 1 });
        m->m_strBackUpFilePath = path;
        m->resetCounter();
        m->backUpPresets(0);
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 20000);
        QVERIFY(failed.at(0).at(0).toString().contains(QLatin1String("30")));
        QCOMPARE(progress.size(), 30);
        QCOMPARE(finished.size(), 0);
        QVERIFY(!backup->isRunning());
        QCOMPARE(backup->gPresetCounter, 0);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
        ZRTestManager::waitPumpIdle(m);

        // Started again it reads from slot 0; when the end is told, the file is already whole.
        progress.clear();
        QByteArray atEnd;
        int progressAtEnd = -1;
        connect(backup, &ZRBackupTransfer::finished, this, [&](const QString& file) {
            atEnd = ZRTest::readFile(file);
            progressAtEnd = progress.size();
        });
        m->backUpPresets(0);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
        disconnect(backup, nullptr, this, nullptr);
        QCOMPARE(finished.at(0).at(0).toString(), path);
        QCOMPARE(progressAtEnd, 99);
        QCOMPARE(progress.last().at(0).toInt(), 100);
        QList<ZRBackupFile::Record> records;
        QVERIFY(ZRBackupFile::parseBackup(atEnd, records));
        QCOMPARE(records.size(), 99);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("b.zr240b") });
        QCOMPARE(failed.size(), 1);
        QVERIFY(!backup->isRunning());
        QTest::qWait(200);
        QCOMPARE(finished.size(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_ZRBackupTransfer)
#include "tst_zrbackuptransfer.moc"
