// The preset object reader and writer, with the shipped catalogue completing the blocks.
#include "stamppedaldata.h"
#include "zrdatamanager.h"
#include "zrdevicedata.h"
#include "zrpresetjson.h"
#include "zrjson.h"
#include "zrtestenv.h"

#include <QtTest>

namespace {
Json::Value parse(const char* text)
{
    Json::Value value;
    if (!ZRJson::parseComplete(std::string(text), value))
        qFatal("fixture does not parse: %s", text);
    return value;
}

// Amplifier with cabinet 3, a flat EQ, a nested pedal linked to footswitch B,
// an expression pedal pointing past the chain and an LFO on the pedal's TONE.
const char kPreset[] = R"({
  "FACTMODIFY": 1, "PRS LEVL": 70, "name": "Crunch",
  "ctrls": {
    "ctrlA": {"LNK": ""},
    "ctrlB": {"LNK": "../../fxc/2/ENABLE"},
    "ctrlC": {"LNK": "../../fxc/2/ENABLE", "EXTRA": 5},
    "treadle": {"LNK": "../../fxc/7/fx/GAIN", "MIN": 10, "MAX": 90},
    "lfo1": {"LNK": "../../fxc/2/fx/TONE", "MIN": 1, "MAX": 2, "SPEED": 3, "WAVEFORM": 2}
  },
  "fxc": {
    "0": {"ENABLE": 1, "fx": {"name": "amp.CLEAN 65", "GAIN": 45, "CABINET": 3}},
    "1": {"name": "eq.EQ", "ENABLE": 1, "LOW FREQ": 12},
    "2": {"ENABLE": 0, "fx": {"name": "dist.SCREAMER", "TONE": 33, "OVERDRIV": 40}}
  }
})";

struct Model
{
    ZRDeviceData data;
    ZRPresetJson::ReadResult result;
    explicit Model(const Json::Value& preset) { result = ZRPresetJson::read(preset, data); }
    const stAmpPedalData& block(int i) const { return *data.components.at(i)->data; }
    const stParamData* param(int i, const QString& key) const
    {
        for (const stParamData& p : block(i).params)
            if (p.key == key)
                return &p;
        return nullptr;
    }
};
} // namespace

class tst_ZRPresetJson : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(ZRTest::registerBuiltResources());
        ZRDataManager::getInstance()->readPedalInfoFromXML();
        QVERIFY(!ZRDataManager::getInstance()->getModelList(ZR_CATEGORY_AMPLIFIER).isEmpty());
    }

    void readsChainControllersAndCatalogue()
    {
        const Json::Value preset = parse(kPreset);
        Model m(preset);
        QVERIFY(m.result.hadChain);
        QCOMPARE(m.data.presetName, QStringLiteral("Crunch"));
        QCOMPARE(m.data.presetLevel, 70);
        QCOMPARE(m.data.factModify, 1);
        // Kept verbatim, unknown members and the link past the chain too.
        QCOMPARE(m.data.ctrls, preset["ctrls"]);
        QCOMPARE(m.data.components.size(), 3);

        // Blocks: order, paths, ids and the two address forms.
        const QStringList ids = {"amp.CLEAN 65", "eq.EQ", "dist.SCREAMER"};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(m.data.components.at(i)->index, QString::number(i));
            QCOMPARE(m.data.components.at(i)->name, ids.at(i));
            QCOMPARE(m.block(i).position, i);
            QCOMPARE(m.block(i).devicePath, QStringLiteral("preset/fxc/%1").arg(i));
        }
        QCOMPARE(m.param(0, "CABINET")->fullAddress, QStringLiteral("preset/fxc/0/fx/CABINET"));
        QCOMPARE(m.param(0, "ENABLE")->fullAddress, QStringLiteral("preset/fxc/0/ENABLE"));
        QCOMPARE(m.param(1, "LOW FREQ")->fullAddress, QStringLiteral("preset/fxc/1/LOW FREQ"));
        QCOMPARE(m.param(1, "LOW FREQ")->value, 12);
        QVERIFY(!m.param(1, "name"));

        // The catalogue completes the records; device values stay.
        QCOMPARE(m.block(0).category, int(ZR_CATEGORY_AMPLIFIER));
        QCOMPARE(m.block(0).modelKey, QStringLiteral("CLEAN 65"));
        QCOMPARE(m.param(0, "GAIN")->value, 45);
        QCOMPARE(m.param(0, "GAIN")->maxValue, 99);
        QCOMPARE(m.block(0).cabinetId, 3);
        QCOMPARE(m.block(0).cabinetKey, QStringLiteral("4X10 TWD"));
        QCOMPARE(m.result.amplifier, m.data.components.at(0)->data);
        QCOMPARE(m.block(2).category, int(ZR_CATEGORY_DISTORTION));

        // Footswitches B and C on block 2, A unlinked.
        QCOMPARE(m.data.ctrlASlot, -1);
        QCOMPARE(m.data.ctrlBSlot, 2);
        QCOMPARE(m.block(2).footSwitchMask, 6);
        QVERIFY(m.block(2).isLinked);
        QVERIFY(!m.block(0).isLinked);

        // A link past the end of the chain is kept with the place it names; the LFO is inside.
        QCOMPARE(m.data.treadleLink, QStringLiteral("../../fxc/7/fx/GAIN"));
        QCOMPARE(m.data.treadleSlot, 7);
        QCOMPARE(m.data.treadleMin, 10);
        QCOMPARE(m.data.lfo1Slot, 2);
        QCOMPARE(m.data.lfo1Waveform, 2);
    }

    // Members of the wrong kind are skipped, never taken for something else.
    void skipsMembersOfTheWrongKind_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("blocks");
        QTest::addColumn<bool>("hadChain");
        QTest::addColumn<int>("level");
        QTest::newRow("preset is an array") << R"([1,2])" << 0 << false << -1;
        QTest::newRow("fxc is an array") << R"({"fxc": [1], "PRS LEVL": 5})" << 0 << false << 5;
        QTest::newRow("level is a string") << R"({"fxc": {}, "PRS LEVL": "5"})" << 0 << true << -1;
        QTest::newRow("level is fractional") << R"({"fxc": {}, "PRS LEVL": 5.5})" << 0 << true << -1;
        QTest::newRow("block is a number") << R"({"fxc": {"0": 3}})" << 0 << true << -1;
        QTest::newRow("member is no position") << R"({"fxc": {"10": {}, "x": {}, "-1": {}}})" << 0 << true << -1;
        QTest::newRow("fx is a string") << R"({"fxc": {"0": {"fx": "amp.X"}}})" << 1 << true << -1;
        QTest::newRow("ctrls is a string") << R"({"fxc": {}, "ctrls": "x"})" << 0 << true << -1;
    }
    void skipsMembersOfTheWrongKind()
    {
        QFETCH(QString, text);
        Json::Value preset;
        QVERIFY(ZRJson::parseComplete(text.toStdString(), preset));
        QFETCH(int, blocks);
        QFETCH(bool, hadChain);
        QFETCH(int, level);
        Model m(preset);
        QCOMPARE(m.data.components.size(), blocks);
        QCOMPARE(m.result.hadChain, hadChain);
        QCOMPARE(m.data.presetLevel, level);
    }

    void valueKinds()
    {
        // A string inside "fx" is no value; a string beside "fx" is read as a number.
        Model m(parse(R"({"fxc": {"0": {"ENABLE": "1", "fx": {"name": "dist.AMPDRIVR", "TONE": "12"}},
                                  "1": {"name": "eq.EQ", "LOW LEVL": "12", "MID LEVL": true}}})"));
        QCOMPARE(m.param(0, "TONE")->value, -1);
        QCOMPARE(m.param(0, "ENABLE")->value, 1);
        QCOMPARE(m.param(1, "LOW LEVL")->value, 12);
        QCOMPARE(m.param(1, "LOW LEVL")->fullAddress, QStringLiteral("preset/fxc/1/LOW LEVL"));
        QCOMPARE(m.param(1, "MID LEVL")->value, -1);
    }

    // The device may hold a value where the block's kind has none (a value set at a
    // path of the wrong form): the model keeps no such value, which the writer, and
    // the renumbering after a chain change, would put at the block's own place.
    void valuesOutOfTheirPlaceAreDropped()
    {
        Model m(parse(R"({"fxc": {
            "0": {"ENABLE": 1, "HIGHFREQ": 88, "fx": {"name": "amp.CLEAN 65", "GAIN": 45, "ENABLE": 0}},
            "1": {"name": "eq.EQ", "ENABLE": 1, "LOW LEVL": 5, "fx": {"BASS": 91}}}})"));
        QCOMPARE(m.block(1).componentId, QStringLiteral("eq.EQ"));
        QVERIFY(!m.param(0, "HIGHFREQ"));
        QVERIFY(!m.param(1, "BASS"));
        QCOMPARE(m.param(0, "ENABLE")->value, 1);
        QCOMPARE(m.param(0, "ENABLE")->fullAddress, QStringLiteral("preset/fxc/0/ENABLE"));
        const Json::Value written = ZRPresetJson::write(m.data);
        QCOMPARE(written["fxc"]["0"], parse(R"({"ENABLE": 1, "fx": {"name": "amp.CLEAN 65", "GAIN": 45}})"));
        QCOMPARE(written["fxc"]["1"], parse(R"({"name": "eq.EQ", "ENABLE": 1, "LOW LEVL": 5})"));
    }

    void unknownModelStaysWithTheDevicesData()
    {
        Model m(parse(R"({"fxc": {"0": {"ENABLE": 1, "fx": {"name": "mod.NOSUCH", "RATE": 4}}}})"));
        QCOMPARE(m.data.components.size(), 1);
        QCOMPARE(m.block(0).category, int(ZR_CATEGORY_NONE));
        QCOMPARE(m.block(0).modelKey, QStringLiteral("NOSUCH"));
        QCOMPARE(m.param(0, "RATE")->value, 4);
        QVERIFY(!m.result.amplifier);
    }

    // A link to a position past the chain is kept as the device holds it, and written
    // back so: a block the device adds there is linked.
    void linksOutsideTheChainAreKept()
    {
        Model m(parse(R"({"ctrls": {"ctrlA": {"LNK": "../../fxc/5/ENABLE"}, "ctrlB": {"LNK": "../../fxc/0/ENABLE"},
                           "lfo1": {"LNK": "../../fxc/9/fx/RATE", "SPEED": 3}},
                           "fxc": {"0": {"ENABLE": 1, "fx": {"name": "dist.SCREAMER", "TONE": 3}}}})"));
        QCOMPARE(m.data.ctrlASlot, 5);
        QCOMPARE(m.data.ctrlBSlot, 0);
        QCOMPARE(m.block(0).footSwitchMask, int(stAmpPedalData::ASSIGN_CTRL_B));
        const Json::Value written = ZRPresetJson::write(m.data);
        QCOMPARE(written["ctrls"]["ctrlA"]["LNK"].asString(), std::string("../../fxc/5/ENABLE"));
        QCOMPARE(written["ctrls"]["lfo1"]["LNK"].asString(), std::string("../../fxc/9/fx/RATE"));
        QCOMPARE(written["ctrls"]["lfo1"]["SPEED"].asInt(), 3);
        QCOMPARE(written["ctrls"]["ctrlB"]["LNK"].asString(), std::string("../../fxc/0/ENABLE"));
    }

    void writesWhatItRead()
    {
        const Json::Value preset = parse(kPreset);
        Model m(preset);
        const Json::Value written = ZRPresetJson::write(m.data);
        // Nested amplifier with ENABLE outside "fx", flat EQ side by side.
        QCOMPARE(written["fxc"]["0"], preset["fxc"]["0"]);
        QCOMPARE(written["fxc"]["1"], preset["fxc"]["1"]);
        QCOMPARE(written["ctrls"], preset["ctrls"]); // the link past the chain too
        QCOMPARE(written["name"], preset["name"]);
        QCOMPARE(written["PRS LEVL"].asInt(), 70);
        QCOMPARE(written["FACTMODIFY"].asInt(), 1);
        QCOMPARE(written.getMemberNames().size(), size_t(5));
        // The text lists members in ascending byte order.
        const std::string text = ZRJson::styled(written);
        QVERIFY(text.find("\"FACTMODIFY\"") < text.find("\"PRS LEVL\""));
        QVERIFY(text.find("\"PRS LEVL\"") < text.find("\"ctrls\""));

        // Read back, the object is the same.
        Model again(written);
        QCOMPARE(ZRPresetJson::write(again.data), written);
    }

    void writesAnEmptyChainAsNull()
    {
        ZRDeviceData empty;
        const Json::Value written = ZRPresetJson::write(empty);
        QVERIFY(written["fxc"].isNull());
        QVERIFY(written["ctrls"].isNull());
        QVERIFY(ZRJson::styled(written).find("\"fxc\" : null") != std::string::npos);
    }

    // The level and FACTMODIFY are written as the reader took them: a member the
    // preset lacked (or held as no integer) stays out, never becomes a -1 the device
    // never had; a -1 the device keeps is written, and so is a level set since.
    void writesTheLevelAndFactModifyItTook_data()
    {
        QTest::addColumn<QString>("members");
        QTest::addColumn<int>("levelSetSince"); // -2: none
        QTest::addColumn<QString>("level");     // written value, "" when left out
        QTest::addColumn<QString>("factModify");
        QTest::newRow("both") << R"("PRS LEVL": 70, "FACTMODIFY": 1)" << -2 << "70" << "1";
        QTest::newRow("no level") << R"("FACTMODIFY": 0)" << -2 << "" << "0";
        QTest::newRow("no FACTMODIFY") << R"("PRS LEVL": 5)" << -2 << "5" << "";
        QTest::newRow("neither") << "" << -2 << "" << "";
        QTest::newRow("-1 kept by the device") << R"("PRS LEVL": -1, "FACTMODIFY": -1)" << -2 << "-1" << "-1";
        QTest::newRow("of the wrong kind") << R"("PRS LEVL": "5", "FACTMODIFY": 1.5)" << -2 << "" << "";
        QTest::newRow("no level, one set since") << R"("FACTMODIFY": 0)" << 40 << "40" << "0";
    }
    void writesTheLevelAndFactModifyItTook()
    {
        QFETCH(QString, members);
        QFETCH(int, levelSetSince);
        QFETCH(QString, level);
        QFETCH(QString, factModify);
        const QString text = QStringLiteral(R"({"name": "L", "fxc": {"0": {"name": "eq.EQ", "LOW FREQ": 3}})")
            + (members.isEmpty() ? QString() : QStringLiteral(", ") + members) + QLatin1Char('}');
        Json::Value preset;
        QVERIFY(ZRJson::parseComplete(text.toStdString(), preset));
        Model m(preset);
        if (levelSetSince != -2)
            m.data.presetLevel = levelSetSince;
        const auto written = [](const Json::Value& object, const char* key) {
            return object.isMember(key) ? QString::number(object[key].asInt()) : QString();
        };
        const Json::Value out = ZRPresetJson::write(m.data);
        QCOMPARE(written(out, "PRS LEVL"), level);
        QCOMPARE(written(out, "FACTMODIFY"), factModify);
        // A copy (the paste's) writes the same, and so does the object read back.
        ZRDeviceData copy;
        copy = m.data;
        QCOMPARE(ZRPresetJson::write(copy), out);
        Model again(out);
        QCOMPARE(ZRPresetJson::write(again.data), out);
    }
};

QTEST_GUILESS_MAIN(tst_ZRPresetJson)
#include "tst_zrpresetjson.moc"
