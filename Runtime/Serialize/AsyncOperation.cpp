/*
 * Counts references to a loading operation under a mutex and carries one callback for the object
 * waiting on it. Invoking and cancelling both end in the cleanup and clear the callback, so a
 * repeated call does nothing. The mutex covers the count alone, not the callback fields.
 */
#include "Runtime/Serialize/AsyncOperation.h"

#include "Runtime/BaseClasses/BaseObject.h"

AsyncOperation::AsyncOperation()
    : m_RefCount(1)
    , m_CompletionCallback(nullptr)
    , m_CleanupCallback(nullptr)
    , m_UserData(nullptr)
    , m_WaitingObject(0)
{
}

AsyncOperation::~AsyncOperation() {}

void AsyncOperation::Retain()
{
    Mutex::AutoLock lock(m_RefCountMutex);
    ++m_RefCount;
}

void AsyncOperation::Release()
{
    // The result is kept in a local because the lock must be gone before the delete: the mutex is
    // a member of the object being destroyed.
    bool last;
    {
        Mutex::AutoLock lock(m_RefCountMutex);
        last = --m_RefCount == 0;
    }
    if (last)
        delete this;
}

std::uint32_t AsyncOperation::GetRetainCount()
{
    Mutex::AutoLock lock(m_RefCountMutex);
    return m_RefCount;
}

void AsyncOperation::SetCompletionCallback(CompletionCallback* completion, Object* waitingObject, void* userData,
                                           CleanupCallback* cleanup)
{
    m_CompletionCallback = completion;
    // The ID is kept instead of the pointer, so a waiter destroyed in the meantime is looked up
    // rather than dereferenced.
    m_WaitingObject = waitingObject ? waitingObject->GetInstanceID() : 0;
    m_UserData = userData;
    m_CleanupCallback = cleanup;
}

void AsyncOperation::InvokeCompletionCallback()
{
    if (m_CompletionCallback == nullptr)
        return;
    if (Object* waiting = PPtr<Object>::FromInstanceID(m_WaitingObject).Dereference())
        m_CompletionCallback(waiting, m_UserData);
    CancelCompletionCallback();
}

void AsyncOperation::CancelCompletionCallback()
{
    if (m_CompletionCallback == nullptr)
        return;
    if (m_CleanupCallback != nullptr)
        m_CleanupCallback(m_UserData);
    m_CompletionCallback = nullptr;
}
