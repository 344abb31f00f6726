// The restore as an object of its own: a refused backup says why and sends
// nothing; a whole one ends once, after the last slot was taken, with its
// counter left at the last slot.
// ctest-labels: tsan
#include "zrbackupfile.h"
#include "zrcommunicationmanager.h"
#include "zrdatamanager.h"
#include "zrdevicefixture.h"
#include "zrmanagerstate.h"
#include "zrrestoretransfer.h"
#include "zrtestenv.h"

#include <QSignalSpy>
#include <QtTest>

// Feeds one restore object two backups in turn through the manager, first a cut one and then a
// whole one, with an emulated device on the other end. The backup text is built from the
// emulator's own user presets, and the emulator's message log shows what was really sent. Both
// halves share the same signal spies, so the counts of the first carry into the second.
class tst_ZRRestoreTransfer : public QObject
{
    Q_OBJECT

    ZRDeviceFixture m_device { ZRDeviceFixture::PrivateHome };
    ZRCommunicationManager* m = nullptr;

    QByteArray backupOfDevice()
    {
        QByteArray text;
        for (int slot = 0; slot < 99; ++slot)
            text += ZRBackupFile::recordText(m_device.emu().userPreset(slot));
        return text;
    }

    int writesSince(int from)
    {
        return m_device.emu()
            .hostMessagesMatching(ZR240Emulator::verbAndPath(QStringLiteral("ssc"), QStringLiteral("banks/user")), from)
            .size();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(ZRTest::registerBuiltResources());
        ZRDataManager::getInstance()->readPedalInfoFromXML();
        m = ZRCommunicationManager::getInstance();
        QVERIFY(m_device.start());
    }

    void cleanupTestCase()
    {
        m_device.stop();
        delete ZRCommunicationManager::m_pInstance;
    }

    void refusedThenWholeBackup()
    {
        ZRRestoreTransfer* restore = m->restoreTransfer();
        QSignalSpy progress(restore, &ZRRestoreTransfer::progress);
        QSignalSpy finished(restore, &ZRRestoreTransfer::finished);
        QSignalSpy failed(restore, &ZRRestoreTransfer::failed);
        const QByteArray whole = backupOfDevice();

        int from = m_device.emu().hostMessageCount();
        m->resetCounter();
        m->restorePresets(QString::fromUtf8(whole.left(whole.size() - 20)), 0);
        QCOMPARE(failed.size(), 1);
        QVERIFY(!failed.at(0).at(0).toString().isEmpty());
        // Runs the event loop for a moment, so a write queued despite the refusal would reach the
        // emulator before the count is taken.
        QTest::qWait(200);
        QCOMPARE(writesSince(from), 0);
        QCOMPARE(progress.size(), 0);

        int progressAtEnd = -1;
        // Takes the progress count at the moment of finished, since a later look could not tell
        // whether a step came after the end. It captures locals by reference, hence the disconnect
        // below, which leaves the spies connected.
        connect(restore, &ZRRestoreTransfer::finished, this, [&] { progressAtEnd = progress.size(); });
        from = m_device.emu().hostMessageCount();
        m->resetCounter();
        m->restorePresets(QString::fromUtf8(whole), 0);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
        disconnect(restore, nullptr, this, nullptr);
        QCOMPARE(progressAtEnd, 99);
        QCOMPARE(progress.last().at(0).toInt(), 100);
        QCOMPARE(writesSince(from), 99);
        QCOMPARE(restore->gPresetCounter, 99);
        QCOMPARE(failed.size(), 1);
        // Lets the remaining requests be answered first, so a second finished would show.
        ZRTestManager::waitPumpIdle(m);
        QCOMPARE(finished.size(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_ZRRestoreTransfer)
#include "tst_zrrestoretransfer.moc"
