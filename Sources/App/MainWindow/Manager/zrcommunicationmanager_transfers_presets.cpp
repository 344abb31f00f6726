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
    delete m_pCopiedDeviceData;
    m_pCopiedDeviceData = new ZRDeviceData();
    if (m_pDeviceData)
        *m_pCopiedDeviceData = *m_pDeviceData;
}

void ZRCommunicationManager::pastePreset()
{
    // A paste overwrites the slot of the preset now on the device, and only a user
    // slot may be overwritten: never a factory preset's number.
    int slot = -1;
    if (!m_bIsUserPreset || !m_pDeviceData || !ZRVocab::parseDecimal(m_pDeviceData->presetIndex, slot, 2)
        || slot >= ZR::kPresetSlotCount) {
        ZR_WARN("Paste refused: the preset on the device is not a user preset");
        return;
    }
    const Json::Value wrapped = prepareToSave(true, true);
    forgetWorkOfEarlierConnection(); // before this paste's own record joins the list
    if (m_pCopiedDeviceData) {
        stPresetData record;
        record.name = m_pCopiedDeviceData->presetName;
        record.data = m_pCopiedDeviceData->presetJson;
        record.presetIndex = slot;
        record.factModify = -1;
        record.presetVolume = m_pCopiedDeviceData->presetLevel;
        record.type = ZR::kRowTypeUser;
        m_pendingPastes.append(record);
    }
    runAfterEdits([this, wrapped]() {
        sendDirect(makeRequest(ZRVocab::kSetSubComponents, ZRVocab::kUserBank, wrapped),
                   sendAsyncRequestCallbackForPastePreset, ZR::kRequestTimeoutS);
    });
}

void ZRCommunicationManager::emitUpdateDbAfterPastePreset(bool stored)
{
    if (m_pendingPastes.isEmpty())
        return;
    const stPresetData record = m_pendingPastes.takeFirst();
    if (stored)
        emitOwned(&ZRCommunicationManager::updateDbAfterSaveNew, new stPresetData(record), true);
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
    m_importedPreset = preset;
    Json::Value payload(Json::objectValue);
    payload[ZRVocab::kPreset] = preset;
    if (!isPortOpen()) {
        onPresetImportedFailed();
        return;
    }
    runAfterEdits([this, payload]() {
        if (!sendDirect(makeRequest(ZRVocab::kSetSubComponents, ZRVocab::kRoot, payload),
                        sendAsyncRequestCallbackForImportPreset, ZR::kRequestTimeoutS))
            onPresetImportedFailed();
    });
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
