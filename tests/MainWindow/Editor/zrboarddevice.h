#pragma once
// The pedal board shown alone against the emulated device, for the board's gesture
// tables: a preset of five blocks (phaser 0, fuzz 1 with knobs and a toggle,
// amplifier 2, EQ 3 with sliders, volume 4) and another the device can select.
// A test class takes it as a base beside QObject and calls start and stop from
// initTestCase and cleanupTestCase.
#include "pedallayout.h"
#include "pedalslistwidget.h"
#include "pedalwidget.h"
#include "stamppedaldata.h"
#include "zrcommunicationmanager.h"
#include "zrdevicefixture.h"
#include "zreditorfixture.h"
#include "zreditorwindows.h"
#include "zrsharedflags.h"
#include "zrtestenv.h"

#include <QtTest>

namespace ZRBoardPresets {
inline const char kPreset[] = R"({
  "FACTMODIFY": 1, "PRS LEVL": 60, "name": "Probe",
  "ctrls": {"ctrlA": {"LNK": ""}, "ctrlB": {"LNK": ""}, "ctrlC": {"LNK": ""}},
  "fxc": {
    "0": {"ENABLE": 0, "fx": {"name": "mod.EH PHASR", "SPEED": 30, "COLOR": 0}},
    "1": {"ENABLE": 1, "fx": {"name": "dist.FUZZALTR", "FUZZ": 70, "TONE": 45, "LEVEL": 60, "LOOSETIGHT": 1}},
    "2": {"ENABLE": 1, "fx": {"name": "amp.CLEAN 65", "GAIN": 45, "CABINET": 2}},
    "3": {"name": "eq.EQ", "ENABLE": 1, "LOW LEVL": 12, "LOW BW": 1, "MID BW": 1, "HIGH BW": 1},
    "4": {"name": "vol.VOLUME", "ENABLE": 1, "VOLUME": 80}
  }
})";

// Another preset the device selects by itself: its block 1 is an EQ.
inline const char kOther[] = R"({
  "FACTMODIFY": 0, "PRS LEVL": 50, "name": "Other",
  "ctrls": {"ctrlA": {"LNK": ""}, "ctrlB": {"LNK": ""}, "ctrlC": {"LNK": ""}},
  "fxc": {
    "0": {"ENABLE": 1, "fx": {"name": "dist.AMPDRIVR", "GAIN": 55, "TONE": 50, "LEVEL": 60}},
    "1": {"name": "eq.EQ", "ENABLE": 1, "LOW LEVL": 12, "LOW BW": 1, "MID BW": 1, "HIGH BW": 1}
  }
})";
} // namespace ZRBoardPresets

class ZRBoardDevice : protected ZREditorWindows
{
protected:
    PedalsListWidget* m_list = nullptr;

    void start()
    {
        QVERIFY(ZREditorFixture::loadCatalogue());
        openWindows(Windows());
        m_list = m_board->chainList();
    }

    void stop() { closeWindows(); }

    void settle() { QVERIFY(m_device.settle()); }

    PedalWidget* faceAt(int row) const { return m_list->faceOf(m_list->item(row)); }

    // The five-block preset becomes the device's edit buffer, the model and the board.
    void loadPreset()
    {
        if (!ZRCommunicationManager::isPortOpen())
            plugBackIn();
        settle();
        QVERIFY(m_device.emu().setDeviceValue(QStringLiteral("preset"), ZREditorFixture::parse(ZRBoardPresets::kPreset)));
        m_manager->m_strPresetIndex = QStringLiteral("3");
        m_manager->m_bIsUserPreset = true;
        m_manager->getCurrentPreset();
        QTRY_VERIFY_WITH_TIMEOUT(m_list->count() == 5 && m_board->isPlaceHolderWidgetAdded()
                                     && faceAt(1)->m_pPedalData->modelKey == QLatin1String("FUZZALTR")
                                     && faceAt(1)->m_pPedalData == m_manager->m_pDeviceData->components.at(1)->data,
                                 5000);
        settle();
    }

    void plugBackIn()
    {
        const int detections = m_device.detections;
        QVERIFY(m_device.emu().replug());
        QTRY_VERIFY_WITH_TIMEOUT(m_device.detections > detections && ZRCommunicationManager::isPortOpen(), 8000);
        settle();
        QVERIFY(m_device.subscribe());
    }

    // The edits the host sent from `from` on, without serials.
    QStringList editsSince(int from) const
    {
        QStringList out;
        for (const ZR240HostMessage& m : m_device.emu().hostMessages()) {
            const QString verb = m.verb();
            if (m.index >= from
                && (verb == QLatin1String("sp") || verb == QLatin1String("ssc") || verb == QLatin1String("shc")
                    || verb == QLatin1String("dc")))
                out << ZRTest::withoutSerial(m);
        }
        return out;
    }
};
