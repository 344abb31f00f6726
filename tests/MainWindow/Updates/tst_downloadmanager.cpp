// The download queue against a real HTTP server on 127.0.0.1.
#include "downloadmanager.h"
#include "localhttpserver.h"
#include "zrfoldershapes.h"
#include "zrtestenv.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
QList<QPair<qint64, qint64>> g_progress;
void recordProgress(qint64 total, qint64 received)
{
    g_progress.append({ total, received });
}
} // namespace

class tst_DownloadManager : public QObject
{
    Q_OBJECT

    using Failure = DownloadManager::Failure;

    struct Outcome
    {
        QString path;
        bool success = false;
        QString error;
        Failure failure = Failure::None;
    };

    static constexpr qint64 kLimit = 1024 * 1024;

    Outcome fetch(DownloadManager& dm, const QUrl& url, const QString& dir,
        DownloadManager::ProgressHook hook = nullptr, qint64 maxBytes = kLimit)
    {
        QSignalSpy spy(&dm, &DownloadManager::finished);
        dm.download(url, dir, hook, maxBytes);
        if (!spy.wait(10000) || spy.count() != 1)
            return { QStringLiteral("<no finished signal>"), false, {} };
        return { spy.at(0).at(0).toString(), spy.at(0).at(1).toBool(), spy.at(0).at(2).toString(), dm.failure() };
    }

    QTemporaryDir m_tmp;
    LocalHttpServer m_server;

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.isListening());
        m_server.serve("/fw/image.KlvBin", QByteArray(5000, 'x'));
        m_server.serve("/empty.bin", QByteArray());
        m_server.serve("/dir/", "<html/>");
        m_server.redirect("/moved.bin", "/fw/image.KlvBin");
        m_server.redirect("/self.bin", "/self.bin");
        m_server.redirect("/nowhere.bin", "");
        m_server.redirect("/toftp.bin", "ftp://127.0.0.1/x.bin");
        for (int i = 0; i < 6; ++i)
            m_server.redirect(QStringLiteral("/hop%1").arg(i), QStringLiteral("/hop%1").arg(i + 1).toUtf8());
        m_server.serve("/hop6", "end of the chain");
        m_server.fail("/broken.bin", 500);
        m_server.serveUnannounced("/unsized-small.bin", QByteArray(3000, 'u'));
        m_server.serveUnannounced("/unsized-huge.bin", QByteArray(4 * 1024 * 1024, 'h'));
        m_server.serveAnnouncing("/claims-huge.bin", "short", 10LL * 1024 * 1024 * 1024);
        m_server.serveAnnouncing("/cut.bin", QByteArray(3000, 'c'), 5000);
        m_server.redirect("/loopA", "/loopB");
        m_server.redirect("/loopB", "/loopA");
        LocalHttpServer::Answer trickle { 200, QByteArray(4000, 't'), {} };
        trickle.chunk = 1;
        trickle.everyMs = 50;
        m_server.serveAnswer("/trickle.bin", trickle);
        LocalHttpServer::Answer steady { 200, QByteArray(3000, 's'), {} };
        steady.chunk = 100;
        steady.everyMs = 20;
        m_server.serveAnswer("/steady.bin", steady);
        LocalHttpServer::Answer stalled { 200, QByteArray(100, 'p'), {} };
        stalled.announced = 5000;
        stalled.holdOpen = true;
        m_server.serveAnswer("/stalled.bin", stalled);
        LocalHttpServer::Answer silent;
        silent.silent = true;
        m_server.serveAnswer("/silent.bin", silent);
    }

    void savesIntoTheFolderAndReportsProgress()
    {
        DownloadManager dm;
        g_progress.clear();
        const QString dir = m_tmp.path() + "/FirmwareImage";
        const Outcome out = fetch(dm, m_server.url("/fw/image.KlvBin?unused=AbC9"), dir, recordProgress);
        QVERIFY(out.success);
        QCOMPARE(out.error, QStringLiteral("!"));
        QCOMPARE(out.path, QFileInfo(dir + "/image.KlvBin").absoluteFilePath());
        QCOMPARE(ZRTest::readFile(out.path), QByteArray(5000, 'x'));
        QVERIFY(!g_progress.isEmpty());
        QCOMPARE(g_progress.last(), qMakePair(qint64(5000), qint64(5000))); // (total, received)
    }

    void eachRequestStartsWithAnEmptyFolder()
    {
        DownloadManager dm;
        const QString dir = m_tmp.path() + "/UpdateTargets";
        QDir().mkpath(dir + "/old/deeper");
        QFile stale(dir + "/old/deeper/stale.xml");
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        const Outcome out = fetch(dm, m_server.url("/dir/"), dir);
        QVERIFY(out.success);
        QCOMPARE(QFileInfo(out.path).fileName(), QStringLiteral("index.html"));
        QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList { "index.html" });
    }

    // The save folder is emptied only when it is a real folder: a link in its place
    // is removed, never followed, and the file lands in a real folder made there.
    void aLinkedSaveFolderIsNeverFollowed_data() { ZRTestFolders::addShapeRows(); }
    void aLinkedSaveFolderIsNeverFollowed()
    {
        QFETCH(ZRTestFolders::Shape, shape);
        QTemporaryDir home;
        const ZRTestFolders::UserFiles user(home.path());
        QVERIFY(user.isValid());
        const QString dir = home.path() + "/Klevaron/ZR240/Downloads/FirmwareImage";
        QVERIFY(user.place(dir, shape));
        DownloadManager dm;
        const Outcome out = fetch(dm, m_server.url("/fw/image.KlvBin"), dir);
        QVERIFY2(user.damage().isEmpty(), qPrintable(user.damage()));
        QVERIFY(out.success);
        QVERIFY(ZRTestFolders::isRealFolder(dir));
        QCOMPARE(out.path, QFileInfo(dir + "/image.KlvBin").absoluteFilePath());
        QCOMPARE(ZRTest::readFile(out.path), QByteArray(5000, 'x'));
        QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
            QStringList { "image.KlvBin" });
    }

    void redirectsAndOutcomes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("savedName");
        QTest::addColumn<int>("requests");
        QTest::newRow("one redirect") << "/moved.bin" << true << "image.KlvBin" << 2;
        // Not followed, and not the file: the server's note about moving is no download.
        QTest::newRow("redirect to itself") << "/self.bin" << false << "self.bin" << 1;
        QTest::newRow("redirect with no target") << "/nowhere.bin" << false << "nowhere.bin" << 1;
        QTest::newRow("five redirects") << "/hop1" << true << "hop6" << 6;
        QTest::newRow("six redirects") << "/hop0" << false << "hop5" << 6;
        QTest::newRow("redirect off http") << "/toftp.bin" << false << "toftp.bin" << 1;
        QTest::newRow("server error") << "/broken.bin" << false << "broken.bin" << 1;
        QTest::newRow("not found") << "/nothing.bin" << false << "nothing.bin" << 1;
        QTest::newRow("empty file") << "/empty.bin" << true << "empty.bin" << 1;
    }

    void redirectsAndOutcomes()
    {
        QFETCH(QString, path);
        QFETCH(bool, success);
        QFETCH(QString, savedName);
        QFETCH(int, requests);
        DownloadManager dm;
        m_server.requests.clear();
        const Outcome out = fetch(dm, m_server.url(path), m_tmp.path() + "/Case");
        QCOMPARE(out.success, success);
        QCOMPARE(QFileInfo(out.path).fileName(), savedName);
        QCOMPARE(m_server.requests.size(), requests);
        QVERIFY(out.error.endsWith('!'));
        QCOMPARE(out.error == QLatin1String("!"), success);
    }

    // A file is held to its limit, and to the length its server announces, while
    // it arrives: a larger one stops, its part is deleted and the request fails.
    void heldToItsLimit_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<bool>("success");
        QTest::newRow("announced, at the limit") << "/fw/image.KlvBin" << qint64(5000) << true;
        QTest::newRow("announced, one byte over") << "/fw/image.KlvBin" << qint64(4999) << false;
        QTest::newRow("announced far over, little sent") << "/claims-huge.bin" << kLimit << false;
        QTest::newRow("unannounced, within") << "/unsized-small.bin" << qint64(3000) << true;
        QTest::newRow("unannounced, over") << "/unsized-huge.bin" << qint64(64 * 1024) << false;
        QTest::newRow("redirected, over") << "/moved.bin" << qint64(4096) << false;
    }

    void heldToItsLimit()
    {
        QFETCH(QString, path);
        QFETCH(qint64, maxBytes);
        QFETCH(bool, success);
        DownloadManager dm;
        const QString dir = m_tmp.path() + "/Limited";
        const Outcome out = fetch(dm, m_server.url(path), dir, nullptr, maxBytes);
        QCOMPARE(out.success, success);
        QCOMPARE(QFileInfo::exists(out.path), success);
        if (success) {
            QVERIFY(QFileInfo(out.path).size() <= maxBytes);
        } else {
            QVERIFY2(out.error.contains(QLatin1String("stopped")), qPrintable(out.error));
        }
    }

    // Every way a download can go wrong ends it, says which way, and leaves no
    // part of the file behind; a slow download above the pace is not cut.
    void endsAndLeavesNoPart_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("failure");
        QTest::addColumn<qint64>("expectedBytes");
        // Pace in these cases: 200 bytes a second over 400 ms windows.
        QTest::newRow("steady above the pace") << "/steady.bin" << int(Failure::None) << qint64(3000);
        QTest::newRow("trickles below the pace") << "/trickle.bin" << int(Failure::NoAnswer) << qint64(0);
        QTest::newRow("falls silent after a part") << "/stalled.bin" << int(Failure::NoAnswer) << qint64(0);
        QTest::newRow("never answers") << "/silent.bin" << int(Failure::NoAnswer) << qint64(0);
        QTest::newRow("cut short of its length") << "/cut.bin" << int(Failure::Incomplete) << qint64(0);
        QTest::newRow("announced far too large") << "/claims-huge.bin" << int(Failure::TooLarge) << qint64(0);
        QTest::newRow("server error") << "/broken.bin" << int(Failure::ServerError) << qint64(0);
        QTest::newRow("redirect loop") << "/loopA" << int(Failure::Redirects) << qint64(0);
        QTest::newRow("redirect to itself") << "/self.bin" << int(Failure::Redirects) << qint64(0);
        QTest::newRow("redirect with no target") << "/nowhere.bin" << int(Failure::Redirects) << qint64(0);
        QTest::newRow("redirect off http") << "/toftp.bin" << int(Failure::Refused) << qint64(0);
    }
    void endsAndLeavesNoPart()
    {
        QFETCH(QString, path);
        QFETCH(int, failure);
        QFETCH(qint64, expectedBytes);
        DownloadManager dm;
        dm.setMinimumPace(200, 400);
        const QString dir = m_tmp.path() + "/Paced";
        QElapsedTimer clock;
        clock.start();
        const Outcome out = fetch(dm, m_server.url(path), dir);
        QCOMPARE(int(out.failure), failure);
        QCOMPARE(out.success, failure == int(Failure::None));
        const QStringList left = QDir(dir).entryList(QDir::Files | QDir::NoDotAndDotDot);
        if (expectedBytes > 0) {
            QCOMPARE(left, QStringList { QFileInfo(out.path).fileName() });
            QCOMPARE(QFileInfo(out.path).size(), expectedBytes);
        } else {
            QVERIFY2(left.isEmpty(), qPrintable(left.join(',')));
        }
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    }

    void unreachableServerFails()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        DownloadManager dm;
        const Outcome out
            = fetch(dm, QUrl(QStringLiteral("http://127.0.0.1:%1/x.xml").arg(port)), m_tmp.path() + "/Unreachable");
        QVERIFY(!out.success);
        QCOMPARE(int(out.failure), int(Failure::Unreachable));
        QVERIFY(out.error.size() > 1);
    }

    // Cancel ends the request once, whether its reply is running or not yet
    // started, and removes what had arrived; with nothing running it does nothing.
    void cancelEndsTheRequestAndItsPart()
    {
        DownloadManager dm;
        dm.setMinimumPace(1, 60000);
        QSignalSpy spy(&dm, &DownloadManager::finished);
        dm.cancel();
        QCOMPARE(spy.count(), 0);

        const QString dir = m_tmp.path() + "/Cancelled";
        dm.download(m_server.url("/trickle.bin"), dir, nullptr, kLimit);
        const QString part = dir + "/trickle.bin";
        QTRY_VERIFY(QFileInfo(part).size() > 0);
        QVERIFY(dm.isRunning());
        dm.cancel();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(1).toBool(), false);
        QCOMPARE(int(dm.failure()), int(Failure::Cancelled));
        QVERIFY(!QFile::exists(part));
        QVERIFY(!dm.isRunning());

        m_server.requests.clear();
        dm.download(m_server.url("/fw/image.KlvBin"), dir, nullptr, kLimit);
        dm.cancel();
        QCOMPARE(spy.count(), 2);
        QCOMPARE(int(dm.failure()), int(Failure::Cancelled));
        QTest::qWait(100);
        QCOMPARE(spy.count(), 2);
        QVERIFY(m_server.requests.isEmpty());
    }

    void refusesWhatIsNotHttp()
    {
        DownloadManager dm;
        QFile secret(m_tmp.path() + "/secret.txt");
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write("secret");
        secret.close();
        const Outcome out = fetch(dm, QUrl::fromLocalFile(secret.fileName()), m_tmp.path() + "/Local");
        QVERIFY(!out.success);
        QVERIFY(QDir(m_tmp.path() + "/Local").isEmpty());
    }

    void unwritableSaveFileFails()
    {
        DownloadManager dm;
        const QString dir = m_tmp.path() + "/Blocked";
        // Between the request and its start, a folder takes the save file's name.
        QSignalSpy spy(&dm, &DownloadManager::finished);
        dm.download(m_server.url("/empty.bin"), dir, nullptr, kLimit);
        QDir().mkpath(dir + "/empty.bin/inside");
        QVERIFY(spy.wait(10000));
        QCOMPARE(spy.at(0).at(1).toBool(), false);
    }

    void aNewRequestAbandonsTheRunningOne()
    {
        DownloadManager dm;
        QSignalSpy spy(&dm, &DownloadManager::finished);
        dm.download(m_server.url("/fw/image.KlvBin"), m_tmp.path() + "/First", nullptr, kLimit);
        dm.download(m_server.url("/empty.bin"), m_tmp.path() + "/Second", nullptr, kLimit);
        QVERIFY(spy.wait(10000));
        QTest::qWait(200);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(QFileInfo(spy.at(0).at(0).toString()).fileName(), QStringLiteral("empty.bin"));
    }
};

QTEST_GUILESS_MAIN(tst_DownloadManager)
#include "tst_downloadmanager.moc"
