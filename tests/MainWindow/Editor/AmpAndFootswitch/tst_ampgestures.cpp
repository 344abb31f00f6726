// ctest-timeout: 300
// A gesture on the amplifier panel, the cabinet tile or a footswitch tile is bound
// to the block it touched and the preset it showed: the device deletes a block
// before it, selects another preset or gives the amplifier another model between
// the press and the release (or between the opening of the amplifier chooser and
// its pick, which acts on the amplifier it was opened for; the cabinet chooser's pick
// acts on what the panel shows then), and the test checks
// the wire, the device's edit buffer and the model.
// ctest-labels: gui
#include "ampcabinetlayout.h"
#include "ampwidget.h"
#include "cabinetwidget.h"
#include "footswitchlayout.h"
#include "footswitchwidget.h"
#include "pedallayout.h"
#include "zrchainnoteforms.h"
#include "zrfilmstripknob.h"
#include "../zrboardevents.h"
#include "../zreditordevice.h"

#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

namespace {
// The device's other preset: an amplifier at 0, the EQ at 1 on footswitch C.
const char kOther[] = R"({
  "FACTMODIFY": 0, "PRS LEVL": 50, "name": "Other",
  "ctrls": {"ctrlA": {"LNK": ""}, "ctrlB": {"LNK": ""}, "ctrlC": {"LNK": "../../fxc/1/ENABLE"}},
  "fxc": {
    "0": {"ENABLE": 1, "fx": {"name": "amp.TWEED 57", "GAIN": 30, "CABINET": 3}},
    "1": {"name": "eq.EQ", "ENABLE": 1, "LOW LEVL": 12, "LOW BW": 1}
  }
})";

enum Act { DeleteBefore, SelectOther, ChangeModel };
} // namespace

Q_DECLARE_METATYPE(Act)

class tst_AmpGestures : public QObject
{
    Q_OBJECT

    ZREditorDevice m_dev;
    AmpCabinetLayout* m_panel = nullptr;
    FootSwitchLayout* m_footSwitches = nullptr;
    PedalLayout* m_board = nullptr;

    void load()
    {
        const int rebuilds = m_board->rebuildCount();
        m_dev.load(kAmpPreset);
        QTRY_VERIFY_WITH_TIMEOUT(m_board->rebuildCount() > rebuilds, 5000);
        QTRY_COMPARE(m_panel->m_pAmpWidget->m_pPedalData, m_dev.manager->m_pDeviceData->components.at(1)->data);
        const ZRDeviceData* model = m_dev.manager->m_pDeviceData;
        for (const ZRComponent* component : qAsConst(model->components))
            m_footSwitches->updateFootSwitchAssignments(component->data);
        m_footSwitches->clearFootSwitchAssignment(2);
        QCOMPARE(m_footSwitches->m_pFootSwitchC->linkedRecord(), model->components.at(2)->data);
    }

    void deviceActs(Act act)
    {
        switch (act) {
        case DeleteBefore:
            QVERIFY(m_dev.emu().deleteBlockOnDevice(0));
            QTRY_COMPARE_WITH_TIMEOUT(m_dev.manager->m_pDeviceData->components.size(), 2, 5000);
            break;
        case SelectOther:
            m_dev.emu().setUserPreset(41, m_dev.parse(kOther));
            QVERIFY(m_dev.emu().selectPresetOnDevice(true, 41));
            QTRY_COMPARE_WITH_TIMEOUT(m_dev.manager->m_pDeviceData->presetName, QStringLiteral("Other"), 5000);
            break;
        case ChangeModel:
            QVERIFY(m_dev.emu().changeModelOnDevice(1, QStringLiteral("amp.TWEED 57")));
            QTRY_COMPARE_WITH_TIMEOUT(m_dev.manager->m_pDeviceData->components.at(1)->data->componentId,
                                      QStringLiteral("amp.TWEED 57"), 5000);
            break;
        }
    }

    // Every parameter of the model holds what the device's edit buffer holds.
    void modelMatchesTheDevice()
    {
        const ZRDeviceData& model = *m_dev.manager->m_pDeviceData;
        QCOMPARE(int(m_dev.emu().currentPreset()["fxc"].size()), model.components.size());
        for (const ZRComponent* component : model.components)
            for (const stParamData& param : component->data->params) {
                const Json::Value onDevice = m_dev.emu().deviceValue(param.fullAddress);
                QVERIFY2(onDevice.isInt() && onDevice.asInt() == param.value, qPrintable(param.fullAddress));
            }
    }

    ZRFilmStripKnob* ampKnob(const QString& key) const
    {
        for (ZRFilmStripKnob* k : m_panel->m_pAmpWidget->findChildren<ZRFilmStripKnob*>())
            if (k->m_strParamName == key)
                return k;
        return nullptr;
    }

    // A press and release through the window system, the device acting between.
    void pressActRelease(QWidget* target, QPoint at, QPoint releaseAt, Act act)
    {
        QWindow* window = m_panel->window()->windowHandle();
        const QPoint inWindow = target->mapTo(m_panel->window(), at);
        QTest::mousePress(window, Qt::LeftButton, {}, inWindow);
        deviceActs(act);
        QTest::mouseRelease(window, Qt::LeftButton, {}, target->mapTo(m_panel->window(), releaseAt));
    }

    void setChainNotePath(ZREmu::ChainNotePath path)
    {
        ZREmu::DeviceOptions options = m_dev.emu().deviceOptions();
        options.chainNotePath = path;
        m_dev.emu().setDeviceOptions(options);
    }

private slots:
    void cleanup() { setChainNotePath(ZREmu::ChainNotePath::Drawn); }
    void initTestCase()
    {
        m_dev.start();
        QVERIFY(ZREditorFixture::loadCatalogue());
        m_panel = AmpCabinetLayout::getInstance(QStringLiteral("AmpCab"));
        m_footSwitches = FootSwitchLayout::getInstance(1, nullptr);
        m_board = PedalLayout::getInstance();
        m_dev.manager->connectSignalsAndSlots();
        connect(m_footSwitches, &FootSwitchLayout::footSwitchClicked, m_panel, &AmpCabinetLayout::onFootSwitchClicked,
            Qt::UniqueConnection);
        m_panel->resize(1250, 220);
        m_panel->show();
        QWidget* footSwitchWindow = m_footSwitches->window();
        footSwitchWindow->resize(600, 140);
        footSwitchWindow->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel));
        QVERIFY(QTest::qWaitForWindowExposed(footSwitchWindow));
    }

    void cleanupTestCase()
    {
        m_dev.stop();
        delete m_board;
        delete m_footSwitches;
        delete m_panel;
    }

    void gestureBoundToItsBlock_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<Act>("act");
        // What goes out: "" for nothing, else the one edit sent.
        QTest::addColumn<QString>("sent");
        const struct
        {
            const char* gesture;
            const char* deleteBefore;
            const char* selectOther;
            const char* changeModel; // the device gives the amplifier another model
        } rows[] = {
            { "amplifier knob drag", R"(["sp","preset/fxc/0/fx/GAIN",)", "", "" },
            { "amplifier on/bypass", R"(["sp","preset/fxc/0/ENABLE",0])", "", "" },
            { "footswitch tile", R"(["sp","preset/fxc/1/ENABLE",0])", "", R"(["sp","preset/fxc/2/ENABLE",0])" },
            // The cabinet chooser's pick acts on the amplifier the panel shows when it is made.
            { "cabinet pick", R"(["sp","preset/fxc/0/fx/CABINET",4])", R"(["sp","preset/fxc/0/fx/CABINET",4])",
              R"(["sp","preset/fxc/1/fx/CABINET",4])" },
            // The amplifier chooser's pick acts on the amplifier it was opened for, or on nothing.
            { "amplifier pick", R"(["ssc","preset/fxc/0",{"fx":{"name":"amp.BRIT 30"}}])", "", "" },
            // The preset's level names no block: only another preset drops it.
            { "preset level drag", R"(["sp","preset/PRS LEVL",)", "", R"(["sp","preset/PRS LEVL",)" },
        };
        // The plain chain notification's path: drawn, and for the device's delete each
        // form, its component path naming any place.
        QTest::addColumn<int>("path");
        const int drawn = int(ZREmu::ChainNotePath::Drawn);
        quint32 seed = 0;
        for (const auto& row : rows) {
            QTest::addRow("%s, delete a block before it", row.gesture)
                << QString::fromLatin1(row.gesture) << DeleteBefore << QString::fromLatin1(row.deleteBefore) << drawn;
            for (const ZRTest::ChainNoteForm& form : ZRTest::chainNoteForms(seed++))
                QTest::addRow("%s, delete a block before it, %s", row.gesture, qPrintable(form.name))
                    << QString::fromLatin1(row.gesture) << DeleteBefore << QString::fromLatin1(row.deleteBefore)
                    << int(form.path);
            QTest::addRow("%s, select another preset", row.gesture)
                << QString::fromLatin1(row.gesture) << SelectOther << QString::fromLatin1(row.selectOther) << drawn;
            QTest::addRow("%s, change the amplifier's model", row.gesture)
                << QString::fromLatin1(row.gesture) << ChangeModel << QString::fromLatin1(row.changeModel) << drawn;
        }
    }

    void gestureBoundToItsBlock()
    {
        QFETCH(QString, gesture);
        QFETCH(Act, act);
        QFETCH(QString, sent);
        QFETCH(int, path);
        setChainNotePath(ZREmu::ChainNotePath(path));
        load();
        m_dev.settle();
        const int from = m_dev.emu().hostMessageCount();

        if (gesture == QLatin1String("amplifier knob drag")) {
            QPointer<ZRFilmStripKnob> gain = ampKnob(QStringLiteral("GAIN"));
            QVERIFY(gain);
            const QPoint at = gain->rect().center();
            QWindow* window = m_panel->window()->windowHandle();
            QTest::mousePress(window, Qt::LeftButton, {}, gain->mapTo(m_panel->window(), at));
            deviceActs(act);
            if (gain) {
                ZRBoardEvents::sendMouse(gain, QEvent::MouseMove, at - QPoint(0, 30), Qt::LeftButton);
                ZRBoardEvents::sendMouse(gain, QEvent::MouseButtonRelease, at - QPoint(0, 30), Qt::NoButton);
            }
            QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(1, 1));
        } else if (gesture == QLatin1String("amplifier on/bypass")) {
            QPushButton* button = m_panel->m_pOnBypassButton;
            pressActRelease(button, button->rect().center(), button->rect().center(), act);
        } else if (gesture == QLatin1String("footswitch tile")) {
            QPushButton* button = m_footSwitches->m_pFootSwitchC->button();
            QWindow* window = m_footSwitches->window()->windowHandle();
            const QPoint at = button->mapTo(m_footSwitches->window(), button->rect().center());
            QTest::mousePress(window, Qt::LeftButton, {}, at);
            deviceActs(act);
            QTest::mouseRelease(window, Qt::LeftButton, {}, at);
        } else if (gesture == QLatin1String("cabinet pick")) {
            deviceActs(act);
            stAmpPedalData cabinet;
            QVERIFY(ZRDataManager::getInstance()->searchForCabinetWithIndex(4, cabinet));
            m_panel->updateCabinetFromPopUp(&cabinet, false);
        } else if (gesture == QLatin1String("preset level drag")) {
            // Pressed on its handle, so the press alone moves nothing; dragged down after the act.
            QSlider* level = m_panel->m_pVolumeSlider;
            QStyleOptionSlider option;
            option.initFrom(level);
            option.orientation = level->orientation();
            option.minimum = level->minimum();
            option.maximum = level->maximum();
            option.sliderPosition = level->sliderPosition();
            option.sliderValue = level->value();
            option.upsideDown = level->orientation() == Qt::Vertical ? !level->invertedAppearance()
                                                                      : level->invertedAppearance();
            const QPoint at = level->style()
                                  ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, level)
                                  .center();
            QWindow* window = m_panel->window()->windowHandle();
            QTest::mousePress(window, Qt::LeftButton, {}, level->mapTo(m_panel->window(), at));
            deviceActs(act);
            ZRBoardEvents::sendMouse(level, QEvent::MouseMove, at + QPoint(0, 40), Qt::LeftButton);
            QTest::mouseRelease(window, Qt::LeftButton, {}, level->mapTo(m_panel->window(), at + QPoint(0, 40)));
        } else if (gesture == QLatin1String("amplifier pick")) {
            // The chooser opens on the amplifier by a right press on its face.
            QWindow* window = m_panel->window()->windowHandle();
            const QPoint corner = m_panel->m_pAmpWidget->mapTo(m_panel->window(), QPoint(3, 3));
            QTest::mousePress(window, Qt::RightButton, {}, corner);
            QTest::mouseRelease(window, Qt::RightButton, {}, corner);
            deviceActs(act);
            stAmpPedalData brit;
            bool isAmplifier = false;
            QVERIFY(ZRDataManager::getInstance()->getPedalDataWithAddress(QStringLiteral("BRIT 30"), brit, isAmplifier));
            m_panel->onAmpModelPicked(&brit);
        }
        m_dev.settle();
        const QStringList edits = m_dev.editsSince(from);
        if (sent.isEmpty()) {
            QVERIFY2(edits.isEmpty(), qPrintable(edits.join(QLatin1Char(' '))));
        } else {
            QCOMPARE(edits.size(), 1);
            QVERIFY2(edits.first().startsWith(sent), qPrintable(edits.first()));
        }
        modelMatchesTheDevice();
        // The level shows the model's, which is the device's.
        const int level = m_dev.emu().currentPreset()["PRS LEVL"].asInt();
        QCOMPARE(m_dev.manager->m_pDeviceData->presetLevel, level);
        QTRY_COMPARE(m_panel->m_pVolumeSlider->value(), level);
        // The panel shows the model's amplifier.
        QTRY_VERIFY(g_pAmpData && m_dev.manager->m_pDeviceData->components.at(g_pAmpData->position)->data == g_pAmpData);
        QTRY_COMPARE(m_panel->m_pAmpWidget->m_pPedalData, g_pAmpData);
    }
};

QTEST_MAIN(tst_AmpGestures)
#include "tst_ampgestures.moc"
