// Firmware image files come from the user or a download: the section table must
// be read without touching a byte outside the image, whatever the file holds.
#include "zrfirmwareimage.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 22))
        return 0;
    const int n = int(size);
    const ZRFirmwareImage::Layout layout = ZRFirmwareImage::parse(data, n);
    if (layout.isValid()) {
        if (layout.sections.isEmpty())
            abort();
        for (const ZRFirmwareImage::Section& s : layout.sections) {
            if (s.dataOffset < 4 || qint64(s.dataOffset) + s.length > n || s.length % 2 != 0)
                abort();
            if (s.dataOffset < 12) // every section has its 8-byte header after the 4-byte word
                abort();
        }
    } else if (layout.faultOffset < 0 || layout.faultOffset > n) {
        abort();
    }
    // The byte array form reads the same layout.
    const ZRFirmwareImage::Layout again
        = ZRFirmwareImage::parse(QByteArray::fromRawData(reinterpret_cast<const char*>(data), n));
    if (again.fault != layout.fault || again.sections.size() != layout.sections.size())
        abort();
    return 0;
}
