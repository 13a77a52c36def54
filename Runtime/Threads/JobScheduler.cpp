/*
 * Runs submitted jobs on worker threads and on the thread that waits for them. A job is counted in
 * its group, copied into a first-in, first-out queue and taken out by a worker or a waiter, which
 * stores the result and then counts the job completed; the wait ends once the two counts agree.
 * Quitting uses the same queue, as one job with a null function per worker. Callers open a group
 * before submitting to it and give up its ID by waiting.
 */
#include "Runtime/Threads/JobScheduler.h"

#include <cstdlib>
#include <cstring>
#include <thread>

#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PlatformInfo.h"

namespace
{
JobScheduler* gJobScheduler = nullptr;
// Room for 32 elements at first, and for 65 after doubling to 66 slots.
const int kGrowableSlots = 33;
const int kGlobalGroupCount = 4;

inline void FullBarrier()
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
}
} // namespace

// ---------------------------------------------------------------- ThreadedQueue

ThreadedQueue::ThreadedQueue()
    : m_WriteMutex(nullptr)
    , m_ReadMutex(nullptr)
    , m_Readable(nullptr)
    , m_Writable(nullptr)
    , m_WaitingReaders(0)
    , m_WaitingWriters(0)
    , m_ReadIndex(0)
    , m_WriteIndex(0)
    , m_Capacity(0)
    , m_ElementSize(0)
    , m_Growable(false)
    , m_Storage(nullptr)
{
}

ThreadedQueue::~ThreadedQueue()
{
    Destroy();
}

void ThreadedQueue::Init(size_t elementSize, int capacity)
{
    Destroy();
    m_ElementSize = elementSize;
    m_Growable = capacity == 0;
    // Equal indices mean empty, so a full ring needs the spare slot to keep them apart.
    m_Capacity = m_Growable ? kGrowableSlots : capacity + 1;
    m_Storage = static_cast<uint8_t*>(std::malloc(m_ElementSize * m_Capacity));
    m_ReadIndex.store(0);
    m_WriteIndex.store(0);
    m_WaitingReaders = 0;
    m_WaitingWriters = 0;
    m_WriteMutex = new Mutex();
    m_ReadMutex = new Mutex();
    m_Readable = new Semaphore();
    m_Writable = new Semaphore();
}

// No thread may be inside Push or Pop, since their locks are deleted too. The pointers are nulled
// so that a repeated call, such as the destructor's, does no harm.
void ThreadedQueue::Destroy()
{
    std::free(m_Storage);
    m_Storage = nullptr;
    delete m_Readable;
    delete m_Writable;
    delete m_ReadMutex;
    delete m_WriteMutex;
    m_Readable = m_Writable = nullptr;
    m_ReadMutex = m_WriteMutex = nullptr;
    m_Capacity = 0;
}

void ThreadedQueue::SetIndicesForTests(int index)
{
    Mutex::AutoLock write(*m_WriteMutex);
    Mutex::AutoLock read(*m_ReadMutex);
    m_ReadIndex.store(index);
    m_WriteIndex.store(index);
}

bool ThreadedQueue::Grow()
{
    // Push already holds the write mutex. Readers must be kept out as well, because realloc may
    // move the block while they copy from it.
    Mutex::AutoLock read(*m_ReadMutex);
    const int oldCapacity = m_Capacity;
    // When realloc fails the old block stays in place, so the queue keeps its elements and only
    // the push fails.
    uint8_t* storage = static_cast<uint8_t*>(std::realloc(m_Storage, m_ElementSize * oldCapacity * 2));
    if (storage == nullptr)
        return false;
    m_Storage = storage;
    // Wrapped elements (slots 0 .. write - 1) move behind the old end so
    // that the live range stays contiguous from the read index.
    const int writeIndex = m_WriteIndex.load();
    // With 33 slots, read 10 and write 9, slots 0 to 8 are copied to 33 to 41 and write becomes
    // 42, which keeps 42 - 10 = 32 elements.
    if (writeIndex < m_ReadIndex.load())
    {
        std::memcpy(m_Storage + m_ElementSize * oldCapacity, m_Storage, m_ElementSize * writeIndex);
        m_WriteIndex.store(writeIndex + oldCapacity);
    }
    m_Capacity = oldCapacity * 2;
    return true;
}

bool ThreadedQueue::Push(const void* element, bool block)
{
    Mutex::AutoLock lock(*m_WriteMutex);
    for (;;)
    {
        const int next = (m_WriteIndex.load() + 1) % m_Capacity;
        // A reader may move its index meanwhile, but that only frees room: a stale value at worst
        // grows the queue early.
        if (next != m_ReadIndex.load())
            break;
        if (m_Growable)
        {
            if (!Grow())
                return false;
            continue;
        }
        if (!block)
            return false;
        ++m_WaitingWriters;
        m_WriteMutex->Unlock();
        // Waits without the mutex so that others can use the write side. Pops signal even when no
        // writer waits, so a wake-up does not prove there is room and the loop tests again.
        m_Writable->WaitForSignal();
        m_WriteMutex->Lock();
        --m_WaitingWriters;
    }
    const int writeIndex = m_WriteIndex.load();
    std::memcpy(m_Storage + m_ElementSize * writeIndex, element, m_ElementSize);
    // The element must be complete before the new index shows it to readers, who do not take the
    // write mutex.
    FullBarrier();
    m_WriteIndex.store((writeIndex + 1) % m_Capacity);
    m_Readable->Signal();
    if (m_WaitingWriters > 0)
        m_Writable->Signal();
    return true;
}

bool ThreadedQueue::Pop(void* destination, bool block)
{
    // A quick test without the lock; it is repeated below because another reader may take the last
    // element in between.
    if (!block && m_ReadIndex.load() == m_WriteIndex.load())
        return false;
    Mutex::AutoLock lock(*m_ReadMutex);
    while (m_ReadIndex.load() == m_WriteIndex.load())
    {
        if (!block)
            return false;
        ++m_WaitingReaders;
        m_ReadMutex->Unlock();
        m_Readable->WaitForSignal();
        m_ReadMutex->Lock();
        --m_WaitingReaders;
    }
    const int readIndex = m_ReadIndex.load();
    std::memcpy(destination, m_Storage + m_ElementSize * readIndex, m_ElementSize);
    // The copy must be finished before the index frees the slot for a writer to overwrite.
    FullBarrier();
    m_ReadIndex.store((readIndex + 1) % m_Capacity);
    m_Writable->Signal();
    if (m_WaitingReaders > 0)
        m_Readable->Signal();
    return true;
}

int ThreadedQueue::Count()
{
    Mutex::AutoLock lock(*m_WriteMutex);
    const int writeIndex = m_WriteIndex.load();
    const int readIndex = m_ReadIndex.load();
    // For a wrapped range, write 2 and read 30 in 33 slots give 2 - 30 + 33 = 5.
    return writeIndex - readIndex + (writeIndex < readIndex ? m_Capacity : 0);
}

// ---------------------------------------------------------------- JobScheduler

JobScheduler::JobScheduler(int workerCount, int groupCount)
    : m_Queue(nullptr)
    , m_Groups(new JobGroup[groupCount])
    , m_GroupCount(groupCount)
    , m_WorkerCount(workerCount > 0 ? workerCount : 0)
    , m_Workers(nullptr)
{
    if (m_WorkerCount == 0)
        return;
    m_Queue = new ThreadedQueue();
    // Must come before any thread starts, since workers pop from the queue at once.
    m_Queue->Init(sizeof(JobInfo), 0);
    m_Workers = new Thread[m_WorkerCount];
    // A thread that cannot start leaves the scheduler with the ones that did
    // (none: every job runs inline), so that destruction waits for no one else.
    int started = 0;
    while (started < m_WorkerCount && m_Workers[started].Run(&JobScheduler::WorkerEntry, this, 0, -1))
        ++started;
    m_WorkerCount = started;
    if (started == 0)
    {
        delete[] m_Workers;
        m_Workers = nullptr;
        delete m_Queue;
        m_Queue = nullptr;
    }
}

JobScheduler::~JobScheduler()
{
    if (m_WorkerCount > 0)
    {
        // These requests queue behind the jobs already submitted, and each worker quits at the
        // first one it reads.
        for (int i = 0; i < m_WorkerCount; ++i)
            SubmitJob(0, nullptr, nullptr, nullptr);
        while (m_Queue->Count() > 0)
            Thread::Sleep(0.001);
        // An empty queue does not mean idle workers: one may still be running its last job, so the
        // queue and groups are deleted only after the joins.
        for (int i = 0; i < m_WorkerCount; ++i)
            m_Workers[i].WaitForExit(true);
        delete[] m_Workers;
        delete m_Queue;
    }
    delete[] m_Groups;
}

int JobScheduler::BeginGroup()
{
    for (int i = 0; i < m_GroupCount; ++i)
    {
        JobGroup& group = m_Groups[i];
        if (!group.isFree)
            continue;
        group.submitted.store(0);
        group.completed.store(0);
        // A plain bool with no lock, so groups are to be opened and waited for by one thread at a
        // time.
        group.isFree = false;
        return i;
    }
    ErrorString("JobScheduler: too many job groups");
    return -1;
}

bool JobScheduler::SubmitJob(int group, JobFunction function, void* userData, void** result)
{
    if (!IsValidGroup(group))
    {
        ErrorString("Invalid job group ID");
        return false;
    }
    // Without workers nobody would ever run it.
    if (m_Queue == nullptr)
        return function == nullptr || SubmitJobOrRunInline(group, function, userData, result);
    JobGroup& jobGroup = m_Groups[group];
    if (function != nullptr)
    {
        Mutex::AutoLock lock(jobGroup.mutex);
        // Counted before the push, or a fast worker could complete the job first. Quit requests
        // stay uncounted because they are never completed.
        jobGroup.submitted.fetch_add(1);
    }
    const JobInfo job = {function, userData, result, &jobGroup};
    return m_Queue->Push(&job, false);
}

bool JobScheduler::SubmitJobOrRunInline(int group, JobFunction function, void* userData, void** result)
{
    if (m_WorkerCount > 0)
        return SubmitJob(group, function, userData, result);
    void* value = function(userData);
    if (result != nullptr)
        *result = value;
    return true;
}

bool JobScheduler::ExecuteOneJob(bool block)
{
    JobInfo job;
    // False ends a worker's loop, but only stops a waiter from helping.
    if (!m_Queue->Pop(&job, block) || job.function == nullptr)
        return false;
    void* value = job.function(job.userData);
    if (job.result != nullptr)
    {
        FullBarrier();
        *job.result = value;
    }
    // Counted last, so that a waiter who sees equal counts also finds the result stored.
    Mutex::AutoLock lock(job.group->mutex);
    job.group->completed.fetch_add(1);
    return true;
}

void JobScheduler::WaitForGroup(int group)
{
    if (!IsValidGroup(group))
    {
        ErrorString("Invalid job group ID");
        return;
    }
    JobGroup& jobGroup = m_Groups[group];
    if (m_WorkerCount > 0)
    {
        // The queue is shared, so this may run jobs of other groups too.
        while (ExecuteOneJob(false))
        {
        }
        // Jobs still on workers end soon: the waiter spins rather than sleeps.
        while (jobGroup.completed.load() != jobGroup.submitted.load())
            std::this_thread::yield();
    }
    jobGroup.isFree = true;
}

int JobScheduler::GetQueuedJobCount()
{
    return m_Queue != nullptr ? m_Queue->Count() : 0;
}

void* JobScheduler::WorkerEntry(void* self)
{
    JobScheduler& scheduler = *static_cast<JobScheduler*>(self);
    // A blocking pop waits out an empty queue, so only a quit request ends this loop.
    while (scheduler.ExecuteOneJob(true))
    {
    }
    return nullptr;
}

// ---------------------------------------------------------------- the global scheduler

void CreateJobScheduler()
{
    // Replacing a scheduler first finishes its queued jobs; on the first call the pointer is null
    // and nothing happens.
    delete gJobScheduler;
    // A single processor gives 0 workers, so jobs run inline.
    gJobScheduler = new JobScheduler(GetProcessorCount() - 1, kGlobalGroupCount);
}

JobScheduler& GetJobScheduler()
{
    // Valid only between creation and destruction; elsewhere use the pointer form and test for
    // null.
    return *gJobScheduler;
}

JobScheduler* GetJobSchedulerPtr()
{
    return gJobScheduler;
}

void DestroyJobScheduler()
{
    delete gJobScheduler;
    // Lets a later create or destroy run without deleting twice.
    gJobScheduler = nullptr;
}
