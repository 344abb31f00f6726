// The program's folders are removed and made without following a link: the
// user's files a link leads to stay, byte for byte, and the folder the program
// needs is a real one.
#include "zrfoldershapes.h"
#include "zrownfolder.h"
#include "zrtestenv.h"

#include <QtTest>

using ZRTestFolders::Shape;

class tst_ZROwnFolder : public QObject
{
    Q_OBJECT

    static bool nothingAt(const QString& path) { return !QFileInfo(path).exists() && !ZRTestFolders::isLink(path); }

private slots:
    void aLinkIsRemovedNeverFollowed_data() { ZRTestFolders::addShapeRows(); }
    void aLinkIsRemovedNeverFollowed()
    {
        QFETCH(Shape, shape);
        ZRTest::TempHome home;
        const ZRTestFolders::UserFiles user(home.path());
        QVERIFY(user.isValid());
        const QString folder = home.path() + QStringLiteral("/Klevaron/ZR240/Downloads");

        // Removed: a link goes as a link, a real folder with all it holds.
        QVERIFY(user.place(folder, shape));
        const bool removed = ZROwnFolder::remove(folder);
        QVERIFY2(user.damage().isEmpty(), qPrintable(user.damage()));
        QVERIFY(removed);
        QVERIFY(nothingAt(folder));

        // Made: a link gives way to a real folder; a real one keeps what it holds.
        QVERIFY(user.place(folder, shape));
        QVERIFY(ZROwnFolder::make(folder));
        QVERIFY(ZRTestFolders::isRealFolder(folder));
        QCOMPARE(QFile::exists(folder + QStringLiteral("/FirmwareImage/old.bin")), shape == Shape::Real);
        QVERIFY2(user.damage().isEmpty(), qPrintable(user.damage()));

        // Named with a trailing separator, a link is still not followed.
        QVERIFY(ZROwnFolder::remove(folder));
        QVERIFY(user.place(folder, shape));
        QVERIFY(ZROwnFolder::remove(folder + QStringLiteral("/")));
        QVERIFY(nothingAt(folder));
        QVERIFY2(user.damage().isEmpty(), qPrintable(user.damage()));
    }

    void whatIsNotAFolderOfOursStays()
    {
        ZRTest::TempHome home;
        const ZRTestFolders::UserFiles user(home.path());
        QVERIFY(user.isValid());
        const QString base = home.path() + QStringLiteral("/Klevaron/TarvoZudorirer");

        // Nothing there: nothing to remove, and made with its parents.
        const QString missing = base + QStringLiteral("/Tmp");
        QVERIFY(ZROwnFolder::remove(missing));
        QVERIFY(ZROwnFolder::make(missing));
        QVERIFY(ZRTestFolders::isRealFolder(missing));

        // A plain file in the folder's place is neither removed nor replaced.
        const QString plain = base + QStringLiteral("/Plain");
        QFile file(plain);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("mine") == 4);
        file.close();
        QVERIFY(!ZROwnFolder::remove(plain));
        QVERIFY(!ZROwnFolder::make(plain));
        QCOMPARE(ZRTest::readFile(plain), QByteArray("mine"));

        // A link to nothing goes; links deep inside go as links.
        const QString dangling = base + QStringLiteral("/Dangling");
        QVERIFY(ZRTestFolders::symlink(base + QStringLiteral("/nowhere"), dangling));
        QVERIFY(ZROwnFolder::remove(dangling));
        QVERIFY(nothingAt(dangling));
        const QString deep = missing + QStringLiteral("/a/b/c");
        QVERIFY(QDir().mkpath(deep));
        QVERIFY(ZRTestFolders::symlink(user.folder(), deep + QStringLiteral("/mine")));
        QVERIFY(ZRTestFolders::symlink(user.folder() + QStringLiteral("/sub"), missing + QStringLiteral("/a/sub")));
        QVERIFY(ZROwnFolder::remove(missing));
        QVERIFY(nothingAt(missing));
        QVERIFY2(user.damage().isEmpty(), qPrintable(user.damage()));

        // An empty or relative path would name the working folder: refused.
        const QString working = QDir::currentPath();
        QVERIFY(QDir::setCurrent(user.folder()));
        for (const QString& path : { QString(), QStringLiteral("."), QStringLiteral("sub"), QStringLiteral("sub/..") })
            QVERIFY(!ZROwnFolder::remove(path));
        for (const QString& path : { QStringLiteral("new"), QStringLiteral("sub/new") })
            QVERIFY(!ZROwnFolder::make(path));
        QVERIFY(QDir::setCurrent(working));
        QVERIFY2(user.damage().isEmpty(), qPrintable(user.damage()));
    }
};

QTEST_MAIN(tst_ZROwnFolder)
#include "tst_zrownfolder.moc"
