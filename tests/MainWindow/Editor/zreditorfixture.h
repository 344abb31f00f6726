#pragma once
// Catalogue records placed in chain slots, as the manager's rebuild gives them to
// the board, and presets written as JSON text, for the editor view tests.
#include "stamppedaldata.h"
#include "zrdatamanager.h"
#include "zrjson.h"
#include "zrparaminfo.h"
#include "zrtestenv.h"

#include <QSharedPointer>
#include <QtTest>

namespace ZREditorFixture {

inline bool loadCatalogue()
{
    static bool loaded = false;
    if (!loaded) {
        if (!ZRTest::registerBuiltResources())
            return false;
        ZRDataManager::getInstance()->readPedalInfoFromXML();
        ZRParamInfo::initializeParamValues();
        loaded = true;
    }
    return true;
}

// A preset fixture written as JSON text; a fixture that does not parse ends the test run.
inline Json::Value parse(const char* text)
{
    Json::Value value;
    if (!ZRJson::parseComplete(std::string(text), value))
        qFatal("fixture does not parse: %s", text);
    return value;
}

// The catalogue's model `modelKey` at chain position `position`, with the device's addresses.
inline QSharedPointer<stAmpPedalData> chainRecord(const QString& modelKey, int position)
{
    QSharedPointer<stAmpPedalData> record(new stAmpPedalData());
    bool isAmplifier = false;
    if (!ZRDataManager::getInstance()->getPedalDataWithAddress(modelKey, *record, isAmplifier))
        qFatal("no model %s in the catalogue", qPrintable(modelKey));
    QString prefix;
    zrDevicePrefixForCategory(record->category, prefix);
    record->componentId = zrComponentId(prefix, modelKey);
    record->position = position;
    record->devicePath = QStringLiteral("preset/fxc/%1").arg(position);
    const bool flat = record->componentId == QLatin1String("eq.EQ") || record->componentId == QLatin1String("vol.VOLUME");
    for (stParamData& param : record->params)
        param.fullAddress = record->devicePath + (flat || param.key == QLatin1String("ENABLE") ? "/" : "/fx/") + param.key;
    return record;
}

} // namespace ZREditorFixture
