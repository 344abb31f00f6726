// ctest-labels: tsan
// The read of the 99 factory presets from an emulated device over a real
// pseudo-terminal into a real SQLite file: rows, progress, completion, and
// every way a read can fail or be started again.
#include "zrdatabasemanager.h"
#include "zrfactoryread.h"
#include "zrpresetrows.h"
#include "zr240emulator.h"
#include "zrjson.h"
#include "zrdevicefixture.h"
#include "tbqcommunicator.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
struct Row
{
    int type, bank, index, factModify, level;
    QString name, assign, data;
};

QList<Row> factoryRows(ZRDatabaseManager* store)
{
    QList<Row> rows;
    QSqlQuery q(store->database());
    if (!q.exec(QStringLiteral("SELECT type, bank, presetindex, factmodify, presetvolume, Name, Assign, data "
                               "FROM presets WHERE type=3 ORDER BY id")))
        return rows;
    while (q.next())
        rows << Row{q.value(0).toInt(),    q.value(1).toInt(),    q.value(2).toInt(),   q.value(3).toInt(),
                    q.value(4).toInt(),    q.value(5).toString(), q.value(6).toString(), q.value(7).toString()};
    return rows;
}

QStringList requestedPaths(const ZR240Emulator& emu)
{
    QStringList paths;
    for (const ZR240HostMessage& m : emu.hostMessagesMatching(ZR240Emulator::verbIs(QStringLiteral("rc"))))
        paths << m.path();
    return paths;
}

ZR240Fault faultAt(ZR240Fault::Action action, int slot)
{
    ZR240Fault f;
    f.action = action;
    f.verb = QStringLiteral("rc");
    f.path = QStringLiteral("banks/factory/%1").arg(slot);
    f.count = 1;
    return f;
}
} // namespace

class tst_ZRFactoryRead : public QObject
{
    Q_OBJECT

    ZRDeviceFixture m_device { ZRDeviceFixture::PrivateHome };
    ZRDatabaseManager* m_store = nullptr;

    void checkCompleteCache()
    {
        const QList<Row> rows = factoryRows(m_store);
        QCOMPARE(rows.size(), 99);
        for (int s = 0; s < 99; ++s) {
            const Row& r = rows[s];
            const Json::Value preset = m_device.emu().factoryPreset(s);
            QCOMPARE(r.index, s);
            QCOMPARE(r.bank, s / 3 + 1);
            QCOMPARE(r.assign, QStringLiteral("%1:%2").arg(s / 3 + 1).arg(s + 1));
            QCOMPARE(r.name, QString::fromStdString(preset["name"].asString()));
            QCOMPARE(r.factModify, preset.isMember("FACTMODIFY") ? preset["FACTMODIFY"].asInt() : -1);
            QCOMPARE(r.level, preset.isMember("PRS LEVL") ? preset["PRS LEVL"].asInt() : -1);
            Json::Value stored;
            QVERIFY(ZRJson::parseComplete(r.data.toStdString(), stored));
            QVERIFY(stored == preset);
        }
    }

    // The sync's answer to a partial cache: drop it and read all 99 from slot 0.
    void readAgainFromSlotZero(QSignalSpy& syncId)
    {
        QVERIFY(m_store->deletePresets(3));
        m_device.emu().clearLog();
        m_store->readFromDevice(0, false);
        QTRY_COMPARE_WITH_TIMEOUT(syncId.count(), 1, 30000);
        QCOMPARE(requestedPaths(m_device.emu()).first(), QStringLiteral("banks/factory/0"));
        checkCompleteCache();
    }

private slots:
    void initTestCase()
    {
        m_store = ZRTest::openStore();
        QVERIFY(m_store);
        // Detected as the toolbar meets it: every detection resets the message layer.
        QVERIFY(m_device.start());
    }

    void cleanupTestCase()
    {
        m_device.stop();
        m_store->closeDatabase();
    }

    void init()
    {
        QVERIFY(m_store->deletePresets(3));
        m_device.emu().clearFaults();
        m_device.emu().clearLog();
        m_store->setRequestTimeout(15.0f);
    }

    void fullReadStoresEveryPresetInItsSlot()
    {
        // Names that mean something in SQL or JSON reach the table unchanged.
        Json::Value odd = m_device.emu().factoryPreset(7);
        odd["name"] = "It's \"50%\"; DROP TABLE presets; --";
        odd.removeMember("FACTMODIFY");
        m_device.emu().setFactoryPreset(7, odd);

        QSignalSpy progress(m_store, &ZRDatabaseManager::updateProgressDialog);
        QSignalSpy ui(m_store, &ZRDatabaseManager::updateUI);
        QSignalSpy syncId(m_store, &ZRDatabaseManager::updateSyncId);
        QSignalSpy failed(m_store, &ZRDatabaseManager::loadPresetFailed);
        QSignalSpy finished(m_store->factoryRead(), &ZRFactoryRead::finished);
        QList<int> order; // updateUI then updateSyncId
        connect(m_store, &ZRDatabaseManager::updateUI, this, [&order] { order << 1; });
        connect(m_store, &ZRDatabaseManager::updateSyncId, this, [&order] { order << 2; });

        m_store->readFromDevice(0, false);
        QTRY_COMPARE_WITH_TIMEOUT(syncId.count(), 1, 30000);
        QTest::qWait(100);
        disconnect(m_store, nullptr, this, nullptr);

        QCOMPARE(failed.count(), 0);
        // The read tells its end once and is ready for the next one.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(m_store->factoryRead()->gTotalCounter, 0);
        QCOMPARE(m_store->factoryRead()->gFactoryPresetCounter, 0);
        QCOMPARE(ui.count(), 1);
        QCOMPARE(ui.at(0).at(0).value<QVariant>().toInt(), 0);
        QCOMPARE(order, QList<int>({1, 2}));
        QList<int> percents;
        for (const auto& args : progress)
            percents << args.at(1).toInt();
        QList<int> expected;
        for (int k = 1; k <= 98; ++k)
            expected << k;
        expected << 100;
        QCOMPARE(percents, expected);

        QStringList paths;
        for (int s = 0; s < 99; ++s)
            paths << QStringLiteral("banks/factory/%1").arg(s);
        QCOMPARE(requestedPaths(m_device.emu()), paths);
        checkCompleteCache();
        QCOMPARE(factoryRows(m_store)[7].factModify, -1);
    }

    void interruptedReadStartsFreshAfterReplug()
    {
        QSignalSpy failed(m_store, &ZRDatabaseManager::loadPresetFailed);
        QSignalSpy syncId(m_store, &ZRDatabaseManager::updateSyncId);
        m_device.emu().addFault(faultAt(ZR240Fault::NoAnswer, 40)); // hold the read at slot 40

        m_store->readFromDevice(0, false);
        QVERIFY(m_device.emu().waitForHostMessage(
            ZR240Emulator::verbAndPath(QStringLiteral("rc"), QStringLiteral("banks/factory/40")), 20000));
        m_device.emu().unplug();
        // The loading dialog must hear of it: the read cannot finish.
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 8000);
        QCOMPARE(syncId.count(), 0);

        // Asked again while no device is there: it fails at once rather than hang.
        m_store->readFromDevice(0, false);
        QCOMPARE(failed.count(), 2);

        // Plugged in again, the sync drops the partial cache and reads from slot 0.
        m_device.emu().clearFaults();
        QVERIFY(m_device.emu().replug());
        QVERIFY(m_device.waitConnected(m_device.detections + 1));
        readAgainFromSlotZero(syncId);
        QCOMPARE(failed.count(), 2);
    }

    void readCutByResetWithoutRemovalEndsIt()
    {
        // A reset of the link with no removal before it (a detection told twice, or
        // one held back and replayed) cuts the read's request: the read must end and
        // say so, not wait for an answer that no longer comes.
        m_device.emu().addFault(faultAt(ZR240Fault::NoAnswer, 21));
        QSignalSpy failed(m_store, &ZRDatabaseManager::loadPresetFailed);
        QSignalSpy why(m_store->factoryRead(), &ZRFactoryRead::failed);
        QSignalSpy syncId(m_store, &ZRDatabaseManager::updateSyncId);

        m_store->readFromDevice(0, false);
        QVERIFY(m_device.emu().waitForHostMessage(
            ZR240Emulator::verbAndPath(QStringLiteral("rc"), QStringLiteral("banks/factory/21")), 20000));
        TBQCommunicator::GetInstance()->Reset();
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 8000);
        QCOMPARE(why.at(0).at(0).toString(), QStringLiteral("the link was reset"));
        QCOMPARE(syncId.count(), 0);
        QCOMPARE(requestedPaths(m_device.emu()).size(), 22); // slots 0 to 21, nothing after
        QCOMPARE(factoryRows(m_store).size(), 21);

        // The partial cache is read again from slot 0, as the next connection's sync does.
        m_device.emu().clearFaults();
        readAgainFromSlotZero(syncId);
        QCOMPARE(failed.count(), 1);
    }

    void timeOutReportsFailureAndSendsNoMore()
    {
        m_store->setRequestTimeout(1.0f);
        m_device.emu().addFault(faultAt(ZR240Fault::NoAnswer, 40));
        QSignalSpy failed(m_store, &ZRDatabaseManager::loadPresetFailed);
        QSignalSpy why(m_store->factoryRead(), &ZRFactoryRead::failed);
        QSignalSpy syncId(m_store, &ZRDatabaseManager::updateSyncId);

        m_store->readFromDevice(0, false);
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 20000);
        QCOMPARE(why.count(), 1);
        QCOMPARE(why.at(0).at(0).toString(), QStringLiteral("no reply in time"));
        QTest::qWait(300);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(syncId.count(), 0);
        QCOMPARE(requestedPaths(m_device.emu()).size(), 41); // slots 0 to 40, nothing after
        const QList<Row> rows = factoryRows(m_store);
        QCOMPARE(rows.size(), 40);
        QCOMPARE(rows.last().index, 39);
    }

    void replyWithoutPresetReportsFailure()
    {
        m_device.emu().addFault(faultAt(ZR240Fault::Refuse, 98)); // the 99th reply is a "nack"
        QSignalSpy failed(m_store, &ZRDatabaseManager::loadPresetFailed);
        QSignalSpy why(m_store->factoryRead(), &ZRFactoryRead::failed);
        QSignalSpy finished(m_store->factoryRead(), &ZRFactoryRead::finished);
        QSignalSpy progress(m_store, &ZRDatabaseManager::updateProgressDialog);
        QSignalSpy syncId(m_store, &ZRDatabaseManager::updateSyncId);

        m_store->readFromDevice(0, false);
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 30000);
        QCOMPARE(why.at(0).at(0).toString(), QStringLiteral("a reply without a preset"));
        QCOMPARE(finished.count(), 0);
        QCOMPARE(syncId.count(), 0);
        QCOMPARE(progress.count(), 98);
        QCOMPARE(factoryRows(m_store).size(), 98);
    }
};

QTEST_MAIN(tst_ZRFactoryRead)
#include "tst_zrfactoryread.moc"
