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
const char kStoreNewRefused[] = "The device refused to store the preset. Nothing was stored.";
const char kQuickStoreRefused[] = "Failed to store preset. Please try again.";
const char kStoreUnanswered[] = "The device did not answer the store. The slot's name was read again from the device.";
const char kQuickStoreNothingLeft[] = "The changes were replaced before they could be stored. Nothing was stored.";
const char kRenameRefused[] = "The device did not take the new name.";
const char kRenameUnanswered[] = "The device did not answer the rename. The name was read again from the device.";
const char kRenameDropped[] = "The device changed presets. The new name was not sent.";
const char kRenameLanded[] =
    "The device changed presets as the new name was sent. The name shown is the one the device holds now. It is not stored.";
const char kStoredAnother[] = "The device changed presets while storing: the slot may hold the preset it "
                              "changed to. The slot's name was read again from the device.";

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

// The device selected another preset of its own between a store's sending and
// its answer: whether it stored before or after moving, only the slot can tell.
bool movedDuringStore(const ZRCommunicationManager& manager, const Ticket& ticket)
{
    return manager.editBufferGeneration() != ticket.sentIn;
}

void tellStoredAnother(ZRCommunicationManager& manager, const Ticket& ticket, const QString* held)
{
    emit manager.showMessageBox(QString::fromLatin1(kStoredAnother));
    if (held)
        emit manager.updatePresetName(*held, ticket.slot);
    else
        manager.rereadUserSlotName(ticket.slot);
}

// An unanswered store while the device selected another preset of its own may
// have stored that preset into the slot: the user is told so, not that it failed.
// The row shows what the slot holds, and the preset on show is read again, since
// a store leaves the edit buffer as the slot's own. A cut link says nothing of the kind.
bool tellUnansweredOvertake(ZRCommunicationManager& manager, const ZRReply& reply, const Ticket& ticket, bool moved)
{
    if (reply.received || reply.cutByReset || !moved)
        return false;
    ZR_LOG("The store into slot %d was unanswered after the device's own selection", ticket.slot);
    manager.addToTBQMessagesMap(ZR::kCannedLastPreset);
    tellStoredAnother(manager, ticket, nullptr);
    return true;
}

// Reads back the name of the slot such a store went to, then `then` decides;
// `failed` tells the store's end when the device moves again before the read.
void checkStoredName(ZRCommunicationManager& manager, const Ticket& ticket, TicketHandler then,
                     std::function<void()> failed)
{
    ZR_LOG("The store into slot %d was answered after the device's own selection", ticket.slot);
    // The device moved before the store reached it, and a store leaves the edit
    // buffer as the slot's own preset: which preset it holds is read back too.
    manager.addToTBQMessagesMap(ZR::kCannedLastPreset);
    manager.queueWholePresetStep(
        [&manager, ticket, then]() {
            return sendWithTicket(manager,
                                  ZRCommunicationManager::makeRequest(ZRVocab::kReadProperty,
                                                                      ZRVocab::userSlotNamePath(ticket.slot)),
                                  sendAsyncRequestCallbackForQuickStore, ZR::kRequestTimeoutS, ticket, then);
        },
        [&manager, ticket, failed]() {
            tellStoredAnother(manager, ticket, nullptr);
            failed();
        });
}

// The slot's name read back after such a store: the store's own name says it
// stored the preset the user saw. Any other name, or none: the user is told, and
// the row shows what the slot holds.
bool storedNameConfirmed(ZRCommunicationManager& manager, const ZRReply& reply, const Ticket& ticket)
{
    manager.m_bIsReadyForNextRequest = true;
    const bool read = reply.verb() == QLatin1String(ZRVocab::kReadPropertyReply) && reply.item(3).isString();
    const QString held = read ? QString::fromStdString(reply.item(3).asString()) : QString();
    if (read && held == ticket.text)
        return true;
    tellStoredAnother(manager, ticket, read ? &held : nullptr);
    return false;
}

// The device's word on whether its preset is still edited, asked after a store it
// did not answer: the title's mark follows it. A preset the user edited since the
// read was asked, or one the device has left, keeps the mark it has.
void storedPresetDirtyReplyOnGui(ZRCommunicationManager& manager, const ZRReply& reply, const Ticket& ticket)
{
    manager.m_bIsReadyForNextRequest = true;
    if (reply.verb() != QLatin1String(ZRVocab::kReadPropertyReply) || !reply.item(3).isIntegral()) {
        ZR_WARN("The device did not say whether its preset is edited after the store into slot %d", ticket.slot);
        return;
    }
    if (reply.item(3).asLargestInt() != 0) {
        manager.setDirtyFlag();
        return;
    }
    if (manager.editCount() == ticket.edits && manager.editBufferGeneration() == ticket.generation
        && manager.holdsUserSlot(ticket.slot))
        manager.resetDirtyFlag();
}

// A store the device did not answer may have reached it all the same: the user is
// told so, the row shows the name the slot holds and, for the preset on show, the
// title's mark what the device says of its edits.
void tellStoreUnanswered(ZRCommunicationManager& manager, const Ticket& ticket, bool askEdited)
{
    emit manager.showMessageBox(QString::fromLatin1(kStoreUnanswered));
    manager.rereadUserSlotName(ticket.slot);
    if (!askEdited || !ZRCommunicationManager::isPortOpen())
        return;
    Ticket asked = ticket;
    asked.edits = manager.editCount();
    asked.generation = manager.editBufferGeneration();
    manager.queueWholePresetStep(
        [&manager, asked]() {
            return sendWithTicket(manager,
                                  ZRCommunicationManager::makeRequest(ZRVocab::kReadProperty, ZRVocab::kPresetDirty),
                                  sendAsyncRequestCallbackForQuickStore, ZR::kRequestTimeoutS, asked,
                                  storedPresetDirtyReplyOnGui);
        });
}

void quickStoreCheckedOnGui(ZRCommunicationManager& manager, const ZRReply& reply, const Ticket& ticket)
{
    const bool stored = storedNameConfirmed(manager, reply, ticket);
    if (stored)
        emit manager.updatePresetName(ticket.text, ticket.slot);
    emit ZRConnectionEvents::instance()->quickStoreFinished(ticket.id, stored);
}

// The store is done only once the device has taken it: then the library shows the
// name in its slot, and the preset is clean unless an edit came after the store was asked.
void quickStoreReplyOnGui(ZRCommunicationManager& manager, const ZRReply& reply, const Ticket& ticket)
{
    manager.m_bIsReadyForNextRequest = true;
    if (reply.verb() != QLatin1String(ZRVocab::kAck)) {
        ZR_LOG("Quick Store of slot %d was not taken", ticket.slot);
        if (reply.received)
            emit manager.showMessageBox(QString::fromLatin1(kQuickStoreRefused));
        else if (!tellUnansweredOvertake(manager, reply, ticket, movedDuringStore(manager, ticket)))
            tellStoreUnanswered(manager, ticket, !reply.cutByReset);
        emit ZRConnectionEvents::instance()->quickStoreFinished(ticket.id, false);
        return;
    }
    if (movedDuringStore(manager, ticket)) {
        const quint64 id = ticket.id;
        checkStoredName(manager, ticket, quickStoreCheckedOnGui,
                        [id]() { emit ZRConnectionEvents::instance()->quickStoreFinished(id, false); });
        return;
    }
    ZRDeviceData* model = manager.m_pDeviceData;
    if (model && model->isDirty && model->isUserPreset && model->presetIndex == QString::number(ticket.slot)
        && manager.editCount() == ticket.edits) {
        model->isDirty = false;
        emit manager.presetDirty(false, model->presetName + QLatin1Char('*'));
    }
    // The buffer's name is still to be read back (a name of ours answered after its
    // time-out may have reached the device before the store): the slot holds the
    // device's name, not the one on show when the store was asked.
    if (ticket.nameAhead || manager.requestWaitsFor(QLatin1String(ZRVocab::kPresetName)))
        manager.rereadUserSlotName(ticket.slot);
    else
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
        if (manager.editBufferGeneration() != ticket.generation || !manager.holdsUserSlot(ticket.slot)) {
            // The device moved by itself around the time the name reached it: the
            // preset it left or the one it loaded took the name, and its answer does
            // not say which. The user learns so, and the program reads back what the
            // device holds.
            emit manager.showMessageBox(QString::fromLatin1(kRenameLanded));
            manager.queueRead(ZRCommunicationManager::makeRequest(ZRVocab::kReadProperty, ZRVocab::kPresetName),
                              sendAsyncRequestCallbackForEditBufferName);
            manager.getPresetDirtyFlagFromDevice();
            return;
        }
        ZRDeviceData* model = manager.m_pDeviceData;
        if (model->presetName != ticket.text || !model->isDirty) {
            model->presetName = ticket.text;
            model->isDirty = true;
            emit manager.presetDirty(true, ticket.text);
        }
        emit manager.editBufferNameRead(ticket.text, ticket.slot);
        return;
    }
    // Unanswered, the device may have taken it after all: the name read back tells.
    emit manager.showMessageBox(QString::fromLatin1(reply.received ? kRenameRefused : kRenameUnanswered));
    // The edited mark the rename alone set goes with it, and the device says
    // whether its preset is edited (a name it took after all marks it again).
    const bool markOwn = ticket.markedEdited && manager.editCount() == ticket.edits
        && manager.editBufferGeneration() == ticket.generation;
    if (markOwn) {
        manager.resetDirtyFlag();
        // An unsaved-edits question asked meanwhile names only this name, now gone.
        emit manager.editsGone();
    }
    manager.queueRead(ZRCommunicationManager::makeRequest(ZRVocab::kReadProperty, ZRVocab::kPresetName),
                      sendAsyncRequestCallbackForEditBufferName);
    if (markOwn)
        manager.getPresetDirtyFlagFromDevice();
}

void editBufferNameReplyOnGui(ZRCommunicationManager& manager, const ZRReply& reply)
{
    manager.m_bIsReadyForNextRequest = true;
    if (reply.verb() != QLatin1String(ZRVocab::kReadPropertyReply) || !reply.item(3).isString()) {
        if (!manager.askReadAgain(reply))
            ZR_WARN("The device did not give the name of its preset");
        return;
    }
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

bool sendSaveNewCopy(ZRCommunicationManager& manager, Ticket ticket);

// The library's record of a stored new preset; the receiver owns it.
void emitSaveNewRecord(ZRCommunicationManager& manager, int slot, const QString& name, bool stillCurrent = true,
                       const Ticket* sent = nullptr)
{
    auto* record = new stPresetData();
    record->stillCurrent = stillCurrent;
    record->name = name;
    record->data = sent ? sent->data : manager.m_pDeviceData ? manager.m_pDeviceData->presetJson : QString();
    record->presetIndex = slot;
    record->factModify = -1;
    record->presetVolume = sent ? sent->level : manager.m_pDeviceData ? manager.m_pDeviceData->presetLevel : -1;
    record->type = ZR::kRowTypeUser;
    manager.emitOwned(&ZRCommunicationManager::updateDbAfterSaveNew, record, false);
}

// The record holds what the copy went out with: the model may show the preset
// the device moved to by now.
void saveNewCheckedOnGui(ZRCommunicationManager& manager, const ZRReply& reply, const Ticket& ticket)
{
    if (storedNameConfirmed(manager, reply, ticket))
        emitSaveNewRecord(manager, ticket.slot, ticket.text, false, &ticket);
    else
        emit ZRConnectionEvents::instance()->storeNewFailed();
}

void saveNewCopyReplyOnGui(ZRCommunicationManager& manager, const ZRReply& reply, const Ticket& ticket)
{
    manager.m_bIsReadyForNextRequest = true;
    // Stored or not, the edit buffer is the one the requests asked since were meant
    // for, unless the device moved by itself meanwhile.
    const bool stillCurrent = manager.editBufferGeneration() < ticket.generation;
    // Asked before the store's own generation is entered below, which moves it too.
    const bool moved = movedDuringStore(manager, ticket);
    if (reply.verb() == QLatin1String(ZRVocab::kAck)) {
        if (moved) {
            checkStoredName(manager, ticket, saveNewCheckedOnGui,
                            []() { emit ZRConnectionEvents::instance()->storeNewFailed(); });
            return;
        }
        manager.enterStoredGeneration(ticket.generation);
        // The device took the store: its edit buffer is the new slot's own preset
        // now. A Quick Store or rename asked meanwhile for the slot on show goes
        // nowhere: it would write the new preset into the old slot.
        if (stillCurrent)
            manager.setSlotOnShow(QString::number(ticket.slot), true, ZRCommunicationManager::SlotChange::Stored);
        else
            manager.addToTBQMessagesMap(ZR::kCannedLastPreset);
        // The library moves to the new slot only when the user asked no selection
        // since the Store New: a row clicked later wins over the store's own move.
        emitSaveNewRecord(manager, ticket.slot, ticket.text,
                          stillCurrent && manager.selectionsAsked() == ticket.selections);
        return;
    }
    manager.enterStoredGeneration(ticket.generation);
    // A time-out or a refusal stored nothing: no record, and the user is told. A
    // name the device took stays in its edit buffer, unstored: an unsaved edit.
    if (ticket.nameTaken && stillCurrent)
        manager.setDirtyFlag();
    // Unanswered, the device may have stored it after all, and then holds the new
    // slot: the row and the selection show what the device says.
    if (reply.received) {
        emit manager.showMessageBox(QString::fromLatin1(kStoreNewRefused));
    } else if (!tellUnansweredOvertake(manager, reply, ticket, moved)) {
        // Stored after all, the edit buffer is the new slot's preset: which one the
        // device holds is read, and with it whether it is edited.
        tellStoreUnanswered(manager, ticket, false);
        manager.addToTBQMessagesMap(ZR::kCannedLastPreset);
    }
    emit ZRConnectionEvents::instance()->storeNewFailed();
}

void saveNewNameReplyOnGui(ZRCommunicationManager& manager, const ZRReply& reply, const Ticket& ticket)
{
    manager.m_bIsReadyForNextRequest = true;
    if (reply.verb() != QLatin1String(ZRVocab::kAck)) {
        manager.enterStoredGeneration(ticket.generation);
        // The Store New dialog is already gone: the failure is told in a box.
        emit manager.showMessageBox(QString::fromLatin1(reply.received ? kStoreNewRefused : kStoreNewFailed));
        emit ZRConnectionEvents::instance()->storeNewFailed();
        // Unanswered, the device may have taken the name after all: the name its
        // edit buffer holds, and whether it is edited, are read back.
        if (!reply.received && !reply.cutByReset) {
            manager.queueRead(ZRCommunicationManager::makeRequest(ZRVocab::kReadProperty, ZRVocab::kPresetName),
                              sendAsyncRequestCallbackForEditBufferName);
            manager.getPresetDirtyFlagFromDevice();
        }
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

bool sendSaveNewCopy(ZRCommunicationManager& manager, Ticket ticket)
{
    ticket.sentIn = manager.editBufferGeneration();
    if (manager.m_pDeviceData) {
        ticket.data = manager.m_pDeviceData->presetJson;
        ticket.level = manager.m_pDeviceData->presetLevel;
    }
    return sendWithTicket(manager, ZRCommunicationManager::makeRequest(ZRVocab::kMoveComponent, ZRVocab::kPreset,
                                                              ZRVocab::userSlotPath(ticket.slot).toStdString()),
                          sendAsyncRequestCallbackForSaveNew, ZR::kRequestTimeoutS, ticket, saveNewCopyReplyOnGui);
}
} // namespace

void ZRCommunicationManager::onSavePresetClicked()
{
    const quint64 id = ++m_quickStore.lastId;
    const auto finish = [id](bool stored) { emit ZRConnectionEvents::instance()->quickStoreFinished(id, stored); };
    // A preset read afresh (a paste's reload, say, answered while the question about
    // its edits was open) is unedited only until the device says whether it is: the
    // store waits for that word rather than end as if nothing were unsaved.
    const bool markAwaited = m_pDeviceData && readAwaited(QLatin1String(ZRVocab::kPresetDirty));
    if (!m_pDeviceData || (!m_pDeviceData->isDirty && !markAwaited)) {
        nothingUnsavedToStore();
        finish(true);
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
    const bool uneditedWhenAsked = !m_pDeviceData->isDirty;
    // Asked while the slot on show is being loaded again (a restore's or a paste's
    // reload), the edits on show belong to the buffer the reload replaces.
    const bool editsOnShow = modelShowsEditBuffer();
    using StepEnd = ZRQueuedRequest::StepEnd;
    queueWholePresetStep(
        [this, ticket, uneditedWhenAsked, editsOnShow]() {
            // The store names the slot the user saw: when the device has taken
            // another selection since, or the model shows another preset, it stores nothing.
            if (!holdsUserSlot(ticket.slot)) {
                ZR_LOG("Quick Store of slot %d dropped: the edit buffer holds another preset", ticket.slot);
                return StepEnd::NotSent;
            }
            if (uneditedWhenAsked && !m_pDeviceData->isDirty) {
                // Asked on a preset read afresh, which the device then said holds nothing
                // unsaved: there is nothing to store, and the pump goes on at once.
                nothingUnsavedToStore();
                emit ZRConnectionEvents::instance()->quickStoreFinished(ticket.id, true);
                return StepEnd::Ended;
            }
            if (!editsOnShow && !m_pDeviceData->isDirty) {
                // The reload came first and the edits went with it: storing would write
                // the reloaded preset back and let the user believe the edits stored.
                m_bEditsDroppedByRead = true;
                nothingUnsavedToStore();
                emit ZRConnectionEvents::instance()->quickStoreFinished(ticket.id, false);
                return StepEnd::Ended;
            }
            Ticket sent = ticket;
            sent.sentIn = m_iGeneration;
            // The slot takes the name the buffer holds when the store goes, which a
            // name asked before it (Store New's, into this same slot) may have changed.
            // A rename asked after it and still to go shows in the model already: the
            // device then says which name the slot took.
            sent.text = m_pDeviceData->presetName;
            sent.nameAhead = m_quickStore.renamesToGo > 0;
            return sendWithTicket(*this, makeRequest(ZRVocab::kMoveComponent, ZRVocab::kPreset,
                                              ZRVocab::userSlotPath(ticket.slot).toStdString()),
                                  sendAsyncRequestCallbackForQuickStore, ZR::kRequestTimeoutS, sent,
                                  quickStoreReplyOnGui)
                ? StepEnd::Sent
                : StepEnd::NotSent;
        },
        [finish]() {
            tellStoreDropped(false);
            finish(false);
        });
}

void ZRCommunicationManager::editsNamedAreGone()
{
    m_bEditsDroppedByRead = true;
    nothingUnsavedToStore();
}

void ZRCommunicationManager::nothingUnsavedToStore()
{
    // Edits the user saw (the title's mark, the question about them) were replaced by
    // a read afresh, a paste's reload say: the user would believe they were stored.
    if (!m_bEditsDroppedByRead)
        return;
    m_bEditsDroppedByRead = false;
    emit showMessageBox(QString::fromLatin1(kQuickStoreNothingLeft));
}

void ZRCommunicationManager::setSlotOnShow(const QString& number, bool user, SlotChange change)
{
    m_strPresetIndex = number;
    m_bIsUserPreset = user;
    if (change == SlotChange::Loaded)
        emit userPresetSelected(user);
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
    // The dialog showed the model's name: while the model does not yet show the
    // preset the device holds (our own selection asked or unanswered, its preset
    // not read yet), that name and the buffer the copy would store differ.
    if (!modelShowsEditBuffer()) {
        ZR_LOG("Store New into slot %d refused: the preset on show is not the device's yet", slot);
        tellStoreDropped(true);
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
    ticket.selections = m_iSelectionsAsked;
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
    Ticket ticket;
    if (holdsUserSlot(slot)) {
        ticket.markedEdited = !m_pDeviceData->isDirty;
        m_pDeviceData->presetName = name;
        setDirtyFlag();
    }
    ticket.slot = slot;
    ticket.text = name;
    ticket.edits = m_iEditCount;
    // Still to go until its turn sends it; a turn that finds it not sendable, or a
    // drop before its turn, ends it through the second function, once.
    ++m_quickStore.renamesToGo;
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
            if (!sendWithTicket(*this, makeRequest(ZRVocab::kSetProperty, ZRVocab::kPresetName, nameValue(sent.text)),
                                sendAsyncRequestCallbackForRename, ZR::kRequestTimeoutS, sent, renameReplyOnGui))
                return false;
            --m_quickStore.renamesToGo;
            return true;
        },
        [this, slot]() {
            --m_quickStore.renamesToGo;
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

void sendAsyncRequestCallbackForEditBufferName(TBQMessage* reply, void* context)
{
    ZRCommunicationManager::postReply(reply, editBufferNameReplyOnGui, context);
}

void sendAsyncRequestCallbackForSaveNew(TBQMessage* reply, void* context)
{
    postTicketReply(reply, context);
}
