// What the frame layer's receive path costs on good traffic: the device's data
// frames (JSON messages of 60 bytes to a 16 KiB preset in one frame, as they come
// in a session) are fed to the layer in reads of 1, 16, 64 and 512 bytes, as the
// serial thread hands them on, and the payload is moved out and each frame
// acknowledged after every read, as the serial thread does. Prints the processor
// time per KiB of frames for each frame size and read size ("key value" lines),
// the best of a few runs: a cost that grows with a frame's length shows as a
// larger figure for the larger frames. The first frame a layer ever holds is
// measured apart ("first_"), one byte at a time: its buffers grow while it comes.
#include "pseudoiapcommunicator.h"

#include <QByteArray>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {
QByteArray dataFrame(uint16_t tid, const QByteArray& message)
{
    const int length = message.size() + 6; // lingo, command, id, two session bytes
    QByteArray frame(1, char(0x55));
    if (length <= 0xFF) {
        frame += char(length);
    } else {
        frame += char(0);
        frame += char(length >> 8);
        frame += char(length & 0xFF);
    }
    frame += QByteArray::fromHex("0042") + char(tid >> 8) + char(tid & 0xFF) + QByteArray(2, '\0') + message;
    const auto* raw = reinterpret_cast<const uint8_t*>(frame.constData());
    return frame + char(PseudoiAPCommunicator::calciAPCheckSum(raw, 1, frame.size()));
}

// A message of `bytes` bytes cut from a preset's text: upper-case keys, so start
// bytes (a 'U') stand inside the frames as they do on the line.
QByteArray message(int bytes)
{
    static const QByteArray preset = R"({"FACTMODIFY":1,"PRS LEVL":60,"name":"Lead USA","fxc":{"0":{"ENABLE":1,"fx":)"
                                     R"({"name":"dist.FUZZALTR","FUZZ":70,"TONE":45,"LEVEL":60,"LOOSETIGHT":1}},)"
                                     R"("1":{"name":"vol.VOLUME","ENABLE":1,"VOLUME":80,"UNITS":2}},"SUB":"UUU"})";
    QByteArray out;
    while (out.size() < bytes)
        out += preset;
    return out.left(bytes);
}

double threadCpuUs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

// Processor microseconds per KiB of `line` fed in reads of `chunk` bytes; -1 when a
// frame was not read whole or not acknowledged.
double costPerKiB(const QByteArray& line, int frames, int messageBytes, int chunk)
{
    PseudoiAPCommunicator link;
    qint64 read = 0;
    int acknowledged = 0;
    char sink[512];
    std::vector<int> starts;
    const double began = threadCpuUs();
    for (int at = 0; at < line.size(); at += chunk) {
        link.receive(line.constData() + at, qMin(chunk, line.size() - at));
        while (link.hasData()) {
            const int n = link.read(sink, int(sizeof sink), &starts);
            if (n <= 0)
                break;
            read += n;
        }
        while (int length = link.headLength()) {
            char ack[64];
            if (length > int(sizeof ack) || link.nextTransmit(ack, length) <= 0)
                return -1;
            ++acknowledged;
        }
    }
    const double spent = threadCpuUs() - began;
    if (read != qint64(frames) * messageBytes || acknowledged != frames)
        return -1;
    return spent / (line.size() / 1024.0);
}
} // namespace

int main()
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    const int messageSizes[] = { 60, 500, 4000, 16000 };
    const int chunks[] = { 1, 16, 64, 512 };
    for (const int bytes : messageSizes) {
        // About 256 KiB of frames of this size, each with its own id.
        QByteArray line;
        int frames = 0;
        const QByteArray text = message(bytes);
        while (line.size() < 256 * 1024)
            line += dataFrame(uint16_t(++frames), text);
        for (const int chunk : chunks) {
            std::vector<double> runs;
            for (int run = 0; run < 5; ++run)
                runs.push_back(costPerKiB(line, frames, bytes, chunk));
            const double best = *std::min_element(runs.begin(), runs.end());
            std::printf("frame_%d_read_%d_cpu_us_per_kib %.1f\n", bytes, chunk, best);
        }
        const QByteArray first = dataFrame(1, text);
        std::vector<double> runs;
        for (int run = 0; run < 5; ++run)
            runs.push_back(costPerKiB(first, 1, bytes, 1));
        std::printf("first_frame_%d_read_1_cpu_us_per_kib %.1f\n", bytes, *std::min_element(runs.begin(), runs.end()));
    }
    std::fflush(stdout);
    return 0;
}
