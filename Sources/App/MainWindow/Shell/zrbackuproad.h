#pragma once
// A backup into a file the user chose, from its start to its end: the temporary
// file it is first written into and, once the backup says it finished, the move
// over the chosen file. Both the toolbar's Backup and the backup before a
// firmware update take this road.
#include <QString>

class ZRMainWindow;

namespace ZRBackupRoad {

// The folder a backup is first written into.
QString tmpFolder();
// Creates the Tmp folder and, when `deviceReady` and no transfer holds the
// device, records the chosen file and its temporary twin and starts the backup
// into the temporary file. False when the backup could not start, which leaves
// the recorded paths (a running backup's) as they were; `error` then says why when
// the temporary folder or file could not be made (a busy device was told already,
// no device says nothing).
bool start(const QString& fileName, bool deviceReady, QString* error = nullptr);
// Moves a finished temporary backup over the chosen file: the old file stays
// until the new one is complete; the Tmp folder goes only after success.
// True when there was nothing to move or the move succeeded.
bool finish(QString* error);
// A failed backup: its temporary file and the Tmp folder go.
void discardTemporary();
// The backup's end (the main window's onBackUpComplete, which hears the
// backup's finished): the file is moved into place or the user is told it could
// not be; in a firmware update the update's question follows.
void onFinished(ZRMainWindow* window);

} // namespace ZRBackupRoad
