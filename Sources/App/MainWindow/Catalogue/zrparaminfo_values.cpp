// Value texts: what the user sees for a parameter's raw value.
#include "zrcategorytable.h"
#include "zrparaminfo.h"

namespace {
// Raw values come from the device and may be any int: arithmetic on them is done in 64 bits.
QString dec(qint64 value)
{
    return QString::number(value);
}

// a / b with at most six significant digits, no exponent and no trailing zeros.
QString quotient(qint64 a, int b)
{
    // The division is done in double because an integer division would drop the fraction: 35 and
    // 10 give "3.5", 100 and 10 give "10".
    return QString::number(double(a) / double(b), 'g', 6);
}

QString row(const QMap<int, QString>& table, int value)
{
    // value() leaves the table as it is; a missing raw value adds no row.
    return table.value(value); // the empty text when the table has no such row
}

bool isOneOf(const QString& key, std::initializer_list<const char*> keys)
{
    for (const char* k : keys)
        if (key == QLatin1String(k))
            return true;
    return false;
}

// The frequency of a band's raw value (the band starts at `offset` in the table), or
// false when it lies outside the table: values from the device are not trusted to
// stay inside the controls' ranges.
bool eqFrequency(int value, int offset, int& hertz)
{
    // The offset is taken from the size rather than added to the value, so a huge raw value cannot
    // overflow the sum. With offset 28, raw 61 is the last one accepted (index 89) and 62 is
    // refused.
    if (value < 0 || value >= kEqFreqTblSize - offset)
        return false;
    // Written only on success; on false the caller's variable keeps its old content and the
    // callers show the raw number instead.
    hertz = EqFreqTbl[value + offset];
    return true;
}
} // namespace

QString ZRParamInfo::getValue(int category, QString key, QString modelKey, int value)
{
    // Any value other than 0 counts as on, negative ones included, and the category plays no part.
    if (key == QLatin1String("ENABLE"))
        return value == 0 ? QStringLiteral("BYPASS") : QStringLiteral("ON");
    // Inside this function the name row means the category's record and hides the table helper
    // row() above.
    const ZRCategory::Row* row = ZRCategory::row(category);
    // The text "-1" stands for a category that has no row or no value function.
    return row && row->value ? row->value(key, modelKey, value) : QStringLiteral("-1");
}

QString ZRParamInfo::getValueForWah(QString key, int value)
{
    if (key == QLatin1String("WAH LEVL"))
        return row(m_mapOfWahLevelValues, value);
    return dec(value);
}

QString ZRParamInfo::getValueForCompressor(QString key, int value)
{
    Q_UNUSED(key);
    return dec(value);
}

QString ZRParamInfo::getValueForDistortion(QString key, int value)
{
    // Two-row table: raw 0 is "LOOSE", raw 1 is "TIGHT", and any other value gives an empty text.
    if (key == QLatin1String("LOOSETIGHT"))
        return row(m_mapOfFuzzalatorValues, value);
    if (key == QLatin1String("HP LP"))
        return row(m_mapOfAnxietyDisorderValues, value);
    return dec(value);
}

QString ZRParamInfo::getValueForAmp(QString key, int value)
{
    // The tone stack reads 1 to 10 in tenths.
    if (isOneOf(key, { "BASS", "MID", "TREBLE" }))
        return quotient(qint64(value) + 10, 10);
    return dec(value);
}

QString ZRParamInfo::getValueForVolume(QString key, int value)
{
    Q_UNUSED(key);
    return dec(value);
}

// Keys with named choices are read from the tables, shifted scales are computed, and whatever
// matches no case is shown as the plain raw number. Several keys depend on the model, in step with
// the limits in getMaxValueForMod().
QString ZRParamInfo::getValueForMod(QString key, QString modelKey, int value)
{
    if (key == QLatin1String("WAVEFORM"))
        return row(m_mapOfWaveformValues, value);
    if (key == QLatin1String("HARMONIC"))
        return row(m_mapOfHarmonicsValues, value);
    if (key == QLatin1String("COLOR"))
        return modelKey == QLatin1String("EH PHASR") ? row(m_mapOfColorValues, value) : dec(value);
    // MX PHASR counts its steps from 1: raw 0 to 3 reads 1 to 4.
    if (key == QLatin1String("INTENSTY"))
        return modelKey == QLatin1String("MX PHASR") ? dec(qint64(value) + 1) : dec(value);
    // Raw 24 is no shift: for PITCH raw 0 reads "-24 Semitones" and raw 48 "24 Semitones"; DETUNE
    // has the same scale in cents.
    if (key == QLatin1String("SHIFT")) {
        if (modelKey == QLatin1String("PITCH"))
            return dec(qint64(value) - 24) + QStringLiteral(" Semitones");
        if (modelKey == QLatin1String("DETUNE"))
            return dec(qint64(value) - 24) + QStringLiteral(" Cents");
        return dec(value);
    }
    if (key == QLatin1String("AMOUNT")) {
        if (modelKey == QLatin1String("VELTRO"))
            return row(m_mapOfVeltroAmountValues, value);
        if (modelKey == QLatin1String("HARMONY"))
            return row(m_mapOfHarmonyAmountValues, value);
        return dec(value);
    }
    if (key == QLatin1String("KEY"))
        return row(m_mapOfHarmonyKeyValues, value);
    if (key == QLatin1String("SCALE"))
        return row(m_mapOfHarmonyScaleValues, value);
    if (key == QLatin1String("CHOVIB"))
        return row(m_mapOfUnoVibeValues, value);
    if (key == QLatin1String("BALANCE")) {
        // The number is the distance from the centre at 99: raw 0 is "LEFT 99" and raw 98 is "LEFT
        // 1". The value is widened before the subtraction, since 99 minus a very negative int
        // would overflow.
        if (value <= 98)
            return QStringLiteral("LEFT ") + dec(99 - qint64(value));
        if (value == 99)
            return QStringLiteral("CENTER");
        // The mirror image of the left side: raw 100 is "RIGHT 1", raw 198 is "RIGHT 99".
        return QStringLiteral("RIGHT ") + dec(qint64(value) - 99);
    }
    return dec(value);
}

QString ZRParamInfo::getValueForDelay(QString key, QString modelKey, int value)
{
    if (key == QLatin1String("TIME")) {
        // The raw value counts milliseconds above the model's shortest time.
        int shortest = 0;
        // These offsets belong together with the TIME limits in getMaxValueForDelay(); changing
        // one side alone shifts the longest time shown.
        if (modelKey == QLatin1String("TAPE") || modelKey == QLatin1String("MODULATE"))
            shortest = 10;
        else if (modelKey == QLatin1String("ECHOPLEX"))
            shortest = 110;
        // Milliseconds to seconds: raw 240 on TAPE is 250 ms and reads "0.25 sec"; raw 0 on
        // ECHOPLEX reads "0.11 sec".
        return quotient(qint64(value) + shortest, 1000) + QStringLiteral(" sec");
    }
    if (key == QLatin1String("REPEATS")) {
        // This model shows a time instead of a count: raw 0 is "24 ms", raw 286 is "310 ms".
        if (modelKey == QLatin1String("DM DELAY"))
            return dec(qint64(value) + 24) + QStringLiteral(" ms");
        // Only exactly 100 is the hold position; a value above it is shown as a number.
        return value == 100 ? QStringLiteral("Repeat Hold") : dec(value);
    }
    if (key == QLatin1String("TAP DIV"))
        return row(m_mapOfDelayTapDivValues, value);
    // Raw 0 to 99 reads as 1 % to 100 %.
    if (key == QLatin1String("RATIO"))
        return dec(qint64(value) + 1) + QStringLiteral(" %");
    return dec(value);
}

QString ZRParamInfo::getValueForReverb(QString key, int value)
{
    // One raw step is 10 ms, so raw 3 reads "30 ms".
    if (key == QLatin1String("PREDELAY"))
        return dec(qint64(value) * 10) + QStringLiteral(" ms");
    return dec(value);
}

QString ZRParamInfo::getValueForGate(QString key, int value)
{
    Q_UNUSED(key);
    return dec(value);
}

QString ZRParamInfo::getValueForEQ(QString key, int value)
{
    // Raw 12 is the flat position, "0 dB"; a value outside 0 to 24 gives an empty text.
    if (isOneOf(key, { "LOW LEVL", "MID LEVL", "HIGHLEVL" }))
        return row(m_mapOfEQLevelValues, value);
    if (isOneOf(key, { "LOW BW", "MID BW", "HIGH BW" }))
        return row(m_mapOfEQBWValues, value);
    int f = 0;
    // The low band is shown in Hz throughout: raw 0 is "60 Hz" and raw 37 is "500 Hz". A value
    // past the table falls back to the raw number without a unit.
    if (key == QLatin1String("LOW FREQ"))
        return eqFrequency(value, 0, f) ? dec(f) + QStringLiteral(" Hz") : dec(value);
    if (key == QLatin1String("MID FREQ")) {
        if (!eqFrequency(value, 28, f))
            return dec(value);
        // The mid band crosses from Hz to kHz within its range: raw 20 is "950 Hz", raw 21 is "1
        // kHz" and raw 22 is "1.06 kHz".
        return f >= 1000 ? quotient(f, 1000) + QStringLiteral(" kHz") : dec(f) + QStringLiteral(" Hz");
    }
    if (key == QLatin1String("HIGHFREQ")) {
        // The high band starts at index 61, 2000 Hz, and the table only rises from there, so no Hz
        // case is needed: raw 1 reads "2.12 kHz".
        if (!eqFrequency(value, 61, f))
            return dec(value);
        return quotient(f, 1000) + QStringLiteral(" kHz");
    }
    return dec(value);
}
