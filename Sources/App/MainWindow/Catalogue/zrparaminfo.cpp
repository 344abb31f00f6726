// The fixed data of the parameter display: the value-to-text tables and the
// equaliser frequency table.
#include "zrparaminfo.h"

// clang-format off
const int EqFreqTbl[kEqFreqTblSize] = {
    60, 63, 67, 71, 75, 80, 85, 90, 95, 100, 106, 112, 118, 125, 132,
    140, 150, 160, 170, 180, 190, 200, 212, 224, 236, 250, 265, 280, 300, 315,
    335, 355, 375, 400, 425, 450, 475, 500, 530, 560, 600, 630, 670, 710, 750,
    800, 850, 900, 950, 1000, 1060, 1120, 1180, 1250, 1320, 1400, 1500, 1600, 1700, 1800,
    1900, 2000, 2120, 2240, 2360, 2500, 2650, 2800, 3000, 3150, 3350, 3550, 3750, 4000, 4250,
    4500, 4750, 5000, 5300, 5600, 6000, 6300, 6700, 7100, 7500, 8000, 8500, 9000, 9500, 10000,
};
// clang-format on

QMap<int, QString> ZRParamInfo::m_mapOfWahLevelValues;
// This and the tables below stay empty until initializeParamValues() has run; a lookup made before
// that finds no row and yields an empty text.
QMap<int, QString> ZRParamInfo::m_mapOfEQLevelValues;
QMap<int, QString> ZRParamInfo::m_mapOfEQBWValues;
QMap<int, QString> ZRParamInfo::m_mapOfWaveformValues;
QMap<int, QString> ZRParamInfo::m_mapOfHarmonicsValues;
QMap<int, QString> ZRParamInfo::m_mapOfColorValues;
QMap<int, QString> ZRParamInfo::m_mapOfVeltroAmountValues;
QMap<int, QString> ZRParamInfo::m_mapOfHarmonyAmountValues;
QMap<int, QString> ZRParamInfo::m_mapOfHarmonyKeyValues;
QMap<int, QString> ZRParamInfo::m_mapOfHarmonyScaleValues;
QMap<int, QString> ZRParamInfo::m_mapOfDelayTapDivValues;
QMap<int, QString> ZRParamInfo::m_mapOfUnoVibeValues;
QMap<int, QString> ZRParamInfo::m_mapOfAnxietyDisorderValues;
QMap<int, QString> ZRParamInfo::m_mapOfFuzzalatorValues;

namespace {
// Raw values are given out by position, counting from 0, so the order of the texts is the mapping
// itself. Inserting or moving a text shifts the meaning of every raw value after it.
void fill(QMap<int, QString>& table, std::initializer_list<const char*> texts)
{
    int raw = 0;
    for (const char* text : texts)
        table[raw++] = QString::fromLatin1(text);
}

// Rows "<first> dB" .. "<last> dB" from raw value 0 upwards.
void fillLevels(QMap<int, QString>& table, int first, int last)
{
    // The key is the distance from the first level, so a range that starts below zero still has
    // keys from 0. With first = -6, level 0 lands on raw value 6.
    for (int level = first; level <= last; ++level)
        table[level - first] = QString::number(level) + QStringLiteral(" dB");
}
} // namespace

void ZRParamInfo::initializeParamValues()
{
    // 19 rows: raw 0 is "-6 dB", raw 6 is "0 dB" and raw 18 is "12 dB". The last key must agree
    // with getMaxValueForWah().
    fillLevels(m_mapOfWahLevelValues, -6, 12);
    // 25 rows, raw 0 to 24, with "0 dB" at raw 12; getMaxValueForEQ() returns the same 24 for the
    // level keys.
    fillLevels(m_mapOfEQLevelValues, -12, 12);
    fill(m_mapOfEQBWValues, { "WIDE", "MEDIUM", "NARROW" });
    fill(m_mapOfWaveformValues, { "TRIANGLE", "SINE", "SQUARE" });
    fill(m_mapOfHarmonicsValues, { "ODD", "EVEN" });
    fill(m_mapOfColorValues, { "BYPASS", "ON" });
    // 16 rows, raw 0 to 15, matching the AMOUNT limit for VELTRO in getMaxValueForMod().
    fill(m_mapOfVeltroAmountValues,
        { "1 OCT UP", "2 OCT UP", "2ND DOWN", "REV 2ND", "4TH DOWN", "1 OCT DN", "2 OCT DN", "DIVEBOMB", "MN3>MAJ3",
            "2ND>MAJ3", "3RD->4TH", "4TH->5TH", "5THOCTUP", "H OCT UP", "H OCT DN", "OCTUP/DN" });
    // 14 rows, raw 0 to 13. There is no unison row: raw 6 is "2ND DOWN" and raw 7 is already "2ND
    // UP".
    fill(m_mapOfHarmonyAmountValues,
        { "OCT DOWN", "7TH DOWN", "6TH DOWN", "5TH DOWN", "4TH DOWN", "3RD DOWN", "2ND DOWN", "2ND UP", "3RD UP",
            "4TH UP", "5TH UP", "6TH UP", "7TH UP", "OCT UP" });
    // The twelve keys rise in semitones from E, not from C: raw 0 is "E" and raw 8 is "C".
    fill(m_mapOfHarmonyKeyValues, { "E", "F", "Gb", "G", "Ab", "A", "Bb", "B", "C", "Db", "D", "Eb" });
    fill(m_mapOfHarmonyScaleValues, { "MAJOR", "MINOR", "DORIAN", "MIXOLYDN", "LYDIAN", "HARMMINR" });
    fill(m_mapOfDelayTapDivValues, { "Quarter Triplet", "Eighth", "Dotted Eighth", "Quarter", "Half" });
    fill(m_mapOfUnoVibeValues, { "CHORUS", "VIBRATO" });
    fill(m_mapOfFuzzalatorValues, { "LOOSE", "TIGHT" });
    fill(m_mapOfAnxietyDisorderValues, { "HP", "LP" });
}
