// The update checker: update events, the feed outcomes and the downloads of
// images and installers, against a real HTTP server on 127.0.0.1.
#include "zrshellglobals.h"
#include "firmwareupdate.h"
#include "localhttpserver.h"
#include "tbqupdater.h"
#include "zrconstants.h"
#include "zrfoldershapes.h"
#include "zrownfolder.h"
#include "zrserialcommunicationthread.h"
#include "zrtestenv.h"

#include <QCryptographicHash>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

namespace {
const char kFeedPath[] = "/updater/common/config/UpdateTargets.xml";

QByteArray sha256(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

QByteArray feed(const QByteArray& product, const QByteArray& revisions)
{
    return "<UpdateTargets><Family Name=\"ZR\" FamilyID=\"0x5E\"><Product Name=\"" + product + "\"><Revisions>"
        + revisions + "</Revisions></Product></Family></UpdateTargets>";
}

// Runs the event loop until the checker has said what it has to say about one event.
void settle(int ms = 300)
{
    QTest::qWait(ms);
}
} // namespace

class tst_FirmwareUpdate : public QObject
{
    Q_OBJECT

    ZRTest::TempHome m_home;
    LocalHttpServer m_server;
    CFirmwareUpdate* m_pChecker = nullptr;
    const QByteArray m_installer = QByteArray("installer bytes ") + QByteArray(3000, 'i');

    void post(int type) { QCoreApplication::postEvent(m_pChecker, new QEvent(QEvent::Type(type))); }

    // Posts an event and waits for the first of the checker's final signals.
    void runCheck(int type)
    {
        QSignalSpy done(m_pChecker, &CFirmwareUpdate::updateCheckFailed);
        QSignalSpy finished(m_pChecker, &CFirmwareUpdate::operationFinished);
        QSignalSpy appDone(m_pChecker, &CFirmwareUpdate::applicationUpdateCheckComplete);
        QSignalSpy fwDone(m_pChecker, &CFirmwareUpdate::firmwareUpdateCheckComplete);
        QSignalSpy offer(m_pChecker, &CFirmwareUpdate::newVersions);
        QSignalSpy installer(m_pChecker, &CFirmwareUpdate::appDownLoadFinished);
        post(type);
        QTRY_VERIFY_WITH_TIMEOUT(
            done.count() + finished.count() + appDone.count() + fwDone.count() + offer.count() + installer.count() > 0,
            10000);
        settle(100);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.isListening());
        QSettings settings(QString::fromLatin1(ZR::kOrganisation), QString::fromLatin1(ZR::kSettingsApplication));
        settings.setValue(
            QStringLiteral("Settings/UpdateServer"), QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort()));
        settings.sync();
        m_pChecker = CFirmwareUpdate::instance();
        QVERIFY(m_pChecker);
        m_server.serve("/files/app.dmg", m_installer);
        m_server.serve("/files/empty.dmg", QByteArray());
    }

    void init()
    {
        g_fwVersion = QStringLiteral("01.00.00.05");
        g_appVersion = QStringLiteral("1.0.0");
        m_bIsStartUp = false;
        bIsInUpdaterMode = false;
        bIsUpdatefailed = false;
        ZRSerialCommunicationThread::isPortOpen = true;
        m_server.requests.clear();
    }

    void everyEventDrawsAFreshSuffix()
    {
        m_server.serve(kFeedPath, feed("Tarvo", ""));
        runCheck(CFirmwareUpdate::CheckApplication);
        runCheck(CFirmwareUpdate::CheckApplication);
        QCOMPARE(m_server.requests.size(), 2);
        const QRegularExpression form(
            QStringLiteral("^/updater/common/config/UpdateTargets\\.xml\\?unused=[A-Za-z0-9]{4}$"));
        for (const QString& request : qAsConst(m_server.requests))
            QVERIFY2(form.match(request).hasMatch(), qPrintable(request));
        QVERIFY(m_server.requests[0] != m_server.requests[1]); // equal with odds of one in 62^4
    }

    void feedOutcomes_data()
    {
        QTest::addColumn<int>("event");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("startUp");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("emptyOffers");
        QTest::addColumn<int>("closes");
        QTest::addColumn<QString>("offeredVersion");
        QTest::addColumn<QString>("offeredUrl");

        const QByteArray fw = "<Revision Version=\"1.0.0.5\" ImageUrl=\"http://h/a\"/>"
                              "<Revision Version=\"1.0.1.0\" ImageUrl=\"http://h/b\"/>"
                              "<Revision Version=\"1.0.0.9\" ImageUrl=\"http://h/c\"/>";
        const int app = CFirmwareUpdate::CheckApplication;
        const int firmware = CFirmwareUpdate::CheckFirmware;
        QTest::newRow("firmware offer") << firmware << feed("ZR240", fw) << false << "" << 0 << 1 << "1.0.1.0"
                                        << "http://h/b";
        QTest::newRow("application offer")
            << app << feed("Tarvo", "<Revision Version=\"1.2.0\" MacImageUrl=\"http://h/app.dmg\"/>") << false << ""
            << 0 << 1 << "1.2.0"
            << "http://h/app.dmg";
        QTest::newRow("firmware up to date") << firmware << feed("ZR240", "<Revision Version=\"1.0.0.5\"/>") << false
                                             << "Device firmware is up to date." << 1 << 0 << ""
                                             << "";
        QTest::newRow("firmware up to date at start-up")
            << firmware << feed("ZR240", "<Revision Version=\"1.0.0.5\"/>") << true << "" << 0 << 1 << ""
            << "";
        QTest::newRow("application up to date") << app << feed("Tarvo", "<Revision Version=\"1.0.0\"/>") << false
                                                << "Application is up to date." << 0 << 0 << ""
                                                << "";
        QTest::newRow("application up to date at start-up")
            << app << feed("Tarvo", "<Revision Version=\"1.0.0\"/>") << true << "" << 0 << 1 << ""
            << "";
        QTest::newRow("no matching product")
            << firmware << feed("zr240", fw) << false << "No update found." << 1 << 0 << ""
            << "";
        QTest::newRow("not XML") << firmware << QByteArray("<<< nothing here") << false
                                 << "Could not parse the update info in server." << 1 << 0 << ""
                                 << "";
        QTest::newRow("not XML at start-up closes after the message")
            << firmware << QByteArray("nothing here") << true << "Could not parse the update info in server." << 1 << 1
            << ""
            << "";
        QTest::newRow("empty feed, firmware")
            << firmware << QByteArray() << false << "Failed to fetch info from update server!" << 1 << 0 << ""
            << "";
        QTest::newRow("empty feed, application")
            << app << QByteArray() << false << "Failed to fetch info from update server!" << 0 << 0 << ""
            << "";
    }
    void feedOutcomes()
    {
        QFETCH(int, event);
        QFETCH(QByteArray, body);
        QFETCH(bool, startUp);
        QFETCH(QString, message);
        QFETCH(int, emptyOffers);
        QFETCH(int, closes);
        QFETCH(QString, offeredVersion);
        QFETCH(QString, offeredUrl);
        m_server.serve(kFeedPath, body);
        m_bIsStartUp = startUp;
        QSignalSpy failed(m_pChecker, &CFirmwareUpdate::updateCheckFailed);
        QSignalSpy finished(m_pChecker, &CFirmwareUpdate::operationFinished);
        QSignalSpy offers(m_pChecker, &CFirmwareUpdate::newVersions);
        runCheck(event);

        QCOMPARE(failed.isEmpty() ? QString() : failed.last().at(0).toString(), message);
        int empty = 0;
        QString version, url;
        for (const QList<QVariant>& offer : qAsConst(offers)) {
            if (offer.at(1).toString().isEmpty() && offer.at(3).toString().isEmpty())
                ++empty;
            else {
                version = offer.at(0).toString() + offer.at(2).toString();
                url = offer.at(1).toString() + offer.at(3).toString();
            }
        }
        QCOMPARE(empty, emptyOffers);
        QCOMPARE(version, offeredVersion);
        QCOMPARE(url, offeredUrl);
        int closing = 0;
        for (const QList<QVariant>& f : qAsConst(finished))
            closing += f.at(0).toInt() == 0 && f.at(1).toBool();
        QCOMPARE(closing, closes);
    }

    // Every download goes into a real Downloads folder: a link put in its place
    // while the program runs is removed, never followed, and the check still ends.
    void aLinkedDownloadsFolderIsNeverFollowed_data() { ZRTestFolders::addShapeRows(); }
    void aLinkedDownloadsFolderIsNeverFollowed()
    {
        QFETCH(ZRTestFolders::Shape, shape);
        QTemporaryDir elsewhere;
        const ZRTestFolders::UserFiles user(elsewhere.path());
        QVERIFY(user.isValid());
        const QString folder = CFirmwareUpdate::downloadDir();
        const auto tidy = qScopeGuard([&folder]() { ZROwnFolder::remove(folder); });
        QVERIFY(ZROwnFolder::remove(folder));
        QVERIFY(user.place(folder, shape));
        m_server.serve(kFeedPath, feed("Tarvo", "<Revision Version=\"1.0.0\"/>"));
        QSignalSpy failed(m_pChecker, &CFirmwareUpdate::updateCheckFailed);
        runCheck(CFirmwareUpdate::CheckApplication);
        QVERIFY2(user.damage().isEmpty(), qPrintable(user.damage()));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.last().at(0).toString(), QStringLiteral("Application is up to date."));
        QVERIFY(ZRTestFolders::isRealFolder(folder));
    }

    // A failed download says what happened, with the sync wish; a cut feed is a
    // failed check, not "no update"; a failed installer sends no empty offer.
    void failedDownloads_data()
    {
        QTest::addColumn<int>("event");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        const int firmware = CFirmwareUpdate::CheckFirmware;
        QTest::newRow("server error") << firmware << kFeedPath
                                      << "The update server could not provide the file. Please try again later.";
        QTest::newRow("feed cut short") << firmware << "/cut/feed.xml"
                                        << "The download was cut short before it was complete. Please try again.";
        QTest::newRow("feed trickles") << firmware << "/slow/feed.xml"
                                       << "The update server stopped answering. Please try again later.";
        QTest::newRow("unreachable server")
            << firmware << "unreachable"
            << "Connection to update server cannot be made. Please check your internet connection.";
        // A redirect that leads nowhere new is not saved and read as the file asked for.
        QTest::newRow("feed redirected to itself")
            << firmware << "/self/feed.xml" << "The update server sent the download round in a loop of redirects.";
        QTest::newRow("installer missing") << int(CFirmwareUpdate::DownloadInstaller) << "/files/missing.dmg"
                                           << "The update server could not provide the file. Please try again later.";
        QTest::newRow("installer in a redirect loop")
            << int(CFirmwareUpdate::DownloadInstaller) << "/files/loop.dmg"
            << "The update server sent the download round in a loop of redirects.";
        QTest::newRow("installer redirected nowhere")
            << int(CFirmwareUpdate::DownloadInstaller) << "/files/nowhere.dmg"
            << "The update server sent the download round in a loop of redirects.";
    }
    void failedDownloads()
    {
        QFETCH(int, event);
        QFETCH(QString, path);
        QFETCH(QString, message);
        // The feed's answer for the firmware checks.
        if (path == "/cut/feed.xml") {
            m_server.serveAnnouncing(kFeedPath, feed("ZR240", ""), 100000);
        } else if (path == "/slow/feed.xml") {
            LocalHttpServer::Answer slow { 200, feed("ZR240", ""), {} };
            slow.chunk = 1;
            slow.everyMs = 100;
            m_server.serveAnswer(kFeedPath, slow);
        } else if (path == "/self/feed.xml") {
            m_server.redirect(kFeedPath, kFeedPath);
        } else {
            m_server.fail(kFeedPath, 500);
        }
        m_server.redirect("/files/nowhere.dmg", "");
        m_server.redirect("/files/loop.dmg", "/files/loop2.dmg");
        m_server.redirect("/files/loop2.dmg", "/files/loop.dmg");

        QSettings settings(QString::fromLatin1(ZR::kOrganisation), QString::fromLatin1(ZR::kSettingsApplication));
        if (path == "unreachable") {
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
            settings.setValue(
                QStringLiteral("Settings/UpdateServer"), QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort()));
        }
        // A lower pace bound than the program's, so a trickle ends within the test.
        settings.setValue(QStringLiteral("Settings/DownloadMinimumRate"), 100);
        settings.setValue(QStringLiteral("Settings/DownloadRateWindow"), 500);
        settings.sync();

        ZRSerialCommunicationThread holder; // holds the installer address
        holder.setFirmwareImageUrl(m_server.url(path).toString());
        QSignalSpy failed(m_pChecker, &CFirmwareUpdate::updateCheckFailed);
        QSignalSpy offers(m_pChecker, &CFirmwareUpdate::newVersions);
        runCheck(event);
        settings.setValue(QStringLiteral("Settings/UpdateServer"), m_server.url("/").toString());
        settings.remove(QStringLiteral("Settings/DownloadMinimumRate"));
        settings.remove(QStringLiteral("Settings/DownloadRateWindow"));
        settings.sync();

        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.last().at(0).toString(), message);
        QCOMPARE(failed.last().at(1).toBool(), true);
        QCOMPARE(offers.count(), event == CFirmwareUpdate::DownloadInstaller ? 0 : 1);
        for (const char* folder : { "/UpdateTargets", "/AppImage" })
            QVERIFY(QDir(CFirmwareUpdate::downloadDir() + folder).isEmpty());
    }

    // Cancel ends a download with no word from the checker: the dialog that
    // offered it carries the road on.
    void cancelledDownloadSaysNothing()
    {
        LocalHttpServer::Answer slow { 200, QByteArray(100000, 'i'), {} };
        slow.chunk = 10;
        slow.everyMs = 20;
        m_server.serveAnswer("/files/slow.dmg", slow);
        ZRSerialCommunicationThread holder;
        holder.setFirmwareImageUrl(m_server.url("/files/slow.dmg").toString());
        QVERIFY(!m_pChecker->cancelDownload());
        QSignalSpy failed(m_pChecker, &CFirmwareUpdate::updateCheckFailed);
        QSignalSpy finished(m_pChecker, &CFirmwareUpdate::operationFinished);
        QSignalSpy offers(m_pChecker, &CFirmwareUpdate::newVersions);
        post(CFirmwareUpdate::DownloadInstaller);
        const QString part = CFirmwareUpdate::downloadDir() + "/AppImage/slow.dmg";
        QTRY_VERIFY(QFileInfo(part).size() > 0);
        QVERIFY(m_pChecker->cancelDownload());
        settle(200);
        QCOMPARE(failed.count() + finished.count() + offers.count(), 0);
        QVERIFY(!QFile::exists(part));
        QVERIFY(!m_pChecker->m_bIsDownloadingApp);
    }

    void portClosedRoads()
    {
        ZRSerialCommunicationThread::isPortOpen = false;
        for (int event : { int(CFirmwareUpdate::CheckFirmware), int(CFirmwareUpdate::DownloadFirmware) }) {
            QSignalSpy text(m_pChecker, &CFirmwareUpdate::updateText);
            QSignalSpy finished(m_pChecker, &CFirmwareUpdate::operationFinished);
            post(event);
            QTRY_COMPARE(finished.count(), 1);
            QCOMPARE(text.last().at(0).toString(), QStringLiteral("Device disconnected. Please connect the device."));
            QCOMPARE(finished.last().at(0).toInt(), -1);
            QCOMPARE(finished.last().at(1).toBool(), false);
        }
        settle(100);
        QVERIFY(m_server.requests.isEmpty());
    }

    void installerDigest_data()
    {
        QTest::addColumn<QByteArray>("digestAttribute");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("matching digest") << " MacImageSha256=\"" + sha256(m_installer).toUpper() + "\"" << true;
        QTest::newRow("other digest") << " MacImageSha256=\"" + sha256("something else") + "\"" << false;
        QTest::newRow("no digest") << QByteArray() << false;
    }
    void installerDigest()
    {
        QFETCH(QByteArray, digestAttribute);
        QFETCH(bool, accepted);
        const QString url = m_server.url("/files/app.dmg").toString();
        m_server.serve(kFeedPath,
            feed("Tarvo", "<Revision Version=\"2.0.0\" MacImageUrl=\"" + url.toUtf8() + "\"" + digestAttribute + "/>"));
        QSignalSpy offers(m_pChecker, &CFirmwareUpdate::newVersions);
        runCheck(CFirmwareUpdate::CheckApplication);
        QCOMPARE(offers.last().at(3).toString(), url);

        ZRSerialCommunicationThread holder;
        holder.setFirmwareImageUrl(url);
        QSignalSpy installed(m_pChecker, &CFirmwareUpdate::appDownLoadFinished);
        QSignalSpy failed(m_pChecker, &CFirmwareUpdate::updateCheckFailed);
        ZRSerialCommunicationThread::isPortOpen = false; // an installer needs no device
        runCheck(CFirmwareUpdate::DownloadInstaller);
        QCOMPARE(installed.count(), accepted ? 1 : 0);
        if (accepted) {
            QFile file(installed.last().at(0).toString());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), m_installer);
        } else {
            QCOMPARE(failed.last().at(0).toString(), QStringLiteral("The downloaded file failed its integrity check."));
            QVERIFY(QDir(CFirmwareUpdate::downloadDir() + "/AppImage").isEmpty());
        }
    }

    void emptyInstaller()
    {
        ZRSerialCommunicationThread holder;
        holder.setFirmwareImageUrl(m_server.url("/files/empty.dmg").toString());
        QSignalSpy failed(m_pChecker, &CFirmwareUpdate::updateCheckFailed);
        runCheck(CFirmwareUpdate::DownloadInstaller);
        QCOMPARE(failed.last().at(0).toString(), QStringLiteral("Failed to fetch info from update server!"));
    }

    void deviceDetectionHidesTheDialogUnlessAnInstallerDownloads()
    {
        QSignalSpy finished(m_pChecker, &CFirmwareUpdate::operationFinished);
        m_pChecker->m_bIsDownloadingApp = true;
        m_pChecker->onDeviceDetected();
        QCOMPARE(finished.count(), 0);
        m_pChecker->m_bIsDownloadingApp = false;
        m_pChecker->onDeviceDetected();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.last().at(0).toInt(), 9999);
    }

    void flasherFailuresReachTheDialog()
    {
        QSignalSpy failed(m_pChecker, &CFirmwareUpdate::updateCheckFailed);
        emit TBQUpdater::instance()->updaterTimeout();
        QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(failed.last().at(0).toString(), QStringLiteral("Firmware Update failed. Please try updating again."));
        QCOMPARE(failed.last().at(1).toBool(), false);
        QVERIFY(bIsUpdatefailed);
    }

    void abortedCheckerIgnoresEvents()
    {
        m_server.serve(kFeedPath, feed("Tarvo", ""));
        m_pChecker->m_bAbort = true;
        post(CFirmwareUpdate::CheckApplication);
        settle(300);
        m_pChecker->m_bAbort = false;
        QVERIFY(m_server.requests.isEmpty());
    }
};

QTEST_MAIN(tst_FirmwareUpdate)
#include "tst_firmwareupdate.moc"
