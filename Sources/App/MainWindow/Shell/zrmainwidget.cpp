#include "zrmainwidget.h"

#include "pedallayout.h"
#include "zrbackuproad.h"
#include "zrcommunicationmanager.h"
#include "zrviewshost.h"
#include "zrdevicedata.h"
#include "zrkeypresseater.h"
#include "zrwindowhost.h"
#include "zrdatabasemanager.h"
#include "zrconstants.h"
#include "zrlog.h"

#include <QDataStream>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressDialog>
#include <QProgressBar>
#include <QVBoxLayout>

ZRMainWidget* ZRMainWidget::m_pInstance = nullptr;

namespace {
// Between two messages the information box shows at once.
const char kMessageBreak[] = "\n\n";

// A dialog may be inside its own setValue() (a modal progress dialog runs
// events there) when the slot that ends it runs: hide it now and let the
// event loop delete it, never under its own feet.
void retire(QPointer<QProgressDialog>& field)
{
    if (QProgressDialog* dialog = field.data()) {
        field.clear();
        dialog->hide();
        dialog->deleteLater();
    }
}

// Moves a progress dialog's bar without QProgressDialog::setValue, which runs the
// event loop for a modal dialog: a slot run there can end that very dialog (a
// backup cut by an unplug shows its failure box) while setValue still uses it.
// The dialogs here are shown when made, so setValue's late show is not needed.
void showProgress(QProgressDialog* dialog, int percent)
{
    if (auto* bar = dialog->findChild<QProgressBar*>())
        bar->setValue(percent);
}
} // namespace

ZRMainWidget* ZRMainWidget::getInstance(QString title, QWidget* parent, Qt::WindowFlags flags)
{
    if (!m_pInstance)
        m_pInstance = new ZRMainWidget(title, parent, flags);
    return m_pInstance;
}

ZRMainWidget::ZRMainWidget(const QString& title, QWidget* parent, Qt::WindowFlags flags)
    : QDockWidget(title, parent, flags)
{
    initialize();
    ZRViewsHost::instance()->setMainWidget(this);
}

ZRMainWidget::~ZRMainWidget()
{
    // The progress dialogs are the main window's children: they go with the dock or the window, first.
    retire(m_pFirmwareProgressDialog);
    retire(m_pLoadingPresetsDialog);
    retire(m_pBackupRestoreDialog);
    retire(m_pUserPresetNamesDialog);
    if (m_pInstance == this)
        m_pInstance = nullptr;
}

void ZRMainWidget::initialize()
{
    setTitleBarWidget(new QWidget());
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("ZRMainWidget"));
    auto* box = new QVBoxLayout(content);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    m_pPedalLayout = PedalLayout::getInstance(this);
    box->addWidget(m_pPedalLayout);
    setWidget(content);
}

QProgressDialog* ZRMainWidget::showWaitingDialog(QPointer<QProgressDialog>& field, const QString& label)
{
    retire(field);
    // Modal to the main window, its child: nothing else is asked of the device
    // meanwhile, and the dialog goes with the window.
    auto* dialog = new QProgressDialog(label, QStringLiteral("Cancel"), 0, 100, ZRWindowHost::mainWindow());
    field = dialog;
    dialog->installEventFilter(ZRKeyPressEater::getInstance(nullptr));
    dialog->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    dialog->setFixedSize(400, 100);
    dialog->setStyleSheet(QStringLiteral("QProgressDialog{color:black;}"));
    dialog->setCancelButton(nullptr);
    // The dialog is shown now; its own timer must not show it again later.
    dialog->setMinimumDuration(0);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->show();
    return dialog;
}

void ZRMainWidget::showProgressDialogForPresetsBackup()
{
    showWaitingDialog(m_pBackupRestoreDialog, QStringLiteral("Backing up presets..."));
}

void ZRMainWidget::showProgressDialogForPresetsRestore()
{
    showWaitingDialog(m_pBackupRestoreDialog, QStringLiteral("Restoring presets..."));
}

void ZRMainWidget::showProgressDialogForLoadingPresets()
{
    showWaitingDialog(m_pLoadingPresetsDialog, QStringLiteral("Loading Factory Presets From Device..."));
}

void ZRMainWidget::onShowProgressDialogForUserPresetNames()
{
    showWaitingDialog(m_pUserPresetNamesDialog, QStringLiteral("Loading user presets..."));
}

QProgressDialog* ZRMainWidget::getProgressDialog()
{
    retire(m_pFirmwareProgressDialog);
    auto* dialog = new QProgressDialog(QStringLiteral("Updating firmware..."), QStringLiteral("Cancel"), 0, 100);
    m_pFirmwareProgressDialog = dialog;
    dialog->setFixedSize(400, 100);
    dialog->setStyleSheet(QStringLiteral("QProgressDialog{color:black;}"));
    dialog->setCancelButton(nullptr);
    return dialog;
}

void ZRMainWidget::onProgressDialogUpdateForLoadingPresets(QString /*text*/, int percent)
{
    QPointer<QProgressDialog> dialog = m_pLoadingPresetsDialog;
    if (!dialog)
        return;
    dialog->setLabelText(QStringLiteral("Loading Presets... ") + QString::number(percent) + QLatin1Char('%'));
    showProgress(dialog, percent);
    if (percent == 100 && dialog == m_pLoadingPresetsDialog)
        retire(m_pLoadingPresetsDialog);
}

void ZRMainWidget::onProgressUpdateForUserPresetNames(int percent)
{
    QPointer<QProgressDialog> dialog = m_pUserPresetNamesDialog;
    if (!dialog)
        return;
    dialog->setLabelText(QStringLiteral("Loading user presets...") + QString::number(percent) + QLatin1Char('%'));
    showProgress(dialog, percent);
    if (percent == 100 && dialog == m_pUserPresetNamesDialog) {
        dialog->accept();
        retire(m_pUserPresetNamesDialog);
    }
}

void ZRMainWidget::onProgressUpdateForBackUpOrRestore(QString /*text*/, int percent, bool isBackup)
{
    QPointer<QProgressDialog> dialog = m_pBackupRestoreDialog;
    if (!dialog)
        return;
    const QString label = isBackup ? QStringLiteral("Backing up presets... ") : QStringLiteral("Restoring presets... ");
    dialog->setLabelText(label + QString::number(percent) + QLatin1Char('%'));
    showProgress(dialog, percent);
    // The backup's end is told by the backup itself (backUpComplete), once its file is whole.
    if (percent == 100 && dialog == m_pBackupRestoreDialog)
        retire(m_pBackupRestoreDialog);
}

void ZRMainWidget::onProgressDialogUpdate(QString /*text*/, int value)
{
    // Nothing drives the firmware dialog of this dock; the update progress
    // dialog shows flashing progress.
    if (m_pFirmwareProgressDialog)
        showProgress(m_pFirmwareProgressDialog, value);
}

void ZRMainWidget::onLoadingPresetFailed()
{
    retire(m_pLoadingPresetsDialog);
    QMessageBox box(this);
    box.setStyleSheet(QStringLiteral("QMessageBox{color:black;}"));
    box.setIcon(QMessageBox::Information);
    box.setText(QStringLiteral("Loading Presets from the device failed. Please relaunch the application."));
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
}

void ZRMainWidget::onLoadingPresetStopped()
{
    retire(m_pLoadingPresetsDialog);
}

void ZRMainWidget::onLoadingPresetsFailed()
{
    if (m_pUserPresetNamesDialog) {
        m_pUserPresetNamesDialog->accept();
        retire(m_pUserPresetNamesDialog);
    }
    onShowMessageBox(QStringLiteral(
        "Loading Presets from the device failed. Please relaunch the application or reconnect the device."));
}

QMessageBox* ZRMainWidget::makeInformationBox(const QString& text)
{
    auto* box = new QMessageBox(QMessageBox::Information, QString(), QString(), QMessageBox::NoButton, this,
                                Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    // Messages carry preset names from files and the device: shown as they are, never as markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    return box;
}

void ZRMainWidget::onShowMessageBox(QString strText)
{
    if (!m_pMessageBox) {
        m_pMessageBox = makeInformationBox(strText);
        connect(m_pMessageBox, &QDialog::finished, this, [this] { m_bFailureUnanswered = false; });
    } else if (!m_pMessageBox->isVisible()) {
        m_pMessageBox->setText(strText);
    } else if (!m_pMessageBox->text().split(QLatin1String(kMessageBreak)).contains(strText)) {
        // A message not read yet stays: each failure is told, the newest last.
        m_pMessageBox->setText(m_pMessageBox->text() + QLatin1String(kMessageBreak) + strText);
    }
    m_pMessageBox->setModal(true);
    m_pMessageBox->show();
}

void ZRMainWidget::showProgressDialog(QString /*text*/)
{
    if (!m_pImportBox) {
        m_pImportBox = makeInformationBox(QStringLiteral("Please wait while Importing preset..."));
        m_pImportBox->setModal(true);
    }
    m_pImportBox->show();
}

void ZRMainWidget::onHideProgressDialog(bool success)
{
    if (m_pImportBox)
        m_pImportBox->accept();
    if (!success)
        onShowMessageBox(QStringLiteral("Failed to import preset. Please select a valid preset."));
}

void ZRMainWidget::onImportFailedOnDevice(QString text)
{
    if (m_pImportBox)
        m_pImportBox->accept();
    onShowMessageBox(text);
}

void ZRMainWidget::dismissAllDialogs()
{
    retire(m_pBackupRestoreDialog);
    if (m_pMessageBox && !m_bFailureUnanswered)
        m_pMessageBox->accept();
    if (m_pImportBox)
        m_pImportBox->accept();
}

void ZRMainWidget::onBackUpOrRestoreFailed(bool bIsBackUp, const QString& why)
{
    retire(m_pBackupRestoreDialog);
    // The failure's words, then why it ended and, for a restore, what it left on the device.
    const QString told = bIsBackUp ? QStringLiteral("Presets back up failed.") : QStringLiteral("Restoring presets failed.");
    onShowMessageBox(why.isEmpty() ? told : told + QLatin1Char('\n') + why);
    m_bFailureUnanswered = true;
    if (bIsBackUp) {
        ZRBackupRoad::discardTemporary();
        return;
    }
    ZRDatabaseManager* store = ZRDatabaseManager::GetInstance(nullptr);
    if (!store->deletePresets(ZR::kRowTypeUser)) {
        ZR_WARN("SqlError: %s", qUtf8Printable(store->lastError().text()));
        return;
    }
}

void ZRMainWidget::onUpdateDbAfterRestorePreset(stPresetData* pPresetData)
{
    if (!pPresetData)
        return;
    ZRDatabaseManager::GetInstance(nullptr)->insertPreset(pPresetData->type, pPresetData->presetIndex,
                                                          pPresetData->name, pPresetData->data,
                                                          pPresetData->factModify, pPresetData->presetVolume);
    delete pPresetData;
}

void ZRMainWidget::dragEnterEvent(QDragEnterEvent* event)
{
    event->acceptProposedAction();
}

void ZRMainWidget::dropEvent(QDropEvent* event)
{
    if (!event->mimeData()->hasFormat(QStringLiteral("PedalDragAndDrop"))) {
        event->ignore();
        return;
    }
    QByteArray bytes = event->mimeData()->data(QStringLiteral("PedalDragAndDrop"));
    QDataStream stream(&bytes, QIODevice::ReadOnly);
    qint64 position = 0;
    stream >> position;
    if (event->source() == this) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->acceptProposedAction();
    }
}
