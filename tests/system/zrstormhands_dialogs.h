#pragma once
// The questions and dialogs: a question an act expects, answered by a button
// or from the keyboard, the wait for those answers, the answerer the timer runs
// for every other box, and a question no act waits for any more, cancelled.
// Included at the end of zrstormhands.h, which declares every member.
#include "zrstormhands.h"

// Expects a question with a button `label`; `before` runs just before the click.
inline void ZRStormHands::expectButton(const QString& label, const std::function<void()>& before)
{
    m_answers << Answer { [this, label, before](QWidget* w) {
        // A message box, or one of the program's own prompts (a plain dialog with
        // its text in a label and its buttons among its children).
        auto* box = qobject_cast<QMessageBox*>(w);
        QList<QAbstractButton*> buttons;
        QString text;
        if (box) {
            buttons = box->buttons();
            text = box->text() + box->informativeText();
        } else if (qobject_cast<ZRPromptDialog*>(w)) {
            buttons = w->findChildren<QAbstractButton*>();
            for (const QLabel* l : w->findChildren<QLabel*>())
                text += l->text();
        }
        for (QAbstractButton* b : buttons) {
            if (b->text().remove(QLatin1Char('&')) != label)
                continue;
            m_told << text;
            m_openedDialog = true;
            // The device's act may take the question away (and its buttons with it).
            const QPointer<QAbstractButton> button(b);
            midGesture();
            if (button)
                clickLater(button, Qt::LeftButton, before);
            return true;
        }
        return false;
    } };
}

// Expects a question answered from the keyboard: Return presses the button the
// question makes the default (its label goes to `before`), Escape its escape button.
inline void ZRStormHands::expectKey(Qt::Key key, const std::function<void(const QString&)>& before)
{
    m_answers << Answer { [this, key, before](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box && !qobject_cast<ZRPromptDialog*>(w))
            return false;
        QString text = box ? box->text() + box->informativeText() : QString();
        if (!box)
            for (const QLabel* l : w->findChildren<QLabel*>())
                text += l->text();
        m_told << text;
        m_openedDialog = true;
        const QPointer<QWidget> question(w);
        midGesture();
        if (!question || !question->isVisible())
            return true;
        QTimer::singleShot(0, question, [question, key, before] {
            if (!question || !question->isVisible())
                return;
            // The button Return presses: the default one, else the one with the focus.
            QString pressed;
            for (QPushButton* b : question->findChildren<QPushButton*>())
                if (b->isVisible() && (b->isDefault() || (pressed.isEmpty() && b->hasFocus() && b->autoDefault())))
                    pressed = b->text().remove(QLatin1Char('&'));
            if (before && key == Qt::Key_Return)
                before(pressed);
            s_made = true;
            QTest::keyClick(question->windowHandle(), key);
        });
        return true;
    } };
}

// Until the expected dialogs were answered (or did not come within `timeoutMs`); the rest is dropped.
inline void ZRStormHands::awaitAnswers(int timeoutMs)
{
    (void)QTest::qWaitFor([this] { return m_answers.isEmpty(); }, timeoutMs);
    m_answers.clear();
}

// Until the expected question was answered; when after `noneMs` none is up, none
// comes (the program asks nothing). A question that is up is waited for, however
// slow the machine: its answer is part of the script.
inline void ZRStormHands::awaitQuestion(int noneMs)
{
    QElapsedTimer since;
    since.start();
    (void)QTest::qWaitFor(
        [&] {
            if (m_answers.isEmpty())
                return true;
            QWidget* edited = tones()->m_pPresetEditedBox.data();
            const bool up = QApplication::activeModalWidget() || (edited && edited->isVisible());
            return !up && since.elapsed() >= noneMs;
        },
        kSettleMs);
    m_answers.clear();
}

// Whether a question is up (the library's question about unsaved edits, a message
// box of more than one button, one of the program's own prompts): the window takes
// no click while it is.
inline bool ZRStormHands::questionUp()
{
    const ZRMyTonesWidget* panel = ZRMyTonesWidget::m_pInstance;
    const QWidget* edited = panel ? panel->m_pPresetEditedBox.data() : nullptr;
    if (edited && edited->isVisible())
        return true;
    QWidget* w = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(w))
        return box->buttons().size() > 1;
    return qobject_cast<ZRPromptDialog*>(w) != nullptr;
}

// Whether a message of one button is up, which the answerer reads and closes (the
// waits at connection and import close themselves).
inline bool ZRStormHands::messageUp()
{
    const auto* box = qobject_cast<const QMessageBox*>(QApplication::activeModalWidget());
    return box && box->isVisible() && box->buttons().size() == 1
        && !box->text().startsWith(QLatin1String("Please wait while"));
}

inline void ZRStormHands::answerDialogs()
{
    if (m_inAnswer)
        return; // an expectation acting now waits inside; the dialog is its own
    QWidget* w = QApplication::activeModalWidget();
    if (!w && ZRMyTonesWidget::m_pInstance) // the library's panel, once the window has made it
        w = ZRMyTonesWidget::m_pInstance->m_pPresetEditedBox.data();
    if (!w || !w->isVisible())
        return;
    if (answerUpdateResult(w))
        return;
    // The first expectation that acts on it: one left behind by an act that
    // ended early must not keep this one from its answer.
    for (int i = 0; i < m_answers.size(); ++i) {
        m_inAnswer = true;
        const Answer answer = m_answers[i];
        const QPointer<QWidget> answered(w); // the act may close and delete it
        const bool acted = answer.act(w);
        m_inAnswer = false;
        if (acted) {
            m_answered = answered;
            if (i < m_answers.size())
                m_answers.removeAt(i);
            return;
        }
    }
    // A message of one button: read and closed (a refusal to wait for a transfer
    // too). The waits at connection and import are left to close themselves.
    auto* box = qobject_cast<QMessageBox*>(w);
    if (box && box->buttons().size() == 1 && !box->text().startsWith(QLatin1String("Please wait while"))) {
        m_told << box->text();
        clickLater(box->buttons().first());
    } else if (auto* saveNew = qobject_cast<ZRSaveNewDialog*>(w); saveNew && saveNew != m_cancelled) {
        // Came after its act had given up on it (a busy program opened it late):
        // no expectation acted on it, and its own loop would hold the run. The
        // user cancels it, once.
        m_cancelled = saveNew;
        m_told << QStringLiteral("(a Store New dialog, cancelled)");
        QTimer::singleShot(0, saveNew, [saveNew] { static_cast<QDialog*>(saveNew)->reject(); });
    } else if (auto* files = qobject_cast<QFileDialog*>(w); files && m_answers.isEmpty()) {
        // Came after its act had given up on it: the user cancels it.
        m_told << QStringLiteral("(a file dialog, cancelled)");
        QTimer::singleShot(0, files, [files] { files->reject(); });
    } else if (QDialog* question = box ? static_cast<QDialog*>(box) : qobject_cast<ZRPromptDialog*>(w);
               question && m_answers.isEmpty() && w->isModal()
               && !(box && box->text().startsWith(QLatin1String("Please wait")))) {
        // A question no act waits for any more (a message box or one of the
        // program's own prompts): after a while the user cancels it.
        if (m_lateQuestion != w) {
            m_lateQuestion = w;
            m_lateSince.start();
        } else if (m_lateSince.elapsed() > 5000) {
            QString text = box ? box->text() : QString();
            if (!box)
                for (const QLabel* l : w->findChildren<QLabel*>())
                    text += l->text();
            m_told << text + QStringLiteral(" (cancelled)");
            m_lateQuestion = nullptr;
            QTimer::singleShot(0, question, [question] { question->reject(); });
        }
    }
}

// An update check's dialog (the policies "On Startup" and "Monthly" start one as
// the device connects) ends with its result and an OK: read and acknowledged.
inline bool ZRStormHands::answerUpdateResult(QWidget* w)
{
    if (w->objectName() != QLatin1String("ProgressDialog"))
        return false;
    for (QPushButton* ok : w->findChildren<QPushButton*>())
        if (ok->isVisible() && ok->isEnabled() && ok->text().remove(QLatin1Char('&')) == QLatin1String("OK")) {
            QString text;
            for (const QLabel* l : w->findChildren<QLabel*>())
                text += l->text();
            m_told << text;
            clickLater(ok);
            return true;
        }
    return false;
}

// A question (a message box of more than one button, or one of the program's own
// prompts) that no act waits for any more: the user cancels it. Once each.
inline void ZRStormHands::cancelLeftQuestion(QWidget* w)
{
    // A question just answered is still up until its click lands: not left.
    if (!w || !w->isVisible() || !w->isModal() || !m_answers.isEmpty() || w == m_cancelled || w == m_answered)
        return;
    auto* box = qobject_cast<QMessageBox*>(w);
    if (box && (box->buttons().size() < 2 || box->text().startsWith(QLatin1String("Please wait"))))
        return; // the answerer reads and closes a message; the wait closes itself
    QDialog* question = box ? static_cast<QDialog*>(box) : qobject_cast<ZRPromptDialog*>(w);
    if (!question)
        return;
    QString text = box ? box->text() : QString();
    if (!box)
        for (const QLabel* l : w->findChildren<QLabel*>())
            text += l->text();
    m_told << text + QStringLiteral(" (cancelled)");
    m_cancelled = w;
    QTimer::singleShot(0, question, [question] { question->reject(); });
}
