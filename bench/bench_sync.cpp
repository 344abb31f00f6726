// The whole program against the emulated device paced at 57600 baud, in a
// private home folder: start-up to the window shown, resident memory after
// start-up and after the first full sync (99 factory presets and 99 user
// preset names) with the current preset shown on the pedal board, the factory
// read, a backup and a restore each against the time their bytes need on the
// wire, knob turns to their "sp" on the wire, a value changed on the device to
// its knob repainted, and idle CPU and the serial thread's wake-ups with and
// without a device.
// Prints "key value" lines; bench/report turns them into one table.
//
//   bench_sync [--idle-seconds N] [--knob-turns N] [--device-changes N]
#include "stamppedaldata.h"
#include "zrtestedits.h"
#include "pedallayout.h"
#include "pedallistwidgetitem.h"
#include "pedalslistwidget.h"
#include "pedalwidget.h"
#include "zrfilmstripknob.h"
#include "zrbackupfile.h"
#include "zrcommunicationmanager.h"
#include "zrdevicedata.h"
#include "zrmainwidget.h"
#include "zrmainwindow.h"
#include "zrsettings.h"
#include "zrtoolbar.h"
#include "zrdatabasemanager.h"
#include "zr240emulator.h"
#include "zrbenchutil.h"
#include "zrconstants.h"
#include "zrjson.h"
#include "zrportlocator.h"
#include "zrdevicefixture.h"
#include "zrmanagerconstants.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QProgressDialog>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

namespace {

constexpr double kBytesPerSecond = 57600.0 / 10.0; // 8N1: ten bits per byte
constexpr int kFramePayload = 249;
constexpr int kFrameOverhead = 9;

// Bytes a message of `text` bytes takes on the wire, framed, with one
// acknowledgement frame (9 bytes) from the other side per frame.
qint64 wireBytes(qint64 text)
{
    const qint64 frames = (text + kFramePayload - 1) / kFramePayload;
    return text + frames * (kFrameOverhead + 9);
}

double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

bool progressShown()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && qobject_cast<QProgressDialog*>(w))
            return true;
    return false;
}

// Host bytes of every logged message from `from` on, framed, plus the device's
// acknowledgements of them.
qint64 hostWireBytes(const ZR240Emulator& emu, int from)
{
    qint64 total = 0;
    const QVector<ZR240HostMessage> messages = emu.hostMessages();
    for (int i = from; i < messages.size(); ++i)
        total += wireBytes(messages[i].raw.size() + messages[i].blockData.size());
    return total;
}

// Bytes of the device's answers: a reply carries one stored preset per request
// to a bank slot, a short status otherwise.
qint64 deviceWireBytes(const ZR240Emulator& emu, int from, const char* bankPrefix)
{
    qint64 total = 0;
    const QVector<ZR240HostMessage> messages = emu.hostMessages();
    for (int i = from; i < messages.size(); ++i) {
        const QString path = messages[i].path();
        qint64 text = 24;
        if (bankPrefix && path.startsWith(QLatin1String(bankPrefix)))
            text += qint64(ZRJson::compact(emu.deviceValue(path)).size());
        total += wireBytes(text);
    }
    return total;
}

void line(const char* key, double value, const char* unit);

// A parameter of the current preset a knob turns (not a switch), with two values
// to alternate between.
bool knobParameter(ZRCommunicationManager* manager, QString* path, int* values)
{
    if (!manager->m_pDeviceData)
        return false;
    for (const ZRComponent* component : manager->m_pDeviceData->components)
        for (const stParamData& param : component->data->params)
            if (!param.fullAddress.isEmpty() && param.key != QLatin1String("ENABLE")
                && param.maxValue > param.minValue) {
                *path = param.fullAddress;
                values[0] = param.minValue;
                values[1] = param.minValue + 1;
                return true;
            }
    return false;
}

// Milliseconds from each of `turns` knob turns, each at a random point of the
// request pump's cycle, to its "sp" arriving at the device; empty on failure.
std::vector<double> knobTurnLatencies(ZRCommunicationManager* manager, const ZR240Emulator& emu, int turns)
{
    std::vector<double> latencies;
    QString path;
    int values[2] = {0, 0};
    if (!knobParameter(manager, &path, values)) {
        std::fprintf(stderr, "no knob parameter in the current preset\n");
        return {};
    }
    QRandomGenerator random(26);
    for (int turn = 0; turn < turns; ++turn) {
        QTest::qWait(int(random.bounded(ZR::kPumpIntervalMs)));
        const int value = values[turn % 2];
        const int from = emu.hostMessageCount();
        const qint64 turned = QDateTime::currentMSecsSinceEpoch();
        ZRTestEdits::value(manager, value, path);
        const auto isOurs = [&](const ZR240HostMessage& m) {
            return m.verb() == QLatin1String("sp") && m.path() == path && m.item(3).isInt()
                && m.item(3).asInt() == value;
        };
        if (!QTest::qWaitFor([&] { return !emu.hostMessagesMatching(isOurs, from).isEmpty(); }, 5000)) {
            std::fprintf(stderr, "turn %d never reached the device\n", turn);
            return {};
        }
        latencies.push_back(double(emu.hostMessagesMatching(isOurs, from).first().time.toMSecsSinceEpoch() - turned));
    }
    return latencies;
}

// The pedal board's faces that show an effect block of the current preset, and
// the knobs on them.
struct BoardFill
{
    int faces = 0;
    int knobs = 0;
    QVector<ZRFilmStripKnob*> knobList;
};

BoardFill boardFill()
{
    BoardFill fill;
    PedalLayout* board = PedalLayout::m_pInstance;
    if (!board)
        return fill;
    PedalsListWidget* list = board->chainList();
    for (int row = 0; row < list->count(); ++row) {
        PedalListWidgetItem* item = list->pedalItem(row);
        PedalWidget* face = item ? list->faceOf(item) : nullptr;
        if (!face || !item->m_pPedalData)
            continue;
        ++fill.faces;
        const auto knobs = face->findChildren<ZRFilmStripKnob*>(QString(), Qt::FindDirectChildrenOnly);
        for (ZRFilmStripKnob* knob : knobs)
            fill.knobList.append(knob);
        fill.knobs += knobs.size();
    }
    return fill;
}

// Watches one knob's paint events: ends `loop` at the first one that draws `target`,
// noting when it came.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(const QElapsedTimer& clock)
        : m_clock(clock)
    { }
    void arm(QEventLoop* loop, int target)
    {
        m_loop = loop;
        m_target = target;
        m_paintedNs = -1;
    }
    void disarm() { m_loop = nullptr; }
    qint64 paintedNs() const { return m_paintedNs; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_loop && event->type() == QEvent::Paint && static_cast<QDial*>(watched)->value() == m_target) {
            m_paintedNs = m_clock.nsecsElapsed();
            m_loop->quit();
            m_loop = nullptr;
        }
        return false;
    }

private:
    const QElapsedTimer& m_clock;
    QEventLoop* m_loop = nullptr;
    int m_target = 0;
    qint64 m_paintedNs = -1;
};

// Runs the event loop for `ms` milliseconds.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Milliseconds from each of `changes` values set on the device (its "np" to a
// subscribed host) to the pedal face's knob bound to that parameter painted with
// the new value; empty on failure.
std::vector<double> deviceChangeLatencies(ZR240Emulator& emu, int changes)
{
    QPointer<ZRFilmStripKnob> knob;
    for (ZRFilmStripKnob* candidate : boardFill().knobList)
        if (candidate->isVisible() && candidate->m_pParamData && !candidate->m_pParamData->fullAddress.isEmpty()
            && candidate->maximum() > candidate->minimum()) {
            knob = candidate;
            break;
        }
    if (!knob) {
        std::fprintf(stderr, "no visible knob on the pedal board\n");
        return {};
    }
    if (!QTest::qWaitFor([&] { return emu.isSubscribed(); }, 10000)) {
        std::fprintf(stderr, "the host is not subscribed to the device's notifications\n");
        return {};
    }
    const QString path = knob->m_pParamData->fullAddress;
    const int values[2] = { knob->minimum(), knob->minimum() + 1 };
    const int first = knob->value() == values[0] ? 1 : 0;
    QElapsedTimer clock;
    clock.start();
    PaintWatch watch(clock);
    knob->installEventFilter(&watch);
    QRandomGenerator random(26);
    std::vector<double> latencies;
    for (int change = 0; change < changes; ++change) {
        // The changes fall at random points of the program's timers.
        runFor(int(random.bounded(100)));
        if (!knob) {
            std::fprintf(stderr, "the knob for %s went away\n", qUtf8Printable(path));
            return {};
        }
        const int value = values[(change + first) % 2];
        QEventLoop loop;
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        watch.arm(&loop, value);
        const qint64 changed = clock.nsecsElapsed();
        if (!emu.setValueOnDevice(path, value)) {
            std::fprintf(stderr, "the device has no value at %s\n", qUtf8Printable(path));
            return {};
        }
        loop.exec();
        watch.disarm();
        if (watch.paintedNs() < 0) {
            std::fprintf(stderr, "change %d of %s never reached the knob\n", change, qUtf8Printable(path));
            return {};
        }
        latencies.push_back(double(watch.paintedNs() - changed) / 1e6);
    }
    if (knob)
        knob->removeEventFilter(&watch);
    // The emulator lets a short frame out in one burst, as a UART's buffer would;
    // on the line its bytes take this long as well.
    Json::Value note(Json::arrayValue);
    note.append("np");
    note.append(100);
    note.append(path.toStdString());
    note.append(values[0]);
    const qint64 frame = qint64(ZRJson::compact(note).size()) + kFrameOverhead;
    line("np_frame_wire_ms", 1000.0 * double(frame) / kBytesPerSecond, "ms");
    return latencies;
}

// CPU use in percent of one core and the serial thread's wake-ups per second
// over `seconds` of doing nothing.
void idleWindow(int seconds, const char* cpuKey, const char* wakeKey)
{
    const double cpu = cpuSeconds();
    const long long wakeUps = ZRBench::threadWakeUps("ZRSerialCommunicationThread");
    // The program's own event loop, as it idles for a user: QTest::qWait would
    // add a wake-up of its own every 10 ms.
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    line(cpuKey, 100.0 * (cpuSeconds() - cpu) / seconds, "%");
    line(wakeKey, double(ZRBench::threadWakeUps("ZRSerialCommunicationThread") - wakeUps) / seconds, "/s");
}

void line(const char* key, double value, const char* unit)
{
    std::printf("%-28s %.3f %s\n", key, value, unit);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int idleSeconds = 30;
    int knobTurns = 200;
    int deviceChanges = 200;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--idle-seconds") && i + 1 < args.size())
            idleSeconds = qMax(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--knob-turns") && i + 1 < args.size())
            knobTurns = qMax(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--device-changes") && i + 1 < args.size())
            deviceChanges = qMax(1, args[++i].toInt());
    }

    ZR240Emulator::Options options;
    options.pacing = true;
    ZRDeviceFixture device(ZRDeviceFixture::PrivateHome, options);
    ZR240Emulator& emu = device.emu();
    if (!ZRTest::registerBuiltResources()) {
        std::fprintf(stderr, "the resource file is missing\n");
        return 1;
    }
    ZRSettings* settings = ZRSettings::getInstance();
    settings->m_bManualUpdate = true;
    settings->m_bAppManualUpdate = true;
    settings->writeSettings();

    if (!device.plug()) {
        std::fprintf(stderr, "the emulator did not start\n");
        return 1;
    }

    // Start-up: the window is shown after its fixed 4000 ms splash.
    QElapsedTimer clock;
    clock.start();
    auto* window = new ZRMainWindow(nullptr);
    window->showSplash(QString(), true);
    window->initialize();
    if (!QTest::qWaitFor([&] { return window->isVisible(); }, 20000)) {
        std::fprintf(stderr, "the window was not shown\n");
        return 1;
    }
    line("startup_to_window_s", clock.elapsed() / 1000.0, "s");
    line("rss_after_startup_mib", ZRBench::residentKiB() / 1024.0, "MiB");

    // First connection: factory read (empty cache) and user preset names.
    ZRCommunicationManager* manager = ZRCommunicationManager::getInstance();
    QSignalSpy synced(manager, &ZRCommunicationManager::updateUserPresetTreeAfterSync);
    clock.restart();
    int from = 0;
    if (!QTest::qWaitFor([&] { return synced.size() > 0; }, 600000)) {
        std::fprintf(stderr, "the first sync did not end\n");
        return 1;
    }
    const double syncSeconds = clock.elapsed() / 1000.0;
    const qint64 syncBytes = hostWireBytes(emu, from) + deviceWireBytes(emu, from, "banks/factory/");
    line("sync_s", syncSeconds, "s");
    line("sync_ratio", syncSeconds / (syncBytes / kBytesPerSecond), "");
    // The memory counts the editor views as a user sees them: the current preset's
    // faces built on the board (on its next refresh tick after the sync) and shown.
    const auto boardShown = [] {
        const BoardFill fill = boardFill();
        return fill.faces > 0 && fill.knobs > 0 && fill.knobList.first()->isVisible();
    };
    if (!QTest::qWaitFor(boardShown, 10000)) {
        std::fprintf(stderr, "the pedal board shows no preset after the sync\n");
        return 1;
    }
    QCoreApplication::processEvents(); // the faces' first paint
    const BoardFill fill = boardFill();
    std::printf("%-28s %d\n%-28s %d\n", "board_faces", fill.faces, "board_knobs", fill.knobs);
    line("rss_after_sync_mib", ZRBench::residentKiB() / 1024.0, "MiB");
    QTest::qWait(1000);

    // Backup of the 99 user presets.
    const QString target = device.homePath() + QStringLiteral("/bench.zr240b");
    from = emu.hostMessageCount();
    clock.restart();
    gToolBar->startBackupTo(target);
    QTest::qWait(200);
    if (!QTest::qWaitFor([] { return !progressShown(); }, 600000)) {
        std::fprintf(stderr, "the backup did not end\n");
        return 1;
    }
    const double backupSeconds = clock.elapsed() / 1000.0;
    const qint64 backupBytes = hostWireBytes(emu, from) + deviceWireBytes(emu, from, "banks/user/");
    line("backup_s", backupSeconds, "s");
    line("backup_ratio", backupSeconds / (backupBytes / kBytesPerSecond), "");

    // Restore of the same file.
    QByteArray text;
    for (int slot = 0; slot < ZR::kPresetSlotCount; ++slot)
        text += ZRBackupFile::recordText(emu.userPreset(slot));
    const QString source = device.homePath() + QStringLiteral("/source.zr240b");
    QFile file(source);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(text);
    file.close();
    QTest::qWait(1000);
    from = emu.hostMessageCount();
    clock.restart();
    gToolBar->startRestoreFrom(source);
    QTest::qWait(200);
    if (!QTest::qWaitFor([] { return !progressShown(); }, 600000)) {
        std::fprintf(stderr, "the restore did not end\n");
        return 1;
    }
    const double restoreSeconds = clock.elapsed() / 1000.0;
    const qint64 restoreBytes = hostWireBytes(emu, from) + deviceWireBytes(emu, from, nullptr);
    line("restore_s", restoreSeconds, "s");
    line("restore_ratio", restoreSeconds / (restoreBytes / kBytesPerSecond), "");

    // Knob turns, one at a time, to their request on the wire.
    QTest::qWait(1000);
    const std::vector<double> latencies = knobTurnLatencies(manager, emu, knobTurns);
    if (latencies.empty())
        return 1;
    line("knob_to_sp_p95_ms", ZRBench::percentile(latencies, 0.95), "ms");
    line("knob_to_sp_median_ms", ZRBench::median(latencies), "ms");

    // Values changed on the device, one at a time, to the knob repainted.
    const std::vector<double> shown = deviceChangeLatencies(emu, deviceChanges);
    if (shown.empty())
        return 1;
    line("np_to_knob_p95_ms", ZRBench::percentile(shown, 0.95), "ms");
    line("np_to_knob_median_ms", ZRBench::median(shown), "ms");

    // Idle: the window shown, nothing happening; then with the device unplugged.
    QTest::qWait(3000);
    idleWindow(idleSeconds, "idle_cpu_device_pct", "idle_wakeups_device_per_s");
    emu.unplug();
    QTest::qWait(3000);
    idleWindow(idleSeconds, "idle_cpu_no_device_pct", "idle_wakeups_no_device_per_s");

    // One look for the device's port while nothing changed, as the serial thread
    // takes it every 1900 ms without a device.
    std::vector<double> looks;
    for (int i = 0; i < 200; ++i) {
        QElapsedTimer look;
        look.start();
        ZRPortLocator::availablePorts();
        looks.push_back(double(look.nsecsElapsed()) / 1000.0);
    }
    line("port_list_median_us", ZRBench::median(looks), "us");

    window->close();
    delete window;
    device.stop();
    return 0;
}
