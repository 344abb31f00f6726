// Backup files come from the user. A text that reads as a backup holds exactly
// the 99 presets, and writing them back gives a backup that reads the same.
#include "zrbackupfile.h"
#include "zrpresetfile.h"
#include "fuzzsupport.h"
#include "zrconstants.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), int(size));
    (void)ZRBackupFile::splitRecords(text);
    QList<ZRBackupFile::Record> records;
    QString why;
    if (!ZRBackupFile::parseBackup(text, records, &why)) {
        if (!records.isEmpty() || why.isEmpty())
            abort();
        return 0;
    }
    if (records.size() != ZR::kPresetSlotCount)
        abort();
    QByteArray written;
    for (const ZRBackupFile::Record& r : records) {
        if (!ZRPresetFile::hasPresetShape(r.preset))
            abort();
        written += ZRBackupFile::recordText(r.preset);
    }
    QList<ZRBackupFile::Record> again;
    if (!ZRBackupFile::parseBackup(written, again) || again.size() != records.size())
        abort();
    if (!ZRFuzz::writesBackVerbatim(text))
        return 0;
    for (int i = 0; i < records.size(); ++i)
        if (again[i].preset != records[i].preset)
            abort();
    return 0;
}
