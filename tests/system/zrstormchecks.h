#pragma once
// What must always hold while the storm runs: the user's intents for the user
// slots against the emulator's log of slot writes, and, at a quiet point, the
// program's model, rows, store, selection and edited mark against the device.
// Each check returns the broken invariant in words, or an empty string.
#include "zr240emulator.h"

#include <json/json.h>

#include <functional>

#include <QHash>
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

    // `same(a, b)`: a and b name the same content (a store gives the buffer it
    // stored the slot's name, "user:n", though its content is what it was).
    bool accepts(const ZREmu::SlotWrite& w, const std::function<bool(const QString&, const QString&)>& same) const
    {
        if (slot >= 0 && w.slot != slot)
            return false;
        switch (kind) {
        case QuickStore:
            return w.verb == QLatin1String("mc")
                && (same(w.origin, QStringLiteral("user:%1").arg(w.slot)) || w.origin.startsWith(QLatin1String("file:")));
        case StoreNew:
            if (w.verb != QLatin1String("mc"))
                return false;
            for (const QString& origin : origins)
                if (same(w.origin, origin))
                    return true;
            return false;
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

// Names of the same content: each store makes its slot's name ("user:n") another
// name of the content it stored.
class Aliases
{
public:
    void clear() { m_parent.clear(); }
    QString root(QString name) const
    {
        while (m_parent.contains(name))
            name = m_parent.value(name);
        return name;
    }
    void join(const QString& a, const QString& b)
    {
        const QString ra = root(a), rb = root(b);
        if (ra != rb)
            m_parent.insert(ra, rb);
    }
    bool same(const QString& a, const QString& b) const { return root(a) == root(b); }

private:
    QHash<QString, QString> m_parent;
};

// Every write in `writes` the device did not make itself matches one of `intents`;
// the stores among them join their names to `aliases` as they come.
inline QString unmatchedWrite(const QVector<ZREmu::SlotWrite>& writes, const QVector<Intent>& intents, Aliases& aliases)
{
    const auto same = [&aliases](const QString& a, const QString& b) { return aliases.same(a, b); };
    for (const ZREmu::SlotWrite& w : writes) {
        bool matched = w.byDevice;
        for (const Intent& intent : intents)
            matched = matched || intent.accepts(w, same);
        // Joined once checked: a write must not vouch for itself.
        if (w.verb == QLatin1String("mc") || w.verb == QLatin1String("device"))
            aliases.join(QStringLiteral("user:%1").arg(w.slot), w.origin);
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
