#pragma once
// The session's end as the system tells it: SIGTERM (a logout, a shutdown),
// SIGHUP (the terminal closed) and SIGINT (Ctrl+C). The handler only writes the
// signal's number to a pipe; it reaches the GUI thread's event loop as
// received(), so the program ends through its own close.
#include <QObject>

class QSocketNotifier;

// Owns the process's handlers of SIGTERM, SIGHUP and SIGINT and the pipe that
// carries them into the event loop.
class ZRSessionSignals : public QObject
{
    Q_OBJECT

public:
    // Installs the handlers on the first call (on the GUI thread) and returns the
    // one instance; null where the pipe cannot be made (the signals keep their
    // default action then).
    static ZRSessionSignals* instance();

signals:
    // `signalNumber` arrived; each delivery is one emission.
    void received(int signalNumber);

private:
    explicit ZRSessionSignals(int readFd);
    void onReadable();

    int m_readFd = -1;
    QSocketNotifier* m_pNotifier = nullptr;
};
