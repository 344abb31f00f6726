#pragma once
// The preset object as files carry it: the shape every stored preset must have,
// the single-preset file ("*.zr240p") text, and the clean-up applied before a
// preset read from a file goes to the device.
#include <json/json.h>

#include <QByteArray>
#include <QString>

namespace ZRPresetFile {

// Largest single-preset file we read; real presets are a few KiB.
constexpr qint64 kMaxPresetFileBytes = 1024 * 1024;

// True when `preset` is an object with a "name" string, "PRS LEVL" and "FACTMODIFY"
// integers where present (the device may keep a preset without either), an "fxc"
// object whose members are "0".."9", each a block in the nested form ("fx" object
// with a "name" string) or the flat form ("name" string beside the parameters), and
// a "ctrls" object. An empty chain and missing
// controllers may be null, as the preset writer puts them.
bool hasPresetShape(const Json::Value& preset);

// Reads one preset text: within the size cap, parsed completely (comments
// allowed) and of the preset shape. On failure returns false and leaves a
// reason for the log in `why`.
bool parsePresetText(const QByteArray& text, Json::Value& preset, QString* why = nullptr);

// The file's bytes for a preset: jsoncpp's indented text, ending with a line break.
QByteArray presetFileText(const Json::Value& preset);

// Removes "CABINET": -1 from every nested block's "fx" object, so that an
// amplifier saved without a cabinet reaches the device with no cabinet at all.
void removeUnsetCabinet(Json::Value& preset);

} // namespace ZRPresetFile
