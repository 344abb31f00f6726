#include "zrjson.h"

#include <exception>
#include <memory>
#include <sstream>

namespace ZRJson {
namespace {

// True when some object key holds a NUL character. Such a key cannot be written
// back (the styled writer ends keys at the NUL, merging them with others), so a
// text that holds one is refused rather than saved into a file that will not read.
bool hasNulKey(const Json::Value& value)
{
    if (value.isObject()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            const std::string key = it.name();
            if (key.find('\0') != std::string::npos || hasNulKey(*it))
                return true;
        }
    } else if (value.isArray()) {
        for (const Json::Value& item : value)
            if (hasNulKey(item))
                return true;
    }
    return false;
}

} // namespace

bool parseComplete(const std::string& text, Json::Value& out, bool allowComments, std::string* error)
{
    return parseComplete(QByteArray::fromRawData(text.data(), int(text.size())), out, allowComments, error);
}

bool parseComplete(const QByteArray& text, Json::Value& out, bool allowComments, std::string* error)
{
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    builder["allowComments"] = allowComments;
    builder["failIfExtra"] = true;
    builder["rejectDupKeys"] = false;
    builder["stackLimit"] = kMaxDepth;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    Json::Value value;
    const char* begin = text.constData();
    bool ok = false;
    // jsoncpp reports nesting past its stack limit by throwing, not by a failed parse.
    try {
        ok = reader->parse(begin, begin + text.size(), &value, &errors);
    } catch (const std::exception& e) {
        ok = false;
        errors = e.what();
    }
    if (ok && hasNulKey(value)) {
        ok = false;
        errors = "an object key holds a NUL character";
    }
    if (error)
        *error = errors;
    if (ok)
        out.swap(value);
    return ok;
}

std::string compact(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["commentStyle"] = "None";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value);
}

std::string styled(const Json::Value& value)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Json::StyledWriter writer;
    return writer.write(value);
#pragma GCC diagnostic pop
}

} // namespace ZRJson
