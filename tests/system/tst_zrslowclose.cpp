// The close right after a store on a device that answers each request late
// (5.5 s): the close waits for what was sent and queued until it is answered,
// so the store reaches the slot before the goodbye. Store New (the name, then
// the copy into the slot), Quick Store and a paste.
// ctest-timeout: 300
// ctest-labels: gui
#include "zrcommunicationmanager.h"
#include "zrdatabasemanager.h"
#include "zrdevicefixture.h"
#include "zrmainwindow.h"
#include "zrtransferchecks.h"

#include <QtTest>

namespace {
using namespace ZRTransferChecks;

const int kSlowAnswerMs = 5500;
const int kShownSlot = 5;
const int kTargetSlot = 70;

enum class Store { New, Quick, Paste };
} // namespace

Q_DECLARE_METATYPE(Store)

class tst_ZRSlowClose : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settings;

private slots:
    void initTestCase()
    {
        ZRTest::settingsWithoutUpdateChecks(m_settings.path());
    }

    void closeWaitsForTheStore_data()
    {
        QTest::addColumn<Store>("store");
        QTest::newRow("Store New") << Store::New;
        QTest::newRow("Quick Store") << Store::Quick;
        QTest::newRow("paste") << Store::Paste;
    }

    void closeWaitsForTheStore()
    {
        QFETCH(Store, store);
        ZRDeviceFixture device { ZRDeviceFixture::PrivateHome };
        QVERIFY(device.plug());
        ZR240Emulator& emu = device.emu();
        RowWindow row;
        QVERIFY(row.show());
        QTRY_COMPARE_WITH_TIMEOUT(ZRDatabaseManager::GetInstance()->countPresets(1), 99, 30000);
        QVERIFY(device.settle(600));
        ZRCommunicationManager* manager = ZRCommunicationManager::getInstance();
        manager->moveToPreset(kShownSlot, true);
        manager->getCurrentPreset();
        QVERIFY(device.settle(600));
        QTRY_COMPARE_WITH_TIMEOUT(manager->m_strPresetIndex, QString::number(kShownSlot), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(manager->modelShowsEditBuffer(), 10000);

        emu.setReplyLatency(kSlowAnswerMs);
        QString expected;
        int slot = kTargetSlot;
        switch (store) {
        case Store::New:
            expected = QStringLiteral("Fresh");
            manager->onSaveNewClicked(kTargetSlot, expected);
            break;
        case Store::Quick:
            // The edit buffer differs from the slot: the store copies it there.
            expected = QStringLiteral("Edited");
            QVERIFY(emu.setDeviceValue(QStringLiteral("preset/name"), Json::Value("Edited")));
            manager->setDirtyFlag();
            manager->onSavePresetClicked();
            slot = kShownSlot;
            break;
        case Store::Paste:
            expected = deviceName(emu, kShownSlot);
            manager->copyDeviceDataForPasting();
            manager->pastePreset(kTargetSlot, manager->askedGeneration());
            break;
        }
        QVERIFY(deviceName(emu, slot) != expected);
        QObject scope;
        ZRWindowHands::answerBox(&scope, QStringLiteral("The user preset has been"), QStringLiteral("No"));
        QVERIFY(row.get()->close());
        // The store went whole before the goodbye, and the goodbye after it.
        QCOMPARE(deviceName(emu, slot), expected);
        QTRY_VERIFY_WITH_TIMEOUT(!emu.isSubscribed(), 10000);
        emu.setReplyLatency(0);
    }
};

QTEST_MAIN(tst_ZRSlowClose)
#include "tst_zrslowclose.moc"
