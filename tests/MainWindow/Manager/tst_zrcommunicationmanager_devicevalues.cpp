// ctest-labels: tsan
// ctest-timeout: 300
// The device's own values and links while one of our chain edits is on its way:
// the device names a block by its place on its own chain, the model by the
// model's. What the views are told, and what the model keeps (so what a copy or an
// export writes), is the block the device meant.
#include "stamppedaldata.h"
#include "zr240emulator.h"
#include "zrcommunicationmanager.h"
#include "zrdatamanager.h"
#include "zrdevicefixture.h"
#include "zrdevicevocabulary.h"
#include "zrjson.h"
#include "zrmanagerondevice.h"
#include "zrmanagerprobe.h"
#include "zrpumphold.h"
#include "zrsignallog.h"
#include "zrtestedits.h"

#include <QSignalSpy>
#include <QtTest>

using namespace ZRManagerFixture;

class tst_ZRCommunicationManagerDeviceValues : public QObject
{
    Q_OBJECT

    ZRDeviceFixture m_device;
    ZRCommunicationManager* m = nullptr;

    ZR240Emulator& emu() { return m_device.emu(); }

    // The whole preset as an export writes it (a copy writes the same, under its slot).
    Json::Value exported() { return m->prepareToSave(false, false); }

    // `preset` with the value at a device path ("preset/fxc/N/...", "preset/ctrls/...")
    // set where the model has it: chain position N read as `index`.
    static void setAt(Json::Value& preset, const QString& path, int index, const Json::Value& value)
    {
        QStringList fields = path.split(QLatin1Char('/'));
        fields.removeFirst(); // "preset"
        if (fields.value(0) == QLatin1String("fxc"))
            fields[1] = QString::number(index);
        Json::Value* at = &preset;
        for (const QString& field : qAsConst(fields))
            at = &(*at)[field.toStdString()];
        *at = value;
    }

private slots:
    void initTestCase() { startOnDevice(m_device, m); }
    void cleanupTestCase() { stopOnDevice(m_device); }

    void aDeviceActReachesTheBlockItMeant_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("value"); // JSON
        QTest::addColumn<int>("target");    // the block's place on the device: wah 0, drive 1, EQ 2, amplifier 3
        const struct { const char* name; const char* path; const char* value; int target; } acts[] = {
            { "value", "preset/fxc/2/LOW LEVL", "30", 2 },
            { "on/off", "preset/fxc/2/ENABLE", "0", 2 },
            { "amplifier value", "preset/fxc/3/fx/GAIN", "77", 3 },
            { "wah pedal", "preset/fxc/0/fx/PEDAL", "70", 0 },
            { "footswitch link", "preset/ctrls/ctrlC/LNK", R"("../../fxc/2/ENABLE")", 2 },
            { "expression link", "preset/ctrls/treadle/LNK", R"("../../fxc/1/fx/GAIN")", 1 },
            { "LFO link", "preset/ctrls/lfo1/LNK", R"("../../fxc/1/fx/TONE")", 1 },
            { "wah pedal link", "preset/ctrls/altTreadle/LNK", R"("../../fxc/0/fx/PEDAL")", 0 },
        };
        // Ours waiting: an add in front, a delete of the wah, the drive moved last,
        // a model pick on the drive; or the device's own add, told plainly, making
        // the chain unknown until it is read.
        for (const char* edit : { "add", "delete", "move", "pick", "device add" })
            for (const auto& act : acts)
                QTest::addRow("%s, %s", edit, act.name) << QString::fromLatin1(edit) << QString::fromLatin1(act.path)
                                                        << QString::fromLatin1(act.value) << act.target;
    }
    void aDeviceActReachesTheBlockItMeant()
    {
        QFETCH(QString, edit);
        QFETCH(QString, path);
        QFETCH(QString, value);
        QFETCH(int, target);
        QVERIFY(m_device.loadPreset(parse(chainPresetText()), 3));
        const QSharedPointer<stAmpPedalData> meant = ZRTestEdits::at(m, target);
        QVERIFY(meant);
        int devicePlace = target;
        ZRPumpHold hold;
        if (edit == QLatin1String("add")) {
            QSharedPointer<stAmpPedalData> delay(new stAmpPedalData());
            bool isAmp = false;
            QVERIFY(ZRDataManager::getInstance()->getPedalDataWithAddress(QStringLiteral("ANALOG"), *delay, isAmp));
            delay->componentId = QStringLiteral("dly.ANALOG");
            ZRTestEdits::add(m, 0, delay);
        } else if (edit == QLatin1String("delete")) {
            ZRTestEdits::remove(m, 0);
        } else if (edit == QLatin1String("move")) {
            ZRTestEdits::shuffle(m, 1, 3);
        } else if (edit == QLatin1String("pick")) {
            ZRTestEdits::pick(m, 1, QStringLiteral("dist.SCREAMER"));
        } else {
            QVERIFY(ZRPumpHold::deviceActs(emu(), [&] { QVERIFY(emu().addBlockOnDevice(0, QStringLiteral("cmpr.DYNACOMP"))); }));
            QVERIFY(ZRManagerProbe::chainUnknown(m));
            ++devicePlace;
        }
        QVERIFY(ZRPumpHold::waiting() > 0 || edit == QLatin1String("device add"));
        const bool unknown = edit == QLatin1String("device add");
        // Where the model has the block meant: none while the chain is unknown.
        int index = -1;
        for (int i = 0; !unknown && i < m->m_pDeviceData->components.size(); ++i)
            if (m->m_pDeviceData->components.at(i)->data == meant)
                index = i;
        const Json::Value before = exported();

        QSignalSpy pedalKnob(m, &ZRCommunicationManager::pedalKnobValueChanged);
        QSignalSpy ampKnob(m, &ZRCommunicationManager::ampKnobValueChanged);
        QSignalSpy wahPedal(m, &ZRCommunicationManager::wahPedalValueChanged);
        QSignalSpy footSwitch(m, &ZRCommunicationManager::footSwitchAssignmentChanged);
        QSignalSpy treadle(m, &ZRCommunicationManager::treadleLinkChangedOnDevice);
        QSignalSpy lfo(m, &ZRCommunicationManager::lfoLinkChangedOnDevice);
        QSignalSpy wahLink(m, &ZRCommunicationManager::altTreadleLinkChangedOnDevice);
        // The device's act, named on its own chain.
        const QString devicePath = path.startsWith(QLatin1String("preset/fxc/"))
            ? QStringLiteral("preset/fxc/%1/%2").arg(devicePlace).arg(path.section(QLatin1Char('/'), 3))
            : path;
        Json::Value deviceValue = parse(value);
        if (deviceValue.isString())
            deviceValue = QString::fromStdString(deviceValue.asString())
                              .replace(QStringLiteral("fxc/%1/").arg(target), QStringLiteral("fxc/%1/").arg(devicePlace))
                              .toStdString();
        QVERIFY(ZRPumpHold::deviceActs(emu(), [&] { QVERIFY(emu().setValueOnDevice(devicePath, deviceValue)); }));

        // What the model keeps, so what an export or a copy writes now.
        Json::Value expected = before;
        const bool isLink = deviceValue.isString();
        const QString modelLink = index < 0 ? QString() : QString::fromStdString(deviceValue.asString())
                                                              .replace(QStringLiteral("fxc/%1/").arg(devicePlace),
                                                                       QStringLiteral("fxc/%1/").arg(index));
        if (isLink && !unknown)
            setAt(expected, path, index, modelLink.toStdString());
        else if (!isLink && index >= 0)
            setAt(expected, path, index, deviceValue);
        QCOMPARE(ZRJson::styled(exported()).c_str(), ZRJson::styled(expected).c_str());

        // What the views are told: the model's path of the block meant, or nothing.
        const QString modelAddress = index < 0 ? QString() : ZRVocab::componentPath(index) + QLatin1Char('/') + path.section(QLatin1Char('/'), 3);
        const bool amplifier = !isLink && target == 3 && index >= 0;
        const bool knob = !isLink && !amplifier && index >= 0;
        QCOMPARE(ampKnob.size(), amplifier ? 1 : 0);
        if (amplifier)
            QCOMPARE(ampKnob.first(), (QList<QVariant>{ deviceValue.asInt(), modelAddress }));
        QCOMPARE(pedalKnob.size(), knob ? 1 : 0);
        if (knob)
            QCOMPARE(pedalKnob.first(), (QList<QVariant>{ deviceValue.asInt(), ZRVocab::componentPath(index), modelAddress }));
        QCOMPARE(wahPedal.size(), knob && target == 0 ? 1 : 0);
        const QVariant category = index < 0 ? -1 : meant->category;
        // A link on a chain unknown is left to the read: nothing is told.
        using Calls = QList<QList<QVariant>>;
        const Calls told = unknown ? Calls() : Calls{ { modelLink, category } };
        const Calls shown = unknown ? Calls() : Calls{ QVariantList{ index, 4 } };
        if (path.contains(QLatin1String("ctrlC")))
            QCOMPARE(Calls(footSwitch), shown);
        if (path.contains(QLatin1String("/treadle/")))
            QCOMPARE(Calls(treadle), told);
        if (path.contains(QLatin1String("lfo1")))
            QCOMPARE(Calls(lfo), told);
        if (path.contains(QLatin1String("altTreadle")))
            QCOMPARE(Calls(wahLink), unknown ? Calls() : Calls{ { modelLink } });

        // Once ours has gone and the chain is read, the model is the device's.
        hold.release();
        QVERIFY(m_device.settle(300));
        QCOMPARE(modelChainOf(m), deviceChainOf(emu()));
        const Json::Value device = emu().currentPreset();
        const Json::Value model = exported();
        QCOMPARE(ZRJson::styled(model["fxc"]).c_str(), ZRJson::styled(device["fxc"]).c_str());
        for (const char* controller : { "ctrlA", "ctrlB", "ctrlC", "treadle", "lfo1", "altTreadle" })
            QCOMPARE(model["ctrls"][controller]["LNK"].asString().c_str(), device["ctrls"][controller]["LNK"].asString().c_str());
    }

    // A link to a place past the end of the device's chain keeps its number while our
    // edit is on its way: neither the device's chain edits nor the model's renumbering
    // move such a place, so the text names the same place, and no block, in both.
    void aLinkPastTheChainKeepsItsPlace_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("controller");
        QTest::addColumn<QString>("link");
        for (const char* edit : { "add", "delete", "move", "device add" }) {
            QTest::addRow("%s, footswitch", edit) << edit << "ctrlC" << "../../fxc/6/ENABLE";
            QTest::addRow("%s, expression", edit) << edit << "treadle" << "../../fxc/7/fx/GAIN";
        }
    }
    void aLinkPastTheChainKeepsItsPlace()
    {
        QFETCH(QString, edit);
        QFETCH(QString, controller);
        QFETCH(QString, link);
        QVERIFY(m_device.loadPreset(parse(chainPresetText()), 3));
        ZRPumpHold hold;
        if (edit == QLatin1String("add")) {
            QSharedPointer<stAmpPedalData> delay(new stAmpPedalData());
            bool isAmp = false;
            QVERIFY(ZRDataManager::getInstance()->getPedalDataWithAddress(QStringLiteral("ANALOG"), *delay, isAmp));
            delay->componentId = QStringLiteral("dly.ANALOG");
            ZRTestEdits::add(m, 0, delay);
        } else if (edit == QLatin1String("delete")) {
            ZRTestEdits::remove(m, 0);
        } else if (edit == QLatin1String("move")) {
            ZRTestEdits::shuffle(m, 1, 3);
        } else {
            QVERIFY(ZRPumpHold::deviceActs(emu(), [&] { QVERIFY(emu().addBlockOnDevice(0, QStringLiteral("cmpr.DYNACOMP"))); }));
        }
        const bool unknown = edit == QLatin1String("device add");
        QSignalSpy footSwitch(m, &ZRCommunicationManager::footSwitchAssignmentChanged);
        QSignalSpy treadle(m, &ZRCommunicationManager::treadleLinkChangedOnDevice);
        const QString path = QStringLiteral("preset/ctrls/%1/LNK").arg(controller);
        QVERIFY(ZRPumpHold::deviceActs(emu(), [&] { QVERIFY(emu().setValueOnDevice(path, link.toStdString())); }));
        using Calls = QList<QList<QVariant>>;
        if (!unknown) {
            QCOMPARE(QString::fromStdString(exported()["ctrls"][controller.toStdString()]["LNK"].asString()), link);
            if (controller == QLatin1String("ctrlC"))
                QCOMPARE(Calls(footSwitch), (Calls{ { -1, 4 } }));
            else
                QCOMPARE(Calls(treadle), (Calls{ { link, -1 } }));
        }

        hold.release();
        QVERIFY(m_device.settle(300));
        QCOMPARE(modelChainOf(m), deviceChainOf(emu()));
        QCOMPARE(emu().currentPreset()["ctrls"][controller.toStdString()]["LNK"].asString(), link.toStdString());
        QCOMPARE(QString::fromStdString(exported()["ctrls"][controller.toStdString()]["LNK"].asString()), link);
    }
};

QTEST_GUILESS_MAIN(tst_ZRCommunicationManagerDeviceValues)
#include "tst_zrcommunicationmanager_devicevalues.moc"
#include "moc_zrsignallog.cpp"
