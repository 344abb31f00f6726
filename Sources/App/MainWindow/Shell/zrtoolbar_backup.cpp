// Backup and Restore: choosing the file, the confirmations, the temporary file,
// and handing the transfer to the communication manager.
#include "zrtoolbar.h"

#include "zrbackupfile.h"
#include "zrcommunicationmanager.h"
#include "zrfileio.h"
#include "zrmainwidget.h"
#include "zrsavefileprompt.h"
#include "zrbackuproad.h"
#include "zrbackupname.h"
#include "zrdatabasemanager.h"
#include "zrconstants.h"
#include "zrlog.h"
#include "zrshellconstants.h"
#include "zrtransfergate.h"
#include "zrtransfertext.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace {
const char kBackupFailed[] = "Presets back up failed.";
const char kRestoreFailed[] = "Restoring presets failed.";
} // namespace

void ZRToolbar::allowTransfers()
{
    const bool allowed = m_bIsConnected && !ZRTransferGate::instance()->isRunning();
    if (m_pBackupAction && m_pRestoreAction) {
        m_pBackupAction->setEnabled(allowed);
        m_pRestoreAction->setEnabled(allowed);
    }
}

bool ZRToolbar::deviceFree()
{
    const ZRTransferGate* gate = ZRTransferGate::instance();
    if (!gate->isRunning())
        return true;
    ZRMainWidget::getInstance()->onShowMessageBox(ZRTransferText::busyText());
    return false;
}

void ZRToolbar::onBackupClicked()
{
    if (!deviceFree())
        return;
    ZRSaveFilePrompt prompt;
    prompt.caption = QStringLiteral("Save As");
    prompt.filter = ZR::extensionFilter(ZR::kBackupExtension);
    prompt.fileName = &ZRBackupName::withExtension;
    const QString file = prompt.exec(this, m_strBackupFolder);
    if (!file.isEmpty())
        startBackupTo(file);
}

void ZRToolbar::startBackupTo(const QString& chosenPath)
{
    m_strBackupFolder = QDir::toNativeSeparators(QFileInfo(chosenPath).absolutePath());
    // The same temporary file and transfer as the backup before an update. One
    // that cannot start is told as a failed backup, with the reason; nothing was sent.
    QString why;
    if (!ZRBackupRoad::start(chosenPath, m_bIsConnected, &why) && m_bIsConnected && !why.isEmpty())
        ZRMainWidget::getInstance()->onShowMessageBox(QString::fromLatin1(kBackupFailed) + QLatin1Char('\n') + why);
}

void ZRToolbar::onRestoreClicked()
{
    if (!deviceFree())
        return;
    m_pRestoreBox = new QMessageBox(QMessageBox::Information, QStringLiteral("Restore presets"),
                                    QStringLiteral("The user presets in the device will be overwritten. Click "
                                                   "Restore to continue."),
                                    QMessageBox::Yes | QMessageBox::No, this,
                                    Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    QMessageBox* box = m_pRestoreBox;
    box->setStyleSheet(QStringLiteral("QMessageBox{color:black;}"));
    box->setIcon(QMessageBox::Warning);
    box->setMinimumSize(400, 100);
    box->setMaximumSize(400, 100);
    box->button(QMessageBox::Yes)->setText(QStringLiteral("Restore"));
    box->button(QMessageBox::No)->setText(QStringLiteral("Cancel"));
    box->setDefaultButton(QMessageBox::Yes);
    const int answer = box->exec();
    if (!m_pRestoreBox)
        return; // the device went away meanwhile; the removal disposes of the box
    delete m_pRestoreBox;
    m_pRestoreBox = nullptr;
    if (answer != QMessageBox::Yes)
        return;

    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Select a backup file to load presets"),
                                                      m_strBackupFolder, QStringLiteral("Files (%1)").arg(ZR::extensionFilter(ZR::kBackupExtension)));
    startRestoreFrom(path);
}

void ZRToolbar::startRestoreFrom(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    // A file refused is told with the reason; nothing was sent.
    const auto refuse = [](const QString& why) {
        ZRMainWidget::getInstance()->onShowMessageBox(QString::fromLatin1(kRestoreFailed) + QLatin1Char('\n') + why
                                                      + QLatin1Char('\n')
                                                      + ZRTransferText::restoreLeftText(0, ZR::kPresetSlotCount, -1));
    };
    QByteArray bytes;
    QString why;
    if (!ZRFileIO::readWhole(path, ZRBackupFile::kMaxBackupFileBytes, bytes, &why)) {
        ZR_LOG("Cannot read the backup file %s: %s", qUtf8Printable(path), qUtf8Printable(why));
        if (!QFileInfo(path).isReadable())
            return; // unreadable: nothing happens, as for a missing file
        refuse(QStringLiteral("The file could not be read (%1).").arg(why));
        return;
    }
    if (!m_bIsConnected)
        return;
    // An empty file restores nothing: the user is told, as for any other bad backup.
    if (bytes.isEmpty()) {
        ZR_LOG("Backup file %s is empty", qUtf8Printable(path));
        refuse(QStringLiteral("The file is empty."));
        return;
    }
    // A transfer may have begun while the file was chosen: the rows stay its own.
    if (!deviceFree())
        return;
    // The whole file is checked before any cached preset is dropped or anything is
    // sent: a damaged or incomplete backup leaves the device and the window as they are.
    QList<ZRBackupFile::Record> records;
    if (!ZRBackupFile::parseBackup(bytes, records, &why)) {
        ZR_LOG("Backup file %s refused: %s", qUtf8Printable(path), qUtf8Printable(why));
        refuse(QStringLiteral("The file is not a backup the device can take (%1).").arg(why));
        return;
    }
    if (!ZRDatabaseManager::GetInstance()->deletePresets(ZR::kRowTypeUser)) {
        ZR_WARN("SqlError: %s", qUtf8Printable(ZRDatabaseManager::GetInstance()->lastError().text()));
        return;
    }
    clearWindow();
    ZRMainWidget::getInstance()->showProgressDialogForPresetsRestore();
    ZRCommunicationManager* comm = ZRCommunicationManager::getInstance();
    comm->resetCounter();
    comm->restorePresets(QString::fromUtf8(bytes), 0);
}
