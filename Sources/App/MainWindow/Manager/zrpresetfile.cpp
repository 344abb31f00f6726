/*
 * Accepts or refuses a preset's JSON text, turns a preset back into text, and strips unset
 * cabinets from one. parsePresetText tests the size first, then parses, then asks hasPresetShape,
 * and hands the result over only when all three pass. removeUnsetCabinet is a separate step that
 * parsing does not run, so a caller applies it itself.
 */
#include "zrpresetfile.h"

#include "zrjson.h"

#include <cstring>

namespace ZRPresetFile {

namespace {
// Null when the key is absent. jsoncpp's find accepts only an object or a null value, so callers
// test isObject first.
const Json::Value* member(const Json::Value& object, const char* key)
{
    return object.find(key, key + std::strlen(key));
}

// isInt alone would also pass a real such as 3.0, which the type test refuses; isInt in turn
// refuses integers outside int's range, such as 3000000000.
bool isInteger(const Json::Value& v)
{
    return (v.type() == Json::intValue || v.type() == Json::uintValue) && v.isInt();
}

bool isBlock(const Json::Value& block)
{
    if (!block.isObject())
        return false;
    const Json::Value* fx = member(block, "fx");
    // An "fx" member settles the form: if it is malformed the block fails, even with a valid
    // "name" beside it.
    if (fx)
        return fx->isObject() && fx->isMember("name") && (*fx)["name"].isString();
    const Json::Value* name = member(block, "name");
    return name && name->isString();
}
} // namespace

bool hasPresetShape(const Json::Value& preset)
{
    if (!preset.isObject())
        return false;
    const Json::Value* name = member(preset, "name");
    const Json::Value* level = member(preset, "PRS LEVL");
    const Json::Value* fact = member(preset, "FACTMODIFY");
    const Json::Value* fxc = member(preset, "fxc");
    const Json::Value* ctrls = member(preset, "ctrls");
    // Our own writer puts null for an empty chain and for missing controllers. The
    // device may keep a preset without a level or FACTMODIFY: backed up, exported,
    // restored and imported as it is.
    if (!name || !name->isString() || (level && !isInteger(*level)) || (fact && !isInteger(*fact)) || !fxc
        || !(fxc->isObject() || fxc->isNull()) || !ctrls || !(ctrls->isObject() || ctrls->isNull()))
        return false;
    // A null chain has no members, so the loop ends at once. A key is exactly one digit: "10" and
    // "" are refused.
    for (auto it = fxc->begin(); it != fxc->end(); ++it) {
        const std::string key = it.name();
        if (key.size() != 1 || key[0] < '0' || key[0] > '9')
            return false;
        if (!isBlock(*it))
            return false;
    }
    return true;
}

bool parsePresetText(const QByteArray& text, Json::Value& preset, QString* why)
{
    if (text.size() > kMaxPresetFileBytes) {
        if (why)
            *why = QStringLiteral("preset text of %1 bytes is over the limit").arg(text.size());
        return false;
    }
    Json::Value value;
    std::string error;
    if (!ZRJson::parseComplete(text, value, true, &error)) {
        if (why)
            *why = QString::fromStdString(error).trimmed();
        return false;
    }
    if (!hasPresetShape(value)) {
        if (why)
            *why = QStringLiteral("not a preset object");
        return false;
    }
    // Until here only the local value was filled, so every failure above leaves the caller's
    // preset as it was.
    preset.swap(value);
    return true;
}

QByteArray presetFileText(const Json::Value& preset)
{
    return QByteArray::fromStdString(ZRJson::styled(preset));
}

void removeUnsetCabinet(Json::Value& preset)
{
    if (!preset.isObject() || !preset.isMember("fxc") || !preset["fxc"].isObject())
        return;
    Json::Value& fxc = preset["fxc"];
    for (const std::string& position : fxc.getMemberNames()) {
        Json::Value& block = fxc[position];
        if (!block.isObject() || !block.isMember("fx") || !block["fx"].isObject())
            continue;
        Json::Value& fx = block["fx"];
        const Json::Value* cabinet = member(fx, "CABINET");
        // Only an integer -1 counts; -1.0 is a real and stays.
        if (cabinet && cabinet->type() == Json::intValue && cabinet->asInt64() == -1)
            fx.removeMember("CABINET");
    }
}

} // namespace ZRPresetFile
