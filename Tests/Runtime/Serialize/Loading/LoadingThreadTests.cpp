/*
 * Runs the preload manager and the persistent manager with real second threads and checks what the
 * main thread may see at each moment. Objects read off the main thread wait in a pending list and
 * enter the instance ID map when the main thread integrates them, while the reading thread sits in
 * WaitUntilIntegrated. Small operations record what was performed, and semaphores or the asset's
 * read gate hold the threads at the point under test. Operations are queued first, then Update or
 * PumpUntilDone drives them, and the test finally releases its own reference. The remaining tests
 * cover queue order, locking, callbacks, shutdown and how the loading thread is started.
 */
#include <atomic>
#include <limits>
#include <thread>

#include "Tests/Runtime/Serialize/Loading/LoadingTestSupport.h"

#include "Runtime/BaseClasses/ScriptingInterface.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/Support/LogCapture.h"

namespace
{
const char* const kAssetsPath = "threaded.assets";

// Gives each asset a value equal to its local ID, so a test can tell which one it got back. Write
// destroys the run-time originals, so whatever is found under the file's IDs later was read from
// disk.
void WriteAssets(int count)
{
    FixtureFile file;
    for (int i = 1; i <= count; ++i)
        file.Add<LoadingTestAsset>(i, "Asset").m_Value = i;
    file.Write(kAssetsPath);
}

// Reads a whole file on the loading thread, lets the test look at the
// result before the main thread may integrate, then waits for integration.
class ReadFileOperation : public PreloadManagerOperation
{
public:
    // Signals `read` before WaitUntilIntegrated. The test waits for `read` before it integrates,
    // so with the two swapped each thread would wait for the other.
    void Perform() override
    {
        go.WaitForSignal();
        PersistentManager& pm = GetPersistentManager();
        std::vector<int> localIDs;
        pm.LoadFileObjectsThreaded(kAssetsPath, localIDs, instanceIDs, -1, false);
        for (int id : instanceIDs)
        {
            // The map is shared with the main thread, so a lookup from the loading thread holds
            // its lock.
            Object::AutoLockInstanceIDMap lock;
            if (Object::FindInstanceInMemory(id) != nullptr)
                visibleBeforeIntegration = true;
        }
        read.Signal();
        pm.WaitUntilIntegrated();
    }
    // Perform leaves the operation unfinished; SetDone is called here, so PumpUntilDone cannot
    // return before the main-thread step has run.
    void IntegrateMainThread() override { integratedOnMainThread = IsMainThread(); SetDone(); }
    bool HasIntegrateMainThread() override { return true; }

    // Written by the loading thread before it signals `read`; the test may look at this and the
    // visibility flag once it has waited for that signal.
    std::vector<int> instanceIDs;
    bool visibleBeforeIntegration = false;
    bool integratedOnMainThread = false;
    Semaphore go;
    Semaphore read;
};

// Records the order in which operations are performed.
class RecordingOperation : public PreloadManagerOperation
{
public:
    // Keeps references to the list and the mutex, so both must outlive the operation. The tests
    // pass the fixture's members, which last until after TearDown has destroyed the preload
    // manager.
    RecordingOperation(std::vector<int>& order, Mutex& mutex, int tag) : m_Order(order), m_Mutex(mutex), m_Tag(tag) {}
    void Perform() override
    {
        Mutex::AutoLock lock(m_Mutex);
        m_Order.push_back(m_Tag);
        // Comes after the push, so a test that has seen the operation done finds its tag in the
        // list.
        SetDone();
    }

private:
    std::vector<int>& m_Order;
    Mutex& m_Mutex;
    int m_Tag;
};

// Takes the perform lock inside its main-thread integration, as unloading a
// bundle refused there does.
class LockingIntegrationOperation : public PreloadManagerOperation
{
public:
    void Perform() override {}
    // The loading thread is parked with the perform lock until this integration is over, so a
    // plain lock here would wait forever. Locking twice also checks that the calls nest, with one
    // unlock for each lock.
    void IntegrateMainThread() override
    {
        GetPreloadManager().LockPerformMutex();
        GetPreloadManager().LockPerformMutex();
        GetPreloadManager().UnlockPerformMutex();
        GetPreloadManager().UnlockPerformMutex();
        SetDone();
    }
    bool HasIntegrateMainThread() override { return true; }
};

// Reporting itself as blocking makes UpdateForFrame see the operation through in a single call
// instead of leaving it to later frames.
class BlockingOperation : public RecordingOperation
{
public:
    using RecordingOperation::RecordingOperation;
    bool IsBlocking() override { return true; }
};

// Handed to the callbacks as their user data. Completions and cleanups are kept apart because a
// cleanup is also due when no completion is delivered.
struct CallbackLog
{
    std::vector<int> completions;
    int cleanups = 0;
};

void RecordCompletion(Object* waiting, void* userData)
{
    static_cast<CallbackLog*>(userData)->completions.push_back(waiting->GetInstanceID());
}

void RecordCleanup(void* userData)
{
    ++static_cast<CallbackLog*>(userData)->cleanups;
}

// Takes the place of pthread_create, which reports failure through a non-zero return value.
int FailCreate(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)
{
    return 11;
}
// Fills both outputs and returns 0 for success, as do the other entries of the failing table, so
// that thread creation is the one step that goes wrong.
int GetSchedParam(pthread_t, int* policy, sched_param* param)
{
    *policy = SCHED_OTHER;
    param->sched_priority = 0;
    return 0;
}
int SetSchedParam(pthread_t, int, const sched_param*) { return 0; }
int PriorityZero(int) { return 0; }

class LoadingThreadTest : public LoadingTest
{
protected:
    // What the recording operations and callbacks of a test saw.
    std::vector<int> order;
    Mutex mutex;
    CallbackLog log;
};
}

TEST_F(LoadingThreadTest, ObjectsReadOnTheLoadingThreadEnterTheMapOneSliceAtATimeOnTheMainThread)
{
    WriteAssets(6);
    PersistentManager& pm = GetPersistentManager();
    ReadFileOperation* operation = new ReadFileOperation();
    GetPreloadManager().AddToQueue(operation);
    GetPreloadManager().Update();  // starts the loading thread
    operation->go.Signal();
    operation->read.WaitForSignal();
    EXPECT_FALSE(operation->visibleBeforeIntegration);
    ASSERT_EQ(6u, operation->instanceIDs.size());
    EXPECT_EQ(operation->instanceIDs, pm.GetPendingIntegrationIDs());
    // The object counts as available while it is still pending and absent from the map.
    EXPECT_TRUE(pm.IsPersistentObjectAvailable(operation->instanceIDs[0]));

    // A zero budget integrates one entry per call, in list order.
    size_t pending = 6;
    while (pending > 0)
    {
        pm.IntegrateThreadedObjects(0.0f);
        const size_t now = pm.GetPendingIntegrationIDs().size();
        // A call may integrate nothing: `read` is signalled just before the loading thread enters
        // WaitUntilIntegrated, so the first calls can come before integration is allowed.
        ASSERT_TRUE(now == pending || now == pending - 1);
        if (now < pending)
        {
            // With 6 pending and 5 left after the call, index 6 - 6 = 0 is the object just
            // integrated and index 6 - 5 = 1 is the next one, which must still be missing.
            LoadingTestAsset* integrated =
                static_cast<LoadingTestAsset*>(Object::FindInstanceInMemory(operation->instanceIDs[6 - pending]));
            ASSERT_NE(nullptr, integrated);
            EXPECT_EQ(std::vector<int>({ 3 }), integrated->postLoadModes);
            EXPECT_FALSE(integrated->postLoadOffMainThread);
            // After the last entry `now` is 0 and the index 6 - 0 would lie past the end of the
            // list.
            if (now > 0)
            {
                EXPECT_EQ(nullptr, Object::FindInstanceInMemory(operation->instanceIDs[6 - now]));
            }
        }
        pending = now;
    }

    PumpUntilDone(*operation);
    EXPECT_TRUE(operation->integratedOnMainThread);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(i + 1, static_cast<LoadingTestAsset*>(Object::FindInstanceInMemory(operation->instanceIDs[i]))->m_Value);
    operation->Release();
}

TEST_F(LoadingThreadTest, IntegrationStallsAtAnEntryStillBeingRead)
{
    const float kNoBudget = std::numeric_limits<float>::infinity();
    WriteAssets(2);
    PersistentManager& pm = GetPersistentManager();
    const int first = pm.PathAndLocalIDToInstanceID(kAssetsPath, 1);
    const int second = pm.PathAndLocalIDToInstanceID(kAssetsPath, 2);

    // The waiter's stay in WaitUntilIntegrated is what makes integration allowed; the main thread
    // polls for that below.
    std::thread waiter([&] {
        pm.ReadObject(first);
        pm.WaitUntilIntegrated();
    });
    while (!pm.IsIntegrationAllowed())
        Thread::Sleep(0.001);
    // Armed only after the first object has been read. Armed earlier, the gate would catch the
    // waiter's own read and the loop above would never end.
    LoadingTestAsset::ArmReadGate(true);
    std::thread reader([&] { pm.ReadObject(second); });
    LoadingTestAsset::ReadGateReached().WaitForSignal();

    {
        LogCapture capture;
        // No time budget: the stall, not the clock, must end the pass.
        pm.IntegrateThreadedObjects(kNoBudget);
        EXPECT_NE(nullptr, Object::FindInstanceInMemory(first));
        EXPECT_EQ(nullptr, Object::FindInstanceInMemory(second));
        ASSERT_EQ(1u, capture.Count());
        EXPECT_EQ("Stalling Integration because ThreadAwake for object is not completed", capture.Entries()[0].message);
        EXPECT_EQ(PersistentManager::kStallingIntegrationLine, capture.Entries()[0].line);
    }

    LoadingTestAsset::ReadGateRelease().Signal();
    reader.join();
    // Has to finish before the waiter is joined, because the waiter returns only when nothing is
    // left to integrate. The reader is joined first, so the second entry is complete by now and no
    // longer stalls the pass.
    while (pm.HasPendingIntegration())
        pm.IntegrateThreadedObjects(kNoBudget);
    waiter.join();
    EXPECT_NE(nullptr, Object::FindInstanceInMemory(second));
}

TEST_F(LoadingThreadTest, AMainThreadDereferenceIntegratesAPendingObjectAtOnce)
{
    WriteAssets(1);
    PersistentManager& pm = GetPersistentManager();
    const int id = pm.PathAndLocalIDToInstanceID(kAssetsPath, 1);
    Object* read = nullptr;
    // Off the main thread the call hands back the object it read, although the map does not know
    // it yet.
    std::thread loader([&] { read = Object::FindOrLoadObject(id); });
    loader.join();
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(nullptr, Object::FindInstanceInMemory(id));
    EXPECT_FALSE(pm.IsPersistentObjectAvailable(id + 2));

    // The dereference must give the very object the loader read, integrated on the spot, and not a
    // second copy from the file.
    LoadingTestAsset* loaded = PPtr<LoadingTestAsset>::FromInstanceID(id).Dereference();
    EXPECT_EQ(read, loaded);
    EXPECT_EQ(std::vector<int>({ 3 }), loaded->postLoadModes);
    EXPECT_FALSE(pm.HasPendingIntegration());
}

TEST_F(LoadingThreadTest, AnObjectReadThroughAReferenceWhileItsFileIsReadIsReadOnce)
{
    // The first asset's read reaches the second before the file's turn
    // comes to it; the second is then not read again over the first copy.
    {
        FixtureFile file;
        LoadingTestAsset& first = file.Add<LoadingTestAsset>(1, "First");
        LoadingTestAsset& second = file.Add<LoadingTestAsset>(2, "Second");
        second.m_Value = 2;
        first.m_References.push_back(PPtr<Object>(&second));
        file.Write(kAssetsPath);
    }
    PersistentManager& pm = GetPersistentManager();
    LoadingTestAsset::dereferenceWhileReading = true;
    LoadingTestAsset::dereferenced.clear();
    std::vector<int> localIDs;
    std::vector<int> instanceIDs;
    // Both ways of allocating the objects have to recognise one that was already read through a
    // reference.
    for (bool preallocate : { true, false })
    {
        SCOPED_TRACE(preallocate ? "one stretch of IDs" : "object by object");
        ASSERT_EQ(0, pm.LoadFileObjectsThreaded(kAssetsPath, localIDs, instanceIDs, -1, preallocate));
        pm.IntegrateAllThreadedObjects();
        ASSERT_EQ(2u, instanceIDs.size());
        // Only the first asset holds a reference, so one entry is expected for each pass.
        ASSERT_EQ(1u, LoadingTestAsset::dereferenced.size());
        Object* second = Object::FindInstanceInMemory(instanceIDs[1]);
        ASSERT_NE(nullptr, second);
        EXPECT_EQ(second, LoadingTestAsset::dereferenced[0]);
        EXPECT_EQ(2, CountLoaded(kLoadingTestAssetClassID));
        // Here the file is read on the main thread, so the referenced object gets post-load mode
        // 1, where the objects integrated from another thread get 3. A single entry shows that it
        // was post-loaded once.
        EXPECT_EQ(std::vector<int>({ 1 }), static_cast<LoadingTestAsset*>(second)->postLoadModes);
        LoadingTestAsset::dereferenced.clear();
        // The second pass must read the file anew, so nothing of the first may stay loaded.
        for (int id : instanceIDs)
            DestroySingleObject(Object::FindInstanceInMemory(id));
    }
    // The flag is static and would change how assets are read in the tests that follow.
    LoadingTestAsset::dereferenceWhileReading = false;
}

TEST_F(LoadingThreadTest, ABehaviourReadOnTheLoadingThreadBindsToALaterScriptOfItsFileOnlyWhenIntegrated)
{
    // The behaviour comes first in its file, its script after it.
    {
        FixtureFile file;
        MonoBehaviour& behaviour = file.Add<MonoBehaviour>(1, "Behaviour");
        MonoScript& script = file.Add<MonoScript>(2, "Script");
        script.SetClassIdentity("LaterScript", "", "Game.dll", false);
        LogCapture quiet;
        behaviour.SetScript(PPtr<MonoScript>(&script));
        file.Write(kAssetsPath);
    }
    PersistentManager& pm = GetPersistentManager();
    for (bool preallocate : { true, false })
    {
        SCOPED_TRACE(preallocate ? "one stretch of IDs" : "object by object");
        std::vector<int> localIDs;
        std::vector<int> instanceIDs;
        // Starts as true because a failed ASSERT inside the lambda leaves only the lambda; the
        // check after the join then fails too instead of passing on a value nobody set.
        bool visibleBeforeIntegration = true;
        std::thread loader([&] {
            ASSERT_EQ(0, pm.LoadFileObjectsThreaded(kAssetsPath, localIDs, instanceIDs, -1, preallocate));
            Object::AutoLockInstanceIDMap lock;
            visibleBeforeIntegration = Object::FindInstanceInMemory(instanceIDs[0]) != nullptr ||
                                       Object::FindInstanceInMemory(instanceIDs[1]) != nullptr;
        });
        loader.join();
        ASSERT_EQ(2u, instanceIDs.size());
        // The loading thread reached the script through the behaviour's
        // reference as a threaded read: nothing entered the map off the main
        // thread, and each object waits for integration once.
        EXPECT_FALSE(visibleBeforeIntegration);
        EXPECT_EQ(instanceIDs, pm.GetPendingIntegrationIDs());

        LogCapture log;
        pm.IntegrateAllThreadedObjects();
        MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(Object::FindInstanceInMemory(instanceIDs[0]));
        MonoScript* script = dynamic_cast<MonoScript*>(Object::FindInstanceInMemory(instanceIDs[1]));
        ASSERT_NE(nullptr, behaviour);
        ASSERT_NE(nullptr, script);
        EXPECT_FALSE(behaviour->IsWaitingToBind());
        EXPECT_EQ(script, behaviour->GetScript().Dereference());
        // No script runtime here: the script has no class and the behaviour no instance.
        EXPECT_EQ(nullptr, behaviour->GetInstance());
        // One behaviour and one script; a copy read a second time and registered would raise the
        // sum to 3.
        EXPECT_EQ(2, CountLoaded(ClassID(MonoBehaviour)) + CountLoaded(ClassID(MonoScript)));
        for (int id : instanceIDs)
            DestroySingleObject(Object::FindInstanceInMemory(id));
    }
}

TEST_F(LoadingThreadTest, IntegratingEverythingRunsThePostLoadsOnceInInstanceIDOrder)
{
    WriteAssets(3);
    PersistentManager& pm = GetPersistentManager();
    std::vector<int> ids;
    // The IDs are collected for local IDs 3, 2, 1, so a pending list in file order would not equal
    // `ids`.
    for (int local = 3; local >= 1; --local)
        ids.push_back(pm.PathAndLocalIDToInstanceID(kAssetsPath, local));
    std::thread loader([&] { pm.LoadInstanceIDsThreaded(ids); });
    loader.join();
    EXPECT_EQ(ids, pm.GetPendingIntegrationIDs());
    pm.IntegrateAllThreadedObjects();
    EXPECT_FALSE(pm.HasPendingIntegration());
    for (int id : ids)
        EXPECT_EQ(std::vector<int>({ 3 }), static_cast<LoadingTestAsset*>(Object::FindInstanceInMemory(id))->postLoadModes);
}

TEST_F(LoadingThreadTest, OperationsRunByPriorityThenInQueueOrder)
{
    PreloadManager& preload = GetPreloadManager();
    std::vector<PreloadManagerOperation*> operations;
    // Tags 1 and 2 share the highest priority, 5, and keep their queue order; tag 3 follows with 2
    // and tag 0 with 0, which gives 1, 2, 3, 0. All four are queued before the first pump, since
    // an earlier start could let tag 0 run first.
    const int priorities[] = { 0, 5, 5, 2 };
    for (int i = 0; i < 4; ++i)
    {
        operations.push_back(new RecordingOperation(order, mutex, i));
        operations.back()->SetPriority(priorities[i]);
        preload.AddToQueue(operations.back());
    }
    for (PreloadManagerOperation* operation : operations)
        PumpUntilDone(*operation);
    EXPECT_EQ(std::vector<int>({ 1, 2, 3, 0 }), order);
    for (PreloadManagerOperation* operation : operations)
    {
        // The manager has dropped its reference, so the one left belongs to the test and Release
        // gives it up.
        EXPECT_EQ(1u, operation->GetRetainCount());
        operation->Release();
    }
}

TEST_F(LoadingThreadTest, AnIntegrationTakesThePerformLockTheParkedLoadingThreadHolds)
{
    PreloadManager& preload = GetPreloadManager();
    LockingIntegrationOperation* locking = new LockingIntegrationOperation();
    preload.AddToQueue(locking);
    PumpUntilDone(*locking);
    locking->Release();

    // Afterwards the main thread's lock is a real one again: nothing is
    // performed while it is held.
    preload.LockPerformMutex();
    RecordingOperation* recording = new RecordingOperation(order, mutex, 1);
    preload.AddToQueue(recording);
    // That nothing happens can only be shown by waiting: twenty updates with a pause give the
    // loading thread time to perform the operation if the lock did not hold it back.
    for (int i = 0; i < 20; ++i)
    {
        preload.Update();
        Thread::Sleep(0.001);
    }
    EXPECT_FALSE(recording->IsDone());
    preload.UnlockPerformMutex();
    PumpUntilDone(*recording);
    EXPECT_EQ(std::vector<int>({ 1 }), order);
    recording->Release();
}

TEST_F(LoadingThreadTest, BlockingOperationsAreFinishedWithinOneFrame)
{
    BlockingOperation* operation = new BlockingOperation(order, mutex, 1);
    GetPreloadManager().AddToQueue(operation);
    // One call and no pumping afterwards, so the operation must be done when it returns.
    GetPreloadManager().UpdateForFrame();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_FALSE(GetPreloadManager().IsBusy());
    operation->Release();
}

TEST_F(LoadingThreadTest, ShutdownReleasesQueuedOperationsWithoutPerformingThem)
{
    // The waiting object stays alive, so a missing completion is due to the shutdown and not to a
    // lost receiver. Update is not called, so both operations are still queued when Shutdown
    // comes. Only `a` has callbacks, hence one cleanup.
    LoadingTestAsset* waiting = Object::Produce<LoadingTestAsset>();
    RecordingOperation* a = new RecordingOperation(order, mutex, 1);
    RecordingOperation* b = new RecordingOperation(order, mutex, 2);
    a->SetCompletionCallback(&RecordCompletion, waiting, &log, &RecordCleanup);
    GetPreloadManager().AddToQueue(a);
    GetPreloadManager().AddToQueue(b);
    GetPreloadManager().Shutdown();
    EXPECT_TRUE(order.empty());
    EXPECT_TRUE(log.completions.empty());
    EXPECT_EQ(1, log.cleanups);
    EXPECT_EQ(1u, a->GetRetainCount());
    EXPECT_EQ(1u, b->GetRetainCount());
    EXPECT_EQ(0, GetPreloadManager().GetQueuedCount());
    a->Release();
    b->Release();
}

TEST_F(LoadingThreadTest, BeforeTheScriptAssembliesChangeTheQueueIsFinishedAndTheLoadingThreadStops)
{
    RecordingOperation* a = new RecordingOperation(order, mutex, 1);
    RecordingOperation* b = new RecordingOperation(order, mutex, 2);
    // The preload manager answers the script runtime's question while it exists.
    GetPreloadManager().AddToQueue(a);
    GetPreloadManager().AddToQueue(b);
    ASSERT_NE(nullptr, GetAssemblyReloadHook());
    // No Update came before, so the hook itself has to get both operations performed and stop the
    // loading thread.
    GetAssemblyReloadHook()();
    EXPECT_EQ(std::vector<int>({ 1, 2 }), order);
    EXPECT_TRUE(a->IsDone());
    EXPECT_TRUE(b->IsDone());
    EXPECT_FALSE(GetPreloadManager().IsBusy());
    a->Release();
    b->Release();
    // The hook must go with the manager, or the script runtime would call into one that no longer
    // exists.
    DestroyPreloadManager();
    EXPECT_EQ(nullptr, GetAssemblyReloadHook());
}

TEST_F(LoadingThreadTest, CompletionCallbacksReachOnlyWaitingObjectsThatStillExist)
{
    LoadingTestAsset* alive = Object::Produce<LoadingTestAsset>();
    LoadingTestAsset* destroyed = Object::Produce<LoadingTestAsset>();
    RecordingOperation* a = new RecordingOperation(order, mutex, 1);
    RecordingOperation* b = new RecordingOperation(order, mutex, 2);
    a->SetCompletionCallback(&RecordCompletion, alive, &log, &RecordCleanup);
    b->SetCompletionCallback(&RecordCompletion, destroyed, &log, &RecordCleanup);
    // Destroyed before its operation is even queued. The operation still runs and its user data is
    // still cleaned up, so two cleanups stand against one completion.
    DestroySingleObject(destroyed);
    GetPreloadManager().AddToQueue(a);
    GetPreloadManager().AddToQueue(b);
    PumpUntilDone(*a);
    PumpUntilDone(*b);
    EXPECT_EQ(std::vector<int>({ alive->GetInstanceID() }), log.completions);
    EXPECT_EQ(2, log.cleanups);
    EXPECT_FALSE(a->HasCompletionCallback());
    a->Release();
    b->Release();
}

TEST_F(LoadingThreadTest, IntegrationBudgetByLoadingPriority)
{
    // Pairs of priority and milliseconds. Priorities 3 and 9 have no budget of their own and get
    // the 4 ms of priority 1.
    const std::pair<int, int> cases[] = { { 0, 2 }, { 1, 4 }, { 2, 10 }, { 3, 4 }, { 4, 50 }, { 9, 4 } };
    for (const std::pair<int, int>& c : cases)
        EXPECT_EQ(c.second, PreloadManager::IntegrationBudgetMilliseconds(c.first)) << c.first;
}

TEST_F(LoadingThreadTest, StartingTheLoadingThreadSetsBelowNormalPriority)
{
    SetBackgroundLoadingPriority(4);
    RecordingOperation* operation = new RecordingOperation(order, mutex, 1);
    GetPreloadManager().AddToQueue(operation);
    GetPreloadManager().Update();
    EXPECT_EQ(1, GetBackgroundLoadingPriority());
    // Set again once the thread runs: the change to 1 belongs to the start, so later updates must
    // leave the 4 alone.
    SetBackgroundLoadingPriority(4);
    PumpUntilDone(*operation);
    EXPECT_EQ(4, GetBackgroundLoadingPriority());
    operation->Release();
}

TEST_F(LoadingThreadTest, ALoadingThreadThatCannotStartCancelsTheQueueInsteadOfHanging)
{
    const ThreadPlatformInterface failing = { &FailCreate, &GetSchedParam, &SetSchedParam, &PriorityZero, &PriorityZero };
    LoadingTestAsset* waiting = Object::Produce<LoadingTestAsset>();
    // Blocking on purpose, since UpdateForFrame would otherwise wait for an operation that no
    // thread will ever perform.
    BlockingOperation* operation = new BlockingOperation(order, mutex, 1);
    operation->SetCompletionCallback(&RecordCompletion, waiting, &log, &RecordCleanup);
    GetPreloadManager().AddToQueue(operation);
    {
        LogCapture capture;
        SetThreadPlatformForTests(&failing);
        GetPreloadManager().UpdateForFrame();
        // Put back before the checks, so that threads started later are created normally again.
        SetThreadPlatformForTests(nullptr);
        EXPECT_TRUE(capture.Contains("The loading thread could not be started"));
    }
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(1, log.cleanups);
    EXPECT_EQ(1u, operation->GetRetainCount());
    EXPECT_FALSE(GetPreloadManager().IsBusy());
    operation->Release();
}

namespace
{
// Records which thread attached to which domain.
class RecordingLoadingScripting : public LoadingScriptingInterface
{
public:
    // Only the address matters; the test compares it with the domain the loading thread attached
    // to.
    void* GetCurrentDomain() override { return &domain; }
    void AttachCurrentThread(void* d) override
    {
        attachedDomain = d;
        attachedOnMainThread = IsMainThread();
    }
    void DetachCurrentThread() override { ++detaches; }
    void CollectGarbage() override { ++collections; }
    void ReleaseScriptInstance(Object&) override {}
    bool PrepareBehaviourForUnload(Object&) override { return true; }

    int domain = 0;
    std::atomic<void*> attachedDomain{ nullptr };
    // Starts as true so that the test also fails when no thread attaches at all. These fields are
    // atomic because the loading thread writes them and the main thread reads them.
    std::atomic<bool> attachedOnMainThread{ true };
    std::atomic<int> detaches{ 0 };
    int collections = 0;
};
}

TEST_F(LoadingThreadTest, TheLoadingThreadJoinsTheMainThreadsScriptDomain)
{
    RecordingLoadingScripting scripting;
    SetLoadingScriptingInterface(&scripting);
    UnloadUnusedAssetsOperation* operation = UnloadUnusedAssetsAsync();
    LogCapture capture;
    PumpUntilDone(*operation);
    EXPECT_FLOAT_EQ(1.0f, operation->GetProgress());
    EXPECT_EQ(&scripting.domain, scripting.attachedDomain.load());
    EXPECT_FALSE(scripting.attachedOnMainThread.load());
    EXPECT_EQ(1, scripting.collections);
    EXPECT_TRUE(capture.ConsoleText().find("unused Assets to reduce memory usage") != std::string::npos);
    // The loading thread detaches when it stops, so the count is checked after Shutdown. The
    // interface is a local object and is unset before it goes out of scope.
    GetPreloadManager().Shutdown();
    EXPECT_EQ(1, scripting.detaches.load());
    SetLoadingScriptingInterface(nullptr);
    operation->Release();
}

namespace
{
class StackSizeOperation : public PreloadManagerOperation
{
public:
    void Perform() override
    {
        pthread_attr_t attr;
        // Asks for the attributes of the running thread, which must be destroyed after use. If the
        // query fails the size stays 0 and the test fails.
        if (pthread_getattr_np(pthread_self(), &attr) == 0)
        {
            pthread_attr_getstacksize(&attr, &stackSize);
            pthread_attr_destroy(&attr);
        }
        SetDone();
    }
    size_t stackSize = 0;
};
}

TEST_F(LoadingThreadTest, TheLoadingThreadRunsOnAHalfMegabyteStack)
{
    StackSizeOperation* operation = new StackSizeOperation();
    GetPreloadManager().AddToQueue(operation);
    PumpUntilDone(*operation);
    // 512 * 1024 bytes.
    EXPECT_EQ(524288u, operation->stackSize);
    operation->Release();
}
