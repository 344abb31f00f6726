// The main window's start-up and close on a private home folder: what it
// builds and in which shape, the splash time, and what it leaves behind.
// ctest-timeout: 180
// ctest-labels: gui
#include "zrdatamanager.h"
#include "zrbackupfile.h"
#include "zrcommunicationmanager.h"
#include "zrtestedits.h"
#include "zrmainwidget.h"
#include "zrmainwindow.h"
#include "zrmytoneswidget.h"
#include "zrsavenewdialog.h"
#include "zrtitlewidget.h"
#include "zrwidgetforallpresets.h"
#include "zrsplashscreen.h"
#include "zrtoolbar.h"
#include "zrwindowplacement.h"
#include "zrdatabasemanager.h"
#include "zrdevicefixture.h"
#include "zrfoldershapes.h"
#include "zrserialcommunicationthread.h"
#include "zrdesktop.h"
#include "zrtestenv.h"
#include "modaldriver.h"
#include "zrupdateprompts.h"
#include "zrjson.h"
#include "zrwindowhands.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <mutex>

namespace {
QStringList g_warnings;
void captureHandler(QtMsgType type, const QMessageLogContext&, const QString& msg)
{
    if (type == QtWarningMsg)
        g_warnings << msg;
}

// Closes the window; false when it stayed open. The warnings printed meanwhile go
// to `warnings`: none may say the store's connection was still in use when it
// was removed (its queries would then die under the views that hold them).
bool closeCapturingWarnings(QWidget& window, QStringList* warnings)
{
    g_warnings.clear();
    const QtMessageHandler old = qInstallMessageHandler(captureHandler);
    const bool closed = window.close();
    qInstallMessageHandler(old);
    *warnings = g_warnings;
    return closed;
}

const char kInUse[] = "is still in use";

const char kSplash[] = ":/images/Splash/Klevaron_SplashScreen.png";

QString appFolder(const QString& home)
{
    return home + QStringLiteral("/Klevaron/TarvoZudorirer");
}

QString downloads(const QString& home)
{
    return home + QStringLiteral("/Klevaron/ZR240/Downloads");
}

// Rows of one type in the database file, read over a connection of our own.
int countRows(const QString& home, int type)
{
    int count = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(appFolder(home) + QStringLiteral("/TarvoZudorirer.db.sqlite"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT COUNT(*) FROM presets WHERE type=%1").arg(type)) && q.next())
                count = q.value(0).toInt();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return count;
}

using ZRWindowHands::press;

// Presses `button` on the unsaved-edits question, through the window system, once it is up.
void answerUnsavedEditsQuestion(QObject* context, const QString& button)
{
    ZRWindowHands::answerBox(context, QStringLiteral("The user preset has been"), button);
}

// Counts the close-time questions shown. One still open after `boundMs` is
// cancelled and counted as left open: the close then returns.
class CloseQuestions : public QObject
{
public:
    explicit CloseQuestions(int boundMs) : m_boundMs(boundMs) { qApp->installEventFilter(this); }
    ~CloseQuestions() override { qApp->removeEventFilter(this); }
    int shown = 0;
    int leftOpen = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (event->type() != QEvent::Show || !box || !box->text().endsWith(QStringLiteral("before closing the application?")))
            return false;
        ++shown;
        QPointer<QMessageBox> open(box);
        QTimer::singleShot(m_boundMs, this, [this, open] {
            if (!open || !open->isVisible())
                return;
            ++leftOpen;
            open->reject();
        });
        return false;
    }

private:
    int m_boundMs;
};

// Calls back at every change of a watched widget's enabled state.
class WatchEnabled : public QObject
{
public:
    explicit WatchEnabled(std::function<void()> changed) : m_changed(std::move(changed)) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::EnabledChange)
            m_changed();
        return false;
    }

private:
    std::function<void()> m_changed;
};

void seedDatabase(const QString& home)
{
    ZRDatabaseManager* store = ZRDatabaseManager::GetInstance(nullptr);
    QVERIFY(store->openDatabase());
    store->createTable(ZRDatabaseManager::E_TABLE_PRESETS, QString());
    QVERIFY(store->insertPreset(3, 0, QStringLiteral("Factory"), QStringLiteral("{}"), 0, 0));
    QVERIFY(store->insertPresetName(1, 0, QStringLiteral("Left over")));
    store->closeDatabase();
    QDir().mkpath(downloads(home) + QStringLiteral("/FirmwareImage"));
    QFile stale(downloads(home) + QStringLiteral("/FirmwareImage/old.KlvBin"));
    QVERIFY(stale.open(QIODevice::WriteOnly));
}
// The window opened on the plugged device, its connection chain run to its end (the
// user names cached) and nothing left to ask: a read still to come would replace a
// model the test edits next (on a loaded machine it came after a fixed wait).
void openSettled(ZRMainWindow& window, ZRDeviceFixture& device)
{
    window.showSplash(QString(), true);
    window.initialize();
    window.startSplashTimer(0); // the splash's minimum time has its own test
    QTRY_VERIFY_WITH_TIMEOUT(window.isVisible(), 8000);
    QTRY_VERIFY_WITH_TIMEOUT(window.m_bIsDeviceDetected, 8000);
    QTRY_COMPARE_WITH_TIMEOUT(ZRDatabaseManager::GetInstance()->countPresets(1), 99, 30000);
    QVERIFY(device.settle(600));
}
} // namespace

class tst_ZRMainWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settings;

private slots:
    void initTestCase()
    {
        ZRTest::settingsWithoutUpdateChecks(m_settings.path());
    }

    // The window's corner on screens of several sizes and scale factors (what
    // QT_SCALE_FACTOR makes of them: the screen in device pixels divided by the
    // factor, as Qt rounds it), with and without a panel along the top. The corner
    // stays inside the available area; where the fixed-size window is larger,
    // `outOfReach` is how far it reaches beyond the right and bottom edges.
    void placement_data()
    {
        QTest::addColumn<QRect>("device");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<int>("panel");
        QTest::addColumn<QPoint>("expected");
        QTest::addColumn<QSize>("outOfReach");
        const QRect hd(0, 0, 1920, 1080);
        const QRect laptop(0, 0, 1366, 768);
        QTest::newRow("1920x1080") << hd << 1.0 << 0 << QPoint(310, 195) << QSize(0, 0);
        QTest::newRow("1920x1080 panel") << hd << 1.0 << 27 << QPoint(310, 27 + 181) << QSize(0, 0);
        QTest::newRow("1920x1080 at 1.25") << hd << 1.25 << 0 << QPoint(118, 87) << QSize(0, 0);
        QTest::newRow("1920x1080 at 1.5") << hd << 1.5 << 0 << QPoint(0, 0) << QSize(0, 0);
        QTest::newRow("1920x1080 at 1.5 panel") << hd << 1.5 << 27 << QPoint(0, 18) << QSize(0, 0);
        QTest::newRow("1920x1080 at 2") << hd << 2.0 << 0 << QPoint(0, 0) << QSize(320, 150);
        QTest::newRow("1366x768") << laptop << 1.0 << 0 << QPoint(33, 0) << QSize(0, 0);
        QTest::newRow("1366x768 panel") << laptop << 1.0 << 27 << QPoint(33, 27) << QSize(0, 0);
        QTest::newRow("1366x768 at 1.25") << laptop << 1.25 << 0 << QPoint(0, 0) << QSize(187, 76);
        QTest::newRow("1366x768 at 1.25 panel") << laptop << 1.25 << 27 << QPoint(0, 22) << QSize(187, 98);
        QTest::newRow("769 high: centred") << QRect(0, 0, 1366, 769) << 1.0 << 23 << QPoint(33, 23 + 28) << QSize(0, 0);
        QTest::newRow("1024x600") << QRect(0, 0, 1024, 600) << 1.0 << 0 << QPoint(0, 0) << QSize(256, 90);
        QTest::newRow("3840x2160 at 2") << QRect(0, 0, 3840, 2160) << 2.0 << 0 << QPoint(310, 195) << QSize(0, 0);
        QTest::newRow("screen right of another") << QRect(1920, 0, 1920, 1080) << 1.0 << 0 << QPoint(1920 + 310, 195)
                                                 << QSize(0, 0);
        QTest::newRow("screen below another at 1.5") << QRect(0, 1080, 1920, 1080) << 1.5 << 0 << QPoint(0, 720)
                                                     << QSize(0, 0);
    }

    void placement()
    {
        QFETCH(QRect, device);
        QFETCH(qreal, scale);
        QFETCH(int, panel);
        QFETCH(QPoint, expected);
        QFETCH(QSize, outOfReach);
        const auto logical = [scale](int v) { return qRound(v / scale); };
        const QRect full(QPoint(logical(device.x()), logical(device.y())),
            QSize(logical(device.width()), logical(device.height())));
        const QRect available = full.adjusted(0, logical(panel), 0, 0);
        const QPoint corner = ZRWindowPlacement::position(available, full, 1280, 690);
        QCOMPARE(corner, expected);
        QVERIFY(available.contains(corner));
        const QRect window(corner, QSize(1280, 690));
        QCOMPARE(QSize(qMax(0, window.right() - available.right()), qMax(0, window.bottom() - available.bottom())),
            outOfReach);
    }

    void splashDelay()
    {
        QCOMPARE(ZRWindowPlacement::splashDelay(0, 4000), 4000);
        QCOMPARE(ZRWindowPlacement::splashDelay(3999, 4000), 1);
        QCOMPARE(ZRWindowPlacement::splashDelay(4000, 4000), 0);
        QCOMPARE(ZRWindowPlacement::splashDelay(90000, 4000), 0);
    }

    void startUpShowsAfterTheSplashAndClosesInOrder()
    {
        ZRTest::TempHome home;
        seedDatabase(home.path());
        QFile uiLog(QCoreApplication::applicationDirPath() + QStringLiteral("/ui.log"));
        QVERIFY(uiLog.open(QIODevice::WriteOnly));
        uiLog.close();

        QElapsedTimer clock;
        ZRMainWindow window(nullptr);
        QCOMPARE(pMainWindow, &window);
        QCOMPARE(window.windowTitle(), QStringLiteral("Tarvo Zudorirer"));
        QVERIFY(QDir(appFolder(home.path()) + QStringLiteral("/Backups")).exists());

        window.showSplash(QString(), true);
        QVERIFY(QFile::exists(QLatin1String(kSplash))); // the resource file is registered
        QVERIFY(window.m_pSplashScreen && window.m_pSplashScreen->isVisible());
        QVERIFY(window.m_pSplashScreen->windowFlags() & Qt::WindowStaysOnTopHint);
        clock.start();
        window.initialize();

        // What initialisation built, before anything is shown.
        QVERIFY(!window.isVisible());
        QCOMPARE(window.objectName(), QStringLiteral("ZRMainWindow"));
        QCOMPARE(window.minimumSize(), QSize(1280, 690));
        QCOMPARE(window.maximumSize(), QSize(1280, 690));
        QVERIFY(!QDir(downloads(home.path())).exists());
        QVERIFY(!uiLog.exists());
        QCOMPARE(countRows(home.path(), 1), 0);
        QCOMPARE(countRows(home.path(), 3), 1);

        QVERIFY(gToolBar);
        QCOMPARE(gToolBar->objectName(), QStringLiteral("ZRMainWindowToolBar"));
        QVERIFY(!gToolBar->isMovable());
        QCOMPARE(gToolBar->minimumHeight(), 30);
        QCOMPARE(gToolBar->contextMenuPolicy(), Qt::PreventContextMenu);

        // Library dock on the left; toolbar, title bar, amplifier, pedal board
        // and stomp-box panel top to bottom on the right.
        auto* row = qobject_cast<QHBoxLayout*>(window.centralWidget()->layout());
        QVERIFY(row);
        QCOMPARE(row->contentsMargins(), QMargins());
        QCOMPARE(row->spacing(), 0);
        QWidget* library = row->itemAt(0)->widget();
        QCOMPARE(library->objectName(), QStringLiteral("ZRMainWindowRightPanelDockWidget"));
        QCOMPARE(library->maximumWidth(), 195);
        auto* column = qobject_cast<QVBoxLayout*>(row->itemAt(1)->layout());
        QVERIFY(column);
        QCOMPARE(column->spacing(), 0);
        const QList<QPair<QString, int>> expected{{QStringLiteral("ZRMainWindowToolBar"), -1},
                                                  {QStringLiteral("ZRTitleWidget"), 40},
                                                  {QStringLiteral("AmpCabinetLayout"), 220},
                                                  {QString(), 220},
                                                  {QStringLiteral("ZRStompBoxAndExpressionWidget"), 170}};
        QCOMPARE(column->count(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            QWidget* w = column->itemAt(i)->widget();
            if (!expected[i].first.isEmpty())
                QCOMPARE(w->objectName(), expected[i].first);
            if (expected[i].second > 0) {
                QCOMPARE(w->minimumHeight(), expected[i].second);
                QCOMPARE(w->maximumHeight(), expected[i].second);
            }
        }
        QCOMPARE(column->itemAt(3)->widget(), ZRMainWidget::getInstance());
        QCOMPARE(ZRMainWidget::getInstance()->windowTitle(), QStringLiteral("PedalBoard"));
        QCOMPARE(ZRMainWidget::getInstance()->widget()->objectName(), QStringLiteral("ZRMainWidget"));
        for (auto* dock : window.findChildren<QDockWidget*>())
            QCOMPARE(dock->features(), QDockWidget::NoDockWidgetFeatures);

        // The splash stays 4000 ms from the catalogue read, then the window shows.
        QTRY_VERIFY_WITH_TIMEOUT(window.isVisible(), 8000);
        QVERIFY2(clock.elapsed() >= 4000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!window.m_pSplashScreen);

        // Close: user rows and Downloads go, the database and resources are released.
        QDir().mkpath(downloads(home.path()));
        QVERIFY(ZRDatabaseManager::GetInstance()->insertPresetName(1, 5, QStringLiteral("Mine")));
        QElapsedTimer closing;
        closing.start();
        QStringList warnings;
        QVERIFY(closeCapturingWarnings(window, &warnings));
        QVERIFY(closing.elapsed() >= 1000); // the wait for the device's goodbye
        QCOMPARE(warnings.filter(QLatin1String(kInUse)), QStringList());
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("TarvoZudorirer")));
        QVERIFY(!QFile::exists(QLatin1String(kSplash)));
        QVERIFY(!QDir(downloads(home.path())).exists());
        QCOMPARE(countRows(home.path(), 1), 0);
        QCOMPARE(countRows(home.path(), 3), 1);
    }

    void closeGoesOnAfterADatabaseError()
    {
        ZRTest::TempHome home;
        ZRMainWindow window(nullptr);
        window.showSplash(QString(), true);
        window.initialize();
        QSqlQuery drop(ZRDatabaseManager::GetInstance()->database());
        QVERIFY(drop.exec(QStringLiteral("DROP TABLE presets")));
        QDir().mkpath(downloads(home.path()));

        QStringList warnings;
        QVERIFY(closeCapturingWarnings(window, &warnings));
        QCOMPARE(warnings.filter(QStringLiteral("SqlError: no such table: presets")).size(), 1);
        QCOMPARE(warnings.filter(QLatin1String(kInUse)), QStringList());
        // The remaining steps still ran.
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("TarvoZudorirer")));
        QVERIFY(!QFile::exists(QLatin1String(kSplash)));
        QVERIFY(!QDir(downloads(home.path())).exists());
    }

    void closeWithDeviceUnsubscribesLastAndStopsTheThreadFirst()
    {
        ZRDeviceFixture device { ZRDeviceFixture::PrivateHome };
        QVERIFY(device.plug());
        ZR240Emulator& emu = device.emu();

        ZRMainWindow window(nullptr);
        window.showSplash(QString(), true);
        window.initialize();
        QVERIFY(!window.m_pSerialThread->isRunning()); // not before the window shows
        QTRY_VERIFY_WITH_TIMEOUT(window.isVisible(), 8000);
        QTRY_VERIFY_WITH_TIMEOUT(window.m_bIsDeviceDetected, 8000);

        // Order of the ends: the serial thread's loop, then the manager.
        std::mutex lock;
        QStringList ends;
        connect(window.m_pSerialThread, &QThread::finished, this, [&] {
            std::lock_guard<std::mutex> g(lock);
            ends << QStringLiteral("thread");
        }, Qt::DirectConnection);
        connect(ZRCommunicationManager::getInstance(), &QObject::destroyed, this, [&] {
            std::lock_guard<std::mutex> g(lock);
            ends << QStringLiteral("manager");
        }, Qt::DirectConnection);

        // Unsaved edits of a user preset: Cancel keeps the window and everything as it was.
        ZRDeviceData* edited = ZRCommunicationManager::getInstance()->m_pDeviceData;
        QVERIFY(edited);
        edited->isDirty = true;
        edited->isUserPreset = true;
        edited->presetIndex = QStringLiteral("05");
        // The device's record agrees: a store goes only to the slot both name.
        ZRCommunicationManager::getInstance()->m_strPresetIndex = QStringLiteral("5");
        ZRCommunicationManager::getInstance()->m_bIsUserPreset = true;
        QVERIFY(ZRDatabaseManager::GetInstance()->insertPresetName(1, 5, QStringLiteral("Mine")));
        answerUnsavedEditsQuestion(this, QStringLiteral("Cancel"));
        QVERIFY(!window.close());
        QVERIFY(window.isVisible());
        QCOMPARE(ZRDatabaseManager::GetInstance()->countPresets(1), 1);
        QVERIFY(ends.isEmpty());

        // Quick Store: an edit still queued goes out first, then the store, then the
        // goodbye, which is the last message.
        emu.clearLog();
        ZRCommunicationManager::getInstance()->updatePresetLevel(44, ZRCommunicationManager::getInstance()->askedGeneration());
        answerUnsavedEditsQuestion(this, QStringLiteral("Quick Store"));
        QStringList warnings;
        QVERIFY(closeCapturingWarnings(window, &warnings));
        QCOMPARE(warnings.filter(QLatin1String(kInUse)), QStringList());
        QCOMPARE(ends, QStringList({QStringLiteral("thread"), QStringLiteral("manager")}));
        QCOMPARE(countRows(device.homePath(), 1), 0);
        QVERIFY(!ZRCommunicationManager::m_pInstance);
        QVERIFY(!ZRDataManager::m_pInstance);

        // The emulator reads the line on a thread of its own: the goodbye may be
        // written yet not logged when close() returns.
        QVERIFY(emu.waitForHostMessage(ZR240Emulator::verbIs(QStringLiteral("sbs")), 10000));
        const QVector<ZR240HostMessage> sent = emu.hostMessages();
        QVERIFY(!sent.isEmpty());
        const auto stores = emu.hostMessagesMatching(
            ZR240Emulator::verbAndPath(QStringLiteral("mc"), QStringLiteral("preset")));
        QCOMPARE(stores.size(), 1);
        QCOMPARE(QString::fromStdString(stores[0].item(3).asString()), QStringLiteral("banks/user/5"));
        const auto levels = emu.hostMessagesMatching(
            ZR240Emulator::verbAndPath(QStringLiteral("sp"), QStringLiteral("preset/PRS LEVL")));
        QCOMPARE(levels.size(), 1);
        QVERIFY(levels[0].index < stores[0].index);
        QCOMPARE(emu.userPreset(5)["PRS LEVL"].asInt(), 44);
        const ZR240HostMessage& last = sent.last();
        QVERIFY(stores[0].index < last.index);
        QCOMPARE(last.verb(), QStringLiteral("sbs"));
        QCOMPARE(last.item(3).asInt(), 0);
    }

    // Quick Store chosen at close and not confirmed within the close's bound (answered
    // too late, or refused): the window stays open with its edits and says so. While the
    // close waits, the window takes no input and the connection chain starts nothing.
    void quickStoreNotConfirmedAtCloseKeepsTheWindow_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<bool>("earlierStore"); // a title-bar Quick Store answered during the close's wait
        QTest::newRow("answered after the bound") << int(ZR240Fault::Delay) << false;
        QTest::newRow("refused") << int(ZR240Fault::Refuse) << false;
        QTest::newRow("an earlier store answered meanwhile") << int(ZR240Fault::Delay) << true;
    }
    void quickStoreNotConfirmedAtCloseKeepsTheWindow()
    {
        QFETCH(int, fault);
        QFETCH(bool, earlierStore);
        ZRDeviceFixture device { ZRDeviceFixture::PrivateHome };
        QVERIFY(device.plug());
        ZR240Emulator& emu = device.emu();
        ZRMainWindow window(nullptr);
        openSettled(window, device);
        if (QTest::currentTestFailed())
            return;

        ZRCommunicationManager* manager = ZRCommunicationManager::getInstance();
        ZRDeviceData* edited = manager->m_pDeviceData;
        edited->isDirty = true;
        edited->isUserPreset = true;
        edited->presetIndex = QStringLiteral("05");
        manager->m_strPresetIndex = QStringLiteral("5");
        manager->m_bIsUserPreset = true;
        const QString stored = QString::fromStdString(emu.userPreset(5)["name"].asString());
        if (earlierStore) {
            // Answered 1.5 s into the close: it is not the close's own store.
            emu.addFault({ZR240Fault::Delay, QStringLiteral("mc"), QStringLiteral("preset"), 1500, 1});
            manager->onSavePresetClicked();
            QVERIFY(emu.waitForHostMessage(ZR240Emulator::verbAndPath(QStringLiteral("mc"), QStringLiteral("preset")),
                                           3000));
        }
        // A refusal comes at once; an answer after the close's bound of 5 s.
        const bool refused = fault == int(ZR240Fault::Refuse);
        emu.addFault({ZR240Fault::Action(fault), QStringLiteral("mc"), QStringLiteral("preset"), refused ? 0 : 7000, 1});

        // While the close waits for the store, the device asks to be subscribed again
        // (as the manager hears it): the chain would answer with a subscription and a
        // sync. Asked a second into the wait, however long the question took to answer.
        bool enabledWhileWaiting = true;
        bool waitBegun = false;
        QTimer deviceAsks; // ends with this function, whatever its road
        deviceAsks.setSingleShot(true);
        deviceAsks.setInterval(1000);
        connect(&deviceAsks, &QTimer::timeout, this, [&] {
            enabledWhileWaiting = window.isEnabled();
            emit manager->subscribeAndSyncPresets();
        });
        // What went out until the window took input again: the close's own traffic.
        int closeEnded = -1;
        WatchEnabled watch([&] {
            if (!window.isEnabled() && !waitBegun) {
                waitBegun = true;
                deviceAsks.start();
            }
            if (window.isEnabled() && closeEnded < 0)
                closeEnded = emu.hostMessageCount();
        });
        window.installEventFilter(&watch);
        const int from = emu.hostMessageCount();
        answerUnsavedEditsQuestion(this, QStringLiteral("Quick Store"));
        QVERIFY(!window.close());
        window.removeEventFilter(&watch);
        QVERIFY(closeEnded >= from);
        QVERIFY(window.isVisible());
        QVERIFY(window.isEnabled());
        QVERIFY(waitBegun);
        QVERIFY(!enabledWhileWaiting || refused); // a refusal ends the wait at once
        QVERIFY(ZRCommunicationManager::m_pInstance);
        QVERIFY(manager->m_pDeviceData->isDirty);
        if (refused)
            QCOMPARE(emu.userPreset(5)["name"].asString(), stored.toStdString());
        QMessageBox* told = ZRMainWidget::getInstance()->m_pMessageBox;
        QVERIFY(told && told->isVisible());
        QCOMPARE(told->text(), QStringLiteral("Failed to store preset. Please try again."));
        QStringList during;
        for (const ZR240HostMessage& msg : emu.hostMessages())
            if (msg.index >= from && msg.index < closeEnded)
                during << msg.verb() + QLatin1Char(' ') + msg.path();
        QCOMPARE(during.filter(QStringLiteral("mc preset")).size(), 1);
        QVERIFY2(during.filter(QRegularExpression(QStringLiteral("^sbs |^sp system/SYNC"))).isEmpty(),
                 qPrintable(during.join(QStringLiteral(", "))));
        // Held, not lost: once the window stays, the chain answers the device.
        QVERIFY(emu.waitForHostMessage(ZR240Emulator::verbIs(QStringLiteral("sbs")), 10000, nullptr, closeEnded));

        told->accept();
        emu.clearFaults();
        manager->resetDirtyFlag(); // no question this time
        QVERIFY(window.close());
    }

    // The question asked at close names the edits on show. When a read afresh
    // replaces them (a paste's reload) or Store New stores them while it is open,
    // it closes by itself as Cancel would, says what became of them, and the window
    // stays; a second close then finds nothing unsaved and asks nothing.
    void closeQuestionClosesWhenItsEditsGo_data()
    {
        QTest::addColumn<bool>("storeNew"); // false: a paste's reload
        QTest::addColumn<QString>("told");
        QTest::newRow("a paste's reload replaces them")
            << false << QStringLiteral("The changes were replaced before they could be stored. Nothing was stored.");
        QTest::newRow("Store New stores them")
            << true
            << QStringLiteral("The changes were stored in user preset 7 (Fresh) while the question about them was open.");
    }
    void closeQuestionClosesWhenItsEditsGo()
    {
        QFETCH(bool, storeNew);
        QFETCH(QString, told);
        ZRDeviceFixture device { ZRDeviceFixture::PrivateHome };
        QVERIFY(device.plug());
        ZR240Emulator& emu = device.emu();
        ZRMainWindow window(nullptr);
        openSettled(window, device);
        if (QTest::currentTestFailed())
            return;
        ZRCommunicationManager* manager = ZRCommunicationManager::getInstance();
        ZRWidgetForAllPresets* user = ZRMyTonesWidget::getInstance()->m_pUserPresetsWidget;
        const auto deviceSelects = [&](int slot) {
            QVERIFY(emu.selectPresetOnDevice(true, slot));
            QTRY_VERIFY_WITH_TIMEOUT(manager->m_pDeviceData->presetIndex == QString::number(slot)
                    && manager->m_bIsUserPreset && !manager->m_pDeviceData->presetName.isEmpty(),
                10000);
            QVERIFY(device.settle(300));
        };

        QString pasted;
        int from = 0;
        if (storeNew) {
            deviceSelects(1);
            manager->setDirtyFlag(); // the edits the user sees
            emu.addFault({ ZR240Fault::Delay, QStringLiteral("mc"), QStringLiteral("preset"), 3000, 1 });
            from = emu.hostMessageCount();
            ModalDriver store;
            store.then([](QWidget* w) {
                auto* dialog = qobject_cast<ZRSaveNewDialog*>(w);
                if (!dialog)
                    return false;
                dialog->m_pLocationCombo->setCurrentIndex(6);
                dialog->m_pNameEdit->setText(QStringLiteral("Fresh"));
                return true;
            });
            store.then(ModalDriver::clickStandard(QDialogButtonBox::Ok)).answer(QStringLiteral("Yes"));
            press(ZRTitleWidget::getInstance()->m_pStoreNewButton);
            QVERIFY(store.finished());
            QVERIFY(emu.waitForHostMessage(ZR240Emulator::verbAndPath(QStringLiteral("mc"), QStringLiteral("preset")),
                                           5000, nullptr, from));
        } else {
            deviceSelects(16);
            pasted = QString::fromStdString(emu.userPreset(16)["name"].asString());
            press(user->m_pCopyButton);
            deviceSelects(18);
            manager->setDirtyFlag(); // the edits the user sees
            emu.addFault({ ZR240Fault::Delay, QStringLiteral("rc"), QStringLiteral("preset"), 1500, 1 });
            from = emu.hostMessageCount();
            ModalDriver paste;
            paste.answer(QStringLiteral("Paste"));
            QVERIFY(user->m_pPasteButton->isEnabled());
            press(user->m_pPasteButton);
            QVERIFY(paste.finished());
            // The paste is reloaded into the edit buffer; its read is still to come.
            QVERIFY(emu.waitForHostMessage(ZR240Emulator::verbAndPath(QStringLiteral("rc"), QStringLiteral("preset")),
                                           8000, nullptr, from));
        }
        QVERIFY(manager->m_pDeviceData->isDirty);

        QSignalSpy boxes(manager, &ZRCommunicationManager::showMessageBox);
        CloseQuestions questions(10000);
        QVERIFY(!window.close());
        QCOMPARE(questions.shown, 1);
        QCOMPARE(questions.leftOpen, 0);
        QVERIFY(window.isVisible());
        QVERIFY(ZRCommunicationManager::m_pInstance);
        QVERIFY(device.settle(300));
        QStringList texts;
        for (const QList<QVariant>& args : qAsConst(boxes))
            texts << args.at(0).toString();
        QCOMPARE(texts, QStringList { told });

        // What the device holds: the paste, or the edits stored once, in slot 6.
        const auto stores
            = emu.hostMessagesMatching(ZR240Emulator::verbAndPath(QStringLiteral("mc"), QStringLiteral("preset")), from);
        if (storeNew) {
            QCOMPARE(stores.size(), 1);
            QCOMPARE(QString::fromStdString(stores[0].item(3).asString()), QStringLiteral("banks/user/6"));
            QCOMPARE(emu.userPreset(6)["name"].asString(), std::string("Fresh"));
            QCOMPARE(manager->m_pDeviceData->presetIndex, QStringLiteral("6"));
        } else {
            QVERIFY(stores.isEmpty());
            QCOMPARE(QString::fromStdString(emu.userPreset(18)["name"].asString()), pasted);
            QCOMPARE(manager->m_pDeviceData->presetIndex, QStringLiteral("18"));
        }
        QVERIFY(!manager->m_pDeviceData->isDirty);

        if (QMessageBox* box = ZRMainWidget::getInstance()->m_pMessageBox)
            box->accept();
        QVERIFY(window.close());
        QCOMPARE(questions.shown, 1);
    }

    // Accepting the installer closes the window from inside a step the manager
    // runs: the close waits until that step has returned, then says goodbye.
    void acceptingTheInstallerClosesAfterTheManagerStep()
    {
        ZRDeviceFixture device { ZRDeviceFixture::PrivateHome };
        QVERIFY(device.plug());
        ZR240Emulator& emu = device.emu();
        QList<QUrl> opened;
        ZRDesktop::setHandler([&opened](const QUrl& url) {
            opened << url;
            return true;
        });

        ZRMainWindow window(nullptr);
        window.showSplash(QString(), true);
        window.initialize();
        window.startSplashTimer(0); // the splash's minimum time has its own test
        QTRY_VERIFY_WITH_TIMEOUT(window.isVisible(), 8000);
        QTRY_VERIFY_WITH_TIMEOUT(window.m_bIsDeviceDetected, 8000);
        ZRCommunicationManager* manager = ZRCommunicationManager::getInstance();
        const QString installer = downloads(device.homePath()) + QStringLiteral("/AppImage/Tarvo.dmg");
        QDir().mkpath(QFileInfo(installer).absolutePath());
        QFile file(installer);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        bool managerAliveAfterTheStep = false;
        connect(manager, &ZRCommunicationManager::UpdateUsbRecord, this, [&] {
            ZRUpdatePrompts::onAppDownLoadFinished(&window, installer);
            managerAliveAfterTheStep = ZRCommunicationManager::m_pInstance == manager;
        });
        ModalDriver driver;
        driver.answer(QStringLiteral("Yes"));
        emu.clearLog();
        Json::Value note;
        QVERIFY(ZRJson::parseComplete(std::string(R"(["np",1,"system/USB REC",4])"), note));
        ZRCommunicationManager::postNotification(note);
        QTRY_VERIFY_WITH_TIMEOUT(driver.finished(), 10000);
        QVERIFY(managerAliveAfterTheStep);
        QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 10000);
        QVERIFY(!ZRCommunicationManager::m_pInstance);
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(installer)});
        QVERIFY(QFile::exists(installer));
        QVERIFY(emu.waitForHostMessage(ZR240Emulator::verbIs(QStringLiteral("sbs")), 10000));
        const QVector<ZR240HostMessage> sent = emu.hostMessages();
        QCOMPARE(sent.last().verb(), QStringLiteral("sbs"));
        QCOMPARE(sent.last().item(3).asInt(), 0);
        bIsNewAppInstallAccepted = false;
        ZRDesktop::setHandler(nullptr);
    }

    // A backup replaces the chosen file only when complete; one cut by an unplug is
    // told and leaves the earlier file; a later restore never touches a backup file.
    // A row clicked while a Store New waits for its answer is the user's last word:
    // the library's move to the new slot, which follows the answer, must not take
    // the click's place in the queue.
    void rowClickedAfterStoreNewWinsOverItsMove()
    {
        ZRDeviceFixture device { ZRDeviceFixture::PrivateHome };
        QVERIFY(device.plug());
        ZR240Emulator& emu = device.emu();
        ZRMainWindow window(nullptr);
        openSettled(window, device);
        ZRCommunicationManager* manager = ZRCommunicationManager::getInstance();
        // The Store New's copy is answered late: the click waits behind it.
        emu.addFault({ZR240Fault::Delay, "mc", "preset", 1500, 1});
        const int from = emu.hostMessageCount();
        const QString stored = manager->m_pDeviceData->presetName;
        manager->onSaveNewClicked(9, stored);
        QVERIFY(emu.waitForHostMessage(ZR240Emulator::verbAndPath(QStringLiteral("mc"), QStringLiteral("preset")), 5000,
                                       nullptr, from));
        manager->moveToPreset(5, true);
        QTRY_COMPARE_WITH_TIMEOUT(emu.deviceValue(QStringLiteral("system/LAST PRES")).asInt(), 5, 10000);
        QVERIFY(device.settle(600));
        QCOMPARE(emu.deviceValue(QStringLiteral("system/LAST PRES")).asInt(), 5);
        QCOMPARE(QString::fromStdString(emu.userPreset(9)["name"].asString()), stored);
        QCOMPARE(manager->m_strPresetIndex, QStringLiteral("5"));
        QVERIFY(window.close());
    }

    void cutBackupKeepsTheEarlierFile()
    {
        ZRDeviceFixture device { ZRDeviceFixture::PrivateHome };
        QVERIFY(device.plug());
        ZR240Emulator& emu = device.emu();
        ZRMainWindow window(nullptr);
        window.showSplash(QString(), true);
        window.initialize();
        window.startSplashTimer(0); // the splash's minimum time has its own test
        ZRCommunicationManager* manager = ZRCommunicationManager::getInstance();
        QSignalSpy names(manager, &ZRCommunicationManager::updateUserPresetTreeAfterSync);
        QTRY_VERIFY_WITH_TIMEOUT(window.isVisible(), 8000);
        QTRY_VERIFY_WITH_TIMEOUT(names.count() == 1, 60000);

        const QString keep = device.homePath() + QStringLiteral("/keep.zr240b");
        QSignalSpy backedUp(ZRMainWidget::getInstance(), &ZRMainWidget::backUpComplete);
        gToolBar->startBackupTo(keep);
        QTRY_VERIFY_WITH_TIMEOUT(backedUp.count() == 1, 30000);
        const QByteArray kept = ZRTest::readFile(keep);
        QList<ZRBackupFile::Record> records;
        QVERIFY(ZRBackupFile::parseBackup(kept, records));

        // The same file again, cut by the unplug.
        emu.addFault({ZR240Fault::Delay, "rc", "banks/user/*", 20, -1});
        const int from = emu.hostMessageCount();
        gToolBar->startBackupTo(keep);
        QTRY_VERIFY_WITH_TIMEOUT(emu.hostMessagesMatching(ZR240Emulator::verbIs(QStringLiteral("rc")), from).size() >= 20,
                                 10000);
        emu.unplug();
        QTRY_VERIFY_WITH_TIMEOUT(!gToolBar->isConnected(), 5000);
        QMessageBox* told = ZRMainWidget::getInstance()->m_pMessageBox;
        QVERIFY(told && told->isVisible());
        // Told, with what ended it on a line of its own.
        const QStringList lines = told->text().split(QLatin1Char('\n'));
        QCOMPARE(lines.at(0), QStringLiteral("Presets back up failed."));
        QVERIFY2(lines.size() == 2 && !lines.at(1).isEmpty(), qPrintable(told->text()));
        told->accept();
        QCOMPARE(ZRTest::readFile(keep), kept);
        emu.clearFaults();
        QVERIFY(emu.replug());
        QTRY_VERIFY_WITH_TIMEOUT(names.count() == 2, 60000);

        // A restore from another file runs to its end and leaves both files as they were.
        const QString other = device.homePath() + QStringLiteral("/other.zr240b");
        QVERIFY(QFile::copy(keep, other));
        QSignalSpy restored(manager, &ZRCommunicationManager::updateRestoreProgressDialog);
        gToolBar->startRestoreFrom(other);
        QTRY_VERIFY_WITH_TIMEOUT(restored.count() == 99, 30000);
        QTest::qWait(200);
        QCOMPARE(ZRTest::readFile(keep), kept);
        QCOMPARE(ZRTest::readFile(other), kept);
        QCOMPARE(backedUp.count(), 1);
        QVERIFY(window.close());
    }

    // A restore failing on its way says why, and what it left on the device: the
    // presets written before it ended, counted as the library counts them.
    void aRestoreFailingOnItsWaySaysWhyAndWhatItLeft_data()
    {
        QTest::addColumn<bool>("unplug");
        QTest::newRow("the device refuses the sixth") << false;
        QTest::newRow("the device unplugged after five") << true;
    }
    void aRestoreFailingOnItsWaySaysWhyAndWhatItLeft()
    {
        QFETCH(bool, unplug);
        ZRDeviceFixture device { ZRDeviceFixture::PrivateHome };
        QVERIFY(device.plug());
        ZR240Emulator& emu = device.emu();
        ZRMainWindow window(nullptr);
        openSettled(window, device);
        QByteArray text;
        for (int slot = 0; slot < 99; ++slot) {
            Json::Value preset = emu.userPreset(slot);
            preset["name"] = QStringLiteral("Rs%1").arg(slot).toStdString();
            text += ZRBackupFile::recordText(preset);
        }
        const QString path = device.homePath() + QStringLiteral("/restore.zr240b");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
        file.close();
        const QString sixthBefore = QString::fromStdString(emu.userPreset(5)["name"].asString());

        // Once five presets are taken, before the sixth goes out.
        const int written = 5;
        QObject scope;
        connect(ZRCommunicationManager::getInstance(), &ZRCommunicationManager::updateRestoreProgressDialog, &scope,
                [&emu, unplug](const QString&, int percent, bool) {
                    if (percent != written)
                        return;
                    if (unplug)
                        emu.unplug();
                    else
                        emu.addFault({ZR240Fault::Refuse, "ssc", "banks/user", 0, 1});
                });
        gToolBar->startRestoreFrom(path);
        const auto told = [] {
            QMessageBox* box = ZRMainWidget::getInstance()->m_pMessageBox;
            return box && box->isVisible() ? box->text() : QString();
        };
        QTRY_VERIFY_WITH_TIMEOUT(told().startsWith(QLatin1String("Restoring presets failed.")), 20000);
        const QStringList lines = told().split(QLatin1Char('\n'));
        QVERIFY2(lines.size() == 3, qPrintable(told()));
        if (!unplug)
            QCOMPARE(lines.at(1), QStringLiteral("The device refused user preset 6."));
        QVERIFY2(!lines.at(1).isEmpty(), qPrintable(told()));
        const QString left = QStringLiteral("The device's presets were changed: 5 of 99 were written, into user presets 1 to 5.");
        if (unplug)
            QVERIFY2(lines.at(2).startsWith(left), qPrintable(lines.at(2)));
        else
            QCOMPARE(lines.at(2), left);
        for (int slot = 0; slot < written; ++slot)
            QCOMPARE(QString::fromStdString(emu.userPreset(slot)["name"].asString()), QStringLiteral("Rs%1").arg(slot));
        QCOMPARE(QString::fromStdString(emu.userPreset(5)["name"].asString()), sixthBefore);
        ZRMainWidget::getInstance()->m_pMessageBox->accept();
        QVERIFY(window.close());
    }

    void installerDownloadsStayWhenAccepted()
    {
        ZRTest::TempHome home;
        ZRMainWindow window(nullptr);
        window.showSplash(QString(), true);
        window.initialize();
        QDir().mkpath(downloads(home.path()) + QStringLiteral("/AppImage"));
        bIsNewAppInstallAccepted = true;
        QVERIFY(window.close());
        bIsNewAppInstallAccepted = false;
        QVERIFY(QDir(downloads(home.path()) + QStringLiteral("/AppImage")).exists());
    }

    // A 300-character name (an imported preset file passes it on; the device keeps
    // it whole) is drawn cut short at the window's fixed size, the star of unsaved
    // edits in sight: Quick Store, Store New, Import and Save to File stay where a
    // short name leaves them, wholly inside the title bar and the window.
    void aLongNameLeavesTheTitleBarButtonsInPlace()
    {
        ZRDeviceFixture device { ZRDeviceFixture::PrivateHome };
        QVERIFY(device.plug());
        ZR240Emulator& emu = device.emu();
        ZRMainWindow window(nullptr);
        openSettled(window, device);
        ZRTitleWidget* title = ZRTitleWidget::getInstance();
        ZRElidedLabel* label = title->m_pTitleLabel;
        const QList<QPushButton*> buttons{title->m_pQuickStoreButton, title->m_pStoreNewButton, title->m_pImportButton,
                                          title->m_pSaveToFileButton};
        const auto inWindow = [&window](QWidget* w) { return QRect(w->mapTo(&window, QPoint()), w->size()); };
        const auto places = [&]() {
            QList<QRect> rects;
            for (QPushButton* b : buttons)
                rects << inWindow(b);
            return rects;
        };

        const QString shortName = QStringLiteral("Short");
        emu.setPresetName(true, 3, shortName);
        QVERIFY(emu.selectPresetOnDevice(true, 3));
        QTRY_COMPARE_WITH_TIMEOUT(label->text(), QStringLiteral("4. ") + shortName, 10000);
        QTRY_COMPARE(label->width(), label->sizeHint().width()); // laid out for the short name
        const QList<QRect> shortPlaces = places();
        const int shortWidth = label->width();

        QString longName;
        for (int i = 0; longName.size() < 300; ++i)
            longName += QStringLiteral("Name%1 ").arg(i, 3, 10, QLatin1Char('0'));
        longName.truncate(300);
        emu.setPresetName(true, 9, longName);
        QVERIFY(emu.selectPresetOnDevice(true, 9));
        QTRY_COMPARE_WITH_TIMEOUT(label->text(), QStringLiteral("10. ") + longName, 10000);
        // Laid out for the long name: wider than the short one, narrower than the whole text.
        QTRY_VERIFY(label->width() > shortWidth && label->width() < label->sizeHint().width());
        title->onPresetDirty(true, longName);
        QVERIFY(label->text().endsWith(longName + QLatin1Char('*')));

        const QRect bar = inWindow(title);
        QVERIFY2(window.rect().contains(bar), qPrintable(QStringLiteral("title bar %1,%2 %3x%4")
                                                             .arg(bar.x()).arg(bar.y()).arg(bar.width()).arg(bar.height())));
        QCOMPARE(places(), shortPlaces);
        for (QPushButton* b : buttons) {
            const QRect r = inWindow(b);
            QVERIFY2(!r.isEmpty() && bar.contains(r) && window.rect().contains(r),
                     qPrintable(QStringLiteral("%1 at %2,%3 %4x%5").arg(b->objectName()).arg(r.x()).arg(r.y())
                                    .arg(r.width()).arg(r.height())));
        }
        const QRect shown = inWindow(label);
        QVERIFY(bar.contains(shown) && shown.right() < inWindow(buttons.first()).left());
        const QString drawn = label->shownText();
        QVERIFY2(drawn.startsWith(QStringLiteral("10. Name000")) && drawn.endsWith(QStringLiteral("\u2026*"))
                     && label->fontMetrics().horizontalAdvance(drawn) <= label->contentsRect().width(),
                 qPrintable(drawn));

        const QString folder = qEnvironmentVariable("ZR_TITLE_SHOTS");
        if (!folder.isEmpty())
            QVERIFY(window.grab().save(folder + QStringLiteral("/long-name.png")));
        QVERIFY(window.close());
    }

    // The Downloads folder goes at start-up and at the close only as a real folder
    // of the program's: a link in its place is removed, never followed.
    void aLinkedDownloadsFolderIsNeverFollowed_data() { ZRTestFolders::addShapeRows(); }
    void aLinkedDownloadsFolderIsNeverFollowed()
    {
        QFETCH(ZRTestFolders::Shape, shape);
        ZRTest::TempHome home;
        const ZRTestFolders::UserFiles user(home.path() + QStringLiteral("/Documents"));
        QVERIFY(user.isValid());
        const QString folder = downloads(home.path());
        const auto gone = [&folder]() { return !QFileInfo::exists(folder) && !ZRTestFolders::isLink(folder); };

        QVERIFY(user.place(folder, shape));
        ZRMainWindow window(nullptr);
        window.showSplash(QString(), true);
        window.initialize();
        QVERIFY2(user.damage().isEmpty(), qPrintable(user.damage()));
        QVERIFY(gone());

        QVERIFY(user.place(folder, shape));
        QVERIFY(window.close());
        QVERIFY2(user.damage().isEmpty(), qPrintable(user.damage()));
        QVERIFY(gone());
    }
};

QTEST_MAIN(tst_ZRMainWindow)
#include "tst_zrmainwindow.moc"
