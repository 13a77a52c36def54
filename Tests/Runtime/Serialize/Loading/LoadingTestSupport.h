#pragma once
// Fixtures of the loading tests: the engine's start-up run once per program
// with stand-ins for the classes whose areas are not built here, a test
// asset and component with references, fixture files written with the
// serialized-file writer into a fresh folder, and a test fixture that gives
// every test its own persistent manager and an empty object world.
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Threads/Semaphore.h"
#include "Tests/Support/FakeRenderer.h"

enum
{
    kLoadingTestAssetClassID = 196,
    kLoadingTestComponentClassID = 197,
    kLoadingTestBehaviourClassID = 198,
};

// An asset with a value and references; it records its post-loads.
class LoadingTestAsset : public NamedObject
{
public:
    typedef NamedObject Super;
    enum { kClassID = kLoadingTestAssetClassID };
    static const char* GetClassStringStatic() { return "LoadingTestAsset"; }
    int GetClassID() const override { return kClassID; }
    static void RegisterClass();
    DECLARE_OBJECT_SERIALIZE()
public:
    LoadingTestAsset(BaseAllocator* allocator, int mode) : NamedObject(allocator, mode) { ++live; }
    ~LoadingTestAsset() override { --live; }

    void PostLoad(int mode) override;
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Value, "m_Value");
        transfer.Transfer(m_References, "m_References");
        if (transfer.IsReading())
        {
            WaitAtReadGate();
            DereferenceWhileReading();
        }
    }

    int m_Value = 0;
    std::vector<PPtr<Object> > m_References;
    std::vector<int> postLoadModes;
    // Post-loads run on the main thread only.
    bool postLoadOffMainThread = false;

    // While armed, a read off the main thread signals `reached` and waits
    // for `release`.
    static void ArmReadGate(bool armed);
    static Semaphore& ReadGateReached();
    static Semaphore& ReadGateRelease();

    // While set, reading an asset dereferences its references, as a script
    // behaviour binds its script while it is read; what each gave is kept.
    // Every test asset made and not yet deleted, in the map or not: a copy
    // that nobody registers or frees shows here.
    static std::atomic<int> live;

    static bool dereferenceWhileReading;
    static std::vector<Object*> dereferenced;

private:
    void WaitAtReadGate();
    void DereferenceWhileReading();
};

// A component with one reference; it records "OnLevelWasLoaded".
class LoadingTestComponent : public Component
{
public:
    typedef Component Super;
    enum { kClassID = kLoadingTestComponentClassID };
    static const char* GetClassStringStatic() { return "LoadingTestComponent"; }
    int GetClassID() const override { return kClassID; }
    static void RegisterClass();
    static void InitializeClass();
    DECLARE_OBJECT_SERIALIZE()
public:
    LoadingTestComponent(BaseAllocator* allocator, int mode) : Component(allocator, mode) {}

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Target, "m_Target");
    }

    // The modes of the deactivations it heard, in order.
    void Deactivate(int mode) override
    {
        m_DeactivateModes.push_back(mode);
        Super::Deactivate(mode);
    }

    PPtr<Object> m_Target;
    std::vector<int> m_DeactivateModes;
};

// A behaviour in the Update list; it counts the Update calls it gets.
class LoadingTestBehaviour : public Behaviour
{
public:
    typedef Behaviour Super;
    enum { kClassID = kLoadingTestBehaviourClassID };
    static const char* GetClassStringStatic() { return "LoadingTestBehaviour"; }
    int GetClassID() const override { return kClassID; }
    static void RegisterClass();
    DECLARE_OBJECT_SERIALIZE()
public:
    LoadingTestBehaviour(BaseAllocator* allocator, int mode) : Behaviour(allocator, mode), m_UpdateNode(this) {}

    void Update() override { ++updates; }
    void AddToManager() override { GetBehaviourManager()->AddBehaviour(m_UpdateNode, 0); }
    void RemoveFromManager() override { m_UpdateNode.RemoveFromList(); }
    template<class TransferFunction> void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }

    int updates = 0;

private:
    BehaviourListNode m_UpdateNode;
};

// Stand in for a renderer, whose lightmap index the additive-level tests
// look at through the engine's lightmap hooks. A renderer of its own, so
// that the renderer class's message handlers it inherits act on a real
// renderer.
class TestRenderer : public FakeRendererOf<Renderer>
{
public:
    typedef Renderer Super;
    enum { kClassID = ClassID(SkinnedMeshRenderer) };
    static const char* GetClassStringStatic() { return "SkinnedMeshRenderer"; }
    int GetClassID() const override { return kClassID; }
    DECLARE_OBJECT_SERIALIZE()
public:
    TestRenderer(BaseAllocator* allocator, int mode) : FakeRendererOf<Renderer>(allocator, mode, kRendererMesh) {}
    template<class TransferFunction> void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }
};

// (receiver instance ID, level index) of every "OnLevelWasLoaded" received.
std::vector<std::pair<int, int> >& LevelWasLoadedMessages();

// An engine class whose area is not built here: the class's ID and name
// with the fields of its base. Managers count their resets.
template<int kID, class Base>
class StandIn : public Base
{
public:
    enum { kClassID = kID };
    StandIn(BaseAllocator* allocator, int mode) : Base(allocator, mode) {}
    int GetClassID() const override { return kID; }
    void Reset() override { Base::Reset(); ++resets; }
    int resets = 0;
};

typedef StandIn<ClassID(Material), NamedObject> StandInMaterial;
typedef StandIn<ClassID(Texture2D), NamedObject> StandInTexture2D;
typedef StandIn<ClassID(Font), NamedObject> StandInFont;
typedef StandIn<ClassID(Mesh), NamedObject> StandInMesh;
typedef StandIn<ClassID(RenderSettings), LevelGameManager> StandInRenderSettings;
typedef StandIn<ClassID(Scene), LevelGameManager> StandInScene;
typedef StandIn<ClassID(AudioManager), GlobalGameManager> StandInAudioManager;

// --- Fixture files
// The folder every fixture file of the program is written into; it is the
// engine's current folder, so files are named by relative paths.
const std::string& FixtureFolder();

// Objects added are made now (run-time objects), written with Write and
// destroyed afterwards.
class FixtureFile
{
public:
    FixtureFile() {}
    ~FixtureFile();
    FixtureFile(const FixtureFile&) = delete;
    FixtureFile& operator=(const FixtureFile&) = delete;

    template<class T> T& Add(int localID, const char* name = "")
    {
        T* object = Object::Produce<T>();
        object->Reset();
        object->SetName(name);
        m_Objects.push_back(object);
        m_Writer.AddObject(localID, *object);
        return *object;
    }
    // A game object with the components, which point back at it.
    GameObject& AddGameObject(int localID, const char* name, const std::vector<std::pair<int, Component*> >& components);
    // A reference the writer stores as (file index of path, path ID); the
    // returned ID stands for it in a PPtr.
    int ExternalReference(const std::string& path, int pathID);
    // Takes the object over.
    void AddExisting(int localID, Object& object);
    void AddRawObject(int localID, int classID, const std::vector<uint8_t>& bytes, bool destroyed = false);
    SerializedFileWriter& Writer() { return m_Writer; }
    // Writes the file and destroys the objects.
    void Write(const std::string& path);

private:
    SerializedFileWriter m_Writer;
    std::vector<Object*> m_Objects;
    std::map<std::string, int> m_ExternalIndices;
    int m_NextExternalID = 900000;
};

// The global managers "mainData" holds at local IDs 1-17, a stand-in or a
// real one per slot; missingSlots are left out of the file. The file's
// level part (local IDs from 100) is filled by the caller through `level`.
void WriteMainData(const std::string& path, const std::vector<int>& missingSlots,
                   void (*level)(FixtureFile& file) = nullptr);

// Every test starts from an empty world with a fresh persistent manager and
// ends with every object deleted and the preload manager destroyed.
class LoadingTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
};

// An active run-time game object with a transform.
GameObject* NewGameObjectForTests(const char* name);
// Deletes every loaded object and empties the manager context.
void DeleteAllObjects();
// Pumps the preload manager until the operation is done, and once more for
// its callbacks.
void PumpUntilDone(class PreloadManagerOperation& operation);
// Loaded objects of a class, by name.
Object* FindLoadedByName(int classID, const std::string& name);
int CountLoaded(int classID);
