// Which believed block is which returned block, told by models alone.
#include "zrchainmatch.h"

#include <QtTest>

using ZRChainMatch::Believed;

namespace {
// "a b c" as believed blocks; a "*" after a model stands for a pick not yet sent.
QVector<Believed> believed(const QString& text)
{
    QVector<Believed> chain;
    for (const QString& id : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        chain.append({ id.endsWith(QLatin1Char('*')) ? id.chopped(1) : id, id.endsWith(QLatin1Char('*')) });
    return chain;
}
} // namespace

class tst_ZRChainMatch : public QObject
{
    Q_OBJECT
private slots:
    void match_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QVector<int>>("found");
        QTest::newRow("nothing changed") << "a b c" << "a b c" << QVector<int> { 0, 1, 2 };
        QTest::newRow("one added in front") << "a b c" << "x a b c" << QVector<int> { -1, 0, 1, 2 };
        QTest::newRow("one removed") << "a b c" << "a c" << QVector<int> { 0, 2 };
        QTest::newRow("one moved to the end") << "a b c d" << "a c d b" << QVector<int> { 0, 2, 3, 1 };
        // Two blocks of one model: nothing changed reads as nothing changed.
        QTest::newRow("twins kept") << "f f e" << "f f e" << QVector<int> { 0, 1, 2 };
        // One of two twins removed: which one cannot be told, the others can.
        QTest::newRow("a twin removed") << "f f e" << "f e" << QVector<int> { -1, 2 };
        // A twin added next to its twin: the one known is not guessed either.
        QTest::newRow("a twin added") << "f e" << "f f e" << QVector<int> { -1, -1, 1 };
        // Two changes at once: only models found once in both chains are the same blocks.
        QTest::newRow("two changes, unique models") << "a b c d" << "d x b a" << QVector<int> { 3, -1, 1, 0 };
        QTest::newRow("two changes, twins") << "f f b c" << "c f x f" << QVector<int> { 3, -1, -1, -1 };
        // A block whose pick has not gone out shows the device's old model.
        QTest::newRow("pick on its way") << "a z* c" << "a b c" << QVector<int> { 0, 1, 2 };
        QTest::newRow("pick on its way, one removed") << "a z* c" << "a c" << QVector<int> { 0, 2 };
        QTest::newRow("empty to one") << "" << "a" << QVector<int> { -1 };
        QTest::newRow("one to empty") << "a" << "" << QVector<int> {};
    }
    void match()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QVector<int>, found);
        QCOMPARE(ZRChainMatch::match(believed(before), after.split(QLatin1Char(' '), Qt::SkipEmptyParts)), found);
    }

    void same()
    {
        QVERIFY(ZRChainMatch::same(believed("a b"), { "a", "b" }));
        QVERIFY(ZRChainMatch::same(believed("a z*"), { "a", "b" }));
        QVERIFY(!ZRChainMatch::same(believed("a b"), { "b", "a" }));
        QVERIFY(!ZRChainMatch::same(believed("a b"), { "a" }));
    }
};

QTEST_GUILESS_MAIN(tst_ZRChainMatch)
#include "tst_zrchainmatch.moc"
