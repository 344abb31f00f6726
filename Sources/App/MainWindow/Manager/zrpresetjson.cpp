/*
 * Converts a preset between its JSON object and the device model. Reading takes the controllers
 * first and then the chain, since each block derives its footswitch bits from the slots the
 * controllers filled; values that are missing or of the wrong type leave the model's fields as
 * they were. Writing rebuilds the chain from the model's component list but copies the controllers
 * from the JSON object kept at reading, so a change made only to the decoded link, slot or range
 * fields does not reach the output.
 */
#include "zrpresetjson.h"

#include "stamppedaldata.h"
#include "zrdatamanager.h"
#include "zrdevicedata.h"
#include "zrdevicevocabulary.h"

namespace ZRPresetJson {

namespace {

// asString throws for arrays and objects, so callers check isString first.
QString text(const Json::Value& value)
{
    return QString::fromStdString(value.asString());
}

// One controller's link, kept as the device holds it: the text and the place it
// names, -1 when unlinked. The place may hold no block: the device keeps such a
// link, and a block it adds there is linked.
void readLink(const Json::Value& entry, QString& link, int& slot)
{
    // A missing or non-string link leaves both link and slot untouched, while an empty string sets
    // the slot to -1. "../../fxc/3/ENABLE" gives slot 3.
    const Json::Value& lnk = member(entry, ZRVocab::kLink);
    if (!lnk.isString())
        return;
    link = text(lnk);
    slot = link.isEmpty() ? -1 : ZRVocab::linkPosition(link);
}

void readValue(const Json::Value& entry, const char* key, int& field)
{
    readInt(member(entry, key), field);
}

stParamData makeParam(const QString& key, const QString& address, int value)
{
    stParamData param;
    param.key = key;
    param.fullAddress = address;
    param.value = value;
    return param;
}

// Builds one component from a chain member and appends it to the model. The steps depend on each
// other: the id must be known before misplaced parameters can be dropped, and the model key before
// the catalogue can be asked.
void readBlock(const QString& memberName, int position, const Json::Value& block, ZRDeviceData& model,
               ReadResult& result)
{
    auto* component = new ZRComponent();
    stAmpPedalData& record = *component->data;
    component->index = memberName;
    record.devicePath = ZRVocab::componentPath(position);
    record.position = position;
    const struct { int slot; int bit; } footSwitches[] = {
        {model.ctrlASlot, stAmpPedalData::ASSIGN_CTRL_A},
        {model.ctrlBSlot, stAmpPedalData::ASSIGN_CTRL_B},
        {model.ctrlCSlot, stAmpPedalData::ASSIGN_CTRL_C},
    };
    // Several switches may name the same place: with A and B both on 3, the block at 3 gets both
    // bits. The other controllers' links set no bit here.
    for (const auto& footSwitch : footSwitches) {
        if (footSwitch.slot == position) {
            record.isLinked = true;
            record.footSwitchMask |= footSwitch.bit;
        }
    }

    QString componentId;
    // jsoncpp keeps members in ascending byte order: "ENABLE" comes before "fx".
    for (const std::string& name : block.getMemberNames()) {
        const Json::Value& value = block[name];
        const QString key = QString::fromStdString(name);
        if (name == ZRVocab::kFx) {
            if (!value.isObject())
                continue;
            for (const std::string& inner : value.getMemberNames()) {
                const Json::Value& innerValue = value[inner];
                const QString innerKey = QString::fromStdString(inner);
                if (inner == ZRVocab::kName) {
                    if (innerValue.isString())
                        componentId = text(innerValue);
                    continue;
                }
                // A value that is not an int still gets its parameter, holding -1, so the key is
                // not lost.
                int number = -1;
                readInt(innerValue, number);
                record.params.append(
                    makeParam(innerKey, record.devicePath + QLatin1String("/fx/") + innerKey, number));
            }
        } else if (name == ZRVocab::kName) {
            if (value.isString())
                componentId = text(value);
        } else {
            int number = -1;
            // Beside "fx", and in a flat block, a number sent as text is accepted too: "12"
            // becomes 12, while "abc" stays -1. Inside "fx" text is not parsed.
            if (!readInt(value, number) && value.isString()) {
                bool ok = false;
                const int parsed = text(value).toInt(&ok);
                if (ok)
                    number = parsed;
            }
            record.params.append(makeParam(key, record.devicePath + QLatin1Char('/') + key, number));
        }
    }

    // A value the device keeps where this kind of block has none (beside "fx" in a
    // nested block, inside it in a flat one) has no place in the model: the writer
    // and every renumbering would put it at the block's proper place, another key.
    const bool flat = ZRVocab::isFlatComponent(componentId);
    // Runs backwards so that a removal does not shift the entries still to be visited. In a nested
    // block "fx/ENABLE" is dropped, as is any key but "ENABLE" found beside "fx"; in a flat block
    // everything under "fx/" goes.
    for (int i = record.params.size() - 1; i >= 0; --i) {
        const stParamData& param = record.params.at(i);
        const bool nested = param.fullAddress.startsWith(record.devicePath + QLatin1String("/fx/"));
        const bool belongsNested = !flat && param.key != QLatin1String(ZRVocab::kEnable);
        if (nested != belongsNested)
            record.params.removeAt(i);
    }

    if (!componentId.isEmpty()) {
        component->name = componentId;
        record.componentId = componentId;
        record.modelKey = ZRVocab::modelKeyOf(componentId);
    }
    // Appended before the catalogue lookup, so a block the catalogue cannot resolve still keeps
    // its place in the chain and its parameters.
    model.components.append(component);

    ZRDataManager* catalogue = ZRDataManager::getInstance();
    bool isAmplifier = false;
    if (!catalogue || !catalogue->getPedalDataWithAddress(record.modelKey, record, isAmplifier))
        return;
    if (record.category != ZR_CATEGORY_AMPLIFIER)
        return;
    for (const stParamData& param : qAsConst(record.params)) {
        if (param.key == QLatin1String(ZRVocab::kCabinet)) {
            catalogue->updateAmpDataWithCabinetInfo(param.value, record);
            break;
        }
    }
    // Points at the data the component holds, not at a copy. With several amplifiers in the chain,
    // the last one read is reported.
    result.amplifier = component->data;
}

} // namespace

// Accepts a whole-valued real such as 3.0 as well as integers within int's range. On false `out`
// is unchanged, so callers preset it to their fallback.
bool readInt(const Json::Value& value, int& out)
{
    if (!value.isInt())
        return false;
    out = value.asInt();
    return true;
}

// The shared static null makes lookups chainable: a missing controller yields null, and asking
// that for its link yields null again. The object test comes first because jsoncpp's find rejects
// other types such as arrays. A found member is a reference into `object` and lives no longer than
// it.
const Json::Value& member(const Json::Value& object, const char* name)
{
    static const Json::Value null;
    if (!object.isObject())
        return null;
    const Json::Value* found = object.find(name, name + std::char_traits<char>::length(name));
    return found ? *found : null;
}

void readControllers(const Json::Value& ctrls, ZRDeviceData& model)
{
    if (!ctrls.isObject())
        return;
    using namespace ZRVocab;
    readLink(member(ctrls, kCtrlA), model.ctrlALink, model.ctrlASlot);
    readLink(member(ctrls, kCtrlB), model.ctrlBLink, model.ctrlBSlot);
    readLink(member(ctrls, kCtrlC), model.ctrlCLink, model.ctrlCSlot);
    readLink(member(ctrls, kCtrlVSw), model.ctrlVSwLink, model.ctrlVSwSlot);

    const Json::Value& treadle = member(ctrls, kTreadle);
    readLink(treadle, model.treadleLink, model.treadleSlot);
    readValue(treadle, kMin, model.treadleMin);
    readValue(treadle, kMax, model.treadleMax);

    const Json::Value& altTreadle = member(ctrls, kAltTreadle);
    readLink(altTreadle, model.altTreadleLink, model.altTreadleSlot);
    readValue(altTreadle, kMin, model.altTreadleMin);
    readValue(altTreadle, kMax, model.altTreadleMax);

    const Json::Value& lfo = member(ctrls, kLfo);
    readLink(lfo, model.lfo1Link, model.lfo1Slot);
    readValue(lfo, kMin, model.lfo1Min);
    readValue(lfo, kMax, model.lfo1Max);
    readValue(lfo, kSpeed, model.lfo1Speed);
    readValue(lfo, kWaveform, model.lfo1Waveform);
}

// Adds to the model without clearing it: a second read into the same model would append its blocks
// behind the earlier ones.
ReadResult read(const Json::Value& preset, ZRDeviceData& model)
{
    ReadResult result;
    if (!preset.isObject())
        return result;
    using namespace ZRVocab;

    // The flags record that the preset really held the value, which lets write tell a stored -1
    // from an absent one.
    model.factModifyRead = readInt(member(preset, kFactModifyKey), model.factModify);
    model.presetLevelRead = readInt(member(preset, kLevelKey), model.presetLevel);
    const Json::Value& name = member(preset, kName);
    if (name.isString())
        model.presetName = text(name);

    // The controllers come first: the blocks take their footswitch bits from the slots.
    const Json::Value& ctrls = member(preset, kControllersKey);
    if (ctrls.isObject()) {
        // The whole object is kept, so controller members that are not decoded here survive until
        // write.
        model.ctrls = ctrls;
        readControllers(ctrls, model);
    }

    const Json::Value& chain = member(preset, kChainKey);
    if (chain.isObject()) {
        for (const std::string& memberName : chain.getMemberNames()) {
            const QString memberText = QString::fromStdString(memberName);
            int position = -1;
            const Json::Value& block = chain[memberName];
            if (!parseChainMember(memberText, position) || !block.isObject())
                continue;
            readBlock(memberText, position, block, model, result);
        }
        // An empty chain object counts as a chain; a null or missing one does not.
        result.hadChain = true;
    }
    return result;
}

// In the nested form "ENABLE" goes beside "fx" and the rest inside it, as in {"ENABLE": 1, "fx":
// {"name": ..., "MIN": 5}}. The flat form puts everything, "ENABLE" included, in one object.
Json::Value blockObject(const stAmpPedalData& record, bool flat)
{
    Json::Value inner(Json::objectValue);
    Json::Value outer(Json::objectValue);
    inner[ZRVocab::kName] = record.componentId.toStdString();
    for (const stParamData& param : record.params) {
        if (!flat && param.key == QLatin1String(ZRVocab::kEnable))
            outer[ZRVocab::kEnable] = param.value;
        else
            inner[param.key.toStdString()] = param.value;
    }
    if (flat)
        return inner;
    outer[ZRVocab::kFx] = inner;
    return outer;
}

Json::Value write(const ZRDeviceData& source)
{
    Json::Value chain; // null for an empty chain
    for (int i = 0; i < source.components.size(); ++i) {
        const ZRComponent* component = source.components.at(i);
        if (!component || !component->data)
            continue;
        // The key is the index in the list, not record.position: blocks read from "0" and "2" are
        // written as "0" and "1". The form follows component->name while the written name comes
        // from the record's componentId, so the two must agree, as readBlock sets them.
        chain[std::to_string(i)] = blockObject(*component->data, ZRVocab::isFlatComponent(component->name));
    }

    Json::Value preset(Json::objectValue);
    preset[ZRVocab::kName] = source.presetName.toStdString();
    // A level or FACTMODIFY the preset never had is left out, not written as -1:
    // the device would keep a value it never held.
    if (source.presetLevelRead || source.presetLevel != -1)
        preset[ZRVocab::kLevelKey] = source.presetLevel;
    // -1 is written only if it was read from a preset; any other value is written even when none
    // was read, so a value set later is kept.
    if (source.factModifyRead || source.factModify != -1)
        preset[ZRVocab::kFactModifyKey] = source.factModify;
    preset[ZRVocab::kChainKey] = chain;
    preset[ZRVocab::kControllersKey] = source.ctrls;
    return preset;
}

} // namespace ZRPresetJson
