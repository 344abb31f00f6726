// The names of the 99 user presets, read one by one after every connection, and
// the preset the device last selected: the manager's side. The sync itself
// (ZRNameSync) holds its chain and counters.
#include "zrcommunicationmanager.h"
#include "zrcommunicationmanager_transfers_p.h"

#include "zrdevicevocabulary.h"
#include "zrnamesync.h"
#include "zrtransfergate.h"
#include "zrconstants.h"
#include "zrlog.h"
#include "zrmanagerconstants.h"

namespace {
void lastPresetReplyOnGui(ZRCommunicationManager& manager, const ZRReply& reply)
{
    // Sent beside the pump, this read never held it: its answer leaves the pump's
    // own request in flight alone.
    // A selection the user made since the read went out decides the edit buffer:
    // its own answer and re-read follow, and this read must not undo them.
    if (manager.selectionsAsked() != manager.selectionsAskedAtLastPresetRead()) {
        ZR_LOG("Last preset read overtaken by a selection: ignored");
        return;
    }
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
    if (!isUser)
        number -= ZR::kPresetSlotCount;
    manager.setSlotOnShow(QString::number(number), isUser, ZRCommunicationManager::SlotChange::Loaded);
    manager.getLastPreset();
}
} // namespace

void ZRCommunicationManager::loadUserPresetNamesFromDevice(int slot)
{
    // Another transfer holds the rows: the names are read once it has ended, so
    // the rows end equal to what the device holds then.
    if (slot == 0 && !ZRTransferGate::instance()->begin(ZRTransferGate::Kind::NameSync)) {
        ZRTransferGate::instance()->whenIdle(this, QStringLiteral("names"),
                                             [this]() { loadUserPresetNamesFromDevice(0); });
        return;
    }
    // The sync's reads go beside the pump, one at a time, and never hold it: edits
    // of the edit buffer go out meanwhile, and the gate holds back what would
    // store, select or read a slot.
    if (slot == 0) {
        m_names->start();
        m_bConnectionNamesDue = false;
    }
    if (slot < 0 || slot >= m_names->gTotalUserPresets) {
        m_names->fail(QStringLiteral("no user slot %1").arg(slot));
        return;
    }
    if (!isPortOpen()) {
        if (slot == 0)
            ZRTransferGate::instance()->end(ZRTransferGate::Kind::NameSync); // nothing started
        else
            m_names->fail(QStringLiteral("the port closed"));
        return;
    }
    if (slot == 0)
        emit showProgressDialogForPresetName();
    m_names->requestSlot(slot);
}

void ZRCommunicationManager::updateUserPresetName(QString name)
{
    emit insertRowInDbForPreset(name, m_names->gUserPresetNameCounter - 1);
    m_names->reportProgress();
}

void ZRCommunicationManager::wireNameSync()
{
    connect(m_names, &ZRNameSync::progress, this, &ZRCommunicationManager::updateProgressDialogForPresetName);
    connect(m_names, &ZRNameSync::finished, this, [this]() {
        emit updateUserPresetTreeAfterSync();
        m_iSelectionsAtLastPresetRead = m_iSelectionsAsked;
        if (isPortOpen())
            sendDirect(cannedRequest(ZR::kCannedLastPreset), sendAsyncRequestCallbackForLastPreset,
                       ZR::kRequestTimeoutS);
    });
    // The dialog closes with the failure text.
    connect(m_names, &ZRNameSync::failed, this, &ZRCommunicationManager::emitLoadingPresetsFailed);
}

void sendAsyncRequestCallbackForLastPreset(TBQMessage* reply, void*)
{
    ZRCommunicationManager::postReply(reply, lastPresetReplyOnGui);
}
