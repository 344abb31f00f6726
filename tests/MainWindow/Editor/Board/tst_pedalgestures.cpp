// ctest-timeout: 300
// A gesture is bound to the block it touched and the preset the board showed: for
// each kind of gesture on the board, the device acts between its press and its
// release, and the test checks the wire, the device's edit buffer and the model.
// ctest-part: gestureBoundToItsBlock/4 device gui
// ctest-labels: gui
#include "stamppedaldata.h"
#include "pedallayout.h"
#include "pedallistwidgetitem.h"
#include "pedalslistwidget.h"
#include "pedalwidget.h"
#include "zrchainnoteforms.h"
#include "zrdragexec.h"
#include "zreqslider.h"
#include "zrfilmstripknob.h"
#include "zrlistwidgetitem.h"
#include "zrpedalzoomedwidget.h"
#include "zrpushbutton.h"
#include "zrswitch.h"
#include "zrcommunicationmanager.h"
#include "zrsharedflags.h"
#include "zrdevicefixture.h"
#include "../zrboarddevice.h"
#include "../zreditorfixture.h"
#include "../zrboardevents.h"
#include "zrtestenv.h"

#include <QDrag>
#include <QMimeData>
#include <QPointer>
#include <QtTest>

#include <functional>

using namespace ZREditorFixture;

namespace {
enum Act { DeleteBefore, MoveIt, SelectOther, SetItsValue, ChangeModel, Unplug, AddBefore };
} // namespace

using ZRBoardEvents::dropOn;
using ZRBoardEvents::sendMouse;

Q_DECLARE_METATYPE(Act)

class tst_PedalGestures : public QObject, private ZRBoardDevice
{
    Q_OBJECT

    // The faces the board shows for the model's chain, the empty slot included.
    int boardRowsForTheModel() const
    {
        int rows = 1;
        for (const ZRComponent* component : m_manager->m_pDeviceData->components)
            rows += component->data->category == ZR_CATEGORY_AMPLIFIER ? 0 : 1;
        return rows;
    }

    // A button clicks a moment after its release (a double click is one click).
    // The board's tick comes in that moment, with the device's chain change waiting
    // for it: the board waits for the click rather than take the button away. The
    // click is made before the wire is read.
    void clickMade(ZRPushButton* button)
    {
        const QPointer<ZRPushButton> held = button;
        QVERIFY(held && held->holdsRelease());
        m_board->onTimerCallbackUpdateUI();
        QTRY_VERIFY(!held || !held->holdsRelease());
    }

    template <typename T>
    static T* control(QWidget* face, const QString& key)
    {
        for (T* c : face->findChildren<T*>())
            if (c->m_pParamData && c->m_pParamData->key == key)
                return c;
        return nullptr;
    }

    // The device does `act` to the block at `position` (the one the gesture touched).
    void deviceActs(Act act, int position, const QString& valuePath)
    {
        switch (act) {
        case DeleteBefore:
            QVERIFY(m_device.emu().deleteBlockOnDevice(0));
            QTRY_COMPARE_WITH_TIMEOUT(m_manager->m_pDeviceData->components.size(), 4, 5000);
            break;
        case MoveIt: {
            const quint64 before = m_manager->chainVersion();
            QVERIFY(m_device.emu().moveBlockOnDevice(position, 4));
            QTRY_VERIFY_WITH_TIMEOUT(m_manager->chainVersion() > before, 5000);
            break;
        }
        case SelectOther:
            m_device.emu().setUserPreset(41, parse(ZRBoardPresets::kOther));
            QVERIFY(m_device.emu().selectPresetOnDevice(true, 41));
            QTRY_COMPARE_WITH_TIMEOUT(m_manager->m_pDeviceData->presetName, QStringLiteral("Other"), 5000);
            break;
        case SetItsValue: {
            QSignalSpy heard(m_manager, &ZRCommunicationManager::pedalKnobValueChanged);
            QVERIFY(m_device.emu().setValueOnDevice(valuePath, 0));
            QTRY_COMPARE_WITH_TIMEOUT(heard.count(), 1, 5000);
            break;
        }
        case ChangeModel: {
            // The fuzz's block becomes a screamer; the slider's EQ has no other model,
            // so its row sees the fuzz beside it change.
            QVERIFY(m_device.emu().changeModelOnDevice(1, QStringLiteral("dist.SCREAMER")));
            QTRY_COMPARE_WITH_TIMEOUT(m_manager->m_pDeviceData->components.at(1)->data->modelKey,
                                      QStringLiteral("SCREAMER"), 5000);
            break;
        }
        case Unplug:
            m_device.emu().unplug();
            QTRY_VERIFY_WITH_TIMEOUT(!ZRCommunicationManager::isPortOpen(), 8000);
            break;
        case AddBefore:
            QVERIFY(m_device.emu().addBlockOnDevice(0, QStringLiteral("dly.ANALOG")));
            QTRY_COMPARE_WITH_TIMEOUT(m_manager->m_pDeviceData->components.size(), 6, 5000);
            break;
        }
    }

    // Every parameter of the model holds what the device's edit buffer holds.
    void modelMatchesTheDevice()
    {
        const ZRDeviceData& model = *m_manager->m_pDeviceData;
        const Json::Value chain = m_device.emu().currentPreset()["fxc"];
        QCOMPARE(int(chain.size()), model.components.size());
        for (const ZRComponent* component : model.components) {
            for (const stParamData& param : component->data->params) {
                const Json::Value onDevice = m_device.emu().deviceValue(param.fullAddress);
                if (onDevice.isInt())
                    QVERIFY2(onDevice.asInt() == param.value, qPrintable(param.fullAddress));
            }
        }
    }

    void setChainNotePath(ZREmu::ChainNotePath path, ZREmu::EchoTiming timing = ZREmu::EchoTiming::WithAnswer)
    {
        ZREmu::DeviceOptions options = m_device.emu().deviceOptions();
        options.chainNotePath = path;
        options.echoTiming = timing;
        m_device.emu().setDeviceOptions(options);
    }

private slots:
    void initTestCase() { start(); }
    void cleanupTestCase() { stop(); }
    void cleanup() { setChainNotePath(ZREmu::ChainNotePath::Drawn); }

    void gestureBoundToItsBlock_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<Act>("act");
        // What goes out: "" for nothing, else the start of the one edit sent.
        QTest::addColumn<QString>("sent");
        const struct
        {
            const char* name;
            Act act;
        } acts[] = { { "delete a block before it", DeleteBefore },
                     { "move it", MoveIt },
                     { "select another preset", SelectOther },
                     { "set one of its values", SetItsValue },
                     { "change its model", ChangeModel },
                     { "unplug", Unplug },
                     { "add a block before it", AddBefore } };
        const struct
        {
            const char* gesture;
            // The edit at each act, in the order of `acts`.
            const char* sent[7];
        } rows[] = {
            { "knob drag",
              { R"(["sp","preset/fxc/0/fx/TONE",)", R"(["sp","preset/fxc/4/fx/TONE",)", "",
                R"(["sp","preset/fxc/1/fx/TONE",)", "", "", R"(["sp","preset/fxc/2/fx/TONE",)" } },
            { "on/off",
              { R"(["sp","preset/fxc/0/ENABLE",0])", R"(["sp","preset/fxc/4/ENABLE",0])", "",
                R"(["sp","preset/fxc/1/ENABLE",)", "", "", R"(["sp","preset/fxc/2/ENABLE",0])" } },
            { "switch",
              { R"(["sp","preset/fxc/0/fx/LOOSETIGHT",0])", R"(["sp","preset/fxc/4/fx/LOOSETIGHT",0])", "",
                R"(["sp","preset/fxc/1/fx/LOOSETIGHT",)", "", "", R"(["sp","preset/fxc/2/fx/LOOSETIGHT",0])" } },
            { "slider",
              { R"(["sp","preset/fxc/2/LOW BW",2])", R"(["sp","preset/fxc/4/LOW BW",2])", "",
                R"(["sp","preset/fxc/3/LOW BW",2])", R"(["sp","preset/fxc/3/LOW BW",2])", "",
                R"(["sp","preset/fxc/4/LOW BW",2])" } },
            // A chain change or another preset closes the zoomed pedal: the drag ends there.
            { "zoomed knob", { "", "", "", R"(["sp","preset/fxc/1/fx/TONE",)", "", "", "" } },
            { "chooser pick",
              { R"(["ssc","preset/fxc/0",{"fx":{"name":"dist.AMPDRIVR"}}])",
                R"(["ssc","preset/fxc/4",{"fx":{"name":"dist.AMPDRIVR"}}])", "",
                R"(["ssc","preset/fxc/1",{"fx":{"name":"dist.AMPDRIVR"}}])", "", "",
                R"(["ssc","preset/fxc/2",{"fx":{"name":"dist.AMPDRIVR"}}])" } },
            // A drop after the device changed the chain or the preset moves nothing.
            { "drag to reorder", { "", "", "", R"(["shc","preset/fxc",[1,0,2,3,4]])", "", "", "" } },
        };
        // The plain chain notification's path: drawn, and for the device's chain acts
        // each form, its component path naming any place.
        QTest::addColumn<int>("path");
        // When the device tells what a chain edit or a model pick did (ZREmu::EchoTiming).
        QTest::addColumn<int>("timing");
        const int withAnswer = int(ZREmu::EchoTiming::WithAnswer);
        quint32 seed = 0;
        for (const auto& row : rows) {
            for (int a = 0; a < 7; ++a) {
                QTest::addRow("%s, %s", row.gesture, acts[a].name)
                    << QString::fromLatin1(row.gesture) << acts[a].act << QString::fromLatin1(row.sent[a])
                    << int(ZREmu::ChainNotePath::Drawn) << withAnswer;
                const QLatin1String gesture(row.gesture);
                if (gesture == QLatin1String("chooser pick") || gesture == QLatin1String("drag to reorder")) {
                    const quint32 drawn = seed++;
                    for (const auto timing : { ZREmu::EchoTiming::Late, ZREmu::EchoTiming::Early }) {
                        const bool late = timing == ZREmu::EchoTiming::Late;
                        if (ZRTest::kSlowBuild > 1 && late != (drawn % 2 == 0))
                            continue;
                        const QString seedName =
                            ZRTest::kSlowBuild > 1 ? QStringLiteral(" (seed %1)").arg(drawn) : QString();
                        QTest::addRow("%s, %s, echo %s%s", row.gesture, acts[a].name, late ? "late" : "early",
                                      qPrintable(seedName))
                            << QString::fromLatin1(row.gesture) << acts[a].act << QString::fromLatin1(row.sent[a])
                            << int(ZREmu::ChainNotePath::Drawn) << int(timing);
                    }
                }
                if (acts[a].act != DeleteBefore && acts[a].act != MoveIt && acts[a].act != AddBefore)
                    continue;
                for (const ZRTest::ChainNoteForm& form : ZRTest::chainNoteForms(seed++))
                    QTest::addRow("%s, %s, %s", row.gesture, acts[a].name, qPrintable(form.name))
                        << QString::fromLatin1(row.gesture) << acts[a].act << QString::fromLatin1(row.sent[a])
                        << int(form.path) << withAnswer;
            }
        }
    }

    void gestureBoundToItsBlock()
    {
        QFETCH(QString, gesture);
        QFETCH(Act, act);
        QFETCH(QString, sent);
        QFETCH(int, path);
        QFETCH(int, timing);
        setChainNotePath(ZREmu::ChainNotePath(path), ZREmu::EchoTiming(timing));
        loadPreset();
        QWindow* window = m_board->windowHandle();
        const bool slider = gesture == QLatin1String("slider");
        const int position = slider ? 3 : 1;
        PedalWidget* face = faceAt(slider ? 2 : 1);
        const QString base = QStringLiteral("preset/fxc/%1").arg(position);
        const int from = m_device.emu().hostMessageCount();
        // The board waits while a button is held; the chooser and the drag hold it still too.
        PedalLayout::m_pTimer->stop();

        if (gesture == QLatin1String("knob drag")) {
            ZRFilmStripKnob* knob = control<ZRFilmStripKnob>(face, QStringLiteral("TONE"));
            QVERIFY(knob);
            const QPoint at = knob->mapTo(m_board, QPoint(5, 10));
            QTest::mousePress(window, Qt::LeftButton, {}, at);
            deviceActs(act, position, base + QStringLiteral("/fx/TONE"));
            if (knob) {
                sendMouse(knob, QEvent::MouseMove, QPoint(5, -30), Qt::LeftButton);
                sendMouse(knob, QEvent::MouseButtonRelease, QPoint(5, -30), Qt::NoButton);
            }
            QTest::mouseRelease(window, Qt::LeftButton, {}, at - QPoint(0, 40));
        } else if (gesture == QLatin1String("on/off")) {
            ZRPushButton* onOff = face->m_pOnOffSwitch;
            const QPoint at = onOff->mapTo(m_board, onOff->rect().center());
            QTest::mousePress(window, Qt::LeftButton, {}, at);
            deviceActs(act, position, base + QStringLiteral("/ENABLE"));
            // The held switch shows the device's value before the release, so the click
            // toggles what the user sees (on a slow build the face's update came later).
            QTest::mouseRelease(window, Qt::LeftButton, {}, at);
            clickMade(onOff);
        } else if (gesture == QLatin1String("switch")) {
            ZRSwitch* toggle = control<ZRSwitch>(face, QStringLiteral("LOOSETIGHT"));
            QVERIFY(toggle);
            const QPoint at = toggle->mapTo(m_board, toggle->rect().center());
            QTest::mousePress(window, Qt::LeftButton, {}, at);
            deviceActs(act, position, base + QStringLiteral("/fx/LOOSETIGHT"));
            QTest::mouseRelease(window, Qt::LeftButton, {}, at);
            clickMade(toggle);
        } else if (gesture == QLatin1String("slider")) {
            QPointer<ZREQSlider> lowBw = control<ZREQSlider>(face, QStringLiteral("LOW BW"));
            QVERIFY(lowBw);
            sendMouse(lowBw, QEvent::MouseButtonPress, QPoint(2, 5), Qt::LeftButton);
            deviceActs(act, position, base + QStringLiteral("/LOW BW"));
            if (lowBw) {
                sendMouse(lowBw, QEvent::MouseMove, QPoint(17, 5), Qt::LeftButton);
                sendMouse(lowBw, QEvent::MouseButtonRelease, QPoint(17, 5), Qt::NoButton);
            }
        } else if (gesture == QLatin1String("zoomed knob")) {
            QTest::mouseDClick(window, Qt::LeftButton, {}, face->mapTo(m_board, QPoint(55, 120)));
            QTRY_VERIFY(face->m_pZoomedPedal && face->m_pZoomedPedal->isVisible());
            QPointer<ZRFilmStripKnob> knob = control<ZRFilmStripKnob>(face->m_pZoomedPedal, QStringLiteral("TONE"));
            QVERIFY(knob);
            const QPoint press = knob->rect().center();
            QPointer<QWindow> popUp = face->m_pZoomedPedal->windowHandle();
            const QPoint at = knob->mapTo(face->m_pZoomedPedal, press);
            QTest::mousePress(popUp, Qt::LeftButton, {}, at);
            deviceActs(act, position, base + QStringLiteral("/fx/TONE"));
            if (knob)
                sendMouse(knob, QEvent::MouseMove, press - QPoint(0, 40), Qt::LeftButton);
            if (popUp)
                QTest::mouseRelease(popUp, Qt::LeftButton, {}, at - QPoint(0, 40));
            if (face->m_pZoomedPedal)
                face->m_pZoomedPedal->hide();
        } else if (gesture == QLatin1String("chooser pick")) {
            QPointer<PedalWidget> picked = face;
            deviceActs(act, position, base + QStringLiteral("/fx/TONE"));
            ZRListWidgetItem chosen(chainRecord(QStringLiteral("AMPDRIVR"), -1));
            if (picked)
                m_board->updatePedalModelFromPopUp(picked, &chosen);
        } else if (gesture == QLatin1String("drag to reorder")) {
            const QPoint fuzz = m_list->visualItemRect(m_list->item(1)).center();
            const QPoint phaser = m_list->visualItemRect(m_list->item(0)).center();
            ZRDragExec::setRunner([&](QDrag* drag) {
                deviceActs(act, position, base + QStringLiteral("/fx/TONE"));
                return dropOn(m_list->viewport(), phaser, drag->mimeData());
            });
            sendMouse(m_list->viewport(), QEvent::MouseButtonPress, fuzz, Qt::LeftButton);
            sendMouse(m_list->viewport(), QEvent::MouseMove, fuzz + QPoint(0, 3), Qt::LeftButton);
            sendMouse(m_list->viewport(), QEvent::MouseButtonRelease, fuzz, Qt::NoButton);
            ZRDragExec::setRunner({});
        }
        // After a pick the board is slow: it rebuilds only once the device answered
        // everything, the re-read its own chain change asked for included, so the
        // model alone has to follow the device.
        const bool slowBoard = gesture == QLatin1String("chooser pick") && act != Unplug;
        if (!slowBoard)
            PedalLayout::m_pTimer->start();

        if (act == Unplug) {
            // Nothing reaches the device, then or once it is back.
            plugBackIn();
            settle();
            QCOMPARE(editsSince(from), QStringList());
            return;
        }
        settle();
        if (slowBoard) {
            modelMatchesTheDevice();
            PedalLayout::m_pTimer->start();
        }
        // Wait until the board shows the device's chain again, as the user sees it.
        QTRY_VERIFY_WITH_TIMEOUT(m_board->isPlaceHolderWidgetAdded()
                                     && m_list->count() == boardRowsForTheModel(),
                                 5000);
        settle();
        const QStringList edits = editsSince(from);
        // A device that says only that its chain changed leaves the zoomed pedal open
        // until the chain is read again: the drag then ends on its block where it now is.
        if (gesture == QLatin1String("zoomed knob") && act == MoveIt && !edits.isEmpty()) {
            QCOMPARE(edits.size(), 1);
            QVERIFY2(edits.first().startsWith(QLatin1String(R"(["sp","preset/fxc/4/fx/TONE",)")), qPrintable(edits.first()));
        } else if (sent.isEmpty()) {
            QCOMPARE(edits, QStringList());
        } else {
            QCOMPARE(edits.size(), 1);
            QVERIFY2(edits.first().startsWith(sent), qPrintable(edits.first()));
        }
        modelMatchesTheDevice();
    }

    // The device refuses a held knob's value; the re-read that follows arrives while
    // the knob is still held. Moved on or released where it stood, the model ends
    // with what the device holds, and the knob shows it.
    void aKnobHeldThroughARefusalsReread_data()
    {
        QTest::addColumn<int>("movedAfter");
        QTest::newRow("released where it stood") << 0;
        QTest::newRow("moved on, then released") << 20;
        QTest::newRow("moved back to the refused value") << -1;
    }
    void aKnobHeldThroughARefusalsReread()
    {
        QFETCH(int, movedAfter);
        loadPreset();
        PedalWidget* face = faceAt(1);
        QPointer<ZRFilmStripKnob> knob = control<ZRFilmStripKnob>(face, QStringLiteral("TONE"));
        QVERIFY(knob);
        const QString address = QStringLiteral("preset/fxc/1/fx/TONE");
        const int before = m_device.emu().deviceValue(address).asInt();
        QWindow* window = m_board->windowHandle();
        const QPoint at = knob->mapTo(m_board, QPoint(5, 10));
        m_device.emu().addFault({ ZR240Fault::Refuse, QStringLiteral("sp"), address, 0, 1 });
        const int from = m_device.emu().hostMessageCount();
        QTest::mousePress(window, Qt::LeftButton, {}, at);
        sendMouse(knob, QEvent::MouseMove, QPoint(5, -20), Qt::LeftButton);
        const int refused = knob->value();
        QVERIFY(refused != before);
        // The refusal, then the re-read it asks for, answered while the knob is held.
        QVERIFY(m_device.emu().waitForHostMessage(ZR240Emulator::verbAndPath(QStringLiteral("rc"),
                                                                             QStringLiteral("preset")),
                                                  5000, nullptr, from));
        settle();
        // The board waits for the hand: the re-read's rebuild comes after the release.
        const int rebuilds = m_board->rebuildCount();
        QVERIFY(knob);
        if (movedAfter > 0)
            sendMouse(knob, QEvent::MouseMove, QPoint(5, -20 - movedAfter), Qt::LeftButton);
        else if (movedAfter < 0)
            sendMouse(knob, QEvent::MouseMove, QPoint(5, -19), Qt::LeftButton);
        if (movedAfter < 0 && knob)
            sendMouse(knob, QEvent::MouseMove, QPoint(5, -20), Qt::LeftButton);
        if (knob)
            sendMouse(knob, QEvent::MouseButtonRelease, knob->mapFromGlobal(QCursor::pos()), Qt::NoButton);
        QTest::mouseRelease(window, Qt::LeftButton, {}, at - QPoint(0, 30));
        settle();
        QTRY_VERIFY_WITH_TIMEOUT(m_board->rebuildCount() > rebuilds && m_board->isPlaceHolderWidgetAdded()
                                     && m_list->count() == boardRowsForTheModel(),
                                 5000);
        settle();
        modelMatchesTheDevice();
        ZRFilmStripKnob* shown = control<ZRFilmStripKnob>(faceAt(1), QStringLiteral("TONE"));
        QVERIFY(shown);
        QTRY_COMPARE(shown->value(), m_device.emu().deviceValue(address).asInt());
    }
};

QTEST_MAIN(tst_PedalGestures)
#include "tst_pedalgestures.moc"
