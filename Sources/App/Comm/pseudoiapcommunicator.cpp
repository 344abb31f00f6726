#include "pseudoiapcommunicator.h"

#include "zrlog.h"
#include "zrcommconstants.h"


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
    if (count > 0)
        m_rawReceive.append(bytes, count);
    processFrames();
    return count;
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
            noteDiscard("BAD iAP header: expected GeneralLingo(0x00)\n");
            pos = lingoPos + 1;
            continue;
        }
        const uint8_t command = byteAt(buf, lingoPos + 1);
        if (command != AccessoryAck && command != AccessoryDataTransfer) {
            noteDiscard("BAD iAP header: AccessoryDataTransfer(0x42) -OR- AccessoryAck(0x41)\n");
            pos = lingoPos + 2;
            continue;
        }
        const int end = lingoPos + length + 1; // one past the checksum
        if (end > buf.size())
            break; // the rest of the frame is still on its way
        pos = end;
        if (length < (command == AccessoryAck ? kAckMinLength : kDataMinLength)) {
            // Too short to hold its own fixed fields: nothing in it can be trusted.
            noteDiscard("BAD iAP frame: too short for its fixed fields\n");
            continue;
        }
        const auto* raw = reinterpret_cast<const uint8_t*>(buf.constData());
        if (calciAPCheckSum(raw, start + 1, end - 1) != raw[end - 1]) {
            noteDiscard("BAD iAP checksum\n");
            continue;
        }
        m_discarding = false;
        const uint16_t tid = uint16_t((raw[lingoPos + 2] << 8) | raw[lingoPos + 3]);
        if (command == AccessoryAck) {
            m_awaited.erase(tid);
        } else {
            const qint64 begins = m_payloadBase + m_payload.size();
            if (m_payloadStarts.empty() || m_payloadStarts.back() != begins)
                m_payloadStarts.push_back(begins);
            m_payload.append(buf.constData() + lingoPos + 6, length - 6);
            sendAckForTID(tid);
        }
    }
    // Drop consumed bytes in one go rather than frame by frame.
    if (pos >= buf.size()) {
        m_rawReceive.clear();
        m_rawPos = 0;
    } else if (pos > 4096 && pos * 2 > m_rawReceive.size()) {
        m_rawReceive.remove(0, pos);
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
