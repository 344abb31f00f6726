// The library's table model on a real SQLite file: which cells may be edited,
// dragged and dropped on, and a cell edit of a library table that writes its row
// through an undoable command, or is refused.
#include "zrsqltablemodel.h"
#include "zrtableview.h"
#include "zrlibraryfixture.h"

#include <QSqlRecord>
#include <QUndoStack>

using namespace ZRLibraryFixture;

// Fills a preset store before each test, opens library tables on its rows, and compares what the
// model reports with what the database holds. The tests read cells back through the fixture's
// `cell` and `idOf`, so a value that changed only in the model's cache would not pass. Edits go
// through `setData`, and the undo stack of the table's view shows whether a command was recorded.
class tst_ZRSqlTableModel : public QObject
{
    Q_OBJECT

    ZRTest::TempHome m_home;

    // A library table over the rows of `type`.
    struct Table
    {
        // Declared before the model because the model's constructor takes its address; members are
        // destroyed in reverse, so the view also outlives the model.
        ZRTableView view { nullptr };
        ZRSqlTableModel model;
        explicit Table(int type)
            : model(nullptr, ZRDatabaseManager::GetInstance()->database(), &view)
        {
            model.setTable(QStringLiteral("presets"));
            model.setFilter(QStringLiteral("type=%1").arg(type));
            model.select();
            view.setModel(&model);
            // The filter picks the rows, while this value tells the view which library it shows.
            // Both come from `type`, so they cannot disagree.
            view.getSetContentType() = ZRTableView::E_CONTENTTYPE(type);
        }
        QModelIndex at(int row, const char* column) { return model.index(row, model.fieldIndex(column)); }
    };

private slots:
    // Every test starts from the same five rows, so edits and deletions in one do not reach the
    // next. `idOf(2, 1)` counts from zero within a type and means "Lib B".
    void init()
    {
        QVERIFY(fillStore({ { 1, { "User A", "User B" } }, { 2, { "Lib A", "Lib B" } }, { 3, { "Fact A" } } }));
    }

    void cleanupTestCase() { ZRDatabaseManager::GetInstance()->closeDatabase(); }

    void flags()
    {
        Table user(1);
        Table factory(3);
        const Qt::ItemFlags name = user.model.flags(user.at(0, "Name"));
        QVERIFY(name & Qt::ItemIsEditable);
        QVERIFY(name & Qt::ItemIsDragEnabled);
        QVERIFY(name & Qt::ItemIsDropEnabled);
        // Being editable depends on the column as well as the table: "Assign" is refused even
        // where "Name" is allowed.
        QVERIFY(!(user.model.flags(user.at(0, "Assign")) & Qt::ItemIsEditable));
        QVERIFY(!(factory.model.flags(factory.at(0, "Name")) & Qt::ItemIsEditable));
        QVERIFY(factory.model.flags(factory.at(0, "Name")) & Qt::ItemIsDragEnabled);
        QVERIFY(!(user.model.flags(QModelIndex()) & Qt::ItemIsDragEnabled));
    }

    void editWithoutALibraryTableIsRefused()
    {
        ZRSqlTableModel model(nullptr, ZRDatabaseManager::GetInstance()->database(), nullptr);
        model.setTable(QStringLiteral("presets"));
        model.setFilter(QStringLiteral("type=1"));
        QVERIFY(model.select());
        const QModelIndex name = model.index(0, model.fieldIndex("Name"));
        QVERIFY(model.setData(name, QStringLiteral("User A"))); // unchanged: accepted, nothing happens
        // The expected message must be registered before the call that emits it, and the test
        // fails if it never arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Found null pointer")));
        QVERIFY(!model.setData(name, QStringLiteral("Other")));
        QCOMPARE(cell(idOf(1, 0), "Name").toString(), QStringLiteral("User A"));
    }

    void cellEditsAreUndoable_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::newRow("Genre") << "Genre"
                               << "Jazz";
        // Quotes, a semicolon and markup must come back character for character, so the text may
        // not be spliced into the SQL or altered as HTML.
        QTest::newRow("Name, as plain text") << "Name"
                                             << "<b>O'Neil</b>\"; DROP TABLE presets; --";
    }

    void cellEditsAreUndoable()
    {
        QFETCH(QString, column);
        QFETCH(QString, text);
        Table library(2);
        // The id is taken once, so the later checks follow the same database row whatever the
        // model reloads.
        const int id = idOf(2, 1);
        const QString before = cell(id, column).toString();
        const QString neighbour = cell(idOf(2, 0), column).toString();
        QVERIFY(library.model.setData(library.at(1, column.toLatin1()), text));
        QCOMPARE(cell(id, column).toString(), text);
        QCOMPARE(library.view.undoStack()->count(), 1);
        QCOMPARE(cell(idOf(2, 0), column).toString(), neighbour); // one row, one column
        library.view.undoStack()->undo();
        QCOMPARE(cell(id, column).toString(), before);
        library.view.undoStack()->redo();
        QCOMPARE(cell(id, column).toString(), text);
        // The table reads the written row again.
        QTRY_COMPARE(library.model.data(library.at(1, column.toLatin1())).toString(), text);
        QCOMPARE(cell(idOf(1, 1), "Name").toString(), QStringLiteral("User B"));
    }

    void editThatCannotBeWrittenIsFalse()
    {
        Table library(2);
        QSqlQuery remove(ZRDatabaseManager::GetInstance()->database());
        // The rows go after the model has read them, so index 0 is still valid but its edit has no
        // row to write to.
        QVERIFY(remove.exec(QStringLiteral("DELETE FROM presets WHERE type=2")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Sql Error")));
        QVERIFY(!library.model.setData(library.at(0, "Genre"), QStringLiteral("Jazz")));
        // A refused edit leaves no undo step behind.
        QCOMPARE(library.view.undoStack()->count(), 0);
    }
};

QTEST_MAIN(tst_ZRSqlTableModel)
#include "tst_zrsqltablemodel.moc"
