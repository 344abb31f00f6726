#pragma once
// The read of the device's 99 factory presets into the presets table.
#include "zrconstants.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <json/value.h>

class ZRDatabaseManager;
struct ZRFactoryReadTicket;

// Owns the factory read's requests (their tickets), its counters and the rows it
// stored; the store starts it and passes on what it tells. Its state lives on the
// GUI thread; the reply handler only hands each reply over.
class ZRFactoryRead : public QObject
{
    Q_OBJECT

public:
    explicit ZRFactoryRead(ZRDatabaseManager& store);
    ~ZRFactoryRead() override;

    // Asks the device for one stored preset. Slot 0 starts a fresh read of all
    // 99 factory presets; the read then requests each following slot.
    void readFromDevice(int iIndex, bool bIsUserPrset);
    // Ends a running read unfinished for the window's close: stopped() follows, so
    // that its dialog closes, and the next connection finds the factory rows
    // incomplete and reads them again.
    void stop();
    // The time-out of one preset request, in seconds.
    void setRequestTimeout(float seconds) { m_fRequestTimeout = seconds; }

    const int gTotalCount = ZR::kPresetSlotCount; // replies that make a complete read
    int gTotalCounter = 0;                        // replies received in the current read
    int gFactoryPresetCounter = 0;                // the next slot to request

signals:
    // After each stored row: the share received, in percent.
    void progress(int percent);
    // Once, after the last progress, when all rows are stored. The rows went into
    // the database, not a file: `path` is empty.
    void finished(QString path);
    void failed(QString why);
    // Ended by stop(), untold: nothing failed that the user must hear of.
    void stopped();

private:
    friend struct ZRFactoryReadTicket;
    void onDeviceRemoved();
    void onReply(ZRFactoryReadTicket* ticket, bool gotReply, const Json::Value& reply, bool cut);
    void insertRowInDb(int slot, const QString& name, const QString& data, int factModify, int presetVolume,
                       int received);
    void fail(const char* why);
    bool sendPresetRequest(int slot, bool userBank);

    ZRDatabaseManager& m_store;
    // A generation number tells a fresh read's replies from those of a read that was abandoned.
    quint64 m_uReadGeneration = 0;
    bool m_bReadActive = false;
    quint64 m_uSession = 0; // the connection the read started on
    int m_iStoredRows = 0;
    QSet<ZRFactoryReadTicket*> m_pendingTickets;
    float m_fRequestTimeout;
};
