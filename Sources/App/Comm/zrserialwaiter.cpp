#include "zrserialwaiter.h"
#include "zrcommconstants.h"

#include <chrono>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#endif

ZRSerialWaiter::ZRSerialWaiter(Pipe pipe)
{
#ifdef Q_OS_UNIX
    int fds[2];
    if (pipe == WithPipe && ::pipe(fds) == 0) {
        for (int fd : fds) {
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        }
        m_readFd = fds[0];
        m_writeFd = fds[1];
    }
#else
    Q_UNUSED(pipe);
#endif
}

ZRSerialWaiter::~ZRSerialWaiter()
{
#ifdef Q_OS_UNIX
    if (m_readFd >= 0)
        ::close(m_readFd);
    if (m_writeFd >= 0)
        ::close(m_writeFd);
#endif
}

void ZRSerialWaiter::wake()
{
    if (m_bPending.exchange(true))
        return; // a wake-up is already on its way
#ifdef Q_OS_UNIX
    if (m_writeFd >= 0) {
        const char byte = 1;
        while (::write(m_writeFd, &byte, 1) < 0 && errno == EINTR) {
        }
        return;
    }
#endif
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_woken.notify_all();
}

ZRSerialWaiter::Result ZRSerialWaiter::wait(int portHandle, int timeoutMs)
{
    timeoutMs = timeoutMs < 0 ? 0 : timeoutMs;
#ifdef Q_OS_UNIX
    if (m_readFd >= 0) {
        pollfd fds[2] = {{m_readFd, POLLIN, 0}, {portHandle, POLLIN, 0}};
        const int ready = ::poll(fds, portHandle >= 0 ? 2 : 1, timeoutMs);
        if (ready <= 0)
            return TimedOut; // EINTR counts as a short wait: the caller looks again
        if (fds[0].revents & POLLIN) {
            // Drained before clearing: a wake-up that comes in between finds the flag
            // still set and writes nothing, which is right, for this thread is awake
            // and looks for work next. Clearing first could drain that wake-up's byte
            // and leave the flag set over an empty pipe, losing every later wake-up.
            char sink[16];
            while (::read(m_readFd, sink, sizeof sink) > 0) {
            }
            m_bPending.store(false);
        }
        if (portHandle >= 0 && (fds[1].revents & POLLIN))
            return PortReady;
        if (portHandle >= 0 && (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)))
            return PortHungUp;
        return Woken;
    }
#endif
    return waitWithoutPipe(portHandle, timeoutMs);
}

ZRSerialWaiter::Result ZRSerialWaiter::waitWithoutPipe(int portHandle, int timeoutMs)
{
#ifdef Q_OS_UNIX
    if (portHandle >= 0) {
        // Device input must not wait for the caller's next deadline: sleep on the
        // port alone, a read wait at a time, and look for a wake-up between slices.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            if (m_bPending.exchange(false))
                return Woken;
            const long long left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now()).count();
            const int slice = int(qBound<long long>(0, left, ZR::kReadWaitMs));
            pollfd port = {portHandle, POLLIN, 0};
            if (::poll(&port, 1, slice) > 0) {
                if (port.revents & POLLIN)
                    return PortReady;
                if (port.revents & (POLLHUP | POLLERR | POLLNVAL))
                    return PortHungUp;
            }
            if (left <= ZR::kReadWaitMs)
                return m_bPending.exchange(false) ? Woken : TimedOut;
        }
    }
#endif
    Q_UNUSED(portHandle);
    std::unique_lock<std::mutex> lock(m_mutex);
    const bool woken = m_woken.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                        [this] { return m_bPending.exchange(false); });
    return woken ? Woken : TimedOut;
}
