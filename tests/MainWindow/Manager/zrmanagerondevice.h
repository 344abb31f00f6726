#pragma once
// The manager on the emulated device as a manager test starts it: the catalogue
// read, the program past its start-up, the device plugged and subscribed.
#include "zr240emulator.h"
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

// The models of the device's edit buffer, in chain order.
inline QStringList deviceChainOf(const ZR240Emulator& emu)
{
    QStringList ids;
    const Json::Value chain = emu.currentPreset()["fxc"];
    for (int i = 0; chain.isMember(std::to_string(i)); ++i) {
        const Json::Value& block = chain[std::to_string(i)];
        // A flat block names itself beside its values, even beside a stray "fx".
        ids << QString::fromStdString(block["name"].isString() ? block["name"].asString() : block["fx"]["name"].asString());
    }
    return ids;
}

// The blocks' names in the manager's model, in chain order.
inline QStringList modelChainOf(const ZRCommunicationManager* manager)
{
    QStringList ids;
    for (const ZRComponent* c : qAsConst(manager->m_pDeviceData->components))
        ids << c->name;
    return ids;
}

} // namespace ZRManagerFixture
