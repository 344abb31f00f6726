#pragma once
// The tests' look inside the communication manager: references to its private
// state under the names the tests know, and the one ordered queue seen by kind.
#include "zrcommunicationmanager.h"

struct ZRManagerProbe
{
    struct State
    {
        QMap<quint64, ZRQueuedRequest>& m_mapOfRequests;
        ZRDeviceData*& m_pCopiedDeviceData;
        Json::Value& m_importedPreset;
        bool& m_bReadPresetDataFromDevice;
        QList<ZRCommunicationManager::PendingPaste>& m_pendingPastes;
        QHash<quint64, ZRQueuedRequest>& m_requestsOut;

        // The waiting values by path.
        QMap<QString, int> values() const
        {
            QMap<QString, int> out;
            for (const ZRQueuedRequest& r : m_mapOfRequests)
                if (r.kind == ZRQueuedRequest::Value)
                    out.insert(r.key, r.message.asInt());
            return out;
        }
        // The waiting latest-wins requests by key.
        QMap<QString, Json::Value> pathRequests() const
        {
            QMap<QString, Json::Value> out;
            for (const ZRQueuedRequest& r : m_mapOfRequests)
                if (r.kind == ZRQueuedRequest::Latest)
                    out.insert(r.key, r.message);
            return out;
        }
        // The waiting requests that go out as they are (chain edits, reads), in order.
        QList<Json::Value> ordered() const
        {
            QList<Json::Value> out;
            for (const ZRQueuedRequest& r : m_mapOfRequests)
                if (r.kind == ZRQueuedRequest::Ordered)
                    out.append(r.message);
            return out;
        }
        // What each waiting request would send, in order (a step sends what it decides then).
        QList<Json::Value> messages() const
        {
            QList<Json::Value> out;
            for (const ZRQueuedRequest& r : m_mapOfRequests)
                out.append(r.kind == ZRQueuedRequest::Value
                        ? ZRCommunicationManager::makeRequest("sp", r.key, r.message)
                        : r.message);
            return out;
        }
        // The waiting whole-preset steps (stores, pastes, imports).
        int steps() const
        {
            int count = 0;
            for (const ZRQueuedRequest& r : m_mapOfRequests)
                count += r.kind == ZRQueuedRequest::Step ? 1 : 0;
            return count;
        }
    };
    static State of(ZRCommunicationManager& m)
    {
        return State { m.m_mapOfRequests, m.m_paste.copy, m.m_import.preset, m.m_bReadPresetDataFromDevice,
            m.m_paste.waiting, m.m_requestsOut };
    }
    static State of(ZRCommunicationManager* m) { return of(*m); }
    // The manager's own word that nothing waits and no answer is awaited, and no
    // value it sent is still out.
    static bool idle(const ZRCommunicationManager* m) { return m->isIdle() && m->m_requestsOut.isEmpty(); }
    // The device changed its chain where the model could not follow: requests naming
    // blocks wait, and a read of the preset is due ahead of them.
    static bool chainUnknown(const ZRCommunicationManager* m) { return m->m_bChainUnknown; }
    static bool chainReadDue(const ZRCommunicationManager* m) { return m->m_bChainReadDue; }
    // The edit buffer replaced behind the program's back (a test's own preset put on
    // the device): no value the program sent before was sent to this one.
    static void forgetValuesSent(ZRCommunicationManager* m) { m->m_valuesSent.clear(); }
    // The queue's pump: a test may start it again, so that its ticks fall at known points.
    static QTimer* pump() { return ZRCommunicationManager::m_pTimer; }
    // A test may look through a const pointer too; the probe is for reading and resetting alike.
    static State of(const ZRCommunicationManager* m) { return of(const_cast<ZRCommunicationManager&>(*m)); }
};
