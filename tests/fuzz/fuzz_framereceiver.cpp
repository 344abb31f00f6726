// Serial bytes from the device (or from noise on the line) go through the frame
// layer. Whatever arrives, in whatever pieces, the message bytes it hands on
// must not depend on how the bytes were split (a header whose end is awaited is
// given up by what lies behind it, never by where a read ended), and every frame
// it queues in answer must carry a valid checksum. Then the same bytes framed as
// the device frames them, behind a broken header and up to 8 bytes of junk, read
// back whole.
//
// Input: one byte for the piece size, one for the junk's length (modulo 9), the
// junk, then the bytes.
#include "pseudoiapcommunicator.h"
#include "zrcommconstants.h"

#include <QByteArrayList>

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

// Whether a frame that passes its checksum starts before `limit`: the layer cannot
// tell such junk from a real frame, and takes it whatever it swallows behind.
bool passingFrameStartsBefore(const QByteArray& line, int limit)
{
    const auto* b = reinterpret_cast<const uint8_t*>(line.constData());
    const int size = line.size();
    for (int at = 0; at < limit && at < size; ++at) {
        if (b[at] != 0x55 || size - at < 2)
            continue;
        int length = b[at + 1];
        int lingo = at + 2;
        if (length == 0) {
            if (size - at < 4)
                continue;
            length = (b[at + 2] << 8) | b[at + 3];
            lingo = at + 4;
        }
        if (length > ZR::kFrameMaxLength || size - lingo < 2 || b[lingo] != 0x00)
            continue;
        const uint8_t command = b[lingo + 1];
        if ((command != 0x41 || length < 4) && (command != 0x42 || length < 6))
            continue;
        const int end = lingo + length + 1;
        if (end <= size && PseudoiAPCommunicator::calciAPCheckSum(b, at + 1, end) == 0)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // The first byte sets the piece size of the second feed, the second the length
    // of the junk right before the framed bytes.
    const int piece = 1 + data[0] % 64;
    const int prefixLength = qMin(int(data[1] % 9), int(size - 2));
    const QByteArray prefix(reinterpret_cast<const char*>(data + 2), prefixLength);
    const char* bytes = reinterpret_cast<const char*>(data + 2 + prefixLength);
    const int count = int(size - 2) - prefixLength;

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
    // a broken header claiming 16383 bytes and the junk, with the last of two or
    // more frames sent twice (a lost acknowledgement): unless a piece of it holds a frame of its own,
    // which makes the frame around it a broken header too, or a frame that passes
    // its checksum starts in the header or the junk. Ids never hold a start byte.
    bool holdsAFrame = false;
    QByteArrayList reads{QByteArray::fromHex("55003FFF004200000000"), prefix};
    const int junkEnd = reads[0].size() + prefix.size();
    for (int at = 0, index = 0; at < wholePayload.size(); at += 249, ++index) {
        const QByteArray piece = wholePayload.mid(at, 249);
        const QByteArray frame = deviceFrame(uint16_t(index % 2 + 1), piece);
        PseudoiAPCommunicator alone;
        alone.receive(frame.constData(), frame.size());
        holdsAFrame = holdsAFrame || drain(alone) != piece;
        reads << frame;
        if (index > 0 && at + 249 >= wholePayload.size())
            reads << frame;
    }
    const QByteArray line = reads.join();
    holdsAFrame = holdsAFrame || passingFrameStartsBefore(line, junkEnd);
    PseudoiAPCommunicator receiver;
    for (const QByteArray& read : reads)
        receiver.receive(read.constData(), read.size());
    if (!holdsAFrame && drain(receiver) != wholePayload)
        abort();
    checkQueuedFrames(receiver);
    return 0;
}
