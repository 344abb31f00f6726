#pragma once
// The lock file that marks the one running instance of a user and home
// folder. A lock left by a run that is gone is taken over; where it cannot be
// removed (a read-only home) it is left alone and the run goes on without the
// guard, since no other instance is there to guard against.
#include <QLockFile>
#include <QString>

#include <functional>

class ZRInstanceLock
{
public:
    enum class Outcome
    {
        Taken,         // this run holds the lock
        HeldByAnother, // another instance runs
        Unguarded,     // the lock cannot be had, and no instance holds it
    };
    // Whether files in `folder` can be removed; the folder's write access unless a test says otherwise.
    using RemovalCheck = std::function<bool(const QString& folder)>;

    explicit ZRInstanceLock(const QString& path, RemovalCheck canRemoveIn = {});

    Outcome take();

    // Whether `path` can hold a lock: nothing is there yet, or a regular file
    // (through links). A folder, a link that leads nowhere or to itself, or a
    // device file in its place can never be taken, nor removed as a stale lock.
    static bool canHoldLock(const QString& path);

private:
    // The file names an owner that no longer runs here, or names none and is older than the grace.
    bool isStale();

    QString m_path;
    QLockFile m_lock;
    RemovalCheck m_canRemoveIn;
};
