#pragma once
// The shape of one row of the presets table and of a stored preset as the
// device sends it: pure functions, no database and no device link.
#include <QString>
#include <QStringList>

#include <json/value.h>

namespace ZRPresetRows {

// The statement that creates the table (the blank before ")" is part of it).
extern const char kCreateTableStatement[];

// The columns in table order; updates accept no other names.
const QStringList& columns();

// Placeholder texts of the four descriptive columns, the same in every row.
extern const char kGenre[];
extern const char kArtist[];
extern const char kSong[];
extern const char kDescription[];

// Bank of a slot: three slots to a bank, banks counted from 1.
int bankOf(int presetIndex);
// "bank:slot" with the slot counted from 1: 0 -> "1:1", 4 -> "2:5", 98 -> "33:99".
QString assignOf(int presetIndex);

// The device path of one stored preset: "banks/factory/N" or "banks/user/N".
QString presetPath(int slot, bool userBank);

// Progress of a read after `received` of `total` replies, as the device
// editor has always shown it: single-precision, truncated.
int progressPercent(int received, int total);

// One preset as the device holds it, reduced to what the table keeps.
struct StoredPreset
{
    QString name;           // "" when the preset has no name
    QString data;           // the whole preset object as indented JSON text
    int factModify = -1;    // "FACTMODIFY", -1 when missing
    int presetVolume = -1;  // "PRS LEVL", -1 when missing
};

// Reads the preset out of a read reply: item 3 is an object whose first member
// (in name order) holds the preset object. False when the reply carries none.
bool presetFromReply(const Json::Value& reply, StoredPreset& out);

} // namespace ZRPresetRows
