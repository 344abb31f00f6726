// ctest-labels: tsan
// The serial thread's sleep ends on a wake-up from any thread (also one that
// came before the sleep began), on input at the port, on the port hanging up,
// and otherwise at its deadline; all of it also where the waiter has no wake-up
// pipe of its own. A pipe stands in for the port.
#include "zrserialwaiter.h"

#include <QtTest>

#include <atomic>
#include <thread>
#include <unistd.h>

Q_DECLARE_METATYPE(ZRSerialWaiter::Pipe)

namespace {
// Long enough that a wait ending at its deadline instead of at the event fails
// the comparison rather than passing late.
constexpr int kLongMs = 60000;

struct Pipe
{
    Pipe() { QVERIFY(::pipe(fds) == 0); }
    ~Pipe()
    {
        for (int fd : fds)
            if (fd >= 0)
                ::close(fd);
    }
    void closeWriteEnd()
    {
        ::close(fds[1]);
        fds[1] = -1;
    }
    int fds[2] = {-1, -1};
};
} // namespace

class tst_ZRSerialWaiter : public QObject
{
    Q_OBJECT

    static void withAndWithoutPipe()
    {
        QTest::addColumn<ZRSerialWaiter::Pipe>("pipe");
        QTest::newRow("wake-up pipe") << ZRSerialWaiter::WithPipe;
        QTest::newRow("no wake-up pipe") << ZRSerialWaiter::WithoutPipe;
    }

private slots:
    void wakeUpsAreKeptAndFolded_data() { withAndWithoutPipe(); }
    void wakeUpsAreKeptAndFolded()
    {
        QFETCH(ZRSerialWaiter::Pipe, pipe);
        ZRSerialWaiter waiter(pipe);
        QCOMPARE(waiter.wait(-1, 0), ZRSerialWaiter::TimedOut);
        waiter.wake();
        waiter.wake();
        QCOMPARE(waiter.wait(-1, kLongMs), ZRSerialWaiter::Woken);
        QCOMPARE(waiter.wait(-1, 0), ZRSerialWaiter::TimedOut);
    }

    void wakeFromAnotherThreadEndsTheSleep_data() { withAndWithoutPipe(); }
    void wakeFromAnotherThreadEndsTheSleep()
    {
        QFETCH(ZRSerialWaiter::Pipe, pipe);
        ZRSerialWaiter waiter(pipe);
        Pipe port;
        std::thread other([&waiter] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            waiter.wake();
        });
        const ZRSerialWaiter::Result result = waiter.wait(port.fds[0], kLongMs);
        other.join();
        QCOMPARE(result, ZRSerialWaiter::Woken);
    }

    // Wake-ups racing the sleeper's own clearing must never leave the waiter deaf:
    // after any storm of them, the next wake-up still ends the next sleep.
    void noWakeUpIsLostWhileTheSleeperClears_data() { withAndWithoutPipe(); }
    void noWakeUpIsLostWhileTheSleeperClears()
    {
        QFETCH(ZRSerialWaiter::Pipe, pipe);
        ZRSerialWaiter waiter(pipe);
        std::atomic<bool> done { false };
        std::thread waker([&] {
            for (int i = 0; i < 2000000; ++i)
                waiter.wake();
            done = true;
        });
        while (!done)
            waiter.wait(-1, 1);
        waker.join();
        waiter.wait(-1, 0); // whatever the storm left behind
        waiter.wake();
        QCOMPARE(waiter.wait(-1, kLongMs), ZRSerialWaiter::Woken);
    }

    void portInputAndHangUpEndTheSleep_data() { withAndWithoutPipe(); }
    void portInputAndHangUpEndTheSleep()
    {
        QFETCH(ZRSerialWaiter::Pipe, pipe);
        ZRSerialWaiter waiter(pipe);
        Pipe port;
        QCOMPARE(::write(port.fds[1], "x", 1), ssize_t(1));
        QCOMPARE(waiter.wait(port.fds[0], kLongMs), ZRSerialWaiter::PortReady);
        char byte = 0;
        QCOMPARE(::read(port.fds[0], &byte, 1), ssize_t(1));
        QCOMPARE(waiter.wait(port.fds[0], 0), ZRSerialWaiter::TimedOut);
        port.closeWriteEnd();
        QCOMPARE(waiter.wait(port.fds[0], kLongMs), ZRSerialWaiter::PortHungUp);
    }

    // Input that comes while the thread already sleeps ends the sleep then, not
    // at the sleep's deadline, with or without the wake-up pipe.
    void portInputArrivingLaterEndsTheSleep_data() { withAndWithoutPipe(); }
    void portInputArrivingLaterEndsTheSleep()
    {
        QFETCH(ZRSerialWaiter::Pipe, pipe);
        ZRSerialWaiter waiter(pipe);
        Pipe port;
        std::thread device([&port] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            (void)!::write(port.fds[1], "x", 1);
        });
        QElapsedTimer slept;
        slept.start();
        const ZRSerialWaiter::Result result = waiter.wait(port.fds[0], kLongMs);
        device.join();
        QCOMPARE(result, ZRSerialWaiter::PortReady);
        QVERIFY2(slept.elapsed() < kLongMs / 2, "the input waited for the deadline");
    }
};

QTEST_GUILESS_MAIN(tst_ZRSerialWaiter)
#include "tst_zrserialwaiter.moc"
