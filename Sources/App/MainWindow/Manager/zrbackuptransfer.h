#pragma once
// A backup of the user presets into one file.
#include "zrchaintransfer.h"
#include "zrconstants.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Owns a backup's chain of reads, its counters, the presets read so far and the
// file they go to, written in one piece (a temporary file renamed over it) once
// the last preset came, so a failed backup never leaves a half file.
class ZRBackupTransfer : public ZRChainTransfer
{
    Q_OBJECT

public:
    using ZRChainTransfer::ZRChainTransfer;

    // Starts afresh into the file at `path`, whatever an interrupted backup left
    // behind. False, with failed(why) told, when that file cannot be written.
    bool start(const QString& path);
    // Sends the read of user `slot`; the backup fails when it cannot go out.
    void requestSlot(int slot);
    // The answer to the read `ticket` asked for (GUI thread).
    void onReply(const ZRReply& reply, const ZRTransfers::Ticket& ticket);
    // Appends one preset's text; the last one writes the file and ends the backup.
    void append(const QString& text);
    // Ends the backup unfinished: its presets are dropped, the file is not
    // touched, and failed(why) follows. `told`, when given, is the reason the user
    // is told with the failure (takeToldReason).
    void fail(const QString& why, const QString& told = QString());
    // The reason of the latest failure that the user is told, once; "" for a
    // failure told without one.
    QString takeToldReason();
    // From the start until the file is written or the backup fails.
    bool isRunning() const { return m_running; }
    // The device stored a preset into a slot it did not name: the backup reads on
    // only once that slot is known, and fails if it had read it already.
    void deviceStored();
    // True while a store's slot is unknown: the backup reads on once the device's last preset has answered.
    bool waitsForStoreSlot() const { return m_running && !m_readAtStore.isEmpty(); }
    // The slot of the oldest store told (-1: none of the user bank), or never known.
    void storeSlotKnown(int slot);
    void storeSlotNeverKnown();

    int gPresetCounter = 0;                             // presets read in the running backup
    int gPresetCountForProgress = ZR::kPresetSlotCount; // presets a backup reads

private:
    // The answer of the latest read kept, then the next read asked.
    void readOn(const QString& text);

    QList<int> m_readAtStore; // for each store whose slot is unknown: the slots read when it was told
    QString m_heldText;       // a read kept back while a store's slot is unknown (a preset's text is never empty)
    QByteArray m_buffer;
    QString m_path;
    QString m_toldReason;
    bool m_running = false;
};
