/*
 * Runs script enumerators as coroutines: a step calls MoveNext, reads Current and arranges the
 * next step according to the value yielded. A record lives by its reference count. Whatever will
 * resume it (a delayed call, a download, an operation or another coroutine) holds one reference,
 * so a step that arranges nothing lets the record end. StopAllCoroutines clears m_Behaviour, which
 * keeps a record that is still referenced from going on. A script's Coroutine object holds no
 * count but a flag, m_IsReferencedByMono, and either the last ReleaseCoroutine or
 * ReleaseCoroutineFromManaged deletes the record.
 */
#include "Runtime/Mono/Coroutine.h"

#include <atomic>
#include <cstring>

#include "Runtime/Audio/WWWDownload.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Serialize/AsyncOperation.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The coroutine starts are the behaviour's own calls; their lines name its source.
const char kBehaviourSource[] = "Runtime/Mono/MonoBehaviour";
const int kStartFailedLine = 700;

// Resumption modes: after Update of the next frame, at the end of the next
// fixed step, at the end of this frame.
const int kNextFrameMode = DelayedCallManager::kRunDynamicFrameRate | DelayedCallManager::kWaitForNextFrame;
const int kFixedStepMode = DelayedCallManager::kRunFixedFrameRate;
const int kEndOfFrameMode = DelayedCallManager::kEndOfFrame;

std::atomic<int> gLiveCoroutines(0);

const CommonScriptingClasses& Common()
{
    return GetMonoManager().GetCommonClasses();
}

void LogFromBehaviour(const std::string& message, int mode, MonoBehaviour* behaviour)
{
    LogMessageString(message, 0, kBehaviourSource, kStartFailedLine, mode, behaviour ? behaviour->GetInstanceID() : 0, 0);
}

int BehaviourInstanceID(const Coroutine* coroutine)
{
    return coroutine->m_Behaviour ? coroutine->m_Behaviour->GetInstanceID() : 0;
}

// A class that was not found matches nothing, so its branch in StepCoroutine is passed over.
bool IsInstanceOf(MonoObject* object, MonoClass* klass)
{
    return klass != nullptr && ScriptingClassIsSubclassOf(mono_object_get_class(object), klass);
}

// Mono copies the field's raw bytes into value, so T must have the managed field's size. A missing
// field gives T(), such as 0.0f or null.
template<class T>
T ReadField(MonoObject* object, const char* fieldName)
{
    T value = T();
    if (MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(object), fieldName))
        mono_field_get_value(object, field, &value);
    return value;
}

void ScheduleContinuation(Coroutine* coroutine, float delay, int mode)
{
    ++coroutine->m_RefCount;
    ScheduleDelayedCall(&ContinueCoroutine, coroutine->m_Behaviour, delay, coroutine, 0.0f, &ReleaseCoroutine, mode);
}

void DeleteCoroutine(Coroutine* coroutine)
{
    delete coroutine;
}

// Coroutines started from an enumerator have no method, so stopping by name passes them over.
bool StartedByMethodNamed(void* callUserData, void* cancelUserData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(callUserData);
    return coroutine->m_CoroutineMethod != nullptr &&
           strcmp(mono_method_get_name(coroutine->m_CoroutineMethod), static_cast<const char*>(cancelUserData)) == 0;
}

// The operation's completion: its callback's reference is released by the cleanup that follows.
void ContinueCoroutineAfterOperation(Object* behaviour, void* data)
{
    // Cleared before the step, because the step may yield an operation and set it again.
    static_cast<Coroutine*>(data)->m_WaitingOnAsyncOperation = false;
    ContinueCoroutine(behaviour, data);
}

// The operation forgets this record's callback without running its cleanup.
void DetachFromOperation(Coroutine* coroutine)
{
    // A record can hold an operation whose callback belongs to another coroutine; the flag keeps
    // that callback from being wiped.
    if (!coroutine->m_WaitingOnAsyncOperation)
        return;
    coroutine->m_WaitingOnAsyncOperation = false;
    coroutine->m_AsyncOperation->SetCompletionCallback(nullptr, nullptr, nullptr, nullptr);
}

void YieldOperation(Coroutine* coroutine, AsyncOperation* operation)
{
    if (coroutine->m_AsyncOperation != operation)
    {
        operation->Retain();
        if (coroutine->m_AsyncOperation != nullptr)
            coroutine->m_AsyncOperation->Release();
        coroutine->m_AsyncOperation = operation;
    }
    if (operation->IsDone())
    {
        ScheduleContinuation(coroutine, 0.0f, kNextFrameMode);
        return;
    }
    // An operation holds one callback. The second coroutine to yield it does not wait for it but
    // resumes in the next frame.
    if (operation->HasCompletionCallback())
    {
        LogMessage("This asynchronous operation is already being yielded from another coroutine. An asynchronous operation can only "
                   "be yielded once.",
                   0, ZORVA_SOURCE_FILE, __LINE__, kLogModeError, BehaviourInstanceID(coroutine), 0);
        ScheduleContinuation(coroutine, 0.0f, kNextFrameMode);
        return;
    }
    ++coroutine->m_RefCount;
    coroutine->m_WaitingOnAsyncOperation = true;
    operation->SetCompletionCallback(&ContinueCoroutineAfterOperation, coroutine->m_Behaviour, coroutine, &ReleaseCoroutine);
}

// What a script's Coroutine object points at once its coroutine is over
// and its record gone: a coroutine that yields it goes on at once, as it
// would for the finished record. Never freed, and not a live record.
Coroutine* FinishedRecord()
{
    static Coroutine* const record = [] {
        Coroutine* finished = new Coroutine();
        finished->m_RefCount = 0;
        finished->m_DoneRunning = true;
        --gLiveCoroutines;
        return finished;
    }();
    return record;
}

void SetManagedRecord(MonoObject* managed, Coroutine* record)
{
    if (MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(managed), "nativePtr"))
        mono_field_set_value(managed, field, &record);
}

MonoObject* NewManagedCoroutine(Coroutine* coroutine)
{
    MonoClass* klass = Common().coroutine;
    MonoObject* managed = NewScriptingObject(klass);
    // A failed allocation returns before the flag is set, so the last ReleaseCoroutine deletes the
    // record without looking for a managed object.
    if (managed == nullptr)
        return nullptr;
    coroutine->m_IsReferencedByMono = true;
    SetManagedRecord(managed, coroutine);
    // Short: it clears when the object is found unreachable, before its
    // finalizer reads the record pointer.
    coroutine->m_ManagedWeakHandle = mono_gchandle_new_weakref(managed, false);
    return managed;
}

void FreeManagedWeakHandle(Coroutine* coroutine)
{
    if (coroutine->m_ManagedWeakHandle != 0)
        mono_gchandle_free(coroutine->m_ManagedWeakHandle);
    coroutine->m_ManagedWeakHandle = 0;
}

// A finished record need not wait for the collector to finalize its
// managed object, which a stale word on a conservatively scanned stack can
// keep alive to the end of the process: while the object is still
// reachable it is pointed at the finished stand-in and the record goes now.
// Once it is unreachable its finalizer may already hold the record's
// pointer, and the finalizer's release frees the record as before.
bool DetachFinishedRecordFromManaged(Coroutine* coroutine)
{
    // The handle's target is read once and kept on the stack, so the object stays reachable while
    // its pointer is changed.
    MonoObject* volatile managed =
        coroutine->m_ManagedWeakHandle != 0 ? mono_gchandle_get_target(coroutine->m_ManagedWeakHandle) : nullptr;
    if (managed == nullptr)
        return false;
    // Redirected first: once this returns true the caller deletes the record, and the managed
    // object must no longer point at it.
    SetManagedRecord(managed, FinishedRecord());
    FreeManagedWeakHandle(coroutine);
    coroutine->m_IsReferencedByMono = false;
    return true;
}
}

// The count starts at 1 for the creator; CreateCoroutine gives that reference back after the first
// step.
Coroutine::Coroutine()
    : m_CoroutineEnumerator(nullptr)
    , m_CoroutineEnumeratorGCHandle(0)
    , m_CoroutineMethod(nullptr)
    , m_MoveNext(nullptr)
    , m_Current(nullptr)
    , m_Behaviour(nullptr)
    , m_RefCount(1)
    , m_IsReferencedByMono(false)
    , m_ManagedWeakHandle(0)
    , m_DoneRunning(false)
    , m_ContinueWhenFinished(nullptr)
    , m_WaitingFor(nullptr)
    , m_AsyncOperation(nullptr)
    , m_WaitingOnAsyncOperation(false)
    , m_CoroutineListNode(this)
{
    ++gLiveCoroutines;
}

Coroutine::~Coroutine()
{
    --gLiveCoroutines;
}

int GetLiveCoroutineCount()
{
    return gLiveCoroutines.load();
}

// ---------------------------------------------------------------- starting

Coroutine* MonoBehaviour::CreateCoroutine(MonoObject* returnedObject, MonoMethod* producingMethod)
{
    if (producingMethod != nullptr)
    {
        // A method must be declared to return exactly IEnumerator; with another return type
        // nothing is started and nothing is logged here.
        MonoType* returnType = mono_signature_get_return_type(mono_method_signature(producingMethod));
        if (mono_class_from_mono_type(returnType) != Common().iEnumerator)
            return nullptr;
    }

    MonoClass* klass = mono_object_get_class(returnedObject);
    MonoMethod* moveNext = FindMethodByName(klass, "MoveNext", false);
    // Found by suffix, because an explicit interface implementation carries the interface's name
    // in front, as in System.Collections.IEnumerator.get_Current.
    MonoMethod* current = FindMethodByNameSuffix(klass, "get_Current");
    if (moveNext == nullptr || current == nullptr)
    {
        if (producingMethod != nullptr)
            LogMessageString(FormatString("Coroutine '%s' couldn't be started!", mono_method_get_name(producingMethod)), 0,
                             ZORVA_SOURCE_FILE, __LINE__, kLogModeLog, GetInstanceID(), 0);
        else
            LogFromBehaviour("Coroutine couldn't be started!", kLogModeLog, this);
        return nullptr;
    }

    Coroutine* coroutine = new Coroutine();
    coroutine->m_CoroutineEnumerator = returnedObject;
    // The record is native memory, so this handle is what holds the enumerator alive between
    // steps.
    coroutine->m_CoroutineEnumeratorGCHandle = NewScriptingGCHandle(returnedObject, true);
    coroutine->m_CoroutineMethod = producingMethod;
    coroutine->m_MoveNext = moveNext;
    coroutine->m_Current = current;
    coroutine->m_Behaviour = this;

    // Listed before the first step, so that a StopAllCoroutines called from that step finds it.
    m_ActiveCoroutines.PushBack(coroutine->m_CoroutineListNode);
    // The script runs up to its first yield right here, before the start call returns.
    StepCoroutine(coroutine);

    // Read before the release, which may delete the record. After a first yield of null the count
    // is 2, creator and delayed call, so the record survives; a coroutine that finished at once
    // still has 1, and null is returned.
    const bool survives = coroutine->m_RefCount > 1;
    ReleaseCoroutine(coroutine);
    return survives ? coroutine : nullptr;
}

Coroutine* MonoBehaviour::StartCoroutineByName(const char* name, MonoObject* argument)
{
    if (!IsActive())
    {
        LogFromBehaviour(FormatString("Coroutine '%s' couldn't be started because the the game object '%s' is inactive!", name, GetName()),
                         kLogModeError, this);
        return nullptr;
    }
    MonoMethod* method = FindMethod(name);
    if (method == nullptr)
    {
        LogFromBehaviour(FormatString("Coroutine '%s' couldn't be started!", name), kLogModeError, this);
        return nullptr;
    }
    return CallMethodWithOptionalArgument(method, nullptr, argument);
}

MonoObject* MonoBehaviour::StartCoroutineManaged(const char* name, MonoObject* argument)
{
    Coroutine* coroutine = StartCoroutineByName(name, argument);
    return coroutine ? NewManagedCoroutine(coroutine) : nullptr;
}

MonoObject* MonoBehaviour::StartCoroutineFromEnumerator(MonoObject* enumerator)
{
    // A script may pass null; it starts nothing.
    if (enumerator == nullptr)
    {
        LogFromBehaviour("Coroutine couldn't be started!", kLogModeLog, this);
        return nullptr;
    }
    if (!IsActive())
    {
        LogFromBehaviour(FormatString("Coroutine couldn't be started because the the game object '%s' is inactive!", GetName()),
                         kLogModeError, this);
        return nullptr;
    }
    Coroutine* coroutine = CreateCoroutine(enumerator, nullptr);
    return coroutine ? NewManagedCoroutine(coroutine) : nullptr;
}

// ---------------------------------------------------------------- stopping

void MonoBehaviour::StopCoroutine(const char* name)
{
    GetDelayedCallManager().CancelCallDelayed(this, &ContinueCoroutine, &StartedByMethodNamed, const_cast<char*>(name));
    WWW::CancelCallWhenDone(this, &StartedByMethodNamed, const_cast<char*>(name));
}

void MonoBehaviour::StopAllCoroutines()
{
    if (m_ActiveCoroutines.empty())
        return;
    // Pending calls are cancelled first; a record whose last reference goes here has left the list
    // before the loop below runs.
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->CancelCallDelayedEither(this, &ContinueCoroutine, &ContinueCoroutine);
    // Coroutines waiting for a download stop waiting.
    WWW::CancelCallWhenDone(this, nullptr, nullptr);
    while (!m_ActiveCoroutines.empty())
    {
        // Left in the list are records that something else still references, such as one waiting
        // for a coroutine or the one whose MoveNext is making this call.
        Coroutine* coroutine = static_cast<ListNode<Coroutine>*>(m_ActiveCoroutines.First())->GetData();
        // Unlinked before any release, so the loop advances even when the record lives on.
        coroutine->m_CoroutineListNode.RemoveFromList();
        // A step in progress reads this after MoveNext and arranges nothing more.
        coroutine->m_Behaviour = nullptr;
        if (Coroutine* waitingFor = coroutine->m_WaitingFor)
        {
            // Cut on both sides before the release, so that neither record keeps a pointer to the
            // other. The reference given back is the one StepCoroutine took for the wait.
            waitingFor->m_ContinueWhenFinished = nullptr;
            coroutine->m_WaitingFor = nullptr;
            ReleaseCoroutine(coroutine);
        }
        else if (coroutine->m_WaitingOnAsyncOperation)
        {
            // The operation will not call back: the reference its callback held goes now.
            DetachFromOperation(coroutine);
            ReleaseCoroutine(coroutine);
        }
    }
}

// ---------------------------------------------------------------- stepping

void StepCoroutine(Coroutine* coroutine)
{
    // Held across MoveNext, because the script may stop this very coroutine and so drop the
    // references that keep it.
    ++coroutine->m_RefCount;
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(coroutine->m_MoveNext, coroutine->m_CoroutineEnumerator, nullptr, &exception);
    const bool keepGoing = exception == nullptr && result != nullptr && *static_cast<MonoBoolean*>(mono_object_unbox(result)) != 0;

    // Stopped while MoveNext ran: the temporary reference was the last one.
    if (coroutine->m_RefCount == 1)
    {
        if (exception != nullptr)
            LogScriptingException(exception, 0, "");
        ReleaseCoroutine(coroutine);
        return;
    }
    ReleaseCoroutine(coroutine);

    if (exception != nullptr)
    {
        // Nothing is arranged after an exception, so the coroutine ends. One waiting for it is not
        // stepped; ReleaseCoroutine only gives back its reference.
        LogScriptingException(exception, BehaviourInstanceID(coroutine), "");
        return;
    }

    if (!keepGoing)
    {
        if (Coroutine* waiter = coroutine->m_ContinueWhenFinished)
        {
            // Both links go before the waiter is stepped, since its step may start waiting for
            // another coroutine and set m_WaitingFor anew. The release afterwards returns the
            // reference taken when the wait began.
            waiter->m_WaitingFor = nullptr;
            coroutine->m_ContinueWhenFinished = nullptr;
            if (waiter->m_Behaviour != nullptr)
                StepCoroutine(waiter);
            ReleaseCoroutine(waiter);
        }
        return;
    }

    // Null when MoveNext stopped the behaviour's coroutines while another reference kept the
    // record.
    MonoBehaviour* behaviour = coroutine->m_Behaviour;
    if (behaviour == nullptr)
        return;

    MonoObject* current = mono_runtime_invoke(coroutine->m_Current, coroutine->m_CoroutineEnumerator, nullptr, &exception);
    if (exception != nullptr)
    {
        LogScriptingException(exception, behaviour->GetInstanceID(), "");
        return;
    }

    // From here a path that goes on either takes one reference for whatever resumes the coroutine
    // or steps it directly.
    const CommonScriptingClasses& common = Common();
    if (current == nullptr)
    {
        ScheduleContinuation(coroutine, 0.0f, kNextFrameMode);
    }
    else if (IsInstanceOf(current, common.waitForSeconds))
    {
        // The next-frame mode applies to the delay too, so a wait of 0 seconds still skips the
        // rest of this frame.
        ScheduleContinuation(coroutine, ReadField<float>(current, "delaySeconds"), kNextFrameMode);
    }
    else if (IsInstanceOf(current, common.waitForFixedUpdate))
    {
        ScheduleContinuation(coroutine, 0.0f, kFixedStepMode);
    }
    else if (IsInstanceOf(current, common.waitForEndOfFrame))
    {
        ScheduleContinuation(coroutine, 0.0f, kEndOfFrameMode);
    }
    else if (IsInstanceOf(current, common.coroutine) && ReadField<Coroutine*>(current, "nativePtr") != nullptr)
    {
        Coroutine* other = ReadField<Coroutine*>(current, "nativePtr");
        if (other->m_DoneRunning)
        {
            // No frame passes: the next step nests inside this one.
            StepCoroutine(coroutine);
        }
        else if (other->m_ContinueWhenFinished == nullptr)
        {
            // One waiter fits in m_ContinueWhenFinished. The waiting record is referenced here and
            // stepped when the other's MoveNext returns false.
            other->m_ContinueWhenFinished = coroutine;
            coroutine->m_WaitingFor = other;
            ++coroutine->m_RefCount;
        }
        else
        {
            // A second waiter takes no reference and so is not resumed.
            LogMessage("Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can wait for another coroutine!",
                       0, ZORVA_SOURCE_FILE, __LINE__, kLogModeLog, behaviour->GetInstanceID(), 0);
        }
    }
    else if (IsInstanceOf(current, common.asyncOperation) && ScriptingToAsyncOperation(current) != nullptr)
    {
        YieldOperation(coroutine, ScriptingToAsyncOperation(current));
    }
    else if (IsInstanceOf(current, common.www) && ScriptingObjectFirstField(current) != nullptr)
    {
        // Resumed after the Update pass of the frame in which it is seen done.
        ++coroutine->m_RefCount;
        WWW::CallWhenDone(static_cast<WWW*>(ScriptingObjectFirstField(current)), &ContinueCoroutine, behaviour, coroutine,
                          &ReleaseCoroutine);
    }
    else
    {
        // Any other value resumes in the next frame.
        ScheduleContinuation(coroutine, 0.0f, kNextFrameMode);
    }
}

void ContinueCoroutine(Object* behaviour, void* data)
{
    Coroutine* coroutine = static_cast<Coroutine*>(data);
    // A call that arrives after the coroutines were stopped finds m_Behaviour null and is refused.
    if (coroutine->m_Behaviour != behaviour)
    {
        ErrorString("Coroutine continue failure");
        return;
    }
    StepCoroutine(coroutine);
}

void ReleaseCoroutine(void* data)
{
    Coroutine* coroutine = static_cast<Coroutine*>(data);
    if (--coroutine->m_RefCount > 0)
        return;

    // Set for scripts that still hold the Coroutine object: yielding it now continues at once.
    coroutine->m_DoneRunning = true;
    if (Coroutine* waiter = coroutine->m_ContinueWhenFinished)
    {
        // The links are cut before the waiter is released, because that release may delete it and
        // would otherwise follow m_WaitingFor back into this record.
        coroutine->m_ContinueWhenFinished = nullptr;
        waiter->m_WaitingFor = nullptr;
        ReleaseCoroutine(waiter);
    }
    if (Coroutine* waitingFor = coroutine->m_WaitingFor)
    {
        waitingFor->m_ContinueWhenFinished = nullptr;
        coroutine->m_WaitingFor = nullptr;
    }
    coroutine->m_CoroutineListNode.RemoveFromList();
    if (AsyncOperation* operation = coroutine->m_AsyncOperation)
    {
        // Detached while m_AsyncOperation is still set, and before the release, which may destroy
        // the operation.
        DetachFromOperation(coroutine);
        coroutine->m_AsyncOperation = nullptr;
        operation->Release();
    }
    if (coroutine->m_CoroutineEnumeratorGCHandle != 0)
    {
        FreeScriptingGCHandle(coroutine->m_CoroutineEnumeratorGCHandle);
        coroutine->m_CoroutineEnumeratorGCHandle = 0;
        coroutine->m_CoroutineEnumerator = nullptr;
    }
    // Deleted now unless a managed object exists that can no longer be redirected; then the record
    // waits, with a count of 0, for ReleaseCoroutineFromManaged.
    if (!coroutine->m_IsReferencedByMono || DetachFinishedRecordFromManaged(coroutine))
        DeleteCoroutine(coroutine);
}

// Ends the managed object's hold on the record. With references left only the flag is cleared, and
// the last ReleaseCoroutine deletes the record; with a count of 0 the record was waiting for this
// call and is deleted here.
void ReleaseCoroutineFromManaged(void* data)
{
    Coroutine* coroutine = static_cast<Coroutine*>(data);
    if (coroutine == nullptr || coroutine == FinishedRecord() || !coroutine->m_IsReferencedByMono)
        return;
    FreeManagedWeakHandle(coroutine);
    if (coroutine->m_RefCount != 0)
    {
        coroutine->m_IsReferencedByMono = false;
        return;
    }
    if (coroutine->m_CoroutineListNode.IsInList())
    {
        ErrorString("coroutine->m_Node.is_attached()");
        coroutine->m_CoroutineListNode.RemoveFromList();
    }
    DeleteCoroutine(coroutine);
}
