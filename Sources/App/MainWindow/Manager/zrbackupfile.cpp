/*
 * Converts between presets and backup text, keeping no state between calls and leaving file access
 * to others. recordText produces one record for writing. For reading, parseBackup checks the size,
 * has splitRecords cut the text, then passes each piece to ZRPresetFile and stops at the first one
 * it rejects.
 */
#include "zrbackupfile.h"

#include "zrjson.h"
#include "zrpresetfile.h"
#include "zrconstants.h"

namespace ZRBackupFile {

QByteArray recordText(const Json::Value& preset)
{
    return QByteArray::fromStdString(ZRJson::styled(preset)) + "##";
}

QList<QByteArray> splitRecords(const QByteArray& text)
{
    QList<QByteArray> records;
    int start = 0;
    while (start < text.size()) {
        // A "##" ends the record only when the record text before it ends with a
        // line break; any other "##" belongs to a preset name and is kept.
        int from = start;
        int end = -1;
        for (;;) {
            const int hash = text.indexOf("##", from);
            if (hash < 0)
                break;
            // With hash equal to start there is no record text before the "##", and at 0 the
            // look-back would index -1.
            if (hash > start && text.at(hash - 1) == '\n') {
                end = hash;
                break;
            }
            from = hash + 2;
        }
        // Unterminated text still counts as a record, so a missing final "##" is tolerated.
        if (end < 0) {
            const QByteArray rest = text.mid(start);
            if (!rest.trimmed().isEmpty())
                records.append(rest);
            break;
        }
        records.append(text.mid(start, end - start));
        // For "{}\n##{}\n##", end is 3 and start becomes 5; the next pass ends at 8.
        start = end + 2;
    }
    return records;
}

bool parseBackup(const QByteArray& text, QList<Record>& records, QString* why)
{
    records.clear();
    auto fail = [&](const QString& reason) {
        records.clear();
        if (why)
            *why = reason;
        return false;
    };
    if (text.size() > kMaxBackupFileBytes)
        return fail(QStringLiteral("backup of %1 bytes is over the limit").arg(text.size()));
    const QList<QByteArray> texts = splitRecords(text);
    // A record's position is its slot, so the count must match exactly.
    if (texts.size() != ZR::kPresetSlotCount)
        return fail(QStringLiteral("backup holds %1 records, not %2").arg(texts.size()).arg(ZR::kPresetSlotCount));
    for (int slot = 0; slot < texts.size(); ++slot) {
        Record record;
        record.text = texts.at(slot);
        QString reason;
        if (!ZRPresetFile::parsePresetText(record.text, record.preset, &reason))
            return fail(QStringLiteral("record %1: %2").arg(slot).arg(reason));
        records.append(record);
    }
    return true;
}

} // namespace ZRBackupFile
