#include "zrownfolder.h"

#include "zrlog.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The names in the open folder `fd`, "." and ".." left out; false when it cannot be read.
bool namesIn(int fd, QList<QByteArray>* names)
{
    // fdopendir takes the descriptor it is given: it reads a copy, so `fd` stays open.
    const int copy = ::dup(fd);
    if (copy < 0)
        return false;
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return false;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names->append(QByteArray(entry->d_name));
    }
    ::closedir(dir);
    return true;
}

// Removes `name` in the folder `parent`. Every step names the entry relative to
// an open folder and refuses to follow a link, so a link put in place of a
// folder meanwhile is removed, or left, but never entered.
bool removeAt(int parent, const char* name)
{
    struct stat info;
    if (::fstatat(parent, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(info.st_mode))
        return ::unlinkat(parent, name, 0) == 0 || errno == ENOENT;
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    QList<QByteArray> names;
    bool emptied = namesIn(fd, &names);
    for (const QByteArray& entry : qAsConst(names))
        emptied = removeAt(fd, entry.constData()) && emptied;
    ::close(fd);
    return emptied && (::unlinkat(parent, name, AT_REMOVEDIR) == 0 || errno == ENOENT);
}

// `path` cleaned, as the system names it; empty when it is not an absolute path below the root.
QByteArray localPath(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    if (path.isEmpty() || !QDir::isAbsolutePath(clean) || QDir(clean).isRoot()) {
        ZR_WARN("not a folder of ours, left in place: '%s'", qUtf8Printable(path));
        return QByteArray();
    }
    return QFile::encodeName(clean);
}

} // namespace

namespace ZROwnFolder {

bool remove(const QString& path)
{
    const QByteArray local = localPath(path);
    if (local.isEmpty())
        return false;
    struct stat info;
    if (::lstat(local.constData(), &info) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(info.st_mode) && !S_ISLNK(info.st_mode)) {
        ZR_WARN("not a folder, left in place: %s", qUtf8Printable(path));
        return false;
    }
    if (S_ISLNK(info.st_mode))
        ZR_PLAIN("removing the link %s, not what it points to", qUtf8Printable(path));
    const bool removed = removeAt(AT_FDCWD, local.constData());
    if (!removed)
        ZR_WARN("could not remove all of %s", qUtf8Printable(path));
    return removed;
}

bool make(const QString& path)
{
    const QByteArray local = localPath(path);
    if (local.isEmpty())
        return false;
    struct stat info;
    if (::lstat(local.constData(), &info) == 0 && S_ISLNK(info.st_mode)) {
        ZR_PLAIN("removing the link %s to make a folder there", qUtf8Printable(path));
        if (::unlink(local.constData()) != 0 && errno != ENOENT)
            return false;
    }
    QDir().mkpath(path);
    return ::lstat(local.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace ZROwnFolder
