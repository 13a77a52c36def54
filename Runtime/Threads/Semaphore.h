#pragma once
#include <semaphore.h>

// Counting semaphore, starting at 0. The count is kept, so a signal given
// before the wait is not lost.
class Semaphore
{
public:
    Semaphore();
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Blocks until the count is positive, then decrements it.
    void WaitForSignal();
    // Increments the count, waking one waiter.
    void Signal();

private:
    sem_t m_Semaphore;
    // False when creation failed: the semaphore stays unusable and every
    // operation on it reports a failure.
    bool m_Valid;
};

// Null restores sem_init; tests pass one that fails to see an unusable
// semaphore reported.
typedef int (*SemaphoreInitFunction)(sem_t* semaphore, int shared, unsigned int value);
void SetSemaphoreInitForTests(SemaphoreInitFunction init);
