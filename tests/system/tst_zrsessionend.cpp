// The session's end while a transfer holds the device: SIGTERM, SIGHUP or SIGINT
// sent to this very process, with the handlers the program's entry installs. The
// close runs without a person: no question shows, edits are not stored unasked, a
// restore or a sync stops between two messages, a backup is cut with its earlier
// file kept, and a firmware write finishes before the window goes. Each row then
// starts the window again on the same device, which must reach the presets: no
// message was left half written, and the cache and the rows agree with the device.
// ctest-timeout: 600
// ctest-labels: gui
#include "firmwareupdate.h"
#include "zrbackupfile.h"
#include "zrcommunicationmanager.h"
#include "zrdatabasemanager.h"
#include "zrdevicefixture.h"
#include "zrmainwindow.h"
#include "zrserialcommunicationthread.h"
#include "zrsharedflags.h"
#include "zrshellglobals.h"
#include "zrslowbuild.h"
#include "zrtoolbar.h"
#include "zrtransferchecks.h"
#include "zrtransfergate.h"

#include <QMessageBox>
#include <QMetaEnum>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {
using namespace ZRTransferChecks;

// Records, and takes away, every question that shows (a box with a choice): the
// session's end asks nobody. A failure's information box may show meanwhile.
class QuestionWatch : public QObject
{
public:
    QuestionWatch()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (box && box->isVisible() && box->buttons().size() > 1 && !m_seen.contains(box->text())) {
                    m_seen << box->text();
                    box->reject();
                }
            }
        });
        m_timer.start(20);
    }
    QStringList seen() const { return m_seen; }

private:
    QTimer m_timer;
    QStringList m_seen;
};
} // namespace

class tst_ZRSessionEnd : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settings;

private slots:
    void initTestCase()
    {
        ZRTest::settingsWithoutUpdateChecks(m_settings.path());
    }

    void signalDuringTransfer_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<Transfer>("transfer");
        const auto add = [](int signalNumber, const char* name, Transfer transfer) {
            QTest::addRow("%s, %s", name, QMetaEnum::fromType<Transfer>().valueToKey(int(transfer)))
                << signalNumber << transfer;
        };
        for (Transfer transfer : {Transfer::NameSync, Transfer::FactoryRead, Transfer::Backup, Transfer::Restore,
                                  Transfer::Firmware})
            add(SIGTERM, "SIGTERM", transfer);
        add(SIGHUP, "SIGHUP", Transfer::Restore);
        add(SIGINT, "SIGINT", Transfer::Restore);
    }

    void signalDuringTransfer()
    {
        QFETCH(int, signalNumber);
        QFETCH(Transfer, transfer);
        ZRDeviceFixture device { ZRDeviceFixture::PrivateHome };
        QVERIFY(device.plug());
        ZR240Emulator& emu = device.emu();
        const TransferFiles files(device);
        QVERIFY(files.written);
        const QString& restoreFile = files.restore;
        const QString& backupFile = files.backup;
        const QByteArray& oldBackup = files.oldBackup;
        m_bIsFirmwareUpdateDone = false;

        const bool heldFromStart = transfer == Transfer::NameSync || transfer == Transfer::FactoryRead;
        if (heldFromStart)
            emu.addFault(holdOf(transfer));
        {
            RowWindow row;
            QVERIFY(row.show());
            row.get()->closeOnSessionSignals();
            if (!heldFromStart) {
                QTRY_COMPARE_WITH_TIMEOUT(ZRDatabaseManager::GetInstance()->countPresets(1), 99, 30000);
                QVERIFY(device.settle(600));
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
            QCOMPARE(ZRTransferGate::instance()->running(), transfer);
            // Unsaved edits: with nobody to ask, they are not stored.
            if (ZRDeviceData* model = ZRCommunicationManager::getInstance()->m_pDeviceData)
                model->isDirty = true;
            const int writesBefore = emu.slotWrites().size();

            // Every cut is told, in the log the session leaves.
            const bool firmware = transfer == Transfer::Firmware;
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(
                firmware ? QStringLiteral("closes once the write has ended") : QStringLiteral("stopped unfinished")));
            QuestionWatch questions;
            QCOMPARE(::kill(::getpid(), signalNumber), 0);
            QTRY_VERIFY_WITH_TIMEOUT(row.get()->m_bIsSessionEnding, 5000);
            if (firmware) {
                // Never cut: once the close has looked, the write still holds the
                // device and the window stays until it has ended.
                QCoreApplication::processEvents();
                QCoreApplication::processEvents();
                QVERIFY(row.get()->isVisible());
                QCOMPARE(ZRTransferGate::instance()->running(), Transfer::Firmware);
                emu.releaseHeld();
            }
            QTRY_VERIFY_WITH_TIMEOUT(!row.get()->isVisible(), 60000 * ZRTest::kSlowBuild);
            QVERIFY2(questions.seen().isEmpty(), qPrintable(questions.seen().join(QLatin1Char('|'))));
            QCOMPARE(ZRTransferGate::instance()->running(), Transfer::None);
            // The goodbye reached the device, and no store was sent unasked.
            QVERIFY(!emu.isSubscribed());
            QCOMPARE(emu.slotWrites(writesBefore).size(), 0);
            if (firmware)
                QVERIFY(m_bIsFirmwareUpdateDone);
        }
        if (transfer == Transfer::Backup)
            QCOMPARE(ZRTest::readFile(backupFile), oldBackup);
        if (transfer == Transfer::Restore) {
            // Cut between two messages: the first write went whole, the second never began.
            QCOMPARE(deviceName(emu, 0), QStringLiteral("Rs0"));
            QVERIFY(deviceName(emu, 1) != QStringLiteral("Rs1"));
        }

        // The next start on the same device reaches its presets.
        emu.clearFaults();
        RowWindow next;
        QVERIFY(next.show());
        QTRY_COMPARE_WITH_TIMEOUT(ZRDatabaseManager::GetInstance()->countPresets(1), 99, 30000);
        QVERIFY(settledWithNoTransfer(device, 30000));
        checkRowsEqualDevice(emu);
    }
};

QTEST_MAIN(tst_ZRSessionEnd)
#include "tst_zrsessionend.moc"
