/*
 * Stores presets in a SQLite table reached through one named Qt connection, and passes device
 * reads on to a factory reader whose signals it relays as its own. No handle is kept as a member:
 * each method looks the connection up by name, checks that it is open, then prepares and runs its
 * statement. The statements run through runStatement() or runPrepared(), which leave their outcome
 * in m_lastError for lastError(). The generic row methods pick their SQL through runOnTable(),
 * while the preset methods below them mostly build their own. openDatabase() has to come first,
 * since until the connection is registered isOpen() is false and the row and preset methods give
 * up.
 */
#include "zrdatabasemanager.h"

#include "zrconstants.h"
#include "zrfactoryread.h"
#include "zrlog.h"
#include "zrpresetrows.h"
#include "zrstoreconstants.h"

#include <QDir>
#include <QSettings>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>

// The key of the connection in Qt's registry. The cache check uses the same name, so both work on
// one connection.
const QString gDatabaseName = QLatin1String(ZR::kDatabaseConnection);

namespace {
// The most memory SQLite's page cache of the connection may take.
constexpr int kPageCacheKiB = 256;
} // namespace

ZRDatabaseManager* ZRDatabaseManager::m_pInstance = nullptr;

ZRDatabaseManager* ZRDatabaseManager::GetInstance(QObject* /*parent*/)
{
    // Made on the first call and without a parent, whatever the caller passes, so no other
    // object's destruction takes the store with it.
    if (!m_pInstance)
        m_pInstance = new ZRDatabaseManager();
    return m_pInstance;
}

ZRDatabaseManager::ZRDatabaseManager()
    : QObject(nullptr)
    , m_pFactoryRead(new ZRFactoryRead(*this))
{
    connect(m_pFactoryRead, &ZRFactoryRead::progress, this,
            [this](int percent) { emit updateProgressDialog(QString(), percent); });
    // The interface is told to refresh before the sync id is, both only once the whole read has
    // finished.
    connect(m_pFactoryRead, &ZRFactoryRead::finished, this, [this]() {
        emit updateUI(QVariant(0), 0, 0);
        emit updateSyncId();
    });
    connect(m_pFactoryRead, &ZRFactoryRead::failed, this, &ZRDatabaseManager::loadPresetFailed);
    connect(m_pFactoryRead, &ZRFactoryRead::stopped, this, &ZRDatabaseManager::loadPresetStopped);
}

// The factory read goes with the store, as its child.
ZRDatabaseManager::~ZRDatabaseManager() = default;

void ZRDatabaseManager::readFromDevice(int iIndex, bool bIsUserPrset)
{
    m_pFactoryRead->readFromDevice(iIndex, bIsUserPrset);
}

void ZRDatabaseManager::setRequestTimeout(float seconds)
{
    m_pFactoryRead->setRequestTimeout(seconds);
}

bool ZRDatabaseManager::isOpen() const
{
    // Asked first because database() is meant for a registered name. It also opens a closed
    // connection again, so this check can itself bring the database back before it answers.
    if (!QSqlDatabase::contains(gDatabaseName))
        return false;
    return database().isOpen();
}

QString ZRDatabaseManager::databasePassword() const
{
    // Read afresh at each reopen, so a changed setting counts from the next open. The default
    // stands in only when the key is absent; a stored empty value is returned as it is.
    QSettings settings(QString::fromLatin1(ZR::kOrganisation), QString::fromLatin1(ZR::kSettingsApplication));
    settings.beginGroup(QLatin1String(ZR::kSettingsGroup));
    return settings.value(QLatin1String(ZR::kDatabasePasswordKey), QLatin1String(ZR::kDatabasePasswordDefault))
        .toString();
}

QString ZRDatabaseManager::cacheFilePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::HomeLocation) + QDir::separator()
        + QLatin1String("Klevaron") + QDir::separator() + QLatin1String("TarvoZudorirer");
    return QDir::toNativeSeparators(folder + QDir::separator() + QLatin1String(ZR::kDatabaseFile));
}

bool ZRDatabaseManager::openDatabase()
{
    ZR_ENTER();
    // Calling this again on an open connection changes nothing and returns true.
    if (QSqlDatabase::contains(gDatabaseName)) {
        QSqlDatabase db = database();
        if (db.isValid() && db.isOpen()) {
            ZR_EXIT();
            return true;
        }
        // A registered connection that would not open: start again below.
        db = QSqlDatabase();
        // Qt wants no live handle when a connection is removed, which is why db was overwritten
        // with an empty one just before.
        QSqlDatabase::removeDatabase(gDatabaseName);
    }

    QSqlDatabase::addDatabase(QLatin1String(ZR::kDatabaseDriver), gDatabaseName);
    const QString path = cacheFilePath();
    ZR_PLAIN("Db path: %s", qUtf8Printable(path));
    // When this fails the connection stays registered but closed, so checkCache() can go on to
    // repair it and a later openDatabase() starts over.
    const bool ok = reopen(path);
    ZR_EXIT();
    return ok;
}

// A negative cache_size counts KiB rather than pages, so 256 is sent as -256. The setting lasts
// only as long as the connection is open, hence the call after each successful reopen().
void ZRDatabaseManager::limitPageCache()
{
    // SQLite's page cache would grow to 2 MiB; the store is a few hundred
    // rows read in order, and the system's file cache holds its pages anyway.
    QSqlQuery(QSqlDatabase::database(gDatabaseName, false))
        .exec(QStringLiteral("PRAGMA cache_size = -%1").arg(kPageCacheKiB));
}

void ZRDatabaseManager::closeDatabase()
{
    // Without this reset the next checkCache() would report the cache as sound at once, taking the
    // file for the in-memory database that ends here.
    m_bInMemory = false;
    m_strCacheNotice.clear();
    {
        // The inner block destroys the handle before removeDatabase() runs.
        QSqlDatabase db = database();
        db.close();
    }
    QSqlDatabase::removeDatabase(gDatabaseName);
}

QSqlDatabase ZRDatabaseManager::database() const
{
    // The second argument opens a closed connection with the name, options and password it holds.
    // Code that must not open it, such as reopen() and setAside(), asks with false instead.
    return QSqlDatabase::database(gDatabaseName, true);
}

QSqlError ZRDatabaseManager::lastError() const
{
    // The last statement's own error wins; the connection's error is used only after a success or
    // before any statement ran.
    if (m_lastError.isValid())
        return m_lastError;
    return QSqlDatabase::contains(gDatabaseName) ? database().lastError() : QSqlError();
}

// A success clears the previous error, so a caller that runs further statements before reporting
// must copy m_lastError first, as isWritable() does around its rollback.
bool ZRDatabaseManager::recordOutcome(const QSqlQuery& query, bool ok)
{
    // The connection's own error stays empty after a failed statement; keep
    // the statement's error so callers can log what went wrong.
    m_lastError = ok ? QSqlError() : query.lastError();
    return ok;
}

bool ZRDatabaseManager::runPrepared(QSqlQuery& query)
{
    return recordOutcome(query, query.exec());
}

bool ZRDatabaseManager::runStatement(QSqlQuery& query, const QString& statement)
{
    return recordOutcome(query, query.exec(statement));
}

// An empty result means that nothing was run: the database is closed, the type is unknown or
// onPresets refused. False means that the statement ran and failed. Callers turn both into false,
// but only the second sets m_lastError.
std::optional<bool> ZRDatabaseManager::runOnTable(
    E_TABLETYPE type, const QString& statement, const std::function<std::optional<bool>(QSqlQuery&)>& onPresets)
{
    if (!isOpen())
        return std::nullopt;
    QSqlQuery query(database());
    switch (type) {
    case E_TABLE_PRESETS:
        return onPresets(query);
    case E_TABLE_QUERY:
        return runStatement(query, statement);
    default:
        return std::nullopt;
    }
}

// The statement text counts only for E_TABLE_QUERY; for the presets table the fixed creation text
// is used.
bool ZRDatabaseManager::createTable(E_TABLETYPE type, const QString& statement)
{
    ZR_ENTER();
    const std::optional<bool> ok = runOnTable(type, statement, [this](QSqlQuery& query) -> std::optional<bool> {
        return runStatement(query, QLatin1String(ZRPresetRows::kCreateTableStatement));
    });
    if (!ok)
        return false;
    ZR_EXIT();
    return *ok;
}

bool ZRDatabaseManager::deleteRow(E_TABLETYPE type, qint32 id, const QString& statement)
{
    ZR_ENTER();
    // An id that matches no row still gives true, since SQLite counts a delete of nothing as a
    // success.
    const std::optional<bool> ok = runOnTable(type, statement, [this, id](QSqlQuery& query) -> std::optional<bool> {
        return runStatement(query, QStringLiteral("DELETE FROM presets WHERE id=%1").arg(id));
    });
    if (!ok)
        return false;
    ZR_EXIT();
    return *ok;
}

bool ZRDatabaseManager::readAll(E_TABLETYPE type, QSqlQuery& query)
{
    ZR_ENTER();
    if (type != E_TABLE_PRESETS || !isOpen())
        return false;
    // The caller's query is replaced and left before the first row. It should be finished with
    // before closeDatabase() removes the connection.
    query = QSqlQuery(database());
    const bool ok = runStatement(query, QStringLiteral("select * from presets"));
    ZR_EXIT();
    return ok;
}

bool ZRDatabaseManager::insertRow(E_TABLETYPE type, const QStringList& values, qint32& id, const QString& statement)
{
    ZR_ENTER();
    // The first name in columns() is left out, so values start at the second. With names a, b, c
    // and the single value x, the statement has two placeholders, b gets x and c gets NULL;
    // surplus values are ignored.
    const auto insertPreset = [this, &values, &id](QSqlQuery& query) -> std::optional<bool> {
        const QStringList& names = ZRPresetRows::columns();
        QStringList placeholders;
        for (int i = 1; i < names.size(); ++i)
            placeholders << QStringLiteral("?");
        const QString text = QStringLiteral("INSERT INTO presets (%1) VALUES (%2)")
                                 .arg(names.mid(1).join(QLatin1Char(',')), placeholders.join(QLatin1Char(',')));
        ZR_PLAIN("query is: %s", qUtf8Printable(text));
        query.prepare(text);
        for (int i = 1; i < names.size(); ++i)
            query.addBindValue(i - 1 < values.size() ? QVariant(values.at(i - 1)) : QVariant(QVariant::String));
        const bool inserted = runPrepared(query);
        // On failure the caller's id keeps its old value.
        if (inserted)
            id = query.lastInsertId().toInt();
        return inserted;
    };
    const std::optional<bool> ok = runOnTable(type, statement, insertPreset);
    if (!ok)
        return false;
    ZR_EXIT();
    return *ok;
}

bool ZRDatabaseManager::updateRow(
    E_TABLETYPE type, qint32 id, const QStringList& columns, const QStringList& values, const QString& statement)
{
    ZR_ENTER();
    const auto updatePreset = [this, id, &columns, &values](QSqlQuery& query) -> std::optional<bool> {
        // Surplus names or values beyond the shorter list are dropped. One refused name among the
        // rest stops the whole update before anything is written.
        const int pairs = qMin(columns.size(), values.size());
        QStringList sets;
        for (int i = 0; i < pairs; ++i) {
            // Column names cannot be bound: only the table's own names pass.
            if (!ZRPresetRows::columns().contains(columns.at(i)) || columns.at(i) == QLatin1String("id"))
                return std::nullopt;
            sets << columns.at(i) + QStringLiteral("=?");
        }
        if (sets.isEmpty())
            return std::nullopt;
        // For Name and Artist with id 7 this gives UPDATE presets SET Name=?,Artist=? WHERE id=7,
        // and the values are bound in the same order.
        const QString text
            = QStringLiteral("UPDATE presets SET %1 WHERE id=%2").arg(sets.join(QLatin1Char(','))).arg(id);
        ZR_PLAIN("query is: %s", qUtf8Printable(text));
        query.prepare(text);
        for (int i = 0; i < pairs; ++i)
            query.addBindValue(values.at(i));
        return runPrepared(query);
    };
    const std::optional<bool> ok = runOnTable(type, statement, updatePreset);
    if (!ok)
        return false;
    ZR_EXIT();
    return *ok;
}

bool ZRDatabaseManager::initTrasaction()
{
    // After false no transaction was begun, and statements that follow take effect one by one.
    if (!isOpen())
        return false;
    QSqlDatabase db = database();
    if (!db.driver()->hasFeature(QSqlDriver::Transactions))
        return false;
    return db.transaction();
}

bool ZRDatabaseManager::commitTransaction()
{
    if (!isOpen())
        return false;
    return database().commit();
}

bool ZRDatabaseManager::insertPreset(
    int type, int presetIndex, const QString& name, const QString& data, int factModify, int presetVolume)
{
    if (!isOpen())
        return false;
    QSqlQuery query(database());
    query.prepare(QStringLiteral(
        "INSERT INTO presets (id, type, bank, Name, Length, Assign, Genre, Artist, Song, Description, "
        "factmodify, presetvolume, presetindex, data) VALUES (NULL, ?, ?, ?, NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // Null, not empty, marks a row that has only a name: its factmodify, presetvolume and data
    // become NULL. An empty but non-null string is stored as data along with both numbers.
    const bool nameOnly = data.isNull();
    // The twelve values follow the placeholders by position; id and Length are literal NULLs and
    // take none. Adding a column means changing both lists at the same place.
    query.addBindValue(type);
    query.addBindValue(ZRPresetRows::bankOf(presetIndex));
    // A null QString would be bound as NULL, so it is turned into empty text.
    query.addBindValue(name.isNull() ? QString(QLatin1String("")) : name);
    query.addBindValue(ZRPresetRows::assignOf(presetIndex));
    query.addBindValue(QString::fromUtf8(ZRPresetRows::kGenre));
    query.addBindValue(QString::fromUtf8(ZRPresetRows::kArtist));
    query.addBindValue(QString::fromUtf8(ZRPresetRows::kSong));
    query.addBindValue(QString::fromUtf8(ZRPresetRows::kDescription));
    query.addBindValue(nameOnly ? QVariant(QVariant::Int) : QVariant(factModify));
    query.addBindValue(nameOnly ? QVariant(QVariant::Int) : QVariant(presetVolume));
    query.addBindValue(presetIndex);
    query.addBindValue(nameOnly ? QVariant(QVariant::String) : QVariant(data));
    return runPrepared(query);
}

bool ZRDatabaseManager::insertPresetName(int type, int presetIndex, const QString& name)
{
    // The null data selects the name-only row, so neither -1 reaches the table.
    return insertPreset(type, presetIndex, name, QString(), -1, -1);
}

bool ZRDatabaseManager::deletePresets(int type)
{
    // Sent as a free statement because deleteRow() deletes presets by id only; the 0 is not used
    // on this path.
    return deleteRow(E_TABLE_QUERY, 0, QStringLiteral("DELETE FROM presets WHERE type=%1").arg(type));
}

int ZRDatabaseManager::countPresets(int type)
{
    // -1 tells a failed count from a type that has no rows, which gives 0.
    if (!isOpen())
        return -1;
    QSqlQuery query(database());
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM presets WHERE type=?"));
    query.addBindValue(type);
    if (!runPrepared(query) || !query.next())
        return -1;
    return query.value(0).toInt();
}

bool ZRDatabaseManager::updatePresetName(int type, int presetIndex, const QString& name)
{
    if (!isOpen())
        return false;
    // True says that the statement ran, not that a row matched: a type and index without a row
    // change nothing, and no row is added.
    QSqlQuery query(database());
    query.prepare(QStringLiteral("UPDATE presets SET Name=? WHERE type=? AND presetindex=?"));
    query.addBindValue(name);
    query.addBindValue(type);
    query.addBindValue(presetIndex);
    return runPrepared(query);
}
