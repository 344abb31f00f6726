// The model and parameter records and the device vocabulary around them.
#include "stamppedaldata.h"

#include <QtTest>

// Checks the unset and reset state of the model and parameter records, the independence of copied
// parameter lists, the footswitch bits, and the helpers that map a category to a device prefix and
// join or split component ids. Each slot builds its own records and shares no state with the
// others, so the slots may run in any order. Values are set before the call under test, so that a
// field left alone can be told from one that was written.
class tst_StAmpPedalData : public QObject
{
    Q_OBJECT
private slots:
    void newAndResetRecordsAreUnset()
    {
        stAmpPedalData fresh;
        QCOMPARE(fresh.category, int(ZR_CATEGORY_NONE));
        QVERIFY(fresh.modelKey.isEmpty() && fresh.thumb.isEmpty() && fresh.switchONImg.isEmpty());
        QCOMPARE(fresh.id, -1);
        QCOMPARE(fresh.cabinetId, -1);
        QCOMPARE(fresh.switchHeight, -1);
        QCOMPARE(fresh.footSwitchMask, 0);
        QVERIFY(!fresh.isLinked);
        QVERIFY(fresh.params.isEmpty());
        const stParamData p;
        QCOMPARE(p.value, -1);
        QCOMPARE(p.height, -1);
        QVERIFY(p.key.isEmpty());

        stAmpPedalData amp;
        amp.category = ZR_CATEGORY_AMPLIFIER;
        amp.modelKey = QStringLiteral("CLEAN 65");
        amp.cabinetName = QStringLiteral("2x12");
        amp.cabinetId = 2;
        amp.position = 4;
        amp.footSwitchMask = 3;
        amp.isLinked = true;
        amp.params << p;
        amp.reset();
        // The category outlives reset() while the model, cabinet, position, switch and parameter
        // fields set above go back to unset, so a cleared slot still knows that it is an
        // amplifier.
        QCOMPARE(amp.category, int(ZR_CATEGORY_AMPLIFIER));
        QVERIFY(amp.modelKey.isEmpty() && amp.cabinetName.isEmpty());
        QCOMPARE(amp.cabinetId, -1);
        QCOMPARE(amp.position, -1);
        QCOMPARE(amp.footSwitchMask, 0);
        QVERIFY(!amp.isLinked);
        QVERIFY(amp.params.isEmpty());
    }

    void copiesOwnTheirParameters()
    {
        stAmpPedalData a;
        for (int i = 0; i < 3; ++i) {
            stParamData p;
            p.value = i;
            a.params << p;
        }
        stAmpPedalData b(a);
        // The write must reach b's list alone: a keeps 1 at index 1 while b reads 42.
        b.params[1].value = 42;
        QCOMPARE(a.params.at(1).value, 1);
        QCOMPARE(b.params.at(1).value, 42);
    }

    void footswitchBits()
    {
        stAmpPedalData slot;
        slot.footSwitchMask = stAmpPedalData::ASSIGN_CTRL_A | stAmpPedalData::ASSIGN_CTRL_C;
        // The two controls fill separate bits and leave B's out: 5 & 2 is 0.
        QCOMPARE(slot.footSwitchMask, 5);
        QCOMPARE(int(stAmpPedalData::ASSIGN_CTRL_B), 2);
    }

    void devicePrefixes()
    {
        const QList<QPair<int, QString>> known = { { 2, "wah" }, { 3, "cmpr" }, { 4, "dist" }, { 7, "vol" },
            { 8, "mod" }, { 9, "dly" }, { 10, "rvb" }, { 11, "gate" }, { 15, "eq" } };
        for (const auto& k : known) {
            QString prefix = QStringLiteral("old");
            QVERIFY(zrDevicePrefixForCategory(k.first, prefix));
            QCOMPARE(prefix, k.second);
        }
        // A category without a prefix must return false and leave the output string as it was,
        // hence the preset "old".
        for (int none : { 5, 6, 12, 13, 14, -1 }) {
            QString prefix = QStringLiteral("old");
            QVERIFY(!zrDevicePrefixForCategory(none, prefix));
            QCOMPARE(prefix, QString("old"));
        }
    }

    void componentIds()
    {
        QCOMPARE(zrComponentId("eq", "EQ"), QString("eq.EQ"));
        QCOMPARE(zrModelKeyOfComponentId("vol.VOLUME"), QString("VOLUME"));
        QCOMPARE(zrPrefixOfComponentId("vol.VOLUME"), QString("vol"));
        QCOMPARE(zrModelKeyOfComponentId("mod.A.B"), QString("A.B")); // the first dot splits
        // Without a dot there is no model key to split off, so the result is empty, not the whole
        // text.
        QCOMPARE(zrModelKeyOfComponentId("nodot"), QString());
    }
};

QTEST_APPLESS_MAIN(tst_StAmpPedalData)
#include "tst_stamppedaldata.moc"
