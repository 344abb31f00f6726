// The test-only inspection hook's description of the widgets on the screen:
// what is shown and where, text that survives the one-line format, the rows
// of item views, and nothing for what cannot be seen.
// ctest-labels: gui
#include "zrinspection.h"

#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>
#include <QtTest>

namespace {
// The described lines of one kind whose class is `cls`, fields split.
QList<QList<QByteArray>> linesOf(const QByteArray& kind, const QByteArray& cls)
{
    QList<QList<QByteArray>> out;
    const QList<QByteArray> lines = ZRInspection::describeWidgets().split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() == 8 && f[0] == kind && f[1] == cls)
            out << f;
    }
    return out;
}
} // namespace

class tst_ZRInspection : public QObject
{
    Q_OBJECT

private slots:
    void describesWhatIsShown()
    {
        QWidget window;
        window.setWindowTitle(QStringLiteral("Two words"));
        window.setGeometry(50, 60, 300, 200);
        auto* label = new QLabel(QStringLiteral("Café [1] 90% U1"), &window);
        label->setObjectName(QStringLiteral("Name With Space"));
        label->setGeometry(10, 20, 120, 20);
        auto* hidden = new QLabel(QStringLiteral("hidden"), &window);
        hidden->hide();
        auto* list = new QListWidget(&window);
        list->setGeometry(10, 50, 200, 60);
        for (int i = 0; i < 20; ++i)
            list->addItem(QStringLiteral("row %1").arg(i));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const auto windows = linesOf("window", "QWidget");
        QCOMPARE(windows.size(), 1);
        QCOMPARE(QUrl::fromPercentEncoding(windows[0][7]), QStringLiteral("Two words"));

        const auto labels = linesOf("widget", "QLabel");
        QCOMPARE(labels.size(), 1); // the hidden one is left out
        const QList<QByteArray>& f = labels[0];
        QCOMPARE(QUrl::fromPercentEncoding(f[2]), QStringLiteral("Name With Space"));
        const QPoint origin = label->mapToGlobal(QPoint(0, 0));
        QCOMPARE(QRect(f[3].toInt(), f[4].toInt(), f[5].toInt(), f[6].toInt()), QRect(origin, QSize(120, 20)));
        QCOMPARE(QUrl::fromPercentEncoding(f[7]), QStringLiteral("Café [1] 90% U1"));

        // Only the rows that fit the view, at their places on the screen.
        const auto rows = linesOf("row", "QListWidget");
        QVERIFY(!rows.isEmpty());
        QVERIFY(rows.size() < 20);
        QCOMPARE(QUrl::fromPercentEncoding(rows[0][7]), QStringLiteral("row 0"));
        const QRect first = list->visualItemRect(list->item(0));
        QCOMPARE(QPoint(rows[0][3].toInt(), rows[0][4].toInt()), list->viewport()->mapToGlobal(first.topLeft()));
    }

    void leavesOutWhatIsScrolledAway()
    {
        QScrollArea area;
        area.resize(200, 100);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        for (int i = 0; i < 30; ++i)
            column->addWidget(new QLabel(QStringLiteral("label %1").arg(i)));
        area.setWidget(content);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QStringList shown;
        for (const auto& f : linesOf("widget", "QLabel"))
            shown << QUrl::fromPercentEncoding(f[7]);
        QVERIFY(shown.contains(QStringLiteral("label 0")));
        QVERIFY(!shown.contains(QStringLiteral("label 29")));
    }
};

QTEST_MAIN(tst_ZRInspection)
#include "tst_zrinspection.moc"
