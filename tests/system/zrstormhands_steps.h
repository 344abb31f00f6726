#pragma once
// The step runner and what it keeps while a step runs: the values and intents
// the user gave, the block each act touched and what it sent elsewhere, the
// device's act in the middle of a gesture or in the pump's window, and the
// settling after a step.
// Included at the end of zrstormhands.h, which declares every member.
#include "zrstormhands.h"

// A step ending in " &" does not wait for what it set going: the next step follows
// at once (the program's requests, the device's news still under way).
inline void ZRStormHands::runStep(const QString& stepLine)
{
    m_sinceQuiet << stepLine;
    // The wire's length at each step: two runs of one seed that differ show where.
    qInfo("storm: %s  (wire %d)", qPrintable(stepLine), emu().hostMessageCount());
    countUnsettledAct();
    const bool overlaps = stepLine.endsWith(QLatin1String(" &"));
    QString line = overlaps ? stepLine.chopped(2) : stepLine;
    // " ^ ": the device's act in the pump's window, after the user's act and before its requests go out.
    const int caret = line.indexOf(QStringLiteral(" ^ "));
    const QString window = caret < 0 ? QString() : line.mid(caret + 3);
    if (caret >= 0)
        line.truncate(caret);
    const int bar = line.indexOf(QStringLiteral(" | "));
    QString act = bar < 0 ? line : line.left(bar);
    const int plus = act.indexOf(QStringLiteral(" + "));
    const QString then = plus < 0 ? QString() : act.mid(plus + 3);
    if (plus >= 0)
        act.truncate(plus);
    m_during = bar < 0 ? QString() : line.mid(bar + 3);
    const QStringList w = act.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (w.isEmpty())
        return;
    if (w[0] == QLatin1String("quiet")) {
        quietPoint(QStringLiteral("in the replay"));
        return;
    }
    if (w[0] == QLatin1String("needs")) {
        m_sinceQuiet.removeLast(); // the replay's switches, judged before it ran (switchesMissing)
        return;
    }
    const int sentBefore = emu().hostMessageCount();
    const bool subscribedBefore = emu().isSubscribed();
    m_openedDialog = false;
    m_copyTaken = false;
    s_made = false;
    if (w[0].startsWith(QLatin1String("dev-"))) {
        deviceAct(w);
    } else {
        m_act.step = line;
        m_act.wireFrom = sentBefore;
        m_act.toldFrom = m_told.size();
        m_stepTouches.clear();
        m_rowClicked = -1;
        beginTouch(w[0]);
        m_touchOrigin = emu().bufferOrigin();
        m_hiddenFocus.clear();
        m_answers.clear(); // each act expects only its own questions
        // The queue's pump waits while the hand acts, however long a slow machine
        // takes to open a pop-up or drag a knob: it ticks at the settling points
        // (by the hand, at its own pace) and runs again once the act is made. The
        // board's refresh ticks from the act's start.
        if (QTimer* pump = ZRManagerProbe::pump())
            pump->stop();
        if (PedalLayout::m_pTimer)
            PedalLayout::m_pTimer->start();
        userAct(w);
        // " + ": the user's next act, made while the pump still holds the first one's requests.
        if (!then.isEmpty()) {
            const QStringList next = then.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            m_touch.done = m_touchDone && !s_blocked;
            m_stepTouches << m_touch;
            beginTouch(next.value(0));
            const bool firstMade = s_made;
            s_made = false;
            // A button holds its click back to tell it from a double click, and no
            // hand ends its next gesture inside that time: the first act's click is
            // made, or dropped by the program, before the next act begins. (The
            // hands' drag drops at once: it rebuilt the face and took the held click.)
            awaitHeldClicks();
            if (!next.isEmpty()) {
                userAct(next);
                // The second act counts as drawn and made; what reached the wire is the step's.
                ZRStormCoverage::Count& count = m_counts.user[next[0]];
                ++count.drawn;
                count.made += s_made ? 1 : 0;
            }
            s_made = s_made || firstMade;
        }
    }
    if (!m_during.isEmpty())
        midGesture(); // the gesture ended before its middle: the device acts now
    if (!window.isEmpty())
        pumpWindow(window);
    if (QTimer* pump = ZRManagerProbe::pump(); pump && !pump->isActive())
        pump->start();
    // Whatever the step set going ends before the next step begins: the order of
    // the acts on the wire is the script's, not the machine's pace.
    if (!overlaps)
        settle(kSettleStillMs, kSettleMs);
    // A failed subscription, told by now, is judged; accepted, the device is plugged in
    // again and the step ends once that connection settled.
    if (subscriptionFailureTold() && judgeSubscriptionFailure() && !overlaps)
        settle(kSettleStillMs, kSettleMs);
    // The device's own act, once its news is taken in: no quiet point needed.
    if (!overlaps && w[0].startsWith(QLatin1String("dev-")) && kindOn(QStringLiteral("devlinks"))
        && !QTest::currentTestFailed()) {
        const QString broken = afterDeviceAct(w[0]);
        if (!broken.isEmpty())
            fail(QStringLiteral("right after %1: %2").arg(stepLine, broken));
    }
    // A copy taken while the user's own edits were still on their way holds them (the
    // program copies the preset as the user sees it): once they have gone, at the end of
    // this step or of a later one, the device's buffer is the copy's source too, and so
    // of a paste of it made meanwhile.
    if (m_copyAwaitsOwnEdits && m && !m->editsWaiting()) {
        const Json::Value buffer = emu().currentPreset();
        m_copyContents << buffer;
        for (Intent& intent : m_intents)
            if (intent.kind == Intent::Paste && intent.copy == m_copies)
                intent.contents << buffer;
        m_copyAwaitsOwnEdits = false;
    }
    if (!w[0].startsWith(QLatin1String("dev-"))) {
        const bool sent = emu().hostMessageCount() > sentBefore;
        ZRStormCoverage::Count& count = m_counts.user[w[0]];
        ++count.drawn;
        count.made += s_made ? 1 : 0;
        // Copy asks nothing of the device: it reached its end when the program took a copy.
        // The wire counts for an act the hand made (the device's act in its middle sends too).
        if ((s_made && sent) || m_openedDialog || m_copyTaken)
            ++count.reached;
        else if (overlaps && s_made)
            m_uncounted = { w[0], sentBefore };
    }
    m_recentOrigins.insert(emu().bufferOrigin());
    if (qEnvironmentVariableIsSet("ZR_STORM_WIRE")) {
        // For whoever narrows a trace: what the step sent, and the chain by identity each message met.
        for (const ZR240HostMessage& message : emu().hostMessages().mid(sentBefore))
            qInfo("  wire %d: %s  (chain %s)", message.index, qPrintable(message.text()),
                  qPrintable(ZRStormIdentity::idsText(message.chainIds)));
    }
    if (!w[0].startsWith(QLatin1String("dev-")) && !overlaps && m_lastSettled && kindOn(QStringLiteral("intent"))
        && !QTest::currentTestFailed()) {
        // The whole step: a device's act in the pump's window ends an act as one in its middle does.
        const QString broken = touchedOther(w[0], sentBefore, stepLine);
        if (!broken.isEmpty())
            fail(broken);
    }
    if (kindOn(QStringLiteral("intent")) && !QTest::currentTestFailed()) {
        const QString broken = wrongChain(stepLine, !overlaps);
        if (!broken.isEmpty())
            fail(broken);
    }
    const auto subscribed = [this, sentBefore] {
        return !emu().hostMessagesMatching(ZR240Emulator::verbIs(QStringLiteral("sbs")), sentBefore).isEmpty();
    };
    const bool askedToSubscribe = w[0] == QLatin1String("dev-resubscribe") && subscribedBefore && !overlaps
        && kindOn(QStringLiteral("subscribe")) && !QTest::currentTestFailed();
    // A backup, a restore or an import running holds the subscription back until it
    // has ended (through the pump, which the hands hold, so ticked here).
    if (askedToSubscribe && !subscribed() && ZRTransferGate::instance()->isRunning())
        (void)QTest::qWaitFor(
            [this, &subscribed] {
                tickHeldPump();
                return subscribed() || !emu().isPlugged();
            },
            kSettleMs);
    if (askedToSubscribe && emu().isPlugged() && !subscribed())
        fail(QStringLiteral("the device asked to be subscribed again and the program did not subscribe (update policies %1)")
                 .arg(m_policies.isEmpty() ? QStringLiteral("both \"Never\"") : m_policies));
    if (!m_usbExpected.first.isEmpty() && !overlaps && !line.contains(deviceCut()) && !QTest::currentTestFailed()) {
        const Json::Value held = emu().deviceValue(m_usbExpected.first);
        if (!held.isIntegral() || held.asInt() != m_usbExpected.second)
            fail(QStringLiteral("%1: the settings dialog left %2 at %3, the device holds %4")
                     .arg(line, m_usbExpected.first)
                     .arg(m_usbExpected.second)
                     .arg(QString::fromStdString(ZRJson::compact(held))));
    }
    m_usbExpected = {};
    if (!w[0].startsWith(QLatin1String("dev-")) && !overlaps && !QTest::currentTestFailed()) {
        const QString untold = refusalUntold(line, sentBefore);
        if (!untold.isEmpty())
            fail(untold);
        const QString notLast = then.isEmpty() ? rowNotLast(line) : QString();
        if (!notLast.isEmpty())
            fail(notLast);
    }
    if (!overlaps)
        m_othersActed = false;
    m_lastSettled = !overlaps;
    checkWrites(!overlaps);
    if (!QTest::currentTestFailed()) {
        const QString overdue = overdueRequest();
        if (!overdue.isEmpty())
            fail(overdue);
    }
}

inline void ZRStormHands::recordEdit(int value, const QString& address, const stAmpPedalData* block)
{
    // The act's control reported a value for its block. A report of another block
    // (the step's first act, whose control reports after its release) is not this act's.
    static const QRegularExpression blockValue(QStringLiteral("^preset/fxc/([0-9]+)/"));
    const QRegularExpressionMatch match = blockValue.match(address);
    if (m_touch.block >= 0 && block && m_touchRecord) {
        m_touchDone = m_touchDone || block == m_touchRecord;
    } else if (m_touch.block >= 0 && match.hasMatch()) {
        const int at = blockAt(match.captured(1).toInt());
        m_touchDone = m_touchDone || at < 0 || at == m_touch.block;
    }
    Edit edit = m_act;
    edit.address = address;
    edit.value = value;
    for (Edit& e : m_edits)
        if (e.address == address) {
            e = edit;
            return;
        }
    m_edits << edit;
}

inline void ZRStormHands::addIntent(Intent intent)
{
    intent.toldFrom = m_told.size();
    m_intents << intent;
}

inline void ZRStormHands::midGesture()
{
    if (m_during.isEmpty())
        return;
    const QString during = m_during;
    m_during.clear();
    deviceAct(during.split(QLatin1Char(' '), Qt::SkipEmptyParts));
    // Its news is taken in, and what the program asks on it answered, before the hand goes on.
    settle(kMidSettleStillMs, kMidSettleMs);
    knowRecords();
}

// The identity of the block at the program's chain position `position`, when the
// program's chain is the device's (else none: the act is not judged by identity).
inline int ZRStormHands::blockAt(int position)
{
    if (!m || !m->m_pDeviceData || position < 0)
        return -1;
    QStringList program;
    for (const ZRComponent* c : qAsConst(m->m_pDeviceData->components))
        program << (c ? c->name : QString());
    if (program != ZRStormChecks::chainIds(emu().currentPreset()))
        return -1;
    return emu().chainIds().value(position, -1);
}

// The act is about to touch the block face `index` shows (-1: the amplifier).
inline void ZRStormHands::touchFace(int index, bool moves)
{
    QWidget* f = face(index);
    const stAmpPedalData* data = nullptr;
    if (auto* pedal = qobject_cast<PedalWidget*>(f))
        data = pedal->m_pPedalData.data();
    else if (index < 0)
        data = g_pAmpData.data();
    knowRecords();
    if (data && data->category == ZR_CATEGORY_EMPTY_SLOT) {
        m_touchRecord = data;
        m_touchEmptySlot = true;
    }
    if (!data || data->category == ZR_CATEGORY_EMPTY_SLOT)
        return;
    m_touch.block = blockAt(data->position);
    m_touchRecord = data;
    m_touch.moves = moves;
}

inline void ZRStormHands::beginTouch(const QString& kind)
{
    m_touch = ZRStormIdentity::Touch();
    m_touchRecord = nullptr;
    m_touch.step = m_act.step;
    m_touch.kind = kind;
    m_touch.verbs = ZRStormIdentity::verbsOf(kind);
    static const QStringList bufferEdits { "knob", "onoff", "switch", "slider", "zoom", "reorder", "choose",
                                           "chooser-delete", "ctrl-knob", "ctrl-link", "footswitch",
                                           "amp-onoff", "wheel", "keys", "amp-choose", "amp-delete",
                                           "cab-choose", "footswitch-drop", "footswitch-nolink" };
    if (bufferEdits.contains(kind))
        m_touch.chainAtStart = emu().chainIds();
    m_touchDone = false;
    s_blocked = false;
    m_touchEmptySlot = false;
    m_pickedModel.clear();
    m_pickedCategory = -1;
    m_chainNoted = false;
    m_recordIds.clear();
    m_ampId = -1;
    // The acts that load a whole preset into the device's buffer (a transfer's among them).
    static const QStringList loads { "row", "row-key", "import", "paste", "restore", "inside", "store-new",
                                     "quick-store", "rename", "close" };
    m_loadAsked = m_loadAsked || loads.contains(kind);
}

// After a settled step: what each act sent acts on its block alone; an act that
// sent nothing while its block and preset are still there was told.
inline QString ZRStormHands::touchedOther(const QString&, int wireFrom, const QString& line)
{
    m_touch.done = m_touchDone && !s_blocked;
    QVector<ZRStormIdentity::Touch> touches = m_stepTouches;
    touches << m_touch;
    // Two acts of one step that send the same verbs: a request may be either's.
    for (ZRStormIdentity::Touch& touch : touches)
        for (const ZRStormIdentity::Touch& other : qAsConst(touches))
            if (&other != &touch && std::any_of(other.verbs.cbegin(), other.verbs.cend(),
                                                [&touch](const QString& v) { return touch.verbs.contains(v); })) {
                touch.alsoMeant << other.block;
                touch.unsure = touch.unsure || other.block < 0;
                touch.otherChains << other.chainAtStart;
            }
    for (const ZRStormIdentity::Touch& touch : touches) {
        const QString broken = touchedOther(touch, wireFrom, line);
        if (!broken.isEmpty())
            return broken;
    }
    return QString();
}

// Whether another block of the device's chain has the model of block `block`.
inline bool ZRStormHands::twinOnDevice(int block)
{
    const QVector<int> ids = emu().chainIds();
    const int at = ids.indexOf(block);
    if (at < 0)
        return false;
    const Json::Value chain = emu().currentPreset()["fxc"];
    const auto model = [&chain](int i) { return chain[std::to_string(i)]["fx"]["name"].asString(); };
    for (int i = 0; i < ids.size(); ++i)
        if (i != at && model(i) == model(at))
            return true;
    return false;
}

inline QString ZRStormHands::touchedOther(const ZRStormIdentity::Touch& touch, int wireFrom, const QString& line)
{
    const QString& kind = touch.kind;
    const QVector<ZR240HostMessage> sent = emu().hostMessages().mid(wireFrom);
    const QString wrong = ZRStormIdentity::wrongBlock(touch, sent);
    if (!wrong.isEmpty())
        return wrong;
    const QString elsewhere = ZRStormIdentity::otherPreset(touch, sent);
    if (!elsewhere.isEmpty())
        return elsewhere;
    if (kind == QLatin1String("keys") && !m_hiddenFocus.isEmpty()) {
        for (const ZR240HostMessage& message : sent)
            if (message.verb() == QLatin1String("sp"))
                return QStringLiteral("%1: the keys wrote %2 through %3").arg(line, message.text(), m_hiddenFocus);
    }
    static const QStringList judgedDrops { "chooser-delete", "onoff", "knob", "zoom", "wheel" };
    // The device's selection or store in the step end the act otherwise; so does its
    // model change, which starts the block afresh: a value of the old model ends
    // silently, its control showing the new model's.
    static const QRegularExpression otherEnd(QStringLiteral("dev-(select|store|model)"));
    // A chain the device changed without saying where, now holding the block's model
    // twice: the program cannot tell which is the one touched, and a value ends unsent.
    static const QRegularExpression chainAct(QStringLiteral("dev-(add|delete|move)"));
    if (touch.block < 0 || !touch.done || !judgedDrops.contains(kind) || line.contains(otherEnd)
        || line.contains(deviceCut()) || (line.contains(chainAct) && twinOnDevice(touch.block))
        || ZRStormIdentity::reached(touch, sent) || !emu().chainIds().contains(touch.block)
        || emu().bufferOrigin() != m_touchOrigin || ZRStormIdentity::told(kind, m_told.mid(m_act.toldFrom)))
        return QString();
    return QStringLiteral("%1: the %2 on block #%3 never reached the device, though the block and the preset are "
                          "still there, and no box told it (boxes: %4)")
        .arg(touch.step, kind)
        .arg(touch.block)
        .arg(m_told.mid(m_act.toldFrom).join(QStringLiteral(" / ")));
}

// The device's unplug, refusal or late answer in a step: what the user's act sent may not have been taken.
inline const QRegularExpression& ZRStormHands::deviceCut()
{
    static const QRegularExpression cut(QStringLiteral("dev-(unplug|refuse|late)"));
    return cut;
}

// The pump has waited through the user's act, so what the act asked for is still
// queued: the device acts now, the program takes its news in with the pump still
// held, then the pump goes at once. Nothing here waits on the machine's pace.
inline void ZRStormHands::pumpWindow(const QString& deviceStepText)
{
    ZRPumpHold hold;
    ++m_counts.windows;
    deviceAct(deviceStepText.split(QLatin1Char(' '), Qt::SkipEmptyParts));
    (void)ZRPumpHold::newsTakenIn(emu(), kMidSettleStillMs, kMidSettleMs);
    hold.release();
}

// Waits until the device's news is read and handled, the program's requests are
// answered (an answer the device holds back is sent once the program gave its
// request up), no progress dialog is open and, plugged, the link is up; then
// `stillMs` with nothing of that changing. A question no act waits for is
// cancelled here. Bounded by `boundMs`: what never settles, the quiet point judges.
inline void ZRStormHands::settle(int stillMs, int boundMs)
{
    (void)ZRTest::waitStill(
        [&] {
            releaseLateAnswers();
            tickHeldPump();
            if (!m_inAnswer)
                cancelLeftQuestion(QApplication::activeModalWidget());
            return managerIdle() && emu().outputDrained() && !TBQCommunicator::GetInstance()->NewsPending()
                && !TBQCommunicator::GetInstance()->PeekNextLostMessage() && !ModalDriver::progressDialogOpen()
                && !(emu().isPlugged() && !gToolBar->isConnected());
        },
        stillMs, boundMs);
}

// While the hand acts the pump waits; settling in the act's middle ticks it here,
// as it would tick itself, no sooner than its interval after the last tick.
inline void ZRStormHands::tickHeldPump()
{
    QTimer* pump = ZRManagerProbe::pump();
    if (!pump || pump->isActive() || !m->m_bIsReadyForNextRequest)
        return;
    // Judged by identity, a request must not cross the device's news on the line:
    // the program could not have known. The pump waits until the news is taken in.
    if (kindOn(QStringLiteral("intent"))
        && (!emu().outputAcknowledged() || TBQCommunicator::GetInstance()->NewsPending()))
        return;
    if (m_lastTick.isValid() && m_lastTick.elapsed() < pump->interval())
        return;
    m_lastTick.start();
    m->onTimerCallback();
}

// An answer held back ("dev-late") goes out once the program has given its request
// up: every request sent before the hold was seen has expired by then.
inline void ZRStormHands::releaseLateAnswers()
{
    if (emu().heldCount() == 0) {
        m_heldSeenMs = -1;
        return;
    }
    const qint64 now = TBQCommunicator::NowMs();
    if (m_heldSeenMs < 0)
        m_heldSeenMs = now;
    const qint64 givenUp = m_heldSeenMs + qint64(ZR::kRequestTimeoutS * 1000);
    const qint64 next = TBQCommunicator::GetInstance()->NextTimeoutMs();
    if (now > givenUp && (next < 0 || next > givenUp)) {
        m_lateReleases << QDateTime::currentDateTimeUtc();
        emu().releaseHeld();
        m_heldSeenMs = -1;
    }
}
