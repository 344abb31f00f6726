#pragma once
// What must always hold while the storm runs: the user's intents for the user
// slots against the emulator's log of slot writes, and, at a quiet point, the
// program's model, rows, store, selection and edited mark against the device.
// Each check returns the broken invariant in words, or an empty string.
#include "zr240emulator.h"

#include <json/json.h>

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

namespace ZRStormChecks {

// What the user asked of one user slot (or, for a restore, of every slot).
struct Intent
{
    enum Kind { QuickStore, StoreNew, Paste, Restore, Rename };
    Kind kind = QuickStore;
    int slot = -1;               // -1: any slot (a restore, a paste whose slot the box named not)
    QSet<QString> origins;       // the buffer contents the user may have meant (stores)
    QString name;                // the preset the content must carry (paste: the copy's name)
    QVector<QString> fileNames;  // restore: the name of each slot's record in the file
    QString step;                // the step that made it, for the report

    QString describe() const
    {
        static const char* const kinds[] = { "quick store", "store new", "paste", "restore", "rename" };
        return QStringLiteral("%1 into %2 (%3)")
            .arg(QLatin1String(kinds[kind]), slot < 0 ? QStringLiteral("any slot") : QString::number(slot), step);
    }

    // `storedInto`: the origins a store of the user gives the buffer it stored
    // ("user:n" once stored into n); the content is still what the user meant.
    bool accepts(const ZREmu::SlotWrite& w, const QSet<QString>& storedInto) const
    {
        if (slot >= 0 && w.slot != slot)
            return false;
        switch (kind) {
        case QuickStore:
            return w.verb == QLatin1String("mc")
                && (w.origin == QStringLiteral("user:%1").arg(w.slot) || w.origin.startsWith(QLatin1String("file:")));
        case StoreNew:
            return w.verb == QLatin1String("mc") && (origins.contains(w.origin) || storedInto.contains(w.origin));
        case Paste:
            return w.verb == QLatin1String("ssc") && w.name == name;
        case Restore:
            return w.verb == QLatin1String("ssc") && w.slot < fileNames.size() && w.name == fileNames[w.slot];
        case Rename:
            return w.verb == QLatin1String("sp");
        }
        return false;
    }
};

// Every write in `writes` the device did not make itself matches one of `intents`.
inline QString unmatchedWrite(const QVector<ZREmu::SlotWrite>& writes, const QVector<Intent>& intents)
{
    QSet<QString> storedInto;
    for (const Intent& intent : intents)
        if ((intent.kind == Intent::QuickStore || intent.kind == Intent::StoreNew) && intent.slot >= 0)
            storedInto.insert(QStringLiteral("user:%1").arg(intent.slot));
    for (const ZREmu::SlotWrite& w : writes) {
        if (w.byDevice)
            continue;
        bool matched = false;
        for (const Intent& intent : intents)
            matched = matched || intent.accepts(w, storedInto);
        if (matched)
            continue;
        QStringList open;
        for (const Intent& intent : intents)
            open << intent.describe();
        return QStringLiteral("a write to user slot %1 matches no intent of the user: %2 of \"%3\" from %4; "
                              "intents open: %5")
            .arg(w.slot)
            .arg(w.verb, w.name, w.origin, open.isEmpty() ? QStringLiteral("none") : open.join(QStringLiteral("; ")));
    }
    return QString();
}

// The first place where the program's preset (as its writer writes it) differs
// from the device's edit buffer: every leaf the writer writes must be the device's.
inline QString firstDifference(const Json::Value& written, const Json::Value& device, const QString& path = QString())
{
    if (written.isObject()) {
        if (!device.isObject())
            return path.isEmpty() ? QStringLiteral("(the preset)") : path;
        for (const std::string& key : written.getMemberNames()) {
            const QString at = path.isEmpty() ? QString::fromStdString(key) : path + QLatin1Char('/') + QString::fromStdString(key);
            if (!device.isMember(key)) {
                if (written[key].isNull() || (written[key].isObject() && written[key].empty()))
                    continue; // the writer spells an absent part as null or {}
                return at;
            }
            const QString inner = firstDifference(written[key], device[key], at);
            if (!inner.isEmpty())
                return inner;
        }
        return QString();
    }
    return written == device ? QString() : path;
}

// The device's chain in position order, as component ids ("dist.SCREAMER").
inline QStringList chainIds(const Json::Value& preset)
{
    QStringList ids;
    const Json::Value& chain = preset["fxc"];
    for (int position = 0; chain.isObject() && chain.isMember(std::to_string(position)); ++position) {
        const Json::Value& block = chain[std::to_string(position)];
        if (!block.isObject())
            break;
        ids << QString::fromStdString(block.isMember("fx") && block["fx"].isObject() ? block["fx"]["name"].asString()
                                                                                     : block["name"].asString());
    }
    return ids;
}

} // namespace ZRStormChecks
