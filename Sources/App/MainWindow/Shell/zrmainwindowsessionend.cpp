// How the session's end closes the window: a signal runs the close as a close
// nobody is there to answer, the questions and dialogs open take the answer
// that lets it go on, and a second signal, or a close that outlasts its bound
// while no firmware write runs, ends the program between two messages.
#include "zrmainwindow.h"

#include "progressdialog.h"
#include "zrlog.h"
#include "zrmytoneswidget.h"
#include "zrserialcommunicationthread.h"
#include "zrsessionsignals.h"
#include "zrshellconstants.h"
#include "zrsplashscreen.h"
#include "zrtransfergate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTimer>

#include <unistd.h>

namespace {
// The frames of a message begun go out within this when the program ends at once.
const int kEndAtOnceDrainMs = 1000;

void clickButton(QMessageBox* box, const QString& text)
{
    if (!box || !box->isVisible())
        return;
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == text) {
            button->click();
            return;
        }
    }
}
} // namespace

void ZRMainWindow::closeOnSessionSignals()
{
    if (ZRSessionSignals* watcher = ZRSessionSignals::instance())
        connect(watcher, &ZRSessionSignals::received, this, &ZRMainWindow::onSessionSignal, Qt::UniqueConnection);
}

void ZRMainWindow::onSessionSignal(int signalNumber)
{
    if (++m_iSessionSignals > 1)
        endAtOnce(signalNumber);
    ZR_WARN("Signal %d: the session ends, the window closes", signalNumber);
    m_bIsSessionEnding = true;
    // However the close goes, the program has ended within the bound; only a
    // firmware write, which is never cut, holds it longer.
    auto* bound = new QTimer(this);
    m_pSessionEndBound = bound;
    bound->setSingleShot(true);
    connect(bound, &QTimer::timeout, this, [this, bound, signalNumber] {
        if (ZRTransferGate::instance()->running() == ZRTransferGate::Kind::Firmware) {
            bound->start(ZR::kSessionEndBoundMs);
            return;
        }
        ZR_WARN("The close outlasted %d ms", ZR::kSessionEndBoundMs);
        endAtOnce(signalNumber);
    });
    bound->start(ZR::kSessionEndBoundMs);
    answerOpenQuestionsForSessionEnd();
    // Once the dialogs answered have returned; a close under way goes on by itself.
    QTimer::singleShot(0, this, [this] {
        if (m_bIsClosing)
            return;
        if (isVisible()) {
            close();
            return;
        }
        // Still behind the splash: the window never shows, and since no shown
        // window closes, the event loop is told to end with the close.
        if (m_pSplashTimer && m_pSplashTimer->isActive()) {
            m_pSplashTimer->stop();
            delete m_pSplashScreen;
            m_pSplashScreen = nullptr;
            if (close())
                QCoreApplication::quit();
        }
    });
}

void ZRMainWindow::answerOpenQuestionsForSessionEnd()
{
    // The close's own questions: a transfer stops (a firmware write is waited
    // for), and the edits are not stored unasked.
    const bool firmware = ZRTransferGate::instance()->running() == ZRTransferGate::Kind::Firmware;
    clickButton(findChild<QMessageBox*>(QStringLiteral("ZRCloseStopQuestion")),
                firmware ? QStringLiteral("Wait") : QStringLiteral("Stop and Close"));
    if (ZRMyTonesWidget::m_pInstance)
        clickButton(ZRMyTonesWidget::m_pInstance->m_pCloseBox, QStringLiteral("No"));
    // Any other question is cancelled. A transfer's own dialogs stay: the close
    // stops the transfer, which takes them away.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* widget : windows) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (!dialog || !dialog->isVisible() || qobject_cast<QProgressDialog*>(dialog)
            || qobject_cast<ProgressDialog*>(dialog))
            continue;
        dialog->reject();
    }
}

void ZRMainWindow::endAtOnce(int signalNumber)
{
    ZR_WARN("Signal %d again: the program ends at once", signalNumber);
    if (m_pSerialThread && m_pSerialThread->isRunning())
        m_pSerialThread->stopBetweenMessages(kEndAtOnceDrainMs, true);
    ::_exit(128 + signalNumber);
}
