// The whole program against an emulated device that misbehaves: dropped
// acknowledgements, bad checksums, junk bytes, garbled and unknown messages,
// delays, unanswered and refused requests, unplug and re-plug, all at random,
// while edits, factory reads, backups and restores run. Afterwards the link
// answers, the factory cache is complete and right or short (and so read again
// at the next connection), every backup file is whole or what it was before,
// and no dialog is left open.
//
// ZR_SOAK_SECONDS sets the length of the faulty stretch (default 40) and
// ZR_SOAK_SEED the random seed (default 240; 0 draws one, which is printed).
// ctest-labels: soak
// ctest-timeout: 420
#include "zrbackupfile.h"
#include "zrtestedits.h"
#include "zrcommunicationmanager.h"
#include "zrmainwidget.h"
#include "zrmainwindow.h"
#include "zrsettings.h"
#include "zrtoolbar.h"
#include "zrdatabasemanager.h"
#include "tbqcommunicator.h"
#include "tbqmessage.h"
#include "zr240emulator.h"
#include "zrconstants.h"
#include "zrjson.h"
#include "zrdevicefixture.h"
#include "modaldriver.h"
#include "zrserialcommunicationthread.h"
#include "zrsoakmain.h"
#include "zrstoreconstants.h"

#include <QApplication>
#include <QDateTime>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <atomic>

namespace {

int envInt(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class tst_ZRFaultSoak : public QObject
{
    Q_OBJECT

    ZRDeviceFixture m_device { ZRDeviceFixture::PrivateHome };
    ZRMainWindow* m_window = nullptr;
    QTimer m_user; // answers result boxes as a user would
    QRandomGenerator m_rng;
    QStringList m_log;

    ZR240Emulator& emu() { return m_device.emu(); }
    ZRToolbar* toolbar() { return gToolBar; }
    ZRDatabaseManager* store() { return ZRDatabaseManager::GetInstance(); }

    void note(const QString& what)
    {
        m_log << QStringLiteral("%1 %2").arg(QTime::currentTime().toString(QStringLiteral("mm:ss.zzz")), what);
    }

    // Waits until the program is idle: connected or not, no progress dialog up.
    bool settle(int timeoutMs)
    {
        return QTest::qWaitFor([] { return !ModalDriver::progressDialogOpen(); }, timeoutMs);
    }

    // Waits until, for `stillMs` on end, no request waits for its answer and no
    // progress dialog or modal box is up: the program has nothing left to do.
    bool quiet(int stillMs, int timeoutMs)
    {
        return ZRTest::waitStill(
            [] {
                return TBQCommunicator::GetInstance()->PendingRequestCount() == 0 && !ModalDriver::progressDialogOpen()
                    && !QApplication::activeModalWidget();
            },
            stillMs, timeoutMs);
    }

    bool waitSynced(int timeoutMs)
    {
        QSignalSpy synced(ZRCommunicationManager::getInstance(), &ZRCommunicationManager::updateUserPresetTreeAfterSync);
        return QTest::qWaitFor([&] { return synced.size() > 0; }, timeoutMs);
    }

    void injectFault()
    {
        switch (m_rng.bounded(9)) {
        case 0:
            note(QStringLiteral("fault: drop acknowledgements"));
            emu().dropNextAcks(1 + m_rng.bounded(3));
            break;
        case 1:
            note(QStringLiteral("fault: bad checksums"));
            emu().corruptNextChecksums(1 + m_rng.bounded(3));
            break;
        case 2: {
            QByteArray junk(1 + m_rng.bounded(40), '\0');
            for (char& c : junk)
                c = char(m_rng.bounded(256));
            note(QStringLiteral("fault: junk bytes"));
            emu().sendJunk(junk);
            break;
        }
        case 3:
            note(QStringLiteral("fault: garbled message"));
            emu().sendGarbled(QByteArrayLiteral("[\"rp\",12,{\"name\":"));
            break;
        case 4:
            note(QStringLiteral("fault: unknown message"));
            emu().sendRawPayload(QByteArrayLiteral("[\"zz\",77,\"nowhere\",[1,2,3]]"));
            break;
        case 5:
            note(QStringLiteral("fault: delays"));
            emu().addFault({ ZR240Fault::Delay, QStringLiteral("*"), QStringLiteral("*"), 100 + int(m_rng.bounded(1500)),
                             1 + int(m_rng.bounded(5)) });
            break;
        case 6:
            note(QStringLiteral("fault: unanswered request"));
            emu().addFault({ ZR240Fault::NoAnswer, QStringLiteral("*"), QStringLiteral("*"), 0, 1 });
            break;
        case 7:
            note(QStringLiteral("fault: refusals"));
            emu().addFault({ ZR240Fault::Refuse, QStringLiteral("*"), QStringLiteral("*"), 0, 1 + int(m_rng.bounded(3)) });
            break;
        case 8:
            note(QStringLiteral("fault: unplug and re-plug"));
            emu().unplug();
            QTest::qWait(200 + int(m_rng.bounded(1500)));
            QVERIFY(emu().replug());
            break;
        }
    }

    void edit()
    {
        const QStringList addresses = ZRTest::parameterAddresses(emu().currentPreset());
        if (addresses.isEmpty())
            return;
        note(QStringLiteral("edits"));
        for (int i = 0, n = 1 + int(m_rng.bounded(6)); i < n; ++i)
            ZRTestEdits::value(ZRCommunicationManager::getInstance(), int(m_rng.bounded(100)), addresses.at(int(m_rng.bounded(addresses.size()))));
    }

    void factoryRead()
    {
        if (!toolbar()->isConnected())
            return;
        note(QStringLiteral("factory read"));
        QVERIFY(store()->deletePresets(ZR::kRowTypeFactory));
        toolbar()->onSyncPresets();
    }

    // A backup into the chosen file: afterwards the file is a whole backup, or
    // exactly what it was before.
    void backup(const QString& target)
    {
        if (!toolbar()->isConnected())
            return;
        note(QStringLiteral("backup"));
        const QByteArray before = readFile(target);
        toolbar()->startBackupTo(target);
        QVERIFY2(settle(60000), "the backup's progress dialog stayed open");
        const QByteArray after = readFile(target);
        if (after != before) {
            QList<ZRBackupFile::Record> records;
            QString why;
            QVERIFY2(ZRBackupFile::parseBackup(after, records, &why),
                     qPrintable(QStringLiteral("a changed backup file does not read: ") + why));
        }
    }

    void restore(const QString& source)
    {
        if (!toolbar()->isConnected())
            return;
        note(QStringLiteral("restore"));
        toolbar()->startRestoreFrom(source);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(ZRTest::registerBuiltResources());
        ZRSettings* settings = ZRSettings::getInstance();
        settings->m_bManualUpdate = true;
        settings->m_bAppManualUpdate = true;
        settings->writeSettings();
        QSettings raw(QString::fromLatin1(ZR::kOrganisation), QString::fromLatin1(ZR::kSettingsApplication));
        raw.setValue(QStringLiteral("%1/%2").arg(QLatin1String(ZR::kSettingsGroup), QLatin1String(ZR::kUpdateServerKey)),
                     QStringLiteral("http://127.0.0.1:9"));

        QVERIFY(m_device.plug());

        // A fixed seed by default, so that every run meets the same faults in the same
        // order; ZR_SOAK_SEED=0 draws a new one (printed, to replay it).
        int seedSetting = envInt("ZR_SOAK_SEED", 240);
        if (seedSetting == 0)
            seedSetting = int(QDateTime::currentMSecsSinceEpoch() & 0x7fffffff);
        const quint32 seed = quint32(seedSetting);
        m_rng.seed(seed);
        qInfo("soak seed %u (replay with ZR_SOAK_SEED=%u)", seed, seed);

        connect(&m_user, &QTimer::timeout, this, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                    box->done(QMessageBox::Ok);
        });
        m_user.start(250);

        m_window = new ZRMainWindow(nullptr);
        m_window->showSplash(QString(), false);
        m_window->initialize();
        m_window->startSplashTimer(0); // the splash's minimum time is not what the soak is about
        QTRY_VERIFY_WITH_TIMEOUT(m_window->isVisible(), 10000);
        QVERIFY(waitSynced(60000));
        QCOMPARE(store()->countPresets(ZR::kRowTypeFactory), ZR::kPresetSlotCount);
    }

    void cleanupTestCase()
    {
        m_user.stop();
        if (m_window) {
            // The soak's edits are not worth keeping: close without the question about them.
            if (ZRCommunicationManager* manager = ZRCommunicationManager::m_pInstance)
                manager->m_pDeviceData->isDirty = false;
            m_window->close();
            delete m_window;
        }
        m_device.stop();
    }

    void soak()
    {
        // A good backup to restore from, made of the device's own presets.
        const QString source = m_device.homePath() + QStringLiteral("/source.zr240b");
        {
            QByteArray text;
            for (int slot = 0; slot < ZR::kPresetSlotCount; ++slot)
                text += ZRBackupFile::recordText(emu().userPreset(slot));
            QFile file(source);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
        }
        const QString target = m_device.homePath() + QStringLiteral("/Klevaron/TarvoZudorirer/Backups/soak.zr240b");

        QElapsedTimer clock;
        clock.start();
        const qint64 length = qint64(envInt("ZR_SOAK_SECONDS", 40)) * 1000;
        int rounds = 0;
        while (clock.elapsed() < length) {
            ++rounds;
            for (int i = 0, n = int(m_rng.bounded(3)); i < n; ++i)
                injectFault();
            if (QTest::currentTestFailed())
                break;
            switch (m_rng.bounded(6)) {
            case 0:
            case 1:
                edit();
                break;
            case 2:
                factoryRead();
                break;
            case 3:
                backup(target);
                break;
            case 4:
                restore(source);
                break;
            case 5:
                break; // only the faults this round
            }
            if (QTest::currentTestFailed())
                break;
            QTest::qWait(int(m_rng.bounded(1500)));
            emu().clearFaults();
        }
        qInfo("%s", qPrintable(m_log.join(QLatin1Char('\n'))));
        QVERIFY(rounds > 3 || length == 0);

        // Quiet again: the device stays plugged and answers properly.
        emu().clearFaults();
        if (!emu().isPlugged())
            QVERIFY(emu().replug());
        QVERIFY2(settle(120000), "a progress dialog stayed open after the faults stopped");
        QTRY_VERIFY_WITH_TIMEOUT(toolbar()->isConnected(), 15000);

        // The link answers. A request queued behind an acknowledgement the device
        // dropped ends by time-out with the request that waited for it (the frame
        // layer then discards the queued frames), so a second request may be needed.
        static std::atomic<int> answered { 0 };
        auto probe = [] {
            answered = 0;
            TBQMessage request{Json::Value(Json::arrayValue)};
            request.append("rp");
            request.append(0);
            request.append("STATE");
            TBQCommunicator::GetInstance()->SendAsyncRequest(
                &request, nullptr,
                [](TBQMessage* reply, void*) {
                    answered = reply ? 1 : -1;
                    delete reply;
                },
                15.0f);
            return QTest::qWaitFor([] { return answered != 0; }, 20000) && answered == 1;
        };
        const bool answers = probe() || probe();
        if (!answers) {
            const QVector<ZR240HostMessage> sent = emu().hostMessages();
            for (int i = qMax(0, sent.size() - 25); i < sent.size(); ++i)
                qInfo("host %d at %lld ms: %s", i, sent[i].elapsedMs, sent[i].raw.left(80).constData());
            qInfo("plugged %d, port open %d, device acks %d, host acks %d", emu().isPlugged(),
                  int(ZRSerialCommunicationThread::isPortOpen), emu().deviceAckCount(), emu().hostAckCount());
        }
        QVERIFY(answers);

        // The factory cache: all 99 rows, each the device's preset, or short.
        QSqlQuery rows(QSqlDatabase::database(QLatin1String(ZR::kDatabaseConnection)));
        QVERIFY(rows.exec(QStringLiteral("SELECT presetindex, Name FROM presets WHERE type=%1").arg(ZR::kRowTypeFactory)));
        QSet<int> seenSlots;
        int count = 0;
        while (rows.next()) {
            ++count;
            const int slot = rows.value(0).toInt();
            seenSlots.insert(slot);
            QCOMPARE(rows.value(1).toString(),
                     QString::fromStdString(emu().factoryPreset(slot)["name"].asString()));
        }
        QCOMPARE(seenSlots.size(), count); // no slot twice
        QVERIFY(count <= ZR::kPresetSlotCount);
        qInfo("%d rounds; factory cache %d rows", rounds, count);

        // No dialog left open once what the reconnection started has ended and
        // the last answer box is dismissed. A request that waits out its time-out
        // can hold the next step (and its dialog) back for seconds.
        QVERIFY2(quiet(1000, 120000), "a progress dialog or a request stayed open");
        QVERIFY(!ModalDriver::progressDialogOpen());
        QVERIFY(!QApplication::activeModalWidget());
    }
};

// The watchdog holds the faulty stretch and the waits for quiet after it.
ZR_SOAK_MAIN(tst_ZRFaultSoak, "ZR_SOAK_SECONDS", 40, 400)
#include "tst_zrfaultsoak.moc"
