// ctest-labels: tsan
// ctest-timeout: 600
// ctest-part: eachEditActsOnItsBlockOrNothing/9 tsan device
// Every edit the views ask names its block and the edit buffer its gesture began on,
// and becomes an address only when it goes out. With the pump held, the device acts
// between the call and the send; then the wire, the device's chain (by the distinct
// models of its blocks), the model and what the user was told are checked.
#include "stamppedaldata.h"
#include "zrcommunicationmanager.h"
#include "zrchainnoteforms.h"
#include "zrdatamanager.h"
#include "zrdevicefixture.h"
#include "zrmanagerprobe.h"
#include "zrmanagerondevice.h"
#include "zrsharedflags.h"
#include "zrsignallog.h"
#include "zrtestedits.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using namespace ZRManagerFixture;

namespace {
enum class Act { AddBefore, DeleteBefore, DeleteItself, Move, Remodel, SelectOther };
const char* const kActNames[] = { "a block added before it", "a block deleted before it", "the block itself deleted",
                                  "moved", "re-modelled", "another preset selected" };

// The device's chain notifications say only their verb (its own form), or name the
// place, the block and the order as well; a plain path is "preset/fxc", "preset" or
// a component path naming any place. An edit that names a block waits for a read of
// the chain after a device act that sends a chain notification, whatever its form:
// those rows run in each.
bool formsDiffer(int target, Act act)
{
    return target >= 0
        && (act == Act::AddBefore || act == Act::DeleteBefore || act == Act::DeleteItself || act == Act::Move);
}

// The edits that change the chain or a block's model: their echoes may come at any time.
bool isChainEditOrPick(const char* name)
{
    for (const char* edit : { "onPedalDelete", "updateEffectModelOnDevice", "updateAmpModelOnDevice",
                              "onPedalShuffled", "onAddPedalClicked" })
        if (qstrcmp(name, edit) == 0)
            return true;
    return false;
}

// The edits of the table, each with the block it names in the fixture chain
// (wah 0, drive 1, EQ 2, amplifier 3; -1: none) and whether a gone block is told.
struct Op
{
    const char* name;
    int target;
    bool told;
};
const Op kOps[] = {
    { "onSliderValueChanged", 1, false },   { "onPedalDelete", 1, true },
    { "updateEffectModelOnDevice", 1, true }, { "updateAmpModelOnDevice", 3, true },
    { "onPedalShuffled", 1, true },         { "onAddPedalClicked", 3, true },
    { "setTreadleLink", 1, true },          { "setLFOLink", 1, true },
    { "changeFootSwitchValueOnDevice", 1, true }, { "setWahLevel", 0, false },
    { "setWahPedalValue", 0, false },       { "setTreadleMin", -1, false },
    { "setTreadleMax", -1, false },         { "setWahMin", -1, false },
    { "setWahMax", -1, false },             { "setLFOMin", -1, false },
    { "setLFOMax", -1, false },             { "setLFOSpeed", -1, false },
    { "setLFOWaveform", -1, false },        { "setNoLink", -1, false },
    { "updatePresetLevel", -1, false },
};

// The edit operations the header lists for the views, by name.
QStringList editOperationsOfTheHeader()
{
    // The compiler names this file relative to the build folder, where the binary or one above it lives.
    const QString relative = QFileInfo(QStringLiteral(__FILE__)).path()
        + QStringLiteral("/../../../Sources/App/MainWindow/Manager/zrcommunicationmanager.h");
    QFile header;
    QDir dir(QCoreApplication::applicationDirPath());
    for (int up = 0; up < 4 && !header.isOpen(); ++up, dir.cdUp()) {
        header.setFileName(QFileInfo(relative).isAbsolute() ? relative : dir.filePath(relative));
        header.open(QIODevice::ReadOnly);
    }
    if (!header.isOpen())
        return {};
    const QString text = QString::fromUtf8(header.readAll());
    const int begin = text.indexOf(QLatin1String("ZR_EDIT_OPERATIONS_BEGIN"));
    const int end = text.indexOf(QLatin1String("ZR_EDIT_OPERATIONS_END"));
    if (begin < 0 || end < begin)
        return {};
    QStringList names;
    const QRegularExpression declaration(QStringLiteral(R"(void\s+(\w+)\(([^;]*)\);)"));
    auto it = declaration.globalMatch(text.mid(begin, end - begin));
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        names << match.captured(1) + QLatin1Char('|') + match.captured(2).simplified();
    }
    return names;
}
} // namespace

class tst_ZRCommunicationManagerEdits : public QObject
{
    Q_OBJECT

    ZRDeviceFixture m_device;
    ZRCommunicationManager* m = nullptr;

    ZR240Emulator& emu() { return m_device.emu(); }

    QStringList deviceChain(const Json::Value& preset) const
    {
        QStringList ids;
        const Json::Value& chain = preset["fxc"];
        for (int i = 0; chain.isMember(std::to_string(i)); ++i) {
            const Json::Value& block = chain[std::to_string(i)];
            ids << QString::fromStdString(block["name"].isString() ? block["name"].asString()
                                                                   : block["fx"]["name"].asString());
        }
        return ids;
    }
    QStringList deviceChain() const { return deviceChain(m_device.emu().currentPreset()); }

    QStringList modelChain() const
    {
        QStringList ids;
        for (const ZRComponent* c : qAsConst(m->m_pDeviceData->components))
            ids << c->name;
        return ids;
    }

    // The edits (not reads) the host sent from `from` on, without serials.
    QStringList editsSince(int from) const
    {
        QStringList out;
        for (const ZR240HostMessage& message : m_device.emu().hostMessages()) {
            const QString verb = message.verb();
            if (message.index >= from
                && (verb == QLatin1String("sp") || verb == QLatin1String("ssc") || verb == QLatin1String("dc")
                    || verb == QLatin1String("shc")))
                out << ZRTest::withoutSerial(message);
        }
        return out;
    }

    const Json::Value& block(const Json::Value& preset, const QString& componentId) const
    {
        static const Json::Value none;
        const QStringList ids = deviceChain(preset);
        const int at = int(ids.indexOf(componentId));
        return at < 0 ? none : preset["fxc"][std::to_string(at)];
    }

    static QSharedPointer<stAmpPedalData> catalogueRecord(const QString& key, const QString& componentId)
    {
        QSharedPointer<stAmpPedalData> record(new stAmpPedalData());
        bool isAmp = false;
        ZRDataManager::getInstance()->getPedalDataWithAddress(key, *record, isAmp);
        record->componentId = componentId;
        return record;
    }

    void ask(const QString& op, const QSharedPointer<stAmpPedalData>& target, quint64 generation)
    {
        const QSharedPointer<stAmpPedalData> amp = ZRTestEdits::at(m, 3);
        if (op == QLatin1String("onSliderValueChanged")) {
            m->onSliderValueChanged(77, target, QStringLiteral("TONE"), generation);
        } else if (op == QLatin1String("onPedalDelete")) {
            m->onPedalDelete(target, generation);
        } else if (op == QLatin1String("updateEffectModelOnDevice")) {
            target->componentId = QStringLiteral("dist.SCREAMER"); // as the board's pick writes it
            m->updateEffectModelOnDevice(target, QStringLiteral("dist.SCREAMER"), generation);
        } else if (op == QLatin1String("updateAmpModelOnDevice")) {
            m->updateAmpModelOnDevice(target, QStringLiteral("amp.TWEED 57"), generation);
        } else if (op == QLatin1String("onPedalShuffled")) {
            m->onPedalShuffled(target, ZRTestEdits::at(m, 0), generation); // the drive before the wah
        } else if (op == QLatin1String("onAddPedalClicked")) {
            m->onAddPedalClicked(catalogueRecord(QStringLiteral("ANALOG"), QStringLiteral("dly.ANALOG")), target,
                                 generation);
        } else if (op == QLatin1String("setTreadleLink")) {
            m->setTreadleLink(target, QStringLiteral("fx/GAIN"), generation);
        } else if (op == QLatin1String("setLFOLink")) {
            m->setLFOLink(target, QStringLiteral("fx/TONE"), generation);
        } else if (op == QLatin1String("changeFootSwitchValueOnDevice")) {
            m->changeFootSwitchValueOnDevice(target, QStringLiteral("B"), generation);
        } else if (op == QLatin1String("setWahLevel")) {
            m->setWahLevel(target, 15, generation);
        } else if (op == QLatin1String("setWahPedalValue")) {
            m->setWahPedalValue(target, 33, generation);
        } else if (op == QLatin1String("setTreadleMin")) {
            m->setTreadleMin(17, generation);
        } else if (op == QLatin1String("setTreadleMax")) {
            m->setTreadleMax(71, generation);
        } else if (op == QLatin1String("setWahMin")) {
            m->setWahMin(9, generation);
        } else if (op == QLatin1String("setWahMax")) {
            m->setWahMax(81, generation);
        } else if (op == QLatin1String("setLFOMin")) {
            m->setLFOMin(2, generation);
        } else if (op == QLatin1String("setLFOMax")) {
            m->setLFOMax(20, generation);
        } else if (op == QLatin1String("setLFOSpeed")) {
            m->setLFOSpeed(77, generation);
        } else if (op == QLatin1String("setLFOWaveform")) {
            m->setLFOWaveform(2, generation);
        } else if (op == QLatin1String("setNoLink")) {
            m->setNoLink(QStringLiteral("preset/ctrls/treadle/LNK"), generation);
        } else if (op == QLatin1String("updatePresetLevel")) {
            m->updatePresetLevel(49, generation);
        }
    }

    // What the device must hold after `op` went out (true), or hold unchanged when
    // it could not (checked by the caller from the wire).
    bool landed(const QString& op, const Json::Value& preset)
    {
        const QStringList chain = deviceChain(preset);
        const Json::Value& ctrls = preset["ctrls"];
        const QString link = QStringLiteral("../../fxc/%1/").arg(chain.indexOf(QStringLiteral("dist.AMPDRIVR")));
        if (op == QLatin1String("onSliderValueChanged"))
            return block(preset, QStringLiteral("dist.AMPDRIVR"))["fx"]["TONE"].asInt() == 77;
        if (op == QLatin1String("onPedalDelete"))
            return !chain.contains(QStringLiteral("dist.AMPDRIVR")) && chain.contains(QStringLiteral("amp.CLEAN 65"))
                && chain.contains(QStringLiteral("eq.EQ"));
        if (op == QLatin1String("updateEffectModelOnDevice"))
            return chain.contains(QStringLiteral("dist.SCREAMER")) && chain.contains(QStringLiteral("amp.CLEAN 65"));
        if (op == QLatin1String("updateAmpModelOnDevice"))
            return chain.contains(QStringLiteral("amp.TWEED 57")) && chain.contains(QStringLiteral("dist.AMPDRIVR"));
        if (op == QLatin1String("onPedalShuffled"))
            return chain.indexOf(QStringLiteral("dist.AMPDRIVR")) + 1 == chain.indexOf(QStringLiteral("wah.CLASSWAH"));
        if (op == QLatin1String("onAddPedalClicked"))
            return chain.indexOf(QStringLiteral("dly.ANALOG")) + 1 == chain.indexOf(QStringLiteral("amp.CLEAN 65"));
        if (op == QLatin1String("setTreadleLink"))
            return ctrls["treadle"]["LNK"].asString() == (link + QStringLiteral("fx/GAIN")).toStdString();
        if (op == QLatin1String("setLFOLink"))
            return ctrls["lfo1"]["LNK"].asString() == (link + QStringLiteral("fx/TONE")).toStdString();
        if (op == QLatin1String("changeFootSwitchValueOnDevice"))
            return ctrls["ctrlB"]["LNK"].asString() == (link + QStringLiteral("ENABLE")).toStdString();
        if (op == QLatin1String("setWahLevel"))
            return block(preset, QStringLiteral("wah.CLASSWAH"))["fx"]["WAH LEVL"].asInt() == 15;
        if (op == QLatin1String("setWahPedalValue"))
            return block(preset, QStringLiteral("wah.CLASSWAH"))["fx"]["PEDAL"].asInt() == 33;
        const struct { const char* op; const char* controller; const char* key; int value; } fields[] = {
            { "setTreadleMin", "treadle", "MIN", 17 }, { "setTreadleMax", "treadle", "MAX", 71 },
            { "setWahMin", "altTreadle", "MIN", 9 },   { "setWahMax", "altTreadle", "MAX", 81 },
            { "setLFOMin", "lfo1", "MIN", 2 },         { "setLFOMax", "lfo1", "MAX", 20 },
            { "setLFOSpeed", "lfo1", "SPEED", 77 },    { "setLFOWaveform", "lfo1", "WAVEFORM", 2 },
        };
        for (const auto& field : fields)
            if (op == QLatin1String(field.op))
                return ctrls[field.controller][field.key].asInt() == field.value;
        if (op == QLatin1String("setNoLink"))
            return ctrls["treadle"]["LNK"].asString().empty();
        if (op == QLatin1String("updatePresetLevel"))
            return preset["PRS LEVL"].asInt() == 49;
        return false;
    }

    void deviceActs(Act act, int target)
    {
        const quint64 version = m->chainVersion();
        const quint64 generation = m->editBufferGeneration();
        const int at = target < 0 ? 1 : target;
        switch (act) {
        case Act::AddBefore: QVERIFY(emu().addBlockOnDevice(0, QStringLiteral("cmpr.DYNACOMP"))); break;
        case Act::DeleteBefore: QVERIFY(emu().deleteBlockOnDevice(at == 3 ? 2 : 0)); break;
        case Act::DeleteItself: QVERIFY(emu().deleteBlockOnDevice(at)); break;
        case Act::Move: QVERIFY(emu().moveBlockOnDevice(3, 0)); break;
        case Act::Remodel:
            QVERIFY(emu().changeModelOnDevice(at, at == 0   ? QStringLiteral("wah.VOCALWAH")
                                                  : at == 3 ? QStringLiteral("amp.BRIT 30")
                                                            : QStringLiteral("dist.FUZZALTR")));
            break;
        case Act::SelectOther: QVERIFY(emu().selectPresetOnDevice(true, 41)); break;
        }
        // The manager took the device's act in before the pump goes on.
        if (act == Act::SelectOther)
            QTRY_VERIFY(m->editBufferGeneration() != generation);
        else
            QTRY_VERIFY(m->chainVersion() != version);
    }

private slots:
    void initTestCase() { ZRManagerFixture::startOnDevice(m_device, m); }
    void cleanup()
    {
        ZREmu::DeviceOptions options = emu().deviceOptions();
        options.chainNotesWithPlaces = false;
        options.chainNotePath = ZREmu::ChainNotePath::Drawn;
        options.echoTiming = ZREmu::EchoTiming::WithAnswer;
        emu().setDeviceOptions(options);
    }
    void cleanupTestCase() { ZRManagerFixture::stopOnDevice(m_device); }

    // No edit the views may ask takes a chain position: each carries the generation
    // its gesture began on, and a block is named by its record.
    void noEditOperationTakesAPosition()
    {
        const QStringList operations = editOperationsOfTheHeader();
        QVERIFY(operations.size() >= 20);
        for (const QString& operation : operations) {
            const QString params = operation.section(QLatin1Char('|'), 1);
            QVERIFY2(params.contains(QLatin1String("quint64 generation")), qPrintable(operation));
            QVERIFY2(!params.contains(QRegularExpression(QStringLiteral(R"(\bint\s+(position|from|to|index)\b)"))),
                     qPrintable(operation));
            QVERIFY2(!params.contains(QLatin1String("componentPath")) && !params.contains(QRegularExpression(QStringLiteral(R"(QString\s+link\b)"))),
                     qPrintable(operation));
        }
    }

    // A value asked before our own delete, the device adding a block at the end
    // before either goes out: the value reaches its block, the delete its own.
    void aValueBeforeOurChainEditStillGoesOut()
    {
        QVERIFY(m_device.loadPreset(parse(chainPresetText()), 3, 300));
        QSignalSpy messages(m, &ZRCommunicationManager::showMessageBox);
        ZRManagerProbe::pump()->stop();
        const QSharedPointer<stAmpPedalData> drive = ZRTestEdits::at(m, 1);
        for (const stParamData& param : drive->params)
            if (param.key == QLatin1String("TONE"))
                ZRTestEdits::value(m, 64, param.fullAddress);
        m->onPedalDelete(ZRTestEdits::at(m, 0), m->askedGeneration());
        const quint64 version = m->chainVersion();
        QVERIFY(emu().addBlockOnDevice(4, QStringLiteral("cmpr.DYNACOMP")));
        QTRY_VERIFY(m->chainVersion() != version);
        ZRManagerProbe::pump()->start();
        QVERIFY(m_device.settle(300));
        const Json::Value now = emu().currentPreset();
        QCOMPARE(deviceChain(now), (QStringList{ "dist.AMPDRIVR", "eq.EQ", "amp.CLEAN 65", "cmpr.DYNACOMP" }));
        QCOMPARE(block(now, QStringLiteral("dist.AMPDRIVR"))["fx"]["TONE"].asInt(), 64);
        QCOMPARE(messages.count(), 0);
        QCOMPARE(modelChain(), deviceChain());
    }

    void eachEditActsOnItsBlockOrNothing_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("target");
        QTest::addColumn<bool>("told");
        QTest::addColumn<int>("act");
        QTest::addColumn<bool>("withPlaces");
        QTest::addColumn<int>("path"); // the plain form's path (ZREmu::ChainNotePath)
        QTest::addColumn<int>("timing"); // when the device tells what our edit did (ZREmu::EchoTiming)
        const int withAnswer = int(ZREmu::EchoTiming::WithAnswer);
        QStringList named;
        quint32 seed = 0;
        for (const Op& op : kOps) {
            named << QLatin1String(op.name);
            for (int act = 0; act <= int(Act::SelectOther); ++act) {
                // A block before the wah at the front is none to delete.
                if (op.target == 0 && Act(act) == Act::DeleteBefore)
                    continue;
                for (const bool withPlaces : { false, true })
                    if (!withPlaces || formsDiffer(op.target, Act(act)))
                        QTest::addRow("%s, %s%s", op.name, kActNames[act], withPlaces ? ", with places" : "")
                            << QString::fromLatin1(op.name) << op.target << op.told << act << withPlaces
                            << int(ZREmu::ChainNotePath::Drawn) << withAnswer;
                // A chain edit or a model pick: its echo late, or before its answer; under
                // a sanitizer one of the two, drawn from the seed the row names.
                if (isChainEditOrPick(op.name)) {
                    const quint32 drawn = seed++;
                    for (const auto timing : { ZREmu::EchoTiming::Late, ZREmu::EchoTiming::Early }) {
                        const bool late = timing == ZREmu::EchoTiming::Late;
                        if (ZRTest::kSlowBuild > 1 && late != (drawn % 2 == 0))
                            continue;
                        const QString seedName = ZRTest::kSlowBuild > 1 ? QStringLiteral(" (seed %1)").arg(drawn) : QString();
                        QTest::addRow("%s, %s, echo %s%s", op.name, kActNames[act], late ? "late" : "early",
                                      qPrintable(seedName))
                            << QString::fromLatin1(op.name) << op.target << op.told << act << false
                            << int(ZREmu::ChainNotePath::Drawn) << int(timing);
                    }
                }
                if (!formsDiffer(op.target, Act(act)))
                    continue;
                // Each plain form of the path, its component path naming any place.
                for (const ZRTest::ChainNoteForm& form : ZRTest::chainNoteForms(seed++))
                    QTest::addRow("%s, %s, %s", op.name, kActNames[act], qPrintable(form.name))
                        << QString::fromLatin1(op.name) << op.target << op.told << act << false << int(form.path)
                        << withAnswer;
            }
        }
        // The table is built from the header's list: an operation without a row fails.
        for (const QString& operation : editOperationsOfTheHeader())
            QVERIFY2(named.contains(operation.section(QLatin1Char('|'), 0, 0)), qPrintable(operation));
        QVERIFY2(named.contains(QLatin1String("onSliderValueChanged")), "the value road has a row");
    }

    void eachEditActsOnItsBlockOrNothing()
    {
        QFETCH(QString, op);
        QFETCH(int, target);
        QFETCH(bool, told);
        QFETCH(int, act);
        QFETCH(bool, withPlaces);
        QFETCH(int, path);
        QFETCH(int, timing);
        Json::Value other = parse(chainPresetText(QStringLiteral("Other")));
        other["PRS LEVL"] = 10;
        emu().setUserPreset(41, other);
        QVERIFY(m_device.loadPreset(parse(chainPresetText()), 3, 300));
        const QStringList before = deviceChain();
        const QSharedPointer<stAmpPedalData> record = target >= 0 ? ZRTestEdits::at(m, target) : nullptr;
        const QString targetId = record ? record->componentId : QString();
        QSignalSpy messages(m, &ZRCommunicationManager::showMessageBox);

        ZREmu::DeviceOptions options = emu().deviceOptions();
        options.chainNotesWithPlaces = withPlaces;
        options.chainNotePath = ZREmu::ChainNotePath(path);
        options.echoTiming = ZREmu::EchoTiming(timing);
        emu().setDeviceOptions(options);

        // The pump is held from the call to the device's act.
        ZRManagerProbe::pump()->stop();
        const int from = emu().hostMessageCount();
        ask(op, record, m->askedGeneration());
        deviceActs(Act(act), target);
        ZRManagerProbe::pump()->start();
        QVERIFY(m_device.settle(300));

        const QStringList edits = editsSince(from);
        const Json::Value now = emu().currentPreset();
        // The move names the wah too, as the block the drive goes before.
        const bool gone = ((Act(act) == Act::DeleteItself || Act(act) == Act::Remodel) && target >= 0)
            || (op == QLatin1String("onPedalShuffled") && Act(act) == Act::DeleteBefore);
        if (Act(act) == Act::SelectOther) {
            // Nothing reaches the preset the device selected.
            QVERIFY2(edits.isEmpty(), qPrintable(edits.join(QLatin1Char(' '))));
            QCOMPARE(deviceChain(now), deviceChain(other));
            QCOMPARE(now["ctrls"], other["ctrls"]);
            QCOMPARE(now["PRS LEVL"], other["PRS LEVL"]);
            QCOMPARE(messages.count(), 0);
        } else if (gone) {
            // The block it names is gone: nothing goes out, and a chain edit is told.
            QVERIFY2(edits.isEmpty(), qPrintable(edits.join(QLatin1Char(' '))));
            QCOMPARE(messages.count(), told ? 1 : 0);
        } else {
            QCOMPARE(edits.size(), 1);
            QVERIFY2(landed(op, now), qPrintable(edits.first() + QLatin1String(" ") + deviceChain().join(',')));
            QCOMPARE(messages.count(), 0);
            // Every block the device had is still there but the ones the edit or the device replaced.
            const bool deviceRemoved = Act(act) != Act::AddBefore && Act(act) != Act::Move;
            for (const QString& id : before)
                QVERIFY2(deviceRemoved || deviceChain().contains(id) || id == targetId
                             || (op == QLatin1String("updateEffectModelOnDevice") && id == QLatin1String("dist.AMPDRIVR"))
                             || (op == QLatin1String("updateAmpModelOnDevice") && id == QLatin1String("amp.CLEAN 65")),
                         qPrintable(id));
        }
        QCOMPARE(modelChain(), deviceChain());
    }
};

QTEST_MAIN(tst_ZRCommunicationManagerEdits)
#include "tst_zrcommunicationmanager_edits.moc"
