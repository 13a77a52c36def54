#include "Runtime/Misc/SaveAndLoadHelper.h"

#include <map>
#include <memory>
#include <set>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Math/Random/Random.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/EngineClasses.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/BaseClasses/ScriptingInterface.h"
#include "Runtime/Misc/PlayerPlatform.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The core serves the hooks of its own parts (the particle generators are
// its random numbers); the other areas fill theirs when they start.
EngineLoadingHooks CoreLoadingHooks()
{
    EngineLoadingHooks hooks = {};
    hooks.reseedParticleEmitters = &SeedParticleRandomGenerators;
    return hooks;
}

EngineLoadingHooks gEngineLoadingHooks = CoreLoadingHooks();
bool gEngineGraphicsInitialized = false;

// The five managers the graphics device needs, in reading order.
const int kSettingsManagerSlots[] = {
    ManagerContext::kPlayerSettings, ManagerContext::kInputManager, ManagerContext::kBuildSettings,
    ManagerContext::kRenderManager, ManagerContext::kQualitySettings,
};
const int kGlobalManagerCount = ManagerContext::kFirstLevelManager;
const char* const kMainDataPath = "mainData";

Object* DereferenceLocalID(const std::string& path, int localID)
{
    return PPtr<Object>::FromInstanceID(GetPersistentManager().PathAndLocalIDToInstanceID(path, localID)).Dereference();
}

GameManager* GetGameManagerInSlot(int slot)
{
    return static_cast<GameManager*>(GetManagerPtrFromContext(slot));
}

// Every loaded manager (class GameManager), in instance-ID order.
std::vector<Object*> LoadedManagers()
{
    std::vector<Object*> managers;
    Object::FindAllDerivedObjects(ClassID(GameManager), &managers, true);
    return managers;
}

void DestroyLevelManagers()
{
    std::vector<Object*> levelManagers;
    ManagerContext& context = GetManagerContext();
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        if (context.m_Managers[slot] != nullptr && context.m_Managers[slot]->IsDerivedFromClassID(ClassID(LevelGameManager)))
            levelManagers.push_back(context.m_Managers[slot]);
    for (Object* manager : levelManagers)
        DestroyObjectImmediateChecked(manager);
}

void UnloadLevelStreamUnlessKept(const std::string& path)
{
    PersistentManager& persistent = GetPersistentManager();
    if (!persistent.IsStreamLoaded(path))
        persistent.UnloadStream(path);
}

// The physics manager's post-load and the delayed calls that wait for a level.
void RunLevelLoadedCalls()
{
    if (GameManager* physics = GetGameManagerInSlot(ManagerContext::kPhysicsManager))
        physics->PostLoad(0);
    if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
        delayed->Update(16);
}

void ReapplyQualityLevel()
{
    if (QualitySettings* quality = GetQualitySettingsPtr())
        quality->ApplySettings(-1, false);
}

// IDs of every loaded object that passes the test.
template<class Predicate>
std::vector<int> LoadedObjectIDs(int classID, Predicate test)
{
    std::vector<Object*> objects;
    Object::FindAllDerivedObjects(classID, &objects, true);
    std::vector<int> ids;
    for (Object* object : objects)
        if (test(*object))
            ids.push_back(object->GetInstanceID());
    return ids;
}

bool KeptAlive(const Object& object)
{
    return (object.GetHideFlags() & 4) != 0;
}
} // namespace

EngineLoadingHooks& GetEngineLoadingHooks()
{
    return gEngineLoadingHooks;
}

// ------------------------------------------------------------ initialization

bool InitializeEngine()
{
    // This thread is the main thread.
    SetMainThreadID(GetCurrentThreadID());
    // Classes, their start-up calls and the message identifiers.
    RegisterAllClasses();
    Object::InitializeAllClasses();
    GetMessageHandler().InitializeMessageIdentifiers();
    // The managers' class IDs, the default tags and layers.
    GetManagerContext().InitializeClassIDs();
    RegisterDefaultTagsAndLayers();
    // The render buffers, the screen manager and the GUI's globals.
    CallLoadingHook(gEngineLoadingHooks.createRenderBufferManager);
    CreateScreenManager();
    CallLoadingHook(gEngineLoadingHooks.createGUIGlobals);
    return true;
}

// The class a manager slot holds, or -1 when this build has no code for it:
// a class known only from the class table (its subsystem is not built) is
// treated like a class left out of the build, so its slot stays empty.
namespace
{
int ManagerClassInBuild(const ManagerContext& context, int slot)
{
    const int classID = context.m_ManagerClassIDs[slot];
    const ClassRecord* record = Object::FindClassRecord(classID);
    return record != nullptr && record->factory != nullptr ? classID : -1;
}
} // namespace

std::string PreloadSettingsManagers(const std::string& path)
{
    ManagerContext& context = GetManagerContext();
    for (int slot : kSettingsManagerSlots)
    {
        Object* manager = DereferenceLocalID(path, slot + 1);
        if (manager == nullptr || !manager->IsDerivedFromClassID(context.m_ManagerClassIDs[slot]))
            return FormatString("Could not preload global game manager #%i", slot);
        SetManagerInContext(slot, manager);
    }
    return std::string();
}

bool InitializeEngineGraphics()
{
    if (gEngineGraphicsInitialized)
        return true;
    gEngineGraphicsInitialized = true;
    CallLoadingHook(gEngineLoadingHooks.createJobScheduler);
    CallLoadingHook(gEngineLoadingHooks.setupShaderGlobals);
    Object::CallInitializeClassCallbacks();
    GetMessageHandler().BuildHandlerTables();
    GetBuiltinResourceManager().InitializeResources();
    CallLoadingHook(gEngineLoadingHooks.createInternalDefaultShader);
    return true;
}

std::string PlayerLoadGlobalManagers(const std::string& path)
{
    ManagerContext& context = GetManagerContext();
    PersistentManager& persistent = GetPersistentManager();
    // Every manager the build has is read from the file into its slot.
    for (int slot = 0; slot < kGlobalManagerCount; ++slot)
    {
        const int expected = ManagerClassInBuild(context, slot);
        if (expected == -1)
        {
            SetManagerInContext(slot, nullptr);
            continue;
        }
        // -1 (no object there) or any unregistered class ID means the file
        // has no manager for the slot.
        const int classID = persistent.GetSerializedClassID(path, slot + 1);
        const bool fileHasManager = Object::FindClassRecord(classID) != nullptr &&
                                    Object::IsClassDerivedFrom(classID, ClassID(GlobalGameManager));
        if (fileHasManager)
        {
            Object* manager = DereferenceLocalID(path, slot + 1);
            if (manager == nullptr || !manager->IsDerivedFromClassID(expected))
                return FormatString("Could not load global game manager #%i\n", slot);
            SetManagerInContext(slot, manager);
        }
        else
        {
            SetManagerInContext(slot, CreateDefaultManager(expected));
        }
    }
    // No slot may hold the wrong class.
    const std::string problems = CheckManagerContext();
    if (!problems.empty())
        return FormatString("PlayerLoadGlobalManagers: %s\n", problems.c_str());
    // Instance IDs made from now on do not collide with the file's.
    persistent.ReserveInstanceIDSpace();
    return std::string();
}

Object* CreateDefaultManager(int classID)
{
    Object* manager = Object::ProduceObject(classID, 0, nullptr, kCreateObjectDefault);
    if (manager == nullptr)
        return nullptr;
    manager->Reset();
    manager->PostLoad(0);
    manager->SetName(Object::ClassNameOfID(classID).c_str());
    return manager;
}

// ------------------------------------------------------------ manager context

void CollectManagersIntoContext(const std::vector<int>& managers)
{
    // Every manager named by the level is loaded.
    for (int id : managers)
        if (PPtr<GameManager>::FromInstanceID(id).Dereference() == nullptr)
            LogMessage("manager == NULL", 0, ZORVA_SOURCE_FILE, kManagerNullLine, kLogModeError, 0, 0);

    // The loaded managers, by class.
    std::map<int, std::vector<Object*> > byClass;
    for (Object* manager : LoadedManagers())
        byClass[manager->GetClassID()].push_back(manager);

    // Each slot takes the manager of its class.
    ManagerContext& context = GetManagerContext();
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        const int expected = ManagerClassInBuild(context, slot);
        if (expected == -1)
            continue;
        SetManagerInContext(slot, nullptr);
        std::map<int, std::vector<Object*> >::const_iterator found = byClass.find(expected);
        if (found == byClass.end())
        {
            SetManagerInContext(slot, CreateDefaultManager(expected));
            continue;
        }
        if (found->second.size() > 1)
            LogMessageString("Multiple managers are loaded of type: " + Object::ClassNameOfID(expected), 0, ZORVA_SOURCE_FILE,
                             kMultipleManagersLine, kLogModeError, 0, 0);
        SetManagerInContext(slot, found->second.front());
    }
}

std::string CheckManagerContext()
{
    ManagerContext& context = GetManagerContext();
    const std::vector<Object*> managers = LoadedManagers();
    std::string result;
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        const int expected = ManagerClassInBuild(context, slot);
        if (expected == -1)
            continue;
        Object* previous = context.m_Managers[slot];
        SetManagerInContext(slot, nullptr);
        Object* only = nullptr;
        int count = 0;
        bool previousFound = false;
        for (Object* manager : managers)
            if (manager->IsDerivedFromClassID(expected))
            {
                only = manager;
                ++count;
                previousFound = previousFound || manager == previous;
            }
        if (count == 1)
            SetManagerInContext(slot, only);
        // Among duplicates the one chosen when the managers were collected
        // keeps its slot: a level with two of a kind still has one in use.
        else if (count > 1 && previousFound)
            SetManagerInContext(slot, previous);
        if (slot >= kGlobalManagerCount)
            continue;
        if (count > 1)
            result += " Too many instances of " + Object::ClassNameOfID(expected);
        else if (count == 0)
            result += " Missing " + Object::ClassNameOfID(expected);
    }
    return result;
}

// ------------------------------------------------------------ level loads

// Physics applies its settings again once a level has loaded.
void PhysicsLevelLoaded()
{
    if (GameManager* physics = GetGameManagerInSlot(ManagerContext::kPhysicsManager))
        physics->PostLoad(0);
}

void DestroySceneObjects()
{
    // The culler forgets the scene's renderers.
    CallLoadingHook(gEngineLoadingHooks.flushCuller);
    // Scene game objects go, except those kept alive.
    const std::vector<int> scene =
        LoadedObjectIDs(ClassID(GameObject), [](const Object& o) { return !o.IsPersistent() && !KeptAlive(o); });
    for (int id : scene)
        if (Object* go = Object::FindInstanceInMemory(id))
            DestroyObjectImmediateChecked(go);
    // Then the level's managers.
    DestroyLevelManagers();
    // Physics drops what the scene left behind.
    if (GameManager* physics = GetGameManagerInSlot(ManagerContext::kPhysicsManager))
        physics->WorldCleared();
}

void FinishLevelLoad(const std::string& levelPath, const std::vector<int>& managers)
{
    PlayerPlatform::ResetInputAxes();
    CollectManagersIntoContext(managers);
    GetPersistentManager().IntegrateAllThreadedObjects();
    UnloadLevelStreamUnlessKept(levelPath);
    CheckManagerContext();
    GarbageCollectSharedAssets(true);
    ResetAfterLevelLoad();
    ReapplyQualityLevel();
    PhysicsLevelLoaded();
}

void FinishFirstLevelLoad(const std::vector<int>& managers)
{
    // Input axes and the previous level's managers are reset.
    PlayerPlatform::ResetInputAxes();
    DestroyLevelManagers();
    // The new managers enter their slots; objects loaded on the loading thread are integrated.
    CollectManagersIntoContext(managers);
    GetPersistentManager().IntegrateAllThreadedObjects();
    // The main data's stream is unloaded unless kept.
    UnloadLevelStreamUnlessKept(kMainDataPath);
    // Scripts hear that the level was loaded.
    RunLevelLoadedCalls();
    // The quality level is applied again to the new settings.
    ReapplyQualityLevel();
    PhysicsLevelLoaded();
}

void FinishAdditiveLevelLoad(const std::string& levelPath, const std::vector<int>& levelObjects)
{
    // The level's lightmaps join the scene's, after those already there.
    Object* added = nullptr;
    for (int id : levelObjects)
    {
        Object* object = Object::FindInstanceInMemory(id);
        if (object != nullptr && object->GetClassID() == ClassID(LightmapSettings))
        {
            added = object;
            break;
        }
    }
    const EngineLoadingHooks& hooks = gEngineLoadingHooks;
    if (added != nullptr && hooks.getLightmapCount != nullptr && hooks.getLightmapCount(*added) > 0)
    {
        Object* current = GetManagerPtrFromContext(ManagerContext::kLightmapSettings);
        const int offset = current != nullptr && current != added ? hooks.getLightmapCount(*current) : 0;
        if (offset > 0)
        {
            Object* terrainScript = FindBuiltinScript("Terrain");
            ComponentScriptingInterface& scripting = GetComponentScriptingInterface();
            for (int id : levelObjects)
            {
                Object* object = Object::FindInstanceInMemory(id);
                if (object == nullptr)
                    continue;
                if (object->IsDerivedFromClassID(ClassID(Renderer)) && hooks.shiftRendererLightmapIndex != nullptr)
                {
                    hooks.shiftRendererLightmapIndex(*object, offset);
                }
                else if (object->GetClassID() == ClassID(MonoBehaviour) && terrainScript != nullptr &&
                         scripting.GetBehaviourScript(*static_cast<Component*>(object)) == terrainScript)
                {
                    MessageData data;
                    data.SetInt(offset);
                    static_cast<Component*>(object)->SendMessageToGameObject(kShiftLightmapIndex, data);
                }
            }
        }
        if (current != nullptr && current != added && hooks.appendLightmaps != nullptr)
            hooks.appendLightmaps(*current, *added);
    }
    if (added != nullptr)
        DestroyObjectImmediateChecked(added);
    // The level's stream is unloaded unless kept.
    UnloadLevelStreamUnlessKept(levelPath);
}

void ResetAfterLevelLoad()
{
    CallLoadingHook(gEngineLoadingHooks.flushTextMeshCache);
    CallLoadingHook(gEngineLoadingHooks.releaseTemporaryRenderTextures);
    if (GfxDevice* device = GetGfxDevicePtr())
        device->InvalidateState();
    GetLoadingScriptingInterface().CollectGarbage();
    CallLoadingHook(gEngineLoadingHooks.updateParticlesAndQueuedRenderers);
    RunLevelLoadedCalls();
}

// ------------------------------------------------------------ shutdown

void CleanupAllObjects()
{
    // Scene objects: those not kept alive first, then the rest.
    const std::vector<int> scene =
        LoadedObjectIDs(ClassID(GameObject), [](const Object& o) { return !o.IsPersistent() && !KeptAlive(o); });
    for (int id : scene)
        if (Object* go = Object::FindInstanceInMemory(id))
            DestroyObjectImmediateChecked(go);
    const std::vector<int> rest = LoadedObjectIDs(ClassID(GameObject), [](const Object& o) { return !o.IsPersistent(); });
    for (int id : rest)
        if (Object* go = Object::FindInstanceInMemory(id))
            DestroyObjectImmediateChecked(go);

    // Managers are forgotten by the persistent manager under the map
    // lock, so its mutex is taken first.
    CallLoadingHook(gEngineLoadingHooks.destroyPendingRendererObject);
    PersistentManager* persistent = GetPersistentManagerPtr();
    std::unique_ptr<Mutex::AutoLock> persistentLock(persistent ? new Mutex::AutoLock(persistent->GetMutex()) : nullptr);
    Object::AutoLockInstanceIDMap mapLock;
    CallLoadingHook(gEngineLoadingHooks.flushTextMeshCache);
    CallLoadingHook(gEngineLoadingHooks.clearRenderBufferCaches);
    CallLoadingHook(gEngineLoadingHooks.resetShaderStateCache);

    // Every other object: those not kept alive first, then the rest.
    const auto notManager = [](const Object& o) { return !o.IsDerivedFromClassID(ClassID(GameManager)); };
    for (int id : LoadedObjectIDs(ClassID(Object), [&](const Object& o) { return notManager(o) && !KeptAlive(o); }))
        Object::DeleteWithAllocator(Object::FindInstanceInMemory(id));
    for (int id : LoadedObjectIDs(ClassID(Object), notManager))
        Object::DeleteWithAllocator(Object::FindInstanceInMemory(id));

    // Managers from the last slot down; slot 0, the player settings, stays to the end.
    for (int slot = ManagerContext::kManagerCount - 1; slot >= 1; --slot)
    {
        Object* manager = GetManagerPtrFromContext(slot);
        if (manager == nullptr)
            continue;
        if (persistent != nullptr)
            persistent->ForgetPersistentObject(manager->GetInstanceID(), 0);
        Object::DeleteWithAllocator(manager);
        SetManagerInContext(slot, nullptr);
    }

    // Materials release their shader state; then whatever is left goes.
    std::vector<Object*> materials;
    Object::FindAllDerivedObjects(ClassID(Material), &materials, false);
    if (gEngineLoadingHooks.releaseMaterialShaderState != nullptr)
        for (Object* material : materials)
            gEngineLoadingHooks.releaseMaterialShaderState(*material);
    for (int id : LoadedObjectIDs(ClassID(Object), [](const Object&) { return true; }))
        Object::DeleteWithAllocator(Object::FindInstanceInMemory(id));
    // The map lock goes with the scope.
}

void CleanupEngine()
{
    CallLoadingHook(gEngineLoadingHooks.flushTextMeshCache);
    CleanupAllObjects();
    MessageIdentifier::CleanupRegisteredMessages();
    Object::CallCleanupClassCallbacks();
    CallLoadingHook(gEngineLoadingHooks.releaseShaderGlobals);
    CallLoadingHook(gEngineLoadingHooks.deleteRenderBufferManager);
    CallLoadingHook(gEngineLoadingHooks.deleteGUIGlobals);
    CallLoadingHook(gEngineLoadingHooks.destroyJobScheduler);
    CallLoadingHook(gEngineLoadingHooks.clearGUIClipStack);
    DestroyScreenManager();
}

Object* FindBuiltinScript(const std::string& name)
{
    return GetBuiltinResourceManager().GetResource(ClassID(MonoScript), name);
}

void UnloadAssetBundle(AssetBundle& bundle, bool unloadAllLoadedObjects)
{
    PreloadManager& preload = GetPreloadManager();
    preload.LockPerformMutex();
    // The bundle may be an object of its own first file: everything needed
    // of it is taken before any object goes.
    const int bundleID = bundle.GetInstanceID();
    const std::vector<std::string> files = bundle.GetFileNames();
    if (files.empty())
    {
        LogMessage("Resource file has already been unloaded.", 0, ZORVA_SOURCE_FILE, kResourceAlreadyUnloadedLine,
                   kLogModeError, bundleID, 0);
        preload.UnlockPerformMutex();
        return;
    }

    PersistentManager& persistent = GetPersistentManager();
    for (const std::string& file : files)
    {
        if (unloadAllLoadedObjects)
        {
            std::set<int> loaded;
            persistent.CollectLoadedObjectsOfFile(file, loaded);
            loaded.erase(bundleID);
            {
                Object::AutoLockInstanceIDMap lock;
                for (int instanceID : loaded)
                    Object::DeleteWithAllocator(Object::FindInstanceInMemory(instanceID));
            }
            std::set<int> left;
            persistent.CollectLoadedObjectsOfFile(file, left);
            left.erase(bundleID);
            if (!left.empty())
                LogMessage("UnloadAssetBundle failed", 0, ZORVA_SOURCE_FILE, kUnloadAssetBundleFailedLine, kLogModeError,
                           bundleID, 0);
        }
        persistent.RemoveFileFromRemapper(file);
    }

    // The files' blocks belong to the bundle's web stream, which goes with the
    // bundle object: the streams close before it.
    for (const std::string& file : files)
        persistent.UnloadStream(file);
    Object::UnloadObjectByID(bundleID);
    preload.UnlockPerformMutex();
}
