// Single-preset files come from the user. A text that reads as a preset must
// write back to a file that reads as the same preset; nothing may crash.
#include "zrjson.h"
#include "zrpresetfile.h"
#include "fuzzsupport.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), int(size));
    Json::Value preset;
    QString why;
    if (!ZRPresetFile::parsePresetText(text, preset, &why)) {
        if (why.isEmpty())
            abort(); // a refusal always says why
        return 0;
    }
    if (!ZRPresetFile::hasPresetShape(preset))
        abort();
    Json::Value reread;
    if (!ZRPresetFile::parsePresetText(ZRPresetFile::presetFileText(preset), reread))
        abort();
    if (ZRFuzz::writesBackVerbatim(text) && reread != preset)
        abort();
    ZRPresetFile::removeUnsetCabinet(preset);
    if (!ZRPresetFile::hasPresetShape(preset))
        abort();
    (void)ZRJson::compact(preset);
    return 0;
}
