#pragma once
// What a storm's run covered: per kind of the user's act, how many steps drew
// it, how many its hand made (pressed, dragged, wheeled or typed on a control
// it found) and how many reached the wire or a dialog; per device act, how many
// steps drew it; per transfer, how many ran and how many closes were answered
// inside one. Printed after every run, so that what the fixed seeds cover is
// read from their log, not from a comment that a new kind silently falsifies.
#include <QMap>
#include <QString>
#include <QStringList>

struct ZRStormCoverage
{
    struct Count
    {
        int drawn = 0;
        int made = 0;
        int reached = 0;
    };
    // A transfer's runs, and the answers given to a close made while one ran: "stop"
    // or "wait" to the question about it, or (a names sync, which the close stops
    // unasked) the answer to the question about unsaved edits, "unasked" when none came.
    struct Transfer
    {
        int made = 0;
        QMap<QString, int> closes;
    };
    QMap<QString, Count> user;  // by the step's first word
    QMap<QString, Transfer> transfers; // by the transfer's name ("names sync", "backup", ...)
    QMap<QString, int> device;  // the device's acts, by their first word (in a step's middle and window too)
    int windows = 0;            // steps whose requests waited in the pump's window for the device's act
    int reopened = 0;           // the program started again after a close went through

    void add(const ZRStormCoverage& other)
    {
        for (auto it = other.user.cbegin(); it != other.user.cend(); ++it) {
            Count& c = user[it.key()];
            c.drawn += it->drawn;
            c.made += it->made;
            c.reached += it->reached;
        }
        for (auto it = other.device.cbegin(); it != other.device.cend(); ++it)
            device[it.key()] += it.value();
        for (auto it = other.transfers.cbegin(); it != other.transfers.cend(); ++it) {
            Transfer& t = transfers[it.key()];
            t.made += it->made;
            for (auto close = it->closes.cbegin(); close != it->closes.cend(); ++close)
                t.closes[close.key()] += close.value();
        }
        windows += other.windows;
        reopened += other.reopened;
    }

    void clear() { *this = ZRStormCoverage(); }

    // One line per kind of `kinds` (the table's, in its order; those in `off` are not
    // drawn in this run), then the kinds never made or never reached.
    QString table(const QStringList& kinds, const QStringList& off) const
    {
        QStringList lines { QStringLiteral("  %1 %2 %3 %4")
                                .arg(QStringLiteral("kind"), -18)
                                .arg(QStringLiteral("drawn"), 6)
                                .arg(QStringLiteral("made"), 6)
                                .arg(QStringLiteral("reached the wire or a dialog")) };
        QStringList neverMade, neverReached;
        for (const QString& kind : kinds) {
            const Count c = user.value(kind);
            lines << QStringLiteral("  %1 %2 %3 %4%5")
                         .arg(kind, -18)
                         .arg(c.drawn, 6)
                         .arg(c.made, 6)
                         .arg(c.reached, 6)
                         .arg(off.contains(kind) ? QStringLiteral("  (off: ZR_STORM_KINDS)") : QString());
            if (off.contains(kind))
                continue;
            if (c.made == 0)
                neverMade << kind;
            else if (c.reached == 0)
                neverReached << kind;
        }
        QStringList dev;
        for (auto it = device.cbegin(); it != device.cend(); ++it)
            dev << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
        const auto none = [](const QStringList& l) { return l.isEmpty() ? QStringLiteral("none") : l.join(QStringLiteral(", ")); };
        lines << QStringLiteral("  never made: %1").arg(none(neverMade))
              << QStringLiteral("  made, never reached: %1").arg(none(neverReached))
              << QStringLiteral("  the device's acts: %1; pump windows: %2").arg(none(dev)).arg(windows)
              << QStringLiteral("  the program started again after a close: %1").arg(reopened);
        // Every transfer, also one that never ran: its zero is what the run did not reach.
        static const char* const names[] = { "names sync", "backup", "restore", "import", "firmware" };
        for (const char* name : names) {
            const Transfer t = transfers.value(QLatin1String(name));
            QString line = QStringLiteral("  inside %1: made %2").arg(QLatin1String(name)).arg(t.made);
            for (auto it = t.closes.cbegin(); it != t.closes.cend(); ++it)
                line += QStringLiteral(", close %1 %2").arg(it.key()).arg(it.value());
            lines << line;
        }
        return lines.join(QLatin1Char('\n'));
    }

    // One line for a failure's report: reached/made per kind.
    QString brief() const
    {
        QStringList out;
        for (auto it = user.cbegin(); it != user.cend(); ++it)
            out << QStringLiteral("%1 %2/%3").arg(it.key()).arg(it->reached).arg(it->made);
        return out.join(QStringLiteral(", "));
    }
};
