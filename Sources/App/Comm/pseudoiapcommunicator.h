#pragma once
// The frame layer of the device link. Outgoing message bytes are cut into
// checksummed data frames of at most 249 message bytes; incoming serial bytes
// are reassembled into frames, checked, acknowledged, and their message bytes
// handed on as one continuous stream. It knows nothing of JSON and nothing of
// the port: the serial thread moves the bytes, so the whole class is testable
// on plain byte arrays.
//
// Frame: 55 | length (1 byte, or 00 + 16-bit) | lingo 00 | command | id (16-bit)
//        | payload | checksum. Multi-byte numbers are big-endian; the checksum
// makes the length byte(s) through the last payload byte sum to 0 mod 256.
//
// A header whose frame has not ended is not trusted to hold what follows: it is
// given up as soon as a frame that passes its checksum lies behind it, or once
// the line stayed silent longer than the longest frame takes. Whatever refuses a
// header (its lingo, its command, its length, its checksum), the scan goes on from
// the byte after its start byte: a stray start byte right before a real frame
// never takes that frame's start with it.
#include <QByteArray>
#include <mutex>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <queue>
#include <set>
#include <utility>
#include <vector>

class PseudoiAPCommunicator
{
public:
    enum Lingo : uint8_t { GeneralLingo = 0x00 };
    enum Command : uint8_t {
        HostAck = 0x02,
        AccessoryAck = 0x41,
        AccessoryDataTransfer = 0x42,
        HostDataTransfer = 0x43,
    };

    PseudoiAPCommunicator() = default;
    PseudoiAPCommunicator(const PseudoiAPCommunicator&) = delete;
    PseudoiAPCommunicator& operator=(const PseudoiAPCommunicator&) = delete;

    // Outgoing: stage message bytes, then cut everything staged into frames.
    int write(const char* bytes, int count);
    void flush();
    // Called by flush() once it queued frames, on the flushing thread: lets the
    // thread that sends them sleep until there is something to send.
    using FramesQueuedHook = void (*)();
    void setFramesQueuedHook(FramesQueuedHook hook);

    // Length of the first queued frame, 0 when none is queued.
    int headLength() const;
    // Moves the first queued frame into `buffer` when it fits; returns its size or 0.
    int nextTransmit(char* buffer, int capacity);
    // True while a sent data frame waits for the device's acknowledgement.
    bool waitingForAck() const;
    // Forgets the awaited acknowledgement and the queued frames of messages not
    // yet begun. The rest of a message whose first frame already went out stays
    // queued: the device would otherwise take the next message for the missing
    // end of the cut one.
    void clearWaitingForAck();
    // Back to the state of a fresh link: nothing awaited, queued, staged or
    // buffered. The transaction counter keeps counting.
    void reset();

    // Incoming: raw serial bytes; every complete frame is processed.
    int receive(const char* bytes, int count);
    // Milliseconds on a monotonic clock; the default is the process's own. Tests
    // put theirs in to play the line's silences.
    using Clock = qint64 (*)();
    void setClock(Clock clock);
    // Milliseconds until the frame whose end is awaited is given up, if nothing
    // more arrives before; -1 while no frame is awaited. The serial thread
    // sleeps no longer than that.
    qint64 msUntilStalledFrameExpires() const;
    // Gives up the awaited frame once the line was silent for ZR::kFrameSilenceMs
    // and reads on from the byte after its start.
    void expireStalledFrame();
    bool hasData() const;
    // Moves up to `capacity` message bytes out of the payload buffer. When
    // `frameStarts` is given, it receives the offsets within `buffer` at which a
    // data frame's payload begins (where a new message can begin).
    int read(char* buffer, int capacity, std::vector<int>* frameStarts = nullptr);

    // Queues the acknowledgement of a device data frame.
    void sendAckForTID(uint16_t tid);

    // Two's complement of the 8-bit sum of bytes[start, end); 0 when start >= end.
    static uint8_t calciAPCheckSum(const uint8_t* bytes, int start, int end);

    // Next id a data frame will carry (tests and diagnostics).
    uint16_t nextTransactionId() const;
    void setNextTransactionId(uint16_t id);

private:
    struct Frame
    {
        QByteArray bytes;
        int tid; // -1 for our acknowledgement frames, which are never awaited
        bool opensMessage = false; // the first frame of one flushed message
    };

    void processFrames();
    // Logs `reason` when it opens a run of discarded bytes; silent inside a run.
    void noteDiscard(const char* reason);
    // True when the frame at `start` (its start byte) ending at `end` sums to zero.
    bool passesChecksum(int start, int end) const;
    // Whether a frame that passes its checksum starts after `start` and ends by
    // `limit`: a frame holding one is no frame, but a header that swallowed it.
    bool goodFrameWithin(int start, int limit) const;
    // The same up to the end of the buffer, for the header at `start` whose end is
    // still on its way; what it learns is kept for the next call with the same or
    // a later start, so bytes arriving one at a time are looked at once.
    bool goodFrameBehind(int start);
    void clearProbe();
    // Moves every kept position `by` bytes down, once they left the buffer's front.
    void shiftPositions(int by);
    qint64 now() const;
    // The data frame acknowledged last is sent again when our acknowledgement was
    // lost: the same id and the same bytes.
    bool isRetransmission(int start, int end, uint16_t tid) const;

    mutable std::recursive_mutex pushPopMutex;
    std::atomic<FramesQueuedHook> m_framesQueuedHook{nullptr};
    uint16_t m_sessionNumber = 0;
    uint16_t m_nextTid = 0;
    QByteArray m_staging;
    std::deque<Frame> m_outgoing;
    std::set<uint16_t> m_awaited;
    QByteArray m_rawReceive;
    int m_rawPos = 0; // bytes of m_rawReceive already consumed
    bool m_discarding = false; // inside a run of dropped bytes, until a good frame
    std::vector<uint8_t> m_sums = std::vector<uint8_t>(1, 0); // m_sums[i]: the 8-bit sum of m_rawReceive[0, i)
    std::atomic<Clock> m_clock{nullptr};
    qint64 m_lastArrivalMs = 0;
    int m_awaitedStart = -1; // start byte of the frame whose end is awaited, or -1
    // What the search behind an awaited header learnt: candidates before m_probeNext
    // were looked at; those still incomplete wait by their end, those that passed
    // are kept by their start.
    int m_probeNext = 0;
    std::priority_queue<std::pair<int, int>, std::vector<std::pair<int, int>>, std::greater<>> m_probePending;
    std::set<int> m_probeGood;
    int m_lastDataTid = -1; // the data frame acknowledged last, or -1
    QByteArray m_lastDataFrame;
    QByteArray m_payload;
    int m_payloadPos = 0; // bytes of m_payload already read
    qint64 m_payloadBase = 0; // stream offset of m_payload's first byte
    std::deque<qint64> m_payloadStarts; // stream offsets of frame payloads not yet read
};

// The program's one frame layer.
extern PseudoiAPCommunicator comm;
