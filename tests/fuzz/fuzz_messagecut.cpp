// The message layer cuts one bracket-balanced JSON array at a time out of the
// received text and parses it. The cut must not depend on how the text grew,
// never reach past the buffer, and parsing the cut text must never crash.
#include "tbqmessage.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int piece = 1 + data[0] % 32;
    const QByteArray text(reinterpret_cast<const char*>(data + 1), int(size - 1));

    TBQMessageCutter whole;
    const int found = whole.nextMessageSize(text);
    if (found < 0 || found > text.size())
        abort();

    // Fed as it arrives, piece by piece: the same cut as soon as it is complete.
    TBQMessageCutter growing;
    QByteArray buffer;
    int grown = 0;
    for (int at = 0; at < text.size() && grown == 0; at += piece) {
        buffer += text.mid(at, piece);
        grown = growing.nextMessageSize(buffer);
    }
    if (grown != found)
        abort();

    // Cutting message after message consumes the text front to back.
    QByteArray rest = text;
    TBQMessageCutter cutter;
    while (int length = cutter.nextMessageSize(rest)) {
        if (length > rest.size())
            abort();
        TBQMessage message;
        if (TBQMessage::Parse(rest.left(length), message)) {
            (void)message.GetType();
            (void)TBQMessage::WireBytes(message);
        }
        rest.remove(0, length);
        cutter.reset();
    }

    // The raw-byte escape conversion of block writes takes any string.
    const QByteArray converted = TBQMessage::ConvertRawByteEscapes(text.toStdString());
    if (converted.size() > text.size())
        abort();
    return 0;
}
