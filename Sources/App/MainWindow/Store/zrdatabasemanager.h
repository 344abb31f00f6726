#pragma once
// The preset store: the one SQLite connection "TarvoZudorirer", the table
// `presets` and the read of the device's factory presets into it (a
// ZRFactoryRead, whose progress, end and failure the store's signals pass on).
//
// Every statement runs on the GUI thread. Values that come from the device, a
// file or the user always reach the database as bound values.
#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <functional>
#include <json/value.h>
#include <optional>

class QSqlQuery;
class ZRFactoryRead;

// The connection name, also the name of the database folder.
extern const QString gDatabaseName;

class ZRDatabaseManager : public QObject
{
    Q_OBJECT

public:
    // Of a fixed type, so that any other number a caller passes is a kind the
    // store refuses rather than a value the enumeration cannot hold.
    enum E_TABLETYPE : int
    {
        E_TABLE_QUERY = 0,   // run the statement the caller passes
        E_TABLE_PRESETS = 1, // run the store's own statement on `presets`
    };

    // The one store; the argument is ignored (the store has no parent).
    static ZRDatabaseManager* GetInstance(QObject* parent = nullptr);
    static ZRDatabaseManager* m_pInstance;
    ~ZRDatabaseManager() override;

    // Opens (or reuses) the connection; true when it is open.
    bool openDatabase();

    // What checkCache() found and did.
    enum class CacheState
    {
        Sound,    // readable and writable as it was
        Rebuilt,  // unreadable or gone: set aside and started afresh, empty
        InMemory, // cannot be written: this run keeps its rows in memory only
    };
    // Makes the cache fit for use before anything relies on it. A file that
    // cannot be opened or read is renamed aside (with the date; never deleted)
    // and a fresh one is made; a file deleted or replaced while open is reached
    // again by its path; a cache that cannot be written, or that another
    // program still holds locked after a bounded wait, is replaced, for this
    // run, by an empty one in memory and left as it is. A repair leaves a
    // sentence for the user.
    CacheState checkCache();
    // The sentence about the last repair, once; empty when there is none.
    QString takeCacheNotice();
    // The cache file in the program's data folder under the home folder.
    static QString cacheFilePath();
    // Closes the connection and removes its name from the driver's registry.
    void closeDatabase();
    // The connection; a registered connection that is closed is opened here.
    QSqlDatabase database() const;
    // The error of the last statement that failed (or of the connection).
    QSqlError lastError() const;

    bool createTable(E_TABLETYPE type, const QString& statement);
    bool deleteRow(E_TABLETYPE type, qint32 id, const QString& statement);
    // Runs "select * from presets" into `query`.
    bool readAll(E_TABLETYPE type, QSqlQuery& query);
    // One new row; `values` fill the columns after `id` in table order.
    bool insertRow(E_TABLETYPE type, const QStringList& values, qint32& id, const QString& statement);
    // Sets named columns of row `id`; names outside the table's columns are refused.
    bool updateRow(E_TABLETYPE type, qint32 id, const QStringList& columns, const QStringList& values,
                   const QString& statement);
    bool initTrasaction();
    bool commitTransaction();

    // The rows other parts of the program write and read.
    // A stored preset: every column filled. Pass a null `data` for a row made
    // from a name alone (factmodify, presetvolume and data then stay NULL).
    bool insertPreset(int type, int presetIndex, const QString& name, const QString& data, int factModify,
                      int presetVolume);
    bool insertPresetName(int type, int presetIndex, const QString& name);
    bool deletePresets(int type);
    // Number of rows of one type; -1 when the table cannot be read.
    int countPresets(int type);
    bool updatePresetName(int type, int presetIndex, const QString& name);

    // No factory-preset request is outstanding.
    std::atomic_bool m_bIsReady{true};

public slots:
    // Asks the device for one stored preset. Slot 0 starts a fresh read of
    // all 99 factory presets; the read then requests each following slot.
    void readFromDevice(int iIndex, bool bIsUserPrset);

signals:
    void updateProgressDialog(QString text, int percent);
    void updateUI(QVariant value, int a, int b);
    void selectRow(int a, int b);
    void loadPresetFailed();
    // The factory read was stopped for the window's close, untold.
    void loadPresetStopped();
    void updateSyncId();

private:
    explicit ZRDatabaseManager();

    bool runStatement(QSqlQuery& query, const QString& statement);
    bool runPrepared(QSqlQuery& query);
    // Keeps the statement's error for lastError(), or clears it on success.
    bool recordOutcome(const QSqlQuery& query, bool ok);
    // The statement for `type`: the caller's for E_TABLE_QUERY, `onPresets`
    // for the presets table. Empty when nothing ran: the database is closed,
    // the type is unknown, or `onPresets` refused its input.
    std::optional<bool> runOnTable(
        E_TABLETYPE type, const QString& statement, const std::function<std::optional<bool>(QSqlQuery&)>& onPresets);
    bool isOpen() const;
    QString databasePassword() const;
    // Closes the connection and opens it again on `name` (its folder made first),
    // keeping every handle that views hold on it valid; also the first opening.
    bool reopen(const QString& name);
    void limitPageCache();
    // What a look at the cache found: usable, held by another connection
    // (SQLite's busy or locked), or not usable.
    enum class Access
    {
        Yes,
        Busy,
        No,
    };
    Access isReadable();
    Access isWritable();
    // Runs `check` at once and, when another program holds the file, once more
    // with the bounded wait for it to let go.
    Access waitingIfBusy(Access (ZRDatabaseManager::*check)());
    void setBusyTimeout(int ms);
    bool setAside();
    // This run's rows go to an empty cache in memory; the file is left as it is.
    CacheState runInMemory(Access found);

    QSqlError m_lastError;
    ZRFactoryRead* m_pFactoryRead = nullptr;
    bool m_bInMemory = false;
    bool m_bOpenReadOnly = false;
    QString m_strCacheNotice;

public:
    // The factory read and its state.
    ZRFactoryRead* factoryRead() const { return m_pFactoryRead; }
    // Seam for tests: the time-out of one preset request, in seconds.
    void setRequestTimeout(float seconds);
    // Seam for tests: the cache file opens as one this user may not write,
    // which a file's mode cannot make it for every user.
    void setOpenReadOnly(bool readOnly) { m_bOpenReadOnly = readOnly; }
};
