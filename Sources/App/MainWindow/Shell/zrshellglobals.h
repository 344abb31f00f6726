#pragma once
// Process-wide values of the application shell that the other subsystems
// share, all read and written on the GUI thread. The connection and firmware
// flags shared with the communication manager are declared beside it.
#include "zrsharedflags.h"

#include <QString>

class ZRMainWindow;
class ZRToolbar;

extern ZRMainWindow* pMainWindow; // the main window, null outside its lifetime
extern ZRToolbar* gToolBar;        // its toolbar, set by ZRMainWindow::initialize

extern QString strAppDirPath;    // the executable's folder, set by showSplash
extern QString g_strCantoraDir;  // <home>/Klevaron/ZR240
extern QString g_strDownloadDir; // <home>/Klevaron/ZR240/Downloads

extern QString g_fwUrl;
extern QString g_backupFilePath;
extern QString g_backupFilePath_Tmp;

namespace ZRShell {
// Points g_strCantoraDir and g_strDownloadDir at the current home folder.
void refreshHomeFolders();
} // namespace ZRShell
