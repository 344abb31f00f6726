// The focus ring: it is drawn over the edge of the widget that has the focus
// (clipped like that widget), follows Tab, moves and resizes, lets clicks
// through, and is gone when the focus leaves the window or its widget goes.
// ctest-labels: gui
#include "zrfocusring.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {
const QColor kRing(0xff, 0x9a, 0x1f);

QColor pixel(QWidget* window, const QPoint& at)
{
    return window->grab(QRect(at, QSize(1, 1))).toImage().pixelColor(0, 0);
}
} // namespace

class tst_ZRFocusRing : public QObject
{
    Q_OBJECT

    QWidget* m_window = nullptr;
    ZRFocusRing* m_ring = nullptr;
    QWidget* m_panel = nullptr;
    QPushButton* m_first = nullptr;
    QPushButton* m_second = nullptr;

private slots:
    void init()
    {
        m_window = new QWidget;
        m_window->setStyleSheet(QStringLiteral("QWidget{background:black;} QPushButton{border:none;}"));
        m_panel = new QWidget(m_window);
        m_panel->setGeometry(10, 10, 200, 100);
        m_first = new QPushButton(m_panel);
        m_first->setGeometry(10, 10, 40, 20);
        m_second = new QPushButton(m_panel);
        m_second->setGeometry(60, 10, 40, 20);
        m_window->resize(300, 200);
        m_ring = ZRFocusRing::install(m_window);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
    }

    void cleanup()
    {
        delete m_window;
        m_window = nullptr;
    }

    void followsTheFocusAndLetsClicksThrough()
    {
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
        QCOMPARE(m_ring->target(), nullptr);
        // The first edge pixel of the first button in window coordinates.
        const QPoint firstEdge = m_first->mapTo(m_window, QPoint(0, 0));
        const QPoint secondEdge = m_second->mapTo(m_window, QPoint(0, 0));
        QVERIFY(pixel(m_window, firstEdge) != kRing);

        m_first->setFocus(Qt::TabFocusReason);
        QCOMPARE(m_ring->target(), m_first);
        QCOMPARE(pixel(m_window, firstEdge), kRing);
        QCOMPARE(pixel(m_window, firstEdge + QPoint(ZRFocusRing::kWidth - 1, 10)), kRing);
        // Inside the band the button shows as before.
        QVERIFY(pixel(m_window, firstEdge + QPoint(20, 10)) != kRing);

        QTest::keyClick(m_window->windowHandle(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), m_second);
        QCOMPARE(m_ring->target(), m_second);
        QVERIFY(pixel(m_window, firstEdge) != kRing);
        QCOMPARE(pixel(m_window, secondEdge), kRing);

        // A click on the band reaches the button under it.
        QSignalSpy clicked(m_second, &QPushButton::clicked);
        QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, Qt::NoModifier, secondEdge);
        QCOMPARE(clicked.count(), 1);

        // The ring goes with the widget it shows.
        m_second->setGeometry(120, 50, 50, 30);
        const QPoint moved = m_second->mapTo(m_window, QPoint(0, 0));
        QCOMPARE(pixel(m_window, moved), kRing);
        QCOMPARE(pixel(m_window, moved + QPoint(49, 29)), kRing);
        QVERIFY(pixel(m_window, secondEdge) != kRing);
    }

    void goneWithTheFocusOrTheWidget()
    {
        m_first->setFocus(Qt::TabFocusReason);
        QCOMPARE(m_ring->target(), m_first);
        m_first->clearFocus();
        QCOMPARE(m_ring->target(), nullptr);

        // A widget of another window gets no ring.
        QLineEdit elsewhere;
        elsewhere.show();
        QVERIFY(QTest::qWaitForWindowExposed(&elsewhere));
        elsewhere.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        elsewhere.setFocus(Qt::TabFocusReason);
        QCOMPARE(m_ring->target(), nullptr);

        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        m_second->setFocus(Qt::TabFocusReason);
        QCOMPARE(m_ring->target(), m_second);
        // The panel that holds both the widget and the ring goes: a ring is made
        // again for the next focus.
        delete m_panel;
        QCOMPARE(m_ring->target(), nullptr);
        auto* field = new QLineEdit(m_window);
        field->setGeometry(10, 150, 100, 20);
        field->show();
        field->setFocus(Qt::TabFocusReason);
        QCOMPARE(m_ring->target(), field);
        QCOMPARE(pixel(m_window, QPoint(10, 150)), kRing);
    }
};

QTEST_MAIN(tst_ZRFocusRing)
#include "tst_zrfocusring.moc"
