// ctest-timeout: 300
// The name editor of a user row against the emulated device, driven through the
// window system: names the edit cannot take still open and always close, a long
// name left with nothing typed stays whole, and a rename open while the edit
// buffer changes under it is cancelled, sending nothing.
// Focus loss is part of what it checks, and on an X server without a window manager
// a window of another test could keep the input focus: its X server is its own.
// ctest-labels: gui screen
#include "../Manager/zrmanagerstate.h"
#include "zrbankwidget.h"
#include "zrcommunicationmanager.h"
#include "zrdatabasemanager.h"
#include "zrdatamanager.h"
#include "zrdevicefixture.h"
#include "zrlineeditwidget.h"
#include "zrmanagerprobe.h"
#include "zrmytoneswidget.h"
#include "zrpresetwidget.h"
#include "zrtestenv.h"
#include "zrtitlewidget.h"
#include "zrviewshost.h"
#include "zrwidgetforallpresets.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QtTest>

namespace {
using Emu = ZR240Emulator;

// User slots 60 to 62 are named with 16, 17 and 40 characters, slot 63 with 40;
// all of them characters the edit takes.
const QString kLongName = QStringLiteral("Name From A Restore, 0123456789 abcdefgh");
constexpr int kSixteenSlot = 60;
constexpr int kTypedSlot = 63;
} // namespace

class tst_ZRLineEditWidget : public QObject
{
    Q_OBJECT

    ZRDeviceFixture m_device { ZRDeviceFixture::PrivateHome };
    QWidget* m_host = nullptr;
    QLineEdit* m_elsewhere = nullptr; // somewhere else to click
    ZRMyTonesWidget* p = nullptr;
    ZRCommunicationManager* m = nullptr;
    ZRTitleWidget* m_title = nullptr;

    Emu& emu() { return m_device.emu(); }
    ZRWidgetForAllPresets* user() const { return p->m_pUserPresetsWidget; }
    QWindow* window() const { return m_host->windowHandle(); }
    QString deviceName(int slot) { return QString::fromStdString(emu().userPreset(slot)["name"].asString()); }
    QString bufferName() { return QString::fromStdString(emu().currentPreset()["name"].asString()); }

    void settle()
    {
        ZRTestManager::waitPumpIdle(m);
        QTRY_VERIFY_WITH_TIMEOUT(!ZRManagerProbe::of(m).m_bReadPresetDataFromDevice, 10000);
        QTest::qWait(150);
    }

    void deviceSelects(int slot)
    {
        // A preset selected again is read again, and its row made anew meanwhile: the
        // selection starts from another preset, so that the wait below waits for the read.
        if (m->m_pDeviceData->presetIndex == QString::number(slot))
            deviceSelects(slot == 0 ? 1 : slot - 1);
        QVERIFY(emu().selectPresetOnDevice(true, slot));
        QTRY_VERIFY_WITH_TIMEOUT(p->m_pCurrentPresetWidget && p->m_pCurrentPresetWidget->presetIndex() == slot
                && m->m_pDeviceData->presetIndex == QString::number(slot),
            10000);
        settle();
    }

    // The name of user row `slot`, scrolled into view.
    ZRLineEditWidget* nameOf(int slot)
    {
        ZRPresetWidget* row = user()->rowOf(slot);
        if (!row)
            return nullptr;
        user()->m_pBankList->scrollToItem(user()->m_pBankList->item(slot / 3));
        return row->m_pLineEditWidget;
    }

    QPoint centreOf(QWidget* w) const { return w->mapTo(m_host, w->rect().center()); }

    void doubleClick(ZRLineEditWidget* name)
    {
        QTest::mouseDClick(window(), Qt::LeftButton, Qt::NoModifier, centreOf(name));
    }
    // A click on user row `slot`, as a hand selects a preset.
    void clickRow(int slot)
    {
        ZRBankWidget* bank = user()->bankOf(slot);
        QVERIFY(bank);
        QListWidgetItem* item = bank->itemOf(slot);
        QVERIFY(item);
        QListWidget* list = bank->m_pPresetList;
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier,
            list->viewport()->mapTo(m_host, list->visualItemRect(item).center()));
    }
    void clickElsewhere() { QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, centreOf(m_elsewhere)); }
    void type(const char* text)
    {
        for (const char* c = text; *c; ++c)
            QTest::keyClick(window(), *c);
    }

    int renamesSince(int from)
    {
        return emu().hostMessagesMatching(Emu::verbAndPath(QStringLiteral("sp"), QStringLiteral("preset/name")), from)
            .size();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(ZRTest::registerBuiltResources());
        ZRDataManager::getInstance()->readPedalInfoFromXML();
        ZRDatabaseManager* store = ZRDatabaseManager::GetInstance(nullptr);
        QVERIFY(store->openDatabase());
        QVERIFY(store->createTable(ZRDatabaseManager::E_TABLE_PRESETS, QString()));
        m_title = ZRTitleWidget::getInstance();
        m_host = new QWidget;
        m_host->resize(220, 680);
        p = ZRMyTonesWidget::getInstance(QStringLiteral("MyTones"), m_host);
        m = ZRCommunicationManager::getInstance();
        QVERIFY(m_device.start(true, [this](ZRSerialCommunicationThread* t) {
            connect(t, &ZRSerialCommunicationThread::deviceDetected, p, &ZRMyTonesWidget::onDeviceDetected);
            connect(t, &ZRSerialCommunicationThread::deviceRemoved, p, &ZRMyTonesWidget::onDeviceRemoved);
            // As the toolbar does at a removal: the views show no device any more.
            connect(t, &ZRSerialCommunicationThread::deviceRemoved, ZRViewsHost::instance(),
                &ZRViewsHost::windowCleared);
        }));
        auto* layout = new QVBoxLayout(m_host);
        m_elsewhere = new QLineEdit(m_host);
        layout->addWidget(m_elsewhere);
        layout->addWidget(p);
        m_host->show();
        m_host->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_host));
        QSignalSpy subscribed(m, &ZRCommunicationManager::subscribedToDevice);
        m->subscribeToDevice();
        QVERIFY(subscribed.wait(5000));
        QVERIFY(store->deletePresets(1));
        // Names longer than the edit takes, as restores, imports and the device bring them.
        QCOMPARE(kLongName.size(), 40);
        emu().setPresetName(true, kSixteenSlot, kLongName.left(16));
        emu().setPresetName(true, kSixteenSlot + 1, kLongName.left(17));
        emu().setPresetName(true, kSixteenSlot + 2, kLongName);
        emu().setPresetName(true, kTypedSlot, kLongName);
        QSignalSpy names(m, &ZRCommunicationManager::updateUserPresetTreeAfterSync);
        m->loadUserPresetNamesFromDevice(0);
        QVERIFY(names.wait(30000));
        p->m_pTabWidget->setCurrentIndex(0);
        settle();
    }

    void cleanup()
    {
        emu().clearFaults();
        emu().releaseHeld();
        if (m->m_pDeviceData)
            m->resetDirtyFlag();
        settle();
    }

    void cleanupTestCase()
    {
        m_device.stop();
        delete ZRCommunicationManager::m_pInstance;
        delete m_host;
        delete m_title;
        ZRDatabaseManager::GetInstance()->closeDatabase();
    }

    // Device names with brackets, quotes or letters the edit refuses to take.
    void namesTheEditRefusesStillOpenAndClose_data()
    {
        QTest::addColumn<int>("slot");
        QTest::newRow("square brackets") << 2;
        QTest::newRow("quotes") << 3;
        QTest::newRow("non-ASCII letters") << 5;
    }
    void namesTheEditRefusesStillOpenAndClose()
    {
        QFETCH(int, slot);
        deviceSelects(slot);
        const QString stored = deviceName(slot);
        ZRLineEditWidget* name = nameOf(slot);
        QVERIFY(name);
        QCOMPARE(name->m_pLabel->text(), stored);
        const int from = emu().hostMessageCount();

        // Opened with the whole name selected; Return on it closes and shows the name.
        doubleClick(name);
        QVERIFY(name->isEditing());
        QCOMPARE(name->m_pLineEdit->selectedText(), stored);
        QVERIFY(!name->m_pLineEdit->hasAcceptableInput());
        QTest::keyClick(window(), Qt::Key_Return);
        QVERIFY(!name->isEditing());
        QCOMPARE(name->m_pLabel->text(), stored);

        // Focus loss closes it the same way.
        doubleClick(name);
        QVERIFY(name->isEditing());
        clickElsewhere();
        QVERIFY(!name->isEditing());
        QCOMPARE(name->m_pLabel->text(), stored);

        // Escape restores whatever was typed.
        doubleClick(name);
        type("Gone");
        QCOMPARE(name->m_pLineEdit->text(), QStringLiteral("Gone"));
        QTest::keyClick(window(), Qt::Key_Escape);
        QVERIFY(!name->isEditing());
        QCOMPARE(name->m_pLabel->text(), stored);
        settle();
        QCOMPARE(renamesSince(from), 0);
        QVERIFY(!m->m_pDeviceData->isDirty);

        // Typing replaces the name, and the new one is sent.
        doubleClick(name);
        type("Fresh 1");
        QTest::keyClick(window(), Qt::Key_Return);
        QVERIFY(!name->isEditing());
        QCOMPARE(name->m_pLabel->text(), QStringLiteral("Fresh 1"));
        ZR240HostMessage rename;
        QVERIFY(emu().waitForHostMessage(
            Emu::verbAndPath(QStringLiteral("sp"), QStringLiteral("preset/name")), 5000, &rename, from));
        QCOMPARE(rename.item(3), Json::Value("Fresh 1"));
        settle();
        QCOMPARE(bufferName(), QStringLiteral("Fresh 1"));
        QCOMPARE(deviceName(slot), stored);
    }

    // The editor opens on a long name cut to the 16 characters it takes. Left with
    // nothing typed, by any road, it sends nothing: the preset keeps its whole name
    // and is not marked edited.
    void nameLeftUntypedIsKeptWhole_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("road");
        QTest::newRow("16 characters, Return") << kSixteenSlot << "return";
        QTest::newRow("17 characters, Return") << kSixteenSlot + 1 << "return";
        QTest::newRow("40 characters, Return") << kSixteenSlot + 2 << "return";
        QTest::newRow("40 characters, Enter") << kSixteenSlot + 2 << "enter";
        QTest::newRow("40 characters, a click elsewhere") << kSixteenSlot + 2 << "elsewhere";
        QTest::newRow("40 characters, Escape") << kSixteenSlot + 2 << "escape";
        QTest::newRow("40 characters, a click on another row") << kSixteenSlot + 2 << "row";
    }
    void nameLeftUntypedIsKeptWhole()
    {
        QFETCH(int, slot);
        QFETCH(QString, road);
        deviceSelects(slot);
        const QString whole = deviceName(slot);
        ZRLineEditWidget* name = nameOf(slot);
        QVERIFY(name);
        QCOMPARE(name->m_pLabel->text(), whole);
        QSignalSpy edited(ZRViewsHost::instance(), &ZRViewsHost::presetNameEdited);
        const int from = emu().hostMessageCount();

        doubleClick(name);
        QVERIFY(name->isEditing());
        QCOMPARE(name->m_pLineEdit->text(), whole.left(16));
        if (road == QLatin1String("return"))
            QTest::keyClick(window(), Qt::Key_Return);
        else if (road == QLatin1String("enter"))
            QTest::keyClick(window(), Qt::Key_Enter);
        else if (road == QLatin1String("elsewhere"))
            clickElsewhere();
        else if (road == QLatin1String("escape"))
            QTest::keyClick(window(), Qt::Key_Escape);
        else
            clickRow(slot - 1);
        QVERIFY(!name->isEditing());
        QCOMPARE(name->m_pLabel->text(), whole);
        settle();
        QCOMPARE(renamesSince(from), 0);
        QCOMPARE(edited.size(), 0);
        QVERIFY(!m->m_pDeviceData->isDirty);
        QVERIFY(!p->m_pPresetEditedBox);
        QCOMPARE(deviceName(slot), whole);
        QCOMPARE(name->m_pLabel->text(), whole);
        if (road == QLatin1String("row"))
            QCOMPARE(m->m_pDeviceData->presetIndex, QString::number(slot - 1));
        else
            QCOMPARE(bufferName(), whole);
    }

    // Once the user types into a long name, the edit's rule holds: the 16 characters
    // it takes at most are what goes out.
    void typingIntoALongNameSendsAtMostSixteen()
    {
        deviceSelects(kTypedSlot);
        const QString whole = deviceName(kTypedSlot);
        ZRLineEditWidget* name = nameOf(kTypedSlot);
        QVERIFY(name);
        QCOMPARE(name->m_pLabel->text(), whole);
        QSignalSpy edited(ZRViewsHost::instance(), &ZRViewsHost::presetNameEdited);
        doubleClick(name);
        QVERIFY(name->isEditing());
        QTest::keyClick(window(), Qt::Key_End);
        type("Z"); // a seventeenth character is refused
        QCOMPARE(name->m_pLineEdit->text(), whole.left(16));
        QTest::keyClick(window(), Qt::Key_Backspace);
        type("Z");
        const QString typed = whole.left(15) + QLatin1Char('Z');
        const int from = emu().hostMessageCount();
        QTest::keyClick(window(), Qt::Key_Return);
        QVERIFY(!name->isEditing());
        QCOMPARE(name->m_pLabel->text(), typed);
        ZR240HostMessage rename;
        QVERIFY(emu().waitForHostMessage(
            Emu::verbAndPath(QStringLiteral("sp"), QStringLiteral("preset/name")), 5000, &rename, from));
        QCOMPARE(rename.item(3), Json::Value(typed.toStdString()));
        settle();
        QCOMPARE(renamesSince(from), 1);
        QCOMPARE(edited.size(), 1);
        QVERIFY(m->m_pDeviceData->isDirty);
        QCOMPARE(bufferName(), typed);
        QCOMPARE(deviceName(kTypedSlot), whole); // stored only by a store
    }

    // "Zed" typed into the name of user preset 31 and no Return yet: whatever changes the
    // edit buffer cancels the rename, and the name lands on no preset.
    void renameIsCancelledWhenTheEditBufferChanges_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("the device selects another preset") << "device";
        QTest::newRow("the device selects the same preset again") << "same";
        QTest::newRow("a selection arrives before focus leaves") << "selection";
        QTest::newRow("the device is removed") << "removed";
    }
    void renameIsCancelledWhenTheEditBufferChanges()
    {
        QFETCH(QString, change);
        deviceSelects(30);
        const QString old = deviceName(30);
        const QString other = deviceName(33);
        ZRLineEditWidget* name = nameOf(30);
        QVERIFY(name);
        doubleClick(name);
        QVERIFY(name->isEditing());
        type("Zed");
        const int from = emu().hostMessageCount();

        if (change == QLatin1String("device")) {
            deviceSelects(33);
        } else if (change == QLatin1String("same")) {
            QSignalSpy reread(m, &ZRCommunicationManager::updateCurrentPreset);
            QVERIFY(emu().selectPresetOnDevice(true, 30));
            QTRY_VERIFY_WITH_TIMEOUT(!reread.isEmpty(), 10000);
            settle();
        } else if (change == QLatin1String("selection")) {
            p->onMoveToPresetOnDevice(33, true, QString());
            settle();
        } else {
            emu().unplug();
            QTRY_VERIFY_WITH_TIMEOUT(!ZRCommunicationManager::isPortOpen(), 8000);
        }
        // The removal reaches the window through the event loop.
        QTRY_VERIFY_WITH_TIMEOUT(!name->isEditing(), 5000);
        QCOMPARE(name->m_pLabel->text(), old);
        // Neither the focus leaving nor Return afterwards sends the name.
        clickElsewhere();
        QTest::keyClick(window(), Qt::Key_Return);
        if (change == QLatin1String("removed")) {
            QVERIFY(emu().replug());
            QVERIFY(m_device.waitConnected(m_device.detections + 1));
        }
        settle();
        QTest::qWait(600);
        QCOMPARE(renamesSince(from), 0);
        QCOMPARE(deviceName(30), old);
        QCOMPARE(deviceName(33), other);
        QVERIFY(bufferName() != QLatin1String("Zed"));
    }

    // "Zed" typed into the name of user preset 31 and sent with Return; the device
    // refuses it, or holds its answer while it selects preset 34 by itself. The name
    // lands on no stored preset, and the rows, the model and the device's edit buffer
    // end agreeing on every name: preset 34 never shows "Zed".
    void renameSentWhileTheDeviceActs_data()
    {
        QTest::addColumn<QString>("act");
        QTest::newRow("the device refuses it") << "refused";
        QTest::newRow("answered late, the device selects another preset meanwhile") << "device";
    }
    void renameSentWhileTheDeviceActs()
    {
        QFETCH(QString, act);
        // A row before may have left the device plugged in again, not yet subscribed.
        if (!emu().isSubscribed())
            QVERIFY(m_device.subscribe());
        deviceSelects(30);
        const QString old = deviceName(30);
        const QString other = deviceName(33);
        QVERIFY(old != QLatin1String("Zed") && other != QLatin1String("Zed"));
        ZRLineEditWidget* name = nameOf(30);
        QVERIFY(name);
        const Emu::Predicate rename = Emu::verbAndPath(QStringLiteral("sp"), QStringLiteral("preset/name"));
        emu().addFault({ act == QLatin1String("refused") ? ZR240Fault::Refuse : ZR240Fault::Hold, QStringLiteral("sp"),
            QStringLiteral("preset/name"), 0, 1 });
        const int from = emu().hostMessageCount();
        doubleClick(name);
        QVERIFY(name->isEditing());
        type("Zed");
        QTest::keyClick(window(), Qt::Key_Return);
        QVERIFY(!name->isEditing());
        QVERIFY(emu().waitForHostMessage(rename, 5000, nullptr, from));

        if (act == QLatin1String("device")) {
            // The device's news of its selection goes out before the held answer.
            QTRY_COMPARE(emu().heldCount(), 1);
            QVERIFY(emu().selectPresetOnDevice(true, 33));
            emu().releaseHeld();
            QTRY_VERIFY_WITH_TIMEOUT(m->m_pDeviceData->presetIndex == QLatin1String("33"), 10000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!ZRManagerProbe::of(m).m_bReadPresetDataFromDevice, 10000);
        settle();
        QTest::qWait(300);
        settle();

        const int shown = act == QLatin1String("refused") ? 30 : 33;
        QCOMPARE(m->m_pDeviceData->presetIndex, QString::number(shown));
        QCOMPARE(renamesSince(from), 1);
        QCOMPARE(deviceName(30), old);
        QCOMPARE(deviceName(33), other);
        QCOMPARE(bufferName(), shown == 30 ? old : other);
        QCOMPARE(m->m_pDeviceData->presetName, bufferName());
        QCOMPARE(nameOf(33)->m_pLabel->text(), other);
        QCOMPARE(nameOf(30)->m_pLabel->text(), old);
        QVERIFY(!nameOf(30)->isEditing() && !nameOf(33)->isEditing());
    }
};

QTEST_MAIN(tst_ZRLineEditWidget)
#include "tst_zrlineeditwidget.moc"
