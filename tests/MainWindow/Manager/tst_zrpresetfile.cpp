// The preset shape check, the single-preset file text and the import clean-up.
#include "zrpresetfile.h"
#include "zrjson.h"
#include "zrpresetfixture.h"

#include <QtTest>

#include <functional>

using Mutation = std::function<void(Json::Value&)>;
// QFETCH and addColumn carry values through Qt's meta-type system, so both types must be declared
// here, at namespace scope and ahead of the test class that uses them as column types.
Q_DECLARE_METATYPE(Mutation)
Q_DECLARE_METATYPE(Json::Value)

class tst_ZRPresetFile : public QObject
{
    Q_OBJECT
private slots:
    // Each row holds one edit to an otherwise valid preset, so a wrong verdict points at that edit
    // alone.
    void shape_data()
    {
        QTest::addColumn<Mutation>("mutate");
        QTest::addColumn<bool>("ok");
        // The explicit Mutation(...) matters: a bare lambda would be streamed as its own closure
        // type, which does not match the column's type.
        QTest::newRow("as made") << Mutation([](Json::Value&) {}) << true;
        QTest::newRow("empty chain") << Mutation([](Json::Value& p) { p["fxc"] = Json::objectValue; }) << true;
        QTest::newRow("null chain as written") << Mutation([](Json::Value& p) { p["fxc"] = Json::nullValue; }) << true;
        // Position 9 is the upper edge. The "position 10" row copies the same block, so the key
        // alone decides between them.
        QTest::newRow("position 9") << Mutation([](Json::Value& p) { p["fxc"]["9"] = p["fxc"]["0"]; }) << true;
        QTest::newRow("no name") << Mutation([](Json::Value& p) { p.removeMember("name"); }) << false;
        QTest::newRow("numeric name") << Mutation([](Json::Value& p) { p["name"] = 7; }) << false;
        QTest::newRow("no level, as the device may keep one") << Mutation([](Json::Value& p) { p.removeMember("PRS LEVL"); })
                                                       << true;
        QTest::newRow("level as text") << Mutation([](Json::Value& p) { p["PRS LEVL"] = "50"; }) << false;
        // JsonCpp's isInt() is true for a real without a fraction, such as 50.0, so refusing this
        // row takes a check of the stored type.
        QTest::newRow("level as real") << Mutation([](Json::Value& p) { p["PRS LEVL"] = 50.0; }) << false;
        // The writer leaves out what the device's preset lacked: such a file is ours.
        QTest::newRow("no FACTMODIFY, as written") << Mutation([](Json::Value& p) { p.removeMember("FACTMODIFY"); })
                                                   << true;
        QTest::newRow("FACTMODIFY as text") << Mutation([](Json::Value& p) { p["FACTMODIFY"] = "1"; }) << false;
        QTest::newRow("fxc array") << Mutation([](Json::Value& p) { p["fxc"] = Json::arrayValue; }) << false;
        QTest::newRow("position 10") << Mutation([](Json::Value& p) { p["fxc"]["10"] = p["fxc"]["0"]; }) << false;
        QTest::newRow("position x") << Mutation([](Json::Value& p) { p["fxc"]["x"] = p["fxc"]["0"]; }) << false;
        QTest::newRow("block number") << Mutation([](Json::Value& p) { p["fxc"]["2"] = 4; }) << false;
        // A nested block keeps its name inside "fx", a flat one beside its parameters. This row
        // and the next remove each in turn.
        QTest::newRow("fx without name")
            << Mutation([](Json::Value& p) { p["fxc"]["0"]["fx"].removeMember("name"); }) << false;
        QTest::newRow("flat without name")
            << Mutation([](Json::Value& p) { p["fxc"]["1"].removeMember("name"); }) << false;
        QTest::newRow("ctrls text") << Mutation([](Json::Value& p) { p["ctrls"] = "x"; }) << false;
        // Unlike "PRS LEVL" and "FACTMODIFY", "ctrls" may not be left out.
        QTest::newRow("no ctrls") << Mutation([](Json::Value& p) { p.removeMember("ctrls"); }) << false;
        // The edit replaces the whole root, so the check must look at the root's type before it
        // asks for any member.
        QTest::newRow("array") << Mutation([](Json::Value& p) { p = Json::arrayValue; }) << false;
    }
    void shape()
    {
        QFETCH(Mutation, mutate);
        QFETCH(bool, ok);
        Json::Value preset = ZRTestPreset::make(QStringLiteral("Shape"));
        mutate(preset);
        QCOMPARE(ZRPresetFile::hasPresetShape(preset), ok);
    }

    void parseRefusesPartialAndOversizedText_data()
    {
        const QByteArray good = ZRPresetFile::presetFileText(ZRTestPreset::make(QStringLiteral("Good")));
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ok");
        QTest::newRow("exported") << good << true;
        QTest::newRow("with comment") << QByteArray("// mine\n") + good << true;
        QTest::newRow("truncated") << good.left(good.size() / 2) << false;
        // The preset before the extra brace is complete, so the parser must read to the end of the
        // text and not stop where the root object closes.
        QTest::newRow("trailing junk") << good + "}" << false;
        QTest::newRow("array") << QByteArray("[1,2]") << false;
        QTest::newRow("empty") << QByteArray() << false;
        // The padding alone is as long as the cap, so the total exceeds it by the size of the
        // preset. Trailing spaces are valid JSON, which leaves size as the only ground for
        // refusal.
        QTest::newRow("over the cap") << good + QByteArray(int(ZRPresetFile::kMaxPresetFileBytes), ' ') << false;
    }
    void parseRefusesPartialAndOversizedText()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, ok);
        // The 7 is a marker no preset could equal: success must replace it, failure must leave it.
        Json::Value preset(7);
        QString why;
        QCOMPARE(ZRPresetFile::parsePresetText(text, preset, &why), ok);
        if (ok)
            QCOMPARE(preset["name"].asString(), std::string("Good"));
        else {
            QVERIFY(!why.isEmpty());
            QCOMPARE(preset, Json::Value(7)); // untouched on failure
        }
    }

    void exportThenImportGivesTheSameObject()
    {
        // The literal is split after \xbc because a hex escape takes every hex digit that follows,
        // and the "c" of "cke" would join it. The name mixes non-ASCII text with quotes, which
        // JSON has to escape.
        const Json::Value preset = ZRTestPreset::make(QString::fromUtf8("Br\xc3\xbc" "cke \"5%\" ## [x]"));
        const QByteArray text = ZRPresetFile::presetFileText(preset);
        QVERIFY(text.endsWith('\n'));
        Json::Value back;
        QVERIFY(ZRPresetFile::parsePresetText(text, back));
        // JsonCpp equality compares types as well as values, so an integer that came back as a
        // real would fail here.
        QCOMPARE(back, preset);
    }

    void cleanUpDropsOnlyAnUnsetCabinet_data()
    {
        QTest::addColumn<Json::Value>("cabinet");
        QTest::addColumn<bool>("kept");
        QTest::newRow("-1") << Json::Value(-1) << false;
        QTest::newRow("0") << Json::Value(0) << true;
        QTest::newRow("5") << Json::Value(5) << true;
        // Only the integer -1 counts as unset; the same characters as text stay.
        QTest::newRow("text -1") << Json::Value("-1") << true;
    }
    void cleanUpDropsOnlyAnUnsetCabinet()
    {
        QFETCH(Json::Value, cabinet);
        QFETCH(bool, kept);
        Json::Value preset = ZRTestPreset::make(QStringLiteral("Cab"));
        preset["fxc"]["0"]["fx"]["CABINET"] = cabinet;
        preset["fxc"]["1"]["CABINET"] = -1; // flat blocks have no "fx": left alone
        ZRPresetFile::removeUnsetCabinet(preset);
        QCOMPARE(preset["fxc"]["0"]["fx"].isMember("CABINET"), kept);
        // The clean-up must take out the one member and leave the rest of "fx" as it was.
        QCOMPARE(preset["fxc"]["0"]["fx"]["GAIN"].asInt(), 40);
        QVERIFY(preset["fxc"]["1"].isMember("CABINET"));
    }
};

// This macro creates no application object, which suffices for calls on plain values; a test
// needing an event loop would need another main.
QTEST_APPLESS_MAIN(tst_ZRPresetFile)
#include "tst_zrpresetfile.moc"
