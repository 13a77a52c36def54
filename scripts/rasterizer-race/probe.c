// Preloaded into the player: reports any unlock or broadcast on a mutex or
// condition variable that was destroyed and not initialised again, the
// thread that did it and, for the first two, both call chains. With
// PROBE_DELAY_US set, the software rasterizer's threads wait that long
// before each broadcast, which widens the window between a fence's count
// reaching its rank and the worker's unlock.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <unistd.h>

// A power of two, because SlotOf masks with SLOTS - 1.
#define SLOTS (1u << 16)
#define CHAIN 6
// The full address last marked in each slot, 0 for none. Two addresses that share a slot replace
// one another, so a clash can lose a report but not blame a live object.
static _Atomic uintptr_t destroyed[SLOTS];
static void* destroyer[SLOTS][CHAIN];
static _Atomic long reports, destroys, workerDestroys, delayedBroadcasts;
// -1 until the first broadcast reads PROBE_DELAY_US; unset counts as 0, no delay.
static int delayMicroseconds = -1;

// Drops the low three bits and folds in higher ones: 0x1000 gives 0x200 ^ 0, slot 512.
static unsigned SlotOf(const void* p)
{
    const uintptr_t a = (uintptr_t)p;
    return (unsigned)((a >> 3) ^ (a >> 19)) & (SLOTS - 1);
}

// Matches by prefix, so a worker's number after the name does not matter.
static int OnRasterizerThread(void)
{
    char name[32] = { 0 };
    prctl(PR_GET_NAME, name, 0, 0, 0);
    return strncmp(name, "llvmpipe", 8) == 0;
}

// Stores the caller chain before the address, so a thread that finds the address in the slot finds
// its chain already written. Entry 0 of the backtrace is this function and is left out, hence
// CHAIN + 1.
static void Mark(const void* p)
{
    void* chain[CHAIN + 1];
    const int n = backtrace(chain, CHAIN + 1);
    const unsigned slot = SlotOf(p);
    memset(destroyer[slot], 0, sizeof destroyer[slot]);
    for (int i = 1; i < n; ++i)
        destroyer[slot][i - 1] = chain[i];
    atomic_store(&destroyed[slot], (uintptr_t)p);
}

static void Unmark(const void* p)
{
    uintptr_t expected = (uintptr_t)p;
    // Clears the slot only if it still holds this address; a mark left there by another object
    // stays.
    atomic_compare_exchange_strong(&destroyed[SlotOf(p)], &expected, 0);
}

static void CheckAlive(const char* what, const void* p)
{
    if (atomic_load(&destroyed[SlotOf(p)]) != (uintptr_t)p)
        return;
    // Every hit is counted for the summary, but only the first 20 are printed and the first two
    // get call chains.
    const long n = atomic_fetch_add(&reports, 1);
    if (n >= 20)
        return;
    char name[32] = { 0 };
    prctl(PR_GET_NAME, name, 0, 0, 0);
    fprintf(stderr, "probe: %s on destroyed %p by thread %s\n", what, p, name);
    if (n < 2)
    {
        void* chain[12];
        backtrace_symbols_fd(chain, backtrace(chain, 12), 2);
        fprintf(stderr, "probe: destroyed by\n");
        int m = 0;
        // Mark zeroes unused entries, so the first null ends the chain.
        while (m < CHAIN && destroyer[SlotOf(p)][m] != NULL)
            ++m;
        backtrace_symbols_fd(destroyer[SlotOf(p)], m, 2);
    }
}

// Looks up the next definition after this library's own on first use and keeps it in a static
// local to each wrapper.
#define REAL(ret, name, ...)                                                                                            \
    static ret (*real_##name)(__VA_ARGS__);                                                                             \
    if (real_##name == NULL)                                                                                            \
    real_##name = dlsym(RTLD_NEXT, #name)

int pthread_mutex_init(pthread_mutex_t* m, const pthread_mutexattr_t* a)
{
    REAL(int, pthread_mutex_init, pthread_mutex_t*, const pthread_mutexattr_t*);
    // Memory is often reused, so a new mutex at an old address must lose its mark.
    Unmark(m);
    return real_pthread_mutex_init(m, a);
}

int pthread_cond_init(pthread_cond_t* c, const pthread_condattr_t* a)
{
    REAL(int, pthread_cond_init, pthread_cond_t*, const pthread_condattr_t*);
    Unmark(c);
    return real_pthread_cond_init(c, a);
}

int pthread_mutex_destroy(pthread_mutex_t* m)
{
    REAL(int, pthread_mutex_destroy, pthread_mutex_t*);
    atomic_fetch_add(&destroys, 1);
    if (OnRasterizerThread())
        atomic_fetch_add(&workerDestroys, 1);
    Mark(m);
    return real_pthread_mutex_destroy(m);
}

int pthread_cond_destroy(pthread_cond_t* c)
{
    REAL(int, pthread_cond_destroy, pthread_cond_t*);
    Mark(c);
    return real_pthread_cond_destroy(c);
}

int pthread_mutex_unlock(pthread_mutex_t* m)
{
    REAL(int, pthread_mutex_unlock, pthread_mutex_t*);
    CheckAlive("unlock", m);
    return real_pthread_mutex_unlock(m);
}

int pthread_cond_broadcast(pthread_cond_t* c)
{
    REAL(int, pthread_cond_broadcast, pthread_cond_t*);
    if (delayMicroseconds < 0)
    {
        const char* d = getenv("PROBE_DELAY_US");
        delayMicroseconds = d != NULL ? atoi(d) : 0;
    }
    // The sleep comes before the check, so a destruction during the delay is reported.
    if (delayMicroseconds > 0 && OnRasterizerThread())
    {
        atomic_fetch_add(&delayedBroadcasts, 1);
        usleep((useconds_t)delayMicroseconds);
    }
    CheckAlive("broadcast", c);
    return real_pthread_cond_broadcast(c);
}

__attribute__((destructor)) static void Summary(void)
{
    fprintf(stderr, "probe: %ld reports, %ld mutexes destroyed (%ld on workers), %ld delayed broadcasts\n",
            (long)reports, (long)destroys, (long)workerDestroys, (long)delayedBroadcasts);
}
