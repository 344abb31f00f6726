// ctest-timeout: 400
// An edit the user made on the board is resolved when it goes out, not when it was
// made: each operation is done through the window with the pump held, the device
// then acts (or is unplugged) before the request is sent, and the test checks the
// wire against the device's chain by block identity, and the model against the device.
// When the device acts before the press instead, the board shows its chain first and
// the edit belongs to whichever block the hand then finds at the fuzz's place.
// ctest-part: eachViewEditReachesItsBlockOrNothing/6 device gui
// ctest-labels: gui
#include "zrchainnoteforms.h"
#include "zrdragexec.h"
#include "zreqslider.h"
#include "zrfilmstripknob.h"
#include "zrlistwidgetitem.h"
#include "zrpumphold.h"
#include "../zrboarddevice.h"
#include "../zrboardevents.h"

#include <QDrag>
#include <QMimeData>
#include <QPointer>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>

using ZREditorFixture::chainRecord;
using ZRBoardEvents::dropOn;
using ZRBoardEvents::sendMouse;

namespace {
// What the views ask of the manager, each made by hand through the board's window.
enum class ViewOp { KnobDrag, Wheel, Key, ChooserPick, Delete, DragReorder };
const char* const kOpNames[] = { "knob drag", "wheel", "key", "chooser pick", "delete", "drag to reorder" };
constexpr int kOpCount = int(ViewOp::DragReorder) + 1;

// What the device does after the user's act and before the pump sends it.
enum class Act { AddBefore, DeleteBefore, DeleteItself, Move, Remodel, SelectOther, Unplug };
const char* const kActNames[] = { "a block added before it", "a block deleted before it", "the block itself deleted",
                                  "moved to the end", "re-modelled", "another preset selected", "unplugged" };
constexpr int kActCount = int(Act::Unplug) + 1;

// When the device acts: between the user's release and the wire, or before the press.
enum class Stretch { AtSend, BeforePress };
const char* const kStretchNames[] = { "", ", before the press" };
constexpr int kStretchCount = int(Stretch::BeforePress) + 1;

// The device's chain notifications say only their verb (its own form: the path
// "preset/fxc", "preset" or a component path naming any place), or name the place,
// the block and the order as well. Whatever the form, an edit waiting in the queue
// when the notification comes waits for a read of the chain; before the press the
// board shows the device's chain either way. Those rows run in each form.
bool formsDiffer(Act act, Stretch stretch)
{
    return stretch == Stretch::AtSend
        && (act == Act::AddBefore || act == Act::DeleteBefore || act == Act::DeleteItself || act == Act::Move);
}
} // namespace

// The fuzz (block 1) is the block every row edits when the device acts at send;
// before the press it is the block the board then shows at the fuzz's place.
class tst_BoardEditsAtSend : public QObject, private ZRBoardDevice
{
    Q_OBJECT

    ZR240Emulator& emu() { return m_device.emu(); }

    // Where the hand goes: the face at the fuzz's place (board row 1) and the control
    // it turns there; the points stay where they were when the face has gone.
    struct Place {
        QPointer<PedalWidget> face;
        QPointer<QWidget> control;
        QString key;
        QPoint atControl, atFace, row, rowBefore;
    };

    // The fuzz's tone knob, or else the face's first knob that shows, or else its EQ slider.
    static void findControl(PedalWidget* face, Place& place)
    {
        const auto take = [&place](QWidget* control, const stParamData* param) {
            place.control = control;
            place.key = param->key;
        };
        const QList<ZRFilmStripKnob*> knobs = face->findChildren<ZRFilmStripKnob*>();
        for (ZRFilmStripKnob* knob : knobs)
            if (knob->m_pParamData && knob->m_pParamData->key == QLatin1String("TONE"))
                return take(knob, knob->m_pParamData);
        for (ZRFilmStripKnob* knob : knobs)
            if (knob->m_pParamData && knob->isVisible() && !knob->size().isEmpty())
                return take(knob, knob->m_pParamData);
        for (ZREQSlider* slider : face->findChildren<ZREQSlider*>())
            if (slider->m_pParamData && slider->isVisible() && !slider->size().isEmpty())
                return take(slider, slider->m_pParamData);
    }

    // The board as the hand finds it now; `before` keeps the points of a place that went.
    Place placeNow(const Place& before = {}) const
    {
        Place place = before;
        place.face = nullptr;
        place.control = nullptr;
        place.key.clear();
        if (m_list->count() < 2)
            return place;
        PedalWidget* face = faceAt(1);
        if (!face || !face->m_pPedalData || face->m_pPedalData->category == ZR_CATEGORY_EMPTY_SLOT)
            return place;
        place.face = face;
        findControl(face, place);
        if (place.control)
            place.atControl = place.control->mapTo(m_board, place.control->rect().center());
        place.atFace = face->mapTo(m_board, QPoint(55, 150));
        place.row = m_list->visualItemRect(m_list->item(1)).center();
        place.rowBefore = m_list->visualItemRect(m_list->item(0)).center();
        return place;
    }

    // A model of the face's own kind other than the fuzz's and the screamer's.
    static QString otherModel(const PedalWidget* face)
    {
        return face->m_pPedalData->componentId.startsWith(QLatin1String("mod.")) ? QStringLiteral("RINGMOD")
                                                                                   : QStringLiteral("AMPDRIVR");
    }

    // The user's act, whole (press to release), through the board's window at `place`.
    void userActs(ViewOp op, const Place& place)
    {
        QWindow* window = m_board->windowHandle();
        // The face may be built anew under the hand (the device acted before the press).
        const QPointer<QWidget> control = place.control;
        switch (op) {
        case ViewOp::KnobDrag:
            QTest::mousePress(window, Qt::LeftButton, {}, place.atControl);
            if (control)
                sendMouse(control, QEvent::MouseMove, control->rect().center() - QPoint(0, 30), Qt::LeftButton);
            QTest::mouseRelease(window, Qt::LeftButton, {}, place.atControl - QPoint(0, 30));
            break;
        case ViewOp::Wheel: {
            QWheelEvent wheel(place.atControl, m_board->mapToGlobal(place.atControl), QPoint(), QPoint(0, 120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QGuiApplication::sendEvent(window, &wheel);
            break;
        }
        case ViewOp::Key:
            // Keys go to the active window's focus (on an X server without a window
            // manager the board is active only once asked).
            m_board->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(m_board));
            QTest::mouseClick(window, Qt::LeftButton, {}, place.atControl);
            // A face built anew under the hand took the click with it: the hand clicks
            // again on what it then finds at that place.
            if (!control && m_board->childAt(place.atControl))
                QTest::mouseClick(window, Qt::LeftButton, {}, place.atControl);
            QTRY_VERIFY(!control || control->hasFocus());
            QTest::keyClick(window, Qt::Key_Up);
            break;
        case ViewOp::ChooserPick:
        case ViewOp::Delete: {
            // The right button opens the chooser for the face; the chooser then asks the board.
            QTest::mouseClick(window, Qt::RightButton, {}, place.atFace);
            // The chooser's pop-up takes the pointer off the board before anything is picked.
            QTest::mouseMove(window, QPoint(m_board->width() - 2, 2));
            if (!place.face)
                break;
            ZRListWidgetItem chosen(chainRecord(otherModel(place.face), -1));
            if (op == ViewOp::ChooserPick)
                m_board->updatePedalModelFromPopUp(place.face, &chosen);
            else
                m_board->onDeletePedalClickedFromPopUp(place.face);
            break;
        }
        case ViewOp::DragReorder: {
            // The face dropped on the one before it: before that one.
            const QPoint target = place.rowBefore;
            ZRDragExec::setRunner([&](QDrag* drag) { return dropOn(m_list->viewport(), target, drag->mimeData()); });
            sendMouse(m_list->viewport(), QEvent::MouseButtonPress, place.row, Qt::LeftButton);
            sendMouse(m_list->viewport(), QEvent::MouseMove, place.row + QPoint(0, 3), Qt::LeftButton);
            sendMouse(m_list->viewport(), QEvent::MouseButtonRelease, place.row, Qt::NoButton);
            ZRDragExec::setRunner({});
            break;
        }
        }
    }

    // The device's chain, block for block, by component ("dist.FUZZALTR").
    QStringList deviceChain()
    {
        const Json::Value chain = emu().currentPreset()["fxc"];
        QStringList out;
        for (int i = 0; i < int(chain.size()); ++i) {
            const Json::Value& block = chain[std::to_string(i)];
            const Json::Value& name = block.isMember("fx") ? block["fx"]["name"] : block["name"];
            out << QString::fromStdString(name.asString());
        }
        return out;
    }

    // The device's blocks the board shows a face for, by position: the amplifier has none.
    QVector<int> boardPositions()
    {
        const QStringList chain = deviceChain();
        QVector<int> out;
        for (int i = 0; i < chain.size(); ++i)
            if (!chain.at(i).startsWith(QLatin1String("amp.")))
                out << i;
        return out;
    }

    // The board shows the device's chain: a face per block but the amplifier, model
    // for model, and the empty slot after them, with no newer model waiting to be shown
    // (the board would build its faces anew under the hand).
    bool boardShowsTheDevice()
    {
        const QStringList chain = deviceChain();
        const QVector<int> positions = boardPositions();
        if (m_board->refreshPending() || m_list->count() != positions.size() + 1
            || !m_board->isPlaceHolderWidgetAdded())
            return false;
        for (int row = 0; row < positions.size(); ++row) {
            PedalWidget* face = faceAt(row);
            if (!face || !face->m_pPedalData || face->m_pPedalData->componentId != chain.at(positions.at(row)))
                return false;
        }
        return true;
    }

    void deviceActs(Act act)
    {
        const quint64 version = m_manager->chainVersion();
        const quint64 generation = m_manager->editBufferGeneration();
        switch (act) {
        case Act::AddBefore: QVERIFY(emu().addBlockOnDevice(0, QStringLiteral("dly.ANALOG"))); break;
        case Act::DeleteBefore: QVERIFY(emu().deleteBlockOnDevice(0)); break;
        case Act::DeleteItself: QVERIFY(emu().deleteBlockOnDevice(1)); break;
        case Act::Move: QVERIFY(emu().moveBlockOnDevice(1, 4)); break;
        case Act::Remodel: QVERIFY(emu().changeModelOnDevice(1, QStringLiteral("dist.SCREAMER"))); break;
        case Act::SelectOther:
            emu().setUserPreset(41, ZREditorFixture::parse(ZRBoardPresets::kOther));
            QVERIFY(emu().selectPresetOnDevice(true, 41));
            break;
        case Act::Unplug:
            emu().unplug();
            QTRY_VERIFY_WITH_TIMEOUT(!ZRCommunicationManager::isPortOpen(), 8000);
            return;
        }
        if (act == Act::SelectOther)
            QTRY_VERIFY(m_manager->editBufferGeneration() != generation);
        else
            QTRY_VERIFY(m_manager->chainVersion() != version);
        QVERIFY(ZRPumpHold::newsTakenIn(emu()));
    }

    void setChainNotes(bool withPlaces, ZREmu::ChainNotePath path = ZREmu::ChainNotePath::Drawn,
                       ZREmu::EchoTiming timing = ZREmu::EchoTiming::WithAnswer)
    {
        ZREmu::DeviceOptions options = emu().deviceOptions();
        options.chainNotesWithPlaces = withPlaces;
        options.chainNotePath = path;
        options.echoTiming = timing;
        emu().setDeviceOptions(options);
    }

    // Every block of the model is the device's block at that place, model for model.
    void modelMatchesTheDevice()
    {
        const QStringList chain = deviceChain();
        const ZRDeviceData& model = *m_manager->m_pDeviceData;
        QCOMPARE(chain.size(), model.components.size());
        for (int i = 0; i < model.components.size(); ++i)
            QCOMPARE(model.components.at(i)->data->componentId, chain.at(i));
    }

private slots:
    void initTestCase() { start(); }
    void cleanupTestCase() { stop(); }
    void cleanup() { setChainNotes(false); }

    void eachViewEditReachesItsBlockOrNothing_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<int>("act");
        QTest::addColumn<int>("stretch");
        QTest::addColumn<bool>("withPlaces");
        QTest::addColumn<int>("path"); // the plain form's path (ZREmu::ChainNotePath)
        QTest::addColumn<int>("timing"); // when the device tells what our edit did (ZREmu::EchoTiming)
        const int withAnswer = int(ZREmu::EchoTiming::WithAnswer);
        quint32 seed = 0;
        for (int stretch = 0; stretch < kStretchCount; ++stretch) {
            for (int op = 0; op < kOpCount; ++op) {
                for (int act = 0; act < kActCount; ++act) {
                    for (const bool withPlaces : { false, true })
                        if (!withPlaces || formsDiffer(Act(act), Stretch(stretch)))
                            QTest::addRow("%s, %s%s%s", kOpNames[op], kActNames[act], kStretchNames[stretch],
                                          withPlaces ? ", with places" : "")
                                << op << act << stretch << withPlaces << int(ZREmu::ChainNotePath::Drawn) << withAnswer;
                    // A chain edit or a model pick: its echo late, or before its answer;
                    // under a sanitizer one of the two, drawn from the seed the row names.
                    const ViewOp viewOp = ViewOp(op);
                    if (viewOp == ViewOp::ChooserPick || viewOp == ViewOp::Delete || viewOp == ViewOp::DragReorder) {
                        const quint32 drawn = seed++;
                        for (const auto timing : { ZREmu::EchoTiming::Late, ZREmu::EchoTiming::Early }) {
                            const bool late = timing == ZREmu::EchoTiming::Late;
                            if (ZRTest::kSlowBuild > 1 && late != (drawn % 2 == 0))
                                continue;
                            const QString seedName =
                                ZRTest::kSlowBuild > 1 ? QStringLiteral(" (seed %1)").arg(drawn) : QString();
                            QTest::addRow("%s, %s%s, echo %s%s", kOpNames[op], kActNames[act], kStretchNames[stretch],
                                          late ? "late" : "early", qPrintable(seedName))
                                << op << act << stretch << false << int(ZREmu::ChainNotePath::Drawn) << int(timing);
                        }
                    }
                    if (!formsDiffer(Act(act), Stretch(stretch)))
                        continue;
                    // Each plain form of the path, its component path naming any place.
                    for (const ZRTest::ChainNoteForm& form : ZRTest::chainNoteForms(seed++))
                        QTest::addRow("%s, %s%s, %s", kOpNames[op], kActNames[act], kStretchNames[stretch],
                                      qPrintable(form.name))
                            << op << act << stretch << false << int(form.path) << withAnswer;
                }
            }
        }
    }

    void eachViewEditReachesItsBlockOrNothing()
    {
        QFETCH(int, op);
        QFETCH(int, act);
        QFETCH(int, stretch);
        QFETCH(bool, withPlaces);
        QFETCH(int, path);
        QFETCH(int, timing);
        setChainNotes(withPlaces, ZREmu::ChainNotePath(path), ZREmu::EchoTiming(timing));
        const ViewOp viewOp = ViewOp(op);
        const Act deviceAct = Act(act);
        loadPreset();
        const QVector<int> idsBefore = emu().chainIds();
        QSignalSpy told(m_manager, &ZRCommunicationManager::showMessageBox);
        const int from = emu().hostMessageCount();
        const Place fuzz = placeNow();
        QVERIFY(fuzz.control);

        if (Stretch(stretch) == Stretch::BeforePress) {
            deviceActs(deviceAct);
            if (deviceAct == Act::Unplug) {
                // The hand finds the place empty, or a face it can no longer send from.
                userActs(viewOp, placeNow(fuzz));
                plugBackIn();
                settle();
                QCOMPARE(editsSince(from), QStringList());
                return;
            }
            // Whatever the device's act set going (the chain's read) ends first.
            settle();
            QTRY_VERIFY_WITH_TIMEOUT(boardShowsTheDevice(), 5000);
            const int position = boardPositions().value(1, -1);
            QVERIFY(position >= 0);
            const QVector<int> ids = emu().chainIds();
            const int targetId = ids.value(position);
            const int beforeItId = ids.value(boardPositions().value(0));
            const Place place = placeNow();
            QVERIFY(place.face && place.control);
            // The EQ has no other model: a pick on it changes nothing and sends nothing.
            const bool replaceable = !place.face->m_pPedalData->componentId.startsWith(QLatin1String("eq."));
            userActs(viewOp, place);
            settle();
            QTRY_VERIFY_WITH_TIMEOUT(m_board->isPlaceHolderWidgetAdded(), 5000);
            settle();
            checkReachesOnly(viewOp, targetId, beforeItId, place.key, editsSince(from),
                             viewOp == ViewOp::ChooserPick && !replaceable);
            QCOMPARE(told.count(), 0);
            modelMatchesTheDevice();
            return;
        }

        ZRPumpHold hold;
        // The board waits while a button is held; the chooser and the drag hold it still too.
        PedalLayout::m_pTimer->stop();
        userActs(viewOp, fuzz);
        QVERIFY2(ZRPumpHold::waiting() > 0, "the user's edit waits in the queue");
        deviceActs(deviceAct);
        PedalLayout::m_pTimer->start();
        hold.release();

        if (deviceAct == Act::Unplug) {
            // The queue ended with the connection: nothing reaches the device once it is back.
            QTRY_COMPARE(ZRPumpHold::waiting(), 0);
            plugBackIn();
            settle();
            QCOMPARE(editsSince(from), QStringList());
            return;
        }
        settle();
        QTRY_VERIFY_WITH_TIMEOUT(m_board->isPlaceHolderWidgetAdded(), 5000);
        settle();

        const QStringList edits = editsSince(from);
        const bool gone = deviceAct == Act::DeleteItself || deviceAct == Act::Remodel
            || deviceAct == Act::SelectOther || (viewOp == ViewOp::DragReorder && deviceAct == Act::DeleteBefore);
        if (gone) {
            QVERIFY2(edits.isEmpty(), qPrintable(edits.join(QLatin1Char(' '))));
            // A chain edit that could not go out is told; a value ends silently (its
            // control shows the device's value again). Another preset hears nothing.
            const bool chainEdit = viewOp == ViewOp::ChooserPick || viewOp == ViewOp::Delete
                || viewOp == ViewOp::DragReorder;
            QCOMPARE(told.count(), chainEdit && deviceAct != Act::SelectOther ? 1 : 0);
        } else {
            // The phaser before the fuzz may be the block the device deleted.
            const int phaserId = deviceAct == Act::DeleteBefore && viewOp == ViewOp::Delete ? -1 : idsBefore.value(0);
            checkReachesOnly(viewOp, idsBefore.value(1), phaserId, fuzz.key, edits, false);
            QCOMPARE(told.count(), 0);
        }
        modelMatchesTheDevice();
    }

    // The fuzz's knob held and turned: its value goes out; turned again, the next value
    // waits in the queue while the device adds a block at the front and says only that
    // its chain changed. Every value after the device's act reaches the fuzz where it
    // now stands, or none goes out; the phaser now standing where the fuzz stood gets none.
    void aHeldKnobsValuesFollowItsBlockOverAPlainAdd()
    {
        loadPreset();
        // The device's next chain notifications say "preset/fxc" and no more: the draw
        // of seed 2 begins so, and a seed other than the last starts the draw afresh.
        ZREmu::DeviceOptions options = emu().deviceOptions();
        options.chainNoteSeed = options.chainNoteSeed == 2 ? 11 : 2; // 11's draw begins so too
        emu().setDeviceOptions(options);
        const Place fuzz = placeNow();
        QVERIFY(fuzz.control);
        const int fuzzId = emu().chainIds().value(1);
        const int from = emu().hostMessageCount();
        QWindow* window = m_board->windowHandle();
        const QPointer<QWidget> knob = fuzz.control; // the board may rebuild its faces
        PedalLayout::m_pTimer->stop(); // as while a button is held
        QTest::mousePress(window, Qt::LeftButton, {}, fuzz.atControl);
        sendMouse(knob, QEvent::MouseMove, knob->rect().center() - QPoint(0, 20), Qt::LeftButton);
        const QString sent = QStringLiteral("preset/fxc/1/fx/") + fuzz.key;
        QVERIFY(emu().waitForHostMessage(ZR240Emulator::verbAndPath(QStringLiteral("sp"), sent), 5000, nullptr, from));
        settle();

        ZRPumpHold hold;
        if (knob)
            sendMouse(knob, QEvent::MouseMove, knob->rect().center() - QPoint(0, 40), Qt::LeftButton);
        QVERIFY2(ZRPumpHold::waiting() > 0, "the next value waits in the queue");
        const int acted = emu().hostMessageCount();
        deviceActs(Act::AddBefore);
        hold.release();
        if (knob)
            sendMouse(knob, QEvent::MouseMove, knob->rect().center() - QPoint(0, 50), Qt::LeftButton);
        QTest::mouseRelease(window, Qt::LeftButton, {}, fuzz.atControl - QPoint(0, 50));
        PedalLayout::m_pTimer->start();
        settle();
        QTRY_VERIFY_WITH_TIMEOUT(boardShowsTheDevice(), 5000);
        settle();

        const QString fuzzNow = QStringLiteral("[\"sp\",\"preset/fxc/%1/").arg(emu().chainIds().indexOf(fuzzId));
        QCOMPARE(fuzzNow, QStringLiteral("[\"sp\",\"preset/fxc/2/"));
        for (const QString& edit : editsSince(acted))
            QVERIFY2(edit.startsWith(fuzzNow), qPrintable(edit));
        modelMatchesTheDevice();
    }

private:
    // The one edit on the wire names the device's block `targetId` where it now stands
    // (none at all when `nothing`): its value, its model, its deletion (the block
    // `beforeItId` kept, unless -1), or its move before the block `beforeItId`.
    void checkReachesOnly(ViewOp op, int targetId, int beforeItId, const QString& key, const QStringList& edits,
                          bool nothing)
    {
        if (nothing) {
            QVERIFY2(edits.isEmpty(), qPrintable(edits.join(QLatin1Char(' '))));
            return;
        }
        QVERIFY2(edits.size() == 1, qPrintable(edits.join(QLatin1Char(' '))));
        const QString edit = edits.first();
        const QVector<int> ids = emu().chainIds();
        const QString place = QStringLiteral("\"preset/fxc/%1").arg(ids.indexOf(targetId));
        switch (op) {
        case ViewOp::KnobDrag:
        case ViewOp::Wheel:
        case ViewOp::Key:
            QVERIFY2(edit.startsWith(QStringLiteral("[\"sp\",") + place + QLatin1Char('/'))
                         && edit.contains(QLatin1Char('/') + key + QStringLiteral("\",")),
                     qPrintable(edit));
            break;
        case ViewOp::ChooserPick:
            QVERIFY2(edit.startsWith(QStringLiteral("[\"ssc\",") + place + QStringLiteral("\"")), qPrintable(edit));
            break;
        case ViewOp::Delete:
            QVERIFY2(!ids.contains(targetId), qPrintable(edit));
            QVERIFY(beforeItId < 0 || ids.contains(beforeItId));
            break;
        case ViewOp::DragReorder:
            QVERIFY2(ids.indexOf(targetId) + 1 == ids.indexOf(beforeItId), qPrintable(edit));
            break;
        }
    }
};

QTEST_MAIN(tst_BoardEditsAtSend)
#include "tst_boardeditsatsend.moc"
