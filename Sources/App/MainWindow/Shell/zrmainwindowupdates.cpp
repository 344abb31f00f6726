// The main window's update prompts. They belong to the update subsystem,
// which fills them in; until then an offer is only logged.
#include "zrmainwindow.h"

#include "zrlog.h"

void ZRMainWindow::onNewVersions(QString fwVersion, QString fwUrl, QString appVersion, QString appUrl)
{
    ZR_LOG("Offered firmware %s and application %s", qUtf8Printable(fwVersion), qUtf8Printable(appVersion));
    Q_UNUSED(fwUrl);
    Q_UNUSED(appUrl);
}

void ZRMainWindow::onAppDownLoadFinished(QString installer)
{
    ZR_LOG("Installer downloaded: %s", qUtf8Printable(installer));
}

void ZRMainWindow::onBackUpComplete()
{
}
