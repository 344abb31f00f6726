// The restore's writes and their answers.
#include "zrrestoretransfer.h"

#include "zrdevicevocabulary.h"
#include "zrlog.h"
#include "zrmanagerconstants.h"
#include "zrtransfertext.h"

using namespace ZRTransfers;

namespace {
// Passed to sendWithTicket with each write. It finds the transfer through the manager and leaves
// it to onReply to judge whether the answer still counts.
void restoreReplyOnGui(ZRCommunicationManager& manager, const ZRReply& reply, const Ticket& ticket)
{
    manager.restoreTransfer()->onReply(reply, ticket);
}
} // namespace


bool ZRRestoreTransfer::start(const QByteArray& text)
{
    // All counters are reset before the text is parsed, so a refused backup reaches fail() with
    // nothing written and no write sent, and the user reads that the device's presets were not
    // changed.
    m_chain.start();
    gPresetCounter = 0;
    anyWriteSent = false;
    lastSlotSent = -1;
    cutByLink = false;
    m_refused = false;
    QString why;
    if (!ZRBackupFile::parseBackup(text, m_records, &why)) {
        ZR_LOG("Backup refused: %s", qUtf8Printable(why));
        fail(QStringLiteral("The file is not a backup the device can take (%1).").arg(why));
        return false;
    }
    return true;
}

const ZRBackupFile::Record* ZRRestoreTransfer::nextRecord() const
{
    if (gPresetCounter < 0 || gPresetCounter >= m_records.size())
        return nullptr;
    // The pointer is into m_records, so it holds only until fail() or reportProgress() clears the
    // list.
    return &m_records.at(gPresetCounter);
}

void ZRRestoreTransfer::sendNextRecord()
{
    const ZRBackupFile::Record* record = nextRecord();
    if (!record) {
        fail(QStringLiteral("The backup holds no preset for user preset %1.").arg(gPresetCounter + 1));
        return;
    }
    // The request names the slot by its number as text: counter 4 writes under the key "4", which
    // the user knows as preset 5.
    Json::Value bySlot(Json::objectValue);
    bySlot[QString::number(gPresetCounter).toStdString()] = record->preset;
    Ticket ticket;
    ticket.chain = m_chain.current();
    ticket.slot = gPresetCounter;
    if (!sendWithTicket(m_manager,
            ZRCommunicationManager::makeRequest(ZRVocab::kSetSubComponents, ZRVocab::kUserBank, bySlot),
            sendAsyncRequestCallbackForRestorePresets, ZR::kTransferStepTimeoutS, ticket, restoreReplyOnGui))
        fail(QStringLiteral("The write of user preset %1 could not be sent.").arg(ticket.slot + 1));
    else {
        // Noted only once the write went out. If slot 5 cannot be sent, lastSlotSent is still 4
        // and fail() does not call slot 5 unsure.
        anyWriteSent = true;
        lastSlotSent = ticket.slot;
    }
}

void ZRRestoreTransfer::onReply(const ZRReply& reply, const Ticket& ticket)
{
    // An answer from another chain is dropped before it can move this restore's counter or end it.
    if (ticket.chain != m_chain.current())
        return;
    if (reply.verb() != QLatin1String(ZRVocab::kAck) || ticket.slot != gPresetCounter) {
        ZR_LOG("Restore of user slot %d was not taken", ticket.slot);
        // Both flags are set before fail(), which reads m_refused and emits failed().
        cutByLink = reply.cutByReset;
        // Only a refusal says the slot kept its own preset; any other end leaves it unknown.
        m_refused = reply.verb() == QLatin1String(ZRVocab::kNack);
        const int shown = ticket.slot + 1;
        if (m_refused)
            fail(QStringLiteral("The device refused user preset %1.").arg(shown));
        else if (reply.cutByReset)
            fail(QStringLiteral("The link to the device was lost during the write of user preset %1.").arg(shown));
        else if (reply.timedOut())
            fail(QStringLiteral("The device did not answer the write of user preset %1.").arg(shown));
        else
            fail(QStringLiteral("The device's answer to the write of user preset %1 was not understood.").arg(shown));
        return;
    }
    // The counter moves first, so the progress and the next record see the new count: the ack for
    // slot 0 makes it 1, meaning one preset written and slot 1 next.
    ++gPresetCounter;
    // The preset the device took is handed on before the next record is sent.
    m_manager.emitRestoreProgressUpdate();
    if (gPresetCounter < gPresetCountForProgress)
        m_manager.getNextPresetForRestore();
}

void ZRRestoreTransfer::reportProgress()
{
    const int percent = ZRTransferText::progressPercent(gPresetCounter, gPresetCountForProgress);
    // The last percentage goes out before finished().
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
    // The slots before the counter took the backup's presets; a write out and never
    // answered may have been taken too.
    const int written = gPresetCounter;
    // With slots 0 to 4 taken and slot 5 sent but unanswered, written and lastSlotSent are both 5,
    // so slot 5 is unsure. After a refusal, or before slot 5 goes out, the result is -1.
    const int unsure = !m_refused && anyWriteSent && lastSlotSent == written ? lastSlotSent : -1;
    m_chain.end();
    m_records.clear();
    gPresetCounter = 0;
    // Emitted last, from the values saved above, so a slot that starts another restore does not
    // have its fresh state wiped.
    emit failed(why + QLatin1Char('\n') + ZRTransferText::restoreLeftText(written, gPresetCountForProgress, unsure));
}

void sendAsyncRequestCallbackForRestorePresets(TBQMessage* reply, void* context)
{
    postTicketReply(reply, context);
}
