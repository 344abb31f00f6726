/*
 * Derives the resource file's path from the executable's folder and registers it with Qt, so the
 * application object must exist first.
 */
#include "zrbundle.h"

#include "zrconstants.h"

#include <QCoreApplication>
#include <QDir>
#include <QResource>

namespace ZRBundle {

QString resourcesFolder()
{
    // With the executable in /opt/x/bin this gives /opt/x/Resources.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources"));
}

QString resourceFilePath()
{
    return resourcesFolder() + QLatin1Char('/') + QLatin1String(ZR::kResourceFileName);
}

bool registerResources()
{
    return QResource::registerResource(resourceFilePath());
}

bool unregisterResources()
{
    return QResource::unregisterResource(resourceFilePath());
}

} // namespace ZRBundle
