#pragma once
// The Save As conversation shared by Save to File and the backup before an
// update: the platform's save dialog, which is told not to ask about
// overwriting, and then our own Yes/No question for a file that exists.
#include <QString>
#include <functional>

class QWidget;

struct ZRSaveFilePrompt
{
    QString caption;
    // The save dialog's filter and the one selected when it opens.
    QString filter;
    QString selectedFilter;
    // The file meant by the chosen path and the filter the user selected;
    // empty asks again.
    std::function<QString(const QString& chosen, const QString& selectedFilter)> fileName;
    // Optional: true when the caller refuses that file (after telling the user
    // why); the save dialog then opens again.
    std::function<bool(const QString& fileName)> refuse;

    // Asks until the user settles on a file or cancels the save dialog (empty).
    // Answering No to the replace question, or closing it without an answer,
    // opens the save dialog again. `folder` is where the dialog opens; it
    // follows the folder of every path chosen.
    QString exec(QWidget* parent, QString& folder) const;
};
