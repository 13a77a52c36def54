#pragma once
#include <pthread.h>

// A pointer-sized value of which every thread sees its own copy, null until
// that thread sets it.
class ThreadSpecificValue
{
public:
    ThreadSpecificValue();
    ~ThreadSpecificValue();
    ThreadSpecificValue(const ThreadSpecificValue&) = delete;
    ThreadSpecificValue& operator=(const ThreadSpecificValue&) = delete;

    void* Get() const;
    void Set(void* value);

private:
    pthread_key_t m_Key;
    // False when no key could be made: nothing is deleted then, since the
    // key word names no key of this value (perhaps another's).
    bool m_Valid;
};
