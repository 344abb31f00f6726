#pragma once
// Which transfer holds the device's preset slots and the user rows: one at a time.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>

#include <functional>

// Owns "a transfer runs": the names sync, the factory read, a backup, a restore,
// an import or a firmware write holds the device's slots and the user rows from
// its begin() to its end(), and no other may begin meanwhile. Every act that
// writes a slot or the rows, or selects a preset, asks it first: it waits
// (whenIdle) or is refused (the words are the manager's). Lives on the GUI thread.
class ZRTransferGate : public QObject
{
    Q_OBJECT

public:
    enum class Kind { None, NameSync, FactoryRead, Backup, Restore, Import, Firmware };
    Q_ENUM(Kind)

    // The one gate, made on first use on the GUI thread.
    static ZRTransferGate* instance();

    // `kind` holds the device from now on. False, and nothing changes, while another
    // transfer runs; a names sync or factory read asked again while it runs starts afresh.
    bool begin(Kind kind);
    // `kind` ended, finished or not; nothing happens when it does not run. What waited
    // for the end runs now, in the order it was asked; what waited for a finished
    // transfer runs only after finish(), and is dropped by end().
    void end(Kind kind);
    // `kind` ended having done all it was to do.
    void finish(Kind kind);
    Kind running() const { return m_running; }
    bool isRunning() const { return m_running != Kind::None; }
    // Whether stopping the running transfer leaves the device or a file part-written,
    // so that the user must be asked before it is stopped.
    bool stoppingNeedsQuestion() const;

    // Runs `step` at once when no transfer runs, else once the running one has ended
    // (never while `context` is gone). A newer step of the same `key` replaces a waiting one.
    void whenIdle(QObject* context, const QString& key, std::function<void()> step);
    // Runs `step` once the running transfer has finished, never after it ended
    // unfinished (the step is then dropped); at once when no transfer runs. It runs at
    // that transfer's finish even when a step before it began another. Keys as above.
    void whenFinished(QObject* context, const QString& key, std::function<void()> step);
    // Forgets what `context` left waiting (it is being destroyed).
    void dropWaiting(const QObject* context);

signals:
    // A transfer began (true) or the last one ended (false).
    void runningChanged(bool running);

private:
    ZRTransferGate() = default;
    struct Waiting
    {
        QPointer<QObject> context;
        QString key;
        std::function<void()> step;
        bool onlyIfFinished = false;
        Kind owner = Kind::None; // the transfer that ran when the step was asked for
    };
    void close(Kind kind, bool finished);
    void wait(QObject* context, const QString& key, std::function<void()> step, bool onlyIfFinished);
    Kind m_running = Kind::None;
    QVector<Waiting> m_waiting;
};
