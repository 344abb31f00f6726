#pragma once
// Process-wide values of the application shell that the other subsystems
// share. Flags that the serial thread also reads or writes are atomic; the
// firmware version text is guarded by its own mutex.
#include <QMutex>
#include <QString>

#include <atomic>

class ZRMainWindow;
class ZRToolbar;

extern ZRMainWindow* pMainWindow; // the main window, null outside its lifetime
extern ZRToolbar* gToolBar;        // its toolbar, set by ZRMainWindow::initialize

extern QString strAppDirPath;    // the executable's folder, set by showSplash
extern QString g_strCantoraDir;  // <home>/Klevaron/ZR240
extern QString g_strDownloadDir; // <home>/Klevaron/ZR240/Downloads

// The device's firmware version text; read and write it under g_fwVersionMutex
// (or through the two helpers below), since the serial thread writes it.
extern QString g_fwVersion;
extern QMutex g_fwVersionMutex;
QString zrFirmwareVersion();
void zrSetFirmwareVersion(const QString& version);

extern QString g_appVersion;
extern QString g_fwUrl;
extern QString g_backupFilePath;
extern QString g_backupFilePath_Tmp;

// GUI thread only.
extern bool bIsNewAppInstallAccepted;
extern bool bIsFirmwareUpdateMode;
extern bool bIsFirmwareUpdateFromFile;

// Shared with the serial thread.
extern std::atomic_bool bIsInUpdaterMode;
extern std::atomic_bool m_bIsStartUp;
extern std::atomic_bool m_bIsFirmwareUpdateDone;
extern std::atomic_bool bIsUpdatefailed;
extern std::atomic_bool m_bIsFactoryResetFromFWUpdate;

namespace ZRShell {
// <home>/Klevaron/ZR240/Downloads for the current home folder.
QString downloadsFolder();
// Points g_strCantoraDir and g_strDownloadDir at the current home folder.
void refreshHomeFolders();
} // namespace ZRShell
