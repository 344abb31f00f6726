#pragma once
// The conversation with the user about updates: the firmware and application
// offers, the backup that may come first (whose road is ZRBackupRoad), the
// question once it finished, the choice of a local firmware image and the
// install question. The main window's slots and the Preferences dialog's
// firmware road call in here.
#include <QString>

class QWidget;
class ZRMainWindow;
class ProgressDialog;

namespace ZRUpdatePrompts {

void onNewVersions(ZRMainWindow* window, const QString& fwVersion, const QString& fwUrl, const QString& appVersion,
    const QString& appUrl);
void onAppDownLoadFinished(ZRMainWindow* window, const QString& installer);

// Asks for the backup file (the replace prompt included) starting in `folder`,
// which follows every choice. Empty when the user chose none.
QString chooseBackupFile(QWidget* parent, QString& folder);
// A finished backup could not be moved into place: the user is told, and an
// update waiting for the backup ends.
void backupNotSaved(ZRMainWindow* window, const QString& error);
// In a firmware update, once its backup is in place: asks whether to update now.
void askToUpdateAfterBackup(ZRMainWindow* window);

// Lets the user pick a firmware image, reads and checks it; on a problem the
// user is told in a box. Empty when there is nothing to write.
QString chooseFirmwareImage(QWidget* parent);
// Writes the image at `path` into the device, following it in a progress
// dialog; true when it finished with success (LastCheckedDate is then stamped).
bool writeLocalImage(const QString& path);

// Warns that an update erases the user presets: 0 Update, 1 Backup (the
// default), 2 Cancel (also when closed without a button).
int eraseWarning(QWidget* parent);

// The flags of a firmware update that ends here without writing anything.
void clearFirmwareUpdateFlags();

} // namespace ZRUpdatePrompts
