// The whole window against links the device holds to places of its chain that hold
// no block. Whichever road brings such a link in (the device's news, the read-back
// of a controller, the read of a preset), the model, a file saved and a copy hold
// the device's text, and the controls show no block; a block the device then adds
// at that place is shown linked, as the device links it.
// ctest-labels: gui
// ctest-timeout: 300
#include "footswitchlayout.h"
#include "footswitchwidget.h"
#include "zrcommunicationmanager.h"
#include "zrdevicefixture.h"
#include "zrexpressionwidget.h"
#include "zrfilmstripknob.h"
#include "zrlfowidget.h"
#include "zrmainwindow.h"
#include "zrmanagerprobe.h"
#include "zrmytoneswidget.h"
#include "zrpresetfile.h"
#include "zrpresetjson.h"
#include "zrstompboxandexpressionwidget.h"
#include "zrtestenv.h"
#include "zrtitlewidget.h"
#include "zrwidgetforallpresets.h"
#include "zrwindowondevice.h"
#include "modaldriver.h"

#include <QComboBox>
#include <QTemporaryDir>
#include <QtTest>

namespace {
constexpr int kBaseSlot = 60; // the chain of four, every controller linked to a block of it
constexpr int kReadSlot = 61; // the same with one link to an empty place, for the preset read

// The first integer parameter of a nested block, or "".
std::string firstKey(const Json::Value& block)
{
    const Json::Value& fx = block["fx"];
    if (!fx.isObject())
        return std::string();
    for (const std::string& key : fx.getMemberNames())
        if (fx[key].isInt())
            return key;
    return std::string();
}

QString kindOf(const Json::Value& block)
{
    const Json::Value& name = block["fx"].isObject() ? block["fx"]["name"] : block["name"];
    return QString::fromStdString(name.asString()).section(QLatin1Char('.'), 0, 0);
}
} // namespace

class tst_ZRLinksToEmptyPlaces : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settings;
    ZRDeviceFixture m_device { ZRDeviceFixture::PrivateHome };
    ZRMainWindow* m_window = nullptr;
    ZRCommunicationManager* m = nullptr;
    Json::Value m_base;

    ZR240Emulator& emu() { return m_device.emu(); }

    static void press(QWidget* button)
    {
        QVERIFY(button->isVisible() && button->isEnabled());
        QWidget* top = button->window();
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          button->mapTo(top, button->rect().center()));
    }

    // The device selects user `slot`; until the model holds it and all is answered.
    void deviceSelects(int slot)
    {
        const QString name = QString::fromStdString(emu().userPreset(slot)["name"].asString());
        QVERIFY(emu().selectPresetOnDevice(true, slot));
        QTRY_VERIFY_WITH_TIMEOUT(m->m_pDeviceData && m->m_pDeviceData->presetName == name
                                     && m->m_pDeviceData->components.size() == 4,
                                 10000);
        QVERIFY(m_device.settle(400));
    }

    static ZRStompBoxAndExpressionWidget* panel() { return ZRStompBoxAndExpressionWidget::m_pInstance; }

    // The page a controller's link is chosen on, or none (the footswitches, the wah's pedal).
    static ZRControllerLinkPage* pageOf(const QString& controller)
    {
        if (controller == QLatin1String("treadle"))
            return panel()->m_pExpressionWidget;
        if (controller == QLatin1String("lfo1"))
            return panel()->m_pLFOWidget;
        return nullptr;
    }

    // What the window shows linked to `controller`: the page's block kind, or the
    // footswitch tile's block, as its place in the chain; -1 for no block.
    int shownPlace(const QString& controller)
    {
        if (ZRControllerLinkPage* page = pageOf(controller)) {
            if (page->m_pEffectCombo->currentIndex() <= 0)
                return -1;
            const int category = page->m_pEffectCombo->currentData().toInt();
            for (int i = 0; i < m->m_pDeviceData->components.size(); ++i)
                if (m->getAmpPedalDataAtIndex(i)->category == category)
                    return i;
            return -2;
        }
        if (controller == QLatin1String("ctrlA")) {
            const QSharedPointer<stAmpPedalData> shown = panel()->m_pFootSwitchLayout->m_pFootSwitchA->linkedRecord();
            for (int i = 0; shown && i < m->m_pDeviceData->components.size(); ++i)
                if (m->getAmpPedalDataAtIndex(i) == shown)
                    return i;
            return shown ? -2 : -1;
        }
        return -1;
    }

    QString modelLink(const QString& controller)
    {
        const ZRDeviceData& d = *m->m_pDeviceData;
        return controller == QLatin1String("treadle") ? d.treadleLink
            : controller == QLatin1String("lfo1")     ? d.lfo1Link
            : controller == QLatin1String("ctrlA")    ? d.ctrlALink
                                                      : d.altTreadleLink;
    }

private slots:
    void initTestCase()
    {
        ZRTest::openWindowOnDevice(m_device, m_settings.path(), m_window);
        if (QTest::currentTestFailed())
            return;
        m = ZRCommunicationManager::getInstance();
        // Compressor, drive, amplifier, modulation: the sample's first four blocks.
        m_base = emu().samplePreset(QStringLiteral("Links Base"), 2 | 16);
        Json::Value& fxc = m_base["fxc"];
        for (int i = 4; fxc.isMember(std::to_string(i)); ++i)
            fxc.removeMember(std::to_string(i));
        QVERIFY(fxc.isMember("3") && !firstKey(fxc["0"]).empty() && !firstKey(fxc["3"]).empty());
        Json::Value& ctrls = m_base["ctrls"];
        ctrls["ctrlA"]["LNK"] = "../../fxc/1/ENABLE";
        ctrls["treadle"]["LNK"] = "../../fxc/0/fx/" + firstKey(fxc["0"]);
        ctrls["lfo1"]["LNK"] = "../../fxc/3/fx/" + firstKey(fxc["3"]);
        ctrls["altTreadle"]["LNK"] = "../../fxc/1/fx/" + firstKey(fxc["1"]);
        emu().setUserPreset(kBaseSlot, m_base);
    }

    void cleanupTestCase() { ZRTest::closeWindowOnDevice(m_device, m_window); }

    // Each road in, for each controller it carries: the device's text is what the model,
    // a saved file and a copy hold, and the window shows no block for it.
    void theDevicesTextIsKept_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("controller");
        QTest::addColumn<QString>("link");
        const struct { const char* controller; const char* link; } links[] = {
            { "treadle", "../../fxc/6/fx/TONE" },
            { "ctrlA", "../../fxc/5/ENABLE" },
            { "lfo1", "../../fxc/7/fx/RATE" },
            { "altTreadle", "../../fxc/4/fx/PEDAL" },
        };
        for (const char* road : { "notification", "read-back", "preset read" }) {
            for (const auto& l : links) {
                // Only the expression pedal and the LFO are read back after a link is set.
                const bool readBack = qstrcmp(l.controller, "treadle") == 0 || qstrcmp(l.controller, "lfo1") == 0;
                if (qstrcmp(road, "read-back") == 0 && !readBack)
                    continue;
                QTest::addRow("%s, %s", road, l.controller) << road << l.controller << l.link;
            }
        }
    }

    void theDevicesTextIsKept()
    {
        QFETCH(QString, road);
        QFETCH(QString, controller);
        QFETCH(QString, link);
        const QString path = QStringLiteral("preset/ctrls/%1/LNK").arg(controller);
        deviceSelects(kBaseSlot);
        // Shown on its block first, so that "no block" is a change.
        if (pageOf(controller) || controller == QLatin1String("ctrlA"))
            QTRY_VERIFY_WITH_TIMEOUT(shownPlace(controller) >= 0, 5000);

        if (road == QLatin1String("notification")) {
            QVERIFY(emu().setValueOnDevice(path, Json::Value(link.toStdString())));
        } else if (road == QLatin1String("read-back")) {
            // The device holds the link when the controller is read back.
            QVERIFY(emu().setDeviceValue(path, Json::Value(link.toStdString())));
            if (controller == QLatin1String("treadle"))
                m->getTreadleInfo();
            else
                m->getLFOInfo();
        } else {
            Json::Value preset = m_base;
            preset["name"] = "Links Read";
            preset["ctrls"][controller.toStdString()]["LNK"] = link.toStdString();
            emu().setUserPreset(kReadSlot, preset);
            deviceSelects(kReadSlot);
        }
        QTRY_COMPARE_WITH_TIMEOUT(modelLink(controller), link, 5000);
        QVERIFY(m_device.settle(400));
        QCOMPARE(emu().deviceValue(path).asString(), link.toStdString());

        const std::string key = controller.toStdString();
        QCOMPARE(QString::fromStdString(m->prepareToSave(false, false)["ctrls"][key]["LNK"].asString()), link);
        QCOMPARE(shownPlace(controller), -1);
        if (ZRControllerLinkPage* page = pageOf(controller)) {
            QCOMPARE(page->m_pEffectCombo->currentText(), QStringLiteral("No Link"));
            QCOMPARE(page->m_pParamCombo->count(), 0);
            QVERIFY(!page->m_pMinKnob->isEnabled());
        }
        if (controller == QLatin1String("ctrlA"))
            for (int i = 0; i < m->m_pDeviceData->components.size(); ++i)
                QVERIFY(!(m->getAmpPedalDataAtIndex(i)->footSwitchMask & stAmpPedalData::ASSIGN_CTRL_A));

        ZRTitleWidget* title = ZRTitleWidget::m_pInstance;
        const QString file = m_settings.path() + QStringLiteral("/%1.zr240p").arg(QString::number(qHash(road + controller)));
        ModalDriver save;
        save.chooseFile(file);
        press(title->m_pSaveToFileButton);
        QVERIFY(save.finished());
        Json::Value saved;
        QVERIFY(ZRPresetFile::parsePresetText(ZRTest::readFile(file), saved));
        QCOMPARE(QString::fromStdString(saved["ctrls"][key]["LNK"].asString()), link);

        press(ZRMyTonesWidget::getInstance()->m_pUserPresetsWidget->m_pCopyButton);
        const ZRDeviceData* copied = ZRManagerProbe::of(m).m_pCopiedDeviceData;
        QVERIFY(copied);
        QCOMPARE(copied->presetName, m->m_pDeviceData->presetName);
        QCOMPARE(QString::fromStdString(ZRPresetJson::write(*copied)["ctrls"][key]["LNK"].asString()), link);
    }

    // A block the device adds at the place a footswitch and the expression pedal name
    // is the one they link, on the device and in the window.
    void aBlockAddedAtTheLinkedPlaceIsShownLinked()
    {
        // A model of a kind the chain of four has none of, so the page names it alone.
        const Json::Value all = emu().samplePreset(QStringLiteral("Every Kind"), 127);
        QStringList kinds;
        for (int i = 0; i < 4; ++i)
            kinds << kindOf(m_base["fxc"][std::to_string(i)]);
        Json::Value added;
        for (const std::string& place : all["fxc"].getMemberNames())
            if (!kinds.contains(kindOf(all["fxc"][place])) && !firstKey(all["fxc"][place]).empty()) {
                added = all["fxc"][place];
                break;
            }
        QVERIFY(added.isObject());
        const QString id = QString::fromStdString(added["fx"]["name"].asString());
        const std::string treadleLink = "../../fxc/4/fx/" + firstKey(added);

        Json::Value preset = m_base;
        preset["name"] = "Links Ahead";
        preset["ctrls"]["ctrlA"]["LNK"] = "../../fxc/4/ENABLE";
        preset["ctrls"]["treadle"]["LNK"] = treadleLink;
        emu().setUserPreset(kReadSlot, preset);
        deviceSelects(kReadSlot);
        QTRY_COMPARE_WITH_TIMEOUT(shownPlace(QStringLiteral("treadle")), -1, 5000);
        QCOMPARE(shownPlace(QStringLiteral("ctrlA")), -1);

        QVERIFY(emu().addBlockOnDevice(4, id));
        QTRY_COMPARE_WITH_TIMEOUT(m->m_pDeviceData->components.size(), 5, 5000);
        QVERIFY(m_device.settle(400));
        QCOMPARE(emu().deviceValue(QStringLiteral("preset/ctrls/ctrlA/LNK")).asString(), std::string("../../fxc/4/ENABLE"));
        QCOMPARE(m->getAmpPedalDataAtIndex(4)->componentId, id);
        QTRY_COMPARE_WITH_TIMEOUT(shownPlace(QStringLiteral("ctrlA")), 4, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(shownPlace(QStringLiteral("treadle")), 4, 5000);
        QVERIFY(m->getAmpPedalDataAtIndex(4)->footSwitchMask & stAmpPedalData::ASSIGN_CTRL_A);
        QCOMPARE(m->m_pDeviceData->treadleLink.toStdString(), treadleLink);
        ZRExpressionWidget* page = panel()->m_pExpressionWidget;
        QCOMPARE(page->m_pParamCombo->currentData().toString(),
                 QStringLiteral("preset/fxc/4/fx/") + QString::fromStdString(firstKey(added)));
    }
};

QTEST_MAIN(tst_ZRLinksToEmptyPlaces)
#include "tst_zrlinkstoemptyplaces.moc"
