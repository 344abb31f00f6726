#pragma once
// The manager on the emulated device as a manager test starts it: the catalogue
// read, the program past its start-up, the device plugged and subscribed.
#include "zrcommunicationmanager.h"
#include "zrdevicefixture.h"
#include "zrsharedflags.h"
#include "zrsignallog.h"

namespace ZRManagerFixture {

// `manager` is the one the views talk to; the caller checks QTest::currentTestFailed().
inline void startOnDevice(ZRDeviceFixture& device, ZRCommunicationManager*& manager)
{
    loadCatalogue();
    m_bIsStartUp = false;
    m_bIsFactoryResetFromFWUpdate = false;
    manager = ZRCommunicationManager::getInstance();
    QVERIFY(device.start());
    QVERIFY(device.subscribe());
}

inline void stopOnDevice(ZRDeviceFixture& device)
{
    device.stop();
    delete ZRCommunicationManager::m_pInstance;
}

} // namespace ZRManagerFixture
