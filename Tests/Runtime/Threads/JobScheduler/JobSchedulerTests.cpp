// Also run under ThreadSanitizer (scripts/run-tsan-tests.sh).
#include "Runtime/Threads/JobScheduler.h"

#include <atomic>
#include <cerrno>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/PlatformInfo.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Handing back its own argument makes the stored result predictable: the address given at
// submission is what must turn up in the result slot.
void* ReturnUserData(void* userData)
{
    return userData;
}

void* CountUp(void* counter)
{
    static_cast<std::atomic<int>*>(counter)->fetch_add(1);
    return counter;
}

// A queue element whose bytes show where it came from.
struct Element
{
    int value;
    // Holds ~value, so a slot copied only in part or mixed with another fails the check even when
    // value looks right.
    int check;
};
// The element lives only for this call, so the tests depend on Push having copied its bytes by the
// time it returns.
bool PushValue(ThreadedQueue& queue, int value, bool block)
{
    const Element element = {value, ~value};
    return queue.Push(&element, block);
}

TEST(ThreadedQueue, GrowableQueueTakes32ElementsBeforeItGrowsAnd65After)
{
    ThreadedQueue queue;
    queue.Init(sizeof(Element), 0);
    // One slot is left unused: a capacity of 33 holds 32 elements. The 33rd push doubles it to 66,
    // which holds 65, and the 66th push doubles it again to 132.
    EXPECT_EQ(33, queue.GetCapacity());
    for (int i = 0; i < 32; ++i)
        ASSERT_TRUE(PushValue(queue, i, false));
    EXPECT_EQ(33, queue.GetCapacity());
    EXPECT_EQ(32, queue.Count());

    ASSERT_TRUE(PushValue(queue, 32, false));
    EXPECT_EQ(66, queue.GetCapacity());
    for (int i = 33; i < 65; ++i)
        ASSERT_TRUE(PushValue(queue, i, false));
    EXPECT_EQ(65, queue.Count());
    EXPECT_EQ(66, queue.GetCapacity());
    ASSERT_TRUE(PushValue(queue, 65, false));
    EXPECT_EQ(132, queue.GetCapacity());
}

TEST(ThreadedQueue, WrappedElementsKeepTheirOrderAcrossGrowth)
{
    ThreadedQueue queue;
    queue.Init(sizeof(Element), 0);
    // Starting both indices at slot 30 makes the data wrap: values 0 to 2 fill slots 30 to 32,
    // values 3 to 31 fill slots 0 to 28, and the write index ends at (30 + 32) % 33 = 29.
    queue.SetIndicesForTests(30);
    for (int i = 0; i < 32; ++i)
        ASSERT_TRUE(PushValue(queue, i, false));
    ASSERT_EQ(30, queue.GetReadIndex());
    ASSERT_EQ(29, queue.GetWriteIndex());
    EXPECT_EQ(32, queue.Count());

    // Growing now has to join two separate runs of slots into one sequence; a plain copy of the
    // old block would break the order popped below.
    ASSERT_TRUE(PushValue(queue, 32, false));
    EXPECT_EQ(66, queue.GetCapacity());
    EXPECT_EQ(33, queue.Count());
    for (int i = 0; i < 33; ++i)
    {
        Element e = {};
        ASSERT_TRUE(queue.Pop(&e, false));
        EXPECT_EQ(i, e.value);
        EXPECT_EQ(~i, e.check);
    }
    Element e = {};
    EXPECT_FALSE(queue.Pop(&e, false));
}

TEST(ThreadedQueue, FixedQueueRefusesOrWaitsWhenFullAndEmpty)
{
    ThreadedQueue queue;
    // A nonzero size fixes the limit: two elements in three slots, and a full queue refuses the
    // push instead of growing.
    queue.Init(sizeof(Element), 2);
    EXPECT_EQ(3, queue.GetCapacity());
    Element e = {};
    EXPECT_FALSE(queue.Pop(&e, false));
    ASSERT_TRUE(PushValue(queue, 1, false));
    ASSERT_TRUE(PushValue(queue, 2, false));
    EXPECT_FALSE(PushValue(queue, 3, false));
    EXPECT_EQ(3, queue.GetCapacity());

    // A blocking push waits for the reader, a blocking pop for the writer.
    std::thread writer([&] { EXPECT_TRUE(PushValue(queue, 3, true)); });
    std::vector<int> read;
    // The writer can finish only after the first pop frees a slot, and the third pop may have to
    // wait for it, so the order 1, 2, 3 holds whichever thread runs first.
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(queue.Pop(&e, true));
        read.push_back(e.value);
    }
    writer.join();
    EXPECT_EQ((std::vector<int>{1, 2, 3}), read);

    std::thread reader([&] {
        Element got = {};
        EXPECT_TRUE(queue.Pop(&got, true));
        EXPECT_EQ(4, got.value);
    });
    ASSERT_TRUE(PushValue(queue, 4, true));
    reader.join();
    EXPECT_EQ(0, queue.Count());
}

TEST(JobScheduler, WithoutWorkersJobsRunInlineBeforeSubmitReturns)
{
    LogCapture capture;
    JobScheduler scheduler(0, 4);
    EXPECT_EQ(0, scheduler.GetWorkerCount());
    std::atomic<int> counter(0);
    void* result = nullptr;
    const int group = scheduler.BeginGroup();
    ASSERT_EQ(0, group);
    EXPECT_TRUE(scheduler.SubmitJobOrRunInline(group, &CountUp, &counter, &result));
    EXPECT_EQ(1, counter.load());
    EXPECT_EQ(&counter, result);
    EXPECT_TRUE(scheduler.SubmitJobOrRunInline(group, &CountUp, &counter, nullptr));
    EXPECT_EQ(2, counter.load());
    scheduler.WaitForGroup(group);
    // The group is free again.
    EXPECT_EQ(0, scheduler.BeginGroup());
    EXPECT_EQ(0u, capture.Count());
}

TEST(JobScheduler, GroupsRunOutAtFiveAndBadIndicesAreRefused)
{
    LogCapture capture;
    JobScheduler scheduler(1, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(i, scheduler.BeginGroup());
    EXPECT_EQ(-1, scheduler.BeginGroup());
    EXPECT_EQ(1u, capture.CountContaining("JobScheduler: too many job groups"));

    // 4 is the first index past the end. Three bad indices, each tried in a submit and a wait,
    // give the six messages counted below.
    for (int bad : {-1, 4, 100})
    {
        EXPECT_FALSE(scheduler.SubmitJob(bad, &ReturnUserData, nullptr, nullptr));
        scheduler.WaitForGroup(bad);
    }
    EXPECT_EQ(6u, capture.CountContaining("Invalid job group ID"));

    // Waiting frees a group, which is the next one handed out.
    scheduler.WaitForGroup(2);
    EXPECT_EQ(2, scheduler.BeginGroup());
}

TEST(JobScheduler, WaitingForAGroupSeesEveryJobAndEveryResult)
{
    JobScheduler scheduler(3, 4);
    const int kJobs = 500;
    // Both vectors get their full size up front, because the jobs keep pointers into them while
    // they run.
    std::vector<intptr_t> inputs(kJobs);
    std::vector<void*> results(kJobs, nullptr);
    std::atomic<int> counter(0);
    for (int round = 0; round < 4; ++round)
    {
        const int group = scheduler.BeginGroup();
        const int other = scheduler.BeginGroup();
        ASSERT_GE(group, 0);
        ASSERT_GE(other, 0);
        for (int i = 0; i < kJobs; ++i)
        {
            inputs[i] = round * kJobs + i;
            // The expected address is the same in each round, so without this reset a result left
            // from the round before would pass.
            results[i] = nullptr;
            ASSERT_TRUE(scheduler.SubmitJob(group, &ReturnUserData, &inputs[i], &results[i]));
            ASSERT_TRUE(scheduler.SubmitJob(other, &CountUp, &counter, nullptr));
        }
        scheduler.WaitForGroup(group);
        for (int i = 0; i < kJobs; ++i)
            ASSERT_EQ(&inputs[i], results[i]);
        // The two groups finish independently; the counter is complete only after this second
        // wait. Round 1, for example, must end at 2 * 500 = 1000.
        scheduler.WaitForGroup(other);
        EXPECT_EQ((round + 1) * kJobs, counter.load());
    }
}

// Jobs come off the queue in the order they went in: the one worker (or the
// waiter) holds the first job until the last has run, and the others are
// run one at a time by whoever is free.
struct OrderRecord
{
    Semaphore lastRan;
    // Needs no lock: the first job ties up one of the two threads, so the other alone appends.
    std::vector<int> order;
    std::atomic<bool> firstFinished{false};
};
struct OrderJob
{
    OrderRecord* record;
    int index;
    int last;
};
void* RecordOrder(void* data)
{
    OrderJob& job = *static_cast<OrderJob*>(data);
    if (job.index == 0)
    {
        // Needs a second thread to run the last job; with jobs run inline at submission this wait
        // would never end.
        job.record->lastRan.WaitForSignal();
        job.record->firstFinished = true;
        return nullptr;
    }
    job.record->order.push_back(job.index);
    if (job.index == job.last)
        job.record->lastRan.Signal();
    return nullptr;
}

TEST(JobScheduler, JobsLeaveTheQueueInSubmissionOrder)
{
    JobScheduler scheduler(1, 4);
    OrderRecord record;
    const int kLast = 100;
    std::vector<OrderJob> jobs;
    // All jobs are added before any address is taken below, since growth of the vector would move
    // them.
    for (int i = 0; i <= kLast; ++i)
        jobs.push_back(OrderJob{&record, i, kLast});
    const int group = scheduler.BeginGroup();
    for (OrderJob& job : jobs)
        ASSERT_TRUE(scheduler.SubmitJob(group, &RecordOrder, &job, nullptr));
    scheduler.WaitForGroup(group);
    EXPECT_TRUE(record.firstFinished.load());
    ASSERT_EQ(size_t(kLast), record.order.size());
    for (int i = 0; i < kLast; ++i)
        EXPECT_EQ(i + 1, record.order[i]);
}

TEST(JobScheduler, DestructionRunsEveryQueuedJobBeforeTheWorkersStop)
{
    // Declared outside the scheduler's scope, so it outlives the workers that may still increment
    // it during destruction.
    std::atomic<int> counter(0);
    {
        JobScheduler scheduler(2, 4);
        const int group = scheduler.BeginGroup();
        // Nobody waits for the group, so jobs may still be queued at the closing brace; a
        // destructor that dropped them would leave the count below 300.
        for (int i = 0; i < 300; ++i)
            ASSERT_TRUE(scheduler.SubmitJob(group, &CountUp, &counter, nullptr));
    }
    EXPECT_EQ(300, counter.load());
}

// Thread creation that succeeds a given number of times, then fails.
int gThreadsAllowed = 0;
int CreateSomeThreads(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg)
{
    if (gThreadsAllowed <= 0)
        return EAGAIN;
    --gThreadsAllowed;
    return pthread_create(thread, attr, start, arg);
}
int MinPriority(int policy)
{
    return sched_get_priority_min(policy);
}
int MaxPriority(int policy)
{
    return sched_get_priority_max(policy);
}
const ThreadPlatformInterface kFailingThreads = {&CreateSomeThreads, &pthread_getschedparam, &pthread_setschedparam,
                                                 &MinPriority, &MaxPriority};

TEST(JobScheduler, WorkersThatCannotStartAreLeftOutAndNoneMeansInline)
{
    LogCapture capture;
    // Must be in place before the scheduler creates its threads, and is taken out again at the
    // end: with the allowance used up, later tests could start no threads.
    SetThreadPlatformForTests(&kFailingThreads);
    std::atomic<int> counter(0);
    for (int allowed : {2, 0})
    {
        gThreadsAllowed = allowed;
        JobScheduler scheduler(4, 4);
        // Of four workers asked for, two start in the first pass and none in the second. Each pass
        // must still run its 50 jobs, hence 100 at the end.
        EXPECT_EQ(allowed, scheduler.GetWorkerCount());
        const int group = scheduler.BeginGroup();
        for (int i = 0; i < 50; ++i)
            ASSERT_TRUE(scheduler.SubmitJob(group, &CountUp, &counter, nullptr));
        scheduler.WaitForGroup(group);
    }
    SetThreadPlatformForTests(nullptr);
    EXPECT_EQ(100, counter.load());
}

int gProcessorCount = 1;
double NoClock()
{
    return 0.0;
}
int ProcessorCount()
{
    return gProcessorCount;
}
const PlatformInfo kInfo = {&NoClock, &ProcessorCount};

TEST(JobScheduler, TheGlobalSchedulerHasOneWorkerFewerThanTheProcessors)
{
    // Set before the scheduler is created, since the worker count comes from ProcessorCount: 3
    // processors give 2 workers, 1 gives none and the jobs run inline.
    SetPlatformInfo(&kInfo);
    for (int processors : {1, 3})
    {
        gProcessorCount = processors;
        CreateJobScheduler();
        ASSERT_NE(nullptr, GetJobSchedulerPtr());
        EXPECT_EQ(processors - 1, GetJobScheduler().GetWorkerCount());
        EXPECT_EQ(4, GetJobScheduler().GetGroupCount());
        std::atomic<int> counter(0);
        const int group = GetJobScheduler().BeginGroup();
        for (int i = 0; i < 10; ++i)
            GetJobScheduler().SubmitJobOrRunInline(group, &CountUp, &counter, nullptr);
        GetJobScheduler().WaitForGroup(group);
        EXPECT_EQ(10, counter.load());
        DestroyJobScheduler();
        EXPECT_EQ(nullptr, GetJobSchedulerPtr());
    }
    SetPlatformInfo(nullptr);
}
} // namespace
