// ctest-timeout: 180
// The left dock inside the main window: the same dock whoever asks for it first,
// placed as the window's left column, and its choosers placed over the editor docks.
// ctest-labels: gui
#include "zrdatamanager.h"
#include "ampcabinetlayout.h"
#include "pedallayout.h"
#include "pedalwidget.h"
#include "zramplifierswidget.h"
#include "zrlistwidgetforthumbs.h"
#include "zrmytonesdockwidget.h"
#include "zrpedalswidget.h"
#include "zrwidgetfordock.h"
#include "zrmainwidget.h"
#include "zrmainwindow.h"
#include "zrtestenv.h"

#include <QHBoxLayout>
#include <QWindow>
#include <QtTest>

class tst_ZRMyTonesDockWidget : public QObject
{
    Q_OBJECT

    // Positions are compared as the window's frame position: the chooser is
    // moved there, whatever margins the platform then puts around it.
    // A dock's y inside the window; 0 for one the window does not hold.
    static int yIn(QWidget* window, QWidget* dock)
    {
        return window->isAncestorOf(dock) ? dock->mapTo(window, QPoint(0, 0)).y() : 0;
    }

private slots:
    void cleanupTestCase()
    {
        delete PedalLayout::m_pInstance;
        delete AmpCabinetLayout::m_pInstance;
    }

    void firstCallerAnyWindowPlacesIt()
    {
        ZRTest::TempHome home;
        QVERIFY(ZRTest::registerBuiltResources());
        ZRDataManager::getInstance()->readPedalInfoFromXML();
        // A face reaches the dock before the window builds its panels.
        ZRMyTonesDockWidget* dock = ZRMyTonesDockWidget::getInstance(QString(), nullptr);
        QCOMPARE(dock->windowTitle(), QStringLiteral("MyTones"));

        ZRMainWindow window(nullptr);
        window.showSplash(QString(), true);
        window.initialize();
        auto* row = qobject_cast<QHBoxLayout*>(window.centralWidget()->layout());
        QVERIFY(row);
        QCOMPARE(row->itemAt(0)->widget(), dock);
        QCOMPARE(ZRMyTonesDockWidget::getInstance(), dock);
        QCOMPARE(dock->windowTitle(), QStringLiteral("MyTones"));
        QCOMPARE(dock->objectName(), QStringLiteral("ZRMainWindowRightPanelDockWidget"));
        QCOMPARE(dock->features(), QDockWidget::NoDockWidgetFeatures);
        QCOMPARE(dock->maximumWidth(), 195);
        QCOMPARE(dock->contextMenuPolicy(), Qt::PreventContextMenu);
        ZRWidgetForDock* content = dock->contentWidget();
        QVERIFY(content->pedalsChooser()->holder()->page(0)->list()->count() > 0);

        QTRY_VERIFY_WITH_TIMEOUT(window.isVisible(), 8000);
        // The cabinet chooser at the left edge, level with the pedal-board dock.
        emit dock->displayView(5, 0, 0);
        QWidget* cabinets = content->cabinetsChooser();
        QVERIFY(cabinets->isVisible());
        const int boardY = yIn(&window, ZRMainWidget::getInstance());
        QVERIFY(boardY > 0);
        QCOMPARE(cabinets->windowHandle()->framePosition(), content->mapToGlobal(QPoint(0, boardY)));
        QCOMPARE(cabinets->size(), QSize(1280, 215));

        // The pedal chooser for the empty slot: 9 right of the window, 50 below the amplifier dock's top.
        PedalWidget slot;
        QMap<int, bool> allowed { { 9, true } };
        emit dock->displayPedalFilterView(&slot, &allowed);
        QWidget* pedals = content->pedalsChooser();
        const int ampY = yIn(&window, AmpCabinetLayout::getInstance());
        QCOMPARE(pedals->windowHandle()->framePosition(),
            QPoint(window.geometry().x() + 9, content->mapToGlobal(QPoint(0, ampY + 50)).y()));
        content->onDoneClicked();
        QVERIFY(!pedals->isVisible() && !cabinets->isVisible());
        QVERIFY(window.close());
    }
};

QTEST_MAIN(tst_ZRMyTonesDockWidget)
#include "tst_zrmytonesdockwidget.moc"
