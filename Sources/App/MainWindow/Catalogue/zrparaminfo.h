#pragma once
// How a parameter's raw value is shown: value texts, raw ranges and display names,
// keyed by category, parameter key and (for modulation and delay) model key.
// Only static functions and tables; no instance is ever made.
#include <QMap>
#include <QString>

// Equaliser frequencies in hertz: the R40 preferred numbers from 60 to 10000.
constexpr int kEqFreqTblSize = 90;
extern const int EqFreqTbl[kEqFreqTblSize];

class ZRParamInfo
{
public:
    ZRParamInfo() = default;

    // Fills the value-to-text tables; a second call leaves the same contents.
    static void initializeParamValues();

    // ---- Value texts ----
    static QString getValue(int category, QString key, QString modelKey, int value);
    static QString getValueForWah(QString key, int value);
    static QString getValueForCompressor(QString key, int value);
    static QString getValueForDistortion(QString key, int value);
    static QString getValueForAmp(QString key, int value);
    static QString getValueForVolume(QString key, int value);
    static QString getValueForMod(QString key, QString modelKey, int value);
    static QString getValueForDelay(QString key, QString modelKey, int value);
    static QString getValueForReverb(QString key, int value);
    static QString getValueForGate(QString key, int value);
    static QString getValueForEQ(QString key, int value);

    // ---- Raw ranges ----
    static int getMaxValue(int category, QString key, QString modelKey);
    static int getMinValue(int category, QString key);
    static int getMaxValueForWah(QString key);
    static int getMaxValueForCompressor(QString key);
    static int getMaxValueForDistortion(QString key);
    static int getMaxValueForAmp(QString key);
    static int getMaxValueForVolume(QString key);
    static int getMaxValueForMod(QString key, QString modelKey);
    static int getMaxValueForDelay(QString key, QString modelKey);
    static int getMaxValueForReverb(QString key);
    static int getMaxValueForGate(QString key);
    static int getMaxValueForEQ(QString key);

    // ---- Display names ----
    static QString getDisplayTextForParam(int category, QString key, QString modelKey);
    static QString getDisplayTextForWah(QString key);
    static QString getDisplayTextForCompressor(QString key);
    static QString getDisplayTextForDistortion(QString key, QString modelKey);
    static QString getDisplayTextForAmp(QString key);
    static QString getDisplayTextForVolume(QString key);
    static QString getDisplayTextForMod(QString key, QString modelKey);
    static QString getDisplayTextForDelay(QString key, QString modelKey);
    static QString getDisplayTextForReverb(QString key);
    static QString getDisplayTextForGate(QString key);
    static QString getDisplayTextForEQ(QString key);
    // The first character unchanged, the rest in lower case ("THRESHOLD" -> "Threshold").
    static QString getTextInLowerCase(QString text);

    // The value-to-text tables, filled by initializeParamValues().
    static QMap<int, QString> m_mapOfWahLevelValues;
    static QMap<int, QString> m_mapOfEQLevelValues;
    static QMap<int, QString> m_mapOfEQBWValues;
    static QMap<int, QString> m_mapOfWaveformValues;
    static QMap<int, QString> m_mapOfHarmonicsValues;
    static QMap<int, QString> m_mapOfColorValues;
    static QMap<int, QString> m_mapOfVeltroAmountValues;
    static QMap<int, QString> m_mapOfHarmonyAmountValues;
    static QMap<int, QString> m_mapOfHarmonyKeyValues;
    static QMap<int, QString> m_mapOfHarmonyScaleValues;
    static QMap<int, QString> m_mapOfDelayTapDivValues;
    static QMap<int, QString> m_mapOfUnoVibeValues;
    static QMap<int, QString> m_mapOfAnxietyDisorderValues;
    static QMap<int, QString> m_mapOfFuzzalatorValues;
};
