#pragma once
// Plumbing shared by the preset transfers: direct requests that carry a ticket
// (the chain and slot, or the name, they were sent for), so that each reply is
// matched to the step that asked, and a late reply of an abandoned chain can
// never shift the chain that replaced it.
#include "zrcommunicationmanager.h"

#include <QHash>
#include <QString>

namespace ZRTransfers {

struct Ticket
{
    quint64 chain = 0; // the chain generation the request belongs to
    int slot = -1;     // the preset slot it reads or writes
    QString text;      // a name or an id carried with the request
    quint64 id = 0;         // a Quick Store's number, told back with its outcome
    quint64 edits = 0;      // the user's edits counted when a store was asked
    quint64 generation = 0; // the edit buffer a Store New gives the device once answered
    quint64 sentIn = 0;     // a store: the edit buffer it went out from
    QString data;           // Store New: the preset the copy went out with, and its level
    int level = -1;
    bool nameTaken = false; // a Store New's name is in the edit buffer: the device took it
    bool markedEdited = false; // a rename: it alone marked the preset edited when asked
    bool nameAhead = false;    // a Quick Store went while a rename asked after it was still to go: the slot's name is read back
    quint64 selections = 0;    // Store New: the selections the user had asked when it was asked
};

// The GUI-thread half of a ticketed reply handler.
using TicketHandler = void (*)(ZRCommunicationManager& manager, const ZRReply& reply, const Ticket& ticket);

// The manager's book of the ticketed requests still waiting for their reply,
// answered, timed out or cut by a reset of the link.
class TicketBook
{
public:
    struct Pending
    {
        Ticket ticket;
        TicketHandler handler = nullptr;
    };
    // Enters a request and gives the number its reply comes back with.
    quint64 enter(const Ticket& ticket, TicketHandler handler);
    // Takes out the request of number `id`; false when none waits under it.
    bool take(quint64 id, Pending& pending);

private:
    QHash<quint64, Pending> m_pending;
    quint64 m_nextTicket = 1;
};

// Sends `message` at once while a port is open, with `callback` as the message
// layer's reply handler (one of the free handlers, which call postTicketReply),
// and enters it in `manager`'s book. False when nothing was sent.
bool sendWithTicket(ZRCommunicationManager& manager, const Json::Value& message, ZRReplyHandler callback,
                    float seconds, const Ticket& ticket, TicketHandler handler);

// Serial-thread side: hands the reply (or the time-out) with its ticket to the
// manager on the GUI thread, in arrival order with every other reply.
void postTicketReply(TBQMessage* reply, void* context);

// One transfer's chain generation: a new chain makes every earlier reply of it stale.
class Chain
{
public:
    quint64 start() { return ++m_generation; }
    quint64 current() const { return m_generation; }
    // Makes the running chain's outstanding replies stale without starting a new one.
    void end() { ++m_generation; }

private:
    quint64 m_generation = 0;
};

} // namespace ZRTransfers
