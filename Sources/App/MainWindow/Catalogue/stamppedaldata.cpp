/*
 * Resets a pedal record to its unset state, and joins or splits component ids made of a prefix, a
 * dot and a model key.
 */
#include "stamppedaldata.h"
#include "zrcategorytable.h"

void stAmpPedalData::reset()
{
    modelKey.clear();
    componentId.clear();
    devicePath.clear();
    displayName.clear();
    thumb.clear();
    typeIsVertical = -1;
    knobType.clear();
    cabinetKey.clear();
    cabinetName.clear();
    cabinetThumb.clear();
    // Unset numbers are -1, since 0 may be a real value; only the mask goes to 0, no bits set.
    cabinetId = -1;
    name = -1;
    id = -1;
    position = -1;
    switchX = -1;
    switchY = -1;
    switchWidth = -1;
    switchHeight = -1;
    switchType.clear();
    switchONImg.clear();
    switchOFFImg.clear();
    isLinked = false;
    footSwitchMask = 0;
    params.clear();
}

// On false `prefix` keeps its old content, so test the result first.
bool zrDevicePrefixForCategory(int category, QString& prefix)
{
    const ZRCategory::Row* row = ZRCategory::row(category);
    if (!row || !row->prefix)
        return false; // amplifiers get "amp" where they are placed; cabinets have none
    prefix = QLatin1String(row->prefix);
    return true;
}

QString zrComponentId(const QString& prefix, const QString& modelKey)
{
    return prefix + QLatin1Char('.') + modelKey;
}

// Cuts at the first dot: "amp.a.b" gives "a.b", so a model key may hold dots but a prefix may not.
QString zrModelKeyOfComponentId(const QString& componentId)
{
    const int dot = componentId.indexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : componentId.mid(dot + 1);
}

// Without a dot the whole id is the prefix, while zrModelKeyOfComponentId gives an empty key.
QString zrPrefixOfComponentId(const QString& componentId)
{
    const int dot = componentId.indexOf(QLatin1Char('.'));
    return dot < 0 ? componentId : componentId.left(dot);
}
