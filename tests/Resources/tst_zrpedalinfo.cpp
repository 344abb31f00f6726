// The shipped catalogue: it loads completely, its content is what the rest of the
// program expects of it, and every picture it names is in the built resource file.
#include "zrdatamanager.h"
#include "zrparaminfo.h"
#include "zrtestenv.h"

#include <QImage>
#include <QtTest>

namespace {
// The categories whose models need a foot switch and pedal pictures. Amplifiers (6) and cabinets
// (5) have checks of their own. A new effect category has to be added here, in all() and in the
// counts of loadsEveryCategory, or these tests pass it by.
const int kEffectCategories[] = { 2, 3, 4, 7, 8, 9, 10, 11, 15 };

// Two-position controls, whose range parametersAgreeWithTheDisplayRules holds to 0..1. "k-b2" is
// left out because it has three positions, 0..2.
bool isSwitchKnob(const QString& knobType)
{
    return knobType == QLatin1String("k-c1") || knobType == QLatin1String("k-b1") || knobType == QLatin1String("k-b3");
}

// Knob types drawn from fixed pictures rather than a film strip.
bool isFixedControl(const stParamData& param, const stAmpPedalData& model)
{
    // ENABLE counts by its key, whatever its knob type, and the volume pedal counts with all its
    // parameters. For these no film strip is looked up by knob type.
    return param.key == QLatin1String("ENABLE") || isSwitchKnob(param.knobType)
        || param.knobType == QLatin1String("k-b2")
        || (model.category == 7 && model.modelKey == QLatin1String("VOLUME"));
}

// Cuts at the first dot, not the last: "/a/b.c.png" gives "/a/b". A name without a dot comes back
// whole.
QString beforeDot(const QString& name)
{
    return name.section(QLatin1Char('.'), 0, 0);
}

// Returns the first match, or nullptr when the model lacks the key. The pointer leads into
// model.params, so it holds only while the model lives and its list stays unchanged.
const stParamData* findParam(const stAmpPedalData& model, const QString& key)
{
    // The loop has to go by reference: the address of a loop copy would be dead once the function
    // returns.
    for (const stParamData& p : model.params)
        if (p.key == key)
            return &p;
    return nullptr;
}
} // namespace

// Checks one catalogue that Qt Test has initTestCase load before the first test and
// cleanupTestCase delete after the last. The tests share it through m_pCatalogue and only look
// things up in it, so they do not depend on each other's order. Most walk over the models in
// loops, which an empty list would pass without a single check; the exact counts in
// loadsEveryCategory guard against that.
class tst_ZRPedalInfo : public QObject
{
    Q_OBJECT

    ZRDataManager* m_pCatalogue = nullptr;

    // Effects first, then amplifiers, then cabinets. Cabinets are included, so a test on faces or
    // knobs has to skip category 5 itself.
    QList<QSharedPointer<stAmpPedalData>> all() const
    {
        QList<QSharedPointer<stAmpPedalData>> models;
        for (int c : { 2, 3, 4, 7, 8, 9, 10, 11, 15, 6, 5 })
            models += m_pCatalogue->getModelList(c);
        return models;
    }

private slots:
    void initTestCase()
    {
        // The ":/" paths of the picture test can be found only once the resources are registered.
        QVERIFY(ZRTest::registerBuiltResources());
        ZRParamInfo::initializeParamValues();
        m_pCatalogue = ZRDataManager::getInstance();
        m_pCatalogue->readPedalInfoFromXML();
    }

    void cleanupTestCase()
    {
        // The static pointer is cleared along with the object, so that nobody who reads it later
        // reaches a deleted catalogue.
        delete ZRDataManager::m_pInstance;
        ZRDataManager::m_pInstance = nullptr;
    }

    void loadsEveryCategory()
    {
        // Pairs of category and exact number of models. Adding or removing a model in the
        // catalogue means changing its number here; a failure prints the category.
        const QList<QPair<int, int>> counts = { { 2, 4 }, { 3, 3 }, { 4, 5 }, { 7, 3 }, { 8, 15 }, { 9, 7 }, { 10, 4 },
            { 11, 3 }, { 15, 3 }, { 6, 6 }, { 5, 6 } };
        for (const auto& c : counts)
            QVERIFY2(m_pCatalogue->getModelList(c.first).size() == c.second, qPrintable(QString::number(c.first)));
    }

    void keysAndCabinetIdsAreUnique()
    {
        QSet<QString> keys;
        // One set of model keys spans all categories, so not even an amplifier and a cabinet may
        // share a key. The set of parameter keys starts anew for each model, since keys such as
        // ENABLE recur from model to model.
        for (const auto& m : all()) {
            QVERIFY2(!m->modelKey.isEmpty() && !keys.contains(m->modelKey), qPrintable(m->modelKey));
            keys.insert(m->modelKey);
            QSet<QString> paramKeys;
            for (const stParamData& p : m->params) {
                QVERIFY2(!paramKeys.contains(p.key), qPrintable(m->modelKey + QLatin1Char(' ') + p.key));
                paramKeys.insert(p.key);
            }
        }
        // Amplifiers name their cabinet by this id, so a duplicate would make the lookup
        // ambiguous.
        QSet<int> ids;
        for (const auto& cab : m_pCatalogue->getModelList(5)) {
            QVERIFY(!ids.contains(cab->id));
            ids.insert(cab->id);
        }
    }

    void effectsAndAmplifiersAreWiredAsTheProgramExpects()
    {
        for (int c : kEffectCategories) {
            for (const auto& m : m_pCatalogue->getModelList(c)) {
                QVERIFY2(findParam(*m, "ENABLE"), qPrintable(m->modelKey));
                QVERIFY2(m->switchWidth > 0 && !m->switchONImg.isEmpty() && !m->switchOFFImg.isEmpty(),
                    qPrintable(m->modelKey));
            }
        }
        for (const auto& amp : m_pCatalogue->getModelList(6)) {
            QVERIFY(findParam(*amp, "ENABLE"));
            // The value of CABINET is a cabinet's id and not a knob position, which is why it can
            // go straight into the search by index.
            const stParamData* cabinet = findParam(*amp, "CABINET");
            QVERIFY2(cabinet, qPrintable(amp->modelKey));
            stAmpPedalData byId;
            QVERIFY(m_pCatalogue->searchForCabinetWithIndex(cabinet->value, byId));
            // The search works on a copy, so the cabinet it fills in does not end up in the
            // catalogue's own model.
            QSharedPointer<stAmpPedalData> copy(new stAmpPedalData(*amp));
            QVERIFY2(m_pCatalogue->searchForCabinet(copy), qPrintable(amp->modelKey));
            QCOMPARE(copy->cabinetId, cabinet->value); // the default cabinet is the one it names
        }
        // The chain's fixed blocks.
        stAmpPedalData eq;
        bool isAmp = true;
        QVERIFY(m_pCatalogue->getPedalDataWithAddress("EQ", eq, isAmp));
        QCOMPARE(eq.category, 15);
        QStringList eqKeys;
        for (const stParamData& p : eq.params)
            eqKeys << p.key;
        // Sorted so that the order in the catalogue does not matter. The expected list must be in
        // sorted order too: a space comes before letters, so "HIGH BW" stands before "HIGHFREQ".
        eqKeys.sort();
        QCOMPARE(eqKeys,
            QStringList({ "ENABLE", "HIGH BW", "HIGHFREQ", "HIGHLEVL", "LOW BW", "LOW FREQ", "LOW LEVL", "MID BW",
                "MID FREQ", "MID LEVL" }));
        stAmpPedalData volume;
        QVERIFY(m_pCatalogue->getPedalDataWithAddress("VOLUME", volume, isAmp));
        QCOMPARE(volume.category, 7);
        QCOMPARE(volume.params.size(), 2);
        for (const auto& wah : m_pCatalogue->getModelList(2)) {
            QVERIFY(findParam(*wah, "WAH LEVL"));
            QVERIFY(findParam(*wah, "PEDAL"));
        }
    }

    // Each parameter's range and default agree with the display rules, and the
    // parameters that the faces update as switches or sliders are built as such.
    void parametersAgreeWithTheDisplayRules()
    {
        for (const auto& m : all()) {
            if (m->category == 5)
                continue;
            for (const stParamData& p : m->params) {
                const QString where = m->modelKey + QLatin1Char(' ') + p.key;
                QCOMPARE(p.minValue, 0);
                // The upper limit of CABINET follows the cabinet ids, not a display rule. Its
                // default is still held to its own range below.
                if (p.key != QLatin1String("CABINET")) {
                    QVERIFY2(
                        p.maxValue == ZRParamInfo::getMaxValue(m->category, p.key, m->modelKey), qPrintable(where));
                }
                QVERIFY2(p.value >= 0 && p.value <= p.maxValue, qPrintable(where));
                QVERIFY2(!ZRParamInfo::getValue(m->category, p.key, m->modelKey, p.value).isEmpty(), qPrintable(where));
                static const QStringList switchKeys = { "HARMONIC", "CHOVIB", "COLOR", "HP LP", "LOOSETIGHT" };
                // Holds in one direction only: these keys must have a switch knob, but a switch
                // knob may also belong to another key.
                if (switchKeys.contains(p.key))
                    QVERIFY2(isSwitchKnob(p.knobType), qPrintable(where));
                // Together with the next check this gives every bandwidth parameter three
                // settings: " BW" demands "k-b2", and "k-b2" demands a maximum of 2.
                if (p.key.endsWith(QLatin1String(" BW")))
                    QCOMPARE(p.knobType, QString("k-b2"));
                if (p.knobType == QLatin1String("k-b2"))
                    QCOMPARE(p.maxValue, 2);
                if (isSwitchKnob(p.knobType))
                    QCOMPARE(p.maxValue, 1);
            }
        }
    }

    // Every value-text, range and name rule is met by a real model.
    void everyRuleIsReachedByAModel_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("key");
        // An empty model stands for any model of the category. The texts are turned into QString
        // because QFETCH needs the exact type of the column. The row is named after its parts, for
        // example "15 EQ LOW BW".
        auto row = [](int c, const char* m, const char* k) {
            QTest::addRow("%d %s %s", c, m, k) << c << QString::fromLatin1(m) << QString::fromLatin1(k);
        };
        row(2, "", "WAH LEVL");
        row(4, "", "LOOSETIGHT");
        row(4, "", "HP LP");
        row(4, "AMPDRIVR", "GAIN");
        row(4, "", "OVERDRIV");
        for (const char* k : { "GAIN", "LEVEL", "BASS", "MID", "TREBLE" })
            row(6, "", k);
        for (const char* k : { "PREDELAY", "RVB LEVL", "LIVENESS" })
            row(10, "", k);
        for (const char* k : { "ATTEN", "THRESHLD" })
            row(11, "", k);
        for (const char* k :
            { "LOW LEVL", "MID LEVL", "HIGHLEVL", "LOW BW", "MID BW", "HIGH BW", "LOW FREQ", "MID FREQ", "HIGHFREQ" })
            row(15, "EQ", k);
        for (const char* k : { "WAVEFORM", "HARMONIC", "KEY", "SCALE", "CHOVIB", "BALANCE" })
            row(8, "", k);
        row(8, "EH PHASR", "COLOR");
        row(8, "MX PHASR", "INTENSTY");
        row(8, "PITCH", "SHIFT");
        row(8, "DETUNE", "SHIFT");
        row(8, "VELTRO", "AMOUNT");
        row(8, "HARMONY", "AMOUNT");
        row(8, "AUTO ZO", "RANGE");
        row(8, "ZO ZO", "RANGE");
        // Each model is named here, since with an empty name a single one of them would satisfy
        // the row for all.
        for (const char* m : { "VIBROPAN", "OPTOTREM", "VIBRATO" })
            row(8, m, "DEPTH");
        for (const char* m : { "TAPE", "MODULATE", "ECHOPLEX", "ANALOG", "DIGITAL", "PINGPONG", "DM DELAY" })
            row(9, m, "TIME");
        row(9, "DM DELAY", "REPEATS");
        for (const char* k : { "TAP DIV", "RATIO", "DLY LEVL", "REPEATS" })
            row(9, "", k);
    }

    void everyRuleIsReachedByAModel()
    {
        QFETCH(int, category);
        QFETCH(QString, model);
        QFETCH(QString, key);
        bool found = false;
        // One model that fits both name and key is enough. A rule whose model was renamed or lost
        // its parameter fails here.
        for (const auto& m : m_pCatalogue->getModelList(category))
            if ((model.isEmpty() || m->modelKey == model) && findParam(*m, key))
                found = true;
        QVERIFY(found);
    }

    // Controls stay on their face: pedals are 220 x 364 (wah and volume 148 x 364),
    // amplifiers 520 x 176 in catalogue units.
    void controlsLieOnTheFace()
    {
        for (const auto& m : all()) {
            if (m->category == 5)
                continue;
            const bool narrow = m->category == 2 || m->modelKey == QLatin1String("VOLUME");
            const QRect face = m->category == 6 ? QRect(0, 0, 520, 176) : QRect(0, 0, narrow ? 148 : 220, 364);
            // Both edges count as inside: on a face 148 wide, a switch 40 wide may start at x =
            // 108 at most, as it then ends at pixel 147.
            if (m->category != 6)
                QVERIFY2(face.contains(QRect(m->switchX, m->switchY, m->switchWidth, m->switchHeight)),
                    qPrintable(m->modelKey));
            QList<QRect> placed;
            for (const stParamData& p : m->params) {
                const QRect r(p.x, p.y, p.width, p.height);
                if (r.isEmpty())
                    continue; // parameters without a control of their own
                QVERIFY2(face.contains(r), qPrintable(m->modelKey + QLatin1Char(' ') + p.key));
                // Compared with the controls placed before it, so each pair is tested once.
                // Controls may touch: one at x = 0 with width 50 and one at x = 50 do not
                // intersect.
                for (const QRect& other : placed)
                    QVERIFY2(!other.intersects(r), qPrintable(m->modelKey + QLatin1Char(' ') + p.key));
                placed << r;
            }
        }
    }

    void everyPictureIsInTheResourceFile()
    {
        QStringList missing;
        // Collects instead of failing at once, so that one run names all missing pictures.
        auto need = [&missing](const QString& path) {
            if (!QFile::exists(path))
                missing << path;
        };
        for (const char* fixed : { ":/images/Filmstrips/k-01.png", ":/images/PedalBoard/Pedal/Add-new-pedal.png",
                 ":/images/Pedals/Empty-pedal.png", ":/images/Pedals/LED-red_ON.png", ":/images/Pedals/LED-red_OFF.png",
                 ":/images/Pedals/ToggleSwitch_Up.png", ":/images/Pedals/ToggleSwitch_Down.png",
                 ":/images/Filmstrips/k-b1_ON.png", ":/images/Filmstrips/k-b1_OFF.png",
                 ":/images/Filmstrips/RedSwitch_Left.png", ":/images/Filmstrips/RedSwitch_Right.png",
                 ":/images/Filmstrips/k-b2.png", ":/images/Filmstrips/k-b2_bg.png",
                 ":/images/Pedals/wah/4_Volume_handle.png", ":/images/Pedals/wah/4_Volume_bg.png",
                 ":/images/Pedals/wah/4_Volume_level.png", ":/images/Amp/UI_led-ON.png", ":/images/Amp/UI_led-OFF.png",
                 ":/images/Amp/Add-new-amplifier.png", ":/images/Amp/Amp_Footswitch.png",
                 ":/images/cab/cabinet_test.png", ":/images/cab/Add-new-Cabinet.png", ":/images/FootSwitch/fT_size.png",
                 ":/images/Library/Label_bg.png", ":/images/PedalBoard/Indicator.png",
                 ":/images/PedalBoard/Amp_Icon_SignalChain.png" })
            need(QString::fromLatin1(fixed));

        // A set, because many models share a strip and each image needs loading only once.
        QSet<QString> strips = { QStringLiteral(":/images/Filmstrips/k-01.png") };
        for (int c : kEffectCategories) {
            for (const auto& m : m_pCatalogue->getModelList(c)) {
                // No slash is added here, so the names of pedal and switch pictures must bring
                // their own; those of amplifiers and cabinets get theirs from the prefix.
                need(QStringLiteral(":/images/Pedals") + m->thumb);
                need(QStringLiteral(":/images/Pedals") + beforeDot(m->thumb) + QStringLiteral("_thumb.png"));
                need(QStringLiteral(":/images/Pedals") + m->switchONImg);
                need(QStringLiteral(":/images/Pedals") + m->switchOFFImg);
                for (const stParamData& p : m->params)
                    if (!isFixedControl(p, *m))
                        strips.insert(QStringLiteral(":/images/Filmstrips/") + p.knobType + QStringLiteral(".png"));
            }
        }
        for (const auto& amp : m_pCatalogue->getModelList(6)) {
            need(QStringLiteral(":/images/Amp/") + amp->thumb);
            // An amplifier's picture name carries its knob strip in brackets: "X_(k-02).png" leads
            // to "X_thumb.png" and to the strip "k-02". Without a bracket the strip is empty and
            // the check below fails.
            need(QStringLiteral(":/images/Amp/") + amp->thumb.section('(', 0, 0) + QStringLiteral("thumb.png"));
            const QString strip = amp->thumb.section('(', 1).section(')', 0, 0);
            QVERIFY2(!strip.isEmpty(), qPrintable(amp->thumb));
            strips.insert(QStringLiteral(":/images/Filmstrips/") + strip + QStringLiteral(".png"));
        }
        for (const auto& cab : m_pCatalogue->getModelList(5)) {
            need(QStringLiteral(":/images/cab/") + cab->thumb);
            need(QStringLiteral(":/images/cab/") + beforeDot(cab->thumb) + QStringLiteral("_thumb.png"));
        }
        for (const QString& strip : strips) {
            need(strip);
            // 99 square frames stacked top to bottom, as the models say (typeIsVertical).
            const QImage image(strip);
            // A missing strip loads as a null image and is already on the list, so its size is not
            // judged. A strip 60 wide must be 5940 high.
            if (!image.isNull())
                QVERIFY2(image.height() == 99 * image.width(), qPrintable(strip));
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
        for (const auto& m : all())
            QVERIFY2(m->category == 5 || m->typeIsVertical != 0, qPrintable(m->modelKey));
    }
};

// QImage, unlike QPixmap, works without a GUI application, so this test needs no display.
QTEST_GUILESS_MAIN(tst_ZRPedalInfo)
#include "tst_zrpedalinfo.moc"
