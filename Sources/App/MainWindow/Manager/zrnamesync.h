#pragma once
// The read of the user presets' names after every connection.
#include "zrcommunicationmanager_transfers_p.h"
#include "zrconstants.h"

#include <QObject>
#include <QString>

// Owns the name sync's chain of reads and its counters: one name at a time, the
// next read on its way before a name is handed on.
class ZRNameSync : public QObject
{
    Q_OBJECT

public:
    explicit ZRNameSync(ZRCommunicationManager& manager);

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

    int gUserPresetNameCounter = 0;               // names received in the running sync
    int gTotalUserPresets = ZR::kPresetSlotCount; // names a sync reads

signals:
    // After each name: the share read, in percent.
    void progress(int percent);
    // Once, after the last progress. Nothing is written to a file: `path` is empty.
    void finished(QString path);
    void failed(QString why);

private:
    ZRCommunicationManager& m_manager;
    ZRTransfers::Chain m_chain;
};
