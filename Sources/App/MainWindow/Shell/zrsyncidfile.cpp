/*
 * Keeps one short UTF-8 id in a file below the home folder. Reading and writing both take their
 * target from path, so they cannot disagree about the place, and nothing is cached between calls.
 */
#include "zrsyncidfile.h"

#include "zrfileio.h"
#include "zrlog.h"
#include "zrshellconstants.h"

#include <QDir>
#include <QFile>

namespace ZRSyncIdFile {

QString path()
{
    return QDir::toNativeSeparators(QDir::homePath() + QDir::separator() + QLatin1String(ZR::kDeviceFolder)
                                    + QDir::separator() + QLatin1String(ZR::kSyncIdFileName));
}

bool read(QString& id)
{
    QFile file(path());
    // On either failure the caller's string stays as it was.
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return false;
    // The id is 32 characters; anything beyond a small bound is not ours.
    const QByteArray bytes = file.read(4096);
    id = QString::fromUtf8(bytes);
    return true;
}

bool write(const QString& id)
{
    const QString file = path();
    const QString folder = QFileInfo(file).absolutePath();
    // mkpath also creates missing parent folders and succeeds when the folder is already there.
    if (!QDir().mkpath(folder)) {
        ZR_WARN("Cannot create the folder of the sync id file: %s", qUtf8Printable(folder));
        return false;
    }
    QString why;
    if (!ZRFileIO::writeWhole(file, id.toUtf8(), &why)) {
        ZR_WARN("Cannot write the sync id file %s: %s", qUtf8Printable(file), qUtf8Printable(why));
        return false;
    }
    return true;
}

} // namespace ZRSyncIdFile
