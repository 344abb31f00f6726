// The preset button view and its details form on a real SQLite file: the buttons
// of one content type (shown once however often they load), the selection kept in
// reading order, names that stay texts and never become paths, the save action's
// questions, drags from outside, and the panel's button layout.
#include "modaldriver.h"
#include "zrmytonescontentdetails.h"
#include "zrmytonescontentwidget.h"
#include "zrmytoneswidget.h"
#include "zrsqltablemodel.h"
#include "zrtitlewidget.h"
#include "zrlibraryfixture.h"

#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTabWidget>

using namespace ZRLibraryFixture;

// The cases read one store, filled once in initTestCase with five rows of type 1, one of type 2
// and one of type 3. A case that needs buttons builds its own View or panel over that store, so
// the row numbers, counts and names checked below all depend on that fill.
class tst_ZRMyTonesContent : public QObject
{
    Q_OBJECT

    ZRTest::TempHome m_home;
    // Stays null if the store cannot be filled, since QVERIFY returns before it is set; the delete
    // in cleanupTestCase then does nothing.
    ZRTitleWidget* m_title = nullptr;

    // The content is handed the model's address, so the model is declared first: it is built
    // before the content and destroyed after it.
    struct View
    {
        ZRSqlTableModel model;
        ZRMyTonesContent content;
        // The comma expression sets the table before the address is passed on, so the content's
        // constructor already finds the model on "presets".
        explicit View(ZRTableView::E_CONTENTTYPE type)
            : model(nullptr, ZRDatabaseManager::GetInstance()->database(), nullptr)
            , content(type, (model.setTable(QStringLiteral("presets")), &model), nullptr)
        { }
        ZRMyTonesContentWidget* list() { return content.m_pContentWidget; }
        // Gives null when the row holds a widget of another class.
        ZRPresetButton* button(int row) { return qobject_cast<ZRPresetButton*>(list()->itemWidget(list()->item(row))); }
    };

private slots:
    void initTestCase()
    {
        // A name's position is its zero-based slot: "Lead" is idOf(1, 3). The markup and the path
        // among the names must come out as literal text on the buttons.
        QVERIFY(fillStore({ { 1, { "Clean", "<b>Bold</b>", "../../etc/passwd", "Lead", "Solo" } }, { 2, { "Lib" } },
            { 3, { "Factory" } } }));
        m_title = ZRTitleWidget::getInstance();
    }

    void cleanupTestCase()
    {
        delete m_title;
        ZRDatabaseManager::GetInstance()->closeDatabase();
    }

    // Labels count slots from one while presetNumber() counts from zero: slot 1 reads "1:2", yet
    // row 4 reports 4.
    void buttonsFromTheStoreOnce()
    {
        View view(ZRTableView::E_CONTENT_USER);
        view.content.connectSignalAndSlots();
        QCOMPARE(view.list()->count(), 5);
        QCOMPARE(view.button(0)->text(), QStringLiteral("1:1 Clean"));
        QCOMPARE(view.button(1)->text(), QStringLiteral("1:2 <b>Bold</b>"));
        QCOMPARE(view.button(0)->primaryKey(), idOf(1, 0));
        QCOMPARE(view.button(4)->presetNumber(), 4);
        QCOMPARE(view.button(0)->size(), QSize(119, 35));
        QVERIFY(view.content.m_pDetails->isHidden());

        // Loading again must not append the same five rows a second time.
        view.list()->loadPreset();
        QCOMPARE(view.list()->count(), 5);
        view.content.updatePresetUI(idOf(1, 3), 3); // shown already
        view.content.updatePresetUI(99999, 7); // no such row
        QCOMPARE(view.list()->count(), 5);
        // The row is found by its id, not by the view's type: a library row joins this user view
        // as the sixth button. Its label still reads "1:1", so the 9 passed in does not show
        // there.
        view.content.updatePresetUI(idOf(2, 0), 9);
        QCOMPARE(view.list()->count(), 6);
        QCOMPARE(view.button(5)->text(), QStringLiteral("1:1 Lib"));

        view.content.clearUI();
        QCOMPARE(view.list()->count(), 0);
        QVERIFY(view.list()->selectedPresets().isEmpty());
    }

    void selectionInReadingOrderAndReports()
    {
        View view(ZRTableView::E_CONTENTTYPE(1));
        view.content.connectSignalAndSlots();
        view.content.resize(300, 400);
        view.content.show();
        // The expected order is worked out from button positions, so the view has to be on screen
        // and laid out first.
        QVERIFY(QTest::qWaitForWindowExposed(&view.content));
        QSignalSpy reports(view.list(), &ZRMyTonesContentWidget::currentPresetChanged);
        // Without a device every selection change reports the selected buttons.
        for (int row : { 4, 0, 2 })
            view.list()->item(row)->setSelected(true);
        // The rows were selected as 4, 0, 2, so an answer in selection order would fail. The order
        // is computed from top to bottom, then left to right, because the view's width decides
        // where the lines break: three buttons of 119 need 357 pixels and the view is set to 300.
        QList<ZRPresetButton*> expected { view.button(0), view.button(2), view.button(4) };
        std::sort(expected.begin(), expected.end(), [](ZRPresetButton* a, ZRPresetButton* b) {
            return a->pos().y() < b->pos().y() || (a->pos().y() == b->pos().y() && a->pos().x() < b->pos().x());
        });
        QCOMPARE(view.list()->selectedPresets(), expected);
        QVERIFY(view.button(2)->isChecked());
        QVERIFY(!reports.isEmpty());
        QCOMPARE(reports.last().at(2).toInt(), 1);
        // The checked state of a button must follow its list item in both directions.
        view.list()->item(2)->setSelected(false);
        QVERIFY(!view.button(2)->isChecked());
        QCOMPARE(view.list()->selectedPresets().size(), 2);

        // The details form follows and passes a name on to its button.
        view.content.m_pDetails->onCurrentPresetChanged(3, idOf(1, 3));
        QCOMPARE(view.content.m_pDetails->m_pNameEdit->text(), QStringLiteral("Lead"));
        view.content.m_pDetails->onCurrentPresetChanged(40, 1); // beyond the rows: kept, remembered
        QCOMPARE(view.content.m_pDetails->m_pNameEdit->text(), QStringLiteral("Lead"));
        QCOMPARE(view.content.m_pDetails->m_iRow, 40);
        // The form still remembers row 40 here, so it goes back to row 3 before a name is passed
        // on. Button 3 then shows the bare name, without the number prefix it was loaded with.
        view.content.m_pDetails->onCurrentPresetChanged(3, idOf(1, 3));
        view.content.m_pDetails->emitPresetNameChanged(QStringLiteral("Renamed"));
        QCOMPARE(view.button(3)->text(), QStringLiteral("Renamed"));
    }

    // Each slash or backslash becomes one underscore, line breaks are dropped, other characters
    // stay, and ".dat" is added. Names that are empty, "." or ".." give an empty result instead of
    // a file name.
    void presetNamesBecomePlainFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::newRow("plain") << "Clean"
                               << "Clean.dat";
        QTest::newRow("parent folders") << "../../etc/passwd"
                                        << ".._.._etc_passwd.dat";
        QTest::newRow("absolute") << "/tmp/x"
                                  << "_tmp_x.dat";
        QTest::newRow("backslashes") << "..\\..\\x"
                                     << ".._.._x.dat";
        QTest::newRow("dot") << "."
                             << "";
        QTest::newRow("dot dot") << ".."
                                 << "";
        QTest::newRow("empty") << ""
                               << "";
        // Only the slash of the closing tag changes; the angle brackets stay.
        QTest::newRow("markup") << "<b>Bold</b>"
                                << "<b>Bold<_b>.dat";
        QTest::newRow("line breaks") << "A\r\nB"
                                     << "AB.dat";
    }

    void presetNamesBecomePlainFileNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, file);
        QCOMPARE(ZRMyTonesContentWidget::presetFileName(name), file);
    }

    void saveAsksOnlyAboutFilesInTheFolder()
    {
        View view(ZRTableView::E_CONTENT_USER);
        view.content.connectSignalAndSlots();
        const QString folder = m_home.path() + QStringLiteral("/saved");
        QVERIFY(QDir().mkpath(folder));
        QFile existing(folder + QStringLiteral("/Lead.dat"));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.close();
        for (int row : { 2, 3, 4 })
            view.list()->item(row)->setSelected(true);
        // The buttons come in reading order, and the names set on them here, not those in the
        // store, decide the file names.
        const QList<ZRPresetButton*> chosen = view.list()->selectedPresets();
        chosen.at(0)->setPresetName(QStringLiteral("../../outside"));
        chosen.at(1)->setPresetName(QStringLiteral("Lead"));
        chosen.at(2)->setPresetName(QStringLiteral("New"));

        // The answers are queued before savePreset() because its dialogs block until they are
        // answered: first the folder, then the one overwrite question.
        ModalDriver driver;
        driver.chooseFile(folder);
        driver.answer(QStringLiteral("No"));
        view.list()->savePreset();
        QVERIFY(driver.finished());
        // "No" drops just Lead.dat and the save goes on with the others. "../../outside" turns
        // into a plain name inside the chosen folder, so it raises no question.
        QCOMPARE(view.list()->m_lstFilesToWrite,
            QStringList({ folder + QStringLiteral("/.._.._outside.dat"), folder + QStringLiteral("/New.dat") }));
        QCOMPARE(
            driver.texts, QStringList({ QStringLiteral("Lead.dat file already exists, do you want to overwrite?") }));
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList({ QStringLiteral("Lead.dat") })); // nothing written
        QCOMPARE(QDir(m_home.path()).entryList(QDir::Files), QStringList());
    }

    void dragsFromOutside()
    {
        View library(ZRTableView::E_CONTENT_LIBRARY);
        library.list()->setPresetType(ZRMyTonesContentWidget::E_PRESET_LIBRARY);
        library.content.connectSignalAndSlots();
        QMimeData files;
        // This file is never created, so the drag has to be judged by its URL alone; the folder
        // below does exist and is still refused.
        files.setUrls({ QUrl::fromLocalFile(m_home.path() + QStringLiteral("/a.zr240p")) });
        QMimeData folder;
        folder.setUrls({ QUrl::fromLocalFile(m_home.path()) });
        // The enter event goes out before the move, as in a real drag, and the result is read from
        // the move. Both go to the viewport, where an item view receives its drag events.
        const auto accepted = [&library](QMimeData* data) {
            QDragMoveEvent move(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, {});
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, {});
            QCoreApplication::sendEvent(library.list()->viewport(), &enter);
            QCoreApplication::sendEvent(library.list()->viewport(), &move);
            return move.isAccepted();
        };
        QVERIFY(!accepted(&files)); // nothing selected
        library.list()->item(0)->setSelected(true);
        QVERIFY(accepted(&files));
        QVERIFY(!accepted(&folder));
    }

    void buttonLayoutRestoresTheUserSelection()
    {
        ZRMyTonesWidget panel(nullptr, false);
        panel.initializeUIComponentsForButtonView();
        QCOMPARE(panel.objectName(), QStringLiteral("ZRMyTonesWidgetButtonView"));
        QCOMPARE(panel.m_pTabWidget->count(), 2);
        panel.m_pUserContent->connectSignalAndSlots();
        panel.m_pFactoryContent->connectSignalAndSlots();
        // The remembered user row is set by hand, as no user button was clicked. Coming back to
        // the first tab must select row 3 from it and clear the factory selection, leaving that
        // list's current row at -1.
        panel.m_iLastUserIndex = 3;
        panel.m_pFactoryContent->selectRow(0);
        panel.m_pTabWidget->setCurrentIndex(1);
        QCOMPARE(panel.m_pFactoryContent->m_pContentWidget->currentRow(), 0);
        panel.m_pTabWidget->setCurrentIndex(0);
        QCOMPARE(panel.m_pUserContent->m_pContentWidget->currentRow(), 3);
        QCOMPARE(panel.m_pFactoryContent->m_pContentWidget->currentRow(), -1);
        panel.m_pUserContent->selectRow(50); // beyond the rows: ignored
        QCOMPARE(panel.m_pUserContent->m_pContentWidget->currentRow(), 3);
    }
};

QTEST_MAIN(tst_ZRMyTonesContent)
#include "tst_zrmytonescontent.moc"
