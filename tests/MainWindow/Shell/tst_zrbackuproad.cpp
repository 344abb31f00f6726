// The backup road's end: a finished temporary backup replaces the chosen file
// only when complete, a move that fails is told and stops a waiting update; a
// link in the temporary folder's place is never followed.
// ctest-labels: gui
#include "../Manager/zrpresetfixture.h"
#include "modaldriver.h"
#include "zrbackupfile.h"
#include "zrbackuproad.h"
#include "zrconstants.h"
#include "zrfoldershapes.h"
#include "zrmainwindow.h"
#include "zrownfolder.h"
#include "zrshellglobals.h"
#include "zrtestenv.h"

#include <QSignalSpy>
#include <QtTest>

class tst_ZRBackupRoad : public QObject
{
    Q_OBJECT

    ZRTest::TempHome m_home;
    ZRMainWindow* m_pWindow = nullptr;

    // A complete backup text: 99 presets, each named after its slot and `tag`.
    static QByteArray backupText(const QString& tag)
    {
        QByteArray text;
        for (int slot = 0; slot < ZR::kPresetSlotCount; ++slot)
            text += ZRBackupFile::recordText(ZRTestPreset::make(QStringLiteral("%1 %2").arg(tag).arg(slot)));
        return text;
    }

    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
private slots:
    void initTestCase()
    {
        QVERIFY(ZRTest::registerBuiltResources());
        m_pWindow = new ZRMainWindow();
    }

    void cleanupTestCase() { delete m_pWindow; }

    void init()
    {
        g_fwUrl.clear();
        g_backupFilePath.clear();
        g_backupFilePath_Tmp.clear();
        bIsFirmwareUpdateMode = false;
        bIsFirmwareUpdateFromFile = false;
    }

    // Whatever a case left in the temporary folder's place goes, a link as a link.
    void cleanup() { QVERIFY(ZROwnFolder::remove(ZRBackupRoad::tmpFolder())); }

    void finishingABackup()
    {
        const QString dest = m_home.path() + "/Backups/mine.zr240b";
        writeFile(dest, "previous backup");
        g_backupFilePath = dest;
        g_backupFilePath_Tmp = ZRBackupRoad::tmpFolder() + "/mine.zr240b";
        writeFile(g_backupFilePath_Tmp, backupText("new"));

        // Outside a firmware update nothing is asked.
        ModalDriver driver;
        driver.answer("Cancel");
        m_pWindow->onBackUpComplete();
        QCOMPARE(driver.pending(), 1);
        QCOMPARE(ZRTest::readFile(dest), backupText("new"));
        QVERIFY(!QDir(ZRBackupRoad::tmpFolder()).exists());
        QVERIFY(g_backupFilePath_Tmp.isEmpty());

        // An incomplete (cut or empty) backup never replaces the chosen file, and is told.
        for (const QByteArray& cut : { QByteArray(), backupText("cut").left(5000) }) {
            g_backupFilePath_Tmp = ZRBackupRoad::tmpFolder() + "/mine.zr240b";
            writeFile(g_backupFilePath_Tmp, cut);
            ModalDriver told;
            told.answer("OK");
            m_pWindow->onBackUpComplete();
            QVERIFY(told.finished());
            QVERIFY(told.texts.first().startsWith("The backup could not be saved"));
            QCOMPARE(ZRTest::readFile(dest), backupText("new"));
            QVERIFY(!QDir(ZRBackupRoad::tmpFolder()).exists());
        }

        // A destination inside Tmp is refused.
        g_backupFilePath = ZRBackupRoad::tmpFolder() + "/inside.zr240b";
        g_backupFilePath_Tmp = ZRBackupRoad::tmpFolder() + "/inside.zr240b";
        writeFile(g_backupFilePath_Tmp, backupText("kept"));
        QString error;
        QVERIFY(!ZRBackupRoad::finish(&error));
        QCOMPARE(ZRTest::readFile(g_backupFilePath_Tmp), backupText("kept"));
    }

    // The temporary folder is a real folder of the program's whatever was in its
    // place: a backup completes, or is discarded, and the user's files a link led
    // to stay, byte for byte.
    void aLinkedTmpFolderIsNeverFollowed_data() { ZRTestFolders::addShapeRows(); }
    void aLinkedTmpFolderIsNeverFollowed()
    {
        QFETCH(ZRTestFolders::Shape, shape);
        QTemporaryDir elsewhere;
        const ZRTestFolders::UserFiles user(elsewhere.path());
        QVERIFY(user.isValid());
        const QString tmp = ZRBackupRoad::tmpFolder();
        const QString dest = m_home.path() + "/Backups/linked.zr240b";
        QVERIFY(QDir().mkpath(QFileInfo(dest).path()));

        // Completed: the backup reaches the chosen file and the folder goes.
        QVERIFY(user.place(tmp, shape));
        QVERIFY(!ZRBackupRoad::start(dest, false)); // no device: the folder and the path only
        const bool made = ZRTestFolders::isRealFolder(tmp);
        writeFile(g_backupFilePath_Tmp, backupText("linked")); // as the manager writes it
        ModalDriver driver;
        driver.answer("Cancel");
        m_pWindow->onBackUpComplete();
        QVERIFY2(user.damage().isEmpty(), qPrintable(user.damage()));
        QVERIFY(made);
        QCOMPARE(driver.pending(), 1); // nothing was asked
        QCOMPARE(ZRTest::readFile(dest), backupText("linked"));
        QVERIFY(!QFileInfo::exists(tmp) && !ZRTestFolders::isLink(tmp));

        // Failed: the temporary file and the folder go, the user's files stay.
        QVERIFY(user.place(tmp, shape));
        QVERIFY(!ZRBackupRoad::start(dest, false));
        QVERIFY(ZRTestFolders::isRealFolder(tmp));
        writeFile(g_backupFilePath_Tmp, backupText("cut").left(5000));
        ZRBackupRoad::discardTemporary();
        QVERIFY2(user.damage().isEmpty(), qPrintable(user.damage()));
        QVERIFY(!QFileInfo::exists(tmp) && !ZRTestFolders::isLink(tmp));
        QCOMPARE(ZRTest::readFile(dest), backupText("linked"));
    }

    void aBackupThatCannotBeSavedStopsTheUpdate()
    {
        // The destination is a folder: the copy fails, the old content and Tmp stay.
        const QString dest = m_home.path() + "/Blocked/taken.zr240b";
        QDir().mkpath(dest + "/inside");
        g_backupFilePath = dest;
        g_backupFilePath_Tmp = ZRBackupRoad::tmpFolder() + "/taken.zr240b";
        writeFile(g_backupFilePath_Tmp, backupText("fresh"));
        bIsFirmwareUpdateMode = true;
        bIsFirmwareUpdateFromFile = true;
        QSignalSpy fw(m_pWindow, &ZRMainWindow::firmwareUpdateCheckComplete);
        ModalDriver driver;
        driver.answer("OK");
        m_pWindow->onBackUpComplete();
        QVERIFY(driver.finished());
        QVERIFY(driver.texts.first().startsWith("The backup could not be saved"));
        QCOMPARE(ZRTest::readFile(g_backupFilePath_Tmp), backupText("fresh"));
        QVERIFY(QFileInfo(dest).isDir());
        QCOMPARE(fw.count(), 1);
        QVERIFY(!bIsFirmwareUpdateMode && !bIsFirmwareUpdateFromFile);
    }
};

QTEST_MAIN(tst_ZRBackupRoad)
#include "tst_zrbackuproad.moc"
