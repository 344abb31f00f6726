// The board's undo command: a slot turned into the empty slot and back, the kinds
// and rows that change nothing, and a face style that names the resource folder.
#include "stamppedaldata.h"
#include "pedallistwidgetitem.h"
#include "pedalslistwidget.h"
#include "pedalwidget.h"
#include "zrpedalboardcommand.h"
#include "zrtestenv.h"

#include <QUndoStack>
#include <QtTest>

// The command is tested on a real list widget, since it changes both the item's record and the
// face set on that row. Redo has to put in the empty record and style, and undo has to bring the
// former ones back.
class tst_ZRPedalBoardCommand : public QObject
{
    Q_OBJECT

    ZRTest::TempHome m_home;

private slots:
    void boardSlotBecomesEmptyAndBack()
    {
        PedalsListWidget list;
        // Passing the list as parent appends the item, so it becomes row 0, the row the command is
        // given.
        auto* item = new PedalListWidgetItem(&list);
        item->m_pPedalData.reset(new stAmpPedalData);
        item->m_pPedalData->category = 4;
        item->m_pPedalData->thumb = QStringLiteral("Dist.png");
        auto* face = new PedalWidget;
        list.setItemWidget(item, face);

        // Declared after the list, so the stack and its commands, which were given a pointer to
        // the list, are destroyed first.
        QUndoStack stack;
        // push runs redo at once, so the slot is already empty in the checks that follow.
        stack.push(new ZRPedalBoardCommand(ZRPedalBoardCommand::E_COMMAND_EMPTY_SLOT, &list, 0, nullptr));
        QCOMPARE(item->m_pPedalData->category, 14);
        QCOMPARE(item->m_pPedalData->thumb, QStringLiteral("Add-new-pedal.png"));
        // Item and face must hold the same record object, not two equal ones.
        QCOMPARE(face->m_pPedalData, item->m_pPedalData);
        QVERIFY(face->styleSheet().contains(QStringLiteral("url(:/images/PedalBoard/Pedal/Add-new-pedal.png)")));
        stack.undo();
        QCOMPARE(item->m_pPedalData->category, 4);
        QVERIFY(face->styleSheet().contains(QStringLiteral("url(:/images/PedalBoard/Pedal/Dist.png)")));

        // A slot taken off the board meanwhile is not touched by the undo.
        stack.redo();
        // takeItem hands the item to the caller, who must delete it.
        delete list.takeItem(0);
        stack.undo();
        // Another kind, or a row that is not there, changes nothing.
        auto* other = new PedalListWidgetItem(&list);
        other->m_pPedalData.reset(new stAmpPedalData);
        other->m_pPedalData->category = 8;
        // Run directly, without a stack, so only this redo acts on the list.
        ZRPedalBoardCommand(ZRPedalBoardCommand::E_COMMAND_TYPE(1), &list, 0, nullptr).redo();
        // The list holds one item, so row 5 does not exist.
        ZRPedalBoardCommand(ZRPedalBoardCommand::E_COMMAND_EMPTY_SLOT, &list, 5, nullptr).redo();
        QCOMPARE(other->m_pPedalData->category, 8);
    }

    // A path that starts in the resource images is kept. From anything else only the file name is
    // used, so "../../etc/x.png" becomes x.png in the pedal folder.
    void faceStyleNamesTheResourceFolder_data()
    {
        QTest::addColumn<QString>("thumb");
        QTest::addColumn<QString>("url");
        QTest::newRow("bare name") << "Chorus.png"
                                   << "url(:/images/PedalBoard/Pedal/Chorus.png)";
        QTest::newRow("resource path") << ":/images/Pedals/x.png"
                                       << "url(:/images/Pedals/x.png)";
        QTest::newRow("a path from outside") << "../../etc/x.png"
                                             << "url(:/images/PedalBoard/Pedal/x.png)";
        QTest::newRow("absolute path") << "/tmp/x.png"
                                       << "url(:/images/PedalBoard/Pedal/x.png)";
    }

    void faceStyleNamesTheResourceFolder()
    {
        QFETCH(QString, thumb);
        QFETCH(QString, url);
        QVERIFY2(ZRPedalBoardCommand::faceStyleSheet(thumb).contains(url),
            qPrintable(ZRPedalBoardCommand::faceStyleSheet(thumb)));
    }
};

QTEST_MAIN(tst_ZRPedalBoardCommand)
#include "tst_zrpedalboardcommand.moc"
