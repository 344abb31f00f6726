// Select, copy, paste, import and export of whole presets.
#include "zrcommunicationmanager.h"

#include "zrconnectionevents.h"
#include "zrdevicevocabulary.h"
#include "zrfileio.h"
#include "zrpresetfile.h"
#include "zrconstants.h"
#include "zrjson.h"
#include "zrlog.h"
#include "zrmanagerconstants.h"
#include "zrcommunicationmanager_transfers_p.h"
#include "zrbackuptransfer.h"
#include "zrtransfergate.h"

using namespace ZRTransfers;

namespace {
const char kExportFailed[] = "Failed to save the preset to the file.";
const char kPasteDropped[] = "The device changed presets. Nothing was pasted.";
const char kSelectionRefused[] = "The device did not load the preset. Please try again.";
const char kSelectionUnanswered[] = "The device did not answer the preset selection. The preset was read again from the device.";
const char kPasteRefused[] = "The device refused the paste. Nothing was pasted.";
const char kPasteUnanswered[] = "The device did not answer the paste. The slot's name was read again from the device.";
const char kImportUnanswered[] = "The device did not answer the import. The preset was read again from the device.";
const char kCopyNotReady[] = "The preset is still being read from the device. Nothing was copied.";
const char kImportDropped[] = "The device changed presets or went away. Nothing was imported.";
const char kImportRefused[] = "The device refused the preset. Nothing was imported.";

// The slot a name read asked about, from our own request's path ("banks/user/<n>/name").
int slotOfNameRead(const ZRQueuedRequest* read)
{
    int slot = -1;
    if (!read || !read->message.isArray() || read->message.size() < 3 || !read->message[2].isString()
        || !ZRVocab::parseDecimal(QString::fromStdString(read->message[2].asString()).section(QLatin1Char('/'), 2, 2),
                                  slot, 2))
        return -1;
    return slot;
}

void slotNameReplyOnGui(ZRCommunicationManager& manager, const ZRReply& reply)
{
    manager.m_bIsReadyForNextRequest = true;
    const int slot = slotOfNameRead(manager.keptRead(reply));
    if (slot < 0)
        return;
    if (reply.verb() != QLatin1String(ZRVocab::kReadPropertyReply) || !reply.item(3).isString()) {
        // The row would keep a name the slot may no longer hold: asked again, a few
        // times (a new link reads every name afresh).
        if (!manager.askReadAgain(reply))
            ZR_WARN("The device did not give the name of user slot %d", slot);
        return;
    }
    emit manager.updatePresetName(QString::fromStdString(reply.item(3).asString()), slot);
}

void selectionReplyOnGui(ZRCommunicationManager& manager, const ZRReply& reply)
{
    manager.m_bIsReadyForNextRequest = true;
    manager.selectionAnswered(reply.verb() == QLatin1String(ZRVocab::kAck), reply.received, reply.cutByReset);
}

void pasteReplyOnGui(ZRCommunicationManager& manager, const ZRReply& reply)
{
    manager.m_bIsReadyForNextRequest = true;
    if (reply.verb() == QLatin1String(ZRVocab::kAck)) {
        manager.emitUpdateDbAfterPastePreset(true);
        return;
    }
    bool intoPresetOnShow = false;
    const int slot = manager.emitUpdateDbAfterPastePreset(false, &intoPresetOnShow);
    if (reply.received) {
        emit manager.showMessageBox(QString::fromLatin1(kPasteRefused));
        return;
    }
    // No answer: the device may still have taken it, so the row shows what the
    // slot holds rather than either name on a guess. Pasted into the slot on show,
    // the edit buffer may no longer be what its slot holds: it counts as edited,
    // so nothing in it is lost unasked.
    emit manager.showMessageBox(QString::fromLatin1(kPasteUnanswered));
    if (intoPresetOnShow && !reply.cutByReset)
        manager.setDirtyFlag();
    if (slot >= 0)
        manager.rereadUserSlotName(slot);
}

void importReplyOnGui(ZRCommunicationManager& manager, const ZRReply& reply)
{
    manager.m_bIsReadyForNextRequest = true;
    ZRTransferGate::instance()->end(ZRTransferGate::Kind::Import);
    if (reply.verb() == QLatin1String(ZRVocab::kAck)) {
        manager.onPresetImportedToDevice();
        return;
    }
    // A refusal or any other answer: the device did not take a preset the file's
    // check passed. The box closes, and the words blame the device, not the file.
    if (reply.received) {
        emit ZRConnectionEvents::instance()->importFailedOnDevice(QString::fromLatin1(kImportRefused));
        return;
    }
    // Unanswered: the link failed, not the file. The device may still have taken
    // it: the edit buffer is read again, so the program shows what the device
    // holds, not the preset before.
    emit ZRConnectionEvents::instance()->importFailedOnDevice(QString::fromLatin1(kImportUnanswered));
    manager.getCurrentPreset();
    manager.getPresetDirtyFlagFromDevice();
}
} // namespace

void ZRCommunicationManager::moveToPreset(int number, bool isUser, const QString& cachedPreset)
{
    if (!isPortOpen())
        return;
    if (number < 0 || number >= ZR::kPresetSlotCount) {
        ZR_WARN("Selection of slot %d refused", number);
        return;
    }
    // The slot and the model stay as they are until the device answers: only the
    // selection asked is kept, in the queue and (for a factory preset) its copy here.
    ++m_iSelectionsAsked;
    const QString from = isUser ? ZRVocab::userSlotPath(number) : ZRVocab::factorySlotPath(number);
    m_selectionCache = isUser ? QPair<QString, QString>() : qMakePair(from, cachedPreset);
    queuePathRequest(QString::fromLatin1(kSelectionKey),
                     makeRequest(ZRVocab::kMoveComponent, from, Json::Value(ZRVocab::kPreset)),
                     sendAsyncRequestCallbackForSelection);
}

void ZRCommunicationManager::selectionAnswered(bool taken, bool answered, bool cut)
{
    // The device's echo of the move may have come first and done this already.
    m_bSelectionAnswerDue = false;
    const QString path = m_strSelectionInFlight;
    if (path.isEmpty()) {
        // A new link may have begun before the reset's ending of the selection was
        // taken in, and forgotten it: the user still learns it went unanswered (the
        // new link reads its preset afresh).
        if (cut)
            emit showMessageBox(QString::fromLatin1(kSelectionUnanswered));
        return;
    }
    if (!taken) {
        ZR_LOG("The device did not take the selection of %s", qUtf8Printable(path));
        m_strSelectionInFlight.clear();
        m_selectionCache = QPair<QString, QString>();
        // What was asked after the selection was meant for the preset it would have
        // loaded: none of it goes to the one the edit buffer holds instead.
        editBufferReplaced();
        if (answered) {
            // Refused: the edit buffer still holds the preset before; the re-read
            // shows the library its row again.
            emit showMessageBox(QString::fromLatin1(kSelectionRefused));
            getCurrentPreset();
        } else {
            // Unanswered: the device may have taken it after all. Which preset it
            // holds is read from the device, and then the preset itself.
            emit showMessageBox(QString::fromLatin1(kSelectionUnanswered));
            addToTBQMessagesMap(ZR::kCannedLastPreset);
        }
        return;
    }
    const bool user = path.startsWith(QLatin1String(ZRVocab::kUserBank));
    int number = -1;
    if (!ZRVocab::parseDecimal(path.section(QLatin1Char('/'), 2), number, 2) || number >= ZR::kPresetSlotCount)
        return;
    setSlotOnShow(QString::number(number), user, SlotChange::Loaded);
    if (!user && m_selectionCache.first == path && !m_selectionCache.second.isEmpty()) {
        // A factory preset is never written, so the library's copy is what the device
        // just loaded: the model is the edit buffer's, as if read from it. A later
        // read of it (after the device's own chain change) keeps the blocks' records,
        // and with them the edits on their way to those blocks.
        if (parseDataFromDb(m_selectionCache.second, number, false))
            m_iModelGeneration = m_iGeneration;
    }
    m_selectionCache = QPair<QString, QString>();
}

void ZRCommunicationManager::setUserPreset(bool isUser)
{
    setSlotOnShow(m_strPresetIndex, isUser, SlotChange::Loaded);
}

void ZRCommunicationManager::copyDeviceDataForPasting()
{
    delete m_paste.copy;
    m_paste.copy = new ZRDeviceData();
    if (m_pDeviceData)
        *m_paste.copy = *m_pDeviceData;
}

bool ZRCommunicationManager::copyShownPreset()
{
    // While a selection is on its way or its preset not read yet, the model is the
    // preset being left, though the title may show the new one; while the device's
    // chain change is still to be read, its blocks and links are not the device's.
    if (isPortOpen() && (!modelShowsEditBuffer() || m_bChainUnknown)) {
        emit showMessageBox(QString::fromLatin1(kCopyNotReady));
        return false;
    }
    copyDeviceDataForPasting();
    return true;
}

void ZRCommunicationManager::pastePreset(int slot, quint64 generation)
{
    // Only a user slot may be overwritten, never a factory preset's number.
    if (slot < 0 || slot >= ZR::kPresetSlotCount || !m_paste.copy || !m_bIsUserPreset) {
        ZR_WARN("Paste into slot %d refused", slot);
        return;
    }
    forgetWorkOfEarlierConnection(); // before this paste's own record joins the list
    // The paste was asked while the edit buffer held the slot's preset: when the
    // device has moved since, nothing is pasted.
    const auto dropped = [this]() {
        if (!m_paste.waiting.isEmpty())
            m_paste.waiting.removeLast();
        emit showMessageBox(QString::fromLatin1(kPasteDropped));
    };
    if (generation != m_iAskedGeneration) {
        emit showMessageBox(QString::fromLatin1(kPasteDropped));
        return;
    }
    const Json::Value wrapped = prepareToSave(true, true, slot);
    stPresetData record;
    record.name = m_paste.copy->presetName;
    record.data = m_paste.copy->presetJson;
    record.presetIndex = slot;
    record.factModify = -1;
    record.presetVolume = m_paste.copy->presetLevel;
    record.type = ZR::kRowTypeUser;
    m_paste.waiting.append({ record, generation });
    queueWholePresetStep(
        [this, wrapped]() {
            return sendDirect(makeRequest(ZRVocab::kSetSubComponents, ZRVocab::kUserBank, wrapped),
                              sendAsyncRequestCallbackForPastePreset, ZR::kRequestTimeoutS);
        },
        dropped, generation);
}

int ZRCommunicationManager::emitUpdateDbAfterPastePreset(bool stored, bool* intoPresetOnShow)
{
    if (m_paste.waiting.isEmpty())
        return -1;
    const PendingPaste paste = m_paste.waiting.takeFirst();
    if (intoPresetOnShow)
        *intoPresetOnShow = paste.generation == m_iGeneration && holdsUserSlot(paste.record.presetIndex);
    if (!stored)
        return paste.record.presetIndex;
    auto* record = new stPresetData(paste.record);
    record->stillCurrent = paste.generation == m_iGeneration;
    emitOwned(&ZRCommunicationManager::updateDbAfterSaveNew, record, true);
    return paste.record.presetIndex;
}

void ZRCommunicationManager::rereadUserSlotName(int slot)
{
    if (slot < 0 || slot >= ZR::kPresetSlotCount || !isPortOpen())
        return;
    // About a stored slot, not the edit buffer: a move of the device does not drop it.
    queueRead(makeRequest(ZRVocab::kReadProperty, ZRVocab::userSlotNamePath(slot)),
              sendAsyncRequestCallbackForSlotName);
}

void ZRCommunicationManager::onImportClicked(QString text)
{
    Json::Value preset;
    QString why;
    if (!ZRPresetFile::parsePresetText(text.toUtf8(), preset, &why)) {
        ZR_LOG("Preset file refused: %s", qUtf8Printable(why));
        onPresetImportedFailed();
        return;
    }
    parseToEliminateInvalidData(preset);
    m_import.preset = preset;
    Json::Value payload(Json::objectValue);
    payload[ZRVocab::kPreset] = preset;
    // A good file the device never got: the user is told so, not that the file is bad.
    const auto dropped = []() {
        emit ZRConnectionEvents::instance()->importFailedOnDevice(QString::fromLatin1(kImportDropped));
    };
    if (!isPortOpen()) {
        dropped();
        return;
    }
    queueWholePresetStep(
        [this, payload]() {
            m_import.sentIn = m_iGeneration;
            // The pump runs no step while a transfer holds the device: the gate is free here.
            if (!ZRTransferGate::instance()->begin(ZRTransferGate::Kind::Import))
                return false;
            if (sendDirect(makeRequest(ZRVocab::kSetSubComponents, ZRVocab::kRoot, payload),
                           sendAsyncRequestCallbackForImportPreset, ZR::kRequestTimeoutS))
                return true;
            ZRTransferGate::instance()->end(ZRTransferGate::Kind::Import);
            return false;
        },
        dropped);
}

Json::Value ZRCommunicationManager::parseToEliminateInvalidData(Json::Value& preset)
{
    ZRPresetFile::removeUnsetCabinet(preset);
    return preset;
}

void ZRCommunicationManager::onPresetImportedFailed()
{
    emit hideProgressDialog(false);
}

void ZRCommunicationManager::saveToFile(QString path)
{
    const Json::Value preset = prepareToSave(false, false);
    QString why;
    if (!ZRFileIO::writeWhole(path, ZRPresetFile::presetFileText(preset), &why)) {
        ZR_WARN("Cannot write the preset file %s: %s", qUtf8Printable(path), qUtf8Printable(why));
        emit showMessageBox(QString::fromLatin1(kExportFailed));
    }
}

void sendAsyncRequestCallbackForPastePreset(TBQMessage* reply, void*)
{
    ZRCommunicationManager::postReply(reply, pasteReplyOnGui);
}

void sendAsyncRequestCallbackForSelection(TBQMessage* reply, void*)
{
    ZRCommunicationManager::postReply(reply, selectionReplyOnGui);
}

void sendAsyncRequestCallbackForSlotName(TBQMessage* reply, void* context)
{
    ZRCommunicationManager::postReply(reply, slotNameReplyOnGui, context);
}

void sendAsyncRequestCallbackForImportPreset(TBQMessage* reply, void*)
{
    ZRCommunicationManager::postReply(reply, importReplyOnGui);
}
