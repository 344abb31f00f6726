#pragma once
// Puts the communication manager into a known state, and waits for its
// request pump, for the tests that drive it against the emulated device.
#include "zrcommunicationmanager.h"
#include "zrdevicedata.h"
#include "zrmanagerprobe.h"

#include <QtTest>

namespace ZRTestManager {

// A user preset in the edit buffer, as a rebuild would leave it.
inline void setUserModel(ZRCommunicationManager* m, int slot, const QString& name, bool dirty = false)
{
    m->m_bIsUserPreset = true;
    m->m_strPresetIndex = QString::number(slot);
    m->m_pDeviceData->isUserPreset = true;
    m->m_pDeviceData->presetIndex = QString::number(slot);
    m->m_pDeviceData->presetName = name;
    m->m_pDeviceData->isDirty = dirty;
}

// Waits until every queued request went out and its reply came back.
inline void waitPumpIdle(ZRCommunicationManager* m)
{
    QTRY_VERIFY_WITH_TIMEOUT(m->m_bIsReadyForNextRequest && ZRManagerProbe::of(m).m_mapOfRequests.isEmpty(), 10000);
}

} // namespace ZRTestManager
