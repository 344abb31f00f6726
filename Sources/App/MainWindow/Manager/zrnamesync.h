#pragma once
// The read of the user presets' names after every connection.
#include "zrchaintransfer.h"
#include "zrconstants.h"

#include <QString>

// Owns the name sync's chain of reads and its counters: one name at a time, the
// next read on its way before a name is handed on.
class ZRNameSync : public ZRChainTransfer
{
    Q_OBJECT

public:
    using ZRChainTransfer::ZRChainTransfer;

    // Starts afresh: a new sync never continues an interrupted one.
    void start();
    // Sends the read of user `slot`'s name; the sync fails when it cannot go out.
    void requestSlot(int slot);
    // The answer to the read `ticket` asked for (GUI thread).
    void onReply(const ZRReply& reply, const ZRTransfers::Ticket& ticket);
    // Tells the progress after a name was handed on; the last one ends the sync.
    void reportProgress();
    // Ends the sync unfinished; failed(why) follows.
    void fail(const QString& why);
    // Ends the sync unfinished for the window's close, as a failure ends it (its
    // dialog closes); the next connection reads every name again.
    void stop();

    int gUserPresetNameCounter = 0;               // names received in the running sync
    int gTotalUserPresets = ZR::kPresetSlotCount; // names a sync reads

private:
    int m_tries = 0; // reads of the current slot asked again
};
