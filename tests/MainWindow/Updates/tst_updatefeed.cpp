// Version ordering and the reading of the update feed.
#include "updatefeed.h"

#include <QBuffer>
#include <QtTest>

using ZRUpdateFeed::Query;
using ZRUpdateFeed::Result;

namespace {
// Runs the version comparison and the feed reader against feeds built in memory. feedWith wraps
// revisions in a complete feed, readFeed passes the text to the reader through a buffer, and
// firmwareQuery supplies the question for a given device version. Except for the digest case, each
// test slot is paired with a _data slot and runs once per row, so the names and types in QFETCH
// must match the columns that table adds.
QByteArray feedWith(
    const QByteArray& revisions, const QByteArray& product = "ZR240", const QByteArray& familyId = "0x5E")
{
    // The Product inside Notes is a decoy: it bears the queried name but has no revisions and
    // comes before the real one. Docs likewise stands before Revisions, so the reader has to step
    // over both.
    return "<?xml version=\"1.0\"?>\n<UpdateTargets><Vendor><Family Name=\"ZR\" FamilyID=\"" + familyId
        + "\"><Notes><Product Name=\"ZR240\"/></Notes><Product Name=\"" + product + "\"><Docs/><Revisions>" + revisions
        + "</Revisions></Product></Family></Vendor></UpdateTargets>\n";
}

Result readFeed(const QByteArray& text, const Query& query)
{
    QBuffer buffer;
    // QBuffer accepts setData only while it is closed, so the text goes in before open().
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    return ZRUpdateFeed::read(&buffer, query);
}

// Only the device version varies between firmware cases; the other fields stay fixed so that a
// row's outcome depends on the feed and that version.
Query firmwareQuery(const QString& device)
{
    return Query { QStringLiteral("ZR240"), false, device, QStringLiteral("1.0.0") };
}
} // namespace

class tst_ZRUpdateFeed : public QObject
{
    Q_OBJECT
private slots:
    // The sign is 1 when the first argument is the later version, 0 for a tie and -1 when it is
    // the earlier one, so the column name "newer" marks a position, not the outcome.
    void compareVersions_data()
    {
        QTest::addColumn<QString>("newer");
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("sign");
        QTest::newRow("V prefix ignored") << "V2.1"
                                          << "2.1" << 0;
        QTest::newRow("lower-case v with text before") << "build v2.1"
                                                       << "2.1" << 0;
        // Cutting at the first v would leave "1.v3", whose leading 1 loses to 3; cutting at the
        // last leaves "3".
        QTest::newRow("only after the last v") << "v1.v3"
                                               << "3" << 0;
        // A missing part is not read as zero: when all shared parts are equal, the longer version
        // wins.
        QTest::newRow("more parts is newer") << "2.1.0"
                                             << "2.1" << 1;
        QTest::newRow("fewer parts is older") << "2.1"
                                              << "2.1.0" << -1;
        // As text "2.10" sorts before "2.9"; as numbers 10 beats 9.
        QTest::newRow("numeric not textual") << "2.10"
                                             << "2.9" << 1;
        // "0a" is no decimal number, so the third group counts 0 and ties with "00".
        QTest::newRow("non-decimal counts 0") << "01.00.0a.00"
                                              << "01.00.00.00" << 0;
        // The third group decides, 1 against 0, before the 0 and 05 of the fourth are looked at;
        // leading zeros do not matter.
        QTest::newRow("device groups") << "1.0.1.0"
                                       << "01.00.00.05" << 1;
        QTest::newRow("older") << "1.0.0.5"
                               << "1.0.1.0" << -1;
        QTest::newRow("updater mode") << "1.0.0.0"
                                      << "0" << 1;
        // Dropping the empty part would leave "1.2", and its 2 would beat the 0 of "1.0.2".
        QTest::newRow("empty parts kept") << "1..2"
                                          << "1.0.2" << 0;
    }
    void compareVersions()
    {
        QFETCH(QString, newer);
        QFETCH(QString, current);
        QFETCH(int, sign);
        const int result = ZRUpdateFeed::compareVersions(newer, current);
        // Only the sign is compared, so compareVersions may return any positive or negative
        // number.
        QCOMPARE(result > 0 ? 1 : result < 0 ? -1 : 0, sign);
    }

    void firmwareOffers_data()
    {
        QTest::addColumn<QByteArray>("revisions");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("url");
        // The highest version stands between two lower ones, so a reader that keeps the first or
        // the last newer revision fails.
        QTest::newRow("highest wins") << QByteArray(
            "<Revision Version='1.0.0.5' ImageUrl='http://h/a'/> <Revision Version='1.0.1.0' "
            "ImageUrl='http://h/b'/><Revision Version='1.0.0.9' ImageUrl='http://h/c'/>")
                                      << "01.00.00.05"
                                      << "1.0.1.0"
                                      << "http://h/b";
        // 14 beats 13 with or without the suffix, so it is the expected version text that proves
        // ".00" was added.
        QTest::newRow("8 characters get .00")
            << QByteArray("<Revision Version='01.00.14' ImageUrl='http://h/d'/>") << "01.00.13.00"
            << "01.00.14.00"
            << "http://h/d";
        QTest::newRow("updater mode gets the highest")
            << QByteArray("<Revision Version='1.2.0.0' ImageUrl='http://h/e'/><Revision Version='1.1.0.0'/>") << "0"
            << "1.2.0.0"
            << "http://h/e";
        // "2.0" and "V2.0" compare equal, so a later revision may replace the chosen one only when
        // it is strictly newer.
        QTest::newRow("first of equal versions") << QByteArray(
            "<Revision Version='2.0' ImageUrl='http://h/first'/> <Revision Version='V2.0' ImageUrl='http://h/second'/>")
                                                 << "1.0"
                                                 << "2.0"
                                                 << "http://h/first";
        QTest::newRow("empty version passed over")
            << QByteArray("<Revision Version='' ImageUrl='http://h/x'/><Revision Version='1.5' ImageUrl='http://h/y'/>")
            << "1.0"
            << "1.5"
            << "http://h/y";
        // An equal version is no offer: the device's own spelling comes back as the version, and
        // the empty address tells the caller there is nothing to fetch. The status is still Read.
        QTest::newRow("nothing newer") << QByteArray("<Revision Version='1.0.0.5' ImageUrl='http://h/a'/>")
                                       << "01.00.00.05"
                                       << "01.00.00.05"
                                       << "";
        // 9.9 would win if revisions were looked for at any depth; only those directly inside
        // Revisions count.
        QTest::newRow("other elements skipped whole") << QByteArray(
            "<Note><Revision Version='9.9' ImageUrl='http://h/hidden'/></Note><Revision Version='1.1' "
            "ImageUrl='http://h/z'/>") << "1.0"
                                                      << "1.1"
                                                      << "http://h/z";
    }
    void firmwareOffers()
    {
        QFETCH(QByteArray, revisions);
        QFETCH(QString, device);
        QFETCH(QString, version);
        QFETCH(QString, url);
        const Result r = readFeed(feedWith(revisions), firmwareQuery(device));
        QCOMPARE(r.status, Result::Read);
        QCOMPARE(r.fwVersion, version);
        QCOMPARE(r.fwUrl, url);
        QVERIFY(r.appUrl.isEmpty());
    }

    void digestsTravelWithTheirRevision()
    {
        const QByteArray revisions
            = "<Revision Version='1.1' ImageUrl='http://h/a' ImageSha256='aa' MacImageUrl='http://h/a.dmg' "
              "MacImageSha256='a1'/> <Revision Version='1.3' ImageUrl='http://h/b' ImageSha256='bb' "
              "MacImageUrl='http://h/b.dmg' MacImageSha256='b1'/>";
        // Both revisions are newer than 1.0, so the digest has to come from the one finally
        // chosen: "aa" next to the address of 1.3 would make a good download fail its check.
        const Result fw = readFeed(feedWith(revisions), firmwareQuery("1.0"));
        QCOMPARE(fw.fwUrl, QStringLiteral("http://h/b"));
        QCOMPARE(fw.fwSha256, QStringLiteral("bb"));

        // Against 1.2 only revision 1.3 is newer, and here the address and digest come from its
        // MacImage attributes, not from ImageUrl and ImageSha256.
        const Result app = readFeed(feedWith(revisions, "Tarvo"), Query { "Tarvo", true, "1.0", "1.2" });
        QCOMPARE(app.status, Result::Read);
        QCOMPARE(app.appVersion, QStringLiteral("1.3"));
        QCOMPARE(app.appUrl, QStringLiteral("http://h/b.dmg"));
        QCOMPARE(app.appSha256, QStringLiteral("b1"));
        QVERIFY(app.fwUrl.isEmpty());
    }

    void familyAndProductMatching_data()
    {
        QTest::addColumn<QByteArray>("feed");
        QTest::addColumn<int>("status");
        const QByteArray rev = "<Revision Version='2.0' ImageUrl='http://h/a'/>";
        // The family id matches as a hexadecimal number: the 0x prefix may be absent and the case
        // of the digits is ignored, unlike the case of the product name below.
        QTest::newRow("family id without prefix") << feedWith(rev, "ZR240", "5e") << int(Result::Read);
        QTest::newRow("other family id") << feedWith(rev, "ZR240", "0x5F") << int(Result::NotFound);
        QTest::newRow("product name case") << feedWith(rev, "zr240") << int(Result::NotFound);
        QTest::newRow("root is the family")
            << QByteArray("<Family Name='ZR' FamilyID='0x5E'><Product Name='ZR240'><Revisions>" + rev
                   + "</Revisions></Product></Family>")
            << int(Result::Read);
        // The wrong family offers 9.0, so taking its revisions would show up in the body's check
        // for 2.0.
        QTest::newRow("second family after a wrong one")
            << QByteArray("<r><Family Name='ZR' FamilyID='0x10'><Product Name='ZR240'><Revisions><Revision "
                          "Version='9.0'/></Revisions></Product></Family> <Family Name='ZR' FamilyID='0x5E'><Product "
                          "Name='ZR240'><Revisions>"
                   + rev + "</Revisions></Product></Family></r>")
            << int(Result::Read);
        QTest::newRow("no revision list")
            << QByteArray("<r><Family Name='ZR' FamilyID='0x5E'><Product Name='ZR240'/></Family></r>")
            << int(Result::NotFound);
        QTest::newRow("not XML") << QByteArray("this is no feed\n") << int(Result::ParseError);
        QTest::newRow("empty file") << QByteArray() << int(Result::ParseError);
        // A revision has already been seen when the mismatched end tag comes; the reader must
        // still report the error and not a result from half a list.
        QTest::newRow("broken inside the revisions") << QByteArray(
            "<r><Family Name='ZR' FamilyID='0x5E'><Product Name='ZR240'><Revisions><Revision "
            "Version='2.0'></Revisions>") << int(Result::ParseError);
        QTest::newRow("cut off inside the revisions") << QByteArray(
            "<r><Family Name='ZR' FamilyID='0x5E'><Product Name='ZR240'><Revisions><Revision Version='2.0'/>")
                                                      << int(Result::ParseError);
        QByteArray deep;
        for (int i = 0; i < 2000; ++i)
            deep += "<r>";
        const QByteArray whole = feedWith(rev);
        // The XML declaration is cut off because it may stand only at the very start of a
        // document.
        QTest::newRow("nested past the limit")
            << deep + whole.mid(whole.indexOf("<UpdateTargets>")) << int(Result::ParseError);
        // A comment after the root element is legal XML, so the size alone makes this feed fail.
        QTest::newRow("larger than the limit")
            << feedWith(rev) + "<!--" + QByteArray(ZRUpdateFeed::kMaxFeedBytes, ' ') + "-->" << int(Result::ParseError);
    }
    void familyAndProductMatching()
    {
        QFETCH(QByteArray, feed);
        QFETCH(int, status);
        const Result r = readFeed(feed, firmwareQuery("1.0"));
        QCOMPARE(int(r.status), status);
        if (status == Result::Read)
            QCOMPARE(r.fwVersion, QStringLiteral("2.0"));
        // Each parse error must carry a text that can be shown.
        if (status == Result::ParseError)
            QVERIFY(!r.errorText.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_ZRUpdateFeed)
#include "tst_updatefeed.moc"
