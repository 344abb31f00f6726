#include "zrfileio.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace ZRFileIO {

bool writeWhole(const QString& path, const QByteArray& bytes, QString* why)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (why)
            *why = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        if (why)
            *why = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (why)
            *why = file.errorString();
        return false;
    }
    return true;
}

bool canWrite(const QString& path, QString* why)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (why)
            *why = file.errorString();
        return false;
    }
    file.cancelWriting();
    return true;
}

bool readWhole(const QString& path, qint64 maxBytes, QByteArray& bytes, QString* why)
{
    if (!QFileInfo(path).isFile()) {
        if (why)
            *why = QStringLiteral("not a regular file");
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (why)
            *why = file.errorString();
        return false;
    }
    // Read in chunks up to one byte past the cap, so that a file growing meanwhile is
    // still caught: a single read of the cap would allocate the whole cap (and keep it
    // as the array's capacity) for every small file.
    QByteArray data;
    const qint64 expected = file.size();
    if (expected > 0 && expected <= maxBytes)
        data.reserve(int(expected));
    for (;;) {
        const QByteArray chunk = file.read(qMin<qint64>(qint64(64) * 1024, maxBytes + 1 - data.size()));
        if (chunk.isEmpty())
            break;
        data += chunk;
        if (data.size() > maxBytes) {
            if (why)
                *why = QStringLiteral("file is larger than %1 bytes").arg(maxBytes);
            return false;
        }
    }
    if (file.error() != QFileDevice::NoError) {
        if (why)
            *why = file.errorString();
        return false;
    }
    bytes = data;
    return true;
}

} // namespace ZRFileIO
