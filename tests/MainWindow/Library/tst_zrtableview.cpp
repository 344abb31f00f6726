// The library table and the My Tones panel's table layout on a real SQLite file:
// the fills with their filters and hidden columns, the header menu, drags that
// carry row ids and are read only from a table of this program, and file drops
// that only the library table takes, as a copy.
// ctest-labels: gui
#include "zrlibraryconstants.h"
#include "zrmytoneswidget.h"
#include "zrsqltablemodel.h"
#include "zrtableview.h"
#include "zrtitlewidget.h"
#include "zrlibraryfixture.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTabWidget>

using namespace ZRLibraryFixture;

// Runs the tables against one store that initTestCase fills once with three user, two library and
// one factory row, and that cleanupTestCase closes. The tests that need a view build a panel of
// their own and call initializeUIComponents before touching its tabs, so no widget state passes
// from one test to the next. They then drive tabs, menu actions, mouse presses and hand-made drag
// events, and read the result from signals and from the widgets' own members. The payload and
// delegate tests need neither panel nor store.
class tst_ZRTableView : public QObject
{
    Q_OBJECT

    ZRTest::TempHome m_home;
    // Fetched once the store is filled and deleted before it is closed; the tests themselves never
    // use it.
    ZRTitleWidget* m_title = nullptr;

    // The caller owns the returned object. Drag events keep only a pointer to it, so it has to
    // outlive each event built on it. The paths become file URLs and need not exist on disk.
    static QMimeData* files(const QStringList& paths)
    {
        auto* data = new QMimeData;
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        data->setUrls(urls);
        return data;
    }

private slots:
    void initTestCase()
    {
        // The group number is the row type and the position in the list is the slot, so "../../x"
        // is type 2, slot 1. The row counts expected further down come from these lists.
        QVERIFY(fillStore({ { 1, { "U1", "U2", "U3" } }, { 2, { "<i>Lib</i>", "../../x" } }, { 3, { "F1" } } }));
        m_title = ZRTitleWidget::getInstance();
    }

    void cleanupTestCase()
    {
        delete m_title;
        ZRDatabaseManager::GetInstance()->closeDatabase();
    }

    void tableLayoutFillsItsTabs()
    {
        ZRMyTonesWidget panel(nullptr, false); // a panel of its own, without the bank tabs
        panel.initializeUIComponents(QString());
        QCOMPARE(panel.objectName(), QStringLiteral("ZRMyTonesWidget"));
        QCOMPARE(panel.m_pTabWidget->count(), 3);
        QCOMPARE(panel.m_pTabWidget->tabText(1), QStringLiteral("My Library"));
        // "Assigned" is current and filled even while the panel is hidden.
        QCOMPARE(panel.m_pCurrentTableView, panel.m_pAssignedTableView);
        QCOMPARE(panel.m_pCurrentModel, panel.m_pUserModel);
        // Three rows are U1, U2 and U3: the type 1 group alone, out of six rows in the store.
        QCOMPARE(panel.m_pUserModel->rowCount(), 3);
        QCOMPARE(panel.m_pAssignedTableView->getSetContentType(), ZRTableView::E_CONTENT_USER);
        QCOMPARE(panel.m_pAssignedTableView->getSetCurrentText(), QStringLiteral("Assigned"));
        // The column name doubles as the failure message, which tells which of the four stayed
        // visible.
        for (const char* column : { "id", "type", "bank", "Length" })
            QVERIFY2(panel.m_pAssignedTableView->isColumnHidden(panel.m_pUserModel->fieldIndex(column)), column);
        QVERIFY(!panel.m_pAssignedTableView->isColumnHidden(panel.m_pUserModel->fieldIndex("Genre")));

        // Hidden, a switch refills the tab but moves no current table.
        panel.m_pTabWidget->setCurrentIndex(1);
        QCOMPARE(panel.m_pLibraryModel->rowCount(), 2);
        QCOMPARE(panel.m_pLibraryTableView->getSetContentType(), ZRTableView::E_CONTENT_LIBRARY);
        QCOMPARE(panel.m_pCurrentTableView, panel.m_pAssignedTableView);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // The library tab is already the current one from the hidden switch, and a tab widget
        // reports only a change of index. Going to tab 2 first makes the return to tab 1 a real
        // change.
        panel.m_pTabWidget->setCurrentIndex(2);
        QCOMPARE(panel.m_pCurrentTableView, panel.m_pFactoryTableView);
        panel.m_pTabWidget->setCurrentIndex(1);
        QCOMPARE(panel.m_pCurrentTableView, panel.m_pLibraryTableView);
        QCOMPARE(panel.m_pLibraryTableView->getSetCurrentText(), QStringLiteral("Library"));
        // Filled again and again: one delegate, the rows once.
        panel.m_pTabWidget->setCurrentIndex(0);
        panel.m_pTabWidget->setCurrentIndex(1);
        // A delegate added at each fill would show here as a second child, since this tab has been
        // filled more than once by now.
        QCOMPARE(panel.m_pLibraryTableView->findChildren<ZRLoopDelegate*>().size(), 1);
        QCOMPARE(panel.m_pLibraryModel->rowCount(), 2);
        // A name from the store is a text, not markup.
        QCOMPARE(panel.m_pLibraryModel->index(0, panel.m_pLibraryModel->fieldIndex("Name")).data().toString(),
            QStringLiteral("<i>Lib</i>"));

        // Has to stand before the call that warns. It also makes the warning compulsory: the test
        // fails if no message matches. The null model must end in that warning, not in a crash.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Found null pointer")));
        panel.hideColumns(nullptr, panel.m_pLibraryTableView);
    }

    void headerMenuHidesAndShowsColumns()
    {
        ZRMyTonesWidget panel(nullptr, false);
        panel.initializeUIComponents(QString());
        ZRTableView* view = panel.m_pAssignedTableView;
        const int genre = panel.m_pUserModel->fieldIndex("Genre");
        QStringList texts;
        for (QAction* action : view->m_pHeaderMenu->actions())
            texts << action->text();
        // Compares the whole list, so a new, missing or reordered menu entry fails here.
        QCOMPARE(texts, QStringList({ "Length", "Assign", "Description", "Artist", "Genre", "Song" }));
        // Works the action directly, without opening the menu; the column has to follow the check
        // mark both ways.
        view->m_pGenreAction->setChecked(false);
        QVERIFY(view->isColumnHidden(genre));
        view->m_pGenreAction->setChecked(true);
        QVERIFY(!view->isColumnHidden(genre));
    }

    void rightPressLeavesTheDragStart()
    {
        ZRMyTonesWidget panel(nullptr, false);
        panel.initializeUIComponents(QString());
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        ZRTableView* view = panel.m_pAssignedTableView;
        QSignalSpy pressed(view, &ZRTableView::mousePressed);
        // Cell rectangles are in viewport coordinates, which is why the presses go to the viewport
        // and not to the view. The panel is shown first so that the rows are laid out.
        const QPoint second
            = view->visualRect(panel.m_pUserModel->index(1, panel.m_pUserModel->fieldIndex("Name"))).center();
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, second);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, second);
        QCOMPARE(view->m_lstSelectedRows.size(), 1);
        const QPoint first
            = view->visualRect(panel.m_pUserModel->index(0, panel.m_pUserModel->fieldIndex("Name"))).center();
        QTest::mousePress(view->viewport(), Qt::RightButton, {}, first);
        // Both presses are signalled, the later one with the right button. The stored press
        // position and the selected row still belong to the left press on row 1, although the
        // right press hit row 0.
        QCOMPARE(pressed.size(), 2);
        QCOMPARE(pressed.at(1).at(0).toInt(), int(Qt::RightButton));
        QCOMPARE(pressed.at(1).at(2).toInt(), 0);
        QCOMPARE(view->m_ptPressPos, second);
        QCOMPARE(view->m_lstSelectedRows.at(0).row(), 1);
    }

    void rowPayloadCarriesIdsOnly_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::newRow("ids and a row") << ZRTableView::encodeRows({ 4, 9, 12 }, 1) << true;
        QTest::newRow("empty") << QByteArray() << false;
        // Nine bytes are more than the eight of the two hand-written headers below, so the cut
        // falls within the ids.
        QTest::newRow("cut short") << ZRTableView::encodeRows({ 4, 9 }, 1).left(9) << false;
        // The first four bytes claim 2147483647 ids and none follow. A decoder that reserved room
        // for the count before checking it against the length would ask for gigabytes.
        QTest::newRow("a huge count") << QByteArray::fromHex("7fffffff00000001") << false;
        QTest::newRow("a negative count") << QByteArray::fromHex("ffffffff00000001") << false;
        QTest::newRow("trailing bytes") << ZRTableView::encodeRows({ 4 }, 0) + "x" << false;
    }

    void rowPayloadCarriesIdsOnly()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        // The -5 marks the list as the caller's own. A good payload must replace it, giving 4, 9,
        // 12 and not -5, 4, 9, 12; a bad one must leave it.
        QList<int> ids { -5 };
        int row = -5;
        QCOMPARE(ZRTableView::decodeRows(bytes, ids, row), valid);
        if (valid) {
            QCOMPARE(ids, QList<int>({ 4, 9, 12 }));
            QCOMPARE(row, 1);
        } else {
            QCOMPARE(ids, QList<int>({ -5 })); // untouched
        }
    }

    void dropsFromOutsideAreRefused()
    {
        ZRMyTonesWidget panel(nullptr, false);
        panel.initializeUIComponents(QString());
        // Fills the library table, which has no rows before its tab is first chosen.
        panel.m_pTabWidget->setCurrentIndex(1);
        ZRTableView* library = panel.m_pLibraryTableView;
        ZRTableView* user = panel.m_pAssignedTableView;
        // Set up before the first event, so the single signal counted at the end also shows that
        // the refused row drop emitted none.
        QSignalSpy dropped(library, &ZRTableView::recordsDropped);

        // A row payload that no table of this program made (no source) is not read.
        QMimeData foreign;
        foreign.setData(QLatin1String(ZRLibrary::kRowDragFormat), QByteArray::fromHex("7fffffff"));
        QDropEvent rowDrop(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, &foreign, Qt::LeftButton, {});
        QCoreApplication::sendEvent(library->viewport(), &rowDrop);
        QVERIFY(!rowDrop.isAccepted());

        // Files on the library table: the outline shows, the drop is a copy.
        QScopedPointer<QMimeData> urls(files({ m_home.path() + QStringLiteral("/a.zr240p") }));
        // The order enter, move, drop is the one Qt delivers in a real drag. The events go
        // straight to the viewport, so no drag is running and no mouse is needed.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, urls.data(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(library->viewport(), &enter);
        QVERIFY(enter.isAccepted()); // else no move of the drag would ever reach the table
        QDragMoveEvent move(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, urls.data(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(library->viewport(), &move);
        QVERIFY(move.isAccepted());
        QCOMPARE(move.dropAction(), Qt::CopyAction);
        QVERIFY(library->m_bIsDragging && library->m_bIsDropAllowed);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, urls.data(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(library->viewport(), &drop);
        QCOMPARE(dropped.size(), 1);
        QCOMPARE(drop.dropAction(), Qt::CopyAction);

        // A move-only file drag, or any file drag over the user table, is refused at its entry.
        library->m_bIsDropAllowed = false;
        QDragEnterEvent moveOnly(QPoint(5, 5), Qt::MoveAction, urls.data(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(library->viewport(), &moveOnly);
        QVERIFY(!moveOnly.isAccepted());
        // Offers a copy, the action the library table takes, so the refusal here comes from the
        // table and not from the action.
        QDragEnterEvent onUser(QPoint(5, 5), Qt::CopyAction, urls.data(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(user->viewport(), &onUser);
        QVERIFY(!onUser.isAccepted());
        QVERIFY(!user->m_bIsDropAllowed);
    }

    void styledDelegateDrawsNoFocusFrame()
    {
        QStandardItemModel model(1, 1);
        model.setData(model.index(0, 0), QStringLiteral("Cell"));
        StyledItemDelegate delegate;
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 80, 20);
        option.state = QStyle::State_Enabled;
        QImage plain(80, 20, QImage::Format_ARGB32);
        QImage focused(80, 20, QImage::Format_ARGB32);
        // A new QImage holds undefined pixels; without the same fill in both, the comparison could
        // fail by chance.
        plain.fill(Qt::white);
        focused.fill(Qt::white);
        {
            // The inner block ends the painter before the image is compared.
            QPainter painter(&plain);
            delegate.paint(&painter, option, model.index(0, 0));
        }
        // The focus flag is the only difference between the two paintings, so any differing pixel
        // would come from it.
        option.state |= QStyle::State_HasFocus;
        {
            QPainter painter(&focused);
            delegate.paint(&painter, option, model.index(0, 0));
        }
        QCOMPARE(focused, plain);
    }
};

// Widgets need a full application object, which this macro creates before it runs the tests.
QTEST_MAIN(tst_ZRTableView)
#include "tst_zrtableview.moc"
