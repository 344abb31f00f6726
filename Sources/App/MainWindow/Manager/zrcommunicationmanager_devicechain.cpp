// The device's own chain changes and parameter values reach the model of the edit
// buffer at once, whatever the views show or wait for: a block deleted, moved or
// added on the device moves the records the views share, so their addresses follow
// their blocks, and a value lands in the record of the block that now stands at
// its address. The re-read each chain notification asks for then confirms it all.
#include "zrcommunicationmanager.h"

#include "stamppedaldata.h"
#include "zrconstants.h"
#include "zrdevicevocabulary.h"
#include "zrpresetjson.h"

#include <QVector>

namespace {
// The chain position a notification names: "preset/fxc/N", or "preset/fxc" with N
// as the next item; -1 when it names none.
int namedPosition(const Json::Value& note)
{
    if (note.size() < 3 || !note[2].isString())
        return -1;
    const QString path = QString::fromStdString(note[2].asString());
    const QString chain = QLatin1String(ZRVocab::kChain);
    int position = -1;
    if (path.startsWith(chain + QLatin1Char('/'))
        && ZRVocab::parseDecimal(path.mid(chain.size() + 1), position, 2))
        return position;
    if (path == chain && note.size() > 3 && note[3].isInt())
        return note[3].asInt();
    return -1;
}

const Json::Value& itemOf(const Json::Value& note, Json::ArrayIndex i)
{
    static const Json::Value null;
    return i < note.size() ? note[i] : null;
}
} // namespace

bool ZRCommunicationManager::applyDeviceChainChange(const QString& verb, const Json::Value& note)
{
    if (!m_pDeviceData)
        return false;
    QList<ZRComponent*>& chain = m_pDeviceData->components;
    if (verb == QLatin1String(ZRVocab::kComponentDeleted)) {
        const int position = namedPosition(note);
        if (position < 0 || position >= chain.size())
            return false;
        ZRComponent* gone = chain.takeAt(position);
        if (gone && gone->data) {
            if (gone->data->category == ZR_CATEGORY_WAH)
                emit wahPedalDeleted();
            if (gone->data == g_pAmpData)
                g_pAmpData.reset();
        }
        delete gone;
        updateCtrlsOnDelete(position);
        updateAllEffectIndicesInDeviceData();
        return true;
    }
    if (verb == QLatin1String(ZRVocab::kChainShuffled)) {
        // Each place of the order names the old position that now stands there.
        const Json::Value& order = itemOf(note, 3);
        if (!itemOf(note, 2).isString() || itemOf(note, 2).asString() != ZRVocab::kChain || !order.isArray()
            || int(order.size()) != chain.size())
            return false;
        QList<ZRComponent*> moved;
        QVector<bool> seen(chain.size(), false);
        for (const Json::Value& from : order) {
            if (!from.isInt() || from.asInt() < 0 || from.asInt() >= chain.size() || seen[from.asInt()])
                return false;
            seen[from.asInt()] = true;
            moved.append(chain.at(from.asInt()));
        }
        chain = moved;
        updateAllEffectIndicesInDeviceData();
        return true;
    }
    if (verb == QLatin1String(ZRVocab::kComponentAdded)) {
        const int position = namedPosition(note);
        const Json::Value& block = itemOf(note, 3);
        if (position < 0 || position > chain.size() || chain.size() >= ZR::kChainBlockCount || !block.isObject())
            return false;
        Json::Value preset(Json::objectValue);
        preset[ZRVocab::kChainKey][std::to_string(position)] = block;
        ZRDeviceData added;
        const ZRPresetJson::ReadResult result = ZRPresetJson::read(preset, added);
        if (added.components.size() != 1 || !added.components.first()->data
            || added.components.first()->data->componentId.isEmpty())
            return false;
        ZRComponent* component = added.components.takeFirst();
        chain.insert(position, component);
        if (result.amplifier)
            g_pAmpData = result.amplifier;
        updateAllEffectIndicesInDeviceData();
        if (component->data->category == ZR_CATEGORY_WAH)
            emit wahPedalAdded();
        return true;
    }
    return false;
}

void ZRCommunicationManager::storeDeviceValue(const QString& path, int value)
{
    const QString componentPath = ZRVocab::componentPathOf(path);
    const QString chain = QLatin1String(ZRVocab::kChain);
    int position = -1;
    if (!componentPath.startsWith(chain + QLatin1Char('/'))
        || !ZRVocab::parseDecimal(componentPath.mid(chain.size() + 1), position, 2))
        return;
    ZRComponent* block = componentAt(position);
    if (!block)
        return;
    for (stParamData& param : block->data->params) {
        if (param.fullAddress == path) {
            param.value = value;
            return;
        }
    }
}
