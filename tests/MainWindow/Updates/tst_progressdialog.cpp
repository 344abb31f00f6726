// The progress dialog's slots, offscreen.
// ctest-labels: gui
#include "zrshellglobals.h"
#include "firmwareupdate.h"
#include "progressdialog.h"
#include "zrserialcommunicationthread.h"
#include "zrtestenv.h"

#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Labels in the order the dialog made them: message, percentage, warning text, warning icon, busy.
QList<QLabel*> labels(ProgressDialog& dialog)
{
    // Only direct children are searched, and Qt returns them in the order they were added to the
    // dialog. The index helpers below rely on that order, so a label inserted earlier in the
    // dialog's construction shifts each index after it, and a missing one trips the assertion in
    // QList::at().
    return dialog.findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
}
} // namespace

// Each test builds its own dialog and makes its checks inside the lambda given to runModal,
// because visibility can only be observed while the modal run is on; status, result code and
// signal counts are read afterwards. A failing QVERIFY or QCOMPARE in such a lambda leaves only
// the lambda, not the test, so the dialog may then stay open until the timeout in runModal. The
// port, update-done and update-mode flags are globals shared by all the tests.
class tst_ProgressDialog : public QObject
{
    Q_OBJECT

    QLabel* message(ProgressDialog& d) { return labels(d).at(0); }
    QLabel* percent(ProgressDialog& d) { return labels(d).at(1); }
    QLabel* warning(ProgressDialog& d) { return labels(d).at(2); }
    // Index 3, the warning icon, is skipped; no test looks at it.
    QLabel* busy(ProgressDialog& d) { return labels(d).at(4); }
    QProgressBar* bar(ProgressDialog& d) { return d.findChild<QProgressBar*>(); }
    // The OK button carries the object name "CancelProgress", so this is not the button that
    // cancel() finds.
    QPushButton* ok(ProgressDialog& d) { return d.findChild<QPushButton*>(QStringLiteral("CancelProgress")); }
    // Looks the button up by its exact visible text, so a changed or translated label makes this
    // return null.
    QPushButton* cancel(ProgressDialog& d)
    {
        for (QPushButton* b : d.findChildren<QPushButton*>())
            if (b->text() == QLatin1String("Cancel"))
                return b;
        return nullptr;
    }

    // Runs showProgess and hands the running dialog to `during`; returns once the modal run has ended.
    bool runModal(ProgressDialog& dialog, const QString& text, const std::function<void()>& during)
    {
        bool ended = false;
        // A zero timer fires only when an event loop runs, here the one inside showProgess, so
        // `during` starts once the dialog is already up. With the dialog as context object, the
        // call is dropped if the dialog is destroyed first.
        QTimer::singleShot(0, &dialog, [&]() { during(); });
        // Stops a test from hanging: if `during` leaves the dialog open, because a check failed or
        // a button did not close it, hiding it after five seconds ends the modal run. The test's
        // later checks then have to show the failure, since runModal returns true either way.
        QTimer::singleShot(5000, &dialog, [&]() {
            if (!ended)
                dialog.hide();
        });
        dialog.showProgess(text);
        ended = true;
        return true;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(ZRTest::registerBuiltResources());
        // An open port is the normal state for the suite; tests that simulate a removed device set
        // it to false and must put it back.
        ZRSerialCommunicationThread::isPortOpen = true;
    }

    // Runs before each test and each data row. A flag left true by the close test would let later
    // dialogs accept a close that they are expected to refuse.
    void init() { m_bIsFirmwareUpdateDone = false; }

    void progressShowsBarAndPercentage()
    {
        ProgressDialog dialog;
        runModal(dialog, QStringLiteral("Downloading firmware..."), [&]() {
            // Until a first usable report arrives there is nothing to measure, so the busy
            // animation stands in for the bar.
            QVERIFY(busy(dialog)->isVisible());
            QVERIFY(!bar(dialog)->isVisible());
            // The total comes first, then the amount done: 50 of 200 gives 25 percent.
            dialog.onProgress(200, 50);
            QCOMPARE(bar(dialog)->value(), 25);
            QCOMPARE(percent(dialog)->text(), QStringLiteral("25%"));
            QVERIFY(bar(dialog)->isVisible());
            QVERIFY(!busy(dialog)->isVisible());
            dialog.onProgress(100, 100);
            QCOMPARE(percent(dialog)->text(), QStringLiteral("100%"));
            // More than the total: the label says so, the bar keeps its last value.
            dialog.onProgress(100, 150);
            QCOMPARE(percent(dialog)->text(), QStringLiteral("150%"));
            QCOMPARE(bar(dialog)->value(), 100);
            // Pairs with no usable percentage: zero total, nothing done yet, and both negative.
            // Each brings back the busy animation, while the percentage label keeps its old text,
            // 150% from the report before.
            for (const auto& values : { qMakePair(0LL, 10LL), qMakePair(10LL, 0LL), qMakePair(-5LL, -5LL) }) {
                dialog.onProgress(values.first, values.second);
                QVERIFY(!bar(dialog)->isVisible());
                QVERIFY(busy(dialog)->isVisible());
                QCOMPARE(percent(dialog)->text(), QStringLiteral("150%"));
            }
            dialog.onOperationFinished(0, true);
        });
        QCOMPARE(dialog.status(), 0);
    }

    void hideRequestEndsTheRunWithoutStatus()
    {
        ProgressDialog dialog;
        // 9999 with false ends the run at once without an OK step, and the code is not kept:
        // status() still reads NoStatus.
        runModal(dialog, QStringLiteral("Checking for firmware update..."),
            [&]() { dialog.onOperationFinished(9999, false); });
        QVERIFY(dialog.isHidden());
        QCOMPARE(dialog.status(), int(ProgressDialog::NoStatus));
        dialog.onProgress(100, 40); // a late report changes nothing
        // No progress was reported during the run, so any text here could only come from the late
        // call above.
        QVERIFY(percent(dialog)->text().isEmpty());
    }

    void disconnectedResultOffersOk()
    {
        ProgressDialog dialog;
        runModal(dialog, QStringLiteral("Checking for firmware update..."), [&]() {
            dialog.onUpdateText(QStringLiteral("Device disconnected. Please connect the device."));
            // Unlike a result of 0, -1 keeps the dialog open for the user to read. The status is
            // already set before OK is clicked, and the click leaves it unchanged.
            dialog.onOperationFinished(-1, false);
            QVERIFY(percent(dialog)->isHidden());
            QVERIFY(ok(dialog)->isVisible());
            QVERIFY(!busy(dialog)->isVisible());
            // Tests the one flag, because alignment() also carries the vertical alignment.
            QVERIFY(message(dialog)->alignment() & Qt::AlignHCenter);
            QCOMPARE(dialog.status(), -1);
            ok(dialog)->click();
        });
        QCOMPARE(dialog.status(), -1);
        QVERIFY(!dialog.isVisible());
    }

    void closingCutsTheCheckersConnections()
    {
        CFirmwareUpdate* checker = CFirmwareUpdate::instance();
        ProgressDialog dialog;
        // The checker is a shared instance that outlives this dialog, so a connection still in
        // place after the run would keep changing the text of a closed dialog.
        connect(checker, &CFirmwareUpdate::updateText, &dialog, &ProgressDialog::onUpdateText);
        runModal(dialog, QStringLiteral("Downloading application..."), [&]() { dialog.onOperationFinished(0, true); });
        // Sender and receiver live in the same thread, so a surviving connection would deliver
        // this before emit returns, and the comparison below needs no event loop.
        emit checker->updateText(QStringLiteral("too late"));
        QCOMPARE(message(dialog)->text(), QStringLiteral("Downloading application..."));
    }

    void resultMessageAndItsSyncWish_data()
    {
        QTest::addColumn<bool>("sync");
        QTest::newRow("sync wished") << true;
        QTest::newRow("no sync") << false;
    }
    void resultMessageAndItsSyncWish()
    {
        QFETCH(bool, sync);
        ProgressDialog dialog;
        QSignalSpy syncs(&dialog, &ProgressDialog::syncPresets);
        // Set by hand so that the final check proves the run cleared it; init() does not reset
        // this flag.
        bIsFirmwareUpdateMode = true;
        runModal(dialog, QStringLiteral("Updating firmware..."), [&]() {
            QVERIFY(warning(dialog)->isVisible());
            // The overload taking a text shows it as the result and waits for OK; the bool says
            // whether syncPresets should follow.
            dialog.onOperationFinished(QStringLiteral("No update found."), sync);
            QVERIFY(!warning(dialog)->isVisible());
            QCOMPARE(message(dialog)->text(), QStringLiteral("No update found."));
            QVERIFY(ok(dialog)->isVisible());
            // The sync wish is only remembered here. The signal must wait for OK, otherwise
            // presets would sync while the message is still on screen.
            QCOMPARE(syncs.count(), 0);
            ok(dialog)->click();
        });
        QCOMPARE(syncs.count(), sync ? 1 : 0);
        QCOMPARE(dialog.status(), 0);
        QVERIFY(!bIsFirmwareUpdateMode);
    }

    // The warning belongs to the firmware write, not the download. Once shown, a text the dialog
    // does not know leaves it in place, so an unexpected status in mid-write cannot take it away.
    void warningFollowsTheFirmwareText()
    {
        ProgressDialog dialog;
        runModal(dialog, QStringLiteral("Downloading firmware..."), [&]() {
            QVERIFY(!warning(dialog)->isVisible());
            dialog.onUpdateText(QStringLiteral("Download finished."));
            QVERIFY(!warning(dialog)->isVisible());
            dialog.onUpdateText(QStringLiteral("Updating firmware..."));
            QVERIFY(warning(dialog)->isVisible());
            dialog.onUpdateText(QStringLiteral("Something else"));
            QVERIFY(warning(dialog)->isVisible());
            dialog.onOperationFinished(0, true);
        });
    }

    void escapeAndCloseRequestsAreRefusedUntilDone()
    {
        ProgressDialog dialog;
        runModal(dialog, QStringLiteral("Updating firmware..."), [&]() {
            // Escape is sent to the dialog itself and then to its OK button, since a key the
            // button ignores would travel up to the dialog, where QDialog normally rejects on
            // Escape.
            QTest::keyClick(&dialog, Qt::Key_Escape);
            QTest::keyClick(ok(dialog), Qt::Key_Escape);
            QVERIFY(dialog.isVisible());
            dialog.close();
            QVERIFY(dialog.isVisible());
            // The same close() call is refused before this flag is set and accepted after it.
            m_bIsFirmwareUpdateDone = true;
            dialog.close();
            QVERIFY(!dialog.isVisible());
        });
    }

    // Every result is answered from the keyboard through the window system: OK
    // takes the focus when it appears (a download's Cancel held it before), so
    // Return, Enter on either keypad and Space close it; Escape stays eaten.
    void resultIsAnsweredFromTheKeyboard_data()
    {
        // "ending" picks the way the result arrives: a message text, a code of -1, or the
        // device-removed notice. Key and modifiers are held as plain ints and cast back when the
        // key is sent.
        QTest::addColumn<QString>("ending");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        const int none = int(Qt::NoModifier);
        QTest::newRow("up to date, Return") << "message" << int(Qt::Key_Return) << none;
        QTest::newRow("up to date, Enter") << "message" << int(Qt::Key_Enter) << none;
        QTest::newRow("up to date, keypad Enter") << "message" << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        QTest::newRow("up to date, Space") << "message" << int(Qt::Key_Space) << none;
        QTest::newRow("disconnected, Return") << "code" << int(Qt::Key_Return) << none;
        QTest::newRow("disconnected, keypad Enter") << "code" << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        QTest::newRow("device removed, Space") << "removed" << int(Qt::Key_Space) << none;
    }
    void resultIsAnsweredFromTheKeyboard()
    {
        QFETCH(QString, ending);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        ProgressDialog dialog;
        QSignalSpy acknowledged(&dialog, &ProgressDialog::acknowledged);
        // Called before the run so that Cancel is there first and OK has to take the focus over
        // from it.
        dialog.offerCancel();
        runModal(dialog, QStringLiteral("Checking for firmware update..."), [&]() {
            // The native window exists only once the dialog has been shown. Keys sent to it go to
            // whichever widget has the focus, so a wrong focus makes the test fail, which a key
            // sent straight to the button would hide.
            QWindow* window = dialog.windowHandle();
            QVERIFY(window);
            if (ending == "message") {
                dialog.onOperationFinished(QStringLiteral("Connection to update server cannot be made."), true);
            } else if (ending == "code") {
                dialog.onOperationFinished(-1, false);
            } else {
                // The port is closed only around this one call and reopened before the checks, so
                // a failing check cannot leave it closed for later tests.
                ZRSerialCommunicationThread::isPortOpen = false;
                dialog.onAccept();
                ZRSerialCommunicationThread::isPortOpen = true;
            }
            QVERIFY(ok(dialog)->isVisible());
            QCOMPARE(dialog.focusWidget(), ok(dialog));
            QVERIFY(ok(dialog)->isDefault());
            QTest::keyClick(window, Qt::Key_Escape);
            QVERIFY(dialog.isVisible());
            QCOMPARE(acknowledged.count(), 0);
            // The focused OK button takes Space, while Return and Enter reach it as the default
            // button. One press must give exactly one acknowledged signal.
            QTest::keyClick(window, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        });
        QVERIFY(!dialog.isVisible());
        QCOMPARE(acknowledged.count(), 1);
    }

    // The firmware write's warning is read whole inside the fixed dialog, beside
    // the busy animation and then beside the bar.
    void firmwareWarningIsReadWhole()
    {
        ProgressDialog dialog;
        runModal(dialog, QStringLiteral("Updating firmware..."), [&]() {
            QLabel* label = warning(dialog);
            QCOMPARE(label->text(), QStringLiteral("WARNING: Do not disconnect device during update."));
            QCOMPARE(label->font().pixelSize(), 14);
            // The first pass measures beside the busy animation; the second reports 40 of 100,
            // which brings up the bar and changes the room left for the label.
            for (const bool measured : { false, true }) {
                if (measured)
                    dialog.onProgress(100, 40);
                // Showing or hiding a widget only posts a layout request. Without this call the
                // sizes read below could still be those from before the change.
                dialog.layout()->activate();
                QVERIFY(label->isVisible());
                QCOMPARE(bar(dialog)->isVisible(), measured);
                const QRect placed(label->mapTo(&dialog, QPoint()), label->size());
                QVERIFY2(dialog.rect().contains(placed), qPrintable(QStringLiteral("label at %1,%2 %3x%4")
                    .arg(placed.x()).arg(placed.y()).arg(placed.width()).arg(placed.height())));
                // What the label draws: its text laid out in its own width, wrapped when it wraps.
                const QRect room = label->contentsRect();
                // The height of 10000 leaves the text free to grow downwards. Unwrapped text that
                // is too long then shows up as excess width, and wrapped text as excess height, so
                // both are compared with the label's room.
                const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, room.width(), 10000),
                    int(Qt::AlignLeft) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0), label->text());
                QVERIFY2(needed.width() <= room.width() && needed.height() <= room.height(),
                    qPrintable(QStringLiteral("needs %1x%2 in %3x%4")
                        .arg(needed.width()).arg(needed.height()).arg(room.width()).arg(room.height())));
            }
            dialog.onOperationFinished(0, true);
        });
    }

    // Offered while a download runs, Cancel pressed through the window system
    // ends the dialog as a failed download's OK does, so the road goes on.
    void cancelWhileDownloading()
    {
        ProgressDialog dialog;
        QSignalSpy syncs(&dialog, &ProgressDialog::syncPresets);
        QSignalSpy acknowledged(&dialog, &ProgressDialog::acknowledged);
        dialog.offerCancel();
        runModal(dialog, QStringLiteral("Checking for firmware update..."), [&]() {
            QPushButton* button = cancel(dialog);
            QVERIFY(button && button->isVisible());
            QVERIFY(!ok(dialog)->isVisible());
            // The click goes to the window, so the button's centre is mapped into dialog
            // coordinates; a widget lying over the button would catch it instead.
            QTest::mouseClick(
                dialog.windowHandle(), Qt::LeftButton, Qt::NoModifier, button->mapTo(&dialog, button->rect().center()));
        });
        QVERIFY(!dialog.isVisible());
        // No result arrived here, so the sync request comes from Cancel alone.
        QCOMPARE(syncs.count(), 1);
        QCOMPARE(acknowledged.count(), 1);
    }

    // Once the download has moved on (its status text, a result, a close), Cancel goes.
    void cancelGoesWhenTheDownloadMovesOn_data()
    {
        QTest::addColumn<QString>("next");
        QTest::newRow("download finished") << "text";
        QTest::newRow("result message") << "message";
        QTest::newRow("disconnected") << "disconnected";
    }
    void cancelGoesWhenTheDownloadMovesOn()
    {
        QFETCH(QString, next);
        ProgressDialog dialog;
        dialog.offerCancel();
        QSignalSpy syncs(&dialog, &ProgressDialog::syncPresets);
        runModal(dialog, QStringLiteral("Downloading firmware..."), [&]() {
            QVERIFY(cancel(dialog)->isVisible());
            // Each branch is a different way for the download to move on. The first only changes
            // the status text, and that alone must already withdraw Cancel.
            if (next == "text")
                dialog.onUpdateText(QStringLiteral("Download finished."));
            else if (next == "message")
                dialog.onOperationFinished(QStringLiteral("The download was cut short."), true);
            else
                dialog.onOperationFinished(-1, false);
            QVERIFY(!cancel(dialog)->isVisible());
            dialog.onCancelDownload(); // a late press does nothing
            QVERIFY(dialog.isVisible());
            // Ends the run in all three cases without OK, so the zero sync count below also covers
            // the message row, whose sync wish was true but never confirmed.
            dialog.onOperationFinished(0, true);
        });
        QCOMPARE(syncs.count(), 0);
    }

    void deviceRemoval()
    {
        ProgressDialog dialog;
        runModal(dialog, QStringLiteral("Updating firmware..."), [&]() {
            ZRSerialCommunicationThread::isPortOpen = false;
            // With the port closed, the notice turns the dialog into a failure message that stays
            // until OK is clicked.
            dialog.onAccept();
            QVERIFY(dialog.isVisible());
            QVERIFY(message(dialog)->text().startsWith(QStringLiteral("Update Failed : Device is disconnected.")));
            QVERIFY(ok(dialog)->isVisible());
            ok(dialog)->click();
        });
        // The notice arrived after the device came back: a download goes on, and the
        // dialog just closes; a firmware write was cut all the same, and that is told.
        ZRSerialCommunicationThread::isPortOpen = true;
        ProgressDialog downloading;
        // With the port open again and a download text, onAccept closes the dialog by itself, with
        // no OK needed.
        runModal(downloading, QStringLiteral("Downloading firmware..."), [&]() { downloading.onAccept(); });
        QCOMPARE(downloading.result(), int(QDialog::Accepted));
        ProgressDialog writing;
        // The port is open here too; only the starting text differs from the download case, and it
        // decides that the dialog stays with the failure text and ends as Rejected.
        runModal(writing, QStringLiteral("Updating firmware..."), [&]() {
            writing.onAccept();
            QVERIFY(writing.isVisible());
            QVERIFY(message(writing)->text().startsWith(QStringLiteral("Update Failed : Device is disconnected.")));
            ok(writing)->click();
        });
        QCOMPARE(writing.result(), int(QDialog::Rejected));
    }
};

// Supplies a main() with a QApplication, which widgets need, and runs the private slots as tests.
// The moc include after it is required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(tst_ProgressDialog)
#include "tst_progressdialog.moc"
