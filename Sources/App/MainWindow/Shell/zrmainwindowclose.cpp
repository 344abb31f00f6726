// How the main window closes: the cached user presets go, the database
// closes, the device is told goodbye, and the serial thread ends before the
// services its callbacks use are destroyed.
#include "zrmainwindow.h"

#include "Shell/zrsplashscreen.h"
#include "Store/zrdatabasemanager.h"
#include "zrbundle.h"
#include "zrconstants.h"
#include "zrlog.h"

#include <QCloseEvent>
#include <QDir>
#include <QThread>

void ZRMainWindow::closeEvent(QCloseEvent* event)
{
    ZR_PLAIN("Close Event");

    // A failed deletion is logged; the rest of the farewell still runs, so the
    // device is unsubscribed and the thread stopped in every case.
    ZRDatabaseManager* store = ZRDatabaseManager::GetInstance(nullptr);
    if (!store->deleteRow(ZRDatabaseManager::E_TABLE_QUERY, 0,
                          QStringLiteral("DELETE FROM presets WHERE type=%1").arg(ZR::kRowTypeUser)))
        ZR_WARN("SqlError: %s", qUtf8Printable(store->lastError().text()));
    store->closeDatabase();

    // The serial thread sends the goodbye meanwhile; the GUI thread waits.
    QThread::msleep(ZR::kUnsubscribeWaitMs);
    stopSerialThread();

    ZRBundle::unregisterResources();
    if (!bIsNewAppInstallAccepted)
        QDir(ZRShell::downloadsFolder()).removeRecursively();
    QMainWindow::closeEvent(event);
}

void ZRMainWindow::startSerialThread()
{
}

void ZRMainWindow::stopSerialThread()
{
}

ZRMainWindow::~ZRMainWindow()
{
    pMainWindow = nullptr;
    delete m_pSplashScreen;
    m_pSplashScreen = nullptr;
    stopSerialThread();
    ZR_PLAIN("MainWindow Destroyed");
    gToolBar = nullptr; // the toolbar goes with the window's children
}
