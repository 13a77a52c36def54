/*
 * Reads levels and assets on a loading thread and finishes them on the main thread. The loading
 * thread takes an operation from m_Queue and runs Perform under m_PerformMutex; one that needs the
 * main thread is then parked in m_WaitingForIntegration until Update has integrated it and
 * signalled. It ends in m_Finished, from which ProcessFinished calls back and releases.
 * m_QueueMutex guards m_Queue, m_Finished and m_Current. The main thread has to keep calling
 * Update, or a parked operation blocks the loading thread for good.
 */
#include "Runtime/Misc/PreloadManager.h"

#include <algorithm>

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/BaseClasses/ScriptingInterface.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Misc/PlayerLevelState.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(PreloadData, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(PreloadData)

namespace
{
const unsigned kLoadingThreadStackSize = 524288;
const int kLoadingThreadProcessor = 1;
const double kIdleQueueSleep = 0.1;
const double kShutdownPollSleep = 0.01;
const double kUntilIdleSleep = 0.02;
const double kPerformMutexPollSleep = 0.004;
const int kLevelGameManagerClassID = ClassID(LevelGameManager);
const int kGlobalGameManagerClassID = ClassID(GlobalGameManager);
const int kLightmapSettingsClassID = ClassID(LightmapSettings);

PreloadManager* gPreloadManager = nullptr;

// What the script runtime asks before its assemblies change.
void FinishBackgroundLoading()
{
    // Idle first, so that queued loads complete; Shutdown alone would cancel those not yet begun.
    // The manager itself stays and can start a new thread later.
    gPreloadManager->UpdateUntilIdle();
    gPreloadManager->Shutdown();
}
}

// ------------------------------------------------------------ level operation

PreloadLevelOperation* PreloadLevelOperation::Create(const std::string& levelPath, const std::string& assetsPath,
                                                     int levelIndex, int loadMode, bool blocking)
{
    PreloadLevelOperation* operation = new PreloadLevelOperation();
    operation->m_LevelPath = levelPath;
    operation->m_AssetsPath = assetsPath;
    operation->m_LevelIndex = levelIndex;
    operation->m_LoadMode = loadMode;
    operation->m_Blocking = blocking;
    // Queued last: the loading thread may pick the operation up at once, so its fields must be
    // complete by now.
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

// An operation that is finished from the start and never enters the queue. The manager therefore
// takes no reference to it, and LoadAssetAsync can hand one back instead of null when there is
// nothing to read.
PreloadLevelOperation* PreloadLevelOperation::CreateDone()
{
    PreloadLevelOperation* operation = new PreloadLevelOperation();
    operation->SetProgress(1.0f);
    operation->SetDone();
    return operation;
}

// Lists the local IDs to read from the level file, managers first, and counts those managers.
// Perform relies on that order to cut the manager IDs off the front of the loaded list. A table of
// two level managers and three scene objects gives five IDs and a count of 2. A level file that
// does not open gives no IDs and a count of 0.
void PreloadLevelOperation::SelectLevelObjects(std::vector<int>& localIDs, int& managerCount)
{
    PersistentManager& persistent = GetPersistentManager();
    Mutex::AutoLock lock(persistent.GetMutex());
    managerCount = 0;
    SerializedFile* level = persistent.OpenStreamForPath(m_LevelPath);
    if (level == nullptr)
        return;
    // The object table itself, in its order: a damaged table need not be
    // sorted, so its entries are not looked up again by ID.
    std::vector<std::pair<int, int> > all;
    for (const SerializedObjectInfo& info : level->GetObjectTable())
    {
        // Destroyed entries, unknown classes and classes without a factory are left out, as no
        // object could be made from them.
        const ClassRecord* record = Object::FindClassRecord(info.classID);
        if (info.isDestroyed == 0 && record != nullptr && record->factory != nullptr)
            all.push_back(std::make_pair((int)info.fileID, (int)info.classID));
    }
    for (size_t i = 0; i < all.size(); ++i)
    {
        const int classID = all[i].second;
        if (Object::IsClassDerivedFrom(classID, kLevelGameManagerClassID))
        {
            // An additive load keeps the managers of the running level and takes only the lightmap
            // settings from the new one. Global managers before the scene match neither branch and
            // are passed over.
            if (m_LoadMode != kLoadAdditiveLevel || classID == kLightmapSettingsClassID)
            {
                localIDs.push_back(all[i].first);
                ++managerCount;
            }
        }
        else if (!Object::IsClassDerivedFrom(classID, kGlobalGameManagerClassID))
        {
            // The scene: everything from here on.
            for (size_t j = i; j < all.size(); ++j)
                localIDs.push_back(all[j].first);
            return;
        }
    }
}

// The loading thread's half. It reads the preload list first, then the shared-assets file, then
// the level, and waits for integration before the level so that the objects it refers to are in
// place.
void PreloadLevelOperation::Perform()
{
    PersistentManager& persistent = GetPersistentManager();

    // The shared-assets file names what must be read before the rest.
    if (!m_AssetsPath.empty())
    {
        // The preload list is looked for under local ID 1. If that object cannot be read or has
        // another class, the list just gains nothing from it.
        const int preloadID = persistent.PathAndLocalIDToInstanceID(m_AssetsPath, 1);
        Object* object;
        {
            // The map lock covers the lookup only and is released before ReadObject.
            Object::AutoLockInstanceIDMap mapLock;
            object = Object::FindInstanceInMemory(preloadID);
        }
        if (object == nullptr)
            object = persistent.ReadObject(preloadID);
        if (object != nullptr && object->IsDerivedFrom<PreloadData>())
            for (const PPtr<Object>& asset : static_cast<PreloadData*>(object)->m_Assets)
                m_PreloadList.push_back(asset.GetInstanceID());
    }

    persistent.LoadInstanceIDsThreaded(m_PreloadList);

    // An asset preload ends here.
    if (m_LevelPath.empty())
    {
        // The waiting is done on this thread while Update integrates on the main thread, so the
        // main thread must not stop updating here.
        persistent.WaitUntilIntegrated();
        SetProgress(1.0f);
        SetDone();
        std::atomic_thread_fence(std::memory_order_seq_cst);
        return;
    }

    // The whole shared-assets file, then the level's managers and scene.
    if (!m_AssetsPath.empty())
    {
        std::vector<int> localIDs;
        std::vector<int> instanceIDs;
        persistent.LoadFileObjectsThreaded(m_AssetsPath, localIDs, instanceIDs, -1, false);
    }
    persistent.WaitUntilIntegrated();

    std::vector<int> localIDs;
    int managerCount = 0;
    SelectLevelObjects(localIDs, managerCount);

    const bool preallocate = m_LoadMode != kLoadAssetBundle && m_LoadMode != kLoadAssetBundleAlt;
    persistent.LoadFileObjectsThreaded(m_LevelPath, localIDs, m_LevelObjectIDs, (int)localIDs.size(), preallocate);
    // The managers are the first managerCount entries. The minimum keeps the range inside the list
    // when fewer objects came back: with a count of 3 and an empty list, nothing is copied.
    m_ManagerIDs.assign(m_LevelObjectIDs.begin(), m_LevelObjectIDs.begin() + std::min((size_t)managerCount, m_LevelObjectIDs.size()));
    // Progress stays at 0.9 until IntegrateMainThread sets it to 1, as the level is read but not
    // yet part of the world.
    SetProgress(0.9f);
}

// The main thread's half, called from Update while the loading thread waits on the semaphore. The
// load mode picks how the objects join the world; a mode without a case of its own is only
// integrated.
void PreloadLevelOperation::IntegrateMainThread()
{
    CallLoadingHook(GetEngineLoadingHooks().uploadFinishedTextures);
    if (!m_LevelPath.empty())
    {
        switch (m_LoadMode)
        {
        // The additive finish gets all the level's object IDs, while the two cases below pass on
        // only the managers.
        case kLoadAdditiveLevel:
            GetPersistentManager().IntegrateAllThreadedObjects();
            FinishAdditiveLevelLoad(m_LevelPath, m_LevelObjectIDs);
            break;
        case kLoadLevel:
            PlayerIntegrateLoadedLevel(m_LevelIndex, m_LevelPath, m_ManagerIDs);
            break;
        case kLoadMainData:
            FinishFirstLevelLoad(m_ManagerIDs);
            break;
        default:
            GetPersistentManager().IntegrateAllThreadedObjects();
            break;
        }
    }
    else
    {
        GetPersistentManager().IntegrateAllThreadedObjects();
    }
    SetProgress(1.0f);
    SetDone();
}

// ------------------------------------------------------------ asset operation

PreloadLevelOperation* PreloadManager::LoadAssetAsync(const AssetBundle& bundle, const std::string& name)
{
    // The asset by name, or the bundle's main asset.
    const AssetBundle::AssetInfo* info = &bundle.m_MainAsset;
    if (!name.empty())
    {
        info = bundle.FindAsset(name);
        if (info == nullptr)
            return PreloadLevelOperation::CreateDone();
    }

    // One already loaded, or with nothing to preload, is done at once.
    Object* loaded;
    {
        Object::AutoLockInstanceIDMap mapLock;
        loaded = Object::FindInstanceInMemory(info->asset.GetInstanceID());
    }
    // An asset that is already in memory is not checked for missing dependencies; its presence
    // alone ends the request.
    if (loaded != nullptr || info->preloadSize == 0)
        return PreloadLevelOperation::CreateDone();

    // The range comes from the file: one that leaves the table is not read.
    size_t first = 0;
    size_t end = 0;
    if (!bundle.GetPreloadRange(*info, name, first, end))
        return PreloadLevelOperation::CreateDone();

    // An operation that reads the asset's preload range.
    PreloadLevelOperation* operation = new PreloadLevelOperation();
    // Both paths stay unset, so Perform reads just this list and takes its early return. The range
    // excludes its end: first 4 and end 7 queue the table entries 4, 5 and 6.
    operation->m_LoadMode = PreloadLevelOperation::kLoadAssetBundle;
    for (size_t i = first; i < end; ++i)
        operation->m_PreloadList.push_back(bundle.m_PreloadTable[i].GetInstanceID());
    AddToQueue(operation);
    return operation;
}

// ------------------------------------------------------------ unload operation

void UnloadUnusedAssetsOperation::IntegrateMainThread()
{
    // Runs while the loading thread is held at the semaphore, so no other operation's Perform can
    // be reading objects during the collection.
    GarbageCollectSharedAssets(true);
    SetProgress(1.0f);
    SetDone();
}

UnloadUnusedAssetsOperation* UnloadUnusedAssetsAsync()
{
    // Going through the queue gives the collection its turn among the loads: at equal priority,
    // those queued earlier are performed first.
    UnloadUnusedAssetsOperation* operation = new UnloadUnusedAssetsOperation();
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

// ------------------------------------------------------------ manager

PreloadManager::PreloadManager() : m_Current(nullptr), m_WaitingForIntegration(nullptr), m_ScriptDomain(nullptr), m_IntegrationDepth(0), m_LentPerformLocks(0), m_StopRequested(false)
{
}

PreloadManager::~PreloadManager()
{
    Shutdown();
}

// The queue takes a reference of its own, so the caller may release its one at any time.
// ProcessFinished or ReleaseQueuedOperations gives the queue's back.
void PreloadManager::AddToQueue(PreloadManagerOperation* operation)
{
    Mutex::AutoLock lock(m_QueueMutex);
    operation->Retain();
    m_Queue.push_back(operation);
}

int PreloadManager::GetQueuedCount()
{
    Mutex::AutoLock lock(m_QueueMutex);
    return (int)m_Queue.size();
}

void* PreloadManager::LoadingThreadEntry(void* self)
{
    static_cast<PreloadManager*>(self)->LoadingThreadLoop();
    return nullptr;
}

void PreloadManager::LoadingThreadLoop()
{
    LoadingScriptingInterface& scripting = GetLoadingScriptingInterface();
    // The domain was stored by StartLoadingThread before this thread began. The thread must attach
    // before Perform, and it detaches after the loop.
    scripting.AttachCurrentThread(m_ScriptDomain);
    m_ScriptDomain = nullptr;

    while (!IsQuitSignaled() && !m_StopRequested.load())
    {
        m_QueueMutex.Lock();
        // Asked again under the lock, since a stop may have come while this thread waited for the
        // mutex; no further operation is then begun.
        if (m_StopRequested.load())
        {
            m_QueueMutex.Unlock();
            break;
        }
        if (m_Queue.empty())
        {
            m_QueueMutex.Unlock();
            Thread::Sleep(kIdleQueueSleep);
            continue;
        }
        // The highest priority; the first queued among equals.
        std::vector<PreloadManagerOperation*>::iterator chosen = m_Queue.begin();
        // The strict comparison keeps the earlier of two equals: priorities 0, 5, 5 choose the
        // second entry.
        for (std::vector<PreloadManagerOperation*>::iterator i = m_Queue.begin(); i != m_Queue.end(); ++i)
            if ((*i)->GetPriority() > (*chosen)->GetPriority())
                chosen = i;
        PreloadManagerOperation* operation = *chosen;
        // Set under the same lock as the erase, so IsBusy and UpdateForFrame cannot find the
        // operation in neither place.
        m_Current = operation;
        m_Queue.erase(chosen);
        m_QueueMutex.Unlock();

        // Held through the integration as well, which is why LockPerformMutex must not try to take
        // it from inside IntegrateMainThread.
        m_PerformMutex.Lock();
        operation->Perform();
        if (operation->HasIntegrateMainThread())
        {
            // Hands the operation to Update and sleeps until the main thread has integrated it.
            m_WaitingForIntegration.store(operation, std::memory_order_seq_cst);
            m_IntegrationSemaphore.WaitForSignal();
        }
        m_QueueMutex.Lock();
        m_Finished.push_back(operation);
        m_Current = nullptr;
        m_QueueMutex.Unlock();
        m_PerformMutex.Unlock();
    }

    scripting.DetachCurrentThread();
}

// How long one Update may spend on integrating threaded objects. Normal priority gives 10, which
// Update passes on as 0.01 seconds; an unlisted priority gets the 4 of below normal.
int PreloadManager::IntegrationBudgetMilliseconds(int priority)
{
    switch (priority)
    {
    case kLowPriority: return 2;
    case kBelowNormalPriority: return 4;
    case kNormalPriority: return 10;
    case kHighPriority: return 50;
    default: return 4;
    }
}

void PreloadManager::StartLoadingThread()
{
    // Reaps a loading thread that ended by itself before a new one starts.
    WaitForExit(false);
    m_StopRequested.store(false);
    // Read on the calling thread and stored before Run, as the new thread uses it as soon as it
    // starts.
    m_ScriptDomain = GetLoadingScriptingInterface().GetCurrentDomain();
    SetPriority(kBelowNormalPriority);
    if (Thread::Run(&PreloadManager::LoadingThreadEntry, this, kLoadingThreadStackSize, kLoadingThreadProcessor))
        return;
    // Without a loading thread nothing queued can ever be performed, and a
    // blocking load would pump frames forever: the queue is given up.
    ErrorString("The loading thread could not be started; queued loading operations are cancelled.");
    m_ScriptDomain = nullptr;
    // With the queue emptied IsBusy can turn false, which lets UpdateUntilIdle return.
    ReleaseQueuedOperations();
}

void PreloadManager::Update()
{
    // The loading thread starts when operations wait for it.
    if (!IsRunning() && !m_StopRequested.load() && GetQueuedCount() != 0)
        StartLoadingThread();

    // Textures read on the loading thread are uploaded.
    CallLoadingHook(GetEngineLoadingHooks().uploadFinishedTextures);

    // Threaded objects are integrated within the priority's budget.
    if (PersistentManager* persistent = GetPersistentManagerPtr())
        persistent->IntegrateThreadedObjects((float)IntegrationBudgetMilliseconds(GetPriority()) / 1000.0f);

    // An operation waiting for the main thread is integrated there.
    PreloadManagerOperation* waiting = m_WaitingForIntegration.exchange(nullptr, std::memory_order_seq_cst);
    // The exchange emptied the slot, so an operation is integrated once even if its integration
    // leads to another Update.
    if (waiting != nullptr)
    {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        // While the depth is above zero, LockPerformMutex lends the lock the loading thread
        // already holds. The signal comes only after the depth has gone down again.
        ++m_IntegrationDepth;
        waiting->IntegrateMainThread();
        --m_IntegrationDepth;
        m_IntegrationSemaphore.Signal();
    }

    ProcessFinished();
}

void PreloadManager::ProcessFinished()
{
    std::vector<PreloadManagerOperation*> finished;
    {
        // The list is taken out under the lock and worked through without it, so a completion
        // callback may queue a new operation.
        Mutex::AutoLock lock(m_QueueMutex);
        finished.swap(m_Finished);
    }
    for (PreloadManagerOperation* operation : finished)
    {
        operation->InvokeCompletionCallback();
        operation->Release();
    }
}

// One blocking operation, queued or being performed, makes the frame wait for the whole queue and
// not for that operation alone.
void PreloadManager::UpdateForFrame()
{
    bool blocking = false;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        for (PreloadManagerOperation* operation : m_Queue)
            blocking = blocking || operation->IsBlocking();
        if (m_Current != nullptr)
            blocking = blocking || m_Current->IsBlocking();
    }
    if (blocking)
        UpdateUntilIdle();
    else
        Update();
}

// Pumps Update until nothing is queued or performed. It sleeps only when no objects await
// integration, so work left over from one budget goes on at once.
void PreloadManager::UpdateUntilIdle()
{
    while (IsBusy())
    {
        Update();
        PersistentManager* persistent = GetPersistentManagerPtr();
        if (persistent == nullptr || !persistent->HasPendingIntegration())
            Thread::Sleep(kUntilIdleSleep);
    }
}

bool PreloadManager::IsBusy()
{
    // The mutex covers an operation being performed or integrated; m_Current covers the moment
    // after it left the queue and before the mutex is taken. Finished operations do not count, so
    // their callbacks may still be outstanding when this is false.
    if (m_PerformMutex.IsLocked())
        return true;
    Mutex::AutoLock lock(m_QueueMutex);
    return m_Current != nullptr || !m_Queue.empty();
}

// Keeps the loading thread from performing anything until UnlockPerformMutex. Each call needs its
// matching unlock.
void PreloadManager::LockPerformMutex()
{
    if (m_IntegrationDepth > 0)
    {
        // Inside an integration the loading thread holds the mutex and waits for this thread, so
        // waiting for it here would never end. The lock is only counted as lent.
        ++m_LentPerformLocks;
        return;
    }
    while (!m_PerformMutex.TryLock())
    {
        // The holder may itself be waiting for integration, so updates go on between the attempts.
        Update();
        Thread::Sleep(kPerformMutexPollSleep);
    }
}

void PreloadManager::UnlockPerformMutex()
{
    // Lent locks are given back by count; the mutex still belongs to the loading thread then.
    if (m_LentPerformLocks > 0)
    {
        --m_LentPerformLocks;
        return;
    }
    m_PerformMutex.Unlock();
}

void PreloadManager::ReleaseQueuedOperations()
{
    Mutex::AutoLock lock(m_QueueMutex);
    for (PreloadManagerOperation* operation : m_Queue)
    {
        // Cancelled before the release, so nobody is told that an operation which never ran has
        // completed.
        operation->CancelCompletionCallback();
        operation->Release();
    }
    m_Queue.clear();
}

void PreloadManager::Shutdown()
{
    // The loading thread finishes its operation; the main thread keeps
    // integrating meanwhile, since the operation may wait for it.
    m_StopRequested.store(true);
    while (IsRunning())
    {
        // The stop flag also keeps this Update from starting a new thread for operations still in
        // the queue.
        Update();
        Thread::Sleep(kShutdownPollSleep);
    }
    WaitForExit(true);
    ProcessFinished();
    // Operations still queued are released, finished ones forgotten.
    ReleaseQueuedOperations();
    {
        Mutex::AutoLock lock(m_QueueMutex);
        m_Finished.clear();
    }
    m_ScriptDomain = nullptr;
    // Cleared at the end, so the manager is usable again and the next queued operation can start a
    // thread.
    m_StopRequested.store(false);
}

// Creates the manager on first use and installs the hook that empties it before the assemblies
// change. GetPreloadManagerPtr is for callers that must not create one.
PreloadManager& GetPreloadManager()
{
    if (gPreloadManager == nullptr)
    {
        gPreloadManager = new PreloadManager();
        SetAssemblyReloadHook(&FinishBackgroundLoading);
    }
    return *gPreloadManager;
}

PreloadManager* GetPreloadManagerPtr()
{
    return gPreloadManager;
}

void DestroyPreloadManager()
{
    if (gPreloadManager == nullptr)
        return;
    // The hook goes first, since FinishBackgroundLoading uses the manager pointer without testing
    // it.
    SetAssemblyReloadHook(nullptr);
    // Stopped while the global pointer is still valid, because the last integration may reach the
    // manager through it. The destructor's own Shutdown then finds no thread running.
    gPreloadManager->Shutdown();
    delete gPreloadManager;
    gPreloadManager = nullptr;
}

// The priority also selects the integration budget that Update uses, so it affects the main
// thread's frame time too.
void SetBackgroundLoadingPriority(int priority)
{
    GetPreloadManager().SetPriority(priority);
}

int GetBackgroundLoadingPriority()
{
    return GetPreloadManager().GetPriority();
}
