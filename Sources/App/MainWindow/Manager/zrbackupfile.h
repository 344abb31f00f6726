#pragma once
// The backup file ("*.zr240b"): the 99 user presets in slot order, each as
// jsoncpp's indented text (which ends with a line break) followed by "##".
// A "##" inside a preset name is told apart from a record's end by that line break.
#include <json/json.h>

#include <QByteArray>
#include <QList>
#include <QString>

namespace ZRBackupFile {

// Largest backup we read; 99 full presets stay far below this.
constexpr qint64 kMaxBackupFileBytes = 16 * 1024 * 1024;

// One record's bytes: the preset's indented text and its "##".
QByteArray recordText(const Json::Value& preset);

// Cuts a backup text into record texts (without their "##"). A record ends at the
// first "##" that follows a line break; a trailing remainder of blanks only is no record.
QList<QByteArray> splitRecords(const QByteArray& text);

struct Record
{
    QByteArray text; // as read from the file, without its "##"
    Json::Value preset;
};

// Reads a whole backup: within the size cap, exactly 99 records, each parsed
// completely (comments allowed) and of the preset shape. On failure returns false
// with a reason for the log in `why`; `records` is then left empty.
bool parseBackup(const QByteArray& text, QList<Record>& records, QString* why = nullptr);

} // namespace ZRBackupFile
