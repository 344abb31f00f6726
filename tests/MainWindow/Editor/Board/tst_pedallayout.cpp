// ctest-timeout: 300
// The pedal board against the emulated device over a real pseudo-terminal: the
// preset shown as faces, every kind of control sending its exact "sp", device
// values moving controls without an echo, drags run through the drag seam, and
// rebuilds held back while the user holds a pedal.
// ctest-labels: gui
#include "stamppedaldata.h"
#include "pedallayout.h"
#include "pedallistwidgetitem.h"
#include "pedalslistwidget.h"
#include "pedalwidget.h"
#include "zrdragexec.h"
#include "zrpedalzoomedwidget.h"
#include "zrdragtokens.h"
#include "zreqslider.h"
#include "zrfilmstripknob.h"
#include "zrlistwidgetforthumbs.h"
#include "zrpushbutton.h"
#include "zrspecialslider.h"
#include "zrswitch.h"
#include "zrcommunicationmanager.h"
#include "zrsharedflags.h"
#include "zrdevicefixture.h"
#include "zreditorwindows.h"
#include "../zreditorfixture.h"
#include "../zrboardevents.h"
#include "zrjson.h"
#include "zrmanagerconstants.h"
#include "zrpumphold.h"
#include "zrtestedits.h"

#include <QDeadlineTimer>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QSet>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <algorithm>

using namespace ZREditorFixture;

namespace {
// Fuzz (k-c1 toggle) at 0, amplifier at 1, phaser (k-b1) at 2, EQ (sliders) at 3, volume at 4.
const char kPreset[] = R"({
  "FACTMODIFY": 1, "PRS LEVL": 60, "name": "Board",
  "ctrls": {"ctrlA": {"LNK": ""}, "ctrlB": {"LNK": ""}, "ctrlC": {"LNK": ""}},
  "fxc": {
    "0": {"ENABLE": 1, "fx": {"name": "dist.FUZZALTR", "FUZZ": 70, "TONE": 45, "LEVEL": 60, "LOOSETIGHT": 1}},
    "1": {"ENABLE": 1, "fx": {"name": "amp.CLEAN 65", "GAIN": 45, "CABINET": 2}},
    "2": {"ENABLE": 0, "fx": {"name": "mod.EH PHASR", "SPEED": 30, "COLOR": 0}},
    "3": {"name": "eq.EQ", "ENABLE": 1, "LOW LEVL": 12, "LOW BW": 1, "MID BW": 1, "HIGH BW": 1},
    "4": {"name": "vol.VOLUME", "ENABLE": 1, "VOLUME": 80}
  }
})";

// A chain of two pedals and no amplifier, for a preset the device selects by itself.
const char kOtherPreset[] = R"({
  "FACTMODIFY": 0, "PRS LEVL": 50, "name": "Other",
  "ctrls": {"ctrlA": {"LNK": ""}, "ctrlB": {"LNK": ""}, "ctrlC": {"LNK": ""}},
  "fxc": {
    "0": {"ENABLE": 1, "fx": {"name": "dist.AMPDRIVR", "GAIN": 55, "TONE": 50, "LEVEL": 60}},
    "1": {"name": "eq.EQ", "ENABLE": 1, "LOW LEVL": 12, "LOW BW": 1}
  }
})";

} // namespace

using ZRBoardEvents::dropOn;
using ZRBoardEvents::sendMouse;

class tst_PedalLayout : public QObject, private ZREditorWindows
{
    Q_OBJECT

    PedalsListWidget* m_list = nullptr;

    void settle()
    {
        QVERIFY(m_device.settle());
    }

    void loadPreset()
    {
        settle();
        Json::Value preset;
        QVERIFY(ZRJson::parseComplete(std::string(kPreset), preset));
        QVERIFY(m_device.emu().setDeviceValue(QStringLiteral("preset"), preset));
        m_manager->m_strPresetIndex = QStringLiteral("3");
        m_manager->m_bIsUserPreset = true;
        const int rebuilds = m_board->rebuildCount();
        m_manager->getCurrentPreset();
        QTRY_VERIFY_WITH_TIMEOUT(m_board->rebuildCount() > rebuilds, 5000);
        QCOMPARE(m_list->count(), 5);
        settle();
        m_manager->m_bIsPresetEditedOnDevice = false;
    }

    PedalWidget* faceAt(int row) const { return m_list->faceOf(m_list->item(row)); }

    template <typename T>
    T* control(int row, const QString& key) const
    {
        for (T* c : faceAt(row)->findChildren<T*>())
            if (c->m_pParamData && c->m_pParamData->key == key)
                return c;
        return nullptr;
    }

    // The "sp" messages the host sent from `from` on, as "path=value".
    QStringList setProperties(int from) const
    {
        QStringList out;
        for (const ZR240HostMessage& m :
             m_device.emu().hostMessagesMatching(ZR240Emulator::verbIs(QStringLiteral("sp")), from))
            out << m.path() + QLatin1Char('=') + QString::number(m.item(3).asInt());
        return out;
    }

    int shuffles(int from) const
    {
        return m_device.emu().hostMessagesMatching(ZR240Emulator::verbIs(QStringLiteral("shc")), from).size();
    }

    QStringList deviceChain() const
    {
        QStringList ids;
        const Json::Value chain = m_device.emu().currentPreset()["fxc"];
        for (const std::string& name : chain.getMemberNames()) {
            const Json::Value& block = chain[name];
            ids << QString::fromStdString(block.isMember("fx") ? block["fx"]["name"].asString()
                                                               : block["name"].asString());
        }
        return ids;
    }

    QPoint rowCentre(int row) const { return m_list->visualItemRect(m_list->item(row)).center(); }

    // Presses row `from` and drags it; the drag seam drops it on row `to`.
    void dragRow(int from, int to, const std::function<void()>& beforeDrop = {})
    {
        ZRDragExec::setRunner([&](QDrag* drag) {
            if (beforeDrop)
                beforeDrop();
            return dropOn(m_list->viewport(), rowCentre(to), drag->mimeData());
        });
        sendMouse(m_list->viewport(), QEvent::MouseButtonPress, rowCentre(from), Qt::LeftButton);
        sendMouse(m_list->viewport(), QEvent::MouseMove, rowCentre(from) + QPoint(0, 3), Qt::LeftButton);
        sendMouse(m_list->viewport(), QEvent::MouseButtonRelease, rowCentre(from), Qt::NoButton);
        ZRDragExec::setRunner({});
    }

private slots:
    void initTestCase()
    {
        QVERIFY(loadCatalogue());
        openWindows(Windows());
        m_list = m_board->chainList();
    }

    void cleanupTestCase() { closeWindows(); }

    void showsThePresetAsFaces()
    {
        loadPreset();
        QCOMPARE(m_list->objectName(), QStringLiteral("ZRPedalListWidget"));
        const QList<int> categories { ZR_CATEGORY_DISTORTION, ZR_CATEGORY_MODULATION, ZR_CATEGORY_EQ,
                                      ZR_CATEGORY_VOLUME, ZR_CATEGORY_EMPTY_SLOT };
        for (int row = 0; row < m_list->count(); ++row) {
            PedalWidget* face = faceAt(row);
            QVERIFY(face);
            QCOMPARE(face->m_pPedalData->category, categories.at(row));
            QCOMPARE(m_list->item(row)->sizeHint(), QSize(110, 182));
        }
        // The faces share the records of the manager's model.
        QCOMPARE(faceAt(0)->m_pPedalData, m_manager->m_pDeviceData->components.at(0)->data);
        QCOMPARE(faceAt(2)->m_pPedalData, m_manager->m_pDeviceData->components.at(3)->data);
        // The empty slot stands past the whole chain, amplifier included.
        QCOMPARE(faceAt(4)->m_pPedalData->position, 5);
        QLabel* marker = m_board->findChild<QLabel*>(QStringLiteral("ZRStomp"));
        QVERIFY(marker && marker->isVisible());
        QCOMPARE(marker->geometry(), QRect(103, 0, 35, 38));
        QVERIFY(faceAt(0)->findChild<QPushButton*>(QStringLiteral("ZRPedalLED")));
        QVERIFY(faceAt(0)->findChild<ZRPushButton*>(QStringLiteral("ZRPedalSwitch")));
        QVERIFY(!faceAt(1)->m_pOnOffSwitch->isChecked());
    }

    // The empty slot asks for the chooser with the categories the chain lacks; a
    // press on a pedal selects nothing.
    void emptySlotOffersTheMissingCategories()
    {
        loadPreset();
        QMap<int, bool> offered;
        PedalWidget* asking = nullptr;
        const auto connection = connect(m_list, &PedalsListWidget::addEffectClicked, this,
                                        [&](PedalWidget* face, QMap<int, bool>* free) {
                                            asking = face;
                                            offered = *free;
                                        });
        sendMouse(m_list->viewport(), QEvent::MouseButtonPress, rowCentre(4), Qt::LeftButton);
        sendMouse(m_list->viewport(), QEvent::MouseButtonRelease, rowCentre(4), Qt::NoButton);
        disconnect(connection);
        QCOMPARE(asking, faceAt(4));
        const QMap<int, bool> expected { { 2, true }, { 3, true }, { 4, false }, { 7, false }, { 8, false },
                                         { 9, true }, { 10, true }, { 11, true }, { 15, false } };
        QCOMPARE(offered, expected);
        sendMouse(m_list->viewport(), QEvent::MouseButtonPress, rowCentre(0), Qt::LeftButton);
        sendMouse(m_list->viewport(), QEvent::MouseButtonRelease, rowCentre(0), Qt::NoButton);
        QVERIFY(m_list->selectedItems().isEmpty());
    }

    // Each kind of control sends its exact "sp" once per change.
    void controlsSendTheirValues()
    {
        loadPreset();
        const int from = m_device.emu().hostMessageCount();
        ZRFilmStripKnob* tone = control<ZRFilmStripKnob>(0, QStringLiteral("TONE"));
        QVERIFY(tone);
        sendMouse(tone, QEvent::MouseButtonPress, QPoint(5, 10), Qt::LeftButton);
        sendMouse(tone, QEvent::MouseMove, QPoint(5, -30), Qt::LeftButton);
        sendMouse(tone, QEvent::MouseButtonRelease, QPoint(5, -30), Qt::NoButton);
        const int toneValue = tone->value();
        QVERIFY(toneValue > 45);

        ZREQSlider* lowBw = control<ZREQSlider>(2, QStringLiteral("LOW BW"));
        QVERIFY(lowBw);
        sendMouse(lowBw, QEvent::MouseButtonPress, QPoint(2, 5), Qt::LeftButton);
        sendMouse(lowBw, QEvent::MouseMove, QPoint(17, 5), Qt::LeftButton);
        QCOMPARE(lowBw->value(), 2);

        ZRSwitch* tight = control<ZRSwitch>(0, QStringLiteral("LOOSETIGHT"));
        QVERIFY(tight);
        QTest::mouseClick(tight, Qt::LeftButton, Qt::NoModifier, tight->rect().center());
        QTRY_VERIFY(!tight->isChecked());

        ZRSpecialSlider* volume = faceAt(3)->m_pVolumeSlider;
        QVERIFY(volume);
        sendMouse(volume, QEvent::MouseButtonPress, QPoint(5, 50), Qt::LeftButton);
        sendMouse(volume, QEvent::MouseMove, QPoint(5, 59), Qt::LeftButton);
        const int volumeValue = volume->value();
        QVERIFY(volumeValue < 80);

        ZRPushButton* onOff = faceAt(1)->m_pOnOffSwitch;
        QTest::mouseClick(onOff, Qt::LeftButton, Qt::NoModifier, onOff->rect().center());
        QTRY_VERIFY(onOff->isChecked());

        const QStringList expected { QStringLiteral("preset/fxc/0/fx/TONE=%1").arg(toneValue),
                                     QStringLiteral("preset/fxc/3/LOW BW=2"),
                                     QStringLiteral("preset/fxc/0/fx/LOOSETIGHT=0"),
                                     QStringLiteral("preset/fxc/4/VOLUME=%1").arg(volumeValue),
                                     QStringLiteral("preset/fxc/2/ENABLE=1") };
        QTRY_VERIFY_WITH_TIMEOUT(setProperties(from).size() >= expected.size(), 10000);
        settle();
        QStringList sent = setProperties(from);
        sent.sort();
        QStringList want = expected;
        want.sort();
        QCOMPARE(sent, want);
        QCOMPARE(m_device.emu().deviceValue(QStringLiteral("preset/fxc/0/fx/TONE")).asInt(), toneValue);
    }

    // Values changed on the device move the controls and nothing goes back.
    void deviceValuesMoveControlsWithoutEcho()
    {
        loadPreset();
        const int from = m_device.emu().hostMessageCount();
        QVERIFY(m_device.emu().setValueOnDevice(QStringLiteral("preset/fxc/0/fx/FUZZ"), 12));
        QVERIFY(m_device.emu().setValueOnDevice(QStringLiteral("preset/fxc/0/fx/LOOSETIGHT"), 0));
        QVERIFY(m_device.emu().setValueOnDevice(QStringLiteral("preset/fxc/3/MID BW"), 0));
        QVERIFY(m_device.emu().setValueOnDevice(QStringLiteral("preset/fxc/4/VOLUME"), 33));
        QVERIFY(m_device.emu().setValueOnDevice(QStringLiteral("preset/fxc/2/ENABLE"), 1));
        QTRY_VERIFY_WITH_TIMEOUT(faceAt(1)->m_pOnOffSwitch->isChecked(), 5000);
        QCOMPARE(control<ZRFilmStripKnob>(0, QStringLiteral("FUZZ"))->value(), 12);
        QVERIFY(!control<ZRSwitch>(0, QStringLiteral("LOOSETIGHT"))->isChecked());
        QCOMPARE(control<ZREQSlider>(2, QStringLiteral("MID BW"))->value(), 0);
        QCOMPARE(faceAt(3)->m_pVolumeSlider->value(), 33);
        // The shared record took the values too.
        QCOMPARE(control<ZRFilmStripKnob>(0, QStringLiteral("FUZZ"))->m_pParamData->value, 12);
        QTest::qWait(1600); // three pump ticks and the held-back click time
        settle();
        QCOMPARE(setProperties(from), QStringList());
    }

    void pedalDroppedOnPedalReordersTheDevice()
    {
        loadPreset();
        const int from = m_device.emu().hostMessageCount();
        dragRow(2, 0); // the EQ (position 3) onto the fuzz (position 0)
        QCOMPARE(faceAt(0)->m_pPedalData->modelKey, QStringLiteral("EQ"));
        QCOMPARE(faceAt(1)->m_pPedalData->modelKey, QStringLiteral("FUZZALTR"));
        QCOMPARE(m_list->count(), 5);
        settle();
        QCOMPARE(shuffles(from), 1);
        QCOMPARE(deviceChain(), (QStringList { "eq.EQ", "dist.FUZZALTR", "amp.CLEAN 65", "mod.EH PHASR",
                                               "vol.VOLUME" }));
        // The dragged face shows its own picture again, not the empty pedal.
        QVERIFY(!faceAt(0)->m_pPedalImage->styleSheet().contains(QStringLiteral("Empty-pedal")));
        QVERIFY(faceAt(0)->m_pPedalImage->styleSheet().contains(faceAt(0)->picturePath()));
    }

    // While its pedal is dragged away the slot shows an empty pedal: the pedal's
    // own knobs no longer show through, and come back after the drag.
    void aDraggedPedalLeavesAnEmptySlot()
    {
        loadPreset();
        ZRFilmStripKnob* fuzz = control<ZRFilmStripKnob>(0, QStringLiteral("FUZZ"));
        QVERIFY(fuzz);
        const QRect knob = fuzz->geometry().adjusted(2, 2, -2, -2);
        // How much the lightness varies over the knob's place: a drawn knob varies a lot.
        const auto spread = [&knob](const QImage& image) {
            int low = 255, high = 0;
            for (int y = knob.top(); y <= knob.bottom(); ++y)
                for (int x = knob.left(); x <= knob.right(); ++x) {
                    const int l = image.pixelColor(x, y).lightness();
                    low = qMin(low, l);
                    high = qMax(high, l);
                }
            return high - low;
        };
        PedalWidget* face = faceAt(0);
        QVERIFY(spread(face->grab().toImage()) > 40);
        int during = -1;
        dragRow(0, 0, [&] { during = spread(face->grab().toImage()); });
        QVERIFY2(during >= 0 && during <= 10, qPrintable(QString::number(during)));
        QVERIFY(spread(faceAt(0)->grab().toImage()) > 40);
    }

    void dropsOnNothingOrOnItselfChangeNothing()
    {
        loadPreset();
        const int from = m_device.emu().hostMessageCount();
        dragRow(1, 1);
        dragRow(0, 4); // the empty slot
        settle();
        QCOMPARE(shuffles(from), 0);
        QCOMPARE(faceAt(0)->m_pPedalData->modelKey, QStringLiteral("FUZZALTR"));
    }

    // A drop after the device changed the chain is refused once, and the board
    // is rebuilt from the device's chain when the drag is over.
    void dropAfterADeviceChangeIsRefused()
    {
        loadPreset();
        const int from = m_device.emu().hostMessageCount();
        const int rebuilds = m_board->rebuildCount();
        dragRow(2, 0, [this, rebuilds] {
            QVERIFY(m_device.emu().moveBlockOnDevice(4, 3));
            QTRY_VERIFY_WITH_TIMEOUT(m_manager->m_bIsPresetEditedOnDevice, 5000);
            // The newer model waits: no rebuild under a running drag.
            QTest::qWait(700);
            QCOMPARE(m_board->rebuildCount(), rebuilds);
        });
        QTRY_VERIFY_WITH_TIMEOUT(m_board->rebuildCount() > rebuilds, 5000);
        settle();
        QCOMPARE(shuffles(from), 0);
        // The rebuild lays its faces out in turns: the face is judged once it stands.
        const auto modelAt = [this](int row) {
            PedalWidget* face = faceAt(row);
            return face && face->m_pPedalData ? face->m_pPedalData->modelKey : QString();
        };
        QTRY_COMPARE_WITH_TIMEOUT(modelAt(2), QStringLiteral("VOLUME"), 5000);
        QCOMPARE(m_list->count(), 5);
    }

    // Every reorder goes out: the device's echo of the program's own reorder or
    // delete refuses nothing, and neither does a change the device made before
    // the press.
    void everyReorderIsSent()
    {
        loadPreset();
        const int from = m_device.emu().hostMessageCount();
        const auto dragAndSettle = [this](int fromRow, int toRow) {
            // The board is whole and laid out, as it is by the time a hand reaches it.
            QTRY_VERIFY(m_board->isPlaceHolderWidgetAdded() && m_list->item(fromRow)
                        && m_list->itemAt(rowCentre(fromRow)) == m_list->item(fromRow));
            const int rebuilds = m_board->rebuildCount();
            dragRow(fromRow, toRow);
            settle();
            // The echo's re-read redraws the board before the user's next drag.
            QTRY_VERIFY_WITH_TIMEOUT(m_board->rebuildCount() > rebuilds, 5000);
        };
        dragAndSettle(2, 0); // the EQ onto the fuzz
        dragAndSettle(2, 1); // the phaser onto the fuzz
        QCOMPARE(shuffles(from), 2);
        QCOMPARE(deviceChain(), (QStringList { "eq.EQ", "mod.EH PHASR", "dist.FUZZALTR", "amp.CLEAN 65",
                                               "vol.VOLUME" }));
        const int rebuilds = m_board->rebuildCount();
        m_board->onDeletePedalClickedFromPopUp(faceAt(2)); // the fuzz, by the chooser's Delete
        settle();
        QTRY_VERIFY_WITH_TIMEOUT(m_board->rebuildCount() > rebuilds, 5000);
        dragAndSettle(2, 0); // the volume pedal onto the EQ
        QCOMPARE(shuffles(from), 3);
        QCOMPARE(deviceChain(), (QStringList { "vol.VOLUME", "eq.EQ", "mod.EH PHASR", "amp.CLEAN 65" }));
        const int moved = m_board->rebuildCount();
        QVERIFY(m_device.emu().moveBlockOnDevice(0, 1));
        QTRY_VERIFY_WITH_TIMEOUT(m_board->rebuildCount() > moved, 5000);
        dragAndSettle(1, 0); // the volume pedal back onto the EQ
        QCOMPARE(shuffles(from), 4);
        QCOMPARE(deviceChain(), (QStringList { "vol.VOLUME", "eq.EQ", "mod.EH PHASR", "amp.CLEAN 65" }));
        QCOMPARE(faceAt(0)->m_pPedalData->modelKey, QStringLiteral("VOLUME"));
    }

    // The zoomed pedal takes the release of the double click that opened it, and
    // the press of the click outside that closes it. When the pop-up is gone before
    // that click's release arrives (a busy program runs its deferred delete first),
    // the window system has no window left to deliver the release to. The board
    // still follows the device's next selection, and the next on/off click on a
    // face toggles at once.
    void theBoardFollowsAfterTheZoomedPedal()
    {
        loadPreset();
        QWindow* window = m_board->windowHandle();
        PedalWidget* face = faceAt(1);
        QTest::mouseDClick(window, Qt::LeftButton, {}, face->mapTo(m_board, QPoint(55, 120)));
        QTRY_VERIFY(face->m_pZoomedPedal && QApplication::activePopupWidget() == static_cast<QWidget*>(face->m_pZoomedPedal));
        QPointer<QWindow> popUp = face->m_pZoomedPedal->windowHandle();
        QVERIFY(popUp);
        const QPoint outside = popUp->mapFromGlobal(m_board->mapToGlobal(QPoint(700, 100)));
        QTest::mousePress(popUp, Qt::LeftButton, {}, outside);
        QVERIFY(!QApplication::activePopupWidget());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (popUp)
            QTest::mouseRelease(popUp, Qt::LeftButton, {}, outside);

        Json::Value other;
        QVERIFY(ZRJson::parseComplete(std::string(kOtherPreset), other));
        m_device.emu().setUserPreset(41, other);
        QVERIFY(m_device.emu().selectPresetOnDevice(true, 41));
        QTRY_COMPARE_WITH_TIMEOUT(m_list->count(), 3, 3000);
        QCOMPARE(faceAt(0)->m_pPedalData->modelKey, QStringLiteral("AMPDRIVR"));
        settle();

        const int from = m_device.emu().hostMessageCount();
        ZRPushButton* onOff = faceAt(0)->m_pOnOffSwitch;
        QTest::mouseClick(window, Qt::LeftButton, {}, onOff->mapTo(m_board, onOff->rect().center()));
        QTRY_VERIFY_WITH_TIMEOUT(!setProperties(from).isEmpty(), 3000);
        settle();
        QCOMPARE(setProperties(from), QStringList { QStringLiteral("preset/fxc/0/ENABLE=0") });
        QVERIFY(!onOff->isDown());
    }

    // A value the device sets right after its own chain change, when the re-read
    // has come but the board has not been rebuilt yet, reaches the model, the knob
    // after the rebuild, and what an export writes.
    void aDeviceValueRightAfterAChainChangeIsKept()
    {
        loadPreset();
        PedalLayout::m_pTimer->stop();
        const int from = m_device.emu().hostMessageCount();
        QVERIFY(m_device.emu().deleteBlockOnDevice(0)); // the phaser moves from 2 to 1
        QVERIFY(m_device.emu().waitForHostMessage(ZR240Emulator::verbIs(QStringLiteral("rc")), 5000, nullptr, from));
        settle(); // the re-read is answered and the model rebuilt; the faces are the old ones
        QCOMPARE(m_manager->m_pDeviceData->components.size(), 4);
        QSignalSpy heard(m_manager, &ZRCommunicationManager::pedalKnobValueChanged);
        QVERIFY(m_device.emu().setValueOnDevice(QStringLiteral("preset/fxc/1/fx/SPEED"), 77));
        QTRY_COMPARE_WITH_TIMEOUT(heard.count(), 1, 5000);
        PedalLayout::m_pTimer->start();
        QTRY_COMPARE_WITH_TIMEOUT(m_list->count(), 4, 3000);
        QCOMPARE(faceAt(0)->m_pPedalData->modelKey, QStringLiteral("EH PHASR"));
        QCOMPARE(control<ZRFilmStripKnob>(0, QStringLiteral("SPEED"))->value(), 77);
        QCOMPARE(m_manager->prepareToSave(false, false)["fxc"]["1"]["fx"]["SPEED"].asInt(), 77);
        QCOMPARE(m_device.emu().deviceValue(QStringLiteral("preset/fxc/1/fx/SPEED")).asInt(), 77);
    }

    // While a move of ours waits, the device names the fuzz by the place it has
    // there: the fuzz's face shows the device's value, and the model keeps it there.
    void aDeviceValueWhileOurMoveWaitsReachesItsBlock()
    {
        loadPreset();
        int place = -1;
        const QList<ZRComponent*>& chain = m_manager->m_pDeviceData->components;
        for (int i = 0; i < chain.size(); ++i)
            if (chain.at(i)->data->modelKey == QLatin1String("FUZZALTR"))
                place = i;
        QVERIFY(place >= 0 && place < chain.size() - 1);
        const QSharedPointer<stAmpPedalData> fuzz = chain.at(place)->data;
        const auto fuzzTone = [this, &fuzz]() -> ZRFilmStripKnob* {
            for (int row = 0; row < m_list->count(); ++row)
                if (faceAt(row) && faceAt(row)->m_pPedalData == fuzz)
                    return control<ZRFilmStripKnob>(row, QStringLiteral("TONE"));
            return nullptr;
        };
        ZRPumpHold hold;
        m_manager->onPedalShuffled(fuzz, {}, m_manager->askedGeneration()); // the fuzz goes last
        const QString tone = QStringLiteral("preset/fxc/%1/fx/TONE").arg(place);
        QVERIFY(ZRPumpHold::deviceActs(m_device.emu(), [&] { QVERIFY(m_device.emu().setValueOnDevice(tone, 33)); }));
        QTRY_VERIFY_WITH_TIMEOUT(fuzzTone() && fuzzTone()->value() == 33, 5000);
        const Json::Value exported = m_manager->prepareToSave(false, false);
        const std::string last = std::to_string(chain.size() - 1);
        QCOMPARE(exported["fxc"][last]["fx"]["name"].asString(), std::string("dist.FUZZALTR"));
        QCOMPARE(exported["fxc"][last]["fx"]["TONE"].asInt(), 33);
        hold.release();
        settle();
        QCOMPARE(m_device.emu().deviceValue(QStringLiteral("preset/fxc/%1/fx/TONE").arg(last.c_str())).asInt(), 33);
        QCOMPARE(m_manager->prepareToSave(false, false)["fxc"], m_device.emu().currentPreset()["fxc"]);
    }

    // Payloads that did not come from a drag of this window are refused.
    void foreignPayloadsAreRefused()
    {
        loadPreset();
        const int from = m_device.emu().hostMessageCount();
        auto* dragged = static_cast<PedalListWidgetItem*>(m_list->item(2));
        QMimeData mime;
        mime.setData(QStringLiteral("EFFECTPEDAL"), ZRDragTokens::payload(dragged->dragToken()));
        QCOMPARE(dropOn(m_list->viewport(), rowCentre(0), &mime), Qt::IgnoreAction);
        QMimeData stomp;
        stomp.setData(QStringLiteral("STOMP"), QByteArray("not a pixmap"));
        QCOMPARE(dropOn(m_board, QPoint(400, 10), &stomp), Qt::IgnoreAction);
        // A drag of ours whose payload names no live board item moves nothing.
        ZRDragExec::setRunner([&](QDrag*) {
            QMimeData forged;
            forged.setData(QStringLiteral("EFFECTPEDAL"), ZRDragTokens::payload(dragged->dragToken() + 1000));
            return dropOn(m_list->viewport(), rowCentre(0), &forged);
        });
        sendMouse(m_list->viewport(), QEvent::MouseButtonPress, rowCentre(2), Qt::LeftButton);
        sendMouse(m_list->viewport(), QEvent::MouseMove, rowCentre(2), Qt::LeftButton);
        ZRDragExec::setRunner({});
        settle();
        QCOMPARE(shuffles(from), 0);
        QCOMPARE(faceAt(0)->m_pPedalData->modelKey, QStringLiteral("FUZZALTR"));
    }

    void markerDragMovesTheAmplifier_data()
    {
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("position");
        QTest::newRow("less than half a slot") << 57 << 1;
        QTest::newRow("half a slot") << 58 << 2;
        QTest::newRow("two slots") << 174 << 3;
        QTest::newRow("past the start") << -174 << 1;
        QTest::newRow("past the end") << 600 << 1;
    }
    void markerDragMovesTheAmplifier()
    {
        QFETCH(int, dx);
        QFETCH(int, position);
        loadPreset();
        const int from = m_device.emu().hostMessageCount();
        const QPoint press(110, 20);
        ZRDragExec::setRunner([&](QDrag* drag) { return dropOn(m_board, press + QPoint(dx, 0), drag->mimeData()); });
        sendMouse(m_board, QEvent::MouseButtonPress, press, Qt::LeftButton);
        sendMouse(m_board, QEvent::MouseMove, press + QPoint(2, 0), Qt::LeftButton);
        sendMouse(m_board, QEvent::MouseButtonRelease, press, Qt::NoButton);
        ZRDragExec::setRunner({});
        QVERIFY(m_board->ampMarker()->isVisible());
        QCOMPARE(m_board->shownAmpPosition(), position);
        QCOMPARE(m_board->ampMarker()->geometry(), PedalLayout::markerGeometry(position));
        settle();
        QCOMPARE(shuffles(from), position == 1 ? 0 : 1);
        QCOMPARE(deviceChain().indexOf(QStringLiteral("amp.CLEAN 65")), position);
    }

    // A burst of refreshes while the user holds a pedal gives one rebuild after the release.
    void refreshesWaitForTheRelease()
    {
        loadPreset();
        const int rebuilds = m_board->rebuildCount();
        // Through the window system: the board asks it whether a button is held.
        const QPoint at = m_list->viewport()->mapTo(m_board, rowCentre(1));
        QTest::mousePress(m_board->windowHandle(), Qt::LeftButton, {}, at);
        for (int i = 0; i < 5; ++i)
            m_board->onRefreshUI(m_manager->m_pDeviceData, 60);
        QTest::qWait(1200);
        QCOMPARE(m_board->rebuildCount(), rebuilds);
        QTest::mouseRelease(m_board->windowHandle(), Qt::LeftButton, {}, at);
        QTRY_COMPARE_WITH_TIMEOUT(m_board->rebuildCount(), rebuilds + 1, 2000);
        QTest::qWait(700);
        QCOMPARE(m_board->rebuildCount(), rebuilds + 1);
        QCOMPARE(m_list->count(), 5);
        QCOMPARE(m_board->findChildren<PedalWidget*>().size(), 5);
    }

    // A newer model that arrives while a rebuild yields ends that rebuild early, a
    // tick delivered there starts no second one, and the next tick builds it whole.
    void refreshDuringARebuildEndsItEarly()
    {
        loadPreset();
        PedalLayout::m_pTimer->stop();
        m_board->onRefreshUI(m_manager->m_pDeviceData, 60);
        QMetaObject::invokeMethod(m_board, "onTimerCallbackUpdateUI", Qt::QueuedConnection);
        QMetaObject::invokeMethod(
            m_board, [this] { m_board->onRefreshUI(m_manager->m_pDeviceData, 60); }, Qt::QueuedConnection);
        const int rebuilds = m_board->rebuildCount();
        m_board->onTimerCallbackUpdateUI();
        QCOMPARE(m_board->rebuildCount(), rebuilds + 1);
        QCOMPARE(m_list->count(), 0);
        m_board->onTimerCallbackUpdateUI();
        QCOMPARE(m_board->rebuildCount(), rebuilds + 2);
        QCOMPARE(m_list->count(), 5);
        QSet<PedalWidget*> faces;
        for (int row = 0; row < m_list->count(); ++row)
            faces.insert(faceAt(row));
        QCOMPARE(faces.size(), 5);
        PedalLayout::m_pTimer->start();
    }

    // A pedal pressed and then taken off the board (the board emptied under it)
    // starts no drag from the stale press.
    void pressOnARemovedPedalStartsNothing()
    {
        loadPreset();
        int drags = 0;
        ZRDragExec::setRunner([&](QDrag*) {
            ++drags;
            return Qt::IgnoreAction;
        });
        sendMouse(m_list->viewport(), QEvent::MouseButtonPress, rowCentre(1), Qt::LeftButton);
        const QPoint at = rowCentre(1);
        m_board->clearUI();
        sendMouse(m_list->viewport(), QEvent::MouseMove, at, Qt::LeftButton);
        ZRDragExec::setRunner({});
        QCOMPARE(drags, 0);
        QCOMPARE(m_list->count(), 0);
    }

    // Copy takes parameter records of its own: after a device value and a second
    // Copy the knobs are still bound to the live model, a knob turned then writes
    // the live record (and the device), and the copy keeps its copy-time values.
    void copyLeavesTheKnobsOnTheLiveModel()
    {
        loadPreset();
        m_manager->copyDeviceDataForPasting();
        QVERIFY(m_device.emu().setValueOnDevice(QStringLiteral("preset/fxc/0/fx/FUZZ"), 12));
        QTRY_COMPARE_WITH_TIMEOUT(control<ZRFilmStripKnob>(0, QStringLiteral("FUZZ"))->value(), 12, 5000);
        m_manager->copyDeviceDataForPasting(); // frees the first copy
        const QList<stParamData>& live = m_manager->m_pDeviceData->components.at(0)->data->params;
        ZRFilmStripKnob* tone = control<ZRFilmStripKnob>(0, QStringLiteral("TONE"));
        QVERIFY(tone);
        QVERIFY(std::any_of(live.begin(), live.end(), [tone](const stParamData& p) { return &p == tone->m_pParamData; }));
        const int from = m_device.emu().hostMessageCount();
        sendMouse(tone, QEvent::MouseButtonPress, QPoint(5, 10), Qt::LeftButton);
        sendMouse(tone, QEvent::MouseMove, QPoint(5, -30), Qt::LeftButton);
        sendMouse(tone, QEvent::MouseButtonRelease, QPoint(5, -30), Qt::NoButton);
        QVERIFY(tone->value() > 45);
        QCOMPARE(tone->m_pParamData->value, tone->value());
        QTRY_VERIFY_WITH_TIMEOUT(!setProperties(from).isEmpty(), 5000);
        settle();
        QCOMPARE(setProperties(from), QStringList { QStringLiteral("preset/fxc/0/fx/TONE=%1").arg(tone->value()) });
        const Json::Value copy = m_manager->prepareToSave(false, true);
        QCOMPARE(copy["fxc"]["0"]["fx"]["TONE"].asInt(), 45);
        QCOMPARE(copy["fxc"]["0"]["fx"]["FUZZ"].asInt(), 12);
    }

    // An on/off click acts 200 ms after its release. When the device moves a
    // block in that time, the board's tick waits for the click rather than take
    // its button away, and the click acts on the block it touched where that block
    // stands now: it never writes the slot its block has left.
    void aHeldOnOffClickFollowsItsMovedBlock()
    {
        loadPreset();
        PedalLayout::m_pTimer->stop();
        const int from = m_device.emu().hostMessageCount();
        QVERIFY(m_device.emu().moveBlockOnDevice(4, 2)); // the volume pedal to the phaser's place
        QTRY_COMPARE_WITH_TIMEOUT(m_manager->m_pDeviceData->components.at(2)->name, QStringLiteral("vol.VOLUME"), 5000);
        const PedalWidget* phaser = faceAt(1); // still the phaser's face, its block now at 3
        const QPointer<ZRPushButton> onOff = phaser->m_pOnOffSwitch;
        QTest::mouseClick(m_board->windowHandle(), Qt::LeftButton, {}, onOff->mapTo(m_board, onOff->rect().center()));
        QVERIFY(onOff->holdsRelease());
        m_board->onTimerCallbackUpdateUI();
        QCOMPARE(faceAt(1), phaser);
        QTRY_VERIFY(onOff && !onOff->holdsRelease());
        PedalLayout::m_pTimer->start();
        settle();
        QCOMPARE(setProperties(from), QStringList { QStringLiteral("preset/fxc/3/ENABLE=1") });
        // The board shows the moved chain on a later tick of its own.
        const auto shownAt1 = [this] {
            const PedalWidget* face = faceAt(1);
            return face && face->m_pPedalData ? face->m_pPedalData->componentId : QString();
        };
        QTRY_COMPARE_WITH_TIMEOUT(shownAt1(), QStringLiteral("vol.VOLUME"), 5000);
        QCOMPARE(m_device.emu().deviceValue(QStringLiteral("preset/fxc/3/ENABLE")).asInt(), 1);
        QCOMPARE(m_device.emu().deviceValue(QStringLiteral("preset/fxc/2/ENABLE")).asInt(), 1);
    }

    // Picks in the chooser: the volume pedal stays and the preset is not marked
    // edited; a pick into the empty slot adds at the chain's current end and deletes nothing.
    void chooserPicks()
    {
        loadPreset();
        m_manager->resetDirtyFlag();
        settle();
        const int from = m_device.emu().hostMessageCount();
        ZRListWidgetItem chosen(chainRecord(QStringLiteral("DYNACOMP"), -1));
        m_board->updatePedalModelFromPopUp(faceAt(3), &chosen);
        QCOMPARE(faceAt(3)->m_pPedalData->modelKey, QStringLiteral("VOLUME"));
        QVERIFY(!m_manager->m_pDeviceData->isDirty);

        faceAt(4)->m_pPedalData->position = 2; // stale: the chain has grown since the slot was made
        m_board->updatePedalModelFromPopUp(faceAt(4), &chosen);
        settle();
        QCOMPARE(deviceChain(), (QStringList { "dist.FUZZALTR", "amp.CLEAN 65", "mod.EH PHASR", "eq.EQ", "vol.VOLUME",
                                               "cmpr.DYNACOMP" }));
        QCOMPARE(m_device.emu().hostMessagesMatching(ZR240Emulator::verbIs(QStringLiteral("dc")), from).size(), 0);
        // The chooser's record is the catalogue's and stays untouched.
        QCOMPARE(chosen.m_pPedalData->position, -1);
    }

    // A face whose model changes in place (a chooser pick, a drop) paints only
    // what a face built afresh paints: nothing in a narrow wah's 20 px margin,
    // nothing behind the text of a harmonizer's name labels.
    void modelChangedInPlacePaintsNoSecondPicture()
    {
        loadPreset();
        const auto bare = [](QWidget* widget, QPoint at) { return widget->grab().toImage().pixelColor(at).alpha() == 0; };
        const auto labelsBare = [&bare](PedalWidget* face) {
            const QList<QLabel*> labels { face->m_pAmountLabel, face->m_pKeyLabel, face->m_pScaleLabel };
            for (QLabel* label : labels)
                if (!label || !bare(label, QPoint(0, 0)))
                    return false;
            return true;
        };
        ZRListWidgetItem wah(chainRecord(QStringLiteral("FATWAH"), -1));
        m_board->updatePedalModelFromPopUp(faceAt(4), &wah);
        QCOMPARE(faceAt(4)->m_pPedalData->modelKey, QStringLiteral("FATWAH"));
        QVERIFY(bare(faceAt(4), QPoint(5, 90)));
        QVERIFY(!bare(faceAt(4), QPoint(55, 90)));

        ZRListWidgetItem harmony(chainRecord(QStringLiteral("HARMONY"), -1));
        m_board->updatePedalModelFromPopUp(faceAt(1), &harmony);
        QCOMPARE(faceAt(1)->m_pPedalData->modelKey, QStringLiteral("HARMONY"));
        QVERIFY(labelsBare(faceAt(1)));
        dragRow(1, 0);
        QCOMPARE(faceAt(0)->m_pPedalData->modelKey, QStringLiteral("HARMONY"));
        QVERIFY(labelsBare(faceAt(0)));
        settle();
    }
};

QTEST_MAIN(tst_PedalLayout)
#include "tst_pedallayout.moc"
