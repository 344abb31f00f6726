// The main window's update prompts; the conversation itself lives with the
// rest of the updates.
#include "zrbackuproad.h"
#include "zrupdateprompts.h"
#include "zrmainwindow.h"

void ZRMainWindow::onNewVersions(QString fwVersion, QString fwUrl, QString appVersion, QString appUrl)
{
    ZRUpdatePrompts::onNewVersions(this, fwVersion, fwUrl, appVersion, appUrl);
}

void ZRMainWindow::onAppDownLoadFinished(QString installer)
{
    ZRUpdatePrompts::onAppDownLoadFinished(this, installer);
}

void ZRMainWindow::onBackUpComplete()
{
    ZRBackupRoad::onFinished(this);
}
