// The title bar: its text forms, which buttons each event enables, Quick Store
// and Store New handed to the emulated device, Import from a file and Save to
// File with its extension and replace rules.
// ctest-labels: gui
#include "zrdatamanager.h"
#include "zrcommunicationmanager.h"
#include "zrpresetfile.h"
#include "zrmainwidget.h"
#include "zrpromptdialog.h"
#include "zrsavenewdialog.h"
#include "zrtitlewidget.h"
#include "zrdatabasemanager.h"
#include "../Manager/zrpresetfixture.h"
#include "../Manager/zrmanagerstate.h"
#include "modaldriver.h"
#include "zrdevicefixture.h"
#include "zrjson.h"
#include "zrtestenv.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

#include <sys/stat.h>

namespace {
using Emu = ZR240Emulator;

// Truncation lets a test overwrite its own file. An empty array counts as success, because 0 bytes
// written equals size 0; a failed open or a short write gives false. The file is closed on return,
// so its bytes are there for the code under test.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The name in a single-preset file, or "<invalid>".
QString presetNameIn(const QString& path)
{
    Json::Value preset;
    // The object check comes before the name is read, because JsonCpp throws when a string key is
    // looked up in a value such as an array or a number. An object without a name gives an empty
    // string, not "<invalid>".
    if (!ZRJson::parseComplete(ZRTest::readFile(path).toStdString(), preset, false) || !preset.isObject())
        return QStringLiteral("<invalid>");
    return QString::fromStdString(preset["name"].asString());
}
} // namespace

// All tests share one title widget, one manager and one emulated device, and Qt Test runs them in
// the order declared. State such as enabled buttons and the start folder carries over from test to
// test, so each test sets what it depends on or builds on what the earlier ones left.
class tst_ZRTitleWidget : public QObject
{
    Q_OBJECT

    ZRDeviceFixture m_device { ZRDeviceFixture::PrivateHome };
    ZRTitleWidget* t = nullptr;
    ZRCommunicationManager* m = nullptr;
    // Holds the import box and the message box in which the tests read the outcome. Both pointers
    // are checked for null before use.
    ZRMainWidget* m_dock = nullptr;

    Emu& emu() { return m_device.emu(); }
    QString title() const { return t->m_pTitleLabel->text(); }

    // Quick Store, Store New, Import, Save to File as "1010".
    QString buttons() const
    {
        QString s;
        // The order of this list fixes which digit belongs to which button. The expected strings
        // in enablingRules_data rely on it, so "0101" means that Store New and Save to File are
        // on.
        for (QPushButton* b : {t->m_pQuickStoreButton, t->m_pStoreNewButton, t->m_pImportButton,
                               t->m_pSaveToFileButton})
            s += b->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    }

    // Makes the folder under the private home, with any missing parents, so a nested name such as
    // "exports/plain" works. Asking for a folder that exists already is harmless, which the rows
    // of importRefusesWhatIsNoPresetFile rely on.
    QString folder(const QString& name)
    {
        const QString path = m_device.homePath() + QLatin1Char('/') + name;
        QDir().mkpath(path);
        return path;
    }

private slots:
    // Runs once before the tests. A failed check here keeps the tests from running, so their
    // bodies can use the shared pointers without checking them.
    void initTestCase()
    {
        QVERIFY(ZRTest::registerBuiltResources());
        ZRDataManager::getInstance()->readPedalInfoFromXML();
        ZRDatabaseManager* store = ZRDatabaseManager::GetInstance(nullptr);
        QVERIFY(store->openDatabase());
        QVERIFY(store->createTable(ZRDatabaseManager::E_TABLE_PRESETS, QString()));
        // Built before the manager, as the main window does, so its wiring reaches them.
        t = ZRTitleWidget::getInstance();
        m_dock = ZRMainWidget::getInstance();
        m = ZRCommunicationManager::getInstance();
        // Started last, when the presets table, both widgets and the manager exist to take
        // whatever the connection sets off.
        QVERIFY(m_device.start());
    }

    // Runs after every test and every data row. The message box has to be hidden here: the
    // "unreadable" row of importRefusesWhatIsNoPresetFile expects none on show, while the row
    // before it leaves one up.
    void cleanup()
    {
        emu().clearFaults();
        // Lets requests still under way finish, so that they are not counted among the messages of
        // the next test.
        ZRTestManager::waitPumpIdle(m);
        if (m_dock->m_pMessageBox)
            m_dock->m_pMessageBox->hide();
    }

    void cleanupTestCase()
    {
        // The device stops first, while the manager that talks to it still exists.
        m_device.stop();
        delete ZRCommunicationManager::m_pInstance;
        delete t;
        // The destructor has to reset the static instance pointer, which would otherwise be left
        // pointing at a deleted widget.
        QVERIFY(!ZRTitleWidget::m_pInstance);
        ZRDatabaseManager::GetInstance()->closeDatabase();
    }

    // Has to stay the first test: it checks the state before any event, and later tests enable the
    // buttons and move the start folder.
    void startsEmptyWithEveryButtonOff()
    {
        // A second call with another name and other window flags must return the existing widget,
        // not build a new one.
        QCOMPARE(ZRTitleWidget::getInstance(QStringLiteral("other"), nullptr, Qt::Tool), t);
        // QSize::isEmpty() holds when the width or the height is zero or less, so the title bar
        // widget must exist and yet ask for no room.
        QVERIFY(t->titleBarWidget() && t->titleBarWidget()->sizeHint().isEmpty());
        QCOMPARE(t->widget()->objectName(), QStringLiteral("ZRTitleVolumeFrame"));
        QCOMPARE(t->m_pTitleLabel->objectName(), QStringLiteral("TitleLabel"));
        // Empty only before the first event; after clearUI() the label holds a single space, as
        // titleForms_data shows.
        QCOMPARE(title(), QString());
        QCOMPARE(buttons(), QStringLiteral("0000"));
        const QStringList names {QStringLiteral("ZRQuickSaveButton"), QStringLiteral("ZRStoreNewButton"),
                                 QStringLiteral("ZRImportButton"), QStringLiteral("ZRSaveToFileButton")};
        const QList<QPushButton*> list {t->m_pQuickStoreButton, t->m_pStoreNewButton, t->m_pImportButton,
                                        t->m_pSaveToFileButton};
        for (int i = 0; i < list.size(); ++i) {
            QCOMPARE(list.at(i)->objectName(), names.at(i));
            QVERIFY(list.at(i)->isCheckable());
            QVERIFY(list.at(i)->text().isEmpty());
        }
        QVERIFY(!t->m_pLevelSlider);
        const QString userPresets = QDir::toNativeSeparators(m_device.homePath()
                                                             + QStringLiteral("/Klevaron/TarvoZudorirer/User Presets"));
        QCOMPARE(t->m_strPresetFileDir, userPresets);
        // The folder must exist on disk already, not just be named, although no file dialog has
        // been opened yet.
        QVERIFY(QFileInfo(userPresets).isDir());
    }

    void enablingRules_data()
    {
        // A list of words separated by spaces, played from left to right by enablingRules,
        // starting from "0000".
        QTest::addColumn<QString>("events");
        QTest::addColumn<QString>("expected"); // Quick Store, Store New, Import, Save to File
        QTest::newRow("device detected") << "detected" << "0111";
        // Detection gives "0111", then the factory preset takes away Import alone: "0101".
        QTest::newRow("factory preset shown") << "detected factory" << "0101";
        QTest::newRow("detection enables Import whatever the preset") << "detected factory detected" << "0111";
        QTest::newRow("user preset again") << "detected factory user" << "0111";
        QTest::newRow("edited") << "detected dirty" << "1111";
        QTest::newRow("stored") << "detected dirty clean" << "0111";
        QTest::newRow("refresh drops Quick Store even when edited") << "detected dirty refresh" << "0111";
        QTest::newRow("Quick Store back with the next edit") << "detected dirty refresh dirty" << "1111";
        QTest::newRow("cleared") << "detected dirty clear" << "0111";
        QTest::newRow("rename changes no button") << "detected rename" << "0111";
        QTest::newRow("device removed") << "detected dirty removed" << "0000";
        // From "0000", the edit turns on Quick Store ("1000") and the user preset turns on Import
        // ("1010"). Store New and Save to File stay off, as they wait for a detection.
        QTest::newRow("edited without a device") << "dirty user" << "1010";
        // A backup or a restore reads or rewrites the presets: nothing may store or
        // import meanwhile; at its end each button is as the events left it.
        QTest::newRow("a backup or a restore runs") << "detected dirty transfer" << "0001";
        // Detection gives "0111" and the transfer cuts it to "0001". The three events that follow
        // must not switch anything back on while it runs.
        QTest::newRow("events while it runs") << "detected transfer factory dirty user" << "0001";
        // The edit arrives during the transfer and shows only at its end: "0111", "0001", still
        // "0001" after the edit, then "1111".
        QTest::newRow("its end") << "detected transfer dirty done" << "1111";
        QTest::newRow("its end, a factory preset on show") << "detected transfer factory done" << "0101";
    }

    void enablingRules()
    {
        QFETCH(QString, events);
        QFETCH(QString, expected);
        // Rows such as "detected dirty transfer" end with the transfer still running, so it is
        // ended before the removal switches everything off. The last row ends with "done", which
        // leaves no transfer running for the tests that follow.
        t->onTransferRunning(false);
        t->onDeviceRemoved();
        for (const QString& e : events.split(QLatin1Char(' '))) {
            // The handlers are called directly, so a row depends on the title widget alone and not
            // on the device's timing. A misspelt word fails the row instead of being skipped.
            if (e == QLatin1String("detected"))
                t->onDeviceDetected();
            else if (e == QLatin1String("removed"))
                t->onDeviceRemoved();
            else if (e == QLatin1String("user") || e == QLatin1String("factory"))
                t->onUserPresetSelected(e == QLatin1String("user"));
            else if (e == QLatin1String("dirty") || e == QLatin1String("clean"))
                t->onPresetDirty(e == QLatin1String("dirty"), QStringLiteral("Name"));
            else if (e == QLatin1String("refresh"))
                t->onRefreshUI(QStringLiteral("1. Name"), 50, true);
            else if (e == QLatin1String("clear"))
                t->clearUI();
            else if (e == QLatin1String("rename"))
                t->onPresetNameEdited(QStringLiteral("Other"));
            else if (e == QLatin1String("transfer") || e == QLatin1String("done"))
                t->onTransferRunning(e == QLatin1String("transfer"));
            else
                QFAIL("unknown event");
        }
        QCOMPARE(buttons(), expected);
    }

    void titleForms_data()
    {
        QTest::addColumn<QString>("events"); // "refresh:<text>", "dirty:<name>", "clean", "rename:<name>", "clear"
        QTest::addColumn<QString>("expected");
        QTest::newRow("refresh") << "refresh:4. Clean" << "4. Clean";
        // The number before the first dot stays, the name after it is replaced and a star marks
        // the edit: "4. Clean" becomes "4. Lead*".
        QTest::newRow("edited") << "refresh:4. Clean|dirty:Lead" << "4. Lead*";
        // Storing takes off the star only. The name passed along with it, "ignored*" in
        // titleForms, must not reach the title.
        QTest::newRow("stored") << "refresh:4. Clean|dirty:Lead|clean" << "4. Lead";
        // There is no star to take off here; cutting the last character blindly would leave "4.
        // Clea".
        QTest::newRow("stored after a refresh keeps the last letter") << "refresh:4. Clean|clean" << "4. Clean";
        QTest::newRow("renamed") << "refresh:12. Old|rename:New" << "12. New*";
        QTest::newRow("edited twice, one star") << "refresh:4. A|dirty:B|rename:C" << "4. C*";
        // The title is cut at its first dot. A cut at the last one would keep "7. A" as the number
        // and lose the form.
        QTest::newRow("names with dots") << "refresh:7. A.B|dirty:C.D" << "7. C.D*";
        QTest::newRow("cleared") << "refresh:4. A|clear" << " ";
        // Clearing leaves a single space, which then stands where the number was: the space, then
        // ". ", then "Name" and the star give " . Name*".
        QTest::newRow("cleared then edited") << "clear|dirty:Name" << " . Name*";
        QTest::newRow("cleared then renamed") << "clear|rename:Name" << " . Name*";
    }

    void titleForms()
    {
        QFETCH(QString, events);
        QFETCH(QString, expected);
        // There is no reset between rows: each row begins with a refresh or a clear, and either
        // one sets the whole title.
        for (const QString& e : events.split(QLatin1Char('|'))) {
            const QString op = e.section(QLatin1Char(':'), 0, 0);
            // Takes everything after the first colon, so the text may hold colons itself. For a
            // bare word such as "clean" it is empty.
            const QString arg = e.section(QLatin1Char(':'), 1);
            if (op == QLatin1String("refresh"))
                t->onRefreshUI(arg, 50, true);
            else if (op == QLatin1String("dirty"))
                t->onPresetDirty(true, arg);
            else if (op == QLatin1String("clean"))
                t->onPresetDirty(false, QStringLiteral("ignored*"));
            else if (op == QLatin1String("rename"))
                t->onPresetNameEdited(arg);
            else if (op == QLatin1String("clear"))
                t->clearUI();
            else
                QFAIL("unknown event");
        }
        QCOMPARE(title(), expected);
    }

    void quickStoreStoresIntoTheOwnSlot()
    {
        QSignalSpy revert(t, &ZRTitleWidget::revertBackToOldPresetName);
        // The device's edit buffer and the manager's model get the same name, since the stored
        // preset read back at the end comes from the device and the title from the program.
        emu().setDeviceValue(QStringLiteral("preset/name"), "Edited Lead");
        ZRTestManager::setUserModel(m, 5, QStringLiteral("Edited Lead"), false);
        t->onDeviceDetected();
        t->onRefreshUI(QStringLiteral("6. Edited Lead"), 50, true);
        m->setDirtyFlag(); // the manager's own signal reaches the title bar
        QCOMPARE(title(), QStringLiteral("6. Edited Lead*"));
        QVERIFY(t->m_pQuickStoreButton->isEnabled());

        // Messages are counted from here, so that those of the setup and of earlier tests stay out
        // of the check below.
        const int from = emu().hostMessageCount();
        t->m_pQuickStoreButton->click();
        QCOMPARE(revert.size(), 1);
        // Quick Store emits the signal with false, whereas Store New emits it with true.
        QCOMPARE(revert.at(0).at(0).toBool(), false);
        // The star goes only after the device has answered, so the title is polled rather than
        // read once.
        QTRY_COMPARE(title(), QStringLiteral("6. Edited Lead"));
        QVERIFY(!t->m_pQuickStoreButton->isEnabled());
        const auto mc = emu().hostMessagesMatching(Emu::verbIs(QStringLiteral("mc")), from);
        QCOMPARE(mc.size(), 1);
        // Slots count from 0 and titles from 1: the preset shown as "6." goes to banks/user/5.
        QCOMPARE(mc.at(0).item(3), Json::Value("banks/user/5"));
        QCOMPARE(QString::fromStdString(emu().userPreset(5)["name"].asString()), QStringLiteral("Edited Lead"));
    }

    void storeNewRunsTheDialog()
    {
        ZRDatabaseManager* store = ZRDatabaseManager::GetInstance();
        // Leaves just the rows for slots 0 to 2, so the third entry chosen in the dialog below is
        // slot 2.
        QVERIFY(store->deletePresets(1));
        for (int slot = 0; slot < 3; ++slot)
            QVERIFY(store->insertPresetName(1, slot, QStringLiteral("Slot %1").arg(slot)));
        // The model is the device's: Store New stores only a preset read from it.
        Json::Value keeper = emu().userPreset(0);
        keeper["name"] = "Keeper";
        QVERIFY(m_device.loadPreset(keeper, 0));
        t->onDeviceDetected();
        QSignalSpy revert(t, &ZRTitleWidget::revertBackToOldPresetName);
        QSignalSpy saved(m, &ZRCommunicationManager::updateDbAfterSaveNew);

        // Cancel: nothing is stored, nothing reaches the library, the dialog is gone.
        QSize size;
        bool modal = false;
        // The steps are set up before the click, because the click returns only once the modal
        // dialog has been closed.
        ModalDriver cancel;
        cancel.then([&](QWidget* w) {
            auto* dialog = qobject_cast<ZRSaveNewDialog*>(w);
            if (!dialog)
                return false;
            // Size and modality are copied out while the dialog is open; by the time they are
            // compared it no longer exists.
            size = dialog->size();
            modal = dialog->isModal();
            return true;
        });
        cancel.then(ModalDriver::clickStandard(QDialogButtonBox::Cancel));
        const int from = emu().hostMessageCount();
        t->m_pStoreNewButton->click();
        QVERIFY(cancel.finished());
        QCOMPARE(size, QSize(400, 150));
        QVERIFY(modal);
        // Each click makes a dialog of its own, so one left behind as a child would pile up with
        // every use.
        QVERIFY(t->findChildren<ZRSaveNewDialog*>().isEmpty());
        QCOMPARE(revert.size(), 0);
        // That nothing was sent cannot be waited for, so a message sent late gets 200 ms to show
        // up before the count is compared.
        QTest::qWait(200);
        QCOMPARE(emu().hostMessageCount(), from);

        // OK and Yes: the third slot gets the preset, the library hears of it.
        ModalDriver store3;
        store3.then([](QWidget* w) {
            auto* dialog = qobject_cast<ZRSaveNewDialog*>(w);
            if (!dialog)
                return false;
            dialog->m_pLocationCombo->setCurrentIndex(2);
            dialog->m_pNameEdit->setText(QStringLiteral("Fresh"));
            return true;
        });
        // OK alone does not store: a question follows, and only its Yes lets the store go ahead.
        store3.then(ModalDriver::clickStandard(QDialogButtonBox::Ok)).answer(QStringLiteral("Yes"));
        t->m_pStoreNewButton->click();
        QVERIFY(store3.finished());
        QCOMPARE(revert.size(), 1);
        QCOMPARE(revert.at(0).at(0).toBool(), true);
        QTRY_COMPARE(saved.size(), 1);
        // The signal carries a bare pointer and the spy keeps only that pointer, so the record
        // itself is freed here, once.
        delete saved.at(0).at(0).value<stPresetData*>();
        QCOMPARE(QString::fromStdString(emu().userPreset(2)["name"].asString()), QStringLiteral("Fresh"));
        QVERIFY(t->findChildren<ZRSaveNewDialog*>().isEmpty());
    }

    void importFromFile()
    {
        QSignalSpy hidden(m, &ZRCommunicationManager::hideProgressDialog);
        const QString dir = folder(QStringLiteral("imports"));
        // Kept to check that the dialog opens in this folder and, further down, that an import
        // leaves it as it was.
        const QString startDir = t->m_strPresetFileDir;
        ZRTestManager::setUserModel(m, 7, QStringLiteral("Before"), false);
        t->onDeviceDetected();

        // A cancelled dialog and an empty file: no box, nothing sent.
        const QString empty = dir + QStringLiteral("/empty.zr240p");
        QVERIFY(writeFile(empty, QByteArray()));
        const int from = emu().hostMessageCount();
        QString openedIn;
        QString caption;
        QStringList filters;
        ModalDriver quiet;
        // One driver serves both calls of onImportClicked() below: the first dialog is rejected,
        // the second returns the empty file.
        quiet
            .then([&](QWidget* w) {
                auto* dialog = qobject_cast<QFileDialog*>(w);
                if (!dialog)
                    return false;
                caption = dialog->windowTitle();
                filters = dialog->nameFilters();
                openedIn = dialog->directory().absolutePath();
                dialog->reject();
                return true;
            })
            .chooseFile(empty);
        t->onImportClicked();
        t->onImportClicked();
        QVERIFY(quiet.finished());
        QCOMPARE(caption, QStringLiteral("Select a preset file"));
        QCOMPARE(filters, QStringList {QStringLiteral("Files (*.zr240p)")});
        // Compared as QDir, not as text, because the stored folder uses native separators and the
        // dialog reports its own form of the path.
        QCOMPARE(QDir(openedIn), QDir(startDir));
        // A null box is as good as a hidden one here, as no import may have opened it yet.
        QVERIFY(!m_dock->m_pImportBox || !m_dock->m_pImportBox->isVisible());
        QTest::qWait(200);
        QCOMPARE(emu().hostMessageCount(), from);
        QCOMPARE(hidden.size(), 0);

        // A preset: the device's edit buffer takes it, the title shows it edited.
        const QString good = dir + QStringLiteral("/good.zr240p");
        QVERIFY(writeFile(good, ZRPresetFile::presetFileText(ZRTestPreset::make(QStringLiteral("Imported")))));
        ModalDriver pick;
        pick.chooseFile(good);
        t->m_pImportButton->click();
        QVERIFY(pick.finished());
        // The box must already be up when the click returns, while the device's answer is still to
        // come. Its end is awaited through hideProgressDialog, whose argument tells whether the
        // import succeeded.
        QVERIFY(m_dock->m_pImportBox && m_dock->m_pImportBox->isVisible());
        QTRY_COMPARE(hidden.size(), 1);
        QCOMPARE(hidden.at(0).at(0).toBool(), true);
        QVERIFY(!m_dock->m_pImportBox->isVisible());
        QCOMPARE(QString::fromStdString(emu().currentPreset()["name"].asString()), QStringLiteral("Imported"));
        // The import keeps the slot of the preset on show: the model was set to slot 7, shown as
        // "8.", and the star says that the new contents are not stored yet.
        QTRY_COMPARE(title(), QStringLiteral("8. Imported*"));
        QVERIFY(t->m_pQuickStoreButton->isEnabled());
        QCOMPARE(t->m_strPresetFileDir, startDir); // Import does not move the start folder

        // Not a preset: the box closes with the failure message.
        const QString bad = dir + QStringLiteral("/bad.zr240p");
        QVERIFY(writeFile(bad, "not a preset"));
        ModalDriver pickBad;
        pickBad.chooseFile(bad);
        t->onImportClicked();
        QVERIFY(pickBad.finished());
        // The spy still holds the signal of the good import, so this failure is the second entry,
        // at index 1.
        QTRY_COMPARE(hidden.size(), 2);
        QCOMPARE(hidden.at(1).at(0).toBool(), false);
        QVERIFY(!m_dock->m_pImportBox->isVisible());
        QVERIFY(m_dock->m_pMessageBox && m_dock->m_pMessageBox->isVisible());
        QCOMPARE(m_dock->m_pMessageBox->text(), QStringLiteral("Failed to import preset. Please select a valid preset."));
    }

    // Only a regular preset-sized file is read: anything else is refused before
    // its bytes are taken in, with the import's failure message when it could
    // be opened, and quietly (as any unopenable file) when it could not.
    void importRefusesWhatIsNoPresetFile_data()
    {
        QTest::addColumn<QString>("kind");
        // Whether the failure message is expected. In every row the import box stays away and the
        // device receives nothing.
        QTest::addColumn<bool>("told");
        QTest::newRow("one byte over the cap") << "large" << true;
        QTest::newRow("link to an endless device") << "device" << true;
        QTest::newRow("named pipe with no writer") << "fifo" << true;
        QTest::newRow("unreadable") << "unreadable" << false;
    }

    void importRefusesWhatIsNoPresetFile()
    {
        QFETCH(QString, kind);
        QFETCH(bool, told);
        const QString path = folder(QStringLiteral("refused")) + QLatin1Char('/') + kind + QStringLiteral(".zr240p");
        // Clears what an earlier run of the row may have left, since neither a link nor a pipe can
        // be made over an existing name. For a link, only the link itself is removed, not its
        // target.
        QFile::remove(path);
        if (kind == QLatin1String("large")) {
            // Sparse: a valid preset at its head, the size one byte past the cap.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write(ZRPresetFile::presetFileText(ZRTestPreset::make(QStringLiteral("Huge")))) > 0);
            // The contents at the head are valid, so only the size can be the reason for the
            // refusal: kMaxPresetFileBytes + 1 is the smallest size over the cap.
            QVERIFY(file.resize(ZRPresetFile::kMaxPresetFileBytes + 1));
        } else if (kind == QLatin1String("device")) {
            // /dev/zero has no end, so an import that read until the end of the file would not
            // return.
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        } else if (kind == QLatin1String("fifo")) {
            // A plain open of a pipe for reading blocks until a writer comes, and none does here;
            // an import that waited for one would hang the test.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else {
            QVERIFY(writeFile(path, ZRPresetFile::presetFileText(ZRTestPreset::make(QStringLiteral("Locked")))));
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
            // A user such as root can read the file despite its mode, and the row could then not
            // produce the failed open it is about.
            if (QFileInfo(path).isReadable())
                QSKIP("permissions do not bind this user");
        }
        ZRTestManager::setUserModel(m, 7, QStringLiteral("Before"), false);
        t->onDeviceDetected();
        const int from = emu().hostMessageCount();
        ModalDriver pick;
        pick.chooseFile(path);
        t->m_pImportButton->click();
        QVERIFY(pick.finished());
        QVERIFY(!m_dock->m_pImportBox || !m_dock->m_pImportBox->isVisible());
        // Compares both ways: the "unreadable" row fails if a message does appear, the other rows
        // fail if none does.
        QCOMPARE(m_dock->m_pMessageBox && m_dock->m_pMessageBox->isVisible(), told);
        if (told)
            QCOMPARE(m_dock->m_pMessageBox->text(),
                     QStringLiteral("Failed to import preset. Please select a valid preset."));
        ZRTestManager::waitPumpIdle(m);
        QCOMPARE(emu().hostMessageCount(), from);
    }

    // These rows work on the path text alone; none of the folders is created.
    void fileNames_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no extension") << "/p/lead" << "*.zr240p" << "/p/lead.zr240p";
        // The extension is matched without regard to case and kept as typed, so no second one is
        // added.
        QTest::newRow("extension in other case") << "/p/lead.ZR240P" << "*.zr240p" << "/p/lead.ZR240P";
        // A different extension is treated as part of the name and kept, not replaced.
        QTest::newRow("another extension") << "/p/lead.txt" << "*.zr240p" << "/p/lead.txt.zr240p";
        // Only the last part of the path counts. The folder's ".zr240p" must not pass for the
        // extension of "lead".
        QTest::newRow("dot in the folder") << "/p.zr240p/lead" << "*.zr240p" << "/p.zr240p/lead.zr240p";
        // With no filter to take the extension from, the preset extension still applies.
        QTest::newRow("no filter reported") << "/p/lead" << "" << "/p/lead.zr240p";
        // No name: never a hidden ".zr240p" in the folder, nor a file beside it.
        QTest::newRow("a folder") << "/p/" << "*.zr240p" << "";
        QTest::newRow("parent folder") << "/p/q/.." << "*.zr240p" << "";
    }

    void fileNames()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, filter);
        QFETCH(QString, expected);
        QCOMPARE(ZRTitleWidget::presetFileName(chosen, filter), expected);
    }

    void saveToFileAppendsTheExtension_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("no extension") << "plain" << "plain.zr240p";
        QTest::newRow("other case") << "upper.ZR240P" << "upper.ZR240P";
        QTest::newRow("other extension") << "other.txt" << "other.txt.zr240p";
    }

    void saveToFileAppendsTheExtension()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        // Every row gets a folder named after its tag, so the listing below sees only the file of
        // that row.
        const QString dir = folder(QStringLiteral("exports/") + QString::fromLatin1(QTest::currentDataTag()));
        ZRTestManager::setUserModel(m, 3, QStringLiteral("Exported"), false);
        ModalDriver driver;
        driver.chooseFile(dir + QLatin1Char('/') + typed);
        // No device event is sent here: Save to File is still enabled by the detections in the
        // tests before.
        t->m_pSaveToFileButton->click();
        QVERIFY(driver.finished());
        // The whole listing is compared, so a second file under the name as typed, such as
        // "other.txt", would fail the row too.
        QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList {written});
        QCOMPARE(presetNameIn(dir + QLatin1Char('/') + written), QStringLiteral("Exported"));
        QCOMPARE(QDir(t->m_strPresetFileDir), QDir(dir)); // the next dialog starts here
    }

    void saveToFileAsksBeforeReplacing()
    {
        const QString dir = folder(QStringLiteral("replace"));
        const QString keep = dir + QStringLiteral("/keep.zr240p");
        QVERIFY(writeFile(keep, "old"));
        ZRTestManager::setUserModel(m, 3, QStringLiteral("Newer"), false);
        // Set to a different folder, so that the second dialog can open in "replace" only if it
        // follows the file just chosen.
        t->m_strPresetFileDir = folder(QStringLiteral("elsewhere"));

        // No shows the save dialog again, in the folder of the file just chosen;
        // Escape counts as No; Yes replaces the file.
        QString prompt;
        QString secondDir;
        QString caption;
        // Starts as true, so the check below passes only if the step really ran and found the
        // option set.
        bool asksItself = true;
        ModalDriver driver;
        // A single call of onSaveToFileClicked() goes through three rounds of dialog and prompt:
        // No, Escape, then Yes. The steps must stay in that order, as each answer decides which
        // window comes next.
        driver
            .then([&](QWidget* w) {
                auto* dialog = qobject_cast<QFileDialog*>(w);
                if (!dialog)
                    return false;
                caption = dialog->windowTitle();
                asksItself = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
                return true;
            })
            .chooseFile(keep)
            .then([&prompt](QWidget* w) {
                auto* dialog = qobject_cast<ZRPromptDialog*>(w);
                if (!dialog)
                    return false;
                prompt = dialog->m_pTextLabel->text();
                return true;
            })
            .press(QStringLiteral("No"), "ZRPromptDialog")
            .chooseFile(keep, &secondDir)
            .then([](QWidget* w) {
                if (!qobject_cast<ZRPromptDialog*>(w))
                    return false;
                QTest::keyClick(w, Qt::Key_Escape);
                return true;
            })
            .chooseFile(keep)
            .press(QStringLiteral("Yes"), "ZRPromptDialog");
        t->onSaveToFileClicked();
        QVERIFY(driver.finished());
        QCOMPARE(caption, QStringLiteral("Save As"));
        QVERIFY(!asksItself); // only the title bar's own prompt asks
        QCOMPARE(prompt, QStringLiteral("keep.zr240p already exists.\nDo you want to replace it?"));
        QCOMPARE(QDir(secondDir), QDir(dir));
        QCOMPARE(presetNameIn(keep), QStringLiteral("Newer"));

        // No and then a cancelled dialog write nothing.
        QVERIFY(writeFile(keep, "old"));
        ModalDriver cancel;
        cancel.chooseFile(keep).press(QStringLiteral("No"), "ZRPromptDialog").chooseFile(QString());
        t->onSaveToFileClicked();
        QVERIFY(cancel.finished());
        QCOMPARE(ZRTest::readFile(keep), QByteArray("old"));
    }

    void failedExportIsReported()
    {
        // The name the user types becomes a folder's name once the extension is added.
        const QString dir = folder(QStringLiteral("blocked"));
        // The typed "preset" becomes "preset.zr240p", which exists as a folder: the replace
        // question comes up, and after Yes the write cannot succeed.
        QVERIFY(QDir(dir).mkdir(QStringLiteral("preset.zr240p")));
        QSignalSpy shown(m, &ZRCommunicationManager::showMessageBox);
        ModalDriver driver;
        driver.chooseFile(dir + QStringLiteral("/preset")).press(QStringLiteral("Yes"), "ZRPromptDialog");
        t->onSaveToFileClicked();
        QVERIFY(driver.finished());
        // The failure must be told exactly once.
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).at(0).toString(), QStringLiteral("Failed to save the preset to the file."));
        QVERIFY(m_dock->m_pMessageBox && m_dock->m_pMessageBox->isVisible());
    }

    void storedCopyIsRefreshed()
    {
        ZRDatabaseManager* store = ZRDatabaseManager::GetInstance();
        QVERIFY(store->deletePresets(1));
        QVERIFY(store->insertPreset(1, 4, QStringLiteral("Old"), QStringLiteral("{}"), 0, 10));
        // A neighbour of the slot that is updated; it must come through the update unchanged.
        QVERIFY(store->insertPreset(1, 5, QStringLiteral("Other"), QStringLiteral("{}"), 0, 10));
        stPresetData record;
        // The quotes and the semicolon would end or break an SQL statement put together from text,
        // so the name must come back from the table exactly as it went in.
        record.name = QStringLiteral("O'Neil \"Lead\"; DROP TABLE presets");
        record.data = QStringLiteral("{ \"name\" : \"x\" }");
        record.presetIndex = 4;
        record.presetVolume = 77;
        record.type = 1;
        // The record lives on the stack of this test, so the slot may read it but must not delete
        // it or keep the pointer.
        t->onUpdateDbAfterSaveNew(&record);
        QSqlQuery query(store->database());
        // Sorted by slot, so the updated row 4 comes first and the neighbour in row 5 second.
        // Values are read by their place in this SELECT: 1 is the name, 2 the data, 3 the volume,
        // which goes from 10 to 77.
        QVERIFY(query.exec(QStringLiteral("SELECT presetindex, Name, data, presetvolume FROM presets ORDER BY presetindex")));
        QVERIFY(query.next());
        QCOMPARE(query.value(1).toString(), record.name);
        QCOMPARE(query.value(2).toString(), record.data);
        QCOMPARE(query.value(3).toInt(), 77);
        QVERIFY(query.next());
        QCOMPARE(query.value(1).toString(), QStringLiteral("Other"));
    }
};

// The macro creates the application object before the test object, so the device fixture and its
// private home are set up with the application already in place.
QTEST_MAIN(tst_ZRTitleWidget)
#include "tst_zrtitlewidget.moc"
