#pragma once
// The whole chain by identity: what each of the user's chain acts meant, noted
// once its gesture is made (the block it touched and its neighbours in the
// program's chain as the gesture left them), and the walk along the device's
// changes that holds the device's chain to the one the acts made.
// Included at the end of zrstormhands.h, which declares every member.
#include "zrstormhands.h"

// The program's blocks, by the device's identity, while the program's chain is
// the device's (before the gesture, and again once the device's act in its
// middle is taken in).
inline void ZRStormHands::knowRecords()
{
    if (!m || !m->m_pDeviceData)
        return;
    const QVector<int> ids = emu().chainIds();
    QStringList program;
    for (const ZRComponent* c : qAsConst(m->m_pDeviceData->components))
        program << (c ? c->name : QString());
    if (program != ZRStormChecks::chainIds(emu().currentPreset()) || program.size() != ids.size())
        return;
    for (int i = 0; i < ids.size(); ++i)
        if (const ZRComponent* c = m->m_pDeviceData->components.at(i); c && c->data) {
            m_recordIds.insert(c->data.data(), ids[i]);
            if (c->name.startsWith(QLatin1String("amp.")))
                m_ampId = ids[i];
        }
}

// The identity of the block at `at` of the program's chain: the edge past either
// end, unknown for a block the program made or took in since it was known.
inline int ZRStormHands::neighbourId(const QList<const stAmpPedalData*>& chain, int at)
{
    if (at < 0 || at >= chain.size())
        return ZRStormChain::Meant::kEdge;
    return m_recordIds.value(chain.at(at), ZRStormChain::Meant::kUnknown);
}

// After an act's gesture: what it meant for the chain, waiting for the device's
// change it makes (or for nothing: the act may be dropped or refused).
inline void ZRStormHands::noteChainMeaning()
{
    using Meant = ZRStormChain::Meant;
    static const QStringList chainKinds { "reorder", "choose", "chooser-delete", "amp-choose", "amp-delete" };
    const QString& kind = m_touch.kind;
    if (m_chainNoted || !chainKinds.contains(kind) || !m || !m->m_pDeviceData)
        return;
    m_chainNoted = true;
    QList<const stAmpPedalData*> model;
    for (const ZRComponent* c : qAsConst(m->m_pDeviceData->components))
        model << (c ? c->data.data() : nullptr);
    Meant meant;
    meant.step = m_touch.step;
    meant.block = m_touch.block;
    meant.model = m_pickedModel;
    const int at = m_touchRecord ? int(model.indexOf(m_touchRecord)) : -1;
    meant.after = at < 0 ? Meant::kUnknown : neighbourId(model, at - 1);
    meant.before = at < 0 ? Meant::kUnknown : neighbourId(model, at + 1);
    const bool pick = kind == QLatin1String("choose") || kind == QLatin1String("amp-choose");
    if (pick && (m_pickedModel.isEmpty() || m_pickedCategory == ZR_CATEGORY_CABINET))
        return; // nothing picked, or a cabinet: a value of the amplifier's block
    if (!m_touchEmptySlot && meant.block < 0) {
        // Begun while the program's chain was not the device's: the block is not known
        // by identity, and whatever one change the act made is taken as its own.
        meant.kind = Meant::Any;
        if (!kind.endsWith(QLatin1String("delete")) || m_touchDone)
            m_chain.waiting << meant;
        return;
    }
    if (kind.endsWith(QLatin1String("delete"))) {
        if (!m_touchDone)
            return;
        meant.kind = Meant::Delete;
    } else if (kind == QLatin1String("reorder")) {
        if (at < 0)
            return;
        meant.kind = Meant::Move;
    } else if (m_pickedCategory == ZR_CATEGORY_AMPLIFIER) {
        // The amplifier's block takes the model, whichever chooser offered it (the pick
        // gives the program's amplifier a record of its own: it is known by the device's).
        meant.kind = m_ampId < 0 ? Meant::Any : Meant::Model;
        meant.block = m_ampId;
    } else if (m_touchEmptySlot) {
        // The empty tile stands at the end of the chain the board shows: its pick adds
        // there, whatever the program's model held once the gesture was made (nothing,
        // or another preset's chain, while a preset is being read).
        meant.kind = Meant::Add;
        meant.after = Meant::kUnknown;
        meant.before = Meant::kEdge;
    } else {
        if (at < 0)
            return; // the block left the chain before the pick: it acts on nothing
        meant.kind = Meant::Pick;
    }
    m_chain.waiting << meant;
}

// A host message that changed the chain without naming a block of it loaded a whole preset.
inline bool ZRStormHands::hostLoads(int hostIndex)
{
    const QVector<ZR240HostMessage> found = emu().hostMessagesMatching(
        [hostIndex](const ZR240HostMessage& message) { return message.index == hostIndex; }, hostIndex);
    if (found.isEmpty())
        return false;
    const ZR240HostMessage& message = found.first();
    return message.verb() != QLatin1String("dc") && message.verb() != QLatin1String("shc")
        && !message.path().startsWith(QLatin1String("preset/fxc"));
}

// The device's changes since the last judged: each is the device's own or one the
// user's acts meant. With the step settled (`settled`), the device's chain is the
// one walked.
inline QString ZRStormHands::wrongChain(const QString& at, bool settled)
{
    if (!m_chain.started)
        return QString();
    const QVector<ZR240ChainChange> changes = emu().chainChanges(m_chain.from);
    if (qEnvironmentVariableIsSet("ZR_STORM_WIRE")) {
        // For whoever narrows a trace: the acts waiting, then each change of the chain.
        qInfo("  chain acts waiting: %s", qPrintable(m_chain.waitingText()));
        for (const ZR240ChainChange& change : changes) {
            const QString by = change.hostIndex < 0 ? QStringLiteral("the device's ") + change.cause : change.cause;
            qInfo("  chain change by %s: %s", qPrintable(by), qPrintable(change.after.join(QLatin1Char(','))));
        }
    }
    const QString broken
        = m_chain.take(changes, [this](int hostIndex) { return hostLoads(hostIndex); }, m_loadAsked);
    if (!broken.isEmpty())
        return QStringLiteral("%1: %2").arg(at, broken);
    if (!settled)
        return QString();
    const ZRStormChain::Chain device = ZRStormChain::parse(emu().chainByIdentity());
    if (device != m_chain.expected && emu().chainChangeCount() == m_chain.from)
        return QStringLiteral("%1: the device's chain is %2, and the acts made %3")
            .arg(at, ZRStormChain::text(device), ZRStormChain::text(m_chain.expected));
    return QString();
}
