/*
 * Turns a continuous byte stream into separate host texts and converts between JSON text and
 * values. Each feed appends to one buffer, then cuts texts off its front until what remains is
 * empty or incomplete; that remainder waits for the next call. A text starting with a bracket is
 * first tried as a counted "wf" block and, failing that, scanned as ordinary JSON. Bytes that fit
 * neither come out marked as junk, so the stream keeps moving.
 */
#include "zr240emumessage.h"

#include <memory>

namespace ZREmu {

namespace {
const QByteArray kWfPrefix = QByteArrayLiteral("[\"wf\",");

// Reads an optionally signed decimal integer at `pos`; returns the index after it, or -1.
int readInteger(const QByteArray& b, int pos, qint64* value, bool* incomplete)
{
    int i = pos;
    bool negative = false;
    if (i < b.size() && b[i] == '-') {
        negative = true;
        ++i;
    }
    const int digitsStart = i;
    qint64 v = 0;
    while (i < b.size() && b[i] >= '0' && b[i] <= '9') {
        v = v * 10 + (b[i] - '0');
        // Stopping at 2^40 keeps the next multiplication by ten well inside 64 bits, however many
        // digits arrive.
        if (v > (qint64(1) << 40))
            return -1;
        ++i;
    }
    // Digits that touch the buffer's end may continue in the next chunk: "12" could still become
    // "123".
    if (i == b.size()) {
        *incomplete = true;
        return -1;
    }
    if (i == digitsStart)
        return -1;
    *value = negative ? -v : v;
    return i;
}
} // namespace

int HostMessageSplitter::wfLength(qint64* count, int* dataStart) const
{
    // Comparing only the bytes present lets a partial `["w` wait for more, while `["x` is handed
    // to the JSON scan at once.
    const int prefix = qMin(m_buffer.size(), kWfPrefix.size());
    if (m_buffer.left(prefix) != kWfPrefix.left(prefix))
        return -1;
    if (m_buffer.size() < kWfPrefix.size())
        return 0;
    int pos = kWfPrefix.size();
    qint64 serial = 0, address = 0, length = 0;
    bool incomplete = false;
    for (qint64* field : {&serial, &address, &length}) {
        pos = readInteger(m_buffer, pos, field, &incomplete);
        if (pos < 0)
            return incomplete ? 0 : -1;
        if (pos >= m_buffer.size())
            return 0;
        if (m_buffer[pos] != ',')
            return -1;
        ++pos;
    }
    if (pos >= m_buffer.size())
        return 0;
    if (m_buffer[pos] != '"' || length < 0 || length > kMaxMessage)
        return -1;
    ++pos;
    *count = length;
    *dataStart = pos;
    // For `["wf",7,16,3,"abc"]` the data starts at 14, so end is 14 + 3 + 2 = 19, the full message
    // length.
    const qint64 end = pos + length + 2; // data, closing quote, closing bracket
    if (m_buffer.size() < end)
        return 0;
    if (m_buffer[int(pos + length)] != '"' || m_buffer[int(pos + length + 1)] != ']')
        return -1;
    return int(end);
}

int HostMessageSplitter::jsonLength() const
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (int i = 0; i < m_buffer.size(); ++i) {
        const char c = m_buffer[i];
        // Inside a string only an unescaped quote matters; the escape flag lasts one byte, so
        // `\\"` closes the string but `\"` does not.
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if (c == ']' || c == '}') {
            // Both bracket kinds share one depth, so `[}` also ends here and is left for the
            // parser to reject.
            if (--depth == 0)
                return i + 1;
            if (depth < 0)
                return i + 1;
        }
    }
    // The limit applies only when no end was found, and stops an unclosed array from growing the
    // buffer forever.
    return m_buffer.size() > kMaxMessage ? -1 : 0;
}

QVector<HostText> HostMessageSplitter::feed(const QByteArray& bytes)
{
    m_buffer.append(bytes);
    QVector<HostText> out;
    for (;;) {
        // Bytes before an opening bracket (the host's resync run of "]" among them)
        // belong to no message.
        int open = m_buffer.indexOf('[');
        if (open != 0) {
            const int drop = open < 0 ? m_buffer.size() : open;
            if (drop == 0)
                break;
            HostText junk;
            junk.kind = HostText::Junk;
            junk.raw = m_buffer.left(drop);
            out.append(junk);
            m_buffer.remove(0, drop);
            continue;
        }
        qint64 count = 0;
        int dataStart = 0;
        int length = wfLength(&count, &dataStart);
        if (length > 0) {
            HostText msg;
            // The header is closed with an empty string, giving `["wf",7,16,3,""]`, so the parser
            // never sees the raw block bytes.
            msg.raw = m_buffer.left(dataStart) + "\"]";
            msg.blockData = m_buffer.mid(dataStart, int(count));
            if (parseJson(msg.raw, msg.value, &msg.error)) {
                msg.kind = HostText::Message;
                // Index 4 is the empty data string; passing an explicit size keeps zero bytes in
                // the block.
                msg.value[4] = Json::Value(std::string(msg.blockData.constData(), size_t(msg.blockData.size())));
            } else {
                msg.kind = HostText::Garbled;
            }
            out.append(msg);
            m_buffer.remove(0, length);
            continue;
        }
        if (length == 0)
            break;
        length = jsonLength();
        if (length == 0)
            break;
        HostText msg;
        // With no end in sight the whole buffer is given up; the next pass finds it empty and
        // leaves the loop.
        if (length < 0) {
            msg.kind = HostText::Junk;
            msg.raw = m_buffer;
            m_buffer.clear();
            out.append(msg);
            continue;
        }
        msg.raw = m_buffer.left(length);
        // Removed before parsing, so a garbled array is consumed too and cannot block the texts
        // behind it.
        m_buffer.remove(0, length);
        if (parseJson(msg.raw, msg.value, &msg.error) && msg.value.isArray())
            msg.kind = HostText::Message;
        else
            msg.kind = HostText::Garbled;
        out.append(msg);
    }
    return out;
}

QByteArray compactJson(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    const std::string text = Json::writeString(builder, value);
    return QByteArray(text.data(), int(text.size()));
}

bool parseJson(const QByteArray& text, Json::Value& out, std::string* error)
{
    Json::CharReaderBuilder builder;
    // Strict mode also refuses trailing text and duplicate keys, and accepts only an array or
    // object at the root.
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    builder["allowSpecialFloats"] = false;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errs;
    const bool ok = reader->parse(text.constData(), text.constData() + text.size(), &out, &errs);
    if (!ok && error)
        *error = errs;
    return ok;
}

} // namespace ZREmu
