#pragma once
// Puts the serial thread to sleep until the port has input, another thread
// asks for it (a frame queued, a stop) or a deadline passes, so an idle link
// costs no wake-ups beyond its own deadlines.
#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <mutex>

class ZRSerialWaiter
{
public:
    enum Result {
        TimedOut,  // the deadline passed
        Woken,     // wake() was called
        PortReady, // the port has input
        PortHungUp // the port reports a hang-up or an error and has no input
    };

    // Without a wake-up pipe (it could not be made, or `WithoutPipe` asks to
    // behave so) the port is still watched, in slices of the read wait, and a
    // wake-up is seen at the end of the slice it came in.
    enum Pipe { WithPipe, WithoutPipe };

    explicit ZRSerialWaiter(Pipe pipe = WithPipe);
    ~ZRSerialWaiter();
    ZRSerialWaiter(const ZRSerialWaiter&) = delete;
    ZRSerialWaiter& operator=(const ZRSerialWaiter&) = delete;

    // Any thread: ends the current wait, or the next one at once. Wakes that
    // arrive before the sleeper drained the last one fold into one.
    void wake();

    // One thread only: sleeps up to `timeoutMs` (0 looks and returns) on the
    // wake-up and, when `portHandle` is a descriptor (not -1), on the port's
    // readiness for reading.
    Result wait(int portHandle, int timeoutMs);

private:
    Result waitWithoutPipe(int portHandle, int timeoutMs);

    std::atomic<bool> m_bPending{false};
#ifdef Q_OS_UNIX
    int m_readFd = -1;
    int m_writeFd = -1;
#endif
    // Where no descriptor can be waited on: the wake-up only.
    std::mutex m_mutex;
    std::condition_variable m_woken;
};
