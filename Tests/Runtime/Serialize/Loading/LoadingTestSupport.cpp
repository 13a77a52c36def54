#include "Tests/Runtime/Serialize/Loading/LoadingTestSupport.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerLevelState.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"

IMPLEMENT_OBJECT_SERIALIZE(LoadingTestAsset)
IMPLEMENT_OBJECT_SERIALIZE(LoadingTestComponent)
IMPLEMENT_OBJECT_SERIALIZE(LoadingTestBehaviour)
IMPLEMENT_OBJECT_SERIALIZE(TestRenderer)

namespace
{
// One-shot switch: the first read off the main thread that finds it set clears it and stops at the
// gate.
std::atomic<bool> gReadGateArmed(false);
Semaphore gReadGateReached;
Semaphore gReadGateRelease;
std::string gFixtureFolder;

// The name comes from the class table, so T's class ID must have an entry there.
template<class T>
void RegisterStandIn(int baseClassID)
{
    Object::RegisterClass(T::kClassID, baseClassID, FindClassTableEntry(T::kClassID)->name, (int)sizeof(T),
                          &ProduceClassInstance<T>, false);
}

// Manager classes whose areas are not built here.
typedef StandIn<ClassID(ScriptMapper), GlobalGameManager> StandInScriptMapper;
typedef StandIn<ClassID(MonoManager), GlobalGameManager> StandInMonoManager;
typedef StandIn<ClassID(RenderManager), GlobalGameManager> StandInRenderManager;
typedef StandIn<ClassID(AnimationManager), GlobalGameManager> StandInAnimationManager;
typedef StandIn<ClassID(PhysicsManager), GlobalGameManager> StandInPhysicsManager;
typedef StandIn<ClassID(NetworkManager), GlobalGameManager> StandInNetworkManager;
typedef StandIn<ClassID(MasterServerInterface), GlobalGameManager> StandInMasterServer;
typedef StandIn<ClassID(HaloManager), LevelGameManager> StandInHaloManager;
typedef StandIn<ClassID(Shader), NamedObject> StandInShader;

void OnLevelWasLoadedHandler(Object* receiver, int, MessageData& data)
{
    LevelWasLoadedMessages().push_back(std::make_pair(receiver->GetInstanceID(), (int)data.data));
}

class LoadingTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // mkdtemp overwrites the trailing X characters in place, so this must be a writable array,
        // not a pointer to a literal.
        char folder[] = "/tmp/zorva-loading-XXXXXX";
        if (mkdtemp(folder) == nullptr)
            std::abort();
        gFixtureFolder = folder;
        // Relative paths in tests now resolve to the same folder that FixtureFile::Write prefixes
        // to its paths.
        SetCurrentDirectory(gFixtureFolder);

        // Stand-ins take their class IDs before the start-up list registers
        // those classes from the table alone.
        GlobalGameManager::RegisterClass();
        LevelGameManager::RegisterClass();
        NamedObject::RegisterClass();
        RegisterStandIn<StandInAudioManager>(ClassID(GlobalGameManager));
        RegisterStandIn<StandInScriptMapper>(ClassID(GlobalGameManager));
        RegisterStandIn<StandInMonoManager>(ClassID(GlobalGameManager));
        RegisterStandIn<StandInRenderManager>(ClassID(GlobalGameManager));
        RegisterStandIn<StandInAnimationManager>(ClassID(GlobalGameManager));
        RegisterStandIn<StandInPhysicsManager>(ClassID(GlobalGameManager));
        RegisterStandIn<StandInNetworkManager>(ClassID(GlobalGameManager));
        RegisterStandIn<StandInMasterServer>(ClassID(GlobalGameManager));
        RegisterStandIn<StandInScene>(ClassID(LevelGameManager));
        RegisterStandIn<StandInRenderSettings>(ClassID(LevelGameManager));
        RegisterStandIn<StandInHaloManager>(ClassID(LevelGameManager));
        Component::RegisterClass();
        // Registered with no factory and zero size, merely to give TestRenderer a base class to
        // hang from.
        Object::RegisterClass(ClassID(Renderer), ClassID(Component), "Renderer", 0, nullptr, true);
        RegisterStandIn<TestRenderer>(ClassID(Renderer));
        RegisterStandIn<StandInMaterial>(ClassID(NamedObject));
        RegisterStandIn<StandInTexture2D>(ClassID(NamedObject));
        RegisterStandIn<StandInFont>(ClassID(NamedObject));
        RegisterStandIn<StandInMesh>(ClassID(NamedObject));
        RegisterStandIn<StandInShader>(ClassID(NamedObject));
        Object::RegisterClassCallbacks(kLoadingTestAssetClassID, &LoadingTestAsset::RegisterClass, nullptr, nullptr);
        // Unlike its two neighbours, this class also passes InitializeClass, because it has a
        // message handler to register.
        Object::RegisterClassCallbacks(kLoadingTestComponentClassID, &LoadingTestComponent::RegisterClass,
                                       &LoadingTestComponent::InitializeClass, nullptr);
        Object::RegisterClassCallbacks(kLoadingTestBehaviourClassID, &LoadingTestBehaviour::RegisterClass, nullptr, nullptr);

        InitializeEngine();
        InitPersistentManager();
        InitializeEngineGraphics();
        // Engine start-up runs with a persistent manager in place, but LoadingTest::SetUp creates
        // one for each test, so this one is removed.
        CleanupPersistentManager();
    }

    void TearDown() override
    {
        // A failed removal is only reported on stderr and does not fail the test run.
        std::string command = "rm -rf '" + gFixtureFolder + "'";
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "could not remove %s\n", gFixtureFolder.c_str());
    }
};

// The comma expression exists for its side effect: initialising this constant registers the
// environment before the tests run. The test framework takes ownership of the pointer.
const bool gEnvironmentAdded = (::testing::AddGlobalTestEnvironment(new LoadingTestEnvironment()), true);
} // namespace

// ------------------------------------------------------------ test classes

void LoadingTestAsset::RegisterClass()
{
    Object::RegisterClass(kClassID, ClassID(NamedObject), "LoadingTestAsset", (int)sizeof(LoadingTestAsset),
                          &ProduceClassInstance<LoadingTestAsset>, false);
}

// Keeps one entry per call, so a test can check both how often and with which mode it ran. The
// thread flag stays set once any call came from another thread.
void LoadingTestAsset::PostLoad(int mode)
{
    postLoadModes.push_back(mode);
    if (!IsMainThread())
        postLoadOffMainThread = true;
}

void LoadingTestAsset::ArmReadGate(bool armed)
{
    gReadGateArmed.store(armed);
}

Semaphore& LoadingTestAsset::ReadGateReached()
{
    return gReadGateReached;
}

Semaphore& LoadingTestAsset::ReadGateRelease()
{
    return gReadGateRelease;
}

std::atomic<int> LoadingTestAsset::live(0);
// Static, so the setting carries over from one test to the next unless a test puts it back.
bool LoadingTestAsset::dereferenceWhileReading = false;
std::vector<Object*> LoadingTestAsset::dereferenced;

// Resolves the references in the middle of a read and stores each result in order, null included.
// The stored pointers are raw and are valid only while those objects live.
void LoadingTestAsset::DereferenceWhileReading()
{
    if (!dereferenceWhileReading)
        return;
    for (const PPtr<Object>& reference : m_References)
        dereferenced.push_back(reference.Dereference());
}

void LoadingTestAsset::WaitAtReadGate()
{
    // The thread test comes first so that a main-thread read does not use up the gate. The
    // exchange lets exactly one reader through to the wait, even if several arrive together.
    if (IsMainThread() || !gReadGateArmed.exchange(false))
        return;
    // Signal before waiting: a test that waits for the reader to arrive before releasing it would
    // otherwise deadlock with this thread.
    gReadGateReached.Signal();
    gReadGateRelease.WaitForSignal();
}

void LoadingTestComponent::RegisterClass()
{
    Object::RegisterClass(kClassID, ClassID(Component), "LoadingTestComponent", (int)sizeof(LoadingTestComponent),
                          &ProduceClassInstance<LoadingTestComponent>, false);
}

void LoadingTestComponent::InitializeClass()
{
    // The handler reads its payload as an integer, which matches the parameter type given here.
    RegisterMessageCallback(kClassID, kOnLevelWasLoaded, &OnLevelWasLoadedHandler, MessageIdentifier::kIntParameter);
}

void LoadingTestBehaviour::RegisterClass()
{
    Object::RegisterClass(kClassID, ClassID(Behaviour), "LoadingTestBehaviour", (int)sizeof(LoadingTestBehaviour),
                          &ProduceClassInstance<LoadingTestBehaviour>, false);
}

// Pairs of receiver instance ID and message value, in order of arrival. They pile up until
// LoadingTest::SetUp clears them.
std::vector<std::pair<int, int> >& LevelWasLoadedMessages()
{
    static std::vector<std::pair<int, int> > messages;
    return messages;
}

// ------------------------------------------------------------ fixture files

const std::string& FixtureFolder()
{
    return gFixtureFolder;
}

// Destroys what was added but not written; after a successful Write the list is empty.
FixtureFile::~FixtureFile()
{
    for (Object* object : m_Objects)
        DestroySingleObject(object);
}

// Takes ownership of the components, each paired with its local ID in the file. They are attached
// in the given order, and the object is activated only once all are in place.
GameObject& FixtureFile::AddGameObject(int localID, const char* name, const std::vector<std::pair<int, Component*> >& components)
{
    GameObject& go = Add<GameObject>(localID, name);
    for (const std::pair<int, Component*>& entry : components)
    {
        go.AddComponentInternal(entry.second);
        m_Writer.AddObject(entry.first, *entry.second);
        m_Objects.push_back(entry.second);
    }
    go.Activate();
    return go;
}

// Returns a fresh ID on every call, even for the same target, while each distinct path string gets
// a single external entry. Two calls with one path and a next ID of N return N and N + 2, both
// mapped to the same file index.
int FixtureFile::ExternalReference(const std::string& path, int pathID)
{
    std::map<std::string, int>::const_iterator found = m_ExternalIndices.find(path);
    int fileIndex;
    if (found == m_ExternalIndices.end())
    {
        SerializedFileWriter::ExternalReference reference;
        reference.pathName = path;
        fileIndex = m_Writer.AddExternalReference(reference);
        m_ExternalIndices[path] = fileIndex;
    }
    else
    {
        fileIndex = found->second;
    }
    const int id = m_NextExternalID;
    m_NextExternalID += 2;
    m_Writer.MapExternalObject(id, fileIndex, pathID);
    return id;
}

// Ownership passes to this file, which destroys the object in Write or in the destructor, so the
// caller must not destroy it.
void FixtureFile::AddExisting(int localID, Object& object)
{
    m_Objects.push_back(&object);
    m_Writer.AddObject(localID, object);
}

// Stores bytes as given, with no live object behind them, so there is nothing to add to the list
// for destruction.
void FixtureFile::AddRawObject(int localID, int classID, const std::vector<uint8_t>& bytes, bool destroyed)
{
    m_Writer.AddObjectData(localID, classID, bytes, -1, destroyed);
}

void FixtureFile::Write(const std::string& path)
{
    // On failure this returns from Write alone, not from the calling test, and leaves the objects
    // for the destructor.
    ASSERT_TRUE(m_Writer.WriteToFile(AppendPathName(gFixtureFolder, path)));
    // The originals must go once written, or later searches and counts would find them beside the
    // loaded copies.
    for (Object* object : m_Objects)
        DestroySingleObject(object);
    m_Objects.clear();
}

// Local ID is slot + 1, so a skipped slot leaves a gap rather than shifting the rest: with slot 2
// missing, slots 1 and 3 still get IDs 2 and 4. Objects added by the optional level callback need
// IDs outside the range used by the manager slots.
void WriteMainData(const std::string& path, const std::vector<int>& missingSlots, void (*level)(FixtureFile& file))
{
    FixtureFile file;
    ManagerContext& context = GetManagerContext();
    for (int slot = 0; slot < ManagerContext::kFirstLevelManager; ++slot)
    {
        if (std::find(missingSlots.begin(), missingSlots.end(), slot) != missingSlots.end())
            continue;
        Object* manager = Object::ProduceObject(context.m_ManagerClassIDs[slot], 0, nullptr, kCreateObjectDefault);
        // A class that cannot be produced is left out in the same way as a missing slot.
        if (manager == nullptr)
            continue;
        manager->Reset();
        file.AddExisting(slot + 1, *manager);
    }
    if (level)
        level(file);
    file.Write(path);
}

// ------------------------------------------------------------ fixture

GameObject* NewGameObjectForTests(const char* name)
{
    GameObject* go = Object::Produce<GameObject>();
    go->Reset();
    go->SetName(name);
    Transform* transform = Object::Produce<Transform>();
    transform->Reset();
    go->AddComponentInternal(transform);
    go->Activate();
    return go;
}

void DeleteAllObjects()
{
    CleanupAllObjects();
}

void LoadingTest::SetUp()
{
    DeleteAllObjects();
    ResetLevelState(-1);
    LevelWasLoadedMessages().clear();
    InitPersistentManager();
}

void LoadingTest::TearDown()
{
    // The preload manager goes first, since its operations may still refer to objects and to the
    // persistent manager.
    DestroyPreloadManager();
    DeleteAllObjects();
    CleanupPersistentManager();
}

// Release any reader held at the read gate before calling this, or the operation it belongs to
// cannot finish and the loop does not end.
void PumpUntilDone(PreloadManagerOperation& operation)
{
    // However long the loading thread takes: an operation that never ends is
    // a hang for the test runner's time limit, not a race against a clock.
    while (!operation.IsDone())
    {
        GetPreloadManager().UpdateForFrame();
        Thread::Sleep(0.001);
    }
    // The finished operation's callbacks run in the update after it is done.
    GetPreloadManager().Update();
}

// Derived classes count as matches too. With duplicate names the first one found is returned, and
// null means no match.
Object* FindLoadedByName(int classID, const std::string& name)
{
    std::vector<Object*> objects;
    Object::FindAllDerivedObjects(classID, &objects, true);
    for (Object* object : objects)
        if (name == object->GetName())
            return object;
    return nullptr;
}

int CountLoaded(int classID)
{
    // Without an output list the call still returns the number of matches, derived classes
    // included.
    return Object::FindAllDerivedObjects(classID, nullptr, false);
}
