#pragma once
// Naming of a backup made before a firmware update: the file the user chose
// and its temporary twin in the Tmp folder. Pure logic.
#include <QString>

namespace ZRBackupName {
// The chosen path with ".<extension>" appended when its suffix differs from
// the extension (case ignored); the extension is the selected filter with
// every "*." removed.
QString withExtension(const QString& chosenPath, const QString& selectedFilter);
// The name the backup is first written under: ".zr240b" is appended unless
// the suffix is exactly "zr240b".
QString temporaryName(const QString& fileName);
// True when path lies in folder or below it.
bool isInside(const QString& path, const QString& folder);
} // namespace ZRBackupName
