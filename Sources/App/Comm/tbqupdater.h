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

    // Starts a run with a copy of the image. An image whose layout is broken is
    // refused before anything is sent: false, and updateFailed() is emitted.
    bool sendUpdate(const unsigned char* data, int count);
    // Reads an image file and starts a run with it; false when the file cannot
    // be read or the image is refused (updateFailed() says why).
    bool sendUpdateFromFile(const QString& path);

    // One step: a reply, or null for a time-out or the end of a pause.
    void advance(TBQMessage* reply);
    // The link was reset under a running question: the run ends, idle, with no word
    // (the device's going was told by whoever started the run).
    void abandon();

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
    // The run no longer holds the device as a transfer (any thread).
    void releaseDevice();

    quint64 m_iRun = 0; // tells a stale pause from the current run's
    qint64 m_iPhaseStartMs = 0;
    int m_iQuestionBudgetMs;
    int m_iPauseMs;
    int m_iSectionFailures = 0;
};

// The reply handler of every flasher request (context: the flasher).
void sendAsyncRequestCallbacks(TBQMessage* reply, void* context);
