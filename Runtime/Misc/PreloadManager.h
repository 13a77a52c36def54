#pragma once
// One queue of asynchronous loading operations served by one loading
// thread. The loading thread performs an operation's slow part; the main
// thread, once per frame, integrates what was read within a time budget,
// runs finished operations' main-thread steps and their callbacks.
#include <atomic>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Serialize/AsyncOperation.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"

class PreloadManagerOperation : public AsyncOperation
{
public:
    PreloadManagerOperation() : m_Priority(0), m_Done(false), m_Progress(0.0f) {}

    bool IsDone() override { return m_Done.load(); }
    virtual float GetProgress() { return m_Progress.load(); }
    virtual int GetPriority() { return m_Priority.load(); }
    virtual void SetPriority(int priority) { m_Priority.store(priority); }
    // The loading-thread step.
    virtual void Perform() = 0;
    // The main-thread step, run while the loading thread waits.
    virtual void IntegrateMainThread() {}
    virtual bool HasIntegrateMainThread() { return false; }
    // True asks the main thread to finish the whole queue before the frame goes on.
    virtual bool IsBlocking() { return false; }

protected:
    void SetProgress(float progress) { m_Progress.store(progress); }
    void SetDone() { m_Done.store(true); }

private:
    std::atomic<int> m_Priority;
    std::atomic<bool> m_Done;
    std::atomic<float> m_Progress;
};

class PreloadLevelOperation : public PreloadManagerOperation
{
public:
    enum LoadMode
    {
        kLoadLevel = 0,
        kLoadAdditiveLevel = 1,
        kLoadMainData = 2,
        kLoadAssetBundle = 3,
        // Treated like kLoadAssetBundle; not otherwise made.
        kLoadAssetBundleAlt = 4,
    };

    // Made and queued; the caller holds the returned reference.
    static PreloadLevelOperation* Create(const std::string& levelPath, const std::string& assetsPath, int levelIndex,
                                         int loadMode, bool blocking);
    // An operation that is not queued and already done (nothing to load).
    static PreloadLevelOperation* CreateDone();

    void Perform() override;
    void IntegrateMainThread() override;
    bool HasIntegrateMainThread() override { return !m_LevelPath.empty(); }
    bool IsBlocking() override { return m_Blocking; }

    std::vector<int>& GetPreloadList() { return m_PreloadList; }
    int GetLevelIndex() const { return m_LevelIndex; }
    const std::string& GetLevelPath() const { return m_LevelPath; }
    const std::string& GetAssetsPath() const { return m_AssetsPath; }
    int GetLoadMode() const { return m_LoadMode; }
    const std::vector<int>& GetManagerIDs() const { return m_ManagerIDs; }
    const std::vector<int>& GetLevelObjectIDs() const { return m_LevelObjectIDs; }

private:
    friend class PreloadManager;
    PreloadLevelOperation() : m_LevelIndex(-1), m_LoadMode(kLoadLevel), m_Blocking(false) {}
    // The level file's local IDs to read: its managers first, then the scene.
    void SelectLevelObjects(std::vector<int>& localIDs, int& managerCount);

    std::vector<int> m_PreloadList;
    int m_LevelIndex;
    std::string m_LevelPath;
    std::string m_AssetsPath;
    int m_LoadMode;
    bool m_Blocking;
    std::vector<int> m_ManagerIDs;
    std::vector<int> m_LevelObjectIDs;
};

class UnloadUnusedAssetsOperation : public PreloadManagerOperation
{
public:
    void Perform() override {}
    void IntegrateMainThread() override;
    bool HasIntegrateMainThread() override { return true; }
};

// Queues an unload of unused assets; the caller holds the returned reference.
UnloadUnusedAssetsOperation* UnloadUnusedAssetsAsync();

class AssetBundle;

class PreloadManager : public Thread
{
public:
    PreloadManager();
    ~PreloadManager();

    // Retains the operation.
    void AddToQueue(PreloadManagerOperation* operation);
    // Reads the named asset of the bundle (its main asset for an empty name)
    // with the objects of its preload range. An asset that is missing or
    // already loaded, an empty range and a range that does not lie inside
    // the bundle's preload table give an operation that is already done.
    // The caller holds the returned reference.
    PreloadLevelOperation* LoadAssetAsync(const AssetBundle& bundle, const std::string& name);
    void Update();
    void UpdateForFrame();
    void UpdateUntilIdle();
    bool IsBusy();
    // Inside an operation's main-thread integration the loading thread holds
    // the perform mutex and waits on the integration semaphore, so it is idle
    // already: the lock is then lent to the main thread instead of waited for.
    void LockPerformMutex();
    void UnlockPerformMutex();
    void Shutdown();

    int GetQueuedCount();
    // The main thread's integration budget in milliseconds for a loading priority.
    static int IntegrationBudgetMilliseconds(int priority);

private:
    static void* LoadingThreadEntry(void* self);
    void LoadingThreadLoop();
    void StartLoadingThread();
    // Step 5 of an update: the finished operations' callbacks and releases.
    void ProcessFinished();
    void ReleaseQueuedOperations();

    Semaphore m_IntegrationSemaphore;
    Mutex m_QueueMutex;
    Mutex m_PerformMutex;
    std::vector<PreloadManagerOperation*> m_Queue;
    std::vector<PreloadManagerOperation*> m_Finished;
    PreloadManagerOperation* m_Current;
    std::atomic<PreloadManagerOperation*> m_WaitingForIntegration;
    void* m_ScriptDomain;
    // Main thread only: the integrations running and the perform locks lent
    // while they run.
    int m_IntegrationDepth;
    int m_LentPerformLocks;
    // Raised by Shutdown without joining, so the main thread can keep
    // integrating while the loading thread finishes its operation.
    std::atomic<bool> m_StopRequested;
};

PreloadManager& GetPreloadManager();
// Null when none was made yet.
PreloadManager* GetPreloadManagerPtr();
void DestroyPreloadManager();

void SetBackgroundLoadingPriority(int priority);
int GetBackgroundLoadingPriority();

// A level's shared-assets file keeps, at local ID 1, the objects to read
// before the rest of the file.
class PreloadData : public NamedObject
{
    DECLARE_OBJECT_CLASS(PreloadData, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    PreloadData(BaseAllocator* allocator, int mode) : NamedObject(allocator, mode) {}

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Assets, "m_Assets");
    }

    std::vector<PPtr<Object> > m_Assets;
};
