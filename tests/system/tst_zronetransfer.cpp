// One transfer at a time, through the window: each transfer of the library held
// midway by the device, each act of the user or the device done while it is
// held, and then what every slot, row and message holds once it has ended. A store
// made on the device, whose news alone the device words in more than one form, is
// done in each: told plain or with its slot, with the host's own values and moves
// echoed or not.
// ctest-timeout: 900
// ctest-part: table/5 device gui
// ctest-labels: gui
#include "firmwareupdate.h"
#include "zrbackupfile.h"
#include "zrcommunicationmanager.h"
#include "zrdatabasemanager.h"
#include "zrdevicefixture.h"
#include "zrmainwidget.h"
#include "zrmainwindow.h"
#include "zrmanagerprobe.h"
#include "zrmytoneswidget.h"
#include "zrpresetfile.h"
#include "zrpresetwidget.h"
#include "zrsavenewdialog.h"
#include "zrserialcommunicationthread.h"
#include "zrshellglobals.h"
#include "zrtitlewidget.h"
#include "zrtoolbar.h"
#include "zrtransfergate.h"
#include "zrslowbuild.h"
#include "zrtransfertext.h"
#include "zrwidgetforallpresets.h"
#include "zrtransferchecks.h"
#include "zrwindowhands.h"

#include <QAction>
#include <QElapsedTimer>
#include <QMetaEnum>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QSqlQuery>
#include <QtTest>

namespace {
// Every transfer the gate knows is a row group: a kind added to the gate and not
// taught here fails (holdOf, start and the switch's warnings).
using namespace ZRTransferChecks;
enum class Act { AnotherTransfer, StoreNew, QuickStore, RowClick, Rename, Paste, LevelEdit, Close, DeviceSelect, DeviceStore, DeviceStoreAhead, DeviceSubscribe, Unplug };

// The acts, declared once: each row group takes every act its transfer allows.
const QList<QPair<const char*, Act>> kActs = {
    {"another transfer", Act::AnotherTransfer}, {"Store New", Act::StoreNew},
    {"Quick Store", Act::QuickStore},           {"row click", Act::RowClick},
    {"rename", Act::Rename},                    {"paste", Act::Paste},
    {"level edit", Act::LevelEdit},             {"close", Act::Close},
    {"device selection", Act::DeviceSelect},    {"device store", Act::DeviceStore},
    {"device store ahead", Act::DeviceStoreAhead}, {"device SUBSCRIBE", Act::DeviceSubscribe},
    {"unplug", Act::Unplug}};

// A store made on the device: the only act whose news the device words in more
// than one form, so the only rows taken in each of the device's forms.
bool storeAct(Act act)
{
    return act == Act::DeviceStore || act == Act::DeviceStoreAhead;
}

// The transfers a row group can be, from the gate's own list.
QList<Transfer> gateKinds()
{
    QList<Transfer> kinds;
    const QMetaEnum meta = QMetaEnum::fromType<Transfer>();
    for (int i = 0; i < meta.keyCount(); ++i)
        if (Transfer(meta.value(i)) != Transfer::None)
            kinds << Transfer(meta.value(i));
    return kinds;
}

// A device taking firmware is in its update mode: it neither edits, selects nor
// stores presets meanwhile, and an edit of its edit buffer waits like the rest.
bool actAllowedDuring(Transfer transfer, Act act)
{
    // A store into a slot not read yet differs from one into a slot read only for the backup.
    if (act == Act::DeviceStoreAhead)
        return transfer == Transfer::Backup;
    if (transfer != Transfer::Firmware)
        return true;
    switch (act) {
    case Act::AnotherTransfer:
    case Act::StoreNew:
    case Act::QuickStore:
    case Act::RowClick:
    case Act::Close:
    case Act::Unplug:
        return true;
    default:
        return false;
    }
}

// The slots a device store goes into: one the transfer held at the held slot has
// passed, and one it has still to come to.
const int kSlotPassed = kHeldSlot - 10;
const int kSlotAhead = kHeldSlot + 10;
const char kStoredName[] = "Stored on device";

using ZRWindowHands::answerBox;
using ZRWindowHands::press;

QByteArray flashedSection(ZR240Emulator& emu)
{
    QByteArray written;
    for (const ZREmu::FlashWrite& w : emu.flashWrites())
        if (w.address >= kImageAddress && w.address < kImageAddress + imageSection().size())
            written += w.data;
    return written;
}
} // namespace

Q_DECLARE_METATYPE(Act)

class tst_ZROneTransfer : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settings;

private slots:
    void initTestCase()
    {
        ZRTest::settingsWithoutUpdateChecks(m_settings.path());
    }

    // The one owner: a second transfer is refused while one runs, the same read
    // asked again starts afresh, and what waited runs once at the end, in order,
    // unless its owner went first.
    void gateHoldsOneTransferAndRunsWhatWaitedAtItsEnd()
    {
        ZRTransferGate* gate = ZRTransferGate::instance();
        QSignalSpy changed(gate, &ZRTransferGate::runningChanged);
        QVERIFY(gate->begin(ZRTransferGate::Kind::NameSync));
        QVERIFY(gate->begin(ZRTransferGate::Kind::NameSync));
        QVERIFY(!gate->begin(ZRTransferGate::Kind::Restore));
        QVERIFY(!gate->stoppingNeedsQuestion());
        QStringList ran;
        QObject owner;
        auto* gone = new QObject;
        gate->whenIdle(&owner, QStringLiteral("a"), [&ran] { ran << QStringLiteral("a1"); });
        gate->whenIdle(gone, QStringLiteral("b"), [&ran] { ran << QStringLiteral("b"); });
        gate->whenIdle(&owner, QStringLiteral("a"), [&ran] { ran << QStringLiteral("a2"); });
        gate->whenIdle(&owner, QStringLiteral("c"), [&ran, gate] {
            ran << QStringLiteral("c");
            QVERIFY(gate->begin(ZRTransferGate::Kind::Backup));
        });
        gate->whenIdle(&owner, QStringLiteral("d"), [&ran] { ran << QStringLiteral("d"); });
        delete gone;
        gate->end(ZRTransferGate::Kind::Restore); // not the one running: nothing happens
        QVERIFY(ran.isEmpty());
        gate->end(ZRTransferGate::Kind::NameSync);
        // "c" began a backup: "d" waits for its end.
        QCOMPARE(ran, QStringList({QStringLiteral("a2"), QStringLiteral("c")}));
        QVERIFY(gate->stoppingNeedsQuestion());
        gate->end(ZRTransferGate::Kind::Backup);
        QCOMPARE(ran.last(), QStringLiteral("d"));
        QCOMPARE(gate->running(), ZRTransferGate::Kind::None);
        QCOMPARE(changed.count(), 4);
        gate->whenIdle(&owner, QStringLiteral("e"), [&ran] { ran << QStringLiteral("e"); });
        QCOMPARE(ran.last(), QStringLiteral("e")); // nothing runs: at once
    }

    // Every transfer of the gate is held by the device somewhere and is refused in words.
    void everyTransferHasItsRows()
    {
        const QList<Transfer> kinds = gateKinds();
        QVERIFY(kinds.size() >= 6);
        for (Transfer kind : kinds) {
            const char* name = QMetaEnum::fromType<Transfer>().valueToKey(int(kind));
            QVERIFY2(!holdOf(kind).verb.isEmpty(), name);
            QVERIFY2(!ZRTransferText::busyText(kind).isEmpty(), name);
            QVERIFY2(std::any_of(kActs.cbegin(), kActs.cend(),
                                 [kind](const QPair<const char*, Act>& act) { return actAllowedDuring(kind, act.second); }),
                     name);
        }
    }

    void table_data()
    {
        QTest::addColumn<Transfer>("transfer");
        QTest::addColumn<Act>("act");
        // The device's forms: its chain notifications and stores plain (its own) or
        // with their places and slot; the host's own values and moves echoed or not.
        QTest::addColumn<bool>("rich");
        QTest::addColumn<bool>("echoes");
        for (Transfer transfer : gateKinds())
            for (const auto& act : kActs) {
                if (!actAllowedDuring(transfer, act.second))
                    continue;
                const char* kind = QMetaEnum::fromType<Transfer>().valueToKey(int(transfer));
                if (!storeAct(act.second)) {
                    QTest::addRow("%s, %s", kind, act.first) << transfer << act.second << false << false;
                    continue;
                }
                for (bool rich : {false, true})
                    for (bool echoes : {false, true})
                        QTest::addRow("%s, %s, %s, %s", kind, act.first, rich ? "rich" : "plain",
                                      echoes ? "echoes" : "no echoes")
                            << transfer << act.second << rich << echoes;
            }
    }

    void table()
    {
        QFETCH(Transfer, transfer);
        QFETCH(Act, act);
        QFETCH(bool, rich);
        QFETCH(bool, echoes);
        ZR240Emulator::Options forms;
        forms.device.chainNotesWithPlaces = rich;
        forms.device.storeNotesWithSlot = rich;
        forms.device.notifyHostValues = echoes;
        forms.device.notifyHostMoves = echoes;
        ZRDeviceFixture device { ZRDeviceFixture::PrivateHome, forms };
        QVERIFY(device.plug());
        ZR240Emulator& emu = device.emu();
        const QString restoreFile = device.homePath() + QStringLiteral("/rs.zr240b");
        QVERIFY(writeFile(restoreFile, backupOf(emu, QStringLiteral("Rs"))));
        const QString otherFile = device.homePath() + QStringLiteral("/other.zr240b");
        QVERIFY(writeFile(otherFile, backupOf(emu, QStringLiteral("Ot"))));
        // A backup broken by a store leaves the file it was to replace as it was.
        const QString backupFile = device.homePath() + QStringLiteral("/backup.zr240b");
        const QByteArray oldBackup = backupOf(emu, QStringLiteral("Old"));
        QVERIFY(writeFile(backupFile, oldBackup));

        const bool heldFromStart = transfer == Transfer::NameSync || transfer == Transfer::FactoryRead;
        if (heldFromStart)
            emu.addFault(holdOf(transfer));
        RowWindow row;
        QVERIFY(row.show());
        ZRMainWindow* window = row.get();
        ZRCommunicationManager* manager = ZRCommunicationManager::getInstance();
        if (!heldFromStart) {
            QTRY_COMPARE_WITH_TIMEOUT(ZRDatabaseManager::GetInstance()->countPresets(1), 99, 30000);
            QVERIFY(device.settle(600));
            emu.addFault(holdOf(transfer));
            switch (transfer) {
            case Transfer::Backup:
                gToolBar->startBackupTo(backupFile);
                break;
            case Transfer::Restore:
                gToolBar->startRestoreFrom(restoreFile);
                break;
            case Transfer::Import:
                manager->onImportClicked(QString::fromUtf8(ZRPresetFile::presetFileText(emu.samplePreset("Imported"))));
                break;
            case Transfer::Firmware: {
                // The write the update roads end in, from its image file.
                const QString image = device.homePath() + QStringLiteral("/image.KlvBin");
                QVERIFY(writeFile(image, firmwareImage(kImageAddress, imageSection())));
                ZRSerialCommunicationThread::GetInstance()->setFwFilePath(image);
                QCoreApplication::postEvent(CFirmwareUpdate::instance(),
                                            new QEvent(QEvent::Type(CFirmwareUpdate::WriteFirmwareFile)));
                break;
            }
            case Transfer::NameSync:
            case Transfer::FactoryRead:
            case Transfer::None:
                QFAIL("no start for this transfer");
            }
        }
        QTRY_COMPARE_WITH_TIMEOUT(emu.heldCount(), 1, 30000);
        ZRTransferGate* gate = ZRTransferGate::instance();
        QCOMPARE(gate->running(), transfer);

        // The buttons that start transfers are off, and the window takes no
        // press: the progress dialog is modal to it (the import's box too).
        QAction* restoreAction = nullptr;
        for (QAction* a : gToolBar->actions())
            if (a->text() == QStringLiteral("&Restore"))
                restoreAction = a;
        QVERIFY(restoreAction && !restoreAction->isEnabled());
        // (The import's box, and the firmware write started here without its road's dialog, excepted.)
        QVERIFY(QApplication::activeModalWidget() || transfer == Transfer::Import || transfer == Transfer::Firmware);
        if (QWidget* modal = QApplication::activeModalWidget())
            QVERIFY(modal->parentWidget() && modal->parentWidget()->window() == window);

        const QString busy = ZRTransferText::busyText(transfer);
        const int actedAt = emu.hostMessageCount();
        bool closed = false;
        QObject rowScope; // the row's answers to questions stop with it
        switch (act) {
        case Act::AnotherTransfer:
            gToolBar->startRestoreFrom(otherFile);
            QCOMPARE(told(), busy);
            break;
        case Act::StoreNew:
            // Pressed through the window, the button takes nothing under the modal dialog;
            // a road around it (a key, a prompt's choice) is refused with words.
            press(ZRTitleWidget::getInstance()->m_pStoreNewButton);
            QVERIFY(!window->findChild<ZRSaveNewDialog*>());
            ZRTitleWidget::getInstance()->onSaveNewClicked();
            QVERIFY(!window->findChild<ZRSaveNewDialog*>());
            QCOMPARE(told(), busy);
            break;
        case Act::QuickStore:
            manager->onSavePresetClicked();
            break;
        case Act::RowClick:
            manager->moveToPreset(7, true);
            break;
        case Act::LevelEdit:
            manager->updatePresetLevel(37, manager->askedGeneration());
            break;
        case Act::Rename:
            manager->renamePresetOnDevice(QStringLiteral("Renamed"), -1);
            break;
        case Act::Paste:
            manager->copyDeviceDataForPasting();
            manager->pastePreset(12, manager->askedGeneration());
            break;
        case Act::Close:
            if (gate->stoppingNeedsQuestion()) {
                // Asked, and told to wait: the window closes itself at the transfer's end.
                answerBox(&rowScope, ZRTransferText::stopText(transfer), QStringLiteral("Wait"));
                QVERIFY(!window->close());
                QVERIFY(window->isVisible());
            } else {
                QVERIFY(window->close());
                closed = true;
            }
            break;
        case Act::DeviceSelect:
            QVERIFY(emu.selectPresetOnDevice(true, 4));
            break;
        case Act::DeviceStore:
        case Act::DeviceStoreAhead:
            // The backup's file and the library must show what was stored, under a name of its own.
            if (transfer == Transfer::Backup)
                QVERIFY(emu.setDeviceValue(QStringLiteral("preset/name"), Json::Value(kStoredName)));
            QVERIFY(emu.storePresetOnDevice(act == Act::DeviceStore ? kSlotPassed : kSlotAhead));
            break;
        case Act::DeviceSubscribe:
            // A name changed unheard first: only the names read again afterwards show it.
            emu.setPresetName(true, 3, QStringLiteral("Resubscribed"));
            emu.requestResubscribe();
            break;
        case Act::Unplug:
            // The factory read's failure asks to relaunch in a box of its own.
            answerBox(&rowScope, QStringLiteral("Loading Presets from the device failed."), QStringLiteral("OK"));
            emu.unplug();
            QTRY_VERIFY_WITH_TIMEOUT(!gToolBar->isConnected(), 8000);
            break;
        }
        // The act did not end the transfer, nor began another (an unplug ends it
        // when the device's going reaches it, whenever that is).
        if (act != Act::Unplug)
            QCOMPARE(gate->running(), closed ? ZRTransferGate::Kind::None : transfer);
        // Nothing but the transfer itself wrote a stored slot while it held them.
        const auto slotWrite = [](const ZR240HostMessage& m) {
            return m.path().startsWith(QLatin1String("banks/")) && m.verb() != QLatin1String("rp")
                && m.verb() != QLatin1String("rc");
        };
        // A transfer that does not write the edit buffer leaves it to the user: an
        // edit asked while it runs reaches the device before it ends, not after.
        // (An import writes the edit buffer itself.)
        if (act == Act::LevelEdit && transfer != Transfer::Import) {
            QVERIFY(emu.waitForHostMessage(
                ZR240Emulator::verbAndPath(QStringLiteral("sp"), QStringLiteral("preset/PRS LEVL")), 60000, nullptr,
                actedAt));
            QCOMPARE(gate->running(), transfer);
        }
        if (transfer != Transfer::Restore)
            QCOMPARE(emu.hostMessagesMatching(slotWrite, actedAt).size(), 0);
        emu.releaseHeld();

        if (closed || act == Act::Close) {
            QTRY_VERIFY_WITH_TIMEOUT(!row.get() || !row.get()->isVisible(), 60000);
            if (transfer == Transfer::Restore) {
                for (int slot = 0; slot < 99; ++slot)
                    QCOMPARE(deviceName(emu, slot), QStringLiteral("Rs%1").arg(slot));
            }
            QVERIFY(gate->running() == ZRTransferGate::Kind::None);
            return;
        }
        if (act == Act::DeviceSubscribe)
            QVERIFY(emu.waitForHostMessage(
                ZR240Emulator::verbAndPath(QStringLiteral("rp"), QStringLiteral("banks/user/0/name")), 60000, nullptr,
                actedAt));
        // After an unplug the next connection reads every name and factory preset again.
        constexpr int kWholeReadMs = 60000 * ZRTest::kSlowBuild;
        if (act == Act::Unplug) {
            QTRY_COMPARE_WITH_TIMEOUT(gate->running(), ZRTransferGate::Kind::None, kWholeReadMs);
            emu.clearFaults();
            // A write cut midway leaves the device in its update mode, which the update
            // roads' own tests walk; here it comes back with the firmware it had.
            if (transfer == Transfer::Firmware)
                emu.setState(0);
            // Quiet alone does not tell the new connection's chain has ended: between
            // two of its steps nothing is asked for a moment (a reply taken off the
            // wire whose handler has not yet run), and on a loaded machine a settling
            // can fall into that moment. The names sync is the chain's last step.
            QList<Transfer> begun;
            QObject watching;
            connect(gate, &ZRTransferGate::runningChanged, &watching, [&begun, gate](bool running) {
                if (running)
                    begun << gate->running();
            });
            QVERIFY(emu.replug());
            QTRY_VERIFY_WITH_TIMEOUT(gToolBar->isConnected(), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(begun.contains(Transfer::NameSync) && gate->running() == Transfer::None,
                                     kWholeReadMs);
        }
        QVERIFY(settledWithNoTransfer(device, kWholeReadMs));
        QTRY_VERIFY_WITH_TIMEOUT(restoreAction->isEnabled(), 10000);
        if (transfer == Transfer::Restore && act != Act::Unplug && act != Act::DeviceStore) {
            for (int slot = 0; slot < 99; ++slot)
                QCOMPARE(deviceName(emu, slot), QStringLiteral("Rs%1").arg(slot));
        }
        if (transfer == Transfer::Firmware && act != Act::Unplug)
            QCOMPARE(flashedSection(emu), imageSection());
        if (transfer == Transfer::Backup && storeAct(act)) {
            const int stored = act == Act::DeviceStore ? kSlotPassed : kSlotAhead;
            QCOMPARE(deviceName(emu, stored), QString::fromLatin1(kStoredName));
            if (act == Act::DeviceStore) {
                // The file would hold the slot's preset from before the store: none is written.
                QTRY_COMPARE_WITH_TIMEOUT(told(),
                    QStringLiteral("Presets back up failed.\nA preset was stored on the device into user preset %1, "
                                   "which the backup had already read.").arg(kSlotPassed + 1),
                    10000);
                QCOMPARE(ZRTest::readFile(backupFile), oldBackup);
            } else {
                // Read after the store, the slot is in the file as it is now.
                QTRY_VERIFY_WITH_TIMEOUT(ZRTest::readFile(backupFile) != oldBackup, 10000);
                QList<ZRBackupFile::Record> records;
                QVERIFY(ZRBackupFile::parseBackup(ZRTest::readFile(backupFile), records));
                QCOMPARE(records.size(), 99);
                QCOMPARE(records.at(stored).preset, emu.userPreset(stored));
                QVERIFY(!told().startsWith(QStringLiteral("Presets back up failed.")));
            }
        }
        checkRowsEqualDevice(emu);
    }
};

QTEST_MAIN(tst_ZROneTransfer)
#include "tst_zronetransfer.moc"
