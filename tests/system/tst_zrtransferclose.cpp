// The window's close and the device's going while one transfer holds the device:
// each transfer held midway by the device, the close answered each way (wait and
// the transfer then finishes or fails; stop, then cancel at the unsaved edits;
// stop with nothing unsaved), and the device unplugged midway and plugged back
// or left out. Every row then checks the device's slots, the store's rows, the
// panel, that the window takes input again, and that a failure's words stay on
// screen until the user answers them.
// ctest-timeout: 900
// ctest-part: table/2 device gui
// ctest-labels: gui
#include "firmwareupdate.h"
#include "zrbackupfile.h"
#include "zrcommunicationmanager.h"
#include "zrdatabasemanager.h"
#include "zrdevicefixture.h"
#include "zrmainwidget.h"
#include "zrmainwindow.h"
#include "zrmytoneswidget.h"
#include "zrpresetwidget.h"
#include "zrserialcommunicationthread.h"
#include "zrsharedflags.h"
#include "zrshellglobals.h"
#include "zrslowbuild.h"
#include "zrtoolbar.h"
#include "zrtransfergate.h"
#include "zrtransfertext.h"
#include "zrwidgetforallpresets.h"
#include "zrtransferchecks.h"
#include "zrwindowhands.h"

#include <QAction>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QMetaEnum>
#include <QPointer>
#include <QProgressDialog>
#include <QSqlQuery>
#include <QtTest>

namespace {
using namespace ZRTransferChecks;

// What the user or the device does while the transfer is held.
enum class Act {
    WaitFinishes,   // close, "Wait", and the transfer finishes
    WaitSyncQueued, // close, "Wait", and a names sync queued behind the transfer begins at its finish
    WaitSyncBegun,  // close, the transfer finishes and a names sync begins while asked, then "Wait"
    WaitRefused,    // close, "Wait", and the device refuses the next step
    WaitUnanswered, // close, "Wait", and the next step is never answered
    WaitUnplugged,  // close, "Wait", and the device goes (and comes back)
    StopThenCancel, // close, "Stop and Close", then "Cancel" at the unsaved edits
    StopNoEdits,    // close, "Stop and Close", nothing unsaved
    StopStoreFails, // close, "Stop and Close", "Quick Store", which the device refuses
    CancelAtEdits,  // close of a transfer stopped unasked, "Cancel" at the unsaved edits
    Replug,         // the device goes and comes back
    LeftOut,        // the device goes for good
};

using ZRWindowHands::answerBox;

// The step after the held one, failing as `action` says.
ZR240Fault nextStepFails(Transfer transfer, ZR240Fault::Action action)
{
    switch (transfer) {
    case Transfer::Backup:
        return {action, "rc", QStringLiteral("banks/user/%1").arg(kHeldSlot + 1), 0, -1};
    case Transfer::Restore:
        return {action, "ssc", QStringLiteral("banks/user"), 0, -1};
    default:
        return {action, "wf", QString(), 0, -1};
    }
}

// The words a failure of `transfer` is told in; "" where the transfer tells none
// here (a firmware write started without its road's dialog, the reads).
QString failureWords(Transfer transfer)
{
    switch (transfer) {
    case Transfer::Backup:
        return QStringLiteral("Presets back up failed.");
    case Transfer::Restore:
        return QStringLiteral("Restoring presets failed.");
    default:
        return QString();
    }
}

} // namespace

Q_DECLARE_METATYPE(Act)

class tst_ZRTransferClose : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settings;

private slots:
    void initTestCase()
    {
        ZRTest::settingsWithoutUpdateChecks(m_settings.path());
    }

    // A step that waits for a transfer to finish runs after finish() and is dropped by
    // an unfinished end(), while a step waiting for any end runs after both.
    void gateRunsWhatWaitedForSuccessOnlyAfterIt()
    {
        ZRTransferGate* gate = ZRTransferGate::instance();
        QObject owner;
        QStringList ran;
        for (bool finished : {true, false}) {
            ran.clear();
            QVERIFY(gate->begin(Transfer::Restore));
            gate->whenFinished(&owner, QStringLiteral("close"), [&ran] { ran << QStringLiteral("close"); });
            gate->whenIdle(&owner, QStringLiteral("chain"), [&ran] { ran << QStringLiteral("chain"); });
            if (finished)
                gate->finish(Transfer::Restore);
            else
                gate->end(Transfer::Restore);
            QCOMPARE(ran, finished ? QStringList({QStringLiteral("close"), QStringLiteral("chain")})
                                   : QStringList({QStringLiteral("chain")}));
            // A dropped step does not come back at the next transfer's success.
            QVERIFY(gate->begin(Transfer::Backup));
            gate->finish(Transfer::Backup);
            QCOMPARE(ran.count(QStringLiteral("close")), finished ? 1 : 0);
        }
    }

    // What waited for a transfer's success runs at its finish even when a step
    // before it began another transfer; the other's end does not run it again.
    void gateRunsWhatWaitedForSuccessBehindATransferBegunFirst()
    {
        ZRTransferGate* gate = ZRTransferGate::instance();
        QObject owner;
        QStringList ran;
        QVERIFY(gate->begin(Transfer::Restore));
        gate->whenIdle(&owner, QStringLiteral("names"), [&ran, gate] {
            ran << QStringLiteral("names");
            QVERIFY(gate->begin(Transfer::NameSync));
        });
        gate->whenFinished(&owner, QStringLiteral("close"), [&ran] { ran << QStringLiteral("close"); });
        gate->whenIdle(&owner, QStringLiteral("chain"), [&ran] { ran << QStringLiteral("chain"); });
        gate->finish(Transfer::Restore);
        QCOMPARE(ran, QStringList({QStringLiteral("names"), QStringLiteral("close")}));
        QCOMPARE(gate->running(), Transfer::NameSync);
        // A step asked for during the names sync waits for the names sync's own finish.
        gate->whenFinished(&owner, QStringLiteral("after names"), [&ran] { ran << QStringLiteral("after names"); });
        gate->end(Transfer::NameSync);
        QCOMPARE(ran, QStringList({QStringLiteral("names"), QStringLiteral("close"), QStringLiteral("chain")}));
        QCOMPARE(gate->running(), Transfer::None);
    }

    void table_data()
    {
        QTest::addColumn<Transfer>("transfer");
        QTest::addColumn<Act>("act");
        const auto add = [](Transfer transfer, const char* act, Act what) {
            QTest::addRow("%s, %s", QMetaEnum::fromType<Transfer>().valueToKey(int(transfer)), act) << transfer << what;
        };
        for (Transfer transfer : {Transfer::Backup, Transfer::Restore, Transfer::Firmware}) {
            add(transfer, "wait, finishes", Act::WaitFinishes);
            // "Wait" was for this transfer: a names sync that begins after it stops as in every close.
            if (transfer == Transfer::Restore)
                add(transfer, "wait, names sync queued behind", Act::WaitSyncQueued);
            if (transfer == Transfer::Backup)
                add(transfer, "wait after it finished, names sync begun", Act::WaitSyncBegun);
            add(transfer, "wait, refused", Act::WaitRefused);
            // A firmware block unanswered is sent again for most of a minute: its
            // failure's road is the refused one's.
            if (transfer != Transfer::Firmware)
                add(transfer, "wait, unanswered", Act::WaitUnanswered);
            add(transfer, "wait, unplugged", Act::WaitUnplugged);
            add(transfer, "stop, cancel at edits", Act::StopThenCancel);
            add(transfer, "stop, no edits", Act::StopNoEdits);
        }
        // The close stopped the restore and then did not happen: the restore ends as its failures end.
        add(Transfer::Restore, "stop, store refused", Act::StopStoreFails);
        for (Transfer transfer : {Transfer::NameSync, Transfer::FactoryRead})
            add(transfer, "cancel at edits", Act::CancelAtEdits);
        for (Transfer transfer : {Transfer::NameSync, Transfer::Backup, Transfer::Restore, Transfer::Firmware}) {
            add(transfer, "unplugged, back", Act::Replug);
            add(transfer, "unplugged, left out", Act::LeftOut);
        }
    }

    void table()
    {
        QFETCH(Transfer, transfer);
        QFETCH(Act, act);
        ZRDeviceFixture device { ZRDeviceFixture::PrivateHome };
        QVERIFY(device.plug());
        ZR240Emulator& emu = device.emu();
        const TransferFiles files(device);
        QVERIFY(files.written);
        const QString& restoreFile = files.restore;
        const QString& backupFile = files.backup;
        const QByteArray& oldBackup = files.oldBackup;

        // The update road's dialog clears what a finished write of an earlier row left set.
        m_bIsFirmwareUpdateDone = false;
        const bool heldFromStart = transfer == Transfer::NameSync || transfer == Transfer::FactoryRead;
        if (heldFromStart)
            emu.addFault(holdOf(transfer));
        RowWindow row;
        QVERIFY(row.show());
        ZRMainWindow* window = row.get();
        if (!heldFromStart) {
            QTRY_COMPARE_WITH_TIMEOUT(ZRDatabaseManager::GetInstance()->countPresets(1), 99, 30000);
            QVERIFY(device.settle(600));
            if (act == Act::StopStoreFails) {
                // A user preset on show, so that the close offers to store it.
                ZRCommunicationManager::getInstance()->moveToPreset(5, true);
                QVERIFY(device.settle(600));
            }
            emu.addFault(holdOf(transfer));
            if (transfer == Transfer::Backup) {
                gToolBar->startBackupTo(backupFile);
            } else if (transfer == Transfer::Restore) {
                gToolBar->startRestoreFrom(restoreFile);
            } else {
                const QString image = device.homePath() + QStringLiteral("/image.KlvBin");
                QVERIFY(writeFile(image, firmwareImage(kImageAddress, imageSection())));
                ZRSerialCommunicationThread::GetInstance()->setFwFilePath(image);
                QCoreApplication::postEvent(CFirmwareUpdate::instance(),
                                            new QEvent(QEvent::Type(CFirmwareUpdate::WriteFirmwareFile)));
            }
        }
        QTRY_COMPARE_WITH_TIMEOUT(emu.heldCount(), 1, 30000);
        ZRTransferGate* gate = ZRTransferGate::instance();
        QCOMPARE(gate->running(), transfer);
        QPointer<QProgressDialog> loadingNames = ZRMainWidget::getInstance()->m_pUserPresetNamesDialog;
        QPointer<QProgressDialog> loadingFactory = ZRMainWidget::getInstance()->m_pLoadingPresetsDialog;

        QObject rowScope;
        const QString stopText = ZRTransferText::stopText(transfer);
        const QString editsText = QStringLiteral("The user preset has been");
        const auto markEdited = [] {
            ZRDeviceData* model = ZRCommunicationManager::getInstance()->m_pDeviceData;
            QVERIFY(model);
            model->isDirty = true;
        };
        const bool waits = act == Act::WaitFinishes || act == Act::WaitRefused || act == Act::WaitUnanswered
            || act == Act::WaitUnplugged || act == Act::WaitSyncQueued;
        QList<Transfer> begunAfter;
        connect(gate, &ZRTransferGate::runningChanged, &rowScope, [&begunAfter, gate](bool running) {
            if (running)
                begunAfter << gate->running();
        });
        if (act == Act::WaitSyncQueued) {
            // The names are to be read again, as after a store on the device the
            // program cannot learn during a restore: the sync waits for the restore's end.
            ZRCommunicationManager::getInstance()->loadUserPresetNamesFromDevice(0);
            QCOMPARE(gate->running(), Transfer::Restore);
        }
        if (act == Act::WaitSyncBegun) {
            // While the question is open the backup finishes and the device asks to be
            // subscribed again, which reads the names; only then is "Wait" pressed.
            auto* poll = new QTimer(&rowScope);
            bool released = false;
            connect(poll, &QTimer::timeout, poll, [&, poll] {
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    auto* box = qobject_cast<QMessageBox*>(w);
                    if (!box || !box->isVisible() || !box->text().startsWith(stopText))
                        continue;
                    if (!released) {
                        released = true;
                        emu.addFault(holdOf(Transfer::NameSync)); // it still runs at "Wait"
                        emu.releaseHeld();
                        emu.requestResubscribe();
                        return;
                    }
                    if (!begunAfter.contains(Transfer::NameSync))
                        return;
                    // The names sync's own waiting dialog holds the window and the
                    // question under it now: the button is clicked, not pressed.
                    for (QAbstractButton* b : box->buttons())
                        if (b->text() == QLatin1String("Wait")) {
                            poll->deleteLater();
                            b->click();
                            return;
                        }
                }
            });
            poll->start(20);
            window->close();
            QTRY_VERIFY_WITH_TIMEOUT(!row.get() || !row.get()->isVisible(), 30000 * ZRTest::kSlowBuild);
            QVERIFY(begunAfter.contains(Transfer::NameSync));
            QCOMPARE(gate->running(), Transfer::None);
            QCOMPARE(ZRTest::readFile(backupFile).isEmpty(), false);
            QVERIFY(ZRTest::readFile(backupFile) != oldBackup);
            return;
        }
        if (waits) {
            answerBox(&rowScope, stopText, QStringLiteral("Wait"));
            QVERIFY(!window->close());
        } else if (act == Act::StopThenCancel || act == Act::CancelAtEdits) {
            markEdited();
            if (act == Act::StopThenCancel)
                answerBox(&rowScope, stopText, QStringLiteral("Stop and Close"));
            answerBox(&rowScope, editsText, QStringLiteral("Cancel"));
            QVERIFY(!window->close());
            // Cancel leaves everything as it was: the transfer holds the device still.
            QCOMPARE(gate->running(), transfer);
            QVERIFY(window->isEnabled());
        } else if (act == Act::StopStoreFails) {
            ZRCommunicationManager::getInstance()->setDirtyFlag();
            emu.addFault({ZR240Fault::Refuse, "mc", QStringLiteral("preset"), 0, -1});
            answerBox(&rowScope, stopText, QStringLiteral("Stop and Close"));
            answerBox(&rowScope, editsText, QStringLiteral("Quick Store"));
            QVERIFY(!window->close());
            QVERIFY(gate->running() != Transfer::Restore); // cut: the names are read again
        } else if (act == Act::StopNoEdits) {
            answerBox(&rowScope, stopText, QStringLiteral("Stop and Close"));
            QVERIFY(window->close());
            QVERIFY(!window->isVisible());
            QCOMPARE(gate->running(), Transfer::None);
            // Cut after its first write, which the device took.
            if (transfer == Transfer::Restore) {
                QCOMPARE(deviceName(emu, 0), QStringLiteral("Rs0"));
                QVERIFY(deviceName(emu, 1) != QStringLiteral("Rs1"));
            }
            return;
        }
        QVERIFY(window->isVisible());

        // The device's part, and the transfer's end.
        const int stepMs = 30000 * ZRTest::kSlowBuild;
        // A names sync that failed asks to reconnect: once the device is back it has
        // nothing more to say, so only a device left out keeps it told.
        const QString words = transfer == Transfer::NameSync && act == Act::LeftOut
            ? QStringLiteral("Loading Presets from the device failed.")
            : failureWords(transfer);
        bool fails = false;
        switch (act) {
        case Act::WaitFinishes:
        case Act::StopThenCancel:
        case Act::CancelAtEdits:
            emu.releaseHeld();
            break;
        case Act::WaitRefused:
        case Act::WaitUnanswered:
            emu.addFault(nextStepFails(transfer, act == Act::WaitRefused ? ZR240Fault::Refuse : ZR240Fault::NoAnswer));
            emu.releaseHeld();
            fails = true;
            break;
        case Act::WaitUnplugged:
        case Act::Replug:
        case Act::LeftOut:
            emu.unplug();
            QTRY_VERIFY_WITH_TIMEOUT(!gToolBar->isConnected(), 8000);
            fails = true;
            break;
        case Act::StopStoreFails:
            fails = true;
            break;
        case Act::StopNoEdits:
        case Act::WaitSyncQueued:
        case Act::WaitSyncBegun:
            break;
        }

        if (act == Act::WaitSyncQueued) {
            emu.releaseHeld();
            QTRY_VERIFY_WITH_TIMEOUT(!row.get() || !row.get()->isVisible(), stepMs);
            QVERIFY(begunAfter.contains(Transfer::NameSync));
            QCOMPARE(gate->running(), Transfer::None);
            for (int slot = 0; slot < 99; ++slot)
                QCOMPARE(deviceName(emu, slot), QStringLiteral("Rs%1").arg(slot));
            return;
        }
        if (act == Act::WaitFinishes) {
            QTRY_VERIFY_WITH_TIMEOUT(!row.get() || !row.get()->isVisible(), stepMs);
            QCOMPARE(gate->running(), Transfer::None);
            if (transfer == Transfer::Restore)
                for (int slot = 0; slot < 99; ++slot)
                    QCOMPARE(deviceName(emu, slot), QStringLiteral("Rs%1").arg(slot));
            return;
        }

        // A failed transfer keeps the window; its words stay until they are answered.
        if (fails) {
            QTRY_COMPARE_WITH_TIMEOUT(gate->running(), Transfer::None, stepMs);
            if (!words.isEmpty())
                QTRY_VERIFY_WITH_TIMEOUT(told().startsWith(words), 10000);
            emu.clearFaults();
            if (transfer == Transfer::Firmware)
                emu.setState(0); // back with the firmware it had
        }
        const bool plugsBack = act == Act::WaitUnplugged || act == Act::Replug;
        if (plugsBack) {
            QList<Transfer> begun;
            QObject watching;
            connect(gate, &ZRTransferGate::runningChanged, &watching, [&begun, gate](bool running) {
                if (running)
                    begun << gate->running();
            });
            QVERIFY(emu.replug());
            QTRY_VERIFY_WITH_TIMEOUT(gToolBar->isConnected(), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(begun.contains(Transfer::NameSync) && gate->running() == Transfer::None,
                                     stepMs);
        }
        QVERIFY(row.get() && row.get()->isVisible());
        QVERIFY(settledWithNoTransfer(device, stepMs));
        if (!words.isEmpty() && fails) {
            // Still told after the reconnection's steps (or the removal's) have run.
            QVERIFY2(told().startsWith(words), qPrintable(told()));
            ZRMainWidget::getInstance()->m_pMessageBox->accept();
        }
        // Nothing of the transfer holds the window: no dialog is left over it.
        QVERIFY(!loadingNames || !loadingNames->isVisible());
        QVERIFY(!loadingFactory || !loadingFactory->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 10000);
        QVERIFY(window->isEnabled());

        if (act == Act::LeftOut) {
            QCOMPARE(ZRDatabaseManager::GetInstance()->countPresets(1), 0);
            return;
        }
        if (!fails && transfer == Transfer::Restore)
            for (int slot = 0; slot < 99; ++slot)
                QCOMPARE(deviceName(emu, slot), QStringLiteral("Rs%1").arg(slot));
        if (transfer == Transfer::Backup) {
            if (fails) {
                QCOMPARE(ZRTest::readFile(backupFile), oldBackup);
            } else {
                QList<ZRBackupFile::Record> records;
                QTRY_VERIFY_WITH_TIMEOUT(ZRTest::readFile(backupFile) != oldBackup, 10000);
                QVERIFY(ZRBackupFile::parseBackup(ZRTest::readFile(backupFile), records));
                QCOMPARE(records.size(), 99);
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT(gToolBar->isConnected(), 10000);
        if (transfer != Transfer::Firmware || !fails)
            checkRowsEqualDevice(emu, stepMs);
    }
};

QTEST_MAIN(tst_ZRTransferClose)
#include "tst_zrtransferclose.moc"
