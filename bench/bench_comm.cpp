// Throughput of the device link's byte paths, without a port: the frame cut,
// frame reassembly, the firmware block writer and the message layer's send
// and receive steps. Figures are bytes of message text per second.
#include "pseudoiapcommunicator.h"
#include "tbqcommunicator.h"
#include "zrjson.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

namespace {
// Wraps the text in frames as the device sends them. A full chunk of 249 bytes plus six header
// bytes gives 255, the largest length one byte can hold. 12288 bytes of text become 50 frames, the
// last with 87 bytes of text, each nine bytes longer than its text.
QByteArray deviceStream(const QByteArray& text, int chunk = 249)
{
    QByteArray out;
    uint16_t tid = 0;
    for (int pos = 0; pos < text.size(); pos += chunk) {
        const QByteArray part = text.mid(pos, chunk);
        // The explicit length keeps the leading NUL, at which a plain string literal would end.
        QByteArray body = QByteArray("\x00\x42", 2) + char(tid >> 8) + char(tid & 0xFF) + QByteArray(2, '\0') + part;
        ++tid;
        QByteArray summed = char(body.size()) + body;
        const auto* raw = reinterpret_cast<const uint8_t*>(summed.constData());
        // The checksum covers the length byte and the body, not the start byte.
        out += '\x55' + summed + char(PseudoiAPCommunicator::calciAPCheckSum(raw, 0, summed.size()));
    }
    return out;
}

// Takes the place of the serial port: empties the send queue so that it does not grow from round
// to round.
void drainFrames(PseudoiAPCommunicator& c)
{
    char frame[300];
    while (c.headLength() && c.nextTransmit(frame, int(sizeof frame)))
        benchmark::DoNotOptimize(frame);
}

// The messages follow each other without a separator, so the receiver has to find where each one
// ends.
QByteArray notificationText(int count, int valueBytes)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += "[\"np\"," + QByteArray::number(i) + ",\"preset/name\",\"" + QByteArray(valueBytes, 'v') + "\"]";
    return text;
}

// Takes and deletes the announced message at once, so its queue does not grow while the benchmark
// runs; other events are ignored.
void discardEvents(TBQCommunicator::EventType type)
{
    if (type == TBQCommunicator::NotificationQueued)
        delete TBQCommunicator::GetInstance()->NextNotification();
    else if (type == TBQCommunicator::LostMessageQueued)
        delete TBQCommunicator::GetInstance()->NextLostMessage();
}
} // namespace

static void BM_FrameCut(benchmark::State& state)
{
    PseudoiAPCommunicator c;
    const QByteArray message(int(state.range(0)), 'm');
    for (auto _ : state) {
        c.write(message.constData(), message.size());
        c.flush();
        drainFrames(c);
        // No device answers here, so the wait for its acknowledgement is ended by hand before the
        // next round.
        c.clearWaitingForAck();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * message.size());
}
BENCHMARK(BM_FrameCut)->Arg(200)->Arg(12 * 1024);

static void BM_FrameReassemble(benchmark::State& state)
{
    PseudoiAPCommunicator c;
    const QByteArray text(int(state.range(0)), 't');
    const QByteArray stream = deviceStream(text);
    char out[4096];
    for (auto _ : state) {
        // Arrives in 64-byte reads, as a serial port delivers it.
        for (int pos = 0; pos < stream.size(); pos += 64)
            c.receive(stream.constData() + pos, qMin(64, stream.size() - pos));
        while (c.read(out, int(sizeof out)))
            benchmark::DoNotOptimize(out);
        drainFrames(c);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}
BENCHMARK(BM_FrameReassemble)->Arg(12 * 1024);

static void BM_FirmwareBlockWireBytes(benchmark::State& state)
{
    std::string data;
    for (int i = 0; i < 2048; ++i) {
        char escape[8];
        // Each escape is six characters for one 16-bit value, so 2048 of them stand for the 4096
        // bytes counted below. For i = 9 the product 71271 is cut to 5735, written with the hex
        // digits 1667.
        snprintf(escape, sizeof escape, "\\u%04X", (i * 7919) & 0xFFFF);
        data += escape;
    }
    Json::Value block(Json::arrayValue);
    block.append("wf");
    block.append(1);
    block.append(0x8000);
    block.append(4096);
    block.append(data);
    for (auto _ : state)
        benchmark::DoNotOptimize(TBQMessage::WireBytes(block));
    state.SetBytesProcessed(int64_t(state.iterations()) * 4096);
}
BENCHMARK(BM_FirmwareBlockWireBytes);

static void BM_MessageSend(benchmark::State& state)
{
    TBQCommunicator* layer = TBQCommunicator::GetInstance();
    TBQMessage message;
    message[0] = "sp";
    message[1] = 0;
    message[2] = "preset";
    message[3] = std::string(size_t(state.range(0)), 'p');
    const auto ignore = [](TBQMessage* reply, void*) { delete reply; };
    for (auto _ : state) {
        layer->SendAsyncRequest(&message, nullptr, ignore, 15.0f);
        drainFrames(comm);
        // No reply comes, so the reset clears the request before the next round; its cost is part
        // of the figure.
        layer->Reset();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_MessageSend)->Arg(200)->Arg(12 * 1024);

static void BM_MessageReceive(benchmark::State& state)
{
    TBQCommunicator* layer = TBQCommunicator::GetInstance();
    // The layer is shared with the send benchmark, so what that left behind is cleared first.
    layer->Reset();
    layer->SetEventCallback(discardEvents);
    const int count = 16;
    const QByteArray text = notificationText(count, int(state.range(0)));
    const QByteArray stream = deviceStream(text);
    for (auto _ : state) {
        for (int pos = 0; pos < stream.size(); pos += 512)
            layer->ReceiveBytes(stream.constData() + pos, qMin(512, stream.size() - pos));
        for (int i = 0; i < count; ++i)
            layer->DoReceive();
        drainFrames(comm);
    }
    // The layer outlives this function, so the callback is taken off again.
    layer->SetEventCallback(nullptr);
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}
BENCHMARK(BM_MessageReceive)->Arg(40)->Arg(12 * 1024);

BENCHMARK_MAIN();
