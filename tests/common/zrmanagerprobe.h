#pragma once
// The tests' look inside the communication manager: references to its private
// queues and state, under the members' own names.
#include "zrcommunicationmanager.h"

struct ZRManagerProbe
{
    struct State
    {
        QMap<QString, int>& m_mapOfPendingValues;
        QMap<QString, Json::Value>& m_mapOfPathRequests;
        QMap<quint64, ZRQueuedRequest>& m_mapOfRequests;
        QMap<quint64, ZRQueuedRequest>& m_mapOfChainEdits;
        ZRDeviceData*& m_pCopiedDeviceData;
        Json::Value& m_importedPreset;
        bool& m_bReadPresetDataFromDevice;
        QList<stPresetData>& m_pendingPastes;
        QList<std::function<void()>>& m_wholePresetSteps;
    };
    static State of(ZRCommunicationManager& m)
    {
        return State { m.m_mapOfPendingValues, m.m_mapOfPathRequests, m.m_mapOfRequests, m.m_mapOfChainEdits,
            m.m_pCopiedDeviceData, m.m_importedPreset, m.m_bReadPresetDataFromDevice, m.m_pendingPastes,
            m.m_wholePresetSteps };
    }
    static State of(ZRCommunicationManager* m) { return of(*m); }
    // A test may look through a const pointer too; the probe is for reading and resetting alike.
    static State of(const ZRCommunicationManager* m) { return of(const_cast<ZRCommunicationManager&>(*m)); }
};
