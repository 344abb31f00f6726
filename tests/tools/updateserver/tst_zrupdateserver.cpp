// The local update server that scripts/run --emulator starts beside the emulator:
// the settings it points at itself (keeping every other key), the feed that
// offers nothing newer, and the firmware image it offers when asked, read by the
// program's own download queue and feed reader.
#include "downloadmanager.h"
#include "updatefeed.h"
#include "zrfirmwareimage.h"
#include "zrtestenv.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// Runs the Python server as a child process and checks what it serves by going through the same
// classes the program uses. start() launches it and takes the base URL from its first output line;
// readFeed() builds the feed address on that URL, gets it through fetch() and hands the bytes to
// ZRUpdateFeed. Both tests share one temporary directory but give the server separate folders.
// Each ends its server itself and waits for it to exit.
class tst_ZRUpdateServer : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;

    // Starts the server; its base URL, or an empty one when it did not say it serves.
    QUrl start(QProcess& process, const QStringList& args)
    {
        // Stdout must begin with the prefix checked below, so stderr is kept apart and used only
        // for the warning.
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(QStringLiteral("python3"),
            QStringList { QStringLiteral(ZR_TEST_SOURCE_DIR "/tools/updateserver/zr-update-server.py") } + args);
        QByteArray out;
        QElapsedTimer clock;
        clock.start();
        // Output may arrive in pieces, so it is gathered until a newline completes the line. An
        // early exit of the process or 20 seconds without a newline also ends the loop.
        while (!out.contains('\n') && clock.elapsed() < 20000 && process.state() != QProcess::NotRunning) {
            process.waitForReadyRead(200);
            out += process.readAllStandardOutput();
        }
        const QByteArray prefix = "zr-update-server: ";
        if (!out.startsWith(prefix)) {
            qWarning("%s%s", out.constData(), process.readAllStandardError().constData());
            return QUrl();
        }
        return QUrl(QString::fromUtf8(out.mid(prefix.size()).trimmed()));
    }

    // Failure yields a marker text instead of an empty array, so a failed download cannot pass for
    // an empty file. Calls reuse one target path, which works because the content is read into
    // memory before returning.
    QByteArray fetch(const QUrl& url)
    {
        DownloadManager dm;
        QSignalSpy done(&dm, &DownloadManager::finished);
        dm.download(url, m_tmp.path() + QStringLiteral("/fetched"), nullptr, 1024 * 1024);
        // A timeout leaves the spy empty, so wait() has to be tested before at(0). Argument 1 of
        // the signal is the success flag, argument 0 the path of the file.
        if (!done.wait(10000) || !done.at(0).at(1).toBool())
            return QByteArray("<not fetched>");
        return ZRTest::readFile(done.at(0).at(0).toString());
    }

    ZRUpdateFeed::Result readFeed(const QUrl& base, const QString& product, bool appCheck)
    {
        QByteArray feed = fetch(base.resolved(QUrl(QStringLiteral("updater/common/config/UpdateTargets.xml?unused=Ab12"))));
        // QBuffer keeps a pointer to feed and does not copy it, so feed must outlive the buffer.
        QBuffer buffer(&feed);
        buffer.open(QIODevice::ReadOnly);
        return ZRUpdateFeed::read(&buffer,
            ZRUpdateFeed::Query { product, appCheck, QStringLiteral("01.02.03.04"), QStringLiteral("1.0.0") });
    }

private slots:
    void offersNothingNewerAndKeepsOtherSettings()
    {
        const QString settingsFile = m_tmp.path() + QStringLiteral("/config/Klevaron/ZR 240.conf");
        QDir().mkpath(QFileInfo(settingsFile).absolutePath());
        QFile old(settingsFile);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // UpdateServer starts with a foreign value that must be replaced, while the other keys, in
        // the same section and in another one, must survive.
        old.write("[Other]\nx=1\n\n[Settings]\nManualUpdate=true\nUpdateServer=https://elsewhere\n"
                  "Language=2\n");
        old.close();

        QProcess process;
        const QUrl base = start(process,
            { QStringLiteral("--folder"), m_tmp.path() + QStringLiteral("/plain"), QStringLiteral("--settings"),
                settingsFile });
        QVERIFY(base.isValid() && base.host() == QLatin1String("127.0.0.1"));

        QSettings settings(settingsFile, QSettings::IniFormat);
        QCOMPARE(settings.value(QStringLiteral("Settings/UpdateServer")).toString(), base.toString());
        QCOMPARE(settings.value(QStringLiteral("Settings/ManualUpdate")).toBool(), true);
        QCOMPARE(settings.value(QStringLiteral("Settings/Language")).toInt(), 2);
        QCOMPARE(settings.value(QStringLiteral("Other/x")).toInt(), 1);

        for (const bool app : { false, true }) {
            const ZRUpdateFeed::Result result
                = readFeed(base, app ? QStringLiteral("Tarvo") : QStringLiteral("ZR240"), app);
            // The status is checked first, since empty URLs mean "nothing newer" only if the feed
            // was really read.
            QCOMPARE(int(result.status), int(ZRUpdateFeed::Result::Read));
            QVERIFY(result.fwUrl.isEmpty() && result.appUrl.isEmpty());
        }
        process.terminate();
        QVERIFY(process.waitForFinished(10000));
    }

    void offersAWritableFirmwareImageWhenAsked()
    {
        QProcess process;
        const QUrl base = start(process,
            { QStringLiteral("--folder"), m_tmp.path() + QStringLiteral("/offer"), QStringLiteral("--offer-firmware"),
                QStringLiteral("1.3.0.0") });
        QVERIFY(base.isValid());
        const ZRUpdateFeed::Result result = readFeed(base, QStringLiteral("ZR240"), false);
        QCOMPARE(int(result.status), int(ZRUpdateFeed::Result::Read));
        QCOMPARE(result.fwVersion, QStringLiteral("1.3.0.0"));
        QVERIFY(ZRUpdateFeed::compareVersions(result.fwVersion, QStringLiteral("01.02.03.04")) > 0);
        // The version the emulator reports after the update is not offered again.
        QCOMPARE(ZRUpdateFeed::compareVersions(result.fwVersion, QStringLiteral("01.03.00.00")), 0);

        const QByteArray image = fetch(QUrl(result.fwUrl));
        // toHex() writes lowercase and the comparison is exact, so the feed must give its digest
        // in lowercase too. The marker from a failed fetch would not match either.
        QCOMPARE(QString::fromLatin1(QCryptographicHash::hash(image, QCryptographicHash::Sha256).toHex()),
            result.fwSha256);
        QVERIFY(ZRFirmwareImage::parse(image).isValid());
        process.terminate();
        QVERIFY(process.waitForFinished(10000));
    }
};

QTEST_GUILESS_MAIN(tst_ZRUpdateServer)
#include "tst_zrupdateserver.moc"
