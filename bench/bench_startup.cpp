// Start-up of the real program with no device: time from launch to the main
// window shown (4000 ms at least, by design), resident memory once it is up,
// and the CPU it uses while idle for 30 s. Run as: bench_startup [idle seconds]
#include "zrtestenv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include "zrbenchutil.h"

#include <cstdio>
#include <unistd.h>

namespace {
// User plus system CPU time of a process in clock ticks.
long long cpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // Fields after the command name (which may hold blanks) start at ") ".
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.value(11).toLongLong() + fields.value(12).toLongLong(); // utime, stime
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int idleSeconds = argc > 1 ? atoi(argv[1]) : 30;
    ZRTest::TempHome home;

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("ZR240_PORT"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);

    QElapsedTimer clock;
    clock.start();
    program.start(QStringLiteral(ZR_TEST_APP_EXE), QStringList());
    if (!program.waitForStarted(10000))
        return 1;

    // The window shows when finishSplashTimer has run.
    qint64 shownMs = -1;
    QByteArray pending;
    while (shownMs < 0 && clock.elapsed() < 30000 && program.state() == QProcess::Running) {
        program.waitForReadyRead(50);
        pending += program.readAll();
        int newline;
        while ((newline = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(newline);
            pending.remove(0, newline + 1);
            if (line.startsWith("Exit  Time:") && line.contains("Function: finishSplashTimer"))
                shownMs = clock.elapsed();
        }
    }
    if (shownMs < 0) {
        std::fprintf(stderr, "the window never showed\n");
        return 1;
    }
    usleep(500 * 1000);
    const long rssKb = ZRBench::residentKiB(program.processId());

    const long long before = cpuTicks(program.processId());
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < idleSeconds * 1000LL) {
        program.waitForReadyRead(200);
        program.readAll();
    }
    const long long after = cpuTicks(program.processId());
    const double cpuSeconds = double(after - before) / double(sysconf(_SC_CLK_TCK));
    const double idlePercent = 100.0 * cpuSeconds / (idle.elapsed() / 1000.0);

    program.kill();
    program.waitForFinished(5000);
    std::printf("launch to window shown: %lld ms\nresident memory after start-up: %.1f MB\n"
                "idle CPU without a device over %d s: %.2f %% (%.2f s of CPU)\n",
                static_cast<long long>(shownMs), rssKb / 1024.0, idleSeconds, idlePercent, cpuSeconds);
    return 0;
}
