// Backup of the 99 user presets into one file and their restore from it.
//
// A backup collects the presets in memory and writes the file in one piece once
// all 99 were read, so a failed backup never leaves a half file. A restore checks
// the whole file before the first preset is sent.
#include "zrcommunicationmanager.h"
#include "zrcommunicationmanager_transfers_p.h"

#include "zrbackupfile.h"
#include "zrdevicevocabulary.h"
#include "zrfileio.h"
#include "zrpresetfile.h"
#include "zrtransfertext.h"
#include "zrconstants.h"
#include "zrjson.h"
#include "zrlog.h"
#include "zrmanagerconstants.h"

using namespace ZRTransfers;

namespace {
// The checked records of the running restore.
QList<ZRBackupFile::Record>& restoreRecords()
{
    static QList<ZRBackupFile::Record> records;
    return records;
}

void backupReplyOnGui(ZRCommunicationManager& manager, const ZRReply& reply, const Ticket& ticket)
{
    if (ticket.chain != currentChain(BackupChain))
        return;
    if (reply.timedOut()) {
        ZR_LOG("Backup read of user slot %d timed out", ticket.slot);
        manager.emitBackUpOrRestoreFailed(true);
        return;
    }
    // Only a preset fills a slot: any other answer would leave a gap that moves
    // every later preset into the wrong slot, so it fails the backup.
    const Json::Value& payload = reply.item(3);
    if (reply.verb() != QLatin1String(ZRVocab::kReadComponentReply) || !payload.isObject() || payload.empty()
        || !ZRPresetFile::hasPresetShape(*payload.begin()) || ticket.slot != gPresetCounter) {
        ZR_LOG("Unusable backup reply for user slot %d", ticket.slot);
        manager.emitBackUpOrRestoreFailed(true);
        return;
    }
    ++gPresetCounter;
    if (gPresetCounter < gPresetCountForProgress) {
        manager.m_bIsBackUpReady = true;
        manager.backUpPresets(gPresetCounter);
    }
    manager.writeToBackUpFile(QString::fromStdString(ZRJson::styled(*payload.begin())));
}

void restoreReplyOnGui(ZRCommunicationManager& manager, const ZRReply& reply, const Ticket& ticket)
{
    if (ticket.chain != currentChain(RestoreChain))
        return;
    if (reply.verb() != QLatin1String(ZRVocab::kAck) || ticket.slot != gPresetCounter) {
        ZR_LOG("Restore of user slot %d was not taken", ticket.slot);
        manager.emitBackUpOrRestoreFailed(false);
        return;
    }
    ++gPresetCounter;
    manager.emitRestoreProgressUpdate();
    if (gPresetCounter < gPresetCountForProgress)
        manager.getNextPresetForRestore();
}
} // namespace

void ZRCommunicationManager::resetCounter()
{
    gPresetCounter = 0;
}

void ZRCommunicationManager::backUpPresets(int slot)
{
    m_bIsReadyForNextRequest = false;
    if (slot == 0) {
        // Every backup starts afresh, whatever an interrupted one left behind.
        startChain(BackupChain);
        gPresetCounter = 0;
        m_bIsBackUpReady = true;
        m_bIsBackUpRunning = true;
        backupBuffer().clear();
        QString why;
        if (!ZRFileIO::canWrite(m_strBackUpFilePath, &why)) {
            ZR_WARN("Cannot write the backup file %s: %s", qUtf8Printable(m_strBackUpFilePath),
                    qUtf8Printable(why));
            emitBackUpOrRestoreFailed(true);
            return;
        }
    }
    if (!isPortOpen() || slot < 0 || slot >= gPresetCountForProgress) {
        emitBackUpOrRestoreFailed(true);
        return;
    }
    if (!m_bIsBackUpReady)
        return;
    m_bIsBackUpReady = false;
    Ticket ticket;
    ticket.chain = currentChain(BackupChain);
    ticket.slot = slot;
    if (!sendWithTicket(makeRequest(ZRVocab::kReadComponent, ZRVocab::userSlotPath(slot)),
                        sendAsyncRequestCallbackForBackup, ZR::kTransferStepTimeoutS, ticket, backupReplyOnGui))
        emitBackUpOrRestoreFailed(true);
}

void ZRCommunicationManager::writeToBackUpFile(QString text)
{
    backupBuffer() += text.toUtf8() + "##";
    const int percent = ZRTransferText::progressPercent(gPresetCounter, gPresetCountForProgress);
    if (percent == 100) {
        // The file is complete before anyone hears of 100 %, which hands it on.
        QString why;
        const bool written = ZRFileIO::writeWhole(m_strBackUpFilePath, backupBuffer(), &why);
        backupBuffer().clear();
        if (!written) {
            ZR_WARN("Cannot write the backup file %s: %s", qUtf8Printable(m_strBackUpFilePath),
                    qUtf8Printable(why));
            emitBackUpOrRestoreFailed(true);
            return;
        }
        endChain(BackupChain);
        m_bIsBackUpRunning = false;
        m_bIsReadyForNextRequest = true;
        gPresetCounter = 0;
        m_bIsBackUpReady = true;
    }
    emitBackupProgressUpdate(QString(), percent);
}

void ZRCommunicationManager::emitBackupProgressUpdate(QString text, int percent)
{
    emit updateBackUpProgressDialog(text, percent, true);
}

void ZRCommunicationManager::restorePresets(QString text, int)
{
    m_bIsReadyForNextRequest = false;
    startChain(RestoreChain);
    gPresetCounter = 0;
    QString why;
    if (!ZRBackupFile::parseBackup(text.toUtf8(), restoreRecords(), &why)) {
        ZR_LOG("Backup refused: %s", qUtf8Printable(why));
        emitBackUpOrRestoreFailed(false);
        return;
    }
    m_strRestoreData = text;
    getNextPresetForRestore();
}

QString ZRCommunicationManager::getNextPresetForRestore()
{
    m_bIsReadyForNextRequest = false;
    *m_pPresetData = stPresetData();
    const QList<ZRBackupFile::Record>& records = restoreRecords();
    if (gPresetCounter < 0 || gPresetCounter >= records.size() || !isPortOpen()) {
        emitBackUpOrRestoreFailed(false);
        return QString();
    }
    const ZRBackupFile::Record& record = records.at(gPresetCounter);
    const Json::Value& preset = record.preset;
    m_pPresetData->data = QString::fromUtf8(record.text);
    m_pPresetData->type = ZR::kRowTypeUser;
    m_pPresetData->presetIndex = gPresetCounter;
    m_pPresetData->factModify = preset[ZRVocab::kFactModifyKey].asInt();
    m_pPresetData->presetVolume = preset[ZRVocab::kLevelKey].asInt();
    m_pPresetData->name = QString::fromStdString(preset[ZRVocab::kName].asString());

    Json::Value bySlot(Json::objectValue);
    bySlot[QString::number(gPresetCounter).toStdString()] = preset;
    Ticket ticket;
    ticket.chain = currentChain(RestoreChain);
    ticket.slot = gPresetCounter;
    if (!sendWithTicket(makeRequest(ZRVocab::kSetSubComponents, ZRVocab::kUserBank, bySlot),
                        sendAsyncRequestCallbackForRestorePresets, ZR::kTransferStepTimeoutS, ticket,
                        restoreReplyOnGui))
        emitBackUpOrRestoreFailed(false);
    return m_pPresetData->data;
}

void ZRCommunicationManager::emitRestoreProgressUpdate()
{
    emitOwned(&ZRCommunicationManager::updateDbAfterRestorePreset, new stPresetData(*m_pPresetData));
    const int percent = ZRTransferText::progressPercent(gPresetCounter, gPresetCountForProgress);
    emit updateRestoreProgressDialog(QString(), percent, false);
    if (percent != 100)
        return;
    endChain(RestoreChain);
    restoreRecords().clear();
    m_strRestoreData.clear();
    m_bIsReadyForNextRequest = true;
    emit updatePresetsUI(QVariant(0), 0, 0);
    // The restore rewrote the presets: nothing asked before it is meant for what the device now holds.
    editBufferReplaced();
    if (m_bIsUserPreset)
        moveToPreset(m_strPresetIndex.toInt(), true);
    getCurrentPreset();
}

void ZRCommunicationManager::emitBackUpOrRestoreFailed(bool isBackup)
{
    endChain(isBackup ? BackupChain : RestoreChain);
    if (isBackup) {
        m_bIsBackUpRunning = false;
        backupBuffer().clear();
    }
    else {
        restoreRecords().clear();
        m_strRestoreData.clear();
    }
    gPresetCounter = 0;
    m_bIsBackUpReady = true;
    emit updatePresetsUI(QVariant(0), 0, 0);
    emit backUpOrRestoreFailed(isBackup);
    m_bIsReadyForNextRequest = true;
}

void ZRCommunicationManager::abandonBackupOnRemoval()
{
    if (m_bIsBackUpRunning)
        emitBackUpOrRestoreFailed(true);
}

void sendAsyncRequestCallbackForBackup(TBQMessage* reply, void* context)
{
    postTicketReply(reply, context);
}

void sendAsyncRequestCallbackForRestorePresets(TBQMessage* reply, void* context)
{
    postTicketReply(reply, context);
}
