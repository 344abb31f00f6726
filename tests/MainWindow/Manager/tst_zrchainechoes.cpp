// ctest-labels: tsan
// ctest-timeout: 300
// ctest-part: crossedEchoes/4 tsan device
// The device's echoes of our own chain edits crossed by the device's own act of the
// same verb: an add, delete, move or model pick of ours, the device doing the same
// kind of thing just before our edit goes out or just after it reached the device,
// the echo arriving before our edit's answer or after it, in the plain forms (the
// path naming any place) and the form with places. Whichever notification the manager takes for its echo, the model
// ends as the device's chain, each edit of ours acts on the block it named or on
// nothing, and nothing is left waiting.
#include "stamppedaldata.h"
#include "zr240emulator.h"
#include "zrchainnoteforms.h"
#include "zrcommunicationmanager.h"
#include "zrdevicefixture.h"
#include "zrmanagerondevice.h"
#include "zrmanagerprobe.h"
#include "zrpumphold.h"
#include "zrsignallog.h"
#include "zrtestedits.h"

#include <QSignalSpy>
#include <QtTest>

using namespace ZRManagerFixture;

class tst_ZRChainEchoes : public QObject
{
    Q_OBJECT

    ZRDeviceFixture m_device;
    ZRCommunicationManager* m_manager = nullptr;
    ZREmu::DeviceOptions m_options;

    QStringList deviceChain() const { return deviceChainOf(m_device.emu()); }
    QStringList modelChain() const { return modelChainOf(m_manager); }

    int modelIndex(const QString& name) const { return int(modelChain().indexOf(name)); }

    // "7:dist.FUZZ" as its identity and its model.
    static int identity(const QString& entry) { return entry.section(QLatin1Char(':'), 0, 0).toInt(); }
    static QVector<int> identities(const QStringList& entries)
    {
        QVector<int> out;
        for (const QString& entry : entries)
            out.append(identity(entry));
        return out;
    }

private slots:
    void initTestCase()
    {
        startOnDevice(m_device, m_manager);
        m_options = m_device.emu().deviceOptions();
    }
    void cleanupTestCase() { stopOnDevice(m_device); }
    void cleanup()
    {
        m_device.emu().clearFaults();
        m_device.emu().releaseHeld();
        m_device.emu().setDeviceOptions(m_options);
        QVERIFY(m_device.settle());
    }

    void crossedEchoes_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("deviceFirst"); // the device acts while our edit waits to go out, else once it reached it
        QTest::addColumn<bool>("echoFirst");   // our echo arrives before our answer, else after it
        QTest::addColumn<bool>("places");      // the chain notifications name their places
        QTest::addColumn<int>("path");         // the plain form's path (ZREmu::ChainNotePath)
        QTest::addColumn<int>("timing");       // when the device tells what our later edits did (ZREmu::EchoTiming)
        const int withAnswer = int(ZREmu::EchoTiming::WithAnswer);
        quint32 seed = 0;
        for (const char* edit : { "add", "delete", "move", "pick" }) {
            for (const bool deviceFirst : { true, false }) {
                for (const bool echoFirst : { true, false }) {
                    const QString name = QStringLiteral("%1, device %2, echo %3 answer")
                                             .arg(QLatin1String(edit), QLatin1String(deviceFirst ? "before" : "after"),
                                                  QLatin1String(echoFirst ? "before" : "after"));
                    for (const bool places : { false, true }) {
                        const QString form = name + (places ? QStringLiteral(", places") : QStringLiteral(", plain"));
                        QTest::newRow(qPrintable(form)) << QString::fromLatin1(edit) << deviceFirst << echoFirst
                                                        << places << int(ZREmu::ChainNotePath::Drawn) << withAnswer;
                        // The echoes of our edits behind the held one come late, or early;
                        // under a sanitizer one of the two, drawn from the seed the row names.
                        const quint32 drawn = seed++;
                        for (const auto timing : { ZREmu::EchoTiming::Late, ZREmu::EchoTiming::Early }) {
                            const bool late = timing == ZREmu::EchoTiming::Late;
                            if (ZRTest::kSlowBuild > 1 && late != (drawn % 2 == 0))
                                continue;
                            const QString when = late ? QStringLiteral(", late") : QStringLiteral(", early");
                            QTest::newRow(qPrintable(form + when
                                                     + (ZRTest::kSlowBuild > 1 ? QStringLiteral(" (seed %1)").arg(drawn)
                                                                               : QString())))
                                << QString::fromLatin1(edit) << deviceFirst << echoFirst << places
                                << int(ZREmu::ChainNotePath::Drawn) << int(timing);
                        }
                    }
                    // A path of each plain form, its component path naming any place,
                    // where the device's own act is a chain act.
                    if (QLatin1String(edit) == QLatin1String("pick"))
                        continue;
                    for (const ZRTest::ChainNoteForm& form : ZRTest::chainNoteForms(seed++))
                        QTest::newRow(qPrintable(name + QStringLiteral(", ") + form.name))
                            << QString::fromLatin1(edit) << deviceFirst << echoFirst << false << int(form.path)
                            << withAnswer;
                }
            }
        }
    }
    void crossedEchoes()
    {
        QFETCH(QString, edit);
        QFETCH(bool, deviceFirst);
        QFETCH(bool, echoFirst);
        QFETCH(bool, places);
        QFETCH(int, path);
        QFETCH(int, timing);
        ZR240Emulator& emu = m_device.emu();
        ZREmu::DeviceOptions options = m_options;
        options.chainNotesWithPlaces = places;
        options.chainNotePath = ZREmu::ChainNotePath(path);
        options.echoTiming = ZREmu::EchoTiming(timing);
        emu.setDeviceOptions(options);
        QVERIFY(m_device.loadPreset(parse(chainPresetText()), 3));
        QCOMPARE(modelChain(), (QStringList { "wah.CLASSWAH", "dist.AMPDRIVR", "eq.EQ", "amp.CLEAN 65" }));
        const QVector<int> ids = emu.chainIds();
        const int drive = ids.at(1);
        const int eq = ids.at(2);
        const int fromChange = emu.chainChangeCount();
        const int from = emu.hostMessageCount();

        // Our edit's answer (and what it notified) is kept back until released.
        ZR240Fault hold;
        hold.action = ZR240Fault::Hold;
        hold.count = 1;
        hold.verb = edit == QLatin1String("delete") ? "dc" : edit == QLatin1String("move") ? "shc" : "ssc";
        hold.path = edit == QLatin1String("pick") ? "preset/fxc/*" : edit == QLatin1String("add") ? "preset/fxc" : "*";
        emu.addFault(hold);

        ZRPumpHold pump;
        if (edit == QLatin1String("add")) {
            QSharedPointer<stAmpPedalData> delay(new stAmpPedalData());
            bool isAmp = false;
            QVERIFY(ZRDataManager::getInstance()->getPedalDataWithAddress(QStringLiteral("ANALOG"), *delay, isAmp));
            delay->componentId = QStringLiteral("dly.ANALOG");
            ZRTestEdits::add(m_manager, modelIndex(QStringLiteral("eq.EQ")), delay);
        } else if (edit == QLatin1String("delete")) {
            ZRTestEdits::remove(m_manager, 1);
        } else if (edit == QLatin1String("move")) {
            ZRTestEdits::shuffle(m_manager, 1, 3);
        } else {
            ZRTestEdits::pick(m_manager, 1, QStringLiteral("dist.SCREAMER"));
        }
        // A second edit of ours queued behind the first.
        ZRTestEdits::remove(m_manager, modelIndex(QStringLiteral("eq.EQ")));

        // The device's own act of the same verb, at the chain's head (the drive, for a pick).
        const auto act = [&] {
            if (edit == QLatin1String("add"))
                QVERIFY(emu.addBlockOnDevice(0, QStringLiteral("mod.RINGMOD")));
            else if (edit == QLatin1String("delete"))
                QVERIFY(emu.deleteBlockOnDevice(0));
            else if (edit == QLatin1String("move"))
                QVERIFY(emu.moveBlockOnDevice(0, 2));
            else
                QVERIFY(emu.changeModelOnDevice(int(emu.chainIds().indexOf(drive)), QStringLiteral("dist.FUZZALTR")));
        };
        if (deviceFirst) {
            QVERIFY(ZRPumpHold::deviceActs(emu, act));
            pump.release();
            // Our edit reached the device and its answer is held, or it was not sent at all.
            QTRY_VERIFY_WITH_TIMEOUT(emu.heldCount() > 0 || ZRManagerProbe::idle(m_manager), 10000);
        } else {
            pump.release();
            QTRY_VERIFY_WITH_TIMEOUT(emu.heldCount() > 0, 10000);
            QVERIFY(ZRPumpHold::deviceActs(emu, act));
        }
        if (echoFirst) {
            emu.releaseHeldNotifications();
            QVERIFY(ZRPumpHold::newsTakenIn(emu));
        }
        emu.releaseHeld();
        QVERIFY(m_device.settle());

        QCOMPARE(modelChain(), deviceChain());
        QVERIFY(ZRManagerProbe::idle(m_manager));
        QVERIFY(!ZRManagerProbe::chainUnknown(m_manager));
        // Each of our edits that reached the device acted on the block it named.
        const QVector<ZR240ChainChange> changes = emu.chainChanges(fromChange);
        QString trace;
        for (const ZR240ChainChange& change : changes)
            trace += change.cause + QStringLiteral(": ") + change.after.join(' ') + QStringLiteral("\n");
        int deletes = 0;
        for (const ZR240ChainChange& change : changes) {
            if (change.hostIndex < from)
                continue;
            const QVector<int> before = identities(change.before);
            const QVector<int> after = identities(change.after);
            const QString cause = change.cause;
            if (cause.startsWith(QLatin1String("[\"dc\""))) {
                QVector<int> gone;
                for (const int id : before)
                    if (!after.contains(id))
                        gone.append(id);
                // The drive for our first delete, the EQ for the second.
                const int meant = edit == QLatin1String("delete") && deletes == 0 ? drive : eq;
                ++deletes;
                QVERIFY2(gone == QVector<int> { meant }, qPrintable(trace));
            } else if (cause.startsWith(QLatin1String("[\"shc\""))) {
                QVERIFY2(after.constLast() == drive, qPrintable(trace));
            } else if (cause.startsWith(QLatin1String("[\"ssc\"")) && edit == QLatin1String("add")) {
                int at = -1;
                for (int i = 0; i < after.size(); ++i)
                    if (!before.contains(after.at(i)))
                        at = i;
                QVERIFY2(after.size() == before.size() + 1 && at >= 0 && change.after.at(at).endsWith(QLatin1String(":dly.ANALOG"))
                             && after.value(at + 1) == eq,
                         qPrintable(trace));
            } else if (cause.startsWith(QLatin1String("[\"ssc\""))) {
                const int at = int(after.indexOf(drive));
                QVERIFY2(at >= 0 && change.after.at(at).endsWith(QLatin1String(":dist.SCREAMER")), qPrintable(trace));
            }
        }
        // The EQ is gone, by our delete or nothing.
        QVERIFY2(!emu.chainIds().contains(eq), qPrintable(trace));
    }

    // A chain notification's path is no place: the device deletes a block and names
    // another (the member that vanished from the end, or the block itself), while a
    // value of ours for a block that stays waits to go out. The value reaches its block.
    void aChainNotePathIsNoPlace_data()
    {
        QTest::addColumn<QString>("block"); // whose on/off the user switches off
        QTest::addColumn<int>("deleted");   // the block the device deletes
        QTest::addColumn<int>("place");     // the place its "ndc" names (ZREmu::ChainNotePlace)
        QTest::newRow("the EQ off, the wah deleted, the last place named")
            << "eq.EQ" << 0 << int(ZREmu::ChainNotePlace::Last);
        QTest::newRow("the amplifier off, the EQ deleted, the last place named")
            << "amp.CLEAN 65" << 2 << int(ZREmu::ChainNotePlace::Last);
        QTest::newRow("the EQ off, the wah deleted, its own place named")
            << "eq.EQ" << 0 << int(ZREmu::ChainNotePlace::Changed);
        QTest::newRow("the amplifier off, the drive deleted, its own place named")
            << "amp.CLEAN 65" << 1 << int(ZREmu::ChainNotePlace::Changed);
    }
    void aChainNotePathIsNoPlace()
    {
        QFETCH(QString, block);
        QFETCH(int, deleted);
        QFETCH(int, place);
        ZR240Emulator& emu = m_device.emu();
        ZREmu::DeviceOptions options = m_options;
        options.chainNotePath = ZREmu::ChainNotePath::Component;
        options.chainNotePlace = ZREmu::ChainNotePlace(place);
        emu.setDeviceOptions(options);
        QVERIFY(m_device.loadPreset(parse(chainPresetText()), 3));
        const QStringList before = deviceChain();
        QSignalSpy told(m_manager, &ZRCommunicationManager::showMessageBox);
        {
            ZRPumpHold pump;
            const int at = modelIndex(block);
            ZRTestEdits::value(m_manager, 0, ZRVocab::componentPath(at) + QStringLiteral("/ENABLE"));
            QVERIFY(ZRPumpHold::deviceActs(emu, [&] { QVERIFY(emu.deleteBlockOnDevice(deleted)); }));
        }
        QVERIFY(m_device.settle());
        // Every block the device still holds is on but the one switched off.
        const Json::Value fxc = emu.currentPreset()["fxc"];
        QStringList off;
        for (const std::string& member : fxc.getMemberNames())
            if (fxc[member]["ENABLE"].asInt() == 0)
                off.append(deviceChain().value(QString::fromStdString(member).toInt()));
        QCOMPARE(off, QStringList { block });
        QCOMPARE(deviceChain().size(), before.size() - 1);
        QCOMPARE(told.count(), 0);
        QCOMPARE(modelChain(), deviceChain());
        QVERIFY(ZRManagerProbe::idle(m_manager));
    }

    // The device's chain news costs one read of the chain: another only for news that
    // came after that read went out, or for an edit of ours waiting that names a block.
    void oneChainReadPerBurst_data()
    {
        QTest::addColumn<QString>("burst");
        QTest::addColumn<int>("reads");
        QTest::newRow("one notification") << "one" << 1;
        QTest::newRow("two before the read goes out") << "two" << 1;
        QTest::newRow("a second after the read went out") << "second" << 2;
        QTest::newRow("a value of ours waiting") << "value" << 2;
    }
    void oneChainReadPerBurst()
    {
        QFETCH(QString, burst);
        QFETCH(int, reads);
        ZR240Emulator& emu = m_device.emu();
        QVERIFY(m_device.loadPreset(parse(chainPresetText()), 3));
        const int from = emu.hostMessageCount();
        const auto deletes = [&emu](int position) {
            return ZRPumpHold::deviceActs(emu, [&emu, position] { QVERIFY(emu.deleteBlockOnDevice(position)); });
        };
        if (burst == QLatin1String("second")) {
            ZR240Fault hold;
            hold.action = ZR240Fault::Hold;
            hold.count = 1;
            hold.verb = "rc";
            hold.path = "preset";
            emu.addFault(hold);
            QVERIFY(deletes(0));
            QTRY_VERIFY_WITH_TIMEOUT(emu.heldCount() > 0, 10000);
            QVERIFY(deletes(0));
            emu.releaseHeld();
        } else {
            ZRPumpHold pump;
            if (burst == QLatin1String("value"))
                ZRTestEdits::value(m_manager, 0, ZRVocab::componentPath(modelIndex(QStringLiteral("eq.EQ")))
                                                     + QStringLiteral("/ENABLE"));
            QVERIFY(deletes(0));
            if (burst == QLatin1String("two"))
                QVERIFY(ZRPumpHold::deviceActs(emu, [&emu] {
                    QVERIFY(emu.sendNotification(parse(QStringLiteral(R"(["nac",0,"preset/fxc"])"))));
                }));
        }
        QVERIFY(m_device.settle());
        int sent = 0;
        for (const ZR240HostMessage& message : emu.hostMessages())
            if (message.index >= from && message.message[0] == "rc" && message.message[2] == "preset")
                ++sent;
        QCOMPARE(sent, reads);
        QCOMPARE(modelChain(), deviceChain());
        if (burst == QLatin1String("value")) {
            const int eq = modelIndex(QStringLiteral("eq.EQ"));
            QCOMPARE(emu.currentPreset()["fxc"][std::to_string(eq)]["ENABLE"].asInt(), 0);
            for (const stParamData& param : qAsConst(ZRTestEdits::at(m_manager, eq)->params))
                if (param.key == QLatin1String("ENABLE"))
                    QCOMPARE(param.value, 0);
        }
        QVERIFY(ZRManagerProbe::idle(m_manager));
    }

    // Our delete's echo comes late, after the pump's next tick: the device's own
    // delete, told in the plain form, was taken for it meanwhile, and our delete
    // queued behind goes out on that word.
    void aLateEchoAfterTheDevicesOwnDelete()
    {
        ZR240Emulator& emu = m_device.emu();
        ZREmu::DeviceOptions options = m_options;
        options.notifyChainEdits = false; // our echo is sent by hand, late
        emu.setDeviceOptions(options);
        QVERIFY(m_device.loadPreset(parse(chainPresetText()), 3));
        const QVector<int> ids = emu.chainIds();
        const int eq = ids.at(2);
        const int amp = ids.at(3);
        ZR240Fault hold;
        hold.action = ZR240Fault::Hold;
        hold.count = 1;
        hold.verb = "dc";
        emu.addFault(hold);
        ZRPumpHold pump;
        ZRTestEdits::remove(m_manager, 1);
        ZRTestEdits::remove(m_manager, modelIndex(QStringLiteral("eq.EQ")));
        pump.release();
        QTRY_VERIFY_WITH_TIMEOUT(emu.heldCount() > 0, 10000);
        QVERIFY(ZRPumpHold::deviceActs(emu, [&emu] { QVERIFY(emu.deleteBlockOnDevice(0)); }));
        emu.releaseHeld();
        QVERIFY(m_device.settle());
        QVERIFY(ZRPumpHold::deviceActs(emu, [&emu] {
            QVERIFY(emu.sendNotification(parse(QStringLiteral(R"(["ndc",0,"preset/fxc"])"))));
        }));
        QVERIFY(m_device.settle());
        QString trace;
        for (const ZR240ChainChange& change : emu.chainChanges())
            trace += change.cause + QStringLiteral(": ") + change.after.join(' ') + QStringLiteral("\n");
        QVERIFY2(!emu.chainIds().contains(eq) && emu.chainIds().contains(amp), qPrintable(trace));
        QCOMPARE(modelChain(), deviceChain());
    }
};

QTEST_MAIN(tst_ZRChainEchoes)
#include "tst_zrchainechoes.moc"
