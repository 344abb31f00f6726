#pragma once
// The editor's windows shown alone against the emulated device, wired as the main
// window wires them: the pedal board, and where a test asks for them the library's
// dock and the amplifier panel, with the manager connected and the device plugged
// and subscribed; and their teardown. A test class takes it as a base beside
// QObject and calls openWindows and closeWindows from initTestCase and
// cleanupTestCase, once the catalogue is read.
#include "ampcabinetlayout.h"
#include "pedallayout.h"
#include "zrcommunicationmanager.h"
#include "zrdevicefixture.h"
#include "zrmainwidget.h"
#include "zrmytonesdockwidget.h"
#include "zrsharedflags.h"
#include "zrstompboxandexpressionwidget.h"

#include <QtTest>

class ZREditorWindows
{
protected:
    // What comes up besides the board, 220 pixels high each.
    struct Windows
    {
        int boardWidth = 1100;
        bool dock = false; // made first, as a face may reach it before the board is built
        bool ampPanel = false;
        int ampPanelWidth = 0; // the panel shown this wide; 0: made, not shown
    };

    explicit ZREditorWindows(ZRDeviceFixture::Options options = ZRDeviceFixture::NoOptions)
        : m_device(options)
    {
    }

    ZRDeviceFixture m_device;
    ZRCommunicationManager* m_manager = nullptr;
    PedalLayout* m_board = nullptr;
    AmpCabinetLayout* m_ampCab = nullptr;
    ZRMyTonesDockWidget* m_dock = nullptr;

    void openWindows(const Windows& windows)
    {
        m_bIsStartUp = false;
        m_bIsFactoryResetFromFWUpdate = false;
        if (windows.dock)
            m_dock = ZRMyTonesDockWidget::getInstance();
        m_board = PedalLayout::getInstance();
        m_board->resize(windows.boardWidth, 220);
        m_board->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_board));
        if (windows.ampPanel) {
            m_ampCab = AmpCabinetLayout::getInstance();
            if (windows.ampPanelWidth > 0) {
                m_ampCab->resize(windows.ampPanelWidth, 220);
                m_ampCab->show();
                QVERIFY(QTest::qWaitForWindowExposed(m_ampCab));
            }
        }
        m_manager = ZRCommunicationManager::getInstance();
        m_manager->connectSignalsAndSlots();
        QVERIFY(m_device.start());
        QVERIFY(m_device.subscribe());
    }

    // The device unplugged first, so that nothing it says reaches a window going away.
    void closeWindows()
    {
        m_device.stop();
        delete m_dock;
        delete PedalLayout::m_pInstance;
        delete AmpCabinetLayout::m_pInstance;
        delete ZRStompBoxAndExpressionWidget::m_pInstance;
        delete ZRMainWidget::m_pInstance;
        delete ZRCommunicationManager::m_pInstance;
    }
};
