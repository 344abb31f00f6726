#pragma once
// The device's own acts, made on the emulator from a step's words.
// Included at the end of zrstormhands.h, which declares every member.
#include "zrstormhands.h"

inline void ZRStormHands::deviceAct(const QStringList& w)
{
    if (w.isEmpty())
        return;
    const QString& kind = w[0];
    auto arg = [&w](int i) { return w.value(i).toInt(); };
    m_contentBeforeDeviceAct = emu().currentPreset();
    // Requests the program had handed to the line may reach the device only after
    // this act: they crossed it, and the program could not have known.
    m_chain.crossedUntil = qMax(m_chain.crossedUntil,
                                emu().hostMessageCount() + TBQCommunicator::GetInstance()->PendingRequestCount());
    if (kind == QLatin1String("dev-select")) {
        emu().selectPresetOnDevice(w.value(1) == QLatin1String("user"), arg(2));
    } else if (kind == QLatin1String("dev-add")) {
        emu().addBlockOnDevice(arg(1), w.value(2));
    } else if (kind == QLatin1String("dev-delete")) {
        emu().deleteBlockOnDevice(arg(1));
    } else if (kind == QLatin1String("dev-move")) {
        emu().moveBlockOnDevice(arg(1), arg(2));
    } else if (kind == QLatin1String("dev-model")) {
        emu().changeModelOnDevice(arg(1), w.value(2));
    } else if (kind == QLatin1String("dev-value")) {
        QString path = w.value(1);
        path.replace(QStringLiteral("%20"), QStringLiteral(" "));
        emu().setValueOnDevice(path, arg(2));
    } else if (kind == QLatin1String("dev-link")) {
        // "dev-link CONTROLLER PLACE TAIL", "dev-link CONTROLLER block|empty R" drawn on
        // the chain of this moment, or "dev-link CONTROLLER -" for no link.
        const QString text = deviceLinkText(w);
        emu().setValueOnDevice(QStringLiteral("preset/ctrls/%1/LNK").arg(w.value(1)), Json::Value(text.toStdString()));
    } else if (kind == QLatin1String("dev-refuse")) {
        emu().addFault({ ZR240Fault::Refuse, QStringLiteral("*"), QStringLiteral("*"), 0, 1 });
    } else if (kind == QLatin1String("dev-late")) {
        // The next request is answered only after the program gave it up at its
        // time-out (settle() sends the answer then), however slow the machine.
        emu().addFault({ ZR240Fault::Hold, QStringLiteral("*"), QStringLiteral("*"), 0, 1 });
    } else if (kind == QLatin1String("dev-unplug")) {
        // Away until the program has seen the link go, then for the step's milliseconds more
        // (a short one comes back within a request's time-out, a long one after it).
        m_writesBeforeCut = emu().slotWrites().size();
        emu().unplug();
        (void)QTest::qWaitFor([] { return !gToolBar->isConnected(); }, kSettleMs);
        QTest::qWait(arg(1));
        emu().replug();
    } else if (kind == QLatin1String("dev-resubscribe")) {
        emu().requestResubscribe();
    } else if (kind == QLatin1String("dev-store")) {
        emu().storePresetOnDevice(arg(1));
    } else {
        fail(QStringLiteral("no such device act: ") + w.join(QLatin1Char(' ')));
        return;
    }
    m_othersActed = true;
    ++m_counts.device[kind];
}
