// ctest-timeout: 300
// The My Tones panel against the emulated device and a real SQLite file: the
// user rows written at each sync and the banks built from them, a click that
// loads a preset, the device's own selections followed without a request, every
// answer of the unsaved-edits prompt, rename, copy and paste on the wire, and the
// road without a device.
// ctest-labels: gui
#include "../Manager/zrmanagerstate.h"
#include "zrtestedits.h"
#include "../Manager/zrpresetfixture.h"
#include "modaldriver.h"
#include "zrbankwidget.h"
#include "zrcommunicationmanager.h"
#include "zrdatabasemanager.h"
#include "zrdatamanager.h"
#include "zrdevicefixture.h"
#include "zrjson.h"
#include "zrlineeditwidget.h"
#include "zrmanagerprobe.h"
#include "zrmytonescontentwidget.h"
#include "zrmytoneswidget.h"
#include "zrpresetfile.h"
#include "zrpumphold.h"
#include "zrsqltablemodel.h"
#include "zrpresetwidget.h"
#include "zrsavenewdialog.h"
#include "zrtestenv.h"
#include "zrtitlewidget.h"
#include "zrwidgetforallpresets.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QtTest>

namespace {
using Emu = ZR240Emulator;

const char kGain[] = "preset/fxc/0/fx/GAIN";
const char kLow[] = "preset/fxc/1/LOW";

// A preset with known values where the tests turn knobs.
Json::Value knobPreset(const QString& name, int low)
{
    Json::Value preset = ZRTestPreset::make(name);
    preset["fxc"]["1"]["LOW"] = low;
    return preset;
}

// A press and release at the middle of `w`, through the window system.
void pressOnWindow(QWidget* w, QPoint at = QPoint(-1, -1))
{
    if (at == QPoint(-1, -1))
        at = w->rect().center();
    QWidget* top = w->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, w->mapTo(top, at));
}

// The Store New dialog answered: slot, name, OK, and Yes to overwriting.
void storeNewInto(ModalDriver& driver, int slot, const QString& name)
{
    driver.then([slot, name](QWidget* w) {
        auto* dialog = qobject_cast<ZRSaveNewDialog*>(w);
        if (!dialog)
            return false;
        dialog->m_pLocationCombo->setCurrentIndex(slot);
        dialog->m_pNameEdit->setText(name);
        return true;
    });
    driver.then(ModalDriver::clickStandard(QDialogButtonBox::Ok)).answer(QStringLiteral("Yes"));
}

QAbstractButton* buttonOf(QMessageBox* box, const QString& text)
{
    if (!box)
        return nullptr;
    for (QAbstractButton* b : box->buttons())
        if (b->text() == text)
            return b;
    return nullptr;
}
} // namespace

class tst_ZRMyTonesWidget : public QObject
{
    Q_OBJECT

    ZRDeviceFixture m_device { ZRDeviceFixture::PrivateHome };
    QWidget* m_host = nullptr;
    ZRMyTonesWidget* p = nullptr;
    ZRCommunicationManager* m = nullptr;
    ZRTitleWidget* m_title = nullptr;

    Emu& emu() { return m_device.emu(); }
    ZRWidgetForAllPresets* user() const { return p->m_pUserPresetsWidget; }
    ZRWidgetForAllPresets* factory() const { return p->m_pFactoryPresetsWidget; }
    QString deviceName(bool isUser, int slot)
    {
        const Json::Value preset = isUser ? emu().userPreset(slot) : emu().factoryPreset(slot);
        return QString::fromStdString(preset["name"].asString());
    }

    void settle()
    {
        ZRTestManager::waitPumpIdle(m);
        QTRY_VERIFY_WITH_TIMEOUT(!ZRManagerProbe::of(m).m_bReadPresetDataFromDevice, 10000);
        QTest::qWait(150);
    }

    // A left click on the row of `index`, as the user makes it, through the window system.
    void click(ZRWidgetForAllPresets* tab, int index)
    {
        ZRBankWidget* bank = tab->bankOf(index);
        QVERIFY(bank);
        tab->m_pBankList->scrollToItem(tab->m_pBankList->item(index / 3));
        QListWidgetItem* item = bank->itemOf(index);
        QVERIFY(item);
        pressOnWindow(bank->m_pPresetList->viewport(), bank->m_pPresetList->visualItemRect(item).center());
    }

    // The device selects a user preset by itself; the panel follows.
    void deviceSelects(bool isUser, int slot)
    {
        QSignalSpy reported(m, &ZRCommunicationManager::updateCurrentPreset);
        QVERIFY(emu().selectPresetOnDevice(isUser, slot));
        QTRY_VERIFY_WITH_TIMEOUT(!reported.isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(p->m_pCurrentPresetWidget && p->m_pCurrentPresetWidget->presetIndex() == slot
                && p->m_pCurrentPresetWidget->m_stPresetData.type == (isUser ? 1 : 3),
            10000);
        settle();
    }

    // The selected rows of a tab, as their indexes.
    QList<int> selected(ZRWidgetForAllPresets* tab) const
    {
        QList<int> out;
        for (ZRBankWidget* bank : tab->m_lstBankWidgets)
            for (QListWidgetItem* item : bank->m_pPresetList->selectedItems())
                out << bank->rowAt(item)->presetIndex();
        return out;
    }

    // Clicks the open preset-switch prompt's button of that label.
    bool press(const QString& label)
    {
        QAbstractButton* button = buttonOf(p->m_pPresetEditedBox, label);
        if (button)
            button->click();
        return button;
    }

    // Clicks user row `index` while edits are on show: true once the unsaved-edits
    // question has opened and then closed by itself (its edits went meanwhile).
    bool questionOpensAndClosesByItself(int index)
    {
        click(user(), index);
        if (!p->m_pPresetEditedBox || !p->m_pPresetEditedBox->isVisible())
            return false;
        return QTest::qWaitFor([this] { return !p->m_pPresetEditedBox || !p->m_pPresetEditedBox->isVisible(); }, 8000);
    }

    // The texts of the message boxes a spy on showMessageBox heard, in order.
    static QStringList toldTexts(const QSignalSpy& boxes)
    {
        QStringList told;
        for (const QList<QVariant>& args : boxes)
            told << args.at(0).toString();
        return told;
    }

    // The store and move requests since `from`, as "mc from to" and "ssc path".
    QStringList moves(int from)
    {
        QStringList out;
        for (const ZR240HostMessage& msg : emu().hostMessages()) {
            if (msg.index < from)
                continue;
            if (msg.verb() == "mc")
                out << QStringLiteral("mc %1 %2").arg(msg.path(), QString::fromStdString(msg.item(3).asString()));
            else if (msg.verb() == "ssc" && msg.path().startsWith(QLatin1String("banks")))
                out << QStringLiteral("ssc ") + msg.path();
        }
        return out;
    }

    int sent(const QString& verb, const QString& path, int from)
    {
        return emu().hostMessagesMatching(Emu::verbAndPath(verb, path), from).size();
    }

    // The device on user preset `slot` with unsaved edits; a click on `target` opens the prompt.
    void editedThenClick(int slot, ZRWidgetForAllPresets* tab, int target)
    {
        deviceSelects(true, slot);
        m->setDirtyFlag();
        QVERIFY(m->m_pDeviceData->isDirty);
        click(tab, target);
        QVERIFY(p->m_pPresetEditedBox && p->m_pPresetEditedBox->isVisible());
    }

    void fillFactoryRows()
    {
        ZRDatabaseManager* store = ZRDatabaseManager::GetInstance();
        QVERIFY(store->deletePresets(3));
        for (int slot = 0; slot < 99; ++slot) {
            const Json::Value preset = emu().factoryPreset(slot);
            QVERIFY(store->insertPreset(3, slot, QString::fromStdString(preset["name"].asString()),
                QString::fromStdString(ZRJson::styled(preset)), 0, 50));
        }
        p->onUpdatePresetUI(QVariant(), 0, 0);
    }

    // The connection's user-preset names, as the toolbar starts them after a sync.
    void syncNames()
    {
        QVERIFY(ZRDatabaseManager::GetInstance()->deletePresets(1));
        QSignalSpy done(m, &ZRCommunicationManager::updateUserPresetTreeAfterSync);
        m->loadUserPresetNamesFromDevice(0);
        QVERIFY(done.wait(30000));
        QTRY_VERIFY_WITH_TIMEOUT(p->m_pCurrentPresetWidget, 10000);
        settle();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(ZRTest::registerBuiltResources());
        ZRDataManager::getInstance()->readPedalInfoFromXML();
        ZRDatabaseManager* store = ZRDatabaseManager::GetInstance(nullptr);
        QVERIFY(store->openDatabase());
        QVERIFY(store->createTable(ZRDatabaseManager::E_TABLE_PRESETS, QString()));
        // The window's order: title bar, the dock's panel, then the manager, whose wiring reaches them.
        m_title = ZRTitleWidget::getInstance();
        m_host = new QWidget;
        m_host->setObjectName(QStringLiteral("ZRMainWindow")); // the style sheet's scope, when one is given
        m_host->resize(200, 680);
        p = ZRMyTonesWidget::getInstance(QStringLiteral("MyTones"), m_host);
        m = ZRCommunicationManager::getInstance();
        QVERIFY(m_device.start(true, [this](ZRSerialCommunicationThread* t) {
            connect(t, &ZRSerialCommunicationThread::deviceDetected, p, &ZRMyTonesWidget::onDeviceDetected);
            connect(t, &ZRSerialCommunicationThread::deviceRemoved, p, &ZRMyTonesWidget::onDeviceRemoved);
        }));
        new QVBoxLayout(m_host);
        m_host->layout()->addWidget(p);
        m_host->show();
        QSignalSpy subscribed(m, &ZRCommunicationManager::subscribedToDevice);
        m->subscribeToDevice();
        QVERIFY(subscribed.wait(5000));
        fillFactoryRows();
    }

    void cleanup()
    {
        emu().clearFaults();
        if (p->m_pPresetEditedBox)
            p->m_pPresetEditedBox->hide();
        settle();
    }

    void cleanupTestCase()
    {
        m_device.stop();
        delete ZRCommunicationManager::m_pInstance;
        delete m_host;
        QVERIFY(!ZRMyTonesWidget::m_pInstance);
        delete m_title;
        ZRDatabaseManager::GetInstance()->closeDatabase();
    }

    void startsWithTabsAndNoTraffic()
    {
        QCOMPARE(ZRMyTonesWidget::getInstance(), p);
        QCOMPARE(p->m_pTabWidget->count(), 2);
        QCOMPARE(p->m_pTabWidget->tabText(0), QStringLiteral("User"));
        QCOMPARE(p->m_pTabWidget->tabText(1), QStringLiteral("Factory"));
        QCOMPARE(user()->m_pCopyButton->objectName(), QStringLiteral("ZRCopyButton"));
        QCOMPARE(user()->m_pPasteButton->objectName(), QStringLiteral("ZRPasteButton"));
        QVERIFY(!factory()->m_pPasteButton);
        QCOMPARE(user()->m_pBankList->objectName(), QStringLiteral("ZRWidgetForAllPresetsListWidget"));
        // No preset was read in this connection: nothing to copy yet.
        QVERIFY(!user()->m_pCopyButton->isEnabled());
        QVERIFY(!factory()->m_pCopyButton->isEnabled());

        // The Factory tab, out of sight, builds its banks when it is first shown:
        // banks 34 to 66, the last holding the rows numbered 97 to 99.
        QVERIFY(factory()->m_lstBankWidgets.isEmpty());
        QVERIFY(factory()->hasPendingBanks());
        const int from = emu().hostMessageCount();
        p->m_pTabWidget->setCurrentIndex(1);
        QCOMPARE(factory()->m_lstBankWidgets.size(), 33);
        QVERIFY(!factory()->hasPendingBanks());
        QCOMPARE(factory()->m_lstBankWidgets.first()->m_pBankLabel->text(), QStringLiteral("34"));
        ZRBankWidget* last = factory()->m_lstBankWidgets.last();
        QCOMPARE(last->m_pBankLabel->text(), QStringLiteral("66"));
        QCOMPARE(last->rows().size(), 3);
        QCOMPARE(last->rows().at(2)->m_pIndexLabel->text(), QStringLiteral("99: "));
        QCOMPARE(last->rows().at(2)->shownName(), deviceName(false, 98));
        QCOMPARE(factory()->m_pBankList->item(0)->sizeHint(), QSize(177, 72));
        p->m_pTabWidget->setCurrentIndex(0);
        QTest::qWait(700);
        QCOMPARE(emu().hostMessageCount(), from);
    }

    void syncWritesTheUserRowsAndTheBanksShowThem()
    {
        syncNames();
        QSqlQuery query(ZRDatabaseManager::GetInstance()->database());
        QVERIFY(query.exec(QStringLiteral("SELECT * FROM presets WHERE type=1 ORDER BY id")));
        int slot = 0;
        while (query.next()) {
            const QSqlRecord r = query.record();
            QCOMPARE(r.value("presetindex").toInt(), slot);
            QCOMPARE(r.value("Name").toString(), deviceName(true, slot));
            QCOMPARE(r.value("bank").toInt(), slot / 3 + 1);
            QCOMPARE(r.value("Assign").toString(), QStringLiteral("%1:%2").arg(slot / 3 + 1).arg(slot + 1));
            QCOMPARE(r.value("Genre").toString(), QStringLiteral("Rock"));
            QCOMPARE(r.value("Description").toString(), QStringLiteral("Turns your electric guitar into an acoustic."));
            for (const char* column : { "Length", "factmodify", "presetvolume", "data" })
                QVERIFY2(r.isNull(column), column);
            ++slot;
        }
        QCOMPARE(slot, 99);

        QCOMPARE(user()->m_lstBankWidgets.size(), 33);
        QCOMPARE(user()->m_lstBankWidgets.first()->m_pBankLabel->text(), QStringLiteral("1"));
        QCOMPARE(user()->m_lstBankWidgets.last()->m_pBankLabel->text(), QStringLiteral("33"));
        ZRPresetWidget* row = user()->rowOf(40);
        QVERIFY(row && row->m_pLineEditWidget);
        QCOMPARE(row->m_pIndexLabel->text(), QStringLiteral("41: "));
        QCOMPARE(row->shownName(), deviceName(true, 40));

        // The device's last preset is selected, and Copy has something to copy now.
        const int last = emu().deviceValue(QStringLiteral("system/LAST PRES")).asInt();
        QCOMPARE(p->m_pCurrentPresetWidget->presetIndex(), last);
        QCOMPARE(selected(user()), QList<int>({ last }));
        QVERIFY(user()->m_pCopyButton->isEnabled());
    }

    void wiringRunsAgainWithoutDoubling()
    {
        m->connectSignalsAndSlots();
        m->connectSignalsAndSlots();
        QVERIFY(ZRDatabaseManager::GetInstance()->deletePresets(1));
        emit m->insertRowInDbForPreset(QStringLiteral("Once"), 4);
        QCOMPARE(ZRDatabaseManager::GetInstance()->countPresets(1), 1);
        syncNames(); // the 99 rows again for the cases below
    }

    void bankListNeverSelectsByDragging()
    {
        ZRListWidget list(nullptr);
        for (const char* text : { "a", "b", "c" })
            list.addItem(QLatin1String(text));
        list.resize(140, 90);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        const auto at = [&list](int row) { return list.visualItemRect(list.item(row)).center(); };
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at(0));
        QCOMPARE(list.selectedItems(), QList<QListWidgetItem*>({ list.item(0) }));
        // A right press changes nothing; a press dragged off its row gives the selection back.
        QTest::mousePress(list.viewport(), Qt::RightButton, {}, at(1));
        QCOMPARE(list.selectedItems(), QList<QListWidgetItem*>({ list.item(0) }));
        QTest::mouseRelease(list.viewport(), Qt::RightButton, {}, at(1));
        QTest::mousePress(list.viewport(), Qt::LeftButton, {}, at(1));
        QCOMPARE(list.selectedItems(), QList<QListWidgetItem*>({ list.item(1) }));
        QMouseEvent move(QEvent::MouseMove, at(2), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list.viewport(), &move);
        QCOMPARE(list.selectedItems(), QList<QListWidgetItem*>({ list.item(0) }));
    }

    void clickLoadsAndTheDeviceIsFollowedWithoutARequest()
    {
        deviceSelects(true, 4);
        // A click on a user row: the move, then the read of the edit buffer.
        int from = emu().hostMessageCount();
        click(user(), 7);
        QVERIFY(emu().waitForHostMessage(Emu::verbAndPath("rc", "preset"), 5000, nullptr, from));
        const auto moves = emu().hostMessagesMatching(Emu::verbIs("mc"), from);
        QCOMPARE(moves.size(), 1);
        QCOMPARE(moves.at(0).path(), QStringLiteral("banks/user/7"));
        QVERIFY(moves.at(0).index < emu().hostMessagesMatching(Emu::verbAndPath("rc", "preset"), from).at(0).index);
        QCOMPARE(p->m_iLastUserIndex, 7);
        QCOMPARE(selected(user()), QList<int>({ 7 }));
        settle();

        // Clicking the current row again sends nothing.
        from = emu().hostMessageCount();
        click(user(), 7);
        QTest::qWait(700);
        QCOMPARE(emu().hostMessageCount(), from);

        // The device moves to a factory preset by itself: the Factory tab shows it, no move is sent.
        QSignalSpy tabs(p, &ZRMyTonesWidget::tabSelectionChanged);
        from = emu().hostMessageCount();
        deviceSelects(false, 10);
        QCOMPARE(p->m_pTabWidget->currentIndex(), 1);
        QCOMPARE(tabs.size(), 1);
        QCOMPARE(tabs.at(0).at(0).toInt(), 3);
        QCOMPARE(selected(factory()), QList<int>({ 10 }));
        QCOMPARE(emu().hostMessagesMatching(Emu::verbIs("mc"), from).size(), 0);

        // A factory row's click moves the device and shows the stored preset at once.
        from = emu().hostMessageCount();
        click(factory(), 20);
        QVERIFY(emu().waitForHostMessage(Emu::verbAndPath("mc", "banks/factory/20"), 5000, nullptr, from));
        QTRY_COMPARE(m->m_pDeviceData->presetName, deviceName(false, 20));

        // Back to User with both tabs remembered: the device goes to the User tab's preset.
        from = emu().hostMessageCount();
        p->m_pTabWidget->setCurrentIndex(0);
        QVERIFY(emu().waitForHostMessage(Emu::verbAndPath("mc", "banks/user/7"), 5000, nullptr, from));
    }

    // The button view, which the window does not show, selects by the road of a
    // row click: a user preset is moved to and read back, a factory preset moved
    // to and shown from its stored copy, so the editor shows what the device holds.
    void buttonViewSelectsAsARowClickDoes()
    {
        deviceSelects(true, 4);
        for (const bool isUser : { true, false }) {
            const int slot = isUser ? 2 : 20;
            ZRMyTonesContent content(isUser ? ZRTableView::E_CONTENT_USER : ZRTableView::E_CONTENT_FACTORY,
                isUser ? p->m_pUserModel : p->m_pFactoryModel, nullptr);
            content.connectSignalAndSlots();
            content.resize(500, 700);
            content.show();
            QVERIFY(QTest::qWaitForWindowExposed(&content));
            ZRMyTonesContentWidget* list = content.m_pContentWidget;
            ZRPresetButton* target = nullptr;
            for (int row = 0; row < list->count() && !target; ++row) {
                auto* button = qobject_cast<ZRPresetButton*>(list->itemWidget(list->item(row)));
                if (button && button->presetNumber() == slot) {
                    target = button;
                    list->scrollToItem(list->item(row));
                }
            }
            QVERIFY(target);
            const int from = emu().hostMessageCount();
            pressOnWindow(target);
            const QString move = QStringLiteral("banks/%1/%2").arg(isUser ? "user" : "factory").arg(slot);
            QVERIFY(emu().waitForHostMessage(Emu::verbAndPath("mc", move), 5000, nullptr, from));
            if (isUser)
                QVERIFY(emu().waitForHostMessage(Emu::verbAndPath("rc", "preset"), 5000, nullptr, from));
            QTRY_COMPARE(m->m_pDeviceData->presetName, deviceName(isUser, slot));
            QCOMPARE(emu().hostMessagesMatching(Emu::verbIs("mc"), from).size(), 1);
            QCOMPARE(isUser ? p->m_iLastUserIndex : p->m_iLastFactoryIndex, slot);
            settle();
        }
    }

    // A Factory tab loaded while out of sight builds its banks when a row of it
    // is wanted: the device's own selection, before the tab is shown or while the
    // window is hidden, and the user opening the tab. The rows are then the right
    // ones, selected as before and selectable.
    void factoryBanksAreBuiltWhenShownOrWanted()
    {
        p->m_pTabWidget->setCurrentIndex(0);
        settle();
        const auto reloadOutOfSight = [this] {
            p->onUpdatePresetUI(QVariant(), 0, 0);
            QVERIFY(factory()->m_lstBankWidgets.isEmpty());
            QVERIFY(factory()->hasPendingBanks());
        };
        const auto checkRow = [this](int slot) {
            ZRPresetWidget* row = p->m_pCurrentPresetWidget;
            QVERIFY(row && row == factory()->rowOf(slot));
            QCOMPARE(row->m_pIndexLabel->text(), QStringLiteral("%1: ").arg(slot + 1));
            QCOMPARE(row->shownName(), deviceName(false, slot));
            QCOMPARE(factory()->bankOf(slot)->m_pBankLabel->text(), QString::number(slot / 3 + 34));
            QCOMPARE(factory()->m_lstBankWidgets.size(), 33);
            QCOMPARE(selected(factory()), QList<int>({ slot }));
        };

        // The device selects a factory preset: the tab opens on it, nothing is sent back.
        reloadOutOfSight();
        int from = emu().hostMessageCount();
        deviceSelects(false, 52);
        QCOMPARE(p->m_pTabWidget->currentIndex(), 1);
        checkRow(52);
        QCOMPARE(emu().hostMessagesMatching(Emu::verbIs("mc"), from).size(), 0);

        // The same while the window is hidden: no show, the selection builds the banks.
        p->m_pTabWidget->setCurrentIndex(0);
        settle();
        m_host->hide();
        reloadOutOfSight();
        from = emu().hostMessageCount();
        deviceSelects(false, 61);
        checkRow(61);
        QCOMPARE(emu().hostMessagesMatching(Emu::verbIs("mc"), from).size(), 0);
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host));

        // The user opens the tab: its remembered preset is found, the device moves to it,
        // and a click on another row loads that one.
        p->m_pTabWidget->setCurrentIndex(0);
        settle();
        reloadOutOfSight();
        from = emu().hostMessageCount();
        p->m_pTabWidget->setCurrentIndex(1);
        QCOMPARE(factory()->m_lstBankWidgets.size(), 33);
        QVERIFY(emu().waitForHostMessage(Emu::verbAndPath("mc", "banks/factory/61"), 5000, nullptr, from));
        settle();
        from = emu().hostMessageCount();
        click(factory(), 70);
        QVERIFY(emu().waitForHostMessage(Emu::verbAndPath("mc", "banks/factory/70"), 5000, nullptr, from));
        checkRow(70);
        settle();
    }

    void switchPromptAnswers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("wire"); // "verb path" in order, from the click on
        QTest::addColumn<int>("current"); // the row current afterwards
        QTest::addColumn<bool>("stillEdited");
        QTest::newRow("Quick Store") << "Quick Store" << QStringList { "mc preset", "mc banks/user/5", "rc preset" }
                                     << 5 << false;
        QTest::newRow("No") << "No" << QStringList { "mc banks/user/5", "rc preset" } << 5 << false;
        QTest::newRow("Cancel") << "Cancel" << QStringList {} << 2 << true;
    }

    void switchPromptAnswers()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, wire);
        QFETCH(int, current);
        QFETCH(bool, stillEdited);
        p->m_pTabWidget->setCurrentIndex(0);
        settle();
        editedThenClick(2, user(), 5);
        QCOMPARE(p->m_pPresetEditedBox->text(),
            QStringLiteral("The preset '%1' has been modified. Do you want to store the changes?")
                .arg(deviceName(true, 2)));
        QCOMPARE(p->m_pPresetEditedBox->buttons().size(), 4);
        QVERIFY(user()->m_bEditedPromptShown);
        const int from = emu().hostMessageCount();
        QTest::qWait(700);
        QCOMPARE(emu().hostMessageCount(), from); // nothing before the answer

        QVERIFY(press(answer));
        QTest::qWait(200);
        settle();
        QStringList got;
        for (const ZR240HostMessage& msg : emu().hostMessages())
            if (msg.index >= from && (msg.verb() == "mc" || msg.verb() == "rc"))
                got << msg.verb() + QLatin1Char(' ') + msg.path();
        QCOMPARE(got, wire);
        QCOMPARE(p->m_pCurrentPresetWidget->presetIndex(), current);
        QCOMPARE(selected(user()), QList<int>({ current }));
        QCOMPARE(m->m_pDeviceData->isDirty, stillEdited);
        QVERIFY(!user()->m_bEditedPromptShown);
        QVERIFY(!p->m_pOldPresetWidget && !p->m_pNewPresetWidget);
    }

    // Between the device's answer to a selection and the re-read of the preset, the
    // model still shows the preset the device left: a knob and a Quick Store asked
    // in that gap never store it into the newly selected slot, nor name that row.
    void quickStoreInTheGapBeforeTheReread()
    {
        p->m_pTabWidget->setCurrentIndex(0);
        settle();
        const QString two = deviceName(true, 2);
        const QString five = deviceName(true, 5);
        editedThenClick(2, user(), 5);
        QSignalSpy boxes(m, &ZRCommunicationManager::showMessageBox);
        emu().addFault({ ZR240Fault::Delay, "rc", "preset", 1500, 1 });
        const int from = emu().hostMessageCount();
        QVERIFY(press(QStringLiteral("No")));
        QVERIFY(emu().waitForHostMessage(Emu::verbAndPath("rc", "preset"), 5000, nullptr, from));
        QCOMPARE(m->m_pDeviceData->presetIndex, QStringLiteral("2")); // not before the re-read
        ZRTestEdits::value(m, 77, kGain);
        m->setDirtyFlag(); // the knob's edit, on the board still showing preset 2
        m_title->onStorePresetClicked();
        QTRY_COMPARE_WITH_TIMEOUT(m->m_pDeviceData->presetIndex, QStringLiteral("5"), 8000);
        settle();
        QCOMPARE(moves(from), QStringList { "mc banks/user/5 preset" });
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.at(0).at(0).toString(), QStringLiteral("Failed to store preset. Please try again."));
        QCOMPARE(deviceName(true, 5), five);
        QCOMPARE(deviceName(true, 2), two);
        QCOMPARE(user()->rowOf(5)->m_stPresetData.name, five);
        QCOMPARE(user()->rowOf(2)->m_stPresetData.name, two);
        QCOMPARE(m->m_pDeviceData->presetName, QString::fromStdString(emu().currentPreset()["name"].asString()));
    }

    void tabSwitchWithEditsAsksWithoutAnOldRow()
    {
        p->m_pTabWidget->setCurrentIndex(0);
        settle();
        deviceSelects(false, 6);
        p->m_pTabWidget->setCurrentIndex(0);
        settle();
        deviceSelects(true, 4);
        m->setDirtyFlag();
        const int from = emu().hostMessageCount();
        p->m_pTabWidget->setCurrentIndex(1);
        QVERIFY(p->m_pPresetEditedBox && p->m_pPresetEditedBox->isVisible());
        QCOMPARE(p->m_pPresetEditedBox->text(),
            QStringLiteral("The user preset has been modified. Do you want to "
                           "store the changes before switching to new preset?"));
        QVERIFY(!p->m_pOldPresetWidget);
        QVERIFY(press(QStringLiteral("No")));
        // Both tabs remember a preset: the switch moves the device to the Factory tab's one.
        QVERIFY(emu().waitForHostMessage(Emu::verbAndPath("mc", "banks/factory/6"), 5000, nullptr, from));
        settle();
    }

    // The Factory tab is shown on an unedited preset, so the device is asked for the
    // tab's preset; the device's own edit comes before that selection goes out, and
    // a factory row clicked asks about it. The question's Quick Store, answered before
    // or after the device took the selection, never reports the edits stored: they
    // went with the preset the selection left. Nothing is stored and the user is told.
    void quickStoreOfEditsASelectionAskedBeforeReplaced_data()
    {
        QTest::addColumn<bool>("answeredAfterTheSelection");
        QTest::addColumn<QString>("told");
        QTest::newRow("answered before it goes out") << false << "Failed to store preset. Please try again.";
        QTest::newRow("answered after the device took it")
            << true << "The changes were replaced before they could be stored. Nothing was stored.";
    }

    void quickStoreOfEditsASelectionAskedBeforeReplaced()
    {
        QFETCH(bool, answeredAfterTheSelection);
        QFETCH(QString, told);
        p->m_pTabWidget->setCurrentIndex(0);
        settle();
        deviceSelects(false, 6); // the Factory tab's remembered preset
        p->m_pTabWidget->setCurrentIndex(0);
        settle();
        deviceSelects(true, 7);
        QVERIFY(!m->m_pDeviceData->isDirty);
        const QString seven = deviceName(true, 7);
        QSignalSpy boxes(m, &ZRCommunicationManager::showMessageBox);
        const int from = emu().hostMessageCount();
        {
            ZRPumpHold hold;
            p->m_pTabWidget->setCurrentIndex(1);
            QVERIFY(!p->m_pPresetEditedBox); // unedited: the tab's preset is asked for
            m->setDirtyFlag(); // the device's own edit, heard before the selection goes out
            click(factory(), 10);
            QVERIFY(p->m_pPresetEditedBox && p->m_pPresetEditedBox->isVisible());
            QCOMPARE(p->m_pPresetEditedBox->text(),
                QStringLiteral("The preset '%1' has been modified. Do you want to store the changes?").arg(seven));
            if (!answeredAfterTheSelection)
                QVERIFY(press(QStringLiteral("Quick Store")));
        }
        if (answeredAfterTheSelection) {
            settle();
            QCOMPARE(m->m_pDeviceData->presetIndex, QStringLiteral("6"));
            QVERIFY(press(QStringLiteral("Quick Store")));
        }
        settle();
        QCOMPARE(toldTexts(boxes), QStringList { told });
        QCOMPARE(moves(from), QStringList { "mc banks/factory/6 preset" });
        QCOMPARE(deviceName(true, 7), seven);
        QCOMPARE(m->m_pDeviceData->presetIndex, QStringLiteral("6"));
        QVERIFY(!m->m_pDeviceData->isUserPreset);
        QVERIFY(!user()->m_bEditedPromptShown);
        QVERIFY(!p->m_pOldPresetWidget && !p->m_pNewPresetWidget);
        p->m_pTabWidget->setCurrentIndex(0);
        settle();
    }

    void storeNewFromThePromptMovesOnlyOnceStored()
    {
        p->m_pTabWidget->setCurrentIndex(0);
        settle();
        editedThenClick(2, user(), 5);
        int from = emu().hostMessageCount();
        // The device is slow to take the copy: a move made before its answer would overtake it.
        emu().addFault({ ZR240Fault::Delay, "mc", "preset", 1500, 1 });
        ModalDriver store;
        storeNewInto(store, 10, QStringLiteral("Fresh"));
        QVERIFY(press(QStringLiteral("Store New")));
        QVERIFY(store.finished());
        QVERIFY(emu().waitForHostMessage(Emu::verbAndPath("mc", "banks/user/5"), 8000, nullptr, from));
        settle();
        // The name, the copy into slot 10, and only then the move to the clicked preset.
        QStringList got;
        for (const ZR240HostMessage& msg : emu().hostMessages())
            if (msg.index >= from && (msg.verb() == "mc" || msg.verb() == "sp"))
                got << msg.verb() + QLatin1Char(' ') + msg.path();
        QCOMPARE(got, QStringList({ "sp preset/name", "mc preset", "mc banks/user/5" }));
        QCOMPARE(QString::fromStdString(emu().userPreset(10)["name"].asString()), QStringLiteral("Fresh"));
        QCOMPARE(user()->rowOf(10)->shownName(), QStringLiteral("Fresh"));
        QCOMPARE(p->m_pCurrentPresetWidget->presetIndex(), 5);
        QVERIFY(!user()->m_bEditedPromptShown);

        // Store New cancelled in its dialog: the edits stay, the old row is selected again, nothing is sent.
        editedThenClick(2, user(), 6);
        from = emu().hostMessageCount();
        ModalDriver cancel;
        cancel.then(ModalDriver::clickStandard(QDialogButtonBox::Cancel));
        QVERIFY(press(QStringLiteral("Store New")));
        QVERIFY(cancel.finished());
        QTest::qWait(700);
        QCOMPARE(emu().hostMessageCount(), from);
        QCOMPARE(p->m_pCurrentPresetWidget->presetIndex(), 2);
        QCOMPARE(selected(user()), QList<int>({ 2 }));
        QVERIFY(m->m_pDeviceData->isDirty);
        QVERIFY(!user()->m_bEditedPromptShown);

        // Store New refused by the device: the program stays and says so.
        QSignalSpy box(m, &ZRCommunicationManager::showMessageBox);
        click(user(), 8);
        QVERIFY(p->m_pPresetEditedBox && p->m_pPresetEditedBox->isVisible());
        emu().addFault({ ZR240Fault::Refuse, "mc", "preset", 0, 1 });
        from = emu().hostMessageCount();
        ModalDriver refused;
        refused.then(ModalDriver::clickStandard(QDialogButtonBox::Ok)).answer(QStringLiteral("Yes"));
        QVERIFY(press(QStringLiteral("Store New")));
        QVERIFY(refused.finished());
        QTRY_COMPARE_WITH_TIMEOUT(box.size(), 1, 8000);
        QCOMPARE(box.at(0).at(0).toString(), QStringLiteral("The device refused to store the preset. Nothing was stored."));
        settle();
        QCOMPARE(sent("mc", "banks/user/8", from), 0);
        QCOMPARE(p->m_pCurrentPresetWidget->presetIndex(), 2);
        QVERIFY(m->m_pDeviceData->isDirty);
        m->resetDirtyFlag();
    }

    // The banks built again while the Store New dialog of the prompt is open (a names
    // sync) delete every row the prompt named: the store and the move still land right.
    void storeNewOutlivesTheRowsOfItsPrompt()
    {
        p->m_pTabWidget->setCurrentIndex(0);
        settle();
        editedThenClick(2, user(), 5);
        const int from = emu().hostMessageCount();
        ModalDriver store;
        store.then([this](QWidget* w) {
            auto* dialog = qobject_cast<ZRSaveNewDialog*>(w);
            if (!dialog)
                return false;
            p->onLoadUserPresetNamesOnSync();
            dialog->m_pLocationCombo->setCurrentIndex(11);
            dialog->m_pNameEdit->setText(QStringLiteral("Kept"));
            return true;
        });
        store.then(ModalDriver::clickStandard(QDialogButtonBox::Ok)).answer(QStringLiteral("Yes"));
        QVERIFY(press(QStringLiteral("Store New")));
        QVERIFY(store.finished());
        QVERIFY(emu().waitForHostMessage(Emu::verbAndPath("mc", "banks/user/5"), 8000, nullptr, from));
        settle();
        QCOMPARE(deviceName(true, 11), QStringLiteral("Kept"));
        QCOMPARE(user()->rowOf(11)->shownName(), QStringLiteral("Kept"));
        QCOMPARE(p->m_pCurrentPresetWidget->presetIndex(), 5);
    }

    void cancelOnAFactoryRowBringsTheUserTabBack()
    {
        p->m_pTabWidget->setCurrentIndex(0);
        settle();
        deviceSelects(true, 3);
        m->setDirtyFlag();
        // A Factory tab without a remembered preset: showing it moves nothing.
        p->m_iLastFactoryIndex = -1;
        p->m_pTabWidget->setCurrentIndex(1);
        QSignalSpy tabs(p, &ZRMyTonesWidget::tabSelectionChanged);
        const int from = emu().hostMessageCount();
        click(factory(), 30);
        QVERIFY(p->m_pPresetEditedBox && p->m_pPresetEditedBox->isVisible());
        QVERIFY(press(QStringLiteral("Cancel")));
        QCOMPARE(p->m_pTabWidget->currentIndex(), 0);
        QCOMPARE(tabs.size(), 1);
        QCOMPARE(tabs.at(0).at(0).toInt(), 1);
        QVERIFY(selected(factory()).isEmpty());
        QCOMPARE(p->m_pCurrentPresetWidget->presetIndex(), 3);
        QTest::qWait(700);
        QCOMPARE(emu().hostMessageCount(), from);
        m->resetDirtyFlag();
    }

    void renameByDoubleClick()
    {
        p->m_pTabWidget->setCurrentIndex(0);
        settle();
        deviceSelects(true, 9);
        const QString stored = deviceName(true, 9);
        ZRLineEditWidget* name = user()->rowOf(9)->m_pLineEditWidget;
        QTest::mouseDClick(name, Qt::RightButton);
        QVERIFY(!name->isEditing());
        QTest::mouseDClick(name, Qt::LeftButton);
        QVERIFY(name->isEditing() && name->m_pLabel->isHidden());
        QCOMPARE(name->m_pLineEdit->text(), stored); // the edit opens on the name shown
        name->m_pLineEdit->selectAll();
        QTest::keyClicks(name->m_pLineEdit, QStringLiteral("Solo \"Boost\" <b>x</b>"));
        QCOMPARE(name->m_pLineEdit->text(), QStringLiteral("Solo Boost <b>x<"));
        int from = emu().hostMessageCount();
        QTest::keyClick(name->m_pLineEdit, Qt::Key_Return);
        QVERIFY(name->m_pLineEdit->isHidden());
        QCOMPARE(name->m_pLabel->text(), QStringLiteral("Solo Boost <b>x<"));
        QCOMPARE(name->m_pLabel->textFormat(), Qt::PlainText);
        QCOMPARE(m_title->m_pTitleLabel->text(), QStringLiteral("10. Solo Boost <b>x<*"));
        ZR240HostMessage rename;
        QVERIFY(emu().waitForHostMessage(Emu::verbAndPath("sp", "preset/name"), 5000, &rename, from));
        QCOMPARE(rename.item(3), Json::Value("Solo Boost <b>x<"));
        QVERIFY(m->m_pDeviceData->isDirty);
        QCOMPARE(user()->rowOf(9)->m_stPresetData.name, stored); // stored only by a store
        settle();

        // Letter case alone: shown, not sent.
        from = emu().hostMessageCount();
        QTest::mouseDClick(name, Qt::LeftButton);
        QTest::keyClicks(name->m_pLineEdit, QStringLiteral("SOLO BOOST <B>X<"));
        QTest::keyClick(name->m_pLineEdit, Qt::Key_Enter);
        QCOMPARE(name->m_pLabel->text(), QStringLiteral("SOLO BOOST <B>X<"));
        QTest::qWait(700);
        QCOMPARE(sent("sp", "preset/name", from), 0);

        // Quick Store makes it the stored name, in the row and in the database.
        m_title->onStorePresetClicked();
        QTRY_COMPARE_WITH_TIMEOUT(user()->rowOf(9)->m_stPresetData.name, QStringLiteral("Solo Boost <b>x<"), 8000);
        QSqlQuery query(ZRDatabaseManager::GetInstance()->database());
        QVERIFY(query.exec(QStringLiteral("SELECT Name FROM presets WHERE type=1 AND presetindex=9")));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), QStringLiteral("Solo Boost <b>x<"));
        QCOMPARE(name->m_strStoredName, QStringLiteral("Solo Boost <b>x<"));

        // A rename and then No in the prompt shows the stored name again.
        settle();
        QTest::mouseDClick(name, Qt::LeftButton);
        QTest::keyClicks(name->m_pLineEdit, QStringLiteral("Temp"));
        QTest::keyClick(name->m_pLineEdit, Qt::Key_Return);
        settle();
        click(user(), 11);
        QVERIFY(p->m_pPresetEditedBox && p->m_pPresetEditedBox->isVisible());
        QVERIFY(press(QStringLiteral("No")));
        QCOMPARE(name->m_pLabel->text(), QStringLiteral("Solo Boost <b>x<"));
    }

    // A rename left open by a click on another row belongs to the preset still in
    // the edit buffer: its name goes out first, and the question about it follows.
    void renameLeftOpenBySelectingAnotherRow()
    {
        p->m_pTabWidget->setCurrentIndex(0);
        settle();
        deviceSelects(true, 30);
        ZRLineEditWidget* name = user()->rowOf(30)->m_pLineEditWidget;
        QTest::mouseDClick(name, Qt::LeftButton);
        QVERIFY(name->isEditing());
        name->m_pLineEdit->selectAll();
        QTest::keyClicks(name->m_pLineEdit, QStringLiteral("Zed"));
        const int from = emu().hostMessageCount();
        click(user(), 33);
        ZR240HostMessage rename;
        QVERIFY(emu().waitForHostMessage(Emu::verbAndPath("sp", "preset/name"), 5000, &rename, from));
        QCOMPARE(rename.item(3), Json::Value("Zed"));
        QCOMPARE(emu().currentPreset()["name"], Json::Value("Zed"));
        QVERIFY(!name->isEditing());
        // The rename is an unsaved edit of preset 30: the question asks about it.
        QTRY_VERIFY(p->m_pPresetEditedBox && p->m_pPresetEditedBox->isVisible());
        QCOMPARE(moves(from), QStringList());
        QVERIFY(press(QStringLiteral("No")));
        QVERIFY(emu().waitForHostMessage(Emu::verbAndPath("mc", "banks/user/33"), 5000, nullptr, rename.index));
        settle();
        QCOMPARE(name->m_pLabel->text(), deviceName(true, 30)); // No: the stored name again
    }

    // The row's stored name follows the device's answer. A rename stored by Quick Store: refused, the row keeps its stored name, the
    // preset stays edited and No reverts the row; answered only after the time-out
    // (the device stored it at once), the user is told the store went unanswered,
    // the row takes the name the slot holds, and the title's mark goes on the
    // device's word that its preset is no longer edited.
    void renameThenQuickStore_data()
    {
        QTest::addColumn<bool>("late");
        QTest::addColumn<QString>("told");
        QTest::newRow("refused") << false << "Failed to store preset. Please try again.";
        QTest::newRow("answered after the time-out")
            << true << "The device did not answer the store. The slot's name was read again from the device.";
    }

    void renameThenQuickStore()
    {
        QFETCH(bool, late);
        QFETCH(QString, told);
        p->m_pTabWidget->setCurrentIndex(0);
        settle();
        deviceSelects(true, 2);
        const QString stored = deviceName(true, 2);
        ZRLineEditWidget* name = user()->rowOf(2)->m_pLineEditWidget;
        QTest::mouseDClick(name, Qt::LeftButton);
        name->m_pLineEdit->selectAll();
        QTest::keyClicks(name->m_pLineEdit, QStringLiteral("Zed"));
        QTest::keyClick(name->m_pLineEdit, Qt::Key_Return);
        settle();
        QSignalSpy boxes(m, &ZRCommunicationManager::showMessageBox);
        emu().addFault({ late ? ZR240Fault::Delay : ZR240Fault::Refuse, "mc", "preset", late ? 16000 : 0, 1 });
        m_title->onStorePresetClicked();
        QTRY_COMPARE_WITH_TIMEOUT(boxes.size(), 1, 20000);
        QCOMPARE(boxes.at(0).at(0).toString(), told);
        settle();
        const QString held = late ? QStringLiteral("Zed") : stored;
        QCOMPARE(deviceName(true, 2), held);
        QTRY_COMPARE_WITH_TIMEOUT(name->m_strStoredName, held, 8000);
        QCOMPARE(user()->rowOf(2)->m_stPresetData.name, held);
        QSqlQuery query(ZRDatabaseManager::GetInstance()->database());
        QVERIFY(query.exec(QStringLiteral("SELECT Name FROM presets WHERE type=1 AND presetindex=2")));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), held);
        QCOMPARE(m->m_pDeviceData->isDirty, !late);
        QCOMPARE(m_title->m_pTitleLabel->text().endsWith(QLatin1Char('*')), !late);
        QCOMPARE(m_title->m_pQuickStoreButton->isEnabled(), !late);
        if (late)
            return;
        click(user(), 5);
        QVERIFY(p->m_pPresetEditedBox && p->m_pPresetEditedBox->isVisible());
        QVERIFY(press(QStringLiteral("No")));
        QCOMPARE(name->m_pLabel->text(), stored);
        settle();
        QCOMPARE(deviceName(true, 2), stored);
    }

    // A rename the device refuses: the row and the title show the name the edit
    // buffer still holds, read back from the device, and the user is told. The
    // preset was not edited before: the title's edited mark goes with the name.
    void refusedRenameShowsTheDevicesName()
    {
        p->m_pTabWidget->setCurrentIndex(0);
        settle();
        deviceSelects(true, 3);
        const QString held = QString::fromStdString(emu().currentPreset()["name"].asString());
        ZRLineEditWidget* name = user()->rowOf(3)->m_pLineEditWidget;
        QSignalSpy boxes(m, &ZRCommunicationManager::showMessageBox);
        emu().addFault({ ZR240Fault::Refuse, "sp", "preset/name", 0, 1 });
        QTest::mouseDClick(name, Qt::LeftButton);
        name->m_pLineEdit->selectAll();
        QTest::keyClicks(name->m_pLineEdit, QStringLiteral("Zed"));
        QTest::keyClick(name->m_pLineEdit, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(name->m_pLabel->text(), held, 8000);
        settle();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.at(0).at(0).toString(), QStringLiteral("The device did not take the new name."));
        QCOMPARE(m->m_pDeviceData->presetName, held);
        QCOMPARE(m_title->m_pTitleLabel->text().section(QLatin1String(". "), 1), held);
        QVERIFY(!m->m_pDeviceData->isDirty);
        QVERIFY(!m_title->m_pQuickStoreButton->isEnabled());
        QCOMPARE(user()->rowOf(3)->m_stPresetData.name, deviceName(true, 3));
        m->resetDirtyFlag();
    }

    void copyAndPaste()
    {
        p->m_pTabWidget->setCurrentIndex(0);
        settle();
        deviceSelects(true, 12);
        QVERIFY(!user()->m_pPasteButton->isEnabled());
        user()->m_pCopyButton->click();
        QVERIFY(user()->m_pPasteButton->isEnabled());

        // On a factory preset nothing may be overwritten.
        deviceSelects(false, 2);
        QVERIFY(!user()->m_pPasteButton->isEnabled());
        p->m_pTabWidget->setCurrentIndex(0);
        settle();
        deviceSelects(true, 14);
        QVERIFY(user()->m_pPasteButton->isEnabled());

        // Cancel keeps Paste; Paste names the slot and overwrites it.
        ModalDriver driver;
        driver.answer(QStringLiteral("Cancel")).answer(QStringLiteral("Paste"));
        // The slot's name before the paste overwrites it on the device.
        const QString expected = QStringLiteral("User preset 15 (%1) in the device will be overwritten. Click Paste to "
                                                "continue.")
                                     .arg(deviceName(true, 14));
        int from = emu().hostMessageCount();
        user()->m_pPasteButton->click();
        QVERIFY(user()->m_pPasteButton->isEnabled());
        user()->m_pPasteButton->click();
        QVERIFY(driver.finished());
        QCOMPARE(driver.texts, QStringList({ expected, expected }));
        QVERIFY(!user()->m_pPasteButton->isEnabled());
        ZR240HostMessage paste;
        QVERIFY(emu().waitForHostMessage(Emu::verbAndPath("ssc", "banks/user"), 5000, &paste, from));
        QVERIFY(paste.item(3).isMember("14"));
        QCOMPARE(QString::fromStdString(emu().userPreset(14)["name"].asString()), deviceName(true, 12));
        // The written slot is loaded again, and its row shows the pasted name.
        QVERIFY(emu().waitForHostMessage(Emu::verbAndPath("mc", "banks/user/14"), 8000, nullptr, from));
        QTRY_COMPARE(user()->rowOf(14)->shownName(), deviceName(true, 12));
        settle();
    }

    // Knob turns still on their way to user 2, a click on user 5, an answer:
    // a store goes out after the edits and before the move, and the move only
    // once the device confirmed the store; the device moving, refusing or going
    // away meanwhile leaves every slot as it was.
    void switchQuestionWithEditsOnTheirWay_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QStringList>("wire");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("edited"); // -1: not checked
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("slot"); // where the edits land, or not
        QTest::addColumn<int>("low");

        const QString store2 = QStringLiteral("mc preset banks/user/2");
        const QString move5 = QStringLiteral("mc banks/user/5 preset");
        const QString failed = QStringLiteral("Failed to store preset. Please try again.");
        QTest::newRow("Quick Store") << "quick" << "" << QStringList { store2, move5 } << 5 << 0 << ""
                                     << "banks/user/2" << 5;
        QTest::newRow("title bar's Quick Store, then No") << "title" << "" << QStringList { store2, move5 } << 5 << 0
                                                          << "" << "banks/user/2" << 5;
        QTest::newRow("Quick Store refused") << "quick" << "refuse" << QStringList { store2 } << 2 << 1 << failed
                                             << "banks/user/2" << 12;
        QTest::newRow("Quick Store, the device moves first") << "quick" << "select" << QStringList {} << 7 << -1
                                                             << failed << "banks/user/2" << 12;
        QTest::newRow("Store New, the device moves before its answer")
            << "new" << "select" << QStringList { "mc preset banks/user/9" } << 7 << -1 << "" << "banks/user/9" << 5;
    }

    void switchQuestionWithEditsOnTheirWay()
    {
        QFETCH(QString, road);
        QFETCH(QString, event);
        QFETCH(QStringList, wire);
        QFETCH(int, current);
        QFETCH(int, edited);
        QFETCH(QString, message);
        QFETCH(QString, slot);
        QFETCH(int, low);

        p->m_pTabWidget->setCurrentIndex(0);
        settle();
        emu().setUserPreset(2, knobPreset(QStringLiteral("Two"), 12));
        emu().setUserPreset(9, knobPreset(QStringLiteral("Nine"), 30));
        deviceSelects(true, 2);
        QSignalSpy boxes(m, &ZRCommunicationManager::showMessageBox);
        emu().addFault({ ZR240Fault::Delay, "sp", kGain, 800, 1 });
        const int from = emu().hostMessageCount();
        ZRTestEdits::value(m, 77, kGain);
        ZRTestEdits::value(m, 5, kLow);
        QVERIFY(emu().waitForHostMessage(Emu::verbAndPath("sp", kGain), 3000, nullptr, from));
        if (road == "title")
            m_title->onStorePresetClicked();
        if (event == "refuse")
            emu().addFault({ ZR240Fault::Refuse, "mc", "preset", 0, 1 });
        if (road == "new")
            emu().addFault({ ZR240Fault::Delay, "mc", "preset", 1500, 1 });

        click(user(), 5);
        QVERIFY(p->m_pPresetEditedBox && p->m_pPresetEditedBox->isVisible());
        ModalDriver storeNew;
        if (road == "new")
            storeNewInto(storeNew, 9, QStringLiteral("Two"));
        const QString answer = road == "quick" ? "Quick Store" : road == "new" ? "Store New" : "No";
        QAbstractButton* button = buttonOf(p->m_pPresetEditedBox, answer);
        QVERIFY(button);
        pressOnWindow(button);
        QVERIFY(storeNew.finished());

        if (road == "new")
            QVERIFY(emu().waitForHostMessage(Emu::verbAndPath("mc", "preset"), 5000, nullptr, from));
        if (event == "select")
            deviceSelects(true, 7);
        QTest::qWait(2000); // a late answer and the ticks after it
        settle();

        QCOMPARE(moves(from), wire);
        if (current >= 0)
            QCOMPARE(p->m_pCurrentPresetWidget->presetIndex(), current);
        if (edited >= 0)
            QCOMPARE(m->m_pDeviceData->isDirty, bool(edited));
        const QStringList told = toldTexts(boxes);
        QCOMPARE(told, message.isEmpty() ? QStringList() : QStringList { message });
        QCOMPARE(emu().deviceValue(slot + QLatin1String("/fxc/1/LOW")).asInt(), low);
        QVERIFY(!user()->m_bEditedPromptShown || road == "new");
        QVERIFY(!p->m_pendingMove.active);
        m->resetDirtyFlag();
    }

    // A question answered Quick Store, the store still queued, and another row clicked:
    // the question asked again names the preset whose edits are on their way, not the
    // row the first answer was moving to, and its No moves to the row clicked last,
    // after the store.
    void rowClickedWhileAQuickStoreIsQueued()
    {
        p->m_pTabWidget->setCurrentIndex(0);
        settle();
        const QString two = deviceName(true, 2);
        editedThenClick(2, user(), 5);
        const int from = emu().hostMessageCount();
        {
            ZRPumpHold hold;
            QVERIFY(press(QStringLiteral("Quick Store")));
            click(user(), 8);
            QVERIFY(p->m_pPresetEditedBox && p->m_pPresetEditedBox->isVisible());
            QCOMPARE(p->m_pPresetEditedBox->text(),
                QStringLiteral("The preset '%1' has been modified. Do you want to store the changes?").arg(two));
            QVERIFY(press(QStringLiteral("No")));
        }
        settle();
        QCOMPARE(moves(from), (QStringList { "mc preset banks/user/2", "mc banks/user/8 preset" }));
        QCOMPARE(p->m_pCurrentPresetWidget->presetIndex(), 8);
        QCOMPARE(selected(user()), QList<int>({ 8 }));
        QCOMPARE(user()->rowOf(5)->shownName(), deviceName(true, 5));
    }

    // The question closed by its window (its close button, Alt+F4: no button of its
    // own) is Cancel: the row on show stays selected, nothing moves, the edits stay.
    void switchQuestionClosedByItsWindowIsCancel()
    {
        p->m_pTabWidget->setCurrentIndex(0);
        settle();
        deviceSelects(true, 3);
        m->setDirtyFlag(); // the edits the user sees
        const int from = emu().hostMessageCount();
        click(user(), 6);
        QVERIFY(p->m_pPresetEditedBox && p->m_pPresetEditedBox->isVisible());
        p->m_pPresetEditedBox->close(); // the close event the window system sends
        settle();
        QVERIFY(!p->m_pPresetEditedBox || !p->m_pPresetEditedBox->isVisible());
        QCOMPARE(moves(from), QStringList());
        QCOMPARE(selected(user()), QList<int>({ 3 }));
        QCOMPARE(p->m_pCurrentPresetWidget->presetIndex(), 3);
        QVERIFY(!user()->m_bEditedPromptShown);
        QVERIFY(!p->m_pOldPresetWidget && !p->m_pNewPresetWidget);
        QVERIFY(m->m_pDeviceData->isDirty);
        m->resetDirtyFlag();
    }

    // A rename, the only edit, is refused while the question about it is open: the
    // question names nothing any more. It closes as Cancel, with the refusal the
    // only word; no answer can store or move on edits that are gone.
    void switchQuestionClosesWhenTheDeviceRefusesItsRename()
    {
        p->m_pTabWidget->setCurrentIndex(0);
        settle();
        deviceSelects(true, 24);
        const QString stored = deviceName(true, 24);
        QSignalSpy boxes(m, &ZRCommunicationManager::showMessageBox);
        // Refused once the question is surely open, whenever the pump's turn sends it.
        emu().addFault({ ZR240Fault::Refuse, "sp", "preset/name", 800, 1 });
        const int from = emu().hostMessageCount();
        m->renamePresetOnDevice(QStringLiteral("Refused"), 24);
        QVERIFY(m->m_pDeviceData->isDirty);
        QVERIFY(questionOpensAndClosesByItself(7));
        settle();
        const QStringList told = toldTexts(boxes);
        QCOMPARE(told, QStringList { QStringLiteral("The device did not take the new name.") });
        QCOMPARE(moves(from), QStringList());
        QCOMPARE(p->m_pCurrentPresetWidget->presetIndex(), 24);
        QCOMPARE(selected(user()), QList<int>({ 24 }));
        QVERIFY(!user()->m_bEditedPromptShown);
        QVERIFY(!p->m_pOldPresetWidget && !p->m_pNewPresetWidget);
        QVERIFY(!m->m_pDeviceData->isDirty);
        QCOMPARE(m->m_pDeviceData->presetName, stored);
        QCOMPARE(user()->rowOf(24)->shownName(), stored);
    }

    // The unsaved-edits question names edits: a paste into the slot on show, whose
    // reload is answered while the question is open, replaces them with the pasted
    // preset, unedited on the device. The question closes and says so; no answer
    // can act on edits that are gone, and the row on show stays selected.
    void switchQuestionClosesWhenAReadReplacesItsEdits()
    {
        p->m_pTabWidget->setCurrentIndex(0);
        settle();
        deviceSelects(true, 16);
        pressOnWindow(user()->m_pCopyButton);
        deviceSelects(true, 18);
        m->setDirtyFlag(); // the edits the user sees
        const QString pasted = deviceName(true, 16);
        QSignalSpy boxes(m, &ZRCommunicationManager::showMessageBox);
        emu().addFault({ ZR240Fault::Delay, "rc", "preset", 1500, 1 });
        ModalDriver driver;
        driver.answer(QStringLiteral("Paste"));
        const int from = emu().hostMessageCount();
        pressOnWindow(user()->m_pPasteButton);
        QVERIFY(driver.finished());
        // The paste is reloaded into the edit buffer; its read is still to come.
        QVERIFY(emu().waitForHostMessage(Emu::verbAndPath("rc", "preset"), 8000, nullptr, from));
        QVERIFY(m->m_pDeviceData->isDirty);
        QVERIFY(questionOpensAndClosesByItself(5));
        settle();
        const QStringList told = toldTexts(boxes);
        QCOMPARE(told,
            QStringList { QStringLiteral("The changes were replaced before they could be stored. Nothing was stored.") });
        QCOMPARE(moves(from), QStringList({ "ssc banks/user", "mc banks/user/18 preset" }));
        QCOMPARE(p->m_pCurrentPresetWidget->presetIndex(), 18);
        QCOMPARE(selected(user()), QList<int>({ 18 }));
        QVERIFY(!user()->m_bEditedPromptShown);
        QVERIFY(!p->m_pOldPresetWidget && !p->m_pNewPresetWidget);
        QCOMPARE(m->m_pDeviceData->presetIndex, QStringLiteral("18"));
        QVERIFY(!m->m_pDeviceData->isDirty);
        QCOMPARE(user()->rowOf(18)->shownName(), pasted);
    }

    // A Quick Store asked while the slot on show is being loaded again (a paste's
    // reload, as a restore's): the edits the user saw go with the buffer the reload
    // replaces. The store writes nothing back and the user is told so.
    void quickStoreAskedDuringAReloadStoresNothing()
    {
        p->m_pTabWidget->setCurrentIndex(0);
        settle();
        deviceSelects(true, 20);
        pressOnWindow(user()->m_pCopyButton);
        deviceSelects(true, 21);
        m->setDirtyFlag(); // the edits the user sees
        QSignalSpy boxes(m, &ZRCommunicationManager::showMessageBox);
        emu().addFault({ ZR240Fault::Delay, "mc", "banks/user/21", 1500, 1 });
        ModalDriver driver;
        driver.answer(QStringLiteral("Paste"));
        const int from = emu().hostMessageCount();
        pressOnWindow(user()->m_pPasteButton);
        QVERIFY(driver.finished());
        QVERIFY(emu().waitForHostMessage(Emu::verbAndPath("mc", "banks/user/21"), 8000, nullptr, from));
        QVERIFY(m->m_pDeviceData->isDirty);
        m_title->onStorePresetClicked();
        QVERIFY(emu().waitForHostMessage(Emu::verbAndPath("rp", "system/PRESETDIRTY"), 8000, nullptr, from));
        settle(); // a store, if one went, and its answer
        QCOMPARE(moves(from), QStringList({ "ssc banks/user", "mc banks/user/21 preset" }));
        const QStringList told = toldTexts(boxes);
        QCOMPARE(told,
            QStringList { QStringLiteral("The changes were replaced before they could be stored. Nothing was stored.") });
        QCOMPARE(user()->rowOf(21)->shownName(), deviceName(true, 20));
        QVERIFY(!m->m_pDeviceData->isDirty);
    }

    // The title bar's Store New, answered while the question about the edits it
    // stores is open: the question names edits that are stored now, so it closes
    // and says why, and the program follows the store to the new slot as it does
    // with no question open. The row clicked is not selected.
    void switchQuestionClosesWhenStoreNewStoresItsEdits()
    {
        p->m_pTabWidget->setCurrentIndex(0);
        settle();
        deviceSelects(true, 1);
        m->setDirtyFlag();
        QSignalSpy boxes(m, &ZRCommunicationManager::showMessageBox);
        emu().addFault({ ZR240Fault::Delay, "mc", "preset", 3000, 1 });
        const int from = emu().hostMessageCount();
        ModalDriver store;
        storeNewInto(store, 6, QStringLiteral("Fresh"));
        m_title->onSaveNewClicked();
        QVERIFY(store.finished());
        QVERIFY(emu().waitForHostMessage(Emu::verbAndPath("mc", "preset"), 5000, nullptr, from));
        QVERIFY(questionOpensAndClosesByItself(8));
        QVERIFY(emu().waitForHostMessage(Emu::verbAndPath("rc", "preset"), 8000, nullptr, from));
        settle();
        QCOMPARE(moves(from), QStringList({ "mc preset banks/user/6", "mc banks/user/6 preset" }));
        const QStringList told = toldTexts(boxes);
        QCOMPARE(told,
            QStringList { QStringLiteral(
                "The changes were stored in user preset 7 (Fresh) while the question about them was open.") });
        QCOMPARE(p->m_pCurrentPresetWidget->presetIndex(), 6);
        QCOMPARE(selected(user()), QList<int>({ 6 }));
        QCOMPARE(user()->rowOf(6)->shownName(), QStringLiteral("Fresh"));
        QVERIFY(!user()->m_bEditedPromptShown);
        QVERIFY(!p->m_pOldPresetWidget && !p->m_pNewPresetWidget);
        QCOMPARE(m->m_pDeviceData->presetIndex, QStringLiteral("6"));
        QVERIFY(!m->m_pDeviceData->isDirty);
        QCOMPARE(m_title->m_pTitleLabel->text(), QStringLiteral("7. Fresh"));
    }

    // The paste box names a slot: when the device selects another preset while it
    // is open, it closes, nothing is pasted and Paste stays for another try.
    void pasteBoxClosesWhenTheDeviceMoves()
    {
        p->m_pTabWidget->setCurrentIndex(0);
        settle();
        deviceSelects(true, 20);
        pressOnWindow(user()->m_pCopyButton);
        deviceSelects(true, 22);
        QVERIFY(user()->m_pPasteButton->isEnabled());
        const Json::Value before22 = emu().userPreset(22);
        const Json::Value before25 = emu().userPreset(25);
        ModalDriver driver;
        QStringList texts;
        driver.then([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box)
                return false;
            texts << box->text();
            return emu().selectPresetOnDevice(true, 25);
        });
        const int from = emu().hostMessageCount();
        pressOnWindow(user()->m_pPasteButton);
        QVERIFY(driver.finished());
        QCOMPARE(texts.size(), 1);
        QVERIFY(texts.first().startsWith(QStringLiteral("User preset 23 (")));
        QVERIFY(!user()->m_pPasteBox);
        QTRY_VERIFY_WITH_TIMEOUT(p->m_pCurrentPresetWidget && p->m_pCurrentPresetWidget->presetIndex() == 25, 10000);
        QTest::qWait(1200);
        settle();
        QCOMPARE(sent("ssc", "banks/user", from), 0);
        QCOMPARE(emu().userPreset(22), before22);
        QCOMPARE(emu().userPreset(25), before25);
        QVERIFY(user()->m_pPasteButton->isEnabled());
    }

    // A preset imported over user slot 1 and never stored, the device unplugged and
    // plugged in again: once the names are read afresh, row 1 shows the name slot 1
    // answered, not the one the edit buffer still holds.
    void rowsShowTheirSlotsNamesAfterTheNamesSync()
    {
        p->m_pTabWidget->setCurrentIndex(0);
        syncNames();
        deviceSelects(true, 1);
        const QString stored = deviceName(true, 1);
        const QString imported = QStringLiteral("Ünïcödé Amp U6");
        QSignalSpy importDone(m, &ZRCommunicationManager::hideProgressDialog);
        m->onImportClicked(QString::fromUtf8(ZRPresetFile::presetFileText(knobPreset(imported, 9))));
        QTRY_COMPARE_WITH_TIMEOUT(importDone.size(), 1, 8000);
        QVERIFY(importDone.at(0).at(0).toBool());
        settle();
        QCOMPARE(QString::fromStdString(emu().currentPreset()["name"].asString()), imported);

        emu().unplug();
        QTRY_VERIFY_WITH_TIMEOUT(!ZRSerialCommunicationThread::isPortOpen, 8000);
        QVERIFY(emu().replug());
        QVERIFY(m_device.waitConnected(m_device.detections + 1));
        QVERIFY(m_device.subscribe());
        syncNames();

        QCOMPARE(m->m_pDeviceData->presetName, imported); // the title's, the edit buffer's
        ZRLineEditWidget* name = user()->rowOf(1)->m_pLineEditWidget;
        QCOMPARE(name->m_strShownName, stored);
        QCOMPARE(name->m_pLabel->text(), stored);
        QCOMPARE(user()->rowOf(1)->m_stPresetData.name, stored);
        m->resetDirtyFlag();
    }

    void deviceRemovedAndTheOfflineRoad()
    {
        p->m_pTabWidget->setCurrentIndex(0);
        settle();
        deviceSelects(true, 1);
        user()->m_pCopyButton->click();
        // A Store New of the unsaved-edits question waiting for its answer ends with the device.
        p->m_eStoreNewStep = ZRMyTonesWidget::StoreNewAccepted;
        p->m_pendingMove.active = true;
        // The paste box open while the device goes: it closes and nothing is pasted.
        QTimer::singleShot(300, this, [this] { emu().unplug(); });
        const int from = emu().hostMessageCount();
        user()->m_pPasteButton->click();
        QVERIFY(!user()->m_pPasteBox);
        QTRY_VERIFY_WITH_TIMEOUT(!ZRSerialCommunicationThread::isPortOpen, 8000);
        QVERIFY(!user()->m_pPasteButton->isEnabled());
        QVERIFY(!user()->m_pCopyButton->isEnabled());
        QCOMPARE(sent("ssc", "banks/user", from), 0);
        QTRY_COMPARE(p->m_eStoreNewStep, ZRMyTonesWidget::StoreNewIdle);
        QVERIFY(!p->m_pendingMove.active);

        // Offline: a factory row shows its stored preset; a user name cannot be edited.
        p->m_pTabWidget->setCurrentIndex(1);
        click(factory(), 40);
        QCOMPARE(m->m_pDeviceData->presetName, deviceName(false, 40));
        QCOMPARE(p->m_iLastFactoryIndex, 40);
        ZRLineEditWidget* name = user()->rowOf(2)->m_pLineEditWidget;
        QTest::mouseDClick(name, Qt::LeftButton);
        QVERIFY(!name->isEditing());

        // The close-time prompt answers Cancel when the device goes while it is open.
        QVERIFY(emu().replug());
        QVERIFY(m_device.waitConnected(m_device.detections + 1));
        QTimer::singleShot(300, this, [this] { emu().unplug(); });
        QCOMPARE(p->showPresetEditedDialog(), 2);
        QVERIFY(!p->m_pCloseBox);

        // Nothing made offline reaches the device at the next connection.
        const int before = emu().hostMessageCount();
        QVERIFY(emu().replug());
        QVERIFY(m_device.waitConnected(m_device.detections + 1));
        QTest::qWait(1200);
        QCOMPARE(emu().hostMessageCount(), before);
    }

    void closePromptAnswers()
    {
        ModalDriver driver;
        driver.answer(QStringLiteral("No")).answer(QStringLiteral("Cancel"));
        QCOMPARE(p->showPresetEditedDialog(), 1);
        QCOMPARE(p->showPresetEditedDialog(), 2);
        QCOMPARE(driver.texts.first(),
            QStringLiteral("The user preset has been modified. Do you want to store the "
                           "changes before closing the application?"));
        ModalDriver escape;
        escape.then([](QWidget* w) {
            if (!qobject_cast<QMessageBox*>(w))
                return false;
            QTest::keyClick(w, Qt::Key_Escape);
            return true;
        });
        QCOMPARE(p->showPresetEditedDialog(), 2);
    }
};

QTEST_MAIN(tst_ZRMyTonesWidget)
#include "tst_zrmytoneswidget.moc"
