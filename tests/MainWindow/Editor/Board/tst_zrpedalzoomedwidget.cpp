// ctest-timeout: 240
// The zoomed pedal against the emulated device: its rules as tables, the
// controls it builds for each kind of parameter, the exact requests a user's
// edits send, device values applied without an echo, the value texts, and the
// main window usable again after every way the zoomed pedal ends.
// ctest-labels: gui
#include "zrdatamanager.h"
#include "zrparaminfo.h"
#include "zreqslider.h"
#include "zrfilmstripknob.h"
#include "zrpedalzoomedlogic.h"
#include "zrpedalzoomedwidget.h"
#include "zrpushbutton.h"
#include "zrspecialslider.h"
#include "zrswitch.h"
#include "zrcommunicationmanager.h"
#include "zrsharedflags.h"
#include "zrmainwindow.h"
#include "zrshellglobals.h"
#include "zrtoolbar.h"
#include "zrdevicefixture.h"
#include "../zreditorfixture.h"
#include "zrtestenv.h"
#include "zrmanagerconstants.h"

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

namespace {
// A fuzz with a toggle at 0, a parametric EQ at 1 (ENABLE 2), the volume pedal at
// 2 and a harmony at 3.
const char kPreset[] = R"({
  "FACTMODIFY": 1, "PRS LEVL": 60, "name": "Zoom",
  "ctrls": {"ctrlA": {"LNK": "../../fxc/0/ENABLE"}, "treadle": {"LNK": "", "MIN": 0, "MAX": 99}},
  "fxc": {
    "0": {"ENABLE": 1, "fx": {"name": "dist.FUZZALTR", "FUZZ": 70, "TONE": 45, "LEVEL": 60, "LOOSETIGHT": 1}},
    "1": {"name": "eq.EQ", "ENABLE": 2, "LOW LEVL": 12, "LOW FREQ": 16, "LOW BW": 1, "MID LEVL": 12,
          "MID FREQ": 21, "MID BW": 1, "HIGHLEVL": 12, "HIGHFREQ": 12, "HIGH BW": 0},
    "2": {"name": "vol.VOLUME", "ENABLE": 1, "VOLUME": 50},
    "3": {"ENABLE": 1, "fx": {"name": "mod.HARMONY", "SCALE": 2, "KEY": 3, "AMOUNT": 8, "MIX": 60}}
  }
})";

using ZREditorFixture::parse;

// Slots 0 and 3 nest their parameters under "fx", so the address has that extra part. Slots 1 and
// 2 are flat, as in preset/fxc/2/VOLUME, and ENABLE stands outside "fx" in every slot.
const QString kFuzz = QStringLiteral("preset/fxc/0/fx/FUZZ");


// Only direct children count, so widgets inside a control do not disturb the totals. Subclasses of
// T are found too, which is why a toggle also turns up among the push buttons.
template <typename T>
QList<T*> controls(QWidget* pedal)
{
    return pedal->findChildren<T*>(QString(), Qt::FindDirectChildrenOnly);
}

// Gives the first control whose parameter has this key, or null. Controls without parameter data
// are passed over, so they need no special care from callers.
template <typename T>
T* controlFor(QWidget* pedal, const QString& key)
{
    for (T* control : controls<T>(pedal))
        if (control->m_pParamData && control->m_pParamData->key == key)
            return control;
    return nullptr;
}

// Presses at the control's centre, moves and releases. The move event is built by hand so that it
// reports the left button as held, as in a real drag. Screen y grows downward, so going up
// subtracts; the release is at the same point as the move and adds no further travel.
void dragUp(QWidget* control, int pixels)
{
    const QPoint press = control->rect().center();
    QTest::mousePress(control, Qt::LeftButton, Qt::NoModifier, press);
    QMouseEvent move(QEvent::MouseMove, QPointF(press.x(), press.y() - pixels), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(control, &move);
    QTest::mouseRelease(control, Qt::LeftButton, Qt::NoModifier, QPoint(press.x(), press.y() - pixels));
}

// A catalogue model as a record of its own, for the tests that need no device.
QSharedPointer<stAmpPedalData> catalogueRecord(const QString& modelKey)
{
    // The caller gets a record that no device component shares, so it can be edited freely. An
    // unknown model ends the program through qFatal, which means callers never see a half-filled
    // record.
    QSharedPointer<stAmpPedalData> record(new stAmpPedalData());
    bool isAmplifier = false;
    if (!ZRDataManager::getInstance()->getPedalDataWithAddress(modelKey, *record, isAmplifier))
        qFatal("no catalogue model %s", qPrintable(modelKey));
    // Slot 7 lies outside the four slots of kPreset. Every parameter, ENABLE included, gets the
    // nested form, such as preset/fxc/7/fx/ENABLE; the path tests below count on that form.
    record->position = 7;
    for (stParamData& param : record->params)
        param.fullAddress = QStringLiteral("preset/fxc/7/fx/") + param.key;
    return record;
}
} // namespace

// The functions share one window and one emulated device. Each opens its own pedals and deletes
// them again, and open() leaves the main window disabled, so a function must see to it that the
// window is enabled when it ends. The last function unplugs the device, so a test that needs the
// device has to stand before it.
class tst_ZRPedalZoomedWidget : public QObject
{
    Q_OBJECT

    ZRDeviceFixture m_device { ZRDeviceFixture::PrivateHome };
    ZRCommunicationManager* m_manager = nullptr;
    ZRMainWindow* m_window = nullptr;
    QWidget* m_board = nullptr;

    // QVERIFY in a helper returns from the helper alone. The failure is recorded, but the calling
    // test goes on with its next line.
    void settle()
    {
        QVERIFY(m_device.settle());
    }

    // Puts the device and the model back to kPreset, so that a test does not start from values an
    // earlier one changed. The four components match the four "fxc" entries.
    void loadPreset()
    {
        QVERIFY(m_device.loadPreset(parse(kPreset), 3));
        QCOMPARE(m_manager->m_pDeviceData->components.size(), 4);
    }

    // Callers note hostMessageCount() before acting and pass it as from, so older traffic is left
    // out. The serial is taken off so that a request can be compared as plain text, for example
    // ["sp","preset/fxc/0/ENABLE",0].
    QStringList sentSince(int from, const QString& verb = QStringLiteral("sp")) const
    {
        QStringList out;
        for (const ZR240HostMessage& m : m_device.emu().hostMessagesMatching(ZR240Emulator::verbIs(verb), from))
            out << ZRTest::withoutSerial(m);
        return out;
    }

    // What a pedal face does on a double click, from the record alone.
    ZRPedalZoomedWidget* open(const QSharedPointer<stAmpPedalData>& record)
    {
        // The caller deletes the pedal. Most callers hold it in a QPointer, which turns null if
        // the pedal is destroyed some other way first.
        auto* pedal = new ZRPedalZoomedWidget(m_board);
        pedal->setObjectName(QStringLiteral("ZRBigPedal"));
        // The record is shared, not copied: values the pedal changes show up in the caller's
        // record. It is set before drawKnobs(), which builds the controls from it.
        pedal->m_pPedalData = record;
        const QSize size = ZRZoomedPedal::sizeFor(record->category, record->modelKey);
        pedal->setMaximumSize(size);
        pedal->setStyleSheet(QStringLiteral("QFrame{background:transparent;min-width:%1px;min-height:%2px;"
                                            "max-width:%1px;max-height:%2px;}")
                                 .arg(size.width())
                                 .arg(size.height()));
        // The popup flag turns this child of the board into a window of its own. Changing window
        // flags hides a widget, so this comes before show().
        pedal->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
        pedal->drawKnobs();
        // Disabling the main window also disables its descendants, so the pedal is enabled again
        // afterwards. Qt allows that under a disabled parent only because the pedal is itself a
        // window.
        m_window->setEnabled(false);
        pedal->setEnabled(true);
        // A window is placed in screen coordinates, so the point on the board has to be mapped
        // first.
        pedal->move(m_board->mapToGlobal(QPoint(40, 20)));
        pedal->show();
        return pedal;
    }

    // With ZR_TEST_HOLD_MS set (on a real display), the pedal stays on screen that
    // long with a value pop-up showing, and "holding <name>" on standard error says when.
    static void holdForAScreenshot(ZRPedalZoomedWidget* pedal, ZRFilmStripKnob* knob)
    {
        if (!qEnvironmentVariableIsSet("ZR_TEST_HOLD_MS"))
            return;
        // With the usual interval the pop-up would vanish during the hold. It is raised to a
        // minute before the value change, and the timer is started afresh afterwards so that the
        // minute counts from there.
        pedal->m_pValueTimer->setInterval(60000);
        knob->onPedalValueChanged(80);
        pedal->m_pValueTimer->start(60000);
        // Runs the event loop for a moment so that the pedal and its pop-up are painted before the
        // message says they can be captured.
        QTest::qWait(300);
        qInfo("holding %s", qPrintable(pedal->m_pPedalData->modelKey));
        QTest::qWait(qEnvironmentVariableIntValue("ZR_TEST_HOLD_MS"));
    }

    ZRPedalZoomedWidget* openSlot(int position)
    {
        // The pedal works on the model's own record, so device values and user edits meet in the
        // same place. The position has to be a valid index into the components.
        return open(m_manager->m_pDeviceData->components.at(position)->data);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(ZRTest::registerBuiltResources());
        ZRDataManager::getInstance()->readPedalInfoFromXML();
        ZRParamInfo::initializeParamValues();
        m_bIsStartUp = false;
        // The toolbar and the board are children of the window and are destroyed along with it.
        // The toolbar must exist before the device starts, because the start callback connects to
        // it.
        m_window = new ZRMainWindow(nullptr);
        gToolBar = new ZRToolbar(m_window);
        m_board = new QWidget(m_window);
        m_window->resize(1000, 700);
        // Holding the focus before any pop-up opens: a window takes it a moment after
        // it is shown, and the moment between deactivates the program, which closes
        // its pop-ups.
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        m_manager = ZRCommunicationManager::getInstance();
        // The callback hooks the serial thread's removal signal to the toolbar. The unplug step at
        // the end of the last test depends on this connection.
        QVERIFY(m_device.start(true, [](ZRSerialCommunicationThread* thread) {
            QObject::connect(thread, &ZRSerialCommunicationThread::deviceRemoved, gToolBar,
                             &ZRToolbar::onDeviceRemoved);
        }));
        QVERIFY(m_device.subscribe());
        loadPreset();
    }

    void cleanupTestCase()
    {
        // The device stops first, so that its thread has nothing more to deliver while the widgets
        // are being destroyed.
        m_device.stop();
        delete m_window;
        // The toolbar went with its parent window, so the global would otherwise point at freed
        // memory.
        gToolBar = nullptr;
        delete ZRCommunicationManager::m_pInstance;
    }

    void sizesAndPlaces()
    {
        // For a volume pedal the narrow 148-pixel size needs both the category and the exact key.
        // "Volume" in other letter case, another volume model, and the key VOLUME under distortion
        // all get the 220-pixel width.
        QCOMPARE(ZRZoomedPedal::sizeFor(ZR_CATEGORY_WAH, QStringLiteral("CLASSWAH")), QSize(148, 364));
        QCOMPARE(ZRZoomedPedal::sizeFor(ZR_CATEGORY_VOLUME, QStringLiteral("VOLUME")), QSize(148, 364));
        QCOMPARE(ZRZoomedPedal::sizeFor(ZR_CATEGORY_VOLUME, QStringLiteral("Volume")), QSize(220, 364));
        QCOMPARE(ZRZoomedPedal::sizeFor(ZR_CATEGORY_VOLUME, QStringLiteral("SWELL")), QSize(220, 364));
        QCOMPARE(ZRZoomedPedal::sizeFor(ZR_CATEGORY_DISTORTION, QStringLiteral("VOLUME")), QSize(220, 364));
        // The pop-up sits 15 pixels below the control's middle, moved left in
        // 20-pixel steps until it ends inside the pedal, never vertically.
        QCOMPARE(ZRZoomedPedal::popupPosition(QRect(30, 28, 60, 60), 75, 220), QPoint(59, 72));
        // QRect::center() gives (159, 57) here. 159 + 75 = 234 passes 220, one step left gives
        // 139, and 139 + 75 = 214 fits. The height is 57 + 15 = 72.
        QCOMPARE(ZRZoomedPedal::popupPosition(QRect(130, 28, 60, 60), 75, 220), QPoint(139, 72));
        QCOMPARE(ZRZoomedPedal::popupPosition(QRect(152, 148, 52, 24), 75, 220), QPoint(137, 174));
        // The middle is x = 119, and three steps are needed: 99 and 79 would still end at 174 and
        // 154, past 148, while 59 ends at 134.
        QCOMPARE(ZRZoomedPedal::popupPosition(QRect(100, 0, 40, 40), 75, 148), QPoint(59, 34));
        // A pop-up wider than the pedal is moved past the left edge: from 4, eight steps give
        // -156, and -156 + 300 = 144 is the first end inside 148. Only the right edge is held.
        QCOMPARE(ZRZoomedPedal::popupPosition(QRect(0, 0, 10, 10), 300, 148), QPoint(-156, 19));
        QCOMPARE(ZRZoomedPedal::componentPosition(QStringLiteral("preset/fxc/3")), 3);
        // The whole last part of the address is read, so slot 12 is not taken for slot 1 or 2.
        // Text that is no number and an empty address both give 0, the same answer as for the
        // first slot.
        QCOMPARE(ZRZoomedPedal::componentPosition(QStringLiteral("preset/fxc/12")), 12);
        QCOMPARE(ZRZoomedPedal::componentPosition(QStringLiteral("preset/fxc/x")), 0);
        QCOMPARE(ZRZoomedPedal::componentPosition(QString()), 0);
        // A null record is a permitted argument and gives false, as does the empty slot.
        QVERIFY(!ZRZoomedPedal::canZoom(nullptr));
        stAmpPedalData empty;
        empty.category = ZR_CATEGORY_EMPTY_SLOT;
        QVERIFY(!ZRZoomedPedal::canZoom(&empty));
    }

    void buildsEachKindOfControlWithoutSendingAnything()
    {
        // Taken before the first pedal opens and compared at the very end, so that setting initial
        // values, building twice and deleting are all shown to send no "sp" request.
        const int from = m_device.emu().hostMessageCount();
        QPointer<ZRPedalZoomedWidget> fuzz = openSlot(0);
        QCOMPARE(fuzz->sizeHint(), QSize(220, 364));
        QCOMPARE(fuzz->m_pPedalBackground->objectName(), QStringLiteral("ZRPedal"));
        QVERIFY(fuzz->m_pPedalBackground->styleSheet().contains(QLatin1String("min-width:220px")));
        QCOMPARE(controls<ZRFilmStripKnob>(fuzz).size(), 3);
        ZRFilmStripKnob* knob = controlFor<ZRFilmStripKnob>(fuzz, QStringLiteral("FUZZ"));
        QVERIFY(knob);
        QCOMPARE(knob->geometry(), QRect(30, 28, 60, 60));
        QCOMPARE(knob->objectName(), QStringLiteral("k-04"));
        QCOMPARE(knob->value(), 70);
        // The drag span is the number of pixels that covers the whole range. At 200 pixels for 0
        // to 99, one step takes about 2 pixels.
        QCOMPARE(knob->m_iDragSpan, 200);
        QCOMPARE(knob->m_pParamData->fullAddress, kFuzz);
        QVERIFY(fuzz->m_pToggleSwitch);
        QCOMPARE(fuzz->m_pToggleSwitch->objectName(), QStringLiteral("zrKnobToggleSwitch"));
        QCOMPARE(fuzz->m_pToggleSwitch->geometry(), QRect(140, 128, 40, 40));
        QVERIFY(fuzz->m_pToggleSwitch->isChecked());
        QVERIFY(fuzz->m_pPedalSwitch->isChecked());
        QVERIFY(fuzz->m_pPedalSwitch->isVisible());
        QCOMPARE(fuzz->m_pPedalSwitch->geometry(), QRect(72, 272, 76, 76));
        QCOMPARE(fuzz->m_pLEDButton->geometry(), QRect(100, 204, 20, 20));
        // A second build leaves one set of controls.
        fuzz->drawKnobs();
        QCOMPARE(controls<ZRFilmStripKnob>(fuzz).size(), 3);
        QCOMPARE(controls<ZRSwitch>(fuzz).size(), 1);
        // The toggle is counted here as well as in the ZRSwitch check above, since the search also
        // finds subclasses.
        QCOMPARE(controls<QPushButton>(fuzz).size(), 3); // LED, footswitch, toggle
        QCOMPARE(controls<QLabel>(fuzz).size(), 4);
        holdForAScreenshot(fuzz, controlFor<ZRFilmStripKnob>(fuzz, QStringLiteral("TONE")));
        delete fuzz;

        // Any non-zero ENABLE is on; three-position sliders whatever the catalogue says.
        QPointer<ZRPedalZoomedWidget> eq = openSlot(1);
        // Slot 1 has ENABLE 2, so comparing with exactly 1 would show this pedal as off.
        QVERIFY(eq->m_pPedalSwitch->isChecked());
        const QList<ZREQSlider*> sliders = controls<ZREQSlider>(eq);
        QCOMPARE(sliders.size(), 3);
        for (ZREQSlider* slider : sliders) {
            QCOMPARE(slider->minimum(), 0);
            QCOMPARE(slider->maximum(), 2);
            QCOMPARE(slider->orientation(), Qt::Horizontal);
        }
        QCOMPARE(controlFor<ZREQSlider>(eq, QStringLiteral("LOW BW"))->geometry(), QRect(152, 28, 52, 24));
        delete eq;

        QPointer<ZRPedalZoomedWidget> volume = openSlot(2);
        QCOMPARE(volume->sizeHint(), QSize(148, 364));
        QVERIFY(volume->m_pPedalBackground->styleSheet().contains(QLatin1String("min-width:148px")));
        QVERIFY(volume->m_pVolumeSlider);
        QCOMPARE(controls<ZRSpecialSlider>(volume).size(), 1);
        // The left edge comes to 74 - 15 = 59, which puts the 28-pixel slider around the middle of
        // the 148-pixel pedal.
        QCOMPARE(volume->m_pVolumeSlider->geometry(), QRect(148 / 2 - 15, 36, 28, 150));
        QCOMPARE(volume->m_pVolumeSlider->maximum(), 99);
        QCOMPARE(volume->m_pVolumeSlider->value(), 50);
        delete volume;

        // The harmony's name labels stand at their places from the start.
        QPointer<ZRPedalZoomedWidget> harmony = openSlot(3);
        QVERIFY(harmony->m_pKeyLabel->isVisible());
        QCOMPARE(harmony->m_pKeyLabel->geometry(), QRect(121, 20, 75, 20));
        QCOMPARE(harmony->m_pScaleLabel->geometry(), QRect(27, 20, 75, 20));
        QCOMPARE(harmony->m_pAmountLabel->geometry(), QRect(26, 125, 75, 20));
        // The expected text is looked up with the preset's own numbers, KEY 3 here and AMOUNT 8
        // below, so the labels must already reflect the record before anything has been turned.
        QCOMPARE(harmony->m_pKeyLabel->text(), ZRParamInfo::getValue(ZR_CATEGORY_MODULATION, "KEY", "HARMONY", 3));
        QCOMPARE(harmony->m_pAmountLabel->text(),
                 ZRParamInfo::getValue(ZR_CATEGORY_MODULATION, "AMOUNT", "HARMONY", 8));
        holdForAScreenshot(harmony, controlFor<ZRFilmStripKnob>(harmony, QStringLiteral("MIX")));
        // The range comes from the catalogue data, so the expected span is worked out from it. A
        // maximum of up to 9 uses 50 pixels: for 0 to 9 that is about 5.6 pixels a step, where 200
        // would need about 22.
        const int scaleMax = ZRParamInfo::getMaxValue(ZR_CATEGORY_MODULATION, "SCALE", "HARMONY");
        QCOMPARE(controlFor<ZRFilmStripKnob>(harmony, QStringLiteral("SCALE"))->m_iDragSpan,
                 scaleMax <= 9 ? 50 : 200);
        QCOMPARE(controlFor<ZRFilmStripKnob>(harmony, QStringLiteral("SCALE"))->maximum(), scaleMax);
        delete harmony;

        // Waits for pending traffic first; otherwise a request still on its way would be missed
        // and the empty list would prove nothing.
        settle();
        QCOMPARE(sentSince(from), QStringList());
        // Enabled directly, so that the next test does not depend on the pedals giving the window
        // back. That behaviour has a test of its own at the end.
        m_window->setEnabled(true);
    }

    void userEditsSendTheirExactRequestOnce()
    {
        loadPreset();
        const int from = m_device.emu().hostMessageCount();
        QPointer<ZRPedalZoomedWidget> fuzz = openSlot(0);
        // This signal tells the pedal's face about the footswitch. Its first argument is the new
        // state, so 0 is expected after switching off.
        QSignalSpy face(fuzz.data(), &ZRPedalZoomedWidget::pedalSwitchCLicked);
        // 100 of 200 pixels up from 70 of 0..99: 70 / 99 + 0.5, clamped to 1.
        dragUp(controlFor<ZRFilmStripKnob>(fuzz, QStringLiteral("TONE")), 20);
        const int tone = controlFor<ZRFilmStripKnob>(fuzz, QStringLiteral("TONE"))->value();
        // TONE starts at 45, and 20 of 200 pixels add 0.1 of the range: 45 / 99 + 0.1 is about
        // 0.5545, times 99 is about 54.9, and the conversion to int cuts it to 54. The drag ends
        // inside the range, so no limit comes into play.
        QCOMPARE(tone, int(99 * (45 / 99.0 + 20 / 200.0)));
        fuzz->m_pToggleSwitch->click();
        fuzz->m_pPedalSwitch->click();
        QCOMPARE(face.count(), 1);
        QCOMPARE(face.first().first().toInt(), 0);
        settle();
        // Three edits give three requests, even though the drag consists of a press, a move and a
        // release. The checks use contains(), so the order of the three is left open.
        QCOMPARE(sentSince(from).size(), 3);
        QVERIFY(sentSince(from).contains(QStringLiteral(R"(["sp","preset/fxc/0/fx/TONE",%1])").arg(tone)));
        QVERIFY(sentSince(from).contains(QStringLiteral(R"(["sp","preset/fxc/0/fx/LOOSETIGHT",0])")));
        QVERIFY(sentSince(from).contains(QStringLiteral(R"(["sp","preset/fxc/0/ENABLE",0])")));
        // The emulator's stored preset has to change too, which shows that the request was
        // accepted and not merely sent.
        QCOMPARE(m_device.emu().currentPreset()["fxc"]["0"]["ENABLE"].asInt(), 0);
        QVERIFY(fuzz->isVisible()); // its own edits do not close it
        delete fuzz;

        const int fromEq = m_device.emu().hostMessageCount();
        QPointer<ZRPedalZoomedWidget> eq = openSlot(1);
        // HIGH BW is 0 in the preset, so 2 is a real change; a slider given the value it already
        // has emits nothing. Setting the value from code takes the same path as a user's edit.
        controlFor<ZREQSlider>(eq, QStringLiteral("HIGH BW"))->setValue(2);
        settle();
        // The EQ is stored flat, so the address has no "fx" part, unlike the fuzz above.
        QCOMPARE(sentSince(fromEq), QStringList{QStringLiteral(R"(["sp","preset/fxc/1/HIGH BW",2])")});
        QCOMPARE(eq->m_pValueLabel->text(),
                 QStringLiteral("HIGH BW\n") + ZRParamInfo::getValue(ZR_CATEGORY_EQ, "HIGH BW", "EQ", 2));
        delete eq;

        const int fromVolume = m_device.emu().hostMessageCount();
        QPointer<ZRPedalZoomedWidget> volume = openSlot(2);
        QSignalSpy faceSlider(volume.data(), &ZRPedalZoomedWidget::updatePedalWidgetVolumeSlider);
        volume->m_pVolumeSlider->setValue(30);
        // The face has a volume slider of its own, which this signal keeps in step with the zoomed
        // one.
        QCOMPARE(faceSlider.count(), 1);
        QCOMPARE(volume->m_pValueLabel->text(), QStringLiteral("Volume\n30"));
        settle();
        QCOMPARE(sentSince(fromVolume), QStringList{QStringLiteral(R"(["sp","preset/fxc/2/VOLUME",30])")});
        delete volume;
        m_window->setEnabled(true);
    }

    void deviceValuesMoveControlsWithoutAnEcho()
    {
        loadPreset();
        QPointer<ZRPedalZoomedWidget> fuzz = openSlot(0);
        QPointer<ZRPedalZoomedWidget> volume = openSlot(2);
        QSignalSpy faceSlider(volume.data(), &ZRPedalZoomedWidget::updatePedalWidgetVolumeSlider);
        ZRFilmStripKnob* tone = controlFor<ZRFilmStripKnob>(fuzz, QStringLiteral("TONE"));
        // One starting point for the whole test: none of the device values below, in or out of
        // range, may cause a request.
        const int from = m_device.emu().hostMessageCount();
        QVERIFY(m_device.emu().setValueOnDevice(QStringLiteral("preset/fxc/0/fx/TONE"), 12));
        // The value travels through the emulated connection, so it arrives some time after the
        // call and has to be waited for.
        QTRY_COMPARE_WITH_TIMEOUT(tone->value(), 12, 5000);
        QCOMPARE(tone->m_pParamData->value, 12);
        QCOMPARE(fuzz->m_pValueLabel->text(),
                 QStringLiteral("%1\n").arg(ZRParamInfo::getDisplayTextForParam(ZR_CATEGORY_DISTORTION, "TONE",
                                                                                "FUZZALTR"))
                     + ZRParamInfo::getValue(ZR_CATEGORY_DISTORTION, "TONE", "FUZZALTR", 12));
        QVERIFY(m_device.emu().setValueOnDevice(QStringLiteral("preset/fxc/0/fx/LOOSETIGHT"), 0));
        QVERIFY(m_device.emu().setValueOnDevice(QStringLiteral("preset/fxc/0/ENABLE"), 0));
        QVERIFY(m_device.emu().setValueOnDevice(QStringLiteral("preset/fxc/2/VOLUME"), 33));
        // Another slot's parameter of the same key leaves this pedal alone.
        QVERIFY(m_device.emu().setValueOnDevice(QStringLiteral("preset/fxc/3/fx/TONE"), 5));
        // The volume value was sent after LOOSETIGHT and ENABLE, so its arrival also stands for
        // theirs. The short wait that follows gives slot 3's TONE time to come in, since a change
        // that must not happen offers nothing to wait for.
        QTRY_COMPARE_WITH_TIMEOUT(faceSlider.count(), 1, 5000);
        QTest::qWait(200);
        // Still the 12 set earlier. Had slot 3's value been matched by key alone, the knob would
        // now stand at 5.
        QCOMPARE(tone->value(), 12);
        QVERIFY(!fuzz->m_pToggleSwitch->isChecked());
        QVERIFY(!fuzz->m_pPedalSwitch->isChecked());
        QCOMPARE(volume->m_pVolumeSlider->value(), 33);
        QCOMPARE(volume->m_pValueLabel->text(), QStringLiteral("Volume\n33"));
        QCOMPARE(faceSlider.first().first().toInt(), 33);

        // Values past a control's range: shown at its end, kept in the record as the
        // device sent them, never sent back.
        QVERIFY(m_device.emu().setValueOnDevice(QStringLiteral("preset/fxc/0/fx/TONE"), 150));
        // 3 is not zero, so the toggle shows as on, although its record keeps 3 rather than 1.
        QVERIFY(m_device.emu().setValueOnDevice(QStringLiteral("preset/fxc/0/fx/LOOSETIGHT"), 3));
        QVERIFY(m_device.emu().setValueOnDevice(QStringLiteral("preset/fxc/2/VOLUME"), 140));
        // Waits on the record and not on the slider: the slider stops at 99, so 140 never shows
        // there.
        QTRY_COMPARE_WITH_TIMEOUT(volume->m_pVolumeSlider->m_pParamData->value, 140, 5000);
        QCOMPARE(tone->value(), tone->maximum());
        QCOMPARE(tone->m_pParamData->value, 150);
        QVERIFY(fuzz->m_pToggleSwitch->isChecked());
        QCOMPARE(controlFor<ZRSwitch>(fuzz, QStringLiteral("LOOSETIGHT"))->m_pParamData->value, 3);
        QCOMPARE(volume->m_pVolumeSlider->value(), 99);
        // The pop-up shows the slider's limited value of 99, while the record holds 140.
        QCOMPARE(volume->m_pValueLabel->text(), QStringLiteral("Volume\n99"));
        settle();
        // Limiting 140 to 99 moves the slider, and that movement must not be taken for a user's
        // edit. An echo would overwrite the device's value with the limited one.
        QCOMPARE(sentSince(from), QStringList());
        delete fuzz;
        delete volume;
        m_window->setEnabled(true);
    }

    void valueTexts()
    {
        QSharedPointer<stAmpPedalData> delay = catalogueRecord(QStringLiteral("DIGITAL"));
        QPointer<ZRPedalZoomedWidget> pedal = open(delay);
        ZRFilmStripKnob* tapDiv = controlFor<ZRFilmStripKnob>(pedal, QStringLiteral("TAP DIV"));
        ZRFilmStripKnob* time = controlFor<ZRFilmStripKnob>(pedal, QStringLiteral("TIME"));
        if (!tapDiv || !time)
            QSKIP("the catalogue's digital delay has no TAP DIV and TIME knobs");
        // Picks a value that differs from the current one, so the call is a real change whatever
        // the catalogue's default is.
        tapDiv->onPedalValueChanged(tapDiv->value() == 0 ? 1 : 0);
        const QString tapText = pedal->m_pValueLabel->text();
        QVERIFY(pedal->m_pValueLabel->isVisible());
        // The first TIME value after TAP DIV stays silent, the next one shows.
        time->onPedalValueChanged(time->value() == 3 ? 4 : 3);
        // Silence means that the pop-up keeps the words of TAP DIV, so the text is compared with
        // the copy saved above.
        QCOMPARE(pedal->m_pValueLabel->text(), tapText);
        // 10 differs from both 3 and 4, so this is a second real change, and it must show.
        time->onPedalValueChanged(10);
        QVERIFY(pedal->m_pValueLabel->text().endsWith(ZRParamInfo::getValue(ZR_CATEGORY_DELAY, "TIME", "DIGITAL", 10)));
        QCOMPARE(pedal->m_pValueLabel->size(), QSize(75, 50));
        // The position is worked out from the label's actual width and the rule checked in
        // sizesAndPlaces(), so this ties the widget to that rule.
        QCOMPARE(pedal->m_pValueLabel->pos(),
                 ZRZoomedPedal::popupPosition(time->geometry(), pedal->m_pValueLabel->width(), pedal->width()));
        // The pop-up goes 2000 ms after the last text, or at once when the mouse leaves.
        QTRY_VERIFY_WITH_TIMEOUT(!pedal->m_pValueLabel->isVisible(), 4000);
        // A new text must bring the pop-up back after the timer has hidden it.
        time->onPedalValueChanged(11);
        QVERIFY(pedal->m_pValueLabel->isVisible());
        // The leave event is sent by hand, so the result does not depend on where the real mouse
        // pointer is.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(pedal, &leave);
        QVERIFY(!pedal->m_pValueLabel->isVisible());
        delete pedal;

        // VELTRO's first MIX change after its AMOUNT text stays silent.
        QPointer<ZRPedalZoomedWidget> veltro = open(catalogueRecord(QStringLiteral("VELTRO")));
        ZRFilmStripKnob* amount = controlFor<ZRFilmStripKnob>(veltro, QStringLiteral("AMOUNT"));
        ZRFilmStripKnob* mix = controlFor<ZRFilmStripKnob>(veltro, QStringLiteral("MIX"));
        QVERIFY(amount && mix);
        QCOMPARE(veltro->m_pAmountLabel->geometry(), QRect(27, 77, 75, 20));
        // No AMOUNT edit is made here, so the one silent MIX change is already due when the pedal
        // opens. 40 differs from 5 and 6 and is therefore a second change, which shows.
        mix->onPedalValueChanged(mix->value() == 5 ? 6 : 5);
        QVERIFY(!veltro->m_pValueLabel->isVisible());
        mix->onPedalValueChanged(40);
        QVERIFY(veltro->m_pValueLabel->isVisible());
        delete veltro;
        m_window->setEnabled(true);
    }

    // ENABLE is found by its key wherever it stands; knob type "k-00" hides the footswitch.
    void enableByKey()
    {
        QSharedPointer<stAmpPedalData> record = catalogueRecord(QStringLiteral("AMPDRIVR"));
        QCOMPARE(record->params.first().key, QStringLiteral("ENABLE"));
        // The catalogue has ENABLE first. Moving it to the end makes a lookup by index 0 find
        // another parameter and fail the checks below.
        record->params.move(0, record->params.size() - 1);
        record->params.last().knobType = QStringLiteral("k-00");
        record->params.last().value = 1;
        const QString address = record->params.last().fullAddress;
        QPointer<ZRPedalZoomedWidget> pedal = open(record);
        // With "k-00" the LED stays visible while the footswitch is hidden. The hidden switch
        // still carries the on/off state, which the checks below read from it.
        QVERIFY(pedal->m_pLEDButton->isVisible());
        QVERIFY(!pedal->m_pPedalSwitch->isVisible());
        QVERIFY(pedal->m_pPedalSwitch->isChecked());
        // The parameter address is this pedal's own, but the component path names slot 6 while the
        // record sits at 7. The value must be dropped on the slot alone.
        pedal->onPedalKnobValueChanged(0, QStringLiteral("preset/fxc/6"), address);
        QVERIFY(pedal->m_pPedalSwitch->isChecked());
        pedal->onPedalKnobValueChanged(0, QStringLiteral("preset/fxc/7"), address);
        QVERIFY(!pedal->m_pPedalSwitch->isChecked());
        // The pedal writes to the record it was given, so the new value is visible here without
        // asking the pedal.
        QCOMPARE(record->params.last().value, 0);
        pedal->onPedalKnobValueChanged(3, QStringLiteral("preset/fxc/7"), address);
        QVERIFY(pedal->m_pPedalSwitch->isChecked());
        delete pedal;
        m_window->setEnabled(true);
    }

    // A value at a path of another form than the parameter's (a nested key sent flat)
    // names no control: the record keeps its value, which the writer would otherwise
    // put at the parameter's own place.
    void aValueAtAPathOfAnotherFormMovesNothing_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("key");
        // The three rows take one control of each kind that handles device values in this test: a
        // toggle, a slider and the footswitch.
        QTest::newRow("switch") << "FUZZALTR" << "LOOSETIGHT";
        QTest::newRow("EQ slider") << "EQ" << "LOW BW";
        QTest::newRow("on/off") << "AMPDRIVR" << "ENABLE";
    }
    void aValueAtAPathOfAnotherFormMovesNothing()
    {
        QFETCH(QString, model);
        QFETCH(QString, key);
        QSharedPointer<stAmpPedalData> record = catalogueRecord(model);
        QPointer<ZRPedalZoomedWidget> pedal = open(record);
        // The pointer leads into the record's own list, so it shows the pedal's changes directly.
        // It holds only as long as no parameter is added, removed or moved.
        stParamData* param = ZRZoomedPedal::findParam(*record, key);
        QVERIFY(param);
        const int before = param->value;
        // Always differs from the current value, so an applied value cannot pass for an ignored
        // one.
        const int other = before == 0 ? 1 : 0;
        // For LOOSETIGHT this sends preset/fxc/7/LOOSETIGHT, while the parameter's address is
        // preset/fxc/7/fx/LOOSETIGHT. Slot and key are right and only the form differs.
        pedal->onPedalKnobValueChanged(other, QStringLiteral("preset/fxc/7"), QStringLiteral("preset/fxc/7/") + key);
        QCOMPARE(param->value, before);
        // The same value at the full address is taken, which shows that the first call was turned
        // down for its path and nothing else.
        pedal->onPedalKnobValueChanged(other, QStringLiteral("preset/fxc/7"), param->fullAddress);
        QCOMPARE(param->value, other);
        delete pedal;
        m_window->setEnabled(true);
    }

    void theWindowComesBackAfterEveryWayOut()
    {
        loadPreset();
        // Closed by a click outside: the pop-up hides; the face hears of it.
        QPointer<ZRPedalZoomedWidget> pedal = openSlot(0);
        // The spy belongs to this one pedal. Later steps open new pedals, so the reload step needs
        // a spy of its own.
        QSignalSpy left(pedal.data(), &ZRPedalZoomedWidget::onZoomedPedalLeaveEvent);
        QVERIFY(!m_window->isEnabled());
        pedal->hide();
        QCOMPARE(left.count(), 1);
        // The window may be enabled again only after events have run, so the check waits instead
        // of reading the state at once.
        QTRY_VERIFY_WITH_TIMEOUT(m_window->isEnabled(), 2000);
        delete pedal;

        // Deleted while open, as when its face or the board goes first.
        pedal = openSlot(0);
        // The pedal is still visible and was never hidden first, so the window's return has to
        // come from its destruction.
        delete pedal;
        QTRY_VERIFY_WITH_TIMEOUT(m_window->isEnabled(), 2000);

        // The empty slot does not open.
        QSharedPointer<stAmpPedalData> empty(new stAmpPedalData());
        empty->category = ZR_CATEGORY_EMPTY_SLOT;
        empty->thumb = QStringLiteral("Add-new-pedal.png");
        pedal = open(empty);
        // open() shows the pedal and disables the window without looking at the category, so the
        // pedal itself has to hide and give the window back.
        QTRY_VERIFY_WITH_TIMEOUT(!pedal->isVisible(), 2000);
        QTRY_VERIFY_WITH_TIMEOUT(m_window->isEnabled(), 2000);
        delete pedal;

        // The preset reloaded underneath it.
        pedal = openSlot(0);
        QSignalSpy reloaded(pedal.data(), &ZRPedalZoomedWidget::onZoomedPedalLeaveEvent);
        // Asks the device for the preset again. The pedal must report its leaving exactly once and
        // hide, since the components it was opened from are being replaced.
        m_manager->getCurrentPreset();
        QTRY_COMPARE_WITH_TIMEOUT(reloaded.count(), 1, 5000);
        QVERIFY(!pedal->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(m_window->isEnabled(), 2000);
        delete pedal;
        // Lets the reload's traffic finish before the device is pulled out in the next step.
        settle();

        // The device unplugged.
        pedal = openSlot(0);
        // Has to remain the last step, because no test can talk to the device after it. Noticing
        // the removal gets the longest wait in this test, 8 seconds.
        m_device.emu().unplug();
        QTRY_VERIFY_WITH_TIMEOUT(!pedal->isVisible(), 8000);
        QTRY_VERIFY_WITH_TIMEOUT(m_window->isEnabled(), 2000);
        delete pedal;
    }
};

QTEST_MAIN(tst_ZRPedalZoomedWidget)
#include "tst_zrpedalzoomedwidget.moc"
