// The drag-token registry: a payload names only a live object of its own kind.
#include "zrdragtokens.h"

#include <QtTest>

// Takes one token through its whole life: issued for an object, packed into a payload, read back,
// resolved and revoked. Resolving needs both a live token and the right kind, and gives null
// otherwise.
class tst_ZRDragTokens : public QObject
{
    Q_OBJECT

private slots:
    void dragTokensNameOnlyLiveObjectsOfTheirKind()
    {
        int object = 0;
        const qint64 token = ZRDragTokens::issue(&object, ZRDragTokens::BoardItem);
        qint64 read = 0;
        QVERIFY(ZRDragTokens::readPayload(ZRDragTokens::payload(token), read));
        QCOMPARE(read, token);
        QCOMPARE(ZRDragTokens::resolve(read, ZRDragTokens::BoardItem), static_cast<void*>(&object));
        QCOMPARE(ZRDragTokens::resolve(read, ZRDragTokens::AmpFace), nullptr);
        QCOMPARE(ZRDragTokens::resolve(read + 1, ZRDragTokens::BoardItem), nullptr);
        // The object still exists here, so it is the registry that decides whether a token is
        // live.
        ZRDragTokens::revoke(token);
        QCOMPARE(ZRDragTokens::resolve(read, ZRDragTokens::BoardItem), nullptr);
        // Payloads that are not exactly one token.
        QVERIFY(!ZRDragTokens::readPayload(QByteArray(), read));
        // A qint64 takes 8 bytes: 7 are one short, 16 are twice as many.
        QVERIFY(!ZRDragTokens::readPayload(QByteArray(7, 'x'), read));
        QVERIFY(!ZRDragTokens::readPayload(QByteArray(16, 'x'), read));
    }
};

QTEST_GUILESS_MAIN(tst_ZRDragTokens)
#include "tst_zrdragtokens.moc"
