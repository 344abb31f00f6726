// The preset cache's health check and repair. The cache only mirrors what the
// device holds, so a damaged one is never worth a stop: it is set aside for
// whoever wants to look at it and rebuilt from the device.
#include "zrdatabasemanager.h"

#include "zrlog.h"
#include "zrpresetrows.h"
#include "zrstoreconstants.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

namespace {
const char kRebuiltNotice[] = "The preset cache could not be read. It was set aside and is being built again "
                              "from the device.";
const char kInMemoryNotice[] = "The preset cache cannot be written. Presets are read from the device and are "
                               "not kept when the application closes.";
const char kInMemoryName[] = ":memory:";
// SQLite's companions of a database file: a hot journal beside a fresh file
// would be played into it, so they go aside with the file they belong to.
const char* const kCompanions[] = {"", "-journal", "-wal", "-shm"};
} // namespace

bool ZRDatabaseManager::reopen(const QString& name)
{
    QSqlDatabase db = QSqlDatabase::database(gDatabaseName, false);
    db.close();
    if (name != QLatin1String(kInMemoryName))
        QDir().mkpath(QFileInfo(name).absolutePath());
    db.setDatabaseName(name);
    const QString password = databasePassword();
    // Kept as well: database() opens a closed connection again with what it holds.
    db.setUserName(QLatin1String(ZR::kDatabaseUser));
    db.setPassword(password);
    if (!db.open(QLatin1String(ZR::kDatabaseUser), password)) {
        m_lastError = db.lastError();
        return false;
    }
    limitPageCache();
    return true;
}

bool ZRDatabaseManager::isReadable()
{
    if (!isOpen())
        return false;
    QSqlQuery query(database());
    // quick_check reads every page: a truncated or overwritten file fails here
    // even where its first page still looks like a database.
    if (!runStatement(query, QStringLiteral("PRAGMA quick_check")) || !query.next()
        || query.value(0).toString() != QLatin1String("ok"))
        return false;
    query.finish();
    // SQLite's names ignore case: a "PRESETS" is the table the program would use.
    if (!runStatement(query, QStringLiteral("SELECT type FROM sqlite_master WHERE name = 'presets' COLLATE NOCASE")))
        return false;
    if (!query.next())
        return true; // a fresh file: the table is made next
    if (query.value(0).toString() != QLatin1String("table"))
        return false;
    query.finish();
    // A table of another shape (an older version's, a hand edit's) opens and
    // counts, then fails every statement that names a column it lacks: each
    // column the program uses is read here. Further tables or columns are left be.
    const QString columns = ZRPresetRows::columns().join(QLatin1Char(','));
    return runStatement(query, QStringLiteral("SELECT %1 FROM presets").arg(columns));
}

bool ZRDatabaseManager::isWritable()
{
    if (!isOpen())
        return false;
    // A real change, rolled back: SQLite takes no write lock and checks no file
    // until something is written. A savepoint nests in any open transaction.
    QSqlQuery query(database());
    if (!runStatement(query, QStringLiteral("SAVEPOINT zr_write_check")))
        return false;
    const bool wrote = runStatement(query, QStringLiteral("CREATE TABLE zr_write_check (x)"));
    const QSqlError error = m_lastError;
    runStatement(query, QStringLiteral("ROLLBACK TO zr_write_check"));
    runStatement(query, QStringLiteral("RELEASE zr_write_check"));
    m_lastError = error;
    return wrote;
}

bool ZRDatabaseManager::setAside()
{
    const QString path = cacheFilePath();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString suffix = QStringLiteral(".damaged-") + stamp;
    for (int n = 2; QFileInfo::exists(path + suffix); ++n)
        suffix = QStringLiteral(".damaged-%1-%2").arg(stamp).arg(n);
    QSqlDatabase::database(gDatabaseName, false).close();
    bool moved = true;
    for (const char* companion : kCompanions) {
        const QString from = path + QLatin1String(companion);
        if (!QFileInfo::exists(from) && !QFileInfo(from).isSymLink())
            continue;
        // The name is the file's own with a date after it; the file is never deleted.
        const QString to = path + suffix + QLatin1String(companion);
        if (!QDir().rename(from, to)) {
            ZR_WARN("Cannot set the preset cache %s aside", qUtf8Printable(from));
            moved = false;
        } else {
            ZR_WARN("Preset cache %s set aside as %s", qUtf8Printable(from), qUtf8Printable(to));
        }
    }
    return moved;
}

ZRDatabaseManager::CacheState ZRDatabaseManager::checkCache()
{
    if (!QSqlDatabase::contains(gDatabaseName))
        openDatabase();
    if (m_bInMemory || (isReadable() && isWritable()))
        return CacheState::Sound;

    // Reopened by its path: a file deleted or replaced while it was open is
    // the one at the path now, or none.
    const QString path = cacheFilePath();
    const QFileInfo before(path);
    const bool existed = before.exists() || before.isSymLink();
    if (reopen(path) && isReadable()) {
        createTable(E_TABLE_PRESETS, QString());
        if (isWritable()) {
            if (existed)
                return CacheState::Sound;
            ZR_WARN("Preset cache %s was gone; made afresh", qUtf8Printable(path));
            m_strCacheNotice = QString::fromLatin1(kRebuiltNotice);
            return CacheState::Rebuilt;
        }
    } else {
        ZR_WARN("Preset cache %s cannot be read: %s", qUtf8Printable(path), qUtf8Printable(lastError().text()));
        if (setAside() && reopen(path) && isReadable()) {
            createTable(E_TABLE_PRESETS, QString());
            if (isWritable()) {
                m_strCacheNotice = QString::fromLatin1(kRebuiltNotice);
                return CacheState::Rebuilt;
            }
        }
    }

    ZR_WARN("Preset cache %s cannot be written: %s", qUtf8Printable(path), qUtf8Printable(lastError().text()));
    reopen(QLatin1String(kInMemoryName));
    createTable(E_TABLE_PRESETS, QString());
    m_bInMemory = true;
    m_strCacheNotice = QString::fromLatin1(kInMemoryNotice);
    return CacheState::InMemory;
}

QString ZRDatabaseManager::takeCacheNotice()
{
    QString notice;
    notice.swap(m_strCacheNotice);
    return notice;
}
