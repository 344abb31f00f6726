// The chooser's value rules: category pages, entry pictures and picture sizes.
#include "stamppedaldata.h"
#include "zrchooserpaths.h"

#include <QtTest>

// Checks the chooser's lookup rules as plain value functions: a data table feeds the category and
// page checks, another the picture paths, and the sizes are compared directly. No widget is built
// and no picture is loaded, so a path that names a missing image would still pass.
class tst_ZRChooserPaths : public QObject
{
    Q_OBJECT

private slots:
    void pagesAndCategories_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("title");
        QTest::newRow("wah") << 2 << 1 << "Wah";
        QTest::newRow("compressor") << 3 << 2 << "Compressor";
        QTest::newRow("distortion") << 4 << 3 << "Distortion";
        QTest::newRow("modulation") << 8 << 4 << "Chorus/Mod";
        QTest::newRow("delay") << 9 << 5 << "Delay";
        QTest::newRow("reverb") << 10 << 6 << "Reverb";
        QTest::newRow("gate") << 11 << 7 << "Gate";
        QTest::newRow("eq") << 15 << 8 << "EQ";
        // Page order does not follow category numbers: category 7 comes last, on page 9, after
        // category 15 on page 8.
        QTest::newRow("volume and other") << 7 << 9 << "Other";
        // Page 0 means no page, and its title is empty; an unknown category such as 99 gets the
        // same answer.
        QTest::newRow("cabinet has no page") << 5 << 0 << "";
        QTest::newRow("amplifier has no page") << 6 << 0 << "";
        QTest::newRow("empty slot has no page") << 14 << 0 << "";
        QTest::newRow("unknown") << 99 << 0 << "";
    }
    void pagesAndCategories()
    {
        QFETCH(int, category);
        QFETCH(int, page);
        QFETCH(QString, title);
        QCOMPARE(ZRChooser::pageForCategory(category), page);
        QCOMPARE(ZRChooser::pageTitle(page), title);
        // Several categories share page 0, so it has no single category to map back to; only real
        // pages are checked both ways.
        if (page)
            QCOMPARE(ZRChooser::categoryForPage(page), category);
    }

    void entryPictures_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("thumb");
        QTest::addColumn<QString>("path");
        QTest::newRow("pedal") << 4 << "Screamer.png"
                               << ":/images/PedalsScreamer_thumb.png";
        // The name is cut at the first dot, so "a.b.png" gives "a", not "a.b".
        QTest::newRow("pedal, only the first dot") << 4 << "a.b.png"
                                                   << ":/images/Pedalsa_thumb.png";
        QTest::newRow("pedal without dot") << 9 << "Analog"
                                           << ":/images/PedalsAnalog_thumb.png";
        // An amplifier name is cut at the bracket, and "thumb.png" follows without an underscore:
        // "Clean65(1).png" gives "Clean65thumb.png".
        QTest::newRow("amplifier") << 6 << "Clean65(1).png"
                                   << ":/images/Amp/Clean65thumb.png";
        QTest::newRow("amplifier without bracket") << 6 << "Tweed"
                                                   << ":/images/Amp/Tweedthumb.png";
        QTest::newRow("cabinet") << 5 << "4x12.png"
                                 << ":/images/cab/4x12_thumb.png";
        // Unlike a pedal, which keeps its whole name when there is no dot, a cabinet then gets an
        // empty path.
        QTest::newRow("cabinet without dot: no picture") << 5 << "4x12"
                                                         << "";
    }
    void entryPictures()
    {
        QFETCH(int, category);
        QFETCH(QString, thumb);
        QFETCH(QString, path);
        // Categories other than amplifier and cabinet take the pedal rule, as rows 4 and 9 do.
        const QString got = category == ZR_CATEGORY_AMPLIFIER ? ZRChooser::amplifierThumbPath(thumb)
            : category == ZR_CATEGORY_CABINET                 ? ZRChooser::cabinetThumbPath(thumb)
                                                              : ZRChooser::pedalThumbPath(thumb);
        QCOMPARE(got, path);
    }

    void pictureSizes()
    {
        QCOMPARE(ZRChooser::iconSize(ZR_CATEGORY_AMPLIFIER), QSize(334, 114));
        QCOMPARE(ZRChooser::iconSize(ZR_CATEGORY_CABINET), QSize(126, 126));
        QCOMPARE(ZRChooser::iconSize(ZR_CATEGORY_DELAY), QSize(80, 130));
    }
};

// Runs without a GUI application, so the functions tested here must not come to need pixmaps or
// widgets.
QTEST_GUILESS_MAIN(tst_ZRChooserPaths)
#include "tst_zrchooserpaths.moc"
