// Serial bytes from the device (or from noise on the line) go through the frame
// layer. Whatever arrives, in whatever pieces, the message bytes it hands on
// must not depend on how the bytes were split (a header whose end is awaited is
// given up by what lies behind it, never by where a read ended), and every frame
// it queues in answer must carry a valid checksum.
#include "pseudoiapcommunicator.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

QByteArray drain(PseudoiAPCommunicator& link)
{
    QByteArray out;
    char buffer[97]; // an odd size, so reads end mid-frame
    while (link.hasData()) {
        const int n = link.read(buffer, int(sizeof buffer));
        if (n <= 0 || n > int(sizeof buffer))
            abort();
        out.append(buffer, n);
    }
    return out;
}

// Every queued frame starts with 0x55 and sums to zero from its length on.
void checkQueuedFrames(PseudoiAPCommunicator& link)
{
    char frame[70000];
    while (int length = link.headLength()) {
        if (link.nextTransmit(frame, int(sizeof frame)) != length)
            abort();
        const auto* bytes = reinterpret_cast<const uint8_t*>(frame);
        if (length < 3 || bytes[0] != 0x55)
            abort();
        if (PseudoiAPCommunicator::calciAPCheckSum(bytes, 1, length) != 0)
            abort();
    }
}

// A data frame as the device sends it: 55, length, lingo 00, command 42, id, session, bytes, checksum.
QByteArray deviceFrame(uint16_t tid, const QByteArray& bytes)
{
    QByteArray frame;
    frame.append(char(0x55));
    frame.append(char(bytes.size() + 6));
    frame.append(char(PseudoiAPCommunicator::GeneralLingo));
    frame.append(char(PseudoiAPCommunicator::AccessoryDataTransfer));
    frame.append(char(tid >> 8));
    frame.append(char(tid & 0xFF));
    frame.append(char(0));
    frame.append(char(0));
    frame.append(bytes);
    const auto* raw = reinterpret_cast<const uint8_t*>(frame.constData());
    frame.append(char(PseudoiAPCommunicator::calciAPCheckSum(raw, 1, frame.size())));
    return frame;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte sets the piece size of the second feed.
    const int piece = 1 + data[0] % 64;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const int count = int(size - 1);

    PseudoiAPCommunicator whole;
    whole.receive(bytes, count);
    const QByteArray wholePayload = drain(whole);
    checkQueuedFrames(whole);

    PseudoiAPCommunicator pieces;
    QByteArray piecePayload;
    for (int at = 0; at < count; at += piece) {
        pieces.receive(bytes + at, qMin(piece, count - at));
        piecePayload += drain(pieces);
    }
    checkQueuedFrames(pieces);
    if (piecePayload != wholePayload)
        abort();

    // The payload framed as the device frames it reads back as the same bytes, behind
    // a broken header claiming 16383 bytes and with the first frame sent twice (a
    // lost acknowledgement): unless a piece of it holds a frame of its own, which
    // makes the frame around it a broken header too. Ids never hold a start byte.
    bool holdsAFrame = false;
    PseudoiAPCommunicator receiver;
    const QByteArray junk = QByteArray::fromHex("55003FFF004200000000");
    receiver.receive(junk.constData(), junk.size());
    for (int at = 0, index = 0; at < wholePayload.size(); at += 249, ++index) {
        const QByteArray piece = wholePayload.mid(at, 249);
        const QByteArray frame = deviceFrame(uint16_t(index % 2 + 1), piece);
        PseudoiAPCommunicator alone;
        alone.receive(frame.constData(), frame.size());
        holdsAFrame = holdsAFrame || drain(alone) != piece;
        receiver.receive(frame.constData(), frame.size());
        if (index == 0)
            receiver.receive(frame.constData(), frame.size());
    }
    if (!holdsAFrame && drain(receiver) != wholePayload)
        abort();
    checkQueuedFrames(receiver);
    return 0;
}
