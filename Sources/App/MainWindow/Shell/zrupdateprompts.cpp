/*
 * Leads the user through the update dialogs, from the offer of a new version to a download, a
 * backup first, or the writing of a local firmware image. onNewVersions starts a road; a chosen
 * backup interrupts it, and askToUpdateAfterBackup or backupNotSaved takes it up again later, with
 * g_fwUrl and the global update flags carrying the state between them. The transfers themselves
 * are posted as events to CFirmwareUpdate, whose signals drive a ProgressDialog living on the
 * caller's stack. Roads that end without an update report through the window's
 * firmwareUpdateCheckComplete or applicationUpdateCheckComplete signal, so that the connection
 * chain can go on.
 */
#include "zrupdateprompts.h"
#include "zrshellwiring.h"

#include "zrbackuproad.h"
#include "zrcommunicationmanager.h"
#include "zrconstants.h"
#include "zrmainwindow.h"
#include "zrsavefileprompt.h"
#include "zrsettings.h"
#include "zrshellglobals.h"
#include "firmwareupdate.h"
#include "progressdialog.h"
#include "zrbackupname.h"
#include "zrdesktop.h"
#include "zrfirmwareimage.h"
#include "zrlog.h"
#include "zrserialcommunicationthread.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace ZRUpdatePrompts {

namespace {
    // Other means that the box closed with no button clicked, as when the device's removal rejects
    // it. The callers then start nothing and emit no completion signal.
    enum class Answer { Update, Cancel, Other };

    const char kEraseWarning[] = "Updating your device will erase all user presets and settings.  We recommend backing "
                                 "up your device before updating.";

    // The result is tested for null before each use here, so keep that test in new callers.
    ZRSerialCommunicationThread* serialThread()
    {
        return ZRSerialCommunicationThread::GetInstance();
    }

    // The question box of the offers: Yes reads "Update", No "Cancel".
    Answer ask(QWidget* parent, const QString& title, const QString& text, bool updateIsDefault, bool closeOnRemoval)
    {
        QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
        QAbstractButton* update = box.button(QMessageBox::Yes);
        QAbstractButton* cancel = box.button(QMessageBox::No);
        update->setText(QStringLiteral("Update"));
        cancel->setText(QStringLiteral("Cancel"));
        box.setObjectName(QStringLiteral("ZrMessageBox"));
        box.setContentsMargins(10, 0, 10, 0);
        box.setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        if (updateIsDefault)
            box.setDefaultButton(QMessageBox::Yes);
        // QDialog::reject closes the box without recording a clicked button, which is what turns a
        // removal into Answer::Other. The connection ends with the box.
        if (closeOnRemoval && serialThread())
            QObject::connect(serialThread(), &ZRSerialCommunicationThread::deviceRemoved, &box, &QDialog::reject);
        box.exec();
        // The clicked button is compared, not the result of exec(), because a rejection from
        // outside must stay distinct from Cancel. Escape and the close button do count as Cancel:
        // Qt takes the single No button as the escape button.
        if (box.clickedButton() == update)
            return Answer::Update;
        if (box.clickedButton() == cancel)
            return Answer::Cancel;
        return Answer::Other;
    }

    void informUser(QWidget* parent, QMessageBox::Icon icon, const QString& text, const QString& detail = QString())
    {
        QMessageBox box(icon, QStringLiteral("Firmware Update"), text, QMessageBox::Ok, parent);
        box.setStyleSheet(QStringLiteral("QMessageBox{color:black;}"));
        box.setInformativeText(detail);
        box.exec();
    }

    // The five connections every offer makes at once.
    void wireOfferDialog(ProgressDialog* dialog)
    {
        CFirmwareUpdate* checker = CFirmwareUpdate::instance();
        ZRCommunicationManager* manager = ZRCommunicationManager::getInstance();
        // Both signals end in onOperationFinished, one with a number and one with a text, so
        // qOverload has to pick the slot. The dialog is the receiver, so these connections vanish
        // when it is destroyed.
        QObject::connect(checker, &CFirmwareUpdate::operationFinished, dialog,
            qOverload<int, bool>(&ProgressDialog::onOperationFinished));
        QObject::connect(checker, &CFirmwareUpdate::updateCheckFailed, dialog,
            qOverload<QString, bool>(&ProgressDialog::onOperationFinished));
        QObject::connect(checker, &CFirmwareUpdate::updateText, dialog, &ProgressDialog::onUpdateText);
        ZRShellWiring::wireFirmwareProgress(*manager, dialog);
    }

    // A download that fails or is refused ends the offer road in the dialog; its OK
    // (or Cancel while it downloads) carries the connection chain on, once. A
    // written image goes on through the flasher.
    void firmwareDownloadRoad(ZRMainWindow* window, ProgressDialog* dialog, const QString& url)
    {
        // The flags are cleared before the signal goes out, so that its receivers no longer see a
        // firmware update in progress.
        QObject::connect(dialog, &ProgressDialog::syncPresets, window, [window]() {
            clearFirmwareUpdateFlags();
            emit window->firmwareUpdateCheckComplete();
        });
        if (serialThread())
            QObject::connect(
                serialThread(), &ZRSerialCommunicationThread::deviceRemoved, dialog, &ProgressDialog::onAccept);
        ZR_PLAIN("Downloading firmware.");
        // The event carries no URL, so the URL is stored before the event is posted.
        if (serialThread())
            serialThread()->setFirmwareImageUrl(url);
        auto* event = new QEvent(QEvent::Type(CFirmwareUpdate::DownloadFirmware));
        // Disabling a widget in Qt disables its child dialogs as well, so the progress dialog is
        // enabled again just below; in the reverse order its buttons would be dead.
        // ZRToolbar::onFirmwareUpdateComplete enables the main window again.
        if (pMainWindow)
            pMainWindow->setEnabled(false);
        dialog->setEnabled(true);
        dialog->setWindowTitle(QStringLiteral("Firmware Update"));
        // postEvent takes ownership of the heap-allocated event, which must not be deleted or
        // touched afterwards.
        QCoreApplication::postEvent(CFirmwareUpdate::instance(), event, Qt::HighEventPriority);
        dialog->offerCancel();
        dialog->showProgess(QStringLiteral("Downloading firmware..."));
    }

    // An installer that cannot be downloaded or fails its check ends the road in the
    // dialog; its OK (or Cancel while it downloads) carries the connection chain on, once.
    void applicationDownloadRoad(ZRMainWindow* window, ProgressDialog* dialog, const QString& url)
    {
        // Unlike the firmware road, this one leaves the main window enabled, does not touch the
        // firmware flags and does not tie the dialog to the device's removal.
        QObject::connect(dialog, &ProgressDialog::syncPresets, window,
            [window]() { emit window->applicationUpdateCheckComplete(); });
        ZR_PLAIN("Downloading application.");
        if (serialThread())
            serialThread()->setFirmwareImageUrl(url);
        auto* event = new QEvent(QEvent::Type(CFirmwareUpdate::DownloadInstaller));
        dialog->setWindowTitle(QStringLiteral("Application Update"));
        QCoreApplication::postEvent(CFirmwareUpdate::instance(), event, Qt::HighEventPriority);
        dialog->offerCancel();
        dialog->showProgess(QStringLiteral("Downloading application..."));
    }

    // The firmware offer's Backup: choose the file, then start the backup; the
    // road goes on once the backup finished (ZRBackupRoad::onFinished).
    void backupRoad(ZRMainWindow* window)
    {
        // m_strBackupPath is passed by reference: it gives the prompt its folder and is rewritten
        // with native separators.
        const QString fileName = chooseBackupFile(window, window->m_strBackupPath);
        if (fileName.isEmpty()) {
            // Without a file there is no backup and no update, so the offer ends here as if it had
            // been cancelled.
            emit window->firmwareUpdateCheckComplete();
            return;
        }
        // When the start fails, no finished backup will follow to resume the road, so it is ended
        // here with the flags cleared.
        if (!ZRBackupRoad::start(fileName, window->m_bIsDeviceDetected)) {
            informUser(window, QMessageBox::Warning, QStringLiteral("The backup could not be started."));
            clearFirmwareUpdateFlags();
            emit window->firmwareUpdateCheckComplete();
        }
    }
} // namespace

// Returns 0 for Update, 1 for Backup and 2 for Cancel; onNewVersions switches on these numbers.
// Update and Backup share AcceptRole, so only the clicked button can tell them apart, not the
// role.
int eraseWarning(QWidget* parent)
{
    QMessageBox box(parent);
    box.setStyleSheet(QStringLiteral("QMessageBox{color:black;}"));
    box.setIcon(QMessageBox::Warning);
    box.setMinimumSize(400, 100);
    box.setMaximumSize(400, 100);
    box.setText(QString::fromLatin1(kEraseWarning));
    QPushButton* update = box.addButton(QStringLiteral("Update"), QMessageBox::AcceptRole);
    QPushButton* backup = box.addButton(QStringLiteral("Backup"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::NoRole);
    // Escape and the window's close button count as Cancel and so give 2.
    box.setEscapeButton(cancel);
    // The recommended answer is the default: Return from the offer must never
    // start an erase without a backup.
    box.setDefaultButton(backup);
    box.exec();
    if (box.clickedButton() == update)
        return 0;
    if (box.clickedButton() == backup)
        return 1;
    return 2;
}


// Resets the three globals that mark a firmware update under way. Code that branches on one of
// them, as backupNotSaved does, must read it before calling this.
void clearFirmwareUpdateFlags()
{
    bIsFirmwareUpdateMode = false;
    bIsFirmwareUpdateFromFile = false;
    m_bIsFactoryResetFromFWUpdate = false;
}

// Firmware goes first: when both URLs are set, only the firmware is offered in this call and the
// application's URL is not used.
void onNewVersions(ZRMainWindow* window, const QString& fwVersion, const QString& fwUrl, const QString& appVersion,
    const QString& appUrl)
{
    // Kept for askToUpdateAfterBackup, which runs after this call has returned. An empty URL is
    // stored too, so that an earlier offer's URL cannot be picked up there.
    g_fwUrl = fwUrl;
    ProgressDialog dialog(window);
    wireOfferDialog(&dialog);
    if (fwUrl.isEmpty() && appUrl.isEmpty())
        return;

    QString title;
    QString text;
    const bool firmwareOffer = !fwUrl.isEmpty();
    if (firmwareOffer) {
        // "0" is what ZRToolbar::onCurrentStateInfo stores for a device in updater mode, so the
        // user reads "Current: waiting for update" in place of a version number.
        const QString version = g_fwVersion;
        const QString current = version == QLatin1String("0") ? QStringLiteral("waiting for update") : version;
        title = QStringLiteral("Firmware Update");
        // The two-argument arg() fills both places in one pass, so a percent sign in the first
        // version text is not taken for a placeholder.
        text = QStringLiteral("New firmware version available.\nCurrent: %1\nNew: %2\nDo you want to update?")
                   .arg(current, fwVersion);
    } else {
        QObject::connect(CFirmwareUpdate::instance(), &CFirmwareUpdate::dataSent, &dialog, &ProgressDialog::onProgress);
        title = QStringLiteral("Application Update");
        text = QStringLiteral("New application version available.\nCurrent: %1\nNew: %2\nDo you want to download and "
                              "update?")
                   .arg(g_appVersion, appVersion);
    }

    const Answer answer = ask(window, title, text, true, true);
    if (firmwareOffer) {
        if (answer == Answer::Update) {
            // A device already in updater mode goes straight to the download, without the erase
            // warning and its Backup choice.
            if (bIsInUpdaterMode) {
                firmwareDownloadRoad(window, &dialog, fwUrl);
                return;
            }
            switch (eraseWarning(window)) {
            case 0:
                firmwareDownloadRoad(window, &dialog, fwUrl);
                break;
            case 1:
                // This returns once the backup has been started or given up. The dialog of this
                // call is destroyed soon after, which is why askToUpdateAfterBackup builds and
                // wires its own.
                backupRoad(window);
                break;
            default:
                emit window->firmwareUpdateCheckComplete();
                break;
            }
        } else if (answer == Answer::Cancel) {
            emit window->firmwareUpdateCheckComplete();
        }
        // Answer::Other falls through to here without a signal: the device went while the question
        // was open, and the chain of that connection is over.
        return;
    }
    if (answer == Answer::Update)
        applicationDownloadRoad(window, &dialog, appUrl);
    else if (answer == Answer::Cancel)
        emit window->applicationUpdateCheckComplete();
}

// Returns an empty string when no file was chosen. `folder` is both input and output, and its
// separators are made native even then.
QString chooseBackupFile(QWidget* parent, QString& folder)
{
    ZRSaveFilePrompt prompt;
    prompt.caption = QCoreApplication::translate("ZRMainWindow", "Save As");
    prompt.filter = ZR::extensionFilter(ZR::kBackupExtension);
    prompt.fileName = &ZRBackupName::withExtension;
    // Returning true turns the chosen name down; the user has been told why by then.
    prompt.refuse = [parent](const QString& fileName) {
        if (!ZRBackupName::isInside(fileName, ZRBackupRoad::tmpFolder()))
            return false;
        // The temporary folder is emptied once a backup is finished.
        informUser(parent, QMessageBox::Warning,
            QStringLiteral("Please choose a folder other than the temporary backup folder."));
        return true;
    };
    const QString fileName = prompt.exec(parent, folder);
    folder = QDir::toNativeSeparators(folder);
    return fileName;
}




// A backup made on its own only gets the message. One made on the way to an update, recognised by
// bIsFirmwareUpdateMode, also ends that update.
void backupNotSaved(ZRMainWindow* window, const QString& error)
{
    informUser(window, QMessageBox::Warning,
        QStringLiteral("The backup could not be saved to %1.").arg(QDir::toNativeSeparators(g_backupFilePath)), error);
    // Without its backup the update that erases the presets does not go on.
    if (bIsFirmwareUpdateMode) {
        clearFirmwareUpdateFlags();
        emit window->firmwareUpdateCheckComplete();
    }
}

// Resumes the firmware road after its backup. Update is not made the default button here, and the
// question stays open if the device is removed.
void askToUpdateAfterBackup(ZRMainWindow* window)
{
    ProgressDialog dialog(window);
    wireOfferDialog(&dialog);
    const Answer answer = ask(
        window, QStringLiteral("Firmware Update"), QStringLiteral("Do you want to update firmware now?"), false, false);
    if (answer == Answer::Cancel) {
        emit window->firmwareUpdateCheckComplete();
        return;
    }
    if (answer != Answer::Update)
        return;
    // The stored URL counts only for an offered update. If g_fwUrl is still set from an offer but
    // bIsFirmwareUpdateFromFile is true, the user is asked for an image file instead.
    if (!g_fwUrl.isEmpty() && !bIsFirmwareUpdateFromFile) {
        firmwareDownloadRoad(window, &dialog, g_fwUrl);
        return;
    }
    const QString image = chooseFirmwareImage(window);
    if (image.isEmpty()) {
        clearFirmwareUpdateFlags();
        emit window->firmwareUpdateCheckComplete();
        return;
    }
    writeLocalImage(image);
}

// Returns the path only if the file could be read and parsed as a valid image. An empty string
// stands for a cancelled choice as well as for a refused file, about which the user has already
// been told if it was unreadable or damaged.
QString chooseFirmwareImage(QWidget* parent)
{
    const QString path
        = QFileDialog::getOpenFileName(parent, QCoreApplication::translate("ZRMainWindow", "Select .KlvBin"), QString(),
            QCoreApplication::translate("ZRMainWindow", "Files (*.KlvBin)"));
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        informUser(parent, QMessageBox::Warning, QStringLiteral("The firmware image file cannot be read."),
            file.errorString());
        return QString();
    }
    // The image is parsed before anything is posted for writing, so a damaged file is turned down
    // while the device is still untouched.
    const ZRFirmwareImage::Layout layout = ZRFirmwareImage::parse(file.readAll());
    if (!layout.isValid()) {
        informUser(parent, QMessageBox::Warning, QStringLiteral("The firmware image is damaged and cannot be written."),
            ZRFirmwareImage::faultText(layout.fault));
        return QString();
    }
    return path;
}

// Blocks in the progress dialog and returns true only for a complete write. On failure it clears
// the update flags but emits no completion signal; on success the flags stay set, and
// ZRToolbar::onFirmwareUpdateComplete resets them.
bool writeLocalImage(const QString& path)
{
    ZRSerialCommunicationThread* serial = serialThread();
    if (serial)
        serial->setFwFilePath(path);
    ProgressDialog dialog(pMainWindow);
    dialog.setWindowTitle(QStringLiteral("Firmware Update"));
    ZRShellWiring::wireFirmwareProgress(*ZRCommunicationManager::getInstance(), &dialog);
    // A device unplugged while its image is written ends the write unfinished: the
    // dialog tells so, and the road counts as failed.
    bool removed = false;
    if (serial) {
        // Once the dialog closed on a complete write, the device's going is its restart.
        QObject::connect(serial, &ZRSerialCommunicationThread::deviceRemoved, &dialog,
            [&removed, &dialog]() { removed = removed || dialog.isVisible(); });
        // Connected after the lambda above, which has to see whether the dialog is still visible
        // before onAccept can close it.
        QObject::connect(serial, &ZRSerialCommunicationThread::deviceRemoved, &dialog, &ProgressDialog::onAccept,
            Qt::UniqueConnection);
    }
    // A refused image, a stalled or failed transfer reach this dialog too, so it always has a way out.
    QObject::connect(CFirmwareUpdate::instance(), &CFirmwareUpdate::updateCheckFailed, &dialog,
        qOverload<QString, bool>(&ProgressDialog::onOperationFinished));
    // Reset before the event is posted, or a failure left from an earlier run would spoil this
    // result.
    bIsUpdatefailed = false;
    QCoreApplication::postEvent(CFirmwareUpdate::instance(),
        new QEvent(QEvent::Type(CFirmwareUpdate::WriteFirmwareFile)), Qt::NormalEventPriority);
    dialog.showProgess(QStringLiteral("Updating firmware..."));
    // All three must hold: a dialog status of 0 still gives false if the device was removed while
    // the dialog was visible.
    const bool success = dialog.status() == 0 && !bIsUpdatefailed && !removed;
    if (success) {
        ZRSettings* settings = ZRSettings::getInstance();
        // A finished write counts as a check, so with the monthly policy the next start-up check
        // falls due only after more than 29 days from now.
        settings->m_dtLastCheckedDate = QDateTime::currentDateTime();
        settings->writeSettings();
    } else {
        clearFirmwareUpdateFlags();
    }
    return success;
}

// Yes opens the installer and then closes the window. No, which Escape also gives, keeps the
// application running and lets the connection chain go on.
void onAppDownLoadFinished(ZRMainWindow* window, const QString& installer)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Application Update"),
        QStringLiteral("Do you want to close the application and install the new version?"),
        QMessageBox::Yes | QMessageBox::No, window);
    box.setObjectName(QStringLiteral("ZRMessageBox"));
    box.setContentsMargins(10, 0, 10, 0);
    box.setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    if (box.exec() == QMessageBox::Yes) {
        // Set before window->close(), because the close handling runs inside that call.
        bIsNewAppInstallAccepted = true;
        // The installer passed its integrity check when it was downloaded.
        ZRDesktop::rememberOwnFile(installer);
        ZRDesktop::openUrl(QUrl::fromLocalFile(installer));
        if (window)
            window->close();
        return;
    }
    bIsNewAppInstallAccepted = false;
    emit window->applicationUpdateCheckComplete();
}

} // namespace ZRUpdatePrompts
