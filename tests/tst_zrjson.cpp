// The JSON text forms every subsystem relies on.
#include "zrjson.h"

#include <QtTest>

// Pins down how ZRJson writes and reads text: the exact bytes of the compact form, which inputs
// parseComplete() accepts, and that the styled form reads back equal. The two parsing tests are
// table-driven: Qt Test runs the matching _data slot first, then the test once per row.
class tst_ZRJson : public QObject
{
    Q_OBJECT
private slots:
    void compactIsTightUtf8WithoutNewline()
    {
        Json::Value msg(Json::arrayValue);
        msg.append("sp");
        msg.append(7);
        msg.append("preset/name");
        msg.append(u8"Lead ]\u00e9\"%");
        QCOMPARE(QByteArray::fromStdString(ZRJson::compact(msg)),
                 QByteArray("[\"sp\",7,\"preset/name\",\"Lead ]\xc3\xa9\\\"%\"]"));
        Json::Value obj(Json::objectValue);
        // "b" is inserted before "a" but written after it: members come out sorted by key, not in
        // insertion order.
        obj["b"] = 1;
        obj["a"] = Json::Value(Json::objectValue);
        QCOMPARE(QByteArray::fromStdString(ZRJson::compact(obj)), QByteArray("{\"a\":{},\"b\":1}"));
    }

    void parseCompleteRejectsTrailingText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("comments");
        QTest::addColumn<bool>("ok");
        QTest::newRow("object") << QByteArray("{\"a\": [1, 2]}\n") << false << true;
        QTest::newRow("trailing") << QByteArray("{\"a\":1} x") << false << false;
        QTest::newRow("two values") << QByteArray("[1][2]") << false << false;
        QTest::newRow("truncated") << QByteArray("{\"a\":") << false << false;
        QTest::newRow("comment refused") << QByteArray("// c\n[1]") << false << false;
        QTest::newRow("comment allowed") << QByteArray("// c\n[1]") << true << true;
        QTest::newRow("NUL in a key") << QByteArray("{\"fx\\u0000c\": {}, \"fx\": 1}") << false << false;
        // The explicit length of 20 is needed because the constructor would otherwise stop at the
        // NUL and pass on a truncated text, which would be refused for the wrong reason.
        QTest::newRow("raw NUL in a nested key") << QByteArray("[{\"a\": {\"fx\0c\": 1}}]", 20) << false << false;
        QTest::newRow("NUL in a value") << QByteArray("{\"name\": \"a\\u0000b\"}") << false << true;
    }
    void parseCompleteRejectsTrailingText()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, comments);
        QFETCH(bool, ok);
        Json::Value v;
        QCOMPARE(ZRJson::parseComplete(text, v, comments), ok);
    }

    // Nesting past the limit is a refusal, never an exception that ends the program.
    void deepNestingIsRefused_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ok");
        // The brackets balance, so depth is the only ground for refusing this row; the unclosed
        // one below is malformed as well.
        QTest::newRow("arrays 1200") << QByteArray(1200, '[') + QByteArray(1200, ']') << false;
        QTest::newRow("arrays 5000 unclosed") << QByteArray(5000, '[') << false;
        QByteArray objects;
        for (int i = 0; i < 1200; ++i)
            objects += "{\"a\":";
        objects += "1" + QByteArray(1200, '}');
        QTest::newRow("objects 1200") << objects << false;
        // Built from kMaxDepth, this row and the next follow the constant if it changes: exactly
        // that many levels pass, one more fails.
        QTest::newRow("at the limit") << QByteArray(ZRJson::kMaxDepth, '[') + QByteArray(ZRJson::kMaxDepth, ']')
                                      << true;
        QTest::newRow("one past the limit")
            << QByteArray(ZRJson::kMaxDepth + 1, '[') + QByteArray(ZRJson::kMaxDepth + 1, ']') << false;
    }
    void deepNestingIsRefused()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, ok);
        for (const bool comments : {false, true}) {
            Json::Value v;
            std::string error;
            QCOMPARE(ZRJson::parseComplete(text, v, comments, &error), ok);
            // The error text must be filled on refusal and stay empty on success, so a caller can
            // rely on either sign.
            QCOMPARE(error.empty(), ok);
            // The std::string overload must give the same verdict as the QByteArray one.
            QCOMPARE(ZRJson::parseComplete(text.toStdString(), v, comments), ok);
        }
    }

    void styledRoundTrips()
    {
        Json::Value obj(Json::objectValue);
        obj["name"] = u8"Crunch \u00fc";
        obj["PRS LEVL"] = 50;
        Json::Value back;
        QVERIFY(ZRJson::parseComplete(ZRJson::styled(obj), back));
        QCOMPARE(back, obj);
    }
};

QTEST_GUILESS_MAIN(tst_ZRJson)
#include "tst_zrjson.moc"
