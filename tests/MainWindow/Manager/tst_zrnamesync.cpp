// The name sync as an object of its own: a slot refused or silent once is asked
// again and the sync goes on; a slot that never answers fails it once with the
// slot in its reason; a new start begins afresh and ends once, after its last
// progress, with its counter back at 0; a read the link's reset cuts ends it
// quietly.
// ctest-labels: tsan
#include "zrcommunicationmanager.h"
#include "zrdevicefixture.h"
#include "zrmanagerstate.h"
#include "zrnamesync.h"
#include "zrtransfergate.h"
#include "tbqcommunicator.h"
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

    void aReadRefusedOrUnansweredIsAskedAgain_data()
    {
        QTest::addColumn<int>("action");
        QTest::newRow("refused once") << int(ZR240Fault::Refuse);
        QTest::newRow("unanswered once") << int(ZR240Fault::NoAnswer);
    }

    // One failed read must not leave the store without the device's names.
    void aReadRefusedOrUnansweredIsAskedAgain()
    {
        QFETCH(int, action);
        ZRNameSync* names = m->nameSync();
        QSignalSpy finished(names, &ZRNameSync::finished);
        QSignalSpy failed(names, &ZRNameSync::failed);
        QSignalSpy rows(m, &ZRCommunicationManager::insertRowInDbForPreset);
        const int from = m_device.emu().hostMessageCount();
        const QString path = QStringLiteral("banks/user/0/name");
        m_device.emu().addFault({ ZR240Fault::Action(action), QStringLiteral("rp"), path, 0, 1 });
        m->loadUserPresetNamesFromDevice(0);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size() + failed.size(), 1, 20000);
        QCOMPARE(failed.size(), 0);
        QCOMPARE(rows.size(), ZR::kPresetSlotCount);
        QCOMPARE(rows.at(0).at(1).toInt(), 0);
        QCOMPARE(rows.at(0).at(0).toString(),
                 QString::fromStdString(m_device.emu().userPreset(0)["name"].asString()));
        QCOMPARE(m_device.emu().hostMessagesMatching(ZR240Emulator::verbAndPath(QStringLiteral("rp"), path), from).size(), 2);
        ZRTestManager::waitPumpIdle(m);
    }

    // A read the link's reset ends (a device pulled and plugged back before the
    // read's time-out) is not a read the device left unanswered: the sync ends
    // quietly, with nothing to tell and nothing asked again of the new link.
    void aReadCutByTheLinksResetEndsTheSyncQuietly()
    {
        ZRNameSync* names = m->nameSync();
        QSignalSpy finished(names, &ZRNameSync::finished);
        QSignalSpy failed(names, &ZRNameSync::failed);
        const QString path = QStringLiteral("banks/user/3/name");
        m_device.emu().addFault({ ZR240Fault::NoAnswer, QStringLiteral("rp"), path, 0, 1 });
        const int from = m_device.emu().hostMessageCount();
        m->loadUserPresetNamesFromDevice(0);
        QVERIFY(m_device.emu().waitForHostMessage(ZR240Emulator::verbAndPath(QStringLiteral("rp"), path), 10000,
                                                  nullptr, from));
        TBQCommunicator::GetInstance()->Reset(); // what a new detection does first
        QTRY_COMPARE_WITH_TIMEOUT(ZRTransferGate::instance()->running(), ZRTransferGate::Kind::None, 10000);
        QVERIFY(m_device.settle(600));
        QCOMPARE(names->gUserPresetNameCounter, 0);
        QCOMPARE(failed.size(), 0);
        QCOMPARE(finished.size(), 0);
        QCOMPARE(m_device.emu().hostMessagesMatching(ZR240Emulator::verbAndPath(QStringLiteral("rp"), path), from).size(), 1);
    }

    void failsOnceThenEndsOnce()
    {
        ZRNameSync* names = m->nameSync();
        QSignalSpy progress(names, &ZRNameSync::progress);
        QSignalSpy finished(names, &ZRNameSync::finished);
        QSignalSpy failed(names, &ZRNameSync::failed);

        // Refused on every try: the sync gives up once, naming the slot.
        m_device.emu().addFault({ ZR240Fault::Refuse, QStringLiteral("rp"), QStringLiteral("banks/user/40/name"), 0,
                                  ZRCommunicationManager::kReadRetries + 1 });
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
