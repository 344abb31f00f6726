// ctest-labels: tsan
// ctest-timeout: 300
// ctest-part: theDeviceEndsOnTheLastWord/3 tsan device
// The device's word on every value the user sets too, against ours: while ours
// waits in the queue or for its answer the device ends on ours, and so does the
// program; once ours is answered the device's later word is taken. Every kind the
// program lists as such a value, each against the device's change of the same thing
// and of a neighbour, and at the end the device, the model and an export (a copy
// writes the same) agree.
#include "stamppedaldata.h"
#include "zr240emulator.h"
#include "zrcommunicationmanager.h"
#include "zrdevicefixture.h"
#include "zrdevicevocabulary.h"
#include "zrjson.h"
#include "zrmanagerondevice.h"
#include "zrpumphold.h"
#include "zrsignallog.h"
#include "zrtestedits.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include <functional>

using namespace ZRManagerFixture;

namespace {
const int kSlot = 3;

// How the user sets one kind of value (as its control asks the manager), on the
// fixture's chain: wah 0, drive 1, EQ 2, amplifier 3.
struct Kind
{
    QString path;         // the device path of the thing set
    Json::Value ours;     // the user's value
    Json::Value device;   // the device's own value for it
    QString neighbour;    // a thing beside it the device sets meanwhile
    Json::Value nextDoor; // and the device's value there
    std::function<void(ZRCommunicationManager*, const Json::Value&)> set;
};

Json::Value text(const char* s) { return Json::Value(s); }

// A block's parameter, set as its control does: the control writes its record, the manager sends.
void setParameter(ZRCommunicationManager* m, const QString& path, int value)
{
    const int position = path.section(QLatin1Char('/'), 2, 2).toInt();
    const QString key = path.section(QLatin1Char('/'), -1);
    const QSharedPointer<stAmpPedalData> block = ZRTestEdits::at(m, position);
    QVERIFY(block);
    for (stParamData& param : block->params)
        if (param.key == key)
            param.value = value;
    if (key == QLatin1String(ZRVocab::kCabinet))
        block->cabinetId = value;
    m->onSliderValueChanged(value, block, key, m->askedGeneration());
}

Kind parameter(const char* path, int ours, int device, const char* neighbour, int nextDoor)
{
    const QString at = QLatin1String(path);
    return {at, ours, device, QLatin1String(neighbour), nextDoor,
            [at](ZRCommunicationManager* m, const Json::Value& v) { setParameter(m, at, v.asInt()); }};
}

using Setter = void (ZRCommunicationManager::*)(int, quint64);
Kind controller(const char* path, Setter setter, int ours, int device, const char* neighbour, int nextDoor)
{
    return {QLatin1String(path), ours, device, QLatin1String(neighbour), nextDoor,
            [setter](ZRCommunicationManager* m, const Json::Value& v) { (m->*setter)(v.asInt(), m->askedGeneration()); }};
}

Kind noLink(const char* path, const char* device, const char* neighbour, const Json::Value& nextDoor)
{
    const QString at = QLatin1String(path);
    return {at, text(""), text(device), QLatin1String(neighbour), nextDoor,
            [at](ZRCommunicationManager* m, const Json::Value&) { m->setNoLink(at, m->askedGeneration()); }};
}

Kind footSwitch(const char* letter, int position, const char* device, const char* neighbour, const char* nextDoor)
{
    const QString at = QStringLiteral("preset/ctrls/ctrl%1/LNK").arg(QLatin1String(letter));
    const QString l = QLatin1String(letter);
    return {at, ZRVocab::footSwitchLinkText(position).toStdString(), text(device), QLatin1String(neighbour),
            text(nextDoor), [l, position](ZRCommunicationManager* m, const Json::Value&) {
                ZRTestEdits::footSwitch(m, position, l);
            }};
}

// Every kind the program lists, by its name there; a kind listed without one here fails the table.
QMap<QString, Kind> kinds()
{
    using M = ZRCommunicationManager;
    QMap<QString, Kind> k;
    k["parameter"] = parameter("preset/fxc/1/fx/GAIN", 30, 70, "preset/fxc/1/fx/TONE", 20);
    k["flat parameter"] = parameter("preset/fxc/2/LOW LEVL", 5, 20, "preset/fxc/2/ENABLE", 0);
    k["on/off"] = parameter("preset/fxc/1/ENABLE", 0, 1, "preset/fxc/1/fx/GAIN", 71);
    k["cabinet"] = parameter("preset/fxc/3/fx/CABINET", 4, 3, "preset/fxc/3/fx/GAIN", 77);
    k["preset level"] = {QLatin1String(ZRVocab::kPresetLevel), 40, 80, QStringLiteral("preset/fxc/1/fx/GAIN"), 72,
                         [](M* m, const Json::Value& v) { m->updatePresetLevel(v.asInt(), m->askedGeneration()); }};
    k["name"] = {QLatin1String(ZRVocab::kPresetName), text("Mine"), text("Dev"),
                 QLatin1String(ZRVocab::kPresetLevel), 33, [](M* m, const Json::Value& v) {
                     m->renamePresetOnDevice(QString::fromStdString(v.asString()), kSlot);
                 }};
    k["footswitch A link"] = noLink(ZRVocab::kCtrlALink, "../../fxc/2/ENABLE", ZRVocab::kCtrlBLink,
                                    text("../../fxc/3/ENABLE"));
    k["footswitch B link"] = footSwitch("B", 2, "../../fxc/3/ENABLE", ZRVocab::kCtrlALink, "../../fxc/0/ENABLE");
    k["footswitch C link"] = footSwitch("C", 3, "../../fxc/0/ENABLE", ZRVocab::kCtrlBLink, "../../fxc/1/ENABLE");
    k["expression link"] = noLink(ZRVocab::kTreadleLink, "../../fxc/1/fx/GAIN", "preset/ctrls/treadle/MIN", 20);
    k["expression MIN"] = controller("preset/ctrls/treadle/MIN", &M::setTreadleMin, 10, 20, "preset/ctrls/treadle/MAX", 60);
    k["expression MAX"] = controller("preset/ctrls/treadle/MAX", &M::setTreadleMax, 80, 60, "preset/ctrls/treadle/MIN", 20);
    k["wah MIN"] = controller("preset/ctrls/altTreadle/MIN", &M::setWahMin, 10, 20, "preset/ctrls/altTreadle/MAX", 60);
    k["wah MAX"] = controller("preset/ctrls/altTreadle/MAX", &M::setWahMax, 80, 60, "preset/ctrls/altTreadle/MIN", 20);
    k["LFO link"] = {QLatin1String(ZRVocab::kLfoLink), text("../../fxc/1/fx/TONE"), text("../../fxc/1/fx/GAIN"),
                     QStringLiteral("preset/ctrls/lfo1/SPEED"), 185, [](M* m, const Json::Value& v) {
                         ZRTestEdits::lfoLink(m, QString::fromStdString(v.asString()));
                     }};
    k["LFO MIN"] = controller("preset/ctrls/lfo1/MIN", &M::setLFOMin, 5, 10, "preset/ctrls/lfo1/MAX", 15);
    k["LFO MAX"] = controller("preset/ctrls/lfo1/MAX", &M::setLFOMax, 20, 15, "preset/ctrls/lfo1/MIN", 10);
    k["LFO SPEED"] = controller("preset/ctrls/lfo1/SPEED", &M::setLFOSpeed, 96, 185, "preset/ctrls/lfo1/WAVEFORM", 0);
    k["LFO WAVEFORM"] = controller("preset/ctrls/lfo1/WAVEFORM", &M::setLFOWaveform, 2, 0, "preset/ctrls/lfo1/SPEED", 185);
    k["USB record level"] = {QLatin1String(ZRVocab::kUsbRecord), 5, 9, QLatin1String(ZRVocab::kUsbPlayback), 70,
                             [](M* m, const Json::Value& v) { m->updateUsbRecordLevelOnDevice(v.asInt()); }};
    k["USB playback mix"] = {QLatin1String(ZRVocab::kUsbPlayback), 30, 70, QLatin1String(ZRVocab::kUsbRecord), 9,
                             [](M* m, const Json::Value& v) { m->updateUsbPlaybackOnDevice(v.asInt()); }};
    return k;
}

enum class Timing { Waiting, Crossing, Answered };

// The member of an exported preset at a device path "preset/...".
Json::Value memberAt(const Json::Value& preset, const QString& path)
{
    Json::Value at = preset;
    const QStringList fields = path.split(QLatin1Char('/')).mid(1);
    for (const QString& field : fields) {
        if (!at.isObject() || !at.isMember(field.toStdString()))
            return Json::Value();
        at = at[field.toStdString()];
    }
    return at;
}
} // namespace

class tst_ZRDeviceWord : public QObject
{
    Q_OBJECT

    ZRDeviceFixture m_device;
    ZRCommunicationManager* m = nullptr;

    ZR240Emulator& emu() { return m_device.emu(); }

private slots:
    void initTestCase() { startOnDevice(m_device, m); }
    void cleanupTestCase() { stopOnDevice(m_device); }

    // The program's list of such values and the door agree: each listed path passes
    // it, a block's model and a system setting the user does not set do not.
    void everyListedValuePassesTheDoor()
    {
        const QMap<QString, Kind> known = kinds();
        for (const ZRVocab::UserValue& value : ZRVocab::userValues()) {
            QVERIFY2(known.contains(QLatin1String(value.kind)), value.kind);
            QVERIFY2(ZRVocab::isUserValue(known.value(QLatin1String(value.kind)).path), value.kind);
        }
        for (const char* path : {"preset/fxc/1/fx/name", "preset/fxc/2/name", "system/MODE", "SUBSCRIBE",
                                 "preset/ctrls/altTreadle/LNK"})
            QVERIFY2(!ZRVocab::isUserValue(QLatin1String(path)), path);
    }

    void theDeviceEndsOnTheLastWord_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("timing");
        QTest::addColumn<bool>("sameThing");
        for (const ZRVocab::UserValue& value : ZRVocab::userValues()) {
            const struct { const char* name; Timing timing; } timings[] = {
                {"ours waiting", Timing::Waiting}, {"crossing", Timing::Crossing},
                {"already answered", Timing::Answered}};
            for (const auto& timing : timings) {
                for (const bool same : {true, false}) {
                    QTest::addRow("%s, %s, %s", value.kind, timing.name, same ? "same" : "neighbour")
                        << QString::fromLatin1(value.kind) << int(timing.timing) << same;
                }
            }
        }
    }
    void theDeviceEndsOnTheLastWord()
    {
        QFETCH(QString, kind);
        QFETCH(int, timing);
        QFETCH(bool, sameThing);
        const QMap<QString, Kind> known = kinds();
        QVERIFY2(known.contains(kind), qPrintable(kind));
        const Kind k = known.value(kind);
        QVERIFY(m_device.loadPreset(parse(chainPresetText()), kSlot, 300));
        const QString devicePath = sameThing ? k.path : k.neighbour;
        const Json::Value deviceValue = sameThing ? k.device : k.nextDoor;
        const bool usb = k.path.startsWith(QLatin1String("system/"));
        QSignalSpy usbRecord(m, &ZRCommunicationManager::UpdateUsbRecord);
        QSignalSpy usbPlayback(m, &ZRCommunicationManager::UpdateUsbPlayBack);

        const auto deviceActs = [&] { QVERIFY(emu().setValueOnDevice(devicePath, deviceValue)); };
        switch (Timing(timing)) {
        case Timing::Waiting: {
            ZRPumpHold hold;
            k.set(m, k.ours);
            QVERIFY(ZRPumpHold::deviceActs(emu(), deviceActs));
            hold.release();
            break;
        }
        case Timing::Crossing: {
            ZRPumpHold hold;
            k.set(m, k.ours);
            // The device changes it before ours reaches it; its news is read after ours went.
            deviceActs();
            hold.release();
            break;
        }
        case Timing::Answered:
            k.set(m, k.ours);
            QVERIFY(m_device.settle(300));
            QVERIFY(ZRPumpHold::deviceActs(emu(), deviceActs));
            break;
        }
        QVERIFY(m_device.settle(300));

        // The device holds the last word: ours, unless its own came after ours was answered.
        const bool devicesLast = !sameThing || Timing(timing) == Timing::Answered;
        const Json::Value final = devicesLast ? k.device : k.ours;
        const Json::Value device = emu().deviceValue(k.path);
        if (sameThing) {
            QCOMPARE(ZRJson::compact(device).c_str(), ZRJson::compact(final).c_str());
        } else {
            QCOMPARE(ZRJson::compact(device).c_str(), ZRJson::compact(k.ours).c_str());
            QCOMPARE(ZRJson::compact(emu().deviceValue(k.neighbour)).c_str(), ZRJson::compact(k.nextDoor).c_str());
        }

        if (usb) {
            // The program shows the last level the device told, or the user's own.
            const auto shown = [&](const QString& path, const Json::Value& own) {
                const QSignalSpy& told = path == QLatin1String(ZRVocab::kUsbRecord) ? usbRecord : usbPlayback;
                return told.isEmpty() ? own.asInt() : told.last().first().toInt();
            };
            QCOMPARE(shown(k.path, k.ours), emu().deviceValue(k.path).asInt());
            if (!sameThing)
                QCOMPARE(shown(k.neighbour, Json::Value()), k.nextDoor.asInt());
            return;
        }
        // The model, so an export and a copy, hold what the device holds: the thing
        // set and its neighbour, and the whole chain and controllers besides.
        const Json::Value exported = m->prepareToSave(false, false);
        const Json::Value held = emu().currentPreset();
        for (const QString& path : {k.path, k.neighbour}) {
            const Json::Value onDevice = emu().deviceValue(path);
            QVERIFY2(!onDevice.isNull(), qPrintable(path));
            QCOMPARE(ZRJson::compact(memberAt(exported, path)).c_str(), ZRJson::compact(onDevice).c_str());
        }
        QCOMPARE(ZRJson::styled(exported["fxc"]).c_str(), ZRJson::styled(held["fxc"]).c_str());
        for (const char* controller : {"ctrlA", "ctrlB", "ctrlC", "treadle", "lfo1", "altTreadle"})
            QCOMPARE(exported["ctrls"][controller]["LNK"].asString().c_str(),
                     held["ctrls"][controller]["LNK"].asString().c_str());
        QCOMPARE(m->m_pDeviceData->presetLevel, held["PRS LEVL"].asInt());
        QCOMPARE(m->m_pDeviceData->presetName.toStdString(), held["name"].asString());
    }

    // The device tells a value equal to one of ours once ours was answered: its echo
    // come late, or the device's own act. Which of the two the program cannot know,
    // so it reads the value back and takes the answer; a value none of ours is taken
    // as told. One read per such report, none otherwise.
    void aRepeatOfOursIsReadBack_data()
    {
        QTest::addColumn<int>("told");      // the value the device tells after ours (40, then 60) were answered
        QTest::addColumn<bool>("echoOnly"); // its late echo: told, not set on the device
        QTest::addColumn<int>("reads");     // "rp" of the path that follow
        QTest::newRow("late echo of the earlier value") << 40 << true << 1;
        QTest::newRow("device sets the earlier value") << 40 << false << 1;
        QTest::newRow("device sets a value none of ours") << 25 << false << 0;
    }
    void aRepeatOfOursIsReadBack()
    {
        QFETCH(int, told);
        QFETCH(bool, echoOnly);
        QFETCH(int, reads);
        const QString path = QStringLiteral("preset/fxc/1/fx/GAIN");
        QVERIFY(m_device.loadPreset(parse(chainPresetText()), kSlot, 300));
        const ZREmu::DeviceOptions before = emu().deviceOptions();
        ZREmu::DeviceOptions options = before;
        options.echoTiming = ZREmu::EchoTiming::Late;
        emu().setDeviceOptions(options);
        const auto restore = qScopeGuard([&] { emu().setDeviceOptions(before); });
        QSignalSpy shown(m, &ZRCommunicationManager::pedalKnobValueChanged);

        const int from = emu().hostMessageCount();
        for (const int ours : {40, 60}) {
            setParameter(m, path, ours);
            QVERIFY(m_device.settle(300));
        }
        QCOMPARE(emu().deviceValue(path).asInt(), 60);
        if (echoOnly) {
            // The answer to 60 came first; the device's word on 40 follows it.
            Json::Value echo(Json::arrayValue);
            echo.append("np");
            echo.append(0);
            echo.append(path.toStdString());
            echo.append(told);
            QVERIFY(emu().sendNotification(echo));
        } else {
            QVERIFY(emu().setValueOnDevice(path, told));
        }
        QVERIFY(m_device.settle(300));

        const int held = emu().deviceValue(path).asInt();
        QCOMPARE(held, echoOnly ? 60 : told);
        QCOMPARE(memberAt(m->prepareToSave(false, false), path).asInt(), held);
        int model = -1;
        for (const stParamData& param : ZRTestEdits::at(m, 1)->params)
            if (param.key == QLatin1String("GAIN"))
                model = param.value;
        QCOMPARE(model, held);
        int control = -1;
        for (const QList<QVariant>& signal : qAsConst(shown))
            if (signal.at(2).toString() == path)
                control = signal.at(0).toInt();
        QCOMPARE(control, held);
        QCOMPARE(emu().hostMessagesMatching(ZR240Emulator::verbAndPath(QStringLiteral("rp"), path), from).size(), reads);
    }
};

QTEST_GUILESS_MAIN(tst_ZRDeviceWord)
#include "tst_zrdeviceword.moc"
#include "moc_zrsignallog.cpp"
