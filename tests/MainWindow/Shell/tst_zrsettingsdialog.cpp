// The Preferences dialog: policies, the USB sliders live against the emulated
// device, Cancel and Escape restoring the device's values, the connection
// chain resumed by every way out, and the Check Now button's Control-click.
// ctest-labels: tsan gui
#include "zrcommunicationmanager.h"
#include "zrsettings.h"
#include "zrsettingsdialog.h"
#include "zrshellglobals.h"
#include "zrtoolbar.h"
#include "modaldriver.h"
#include "zr240emulator.h"
#include "tbqcommunicator.h"
#include "zrdevicefixture.h"
#include "zrshellconstants.h"

#include <QFile>
#include <QGroupBox>
#include <QMainWindow>

#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QtTest>

// A toolbar that counts the resumptions of the connection chain.
class CountingToolbar : public ZRToolbar
{
    Q_OBJECT
public:
    CountingToolbar()
        : ZRToolbar(QStringLiteral("test"))
    { }
    int subscriptions = 0;
public slots:
    // Counts the call and does nothing else, so no real subscription starts from this override and
    // a test can compare the exact number.
    void onSubscribeToDevice() { ++subscriptions; }
};

// One emulated device, one toolbar and one private settings home serve all the tests, and init()
// puts the shared values back before each of them. Dialogs are created on the heap and watched
// through a QPointer: it turns null once the dialog has been deleted, which is how a test knows
// that a way out has run to its end.
class tst_ZRSettingsDialog : public QObject
{
    Q_OBJECT

    ZRDeviceFixture m_device { ZRDeviceFixture::PrivateHome };
    // Also reachable through the global gToolBar between initTestCase() and cleanupTestCase().
    CountingToolbar* m_pToolbar = nullptr;

    // Reads what the emulated device holds at this moment, not what the dialog shows. A slider's
    // write arrives later, so tests poll this with QTRY_COMPARE_WITH_TIMEOUT after a change.
    int deviceInt(const char* path) { return m_device.emu().deviceValue(QLatin1String(path)).asInt(); }
    int usbWrites()
    {
        // The prefix matches both "system/USB REC" and "system/USB PBKQ", so a write of either
        // value counts. The log is emptied in init(), which makes the result a count for the
        // current test alone.
        return m_device.emu()
            .hostMessagesMatching([](const ZR240HostMessage& m) {
                return m.verb() == QLatin1String("sp") && m.path().startsWith(QLatin1String("system/USB"));
            })
            .size();
    }

private slots:
    void initTestCase()
    {
        ZRCommunicationManager::getInstance();
        // The layer is reset once: a reset at a later detection would drop the
        // callbacks of the flasher's requests that are still waiting for their time-out.
        QVERIFY(m_device.start(false));
        TBQCommunicator::GetInstance()->Reset();
        m_pToolbar = new CountingToolbar();
        // The dialog is built without a toolbar in most tests, so the resumption it asks for is
        // observed through this global.
        gToolBar = m_pToolbar;
    }

    void cleanupTestCase()
    {
        // Cleared before the device stops, so code that looks at gToolBar during the stop finds
        // null and not the test's toolbar.
        gToolBar = nullptr;
        m_device.stop();
    }

    void init()
    {
        // A real version stands for a chain that is not waiting; "0" stands for one that is.
        // Setting it here undoes the "0" that everyWayOutResumesAWaitingChain() leaves behind.
        g_fwVersion = QStringLiteral("01.02.03.04");
        // 20 and 70 differ from the defaults 12 and 50 that the reset button sends, so a restored
        // value cannot be mistaken for a default one.
        m_device.emu().setDeviceValue("system/USB REC", 20);
        m_device.emu().setDeviceValue("system/USB PBKQ", 70);
        m_device.emu().clearLog();
        m_pToolbar->subscriptions = 0;
    }

    void mixTexts_data()
    {
        // Each share falls off on one side of the middle: usb is twice the position and zr twice
        // the distance to 100, both capped at 100. Position 49 gives 98 and min(102, 100) = 100;
        // position 51 gives 100 and 98. At 50 both are full and the tip changes to its own text
        // without numbers.
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("usb");
        QTest::addColumn<int>("zr");
        QTest::addColumn<QString>("tip");
        QTest::newRow("0") << 0 << 0 << 100 << "100 ZR:0 USB";
        QTest::newRow("49") << 49 << 98 << 100 << "100 ZR:98 USB";
        QTest::newRow("50") << 50 << 100 << 100 << "USB:ZR";
        QTest::newRow("51") << 51 << 100 << 98 << "98 ZR:100 USB";
        QTest::newRow("100") << 100 << 100 << 0 << "0 ZR:100 USB";
    }
    void mixTexts()
    {
        QFETCH(int, position);
        QFETCH(int, usb);
        QFETCH(int, zr);
        QFETCH(QString, tip);
        const ZRSettingsDialog::MixTexts t = ZRSettingsDialog::mixTexts(position);
        QCOMPARE(t.usbShare, usb);
        QCOMPARE(t.zrShare, zr);
        QCOMPARE(t.toolTip, tip);
    }

    void reportedValuesAndTheirTexts()
    {
        // With false the dialog starts without the device's values, so the record label holds the
        // bare unit until a report comes in.
        QPointer<ZRSettingsDialog> dialog = new ZRSettingsDialog(false);
        QCOMPARE(dialog->m_pRecordLabel->text(), QStringLiteral("dB"));
        // The mix comes first and the record level second. The label shows the slider position
        // minus 12: 0 gives -12 dB, 12 gives 0 dB and 36 gives 24 dB.
        dialog->onUpdateUsbInfo(49, 0);
        QCOMPARE(dialog->m_pRecordLabel->text(), QStringLiteral("-12 dB"));
        QCOMPARE(dialog->m_pUsbShareLabel->text(), QStringLiteral("98 USB"));
        QCOMPARE(dialog->m_pZrShareLabel->text(), QStringLiteral("100 ZR"));
        dialog->onUpdateUsbInfo(50, 36);
        QCOMPARE(dialog->m_pRecordLabel->text(), QStringLiteral("24 dB"));
        QCOMPARE(dialog->m_pRecordSlider->toolTip(), QStringLiteral("24"));
        dialog->onUpdateUsbInfo(50, 40); // beyond the slider: the label has no number
        // QSlider limits 40 to its maximum of 36. The label follows the reported value and not the
        // limited one, otherwise it would read 24 dB here.
        QCOMPARE(dialog->m_pRecordSlider->value(), 36);
        QCOMPARE(dialog->m_pRecordLabel->text(), QStringLiteral(" dB"));
        // A report of both values is the starting state and leaves the dialog unmodified, while
        // the single record change below marks it as modified.
        QVERIFY(!dialog->m_bIsModified);
        dialog->onUpdateUsbRecord(12); // a change made on the device
        QCOMPARE(dialog->m_pRecordLabel->text(), QStringLiteral("0 dB"));
        QVERIFY(dialog->m_bIsModified);
        // Values that came in as reports are not echoed to the device, so the log holds no USB
        // write at this point.
        QCOMPARE(usbWrites(), 0);
        dialog->close();
    }

    void slidersAreLiveAndCancelRestoresTheDevice()
    {
        // With true the dialog takes its values from the device. They arrive after the constructor
        // returns, hence the wait on the first one.
        QPointer<ZRSettingsDialog> dialog = new ZRSettingsDialog(true);
        dialog->show();
        QTRY_COMPARE(dialog->m_pRecordSlider->value(), 20);
        // Compared without waiting: the mix has to be in place by the time the record value is.
        QCOMPARE(dialog->m_pMixSlider->value(), 70);
        QCOMPARE(dialog->m_pRecordLabel->text(), QStringLiteral("8 dB"));

        dialog->m_pRecordSlider->setValue(30);
        QTRY_COMPARE_WITH_TIMEOUT(deviceInt("system/USB REC"), 30, 5000);

        ModalDriver driver;
        // The answer is queued before the click, because click() does not return until the modal
        // question it opens has been answered.
        driver.answer("No");
        dialog->m_pCancelButton->click();
        QVERIFY(driver.finished());
        QCOMPARE(driver.texts.first(), QStringLiteral("Preferences were modified?"));
        // "No" gives up the changes: the record level goes from 30 back to the 20 read at the
        // start, and the mix, which was not moved, stays at 70.
        QTRY_COMPARE_WITH_TIMEOUT(deviceInt("system/USB REC"), 20, 5000);
        QCOMPARE(deviceInt("system/USB PBKQ"), 70);
        QTRY_VERIFY(dialog.isNull());
    }

    void withoutReportedValuesNothingIsRestored()
    {
        QPointer<ZRSettingsDialog> dialog = new ZRSettingsDialog(false);
        dialog->show();
        dialog->m_pRecordSlider->setValue(5);
        QTRY_COMPARE_WITH_TIMEOUT(deviceInt("system/USB REC"), 5, 5000);
        // Taken after the slider's own write has arrived, so a higher count later could come only
        // from Cancel.
        const int writes = usbWrites();
        ModalDriver driver;
        driver.answer("No");
        dialog->m_pCancelButton->click();
        QVERIFY(driver.finished());
        QTest::qWait(1200); // two turns of the request pump
        QCOMPARE(usbWrites(), writes);
        // The dialog was told no starting values, so it has nothing to go back to: the device
        // keeps 5 and does not return to the 20 set in init().
        QCOMPARE(deviceInt("system/USB REC"), 5);
    }

    void escapeRestoresWithoutAsking()
    {
        QPointer<ZRSettingsDialog> dialog = new ZRSettingsDialog(true);
        dialog->show();
        QTRY_COMPARE(dialog->m_pMixSlider->value(), 70);
        dialog->m_pMixSlider->setValue(10);
        QTRY_COMPARE_WITH_TIMEOUT(deviceInt("system/USB PBKQ"), 10, 5000);
        // No ModalDriver is set up here. A question would have nobody to answer it, so the test
        // also shows that Escape restores 70 without one.
        QTest::keyClick(dialog.data(), Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(deviceInt("system/USB PBKQ"), 70, 5000);
        QTRY_VERIFY(dialog.isNull());
    }

    void policiesAreSavedByOkAndResetByDefaults()
    {
        QPointer<ZRSettingsDialog> dialog = new ZRSettingsDialog(false);
        dialog->show();
        // The startup policy is the default when nothing is stored. This relies on no earlier test
        // pressing OK, since all of them share the private home.
        QVERIFY(dialog->m_pFwOnStartupButton->isChecked());
        QTest::mouseClick(dialog->m_pFwNeverButton, Qt::LeftButton);
        QTest::mouseClick(dialog->m_pAppMonthlyButton, Qt::LeftButton);
        dialog->m_pOkButton->click();
        QTRY_VERIFY(dialog.isNull());
        // The firmware policy is spread over separate flags: "never" is ManualUpdate true with
        // MonthlyUpdate false. The application's policy has its own keys.
        QSettings stored(QStringLiteral("Klevaron"), QStringLiteral("ZR 240"));
        QCOMPARE(stored.value("Settings/ManualUpdate").toBool(), true);
        QCOMPARE(stored.value("Settings/MonthlyUpdate").toBool(), false);
        QCOMPARE(stored.value("Settings/AppMonthlyUpdate").toBool(), true);

        // A second dialog proves that the stored flags are read back into the same radio buttons.
        dialog = new ZRSettingsDialog(false);
        dialog->show();
        QVERIFY(dialog->m_pFwNeverButton->isChecked());
        QVERIFY(dialog->m_pAppMonthlyButton->isChecked());
        // Reset acts at two speeds: the buttons and the device change at once, the stored policies
        // only with OK. Record position 12 is 0 dB and mix position 50 is the middle.
        dialog->m_pResetButton->click();
        QVERIFY(dialog->m_pFwOnStartupButton->isChecked());
        QVERIFY(dialog->m_pAppOnStartupButton->isChecked());
        // The device gets 0 dB and the middle mix even when it has them.
        QTRY_COMPARE_WITH_TIMEOUT(deviceInt("system/USB REC"), 12, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(deviceInt("system/USB PBKQ"), 50, 5000);
        QCOMPARE(stored.value("Settings/ManualUpdate").toBool(), true); // not written before OK
        dialog->m_pOkButton->click();
        QTRY_VERIFY(dialog.isNull());
        // Brings this QSettings object up to date with the store before the flags are read again.
        stored.sync();
        QCOMPARE(stored.value("Settings/ManualUpdate").toBool(), false);
        QCOMPARE(stored.value("Settings/AppMonthlyUpdate").toBool(), false);
    }

    void everyWayOutResumesAWaitingChain_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("resumed");
        // Four ways out times two versions give eight rows. A waiting chain must be resumed
        // exactly once, a finished one not at all.
        for (const char* way : { "ok", "cancel", "escape", "close" }) {
            QTest::newRow(way) << way << "0" << 1;
            QTest::newRow(QByteArray(way) + " without a waiting chain") << way << "01.02.03.04" << 0;
        }
    }
    void everyWayOutResumesAWaitingChain()
    {
        QFETCH(QString, way);
        QFETCH(QString, version);
        QFETCH(int, resumed);
        g_fwVersion = version;
        QPointer<ZRSettingsDialog> dialog = new ZRSettingsDialog(false);
        dialog->show();
        // The dialog is untouched, so Cancel has no question to ask and needs no ModalDriver. The
        // last branch serves "close".
        if (way == "ok")
            dialog->m_pOkButton->click();
        else if (way == "cancel")
            dialog->m_pCancelButton->click();
        else if (way == "escape")
            QTest::keyClick(dialog.data(), Qt::Key_Escape);
        else
            dialog->close();
        QTRY_VERIFY(dialog.isNull());
        // Read after the dialog is gone, so a second resumption made while it was being destroyed
        // would be counted too.
        QCOMPARE(m_pToolbar->subscriptions, resumed);
    }

    // Opened from the toolbar under the window's skin, every group keeps the
    // room its rows need: the USB sliders and their labels stay readable.
    void everyGroupFitsUnderTheSkin()
    {
        QFile sheet(QString::fromLatin1(ZR::kStyleSheet));
        // The resources are registered before the sheet is opened; constructing the QFile above
        // only stored its name.
        QVERIFY(ZRTest::registerBuiltResources());
        QVERIFY(sheet.open(QIODevice::ReadOnly));
        qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
        QMainWindow window;
        // Qt style sheets can select by object name, so the window and the toolbar need these
        // names for such rules to apply.
        window.setObjectName(QStringLiteral("ZRMainWindow"));
        auto* toolbar = new CountingToolbar();
        toolbar->setObjectName(QStringLiteral("ZRMainWindowToolBar"));
        window.addToolBar(toolbar);
        window.show();
        toolbar->ShowSettingsDialog();
        // The dialog is found as a child of the toolbar, and ShowSettingsDialog() returns while it
        // is still open.
        QPointer<ZRSettingsDialog> dialog = toolbar->findChild<ZRSettingsDialog*>();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
        QVERIFY(dialog->width() >= 450 && dialog->height() >= 400);
        const QList<QGroupBox*> groups = dialog->findChildren<QGroupBox*>();
        QCOMPARE(groups.size(), 4);
        // A group smaller than its minimum size hint would squeeze or clip its rows. The title in
        // the message tells which one failed.
        for (QGroupBox* group : groups)
            QVERIFY2(group->height() >= group->minimumSizeHint().height()
                    && group->width() >= group->minimumSizeHint().width(),
                qPrintable(group->title()));
        QVERIFY(dialog->m_pOkButton->geometry().bottom() < dialog->height());
        // The middle mix gives both shares the three-digit 100, the widest numbers these labels
        // have to show.
        dialog->onUpdateUsbInfo(50, 12);
        for (QLabel* share : {dialog->m_pUsbShareLabel, dialog->m_pZrShareLabel})
            QVERIFY2(share->width() >= share->sizeHint().width(), qPrintable(share->text()));
        dialog->close();
        QTRY_VERIFY(dialog.isNull());
        // The sheet was set on the whole application, so it is taken off again for the tests that
        // follow.
        qApp->setStyleSheet(QString());
    }

    void controlClickOnCheckNow()
    {
        ZRButton button;
        QSignalSpy fromFile(&button, &ZRButton::firmwareUpdateFromFile);
        QSignalSpy clicked(&button, &QPushButton::clicked);
        // Control alone turns the click into the from-file signal and suppresses the ordinary
        // clicked().
        QTest::mouseClick(&button, Qt::LeftButton, Qt::ControlModifier);
        QCOMPARE(fromFile.count(), 1);
        QCOMPARE(clicked.count(), 0);
        // The modifiers must be Control and nothing else: with Shift added it is an ordinary
        // click. The spies add up over both clicks, so fromFile stays at 1.
        QTest::mouseClick(&button, Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(fromFile.count(), 1);
        QCOMPARE(clicked.count(), 1);
    }
};

QTEST_MAIN(tst_ZRSettingsDialog)
#include "tst_zrsettingsdialog.moc"
