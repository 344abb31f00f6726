#pragma once
// The communication manager: the one way from the views to the device. It keeps
// the model of the preset in the device's edit buffer, sends every request through
// its one ordered queue and 500 ms pump or directly, follows the device's notifications and tells the
// views by signals.
//
// Where the work lives (zrcommunicationmanager_<concern>.cpp):
//   (none)         construction, canned requests, the generic reply, dirty flag
//   _queue         the one ordered queue of requests, the pump, the edit buffer's generation
//   _link          direct sends; replies and notifications handed to the GUI thread
//   _notifications what the device says unasked: selection, store, chain, links, values
//   _preset        the model rebuilt from a preset object, and written back as one
//   _chain         chain edits from the views, chain lookups, controller renumbering
//   _devicechain   the device's own chain changes and values, applied to the model at once
//   _controllers   footswitch links, expression pedal, wah, LFO, controller page choices
//   _transfers     the ticket book, connection start, sync id, USB settings
//   _transfers_store    Quick Store, Store New, rename
//   _transfers_presets  select, copy, paste, import, export
//   _transfers_names    the 99 user preset names and the last preset
//   _transfers_backup   backup into one file and restore from it
//   _firmware      progress of a firmware transfer
//   _signals       the wiring hook and the one-signal forwarders
// The chained transfers own their state: ZRBackupTransfer,
// ZRRestoreTransfer and ZRNameSync (the manager's children; each tells
// progress, finished and failed, which the manager's signals pass on).
// The declarations put first what the views use (the model, the operations, the
// signals), then the internals.
//
// Threading: the serial thread only moves bytes and runs the message layer. Every
// reply handler and the event callback hand a copy of their message to the manager
// on the GUI thread (postReply / postNotification), in arrival order, so every
// member below is read and written on the GUI thread only.
#include "zrchainmatch.h"
#include "zrdevicestores.h"
#include "zrdevicedata.h"
#include "zrsharedflags.h"
#include "zrtransfergate.h"

#include <json/value.h>

#include <QHash>
#include <QList>
#include <QMap>
#include <QMetaMethod>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <utility>

class QMutex;
class QTimer;
class TBQMessage;
class ZRBackupTransfer;
class ZRNameSync;
class ZRRestoreTransfer;
struct stAmpPedalData;
namespace ZRTransfers {
class TicketBook;
}

// A reply handler as the message layer calls it: the reply (owned by the handler)
// or null on time-out, and the sender's context.
using ZRReplyHandler = void (*)(TBQMessage* reply, void* context);

// A reply as it reaches the GUI thread: a copy of the message, or nothing on time-out.
struct ZRReply
{
    bool received = false;
    bool cutByReset = false; // no answer: a reset of the link ended the request, not its time-out
    Json::Value message;
    quint64 read = 0;        // the number the manager keeps a read it may ask again under; 0: none

    bool timedOut() const { return !received; }
    // Item 0 when it is a string, else "".
    QString verb() const;
    // Item i, or a null value when the message has no such item.
    const Json::Value& item(Json::ArrayIndex i) const;
    Json::ArrayIndex size() const { return message.isArray() ? message.size() : 0; }
};

class ZRCommunicationManager;
// The GUI-thread half of a reply handler.
using ZRReplyHandlerOnGui = void (*)(ZRCommunicationManager& manager, const ZRReply& reply);

// A request the user caused, waiting in the manager's one ordered queue. It is bound
// to the port opening and to the edit buffer (the generation) it was asked for, and
// dropped unsent when either is gone.
struct ZRQueuedRequest
{
    enum Kind {
        Value,   // an integer value for `key`; a newer one replaces it in its place
        Latest,  // a request under `key`; a newer one replaces it in its place
        Ordered, // a request that goes out as asked, with its own handler
        Step,    // a whole-preset step (store, paste, import) that sends its own request
    };
    // How a step ended: it handed its request to the message layer (the pump waits
    // for the answer), it found its work done with nothing to send (the pump goes
    // on), or it sent nothing and is dropped (`dropped` runs).
    enum class StepEnd { Sent, Ended, NotSent };
    Kind kind = Ordered;
    QString key;
    Json::Value message;
    ZRReplyHandler handler = nullptr;
    std::function<StepEnd()> step;
    std::function<void()> dropped; // runs when the request is dropped unsent
    quint64 connection = 0;        // the port opening it was asked in
    quint64 generation = 0;        // the edit buffer it was asked for; 0: none (device settings)
    quint64 opensGeneration = 0;   // a selection: the edit buffer its sending begins
    // A value bound to a block: its address where the block stands when it is sent,
    // or "" when the block is gone, and the value is dropped.
    std::function<QString()> resolve;
    QWeakPointer<stAmpPedalData> block; // that block, and the parameter's key
    QString param;
    // An edit that names blocks: its message, built from where they stand on the
    // device when it goes out (`message` keeps what it read when asked); null when
    // a named block is gone, and the edit ends unsent. `sent` runs once it went out.
    std::function<Json::Value()> build;
    std::function<void(const Json::Value&)> sent;
    bool reshapesChain = false; // an add, a delete or a move of ours
    QWeakPointer<stAmpPedalData> remodels; // a model pick of ours: the block it gives the new model
    // A read the model or a row depends on: refused or unanswered, it is asked
    // again (ZRCommunicationManager::askReadAgain), up to kReadRetries times.
    bool askAgain = false;
    int tries = 0; // the times it was asked before
    quint64 sentIn = 0; // once sent: the edit buffer it went to
    // A read of the preset asked after the device's own chain news: how many there had been.
    quint64 chainNews = 0;
    // An edit that names blocks: what the user is told when it cannot go out.
    const char* notSent = nullptr;
};

class ZRCommunicationManager : public QObject
{
    Q_OBJECT

public:
    static ZRCommunicationManager* getInstance(QObject* parent = nullptr);
    explicit ZRCommunicationManager(QObject* parent = nullptr);
    ~ZRCommunicationManager() override;

    // ==== For the views ====
    // The model of the preset in the device's edit buffer and what the views read of it.
    ZRDeviceData* m_pDeviceData = nullptr;
    QString m_strPresetIndex;              // the current preset's number, as text
    bool m_bIsUserPreset = false;          // the current preset is a user preset
    bool m_bIsPresetEditedOnDevice = false; // the current preset has unsaved edits
    QString m_strBackUpFilePath;           // where the next backup goes (the update prompts set it)
    static ZRCommunicationManager* m_pInstance;

    // Counts the device's own changes of the chain, not the echoes of the program's
    // own edits: a drag that began under another count would move blocks it never saw.
    quint64 chainVersion() const { return m_iChainVersion; }

    // ---- Edits the views ask ----
    // Each carries the edit buffer generation its gesture began on (askedGeneration()
    // at the press, or when the dialog or pop-up opened) and acts only while the
    // user's requests are still asked for it; a block is named by its shared record,
    // never by a position. The queue finds where the blocks stand when the request
    // goes out; a named block gone by then ends the edit unsent, and the user is told.
    // ZR_EDIT_OPERATIONS_BEGIN
    // Every knob, slider, switch and on/off button: `value` for the parameter `key`
    // ("GAIN", "ENABLE") of `block`.
    void onSliderValueChanged(int value, QSharedPointer<stAmpPedalData> block, QString key, quint64 generation);
    // Adds `record` before the block `before`, or at the end when `before` is null.
    void onAddPedalClicked(QSharedPointer<stAmpPedalData> record, QSharedPointer<stAmpPedalData> before,
                           quint64 generation);
    void onPedalDelete(QSharedPointer<stAmpPedalData> block, quint64 generation);
    // Moves `block` before the block `before`, or to the end when `before` is null.
    void onPedalShuffled(QSharedPointer<stAmpPedalData> block, QSharedPointer<stAmpPedalData> before,
                         quint64 generation);
    // The block's record holds the picked model already (the views change it in place).
    void updateEffectModelOnDevice(QSharedPointer<stAmpPedalData> block, QString componentId, quint64 generation);
    void updateAmpModelOnDevice(QSharedPointer<stAmpPedalData> block, QString componentId, quint64 generation);
    void updatePresetLevel(int level, quint64 generation);
    // Footswitch `letter` switches `block` on and off.
    void changeFootSwitchValueOnDevice(QSharedPointer<stAmpPedalData> block, QString letter, quint64 generation);
    void setNoLink(QString linkPath, quint64 generation);
    void setTreadleMin(int value, quint64 generation);
    void setTreadleMax(int value, quint64 generation);
    void setWahMin(int value, quint64 generation);
    void setWahMax(int value, quint64 generation);
    void setLFOMin(int value, quint64 generation);
    void setLFOMax(int value, quint64 generation);
    void setLFOSpeed(int value, quint64 generation);
    void setLFOWaveform(int value, quint64 generation);
    // Links the controller to the parameter `tail` ("fx/GAIN", "ENABLE") of `block`.
    void setTreadleLink(QSharedPointer<stAmpPedalData> block, QString tail, quint64 generation);
    void setLFOLink(QSharedPointer<stAmpPedalData> block, QString tail, quint64 generation);
    // The wah block `wah`'s pedal position and level.
    void setWahPedalValue(QSharedPointer<stAmpPedalData> wah, int value, quint64 generation);
    void setWahLevel(QSharedPointer<stAmpPedalData> wah, int value, quint64 generation);
    // ZR_EDIT_OPERATIONS_END

    // ---- Chain lookups ----
    void getEffectInfo(QString componentPath);
    int getEffectIndex(int category);
    QString getEffectName(int category);
    QString getWahPedalAddress();
    // The first wah block of the chain, or null.
    QSharedPointer<stAmpPedalData> wahRecord() const;
    QSharedPointer<stAmpPedalData> getAmpPedalDataAtIndex(int index);
    void resetDeviceData();

    // ---- Footswitch and controller news ----
    void ctrlAChangedOnDevice(QString link);
    void ctrlBChangedOnDevice(QString link);
    void ctrlCChangedOnDevice(QString link);
    void setNoLinkInDeviceData(QString linkPath);
    void getTreadleInfo();
    void getLFOInfo();
    void emitTreadleInfo(QString link, int min, int max);
    void emitLFOInfo(QString link, int min, int max, int speed, int waveform);
    void treadleInfoChangedOnDevice(QString path, QString text, int value);
    void lfoInfoChangedOnDevice(QString path, QString text, int value);
    void altTreadleInfoChangedOnDevice(QString path, QString text, int value);
    void getTreadleInfoAfterMinMaxChanged();
    void getLFOInfoAfterPropertyChanged();
    void getAltTreadleInfoAfterMinMaxChanged();
    void emitTreadleInfoForMinMax(QString link, int min, int max);
    void emitLFOChangedForProperty(QString link, int min, int max, int speed, int waveform);
    void emitAltTreadleInfoForMinMax(QString link, int min, int max);
    void emitAltTreadleInfo(QString link, int min, int max);
    void emitWahLevelValueChanged(int value);
    void emitWahPedalValueChanged(int value);

    // ---- Controller link choices ----
    QList<int> getDataForEffectCombo();
    QStringList getDataForParamCombo(int category, QStringList& addresses);

    // ---- Store, store new and rename ----
    void onSaveNewClicked(int slot, QString name);
    void saveNewPreset();
    void emitUpdateDbAfterSaveNew();
    // Renames user preset `slot` (-1: the one the model shows) in the edit buffer.
    // It goes out only while the edit buffer holds that preset; else nothing is
    // sent, the user is told, and the row reads the slot's name again.
    void renamePresetOnDevice(QString name, int slot = -1);
    // The device took `name` for the preset in its edit buffer: the title shows it.
    void nameTakenByDevice(const QString& name);
    // The device has confirmed user `slot` in its edit buffer and the model shows that preset.
    bool holdsUserSlot(int slot) const;
    // The one writer of the slot on show (m_strPresetIndex, m_bIsUserPreset). Loaded:
    // the edit buffer now holds that slot's preset, which the title, the views and an
    // open Store New dialog hear of (userPresetSelected). Stored: the device stored
    // the buffer's own preset into that slot, so the buffer is unchanged and nothing
    // is told (the model shows it under its old number until it is read again).
    enum class SlotChange { Loaded, Stored };
    void setSlotOnShow(const QString& number, bool user, SlotChange change);

    // ---- Select, copy, paste, import and export ----
    // Asks the device to load user or factory preset `number`. Which slot the edit
    // buffer holds changes only once the device has taken it; a factory preset is
    // then shown from `cachedPreset`, the library's copy, until the device's own is read.
    void moveToPreset(int number, bool isUser, const QString& cachedPreset = QString());
    // The device's answer to the selection last sent (GUI thread); `answered` is
    // false when no answer came in time, `cut` when a reset of the link ended it.
    void selectionAnswered(bool taken, bool answered = true, bool cut = false);
    // Counts the selections the user asked: a read of the last preset that a
    // selection overtook must not undo it.
    quint64 selectionsAsked() const { return m_iSelectionsAsked; }
    quint64 selectionsAskedAtLastPresetRead() const { return m_iSelectionsAtLastPresetRead; }
    // Whether the slot on show is a user slot, told as a loaded slot is.
    void setUserPreset(bool isUser);
    void copyDeviceDataForPasting();
    // Copy from the library: the preset on show, once it is the device's (connected);
    // false, the user told and the earlier copy kept, while it is not yet.
    bool copyShownPreset();
    // Overwrites user `slot` with the copy, bound to the edit buffer `generation`
    // (askedGeneration() when the user was asked): when the device moved since,
    // nothing is pasted and the user is told.
    void pastePreset(int slot, quint64 generation);
    // Hands the record of the oldest paste still waiting to the store when `stored`.
    // Each paste keeps its own slot and record until its answer comes, in order.
    // Gives that paste's slot, or -1 when none waited; `intoPresetOnShow` says
    // whether it went into the slot the edit buffer still holds.
    int emitUpdateDbAfterPastePreset(bool stored = true, bool* intoPresetOnShow = nullptr);
    // Reads user `slot`'s name from the device in the queue's turn and shows it
    // (updatePresetName): for a request whose outcome is unknown. A refused or
    // unanswered read is asked again.
    void rereadUserSlotName(int slot);
    void onImportClicked(QString text);
    Json::Value parseToEliminateInvalidData(Json::Value& preset);
    void onPresetImportedFailed();
    void saveToFile(QString path);

    // ---- Backup and restore ----
    void resetCounter();
    void backUpPresets(int slot);
    void writeToBackUpFile(QString text);
    void emitBackupProgressUpdate(QString text, int percent);
    void restorePresets(QString text, int unused);
    QString getNextPresetForRestore();
    void emitRestoreProgressUpdate();
    // The device went away: a backup still reading presets can never complete, and fails.
    void abandonBackupOnRemoval();
    // Stops the running names sync, backup or restore as the window closes, each
    // failed as if cut (its dialog closes); a restore leaves the names to the next connection.
    void stopTransferForClose();
    // The close that stopped `stopped` did not happen after all: what its own
    // failure would have done is done now (a restore's names are read again).
    void transferStopCameToNothing(ZRTransferGate::Kind stopped);
    // The transfers and their state.
    ZRBackupTransfer* backupTransfer() const { return m_backup; }
    ZRRestoreTransfer* restoreTransfer() const { return m_restore; }
    ZRNameSync* nameSync() const { return m_names; }

    // ---- Connection start ----
    void getStateInformation();
    void getFirmwareVersion();
    void getFirmwareVersionForDialog();
    void subscribeToDevice();
    void emitSubscribeToDeviceFailed();
    QString getCurrentPresetName();
    void readPresetDataFromDevice(const bool& read);
    bool isPresetChangedInDevice();
    void setPresetIndexToDeviceData(const QString& index);
    // The slot on show's number, told to no one.
    void setPresetIndex(const QString& index);

    // ---- Sync id and device settings ----
    QString updateSyncIDInDevice();
    void getUsbPlaybackOnDevice();
    void getUsbRecordLevelOnDevice();
    void updateUsbRecordLevelOnDevice(int level);
    void updateUsbPlaybackOnDevice(int mix);
    void changeFootSwitchModeOnDevice(int mode);
    void emitUpdateSyncIdInFile(QString id);
    void emitSyncDataReceived(QString id);
    // Queues the read of "system/SYNC" with a handler that also reports a missing id.
    void readSyncIdFromDevice();

    // ---- User preset names and last preset ----
    void loadUserPresetNamesFromDevice(int slot);
    void updateUserPresetName(QString name);

    // ---- Dirty flag ----
    void setDirtyFlag();
    void resetDirtyFlag();
    // The device said its preset holds nothing unsaved.
    void uneditedOnDevice();
    // A Quick Store found nothing unsaved: the user learns when edits they saw were replaced.
    void nothingUnsavedToStore();
    // A question's Quick Store named edits the model no longer shows: nothing is
    // stored, and the user learns they were replaced.
    void editsNamedAreGone();

    // ---- Dispatch guard ----
    // True while the manager runs a step of its inbox or a pump tick: whatever
    // would destroy the manager (closing the window) must wait until it returns.
    bool isDispatching() const { return m_iDispatchDepth > 0; }
    // Runs `step` from the event loop once the running dispatch has returned, or
    // at the next turn of the loop when none runs; never while `context` is gone.
    void runAfterDispatch(QObject* context, std::function<void()> step);


    // ---- Wiring ----
    // Joins the manager's signals to the panels that exist (every run is idempotent)
    // through the wiring the shell installed; without one it does nothing.
    void connectSignalsAndSlots();
    using Wiring = void (*)(ZRCommunicationManager& manager);
    static void setWiring(Wiring wiring);

public slots:
    void onTimerCallback();
    // Stores the edit buffer into its user slot; ZRConnectionEvents::quickStoreFinished
    // tells the outcome under the number lastQuickStore() then gives.
    void onSavePresetClicked();

signals:
    void operationFinished(int code, bool bClose = true);
    void dataSent(qint64 total, qint64 done);
    void firmwareUpdateComplete();
    void refreshUI(QList<stAmpPedalData>* pedalList);
    void refreshUI(ZRDeviceData* deviceData, int presetLevel);
    void stopLoadingUI();
    void refreshUI(QString strPresetName, int iPresetLevel, bool bIsUserPreset);
    void refreshUI(QSharedPointer<stAmpPedalData> record);
    void ampKnobValueChanged(int value, QString address);
    void pedalKnobValueChanged(int value, QString componentPath, QString address);
    void WahLevelValueChanged(int value);
    void updateCurrentPreset(int type, int number, QString name, bool fromLocalEdit);
    void updatePresetName(QString name, int number);
    void updateProgressDialog(QString text, int percent);
    void updateBackUpProgressDialog(QString text, int percent, bool isBackup);
    void updateRestoreProgressDialog(QString text, int percent, bool isBackup);
    // `why`, when known, says what ended the transfer, for the user. Its default
    // keeps the one-argument signature backUpOrRestoreFailed(bool) in the meta-object.
    void backUpOrRestoreFailed(bool isBackup, const QString& why = QString());
    void updateCabinetModel(stAmpPedalData* record);
    void syncDataReceived(QString syncId);
    void updateDbAfterSaveNew(stPresetData* record, bool pasted);
    void updateDbAfterRestorePreset(stPresetData* record);
    void updatePresetsUI(QVariant value, int first, int second);
    void presetDirty(bool dirty, QString name);
    void updateAmpPosition();
    void currentFirmwareVersion(QString version);
    void currentStateInfo();
    void updateExpressionParams();
    void UpdateUsbInfo(int playback, int record);
    void UpdateUsbRecord(int value);
    void UpdateUsbPlayBack(int value);
    void updateTreadleInfo(QString link, int min, int max);
    void updateTreadleMinMax(QString link, int min, int max);
    void treadleLinkChangedOnDevice(QString link, int category);
    void treadleMinChangedOnDevice(QString text, int value);
    void treadleMaxChangedOnDevice(QString text, int value);
    void lfoChanged(QString link, int min, int max, int speed, int waveform);
    void updateLFOProperties(QString link, int min, int max, int speed, int waveform);
    void lfoLinkChangedOnDevice(QString link, int category);
    void lfoMinChangedOnDevice(QString text, int value);
    void lfoMaxChangedOnDevice(QString text, int value);
    void lfoSpeedChangedOnDevice(QString text, int value);
    void lfoWaveformChangedOnDevice(QString text, int value);
    void updateWahInfo(int first, int second);
    void wahPedalDeleted();
    void wahPedalAdded();
    void altTreadleLinkChangedOnDevice(QString link);
    void altTreadleMinChangedOnDevice(QString text, int value);
    void altTreadleMaxChangedOnDevice(QString text, int value);
    void updateAltTreadleInfo(QString link, int min, int max);
    void updateAltTreadleMinMax(QString link, int min, int max);
    void insertRowInDbForPreset(QString name, int slot);
    void updateUserPresetTreeAfterSync();
    void showProgressDialogForPresetName();
    void updateProgressDialogForPresetName(int percent);
    void wahPedalValueChanged(int value);
    void userPresetSelected(bool isUser);
    void hideProgressDialog(bool success);
    void updateCabinetInUI();
    void showMessageBox(QString text);
    void footSwitchAssignmentChanged(int position, int bit);
    void presetLevelChanged(int level);
    void loadingPresetsFailed();
    // The name of user preset `number`, read from the slot after the device
    // reported that it stored its edit buffer there.
    void updatePresetNameInPresetTree(QString name, int number);
    // The name the edit buffer holds, read back after a rename the device did not
    // confirm: user preset `number`'s row shows it, its stored name unchanged.
    void editBufferNameRead(QString name, int number);
    void resendStateRequest();
    void subscribedToDevice();
    void subscribeToDeviceFailed();
    void subscribeAndSyncPresets();
    void dismissPresetEditedDialog();
    // The edits the model showed are gone from the device: a read afresh replaced
    // them and the device says its preset is unedited, or the device refused the
    // rename that alone made them. Nothing is left for a question about them to store.
    void editsGone();
    // A backup or a restore began (true) or ended, finished or failed (false).
    void transferRunning(bool running);
    void updateSyncIdInFile(QString syncId);

public:
    // ==== Internals ====
    // The manager's own files, the reply halves and the tests use what follows; the
    // views go through the functions and signals above.

    // Set by the reply halves when an answer has come (stop-and-wait) and when a
    // backup step is done.
    bool m_bIsReadyForNextRequest = true;
    bool m_bIsBackUpReady = true;
    // The ticketed requests still waiting for their reply.
    ZRTransfers::TicketBook& tickets() { return *m_tickets; }

    // ---- Sending (GUI thread) ----
    // A message [verb, 0, path] or [verb, 0, path, value]; the message layer stamps item 1.
    static Json::Value makeRequest(const char* verb, const QString& path);
    static Json::Value makeRequest(const char* verb, const QString& path, const Json::Value& value);
    // True while the serial thread holds an open port.
    static bool isPortOpen();
    // Hands a message to the message layer at once while a port is open; true when handed over.
    bool sendDirect(const Json::Value& message, ZRReplyHandler handler, float seconds);
    // ---- Reads asked again ----
    // A read sent with askAgain is kept under a number that comes back with its
    // answer (postReply with the handler's context). When the answer is a refusal
    // or none came, askReadAgain queues it again, up to kReadRetries times, and
    // is false once it has been asked that often (or its port or edit buffer is gone).
    static constexpr int kReadRetries = 3;
    void queueRead(const Json::Value& message, ZRReplyHandler handler);
    bool askReadAgain(const ZRReply& reply);
    // The read `reply` answers, while kept; null otherwise.
    const ZRQueuedRequest* keptRead(const ZRReply& reply) const;
    // The read of the preset the device holds has ended: a restore that left its
    // reload to that answer waits no more, and loads nothing later. Unanswered, the
    // edit buffer is still read, as at the end of every restore.
    void endRestoreReloadWait(bool answered);
    // Every request the user causes waits in one ordered queue (m_mapOfRequests) and
    // goes out in the order asked, one per pump tick once the last one was answered.
    // A value: a newer value for the same path replaces a waiting one in its place.
    // `generation`: the edit buffer it is for (0: the one asked now).
    void queueValue(const QString& path, int value, quint64 generation = 0);
    // A value for parameter `key` of `block`: it goes where the block stands when it
    // goes out, or not at all when the block is gone.
    void queueBlockValue(const QSharedPointer<stAmpPedalData>& block, const QString& key, int value,
                         quint64 generation);
    // A latest-wins request under a key, merged in place like a value.
    void queuePathRequest(const QString& key, const Json::Value& message, ZRReplyHandler handler = nullptr);
    // A request that must go out as it is, with its own handler.
    void queueRequest(const Json::Value& message, ZRReplyHandler handler);
    // A chain edit (add, delete, move, model change, link): goes out in the order made.
    void queueChainEdit(const Json::Value& message, ZRReplyHandler handler);
    // Our chain edit (modelPick: our model pick) was refused or not answered: the
    // echo it awaited will not come, and the device's own change in the same words
    // later must not be taken for it.
    void ownEchoNotComing(bool modelPick);
    // The device answered (or never will) an add, a delete or a move of ours.
    void chainEditAnswered();
    // Queues an edit that names blocks: `build` makes its message when it goes out
    // (see ZRQueuedRequest), `asked` is what it reads as now. Bound to `generation`.
    void queueBlockEdit(const Json::Value& asked, std::function<Json::Value()> build,
                        std::function<void(const Json::Value&)> sent, ZRReplyHandler handler, quint64 generation,
                        const char* notSent, bool reshapesChain = false,
                        const QSharedPointer<stAmpPedalData>& remodels = {});

    // ---- Whole-preset requests ----
    // Reading, selecting, storing or replacing the whole preset waits until every
    // request asked before it has been sent and answered, so nothing stored misses an
    // edit and no edit of the old preset lands on a new one.
    // True while a request is queued or the last one is still unanswered.
    bool editsWaiting() const;
    // The device answered the value of ours sent under `read` (its answer's number).
    void valueAnswered(quint64 read) { m_requestsOut.remove(read); }
    // A request about `path` (a read or a write) waits in the queue.
    bool requestWaitsFor(const QString& path) const;
    // A read of `path` queued or sent and not yet answered.
    bool readAwaited(const QString& path) const;
    // Runs `step` (which sends one whole-preset request and says whether it did) from
    // the pump in its turn, after the device's news that came meanwhile. `dropped`
    // runs instead when the edit buffer it was asked for is gone first, or when the
    // step sent nothing. `generation` binds it to another edit buffer than the asked
    // one (0: the asked one).
    void queueWholePresetStep(std::function<bool()> step, std::function<void()> dropped = {}, quint64 generation = 0);
    // The same for a step that may also find its work done with nothing to send.
    void queueWholePresetStep(std::function<ZRQueuedRequest::StepEnd()> step, std::function<void()> dropped = {},
                              quint64 generation = 0);
    // Drops everything queued for an earlier opening of the port; a reopened port
    // holds a new edit buffer.
    void forgetWorkOfEarlierConnection();
    // Runs the pump until every queued request has gone out and been answered, or
    // `timeoutMs` has passed, or the port closed; true when all went out.
    bool flushQueued(int timeoutMs);

    // ---- The edit buffer's generation ----
    // Changes whenever the edit buffer holds another preset (a selection sent, the
    // device's own selection, an acknowledged Store New, the end of a restore, a
    // reopened port); a re-read of the same preset keeps it.
    quint64 editBufferGeneration() const { return m_iGeneration; }
    // The edit buffer the model was last read from (0 while it shows none): it moves
    // when the model is rebuilt for another buffer.
    quint64 modelGeneration() const { return m_iModelGeneration; }
    // The generation the user's requests are asked for now: the current one, or the
    // one a waiting selection or Store New begins.
    quint64 askedGeneration() const { return m_iAskedGeneration; }
    // The edit buffer holds another preset that the user did not ask for: whatever
    // was asked for the one before is dropped.
    void editBufferReplaced();
    // A Store New asked now gives the edit buffer a new generation once answered.
    quint64 openGeneration();
    void enterGeneration(quint64 generation);
    // A Store New answered: the edit buffer, still the preset the model shows,
    // belongs to the new slot from `generation` on.
    void enterStoredGeneration(quint64 generation);
    // The model shows the preset the edit buffer holds and no selection asked
    // before waits: a name or a slot read from it now is the device's.
    bool modelShowsEditBuffer() const;
    // Counts the edits the user asked of the edit buffer: a store clears the edited
    // mark only when no edit was asked after it.
    quint64 editCount() const { return m_iEditCount; }
    quint64 lastQuickStore() const { return m_quickStore.lastId; }

    // Serial-thread side of every reply handler: copies the reply, deletes it, and runs
    // `handler` on the GUI thread after everything posted before it.
    static void postReply(TBQMessage* reply, ZRReplyHandlerOnGui handler);
    // The same for a read that may be asked again: `context` is the number it was sent under.
    static void postReply(TBQMessage* reply, ZRReplyHandlerOnGui handler, void* context);
    // Serial-thread side of the event callback: a copy of a notification, and a frame sent.
    static void postNotification(const Json::Value& notification);
    static void postFrameSent();
    // GUI-thread halves of the event callback.
    void handleNotification(const Json::Value& notification);
    void handleFirmwareProgress(int percent);
    // The percentage of a firmware transfer from the flasher's state, position and size.
    static int firmwareProgressPercent(int state, qint64 position, qint64 size);
    // The generic reply handler's work (GUI thread).
    void handleGenericReply(const ZRReply& reply);

    // ---- Request pump and canned requests ----
    void SendMessageToDevice(int code);
    void SendMessageToDevice(QSharedPointer<TBQMessage> message);
    static Json::Value cannedRequest(int code); // null for codes outside the table
    void addToTBQMessagesMap(int kind);
    void getPresetDirtyFlagFromDevice();
    void handleResponseMessage(int count, unsigned char* bytes);

    // ---- Preset JSON and the model rebuild ----
    bool parseJSONTree(Json::Value& preset, bool fromLocalEdit);
    void emitRefreshSignal(bool fromLocalEdit);
    void getCurrentPreset();
    void getLastPreset();
    void onPresetImportedToDevice();
    // Whether the text was a preset the model now shows (a damaged one is told, and changes nothing).
    bool parseDataFromDb(QString text, int number, bool isUser);
    QString getCurrentPresetData(QString& name);
    static QVariant getJSONValue(const Json::Value& value);
    // Resets the model and rebuilds it from the first member of a "rcr" payload.
    void rebuildFromReadReply(const ZRReply& reply);
    // The answer to a read of the preset is the one that requests naming blocks wait
    // for, after the device changed its chain where the model could not follow.
    bool answersChainNews(const ZRReply& reply) const;
    // The read they wait for failed: it is asked again, ahead of the queue, while tries are left.
    bool askChainReadAgain(const ZRReply& reply);
    // The read they waited for failed: each ends as if its block were gone.
    void endHeldRequests();
    // The device's last preset was read (`slot` of the user bank or not), or could
    // not be: a store the device told of has its slot, or never will.
    void storeSlotRead(int slot, bool user);
    // `heldUnknown`: the device did not even say which preset it holds.
    void storeSlotNotRead(bool heldUnknown = true);
    // Empties the model for a rebuild and gives it the current number and user flag.
    void resetModelForRebuild(bool retire = true);

    // ---- Preset JSON writer ----
    // From the paste copy, the preset is numbered `slot` (the slot a paste names),
    // or the edit buffer's number when none is given.
    Json::Value prepareToSave(bool wrapWithIndex, bool fromCopy, int slot = -1);

    // ---- Controller link renumbering ----
    void updateCtrlsOnDelete(int position);
    void updateAllEffectIndicesInDeviceData();
    void updateCtrlA();
    void updateCtrlB();
    void updateCtrlC();
    void updateTreadleInfo();
    void updateAltTreadleInfo();
    void updateCtrlVSw();
    void updateLFO();

    // ---- Forwarders: each emits one signal ----
    void emitDismissPresetEditedDialog();
    void emitSubscribeAndSyncPresets();
    void emitSubscribedToDevice();
    void emitPresetLevelChanged(int level);
    void emitUpdateCabinetInUI();
    void emitUsbPlayBack(int value);
    void emitUsbRecord(int value);
    void emitUpdateUsbInfo(int playback, int record);
    void emitResendStateRequest();
    void emitStateInfo(bool inUpdaterMode);
    void emitCurrentFirmwareVersion(QString version);
    void emitLoadingPresetsFailed();
    void emitUpdateCabinetModel(stAmpPedalData* record);
    // Emits a signal that hands a new record to its one receiving slot, which then
    // owns it. With no receiver connected (no panel yet, or none in this build of
    // the window) nobody would free it, so it is freed here.
    template <typename Record, typename... Params, typename... Given>
    void emitOwned(void (ZRCommunicationManager::*signal)(Record*, Params...), Record* record, Given&&... given)
    {
        if (isSignalConnected(QMetaMethod::fromSignal(signal)))
            emit(this->*signal)(record, std::forward<Given>(given)...);
        else
            delete record;
    }
    void emitUpdateProgressBar(QString text, int percent);
    void emitPedalKnobValueChanged(int value, QString componentPath, QString address);
    void emitAmpKnobValueChanged(int value, QString address);

private:
    // The tests look inside through this probe.
    friend struct ZRManagerProbe;

    // ---- The manager's own state ----
    // The one ordered queue of the user's requests, by the sequence they were asked in.
    QMap<quint64, ZRQueuedRequest> m_mapOfRequests;
    stPresetData* m_pPresetData = nullptr;
    QString m_strPresetJson;
    QString m_strRestoreData;
    bool m_bReadPresetDataFromDevice = false;
    // The requests sent whose answer is awaited, by the number their answer comes back
    // with: the reads, which may be asked again, and the values of ours (the device
    // answers in order, so a value it reports for that address before the answer is
    // one ours then overwrote).
    QHash<quint64, ZRQueuedRequest> m_requestsOut;
    quint64 m_nextRead = 1;
    // Sends `request` (its message as it goes out) at once, kept until its answer has
    // been handled; false when nothing was sent.
    bool sendKept(ZRQueuedRequest request);
    // The read of the whole edit buffer that may be asked again.
    ZRQueuedRequest presetRead() const;

    // ---- The chained transfers, one object for each, and the tickets of their requests ----
    std::unique_ptr<ZRTransfers::TicketBook> m_tickets;
    ZRBackupTransfer* m_backup = nullptr;
    ZRRestoreTransfer* m_restore = nullptr;
    ZRNameSync* m_names = nullptr;
    // Joins the transfers' ends to the manager's flags and signals.
    void wireBackupAndRestore();
    // After a restore wrote the slots up to `lastSlotWritten`: nothing asked before it
    // is meant for what the device holds now, and the slot on show, when a user slot
    // the restore wrote, is loaded again; the edit buffer is read again in any case
    // when `readAnyway`. When the device stored its buffer during the restore, which
    // preset it holds is still being read: that answer decides (see below).
    void reloadSlotOnShowAfterRestore(int lastSlotWritten, bool readAnyway);
    // Called with the preset the device says it holds: selects that slot again when a
    // restore left the decision to this answer and wrote the slot.
    void reloadAfterRestoreOnLastPreset(int slot, bool user);
    struct RestoreReload
    {
        int lastSlotWritten = -1; // -1: no restore waits for the answer
        quint64 session = 0;
        quint64 selections = 0; // a selection of the user's since then decides instead
    };
    RestoreReload m_restoreReload;
    void wireNameSync();
    // The failure path shared by backup and restore, run when either transfer fails.
    void emitBackUpOrRestoreFailed(bool isBackup, const QString& why = QString());

    static QTimer* m_pTimer;
    // The pump stopped itself while no port was open: it starts again when one opens.
    static bool m_bPumpParked;
    // The port opened (any thread): wakes a parked pump on the GUI thread.
    static void onPortOpened();
    // ---- The state of the stores, the paste and the import, one object for each ----
    struct QuickStoreState
    {
        quint64 lastId = 0; // the number of the last Quick Store asked
        // Renames asked whose turn in the queue has not come (to be sent or dropped):
        // while there are any, the model shows a name the edit buffer does not hold yet.
        int renamesToGo = 0;
    };
    struct StoreNewState
    {
        QString index; // the slot and name of the last Store New asked
        QString name;
    };
    struct PendingPaste
    {
        stPresetData record;
        quint64 generation = 0; // the edit buffer it was asked in
    };
    struct PasteState
    {
        ZRDeviceData* copy = nullptr; // what Copy took
        QList<PendingPaste> waiting;  // each paste's slot and record until its answer comes, in order
    };
    struct ImportState
    {
        Json::Value preset; // the preset sent, cleaned, until the device took it
        quint64 sentIn = 0; // the edit buffer it was sent into
    };
    QuickStoreState m_quickStore;
    StoreNewState m_storeNew;
    PasteState m_paste;
    ImportState m_import;
    quint64 m_iPortSession = 0; // the port opening the queued work belongs to
    quint64 m_iGeneration = 1;       // the edit buffer's generation
    quint64 m_iAskedGeneration = 1;  // the generation new requests are bound to
    quint64 m_iLastGeneration = 1;   // the last generation handed out
    quint64 m_iEditCount = 0;
    QString m_strSelectionInFlight; // the bank path of the last selection sent, until the device moves
    bool m_bSelectionAnswerDue = false; // that selection is sent and its answer has not come yet
    quint64 m_iSelectionsAsked = 0;
    quint64 m_iSelectionsAtLastPresetRead = 0; // when the sync's read of the last preset went out
    QPair<QString, QString> m_selectionCache; // a factory selection's bank path and the library's copy of it

    // Appends `request` bound to the present connection and asked generation, or
    // merges it into a waiting one of the same kind and key that nothing asked
    // since has to stay behind.
    void enqueue(ZRQueuedRequest request);
    // Drops (and tells) what was asked for another connection or an edit buffer that is gone.
    void dropStaleRequests();
    // Ends each queued request `drop` picks, telling its owner; how many ended.
    int dropQueued(const std::function<bool(const ZRQueuedRequest&)>& drop);
    bool isStale(const ZRQueuedRequest& request) const;
    // Nothing waits and no answer is awaited.
    bool isIdle() const;

private slots:
    // Runs, in arrival order, what the serial thread handed over.
    void drainInbox();

private:
    // Counts the dispatches on the stack; the outermost one hands the deferred steps to the event loop.
    class DispatchScope
    {
    public:
        explicit DispatchScope(ZRCommunicationManager& manager)
            : m_manager(manager)
        {
            ++m_manager.m_iDispatchDepth;
        }
        ~DispatchScope()
        {
            if (--m_manager.m_iDispatchDepth == 0)
                m_manager.postDeferredSteps();
        }
        DispatchScope(const DispatchScope&) = delete;
        DispatchScope& operator=(const DispatchScope&) = delete;

    private:
        ZRCommunicationManager& m_manager;
    };
    int m_iDispatchDepth = 0;
    QList<QPair<QPointer<QObject>, std::function<void()>>> m_afterDispatch;
    void postDeferredSteps();

    // A step the serial thread handed over; `connectionGone` is true when the port was
    // opened again after it was posted, so what it carries is of a connection that is gone.
    using GuiStep = std::function<void(ZRCommunicationManager&, bool connectionGone)>;
    // Serial thread: queues a step for the GUI thread (a no-op while no manager exists),
    // with the port session it was posted in.
    static void postToGui(GuiStep step);
    struct InboxStep
    {
        GuiStep run;
        quint64 session = 0;
    };
    std::mutex m_inboxMutex;
    std::deque<InboxStep> m_inbox;

    // One controller's link fields in the model and its key in "ctrls".
    struct ControllerLink
    {
        const char* key;
        QString* link;
        int* slot;
    };
    // altTreadle, treadle, ctrlA, ctrlB, ctrlC, ctrlVSw, lfo1.
    QList<ControllerLink> controllerLinks();
    // The controller's entry in the kept "ctrls" object, made an object when it is not one.
    Json::Value& controllerEntry(const char* key);
    void renumberLink(const ControllerLink& controller);
    // The slot of a link text kept as the device holds it: the place it names, which
    // may hold no block yet (the device links the block it adds there), or -1.
    static int slotOfLink(const QString& link);
    void footSwitchChangedOnDevice(int which, QString link);
    // The user's link acts on footswitches A, B and C, counted: a link shown again
    // as it goes out is shown only while it is still the user's last act there.
    quint64 m_footSwitchLinkActs[3] = {};
    void setControllerValue(const char* controller, const char* key, int& field, int value, quint64 generation);
    void queueLink(const char* linkPath, const QSharedPointer<stAmpPedalData>& block, const QString& tail,
                   ZRReplyHandler handler, quint64 generation);
    // A controller's field read back from the device: its key, the value read and the model's field.
    struct ReadField
    {
        const char* key;
        int* read;
        int* model;
    };
    void takeControllerRead(const char* controller, QString& link, QString& modelLink, int& slot,
                            std::initializer_list<ReadField> fields);
    void storeTreadle(QString& link, int& min, int& max);
    // The wah pedal's Min or Max the device tells is the wah block's own too.
    void copyWahRange(bool isMin, int value);
    void storeAltTreadle(QString& link, int& min, int& max);
    // A value of ours for a controller's range, speed or waveform into the model
    // (its "ctrls" entry and its field); false when `address` names none.
    bool keepControllerValue(const QString& address, int value);
    void storeLfo(QString& link, int& min, int& max, int& speed, int& waveform);
    void setWahParameter(const QSharedPointer<stAmpPedalData>& wah, const char* key, int value, quint64 generation);
    void renameFromDevice(const QString& name);
    void modelChangedOnDevice(const QString& path, const QString& componentId);
    void parameterChangedOnDevice(const Json::Value& notification);
    // "nsc", "ndc", "nac": the device's own change, or the echo of one of ours; its
    // verb is all it tells.
    void chainChangedOnDevice(const QString& verb);
    // The chain notification the device answers one of our chain edits with: its verb.
    void expectChainEcho(const QString& verb);
    struct OwnChainEdit
    {
        QString verb;
        quint64 generation = 0;
    };
    QList<OwnChainEdit> m_ownChainEchoes; // our chain edits sent and not echoed yet, in the order sent
    // The notification is the echo of our oldest chain edit of its verb not echoed yet
    // (and that edit is taken off the list).
    bool isOwnChainEcho(const QString& verb);
    struct ChainEcho
    {
        QString text;
        quint64 generation = 0;
    };
    QList<ChainEcho> m_ownModelEchoes; // "<block path>=<component id>" of our model picks still to be echoed
    // The model-name notification is the echo of our own pick (and is taken off the list).
    bool isOwnModelEcho(const QString& componentPath, const QString& componentId);
    // The device's new model for the block at `position`: a fresh record in the model
    // (the old one retires with the gestures bound to it); false when the model
    // holds that model there already (the echo of our own pick) or no such block.
    // The echo of our own pick (`own`) keeps the record our edits still on their way
    // name: a delete that took it from the model, or a later pick that gave it its model.
    bool applyDeviceModelChange(int position, const QString& componentId, const stAmpPedalData& catalogue,
                                bool own);
    // The model's blocks that `device` holds take its order, in the places they fill.
    void takeDeviceOrder(const QList<QSharedPointer<stAmpPedalData>>& device);
    // A pick of ours asking for the model `block` holds waits in the queue or is unanswered.
    bool laterPickWaits(const QSharedPointer<stAmpPedalData>& block) const;
    // A device value into the record of the block at its model address, if there is one.
    void storeDeviceValue(const QString& address, int value);
    // A chain edit of ours waits in the queue.
    bool chainEditsWaiting() const;
    // The record of the block of the model whose parameter has this address, or null.
    QSharedPointer<stAmpPedalData> blockOfAddress(const QString& address) const;
    // ---- Where the blocks stand on the device ----
    // While adds, deletes or moves of ours wait or are unanswered, the model shows
    // them already and the device does not: the device's chain is kept apart, by
    // the same records, from the first such edit asked on. Each of ours changes it
    // as it goes out, the device's own changes as they are told; the queue finds
    // every named block there when a request goes out.
    QList<QSharedPointer<stAmpPedalData>> m_deviceChain;
    quint64 m_iDeviceChainGeneration = 0;
    int m_iChainEditsOut = 0; // adds, deletes and moves of ours sent and not answered
    bool deviceChainKept() const;
    QList<QSharedPointer<stAmpPedalData>> modelChain() const;
    QList<QSharedPointer<stAmpPedalData>> deviceChain() const;
    // The block's place on the device now, or -1 when it is gone.
    int devicePosition(const QSharedPointer<stAmpPedalData>& block) const;
    // Called before an add, a delete or a move of ours changes the model.
    void keepDeviceChain();
    // The model's index of the block the device names by its place, or -1.
    int modelIndexOfDevicePosition(int position) const;
    // The device's addresses in the model's numbering: the device names a block by
    // its place on its own chain, which differs from the model's while an edit of
    // ours is on its way. A parameter's address on the block the device meant; false
    // when that block is none of the model's or the chain is unknown. An address
    // outside the chain is its own.
    bool modelAddressOf(const QString& deviceAddress, QString& address) const;
    // A link text naming the block the device meant, or "" when that block is one our
    // own delete on its way took from the model; a text that names no place, or a
    // place past the end of the device's chain, is returned as it is.
    QString modelLinkOf(const QString& deviceLink) const;
    // A controller's link read back from the device, for the model: modelLinkOf, or
    // `kept` (the model's own) while the chain is unknown.
    QString placedLink(const QString& deviceLink, const QString& kept) const;
    // The gesture began on the edit buffer the user's requests are asked for now.
    bool gestureCurrent(quint64 generation) const;
    // gestureCurrent; when not, the edit is not taken (editNotTaken).
    bool gestureGoes(quint64 generation);
    // An edit of the user's ends untaken: once the control's own handler has
    // returned, the controls are told the model's values (tellControlsTheModel).
    void editNotTaken();
    bool m_bControlsTellDue = false;
    // Tells every control of the controller pages, the level, the footswitches and
    // the blocks' faces what the model holds; changes nothing and sends nothing.
    void tellControlsTheModel();
    // The controller pages' and wah page's part of it, which every rebuild tells too.
    void tellControllersTheModel();
    // An edit of the user's could not go out: they are told in `text`, and the
    // preset is read again so the views show the device's chain and values.
    void editNotSent(const char* text);
    // A build for queueBlockEdit: `request` for the place `block` has on the device
    // when it goes out; nothing, and the user told in `notSent`, when it is gone.
    std::function<Json::Value()> atBlock(const QSharedPointer<stAmpPedalData>& block, const char* notSent,
                                         std::function<Json::Value(int)> request);
    // A record that leaves the chain names no block any more.
    static void retireRecord(stAmpPedalData& record);
    void retireChain();
    // A re-read of the edit buffer the model shows keeps the records of the blocks
    // still there, so the views' controls stay bound to them; the others retire.
    void adoptRecords();
    void keepWaitingValues();
    // A value of ours waiting in the queue for the edit buffer on show: the address
    // it goes to (where its block stands now) and the value.
    struct WaitingValue
    {
        QString address;
        int value = 0;
        QSharedPointer<stAmpPedalData> block; // the block it is for, when it is for one
        QString key;                          // and the parameter's key
    };
    QVector<WaitingValue> waitingValuesOfOurs() const;
    // A value of ours for `address`, or a model pick of ours for its block, waits in
    // the queue or for its answer: it reaches the device after any value the device
    // reports now, so the model and the controls keep ours.
    bool valueOfOursWaits(const QString& address) const;
public:
    // The one door for the device's word on a value the user sets too (its device
    // address `path`): taken, into the model, unless a value of ours for the same
    // thing waits in the queue or for its answer, which the device ends on.
    bool takesDeviceWord(const QString& path) const;
    // What a request sets on the device: the path of an "sp", each controller
    // member of an "ssc" of "preset/ctrls"; nothing for any other request.
    static QStringList thingsSetBy(const Json::Value& message);
    // The same, each with the value the request gives it.
    static QVector<QPair<QString, Json::Value>> valuesSetBy(const Json::Value& message);
    // The answer to a read back of a value the device told (see readsBackRepeatOfOurs):
    // it passes the door as the device's word.
    void takeReadBack(const ZRReply& reply);
    // What the request the pump sent last sets, until its answer (the pump clears
    // it at each send; a step's sends add to it).
    void noteSentForDeviceWord(const Json::Value& message);
    // The device's cabinet `id` for the amplifier at `modelAddress` (the model's
    // place): into its record, and to the panel when it is the amplifier shown.
    // False when no amplifier stands there or the catalogue has no such cabinet.
    bool takeDeviceCabinet(const QString& modelAddress, int id);
private:
    QStringList m_thingsOut;
    // Every value of ours sent to the edit buffer of generation `m_valuesSentIn`, by
    // the device path it set; forgotten when the edit buffer is replaced.
    QHash<QString, QVector<Json::Value>> m_valuesSent;
    quint64 m_valuesSentIn = 0;
    // The device tells `value` for `path`, one it was sent by us for this edit buffer,
    // with nothing of ours waiting for it: ours told late, or the device's own act
    // landing on the same value, which the program cannot tell apart. The path is read
    // back, queued in order, and the model takes the answer. False when not so.
    bool readsBackRepeatOfOurs(const QString& path, const Json::Value& value);
    // A notification, or a read back's answer (`readBack`), which is the device's word
    // as it stands and is never read back again.
    void handleNotification(const Json::Value& notification, bool readBack);
    // The device tells `value` for `address` while ours, that value, is sent and not
    // answered, and no later one of ours waits: its echo, come before its answer.
    bool isEarlyEchoOfOurs(const QString& address, int value) const;
    QList<QSharedPointer<stAmpPedalData>> m_adoptable; // the chain's records before a re-read, in its order

    // ---- A chain the device changed where the program cannot place it ----
    // After a chain notification of the device's that the model could not follow in
    // full, no request that names a block or a place goes out until the answer to a
    // read asked after the last such notification. The records are then matched to
    // the chain the device returned (ZRChainMatch), and each waiting request goes to
    // its block or ends, told. A read that fails, or a new edit buffer, ends them all.
    bool m_bChainUnknown = false;
    bool m_bChainReadDue = false; // that read is still to be sent
    quint64 m_iChainNews = 0;     // the device's own chain notifications taken
    int m_iChainReadTries = 0;    // the times the read due was asked before
    void chainNewsNotPlaced();
    void forgetChainNews();
    static bool namesPlace(const ZRQueuedRequest& request);
    // A request that names a block waits in the queue for this edit buffer.
    bool placeNamedInQueue() const;
    // The pump's turn for the read the news asks for; false when it could not go.
    bool sendChainRead();
    // A pick of ours for the block is still to reach the device.
    bool pickWaits(const QSharedPointer<stAmpPedalData>& block) const;
    // The chain the program believes the device holds, as ZRChainMatch reads it.
    QVector<ZRChainMatch::Believed> believedChain(const QList<QSharedPointer<stAmpPedalData>>& chain) const;
    // The device's chain in a read answered while edits of ours wait (the model keeps
    // them): blocks it no longer holds leave the model, blocks new to the program
    // come in, and the known ones take its order; the device's chain is kept apart.
    void takeReturnedChain(ZRDeviceData& returned);
    // A read's chain is the chain believed.
    bool returnedChainIsBelieved(const ZRDeviceData& returned) const;

    // ---- A store made on the device ----
    // Its slot is learnt from the device's last preset: until that answer a running
    // backup waits before reading on, and it fails, told, if it read that slot already.
    ZRDeviceStores m_deviceStores;     // the device's stores whose slot is still to be read
    bool m_bConnectionNamesDue = true; // this connection has not begun a names sync yet
    void storedOnDevice();
    // A store, paste, import or selection of ours went out before the stored slot was read.
    void storeOrSelectionOfOursSent();
    bool m_bOursHoldsPump = false; // that request holds the pump: sent, neither answered nor timed out
    quint64 m_iModelGeneration = 0; // the edit buffer the model's records were read from; 0: none
    // The model showed edits that a read afresh replaced, and the device has not said
    // since that its preset is edited: a store asked for them finds them gone.
    bool m_bEditsDroppedByRead = false;
    quint64 m_iChainVersion = 0;
    // The block at `index`, or null.
    ZRComponent* componentAt(int index) const;
    ZRComponent* wahBlock() const;
    // Guards m_pInstance between the serial thread's posting and destruction.
    static QMutex& instanceMutex();
    // Installs the free event callback into the message layer (once).
    static void installEventCallback();
    // One pump step; true when something was handed to the message layer.
    bool sendNextQueued();
    static const char kSelectionKey[];
    // True for the latest-wins keys of whole-preset requests (the selection, the re-read).
    static bool isWholePresetKey(const QString& key);
    // What must wait while a transfer holds the device's slots and the user rows.
    static bool waitsForTransfer(const ZRQueuedRequest& request);
    // Moves the read of the device's last preset queued behind `sequence` ahead of it;
    // false when none is queued.
    bool moveLastPresetReadAhead(quint64 sequence);
    // Numbers from the middle of the range: a read that must go first takes the number before the first.
    quint64 m_nextQueueSequence = quint64(1) << 32;
    // A "cm" of a bank into the preset: the device's own selection, or the echo of ours.
    void presetSelectedOnDevice(const QString& path, const QString& slot, bool user);
};

// ---- Reply handlers (called by the message layer on the serial thread) ----
void sendAsyncRequestCallback(TBQMessage* reply, void* context);
void sendAsyncRequestCallbackForGetPresetDirtyFlag(TBQMessage* reply, void* context);
// A user value read back: the model takes the answer through the door.
void sendAsyncRequestCallbackForReadBack(TBQMessage* reply, void* context);
void sendAsyncRequestCallbackForEdit(TBQMessage* reply, void* context);
// A value's answer: an edit's, and the value is no longer on its way.
void sendAsyncRequestCallbackForValue(TBQMessage* reply, void* context);
void sendAsyncRequestCallbackForChainEdit(TBQMessage* reply, void* context);
void sendAsyncRequestCallbackForModelPick(TBQMessage* reply, void* context);
// The GUI-thread half of an edit's answer: refused or unanswered, `failed` runs
// (when given) and the preset is read again.
void editReplyOnGui(ZRCommunicationManager& manager, const ZRReply& reply, const std::function<void()>& failed = {});
void sendAsyncRequestCallbackForGetPreset(TBQMessage* reply, void* context);
void sendAsyncRequestCallbackForIgnoredReply(TBQMessage* reply, void* context);
void sendAsyncRequestCallbackForStateInfo(TBQMessage* reply, void* context);
void sendAsyncRequestCallbackForFirmwareVersion(TBQMessage* reply, void* context);
void sendAsyncRequestCallbackForFirmwareVersionDialog(TBQMessage* reply, void* context);
void sendAsyncRequestCallbackForSubcribeToDevice(TBQMessage* reply, void* context);
void sendAsyncCallbackForSyncId(TBQMessage* reply, void* context);
void sendAsyncRequestCallbackForSyncRead(TBQMessage* reply, void* context);
void sendAsyncRequestCallbackForQuickStore(TBQMessage* reply, void* context);
void sendAsyncRequestCallbackForUsb(TBQMessage* reply, void* context);
void sendAsyncRequestCallbackForCabinetProperties(TBQMessage* reply, void* context);
void sendAsyncRequestCallbackForAmpModelChanged(TBQMessage* reply, void* context);
void sendAsyncRequestCallbackForTreadleLink(TBQMessage* reply, void* context);
void sendAsyncRequestCallbackForLFOLink(TBQMessage* reply, void* context);
void sendAsyncRequestCallbackForTreadleInfo(TBQMessage* reply, void* context);
void sendAsyncRequestCallbackForLFOInfo(TBQMessage* reply, void* context);
void sendAsyncRequestCallbackAfterTreadleMinMax(TBQMessage* reply, void* context);
void sendAsyncRequestCallbackAfterLFOPropertyChanged(TBQMessage* reply, void* context);
void sendAsyncRequestCallbackAfterAltTreadleMinMax(TBQMessage* reply, void* context);
void sendAsyncRequestCallbackForPresetNameChange(TBQMessage* reply, void* context);
void sendAsyncRequestCallbackForSaveNew(TBQMessage* reply, void* context);
void sendAsyncRequestCallbackForPastePreset(TBQMessage* reply, void* context);
void sendAsyncRequestCallbackForImportPreset(TBQMessage* reply, void* context);
void sendAsyncRequestCallbackForSlotName(TBQMessage* reply, void* context);
void sendAsyncRequestCallbackForSelection(TBQMessage* reply, void* context);
void sendAsyncRequestCallbackForRename(TBQMessage* reply, void* context);
void sendAsyncRequestCallbackForEditBufferName(TBQMessage* reply, void* context);
void sendAsyncRequestCallbackForPresetNames(TBQMessage* reply, void* context);
void sendAsyncRequestCallbackForLastPreset(TBQMessage* reply, void* context);
// The read of the last preset asked when the program does not know which preset the edit buffer holds.
void sendAsyncRequestCallbackForLastPresetRead(TBQMessage* reply, void* context);
void sendAsyncRequestCallbackForBackup(TBQMessage* reply, void* context);
void sendAsyncRequestCallbackForRestorePresets(TBQMessage* reply, void* context);
