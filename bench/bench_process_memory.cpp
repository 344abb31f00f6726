// The program's resident memory as a user sees it: the built program as its own
// process, on Qt's offscreen platform, in a private home folder, against the
// emulated device (in this process, paced at 57600 baud), read from
// /proc/<pid>/status once the first full sync is over and the window has
// settled with the current preset on the pedal board. The program reports what
// it shows through its test-only inspection hook (ZR_INSPECT=1).
// Prints "key value" lines; bench/report turns them into rows. With --mappings
// it also prints the mappings that hold the most resident memory (stderr).
//
// --exe starts another program in its place, e.g. a script that runs it under a
// heap profiler (the figures are then that script's own).
//
//   bench_process_memory [--platform NAME] [--hold SECONDS] [--mappings N] [--exe PATH]
#include "zr240emulator.h"
#include "zrappdriver.h"
#include "zrconstants.h"
#include "zrplatformconstants.h"
#include "zrsettings.h"
#include "zrsingleapplication.h"
#include "zrtestenv.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocalServer>
#include <QMap>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

using namespace ZRSceneQuery;

namespace {

// How long the settled window is left alone before its memory is read.
constexpr int kRestMs = 5000;

// Fields of /proc/<pid>/status in KiB ("VmRSS", "RssAnon", ...); -1 when missing.
QMap<QByteArray, long long> statusKiB(qint64 pid)
{
    QMap<QByteArray, long long> out;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& line : status.readAll().split('\n')) {
        const int colon = line.indexOf(':');
        if (colon > 0 && line.endsWith(" kB"))
            out.insert(line.left(colon), line.mid(colon + 1).trimmed().split(' ').value(0).toLongLong());
    }
    return out;
}

// Resident KiB per mapped file (anonymous mappings under their kind), largest first.
QVector<QPair<long long, QByteArray>> residentByMapping(qint64 pid)
{
    QMap<QByteArray, long long> by;
    QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!smaps.open(QIODevice::ReadOnly))
        return {};
    QByteArray name;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() >= 5 && f[0].contains('-') && !f[0].endsWith(':')) {
            name = f.size() >= 6 ? f.mid(5).join(' ') : QByteArrayLiteral("[anonymous]");
        } else if (f.size() >= 2 && f[0] == "Rss:") {
            by[name] += f[1].toLongLong();
        }
    }
    QVector<QPair<long long, QByteArray>> out;
    for (auto it = by.cbegin(); it != by.cend(); ++it)
        out.append({ it.value(), it.key() });
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    return out;
}

void line(const char* key, double value, const char* unit)
{
    std::printf("%-28s %.1f %s\n", key, value, unit);
    std::fflush(stdout);
}

bool synced(const ZR240Emulator& emu)
{
    for (int slot = 0; slot < ZR::kPresetSlotCount; ++slot) {
        if (emu.hostMessagesMatching(ZR240Emulator::verbAndPath("rc", QStringLiteral("banks/factory/%1").arg(slot)))
                .isEmpty())
            return false;
        if (emu.hostMessagesMatching(ZR240Emulator::verbAndPath("rp", QStringLiteral("banks/user/%1/name").arg(slot)))
                .isEmpty())
            return false;
    }
    return true;
}

int measure(const QStringList& args)
{
    QString platform = QStringLiteral("offscreen");
    int holdSeconds = 0;
    int mappings = 0;
    QString exe = QStringLiteral(ZR_TEST_APP_EXE);
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--platform") && i + 1 < args.size())
            platform = args[++i];
        else if (args[i] == QLatin1String("--hold") && i + 1 < args.size())
            holdSeconds = qMax(0, args[++i].toInt());
        else if (args[i] == QLatin1String("--mappings") && i + 1 < args.size())
            mappings = qMax(0, args[++i].toInt());
        else if (args[i] == QLatin1String("--exe") && i + 1 < args.size())
            exe = args[++i];
    }

    ZRSettings* settings = ZRSettings::getInstance();
    settings->m_bManualUpdate = true;
    settings->m_bAppManualUpdate = true;
    settings->writeSettings();

    QTemporaryDir linkDir;
    ZR240Emulator::Options options;
    options.pacing = true;
    ZR240Emulator emu(options);
    if (!emu.start(linkDir.filePath(QStringLiteral("zr240")))) {
        std::fprintf(stderr, "the emulator did not start\n");
        return 1;
    }
    qputenv(ZR::kDevicePortEnv, QFile::encodeName(emu.portPath()));

    ZRAppDriver program;
    if (!program.start(exe, {}, platform)) {
        std::fprintf(stderr, "the program did not start\n");
        return 1;
    }
    // The sync: every factory preset and user preset name read, then the
    // current preset, which the window shows on the board.
    if (!QTest::qWaitFor([&] { return synced(emu) || !program.isRunning(); }, 600000) || !program.isRunning()) {
        std::fprintf(stderr, "the first sync did not end\n%s\n", qUtf8Printable(program.log()));
        return 1;
    }
    const auto shown = [](const ZRScene& s) {
        return find(s, QStringLiteral("window"), QStringLiteral("ZRMainWindow"))
            && find(s, QStringLiteral("widget"), QStringLiteral("QLabel"), QString(), QStringLiteral("Connected"))
            && find(s, QStringLiteral("widget"), QStringLiteral("ZRFilmStripKnob"))
            && find(s, QStringLiteral("widget"), QStringLiteral("PedalWidget"));
    };
    ZRScene scene;
    if (!program.waitFor(shown, 60000, &scene) || !program.waitStill(60000, &scene)) {
        std::fprintf(stderr, "the window did not settle on the synced preset\n%s\n", qUtf8Printable(program.log()));
        return 1;
    }
    // Read at rest, as a user leaves it: a few seconds after the window settled.
    QTest::qWait(kRestMs);
    const QMap<QByteArray, long long> status = statusKiB(program.pid());
    std::printf("%-28s %d\n", "process_board_faces",
        int(all(scene, QStringLiteral("widget"), QStringLiteral("PedalWidget")).size()));
    line("process_rss_mib", status.value("VmRSS", -1024) / 1024.0, "MiB");
    line("process_rss_anon_mib", status.value("RssAnon", -1024) / 1024.0, "MiB");
    line("process_rss_file_mib", status.value("RssFile", -1024) / 1024.0, "MiB");
    line("process_rss_shmem_mib", status.value("RssShmem", -1024) / 1024.0, "MiB");
    if (mappings > 0) {
        const auto by = residentByMapping(program.pid());
        for (int i = 0; i < qMin(mappings, by.size()); ++i)
            std::fprintf(stderr, "%8lld KiB  %s\n", by[i].first, by[i].second.constData());
    }
    if (holdSeconds > 0) {
        std::fprintf(stderr, "holding: pid %lld\n", program.pid());
        QTest::qWait(holdSeconds * 1000);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // A first start for a new user: private home, no update checks on the network.
    ZRTest::TempHome home;
    const int status = measure(app.arguments());
    // The program was killed (off screen there is no window to close): its
    // single-instance lock and socket stay behind in the temporary folder.
    QFile::remove(ZRSingleApplication::lockFilePath());
    QLocalServer::removeServer(ZRSingleApplication::instanceKey());
    return status;
}
