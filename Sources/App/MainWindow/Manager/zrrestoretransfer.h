#pragma once
// A restore of the user presets from a backup.
#include "zrbackupfile.h"
#include "zrchaintransfer.h"
#include "zrconstants.h"

#include <QList>
#include <QString>

// Owns a restore's chain of writes, its counters and the checked records of the
// backup, which is read whole and checked before the first preset is sent.
class ZRRestoreTransfer : public ZRChainTransfer
{
    Q_OBJECT

public:
    using ZRChainTransfer::ZRChainTransfer;

    // Starts afresh with the backup `text`. False, with failed(why) told, when
    // the backup is refused.
    bool start(const QByteArray& text);
    // The record for the slot to write next, or null when there is none.
    const ZRBackupFile::Record* nextRecord() const;
    // Sends the next record to its slot; the restore fails when it cannot go out.
    void sendNextRecord();
    // The answer to the write `ticket` asked for (GUI thread).
    void onReply(const ZRReply& reply, const ZRTransfers::Ticket& ticket);
    // Tells the progress after a preset was taken; the last one ends the restore.
    void reportProgress();
    // Ends the restore unfinished: the records are dropped and failed() follows with
    // `why` (one sentence in the user's words) and, on the next line, whether the
    // device's presets were changed and how many were written.
    void fail(const QString& why);

    int gPresetCounter = 0;                             // presets written; also the slot written next
    bool anyWriteSent = false;                          // the running restore sent a slot's write
    int lastSlotSent = -1;                              // the last slot whose write went out
    bool cutByLink = false;                             // it failed because the link was reset
    int gPresetCountForProgress = ZR::kPresetSlotCount; // presets a restore writes

private:
    QList<ZRBackupFile::Record> m_records;
    bool m_refused = false; // the device refused the last write: its slot kept its own preset
};
