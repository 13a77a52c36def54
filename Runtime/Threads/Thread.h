#pragma once
#include "Runtime/Threads/Semaphore.h"
#include <atomic>
#include <ctime>
#include <pthread.h>
#include <sched.h>

typedef pthread_t ThreadID;

// The calling thread's platform ID.
ThreadID GetCurrentThreadID();
// True when the ID is the calling thread's.
bool IsCurrentThread(ThreadID thread);

// The main thread: written once by engine start-up with its own thread ID.
// Until then no thread counts as the main thread.
void SetMainThreadID(ThreadID thread);
ThreadID GetMainThreadID();
bool IsMainThread();

// Priority classes of Thread::SetPriority.
enum ThreadPriority
{
    kLowPriority = 0,
    kBelowNormalPriority = 1,
    kNormalPriority = 2,
    kLowestPriority = 3,
    kHighPriority = 4,
};

// The platform calls a Thread makes, replaceable so that tests can make
// them fail and can give the priority arithmetic a real range (the default
// policy here has a single priority).
struct ThreadPlatformInterface
{
    int (*createThread)(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg);
    int (*getSchedParam)(pthread_t thread, int* policy, sched_param* param);
    int (*setSchedParam)(pthread_t thread, int policy, const sched_param* param);
    int (*priorityMin)(int policy);
    int (*priorityMax)(int policy);
};
// Null restores the platform's calls. The interface must outlive its use.
void SetThreadPlatformForTests(const ThreadPlatformInterface* platform);

class Thread
{
public:
    typedef void* (*EntryFunction)(void* userData);

    Thread();
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the thread; stackSize 0 takes the platform default. Returns false,
    // with the thread left not running, when it could not be created.
    bool Run(EntryFunction entry, void* userData, unsigned int stackSize, int preferredProcessor);
    // Raises the quit flag when asked to, then joins the thread.
    void WaitForExit(bool signalQuit);
    // Stored in every case; applied at once to a running thread, else at start.
    void SetPriority(int priorityClass);

    bool IsRunning() const { return m_Running.load(); }
    // Polled by an entry function that wants to be stoppable.
    bool IsQuitSignaled() const { return m_QuitRequested.load(); }
    int GetPriority() const { return m_Priority; }
    int GetBasePriority() const { return m_BasePriority; }
    int GetPreferredProcessor() const { return m_PreferredProcessor; }

    static void Sleep(double seconds);
    // The whole seconds and nanoseconds Sleep asks the system for.
    static timespec SleepDuration(double seconds);

    // The scheduling priority of a class, given the policy's range and the
    // priority the thread was created with.
    static int PriorityForClass(int priorityClass, int lowest, int highest, int basePriority);

private:
    static void* RunThreadWrapper(void* self);
    void ApplyPriority(int priorityClass);

    pthread_t m_Thread;
    int m_BasePriority;
    int m_PreferredProcessor;
    void* m_UserData;
    EntryFunction m_EntryPoint;
    std::atomic<bool> m_Running;
    std::atomic<bool> m_QuitRequested;
    int m_Priority;
    // Holds the new thread back until Run has read and set its scheduling:
    // a short entry could otherwise end before, and the calls would fail.
    Semaphore m_StartGate;
};
