// The full read of the 99 factory presets from an emulated device paced at
// 57600 baud into a real SQLite file. Prints the wall time and its ratio to
// the time the read's bytes alone need on the wire (frames and
// acknowledgements both ways, 10 bits per byte).
#include "zrdatabasemanager.h"
#include "zr240emuframe.h"
#include "zr240emulator.h"
#include "zrjson.h"
#include "zrdevicefixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>

namespace {
// Bytes on the wire for one request and its reply.
qint64 wireBytes(const ZR240HostMessage& request, const Json::Value& preset, int chunk)
{
    qint64 bytes = ZREmu::buildHostData(0, request.raw).size() + ZREmu::buildAccessoryAck(0).size();
    Json::Value reply(Json::arrayValue);
    reply.append("rcr");
    reply.append(request.serial());
    reply.append(request.serial());
    Json::Value payload(Json::objectValue);
    payload[request.path().section(QLatin1Char('/'), -1).toStdString()] = preset;
    reply.append(payload);
    const QByteArray text = QByteArray::fromStdString(ZRJson::compact(reply));
    for (int at = 0; at < text.size(); at += chunk)
        bytes += ZREmu::buildAccessoryData(0, text.mid(at, chunk)).size() + ZREmu::buildHostAck(0).size();
    return bytes;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ZR240Emulator::Options options;
    options.pacing = true;
    ZRDeviceFixture device(ZRDeviceFixture::PrivateHome, options);
    ZR240Emulator& emu = device.emu();
    ZRDatabaseManager* store = ZRTest::openStore();
    if (!store || !device.start()) {
        std::fprintf(stderr, "no device\n");
        return 1;
    }
    emu.clearLog();

    QEventLoop loop;
    bool ok = false;
    QObject::connect(store, &ZRDatabaseManager::updateSyncId, &loop, [&] {
        ok = true;
        loop.quit();
    });
    QObject::connect(store, &ZRDatabaseManager::loadPresetFailed, &loop, &QEventLoop::quit);
    QTimer::singleShot(300000, &loop, &QEventLoop::quit);

    QElapsedTimer clock;
    clock.start();
    store->readFromDevice(0, false);
    loop.exec();
    const qint64 wallMs = clock.elapsed();

    qint64 bytes = 0;
    for (const ZR240HostMessage& m : emu.hostMessagesMatching(ZR240Emulator::verbIs(QStringLiteral("rc"))))
        bytes += wireBytes(m, emu.factoryPreset(m.path().section(QLatin1Char('/'), -1).toInt()), options.frameChunk);
    const double wireMs = double(bytes) / 5.76;

    device.stop();
    store->closeDatabase();

    std::printf("factory read: %s, %lld bytes on the wire, wire time %.0f ms, wall time %lld ms, ratio %.2f\n",
                ok ? "complete" : "FAILED", static_cast<long long>(bytes), wireMs, static_cast<long long>(wallMs),
                wireMs > 0 ? double(wallMs) / wireMs : 0.0);
    return ok ? 0 : 1;
}
