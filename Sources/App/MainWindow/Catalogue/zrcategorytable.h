#pragma once
// The one table of model categories: a row owns everything the program knows of a
// category (its number, where the catalogue keeps it, its device prefix, chooser
// page, controller text and the functions that show and bound its values), so a
// new category is one new row and no two lists of categories can disagree.
#include "stamppedaldata.h"
#include "zrparaminfo.h"

#include <QString>

namespace ZRCategory {

// The uniform shapes of a row's functions; categories whose functions take fewer
// arguments are adapted below.
using ValueText = QString (*)(QString key, QString modelKey, int value);
using MaxValue = int (*)(QString key, QString modelKey);
using DisplayText = QString (*)(QString key, QString modelKey);

template <QString (*F)(QString, int)>
QString valueByKey(QString key, QString, int value)
{
    return F(key, value);
}
template <int (*F)(QString)>
int maxByKey(QString key, QString)
{
    return F(key);
}
template <QString (*F)(QString)>
QString displayByKey(QString key, QString)
{
    return F(key);
}

struct Row
{
    int id; // the zrComponentCategory number
    // Where the catalogue document keeps the category: the section, the Category
    // element's type, the model element's name (null: models of any name in every
    // SubCategory) and whether the models carry Switch and Params.
    const char* section;
    const char* type;
    const char* modelElement;
    bool readsParams;
    const char* prefix; // device prefix of a component id; null: not a chain effect
    int chooserPage; // page of the pedal chooser, from 1; 0: none
    const char* pageTitle; // the page's button text
    const char* controllerText; // the controller pages' effect list name; null: none
    ValueText value; // null: the value text "-1"
    MaxValue maxValue; // null: no limit (-1)
    DisplayText display; // null: the parameter key itself
};

// Row order is the order in which a model key is looked up over the lists (the first
// list holding it answers).
inline constexpr Row kRows[] = {
    { ZR_CATEGORY_WAH, "Effects", "Wah", "Wah", true, "wah", 1, "Wah", "Wah",
        valueByKey<ZRParamInfo::getValueForWah>, maxByKey<ZRParamInfo::getMaxValueForWah>,
        displayByKey<ZRParamInfo::getDisplayTextForWah> },
    { ZR_CATEGORY_COMPRESSOR, "Effects", "Compressor", "Compressor", true, "cmpr", 2, "Compressor", "Compressor",
        valueByKey<ZRParamInfo::getValueForCompressor>, maxByKey<ZRParamInfo::getMaxValueForCompressor>,
        displayByKey<ZRParamInfo::getDisplayTextForCompressor> },
    { ZR_CATEGORY_DISTORTION, "Effects", "Distortion", "Distortion", true, "dist", 3, "Distortion", "Distortion",
        valueByKey<ZRParamInfo::getValueForDistortion>, maxByKey<ZRParamInfo::getMaxValueForDistortion>,
        ZRParamInfo::getDisplayTextForDistortion },
    { ZR_CATEGORY_VOLUME, "Effects", "Other", "Other", true, "vol", 9, "Other", "Volume",
        valueByKey<ZRParamInfo::getValueForVolume>, maxByKey<ZRParamInfo::getMaxValueForVolume>,
        displayByKey<ZRParamInfo::getDisplayTextForVolume> },
    { ZR_CATEGORY_DELAY, "Effects", "Delay", "Delay", true, "dly", 5, "Delay", "Delay", ZRParamInfo::getValueForDelay,
        ZRParamInfo::getMaxValueForDelay, ZRParamInfo::getDisplayTextForDelay },
    { ZR_CATEGORY_REVERB, "Effects", "Reverb", "Reverb", true, "rvb", 6, "Reverb", "Reverb",
        valueByKey<ZRParamInfo::getValueForReverb>, maxByKey<ZRParamInfo::getMaxValueForReverb>,
        displayByKey<ZRParamInfo::getDisplayTextForReverb> },
    { ZR_CATEGORY_GATE, "Effects", "Gate", "Gate", true, "gate", 7, "Gate", "Gate",
        valueByKey<ZRParamInfo::getValueForGate>, maxByKey<ZRParamInfo::getMaxValueForGate>,
        displayByKey<ZRParamInfo::getDisplayTextForGate> },
    { ZR_CATEGORY_EQ, "Effects", "EQ", "EQ", true, "eq", 8, "EQ", "Eq", valueByKey<ZRParamInfo::getValueForEQ>,
        maxByKey<ZRParamInfo::getMaxValueForEQ>, displayByKey<ZRParamInfo::getDisplayTextForEQ> },
    { ZR_CATEGORY_MODULATION, "Effects", "Mod", nullptr, true, "mod", 4, "Chorus/Mod", "Modulation",
        ZRParamInfo::getValueForMod, ZRParamInfo::getMaxValueForMod, ZRParamInfo::getDisplayTextForMod },
    // The amplifier's prefix (kAmplifierPrefix) is given where it is placed in the chain.
    { ZR_CATEGORY_AMPLIFIER, "Amplifiers", "Amp", nullptr, true, nullptr, 0, nullptr, "Amp",
        valueByKey<ZRParamInfo::getValueForAmp>, maxByKey<ZRParamInfo::getMaxValueForAmp>,
        displayByKey<ZRParamInfo::getDisplayTextForAmp> },
    { ZR_CATEGORY_CABINET, "Cabinets", "Cabinet", nullptr, false, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
        nullptr },
};

// The device prefix of the amplifier's component id. The amplifier is no chain effect:
// it is placed by its own panel, never chosen for the empty slot.
inline constexpr char kAmplifierPrefix[] = "amp";

// A component id with the amplifier's prefix and a dot.
inline bool isAmplifierComponent(const QString& componentId)
{
    return componentId.startsWith(QLatin1String(kAmplifierPrefix) + QLatin1Char('.'));
}

// The row of a category number; null for a number without one.
constexpr const Row* row(int category)
{
    for (const Row& r : kRows)
        if (r.id == category)
            return &r;
    return nullptr;
}

// The row a page of the pedal chooser shows; null for no page.
constexpr const Row* rowOfPage(int page)
{
    for (const Row& r : kRows)
        if (r.chooserPage > 0 && r.chooserPage == page)
            return &r;
    return nullptr;
}

// A chain effect: a category with a device prefix, added to the chain from the chooser.
constexpr bool isChainEffect(const Row& r)
{
    return r.prefix != nullptr;
}

constexpr int countPages()
{
    int pages = 0;
    for (const Row& r : kRows)
        if (r.chooserPage > 0)
            ++pages;
    return pages;
}

// Pages of the pedal chooser, numbered 1 to kChooserPageCount.
inline constexpr int kChooserPageCount = countPages();

// Every page from 1 to the page count belongs to exactly one row.
constexpr bool pagesAreNumberedOnce()
{
    for (int page = 1; page <= kChooserPageCount; ++page) {
        int rows = 0;
        for (const Row& r : kRows)
            if (r.chooserPage == page)
                ++rows;
        if (rows != 1)
            return false;
    }
    return true;
}
static_assert(pagesAreNumberedOnce(), "the chooser pages must be numbered 1, 2, ... once each");

} // namespace ZRCategory
