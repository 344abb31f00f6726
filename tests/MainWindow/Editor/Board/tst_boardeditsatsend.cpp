// ctest-timeout: 400
// An edit the user made on the board is resolved when it goes out, not when it was
// made: each operation is done through the window with the pump held, the device
// then acts (or is unplugged) before the request is sent, and the test checks the
// wire against the device's chain by block identity, and the model against the device.
// ctest-labels: gui
#include "zrdragexec.h"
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
} // namespace

// The fuzz (block 1) is the block every row edits.
class tst_BoardEditsAtSend : public QObject, private ZRBoardDevice
{
    Q_OBJECT

    ZR240Emulator& emu() { return m_device.emu(); }

    ZRFilmStripKnob* toneKnob(PedalWidget* face) const
    {
        for (ZRFilmStripKnob* knob : face->findChildren<ZRFilmStripKnob*>())
            if (knob->m_pParamData && knob->m_pParamData->key == QLatin1String("TONE"))
                return knob;
        return nullptr;
    }

    // The user's act on the fuzz, whole (press to release), through the board's window.
    void userActs(ViewOp op)
    {
        QWindow* window = m_board->windowHandle();
        PedalWidget* face = faceAt(1);
        ZRFilmStripKnob* knob = toneKnob(face);
        QVERIFY(knob);
        const QPoint atKnob = knob->mapTo(m_board, knob->rect().center());
        const QPoint atFace = face->mapTo(m_board, QPoint(55, 150));
        switch (op) {
        case ViewOp::KnobDrag:
            QTest::mousePress(window, Qt::LeftButton, {}, atKnob);
            sendMouse(knob, QEvent::MouseMove, knob->rect().center() - QPoint(0, 30), Qt::LeftButton);
            QTest::mouseRelease(window, Qt::LeftButton, {}, atKnob - QPoint(0, 30));
            break;
        case ViewOp::Wheel: {
            QWheelEvent wheel(atKnob, m_board->mapToGlobal(atKnob), QPoint(), QPoint(0, 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QGuiApplication::sendEvent(window, &wheel);
            break;
        }
        case ViewOp::Key:
            // Keys go to the active window's focus (on an X server without a window
            // manager the board is active only once asked).
            m_board->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(m_board));
            QTest::mouseClick(window, Qt::LeftButton, {}, atKnob);
            QTRY_VERIFY(knob->hasFocus());
            QTest::keyClick(window, Qt::Key_Up);
            break;
        case ViewOp::ChooserPick:
        case ViewOp::Delete: {
            // The right button opens the chooser for the face; the chooser then asks the board.
            QTest::mouseClick(window, Qt::RightButton, {}, atFace);
            // The chooser's pop-up takes the pointer off the board before anything is picked.
            QTest::mouseMove(window, QPoint(m_board->width() - 2, 2));
            ZRListWidgetItem chosen(chainRecord(QStringLiteral("AMPDRIVR"), -1));
            if (op == ViewOp::ChooserPick)
                m_board->updatePedalModelFromPopUp(face, &chosen);
            else
                m_board->onDeletePedalClickedFromPopUp(face);
            break;
        }
        case ViewOp::DragReorder: {
            // The fuzz dropped on the phaser: before it.
            const QPoint fuzz = m_list->visualItemRect(m_list->item(1)).center();
            const QPoint phaser = m_list->visualItemRect(m_list->item(0)).center();
            ZRDragExec::setRunner([&](QDrag* drag) { return dropOn(m_list->viewport(), phaser, drag->mimeData()); });
            sendMouse(m_list->viewport(), QEvent::MouseButtonPress, fuzz, Qt::LeftButton);
            sendMouse(m_list->viewport(), QEvent::MouseMove, fuzz + QPoint(0, 3), Qt::LeftButton);
            sendMouse(m_list->viewport(), QEvent::MouseButtonRelease, fuzz, Qt::NoButton);
            ZRDragExec::setRunner({});
            break;
        }
        }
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

    // Every block of the model is the device's block at that place, model for model.
    void modelMatchesTheDevice()
    {
        const Json::Value chain = emu().currentPreset()["fxc"];
        const ZRDeviceData& model = *m_manager->m_pDeviceData;
        QCOMPARE(int(chain.size()), model.components.size());
        for (int i = 0; i < model.components.size(); ++i) {
            const Json::Value& block = chain[std::to_string(i)];
            const Json::Value& name = block.isMember("fx") ? block["fx"]["name"] : block["name"];
            QCOMPARE(model.components.at(i)->data->componentId, QString::fromStdString(name.asString()));
        }
    }

private slots:
    void initTestCase() { start(); }
    void cleanupTestCase() { stop(); }

    void eachViewEditReachesItsBlockOrNothing_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<int>("act");
        for (int op = 0; op < kOpCount; ++op)
            for (int act = 0; act < kActCount; ++act)
                QTest::addRow("%s, %s", kOpNames[op], kActNames[act]) << op << act;
    }

    void eachViewEditReachesItsBlockOrNothing()
    {
        QFETCH(int, op);
        QFETCH(int, act);
        const ViewOp viewOp = ViewOp(op);
        const Act deviceAct = Act(act);
        loadPreset();
        const QVector<int> idsBefore = emu().chainIds();
        const int fuzzId = idsBefore.value(1);
        const int phaserId = idsBefore.value(0);
        QSignalSpy told(m_manager, &ZRCommunicationManager::showMessageBox);
        const int from = emu().hostMessageCount();

        ZRPumpHold hold;
        // The board waits while a button is held; the chooser and the drag hold it still too.
        PedalLayout::m_pTimer->stop();
        userActs(viewOp);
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
        const QVector<int> ids = emu().chainIds();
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
            QCOMPARE(edits.size(), 1);
            const QString edit = edits.first();
            const int at = int(ids.indexOf(fuzzId));
            const QString place = QStringLiteral("\"preset/fxc/%1").arg(at);
            switch (viewOp) {
            case ViewOp::KnobDrag:
            case ViewOp::Wheel:
            case ViewOp::Key:
                QVERIFY2(edit.startsWith(QStringLiteral("[\"sp\",") + place + QStringLiteral("/fx/TONE\"")),
                         qPrintable(edit));
                break;
            case ViewOp::ChooserPick:
                QVERIFY2(edit.startsWith(QStringLiteral("[\"ssc\",") + place + QStringLiteral("\"")), qPrintable(edit));
                break;
            case ViewOp::Delete:
                QVERIFY2(!ids.contains(fuzzId), qPrintable(edit));
                QVERIFY(ids.contains(phaserId) || deviceAct == Act::DeleteBefore);
                break;
            case ViewOp::DragReorder:
                QVERIFY2(ids.indexOf(fuzzId) + 1 == ids.indexOf(phaserId), qPrintable(edit));
                break;
            }
            QCOMPARE(told.count(), 0);
        }
        modelMatchesTheDevice();
    }
};

QTEST_MAIN(tst_BoardEditsAtSend)
#include "tst_boardeditsatsend.moc"
