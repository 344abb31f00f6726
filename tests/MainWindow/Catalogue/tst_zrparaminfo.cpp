// Value texts, raw maxima and display names of the parameters.
#include "zrparaminfo.h"

#include <QtTest>

#include <limits>

// Checks the static lookups that turn a parameter's raw integer into display text, give its raw
// range and name it for the screen. A rule is picked by category number, key and, for some keys,
// model. Texts, maxima and names are tested in pairs: a _data slot fills rows, and the slot of the
// same name runs once per row and compares one call with the expected result. The text tables are
// shared static maps that have to be filled before any lookup. A further test ties texts and
// maxima together by checking that a stated maximum is the last row of its table.
class tst_ZRParamInfo : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs this slot ahead of the others, and the maps are static, so one fill serves the
    // whole run. Without it the table lookups would find empty maps, and lastKey() in
    // maximaMatchTheirTables would have no key to return.
    void initTestCase() { ZRParamInfo::initializeParamValues(); }

    void tablesHaveTheirRows()
    {
        // The size follows from the dB span: wah raw 0 to 18 stands for -6 to 12 dB in steps of
        // one, 19 rows with both ends counted. The EQ table starts lower, at -12 dB, and has 0 dB
        // at row 12 of its 25.
        QCOMPARE(ZRParamInfo::m_mapOfWahLevelValues.size(), 19);
        QCOMPARE(ZRParamInfo::m_mapOfEQLevelValues.size(), 25);
        QCOMPARE(ZRParamInfo::m_mapOfVeltroAmountValues.size(), 16);
        QCOMPARE(ZRParamInfo::m_mapOfHarmonyAmountValues.size(), 14);
        QCOMPARE(ZRParamInfo::m_mapOfHarmonyKeyValues.size(), 12);
        // The level tables share their texts: wah row 0 and EQ row 6 are both -6 dB.
        QCOMPARE(ZRParamInfo::m_mapOfWahLevelValues.value(0), ZRParamInfo::m_mapOfEQLevelValues.value(6));
        // A second fill leaves the same contents.
        const QMap<int, QString> before = ZRParamInfo::m_mapOfDelayTapDivValues;
        ZRParamInfo::initializeParamValues();
        QCOMPARE(ZRParamInfo::m_mapOfDelayTapDivValues, before);
    }

    void eqFrequencyAnchors()
    {
        // Pairs of table index and frequency in Hz. Several are band edges of the EQ rules: LOW
        // FREQ covers 0 to 37, MID FREQ starts at 28 and ends at 73, HIGHFREQ starts at 61 and
        // ends at 85. Shifting the table by one entry would change the texts of all three bands.
        const QList<QPair<int, int>> anchors = { { 0, 60 }, { 9, 100 }, { 28, 300 }, { 37, 500 }, { 49, 1000 },
            { 61, 2000 }, { 73, 4000 }, { 85, 8000 }, { 89, 10000 } };
        for (const auto& anchor : anchors)
            QCOMPARE(EqFreqTbl[anchor.first], anchor.second);
        // Strict growth catches a doubled or swapped entry between the anchors. The index is the
        // message, so a failure names the place.
        for (int i = 1; i < kEqFreqTblSize; ++i)
            QVERIFY2(EqFreqTbl[i] > EqFreqTbl[i - 1], qPrintable(QString::number(i)));
    }

    void valueTexts_data()
    {
        // Names and types must agree with the QFETCH lines in valueTexts, and their order with the
        // << chain below. QtTest checks this while the test runs, not when it is built.
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        auto row = [](const char* name, int c, const char* k, const char* m, int v, const QString& t) {
            QTest::newRow(name) << c << QString::fromLatin1(k) << QString::fromLatin1(m) << v << t;
        };
        // ENABLE is decided before the category, even for categories without rules.
        row("enable off", 4, "ENABLE", "", 0, "BYPASS");
        row("enable on", 4, "ENABLE", "", 1, "ON");
        row("enable other", 2, "ENABLE", "", 7, "ON");
        row("enable cabinet", 5, "ENABLE", "", 0, "BYPASS");
        row("enable 99", 99, "ENABLE", "", 1, "ON");
        // Keys are matched with case. In lower case the key misses the ENABLE rule, and category 2
        // then answers with the plain number.
        row("enable lower case", 2, "enable", "", 0, "0");
        row("cabinet", 5, "CABINET", "", 3, "-1");
        row("cat 1", 1, "GAIN", "", 3, "-1");
        row("cat 12", 12, "GAIN", "", 3, "-1");
        row("cat 14", 14, "GAIN", "", 3, "-1");
        row("enable lower case no rules", 14, "enable", "", 0, "-1");
        row("wah level 0", 2, "WAH LEVL", "", 0, "-6 dB");
        row("wah level 6", 2, "WAH LEVL", "", 6, "0 dB");
        row("wah level 18", 2, "WAH LEVL", "", 18, "12 dB");
        // A raw value without a row in the map gives an empty text, above the last row and below 0
        // alike. The frequency rules further down differ: they fall back to the number.
        row("wah level 19", 2, "WAH LEVL", "", 19, "");
        row("wah level -1", 2, "WAH LEVL", "", -1, "");
        row("wah level lower", 2, "wah levl", "", 6, "6");
        row("wah other", 2, "LEVEL", "", 50, "50");
        row("compressor", 3, "SUSTAIN", "", 40, "40");
        row("volume", 7, "VOLUME", "", 99, "99");
        row("gate", 11, "THRESHLD", "", 40, "40");
        row("fuzz tight", 4, "LOOSETIGHT", "", 1, "TIGHT");
        row("anxiety hp", 4, "HP LP", "", 0, "HP");
        row("anxiety 2", 4, "HP LP", "", 2, "");
        // The amp tone keys show raw / 10 + 1: 5 gives 1.5, 45 gives 5.5 and 90 gives 10. GAIN in
        // the same category is not scaled.
        row("amp treble 0", 6, "TREBLE", "", 0, "1");
        row("amp bass 5", 6, "BASS", "", 5, "1.5");
        row("amp treble 45", 6, "TREBLE", "", 45, "5.5");
        row("amp mid 90", 6, "MID", "", 90, "10");
        row("amp gain", 6, "GAIN", "", 45, "45");
        row("predelay 15", 10, "PREDELAY", "", 15, "150 ms");
        row("predelay 0", 10, "PREDELAY", "", 0, "0 ms");
        row("low freq 0", 15, "LOW FREQ", "", 0, "60 Hz");
        row("low freq 37", 15, "LOW FREQ", "", 37, "500 Hz");
        // MID FREQ adds 28 to the raw value before it reads EqFreqTbl, so raw 0 reads index 28,
        // 300 Hz. Raw 21 reads index 49, which holds 1000, and from there the text changes from Hz
        // to kHz.
        row("mid freq 0", 15, "MID FREQ", "", 0, "300 Hz");
        row("mid freq 20", 15, "MID FREQ", "", 20, "950 Hz");
        row("mid freq 21", 15, "MID FREQ", "", 21, "1 kHz");
        row("mid freq 22", 15, "MID FREQ", "", 22, "1.06 kHz");
        row("mid freq 45", 15, "MID FREQ", "", 45, "4 kHz");
        // HIGHFREQ adds 61: raw 0 reads index 61, 2000 Hz. Raw 28 reads index 89, 10000 Hz; it
        // lies above the maximum of 24 from getMaxValue, yet has a text because the table reaches
        // that far.
        row("high freq 0", 15, "HIGHFREQ", "", 0, "2 kHz");
        row("high freq 1", 15, "HIGHFREQ", "", 1, "2.12 kHz");
        row("high freq 24", 15, "HIGHFREQ", "", 24, "8 kHz");
        row("high freq 28", 15, "HIGHFREQ", "", 28, "10 kHz");
        // Raw values from the device outside the table never read past it.
        row("low freq 90", 15, "LOW FREQ", "", 90, "90");
        row("low freq -1", 15, "LOW FREQ", "", -1, "-1");
        // 62 + 28 = 90 is the first index past the table, as is 29 + 61 for HIGHFREQ. The text is
        // then the raw number, not the shifted index.
        row("mid freq 62", 15, "MID FREQ", "", 62, "62");
        // -20 + 28 = 8 would be a valid index, but one below the band's start. A negative raw
        // value therefore has to be turned away before the offset is added.
        row("mid freq -20", 15, "MID FREQ", "", -20, "-20");
        row("high freq 29", 15, "HIGHFREQ", "", 29, "29");
        row("high freq huge", 15, "HIGHFREQ", "", 2147483647, "2147483647");
        row("mid level 12", 15, "MID LEVL", "", 12, "0 dB");
        row("low level 0", 15, "LOW LEVL", "", 0, "-12 dB");
        row("high bw 2", 15, "HIGH BW", "", 2, "NARROW");
        row("bw 3", 15, "LOW BW", "", 3, "");
        // Raw 99 is the centre. Below it the text is LEFT 99 - raw, so 98 gives LEFT 1; above it
        // RIGHT raw - 99, so 198 gives RIGHT 99.
        row("balance 0", 8, "BALANCE", "", 0, "LEFT 99");
        row("balance 98", 8, "BALANCE", "", 98, "LEFT 1");
        row("balance 99", 8, "BALANCE", "", 99, "CENTER");
        row("balance 100", 8, "BALANCE", "", 100, "RIGHT 1");
        row("balance 198", 8, "BALANCE", "", 198, "RIGHT 99");
        // PITCH shows raw - 24 in semitones and DETUNE the same difference in cents: 30 - 24 = 6.
        // With CHORUS the key keeps the plain number, so the text depends on the model passed in.
        row("pitch 0", 8, "SHIFT", "PITCH", 0, "-24 Semitones");
        row("pitch 24", 8, "SHIFT", "PITCH", 24, "0 Semitones");
        row("pitch 48", 8, "SHIFT", "PITCH", 48, "24 Semitones");
        row("detune 30", 8, "SHIFT", "DETUNE", 30, "6 Cents");
        row("shift other", 8, "SHIFT", "CHORUS", 30, "30");
        row("intensity mx 0", 8, "INTENSTY", "MX PHASR", 0, "1");
        row("intensity mx 3", 8, "INTENSTY", "MX PHASR", 3, "4");
        row("intensity other", 8, "INTENSTY", "UNIVIBE", 3, "3");
        row("color eh", 8, "COLOR", "EH PHASR", 0, "BYPASS");
        row("color other", 8, "COLOR", "MX PHASR", 0, "0");
        row("amount veltro", 8, "AMOUNT", "VELTRO", 7, "DIVEBOMB");
        row("amount veltro 15", 8, "AMOUNT", "VELTRO", 15, "OCTUP/DN");
        row("amount harmony 6", 8, "AMOUNT", "HARMONY", 6, "2ND DOWN");
        row("amount harmony 7", 8, "AMOUNT", "HARMONY", 7, "2ND UP");
        row("amount other", 8, "AMOUNT", "CHORUS", 7, "7");
        // KEY gives a note name for CHORUS too, so the model does not matter here. The rows fit
        // semitones counted up from E: 8 is C and 11 is Eb.
        row("key 0", 8, "KEY", "CHORUS", 0, "E");
        row("key 8", 8, "KEY", "HARMONY", 8, "C");
        row("key 11", 8, "KEY", "HARMONY", 11, "Eb");
        row("scale 3", 8, "SCALE", "PITCH", 3, "MIXOLYDN");
        row("waveform", 8, "WAVEFORM", "", 1, "SINE");
        row("harmonic", 8, "HARMONIC", "", 1, "EVEN");
        row("chovib", 8, "CHOVIB", "", 1, "VIBRATO");
        // ANALOG and DM DELAY hold milliseconds, shown as raw / 1000 without trailing zeros: 1234
        // gives 1.234 sec, 5000 gives 5 sec.
        row("analog time 0", 9, "TIME", "ANALOG", 0, "0 sec");
        row("analog time 1234", 9, "TIME", "ANALOG", 1234, "1.234 sec");
        row("dm time", 9, "TIME", "DM DELAY", 5000, "5 sec");
        // TAPE and MODULATE start at 10 ms, so 4990 + 10 reads 5 sec. ECHOPLEX starts at 110 ms,
        // so 760 + 110 reads 0.87 sec.
        row("tape time 0", 9, "TIME", "TAPE", 0, "0.01 sec");
        row("tape time 4990", 9, "TIME", "TAPE", 4990, "5 sec");
        row("modulate time", 9, "TIME", "MODULATE", 0, "0.01 sec");
        row("echoplex time 0", 9, "TIME", "ECHOPLEX", 0, "0.11 sec");
        row("echoplex time 760", 9, "TIME", "ECHOPLEX", 760, "0.87 sec");
        // For DM DELAY the repeats are a time, raw + 24 in ms. For ANALOG the same key is a plain
        // number, until 100 stands for hold.
        row("dm repeats 0", 9, "REPEATS", "DM DELAY", 0, "24 ms");
        row("dm repeats 286", 9, "REPEATS", "DM DELAY", 286, "310 ms");
        row("repeats hold", 9, "REPEATS", "ANALOG", 100, "Repeat Hold");
        row("repeats 99", 9, "REPEATS", "ANALOG", 99, "99");
        row("ratio 0", 9, "RATIO", "PINGPONG", 0, "1 %");
        row("ratio 99", 9, "RATIO", "PINGPONG", 99, "100 %");
        row("tap div 0", 9, "TAP DIV", "", 0, "Quarter Triplet");
        row("tap div 2", 9, "TAP DIV", "", 2, "Dotted Eighth");
        row("tap div 4", 9, "TAP DIV", "", 4, "Half");
        // The extremes a device may send: texts of the true value, no wrapped arithmetic.
        const int most = std::numeric_limits<int>::max();
        const int least = std::numeric_limits<int>::min();
        // 2147483647 * 10 = 21474836470 does not fit 32 bits, so the product has to be formed in a
        // wider type.
        row("predelay most", 10, "PREDELAY", "", most, "21474836470 ms");
        row("predelay least", 10, "PREDELAY", "", least, "-21474836480 ms");
        row("pitch least", 8, "SHIFT", "PITCH", least, "-2147483672 Semitones");
        row("balance least", 8, "BALANCE", "", least, "LEFT 2147483747");
        row("balance most", 8, "BALANCE", "", most, "RIGHT 2147483548");
        row("phaser most", 8, "INTENSTY", "MX PHASR", most, "2147483648");
        row("dm repeats most", 9, "REPEATS", "DM DELAY", most, "2147483671 ms");
        row("ratio most", 9, "RATIO", "PINGPONG", most, "2147483648 %");
        // Decimal numbers are written with six significant digits, as QString::number does by
        // default, so a huge one takes exponent form: (2147483647 + 110) / 1000 is about
        // 2147483.757 and reads 2.14748e+06.
        row("echoplex time most", 9, "TIME", "ECHOPLEX", most, "2.14748e+06 sec");
        row("amp treble most", 6, "TREBLE", "", most, "2.14748e+08");
    }

    void valueTexts()
    {
        QFETCH(int, category);
        QFETCH(QString, key);
        QFETCH(QString, model);
        QFETCH(int, value);
        QFETCH(QString, text);
        QCOMPARE(ZRParamInfo::getValue(category, key, model, value), text);
    }

    void maxima_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("max");
        auto row = [](const char* name, int c, const char* k, const char* m, int max) {
            QTest::newRow(name) << c << QString::fromLatin1(k) << QString::fromLatin1(m) << max;
        };
        row("enable cabinet", 5, "ENABLE", "", 1);
        row("enable empty slot", 14, "ENABLE", "", 1);
        row("enable wah", 2, "ENABLE", "", 1);
        row("cabinet", 5, "GAIN", "", -1);
        row("cat 12", 12, "GAIN", "", -1);
        row("cat 13", 13, "GAIN", "", -1);
        row("cat 14", 14, "GAIN", "", -1);
        row("wah level", 2, "WAH LEVL", "", 18);
        row("wah pedal", 2, "PEDAL", "", 99);
        row("compressor", 3, "ANYTHING", "", 99);
        row("volume", 7, "VOLUME", "", 99);
        row("gate threshold", 11, "THRESHLD", "", 99);
        row("loosetight", 4, "LOOSETIGHT", "", 1);
        row("hp lp", 4, "HP LP", "", 1);
        row("dist gain", 4, "GAIN", "", 99);
        row("amp bass", 6, "BASS", "", 90);
        row("amp gain", 6, "GAIN", "", 99);
        row("amp level", 6, "LEVEL", "", 99);
        row("amp cabinet", 6, "CABINET", "", 90);
        row("predelay", 10, "PREDELAY", "", 15);
        row("reverb other", 10, "DECAY", "", 99);
        row("eq high freq", 15, "HIGHFREQ", "", 24);
        row("eq low freq", 15, "LOW FREQ", "", 37);
        row("eq mid freq", 15, "MID FREQ", "", 45);
        row("eq level", 15, "MID LEVL", "", 24);
        row("eq bw", 15, "HIGH BW", "", 2);
        // An unlisted key in category 15 gives -1, while one in category 8, 9 or 10 gives 99.
        row("eq other", 15, "GAIN", "", -1);
        // The maxima are raw, so the start offsets are taken off: 4990 + 10 = 5000 ms, 760 + 110 =
        // 870 ms, and 286 + 24 = 310 ms for the DM DELAY repeats.
        row("tape time", 9, "TIME", "TAPE", 4990);
        row("modulate time", 9, "TIME", "MODULATE", 4990);
        row("echoplex time", 9, "TIME", "ECHOPLEX", 760);
        row("analog time", 9, "TIME", "ANALOG", 5000);
        row("dm time", 9, "TIME", "DM DELAY", 5000);
        row("dm repeats", 9, "REPEATS", "DM DELAY", 286);
        row("repeats", 9, "REPEATS", "ANALOG", 100);
        row("tap div", 9, "TAP DIV", "", 4);
        row("delay other", 9, "DLY LEVL", "", 99);
        row("balance", 8, "BALANCE", "", 198);
        row("range zo", 8, "RANGE", "ZO ZO", 49);
        row("range auto zo", 8, "RANGE", "AUTO ZO", 49);
        row("range pitch", 8, "RANGE", "PITCH", 99);
        row("shift detune", 8, "SHIFT", "DETUNE", 48);
        row("shift harmony", 8, "SHIFT", "HARMONY", 99);
        row("amount veltro", 8, "AMOUNT", "VELTRO", 15);
        row("amount harmony", 8, "AMOUNT", "HARMONY", 13);
        row("amount other", 8, "AMOUNT", "CHORUS", 99);
        row("color eh", 8, "COLOR", "EH PHASR", 1);
        row("color other", 8, "COLOR", "CHORUS", 99);
        row("intensity mx", 8, "INTENSTY", "MX PHASR", 3);
        row("intensity other", 8, "INTENSTY", "UNIVIBE", 99);
        row("key", 8, "KEY", "", 11);
        row("scale", 8, "SCALE", "", 5);
        row("waveform", 8, "WAVEFORM", "", 2);
        row("harmonic", 8, "HARMONIC", "", 1);
        row("chovib", 8, "CHOVIB", "", 1);
        row("mod other", 8, "SPEED", "", 99);
    }

    // The minimum is 0 for every row, even where the maximum is -1, so a maximum below the minimum
    // marks a parameter without a range.
    void maxima()
    {
        QFETCH(int, category);
        QFETCH(QString, key);
        QFETCH(QString, model);
        QFETCH(int, max);
        QCOMPARE(ZRParamInfo::getMaxValue(category, key, model), max);
        QCOMPARE(ZRParamInfo::getMinValue(category, key), 0);
    }

    // Every table rule's maximum is the last row of its table, and the frequency
    // maxima keep each band inside EqFreqTbl.
    void maximaMatchTheirTables()
    {
        struct Case
        {
            int category;
            const char* key;
            const char* model;
            const QMap<int, QString>* table;
        };
        const Case cases[] = {
            { 2, "WAH LEVL", "", &ZRParamInfo::m_mapOfWahLevelValues },
            { 15, "LOW LEVL", "", &ZRParamInfo::m_mapOfEQLevelValues },
            { 15, "LOW BW", "", &ZRParamInfo::m_mapOfEQBWValues },
            { 8, "WAVEFORM", "", &ZRParamInfo::m_mapOfWaveformValues },
            { 8, "HARMONIC", "", &ZRParamInfo::m_mapOfHarmonicsValues },
            { 8, "COLOR", "EH PHASR", &ZRParamInfo::m_mapOfColorValues },
            { 8, "AMOUNT", "VELTRO", &ZRParamInfo::m_mapOfVeltroAmountValues },
            { 8, "AMOUNT", "HARMONY", &ZRParamInfo::m_mapOfHarmonyAmountValues },
            { 8, "KEY", "", &ZRParamInfo::m_mapOfHarmonyKeyValues },
            { 8, "SCALE", "", &ZRParamInfo::m_mapOfHarmonyScaleValues },
            { 8, "CHOVIB", "", &ZRParamInfo::m_mapOfUnoVibeValues },
            { 9, "TAP DIV", "", &ZRParamInfo::m_mapOfDelayTapDivValues },
            { 4, "LOOSETIGHT", "", &ZRParamInfo::m_mapOfFuzzalatorValues },
            { 4, "HP LP", "", &ZRParamInfo::m_mapOfAnxietyDisorderValues },
        };
        for (const Case& c : cases) {
            const int max = ZRParamInfo::getMaxValue(c.category, QLatin1String(c.key), QLatin1String(c.model));
            // Rows are numbered from 0, so the last key is the highest raw value with a text. A
            // row added without raising the maximum fails here, and so does a maximum raised past
            // the table.
            QCOMPARE(max, c.table->lastKey());
            QVERIFY(!ZRParamInfo::getValue(c.category, QLatin1String(c.key), QLatin1String(c.model), max).isEmpty());
        }
        QCOMPARE(ZRParamInfo::getMaxValue(15, "LOW FREQ", ""), 37);
        // 28 and 61 repeat the index offsets of the two bands: 45 + 28 = 73 and 24 + 61 = 85. An
        // offset changed in the text rules has to be changed here as well.
        QVERIFY(ZRParamInfo::getMaxValue(15, "MID FREQ", "") + 28 < kEqFreqTblSize);
        QVERIFY(ZRParamInfo::getMaxValue(15, "HIGHFREQ", "") + 61 < kEqFreqTblSize);
    }

    // Rows come in contrasting sets: one where a rule renames the key and, beside it, a model or
    // category for which the key must come back unchanged.
    void displayNames_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("name");
        auto row = [](const char* n, int c, const char* k, const char* m, const char* name) {
            QTest::newRow(n) << c << QString::fromLatin1(k) << QString::fromLatin1(m) << QString::fromLatin1(name);
        };
        row("wah level", 2, "WAH LEVL", "", "LEVEL");
        row("ampdrivr gain", 4, "GAIN", "AMPDRIVR", "DRIVE");
        row("other gain", 4, "GAIN", "ANXIETY", "GAIN");
        row("overdrive", 4, "OVERDRIV", "SCREAMER", "DRIVE");
        row("vibrato depth", 8, "DEPTH", "VIBRATO", "INTENSITY");
        row("vibropan depth", 8, "DEPTH", "VIBROPAN", "INTENSITY");
        row("optotrem depth", 8, "DEPTH", "OPTOTREM", "INTENSITY");
        row("chorus depth", 8, "DEPTH", "CHORUS", "DEPTH");
        row("intensity", 8, "INTENSTY", "MX PHASR", "INTENSITY");
        row("tap div", 9, "TAP DIV", "DIGITAL", "MULTI");
        row("delay level", 9, "DLY LEVL", "", "LEVEL");
        row("reverb level", 10, "RVB LEVL", "", "LEVEL");
        row("liveness", 10, "LIVENESS", "", "LIVELINESS");
        row("atten", 11, "ATTEN", "", "ATTENUATE");
        row("threshold", 11, "THRESHLD", "", "THRESHOLD");
        row("high freq", 15, "HIGHFREQ", "", "HIGH FREQ");
        row("high level", 15, "HIGHLEVL", "", "HIGH LEVEL");
        row("low level", 15, "LOW LEVL", "", "LOW LEVEL");
        row("mid level", 15, "MID LEVL", "", "MID LEVEL");
        row("low freq", 15, "LOW FREQ", "", "LOW FREQ");
        row("bw", 15, "MID BW", "", "MID BW");
        row("enable", 4, "ENABLE", "", "ENABLE");
        // Renaming is bound to the category: THRESHLD is spelled out in category 11 but stays as
        // it is in 3 and 7.
        row("compressor", 3, "THRESHLD", "", "THRESHLD");
        row("cabinet", 5, "ATTEN", "", "ATTEN");
        row("amp", 6, "WAH LEVL", "", "WAH LEVL");
        row("volume", 7, "THRESHLD", "", "THRESHLD");
    }

    void displayNames()
    {
        QFETCH(int, category);
        QFETCH(QString, key);
        QFETCH(QString, model);
        QFETCH(QString, name);
        QCOMPARE(ZRParamInfo::getDisplayTextForParam(category, key, model), name);
    }

    // The first character keeps its case and the rest is lowered, across spaces too: HIGH FREQ
    // becomes High freq, not High Freq. An empty string has no first character to keep and comes
    // back empty.
    void lowerCase()
    {
        QCOMPARE(ZRParamInfo::getTextInLowerCase(QString()), QString());
        QCOMPARE(ZRParamInfo::getTextInLowerCase("A"), QString("A"));
        QCOMPARE(ZRParamInfo::getTextInLowerCase("THRESHOLD"), QString("Threshold"));
        QCOMPARE(ZRParamInfo::getTextInLowerCase("HIGH FREQ"), QString("High freq"));
        QCOMPARE(ZRParamInfo::getTextInLowerCase("MULTI"), QString("Multi"));
        QCOMPARE(ZRParamInfo::getTextInLowerCase(QString::fromUtf8("ÉCHO")), QString::fromUtf8("Écho"));
    }
};

// This main creates no application object, which is enough because the lookups need neither
// widgets nor an event loop.
QTEST_APPLESS_MAIN(tst_ZRParamInfo)
#include "tst_zrparaminfo.moc"
