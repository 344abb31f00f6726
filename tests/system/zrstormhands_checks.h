#pragma once
// The checks: the failure report with what the program cannot see of the device,
// the bookkeeping of the device's writes, the quiet points and the invariants
// judged there, and the small readers they share.
// Included at the end of zrstormhands.h, which declares every member.
#include "zrboardcheck.h"
#include "zrlibrarycheck.h"
#include "zrstormhands.h"

inline void ZRStormHands::fail(const QString& invariant)
{
    m_broken = true;
    QTest::qFail(qPrintable(report(invariant)), __FILE__, __LINE__);
}

// The failure report: the seed, the broken invariant, the trace since the last
// quiet point, what the program told, its last messages and the device's state.
inline QString ZRStormHands::report(const QString& invariant)
{
    QStringList wire;
    const QVector<ZR240HostMessage> sent = emu().hostMessages();
    for (int i = qMax(0, sent.size() - 20); i < sent.size(); ++i)
        wire << QStringLiteral("  %1 ms %2").arg(sent[i].elapsedMs).arg(QString::fromUtf8(sent[i].raw.left(140)));
    return QStringLiteral("storm seed %1: %2\nsteps since the last quiet point:\n  %3\n"
                          "boxes read: %4\nthe host's last messages:\n%5\n"
                          "the device: %6\n"
                          "acts so far, per kind, reached the wire or a dialog / made: %7")
        .arg(m_seed)
        .arg(invariant, m_sinceQuiet.join(QStringLiteral("\n  ")),
             m_told.isEmpty() ? QStringLiteral("none") : m_told.join(QStringLiteral(" / ")),
             wire.join(QLatin1Char('\n')), deviceState(), countsText());
}

// What the program cannot see of the device, for the report: whether it still
// sends its news, and the chain and selection it holds. A window whose close
// went through has no model left to read: its manager went with it.
inline QString ZRStormHands::deviceState()
{
    const Json::Value buffer = emu().currentPreset();
    QStringList modelChain;
    // The window may have gone with its manager just before the report.
    if (!m || m != ZRCommunicationManager::m_pInstance)
        modelChain << QStringLiteral("(the window closed)");
    else if (m->m_pDeviceData)
        for (const ZRComponent* c : qAsConst(m->m_pDeviceData->components))
            modelChain << (c ? c->name : QStringLiteral("(none)"));
    return QStringLiteral("%1, %2, LAST PRES %3, chain %4; the program's model: chain %5")
        .arg(emu().isPlugged() ? QStringLiteral("plugged") : QStringLiteral("unplugged"),
             emu().isSubscribed() ? QStringLiteral("subscribed") : QStringLiteral("NOT subscribed"),
             QString::fromStdString(ZRJson::compact(emu().deviceValue(QStringLiteral("system/LAST PRES")))),
             ZRStormChecks::chainIds(buffer).join(QLatin1Char(',')), modelChain.join(QLatin1Char(',')));
}

// `actEnded`: the step settled (or a quiet point came), so whatever the program
// had to say about its writes has been said.
inline void ZRStormHands::checkWrites(bool actEnded)
{
    // A store the device overtook by selecting another preset writes that preset
    // into the intended slot (the device stores what its buffer holds when the
    // copy arrives; no host can prevent it): the program must say so.
    for (Intent& intent : m_intents)
        for (int i = intent.toldFrom; i < m_told.size() && !intent.overtakeTold; ++i)
            intent.overtakeTold = m_told[i].contains(QLatin1String("The device changed presets while storing"));
    QVector<ZREmu::SlotWrite> writes = emu().slotWrites(m_writesChecked);
    if (!actEnded) {
        // A step that does not settle is judged while its requests are still out:
        // the program reads the slot back before it tells of an overtaken store.
        // Such a write, and every write after it, is judged once the act has ended.
        QVector<Intent> trial = m_intents;
        ZRStormChecks::Aliases trialAliases = m_aliases;
        for (int i = 0; i < writes.size(); ++i) {
            if (ZRStormChecks::unmatchedWrite({ writes[i] }, trial, trialAliases).isEmpty())
                continue;
            if (ZRStormChecks::awaitsOvertakeWord(writes[i], trial))
                writes.resize(i);
            break;
        }
    }
    m_writesChecked += writes.size();
    const QString broken = ZRStormChecks::unmatchedWrite(writes, m_intents, m_aliases);
    if (!broken.isEmpty())
        return fail(broken);
    const QString content = ZRStormChecks::contentMismatch(writes, m_intents, m_aliases,
                                                           [this](int slot) { return emu().userPreset(slot); });
    if (!content.isEmpty())
        fail(content);
}

inline bool ZRStormHands::managerIdle() const
{
    if (!m)
        return true; // the window went, and its manager with it
    const ZRManagerProbe::State s = ZRManagerProbe::of(m);
    return s.m_mapOfRequests.isEmpty() && !s.m_bReadPresetDataFromDevice && m->m_bIsReadyForNextRequest
        && TBQCommunicator::GetInstance()->PendingRequestCount() == 0;
}

// Waits until nothing is pending and no dialog is up for a while, the device
// plugged and connected, then checks what the program shows. False on a
// broken invariant (reported).
inline bool ZRStormHands::quietPoint(const QString& label)
{
    if (!emu().isPlugged())
        emu().replug();
    QElapsedTimer still;
    QString overdue;
    bool quiet = false;
    do {
        quiet = QTest::qWaitFor(
            [&] {
                if (overdue.isEmpty())
                    overdue = overdueRequest();
                if (!overdue.isEmpty() || subscriptionFailureTold())
                    return true;
                releaseLateAnswers();
                if (!managerIdle() || !emu().outputDrained() || ModalDriver::progressDialogOpen()
                    || QApplication::activeModalWidget() || !gToolBar->isConnected() || !m->m_pDeviceData) {
                    still.invalidate();
                    return false;
                }
                if (!still.isValid())
                    still.start();
                return still.elapsed() >= 800;
            },
            kQuietMs);
        // A failed subscription accepted: the device was plugged in again, and the
        // quiet point waits for that connection.
    } while (overdue.isEmpty() && subscriptionFailureTold() && judgeSubscriptionFailure());
    if (QTest::currentTestFailed())
        return false;
    checkWrites(true);
    if (QTest::currentTestFailed())
        return false;
    if (!overdue.isEmpty()) {
        fail(QStringLiteral("at %1: %2").arg(label, overdue));
        return false;
    }
    if (!quiet) {
        QWidget* modal = QApplication::activeModalWidget();
        fail(QStringLiteral("not quiet within %1 s at %2: a request, a progress dialog or a question stayed open "
                            "(pending %3, manager idle %4, modal %5, connected %6)")
                 .arg(kQuietMs / 1000)
                 .arg(label)
                 .arg(TBQCommunicator::GetInstance()->PendingRequestCount())
                 .arg(managerIdle())
                 .arg(modal ? QString::fromLatin1(modal->metaObject()->className()) : QStringLiteral("none"))
                 .arg(gToolBar->isConnected()));
        return false;
    }
    const QString chain = kindOn(QStringLiteral("intent")) ? wrongChain(QStringLiteral("at the quiet point ") + label, true)
                                                            : QString();
    if (!chain.isEmpty()) {
        fail(chain);
        return false;
    }
    const QString broken = quietInvariant();
    if (!broken.isEmpty()) {
        fail(QStringLiteral("at the quiet point %1: %2").arg(label, broken));
        return false;
    }
    // A refusal or late answer the device has not spent yet lapses here: the next
    // stretch's trace must replay alone.
    emu().clearFaults();
    forgetSinceQuiet();
    return true;
}

// The steps, boxes, intents and edits since the last quiet point, judged: a new stretch begins.
inline void ZRStormHands::forgetSinceQuiet()
{
    m_sinceQuiet.clear();
    m_told.clear();
    m_subscriptionFailuresJudged = 0;
    m_lateReleases.clear();
    m_intents.clear();
    m_edits.clear();
    m_aliases.clear();
    m_answers.clear();
    m_writesChecked = emu().slotWrites().size();
    m_recentOrigins = { emu().bufferOrigin() };
    m_chain.restart(ZRStormChain::parse(emu().chainByIdentity()), emu().chainChangeCount());
    m_loadAsked = false;
}

// A Store New's or an import's request the device refused during the settled step
// `line` is told in the words of that refusal.
inline QString ZRStormHands::refusalUntold(const QString& line, int wireFrom)
{
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const ZR240HostMessage& message : emu().hostMessages().mid(wireFrom)) {
        if (!message.refused)
            continue;
        const QString verb = message.verb();
        QString kind;
        if (words.contains(QStringLiteral("store-new"))
            && (verb == QLatin1String(ZRVocab::kMoveComponent)
                || (verb == QLatin1String(ZRVocab::kSetProperty) && message.path() == QLatin1String(ZRVocab::kPresetName))))
            kind = QStringLiteral("store-new refused");
        else if (words.contains(QStringLiteral("import")) && verb == QLatin1String(ZRVocab::kSetSubComponents)
                 && message.path() == QLatin1String(ZRVocab::kRoot))
            kind = QStringLiteral("import refused");
        if (!kind.isEmpty() && !ZRStormIdentity::told(kind, m_told.mid(m_act.toldFrom)))
            return QStringLiteral("%1: the device refused %2 %3, and no box said \"%4\" (boxes: %5)")
                .arg(line, verb, message.path().isEmpty() ? QStringLiteral("(the preset)") : message.path(),
                     ZRStormIdentity::toldWords(kind).join(QStringLiteral("\" or \"")),
                     m_told.mid(m_act.toldFrom).join(QStringLiteral(" / ")));
    }
    return QString();
}

// A row clicked while the program's own moves were still on their way (a Store
// New's move to its new slot) is the user's last word: once the step settled, with
// no act of the device and no transfer since the last settled step, the device
// holds that row's preset, or a box other than the row's own question told why not.
inline QString ZRStormHands::rowNotLast(const QString& line)
{
    if (m_rowClicked < 0 || m_othersActed || !emu().isPlugged() || !gToolBar->isConnected())
        return QString();
    for (const QString& box : m_told.mid(m_act.toldFrom))
        if (!box.contains(QLatin1String("has been modified. Do you want to store the changes")))
            return QString();
    const Json::Value last = emu().deviceValue(QStringLiteral("system/LAST PRES"));
    if (last.isIntegral() && last.asInt() == m_rowClicked)
        return QString();
    return QStringLiteral("%1: the row clicked last holds preset %2, and the device ended on %3 (steps since the last "
                          "settled one: no act of the device, no transfer; boxes: %4)")
        .arg(line)
        .arg(m_rowClicked)
        .arg(QString::fromStdString(ZRJson::compact(last)), m_told.join(QStringLiteral(" / ")));
}

// The message layer's earliest pending request, when it is far past its time-out.
inline QString ZRStormHands::overdueRequest()
{
    const qint64 expiry = TBQCommunicator::GetInstance()->NextTimeoutMs();
    const qint64 late = expiry < 0 ? 0 : TBQCommunicator::NowMs() - expiry;
    return late > kOverdueMs
        ? QStringLiteral("a request is still pending %1 s past its time-out: it never ended").arg(late / 1000)
        : QString();
}

// Every chain control on the board, the amplifier's panel and an open zoomed
// pedal, with the value it shows.
inline QVector<ZRStormHands::Shown> ZRStormHands::shownControls()
{
    QVector<Shown> out;
    QList<QWidget*> roots;
    PedalsListWidget* list = board();
    for (int i = 0; i < list->count(); ++i)
        if (PedalWidget* f = list->faceOf(list->item(i)))
            roots << f;
    roots << AmpCabinetLayout::getInstance();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<ZRPedalZoomedWidget*>(w))
            roots << w;
    const auto add = [&out](const QWidget* w, const stParamData* p, const char* what, int value, int min, int max,
                            bool onOff = false) {
        // A hidden parameter's control has no size: nothing on screen shows it.
        if (w->isVisible() && !w->rect().isEmpty() && p && p->fullAddress.startsWith(QLatin1String("preset/fxc/")))
            out << Shown { p->fullAddress, QLatin1String(what), value, min, max, onOff };
    };
    for (QWidget* root : roots) {
        if (!root->isVisible())
            continue;
        if (auto* f = qobject_cast<PedalWidget*>(root); f && f->m_pOnOffSwitch && f->m_pPedalData)
            for (const stParamData& p : f->m_pPedalData->params)
                if (p.key == QLatin1String("ENABLE"))
                    add(f->m_pOnOffSwitch, &p, "on/off switch", f->m_pOnOffSwitch->isChecked(), 0, 1, true);
        for (ZRFilmStripKnob* k : root->findChildren<ZRFilmStripKnob*>())
            add(k, k->m_pParamData, "knob", k->value(), k->minimum(), k->maximum());
        for (ZRSpecialSlider* k : root->findChildren<ZRSpecialSlider*>())
            add(k, k->m_pParamData, "slider", k->value(), k->minimum(), k->maximum());
        for (ZREQSlider* k : root->findChildren<ZREQSlider*>())
            add(k, k->m_pParamData, "slider", k->value(), k->minimum(), k->maximum());
        for (ZRSwitch* k : root->findChildren<ZRSwitch*>())
            add(k, k->m_pParamData, "switch", k->isChecked(), 0, 1);
    }
    if (kindOn(QStringLiteral("devlinks")))
        out += pageControls();
    return out;
}

// The controls outside the board that show a device value: the preset level, the
// controller pages' knobs and the wah page's, each as its page shows it (a page's
// knob the page disabled, or a page not on show, is not judged).
inline QVector<ZRStormHands::Shown> ZRStormHands::pageControls()
{
    QVector<Shown> out;
    const auto add = [&out](QAbstractSlider* k, const QString& address, const char* what) {
        if (k && k->isVisible() && k->isEnabled() && !address.isEmpty())
            out << Shown { address, QLatin1String(what), k->value(), k->minimum(), k->maximum(), false };
    };
    if (AmpCabinetLayout* amp = AmpCabinetLayout::getInstance())
        add(amp->m_pVolumeSlider, QLatin1String(ZRVocab::kPresetLevel), "preset level slider");
    ZRStompBoxAndExpressionWidget* panel = controllers();
    if (!panel)
        return out;
    const QString treadle = QLatin1String(ZRVocab::kTreadlePrefix);
    const QString lfo = QLatin1String(ZRVocab::kLfoPrefix);
    const QString alt = QLatin1String(ZRVocab::kAltTreadlePrefix);
    if (ZRExpressionWidget* page = panel->m_pExpressionWidget) {
        add(page->m_pMinKnob, treadle + QLatin1String(ZRVocab::kMin), "expression Min knob");
        add(page->m_pMaxKnob, treadle + QLatin1String(ZRVocab::kMax), "expression Max knob");
    }
    if (ZRLFOWidget* page = panel->m_pLFOWidget) {
        add(page->m_pMinKnob, lfo + QLatin1String(ZRVocab::kMin), "LFO Min knob");
        add(page->m_pMaxKnob, lfo + QLatin1String(ZRVocab::kMax), "LFO Max knob");
        add(page->m_pSpeedKnob, lfo + QLatin1String(ZRVocab::kSpeed), "LFO Speed knob");
        add(page->m_pWaveformKnob, lfo + QLatin1String(ZRVocab::kWaveform), "LFO Waveform knob");
    }
    if (ZRWahSettingsWidget* page = panel->m_pWahSettingsWidget) {
        add(page->m_pMinKnob, alt + QLatin1String(ZRVocab::kMin), "wah Min knob");
        add(page->m_pMaxKnob, alt + QLatin1String(ZRVocab::kMax), "wah Max knob");
        // The wah's own parameters, at the place the device holds the wah.
        if (const QSharedPointer<stAmpPedalData> wah = m ? m->wahRecord() : nullptr) {
            for (const stParamData& p : wah->params) {
                if (p.key == QLatin1String(ZRVocab::kWahLevel))
                    add(page->m_pLevelKnob, p.fullAddress, "wah Level knob");
                else if (p.key == QLatin1String(ZRVocab::kPedal))
                    add(page->m_pPedalKnob, p.fullAddress, "wah Pedal knob");
            }
        }
    }
    return out;
}

// Right after the device's own act settled with nothing else under way, the model
// holds the device's buffer and every control on show the device's value: the act
// reached the block the device meant, not the one at its place in the model.
inline QString ZRStormHands::afterDeviceAct(const QString& kind)
{
    static const QStringList judged { QStringLiteral("dev-value"), QStringLiteral("dev-link"),
                                      QStringLiteral("dev-add"),   QStringLiteral("dev-delete"),
                                      QStringLiteral("dev-move"),  QStringLiteral("dev-model"),
                                      QStringLiteral("dev-select") };
    if (!judged.contains(kind) || !m || !m->m_pDeviceData || !managerIdle() || !emu().outputDrained()
        || !emu().isPlugged() || !gToolBar->isConnected() || ModalDriver::progressDialogOpen()
        || QApplication::activeModalWidget() || ZRTransferGate::instance()->isRunning())
        return QString();
    const Json::Value buffer = emu().currentPreset();
    const QString differs = ZRStormChecks::firstDifference(m->prepareToSave(false, false), buffer);
    if (!differs.isEmpty())
        return QStringLiteral("the program's preset differs from the device's edit buffer at %1 (program %2, device %3)")
            .arg(differs, valueAt(m->prepareToSave(false, false), differs), valueAt(buffer, differs));
    return ZRStormChecks::wrongControl(shownControls(), [this](const QString& address) { return emu().deviceValue(address); });
}

// A restore or paste cut off by an unplug may have written the slot under the
// device's buffer with no chance left to read that slot into the buffer again.
// The device then keeps its buffer apart from the slot and not edited, and the
// program can only show what the device says.
inline bool ZRStormHands::slotWrittenUnderBufferBeforeCut(int slot)
{
    if (emu().deviceValue(QStringLiteral("system/PRESETDIRTY")).asInt() != 0
        || emu().bufferOrigin() != QStringLiteral("user:%1").arg(slot))
        return false;
    const QVector<ZREmu::SlotWrite> writes = emu().slotWrites();
    for (int i = writes.size() - 1; i >= 0; --i)
        if (writes[i].slot == slot)
            return i < m_writesBeforeCut && writes[i].verb == QLatin1String("ssc");
    return false;
}

inline QString ZRStormHands::quietInvariant()
{
    const Json::Value buffer = emu().currentPreset();
    const ZRDevicePreset current = devicePreset(emu());
    const bool user = current.user;
    const int slot = current.slot;

    // The model is the device's buffer on every key the preset writer writes.
    const QString differs = ZRStormChecks::firstDifference(m->prepareToSave(false, false), buffer);
    if (!differs.isEmpty())
        return QStringLiteral("the program's preset differs from the device's edit buffer at %1 (program %2, device %3)")
            .arg(differs, valueAt(m->prepareToSave(false, false), differs), valueAt(buffer, differs));

    // The selection: the program's current preset and the library's current row are the device's.
    const QString selection = selectionDiffers(emu(), *m);
    if (!selection.isEmpty())
        return selection;

    // Every user row and the store's rows carry the device's names; the current
    // row may show a rename not stored yet, which the buffer then carries.
    const QString bufferName = QString::fromStdString(buffer["name"].asString());
    const QString names = userNamesDiffer(emu(), user ? slot : -1, bufferName);
    if (!names.isEmpty())
        return names;

    // The title and the edited mark.
    const QString title = ZRTitleWidget::getInstance()->m_pTitleLabel->text();
    if (!ZRTitleWidget::cleanTitle(title).endsWith(shownForm(bufferName)))
        return QStringLiteral("the title shows \"%1\", the device's buffer is \"%2\"").arg(title, bufferName);
    if (user && buffer != emu().userPreset(slot) && !m->m_pDeviceData->isDirty && !slotWrittenUnderBufferBeforeCut(slot))
        return QStringLiteral("user preset %1 differs from its slot but is not marked edited").arg(slot);

    // The board shows the device's chain, the amplifier on its own panel.
    const QString board = boardDiffersFromChain(buffer);
    if (!board.isEmpty())
        return board;

    // No window left disabled.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !w->isEnabled())
            return QStringLiteral("a %1 is left disabled").arg(QString::fromLatin1(w->metaObject()->className()));

    // Every act ended: its value reached the device, or shows the device's again, or was told.
    const QString unended = ZRStormChecks::unendedIntent(m_intents, m_told.size());
    if (!unended.isEmpty())
        return unended;
    const QVector<Shown> shown = shownControls();
    const auto device = [this](const QString& address) { return emu().deviceValue(address); };
    const QString edit = ZRStormChecks::unendedEdit(m_edits, emu().hostMessages(), shown, device, m_told.size());
    if (!edit.isEmpty())
        return edit;
    return ZRStormChecks::wrongControl(shown, device);
}

inline QString ZRStormHands::valueAt(const Json::Value& root, const QString& path)
{
    const Json::Value* v = &root;
    for (const QString& key : path.split(QLatin1Char('/'))) {
        if (!v->isObject() || !v->isMember(key.toStdString()))
            return QStringLiteral("nothing");
        v = &(*v)[key.toStdString()];
    }
    return QString::fromStdString(ZRJson::compact(*v));
}
