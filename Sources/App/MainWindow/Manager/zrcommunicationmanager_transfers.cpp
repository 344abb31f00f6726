// The preset transfers' plumbing, and the connection start, sync id and USB
// settings requests.
#include "zrcommunicationmanager.h"
#include "zrcommunicationmanager_transfers_p.h"

#include "zrconnectionevents.h"
#include "zrdevicevocabulary.h"
#include "zrsharedflags.h"
#include "zrtransfertext.h"
#include "tbqcommunicator.h"
#include "zrlog.h"
#include "zrmanagerconstants.h"

namespace ZRTransfers {

namespace {
// Members of the envelope that postTicketReply builds and ticketReplyOnGui opens. Which members
// are present tells the outcome: {"ticket": 7} alone is a time-out, "cut" beside it means the
// link's reset ended the request, and "reply" holds the device's message.
const char kEnvelopeTicket[] = "ticket";
const char kEnvelopeReply[] = "reply";
const char kEnvelopeCut[] = "cut";

void ticketReplyOnGui(ZRCommunicationManager& manager, const ZRReply& envelope)
{
    const Json::Value& id = envelope.message[kEnvelopeTicket];
    TicketBook::Pending pending;
    // Taking the entry out means a handler runs at most once for each ticket. An envelope whose
    // number is missing, odd or no longer in the book is dropped without a word.
    if (!id.isUInt64() || !manager.tickets().take(id.asUInt64(), pending))
        return;
    // The handler gets a reply rebuilt from the inner message, so it reads verb and items as an
    // unticketed handler does and never sees the envelope.
    ZRReply reply;
    reply.cutByReset = envelope.cutByReset || envelope.message.isMember(kEnvelopeCut);
    reply.received = envelope.message.isMember(kEnvelopeReply);
    if (reply.received)
        reply.message = envelope.message[kEnvelopeReply];
    // The entry has left the book by now and `pending` is a local copy, so the handler may enter
    // its own next request without disturbing this one.
    pending.handler(manager, reply, pending.ticket);
}
} // namespace

quint64 TicketBook::enter(const Ticket& ticket, TicketHandler handler)
{
    // Counts up from 1, so 0, which would travel as a null context, is not given out.
    const quint64 id = m_nextTicket++;
    m_pending.insert(id, Pending { ticket, handler });
    return id;
}

bool TicketBook::take(quint64 id, Pending& pending)
{
    const auto found = m_pending.find(id);
    if (found == m_pending.end())
        return false;
    // Copied before the erase, which makes the iterator invalid.
    pending = found.value();
    m_pending.erase(found);
    return true;
}

bool sendWithTicket(ZRCommunicationManager& manager, const Json::Value& message, ZRReplyHandler callback,
                    float seconds, const Ticket& ticket, TicketHandler handler)
{
    // Checked before the book is touched, so a closed port leaves no entry waiting for a reply.
    // The handler is not called then: the caller learns it from the false alone.
    if (!ZRCommunicationManager::isPortOpen())
        return false;
    manager.noteSentForDeviceWord(message);
    const quint64 id = manager.tickets().enter(ticket, handler);
    TBQMessage request(message);
    // The context is not an address but the ticket's number cast to a pointer, so it must never be
    // dereferenced. postTicketReply casts it back, which is why `callback` has to be a handler
    // that ends there.
    TBQCommunicator::GetInstance()->SendAsyncRequest(&request, reinterpret_cast<void*>(quintptr(id)), callback,
                                                     seconds);
    return true;
}

void postTicketReply(TBQMessage* reply, void* context)
{
    // The ticket travels with the reply in an envelope, so the reply keeps its
    // place in the one queue of replies that the manager works through.
    auto* envelope = new TBQMessage(Json::Value(Json::objectValue));
    (*envelope)[kEnvelopeTicket] = Json::UInt64(quintptr(context));
    // The envelope itself is never null, so a request the link's reset ended says
    // so here, or its handler would take the cut for a time-out on the new link.
    if (!reply && TBQCommunicator::EndingAtReset())
        (*envelope)[kEnvelopeCut] = true;
    // The swap moves the message into the envelope without a deep copy. What is left of `reply` is
    // deleted here, as only the envelope travels on.
    if (reply) {
        (*envelope)[kEnvelopeReply].swap(*reply);
        delete reply;
    }
    ZRCommunicationManager::postReply(envelope, ticketReplyOnGui);
}

} // namespace ZRTransfers

using namespace ZRTransfers;

namespace {
// The member `key` of `object` when it is an integer that fits an int, else null.
const Json::Value* integerMember(const Json::Value& object, const char* key)
{
    const Json::Value* value = object.find(key, key + qstrlen(key));
    // The type is tested as well as isInt, because isInt also accepts a real such as 3.0. In turn,
    // 3000000000 has an integer type but fails isInt, so asInt is sure to work on what is
    // returned.
    if (!value || (value->type() != Json::intValue && value->type() != Json::uintValue) || !value->isInt())
        return nullptr;
    return value;
}

// Any reply of the connection start that cannot be used: a missing or odd reply.
bool isIntegerReply(const ZRReply& reply)
{
    const Json::Value& value = reply.item(3);
    // True means the reply is usable: the right verb, and an integer at index 3, which takes at
    // least four items. A real such as 1.0 or a text is refused.
    return reply.verb() == QLatin1String(ZRVocab::kReadPropertyReply) && reply.size() >= 4
        && (value.type() == Json::intValue || value.type() == Json::uintValue);
}

void stateReplyOnGui(ZRCommunicationManager& manager, const ZRReply& reply)
{
    // Raised ahead of every check, here and in the other reply handlers below, so that a cut, a
    // time-out or an odd reply sets it just as a good one does.
    manager.m_bIsReadyForNextRequest = true;
    // The connection start of a link that was reset ends there: the new link runs its own.
    if (reply.cutByReset)
        return;
    if (!isIntegerReply(reply)) {
        // A time-out, and equally a reply of the wrong kind, asks again; the toolbar
        // repeats the read while the port stays open.
        if (!reply.timedOut())
            ZR_LOG("Unexpected reply to the state request");
        manager.emitResendStateRequest();
        return;
    }
    // Any integer but 0 counts as updater mode: 0 gives false, 1 and 2 both give true.
    manager.emitStateInfo(reply.item(3).asLargestInt() != 0);
}

// Shared by two reads of the same property. The connection's own read (`forChain`) tells its
// outcome by a signal either way; the dialog's read only refreshes g_fwVersion.
void versionReply(ZRCommunicationManager& manager, const ZRReply& reply, bool forChain)
{
    manager.m_bIsReadyForNextRequest = true;
    if (reply.cutByReset)
        return;
    QString text;
    if (!isIntegerReply(reply) || !ZRTransferText::versionText(reply.item(3), text)) {
        ZR_LOG("No usable firmware version from the device");
        if (forChain)
            emit ZRConnectionEvents::instance()->firmwareVersionFailed();
        // g_fwVersion keeps its earlier text after a failed read.
        return;
    }
    g_fwVersion = text;
    // Emitted after the global is set, so listeners may read either. The dialog's read stays
    // silent, or it would be taken for a step of the connection start.
    if (forChain)
        manager.emitCurrentFirmwareVersion(g_fwVersion);
}

void versionReplyOnGui(ZRCommunicationManager& manager, const ZRReply& reply)
{
    versionReply(manager, reply, true);
}

void versionDialogReplyOnGui(ZRCommunicationManager& manager, const ZRReply& reply)
{
    versionReply(manager, reply, false);
}

void subscribeReplyOnGui(ZRCommunicationManager& manager, const ZRReply& reply)
{
    manager.m_bIsReadyForNextRequest = true;
    if (reply.cutByReset)
        return;
    if (reply.verb() == QLatin1String(ZRVocab::kAck)) {
        manager.emitSubscribedToDevice();
        return;
    }
    // "nack", a time-out or any other answer: the connection cannot go on.
    manager.emitSubscribeToDeviceFailed();
}

void syncReadReplyOnGui(ZRCommunicationManager& manager, const ZRReply& reply)
{
    manager.m_bIsReadyForNextRequest = true;
    if (reply.cutByReset)
        return;
    // An empty string still counts as a sync id here; only a wrong verb or an item that is not a
    // string leads to syncDataUnavailable.
    if (reply.verb() == QLatin1String(ZRVocab::kReadPropertyReply) && reply.item(3).isString()) {
        manager.emitSyncDataReceived(QString::fromStdString(reply.item(3).asString()));
        return;
    }
    ZR_LOG("The device gave no sync id");
    emit ZRConnectionEvents::instance()->syncDataUnavailable();
}

void syncIdReplyOnGui(ZRCommunicationManager& manager, const ZRReply& reply, const Ticket& ticket)
{
    manager.m_bIsReadyForNextRequest = true;
    if (reply.cutByReset)
        return;
    if (reply.verb() == QLatin1String(ZRVocab::kAck)) {
        // The id comes from the ticket and not from gStrSyncID, which a later update may have
        // replaced: if A and then B were sent, the answer to A still reports A.
        manager.emitUpdateSyncIdInFile(ticket.text);
        return;
    }
    ZR_LOG("The device did not take the new sync id");
    // A refusal and a time-out both end here, with the same message as a failed subscription.
    manager.emitSubscribeToDeviceFailed();
}

void usbReplyOnGui(ZRCommunicationManager& manager, const ZRReply& reply)
{
    manager.m_bIsReadyForNextRequest = true;
    // A reply that cannot be used ends without a signal, here and at the checks below, so the USB
    // values on show stay as they were.
    if (reply.verb() != QLatin1String(ZRVocab::kReadComponentReply))
        return;
    const Json::Value& payload = reply.item(3);
    if (!payload.isObject() || payload.empty())
        return;
    // The first member is taken whatever its key. begin() may be dereferenced only because an
    // empty payload was turned away above.
    const Json::Value& system = *payload.begin();
    if (!system.isObject())
        return;
    const Json::Value* playback = integerMember(system, ZRVocab::kUsbPlaybackKey);
    const Json::Value* record = integerMember(system, ZRVocab::kUsbRecordKey);
    // Only a reply that holds both values as integers can set the dialog's sliders.
    if (!playback || !record)
        return;
    manager.emitUpdateUsbInfo(playback->asInt(), record->asInt());
}
} // namespace

// ---- Connection start ----

void ZRCommunicationManager::getStateInformation()
{
    // With the port closed nothing is sent, so no reply handler runs and no signal follows.
    if (!isPortOpen())
        return;
    sendDirect(makeRequest(ZRVocab::kReadProperty, ZRVocab::kState), sendAsyncRequestCallbackForStateInfo,
               ZR::kStateTimeoutS);
}

void ZRCommunicationManager::getFirmwareVersion()
{
    queueRequest(makeRequest(ZRVocab::kReadProperty, ZRVocab::kVersion), sendAsyncRequestCallbackForFirmwareVersion);
}

void ZRCommunicationManager::getFirmwareVersionForDialog()
{
    // The same request as getFirmwareVersion sends; only the callback differs, and it decides
    // whether the connection's listeners hear of the answer.
    queueRequest(makeRequest(ZRVocab::kReadProperty, ZRVocab::kVersion),
                 sendAsyncRequestCallbackForFirmwareVersionDialog);
}

void ZRCommunicationManager::subscribeToDevice()
{
    if (!isPortOpen())
        return;
    sendDirect(cannedRequest(ZR::kCannedSubscribe), sendAsyncRequestCallbackForSubcribeToDevice,
               ZR::kSubscribeTimeoutS);
}

void ZRCommunicationManager::emitSubscribeToDeviceFailed()
{
    // Failure is told by the message box alone. Both a refused subscription and a refused sync id
    // come through here.
    emit showMessageBox(QStringLiteral("Failed to load presets. Please reconnect the device."));
}

QString ZRCommunicationManager::getCurrentPresetName()
{
    return m_pDeviceData ? m_pDeviceData->presetName : QString();
}

void ZRCommunicationManager::readPresetDataFromDevice(const bool& read)
{
    m_bReadPresetDataFromDevice = read;
}

bool ZRCommunicationManager::isPresetChangedInDevice()
{
    return m_pDeviceData && !m_pDeviceData->presetChangedInDevice;
}

void ZRCommunicationManager::setPresetIndexToDeviceData(const QString& index)
{
    if (m_pDeviceData)
        m_pDeviceData->presetIndex = index;
}

void ZRCommunicationManager::setPresetIndex(const QString& index)
{
    // Only the number changes: the user or factory side stays as it is. SlotChange::Stored sets
    // this apart from the answer to the last preset read, which passes Loaded.
    setSlotOnShow(index, m_bIsUserPreset, SlotChange::Stored);
}

// ---- Sync id and device settings ----

void ZRCommunicationManager::readSyncIdFromDevice()
{
    if (!isPortOpen())
        return;
    queueRequest(cannedRequest(ZR::kCannedSyncId), sendAsyncRequestCallbackForSyncRead);
}

QString ZRCommunicationManager::updateSyncIDInDevice()
{
    // The id is kept before the request leaves, and travels with it, so the
    // acknowledgement always names the id the device took.
    const QString id = ZRTransferText::newSyncId();
    gStrSyncID = id;
    Ticket ticket;
    ticket.text = id;
    sendWithTicket(*this, makeRequest(ZRVocab::kSetProperty, ZRVocab::kSyncId, id.toStdString()),
                   sendAsyncCallbackForSyncId, ZR::kRequestTimeoutS, ticket, syncIdReplyOnGui);
    // The returned id does not prove that the device took it: only the acknowledgement in
    // syncIdReplyOnGui does, and with the port closed none comes.
    return id;
}

void ZRCommunicationManager::getUsbPlaybackOnDevice()
{
    if (!isPortOpen())
        return;
    // One read of the system component brings both USB values, which usbReplyOnGui passes on
    // together.
    sendDirect(makeRequest(ZRVocab::kReadComponent, ZRVocab::kSystem), sendAsyncRequestCallbackForUsb,
               ZR::kRequestTimeoutS);
}

void ZRCommunicationManager::getUsbRecordLevelOnDevice()
{
    // Needs no request of its own, since the playback read's reply holds the record level as well.
    getUsbPlaybackOnDevice();
}

void ZRCommunicationManager::updateUsbRecordLevelOnDevice(int level)
{
    if (!isPortOpen())
        return;
    // The level goes out as given, so keeping it in range is up to the caller.
    queuePathRequest(ZRVocab::kUsbRecord, makeRequest(ZRVocab::kSetProperty, ZRVocab::kUsbRecord, level));
}

void ZRCommunicationManager::updateUsbPlaybackOnDevice(int mix)
{
    if (!isPortOpen())
        return;
    queuePathRequest(ZRVocab::kUsbPlayback, makeRequest(ZRVocab::kSetProperty, ZRVocab::kUsbPlayback, mix));
}

void ZRCommunicationManager::changeFootSwitchModeOnDevice(int mode)
{
    if (!isPortOpen())
        return;
    sendDirect(makeRequest(ZRVocab::kSetProperty, ZRVocab::kFootSwitchMode, mode), sendAsyncRequestCallback,
               ZR::kRequestTimeoutS);
}

void ZRCommunicationManager::emitUpdateSyncIdInFile(QString id)
{
    emit updateSyncIdInFile(id);
    // Cleared after the emit, so a directly connected slot can still read the global. `id` is a
    // copy of its own and is not affected.
    gStrSyncID.clear();
}

void ZRCommunicationManager::emitSyncDataReceived(QString id)
{
    emit syncDataReceived(id);
}

// ---- Reply handlers (serial thread): hand over to the GUI thread ----

void sendAsyncRequestCallbackForStateInfo(TBQMessage* reply, void*)
{
    // Like the handlers below, it leaves the manager's state alone, as it runs on the serial
    // thread: the reply is posted with the function that will work on it on the GUI thread.
    ZRCommunicationManager::postReply(reply, stateReplyOnGui);
}

void sendAsyncRequestCallbackForFirmwareVersion(TBQMessage* reply, void*)
{
    ZRCommunicationManager::postReply(reply, versionReplyOnGui);
}

void sendAsyncRequestCallbackForFirmwareVersionDialog(TBQMessage* reply, void*)
{
    // Has its own handler because the context goes unused: the callback alone says which of the
    // two version reads is answered.
    ZRCommunicationManager::postReply(reply, versionDialogReplyOnGui);
}

void sendAsyncRequestCallbackForSubcribeToDevice(TBQMessage* reply, void*)
{
    ZRCommunicationManager::postReply(reply, subscribeReplyOnGui);
}

void sendAsyncRequestCallbackForSyncRead(TBQMessage* reply, void*)
{
    ZRCommunicationManager::postReply(reply, syncReadReplyOnGui);
}

void sendAsyncCallbackForSyncId(TBQMessage* reply, void* context)
{
    // Here the context matters, as it holds the ticket's number. postTicketReply also posts an
    // envelope for a null reply, so a time-out still finds its ticket.
    postTicketReply(reply, context);
}

void sendAsyncRequestCallbackForUsb(TBQMessage* reply, void*)
{
    ZRCommunicationManager::postReply(reply, usbReplyOnGui);
}
