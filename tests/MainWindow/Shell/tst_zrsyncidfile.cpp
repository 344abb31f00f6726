// The sync id file: its place, its exact content and a failed write.
#include "zrsyncidfile.h"
#include "zrtestenv.h"

#include <QtTest>

// Checks that the id file is written and read byte for byte, and that failures are returned to the
// caller. Each test makes its own temporary home, so it starts without a file or folder. One test
// writes through the class and reads with plain QFile, then does the reverse; the other blocks the
// folder to force a failure.
class tst_ZRSyncIdFile : public QObject
{
    Q_OBJECT
private slots:
    void writesTheIdAloneCreatingTheFolder()
    {
        ZRTest::TempHome home;
        QCOMPARE(ZRSyncIdFile::path(), home.path() + QStringLiteral("/Klevaron/ZR240/ZR_Sync_Info.txt"));
        QString id = QStringLiteral("kept");
        // There is no file yet: the read fails and leaves the caller's string as it was.
        QVERIFY(!ZRSyncIdFile::read(id));
        QCOMPARE(id, QStringLiteral("kept"));

        QVERIFY(ZRSyncIdFile::write(QStringLiteral("0123456789ABCDEF0123456789ABCDEF")));
        QFile file(ZRSyncIdFile::path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("0123456789ABCDEF0123456789ABCDEF"));

        QFile edited(ZRSyncIdFile::path());
        // WriteOnly truncates, so these four bytes replace the whole id.
        QVERIFY(edited.open(QIODevice::WriteOnly));
        edited.write("abc\n");
        edited.close();
        QVERIFY(ZRSyncIdFile::read(id));
        QCOMPARE(id, QStringLiteral("abc\n")); // untrimmed
    }

    void failedWriteIsReported()
    {
        ZRTest::TempHome home;
        QFile blocker(home.path() + QStringLiteral("/Klevaron"));
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
        blocker.close();
        // Must be registered before the write; the test also fails if the warning does not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("sync id file")));
        QVERIFY(!ZRSyncIdFile::write(QStringLiteral("X")));
    }
};

QTEST_GUILESS_MAIN(tst_ZRSyncIdFile)
#include "tst_zrsyncidfile.moc"
