/*
 * Builds and takes apart the slash-separated paths that address chain blocks, parameters, preset
 * slots and controllers. The builders join fixed prefixes with a position, slot or key; the
 * parsers split at slashes and report a misfit by an empty text, -1 or false. Link texts have
 * their position one field later than block paths, so the two kinds need different helpers. A
 * table of path patterns decides which paths count as user values.
 */
#include "zrdevicevocabulary.h"

#include <QStringList>

namespace ZRVocab {

QString componentPath(int position)
{
    return QLatin1String(kChainPrefix) + QString::number(position);
}

bool isFlatComponent(const QString& componentId)
{
    return componentId == QLatin1String(kEqComponent) || componentId == QLatin1String(kVolumeComponent);
}

// The enable key and the parameters of flat components sit directly under the block, the others
// one level down: GAIN in block preset/fxc/3 becomes preset/fxc/3/fx/GAIN, or preset/fxc/3/GAIN
// when the component is flat.
QString parameterAddress(const QString& componentPath, const QString& componentId, const QString& key)
{
    if (key == QLatin1String(kEnable) || isFlatComponent(componentId))
        return componentPath + QLatin1Char('/') + key;
    return componentPath + QLatin1String("/fx/") + key;
}

// Only the first dot splits: "eq.EQ" gives "EQ", "a.b.c" gives "b.c", and an id without a dot
// gives an empty text.
QString modelKeyOf(const QString& componentId)
{
    const int dot = componentId.indexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : componentId.mid(dot + 1);
}

QString userSlotPath(int slot)
{
    return QLatin1String(kUserBank) + QLatin1Char('/') + QString::number(slot);
}

QString factorySlotPath(int slot)
{
    return QLatin1String(kFactoryBank) + QLatin1Char('/') + QString::number(slot);
}

QString userSlotNamePath(int slot)
{
    return userSlotPath(slot) + QLatin1String("/name");
}

QString controllerPath(const QString& controller, const QString& key)
{
    return QLatin1String(kControllersPrefix) + controller + QLatin1Char('/') + key;
}

QString linkText(int position, const QString& tail)
{
    return QLatin1String(kLinkPrefix) + QString::number(position) + QLatin1Char('/') + tail;
}

QString footSwitchLinkText(int position)
{
    return linkText(position, QLatin1String(kEnable));
}

// Returns what follows the fourth slash, further slashes included: "a/b/c/3/fx/GAIN" gives
// "fx/GAIN". With fewer than four slashes the result is empty.
QString linkTail(const QString& link)
{
    int from = 0;
    for (int field = 0; field < 4; ++field) {
        const int slash = link.indexOf(QLatin1Char('/'), from);
        if (slash < 0)
            return QString();
        from = slash + 1;
    }
    return link.mid(from);
}

// The position is the fourth field, so "a/b/c/3/fx/GAIN" gives 3. Too few fields or a field that
// is not a plain number give -1.
int linkPosition(const QString& link)
{
    const QStringList fields = link.split(QLatin1Char('/'));
    if (fields.size() < 4)
        return -1;
    int position = -1;
    return parseDecimal(fields.at(3), position) ? position : -1;
}

// Accepts ASCII digits only, so signs and spaces fail, while leading zeros pass. `out` is written
// only on success. The digit limit is what keeps the sum in range: any nine digits fit a 32-bit
// int, ten may not.
bool parseDecimal(const QString& text, int& out, int maxDigits)
{
    if (text.isEmpty() || text.size() > maxDigits)
        return false;
    int value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        value = value * 10 + (c.unicode() - '0');
    }
    out = value;
    return true;
}

bool parseChainMember(const QString& text, int& position)
{
    // A chain position within the chain's size, written without leading zeros.
    int value = -1;
    // Writing the number back exposes leading zeros: "03" parses to 3, whose text "3" differs, so
    // it is refused.
    if (!parseDecimal(text, value) || value > ZR::kMaxChainPosition || text != QString::number(value))
        return false;
    position = value;
    return true;
}

// Keeps the first three fields: "preset/fxc/3/fx/GAIN" gives "preset/fxc/3". Missing fields count
// as empty, so the result has two slashes even for a shorter path.
QString componentPathOf(const QString& path)
{
    const QStringList fields = path.split(QLatin1Char('/'));
    return fields.value(0) + QLatin1Char('/') + fields.value(1) + QLatin1Char('/') + fields.value(2);
}

const QVector<UserValue>& userValues()
{
    static const QVector<UserValue> values = {
        {"parameter", "preset/fxc/*/fx/*"},
        {"flat parameter", "preset/fxc/*/*"},
        {"on/off", "preset/fxc/*/ENABLE"},
        {"cabinet", "preset/fxc/*/fx/CABINET"},
        {"preset level", kPresetLevel},
        {"name", kPresetName},
        {"footswitch A link", kCtrlALink},
        {"footswitch B link", kCtrlBLink},
        {"footswitch C link", kCtrlCLink},
        {"expression link", kTreadleLink},
        {"expression MIN", "preset/ctrls/treadle/MIN"},
        {"expression MAX", "preset/ctrls/treadle/MAX"},
        {"wah MIN", "preset/ctrls/altTreadle/MIN"},
        {"wah MAX", "preset/ctrls/altTreadle/MAX"},
        {"LFO link", kLfoLink},
        {"LFO MIN", "preset/ctrls/lfo1/MIN"},
        {"LFO MAX", "preset/ctrls/lfo1/MAX"},
        {"LFO SPEED", "preset/ctrls/lfo1/SPEED"},
        {"LFO WAVEFORM", "preset/ctrls/lfo1/WAVEFORM"},
        {"USB record level", kUsbRecord},
        {"USB playback mix", kUsbPlayback},
    };
    return values;
}

bool isUserValue(const QString& path)
{
    const QStringList fields = path.split(QLatin1Char('/'));
    // The block patterns end in a wildcard that would also match a name member, so names are
    // turned away before the table is searched, in any letter case.
    if (fields.size() >= 4 && fields.at(1) == QLatin1String("fxc")
        && fields.last().compare(QLatin1String(kName), Qt::CaseInsensitive) == 0)
        return false;
    for (const UserValue& value : userValues()) {
        const QStringList pattern = QString::fromLatin1(value.path).split(QLatin1Char('/'));
        if (pattern.size() != fields.size())
            continue;
        bool same = true;
        // A "*" stands for exactly one field that is not empty; other fields must match exactly,
        // case included.
        for (int i = 0; same && i < fields.size(); ++i)
            same = pattern.at(i) == QLatin1String("*") ? !fields.at(i).isEmpty() : pattern.at(i) == fields.at(i);
        if (same)
            return true;
    }
    return false;
}

// On a block path the fourth slash ends the "fx" level: "preset/fxc/3/fx/GAIN" gives "GAIN", but
// "preset/fxc/3/ENABLE" has only three slashes and gives an empty text.
QString keyPartOf(const QString& path)
{
    return linkTail(path);
}

} // namespace ZRVocab
