// Preset names as the rows and the title show them: control characters drawn
// as visible stand-ins, everything else untouched.
#include "zrshownname.h"

#include <QtTest>

// Compares names with their shown form, row by row. Each control character is replaced by exactly
// one visible character, while markup, accents and brackets pass through unchanged.
class tst_ZRShownName : public QObject
{
    Q_OBJECT

private slots:
    void controlCharactersAreDrawn_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << QStringLiteral("Clean 65 <b>") << QStringLiteral("Clean 65 <b>");
        QTest::newRow("accents and brackets") << QString::fromUtf8("Café [Verse]") << QString::fromUtf8("Café [Verse]");
        QTest::newRow("NUL") << QString(QStringLiteral("a%1b")).arg(QChar(0)) << QString::fromUtf8("a\u2400b");
        QTest::newRow("escape sequence") << QStringLiteral("\x1b[31mRed") << QString::fromUtf8("\u241b[31mRed");
        QTest::newRow("line breaks and tab") << QStringLiteral("One\nTwo\r\tThree")
                                             << QString::fromUtf8("One\u240aTwo\u240d\u2409Three");
        // DEL falls outside that sum and has its own sign, U+2421; the C1 code 0x9b becomes
        // U+FFFD.
        QTest::newRow("DEL and C1") << QString(QStringLiteral("x%1y%2")).arg(QChar(0x7f), QChar(0x9b))
                                    << QString::fromUtf8("x\u2421y\ufffd");
        QTest::newRow("empty") << QString() << QString();
    }

    void controlCharactersAreDrawn()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QCOMPARE(ZRShownName::of(name), shown);
        // Equal length keeps positions in the shown text valid for the name.
        QCOMPARE(ZRShownName::of(name).size(), name.size());
    }
};

QTEST_APPLESS_MAIN(tst_ZRShownName)
#include "tst_zrshownname.moc"
