#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include <cerrno>
#include <cmath>

// Lines under which thread failures have always been reported; log filters
// and tests key on them.
static const int kGetPolicyFailureLine = 75;
static const int kSetPolicyFailureLine = 108;
static const int kNotCleanedUpLine = 312;
static const int kGetBasePriorityFailureLine = 347;
static const int kJoinFailureLine = 367;
static const int kStillRunningLine = 373;

// ---- thread identity ----

// Zero is never the ID of a live thread here, so it means "not set yet".
static std::atomic<ThreadID> gMainThreadID(0);

ThreadID GetCurrentThreadID()
{
    return pthread_self();
}

bool IsCurrentThread(ThreadID thread)
{
    return pthread_equal(thread, pthread_self()) != 0;
}

void SetMainThreadID(ThreadID thread)
{
    gMainThreadID.store(thread);
    // The log sits below threads: it learns the main thread through this query.
    SetLogMainThreadQuery(&IsMainThread);
}

ThreadID GetMainThreadID()
{
    return gMainThreadID.load();
}

bool IsMainThread()
{
    return IsCurrentThread(gMainThreadID.load());
}

// ---- platform calls ----

static int PlatformCreateThread(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg)
{
    return pthread_create(thread, attr, start, arg);
}

static int PlatformGetSchedParam(pthread_t thread, int* policy, sched_param* param)
{
    return pthread_getschedparam(thread, policy, param);
}

static int PlatformSetSchedParam(pthread_t thread, int policy, const sched_param* param)
{
    return pthread_setschedparam(thread, policy, param);
}

static const ThreadPlatformInterface kPlatformCalls = {
    PlatformCreateThread,
    PlatformGetSchedParam,
    PlatformSetSchedParam,
    sched_get_priority_min,
    sched_get_priority_max,
};

static std::atomic<const ThreadPlatformInterface*> gPlatform(&kPlatformCalls);

void SetThreadPlatformForTests(const ThreadPlatformInterface* platform)
{
    gPlatform.store(platform ? platform : &kPlatformCalls);
}

int Thread::PriorityForClass(int priorityClass, int lowest, int highest, int basePriority)
{
    switch (priorityClass)
    {
        case kBelowNormalPriority:
            // C++ division truncates toward zero, as the halving must.
            return lowest + (basePriority - lowest) / 2;
        case kNormalPriority:
            return basePriority;
        case kHighPriority:
            return highest;
        case kLowPriority:
        case kLowestPriority:
        default:
            return lowest;
    }
}

// ---- Thread ----

Thread::Thread()
    : m_Thread(0)
    , m_BasePriority(0)
    , m_PreferredProcessor(-1)
    , m_UserData(NULL)
    , m_EntryPoint(NULL)
    , m_Running(false)
    , m_QuitRequested(false)
    , m_Priority(kNormalPriority)
{
}

Thread::~Thread()
{
    // The thread is not stopped: whoever started it must join it first.
    if (m_Running.load() || m_Thread != 0)
        LogMessage("***Thread was not cleaned up!***", 0, ZORVA_SOURCE_FILE, kNotCleanedUpLine, kLogModeError, 0, 0);
}

void* Thread::RunThreadWrapper(void* self)
{
    Thread* thread = static_cast<Thread*>(self);
    thread->m_StartGate.WaitForSignal();
    void* result = thread->m_EntryPoint(thread->m_UserData);
    thread->m_Running.store(false);
    // The joining thread reads the flag; everything the entry wrote must be
    // visible before it.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    return result;
}

bool Thread::Run(EntryFunction entry, void* userData, unsigned int stackSize, int preferredProcessor)
{
    m_UserData = userData;
    m_QuitRequested.store(false);
    m_EntryPoint = entry;
    m_Running.store(true);
    m_BasePriority = 0;

    const ThreadPlatformInterface* platform = gPlatform.load();
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    if (stackSize != 0)
    {
        int rc = pthread_attr_setstacksize(&attr, stackSize);
        if (rc != 0)
            ErrorString(FormatString("pthread_attr_setstacksize(&attr, stackSize) failed: %d", rc));
    }
    pthread_t created;
    int rc = platform->createThread(&created, &attr, RunThreadWrapper, this);
    pthread_attr_destroy(&attr);
    if (rc != 0)
    {
        // Nothing will ever clear the running flag of a thread that does not
        // exist, so a waiter would wait forever.
        m_Running.store(false);
        m_Thread = 0;
        ErrorString(FormatString("pthread_create(&m_Thread, &attr, RunThreadWrapper, this) failed: %d", rc));
        return false;
    }
    m_Thread = created;

    int outputPolicy;
    sched_param param;
    if (platform->getSchedParam(m_Thread, &outputPolicy, &param) != 0)
        LogMessage("pthread_getschedparam(m_Thread, &outputPolicy, &param)", 0, ZORVA_SOURCE_FILE,
                   kGetBasePriorityFailureLine, kLogModeError, 0, 0);
    else
        m_BasePriority = param.sched_priority;

    m_PreferredProcessor = preferredProcessor;

    // A class chosen before the start is applied now; the new thread runs at
    // its base priority, which is the normal class.
    if (m_Priority != kNormalPriority)
        ApplyPriority(m_Priority);
    m_StartGate.Signal();
    return true;
}

void Thread::SetPriority(int priorityClass)
{
    if (m_Running.load() && m_Priority != priorityClass)
        ApplyPriority(priorityClass);
    m_Priority = priorityClass;
}

void Thread::ApplyPriority(int priorityClass)
{
    const ThreadPlatformInterface* platform = gPlatform.load();
    int policy;
    sched_param param;
    if (platform->getSchedParam(m_Thread, &policy, &param) != 0)
    {
        LogMessage("pthread_getschedparam(m_Thread, &policy, &param)", 0, ZORVA_SOURCE_FILE,
                   kGetPolicyFailureLine, kLogModeError, 0, 0);
        return;
    }
    param.sched_priority = PriorityForClass(priorityClass, platform->priorityMin(policy),
                                            platform->priorityMax(policy), m_BasePriority);
    if (platform->setSchedParam(m_Thread, policy, &param) != 0)
        LogMessage("pthread_setschedparam(m_Thread, policy, &param)", 0, ZORVA_SOURCE_FILE,
                   kSetPolicyFailureLine, kLogModeError, 0, 0);
}

void Thread::WaitForExit(bool signalQuit)
{
    if (m_Running.load() && signalQuit)
        m_QuitRequested.store(true);

    if (m_Thread != 0)
    {
        int rc = pthread_join(m_Thread, NULL);
        if (rc != 0)
            LogMessageString(FormatString("Error joining threads: %d", rc), 0, ZORVA_SOURCE_FILE,
                             kJoinFailureLine, kLogModeError, 0, 0);
        m_Thread = 0;
    }

    if (m_Running.load())
        LogMessage("Thread shouldn't be running anymore", 0, ZORVA_SOURCE_FILE, kStillRunningLine, kLogModeError, 0, 0);
    m_Running.store(false);
}

timespec Thread::SleepDuration(double seconds)
{
    timespec duration;
    // Whole seconds go through single precision, as they always have; the
    // fraction stays double and is kept to whole microseconds.
    float wholeSeconds = std::floor(static_cast<float>(seconds));
    duration.tv_sec = static_cast<time_t>(wholeSeconds);
    double fraction = seconds - static_cast<double>(wholeSeconds);
    // Single precision may round the seconds up past the value; a negative
    // remainder would make the system refuse the whole sleep.
    if (fraction < 0.0)
        fraction = 0.0;
    duration.tv_nsec = static_cast<long>(fraction * 1000000.0) * 1000;
    return duration;
}

void Thread::Sleep(double seconds)
{
    timespec duration = SleepDuration(seconds);
    nanosleep(&duration, NULL);
}
