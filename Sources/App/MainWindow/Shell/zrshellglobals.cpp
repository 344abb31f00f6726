/*
 * Holds the shell's shared state; the two folder paths are computed at static initialization and
 * again on request.
 */
#include "zrshellglobals.h"

#include <QDir>

ZRMainWindow* pMainWindow = nullptr;
ZRToolbar* gToolBar = nullptr;

QString strAppDirPath;
QString g_strCantoraDir = QDir::homePath() + QStringLiteral("/Klevaron") + QStringLiteral("/ZR240");
// Initializers here run in definition order, so this must stay below g_strCantoraDir.
QString g_strDownloadDir = g_strCantoraDir + QStringLiteral("/Downloads");

QString g_fwUrl;
QString g_backupFilePath;
QString g_backupFilePath_Tmp;

namespace ZRShell {

void refreshHomeFolders()
{
    g_strCantoraDir = QDir::homePath() + QStringLiteral("/Klevaron") + QStringLiteral("/ZR240");
    // Comes second because it extends the folder just reassigned.
    g_strDownloadDir = g_strCantoraDir + QStringLiteral("/Downloads");
}

} // namespace ZRShell
