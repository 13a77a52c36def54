/*
 * Checks that a semaphore counts its signals, holds a waiter back until one arrives and lets one
 * waiter through per signal.
 */
#include "Runtime/Threads/Semaphore.h"
#include "Tests/Support/LogCapture.h"
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

TEST(Semaphore, KeepsItsCountSoSignalsBeforeTheWaitAreNotLost)
{
    LogCapture capture;
    {
        Semaphore semaphore;
        semaphore.Signal();
        semaphore.Signal();
        semaphore.Signal();
        // The count stands at three, so none of these waits blocks; a lost signal would hang the
        // test.
        semaphore.WaitForSignal();
        semaphore.WaitForSignal();
        semaphore.WaitForSignal();
    }
    EXPECT_EQ(0u, capture.Count());
}

TEST(Semaphore, WaitBlocksUntilSignalled)
{
    Semaphore request, reply;
    std::atomic<int> stage(0);
    std::thread worker([&] {
        request.WaitForSignal();
        stage = 1;
        reply.Signal();
        request.WaitForSignal();
        stage = 2;
    });
    // The worker cannot pass its first wait before this signal.
    EXPECT_EQ(0, stage.load());
    request.Signal();
    // The worker sets stage before it signals reply, so 1 is visible here, and 2 is impossible
    // until request is signalled again.
    reply.WaitForSignal();
    EXPECT_EQ(1, stage.load());
    request.Signal();
    worker.join();
    EXPECT_EQ(2, stage.load());
}

TEST(Semaphore, EachSignalWakesOneOfSeveralWaiters)
{
    Semaphore semaphore;
    std::atomic<int> woken(0);
    std::thread waiters[3];
    for (std::thread& t : waiters)
        t = std::thread([&] { semaphore.WaitForSignal(); ++woken; });
    for (int i = 0; i < 3; ++i)
        semaphore.Signal();
    for (std::thread& t : waiters)
        t.join();
    EXPECT_EQ(3, woken.load());
}
