#pragma once
// Message layer of the emulated device: cuts the host's message bytes into JSON
// arrays and writes the device's own messages as compact UTF-8 text.
#include <json/json.h>

#include <QByteArray>
#include <QVector>
#include <string>

namespace ZREmu {

struct HostText
{
    enum Kind { Message, Garbled, Junk };
    Kind kind = Junk;
    QByteArray raw;      // the bytes as they came (for a "wf" message: without its data)
    Json::Value value;   // the parsed array (Message only)
    QByteArray blockData; // raw bytes of a "wf" block
    std::string error;   // parser complaint for Garbled
};

// Splits the host's continuous message byte stream. The host writes the bytes of a
// "wf" block raw inside its data string, so such a message is read by its byte count
// and not by JSON rules; every other message is one JSON array, scanned with string
// awareness so brackets inside names do not end it early.
class HostMessageSplitter
{
public:
    static constexpr int kMaxMessage = 1 << 20;

    QVector<HostText> feed(const QByteArray& bytes);
    void clear() { m_buffer.clear(); }
    int buffered() const { return m_buffer.size(); }

private:
    // Length of the "wf" message at the buffer's start: >0 complete, 0 need more, -1 not wf.
    int wfLength(qint64* count, int* dataStart) const;
    int jsonLength() const; // >0 complete, 0 need more, -1 broken (no end in sight)

    QByteArray m_buffer;
};

// Compact JSON text of a device message: no blanks, no newline, non-ASCII as UTF-8.
QByteArray compactJson(const Json::Value& value);
// Strict parse of one JSON text; false (and `error`) when it is not exactly one value.
bool parseJson(const QByteArray& text, Json::Value& out, std::string* error = nullptr);

} // namespace ZREmu
