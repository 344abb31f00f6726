// How long the link stays deaf behind a broken frame header: for each form of
// junk header, the device's frames that follow it come in one byte at a time, as
// the line brings them, and the frame layer counts the bytes that arrive after the
// first good frame's last byte before that frame is read. Zero is the goal: the
// frame behind the junk is read at once. The bytes are turned into time at the
// device's rate (ten bits a byte). Prints "key value" lines.
#include "pseudoiapcommunicator.h"
#include "zrcommconstants.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QtGlobal>

#include <cstdio>

namespace {
QByteArray dataFrame(uint16_t tid, const QByteArray& message)
{
    QByteArray frame = QByteArray::fromHex("55") + char(message.size() + 6) + QByteArray::fromHex("0042")
                       + char(tid >> 8) + char(tid & 0xFF) + QByteArray(2, '\0') + message;
    const auto* raw = reinterpret_cast<const uint8_t*>(frame.constData());
    return frame + char(PseudoiAPCommunicator::calciAPCheckSum(raw, 1, frame.size()));
}

double lineMs(qint64 bytes)
{
    return double(bytes) * 10.0 * 1000.0 / ZR::kDeviceBaudRate;
}

// Bytes that came after the first good frame's end before any message byte was read
// (-1: none within the 20 KiB of frames that follow), the good frames never read, and the
// time the layer spent on all.
void measure(const char* key, const QByteArray& junk)
{
    QByteArray line = junk;
    const QByteArray first = dataFrame(1, "[\"cm\",7,\"user\",4]");
    line += first;
    const int firstEnd = line.size();
    int frames = 1;
    for (int i = 0; line.size() < 20 * 1024; ++i, ++frames)
        line += dataFrame(uint16_t(2 + i), "[\"np\"," + QByteArray::number(i) + ",\"preset/fxc/1/fx/GAIN\",50]");
    PseudoiAPCommunicator link;
    qint64 late = -1;
    int acknowledged = 0;
    QElapsedTimer timer;
    timer.start();
    for (int at = 0; at < line.size(); ++at) {
        link.receive(line.constData() + at, 1);
        if (late < 0 && link.hasData())
            late = at + 1 - firstEnd;
        char sink[512];
        while (link.read(sink, int(sizeof sink)) > 0) {
        }
        while (int length = link.headLength()) {
            QByteArray ack(length, 0);
            link.nextTransmit(ack.data(), length);
            ++acknowledged;
        }
    }
    const double cpuUs = double(timer.nsecsElapsed()) / 1000.0;
    std::printf("%s_deaf_bytes %lld\n", key, late);
    std::printf("%s_deaf_ms %.1f\n", key, late < 0 ? -1.0 : lineMs(late));
    std::printf("%s_frames_lost %d\n", key, frames - acknowledged);
    std::printf("%s_cpu_us_per_kib %.1f\n", key, cpuUs / (line.size() / 1024.0));
}
} // namespace

int main()
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {}); // the layer's junk lines
    measure("short_255", QByteArray::fromHex("55FF004200000000"));
    measure("long_1k", QByteArray::fromHex("5500040000420000000000"));
    measure("long_16383", QByteArray::fromHex("55003FFF004200000000"));
    measure("bad_checksum", QByteArray::fromHex("550A0042000300000000"));
    measure("clean", QByteArray());
    std::printf("silence_limit_ms %d\n", ZR::kFrameSilenceMs);
    std::fflush(stdout);
    return 0;
}
