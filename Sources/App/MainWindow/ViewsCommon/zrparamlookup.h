#pragma once
// The first parameter of a model record with a given key: the views' rule for
// "ENABLE" and "CABINET", where the first such entry is the one that counts.
#include "stamppedaldata.h"

#include <QLatin1String>

inline stParamData* zrFirstParam(stAmpPedalData& record, const char* key)
{
    for (stParamData& param : record.params)
        if (param.key == QLatin1String(key))
            return &param;
    return nullptr;
}
