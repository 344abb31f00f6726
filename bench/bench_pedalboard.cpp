// The pedal board's own costs, off screen and without a device: the refresh tick
// that takes a new model of a nine-block chain until the board is rebuilt (goal
// 30 ms), and one step of a knob drag (the mouse move, the value report and the
// repaint of the face). Prints its figures; bench/report reads them.
#include "zrdatamanager.h"
#include "zrparaminfo.h"
#include "pedallayout.h"
#include "pedalslistwidget.h"
#include "pedalwidget.h"
#include "zrfilmstripknob.h"
#include "zrcommunicationmanager.h"
#include "zrsharedflags.h"
#include "zrbenchutil.h"
#include "zrtestenv.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTimer>

#include <cstdio>
#include <vector>

namespace {
// Eight effects and the amplifier.
const char kNineBlocks[] = R"({
  "FACTMODIFY": 1, "PRS LEVL": 60, "name": "Nine",
  "ctrls": {"ctrlA": {"LNK": ""}, "ctrlB": {"LNK": ""}, "ctrlC": {"LNK": ""}},
  "fxc": {
    "0": {"ENABLE": 1, "fx": {"name": "wah.CLASSWAH", "PEDAL": 40, "WAH LEVL": 6}},
    "1": {"ENABLE": 1, "fx": {"name": "cmpr.DYNACOMP"}},
    "2": {"ENABLE": 1, "fx": {"name": "dist.FUZZALTR", "FUZZ": 70}},
    "3": {"ENABLE": 1, "fx": {"name": "amp.CLEAN 65", "GAIN": 45, "CABINET": 2}},
    "4": {"ENABLE": 1, "fx": {"name": "mod.EH PHASR"}},
    "5": {"ENABLE": 1, "fx": {"name": "dly.DIGITAL"}},
    "6": {"ENABLE": 1, "fx": {"name": "rvb.HALL"}},
    "7": {"ENABLE": 1, "fx": {"name": "gate.SMARTGT"}},
    "8": {"name": "eq.EQ", "ENABLE": 1}
  }
})";
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (!ZRTest::registerBuiltResources())
        return 1;
    ZRDataManager::getInstance()->readPedalInfoFromXML();
    ZRParamInfo::initializeParamValues();
    m_bIsStartUp = false;
    PedalLayout* board = PedalLayout::getInstance();
    board->resize(1100, 220);
    board->show();
    PedalLayout::m_pTimer->stop(); // the ticks are driven here
    ZRCommunicationManager* manager = ZRCommunicationManager::getInstance();
    manager->connectSignalsAndSlots();

    std::vector<double> ticks;
    std::vector<double> deletes;
    for (int round = 0; round < 30; ++round) {
        manager->parseDataFromDb(QString::fromLatin1(kNineBlocks), 3, true);
        QElapsedTimer timer;
        timer.start();
        board->onTimerCallbackUpdateUI();
        ticks.push_back(timer.nsecsElapsed() / 1e6);
        if (board->chainList()->count() != 9)
            return 1;
        timer.restart();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        deletes.push_back(timer.nsecsElapsed() / 1e6);
        QCoreApplication::processEvents();
    }

    // One knob, dragged a pixel at a time up and down its range.
    PedalWidget* face = board->chainList()->faceOf(board->chainList()->item(2));
    ZRFilmStripKnob* knob = face ? face->findChild<ZRFilmStripKnob*>() : nullptr;
    if (!knob)
        return 1;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 100), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(knob, &press);
    std::vector<double> steps;
    for (int i = 0; i < 400; ++i) {
        const int y = 100 - (i % 200 < 100 ? i % 100 : 100 - i % 100);
        QMouseEvent move(QEvent::MouseMove, QPointF(5, y), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QElapsedTimer timer;
        timer.start();
        QApplication::sendEvent(knob, &move);
        face->repaint();
        steps.push_back(timer.nsecsElapsed() / 1e6);
    }

    std::printf("board_rebuild_ms %.2f\n", ZRBench::median(ticks));
    std::printf("board_rebuild_worst_ms %.2f\n", *std::max_element(ticks.begin(), ticks.end()));
    std::printf("board_old_faces_delete_ms %.2f\n", ZRBench::median(deletes));
    std::printf("knob_drag_step_ms %.3f\n", ZRBench::median(steps));
    delete manager;
    return 0;
}
