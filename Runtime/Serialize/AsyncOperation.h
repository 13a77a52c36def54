#pragma once
// Base of every queued loading operation: a reference count, and the
// completion and cleanup callbacks of the coroutine waiting on it. The
// loaders above define the operations (the preload manager's queue); the
// script runtime's coroutines wait on them through this base.
#include <cstdint>

#include "Runtime/Threads/Mutex.h"

class Object;

class AsyncOperation
{
public:
    typedef void CompletionCallback(Object* waitingObject, void* userData);
    typedef void CleanupCallback(void* userData);

    // The creator holds the first reference.
    AsyncOperation();
    virtual ~AsyncOperation();
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    void Retain();
    // The last release deletes the operation.
    void Release();
    std::uint32_t GetRetainCount();

    // Whether the work is finished; an operation with nothing left to do
    // (neither queued nor running) is.
    virtual bool IsDone() { return true; }

    void SetCompletionCallback(CompletionCallback* completion, Object* waitingObject, void* userData,
                               CleanupCallback* cleanup);
    bool HasCompletionCallback() const { return m_CompletionCallback != nullptr; }
    // With a completion callback: calls it when the waiting object still
    // exists, then the cleanup in any case, and forgets the callback.
    void InvokeCompletionCallback();
    // With a completion callback: the cleanup only, and the callback is forgotten.
    void CancelCompletionCallback();

private:
    std::uint32_t m_RefCount;
    Mutex m_RefCountMutex;
    CompletionCallback* m_CompletionCallback;
    CleanupCallback* m_CleanupCallback;
    void* m_UserData;
    int m_WaitingObject;
};
