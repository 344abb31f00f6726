// The library's undo command: a row of the preset store written back and forth,
// the kinds and rows that change nothing, the name notice of the details form.
#include "zrcommands.h"
#include "zrmytonescontentdetails.h"
#include "zrsqltablemodel.h"
#include "zrlibraryfixture.h"

#include <QSignalSpy>
#include <QUndoStack>

using namespace ZRLibraryFixture;

// Edits rows of the preset store through undo commands and reads the cells back to see what was
// written. Each test takes a row id with idOf, builds the command's data with edit, and lets redo
// or undo do the write. The tests share one store, which init fills anew, so no test may rely on
// what another left in it.
class tst_ZRCommands : public QObject
{
    Q_OBJECT

    ZRTest::TempHome m_home;

    ZRMyTonesCommand::stUndoRedoData edit(
        int id, const QString& field, const QString& from, const QString& to, int type)
    {
        ZRMyTonesCommand::stUndoRedoData data;
        data.fieldName = field;
        data.oldValue = from;
        data.newValue = to;
        data.rowId = id;
        data.contentType = type;
        return data;
    }

private slots:
    // Qt Test runs this before each test function and before each data row, so a name changed by
    // one row is "User A" again for the next.
    void init() { QVERIFY(fillStore({ { 1, { "User A" } }, { 2, { "Lib A" } }, { 3, { "Fact A" } } })); }
    // Closes the store once, after the last test, while m_home still exists.
    void cleanupTestCase() { ZRDatabaseManager::GetInstance()->closeDatabase(); }

    void writesTheRowBothWays()
    {
        const int id = idOf(1, 0);
        QUndoStack stack;
        // push calls redo itself, so the first write happens here, and the stack owns the command
        // from now on.
        stack.push(new ZRMyTonesCommand(
            ZRMyTonesCommand::E_COMMAND_CELL_EDIT, edit(id, "Name", "User A", "Lead", 1), nullptr, nullptr));
        QCOMPARE(cell(id, "Name").toString(), QStringLiteral("Lead"));
        stack.undo();
        QCOMPARE(cell(id, "Name").toString(), QStringLiteral("User A"));
        stack.redo();
        QCOMPARE(cell(id, "Name").toString(), QStringLiteral("Lead"));
        // Only the named column may change: Genre still holds its filled value after three writes
        // to Name.
        QCOMPARE(cell(id, "Genre").toString(), QStringLiteral("Rock"));
    }

    void changesNothing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("warns");
        QTest::newRow("factory row") << 0 << 3 << "Name" << false;
        QTest::newRow("unknown kind") << 2 << 1 << "Name" << false;
        // The field is one string that reads like two assignments; it must fail as a column name
        // and leave Name as it was.
        QTest::newRow("no such column") << 0 << 1 << "Name=1, Genre" << true;
        QTest::newRow("the row id itself") << 0 << 1 << "id" << true;
    }

    void changesNothing()
    {
        QFETCH(int, kind);
        QFETCH(int, type);
        QFETCH(QString, field);
        QFETCH(bool, warns);
        const int id = idOf(type, 0);
        const QString before = cell(id, "Name").toString();
        // The kind is cast from a plain number so that a row can carry 2. No stack is involved, so
        // redo is called by hand.
        ZRMyTonesCommand command(
            ZRMyTonesCommand::E_COMMAND_TYPE(kind), edit(id, field, before, "Changed", type), nullptr, nullptr);
        // An announced message that never comes fails the test, so these rows also prove that the
        // warning is given.
        if (warns)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Sql Error")));
        command.redo();
        QVERIFY(!command.m_bLastWriteDone);
        QCOMPARE(cell(id, "Name").toString(), before);
        QCOMPARE(cell(id, "id").toInt(), id);
    }

    void detailsHearOnlyOfAWrittenName()
    {
        ZRSqlTableModel model(nullptr, ZRDatabaseManager::GetInstance()->database(), nullptr);
        model.setTable(QStringLiteral("presets"));
        ZRMyTonesContentDetails details(ZRTableView::E_CONTENT_LIBRARY, &model, nullptr);
        QSignalSpy names(&details, &ZRMyTonesContentDetails::presetNameChanged);
        const int id = idOf(2, 0);
        ZRMyTonesCommand genre(
            ZRMyTonesCommand::E_COMMAND_DETAILS_EDIT, edit(id, "Genre", "Rock", "Jazz", 2), &details, nullptr);
        // Genre is written, yet the form stays silent, since the signal concerns the name alone.
        genre.redo();
        QCOMPARE(names.size(), 0);
        ZRMyTonesCommand name(
            ZRMyTonesCommand::E_COMMAND_DETAILS_EDIT, edit(id, "Name", "Lib A", "Lib Z", 2), &details, nullptr);
        name.redo();
        QCOMPARE(names.size(), 1);
        QCOMPARE(names.at(0).at(1).toString(), QStringLiteral("Lib Z"));
        // The id is moved 100 past the real one to miss the filled rows; the failed write must
        // leave the signal count at 1.
        ZRMyTonesCommand missing(
            ZRMyTonesCommand::E_COMMAND_DETAILS_EDIT, edit(id + 100, "Name", "a", "b", 2), &details, nullptr);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Sql Error")));
        missing.redo();
        QCOMPARE(names.size(), 1);
    }
};

QTEST_MAIN(tst_ZRCommands)
#include "tst_zrcommands.moc"
