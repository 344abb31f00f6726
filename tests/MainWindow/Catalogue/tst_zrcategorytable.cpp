// The category table: every row against the facts the program has always used for
// its category, and the lookups built on the table.
#include "zrcategorytable.h"
#include "zrdatamanager.h"
#include "zrtestenv.h"

#include <QSet>
#include <QtTest>

namespace {
// The per-category functions that show, bound and name a parameter, called directly.
struct Direct
{
    // directFor() fills this struct by position as value, max, display; the two strings have the
    // same type, so swapping them would still compile and show only as failed comparisons.
    QString value;
    int max;
    QString display;
};
} // namespace

// Tests the table in two ways: one data row per category compares each entry and the lookups with
// facts written out here, and one pass over kRows checks what must hold between rows, such as
// unique ids, prefixes and pages. The last slot ties the table to the catalogue loader.
class tst_ZRCategoryTable : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this once before the other slots, so all ZRParamInfo lookups below run after
    // its set-up.
    void initTestCase() { ZRParamInfo::initializeParamValues(); }

    void rowsHoldTheirCategoryFacts_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("prefix"); // empty: none
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("controllerText"); // empty: none
        QTest::addColumn<QString>("key"); // a key whose text, limit or name is the category's own
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("raw");

        // The values must be streamed in the order of the addColumn() calls above. Several
        // neighbouring columns are strings, so a swap among them would not be caught by type.
        auto row = [](const char* tag, int c, const char* prefix, int page, const char* title, const char* text,
                       const char* key, const char* model, int raw) {
            QTest::newRow(tag) << c << QString::fromLatin1(prefix) << page << QString::fromLatin1(title)
                               << QString::fromLatin1(text) << QString::fromLatin1(key) << QString::fromLatin1(model)
                               << raw;
        };
        row("wah", ZR_CATEGORY_WAH, "wah", 1, "Wah", "Wah", "WAH LEVL", "", 6);
        row("compressor", ZR_CATEGORY_COMPRESSOR, "cmpr", 2, "Compressor", "Compressor", "SUSTAIN", "", 40);
        row("distortion", ZR_CATEGORY_DISTORTION, "dist", 3, "Distortion", "Distortion", "OVERDRIV", "", 1);
        // The page title and the controller text differ here ("Chorus/Mod" against "Modulation"),
        // as they do for volume, which is why they are separate columns.
        row("modulation", ZR_CATEGORY_MODULATION, "mod", 4, "Chorus/Mod", "Modulation", "SHIFT", "PITCH", 30);
        row("delay", ZR_CATEGORY_DELAY, "dly", 5, "Delay", "Delay", "TIME", "ECHOPLEX", 200);
        row("reverb", ZR_CATEGORY_REVERB, "rvb", 6, "Reverb", "Reverb", "PREDELAY", "", 7);
        row("gate", ZR_CATEGORY_GATE, "gate", 7, "Gate", "Gate", "THRESHLD", "", 12);
        row("eq", ZR_CATEGORY_EQ, "eq", 8, "EQ", "Eq", "MID FREQ", "", 10);
        row("volume", ZR_CATEGORY_VOLUME, "vol", 9, "Other", "Volume", "VOLUME", "", 55);
        // Page 0 stands for no chooser page; the title is then left empty and is not compared.
        row("amplifier", ZR_CATEGORY_AMPLIFIER, "", 0, "", "Amp", "TREBLE", "", 35);
        row("cabinet", ZR_CATEGORY_CABINET, "", 0, "", "", "LEVEL", "", 3);
    }

    void rowsHoldTheirCategoryFacts()
    {
        QFETCH(int, category);
        QFETCH(QString, prefix);
        QFETCH(int, page);
        QFETCH(QString, title);
        QFETCH(QString, controllerText);
        QFETCH(QString, key);
        QFETCH(QString, model);
        QFETCH(int, raw);

        const ZRCategory::Row* row = ZRCategory::row(category);
        // QVERIFY returns from the slot on failure, so the dereferences below are reached only
        // with a row.
        QVERIFY(row);
        QCOMPARE(row->id, category);

        // Device prefix, and its round trip through a component id back to this row.
        QString written = QStringLiteral("unchanged");
        // The lookup must succeed exactly when the row has a prefix. For amplifiers and cabinets
        // it fails, and the next line checks that the preset text was not overwritten.
        QCOMPARE(zrDevicePrefixForCategory(category, written), !prefix.isEmpty());
        QCOMPARE(written, prefix.isEmpty() ? QStringLiteral("unchanged") : prefix);
        QCOMPARE(ZRCategory::isChainEffect(*row), !prefix.isEmpty());
        if (!prefix.isEmpty()) {
            // The model name is arbitrary, since only the part before the dot matters: for the wah
            // row the id is "wah.ANY MODEL", and the prefix taken from it must be "wah" again.
            const QString id = zrComponentId(prefix, QStringLiteral("ANY MODEL"));
            int owners = 0;
            for (const ZRCategory::Row& other : ZRCategory::kRows)
                if (other.prefix && zrPrefixOfComponentId(id) == QLatin1String(other.prefix)) {
                    // Counting goes through the whole table instead of stopping at the first
                    // match, so a prefix used by two rows fails as well as one used by none.
                    ++owners;
                    QCOMPARE(other.id, category);
                }
            QCOMPARE(owners, 1);
        }

        // Chooser page and its title.
        QCOMPARE(row->chooserPage, page);
        QVERIFY(page >= 0 && page <= ZRCategory::kChooserPageCount);
        if (page > 0) {
            // This compares pointers, so both lookups must return the same table entry, not merely
            // equal contents.
            QCOMPARE(ZRCategory::rowOfPage(page), row);
            QCOMPARE(QString::fromLatin1(row->pageTitle), title);
        }

        // Controller text.
        QCOMPARE(row->controllerText ? QString::fromLatin1(row->controllerText) : QString(), controllerText);

        // The dispatching lookups answer with this category's own functions.
        const Direct direct = directFor(category, key, model, raw);
        // For the wah row this asks that getValue() with the wah category, "WAH LEVL" and 6 gives
        // the same text as getValueForWah("WAH LEVL", 6). For cabinets the expected answers are
        // "-1", -1 and the key itself.
        QCOMPARE(ZRParamInfo::getValue(category, key, model, raw), direct.value);
        QCOMPARE(ZRParamInfo::getMaxValue(category, key, model), direct.max);
        QCOMPARE(ZRParamInfo::getDisplayTextForParam(category, key, model), direct.display);
    }

    void tableCoversEveryCategoryOnce()
    {
        QSet<int> ids;
        QSet<QString> prefixes;
        QSet<int> pages;
        QSet<QString> controllerTexts;
        for (const ZRCategory::Row& row : ZRCategory::kRows) {
            // The check has to come before the insert, because a QSet drops a duplicate silently.
            // The prefix, page and controller text sets below follow the same pattern.
            QVERIFY2(!ids.contains(row.id), "a category has two rows");
            ids.insert(row.id);
            if (row.prefix) {
                QVERIFY(!prefixes.contains(QLatin1String(row.prefix)));
                prefixes.insert(QLatin1String(row.prefix));
                // A chain effect can be chosen, so it has a chooser page.
                QVERIFY(row.chooserPage > 0);
            }
            if (row.chooserPage > 0) {
                QVERIFY(!pages.contains(row.chooserPage));
                pages.insert(row.chooserPage);
                QVERIFY(row.pageTitle && *row.pageTitle);
                QVERIFY(row.modelElement || row.prefix);
            }
            // A row without controller text must hold a null pointer; an empty string would fail
            // the next check.
            if (row.controllerText) {
                QVERIFY(*row.controllerText);
                QVERIFY(!controllerTexts.contains(QLatin1String(row.controllerText)));
                controllerTexts.insert(QLatin1String(row.controllerText));
            }
            // The catalogue keeps a list for every row.
            QVERIFY(row.section && row.type);
        }
        // Nine categories with a chooser page plus the amplifier and the cabinet make eleven.
        QCOMPARE(ids.size(), 11);
        QCOMPARE(ZRCategory::kChooserPageCount, 9);
        QCOMPARE(pages.size(), ZRCategory::kChooserPageCount);
        // Each row with a prefix was shown to have a page, and both counts are nine, so the rows
        // with a prefix and the rows with a page are the same ones.
        QCOMPARE(prefixes.size(), ZRCategory::kChooserPageCount);
        // Together with the count of nine, finding 1 to 9 here proves that the page numbers have
        // no gaps and none lies beyond the last page.
        for (int page = 1; page <= ZRCategory::kChooserPageCount; ++page)
            QVERIFY(pages.contains(page));
        // Numbers without a row.
        for (int none : { int(ZR_CATEGORY_NONE), 0, 1, 12, 13, int(ZR_CATEGORY_EMPTY_SLOT), 16 }) {
            // A number without a row yields a null row, and the parameter lookups must still
            // answer: "-1" as text, -1 as limit, and the key unchanged as display name.
            QVERIFY(!ZRCategory::row(none));
            QCOMPARE(ZRParamInfo::getValue(none, QStringLiteral("LEVEL"), QString(), 5), QStringLiteral("-1"));
            QCOMPARE(ZRParamInfo::getMaxValue(none, QStringLiteral("LEVEL"), QString()), -1);
            QCOMPARE(ZRParamInfo::getDisplayTextForParam(none, QStringLiteral("LEVEL"), QString()),
                QStringLiteral("LEVEL"));
        }
        // The first and last numbers outside the valid range, 0 and 10, must give no row.
        QVERIFY(!ZRCategory::rowOfPage(0));
        QVERIFY(!ZRCategory::rowOfPage(ZRCategory::kChooserPageCount + 1));
    }

    void amplifierComponentsAreKnownByTheirPrefix()
    {
        // The whole "amp." including its dot must stand at the start: "amp" lacks the dot, "ampx."
        // has another letter before it, and "dist.amp.X" carries it too late.
        QVERIFY(ZRCategory::isAmplifierComponent(QStringLiteral("amp.CLEAN 65")));
        QVERIFY(!ZRCategory::isAmplifierComponent(QStringLiteral("amp")));
        QVERIFY(!ZRCategory::isAmplifierComponent(QStringLiteral("ampx.CLEAN 65")));
        QVERIFY(!ZRCategory::isAmplifierComponent(QStringLiteral("dist.amp.X")));
        // The amplifier row has no prefix, so code that looks for amplifiers through the table's
        // prefixes finds none and has to use isAmplifierComponent().
        QVERIFY(!ZRCategory::row(ZR_CATEGORY_AMPLIFIER)->prefix);
    }

    // The catalogue reads every row's Category element into the list of that row's
    // category, found through the table.
    void catalogueReadsEveryRow()
    {
        // Registration comes before the load without a path, and a failure ends the test here
        // instead of showing up as empty lists.
        QVERIFY(ZRTest::registerBuiltResources());
        ZRDataManager catalogue;
        catalogue.readPedalInfoFromXML();
        for (const ZRCategory::Row& row : ZRCategory::kRows) {
            const ZRModelList models = catalogue.getModelList(row.id);
            // The row's type serves as the failure message and tells which category came out
            // empty.
            QVERIFY2(!models.isEmpty(), row.type);
            for (const auto& model : models)
                QCOMPARE(model->category, row.id);
        }
    }

private:
    // What the category's own functions give, as the switch over the categories chose them.
    static Direct directFor(int category, const QString& key, const QString& model, int raw)
    {
        // The function for each category is picked by hand instead of through kRows, so the
        // expected side does not depend on the table being tested.
        switch (category) {
        case ZR_CATEGORY_WAH:
            return { ZRParamInfo::getValueForWah(key, raw), ZRParamInfo::getMaxValueForWah(key),
                ZRParamInfo::getDisplayTextForWah(key) };
        case ZR_CATEGORY_COMPRESSOR:
            return { ZRParamInfo::getValueForCompressor(key, raw), ZRParamInfo::getMaxValueForCompressor(key),
                ZRParamInfo::getDisplayTextForCompressor(key) };
        case ZR_CATEGORY_DISTORTION:
            return { ZRParamInfo::getValueForDistortion(key, raw), ZRParamInfo::getMaxValueForDistortion(key),
                ZRParamInfo::getDisplayTextForDistortion(key, model) };
        case ZR_CATEGORY_AMPLIFIER:
            return { ZRParamInfo::getValueForAmp(key, raw), ZRParamInfo::getMaxValueForAmp(key),
                ZRParamInfo::getDisplayTextForAmp(key) };
        case ZR_CATEGORY_VOLUME:
            return { ZRParamInfo::getValueForVolume(key, raw), ZRParamInfo::getMaxValueForVolume(key),
                ZRParamInfo::getDisplayTextForVolume(key) };
        // Modulation and delay pass the model to all three functions. Distortion needs it for the
        // display name alone, and the remaining cases ignore it.
        case ZR_CATEGORY_MODULATION:
            return { ZRParamInfo::getValueForMod(key, model, raw), ZRParamInfo::getMaxValueForMod(key, model),
                ZRParamInfo::getDisplayTextForMod(key, model) };
        case ZR_CATEGORY_DELAY:
            return { ZRParamInfo::getValueForDelay(key, model, raw), ZRParamInfo::getMaxValueForDelay(key, model),
                ZRParamInfo::getDisplayTextForDelay(key, model) };
        case ZR_CATEGORY_REVERB:
            return { ZRParamInfo::getValueForReverb(key, raw), ZRParamInfo::getMaxValueForReverb(key),
                ZRParamInfo::getDisplayTextForReverb(key) };
        case ZR_CATEGORY_GATE:
            return { ZRParamInfo::getValueForGate(key, raw), ZRParamInfo::getMaxValueForGate(key),
                ZRParamInfo::getDisplayTextForGate(key) };
        case ZR_CATEGORY_EQ:
            return { ZRParamInfo::getValueForEQ(key, raw), ZRParamInfo::getMaxValueForEQ(key),
                ZRParamInfo::getDisplayTextForEQ(key) };
        default:
            return { QStringLiteral("-1"), -1, key }; // cabinets show nothing of their own
        }
    }
};

QTEST_GUILESS_MAIN(tst_ZRCategoryTable)
#include "tst_zrcategorytable.moc"
