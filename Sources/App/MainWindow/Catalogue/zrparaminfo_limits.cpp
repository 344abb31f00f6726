// Raw ranges and display names of the parameters.
#include "zrcategorytable.h"
#include "zrparaminfo.h"

namespace {
// The comparison is exact, including case and inner spaces, so a key must be spelled as the
// parameter carries it: "HIGHLEVL" has no space, "LOW LEVL" has one.
bool isOneOf(const QString& text, std::initializer_list<const char*> texts)
{
    for (const char* t : texts)
        if (text == QLatin1String(t))
            return true;
    return false;
}
} // namespace

// ENABLE is answered before the category is looked at, so it has the range 0 to 1 everywhere, even
// for a category without a row. Other keys go to the function held in the category's row.
int ZRParamInfo::getMaxValue(int category, QString key, QString modelKey)
{
    if (key == QLatin1String("ENABLE"))
        return 1;
    const ZRCategory::Row* row = ZRCategory::row(category);
    // -1 means that no range is known: either the category has no row or its row has no limit
    // function. Callers must tell it apart from a real maximum.
    return row && row->maxValue ? row->maxValue(key, modelKey) : -1;
}

int ZRParamInfo::getMinValue(int category, QString key)
{
    // Raw values start at 0 for all parameters. Scales that begin elsewhere are shifted only when
    // the text is made: raw 0 of "WAH LEVL" reads "-6 dB".
    Q_UNUSED(category);
    Q_UNUSED(key);
    return 0;
}

int ZRParamInfo::getMaxValueForWah(QString key)
{
    // 18 is the last row of the wah level table (-6 to 12 dB).
    return key == QLatin1String("WAH LEVL") ? 18 : 99;
}

int ZRParamInfo::getMaxValueForCompressor(QString key)
{
    Q_UNUSED(key);
    return 99;
}

int ZRParamInfo::getMaxValueForDistortion(QString key)
{
    // Both keys are two-way choices whose texts come from tables with the rows 0 and 1.
    return isOneOf(key, { "LOOSETIGHT", "HP LP" }) ? 1 : 99;
}

int ZRParamInfo::getMaxValueForAmp(QString key)
{
    // The tone controls show (raw + 10) / 10, so 0 to 90 reads as 1 to 10. Any key other than GAIN
    // and LEVEL gets this limit too.
    return isOneOf(key, { "GAIN", "LEVEL" }) ? 99 : 90;
}

int ZRParamInfo::getMaxValueForVolume(QString key)
{
    Q_UNUSED(key);
    return 99;
}

// The same key can have a different range on another model, so the model key decides where needed.
// Limits of parameters shown through a table must equal that table's last raw value, otherwise the
// top positions show an empty text or cannot be reached.
int ZRParamInfo::getMaxValueForMod(QString key, QString modelKey)
{
    if (key == QLatin1String("WAVEFORM"))
        return 2;
    if (key == QLatin1String("HARMONIC"))
        return 1;
    if (key == QLatin1String("COLOR"))
        return modelKey == QLatin1String("EH PHASR") ? 1 : 99;
    // MX PHASR has four steps, raw 0 to 3, shown as 1 to 4.
    if (key == QLatin1String("INTENSTY"))
        return modelKey == QLatin1String("MX PHASR") ? 3 : 99;
    // 99 positions on each side of the centre at raw 99, so raw 198 reads "RIGHT 99".
    if (key == QLatin1String("BALANCE"))
        return 198;
    if (key == QLatin1String("RANGE"))
        return isOneOf(modelKey, { "AUTO ZO", "ZO ZO" }) ? 49 : 99;
    if (key == QLatin1String("AMOUNT")) {
        if (modelKey == QLatin1String("VELTRO"))
            return 15;
        if (modelKey == QLatin1String("HARMONY"))
            return 13;
        return 99;
    }
    // Raw 24 is the middle, which makes 0 to 48 read as -24 to 24.
    if (key == QLatin1String("SHIFT"))
        return isOneOf(modelKey, { "PITCH", "DETUNE" }) ? 48 : 99;
    if (key == QLatin1String("KEY"))
        return 11;
    if (key == QLatin1String("SCALE"))
        return 5;
    if (key == QLatin1String("CHOVIB"))
        return 1;
    return 99;
}

int ZRParamInfo::getMaxValueForDelay(QString key, QString modelKey)
{
    // The raw time excludes the model's shortest time, which getValueForDelay() adds back. For
    // TAPE 4990 + 10 gives 5 sec, for ECHOPLEX 760 + 110 gives 0.87 sec.
    if (key == QLatin1String("TIME")) {
        if (isOneOf(modelKey, { "TAPE", "MODULATE" }))
            return 4990;
        if (modelKey == QLatin1String("ECHOPLEX"))
            return 760;
        return 5000;
    }
    // DM DELAY shows milliseconds, raw + 24, so 286 reads "310 ms". On other models the extra step
    // 100 is "Repeat Hold".
    if (key == QLatin1String("REPEATS"))
        return modelKey == QLatin1String("DM DELAY") ? 286 : 100;
    if (key == QLatin1String("TAP DIV"))
        return 4;
    return 99;
}

int ZRParamInfo::getMaxValueForReverb(QString key)
{
    // Steps of 10 ms: raw 15 reads "150 ms".
    return key == QLatin1String("PREDELAY") ? 15 : 99;
}

int ZRParamInfo::getMaxValueForGate(QString key)
{
    Q_UNUSED(key);
    return 99;
}

int ZRParamInfo::getMaxValueForEQ(QString key)
{
    // HIGHFREQ shares the 24 of the level keys by coincidence of size: its band starts at index 61
    // of EqFreqTbl, so raw 24 reaches index 85, 8000 Hz.
    if (isOneOf(key, { "LOW LEVL", "MID LEVL", "HIGHLEVL", "HIGHFREQ" }))
        return 24;
    // The low band starts at index 0, and index 37 is 500 Hz.
    if (key == QLatin1String("LOW FREQ"))
        return 37;
    // The mid band starts at index 28 (300 Hz); 28 + 45 = 73 is 4000 Hz.
    if (key == QLatin1String("MID FREQ"))
        return 45;
    if (isOneOf(key, { "LOW BW", "MID BW", "HIGH BW" }))
        return 2;
    // An unknown key has no range here, unlike in the other categories, which fall back to a
    // number.
    return -1;
}

QString ZRParamInfo::getDisplayTextForParam(int category, QString key, QString modelKey)
{
    const ZRCategory::Row* row = ZRCategory::row(category);
    // Without a row or a display function the key itself serves as the label.
    return row && row->display ? row->display(key, modelKey) : key;
}

QString ZRParamInfo::getDisplayTextForWah(QString key)
{
    return key == QLatin1String("WAH LEVL") ? QStringLiteral("LEVEL") : key;
}

QString ZRParamInfo::getDisplayTextForCompressor(QString key)
{
    return key;
}

QString ZRParamInfo::getDisplayTextForDistortion(QString key, QString modelKey)
{
    // GAIN is renamed for this one model only; elsewhere it keeps its name.
    if (key == QLatin1String("GAIN") && modelKey == QLatin1String("AMPDRIVR"))
        return QStringLiteral("DRIVE");
    if (key == QLatin1String("OVERDRIV"))
        return QStringLiteral("DRIVE");
    return key;
}

QString ZRParamInfo::getDisplayTextForAmp(QString key)
{
    return key;
}

QString ZRParamInfo::getDisplayTextForVolume(QString key)
{
    return key;
}

QString ZRParamInfo::getDisplayTextForMod(QString key, QString modelKey)
{
    // These three models show their DEPTH as an intensity; the key used for lookups stays DEPTH.
    if (key == QLatin1String("DEPTH") && isOneOf(modelKey, { "VIBROPAN", "OPTOTREM", "VIBRATO" }))
        return QStringLiteral("INTENSITY");
    if (key == QLatin1String("INTENSTY"))
        return QStringLiteral("INTENSITY");
    return key;
}

QString ZRParamInfo::getDisplayTextForDelay(QString key, QString modelKey)
{
    Q_UNUSED(modelKey);
    if (key == QLatin1String("TAP DIV"))
        return QStringLiteral("MULTI");
    if (key == QLatin1String("DLY LEVL"))
        return QStringLiteral("LEVEL");
    return key;
}

QString ZRParamInfo::getDisplayTextForReverb(QString key)
{
    if (key == QLatin1String("RVB LEVL"))
        return QStringLiteral("LEVEL");
    if (key == QLatin1String("LIVENESS"))
        return QStringLiteral("LIVELINESS");
    return key;
}

QString ZRParamInfo::getDisplayTextForGate(QString key)
{
    if (key == QLatin1String("ATTEN"))
        return QStringLiteral("ATTENUATE");
    if (key == QLatin1String("THRESHLD"))
        return QStringLiteral("THRESHOLD");
    return key;
}

QString ZRParamInfo::getDisplayTextForEQ(QString key)
{
    if (key == QLatin1String("HIGHFREQ"))
        return QStringLiteral("HIGH FREQ");
    if (key == QLatin1String("HIGHLEVL"))
        return QStringLiteral("HIGH LEVEL");
    if (key == QLatin1String("LOW LEVL"))
        return QStringLiteral("LOW LEVEL");
    if (key == QLatin1String("MID LEVL"))
        return QStringLiteral("MID LEVEL");
    return key; // "LOW FREQ" and "MID FREQ" already read as they should
}

QString ZRParamInfo::getTextInLowerCase(QString text)
{
    // With no second character there is nothing to lower, and an empty text comes back empty.
    if (text.size() < 2)
        return text;
    // Later words lose their capitals too: "LOW LEVEL" becomes "Low level".
    return text.left(1) + text.mid(1).toLower();
}
