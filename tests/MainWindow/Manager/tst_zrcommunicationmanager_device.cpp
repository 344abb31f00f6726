// ctest-labels: tsan
// ctest-timeout: 300
// The manager against the emulated device over a real pseudo-terminal: the model
// rebuilt from the device, the 500 ms pump, the order of edits on the wire, the
// device's confirmations and its own changes.
#include "stamppedaldata.h"
#include "zr240emulator.h"
#include "zrcommunicationmanager.h"
#include "zrtestedits.h"
#include "zrdevicefixture.h"
#include "zrjson.h"
#include "zrmanagerondevice.h"
#include "zrmanagerprobe.h"
#include "zrmanagerstate.h"
#include "zrpumphold.h"
#include "zrsharedflags.h"
#include "zrsignallog.h"

#include <QSignalSpy>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>
#include <QtTest>

using namespace ZRManagerFixture;


class tst_ZRCommunicationManagerDevice : public QObject
{
    Q_OBJECT

    ZRDeviceFixture m_device;
    ZRCommunicationManager* m_manager = nullptr;

    // Messages the host sent from `from` on, without serials.
    QStringList sentSince(int from, const QString& verbFilter = QString()) const
    {
        QStringList out;
        for (const ZR240HostMessage& m : m_device.emu().hostMessages())
            if (m.index >= from && (verbFilter.isEmpty() || m.verb() == verbFilter))
                out << ZRTest::withoutSerial(m);
        return out;
    }

    // Waits until the pump has nothing left and its last request was answered.
    void settle()
    {
        // Replies and notifications still in flight reach the GUI thread.
        QVERIFY(m_device.settle());
    }

    // Puts the fixture chain in the device's edit buffer and reads it.
    void loadChain()
    {
        QVERIFY(m_device.loadPreset(parse(chainPresetText()), 3));
        QCOMPARE(m_manager->m_pDeviceData->components.size(), 4);
    }

    QStringList deviceChain() const { return deviceChainOf(m_device.emu()); }
    QStringList modelChain() const { return modelChainOf(m_manager); }

private slots:
    void initTestCase() { startOnDevice(m_device, m_manager); }
    void cleanupTestCase() { stopOnDevice(m_device); }

    void rebuildFromTheDevicesPreset()
    {
        QSignalSpy current(m_manager, &ZRCommunicationManager::updateCurrentPreset);
        QSignalSpy title(m_manager, qOverload<QString, int, bool>(&ZRCommunicationManager::refreshUI));
        // Every signal reaches its receivers on the GUI thread.
        QThread* thread = nullptr;
        connect(m_manager, qOverload<ZRDeviceData*, int>(&ZRCommunicationManager::refreshUI), this,
                [&thread] { thread = QThread::currentThread(); }, Qt::DirectConnection);
        loadChain();
        QCOMPARE(thread, QThread::currentThread());
        QCOMPARE(current.last(), (QList<QVariant>{1, 3, QStringLiteral("Lead"), false}));
        QCOMPARE(title.last(), (QList<QVariant>{QStringLiteral("4. Lead"), 60, true}));
        const ZRDeviceData& model = *m_manager->m_pDeviceData;
        QCOMPARE(modelChain(), deviceChain());
        QCOMPARE(model.components.at(1)->data->footSwitchMask, 1);
        QCOMPARE(g_pAmpData, model.components.at(3)->data);
        QCOMPARE(g_pAmpData->cabinetId, 2);
        QCOMPARE(model.ctrls, m_device.emu().currentPreset()["ctrls"]);
        disconnect(m_manager, qOverload<ZRDeviceData*, int>(&ZRCommunicationManager::refreshUI), this, nullptr);
    }

    void aTurnedKnobIsOneRequestPerTick()
    {
        loadChain();
        const int from = m_device.emu().hostMessageCount();
        for (int v = 0; v < 10; ++v)
            ZRTestEdits::value(m_manager, v, QStringLiteral("preset/fxc/1/fx/GAIN"));
        // In the order asked, one request per tick.
        ZRTestEdits::value(m_manager, 1, QStringLiteral("preset/fxc/2/ENABLE"));
        ZRTestEdits::value(m_manager, 0, QStringLiteral("preset/fxc/1/ENABLE"));
        settle();
        QCOMPARE(sentSince(from), (QStringList{R"(["sp","preset/fxc/1/fx/GAIN",9])", R"(["sp","preset/fxc/2/ENABLE",1])",
                                               R"(["sp","preset/fxc/1/ENABLE",0])"}));
        const QVector<ZR240HostMessage> sent = m_device.emu().hostMessagesMatching(ZR240Emulator::verbIs("sp"), from);
        QVERIFY(sent.at(1).elapsedMs - sent.at(0).elapsedMs >= 400);
        QVERIFY(sent.at(2).elapsedMs - sent.at(1).elapsedMs >= 400);
        QCOMPARE(m_device.emu().currentPreset()["fxc"]["1"]["fx"]["GAIN"].asInt(), 9);
    }

    void aPendingRereadGoesFirst()
    {
        loadChain();
        const int from = m_device.emu().hostMessageCount();
        ZRTestEdits::value(m_manager, 33, QStringLiteral("preset/fxc/1/fx/TONE"));
        m_manager->updatePresetLevel(49, m_manager->askedGeneration());
        m_manager->setLFOSpeed(9, m_manager->askedGeneration());
        ZRManagerProbe::of(m_manager).m_bReadPresetDataFromDevice = true;
        settle();
        // The rebuild then asks whether the device's preset is dirty, after the values.
        QCOMPARE(sentSince(from), (QStringList{R"(["rc","preset"])", R"(["sp","preset/fxc/1/fx/TONE",33])",
                                               R"(["sp","preset/PRS LEVL",49])", R"(["sp","preset/ctrls/lfo1/SPEED",9])",
                                               R"(["rp","system/PRESETDIRTY"])"}));
        // The read was answered before the values waiting behind it went out: the
        // model keeps them, as the device does once they arrive.
        const Json::Value saved = m_manager->prepareToSave(false, false);
        QCOMPARE(saved["fxc"]["1"]["fx"]["TONE"], Json::Value(33));
        QCOMPARE(saved["PRS LEVL"], Json::Value(49));
        QCOMPARE(saved["ctrls"]["lfo1"]["SPEED"], Json::Value(9));
        QCOMPARE(m_manager->m_pDeviceData->lfo1Speed, 9);
        QCOMPARE(m_device.emu().currentPreset()["PRS LEVL"], Json::Value(49));
    }

    // The pump held after the user's value: the device adds a block before it goes
    // out, then the value reaches the block it was meant for (known by the
    // emulator's identity of it), at its new place.
    void aHeldPumpPutsTheDevicesActBetweenTheEditAndTheWire()
    {
        loadChain();
        ZR240Emulator& emu = m_device.emu();
        const int meant = emu.chainIds().value(1);
        const int from = emu.hostMessageCount();
        ZRPumpHold hold;
        ZRTestEdits::value(m_manager, 33, QStringLiteral("preset/fxc/1/fx/TONE"));
        QVERIFY(ZRPumpHold::waiting() > 0);
        QVERIFY(ZRPumpHold::deviceActs(emu, [&emu] { QVERIFY(emu.addBlockOnDevice(0, QStringLiteral("mod.RINGMOD"))); }));
        QVERIFY(sentSince(from, QStringLiteral("sp")).isEmpty());
        QCOMPARE(emu.chainIds().indexOf(meant), 2);
        hold.release();
        QVERIFY(!hold.isHeld());
        settle();
        QCOMPARE(sentSince(from, QStringLiteral("sp")), QStringList { R"(["sp","preset/fxc/2/fx/TONE",33])" });
        QCOMPARE(emu.currentPreset()["fxc"]["2"]["fx"]["TONE"].asInt(), 33);
        QCOMPARE(modelChain(), deviceChain());
    }

    // The device changes its chain and says only that it did (no place, no block, no
    // order), while an edit of the user's naming the drive waits in the queue: the
    // chain is read before that edit goes, and it goes to the drive where the device
    // holds it now, or, the drive gone, nowhere. Every kind of request that names a
    // block, against a block added before it, the block itself deleted, and it moved.
    void plainChainNewsHoldsWhatNamesABlock_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("act");
        QTest::addColumn<int>("expected"); // the drive's place the edit names on the wire; -1: nothing sent
        const QStringList edits { "value", "delete", "move", "pick", "footswitch", "treadle link", "lfo link" };
        for (const QString& edit : edits) {
            QTest::addRow("%s, device adds before it", qPrintable(edit)) << edit << "add" << 2;
            QTest::addRow("%s, device deletes it", qPrintable(edit)) << edit << "delete" << -1;
            QTest::addRow("%s, device moves it", qPrintable(edit)) << edit << "move" << 3;
            QTest::addRow("%s, device adds, then selects another preset", qPrintable(edit)) << edit << "select" << -1;
            QTest::addRow("%s, device adds, its chain's read refused every time", qPrintable(edit)) << edit << "refuse" << -1;
            QTest::addRow("%s, device adds, its chain's read refused once", qPrintable(edit)) << edit << "refuse once" << 2;
        }
        // A selection names no block: the preset it loads is read after it all the same.
        QTest::newRow("selection, device adds") << "selection" << "add" << -1;
    }
    void plainChainNewsHoldsWhatNamesABlock()
    {
        QFETCH(QString, edit);
        QFETCH(QString, act);
        QFETCH(int, expected);
        loadChain();
        ZR240Emulator& emu = m_device.emu();
        QSignalSpy told(m_manager, &ZRCommunicationManager::showMessageBox);
        const int from = emu.hostMessageCount();
        ZRPumpHold hold;
        if (edit == QLatin1String("value"))
            ZRTestEdits::value(m_manager, 46, QStringLiteral("preset/fxc/1/fx/GAIN"));
        else if (edit == QLatin1String("delete"))
            ZRTestEdits::remove(m_manager, 1);
        else if (edit == QLatin1String("move"))
            ZRTestEdits::shuffle(m_manager, 1, 3);
        else if (edit == QLatin1String("pick"))
            ZRTestEdits::pick(m_manager, 1, QStringLiteral("dist.SCREAMER"));
        else if (edit == QLatin1String("footswitch"))
            ZRTestEdits::footSwitch(m_manager, 1, QStringLiteral("A"));
        else if (edit == QLatin1String("selection")) {
            // As the library selects a user preset: the move, then the read of what it loads.
            m_manager->moveToPreset(7, true);
            m_manager->getCurrentPreset();
        }
        else if (edit == QLatin1String("treadle link"))
            ZRTestEdits::treadleLink(m_manager, QStringLiteral("../../fxc/1/fx/GAIN"));
        else
            ZRTestEdits::lfoLink(m_manager, QStringLiteral("../../fxc/1/fx/GAIN"));
        QVERIFY(ZRPumpHold::waiting() > 0);
        // The read the chain news asks for refused: asked again, it waits on; refused
        // every time, what waited for it ends, told.
        if (act.startsWith(QLatin1String("refuse"))) {
            ZR240Fault refusal;
            refusal.action = ZR240Fault::Refuse;
            refusal.verb = QStringLiteral("rc");
            refusal.path = QStringLiteral("preset");
            refusal.count = act == QLatin1String("refuse") ? 1 + ZRCommunicationManager::kReadRetries : 1;
            emu.addFault(refusal);
        }
        // The device's own act, told in the plainest form.
        QStringList blocks;
        Json::Value chain = emu.currentPreset()["fxc"];
        QVector<Json::Value> order;
        for (int i = 0; i < int(chain.size()); ++i)
            order.append(chain[std::to_string(i)]);
        const char* verb = "nac";
        if (act == QLatin1String("add") || act == QLatin1String("select") || act.startsWith(QLatin1String("refuse"))) {
            order.insert(0, parse(R"({"ENABLE":1,"fx":{"name":"cmpr.DYNACOMP","SUSTAIN":20}})"));
        } else if (act == QLatin1String("delete")) {
            order.remove(1);
            verb = "ndc";
        } else {
            order.insert(3, order.takeAt(1));
            verb = "nsc";
        }
        Json::Value moved(Json::objectValue);
        for (int i = 0; i < order.size(); ++i)
            moved[std::to_string(i)] = order.at(i);
        QVERIFY(ZRPumpHold::deviceActs(emu, [&] {
            QVERIFY(emu.setDeviceValue(QStringLiteral("preset/fxc"), moved));
            QVERIFY(emu.sendNotification(parse(QStringLiteral(R"(["%1",0,"preset/fxc"])").arg(QLatin1String(verb)))));
        }));
        // The device selects another preset before the chain's read goes out: what
        // waited for that read ends with the preset it was asked for, told.
        if (act == QLatin1String("select"))
            QVERIFY(ZRPumpHold::deviceActs(emu, [&] { QVERIFY(emu.selectPresetOnDevice(false, 5)); }));
        hold.release();
        settle();
        // The chain is read first; then what names the drive names it where it is.
        const QStringList sent = sentSince(from);
        QVERIFY2(!sent.isEmpty() && sent.first() == QLatin1String(R"(["rc","preset"])"), qPrintable(sent.join(' ')));
        QVector<int> named;
        for (const QString& message : sent) {
            if (message.startsWith(QLatin1String("[\"shc\""))) {
                const Json::Value moves = parse(message)[2];
                named.append(moves[moves.size() - 1].asInt());
                continue;
            }
            const QRegularExpressionMatch place = QRegularExpression(QStringLiteral("fxc/(\\d+)")).match(message);
            if (place.hasMatch() && !message.startsWith(QLatin1String("[\"r")))
                named.append(place.captured(1).toInt());
        }
        QVERIFY2(named == (expected < 0 ? QVector<int>() : QVector<int> { expected }), qPrintable(sent.join(QLatin1Char(' '))));
        if (expected < 0 && edit != QLatin1String("value") && edit != QLatin1String("selection"))
            QVERIFY(!told.isEmpty()); // an edit not sent is told
        if (edit == QLatin1String("selection"))
            QVERIFY2(m_manager->m_pDeviceData->presetName == QString::fromStdString(emu.userPreset(7)["name"].asString()), qPrintable(sent.join(QLatin1Char(' ')) + " / " + m_manager->m_pDeviceData->presetName));
        QCOMPARE(modelChain(), deviceChain());
    }

    // A factory preset the user selects is shown from the library's copy, which is
    // what the device loads: the model is the edit buffer's. An effect added to it
    // goes out; read again after the device's own chain change, it keeps its
    // blocks, so a click reported after that read (a button holds its release back)
    // still reaches its block.
    void aFactoryPresetShownFromTheLibraryIsTheEditBuffers()
    {
        ZR240Emulator& emu = m_device.emu();
        m_manager->moveToPreset(4, false, QString::fromStdString(ZRJson::styled(emu.factoryPreset(4))));
        settle();
        QCOMPARE(emu.deviceValue(QStringLiteral("system/LAST PRES")).asInt(), 103);
        QVERIFY(m_manager->modelShowsEditBuffer());

        int from = emu.hostMessageCount();
        QSharedPointer<stAmpPedalData> delay(new stAmpPedalData());
        bool isAmp = false;
        QVERIFY(ZRDataManager::getInstance()->getPedalDataWithAddress(QStringLiteral("ANALOG"), *delay, isAmp));
        delay->componentId = QStringLiteral("dly.ANALOG");
        ZRTestEdits::add(m_manager, m_manager->m_pDeviceData->components.size(), delay);
        settle();
        QCOMPARE(emu.hostMessagesMatching(ZR240Emulator::verbAndPath("ssc", "preset/fxc"), from).size(), 1);
        QCOMPARE(deviceChain().constLast(), QStringLiteral("dly.ANALOG"));

        const QSharedPointer<stAmpPedalData> first = ZRTestEdits::at(m_manager, 0);
        const int meant = emu.chainIds().value(0);
        QVERIFY(emu.addBlockOnDevice(int(emu.chainIds().size()), QStringLiteral("rvb.ROOM")));
        settle();
        QCOMPARE(modelChain(), deviceChain());
        from = emu.hostMessageCount();
        m_manager->onSliderValueChanged(0, first, QStringLiteral("ENABLE"), m_manager->askedGeneration());
        settle();
        const QVector<ZR240HostMessage> values = emu.hostMessagesMatching(ZR240Emulator::verbIs("sp"), from);
        QCOMPARE(values.size(), 1);
        QCOMPARE(values.at(0).path(), QStringLiteral("preset/fxc/0/ENABLE"));
        QCOMPARE(values.at(0).chainIds.value(0), meant);
    }

    // The device sets a value while one of ours for the same parameter waits to go
    // out: ours reaches the device after it, so the model keeps ours.
    void aDeviceValueOvertakenByOneOfOursWaiting()
    {
        loadChain();
        const QString tone = QStringLiteral("preset/fxc/1/fx/TONE");
        const QString level = QStringLiteral("preset/PRS LEVL");
        const QString marker = QStringLiteral("preset/fxc/1/fx/LEVEL");
        m_manager->m_bIsReadyForNextRequest = false; // an answer awaited: ours wait in the queue
        // As a knob does: the value into the block's record, then to the manager.
        for (stParamData& param : m_manager->m_pDeviceData->components.at(1)->data->params)
            if (param.key == QLatin1String("TONE"))
                param.value = 33;
        ZRTestEdits::value(m_manager, 33, tone);
        m_manager->updatePresetLevel(49, m_manager->askedGeneration());
        m_manager->setLFOSpeed(9, m_manager->askedGeneration());
        QVERIFY(m_device.emu().setValueOnDevice(tone, 7));
        QVERIFY(m_device.emu().setValueOnDevice(level, 20));
        QVERIFY(m_device.emu().setValueOnDevice(QStringLiteral("preset/ctrls/lfo1/SPEED"), 2));
        // A value none of ours waits for, sent last: once the model has it, the device's
        // news before it has been taken in.
        QVERIFY(m_device.emu().setValueOnDevice(marker, 5));
        QTRY_COMPARE(m_manager->prepareToSave(false, false)["fxc"]["1"]["fx"]["LEVEL"], Json::Value(5));
        m_manager->m_bIsReadyForNextRequest = true;
        settle();
        QCOMPARE(m_device.emu().deviceValue(tone), Json::Value(33));
        QCOMPARE(m_device.emu().deviceValue(level), Json::Value(49));
        const Json::Value saved = m_manager->prepareToSave(false, false);
        QCOMPARE(saved["fxc"]["1"]["fx"]["TONE"], Json::Value(33));
        QCOMPARE(saved["PRS LEVL"], Json::Value(49));
        QCOMPARE(saved["ctrls"]["lfo1"]["SPEED"], Json::Value(9));
        QCOMPARE(m_device.emu().deviceValue(QStringLiteral("preset/ctrls/lfo1/SPEED")), Json::Value(9));
    }

    // Canned reads whose answers are no preset and no preset number leave the model alone.
    void cannedReadsAreNotMisread()
    {
        loadChain();
        QSignalSpy sync(m_manager, &ZRCommunicationManager::syncDataReceived);
        QSignalSpy user(m_manager, &ZRCommunicationManager::userPresetSelected);
        const int from = m_device.emu().hostMessageCount();
        m_manager->SendMessageToDevice(11); // ["rc", "system"]
        m_manager->SendMessageToDevice(32); // ["rp", "preset/name"]
        m_manager->SendMessageToDevice(29); // ["rp", "system/USB REC"]
        QVERIFY(m_device.emu().waitForHostMessage(ZR240Emulator::verbAndPath("rp", "system/USB REC"), 3000, nullptr, from));
        settle();
        QCOMPARE(m_manager->m_pDeviceData->components.size(), 4);
        QCOMPARE(m_manager->m_strPresetIndex, QStringLiteral("3"));
        QCOMPARE(sync.count(), 0);
        QCOMPARE(user.count(), 0);
    }

    // Edits asked while the port is closed were meant for the preset of the
    // connection that went away: they end with it, and the next connection's
    // preset never gets them.
    void editsAskedWhileThePortIsClosedDieWithIt()
    {
        loadChain();
        m_device.emu().unplug();
        QTRY_VERIFY_WITH_TIMEOUT(!ZRCommunicationManager::isPortOpen(), 5000);
        const int from = m_device.emu().hostMessageCount();
        m_manager->updatePresetLevel(44, m_manager->askedGeneration());
        m_manager->setTreadleMin(7, m_manager->askedGeneration());
        QTRY_VERIFY(ZRManagerProbe::of(m_manager).m_mapOfRequests.isEmpty()); // ticks with the port closed
        QVERIFY(m_manager->m_bIsReadyForNextRequest);
        QVERIFY(m_device.emu().replug());
        QTRY_COMPARE_WITH_TIMEOUT(m_device.detections, 2, 5000);
        settle();
        QCOMPARE(sentSince(from), QStringList());
        QVERIFY(m_device.subscribe());
    }

    // Whole-preset requests made within one tick of edits go out after them: the
    // stored slot holds every edit, and the selection and the re-read follow the chain edit.
    void wholePresetRequestsWaitForEarlierEdits()
    {
        loadChain();
        ZRTestManager::setUserModel(m_manager, 3, m_manager->m_pDeviceData->presetName);
        int from = m_device.emu().hostMessageCount();
        ZRTestEdits::value(m_manager, 21, QStringLiteral("preset/fxc/1/fx/GAIN"));
        ZRTestEdits::value(m_manager, 0, QStringLiteral("preset/fxc/2/ENABLE"));
        ZRTestEdits::remove(m_manager, 0);
        m_manager->setDirtyFlag();
        QVERIFY(m_manager->m_pDeviceData->isDirty);
        m_manager->onSavePresetClicked();
        settle();
        QStringList sent = sentSince(from);
        QVERIFY2(sent.indexOf(R"(["mc","preset","banks/user/3"])") > sent.indexOf(R"(["dc","preset/fxc/0"])"),
                 qPrintable(sent.join(' ')));
        const Json::Value stored = m_device.emu().userPreset(3);
        QCOMPARE(stored["fxc"]["0"]["fx"]["GAIN"].asInt(), 21);
        QCOMPARE(stored["fxc"]["1"]["ENABLE"].asInt(), 0);
        QCOMPARE(stored["fxc"].size(), 3u);
        QVERIFY(!m_manager->m_pDeviceData->isDirty);

        // A chain edit, the device's re-read, then a library selection: in that order.
        from = m_device.emu().hostMessageCount();
        ZRTestEdits::shuffle(m_manager, 0, 1);
        m_manager->getCurrentPreset();
        m_manager->moveToPreset(5, true);
        settle();
        sent = sentSince(from);
        const int shuffle = sent.indexOf(R"(["shc","preset/fxc",[1,0,2]])");
        QVERIFY2(shuffle >= 0 && sent.indexOf(R"(["mc","banks/user/5","preset"])") > shuffle,
                 qPrintable(sent.join(' ')));
        QVERIFY2(sent.indexOf(R"(["rc","preset"])") > shuffle, qPrintable(sent.join(' ')));
    }

    // A delete and, at once, a value for the block that now stands at that position;
    // the device's echoes with its answers, after the next one, or before their own.
    void editsReachTheDeviceInTheOrderMade_data()
    {
        QTest::addColumn<int>("timing");
        QTest::newRow("echoes with the answer") << int(ZREmu::EchoTiming::WithAnswer);
        QTest::newRow("echoes late") << int(ZREmu::EchoTiming::Late);
        QTest::newRow("echoes early") << int(ZREmu::EchoTiming::Early);
    }
    void editsReachTheDeviceInTheOrderMade()
    {
        QFETCH(int, timing);
        ZREmu::DeviceOptions options = m_device.emu().deviceOptions();
        const ZREmu::DeviceOptions before = options;
        options.echoTiming = ZREmu::EchoTiming(timing);
        m_device.emu().setDeviceOptions(options);
        const auto restore = qScopeGuard([&] { m_device.emu().setDeviceOptions(before); });
        loadChain();
        const int from = m_device.emu().hostMessageCount();
        ZRTestEdits::remove(m_manager, 1);
        ZRTestEdits::value(m_manager, 20, QStringLiteral("preset/fxc/1/LOW LEVL"));
        ZRTestEdits::shuffle(m_manager, 0, 1);
        ZRTestEdits::value(m_manager, 1, QStringLiteral("preset/fxc/0/ENABLE"));
        settle();
        const QStringList sent = sentSince(from);
        const QStringList edits = {R"(["dc","preset/fxc/1"])", R"(["sp","preset/fxc/1/LOW LEVL",20])",
                                   R"(["shc","preset/fxc",[1,0,2]])", R"(["sp","preset/fxc/0/ENABLE",1])"};
        int at = -1;
        for (const QString& edit : edits) {
            const int next = sent.indexOf(edit, at + 1);
            QVERIFY2(next > at, qPrintable(edit + QStringLiteral(" in ") + sent.join(' ')));
            at = next;
        }
        // The EQ got the value, and the device's chain matches the model after its re-read.
        QCOMPARE(deviceChain(), (QStringList{"eq.EQ", "wah.CLASSWAH", "amp.CLEAN 65"}));
        QCOMPARE(m_device.emu().currentPreset()["fxc"]["0"]["LOW LEVL"].asInt(), 20);
        QCOMPARE(modelChain(), deviceChain());
        QVERIFY(sent.contains(R"(["rc","preset"])"));
    }

    void addAndModelChangeOnTheWire()
    {
        loadChain();
        const int from = m_device.emu().hostMessageCount();
        QSharedPointer<stAmpPedalData> delay(new stAmpPedalData());
        bool isAmp = false;
        QVERIFY(ZRDataManager::getInstance()->getPedalDataWithAddress(QStringLiteral("ANALOG"), *delay, isAmp));
        delay->componentId = QStringLiteral("dly.ANALOG");
        ZRTestEdits::add(m_manager, 4, delay);
        ZRTestEdits::pick(m_manager, 1, QStringLiteral("dist.SCREAMER"));
        settle();
        const QStringList sent = sentSince(from, QStringLiteral("ssc"));
        QCOMPARE(sent.size(), 2);
        QVERIFY(sent.at(0).startsWith(R"(["ssc","preset/fxc",{"4":{"ENABLE":1,"fx":{)"));
        QVERIFY(sent.at(0).contains(R"("name":"dly.ANALOG")"));
        QCOMPARE(sent.at(1), QStringLiteral(R"(["ssc","preset/fxc/1",{"fx":{"name":"dist.SCREAMER"}}])"));
        QCOMPARE(deviceChain(), (QStringList{"wah.CLASSWAH", "dist.SCREAMER", "eq.EQ", "amp.CLEAN 65", "dly.ANALOG"}));
        // The add was confirmed and read back; the device's model-name notification
        // put the new model into the model, and the re-read it asked gave its values.
        QCOMPARE(modelChain(), deviceChain());
        const ZRComponent* screamer = m_manager->m_pDeviceData->components.at(1);
        for (const stParamData& param : screamer->data->params)
            QCOMPARE(m_device.emu().deviceValue(param.fullAddress).asInt(), param.value);
    }

    // The device names a block's models: another one, or the one it has, which
    // starts its values afresh; the amplifier's the same way. Either way the model
    // ends with the device's values.
    void theDevicesModelChangeReachesTheModel_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("componentId");
        // Our own pick of the model first, refused once and then taken: the refused
        // pick's echo never comes, and the device naming it later is no echo of ours.
        QTest::addColumn<bool>("pickedBefore");
        QTest::newRow("another model") << 1 << "TONE" << QStringLiteral("dist.SCREAMER") << false;
        QTest::newRow("the model it has") << 1 << "TONE" << QStringLiteral("dist.AMPDRIVR") << false;
        QTest::newRow("another amplifier") << 3 << "GAIN" << QStringLiteral("amp.BRIT 30") << false;
        QTest::newRow("the model our pick gave it, after a refused pick")
            << 1 << "TONE" << QStringLiteral("dist.SCREAMER") << true;
    }
    void theDevicesModelChangeReachesTheModel()
    {
        QFETCH(int, position);
        QFETCH(QString, key);
        QFETCH(QString, componentId);
        QFETCH(bool, pickedBefore);
        loadChain();
        const QString base = QStringLiteral("preset/fxc/%1").arg(position);
        if (pickedBefore) {
            m_device.emu().addFault({ ZR240Fault::Refuse, QStringLiteral("ssc"), base, 0, 1 });
            ZRTestEdits::pick(m_manager, position, componentId);
            settle();
            ZRTestEdits::pick(m_manager, position, componentId);
            settle();
            QCOMPARE(m_manager->m_pDeviceData->components.at(position)->data->componentId, componentId);
        }
        QVERIFY(m_device.emu().setValueOnDevice(base + QStringLiteral("/fx/") + key, 7));
        const auto valueOf = [this, position, &key] {
            for (const stParamData& param : m_manager->m_pDeviceData->components.at(position)->data->params)
                if (param.key == key)
                    return param.value;
            return -1;
        };
        QTRY_COMPARE(valueOf(), 7);
        const QSharedPointer<stAmpPedalData> before = m_manager->m_pDeviceData->components.at(position)->data;
        const bool another = before->componentId != componentId;
        const quint64 version = m_manager->chainVersion();
        const int from = m_device.emu().hostMessageCount();
        QVERIFY(m_device.emu().changeModelOnDevice(position, componentId));
        QTRY_COMPARE(m_manager->m_pDeviceData->components.at(position)->data->componentId, componentId);
        // The preset is read again for the values the device gave the block.
        const QString read = QStringLiteral(R"(["rc","preset"])");
        QTRY_VERIFY(sentSince(from, QStringLiteral("rc")).contains(read));
        settle();
        QCOMPARE(modelChain(), deviceChain());
        const QSharedPointer<stAmpPedalData> block = m_manager->m_pDeviceData->components.at(position)->data;
        for (const stParamData& param : block->params)
            QCOMPARE(m_device.emu().deviceValue(param.fullAddress).asInt(), param.value);
        // Only another model is a change of the chain for the gestures held meanwhile,
        // and retires the record they are bound to.
        QCOMPARE(m_manager->chainVersion() > version, another);
        QCOMPARE(before->retired, another);
        if (block->category == ZR_CATEGORY_AMPLIFIER)
            QCOMPARE(g_pAmpData, block);
    }

    // A chain edit of ours the device refused gives no echo: the echo of the next
    // one is still known as ours, not taken for the device's own change (which
    // would apply the move to the model a second time and cut the gestures held).
    void ownChainEditsAfterARefusedOneAreKnownAsOurs()
    {
        loadChain();
        m_device.emu().addFault({ ZR240Fault::Refuse, QStringLiteral("dc"), QStringLiteral("preset/fxc/2"), 0, 1 });
        ZRTestEdits::remove(m_manager, 2);
        settle();
        QCOMPARE(modelChain(), deviceChain());
        const quint64 version = m_manager->chainVersion();
        ZRTestEdits::shuffle(m_manager, 0, 1);
        settle();
        QCOMPARE(deviceChain(), (QStringList{"dist.AMPDRIVR", "wah.CLASSWAH", "eq.EQ", "amp.CLEAN 65"}));
        QCOMPARE(modelChain(), deviceChain());
        QCOMPARE(m_manager->chainVersion(), version);
    }

    // The device keeps a value set at a path of the wrong form for its block (a nested
    // key beside "fx", a flat block's key inside one). After a chain change moves
    // those blocks, no such value stands in the model at the block's proper key.
    void aValueAtAPathOfTheWrongFormIsKeptUnderNoOtherKey()
    {
        loadChain();
        QVERIFY(m_device.emu().setValueOnDevice(QStringLiteral("preset/fxc/1/LEVEL"), 88));
        QVERIFY(m_device.emu().setValueOnDevice(QStringLiteral("preset/fxc/2/fx/LOW LEVL"), 91));
        QVERIFY(m_device.emu().deleteBlockOnDevice(0));
        QTRY_COMPARE_WITH_TIMEOUT(m_manager->m_pDeviceData->components.size(), 3, 5000);
        settle();
        QCOMPARE(modelChain(), deviceChain());
        // What a store, an export or a paste writes is the device's, value for value.
        const Json::Value written = m_manager->prepareToSave(false, false)["fxc"];
        const Json::Value device = m_device.emu().currentPreset()["fxc"];
        for (const std::string& block : written.getMemberNames()) {
            for (const std::string& key : written[block].getMemberNames()) {
                const Json::Value& value = written[block][key];
                if (!value.isObject()) {
                    QVERIFY2(device[block][key] == value, (block + "/" + key).c_str());
                    continue;
                }
                for (const std::string& inner : value.getMemberNames())
                    QVERIFY2(device[block][key][inner] == value[inner], (block + "/fx/" + inner).c_str());
            }
        }
        QCOMPARE(written["0"]["fx"]["LEVEL"].asInt(), 60);
        QCOMPARE(written["1"]["LOW LEVL"].asInt(), 12);
    }

    void footSwitchLinkAndUnlink()
    {
        loadChain();
        const int from = m_device.emu().hostMessageCount();
        ZRTestEdits::footSwitch(m_manager, 3, QStringLiteral("B")); // the amplifier
        QCOMPARE(m_manager->m_pDeviceData->ctrlBSlot, 3);
        m_manager->setNoLink(QStringLiteral("preset/ctrls/ctrlA/LNK"), m_manager->askedGeneration());
        settle();
        QCOMPARE(sentSince(from), (QStringList{R"(["ssc","preset/ctrls",{"ctrlB":{"LNK":"../../fxc/3/ENABLE"}}])",
                                               R"(["sp","preset/ctrls/ctrlA/LNK",""])"}));
        QCOMPARE(m_device.emu().currentPreset()["ctrls"]["ctrlB"]["LNK"].asString(), std::string("../../fxc/3/ENABLE"));
        QCOMPARE(m_device.emu().currentPreset()["ctrls"]["ctrlA"]["LNK"].asString(), std::string());

        // The device's own link change reaches the footswitch panel.
        QSignalSpy assigned(m_manager, &ZRCommunicationManager::footSwitchAssignmentChanged);
        QVERIFY(m_device.emu().setValueOnDevice(QStringLiteral("preset/ctrls/ctrlC/LNK"), "../../fxc/2/ENABLE"));
        QVERIFY(assigned.wait(3000));
        QCOMPARE(assigned.at(0), (QList<QVariant>{2, 4}));
        QVERIFY(m_manager->m_pDeviceData->components.at(2)->data->isLinked);
    }

    void expressionAndLfoRoundTrips()
    {
        loadChain();
        const int from = m_device.emu().hostMessageCount();
        QSignalSpy treadle(m_manager, qOverload<QString, int, int>(&ZRCommunicationManager::updateTreadleInfo));
        QSignalSpy lfo(m_manager, &ZRCommunicationManager::lfoChanged);
        ZRTestEdits::treadleLink(m_manager, QStringLiteral("../../fxc/1/fx/GAIN"));
        QVERIFY(treadle.wait(5000));
        QCOMPARE(treadle.at(0), (QList<QVariant>{QStringLiteral("../../fxc/1/fx/GAIN"), 3, 97}));
        QCOMPARE(m_manager->m_pDeviceData->treadleSlot, 1);
        ZRTestEdits::lfoLink(m_manager, QStringLiteral("../../fxc/0/fx/PEDAL"));
        QVERIFY(lfo.wait(5000));
        QCOMPARE(lfo.at(0), (QList<QVariant>{QStringLiteral("../../fxc/0/fx/PEDAL"), 0, 24, 7, 1}));
        m_manager->setLFOSpeed(12, m_manager->askedGeneration());
        m_manager->setLFOWaveform(2, m_manager->askedGeneration());
        m_manager->setTreadleMax(80, m_manager->askedGeneration());
        m_manager->setTreadleMax(90, m_manager->askedGeneration());
        m_manager->setWahLevel(m_manager->wahRecord(), 11, m_manager->askedGeneration());
        settle();
        QCOMPARE(sentSince(from),
                 (QStringList{R"(["sp","preset/ctrls/treadle/LNK","../../fxc/1/fx/GAIN"])", R"(["rc","preset/ctrls/treadle"])",
                              R"(["sp","preset/ctrls/lfo1/LNK","../../fxc/0/fx/PEDAL"])", R"(["rc","preset/ctrls/lfo1"])",
                              R"(["sp","preset/ctrls/lfo1/SPEED",12])", R"(["sp","preset/ctrls/lfo1/WAVEFORM",2])",
                              R"(["sp","preset/ctrls/treadle/MAX",90])", R"(["sp","preset/fxc/0/fx/WAH LEVL",11])"}));
        const Json::Value ctrls = m_device.emu().currentPreset()["ctrls"];
        QCOMPARE(ctrls["lfo1"]["WAVEFORM"].asInt(), 2);
        QCOMPARE(ctrls["treadle"]["MAX"].asInt(), 90);
        QCOMPARE(m_manager->m_pDeviceData->ctrls["treadle"]["MAX"].asInt(), 90);
    }

    // A reply the parser refuses for its depth alone ends its request at once: the link
    // is not held for the request's whole time-out, and the device is followed.
    void aReplyNestedTooDeepDoesNotHoldTheLink()
    {
        settle();
        ZR240Emulator& emu = m_device.emu();
        emu.addFault({ZR240Fault::TooDeep, QStringLiteral("rc"), QStringLiteral("preset"), 0, 1});
        const int from = emu.hostMessageCount();
        m_manager->getCurrentPreset();
        QVERIFY(emu.waitForHostMessage(ZR240Emulator::verbAndPath(QStringLiteral("rc"), QStringLiteral("preset")),
                                       5000, nullptr, from));
        QSignalSpy refreshed(m_manager, qOverload<ZRDeviceData*, int>(&ZRCommunicationManager::refreshUI));
        QVERIFY(emu.selectPresetOnDevice(true, 7));
        // Well within the request's time-out of 15 s.
        QVERIFY(refreshed.wait(5000));
        QCOMPARE(m_manager->m_strPresetIndex, QStringLiteral("7"));
        QCOMPARE(m_manager->m_pDeviceData->presetName,
                 QString::fromStdString(emu.userPreset(7)["name"].asString()));
        settle();
    }

    void changesMadeOnTheDevice()
    {
        loadChain();
        const int from = m_device.emu().hostMessageCount();
        QSignalSpy pedal(m_manager, &ZRCommunicationManager::pedalKnobValueChanged);
        QSignalSpy amp(m_manager, &ZRCommunicationManager::ampKnobValueChanged);
        QVERIFY(m_device.emu().setValueOnDevice(QStringLiteral("preset/fxc/1/fx/GAIN"), 21));
        QVERIFY(m_device.emu().setValueOnDevice(QStringLiteral("preset/fxc/3/fx/BASS"), 30));
        QTRY_COMPARE(amp.count(), 1);
        QTRY_COMPARE(pedal.count(), 1);
        QCOMPARE(pedal.at(0), (QList<QVariant>{21, QStringLiteral("preset/fxc/1"), QStringLiteral("preset/fxc/1/fx/GAIN")}));
        QCOMPARE(amp.at(0), (QList<QVariant>{30, QStringLiteral("preset/fxc/3/fx/BASS")}));
        QVERIFY(m_manager->m_pDeviceData->isDirty);
        QTest::qWait(700);
        // Device values are not echoed back.
        QCOMPARE(sentSince(from, QStringLiteral("sp")), QStringList());

        // The device moves a block: the manager reads the whole preset again.
        QVERIFY(m_device.emu().moveBlockOnDevice(0, 2));
        QTRY_COMPARE_WITH_TIMEOUT(modelChain(), deviceChain(), 5000);
        QCOMPARE(modelChain().at(2), QStringLiteral("wah.CLASSWAH"));
        QVERIFY(m_manager->m_bIsPresetEditedOnDevice);

        // The device selects a factory preset: dismiss, user flag, then a re-read.
        QSignalSpy user(m_manager, &ZRCommunicationManager::userPresetSelected);
        QSignalSpy refreshed(m_manager, qOverload<ZRDeviceData*, int>(&ZRCommunicationManager::refreshUI));
        QVERIFY(m_device.emu().selectPresetOnDevice(false, 4));
        QVERIFY(refreshed.wait(5000));
        // The selection's news and the re-read come apart: each is waited for.
        QTRY_COMPARE_WITH_TIMEOUT(user.size(), 1, 5000);
        QCOMPARE(user.at(0).at(0).toBool(), false);
        QTRY_COMPARE_WITH_TIMEOUT(m_manager->m_strPresetIndex, QStringLiteral("4"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(m_manager->m_pDeviceData->presetName,
            QString::fromStdString(m_device.emu().factoryPreset(4)["name"].asString()), 5000);

        // The device stores its edit buffer: its last preset names the slot, and the
        // rebuild after that answer gives the library the stored preset's name.
        QSignalSpy stored(m_manager, &ZRCommunicationManager::updatePresetNameInPresetTree);
        QSignalSpy rows(m_manager, &ZRCommunicationManager::insertRowInDbForPreset);
        QVERIFY(m_device.emu().selectPresetOnDevice(true, 3));
        QTRY_COMPARE_WITH_TIMEOUT(m_manager->m_strPresetIndex, QStringLiteral("3"), 5000);
        QVERIFY(m_device.settle());
        QVERIFY(m_device.emu().storePresetOnDevice(9));
        QVERIFY(stored.wait(5000));
        QVERIFY(m_device.settle());
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.at(0).at(1).toInt(), 9);
        QCOMPARE(stored.at(0).at(0).toString(), QString::fromStdString(m_device.emu().userPreset(9)["name"].asString()));
        QCOMPARE(m_manager->m_strPresetIndex, QStringLiteral("9"));

        // Stored, then at once another preset selected: the slot is not known from the
        // device's last preset any more. The library reads every name again (once the
        // connection's own names sync has begun: before, that one reads them all), and
        // never takes the next preset's name for the stored slot.
        QSignalSpy synced(m_manager, &ZRCommunicationManager::updateUserPresetTreeAfterSync);
        m_manager->loadUserPresetNamesFromDevice(0);
        QVERIFY(synced.wait(20000));
        QVERIFY(m_device.settle());
        rows.clear();
        stored.clear();
        QVERIFY(m_device.emu().storePresetOnDevice(12));
        QVERIFY(m_device.emu().selectPresetOnDevice(false, 7));
        QTRY_COMPARE_WITH_TIMEOUT(m_manager->m_strPresetIndex, QStringLiteral("7"), 5000);
        const QString name12 = QString::fromStdString(m_device.emu().userPreset(12)["name"].asString());
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(rows.cbegin(), rows.cend(),
                                             [&](const QList<QVariant>& row) {
                                                 return row.at(1).toInt() == 12 && row.at(0).toString() == name12;
                                             }),
                                 20000);
        QVERIFY(m_device.settle());
        QCOMPARE(stored.size(), 0);
        QVERIFY(!m_manager->m_bIsUserPreset);
    }
};

QTEST_GUILESS_MAIN(tst_ZRCommunicationManagerDevice)
#include "moc_zrsignallog.cpp"
#include "tst_zrcommunicationmanager_device.moc"
