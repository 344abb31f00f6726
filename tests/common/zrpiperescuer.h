#pragma once
// A writer that comes to a named pipe while someone waits to read it: a test that
// hands a pipe to code that must never open it sees that it did, and fails instead
// of hanging in that open with it.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Owns a thread that, from `graceMs` after it starts until finish(), lets go every
// reader of the pipe at `path`: it opens the pipe for writing without blocking
// (which succeeds only while a reader has it open) and closes it at once, so the
// reader's open returns and its read ends. It never blocks the test itself. What is
// not a named pipe at `path` is left alone.
class ZRPipeRescuer
{
public:
    ZRPipeRescuer(const QString& path, int graceMs)
    {
        const QByteArray native = QFile::encodeName(path);
        struct stat status {};
        if (::stat(native.constData(), &status) != 0 || !S_ISFIFO(status.st_mode))
            return;
        m_thread = std::thread([this, native, graceMs] {
            std::unique_lock<std::mutex> held(m_lock);
            auto wait = std::chrono::milliseconds(graceMs);
            while (!m_done.wait_for(held, wait, [this] { return m_finished; })) {
                const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    m_readerLetGo = true;
                    ::close(fd);
                }
                wait = std::chrono::milliseconds(50);
            }
        });
    }
    ~ZRPipeRescuer() { finish(); }
    ZRPipeRescuer(const ZRPipeRescuer&) = delete;
    ZRPipeRescuer& operator=(const ZRPipeRescuer&) = delete;

    // Stops watching; true when a reader had the pipe open and had to be let go.
    bool finish()
    {
        if (m_thread.joinable()) {
            {
                std::lock_guard<std::mutex> held(m_lock);
                m_finished = true;
            }
            m_done.notify_all();
            m_thread.join();
        }
        return m_readerLetGo;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_done;
    bool m_finished = false;    // under m_lock
    bool m_readerLetGo = false; // the thread's, read after it has joined
    std::thread m_thread;
};
