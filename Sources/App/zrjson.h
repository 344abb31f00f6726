#pragma once
// The one place that reads and writes JSON text with jsoncpp, so every device
// message, preset file and database text is produced and parsed the same way.
#include <json/json.h>

#include <QByteArray>
#include <string>

namespace ZRJson {
// Deepest nesting of arrays and objects a text may hold. Device messages, preset
// files and stored rows nest a handful of levels; anything deeper is refused.
inline constexpr int kMaxDepth = 64;

// Parses a whole text: true only when it holds one JSON value and nothing but
// blanks after it. Comments are accepted when `allowComments` is set. An object
// key holding a NUL character is refused: it could not be written back. Text
// nested deeper than kMaxDepth is refused; no text makes it throw.
bool parseComplete(const std::string& text, Json::Value& out, bool allowComments = false, std::string* error = nullptr);
bool parseComplete(const QByteArray& text, Json::Value& out, bool allowComments = false, std::string* error = nullptr);

// Compact text for device messages: no blanks, no trailing newline, non-ASCII as UTF-8 bytes.
std::string compact(const Json::Value& value);
// Indented text for preset files and the database (jsoncpp's styled writer).
std::string styled(const Json::Value& value);
} // namespace ZRJson
