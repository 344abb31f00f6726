// The update prompts: offers, the backup before a firmware update and the
// question once it finished, the local image choice and the install question.
// ctest-labels: gui
#include "zrmainwindow.h"
#include "zrshellglobals.h"
#include "firmwareupdate.h"
#include "zrbackupname.h"
#include "zrbackuproad.h"
#include "zrupdateprompts.h"
#include "localhttpserver.h"
#include "modaldriver.h"
#include "zrconstants.h"
#include "zrdesktop.h"
#include "zrserialcommunicationthread.h"
#include "zrtestenv.h"

#include <QCryptographicHash>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

// Drives the update prompts of a real main window with scripted answers. Each test loads a
// ModalDriver with the dialogs it expects, calls into ZRUpdatePrompts or the window, and then
// checks that the script was used up, which texts appeared and which completion signals came. The
// script has to be loaded first, because the dialogs open during the call. One window and a set of
// globals are shared by the tests, so init() puts them back each time. A local HTTP server answers
// the update check and the installer download, and URLs meant for the desktop are collected in a
// list.
class tst_ZRUpdatePrompts : public QObject
{
    Q_OBJECT

    ZRTest::TempHome m_home;
    // Its address goes into the settings in initTestCase(), and the last test serves the update
    // list and the installer from it.
    LocalHttpServer m_server;
    ZRMainWindow* m_pWindow = nullptr;
    // Filled by the handler set in initTestCase(). init() does not empty it, so a test that
    // compares it has to clear it first.
    QList<QUrl> m_opened;

    // Makes the parent folder first, because QFile::open does not create one. The bytes are on
    // disk on return, since the file closes as it leaves scope. A failed QVERIFY leaves this
    // helper only, and the calling test runs on.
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
        QSettings settings(QString::fromLatin1(ZR::kOrganisation), QString::fromLatin1(ZR::kSettingsApplication));
        // Written before the window and the checker are created, so neither can start with another
        // server address.
        settings.setValue(QStringLiteral("Settings/UpdateServer"), m_server.url("/").toString());
        m_pWindow = new ZRMainWindow();
        CFirmwareUpdate::instance();
        // The handler captures this test object and writes to its list, which lets the install
        // test see what would have been opened.
        ZRDesktop::setHandler([this](const QUrl& url) {
            m_opened << url;
            return true;
        });
    }

    // The window is created without a parent, so nothing else deletes it.
    void cleanupTestCase() { delete m_pWindow; }

    // Runs before every test function and every data row. The two version strings are the ones the
    // offer texts must show as "Current", so changing them here means changing the expected texts
    // as well.
    void init()
    {
        g_fwVersion = QStringLiteral("01.00.00.05");
        g_appVersion = QStringLiteral("1.0.0");
        g_fwUrl.clear();
        g_backupFilePath.clear();
        g_backupFilePath_Tmp.clear();
        bIsInUpdaterMode = false;
        bIsFirmwareUpdateMode = false;
        bIsFirmwareUpdateFromFile = false;
        // The firmware tests count on having no detected device and no open port: a download then
        // ends in the progress dialog, and an accepted backup starts nothing.
        m_pWindow->m_bIsDeviceDetected = false;
        m_pWindow->setEnabled(true);
        ZRSerialCommunicationThread::isPortOpen = false;
    }

    void noOfferShowsNothing()
    {
        QSignalSpy fw(m_pWindow, &ZRMainWindow::firmwareUpdateCheckComplete);
        QSignalSpy app(m_pWindow, &ZRMainWindow::applicationUpdateCheckComplete);
        ModalDriver driver;
        // This answer is a probe: a prompt shown by mistake would take it, and pending() would
        // drop from 1 to 0.
        driver.answer("Cancel");
        ZRUpdatePrompts::onNewVersions(m_pWindow, "", "", "", "");
        QCOMPARE(driver.pending(), 1); // nothing was shown
        // Counts cannot be negative, so a sum of 0 means neither signal came.
        QCOMPARE(fw.count() + app.count(), 0);
    }

    void declinedOffers_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("fwUrl");
        QTest::addColumn<QString>("appUrl");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QString>("firstText");
        QTest::addColumn<bool>("firmwareSignal");
        // Each row ends in Cancel before a download, so the addresses only have to be non-empty.
        const QString fw = "http://127.0.0.1:9/fw.KlvBin";
        const QString app = "http://127.0.0.1:9/app.dmg";
        QTest::newRow("firmware cancelled") << "01.00.00.05" << fw << "" << QStringList { "Cancel" }
                                            << "New firmware version available.\nCurrent: 01.00.00.05\nNew: 1.2.0.0\n"
                                               "Do you want to update?"
                                            << true;
        // A device version of "0" is shown as "waiting for update" instead of a number.
        QTest::newRow("firmware in update mode") << "0" << fw << "" << QStringList { "Cancel" }
                                                 << "New firmware version available.\nCurrent: waiting for update\n"
                                                    "New: 1.2.0.0\nDo you want to update?"
                                                 << true;
        // Cancelling at the second question still ends the firmware check, so the signal is
        // expected here too.
        QTest::newRow("erase warning cancelled")
            << "01.00.00.05" << fw << "" << QStringList { "Update", "Cancel" }
            << "New firmware version available.\nCurrent: 01.00.00.05\nNew: 1.2.0.0\nDo you want to update?" << true;
        // Only one answer is queued: the firmware question comes first, and cancelling it must not
        // lead on to the application question.
        QTest::newRow("both offered: firmware only") << "01.00.00.05" << fw << app << QStringList { "Cancel" }
                                                     << "New firmware version available.\nCurrent: 01.00.00.05\nNew: "
                                                        "1.2.0.0\nDo you want to update?"
                                                     << true;
        QTest::newRow("application cancelled")
            << "01.00.00.05"
            << "" << app << QStringList { "Cancel" }
            << "New application version available.\nCurrent: 1.0.0\nNew: 2.0.0\nDo you want to download and update?"
            << false;
    }
    void declinedOffers()
    {
        QFETCH(QString, device);
        QFETCH(QString, fwUrl);
        QFETCH(QString, appUrl);
        QFETCH(QStringList, answers);
        QFETCH(QString, firstText);
        QFETCH(bool, firmwareSignal);
        g_fwVersion = device;
        QSignalSpy fw(m_pWindow, &ZRMainWindow::firmwareUpdateCheckComplete);
        QSignalSpy app(m_pWindow, &ZRMainWindow::applicationUpdateCheckComplete);
        ModalDriver driver;
        // Answers are used in the order in which the dialogs open.
        for (const QString& a : answers)
            driver.answer(a);
        ZRUpdatePrompts::onNewVersions(m_pWindow, "1.2.0.0", fwUrl, "2.0.0", appUrl);
        QVERIFY(driver.finished());
        QCOMPARE(driver.texts.first(), firstText);
        // Only the row that gets past the offer has a second text, and at(1) would be out of range
        // in the others. The warning is compared by its beginning alone.
        if (answers.size() > 1)
            QVERIFY(
                driver.texts.at(1).startsWith("Updating your device will erase all user presets and settings.  We"));
        // Exactly one of the two signals comes, and it belongs to the kind of offer that was
        // declined.
        QCOMPARE(fw.count(), firmwareSignal ? 1 : 0);
        QCOMPARE(app.count(), firmwareSignal ? 0 : 1);
        // The firmware address is kept even though the offer was declined. In the application row
        // it stays empty, as init() left it.
        QCOMPARE(g_fwUrl, fwUrl);
    }

    void removingTheDeviceClosesTheOffer()
    {
        ZRSerialCommunicationThread serial; // not started: the test announces the removal
        QSignalSpy fw(m_pWindow, &ZRMainWindow::firmwareUpdateCheckComplete);
        QSignalSpy app(m_pWindow, &ZRMainWindow::applicationUpdateCheckComplete);
        ModalDriver driver;
        // Returning false leaves this step waiting for a later widget. The signal is sent while
        // the offer is open, inside the call below, and no button is pressed, so that call can
        // return only if the removal closes the box.
        driver.then([&](QWidget* w) {
            if (!qobject_cast<QMessageBox*>(w))
                return false;
            emit serial.deviceRemoved();
            return true;
        });
        ZRUpdatePrompts::onNewVersions(m_pWindow, "1.2.0.0", "http://127.0.0.1:9/fw.KlvBin", "", "");
        QVERIFY(driver.finished());
        // A removed device is not a declined offer: neither check is reported as complete.
        QCOMPARE(fw.count() + app.count(), 0);
    }

    void firmwareDownloadWithoutDeviceEndsInTheDialog_data()
    {
        QTest::addColumn<bool>("updaterMode");
        QTest::newRow("erase warning accepted") << false;
        QTest::newRow("updater mode skips the warning") << true;
    }
    // Accepts the update although nothing can be downloaded. The failure has to show in the
    // progress dialog, and its OK has to lead back to a usable window.
    void firmwareDownloadWithoutDeviceEndsInTheDialog()
    {
        QFETCH(bool, updaterMode);
        bIsInUpdaterMode = updaterMode;
        ModalDriver driver;
        driver.answer("Update");
        // Outside updater mode the erase warning asks a second time, so it needs an answer of its
        // own.
        if (!updaterMode)
            driver.answer("Update");
        driver.press("OK", "ProgressDialog");
        ZRUpdatePrompts::onNewVersions(m_pWindow, "1.2.0.0", "http://127.0.0.1:9/fw.KlvBin", "", "");
        QVERIFY(driver.finished());
        // Only the message boxes add a text, not the progress dialog: the offer alone gives 1, the
        // offer and the erase warning give 2.
        QCOMPARE(driver.texts.size(), updaterMode ? 1 : 2);
        QVERIFY(m_pWindow->isEnabled()); // given back by the disconnected road
    }

    // The erase warning recommends the backup: Backup is its default and holds
    // the focus, so Return, Enter and Space never start an erase without one;
    // Escape cancels. Keys go through the window system.
    void eraseWarningDefaultsToBackup_data()
    {
        // Keys and modifiers are kept as int in the table and cast back to the Qt types in the
        // test.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("expected");
        // The last column is the result of eraseWarning(): 1 for Backup, 2 for Cancel.
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << 1;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 1;
        QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << 1;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << 2;
    }
    void eraseWarningDefaultsToBackup()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, expected);
        QString defaultButton;
        QString focused;
        ModalDriver driver;
        // The button texts are copied out while the box is open, since its widgets may be gone
        // once eraseWarning() returns. A missing default button or focus elsewhere gives an empty
        // string, which fails the comparison below instead of crashing.
        driver.keyOnBox(Qt::Key(key), Qt::KeyboardModifiers(modifiers), [&](QMessageBox* box) {
            defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
            auto* button = qobject_cast<QAbstractButton*>(box->focusWidget());
            focused = button ? button->text() : QString();
        });
        QCOMPARE(ZRUpdatePrompts::eraseWarning(m_pWindow), expected);
        QVERIFY(driver.finished());
        QCOMPARE(defaultButton, QStringLiteral("Backup"));
        QCOMPARE(focused, QStringLiteral("Backup"));
    }

    // Two presses of Return from the firmware offer lead to the backup's file
    // chooser, never to an erase without a backup.
    void returnTwiceFromTheOfferBacksUpFirst()
    {
        QSignalSpy fw(m_pWindow, &ZRMainWindow::firmwareUpdateCheckComplete);
        QString reached;
        ModalDriver driver;
        // The first Return takes the offer's default and the second that of the erase warning. The
        // last step accepts either road, so a wrong default shows up as "update" instead of
        // "backup" in the comparison below.
        driver.keyOnBox(Qt::Key_Return).keyOnBox(Qt::Key_Return).then([&](QWidget* w) {
            if (auto* chooser = qobject_cast<QFileDialog*>(w)) {
                reached = QStringLiteral("backup");
                chooser->reject();
                return true;
            }
            if (w->objectName() == QLatin1String("ProgressDialog")) {
                // The erase road: its download fails (nothing listens there) and OK ends it.
                auto* ok = w->findChild<QPushButton*>(QStringLiteral("CancelProgress"));
                // The button keeps its object name while its text changes, so the step waits until
                // it is visible and reads OK.
                if (!ok || !ok->isVisible() || ok->text() != QLatin1String("OK"))
                    return false;
                reached = QStringLiteral("update");
                ok->click();
                return true;
            }
            return false;
        });
        ZRUpdatePrompts::onNewVersions(m_pWindow, "1.2.0.0", "http://127.0.0.1:9/fw.KlvBin", "", "");
        QVERIFY(driver.finished());
        QCOMPARE(reached, QStringLiteral("backup"));
        // Closing the file chooser without a file ends the check, and does so once.
        QCOMPARE(fw.count(), 1);
    }

    void backupNames_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("temporary");
        // The suffix is added, never exchanged: "name.txt" becomes "name.txt.zr240b".
        QTest::newRow("no suffix") << "/b/name"
                                   << "/b/name.zr240b"
                                   << "/b/name.zr240b";
        QTest::newRow("other suffix") << "/b/name.txt"
                                      << "/b/name.txt.zr240b"
                                      << "/b/name.txt.zr240b";
        QTest::newRow("right suffix") << "/b/name.zr240b"
                                      << "/b/name.zr240b"
                                      << "/b/name.zr240b";
        // The two functions differ on case. withExtension() accepts ".ZR240B" as the right suffix,
        // while temporaryName() wants it in lower case and adds another.
        QTest::newRow("upper-case suffix") << "/b/A.ZR240B"
                                           << "/b/A.ZR240B"
                                           << "/b/A.ZR240B.zr240b";
    }
    void backupNames()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, fileName);
        QFETCH(QString, temporary);
        const QString name = ZRBackupName::withExtension(chosen, "*.zr240b");
        QCOMPARE(name, fileName);
        // The temporary name is made from the completed name, not from the raw choice.
        QCOMPARE(ZRBackupName::temporaryName(name), temporary);
    }

    void backupRoadChoices()
    {
        // The file must exist before the first run, or the replace question would not come up.
        const QString folder = m_home.path() + "/Chosen";
        const QString existing = folder + "/old.zr240b";
        writeFile(existing, "old backup");
        QSignalSpy fw(m_pWindow, &ZRMainWindow::firmwareUpdateCheckComplete);

        // An existing file, "No" to replacing it: the chooser opens again in its folder; then no file.
        QString reopenedIn;
        ModalDriver driver;
        // An empty path closes the chooser without a file. The second chooser also reports the
        // folder it opened in.
        driver.answer("Update")
            .answer("Backup")
            .chooseFile(existing)
            .press("No", "ZRPromptDialog")
            .chooseFile(QString(), &reopenedIn);
        ZRUpdatePrompts::onNewVersions(m_pWindow, "1.2.0.0", "http://127.0.0.1:9/fw.KlvBin", "", "");
        QVERIFY(driver.finished());
        // Canonical paths are compared because a temporary folder can be reached through a
        // symbolic link.
        QCOMPARE(QDir(reopenedIn).canonicalPath(), QDir(folder).canonicalPath());
        // The spy counts across all three runs, so the expected number rises from 1 to 3: each run
        // reports its end once.
        QCOMPARE(fw.count(), 1);

        // "Yes", but no device was ever detected: the Tmp names are set, nothing starts, the user is told.
        ModalDriver second;
        second.answer("Update").answer("Backup").chooseFile(existing).press("Yes", "ZRPromptDialog").answer("OK");
        // Set beforehand so that the check after this run shows the flag being cleared.
        bIsFirmwareUpdateMode = true;
        ZRUpdatePrompts::onNewVersions(m_pWindow, "1.2.0.0", "http://127.0.0.1:9/fw.KlvBin", "", "");
        QVERIFY(second.finished());
        QCOMPARE(QFileInfo(g_backupFilePath).canonicalFilePath(), QFileInfo(existing).canonicalFilePath());
        QCOMPARE(QFileInfo(g_backupFilePath_Tmp).fileName(), QStringLiteral("old.zr240b"));
        QVERIFY(QDir(ZRBackupRoad::tmpFolder()).exists());
        // The folder is made ready, but no temporary file appears as no backup was started. The
        // old backup also keeps its content, although replacing it was allowed.
        QVERIFY(!QFile::exists(g_backupFilePath_Tmp));
        QCOMPARE(ZRTest::readFile(existing), QByteArray("old backup"));
        QCOMPARE(fw.count(), 2);
        QVERIFY(!bIsFirmwareUpdateMode);

        // A file in the temporary folder is refused with a word, and closing the replace
        // question gives no permission to replace: the chooser opens again each time.
        ModalDriver third;
        // The queue follows the road through three choosers: a refused place, an unanswered
        // replace question, and at last no file.
        third.answer("Update")
            .answer("Backup")
            .chooseFile(ZRBackupRoad::tmpFolder() + "/inside.zr240b")
            .answer("OK")
            .chooseFile(existing)
            .then([](QWidget* w) {
                // Escape closes the question without choosing Yes or No.
                if (!w->inherits("ZRPromptDialog"))
                    return false;
                QTest::keyClick(w, Qt::Key_Escape);
                return true;
            })
            .chooseFile(QString());
        ZRUpdatePrompts::onNewVersions(m_pWindow, "1.2.0.0", "http://127.0.0.1:9/fw.KlvBin", "", "");
        QVERIFY(third.finished());
        // The three texts are the offer, the erase warning and the refusal, so the refusal is at
        // index 2. The replace question is a ZRPromptDialog and is not counted.
        QCOMPARE(third.texts.size(), 3);
        QCOMPARE(third.texts.at(2), QStringLiteral("Please choose a folder other than the temporary backup folder."));
        QCOMPARE(ZRTest::readFile(existing), QByteArray("old backup"));
        QCOMPARE(fw.count(), 3);
    }

    void updateAfterBackupWithoutAnImageClearsTheFlags()
    {
        // Both flags start as true, so the last check can only pass if this road clears them.
        bIsFirmwareUpdateMode = true;
        bIsFirmwareUpdateFromFile = true;
        QSignalSpy fw(m_pWindow, &ZRMainWindow::firmwareUpdateCheckComplete);
        ModalDriver driver;
        // The update is accepted, but the image chooser is closed without a file.
        driver.answer("Update").chooseFile(QString());
        m_pWindow->onBackUpComplete();
        QVERIFY(driver.finished());
        QCOMPARE(driver.texts.first(), QStringLiteral("Do you want to update firmware now?"));
        QCOMPARE(fw.count(), 1);
        QVERIFY(!bIsFirmwareUpdateMode && !bIsFirmwareUpdateFromFile);
    }

    void damagedImageIsRefusedBeforeTheDialog()
    {
        const QString image = m_home.path() + "/bad.KlvBin";
        // The length is given because the data starts with a zero byte, where a plain C string
        // would end. It counts 12 escaped bytes and the 3 letters, 15 in all.
        writeFile(image, QByteArray("\0\0\0\1\0\0\0\0\0\0\0\3abc", 15));
        ModalDriver driver;
        driver.chooseFile(image).answer("OK");
        // A refused image gives the same empty result as no choice, so the caller has nothing to
        // write.
        QCOMPARE(ZRUpdatePrompts::chooseFirmwareImage(m_pWindow), QString());
        QVERIFY(driver.finished());
        QCOMPARE(driver.texts.first(), QStringLiteral("The firmware image is damaged and cannot be written."));
    }

    void applicationDownloadAndInstallQuestion_data()
    {
        QTest::addColumn<bool>("install");
        QTest::newRow("install") << true;
        QTest::newRow("not now") << false;
    }
    // Follows an application update from the check to the install question. The update list comes
    // from the local server, the offer found there is passed to the prompts, and the finished
    // download leads to the question.
    void applicationDownloadAndInstallQuestion()
    {
        QFETCH(bool, install);
        const QByteArray installer(4000, 'z');
        m_server.serve("/app/TarvoZudorirer.dmg", installer);
        const QString url = m_server.url("/app/TarvoZudorirer.dmg").toString();
        // Taken from the very bytes that are served, so the digest in the list matches the
        // download.
        const QByteArray digest = QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex();
        m_server.serve("/updater/common/config/UpdateTargets.xml",
            "<r><Family Name=\"ZR\" FamilyID=\"0x5E\"><Product Name=\"Tarvo\"><Revisions><Revision "
            "Version=\"2.0.0\" MacImageUrl=\""
                + url.toUtf8() + "\" MacImageSha256=\"" + digest + "\"/></Revisions></Product></Family></r>");
        CFirmwareUpdate* checker = CFirmwareUpdate::instance();
        QSignalSpy offers(checker, &CFirmwareUpdate::newVersions);
        // The check is started by an event, which is delivered once the wait below runs the event
        // loop. postEvent() takes over the event, so it must not be deleted here.
        QCoreApplication::postEvent(checker, new QEvent(QEvent::Type(CFirmwareUpdate::CheckApplication)));
        QTRY_COMPARE(offers.count(), 1);

        ZRSerialCommunicationThread holder; // keeps the address for the download
        QString installerPath;
        // The path is stored before the prompt is called, because the install question runs inside
        // that call.
        auto link = connect(checker, &CFirmwareUpdate::appDownLoadFinished, this, [&](QString path) {
            installerPath = path;
            ZRUpdatePrompts::onAppDownLoadFinished(m_pWindow, path);
        });
        QSignalSpy app(m_pWindow, &ZRMainWindow::applicationUpdateCheckComplete);
        m_opened.clear();
        // The window has to be visible at the start, or the isVisible() check at the end would
        // prove nothing for "install".
        m_pWindow->show();
        ModalDriver driver;
        driver.answer("Update").answer(install ? "Yes" : "No");
        // Empty firmware values leave only the application offer. Arguments 2 and 3 of the signal
        // are its version and address.
        ZRUpdatePrompts::onNewVersions(
            m_pWindow, "", "", offers.last().at(2).toString(), offers.last().at(3).toString());
        // The download may still be running when the call returns, so both its end and the second
        // answer are waited for.
        QTRY_VERIFY(!installerPath.isEmpty());
        QTRY_VERIFY(driver.finished());
        // The lambda refers to local variables while the checker outlives this test, so the link
        // must go before they do.
        disconnect(link);
        QCOMPARE(ZRTest::readFile(installerPath), installer);
        // "Yes" opens the installer and hides the window without reporting a finished check. "No"
        // opens nothing, leaves the window visible and reports the check as complete.
        QCOMPARE(bIsNewAppInstallAccepted, install);
        QCOMPARE(m_opened, install ? QList<QUrl> { QUrl::fromLocalFile(installerPath) } : QList<QUrl> {});
        QCOMPARE(m_pWindow->isVisible(), !install);
        QCOMPARE(app.count(), install ? 0 : 1);
    }
};

// The prompts are widgets, so this test needs the full QApplication that QTEST_MAIN creates.
QTEST_MAIN(tst_ZRUpdatePrompts)
#include "tst_zrupdateprompts.moc"
