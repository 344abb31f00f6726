/*
 * Carries device notifications from the message layer's event callback to a worker thread, through
 * a queue guarded by one mutex. The callback is a plain function without an object, so onEvent
 * finds its consumer through s_current, which allows one consumer at a time. The worker gives up
 * the mutex while it waits or sleeps, so the counts and last values can be read during the
 * handling of a note.
 */
#include "zrslowconsumer.h"

#include "tbqcommunicator.h"
#include "zrcommconstants.h"

#include <chrono>
#include <memory>

ZRSlowConsumer* ZRSlowConsumer::s_current = nullptr;

ZRSlowConsumer::ZRSlowConsumer(int handleUs) : m_handleUs(handleUs)
{
    s_current = this;
    TBQCommunicator::GetInstance()->SetNotificationWindow(ZR::kNotificationWindow);
    TBQCommunicator::GetInstance()->SetEventCallback(
        [](TBQCommunicator::EventType type) { ZRSlowConsumer::onEvent(int(type)); });
    // A note queued before the thread runs is not missed: the wait in loop() checks the queue
    // before it sleeps.
    m_thread = std::thread([this] { loop(); });
}

ZRSlowConsumer::~ZRSlowConsumer()
{
    TBQCommunicator::GetInstance()->SetEventCallback(nullptr);
    TBQCommunicator::GetInstance()->SetNotificationWindow(0);
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the mutex, or the worker could test the flag, miss the change and then sleep
        // through the notify, leaving join() waiting.
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
    s_current = nullptr;
}

int ZRSlowConsumer::waiting()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // The note in hand has already left the queue: two queued and one being handled give 3.
    return int(m_queue.size()) + (m_busy ? 1 : 0);
}

std::map<std::string, int> ZRSlowConsumer::lastValues()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_last;
}

void ZRSlowConsumer::onEvent(int type)
{
    TBQCommunicator* layer = TBQCommunicator::GetInstance();
    if (type == TBQCommunicator::LostMessageQueued) {
        delete layer->NextLostMessage();
        return;
    }
    if (type != TBQCommunicator::NotificationQueued)
        return;
    std::unique_ptr<TBQMessage> note(layer->NextNotification());
    if (!note || !s_current)
        return;
    ZRSlowConsumer& self = *s_current;
    {
        const std::lock_guard<std::mutex> lock(self.m_mutex);
        const Json::Value& value = note->isArray() && note->size() > 3 ? (*note)[3] : Json::Value::nullSingleton();
        const Json::Value& path = note->isArray() && note->size() > 2 ? (*note)[2] : Json::Value::nullSingleton();
        // A note too short to hold a value is still queued, with -1, so it is handled and reported
        // like the others.
        self.m_queue.emplace_back(path.isString() ? path.asString() : std::string(), value.isInt() ? value.asInt() : -1);
        self.m_mostWaiting = qMax(self.m_mostWaiting.load(), int(self.m_queue.size()) + (self.m_busy ? 1 : 0));
    }
    self.m_wake.notify_all();
}

void ZRSlowConsumer::loop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        // Stopping comes before the queue: notes still in it are dropped without being handled or
        // reported to the layer.
        if (m_stop)
            return;
        const auto note = m_queue.front();
        m_queue.pop_front();
        m_last[note.first] = note.second;
        m_busy = true;
        // Unlocked for the sleep, so that onEvent can go on queueing meanwhile; otherwise the
        // serial thread would stall and no backlog could build up.
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::microseconds(m_handleUs.load())); // the handling's own work
        ++m_handled;
        lock.lock();
        m_busy = false;
        TBQCommunicator::GetInstance()->NotificationHandled();
    }
}
