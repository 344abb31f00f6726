#pragma once
// The file that keeps the sync id last given to the device ("ZR_Sync_Info.txt"
// in Klevaron/ZR240 under the home folder): the id alone, no line end.
#include <QString>

namespace ZRSyncIdFile {

// The file's path, built anew from the home folder at every call.
QString path();

// The file's whole content, untrimmed; false when it is missing or does not open.
bool read(QString& id);

// Creates the folder when missing and replaces the file with the id. False (and
// a logged warning) when it cannot be written; the old file then stays whole.
bool write(const QString& id);

} // namespace ZRSyncIdFile
