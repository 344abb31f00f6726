// A firmware image written into the emulator paced at 57600 baud: the wall
// time of the whole run against the time its bytes need on the wire.
//
//   bench_flash [--bytes N] [--no-pacing]
#include "zrcommunicationmanager.h"
#include "tbqcommunicator.h"
#include "tbqupdater.h"
#include "zr240emulator.h"
#include "zrdevicefixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cmath>
#include <cstdio>

namespace {
constexpr double kBytesPerSecond = 57600.0 / 10.0; // 8N1: ten bits per byte
constexpr int kFrameOverhead = 9; // start, length, lingo, command, id, session, checksum
// With the six bytes from lingo to session this makes 255, the most a one-byte length can state.
constexpr int kFramePayload = 249;

QByteArray word(quint32 v)
{
    const char bytes[4] = { char(v >> 24), char(v >> 16), char(v >> 8), char(v) };
    return QByteArray(bytes, 4);
}

// Builds a 12-byte header of three words, the last holding the data length, and then the data. The
// bytes follow a fixed pattern, 7, 138, 13 and so on, so runs of one size send the same image.
QByteArray image(int dataBytes)
{
    QByteArray data(dataBytes, 0);
    for (int i = 0; i < dataBytes; ++i)
        data[i] = char((i * 131 + 7) & 0xFF);
    return word(0x5A5A0001) + word(0x00100000) + word(quint32(dataBytes)) + data;
}
} // namespace

int main(int argc, char** argv)
{
    // Must be set before QApplication is built, which picks the platform plugin; no display is
    // then needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int dataBytes = 1 << 20;
    bool pacing = true;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        // The size is rounded down to an even number, so 4097 gives 4096; text that is no number
        // gives 0.
        if (args[i] == QLatin1String("--bytes") && i + 1 < args.size())
            dataBytes = args[++i].toInt() & ~1;
        else if (args[i] == QLatin1String("--no-pacing"))
            pacing = false;
    }

    ZR240Emulator::Options options;
    options.pacing = pacing;
    ZRDeviceFixture device(ZRDeviceFixture::PrivateHome, options);
    ZR240Emulator& emu = device.emu();
    if (!device.plug()) {
        std::fprintf(stderr, "the emulator did not start\n");
        return 1;
    }
    ZRCommunicationManager::getInstance();
    if (!device.start(false)) {
        std::fprintf(stderr, "the device was not detected\n");
        return 1;
    }
    TBQCommunicator::GetInstance()->Reset();
    // Drops what detection sent, so that the byte count below covers the update alone.
    emu.clearLog();

    QEventLoop loop;
    TBQUpdater* updater = TBQUpdater::instance();
    bool finished = false;
    // Only this signal sets finished; a failure or the timeout ends the loop and leaves it false.
    QObject::connect(updater, &TBQUpdater::firmwareUpdateComplete, &loop, [&]() {
        finished = true;
        loop.quit();
    });
    QObject::connect(updater, &TBQUpdater::updateFailed, &loop, &QEventLoop::quit);
    const QByteArray bytes = image(dataBytes);
    QElapsedTimer clock;
    clock.start();
    updater->sendUpdate(reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size());
    // Limits the run to three times the image's own wire time plus a minute: 1048588 bytes need
    // about 182 s, so the limit is about 606 s.
    QTimer::singleShot(int(bytes.size() / kBytesPerSecond * 3000) + 60000, &loop, &QEventLoop::quit);
    loop.exec();
    const double wallSeconds = clock.nsecsElapsed() / 1e9;

    qint64 wireBytes = 0;
    int messages = 0;
    for (const ZR240HostMessage& m : emu.hostMessages()) {
        const qint64 text = m.raw.size() + m.blockData.size();
        // Rounds up to whole frames: 500 bytes need three, so 27 bytes of overhead are added.
        wireBytes += text + kFrameOverhead * ((text + kFramePayload - 1) / kFramePayload);
        ++messages;
    }
    wireBytes += qint64(kFrameOverhead) * emu.hostAckCount();
    const double wireSeconds = wireBytes / kBytesPerSecond;

    std::printf("image bytes      %d\n", bytes.size());
    std::printf("host messages    %d\n", messages);
    std::printf("host wire bytes  %lld\n", static_cast<long long>(wireBytes));
    std::printf("wire time        %.2f s at 57600 baud\n", wireSeconds);
    std::printf("wall time        %.2f s%s\n", wallSeconds, pacing ? "" : " (no pacing)");
    // With pacing, 1 would mean a line that was never idle; 200 s for 160 s of bytes gives 1.25.
    std::printf("ratio            %.3f\n", wallSeconds / wireSeconds);
    std::printf("result           %s\n", finished ? "completed" : "did not complete");

    device.stop();
    return finished ? 0 : 1;
}
