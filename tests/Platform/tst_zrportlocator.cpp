// The port list cache scans the platform again exactly when a watched folder
// changed, when the change is too fresh to trust, when the list grew old, or
// always when there is nothing to watch; between changes it answers from memory.
#include "zrportlocator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/time.h>

namespace {
// Sets a folder's modification time `secondsAgo` into the past, as a folder
// that last changed long ago looks (its change time becomes now).
bool ageFolder(const QString& folder, int secondsAgo)
{
    timeval times[2];
    gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= secondsAgo;
    times[1] = times[0];
    return ::utimes(QFile::encodeName(folder).constData(), times) == 0;
}

// A cache over `folders` whose scanner counts its calls and lists one port
// named after the count.
struct CountingCache
{
    explicit CountingCache(const QStringList& folders, int maxAgeMs = 60000)
        : cache(folders, [this] {
              ++scans;
              return QList<ZRPortInfo>{{QStringLiteral("tty%1").arg(scans), QString(), QString()}};
          }, 1000, maxAgeMs)
    {
    }
    QString look() { return cache.ports().value(0).portName; }

    int scans = 0;
    ZRPortListCache cache;
};
} // namespace

class tst_ZRPortLocator : public QObject
{
    Q_OBJECT
private slots:
    void rescansOnlyWhenAWatchedFolderChanged()
    {
        QTemporaryDir dir;
        const QString dev = dir.filePath(QStringLiteral("dev"));
        const QString byId = dir.filePath(QStringLiteral("dev/serial/by-id"));
        QVERIFY(QDir().mkpath(dev));
        QVERIFY(ageFolder(dev, 3600));
        CountingCache c({dev, byId});

        QCOMPARE(c.look(), QStringLiteral("tty1"));
        QCOMPARE(c.look(), QStringLiteral("tty1"));
        QCOMPARE(c.scans, 1);

        // A node appears: scanned again, and again while the change is fresh.
        QFile node(dev + QStringLiteral("/ttyACM0"));
        QVERIFY(node.open(QIODevice::WriteOnly));
        node.close();
        QCOMPARE(c.look(), QStringLiteral("tty2"));
        QCOMPARE(c.look(), QStringLiteral("tty3"));
        QVERIFY(ageFolder(dev, 3500));
        QCOMPARE(c.look(), QStringLiteral("tty4"));
        QCOMPARE(c.look(), QStringLiteral("tty4"));

        // A watched folder that did not exist appears.
        QVERIFY(QDir().mkpath(byId));
        QVERIFY(ageFolder(byId, 3600));
        QVERIFY(ageFolder(dev, 3400));
        QCOMPARE(c.look(), QStringLiteral("tty5"));
        QCOMPARE(c.look(), QStringLiteral("tty5"));

        // A node goes away.
        QVERIFY(QFile::remove(dev + QStringLiteral("/ttyACM0")));
        QCOMPARE(c.look(), QStringLiteral("tty6"));
        QCOMPARE(c.scans, 6);
    }

    void scansEveryTimeWithNothingToWatch()
    {
        QTemporaryDir dir;
        CountingCache c({dir.filePath(QStringLiteral("missing"))});
        QCOMPARE(c.look(), QStringLiteral("tty1"));
        QCOMPARE(c.look(), QStringLiteral("tty2"));
    }

    void rescansOnceTheListIsOld()
    {
        QTemporaryDir dir;
        QVERIFY(ageFolder(dir.path(), 3600));
        CountingCache c({dir.path()}, 0);
        QCOMPARE(c.look(), QStringLiteral("tty1"));
        QTest::qWait(2);
        QCOMPARE(c.look(), QStringLiteral("tty2"));
    }
};

QTEST_GUILESS_MAIN(tst_ZRPortLocator)
#include "tst_zrportlocator.moc"
