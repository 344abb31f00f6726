// Everything the device sends passes the frame layer and the message cut.
// Arbitrary serial bytes, in arbitrary read sizes, must never crash or read
// outside a frame; every message cut out must lie inside the received text,
// and a cut message that reads completely must write back to text that reads
// as the same message.
#include "pseudoiapcommunicator.h"
#include "tbqmessage.h"
#include "zrjson.h"

#include <QtGlobal>

#include <cstdint>
#include <cstdlib>

// Resynchronising logs a line per bad byte; the fuzzer would spend its time printing.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the read size, as a port delivers bytes in chunks.
    const int chunk = 1 + data[0] % 64;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const int count = int(size - 1);

    PseudoiAPCommunicator frames;
    QByteArray text;
    char buffer[512];
    for (int pos = 0; pos < count; pos += chunk) {
        frames.receive(bytes + pos, qMin(chunk, count - pos));
        while (int n = frames.read(buffer, int(sizeof buffer)))
            text.append(buffer, n);
        // Every acknowledgement queued is a whole 9-byte frame.
        while (int length = frames.headLength()) {
            if (length != 9 || frames.nextTransmit(buffer, int(sizeof buffer)) != 9)
                abort();
        }
    }
    if (text.size() > count)
        abort();

    TBQMessageCutter cutter;
    while (int length = cutter.nextMessageSize(text)) {
        if (length > text.size())
            abort();
        TBQMessage message;
        const bool complete = TBQMessage::Parse(text.left(length), message);
        text.remove(0, length);
        cutter.reset();
        (void)message.GetType();
        if (!complete)
            continue;
        Json::Value reread;
        if (!ZRJson::parseComplete(TBQMessage::WireBytes(message), reread))
            abort();
        if (message.GetType() != TBQMessage(reread).GetType())
            abort();
    }
    return 0;
}
