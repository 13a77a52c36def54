/*
 * Exercises starting, joining, quitting and prioritising threads, and the log entries that thread,
 * semaphore and thread-specific code leave when a system call fails. Priority tests swap in a
 * table of fake scheduling calls whose results and records are static, reset before each test and
 * removed after it. Where a test needs a running thread, it often holds one at a gate: it waits
 * for the started signal, works on the thread, then releases and joins it. Helpers near the end
 * provoke rarer failures, and the final test pairs each message with its expected origin.
 */
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadSpecificValue.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/LogLineCases.h"
#include <atomic>
#include <cerrno>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{
const char* const kThreadSource = "Runtime/Threads/Thread";

// The place in the source is compared exactly, so when a log statement moves, the value passed by
// the callers has to follow.
void ExpectOnlyEntry(const LogCapture& capture, const char* message, int line)
{
    std::vector<CapturedLogEntry> entries = capture.Entries();
    ASSERT_EQ(1u, entries.size()) << (entries.empty() ? std::string() : entries[0].message);
    EXPECT_EQ(message, entries[0].message);
    EXPECT_EQ(kThreadSource, entries[0].file);
    EXPECT_EQ(line, entries[0].line);
    EXPECT_EQ(kLogModeError, entries[0].mode);
}

// Blocks the thread until the test lets it go, so it is surely running
// while the test works on it.
struct Gate
{
    Semaphore started;
    Semaphore release;
};

void* WaitAtGate(void* data)
{
    Gate* gate = static_cast<Gate*>(data);
    // Signalled first, so that a test past its wait on started knows the entry is running and will
    // stay until release.
    gate->started.Signal();
    gate->release.WaitForSignal();
    return NULL;
}

// Scheduling calls of a made-up policy with priorities 15..47; the thread
// is created at base priority 31. Records every priority set.
struct FakeScheduling
{
    // Static because the platform table takes plain function pointers, which carry no object.
    static int getResult;
    static int setResult;
    static int createResult;
    static std::vector<int> setPriorities;
    // When set, every read of the scheduling waits a little and notes
    // whether the entry has begun meanwhile.
    static std::atomic<bool>* entryStarted;
    static bool entrySeenByRead;

    static int Create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg)
    {
        if (createResult != 0)
            return createResult;
        return pthread_create(thread, attr, start, arg);
    }
    static int Get(pthread_t, int* policy, sched_param* param)
    {
        if (getResult != 0)
            return getResult;
        if (entryStarted)
        {
            // Gives an entry that was let go too early time to raise its flag, so the mistake is
            // much more likely to show.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            entrySeenByRead = entrySeenByRead || entryStarted->load();
        }
        *policy = 7;
        param->sched_priority = 31;
        return 0;
    }
    static int Set(pthread_t, int policy, const sched_param* param)
    {
        EXPECT_EQ(7, policy);
        // Recorded before the result is returned, so attempts that fail are kept too.
        setPriorities.push_back(param->sched_priority);
        return setResult;
    }
    // Any policy but 7 gets a range of -100 to 100, so a caller that passed the wrong one would
    // set, for example, 100 instead of 47 for high priority.
    static int Min(int policy) { return policy == 7 ? 15 : -100; }
    static int Max(int policy) { return policy == 7 ? 47 : 100; }
};
int FakeScheduling::getResult = 0;
int FakeScheduling::setResult = 0;
int FakeScheduling::createResult = 0;
std::vector<int> FakeScheduling::setPriorities;
std::atomic<bool>* FakeScheduling::entryStarted = NULL;
bool FakeScheduling::entrySeenByRead = false;

const ThreadPlatformInterface kFakePlatform = {
    FakeScheduling::Create, FakeScheduling::Get, FakeScheduling::Set, FakeScheduling::Min, FakeScheduling::Max,
};

class ThreadWithFakePlatform : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The statics outlive a test, so each one has to start from success results and empty
        // records.
        FakeScheduling::getResult = 0;
        FakeScheduling::setResult = 0;
        FakeScheduling::createResult = 0;
        FakeScheduling::setPriorities.clear();
        FakeScheduling::entryStarted = NULL;
        FakeScheduling::entrySeenByRead = false;
        SetThreadPlatformForTests(&kFakePlatform);
    }
    // Without this, later tests in the process would start their threads with the fake scheduling.
    void TearDown() override { SetThreadPlatformForTests(NULL); }

    void StartAndWait(Thread& thread)
    {
        ASSERT_TRUE(thread.Run(WaitAtGate, &m_Gate, 0, -1));
        m_Gate.started.WaitForSignal();
    }
    void Finish(Thread& thread)
    {
        // Must come before the join: the entry never looks at a quit request and would otherwise
        // wait forever.
        m_Gate.release.Signal();
        thread.WaitForExit(false);
    }
    // A priority change of a running thread while the scheduling calls fail.
    void ChangePriorityWhileFailing(int getResult, int setResult)
    {
        Thread thread;
        StartAndWait(thread);
        // Set only when the thread is already running, so Run's own calls succeed and the failure
        // falls in SetPriority. Both are cleared again before the join.
        FakeScheduling::getResult = getResult;
        FakeScheduling::setResult = setResult;
        thread.SetPriority(kHighPriority);
        FakeScheduling::getResult = 0;
        FakeScheduling::setResult = 0;
        Finish(thread);
    }

    // Each start and finish uses up both signals, so the gate is ready again for another thread in
    // the same test.
    Gate m_Gate;
};
}

TEST(Thread, RunsTheEntryWithItsDataAndJoinsCleanly)
{
    struct Work
    {
        int input;
        int output;
    } work = {20, 0};
    LogCapture capture;
    {
        Thread thread;
        EXPECT_FALSE(thread.IsRunning());
        // The entry must convert to a plain function pointer, so it captures nothing and reaches
        // work through its data argument: 20 goes in, 21 comes out.
        EXPECT_TRUE(thread.Run([](void* data) -> void* {
            Work* w = static_cast<Work*>(data);
            w->output = w->input + 1;
            return NULL;
        }, &work, 256 * 1024, 3));
        EXPECT_EQ(3, thread.GetPreferredProcessor());
        thread.WaitForExit(false);
        EXPECT_FALSE(thread.IsRunning());
    }
    // The inner scope has destroyed the thread, so the empty log below covers the destructor as
    // well. The join makes the plain output field readable here.
    EXPECT_EQ(21, work.output);
    EXPECT_EQ(0u, capture.Count());
}

TEST(Thread, UnusableStackSizeIsReportedAndTheDefaultStackUsed)
{
    LogCapture capture;
    bool ran = false;
    Thread thread;
    // The stack size of one byte is below the smallest that pthreads accepts; Run logs the refusal
    // and still starts the thread.
    ASSERT_TRUE(thread.Run([](void* data) -> void* {
        *static_cast<bool*>(data) = true;
        return NULL;
    }, &ran, 1, -1));
    thread.WaitForExit(false);
    EXPECT_TRUE(ran);
    ASSERT_EQ(1u, capture.Count());
    EXPECT_TRUE(capture.Contains("pthread_attr_setstacksize"));
}

TEST(Thread, WaitForExitWithQuitStopsAPollingThread)
{
    Thread thread;
    Semaphore started;
    struct Loop
    {
        Thread* thread;
        Semaphore* started;
    } loop = {&thread, &started};
    ASSERT_TRUE(thread.Run([](void* data) -> void* {
        Loop* l = static_cast<Loop*>(data);
        l->started->Signal();
        // The entry has to notice the quit request and return by itself; it looks about every half
        // millisecond.
        while (!l->thread->IsQuitSignaled())
            Thread::Sleep(0.0005);
        return NULL;
    }, &loop, 0, -1));
    started.WaitForSignal();
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_FALSE(thread.IsQuitSignaled());
    // Passing true raises the request before joining; with false the entry's loop would never end.
    thread.WaitForExit(true);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_TRUE(thread.IsQuitSignaled());

    // A joined thread may be started again, without the old request.
    ASSERT_TRUE(thread.Run([](void*) -> void* { return NULL; }, NULL, 0, -1));
    EXPECT_FALSE(thread.IsQuitSignaled());
    thread.WaitForExit(false);
}

TEST(Thread, WaitForExitOnANeverStartedThreadDoesNothing)
{
    LogCapture capture;
    {
        Thread thread;
        thread.WaitForExit(false);
        thread.WaitForExit(true);
        EXPECT_FALSE(thread.IsQuitSignaled());
    }
    EXPECT_EQ(0u, capture.Count());
}

TEST(Thread, DestroyingAThreadThatWasNotJoinedLogs)
{
    Thread* thread = new Thread;
    ASSERT_TRUE(thread->Run([](void*) -> void* { return NULL; }, NULL, 0, -1));
    // Let the entry return, so only the missing join is at fault.
    while (thread->IsRunning())
        std::this_thread::yield();
    // Begins after the entry has returned, so only what the destructor logs is counted.
    LogCapture capture;
    delete thread;
    ExpectOnlyEntry(capture, "***Thread was not cleaned up!***", 312);
}

TEST(Thread, SleepSplitsSecondsIntoWholeSecondsAndMicrosecondNanoseconds)
{
    struct Case
    {
        double seconds;
        time_t wholeSeconds;
        long nanoseconds;
    };
    // 0.0000015 s is 1.5 microseconds, cut to 1, hence 1000 ns. Just below 1001, single-precision
    // values lie about 0.00006 apart, so 1000.99999 becomes 1001; subtracting that from the double
    // leaves about -0.00001, which has to end up as 0 ns.
    const Case cases[] = {
        {0.0015, 0, 1500000},
        {2.5, 2, 500000000},
        {0.0, 0, 0},
        {1.0, 1, 0},
        {0.0000015, 0, 1000},  // kept to whole microseconds
        {0.0000009, 0, 0},
        // Single precision rounds this up to 1001; the remainder must not go negative.
        {1000.99999, 1001, 0},
    };
    for (const Case& c : cases)
    {
        timespec duration = Thread::SleepDuration(c.seconds);
        EXPECT_EQ(c.wholeSeconds, duration.tv_sec) << c.seconds;
        EXPECT_EQ(c.nanoseconds, duration.tv_nsec) << c.seconds;
    }
}

TEST(Thread, SleepWaitsAtLeastTheTime)
{
    auto before = std::chrono::steady_clock::now();
    Thread::Sleep(0.002);
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(2));
}

TEST(Thread, PriorityForClass)
{
    struct Case
    {
        int priorityClass;
        int lowest;
        int highest;
        int base;
        int expected;
    };
    // The below-normal rows fit lowest + (base - lowest) / 2 in whole numbers: base 31 gives 15 +
    // 16 / 2 = 23, base 16 gives 15 + 0 = 15, base 0 gives 15 - 7 = 8. High takes the top of the
    // range, normal the base, and the two low classes, like unknown ones such as 5, the bottom.
    const Case cases[] = {
        {kBelowNormalPriority, 15, 47, 31, 23},
        {kBelowNormalPriority, 15, 47, 16, 15},
        // Base below the range (unreadable base stays 0): halving truncates toward zero.
        {kBelowNormalPriority, 15, 47, 0, 8},
        {kLowPriority, 15, 47, 31, 15},
        {kLowestPriority, 15, 47, 31, 15},
        {kNormalPriority, 15, 47, 31, 31},
        {kHighPriority, 15, 47, 31, 47},
        {5, 15, 47, 31, 15},
        {-1, 15, 47, 31, 15},
        // The platform's default policy: a single priority.
        {kHighPriority, 0, 0, 0, 0},
        {kBelowNormalPriority, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Thread::PriorityForClass(c.priorityClass, c.lowest, c.highest, c.base))
            << "class " << c.priorityClass << " base " << c.base;
}

TEST_F(ThreadWithFakePlatform, PrioritySetBeforeRunIsOnlyStoredThenAppliedAtStart)
{
    Thread thread;
    thread.SetPriority(kHighPriority);
    EXPECT_TRUE(FakeScheduling::setPriorities.empty());
    EXPECT_EQ(kHighPriority, thread.GetPriority());
    StartAndWait(thread);
    EXPECT_EQ(31, thread.GetBasePriority());
    EXPECT_EQ(std::vector<int>({47}), FakeScheduling::setPriorities);
    Finish(thread);
}

TEST_F(ThreadWithFakePlatform, PriorityChangesOfARunningThreadAreApplied)
{
    LogCapture capture;
    Thread thread;
    StartAndWait(thread);
    EXPECT_TRUE(FakeScheduling::setPriorities.empty()); // normal class: nothing to apply
    thread.SetPriority(kBelowNormalPriority);
    thread.SetPriority(kBelowNormalPriority); // unchanged class: not applied again
    thread.SetPriority(kNormalPriority);
    thread.SetPriority(kLowestPriority);
    // Below normal lies halfway from 15 to 31, at 23; normal goes back to the base of 31; lowest
    // goes to 15.
    EXPECT_EQ(std::vector<int>({23, 31, 15}), FakeScheduling::setPriorities);
    Finish(thread);
    EXPECT_EQ(0u, capture.Count());
}

TEST_F(ThreadWithFakePlatform, EntryStartsOnlyAfterRunHasSetTheScheduling)
{
    // A short entry must not end before Run reads and sets its scheduling.
    std::atomic<bool> started(false);
    FakeScheduling::entryStarted = &started;
    LogCapture capture;
    Thread thread;
    thread.SetPriority(kHighPriority);
    ASSERT_TRUE(thread.Run([](void* data) -> void* {
        static_cast<std::atomic<bool>*>(data)->store(true);
        return NULL;
    }, &started, 0, -1));
    thread.WaitForExit(false);
    EXPECT_TRUE(started.load());
    EXPECT_FALSE(FakeScheduling::entrySeenByRead);
    EXPECT_EQ(std::vector<int>({47}), FakeScheduling::setPriorities);
    EXPECT_EQ(0u, capture.Count());
}

TEST_F(ThreadWithFakePlatform, UnreadableSchedulingAtStartLeavesBasePriorityZero)
{
    // Set before the start, so it is Run's own read that fails; the thread starts all the same.
    FakeScheduling::getResult = ESRCH;
    LogCapture capture;
    Thread thread;
    StartAndWait(thread);
    EXPECT_EQ(0, thread.GetBasePriority());
    ExpectOnlyEntry(capture, "pthread_getschedparam(m_Thread, &outputPolicy, &param)", 347);
    Finish(thread);
}

TEST_F(ThreadWithFakePlatform, SchedulingFailuresWhileChangingPriorityAreLoggedAndTheClassKept)
{
    Thread thread;
    StartAndWait(thread);
    {
        FakeScheduling::getResult = ESRCH;
        LogCapture capture;
        thread.SetPriority(kHighPriority);
        ExpectOnlyEntry(capture, "pthread_getschedparam(m_Thread, &policy, &param)", 75);
        EXPECT_EQ(kHighPriority, thread.GetPriority());
        // Without a readable policy there is no range to compute from, so nothing is set, yet the
        // new class is remembered.
        EXPECT_TRUE(FakeScheduling::setPriorities.empty());
    }
    {
        FakeScheduling::getResult = 0;
        FakeScheduling::setResult = EPERM;
        LogCapture capture;
        // A class other than the stored one is needed here, since an unchanged class is not
        // applied again and would log nothing.
        thread.SetPriority(kLowPriority);
        ExpectOnlyEntry(capture, "pthread_setschedparam(m_Thread, policy, &param)", 108);
        EXPECT_EQ(kLowPriority, thread.GetPriority());
    }
    Finish(thread);
}

TEST_F(ThreadWithFakePlatform, FailedCreationIsReportedAndLeavesTheThreadIdle)
{
    FakeScheduling::createResult = EAGAIN;
    LogCapture capture;
    {
        // Its scope ends before the log is read, so a destructor that complained about a missing
        // join would raise the count above one.
        Thread thread;
        thread.SetPriority(kHighPriority);
        EXPECT_FALSE(thread.Run(WaitAtGate, &m_Gate, 0, -1));
        EXPECT_FALSE(thread.IsRunning());
        // A waiter returns at once instead of waiting for a thread that never was.
        thread.WaitForExit(true);
        EXPECT_TRUE(FakeScheduling::setPriorities.empty());
    }
    std::vector<CapturedLogEntry> entries = capture.Entries();
    ASSERT_EQ(1u, entries.size());
    EXPECT_NE(std::string::npos, entries[0].message.find("pthread_create")) << entries[0].message;
    EXPECT_NE(std::string::npos, entries[0].message.find(std::to_string(EAGAIN))) << entries[0].message;
    EXPECT_EQ(kThreadSource, entries[0].file);
    EXPECT_EQ(kLogModeError, entries[0].mode);
}

TEST(Thread, HighPriorityOnThePlatformsDefaultPolicyStartsWithoutErrors)
{
    LogCapture capture;
    Gate gate;
    Thread thread;
    // The default policy may offer a single priority; with a range of 0 to 0 and a base of 0 every
    // class maps to 0, so neither this nor the change below may cause an error.
    thread.SetPriority(kHighPriority);
    ASSERT_TRUE(thread.Run(WaitAtGate, &gate, 0, -1));
    gate.started.WaitForSignal();
    thread.SetPriority(kBelowNormalPriority);
    gate.release.Signal();
    thread.WaitForExit(false);
    EXPECT_EQ(0u, capture.Count()) << capture.ConsoleText();
}

TEST(ThreadIdentity, MainThreadIsTheOneRecorded)
{
    // The main thread ID is shared by the whole process, so the old one is put back at the end.
    ThreadID previous = GetMainThreadID();
    SetMainThreadID(GetCurrentThreadID());
    EXPECT_TRUE(IsMainThread());
    EXPECT_TRUE(IsCurrentThread(GetCurrentThreadID()));

    bool otherIsMain = true, otherIsCurrent = true, otherSeesItself = false;
    ThreadID self = GetCurrentThreadID();
    std::thread other([&] {
        otherIsMain = IsMainThread();
        otherIsCurrent = IsCurrentThread(self);
        otherSeesItself = IsCurrentThread(GetCurrentThreadID());
    });
    other.join();
    EXPECT_FALSE(otherIsMain);
    EXPECT_FALSE(otherIsCurrent);
    EXPECT_TRUE(otherSeesItself);
    SetMainThreadID(previous);
}

namespace
{
// A thread that joins itself: the join fails, and the thread is still
// running when its own wait ends.
void JoinFromInside()
{
    Thread thread;
    // pthread_join refuses to join the calling thread with EDEADLK, so the wait ends early with
    // the entry still running, which gives two log entries.
    ASSERT_TRUE(thread.Run([](void* self) -> void* { static_cast<Thread*>(self)->WaitForExit(false); return NULL; },
                           &thread, 0, -1));
    // The thread object is on this stack and its entry uses it, so leaving sooner would destroy it
    // in use.
    while (thread.IsRunning())
        std::this_thread::yield();
}

// Creation refused as it is when the system has no semaphores left.
int RefuseSemaphore(sem_t*, int, unsigned int)
{
    // sem_init reports failure through errno and -1, so the fake does the same; the log text is
    // expected to carry this number.
    errno = ENOSPC;
    return -1;
}

// An unusable semaphore: every later operation on it reports too.
void UseUnusableSemaphore(void (*use)(Semaphore&))
{
    SetSemaphoreInitForTests(RefuseSemaphore);
    {
        Semaphore semaphore;
        // Restored at once, so that only this one semaphore is unusable; its destructor still
        // reports a failed close.
        SetSemaphoreInitForTests(NULL);
        if (use)
            use(semaphore);
    }
    SetSemaphoreInitForTests(NULL);
}

// Every key the process may have is taken, then one more is asked for.
void CreateValueWithoutKeys()
{
    std::vector<pthread_key_t> taken;
    pthread_key_t key;
    // Ends when pthreads has no key left, so the constructor below must fail.
    while (pthread_key_create(&key, NULL) == 0)
        taken.push_back(key);
    {
        ThreadSpecificValue value;
        EXPECT_EQ(NULL, value.Get());
    }
    for (pthread_key_t k : taken)
        pthread_key_delete(k);
}

// The value's key is deleted behind its back before the value goes.
void DeleteValueWhoseKeyIsGone()
{
    pthread_key_t probe;
    ASSERT_EQ(0, pthread_key_create(&probe, NULL));
    ASSERT_EQ(0, pthread_key_delete(probe));
    ThreadSpecificValue* value = new ThreadSpecificValue;
    // The lowest free key is handed out again: make sure it is the value's.
    int marker = 0;
    // Writing through probe and reading through value shows that both hold the same key; only then
    // does deleting probe take away the value's key.
    ASSERT_EQ(0, pthread_setspecific(probe, &marker));
    ASSERT_EQ(&marker, value->Get());
    ASSERT_EQ(0, pthread_key_delete(probe));
    delete value;
}
}

TEST_F(ThreadWithFakePlatform, EveryMessageNamesItsSourceAndLine)
{
    const char* const semaphore = "./Runtime/Threads/Semaphore.h";
    const char* const key = "Runtime/Threads/ThreadSpecificValue";
    // Each row names a message, its origin and an action that provokes it. Some actions appear
    // twice because they cause two messages: a self-join fails and finds the thread running, and
    // an unusable semaphore fails to open and to close.
    ExpectLogLines({
        { "pthread_getschedparam(m_Thread, &outputPolicy, &param)", kThreadSource, 347, kLogModeError,
          [this] {
              FakeScheduling::getResult = ESRCH;
              Thread thread;
              StartAndWait(thread);
              FakeScheduling::getResult = 0;
              Finish(thread);
          } },
        { "pthread_getschedparam(m_Thread, &policy, &param)", kThreadSource, 75, kLogModeError,
          [this] { ChangePriorityWhileFailing(ESRCH, 0); } },
        { "pthread_setschedparam(m_Thread, policy, &param)", kThreadSource, 108, kLogModeError,
          [this] { ChangePriorityWhileFailing(0, EPERM); } },
        { "***Thread was not cleaned up!***", kThreadSource, 312, kLogModeError,
          [] {
              Thread* thread = new Thread;
              ASSERT_TRUE(thread->Run([](void*) -> void* { return NULL; }, NULL, 0, -1));
              while (thread->IsRunning())
                  std::this_thread::yield();
              delete thread;
          } },
        { FormatString("Error joining threads: %d", EDEADLK), kThreadSource, 367, kLogModeError, JoinFromInside },
        { "Thread shouldn't be running anymore", kThreadSource, 373, kLogModeError, JoinFromInside },
        { FormatString("Failed to open a semaphore (errno:%d)\n", ENOSPC), semaphore, 98, kLogModeError,
          [] { UseUnusableSemaphore(NULL); } },
        { FormatString("Failed to close a semaphore (errno:%d)\n", EINVAL), semaphore, 108, kLogModeError,
          [] { UseUnusableSemaphore(NULL); } },
        { FormatString("Failed to wait on a semaphore (errno:%d)\n", EINVAL), semaphore, 118, kLogModeError,
          [] { UseUnusableSemaphore([](Semaphore& s) { s.WaitForSignal(); }); } },
        { FormatString("Failed to post to a semaphore (errno:%d)\n", EINVAL), semaphore, 128, kLogModeError,
          [] { UseUnusableSemaphore([](Semaphore& s) { s.Signal(); }); } },
        { "rc != 0", key, 15, kLogModeError, CreateValueWithoutKeys },
        { "rc != 0", key, 33, kLogModeError, DeleteValueWhoseKeyIsGone },
    });
}
