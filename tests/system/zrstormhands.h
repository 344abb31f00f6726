#pragma once
// The storm's machinery: the whole window against the emulated device, the
// user's acts made through the window system, the device's own acts, the steps
// drawn from a seed, and the invariants checked after every step and at every
// quiet point. A step is one line of text ("knob 2 0 -30 | dev-delete 0": turn
// the first knob of the third face, the device deleting block 0 while the knob is
// held), so that a failure's trace replays as it is.
#include "ampcabinetlayout.h"
#include "ampwidget.h"
#include "cabinetwidget.h"
#include "pedallayout.h"
#include "pedalslistwidget.h"
#include "pedalwidget.h"
#include "stamppedaldata.h"
#include "tbqcommunicator.h"
#include "zrbankwidget.h"
#include "zrcommunicationmanager.h"
#include "zrdatabasemanager.h"
#include "zrdatamanager.h"
#include "zrdevicevocabulary.h"
#include "zrdevicefixture.h"
#include "zrdragexec.h"
#include "zreqslider.h"
#include "zrfilmstripknob.h"
#include "zrjson.h"
#include "zrlineeditwidget.h"
#include "zrlistwidgetforthumbs.h"
#include "zrmainwindow.h"
#include "modaldriver.h"
#include "zrmanagerprobe.h"
#include "zrpumphold.h"
#include "zrmytoneswidget.h"
#include "zrpedalswidget.h"
#include "zramplifierswidget.h"
#include "zrpedalzoomedwidget.h"
#include "zrpresetfile.h"
#include "zrbackupfile.h"
#include "zrpresetwidget.h"
#include "zrpromptdialog.h"
#include "zrpushbutton.h"
#include "zrsavenewdialog.h"
#include "zrsettingsdialog.h"
#include "zrtransfergate.h"
#include "zrtransfertext.h"
#include "zrspecialslider.h"
#include "zrstormchecks.h"
#include "zrstormcoverage.h"
#include "zrstormidentity.h"
#include "zrsharedflags.h"
#include "zrstompboxandexpressionwidget.h"
#include "zrcontrollerlinkpage.h"
#include "zrexpressionwidget.h"
#include "zrlfowidget.h"
#include "zrwahsettingswidget.h"
#include "footswitchlayout.h"
#include "footswitchwidget.h"
#include "zrswitch.h"
#include "zrtestenv.h"
#include "zrtitlewidget.h"
#include "zrtoolbar.h"
#include "zrviewshost.h"
#include "zrconstants.h"
#include "zrmanagerconstants.h"
#include "zrshellglobals.h"
#include "zrshownname.h"
#include "zrwidgetforallpresets.h"
#include "../MainWindow/Editor/zrboardevents.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDrag>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

// No Q_OBJECT: the test class below it is the one Qt Test reads.
class ZRStormHands : public QObject
{
public:
    // The default run (CI's): the fixed seeds, each a fixed number of steps, so that
    // its script is the same on every machine whatever its pace.
    static constexpr int kDefaultSteps = 25;
    // The watchdog's budget per seed for a run counted in steps (about a minute, four
    // times that under the sanitizers); ZR_STORM_SECONDS sets a timed run's length.
    static constexpr int kDefaultSeconds = 240;
    static constexpr int kWatchdogMarginSeconds = 300; // the last act's time-outs and the quiet point after the run
    // After every step nothing may change for this long before the next: the board
    // rebuilds on a tick of its own every half second.
    static constexpr int kSettleStillMs = 600;
    // A step that never settles is judged at the next quiet point, which waits this long.
    static constexpr int kSettleMs = 40000;
    // The device's act in the middle of a gesture: its news is taken in while the hand holds.
    static constexpr int kMidSettleStillMs = 150;
    static constexpr int kMidSettleMs = 5000;
    // A pop-up a click opens (the chooser, the zoomed pedal) is waited for this long.
    static constexpr int kPopupMs = 5000;
    static constexpr int kQuietMs = 90000;          // a request queue behind a late answer ends well within this
    // A request still pending this long past its time-out was never ended: the link
    // ends each at its time-out, on a thread the storm's load does not hold back this long.
    static constexpr qint64 kOverdueMs = 10000;

protected:
    using Intent = ZRStormChecks::Intent;
    using Edit = ZRStormChecks::Edit;
    using Shown = ZRStormChecks::Shown;

    QTemporaryDir m_settings;
    ZRDeviceFixture m_device { ZRDeviceFixture::PrivateHome };
    ZRMainWindow* m_window = nullptr;
    ZRCommunicationManager* m = nullptr;
    QRandomGenerator m_rng;
    quint32 m_seed = 0;
    QStringList m_sinceQuiet;       // the steps since the last quiet point: the replayable trace
    QStringList m_told;             // texts of the boxes answered since the last quiet point
    QVector<Intent> m_intents;
    QVector<Edit> m_edits;          // the last value the user gave each address since the last quiet point
    Edit m_act;                     // the user's act now running: its step and where its wire and boxes began
    ZRStormChecks::Aliases m_aliases;
    int m_writesChecked = 0;
    int m_writesBeforeCut = 0; // the device's slot writes made before its last unplug
    QSet<QString> m_recentOrigins;  // what the edit buffer held since the last quiet point
    QString m_copyName;             // the name the program's last taken copy carries, as the device holds it
    bool m_copyTaken = false;       // the current step's Copy click made the program take a copy
    QString m_during;               // the device's act to make in the middle of the current gesture
    // An act of a step that did not settle, not yet counted as reaching the wire: its
    // kind and the wire's length before it (the next step counts it).
    QPair<QString, int> m_uncounted;
    QStringList m_componentIds;     // models the device's own acts pick from
    QStringList m_importFiles;
    QString m_backupSource;
    QVector<QString> m_backupNames;
    QVector<Json::Value> m_backupRecords; // the backup's records, by slot
    QVector<Json::Value> m_copyContents; // the preset the program's last taken copy came from, as the device held it
    Json::Value m_contentBeforeDeviceAct; // the edit buffer before the device's latest act
    QString m_backupTarget;
    ZRStormCoverage m_counts;       // this run's (a reached copy: the program took a copy)
    ZRStormCoverage m_allCounts;    // every run of the test
    static inline bool s_made = false; // the current act's hand pressed, dragged or typed on something
    // The block the current act touched, by the emulator's identity, for the intent checks.
    ZRStormIdentity::Touch m_touch;
    QVector<ZRStormIdentity::Touch> m_stepTouches; // the step's earlier acts (" + ")
    bool m_touchDone = false;       // the act's decisive press was made (the Delete, the on/off's release)
    QString m_touchOrigin;          // the device's buffer when the act began: the same preset after it?
    bool m_lastSettled = true;      // the step before settled: this step's wire is its own
    QString m_hiddenFocus;          // the keys left the focus on a control not on show
    QString m_policies;             // the update policies drawn (switch "subscribe")
    qint64 m_heldSeenMs = -1;       // when an answer the device holds back was first seen, on the link's clock
    bool m_inAnswer = false;        // an expectation is acting on a dialog (the answerer must not re-enter)
    QElapsedTimer m_lastTick;       // the last tick settle() gave the waiting pump
    bool m_openedDialog = false;
    bool m_broken = false;          // an invariant broke: the program is left as it is, not closed by the run
    // The USB value the step's settings dialog left the device to hold: its path and value.
    QPair<QString, int> m_usbExpected;

    // The questions and dialogs: what the current act expects, answered from a
    // timer (a dialog may run its own event loop); any other box with one button
    // is read and closed, as a user closes a message.
    struct Answer
    {
        std::function<bool(QWidget*)> act; // true once it acted on the widget
    };
    QList<Answer> m_answers;
    QTimer m_answerer;
    QPointer<QWidget> m_lateQuestion;
    QPointer<QWidget> m_cancelled; // the question settle() cancelled
    QPointer<QWidget> m_answered;  // the dialog an expectation answered; its click may still be on its way
    QElapsedTimer m_lateSince;

    ZR240Emulator& emu() { return m_device.emu(); }

    // ---- the run ----------------------------------------------------------

    void start()
    {
        ZRTest::settingsWithoutUpdateChecks(m_settings.path());
        drawUpdatePolicies();
        QVERIFY(m_device.plug());
        // Before the window starts: an update check "On Startup" may open its box
        // while the window is still being made.
        connect(&m_answerer, &QTimer::timeout, this, &ZRStormHands::answerDialogs);
        m_answerer.start(40);
        m_window = new ZRMainWindow(nullptr);
        m_window->showSplash(QString(), true);
        m_window->initialize();
        m_window->startSplashTimer(0); // the splash's minimum time is not what the storm is about
        QTRY_VERIFY_WITH_TIMEOUT(m_window->isVisible(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_window->m_bIsDeviceDetected, 10000);
        m = ZRCommunicationManager::getInstance();
        // Every value a control reports on its way to the device, for the check that each act ended.
        connect(ZRViewsHost::instance(), &ZRViewsHost::blockValueEdited, this,
                [this](int value, const QSharedPointer<stAmpPedalData>& block, const QString& key, quint64) {
                    for (const stParamData& param : qAsConst(block->params))
                        if (param.key == key) {
                            recordEdit(value, param.fullAddress);
                            return;
                        }
                });
        connect(AmpCabinetLayout::getInstance(), &AmpCabinetLayout::ampOnBypassClicked, this,
                [this](int value, const QString& address) { recordEdit(value, address); });
        connect(AmpCabinetLayout::getInstance(), &AmpCabinetLayout::cabinetValueChanged, this,
                [this](int value, const QString& address) { recordEdit(value, address); });
        QSignalSpy names(m, &ZRCommunicationManager::updateUserPresetTreeAfterSync);
        QVERIFY(names.wait(60000));
        makeFiles();
        QVERIFY2(catalogueKnowsTheDevice(), "the program's catalogue lacks the device's models: is its resource "
                                            "bundle beside the test (../Resources from the test's folder)?");
        QVERIFY(quietPoint(QStringLiteral("start")));
    }

    // Switch "policies": the two update policies drawn from the (first) seed, so
    // that the device's SUBSCRIBE meets every combination, both "On Startup" among
    // them; else both "Never", as every window test has them.
    void drawUpdatePolicies()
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

    void finish()
    {
        if (m_window && kindOn(QStringLiteral("close")) && !m_broken)
            closeAtEnd();
        m_answerer.stop();
        if (m && m->m_pDeviceData)
            m->m_pDeviceData->isDirty = false; // the storm's edits are not worth a question
        if (m_window) {
            if (m_window->isVisible()) // closed already by the run's last step
                m_window->close();
            delete m_window;
        }
        m_device.stop();
    }

    // The run's last step (switch "close"): the window closed as the window system
    // closes it, its question about unsaved edits answered by a button drawn from
    // the seed. A Quick Store chosen there must reach the slot before the goodbye;
    // the device is left unsubscribed.
    void closeAtEnd()
    {
        QVERIFY(quietPoint(QStringLiteral("before the close")));
        const bool store = m_rng.bounded(2) == 0;
        const int slot = programUserSlot();
        const bool dirty = m->m_pDeviceData && m->m_pDeviceData->isDirty;
        qInfo("storm: close %s  (wire %d)", dirty ? (store ? "quick" : "no") : "unasked", emu().hostMessageCount());
        m_sinceQuiet << QStringLiteral("close");
        m_act.toldFrom = m_told.size();
        expectButton(store ? QStringLiteral("Quick Store") : QStringLiteral("No"), [this, store, slot] {
            if (!store || slot < 0)
                return;
            Intent intent;
            intent.kind = Intent::QuickStore;
            intent.slot = slot;
            intent.step = QStringLiteral("close, Quick Store");
            addIntent(intent);
        });
        ++m_counts.user[QStringLiteral("close")].drawn;
        closeByWindowSystem();
        // A store the device did not confirm keeps the window open, and says so:
        // the user then closes without storing.
        const int told = m_told.size();
        if (!QTest::qWaitFor([this, told] { return !m_window->isVisible() || m_told.size() > told + 1; }, kQuietMs))
            return fail(QStringLiteral("the window neither closed nor told why"));
        if (m_window->isVisible()) {
            expectButton(QStringLiteral("No"));
            closeByWindowSystem();
            QTRY_VERIFY_WITH_TIMEOUT(!m_window->isVisible(), kQuietMs);
        }
        ++m_counts.user[QStringLiteral("close")].made;
        ++m_counts.user[QStringLiteral("close")].reached;
        m = nullptr; // the close ended the manager
        checkWrites(true);
        for (const Intent& intent : qAsConst(m_intents))
            if (intent.mustEnd && !intent.written && intent.step.startsWith(QLatin1String("close"))
                && !ZRStormIdentity::told(QStringLiteral("close"), m_told.mid(told)))
                fail(QStringLiteral("the Quick Store chosen at the close never reached slot %1").arg(intent.slot));
        QVERIFY2(!emu().isSubscribed(), "the window closed and left the device subscribed");
        reportCounts(QStringLiteral("the close"));
    }

    // The window's close control, as the window system delivers it (from the event
    // loop: its question runs a loop of its own).
    void closeByWindowSystem()
    {
        QPointer<QWindow> window(m_window->windowHandle());
        s_made = true;
        QTimer::singleShot(0, window, [window] {
            if (window)
                window->close();
        });
    }

    // A close while the program holds unsaved edits and no transfer runs, its
    // question cancelled (by its button or by Escape): the window stays, the edits too.
    void closeCancelled(const QString& answer)
    {
        if (!m->m_pDeviceData || !m->m_pDeviceData->isDirty || ZRTransferGate::instance()->isRunning()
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

    static QList<quint32> stormSeeds()
    {
        if (!qEnvironmentVariableIsSet("ZR_STORM_SEED"))
            return { 14, 31 }; // fixed: the same script every run; what they cover is printed at the end of the run
        quint32 seed = quint32(qEnvironmentVariableIntValue("ZR_STORM_SEED"));
        if (seed == 0)
            seed = quint32(QDateTime::currentMSecsSinceEpoch() & 0x7fffffff);
        return { seed };
    }

    // A run of `maxSteps` steps, or, with maxSteps 0, of `lengthMs`.
    void runStorm(quint32 seed, qint64 lengthMs, int maxSteps, bool drawMissing = false)
    {
        m_seed = seed;
        m_rng.seed(seed);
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
    int drawMissingKinds()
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

    QString countsText() const { return m_counts.brief(); }

    void reportCounts(const QString& run)
    {
        countUnsettledAct();
        qInfo("%s; the user's acts per kind:\n%s", qPrintable(run), qPrintable(m_counts.table(tableKinds(), kindsOff())));
        m_allCounts.add(m_counts);
        m_counts.clear();
    }

    // After several runs: the sum over all of them.
    void reportAllCounts(int runs)
    {
        if (runs > 1)
            qInfo("all %d runs; the user's acts per kind:\n%s", runs, qPrintable(m_allCounts.table(tableKinds(), kindsOff())));
    }

    // An act of a step that did not settle reached the wire after it.
    void countUnsettledAct()
    {
        if (!m_uncounted.first.isEmpty() && emu().hostMessageCount() > m_uncounted.second)
            ++m_counts.user[m_uncounted.first].reached;
        m_uncounted = {};
    }

    // A step ending in " &" does not wait for what it set going: the next step follows
    // at once (the program's requests, the device's news still under way).
    void runStep(const QString& stepLine)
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
                m_touch.done = m_touchDone;
                m_stepTouches << m_touch;
                beginTouch(next.value(0));
                const bool firstMade = s_made;
                s_made = false;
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
            const QString broken = touchedOther(w[0], sentBefore, line);
            if (!broken.isEmpty())
                fail(broken);
        }
        if (w[0] == QLatin1String("dev-resubscribe") && subscribedBefore && !overlaps && kindOn(QStringLiteral("subscribe"))
            && emu().isPlugged() && emu().hostMessagesMatching(ZR240Emulator::verbIs(QStringLiteral("sbs")), sentBefore).isEmpty()
            && !QTest::currentTestFailed())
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
        m_lastSettled = !overlaps;
        checkWrites(!overlaps);
        if (!QTest::currentTestFailed()) {
            const QString overdue = overdueRequest();
            if (!overdue.isEmpty())
                fail(overdue);
        }
    }

    void recordEdit(int value, const QString& address)
    {
        if (m_touch.block >= 0 && address.startsWith(QLatin1String("preset/fxc/")))
            m_touchDone = true; // the act's control reported a value for its block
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

    void addIntent(Intent intent)
    {
        intent.toldFrom = m_told.size();
        m_intents << intent;
    }

    void midGesture()
    {
        if (m_during.isEmpty())
            return;
        const QString during = m_during;
        m_during.clear();
        deviceAct(during.split(QLatin1Char(' '), Qt::SkipEmptyParts));
        // Its news is taken in, and what the program asks on it answered, before the hand goes on.
        settle(kMidSettleStillMs, kMidSettleMs);
    }

    // The identity of the block at the program's chain position `position`, when the
    // program's chain is the device's (else none: the act is not judged by identity).
    int blockAt(int position)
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
    void touchFace(int index, bool moves = false)
    {
        QWidget* f = face(index);
        const stAmpPedalData* data = nullptr;
        if (auto* pedal = qobject_cast<PedalWidget*>(f))
            data = pedal->m_pPedalData.data();
        else if (index < 0)
            data = g_pAmpData.data();
        if (!data || data->category == ZR_CATEGORY_EMPTY_SLOT)
            return;
        m_touch.block = blockAt(data->position);
        m_touch.moves = moves;
    }

    void beginTouch(const QString& kind)
    {
        m_touch = ZRStormIdentity::Touch();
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
    }

    // After a settled step: what each act sent acts on its block alone; an act that
    // sent nothing while its block and preset are still there was told.
    QString touchedOther(const QString&, int wireFrom, const QString& line)
    {
        m_touch.done = m_touchDone;
        QVector<ZRStormIdentity::Touch> touches = m_stepTouches;
        touches << m_touch;
        // Two acts of one step that send the same verbs: a request may be either's.
        for (ZRStormIdentity::Touch& touch : touches)
            for (const ZRStormIdentity::Touch& other : qAsConst(touches))
                if (&other != &touch && std::any_of(other.verbs.cbegin(), other.verbs.cend(),
                                                    [&touch](const QString& v) { return touch.verbs.contains(v); })) {
                    touch.alsoMeant << other.block;
                    touch.unsure = touch.unsure || other.block < 0;
                }
        for (const ZRStormIdentity::Touch& touch : touches) {
            const QString broken = touchedOther(touch, wireFrom, line);
            if (!broken.isEmpty())
                return broken;
        }
        return ZRStormIdentity::unmeantChainEdit(touches, emu().hostMessages().mid(wireFrom));
    }

    QString touchedOther(const ZRStormIdentity::Touch& touch, int wireFrom, const QString& line)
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
        // The device's selection or store in the step end the act otherwise.
        static const QRegularExpression otherEnd(QStringLiteral("dev-(select|store)"));
        if (touch.block < 0 || !touch.done || !judgedDrops.contains(kind) || line.contains(otherEnd)
            || line.contains(deviceCut())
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
    static const QRegularExpression& deviceCut()
    {
        static const QRegularExpression cut(QStringLiteral("dev-(unplug|refuse|late)"));
        return cut;
    }

    // The pump has waited through the user's act, so what the act asked for is still
    // queued: the device acts now, the program takes its news in with the pump still
    // held, then the pump goes at once. Nothing here waits on the machine's pace.
    void pumpWindow(const QString& deviceStepText)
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
    void settle(int stillMs, int boundMs)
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
    void tickHeldPump()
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
    void releaseLateAnswers()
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
            emu().releaseHeld();
            m_heldSeenMs = -1;
        }
    }

    // ---- the report ---------------------------------------------------------

    void fail(const QString& invariant)
    {
        m_broken = true;
        QStringList wire;
        const QVector<ZR240HostMessage> sent = emu().hostMessages();
        for (int i = qMax(0, sent.size() - 20); i < sent.size(); ++i)
            wire << QStringLiteral("  %1 ms %2").arg(sent[i].elapsedMs).arg(QString::fromUtf8(sent[i].raw.left(140)));
        const QString report = QStringLiteral("storm seed %1: %2\nsteps since the last quiet point:\n  %3\n"
                                              "boxes read: %4\nthe host's last messages:\n%5\n"
                                              "the device: %6\n"
                                              "acts so far, per kind, reached the wire or a dialog / made: %7")
                                   .arg(m_seed)
                                   .arg(invariant, m_sinceQuiet.join(QStringLiteral("\n  ")),
                                        m_told.isEmpty() ? QStringLiteral("none") : m_told.join(QStringLiteral(" / ")),
                                        wire.join(QLatin1Char('\n')), deviceState(), countsText());
        QTest::qFail(qPrintable(report), __FILE__, __LINE__);
    }

    // What the program cannot see of the device, for the report: whether it still
    // sends its news, and the chain and selection it holds.
    QString deviceState()
    {
        const Json::Value buffer = emu().currentPreset();
        QStringList modelChain;
        if (m && m->m_pDeviceData)
            for (const ZRComponent* c : qAsConst(m->m_pDeviceData->components))
                modelChain << (c ? c->name : QStringLiteral("(none)"));
        return QStringLiteral("%1, %2, LAST PRES %3, chain %4; the program's model: chain %5")
            .arg(emu().isPlugged() ? QStringLiteral("plugged") : QStringLiteral("unplugged"),
                 emu().isSubscribed() ? QStringLiteral("subscribed") : QStringLiteral("NOT subscribed"),
                 QString::fromStdString(ZRJson::compact(emu().deviceValue(QStringLiteral("system/LAST PRES")))),
                 ZRStormChecks::chainIds(buffer).join(QLatin1Char(',')), modelChain.join(QLatin1Char(',')));
    }

    // ---- invariants ---------------------------------------------------------

    // `actEnded`: the step settled (or a quiet point came), so whatever the program
    // had to say about its writes has been said.
    void checkWrites(bool actEnded)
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

    bool managerIdle() const
    {
        const ZRManagerProbe::State s = ZRManagerProbe::of(m);
        return s.m_mapOfRequests.isEmpty() && !s.m_bReadPresetDataFromDevice && m->m_bIsReadyForNextRequest
            && TBQCommunicator::GetInstance()->PendingRequestCount() == 0;
    }

    // Waits until nothing is pending and no dialog is up for a while, the device
    // plugged and connected, then checks what the program shows. False on a
    // broken invariant (reported).
    bool quietPoint(const QString& label)
    {
        if (!emu().isPlugged())
            emu().replug();
        QElapsedTimer still;
        QString overdue;
        const bool quiet = QTest::qWaitFor(
            [&] {
                if (overdue.isEmpty())
                    overdue = overdueRequest();
                if (!overdue.isEmpty())
                    return true;
                releaseLateAnswers();
                if (!managerIdle() || !emu().outputDrained() || ModalDriver::progressDialogOpen()
                    || QApplication::activeModalWidget()
                    || !gToolBar->isConnected() || !m->m_pDeviceData) {
                    still.invalidate();
                    return false;
                }
                if (!still.isValid())
                    still.start();
                return still.elapsed() >= 800;
            },
            kQuietMs);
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
    void forgetSinceQuiet()
    {
        m_sinceQuiet.clear();
        m_told.clear();
        m_intents.clear();
        m_edits.clear();
        m_aliases.clear();
        m_answers.clear();
        m_writesChecked = emu().slotWrites().size();
        m_recentOrigins = { emu().bufferOrigin() };
    }

    // The message layer's earliest pending request, when it is far past its time-out.
    static QString overdueRequest()
    {
        const qint64 expiry = TBQCommunicator::GetInstance()->NextTimeoutMs();
        const qint64 late = expiry < 0 ? 0 : TBQCommunicator::NowMs() - expiry;
        return late > kOverdueMs
            ? QStringLiteral("a request is still pending %1 s past its time-out: it never ended").arg(late / 1000)
            : QString();
    }

    // Every chain control on the board, the amplifier's panel and an open zoomed
    // pedal, with the value it shows.
    QVector<Shown> shownControls()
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
            if (w->isVisible() && p && p->fullAddress.startsWith(QLatin1String("preset/fxc/")))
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
        return out;
    }

    // A restore or paste cut off by an unplug may have written the slot under the
    // device's buffer with no chance left to read that slot into the buffer again.
    // The device then keeps its buffer apart from the slot and not edited, and the
    // program can only show what the device says.
    bool slotWrittenUnderBufferBeforeCut(int slot)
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

    QString quietInvariant()
    {
        const Json::Value buffer = emu().currentPreset();
        const int last = emu().deviceValue(QStringLiteral("system/LAST PRES")).asInt();
        const bool user = last < ZR::kPresetSlotCount;
        const int slot = user ? last : last - ZR::kPresetSlotCount;

        // The model is the device's buffer on every key the preset writer writes.
        const QString differs = ZRStormChecks::firstDifference(m->prepareToSave(false, false), buffer);
        if (!differs.isEmpty())
            return QStringLiteral("the program's preset differs from the device's edit buffer at %1 (program %2, device %3)")
                .arg(differs, valueAt(m->prepareToSave(false, false), differs), valueAt(buffer, differs));

        // The selection: the program's current preset and the library's current row are the device's.
        if (m->m_strPresetIndex != QString::number(slot) || m->m_bIsUserPreset != user)
            return QStringLiteral("the program holds %1 preset %2, the device %3 preset %4")
                .arg(m->m_bIsUserPreset ? "user" : "factory", m->m_strPresetIndex, user ? "user" : "factory")
                .arg(slot);
        ZRMyTonesWidget* tones = ZRMyTonesWidget::getInstance();
        const QList<int> selected = selectedRows(user ? tones->m_pUserPresetsWidget : tones->m_pFactoryPresetsWidget);
        if (selected != QList<int> { slot })
            return QStringLiteral("the library's selected %1 rows are (%2), the device's LAST PRES %3")
                .arg(user ? "user" : "factory", toText(selected))
                .arg(last);

        // Every user row and the store's rows carry the device's names; the current
        // row may show a rename not stored yet, which the buffer then carries.
        const QString bufferName = QString::fromStdString(buffer["name"].asString());
        QSqlQuery rows(ZRDatabaseManager::GetInstance()->database());
        QHash<int, QString> stored;
        if (rows.exec(QStringLiteral("SELECT presetindex, Name FROM presets WHERE type=%1").arg(ZR::kRowTypeUser)))
            while (rows.next())
                stored.insert(rows.value(0).toInt(), rows.value(1).toString());
        for (int i = 0; i < ZR::kPresetSlotCount; ++i) {
            const QString name = QString::fromStdString(emu().userPreset(i)["name"].asString());
            if (stored.value(i) != name)
                return QStringLiteral("the store's row %1 is \"%2\", the device's \"%3\"").arg(i).arg(stored.value(i), name);
            ZRPresetWidget* shown = tones->m_pUserPresetsWidget->rowOf(i);
            if (!shown)
                continue; // a bank not built yet shows nothing
            const QString text = shown->shownName();
            if (text != shownForm(name) && !(user && i == slot && text == shownForm(bufferName)))
                return QStringLiteral("user row %1 shows \"%2\", the device holds \"%3\"").arg(i).arg(text, name);
        }

        // The title and the edited mark.
        const QString title = ZRTitleWidget::getInstance()->m_pTitleLabel->text();
        if (!ZRTitleWidget::cleanTitle(title).endsWith(shownForm(bufferName)))
            return QStringLiteral("the title shows \"%1\", the device's buffer is \"%2\"").arg(title, bufferName);
        if (user && buffer != emu().userPreset(slot) && !m->m_pDeviceData->isDirty && !slotWrittenUnderBufferBeforeCut(slot))
            return QStringLiteral("user preset %1 differs from its slot but is not marked edited").arg(slot);

        // The board shows the device's chain, the amplifier on its own panel.
        QStringList shownChain;
        PedalsListWidget* list = PedalLayout::getInstance()->chainList();
        for (int i = 0; i < list->count(); ++i)
            if (PedalWidget* face = list->faceOf(list->item(i)))
                if (face->m_pPedalData && face->m_pPedalData->category != ZR_CATEGORY_EMPTY_SLOT)
                    shownChain << face->m_pPedalData->componentId;
        QStringList deviceChain;
        for (const QString& id : ZRStormChecks::chainIds(buffer))
            if (!id.startsWith(QLatin1String("amp.")))
                deviceChain << id;
        if (shownChain != deviceChain)
            return QStringLiteral("the board shows %1, the device's chain is %2")
                .arg(shownChain.join(QLatin1Char(',')), deviceChain.join(QLatin1Char(',')));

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

    static QList<int> selectedRows(ZRWidgetForAllPresets* tab)
    {
        QList<int> out;
        for (ZRBankWidget* bank : tab->m_lstBankWidgets)
            for (QListWidgetItem* item : bank->m_pPresetList->selectedItems())
                if (ZRPresetWidget* row = bank->rowAt(item))
                    out << row->presetIndex();
        return out;
    }

    static QString toText(const QList<int>& numbers)
    {
        QStringList out;
        for (int n : numbers)
            out << QString::number(n);
        return out.join(QLatin1Char(','));
    }

    static QString valueAt(const Json::Value& root, const QString& path)
    {
        const Json::Value* v = &root;
        for (const QString& key : path.split(QLatin1Char('/'))) {
            if (!v->isObject() || !v->isMember(key.toStdString()))
                return QStringLiteral("nothing");
            v = &(*v)[key.toStdString()];
        }
        return QString::fromStdString(ZRJson::compact(*v));
    }

    // A name as the rows and the title show it.
    static QString shownForm(const QString& name) { return ZRShownName::of(name); }

    // ---- drawing the steps --------------------------------------------------

    int pick(int n) { return n <= 0 ? 0 : int(m_rng.bounded(quint32(n))); }

    QString nextStep()
    {
        if (pick(100) < 40)
            return deviceStep();
        const ActRow& row = drawRow();
        QString step = row.draw(*this);
        // Now and then a second act of the kind whose requests name a block, made while
        // the pump still holds the first one's: a value behind the user's own chain edit.
        if (row.window && kindOn(QStringLiteral("window")) && pick(4) == 0) {
            const ActRow& next = drawRow();
            if (next.window)
                step += QStringLiteral(" + ") + next.draw(*this);
        }
        if (row.held && pick(3) == 0)
            step += QStringLiteral(" | ") + deviceStep(true);
        // The stretch between the act and the wire: drawn often where an edit names a block or a preset.
        if (row.window && kindOn(QStringLiteral("window")) && pick(2) == 0)
            step += QStringLiteral(" ^ ") + deviceStep(true);
        return step;
    }

    int chainLength() { return ZRStormChecks::chainIds(emu().currentPreset()).size(); }

    QString deviceStep(bool during = false)
    {
        const int n = chainLength();
        switch (pick(during ? 9 : 12)) {
        case 0:
        case 1:
            return pick(4) == 0 ? QStringLiteral("dev-select factory %1").arg(pick(ZR::kPresetSlotCount))
                                : QStringLiteral("dev-select user %1").arg(pick(userSlots()));
        case 2:
            return QStringLiteral("dev-add %1 %2").arg(pick(n + 1)).arg(m_componentIds.value(pick(m_componentIds.size())));
        case 3:
            return QStringLiteral("dev-delete %1").arg(pick(n));
        case 4:
            return QStringLiteral("dev-move %1 %2").arg(pick(n)).arg(pick(n));
        case 5: {
            // Another model of the block's own kind, as the device's model knob offers.
            const QStringList chain = ZRStormChecks::chainIds(emu().currentPreset());
            const int position = pick(n);
            const QString prefix = chain.value(position).section(QLatin1Char('.'), 0, 0) + QLatin1Char('.');
            QStringList kin;
            for (const QString& id : m_componentIds)
                if (id.startsWith(prefix))
                    kin << id;
            if (!kin.isEmpty())
                return QStringLiteral("dev-model %1 %2").arg(position).arg(kin.value(pick(kin.size())));
            return QStringLiteral("dev-refuse");
        }
        case 6:
        case 7: {
            const QStringList paths = valuePaths(emu().currentPreset());
            if (paths.isEmpty())
                return QStringLiteral("dev-refuse");
            // Now and then beyond any control's range.
            const int value = pick(6) == 0 ? 100 + pick(200) : pick(100);
            return QStringLiteral("dev-value %1 %2").arg(paths.value(pick(paths.size()))).arg(value);
        }
        case 8:
            return pick(2) ? QStringLiteral("dev-refuse") : QStringLiteral("dev-late");
        case 9:
            return QStringLiteral("dev-unplug %1").arg(pick(2) ? 300 + pick(3000) : 6000 + pick(3000));
        case 10:
            return QStringLiteral("dev-resubscribe");
        default:
            return QStringLiteral("dev-store %1").arg(pick(12));
        }
    }

    // Integer parameters of the buffer's blocks, with their device paths (spaces as "%20").
    static QStringList valuePaths(const Json::Value& preset)
    {
        QStringList out = ZRTest::parameterAddresses(preset);
        for (QString& path : out)
            path.replace(QLatin1Char(' '), QStringLiteral("%20"));
        return out;
    }

    // ---- the act table ----------------------------------------------------------
    //
    // One row per way of drawing a user's act: the words its steps may begin with
    // (the first names the row), its weight among the draws, whether the device may
    // act in its middle (" | ") and in the pump's window after it (" ^ "), the switch
    // that turns it on (ZR_STORM_KINDS; empty: always on, CI's fixed seeds draw these
    // alone), how its step is drawn and its hand. A new kind is one row and its hand;
    // the run's log shows what each seed drew, made and reached.
    struct ActRow
    {
        QStringList kinds;
        int weight;
        bool held;
        bool window;
        const char* kindSwitch;
        std::function<QString(ZRStormHands&)> draw;
        std::function<void(ZRStormHands&, const QStringList&)> hand;
    };

    static const QVector<ActRow>& actTable()
    {
        using H = ZRStormHands;
        using W = const QStringList&;
        auto arg = [](W w, int i) { return w.value(i).toInt(); };
        static const QVector<ActRow> rows {
            // The rows CI's seeds draw, in the order and weights their scripts were made with.
            { { "knob" }, 2, true, true, "",
              [](H& h) {
                  return QStringLiteral("knob %1 %2 %3").arg(h.pick(h.faceCount() + 1) - 1).arg(h.pick(4))
                      .arg(h.pick(2) ? 20 + h.pick(60) : -20 - h.pick(60));
              },
              [arg](H& h, W w) { h.turn(w[0], arg(w, 1), arg(w, 2), arg(w, 3)); } },
            { { "onoff" }, 1, true, true, "", [](H& h) { return QStringLiteral("onoff %1").arg(h.pick(h.faceCount())); },
              [arg](H& h, W w) { h.onOff(arg(w, 1)); } },
            { { "switch" }, 1, true, true, "",
              [](H& h) { const int faces = h.faceCount(); return QStringLiteral("switch %1 %2").arg(h.pick(faces)).arg(h.pick(3)); },
              [arg](H& h, W w) { h.flipSwitch(arg(w, 1), arg(w, 2)); } },
            { { "slider" }, 1, true, true, "",
              [](H& h) {
                  return QStringLiteral("slider %1 %2 %3").arg(h.pick(h.faceCount() + 1) - 1).arg(h.pick(3))
                      .arg(h.pick(2) ? 15 + h.pick(40) : -15 - h.pick(40));
              },
              [arg](H& h, W w) { h.turn(w[0], arg(w, 1), arg(w, 2), arg(w, 3)); } },
            { { "zoom" }, 1, true, true, "",
              [](H& h) {
                  const int faces = h.faceCount();
                  return QStringLiteral("zoom %1 %2 %3").arg(h.pick(faces)).arg(h.pick(4)).arg(h.pick(2) ? 30 : -30);
              },
              [arg](H& h, W w) { h.zoom(arg(w, 1), arg(w, 2), arg(w, 3)); } },
            { { "reorder" }, 1, true, true, "",
              [](H& h) {
                  // Another place than its own (the empty slot's, last, among them): a drop
                  // where it stands asks nothing.
                  const int faces = h.faceCount();
                  const int from = h.pick(faces);
                  return QStringLiteral("reorder %1 %2").arg(from).arg((from + 1 + h.pick(faces)) % (faces + 1));
              },
              [arg](H& h, W w) { h.reorder(arg(w, 1), arg(w, 2)); } },
            { { "choose", "chooser-delete" }, 1, true, true, "",
              [](H& h) {
                  const int faces = h.faceCount();
                  return h.pick(4) ? QStringLiteral("choose %1 %2").arg(h.pick(faces + 1)).arg(h.pick(8))
                                   : QStringLiteral("chooser-delete %1").arg(h.pick(faces));
              },
              [arg](H& h, W w) { h.choose(arg(w, 1), w[0] == QLatin1String("chooser-delete") ? -1 : arg(w, 2)); } },
            { { "row" }, 2, true, true, "",
              [](H& h) {
                  static const char* const answers[] = { "quick", "no", "cancel" };
                  return h.pick(4) == 0 ? QStringLiteral("row factory %1 %2").arg(h.pick(12)).arg(QLatin1String(answers[h.pick(3)]))
                                        : QStringLiteral("row user %1 %2").arg(h.pick(userSlots())).arg(QLatin1String(answers[h.pick(3)]));
              },
              [arg](H& h, W w) { h.row(w.value(1) == QLatin1String("user"), arg(w, 2), w.value(3)); } },
            { { "quick-store" }, 1, false, false, "", [](H&) { return QStringLiteral("quick-store"); },
              [](H& h, W w) { h.quickStore(w.join(QLatin1Char(' '))); } },
            { { "rename" }, 1, true, false, "",
              [](H& h) {
                  return QStringLiteral("rename Storm%1 %2").arg(h.pick(100))
                      .arg(h.pick(3) ? QStringLiteral("return") : QStringLiteral("row:%1").arg(h.pick(12)));
              },
              [](H& h, W w) { h.rename(w.value(1), w.value(2)); } },
            { { "store-new" }, 1, true, false, "",
              [](H& h) { return QStringLiteral("store-new %1 New%2").arg(h.pick(12)).arg(h.pick(100)); },
              [arg](H& h, W w) { h.storeNew(arg(w, 1), w.value(2)); } },
            { { "copy" }, 1, false, false, "", [](H&) { return QStringLiteral("copy"); }, [](H& h, W) { h.copy(); } },
            { { "paste" }, 1, true, false, "",
              [](H& h) { return h.pick(4) ? QStringLiteral("paste paste") : QStringLiteral("paste cancel"); },
              [](H& h, W w) { h.paste(w.value(1) == QLatin1String("paste")); } },
            { { "import" }, 1, false, false, "",
              [](H& h) { return QStringLiteral("import %1").arg(h.pick(h.m_importFiles.size())); },
              [arg](H& h, W w) { h.import(h.m_importFiles.value(arg(w, 1))); } },
            { { "backup", "restore" }, 1, false, false, "",
              [](H& h) { return h.pick(3) == 0 ? QStringLiteral("restore") : QStringLiteral("backup"); },
              [](H& h, W w) {
                  if (w[0] == QLatin1String("backup"))
                      h.backup();
                  else
                      h.restore();
              } },
            { { "knob" }, 2, true, true, "",
              [](H& h) {
                  return QStringLiteral("knob %1 %2 %3").arg(h.pick(h.faceCount())).arg(h.pick(4)).arg(h.pick(2) ? 25 : -25);
              },
              [arg](H& h, W w) { h.turn(w[0], arg(w, 1), arg(w, 2), arg(w, 3)); } },

            // The rows the fixed seeds do not draw yet (ZR_STORM_KINDS names their switches).
            { { "ctrl-knob" }, 2, true, true, "controllers",
              [](H& h) {
                  return QStringLiteral("ctrl-knob %1 %2 %3").arg(h.pick(3)).arg(h.pick(6)).arg(h.pick(2) ? 20 + h.pick(60) : -20 - h.pick(60));
              },
              [arg](H& h, W w) { h.controllerKnob(arg(w, 1), arg(w, 2), arg(w, 3)); } },
            { { "ctrl-link" }, 2, true, true, "controllers",
              [](H& h) { return QStringLiteral("ctrl-link %1 %2 %3").arg(h.pick(2)).arg(h.pick(6)).arg(h.pick(8)); },
              [arg](H& h, W w) { h.controllerLink(arg(w, 1), arg(w, 2), arg(w, 3)); } },
            { { "footswitch" }, 1, true, true, "controllers",
              [](H& h) { return QStringLiteral("footswitch %1").arg(h.pick(3)); },
              [arg](H& h, W w) { h.footswitch(arg(w, 1)); } },
            { { "amp-onoff" }, 1, true, true, "amp", [](H&) { return QStringLiteral("amp-onoff"); },
              [](H& h, W) { h.ampOnOff(); } },
            { { "wheel" }, 2, false, true, "wheel",
              [](H& h) {
                  return QStringLiteral("wheel %1 %2 %3").arg(h.pick(h.faceCount() + 1) - 1).arg(h.pick(4)).arg(h.pick(2) ? 1 + h.pick(5) : -1 - h.pick(5));
              },
              [arg](H& h, W w) { h.wheel(arg(w, 1), arg(w, 2), arg(w, 3)); } },
            { { "keys" }, 1, false, true, "keys",
              [](H& h) { return QStringLiteral("keys %1 %2").arg(1 + h.pick(24)).arg(h.pick(2) ? 1 + h.pick(3) : -1 - h.pick(3)); },
              [arg](H& h, W w) { h.keys(arg(w, 1), arg(w, 2)); } },
            { { "export" }, 1, false, false, "export", [](H&) { return QStringLiteral("export"); },
              [](H& h, W) { h.exportPreset(); } },
            { { "amp-choose", "amp-delete" }, 1, true, true, "ampchoosers",
              [](H& h) { return h.pick(5) ? QStringLiteral("amp-choose %1").arg(h.pick(8)) : QStringLiteral("amp-delete"); },
              [arg](H& h, W w) { h.chooseAmp(false, w[0] == QLatin1String("amp-delete") ? -1 : arg(w, 1)); } },
            // Behind "amp" with the on/bypass: the face's knob of no size for the cabinet keeps the old one.
            { { "cab-choose" }, 1, true, true, "amp", [](H& h) { return QStringLiteral("cab-choose %1").arg(h.pick(8)); },
              [arg](H& h, W w) { h.chooseAmp(true, arg(w, 1)); } },
            { { "footswitch-drop" }, 1, true, true, "footlinks",
              [](H& h) { return QStringLiteral("footswitch-drop %1 %2").arg(h.pick(3)).arg(h.pick(qMax(1, h.faceCount()))); },
              [arg](H& h, W w) { h.footswitchDrop(arg(w, 1), arg(w, 2)); } },
            { { "footswitch-nolink" }, 1, true, true, "footlinks",
              [](H& h) { return QStringLiteral("footswitch-nolink %1").arg(h.pick(3)); },
              [arg](H& h, W w) { h.footswitchNoLink(arg(w, 1)); } },
            { { "usb" }, 1, true, false, "usb",
              [](H& h) {
                  static const char* const ends[] = { "ok", "yes", "no", "escape" };
                  return QStringLiteral("usb %1 %2 %3").arg(h.pick(2)).arg(h.pick(2) ? 20 + h.pick(60) : -20 - h.pick(60))
                      .arg(QLatin1String(ends[h.pick(4)]));
              },
              [arg](H& h, W w) { h.usbSlider(arg(w, 1), arg(w, 2), w.value(3)); } },
            { { "row-key" }, 1, true, true, "boxkeys",
              [](H& h) {
                  return QStringLiteral("row-key user %1 %2").arg(h.pick(userSlots())).arg(h.pick(2) ? "return" : "escape");
              },
              [arg](H& h, W w) { h.row(w.value(1) == QLatin1String("user"), arg(w, 2), w.value(3)); } },
            { { "close" }, 1, false, false, "close",
              [](H& h) { return h.pick(2) ? QStringLiteral("close cancel") : QStringLiteral("close escape"); },
              [](H& h, W w) { h.closeCancelled(w.value(1)); } },
            // A transfer, and while it runs another act (" ; "): another transfer, or any other kind.
            { { "inside" }, 1, false, false, "inside",
              [](H& h) {
                  const auto transfer = [&h] {
                      const int which = h.pick(3);
                      return which == 0 ? QStringLiteral("backup")
                          : which == 1  ? QStringLiteral("restore")
                                        : QStringLiteral("import %1").arg(h.pick(h.m_importFiles.size()));
                  };
                  const QString first = transfer();
                  if (h.pick(3) == 0)
                      return QStringLiteral("inside %1 ; %2").arg(first, transfer());
                  const ActRow* row = &h.drawRow();
                  for (int i = 0; i < 8 && (row->kinds.contains(QStringLiteral("inside")) || !row->held); ++i)
                      row = &h.drawRow();
                  return QStringLiteral("inside %1 ; %2").arg(first, row->kinds.contains(QStringLiteral("inside")) ? transfer() : row->draw(h));
              },
              [](H& h, W w) { h.inside(w); } },
        };
        return rows;
    }

    // ZR_STORM_KINDS: unset, the rows CI's seeds draw; "all", every row and the pump's
    // window; else a comma list of switches ("window", and the switches of the rows).
    static bool kindOn(const QString& kindSwitch)
    {
        // The switches on by default: those whose faults are mended on the branch. A
        // switch joins this list with the mend of the last fault it finds.
        static const QStringList landed { QStringLiteral("export"),      QStringLiteral("slots"),
                                          QStringLiteral("subscribe"),   QStringLiteral("policies"),
                                          QStringLiteral("usb"),         QStringLiteral("boxkeys"),
                                          QStringLiteral("close"),       QStringLiteral("inside"),
                                          QStringLiteral("ampchoosers"), QStringLiteral("window"),
                                          QStringLiteral("intent"),      QStringLiteral("controllers"),
                                          QStringLiteral("amp"),         QStringLiteral("wheel"),
                                          QStringLiteral("keys"),        QStringLiteral("footlinks") };
        if (kindSwitch.isEmpty() || landed.contains(kindSwitch))
            return true;
        const QStringList on = qEnvironmentVariable("ZR_STORM_KINDS").split(QLatin1Char(','), Qt::SkipEmptyParts);
        return on.contains(QStringLiteral("all")) || on.contains(kindSwitch);
    }

    // A replay of a fault whose mend has not landed begins "needs SWITCH...": the
    // switches it needs that are off, or nothing when it can run.
    static QString switchesMissing(const QStringList& steps)
    {
        QStringList missing;
        for (const QString& step : steps)
            if (step.startsWith(QLatin1String("needs ")))
                for (const QString& kindSwitch : step.split(QLatin1Char(' '), Qt::SkipEmptyParts).mid(1))
                    if (!kindOn(kindSwitch))
                        missing << kindSwitch;
        return missing.join(QLatin1Char(','));
    }

    // Every kind of the table, in its order, once.
    static QStringList tableKinds()
    {
        QStringList out;
        for (const ActRow& row : actTable())
            for (const QString& kind : row.kinds)
                if (!out.contains(kind))
                    out << kind;
        return out;
    }

    static QStringList kindsOff()
    {
        QStringList out;
        for (const ActRow& row : actTable())
            if (!kindOn(QLatin1String(row.kindSwitch)))
                out << row.kinds;
        return out;
    }

    // The user slots the acts pick from: the first twelve, or (switch "slots") the
    // whole range, the level-less preset of slot 83 and the hostile ones among them.
    static int userSlots() { return kindOn(QStringLiteral("slots")) ? ZR::kPresetSlotCount : 12; }

    const ActRow& drawRow()
    {
        int total = 0;
        for (const ActRow& row : actTable())
            total += kindOn(QLatin1String(row.kindSwitch)) ? row.weight : 0;
        int at = pick(total);
        for (const ActRow& row : actTable()) {
            if (!kindOn(QLatin1String(row.kindSwitch)))
                continue;
            if (at < row.weight)
                return row;
            at -= row.weight;
        }
        return actTable().first();
    }

    // The program reads its catalogue from its resource bundle, found from the
    // binary's folder: a test binary run from elsewhere gets none, and every model
    // the device names is then unknown to it. That run judges nothing.
    bool catalogueKnowsTheDevice() const
    {
        for (const QString& id : m_componentIds) {
            stAmpPedalData record;
            bool amplifier = false;
            if (!ZRDataManager::getInstance()->getPedalDataWithAddress(ZRVocab::modelKeyOf(id), record, amplifier)) {
                qWarning("the program's catalogue does not know %s", qPrintable(id));
                return false;
            }
        }
        return !m_componentIds.isEmpty();
    }

    // ---- files ----------------------------------------------------------------

    void makeFiles()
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
    }

    // ---- hands ----------------------------------------------------------------

    static void pressAt(QWidget* w, QPoint local, Qt::MouseButton button = Qt::LeftButton)
    {
        s_made = true;
        QWidget* top = w->window();
        QTest::mousePress(top->windowHandle(), button, Qt::NoModifier, w->mapTo(top, local));
    }
    static void moveTo(QWidget* w, QPoint local)
    {
        QWidget* top = w->window();
        QTest::mouseMove(top->windowHandle(), w->mapTo(top, local));
    }
    static void releaseAt(QWidget* w, QPoint local, Qt::MouseButton button = Qt::LeftButton)
    {
        QWidget* top = w->window();
        QTest::mouseRelease(top->windowHandle(), button, Qt::NoModifier, w->mapTo(top, local));
    }
    static void clickOn(QWidget* w, Qt::MouseButton button = Qt::LeftButton, QPoint local = QPoint(-1, -1))
    {
        if (local == QPoint(-1, -1))
            local = w->rect().center();
        s_made = true;
        QWidget* top = w->window();
        QTest::mouseClick(top->windowHandle(), button, Qt::NoModifier, w->mapTo(top, local));
    }
    // A click that may open a dialog running its own loop: made from the event loop.
    // `before` runs just before the click, and only when the click is made (the
    // target may have gone meanwhile): what the click intends is recorded there.
    static void clickLater(QWidget* w, Qt::MouseButton button = Qt::LeftButton, const std::function<void()>& before = {})
    {
        QPointer<QWidget> target(w);
        QTimer::singleShot(0, [target, button, before] {
            if (!target || !target->isVisible())
                return;
            if (before)
                before();
            clickOn(target, button);
        });
    }

    PedalsListWidget* board() { return PedalLayout::getInstance()->chainList(); }

    int faceCount()
    {
        int n = 0;
        PedalsListWidget* list = board();
        for (int i = 0; i < list->count(); ++i)
            if (PedalWidget* face = list->faceOf(list->item(i)))
                if (face->m_pPedalData && face->m_pPedalData->category != ZR_CATEGORY_EMPTY_SLOT)
                    ++n;
        return qMax(1, n);
    }

    // Face `index` on the board (the empty slot last); -1: the amplifier.
    QWidget* face(int index)
    {
        if (index < 0)
            return AmpCabinetLayout::getInstance()->m_pAmpWidget;
        PedalsListWidget* list = board();
        return index < list->count() ? list->faceOf(list->item(index)) : nullptr;
    }

    template <typename T>
    static QList<T*> visibleIn(QWidget* parent)
    {
        QList<T*> out;
        if (!parent)
            return out;
        for (T* child : parent->findChildren<T*>())
            if (child->isVisible() && child->isEnabled())
                out << child;
        return out;
    }

    // A press on `w`, `moves` steps of `delta` with the button held, the device's
    // act in the middle, a release. The hand stays on the window where it pressed,
    // whatever becomes of the control under it.
    void dragControl(QWidget* w, QPoint delta, int moves = 4)
    {
        QWidget* top = w->window();
        QPointer<QWindow> window(top->windowHandle());
        const QPoint at = w->mapTo(top, w->rect().center());
        s_made = true;
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
        for (int i = 1; i <= moves && window; ++i) {
            QTest::mouseMove(window, at + delta * i / moves);
            QTest::qWait(20);
            if (i == moves / 2)
                midGesture();
        }
        if (window)
            QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at + delta);
    }

    void holdAndRelease(QWidget* w)
    {
        QWidget* top = w->window();
        QPointer<QWindow> window(top->windowHandle());
        const QPoint at = w->mapTo(top, w->rect().center());
        s_made = true;
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
        QTest::qWait(30);
        midGesture();
        if (window)
            QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at);
    }

    // Waits for a visible top-level widget of type T.
    template <typename T>
    static T* waitTopLevel(int timeoutMs)
    {
        T* found = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* t = qobject_cast<T*>(w); t && t->isVisible())
                        found = t;
                return found != nullptr;
            },
            timeoutMs);
        return found;
    }

    // ---- the user's acts --------------------------------------------------------

    void userAct(const QStringList& w)
    {
        // A step of a row switched off still replays: a trace names what it needs.
        for (const ActRow& row : actTable())
            if (row.kinds.contains(w[0])) {
                row.hand(*this, w);
                return;
            }
        fail(QStringLiteral("no such step: ") + w.join(QLatin1Char(' ')));
    }

    // A knob or slider of face `index` (-1: the amplifier's panel) dragged by `dy`.
    void turn(const QString& kind, int index, int which, int dy)
    {
        QWidget* f = face(index);
        touchFace(index);
        const QList<QWidget*> controls = kind == QLatin1String("knob")
            ? widgetsOf<ZRFilmStripKnob>(f)
            : widgetsOf<QSlider>(f == AmpCabinetLayout::getInstance()->m_pAmpWidget ? AmpCabinetLayout::getInstance() : f);
        if (controls.isEmpty())
            return;
        dragControl(controls.value(which % controls.size()), QPoint(0, -dy));
    }

    // ---- the controller pages, the footswitches, the amplifier's on/off, the wheel, the keys, export

    ZRStompBoxAndExpressionWidget* controllers() { return ZRStompBoxAndExpressionWidget::m_pInstance; }

    // The controller page `page` (0 expression, 1 LFO, 2 wah) brought up by a click on its tab.
    QWidget* controllerPage(int page)
    {
        ZRStompBoxAndExpressionWidget* panel = controllers();
        if (!panel)
            return nullptr;
        QWidget* pages[] = { panel->m_pExpressionWidget, panel->m_pLFOWidget, panel->m_pWahSettingsWidget };
        QWidget* target = pages[qBound(0, page, 2)];
        for (QTabWidget* tabs : panel->findChildren<QTabWidget*>()) {
            const int index = tabs->indexOf(target);
            if (index < 0)
                continue;
            if (tabs->currentIndex() != index && tabs->isVisible())
                clickOn(tabs->tabBar(), Qt::LeftButton, tabs->tabBar()->tabRect(index).center());
            return target->isVisible() ? target : nullptr;
        }
        return nullptr;
    }

    // The block of the first chain component of `category`, by identity (the wah page's, a link's target).
    int blockOfCategory(int category)
    {
        if (!m || !m->m_pDeviceData)
            return -1;
        for (const ZRComponent* c : qAsConst(m->m_pDeviceData->components))
            if (c && c->data && c->data->category == category)
                return blockAt(c->data->position);
        return -1;
    }

    void controllerKnob(int page, int which, int dy)
    {
        QWidget* shown = controllerPage(page);
        if (!shown)
            return;
        const QList<QWidget*> knobs = widgetsOf<ZRFilmStripKnob>(shown);
        if (knobs.isEmpty())
            return;
        if (page == 2)
            m_touch.block = blockOfCategory(ZR_CATEGORY_WAH);
        dragControl(knobs.value(which % knobs.size()), QPoint(0, -dy));
    }

    // A pick in a combo box as a hand makes it: a click opens its list, a click on the entry.
    void pickInCombo(QComboBox* combo, int entry)
    {
        if (!combo || !combo->isVisible() || !combo->isEnabled() || combo->count() == 0)
            return;
        clickOn(combo);
        QAbstractItemView* view = combo->view();
        if (!QTest::qWaitFor([view] { return view->isVisible(); }, kPopupMs))
            return;
        const QModelIndex index = view->model()->index(entry % combo->count(), combo->modelColumn(), view->rootIndex());
        view->scrollTo(index);
        clickOn(view->viewport(), Qt::LeftButton, view->visualRect(index).center());
        if (view->isVisible())
            escape(view->window());
    }

    void controllerLink(int page, int effect, int param)
    {
        auto* shown = qobject_cast<ZRControllerLinkPage*>(controllerPage(page));
        if (!shown)
            return;
        pickInCombo(shown->m_pEffectCombo, effect);
        midGesture();
        // The link names the block of the category picked (none: "No Link").
        m_touch.block = blockOfCategory(shown->selectedCategory());
        m_touch.links = true;
        m_touchDone = m_touch.block >= 0;
        pickInCombo(shown->m_pParamCombo, param);
    }

    FootSwitchWidget* footswitchTile(int which)
    {
        ZRStompBoxAndExpressionWidget* panel = controllers();
        FootSwitchLayout* layout = panel ? panel->m_pFootSwitchLayout : nullptr;
        if (!layout)
            return nullptr;
        FootSwitchWidget* tiles[] = { layout->m_pFootSwitchA, layout->m_pFootSwitchB, layout->m_pFootSwitchC };
        FootSwitchWidget* tile = tiles[qBound(0, which, 2)];
        return tile && tile->isVisible() ? tile : nullptr;
    }

    void footswitch(int which)
    {
        FootSwitchWidget* tile = footswitchTile(which);
        if (tile && tile->button() && tile->button()->isVisible() && tile->button()->isEnabled())
            holdAndRelease(tile->button());
    }

    // Face `index` of the board dragged onto footswitch tile `which`: the switch is linked to that block.
    void footswitchDrop(int which, int index)
    {
        FootSwitchWidget* tile = footswitchTile(which);
        if (!tile || index >= board()->count())
            return;
        touchFace(index);
        m_touch.links = true;
        dragFace(index, tile, tile->rect().center());
    }

    // "No Link" from the tile's menu (a right click on a linked tile). The menu runs
    // its own loop: its entry is clicked from a timer, the device's act just before.
    void footswitchNoLink(int which)
    {
        FootSwitchWidget* tile = footswitchTile(which);
        if (!tile)
            return;
        bool picked = false;
        QTimer picker;
        connect(&picker, &QTimer::timeout, this, [this, &picker, &picked] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return;
            picker.stop();
            m_openedDialog = true;
            QPointer<QMenu> guard(menu);
            midGesture();
            if (!guard || !guard->isVisible())
                return;
            for (QAction* action : guard->actions())
                if (action->text() == QLatin1String("No Link")) {
                    picked = true;
                    clickOn(guard, Qt::LeftButton, guard->actionGeometry(action).center());
                    return;
                }
            escape(guard);
        });
        picker.start(20);
        clickLater(tile, Qt::RightButton);
        // An unlinked tile opens no menu.
        QElapsedTimer since;
        since.start();
        (void)QTest::qWaitFor([&] { return picked || (since.elapsed() > 600 && !QApplication::activePopupWidget()); },
                              kPopupMs);
        picker.stop();
        if (QWidget* left = QApplication::activePopupWidget())
            escape(left);
    }

    void ampOnOff()
    {
        QPushButton* button = AmpCabinetLayout::getInstance()->m_pOnBypassButton;
        if (!button || !button->isVisible() || !button->isEnabled())
            return;
        touchFace(-1);
        holdAndRelease(button);
        m_touchDone = true;
    }

    // Wheel notches over a knob of face `index` (-1: the amplifier), sent to its window as the window system sends them.
    void wheel(int index, int which, int notches)
    {
        QWidget* f = face(index);
        const QList<QWidget*> knobs = widgetsOf<ZRFilmStripKnob>(f);
        if (knobs.isEmpty())
            return;
        touchFace(index);
        QWidget* knob = knobs.value(which % knobs.size());
        QWidget* top = knob->window();
        const QPointF at = knob->mapTo(top, knob->rect().center());
        s_made = true;
        for (int i = 0; i < qAbs(notches); ++i) {
            QWheelEvent event(at, top->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, notches > 0 ? 120 : -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QGuiApplication::sendEvent(top->windowHandle(), &event);
        }
    }

    // A click on the board's empty space, Tab `tabs` times, then Up or Down `arrows` times on what has the focus.
    void keys(int tabs, int arrows)
    {
        PedalsListWidget* list = board();
        if (!list->isVisible())
            return;
        clickOn(list->viewport(), Qt::LeftButton, list->viewport()->rect().bottomRight() - QPoint(4, 4));
        QWindow* window = m_window->windowHandle();
        for (int i = 0; i < tabs; ++i)
            QTest::keyClick(window, Qt::Key_Tab);
        QWidget* focus = m_window->focusWidget();
        if (qEnvironmentVariableIsSet("ZR_STORM_WIRE"))
            qInfo("  the focus after %d tabs: %s %s (%dx%d)", tabs,
                  focus ? focus->metaObject()->className() : "nothing", focus ? qPrintable(focus->objectName()) : "",
                  focus ? focus->width() : 0, focus ? focus->height() : 0);
        // A control that has the focus must be one on show.
        m_hiddenFocus.clear();
        if (focus && (!focus->isVisible() || focus->width() < 2 || focus->height() < 2 || focus->visibleRegion().isEmpty()))
            m_hiddenFocus = QStringLiteral("a %1 of %2x%3 not on show").arg(QLatin1String(focus->metaObject()->className()))
                                .arg(focus->width()).arg(focus->height());
        if (auto* knob = qobject_cast<ZRFilmStripKnob*>(focus); knob && knob->m_pParamData) {
            static const QRegularExpression block(QStringLiteral("^preset/fxc/([0-9]+)/"));
            const QRegularExpressionMatch match = block.match(knob->m_pParamData->fullAddress);
            if (match.hasMatch())
                m_touch.block = blockAt(match.captured(1).toInt());
        }
        for (int i = 0; i < qAbs(arrows); ++i)
            QTest::keyClick(window, arrows > 0 ? Qt::Key_Up : Qt::Key_Down);
    }

    void exportPreset()
    {
        QPushButton* button = ZRTitleWidget::getInstance()->m_pSaveToFileButton;
        if (!button || !button->isVisible() || !button->isEnabled())
            return;
        const QString path = m_device.homePath() + QStringLiteral("/storm/export.zr240p");
        QFile::remove(path);
        const Json::Value buffer = emu().currentPreset();
        chooseFile(path);
        clickLater(button);
        awaitAnswers(8000);
        // The file holds what the device holds: no member the device's preset lacks.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return;
        const QByteArray text = file.readAll();
        for (const char* member : { "PRS LEVL", "FACTMODIFY" })
            if (!buffer.isMember(member) && text.contains(QByteArray("\"") + member + "\""))
                fail(QStringLiteral("the export wrote \"%1\", which the device's preset does not hold").arg(QLatin1String(member)));
    }

    // The settings dialog opened from the toolbar, USB slider `which` (0 record
    // level, 1 playback mix) dragged by `dx`, the dialog ended by `end`: "ok", "yes"
    // or "no" (Cancel, then the question whether to keep the changes), "escape". The
    // device must then hold the slider's value, or (no, escape) the one it reported.
    void usbSlider(int which, int dx, const QString& end)
    {
        QWidget* settings = nullptr;
        for (QToolButton* button : m_window->findChildren<QToolButton*>())
            if (button->toolTip() == QLatin1String("Settings"))
                settings = button;
        if (!settings || !settings->isVisible() || !settings->isEnabled())
            return;
        clickOn(settings);
        QPointer<ZRSettingsDialog> dialog(waitTopLevel<ZRSettingsDialog>(kPopupMs));
        if (!dialog)
            return;
        m_openedDialog = true;
        // The dialog asks the device for its values as it opens: a hand waits to see them.
        (void)QTest::qWaitFor([&dialog] { return !dialog || dialog->m_bDeviceUsbKnown; }, kPopupMs);
        if (!dialog || !dialog->m_bDeviceUsbKnown)
            return escape(dialog);
        const QString path = QLatin1String(which ? ZRVocab::kUsbPlayback : ZRVocab::kUsbRecord);
        const int reported = which ? dialog->m_iDevicePlaybackMix : dialog->m_iDeviceRecordLevel;
        QSlider* slider = which ? dialog->m_pMixSlider : dialog->m_pRecordSlider;
        dragControl(slider, QPoint(dx, 0));
        if (!dialog || !dialog->isVisible())
            return;
        const int shown = slider->value();
        if (end == QLatin1String("escape")) {
            escape(dialog);
        } else if (end == QLatin1String("ok")) {
            clickOn(dialog->m_pOkButton);
        } else {
            expectButton(end == QLatin1String("yes") ? QStringLiteral("Yes") : QStringLiteral("No"));
            clickLater(dialog->m_pCancelButton);
            awaitAnswers(8000);
        }
        const bool kept = end == QLatin1String("ok") || end == QLatin1String("yes");
        m_usbExpected = { path, kept || shown == reported ? shown : reported };
    }

    void onOff(int index)
    {
        auto* f = qobject_cast<PedalWidget*>(face(index));
        if (f && f->m_pOnOffSwitch && f->m_pOnOffSwitch->isVisible()) {
            touchFace(index);
            holdAndRelease(f->m_pOnOffSwitch);
            m_touchDone = true;
        }
    }

    void flipSwitch(int index, int which)
    {
        // Few pedals have switches: the first face from the named one on that has any.
        QList<QWidget*> switches;
        for (int i = 0; i < board()->count() && switches.isEmpty(); ++i)
            switches = widgetsOf<ZRSwitch>(face((index + i) % board()->count()));
        if (!switches.isEmpty())
            holdAndRelease(switches.value(which % switches.size()));
    }

    void quickStore(const QString& step)
    {
        QPushButton* button = ZRTitleWidget::getInstance()->m_pQuickStoreButton;
        if (button->isVisible() && button->isEnabled()) {
            intendQuickStore(step);
            clickOn(button);
        }
    }

    void copy()
    {
        QPushButton* button = tones()->m_pUserPresetsWidget->m_pCopyButton;
        if (button->isVisible() && button->isEnabled())
            copyShown(button);
    }

    template <typename T>
    static QList<QWidget*> widgetsOf(QWidget* parent)
    {
        QList<QWidget*> out;
        for (T* t : visibleIn<T>(parent))
            out << t;
        return out;
    }

    static ZRMyTonesWidget* tones() { return ZRMyTonesWidget::getInstance(); }

    // The current preset's name as the title shows it ("3. Name*" -> "Name").
    static QString titleName()
    {
        const QString clean = ZRTitleWidget::cleanTitle(ZRTitleWidget::getInstance()->m_pTitleLabel->text());
        const int dot = clean.indexOf(QStringLiteral(". "));
        return dot < 0 ? clean : clean.mid(dot + 2);
    }

    // Clicks Copy and reads what the program took. The program refuses with a box
    // ("still being read") and keeps its earlier copy, or takes the preset on show,
    // which must carry the name the title shows. A new copy may sit where the old one
    // was freed, with the same text: only the program's own answer tells a taken Copy.
    // The button's own handler runs between its release and this hand's clicked
    // (connected after the program's): a box told then is the Copy's refusal.
    void copyShown(QPushButton* copy)
    {
        const QString shown = titleName();
        const bool unsettled = !emu().outputAcknowledged() || TBQCommunicator::GetInstance()->NewsPending();
        bool inHandler = false;
        bool clicked = false;
        bool refused = false;
        const QMetaObject::Connection onRelease
            = connect(copy, &QPushButton::released, [&inHandler] { inHandler = true; });
        const QMetaObject::Connection onClick = connect(copy, &QPushButton::clicked, [&] {
            clicked = inHandler;
            inHandler = false;
        });
        const QMetaObject::Connection onBox = connect(m, &ZRCommunicationManager::showMessageBox, [&] {
            if (inHandler)
                refused = true;
        });
        clickOn(copy);
        disconnect(onRelease);
        disconnect(onClick);
        disconnect(onBox);
        const ZRDeviceData* copied = ZRManagerProbe::of(m).m_pCopiedDeviceData;
        if (!clicked || refused || !copied)
            return;
        m_copyTaken = true;
        m_copyName = copied->presetName;
        // The device's act still on its way when the copy was taken: the program
        // copied the preset as it knew it, before that act.
        m_copyContents = { emu().currentPreset() };
        if (unsettled)
            m_copyContents << m_contentBeforeDeviceAct;
        if (ZRShownName::of(m_copyName) != shown)
            fail(QStringLiteral("Copy took \"%1\" while the title showed \"%2\"").arg(m_copyName, shown));
    }

    // The program's current user slot, or -1.
    int programUserSlot() const
    {
        bool ok = false;
        const int slot = m->m_strPresetIndex.toInt(&ok);
        return ok && m->m_bIsUserPreset ? slot : -1;
    }

    void intendQuickStore(const QString& step)
    {
        Intent intent;
        // A click behind a modal dialog may reach nothing, and a preset the program
        // does not hold as edited has nothing to store: then the store may write,
        // but need not end in a write or a box.
        intent.mustEnd = !QApplication::activeModalWidget() && m->m_pDeviceData && m->m_pDeviceData->isDirty;
        intent.kind = Intent::QuickStore;
        intent.slot = programUserSlot();
        intent.step = step;
        if (intent.slot >= 0)
            addIntent(intent);
    }

    // Escape on a pop-up, which may close and go at the press.
    static void escape(QWidget* popup)
    {
        QPointer<QWidget> guard(popup);
        if (!guard || !guard->isVisible())
            return;
        QPointer<QWindow> window(guard->windowHandle());
        QTest::keyPress(window, Qt::Key_Escape);
        if (window)
            QTest::keyRelease(window, Qt::Key_Escape);
        (void)QTest::qWaitFor([guard] { return !guard || !guard->isVisible(); }, 2000);
    }

    void zoom(int index, int knob, int dy)
    {
        QWidget* f = face(index);
        if (!f || !qobject_cast<PedalWidget*>(f))
            return;
        touchFace(index);
        QWidget* top = f->window();
        s_made = true;
        QTest::mouseDClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, f->mapTo(top, f->rect().center()));
        QPointer<ZRPedalZoomedWidget> zoomed(waitTopLevel<ZRPedalZoomedWidget>(kPopupMs));
        if (!zoomed) {
            midGesture();
            return;
        }
        m_openedDialog = true;
        const QList<QWidget*> knobs = widgetsOf<ZRFilmStripKnob>(zoomed);
        if (!knobs.isEmpty())
            dragControl(knobs.value(knob % knobs.size()), QPoint(0, -dy));
        else
            midGesture();
        if (zoomed)
            escape(zoomed);
    }

    void reorder(int from, int to)
    {
        PedalsListWidget* list = board();
        if (from >= list->count())
            return;
        to = qMin(to, list->count() - 1);
        touchFace(from, true);
        const QPoint drop = list->visualItemRect(list->item(to)).center();
        dragFace(from, list->viewport(), drop);
    }

    // Face `from` of the board dragged and dropped on `target` at `drop`, the
    // device's act in the drag's middle (off screen a drag's drop never comes by itself).
    void dragFace(int from, QWidget* target, QPoint drop)
    {
        PedalsListWidget* list = board();
        const QPoint start = list->visualItemRect(list->item(from)).center();
        QPointer<QWidget> guard(target);
        ZRDragExec::setRunner([this, guard, drop](QDrag* drag) {
            midGesture();
            return guard ? ZRBoardEvents::dropOn(guard, drop, drag->mimeData()) : Qt::IgnoreAction;
        });
        QWidget* viewport = list->viewport();
        pressAt(viewport, start);
        moveTo(viewport, start + QPoint(QApplication::startDragDistance() + 6, 2));
        moveTo(viewport, start + QPoint(2 * QApplication::startDragDistance() + 8, 2));
        releaseAt(viewport, start + QPoint(2 * QApplication::startDragDistance() + 8, 2));
        ZRDragExec::setRunner({});
    }

    void choose(int index, int entry)
    {
        QWidget* f = face(index);
        if (!f)
            return;
        touchFace(index);
        chooseOn(f, entry);
    }

    // The amplifier's chooser, opened from its face or from the cabinet's tile: what
    // either picks or deletes is the amplifier block's.
    void chooseAmp(bool cabinet, int entry)
    {
        AmpCabinetLayout* panel = AmpCabinetLayout::getInstance();
        QWidget* f = cabinet ? static_cast<QWidget*>(panel->m_pCabinetWidget) : panel->m_pAmpWidget;
        if (!f || !f->isVisible())
            return;
        touchFace(-1);
        chooseOn(f, entry);
    }

    // A right click on `f` opens its chooser; `entry` is picked from its lists, or
    // (negative) its Delete pressed; Escape closes it.
    void chooseOn(QWidget* f, int entry)
    {
        clickOn(f, Qt::RightButton);
        // The effects' chooser, or the amplifiers' or the cabinets'.
        QPointer<QWidget> chooser;
        (void)QTest::qWaitFor(
            [&chooser] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if ((qobject_cast<ZRPedalsWidget*>(w) || qobject_cast<ZRAmplifiersWidget*>(w)
                         || qobject_cast<ZRCabinetsWidget*>(w))
                        && w->isVisible())
                        chooser = w;
                return !chooser.isNull();
            },
            kPopupMs);
        if (!chooser) {
            midGesture();
            return;
        }
        m_openedDialog = true;
        midGesture();
        if (!chooser || !chooser->isVisible())
            return;
        if (entry < 0) {
            auto* pedals = qobject_cast<ZRPedalsWidget*>(chooser);
            auto* amplifiers = qobject_cast<ZRAmplifiersWidget*>(chooser);
            QPushButton* del = pedals ? pedals->holder()->deleteButton() : amplifiers ? amplifiers->deleteButton() : nullptr;
            if (del && del->isVisible() && del->isEnabled()) {
                clickOn(del);
                m_touchDone = true;
            }
        } else {
            QList<ZRListWidgetForThumbs*> lists;
            for (ZRListWidgetForThumbs* list : visibleIn<ZRListWidgetForThumbs>(chooser))
                if (list->count() > 0)
                    lists << list;
            if (!lists.isEmpty()) {
                ZRListWidgetForThumbs* list = lists.value(entry % lists.size());
                QListWidgetItem* item = list->item(entry % list->count());
                list->scrollToItem(item);
                clickOn(list->viewport(), Qt::LeftButton, list->visualItemRect(item).center());
            }
        }
        if (chooser)
            escape(chooser);
    }

    // Expects a question with a button `label`; `before` runs just before the click.
    void expectButton(const QString& label, const std::function<void()>& before = {})
    {
        m_answers << Answer { [this, label, before](QWidget* w) {
            // A message box, or one of the program's own prompts (a plain dialog with
            // its text in a label and its buttons among its children).
            auto* box = qobject_cast<QMessageBox*>(w);
            QList<QAbstractButton*> buttons;
            QString text;
            if (box) {
                buttons = box->buttons();
                text = box->text() + box->informativeText();
            } else if (qobject_cast<ZRPromptDialog*>(w)) {
                buttons = w->findChildren<QAbstractButton*>();
                for (const QLabel* l : w->findChildren<QLabel*>())
                    text += l->text();
            }
            for (QAbstractButton* b : buttons) {
                if (b->text().remove(QLatin1Char('&')) != label)
                    continue;
                m_told << text;
                m_openedDialog = true;
                // The device's act may take the question away (and its buttons with it).
                const QPointer<QAbstractButton> button(b);
                midGesture();
                if (button)
                    clickLater(button, Qt::LeftButton, before);
                return true;
            }
            return false;
        } };
    }

    // Expects a question answered from the keyboard: Return presses the button the
    // question makes the default (its label goes to `before`), Escape its escape button.
    void expectKey(Qt::Key key, const std::function<void(const QString&)>& before)
    {
        m_answers << Answer { [this, key, before](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box && !qobject_cast<ZRPromptDialog*>(w))
                return false;
            QString text = box ? box->text() + box->informativeText() : QString();
            if (!box)
                for (const QLabel* l : w->findChildren<QLabel*>())
                    text += l->text();
            m_told << text;
            m_openedDialog = true;
            const QPointer<QWidget> question(w);
            midGesture();
            if (!question || !question->isVisible())
                return true;
            QTimer::singleShot(0, question, [question, key, before] {
                if (!question || !question->isVisible())
                    return;
                // The button Return presses: the default one, else the one with the focus.
                QString pressed;
                for (QPushButton* b : question->findChildren<QPushButton*>())
                    if (b->isVisible() && (b->isDefault() || (pressed.isEmpty() && b->hasFocus() && b->autoDefault())))
                        pressed = b->text().remove(QLatin1Char('&'));
                if (before && key == Qt::Key_Return)
                    before(pressed);
                s_made = true;
                QTest::keyClick(question->windowHandle(), key);
            });
            return true;
        } };
    }

    // Until the expected dialogs were answered (or did not come within `timeoutMs`); the rest is dropped.
    void awaitAnswers(int timeoutMs)
    {
        (void)QTest::qWaitFor([this] { return m_answers.isEmpty(); }, timeoutMs);
        m_answers.clear();
    }

    // Until the expected question was answered; when after `noneMs` none is up, none
    // comes (the program asks nothing). A question that is up is waited for, however
    // slow the machine: its answer is part of the script.
    void awaitQuestion(int noneMs = 600)
    {
        QElapsedTimer since;
        since.start();
        (void)QTest::qWaitFor(
            [&] {
                if (m_answers.isEmpty())
                    return true;
                QWidget* edited = tones()->m_pPresetEditedBox.data();
                const bool up = QApplication::activeModalWidget() || (edited && edited->isVisible());
                return !up && since.elapsed() >= noneMs;
            },
            kSettleMs);
        m_answers.clear();
    }

    void answerDialogs()
    {
        if (m_inAnswer)
            return; // an expectation acting now waits inside; the dialog is its own
        QWidget* w = QApplication::activeModalWidget();
        if (!w && ZRMyTonesWidget::m_pInstance) // the library's panel, once the window has made it
            w = ZRMyTonesWidget::m_pInstance->m_pPresetEditedBox.data();
        if (!w || !w->isVisible())
            return;
        if (answerUpdateResult(w))
            return;
        // The first expectation that acts on it: one left behind by an act that
        // ended early must not keep this one from its answer.
        for (int i = 0; i < m_answers.size(); ++i) {
            m_inAnswer = true;
            const Answer answer = m_answers[i];
            const QPointer<QWidget> answered(w); // the act may close and delete it
            const bool acted = answer.act(w);
            m_inAnswer = false;
            if (acted) {
                m_answered = answered;
                if (i < m_answers.size())
                    m_answers.removeAt(i);
                return;
            }
        }
        // A message of one button: read and closed (a refusal to wait for a transfer
        // too). The waits at connection and import are left to close themselves.
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box && box->buttons().size() == 1 && !box->text().startsWith(QLatin1String("Please wait while"))) {
            m_told << box->text();
            clickLater(box->buttons().first());
        } else if (auto* saveNew = qobject_cast<ZRSaveNewDialog*>(w); saveNew && saveNew != m_cancelled) {
            // Came after its act had given up on it (a busy program opened it late):
            // no expectation acted on it, and its own loop would hold the run. The
            // user cancels it, once.
            m_cancelled = saveNew;
            m_told << QStringLiteral("(a Store New dialog, cancelled)");
            QTimer::singleShot(0, saveNew, [saveNew] { static_cast<QDialog*>(saveNew)->reject(); });
        } else if (auto* files = qobject_cast<QFileDialog*>(w); files && m_answers.isEmpty()) {
            // Came after its act had given up on it: the user cancels it.
            m_told << QStringLiteral("(a file dialog, cancelled)");
            QTimer::singleShot(0, files, [files] { files->reject(); });
        } else if (QDialog* question = box ? static_cast<QDialog*>(box) : qobject_cast<ZRPromptDialog*>(w);
                   question && m_answers.isEmpty() && w->isModal()
                   && !(box && box->text().startsWith(QLatin1String("Please wait")))) {
            // A question no act waits for any more (a message box or one of the
            // program's own prompts): after a while the user cancels it.
            if (m_lateQuestion != w) {
                m_lateQuestion = w;
                m_lateSince.start();
            } else if (m_lateSince.elapsed() > 5000) {
                QString text = box ? box->text() : QString();
                if (!box)
                    for (const QLabel* l : w->findChildren<QLabel*>())
                        text += l->text();
                m_told << text + QStringLiteral(" (cancelled)");
                m_lateQuestion = nullptr;
                QTimer::singleShot(0, question, [question] { question->reject(); });
            }
        }
    }

    // An update check's dialog (the policies "On Startup" and "Monthly" start one as
    // the device connects) ends with its result and an OK: read and acknowledged.
    bool answerUpdateResult(QWidget* w)
    {
        if (w->objectName() != QLatin1String("ProgressDialog"))
            return false;
        for (QPushButton* ok : w->findChildren<QPushButton*>())
            if (ok->isVisible() && ok->isEnabled() && ok->text().remove(QLatin1Char('&')) == QLatin1String("OK")) {
                QString text;
                for (const QLabel* l : w->findChildren<QLabel*>())
                    text += l->text();
                m_told << text;
                clickLater(ok);
                return true;
            }
        return false;
    }

    // A question (a message box of more than one button, or one of the program's own
    // prompts) that no act waits for any more: the user cancels it. Once each.
    void cancelLeftQuestion(QWidget* w)
    {
        // A question just answered is still up until its click lands: not left.
        if (!w || !w->isVisible() || !w->isModal() || !m_answers.isEmpty() || w == m_cancelled || w == m_answered)
            return;
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box && (box->buttons().size() < 2 || box->text().startsWith(QLatin1String("Please wait"))))
            return; // the answerer reads and closes a message; the wait closes itself
        QDialog* question = box ? static_cast<QDialog*>(box) : qobject_cast<ZRPromptDialog*>(w);
        if (!question)
            return;
        QString text = box ? box->text() : QString();
        if (!box)
            for (const QLabel* l : w->findChildren<QLabel*>())
                text += l->text();
        m_told << text + QStringLiteral(" (cancelled)");
        m_cancelled = w;
        QTimer::singleShot(0, question, [question] { question->reject(); });
    }

    void row(bool user, int slot, const QString& answer)
    {
        ZRWidgetForAllPresets* tab = user ? tones()->m_pUserPresetsWidget : tones()->m_pFactoryPresetsWidget;
        const int oldSlot = programUserSlot();
        const QString step = QStringLiteral("row %1 %2 %3").arg(user ? "user" : "factory").arg(slot).arg(answer);
        const QString label = answer == QLatin1String("quick") ? QStringLiteral("Quick Store")
            : answer == QLatin1String("no")                    ? QStringLiteral("No")
                                                               : QStringLiteral("Cancel");
        // The question stores the preset it names, the one held when the user clicked.
        const auto intendPressed = [this, oldSlot, step](const QString& pressed) {
            if (pressed == QLatin1String("Quick Store") && oldSlot >= 0) {
                Intent intent;
                intent.slot = oldSlot;
                intent.step = step;
                addIntent(intent);
            }
        };
        const auto intend = [intendPressed, label] { intendPressed(label); };
        // "return", "escape": the question answered from the keyboard.
        const bool byKey = answer == QLatin1String("return") || answer == QLatin1String("escape");
        const auto expectAnswer = [&] {
            if (byKey)
                expectKey(answer == QLatin1String("return") ? Qt::Key_Return : Qt::Key_Escape, intendPressed);
            else
                expectButton(label, intend);
        };
        expectAnswer();
        QTabWidget* tabs = tones()->m_pTabWidget;
        const int tabIndex = user ? 0 : 1;
        if (tabs->currentIndex() != tabIndex) {
            clickOn(tabs->tabBar(), Qt::LeftButton, tabs->tabBar()->tabRect(tabIndex).center());
            awaitQuestion();
            (void)QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 5000);
            expectAnswer();
        }
        ZRBankWidget* bank = tab->bankOf(slot);
        if (!bank || !bank->itemOf(slot)) {
            m_answers.clear(); // no click: no question to answer
            return;
        }
        tab->m_pBankList->scrollToItem(tab->m_pBankList->item(slot / 3));
        QListWidget* list = bank->m_pPresetList;
        clickOn(list->viewport(), Qt::LeftButton, list->visualItemRect(bank->itemOf(slot)).center());
        awaitQuestion();
    }

    void rename(const QString& name, const QString& end)
    {
        const int slot = programUserSlot();
        ZRPresetWidget* current = slot >= 0 ? tones()->m_pUserPresetsWidget->rowOf(slot) : nullptr;
        if (!current || !current->m_pLineEditWidget || !current->isVisible())
            return;
        ZRLineEditWidget* edit = current->m_pLineEditWidget;
        QWidget* top = edit->window();
        s_made = true;
        QTest::mouseDClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, edit->mapTo(top, edit->rect().center()));
        if (!edit->isEditing())
            return;
        m_openedDialog = true;
        QTest::keyClick(top->windowHandle(), Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : name)
            QTest::keyClick(top->windowHandle(), c.toLatin1());
        midGesture();
        if (end == QLatin1String("return"))
            QTest::keyClick(top->windowHandle(), Qt::Key_Return);
        else
            row(true, end.section(QLatin1Char(':'), 1).toInt(), QStringLiteral("no"));
    }

    void storeNew(int slot, const QString& name)
    {
        QPushButton* button = ZRTitleWidget::getInstance()->m_pStoreNewButton;
        if (!button->isVisible() || !button->isEnabled())
            return;
        const QString step = QStringLiteral("store-new %1 %2").arg(slot).arg(name);
        // Made when the dialog is filled in, recorded when its question's Yes is clicked.
        auto intent = std::make_shared<Intent>();
        m_answers << Answer { [this, slot, name, step, intent](QWidget* w) {
            auto* dialog = qobject_cast<ZRSaveNewDialog*>(w);
            if (!dialog)
                return false;
            m_openedDialog = true;
            dialog->m_pLocationCombo->setCurrentIndex(slot);
            dialog->m_pNameEdit->selectAll();
            QTest::keyClicks(dialog->m_pNameEdit, name);
            const QPointer<ZRSaveNewDialog> guard(dialog);
            midGesture();
            if (!guard)
                return true;
            intent->kind = Intent::StoreNew;
            intent->slot = slot;
            intent->origins = m_recentOrigins;
            intent->origins.insert(emu().bufferOrigin());
            intent->step = step;
            QPushButton* ok = dialog->m_pButtonBox->button(QDialogButtonBox::Ok);
            if (ok && ok->isEnabled()) {
                clickLater(ok);
            } else {
                // Nowhere to store (no user rows while a restore writes them): the user
                // cancels, and no question follows.
                m_told << QStringLiteral("(Store New could not be completed, cancelled)");
                m_answers.clear();
                QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); });
            }
            return true;
        } };
        expectButton(QStringLiteral("Yes"), [this, intent] {
            if (intent->slot >= 0)
                addIntent(*intent);
        });
        clickLater(button);
        awaitAnswers(8000);
    }

    void paste(bool confirm)
    {
        QPushButton* button = tones()->m_pUserPresetsWidget->m_pPasteButton;
        if (!button->isVisible() || !button->isEnabled())
            return;
        m_answers << Answer { [this, confirm](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box)
                return false;
            m_told << box->text();
            m_openedDialog = true;
            const QString text = box->text();
            const QPointer<QMessageBox> guard(box);
            midGesture();
            if (!guard)
                return true;
            Intent intent;
            if (confirm) {
                // "User preset 15 (...)": the slot the box names.
                static const QRegularExpression named(QStringLiteral("User preset (\\d+)"));
                const QRegularExpressionMatch match = named.match(text);
                intent.kind = Intent::Paste;
                intent.slot = match.hasMatch() ? match.captured(1).toInt() - 1 : -1;
                intent.name = m_copyName;
                intent.contents = m_copyContents;
                intent.step = QStringLiteral("paste paste");
            }
            for (QAbstractButton* b : box->buttons())
                if (b->text() == (confirm ? QStringLiteral("Paste") : QStringLiteral("Cancel")))
                    clickLater(b, Qt::LeftButton, [this, confirm, intent] {
                        if (!confirm)
                            return;
                        addIntent(intent);
                        // The pasted slot holds the copy: once the paste ended the program
                        // may show it (a paste into the current slot reloads it), and a
                        // later store of what it shows stores that.
                        if (intent.slot >= 0)
                            m_recentOrigins.insert(QStringLiteral("user:%1").arg(intent.slot));
                    });
            return true;
        } };
        clickOn(button);
        awaitQuestion();
    }

    void import(const QString& path)
    {
        QPushButton* button = ZRTitleWidget::getInstance()->m_pImportButton;
        if (path.isEmpty() || !button->isVisible() || !button->isEnabled())
            return;
        chooseFile(path);
        clickLater(button);
        awaitAnswers(8000);
    }

    // A transfer, then while it runs the act after " ; ". A transfer started while
    // another runs is refused in the gate's words.
    void inside(const QStringList& w)
    {
        const int cut = w.indexOf(QStringLiteral(";"));
        if (cut < 2 || cut + 1 >= w.size())
            return;
        const QStringList second = w.mid(cut + 1);
        userAct(w.mid(1, cut - 1));
        ZRTransferGate* gate = ZRTransferGate::instance();
        if (!gate->isRunning())
            return; // ended already (or refused): nothing runs to act inside
        // Whether the second's click came while a transfer ran, judged at the click.
        QString runningAtClick;
        QObject probe;
        const QList<QWidget*> starts { toolbarButton(QStringLiteral("Backup")), toolbarButton(QStringLiteral("Restore")),
                                       ZRTitleWidget::getInstance()->m_pImportButton };
        for (QWidget* start : starts)
            if (auto* button = qobject_cast<QAbstractButton*>(start))
                connect(button, &QAbstractButton::pressed, &probe, [gate, &runningAtClick] {
                    if (gate->isRunning() && runningAtClick.isEmpty())
                        runningAtClick = ZRTransferText::busyText();
                });
        const int toldFrom = m_told.size();
        beginTouch(second[0]);
        userAct(second);
        if (runningAtClick.isEmpty())
            return;
        const auto refused = [this, toldFrom, &runningAtClick] { return m_told.mid(toldFrom).contains(runningAtClick); };
        if (!QTest::qWaitFor(refused, kPopupMs))
            fail(QStringLiteral("%1: a transfer started while another ran, and no box said \"%2\" (boxes: %3)")
                     .arg(w.join(QLatin1Char(' ')), runningAtClick, m_told.mid(toldFrom).join(QStringLiteral(" / "))));
    }

    void chooseFile(const QString& path)
    {
        m_answers << Answer { [this, path](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (!dialog)
                return false;
            m_openedDialog = true;
            s_made = true;
            ModalDriver::typePath(dialog, path);
            QTimer::singleShot(0, dialog, [dialog] { static_cast<QDialog*>(dialog)->accept(); });
            return true;
        } };
    }

    QWidget* toolbarButton(const QString& text)
    {
        for (QToolButton* button : m_window->findChildren<QToolButton*>())
            if (button->text() == text)
                return button;
        return nullptr;
    }

    void backup()
    {
        QWidget* button = toolbarButton(QStringLiteral("Backup"));
        if (!button || !button->isVisible() || !button->isEnabled())
            return;
        chooseFile(m_backupTarget);
        // The storm's file from an earlier backup: the program asks before replacing it.
        if (QFileInfo::exists(m_backupTarget))
            expectButton(QStringLiteral("Yes"));
        clickLater(button);
        awaitAnswers(8000);
    }

    void restore()
    {
        QWidget* button = toolbarButton(QStringLiteral("Restore"));
        if (!button || !button->isVisible() || !button->isEnabled())
            return;
        expectButton(QStringLiteral("Restore"), [this] {
            Intent intent;
            intent.kind = Intent::Restore;
            intent.fileNames = m_backupNames;
            intent.contents = m_backupRecords;
            intent.step = QStringLiteral("restore");
            addIntent(intent);
        });
        chooseFile(m_backupSource);
        clickLater(button);
        awaitAnswers(8000);
    }

    // ---- the device's acts ------------------------------------------------------

    void deviceAct(const QStringList& w)
    {
        if (w.isEmpty())
            return;
        const QString& kind = w[0];
        auto arg = [&w](int i) { return w.value(i).toInt(); };
        m_contentBeforeDeviceAct = emu().currentPreset();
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
        ++m_counts.device[kind];
    }
};
