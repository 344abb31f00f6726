// Import and Save to File: single-preset files chosen with the platform's dialogs.
#include "zrtitlewidget.h"

#include "zrcommunicationmanager.h"
#include "zrconstants.h"
#include "zrmainwidget.h"
#include "zrsavefileprompt.h"
#include "zrlog.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTextStream>

void ZRTitleWidget::onImportClicked()
{
    ZR_ENTER();
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Select a preset file"),
                                                      m_strPresetFileDir, QStringLiteral("Files (%1)").arg(ZR::extensionFilter(ZR::kPresetFileExtension)));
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
    ZRSaveFilePrompt prompt;
    prompt.caption = QStringLiteral("Save As");
    prompt.filter = ZR::extensionFilter(ZR::kPresetFileExtension);
    prompt.selectedFilter = prompt.filter;
    prompt.fileName = &ZRTitleWidget::presetFileName;
    const QString fileName = prompt.exec(this, m_strPresetFileDir);
    if (!fileName.isEmpty()) {
        m_strPresetFileDir = QFileInfo(fileName).absolutePath();
        // The manager tells the user when the file cannot be written.
        ZRCommunicationManager::getInstance()->saveToFile(fileName);
    }
    ZR_EXIT();
}
