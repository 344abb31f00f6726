// ctest-timeout: 300
// The amplifier and cabinet dock against the emulated device: what a loaded
// preset shows, the exact requests of the user's edits, the device's own changes
// shown without an echo, adding and replacing an amplifier, the fixed-cabinet
// amplifiers, and clearing that leaves the preset model's amplifier intact.
// ctest-labels: gui
#include "zrdatamanager.h"
#include "ampcabinetlayout.h"
#include "ampwidget.h"
#include "cabinetwidget.h"
#include "zrpumphold.h"
#include "footswitchlayout.h"
#include "pedallayout.h"
#include "zrfilmstripknob.h"
#include "zrviewshost.h"
#include "../zreditordevice.h"

#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>
#include <QTimer>

namespace {
// Answers every message box with OK and keeps its text.
class BoxCatcher
{
public:
    // A message box run with exec() blocks the test in a nested event loop, but timers still fire
    // in there, so this poll can close it. The timer is a member, so the connection ends with the
    // catcher.
    BoxCatcher()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts << box->text();
                // A box without an OK button is rejected instead, so that the nested loop ends and
                // the test can go on.
                box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
            }
        });
        m_timer.start(20);
    }
    // Texts in the order the boxes were answered. Tests that expect silence compare this with an
    // empty list.
    QStringList texts;

private:
    QTimer m_timer;
};

// Returns the catalogue's own shared record, not a copy, so a test that wants to alter it copies
// it first, as the DREAD AC case does. An unknown key gives a null pointer.
QSharedPointer<stAmpPedalData> catalogueAmp(const QString& key)
{
    for (const QSharedPointer<stAmpPedalData>& amp : ZRDataManager::getInstance()->getModelList(ZR_CATEGORY_AMPLIFIER))
        if (amp->modelKey == key)
            return amp;
    return {};
}

// Hands out a copy that the caller owns and may pass on by address. If the search fills nothing
// in, the record stays as default-constructed.
stAmpPedalData catalogueCabinet(int id)
{
    stAmpPedalData cabinet;
    ZRDataManager::getInstance()->searchForCabinetWithIndex(id, cabinet);
    return cabinet;
}

// Searches the face's children as they are at the moment. Knobs come and go with the shown
// amplifier, so the tests look one up again rather than keep a pointer across a load. Null means
// the face has no such knob.
ZRFilmStripKnob* knob(ampWidget* face, const QString& key)
{
    for (ZRFilmStripKnob* k : face->findChildren<ZRFilmStripKnob*>())
        if (k->m_strParamName == key)
            return k;
    return nullptr;
}

// -100 marks an absent parameter. It lies outside the values the tests expect, so a missing key
// cannot pass for a real setting.
int paramValue(const stAmpPedalData& record, const QString& key)
{
    for (const stParamData& p : record.params)
        if (p.key == key)
            return p.value;
    return -100;
}
} // namespace

// Drives one panel and one emulated device through all slots. The usual course is to load a
// preset, note the host message count, act, let the traffic settle and read editsSince that count,
// which limits the check to what the action sent. Panel and device are shared, so state carries
// over from slot to slot: buildsItsShapeCleared comes first because it needs the panel as it was
// built, and the slots after it load the preset they need.
class tst_AmpCabinetLayout : public QObject
{
    Q_OBJECT

    ZREditorDevice m_dev;
    AmpCabinetLayout* m_panel = nullptr;

    ampWidget* face() const { return m_panel->m_pAmpWidget; }
    cabinetWidget* tile() const { return m_panel->m_pCabinetWidget; }
    // The argument is the position in the component list. The result shares the model's record, so
    // comparing it with the face's pointer tests that both hold the same object, not merely equal
    // contents.
    QSharedPointer<stAmpPedalData> modelBlock(int i) const
    {
        return m_dev.manager->m_pDeviceData->components.at(i)->data;
    }

private slots:
    void initTestCase()
    {
        m_dev.start();
        m_panel = AmpCabinetLayout::getInstance(QStringLiteral("AmpCab"));
        m_dev.manager->connectSignalsAndSlots();
        // UniqueConnection keeps this from doubling a connection that already exists, which would
        // make one foot switch click run the slot twice.
        connect(FootSwitchLayout::getInstance(1, nullptr), &FootSwitchLayout::footSwitchClicked, m_panel,
            &AmpCabinetLayout::onFootSwitchClicked, Qt::UniqueConnection);
        m_panel->resize(1250, 220);
        m_panel->show();
    }

    void cleanupTestCase()
    {
        // The device is stopped first, so the panel is still there for whatever arrives until
        // then.
        m_dev.stop();
        delete m_panel;
    }

    void buildsItsShapeCleared()
    {
        QCOMPARE(m_panel->widget()->objectName(), QStringLiteral("AmpCabinetLayoutMainWidget"));
        QCOMPARE(face()->objectName(), QStringLiteral("ZRAmpWidget"));
        QCOMPARE(face()->size(), QSize(572, 194));
        QCOMPARE(tile()->objectName(), QStringLiteral("ZRCabinetWidget"));
        QCOMPARE(tile()->size(), QSize(200, 200));
        QCOMPARE(m_panel->m_pAmpLed->objectName(), QStringLiteral("ZRAmpButton"));
        QCOMPARE(m_panel->m_pAmpLed->size(), QSize(57, 59));
        QCOMPARE(m_panel->m_pOnBypassButton->objectName(), QStringLiteral("ZRAmpButton"));
        QCOMPARE(m_panel->m_pOnBypassButton->size(), QSize(56, 56));
        QVERIFY(m_panel->m_pOnBypassButton->isCheckable());
        // Checkable but disabled: with an empty slot there is no amplifier to switch on or bypass.
        QVERIFY(!m_panel->m_pOnBypassButton->isEnabled());
        QSlider* level = m_panel->m_pVolumeSlider;
        QCOMPARE(level->objectName(), QStringLiteral("ZRVolumeSlider"));
        QCOMPARE(level->orientation(), Qt::Vertical);
        QCOMPARE(level->maximum(), 99);
        QCOMPARE(level->maximumHeight(), 200);
        QCOMPARE(m_panel->findChild<QLabel*>(QStringLiteral("PresetLevel"))->text(), QStringLiteral("Preset Level"));
        QCOMPARE(face()->m_pPedalData->category, int(ZR_CATEGORY_EMPTY_SLOT));
        QCOMPARE(tile()->m_pPedalData->thumb, QStringLiteral("Add-new-Cabinet.png"));
        // The empty tile's add-cabinet picture is not drawn over the cabinet picture it starts with.
        QFrame bare;
        bare.setStyleSheet(tile()->styleSheet());
        bare.setFixedSize(tile()->size());
        // Both pictures are brought to one pixel format, because comparing QImages of different
        // formats reports a difference even where they look the same.
        const QImage shown = tile()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(shown, bare.grab().toImage().convertToFormat(QImage::Format_ARGB32));
    }

    void showsThePresetsAmplifierAndSendsNothing()
    {
        // Counted before the load, so an edit sent by the refresh itself would show up in the last
        // check.
        const int from = m_dev.emu().hostMessageCount();
        m_dev.load(kAmpPreset);
        // The face shows the model's own record, one knob per parameter at 1.1 times the catalogue geometry.
        QCOMPARE(face()->m_pPedalData, modelBlock(1));
        QCOMPARE(face()->findChildren<ZRFilmStripKnob*>().size(), modelBlock(1)->params.size());
        ZRFilmStripKnob* gain = knob(face(), QStringLiteral("GAIN"));
        QVERIFY(gain);
        QCOMPARE(gain->geometry(), QRect(193, 114, 50, 50));
        QCOMPARE(gain->value(), 45);
        QCOMPARE(tile()->m_pPedalData->thumb, QStringLiteral("Cab_2x12_Closed.png"));
        QCOMPARE(tile()->m_pPedalData->category, int(ZR_CATEGORY_CABINET));
        QVERIFY(!tile()->isHidden());
        QVERIFY(m_panel->m_pOnBypassButton->isEnabled());
        QVERIFY(m_panel->m_pOnBypassButton->isChecked());
        QCOMPARE(m_panel->m_pVolumeSlider->value(), 60);
        // The refresh's own level is no edit.
        QCOMPARE(m_dev.editsSince(from), QStringList());
    }

    void eachEditIsOneRequest()
    {
        m_dev.load(kAmpPreset);
        // The cabinet case captures this by reference, so it has to live until the loop below has
        // run.
        const stAmpPedalData cabinet4 = catalogueCabinet(4);
        const struct
        {
            const char* what;
            // The action is stored here and run in the loop, after the message count is taken. The
            // knob case therefore looks up its knob at that point.
            std::function<void()> act;
            QString sent;
        } cases[] = {
            { "knob", [this] { knob(face(), QStringLiteral("GAIN"))->setValue(70); },
                R"(["sp","preset/fxc/1/fx/GAIN",70])" },
            { "bypass", [this] { m_panel->m_pOnBypassButton->click(); }, R"(["sp","preset/fxc/1/ENABLE",0])" },
            { "level", [this] { m_panel->m_pVolumeSlider->setValue(42); }, R"(["sp","preset/PRS LEVL",42])" },
            { "cabinet", [&] { m_panel->updateCabinetFromPopUp(const_cast<stAmpPedalData*>(&cabinet4), false); },
                R"(["sp","preset/fxc/1/fx/CABINET",4])" },
        };
        // The cases run on one loaded preset and add up, which is why the checks after the loop
        // find all four changes together. Taking the count anew keeps the requests of earlier
        // cases out of the list.
        for (const auto& c : cases) {
            const int from = m_dev.emu().hostMessageCount();
            c.act();
            m_dev.settle();
            QVERIFY2(m_dev.editsSince(from) == QStringList { c.sent },
                qPrintable(QStringLiteral("%1: ").arg(c.what) + m_dev.editsSince(from).join(' ')));
        }
        // Read from the emulator's own preset: the requests were not just sent but also took
        // effect under the right block and key.
        const Json::Value amp = m_dev.emu().currentPreset()["fxc"]["1"];
        QCOMPARE(amp["fx"]["GAIN"].asInt(), 70);
        QCOMPARE(amp["ENABLE"].asInt(), 0);
        QCOMPARE(amp["fx"]["CABINET"].asInt(), 4);
        QCOMPARE(m_dev.emu().currentPreset()["PRS LEVL"].asInt(), 42);
        QVERIFY(!m_panel->m_pOnBypassButton->isChecked());
        QCOMPARE(tile()->m_pPedalData->thumb, QStringLiteral("Cab_4x12_Closed.png"));
    }

    void deviceChangesShowWithoutEcho()
    {
        m_dev.load(kAmpPreset);
        const int from = m_dev.emu().hostMessageCount();
        QVERIFY(m_dev.emu().setValueOnDevice(QStringLiteral("preset/fxc/1/fx/GAIN"), 12));
        // The report comes in through the event loop, so the check retries until the knob has
        // moved. The model is then compared without a retry and must already hold the same value.
        QTRY_COMPARE(knob(face(), QStringLiteral("GAIN"))->value(), 12);
        QCOMPARE(paramValue(*modelBlock(1), QStringLiteral("GAIN")), 12);
        QVERIFY(!face()->m_pValueLabel->isHidden());
        QVERIFY(face()->m_pValueLabel->text().endsWith(QStringLiteral("12")));

        QVERIFY(m_dev.emu().setValueOnDevice(QStringLiteral("preset/fxc/1/ENABLE"), 0));
        QTRY_VERIFY(!m_panel->m_pOnBypassButton->isChecked());

        QVERIFY(m_dev.emu().setValueOnDevice(QStringLiteral("preset/PRS LEVL"), 33));
        QTRY_COMPARE(m_panel->m_pVolumeSlider->value(), 33);
        QCOMPARE(m_panel->m_pVolumeSlider->toolTip(), QStringLiteral("33"));

        QVERIFY(m_dev.emu().setValueOnDevice(QStringLiteral("preset/fxc/1/fx/CABINET"), 3));
        QTRY_COMPARE(tile()->m_pPedalData->thumb, QStringLiteral("Cab_4x10_Tweed.png"));
        QCOMPARE(paramValue(*modelBlock(1), QStringLiteral("CABINET")), 3);

        // Past the range: shown at its end, kept in the model as sent.
        QVERIFY(m_dev.emu().setValueOnDevice(QStringLiteral("preset/fxc/1/fx/MID"), 97));
        QVERIFY(m_dev.emu().setValueOnDevice(QStringLiteral("preset/PRS LEVL"), 130));
        // Waits for the level, the later of the two changes, so that MID should have been handled
        // too when its knob is read without a retry.
        QTRY_COMPARE(m_panel->m_pVolumeSlider->value(), 99);
        QCOMPARE(m_dev.manager->m_pDeviceData->presetLevel, 130);
        // Raw 97 lies past the tone maximum of 90, so the knob stops at 90 while the model keeps
        // 97, just as 130 stops at the slider's 99.
        QCOMPARE(knob(face(), QStringLiteral("MID"))->value(), 90);
        QCOMPARE(paramValue(*modelBlock(1), QStringLiteral("MID")), 97);

        // Gives an echo time to go out before the list is checked for being empty.
        m_dev.settle();
        QCOMPARE(m_dev.editsSince(from), QStringList());
        // Moving the level back to the preset's first value is an edit again.
        m_panel->m_pVolumeSlider->setValue(60);
        m_dev.settle();
        QCOMPARE(m_dev.editsSince(from), QStringList { R"(["sp","preset/PRS LEVL",60])" });
    }

    void addingAnAmplifierAppendsItWithItsCabinet()
    {
        // This preset has two blocks and no amplifier, so the added one must take key 2 and bring
        // the component list to three.
        m_dev.load(kNoAmpPreset);
        QCOMPARE(face()->m_pPedalData->category, int(ZR_CATEGORY_EMPTY_SLOT));
        QVERIFY(face()->findChildren<ZRFilmStripKnob*>().isEmpty());
        QVERIFY(tile()->isHidden());
        QVERIFY(!m_panel->m_pOnBypassButton->isEnabled());
        QCOMPARE(m_panel->m_pVolumeSlider->value(), 50);

        const QSharedPointer<stAmpPedalData> tweed = catalogueAmp(QStringLiteral("TWEED 57"));
        QVERIFY(tweed);
        // The panel gets a pointer to the catalogue's record, and a change made through it would
        // alter what the catalogue offers from then on. This copy is what the record is compared
        // with at the end.
        const stAmpPedalData before = *tweed;
        BoxCatcher boxes;
        const int from = m_dev.emu().hostMessageCount();
        m_panel->onAmpModelChanged(tweed.data(), false);
        // The board's amplifier marker follows the new block.
        QCOMPARE(PedalLayout::getInstance()->m_pAmpData, face()->m_pPedalData);
        m_dev.settle();
        QCOMPARE(boxes.texts, QStringList());
        const QStringList sent = m_dev.editsSince(from);
        // One request for the whole block: the default cabinet travels inside it and is not sent
        // as a second edit.
        QCOMPARE(sent.size(), 1);
        // Fixes the verb, the path and the new key. The contents are checked on the device's copy
        // below, so this line does not depend on how the parameters are ordered.
        QVERIFY2(sent.first().startsWith(R"(["ssc","preset/fxc",{"2":)"), qPrintable(sent.first()));
        const Json::Value added = m_dev.emu().currentPreset()["fxc"]["2"];
        QCOMPARE(QString::fromStdString(added["fx"]["name"].asString()), QStringLiteral("amp.TWEED 57"));
        QCOMPARE(added["fx"]["CABINET"].asInt(), 3); // its default cabinet, 4X10 TWD
        QCOMPARE(m_dev.manager->m_pDeviceData->components.size(), 3);
        QCOMPARE(modelBlock(2), face()->m_pPedalData);
        QCOMPARE(tile()->m_pPedalData->thumb, QStringLiteral("Cab_4x10_Tweed.png"));
        // The chooser's record is only read.
        QCOMPARE(tweed->params.size(), before.params.size());
        QCOMPARE(tweed->devicePath, before.devicePath);
        QCOMPARE(paramValue(*tweed, QStringLiteral("CABINET")), paramValue(before, QStringLiteral("CABINET")));
    }

    void replacingKeepsTheBypassAndSendsTheModel()
    {
        m_dev.load(kAmpPreset);
        m_panel->m_pOnBypassButton->click();
        // Lets the bypass request go out before the count is taken, so that it is not listed among
        // the edits of the replacement.
        m_dev.settle();
        const int from = m_dev.emu().hostMessageCount();
        m_panel->onAmpModelChanged(catalogueAmp(QStringLiteral("BRIT 30")).data(), false);
        m_dev.settle();
        // The request carries the new name and no ENABLE. The bypass set before is therefore
        // checked separately, in the model's new record and on the button.
        QCOMPARE(m_dev.editsSince(from), QStringList { R"(["ssc","preset/fxc/1",{"fx":{"name":"amp.BRIT 30"}}])" });
        QCOMPARE(face()->m_pPedalData, modelBlock(1));
        QCOMPARE(modelBlock(1)->componentId, QStringLiteral("amp.BRIT 30"));
        QCOMPARE(paramValue(*modelBlock(1), QStringLiteral("ENABLE")), 0);
        QVERIFY(!m_panel->m_pOnBypassButton->isChecked());
        QCOMPARE(tile()->m_pPedalData->thumb, QStringLiteral("Cab_2x12_Closed.png"));
    }

    void fixedCabinetAmplifiersRefuseOnlyTheUsersChoice()
    {
        m_dev.load(kAmpPreset);
        // Copied from a real amplifier so that it has a full set of parameters. The key is changed
        // in the copy, which leaves the catalogue as it was.
        stAmpPedalData dread = *catalogueAmp(QStringLiteral("CLEAN 65"));
        dread.modelKey = QStringLiteral("DREAD AC");
        BoxCatcher boxes;
        // The program's own default cabinet step raises no box.
        m_panel->onAmpModelChanged(&dread, false);
        QCOMPARE(boxes.texts, QStringList());
        // The cabinet left by the program's own step is the reference: neither the refused choice
        // nor the device report below may change it.
        const int cabinet = paramValue(*modelBlock(1), QStringLiteral("CABINET"));
        // The device refuses this made-up model, and a refused edit re-reads the
        // preset: the user's choice below is made before that answer comes.
        const int from = m_dev.emu().hostMessageCount();

        stAmpPedalData choice = catalogueCabinet(4);
        m_panel->updateCabinetFromPopUp(&choice, false);
        QCOMPARE(
            boxes.texts, QStringList { QStringLiteral("Selected Cabinet cannot be set for this amplifier setting") });
        // A device report raises none.
        m_panel->onCabinetModelChanged(new stAmpPedalData(catalogueCabinet(5)));
        QCOMPARE(boxes.texts.size(), 1);
        QCOMPARE(paramValue(*modelBlock(1), QStringLiteral("CABINET")), cabinet);
        m_dev.settle();
        // An edit passes if it does not concern the cabinet or if it ends with the value noted
        // above; a request with 4 would fail.
        for (const QString& edit : m_dev.editsSince(from))
            QVERIFY2(!edit.contains(QLatin1String("CABINET")) || edit.endsWith(QStringLiteral(",%1]").arg(cabinet)),
                     qPrintable(edit)); // only the program's own default step, never the refused choice
    }

    void rightClicksAskForTheirChooser()
    {
        m_dev.load(kAmpPreset);
        QSignalSpy fromFace(face(), &ampWidget::clicked_signal);
        QSignalSpy fromTile(tile(), &cabinetWidget::clicked_signal);
        QTest::mousePress(face(), Qt::RightButton);
        QTest::mousePress(tile(), Qt::RightButton);
        m_dev.load(kNoAmpPreset);
        QTest::mousePress(face(), Qt::RightButton);
        // Cleared, neither asks: no preset is read, so there is nothing to choose for.
        m_panel->clearUI();
        QTest::mousePress(face(), Qt::RightButton);
        QTest::mousePress(tile(), Qt::RightButton);
        // The first value is the category asked for, 6 for the amplifier and 5 for the cabinet.
        // The second is 0 where an amplifier is shown and 14, the empty slot's category, where
        // there is none.
        const QList<QVariant> amp { 6, 0, 0 }, noAmp { 6, 14, 0 }, cabinet { 5, 0, 0 };
        // The face was pressed three times and the tile twice, yet they report two and one: the
        // last press on each came after clearUI.
        QCOMPARE(fromFace.size(), 2);
        QCOMPARE(fromFace.at(0), amp);
        QCOMPARE(fromFace.at(1), noAmp);
        QCOMPARE(fromTile.size(), 1);
        QCOMPARE(fromTile.at(0), cabinet);
    }

    void clearingKeepsTheModelsAmplifier()
    {
        m_dev.load(kAmpPreset);
        // Holding the shared pointer keeps the record alive after the panel lets go of it, so its
        // category and parameters can still be compared.
        const QSharedPointer<stAmpPedalData> amp = modelBlock(1);
        const int params = amp->params.size();
        const int from = m_dev.emu().hostMessageCount();
        // Face and model share one record until here. Clearing has to give the face a different
        // one; emptying the shared record in place would strip the amplifier from the loaded
        // preset.
        m_panel->clearUI();
        QVERIFY(face()->m_pPedalData != amp);
        QCOMPARE(face()->m_pPedalData->category, int(ZR_CATEGORY_EMPTY_SLOT));
        QVERIFY(face()->findChildren<ZRFilmStripKnob*>().isEmpty());
        QVERIFY(!m_panel->m_pVolumeSlider->isEnabled());
        QCOMPARE(m_panel->m_pVolumeSlider->value(), 0);
        QVERIFY(!m_panel->m_pOnBypassButton->isEnabled());
        QCOMPARE(amp->category, int(ZR_CATEGORY_AMPLIFIER));
        QCOMPARE(amp->params.size(), params);
        // The export still has to name the amplifier and its gain, so a clear that reached the
        // model would show up here as lost data.
        const Json::Value exported = m_dev.manager->prepareToSave(false, false);
        QCOMPARE(QString::fromStdString(exported["fxc"]["1"]["fx"]["name"].asString()), QStringLiteral("amp.CLEAN 65"));
        QCOMPARE(exported["fxc"]["1"]["fx"]["GAIN"].asInt(), 45);
        // The chooser's Delete on the empty slot does nothing.
        m_panel->onAmpDeletedFromPopUp();
        m_dev.settle();
        QCOMPARE(m_dev.manager->m_pDeviceData->components.size(), 3);
        // dc is the request that deletes a block. None may go out, and the model keeps its three
        // components.
        QVERIFY(m_dev.emu().hostMessagesMatching(ZR240Emulator::verbIs(QStringLiteral("dc")), from).isEmpty());
        QCOMPARE(m_dev.editsSince(from), QStringList());
    }

    // A row click clears the editor and selects the preset; until the device has
    // taken it the panel knows no amplifier. Neither the tile nor the face opens a
    // chooser then, and a pick that reaches the panel anyway (a chooser still open
    // when the window was cleared) acts on nothing: an add there would give the
    // preset being loaded a second amplifier, and a refresh would show the one
    // being left. Once the preset is in, the panel shows its amplifier.
    void nothingIsOfferedWhileAPresetLoads()
    {
        // Its single block is an amplifier at key 0 with cabinet 3, while the preset being left
        // has its amplifier in block 1. The two can thus be told apart by position, name and
        // cabinet picture.
        static const char factory[] = R"({
          "FACTMODIFY": 0, "PRS LEVL": 40, "name": "Tweed",
          "ctrls": {"ctrlA": {"LNK": ""}, "ctrlB": {"LNK": ""}, "ctrlC": {"LNK": ""}},
          "fxc": {"0": {"ENABLE": 1, "fx": {"name": "amp.TWEED 57", "GAIN": 30, "CABINET": 3}}}
        })";
        m_dev.emu().setFactoryPreset(2, m_dev.parse(factory));
        m_dev.load(kAmpPreset);
        // Right presses in an earlier test may have left a chooser open, and an open popup would
        // take the clicks meant for the panel. The loop goes on until none is active.
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel));
        QWindow* window = m_panel->window()->windowHandle();
        // Sends the click to the window, which finds the widget under the point as it does for a
        // real mouse. The point therefore has to be mapped from the target to window coordinates.
        const auto rightClick = [this, window](QWidget* target) {
            const QPoint at = target->mapTo(m_panel->window(), QPoint(5, 5));
            QTest::mousePress(window, Qt::RightButton, {}, at);
            QTest::mouseRelease(window, Qt::RightButton, {}, at);
        };
        // The amplifier chooser opened on the shown amplifier, and closed.
        QSignalSpy fromFace(face(), &ampWidget::clicked_signal);
        QSignalSpy fromTile(tile(), &cabinetWidget::clicked_signal);
        rightClick(face());
        QCOMPARE(fromFace.size(), 1);
        QWidget* chooser = QApplication::activePopupWidget();
        QVERIFY(chooser);
        QTest::keyClick(chooser, Qt::Key_Escape);
        QTRY_VERIFY(!QApplication::activePopupWidget());

        // The row click, the device's answer to its selection held back.
        m_dev.emu().addFault({ ZR240Fault::Hold, QStringLiteral("mc"), QStringLiteral("*"), 0, 1 });
        // A failed check returns from the test at once. The guard still lifts the fault and lets
        // the held answer go, so the tests that follow do not meet a stalled device.
        const auto release = qScopeGuard([this] {
            m_dev.emu().clearFaults();
            m_dev.emu().releaseHeld();
        });
        const int from = m_dev.emu().hostMessageCount();
        emit ZRViewsHost::instance()->editorClearRequested();
        m_dev.manager->moveToPreset(2, false, QString::fromLatin1(factory));
        // From here on the selection has reached the device and its answer is held: the panel is
        // cleared and the new preset is not yet read. The checks below depend on being inside this
        // gap.
        QTRY_COMPARE(m_dev.emu().heldCount(), 1);

        rightClick(tile());
        QVERIFY2(!QApplication::activePopupWidget(), "the tile opened a chooser");
        rightClick(face());
        QVERIFY2(!QApplication::activePopupWidget(), "the face opened a chooser");
        // The face's one signal is the earlier click that opened the chooser; the two clicks above
        // added none.
        QCOMPARE(fromTile.size(), 0);
        QCOMPARE(fromFace.size(), 1);
        const stAmpPedalData brit = *catalogueAmp(QStringLiteral("BRIT 30"));
        // The slots are called directly, as no chooser can be opened at this point. The panel has
        // to turn down the pick, the cabinet and the delete by itself.
        m_panel->onAmpModelPicked(const_cast<stAmpPedalData*>(&brit));
        stAmpPedalData cabinet4 = catalogueCabinet(4);
        m_panel->updateCabinetFromPopUp(&cabinet4, false);
        m_panel->onAmpDeletedFromPopUp();
        QCOMPARE(face()->m_pPedalData->category, int(ZR_CATEGORY_EMPTY_SLOT));
        QVERIFY(face()->findChildren<ZRFilmStripKnob*>().isEmpty());
        QVERIFY(!m_panel->m_pOnBypassButton->isEnabled());

        m_dev.emu().releaseHeld();
        // Waits for the model first and then for the face, which must end up with the record of
        // block 0 itself.
        QTRY_COMPARE(m_dev.manager->m_pDeviceData->presetName, QStringLiteral("Tweed"));
        QTRY_COMPARE(face()->m_pPedalData, modelBlock(0));
        QCOMPARE(modelBlock(0)->componentId, QStringLiteral("amp.TWEED 57"));
        QCOMPARE(tile()->m_pPedalData->thumb, QStringLiteral("Cab_4x10_Tweed.png"));
        // Now the tile opens the cabinet chooser.
        rightClick(tile());
        QCOMPARE(fromTile.size(), 1);
        QCOMPARE(fromTile.at(0), (QList<QVariant> { 5, 0, 0 }));
        QVERIFY(QApplication::activePopupWidget());
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        m_dev.settle();
        // Counted from before the row click, so this also covers a request that was kept back and
        // sent after the release.
        QCOMPARE(m_dev.editsSince(from), QStringList());
        QCOMPARE(int(m_dev.emu().currentPreset()["fxc"].size()), 1);
    }

    void deletingTheAmplifierRemovesItsBlock()
    {
        m_dev.load(kAmpPreset);
        const int from = m_dev.emu().hostMessageCount();
        // The chooser opened on the amplifier, by a right press on its face.
        QSignalSpy opened(face(), &ampWidget::clicked_signal);
        QTest::mousePress(face(), Qt::RightButton, {}, QPoint(3, 3));
        QTest::mouseRelease(face(), Qt::RightButton, {}, QPoint(3, 3));
        QCOMPARE(opened.count(), 1);
        m_panel->onAmpDeletedFromPopUp();
        m_dev.settle();
        const QVector<ZR240HostMessage> deletes
            = m_dev.emu().hostMessagesMatching(ZR240Emulator::verbIs(QStringLiteral("dc")), from);
        QCOMPARE(deletes.size(), 1);
        // Element 2 of the message is the path. It has to name the amplifier's own block, since
        // any other key would remove a different component.
        QCOMPARE(QString::fromStdString(deletes.first().message[2].asString()), QStringLiteral("preset/fxc/1"));
        QCOMPARE(face()->m_pPedalData->category, int(ZR_CATEGORY_EMPTY_SLOT));
        QVERIFY(face()->findChildren<ZRFilmStripKnob*>().isEmpty());
        QVERIFY(tile()->isHidden());
        QVERIFY(!m_panel->m_pOnBypassButton->isEnabled());
        // The board keeps its own pointer to the amplifier's record, so it has to be reset along
        // with the face and the tile.
        QVERIFY(PedalLayout::getInstance()->m_pAmpData.isNull());
    }

    // The cabinet tile and the model show the cabinet the device ends on, and an
    // export holds it: the user's pick of cabinet 4 against the device setting 3
    // itself, its word coming while ours waits, as ours goes out, or after ours was answered.
    void theTileShowsTheDevicesLastCabinet_data()
    {
        QTest::addColumn<int>("timing");
        QTest::newRow("ours waiting") << 0;
        QTest::newRow("crossing") << 1;
        QTest::newRow("already answered") << 2;
    }
    void theTileShowsTheDevicesLastCabinet()
    {
        QFETCH(int, timing);
        m_dev.load(kAmpPreset);
        m_dev.settle();
        stAmpPedalData cabinet4 = catalogueCabinet(4);
        const QString path = QStringLiteral("preset/fxc/1/fx/CABINET");
        // Both actions are lambdas so that each timing can run the same two steps at its own
        // moment.
        const auto userActs = [&] {
            QTest::mousePress(tile(), Qt::RightButton); // the chooser opens for this amplifier
            m_panel->updateCabinetFromPopUp(&cabinet4, false);
        };
        // A QVERIFY that fails in here leaves the lambda, not the test function, though the test
        // still counts as failed.
        const auto deviceActs = [&] { QVERIFY(m_dev.emu().setValueOnDevice(path, 3)); };
        // The user's request is sent and answered before the device moves, so the device's 3 is
        // the last word.
        if (timing == 2) {
            userActs();
            m_dev.settle();
            QVERIFY(ZRPumpHold::deviceActs(m_dev.emu(), deviceActs));
        } else {
            // The user's request waits while the hold lasts. With timing 0 the device's change is
            // taken in during that wait; with timing 1 its news is read after the request has gone
            // out. Either way the 4 reaches the device after its own 3, which is why it ends on 4.
            ZRPumpHold hold;
            userActs();
            if (timing == 0)
                QVERIFY(ZRPumpHold::deviceActs(m_dev.emu(), deviceActs));
            else
                deviceActs(); // its news is read after ours went out
            hold.release();
        }
        m_dev.settle();
        // The device's value is the measure for the rest. It is first checked against the expected
        // one, so that tile, model and export cannot pass by agreeing on the wrong cabinet.
        const int held = m_dev.emu().deviceValue(path).asInt();
        QCOMPARE(held, timing == 2 ? 3 : 4);
        // Retried because the last report may still be on its way. Model and export are read once,
        // after the tile is right.
        QTRY_COMPARE(tile()->m_pPedalData->thumb,
                     QLatin1String(held == 3 ? "Cab_4x10_Tweed.png" : "Cab_4x12_Closed.png"));
        QCOMPARE(paramValue(*modelBlock(1), QStringLiteral("CABINET")), held);
        QCOMPARE(m_dev.manager->prepareToSave(false, false)["fxc"]["1"]["fx"]["CABINET"].asInt(), held);
    }
};

// Creates the QApplication that widgets, popups and the event loop need, unlike the parameter
// test, which runs without one.
QTEST_MAIN(tst_AmpCabinetLayout)
#include "tst_ampcabinetlayout.moc"
