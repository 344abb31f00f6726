// The toolbar against the emulated device, with a real database and sync id file
// in a temporary home: the connection chain, the four cases of the preset cache
// sync, a factory read cut by an unplug, the removal, the restore's checks, and a
// message a previous run left half written on the device.
// ctest-labels: tsan
// ctest-part: halfMessageLeftOnTheDevice device tsan
// ctest-timeout: 300
#include "zrdevicefixture.h"
#include "zrbackupfile.h"
#include "zrbackuproad.h"
#include "zrbackuptransfer.h"
#include "zrownfolder.h"
#include "zrconstants.h"
#include "zrcommunicationmanager.h"
#include "zrmainwidget.h"
#include "zrsettings.h"
#include "zrsettingsdialog.h"
#include "zrshellglobals.h"
#include "zrsyncidfile.h"
#include "zrtoolbar.h"
#include "zrtransfergate.h"
#include "zrtransfertext.h"
#include "tbqcommunicator.h"
#include "zrdatabasemanager.h"
#include "zrdesktop.h"
#include "zrtestenv.h"
#include "modaldriver.h"
#include "zrconstants.h"

#include <QAbstractButton>
#include <QAction>
#include <QDeadlineTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
using Emu = ZR240Emulator;

QString fileId()
{
    QString id;
    return ZRSyncIdFile::read(id) ? id : QStringLiteral("<none>");
}

QStringList verbsAndPaths(const QVector<ZR240HostMessage>& messages)
{
    QStringList out;
    for (const ZR240HostMessage& m : messages)
        out << m.verb() + QLatin1Char(' ') + m.path();
    return out;
}
} // namespace

class tst_ZRToolbar : public QObject
{
    Q_OBJECT

    ZRDeviceFixture m_device { ZRDeviceFixture::PrivateHome };
    ZRToolbar* m_toolbar = nullptr;
    ZRDatabaseManager* m_store = nullptr;
    ZRCommunicationManager* m = nullptr;

    Emu& emu() { return m_device.emu(); }

    int count(const QString& verb, const QString& pathPrefix, int from)
    {
        return emu()
            .hostMessagesMatching(
                [&](const ZR240HostMessage& msg) { return msg.verb() == verb && msg.path().startsWith(pathPrefix); },
                from)
            .size();
    }

    // Fills the factory cache with `rows` presets.
    void setFactoryCache(int rows)
    {
        QVERIFY(m_store->deletePresets(ZR::kRowTypeFactory));
        for (int slot = 0; slot < rows; ++slot)
            QVERIFY(m_store->insertPreset(ZR::kRowTypeFactory, slot, QStringLiteral("F%1").arg(slot),
                                          QStringLiteral("{}"), 0, 50));
    }

    // Waits for the user preset names of a sync (the end of every sync road). A
    // first sync reads 99 factory presets and 99 names: under the sanitizers, with
    // the other tests beside it, that alone has taken over 30 s.
    bool waitNamesLoaded(int expected, QSignalSpy& tree)
    {
        return QTest::qWaitFor([&] { return tree.size() >= expected; }, 90000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(ZRTest::registerBuiltResources());
        ZRSettings* settings = ZRSettings::getInstance();
        settings->m_bManualUpdate = true;
        settings->m_bAppManualUpdate = true;
        settings->writeSettings();
        m_store = ZRDatabaseManager::GetInstance();
        QVERIFY(m_store->openDatabase());
        QVERIFY(m_store->createTable(ZRDatabaseManager::E_TABLE_PRESETS, QString()));
        m = ZRCommunicationManager::getInstance();
        m_toolbar = new ZRToolbar(QStringLiteral("Toolbar"));
        gToolBar = m_toolbar;
        QSignalSpy tree(m, &ZRCommunicationManager::updateUserPresetTreeAfterSync);
        QVERIFY(!m_toolbar->isConnected());
        QVERIFY(m_device.start(m_toolbar));
        QVERIFY(m_toolbar->isConnected());
        QVERIFY(waitNamesLoaded(1, tree));
    }

    void cleanupTestCase()
    {
        m_device.stop();
        gToolBar = nullptr;
        delete m_toolbar;
        delete ZRCommunicationManager::m_pInstance;
        m_store->closeDatabase();
    }

    // The connection made by initTestCase was the first of the run.
    void firstConnectionAsksTheVersionOnce()
    {
        QSignalSpy tree(m, &ZRCommunicationManager::updateUserPresetTreeAfterSync);
        QVERIFY(!m_toolbar->waitBox());
        QVERIFY(!m_bIsStartUp);

        // Empty cache, no file: the factory presets are read, the device gets a new
        // id, the file takes it, and the names are read.
        const QStringList road = verbsAndPaths(emu().hostMessages());
        const QStringList expectedStart { "rp STATE", "rp VERSION", "sbs ", "rp system/SYNC" };
        QVERIFY2(road.mid(0, 4) == expectedStart, qPrintable(road.mid(0, 8).join(QStringLiteral(", "))));
        QCOMPARE(count("rc", "banks/factory/", 0), 99);
        QCOMPARE(count("sp", "system/SYNC", 0), 1);
        QCOMPARE(fileId(), QString::fromStdString(emu().deviceValue("system/SYNC").asString()));
        QCOMPARE(m_store->countPresets(ZR::kRowTypeFactory), 99);
        QCOMPARE(count("rp", "banks/user/", 0), 99);

        // A second connection in the same run goes from the state to the subscription.
        const int from = emu().hostMessageCount();
        emu().unplug();
        QTRY_VERIFY_WITH_TIMEOUT(!m_toolbar->isConnected(), 5000);
        QVERIFY(emu().replug());
        QVERIFY(waitNamesLoaded(1, tree));
        const QStringList again = verbsAndPaths(emu().hostMessagesMatching([](const ZR240HostMessage&) { return true; }, from));
        const QStringList expectedAgain { "rp STATE", "sbs ", "rp system/SYNC" };
        QVERIFY2(again.mid(0, 3) == expectedAgain, qPrintable(again.mid(0, 8).join(QStringLiteral(", "))));
        QCOMPARE(count("rp", "VERSION", from), 0);
        // Same id, complete cache: nothing read again, no new id.
        QCOMPARE(count("rc", "banks/factory/", from), 0);
        QCOMPARE(count("sp", "system/SYNC", from), 0);
    }

    void syncTable_data()
    {
        QTest::addColumn<bool>("idsAgree");
        QTest::addColumn<int>("cached");
        QTest::addColumn<bool>("newId");
        QTest::addColumn<bool>("factoryRead");
        // Another id: the cache may hold another bank's chains, which a factory row would draw.
        QTest::newRow("differ, complete") << false << 99 << true << true;
        QTest::newRow("differ, 98 cached") << false << 98 << true << true;
        QTest::newRow("agree in other case, complete") << true << 99 << false << false;
        QTest::newRow("agree, 98 cached") << true << 98 << true << true;
    }
    void syncTable()
    {
        QFETCH(bool, idsAgree);
        QFETCH(int, cached);
        QFETCH(bool, newId);
        QFETCH(bool, factoryRead);
        QSignalSpy tree(m, &ZRCommunicationManager::updateUserPresetTreeAfterSync);
        QSignalSpy userBank(m_toolbar, &ZRToolbar::userBankCleared);
        setFactoryCache(cached);
        const QString kept = QStringLiteral("0123456789abcdef0123456789abcdef");
        QVERIFY(ZRSyncIdFile::write(kept));
        emu().setSyncId(idsAgree ? kept.toUpper() : QStringLiteral("FEDCBA9876543210FEDCBA9876543210"));
        QVERIFY(m_store->insertPresetName(ZR::kRowTypeUser, 0, QStringLiteral("stale")));

        const int from = emu().hostMessageCount();
        m_toolbar->onSyncPresets(); // reads the file, then subscribes as a connection does
        QVERIFY(waitNamesLoaded(1, tree));
        QCOMPARE(count("sp", "system/SYNC", from), newId ? 1 : 0);
        QCOMPARE(count("rc", "banks/factory/", from), factoryRead ? 99 : 0);
        QCOMPARE(m_store->countPresets(ZR::kRowTypeFactory), 99);
        QCOMPARE(fileId(), newId ? QString::fromStdString(emu().deviceValue("system/SYNC").asString()) : kept);
        QCOMPARE(userBank.size(), idsAgree ? 0 : 1);
        if (!(idsAgree && cached < 99)) // the one road that keeps the user rows of this connection
            QCOMPARE(m_store->countPresets(ZR::kRowTypeUser), 0);
        QCOMPARE(count("rp", "banks/user/", from), 99);
    }

    // A subscription made again within the connection finds the id the device took
    // after its factory presets were read: the cache is its own, nothing is read again.
    void subscriptionAgainKeepsTheFactoryPresetsOfThisConnection()
    {
        QSignalSpy tree(m, &ZRCommunicationManager::updateUserPresetTreeAfterSync);
        setFactoryCache(99);
        emu().setSyncId(QStringLiteral("FEDCBA9876543210FEDCBA9876543210"));
        QVERIFY(ZRSyncIdFile::write(QStringLiteral("0123456789ABCDEF0123456789ABCDEF")));
        int from = emu().hostMessageCount();
        m_toolbar->onSyncPresets();
        QVERIFY(waitNamesLoaded(1, tree));
        QCOMPARE(count("rc", "banks/factory/", from), 99);

        from = emu().hostMessageCount();
        m->subscribeToDevice();
        QVERIFY(waitNamesLoaded(2, tree));
        QCOMPARE(count("rc", "banks/factory/", from), 0);
        QCOMPARE(count("sp", "system/SYNC", from), 1);
        QCOMPARE(fileId(), QString::fromStdString(emu().deviceValue("system/SYNC").asString()));
    }

    void missingDeviceIdCountsAsDifferent()
    {
        QSignalSpy tree(m, &ZRCommunicationManager::updateUserPresetTreeAfterSync);
        setFactoryCache(99);
        QVERIFY(ZRSyncIdFile::write(QString()));
        emu().addFault({ ZR240Fault::Refuse, "rp", "system/SYNC", 0, 1 }); // no id to compare
        const int from = emu().hostMessageCount();
        m_toolbar->onSyncPresets();
        QVERIFY(waitNamesLoaded(1, tree));
        QCOMPARE(count("sp", "system/SYNC", from), 1);
        QCOMPARE(fileId().size(), 32);
    }

    void unplugDuringTheFactoryReadThenReplug()
    {
        QSignalSpy tree(m, &ZRCommunicationManager::updateUserPresetTreeAfterSync);
        setFactoryCache(0);
        emu().addFault({ ZR240Fault::Delay, "rc", "banks/factory/*", 20, -1 });
        const int from = emu().hostMessageCount();
        m_toolbar->onSyncPresets();
        QTRY_VERIFY_WITH_TIMEOUT(count("rc", "banks/factory/", from) >= 30, 10000);
        emu().unplug();
        QTRY_VERIFY_WITH_TIMEOUT(!m_toolbar->isConnected(), 5000);
        QVERIFY(m_store->countPresets(ZR::kRowTypeFactory) < 99);
        emu().clearFaults();
        QVERIFY(emu().replug());
        QVERIFY(waitNamesLoaded(1, tree));
        QCOMPARE(m_store->countPresets(ZR::kRowTypeFactory), 99);
        QCOMPARE(fileId(), QString::fromStdString(emu().deviceValue("system/SYNC").asString()));
    }

    void replugWhileTheWindowIsBusyRunsOneChain_data()
    {
        QTest::addColumn<bool>("duringFactoryRead");
        QTest::addColumn<QStringList>("expectedStart");
        QTest::newRow("subscription answered") << false << QStringList { "rp STATE", "sbs ", "rp system/SYNC" };
        QTest::newRow("factory preset answered")
            << true << QStringList { "rp STATE", "sbs ", "rp system/SYNC", "rc banks/factory/0" };
    }

    void replugWhileTheWindowIsBusyRunsOneChain()
    {
        // The window's thread is held while the device goes and comes back, so that a
        // chain step's reply, the removal and the detection wait in its queue in that
        // order. The reply must not send the cut chain's next request on the new
        // connection: only the new connection's own chain speaks there.
        QFETCH(bool, duringFactoryRead);
        QFETCH(QStringList, expectedStart);
        QSignalSpy tree(m, &ZRCommunicationManager::updateUserPresetTreeAfterSync);
        const auto holdUntil = [](const std::function<bool()>& done) {
            QDeadlineTimer deadline(20000);
            while (!done() && !deadline.hasExpired())
                QThread::yieldCurrentThread(); // no events: the window's thread is busy
            return done();
        };
        const auto answered = [] { return TBQCommunicator::GetInstance()->NextTimeoutMs() < 0; };
        const int from = emu().hostMessageCount();
        if (duringFactoryRead) {
            setFactoryCache(0);
            emu().addFault({ ZR240Fault::Delay, "rc", "banks/factory/*", 20, -1 });
            m_toolbar->onSyncPresets();
            QTRY_VERIFY_WITH_TIMEOUT(count("rc", "banks/factory/", from) >= 30, 10000);
        } else {
            m_toolbar->onSyncPresets();
            QVERIFY(holdUntil([&] { return count("sbs", "", from) == 1; }));
        }
        QVERIFY(holdUntil(answered)); // the last reply is on its way to the window

        const quint64 session = ZRSerialCommunicationThread::isPortOpen.session();
        emu().unplug();
        QVERIFY(holdUntil([] { return !ZRSerialCommunicationThread::isPortOpen; }));
        emu().clearFaults();
        QVERIFY(emu().replug());
        QVERIFY(holdUntil([session] {
            return ZRSerialCommunicationThread::isPortOpen
                && ZRSerialCommunicationThread::isPortOpen.session() > session;
        }));
        const int replugged = emu().hostMessageCount();

        QVERIFY(waitNamesLoaded(1, tree));
        const QStringList road =
            verbsAndPaths(emu().hostMessagesMatching([](const ZR240HostMessage&) { return true; }, replugged));
        QVERIFY2(road.mid(0, expectedStart.size()) == expectedStart,
                 qPrintable(road.mid(0, 8).join(QStringLiteral(", "))));
        QCOMPARE(count("rp", "STATE", replugged), 1);
        QCOMPARE(count("sbs", "", replugged), 1);
        QCOMPARE(count("rp", "system/SYNC", replugged), 1);
        QCOMPARE(count("rc", "banks/factory/", replugged), duringFactoryRead ? 99 : 0);
        QCOMPARE(m_store->countPresets(ZR::kRowTypeFactory), 99);
        QCOMPARE(fileId(), QString::fromStdString(emu().deviceValue("system/SYNC").asString()));
    }

    void removalClearsTheWindow()
    {
        QSignalSpy cleared(m_toolbar, &ZRToolbar::windowCleared);
        QVERIFY(m_store->insertPresetName(ZR::kRowTypeUser, 3, QStringLiteral("cached")));
        QVERIFY(m_toolbar->isConnected());
        const QList<QAction*> actions = m_toolbar->actions();
        auto action = [&](const QString& text) {
            for (QAction* a : actions)
                if (a->text() == text)
                    return a;
            return static_cast<QAction*>(nullptr);
        };
        QVERIFY(action("&Backup")->isEnabled());
        emu().unplug();
        QTRY_COMPARE_WITH_TIMEOUT(cleared.size(), 1, 5000);
        QVERIFY(!m_toolbar->isConnected());
        QVERIFY(!action("&Backup")->isEnabled());
        QVERIFY(!action("&Restore")->isEnabled());
        QVERIFY(m_toolbar->syncId().isEmpty());
        QCOMPARE(m_store->countPresets(ZR::kRowTypeUser), 0);
        bool disconnected = false;
        for (QLabel* label : m_toolbar->findChildren<QLabel*>())
            disconnected |= label->text() == QLatin1String("Disconnected");
        QVERIFY(disconnected);

        // The User tab chosen while no device is there clears the views; the Factory tab does not.
        m_toolbar->onTabSelectionChanged(3);
        m_toolbar->onTabSelectionChanged(1);
        QCOMPARE(cleared.size(), 2);
        QSignalSpy tree(m, &ZRCommunicationManager::updateUserPresetTreeAfterSync);
        QVERIFY(emu().replug());
        QVERIFY(waitNamesLoaded(1, tree));
    }

    void removalWhileWaitingForTheStateDropsTheWaitBoxEvenIfTheDatabaseFails()
    {
        QSignalSpy tree(m, &ZRCommunicationManager::updateUserPresetTreeAfterSync);
        emu().unplug();
        QTRY_VERIFY_WITH_TIMEOUT(!m_toolbar->isConnected(), 5000);
        emu().addFault({ ZR240Fault::NoAnswer, "rp", "STATE", 0, -1 });
        const int from = emu().hostMessageCount();
        QVERIFY(emu().replug());
        QTRY_VERIFY_WITH_TIMEOUT(m_toolbar->isConnected(), 8000);
        QVERIFY(m_toolbar->waitBox());
        QVERIFY(m_toolbar->waitBox()->isVisible());
        // The read is repeated every 2 s while the device stays silent.
        QTRY_VERIFY_WITH_TIMEOUT(count("rp", "STATE", from) >= 2, 8000);
        // The database fails too: the removal logs it and still clears everything.
        QSignalSpy cleared(m_toolbar, &ZRToolbar::windowCleared);
        m_store->closeDatabase();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("SqlError")));
        emu().unplug();
        QTRY_VERIFY_WITH_TIMEOUT(!m_toolbar->isConnected(), 5000);
        QVERIFY(!m_toolbar->waitBox());
        QCOMPARE(cleared.size(), 1);
        QVERIFY(m_store->openDatabase());
        emu().clearFaults();
        QVERIFY(emu().replug());
        QVERIFY(waitNamesLoaded(1, tree));
    }

    // A previous run ended in the middle of writing a message and the device kept its
    // first frames: it reads the next run's requests as their continuation and answers
    // none. The program lets it close the message, as one it refuses, and asks again;
    // a message no closing can end leaves the device to be plugged in again, and the
    // user is told so before 30 s are out.
    void halfMessageLeftOnTheDevice_data()
    {
        QTest::addColumn<QByteArray>("half");
        QTest::addColumn<bool>("reachesThePresets");
        const QByteArray store = "[\"ssc\",7000,\"banks/user\",{\"12\":{\"FACTMODIFY\":0,\"PRS LEVL\":60,";
        QTest::newRow("cut outside a quoted name") << store + "\"fxc\":{\"0\":{\"ENABLE\":1," << true;
        QTest::newRow("cut inside a quoted name") << store + "\"name\":\"Cut [in" << true;
        QTest::newRow("cut inside a firmware block") << QByteArray("[\"wf\",7000,0,100000,\"") + QByteArray(300, 'b')
                                                     << false;
    }
    void halfMessageLeftOnTheDevice()
    {
        QFETCH(QByteArray, half);
        QFETCH(bool, reachesThePresets);
        const QString tell = QStringLiteral("The device does not answer. Please unplug the device and plug it in again.");
        QSignalSpy tree(m, &ZRCommunicationManager::updateUserPresetTreeAfterSync);
        const Json::Value slot = emu().deviceValue("banks/user/12");
        const int from = emu().hostMessageCount();
        emu().holdHostText(half);
        // The program starts again on the same port.
        if (!reachesThePresets)
            QTest::ignoreMessage(QtWarningMsg, "The device answered no state read since its detection");
        m_toolbar->onDeviceDetected();
        QPointer<QMessageBox> box = m_toolbar->waitBox();
        QVERIFY(box);
        if (reachesThePresets) {
            bool told = false;
            QVERIFY(QTest::qWaitFor([&] {
                told = told || (box && box->text() == tell);
                return !box;
            }, 30000));
            QVERIFY(!told);
            QVERIFY(waitNamesLoaded(1, tree));
            // The cut message ended once, as one the device could not read: nothing was stored.
            const auto stores = emu().hostMessagesMatching(
                [](const ZR240HostMessage& msg) { return msg.raw.startsWith("[\"ssc\",7000,"); }, from);
            QCOMPARE(stores.size(), 1);
            QVERIFY(stores.first().garbled);
        } else {
            // The user puts the waiting box away: the tell brings it back.
            QVERIFY(QTest::qWaitForWindowExposed(box));
            QTRY_VERIFY(!box->buttons().isEmpty());
            QAbstractButton* ok = box->buttons().first();
            QTest::mouseClick(box->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                              ok->mapTo(box, ok->rect().center()));
            QTRY_VERIFY(!box->isVisible());
            QTRY_VERIFY_WITH_TIMEOUT(box && box->text() == tell, 30000);
            QVERIFY(box->isVisible());
            emu().unplug();
            QTRY_VERIFY_WITH_TIMEOUT(!m_toolbar->isConnected(), 5000);
            QVERIFY(!box);
            QVERIFY(emu().replug());
            QVERIFY(waitNamesLoaded(1, tree));
        }
        QVERIFY(emu().deviceValue("banks/user/12") == slot);
    }

    void updateModeSendsTheUserToThePreferences()
    {
        QSignalSpy tree(m, &ZRCommunicationManager::updateUserPresetTreeAfterSync);
        emu().unplug();
        QTRY_VERIFY_WITH_TIMEOUT(!m_toolbar->isConnected(), 5000);
        emu().setState(1);
        const int from = emu().hostMessageCount();
        // The warning is modal: answer it, then close the Preferences dialog it opens.
        bool warned = false;
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box && box->text().startsWith(QLatin1String("Device does not have updated Firmware"))) {
                warned = true;
                emu().setState(0); // as after an update made from the Preferences
                box->accept();
            } else if (auto* prefs = m_toolbar->findChild<ZRSettingsDialog*>()) {
                prefs->reject();
            }
        });
        closer.start(50);
        QVERIFY(emu().replug());
        QTRY_VERIFY_WITH_TIMEOUT(count("sbs", "", from) == 1, 10000);
        closer.stop();
        QVERIFY(warned);
        QCOMPARE(g_fwVersion, QStringLiteral("0"));
        QCOMPARE(count("rp", "VERSION", from), 0);
        QVERIFY(waitNamesLoaded(1, tree));
    }

    void refusedVersionStillReachesTheSubscription()
    {
        QSignalSpy tree(m, &ZRCommunicationManager::updateUserPresetTreeAfterSync);
        emu().unplug();
        QTRY_VERIFY_WITH_TIMEOUT(!m_toolbar->isConnected(), 5000);
        m_bIsStartUp = true; // as if the first road of the run had never ended
        emu().addFault({ ZR240Fault::Refuse, "rp", "VERSION", 0, 1 });
        int from = emu().hostMessageCount();
        QVERIFY(emu().replug());
        QVERIFY(waitNamesLoaded(1, tree));
        QCOMPARE(verbsAndPaths(emu().hostMessagesMatching([](const ZR240HostMessage&) { return true; }, from)).mid(0, 3),
                 (QStringList { "rp STATE", "rp VERSION", "sbs " }));
        QVERIFY(!m_bIsStartUp);

        // The version is still unknown, so the next connection asks for it again.
        emu().unplug();
        QTRY_VERIFY_WITH_TIMEOUT(!m_toolbar->isConnected(), 5000);
        from = emu().hostMessageCount();
        QVERIFY(emu().replug());
        QVERIFY(waitNamesLoaded(2, tree));
        QCOMPARE(count("rp", "VERSION", from), 1);
    }

    void monthlyCheckNotDueEndsTheRoadWithOneSubscription()
    {
        ZRSettings* settings = ZRSettings::getInstance();
        settings->m_bManualUpdate = false;
        settings->m_bMonthlyUpdate = true;
        const QDateTime lastCheck = QDateTime::currentDateTime().addDays(-29);
        settings->m_dtLastCheckedDate = lastCheck;
        settings->writeSettings();
        m_bIsStartUp = true;
        int from = emu().hostMessageCount();
        m_toolbar->onFirmwareVersionInfoReceived(QString());
        QVERIFY(!m_bIsStartUp);
        QTRY_COMPARE(count("sbs", "", from), 1);
        settings->readSettings();
        QCOMPARE(settings->m_dtLastCheckedDate.date(), lastCheck.date()); // not stamped: no check ran

        // A check reported twice ends the road once.
        m_bIsStartUp = true;
        from = emu().hostMessageCount();
        m_toolbar->onApplicationUpdateComplete();
        m_toolbar->onApplicationUpdateComplete();
        QSignalSpy tree(m, &ZRCommunicationManager::updateUserPresetTreeAfterSync);
        QTest::qWait(300);
        QCOMPARE(count("sbs", "", from), 1);
        settings->m_bManualUpdate = true;
        settings->m_bMonthlyUpdate = false;
        settings->writeSettings();
        QVERIFY(waitNamesLoaded(1, tree)); // the later sync's names replace the earlier's
        QTRY_VERIFY_WITH_TIMEOUT(m->m_bIsReadyForNextRequest, 10000);
    }

    // A backup that is not whole, an empty one, one holding a number of the wrong
    // type and what is no regular file (a named pipe would hold the window until
    // something wrote into it) are refused before
    // any cached preset is dropped or anything is sent, and the user is told.
    void restoreChecksTheFileBeforeDroppingAnything_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("98 records") << "short";
        QTest::newRow("empty") << "empty";
        QTest::newRow("named pipe") << "fifo";
        QTest::newRow("a level as text") << "typed";
    }
    void restoreChecksTheFileBeforeDroppingAnything()
    {
        QFETCH(QString, kind);
        QVERIFY(m_toolbar->isConnected());
        QTRY_VERIFY_WITH_TIMEOUT(!ZRTransferGate::instance()->isRunning(), 20000);
        QSignalSpy cleared(m_toolbar, &ZRToolbar::windowCleared);
        const QString path = m_device.homePath() + QLatin1Char('/') + kind + QStringLiteral(".zr240b");
        QFile::remove(path);
        if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else {
            QByteArray text;
            const int records = kind == QLatin1String("short") ? 98 : kind == QLatin1String("typed") ? 99 : 0;
            for (int slot = 0; slot < records; ++slot) {
                Json::Value preset = emu().userPreset(slot);
                if (kind == QLatin1String("typed") && slot == 5)
                    preset["PRS LEVL"] = "loud";
                text += ZRBackupFile::recordText(preset);
            }
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
        }
        // Should the restore open the pipe, a writer comes after a while and leaves
        // it at once: the open returns, and the test fails rather than hang.
        std::mutex lock;
        std::condition_variable done;
        bool returned = false;
        std::atomic<bool> rescued { false };
        const QByteArray pipePath = QFile::encodeName(path);
        std::thread rescuer([&]() {
            std::unique_lock<std::mutex> held(lock);
            if (done.wait_for(held, std::chrono::seconds(5), [&] { return returned; }))
                return;
            const int fd = ::open(pipePath.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                rescued = true;
                ::close(fd);
            }
        });
        QVERIFY(m_store->insertPresetName(ZR::kRowTypeUser, 3, QStringLiteral("kept")));
        const int from = emu().hostMessageCount();
        m_toolbar->startRestoreFrom(path);
        {
            std::lock_guard<std::mutex> held(lock);
            returned = true;
        }
        done.notify_all();
        rescuer.join();
        QVERIFY(!rescued);
        QCOMPARE(m_store->countPresets(ZR::kRowTypeUser), 1);
        QVERIFY(m_store->deletePresets(ZR::kRowTypeUser));
        QCOMPARE(cleared.size(), 0);
        QVERIFY(ZRMainWidget::getInstance()->m_pMessageBox);
        QVERIFY(ZRMainWidget::getInstance()->m_pMessageBox->isVisible());
        // Told with the reason on a line of its own, and that the device's presets stayed.
        const QStringList lines = ZRMainWidget::getInstance()->m_pMessageBox->text().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(0), QStringLiteral("Restoring presets failed."));
        QVERIFY2(lines.at(1).contains(QLatin1String(kind == QLatin1String("empty") ? "empty"
                                                    : kind == QLatin1String("short") ? "98 records"
                                                    : kind == QLatin1String("typed") ? "record 5"
                                                                                     : "")),
                 qPrintable(lines.at(1)));
        QCOMPARE(lines.at(2), QStringLiteral("The device's presets were not changed."));
        QCOMPARE(ZRMainWidget::getInstance()->m_pMessageBox->icon(), QMessageBox::Information);
        ZRMainWidget::getInstance()->m_pMessageBox->accept();
        QTest::qWait(200);
        QCOMPARE(count("ssc", "banks/user", from), 0);
    }

    // A backup whose temporary file cannot be made (a plain file where the Tmp
    // folder goes, a folder where the file goes) is told as a failed backup with
    // the reason: nothing is sent, no progress stays up, the gate stays idle, and
    // what was in the way is left as it was.
    void backupWithoutItsTemporaryFileIsTold_data()
    {
        QTest::addColumn<bool>("fileForTheFolder");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a file in the folder's place") << true << QStringLiteral("The temporary folder %1 cannot be made.");
        QTest::newRow("a folder in the file's place") << false << QStringLiteral("The temporary file %1 cannot be created: ");
    }
    void backupWithoutItsTemporaryFileIsTold()
    {
        QFETCH(bool, fileForTheFolder);
        QFETCH(QString, reason);
        QTRY_VERIFY_WITH_TIMEOUT(!ZRTransferGate::instance()->isRunning(), 20000);
        const QString tmp = ZRBackupRoad::tmpFolder();
        const QString chosen = m_device.homePath() + QStringLiteral("/Blocked.zr240b");
        const QString inTheWay = fileForTheFolder ? tmp : tmp + QStringLiteral("/Blocked.zr240b");
        QFile::remove(tmp); // what an earlier row may have left
        QVERIFY(ZROwnFolder::remove(tmp));
        if (fileForTheFolder) {
            QVERIFY(QDir().mkpath(QFileInfo(tmp).path()));
            QFile plain(tmp);
            QVERIFY(plain.open(QIODevice::WriteOnly));
            plain.write("not a folder");
        } else {
            QVERIFY(QDir().mkpath(inTheWay + QStringLiteral("/inside")));
        }

        ZRMainWidget* dock = ZRMainWidget::getInstance();
        if (dock->m_pMessageBox)
            dock->m_pMessageBox->accept();
        const int from = emu().hostMessageCount();
        m_toolbar->startBackupTo(chosen);
        QMessageBox* told = dock->m_pMessageBox;
        QVERIFY(told && told->isVisible());
        const QStringList lines = told->text().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0), QStringLiteral("Presets back up failed."));
        QVERIFY2(lines.at(1).startsWith(reason.arg(QDir::toNativeSeparators(inTheWay))), qPrintable(lines.at(1)));
        told->accept();
        QVERIFY(!dock->m_pBackupRestoreDialog);
        QVERIFY(!ZRTransferGate::instance()->isRunning());
        for (QAction* action : m_toolbar->actions())
            if (action->text() == QLatin1String("&Backup") || action->text() == QLatin1String("&Restore"))
                QVERIFY(action->isEnabled());
        QTest::qWait(200);
        QCOMPARE(count("rc", "banks/user/", from), 0);
        QVERIFY(!QFileInfo::exists(chosen));
        if (fileForTheFolder) {
            QCOMPARE(ZRTest::readFile(tmp), QByteArray("not a folder"));
            QVERIFY(QFile::remove(tmp));
        } else {
            QVERIFY(QFileInfo(inTheWay + QStringLiteral("/inside")).isDir());
            QVERIFY(ZROwnFolder::remove(tmp));
        }
    }

    void backupThenRestoreThroughTheToolbar()
    {
        // The connection roads of the tests before may still be reading the names:
        // a backup asked meanwhile is refused, which is not what this test is about.
        QTRY_VERIFY_WITH_TIMEOUT(!ZRTransferGate::instance()->isRunning(), 20000);
        QSignalSpy backedUp(m, &ZRCommunicationManager::updateBackUpProgressDialog);
        // A name with the extension in capitals keeps it; the temporary file gets ours.
        const QString chosen = m_device.homePath() + QStringLiteral("/Mine.ZR240B");
        m_toolbar->startBackupTo(chosen);
        QCOMPARE(g_backupFilePath, chosen);
        QCOMPARE(g_backupFilePath_Tmp, m_device.homePath() + QStringLiteral("/Klevaron/TarvoZudorirer/Tmp/Mine.ZR240B.zr240b"));
        QTRY_COMPARE_WITH_TIMEOUT(backedUp.size(), 99, 20000);
        QFile tmp(g_backupFilePath_Tmp);
        QVERIFY(tmp.open(QIODevice::ReadOnly));
        const QByteArray text = tmp.readAll();
        tmp.close();
        QList<ZRBackupFile::Record> records;
        QVERIFY(ZRBackupFile::parseBackup(text, records));

        QSignalSpy restored(m, &ZRCommunicationManager::updateRestoreProgressDialog);
        QSignalSpy cleared(m_toolbar, &ZRToolbar::windowCleared);
        // The rows as the window is cleared, before the restore sends its first write.
        int rowsAtClearing = -1;
        QObject listening;
        connect(m_toolbar, &ZRToolbar::windowCleared, &listening,
                [this, &rowsAtClearing] { rowsAtClearing = m_store->countPresets(ZR::kRowTypeUser); });
        QVERIFY(m_store->insertPresetName(ZR::kRowTypeUser, 3, QStringLiteral("dropped")));
        emu().setPresetName(true, 5, QStringLiteral("Changed"));
        m_toolbar->startRestoreFrom(g_backupFilePath_Tmp);
        QCOMPARE(cleared.size(), 1);
        QCOMPARE(rowsAtClearing, 0);
        QTRY_COMPARE_WITH_TIMEOUT(restored.size(), 99, 20000);
        QCOMPARE(emu().userPreset(5), records.at(5).preset);
        QTRY_VERIFY_WITH_TIMEOUT(!ZRTransferGate::instance()->isRunning(), 20000);
        QCOMPARE(m_store->countPresets(ZR::kRowTypeUser), 99);
    }

    // A second backup asked while one runs is refused by the gate and changes
    // nothing of the running one: the first ends in the file chosen for it.
    void aRefusedSecondBackupLeavesTheFirstItsFile()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!ZRTransferGate::instance()->isRunning(), 20000);
        QSignalSpy finished(m->backupTransfer(), &ZRBackupTransfer::finished);
        const QString first = m_device.homePath() + QStringLiteral("/First.zr240b");
        const QString second = m_device.homePath() + QStringLiteral("/Second.zr240b");
        m_toolbar->startBackupTo(first);
        QCOMPARE(ZRTransferGate::instance()->running(), ZRTransferGate::Kind::Backup);
        m_toolbar->startBackupTo(second);
        QMessageBox* told = ZRMainWidget::getInstance()->m_pMessageBox;
        QVERIFY(told && told->isVisible());
        QCOMPARE(told->text(), ZRTransferText::busyText(ZRTransferGate::Kind::Backup));
        told->accept();
        QCOMPARE(g_backupFilePath, first);

        // The first's end, as the main window takes it: its file is moved into place.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
        QString error;
        QVERIFY2(ZRBackupRoad::finish(&error), qPrintable(error));
        QList<ZRBackupFile::Record> records;
        QVERIFY(ZRBackupFile::parseBackup(ZRTest::readFile(first), records));
        QCOMPARE(records.size(), 99);
        QVERIFY(!QFile::exists(second));
    }

    // A preset without a level or FACTMODIFY restores, and its row keeps them
    // unknown (-1), never a made-up 0; the others keep what their records say.
    void restoreKeepsMissingNumbersUnknown()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!ZRTransferGate::instance()->isRunning(), 20000);
        QList<Json::Value> presets;
        for (int slot = 0; slot < ZR::kPresetSlotCount; ++slot)
            presets << emu().userPreset(slot);
        presets[0].removeMember("PRS LEVL");
        presets[1].removeMember("FACTMODIFY");
        presets[2].removeMember("PRS LEVL");
        presets[2].removeMember("FACTMODIFY");
        QVERIFY(presets[3]["PRS LEVL"].isInt() && presets[3]["FACTMODIFY"].isInt());
        QByteArray text;
        for (const Json::Value& preset : qAsConst(presets))
            text += ZRBackupFile::recordText(preset);
        const QString path = m_device.homePath() + QStringLiteral("/unknowns.zr240b");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();

        QSignalSpy restored(m, &ZRCommunicationManager::updateRestoreProgressDialog);
        m_toolbar->startRestoreFrom(path);
        QTRY_COMPARE_WITH_TIMEOUT(restored.size(), ZR::kPresetSlotCount, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!ZRTransferGate::instance()->isRunning(), 20000);
        QCOMPARE(m_store->countPresets(ZR::kRowTypeUser), ZR::kPresetSlotCount);

        QSqlQuery rows(m_store->database());
        QVERIFY(rows.exec(QStringLiteral("SELECT presetindex, factmodify, presetvolume FROM presets WHERE type = %1 "
                                         "AND presetindex < 4 ORDER BY presetindex")
                              .arg(ZR::kRowTypeUser)));
        const auto number = [&](const Json::Value& preset, const char* key) {
            return preset.isMember(key) ? preset[key].asInt() : -1;
        };
        for (int slot = 0; slot < 4; ++slot) {
            QVERIFY(rows.next());
            QCOMPARE(rows.value(0).toInt(), slot);
            QCOMPARE(rows.value(1).toInt(), number(presets.at(slot), "FACTMODIFY"));
            QCOMPARE(rows.value(2).toInt(), number(presets.at(slot), "PRS LEVL"));
        }
        QCOMPARE(emu().userPreset(2), presets.at(2)); // sent as it was
    }

    // Help hands the manual's address to the opener; when nothing opened it (no
    // browser), the user is told so with the address, in a box that Return answers.
    void helpOpensTheManualThroughTheOpener_data()
    {
        QTest::addColumn<bool>("opens");
        QTest::newRow("opened") << true;
        QTest::newRow("nothing opened it") << false;
    }
    void helpOpensTheManualThroughTheOpener()
    {
        QFETCH(bool, opens);
        QList<QUrl> opened;
        ZRDesktop::setHandler([&](const QUrl& url) {
            opened << url;
            return opens;
        });
        QStringList told;
        ModalDriver driver;
        driver.keyOnBox(Qt::Key_Return, Qt::NoModifier, [&](QMessageBox* box) { told << box->text(); });
        m_toolbar->showUserManual(); // returns once its box, if any, was answered
        ZRDesktop::setHandler(nullptr);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.at(0).scheme(), QStringLiteral("https"));
        if (opens) {
            QVERIFY(told.isEmpty());
        } else {
            QVERIFY(driver.finished());
            QCOMPARE(told, QStringList { QStringLiteral("The help page could not be opened. Please open %1 in a web "
                                                        "browser.").arg(opened.at(0).toDisplayString()) });
        }
    }
};

QTEST_MAIN(tst_ZRToolbar)
#include "tst_zrtoolbar.moc"
