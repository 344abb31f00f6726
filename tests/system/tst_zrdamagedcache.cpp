// A damaged preset cache, at start and at a later connection: whatever happened
// to the file, the device's presets reach the cache, nothing is written to the
// device but its sync id, the user is told once, and an unreadable file (or one
// whose presets table lacks a column the program uses) is set aside and built
// again while one that cannot be written leaves the run in memory. A file that
// another program holds locked is no damage: it is waited for, used when let go
// in time, else left exactly as it is while the run keeps its rows in memory.
// ctest-timeout: 300
#include "zrdevicefixture.h"
#include "zrcommunicationmanager.h"
#include "zrconstants.h"
#include "zrdatabasemanager.h"
#include "zrdatamanager.h"
#include "zrmainwidget.h"
#include "zrmytoneswidget.h"
#include "zrpresetrows.h"
#include "zrsqltablemodel.h"
#include "zrwidgetforallpresets.h"
#include "zrsettings.h"
#include "zrshellglobals.h"
#include "zrsyncidfile.h"
#include "zrtestenv.h"
#include "zrtoolbar.h"

#include <QDir>
#include <QMessageBox>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QtTest>

#include <atomic>

namespace {
using Emu = ZR240Emulator;

const char kRebuilt[] = "The preset cache could not be read. It was set aside and is being built again from the device.";
const char kInMemory[] = "The preset cache cannot be written. Presets are read from the device and are not kept "
                         "when the application closes.";

// Counts the showings of the dock's information box, the one road of these messages.
class MessageCounter : public QObject
{
public:
    QStringList shown;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        ZRMainWidget* dock = ZRMainWidget::m_pInstance;
        if (event->type() == QEvent::Show && dock && watched == dock->m_pMessageBox)
            shown << dock->m_pMessageBox->text();
        return false;
    }
};

// Rows of one type in the file at `path`, read through a connection of the test's own.
int rowsInFile(const QString& path, int type)
{
    int rows = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("SELECT COUNT(*) FROM presets WHERE type=%1").arg(type)) && query.next())
                rows = query.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return rows;
}

// Another program's hold on the cache file: a connection of its own on a thread
// of its own, so that it can let go while the program waits inside SQLite.
class LockHolder
{
public:
    LockHolder()
        : m_worker(new QObject)
    {
        m_worker->moveToThread(&m_thread);
        QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
        m_thread.start();
    }

    ~LockHolder()
    {
        release();
        m_thread.quit();
        m_thread.wait();
    }

    // Takes the lock that `statement` begins ("BEGIN EXCLUSIVE", "BEGIN IMMEDIATE"); true once held.
    bool hold(const QString& path, const QString& statement)
    {
        bool held = false;
        QMetaObject::invokeMethod(
            m_worker,
            [&] {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName());
                db.setDatabaseName(path);
                held = db.open() && QSqlQuery(db).exec(statement);
            },
            Qt::BlockingQueuedConnection);
        return held;
    }

    // Lets go without waiting for it: from any thread, while the program waits.
    void releaseSoon()
    {
        QMetaObject::invokeMethod(m_worker, [] { drop(); }, Qt::QueuedConnection);
    }

    void release()
    {
        QMetaObject::invokeMethod(m_worker, [] { drop(); }, Qt::BlockingQueuedConnection);
    }

private:
    static QString connectionName() { return QStringLiteral("other program"); }

    static void drop()
    {
        if (!QSqlDatabase::contains(connectionName()))
            return;
        {
            QSqlDatabase db = QSqlDatabase::database(connectionName(), false);
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
        QSqlDatabase::removeDatabase(connectionName());
    }

    QThread m_thread;
    QObject* m_worker;
};

// Lets the holder go as soon as the program says it waits for the file: the
// event, not a time, that ends the other program's hold. Atomic: every thread logs.
std::atomic<LockHolder*> gReleaseWhenWaitedFor {nullptr};
QtMessageHandler gPreviousHandler = nullptr;

void watchForTheWait(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    LockHolder* holder = gReleaseWhenWaitedFor;
    if (holder && message.contains(QLatin1String("is in use by another program; waiting")))
        holder->releaseSoon();
    if (gPreviousHandler)
        gPreviousHandler(type, context, message);
}

QStringList setAside(const QString& path)
{
    const QFileInfo file(path);
    return QDir(file.absolutePath())
        .entryList({file.fileName() + QStringLiteral(".damaged-*")}, QDir::AllEntries | QDir::Hidden);
}
} // namespace

class tst_ZRDamagedCache : public QObject
{
    Q_OBJECT

    ZRDeviceFixture m_device { ZRDeviceFixture::PrivateHome };
    ZRToolbar* m_toolbar = nullptr;
    ZRDatabaseManager* m_store = nullptr;
    ZRCommunicationManager* m = nullptr;
    MessageCounter m_messages;
    // Another program's connection to the cache, holding a lock while asked to.
    LockHolder m_lockHolder;

    // The My Tones panel, made after the store as the window makes it.
    QWidget m_host;
    ZRMyTonesWidget* m_library = nullptr;

    void makeLibrary()
    {
        delete m_library;
        m_library = ZRMyTonesWidget::getInstance(QStringLiteral("MyTones"), &m_host);
    }

    int shownRows(ZRWidgetForAllPresets* tab) { return tab->m_pModel ? tab->m_pModel->rowCount() : -1; }

    Emu& emu() { return m_device.emu(); }
    QString path() const { return ZRDatabaseManager::cacheFilePath(); }

    QVector<Json::Value> userPresets()
    {
        QVector<Json::Value> presets;
        for (int slot = 0; slot < ZR::kPresetSlotCount; ++slot)
            presets << emu().userPreset(slot);
        return presets;
    }

    // Unplugs and plugs the device again; true once the sync has read the names.
    bool reconnect()
    {
        QSignalSpy tree(m, &ZRCommunicationManager::updateUserPresetTreeAfterSync);
        emu().unplug();
        if (!QTest::qWaitFor([&] { return !m_toolbar->isConnected(); }, 5000) || !emu().replug())
            return false;
        return QTest::qWaitFor([&] { return tree.size() >= 1; }, 60000);
    }

    // Puts the damage of `kind` on the cache file; false when this user cannot.
    bool damage(const QString& kind, QByteArray* kept)
    {
        if (kind == QLatin1String("random bytes")) {
            QByteArray noise(64 * 1024, '\0');
            for (int i = 0; i < noise.size(); ++i)
                noise[i] = char((i * 7919 + 13) % 253);
            QFile file(path()); // overwritten in place, as a stray write would
            if (!file.open(QIODevice::WriteOnly) || file.write(noise) != noise.size())
                return false;
            *kept = noise;
        } else if (kind == QLatin1String("truncated")) {
            QFile file(path());
            if (!file.resize(file.size() / 2))
                return false;
            *kept = ZRTest::readFile(path());
        } else if (kind == QLatin1String("read-only")) {
            // Where the file's mode binds no one (root), the store opens it as SQLite opens such a file.
            if (permissionsBind()) {
                if (!QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::ReadGroup))
                    return false;
            } else {
                m_store->setOpenReadOnly(true);
            }
            *kept = ZRTest::readFile(path());
        } else if (kind == QLatin1String("held by another writer")) {
            if (!m_lockHolder.hold(path(), QStringLiteral("BEGIN IMMEDIATE")))
                return false;
            *kept = ZRTest::readFile(path());
        } else if (kind.startsWith(QLatin1String("locked exclusively"))) {
            // Not even a reader gets in.
            if (!m_lockHolder.hold(path(), QStringLiteral("BEGIN EXCLUSIVE")))
                return false;
            if (kind.endsWith(QLatin1String("let go while waited for")))
                gReleaseWhenWaitedFor = &m_lockHolder;
            *kept = ZRTest::readFile(path());
        } else if (kind.startsWith(QLatin1String("presets with"))
                   || kind == QLatin1String("an extra table only")) {
            // A sound file of another shape, as an older version or a hand edit leaves it.
            QString shape = QString::fromLatin1(ZRPresetRows::kCreateTableStatement);
            if (kind == QLatin1String("presets with other columns"))
                shape = QStringLiteral("CREATE TABLE presets (id INTEGER PRIMARY KEY, slot INTEGER, title TEXT)");
            else if (kind == QLatin1String("presets with a column missing"))
                shape.remove(QStringLiteral("factmodify INTEGER, "));
            bool done = false;
            {
                QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("shape"));
                other.setDatabaseName(path());
                if (other.open() && other.transaction()) {
                    QSqlQuery query(other);
                    done = (kind == QLatin1String("an extra table only")
                                ? query.exec(QStringLiteral("CREATE TABLE notes (x TEXT)"))
                                : query.exec(QStringLiteral("DROP TABLE presets")) && query.exec(shape))
                        && other.commit();
                }
            }
            QSqlDatabase::removeDatabase(QStringLiteral("shape"));
            if (!done)
                return false;
            *kept = ZRTest::readFile(path());
        } else if (kind == QLatin1String("deleted")) {
            if (!QFile::remove(path()))
                return false;
        } else if (kind == QLatin1String("a directory in its place")) {
            if (!QFile::remove(path()) || !QDir().mkpath(path() + QStringLiteral("/inside")))
                return false;
        }
        return true;
    }

    // False for a user whom a file's mode does not stop from writing (root).
    static bool permissionsBind()
    {
        QTemporaryDir dir;
        const QString probe = dir.path() + QStringLiteral("/probe");
        QFile file(probe);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.close();
        QFile::setPermissions(probe, QFileDevice::ReadOwner);
        return !QFile(probe).open(QIODevice::WriteOnly);
    }

    void releaseLock()
    {
        gReleaseWhenWaitedFor = nullptr;
        m_lockHolder.release();
    }

    // A cache as a previous run left it: complete factory rows, stale user names.
    void fillCache()
    {
        const QString data = QStringLiteral("{\"name\":\"%1\"}").arg(QString(2000, QLatin1Char('x')));
        QVERIFY(m_store->deletePresets(ZR::kRowTypeFactory));
        for (int slot = 0; slot < ZR::kPresetSlotCount; ++slot)
            QVERIFY(m_store->insertPreset(ZR::kRowTypeFactory, slot, QStringLiteral("Old F%1").arg(slot), data, 0, 50));
        QVERIFY(m_store->insertPresetName(ZR::kRowTypeUser, 0, QStringLiteral("Old user name")));
    }

    // The store's steps at the program's start.
    void startStore()
    {
        m_store->openDatabase();
        m_store->checkCache();
        m_store->createTable(ZRDatabaseManager::E_TABLE_PRESETS, QString());
        m_store->deletePresets(ZR::kRowTypeUser);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(ZRTest::registerBuiltResources());
        ZRSettings* settings = ZRSettings::getInstance();
        settings->m_bManualUpdate = true;
        settings->m_bAppManualUpdate = true;
        settings->writeSettings();
        qApp->installEventFilter(&m_messages);
        gPreviousHandler = qInstallMessageHandler(watchForTheWait);
        ZRDataManager::getInstance()->readPedalInfoFromXML();
        m_store = ZRDatabaseManager::GetInstance();
        startStore();
        makeLibrary();
        m = ZRCommunicationManager::getInstance();
        m_toolbar = new ZRToolbar(QStringLiteral("Toolbar"));
        gToolBar = m_toolbar;
        QSignalSpy tree(m, &ZRCommunicationManager::updateUserPresetTreeAfterSync);
        QVERIFY(m_device.start(m_toolbar));
        QVERIFY(QTest::qWaitFor([&] { return tree.size() >= 1; }, 60000));
        QVERIFY(m_messages.shown.isEmpty()); // a first run's missing cache is no damage
    }

    void cleanup()
    {
        releaseLock();
        if (QFileInfo::exists(path()))
            QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // Every row starts on a sound file with the panel on it and the device connected.
        delete m_library;
        m_library = nullptr;
        m_store->closeDatabase();
        m_store->setOpenReadOnly(false);
        if (QFileInfo(path()).isDir())
            QDir(path()).removeRecursively();
        startStore();
        makeLibrary();
        if (!m_toolbar->isConnected()) {
            QSignalSpy tree(m, &ZRCommunicationManager::updateUserPresetTreeAfterSync);
            QVERIFY(emu().replug());
            QVERIFY(QTest::qWaitFor([&] { return tree.size() >= 1; }, 60000));
        }
        if (ZRMainWidget::m_pInstance && ZRMainWidget::m_pInstance->m_pMessageBox)
            ZRMainWidget::m_pInstance->m_pMessageBox->hide();
        m_messages.shown.clear();
    }

    void cleanupTestCase()
    {
        m_device.stop();
        gToolBar = nullptr;
        delete m_toolbar;
        delete m_library;
        delete ZRCommunicationManager::m_pInstance;
        m_store->closeDatabase();
        qApp->removeEventFilter(&m_messages);
        qInstallMessageHandler(gPreviousHandler);
    }

    void damagedCache_data()
    {
        QTest::addColumn<bool>("atStart");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("outcome"); // a ZRDatabaseManager::CacheState
        for (bool atStart : {true, false}) {
            const char* when = atStart ? "start: " : "reconnection: ";
            const auto row = [&](const char* kind, ZRDatabaseManager::CacheState outcome) {
                QTest::addRow("%s%s", when, kind) << atStart << QString::fromLatin1(kind) << int(outcome);
            };
            using State = ZRDatabaseManager::CacheState;
            row("random bytes", State::Rebuilt);
            row("truncated", State::Rebuilt);
            row("a directory in its place", State::Rebuilt);
            row("presets with other columns", State::Rebuilt);
            row("presets with a column missing", State::Rebuilt);
            // Every column the program uses is there: what else the file holds is its own.
            row("an extra table only", State::Sound);
            // Held by another program past the wait: left as it is, never set aside.
            row("held by another writer", State::InMemory);
            row("locked exclusively", State::InMemory);
            // Let go within the wait: the program goes on with the file.
            row("locked exclusively, let go while waited for", State::Sound);
            if (atStart)
                row("read-only", State::InMemory); // an open file stays writable for the run
            else
                row("deleted", State::Rebuilt); // at start a missing cache is a first run
        }
    }

    void damagedCache()
    {
        QFETCH(bool, atStart);
        QFETCH(QString, kind);
        QFETCH(int, outcome);
        const bool rebuilt = outcome == int(ZRDatabaseManager::CacheState::Rebuilt);
        const bool sound = outcome == int(ZRDatabaseManager::CacheState::Sound);
        fillCache();
        const QVector<Json::Value> before = userPresets();
        const QStringList asideBefore = setAside(path());
        QByteArray kept;
        if (atStart) {
            emu().unplug();
            QTRY_VERIFY_WITH_TIMEOUT(!m_toolbar->isConnected(), 5000);
            delete m_library;
            m_library = nullptr;
            m_store->closeDatabase();
            QVERIFY(damage(kind, &kept));
            startStore();
            // Nothing of the previous run is shown as current.
            QCOMPARE(m_store->countPresets(ZR::kRowTypeUser), 0);
            QVERIFY(m_messages.shown.isEmpty()); // told when the device is there to rebuild from
            makeLibrary();
            QSignalSpy tree(m, &ZRCommunicationManager::updateUserPresetTreeAfterSync);
            QVERIFY(emu().replug());
            QVERIFY(QTest::qWaitFor([&] { return tree.size() >= 1; }, 60000));
        } else {
            QVERIFY(damage(kind, &kept));
            QVERIFY(reconnect());
        }

        // The device's presets are in the cache the program works from, and in the library.
        QCOMPARE(m_store->countPresets(ZR::kRowTypeFactory), ZR::kPresetSlotCount);
        QTRY_COMPARE(m_store->countPresets(ZR::kRowTypeUser), ZR::kPresetSlotCount);
        QTRY_COMPARE(shownRows(m_library->m_pUserPresetsWidget), ZR::kPresetSlotCount);
        QTRY_COMPARE(shownRows(m_library->m_pFactoryPresetsWidget), ZR::kPresetSlotCount);
        QStringList shown;
        QStringList onDevice;
        for (int row = 0; row < ZR::kPresetSlotCount; ++row) {
            shown << m_library->m_pUserPresetsWidget->m_pModel->record(row).value(QStringLiteral("Name")).toString();
            onDevice << QString::fromStdString(emu().userPreset(row)["name"].asString());
        }
        shown.sort();
        onDevice.sort();
        QCOMPARE(shown, onDevice);
        QCOMPARE(userPresets(), before);
        for (const ZR240HostMessage& msg :
             emu().hostMessagesMatching([](const ZR240HostMessage& msg) { return msg.verb() == QLatin1String("sp"); }))
            QCOMPARE(msg.path(), QStringLiteral("system/SYNC"));
        QCOMPARE(m_messages.shown,
                 sound ? QStringList() : QStringList {QString::fromLatin1(rebuilt ? kRebuilt : kInMemory)});

        QStringList aside = setAside(path());
        for (const QString& old : asideBefore)
            aside.removeAll(old);
        if (rebuilt) {
            // A fresh file holds the device's presets; the damaged one is kept aside as it was.
            QCOMPARE(rowsInFile(path(), ZR::kRowTypeFactory), ZR::kPresetSlotCount);
            QCOMPARE(aside.size(), kind == QLatin1String("deleted") ? 0 : 1);
            const QString old = QFileInfo(path()).absolutePath() + QLatin1Char('/') + aside.value(0);
            if (kind == QLatin1String("a directory in its place"))
                QVERIFY(QFileInfo(old + QStringLiteral("/inside")).isDir());
            else if (!kept.isEmpty())
                QCOMPARE(ZRTest::readFile(old), kept);
        } else {
            // The file is left as it is; the run keeps its rows in memory, or in it.
            QVERIFY(aside.isEmpty());
            releaseLock();
            if (sound)
                QCOMPARE(rowsInFile(path(), ZR::kRowTypeFactory), ZR::kPresetSlotCount);
            else
                QCOMPARE(ZRTest::readFile(path()), kept);
        }

        // Told once: the next connection finds the cache as the repair left it.
        QVERIFY(reconnect());
        QCOMPARE(m_messages.shown.size(), sound ? 0 : 1);
        QTRY_COMPARE(m_store->countPresets(ZR::kRowTypeUser), ZR::kPresetSlotCount);
        QTRY_COMPARE(shownRows(m_library->m_pUserPresetsWidget), ZR::kPresetSlotCount);
        QCOMPARE(userPresets(), before);

        // A rebuilt file serves the next start as it is.
        if (rebuilt) {
            m_store->closeDatabase();
            m_store->openDatabase();
            QCOMPARE(m_store->checkCache(), ZRDatabaseManager::CacheState::Sound);
        }
    }
};

QTEST_MAIN(tst_ZRDamagedCache)
#include "tst_zrdamagedcache.moc"
