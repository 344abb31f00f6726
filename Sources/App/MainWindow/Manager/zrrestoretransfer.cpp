// The restore's writes and their answers.
#include "zrrestoretransfer.h"

#include "zrdevicevocabulary.h"
#include "zrlog.h"
#include "zrmanagerconstants.h"
#include "zrtransfertext.h"

using namespace ZRTransfers;

namespace {
void restoreReplyOnGui(ZRCommunicationManager& manager, const ZRReply& reply, const Ticket& ticket)
{
    manager.restoreTransfer()->onReply(reply, ticket);
}
} // namespace


bool ZRRestoreTransfer::start(const QByteArray& text)
{
    m_chain.start();
    gPresetCounter = 0;
    anyWriteSent = false;
    lastSlotSent = -1;
    cutByLink = false;
    QString why;
    if (!ZRBackupFile::parseBackup(text, m_records, &why)) {
        ZR_LOG("Backup refused: %s", qUtf8Printable(why));
        fail(why);
        return false;
    }
    return true;
}

const ZRBackupFile::Record* ZRRestoreTransfer::nextRecord() const
{
    if (gPresetCounter < 0 || gPresetCounter >= m_records.size())
        return nullptr;
    return &m_records.at(gPresetCounter);
}

void ZRRestoreTransfer::sendNextRecord()
{
    const ZRBackupFile::Record* record = nextRecord();
    if (!record) {
        fail(QStringLiteral("no record for user slot %1").arg(gPresetCounter));
        return;
    }
    Json::Value bySlot(Json::objectValue);
    bySlot[QString::number(gPresetCounter).toStdString()] = record->preset;
    Ticket ticket;
    ticket.chain = m_chain.current();
    ticket.slot = gPresetCounter;
    if (!sendWithTicket(m_manager,
            ZRCommunicationManager::makeRequest(ZRVocab::kSetSubComponents, ZRVocab::kUserBank, bySlot),
            sendAsyncRequestCallbackForRestorePresets, ZR::kTransferStepTimeoutS, ticket, restoreReplyOnGui))
        fail(QStringLiteral("the write of user slot %1 could not be sent").arg(ticket.slot));
    else {
        anyWriteSent = true;
        lastSlotSent = ticket.slot;
    }
}

void ZRRestoreTransfer::onReply(const ZRReply& reply, const Ticket& ticket)
{
    if (ticket.chain != m_chain.current())
        return;
    if (reply.verb() != QLatin1String(ZRVocab::kAck) || ticket.slot != gPresetCounter) {
        ZR_LOG("Restore of user slot %d was not taken", ticket.slot);
        cutByLink = reply.cutByReset;
        fail(QStringLiteral("user slot %1 was not taken").arg(ticket.slot));
        return;
    }
    ++gPresetCounter;
    // The preset the device took is handed on before the next record is sent.
    m_manager.emitRestoreProgressUpdate();
    if (gPresetCounter < gPresetCountForProgress)
        m_manager.getNextPresetForRestore();
}

void ZRRestoreTransfer::reportProgress()
{
    const int percent = ZRTransferText::progressPercent(gPresetCounter, gPresetCountForProgress);
    emit progress(percent);
    if (gPresetCounter < gPresetCountForProgress)
        return;
    // The counter stays at the last slot until the next start.
    m_chain.end();
    m_records.clear();
    emit finished(QString());
}

void ZRRestoreTransfer::fail(const QString& why)
{
    m_chain.end();
    m_records.clear();
    gPresetCounter = 0;
    emit failed(why);
}

void sendAsyncRequestCallbackForRestorePresets(TBQMessage* reply, void* context)
{
    postTicketReply(reply, context);
}
