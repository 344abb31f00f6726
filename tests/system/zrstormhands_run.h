#pragma once
// The storm's run: the window started against the emulated device and closed at
// the end, the update policies and the seeds, a run of steps and the kinds no seed
// drew, the counts it reports, and the files its imports and backups read.
// Included at the end of zrstormhands.h, which declares every member.
#include "zrstormhands.h"

inline void ZRStormHands::start()
{
    ZRTest::settingsWithoutUpdateChecks(m_settings.path());
    drawUpdatePolicies();
    QVERIFY(m_device.plug());
    // Before the window starts: an update check "On Startup" may open its box
    // while the window is still being made.
    connect(&m_answerer, &QTimer::timeout, this, &ZRStormHands::answerDialogs);
    m_answerer.start(40);
    // A transfer moves the device by itself (a restore loads the slot on show again).
    // Every transfer that runs is counted, by its name.
    connect(ZRTransferGate::instance(), &ZRTransferGate::runningChanged, this, [this](bool running) {
        m_othersActed = m_othersActed || running;
        const QString name = running ? transferName(ZRTransferGate::instance()->running()) : QString();
        if (!name.isEmpty())
            ++m_counts.transfers[name].made;
    });
    // Every value a control reports on its way to the device, for the check that each
    // act ended. The host outlives every window: heard once for the whole run.
    connect(ZRViewsHost::instance(), &ZRViewsHost::blockValueEdited, this,
            [this](int value, const QSharedPointer<stAmpPedalData>& block, const QString& key, quint64) {
                for (const stParamData& param : qAsConst(block->params))
                    if (param.key == key) {
                        recordEdit(value, param.fullAddress, block.data());
                        return;
                    }
            });
    openWindow();
    if (QTest::currentTestFailed())
        return;
    makeFiles();
    QVERIFY2(catalogueKnowsTheDevice(), "the program's catalogue lacks the device's models: is its resource "
                                        "bundle beside the test (../Resources from the test's folder)?");
    QVERIFY(quietPoint(QStringLiteral("start")));
}

// The program started on the device as the user starts it: its window made and
// shown, the device found and its user presets' names read.
inline void ZRStormHands::openWindow()
{
    m_window = new ZRMainWindow(nullptr);
    m_window->showSplash(QString(), true);
    m_window->initialize();
    m_window->startSplashTimer(0); // the splash's minimum time is not what the storm is about
    // The window made its manager; heard from here on, the names read cannot end unheard.
    m = ZRCommunicationManager::m_pInstance;
    QVERIFY(m);
    QSignalSpy names(m, &ZRCommunicationManager::updateUserPresetTreeAfterSync);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->isVisible(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->m_bIsDeviceDetected, 10000);
    // The amplifier's dock is the window's: each window's is heard.
    connect(AmpCabinetLayout::getInstance(), &AmpCabinetLayout::ampOnBypassClicked, this,
            [this](int value, const QString& address) { recordEdit(value, address); });
    connect(AmpCabinetLayout::getInstance(), &AmpCabinetLayout::cabinetValueChanged, this,
            [this](int value, const QString& address) { recordEdit(value, address); });
    QVERIFY(!names.isEmpty() || names.wait(60000));
}

// Switch "policies": the two update policies drawn from the (first) seed, so
// that the device's SUBSCRIBE meets every combination, both "On Startup" among
// them; else both "Never", as every window test has them.
inline void ZRStormHands::drawUpdatePolicies()
{
    if (!kindOn(QStringLiteral("policies")))
        return;
    QRandomGenerator draw(stormSeeds().value(0));
    static const char* const names[] = { "Never", "On Startup", "Monthly" };
    const int firmware = int(draw.bounded(3u));
    const int application = int(draw.bounded(3u));
    QSettings settings(QStringLiteral("Klevaron"), QStringLiteral("ZR 240"));
    settings.beginGroup(QStringLiteral("Settings"));
    settings.setValue(QStringLiteral("ManualUpdate"), firmware == 0);
    settings.setValue(QStringLiteral("MonthlyUpdate"), firmware == 2);
    settings.setValue(QStringLiteral("AppManualUpdate"), application == 0);
    settings.setValue(QStringLiteral("AppMonthlyUpdate"), application == 2);
    m_policies = QStringLiteral("firmware \"%1\", application \"%2\"").arg(QLatin1String(names[firmware]), QLatin1String(names[application]));
    qInfo("storm: update policies %s", qPrintable(m_policies));
}

inline void ZRStormHands::finish()
{
    if (m_window && m && kindOn(QStringLiteral("close")) && !m_broken)
        closeAtEnd();
    m_answerer.stop();
    if (m && m->m_pDeviceData)
        m->m_pDeviceData->isDirty = false; // the storm's edits are not worth a question
    if (m_window) {
        // A run broken off may leave a transfer running: the close's question about it is answered Stop.
        QObject closing;
        if (ZRTransferGate::instance()->isRunning())
            ZRWindowHands::answerBox(&closing, ZRTransferText::stopText(ZRTransferGate::instance()->running()),
                                     QStringLiteral("Stop and Close"));
        if (m_window->isVisible()) // closed already by the run's last step
            m_window->close();
        delete m_window;
    }
    m_device.stop();
}

// The run's last step (switch "close"): the window closed, its question about
// unsaved edits answered by a button drawn from the seed.
inline void ZRStormHands::closeAtEnd()
{
    QVERIFY(quietPoint(QStringLiteral("before the close")));
    const bool store = m_rng.bounded(2) == 0;
    const bool dirty = m->m_pDeviceData && m->m_pDeviceData->isDirty;
    qInfo("storm: close %s  (wire %d)", dirty ? (store ? "quick" : "no") : "unasked", emu().hostMessageCount());
    m_sinceQuiet << QStringLiteral("close");
    m_act.toldFrom = m_told.size();
    ZRStormCoverage::Count& count = m_counts.user[QStringLiteral("close")];
    ++count.drawn;
    if (!closeWindow(store))
        return;
    ++count.made;
    ++count.reached;
    reportCounts(QStringLiteral("the close"));
}

// The window closed as the window system closes it, its question about unsaved
// edits answered Quick Store or No. A Quick Store chosen there must reach the slot
// before the goodbye. True once the window is gone and the device left as it must be.
inline bool ZRStormHands::closeWindow(bool store, bool bySession)
{
    const int slot = programUserSlot();
    expectButton(store ? QStringLiteral("Quick Store") : QStringLiteral("No"), [this, store, slot] {
        if (!store || slot < 0)
            return;
        Intent intent;
        intent.kind = Intent::QuickStore;
        intent.slot = slot;
        intent.step = QStringLiteral("close, Quick Store");
        addIntent(intent);
    });
    if (bySession)
        closeBySession();
    else
        closeByWindowSystem();
    // A store the device did not confirm keeps the window open, and says so:
    // the user then closes without storing.
    const int told = m_told.size();
    if (!QTest::qWaitFor([this, told] { return !m_window->isVisible() || m_told.size() > told + 1; }, kQuietMs)) {
        fail(QStringLiteral("the window neither closed nor told why"));
        return false;
    }
    if (m_window->isVisible()) {
        // The user closes the message first: the window system's close does not
        // reach a window a modal message blocks.
        if (!QTest::qWaitFor([] { return !QGuiApplication::modalWindow(); }, kQuietMs)) {
            fail(QStringLiteral("the message after the unstored close stayed open"));
            return false;
        }
        expectButton(QStringLiteral("No"));
        if (bySession)
            closeBySession();
        else
            closeByWindowSystem();
        if (!QTest::qWaitFor([this] { return !m_window->isVisible(); }, kQuietMs)) {
            fail(QStringLiteral("the window stayed open though its edits were left unstored"));
            return false;
        }
    }
    windowGone();
    for (const Intent& intent : qAsConst(m_intents))
        if (intent.mustEnd && !intent.written && intent.step.startsWith(QLatin1String("close"))
            && !ZRStormIdentity::told(QStringLiteral("close"), m_told.mid(told)))
            fail(QStringLiteral("the Quick Store chosen at the close never reached slot %1").arg(intent.slot));
    return !QTest::currentTestFailed();
}

// After the window went: the manager went with it, every slot write was one the
// user asked for, and the device is left unsubscribed.
inline void ZRStormHands::windowGone()
{
    m = nullptr;
    checkWrites(true);
    // The device may refuse the goodbye: the program has nothing more to say then.
    const QVector<ZR240HostMessage> sent = emu().hostMessages();
    bool goodbyeRefused = false;
    for (int i = sent.size() - 1; i >= 0; --i)
        if (sent[i].verb() == QLatin1String("sbs")) {
            goodbyeRefused = sent[i].refused;
            break;
        }
    // A firmware write stopped by the close leaves the device in its update mode, where it
    // takes nothing but the flasher's requests: its subscription ends as the user restarts it.
    const bool updateMode = std::exchange(m_firmwareStopped, false);
    if (emu().isSubscribed() && !goodbyeRefused && !updateMode)
        fail(QStringLiteral("the window closed and left the device subscribed"));
}

// The program started again once its window went, as the user starts it: on the
// same device and settings, where it must show what the device holds now.
inline void ZRStormHands::reopen()
{
    delete m_window;
    m_window = nullptr;
    if (!emu().isPlugged()) // the user plugs the device in before starting the program
        emu().replug();
    openWindow();
    if (QTest::currentTestFailed())
        return;
    ++m_counts.reopened;
    quietPoint(QStringLiteral("the window opened again"));
}

// The window's close control, as the window system delivers it (from the event
// loop: its question runs a loop of its own).
inline void ZRStormHands::closeByWindowSystem()
{
    QPointer<QWindow> window(m_window->windowHandle());
    s_made = true;
    QTimer::singleShot(0, window, [window] {
        if (window)
            window->close();
    });
}

// The window closed as the desktop's session closes a program at logout: a transfer's
// progress dialog, modal to the window, keeps the window system's close control from
// it, and the session's close is the road the user has then.
inline void ZRStormHands::closeBySession()
{
    QPointer<ZRMainWindow> window(m_window);
    s_made = true;
    QTimer::singleShot(0, window, [window] {
        if (window)
            window->close();
    });
}

// The close step (switch "close"). "cancel", "escape": the question about unsaved
// edits answered so, the window stays. "no", "quick": the window closes, asked or
// not, and the user starts the program again. "stop", "wait": the answer to the
// question about a running backup, restore or firmware write; after them, "report"
// makes the failure report (printed, nothing failed) as soon as the window has gone.
inline void ZRStormHands::closeStep(const QString& answer, bool reportAtClose)
{
    if (answer == QLatin1String("stop") || answer == QLatin1String("wait"))
        return closeDuringTransfer(answer == QLatin1String("stop"), reportAtClose);
    if (kindOn(QStringLiteral("names")) && ZRTransferGate::instance()->running() == ZRTransferGate::Kind::NameSync)
        return closeDuringNameSync(answer);
    if (answer == QLatin1String("cancel") || answer == QLatin1String("escape"))
        return closeCancelled(answer);
    // The close is judged as a whole: what the step before set going ends first.
    if (!m_lastSettled)
        settle(kSettleStillMs, kSettleMs);
    // With a transfer or a dialog up or the device away, the close would meet another
    // question or no device to start on again.
    if (ZRTransferGate::instance()->isRunning() || QApplication::activeModalWidget() || !gToolBar->isConnected()
        || !emu().isPlugged())
        return;
    if (closeWindow(answer == QLatin1String("quick")))
        reopen();
}

// What the gate held when the window's last close event reached it: a transfer may
// end (its first request refused) between the hand's close and the window's event.
class ZRStormCloseWatch : public QObject
{
public:
    bool seen = false;
    bool questionDue = false; // a transfer ran that the close asks about

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close) {
            seen = true;
            questionDue = ZRTransferGate::instance()->stoppingNeedsQuestion();
        }
        return QObject::eventFilter(watched, event);
    }
};

// A close while a backup, restore or firmware write runs: the program asks whether
// to stop it, in words that say what stopping leaves. Stopped, the window goes at
// once (a backup file from before stays as it was) and the program is started
// again; waited for, the transfer ends whole and the window then closes itself, or
// it tells its failure and the window stays.
inline void ZRStormHands::closeDuringTransfer(bool stop, bool reportAtClose)
{
    ZRTransferGate* gate = ZRTransferGate::instance();
    if (!gate->stoppingNeedsQuestion())
        return; // nothing runs that the close asks about (the transfer ended already)
    const ZRTransferGate::Kind kind = gate->running();
    const bool backup = kind == ZRTransferGate::Kind::Backup;
    const bool firmware = kind == ZRTransferGate::Kind::Firmware;
    const QString transfer = firmware ? QStringLiteral("firmware write") : transferName(kind);
    const QString leaves = ZRTransferText::stopText(kind);
    const int completes = emu().flashCompleteCount();
    QFile target(m_backupTarget);
    const QByteArray fileBefore = target.open(QIODevice::ReadOnly) ? target.readAll() : QByteArray();
    target.close();
    const int told = m_told.size();
    expectButton(stop ? QStringLiteral("Stop and Close") : QStringLiteral("Wait"));
    expectButton(QStringLiteral("No")); // the edits, left unstored
    ZRStormCloseWatch watch;
    m_window->installEventFilter(&watch);
    closeBySession();
    const auto asked = [this, told, &leaves] {
        for (const QString& text : m_told.mid(told))
            if (text.contains(leaves))
                return true;
        return false;
    };
    const bool settled = QTest::qWaitFor([&] { return asked() || !m_window->isVisible(); }, kPopupMs);
    if (!asked() && watch.seen && !watch.questionDue) {
        // The transfer had ended when the close reached the window: an ordinary close,
        // which goes through (the edits' question, if any, answered No).
        if (!QTest::qWaitFor([this] { return !m_window->isVisible(); }, kQuietMs))
            return fail(QStringLiteral("the window stayed open after a close made once the %1 had ended, "
                                       "nothing asked").arg(transfer));
        awaitAnswers(0);
        if (m_inFirmwareRoad) {
            m_reopenDue = true;
            return;
        }
        windowGone();
        if (!QTest::currentTestFailed())
            reopen();
        return;
    }
    if (!settled || !asked())
        return fail(QStringLiteral("the window was closed during a %1 and %2 whether to stop it, in words that "
                                   "say what stopping leaves (boxes: %3)")
                        .arg(transfer, m_window->isVisible() ? QStringLiteral("nothing asked") : QStringLiteral("went without asking"),
                             m_told.mid(told).join(QStringLiteral(" / "))));
    ++m_counts.transfers[transferName(kind)].closes[stop ? QStringLiteral("stop") : QStringLiteral("wait")];
    if (!stop) {
        if (!QTest::qWaitFor([gate] { return !gate->isRunning(); }, kQuietMs))
            return fail(QStringLiteral("the %1 the close waited for never ended").arg(transfer));
        // A failure's box may still be up, unread: a cut restore's names sync ends within
        // a few of the answerer's ticks. The user reads it before the judgement.
        (void)QTest::qWaitFor([] { return !messageUp(); }, kPopupMs);
        const bool failureTold = std::any_of(m_told.cbegin() + told, m_told.cend(), [](const QString& text) {
            return text.contains(QLatin1String("failed"), Qt::CaseInsensitive);
        });
        QString whole;
        if (backup) {
            whole = wholeBackup(m_backupTarget);
        } else if (firmware) {
            if (emu().flashCompleteCount() == completes)
                whole = QStringLiteral("the device never took the write's COMPLETE");
        } else {
            for (int slot = 0; slot < m_backupNames.size() && whole.isEmpty(); ++slot)
                if (QString::fromStdString(emu().userPreset(slot)["name"].asString()) != m_backupNames[slot])
                    whole = QStringLiteral("user slot %1 does not hold the backup's preset").arg(slot);
        }
        if (!whole.isEmpty() && !failureTold)
            return fail(QStringLiteral("the %1 the close waited for ended cut, untold: %2").arg(transfer, whole));
        // A transfer that failed keeps the window, its failure told: the close waited
        // for it to finish. Nothing closes it later.
        if (failureTold || !whole.isEmpty()) {
            if (!m_window->isVisible())
                return fail(QStringLiteral("the window closed over the %1's failure").arg(transfer));
            m_answers.clear(); // the edits' question comes with a later close, if any
            return;
        }
    }
    // Waited for, the window closes itself once the transfer has finished.
    if (!QTest::qWaitFor([this] { return !m_window->isVisible(); }, kQuietMs))
        return fail(QStringLiteral("the window stayed open after the close's answer about the %1").arg(transfer));
    if (reportAtClose)
        qInfo("%s", qPrintable(report(QStringLiteral("(a report asked for once the window went)"))));
    awaitAnswers(0);
    if (gate->isRunning())
        return fail(QStringLiteral("the window closed and left the %1 holding the device").arg(transfer));
    // The backup may have ended while the question was up: its file is then whole.
    if (stop && backup) {
        QFile file(m_backupTarget);
        const QByteArray after = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        if (after != fileBefore && !wholeBackup(m_backupTarget).isEmpty())
            return fail(QStringLiteral("the backup stopped by the close replaced the backup file with %1")
                            .arg(wholeBackup(m_backupTarget)));
    }
    // A write stopped leaves the device in its update mode; the user starts it again
    // with the firmware it had (its presets kept) before starting the program again.
    if (firmware && stop) {
        emu().setState(0);
        m_firmwareStopped = true;
    }
    // The road's dialogs still run their loops on the window: it goes once they have ended.
    if (m_inFirmwareRoad) {
        m_reopenDue = true;
        return;
    }
    windowGone();
    if (!QTest::currentTestFailed())
        reopen();
}

// Why the file at `path` is no whole backup, or nothing when it is one.
inline QString ZRStormHands::wholeBackup(const QString& path)
{
    QFile file(path);
    QList<ZRBackupFile::Record> records;
    QString why;
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("no backup file");
    if (!ZRBackupFile::parseBackup(file.readAll(), records, &why))
        return QStringLiteral("a file that is no whole backup (%1)").arg(why);
    return QString();
}

// A close while the program holds unsaved edits and no transfer runs, its
// question cancelled (by its button or by Escape): the window stays, the edits too.
inline void ZRStormHands::closeCancelled(const QString& answer)
{
    // Behind a step that did not settle, the device's news may still take the edits
    // away (its selection), and the program then rightly closes without a question.
    if (!m_lastSettled || !m->m_pDeviceData || !m->m_pDeviceData->isDirty || ZRTransferGate::instance()->isRunning()
        || !gToolBar->isConnected() || QApplication::activeModalWidget())
        return; // the close would go through: only the run's end closes
    if (answer == QLatin1String("escape"))
        expectKey(Qt::Key_Escape, {});
    else
        expectButton(QStringLiteral("Cancel"));
    closeByWindowSystem();
    awaitAnswers(8000);
    if (!m_window->isVisible())
        fail(QStringLiteral("the window closed though the user cancelled its question"));
}

inline QList<quint32> ZRStormHands::stormSeeds()
{
    if (!qEnvironmentVariableIsSet("ZR_STORM_SEED"))
        return { 14, 31 }; // fixed: the same script every run; what they cover is printed at the end of the run
    quint32 seed = quint32(qEnvironmentVariableIntValue("ZR_STORM_SEED"));
    if (seed == 0)
        seed = quint32(QDateTime::currentMSecsSinceEpoch() & 0x7fffffff);
    return { seed };
}

// The device's forms and habits for a seed, drawn apart from the steps (so a seed's
// script is the same whatever they are): its chain notifications' item 2 (whose
// component path names any place), whether they also name the place, the block and
// the order, whether a store names its slot, whether it echoes the host's own values
// and moves, and when it tells a request's news: with its answer, late (after the
// next answer, or after a drawn delay of up to a second) or early. Plain, with the
// host's echoes off and the news beside the answer, is the device's own default,
// which seed 14 keeps.
// Their stream is seeded by the seed and a word of their own, so that no seed's
// script is another seed's forms; the word gives CI's other fixed seed, 31, the
// device that echoes the host's values and moves.
inline void ZRStormHands::drawDeviceForms(quint32 seed)
{
    const quint32 words[] = { 0x5eedf71du, seed };
    QRandomGenerator draw(words, 2);
    ZREmu::DeviceOptions options = emu().deviceOptions();
    options.chainNoteSeed = seed;
    options.echoDelaySeed = seed;
    if (seed != kDefaultDeviceSeed) {
        options.chainNotesWithPlaces = draw.bounded(3) == 0;
        options.storeNotesWithSlot = draw.bounded(3) == 0;
        options.notifyHostValues = draw.bounded(2) == 0;
        options.notifyHostMoves = draw.bounded(2) == 0;
        const quint32 timing = draw.bounded(4);
        options.echoTiming = timing == 0 ? ZREmu::EchoTiming::WithAnswer
            : timing == 3                ? ZREmu::EchoTiming::Early
                                         : ZREmu::EchoTiming::Late;
        options.lateEchoMaxMs = timing == 2 ? 1000 : 0;
    }
    emu().setDeviceOptions(options);
    const char* timing = options.echoTiming == ZREmu::EchoTiming::Early ? "early"
        : options.echoTiming == ZREmu::EchoTiming::WithAnswer          ? "with the answer"
        : options.lateEchoMaxMs > 0                                    ? "late, up to a second"
                                                                       : "late, after the next answer";
    qInfo("storm: the device's forms for seed %u: chain notifications %s, stores %s, host values %s, host moves %s, "
          "news of a request %s",
          seed, options.chainNotesWithPlaces ? "with places" : "plain (any place)",
          options.storeNotesWithSlot ? "with the slot" : "plain", options.notifyHostValues ? "echoed" : "not echoed",
          options.notifyHostMoves ? "echoed" : "not echoed", timing);
}

// A run of `maxSteps` steps, or, with maxSteps 0, of `lengthMs`.
inline void ZRStormHands::runStorm(quint32 seed, qint64 lengthMs, int maxSteps, bool drawMissing)
{
    m_seed = seed;
    m_rng.seed(seed);
    drawDeviceForms(seed);
    if (maxSteps > 0)
        qInfo("storm seed %u for %d steps (replay with ZR_STORM_SEED=%u ZR_STORM_STEPS=%d)", seed, maxSteps, seed,
              maxSteps);
    else
        qInfo("storm seed %u for %lld s (replay with ZR_STORM_SEED=%u)", seed, lengthMs / 1000, seed);
    QVERIFY(quietPoint(QStringLiteral("before the storm")));
    QElapsedTimer clock;
    clock.start();
    int steps = 0;
    while (maxSteps > 0 ? steps < maxSteps : clock.elapsed() < lengthMs) {
        QString step = nextStep();
        // A timed run (by hand) also lets the next act come while this one's requests
        // are still out: a row clicked while a store is unanswered, a device act while
        // a selection is in flight. The step-counted run (CI's) settles every step, so
        // that its wire is the same on every machine.
        if (maxSteps == 0 && m_rng.bounded(3) == 0)
            step += QLatin1String(" &");
        runStep(step);
        ++steps;
        if (QTest::currentTestFailed())
            return;
        // A quiet point now and then: the program catches up and must then show the device.
        // Logged as the replay's "quiet" line, so that a whole run's log replays as it ran.
        if (m_rng.bounded(5) == 0) {
            qInfo("storm: quiet  (wire %d)", emu().hostMessageCount());
            if (!quietPoint(QStringLiteral("step %1").arg(steps)))
                return;
        }
    }
    if (drawMissing)
        steps += drawMissingKinds();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(quietPoint(QStringLiteral("end")));
    reportCounts(QStringLiteral("seed %1: %2 steps in %3 s").arg(seed).arg(steps).arg(clock.elapsed() / 1000));
}

// After CI's fixed seeds: steps of each kind that is on and that no seed of the
// run made (a few tries: the preset on show may offer it nothing), drawn from
// the last seed, so that CI's run makes every kind whatever rows the table
// gains. The number of steps it added.
inline int ZRStormHands::drawMissingKinds()
{
    int added = 0;
    for (const ActRow& row : actTable()) {
        if (!kindOn(QLatin1String(row.kindSwitch)))
            continue;
        for (const QString& kind : row.kinds) {
            for (int attempt = 0; attempt < 3 && !QTest::currentTestFailed(); ++attempt) {
                ZRStormCoverage sum = m_allCounts;
                sum.add(m_counts);
                if (sum.user.value(kind).made > 0)
                    break;
                // A row of two kinds draws either: a few draws find the one missing.
                QString step;
                for (int i = 0; i < 8 && step.section(QLatin1Char(' '), 0, 0) != kind; ++i)
                    step = row.draw(*this);
                if (step.section(QLatin1Char(' '), 0, 0) != kind)
                    break;
                qInfo("storm: a kind the seeds did not make");
                runStep(step);
                ++added;
            }
        }
    }
    return added;
}

inline void ZRStormHands::reportCounts(const QString& run)
{
    countUnsettledAct();
    qInfo("%s; the user's acts per kind:\n%s", qPrintable(run), qPrintable(m_counts.table(tableKinds(), kindsOff())));
    m_allCounts.add(m_counts);
    m_counts.clear();
}

// After several runs: the sum over all of them.
inline void ZRStormHands::reportAllCounts(int runs)
{
    if (runs > 1)
        qInfo("all %d runs; the user's acts per kind:\n%s", runs, qPrintable(m_allCounts.table(tableKinds(), kindsOff())));
}

// An act of a step that did not settle reached the wire after it.
inline void ZRStormHands::countUnsettledAct()
{
    if (!m_uncounted.first.isEmpty() && emu().hostMessageCount() > m_uncounted.second)
        ++m_counts.user[m_uncounted.first].reached;
    m_uncounted = {};
}

inline void ZRStormHands::makeFiles()
{
    // Component ids of the device's own presets, for its acts.
    QSet<QString> ids;
    for (int slot = 0; slot < 6; ++slot)
        for (const QString& id : ZRStormChecks::chainIds(emu().factoryPreset(slot)))
            if (!id.startsWith(QLatin1String("amp.")))
                ids.insert(id);
    // Models whose faces carry a switch: few presets hold one, and a switch
    // step needs one on the board.
    for (const char* id : { "dist.FUZZALTR", "dist.ANXIETY", "mod.UNIVIBE", "mod.RINGMOD" })
        ids.insert(QLatin1String(id));
    m_componentIds = ids.values();
    std::sort(m_componentIds.begin(), m_componentIds.end());

    // Preset files to import; the second carries control characters in its name.
    const QString folder = m_device.homePath() + QStringLiteral("/storm");
    QDir().mkpath(folder);
    const QStringList names { QStringLiteral("Imported Clean"), QString::fromUtf8("Esc\x1b[31mRed\nTwo\tLines") };
    for (int i = 0; i < names.size(); ++i) {
        Json::Value preset = emu().factoryPreset(20 + i);
        preset["name"] = names[i].toStdString();
        const QString path = QStringLiteral("%1/import%2.zr240p").arg(folder).arg(i);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ZRPresetFile::presetFileText(preset));
        m_importFiles << path;
    }
    // A backup of the device's user presets as they are now, to restore.
    m_backupSource = folder + QStringLiteral("/source.zr240b");
    QByteArray text;
    m_backupNames.clear();
    for (int slot = 0; slot < ZR::kPresetSlotCount; ++slot) {
        const Json::Value preset = emu().userPreset(slot);
        m_backupNames << QString::fromStdString(preset["name"].asString());
        m_backupRecords << preset;
        text += ZRBackupFile::recordText(preset);
    }
    QFile file(m_backupSource);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    m_backupTarget = folder + QStringLiteral("/storm.zr240b");
    // The firmware image the writes choose (switch "firmware").
    m_firmwareImage = folder + QStringLiteral("/storm.KlvBin");
    QVERIFY(ZRTransferChecks::writeFile(m_firmwareImage,
                                        ZRTransferChecks::firmwareImage(ZRTransferChecks::kImageAddress,
                                                                        ZRTransferChecks::imageSection())));
    // Files named like a backup that hold none: an empty one, and a named pipe.
    m_emptyBackup = folder + QStringLiteral("/empty.zr240b");
    QFile empty(m_emptyBackup);
    QVERIFY(empty.open(QIODevice::WriteOnly));
    m_fifoBackup = folder + QStringLiteral("/pipe.zr240b");
    QVERIFY(::mkfifo(QFile::encodeName(m_fifoBackup).constData(), 0600) == 0);
}
