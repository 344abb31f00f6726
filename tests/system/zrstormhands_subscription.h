#pragma once
// A subscription that failed: "Failed to load presets" is the program's right
// answer only to the storm's own acts on the subscription, a late answer holding it
// past its time-out or a refusal; the user then answers the box and plugs the device
// in again, the only road back (nothing retries until the next connection).
// Included at the end of zrstormhands.h, which declares every member.
#include "zrmanagerconstants.h"
#include "zrstormhands.h"

// Whether the program told a failed subscription not yet judged.
inline bool ZRStormHands::subscriptionFailureTold() const
{
    for (int i = m_subscriptionFailuresJudged; i < m_told.size(); ++i)
        if (m_told[i].startsWith(QLatin1String(kSubscriptionFailedText)))
            return true;
    return false;
}

// The subscription the storm's refusal refused or its late answer held past its
// time-out, in the wire since the last failure judged: its log index, or -1. Each
// accounts for one failure.
inline int ZRStormHands::subscriptionEndedByStorm()
{
    const qint64 timeoutMs = qint64(ZR::kSubscribeTimeoutS * 1000);
    const QVector<ZR240HostMessage> asked
        = emu().hostMessagesMatching(ZR240Emulator::verbIs(QStringLiteral("sbs")), m_subscriptionWireFrom);
    for (const ZR240HostMessage& message : asked) {
        if (!(message.held || message.refused) || !message.message.isArray() || message.message.size() < 4
            || !message.message[3].isIntegral() || message.message[3].asInt64() != 1)
            continue;
        if (message.refused)
            return message.index;
        // Its answer went out with the first release after it came; none yet, or
        // dropped with the link, it never did.
        const auto released = std::find_if(m_lateReleases.cbegin(), m_lateReleases.cend(),
            [&message](const QDateTime& at) { return at >= message.time; });
        if (released == m_lateReleases.cend() || message.time.msecsTo(*released) >= timeoutMs)
            return message.index;
    }
    return -1;
}

// Judges each failed subscription told since the last: accepted, the device is
// unplugged and plugged in again (the answerer has read and closed the box); else
// the storm fails. False when it failed.
inline bool ZRStormHands::judgeSubscriptionFailure()
{
    while (subscriptionFailureTold()) {
        while (!m_told[m_subscriptionFailuresJudged].startsWith(QLatin1String(kSubscriptionFailedText)))
            ++m_subscriptionFailuresJudged;
        ++m_subscriptionFailuresJudged;
        const int ended = subscriptionEndedByStorm();
        if (ended < 0) {
            fail(QStringLiteral("the program told \"%1\" though no subscription since wire %2 was refused, or "
                                "answered past its time-out, by the device's refusal or late answer")
                     .arg(m_told[m_subscriptionFailuresJudged - 1])
                     .arg(m_subscriptionWireFrom));
            return false;
        }
        m_subscriptionWireFrom = ended + 1;
        qInfo(
            "storm: the subscription (wire %d) was refused or answered past its time-out: the device plugged in again",
            ended);
        m_writesBeforeCut = emu().slotWrites().size();
        emu().unplug();
        (void)QTest::qWaitFor([] { return !gToolBar->isConnected(); }, kSettleMs);
        emu().replug();
    }
    return true;
}
