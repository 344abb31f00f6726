// Firmware version text, sync ids and the transfer percentage.
#include "zrtransfertext.h"

#include <QtTest>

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
        QTest::newRow("16.171.12.12") << Json::Value(0x10ab0c0c) << "10.ab.0c.0c";
        QTest::newRow("top bit unsigned") << Json::Value(Json::UInt(0x80010203u)) << "80.01.02.03";
        QTest::newRow("top bit signed") << Json::Value(int(0x80010203u)) << "80.01.02.03";
        QTest::newRow("text") << Json::Value("1.0") << QString();
        QTest::newRow("real") << Json::Value(1.5) << QString();
        QTest::newRow("too wide") << Json::Value(Json::UInt64(1) << 33) << QString();
    }
    void versionText()
    {
        QFETCH(Json::Value, value);
        QFETCH(QString, text);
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

    void percentFollowsTheCount()
    {
        for (int n = 1; n <= 98; ++n)
            QCOMPARE(ZRTransferText::progressPercent(n, 99), n);
        QCOMPARE(ZRTransferText::progressPercent(99, 99), 100);
    }
};

QTEST_APPLESS_MAIN(tst_ZRTransferText)
#include "tst_zrtransfertext.moc"
