// ctest-timeout: 300
// The left dock against the emulated device: which chooser each request opens and
// where, Close and the Delete rules, and what a pick, an add and a delete send to
// the device, with the preset model rebuilt from the device's answer.
// ctest-labels: gui
#include "stamppedaldata.h"
#include "zrdatamanager.h"
#include "ampcabinetlayout.h"
#include "ampwidget.h"
#include "cabinetwidget.h"
#include "pedallayout.h"
#include "pedallistwidgetitem.h"
#include "pedalslistwidget.h"
#include "pedalwidget.h"
#include "zramplifierswidget.h"
#include "zrlistwidgetforthumbs.h"
#include "zrmytonesdockwidget.h"
#include "zrpedalswidget.h"
#include "zrpedalzoomedwidget.h"
#include "zrwidgetfordock.h"
#include "zrmytoneswidget.h"
#include "zrcommunicationmanager.h"
#include "zrsharedflags.h"
#include "zrmainwidget.h"
#include "zr240emulator.h"
#include "zrjson.h"
#include "zrdevicefixture.h"
#include "zreditorwindows.h"
#include "../zreditorfixture.h"
#include "zrconstants.h"
#include "zrmanagerconstants.h"
#include "zrplatformconstants.h"
#include "zrfilmstripknob.h"
#include "../zrslidermouse.h"

#include <QMessageBox>
#include <functional>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Wah at 0, distortion at 1, EQ at 2, amplifier at 3.
const char* const kChain = R"({
  "FACTMODIFY": 1, "PRS LEVL": 60, "name": "Lead",
  "ctrls": {"ctrlA": {"LNK": ""}, "ctrlB": {"LNK": ""}, "ctrlC": {"LNK": ""},
            "treadle": {"LNK": "", "MIN": 0, "MAX": 99}, "lfo1": {"LNK": ""}},
  "fxc": {
    "0": {"ENABLE": 1, "fx": {"name": "wah.CLASSWAH", "PEDAL": 40, "WAH LEVL": 6, "MIN": 5, "MAX": 95}},
    "1": {"ENABLE": 1, "fx": {"name": "dist.AMPDRIVR", "GAIN": 55, "TONE": 50, "LEVEL": 60}},
    "2": {"name": "eq.EQ", "ENABLE": 1, "LOW LEVL": 12, "LOW BW": 1},
    "3": {"ENABLE": 1, "fx": {"name": "amp.CLEAN 65", "GAIN": 45, "CABINET": 2}}
  }
})";

// The distortion, EQ and amplifier of the chain without its wah, as another user preset.
const char* const kWithoutWah = R"({
  "FACTMODIFY": 0, "PRS LEVL": 60, "name": "Other",
  "ctrls": {"ctrlA": {"LNK": ""}, "ctrlB": {"LNK": ""}, "ctrlC": {"LNK": ""}},
  "fxc": {
    "0": {"ENABLE": 1, "fx": {"name": "dist.AMPDRIVR", "GAIN": 20, "TONE": 50, "LEVEL": 60}},
    "1": {"name": "eq.EQ", "ENABLE": 1, "LOW LEVL": 12, "LOW BW": 1},
    "2": {"ENABLE": 1, "fx": {"name": "amp.CLEAN 65", "GAIN": 45, "CABINET": 2}}
  }
})";

QPushButton* button(QWidget* chooser, const QString& text)
{
    for (QPushButton* b : chooser->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Clicks the first entry of a chooser list whose model key differs from `avoid`;
// returns the key clicked.
QString pressEntry(ZRListWidgetForThumbs* list, const QString& avoid)
{
    for (int row = 0; row < list->count(); ++row) {
        auto* item = dynamic_cast<ZRListWidgetItem*>(list->item(row));
        if (!item || item->m_pPedalData->modelKey == avoid)
            continue;
        list->scrollToItem(item);
        const QPoint at = list->visualItemRect(item).center();
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
        // Released, as a user would: the board holds its rebuilds while a button is down.
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
        return item->m_pPedalData->modelKey;
    }
    return QString();
}
} // namespace

class tst_ZRWidgetForDock : public QObject, private ZREditorWindows
{
    Q_OBJECT

public:
    tst_ZRWidgetForDock() : ZREditorWindows(ZRDeviceFixture::PrivateHome) {}

private:
    ZRWidgetForDock* m_content = nullptr;

    ZRPedalsHolderWidget* pedals() const { return m_content->pedalsChooser()->holder(); }

    QStringList sentSince(int from) const
    {
        QStringList out;
        for (const ZR240HostMessage& m : m_device.emu().hostMessages())
            if (m.index >= from && m.verb() != QLatin1String("rp") && m.verb() != QLatin1String("rc"))
                out << ZRTest::withoutSerial(m);
        return out;
    }

    void settle()
    {
        QVERIFY(m_device.settle());
    }

    void loadChain()
    {
        settle();
        Json::Value preset;
        QVERIFY(ZRJson::parseComplete(std::string(kChain), preset));
        QVERIFY(m_device.emu().setDeviceValue(QStringLiteral("preset"), preset));
        m_manager->m_strPresetIndex = QStringLiteral("3");
        m_manager->m_bIsUserPreset = true;
        readBackAndRebuild();
        QCOMPARE(m_manager->m_pDeviceData->components.size(), 4);
        // The amplifier panel holds the preset's amplifier.
        QCOMPARE(m_ampCab->m_pAmpWidget->m_pPedalData, m_manager->m_pDeviceData->components.at(3)->data);
    }

    // The manager reads the device's preset; the board rebuilds its faces from it.
    void readBackAndRebuild()
    {
        const int rebuilds = m_board->rebuildCount();
        QSignalSpy model(m_manager, qOverload<ZRDeviceData*, int>(&ZRCommunicationManager::refreshUI));
        m_manager->getCurrentPreset();
        QVERIFY(model.wait(5000));
        QTRY_VERIFY_WITH_TIMEOUT(m_board->rebuildCount() > rebuilds, 5000);
        settle();
    }

    QStringList modelChain() const
    {
        QStringList ids;
        for (const ZRComponent* c : qAsConst(m_manager->m_pDeviceData->components))
            ids << c->name;
        return ids;
    }

    QStringList deviceChain() const
    {
        QStringList ids;
        const Json::Value chain = m_device.emu().currentPreset()["fxc"];
        for (const std::string& name : chain.getMemberNames()) {
            const Json::Value& block = chain[name];
            ids << QString::fromStdString(
                block.isMember("fx") ? block["fx"]["name"].asString() : block["name"].asString());
        }
        return ids;
    }

    // The board's face of the chain block at a position.
    PedalWidget* faceAt(int position) const
    {
        const QSharedPointer<stAmpPedalData> record = m_manager->m_pDeviceData->components.at(position)->data;
        PedalsListWidget* list = m_board->chainList();
        for (int row = 0; row < list->count(); ++row)
            if (list->pedalItem(row)->m_pPedalData == record)
                return list->faceOf(list->item(row));
        return nullptr;
    }

    // The board's empty slot, the last of its list.
    PedalWidget* emptySlot() const
    {
        PedalsListWidget* list = m_board->chainList();
        PedalWidget* face = list->count() ? list->faceOf(list->item(list->count() - 1)) : nullptr;
        return face && face->m_pPedalData && face->m_pPedalData->category == ZR_CATEGORY_EMPTY_SLOT ? face : nullptr;
    }

    // The board's faces as component ids, in list order, the empty slot left out.
    QStringList boardChain() const
    {
        QStringList ids;
        PedalsListWidget* list = m_board->chainList();
        for (int row = 0; row < list->count(); ++row)
            if (PedalWidget* face = list->faceOf(list->item(row));
                face && face->m_pPedalData && face->m_pPedalData->category != ZR_CATEGORY_EMPTY_SLOT)
                ids << face->m_pPedalData->componentId;
        return ids;
    }

    // The model's chain without its amplifier: what the board's faces must show.
    QStringList modelPedals() const
    {
        QStringList ids;
        for (const QString& id : modelChain())
            if (!id.startsWith(QLatin1String("amp.")))
                ids << id;
        return ids;
    }

    // A press and a release through the window system, at a point of `widget`.
    static void clickThroughWindow(QWidget* widget, QPoint at, Qt::MouseButton buttonPressed)
    {
        QWindow* window = widget->window()->windowHandle();
        const QPoint inWindow = widget->mapTo(widget->window(), at);
        QTest::mousePress(window, buttonPressed, {}, inWindow);
        QTest::mouseRelease(window, buttonPressed, {}, inWindow);
    }

    // Shows a window and waits until it holds the focus. Under X a window just
    // shown takes the focus a moment later; the moment between, with no window of
    // the program focused, deactivates the program, and Qt closes every pop-up of
    // an inactive program: one a press opened meanwhile would close by itself.
    static bool showFocused(QWidget* top)
    {
        top->show();
        top->activateWindow();
        return QTest::qWaitForWindowActive(top);
    }

    void hideAll()
    {
        m_content->onDoneClicked();
        if (QMessageBox* box = ZRMainWidget::getInstance()->m_pMessageBox)
            box->hide();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(ZREditorFixture::loadCatalogue());
        // A caller that reaches the dock first still gets the library's dock; the
        // board and the amplifier panel are wired to the manager's refresh as in the window.
        Windows windows;
        windows.dock = true;
        windows.ampPanel = true;
        openWindows(windows);
        m_content = m_dock->contentWidget();
    }

    void cleanupTestCase() { closeWindows(); }

    void init() { hideAll(); }

    void theDockAndItsChoosers()
    {
        QCOMPARE(m_dock->windowTitle(), QStringLiteral("MyTones"));
        QCOMPARE(ZRMyTonesDockWidget::getInstance(QStringLiteral("Other")), m_dock);
        QCOMPARE(m_dock->contextMenuPolicy(), Qt::PreventContextMenu);
        QCOMPARE(m_content->myTones(), ZRMyTonesWidget::getInstance());
        QCOMPARE(m_content->myTones()->parentWidget(), m_content);
        for (QWidget* chooser :
            { static_cast<QWidget*>(m_content->pedalsChooser()), static_cast<QWidget*>(m_content->amplifiersChooser()),
                static_cast<QWidget*>(m_content->cabinetsChooser()) }) {
            QCOMPARE(chooser->parentWidget(), m_content);
            QCOMPARE(chooser->windowType(), Qt::Popup);
            QVERIFY(!chooser->isVisible());
        }
        QCOMPARE(m_content->amplifiersChooser()->list()->count(),
            ZRDataManager::getInstance()->getModelList(ZR_CATEGORY_AMPLIFIER).size());
        QCOMPARE(m_content->cabinetsChooser()->list()->count(),
            ZRDataManager::getInstance()->getModelList(ZR_CATEGORY_CABINET).size());
    }

    // Which chooser a face's request opens; every chooser opens 1280 by 215.
    void routing_data()
    {
        QTest::addColumn<bool>("fromPedalFace");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("sub");
        QTest::addColumn<QString>("opened");
        QTest::newRow("pedal face, modulation") << true << 8 << 0 << "pedals";
        QTest::newRow("pedal face, volume") << true << 7 << 0 << "pedals";
        QTest::newRow("pedal face, empty slot") << true << 14 << 0 << "";
        QTest::newRow("pedal face, cabinet") << true << 5 << 0 << "cabinets";
        QTest::newRow("pedal face, amplifier") << true << 6 << 0 << "amplifiers";
        QTest::newRow("amplifier face") << false << 6 << 0 << "amplifiers";
        QTest::newRow("empty amplifier face") << false << 6 << 14 << "amplifiers";
        QTest::newRow("cabinet tile") << false << 5 << 0 << "cabinets";
        QTest::newRow("unknown") << false << 9 << 0 << "";
    }
    void routing()
    {
        QFETCH(bool, fromPedalFace);
        QFETCH(int, type);
        QFETCH(int, sub);
        QFETCH(QString, opened);
        PedalWidget face;
        if (fromPedalFace)
            emit m_dock->displayView(&face, type, sub, 0);
        else
            emit m_dock->displayView(type, sub, 0);
        const QMap<QString, QWidget*> choosers { { "pedals", m_content->pedalsChooser() },
            { "amplifiers", m_content->amplifiersChooser() }, { "cabinets", m_content->cabinetsChooser() } };
        for (auto it = choosers.cbegin(); it != choosers.cend(); ++it) {
            QCOMPARE(it.value()->isVisible(), it.key() == opened);
            if (it.key() == opened)
                QCOMPARE(it.value()->size(), QSize(1280, 215));
        }
        hideAll();
    }

    // The faces and the chain's empty slot sit in rooms below the dock: a right press
    // on a face and a press on the empty slot reach it through the views' host and
    // open the chooser they ask for.
    void pressesReachTheDock()
    {
        loadChain();
        // The board may sit in the main widget by now; each window is shown first.
        const auto press = [](QWidget* widget, QPoint at, Qt::MouseButton button) {
            QWidget* top = widget->window();
            at = widget->mapTo(top, at);
            QTest::mousePress(top->windowHandle(), button, {}, at);
            QTest::mouseRelease(top->windowHandle(), button, {}, at);
        };
        // A pedal face is pressed above its knobs, where its name is.
        const auto aboveKnobs = [](QWidget* face) { return QPoint(face->width() / 2, 30); };
        QVERIFY(faceAt(1) && emptySlot());
        // The board rebuilds its faces on its own tick: a face is looked up when it
        // is pressed, never kept across the waits of an earlier case.
        struct Case {
            std::function<QWidget*()> pressed;
            std::function<QPoint(QWidget*)> at;
            Qt::MouseButton button;
            QWidget* opened;
        };
        const auto centre = [](QWidget* w) { return w->rect().center(); };
        // The board's window is made wide enough to show the whole chain.
        m_board->window()->resize(1300, m_board->window()->height());
        const Case cases[] { { [this] { return m_ampCab->m_pAmpWidget; }, centre, Qt::RightButton,
                                 m_content->amplifiersChooser() },
            { [this] { return m_ampCab->m_pCabinetWidget; }, centre, Qt::RightButton, m_content->cabinetsChooser() },
            { [this] { return faceAt(1); }, aboveKnobs, Qt::RightButton, m_content->pedalsChooser() },
            { [this] { return emptySlot(); }, aboveKnobs, Qt::LeftButton, m_content->pedalsChooser() } };
        for (const Case& c : cases) {
            QVERIFY(c.pressed());
            QVERIFY(showFocused(c.pressed()->window()));
            // Looked up again after the wait, and pressed with no event between.
            QWidget* pressed = c.pressed();
            QVERIFY(pressed);
            const QByteArray what = pressed->metaObject()->className();
            press(pressed, c.at(pressed), c.button);
            QTRY_VERIFY2(c.opened->isVisible(), what.constData());
            hideAll();
            QTRY_VERIFY(!QApplication::activePopupWidget());
        }
        m_ampCab->hide();
    }

    void aCategory8FaceOpensOnlyChorusMod()
    {
        loadChain();
        PedalWidget face;
        emit m_dock->displayView(&face, 8, 0, 3);
        QVERIFY(m_content->pedalsChooser()->isVisible());
        for (int i = 0; i < ZRPedalsHolderWidget::kPageCount; ++i) {
            QCOMPARE(pedals()->categoryButton(i)->isVisible(), i == 3);
            QCOMPARE(pedals()->page(i)->isVisible(), i == 3);
        }
        QVERIFY(pedals()->categoryButton(3)->isChecked());
        QCOMPARE(pedals()->categoryButton(3)->text(), QStringLiteral("Chorus/Mod"));
        QVERIFY(pedals()->deleteButton()->isVisible());

        // Close hides every chooser.
        emit m_dock->displayView(6, 0, 0);
        QTest::mouseClick(button(m_content->pedalsChooser(), QStringLiteral("Close")), Qt::LeftButton);
        QVERIFY(!m_content->pedalsChooser()->isVisible());
        QVERIFY(!m_content->amplifiersChooser()->isVisible());
    }

    void amplifierDeleteIsOfferedOnlyForAnAmplifier()
    {
        loadChain();
        emit m_dock->displayView(6, 14, 0);
        QVERIFY(!m_content->amplifiersChooser()->deleteButton()->isVisible());
        emit m_dock->displayView(6, 0, 0);
        QVERIFY(m_content->amplifiersChooser()->deleteButton()->isVisible());

        // The empty cabinet tile asks (6, 0, 0) while the preset has no amplifier:
        // there is nothing to delete, and Delete does nothing.
        ZRComponent* amp = m_manager->m_pDeviceData->components.takeLast();
        emit m_dock->displayView(6, 0, 0);
        QVERIFY(!m_content->amplifiersChooser()->deleteButton()->isVisible());
        const int from = m_device.emu().hostMessageCount();
        m_content->onAmpDeleteClicked();
        QVERIFY(!m_content->amplifiersChooser()->isVisible());
        QMessageBox* box = ZRMainWidget::getInstance()->m_pMessageBox;
        QVERIFY(!box || !box->isVisible());
        m_manager->m_pDeviceData->components << amp;
        settle();
        QCOMPARE(sentSince(from), QStringList());
    }

    void theLastComponentIsNotDeleted()
    {
        loadChain();
        ZRDeviceData* model = m_manager->m_pDeviceData;
        QList<ZRComponent*> others;
        while (model->components.size() > 1)
            others << model->components.takeFirst();
        const int from = m_device.emu().hostMessageCount();
        emit m_dock->displayView(6, 0, 0);
        QTest::mouseClick(m_content->amplifiersChooser()->deleteButton(), Qt::LeftButton);
        QVERIFY(!m_content->amplifiersChooser()->isVisible());
        QMessageBox* box = ZRMainWidget::getInstance()->m_pMessageBox;
        QVERIFY(box && box->isVisible());
        QCOMPARE(box->text(),
            QStringLiteral("Cannot delete the last pedal. Atleast one pedal is needed for a valid preset."));
        box->hide();

        // Without a preset model the same refusal.
        m_manager->m_pDeviceData = nullptr;
        m_content->onAmpDeleteClicked();
        QVERIFY(box->isVisible());
        m_manager->m_pDeviceData = model;
        for (ZRComponent* c : others)
            model->components.prepend(c);
        settle();
        QCOMPARE(sentSince(from), QStringList());
    }

    void aPickChangesTheModelAndTheChooserStaysOpen()
    {
        loadChain();
        PedalWidget* face = faceAt(1);
        QVERIFY(face);
        emit m_dock->displayView(face, ZR_CATEGORY_DISTORTION, 0, 0);
        const int from = m_device.emu().hostMessageCount();
        const QString key = pressEntry(pedals()->page(2)->list(), QStringLiteral("AMPDRIVR"));
        QVERIFY(!key.isEmpty());
        QVERIFY(m_content->pedalsChooser()->isVisible());
        settle();
        QCOMPARE(sentSince(from),
            QStringList { QStringLiteral(R"(["ssc","preset/fxc/1",{"fx":{"name":"dist.%1"}}])").arg(key) });
        QTRY_COMPARE(deviceChain().at(1), QStringLiteral("dist.") + key);
        // The face's record is the model's block: the preset model shows the new model too.
        QCOMPARE(m_manager->m_pDeviceData->components.at(1)->data->modelKey, key);
        QCOMPARE(m_manager->m_pDeviceData->components.at(1)->data->category, int(ZR_CATEGORY_DISTORTION));
        // Read back from the device, the board shows the new model.
        readBackAndRebuild();
        QVERIFY(faceAt(1));
        QCOMPARE(faceAt(1)->m_pPedalData->modelKey, key);
    }

    void addIntoTheEmptySlot()
    {
        loadChain();
        PedalWidget* slot = emptySlot();
        QVERIFY(slot);
        // As the chain list builds it: a category may be added when the chain lacks it.
        QMap<int, bool> allowed;
        for (int c : { 2, 3, 4, 7, 8, 9, 10, 11, 15 })
            allowed.insert(c, m_manager->getEffectIndex(c) < 0);
        emit m_dock->displayPedalFilterView(slot, &allowed);
        QVERIFY(m_content->pedalsChooser()->isVisible());
        QVERIFY(!pedals()->deleteButton()->isVisible());
        QVERIFY(pedals()->page(1)->list()->isVisible()); // Compressor, the lowest allowed
        QVERIFY(!pedals()->page(0)->isVisible()); // the chain holds a wah

        const int from = m_device.emu().hostMessageCount();
        const QString key = pressEntry(pedals()->page(1)->list(), QString());
        settle();
        const QStringList sent = sentSince(from);
        QCOMPARE(sent.size(), 1);
        QVERIFY2(sent.at(0).startsWith(R"(["ssc","preset/fxc",{"4":{)"), qPrintable(sent.at(0)));
        QVERIFY(sent.at(0).contains(QStringLiteral(R"("name":"cmpr.%1")").arg(key)));
        QTRY_COMPARE(deviceChain().size(), 5);
        QCOMPARE(deviceChain().at(4), QStringLiteral("cmpr.") + key);
        QCOMPARE(modelChain(), deviceChain());
        readBackAndRebuild();
        QVERIFY(faceAt(4));
        QCOMPARE(faceAt(4)->m_pPedalData->modelKey, key);
        QVERIFY(emptySlot());
    }

    void deleteAPedal()
    {
        loadChain();
        PedalWidget* face = faceAt(0);
        QVERIFY(face);
        emit m_dock->displayView(face, ZR_CATEGORY_WAH, 0, 0);
        const int from = m_device.emu().hostMessageCount();
        QTest::mouseClick(pedals()->deleteButton(), Qt::LeftButton);
        QVERIFY(!m_content->pedalsChooser()->isVisible());
        settle();
        QCOMPARE(sentSince(from), QStringList { R"(["dc","preset/fxc/0"])" });
        QTRY_COMPARE(deviceChain(), (QStringList { "dist.AMPDRIVR", "eq.EQ", "amp.CLEAN 65" }));
        QCOMPARE(modelChain(), deviceChain());
        // The board shows the chain without the wah: the distortion, the EQ and the empty slot.
        readBackAndRebuild();
        QCOMPARE(m_board->chainList()->count(), 3);
        QCOMPARE(faceAt(0)->m_pPedalData->componentId, QStringLiteral("dist.AMPDRIVR"));
    }

    void replaceTheAmplifier()
    {
        loadChain();
        emit m_dock->displayView(6, 0, 0);
        const int from = m_device.emu().hostMessageCount();
        const QString key = pressEntry(m_content->amplifiersChooser()->list(), QStringLiteral("CLEAN 65"));
        QVERIFY(m_content->amplifiersChooser()->isVisible());
        settle();
        QCOMPARE(sentSince(from),
            QStringList { QStringLiteral(R"(["ssc","preset/fxc/3",{"fx":{"name":"amp.%1"}}])").arg(key) });
        QTRY_COMPARE(deviceChain().at(3), QStringLiteral("amp.") + key);
        readBackAndRebuild();
        QCOMPARE(m_ampCab->m_pAmpWidget->m_pPedalData->modelKey, key);
    }

    // Two picks in quick succession, each aimed at its own face, before the device answers.
    void twoQuickPicksLandOnTheirPedals()
    {
        loadChain();
        PedalWidget* dist = faceAt(1);
        QPointer<PedalWidget> wah = faceAt(0);
        QVERIFY(dist && wah);
        const int from = m_device.emu().hostMessageCount();
        emit m_dock->displayView(dist, ZR_CATEGORY_DISTORTION, 0, 0);
        const QString distKey = pressEntry(pedals()->page(2)->list(), QStringLiteral("AMPDRIVR"));
        emit m_dock->displayView(wah, ZR_CATEGORY_WAH, 0, 0);
        const QString wahKey = pressEntry(pedals()->page(0)->list(), QStringLiteral("CLASSWAH"));
        QVERIFY(!distKey.isEmpty() && !wahKey.isEmpty());
        settle();
        QCOMPARE(sentSince(from),
            (QStringList { QStringLiteral(R"(["ssc","preset/fxc/1",{"fx":{"name":"dist.%1"}}])").arg(distKey),
                QStringLiteral(R"(["ssc","preset/fxc/0",{"fx":{"name":"wah.%1"}}])").arg(wahKey) }));
        QTRY_COMPARE(deviceChain().mid(0, 2), (QStringList { "wah." + wahKey, "dist." + distKey }));

        // The board then rebuilds its faces: the chooser aimed at the old one closes
        // and a press in it reaches no pedal.
        emit m_dock->displayView(wah, ZR_CATEGORY_WAH, 0, 0);
        QVERIFY(m_content->pedalsChooser()->isVisible());
        readBackAndRebuild();
        QVERIFY(wah.isNull());
        QVERIFY(!m_content->pedalsChooser()->isVisible());
        const int after = m_device.emu().hostMessageCount();
        m_content->pedalsChooser()->show();
        pressEntry(pedals()->page(0)->list(), QString());
        m_content->pedalsChooser()->hide();
        settle();
        QCOMPARE(sentSince(after), QStringList());
    }
    // A pop-up opened from the board (the chooser by a right press, the zoomed
    // pedal by a double click) takes the release the board never sees; closed
    // again, the board still follows the device, and a knob turned afterwards
    // writes its block's position.
    void theBoardFollowsTheDeviceAfterAPopUp_data()
    {
        QTest::addColumn<bool>("zoom");
        QTest::addColumn<bool>("select");
        QTest::newRow("chooser, block deleted on the device") << false << false;
        QTest::newRow("chooser, preset selected on the device") << false << true;
        QTest::newRow("zoomed pedal, block deleted on the device") << true << false;
        QTest::newRow("zoomed pedal, preset selected on the device") << true << true;
    }
    void theBoardFollowsTheDeviceAfterAPopUp()
    {
        QFETCH(bool, zoom);
        QFETCH(bool, select);
        loadChain();
        // The board may sit in the main widget by now; its window is shown.
        QWidget* top = m_board->window();
        QVERIFY(showFocused(top));
        PedalWidget* dist = faceAt(1);
        QVERIFY(dist);
        QWindow* window = top->windowHandle();
        const QPoint onDist = dist->mapTo(top, QPoint(dist->width() / 2, 30));
        if (zoom) {
            QTest::mouseDClick(window, Qt::LeftButton, {}, onDist);
            QTRY_VERIFY(dist->m_pZoomedPedal && QApplication::activePopupWidget() == static_cast<QWidget*>(dist->m_pZoomedPedal));
            // A press outside closes the pop-up, as it does on the desktop.
            const QPoint outside = top->mapFromGlobal(dist->m_pZoomedPedal->geometry().topLeft()) - QPoint(2, 2);
            clickThroughWindow(top, outside, Qt::LeftButton);
        } else {
            QTest::mousePress(window, Qt::RightButton, {}, onDist);
            QTRY_VERIFY(m_content->pedalsChooser()->isVisible());
            QTest::mouseRelease(window, Qt::RightButton, {}, onDist);
            QPushButton* close = button(m_content->pedalsChooser(), QStringLiteral("Close"));
            clickThroughWindow(close, close->rect().center(), Qt::LeftButton);
            QVERIFY(!m_content->pedalsChooser()->isVisible());
        }
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QCOMPARE(QGuiApplication::mouseButtons(), Qt::NoButton);

        if (select) {
            Json::Value other;
            QVERIFY(ZRJson::parseComplete(std::string(kWithoutWah), other));
            m_device.emu().setUserPreset(41, other);
            QVERIFY(m_device.emu().selectPresetOnDevice(true, 41));
        } else {
            QVERIFY(m_device.emu().deleteBlockOnDevice(0));
        }
        QTRY_COMPARE_WITH_TIMEOUT(modelPedals(), (QStringList { "dist.AMPDRIVR", "eq.EQ" }), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(boardChain(), modelPedals(), 3000);
        settle();

        PedalWidget* moved = faceAt(0);
        QVERIFY(moved);
        ZRFilmStripKnob* level = nullptr;
        for (ZRFilmStripKnob* knob : moved->findChildren<ZRFilmStripKnob*>())
            if (knob->m_pParamData && knob->m_pParamData->key == QLatin1String("LEVEL"))
                level = knob;
        QVERIFY(level);
        const int from = m_device.emu().hostMessageCount();
        ZRSliderMouse::press(level, QPoint(5, 10));
        ZRSliderMouse::dragTo(level, QPoint(5, -30));
        ZRSliderMouse::release(level, QPoint(5, -30));
        QTRY_VERIFY_WITH_TIMEOUT(!sentSince(from).isEmpty(), 5000);
        settle();
        const QStringList sent = sentSince(from);
        QCOMPARE(sent.size(), 1);
        QVERIFY2(sent.first().startsWith(QLatin1String(R"(["sp","preset/fxc/0/fx/LEVEL",)")), qPrintable(sent.first()));
    }

    // Unplugged, the chooser's picks and Delete and the amplifier's replace and
    // delete change what the board shows and queue nothing: once the device is
    // back, nothing of them reaches whatever preset it holds then. The User tab
    // shows no board meanwhile.
    void offlineEditsQueueNothing()
    {
        loadChain();
        const int from = m_device.emu().hostMessageCount();
        m_device.emu().unplug();
        QTRY_VERIFY_WITH_TIMEOUT(!ZRCommunicationManager::isPortOpen(), 8000);

        PedalWidget* dist = faceAt(1);
        emit m_dock->displayView(dist, ZR_CATEGORY_DISTORTION, 0, 0);
        const QString picked = pressEntry(pedals()->page(2)->list(), QStringLiteral("AMPDRIVR"));
        QCOMPARE(dist->m_pPedalData->modelKey, picked);
        hideAll();
        QMap<int, bool> free { { ZR_CATEGORY_COMPRESSOR, true } };
        emit m_dock->displayPedalFilterView(emptySlot(), &free);
        QVERIFY(!pressEntry(pedals()->page(1)->list(), QString()).isEmpty());
        hideAll();
        PedalWidget* wah = faceAt(0);
        emit m_dock->displayView(wah, ZR_CATEGORY_WAH, 0, 0);
        QTest::mouseClick(pedals()->deleteButton(), Qt::LeftButton);
        QCOMPARE(boardChain().size(), 3);
        emit m_dock->displayView(6, 0, 0);
        QVERIFY(!pressEntry(m_content->amplifiersChooser()->list(), QStringLiteral("CLEAN 65")).isEmpty());
        m_content->onAmpDeleteClicked();
        hideAll();
        // The library's tab reaches the board: offline, the User tab shows no board.
        emit m_content->myTones()->tabSelectionChanged(ZR::kRowTypeUser);
        QTRY_COMPARE_WITH_TIMEOUT(m_board->chainList()->count(), 0, 3000);
        emit m_content->myTones()->tabSelectionChanged(ZR::kRowTypeFactory);

        QVERIFY(m_device.emu().replug());
        QVERIFY(m_device.waitConnected(m_device.detections + 1));
        QVERIFY(m_device.subscribe());
        QTest::qWait(600); // a pump tick or two for anything queued
        settle();
        QStringList writes;
        for (const QString& message : sentSince(from))
            for (const char* verb : { R"(["sp")", R"(["ssc")", R"(["dc")", R"(["shc")", R"(["mc")" })
                if (message.startsWith(QLatin1String(verb)))
                    writes << message;
        QCOMPARE(writes, QStringList());
        QCOMPARE(deviceChain(), (QStringList { "wah.CLASSWAH", "dist.AMPDRIVR", "eq.EQ", "amp.CLEAN 65" }));
    }
};

QTEST_MAIN(tst_ZRWidgetForDock)
#include "tst_zrwidgetfordock.moc"
