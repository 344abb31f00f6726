// The device vocabulary's text rules: addresses, paths and controller links.
#include "zrdevicevocabulary.h"

#include <QtTest>

// Checks string helpers that build device paths and take them apart again, comparing each result
// with a literal. Two tests are table-driven: Qt Test runs the matching _data slot first, then
// calls the test once per row. The others call the helpers directly. No state is shared between
// tests, so they can run in any order.
class tst_ZRDeviceVocabulary : public QObject
{
    Q_OBJECT

private slots:
    void parameterAddress_data()
    {
        QTest::addColumn<QString>("componentId");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("address");
        // With position 3, the key goes below "fx/" by default, giving preset/fxc/3/fx/GAIN. The
        // exact key ENABLE and the components eq.EQ and vol.VOLUME in the next rows skip that
        // level.
        QTest::newRow("nested") << "dist.FUZZ" << "GAIN" << "preset/fxc/3/fx/GAIN";
        QTest::newRow("enable of nested") << "dist.FUZZ" << "ENABLE" << "preset/fxc/3/ENABLE";
        QTest::newRow("eq flat") << "eq.EQ" << "LOW FREQ" << "preset/fxc/3/LOW FREQ";
        QTest::newRow("volume flat") << "vol.VOLUME" << "LEVEL" << "preset/fxc/3/LEVEL";
        QTest::newRow("case matters") << "eq.eq" << "LOW FREQ" << "preset/fxc/3/fx/LOW FREQ";
        QTest::newRow("enable case matters") << "dist.FUZZ" << "Enable" << "preset/fxc/3/fx/Enable";
    }
    void parameterAddress()
    {
        QFETCH(QString, componentId);
        QFETCH(QString, key);
        QFETCH(QString, address);
        QCOMPARE(ZRVocab::parameterAddress(ZRVocab::componentPath(3), componentId, key), address);
    }

    void linkPosition_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("position");
        QTest::newRow("footswitch") << "../../fxc/3/ENABLE" << 3;
        QTest::newRow("parameter") << "../../fxc/0/fx/PEDAL" << 0;
        QTest::newRow("two digits") << "../../fxc/12/fx/TIME" << 12;
        // From here on the rows hold links without a usable position, which must give -1 because 0
        // is a valid position.
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("too few fields") << "../../fxc" << -1;
        QTest::newRow("empty position") << "../../fxc//ENABLE" << -1;
        QTest::newRow("not a number") << "../../fxc/x/ENABLE" << -1;
        QTest::newRow("sign") << "../../fxc/-1/ENABLE" << -1;
        QTest::newRow("trailing junk") << "../../fxc/3a/ENABLE" << -1;
        // 99999999999 does not fit a 32-bit int, so it must be refused, not wrapped to some other
        // position.
        QTest::newRow("huge") << "../../fxc/99999999999/ENABLE" << -1;
    }
    void linkPosition()
    {
        QFETCH(QString, link);
        QFETCH(int, position);
        QCOMPARE(ZRVocab::linkPosition(link), position);
    }

    void linkTextAndTail()
    {
        QCOMPARE(ZRVocab::footSwitchLinkText(3), QStringLiteral("../../fxc/3/ENABLE"));
        QCOMPARE(ZRVocab::linkText(11, QStringLiteral("fx/TIME")), QStringLiteral("../../fxc/11/fx/TIME"));
        QCOMPARE(ZRVocab::linkTail(QStringLiteral("../../fxc/2/fx/TIME")), QStringLiteral("fx/TIME"));
        // A link that ends at its position has no tail. QCOMPARE treats null and empty QStrings as
        // equal, so either result passes.
        QCOMPARE(ZRVocab::linkTail(QStringLiteral("../../fxc/2")), QString());
    }

    void notificationPathTerms()
    {
        QCOMPARE(ZRVocab::componentPathOf(QStringLiteral("preset/fxc/3/fx/GAIN")), QStringLiteral("preset/fxc/3"));
        // A path with only two fields comes back with a trailing slash.
        QCOMPARE(ZRVocab::componentPathOf(QStringLiteral("preset/name")), QStringLiteral("preset/name/"));
        QCOMPARE(ZRVocab::keyPartOf(QStringLiteral("preset/fxc/3/fx/GAIN")), QStringLiteral("GAIN"));
        QCOMPARE(ZRVocab::keyPartOf(QStringLiteral("preset/fxc/3/ENABLE")), QString());
    }

    void slotsAndIds()
    {
        QCOMPARE(ZRVocab::userSlotPath(7), QStringLiteral("banks/user/7"));
        QCOMPARE(ZRVocab::factorySlotPath(98), QStringLiteral("banks/factory/98"));
        QCOMPARE(ZRVocab::userSlotNamePath(0), QStringLiteral("banks/user/0/name"));
        QCOMPARE(ZRVocab::modelKeyOf(QStringLiteral("eq.EQ")), QStringLiteral("EQ"));
        // Only the first dot separates, so later dots stay in the key.
        QCOMPARE(ZRVocab::modelKeyOf(QStringLiteral("mod.A.B")), QStringLiteral("A.B"));
        // Starting at -1 proves that the call itself stored the 9.
        int position = -1;
        QVERIFY(ZRVocab::parseChainMember(QStringLiteral("9"), position));
        QCOMPARE(position, 9);
        QVERIFY(!ZRVocab::parseChainMember(QStringLiteral("10"), position));
        QVERIFY(!ZRVocab::parseChainMember(QStringLiteral("a"), position));
    }
};

QTEST_GUILESS_MAIN(tst_ZRDeviceVocabulary)
#include "tst_zrdevicevocabulary.moc"
