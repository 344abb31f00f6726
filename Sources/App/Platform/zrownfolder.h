#pragma once
// The one road by which the program deletes a folder of its own with what it
// holds, and makes a folder it needs: a link is removed as a link and never
// followed, so nothing outside the program's folders is deleted.
#include <QString>

namespace ZROwnFolder {

// Removes the folder at `path` with everything in it. A link at `path` is
// removed itself and its target stays; inside, every link is removed as a link
// and only real subfolders are entered. Anything else at `path` (a plain file,
// a device) stays. True when nothing is left at `path`. Only an absolute path
// below the root is taken: an empty or relative one would name the working folder.
bool remove(const QString& path);

// Makes `path` a real folder, with missing parents: a link at `path` is removed
// first, never followed. True when `path` is then a real folder. The same paths
// as remove() are taken.
bool make(const QString& path);

} // namespace ZROwnFolder
