#include "zrjson.h"

#include <memory>
#include <sstream>

namespace ZRJson {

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
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    Json::Value value;
    const char* begin = text.constData();
    const bool ok = reader->parse(begin, begin + text.size(), &value, &errors);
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
