#pragma once
// Short jobs on worker threads, one worker fewer than the device has
// processors. A caller opens a group, submits jobs to it and later waits for
// the group, running queued jobs itself while it waits. Without workers a
// job submitted through SubmitJobOrRunInline runs at once on the caller.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"

class Thread;

// A growable ring buffer of fixed-size elements between submitters and
// workers: submitters take the write side, readers the read side, growth
// both (write side first). One slot always stays empty, so c slots hold
// c - 1 elements.
class ThreadedQueue
{
public:
    ThreadedQueue();
    ~ThreadedQueue();
    ThreadedQueue(const ThreadedQueue&) = delete;
    ThreadedQueue& operator=(const ThreadedQueue&) = delete;

    // Capacity 0 makes a growable queue of 33 slots; any other capacity c
    // gives c + 1 slots that never grow.
    void Init(size_t elementSize, int capacity);
    // A full queue grows when it may; otherwise a non-blocking push returns
    // false and a blocking one waits for a reader.
    bool Push(const void* element, bool block);
    // An empty queue makes a non-blocking pop return false and a blocking one
    // wait for a writer.
    bool Pop(void* destination, bool block);
    int Count();
    void Destroy();

    int GetCapacity() const { return m_Capacity; }
    int GetReadIndex() const { return m_ReadIndex.load(); }
    int GetWriteIndex() const { return m_WriteIndex.load(); }
    // Places an empty queue's indices at a slot, as if that many elements
    // had passed through; for tests of the wrapped growth.
    void SetIndicesForTests(int index);

private:
    bool Grow();

    Mutex* m_WriteMutex;
    Mutex* m_ReadMutex;
    Semaphore* m_Readable;
    Semaphore* m_Writable;
    int m_WaitingReaders;  // under the read-side mutex
    int m_WaitingWriters;  // under the write-side mutex
    // Read without a lock by the non-blocking pop's emptiness test and by the
    // other side, so both are atomic.
    std::atomic<int> m_ReadIndex;
    std::atomic<int> m_WriteIndex;
    int m_Capacity;
    size_t m_ElementSize;
    bool m_Growable;
    uint8_t* m_Storage;
};

class JobScheduler
{
public:
    typedef void* (*JobFunction)(void* userData);

    // workerCount 0 makes a scheduler that runs every job inline.
    JobScheduler(int workerCount, int groupCount);
    // Queued jobs are all run before the workers stop.
    ~JobScheduler();
    JobScheduler(const JobScheduler&) = delete;
    JobScheduler& operator=(const JobScheduler&) = delete;

    // The first free group, its counts reset; -1 when all are in use.
    int BeginGroup();
    // Never blocks: the queue grows instead. False for an invalid group.
    bool SubmitJob(int group, JobFunction function, void* userData, void** result);
    // Without workers the job runs now, its result stored through the slot.
    bool SubmitJobOrRunInline(int group, JobFunction function, void* userData, void** result);
    // Runs queued jobs until the queue is empty, then waits for the group's
    // jobs still running on workers; the group is free again afterwards.
    void WaitForGroup(int group);

    int GetWorkerCount() const { return m_WorkerCount; }
    int GetGroupCount() const { return m_GroupCount; }
    int GetQueuedJobCount();

private:
    struct JobGroup
    {
        Mutex mutex;
        // Changed under the mutex, read by the waiter's spin without it.
        std::atomic<int> submitted{0};
        std::atomic<int> completed{0};
        bool isFree = true;
    };
    struct JobInfo
    {
        JobFunction function;  // null: the worker that reads it quits
        void* userData;
        void** result;
        JobGroup* group;
    };

    static void* WorkerEntry(void* self);
    // False when nothing was popped or a quit request was.
    bool ExecuteOneJob(bool block);
    bool IsValidGroup(int group) const { return group >= 0 && group < m_GroupCount; }

    ThreadedQueue* m_Queue;
    JobGroup* m_Groups;
    int m_GroupCount;
    int m_WorkerCount;
    Thread* m_Workers;
};

// The global scheduler: processors - 1 workers and 4 groups.
void CreateJobScheduler();
JobScheduler& GetJobScheduler();
JobScheduler* GetJobSchedulerPtr();
void DestroyJobScheduler();
