#pragma once
// What must always hold while the storm runs: the user's intents for the user
// slots against the emulator's log of slot writes, and, at a quiet point, the
// program's model, rows, store, selection and edited mark against the device, and
// that every act of the user ended: its value reached the device, or the control
// shows the device's value again, or a box told the user.
// Each check returns the broken invariant in words, or an empty string.
#include "zr240emulator.h"
#include "zrshownname.h"

#include <json/json.h>

#include <functional>

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

namespace ZRStormChecks {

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
    // `name` is, or was stored from, the content of an imported file: a slot's name
    // keeps naming what was stored in it, whichever way the names were joined.
    bool fromFile(const QString& name) const
    {
        if (name.startsWith(QLatin1String("file:")))
            return true;
        for (auto it = m_parent.cbegin(); it != m_parent.cend(); ++it)
            for (const QString& other : { it.key(), it.value() })
                if (other.startsWith(QLatin1String("file:")) && same(other, name))
                    return true;
        return false;
    }

private:
    QHash<QString, QString> m_parent;
};

// What the user asked of one user slot (or, for a restore, of every slot).
struct Intent
{
    enum Kind { QuickStore, StoreNew, Paste, Restore, Rename };
    Kind kind = QuickStore;
    int slot = -1;               // -1: any slot (a restore, a paste whose slot the box named not)
    QSet<QString> origins;       // the buffer contents the user may have meant (stores)
    QString name;                // the preset the content must carry (paste: the name the program's copy carries)
    QVector<QString> fileNames;  // restore: the name of each slot's record in the file
    // The content the written slot must hold: paste, the preset the copy was taken
    // from as the device held it (either of two, when the device's news was still
    // on its way at the copy); restore, each slot's record in the file.
    QVector<Json::Value> contents;
    int copy = 0;                // paste: the copy it came from (its number among the copies taken)
    QString step;                // the step that made it, for the report
    int toldFrom = 0;            // the boxes read before it: a later one may have told its end
    bool written = false;        // a write matched it
    bool mustEnd = true;         // false: the act may have asked nothing (a store with nothing to store)
    bool overtakeTold = false;   // a box told that the device selected another preset while storing

    QString describe() const
    {
        static const char* const kinds[] = { "quick store", "store new", "paste", "restore", "rename" };
        return QStringLiteral("%1 into %2 (%3)")
            .arg(QLatin1String(kinds[kind]), slot < 0 ? QStringLiteral("any slot") : QString::number(slot), step);
    }

    // Names in `aliases` are the same content when joined (a store gives the buffer
    // it stored the slot's name, "user:n", though its content is what it was).
    bool accepts(const ZREmu::SlotWrite& w, const Aliases& aliases) const
    {
        const auto same = [&aliases](const QString& a, const QString& b) { return aliases.same(a, b); };
        if (slot >= 0 && w.slot != slot)
            return false;
        // Told: the store of another preset into the store's own slot is the device's doing.
        if ((kind == QuickStore || kind == StoreNew) && slot >= 0 && overtakeTold && w.verb == QLatin1String("mc"))
            return true;
        switch (kind) {
        case QuickStore:
            return w.verb == QLatin1String("mc")
                && (same(w.origin, QStringLiteral("user:%1").arg(w.slot)) || aliases.fromFile(w.origin));
        case StoreNew:
            if (w.verb != QLatin1String("mc"))
                return false;
            for (const QString& origin : origins)
                if (same(w.origin, origin))
                    return true;
            return false;
        case Paste:
            // The name the program's copy carried when Copy took it, as it is.
            return w.verb == QLatin1String("ssc") && w.name == name;
        case Restore:
            return w.verb == QLatin1String("ssc") && w.slot < fileNames.size() && w.name == fileNames[w.slot];
        case Rename:
            return w.verb == QLatin1String("sp");
        }
        return false;
    }
};

// Every write in `writes` the device did not make itself matches one of `intents`;
// the stores among them join their names to `aliases` as they come.
inline QString unmatchedWrite(const QVector<ZREmu::SlotWrite>& writes, QVector<Intent>& intents, Aliases& aliases)
{
    for (const ZREmu::SlotWrite& w : writes) {
        bool matched = w.byDevice;
        for (Intent& intent : intents)
            if (intent.accepts(w, aliases))
                matched = intent.written = true;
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

// The first place where `got` differs from `want`, as a path ("fxc/2/fx/LEVEL"), or
// an empty string when they hold the same; members named in `rewritten` (what the
// device rewrites as it stores) are not compared.
inline QString firstDifference(const Json::Value& want, const Json::Value& got, const QStringList& rewritten,
                               const QString& path = QString())
{
    const QString here = path.isEmpty() ? QStringLiteral("(the preset)") : path;
    if (want.type() != got.type())
        return here;
    if (want.isObject()) {
        QStringList members;
        for (const std::string& m : want.getMemberNames())
            members << QString::fromStdString(m);
        for (const std::string& m : got.getMemberNames())
            if (!want.isMember(m))
                members << QString::fromStdString(m);
        for (const QString& m : qAsConst(members)) {
            if (rewritten.contains(m))
                continue;
            const std::string key = m.toStdString();
            const QString inner = path.isEmpty() ? m : path + QLatin1Char('/') + m;
            if (!want.isMember(key) || !got.isMember(key))
                return inner;
            const QString diff = firstDifference(want[key], got[key], rewritten, inner);
            if (!diff.isEmpty())
                return diff;
        }
        return QString();
    }
    if (want.isArray()) {
        if (want.size() != got.size())
            return here;
        for (Json::ArrayIndex i = 0; i < want.size(); ++i) {
            const QString diff = firstDifference(want[i], got[i], rewritten, QStringLiteral("%1/%2").arg(path).arg(i));
            if (!diff.isEmpty())
                return diff;
        }
        return QString();
    }
    return want == got ? QString() : here;
}

// Members the device writes itself as it stores a preset: not the source's to match.
inline const QStringList& rewrittenOnStore()
{
    static const QStringList members {};
    return members;
}

// Each paste or restore in `writes` left its slot holding the content it came from
// (a later write into the same slot is judged on its own).
inline QString contentMismatch(const QVector<ZREmu::SlotWrite>& writes, const QVector<Intent>& intents,
                               const Aliases& aliases, const std::function<Json::Value(int)>& slotContent)
{
    for (int i = 0; i < writes.size(); ++i) {
        const ZREmu::SlotWrite& w = writes[i];
        if (w.verb != QLatin1String("ssc"))
            continue;
        bool later = false;
        for (int j = i + 1; j < writes.size(); ++j)
            later = later || writes[j].slot == w.slot;
        if (later)
            continue;
        for (const Intent& intent : intents) {
            if ((intent.kind != Intent::Paste && intent.kind != Intent::Restore) || !intent.accepts(w, aliases))
                continue;
            const bool restore = intent.kind == Intent::Restore;
            if (restore && (w.slot < 0 || w.slot >= intent.contents.size()))
                continue;
            const Json::Value written = slotContent(w.slot);
            QString diff;
            for (int c = restore ? w.slot : 0; c < (restore ? w.slot + 1 : intent.contents.size()); ++c) {
                diff = firstDifference(intent.contents[c], written, rewrittenOnStore());
                if (diff.isEmpty())
                    break;
            }
            if (!diff.isEmpty())
                return QStringLiteral("the %1 wrote user slot %2, which differs from its source at %3")
                    .arg(intent.describe())
                    .arg(w.slot)
                    .arg(diff);
        }
    }
    return QString();
}

// A store into its own slot that wrote another preset: accepted once the program
// tells the user the device changed presets meanwhile, which it may not have yet.
inline bool awaitsOvertakeWord(const ZREmu::SlotWrite& w, const QVector<Intent>& intents)
{
    if (w.verb != QLatin1String("mc"))
        return false;
    for (const Intent& intent : intents)
        if ((intent.kind == Intent::QuickStore || intent.kind == Intent::StoreNew) && intent.slot == w.slot
            && !intent.overtakeTold)
            return true;
    return false;
}

// An intent the user confirmed ends in a write into its slot or in a box that says
// why not: one that did neither was dropped without a word.
inline QString unendedIntent(const QVector<Intent>& intents, int told)
{
    for (const Intent& intent : intents)
        if (intent.mustEnd && !intent.written && told <= intent.toldFrom)
            return QStringLiteral("the user's %1 ended without a write and without a box").arg(intent.describe());
    return QString();
}

// The last value the user gave one parameter (a later act on the same address
// takes its place: the newer value is the one that must end).
struct Edit
{
    QString address;   // the parameter's full device address
    int value = 0;
    QString step;      // the act, for the report
    int wireFrom = 0;  // the host's messages logged before the act
    int toldFrom = 0;  // the boxes read before the act
};

// A control as it shows its parameter now.
struct Shown
{
    QString address;
    QString what;       // the kind of control, for the report
    int value = 0;      // what it shows (a switch: 1 on, 0 off)
    int minimum = 0;    // a device value past the range shows at the nearest end
    int maximum = 0;
    bool onOff = false; // a block's on/off: on for every value but 0

    bool shows(int device) const { return onOff ? (value != 0) == (device != 0) : value == qBound(minimum, device, maximum); }
};

using DeviceValue = std::function<Json::Value(const QString&)>;

// The first control that shows a value the device does not hold at its address
// (a control bound to an address the device lacks, or to no integer, is not judged).
inline QString wrongControl(const QVector<Shown>& shown, const DeviceValue& device)
{
    for (const Shown& s : shown) {
        const Json::Value v = device(s.address);
        if (!v.isInt() || s.shows(v.asInt()))
            continue;
        return QStringLiteral("the %1 at %2 shows %3, the device holds %4").arg(s.what, s.address).arg(s.value).arg(v.asInt());
    }
    return QString();
}

// Every act's last value ended: it reached the device (an "sp" of that value at
// that address went out after the act; a refusal then must show the device's
// value again, which wrongControl judges), or no control shows it any more where
// the device holds another (the control snapped back, or went with its block or
// preset), or a box told the user. `wire` is the host's log from index 0.
inline QString unendedEdit(const QVector<Edit>& edits, const QVector<ZR240HostMessage>& wire,
                           const QVector<Shown>& shown, const DeviceValue& device, int told)
{
    for (const Edit& e : edits) {
        bool reached = false;
        for (int i = qMax(0, e.wireFrom); i < wire.size() && !reached; ++i) {
            const ZR240HostMessage& m = wire[i];
            reached = m.verb() == QLatin1String("sp") && m.path() == e.address && m.item(3).isInt()
                && m.item(3).asInt() == e.value;
        }
        if (reached || told > e.toldFrom)
            continue;
        const Json::Value v = device(e.address);
        for (const Shown& s : shown) {
            if (s.address != e.address || !v.isInt() || s.shows(v.asInt()))
                continue;
            return QStringLiteral("the act \"%1\" left %2 at %3 on its %4, never sent and never told; the device "
                                  "holds %5")
                .arg(e.step, QString::number(e.value), e.address, s.what, QString::number(v.asInt()));
        }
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
    // The writer spells an empty chain as null, the device as {}.
    if (written.isNull() && device.isObject() && device.empty())
        return QString();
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
        // A flat block names itself beside its values, even where a stray "fx" stands too.
        const bool nested = !block["name"].isString() && block["fx"].isObject();
        ids << QString::fromStdString(nested ? block["fx"]["name"].asString() : block["name"].asString());
    }
    return ids;
}

} // namespace ZRStormChecks
