#pragma once
// The acts on presets and files: a preset row clicked, a rename, Save New,
// paste, import, an act made while a transfer runs, the file chooser, and backup
// and restore from the toolbar.
// Included at the end of zrstormhands.h, which declares every member.
#include "zrstormhands.h"

inline void ZRStormHands::row(bool user, int slot, const QString& answer)
{
    ZRWidgetForAllPresets* tab = user ? tones()->m_pUserPresetsWidget : tones()->m_pFactoryPresetsWidget;
    const int oldSlot = programUserSlot();
    const QString step = QStringLiteral("row %1 %2 %3").arg(user ? "user" : "factory").arg(slot).arg(answer);
    const QString label = answer == QLatin1String("quick") ? QStringLiteral("Quick Store")
        : answer == QLatin1String("no")                    ? QStringLiteral("No")
                                                           : QStringLiteral("Cancel");
    // The question stores the preset it names, the one held when the user clicked.
    const auto intendPressed = [this, oldSlot, step](const QString& pressed) {
        if (pressed == QLatin1String("Quick Store") && oldSlot >= 0) {
            Intent intent;
            intent.slot = oldSlot;
            intent.step = step;
            addIntent(intent);
        }
    };
    const auto intend = [intendPressed, label] { intendPressed(label); };
    // "return", "escape": the question answered from the keyboard.
    const bool byKey = answer == QLatin1String("return") || answer == QLatin1String("escape");
    const auto expectAnswer = [&] {
        if (byKey)
            expectKey(answer == QLatin1String("return") ? Qt::Key_Return : Qt::Key_Escape, intendPressed);
        else
            expectButton(label, intend);
    };
    // A question an earlier act left up (its answer on its way, or the user's cancel
    // after a while) goes before the hand moves: its answer is not this row's, and
    // the window takes no click meanwhile.
    (void)QTest::qWaitFor([] { return !questionUp(); }, kSettleMs);
    expectAnswer();
    QTabWidget* tabs = tones()->m_pTabWidget;
    const int tabIndex = user ? 0 : 1;
    if (tabs->currentIndex() != tabIndex) {
        clickOn(tabs->tabBar(), Qt::LeftButton, tabs->tabBar()->tabRect(tabIndex).center());
        awaitQuestion();
        (void)QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 5000);
        expectAnswer();
    }
    ZRBankWidget* bank = tab->bankOf(slot);
    // The other tab on show (its click not made, or the question it asked kept the
    // user there) holds other rows where this one would stand: no click.
    if (tabs->currentIndex() != tabIndex || !bank || !bank->itemOf(slot)) {
        m_answers.clear(); // no click: no question to answer
        return;
    }
    tab->m_pBankList->scrollToItem(tab->m_pBankList->item(slot / 3));
    QListWidget* list = bank->m_pPresetList;
    if (!clickOn(list->viewport(), Qt::LeftButton, list->visualItemRect(bank->itemOf(slot)).center())) {
        m_answers.clear();
        return;
    }
    awaitQuestion();
    // Answered by a move (or asked nothing): the device must end on this row.
    if (answer == QLatin1String("no") || answer == QLatin1String("quick"))
        m_rowClicked = user ? slot : slot + ZR::kPresetSlotCount;
}

inline void ZRStormHands::rename(const QString& name, const QString& end)
{
    const int slot = programUserSlot();
    ZRPresetWidget* current = slot >= 0 ? tones()->m_pUserPresetsWidget->rowOf(slot) : nullptr;
    if (!current || !current->m_pLineEditWidget || !current->isVisible())
        return;
    ZRLineEditWidget* edit = current->m_pLineEditWidget;
    QWidget* top = edit->window();
    s_made = true;
    QTest::mouseDClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, edit->mapTo(top, edit->rect().center()));
    if (!edit->isEditing())
        return;
    m_openedDialog = true;
    QTest::keyClick(top->windowHandle(), Qt::Key_A, Qt::ControlModifier);
    for (const QChar c : name)
        QTest::keyClick(top->windowHandle(), c.toLatin1());
    midGesture();
    if (end == QLatin1String("return"))
        QTest::keyClick(top->windowHandle(), Qt::Key_Return);
    else
        row(true, end.section(QLatin1Char(':'), 1).toInt(), QStringLiteral("no"));
}

inline void ZRStormHands::storeNew(int slot, const QString& name)
{
    QPushButton* button = ZRTitleWidget::getInstance()->m_pStoreNewButton;
    if (!button->isVisible() || !button->isEnabled())
        return;
    const QString step = QStringLiteral("store-new %1 %2").arg(slot).arg(name);
    // Made when the dialog is filled in, recorded when its question's Yes is clicked.
    auto intent = std::make_shared<Intent>();
    m_answers << Answer { [this, slot, name, step, intent](QWidget* w) {
        auto* dialog = qobject_cast<ZRSaveNewDialog*>(w);
        if (!dialog)
            return false;
        m_openedDialog = true;
        dialog->m_pLocationCombo->setCurrentIndex(slot);
        dialog->m_pNameEdit->selectAll();
        QTest::keyClicks(dialog->m_pNameEdit, name);
        const QPointer<ZRSaveNewDialog> guard(dialog);
        midGesture();
        if (!guard)
            return true;
        intent->kind = Intent::StoreNew;
        intent->slot = slot;
        intent->origins = m_recentOrigins;
        intent->origins.insert(emu().bufferOrigin());
        intent->step = step;
        QPushButton* ok = dialog->m_pButtonBox->button(QDialogButtonBox::Ok);
        if (ok && ok->isEnabled()) {
            clickLater(ok);
        } else {
            // Nowhere to store (no user rows while a restore writes them): the user
            // cancels, and no question follows.
            m_told << QStringLiteral("(Store New could not be completed, cancelled)");
            m_answers.clear();
            QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); });
        }
        return true;
    } };
    expectButton(QStringLiteral("Yes"), [this, intent] {
        if (intent->slot >= 0)
            addIntent(*intent);
    });
    // Refused before its dialog (a transfer runs): the refusal's box is all that comes.
    QObject refusal;
    connect(ZRConnectionEvents::instance(), &ZRConnectionEvents::storeNewFailed, &refusal,
            [this] { m_answers.clear(); });
    clickLater(button);
    awaitAnswers(8000);
}

inline void ZRStormHands::paste(bool confirm)
{
    QPushButton* button = tones()->m_pUserPresetsWidget->m_pPasteButton;
    if (!button->isVisible() || !button->isEnabled())
        return;
    m_answers << Answer { [this, confirm](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box)
            return false;
        m_told << box->text();
        m_openedDialog = true;
        const QString text = box->text();
        const QPointer<QMessageBox> guard(box);
        midGesture();
        if (!guard)
            return true;
        Intent intent;
        if (confirm) {
            // "User preset 15 (...)": the slot the box names.
            static const QRegularExpression named(QStringLiteral("User preset (\\d+)"));
            const QRegularExpressionMatch match = named.match(text);
            intent.kind = Intent::Paste;
            intent.slot = match.hasMatch() ? match.captured(1).toInt() - 1 : -1;
            intent.name = m_copyName;
            intent.contents = m_copyContents;
            intent.copy = m_copies;
            intent.step = QStringLiteral("paste paste");
        }
        for (QAbstractButton* b : box->buttons())
            if (b->text() == (confirm ? QStringLiteral("Paste") : QStringLiteral("Cancel")))
                clickLater(b, Qt::LeftButton, [this, confirm, intent] {
                    if (!confirm)
                        return;
                    addIntent(intent);
                    // The pasted slot holds the copy: once the paste ended the program
                    // may show it (a paste into the current slot reloads it), and a
                    // later store of what it shows stores that.
                    if (intent.slot >= 0)
                        m_recentOrigins.insert(QStringLiteral("user:%1").arg(intent.slot));
                });
        return true;
    } };
    clickOn(button);
    awaitQuestion();
}

inline void ZRStormHands::import(const QString& path)
{
    QPushButton* button = ZRTitleWidget::getInstance()->m_pImportButton;
    if (path.isEmpty() || !button->isVisible() || !button->isEnabled())
        return;
    chooseFile(path);
    clickLater(button);
    awaitAnswers(8000);
}

// A transfer, then while it runs the act after " ; ". "names ; ACT": the names
// sync the device's SUBSCRIBE sets going, and ACT made while it runs; a restore's
// or an import's file is chosen while it runs (the sync starts while the file
// dialog is open: its progress dialog keeps the window's buttons from the hands).
// A transfer or a Store New started while a transfer runs is refused in the gate's
// words; an import waits for it. A firmware write's road runs loops of its own until
// the write ends: the act is made from within them.
inline void ZRStormHands::inside(const QStringList& w)
{
    const bool names = w.value(0) == QLatin1String("names");
    const int cut = w.indexOf(QStringLiteral(";"));
    if (cut < (names ? 1 : 2) || cut + 1 >= w.size())
        return;
    const QStringList second = w.mid(cut + 1);
    if (!names && w.value(1) == QLatin1String("firmware"))
        return firmware([this, w, second] { actInside(w, second, false); });
    // Not a backup: the file dialog asks before replacing a file, and that question waits for the sync.
    static const QStringList fileActs { QStringLiteral("restore"), QStringLiteral("import") };
    const bool atFile = names && fileActs.contains(second[0]);
    if (!names)
        userAct(w.mid(1, cut - 1));
    else if (!atFile)
        startNameSync();
    if (!atFile && !ZRTransferGate::instance()->isRunning())
        return; // ended already (or refused): nothing runs to act inside
    actInside(w, second, atFile);
}

// The act `second` of the step `w`, made while a transfer runs (or, `atFile`, while
// its file is chosen the names sync starts).
inline void ZRStormHands::actInside(const QStringList& w, const QStringList& second, bool atFile)
{
    ZRTransferGate* gate = ZRTransferGate::instance();
    // Whether the second's click came while a transfer ran, judged at the click.
    QString runningAtClick;
    QObject probe;
    const QList<QWidget*> starts { toolbarButton(QStringLiteral("Backup")), toolbarButton(QStringLiteral("Restore")),
                                   ZRTitleWidget::getInstance()->m_pImportButton,
                                   ZRTitleWidget::getInstance()->m_pStoreNewButton };
    for (QWidget* start : starts)
        if (auto* button = qobject_cast<QAbstractButton*>(start))
            connect(button, &QAbstractButton::pressed, &probe, [gate, &runningAtClick] {
                if (gate->isRunning() && runningAtClick.isEmpty())
                    runningAtClick = ZRTransferText::busyText();
            });
    const int toldFrom = m_told.size();
    beginTouch(second[0]);
    m_syncAtFile = atFile;
    userAct(second);
    if (atFile && second[0] != QLatin1String("import"))
        runningAtClick = m_busyAtFile;
    m_syncAtFile = false;
    m_busyAtFile.clear();
    if (runningAtClick.isEmpty())
        return;
    const auto refused = [this, toldFrom, &runningAtClick] { return m_told.mid(toldFrom).contains(runningAtClick); };
    if (!QTest::qWaitFor(refused, kPopupMs))
        fail(QStringLiteral("%1: a transfer started while another ran, and no box said \"%2\" (boxes: %3)")
                 .arg(w.join(QLatin1Char(' ')), runningAtClick, m_told.mid(toldFrom).join(QStringLiteral(" / "))));
}

// The device asks to be subscribed again: the program subscribes, reads the sync
// id (through the pump, which the hands hold, so ticked here) and then every user
// preset's name. The first name is answered late, within its time-out, so that
// the act after it is made while the sync runs, however fast the machine.
inline void ZRStormHands::startNameSync()
{
    ZRTransferGate* gate = ZRTransferGate::instance();
    if (!emu().isPlugged() || !gToolBar->isConnected() || gate->isRunning())
        return;
    emu().addFault({ ZR240Fault::Delay, QLatin1String(ZRVocab::kReadProperty), ZRVocab::userSlotNamePath(0),
                     kNameHoldMs, 1 });
    emu().requestResubscribe();
    ++m_counts.device[QStringLiteral("dev-resubscribe")];
    (void)QTest::qWaitFor(
        [this, gate] {
            tickHeldPump();
            return gate->running() == ZRTransferGate::Kind::NameSync || !emu().isPlugged();
        },
        kSettleMs);
}

inline void ZRStormHands::chooseFile(const QString& path)
{
    m_answers << Answer { [this, path](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        if (!dialog)
            return false;
        m_openedDialog = true;
        s_made = true;
        // "names ; restore": the file is chosen while the names sync runs.
        if (m_syncAtFile) {
            m_syncAtFile = false;
            startNameSync();
            if (ZRTransferGate::instance()->isRunning())
                m_busyAtFile = ZRTransferText::busyText();
        }
        ModalDriver::typePath(dialog, path);
        QTimer::singleShot(0, dialog, [dialog] { static_cast<QDialog*>(dialog)->accept(); });
        return true;
    } };
}

inline QWidget* ZRStormHands::toolbarButton(const QString& text)
{
    for (QToolButton* button : m_window->findChildren<QToolButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

inline void ZRStormHands::backup()
{
    QWidget* button = toolbarButton(QStringLiteral("Backup"));
    if (!button || !button->isVisible() || !button->isEnabled())
        return;
    chooseFile(m_backupTarget);
    // The storm's file from an earlier backup: the program asks before replacing it.
    if (QFileInfo::exists(m_backupTarget))
        expectButton(QStringLiteral("Yes"));
    clickLater(button);
    awaitAnswers(8000);
}

// A restore from the storm's backup, or ("empty", "fifo") from a file that holds none.
inline void ZRStormHands::restore(const QString& file)
{
    QWidget* button = toolbarButton(QStringLiteral("Restore"));
    if (!button || !button->isVisible() || !button->isEnabled())
        return;
    if (file == QLatin1String("empty") || file == QLatin1String("fifo"))
        return restoreNoBackup(button, file == QLatin1String("fifo"));
    expectButton(QStringLiteral("Restore"), [this] {
        Intent intent;
        intent.kind = Intent::Restore;
        intent.fileNames = m_backupNames;
        intent.contents = m_backupRecords;
        intent.step = QStringLiteral("restore");
        addIntent(intent);
    });
    chooseFile(m_backupSource);
    clickLater(button);
    awaitAnswers(8000);
}

// A restore from a file that holds no backup: an empty one, or a named pipe named
// like a backup. The user is told, and nothing is written; the window never waits
// for something to write into the pipe. Should the program open it, a writer comes
// after a while and leaves at once: the step then fails rather than hangs.
inline void ZRStormHands::restoreNoBackup(QWidget* button, bool fifo)
{
    static const QString failed = QStringLiteral("Restoring presets failed.");
    const QString path = fifo ? m_fifoBackup : m_emptyBackup;
    const int told = m_told.size();
    ZRPipeRescuer rescuer(path, 2000);
    expectButton(QStringLiteral("Restore"));
    chooseFile(path);
    clickLater(button);
    awaitAnswers(8000);
    const auto toldIt = [this, told] {
        const QStringList texts = m_told.mid(told);
        return std::any_of(texts.cbegin(), texts.cend(), [](const QString& t) { return t.startsWith(failed); });
    };
    const bool toldFailed = QTest::qWaitFor(toldIt, kPopupMs);
    if (rescuer.finish())
        fail(QStringLiteral("the restore opened the named pipe chosen as a backup: the window waited until "
                            "something wrote into it"));
    else if (!toldFailed)
        fail(QStringLiteral("a restore from %1 did not say \"%2\" (boxes: %3)")
                 .arg(fifo ? QStringLiteral("a named pipe") : QStringLiteral("an empty file"), failed,
                      m_told.mid(told).join(QStringLiteral(" / "))));
}
