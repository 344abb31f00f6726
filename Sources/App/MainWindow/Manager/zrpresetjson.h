#pragma once
// The preset object: reading it into the edit-buffer model and writing it back.
// Pure logic over jsoncpp values and the records; the catalogue completes the blocks.
#include <json/value.h>

#include <QSharedPointer>
#include <QString>

class ZRDeviceData;
struct stAmpPedalData;

namespace ZRPresetJson {

struct ReadResult
{
    bool hadChain = false;                   // the object had an "fxc" object
    QSharedPointer<stAmpPedalData> amplifier; // the chain's amplifier known to the catalogue, else null
};

// Adds the preset object's name, level, FACTMODIFY, controllers and chain to `model`
// (which the caller has reset). Every member is type-checked; members of the wrong
// kind are skipped. Chain members other than "0".."9" and blocks that are not objects
// are skipped; controller links that name no block of the chain count as no link.
ReadResult read(const Json::Value& preset, ZRDeviceData& model);

// The controllers of a "ctrls" object into the model's links, slots and values.
void readControllers(const Json::Value& ctrls, ZRDeviceData& model);

// The preset object of `source`: "name", "PRS LEVL", "FACTMODIFY", "fxc" (null for an
// empty chain) and "ctrls" verbatim. The level and FACTMODIFY are left out when the
// object read had none and no value was set since.
Json::Value write(const ZRDeviceData& source);

// One block object as the device takes it: nested ("ENABLE" beside "fx"), or flat with
// every member beside "name" (the form of "eq.EQ" and "vol.VOLUME").
Json::Value blockObject(const stAmpPedalData& record, bool flat);

// Reads a JSON integer that fits an int; false for anything else.
bool readInt(const Json::Value& value, int& out);
// A member of an object, or null when `object` is not an object or lacks it.
const Json::Value& member(const Json::Value& object, const char* name);

} // namespace ZRPresetJson
