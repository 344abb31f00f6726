/*
 * Classifies messages by their verb, turns JSON values into wire bytes and back, and finds where
 * each message ends in a stream of received bytes. The cutter works on raw bytes and keeps its
 * scan state between calls, so a message may arrive in pieces. A cut text then goes through
 * Parse(), and GetType() reads the verb from item 0 of the result. For a reply nested too deeply
 * to parse, ReadTooDeepReplyHead() reads the leading items by hand, so the request it answers can
 * still be identified. The verb table is shared by all messages and is filled on the first lookup.
 */
#include "tbqmessage.h"

#include "zrjson.h"

#include <cctype>
#include <mutex>

QMap<std::string, TBQMessage::MessageType> TBQMessage::commandToMessageTypeMap;

namespace {
std::once_flag g_mapOnce;

// Returns 0 to 15, or -1 for a character that is no hex digit, so callers must test the sign
// before combining digits.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

void TBQMessage::BuildCommandToMessageTypeMap()
{
    // Lookups may come from several threads. The once flag makes late callers wait until the table
    // is full, and after that this code only reads it.
    std::call_once(g_mapOnce, [] {
        static const char* const requests[] = {"mc", "moveComp", "rc", "reqComp", "rp",
                                               "reqProp", "sp", "setProp", "sbs", "subscribe"};
        static const char* const replies[] = {"ack", "nack", "rcr", "reqCompReply", "rpr", "reqPropReply"};
        static const char* const notifications[] = {"np", "notifyProp", "compMoved", "cm", "ndc",
                                                    "nac", "notifyDeleteComp", "nsc", "notifyShuffleComp",
                                                    "rsync"};
        for (const char* verb : requests)
            commandToMessageTypeMap.insert(verb, Request);
        for (const char* verb : replies)
            commandToMessageTypeMap.insert(verb, Reply);
        for (const char* verb : notifications)
            commandToMessageTypeMap.insert(verb, Notification);
    });
}

TBQMessage::MessageType TBQMessage::TypeOfVerb(const std::string& verb)
{
    BuildCommandToMessageTypeMap();
    return commandToMessageTypeMap.value(verb, Unknown);
}

TBQMessage::MessageType TBQMessage::GetType() const
{
    // The order matters: item 0 may be read only once the value is known to be a non-empty array.
    if (!isArray() || empty() || !(*this)[0].isString())
        return Unknown;
    return TypeOfVerb((*this)[0].asString());
}

QByteArray TBQMessage::ConvertRawByteEscapes(const std::string& serialised)
{
    QByteArray out;
    out.reserve(int(serialised.size() / 3 + 8));
    const size_t n = serialised.size();
    size_t i = 0;
    while (i < n) {
        const char c = serialised[i];
        if (c != '\\' || i + 1 >= n) {
            out.append(c);
            ++i;
            continue;
        }
        // An escaped backslash followed by u and four hex digits: two raw bytes.
        if (serialised[i + 1] == '\\' && i + 6 < n && serialised[i + 2] == 'u') {
            const int h1 = hexValue(serialised[i + 3]);
            const int h2 = hexValue(serialised[i + 4]);
            const int h3 = hexValue(serialised[i + 5]);
            const int h4 = hexValue(serialised[i + 6]);
            if (h1 >= 0 && h2 >= 0 && h3 >= 0 && h4 >= 0) {
                out.append(char(h1 * 16 + h2));
                out.append(char(h3 * 16 + h4));
                i += 7;
                continue;
            }
        }
        // Any other escape pair is copied whole, so its second character is
        // never mistaken for the start of another escape.
        out.append(c);
        out.append(serialised[i + 1]);
        i += 2;
    }
    return out;
}

QByteArray TBQMessage::WireBytes(const Json::Value& value)
{
    // Counted from 0, so a block needs at least five items before its data is converted; shorter
    // ones take the plain path.
    constexpr Json::ArrayIndex kDataItem = 4;
    const bool firmwareBlock = value.isArray() && value.size() > kDataItem && value[0].isString()
                               && value[0].asString() == "wf" && value[kDataItem].isString();
    if (!firmwareBlock) {
        const std::string text = ZRJson::compact(value);
        return QByteArray(text.data(), int(text.size()));
    }
    // The compact writer puts items side by side with a bare comma, so the
    // block can be assembled item by item with only its data item converted.
    QByteArray out("[");
    for (Json::ArrayIndex i = 0; i < value.size(); ++i) {
        if (i > 0)
            out.append(',');
        const std::string item = ZRJson::compact(value[i]);
        if (i == kDataItem)
            out.append(ConvertRawByteEscapes(item));
        else
            out.append(item.data(), int(item.size()));
    }
    out.append(']');
    return out;
}

bool TBQMessage::Parse(const QByteArray& text, TBQMessage& out)
{
    Json::Value value;
    if (ZRJson::parseComplete(text, value)) {
        // The cast assigns just the JSON part of the message and leaves whatever else the object
        // holds untouched.
        static_cast<Json::Value&>(out) = std::move(value);
        return true;
    }
    // Text that does not parse is kept whole as a JSON string. It can still be inspected, and
    // GetType() reports Unknown because it is no array.
    static_cast<Json::Value&>(out) = Json::Value(std::string(text.constData(), size_t(text.size())));
    return false;
}

namespace {
// The deepest nesting of arrays and objects in a JSON text; brackets inside strings do not count.
int nestingDepth(const QByteArray& text)
{
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escape = false;
    for (const char c : text) {
        if (inString) {
            if (escape)
                escape = false;
            else if (c == '\\')
                escape = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = qMax(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

// Reads an unsigned integer item and the comma after it.
bool readSerialItem(const char*& at, const char* end, uint32_t* value)
{
    while (at < end && std::isspace(uchar(*at)))
        ++at;
    const char* digits = at;
    uint64_t number = 0;
    // Ten digits are enough for any 32-bit value and cannot overflow the 64-bit sum. With an
    // eleventh digit the loop stops early and the comma test below refuses the item.
    while (at < end && *at >= '0' && *at <= '9' && at - digits < 10)
        number = number * 10 + uint64_t(*at++ - '0');
    // No digit at all, as with a minus sign, is refused. 4294967295 passes and 4294967296 does
    // not.
    if (at == digits || number > 0xFFFFFFFFu)
        return false;
    while (at < end && std::isspace(uchar(*at)))
        ++at;
    if (at == end || *at != ',')
        return false;
    ++at;
    *value = uint32_t(number);
    return true;
}
} // namespace

// Walks the head of the text without building a JSON value. For ["ack",7,12,[[... it checks that
// ack is a reply verb, reads past 7 and stores 12 in `answers`. Both numbers must be followed by a
// comma. On false, `answers` is left unwritten.
bool TBQMessage::ReadTooDeepReplyHead(const QByteArray& text, uint32_t* answers)
{
    if (nestingDepth(text) < ZRJson::kMaxDepth)
        return false; // refused for another reason: nothing in it can be trusted
    const char* at = text.constData();
    const char* end = at + text.size();
    // A cut text can carry stray bytes ahead of its opening bracket, because the cutter counts
    // sizes from the start of the buffer.
    while (at < end && *at != '[')
        ++at;
    if (at == end)
        return false;
    ++at;
    while (at < end && std::isspace(uchar(*at)))
        ++at;
    if (at == end || *at != '"')
        return false;
    const char* verb = ++at;
    while (at < end && std::isalpha(uchar(*at)))
        ++at;
    if (at == end || *at != '"' || at == verb)
        return false;
    if (TypeOfVerb(std::string(verb, size_t(at - verb))) != Reply)
        return false;
    ++at;
    while (at < end && std::isspace(uchar(*at)))
        ++at;
    if (at == end || *at != ',')
        return false;
    ++at;
    uint32_t serial = 0;
    return readSerialItem(at, end, &serial) && readSerialItem(at, end, answers);
}

int TBQMessageCutter::nextMessageSize(const QByteArray& buffer)
{
    return nextMessageSize(buffer.constData(), buffer.size());
}

// Returns the length from the start of `data` through the bracket that closes the first message,
// or 0 while it is incomplete. For x]["a]"] the first closing bracket is skipped, the one inside
// the string is ignored, and the result is 8. Between calls the same bytes must stay in front and
// new ones may only be appended.
int TBQMessageCutter::nextMessageSize(const char* data, int size)
{
    // A found size is repeated until reset(), so the state must be cleared once those bytes are
    // removed; otherwise the old length would be applied to the next message.
    if (m_found > 0)
        return m_found;
    for (int i = m_scanned; i < size; ++i) {
        const char c = data[i];
        if (m_inString) {
            // The character after a backslash is passed over, so an escaped quote does not end the
            // string.
            if (m_escape)
                m_escape = false;
            else if (c == '\\')
                m_escape = true;
            else if (c == '"')
                m_inString = false;
            continue;
        }
        if (c == '[') {
            ++m_opens;
        } else if (c == ']') {
            if (m_opens == 0)
                continue; // a bracket before any message opens (the rest of a dropped one)
            ++m_closes;
        } else if (c == '"' && m_opens > 0) {
            // Strings only start inside the array: a stray quote in the bytes
            // before a message must not swallow the message.
            m_inString = true;
            continue;
        } else {
            continue;
        }
        if (m_opens > 0 && m_opens == m_closes) {
            m_scanned = i + 1;
            m_found = i + 1;
            return m_found;
        }
    }
    // The next call resumes here with the bracket counts and string state intact, so a long
    // message arriving in small pieces is not scanned again from its start.
    m_scanned = size;
    return 0;
}

void TBQMessageCutter::reset()
{
    *this = TBQMessageCutter();
}
