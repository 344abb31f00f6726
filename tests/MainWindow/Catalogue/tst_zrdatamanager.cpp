// The catalogue loader on small crafted documents, and its lookups.
#include "zrdatamanager.h"

#include <QtTest>

namespace {
// Wraps effect categories into a complete document.
QByteArray doc(
    const QByteArray& effects, const QByteArray& cabinets = QByteArray(), const QByteArray& amplifiers = QByteArray())
{
    // The version test below replaces the text from the root's version up to "<Eff", so the root
    // tag and Effects must stay adjacent here. The XML declaration also says 1.0 but is followed
    // by a question mark, so those replacements pass it by.
    return "<?xml version=\"1.0\"?>\n<ZRPedal version=\"1.0\"><Effects>" + effects + "</Effects><Cabinets>" + cabinets
        + "</Cabinets><Amplifiers>" + amplifiers + "</Amplifiers></ZRPedal>";
}

// Builds one model element with a single ENABLE parameter unless others are given. Nothing is
// escaped here or in the helpers below, so keys and types must be plain XML text.
QByteArray model(const char* element, const char* key, const QByteArray& params = "<Param address=\"ENABLE\"/>")
{
    return QByteArray("<") + element + " address=\"" + key + "\"><Params>" + params + "</Params></" + element + ">";
}

// The type attribute and the element name inside the category are set separately, which lets a
// test make them disagree.
QByteArray category(const char* type, const QByteArray& content)
{
    return QByteArray("<Category type=\"") + type + "\">" + content + "</Category>";
}

QByteArray sub(const QByteArray& models)
{
    return "<SubCategory>" + models + "</SubCategory>";
}

// Keeps the order of the list, so comparing the result checks the reading order as well as the
// contents.
QStringList keys(const ZRModelList& list)
{
    QStringList out;
    for (const auto& m : list)
        out << m->modelKey;
    return out;
}

const int kAllCategories[] = { 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15 };

// Sums the eleven category lists only; a model filed under another number would not be counted.
int total(const ZRDataManager& dm)
{
    int n = 0;
    for (int c : kAllCategories)
        n += dm.getModelList(c).size();
    return n;
}
} // namespace

// Each test writes a small document to a file, loads it into a ZRDataManager of its own and
// inspects the lists or lookups. Only the temporary directory and the file counter are shared, so
// no slot relies on models loaded by another.
class tst_ZRDataManager : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Raised before each use, giving cat1.xml, cat2.xml and so on, so that a later load never
    // reuses the file of an earlier one.
    int m_count = 0;

    // Loads `xml` into `dm` through a file, as the program does.
    void load(ZRDataManager& dm, const QByteArray& xml)
    {
        const QString path = m_dir.filePath(QStringLiteral("cat%1.xml").arg(++m_count));
        QFile f(path);
        // A failure here returns from load() only, not from the calling slot, which then goes on
        // with an empty catalogue and fails its own comparisons.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(xml);
        // Closing flushes the buffered text to disk before the loader opens the same path.
        f.close();
        dm.readPedalInfoFromXML(path);
    }

private slots:
    void rootAndVersionGateTheWholeDocument_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<int>("models");
        const QByteArray wah = category("Wah", sub(model("Wah", "W1")));
        QTest::newRow("1.0") << doc(wah) << 1;
        QTest::newRow("empty sections") << doc(QByteArray()) << 0;
        // The version is matched as text: "1.00" is the same number as "1.0" and is still refused.
        QTest::newRow("1.00") << QByteArray(doc(wah)).replace("\"1.0\"><Eff", "\"1.00\"><Eff") << 0;
        QTest::newRow("1.1") << QByteArray(doc(wah)).replace("\"1.0\"><Eff", "\"1.1\"><Eff") << 0;
        QTest::newRow("no version") << QByteArray(doc(wah)).replace(" version=\"1.0\"><Eff", "><Eff") << 0;
        // replace() changes every occurrence, the start and the end tag alike, so the document
        // stays well formed and is refused for its root name, not for a syntax error.
        QTest::newRow("other root") << QByteArray(doc(wah)).replace("ZRPedal", "ZRPedals") << 0;
        QTest::newRow("not xml") << QByteArray("ZRPedal version=1.0") << 0;
        QTest::newRow("empty file") << QByteArray() << 0;
    }

    void rootAndVersionGateTheWholeDocument()
    {
        QFETCH(QByteArray, xml);
        QFETCH(int, models);
        ZRDataManager dm;
        load(dm, xml);
        QCOMPARE(total(dm), models);
    }

    void missingFileLoadsNothing()
    {
        ZRDataManager dm;
        // The file is never created; the loader must cope with that and leave all lists empty.
        dm.readPedalInfoFromXML(m_dir.filePath(QStringLiteral("absent.xml")));
        QCOMPARE(total(dm), 0);
    }

    void everyCategoryLandsInItsList()
    {
        QByteArray effects;
        const char* types[] = { "Wah", "Compressor", "Distortion", "Delay", "Reverb", "Other", "Gate", "EQ" };
        // Each model is named after its type with a 1 added, such as "Wah1", so a model in the
        // wrong list shows where it came from.
        for (const char* t : types)
            effects += category(t, sub(model(t, (QByteArray(t) + "1").constData())));
        // The model element is called "Anything" because Mod takes models of any element name; the
        // category type alone decides the list.
        effects += category("Mod", sub(model("Anything", "Mod1")));
        ZRDataManager dm;
        load(dm,
            doc(effects, category("Cabinet", sub("<Cab address=\"Cab1\" id=\"3\"/>")),
                category("Amp", sub(model("Amp", "Amp1")))));
        const QList<QPair<int, QString>> expected
            = { { 2, "Wah1" }, { 3, "Compressor1" }, { 4, "Distortion1" }, { 9, "Delay1" }, { 10, "Reverb1" },
                  { 7, "Other1" }, { 11, "Gate1" }, { 15, "EQ1" }, { 8, "Mod1" }, { 5, "Cab1" }, { 6, "Amp1" } };
        for (const auto& e : expected) {
            const ZRModelList list = dm.getModelList(e.first);
            QCOMPARE(keys(list), QStringList { e.second });
            QCOMPARE(list.first()->category, e.first);
            // The component id and position are unset in a catalogue record; the merge test below
            // sets them on a chain block instead.
            QVERIFY(list.first()->componentId.isEmpty());
            QCOMPARE(list.first()->position, -1);
        }
        // Asking for a category number that has no list must give an empty list.
        QCOMPARE(dm.getModelList(12).size(), 0);
        QCOMPARE(dm.getModelList(14).size(), 0);
    }

    void categoryShapes()
    {
        const QByteArray effects = category("Flanger", sub(model("Flanger", "X1"))) // unknown type
            + category("Delay", sub(model("Delay", "D1")) + sub(model("Delay", "D2"))) // first only
            + category("Mod", sub(model("A", "M1") + model("B", "M2")) + sub(model("C", "M3"))) // all
            + category("Reverb", model("Reverb", "R0") + sub(model("Reverb", "R1"))) // no SubCategory first
            + category("Gate", sub(model("Gate", "G1")));
        // A category of type Cabinet inside the Amplifiers section must be ignored, so AX appears
        // in neither the amplifier nor the cabinet list, and the Amp category after it is still
        // read.
        const QByteArray amps = category("Amp", sub(model("Head", "A1"))) + category("Cabinet", sub(model("Amp", "AX")))
            + category("Amp", sub(model("Combo", "A2")));
        // The two cabinets have different element names, and one has content, to show that neither
        // matters for reading their attributes.
        const QByteArray cabs = category("Cabinet",
            sub("<Box address=\"C1\" id=\"1\"/><Any address=\"C2\" id=\"2\">"
                "<Params><Param address=\"X\"/></Params></Any>"));
        ZRDataManager dm;
        load(dm, doc(effects, cabs, amps));
        // Delay stops after its first SubCategory, so D2 is left out, while Mod goes through all
        // of them and collects M1 to M3.
        QCOMPARE(keys(dm.getModelList(9)), QStringList({ "D1" }));
        QCOMPARE(keys(dm.getModelList(8)), QStringList({ "M1", "M2", "M3" }));
        // The first child is a model instead of a SubCategory, so the category yields nothing, not
        // even R1 from the SubCategory that follows. The Gate category after it must still load.
        QCOMPARE(keys(dm.getModelList(10)), QStringList());
        QCOMPARE(keys(dm.getModelList(11)), QStringList({ "G1" }));
        QCOMPARE(keys(dm.getModelList(6)), QStringList({ "A1", "A2" }));
        QCOMPARE(keys(dm.getModelList(5)), QStringList({ "C1", "C2" }));
        QVERIFY(dm.getModelList(5).at(1)->params.isEmpty()); // a cabinet's content is passed over
    }

    void attributesAndParameters()
    {
        // Each known attribute gets a distinct value where its type allows, so that mixed-up
        // fields show. Unknown attributes on the model and on the Switch must be passed over.
        const QByteArray wah
            = "<Wah address=\"CW\" id=\"7\" name=\"3\" displayName=\"Classic\" thumb=\"/W.png\" typeIsVertical=\"1\""
              " knobType=\"k-01\" cabType=\"CAB\" unknown=\"x\">"
              "<Switch x=\"1\" y=\"2\" width=\"3\" height=\"4\" switchType=\"Normal\" switchONImg=\"/on.png\""
              " switchOFFImg=\"/off.png\" other=\"9\"/>"
              "<Params>"
              "<Param address=\"ENABLE\" name=\"0\" value=\"1\" minValue=\"0\" maxValue=\"1\" interval=\"1\" x=\"10\""
              " y=\"11\" width=\"12\" height=\"13\" knobType=\"k-sw\" ParamType=\"Switch\" Unit=\"u\"/>"
              "<Param address=\"PEDAL\" value=\"fifty\"/>"
              "<Param address=\"WAH LEVL\" value=\"6x\" maxValue=\"18\"/>"
              "</Params></Wah>";
        // The cabType and knobType attributes stand in the opposite order to the wah model's, to
        // test that their position decides which one is kept.
        const QByteArray amp = "<Amp address=\"A\" cabType=\"C1\" knobType=\"k-amp\"><Params/></Amp>";
        ZRDataManager dm;
        load(dm, doc(category("Wah", sub(wah)), QByteArray(), category("Amp", sub(amp))));
        // value(0) gives a null pointer for an empty list where at(0) would assert, and the check
        // below then ends the test.
        const auto w = dm.getModelList(2).value(0);
        QVERIFY(w);
        QCOMPARE(w->modelKey, QString("CW"));
        QCOMPARE(w->id, 7);
        QCOMPARE(w->name, 3);
        QCOMPARE(w->displayName, QString("Classic"));
        QCOMPARE(w->thumb, QString("/W.png"));
        QCOMPARE(w->typeIsVertical, 1);
        QCOMPARE(w->knobType, QString("CAB")); // the later of knobType and cabType wins
        // Here knobType comes last and therefore replaces "C1".
        QCOMPARE(dm.getModelList(6).value(0)->knobType, QString("k-amp"));
        QCOMPARE(w->switchX, 1);
        QCOMPARE(w->switchY, 2);
        QCOMPARE(w->switchWidth, 3);
        QCOMPARE(w->switchHeight, 4);
        QCOMPARE(w->switchType, QString("Normal"));
        QCOMPARE(w->switchONImg, QString("/on.png"));
        QCOMPARE(w->switchOFFImg, QString("/off.png"));
        QCOMPARE(w->params.size(), 3);
        const stParamData& e = w->params.at(0);
        QCOMPARE(e.key, QString("ENABLE"));
        QCOMPARE(e.name, 0);
        QCOMPARE(e.value, 1);
        QCOMPARE(e.minValue, 0);
        QCOMPARE(e.maxValue, 1);
        QCOMPARE(e.interval, 1);
        QCOMPARE(e.x, 10);
        QCOMPARE(e.y, 11);
        QCOMPARE(e.width, 12);
        QCOMPARE(e.height, 13);
        QCOMPARE(e.knobType, QString("k-sw"));
        QCOMPARE(e.ParamType, QString("Switch"));
        QCOMPARE(e.Unit, QString("u"));
        // The full address is not part of the catalogue; a chain block brings its own.
        QVERIFY(e.fullAddress.isEmpty());
        QCOMPARE(w->params.at(1).key, QString("PEDAL"));
        QCOMPARE(w->params.at(1).value, 0); // no decimal number
        // An absent attribute keeps the record's default of -1, whereas text that is no number
        // gives 0, so the two cases can be told apart.
        QCOMPARE(w->params.at(1).minValue, -1); // absent
        QCOMPARE(w->params.at(2).key, QString("WAH LEVL"));
        // The number must fill the whole attribute: "6x" is not read as 6 but gives 0.
        QCOMPARE(w->params.at(2).value, 0);
        QCOMPARE(w->params.at(2).maxValue, 18);
    }

    void switchAfterParamsIsNotRead()
    {
        // The Switch is expected before Params. Placed after it, its values are dropped and
        // switchX stays at -1 instead of 5, yet the model's parameters and the following G2 must
        // be unaffected.
        const QByteArray m = "<Gate address=\"G\"><Params><Param address=\"ENABLE\"/></Params>"
                             "<Switch x=\"5\" y=\"5\" width=\"5\" height=\"5\"/></Gate>";
        ZRDataManager dm;
        load(dm, doc(category("Gate", sub(m + model("Gate", "G2")))));
        QCOMPARE(keys(dm.getModelList(11)), QStringList({ "G", "G2" }));
        QCOMPARE(dm.getModelList(11).first()->switchX, -1);
        QCOMPARE(dm.getModelList(11).first()->params.size(), 1);
    }

    // A syntax error or a child element inside Switch or Param stops the load;
    // what was read so far stays, the model being read included.
    void brokenContentKeepsWhatWasRead()
    {
        {
            // The Switch and ENABLE come before the fault, which is the child inside ATTEN. LATE,
            // the model G3 and the EQ category come after it and must all be missing.
            const QByteArray bad = "<Gate address=\"G2\"><Switch x=\"4\"/><Params><Param address=\"ENABLE\"/>"
                                   "<Param address=\"ATTEN\"><Oops/></Param><Param address=\"LATE\"/></Params></Gate>";
            ZRDataManager dm;
            load(dm,
                doc(category("Gate", sub(model("Gate", "G1") + bad + model("Gate", "G3")))
                    + category("EQ", sub(model("EQ", "EQ")))));
            QCOMPARE(keys(dm.getModelList(11)), QStringList({ "G1", "G2" }));
            const auto g2 = dm.getModelList(11).at(1);
            QCOMPARE(g2->switchX, 4);
            QCOMPARE(g2->params.size(), 2);
            // ATTEN itself is kept, because its attributes were taken before the child was met.
            QCOMPARE(g2->params.at(1).key, QString("ATTEN"));
            QVERIFY(dm.getModelList(15).isEmpty());
        }
        {
            // Here the fault lies inside the Switch: its x is already read, but the load stops
            // before Params, so M2 stays in the list without parameters and M3 is never read.
            const QByteArray bad = "<Mod address=\"M2\"><Switch x=\"4\"><Led/></Switch><Params>"
                                   "<Param address=\"ENABLE\"/></Params></Mod>";
            ZRDataManager dm;
            load(dm, doc(category("Mod", sub(model("Mod", "M1") + bad + model("Mod", "M3")))));
            QCOMPARE(keys(dm.getModelList(8)), QStringList({ "M1", "M2" }));
            QCOMPARE(dm.getModelList(8).at(1)->switchX, 4);
            QVERIFY(dm.getModelList(8).at(1)->params.isEmpty());
        }
        {
            ZRDataManager dm;
            // The last Param tag is never closed, so the parser meets a syntax error in the middle
            // of W2; both models must still be in the list.
            load(dm,
                doc(category("Wah", sub(model("Wah", "W1") + "<Wah address=\"W2\"><Params><Param address=\"A\"/"))));
            QCOMPARE(keys(dm.getModelList(2)), QStringList({ "W1", "W2" }));
        }
    }

    // Shapes outside the catalogue's rules neither crash nor swallow what follows.
    void oddShapesDoNotDerailTheRest()
    {
        const QByteArray effects = category("Wah", QByteArray()) // no children
            + category("Compressor", sub(model("Compressor", "C1") + "<Note/>" + model("Compressor", "C2")))
            + category("Distortion",
                sub("<Distortion address=\"D1\"><Switch x=\"1\"/></Distortion>" // no Params
                    + model("Distortion", "D2")))
            + category("Delay",
                sub("<Delay address=\"Y1\"><Params><Param address=\"A\"/><Knob/>"
                    "<Param address=\"B\"/></Params></Delay>"
                    + model("Delay", "Y2")))
            + category("Mod", model("Mod", "LOOSE") + sub("<Mod address=\"M1\"/>" + model("Mod", "M2")))
            + category("Reverb",
                sub("<Reverb address=\"R1\"><Face><Params><Param address=\"ENABLE\"/></Params>"
                    "</Face></Reverb>"
                    + model("Reverb", "R2")));
        ZRDataManager dm;
        // Effects sits inside an unknown Wrapper, an unknown Notes element comes before it and
        // there is no Cabinets section; both remaining sections must still be found.
        load(dm,
            "<ZRPedal version=\"1.0\"><Notes/><Wrapper><Effects>" + effects + "</Effects></Wrapper><Amplifiers>"
                + category("Amp", sub(model("Amp", "A1"))) + "</Amplifiers></ZRPedal>");
        QCOMPARE(keys(dm.getModelList(2)), QStringList());
        // The unknown Note between the models is skipped without ending the SubCategory.
        QCOMPARE(keys(dm.getModelList(3)), QStringList({ "C1", "C2" }));
        QCOMPARE(keys(dm.getModelList(4)), QStringList({ "D1", "D2" }));
        QCOMPARE(dm.getModelList(4).first()->switchX, 1);
        QCOMPARE(keys(dm.getModelList(9)), QStringList({ "Y1", "Y2" }));
        // The unknown Knob ends the reading of Y1's parameters, so B is missing. Unlike a child
        // inside a Param it does not stop the load, and Y2 follows normally.
        QCOMPARE(dm.getModelList(9).first()->params.size(), 1);
        // A loose model ahead of the SubCategory costs Mod only that model, while in Reverb it
        // hides the whole category. M1 has no content at all and still counts.
        QCOMPARE(keys(dm.getModelList(8)), QStringList({ "M1", "M2" }));
        // A Params inside an element of another name is read as the model's own.
        QCOMPARE(keys(dm.getModelList(10)), QStringList({ "R1", "R2" }));
        QCOMPARE(dm.getModelList(10).first()->params.size(), 1);
        QCOMPARE(keys(dm.getModelList(6)), QStringList({ "A1" }));
    }

    void lookupsFollowTheSearchOrder()
    {
        // The same keys are placed in several categories on purpose: SHARED in Mod and Other, BOTH
        // in Mod, Gate and Amp. The answers then reveal the order of the search, which is not that
        // of the document.
        const QByteArray effects = category("Mod", sub(model("Mod", "SHARED") + model("Mod", "BOTH")))
            + category("Other", sub(model("Other", "SHARED", "<Param address=\"FROM OTHER\"/>")))
            + category("Gate", sub(model("Gate", "BOTH", "<Param address=\"FROM GATE\"/>")));
        const QByteArray cabs = category("Cabinet",
            sub("<C address=\"CAB A\" id=\"4\" name=\"1\" displayName=\"A\""
                " thumb=\"a.png\" knobType=\"kt\"/>"
                "<C address=\"CAB B\" id=\"4\" displayName=\"B\"/>"));
        const QByteArray amps = category("Amp", sub(model("Amp", "BOTH") + model("Amp", "AMP")));
        ZRDataManager dm;
        load(dm, doc(effects, cabs, amps));

        stAmpPedalData target;
        // Preset to true so that the check for false proves that the lookup wrote to it.
        bool isAmp = true;
        QVERIFY(dm.getPedalDataWithAddress("SHARED", target, isAmp));
        QVERIFY(!isAmp);
        QCOMPARE(target.category, 7);
        // The parameter name shows that the whole record came from Other, not just its category
        // number.
        QCOMPARE(target.params.value(0).key, QString("FROM OTHER"));

        stAmpPedalData both;
        QVERIFY(dm.getPedalDataWithAddress("BOTH", both, isAmp));
        QVERIFY(!isAmp);
        // Gate is searched before both Mod and the amplifiers, so BOTH gives 11 and not 8 or 6.
        QCOMPARE(both.category, 11);

        stAmpPedalData amp;
        QVERIFY(dm.getPedalDataWithAddress("AMP", amp, isAmp));
        QVERIFY(isAmp);
        QCOMPARE(amp.category, 6);

        stAmpPedalData cab;
        QVERIFY(dm.getPedalDataWithAddress("CAB A", cab, isAmp));
        QVERIFY(!isAmp);
        QCOMPARE(cab.category, 5);

        stAmpPedalData miss;
        miss.displayName = QStringLiteral("kept");
        isAmp = true;
        // Keys are case-sensitive, so "shared" does not match "SHARED". A miss still sets the
        // amplifier flag to false but leaves the caller's record untouched.
        QVERIFY(!dm.getPedalDataWithAddress("shared", miss, isAmp));
        QVERIFY(!isAmp);
        QCOMPARE(miss.displayName, QString("kept"));
        QCOMPARE(miss.category, int(ZR_CATEGORY_NONE));

        // Cabinets by number: the first of two with one id answers.
        stAmpPedalData byIndex;
        byIndex.position = 3;
        QVERIFY(dm.searchForCabinetWithIndex(4, byIndex));
        QCOMPARE(byIndex.modelKey, QString("CAB A"));
        QCOMPARE(byIndex.category, 5);
        QCOMPARE(byIndex.name, 1);
        QCOMPARE(byIndex.thumb, QString("a.png"));
        QCOMPARE(byIndex.knobType, QString("kt"));
        // The position belongs to the caller's record and survives the copying of the cabinet's
        // data.
        QCOMPARE(byIndex.position, 3);
        // A failed search keeps the record as the last successful one left it.
        QVERIFY(!dm.searchForCabinetWithIndex(5, byIndex));
        QCOMPARE(byIndex.modelKey, QString("CAB A"));

        stAmpPedalData withCab;
        // The cabinet is written to the amplifier's own cabinet fields: the key comes from its
        // address, the name from its displayName.
        QVERIFY(dm.updateAmpDataWithCabinetInfo(4, withCab));
        QCOMPARE(withCab.cabinetId, 4);
        QCOMPARE(withCab.cabinetKey, QString("CAB A"));
        QCOMPARE(withCab.cabinetName, QString("A"));
        QCOMPARE(withCab.cabinetThumb, QString("a.png"));
        QVERIFY(!dm.updateAmpDataWithCabinetInfo(9, withCab));
        QCOMPARE(withCab.cabinetId, 4);

        QSharedPointer<stAmpPedalData> head(new stAmpPedalData);
        // The head names its cabinet in knobType, where the loader also stores cabType. The search
        // goes by key, so it finds CAB B although CAB A has the same number.
        head->knobType = QStringLiteral("CAB B");
        QVERIFY(dm.searchForCabinet(head));
        QCOMPARE(head->cabinetName, QString("B"));
        head->knobType = QStringLiteral("NONE");
        QVERIFY(!dm.searchForCabinet(head));
        QCOMPARE(head->cabinetName, QString("B"));
        // A null pointer must be answered with false and not dereferenced.
        QVERIFY(!dm.searchForCabinet(QSharedPointer<stAmpPedalData>()));
    }

    // A chain block keeps its own parameters and values; a new record gets the catalogue's.
    void modelLookupMergesParameters()
    {
        const QByteArray params = "<Param address=\"ENABLE\" value=\"0\" maxValue=\"1\" x=\"5\" knobType=\"k-sw\"/>"
                                  "<Param address=\"PEDAL\" value=\"10\" maxValue=\"99\" width=\"44\"/>"
                                  "<Param address=\"WAH LEVL\" value=\"6\" maxValue=\"18\"/>";
        ZRDataManager dm;
        load(dm, doc(category("Wah", sub(model("Wah", "CW", params)))));

        stAmpPedalData block;
        // Fields that describe a place in the chain are filled in first, to see which of them the
        // lookup keeps.
        block.componentId = QStringLiteral("wah.CW");
        block.devicePath = QStringLiteral("preset/fxc/2");
        block.position = 2;
        block.cabinetName = QStringLiteral("old cab");
        block.cabinetId = 7;
        block.footSwitchMask = 1;
        block.isLinked = true;
        // ENABLE and PEDAL are known to the catalogue and EXTRA is not, while the catalogue's WAH
        // LEVL is left out of the block, so both kinds of mismatch are covered.
        const char* keys[] = { "ENABLE", "PEDAL", "EXTRA" };
        const int values[] = { 1, 50, 3 };
        for (int i = 0; i < 3; ++i) {
            stParamData p;
            p.key = QLatin1String(keys[i]);
            p.value = values[i];
            p.fullAddress = QStringLiteral("preset/fxc/2/fx/") + p.key;
            block.params << p;
        }
        bool isAmp = false;
        QVERIFY(dm.getPedalDataWithAddress("CW", block, isAmp));
        QCOMPARE(block.category, 2);
        QCOMPARE(block.componentId, QString("wah.CW"));
        QCOMPARE(block.devicePath, QString("preset/fxc/2"));
        QCOMPARE(block.position, 2);
        QCOMPARE(block.footSwitchMask, 1);
        QVERIFY(block.isLinked);
        // The old cabinet name is cleared but the cabinet number is kept, so after the lookup the
        // number alone says which cabinet belongs to the block.
        QVERIFY(block.cabinetName.isEmpty());
        QCOMPARE(block.cabinetId, 7);
        // The block's own list decides which parameters exist: WAH LEVL is not added and EXTRA is
        // not removed.
        QCOMPARE(block.params.size(), 3);
        QCOMPARE(block.params.at(0).value, 1);
        QCOMPARE(block.params.at(0).x, 5);
        QCOMPARE(block.params.at(0).knobType, QString("k-sw"));
        QCOMPARE(block.params.at(0).fullAddress, QString("preset/fxc/2/fx/ENABLE"));
        // PEDAL keeps the block's value 50 over the catalogue's 10, and takes width 44 and limit
        // 99 from the catalogue.
        QCOMPARE(block.params.at(1).value, 50);
        QCOMPARE(block.params.at(1).width, 44);
        QCOMPARE(block.params.at(1).maxValue, 99);
        QCOMPARE(block.params.at(2).key, QString("EXTRA"));
        // No catalogue entry matches EXTRA, so its limit stays unset at -1.
        QCOMPARE(block.params.at(2).maxValue, -1);

        stAmpPedalData fresh;
        QVERIFY(dm.getPedalDataWithAddress("CW", fresh, isAmp));
        // An empty parameter list is filled with all three catalogue entries and their values, so
        // whether the record already has parameters decides between merging and copying.
        QCOMPARE(fresh.params.size(), 3);
        QCOMPARE(fresh.params.at(2).key, QString("WAH LEVL"));
        QCOMPARE(fresh.params.at(0).value, 0);
        QVERIFY(fresh.params.at(1).fullAddress.isEmpty());
        // The caller's copy is its own: the catalogue's record is untouched.
        fresh.params[1].value = 77;
        QCOMPARE(dm.getModelList(2).first()->params.at(1).value, 10);
    }

    void singletonLifecycle()
    {
        // This holds only while nothing earlier in the process has called getInstance(); the other
        // tests use local objects for that reason to hold.
        QVERIFY(!ZRDataManager::m_pInstance);
        ZRDataManager* first = ZRDataManager::getInstance();
        QCOMPARE(ZRDataManager::getInstance(), first);
        QCOMPARE(ZRDataManager::m_pInstance, first);
        delete ZRDataManager::m_pInstance;
        // delete does not change the pointer, so it is cleared by hand; otherwise it would go on
        // pointing at the destroyed object.
        ZRDataManager::m_pInstance = nullptr;
    }
};

QTEST_GUILESS_MAIN(tst_ZRDataManager)
#include "tst_zrdatamanager.moc"
