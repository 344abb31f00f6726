#pragma once
// Hand-offs between the serial thread and the GUI thread.
//
// Qt 5's own locks and its event queue wait on futexes, which ThreadSanitizer
// cannot see: without a word from us it takes every queued hand-off and every
// join of a finished QThread for a race. The helpers below tell it where one
// thread hands its work to another; without ThreadSanitizer they cost nothing.
#include <QMetaObject>
#include <QObject>

#include <utility>

#if defined(__SANITIZE_THREAD__)
#define ZR_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZR_TSAN 1
#endif
#endif

#ifdef ZR_TSAN
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
// Everything this thread did before ZR_TSAN_RELEASE(key) happens before what
// another thread does after a later ZR_TSAN_ACQUIRE(key).
#define ZR_TSAN_RELEASE(key) __tsan_release(const_cast<void*>(static_cast<const void*>(key)))
#define ZR_TSAN_ACQUIRE(key) __tsan_acquire(const_cast<void*>(static_cast<const void*>(key)))
#else
#define ZR_TSAN_RELEASE(key) static_cast<void>(key)
#define ZR_TSAN_ACQUIRE(key) static_cast<void>(key)
#endif

namespace ZRThread {

// Runs `work` on `receiver`'s thread as a queued call, after the calls posted
// before it; dropped when `receiver` is destroyed first. What the calling thread
// did before posting (the copies `work` carries) is visible to `work`.
template <typename Work>
void postQueued(QObject* receiver, Work work)
{
    auto call = [receiver, work = std::move(work)]() mutable {
        ZR_TSAN_ACQUIRE(receiver);
        work();
    };
    ZR_TSAN_RELEASE(receiver);
    QMetaObject::invokeMethod(receiver, std::move(call), Qt::QueuedConnection);
}

} // namespace ZRThread
