// Select, copy, paste, import and export of whole presets.
#include "zrcommunicationmanager.h"

#include "zrdevicevocabulary.h"
#include "zrfileio.h"
#include "zrpresetfile.h"
#include "zrconstants.h"
#include "zrjson.h"
#include "zrlog.h"
#include "zrmanagerconstants.h"

namespace {
const char kExportFailed[] = "Failed to save the preset to the file.";
const char kPasteDropped[] = "The device changed presets. Nothing was pasted.";

void pasteReplyOnGui(ZRCommunicationManager& manager, const ZRReply& reply)
{
    manager.m_bIsReadyForNextRequest = true;
    manager.emitUpdateDbAfterPastePreset(reply.verb() == QLatin1String(ZRVocab::kAck));
}

void importReplyOnGui(ZRCommunicationManager& manager, const ZRReply& reply)
{
    manager.m_bIsReadyForNextRequest = true;
    if (reply.verb() == QLatin1String(ZRVocab::kAck)) {
        manager.onPresetImportedToDevice();
        return;
    }
    // A time-out, a refusal or any other answer: the import did not happen, and
    // the import box must not stay open.
    manager.onPresetImportedFailed();
}
} // namespace

void ZRCommunicationManager::moveToPreset(int number, bool isUser)
{
    if (!isPortOpen())
        return;
    if (number < 0 || number >= ZR::kPresetSlotCount) {
        ZR_WARN("Selection of slot %d refused", number);
        return;
    }
    const QString slot = QString::number(number);
    if (m_pDeviceData)
        m_pDeviceData->presetIndex = slot;
    m_strPresetIndex = slot;
    m_bIsUserPreset = isUser;
    emit userPresetSelected(isUser);
    const QString from = isUser ? ZRVocab::userSlotPath(number) : ZRVocab::factorySlotPath(number);
    queuePathRequest(QString::fromLatin1(kSelectionKey),
                     makeRequest(ZRVocab::kMoveComponent, from, Json::Value(ZRVocab::kPreset)));
}

void ZRCommunicationManager::setUserPreset(bool isUser)
{
    m_bIsUserPreset = isUser;
    emit userPresetSelected(isUser);
}

void ZRCommunicationManager::copyDeviceDataForPasting()
{
    delete m_paste.copy;
    m_paste.copy = new ZRDeviceData();
    if (m_pDeviceData)
        *m_paste.copy = *m_pDeviceData;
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

void ZRCommunicationManager::emitUpdateDbAfterPastePreset(bool stored)
{
    if (m_paste.waiting.isEmpty())
        return;
    const PendingPaste paste = m_paste.waiting.takeFirst();
    auto* record = new stPresetData(paste.record);
    record->stillCurrent = paste.generation == m_iGeneration;
    if (stored)
        emitOwned(&ZRCommunicationManager::updateDbAfterSaveNew, record, true);
    else
        delete record;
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
    if (!isPortOpen()) {
        onPresetImportedFailed();
        return;
    }
    queueWholePresetStep(
        [this, payload]() {
            return sendDirect(makeRequest(ZRVocab::kSetSubComponents, ZRVocab::kRoot, payload),
                              sendAsyncRequestCallbackForImportPreset, ZR::kRequestTimeoutS);
        },
        [this]() { onPresetImportedFailed(); });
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

void sendAsyncRequestCallbackForImportPreset(TBQMessage* reply, void*)
{
    ZRCommunicationManager::postReply(reply, importReplyOnGui);
}
