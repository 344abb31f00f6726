// The Store New dialog: its list of user slots from the cached rows, the name
// it accepts, and what OK, the confirmation and Cancel hand to the device.
// ctest-labels: gui
#include "zrdatamanager.h"
#include "zrcommunicationmanager.h"
#include "zrsavenewdialog.h"
#include "zrdatabasemanager.h"
#include "../Manager/zrmanagerstate.h"
#include "modaldriver.h"
#include "zrdevicefixture.h"
#include "zrtestenv.h"
#include "zrviewshost.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {
using Emu = ZR240Emulator;

// JsonCpp turns a null value into an empty string, so a missing name and an empty one look the
// same to the caller.
QString nameOf(const Json::Value& preset)
{
    return QString::fromStdString(preset["name"].asString());
}
} // namespace

// Runs the dialog, the manager and the preset table against an emulated device that all the tests
// share. A typical test fills the table, sets the current preset, queues its answers on a
// ModalDriver and then calls run(): exec() blocks, so the answers must be waiting beforehand.
// Results are read from signals, from the emulator's message log and from the emulator's own copy
// of the slot. Qt Test runs the slots in declaration order, which matters because the last test
// stops the device.
class tst_ZRSaveNewDialog : public QObject
{
    Q_OBJECT

    ZRDeviceFixture m_device { ZRDeviceFixture::PrivateHome };
    // Both pointers are set in initTestCase, so the helpers below can be used only after it has
    // run.
    ZRCommunicationManager* m = nullptr;
    ZRDatabaseManager* m_store = nullptr;

    Emu& emu() { return m_device.emu(); }

    // The cached user rows, one per slot in slot order, as the device fill leaves them.
    void cacheUserRows(int count)
    {
        // The table outlives each test, so the old user rows go first. Without this, the counts
        // expected from the combo box would include rows left by an earlier test.
        QVERIFY(m_store->deletePresets(1));
        QVERIFY(m_store->initTrasaction());
        for (int slot = 0; slot < count; ++slot)
            QVERIFY(m_store->insertPresetName(1, slot, QStringLiteral("User %1").arg(slot)));
        QVERIFY(m_store->commitTransaction());
    }

    // The device's edit buffer holds user preset `slot` named `name`, read into the
    // model: Store New stores only a preset the model shows as the device's.
    void showDevicePreset(int slot, const QString& name)
    {
        // Starts from the emulator's complete preset for the slot and changes the name alone in a
        // local copy, so the other fields stay as the device has them.
        Json::Value preset = emu().userPreset(slot);
        preset["name"] = name.toStdString();
        QVERIFY(m_device.loadPreset(preset, slot));
    }

    // Runs the dialog with `steps` answering it; returns exec()'s result.
    int run(ZRSaveNewDialog& dialog, ModalDriver& steps)
    {
        const int result = dialog.exec();
        // QVERIFY contains a bare return, which does not compile in a function returning int. The
        // void lambda gives it a place to return from: a failure is still recorded, and the caller
        // still gets the dialog's result.
        [&] { QVERIFY(steps.finished()); }();
        return result;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(ZRTest::registerBuiltResources());
        ZRDataManager::getInstance()->readPedalInfoFromXML();
        m_store = ZRDatabaseManager::GetInstance(nullptr);
        QVERIFY(m_store->openDatabase());
        // A failed check in initTestCase makes Qt Test skip the test functions, so they can use
        // the store and its table without checking again.
        QVERIFY(m_store->createTable(ZRDatabaseManager::E_TABLE_PRESETS, QString()));
        m = ZRCommunicationManager::getInstance();
        QVERIFY(m_device.start(true, [](ZRSerialCommunicationThread* t) {
            // As the toolbar does at a removal: the views show no device any more.
            connect(t, &ZRSerialCommunicationThread::deviceRemoved, ZRViewsHost::instance(),
                    &ZRViewsHost::windowCleared);
        }));
    }

    // Qt Test calls this after each test function and after each data row, so work one of them has
    // queued is finished before the next takes its message count.
    void cleanup() { ZRTestManager::waitPumpIdle(m); }

    void cleanupTestCase()
    {
        // The device stops while the manager still exists, and the database closes last. In a full
        // run the last test has already stopped the device, so stop() is then called a second
        // time.
        m_device.stop();
        delete ZRCommunicationManager::m_pInstance;
        m_store->closeDatabase();
    }

    void listsTheCachedUserSlots()
    {
        cacheUserRows(99);
        QVERIFY(m_store->insertPresetName(3, 0, QStringLiteral("Factory"))); // never listed
        // The current preset sits in slot 12, yet the dialog is expected to open on slot 0: the
        // name is taken over from the model, the location is not.
        ZRTestManager::setUserModel(m, 12, QStringLiteral("Current Lead"));
        ZRSaveNewDialog dialog;
        QCOMPARE(dialog.m_pNameLabel->text(), QStringLiteral("Preset Name: "));
        QCOMPARE(dialog.m_pLocationLabel->text(), QStringLiteral("Please select the preset location:"));
        QCOMPARE(dialog.m_pNameEdit->text(), QStringLiteral("Current Lead"));
        QCOMPARE(dialog.m_pNameEdit->maxLength(), 16);
        QCOMPARE(dialog.m_pLocationCombo->count(), 99);
        // A label is the slot number plus one, then the cached name: slot 0 gives "1. User 0" and
        // slot 98 gives "99. User 98".
        QCOMPARE(dialog.m_pLocationCombo->itemText(0), QStringLiteral("1. User 0"));
        QCOMPARE(dialog.m_pLocationCombo->itemText(98), QStringLiteral("99. User 98"));
        QCOMPARE(dialog.getSaveNewIndex(), 0);
        QCOMPARE(dialog.selectedSlot(), 0);
        dialog.m_pLocationCombo->setCurrentIndex(98);
        QCOMPARE(dialog.selectedSlot(), 98);
    }

    void nameEditAcceptsThePattern_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("letters, digits, blank") << "Lead 2" << "Lead 2";
        QTest::newRow("punctuation") << "~!@#$%^&(){}-_,." << "~!@#$%^&(){}-_,.";
        QTest::newRow("more punctuation") << ";|:<>?+=*/" << ";|:<>?+=*/";
        // Twenty letters go in and the first sixteen, a to p, stay.
        QTest::newRow("cut at 16") << "abcdefghijklmnopqrst" << "abcdefghijklmnop";
        // A refused character is dropped by itself and typing goes on: the letters on both sides
        // of the quotes survive as ABC.
        QTest::newRow("quote refused") << "A\"B'C" << "ABC";
        QTest::newRow("brackets and backslash refused") << "[x]\\y" << "xy";
        QTest::newRow("non-ASCII refused") << QString::fromUtf8("Gr\xc3\xbcn") << "Grn";
    }

    void nameEditAcceptsThePattern()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        // The dialog takes its first text from the model. An empty name there keeps old characters
        // out of the result and out of the 16-character limit.
        ZRTestManager::setUserModel(m, 0, QString());
        ZRSaveNewDialog dialog;
        QCOMPARE(dialog.m_pNameEdit->text(), QString());
        // QLineEdit checks the outcome of each insert() as a whole, so a single call with the full
        // string would not show which characters are refused one by one.
        for (const QChar c : typed) // one character at a time, as typed
            dialog.m_pNameEdit->insert(QString(c));
        QCOMPARE(dialog.m_pNameEdit->text(), kept);
    }

    void noKeepsTheDialogOpenYesStores()
    {
        cacheUserRows(99);
        // The current preset is in slot 4 and the target is slot 98, so the index in the saved
        // record shows that the user's choice was used and not the current slot.
        showDevicePreset(4, QStringLiteral("Current"));
        QSignalSpy saved(m, &ZRCommunicationManager::updateDbAfterSaveNew);
        ZRSaveNewDialog dialog;
        QSignalSpy revert(&dialog, &ZRSaveNewDialog::revertBackToOldPresetName);
        dialog.m_pNameEdit->setText(QStringLiteral("Last One"));
        dialog.m_pLocationCombo->setCurrentIndex(98);

        QString informative;
        // Messages sent while setting up are already counted here, so an equal count after No
        // means that nothing more has gone to the device.
        const int from = emu().hostMessageCount();
        ModalDriver driver;
        driver.then(ModalDriver::clickStandard(QDialogButtonBox::Ok))
            .then([&](QWidget* w) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box)
                    return false;
                informative = box->informativeText();
                box->button(QMessageBox::No)->click();
                return true;
            })
            .then([&](QWidget* w) {
                // Still open, with what the user typed and chose.
                auto* d = qobject_cast<ZRSaveNewDialog*>(w);
                if (!d)
                    return false;
                // QCOMPARE also returns without a value, which a step returning bool cannot do.
                // With the inner lambda a failed comparison is recorded and the step still returns
                // true, so the remaining answers can close the dialog.
                [&] {
                    QCOMPARE(d->m_pNameEdit->text(), QStringLiteral("Last One"));
                    QCOMPARE(d->m_pLocationCombo->currentIndex(), 98);
                    QCOMPARE(revert.size(), 0);
                    QCOMPARE(emu().hostMessageCount(), from);
                }();
                return true;
            })
            .then(ModalDriver::clickStandard(QDialogButtonBox::Ok))
            .answer(QStringLiteral("Yes"));
        QCOMPARE(run(dialog, driver), int(QDialog::Accepted));
        QCOMPARE(informative, QStringLiteral("The user preset selected in the combo box will be replaced with new "
                                             "preset. Do you wish to continue?"));
        // OK was pressed twice but the signal came once: the round answered No emitted nothing, as
        // the step above has checked.
        QCOMPARE(revert.size(), 1);
        QCOMPARE(revert.at(0).at(0).toBool(), true);

        // The save can complete after exec() has returned, so the test keeps the event loop
        // running until the signal arrives or the wait times out.
        QTRY_COMPARE(saved.size(), 1);
        // The signal carries a raw pointer and the test frees the record itself, so its fields
        // have to be read before the delete.
        auto* record = saved.at(0).at(0).value<stPresetData*>();
        QCOMPARE(record->presetIndex, 98);
        QCOMPARE(record->name, QStringLiteral("Last One"));
        delete record;
        // Reads the emulator's own slot, which shows that the name reached the device and not just
        // the manager's record.
        QCOMPARE(nameOf(emu().userPreset(98)), QStringLiteral("Last One"));
    }

    void emptyNameIsHandedOnUnchanged()
    {
        cacheUserRows(3);
        showDevicePreset(4, QStringLiteral("Current"));
        // Slot 0 gets a visible name first. Otherwise an empty name at the end could simply be
        // what was there before.
        emu().setPresetName(true, 0, QStringLiteral("Was here"));
        QSignalSpy saved(m, &ZRCommunicationManager::updateDbAfterSaveNew);
        ZRSaveNewDialog dialog;
        // The location is left alone, so the combo box stays on its first entry and the store goes
        // to slot 0.
        dialog.m_pNameEdit->clear();
        ModalDriver driver;
        driver.then(ModalDriver::clickStandard(QDialogButtonBox::Ok)).answer(QStringLiteral("Yes"));
        QCOMPARE(run(dialog, driver), int(QDialog::Accepted));
        QTRY_COMPARE(saved.size(), 1);
        auto* record = saved.at(0).at(0).value<stPresetData*>();
        QCOMPARE(record->presetIndex, 0);
        QCOMPARE(record->name, QString());
        delete record;
        QCOMPARE(nameOf(emu().userPreset(0)), QString());
    }

    void cancelAndEscapeStoreNothing_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancel") << false;
        QTest::newRow("Escape") << true;
    }

    void cancelAndEscapeStoreNothing()
    {
        QFETCH(bool, escape);
        cacheUserRows(5);
        ZRTestManager::setUserModel(m, 1, QStringLiteral("Current"));
        ZRSaveNewDialog dialog;
        QSignalSpy revert(&dialog, &ZRSaveNewDialog::revertBackToOldPresetName);
        QSignalSpy shown(m, &ZRCommunicationManager::showMessageBox);
        const int from = emu().hostMessageCount();
        ModalDriver driver;
        if (escape)
            driver.then([](QWidget* w) {
                if (!qobject_cast<ZRSaveNewDialog*>(w))
                    return false;
                QTest::keyClick(w, Qt::Key_Escape);
                return true;
            });
        else
            driver.then(ModalDriver::clickStandard(QDialogButtonBox::Cancel));
        QCOMPARE(run(dialog, driver), int(QDialog::Rejected));
        // Gives a message that was queued late time to arrive. Checking at once could pass before
        // a wrong store had reached the emulator.
        QTest::qWait(200);
        QCOMPARE(emu().hostMessageCount(), from);
        QCOMPARE(revert.size(), 0);
        QCOMPARE(shown.size(), 0);
    }

    void entriesCarryTheirOwnSlot()
    {
        // Rows written again after the fill stand at the end of the table: the
        // entry the user picks still names its own slot.
        cacheUserRows(8);
        // Removing slot 2 and inserting it again moves its row behind slot 7, so the entries run
        // 0, 1, 3, 4, 5, 6, 7, 2. Entry 7 must then read "3. Moved" and give slot 2, which a
        // dialog using the entry's position as the slot would get wrong.
        QVERIFY(m_store->deleteRow(ZRDatabaseManager::E_TABLE_QUERY, 0,
                                   QStringLiteral("DELETE FROM presets WHERE type=1 AND presetindex=2")));
        QVERIFY(m_store->insertPresetName(1, 2, QStringLiteral("Moved")));
        // The table now holds nine user rows, but slot 150 is outside the device's range and must
        // not be listed, so the count stays at 8.
        QVERIFY(m_store->insertPresetName(1, 150, QStringLiteral("No such slot")));
        ZRSaveNewDialog dialog;
        QCOMPARE(dialog.m_pLocationCombo->count(), 8);
        const int last = dialog.m_pLocationCombo->count() - 1;
        QCOMPARE(dialog.m_pLocationCombo->itemText(last), QStringLiteral("3. Moved"));
        dialog.m_pLocationCombo->setCurrentIndex(last);
        QCOMPARE(dialog.selectedSlot(), 2);
    }

    void withoutCachedSlotsOkIsOff()
    {
        QVERIFY(m_store->deletePresets(1));
        ZRSaveNewDialog dialog;
        QCOMPARE(dialog.m_pLocationCombo->count(), 0);
        QVERIFY(!dialog.m_pButtonBox->button(QDialogButtonBox::Ok)->isEnabled());
        // With nothing to choose the slot is -1, and the direct onAccept() below must not pass
        // that on to the device.
        QCOMPARE(dialog.selectedSlot(), -1);
        const int from = emu().hostMessageCount();
        dialog.onAccept(); // reached only by a direct call: still nothing stored
        QTest::qWait(100);
        QCOMPARE(emu().hostMessageCount(), from);
    }

    // The dialog stores the preset that was in the edit buffer when it opened, or nothing:
    // the device moving or going away while it (or its question) is open closes it.
    void editBufferGoneStoresNothing_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("questionOpen");
        QTest::newRow("device selects, dialog open") << "select" << false;
        QTest::newRow("device selects, question open") << "select" << true;
        QTest::newRow("device removed, dialog open") << "unplug" << false;
        QTest::newRow("device removed, question open") << "unplug" << true;
    }
    void editBufferGoneStoresNothing()
    {
        QFETCH(QString, change);
        QFETCH(bool, questionOpen);
        // Rows of this test unplug the device and plug it in again, so the subscription is renewed
        // whenever the emulator no longer has one.
        if (!emu().isSubscribed())
            QVERIFY(m_device.subscribe());
        QVERIFY(m_device.settle()); // nothing in flight when the device goes
        cacheUserRows(20);
        // Three different slots are in play: the model shows 4, the device moves to 7 and the user
        // has picked 12. A store to the wrong place can therefore not be mistaken for an unchanged
        // slot.
        ZRTestManager::setUserModel(m, 4, QStringLiteral("Current"));
        const QString before = nameOf(emu().userPreset(12));
        const int from = emu().hostMessageCount();
        const auto act = [this, change] {
            if (change == QLatin1String("select"))
                emu().selectPresetOnDevice(true, 7);
            else
                emu().unplug();
        };
        ZRSaveNewDialog dialog;
        dialog.m_pNameEdit->setText(QStringLiteral("Never"));
        dialog.m_pLocationCombo->setCurrentIndex(12);
        ModalDriver driver;
        if (questionOpen)
            driver.then(ModalDriver::clickStandard(QDialogButtonBox::Ok));
        driver.then([act, questionOpen](QWidget* w) {
            // Acts once the wanted window is up: the message box when the question should be open,
            // otherwise the dialog itself.
            if (questionOpen ? !qobject_cast<QMessageBox*>(w) : !qobject_cast<ZRSaveNewDialog*>(w))
                return false;
            act(); // and no answer: the dialog must close by itself
            return true;
        });
        // Should it stay open, the test ends it rather than hang.
        bool forced = false;
        // The timer repeats. If the question hangs on top of the dialog, one timeout rejects the
        // question and the next one rejects the dialog, so exec() returns in the end.
        QTimer force;
        connect(&force, &QTimer::timeout, this, [&forced] {
            if (auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                forced = true;
                open->reject();
            }
        });
        force.start(8000);
        QSignalSpy reverted(&dialog, &ZRSaveNewDialog::revertBackToOldPresetName);
        QCOMPARE(run(dialog, driver), int(QDialog::Rejected));
        // A forced reject() gives Rejected as well, so this flag is what tells a dialog that
        // closed by itself from one the timer had to end.
        QVERIFY(!forced);
        QCOMPARE(reverted.size(), 0);
        // The fixture is shared, so the device is put back and detected once more before the next
        // row or test needs it.
        if (change == QLatin1String("unplug")) {
            QVERIFY(emu().replug());
            QVERIFY(m_device.waitConnected(m_device.detections + 1));
        }
        ZRTestManager::waitPumpIdle(m);
        QTest::qWait(300);
        // Plugging in again can cause traffic of its own, so the plain message count is no use
        // here. Just the two kinds of message that would store a preset or its name are looked
        // for, starting from the count taken before the dialog opened.
        const auto stores = emu().hostMessagesMatching(
            [](const ZR240HostMessage& msg) {
                return (msg.verb() == QLatin1String("mc") && msg.path() == QLatin1String("preset"))
                    || (msg.verb() == QLatin1String("sp") && msg.path() == QLatin1String("preset/name"));
            },
            from);
        QCOMPARE(stores.size(), 0);
        QCOMPARE(nameOf(emu().userPreset(12)), before);
    }

    void withoutDeviceTheManagerRefuses()
    {
        cacheUserRows(2);
        // The slots are cached before the stop, so OK is enabled and the refusal has to come from
        // the manager. This stays the last test, as it does not start the device again.
        m_device.stop();
        // Waits for the port flag to fall, so that the manager sees a closed port when Yes is
        // pressed.
        QTRY_VERIFY(!ZRSerialCommunicationThread::isPortOpen);
        QSignalSpy shown(m, &ZRCommunicationManager::showMessageBox);
        ZRSaveNewDialog dialog;
        ModalDriver driver;
        driver.then(ModalDriver::clickStandard(QDialogButtonBox::Ok)).answer(QStringLiteral("Yes"));
        // Accepted means that the user confirmed, not that the preset was stored. The failure is
        // reported through the manager's showMessageBox signal instead.
        QCOMPARE(run(dialog, driver), int(QDialog::Accepted)); // closes all the same
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).at(0).toString(),
                 QStringLiteral("Failed to store preset. Please connect the device to your computer and try again."));
    }
};

QTEST_MAIN(tst_ZRSaveNewDialog)
#include "tst_zrsavenewdialog.moc"
