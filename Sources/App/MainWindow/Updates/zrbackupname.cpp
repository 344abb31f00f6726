/*
 * Works out backup names and folder membership from path text, without creating or renaming a
 * file.
 */
#include "zrbackupname.h"
#include "zrconstants.h"

#include <QDir>
#include <QFileInfo>

namespace ZRBackupName {

QString withExtension(const QString& chosenPath, const QString& selectedFilter)
{
    QString extension = selectedFilter;
    extension.remove(QStringLiteral("*."));
    if (extension.isEmpty())
        extension = QLatin1String(ZR::kBackupExtension);
    if (QFileInfo(chosenPath).suffix().compare(extension, Qt::CaseInsensitive) != 0)
        return chosenPath + QLatin1Char('.') + extension;
    return chosenPath;
}

QString temporaryName(const QString& fileName)
{
    // Case counts here, unlike in withExtension: "a.ZR240B" becomes "a.ZR240B.zr240b".
    if (QFileInfo(fileName).suffix() != QLatin1String(ZR::kBackupExtension))
        return fileName + QLatin1Char('.') + QLatin1String(ZR::kBackupExtension);
    return fileName;
}

bool isInside(const QString& path, const QString& folder)
{
    const QString base = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QString full = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The added slash keeps out siblings that share a prefix: "/x/Tmp2/a" starts with "/x/Tmp" but
    // not with "/x/Tmp/".
    return full == base || full.startsWith(base + QLatin1Char('/'));
}

} // namespace ZRBackupName
