// How the main window closes: the cached user presets go, the database
// closes, the device is told goodbye, and the serial thread ends before the
// services its callbacks use are destroyed.
#include "zrmainwindow.h"
#include "zrwindowhost.h"

#include "zrdatamanager.h"
#include "zrmytoneswidget.h"
#include "zrcommunicationmanager.h"
#include "zrconnectionevents.h"
#include "zrsplashscreen.h"
#include "zrdatabasemanager.h"
#include "firmwareupdate.h"
#include "zrbundle.h"
#include "zrconstants.h"
#include "zrlog.h"
#include "zrserialcommunicationthread.h"
#include "zrshellconstants.h"
#include "zrmainwidget.h"
#include "zrownfolder.h"
#include "zrshellglobals.h"
#include "zrtoolbar.h"
#include "zrfactoryread.h"
#include "zrtransfergate.h"
#include "zrtransfertext.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QHash>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QThread>
#include <QTimer>

#include <memory>

namespace {
const char kStoreFailed[] = "Failed to store preset. Please try again.";
const char kStopAndClose[] = "Stop and Close";
const char kWait[] = "Wait";
const char kStopQuestionName[] = "ZRCloseStopQuestion";

// Asks whether the transfer that would leave the device or a file part-written is
// stopped for the close; true to stop it. Escape waits: nothing is cut unasked.
bool askToStopTransfer(QWidget& window, ZRTransferGate::Kind running)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Close"),
                    ZRTransferText::stopText(running)
                        + QStringLiteral("\n\nStop it and close, or wait until it has finished and then close?"),
                    QMessageBox::NoButton, &window);
    box.setObjectName(QLatin1String(kStopQuestionName));
    QPushButton* stop = box.addButton(QString::fromLatin1(kStopAndClose), QMessageBox::DestructiveRole);
    QPushButton* wait = box.addButton(QString::fromLatin1(kWait), QMessageBox::RejectRole);
    box.setDefaultButton(wait);
    box.setEscapeButton(wait);
    box.exec();
    return box.clickedButton() == stop;
}

// The outcome of each Quick Store heard while the close runs, by its number.
using StoreOutcomes = QHash<quint64, bool>;

// Sends what is still queued, with the Quick Store number `storeId` chosen at close
// among it (0: none), while the window takes no input and the connection chain
// starts nothing. Only that store's own outcome counts: another store answered
// meanwhile says nothing about it. False when it was not confirmed by the device
// within the close's bound; the window then stays open with its edits, and the
// user has been told.
bool flushBeforeClose(QWidget& window, ZRCommunicationManager& manager, ZRSerialCommunicationThread& thread,
                      bool storeChosen, quint64 storeId, const StoreOutcomes& outcomes, bool personThere)
{
    window.setEnabled(false);
    if (gToolBar)
        gToolBar->holdConnectionChain(true);
    QEventLoop wait;
    const auto ended = [&]() { return storeId && outcomes.contains(storeId); };
    QObject::connect(ZRConnectionEvents::instance(), &ZRConnectionEvents::quickStoreFinished, &wait,
                     [&](quint64 id, bool) {
                         if (id == storeId)
                             wait.quit();
                     });
    QObject::connect(&thread, &ZRSerialCommunicationThread::deviceRemoved, &wait, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    manager.flushQueued(ZR::kCloseFlushTimeoutMs);
    // The store may be on its way still when the queues are empty: its answer decides.
    const qint64 left = ZR::kCloseFlushTimeoutMs - clock.elapsed();
    if (storeChosen && storeId && !ended() && left > 0 && ZRSerialCommunicationThread::isPortOpen) {
        QTimer::singleShot(int(left), &wait, &QEventLoop::quit);
        wait.exec();
    }
    if (!storeChosen || (ended() && outcomes.value(storeId)))
        return true;
    if (!personThere) {
        // The session ends: nobody is there to try again, the close goes on.
        ZR_WARN("The Quick Store chosen at close was not confirmed before the session's end");
        return true;
    }
    ZR_WARN("The Quick Store chosen at close was not confirmed: the window stays open");
    window.setEnabled(true);
    if (gToolBar)
        gToolBar->holdConnectionChain(false);
    // A store that ended unstored was told by the manager; one still unanswered is told here.
    if (!ended())
        ZRMainWidget::getInstance()->onShowMessageBox(QString::fromLatin1(kStoreFailed));
    return false;
}
} // namespace

void ZRMainWindow::closeEvent(QCloseEvent* event)
{
    ZR_PLAIN("Close Event");

    ZRCommunicationManager* manager = ZRCommunicationManager::m_pInstance;
    // Closing destroys the manager: a close asked for by one of its own steps (a
    // reply handler, a notification, a pump tick) runs once that step has returned.
    if (manager && manager->isDispatching()) {
        event->ignore();
        if (!m_bIsCloseDeferred) {
            m_bIsCloseDeferred = true;
            manager->runAfterDispatch(this, [this] {
                m_bIsCloseDeferred = false;
                close();
            });
        }
        return;
    }
    // A transfer holds the device. A backup, a restore or a firmware write is
    // stopped only when the user says so, else the close waits for it to finish:
    // one that fails keeps the window, its failure told. The names sync and the
    // factory read stop unasked, as the next connection reads again. Nothing is
    // stopped before every question has been answered and the close is certain.
    const QScopedValueRollback<bool> closing(m_bIsClosing, true);
    ZRTransferGate* gate = ZRTransferGate::instance();
    if (m_bIsSessionEnding && gate->running() == ZRTransferGate::Kind::Firmware) {
        // A firmware write is never cut: the close comes back once it has ended,
        // finished or failed, and the update's own words tell which.
        ZR_WARN("The session ends during a firmware write: the program closes once the write has ended");
        gate->whenIdle(this, QStringLiteral("close"),
                       [this] { QTimer::singleShot(0, this, [this] { close(); }); });
        event->ignore();
        return;
    }
    if (gate->stoppingNeedsQuestion() && !m_bIsSessionEnding) {
        // The transfer may end while the question is open: whether it finished decides.
        enum class Waiting { Asking, Waits, FinishedMeanwhile };
        const auto waiting = std::make_shared<Waiting>(Waiting::Asking);
        gate->whenFinished(this, QStringLiteral("close"), [this, waiting] {
            if (*waiting != Waiting::Waits) {
                *waiting = Waiting::FinishedMeanwhile;
                return;
            }
            // Closed from the event loop, once the transfer's own end has returned.
            QTimer::singleShot(0, this, [this] { close(); });
        });
        const bool stop = askToStopTransfer(*this, gate->running());
        // "Wait" belongs to the transfer asked about: finished meanwhile, the close
        // goes on, and what began since (the names sync after it) stops as in every close.
        if (!stop && *waiting != Waiting::FinishedMeanwhile) {
            if (gate->isRunning()) {
                *waiting = Waiting::Waits;
                event->ignore();
                return;
            }
            // Told to wait for a transfer that failed meanwhile: its failure is on show.
            event->ignore();
            return;
        }
    }
    bool storeChosen = false; // a Quick Store chosen in the question
    quint64 storeId = 0;      // its number, once the manager has asked it
    StoreOutcomes outcomes;
    QObject listening;
    if (manager)
        QObject::connect(ZRConnectionEvents::instance(), &ZRConnectionEvents::quickStoreFinished, &listening,
                         [&outcomes](quint64 id, bool stored) { outcomes.insert(id, stored); });
    // At the session's end nobody answers: nothing is stored unasked, and the
    // device keeps the edits in its edit buffer.
    if (!m_bIsSessionEnding && m_pSerialThread && ZRSerialCommunicationThread::isPortOpen && manager
        && manager->m_pDeviceData && manager->m_pDeviceData->isDirty) {
        bool isSlot = false;
        manager->m_pDeviceData->presetIndex.toInt(&isSlot);
        // A factory preset has no slot to store into.
        const bool userSlot = isSlot && manager->m_pDeviceData->isUserPreset;
        const quint64 before = manager->lastQuickStore();
        const int answer = ZRMyTonesWidget::getInstance()->showPresetEditedDialog();
        if (answer == 2) {
            event->ignore();
            return;
        }
        if (answer == 0 && userSlot) {
            storeChosen = true;
            if (manager->lastQuickStore() != before)
                storeId = manager->lastQuickStore();
        }
    }
    // The close is certain now: the transfer still running stops (a Quick Store
    // chosen waits behind it in the queue).
    const ZRTransferGate::Kind stopped = gate->running();
    if (stopped != ZRTransferGate::Kind::None) {
        if (m_bIsSessionEnding)
            ZR_WARN("The session ends: stopped unfinished. %s", qUtf8Printable(ZRTransferText::stopText(stopped)));
        if (manager)
            manager->stopTransferForClose();
        if (ZRFactoryRead* read = ZRDatabaseManager::GetInstance(nullptr)->factoryRead())
            read->stop();
    }
    // Edits still queued, and a Quick Store just asked for, reach the device before
    // the goodbye; a device that stops answering holds the close only so long.
    if (m_pSerialThread && ZRSerialCommunicationThread::isPortOpen && manager
        && !flushBeforeClose(*this, *manager, *m_pSerialThread, storeChosen, storeId, outcomes,
                             !m_bIsSessionEnding)) {
        // The window stays: the transfer cut for it ends as its failures end.
        manager->transferStopCameToNothing(stopped);
        event->ignore();
        return;
    }

    // A failed deletion is logged; the rest of the farewell still runs, so the
    // device is unsubscribed and the thread stopped in every case.
    ZRDatabaseManager* store = ZRDatabaseManager::GetInstance(nullptr);
    if (!store->deleteRow(ZRDatabaseManager::E_TABLE_QUERY, 0,
                          QStringLiteral("DELETE FROM presets WHERE type=%1").arg(ZR::kRowTypeUser)))
        ZR_WARN("SqlError: %s", qUtf8Printable(store->lastError().text()));
    if (ZRMyTonesWidget::m_pInstance)
        ZRMyTonesWidget::m_pInstance->releaseModels();
    store->closeDatabase();

    // Unsubscribe; the serial thread sends it and takes the answer meanwhile.
    if (ZRCommunicationManager::m_pInstance && ZRSerialCommunicationThread::isPortOpen)
        ZRCommunicationManager::m_pInstance->SendMessageToDevice(1);
    QThread::msleep(ZR::kUnsubscribeWaitMs);
    // The frames of a message begun still go: the device would take the next
    // connection's first message for the missing end of a cut one.
    if (m_pSerialThread)
        m_pSerialThread->stopBetweenMessages(ZR::kLineDrainMs, false);

    // No reply or event callback can run any more: the services can go.
    delete ZRDataManager::m_pInstance;
    ZRDataManager::m_pInstance = nullptr;
    delete ZRCommunicationManager::m_pInstance;
    ZRCommunicationManager::m_pInstance = nullptr;

    ZRBundle::unregisterResources();
    if (!bIsNewAppInstallAccepted)
        ZROwnFolder::remove(CFirmwareUpdate::downloadDir());
    // The close has done its work: what is left of the program's end is the event loop's.
    delete m_pSessionEndBound;
    m_pSessionEndBound = nullptr;
    QMainWindow::closeEvent(event);
}

void ZRMainWindow::startSerialThread()
{
    if (m_pSerialThread && !m_pSerialThread->isRunning() && m_pSerialThread->m_bIsRunning)
        m_pSerialThread->start(QThread::InheritPriority);
}

void ZRMainWindow::stopSerialThread()
{
    if (!m_pSerialThread)
        return;
    m_pSerialThread->m_bIsRunning = false;
    m_pSerialThread->wait();
}

ZRMainWindow::~ZRMainWindow()
{
    ZRTransferGate::instance()->dropWaiting(this); // a close that waited for a transfer
    pMainWindow = nullptr;
    ZRWindowHost::setMainWindow(nullptr);
    delete m_pSplashScreen;
    m_pSplashScreen = nullptr;
    stopSerialThread();
    delete m_pSerialThread;
    m_pSerialThread = nullptr;
    if (m_pUpdateChecker) {
        // A running download gives up; the checker's own thread never runs.
        m_pUpdateChecker->m_bAbort = true;
        m_pUpdateChecker->quit();
        m_pUpdateChecker->wait();
        delete m_pUpdateChecker;
        m_pUpdateChecker = nullptr;
    }
    ZR_PLAIN("MainWindow Destroyed");
    gToolBar = nullptr; // the toolbar goes with the window's children
}
