// ctest-labels: tsan
// ctest-timeout: 180
// Controller links on the wire: a link, and the request that drops one, reach the
// device in the user's order with the values and chain edits around them, and a
// confirmed link is still read back.
#include "stamppedaldata.h"
#include "zrcommunicationmanager.h"
#include "zrtestedits.h"
#include "zrsharedflags.h"
#include "zrdevicefixture.h"
#include "zrsignallog.h"
#include "zrmanagerconstants.h"
#include "zrmanagerondevice.h"
#include "zrpumphold.h"

#include <QSignalSpy>
#include <QtTest>

using namespace ZRManagerFixture;

class tst_ZRCommunicationManagerLinks : public QObject
{
    Q_OBJECT

    ZRDeviceFixture m_device;
    ZRCommunicationManager* m = nullptr;

    ZR240Emulator& emu() { return m_device.emu(); }

    // "sp", "rc" and "dc" requests from `from` on, as "verb path value".
    QStringList sentSince(int from) const
    {
        QStringList out;
        // A copy made under the emulator's lock, shared with nothing its thread still appends to.
        const auto isNew = [from](const ZR240HostMessage& message) { return message.index >= from; };
        for (const ZR240HostMessage& message : m_device.emu().hostMessagesMatching(isNew, from)) {
            const QString verb = message.verb();
            if (verb != QLatin1String("sp") && verb != QLatin1String("rc") && verb != QLatin1String("dc"))
                continue;
            QString line = message.verb() + QLatin1Char(' ') + message.path();
            if (message.message.size() > 3)
                line += QLatin1Char(' ') + QString::fromStdString(ZRJson::compact(message.item(3)));
            out << line;
        }
        return out;
    }

    void settle()
    {
        // A re-read after the last acknowledgement.
        QVERIFY(m_device.settle(300));
    }

    void loadChain()
    {
        QVERIFY(m_device.loadPreset(parse(chainPresetText()), -1, 300));
    }

private slots:
    void initTestCase() { startOnDevice(m_device, m); }
    void cleanupTestCase() { stopOnDevice(m_device); }

    // Each link waits for the edits filed before it, and what is filed after it waits for it.
    void linksKeepTheUsersOrder()
    {
        loadChain();
        const int from = emu().hostMessageCount();
        ZRTestEdits::value(m, 30, QStringLiteral("preset/fxc/1/fx/GAIN"));
        ZRTestEdits::treadleLink(m, QStringLiteral("../../fxc/1/fx/GAIN"));
        m->setNoLink(QStringLiteral("preset/ctrls/treadle/LNK"), m->askedGeneration());
        ZRTestEdits::lfoLink(m, QStringLiteral("../../fxc/1/fx/TONE"));
        m->setLFOSpeed(12, m->askedGeneration());
        settle();
        QCOMPARE(sentSince(from), (QStringList{
                                      R"(sp preset/fxc/1/fx/GAIN 30)",
                                      R"(sp preset/ctrls/treadle/LNK "../../fxc/1/fx/GAIN")",
                                      R"(rc preset/ctrls/treadle)",
                                      R"(sp preset/ctrls/treadle/LNK "")",
                                      R"(rc preset/ctrls/treadle)",
                                      R"(sp preset/ctrls/lfo1/LNK "../../fxc/1/fx/TONE")",
                                      R"(rc preset/ctrls/lfo1)",
                                      R"(sp preset/ctrls/lfo1/SPEED 12)",
                                  }));
        const Json::Value ctrls = emu().currentPreset()["ctrls"];
        QCOMPARE(ctrls["treadle"]["LNK"].asString(), std::string());
        QCOMPARE(ctrls["lfo1"]["LNK"].asString(), std::string("../../fxc/1/fx/TONE"));
        QCOMPARE(m->m_pDeviceData->lfo1Slot, 1);
    }

    // A link made after a chain edit names the chain as the edit leaves it.
    void aLinkWaitsForTheChainEditBeforeIt()
    {
        loadChain();
        const int from = emu().hostMessageCount();
        ZRTestEdits::remove(m, 0); // the wah goes; the EQ is now at 1
        ZRTestEdits::lfoLink(m, QStringLiteral("../../fxc/1/LOW LEVL"));
        settle();
        const QStringList sent = sentSince(from);
        const int deleted = sent.indexOf(QStringLiteral("dc preset/fxc/0"));
        const int linked = sent.indexOf(QStringLiteral(R"(sp preset/ctrls/lfo1/LNK "../../fxc/1/LOW LEVL")"));
        QVERIFY2(deleted >= 0 && linked > deleted, qPrintable(sent.join(QLatin1String(" | "))));
        QCOMPARE(emu().currentPreset()["ctrls"]["lfo1"]["LNK"].asString(), std::string("../../fxc/1/LOW LEVL"));
    }

    // A link set while a delete of ours waits behind it is read back in the device's
    // numbering, before the delete goes: the model and the page name the same block.
    void aLinkReadBackBeforeOurDeleteNamesItsBlock_data()
    {
        QTest::addColumn<bool>("lfo");
        QTest::newRow("expression pedal") << false;
        QTest::newRow("LFO") << true;
    }
    void aLinkReadBackBeforeOurDeleteNamesItsBlock()
    {
        QFETCH(bool, lfo);
        loadChain();
        const QString sent = QStringLiteral("../../fxc/1/fx/GAIN"); // the drive
        const QString kept = QStringLiteral("../../fxc/0/fx/GAIN"); // the drive, once the wah is gone
        QSignalSpy lfoReadBack(m, &ZRCommunicationManager::lfoChanged);
        QSignalSpy treadleReadBack(m, qOverload<QString, int, int>(&ZRCommunicationManager::updateTreadleInfo));
        ZRPumpHold hold;
        if (lfo)
            ZRTestEdits::lfoLink(m, sent);
        else
            ZRTestEdits::treadleLink(m, sent);
        ZRTestEdits::remove(m, 0);
        hold.release(); // the link goes out
        hold.hold();    // the delete waits
        QCOMPARE(ZRPumpHold::waiting(), 1);
        QSignalSpy& told = lfo ? lfoReadBack : treadleReadBack;
        QTRY_COMPARE_WITH_TIMEOUT(told.count(), 1, 5000);
        QCOMPARE(told.first().first().toString(), kept);
        QCOMPARE(lfo ? m->m_pDeviceData->lfo1Link : m->m_pDeviceData->treadleLink, kept);
        hold.release();
        settle();
        const char* controller = lfo ? "lfo1" : "treadle";
        QCOMPARE(QString::fromStdString(emu().currentPreset()["ctrls"][controller]["LNK"].asString()), kept);
        QCOMPARE(QString::fromStdString(m->prepareToSave(false, false)["ctrls"][controller]["LNK"].asString()), kept);
    }

    // The wah pedal's range is the wah's sweep range: a MIN or MAX the device tells,
    // the device's own or the echo of ours, is the wah block's own MIN or MAX too, on
    // the device and in the model; one set here and not told leaves the block's as it
    // was on both. A copy or export then writes what the device holds.
    void theWahPedalsRangeIsTheWahBlocksOnTheDevicesWord_data()
    {
        QTest::addColumn<bool>("echoed");
        QTest::addColumn<int>("timing"); // when the echo comes (ZREmu::EchoTiming)
        QTest::addColumn<int>("blockMax");
        const int withAnswer = int(ZREmu::EchoTiming::WithAnswer);
        QTest::newRow("host values not echoed") << false << withAnswer << 72;
        QTest::newRow("host values echoed") << true << withAnswer << 80;
        QTest::newRow("host values echoed late") << true << int(ZREmu::EchoTiming::Late) << 80;
        QTest::newRow("host values echoed before their answers") << true << int(ZREmu::EchoTiming::Early) << 80;
    }
    void theWahPedalsRangeIsTheWahBlocksOnTheDevicesWord()
    {
        QFETCH(bool, echoed);
        QFETCH(int, timing);
        QFETCH(int, blockMax);
        Json::Value preset = parse(chainPresetText());
        preset["fxc"]["0"]["fx"]["MIN"] = 2;
        preset["fxc"]["0"]["fx"]["MAX"] = 72;
        QVERIFY(m_device.loadPreset(preset, -1, 300));
        const ZREmu::DeviceOptions before = emu().deviceOptions();
        ZREmu::DeviceOptions options = before;
        options.notifyHostValues = echoed;
        options.echoTiming = ZREmu::EchoTiming(timing);
        emu().setDeviceOptions(options);
        m->setWahMax(80, m->askedGeneration());
        settle();
        QVERIFY(emu().setValueOnDevice(QStringLiteral("preset/ctrls/altTreadle/MIN"), 12));
        settle();
        emu().setDeviceOptions(before);
        QCOMPARE(m->m_pDeviceData->altTreadleMax, 80);
        QCOMPARE(m->m_pDeviceData->altTreadleMin, 12);
        const Json::Value written = m->prepareToSave(false, false);
        const Json::Value device = emu().currentPreset();
        QCOMPARE(written["fxc"]["0"]["fx"]["MIN"].asInt(), 12);
        QCOMPARE(written["fxc"]["0"]["fx"]["MAX"].asInt(), blockMax);
        QCOMPARE(written["fxc"], device["fxc"]);
        QCOMPARE(written["ctrls"]["altTreadle"], device["ctrls"]["altTreadle"]);
    }

    // A footswitch linked and unlinked (or the other way round) before either goes
    // out: the device holds the user's last act, and so does the model.
    void aFootswitchsLastActHolds_data()
    {
        QTest::addColumn<bool>("unlinkLast");
        QTest::addColumn<QString>("held"); // ctrlB's link on the device and in the model
        QTest::newRow("drop, then No Link") << true << QString();
        QTest::newRow("No Link, then drop") << false << QStringLiteral("../../fxc/3/ENABLE");
    }
    void aFootswitchsLastActHolds()
    {
        QFETCH(bool, unlinkLast);
        QFETCH(QString, held);
        loadChain();
        {
            ZRPumpHold hold;
            if (!unlinkLast)
                m->setNoLink(QStringLiteral("preset/ctrls/ctrlB/LNK"), m->askedGeneration());
            ZRTestEdits::footSwitch(m, 3, QStringLiteral("B"));
            if (unlinkLast)
                m->setNoLink(QStringLiteral("preset/ctrls/ctrlB/LNK"), m->askedGeneration());
        }
        settle();
        QCOMPARE(QString::fromStdString(emu().currentPreset()["ctrls"]["ctrlB"]["LNK"].asString()), held);
        QCOMPARE(QString::fromStdString(m->prepareToSave(false, false)["ctrls"]["ctrlB"]["LNK"].asString()), held);
        QCOMPARE(m->m_pDeviceData->ctrlBSlot, held.isEmpty() ? -1 : 3);
    }
};

QTEST_GUILESS_MAIN(tst_ZRCommunicationManagerLinks)
#include "tst_zrcommunicationmanager_links.moc"
#include "moc_zrsignallog.cpp"
