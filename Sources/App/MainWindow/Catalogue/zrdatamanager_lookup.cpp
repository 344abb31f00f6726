// Catalogue lookups: linear walks in list order, first match wins. Every answer is
// copied into the caller's record; the catalogue's own records are never changed.
#include "zrdatamanager.h"

ZRModelList ZRDataManager::getModelList(int category) const
{
    switch (category) {
    case ZR_CATEGORY_WAH:
        return m_lstWahPedals;
    case ZR_CATEGORY_COMPRESSOR:
        return m_lstCompressorPedals;
    case ZR_CATEGORY_DISTORTION:
        return m_lstDistortionPedals;
    case ZR_CATEGORY_VOLUME:
        return m_lstOtherPedals;
    case ZR_CATEGORY_MODULATION:
        return m_lstModPedals;
    case ZR_CATEGORY_DELAY:
        return m_lstDelayPedals;
    case ZR_CATEGORY_REVERB:
        return m_lstReverbPedals;
    case ZR_CATEGORY_GATE:
        return m_lstGatePedals;
    case ZR_CATEGORY_EQ:
        return m_lstEQPedals;
    case ZR_CATEGORY_AMPLIFIER:
        return m_lstAmplifiers;
    case ZR_CATEGORY_CABINET:
        return m_lstCabinets;
    default:
        return ZRModelList();
    }
}

bool ZRDataManager::getPedalDataWithAddress(const QString& key, stAmpPedalData& target, bool& isAmplifier) const
{
    isAmplifier = false;
    // The order decides which list answers a key that several hold.
    const ZRModelList* const effects[] = { &m_lstWahPedals, &m_lstCompressorPedals, &m_lstDistortionPedals,
        &m_lstOtherPedals, &m_lstDelayPedals, &m_lstReverbPedals, &m_lstGatePedals, &m_lstEQPedals, &m_lstModPedals };
    for (const ZRModelList* list : effects)
        if (searchForPedalDataWithAddress(key, target, *list))
            return true;
    if (searchForPedalDataWithAddress(key, target, m_lstAmplifiers)) {
        isAmplifier = true;
        return true;
    }
    return searchForPedalDataWithAddress(key, target, m_lstCabinets);
}

bool ZRDataManager::searchForPedalDataWithAddress(
    const QString& key, stAmpPedalData& target, const ZRModelList& list) const
{
    for (const QSharedPointer<stAmpPedalData>& model : list) {
        if (model->modelKey != key)
            continue;
        target.category = model->category;
        target.id = model->id;
        target.name = model->name;
        target.displayName = model->displayName;
        target.knobType = model->knobType;
        target.thumb = model->thumb;
        target.typeIsVertical = model->typeIsVertical;
        target.cabinetKey = model->cabinetKey;
        target.cabinetName = model->cabinetName;
        target.cabinetThumb = model->cabinetThumb;
        target.modelKey = model->modelKey;
        target.switchX = model->switchX;
        target.switchY = model->switchY;
        target.switchWidth = model->switchWidth;
        target.switchHeight = model->switchHeight;
        target.switchType = model->switchType;
        target.switchONImg = model->switchONImg;
        target.switchOFFImg = model->switchOFFImg;
        if (target.params.isEmpty()) {
            target.params = model->params;
        } else {
            // A chain block keeps its own parameters, values and addresses; the
            // catalogue only adds what the controls need.
            for (stParamData& param : target.params)
                getParamWithAddress(param.key, model->params, param);
        }
        return true;
    }
    return false;
}

bool ZRDataManager::getParamWithAddress(const QString& key, const QList<stParamData>& list, stParamData& out)
{
    for (const stParamData& param : list) {
        if (param.key != key)
            continue;
        out.knobType = param.knobType;
        out.ParamType = param.ParamType;
        out.Unit = param.Unit;
        out.name = param.name;
        out.minValue = param.minValue;
        out.maxValue = param.maxValue;
        out.interval = param.interval;
        out.x = param.x;
        out.y = param.y;
        out.width = param.width;
        out.height = param.height;
        return true;
    }
    return false;
}

namespace {
void setCabinetOf(stAmpPedalData& amplifier, const stAmpPedalData& cabinet)
{
    amplifier.cabinetId = cabinet.id;
    amplifier.cabinetKey = cabinet.modelKey;
    amplifier.cabinetName = cabinet.displayName;
    amplifier.cabinetThumb = cabinet.thumb;
}
} // namespace

bool ZRDataManager::searchForCabinet(QSharedPointer<stAmpPedalData> amplifier) const
{
    if (!amplifier)
        return false;
    for (const QSharedPointer<stAmpPedalData>& cabinet : m_lstCabinets) {
        if (cabinet->modelKey == amplifier->knobType) {
            setCabinetOf(*amplifier, *cabinet);
            return true;
        }
    }
    return false;
}

bool ZRDataManager::updateAmpDataWithCabinetInfo(int cabinetId, stAmpPedalData& amplifier) const
{
    for (const QSharedPointer<stAmpPedalData>& cabinet : m_lstCabinets) {
        if (cabinet->id == cabinetId) {
            setCabinetOf(amplifier, *cabinet);
            return true;
        }
    }
    return false;
}

bool ZRDataManager::searchForCabinetWithIndex(int cabinetId, stAmpPedalData& target) const
{
    for (const QSharedPointer<stAmpPedalData>& cabinet : m_lstCabinets) {
        if (cabinet->id == cabinetId) {
            target.category = cabinet->category;
            target.id = cabinet->id;
            target.name = cabinet->name;
            target.displayName = cabinet->displayName;
            target.knobType = cabinet->knobType;
            target.thumb = cabinet->thumb;
            target.modelKey = cabinet->modelKey;
            return true;
        }
    }
    return false;
}
