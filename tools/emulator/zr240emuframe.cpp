/*
 * Packs payloads into checksummed serial frames and cuts the host's byte stream back into them.
 * The builders all end in finishFrame, which wraps a body begun by header, so the length is
 * written before the payload and must count it correctly. HostFrameReader keeps unfinished bytes
 * between calls to feed and checks each whole frame with the same frameChecksum the builders use.
 * Its bytes must arrive in stream order.
 */
#include "zr240emuframe.h"

namespace ZREmu {

namespace {
constexpr uint8_t kStart = 0x55;
constexpr uint8_t kLeadIn = 0xFF;

QByteArray finishFrame(QByteArray body)
{
    // body holds the length field(s) onward; prepend the start byte and append the checksum.
    const uint8_t sum = frameChecksum(body.constData(), body.size());
    QByteArray frame;
    frame.reserve(body.size() + 2);
    frame.append(char(kStart));
    frame.append(body);
    frame.append(char(sum));
    return frame;
}

QByteArray header(uint8_t command, uint16_t tid, int payloadSize)
{
    // An acknowledgement's payload of 2 gives length 6, and with the start, length and checksum
    // bytes a frame of 9.
    const int length = payloadSize + 4; // lingo, command, two id bytes, then payload
    QByteArray body;
    if (length <= 0xFF) {
        body.append(char(length));
    } else {
        // A zero length byte announces the 16-bit form, so length 300 is written as 00 01 2C.
        body.append(char(0));
        body.append(char((length >> 8) & 0xFF));
        body.append(char(length & 0xFF));
    }
    body.append(char(0x00));
    body.append(char(command));
    body.append(char(tid >> 8));
    body.append(char(tid & 0xFF));
    return body;
}

// An acknowledgement names the command it answers.
QByteArray ackFrame(uint8_t command, uint16_t tid, uint8_t acked)
{
    QByteArray body = header(command, tid, 2);
    body.append(char(0x00));
    body.append(char(acked));
    return finishFrame(body);
}

QByteArray dataFrame(uint8_t command, uint16_t tid, const QByteArray& payload)
{
    QByteArray body = header(command, tid, payload.size() + 2);
    body.append(char(0x00));
    body.append(char(0x00));
    body.append(payload);
    return finishFrame(body);
}
} // namespace

uint8_t frameChecksum(const char* bytes, int count)
{
    uint8_t sum = 0;
    for (int i = 0; i < count; ++i)
        sum = uint8_t(sum + uint8_t(bytes[i]));
    // A sum of 0x49 gives 0xB7, and both add up to 0x100; a sum of 0 gives 0x100, which the cast
    // cuts to 0.
    return uint8_t(0x100 - sum);
}

QByteArray buildAccessoryAck(uint16_t tid)
{
    return ackFrame(AccessoryAck, tid, HostData);
}

QByteArray buildAccessoryData(uint16_t tid, const QByteArray& payload)
{
    return dataFrame(AccessoryData, tid, payload);
}

bool sentAgain(int every, quint64 number)
{
    // With every at 3, frames 3, 6 and 9 repeat. Testing every first also keeps the modulo from
    // dividing by zero.
    return every > 0 && number > 0 && number % quint64(every) == 0;
}

QByteArray buildHostAck(uint16_t tid)
{
    return ackFrame(HostAck, tid, AccessoryData);
}

QByteArray buildHostData(uint16_t tid, const QByteArray& payload)
{
    return dataFrame(HostData, tid, payload);
}

QVector<HostFrame> HostFrameReader::feed(const QByteArray& bytes)
{
    m_buffer.append(bytes);
    QVector<HostFrame> out;
    auto junk = [&out](const QByteArray& dropped) {
        if (!out.isEmpty() && out.last().kind == HostFrame::Junk) {
            out.last().raw.append(dropped);
            return;
        }
        HostFrame f;
        f.kind = HostFrame::Junk;
        f.raw = dropped;
        out.append(f);
    };

    for (;;) {
        const auto* b = reinterpret_cast<const uint8_t*>(m_buffer.constData());
        const int n = m_buffer.size();
        if (n == 0)
            break;
        int start = 0;
        // The lead-in is optional, but when it is the only byte here nothing can be decided before
        // the next one arrives.
        if (b[0] == kLeadIn) {
            if (n < 2)
                break;
            start = 1;
        }
        if (b[start] != kStart) {
            // Drop up to the next possible start so one bad byte does not hide a frame.
            int next = 1;
            while (next < n && b[next] != kStart && b[next] != kLeadIn)
                ++next;
            junk(m_buffer.left(next));
            m_buffer.remove(0, next);
            continue;
        }
        if (n < start + 2)
            break;
        int length = b[start + 1];
        int lingoAt = start + 2;
        if (length == 0) {
            if (n < start + 4)
                break;
            length = (b[start + 2] << 8) | b[start + 3];
            lingoAt = start + 4;
        }
        if (length < 4) {
            // Too short to hold lingo, command and id: not a frame.
            junk(m_buffer.left(start + 1));
            m_buffer.remove(0, start + 1);
            continue;
        }
        const int total = lingoAt + length + 1;
        // The buffer stays untouched until the frame is whole; the next call parses it from its
        // start again.
        if (n < total)
            break;
        const uint8_t lingo = b[lingoAt];
        const uint8_t command = b[lingoAt + 1];
        // Only the bytes up to the start byte are dropped, not the claimed length, so a real frame
        // inside the false one is still found.
        if (lingo != 0x00 || (command != HostData && command != HostAck)) {
            junk(m_buffer.left(start + 1));
            m_buffer.remove(0, start + 1);
            continue;
        }
        HostFrame f;
        f.raw = m_buffer.mid(start, total - start);
        f.command = command;
        f.tid = uint16_t((b[lingoAt + 2] << 8) | b[lingoAt + 3]);
        // The sum runs from the length field to the last payload byte, leaving out the lead-in,
        // the start byte and the checksum itself.
        const uint8_t sum = frameChecksum(m_buffer.constData() + start + 1, total - start - 2);
        if (sum != b[total - 1]) {
            f.kind = HostFrame::BadChecksum;
        } else if (command == HostAck) {
            f.kind = HostFrame::Ack;
        } else if (length < 6) {
            f.kind = HostFrame::Junk; // a data frame without room for its session bytes
        } else {
            f.kind = HostFrame::Data;
            f.payload = m_buffer.mid(lingoAt + 6, length - 6);
        }
        out.append(f);
        m_buffer.remove(0, total);
    }
    return out;
}

} // namespace ZREmu
