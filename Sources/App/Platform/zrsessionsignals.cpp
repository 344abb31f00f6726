/*
 * Turns termination signals into Qt signals by way of a pipe. The handler writes one byte to the
 * end held in g_writeFd; the notifier on the other end wakes the event loop, and onReadable()
 * drains the pipe and emits received() for each byte. Nothing is delivered until that loop runs,
 * but bytes written earlier wait in the pipe.
 */
#include "zrsessionsignals.h"

#include "zrlog.h"

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {
int g_writeFd = -1;

// Only async-signal-safe calls: one byte into the pipe, errno left as found.
extern "C" void onSessionSignal(int signalNumber)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds more signals than anyone will act on.
    while (::write(g_writeFd, &byte, 1) < 0 && errno == EINTR) {
    }
    errno = savedErrno;
}

bool makePipe(int fds[2])
{
    if (::pipe(fds) != 0)
        return false;
    // Non-blocking at both ends: the handler must not stall on a full pipe, and the drain loop
    // ends when a read finds nothing.
    for (int i = 0; i < 2; ++i) {
        ::fcntl(fds[i], F_SETFD, FD_CLOEXEC);
        ::fcntl(fds[i], F_SETFL, ::fcntl(fds[i], F_GETFL) | O_NONBLOCK);
    }
    return true;
}
} // namespace

ZRSessionSignals* ZRSessionSignals::instance()
{
    static ZRSessionSignals* const watcher = []() -> ZRSessionSignals* {
        int fds[2] = {-1, -1};
        if (!makePipe(fds)) {
            ZR_PLAIN_WARN("No pipe for the session's signals: they end the program at once");
            return nullptr;
        }
        // Set before the handlers are installed, as a signal may arrive at once and its byte would
        // be lost on -1.
        g_writeFd = fds[1];
        auto* made = new ZRSessionSignals(fds[0]);
        struct sigaction action = {};
        action.sa_handler = onSessionSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int signalNumber : {SIGTERM, SIGHUP, SIGINT})
            ::sigaction(signalNumber, &action, nullptr);
        return made;
    }();
    return watcher;
}

ZRSessionSignals::ZRSessionSignals(int readFd)
    : m_readFd(readFd)
    , m_pNotifier(new QSocketNotifier(readFd, QSocketNotifier::Read, this))
{
    connect(m_pNotifier, &QSocketNotifier::activated, this, &ZRSessionSignals::onReadable);
}

void ZRSessionSignals::onReadable()
{
    unsigned char bytes[16];
    for (;;) {
        const ssize_t n = ::read(m_readFd, bytes, sizeof bytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        for (ssize_t i = 0; i < n; ++i)
            emit received(int(bytes[i]));
    }
}
