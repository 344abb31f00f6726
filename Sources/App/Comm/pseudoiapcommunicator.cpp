#include "pseudoiapcommunicator.h"

#include "zrlog.h"
#include "zrcommconstants.h"

#include <QElapsedTimer>

#include <cstring>


PseudoiAPCommunicator comm;

namespace {
constexpr uint8_t kStartByte = 0x55;
constexpr uint8_t kSkipByte = 0xFF;
// Header bytes examined before a frame is judged: FF 55 00 HH LL lingo command id id.
constexpr int kMinExamined = 9;
// Length field minimums: lingo, command and id; a data frame adds two session bytes.
constexpr int kAckMinLength = 4;
constexpr int kDataMinLength = 6;

inline uint8_t byteAt(const QByteArray& a, int i)
{
    return uint8_t(a.at(i));
}

qint64 processMs()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// What the bytes at `at`, a start byte, say of a frame there, reading no byte at or
// past `limit`: not enough to tell, no frame (a header the reader would refuse), or
// a frame ending (one past its checksum) at `end`.
struct Candidate
{
    enum Kind { NeedMore, NotAFrame, Frame };
    Kind kind = NeedMore;
    int end = 0;
};

Candidate candidateAt(const uint8_t* b, int at, int limit)
{
    if (limit - at < 2)
        return {};
    int length = b[at + 1];
    int lingo = at + 2;
    if (length == 0) {
        if (limit - at < 4)
            return {};
        length = (b[at + 2] << 8) | b[at + 3];
        lingo = at + 4;
        if (length > ZR::kFrameMaxLength)
            return {Candidate::NotAFrame, 0};
    }
    if (limit - lingo < 2)
        return {};
    const uint8_t command = b[lingo + 1];
    if (b[lingo] != PseudoiAPCommunicator::GeneralLingo
        || (command != PseudoiAPCommunicator::AccessoryAck && command != PseudoiAPCommunicator::AccessoryDataTransfer))
        return {Candidate::NotAFrame, 0};
    if (length < (command == PseudoiAPCommunicator::AccessoryAck ? kAckMinLength : kDataMinLength))
        return {Candidate::NotAFrame, 0};
    return {Candidate::Frame, lingo + length + 1};
}
} // namespace

uint8_t PseudoiAPCommunicator::calciAPCheckSum(const uint8_t* bytes, int start, int end)
{
    uint8_t sum = 0;
    for (int i = start; i < end; ++i)
        sum = uint8_t(sum + bytes[i]);
    return uint8_t(-sum);
}

int PseudoiAPCommunicator::write(const char* bytes, int count)
{
    const std::lock_guard<std::recursive_mutex> lock(pushPopMutex);
    if (count > 0)
        m_staging.append(bytes, count);
    return count;
}

void PseudoiAPCommunicator::flush()
{
    const std::lock_guard<std::recursive_mutex> lock(pushPopMutex);
    int pos = 0;
    const int size = m_staging.size();
    while (pos < size) {
        const int n = qMin(size - pos, ZR::kFrameMaxMessageBytes);
        const uint16_t tid = m_nextTid++;
        Frame frame;
        frame.tid = tid;
        frame.opensMessage = pos == 0;
        frame.bytes.reserve(n + 9);
        frame.bytes.append(char(kStartByte));
        frame.bytes.append(char(n + 6));
        frame.bytes.append(char(GeneralLingo));
        frame.bytes.append(char(HostDataTransfer));
        frame.bytes.append(char(tid >> 8));
        frame.bytes.append(char(tid & 0xFF));
        frame.bytes.append(char(m_sessionNumber >> 8));
        frame.bytes.append(char(m_sessionNumber & 0xFF));
        frame.bytes.append(m_staging.constData() + pos, n);
        const auto* raw = reinterpret_cast<const uint8_t*>(frame.bytes.constData());
        frame.bytes.append(char(calciAPCheckSum(raw, 1, frame.bytes.size())));
        m_outgoing.push_back(std::move(frame));
        pos += n;
    }
    m_staging.clear();
    const FramesQueuedHook hook = m_framesQueuedHook.load();
    if (size > 0 && hook)
        hook();
}

void PseudoiAPCommunicator::setFramesQueuedHook(FramesQueuedHook hook)
{
    m_framesQueuedHook.store(hook);
}

int PseudoiAPCommunicator::headLength() const
{
    const std::lock_guard<std::recursive_mutex> lock(pushPopMutex);
    return m_outgoing.empty() ? 0 : m_outgoing.front().bytes.size();
}

int PseudoiAPCommunicator::nextTransmit(char* buffer, int capacity)
{
    const std::lock_guard<std::recursive_mutex> lock(pushPopMutex);
    if (m_outgoing.empty())
        return 0;
    const Frame& head = m_outgoing.front();
    const int length = head.bytes.size();
    if (length == 0 || length > capacity)
        return 0;
    if (head.tid >= 0)
        m_awaited.insert(uint16_t(head.tid));
    memcpy(buffer, head.bytes.constData(), size_t(length));
    m_outgoing.pop_front();
    return length;
}

bool PseudoiAPCommunicator::waitingForAck() const
{
    const std::lock_guard<std::recursive_mutex> lock(pushPopMutex);
    return !m_awaited.empty();
}

void PseudoiAPCommunicator::clearWaitingForAck()
{
    const std::lock_guard<std::recursive_mutex> lock(pushPopMutex);
    m_awaited.clear();
    // Data frames at the head that open no message finish one already on its way.
    auto rest = m_outgoing.begin();
    while (rest != m_outgoing.end() && rest->tid >= 0 && !rest->opensMessage)
        ++rest;
    m_outgoing.erase(rest, m_outgoing.end());
}

void PseudoiAPCommunicator::reset()
{
    const std::lock_guard<std::recursive_mutex> lock(pushPopMutex);
    m_awaited.clear();
    m_outgoing.clear();
    m_staging.clear();
    m_rawReceive.clear();
    m_rawPos = 0;
    m_sums.assign(1, 0);
    m_awaitedStart = -1;
    clearProbe();
    m_lastDataTid = -1;
    m_lastDataFrame.clear();
    m_discarding = false;
    m_payloadBase += m_payload.size();
    m_payload.clear();
    m_payloadPos = 0;
    m_payloadStarts.clear();
}

void PseudoiAPCommunicator::sendAckForTID(uint16_t tid)
{
    const std::lock_guard<std::recursive_mutex> lock(pushPopMutex);
    Frame frame;
    frame.tid = -1;
    frame.bytes.reserve(9);
    frame.bytes.append(char(kStartByte));
    frame.bytes.append(char(0x06));
    frame.bytes.append(char(GeneralLingo));
    frame.bytes.append(char(HostAck));
    frame.bytes.append(char(tid >> 8));
    frame.bytes.append(char(tid & 0xFF));
    frame.bytes.append(char(0x00)); // success
    frame.bytes.append(char(AccessoryDataTransfer));
    const auto* raw = reinterpret_cast<const uint8_t*>(frame.bytes.constData());
    frame.bytes.append(char(calciAPCheckSum(raw, 1, frame.bytes.size())));
    m_outgoing.push_back(std::move(frame));
}

int PseudoiAPCommunicator::receive(const char* bytes, int count)
{
    const std::lock_guard<std::recursive_mutex> lock(pushPopMutex);
    if (count > 0) {
        m_rawReceive.append(bytes, count);
        // The sums grow as the vector grows itself, by doubling: a long frame coming a
        // byte at a time is not copied again for each byte.
        const size_t from = m_sums.size();
        m_sums.resize(from + size_t(count));
        uint8_t sum = m_sums[from - 1];
        uint8_t* out = m_sums.data() + from;
        for (int i = 0; i < count; ++i)
            out[i] = sum = uint8_t(sum + uint8_t(bytes[i]));
        m_lastArrivalMs = now();
    }
    processFrames();
    return count;
}

void PseudoiAPCommunicator::setClock(Clock clock)
{
    m_clock.store(clock);
}

qint64 PseudoiAPCommunicator::now() const
{
    const Clock clock = m_clock.load();
    return clock ? clock() : processMs();
}

qint64 PseudoiAPCommunicator::msUntilStalledFrameExpires() const
{
    const std::lock_guard<std::recursive_mutex> lock(pushPopMutex);
    if (m_awaitedStart < 0)
        return -1;
    return qMax<qint64>(0, m_lastArrivalMs + ZR::kFrameSilenceMs - now());
}

void PseudoiAPCommunicator::expireStalledFrame()
{
    const std::lock_guard<std::recursive_mutex> lock(pushPopMutex);
    // Every header read on from there met the same silence: each is given up in turn.
    while (m_awaitedStart >= 0 && now() - m_lastArrivalMs >= ZR::kFrameSilenceMs) {
        noteDiscard("BAD iAP silence: a header given up, its frame's end never came\n");
        m_rawPos = m_awaitedStart + 1;
        processFrames();
    }
}

bool PseudoiAPCommunicator::passesChecksum(int start, int end) const
{
    // From the length byte through the checksum byte, the bytes sum to zero.
    return uint8_t(m_sums[size_t(end)] - m_sums[size_t(start) + 1]) == 0;
}

bool PseudoiAPCommunicator::goodFrameWithin(int start, int limit) const
{
    const char* data = m_rawReceive.constData();
    const auto* raw = reinterpret_cast<const uint8_t*>(data);
    for (int at = start + 1; at < limit; ++at) {
        const void* hit = memchr(data + at, kStartByte, size_t(limit - at));
        if (!hit)
            return false;
        at = int(static_cast<const char*>(hit) - data);
        const Candidate c = candidateAt(raw, at, limit);
        if (c.kind == Candidate::Frame && c.end <= limit && passesChecksum(at, c.end))
            return true;
    }
    return false;
}

bool PseudoiAPCommunicator::goodFrameBehind(int start)
{
    const char* data = m_rawReceive.constData();
    const auto* raw = reinterpret_cast<const uint8_t*>(data);
    const int size = m_rawReceive.size();
    while (!m_probePending.empty() && m_probePending.top().first <= size) {
        const std::pair<int, int> candidate = m_probePending.top();
        m_probePending.pop();
        if (candidate.second > start && passesChecksum(candidate.second, candidate.first))
            m_probeGood.insert(candidate.second);
    }
    m_probeGood.erase(m_probeGood.begin(), m_probeGood.upper_bound(start));
    if (!m_probeGood.empty())
        return true;
    m_probeNext = qMax(m_probeNext, start + 1);
    while (m_probeNext < size) {
        const void* hit = memchr(data + m_probeNext, kStartByte, size_t(size - m_probeNext));
        if (!hit) {
            m_probeNext = size;
            return false;
        }
        const int at = int(static_cast<const char*>(hit) - data);
        const Candidate c = candidateAt(raw, at, size);
        if (c.kind == Candidate::NeedMore) {
            m_probeNext = at; // so does every later one: look again when more came
            return false;
        }
        m_probeNext = at + 1;
        if (c.kind == Candidate::NotAFrame)
            continue;
        if (c.end > size) {
            m_probePending.emplace(c.end, at);
        } else if (passesChecksum(at, c.end)) {
            m_probeGood.insert(at);
            return true;
        }
    }
    return false;
}

void PseudoiAPCommunicator::clearProbe()
{
    m_probeNext = 0;
    m_probePending = {};
    m_probeGood.clear();
}

void PseudoiAPCommunicator::shiftPositions(int by)
{
    if (m_awaitedStart >= 0)
        m_awaitedStart -= by;
    m_probeNext = qMax(0, m_probeNext - by);
    decltype(m_probePending) pending;
    for (; !m_probePending.empty(); m_probePending.pop())
        if (m_probePending.top().second >= by)
            pending.emplace(m_probePending.top().first - by, m_probePending.top().second - by);
    m_probePending = std::move(pending);
    std::set<int> good;
    for (const int at : m_probeGood)
        if (at >= by)
            good.insert(at - by);
    m_probeGood = std::move(good);
}

bool PseudoiAPCommunicator::isRetransmission(int start, int end, uint16_t tid) const
{
    return m_lastDataTid == int(tid) && m_lastDataFrame.size() == end - start - 1
           && memcmp(m_lastDataFrame.constData(), m_rawReceive.constData() + start + 1, size_t(end - start - 1)) == 0;
}

void PseudoiAPCommunicator::noteDiscard(const char* reason)
{
    // Junk is dropped a byte at a time while the reader looks for the next
    // frame: one line says a run of it began, however long the run is.
    if (m_discarding)
        return;
    m_discarding = true;
    ZR_PLAIN("%s", reason);
}

void PseudoiAPCommunicator::processFrames()
{
    const QByteArray& buf = m_rawReceive;
    int pos = m_rawPos;
    m_awaitedStart = -1;
    while (buf.size() - pos >= kMinExamined) {
        const int start = byteAt(buf, pos) == kSkipByte ? pos + 1 : pos;
        if (byteAt(buf, start) != kStartByte) {
            noteDiscard("BAD iAP header: wrong start bytes\n");
            pos = start + 1;
            continue;
        }
        int length = byteAt(buf, start + 1);
        int lingoPos = start + 2;
        if (length == 0) {
            length = (byteAt(buf, start + 2) << 8) | byteAt(buf, start + 3);
            lingoPos = start + 4;
            if (length > ZR::kFrameMaxLength) {
                // No real frame is this long: a corrupt header must not swallow
                // the traffic behind it while its "end" is awaited.
                noteDiscard("BAD iAP header: length past the frame cap\n");
                pos = start + 1;
                continue;
            }
        }
        if (byteAt(buf, lingoPos) != GeneralLingo) {
            // The start byte may be a stray one right before a real frame, whose own
            // start byte is then read as this header's length or lingo: read on from
            // the byte after it, never past a frame that may begin there.
            noteDiscard("BAD iAP header: expected GeneralLingo(0x00)\n");
            pos = start + 1;
            continue;
        }
        const uint8_t command = byteAt(buf, lingoPos + 1);
        if (command != AccessoryAck && command != AccessoryDataTransfer) {
            noteDiscard("BAD iAP header: AccessoryDataTransfer(0x42) -OR- AccessoryAck(0x41)\n");
            pos = start + 1;
            continue;
        }
        if (length < (command == AccessoryAck ? kAckMinLength : kDataMinLength)) {
            // Too short to hold its own fixed fields: nothing in it can be trusted.
            noteDiscard("BAD iAP frame: too short for its fixed fields\n");
            pos = start + 1;
            continue;
        }
        const int end = lingoPos + length + 1; // one past the checksum
        // A header is only a claim: while its end is on its way, a frame that passes
        // its checksum behind it shows the claim false, and the bytes are read again
        // from inside it. A frame that holds one is no frame either, so the result
        // does not hang on how the bytes were cut into reads.
        if (end > buf.size() ? goodFrameBehind(start) : goodFrameWithin(start, end)) {
            noteDiscard("BAD iAP header: given up, a good frame follows it\n");
            pos = start + 1;
            continue;
        }
        if (end > buf.size()) {
            m_awaitedStart = start; // the rest of the frame is still on its way
            break;
        }
        if (!passesChecksum(start, end)) {
            // A header bent by noise may claim real frames' bytes: look inside.
            noteDiscard("BAD iAP checksum\n");
            pos = start + 1;
            continue;
        }
        pos = end;
        m_discarding = false;
        const auto* raw = reinterpret_cast<const uint8_t*>(buf.constData());
        const uint16_t tid = uint16_t((raw[lingoPos + 2] << 8) | raw[lingoPos + 3]);
        if (command == AccessoryAck) {
            m_awaited.erase(tid);
        } else if (isRetransmission(start, end, tid)) {
            // Our acknowledgement was lost and the device sent the frame again:
            // its bytes are already in the stream, so it only needs the answer.
            ZR_PLAIN("iAP data frame %u sent again: acknowledged again, not read twice\n", unsigned(tid));
            sendAckForTID(tid);
        } else {
            const qint64 begins = m_payloadBase + m_payload.size();
            if (m_payloadStarts.empty() || m_payloadStarts.back() != begins)
                m_payloadStarts.push_back(begins);
            m_payload.append(buf.constData() + lingoPos + 6, length - 6);
            m_lastDataTid = tid;
            m_lastDataFrame = buf.mid(start + 1, end - start - 1);
            sendAckForTID(tid);
        }
    }
    if (m_awaitedStart < 0)
        clearProbe();
    // Drop consumed bytes in one go rather than frame by frame.
    if (pos >= buf.size()) {
        m_rawReceive.clear();
        m_sums.assign(1, 0);
        m_rawPos = 0;
    } else if (pos > 4096 && pos * 2 > m_rawReceive.size()) {
        m_rawReceive.remove(0, pos);
        m_sums.erase(m_sums.begin(), m_sums.begin() + pos);
        shiftPositions(pos);
        m_rawPos = 0;
    } else {
        m_rawPos = pos;
    }
}

bool PseudoiAPCommunicator::hasData() const
{
    const std::lock_guard<std::recursive_mutex> lock(pushPopMutex);
    return m_payload.size() > m_payloadPos;
}

int PseudoiAPCommunicator::read(char* buffer, int capacity, std::vector<int>* frameStarts)
{
    const std::lock_guard<std::recursive_mutex> lock(pushPopMutex);
    if (frameStarts)
        frameStarts->clear();
    const int n = qMin(capacity, m_payload.size() - m_payloadPos);
    if (n <= 0)
        return 0;
    memcpy(buffer, m_payload.constData() + m_payloadPos, size_t(n));
    const qint64 first = m_payloadBase + m_payloadPos;
    while (!m_payloadStarts.empty() && m_payloadStarts.front() < first + n) {
        if (frameStarts && m_payloadStarts.front() >= first)
            frameStarts->push_back(int(m_payloadStarts.front() - first));
        m_payloadStarts.pop_front();
    }
    m_payloadPos += n;
    if (m_payloadPos >= m_payload.size()) {
        m_payloadBase += m_payload.size();
        m_payload.clear();
        m_payloadPos = 0;
    }
    return n;
}

uint16_t PseudoiAPCommunicator::nextTransactionId() const
{
    const std::lock_guard<std::recursive_mutex> lock(pushPopMutex);
    return m_nextTid;
}

void PseudoiAPCommunicator::setNextTransactionId(uint16_t id)
{
    const std::lock_guard<std::recursive_mutex> lock(pushPopMutex);
    m_nextTid = id;
}
