// The program's resident memory as a user sees it: the built program as its own
// process, on a Qt platform (offscreen, or xcb under an X server), in a private
// home folder, against the emulated device (in this process, paced at 57600
// baud), read from /proc/<pid>/status and smaps_rollup once the first full sync
// is over and the window has settled with the current preset on the pedal
// board. The program reports what it shows through its test-only inspection
// hook (ZR_INSPECT=1). Then, with --idle-seconds N, its CPU time over N idle
// seconds with the device connected and again unplugged (every thread's time
// on a CPU from /proc/<pid>/task/*/schedstat, which counts the short wake-ups
// that clock ticks miss), and each thread's time and wake-ups per second over
// them; and whether a GL driver is mapped into it.
// Last, after the program has ended, the yardstick: a minimal Qt Widgets
// program (zr-minimal-widgets) on the same platform, as it starts by default
// and without a GL integration.
// Prints "key value" lines; bench/report turns them into rows. With --mappings
// it also prints the mappings that hold the most resident memory (stderr).
//
// --exe starts another program in its place, e.g. a script that runs it under a
// heap profiler (the figures are then that script's own).
//
//   bench_process_memory [--platform NAME] [--idle-seconds N] [--hold SECONDS] [--mappings N] [--exe PATH]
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
#include <QDir>
#include <QMap>
#include <QProcess>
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

// Proportional set size in KiB (each shared page divided among its sharers); -1 when unreadable.
long long pssKiB(qint64 pid)
{
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : rollup.readAll().split('\n'))
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// One thread's time on a CPU and how often it was put on one (its wake-ups),
// from /proc/<pid>/task/<tid>/schedstat.
struct ThreadUse
{
    QByteArray name;
    long long ns = 0;
    long long slices = 0;
};

// Every thread of a process by id, named as the kernel knows it (spaces made "_").
QMap<QString, ThreadUse> threadUse(qint64 pid)
{
    QMap<QString, ThreadUse> out;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks + QLatin1Char('/') + task + QStringLiteral("/schedstat"));
        QFile comm(tasks + QLatin1Char('/') + task + QStringLiteral("/comm"));
        if (!stat.open(QIODevice::ReadOnly) || !comm.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> fields = stat.readAll().trimmed().split(' ');
        ThreadUse use;
        use.name = comm.readAll().trimmed().replace(' ', '_');
        use.ns = fields.value(0).toLongLong();
        use.slices = fields.value(2).toLongLong();
        out.insert(task, use);
    }
    return out;
}

// CPU use in percent of one core over `seconds` of waiting here (the emulator
// answers meanwhile, from this process's event loop), summed over the threads
// alive at the end: one that ended meanwhile (an idle pool thread expiring)
// takes its time with it, and its whole time must not be taken off the others'.
// Each thread's share goes out as a line
// "idle_thread <phase> <name> <ms on a CPU> <wake-ups per second>", the threads
// of one name summed.
double idleCpuPercent(qint64 pid, int seconds, const char* phase)
{
    const QMap<QString, ThreadUse> threadsBefore = threadUse(pid);
    QElapsedTimer wall;
    wall.start();
    QTest::qWait(seconds * 1000);
    const QMap<QString, ThreadUse> threadsAfter = threadUse(pid);
    const double wallNs = double(wall.nsecsElapsed());
    const double wallS = wallNs / 1e9;
    long long totalNs = 0;
    QMap<QByteArray, ThreadUse> byName;
    for (auto it = threadsAfter.cbegin(); it != threadsAfter.cend(); ++it) {
        const ThreadUse earlier = threadsBefore.value(it.key());
        ThreadUse& sum = byName[it.value().name];
        sum.ns += it.value().ns - earlier.ns;
        sum.slices += it.value().slices - earlier.slices;
        totalNs += it.value().ns - earlier.ns;
    }
    const double percent = 100.0 * double(totalNs) / wallNs;
    for (auto it = byName.cbegin(); it != byName.cend(); ++it)
        std::printf("idle_thread %s %s %.1f %.2f\n", phase, it.key().constData(), double(it.value().ns) / 1e6,
                    double(it.value().slices) / wallS);
    std::fflush(stdout);
    return percent;
}

// The GL drivers mapped into a process (none, for a program that draws with no GL).
QStringList glDriversMapped(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return { QStringLiteral("(maps unreadable)") };
    QStringList found;
    for (const QByteArray& line : maps.readAll().split('\n'))
        for (const char* driver : { "libGLX_mesa", "swrast_dri", "libLLVM" })
            if (line.contains(driver) && !found.contains(QLatin1String(driver)))
                found << QLatin1String(driver);
    return found;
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

void line(const char* key, double value, const char* unit, int decimals = 1)
{
    std::printf("%-28s %.*f %s\n", key, decimals, value, unit);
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

// The yardstick's resident memory and Pss in KiB at rest on `platform`; with
// `withoutGl` it runs with no GL integration. {-1, -1} when it did not show.
QPair<long long, long long> minimalProgram(const QString& platform, bool withoutGl)
{
    QProcess minimal;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    if (withoutGl)
        env.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
    else
        env.remove(QStringLiteral("QT_XCB_GL_INTEGRATION"));
    minimal.setProcessEnvironment(env);
    minimal.start(QStringLiteral(ZR_MINIMAL_WIDGETS_EXE), QStringList());
    if (!minimal.waitForStarted(10000)
        || !QTest::qWaitFor([&] { return minimal.readAllStandardOutput().contains("shown")
                                      || minimal.state() != QProcess::Running; }, 30000)
        || minimal.state() != QProcess::Running)
        return { -1, -1 };
    QTest::qWait(kRestMs);
    const QPair<long long, long long> out { statusKiB(minimal.processId()).value("VmRSS", -1),
        pssKiB(minimal.processId()) };
    minimal.kill();
    minimal.waitForFinished(5000);
    return out;
}

int measure(const QStringList& args)
{
    QString platform = QStringLiteral("offscreen");
    int idleSeconds = 0;
    int holdSeconds = 0;
    int mappings = 0;
    QString exe = QStringLiteral(ZR_TEST_APP_EXE);
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--platform") && i + 1 < args.size())
            platform = args[++i];
        else if (args[i] == QLatin1String("--idle-seconds") && i + 1 < args.size())
            idleSeconds = qMax(0, args[++i].toInt());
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

    {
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
        line("process_pss_mib", pssKiB(program.pid()) / 1024.0, "MiB");
        const QStringList gl = glDriversMapped(program.pid());
        std::printf("%-28s %s\n", "process_gl_drivers", gl.isEmpty() ? "none" : qPrintable(gl.join(QLatin1Char(','))));
        if (mappings > 0) {
            const auto by = residentByMapping(program.pid());
            for (int i = 0; i < qMin(mappings, by.size()); ++i)
                std::fprintf(stderr, "%8lld KiB  %s\n", by[i].first, by[i].second.constData());
        }
        if (holdSeconds > 0) {
            std::fprintf(stderr, "holding: pid %lld\n", program.pid());
            QTest::qWait(holdSeconds * 1000);
        }
        if (idleSeconds > 0) {
            line("process_idle_cpu_device_pct", idleCpuPercent(program.pid(), idleSeconds, "device"), "%", 3);
            emu.unplug();
            QTest::qWait(3000); // the program notices and settles
            line("process_idle_cpu_no_device_pct", idleCpuPercent(program.pid(), idleSeconds, "unplugged"), "%", 3);
        }
    } // the program ends here: the yardstick runs alone, as the program did

    for (const bool withoutGl : { false, true }) {
        const QPair<long long, long long> minimal = minimalProgram(platform, withoutGl);
        if (minimal.first < 0) {
            std::fprintf(stderr, "the minimal Qt Widgets program did not show\n");
            return 1;
        }
        line(withoutGl ? "minimal_nogl_rss_mib" : "minimal_rss_mib", minimal.first / 1024.0, "MiB");
        line(withoutGl ? "minimal_nogl_pss_mib" : "minimal_pss_mib", minimal.second / 1024.0, "MiB");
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
