// Firmware version text, sync ids, the transfer percentage and what a failed restore left.
#include "zrtransfertext.h"

#include <QtTest>

// Checks text and number helpers against fixed expectations, with no application object or device.
// The version and restore cases run once for each data row, while the id and percentage cases
// compare directly. Json::Value is declared to the meta type system here because the version rows
// carry it as a column type and fetch it back.
Q_DECLARE_METATYPE(Json::Value)

class tst_ZRTransferText : public QObject
{
    Q_OBJECT
private slots:
    void versionText_data()
    {
        QTest::addColumn<Json::Value>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("1.2.3.4") << Json::Value(0x01020304) << "01.02.03.04";
        QTest::newRow("255") << Json::Value(255) << "00.00.00.ff";
        QTest::newRow("10.11.12.13") << Json::Value(0x0a0b0c0d) << "0a.0b.0c.0d";
        // Each byte becomes two hex digits, so 16.171 in the row's name reads 10.ab in the text.
        QTest::newRow("16.171.12.12") << Json::Value(0x10ab0c0c) << "10.ab.0c.0c";
        QTest::newRow("top bit unsigned") << Json::Value(Json::UInt(0x80010203u)) << "80.01.02.03";
        // The same bits held as a negative int must give the same text.
        QTest::newRow("top bit signed") << Json::Value(int(0x80010203u)) << "80.01.02.03";
        // An empty expected text marks a value that must be refused.
        QTest::newRow("text") << Json::Value("1.0") << QString();
        QTest::newRow("real") << Json::Value(1.5) << QString();
        QTest::newRow("too wide") << Json::Value(Json::UInt64(1) << 33) << QString();
    }
    void versionText()
    {
        QFETCH(Json::Value, value);
        QFETCH(QString, text);
        // Filled beforehand so that a refusal can be seen to leave the output untouched.
        QString got = QStringLiteral("kept");
        QCOMPARE(ZRTransferText::versionText(value, got), !text.isEmpty());
        QCOMPARE(got, text.isEmpty() ? QStringLiteral("kept") : text);
    }

    void syncIdsAreUpperHex()
    {
        const QRegularExpression form(QStringLiteral("^[0-9A-F]{32}$"));
        const QString a = ZRTransferText::newSyncId();
        QVERIFY(form.match(a).hasMatch());
        QVERIFY(a != ZRTransferText::newSyncId());
    }

    // What a failed restore says it left: unchanged only when nothing was taken
    // and no write is left unanswered; the count and the slots the user knows (from 1).
    void restoreLeftText_data()
    {
        QTest::addColumn<int>("written");
        // Slot counted from 0 whose write got no answer, or -1 for none; 34 is told as user preset
        // 35.
        QTest::addColumn<int>("unsure");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing sent") << 0 << -1 << "The device's presets were not changed.";
        QTest::newRow("the first write unanswered")
            << 0 << 0
            << "The device's presets may have been changed. User preset 1 may hold the backup's preset: its write "
               "was not answered.";
        QTest::newRow("one written")
            << 1 << -1 << "The device's presets were changed: 1 of 99 was written, into user preset 1.";
        QTest::newRow("34 written, the 35th refused")
            << 34 << -1 << "The device's presets were changed: 34 of 99 were written, into user presets 1 to 34.";
        QTest::newRow("34 written, the 35th unanswered")
            << 34 << 34
            << "The device's presets were changed: 34 of 99 were written, into user presets 1 to 34. User preset 35 "
               "may hold the backup's preset: its write was not answered.";
    }
    void restoreLeftText()
    {
        QFETCH(int, written);
        QFETCH(int, unsure);
        QFETCH(QString, text);
        QCOMPARE(ZRTransferText::restoreLeftText(written, 99, unsure), text);
    }

    void percentFollowsTheCount()
    {
        // The share is cut, not rounded: 50 of 99 is 50.5 and must give 50, and 98 of 99 is 98.99
        // and must give 98, so 100 appears only at the last slot.
        for (int n = 1; n <= 98; ++n)
            QCOMPARE(ZRTransferText::progressPercent(n, 99), n);
        QCOMPARE(ZRTransferText::progressPercent(99, 99), 100);
    }
};

QTEST_APPLESS_MAIN(tst_ZRTransferText)
#include "tst_zrtransfertext.moc"
