// The preset cache's health check and repair. The cache only mirrors what the
// device holds, so a damaged one is never worth a stop: it is set aside for
// whoever wants to look at it and rebuilt from the device. A file that another
// program holds locked is not damaged: it is waited for, and left alone.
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
// How long a check waits for another program (a database viewer, a backup or
// sync tool) to let go of the file; also every statement's wait for the run.
const int kBusyWaitMs = 5000;
// SQLite's primary result codes for a file or table that another connection holds.
const int kSqliteBusy = 5;
const int kSqliteLocked = 6;

// The statement failed because another connection holds the database, not
// because anything is wrong with it.
bool isBusy(const QSqlError& error)
{
    bool numeric = false;
    const int code = error.nativeErrorCode().toInt(&numeric) & 0xff; // an extended code keeps its primary below
    if (numeric)
        return code == kSqliteBusy || code == kSqliteLocked;
    return error.databaseText().contains(QLatin1String("is locked"));
}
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
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyWaitMs);
    if (m_bOpenReadOnly && name != QLatin1String(kInMemoryName))
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    db.setConnectOptions(options);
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

ZRDatabaseManager::Access ZRDatabaseManager::isReadable()
{
    if (!isOpen())
        return Access::No;
    QSqlQuery query(database());
    const auto refused = [this](const QSqlError& error) {
        m_lastError = error;
        return isBusy(error) ? Access::Busy : Access::No;
    };
    // quick_check reads every page: a truncated or overwritten file fails here
    // even where its first page still looks like a database.
    if (!runStatement(query, QStringLiteral("PRAGMA quick_check")))
        return refused(m_lastError);
    if (!query.next())
        return refused(query.lastError());
    if (query.value(0).toString() != QLatin1String("ok"))
        return Access::No;
    query.finish();
    // SQLite's names ignore case: a "PRESETS" is the table the program would use.
    if (!runStatement(query, QStringLiteral("SELECT type FROM sqlite_master WHERE name = 'presets' COLLATE NOCASE")))
        return refused(m_lastError);
    if (!query.next()) // a fresh file, whose table is made next, or a failed read
        return query.lastError().isValid() ? refused(query.lastError()) : Access::Yes;
    if (query.value(0).toString() != QLatin1String("table"))
        return Access::No;
    query.finish();
    // A table of another shape (an older version's, a hand edit's) opens and
    // counts, then fails every statement that names a column it lacks: each
    // column the program uses is read here. Further tables or columns are left be.
    const QString columns = ZRPresetRows::columns().join(QLatin1Char(','));
    if (!runStatement(query, QStringLiteral("SELECT %1 FROM presets").arg(columns)))
        return refused(m_lastError);
    return Access::Yes;
}

ZRDatabaseManager::Access ZRDatabaseManager::isWritable()
{
    if (!isOpen())
        return Access::No;
    // A real change, rolled back: SQLite takes no write lock and checks no file
    // until something is written. A savepoint nests in any open transaction.
    QSqlQuery query(database());
    if (!runStatement(query, QStringLiteral("SAVEPOINT zr_write_check")))
        return isBusy(m_lastError) ? Access::Busy : Access::No;
    const bool wrote = runStatement(query, QStringLiteral("CREATE TABLE zr_write_check (x)"));
    const QSqlError error = m_lastError;
    runStatement(query, QStringLiteral("ROLLBACK TO zr_write_check"));
    runStatement(query, QStringLiteral("RELEASE zr_write_check"));
    m_lastError = error;
    if (wrote)
        return Access::Yes;
    return isBusy(error) ? Access::Busy : Access::No;
}

void ZRDatabaseManager::setBusyTimeout(int ms)
{
    if (isOpen())
        QSqlQuery(database()).exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(ms));
}

ZRDatabaseManager::Access ZRDatabaseManager::waitingIfBusy(Access (ZRDatabaseManager::*check)())
{
    // The first look does not wait, so that a wait is always said in the log.
    setBusyTimeout(0);
    Access access = (this->*check)();
    setBusyTimeout(kBusyWaitMs);
    if (access == Access::Busy) {
        ZR_WARN("Preset cache %s is in use by another program; waiting up to %d ms",
                qUtf8Printable(cacheFilePath()), kBusyWaitMs);
        access = (this->*check)();
    }
    return access;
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
    if (m_bInMemory)
        return CacheState::Sound;
    Access access = waitingIfBusy(&ZRDatabaseManager::isReadable);
    if (access == Access::Yes)
        access = waitingIfBusy(&ZRDatabaseManager::isWritable);
    if (access == Access::Yes)
        return CacheState::Sound;
    // Still held by another program after the wait: nothing says the file is
    // damaged, so it is neither reopened nor set aside.
    if (access == Access::Busy)
        return runInMemory(access);

    // Reopened by its path: a file deleted or replaced while it was open is
    // the one at the path now, or none.
    const QString path = cacheFilePath();
    const QFileInfo before(path);
    const bool existed = before.exists() || before.isSymLink();
    bool setAsideNow = false;
    access = reopen(path) ? waitingIfBusy(&ZRDatabaseManager::isReadable) : Access::No;
    if (access == Access::No) {
        ZR_WARN("Preset cache %s cannot be read: %s", qUtf8Printable(path), qUtf8Printable(lastError().text()));
        setAsideNow = setAside();
        access = setAsideNow && reopen(path) ? waitingIfBusy(&ZRDatabaseManager::isReadable) : Access::No;
    }
    if (access == Access::Yes) {
        createTable(E_TABLE_PRESETS, QString());
        access = waitingIfBusy(&ZRDatabaseManager::isWritable);
        if (access == Access::Yes) {
            if (existed && !setAsideNow)
                return CacheState::Sound;
            if (!setAsideNow)
                ZR_WARN("Preset cache %s was gone; made afresh", qUtf8Printable(path));
            m_strCacheNotice = QString::fromLatin1(kRebuiltNotice);
            return CacheState::Rebuilt;
        }
    }
    return runInMemory(access);
}

ZRDatabaseManager::CacheState ZRDatabaseManager::runInMemory(Access found)
{
    const QString path = cacheFilePath();
    if (found == Access::Busy)
        ZR_WARN("Preset cache %s is still in use by another program: %s", qUtf8Printable(path),
                qUtf8Printable(lastError().text()));
    else
        ZR_WARN("Preset cache %s cannot be written: %s", qUtf8Printable(path), qUtf8Printable(lastError().text()));
    reopen(QLatin1String(kInMemoryName));
    createTable(E_TABLE_PRESETS, QString());
    m_bInMemory = true;
    // The same words for a file held by another program: this run cannot write it either.
    m_strCacheNotice = QString::fromLatin1(kInMemoryNotice);
    return CacheState::InMemory;
}

QString ZRDatabaseManager::takeCacheNotice()
{
    QString notice;
    notice.swap(m_strCacheNotice);
    return notice;
}
