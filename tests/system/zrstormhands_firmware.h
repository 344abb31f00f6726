#pragma once
// The firmware write from a file through the Settings dialog, with an act made
// while it runs, and the close made while the names sync runs; the transfers'
// names the counts go by.
// Included at the end of zrstormhands.h, which declares every member.
#include "zrstormhands.h"
#include "zrlibraryconstants.h"

// The name a transfer's counts go by ("" for the factory read, which no act makes).
inline QString ZRStormHands::transferName(ZRTransferGate::Kind kind)
{
    switch (kind) {
    case ZRTransferGate::Kind::NameSync:
        return QStringLiteral("names sync");
    case ZRTransferGate::Kind::Backup:
        return QStringLiteral("backup");
    case ZRTransferGate::Kind::Restore:
        return QStringLiteral("restore");
    case ZRTransferGate::Kind::Import:
        return QStringLiteral("import");
    case ZRTransferGate::Kind::Firmware:
        return QStringLiteral("firmware");
    default:
        break;
    }
    return QString();
}

inline QWidget* ZRStormHands::settingsButton()
{
    for (QToolButton* button : m_window->findChildren<QToolButton*>())
        if (button->toolTip() == QLatin1String("Settings"))
            return button;
    return nullptr;
}

// The storm's image written from a file (switch "firmware"), by the Settings dialog's
// road: a Ctrl+press on its firmware check button, the erase warning answered Update
// (its default is Backup), the image chosen. The road's questions and the write's
// progress run loops of their own until the write ends: `during`, an act made while
// the write runs, is made from within them once the write holds the device. After
// COMPLETE the device restarts: the hand returns once the program has found it again.
inline void ZRStormHands::firmware(const std::function<void()>& during)
{
    QWidget* settings = settingsButton();
    if (!settings || !settings->isVisible() || !settings->isEnabled() || !clickOn(settings))
        return;
    QPointer<ZRSettingsDialog> dialog(waitTopLevel<ZRSettingsDialog>(kPopupMs));
    if (!dialog)
        return;
    m_openedDialog = true;
    // A message the device's answer to an earlier act put over the dialog goes first.
    (void)QTest::qWaitFor([&dialog] { return !dialog || QApplication::activeModalWidget() == dialog; }, kSettleMs);
    if (!dialog || !dialog->isVisible())
        return;
    const QPointer<QWidget> check(dialog->m_pFwCheckNowButton);
    if (!check || !check->isVisible() || !check->isEnabled())
        return escape(dialog);
    // The device restarts after the write's COMPLETE, and is back a moment later.
    ZREmu::DeviceOptions options = emu().deviceOptions();
    options.reenumerateOn = QStringLiteral("flash/COMPLETE");
    options.reenumerateAwayMs = 300;
    emu().setDeviceOptions(options);
    m_writesBeforeCut = emu().slotWrites().size();
    const int completes = emu().flashCompleteCount();
    expectButton(QStringLiteral("Update"));
    chooseFile(m_firmwareImage);

    QObject scope;
    int found = 0; // the program found the device (again) since the press
    connect(ZRSerialCommunicationThread::GetInstance(), &ZRSerialCommunicationThread::deviceDetected, &scope,
            [&found] { ++found; });
    ZRTransferGate* gate = ZRTransferGate::instance();
    bool began = false;
    if (during)
        connect(gate, &ZRTransferGate::runningChanged, &scope, [this, gate, during, &began, &scope](bool running) {
            if (!running || began || gate->running() != ZRTransferGate::Kind::Firmware)
                return;
            began = true;
            // From the write's own loop, once the gate's signal has returned.
            QTimer::singleShot(0, &scope, [this, during] {
                m_inFirmwareRoad = true;
                during();
                m_inFirmwareRoad = false;
                if (m_reopenDue)
                    endRoadOfClosedWindow();
            });
        });
    bool roadOver = false;
    QTimer::singleShot(0, &scope, [check, &roadOver] {
        if (check && check->isVisible() && !blockedByModal(check)) {
            s_made = true;
            QWidget* top = check->window();
            const QPointer<QWindow> window(top->windowHandle());
            const QPoint at = check->mapTo(top, check->rect().center());
            // The whole road runs inside the press; its dialog is closed when it returns.
            QTest::mousePress(window, Qt::LeftButton, Qt::ControlModifier, at);
            if (window)
                QTest::mouseRelease(window, Qt::LeftButton, Qt::ControlModifier, at);
        }
        roadOver = true;
    });
    if (!QTest::qWaitFor([&roadOver] { return roadOver; }, kQuietMs))
        return fail(QStringLiteral("the firmware road through the Settings dialog never ended"));
    awaitAnswers(0);
    // Ended before the write (the device away: told so), the road leaves the dialog open: the user closes it.
    if (dialog && dialog->isVisible()) {
        (void)QTest::qWaitFor([&dialog] { return !dialog || QApplication::activeModalWidget() == dialog; }, kPopupMs);
        if (dialog && dialog->isVisible())
            escape(dialog);
    }
    // A close made during the write went through: the window goes now that the road's
    // loops, which its dialogs ran on the window, have ended.
    if (m_reopenDue) {
        m_reopenDue = false;
        windowGone();
        if (!QTest::currentTestFailed())
            reopen();
        return;
    }
    if (emu().flashCompleteCount() == completes)
        return; // the write ended before its end (refused, cut, failed): the quiet point judges what is left
    if (!QTest::qWaitFor([&] { return found > 0 && gToolBar->isConnected() && !gate->isRunning(); }, kQuietMs))
        fail(QStringLiteral("the device restarted after its firmware write and the program never found it again "
                            "(found %1, connected %2)")
                 .arg(found)
                 .arg(gToolBar->isConnected()));
}

// The window closed while the write's progress dialog ran its loop: the program
// ends with its last window of its own (the application quits, and every loop with
// it; its dialogs, the window's children, do not keep it). The test's application
// goes on: the road's loops are ended as the quit ends them.
inline void ZRStormHands::endRoadOfClosedWindow()
{
    const auto shown = [] {
        QStringList out;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || w->parentWidget() || !w->testAttribute(Qt::WA_QuitOnClose))
                continue;
            QString text;
            if (auto* box = qobject_cast<QMessageBox*>(w))
                text = box->text();
            else
                for (const QLabel* label : w->findChildren<QLabel*>())
                    text += label->text() + QLatin1Char(' ');
            out << QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), text.trimmed());
        }
        return out;
    };
    if (!QTest::qWaitFor([&shown] { return shown().isEmpty(); }, kPopupMs))
        return fail(QStringLiteral("the window closed during the firmware write and %1 stayed on show: the "
                                   "program never ends")
                        .arg(shown().join(QStringLiteral(", "))));
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && w->objectName() == QLatin1String("ProgressDialog"))
            QTimer::singleShot(0, dialog, [dialog] { dialog->done(QDialog::Rejected); });
}

// A close while the names sync runs (switch "names"): the program stops the sync
// without asking, and asks about unsaved edits only. Cancelled ("cancel", "escape")
// the window stays, and the sync goes on; else the window goes, and the user starts
// the program again. Counted by the answer given, "unasked" when no question came.
inline void ZRStormHands::closeDuringNameSync(const QString& answer)
{
    if (!m_window->isVisible() || !gToolBar->isConnected() || !emu().isPlugged())
        return;
    const int told = m_told.size();
    const auto asked = [this, told] {
        const QStringList since = m_told.mid(told);
        return std::any_of(since.cbegin(), since.cend(), [](const QString& text) {
            return text.startsWith(QLatin1String(ZRLibrary::kCloseText));
        });
    };
    const auto count = [this, &asked, &answer] {
        ++m_counts.transfers[QStringLiteral("names sync")].closes[asked() ? answer : QStringLiteral("unasked")];
    };
    if (answer == QLatin1String("quick") || answer == QLatin1String("no")) {
        const bool closed = closeWindow(answer == QLatin1String("quick"), true);
        count();
        if (closed)
            reopen();
        return;
    }
    if (answer == QLatin1String("escape"))
        expectKey(Qt::Key_Escape, {});
    else
        expectButton(QStringLiteral("Cancel"));
    // The sync's progress dialog, modal to the window, keeps the window system's close from it.
    closeBySession();
    if (!QTest::qWaitFor([&] { return !m_window->isVisible() || asked(); }, kQuietMs))
        return fail(QStringLiteral("the window was closed during the names sync, and it neither went nor asked "
                                   "about its edits"));
    count();
    if (!asked()) {
        m_answers.clear();
        windowGone();
        if (!QTest::currentTestFailed())
            reopen();
        return;
    }
    awaitAnswers(8000);
    (void)QTest::qWaitFor([] { return !questionUp(); }, kPopupMs);
    if (!m_window->isVisible())
        fail(QStringLiteral("the window closed during the names sync though the user cancelled its question"));
}
