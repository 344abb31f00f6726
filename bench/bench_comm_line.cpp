// How busy a 12 KB message keeps the line at 57600 baud: the serial thread
// sends it to the device emulator, paced like the real port, one frame at a
// time with a wait for each acknowledgement. Prints the share of the time
// the host's bytes were on the wire (ideal: 100 %).
#include "tbqcommunicator.h"
#include "zr240emulator.h"
#include "zrdevicefixture.h"
#include "zrcommconstants.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <functional>

namespace {
std::atomic<qint64> g_replyAtNs{0};
QElapsedTimer g_clock;

void onReply(TBQMessage* reply, void*)
{
    g_replyAtNs = reply ? g_clock.nsecsElapsed() : -1;
    delete reply;
}

bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.hasExpired(timeoutMs))
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_LOGGING_RULES", "default.debug=false"); // the link's debug lines would drown the figures
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? qMax(1, atoi(argv[1])) : 3;
    const int messageBytes = 12 * 1024;

    ZR240Emulator::Options options;
    options.pacing = true;
    ZRDeviceFixture device(ZRDeviceFixture::NoOptions, options);
    if (!device.plug()) {
        fprintf(stderr, "emulator did not start\n");
        return 1;
    }
    if (!device.start(false)) {
        fprintf(stderr, "device not detected\n");
        return 1;
    }
    TBQCommunicator* layer = TBQCommunicator::GetInstance();
    layer->Reset();
    g_clock.start();

    TBQMessage message;
    message[0] = "sp";
    message[1] = 0;
    message[2] = "preset/name";
    message[3] = std::string(size_t(messageBytes - 30), 'n');
    double worst = 100.0;
    for (int run = 0; run < runs; ++run) {
        g_replyAtNs = 0;
        const qint64 startNs = g_clock.nsecsElapsed();
        layer->SendAsyncRequest(&message, nullptr, onReply, 60.0f);
        const int textBytes = TBQMessage::WireBytes(message).size();
        const int frames = (textBytes + ZR::kFrameMaxMessageBytes - 1) / ZR::kFrameMaxMessageBytes;
        const int wireBytes = textBytes + 9 * frames;
        if (!waitFor([] { return g_replyAtNs.load() != 0; }, 60000) || g_replyAtNs.load() < 0) {
            fprintf(stderr, "no reply\n");
            return 1;
        }
        const double elapsedMs = double(g_replyAtNs.load() - startNs) / 1e6;
        const double idealMs = wireBytes * 10.0 * 1000.0 / ZR::kDeviceBaudRate;
        const double busy = 100.0 * idealMs / elapsedMs;
        worst = qMin(worst, busy);
        printf("run %d: %d message bytes in %d frames, %d bytes on the wire, %.0f ms (ideal %.0f ms): line %.1f %% busy\n",
               run + 1, textBytes, frames, wireBytes, elapsedMs, idealMs, busy);
    }
    printf("worst: line %.1f %% busy (target: at least 90 %%)\n", worst);
    device.stop();
    return worst >= 90.0 ? 0 : 2;
}
