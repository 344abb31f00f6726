#pragma once
// The storm's whole-chain check. The emulator logs every change of its edit
// buffer's chain (by block identity and model) with what made it: a host message
// or the device's own act. Walking that log from a quiet point, the chain the acts
// make is kept beside the device's: the device's own acts make what they make; a
// change a host message made must be exactly what one of the user's chain acts
// still waiting meant, on the block it touched, applied to the chain as the device
// held it when the message came; an act dropped or refused leaves the chain as it
// was. Acts reach the device in the user's order: a change that one act made ends
// the wait of the acts before it. A preset loaded whole (every block new) must come
// from an act that loads one. Each judge returns the broken invariant in words, or
// an empty string.
#include "zr240emulator.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace ZRStormChain {

struct Block
{
    int id = -1;
    QString model;
    bool operator==(const Block& o) const { return id == o.id && model == o.model; }
};
using Chain = QVector<Block>;

// The emulator's "7:dist.FUZZ" list.
inline Chain parse(const QStringList& byIdentity)
{
    Chain out;
    for (const QString& text : byIdentity)
        out << Block { text.section(QLatin1Char(':'), 0, 0).toInt(), text.section(QLatin1Char(':'), 1) };
    return out;
}

inline QString text(const Chain& chain)
{
    QStringList out;
    for (const Block& b : chain)
        out << QStringLiteral("#%1 %2").arg(b.id).arg(b.model);
    return QLatin1Char('[') + out.join(QStringLiteral(", ")) + QLatin1Char(']');
}

inline int indexOf(const Chain& chain, int id)
{
    for (int i = 0; i < chain.size(); ++i)
        if (chain[i].id == id)
            return i;
    return -1;
}

// What one of the user's chain acts meant, by identity, as the gesture left it.
struct Meant
{
    enum Kind {
        Delete, // the block goes
        Model,  // the block takes the model and keeps its place
        Move,   // the block goes between its neighbours at the gesture
        Add,    // a new block of the model goes between the neighbours
        Pick,   // a model of the chooser: the block takes it in place, or goes and a new
                // block of it takes its place (another kind of effect replaces it)
        Any,    // a chain act on a block not known by identity: any one change
    };
    static constexpr int kUnknown = -1; // a neighbour the gesture's chain does not know by identity
    static constexpr int kEdge = -2;    // the front (after) or the end (before)

    Kind kind = Delete;
    QString step;
    int block = -1;
    QString model;
    int after = kUnknown;  // the block it goes right after
    int before = kUnknown; // the block it goes right before

    QString text() const
    {
        static const char* const names[] = { "delete", "model", "move", "add", "pick", "any" };
        const auto side = [](int id) {
            if (id == kEdge)
                return QStringLiteral("edge");
            return id == kUnknown ? QStringLiteral("?") : QStringLiteral("#%1").arg(id);
        };
        return QStringLiteral("%1 (%2 #%3%4, after %5, before %6)")
            .arg(step, QLatin1String(names[kind]))
            .arg(block)
            .arg(model.isEmpty() ? QString() : QLatin1Char(' ') + model, side(after), side(before));
    }
};

// `moving` put into `rest` where the act meant: right after its neighbour before, or
// right before its neighbour after (they differ once the device moved either), or
// anywhere when neither is known. None when a known neighbour is gone from both sides.
inline QVector<Chain> placed(const Chain& rest, const Block& moving, int after, int before)
{
    QVector<int> at;
    if (after == Meant::kEdge)
        at << 0;
    else if (after != Meant::kUnknown && indexOf(rest, after) >= 0)
        at << indexOf(rest, after) + 1;
    if (before == Meant::kEdge)
        at << rest.size();
    else if (before != Meant::kUnknown && indexOf(rest, before) >= 0)
        at << indexOf(rest, before);
    if (after == Meant::kUnknown && before == Meant::kUnknown)
        for (int i = 0; i <= rest.size(); ++i)
            at << i;
    QVector<Chain> out;
    for (int i : at) {
        Chain c = rest;
        c.insert(i, moving);
        if (!out.contains(c))
            out << c;
    }
    return out;
}

// The chains `meant` makes of `chain`, made exactly as meant; a new block takes the
// identity `fresh` (the device gives it). None when its block is gone.
inline QVector<Chain> made(const Meant& meant, const Chain& chain, int fresh)
{
    const int at = indexOf(chain, meant.block);
    Chain rest = chain;
    switch (meant.kind) {
    case Meant::Add:
        return placed(chain, Block { fresh, meant.model }, meant.after, meant.before);
    case Meant::Move:
        if (at < 0)
            return {};
        rest.remove(at);
        return placed(rest, chain[at], meant.after, meant.before);
    case Meant::Delete:
        if (at < 0)
            return {};
        rest.remove(at);
        return { rest };
    case Meant::Any:
        return {};
    case Meant::Model:
    case Meant::Pick:
        if (at < 0)
            return {};
        rest[at].model = meant.model;
        if (meant.kind == Meant::Model)
            return { rest };
        // Or the first half of a replacement: the block goes (its new one is the next change).
        Chain gone = chain;
        gone.remove(at);
        return { rest, gone };
    }
    return {};
}

// The acts waiting and the chain they and the device's acts make, walked along the
// emulator's log of changes.
struct Walk
{
    bool started = false; // from the first quiet point on
    Chain expected;
    int from = 0; // the next change of the emulator's log to judge
    QVector<Meant> waiting;
    // Host messages logged below this index may have been on the line when the
    // device made an act of its own: they act on what the device then held, as
    // sent, whatever the gesture meant. The earliest act waiting was theirs.
    int crossedUntil = 0;

    void restart(const Chain& chain, int changeCount)
    {
        started = true;
        expected = chain;
        from = changeCount;
        waiting.clear();
    }

    // Judges `changes` (the log's from `from` on). `isLoad`: the host message of a
    // change loaded a whole preset; `loadAsked`: an act of the stretch loads one.
    template <typename IsLoad>
    QString take(const QVector<ZR240ChainChange>& changes, IsLoad isLoad, bool loadAsked)
    {
        for (const ZR240ChainChange& change : changes) {
            ++from;
            const Chain before = parse(change.before), after = parse(change.after);
            if (before != expected)
                return QStringLiteral("the device's chain was %1 where the acts made %2, with no change logged between")
                    .arg(text(before), text(expected));
            expected = after;
            if (change.hostIndex < 0)
                continue; // the device's own act
            if (change.hostIndex < crossedUntil) {
                if (!waiting.isEmpty())
                    waiting.removeFirst();
                continue;
            }
            const QString broken = judge(change, before, after, isLoad(change.hostIndex), loadAsked);
            if (!broken.isEmpty())
                return broken;
        }
        return QString();
    }

    QString judge(const ZR240ChainChange& change, const Chain& before, const Chain& after, bool load, bool loadAsked)
    {
        int fresh = -1;
        for (const Block& b : after)
            if (indexOf(before, b.id) < 0)
                fresh = fresh == -1 ? b.id : -3; // -3: more than one new
        QStringList meantChains;
        for (int k = 0; k < waiting.size(); ++k) {
            const QVector<Chain> options = made(waiting[k], before, fresh);
            for (const Chain& option : options)
                meantChains << waiting[k].step + QStringLiteral(": ") + text(option);
            if (waiting[k].kind != Meant::Any && !options.contains(after))
                continue;
            Meant taken = waiting[k];
            waiting.remove(0, k + 1);
            // A replacement's first half: its new block comes next, between the old one's
            // neighbours at the gesture.
            if (taken.kind == Meant::Pick && indexOf(after, taken.block) < 0) {
                taken.kind = Meant::Add;
                waiting.prepend(taken);
            }
            return QString();
        }
        if (load && loadAsked)
            return QString();
        return QStringLiteral("%1 made the device's chain %2 of %3, which %4")
            .arg(change.cause, text(after), text(before),
                 meantChains.isEmpty() ? (load ? QStringLiteral("loads a preset no act of the stretch asked for")
                                               : QStringLiteral("no act waiting asked for (acts waiting: %1)")
                                                     .arg(waitingText()))
                                       : QStringLiteral("is none of what the acts waiting meant: %1")
                                             .arg(meantChains.join(QStringLiteral("; "))));
    }

    QString waitingText() const
    {
        QStringList out;
        for (const Meant& m : waiting)
            out << m.text();
        return out.isEmpty() ? QStringLiteral("none") : out.join(QStringLiteral("; "));
    }
};

} // namespace ZRStormChain
