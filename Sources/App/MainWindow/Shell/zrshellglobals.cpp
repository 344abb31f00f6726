#include "zrshellglobals.h"

#include <QDir>

ZRMainWindow* pMainWindow = nullptr;
ZRToolbar* gToolBar = nullptr;

QString strAppDirPath;
QString g_strCantoraDir = QDir::homePath() + QStringLiteral("/Klevaron") + QStringLiteral("/ZR240");
QString g_strDownloadDir = g_strCantoraDir + QStringLiteral("/Downloads");

QString g_fwVersion;
QMutex g_fwVersionMutex;
QString g_appVersion;
QString g_fwUrl;
QString g_backupFilePath;
QString g_backupFilePath_Tmp;

bool bIsNewAppInstallAccepted = false;
bool bIsFirmwareUpdateMode = false;
bool bIsFirmwareUpdateFromFile = false;

std::atomic_bool bIsInUpdaterMode{false};
std::atomic_bool m_bIsStartUp{false};
std::atomic_bool m_bIsFirmwareUpdateDone{false};
std::atomic_bool bIsUpdatefailed{false};
std::atomic_bool m_bIsFactoryResetFromFWUpdate{true};

QString zrFirmwareVersion()
{
    QMutexLocker lock(&g_fwVersionMutex);
    return g_fwVersion;
}

void zrSetFirmwareVersion(const QString& version)
{
    QMutexLocker lock(&g_fwVersionMutex);
    g_fwVersion = version;
}

namespace ZRShell {

QString downloadsFolder()
{
    return QDir::homePath() + QStringLiteral("/Klevaron") + QStringLiteral("/ZR240") + QStringLiteral("/Downloads");
}

void refreshHomeFolders()
{
    g_strCantoraDir = QDir::homePath() + QStringLiteral("/Klevaron") + QStringLiteral("/ZR240");
    g_strDownloadDir = g_strCantoraDir + QStringLiteral("/Downloads");
}

} // namespace ZRShell
