// Import and Save to File: single-preset files chosen with the platform's dialogs.
#include "zrtitlewidget.h"

#include "zrcommunicationmanager.h"
#include "zrconstants.h"
#include "zrmainwidget.h"
#include "zrsavefileprompt.h"
#include "zrlog.h"

#include "zrfileio.h"
#include "zrpresetfile.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace {
const char kImportFailed[] = "Failed to import preset. Please select a valid preset.";
} // namespace

void ZRTitleWidget::onImportClicked()
{
    ZR_ENTER();
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Select a preset file"),
                                                      m_strPresetFileDir, QStringLiteral("Files (%1)").arg(ZR::extensionFilter(ZR::kPresetFileExtension)));
    if (path.isEmpty() || !QFile::exists(path)) {
        ZR_EXIT();
        return;
    }
    // Only a regular file within the preset cap is read: a link to a device file
    // or a huge file would otherwise block the window or exhaust memory.
    const QFileInfo info(path);
    QByteArray bytes;
    QString why;
    if (!info.isFile())
        why = QStringLiteral("not a regular file");
    else if (info.size() > ZRPresetFile::kMaxPresetFileBytes)
        why = QStringLiteral("file is larger than %1 bytes").arg(ZRPresetFile::kMaxPresetFileBytes);
    else if (ZRFileIO::readWhole(path, ZRPresetFile::kMaxPresetFileBytes, bytes, &why))
        why.clear();
    if (!why.isEmpty()) {
        ZR_LOG("Cannot import the preset file %s: %s", qUtf8Printable(path), qUtf8Printable(why));
        // A file that cannot be opened ends the import quietly; one we refuse is said.
        if (!info.isFile() || info.isReadable())
            ZRMainWidget::getInstance()->onShowMessageBox(QString::fromLatin1(kImportFailed));
        ZR_EXIT();
        return;
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QString text = QString::fromUtf8(bytes);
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
