// The two roads of a firmware image into the emulated device: downloaded from
// the update server after an offer, and chosen as a file from the Preferences
// dialog. Every exit of the file road leaves the update flags clear.
// Not run under ThreadSanitizer: the downloads bring up Qt Network's own threads
// (D-Bus, bearer, HTTP), whose exchanges with Qt code on the GUI thread go
// through Qt's uninstrumented locks and read as races. Our threaded part of
// these roads, the flasher over the serial thread, runs under it in tst_tbqupdater.
// ctest-timeout: 300
// ctest-labels: gui
#include "zrcommunicationmanager.h"
#include "zrmainwidget.h"
#include "zrmainwindow.h"
#include "zrsettings.h"
#include "zrsettingsdialog.h"
#include "zrtoolbar.h"
#include "zrshellglobals.h"
#include "firmwareupdate.h"
#include "zrupdateprompts.h"
#include "zrbackuproad.h"
#include "localhttpserver.h"
#include "modaldriver.h"
#include "tbqcommunicator.h"
#include "tbqupdater.h"
#include "zr240emulator.h"
#include "zrconstants.h"
#include "zrdevicefixture.h"
#include "zrtestenv.h"
#include "zrcommconstants.h"
#include "zrdatabasemanager.h"
#include "zrshellwiring.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
QByteArray word(quint32 v)
{
    const char b[4] = { char(v >> 24), char(v >> 16), char(v >> 8), char(v) };
    return QByteArray(b, 4);
}

QByteArray sectionBytes(int length, int seed)
{
    QByteArray data(length, 0);
    for (int i = 0; i < length; ++i)
        data[i] = char((i * 13 + seed) & 0xFF);
    return data;
}

QByteArray image(quint32 address, int length, int seed)
{
    return word(0x12345678) + word(address) + word(quint32(length)) + sectionBytes(length, seed);
}
// Reads every label of the progress dialog into `told` and presses its OK, once it offers one.
bool readProgressAndPressOk(QWidget* w, QString* told)
{
    if (!w->inherits("ProgressDialog"))
        return false;
    for (QPushButton* b : w->findChildren<QPushButton*>()) {
        if (b->isVisible() && b->text() == "OK") {
            for (QLabel* label : w->findChildren<QLabel*>())
                *told += label->text() + '\n';
            b->click();
            return true;
        }
    }
    return false;
}
} // namespace

class tst_FirmwareRoads : public QObject
{
    Q_OBJECT

    ZRDeviceFixture m_device { ZRDeviceFixture::PrivateHome };
    LocalHttpServer m_server;
    ZRMainWindow* m_pWindow = nullptr;
    // The flag's value before anything ran, as every run of the program starts.
    const bool m_bFlagAtProgramStart = m_bIsFactoryResetFromFWUpdate;
    ZRDatabaseManager* m_pStore = nullptr; // opened by the first test that syncs names

    int blocksSent() { return m_device.emu().hostMessagesMatching(ZR240Emulator::verbIs("wf")).size(); }

    void waitForFlasherIdle()
    {
        QTRY_COMPARE_WITH_TIMEOUT(TBQUpdater::instance()->state.load(), int(TBQUpdater::State_Done), 15000);
        // The progress of the run's last frames was posted before its end: it is read
        // now, not by the next road, where it would pass for that road's own 100 %.
        QCoreApplication::sendPostedEvents();
    }

    QString writeImageFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_device.homePath() + "/" + name;
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }

    // Offers firmware through a real check of a feed that lists `url` with `digest`.
    void offerFirmware(const QString& url, const QByteArray& digest)
    {
        m_server.serve("/updater/common/config/UpdateTargets.xml",
            "<r><Family Name=\"ZR\" FamilyID=\"0x5E\"><Product Name=\"ZR240\"><Revisions><Revision "
            "Version=\"9.0.0.0\" ImageUrl=\""
                + url.toUtf8() + "\" ImageSha256=\"" + digest + "\"/></Revisions></Product></Family></r>");
        QSignalSpy offers(CFirmwareUpdate::instance(), &CFirmwareUpdate::newVersions);
        QCoreApplication::postEvent(
            CFirmwareUpdate::instance(), new QEvent(QEvent::Type(CFirmwareUpdate::CheckFirmware)));
        QTRY_COMPARE(offers.count(), 1);
        QCOMPARE(offers.last().at(1).toString(), url);
    }

    // The window's toolbar, which carries the connection chain on; the program
    // builds it when the window is initialised, which these tests do not do.
    struct ChainToolbar
    {
        ZRToolbar toolbar { QStringLiteral("chain") };
        ChainToolbar() { gToolBar = &toolbar; }
        ~ChainToolbar() { gToolBar = nullptr; }
    };

    void clearFlags()
    {
        bIsFirmwareUpdateMode = false;
        bIsFirmwareUpdateFromFile = false;
        m_bIsFirmwareUpdateDone = false;
        bIsUpdatefailed = false;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(ZRTest::registerBuiltResources());
        QSettings settings(QString::fromLatin1(ZR::kOrganisation), QString::fromLatin1(ZR::kSettingsApplication));
        settings.setValue(QStringLiteral("Settings/UpdateServer"), m_server.url("/").toString());
        QVERIFY(m_device.plug());
        m_pWindow = new ZRMainWindow();
        // The pedal-board dock exists before the manager wires itself, as in the program.
        ZRMainWidget::getInstance(QString(), m_pWindow);
        ZRCommunicationManager::getInstance();
        // The layer is reset once: a reset at a later detection would drop the
        // callbacks of the flasher's requests that are still waiting for their time-out.
        QVERIFY(m_device.start(false));
        TBQCommunicator::GetInstance()->Reset();
        CFirmwareUpdate::instance();
    }

    void cleanupTestCase()
    {
        m_device.stop();
        if (m_pStore)
            m_pStore->closeDatabase();
    }

    void init()
    {
        g_fwVersion = QStringLiteral("01.00.00.00");
        bIsInUpdaterMode = false;
        m_bIsStartUp = false;
        clearFlags();
        ZREmu::DeviceOptions options = m_device.emu().deviceOptions();
        options.reenumerateOn.clear();
        m_device.emu().setDeviceOptions(options);
        TBQUpdater::instance()->setPauseMs(ZR::kUpdaterPauseMs);
        if (!m_device.emu().isPlugged()) { // a case left the device away
            QSignalSpy detected(m_device.thread(), &ZRSerialCommunicationThread::deviceDetected);
            QVERIFY(m_device.emu().replug());
            QVERIFY(detected.wait(10000));
            waitForFlasherIdle();
        }
        m_device.emu().setState(0);
        m_device.emu().clearLog();
        m_pWindow->setEnabled(true);
    }

    void downloadedImageIsCheckedThenWritten()
    {
        const QByteArray bytes = image(0x00300000, 6000, 3);
        m_server.serve("/fw/ZR240.KlvBin", bytes);
        const QString url = m_server.url("/fw/ZR240.KlvBin").toString();
        offerFirmware(url, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());

        // The texts around the pause before writing, and the event loop alive meanwhile.
        QElapsedTimer clock;
        clock.start();
        QList<QPair<QString, qint64>> texts;
        auto link = connect(CFirmwareUpdate::instance(), &CFirmwareUpdate::updateText, this, [&](QString t) {
            texts.append({ t, clock.elapsed() });
        });
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&]() { ++ticks; });
        ticker.start(100);

        const int writesBefore = m_device.emu().flashWrites().size();
        ModalDriver driver;
        driver.answer("Update").answer("Update");
        m_bIsFirmwareUpdateDone = false;
        ZRUpdatePrompts::onNewVersions(m_pWindow, "9.0.0.0", url, "", "");
        QVERIFY(driver.finished());
        disconnect(link);
        waitForFlasherIdle();

        QCOMPARE(texts.size(), 2);
        QCOMPARE(texts[0].first, QStringLiteral("Download finished."));
        QCOMPARE(texts[1].first, QStringLiteral("Updating firmware..."));
        QVERIFY(texts[1].second - texts[0].second >= 1900);
        QVERIFY2(ticks >= 15, "the event loop stood still during the pause");
        const QVector<ZREmu::FlashWrite> writes = m_device.emu().flashWrites().mid(writesBefore);
        QByteArray written;
        for (const ZREmu::FlashWrite& w : writes)
            written += w.data;
        QCOMPARE(written, sectionBytes(6000, 3));
        QCOMPARE(writes.first().address, qint64(0x00300000));
    }

    void imageFailingItsDigestIsNeverWritten()
    {
        const QByteArray bytes = image(0x00300000, 400, 4);
        m_server.serve("/fw/other.KlvBin", bytes);
        const QString url = m_server.url("/fw/other.KlvBin").toString();
        offerFirmware(url, QCryptographicHash::hash("another image", QCryptographicHash::Sha256).toHex());
        ModalDriver driver;
        driver.answer("Update").answer("Update").press("OK", "ProgressDialog");
        ZRUpdatePrompts::onNewVersions(m_pWindow, "9.0.0.0", url, "", "");
        QVERIFY(driver.finished());
        QTest::qWait(2500);
        QCOMPARE(blocksSent(), 0);
        QCOMPARE(m_device.emu().hostMessagesMatching(ZR240Emulator::verbAndPath("sp", "flash/ENTER BANK")).size(), 0);
    }

    // Every way an offer road ends carries the connection chain on exactly once:
    // the firmware road by firmwareUpdateCheckComplete, the application road by
    // applicationUpdateCheckComplete; the window is usable again either way.
    void everyOfferRoadEndGoesOnOnce_data()
    {
        QTest::addColumn<bool>("application");
        QTest::addColumn<QString>("served"); // "image", "missing" (404) or "other" (digest differs)
        QTest::addColumn<QStringList>("answers");
        QTest::newRow("firmware declined") << false << "image" << QStringList { "Cancel" };
        QTest::newRow("firmware erase warning cancelled") << false << "image" << QStringList { "Update", "Cancel" };
        QTest::newRow("firmware image not found") << false << "missing" << QStringList { "Update", "Update", "OK" };
        QTest::newRow("firmware digest refused") << false << "other" << QStringList { "Update", "Update", "OK" };
        QTest::newRow("application declined") << true << "image" << QStringList { "Cancel" };
        QTest::newRow("installer not found") << true << "missing" << QStringList { "Update", "OK" };
        QTest::newRow("installer digest refused") << true << "other" << QStringList { "Update", "OK" };
        QTest::newRow("installer not now") << true << "image" << QStringList { "Update", "No" };
        // Cancel pressed while the file trickles in.
        QTest::newRow("firmware download cancelled")
            << false << "slow" << QStringList { "Update", "Update", "Cancel download" };
        QTest::newRow("installer download cancelled") << true << "slow" << QStringList { "Update", "Cancel download" };
    }
    void everyOfferRoadEndGoesOnOnce()
    {
        QFETCH(bool, application);
        QFETCH(QString, served);
        QFETCH(QStringList, answers);
        const QByteArray bytes = image(0x00300000, 500, 9);
        const QString path = application ? "/app/Tarvo.dmg" : "/fw/road.KlvBin";
        const QString url = m_server.url(path).toString();
        if (served == "missing") {
            m_server.fail(path, 404);
        } else if (served == "slow") {
            LocalHttpServer::Answer slow { 200, bytes, {} };
            slow.chunk = 1;
            slow.everyMs = 100;
            m_server.serveAnswer(path, slow);
        } else
            m_server.serve(path, served == "other" ? QByteArray("not the listed image") : bytes);
        const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
        if (application) {
            g_appVersion = QStringLiteral("1.0.0");
            m_server.serve("/updater/common/config/UpdateTargets.xml",
                "<r><Family Name=\"ZR\" FamilyID=\"0x5E\"><Product Name=\"Tarvo\"><Revisions><Revision "
                "Version=\"2.0.0\" MacImageUrl=\""
                    + url.toUtf8() + "\" MacImageSha256=\"" + digest + "\"/></Revisions></Product></Family></r>");
            QSignalSpy offers(CFirmwareUpdate::instance(), &CFirmwareUpdate::newVersions);
            QCoreApplication::postEvent(
                CFirmwareUpdate::instance(), new QEvent(QEvent::Type(CFirmwareUpdate::CheckApplication)));
            QTRY_COMPARE(offers.count(), 1);
        } else {
            offerFirmware(url, digest);
        }

        QSignalSpy firmwareDone(m_pWindow, &ZRMainWindow::firmwareUpdateCheckComplete);
        QSignalSpy applicationDone(m_pWindow, &ZRMainWindow::applicationUpdateCheckComplete);
        auto install = connect(CFirmwareUpdate::instance(), &CFirmwareUpdate::appDownLoadFinished, this,
            [this](QString installer) { ZRUpdatePrompts::onAppDownLoadFinished(m_pWindow, installer); });
        ModalDriver driver;
        for (const QString& answer : answers) {
            if (answer == "OK")
                driver.press("OK", "ProgressDialog");
            else if (answer == "Cancel download")
                driver.click("Cancel", "ProgressDialog");
            else
                driver.answer(answer);
        }
        if (application)
            ZRUpdatePrompts::onNewVersions(m_pWindow, "", "", "2.0.0", url);
        else
            ZRUpdatePrompts::onNewVersions(m_pWindow, "9.0.0.0", url, "", "");
        QTRY_VERIFY_WITH_TIMEOUT(driver.finished(), 15000);
        QTRY_COMPARE(firmwareDone.count() + applicationDone.count(), 1);
        QTest::qWait(300); // nothing more follows
        disconnect(install);
        QCOMPARE(firmwareDone.count(), application ? 0 : 1);
        QCOMPARE(applicationDone.count(), application ? 1 : 0);
        QVERIFY(m_pWindow->isEnabled());
        QVERIFY(!bIsFirmwareUpdateMode);
        QCOMPARE(blocksSent(), 0);
        // Nothing but a whole installer kept for later stays in the road's download folder.
        const QString folder = CFirmwareUpdate::downloadDir() + (application ? "/AppImage" : "/FirmwareImage");
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), answers.last() == "No" ? 1 : 0);
    }

    // The device still in update mode after COMPLETE: the progress dialog closed at
    // 100 %, so the give-up is told in a box of its own; the window is usable again
    // and the chain goes on by asking the device's state.
    void flasherGivingUpAfterCompleteIsTold()
    {
        ZREmu::DeviceOptions options = m_device.emu().deviceOptions();
        options.statePollsAfterComplete = 1000000;
        m_device.emu().setDeviceOptions(options);
        ChainToolbar chain;
        TBQUpdater::instance()->setQuestionBudgetMs(1500);
        const QByteArray bytes = image(0x00300000, 3000, 6);
        m_server.serve("/fw/stuck.KlvBin", bytes);
        const QString url = m_server.url("/fw/stuck.KlvBin").toString();
        offerFirmware(url, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());

        const auto stateQuestions = [this]() {
            return m_device.emu().hostMessagesMatching(ZR240Emulator::verbAndPath("rp", "STATE")).size();
        };
        int questionsWhenTold = -1;
        ModalDriver driver;
        driver.answer("Update").answer("Update").then([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || box->text() != QStringLiteral("Firmware Update failed. Please try updating again."))
                return false;
            questionsWhenTold = stateQuestions();
            m_device.emu().setState(0); // the device recovers meanwhile
            box->button(QMessageBox::Ok)->click();
            return true;
        });
        ZRUpdatePrompts::onNewVersions(m_pWindow, "9.0.0.0", url, "", "");
        QTRY_VERIFY_WITH_TIMEOUT(driver.finished(), 30000);
        options.statePollsAfterComplete = 1;
        m_device.emu().setDeviceOptions(options);
        TBQUpdater::instance()->setQuestionBudgetMs(ZR::kUpdaterQuestionBudgetMs);

        QCOMPARE(TBQUpdater::instance()->state.load(), int(TBQUpdater::State_Done));
        QVERIFY(m_pWindow->isEnabled());
        QVERIFY(!bIsFirmwareUpdateMode && !bIsFirmwareUpdateFromFile);
        QTRY_VERIFY(stateQuestions() > questionsWhenTold);
    }

    // Check Now in Preferences opened while the device waits for firmware, the check
    // ending at its OK (the server unreachable): the waiting chain subscribes once,
    // and a SUBSCRIBE the device sends later is heard again.
    void checkNowInUpdateModeEndingAtOkGoesOn()
    {
        g_fwVersion = QStringLiteral("0");
        m_bIsFactoryResetFromFWUpdate = m_bFlagAtProgramStart;
        ChainToolbar chain;
        m_server.fail("/updater/common/config/UpdateTargets.xml", 404);
        const auto subscriptions
            = [this]() { return m_device.emu().hostMessagesMatching(ZR240Emulator::verbIs("sbs")).size(); };
        QPointer<ZRSettingsDialog> dialog = new ZRSettingsDialog(false);
        dialog->show();
        ModalDriver driver;
        driver.press("OK", "ProgressDialog");
        QTest::mouseClick(dialog->m_pFwCheckNowButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(driver.finished(), 15000);
        QTRY_COMPARE(subscriptions(), 1);
        QTest::qWait(300);
        QCOMPARE(subscriptions(), 1);
        QTRY_VERIFY(dialog.isNull());

        QSignalSpy again(ZRCommunicationManager::getInstance(), &ZRCommunicationManager::subscribeAndSyncPresets);
        Json::Value note(Json::arrayValue);
        note.append("np");
        note.append(0);
        note.append("SUBSCRIBE");
        note.append(1);
        ZRCommunicationManager::getInstance()->handleNotification(note);
        QCOMPARE(again.count(), 1);
    }

    // The start-up road from the device's version to the subscription, through the
    // real checks against the local server: the default "On Startup" policies check
    // firmware and then the application; a monthly firmware policy checks when the
    // last check is 30 days back or unknown, and not at 29 days.
    void startUpRoadUnderEachPolicy_data()
    {
        QTest::addColumn<bool>("monthly");
        QTest::addColumn<int>("daysBack"); // -1: no date
        QTest::addColumn<bool>("applicationOnStartup");
        QTest::addColumn<int>("feedReads");
        QTest::newRow("on startup, both") << false << 0 << true << 2;
        QTest::newRow("monthly, 30 days back") << true << 30 << false << 1;
        QTest::newRow("monthly, no date") << true << -1 << false << 1;
        QTest::newRow("monthly, 29 days back") << true << 29 << false << 0;
    }
    void startUpRoadUnderEachPolicy()
    {
        QFETCH(bool, monthly);
        QFETCH(int, daysBack);
        QFETCH(bool, applicationOnStartup);
        QFETCH(int, feedReads);
        ChainToolbar chain;
        // Nothing newer for either product.
        m_server.serve("/updater/common/config/UpdateTargets.xml",
            "<r><Family Name=\"ZR\" FamilyID=\"0x5E\"><Product Name=\"ZR240\"><Revisions><Revision "
            "Version=\"01.00.00.00\" ImageUrl=\"http://h/fw\"/></Revisions></Product><Product Name=\"Tarvo\">"
            "<Revisions><Revision Version=\"0.0.1\" MacImageUrl=\"http://h/app\"/></Revisions></Product>"
            "</Family></r>");
        ZRSettings* settings = ZRSettings::getInstance();
        const QDateTime lastCheck
            = daysBack < 0 ? QDateTime() : QDateTime::currentDateTime().addDays(-daysBack);
        settings->m_bManualUpdate = false;
        settings->m_bMonthlyUpdate = monthly;
        settings->m_dtLastCheckedDate = lastCheck;
        settings->m_bAppManualUpdate = !applicationOnStartup;
        settings->m_bAppMonthlyUpdate = false;
        settings->writeSettings();
        m_server.requests.clear();
        const int from = m_device.emu().hostMessageCount();
        m_bIsStartUp = true;

        chain.toolbar.onFirmwareVersionInfoReceived(g_fwVersion);
        QTRY_COMPARE_WITH_TIMEOUT(
            m_device.emu().hostMessagesMatching(ZR240Emulator::verbIs("sbs"), from).size(), 1, 15000);
        QTest::qWait(300); // nothing more follows
        QCOMPARE(m_device.emu().hostMessagesMatching(ZR240Emulator::verbIs("sbs"), from).size(), 1);
        QVERIFY(!m_bIsStartUp);
        QVERIFY(m_pWindow->isEnabled());
        int reads = 0;
        for (const QString& request : qAsConst(m_server.requests))
            reads += request.startsWith("/updater/common/config/UpdateTargets.xml");
        QCOMPARE(reads, feedReads);
        settings->readSettings();
        if (feedReads > 0)
            QCOMPARE(settings->m_dtLastCheckedDate.date(), QDate::currentDate());
        else
            QCOMPARE(settings->m_dtLastCheckedDate.date(), lastCheck.date());
        settings->m_bManualUpdate = true;
        settings->m_bAppManualUpdate = true;
        settings->writeSettings();
    }

    // Under every pair of update policies, once the connection chain has ended and
    // no firmware road runs, the device's SUBSCRIBE is heard: the program
    // subscribes again and reads the presets' names again.
    void subscribeIsHeardUnderEveryPolicy_data()
    {
        QTest::addColumn<int>("firmware"); // 0 on start-up, 1 monthly (not due), 2 never
        QTest::addColumn<int>("application");
        const char* const names[] = { "on start-up", "monthly", "never" };
        for (int firmware = 0; firmware < 3; ++firmware)
            for (int application = 0; application < 3; ++application)
                QTest::addRow("firmware %s, application %s", names[firmware], names[application])
                    << firmware << application;
    }
    void subscribeIsHeardUnderEveryPolicy()
    {
        QFETCH(int, firmware);
        QFETCH(int, application);
        m_bIsFactoryResetFromFWUpdate = m_bFlagAtProgramStart;
        if (!m_pStore)
            m_pStore = ZRTest::openStore();
        ZRDatabaseManager* store = m_pStore;
        QVERIFY(store);
        // A complete factory cache: the sync after the SUBSCRIBE reads the names only.
        if (store->countPresets(ZR::kRowTypeFactory) < ZR::kPresetSlotCount) {
            QVERIFY(store->deletePresets(ZR::kRowTypeFactory));
            for (int slot = 0; slot < ZR::kPresetSlotCount; ++slot)
                QVERIFY(store->insertPreset(ZR::kRowTypeFactory, slot, QStringLiteral("F%1").arg(slot),
                                            QStringLiteral("{}"), 0, 50));
        }
        ChainToolbar chain;
        ZRCommunicationManager* manager = ZRCommunicationManager::getInstance();
        manager->connectSignalsAndSlots();
        ZRShellWiring::wireToolbar(*manager, &chain.toolbar);
        m_server.serve("/updater/common/config/UpdateTargets.xml",
            "<r><Family Name=\"ZR\" FamilyID=\"0x5E\"><Product Name=\"ZR240\"><Revisions><Revision "
            "Version=\"01.00.00.00\" ImageUrl=\"http://h/fw\"/></Revisions></Product><Product Name=\"Tarvo\">"
            "<Revisions><Revision Version=\"0.0.1\" MacImageUrl=\"http://h/app\"/></Revisions></Product>"
            "</Family></r>");
        const QDateTime notDue = QDateTime::currentDateTime().addDays(-1);
        ZRSettings* settings = ZRSettings::getInstance();
        settings->m_bManualUpdate = firmware == 2;
        settings->m_bMonthlyUpdate = firmware == 1;
        settings->m_dtLastCheckedDate = notDue;
        settings->m_bAppManualUpdate = application == 2;
        settings->m_bAppMonthlyUpdate = application == 1;
        settings->m_dtAppLastCheckedDate = notDue;
        settings->writeSettings();
        const auto subscriptions = [this](int from) {
            return m_device.emu().hostMessagesMatching(ZR240Emulator::verbIs("sbs"), from).size();
        };
        QSignalSpy names(manager, &ZRCommunicationManager::updateUserPresetTreeAfterSync);
        int from = m_device.emu().hostMessageCount();
        m_bIsStartUp = true;
        chain.toolbar.onFirmwareVersionInfoReceived(g_fwVersion);
        QTRY_COMPARE_WITH_TIMEOUT(subscriptions(from), 1, 15000);
        QVERIFY(!m_bIsStartUp);
        QTRY_COMPARE_WITH_TIMEOUT(names.size(), 1, 30000);
        QVERIFY(m_device.settle(300));

        from = m_device.emu().hostMessageCount();
        m_device.emu().requestResubscribe();
        QTRY_COMPARE_WITH_TIMEOUT(subscriptions(from), 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(names.size(), 2, 30000);
        const auto nameReads = m_device.emu().hostMessagesMatching(
            [](const ZR240HostMessage& msg) {
                return msg.verb() == QLatin1String("rp") && msg.path().startsWith(QLatin1String("banks/user/"));
            },
            from);
        QCOMPARE(nameReads.size(), ZR::kPresetSlotCount);
        QVERIFY(m_device.settle(300));
        settings->m_bManualUpdate = true;
        settings->m_bMonthlyUpdate = false;
        settings->m_bAppManualUpdate = true;
        settings->m_bAppMonthlyUpdate = false;
        settings->writeSettings();
    }

    // The start-up firmware check whose feed trickles in: Cancel on its dialog, or
    // the pace bound (lowered here) with its word and OK, carries the chain on to
    // the subscription once, with the window usable and no part of the feed left.
    void startUpCheckCancelledOrStalledGoesOn_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("cancelled") << true;
        QTest::newRow("below the pace") << false;
    }
    void startUpCheckCancelledOrStalledGoesOn()
    {
        QFETCH(bool, cancel);
        ChainToolbar chain;
        LocalHttpServer::Answer slow { 200, QByteArray(2000, ' '), {} };
        slow.chunk = 1;
        slow.everyMs = 100;
        m_server.serveAnswer("/updater/common/config/UpdateTargets.xml", slow);
        QSettings stored(QString::fromLatin1(ZR::kOrganisation), QString::fromLatin1(ZR::kSettingsApplication));
        if (!cancel) {
            stored.setValue(QStringLiteral("Settings/DownloadMinimumRate"), 100);
            stored.setValue(QStringLiteral("Settings/DownloadRateWindow"), 1000);
            stored.sync();
        }
        ZRSettings* settings = ZRSettings::getInstance();
        settings->m_bManualUpdate = false;
        settings->m_bMonthlyUpdate = false;
        settings->m_bAppManualUpdate = true;
        settings->m_bAppMonthlyUpdate = false;
        settings->writeSettings();
        const int from = m_device.emu().hostMessageCount();
        m_bIsStartUp = true;

        QString told;
        ModalDriver driver;
        if (cancel) {
            driver.click("Cancel", "ProgressDialog");
        } else {
            driver.then([&told](QWidget* w) {
                if (!w->inherits("ProgressDialog"))
                    return false;
                for (QPushButton* b : w->findChildren<QPushButton*>()) {
                    if (b->isVisible() && b->text() == "OK") {
                        told = w->findChild<QLabel*>()->text();
                        b->click();
                        return true;
                    }
                }
                return false;
            });
        }
        chain.toolbar.onFirmwareVersionInfoReceived(g_fwVersion);
        QTRY_VERIFY_WITH_TIMEOUT(driver.finished(), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(
            m_device.emu().hostMessagesMatching(ZR240Emulator::verbIs("sbs"), from).size(), 1, 15000);
        QTest::qWait(300); // nothing more follows
        QCOMPARE(m_device.emu().hostMessagesMatching(ZR240Emulator::verbIs("sbs"), from).size(), 1);
        stored.remove(QStringLiteral("Settings/DownloadMinimumRate"));
        stored.remove(QStringLiteral("Settings/DownloadRateWindow"));
        stored.sync();
        settings->m_bManualUpdate = true;
        settings->writeSettings();
        if (!cancel)
            QCOMPARE(told, QStringLiteral("The update server stopped answering. Please try again later."));
        QVERIFY(!m_bIsStartUp);
        QVERIFY(m_pWindow->isEnabled());
        QVERIFY(QDir(CFirmwareUpdate::downloadDir() + "/UpdateTargets").entryList(QDir::Files).isEmpty());
    }

    // Check Now from Preferences, against the local server: the dialog tells the
    // outcome, its OK ends the road with the window usable and nothing sent on.
    void checkNowTellsTheOutcome_data()
    {
        QTest::addColumn<bool>("application");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QString>("told");
        const QString refused
            = QStringLiteral("The update server could not provide the file. Please try again later.");
        QTest::newRow("firmware up to date") << false << true << "Device firmware is up to date.";
        QTest::newRow("firmware, feed not found") << false << false << refused;
        QTest::newRow("application up to date") << true << true << "Application is up to date.";
        QTest::newRow("application, feed not found") << true << false << refused;
    }
    void checkNowTellsTheOutcome()
    {
        QFETCH(bool, application);
        QFETCH(bool, reachable);
        QFETCH(QString, told);
        ChainToolbar chain;
        const QString feedPath = "/updater/common/config/UpdateTargets.xml";
        if (reachable)
            m_server.serve(feedPath,
                "<r><Family Name=\"ZR\" FamilyID=\"0x5E\"><Product Name=\"ZR240\"><Revisions><Revision "
                "Version=\"01.00.00.00\" ImageUrl=\"http://h/fw\"/></Revisions></Product><Product "
                "Name=\"Tarvo\"><Revisions><Revision Version=\"0.0.1\" MacImageUrl=\"http://h/app\"/>"
                "</Revisions></Product></Family></r>");
        else
            m_server.fail(feedPath, 404);
        const int from = m_device.emu().hostMessageCount();
        QPointer<ZRSettingsDialog> dialog = new ZRSettingsDialog(false);
        dialog->show();
        QString shown;
        ModalDriver driver;
        driver.then([&shown](QWidget* w) { return readProgressAndPressOk(w, &shown); });
        QTest::mouseClick(application ? dialog->m_pAppCheckNowButton : dialog->m_pFwCheckNowButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(driver.finished(), 15000);
        QVERIFY2(shown.contains(told), qPrintable(shown));
        QTRY_VERIFY(dialog.isNull());
        QVERIFY(m_pWindow->isEnabled());
        QVERIFY(!bIsFirmwareUpdateMode);
        QTest::qWait(300);
        QCOMPARE(m_device.emu().hostMessagesMatching(ZR240Emulator::verbIs("sbs"), from).size(), 0);
    }

    // Spare bytes after the last section are ignored: the image is written all the same.
    void imageFileFromPreferences_data()
    {
        QTest::addColumn<int>("spare");
        QTest::newRow("sections to the end") << 0;
        QTest::newRow("5 spare bytes") << 5;
    }
    void imageFileFromPreferences()
    {
        QFETCH(int, spare);
        const QString path = writeImageFile("local.KlvBin", image(0x00400000, 9000, 5) + QByteArray(spare, '\x5A'));
        ZRSettings::getInstance()->m_dtLastCheckedDate = QDateTime();
        ZRSettings::getInstance()->writeSettings();
        QPointer<ZRSettingsDialog> dialog = new ZRSettingsDialog(false);
        dialog->show();
        ModalDriver driver;
        driver.answer("Update").chooseFile(path);
        const int writesBefore = m_device.emu().flashWrites().size();
        const int completesBefore = m_device.emu().flashCompleteCount();
        QTest::mouseClick(dialog->m_pFwCheckNowButton, Qt::LeftButton, Qt::ControlModifier);
        QVERIFY(driver.finished());
        waitForFlasherIdle();
        QByteArray written;
        for (const ZREmu::FlashWrite& w : m_device.emu().flashWrites().mid(writesBefore))
            if (w.address >= 0x00400000 && w.address < 0x00400000 + 9000)
                written += w.data;
        QCOMPARE(written, sectionBytes(9000, 5));
        QCOMPARE(m_device.emu().flashCompleteCount(), completesBefore + 1);
        QVERIFY(ZRSettings::getInstance()->m_dtLastCheckedDate.isValid());
        QTRY_VERIFY(dialog.isNull());
    }

    void fileRoadExitsClearTheFlags_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("cancel at the warning") << QStringList { "box:Cancel" };
        QTest::newRow("no image chosen") << QStringList { "box:Update", "file:" };
        QTest::newRow("no backup file chosen") << QStringList { "box:Backup", "file:" };
        QTest::newRow("damaged image") << QStringList { "box:Update", "file:damaged", "box:OK" };
    }
    void fileRoadExitsClearTheFlags()
    {
        QFETCH(QStringList, steps);
        const QString damaged = writeImageFile("damaged.KlvBin", word(1) + word(0) + word(100));
        QSignalSpy declined(m_pWindow, &ZRMainWindow::firmwareUpdateCheckComplete);
        QPointer<ZRSettingsDialog> dialog = new ZRSettingsDialog(false);
        dialog->show();
        ModalDriver driver;
        for (const QString& step : steps) {
            if (step.startsWith("box:"))
                driver.answer(step.mid(4));
            else
                driver.chooseFile(step == "file:damaged" ? damaged : QString());
        }
        QTest::mouseClick(dialog->m_pFwCheckNowButton, Qt::LeftButton, Qt::ControlModifier);
        QVERIFY(driver.finished());
        QVERIFY(!bIsFirmwareUpdateMode);
        QVERIFY(!bIsFirmwareUpdateFromFile);
        QCOMPARE(declined.count(), 1);
        QCOMPARE(blocksSent(), 0);
        QTRY_VERIFY(dialog.isNull());
    }

    void backupThenImageFile()
    {
        const QString path = writeImageFile("after-backup.KlvBin", image(0x00500000, 2000, 7));
        const QString backup = m_device.homePath() + "/Backups/before-update.zr240b";
        QDir().mkpath(m_device.homePath() + "/Backups");
        QPointer<ZRSettingsDialog> dialog = new ZRSettingsDialog(false);
        dialog->show();
        ModalDriver driver;
        driver.answer("Backup").chooseFile(backup).answer("Update").chooseFile(path);
        const int writesBefore = m_device.emu().flashWrites().size();
        QTest::mouseClick(dialog->m_pFwCheckNowButton, Qt::LeftButton, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(driver.finished(), 60000);
        QCOMPARE(driver.texts.at(1), QStringLiteral("Do you want to update firmware now?"));
        waitForFlasherIdle();
        QVERIFY(QFileInfo(backup).size() > 0);
        QVERIFY(!QDir(ZRBackupRoad::tmpFolder()).exists());
        QByteArray written;
        for (const ZREmu::FlashWrite& w : m_device.emu().flashWrites().mid(writesBefore))
            written += w.data;
        QCOMPARE(written, sectionBytes(2000, 7));
    }

    void failedBackupEndsTheRoad()
    {
        m_device.emu().addFault({ ZR240Fault::Refuse, "rc", "banks/user/*", 0, -1 });
        QSignalSpy declined(m_pWindow, &ZRMainWindow::firmwareUpdateCheckComplete);
        QPointer<ZRSettingsDialog> dialog = new ZRSettingsDialog(false);
        dialog->show();
        ModalDriver driver;
        driver.answer("Backup").chooseFile(m_device.homePath() + "/Backups/refused.zr240b");
        QTest::mouseClick(dialog->m_pFwCheckNowButton, Qt::LeftButton, Qt::ControlModifier);
        QVERIFY(driver.finished());
        QTRY_COMPARE_WITH_TIMEOUT(declined.count(), 1, 30000);
        QVERIFY(!bIsFirmwareUpdateMode && !bIsFirmwareUpdateFromFile);
        m_device.emu().clearFaults();
        // Whatever box the failure left open goes away.
        const auto widgets = QApplication::topLevelWidgets();
        for (QWidget* w : widgets)
            if (auto* box = qobject_cast<QMessageBox*>(w))
                box->close();
    }

    // Unplugged while a local image is written: a failure, told, with the flags cleared.
    void unplugDuringALocalWriteIsAFailure()
    {
        const QString path = writeImageFile("unplugged.KlvBin", image(0x00600000, 60000, 11));
        QPointer<ZRSettingsDialog> dialog = new ZRSettingsDialog(false);
        dialog->show();
        QString told;
        ModalDriver driver;
        driver.answer("Update").chooseFile(path).then([&told](QWidget* w) {
            return readProgressAndPressOk(w, &told);
        });
        // The device goes away once a few blocks are written.
        bool unplugged = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&]() {
            if (!unplugged && blocksSent() >= 3) {
                unplugged = true;
                m_device.emu().unplug();
            }
        });
        watch.start(10);
        QTest::mouseClick(dialog->m_pFwCheckNowButton, Qt::LeftButton, Qt::ControlModifier);
        QVERIFY(driver.finished());
        QVERIFY(unplugged);
        QVERIFY(!bIsFirmwareUpdateMode);
        QVERIFY(!bIsFirmwareUpdateFromFile);
        QVERIFY2(told.contains("isconnect"), qPrintable(told));
        QVERIFY(m_pWindow->isEnabled());
        QTRY_VERIFY(dialog.isNull());
        QSignalSpy detected(m_device.thread(), &ZRSerialCommunicationThread::deviceDetected);
        QVERIFY(m_device.emu().replug());
        QVERIFY(detected.wait(10000));
        waitForFlasherIdle();
    }

    // The device re-enumerates on ENTER BANK or COMPLETE while an image is written. Cut
    // before COMPLETE (the pause after it made long, so that a device back soon is back
    // before it ends): the dialog tells the failure in words that name it, and keeps it
    // until OK, also once the device is back, on the download road too, where the
    // device's return hides the dialog otherwise. After COMPLETE the write is complete:
    // the dialog closes on it, the date is stamped. The image has spare bytes, so its
    // last block does not make 100 %.
    void reenumerationDuringAWrite_data()
    {
        QTest::addColumn<bool>("download");
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("back");
        QTest::newRow("file, ENTER BANK, back quickly") << false << "flash/ENTER BANK" << true;
        QTest::newRow("file, ENTER BANK, not back") << false << "flash/ENTER BANK" << false;
        QTest::newRow("file, COMPLETE, back quickly") << false << "flash/COMPLETE" << true;
        QTest::newRow("file, COMPLETE, not back") << false << "flash/COMPLETE" << false;
        QTest::newRow("download, ENTER BANK, back quickly") << true << "flash/ENTER BANK" << true;
        QTest::newRow("download, COMPLETE, back quickly") << true << "flash/COMPLETE" << true;
    }
    void reenumerationDuringAWrite()
    {
        QFETCH(bool, download);
        QFETCH(QString, command);
        QFETCH(bool, back);
        const bool complete = command == QLatin1String("flash/COMPLETE");
        // The toolbar hears the write's end as in the program: it makes the window the
        // download road disabled usable again. Without it only the device's going, when
        // its news reaches the progress dialog before the dialog closes at 100 %, did.
        ChainToolbar chain;
        ZREmu::DeviceOptions options = m_device.emu().deviceOptions();
        options.reenumerateOn = command;
        options.reenumerateAwayMs = back ? 300 : -1;
        m_device.emu().setDeviceOptions(options);
        if (!complete)
            TBQUpdater::instance()->setPauseMs(4000);
        const QByteArray bytes = image(0x00700000, 9000, 13) + QByteArray(5, 0);
        QSignalSpy detected(m_device.thread(), &ZRSerialCommunicationThread::deviceDetected);
        const int writesBefore = m_device.emu().flashWrites().size();
        const int completesBefore = m_device.emu().flashCompleteCount();

        // The failure's words, read once the device is back when it comes back.
        QString told;
        const ModalDriver::Step answerFailure = [&](QWidget* w) {
            return !(back && detected.isEmpty()) && readProgressAndPressOk(w, &told);
        };
        ModalDriver driver;
        QPointer<ZRSettingsDialog> dialog;
        if (download) {
            m_server.serve("/fw/reenumerating.KlvBin", bytes);
            const QString url = m_server.url("/fw/reenumerating.KlvBin").toString();
            offerFirmware(url, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
            driver.answer("Update").answer("Update");
            if (!complete)
                driver.then(answerFailure);
            ZRUpdatePrompts::onNewVersions(m_pWindow, "9.0.0.0", url, "", "");
        } else {
            const QString path = writeImageFile("reenumerating.KlvBin", bytes);
            dialog = new ZRSettingsDialog(false);
            dialog->show();
            driver.answer("Update").chooseFile(path);
            if (!complete)
                driver.then(answerFailure);
            QTest::mouseClick(dialog->m_pFwCheckNowButton, Qt::LeftButton, Qt::ControlModifier);
        }
        QTRY_VERIFY_WITH_TIMEOUT(driver.finished(), 30000);
        // A write that completes asks nothing more once it is offered: its end is the
        // device's COMPLETE and the progress dialog closing on it, some time after the
        // last answer (on the download road, before the dialog has even come up). The
        // end that closes the dialog reaches the toolbar a moment later, when it comes
        // from the serial thread, and the toolbar enables the window the download road
        // disabled; a failure's OK enables it at once.
        if (complete)
            QTRY_VERIFY_WITH_TIMEOUT(m_device.emu().flashCompleteCount() == completesBefore + 1
                    && !ModalDriver::progressDialogOpen(),
                30000);
        QVERIFY(!ModalDriver::progressDialogOpen());
        QTRY_VERIFY(m_pWindow->isEnabled());
        if (complete) {
            QByteArray written;
            for (const ZREmu::FlashWrite& w : m_device.emu().flashWrites().mid(writesBefore))
                written += w.data;
            QCOMPARE(written, sectionBytes(9000, 13));
            QCOMPARE(m_device.emu().flashCompleteCount(), completesBefore + 1);
        } else {
            QVERIFY2(told.contains("Update Failed : Device is disconnected."), qPrintable(told));
            // The cut write is over: nothing goes on once the device is back.
            QCOMPARE(TBQUpdater::instance()->state.load(), int(TBQUpdater::State_Done));
            QCOMPARE(m_device.emu().flashWrites().size(), writesBefore);
            QCOMPARE(m_device.emu().flashCompleteCount(), completesBefore);
            QVERIFY(!bIsFirmwareUpdateMode && !bIsFirmwareUpdateFromFile);
        }

        if (back)
            QTRY_VERIFY_WITH_TIMEOUT(!detected.isEmpty(), 10000);
        waitForFlasherIdle();
        if (dialog)
            QTRY_VERIFY(dialog.isNull());
    }

    void withoutADeviceOnlyTheBoxIsShown()
    {
        QSignalSpy removed(m_device.thread(), &ZRSerialCommunicationThread::deviceRemoved);
        m_device.emu().unplug();
        QVERIFY(removed.wait(10000));
        QPointer<ZRSettingsDialog> dialog = new ZRSettingsDialog(false);
        dialog->show();
        ModalDriver driver;
        driver.answer("OK");
        QTest::mouseClick(dialog->m_pFwCheckNowButton, Qt::LeftButton, Qt::ControlModifier);
        QVERIFY(driver.finished());
        QCOMPARE(driver.texts.first(), QStringLiteral("Device is disconnected."));
        QVERIFY(dialog && dialog->isVisible());
        QVERIFY(!bIsFirmwareUpdateMode && !bIsFirmwareUpdateFromFile);
        dialog->close();
    }
};

QTEST_MAIN(tst_FirmwareRoads)
#include "tst_firmwareroads.moc"
