/*
 * Runs rounds of save dialog, name mapping, refusal check and replace question; a round that fails
 * goes back to the save dialog, and the loop ends with an accepted name or, on cancel, an empty
 * string.
 */
#include "zrsavefileprompt.h"

#include "zrlog.h"
#include "zrpromptdialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

QString ZRSaveFilePrompt::exec(QWidget* parent, QString& folder) const
{
    ZRPromptDialog prompt(parent);
    prompt.setIcon(QMessageBox::Warning);
    QPushButton* yes = nullptr;
    QPushButton* no = nullptr;
    prompt.addYesNo(yes, no);

    for (;;) {
        prompt.m_pClickedButton = nullptr;
        // A fresh copy each round: the dialog writes the user's filter into it, and a reopened
        // dialog starts from selectedFilter again.
        QString selected = selectedFilter;
        const QString chosen = QFileDialog::getSaveFileName(
            parent, caption, folder, filter, &selected, QFileDialog::DontConfirmOverwrite);
        if (chosen.isEmpty())
            return QString();
        // Set before the checks, so a refused choice still reopens in its own folder: /a/b.dat
        // leaves /a.
        folder = QFileInfo(chosen).absolutePath();

        const QString name = fileName ? fileName(chosen, selected) : chosen;
        if (name.isEmpty()) {
            ZR_LOG("No file name in %s", qUtf8Printable(chosen));
            continue;
        }
        if (refuse && refuse(name))
            continue;
        const QFileInfo target(name);
        if (target.exists()) {
            prompt.m_pTextLabel->setText(
                QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(target.fileName()));
            prompt.exec();
            // Closed without an answer is no permission to replace the file.
            if (prompt.m_pClickedButton != yes)
                continue;
        }
        return name;
    }
}
