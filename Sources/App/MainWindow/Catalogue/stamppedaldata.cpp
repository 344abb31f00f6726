#include "stamppedaldata.h"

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

bool zrDevicePrefixForCategory(int category, QString& prefix)
{
    switch (category) {
    case ZR_CATEGORY_WAH:
        prefix = QStringLiteral("wah");
        return true;
    case ZR_CATEGORY_COMPRESSOR:
        prefix = QStringLiteral("cmpr");
        return true;
    case ZR_CATEGORY_DISTORTION:
        prefix = QStringLiteral("dist");
        return true;
    case ZR_CATEGORY_VOLUME:
        prefix = QStringLiteral("vol");
        return true;
    case ZR_CATEGORY_MODULATION:
        prefix = QStringLiteral("mod");
        return true;
    case ZR_CATEGORY_DELAY:
        prefix = QStringLiteral("dly");
        return true;
    case ZR_CATEGORY_REVERB:
        prefix = QStringLiteral("rvb");
        return true;
    case ZR_CATEGORY_GATE:
        prefix = QStringLiteral("gate");
        return true;
    case ZR_CATEGORY_EQ:
        prefix = QStringLiteral("eq");
        return true;
    default:
        return false; // amplifiers get "amp" where they are placed; cabinets have none
    }
}

QString zrComponentId(const QString& prefix, const QString& modelKey)
{
    return prefix + QLatin1Char('.') + modelKey;
}

QString zrModelKeyOfComponentId(const QString& componentId)
{
    const int dot = componentId.indexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : componentId.mid(dot + 1);
}

QString zrPrefixOfComponentId(const QString& componentId)
{
    const int dot = componentId.indexOf(QLatin1Char('.'));
    return dot < 0 ? componentId : componentId.left(dot);
}
