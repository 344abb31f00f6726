// The names of the 99 user presets, read one by one after every connection, and
// the preset the device last selected.
#include "zrcommunicationmanager.h"
#include "zrcommunicationmanager_transfers_p.h"

#include "zrdevicevocabulary.h"
#include "zrtransfertext.h"
#include "zrconstants.h"
#include "zrlog.h"
#include "zrmanagerconstants.h"

using namespace ZRTransfers;

namespace {
// The chain cannot go on: the pump is freed and the dialog closes with the failure text.
void failNames(ZRCommunicationManager& manager)
{
    endChain(NameChain);
    manager.emitLoadingPresetsFailed();
}

void nameReplyOnGui(ZRCommunicationManager& manager, const ZRReply& reply, const Ticket& ticket)
{
    if (ticket.chain != currentChain(NameChain))
        return; // a reply of an abandoned chain
    if (reply.timedOut()) {
        ZR_PLAIN("sendAsyncRequestCallbackForPresets(TIMEOUT)");
        failNames(manager);
        return;
    }
    if (reply.verb() != QLatin1String(ZRVocab::kReadPropertyReply) || !reply.item(3).isString()
        || ticket.slot != gUserPresetNameCounter) {
        ZR_LOG("Unusable reply to the name of user slot %d", ticket.slot);
        failNames(manager);
        return;
    }
    ++gUserPresetNameCounter;
    if (gUserPresetNameCounter < gTotalUserPresets)
        manager.loadUserPresetNamesFromDevice(gUserPresetNameCounter);
    // The next read could not go out (the port closed): the chain failed, no row follows.
    if (ticket.chain != currentChain(NameChain))
        return;
    manager.updateUserPresetName(QString::fromStdString(reply.item(3).asString()));
}

void lastPresetReplyOnGui(ZRCommunicationManager& manager, const ZRReply& reply)
{
    manager.m_bIsReadyForNextRequest = true;
    const Json::Value& value = reply.item(3);
    if (reply.verb() != QLatin1String(ZRVocab::kReadPropertyReply)
        || (value.type() != Json::intValue && value.type() != Json::uintValue) || !value.isInt())
        return;
    int number = value.asInt();
    if (number < 0 || number > ZRVocab::kLastPresetLimit) {
        ZR_LOG("Last preset %d is out of range", number);
        return;
    }
    const bool isUser = number < ZR::kPresetSlotCount;
    manager.m_bIsUserPreset = isUser;
    emit manager.userPresetSelected(isUser);
    if (!isUser)
        number -= ZR::kPresetSlotCount;
    manager.m_strPresetIndex = QString::number(number);
    manager.getLastPreset();
}
} // namespace

void ZRCommunicationManager::loadUserPresetNamesFromDevice(int slot)
{
    m_bIsReadyForNextRequest = false;
    if (slot == 0) {
        // A new chain never continues an interrupted one.
        startChain(NameChain);
        gUserPresetNameCounter = 0;
    }
    if (slot < 0 || slot >= gTotalUserPresets) {
        failNames(*this);
        return;
    }
    if (!isPortOpen()) {
        if (slot == 0)
            m_bIsReadyForNextRequest = true; // nothing started
        else
            failNames(*this);
        return;
    }
    if (slot == 0)
        emit showProgressDialogForPresetName();
    Ticket ticket;
    ticket.chain = currentChain(NameChain);
    ticket.slot = slot;
    if (!sendWithTicket(makeRequest(ZRVocab::kReadProperty, ZRVocab::userSlotNamePath(slot)),
                        sendAsyncRequestCallbackForPresetNames, ZR::kStateTimeoutS, ticket, nameReplyOnGui))
        failNames(*this);
}

void ZRCommunicationManager::updateUserPresetName(QString name)
{
    emit insertRowInDbForPreset(name, gUserPresetNameCounter - 1);
    emit updateProgressDialogForPresetName(ZRTransferText::progressPercent(gUserPresetNameCounter, gTotalUserPresets));
    if (gUserPresetNameCounter < gTotalUserPresets)
        return;
    emit updateUserPresetTreeAfterSync();
    gUserPresetNameCounter = 0;
    endChain(NameChain);
    m_bIsReadyForNextRequest = true;
    if (isPortOpen())
        sendDirect(cannedRequest(ZR::kCannedLastPreset), sendAsyncRequestCallbackForLastPreset, ZR::kRequestTimeoutS);
}

void sendAsyncRequestCallbackForPresetNames(TBQMessage* reply, void* context)
{
    postTicketReply(reply, context);
}

void sendAsyncRequestCallbackForLastPreset(TBQMessage* reply, void*)
{
    ZRCommunicationManager::postReply(reply, lastPresetReplyOnGui);
}
