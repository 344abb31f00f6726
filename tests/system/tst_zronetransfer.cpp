// One transfer at a time, through the window: each transfer of the library held
// midway by the device, each act of the user or the device done while it is
// held, and then what every slot, row and message holds once it has ended.
// ctest-timeout: 900
// ctest-part: table/3 device gui
// ctest-labels: gui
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
#include "zrshellglobals.h"
#include "zrtitlewidget.h"
#include "zrtoolbar.h"
#include "zrtransfergate.h"
#include "zrwidgetforallpresets.h"
#include "zrwindowhands.h"

#include <QAction>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QSqlQuery>
#include <QtTest>

namespace {
enum class Transfer { NameSync, FactoryRead, Backup, Restore, Import };
enum class Act { AnotherTransfer, StoreNew, QuickStore, RowClick, Rename, Paste, LevelEdit, Close, DeviceSelect, DeviceStore, Unplug };

const int kHeldSlot = 30;

using ZRWindowHands::answerBox;
using ZRWindowHands::press;

// The names of the user rows as the store holds them, in the order of their rows, and their slots in `order`.
QStringList storedUserNames(QList<int>* order)
{
    QStringList names;
    QSqlQuery q(ZRDatabaseManager::GetInstance()->database());
    if (!q.exec(QStringLiteral("SELECT presetindex, Name FROM presets WHERE type=1 ORDER BY rowid")))
        return names;
    while (q.next()) {
        order->append(q.value(0).toInt());
        names.append(q.value(1).toString());
    }
    return names;
}

QString deviceName(ZR240Emulator& emu, int slot)
{
    return QString::fromStdString(emu.userPreset(slot)["name"].asString());
}

// Every user row, in the store and in the panel, names what the device holds in its
// slot, in slot order; the panel's row of the slot on show may name the edit
// buffer instead (a rename not stored yet).
void checkRowsEqualDevice(ZR240Emulator& emu)
{
    QList<int> order;
    QStringList names;
    QTRY_VERIFY_WITH_TIMEOUT((order.clear(), names = storedUserNames(&order), names.size() == 99), 30000);
    for (int slot = 0; slot < 99; ++slot) {
        QCOMPARE(order.at(slot), slot);
        QCOMPARE(names.at(slot), deviceName(emu, slot));
    }
    ZRWidgetForAllPresets* panel = ZRMyTonesWidget::getInstance()->m_pUserPresetsWidget;
    for (int slot = 0; slot < 99; ++slot) {
        ZRPresetWidget* row = panel->rowOf(slot);
        QVERIFY2(row, qPrintable(QStringLiteral("no row for slot %1").arg(slot)));
        QStringList names { deviceName(emu, slot) };
        if (ZRCommunicationManager::getInstance()->holdsUserSlot(slot))
            names << QString::fromStdString(emu.currentPreset()["name"].asString());
        QTRY_VERIFY2_WITH_TIMEOUT(names.contains(row->shownName()),
                                  qPrintable(QStringLiteral("slot %1 shows %2, not %3")
                                                 .arg(slot)
                                                 .arg(row->shownName(), names.join(QStringLiteral(" or ")))),
                                  5000);
    }
}

// What the information box shows now; "" when it is not up.
QString told()
{
    QMessageBox* box = ZRMainWidget::getInstance()->m_pMessageBox;
    return box && box->isVisible() ? box->text() : QString();
}

QByteArray backupOf(ZR240Emulator& emu, const QString& prefix)
{
    QByteArray text;
    for (int slot = 0; slot < 99; ++slot)
        text += ZRBackupFile::recordText(emu.samplePreset(prefix + QString::number(slot), slot % 3));
    return text;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The fault that holds `transfer` at its step for the held slot.
ZR240Fault holdOf(Transfer transfer)
{
    switch (transfer) {
    case Transfer::NameSync:
        return {ZR240Fault::Hold, "rp", QStringLiteral("banks/user/%1/name").arg(kHeldSlot), 0, 1};
    case Transfer::FactoryRead:
        return {ZR240Fault::Hold, "rc", QStringLiteral("banks/factory/%1").arg(kHeldSlot), 0, 1};
    case Transfer::Backup:
        return {ZR240Fault::Hold, "rc", QStringLiteral("banks/user/%1").arg(kHeldSlot), 0, 1};
    case Transfer::Restore:
        return {ZR240Fault::Hold, "ssc", QStringLiteral("banks/user"), 0, 1};
    case Transfer::Import:
        return {ZR240Fault::Hold, "ssc", QString(), 0, 1};
    }
    return {};
}

ZRTransferGate::Kind kindOf(Transfer transfer)
{
    switch (transfer) {
    case Transfer::NameSync: return ZRTransferGate::Kind::NameSync;
    case Transfer::FactoryRead: return ZRTransferGate::Kind::FactoryRead;
    case Transfer::Backup: return ZRTransferGate::Kind::Backup;
    case Transfer::Restore: return ZRTransferGate::Kind::Restore;
    case Transfer::Import: return ZRTransferGate::Kind::Import;
    }
    return ZRTransferGate::Kind::None;
}
} // namespace

Q_DECLARE_METATYPE(Transfer)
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

    void table_data()
    {
        QTest::addColumn<Transfer>("transfer");
        QTest::addColumn<Act>("act");
        const QList<QPair<const char*, Transfer>> transfers = {
            {"names sync", Transfer::NameSync}, {"factory read", Transfer::FactoryRead},
            {"backup", Transfer::Backup},        {"restore", Transfer::Restore},
            {"import", Transfer::Import}};
        const QList<QPair<const char*, Act>> acts = {
            {"another transfer", Act::AnotherTransfer}, {"Store New", Act::StoreNew},
            {"Quick Store", Act::QuickStore},           {"row click", Act::RowClick},
            {"rename", Act::Rename},                    {"paste", Act::Paste},
            {"level edit", Act::LevelEdit},             {"close", Act::Close},
            {"device selection", Act::DeviceSelect},    {"device store", Act::DeviceStore},
            {"unplug", Act::Unplug}};
        for (const auto& transfer : transfers)
            for (const auto& act : acts)
                QTest::addRow("%s, %s", transfer.first, act.first) << transfer.second << act.second;
    }

    void table()
    {
        QFETCH(Transfer, transfer);
        QFETCH(Act, act);
        ZRDeviceFixture device { ZRDeviceFixture::PrivateHome };
        QVERIFY(device.plug());
        ZR240Emulator& emu = device.emu();
        const QString restoreFile = device.homePath() + QStringLiteral("/rs.zr240b");
        QVERIFY(writeFile(restoreFile, backupOf(emu, QStringLiteral("Rs"))));
        const QString otherFile = device.homePath() + QStringLiteral("/other.zr240b");
        QVERIFY(writeFile(otherFile, backupOf(emu, QStringLiteral("Ot"))));

        const bool heldFromStart = transfer == Transfer::NameSync || transfer == Transfer::FactoryRead;
        if (heldFromStart)
            emu.addFault(holdOf(transfer));
        auto* window = new ZRMainWindow(nullptr);
        QPointer<ZRMainWindow> alive(window);
        // However the row ends, its window goes before its device; edits not stored
        // (a rename's) are left unstored when the close asks.
        QObject closing;
        const auto closeAtEnd = qScopeGuard([&alive, &closing] {
            if (QMessageBox* box = ZRMainWidget::m_pInstance ? ZRMainWidget::m_pInstance->m_pMessageBox : nullptr)
                box->accept();
            answerBox(&closing, QStringLiteral("The user preset has been"), QStringLiteral("No"));
            if (alive)
                alive->close();
            delete alive.data();
        });
        window->showSplash(QString(), true);
        window->initialize();
        QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), 8000);
        ZRCommunicationManager* manager = ZRCommunicationManager::getInstance();
        if (!heldFromStart) {
            QTRY_COMPARE_WITH_TIMEOUT(ZRDatabaseManager::GetInstance()->countPresets(1), 99, 30000);
            QVERIFY(device.settle(600));
            emu.addFault(holdOf(transfer));
            if (transfer == Transfer::Backup)
                gToolBar->startBackupTo(device.homePath() + QStringLiteral("/backup.zr240b"));
            else if (transfer == Transfer::Restore)
                gToolBar->startRestoreFrom(restoreFile);
            else
                manager->onImportClicked(QString::fromUtf8(ZRPresetFile::presetFileText(emu.samplePreset("Imported"))));
        }
        QTRY_COMPARE_WITH_TIMEOUT(emu.heldCount(), 1, 30000);
        ZRTransferGate* gate = ZRTransferGate::instance();
        QCOMPARE(gate->running(), kindOf(transfer));

        // The buttons that start transfers are off, and the window takes no
        // press: the progress dialog is modal to it (the import's box too).
        QAction* restoreAction = nullptr;
        for (QAction* a : gToolBar->actions())
            if (a->text() == QStringLiteral("&Restore"))
                restoreAction = a;
        QVERIFY(restoreAction && !restoreAction->isEnabled());
        QVERIFY(QApplication::activeModalWidget() || transfer == Transfer::Import);
        if (QWidget* modal = QApplication::activeModalWidget())
            QVERIFY(modal->parentWidget() && modal->parentWidget()->window() == window);

        const QString busy = ZRTransferGate::busyText(kindOf(transfer));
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
                answerBox(&rowScope, ZRTransferGate::stopText(kindOf(transfer)), QStringLiteral("Wait"));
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
            QVERIFY(emu.storePresetOnDevice(kHeldSlot - 10));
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
            QCOMPARE(gate->running(), closed ? ZRTransferGate::Kind::None : kindOf(transfer));
        // Nothing but the transfer itself wrote a stored slot while it held them.
        const auto slotWrite = [](const ZR240HostMessage& m) {
            return m.path().startsWith(QLatin1String("banks/")) && m.verb() != QLatin1String("rp")
                && m.verb() != QLatin1String("rc");
        };
        if (transfer != Transfer::Restore)
            QCOMPARE(emu.hostMessagesMatching(slotWrite, actedAt).size(), 0);
        emu.releaseHeld();
        // An edit of the edit buffer asked during a transfer reaches the device, at
        // the latest once the transfer has ended. (A restore and an import end with
        // another preset in the edit buffer.)
        if (act == Act::LevelEdit && transfer != Transfer::Restore && transfer != Transfer::Import)
            QVERIFY(emu.waitForHostMessage(
                ZR240Emulator::verbAndPath(QStringLiteral("sp"), QStringLiteral("preset/PRS LEVL")), 60000, nullptr,
                actedAt));

        if (closed || act == Act::Close) {
            QTRY_VERIFY_WITH_TIMEOUT(!alive || !alive->isVisible(), 60000);
            if (transfer == Transfer::Restore) {
                for (int slot = 0; slot < 99; ++slot)
                    QCOMPARE(deviceName(emu, slot), QStringLiteral("Rs%1").arg(slot));
            }
            QVERIFY(gate->running() == ZRTransferGate::Kind::None);
            return;
        }
        if (act == Act::Unplug) {
            QTRY_COMPARE_WITH_TIMEOUT(gate->running(), ZRTransferGate::Kind::None, 30000);
            emu.clearFaults();
            QVERIFY(emu.replug());
            QTRY_VERIFY_WITH_TIMEOUT(gToolBar->isConnected(), 10000);
        }
        QTRY_COMPARE_WITH_TIMEOUT(gate->running(), ZRTransferGate::Kind::None, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(device.settle(600) && gate->running() == ZRTransferGate::Kind::None, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(restoreAction->isEnabled(), 10000);
        if (transfer == Transfer::Restore && act != Act::Unplug && act != Act::DeviceStore) {
            for (int slot = 0; slot < 99; ++slot)
                QCOMPARE(deviceName(emu, slot), QStringLiteral("Rs%1").arg(slot));
        }
        checkRowsEqualDevice(emu);
    }
};

QTEST_MAIN(tst_ZROneTransfer)
#include "tst_zronetransfer.moc"
