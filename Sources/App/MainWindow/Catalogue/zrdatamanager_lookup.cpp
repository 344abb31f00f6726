// Catalogue lookups: linear walks in list order, first match wins. Every answer is
// copied into the caller's record; the catalogue's own records are never changed.
#include "zrdatamanager.h"
#include "zrcategorytable.h"

// Answers catalogue queries through two mappings: listOf turns a category number into its list,
// and kRows sets the order in which a key is tried over the lists. Model lookups fill a record's
// description and controls, then cabinet lookups complete an amplifier from that record's knobType
// or from a catalogue id. The list returned here is a copy, but its pointers share the catalogue's
// own records, so callers must not write through them.
ZRModelList ZRDataManager::getModelList(int category) const
{
    const ZRModelList* list = listOf(category);
    return list ? *list : ZRModelList();
}

const ZRModelList* ZRDataManager::listOf(int category) const
{
    // No default branch: a category added to the enumeration without a list here is
    // a compiler warning, not a silent empty list.
    switch (static_cast<zrComponentCategory>(category)) {
    case ZR_CATEGORY_WAH:
        return &m_lstWahPedals;
    case ZR_CATEGORY_COMPRESSOR:
        return &m_lstCompressorPedals;
    case ZR_CATEGORY_DISTORTION:
        return &m_lstDistortionPedals;
    case ZR_CATEGORY_VOLUME:
        return &m_lstOtherPedals;
    case ZR_CATEGORY_MODULATION:
        return &m_lstModPedals;
    case ZR_CATEGORY_DELAY:
        return &m_lstDelayPedals;
    case ZR_CATEGORY_REVERB:
        return &m_lstReverbPedals;
    case ZR_CATEGORY_GATE:
        return &m_lstGatePedals;
    case ZR_CATEGORY_EQ:
        return &m_lstEQPedals;
    case ZR_CATEGORY_AMPLIFIER:
        return &m_lstAmplifiers;
    case ZR_CATEGORY_CABINET:
        return &m_lstCabinets;
    // Listed by name to keep the switch complete; neither kind has catalogue models.
    case ZR_CATEGORY_NONE:
    case ZR_CATEGORY_EMPTY_SLOT:
        return nullptr;
    }
    return nullptr; // a number outside the enumeration
}

ZRModelList* ZRDataManager::listOf(int category)
{
    // The cast to const picks the other overload; without it this function would call itself
    // endlessly. Casting the result back is allowed because this object is not const here.
    return const_cast<ZRModelList*>(static_cast<const ZRDataManager*>(this)->listOf(category));
}

// On a miss target stays untouched and isAmplifier is false. Row order is not numeric order: a key
// held by both modulation (8) and EQ (15) is answered by EQ, whose row comes first.
bool ZRDataManager::getPedalDataWithAddress(const QString& key, stAmpPedalData& target, bool& isAmplifier) const
{
    isAmplifier = false;
    // The table's row order decides which list answers a key that several hold.
    for (const ZRCategory::Row& row : ZRCategory::kRows) {
        const ZRModelList* list = listOf(row.id);
        if (list && searchForPedalDataWithAddress(key, target, *list)) {
            isAmplifier = row.id == ZR_CATEGORY_AMPLIFIER;
            return true;
        }
    }
    return false;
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
        // Replaces any cabinet texts already in target, so an amplifier's cabinet has to be set
        // after this lookup.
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
        // A record without parameters, such as a freshly chosen model, takes the whole catalogue
        // list, default values included.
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

// Leaves key, fullAddress and value of out alone, and does not fit the value to the new range.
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
// Sets id, key, name and thumb together so they describe one cabinet; knobType keeps the default
// cabinet's key.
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
        // The amplifier's knobType holds a cabinet's model key, read from cabType. Without a match
        // its earlier cabinet fields remain.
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
        // Compares the catalogue id, not the place in the list: id 12 may stand first.
        if (cabinet->id == cabinetId) {
            target.category = cabinet->category;
            target.id = cabinet->id;
            target.name = cabinet->name;
            target.displayName = cabinet->displayName;
            target.knobType = cabinet->knobType;
            target.thumb = cabinet->thumb;
            // Switch fields and params of target are left as they were, since cabinets are read
            // without them.
            target.modelKey = cabinet->modelKey;
            return true;
        }
    }
    return false;
}
