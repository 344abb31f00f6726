// The backup road: the temporary file, the start, and the end that moves the
// file into place.
#include "zrbackuproad.h"

#include "zrbackupfile.h"
#include "zrbackupname.h"
#include "zrbackuptransfer.h"
#include "zrcommunicationmanager.h"
#include "zrfileio.h"
#include "zrlog.h"
#include "zrmainwidget.h"
#include "zrmainwindow.h"
#include "zrownfolder.h"
#include "zrshellglobals.h"
#include "zrtransfergate.h"
#include "zrtransfertext.h"
#include "zrupdateprompts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <memory>

namespace ZRBackupRoad {

QString tmpFolder()
{
    return QDir::homePath() + QDir::separator() + QStringLiteral("Klevaron") + QDir::separator()
        + QStringLiteral("TarvoZudorirer") + QDir::separator() + QStringLiteral("Tmp");
}

bool start(const QString& fileName, bool deviceReady, QString* error)
{
    auto fail = [error](const QString& why) {
        ZR_WARN("backup not started: %s", qUtf8Printable(why));
        if (error)
            *error = why;
        return false;
    };
    const QString temporary = ZRBackupName::temporaryName(fileName);
    const QString tmpPath = QDir::toNativeSeparators(tmpFolder() + QDir::separator() + QFileInfo(temporary).fileName());
    // A real folder of our own: the backup is never written, and later removed, through a link.
    if (!ZROwnFolder::make(tmpFolder()))
        return fail(QStringLiteral("The temporary folder %1 cannot be made.")
                        .arg(QDir::toNativeSeparators(tmpFolder())));
    // The paths become this backup's only where no running backup holds them: its
    // end moves its own file into place.
    const ZRTransferGate* gate = ZRTransferGate::instance();
    const auto takePaths = [&] {
        g_backupFilePath = fileName;
        g_backupFilePath_Tmp = tmpPath;
    };
    if (!deviceReady) {
        if (!gate->isRunning())
            takePaths();
        return false;
    }
    if (gate->isRunning()) {
        ZRMainWidget::getInstance()->onShowMessageBox(ZRTransferText::busyText());
        return false;
    }
    takePaths();
    QFile file(tmpPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return fail(QStringLiteral("The temporary file %1 cannot be created: %2").arg(tmpPath, file.errorString()));
    file.close();
    ZRMainWidget* mainWidget = ZRMainWidget::getInstance();
    mainWidget->showProgressDialogForPresetsBackup();
    ZRCommunicationManager* manager = ZRCommunicationManager::getInstance();

    // A failed backup never reaches onBackUpComplete: a firmware update waiting
    // for it ends here, so a later ordinary backup does not offer one.
    auto failed = std::make_shared<QMetaObject::Connection>();
    auto finished = std::make_shared<QMetaObject::Connection>();
    *failed
        = QObject::connect(manager, &ZRCommunicationManager::backUpOrRestoreFailed, manager, [failed, finished](bool) {
              QObject::disconnect(*failed);
              QObject::disconnect(*finished);
              if (!bIsFirmwareUpdateMode)
                  return;
              ZRUpdatePrompts::clearFirmwareUpdateFlags();
              if (pMainWindow)
                  emit pMainWindow->firmwareUpdateCheckComplete();
          });
    *finished = QObject::connect(manager->backupTransfer(), &ZRBackupTransfer::finished, manager, [failed, finished]() {
        QObject::disconnect(*failed);
        QObject::disconnect(*finished);
    });

    manager->m_strBackUpFilePath = tmpPath;
    manager->resetCounter();
    manager->backUpPresets(0);
    return true;
}

bool finish(QString* error)
{
    const QString tmpPath = g_backupFilePath_Tmp;
    if (tmpPath.isEmpty() || !QFile::exists(tmpPath))
        return true;
    auto fail = [&](const QString& why) {
        ZR_WARN("backup not moved to %s: %s", qUtf8Printable(g_backupFilePath), qUtf8Printable(why));
        if (error)
            *error = why;
        return false;
    };
    if (ZRBackupName::isInside(g_backupFilePath, tmpFolder()))
        return fail(QStringLiteral("The backup file cannot be kept in the temporary folder."));

    // Only a complete backup replaces the chosen file; the temporary one is used once.
    QByteArray text;
    QString why;
    const bool read = ZRFileIO::readWhole(tmpPath, ZRBackupFile::kMaxBackupFileBytes, text, &why);
    QList<ZRBackupFile::Record> records;
    if (!read || !ZRBackupFile::parseBackup(text, records, &why)) {
        ZROwnFolder::remove(tmpFolder());
        g_backupFilePath_Tmp.clear();
        return fail(QStringLiteral("The backup is incomplete: %1").arg(why));
    }
    // Written beside the destination and renamed over it only when complete. A
    // complete backup that cannot be saved stays in the temporary folder.
    QSaveFile target(g_backupFilePath);
    if (!target.open(QIODevice::WriteOnly))
        return fail(target.errorString());
    if (target.write(text) != text.size())
        return fail(target.errorString());
    if (!target.commit())
        return fail(target.errorString());
    ZROwnFolder::remove(tmpFolder());
    g_backupFilePath_Tmp.clear();
    return true;
}

void discardTemporary()
{
    if (g_backupFilePath_Tmp.isEmpty() || !QFile::exists(g_backupFilePath_Tmp))
        return;
    QFile::remove(g_backupFilePath_Tmp);
    ZROwnFolder::remove(tmpFolder());
}

void onFinished(ZRMainWindow* window)
{
    QString error;
    if (!finish(&error)) {
        ZRUpdatePrompts::backupNotSaved(window, error);
        return;
    }
    if (bIsFirmwareUpdateMode)
        ZRUpdatePrompts::askToUpdateAfterBackup(window);
}

} // namespace ZRBackupRoad
