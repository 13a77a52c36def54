/*
 * Checks a mutex from both sides: its owner may take it again and releases it once per hold, while
 * another thread's try fails as long as it is held.
 */
#include "Runtime/Threads/Mutex.h"
#include <gtest/gtest.h>
#include <thread>

TEST(Mutex, IsRecursiveForTheOwner)
{
    Mutex m;
    m.Lock();
    EXPECT_TRUE(m.TryLock());
    EXPECT_FALSE(m.IsLocked()); // held by this thread: the try succeeds and is undone
    m.Unlock();
    m.Unlock();
}

TEST(Mutex, IsLockedSeesAnotherThreadsHold)
{
    Mutex m;
    m.Lock();
    // Plain bools are enough here, because join orders the thread's writes before the reads.
    bool lockedSeen = false, tryLockFailed = false;
    std::thread t([&] { lockedSeen = m.IsLocked(); tryLockFailed = !m.TryLock(); });
    t.join();
    m.Unlock();
    EXPECT_TRUE(lockedSeen);
    EXPECT_TRUE(tryLockFailed);
    std::thread t2([&] { lockedSeen = m.IsLocked(); });
    t2.join();
    EXPECT_FALSE(lockedSeen);
}

TEST(Mutex, AutoLockExcludesOtherThreads)
{
    Mutex m;
    long counter = 0;
    auto work = [&] {
        for (int i = 0; i < 20000; ++i)
        {
            Mutex::AutoLock lock(m);
            Mutex::AutoLock again(m); // recursive hold inside the section
            ++counter;
        }
    };
    // Two unprotected threads could lose increments; exclusion gives exactly 2 * 20000.
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(40000, counter);
    EXPECT_FALSE(m.IsLocked());
}
