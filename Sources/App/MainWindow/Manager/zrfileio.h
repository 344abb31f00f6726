#pragma once
// Whole-file reads with a size cap and writes that never leave a half file:
// the bytes go to a temporary file beside the target, which is renamed over it
// only once everything was written.
#include <QByteArray>
#include <QString>

namespace ZRFileIO {

// Writes `bytes` to `path` through a temporary file and a rename. False (and the
// old file, if any, untouched) when any step fails; `why` then holds the reason.
bool writeWhole(const QString& path, const QByteArray& bytes, QString* why = nullptr);

// Checks that `path` can be written in this way now, without changing it.
bool canWrite(const QString& path, QString* why = nullptr);

// Reads the whole file when it is a regular file no bigger than `maxBytes`. Anything
// else (a pipe, a device) is refused before it is opened: opening or reading it may
// wait for as long as nothing writes into it.
bool readWhole(const QString& path, qint64 maxBytes, QByteArray& bytes, QString* why = nullptr);

} // namespace ZRFileIO
