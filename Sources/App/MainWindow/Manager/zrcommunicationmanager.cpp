// The manager object: construction, the canned requests, the generic reply
// handler and the dirty flag.
#include "zrcommunicationmanager.h"

#include "zrbackuptransfer.h"
#include "zrcommunicationmanager_transfers_p.h"
#include "zrdevicevocabulary.h"
#include "zrnamesync.h"
#include "zrrestoretransfer.h"
#include "zrsharedflags.h"
#include "zrconstants.h"
#include "tbqupdater.h"
#include "zrserialcommunicationthread.h"
#include "zrtransfergate.h"
#include "zrlog.h"
#include "zrmanagerconstants.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QTimer>

ZRCommunicationManager* ZRCommunicationManager::m_pInstance = nullptr;
QTimer* ZRCommunicationManager::m_pTimer = nullptr;
bool ZRCommunicationManager::m_bPumpParked = false;

QMutex& ZRCommunicationManager::instanceMutex()
{
    static QMutex mutex;
    return mutex;
}

// ---- ZRReply ----

QString ZRReply::verb() const
{
    const Json::Value& first = item(0);
    return first.isString() ? QString::fromStdString(first.asString()) : QString();
}

const Json::Value& ZRReply::item(Json::ArrayIndex i) const
{
    static const Json::Value null;
    if (!message.isArray() || i >= message.size())
        return null;
    return message[i];
}

// ---- Construction ----

ZRCommunicationManager* ZRCommunicationManager::getInstance(QObject* parent)
{
    if (!m_pInstance) {
        auto* manager = new ZRCommunicationManager(parent);
        {
            QMutexLocker lock(&instanceMutex());
            m_pInstance = manager;
        }
        manager->connectSignalsAndSlots();
        m_pTimer = new QTimer();
        QObject::connect(m_pTimer, &QTimer::timeout, manager, &ZRCommunicationManager::onTimerCallback);
        m_pTimer->start(ZR::kPumpIntervalMs);
        m_bPumpParked = false;
        ZRSerialCommunicationThread::isPortOpen.setOpenedHook(&ZRCommunicationManager::onPortOpened);
    }
    return m_pInstance;
}

ZRCommunicationManager::ZRCommunicationManager(QObject* parent)
    : QObject(parent)
    , m_tickets(std::make_unique<ZRTransfers::TicketBook>())
    , m_backup(new ZRBackupTransfer(*this))
    , m_restore(new ZRRestoreTransfer(*this))
    , m_names(new ZRNameSync(*this))
{
    ZR_ENTER();
    qRegisterMetaType<ZRDeviceData*>("ZRDeviceData*");
    qRegisterMetaType<stAmpPedalData*>("stAmpPedalData*");
    qRegisterMetaType<stPresetData*>("stPresetData*");
    m_pDeviceData = new ZRDeviceData();
    m_pPresetData = new stPresetData();
    wireBackupAndRestore();
    wireNameSync();
    // The views hear of every transfer, whoever began it.
    connect(ZRTransferGate::instance(), &ZRTransferGate::runningChanged, this,
            &ZRCommunicationManager::transferRunning);
    installEventCallback();
    // A run that ends without another frame going out (the device restarted after
    // COMPLETE) shows its end all the same.
    connect(TBQUpdater::instance(), &TBQUpdater::firmwareUpdateComplete, this, [this]() { handleFirmwareProgress(100); });
    ZR_EXIT();
}

ZRCommunicationManager::~ZRCommunicationManager()
{
    bool wasInstance = false;
    {
        QMutexLocker lock(&instanceMutex());
        wasInstance = m_pInstance == this;
        if (wasInstance)
            m_pInstance = nullptr;
    }
    // The pump belongs to the one instance.
    if (wasInstance) {
        delete m_pTimer;
        m_pTimer = nullptr;
        m_bPumpParked = false;
    }
    // A transfer of this manager's ends with it: nothing is left holding the device.
    ZRTransferGate* gate = ZRTransferGate::instance();
    gate->dropWaiting(this);
    for (const auto kind : {ZRTransferGate::Kind::NameSync, ZRTransferGate::Kind::Backup,
                            ZRTransferGate::Kind::Restore, ZRTransferGate::Kind::Import})
        gate->end(kind);
    delete m_pDeviceData;
    m_pDeviceData = nullptr;
    delete m_paste.copy;
    m_paste.copy = nullptr;
    delete m_pPresetData;
    m_pPresetData = nullptr;
}

void ZRCommunicationManager::onPortOpened()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // Posted before the serial thread tells of the detection, so it runs before
    // anything of the new connection is queued.
    QMetaObject::invokeMethod(
        app,
        [] {
            if (!m_bPumpParked || !m_pTimer || !m_pInstance)
                return;
            m_bPumpParked = false;
            // What was queued while no port was open belongs to no connection: it
            // ends as the parked ticks would have ended it.
            if (const int count = m_pInstance->dropQueued([](const ZRQueuedRequest&) { return true; }))
                ZR_LOG("Dropped %d requests: the device went away", count);
            m_pTimer->start();
        },
        Qt::QueuedConnection);
}

// ---- Request routes ----

Json::Value ZRCommunicationManager::makeRequest(const char* verb, const QString& path)
{
    Json::Value message(Json::arrayValue);
    message.append(verb);
    message.append(0);
    message.append(path.toStdString());
    return message;
}

Json::Value ZRCommunicationManager::makeRequest(const char* verb, const QString& path, const Json::Value& value)
{
    Json::Value message = makeRequest(verb, path);
    message.append(value);
    return message;
}

// ---- Canned requests ----

Json::Value ZRCommunicationManager::cannedRequest(int code)
{
    using namespace ZRVocab;
    switch (code) {
    case 0: return makeRequest(kSubscribe, kRoot, 1);
    case 1: return makeRequest(kSubscribe, kRoot, 0);
    case 7: return makeRequest(kReadComponent, kPreset);
    case 8: return makeRequest(kReadComponent, kChain);
    case 9: return makeRequest(kReadComponent, QStringLiteral("preset/fxc/0"));
    case 10: return makeRequest(kReadComponent, kRoot);
    case 11: return makeRequest(kReadComponent, kSystem);
    case 16: return makeRequest(kSetProperty, QStringLiteral("preset/fxc/0/WAH LEVL"), 11);
    case 17: return makeRequest(kSetProperty, kVerbose, 0);
    case 18: return makeRequest(kSetProperty, kVerbose, 10);
    case 19: return makeRequest(kSetProperty, kVerbose, 137);
    case 20: return makeRequest(kSetProperty, kVerbose, 169);
    case 21: return makeRequest(kSetProperty, kVerbose, 205);
    case 22: return makeRequest(kReadProperty, QStringLiteral("preset/fxc/0/WAH LEVL"));
    case 23: return makeRequest(kReadProperty, kVerbose);
    case 24: return makeRequest(kReadProperty, kState);
    case 25: return makeRequest(kReadProperty, kFootSwitchMode);
    case 26: return makeRequest(kReadComponent, kControllers);
    case 27: return makeRequest(kReadComponentAll, kPreset);
    case 28: return makeRequest(kReadProperty, kUsbPlayback);
    case 29: return makeRequest(kReadProperty, kUsbRecord);
    case 30: return makeRequest(kReadProperty, kLastPreset);
    case 31: return makeRequest(kReadProperty, kSyncId);
    case 32: return makeRequest(kReadProperty, kPresetName);
    case 33: return makeRequest(kMoveComponent, userSlotPath(0), kPreset);
    case 34: return makeRequest(kMoveComponent, userSlotPath(1), kPreset);
    case 35: return makeRequest(kMoveComponent, userSlotPath(2), kPreset);
    case 36: return makeRequest(kMoveComponent, factorySlotPath(0), kPreset);
    case 37: return makeRequest(kMoveComponent, factorySlotPath(1), kPreset);
    case 38: return makeRequest(kMoveComponent, factorySlotPath(2), kPreset);
    case 39: return makeRequest(kMoveComponent, kPreset, userSlotPath(0).toStdString());
    default: return Json::Value();
    }
}

// Replies that the generic handler would misread: a subtree read taken for the
// edit buffer, or an integer read taken for the last preset.
static bool cannedReplyIsMisread(int code)
{
    const Json::Value request = ZRCommunicationManager::cannedRequest(code);
    if (request.isNull())
        return false;
    const std::string verb = request[0].asString();
    const std::string path = request[2].asString();
    if (verb == ZRVocab::kReadComponent)
        return path != ZRVocab::kPreset;
    if (verb == ZRVocab::kReadProperty)
        return path != ZRVocab::kLastPreset && path != ZRVocab::kSyncId;
    return false;
}

void ZRCommunicationManager::SendMessageToDevice(int code)
{
    const Json::Value request = cannedRequest(code);
    if (request.isNull())
        return;
    sendDirect(request, cannedReplyIsMisread(code) ? sendAsyncRequestCallbackForIgnoredReply : sendAsyncRequestCallback,
               ZR::kRequestTimeoutS);
}

void ZRCommunicationManager::addToTBQMessagesMap(int kind)
{
    if (!isPortOpen())
        return;
    if (kind == ZR::kCannedLastPreset)
        // Asked when the program does not know which preset the edit buffer holds:
        // refused or unanswered, it is asked again rather than leave it guessing.
        queueRead(cannedRequest(kind), sendAsyncRequestCallbackForLastPresetRead);
    else if (kind == ZR::kCannedSyncId)
        queueRequest(cannedRequest(kind), sendAsyncRequestCallback);
}

void ZRCommunicationManager::getPresetDirtyFlagFromDevice()
{
    // Offline (a stored preset shown from the library) there is no device preset to
    // ask about; a read queued now would ask about another preset at the next connection.
    if (!isPortOpen())
        return;
    queueRead(makeRequest(ZRVocab::kReadProperty, ZRVocab::kPresetDirty),
              sendAsyncRequestCallbackForGetPresetDirtyFlag);
}

// ---- Reply handlers ----

void ZRCommunicationManager::handleGenericReply(const ZRReply& reply)
{
    m_bIsReadyForNextRequest = true;
    if (reply.timedOut())
        return;
    const QString verb = reply.verb();
    if (verb == QLatin1String(ZRVocab::kReadComponentReply)) {
        if (reply.item(3).isObject())
            rebuildFromReadReply(reply);
        return;
    }
    if (verb != QLatin1String(ZRVocab::kReadPropertyReply))
        return;
    const Json::Value& value = reply.item(3);
    if (value.isString()) {
        emit syncDataReceived(QString::fromStdString(value.asString()));
        return;
    }
    const QVariant number = getJSONValue(value);
    if (number.type() != QVariant::Int)
        return;
    int slot = number.toInt();
    if (slot < 0 || slot > ZRVocab::kLastPresetLimit) {
        ZR_WARN("Last preset %d out of range", slot);
        storeSlotNotRead();
        return;
    }
    const bool user = slot < ZR::kPresetSlotCount;
    if (!user)
        slot -= ZR::kPresetSlotCount;
    setSlotOnShow(QString::number(slot), user, SlotChange::Loaded);
    storeSlotRead(slot, user);
    reloadAfterRestoreOnLastPreset(slot, user);
    getCurrentPreset();
}

static void genericReplyOnGui(ZRCommunicationManager& manager, const ZRReply& reply)
{
    manager.handleGenericReply(reply);
}

void sendAsyncRequestCallback(TBQMessage* reply, void*)
{
    ZRCommunicationManager::postReply(reply, genericReplyOnGui);
}

static void lastPresetReadOnGui(ZRCommunicationManager& manager, const ZRReply& reply)
{
    manager.m_bIsReadyForNextRequest = true;
    if (reply.verb() != QLatin1String(ZRVocab::kReadPropertyReply) || !reply.item(3).isInt()) {
        if (manager.askReadAgain(reply)) {
            ZR_LOG("A read of the last preset failed: asked again");
            return;
        }
        ZR_WARN("The device did not say which preset it holds");
        manager.storeSlotNotRead();
        manager.endRestoreReloadWait(false);
        return;
    }
    manager.handleGenericReply(reply);
    manager.endRestoreReloadWait(true);
}

void sendAsyncRequestCallbackForLastPresetRead(TBQMessage* reply, void* context)
{
    ZRCommunicationManager::postReply(reply, lastPresetReadOnGui, context);
}

void editReplyOnGui(ZRCommunicationManager& manager, const ZRReply& reply, const std::function<void()>& failed)
{
    manager.m_bIsReadyForNextRequest = true;
    if (!reply.timedOut() && reply.verb() == QLatin1String(ZRVocab::kAck))
        return;
    // A value or chain edit the device refused, or did not confirm in time, may not
    // be the device's: the preset is read again, so that the model, the board and
    // the controls show what the device holds rather than what was asked.
    if (failed)
        failed();
    manager.getCurrentPreset();
}

void sendAsyncRequestCallbackForEdit(TBQMessage* reply, void*)
{
    ZRCommunicationManager::postReply(
        reply, [](ZRCommunicationManager& manager, const ZRReply& answer) { editReplyOnGui(manager, answer); });
}

void sendAsyncRequestCallbackForValue(TBQMessage* reply, void* context)
{
    ZRCommunicationManager::postReply(
        reply,
        [](ZRCommunicationManager& manager, const ZRReply& answer) {
            manager.valueAnswered(answer.read);
            editReplyOnGui(manager, answer);
        },
        context);
}

static void ignoredReplyOnGui(ZRCommunicationManager& manager, const ZRReply&)
{
    manager.m_bIsReadyForNextRequest = true;
}

void sendAsyncRequestCallbackForIgnoredReply(TBQMessage* reply, void*)
{
    ZRCommunicationManager::postReply(reply, ignoredReplyOnGui);
}

static void presetDirtyReplyOnGui(ZRCommunicationManager& manager, const ZRReply& reply)
{
    manager.m_bIsReadyForNextRequest = true;
    if (reply.verb() != QLatin1String(ZRVocab::kReadPropertyReply)) {
        // The model was read afresh, unedited: without the device's word the edited
        // mark would be lost, and a question about unsaved edits with it. A new
        // link reads its preset afresh.
        if (!reply.cutByReset && !manager.askReadAgain(reply))
            ZR_WARN("The device did not say whether its preset is edited");
        return;
    }
    const QVariant value = ZRCommunicationManager::getJSONValue(reply.item(3));
    if (value.type() == QVariant::Int && value.toInt() != 0)
        manager.setDirtyFlag();
    else if (value.type() == QVariant::Int)
        manager.uneditedOnDevice();
}

void sendAsyncRequestCallbackForGetPresetDirtyFlag(TBQMessage* reply, void* context)
{
    ZRCommunicationManager::postReply(reply, presetDirtyReplyOnGui, context);
}

// ---- Dirty flag ----

void ZRCommunicationManager::setDirtyFlag()
{
    m_bEditsDroppedByRead = false;
    if (!m_pDeviceData || !m_pDeviceData->isUserPreset || m_pDeviceData->isDirty)
        return;
    m_pDeviceData->isDirty = true;
    emit presetDirty(true, m_pDeviceData->presetName);
}

void ZRCommunicationManager::uneditedOnDevice()
{
    // Edits the model showed before a read afresh are gone from the device too: a
    // question still open about them names nothing any more.
    if (m_bEditsDroppedByRead)
        emit editsGone();
}

void ZRCommunicationManager::resetDirtyFlag()
{
    m_bEditsDroppedByRead = false;
    if (!m_pDeviceData || !m_pDeviceData->isDirty)
        return;
    m_pDeviceData->isDirty = false;
    emit presetDirty(false, m_pDeviceData->presetName);
}
