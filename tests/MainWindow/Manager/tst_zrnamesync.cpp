// The name sync as an object of its own: a silent slot fails it once with the
// slot in its reason; a new start begins afresh and ends once, after its last
// progress, with its counter back at 0.
// ctest-labels: tsan
#include "zrcommunicationmanager.h"
#include "zrdevicefixture.h"
#include "zrmanagerstate.h"
#include "zrnamesync.h"
#include "zrtestenv.h"

#include <QSignalSpy>
#include <QtTest>

class tst_ZRNameSync : public QObject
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

    void failsOnceThenEndsOnce()
    {
        ZRNameSync* names = m->nameSync();
        QSignalSpy progress(names, &ZRNameSync::progress);
        QSignalSpy finished(names, &ZRNameSync::finished);
        QSignalSpy failed(names, &ZRNameSync::failed);

        m_device.emu().addFault(
            { ZR240Fault::NoAnswer, QStringLiteral("rp"), QStringLiteral("banks/user/40/name"), 0, 1 });
        m->loadUserPresetNamesFromDevice(0);
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 10000);
        QVERIFY(failed.at(0).at(0).toString().contains(QLatin1String("40")));
        QCOMPARE(progress.size(), 40);
        QCOMPARE(finished.size(), 0);
        QCOMPARE(names->gUserPresetNameCounter, 0);
        ZRTestManager::waitPumpIdle(m);

        progress.clear();
        int progressAtEnd = -1;
        connect(names, &ZRNameSync::finished, this, [&] { progressAtEnd = progress.size(); });
        m->loadUserPresetNamesFromDevice(0);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
        disconnect(names, nullptr, this, nullptr);
        QCOMPARE(progressAtEnd, 99);
        QCOMPARE(progress.last().at(0).toInt(), 100);
        QCOMPARE(names->gUserPresetNameCounter, 0);
        QCOMPARE(failed.size(), 1);
        ZRTestManager::waitPumpIdle(m);
        QCOMPARE(finished.size(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_ZRNameSync)
#include "tst_zrnamesync.moc"
