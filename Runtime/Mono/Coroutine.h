#pragma once
// One running coroutine: a script enumerator stepped by the engine, owned by
// the behaviour that started it and kept alive by reference counting. Every
// resumption is a delayed call of the behaviour.
#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Utilities/IntrusiveList.h"

class AsyncOperation;
class MonoBehaviour;
class Object;

struct Coroutine
{
    Coroutine();
    ~Coroutine();
    Coroutine(const Coroutine&) = delete;
    Coroutine& operator=(const Coroutine&) = delete;

    MonoObject* m_CoroutineEnumerator;
    // Pinned: keeps the enumerator alive while the record exists.
    uint32_t m_CoroutineEnumeratorGCHandle;
    // Null when the script passed the enumerator itself.
    MonoMethod* m_CoroutineMethod;
    MonoMethod* m_MoveNext;
    MonoMethod* m_Current;
    // Null once the coroutine was stopped.
    MonoBehaviour* m_Behaviour;
    int m_RefCount;
    // A managed Coroutine object points at this record, and a short weak
    // handle of it (0 once it is gone or no longer points here).
    bool m_IsReferencedByMono;
    uint32_t m_ManagedWeakHandle;
    bool m_DoneRunning;
    // The coroutine that waits for this one, and the one this one waits for.
    Coroutine* m_ContinueWhenFinished;
    Coroutine* m_WaitingFor;
    // The operation this one yielded (retained), and whether its completion
    // callback still holds a reference to this record.
    AsyncOperation* m_AsyncOperation;
    bool m_WaitingOnAsyncOperation;
    ListNode<Coroutine> m_CoroutineListNode;
};

// Runs one step: MoveNext, then the yielded value decides the resumption.
void StepCoroutine(Coroutine* coroutine);
// The continuation every scheduler is given.
void ContinueCoroutine(Object* behaviour, void* coroutine);
// Drops one reference (the clean-up every scheduler is given).
void ReleaseCoroutine(void* coroutine);
// The managed Coroutine object was finalized; runs on the main thread.
void ReleaseCoroutineFromManaged(void* coroutine);
// The number of coroutine records alive, for leak checks.
int GetLiveCoroutineCount();
