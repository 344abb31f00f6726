// The backup file format: record bytes, cutting records apart when names hold
// "##", and the whole-file checks a restore relies on.
#include "zrbackupfile.h"
#include "zrfileio.h"
#include "zrjson.h"
#include "zrpresetfixture.h"
#include "zrtestenv.h"

#include <QtTest>

namespace {
// Builds backup texts out of presets with awkward names and checks that writing and parsing undo
// each other, that a text counts only with exactly 99 sound records, and that the file helpers
// replace, limit and refuse as a backup needs. Names depend on the slot alone, so a test can work
// out again what each parsed record should hold. Each test makes its own data and none depends on
// another.
QString trickyName(int slot)
{
    // Slot 4 gives quotes, an umlaut and a percent sign, slot 5 "Lead ## 5 ##", slot 6 "6##" with
    // the hashes right before the closing quote, and slot 7 a plain name.
    switch (slot % 4) {
    case 0:
        return QString::fromUtf8("\xc3\x84rger \"%1\" 100%").arg(slot);
    case 1:
        return QStringLiteral("Lead ## %1 ##").arg(slot);
    case 2:
        return QStringLiteral("%1##").arg(slot);
    default:
        return QStringLiteral("Clean %1").arg(slot);
    }
}

// Needs no separator, as each record brings its own closing "##". A count of 0 gives an empty
// text.
QByteArray backupText(int count)
{
    QByteArray text;
    for (int slot = 0; slot < count; ++slot)
        text += ZRBackupFile::recordText(ZRTestPreset::make(trickyName(slot), slot));
    return text;
}
} // namespace

class tst_ZRBackupFile : public QObject
{
    Q_OBJECT
private slots:
    void recordIsStyledTextThenHashes()
    {
        Json::Value preset(Json::objectValue);
        preset["name"] = u8"\u00c4\"%##";
        preset["PRS LEVL"] = 3;
        // Keys come out sorted, not in the order they were set: capitals precede small letters.
        // The umlaut and the quote are escaped but the hashes are not, so "##" alone cannot mark a
        // record's end.
        QCOMPARE(ZRBackupFile::recordText(preset),
                 QByteArray("{\n   \"PRS LEVL\" : 3,\n   \"name\" : \"\\u00c4\\\"%##\"\n}\n##"));
    }

    void fullBackupRoundTripsWithHashesInNames()
    {
        const QByteArray text = backupText(99);
        QList<ZRBackupFile::Record> records;
        QString why;
        QVERIFY2(ZRBackupFile::parseBackup(text, records, &why), qPrintable(why));
        QCOMPARE(records.size(), 99);
        for (int slot = 0; slot < 99; ++slot) {
            QCOMPARE(QString::fromStdString(records.at(slot).preset["name"].asString()), trickyName(slot));
            // The slot was stored as this value, so records out of order would show.
            QCOMPARE(records.at(slot).preset["PRS LEVL"].asInt(), slot);
            // A parsed record's text excludes the closing hashes and matches a fresh serialisation
            // byte for byte.
            QCOMPARE(records.at(slot).text + "##", ZRBackupFile::recordText(records.at(slot).preset));
        }
    }

    void badBackupsAreRefusedWhole_data()
    {
        const QByteArray good = backupText(99);
        QByteArray truncatedRecord = good;
        // Searching from the middle hits an inner record. Its "##" stays, so the separators are
        // intact and only the JSON is broken.
        const int cut = truncatedRecord.indexOf("}\n##", truncatedRecord.size() / 2);
        truncatedRecord.remove(cut, 2); // one record loses its closing brace
        // 98 records plus this one make 99, so the count is right and only the content can be the
        // reason for refusal.
        QByteArray shapeless = backupText(98) + "{\n   \"name\" : \"x\"\n}\n##";
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ok");
        QTest::newRow("complete") << good << true;
        QTest::newRow("trailing line break") << good + "\n" << true;
        QTest::newRow("98 records") << backupText(98) << false;
        QTest::newRow("100 records") << backupText(100) << false;
        QTest::newRow("last record cut short") << good.left(good.size() - 40) << false;
        QTest::newRow("record without its brace") << truncatedRecord << false;
        QTest::newRow("record not a preset") << shapeless << false;
        QTest::newRow("trailing junk") << good + "junk" << false;
        QTest::newRow("empty") << QByteArray() << false;
        // The padding alone fills the cap, so the text exceeds it by the length of the good
        // backup.
        QTest::newRow("over the cap") << good + QByteArray(int(ZRBackupFile::kMaxBackupFileBytes), ' ') << false;
    }
    void badBackupsAreRefusedWhole()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, ok);
        QList<ZRBackupFile::Record> records;
        QString why;
        QCOMPARE(ZRBackupFile::parseBackup(text, records, &why), ok);
        QCOMPARE(records.size(), ok ? 99 : 0);
        QCOMPARE(why.isEmpty(), ok);
    }

    void wholeFileWriteLeavesNoHalfFile()
    {
        ZRTest::TempHome home;
        const QString target = home.path() + QStringLiteral("/b.zr240b");
        QVERIFY(ZRFileIO::writeWhole(target, "old"));
        QVERIFY(ZRFileIO::writeWhole(target, "new bytes"));
        QByteArray bytes;
        QVERIFY(ZRFileIO::readWhole(target, 100, bytes));
        QCOMPARE(bytes, QByteArray("new bytes"));
        // "new bytes" is nine bytes long: one too many for a cap of 8. The failed read leaves the
        // buffer as it was.
        QVERIFY(!ZRFileIO::readWhole(target, 8, bytes)); // over the cap
        QCOMPARE(bytes, QByteArray("new bytes"));
        // A small file read under a large cap holds about its own size, not the cap.
        QVERIFY(ZRFileIO::readWhole(target, qint64(16) * 1024 * 1024, bytes));
        QCOMPARE(bytes, QByteArray("new bytes"));
        QVERIFY(bytes.capacity() < 64 * 1024);

        const QString nowhere = home.path() + QStringLiteral("/missing/b.zr240b");
        QString why;
        QVERIFY(!ZRFileIO::canWrite(nowhere, &why));
        // The folder does not exist, and the write must not create it.
        QVERIFY(!ZRFileIO::writeWhole(nowhere, "x", &why));
        QVERIFY(!why.isEmpty());
        QVERIFY(!QFile::exists(nowhere));
        // The two earlier writes leave just their target in the folder.
        QCOMPARE(QDir(home.path()).entryList(QDir::Files), QStringList { QStringLiteral("b.zr240b") });
    }
};

QTEST_GUILESS_MAIN(tst_ZRBackupFile)
#include "tst_zrbackupfile.moc"
