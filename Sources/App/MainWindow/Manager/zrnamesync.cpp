// The name sync's reads and their answers.
#include "zrnamesync.h"

#include "zrdevicevocabulary.h"
#include "zrlog.h"
#include "zrmanagerconstants.h"
#include "zrtransfertext.h"
#include "zrtransfergate.h"

using namespace ZRTransfers;

namespace {
void nameReplyOnGui(ZRCommunicationManager& manager, const ZRReply& reply, const Ticket& ticket)
{
    manager.nameSync()->onReply(reply, ticket);
}
} // namespace


void ZRNameSync::start()
{
    m_chain.start();
    gUserPresetNameCounter = 0;
    m_tries = 0;
}

void ZRNameSync::requestSlot(int slot)
{
    Ticket ticket;
    ticket.chain = m_chain.current();
    ticket.slot = slot;
    if (!sendWithTicket(m_manager,
            ZRCommunicationManager::makeRequest(ZRVocab::kReadProperty, ZRVocab::userSlotNamePath(slot)),
            sendAsyncRequestCallbackForPresetNames, ZR::kStateTimeoutS, ticket, nameReplyOnGui))
        fail(QStringLiteral("the read of user slot %1's name could not be sent").arg(slot));
}

void ZRNameSync::onReply(const ZRReply& reply, const Ticket& ticket)
{
    const quint64 chain = m_chain.current();
    if (ticket.chain != chain)
        return; // a reply of an abandoned chain
    if (reply.cutByReset) {
        // The new link syncs the names afresh; this one's dialog went with it.
        gUserPresetNameCounter = 0;
        m_chain.end();
        ZRTransferGate::instance()->end(ZRTransferGate::Kind::NameSync);
        return;
    }
    if (ticket.slot != gUserPresetNameCounter) {
        ZR_LOG("Reply to the name of user slot %d out of turn", ticket.slot);
        fail(QStringLiteral("an unusable name for user slot %1").arg(ticket.slot));
        return;
    }
    const bool timedOut = reply.timedOut();
    if (timedOut || reply.verb() != QLatin1String(ZRVocab::kReadPropertyReply) || !reply.item(3).isString()) {
        // One refused or lost read must not leave the rows without the device's
        // names (a failed restore has dropped them): asked again a few times.
        if (m_tries < ZRCommunicationManager::kReadRetries && ZRCommunicationManager::isPortOpen()) {
            ++m_tries;
            ZR_LOG("The name of user slot %d is asked again", ticket.slot);
            requestSlot(ticket.slot);
            return;
        }
        if (timedOut) {
            ZR_PLAIN("sendAsyncRequestCallbackForPresets(TIMEOUT)");
            fail(QStringLiteral("the name of user slot %1 timed out").arg(ticket.slot));
        } else {
            ZR_LOG("Unusable reply to the name of user slot %d", ticket.slot);
            fail(QStringLiteral("an unusable name for user slot %1").arg(ticket.slot));
        }
        return;
    }
    m_tries = 0;
    ++gUserPresetNameCounter;
    if (gUserPresetNameCounter < gTotalUserPresets)
        m_manager.loadUserPresetNamesFromDevice(gUserPresetNameCounter);
    // The next read could not go out (the port closed): the chain failed, no row follows.
    if (m_chain.current() != chain)
        return;
    m_manager.updateUserPresetName(QString::fromStdString(reply.item(3).asString()));
}

void ZRNameSync::reportProgress()
{
    emit progress(ZRTransferText::progressPercent(gUserPresetNameCounter, gTotalUserPresets));
    if (gUserPresetNameCounter < gTotalUserPresets)
        return;
    gUserPresetNameCounter = 0;
    m_chain.end();
    ZRTransferGate::instance()->end(ZRTransferGate::Kind::NameSync);
    emit finished(QString());
}

void ZRNameSync::fail(const QString& why)
{
    m_chain.end();
    ZRTransferGate::instance()->end(ZRTransferGate::Kind::NameSync);
    emit failed(why);
}

void ZRNameSync::stop()
{
    gUserPresetNameCounter = 0;
    fail(QStringLiteral("the window closed"));
}

void sendAsyncRequestCallbackForPresetNames(TBQMessage* reply, void* context)
{
    postTicketReply(reply, context);
}
