#pragma once
// Plumbing shared by the preset transfers: direct requests that carry a ticket
// (the chain and slot, or the name, they were sent for), so that each reply is
// matched to the step that asked, and a late reply of an abandoned chain can
// never shift the chain that replaced it.
#include "zrcommunicationmanager.h"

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
};

// The GUI-thread half of a ticketed reply handler.
using TicketHandler = void (*)(ZRCommunicationManager& manager, const ZRReply& reply, const Ticket& ticket);

// Sends `message` at once while a port is open, with `callback` as the message
// layer's reply handler (one of the free handlers, which call postTicketReply).
// False when nothing was sent.
bool sendWithTicket(const Json::Value& message, ZRReplyHandler callback, float seconds, const Ticket& ticket,
                    TicketHandler handler);

// Serial-thread side: hands the reply (or the time-out) with its ticket to the
// manager on the GUI thread, in arrival order with every other reply.
void postTicketReply(TBQMessage* reply, void* context);

// Chain generations: a new chain of one kind makes every earlier reply of that kind stale.
enum Chain { NameChain, BackupChain, RestoreChain, ChainCount };
quint64 startChain(Chain chain);
quint64 currentChain(Chain chain);
// Makes the running chain's outstanding replies stale without starting a new one.
void endChain(Chain chain);

// The presets read by a running backup, written to its file in one piece at the end.
QByteArray& backupBuffer();

} // namespace ZRTransfers
