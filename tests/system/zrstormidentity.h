#pragma once
// The storm's checks by block identity: the emulator tags every block of its edit
// buffer with an identity that survives moves, and logs with each host message the
// chain by identity as the message arrived. An act on one block's value or link
// must reach that block or nothing (what a chain edit made of the whole chain,
// zrstormchain.h judges); an act that reached nothing while its block and preset
// still exist must have been told in words that name its failure.
// Each check returns the broken invariant in words, or an empty string.
#include "zr240emulator.h"

#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVector>

namespace ZRStormIdentity {

inline QString idsText(const QVector<int>& ids)
{
    QStringList out;
    for (int id : ids)
        out << QStringLiteral("#%1").arg(id);
    return out.join(QLatin1Char(','));
}

// The chain position a host message acts on, or -1: "sp" of a block's value or
// model, "ssc" of a block (a model pick), "dc" of a block.
inline int blockPosition(const ZR240HostMessage& m)
{
    static const QRegularExpression blockPath(QStringLiteral("^preset/fxc/([0-9]+)(/.*)?$"));
    const QString verb = m.verb();
    if (verb != QLatin1String("sp") && verb != QLatin1String("ssc") && verb != QLatin1String("dc"))
        return -1;
    const QRegularExpressionMatch match = blockPath.match(m.path());
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// The chain position a controller link names ("../../fxc/2/ENABLE"), or -1: an
// "sp" of one link, or a footswitch's "ssc" of the controllers ({"ctrlB":{"LNK":…}}).
inline int linkPosition(const ZR240HostMessage& m)
{
    static const QRegularExpression linkValue(QStringLiteral("^\\.\\./\\.\\./fxc/([0-9]+)/"));
    const Json::Value value = m.item(3);
    Json::Value link;
    if (m.verb() == QLatin1String("sp") && m.path().endsWith(QLatin1String("/LNK"))) {
        link = value;
    } else if (m.verb() == QLatin1String("ssc") && m.path() == QLatin1String("preset/ctrls") && value.isObject()
               && value.size() == 1) {
        const Json::Value ctrl = value[value.getMemberNames().front()];
        if (ctrl.isObject())
            link = ctrl.get("LNK", Json::Value());
    }
    if (!link.isString())
        return -1;
    const QRegularExpressionMatch match = linkValue.match(QString::fromStdString(link.asString()));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// What one act meant: the block it touched, by identity, and how it touched it.
struct Touch
{
    QString step;
    QString kind;          // the act's first word
    QStringList verbs;     // the verbs of its requests (another act of the same step sends the rest)
    bool done = false;     // its decisive press or value was made
    QVector<int> alsoMeant; // blocks another act of the step with the same verbs touched
    bool unsure = false;   // another act of the step with the same verbs touched a block not known
    int block = -1;        // the emulator's identity of the block; -1: none known
    bool links = false;    // the act links a controller to the block (its value names it)
    bool moves = false;    // the act moves the block (a reorder)
    QVector<int> chainAtStart; // the device's chain by identity when the act began; empty: not an edit of the buffer
    QVector<QVector<int>> otherChains; // the same of the step's other acts with the same verbs
};

// An edit of the buffer that reached the device after it loaded another preset (a
// chain with none of the blocks the act began on) wrote a preset the user never touched.
inline QString otherPreset(const Touch& touch, const QVector<ZR240HostMessage>& messages)
{
    if (touch.chainAtStart.isEmpty())
        return QString();
    for (const ZR240HostMessage& m : messages) {
        // Only what this act sends: another act of the step may begin on the preset
        // loaded since, and its requests are its own to judge.
        if (!touch.verbs.contains(m.verb()) || !m.path().startsWith(QLatin1String("preset/")) || m.chainIds.isEmpty())
            continue;
        // The step's other act with the same verbs may have begun on the preset loaded
        // since (after the device's act in the first one's middle): the request may be its.
        bool shared = false;
        for (int id : m.chainIds) {
            shared = shared || touch.chainAtStart.contains(id);
            for (const QVector<int>& other : touch.otherChains)
                shared = shared || (!other.isEmpty() && other.contains(id));
        }
        if (!shared)
            return QStringLiteral("%1 began on the chain %2, and %3 reached the preset the device loaded since (%4)")
                .arg(touch.step, idsText(touch.chainAtStart), m.text(), idsText(m.chainIds));
    }
    return QString();
}

// The verbs an act of `kind` sends for its block.
inline QStringList verbsOf(const QString& kind)
{
    if (kind == QLatin1String("choose") || kind == QLatin1String("amp-choose"))
        return { QStringLiteral("ssc"), QStringLiteral("sp") };
    if (kind == QLatin1String("chooser-delete") || kind == QLatin1String("amp-delete"))
        return { QStringLiteral("dc") };
    if (kind == QLatin1String("reorder"))
        return { QStringLiteral("shc") };
    if (kind == QLatin1String("footswitch-drop"))
        return { QStringLiteral("ssc") };
    return { QStringLiteral("sp") };
}

// A message that changes the chain: a delete, an order, an add or a model pick. The
// whole chain's walk judges what each made (zrstormchain.h).
inline bool editsChain(const ZR240HostMessage& m)
{
    return m.verb() == QLatin1String("dc") || m.verb() == QLatin1String("shc")
        || (m.verb() == QLatin1String("ssc") && m.path().startsWith(QLatin1String("preset/fxc")));
}

// Every message from `messages` of the act's verbs that acts on a block's value or
// link acts on the touched block.
inline QString wrongBlock(const Touch& touch, const QVector<ZR240HostMessage>& messages)
{
    if (touch.block < 0 || touch.unsure)
        return QString();
    for (const ZR240HostMessage& m : messages) {
        if (!touch.verbs.contains(m.verb()) || editsChain(m))
            continue;
        const int position = touch.links ? linkPosition(m) : blockPosition(m);
        if (position >= 0) {
            const int hit = m.chainIds.value(position, -1);
            if (hit != touch.block && !touch.alsoMeant.contains(hit))
                return QStringLiteral("%1 meant block #%2, and %3 reached block #%4 (the chain by identity then: %5)")
                    .arg(touch.step)
                    .arg(touch.block)
                    .arg(m.text())
                    .arg(hit)
                    .arg(idsText(m.chainIds));
        }
    }
    return QString();
}

// Whether a message from `messages` acts on the touched block.
inline bool reached(const Touch& touch, const QVector<ZR240HostMessage>& messages)
{
    for (const ZR240HostMessage& m : messages) {
        if (!touch.verbs.contains(m.verb()))
            continue;
        const int position = touch.links ? linkPosition(m) : blockPosition(m);
        if (position >= 0 && m.chainIds.value(position, -1) == touch.block)
            return true;
        if (touch.moves && m.verb() == QLatin1String("shc"))
            return true;
    }
    return false;
}

// The words a box must hold to tell that an act of a kind did not reach the device.
// A kind without words yet is told by no box: its dropped act always breaks.
inline QStringList toldWords(const QString& kind)
{
    static const QHash<QString, QStringList> words {
        // The manager's words for a chain edit the device's own change overtook.
        { QStringLiteral("chooser-delete"), { QStringLiteral("It was not deleted") } },
        { QStringLiteral("amp-delete"), { QStringLiteral("It was not deleted") } },
        { QStringLiteral("choose"), { QStringLiteral("The new model was not set") } },
        { QStringLiteral("amp-choose"), { QStringLiteral("The new model was not set") } },
        { QStringLiteral("reorder"), { QStringLiteral("The effects were not moved") } },
        { QStringLiteral("ctrl-link"), { QStringLiteral("The link was not set") } },
        { QStringLiteral("footswitch-drop"), { QStringLiteral("The link was not set") } },
        // A value has no words yet: a dropped one always breaks.
        { QStringLiteral("onoff"), {} },
        // The library's texts of today.
        { QStringLiteral("row"), { QStringLiteral("did not load the preset"), QStringLiteral("did not answer the preset selection") } },
        { QStringLiteral("paste"), { QStringLiteral("Nothing was pasted") } },
        { QStringLiteral("import"), { QStringLiteral("Nothing was imported"), QStringLiteral("did not answer the import") } },
        // A preset the device refused, told as the device's refusal: not as a bad file
        // or as a device to connect, which would send the user looking elsewhere.
        { QStringLiteral("store-new refused"), { QStringLiteral("The device refused to store the preset") } },
        { QStringLiteral("import refused"), { QStringLiteral("The device refused the preset") } },
        // The Quick Store chosen at the close, not taken: the window stays open and says
        // so; one whose link was cut meanwhile is told as unanswered by the manager.
        { QStringLiteral("close"), { QStringLiteral("Failed to store preset"), QStringLiteral("did not answer the store") } },
    };
    return words.value(kind);
}

// True when one of `boxes` tells an act of `kind` failed.
inline bool told(const QString& kind, const QStringList& boxes)
{
    for (const QString& text : boxes)
        for (const QString& word : toldWords(kind))
            if (text.contains(word, Qt::CaseInsensitive))
                return true;
    return false;
}

} // namespace ZRStormIdentity
