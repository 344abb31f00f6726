#pragma once
// The firmware flasher: a small state machine over the message layer that asks
// whether the device is in update mode, switches it there, writes the image
// section by section in "wf" blocks of at most 4096 bytes, tells the device the
// image is complete and polls until it has left update mode.
//
// Reply and time-out steps run on the serial thread inside the message layer's
// reply dispatch (tbqCommMutex held); the ends of the two 750 ms pauses and the
// start of a run run on the GUI thread and take the same lock, so no two steps
// ever interleave.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <atomic>

class TBQMessage;

class TBQUpdater : public QObject
{
    Q_OBJECT
public:
    enum State {
        State_Init = 0,
        State_Check_Update_Mode = 1,
        State_Enter_Update_Mode = 2,
        State_Wait_After_Entering_Update_Mode = 3,
        State_Check_After_Entering_Update_Mode = 4,
        State_Send_Block = 5,
        State_Complete = 6,
        State_Wait_After_Complete = 7,
        State_Wait_Done = 8,
        State_Done = 9,
    };

    TBQUpdater();

    // The one flasher; whoever needs it first creates it. It always lives on
    // the GUI thread, whichever thread created it, so its pauses can run.
    static TBQUpdater* _pInstance;
    static TBQUpdater* instance();

    // Starts a run with a copy of the image (GUI thread). An image whose layout is broken is
    // refused before anything is sent: false, and updateFailed() is emitted.
    bool sendUpdate(const unsigned char* data, int count);
    // Reads an image file and starts a run with it; false when the file cannot
    // be read or the image is refused (updateFailed() says why).
    bool sendUpdateFromFile(const QString& path);
    // Takes the device as a firmware transfer and starts a run with the image
    // file (GUI thread). False when another transfer holds the device (nothing
    // changes) or the file is refused (told by updateFailed(), the device free).
    bool writeFile(const QString& path);

    // One step: a reply, or null for a time-out or the end of a pause.
    void advance(TBQMessage* reply);
    // The run going on now, as each of its requests carries it for its reply handler.
    void* currentRun() const;
    // The link was reset under a running question: the run ends, idle, with no word
    // (the device's going was told by whoever started the run). Any thread; the
    // device is free once the GUI thread's queue reaches the end.
    void abandon();
    // The link was reset under a running question (serial thread, under tbqCommMutex): a
    // run past COMPLETE is complete, the device having restarted with its image; any
    // other is abandoned.
    void endAtReset();
    // The user stops the run (GUI thread): nothing more is sent, and the device is
    // free when this returns.
    void cancel();

    // How long the questions of states 1, 2, 4 and 8 may keep being refused or
    // answered "still in update mode" before the run gives up.
    void setQuestionBudgetMs(int ms) { m_iQuestionBudgetMs = ms; }
    // Seam for the fuzz target: the length of the two pauses (0 ends them on
    // the next turn of the event loop).
    void setPauseMs(int ms) { m_iPauseMs = ms; }

    // Read by the communication manager's progress (frame-sent event).
    std::atomic<int> state { State_Done };
    std::atomic<bool> timerPending { false };
    QByteArray image;
    std::atomic<int> size { 0 };
    std::atomic<int> position { 0 };
    quint32 sectionAddress = 0;
    int sectionStart = 0;
    quint32 sectionLength = 0;
    int sectionSent = 0;
    int retries = 0;

signals:
    void setTimer(int ms, int nextState);
    // A block request timed out (once per time-out, also when a retry follows).
    void updaterTimeout();
    // The device reported normal operation after COMPLETE.
    void firmwareUpdateComplete();
    // The run was refused or gave up; nothing more is sent and the flasher is idle.
    void updateFailed(QString reason);

public slots:
    void onSetTimer(int ms, int nextState);
    void onTimerDone();
    // The device went away (GUI thread): the run holds it no longer, and ends. Past
    // COMPLETE the device has the whole image and restarts with it: the run is
    // complete. Before, the write is cut: nothing more is sent, also when the device
    // is back before a pause ends (whoever started the run tells the user).
    void releaseDevice();

public:
    // The requests; each sets the state the table gives it once it is handed over.
    void sendIsUpdater();
    void sendSwitchUpdater();
    // True when image bytes remain after the block just sent.
    bool sendNextBlock();
    void sendComplete();
    void sendIsDone();

private:
    enum class BlockResult { MoreToSend, Finished, Broken };
    BlockResult sendBlock();
    // The next block, or COMPLETE when the image is used up.
    void nextBlock();
    void pause(int ms, int nextState);
    void send(TBQMessage& message, float timeoutSeconds, int stateAfter);
    // False (and the run stopped) once the current phase's questions ran out of time.
    bool withinQuestionBudget();
    void stop(const QString& reason);
    void finish();
    // The device is gone or the link was reset under the run: true when the run was past
    // COMPLETE and is complete, false when it was cut (or nothing ran). Under tbqCommMutex.
    bool endAtLinkLoss();
    // The one place a run's hold on the device ends (GUI thread). Every road
    // comes here with the hold it belonged to, and only the hold still open
    // ends: an end posted by an earlier run that arrives after a newer write
    // took the device leaves the newer one's hold alone. `complete`: the image was written whole.
    void endHold(quint64 hold, bool complete = false);
    // endHold() for the current run, posted to the GUI thread (any thread, also
    // under tbqCommMutex): what waited for the device never runs inside a step.
    void endHoldLater();

    quint64 m_iRun = 0; // tells a stale pause from the current run's
    // GUI thread: holds taken so far, and the one open (0: none).
    quint64 m_iHolds = 0;
    quint64 m_iOpenHold = 0;
    // The hold the current run started under (under tbqCommMutex); 0 for a run
    // started without one, whose end frees nothing.
    quint64 m_iRunHold = 0;
    qint64 m_iPhaseStartMs = 0;
    int m_iQuestionBudgetMs;
    int m_iPauseMs;
    int m_iSectionFailures = 0;
};

// The reply handler of every flasher request (context: the run it belongs to).
void sendAsyncRequestCallbacks(TBQMessage* reply, void* context);
