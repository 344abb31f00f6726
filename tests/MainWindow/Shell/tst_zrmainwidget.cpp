// The pedal-board dock's dialogs: progress labels and ends, the information
// and import boxes, dialogs ended from inside their own event processing, and
// the rows a restore writes.
#include "zrdevicedata.h"
#include "zrmainwidget.h"
#include "zrshellglobals.h"
#include "zrdatabasemanager.h"
#include "zrtestenv.h"

#include <QMessageBox>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

class tst_ZRMainWidget : public QObject
{
    Q_OBJECT

    std::unique_ptr<ZRTest::TempHome> m_home;
    ZRMainWidget* m_dock = nullptr;
    ZRDatabaseManager* m_store = nullptr;

private slots:
    void initTestCase()
    {
        m_home.reset(new ZRTest::TempHome);
        m_store = ZRDatabaseManager::GetInstance(nullptr);
        QVERIFY(m_store->openDatabase());
        QVERIFY(m_store->createTable(ZRDatabaseManager::E_TABLE_PRESETS, QString()));
        m_dock = ZRMainWidget::getInstance(QStringLiteral("PedalBoard"), nullptr);
        QCOMPARE(ZRMainWidget::getInstance(QStringLiteral("other")), m_dock);
    }

    void cleanupTestCase()
    {
        m_store->closeDatabase();
    }

    void backupAndRestoreProgress_data()
    {
        QTest::addColumn<bool>("backup");
        QTest::addColumn<QString>("label");
        QTest::newRow("backup") << true << QStringLiteral("Backing up presets... ");
        QTest::newRow("restore") << false << QStringLiteral("Restoring presets... ");
    }

    void backupAndRestoreProgress()
    {
        QFETCH(bool, backup);
        QFETCH(QString, label);
        QSignalSpy complete(m_dock, &ZRMainWidget::backUpComplete);
        if (backup)
            m_dock->showProgressDialogForPresetsBackup();
        else
            m_dock->showProgressDialogForPresetsRestore();
        QPointer<QProgressDialog> dialog = m_dock->m_pBackupRestoreDialog;
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->size(), QSize(400, 100));
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        QVERIFY(!(dialog->windowFlags() & Qt::WindowCloseButtonHint));

        // No key ends it: no cancel button, and the keys never reach it.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTest::keyClick(dialog, Qt::Key_Return);
        QVERIFY(dialog->isVisible());

        m_dock->onProgressUpdateForBackUpOrRestore(QString(), 50, backup);
        QCOMPARE(dialog->labelText(), label + QStringLiteral("50%"));
        QCOMPARE(dialog->value(), 50);
        QCOMPARE(complete.count(), 0);

        m_dock->onProgressUpdateForBackUpOrRestore(QString(), 100, backup);
        QVERIFY(!m_dock->m_pBackupRestoreDialog);
        QVERIFY(!dialog->isVisible());
        // 100 % only closes the dialog: the backup's end is told by the backup, once its file is whole.
        QCOMPARE(complete.count(), 0);
        QTRY_VERIFY(!dialog); // deleted by the event loop

        // Progress for a dialog that is gone changes nothing and signals nothing.
        m_dock->onProgressUpdateForBackUpOrRestore(QString(), 100, backup);
        QCOMPARE(complete.count(), 0);
    }

    // A progress step runs no other work: a backup cut by an unplug ends the dialog from
    // a slot, and that slot must not run while the dialog is still inside its update.
    void progressStepRunsNoOtherWork()
    {
        m_dock->showProgressDialogForPresetsBackup();
        QPointer<QProgressDialog> dialog = m_dock->m_pBackupRestoreDialog;
        QVERIFY(dialog && dialog->isVisible());
        m_dock->onProgressUpdateForBackUpOrRestore(QString(), 30, true);
        bool updating = false;
        bool ranDuringUpdate = false;
        bool ran = false;
        QMetaObject::invokeMethod(
            this,
            [&] {
                ranDuringUpdate = updating;
                ran = true;
                m_dock->onBackUpOrRestoreFailed(true); // ends the dialog and tells the user
            },
            Qt::QueuedConnection);
        updating = true;
        m_dock->onProgressUpdateForBackUpOrRestore(QString(), 40, true);
        updating = false;
        QVERIFY(!ranDuringUpdate);
        QTRY_VERIFY(ran);
        QTRY_VERIFY(!dialog);
        QVERIFY(m_dock->m_pMessageBox && m_dock->m_pMessageBox->isVisible());
        m_dock->m_pMessageBox->accept();
    }

    void factoryLoadProgressAndFailure()
    {
        m_dock->onProgressDialogUpdateForLoadingPresets(QString(), 100); // never shown: nothing happens
        m_dock->showProgressDialogForLoadingPresets();
        QPointer<QProgressDialog> dialog = m_dock->m_pLoadingPresetsDialog;
        QCOMPARE(dialog->labelText(), QStringLiteral("Loading Factory Presets From Device..."));
        m_dock->onProgressDialogUpdateForLoadingPresets(QStringLiteral("ignored"), 7);
        QCOMPARE(dialog->labelText(), QStringLiteral("Loading Presets... 7%"));

        // A failed read closes the dialog and tells the user, modally.
        QString shown;
        QTimer::singleShot(50, this, [&shown] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown = box->text();
                box->accept();
            }
        });
        m_dock->onLoadingPresetFailed();
        QCOMPARE(shown, QStringLiteral("Loading Presets from the device failed. Please relaunch the application."));
        QVERIFY(!m_dock->m_pLoadingPresetsDialog);
        QTRY_VERIFY(!dialog);
    }

    void dialogEndedRightAfterAnUpdate()
    {
        // The failure that ends a dialog can arrive between two updates.
        m_dock->onShowProgressDialogForUserPresetNames();
        QPointer<QProgressDialog> dialog = m_dock->m_pUserPresetNamesDialog;
        QVERIFY(dialog);
        m_dock->onProgressUpdateForUserPresetNames(10);
        QMetaObject::invokeMethod(m_dock, "onLoadingPresetsFailed", Qt::QueuedConnection);
        m_dock->onProgressUpdateForUserPresetNames(20);
        QTRY_VERIFY(!m_dock->m_pUserPresetNamesDialog);
        QTRY_VERIFY(!dialog);
        QVERIFY(m_dock->m_pMessageBox && m_dock->m_pMessageBox->isVisible());
        QVERIFY(m_dock->m_pMessageBox->text().startsWith(QStringLiteral("Loading Presets from the device failed.")));
        m_dock->m_pMessageBox->accept();

        // And a dialog reaching 100 % that way is not ended twice.
        m_dock->onShowProgressDialogForUserPresetNames();
        dialog = m_dock->m_pUserPresetNamesDialog;
        m_dock->onProgressUpdateForUserPresetNames(30);
        QMetaObject::invokeMethod(m_dock, "onProgressUpdateForUserPresetNames", Qt::QueuedConnection,
                                  Q_ARG(int, 100));
        m_dock->onProgressUpdateForUserPresetNames(99);
        QTRY_VERIFY(!m_dock->m_pUserPresetNamesDialog);
        QTRY_VERIFY(!dialog);
    }

    void informationAndImportBoxes()
    {
        m_dock->onShowMessageBox(QStringLiteral("first"));
        QMessageBox* box = m_dock->m_pMessageBox;
        m_dock->onShowMessageBox(QStringLiteral("second"));
        m_dock->onShowMessageBox(QStringLiteral("first"));
        // One box; a message not read yet stays beside the next (each failure is told), once.
        QCOMPARE(m_dock->m_pMessageBox, box);
        QCOMPARE(box->text(), QStringLiteral("first\n\nsecond"));
        QVERIFY(box->isVisible() && box->isModal());
        QVERIFY(box->windowTitle().isEmpty());
        box->accept();
        // Read and closed, the box shows the next message alone; a name is never markup.
        m_dock->onShowMessageBox(QStringLiteral("Stored <b>Lead</b>"));
        QCOMPARE(box->text(), QStringLiteral("Stored <b>Lead</b>"));
        QCOMPARE(box->textFormat(), Qt::PlainText);

        m_dock->showProgressDialog(QStringLiteral("Importing preset"));
        QMessageBox* import = m_dock->m_pImportBox;
        QCOMPARE(import->text(), QStringLiteral("Please wait while Importing preset..."));
        QVERIFY(import->isVisible());

        // A device detected meanwhile closes both; a later import shows the same box.
        m_dock->dismissAllDialogs();
        QVERIFY(!import->isVisible() && !box->isVisible());
        m_dock->showProgressDialog(QString());
        QCOMPARE(m_dock->m_pImportBox, import);
        QVERIFY(import->isVisible());

        m_dock->onHideProgressDialog(false);
        QVERIFY(!import->isVisible());
        QCOMPARE(box->text(), QStringLiteral("Failed to import preset. Please select a valid preset."));
        QVERIFY(box->isVisible());
        box->accept();

        // The device failed, not the file: the box says so instead.
        m_dock->showProgressDialog(QString());
        m_dock->onImportFailedOnDevice(QStringLiteral("no answer"));
        QVERIFY(!import->isVisible());
        QCOMPARE(box->text(), QStringLiteral("no answer"));
        QVERIFY(box->isVisible());
        box->accept();
    }

    void restoredRows()
    {
        QVERIFY(m_store->deletePresets(1));
        auto* record = new stPresetData;
        record->name = QStringLiteral("It's 100% \"mine\"");
        record->data = QStringLiteral("{\n   \"name\" : \"It's 100% \\\"mine\\\"\"\n}\n");
        record->presetIndex = 98;
        record->factModify = 1;
        record->presetVolume = 70;
        record->type = 1;
        m_dock->onUpdateDbAfterRestorePreset(record);
        m_dock->onUpdateDbAfterRestorePreset(nullptr);

        QSqlQuery q(m_store->database());
        QVERIFY(q.exec(QStringLiteral("SELECT Name, data, bank, Assign, factmodify, presetvolume, presetindex "
                                      "FROM presets WHERE type=1")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("It's 100% \"mine\""));
        QCOMPARE(q.value(1).toString(), QStringLiteral("{\n   \"name\" : \"It's 100% \\\"mine\\\"\"\n}\n"));
        QCOMPARE(q.value(2).toInt(), 33);
        QCOMPARE(q.value(3).toString(), QStringLiteral("33:99"));
        QCOMPARE(q.value(4).toInt(), 1);
        QCOMPARE(q.value(5).toInt(), 70);
        QCOMPARE(q.value(6).toInt(), 98);
        QVERIFY(!q.next());
    }

    void failedRestoreAndBackupCleanUp()
    {
        QVERIFY(m_store->insertPresetName(1, 0, QStringLiteral("cached")));
        m_dock->showProgressDialogForPresetsRestore();
        m_dock->onBackUpOrRestoreFailed(false, QStringLiteral("Why.\nWhat it left."));
        QVERIFY(!m_dock->m_pBackupRestoreDialog);
        QCOMPARE(m_dock->m_pMessageBox->text(), QStringLiteral("Restoring presets failed.\nWhy.\nWhat it left."));
        QCOMPARE(m_store->countPresets(1), 0);
        m_dock->m_pMessageBox->accept(); // read

        const QString tmpFolder = m_home->path() + QStringLiteral("/Klevaron/TarvoZudorirer/Tmp");
        QVERIFY(QDir().mkpath(tmpFolder));
        g_backupFilePath_Tmp = tmpFolder + QStringLiteral("/backup.zr240b");
        QFile tmp(g_backupFilePath_Tmp);
        QVERIFY(tmp.open(QIODevice::WriteOnly));
        tmp.close();
        m_dock->showProgressDialogForPresetsBackup();
        m_dock->onBackUpOrRestoreFailed(true);
        QCOMPARE(m_dock->m_pMessageBox->text(), QStringLiteral("Presets back up failed."));
        QVERIFY(!QFile::exists(g_backupFilePath_Tmp));
        QVERIFY(!QDir(tmpFolder).exists());
        m_dock->m_pMessageBox->accept();
    }
};

QTEST_MAIN(tst_ZRMainWidget)
#include "tst_zrmainwidget.moc"
