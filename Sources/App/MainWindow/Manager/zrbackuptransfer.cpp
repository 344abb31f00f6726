// The backup's reads, their answers and its file.
#include "zrbackuptransfer.h"

#include "zrdevicevocabulary.h"
#include "zrfileio.h"
#include "zrjson.h"
#include "zrlog.h"
#include "zrmanagerconstants.h"
#include "zrpresetfile.h"
#include "zrtransfertext.h"

#include <utility>

using namespace ZRTransfers;

namespace {
void backupReplyOnGui(ZRCommunicationManager& manager, const ZRReply& reply, const Ticket& ticket)
{
    manager.backupTransfer()->onReply(reply, ticket);
}
} // namespace


bool ZRBackupTransfer::start(const QString& path)
{
    m_chain.start();
    gPresetCounter = 0;
    m_running = true;
    m_readAtStore.clear();
    m_heldText.clear();
    m_buffer.clear();
    m_path = path;
    QString why;
    if (!ZRFileIO::canWrite(m_path, &why)) {
        ZR_WARN("Cannot write the backup file %s: %s", qUtf8Printable(m_path), qUtf8Printable(why));
        fail(why);
        return false;
    }
    return true;
}

void ZRBackupTransfer::requestSlot(int slot)
{
    Ticket ticket;
    ticket.chain = m_chain.current();
    ticket.slot = slot;
    if (!sendWithTicket(m_manager,
            ZRCommunicationManager::makeRequest(ZRVocab::kReadComponent, ZRVocab::userSlotPath(slot)),
            sendAsyncRequestCallbackForBackup, ZR::kTransferStepTimeoutS, ticket, backupReplyOnGui))
        fail(QStringLiteral("the read of user slot %1 could not be sent").arg(slot));
}

void ZRBackupTransfer::onReply(const ZRReply& reply, const Ticket& ticket)
{
    if (ticket.chain != m_chain.current())
        return;
    if (reply.timedOut()) {
        ZR_LOG("Backup read of user slot %d timed out", ticket.slot);
        fail(QStringLiteral("the read of user slot %1 timed out").arg(ticket.slot));
        return;
    }
    // Only a preset fills a slot: any other answer would leave a gap that moves
    // every later preset into the wrong slot, so it fails the backup.
    const Json::Value& payload = reply.item(3);
    if (reply.verb() != QLatin1String(ZRVocab::kReadComponentReply) || !payload.isObject() || payload.empty()
        || !ZRPresetFile::hasPresetShape(*payload.begin()) || ticket.slot != gPresetCounter) {
        ZR_LOG("Unusable backup reply for user slot %d", ticket.slot);
        fail(QStringLiteral("an unusable reply for user slot %1").arg(ticket.slot));
        return;
    }
    ++gPresetCounter;
    const QString text = QString::fromStdString(ZRJson::styled(*payload.begin()));
    if (!m_readAtStore.isEmpty()) {
        // The device stored a preset somewhere: nothing more is read, and the backup
        // does not end, until it is known where.
        m_heldText = text;
        return;
    }
    readOn(text);
}

void ZRBackupTransfer::readOn(const QString& text)
{
    if (gPresetCounter < gPresetCountForProgress) {
        // The next read is on its way before this preset is kept.
        m_manager.m_bIsBackUpReady = true;
        m_manager.backUpPresets(gPresetCounter);
    }
    m_manager.writeToBackUpFile(text);
}

void ZRBackupTransfer::deviceStored()
{
    if (m_running)
        m_readAtStore.append(gPresetCounter);
}

void ZRBackupTransfer::storeSlotKnown(int slot)
{
    if (!m_running || m_readAtStore.isEmpty())
        return;
    // Read before the store, that slot's preset in the file is not the one it holds now.
    if (slot >= 0 && slot < m_readAtStore.takeFirst()) {
        fail(QStringLiteral("the device stored into user slot %1, already read").arg(slot),
             QStringLiteral("A preset was stored on the device into user preset %1, which the backup had already read.")
                 .arg(slot + 1));
        return;
    }
    if (m_readAtStore.isEmpty() && !m_heldText.isEmpty())
        readOn(std::exchange(m_heldText, QString()));
}

void ZRBackupTransfer::storeSlotNeverKnown()
{
    if (m_running && !m_readAtStore.isEmpty())
        fail(QStringLiteral("the device stored a preset and did not say into which slot"),
             QStringLiteral("A preset was stored on the device into a slot that could not be learnt."));
}

void ZRBackupTransfer::append(const QString& text)
{
    m_buffer += text.toUtf8() + "##";
    const int percent = ZRTransferText::progressPercent(gPresetCounter, gPresetCountForProgress);
    // The end is the last slot kept, not a progress figure that reads 100.
    const bool last = gPresetCountForProgress > 0 && gPresetCounter >= gPresetCountForProgress;
    if (last) {
        // The file is complete before anyone hears of 100 %.
        QString why;
        const bool written = ZRFileIO::writeWhole(m_path, m_buffer, &why);
        m_buffer.clear();
        if (!written) {
            ZR_WARN("Cannot write the backup file %s: %s", qUtf8Printable(m_path), qUtf8Printable(why));
            fail(why);
            return;
        }
        m_chain.end();
        m_running = false;
        gPresetCounter = 0;
    }
    emit progress(percent);
    if (last)
        emit finished(m_path);
}

void ZRBackupTransfer::fail(const QString& why, const QString& told)
{
    m_toldReason = told;
    m_chain.end();
    m_running = false;
    m_readAtStore.clear();
    m_heldText.clear();
    m_buffer.clear();
    gPresetCounter = 0;
    emit failed(why);
}

QString ZRBackupTransfer::takeToldReason()
{
    return std::exchange(m_toldReason, QString());
}

void sendAsyncRequestCallbackForBackup(TBQMessage* reply, void* context)
{
    postTicketReply(reply, context);
}
