#pragma once
// A consumer of device notifications as slow as a busy GUI thread, for the link's
// tests and benchmarks: the serial thread hands each notification over, a thread
// of its own handles it (taking `handleUs` for each) and then tells the message
// layer, which paces what it hands over by that. Installs itself as the message
// layer's event callback for its life.
#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>

class ZRSlowConsumer
{
public:
    explicit ZRSlowConsumer(int handleUs);
    ~ZRSlowConsumer();
    ZRSlowConsumer(const ZRSlowConsumer&) = delete;
    ZRSlowConsumer& operator=(const ZRSlowConsumer&) = delete;

    void setHandleUs(int handleUs) { m_handleUs.store(handleUs); }
    int handled() const { return m_handled.load(); }
    // The most notifications ever handed over and not yet handled.
    int mostWaiting() const { return m_mostWaiting.load(); }
    // Handed over and not yet handled, now.
    int waiting();
    // The last value each address was given, as handled (-1: not an integer).
    std::map<std::string, int> lastValues();

private:
    static void onEvent(int type);
    void loop();

    static ZRSlowConsumer* s_current;
    std::atomic<int> m_handleUs;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::pair<std::string, int>> m_queue;
    std::map<std::string, int> m_last;
    std::atomic<int> m_handled{0};
    std::atomic<int> m_mostWaiting{0};
    bool m_stop = false;
    bool m_busy = false;
    std::thread m_thread;
};
