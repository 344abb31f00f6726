// The read of the device's 99 factory presets into the presets table.
//
// The reply handler runs on the serial thread with the message layer's lock
// held: it only copies the reply and hands it to the GUI thread, where the
// read's state lives, the next request leaves and the row is stored.
#include "zrfactoryread.h"

#include "zrdatabasemanager.h"
#include "zrlog.h"
#include "zrpresetrows.h"
#include "zrstoreconstants.h"

#include "tbqcommunicator.h"
#include "zrserialcommunicationthread.h"
#include "zrtransfergate.h"
#include "zrthread.h"

// One request of the read: which slot it asked for and which read it belongs
// to. It travels as the request's context and comes back with its reply.
struct ZRFactoryReadTicket
{
    ZRFactoryRead* read;
    quint64 generation;
    int slot;

    static void deliver(ZRFactoryReadTicket* ticket, bool gotReply, const Json::Value& reply, bool cut = false)
    {
        ZRFactoryRead* read = ticket->read;
        ZRThread::postQueued(read,
                             [read, ticket, gotReply, reply, cut]() { read->onReply(ticket, gotReply, reply, cut); });
    }
};

namespace {
void sendAsyncRequestCallbackForPresets(TBQMessage* reply, void* context)
{
    auto* ticket = static_cast<ZRFactoryReadTicket*>(context);
    // A reset of the link ends the request unanswered. The removal before it has
    // mostly ended the read already (the old read's tickets are then ignored), but
    // a reset with no removal (a detection told twice, or one held back and
    // replayed) must end the read too: nothing else would ever answer it.
    if (!reply && TBQCommunicator::EndingAtReset()) {
        ZRFactoryReadTicket::deliver(ticket, false, Json::Value(Json::nullValue), true);
        return;
    }
    if (!reply) {
        ZR_PLAIN("sendAsyncRequestCallbackForPresets(TIMEOUT)");
        ZRFactoryReadTicket::deliver(ticket, false, Json::Value());
        return;
    }
    const Json::Value copy(*static_cast<const Json::Value*>(reply));
    delete reply;
    ZRFactoryReadTicket::deliver(ticket, true, copy);
}
} // namespace

ZRFactoryRead::ZRFactoryRead(ZRDatabaseManager& store)
    : QObject(&store)
    , m_store(store)
    , m_fRequestTimeout(ZR::kFactoryReadTimeoutSeconds)
{
}

ZRFactoryRead::~ZRFactoryRead()
{
    if (m_bReadActive)
        ZRTransferGate::instance()->end(ZRTransferGate::Kind::FactoryRead);
    qDeleteAll(m_pendingTickets);
}

void ZRFactoryRead::readFromDevice(int iIndex, bool bIsUserPrset)
{
    if (iIndex == 0) {
        // Slot 0 always starts afresh: replies of an earlier read that are
        // still on their way no longer count.
        ++m_uReadGeneration;
        gTotalCounter = 0;
        gFactoryPresetCounter = 0;
        m_iStoredRows = 0;
        m_uSession = ZRSerialCommunicationThread::isPortOpen.session();
        m_bReadActive = true;
        m_store.m_bIsReady = true;
        // The read holds the factory rows and the device until it ends.
        if (!ZRTransferGate::instance()->begin(ZRTransferGate::Kind::FactoryRead)) {
            fail("another transfer holds the device");
            return;
        }
    }
    if (!m_bReadActive || !m_store.m_bIsReady.exchange(false))
        return;
    // A reply that came before an unplug may be handled once the device is back,
    // before the removal is: the read belongs to the connection it started on, and
    // asks nothing of the next.
    if (ZRSerialCommunicationThread::isPortOpen.session() != m_uSession)
        fail("the device was removed");
    else if (!sendPresetRequest(iIndex, bIsUserPrset))
        fail("the device is not connected");
}

bool ZRFactoryRead::sendPresetRequest(int slot, bool userBank)
{
    ZRSerialCommunicationThread* serial = ZRSerialCommunicationThread::GetInstance();
    if (!serial || !ZRSerialCommunicationThread::isPortOpen())
        return false;
    connect(serial, &ZRSerialCommunicationThread::deviceRemoved, this, &ZRFactoryRead::onDeviceRemoved,
            Qt::UniqueConnection);

    const QString path = ZRPresetRows::presetPath(slot, userBank);
    ZR_PLAIN("Address: %s", qUtf8Printable(path));
    auto* ticket = new ZRFactoryReadTicket{this, m_uReadGeneration, slot};
    m_pendingTickets.insert(ticket);
    TBQMessage request;
    request[0] = "rc";
    request[1] = 0;
    request[2] = path.toStdString();
    TBQCommunicator::GetInstance()->SendAsyncRequest(&request, ticket, sendAsyncRequestCallbackForPresets,
                                                     m_fRequestTimeout);
    return true;
}

void ZRFactoryRead::stop()
{
    if (!m_bReadActive)
        return;
    m_bReadActive = false;
    m_store.m_bIsReady = false;
    ++m_uReadGeneration;
    ZRTransferGate::instance()->end(ZRTransferGate::Kind::FactoryRead);
    emit stopped();
}

void ZRFactoryRead::onDeviceRemoved()
{
    fail("the device was removed");
}

void ZRFactoryRead::fail(const char* why)
{
    if (!m_bReadActive)
        return;
    ZR_LOG("Factory preset read failed: %s", why);
    m_bReadActive = false;
    m_store.m_bIsReady = false;
    ++m_uReadGeneration;
    ZRTransferGate::instance()->end(ZRTransferGate::Kind::FactoryRead);
    emit failed(QString::fromUtf8(why));
}

void ZRFactoryRead::onReply(ZRFactoryReadTicket* ticket, bool gotReply, const Json::Value& reply, bool cut)
{
    const quint64 generation = ticket->generation;
    const int slot = ticket->slot;
    m_pendingTickets.remove(ticket);
    delete ticket;
    if (generation != m_uReadGeneration || !m_bReadActive)
        return;

    if (cut) {
        // The rows stored so far stay: the next connection's sync finds the cache
        // incomplete and reads it again from slot 0.
        fail("the link was reset");
        return;
    }
    if (!gotReply) {
        fail("no reply in time");
        return;
    }
    ZRPresetRows::StoredPreset preset;
    if (!ZRPresetRows::presetFromReply(reply, preset)) {
        fail("a reply without a preset");
        return;
    }

    ++gTotalCounter;
    ++gFactoryPresetCounter;
    const int received = gTotalCounter;
    if (gFactoryPresetCounter < gTotalCount) {
        // The next request leaves before this row is stored.
        m_store.m_bIsReady = true;
        readFromDevice(gFactoryPresetCounter, false);
        ZR_PLAIN("Factory Index: %d", gFactoryPresetCounter);
        if (!m_bReadActive)
            return;
    }
    if (received == gTotalCount) {
        gTotalCounter = 0;
        gFactoryPresetCounter = 0;
    }
    insertRowInDb(slot, preset.name, preset.data, preset.factModify, preset.presetVolume, received);
}

void ZRFactoryRead::insertRowInDb(int slot, const QString& name, const QString& data, int factModify,
                                  int presetVolume, int received)
{
    if (!m_store.insertPreset(ZR::kRowTypeFactory, slot, name, data, factModify, presetVolume)) {
        ZR_WARN("SqlError: %s", qUtf8Printable(m_store.lastError().text()));
        fail("a row could not be stored");
        return;
    }
    ++m_iStoredRows;

    const int percent = ZRPresetRows::progressPercent(received, gTotalCount);
    emit progress(percent);
    if (received >= gTotalCount && m_iStoredRows == gTotalCount) {
        m_bReadActive = false;
        ZRTransferGate::instance()->end(ZRTransferGate::Kind::FactoryRead);
        emit finished(QString());
    }
}
