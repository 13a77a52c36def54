#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Utilities/LogAssert.h"
#include <atomic>
#include <cerrno>

// Semaphore failures have always been reported under the header's name and
// these lines; log filters and tests key on them.
static const char* const kSemaphoreSource = "./Runtime/Threads/Semaphore.h";
static const int kOpenLine = 98;
static const int kCloseLine = 108;
static const int kWaitLine = 118;
static const int kPostLine = 128;

static std::atomic<SemaphoreInitFunction> gInit(&sem_init);

void SetSemaphoreInitForTests(SemaphoreInitFunction init)
{
    gInit.store(init != nullptr ? init : &sem_init);
}

static void ReportSemaphoreFailure(const char* verb, int code, int line)
{
    LogMessageString(FormatString("Failed to %s a semaphore (errno:%d)\n", verb, code),
                     0, kSemaphoreSource, line, kLogModeError, 0, 0);
}

Semaphore::Semaphore()
    : m_Valid(false)
{
    if (gInit.load()(&m_Semaphore, 0, 0) != 0)
    {
        ReportSemaphoreFailure("open", errno, kOpenLine);
        return;
    }
    m_Valid = true;
}

Semaphore::~Semaphore()
{
    if (!m_Valid)
    {
        ReportSemaphoreFailure("close", EINVAL, kCloseLine);
        return;
    }
    if (sem_destroy(&m_Semaphore) != 0)
        ReportSemaphoreFailure("close", errno, kCloseLine);
}

void Semaphore::WaitForSignal()
{
    if (!m_Valid)
    {
        ReportSemaphoreFailure("wait on", EINVAL, kWaitLine);
        return;
    }
    // A signal handler interrupting the wait is not a signal of this
    // semaphore: keep waiting rather than return without the count.
    int rc;
    do
        rc = sem_wait(&m_Semaphore);
    while (rc != 0 && errno == EINTR);
    if (rc != 0)
        ReportSemaphoreFailure("wait on", errno, kWaitLine);
}

void Semaphore::Signal()
{
    if (!m_Valid)
    {
        ReportSemaphoreFailure("post to", EINVAL, kPostLine);
        return;
    }
    if (sem_post(&m_Semaphore) != 0)
        ReportSemaphoreFailure("post to", errno, kPostLine);
}
