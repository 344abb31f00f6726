// Preset objects come from the device, from backups and from preset files.
// Reading any JSON into the edit-buffer model must not crash, the chain keeps
// its length through a write and a re-read, and the written form is stable.
#include "zrdatamanager.h"
#include "zrdevicedata.h"
#include "zrpresetfile.h"
#include "zrpresetjson.h"
#include "zrjson.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The real catalogue completes the blocks, as in the program.
    ZRDataManager::m_pInstance = new ZRDataManager();
    ZRDataManager::m_pInstance->readPedalInfoFromXML(QStringLiteral(ZR_FUZZ_SOURCE_DIR "/Resources/config/ZRPedalInfo.xml"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), int(size));
    Json::Value value;
    if (!ZRJson::parseComplete(text, value, true))
        return 0;
    (void)ZRPresetFile::hasPresetShape(value);

    // The first write normalises (unknown kinds dropped, flat and nested forms
    // settled); from then on reading and writing must be stable.
    ZRDeviceData first;
    ZRPresetJson::read(value, first);
    const Json::Value written = ZRPresetJson::write(first);
    ZRDeviceData second;
    ZRPresetJson::read(written, second);
    const Json::Value rewritten = ZRPresetJson::write(second);
    ZRDeviceData third;
    ZRPresetJson::read(rewritten, third);
    if (second.components.size() != first.components.size() || third.components.size() != first.components.size())
        abort();
    if (ZRPresetJson::write(third) != rewritten)
        abort();
    (void)ZRJson::compact(written);
    return 0;
}
