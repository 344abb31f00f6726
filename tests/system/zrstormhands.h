#pragma once
// The storm's machinery: the whole window against the emulated device, the
// user's acts made through the window system, the device's own acts, the steps
// drawn from a seed, and the invariants checked after every step and at every
// quiet point. A step is one line of text ("knob 2 0 -30 | dev-delete 0": turn
// the first knob of the third face, the device deleting block 0 while the knob is
// held), so that a failure's trace replays as it is. The class below declares
// every member; their bodies sit beside it, one concern a file, included at the end.
#include "ampcabinetlayout.h"
#include "ampwidget.h"
#include "cabinetwidget.h"
#include "pedallayout.h"
#include "pedalslistwidget.h"
#include "pedalwidget.h"
#include "stamppedaldata.h"
#include "tbqcommunicator.h"
#include "zrbankwidget.h"
#include "zrcommunicationmanager.h"
#include "zrconnectionevents.h"
#include "zrdatabasemanager.h"
#include "zrdatamanager.h"
#include "zrdevicevocabulary.h"
#include "zrdevicefixture.h"
#include "zrdragexec.h"
#include "zreqslider.h"
#include "zrfilmstripknob.h"
#include "zrjson.h"
#include "zrlineeditwidget.h"
#include "zrlistwidgetforthumbs.h"
#include "zrmainwindow.h"
#include "modaldriver.h"
#include "zrmanagerprobe.h"
#include "zrpiperescuer.h"
#include "zrpumphold.h"
#include "zrmytoneswidget.h"
#include "zrpedalswidget.h"
#include "zramplifierswidget.h"
#include "zrpedalzoomedwidget.h"
#include "zrpresetfile.h"
#include "zrbackupfile.h"
#include "zrpresetwidget.h"
#include "zrpromptdialog.h"
#include "zrpushbutton.h"
#include "zrsavenewdialog.h"
#include "zrsettingsdialog.h"
#include "zrtransfergate.h"
#include "zrtransfertext.h"
#include "zrwindowhands.h"
#include "zrspecialslider.h"
#include "zrstormchain.h"
#include "zrstormchecks.h"
#include "zrstormcoverage.h"
#include "zrstormidentity.h"
#include "zrtransferchecks.h"
#include "zrsharedflags.h"
#include "zrstompboxandexpressionwidget.h"
#include "zrcontrollerlinkpage.h"
#include "zrexpressionwidget.h"
#include "zrlfowidget.h"
#include "zrwahsettingswidget.h"
#include "footswitchlayout.h"
#include "footswitchwidget.h"
#include "zrswitch.h"
#include "zrtestenv.h"
#include "zrtitlewidget.h"
#include "zrtoolbar.h"
#include "zrviewshost.h"
#include "zrconstants.h"
#include "zrmanagerconstants.h"
#include "zrshellglobals.h"
#include "zrshownname.h"
#include "zrwidgetforallpresets.h"
#include "../MainWindow/Editor/zrboardevents.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDrag>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

#include <sys/stat.h>

// No Q_OBJECT: the test class below it is the one Qt Test reads.
class ZRStormHands : public QObject
{
public:
    // The default run (CI's): the fixed seeds, each a fixed number of steps, so that
    // its script is the same on every machine whatever its pace.
    static constexpr int kDefaultSteps = 25;
    static constexpr quint32 kDefaultDeviceSeed = 14; // the fixed seed whose device keeps every default
    // The watchdog's budget per seed for a run counted in steps (about a minute, four
    // times that under the sanitizers); ZR_STORM_SECONDS sets a timed run's length.
    static constexpr int kDefaultSeconds = 240;
    static constexpr int kWatchdogMarginSeconds = 300; // the last act's time-outs and the quiet point after the run
    // After every step nothing may change for this long before the next: the board
    // rebuilds on a tick of its own every half second.
    static constexpr int kSettleStillMs = 600;
    // A step that never settles is judged at the next quiet point, which waits this long.
    static constexpr int kSettleMs = 40000;
    // The device's act in the middle of a gesture: its news is taken in while the hand holds.
    static constexpr int kMidSettleStillMs = 150;
    static constexpr int kMidSettleMs = 5000;
    // A pop-up a click opens (the chooser, the zoomed pedal) is waited for this long.
    static constexpr int kPopupMs = 5000;
    static constexpr int kQuietMs = 90000;          // a request queue behind a late answer ends well within this
    // A request still pending this long past its time-out was never ended: the link
    // ends each at its time-out, on a thread the storm's load does not hold back this long.
    static constexpr qint64 kOverdueMs = 10000;
    // How late the device answers the names sync's first read, well within that
    // read's time-out: the act made during the sync finds it running.
    static constexpr int kNameHoldMs = 600;

protected:
    using Intent = ZRStormChecks::Intent;
    using Edit = ZRStormChecks::Edit;
    using Shown = ZRStormChecks::Shown;

    QTemporaryDir m_settings;
    ZRDeviceFixture m_device { ZRDeviceFixture::PrivateHome };
    ZRMainWindow* m_window = nullptr;
    // The window's manager; null once the window's close has deleted it (a report made
    // between the close and windowGone() must not read it).
    QPointer<ZRCommunicationManager> m;
    QRandomGenerator m_rng;
    quint32 m_seed = 0;
    QStringList m_sinceQuiet;       // the steps since the last quiet point: the replayable trace
    QStringList m_told;             // texts of the boxes answered since the last quiet point
    // The program's words for a subscription that failed; the failures of m_told judged so
    // far, the wire from which a subscription the storm refused or held past its time-out
    // accounts for the next, and when the held late answers went out since the last quiet point.
    static constexpr const char* kSubscriptionFailedText = "Failed to load presets";
    int m_subscriptionFailuresJudged = 0;
    int m_subscriptionWireFrom = 0;
    QVector<QDateTime> m_lateReleases;
    QVector<Intent> m_intents;
    QVector<Edit> m_edits;          // the last value the user gave each address since the last quiet point
    Edit m_act;                     // the user's act now running: its step and where its wire and boxes began
    ZRStormChecks::Aliases m_aliases;
    int m_writesChecked = 0;
    int m_writesBeforeCut = 0; // the device's slot writes made before its last unplug
    QSet<QString> m_recentOrigins;  // what the edit buffer held since the last quiet point
    QString m_copyName;             // the name the program's last taken copy carries, as the device holds it
    bool m_copyTaken = false;       // the current step's Copy click made the program take a copy
    QString m_during;               // the device's act to make in the middle of the current gesture
    // An act of a step that did not settle, not yet counted as reaching the wire: its
    // kind and the wire's length before it (the next step counts it).
    QPair<QString, int> m_uncounted;
    QStringList m_componentIds;     // models the device's own acts pick from
    QStringList m_importFiles;
    QString m_backupSource;
    QVector<QString> m_backupNames;
    QVector<Json::Value> m_backupRecords; // the backup's records, by slot
    QVector<Json::Value> m_copyContents; // the preset the program's last taken copy came from, as the device held it
    bool m_copyAwaitsOwnEdits = false;   // the copy was taken while the user's own edits were still on their way
    int m_copies = 0;                    // the copies taken so far
    Json::Value m_contentBeforeDeviceAct; // the edit buffer before the device's latest act
    QString m_backupTarget;
    QString m_firmwareImage;        // a valid image, written once at the start
    bool m_inFirmwareRoad = false;  // an act runs inside the firmware road's loops
    bool m_reopenDue = false;       // a close made there went through: the window goes once they end
    bool m_firmwareStopped = false; // that close stopped the write: the device was left in its update mode
    QString m_emptyBackup;          // named like a backup: an empty file, and a named pipe
    QString m_fifoBackup;
    ZRStormCoverage m_counts;       // this run's (a reached copy: the program took a copy)
    ZRStormCoverage m_allCounts;    // every run of the test
    static inline bool s_made = false; // the current act's hand pressed, dragged or typed on something
    static inline bool s_blocked = false; // a press of the current act met a window that a modal one blocks
    // The block the current act touched, by the emulator's identity, for the intent checks.
    ZRStormIdentity::Touch m_touch;
    QVector<ZRStormIdentity::Touch> m_stepTouches; // the step's earlier acts (" + ")
    bool m_touchDone = false;       // the act's decisive press was made (the Delete, the on/off's release)
    const stAmpPedalData* m_touchRecord = nullptr; // the record of the face the act touches, when known
    bool m_touchEmptySlot = false;  // that face is the board's empty slot (a pick there adds a block)
    QString m_touchOrigin;          // the device's buffer when the act began: the same preset after it?
    // The whole chain by identity: the chain the acts make, walked along the device's
    // changes, with the user's chain acts still waiting.
    ZRStormChain::Walk m_chain;
    QHash<const stAmpPedalData*, int> m_recordIds; // the program's blocks known by the device's identity
    int m_ampId = -1;               // and its amplifier's
    QString m_pickedModel;          // the model the act's chooser entry names ("" none)
    int m_pickedCategory = -1;
    bool m_chainNoted = false;      // the act's meaning for the chain is noted
    bool m_loadAsked = false;       // an act of the stretch loads a whole preset
    bool m_lastSettled = true;      // the step before settled: this step's wire is its own
    QString m_hiddenFocus;          // the keys left the focus on a control not on show
    QString m_policies;             // the update policies drawn (switch "subscribe")
    qint64 m_heldSeenMs = -1;       // when an answer the device holds back was first seen, on the link's clock
    bool m_inAnswer = false;        // an expectation is acting on a dialog (the answerer must not re-enter)
    QElapsedTimer m_lastTick;       // the last tick settle() gave the waiting pump
    bool m_openedDialog = false;
    bool m_broken = false;          // an invariant broke: the program is left as it is, not closed by the run
    // The USB value the step's settings dialog left the device to hold: its path and value.
    QPair<QString, int> m_usbExpected;
    // The preset the step's row click moved to (as the device numbers its last preset),
    // and whether the device acted or a transfer ran since the last step that settled:
    // else the click is the user's last word, and the device must end on that row.
    int m_rowClicked = -1;
    bool m_othersActed = false;
    bool m_syncAtFile = false;      // the act's file dialog starts the names sync ("names ; restore")
    QString m_busyAtFile;           // the gate's words when that file was chosen while a transfer ran

    // The questions and dialogs: what the current act expects, answered from a
    // timer (a dialog may run its own event loop); any other box with one button
    // is read and closed, as a user closes a message.
    struct Answer
    {
        std::function<bool(QWidget*)> act; // true once it acted on the widget
    };
    QList<Answer> m_answers;
    QTimer m_answerer;
    QPointer<QWidget> m_lateQuestion;
    QPointer<QWidget> m_cancelled; // the question settle() cancelled
    QPointer<QWidget> m_answered;  // the dialog an expectation answered; its click may still be on its way
    QElapsedTimer m_lateSince;

    ZR240Emulator& emu() { return m_device.emu(); }

    // ---- the run ----------------------------------------------------------

    void start();
    void openWindow();
    void drawUpdatePolicies();
    void finish();
    void closeAtEnd();
    bool closeWindow(bool store, bool bySession = false);
    void windowGone();
    void reopen();
    void closeByWindowSystem();
    void closeBySession();
    void closeStep(const QString& answer, bool reportAtClose = false);
    void closeDuringTransfer(bool stop, bool reportAtClose);
    void closeDuringNameSync(const QString& answer);
    static QString transferName(ZRTransferGate::Kind kind);
    static QString wholeBackup(const QString& path);
    void closeCancelled(const QString& answer);
    static QList<quint32> stormSeeds();
    void drawDeviceForms(quint32 seed);
    void runStorm(quint32 seed, qint64 lengthMs, int maxSteps, bool drawMissing = false);
    int drawMissingKinds();
    QString countsText() const { return m_counts.brief(); }
    void reportCounts(const QString& run);
    void reportAllCounts(int runs);
    void countUnsettledAct();
    void runStep(const QString& stepLine);
    void recordEdit(int value, const QString& address, const stAmpPedalData* block = nullptr);
    void addIntent(Intent intent);
    void midGesture();
    int blockAt(int position);
    void touchFace(int index, bool moves = false);
    void beginTouch(const QString& kind);
    QString touchedOther(const QString&, int wireFrom, const QString& line);
    QString touchedOther(const ZRStormIdentity::Touch& touch, int wireFrom, const QString& line);
    bool twinOnDevice(int block);
    void knowRecords();
    int neighbourId(const QList<const stAmpPedalData*>& chain, int at);
    void noteChainMeaning();
    bool hostLoads(int hostIndex);
    QString wrongChain(const QString& at, bool settled);
    static const QRegularExpression& deviceCut();
    void pumpWindow(const QString& deviceStepText);
    void settle(int stillMs, int boundMs);
    void tickHeldPump();
    void releaseLateAnswers();
    bool subscriptionFailureTold() const;
    int subscriptionEndedByStorm();
    bool judgeSubscriptionFailure();

    // ---- the report ---------------------------------------------------------

    void fail(const QString& invariant);
    QString report(const QString& invariant);
    QString deviceState();

    // ---- invariants ---------------------------------------------------------

    void checkWrites(bool actEnded);
    bool managerIdle() const;
    bool quietPoint(const QString& label);
    QString refusalUntold(const QString& line, int wireFrom);
    QString rowNotLast(const QString& line);
    void forgetSinceQuiet();
    static QString overdueRequest();
    QVector<Shown> shownControls();
    QVector<Shown> pageControls();
    QString afterDeviceAct(const QString& kind);
    bool slotWrittenUnderBufferBeforeCut(int slot);
    QString quietInvariant();
    static QString valueAt(const Json::Value& root, const QString& path);

    // A name as the rows and the title show it.
    static QString shownForm(const QString& name) { return ZRShownName::of(name); }

    // ---- drawing the steps --------------------------------------------------

    int pick(int n) { return n <= 0 ? 0 : int(m_rng.bounded(quint32(n))); }
    QString nextStep();
    int chainLength() { return ZRStormChecks::chainIds(emu().currentPreset()).size(); }
    QString deviceStep(bool during = false);
    QString linkStep();
    QString deviceLinkText(const QStringList& w);
    static QStringList valuePaths(const Json::Value& preset);

    // ---- the act table ----------------------------------------------------------
    //
    // One row per way of drawing a user's act: the words its steps may begin with
    // (the first names the row), its weight among the draws, whether the device may
    // act in its middle (" | ") and in the pump's window after it (" ^ "), the switch
    // that turns it on (ZR_STORM_KINDS; empty: always on, CI's fixed seeds draw these
    // alone), how its step is drawn and its hand. A new kind is one row and its hand;
    // the run's log shows what each seed drew, made and reached.
    struct ActRow
    {
        QStringList kinds;
        int weight;
        bool held;
        bool window;
        const char* kindSwitch;
        std::function<QString(ZRStormHands&)> draw;
        std::function<void(ZRStormHands&, const QStringList&)> hand;
    };

    static const QVector<ActRow>& actTable();
    static bool kindOn(const QString& kindSwitch);
    static QString switchesMissing(const QStringList& steps);
    static QStringList tableKinds();
    static QStringList kindsOff();

    // The user slots the acts pick from: the first twelve, or (switch "slots") the
    // whole range, the level-less preset of slot 83 and the hostile ones among them.
    static int userSlots() { return kindOn(QStringLiteral("slots")) ? ZR::kPresetSlotCount : 12; }
    const ActRow& drawRow();
    bool catalogueKnowsTheDevice() const;

    // ---- files ----------------------------------------------------------------

    void makeFiles();

    // ---- hands ----------------------------------------------------------------

    static void pressAt(QWidget* w, QPoint local, Qt::MouseButton button = Qt::LeftButton);
    // Whether a modal window (a transfer's progress dialog, a question) keeps the
    // window system's events from `w`'s window: the hand's press there is not made.
    static bool blockedByModal(QWidget* w);
    static void moveTo(QWidget* w, QPoint local);
    static void releaseAt(QWidget* w, QPoint local, Qt::MouseButton button = Qt::LeftButton);
    // Whether the click was made (a modal window keeps it from `w`'s window).
    static bool clickOn(QWidget* w, Qt::MouseButton button = Qt::LeftButton, QPoint local = QPoint(-1, -1));
    static void clickLater(QWidget* w, Qt::MouseButton button = Qt::LeftButton, const std::function<void()>& before = {});
    PedalsListWidget* board() { return PedalLayout::getInstance()->chainList(); }
    int faceCount();
    QWidget* face(int index);
    template <typename T>
    static QList<T*> visibleIn(QWidget* parent);
    void dragControl(QWidget* w, QPoint delta, int moves = 4);
    // A press held on `w`, the device's act in its middle, a release; whether the
    // control took the click (a button: still down when released).
    bool holdAndRelease(QWidget* w);
    // Waits until no button holds a click back (see runStep's " + ").
    static void awaitHeldClicks();
    template <typename T>
    static T* waitTopLevel(int timeoutMs);

    // ---- the user's acts --------------------------------------------------------

    void userAct(const QStringList& w);
    void turn(const QString& kind, int index, int which, int dy);

    // ---- the controller pages, the footswitches, the amplifier's on/off, the wheel, the keys, export

    ZRStompBoxAndExpressionWidget* controllers() { return ZRStompBoxAndExpressionWidget::m_pInstance; }
    QWidget* controllerPage(int page);
    int blockOfCategory(int category);
    void controllerKnob(int page, int which, int dy);
    void pickInCombo(QComboBox* combo, int entry);
    void controllerLink(int page, int effect, int param);
    FootSwitchWidget* footswitchTile(int which);
    void footswitch(int which);
    void footswitchDrop(int which, int index);
    void footswitchNoLink(int which);
    void ampOnOff();
    void wheel(int index, int which, int notches);
    void keys(int tabs, int arrows);
    void exportPreset();
    void usbSlider(int which, int dx, const QString& end);
    void onOff(int index);
    void flipSwitch(int index, int which);
    void quickStore(const QString& step);
    void copy();
    template <typename T>
    static QList<QWidget*> widgetsOf(QWidget* parent);
    static ZRMyTonesWidget* tones() { return ZRMyTonesWidget::getInstance(); }
    static QString titleName();
    void copyShown(QPushButton* copy);
    int programUserSlot() const;
    void intendQuickStore(const QString& step);
    static void escape(QWidget* popup);
    void zoom(int index, int knob, int dy);
    void reorder(int from, int to);
    void dragFace(int from, QWidget* target, QPoint drop);
    static QPoint freePointOf(QWidget* f);
    void choose(int index, int entry);
    void chooseAmp(bool cabinet, int entry);
    void chooseOn(QWidget* f, int entry);
    void expectButton(const QString& label, const std::function<void()>& before = {});
    void expectKey(Qt::Key key, const std::function<void(const QString&)>& before);
    void awaitAnswers(int timeoutMs);
    void awaitQuestion(int noneMs = 600);
    static bool questionUp();
    static bool messageUp();
    void answerDialogs();
    bool answerUpdateResult(QWidget* w);
    void cancelLeftQuestion(QWidget* w);
    void row(bool user, int slot, const QString& answer);
    void rename(const QString& name, const QString& end);
    void storeNew(int slot, const QString& name);
    void paste(bool confirm);
    void import(const QString& path);
    void inside(const QStringList& w);
    void actInside(const QStringList& w, const QStringList& second, bool atFile);
    QWidget* settingsButton();
    void firmware(const std::function<void()>& during = {});
    void endRoadOfClosedWindow();
    void startNameSync();
    void chooseFile(const QString& path);
    QWidget* toolbarButton(const QString& text);
    void backup();
    void restore(const QString& file = QString());
    void restoreNoBackup(QWidget* button, bool fifo);

    // ---- the device's acts ------------------------------------------------------

    void deviceAct(const QStringList& w);
};

#include "zrstormhands_run.h"
#include "zrstormhands_steps.h"
#include "zrstormhands_checks.h"
#include "zrstormhands_table.h"
#include "zrstormhands_hands.h"
#include "zrstormhands_controls.h"
#include "zrstormhands_dialogs.h"
#include "zrstormhands_transfers.h"
#include "zrstormhands_firmware.h"
#include "zrstormhands_device.h"
#include "zrstormhands_chain.h"
#include "zrstormhands_subscription.h"
