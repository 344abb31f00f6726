#pragma once
// One device message: a JSON array [verb, serial, ...]. A request carries a
// property path and value, a reply the serial of the request it answers in
// item 2 and its payload in item 3, a notification a path and a value.
//
// The pure rules of the message text live here too, apart from any port or
// thread: how a message becomes wire bytes, how one message is cut out of the
// received byte stream, and how a verb is classified.
#include <json/json.h>

#include <QByteArray>
#include <QMap>
#include <QString>

class TBQMessage : public Json::Value
{
public:
    enum MessageType { Request = 0, Reply = 1, Notification = 2, Unknown = 3 };

    TBQMessage() = default;
    TBQMessage(const Json::Value& value) : Json::Value(value) {}
    TBQMessage(Json::Value&& value) : Json::Value(std::move(value)) {}
    using Json::Value::operator=;

    // Stamps item 1 with the next message serial.
    void PrepareToWrite();
    // Serialises the message and hands the bytes to the frame layer.
    void Write();
    // Takes the first `length` bytes of the message layer's receive buffer and
    // parses them; the caller owns the result.
    static TBQMessage* FromCommunicator(int length);

    MessageType GetType() const;

    static void BuildCommandToMessageTypeMap();
    static MessageType TypeOfVerb(const std::string& verb);

    // The bytes that go on the wire for `value`: compact UTF-8 JSON without a
    // trailing newline. Only the data item of a "wf" block turns each escaped
    // backslash-u-HHHH into the two raw bytes HH HH; every other message goes
    // out exactly as written, so no outside text can put raw bytes on the wire.
    static QByteArray WireBytes(const Json::Value& value);
    // The raw-byte conversion itself, over one serialised JSON string.
    static QByteArray ConvertRawByteEscapes(const std::string& serialised);

    // Parses one received message. A text that is not one complete JSON
    // value gives false and leaves `out` holding the text as a string.
    static bool Parse(const QByteArray& text, TBQMessage& out);

    // A reply the parser refused for its nesting alone (deeper than the JSON depth
    // limit) still names the request it answers: true and `answers` set when `text`
    // is nested that deep and begins [reply verb, serial, serial of the request, ...].
    // Nothing past those three items is read.
    static bool ReadTooDeepReplyHead(const QByteArray& text, uint32_t* answers);

    static QMap<std::string, MessageType> commandToMessageTypeMap;
};

// Cuts one bracket-balanced message out of a growing byte stream. Brackets
// inside JSON strings (with backslash escapes) do not count; bytes before the
// first "[" belong to the message. The scan resumes where it stopped, so a
// long message arriving in chunks is scanned once.
class TBQMessageCutter
{
public:
    // Length of the first complete message in `buffer`, or 0. `buffer` must
    // only have grown at its end since the last call (or since reset()); once a
    // message is found, its length is returned until reset().
    int nextMessageSize(const QByteArray& buffer);
    // The same over `size` bytes at `data`: the unread part of a buffer whose front is
    // consumed by advancing a position rather than by moving the rest.
    int nextMessageSize(const char* data, int size);
    // Forget the scan, after the buffer's front was removed or the buffer cleared.
    void reset();

private:
    int m_found = 0; // length of the message found, until reset()
    int m_scanned = 0;
    int m_opens = 0;
    int m_closes = 0;
    bool m_inString = false;
    bool m_escape = false;
};
