// Exercises the engine's core services until the player exists: used by
// `make run`.
#include "Runtime/Threads/Mutex.h"
#include <cstdio>

int main(int argc, char** argv)
{
    const char* outDir = argc > 1 ? argv[1] : "out";
    Mutex mutex;
    mutex.Lock();
    mutex.Lock();
    bool recursive = !mutex.IsLocked();
    mutex.Unlock();
    mutex.Unlock();
    std::printf("foundation demo: recursive mutex %s; output folder %s\n", recursive ? "works" : "FAILED", outDir);
    return recursive ? 0 : 1;
}
