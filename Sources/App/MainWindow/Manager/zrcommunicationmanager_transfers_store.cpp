// Quick Store, Store New and rename of the preset in the device's edit buffer.
#include "zrcommunicationmanager.h"
#include "zrcommunicationmanager_transfers_p.h"

#include "zrconnectionevents.h"
#include "zrdevicevocabulary.h"
#include "zrconstants.h"
#include "zrlog.h"
#include "zrmanagerconstants.h"

using namespace ZRTransfers;

namespace {
const char kNoDeviceForStore[] = "Please make sure that the device is connected for storing the preset on the device.";
const char kStoreNewFailed[] = "Failed to store preset. Please connect the device to your computer and try again.";
const char kQuickStoreRefused[] = "Failed to store preset. Please try again.";
const char kRenameRefused[] = "The device did not take the new name.";
const char kRenameDropped[] = "The device changed presets. The new name was not sent.";

// The user slot the model shows, or -1 when it shows a factory preset or no number.
int shownUserSlot(const ZRDeviceData& model)
{
    int slot = -1;
    if (!model.isUserPreset || !ZRVocab::parseDecimal(model.presetIndex, slot, 2))
        return -1;
    return slot;
}

bool isUserSlot(int slot)
{
    return slot >= 0 && slot < ZR::kPresetSlotCount;
}

Json::Value nameValue(const QString& name)
{
    return Json::Value(name.toStdString());
}

// The store is done only once the device has taken it: then the library shows the
// name in its slot, and the preset is clean unless an edit came after the store was asked.
void quickStoreReplyOnGui(ZRCommunicationManager& manager, const ZRReply& reply, const Ticket& ticket)
{
    manager.m_bIsReadyForNextRequest = true;
    if (reply.verb() != QLatin1String(ZRVocab::kAck)) {
        ZR_LOG("Quick Store of slot %d was not taken", ticket.slot);
        emit manager.showMessageBox(QString::fromLatin1(kQuickStoreRefused));
        // Unanswered, the device may have stored it after all: the row shows what the slot holds.
        if (!reply.received)
            manager.rereadUserSlotName(ticket.slot);
        emit ZRConnectionEvents::instance()->quickStoreFinished(ticket.id, false);
        return;
    }
    ZRDeviceData* model = manager.m_pDeviceData;
    if (model && model->isDirty && model->isUserPreset && model->presetIndex == QString::number(ticket.slot)
        && manager.editCount() == ticket.edits) {
        model->isDirty = false;
        emit manager.presetDirty(false, model->presetName + QLatin1Char('*'));
    }
    emit manager.updatePresetName(ticket.text, ticket.slot);
    emit ZRConnectionEvents::instance()->quickStoreFinished(ticket.id, true);
}

// A rename the device took names the preset it was sent for: the model, the title
// and the row show it while the edit buffer still holds that preset. One the device
// did not confirm (refused, unanswered or cut): the name the edit buffer holds is
// read back, and the title and the row show that one.
void renameReplyOnGui(ZRCommunicationManager& manager, const ZRReply& reply, const Ticket& ticket)
{
    manager.m_bIsReadyForNextRequest = true;
    if (reply.verb() == QLatin1String(ZRVocab::kAck)) {
        if (manager.editBufferGeneration() != ticket.generation || !manager.holdsUserSlot(ticket.slot))
            return; // the device moved since: the re-read of the new preset shows its name
        ZRDeviceData* model = manager.m_pDeviceData;
        if (model->presetName != ticket.text || !model->isDirty) {
            model->presetName = ticket.text;
            model->isDirty = true;
            emit manager.presetDirty(true, ticket.text);
        }
        emit manager.editBufferNameRead(ticket.text, ticket.slot);
        return;
    }
    emit manager.showMessageBox(QString::fromLatin1(kRenameRefused));
    manager.queueRequest(ZRCommunicationManager::makeRequest(ZRVocab::kReadProperty, ZRVocab::kPresetName),
                         sendAsyncRequestCallbackForEditBufferName);
}

void editBufferNameReplyOnGui(ZRCommunicationManager& manager, const ZRReply& reply)
{
    manager.m_bIsReadyForNextRequest = true;
    if (reply.verb() != QLatin1String(ZRVocab::kReadPropertyReply) || !reply.item(3).isString())
        return;
    const QString name = QString::fromStdString(reply.item(3).asString());
    manager.nameTakenByDevice(name);
    if (manager.m_pDeviceData && manager.m_pDeviceData->isUserPreset)
        emit manager.editBufferNameRead(name, manager.m_pDeviceData->presetIndex.toInt());
}

// A store asked for an edit buffer the device has since left stored nothing.
void tellStoreDropped(bool storeNew)
{
    ZRCommunicationManager* manager = ZRCommunicationManager::m_pInstance;
    if (manager)
        emit manager->showMessageBox(QString::fromLatin1(kQuickStoreRefused));
    if (storeNew)
        emit ZRConnectionEvents::instance()->storeNewFailed();
}

bool sendSaveNewCopy(ZRCommunicationManager& manager, const Ticket& ticket);

// The library's record of a stored new preset; the receiver owns it.
void emitSaveNewRecord(ZRCommunicationManager& manager, int slot, const QString& name, bool stillCurrent = true)
{
    auto* record = new stPresetData();
    record->stillCurrent = stillCurrent;
    record->name = name;
    record->data = manager.m_pDeviceData ? manager.m_pDeviceData->presetJson : QString();
    record->presetIndex = slot;
    record->factModify = -1;
    record->presetVolume = manager.m_pDeviceData ? manager.m_pDeviceData->presetLevel : -1;
    record->type = ZR::kRowTypeUser;
    manager.emitOwned(&ZRCommunicationManager::updateDbAfterSaveNew, record, false);
}

void saveNewCopyReplyOnGui(ZRCommunicationManager& manager, const ZRReply& reply, const Ticket& ticket)
{
    manager.m_bIsReadyForNextRequest = true;
    // Stored or not, the edit buffer is the one the requests asked since were meant
    // for, unless the device moved by itself meanwhile.
    const bool stillCurrent = manager.editBufferGeneration() < ticket.generation;
    manager.enterGeneration(ticket.generation);
    if (reply.verb() == QLatin1String(ZRVocab::kAck)) {
        emitSaveNewRecord(manager, ticket.slot, ticket.text, stillCurrent);
        return;
    }
    // A time-out or a refusal stored nothing: no record, and the user is told. A
    // name the device took stays in its edit buffer, unstored: an unsaved edit.
    if (ticket.nameTaken && stillCurrent)
        manager.setDirtyFlag();
    emit manager.showMessageBox(QString::fromLatin1(kStoreNewFailed));
    emit ZRConnectionEvents::instance()->storeNewFailed();
    // Unanswered, the device may have stored it after all, and then holds the new
    // slot: the row and the selection show what the device says.
    if (!reply.received) {
        manager.rereadUserSlotName(ticket.slot);
        manager.addToTBQMessagesMap(ZR::kCannedLastPreset);
    }
}

void saveNewNameReplyOnGui(ZRCommunicationManager& manager, const ZRReply& reply, const Ticket& ticket)
{
    manager.m_bIsReadyForNextRequest = true;
    if (reply.verb() != QLatin1String(ZRVocab::kAck)) {
        manager.enterGeneration(ticket.generation);
        // The Store New dialog is already gone: the failure is told in a box.
        emit manager.showMessageBox(QString::fromLatin1(kStoreNewFailed));
        emit ZRConnectionEvents::instance()->storeNewFailed();
        return;
    }
    // The device moved by itself since the name went out: the copy would store another preset.
    if (manager.editBufferGeneration() >= ticket.generation) {
        tellStoreDropped(true);
        return;
    }
    // The edit buffer holds the new name now, whatever becomes of the copy.
    manager.nameTakenByDevice(ticket.text);
    Ticket copy = ticket;
    copy.nameTaken = true;
    // The copy goes once the device's news that came with the answer is taken in:
    // a selection the device made right after taking the name leaves nothing to
    // store. Nothing else goes out meanwhile.
    manager.m_bIsReadyForNextRequest = false;
    manager.runAfterDispatch(&manager, [&manager, copy]() {
        manager.m_bIsReadyForNextRequest = true;
        if (manager.editBufferGeneration() >= copy.generation || !ZRCommunicationManager::isPortOpen()) {
            tellStoreDropped(true);
            return;
        }
        if (sendSaveNewCopy(manager, copy))
            manager.m_bIsReadyForNextRequest = false;
        else
            tellStoreDropped(true);
    });
}

bool sendSaveNewCopy(ZRCommunicationManager& manager, const Ticket& ticket)
{
    return sendWithTicket(manager, ZRCommunicationManager::makeRequest(ZRVocab::kMoveComponent, ZRVocab::kPreset,
                                                              ZRVocab::userSlotPath(ticket.slot).toStdString()),
                          sendAsyncRequestCallbackForSaveNew, ZR::kRequestTimeoutS, ticket, saveNewCopyReplyOnGui);
}
} // namespace

void ZRCommunicationManager::onSavePresetClicked()
{
    const quint64 id = ++m_quickStore.lastId;
    const auto finish = [id](bool stored) { emit ZRConnectionEvents::instance()->quickStoreFinished(id, stored); };
    if (!m_pDeviceData || !m_pDeviceData->isDirty) {
        finish(true); // nothing unsaved to store
        return;
    }
    if (!isPortOpen()) {
        emit showMessageBox(QString::fromLatin1(kNoDeviceForStore));
        finish(false);
        return;
    }
    const int slot = shownUserSlot(*m_pDeviceData);
    if (!isUserSlot(slot)) {
        ZR_WARN("Quick Store without a user slot: %s", qUtf8Printable(m_pDeviceData->presetIndex));
        finish(false);
        return;
    }
    Ticket ticket;
    ticket.slot = slot;
    ticket.text = m_pDeviceData->presetName;
    ticket.id = id;
    ticket.edits = m_iEditCount;
    queueWholePresetStep(
        [this, ticket]() {
            // The store names the slot the user saw: when the device has taken
            // another selection since, or the model shows another preset, it stores nothing.
            if (!holdsUserSlot(ticket.slot)) {
                ZR_LOG("Quick Store of slot %d dropped: the edit buffer holds another preset", ticket.slot);
                return false;
            }
            return sendWithTicket(*this, makeRequest(ZRVocab::kMoveComponent, ZRVocab::kPreset,
                                              ZRVocab::userSlotPath(ticket.slot).toStdString()),
                                  sendAsyncRequestCallbackForQuickStore, ZR::kRequestTimeoutS, ticket,
                                  quickStoreReplyOnGui);
        },
        [finish]() {
            tellStoreDropped(false);
            finish(false);
        });
}

bool ZRCommunicationManager::holdsUserSlot(int slot) const
{
    int held = -1;
    return m_pDeviceData && m_bIsUserPreset && ZRVocab::parseDecimal(m_strPresetIndex, held, 2) && held == slot
        && shownUserSlot(*m_pDeviceData) == slot;
}

void ZRCommunicationManager::onSaveNewClicked(int slot, QString name)
{
    if (!m_pDeviceData || !isPortOpen()) {
        emit showMessageBox(QString::fromLatin1(kStoreNewFailed));
        emit ZRConnectionEvents::instance()->storeNewFailed();
        return;
    }
    if (!isUserSlot(slot)) {
        ZR_WARN("Store New into slot %d refused", slot);
        emit ZRConnectionEvents::instance()->storeNewFailed();
        return;
    }
    m_storeNew.index = QString::number(slot);
    m_storeNew.name = name;
    // The slot and name travel with the requests: a second Store New started
    // before the first is answered cannot redirect it. Once answered, the edit
    // buffer belongs to the new slot: requests asked from now on are meant for it.
    forgetWorkOfEarlierConnection();
    const quint64 bound = m_iAskedGeneration;
    Ticket ticket;
    ticket.slot = slot;
    ticket.text = name;
    ticket.generation = openGeneration();
    const auto dropped = []() { tellStoreDropped(true); };
    if (name == m_pDeviceData->presetName) {
        queueWholePresetStep([this, ticket]() { return sendSaveNewCopy(*this, ticket); }, dropped, bound);
        return;
    }
    queueWholePresetStep(
        [this, ticket]() {
            return sendWithTicket(*this,
                                  makeRequest(ZRVocab::kSetProperty, ZRVocab::kPresetName, nameValue(ticket.text)),
                                  sendAsyncRequestCallbackForPresetNameChange, ZR::kRequestTimeoutS, ticket,
                                  saveNewNameReplyOnGui);
        },
        dropped, bound);
}

void ZRCommunicationManager::saveNewPreset()
{
    int slot = -1;
    if (!ZRVocab::parseDecimal(m_storeNew.index, slot, 2) || !isUserSlot(slot))
        return;
    Ticket ticket;
    ticket.slot = slot;
    ticket.text = m_storeNew.name;
    sendSaveNewCopy(*this, ticket);
}

void ZRCommunicationManager::emitUpdateDbAfterSaveNew()
{
    int slot = -1;
    if (!ZRVocab::parseDecimal(m_storeNew.index, slot, 2) || !isUserSlot(slot))
        return;
    emitSaveNewRecord(*this, slot, m_storeNew.name);
}

void ZRCommunicationManager::nameTakenByDevice(const QString& name)
{
    if (m_pDeviceData)
        renameFromDevice(name);
}

void ZRCommunicationManager::renamePresetOnDevice(QString name, int slot)
{
    if (!m_pDeviceData)
        return;
    if (slot < 0)
        slot = shownUserSlot(*m_pDeviceData);
    if (!isUserSlot(slot)) {
        ZR_WARN("Rename without a user slot: %s", qUtf8Printable(m_pDeviceData->presetIndex));
        return;
    }
    // The model shows the preset renamed: it is edited from now on, so a Quick Store
    // asked next stores the name.
    if (holdsUserSlot(slot)) {
        m_pDeviceData->presetName = name;
        setDirtyFlag();
    }
    Ticket ticket;
    ticket.slot = slot;
    ticket.text = name;
    queueWholePresetStep(
        [this, ticket]() {
            // The name is for the preset of the row renamed: when the edit buffer
            // holds another one by now (a selection asked before the rename, or the
            // device's own), it is not sent.
            if (!holdsUserSlot(ticket.slot)) {
                ZR_LOG("Rename of user slot %d dropped: the edit buffer holds another preset", ticket.slot);
                return false;
            }
            Ticket sent = ticket;
            sent.generation = m_iGeneration;
            return sendWithTicket(*this, makeRequest(ZRVocab::kSetProperty, ZRVocab::kPresetName, nameValue(sent.text)),
                                  sendAsyncRequestCallbackForRename, ZR::kRequestTimeoutS, sent, renameReplyOnGui);
        },
        [this, slot]() {
            emit showMessageBox(QString::fromLatin1(kRenameDropped));
            rereadUserSlotName(slot);
        });
}

void sendAsyncRequestCallbackForQuickStore(TBQMessage* reply, void* context)
{
    postTicketReply(reply, context);
}

void sendAsyncRequestCallbackForPresetNameChange(TBQMessage* reply, void* context)
{
    postTicketReply(reply, context);
}

void sendAsyncRequestCallbackForRename(TBQMessage* reply, void* context)
{
    postTicketReply(reply, context);
}

void sendAsyncRequestCallbackForEditBufferName(TBQMessage* reply, void*)
{
    ZRCommunicationManager::postReply(reply, editBufferNameReplyOnGui);
}

void sendAsyncRequestCallbackForSaveNew(TBQMessage* reply, void* context)
{
    postTicketReply(reply, context);
}
