/*
 * Checks an address before passing it to a replaceable opener. A local file gets through only if
 * it exists and rememberOwnFile() has put it in the set; one mutex guards both the set and the
 * handler.
 */
#include "zrdesktop.h"

#include "zrlog.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

namespace {
QMutex gDesktopMutex;

QSet<QString>& ownFiles()
{
    static QSet<QString> files;
    return files;
}

ZRDesktop::Handler& handler()
{
    static ZRDesktop::Handler h = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return h;
}

QString canonical(const QString& path)
{
    const QFileInfo info(path);
    const QString real = info.canonicalFilePath();
    // The canonical path resolves links and "..", so two spellings of one file match. It is empty
    // for a file that does not exist, hence the absolute path instead.
    return real.isEmpty() ? info.absoluteFilePath() : real;
}
} // namespace

bool ZRDesktop::isAllowed(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    // A mailto address has no host; its recipient is the path.
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    if (url.isLocalFile()) {
        const QFileInfo info(url.toLocalFile());
        if (!info.isFile())
            return false;
        QMutexLocker lock(&gDesktopMutex);
        return ownFiles().contains(canonical(info.filePath()));
    }
    return false;
}

bool ZRDesktop::openUrl(const QUrl& url)
{
    if (!isAllowed(url)) {
        ZR_WARN("Refused to open: %s", qUtf8Printable(url.toDisplayString()));
        return false;
    }
    // Copied under the lock but called after its release, so a handler may call back into this
    // class without a deadlock.
    Handler open;
    {
        QMutexLocker lock(&gDesktopMutex);
        open = handler();
    }
    return open(url);
}

void ZRDesktop::rememberOwnFile(const QString& path)
{
    QMutexLocker lock(&gDesktopMutex);
    ownFiles().insert(canonical(path));
}

void ZRDesktop::forgetOwnFile(const QString& path)
{
    QMutexLocker lock(&gDesktopMutex);
    ownFiles().remove(canonical(path));
}

void ZRDesktop::setHandler(Handler h)
{
    QMutexLocker lock(&gDesktopMutex);
    // An empty handler brings the desktop's opener back, as calling an empty std::function would
    // throw.
    handler() = h ? std::move(h) : Handler([](const QUrl& url) { return QDesktopServices::openUrl(url); });
}
