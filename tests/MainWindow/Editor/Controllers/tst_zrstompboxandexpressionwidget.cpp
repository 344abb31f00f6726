// ctest-timeout: 240
// The bottom panel against the emulated device: its pages start unlinked, show the
// device's links and values after a rebuild and after the device's own changes
// without sending anything back, send exactly the user's choices (and the link's
// re-read), follow the wah block, and send nothing while no device is connected.
// ctest-labels: gui
#include "../../Manager/zrsignallog.h"
#include "stamppedaldata.h"
#include "zrcommunicationmanager.h"
#include "zrtestedits.h"
#include "zrcontrollertext.h"
#include "zrdatamanager.h"
#include "zrdevicevocabulary.h"
#include "zrjson.h"
#include "zrdevicefixture.h"
#include "zrexpressionwidget.h"
#include "zrfilmstripknob.h"
#include "zrlfowidget.h"
#include "zrmanagerprobe.h"
#include "zrparaminfo.h"
#include "zrpumphold.h"
#include "zrsharedflags.h"
#include "zrstompboxandexpressionwidget.h"
#include "zrwahsettingswidget.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QTabWidget>
#include <QtTest>

using namespace ZRManagerFixture;

namespace {
// Every knob of a page with its label, for state checks: "label:value:enabled".
QString column(const QLabel* label, const ZRFilmStripKnob* knob)
{
    return QStringLiteral("%1:%2:%3").arg(label->text()).arg(knob->value()).arg(knob->isEnabled() ? 1 : 0);
}

QStringList items(const QComboBox* combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

// The fixture chain without the wah role's link (and so without its Min and Max).
QString chainWithoutWahRole()
{
    QString text = chainPresetText();
    text.replace(QStringLiteral(R"("altTreadle": {"LNK": "../../fxc/0/fx/PEDAL", "MIN": 5, "MAX": 95})"),
                 QStringLiteral(R"("altTreadle": {"LNK": ""})"));
    return text;
}
} // namespace

class tst_ZRStompBoxAndExpressionWidget : public QObject
{
    Q_OBJECT

    ZRDeviceFixture m_device;
    ZRCommunicationManager* m = nullptr;
    ZRStompBoxAndExpressionWidget* p = nullptr;

    ZR240Emulator& emu() { return m_device.emu(); }
    ZRExpressionWidget* expression() const { return p->m_pExpressionWidget; }
    ZRLFOWidget* lfo() const { return p->m_pLFOWidget; }
    ZRWahSettingsWidget* wah() const { return p->m_pWahSettingsWidget; }

    // Requests that change the device ("sp", "ssc") and reads of a controller ("rc"),
    // from `from` on, as "verb path value".
    QStringList sentSince(int from) const
    {
        QStringList out;
        // A copy made under the emulator's lock, shared with nothing its thread still appends to.
        const auto isNew = [from](const ZR240HostMessage& message) { return message.index >= from; };
        for (const ZR240HostMessage& message : m_device.emu().hostMessagesMatching(isNew, from)) {
            const QString verb = message.verb();
            if (verb != QLatin1String("sp") && verb != QLatin1String("ssc")
                && !(verb == QLatin1String("rc") && message.path().contains("ctrls")))
                continue;
            QString line = verb + QLatin1Char(' ') + message.path();
            if (message.message.size() > 3)
                line += QLatin1Char(' ') + QString::fromStdString(ZRJson::compact(message.item(3)));
            out << line;
        }
        return out;
    }

    void settle()
    {
        // A re-read after the last acknowledgement, notifications in flight.
        QVERIFY(m_device.settle(300));
    }

    void load(const QString& presetText) { load(parse(presetText)); }
    void load(const Json::Value& preset)
    {
        QVERIFY(m_device.loadPreset(preset, -1, 300));
    }

    // The expression page linked as the fixture chain leaves it: the wah's PEDAL, 3 to 97.
    QString expressionState() const
    {
        const ZRExpressionWidget* e = expression();
        return QStringList{e->m_pEffectCombo->currentText(), e->m_pParamCombo->currentData().toString(),
                           column(e->m_pMinValueLabel, e->m_pMinKnob), column(e->m_pMaxValueLabel, e->m_pMaxKnob)}
            .join(QLatin1Char('|'));
    }

    QString lfoState() const
    {
        const ZRLFOWidget* l = lfo();
        return QStringList{l->m_pEffectCombo->currentText(), l->m_pParamCombo->currentData().toString(),
                           column(l->m_pMinValueLabel, l->m_pMinKnob), column(l->m_pMaxValueLabel, l->m_pMaxKnob),
                           column(l->m_pSpeedValueLabel, l->m_pSpeedKnob),
                           column(l->m_pWaveformValueLabel, l->m_pWaveformKnob)}
            .join(QLatin1Char('|'));
    }

    QString wahState() const
    {
        const ZRWahSettingsWidget* w = wah();
        return QStringList{column(w->m_pMinValueLabel, w->m_pMinKnob), column(w->m_pMaxValueLabel, w->m_pMaxKnob),
                           column(w->m_pLevelValueLabel, w->m_pLevelKnob),
                           column(w->m_pPedalValueLabel, w->m_pPedalKnob)}
            .join(QLatin1Char('|'));
    }

    // The panel shown, on the tab that holds `knob`.
    void showPageOf(const QWidget* knob)
    {
        p->show();
        QVERIFY(QTest::qWaitForWindowExposed(p));
        for (QTabWidget* tabs : p->findChildren<QTabWidget*>())
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->widget(i)->isAncestorOf(knob))
                    tabs->setCurrentIndex(i);
    }

    // The value text the link pages show for the linked parameter.
    static QString text(int category, const char* key, const QString& model, int value)
    {
        return ZRParamInfo::getValue(category, QLatin1String(key), model, value);
    }

private slots:
    void initTestCase()
    {
        loadCatalogue();
        m_bIsStartUp = false;
        // The manager's wiring creates the panel.
        m = ZRCommunicationManager::getInstance();
        p = ZRStompBoxAndExpressionWidget::m_pInstance;
        QVERIFY(p);
        QVERIFY(m_device.start());
        QVERIFY(m_device.subscribe());
    }

    void cleanupTestCase()
    {
        m_device.stop();
        delete ZRCommunicationManager::m_pInstance;
        delete p;
        QVERIFY(!ZRStompBoxAndExpressionWidget::m_pInstance);
    }

    void texts_data()
    {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        using namespace ZRControllerText;
        const QList<QPair<int, QString>> speeds = {{0, "0.05 Hz"},  {4, "0.09 Hz"},   {5, "0.10 Hz"},
                                                   {94, "0.99 Hz"}, {95, "1.00 Hz"},  {96, "1.10 Hz"},
                                                   {100, "1.50 Hz"}, {185, "10.00 Hz"}, {-1, "0.04 Hz"}};
        for (const auto& speed : speeds)
            QTest::addRow("speed %d", speed.first) << lfoSpeedText(speed.first) << speed.second;
        QTest::newRow("speed of a hostile value") << lfoSpeedText(INT_MAX).right(3) << QStringLiteral(" Hz");
        QTest::newRow("waveforms") << QStringList{lfoWaveformText(0), lfoWaveformText(1), lfoWaveformText(2),
                                                  lfoWaveformText(3), lfoWaveformText(-1)}
                                          .join(',')
                                   << QStringLiteral("TRIANGLE,SINE,SQUARE,,");
        QTest::newRow("wah levels") << QStringList{wahLevelText(0), wahLevelText(5), wahLevelText(6),
                                                   wahLevelText(12), wahLevelText(18), wahLevelText(19),
                                                   wahLevelText(-1)}
                                           .join(',')
                                    << QStringLiteral("-6 dB,-1 dB,0 dB,6 dB,12 dB,,");
        QTest::newRow("link of a switch") << linkOfAddress("preset/fxc/3/ENABLE") << "../../fxc/3/ENABLE";
        QTest::newRow("link of a parameter") << linkOfAddress("preset/fxc/3/fx/GAIN") << "../../fxc/3/fx/GAIN";
        QTest::newRow("address of a link") << addressOfLink("../../fxc/3/fx/GAIN") << "preset/fxc/3/fx/GAIN";
        QTest::newRow("key") << keyOfAddress("preset/fxc/2/LOW LEVL") << "LOW LEVL";
        QString name = QStringLiteral("kept");
        QVERIFY(!categoryDisplayName(ZR_CATEGORY_CABINET, name));
        QTest::newRow("unnamed category") << name << "kept";
    }
    void texts()
    {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    // Before any preset: everything unlinked and disabled, nothing to turn.
    void builtUnlinkedAndDisabled()
    {
        QCOMPARE(ZRStompBoxAndExpressionWidget::getInstance(new QWidget(p)), p); // the argument counts once
        QVERIFY(!p->parentWidget());
        const auto tabs = p->findChildren<QTabWidget*>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(tabs.size(), 2);
        QCOMPARE(tabs[0]->objectName(), QStringLiteral("ZRTabWidgetStompbox"));
        QCOMPARE(tabs[0]->tabText(0), QStringLiteral("Stompbox Mode"));
        QCOMPARE(tabs[1]->objectName(), QStringLiteral("ZRTabWidgetStompbox"));
        QCOMPARE((QStringList{tabs[1]->tabText(0), tabs[1]->tabText(1), tabs[1]->tabText(2)}),
                 (QStringList{"Expression Link", "LFO Link", "Wah Settings"}));
        QCOMPARE(tabs[1]->widget(2)->objectName(), QStringLiteral("ZRWahSettingsLayout"));

        QCOMPARE(items(expression()->m_pEffectCombo), QStringList{"No Link"});
        QCOMPARE(expression()->m_pParamCombo->count(), 0);
        QCOMPARE(expressionState(), QStringLiteral("No Link||:0:0|:0:0"));
        QCOMPARE(lfoState(), QStringLiteral("No Link||:0:0|:0:0|:0:0|:0:0"));
        QCOMPARE(wahState(), QStringLiteral(":0:0|:0:0|:0:0|:0:0"));
    }

    // A rebuild lists the chain first, then the links and values bring each page back.
    void rebuildShowsTheDevicesControllersWithoutEcho()
    {
        const int from = emu().hostMessageCount();
        load(chainPresetText());
        const QString wahModel = QStringLiteral("CLASSWAH");
        QCOMPARE(items(expression()->m_pEffectCombo), (QStringList{"No Link", "Wah", "Distortion", "Eq", "Amp"}));
        QCOMPARE(expressionState(), QStringLiteral("Wah|preset/fxc/0/fx/PEDAL|%1:3:1|%2:97:1")
                                        .arg(text(2, "PEDAL", wahModel, 3), text(2, "PEDAL", wahModel, 97)));
        QCOMPARE(lfoState(), QStringLiteral("Eq|preset/fxc/2/LOW LEVL|%1:0:1|%2:24:1|0.12 Hz:7:1|SINE:1:1")
                                 .arg(text(15, "LOW LEVL", QString(), 0), text(15, "LOW LEVL", QString(), 24)));
        QCOMPARE(wahState(), QStringLiteral("5:5:1|95:95:1|0 dB:6:1|40:40:1"));
        QCOMPARE(sentSince(from), QStringList());
    }

    // Choosing an effect links its first parameter at once; the confirmed link is read
    // back; another parameter, the knobs and "No Link" each send exactly themselves.
    void userLinksAndUnlinksTheExpressionPedal()
    {
        load(chainPresetText());
        QStringList addresses;
        const QStringList keys = m->getDataForParamCombo(ZR_CATEGORY_DISTORTION, addresses);
        QVERIFY(keys.size() >= 2);
        const int from = emu().hostMessageCount();
        QSignalSpy reread(m, qOverload<QString, int, int>(&ZRCommunicationManager::updateTreadleInfo));
        expression()->m_pEffectCombo->setCurrentIndex(2); // Distortion
        QCOMPARE(expression()->m_pParamCombo->count(), keys.size());
        QVERIFY(reread.wait(5000));
        const QString model = m->getEffectName(ZR_CATEGORY_DISTORTION);
        // The device's range arrives with the re-read.
        QCOMPARE(expression()->m_pMinValueLabel->text(), text(4, qPrintable(keys[0]), model, 3));
        expression()->m_pEffectCombo->setCurrentIndex(2); // the current effect again: nothing
        expression()->m_pParamCombo->setCurrentIndex(1);
        expression()->m_pMaxKnob->setValue(20);
        QCOMPARE(expression()->m_pMaxValueLabel->text(), text(4, qPrintable(keys[1]), model, 20));
        settle();
        expression()->m_pEffectCombo->setCurrentIndex(0);
        QCOMPARE(expressionState(), QStringLiteral("No Link||:0:0|:0:0"));
        settle();
        const QString link0 = QLatin1Char('"') + ZRControllerText::linkOfAddress(addresses[0]) + QLatin1Char('"');
        const QString link1 = QLatin1Char('"') + ZRControllerText::linkOfAddress(addresses[1]) + QLatin1Char('"');
        QCOMPARE(sentSince(from), (QStringList{"sp preset/ctrls/treadle/LNK " + link0, "rc preset/ctrls/treadle",
                                               "sp preset/ctrls/treadle/LNK " + link1, "rc preset/ctrls/treadle",
                                               "sp preset/ctrls/treadle/MAX 20",
                                               R"(sp preset/ctrls/treadle/LNK "")", "rc preset/ctrls/treadle"}));
        QCOMPARE(emu().currentPreset()["ctrls"]["treadle"]["LNK"].asString(), std::string());
        QCOMPARE(m->m_pDeviceData->treadleSlot, -1);
    }

    void userLinksTheLfo()
    {
        load(chainPresetText());
        const int from = emu().hostMessageCount();
        QSignalSpy reread(m, &ZRCommunicationManager::lfoChanged);
        lfo()->m_pEffectCombo->setCurrentIndex(1); // Wah: MIN and MAX are not offered
        QCOMPARE(lfo()->m_pParamCombo->itemData(0).toString(), QStringLiteral("preset/fxc/0/ENABLE"));
        QVERIFY(reread.wait(5000));
        // ENABLE ranges 0..1: the narrow drag span.
        QCOMPARE(lfo()->m_pMaxKnob->maximum(), 1);
        QCOMPARE(lfo()->m_pMaxKnob->m_iDragSpan, 30);
        QCOMPARE(lfo()->m_pSpeedKnob->value(), 7); // from the re-read
        lfo()->m_pSpeedKnob->setValue(96);
        lfo()->m_pWaveformKnob->setValue(2);
        QCOMPARE(lfo()->m_pSpeedValueLabel->text(), QStringLiteral("1.10 Hz"));
        QCOMPARE(lfo()->m_pWaveformValueLabel->text(), QStringLiteral("SQUARE"));
        settle();
        QCOMPARE(sentSince(from), (QStringList{R"(sp preset/ctrls/lfo1/LNK "../../fxc/0/ENABLE")",
                                               "rc preset/ctrls/lfo1", "sp preset/ctrls/lfo1/SPEED 96",
                                               "sp preset/ctrls/lfo1/WAVEFORM 2"}));
        QCOMPARE(emu().currentPreset()["ctrls"]["lfo1"]["WAVEFORM"].asInt(), 2);
    }

    // The device's own changes show on the pages and nothing goes back.
    void deviceChangesShowWithoutEcho()
    {
        load(chainPresetText());
        const int from = emu().hostMessageCount();
        QVERIFY(emu().setValueOnDevice(QStringLiteral("preset/ctrls/treadle/LNK"), "../../fxc/1/fx/TONE"));
        QVERIFY(emu().setValueOnDevice(QStringLiteral("preset/ctrls/treadle/MIN"), 10));
        QVERIFY(emu().setValueOnDevice(QStringLiteral("preset/ctrls/lfo1/WAVEFORM"), 2));
        QVERIFY(emu().setValueOnDevice(QStringLiteral("preset/ctrls/lfo1/SPEED"), 185));
        QVERIFY(emu().setValueOnDevice(QStringLiteral("preset/ctrls/altTreadle/MAX"), 80));
        QVERIFY(emu().setValueOnDevice(QStringLiteral("preset/fxc/0/fx/WAH LEVL"), 12));
        QTRY_COMPARE_WITH_TIMEOUT(wah()->m_pLevelValueLabel->text(), QStringLiteral("6 dB"), 5000);
        const QString model = m->getEffectName(ZR_CATEGORY_DISTORTION);
        QCOMPARE(expression()->m_pEffectCombo->currentText(), QStringLiteral("Distortion"));
        QCOMPARE(expression()->m_pParamCombo->currentData().toString(), QStringLiteral("preset/fxc/1/fx/TONE"));
        QCOMPARE(column(expression()->m_pMinValueLabel, expression()->m_pMinKnob),
                 text(4, "TONE", model, 10) + QStringLiteral(":10:1"));
        QCOMPARE(column(lfo()->m_pWaveformValueLabel, lfo()->m_pWaveformKnob), QStringLiteral("SQUARE:2:1"));
        QCOMPARE(column(lfo()->m_pSpeedValueLabel, lfo()->m_pSpeedKnob), QStringLiteral("10.00 Hz:185:1"));
        QCOMPARE(column(wah()->m_pMaxValueLabel, wah()->m_pMaxKnob), QStringLiteral("80:80:1"));
        // A read-back (the model's, which took the device's word) names another link:
        // the page shows that link and its range.
        emit m->updateTreadleInfo(QStringLiteral("../../fxc/1/fx/GAIN"), 1, 2);
        QCOMPARE(expression()->m_pParamCombo->currentData().toString(), QStringLiteral("preset/fxc/1/fx/GAIN"));
        QCOMPARE(expression()->m_pMinKnob->value(), 1);
        // The device unlinking the LFO leaves its page unlinked.
        QVERIFY(emu().setValueOnDevice(QStringLiteral("preset/ctrls/lfo1/LNK"), ""));
        QTRY_COMPARE_WITH_TIMEOUT(lfo()->m_pEffectCombo->currentIndex(), 0, 5000);
        QVERIFY(!lfo()->m_pSpeedKnob->isEnabled());
        settle();
        QCOMPARE(sentSince(from), QStringList());
    }

    // Level and Pedal are live exactly while the chain has a wah block; Min and Max
    // follow the wah role's link.
    void wahPageFollowsTheWahBlock()
    {
        load(chainWithoutWahRole());
        QCOMPARE(wahState(), QStringLiteral(":0:0|:0:0|0 dB:6:1|40:40:1"));
        const int from = emu().hostMessageCount();
        wah()->m_pPedalKnob->setValue(40); // the number shown already: nothing
        wah()->m_pLevelKnob->setValue(12);
        QCOMPARE(wah()->m_pLevelValueLabel->text(), QStringLiteral("6 dB"));
        settle();
        QCOMPARE(sentSince(from), QStringList{"sp preset/fxc/0/fx/WAH LEVL 12"});

        ZRTestEdits::remove(m, 0); // as the pedal board deletes it
        QCOMPARE(wahState(), QStringLiteral(":0:0|:0:0|:0:0|:0:0"));
        settle();

        QSharedPointer<stAmpPedalData> record(new stAmpPedalData());
        bool isAmp = false;
        QVERIFY(ZRDataManager::getInstance()->getPedalDataWithAddress(QStringLiteral("CLASSWAH"), *record, isAmp));
        record->componentId = QStringLiteral("wah.CLASSWAH");
        ZRTestEdits::add(m, 2, record);
        QCOMPARE(wahState(), QStringLiteral("0:0:1|99:99:1|0 dB:6:1|50:50:1"));
        settle();

        // A rebuild without a wah block: all four off, whatever they showed.
        load(emu().samplePreset(QStringLiteral("Dry"), 0));
        QCOMPARE(m->getEffectIndex(ZR_CATEGORY_WAH), -1);
        QCOMPARE(wahState(), QStringLiteral(":0:0|:0:0|:0:0|:0:0"));
    }

    // A replaced model drops the links to its block, keeps a link to its switch, and
    // never touches a link to the wah; nothing is sent either way.
    void replacedModelsKeepOrDropLinks()
    {
        load(chainPresetText());
        const int from = emu().hostMessageCount();
        p->setNoLinkToExpressionAndLfo(ZR_CATEGORY_WAH);
        QCOMPARE(expression()->m_pEffectCombo->currentText(), QStringLiteral("Wah"));
        QCOMPARE(m->m_pDeviceData->treadleSlot, 0);

        p->setNoLinkToExpressionAndLfo(ZR_CATEGORY_EQ); // the LFO's LOW LEVL goes
        QCOMPARE(lfo()->m_pEffectCombo->currentIndex(), 0);
        QCOMPARE(m->m_pDeviceData->lfo1Slot, -1);
        QCOMPARE(expression()->m_pEffectCombo->currentText(), QStringLiteral("Wah"));

        lfo()->m_pEffectCombo->setCurrentIndex(3); // Eq: its first entry is ENABLE
        QCOMPARE(lfo()->m_pParamCombo->currentData().toString(), QStringLiteral("preset/fxc/2/ENABLE"));
        settle();
        const int linked = emu().hostMessageCount();
        lfo()->m_pParamCombo->setCurrentIndex(1);
        lfo()->m_pParamCombo->setCurrentIndex(0);
        settle();
        p->setNoLinkToExpressionAndLfo(ZR_CATEGORY_EQ);
        QCOMPARE(lfo()->m_pParamCombo->currentIndex(), 0);
        QVERIFY(lfo()->m_pSpeedKnob->isEnabled());
        QCOMPARE(m->m_pDeviceData->lfo1Slot, 2);
        settle();
        QCOMPARE(sentSince(from).size(), 2 + 4); // the user's link and its re-read, then two more of each
        QCOMPARE(sentSince(linked).size(), 4);

        p->clearUI();
        QCOMPARE(items(lfo()->m_pEffectCombo), QStringList{"No Link"});
        QCOMPARE(expressionState(), QStringLiteral("No Link||:0:0|:0:0"));
        QCOMPARE(wahState(), QStringLiteral(":0:0|:0:0|:0:0|:0:0"));
    }

    // With the device gone nothing the user turns is kept for a later connection.
    // A knob of the controller pages or of the wah page pressed on one preset and
    // turned on after the device selected another sends nothing to that one, and
    // ends showing the value the model holds, which is the device's.
    void knobsHeldAcrossADeviceSelectionSendNothing_data()
    {
        QTest::addColumn<QString>("knob");
        QTest::addColumn<QString>("path"); // where the device keeps the knob's value
        QTest::newRow("expression Min") << "expression Min" << "preset/ctrls/treadle/MIN";
        QTest::newRow("LFO Speed") << "LFO Speed" << "preset/ctrls/lfo1/SPEED";
        QTest::newRow("wah Level") << "wah Level" << "preset/fxc/0/fx/WAH LEVL";
        QTest::newRow("wah Min") << "wah Min" << "preset/ctrls/altTreadle/MIN";
    }
    void knobsHeldAcrossADeviceSelectionSendNothing()
    {
        QFETCH(QString, knob);
        QFETCH(QString, path);
        load(chainPresetText());
        expression()->m_pEffectCombo->setCurrentIndex(2); // linked, so its knobs are live
        lfo()->m_pEffectCombo->setCurrentIndex(2);
        settle();
        // The other preset holds other values, so a knob left on the user's number shows.
        QString otherText = chainPresetText(QStringLiteral("Other"));
        otherText.replace(QStringLiteral(R"("MIN": 3)"), QStringLiteral(R"("MIN": 10)"));
        const Json::Value other = parse(otherText);
        emu().setUserPreset(41, other);
        ZRFilmStripKnob* k = knob == QLatin1String("expression Min") ? expression()->m_pMinKnob
            : knob == QLatin1String("LFO Speed")                     ? lfo()->m_pSpeedKnob
            : knob == QLatin1String("wah Level")                     ? wah()->m_pLevelKnob
                                                                     : wah()->m_pMinKnob;
        const auto modelValue = [this, &knob]() -> int {
            const ZRDeviceData& model = *m->m_pDeviceData;
            if (knob == QLatin1String("expression Min"))
                return model.treadleMin;
            if (knob == QLatin1String("LFO Speed"))
                return model.lfo1Speed;
            if (knob == QLatin1String("wah Min"))
                return model.altTreadleMin;
            for (const stParamData& param : m->wahRecord()->params)
                if (param.key == QLatin1String("WAH LEVL"))
                    return param.value;
            return -1;
        };
        showPageOf(k);
        k->setEnabled(true);
        QTRY_VERIFY(k->isVisible());
        QWindow* window = p->window()->windowHandle();
        const QPoint at = k->mapTo(p->window(), k->rect().center());
        const int from = emu().hostMessageCount();
        QTest::mousePress(window, Qt::LeftButton, {}, at);
        const quint64 generation = m->editBufferGeneration();
        QVERIFY(emu().selectPresetOnDevice(true, 41));
        QTRY_VERIFY(m->editBufferGeneration() != generation);
        settle();
        const int device = emu().deviceValue(path).asInt();
        const int turned = device == 17 ? 18 : 17;
        k->setValue(turned); // the drag goes on
        QTest::mouseRelease(window, Qt::LeftButton, {}, at);
        settle();
        for (const QString& sent : sentSince(from))
            QVERIFY2(!sent.startsWith(QLatin1String("sp ")), qPrintable(sent));
        QCOMPARE(emu().currentPreset()["ctrls"], other["ctrls"]);
        QCOMPARE(emu().currentPreset()["fxc"], other["fxc"]);
        QCOMPARE(modelValue(), device);
        QTRY_COMPARE(k->value(), device);
        p->hide();
    }

    // An effect list left open while the device selects another preset closes; a
    // pick that lands anyway links nothing, and the page shows the model's link again.
    void anEffectListOpenAcrossASelectionClosesAndLinksNothing()
    {
        load(chainPresetText());
        settle();
        emu().setUserPreset(41, parse(chainPresetText(QStringLiteral("Other"))));
        QComboBox* effects = expression()->m_pEffectCombo;
        showPageOf(effects);
        QTRY_VERIFY(effects->isVisible());
        const QString shown = expressionState();
        QWindow* window = p->window()->windowHandle();
        const QPoint at = effects->mapTo(p->window(), effects->rect().center());
        QTest::mouseClick(window, Qt::LeftButton, {}, at);
        QTRY_VERIFY(effects->view()->isVisible());
        const int from = emu().hostMessageCount();
        const quint64 generation = m->editBufferGeneration();
        QVERIFY(emu().selectPresetOnDevice(true, 41));
        QTRY_VERIFY(m->editBufferGeneration() != generation);
        QTRY_VERIFY(!effects->view()->isVisible());
        effects->setCurrentIndex(2); // a pick of the list opened on the old preset
        settle();
        for (const QString& sent : sentSince(from))
            QVERIFY2(!sent.startsWith(QLatin1String("sp ")), qPrintable(sent));
        QTRY_COMPARE(expressionState(), shown);
        p->hide();
    }

    // Every class of the panel that takes the user's input has its rows: an edit it
    // makes that the device does not take ends with the control showing the model.
    // A new class of control fails here until it has them.
    void everyInputClassOfThePanelHasRows()
    {
        load(chainPresetText());
        const QMap<QString, QString> rows = {
            {QStringLiteral("ZRFilmStripKnob"), QStringLiteral("knobsHeldAcrossADeviceSelectionSendNothing")},
            {QStringLiteral("QComboBox"),
             QStringLiteral("anEffectListOpenAcrossASelectionClosesAndLinksNothing, aLinkNotTakenLeavesThePage")},
            // The footswitch tiles' buttons and menus.
            {QStringLiteral("QPushButton"),
             QStringLiteral("tst_ampgestures footswitch tile, tst_footswitchlayout theLinkMenuCloses...")},
            {QStringLiteral("QTabBar"), QStringLiteral("edits nothing")},
        };
        p->show();
        QVERIFY(QTest::qWaitForWindowExposed(p));
        QStringList without;
        for (QTabWidget* tabs : p->findChildren<QTabWidget*>()) {
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                for (QWidget* w : p->findChildren<QWidget*>()) {
                    const bool input = w->inherits("QAbstractSlider") || w->inherits("QAbstractButton")
                        || w->inherits("QComboBox") || w->inherits("QLineEdit") || w->inherits("QAbstractSpinBox")
                        || w->inherits("QAbstractItemView") || w->inherits("QTabBar");
                    const QString name = QString::fromLatin1(w->metaObject()->className());
                    if (input && w->isVisible() && !rows.contains(name) && !without.contains(name))
                        without << name;
                }
            }
        }
        p->hide();
        QVERIFY2(without.isEmpty(), qPrintable(without.join(QLatin1String(", "))));
    }

    // The device links a controller the page showed unlinked (its knobs at 0): every
    // knob of the page shows the controller's value as the device holds it.
    void aLinkMadeOnTheDeviceShowsItsValues_data()
    {
        QTest::addColumn<QString>("controller");
        QTest::newRow("expression") << "treadle";
        QTest::newRow("LFO") << "lfo1";
    }
    void aLinkMadeOnTheDeviceShowsItsValues()
    {
        QFETCH(QString, controller);
        Json::Value preset = parse(chainPresetText());
        const std::string key = controller.toStdString();
        preset["ctrls"][key]["LNK"] = "";
        preset["ctrls"][key]["MIN"] = 4;
        preset["ctrls"][key]["MAX"] = 9;
        const bool isLfo = controller == QLatin1String("lfo1");
        if (isLfo) {
            preset["ctrls"][key]["SPEED"] = 50;
            preset["ctrls"][key]["WAVEFORM"] = 2;
        }
        load(preset);
        settle();
        ZRControllerLinkPage* page = isLfo ? static_cast<ZRControllerLinkPage*>(lfo())
                                           : static_cast<ZRControllerLinkPage*>(expression());
        QCOMPARE(page->m_pMaxKnob->value(), 0);
        QVERIFY(emu().setValueOnDevice(QStringLiteral("preset/ctrls/%1/LNK").arg(controller),
                                       Json::Value("../../fxc/1/fx/GAIN")));
        settle();
        QVERIFY(page->m_pMaxKnob->isEnabled());
        QCOMPARE(page->m_pMinKnob->value(), 4);
        QCOMPARE(page->m_pMaxKnob->value(), 9);
        if (isLfo) {
            QCOMPARE(lfo()->m_pSpeedKnob->value(), 50);
            QCOMPARE(lfo()->m_pWaveformKnob->value(), 2);
        }
    }

    // A link the device refuses or leaves unanswered does not stay on the page: the
    // page, the model and the device hold the device's link.
    void aLinkNotTakenLeavesThePage_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("fault");
        QTest::newRow("expression, refused") << "expression" << int(ZR240Fault::Refuse);
        QTest::newRow("LFO, refused") << "LFO" << int(ZR240Fault::Refuse);
        QTest::newRow("expression, unanswered") << "expression" << int(ZR240Fault::NoAnswer);
    }
    void aLinkNotTakenLeavesThePage()
    {
        QFETCH(QString, page);
        QFETCH(int, fault);
        load(chainPresetText());
        settle();
        const bool expressionPage = page == QLatin1String("expression");
        ZRControllerLinkPage* linkPage = expressionPage ? static_cast<ZRControllerLinkPage*>(expression())
                                                        : static_cast<ZRControllerLinkPage*>(lfo());
        const QString ctrl = expressionPage ? QStringLiteral("treadle") : QStringLiteral("lfo1");
        const QString held = QString::fromStdString(emu().currentPreset()["ctrls"][ctrl.toStdString()]["LNK"].asString());
        const QString shown = linkPage->m_pParamCombo->currentData().toString();
        QVERIFY(!held.isEmpty());
        ZR240Fault rule;
        rule.action = ZR240Fault::Action(fault);
        rule.verb = QStringLiteral("sp");
        rule.path = QStringLiteral("preset/ctrls/%1/LNK").arg(ctrl);
        rule.count = 1;
        emu().addFault(rule);
        linkPage->m_pEffectCombo->setCurrentIndex(2); // Distortion: its first parameter links at once
        QCOMPARE(linkPage->m_pEffectCombo->currentText(), QStringLiteral("Distortion"));
        // Unanswered, the edit waits for its time-out first.
        QTRY_COMPARE_WITH_TIMEOUT(linkPage->m_pParamCombo->currentData().toString(), shown, 30000);
        settle();
        emu().clearFaults();
        QCOMPARE(QString::fromStdString(emu().currentPreset()["ctrls"][ctrl.toStdString()]["LNK"].asString()), held);
        QCOMPARE(expressionPage ? m->m_pDeviceData->treadleLink : m->m_pDeviceData->lfo1Link, held);
        QCOMPARE(linkPage->m_pParamCombo->currentData().toString(), shown);
        QVERIFY(linkPage->m_pEffectCombo->currentText() != QLatin1String("Distortion"));
    }

    // Two wahs: Level pressed while the page shows the first; the device then moves
    // the second to the front (the page now shows it) or deletes the first. The turn
    // goes to the wah that was on the page at the press, or nowhere.
    void theWahPageEditsTheWahItShowedAtThePress_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("the other wah moved to the front") << false;
        QTest::newRow("the shown wah deleted") << true;
    }
    void theWahPageEditsTheWahItShowedAtThePress()
    {
        QFETCH(bool, deleted);
        load(chainPresetText());
        const quint64 added = m->chainVersion();
        QVERIFY(emu().addBlockOnDevice(4, QStringLiteral("wah.VOCALWAH")));
        QTRY_VERIFY(m->chainVersion() != added);
        settle();
        const auto levelOf = [this](const QString& id) {
            const Json::Value preset = emu().currentPreset();
            const Json::Value& chain = preset["fxc"];
            for (const std::string& at : chain.getMemberNames())
                if (chain[at]["fx"]["name"].asString() == id.toStdString())
                    return chain[at]["fx"]["WAH LEVL"].asInt();
            return -1;
        };
        const int vocalBefore = levelOf(QStringLiteral("wah.VOCALWAH"));
        ZRFilmStripKnob* k = wah()->m_pLevelKnob;
        showPageOf(k);
        QTRY_VERIFY(k->isVisible() && k->isEnabled());
        QWindow* window = p->window()->windowHandle();
        const QPoint at = k->mapTo(p->window(), k->rect().center());
        QTest::mousePress(window, Qt::LeftButton, {}, at);
        const quint64 version = m->chainVersion();
        QVERIFY(deleted ? emu().deleteBlockOnDevice(0) : emu().moveBlockOnDevice(4, 0));
        QTRY_VERIFY(m->chainVersion() != version);
        const int from = emu().hostMessageCount();
        const int turned = vocalBefore == 3 ? 4 : 3;
        k->setValue(turned); // the drag goes on
        QTest::mouseRelease(window, Qt::LeftButton, {}, at);
        settle();
        QCOMPARE(levelOf(QStringLiteral("wah.VOCALWAH")), vocalBefore);
        if (deleted)
            QCOMPARE(sentSince(from), QStringList());
        else
            QCOMPARE(levelOf(QStringLiteral("wah.CLASSWAH")), turned);
        p->hide();
    }
    // A page shows the link the device ends on, and the model and an export hold it:
    // the user's No Link on the expression page, or a link picked on the LFO page,
    // against the device linking that controller to the amplifier itself, its word
    // coming while ours waits, as ours goes out, or after ours was answered.
    void aPageShowsTheDevicesLastLink_data()
    {
        QTest::addColumn<bool>("onLfo");
        QTest::addColumn<int>("timing");
        const char* timings[] = {"ours waiting", "crossing", "already answered"};
        for (const bool onLfo : {false, true})
            for (int timing = 0; timing < 3; ++timing)
                QTest::addRow("%s, %s", onLfo ? "LFO link picked" : "expression No Link", timings[timing])
                    << onLfo << timing;
    }
    void aPageShowsTheDevicesLastLink()
    {
        QFETCH(bool, onLfo);
        QFETCH(int, timing);
        load(chainPresetText());
        settle();
        ZRControllerLinkPage* page = onLfo ? static_cast<ZRControllerLinkPage*>(lfo()) : expression();
        const QString path = QLatin1String(onLfo ? ZRVocab::kLfoLink : ZRVocab::kTreadleLink);
        const std::string devices = "../../fxc/3/fx/GAIN";
        QStringList addresses;
        m->getDataForParamCombo(ZR_CATEGORY_DISTORTION, addresses);
        QVERIFY(!addresses.isEmpty());
        const QString ours = onLfo ? ZRControllerText::linkOfAddress(addresses.first()) : QString();
        const auto userActs = [&] {
            // A key on the list begins the gesture on this preset; the pick is Distortion, or No Link.
            QTest::keyClick(page->m_pEffectCombo, Qt::Key_Shift);
            page->m_pEffectCombo->setCurrentIndex(onLfo ? 2 : 0);
        };
        const auto deviceActs = [&] { QVERIFY(emu().setValueOnDevice(path, devices)); };
        if (timing == 2) {
            userActs();
            settle();
            QVERIFY(ZRPumpHold::deviceActs(emu(), deviceActs));
        } else {
            ZRPumpHold hold;
            userActs();
            if (timing == 0)
                QVERIFY(ZRPumpHold::deviceActs(emu(), deviceActs));
            else
                deviceActs(); // its news is read after ours went out
            hold.release();
        }
        settle();
        const QString held = QString::fromStdString(emu().deviceValue(path).asString());
        QCOMPARE(held, timing == 2 ? QString::fromStdString(devices) : ours);
        const QVariant shown = page->m_pParamCombo->currentData();
        QTRY_COMPARE_WITH_TIMEOUT(shown.type() == QVariant::String ? ZRControllerText::linkOfAddress(shown.toString())
                                                                   : QString(),
                                  held, 5000);
        QCOMPARE(page->m_pEffectCombo->currentIndex() == 0, held.isEmpty());
        const char* controller = onLfo ? "lfo1" : "treadle";
        const Json::Value exported = m->prepareToSave(false, false);
        QCOMPARE(QString::fromStdString(exported["ctrls"][controller]["LNK"].asString()), held);
        // Unlinked, the controller keeps its range (and speed and waveform) in a copy, as on the device.
        const Json::Value device = emu().currentPreset()["ctrls"][controller];
        for (const char* key : {"MIN", "MAX", "SPEED", "WAVEFORM"})
            QCOMPARE(ZRJson::compact(exported["ctrls"][controller][key]).c_str(), ZRJson::compact(device[key]).c_str());
    }


    void nothingIsSentWhileDisconnected()
    {
        load(chainPresetText());
        emu().unplug();
        QTRY_VERIFY_WITH_TIMEOUT(!ZRSerialCommunicationThread::isPortOpen, 8000);
        expression()->m_pMaxKnob->setValue(50);
        lfo()->m_pWaveformKnob->setValue(0);
        wah()->m_pMinKnob->setValue(30);
        expression()->m_pEffectCombo->setCurrentIndex(0);
        QCOMPARE(ZRManagerProbe::of(m).values(), (QMap<QString, int>()));
        QVERIFY(ZRManagerProbe::of(m).pathRequests().isEmpty());
        QVERIFY(ZRManagerProbe::of(m).ordered().isEmpty());
    }
};

QTEST_MAIN(tst_ZRStompBoxAndExpressionWidget)
#include "tst_zrstompboxandexpressionwidget.moc"
