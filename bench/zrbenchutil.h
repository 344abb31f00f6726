#pragma once
// Small measuring helpers shared by the benchmark programs.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <algorithm>
#include <vector>

namespace ZRBench {
// Resident set size in KiB of a process (0: this one), from /proc; -1 when unreadable.
inline long long residentKiB(qint64 pid = 0)
{
    QFile status(pid ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The value below which `fraction` (0..1) of the samples lie, nearest rank.
inline double percentile(std::vector<double> v, double fraction)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const double rank = fraction * double(v.size());
    size_t index = size_t(rank);
    if (double(index) < rank)
        ++index; // ceil
    return v[index == 0 ? 0 : std::min(index, v.size()) - 1];
}

// How often a thread of this process went to sleep and was woken again (its
// voluntary context switches), found by its name (the kernel keeps the first 15
// bytes); -1 when no thread has that name.
inline long long threadWakeUps(const QByteArray& name)
{
    const QByteArray wanted = name.left(15);
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& task : tasks) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != wanted)
            continue;
        QFile status(QStringLiteral("/proc/self/task/%1/status").arg(task));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:"))
                return line.mid(24).trimmed().toLongLong();
    }
    return -1;
}
} // namespace ZRBench
