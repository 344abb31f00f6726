#pragma once
// The main window opened on the emulated device as the program opens it, with the
// update checks off, once the device's user preset names are in: where a test of
// the whole window starts; and its close at the end.
#include "zrcommunicationmanager.h"
#include "zrdevicefixture.h"
#include "zrmainwindow.h"
#include "zrtestenv.h"

#include <QSignalSpy>
#include <QtTest>

namespace ZRTest {

// Plugs `device`, opens the window with its settings in `settingsDir` and waits for the
// names sync. `window` is set as soon as it exists, so the caller's clean-up closes it
// whatever fails after; the caller checks QTest::currentTestFailed().
inline void openWindowOnDevice(ZRDeviceFixture& device, const QString& settingsDir, ZRMainWindow*& window)
{
    settingsWithoutUpdateChecks(settingsDir);
    QVERIFY(device.plug());
    window = new ZRMainWindow(nullptr);
    window->showSplash(QString(), true);
    window->initialize();
    window->startSplashTimer(0); // the splash's minimum time is not what these tests are about
    // The window made its manager; heard from here on, the sync cannot end before the spy listens.
    QVERIFY(ZRCommunicationManager::m_pInstance);
    QSignalSpy names(ZRCommunicationManager::m_pInstance, &ZRCommunicationManager::updateUserPresetTreeAfterSync);
    QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), 8000);
    QTRY_VERIFY_WITH_TIMEOUT(window->m_bIsDeviceDetected, 8000);
    QVERIFY(!names.isEmpty() || names.wait(60000));
    QVERIFY(device.settle(400));
}

// Closes the window without the question about the edits the test's own acts left,
// and unplugs the device.
inline void closeWindowOnDevice(ZRDeviceFixture& device, ZRMainWindow*& window)
{
    if (ZRCommunicationManager* manager = ZRCommunicationManager::m_pInstance; manager && manager->m_pDeviceData)
        manager->m_pDeviceData->isDirty = false;
    const bool closed = !window || window->close();
    delete window;
    window = nullptr;
    device.stop();
    QVERIFY(closed);
}

} // namespace ZRTest
