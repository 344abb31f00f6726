// The title bar's text forms and the name of the file Save to File writes.
#include "zrtitlewidget.h"
#include "zrconstants.h"

#include <QDir>
#include <QFileInfo>

QString ZRTitleWidget::editedTitle(const QString& shown, const QString& name)
{
    // The number part ends at the first "." (the one the manager put behind the
    // number), so a name holding "." keeps it. A text without "." is all number
    // part: after clearUI that is the one blank.
    const int dot = shown.indexOf(QLatin1Char('.'));
    const QString number = dot < 0 ? shown : shown.left(dot);
    return number + QStringLiteral(". ") + name + QLatin1Char('*');
}

QString ZRTitleWidget::cleanTitle(const QString& shown)
{
    // Only the star of the edited form goes: a title that a refresh has already
    // rewritten keeps its last letter.
    if (shown.endsWith(QLatin1Char('*')))
        return shown.left(shown.size() - 1);
    return shown;
}

QString ZRTitleWidget::presetFileName(const QString& chosenPath, const QString& selectedFilter)
{
    if (chosenPath.isEmpty() || chosenPath.endsWith(QLatin1Char('/')) || chosenPath.endsWith(QDir::separator()))
        return QString();
    const QString typed = QFileInfo(chosenPath).fileName();
    if (typed.isEmpty() || typed == QLatin1String(".") || typed == QLatin1String(".."))
        return QString();
    const QString path = QDir::cleanPath(chosenPath);

    QString extension = selectedFilter.trimmed();
    if (extension.startsWith(QLatin1String("*.")))
        extension.remove(0, 2);
    if (extension.isEmpty())
        extension = QLatin1String(ZR::kPresetFileExtension);

    const int dot = path.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot < 0 ? QString() : path.mid(dot + 1);
    if (suffix.compare(extension, Qt::CaseInsensitive) == 0)
        return path;
    return path + QLatin1Char('.') + extension;
}
