/*
 * Turns a device reply into the values of one table row and derives a slot's bank, label, device
 * path and progress share. The functions keep no state between calls and can run in any order; the
 * factory read builds its request with presetPath() and hands the reply to presetFromReply().
 */
#include "zrpresetrows.h"

#include "zrjson.h"
#include "zrstoreconstants.h"

namespace ZRPresetRows {

// Column names and order must match columns(); without IF NOT EXISTS the statement fails when the
// table is already there.
const char kCreateTableStatement[] =
    "CREATE TABLE presets (id INTEGER PRIMARY KEY, type INTEGER, bank INTEGER, Name VARCHAR(30), "
    "Length TIME, Assign VARCHAR(30), Genre VARCHAR(30), Artist VARCHAR(30), Song VARCHAR(30), "
    "Description VARCHAR(30), factmodify INTEGER, presetvolume INTEGER, presetindex INTEGER, data VARCHAR )";

const char kGenre[] = "Rock";
const char kArtist[] = "The Amber Valves";
const char kSong[] = "Midnight Highway";
const char kDescription[] = "Turns your electric guitar into an acoustic.";

const QStringList& columns()
{
    static const QStringList names{
        QStringLiteral("id"),          QStringLiteral("type"),         QStringLiteral("bank"),
        QStringLiteral("Name"),        QStringLiteral("Length"),       QStringLiteral("Assign"),
        QStringLiteral("Genre"),       QStringLiteral("Artist"),       QStringLiteral("Song"),
        QStringLiteral("Description"), QStringLiteral("factmodify"),   QStringLiteral("presetvolume"),
        QStringLiteral("presetindex"), QStringLiteral("data")};
    return names;
}

int bankOf(int presetIndex)
{
    // Integer division groups the slots: 0 to 2 give bank 1, 98 gives 98 / 3 + 1 = 33.
    return presetIndex / ZR::kPresetsPerBank + 1;
}

QString assignOf(int presetIndex)
{
    return QString::number(bankOf(presetIndex)) + QLatin1Char(':') + QString::number(presetIndex + 1);
}

QString presetPath(int slot, bool userBank)
{
    return (userBank ? QStringLiteral("banks/user/") : QStringLiteral("banks/factory/")) + QString::number(slot);
}

int progressPercent(int received, int total)
{
    if (total <= 0)
        return 0;
    const float percent = static_cast<float>(received) / static_cast<float>(total) * 100.0f;
    // The cast drops the fraction: 98 of 99 is 98.99 and shows 98, so 100 waits for the last
    // reply.
    return static_cast<int>(percent);
}

bool presetFromReply(const Json::Value& reply, StoredPreset& out)
{
    if (!reply.isArray() || reply.size() < 4)
        return false;
    const Json::Value& payload = reply[3];
    // An empty object must stop here, since front() on an empty name list is undefined.
    if (!payload.isObject() || payload.empty())
        return false;
    // jsoncpp keeps object members sorted by name, so the first is the lowest.
    const Json::Value& preset = payload[payload.getMemberNames().front()];
    if (!preset.isObject())
        return false;

    StoredPreset p;
    const Json::Value& name = preset["name"];
    if (name.isString())
        p.name = QString::fromStdString(name.asString());
    const Json::Value& factModify = preset["FACTMODIFY"];
    // A missing, non-integer or out-of-range value keeps the default -1.
    if (factModify.isInt())
        p.factModify = factModify.asInt();
    const Json::Value& level = preset["PRS LEVL"];
    if (level.isInt())
        p.presetVolume = level.asInt();
    p.data = QString::fromStdString(ZRJson::styled(preset));
    // Assigned only now, so a refused reply leaves the caller's preset untouched.
    out = p;
    return true;
}

} // namespace ZRPresetRows
