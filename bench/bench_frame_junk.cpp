// What junk on the line costs the frame layer: how long the link stays deaf
// behind it and how many good frames it loses. The device's frames come in one
// byte at a time, as the line brings them, behind junk placed at idle, between
// two frames of one message, or right before the device's acknowledgement of a
// frame of ours.
//
// For each fixed form (broken headers and stray start bytes) the layer counts the
// bytes that arrive after the first good frame's last byte before that frame is
// read (zero is the goal: the frame behind the junk is read at once; the bytes
// are turned into time at the device's rate, ten bits a byte) and the good frames
// never read or acknowledged, and the device's acknowledgement never taken.
//
// Then seeded junk of 1 to 300 bytes, random or header-like (built mostly of
// start, lingo, command and small length bytes): the frames lost, and how many
// trials held junk that forms a frame passing its 8-bit checksum, which the layer
// cannot tell from a real one. A loss in a trial without such a frame is a fault.
// Prints "key value" lines.
#include "pseudoiapcommunicator.h"
#include "zrcommconstants.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QtGlobal>

#include <cstdio>
#include <random>
#include <set>

namespace {
enum class Place { Idle, MidMessage, BeforeAck };
constexpr Place kPlaces[] = {Place::Idle, Place::MidMessage, Place::BeforeAck};
const char* placeName(Place place)
{
    switch (place) {
    case Place::Idle:
        return "idle";
    case Place::MidMessage:
        return "mid";
    case Place::BeforeAck:
        return "ack";
    }
    return "";
}

// The id of the frame of ours whose acknowledgement comes behind the junk: the
// device's frames count from 1, so no id of theirs is this one.
constexpr uint16_t kSentTid = 0x0707;

QByteArray deviceFrame(uint8_t command, uint16_t tid, const QByteArray& message)
{
    const bool data = command == PseudoiAPCommunicator::AccessoryDataTransfer;
    QByteArray frame = QByteArray::fromHex("55") + char(message.size() + (data ? 6 : 4)) + char(0) + char(command)
                       + char(tid >> 8) + char(tid & 0xFF) + (data ? QByteArray(2, '\0') : QByteArray()) + message;
    const auto* raw = reinterpret_cast<const uint8_t*>(frame.constData());
    return frame + char(PseudoiAPCommunicator::calciAPCheckSum(raw, 1, frame.size()));
}

QByteArray dataFrame(uint16_t tid, const QByteArray& message)
{
    return deviceFrame(PseudoiAPCommunicator::AccessoryDataTransfer, tid, message);
}

double lineMs(qint64 bytes)
{
    return double(bytes) * 10.0 * 1000.0 / ZR::kDeviceBaudRate;
}

// A line: junk at its place, the good data frames around it, and where the first
// frame behind the junk ends.
struct Line
{
    QByteArray bytes;
    int junkStart = 0;
    int junkEnd = 0;
    int firstBehindEnd = 0;
    int firstBehindTid = 0;
    std::set<int> tids; // the good data frames' ids
};

Line buildLine(const QByteArray& junk, Place place, int behindBytes)
{
    Line line;
    uint16_t tid = 1;
    if (place == Place::MidMessage) {
        line.bytes += dataFrame(tid, "[\"np\",1,\"preset/fx");
        line.tids.insert(tid++);
    }
    line.junkStart = line.bytes.size();
    line.bytes += junk;
    line.junkEnd = line.bytes.size();
    if (place == Place::BeforeAck)
        line.bytes += deviceFrame(PseudoiAPCommunicator::AccessoryAck, kSentTid, {});
    line.bytes += dataFrame(tid, place == Place::MidMessage ? "c/1/fx/GAIN\",50]" : "[\"cm\",7,\"user\",4]");
    line.firstBehindTid = tid;
    line.tids.insert(tid++);
    line.firstBehindEnd = line.bytes.size();
    do {
        line.bytes += dataFrame(tid, "[\"np\"," + QByteArray::number(tid) + ",\"preset/fxc/1/fx/GAIN\",50]");
        line.tids.insert(tid++);
    } while (line.bytes.size() < behindBytes);
    return line;
}

struct Outcome
{
    qint64 deafBytes = -1; // -1: the first frame behind was never read
    int lost = 0;          // good frames not acknowledged exactly once, and our frame's acknowledgement not taken
    bool junkRead = false; // our acknowledgement of a frame that is none of the good ones
};

qint64 g_nowMs = 0;
qint64 benchClock()
{
    return g_nowMs;
}

Outcome feed(const Line& line, Place place)
{
    PseudoiAPCommunicator link;
    g_nowMs = 0;
    link.setClock(&benchClock);
    if (place == Place::BeforeAck) {
        link.setNextTransactionId(kSentTid);
        link.write("[0]", 3);
        link.flush();
        char frame[64];
        link.nextTransmit(frame, int(sizeof frame));
    }
    Outcome outcome;
    std::multiset<int> acknowledged;
    const auto drain = [&] {
        char sink[512];
        while (link.read(sink, int(sizeof sink)) > 0) {
        }
        while (int length = link.headLength()) {
            QByteArray ack(length, 0);
            link.nextTransmit(ack.data(), length);
            acknowledged.insert((uint8_t(ack[4]) << 8) | uint8_t(ack[5]));
        }
    };
    const QByteArray& bytes = line.bytes;
    for (int at = 0; at < bytes.size(); ++at) {
        link.receive(bytes.constData() + at, 1);
        drain();
        if (outcome.deafBytes < 0 && acknowledged.count(line.firstBehindTid))
            outcome.deafBytes = at + 1 - line.firstBehindEnd;
    }
    // The line falls silent: a header still awaiting its end is given up.
    g_nowMs += ZR::kFrameSilenceMs;
    link.expireStalledFrame();
    drain();
    for (const int tid : line.tids)
        if (acknowledged.count(tid) != 1)
            ++outcome.lost;
    for (const int tid : acknowledged)
        if (!line.tids.count(tid))
            outcome.junkRead = true;
    if (place == Place::BeforeAck && link.waitingForAck())
        ++outcome.lost;
    return outcome;
}

// Whether a frame that passes its checksum starts inside the junk: the layer takes
// it for a real one, whatever it swallows behind.
bool junkHoldsAPassingFrame(const Line& line)
{
    const auto* b = reinterpret_cast<const uint8_t*>(line.bytes.constData());
    const int size = line.bytes.size();
    for (int at = line.junkStart; at < line.junkEnd; ++at) {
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

// One fixed form of junk in every place, behind it 20 KiB of frames.
void measureForm(const char* key, const QByteArray& junk)
{
    qint64 deaf = 0;
    int lost = 0;
    qint64 bytes = 0;
    QElapsedTimer timer;
    timer.start();
    for (const Place place : kPlaces) {
        const Line line = buildLine(junk, place, 20 * 1024);
        const Outcome outcome = feed(line, place);
        deaf = (deaf < 0 || outcome.deafBytes < 0) ? -1 : qMax(deaf, outcome.deafBytes);
        lost += outcome.lost;
        bytes += line.bytes.size();
    }
    const double cpuUs = double(timer.nsecsElapsed()) / 1000.0;
    std::printf("%s_deaf_bytes %lld\n", key, deaf);
    std::printf("%s_deaf_ms %.1f\n", key, deaf < 0 ? -1.0 : lineMs(deaf));
    std::printf("%s_frames_lost %d\n", key, lost);
    std::printf("%s_cpu_us_per_kib %.1f\n", key, cpuUs / (double(bytes) / 1024.0));
}

QByteArray randomJunk(std::mt19937& rng, bool headerLike)
{
    const int size = std::uniform_int_distribution<int>(1, 300)(rng);
    std::uniform_int_distribution<int> anyByte(0, 255);
    std::uniform_int_distribution<int> pick(0, 99);
    QByteArray junk(size, '\0');
    for (char& c : junk) {
        int value = anyByte(rng);
        if (headerLike) {
            // Start bytes, lingo and command bytes and short lengths, as broken
            // and cut headers leave them.
            const int p = pick(rng);
            value = p < 25   ? 0x55
                    : p < 40 ? 0x00
                    : p < 50 ? 0x41
                    : p < 60 ? 0x42
                    : p < 65 ? 0xFF
                    : p < 75 ? 4 + anyByte(rng) % 16
                             : value;
        }
        c = char(value);
    }
    return junk;
}

void measureRandom(const char* key, bool headerLike, int trials, unsigned seed)
{
    std::mt19937 rng(seed);
    for (const Place place : kPlaces) {
        int lost = 0;
        int lostWithoutPass = 0;
        int passes = 0;
        int junkRead = 0;
        qint64 deafMax = 0;
        for (int i = 0; i < trials; ++i) {
            const Line line = buildLine(randomJunk(rng, headerLike), place, 0);
            const bool pass = junkHoldsAPassingFrame(line);
            const Outcome outcome = feed(line, place);
            passes += pass;
            junkRead += outcome.junkRead;
            lost += outcome.lost;
            if (!pass) {
                lostWithoutPass += outcome.lost;
                deafMax = (deafMax < 0 || outcome.deafBytes < 0) ? -1 : qMax(deafMax, outcome.deafBytes);
            }
        }
        const char* where = placeName(place);
        std::printf("%s_%s_trials %d\n", key, where, trials);
        std::printf("%s_%s_frames_lost %d\n", key, where, lost);
        std::printf("%s_%s_frames_lost_without_a_passing_junk_frame %d\n", key, where, lostWithoutPass);
        std::printf("%s_%s_junk_frames_passing_checksum %d\n", key, where, passes);
        std::printf("%s_%s_junk_read_as_data %d\n", key, where, junkRead);
        std::printf("%s_%s_deaf_bytes_max %lld\n", key, where, deafMax);
    }
}
} // namespace

int main()
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {}); // the layer's junk lines
    measureForm("short_255", QByteArray::fromHex("55FF004200000000"));
    measureForm("long_1k", QByteArray::fromHex("5500040000420000000000"));
    measureForm("long_16383", QByteArray::fromHex("55003FFF004200000000"));
    measureForm("bad_checksum", QByteArray::fromHex("550A0042000300000000"));
    measureForm("stray_55", QByteArray::fromHex("55"));
    measureForm("stray_55_55", QByteArray::fromHex("5555"));
    measureForm("stray_55_06", QByteArray::fromHex("5506"));
    measureForm("stray_55_06_00", QByteArray::fromHex("550600"));
    measureForm("stray_55_41", QByteArray::fromHex("5541"));
    measureForm("stray_55_00_3F", QByteArray::fromHex("55003F"));
    measureForm("stray_FF_55", QByteArray::fromHex("FF55"));
    measureForm("stray_FF_55_06", QByteArray::fromHex("FF5506"));
    measureForm("clean", QByteArray());
    constexpr unsigned kSeed = 72;
    constexpr int kTrials = 6000;
    std::printf("junk_seed %u\n", kSeed);
    measureRandom("random", false, kTrials, kSeed);
    measureRandom("headerlike", true, kTrials, kSeed + 1);
    std::printf("silence_limit_ms %d\n", ZR::kFrameSilenceMs);
    std::fflush(stdout);
    return 0;
}
