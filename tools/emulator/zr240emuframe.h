#pragma once
// Frame codec of the emulated device: the checksummed frames it reads from the
// host and the frames it writes back. Written apart from the application's own
// frame code on purpose, so a fault in one is not mirrored in the other.
#include <QByteArray>
#include <QVector>
#include <cstdint>

namespace ZREmu {

enum FrameCommand : uint8_t {
    HostAck = 0x02,
    AccessoryAck = 0x41,
    AccessoryData = 0x42,
    HostData = 0x43,
};

// Two's complement of the 8-bit sum of `bytes`, so that sum + checksum == 0 (mod 256).
uint8_t frameChecksum(const char* bytes, int count);

// The 9-byte acknowledgement the device sends for a host data frame with id `tid`.
QByteArray buildAccessoryAck(uint16_t tid);

// One device data frame carrying `payload` (any size up to 65529 bytes). The short
// length form is used while the length fits one byte, else a 0 byte and 16 bits.
QByteArray buildAccessoryData(uint16_t tid, const QByteArray& payload);

// Whether the device's `number`th data frame (counted from 1) goes out a second time
// when every `every`th one does (0: none), as after a lost host acknowledgement.
bool sentAgain(int every, quint64 number);

// A host acknowledgement frame (what the host sends for a device data frame); the
// emulator's own tests use it to play the host.
QByteArray buildHostAck(uint16_t tid);
// A host data frame carrying up to 249 message bytes.
QByteArray buildHostData(uint16_t tid, const QByteArray& payload);

// What the reader found in the host's byte stream.
struct HostFrame
{
    enum Kind { Data, Ack, BadChecksum, Junk };
    Kind kind = Junk;
    uint8_t command = 0;
    uint16_t tid = 0;
    QByteArray payload; // message bytes of a data frame (session bytes removed)
    QByteArray raw;     // the whole frame, or the dropped bytes for Junk
};

// Reassembles frames from the host's raw bytes. Bytes that cannot start a frame
// are reported as Junk and skipped up to the next start byte.
class HostFrameReader
{
public:
    // Appends bytes and returns every frame (or junk run) that is now complete.
    QVector<HostFrame> feed(const QByteArray& bytes);
    int buffered() const { return m_buffer.size(); }
    void clear() { m_buffer.clear(); }

private:
    QByteArray m_buffer;
};

} // namespace ZREmu
