#pragma once
// The editor views against the emulated device: the manager on a real
// pseudo-terminal, a preset put into the device's edit buffer and read back, and
// the requests the host sent since a point, without their serials.
#include "zrdevicefixture.h"
#include "zreditorfixture.h"
#include "zrdatamanager.h"
#include "zrcommunicationmanager.h"
#include "zrsharedflags.h"
#include "zrjson.h"
#include "zrtestenv.h"
#include "zrmanagerconstants.h"

#include <QSignalSpy>
#include <QtTest>

class ZREditorDevice
{
public:
    // Resources, catalogue, emulator, serial thread and subscription. Call from initTestCase.
    void start()
    {
        QVERIFY(ZRTest::registerBuiltResources());
        ZRDataManager::getInstance()->readPedalInfoFromXML();
        m_bIsStartUp = false;
        m_bIsFactoryResetFromFWUpdate = false;
        manager = ZRCommunicationManager::getInstance();
        QVERIFY(device.start());
        QVERIFY(device.subscribe());
    }

    void stop()
    {
        device.stop();
        delete ZRCommunicationManager::m_pInstance;
        manager = nullptr;
    }

    ZR240Emulator& emu() { return device.emu(); }

    static Json::Value parse(const char* text) { return ZREditorFixture::parse(text); }

    // Host messages from `from` on, verbs "sp" and "ssc" only, as compact text without serials.
    QStringList editsSince(int from) const
    {
        QStringList out;
        for (const ZR240HostMessage& m : device.emu().hostMessages())
            if (m.index >= from && (m.verb() == QLatin1String("sp") || m.verb() == QLatin1String("ssc")))
                out << ZRTest::withoutSerial(m);
        return out;
    }

    // Until the pump has sent everything and the last answer came back.
    void settle() { QVERIFY(device.settle()); }

    // The preset becomes the device's edit buffer and the manager's model.
    void load(const char* presetText)
    {
        QVERIFY(device.loadPreset(parse(presetText), 0));
    }

    ZRDeviceFixture device;
    ZRCommunicationManager* manager = nullptr;
};

// Distortion at 0 (footswitch A), amplifier Clean 65 at 1 with cabinet 2, delay-free EQ at 2 (footswitch C).
inline const char kAmpPreset[] = R"({
  "FACTMODIFY": 0, "PRS LEVL": 60, "name": "Amp",
  "ctrls": {"ctrlA": {"LNK": "../../fxc/0/ENABLE"}, "ctrlB": {"LNK": ""}, "ctrlC": {"LNK": "../../fxc/2/ENABLE"}},
  "fxc": {
    "0": {"ENABLE": 1, "fx": {"name": "dist.AMPDRIVR", "GAIN": 55, "TONE": 50, "LEVEL": 60}},
    "1": {"ENABLE": 1, "fx": {"name": "amp.CLEAN 65", "GAIN": 45, "BASS": 40, "MID": 41, "TREBLE": 42,
                              "LEVEL": 60, "CABINET": 2}},
    "2": {"name": "eq.EQ", "ENABLE": 1, "LOW LEVL": 12, "LOW BW": 1}
  }
})";

// The same without an amplifier.
inline const char kNoAmpPreset[] = R"({
  "FACTMODIFY": 0, "PRS LEVL": 50, "name": "Dry",
  "ctrls": {"ctrlA": {"LNK": ""}, "ctrlB": {"LNK": ""}, "ctrlC": {"LNK": ""}},
  "fxc": {
    "0": {"ENABLE": 1, "fx": {"name": "dist.AMPDRIVR", "GAIN": 55, "TONE": 50, "LEVEL": 60}},
    "1": {"name": "eq.EQ", "ENABLE": 1, "LOW LEVL": 12, "LOW BW": 1}
  }
})";
