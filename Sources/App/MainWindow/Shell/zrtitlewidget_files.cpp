// Import and Save to File: single-preset files chosen with the platform's dialogs.
#include "zrtitlewidget.h"

#include "zrcommunicationmanager.h"
#include "zrmainwidget.h"
#include "zrpromptdialog.h"
#include "zrlog.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextStream>

void ZRTitleWidget::onImportClicked()
{
    ZR_ENTER();
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Select a preset file"),
                                                      m_strPresetFileDir, QStringLiteral("Files (*.zr240p)"));
    if (path.isEmpty() || !QFile::exists(path)) {
        ZR_EXIT();
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ZR_LOG("Cannot open the preset file %s", qUtf8Printable(path));
        ZR_EXIT();
        return;
    }
    QTextStream in(&file);
    in.setCodec("UTF-8");
    const QString text = in.readAll();
    if (text.isEmpty()) {
        ZR_EXIT();
        return;
    }
    // The manager closes the box when the device has answered, with a message
    // when the text is no preset or the device did not take it.
    ZRMainWidget::getInstance()->showProgressDialog(QStringLiteral("Importing preset"));
    ZRCommunicationManager::getInstance()->onImportClicked(text);
    ZR_EXIT();
}

void ZRTitleWidget::onSaveToFileClicked()
{
    ZR_ENTER();
    ZRPromptDialog prompt(this);
    prompt.setIcon(QMessageBox::Warning);
    QPushButton* yes = nullptr;
    QPushButton* no = nullptr;
    prompt.addYesNo(yes, no);

    for (;;) {
        prompt.m_pClickedButton = nullptr;
        QString filter = QStringLiteral("*.zr240p");
        const QString chosen = QFileDialog::getSaveFileName(this, QStringLiteral("Save As"), m_strPresetFileDir,
                                                            QStringLiteral("*.zr240p"), &filter,
                                                            QFileDialog::DontConfirmOverwrite);
        if (chosen.isEmpty())
            break;
        m_strPresetFileDir = QFileInfo(chosen).absolutePath();

        const QString fileName = presetFileName(chosen, filter);
        if (fileName.isEmpty()) {
            ZR_LOG("No file name in %s", qUtf8Printable(chosen));
            continue;
        }
        const QFileInfo target(fileName);
        if (target.exists()) {
            prompt.m_pTextLabel->setText(
                QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(target.fileName()));
            prompt.exec();
            if (prompt.m_pClickedButton != yes)
                continue;
        }
        m_strPresetFileDir = target.absolutePath();
        // The manager tells the user when the file cannot be written.
        ZRCommunicationManager::getInstance()->saveToFile(fileName);
        break;
    }
    ZR_EXIT();
}
