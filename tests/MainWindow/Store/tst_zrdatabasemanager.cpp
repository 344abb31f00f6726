// The preset store on a real SQLite file in a private home folder: the
// connection, the table, the row operations and the shape of stored rows.
#include "zrdatabasemanager.h"
#include "zrpresetrows.h"
#include "zrjson.h"
#include "zrtestenv.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <memory>

namespace {
// A Qt message handler is a plain function with no state of its own, so the lines are collected in
// a global. Each capture clears it first.
QStringList g_lines;
// While installed, it takes the messages away from the earlier handler, which therefore has to be
// put back after each capture.
void captureHandler(QtMsgType, const QMessageLogContext&, const QString& msg)
{
    g_lines << msg;
}

// Has to name the same file as the store does. The first test checks this by looking for the file
// here after opening the store.
QString dbFile(const QString& home)
{
    return home + QStringLiteral("/Klevaron/TarvoZudorirer/TarvoZudorirer.db.sqlite");
}

// Opens the store the way start-up does: open, create the table, drop user rows.
void startUp(ZRDatabaseManager* store)
{
    store->openDatabase();
    // The result is not checked, because the statement fails without harm when the table is
    // already there.
    store->createTable(ZRDatabaseManager::E_TABLE_PRESETS, QString());
    // The number becomes part of the text, giving "DELETE FROM presets WHERE type=1", which drops
    // the user rows and leaves the factory rows of type 3.
    QVERIFY(store->deleteRow(ZRDatabaseManager::E_TABLE_QUERY, 0,
                             QStringLiteral("DELETE FROM presets WHERE type=%1").arg(1)));
}

// Reads through the store's own connection but not through its row functions, so what they wrote
// is checked independently. Column names are pasted into the statement, since SQL cannot bind
// them, while the type is bound. A failed query gives an empty list, just like no match, so it
// shows up as a wrong size.
QList<QVariantList> rows(ZRDatabaseManager* store, const QString& columns, int type)
{
    QList<QVariantList> out;
    QSqlQuery query(store->database());
    query.prepare(QStringLiteral("SELECT %1 FROM presets WHERE type=? ORDER BY id").arg(columns));
    query.addBindValue(type);
    if (!query.exec())
        return out;
    while (query.next()) {
        QVariantList row;
        // The number of values follows the column list, so the order of the names passed in is the
        // index order in each row.
        for (int i = 0; i < query.record().count(); ++i)
            row << query.value(i);
        out << row;
    }
    return out;
}
} // namespace

// Checks the preset store against a real SQLite file, both through its own functions and by
// reading the rows with plain SQL. Every test gets a new home folder, while the store comes from
// GetInstance() and is not owned here. The connection is therefore what has to be opened and
// closed around each test: a test opens it when its file is ready, often through startUp(), and
// cleanup() closes it. Row type 1 stands for user presets and type 3 for factory presets
// throughout.
class tst_ZRDatabaseManager : public QObject
{
    Q_OBJECT

    std::unique_ptr<ZRTest::TempHome> m_home;
    // Taken from GetInstance() and never deleted here.
    ZRDatabaseManager* m_store = nullptr;

private slots:
    // The new home comes first, so the store cannot pick up a path in another one. The database is
    // not opened here, because some tests have to put a file in place before that.
    void init()
    {
        m_home.reset(new ZRTest::TempHome);
        m_store = ZRDatabaseManager::GetInstance(nullptr);
    }

    // The connection is closed before its folder goes: some systems refuse to delete an open file,
    // and the next test must not carry on with the old one. One test has closed the store by
    // itself, so a second close has to be harmless.
    void cleanup()
    {
        m_store->closeDatabase();
        m_home.reset();
    }

    void firstRunCreatesFileAndExactTable()
    {
        g_lines.clear();
        // The call returns the handler it replaces, which is kept to be put back.
        const QtMessageHandler old = qInstallMessageHandler(captureHandler);
        QVERIFY(m_store->openDatabase());
        qInstallMessageHandler(old);

        QVERIFY(QFile::exists(dbFile(m_home->path())));
        QCOMPARE(m_store->database().connectionName(), QStringLiteral("TarvoZudorirer"));
        QCOMPARE(m_store->database().userName(), QStringLiteral("TarvoZudorirer"));
        // Opening a closed store logs its path exactly once. The reopening below must add none.
        QVERIFY(g_lines.filter(QStringLiteral("Db path: ")).size() == 1);
        // The password setting is never written to the log.
        QVERIFY(g_lines.filter(QStringLiteral("pld@794")).isEmpty());

        QVERIFY(m_store->createTable(ZRDatabaseManager::E_TABLE_PRESETS, QString()));
        QSqlQuery query(m_store->database());
        // SQLite keeps the text of the statement that made a table, so this compares the whole
        // definition, not just the column names.
        QVERIFY(query.exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE name='presets'")));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), QString::fromLatin1(ZRPresetRows::kCreateTableStatement));

        // Reopening an open connection logs no path again.
        g_lines.clear();
        qInstallMessageHandler(captureHandler);
        QVERIFY(m_store->openDatabase());
        qInstallMessageHandler(old);
        QVERIFY(g_lines.filter(QStringLiteral("Db path: ")).isEmpty());
    }

    void secondRunKeepsFactoryRowsAndDropsUserRows()
    {
        startUp(m_store);
        // One row of each type is left in the file, so the second run has something to keep and
        // something to drop.
        QVERIFY(m_store->insertPreset(3, 0, QStringLiteral("Clean"), QStringLiteral("{}"), 0, 50));
        QVERIFY(m_store->insertPresetName(1, 0, QStringLiteral("Mine")));
        m_store->closeDatabase(); // a run that ended without its shutdown steps

        QVERIFY(m_store->openDatabase());
        // The table is there already: the statement fails and changes nothing.
        QVERIFY(!m_store->createTable(ZRDatabaseManager::E_TABLE_PRESETS, QString()));
        // The reason matters as well: any other error would also make createTable() return false.
        QVERIFY(m_store->lastError().text().contains(QStringLiteral("already exists")));
        QVERIFY(m_store->deletePresets(1));
        // The factory row has survived both the close and the delete, which only touches the type
        // it is given.
        QCOMPARE(m_store->countPresets(3), 1);
        QCOMPARE(m_store->countPresets(1), 0);
    }

    // The names would come back changed, or break the statement, if values were pasted into the
    // SQL text instead of being bound.
    void valuesAreStoredUnchanged_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("apostrophe") << QStringLiteral("Rock'n'Roll");
        QTest::newRow("double quote") << QStringLiteral("The \"Big\" One");
        // The "%1" would be replaced if the name passed through QString::arg() as part of a
        // pattern.
        QTest::newRow("percent") << QStringLiteral("100% Fuzz %1 %s");
        // In a pasted statement the quote would end the value and the rest would run as SQL,
        // dropping the table.
        QTest::newRow("sql") << QStringLiteral("x'); DROP TABLE presets; --");
        QTest::newRow("non-ascii") << QStringLiteral("Brüllaffe Ørkén 日本");
        // Neither the 45 characters nor the 90 after the rename may be cut.
        QTest::newRow("longer than 30") << QString(45, QLatin1Char('L'));
        QTest::newRow("empty") << QString(QLatin1String(""));
    }

    void valuesAreStoredUnchanged()
    {
        QFETCH(QString, name);
        startUp(m_store);
        Json::Value preset(Json::objectValue);
        preset["name"] = name.toStdString();
        const QString data = QString::fromStdString(ZRJson::styled(preset));
        QVERIFY(m_store->insertPreset(3, 7, name, data, 1, 42));
        // The rename doubles the name in its column only. The stored data must still hold the JSON
        // text with the single name.
        QVERIFY(m_store->updatePresetName(3, 7, name + name));
        // Index 7 is now used by both types, and each type must still give exactly one row.
        QVERIFY(m_store->insertPresetName(1, 7, name));

        const auto factory = rows(m_store, QStringLiteral("Name, data, factmodify, presetvolume"), 3);
        QCOMPARE(factory.size(), 1);
        QCOMPARE(factory[0][0].toString(), name + name);
        QCOMPARE(factory[0][1].toString(), data);
        QCOMPARE(factory[0][2].toInt(), 1);
        QCOMPARE(factory[0][3].toInt(), 42);
        const auto user = rows(m_store, QStringLiteral("Name"), 1);
        QCOMPARE(user.size(), 1);
        QCOMPARE(user[0][0].toString(), name);
    }

    // A bank holds three presets. The bank is index / 3 + 1 in whole numbers, and Assign joins it
    // with index + 1. Index 4 gives 4 / 3 = 1, so bank 2 and "2:5"; index 98 gives 32 + 1 = 33 and
    // "33:99".
    void rowShape_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("bank");
        QTest::addColumn<QString>("assign");
        QTest::newRow("first") << 0 << 1 << QStringLiteral("1:1");
        QTest::newRow("end of bank 1") << 2 << 1 << QStringLiteral("1:3");
        QTest::newRow("start of bank 2") << 3 << 2 << QStringLiteral("2:4");
        QTest::newRow("restore example") << 4 << 2 << QStringLiteral("2:5");
        QTest::newRow("last") << 98 << 33 << QStringLiteral("33:99");
    }

    void rowShape()
    {
        QFETCH(int, index);
        QFETCH(int, bank);
        QFETCH(QString, assign);
        startUp(m_store);
        // The two -1 values are stored as they are and not turned into NULL, unlike the columns of
        // a row made from a name alone.
        QVERIFY(m_store->insertPreset(3, index, QStringLiteral("F"), QStringLiteral("{}"), -1, -1));
        QVERIFY(m_store->insertPresetName(1, index, QStringLiteral("U")));

        // The checks below use positions in this list: 0 is bank, 1 is Assign, and 7 is data.
        const QString cols =
            QStringLiteral("bank, Assign, presetindex, Length, Genre, factmodify, presetvolume, data");
        const auto full = rows(m_store, cols, 3);
        QCOMPARE(full[0][0].toInt(), bank);
        QCOMPARE(full[0][1].toString(), assign);
        QCOMPARE(full[0][2].toInt(), index);
        // Length is left NULL while Genre gets a fixed text, although the caller passes neither.
        QVERIFY(full[0][3].isNull());
        QCOMPARE(full[0][4].toString(), QStringLiteral("Rock"));
        QCOMPARE(full[0][5].toInt(), -1);
        // A row made from a name alone leaves the preset's numbers and text NULL.
        const auto nameOnly = rows(m_store, cols, 1);
        QCOMPARE(nameOnly[0][1].toString(), assign);
        QVERIFY(nameOnly[0][5].isNull());
        QVERIFY(nameOnly[0][6].isNull());
        QVERIFY(nameOnly[0][7].isNull());
    }

    void rowOperations()
    {
        startUp(m_store);
        // insertRow() writes the new id into this variable. SQLite numbers such rows from 1, so a
        // value above 0 shows that it was set.
        qint32 id = -1;
        // The first value is the row's type, which is why the row is looked up under type 2 below.
        // The apostrophe would end a pasted value early.
        QStringList values{QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("Lib'rary")};
        QVERIFY(m_store->insertRow(ZRDatabaseManager::E_TABLE_PRESETS, values, id, QString()));
        QVERIFY(id > 0);

        QVERIFY(m_store->updateRow(ZRDatabaseManager::E_TABLE_PRESETS, id, {QStringLiteral("Name")},
                                   {QStringLiteral("a\"b")}, QString()));
        // Column names are not bound values: anything outside the table's own is refused.
        QVERIFY(!m_store->updateRow(ZRDatabaseManager::E_TABLE_PRESETS, id,
                                    {QStringLiteral("Name=NULL, type")}, {QStringLiteral("9")}, QString()));
        // Even a real column is refused when it is the id, since a changed id would leave callers
        // holding one that no longer finds the row.
        QVERIFY(!m_store->updateRow(ZRDatabaseManager::E_TABLE_PRESETS, id, {QStringLiteral("id")},
                                    {QStringLiteral("9")}, QString()));
        // Both refused updates must have left the row alone: it still has its type and id, and the
        // name from the accepted update.
        const auto lib = rows(m_store, QStringLiteral("id, Name"), 2);
        QCOMPARE(lib.size(), 1);
        QCOMPARE(lib[0][0].toInt(), id);
        QCOMPARE(lib[0][1].toString(), QStringLiteral("a\"b"));

        // The query is handed over by reference and comes back already run but placed before the
        // first row, so next() has to be called first.
        QSqlQuery all;
        QVERIFY(m_store->readAll(ZRDatabaseManager::E_TABLE_PRESETS, all));
        QVERIFY(all.next());

        // Deleting an id that does not exist succeeds and deletes nothing.
        QVERIFY(m_store->deleteRow(ZRDatabaseManager::E_TABLE_PRESETS, id + 100, QString()));
        // The row is still there after the delete with a foreign id, so a true result means the
        // statement ran, not that a row was removed.
        QCOMPARE(m_store->countPresets(2), 1);
        QVERIFY(m_store->deleteRow(ZRDatabaseManager::E_TABLE_PRESETS, id, QString()));
        QCOMPARE(m_store->countPresets(2), 0);

        // An unknown operation kind runs nothing.
        const auto bogus = static_cast<ZRDatabaseManager::E_TABLETYPE>(7);
        // Both statements are valid SQL and would succeed if they were run, so the refusal has to
        // come from the kind.
        QVERIFY(!m_store->createTable(bogus, QStringLiteral("CREATE TABLE other (x INTEGER)")));
        QVERIFY(!m_store->deleteRow(bogus, 0, QStringLiteral("DELETE FROM presets")));
    }

    // A cache that cannot be opened goes aside under a dated name with its
    // journal (left beside a fresh file, a hot journal would be played into
    // it); nothing already set aside is overwritten, and the sentence comes once.
    void unopenableCacheIsSetAsideWithItsJournal()
    {
        const QString path = dbFile(m_home->path());
        // No table is created before the check, so this also shows that a brand-new file counts as
        // sound and gives no notice.
        QVERIFY(m_store->openDatabase());
        QCOMPARE(m_store->checkCache(), ZRDatabaseManager::CacheState::Sound); // a first run
        QVERIFY(m_store->takeCacheNotice().isEmpty());
        // Closed so that the file can be taken away and replaced below.
        m_store->closeDatabase();

        // Returns a bool instead of using QVERIFY, so that a failed write stops the test itself
        // and not just this helper.
        const auto put = [](const QString& file, const QByteArray& bytes) {
            QFile f(file);
            return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
        };
        QVERIFY(QFile::remove(path));
        // A folder in the file's place cannot be opened as a database. The entry inside makes it
        // possible to tell later that the folder was moved whole.
        QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
        QVERIFY(put(path + QStringLiteral("-journal"), "hot journal"));
        // Names a repair in this second or the next could take are already used.
        const QDateTime now = QDateTime::currentDateTime();
        QStringList taken;
        // The names are exact to the second. Taking this second and the next one forces a clash
        // even if the clock moves on before the repair.
        for (const QDateTime& t : {now, now.addSecs(1)}) {
            taken << path + QStringLiteral(".damaged-") + t.toString(QStringLiteral("yyyyMMdd-HHmmss"));
            QVERIFY(put(taken.last(), "older"));
        }

        QVERIFY(!m_store->openDatabase());
        // The check repairs as well as reports: afterwards the store is open on a fresh file with
        // its table.
        QCOMPARE(m_store->checkCache(), ZRDatabaseManager::CacheState::Rebuilt);
        // Taking the notice clears it, so the second call gives nothing.
        QVERIFY(!m_store->takeCacheNotice().isEmpty());
        QVERIFY(m_store->takeCacheNotice().isEmpty());
        // Works without another openDatabase() or createTable() call.
        QVERIFY(m_store->insertPresetName(1, 0, QStringLiteral("fresh")));
        QCOMPARE(m_store->countPresets(1), 1);
        QVERIFY(QFileInfo(path).isFile());
        QVERIFY(!QFile::exists(path + QStringLiteral("-journal")));

        // The older files kept their bytes, so the repair found a free name instead of writing
        // over them.
        for (const QString& old : taken)
            QCOMPARE(ZRTest::readFile(old), QByteArray("older"));
        const QFileInfo file(path);
        const QString folder = file.absolutePath() + QLatin1Char('/');
        // Folders have to be listed too, because the thing moved aside is one. The two names taken
        // beforehand are then removed from the list.
        QStringList aside = QDir(folder).entryList({file.fileName() + QStringLiteral(".damaged-*")}, QDir::AllEntries);
        for (const QString& old : taken)
            aside.removeAll(QFileInfo(old).fileName());
        QCOMPARE(aside.size(), 2); // the folder and its journal, under one new name
        // The folder's new name ends in a digit and the other one in "-journal", so the pattern
        // picks the folder.
        const QString moved = folder + aside.filter(QRegularExpression(QStringLiteral("\\d$"))).value(0);
        QVERIFY(QFileInfo(moved + QStringLiteral("/inside")).isDir());
        QCOMPARE(ZRTest::readFile(moved + QStringLiteral("-journal")), QByteArray("hot journal"));
    }

    // A sound file whose presets table lacks a column the program uses (an
    // older version's, a hand edit's) fails every later statement that names
    // it: it goes aside and a fresh one is made, as for random bytes. More
    // than the program uses (a further table or column) is left as it is.
    void cacheOfAnotherShape_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<bool>("rebuilt");
        // The rows start from the program's own statement, so they follow it when a column is
        // added.
        const QString full = QString::fromLatin1(ZRPresetRows::kCreateTableStatement);
        QString missing = full;
        // This text must match the statement exactly. If it did not, nothing would be removed and
        // the row would describe a sound table.
        missing.remove(QStringLiteral("presetvolume INTEGER, "));
        QTest::newRow("other columns") << QStringList{QStringLiteral("CREATE TABLE presets (id INTEGER PRIMARY KEY, "
                                                                     "slot INTEGER, title TEXT, body BLOB)"),
                                                      QStringLiteral("INSERT INTO presets VALUES (1, 0, 'Old', x'00')")}
                                       << true;
        QTest::newRow("a missing column") << QStringList{missing} << true;
        // The view offers every column and can be read like the table, but SQLite does not allow
        // inserting into a view, so it cannot serve as the cache.
        QTest::newRow("a view in its place")
            << QStringList{QString(full).replace(QStringLiteral("TABLE presets"), QStringLiteral("TABLE kept")),
                           QStringLiteral("CREATE VIEW presets AS SELECT * FROM kept")}
            << true;
        QTest::newRow("an extra table only") << QStringList{full, QStringLiteral("CREATE TABLE notes (x TEXT)")} << false;
        QTest::newRow("an extra column")
            << QStringList{full, QStringLiteral("ALTER TABLE presets ADD COLUMN rating INTEGER")} << false;
    }

    void cacheOfAnotherShape()
    {
        QFETCH(QStringList, statements);
        QFETCH(bool, rebuilt);
        const QString path = dbFile(m_home->path());
        // SQLite creates a missing file but not its folder, and the store has not been opened yet.
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        {
            // The block ends the life of the connection object and the query before
            // removeDatabase(), which needs both gone. The separate name keeps this connection
            // apart from the store's.
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("shape"));
            other.setDatabaseName(path);
            QVERIFY(other.open());
            QSqlQuery query(other);
            for (const QString& statement : statements)
                QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));
            // Marks the tables that must survive, so a needless rebuild would show as a lost row.
            if (!rebuilt)
                QVERIFY(query.exec(QStringLiteral("INSERT INTO presets (type, Name) VALUES (3, 'Kept')")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("shape"));
        // Read once the other connection is gone, so the bytes are final and can be compared with
        // the file set aside.
        const QByteArray before = ZRTest::readFile(path);

        QVERIFY(m_store->openDatabase());
        QCOMPARE(m_store->checkCache(),
                 rebuilt ? ZRDatabaseManager::CacheState::Rebuilt : ZRDatabaseManager::CacheState::Sound);
        // Only a rebuild leaves a notice, and taking it empties it in either case.
        QCOMPARE(m_store->takeCacheNotice().isEmpty(), !rebuilt);
        QVERIFY(m_store->takeCacheNotice().isEmpty());
        const QFileInfo file(path);
        const QStringList aside
            = QDir(file.absolutePath()).entryList({file.fileName() + QStringLiteral(".damaged-*")}, QDir::Files);
        QCOMPARE(aside.size(), rebuilt ? 1 : 0);
        if (rebuilt) {
            // The old file is moved aside as it was, byte for byte, so its content can still be
            // recovered.
            QCOMPARE(ZRTest::readFile(file.absolutePath() + QLatin1Char('/') + aside.value(0)), before);
            QCOMPARE(m_store->countPresets(3), 0);
            QSqlQuery query(m_store->database());
            QVERIFY(query.exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE name='presets'")));
            QVERIFY(query.next());
            QCOMPARE(query.value(0).toString(), QString::fromLatin1(ZRPresetRows::kCreateTableStatement));
        } else {
            QCOMPARE(m_store->countPresets(3), 1);
        }
        // Every statement of the program works on what the check let through.
        QVERIFY(m_store->insertPreset(3, 4, QStringLiteral("New"), QStringLiteral("{}"), 0, 50));
        QVERIFY(m_store->updatePresetName(3, 4, QStringLiteral("Renamed")));
        QVERIFY(m_store->deletePresets(1));
        // Names every column the program uses, so a missing one would make the query fail and the
        // list come back empty.
        const auto stored = rows(m_store, ZRPresetRows::columns().join(QLatin1Char(',')), 3);
        // A rebuilt cache holds just the new row, a kept one also holds "Kept". The new row has
        // the highest id and so comes last.
        QCOMPARE(stored.size(), rebuilt ? 1 : 2);
        QCOMPARE(stored.last().value(3).toString(), QStringLiteral("Renamed"));
    }

    void failedStatementKeepsItsError()
    {
        startUp(m_store);
        // The table does not exist, so SQLite itself refuses the statement. Its reason must still
        // be readable after the call has returned.
        QVERIFY(!m_store->deleteRow(ZRDatabaseManager::E_TABLE_QUERY, 0,
                                    QStringLiteral("DELETE FROM missing WHERE type=1")));
        QVERIFY(m_store->lastError().text().contains(QStringLiteral("no such table")));
    }

    void everythingFailsAfterClose()
    {
        startUp(m_store);
        m_store->closeDatabase();
        // Closing also removes the connection's name from Qt, and asking for the database
        // afterwards must not bring it back.
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("TarvoZudorirer")));
        QVERIFY(!m_store->database().isValid());
        qint32 id = 0;
        QVERIFY(!m_store->createTable(ZRDatabaseManager::E_TABLE_PRESETS, QString()));
        QVERIFY(!m_store->deletePresets(1));
        QVERIFY(!m_store->insertRow(ZRDatabaseManager::E_TABLE_PRESETS, {}, id, QString()));
        QVERIFY(!m_store->insertPreset(3, 0, QStringLiteral("x"), QStringLiteral("{}"), 0, 0));
        // A count of -1 means the query could not run, which keeps it apart from 0 for an empty
        // table.
        QCOMPARE(m_store->countPresets(3), -1);
    }

    void progressPercentages()
    {
        // The values agree with k * 100 / 99 rounded down: 50 gives 50.5 and so 50, 98 gives 98.9
        // and so 98. Only the last step reaches 100.
        for (int k = 1; k <= 98; ++k)
            QCOMPARE(ZRPresetRows::progressPercent(k, 99), k);
        QCOMPARE(ZRPresetRows::progressPercent(99, 99), 100);
    }

    // The preset is the first member of the object at position 3, counted from 0. A missing number
    // is reported as -1 and a missing name as empty text, and neither makes the reply invalid.
    void presetFromReply_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("factModify");
        QTest::addColumn<int>("level");
        QTest::newRow("full") << R"(["rcr",5,3,{"3":{"name":"Crunch","FACTMODIFY":1,"PRS LEVL":64,"fxc":[]}}])"
                              << true << "Crunch" << 1 << 64;
        // JsonCpp keeps object members sorted by name, so "a" is the first one although "b" is
        // written before it.
        QTest::newRow("first member by name")
            << R"(["rcr",5,3,{"b":{"name":"B"},"a":{"name":"A"}}])" << true << "A" << -1 << -1;
        QTest::newRow("no name") << R"(["rcr",5,3,{"x":{"FACTMODIFY":0}}])" << true << "" << 0 << -1;
        // Three items end at position 2, so there is nothing at position 3 to read.
        QTest::newRow("acknowledgement") << R"(["ack",5,3])" << false << "" << -1 << -1;
        QTest::newRow("item 3 not an object") << R"(["rcr",5,3,"text"])" << false << "" << -1 << -1;
        QTest::newRow("empty object") << R"(["rcr",5,3,{}])" << false << "" << -1 << -1;
        QTest::newRow("member not an object") << R"(["rcr",5,3,{"a":7}])" << false << "" << -1 << -1;
    }

    void presetFromReply()
    {
        QFETCH(QString, reply);
        QFETCH(bool, ok);
        Json::Value value;
        QVERIFY(ZRJson::parseComplete(reply.toStdString(), value));
        ZRPresetRows::StoredPreset preset;
        QCOMPARE(ZRPresetRows::presetFromReply(value, preset), ok);
        // After a refusal the preset's fields are not looked at, so the last three columns of
        // those rows carry no expectation.
        if (!ok)
            return;
        // QTEST fetches the expected value from the named column itself, which is why only two
        // columns are fetched above.
        QTEST(preset.name, "name");
        QTEST(preset.factModify, "factModify");
        QTEST(preset.presetVolume, "level");
        Json::Value data;
        // The stored text must be complete JSON in its own right, holding the same name as the
        // separate field.
        QVERIFY(ZRJson::parseComplete(preset.data.toStdString(), data));
        QCOMPARE(QString::fromStdString(data.get("name", "").asString()), preset.name);
        QVERIFY(preset.data.contains(QLatin1Char('\n'))); // indented text
    }
};

// No widgets are used, so a QCoreApplication is enough and the test runs without a display.
QTEST_GUILESS_MAIN(tst_ZRDatabaseManager)
#include "tst_zrdatabasemanager.moc"
