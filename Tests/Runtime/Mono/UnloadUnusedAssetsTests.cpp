// The unloading of unused assets with the real script runtime: wrappers held
// only weakly through the runtime's collection, restored when scripts still
// reach them, and a stored behaviour whose managed instance the collection
// took, read again from its file.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/HandLaidBytes.h"
#include "Tests/Support/LogCapture.h"

namespace
{
const bool gEnvironment = AddMonoTestEnvironment();

typedef std::vector<uint8_t> Bytes;

enum
{
    kPrefabID = 1,
    kPrefabTransformID = 2,
    kStoredBehaviourID = 3,
    kStoredScriptID = 4,
};

// A game object with its transform, both added to the file.
GameObject* AddGameObject(SerializedFileWriter& writer, const char* name, int id, int transformID)
{
    GameObject* go = NewGameObject(name);
    Transform* transform = Object::Produce<Transform>();
    transform->Reset();
    go->AddComponentInternal(transform);
    writer.AddObject(id, *go);
    writer.AddObject(transformID, *transform);
    return go;
}

// A behaviour of a script asset of this file on a game object of this file
// that does not list it, its script fields' bytes after its own; then the
// script asset, to destroy once the file is written.
MonoScript* AddStoredBehaviour(SerializedFileWriter& writer, int id, int gameObjectID, int scriptID, const char* className,
                        const Bytes& fields)
{
    Bytes behaviour;
    AppendWord(behaviour, 0);  // m_GameObject: this file's
    AppendWord(behaviour, gameObjectID);
    AppendWord(behaviour, 1);  // m_Enabled, aligned
    AppendWord(behaviour, 0);  // m_Script: this file's
    AppendWord(behaviour, scriptID);
    AppendWord(behaviour, 0);  // m_Name: empty
    behaviour.insert(behaviour.end(), fields.begin(), fields.end());
    writer.AddObjectData(id, ClassID(MonoBehaviour), behaviour);

    MonoScript* script = Object::Produce<MonoScript>();
    script->Reset();
    script->SetName(className);
    script->SetClassIdentity(className, "", "TestScripts.dll", false);
    writer.AddObject(scriptID, *script);
    return script;
}

// A prefab game object (1) with its transform (2), and a behaviour (3) of
// the script asset (4) that names the prefab as its game object while the
// prefab does not list it: nothing but its managed instance holds it.
void WriteAssetFile(const std::string& path)
{
    SerializedFileWriter writer;
    GameObject* prefab = AddGameObject(writer, "Prefab", kPrefabID, kPrefabTransformID);
    MonoScript* script = AddStoredBehaviour(writer, kStoredBehaviourID, kPrefabID, kStoredScriptID, "StoredScript", Bytes());
    ASSERT_TRUE(writer.WriteToFile(path));
    DestroyGameObjectAndComponents(prefab);
    DestroySingleObject(script);
}

// A second file: a holder game object (1) with its transform (2); a
// behaviour (3) of the PanelHolder script (4) that names the holder as its
// game object (unlisted, as above) and the panel prefab (5) in its field;
// the panel's transform (6) has one child, the transform (8) of a content
// game object (7).
enum
{
    kHolderID = 1,
    kHolderTransformID = 2,
    kPanelHolderID = 3,
    kPanelHolderScriptID = 4,
    kPanelID = 5,
    kPanelTransformID = 6,
    kContentID = 7,
    kContentTransformID = 8,
};

void WritePanelFile(const std::string& path)
{
    SerializedFileWriter writer;
    GameObject* holder = AddGameObject(writer, "Holder", kHolderID, kHolderTransformID);
    GameObject* panel = AddGameObject(writer, "Panel", kPanelID, kPanelTransformID);
    GameObject* content = AddGameObject(writer, "Content", kContentID, kContentTransformID);
    content->QueryComponent<Transform>()->SetParent(panel->QueryComponent<Transform>());
    Bytes field;
    AppendWord(field, 0);  // panel: this file's
    AppendWord(field, kPanelID);
    MonoScript* script = AddStoredBehaviour(writer, kPanelHolderID, kHolderID, kPanelHolderScriptID, "PanelHolder", field);
    ASSERT_TRUE(writer.WriteToFile(path));
    DestroySingleObject(script);
    DestroyGameObjectAndComponents(content);
    DestroyGameObjectAndComponents(panel);
    DestroyGameObjectAndComponents(holder);
}

uintptr_t Disguised(const void* pointer)
{
    return ~reinterpret_cast<uintptr_t>(pointer);
}

// The collector scans the stack conservatively, up from wherever it is
// called. A wrapper's address left in a temporary of the test's own frame,
// or in the dead frames below it that the collection's calls do not
// overwrite, would keep the wrapper alive. So the calls that handle
// wrappers run in frames of their own, and the dead stack is cleared before
// each collection.
__attribute__((noinline)) void KeepInScript(MonoBehaviour& keeper, Object& object)
{
    CallScript(keeper, "Keep", ObjectToScriptingWrapper(&object));
}

__attribute__((noinline)) uintptr_t DisguisedWrapper(const Object& object)
{
    return Disguised(object.GetManagedWrapper());
}

__attribute__((noinline)) void ClearDeadStack()
{
    char dead[64 * 1024];
    memset(dead, 0, sizeof dead);
    asm volatile("" : : "r"(dead) : "memory");
}

__attribute__((noinline)) void CollectSharedAssetsOnAClearStack()
{
    ClearDeadStack();
    GarbageCollectSharedAssets(true);
}

// "kept=<id>;dropped=<id>;" from the keeper's trace.
int TracedID(const std::string& trace, const char* key)
{
    const size_t at = trace.find(std::string(key) + "=");
    return at == std::string::npos ? 0 : std::atoi(trace.c_str() + at + strlen(key) + 1);
}

class UnloadUnusedAssetsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/zorva-unload-XXXXXX";
        const int fd = mkstemp(pattern);
        close(fd);
        m_Path = pattern;
        InitPersistentManager();
        WriteAssetFile(m_Path);
        TakeTrace();
    }
    void TearDown() override
    {
        CallScript(*m_Keeper, "Forget");
        DestroyTestGameObject(m_Scene);
        for (int localID : { kStoredBehaviourID, kPrefabTransformID, kPrefabID, kStoredScriptID })
            if (Object* stored = Object::FindInstanceInMemory(FileID(localID)))
                DestroySingleObject(stored);
        CleanupPersistentManager();
        std::remove(m_Path.c_str());
        TakeTrace();
        // The passes' collections found earlier tests' garbage too: its
        // finalizers' releases are not left for the next test to meet.
        CollectGarbageAndRunReleases();
    }

    int FileID(int localID) { return GetPersistentManager().PathAndLocalIDToInstanceID(m_Path, localID); }
    template<class T> T* LoadStored(int localID) { return PPtr<T>::FromInstanceID(FileID(localID)).Dereference(); }

    std::string m_Path;
    GameObject* m_Scene = nullptr;
    MonoBehaviour* m_Keeper = nullptr;
};
}

TEST_F(UnloadUnusedAssetsTest, ScriptsKeepWhatTheyReachAndLostInstancesAreReadAgain)
{
    GameObject* prefab = LoadStored<GameObject>(kPrefabID);
    ASSERT_NE(nullptr, prefab);
    MonoScript* script = LoadStored<MonoScript>(kStoredScriptID);
    ASSERT_NE(nullptr, script);
    // The manager lists every script asset, as a built bundle does.
    AddMonoScript(script);
    MonoBehaviour* stored = LoadStored<MonoBehaviour>(kStoredBehaviourID);
    ASSERT_NE(nullptr, stored);
    ASSERT_TRUE(stored->IsInstanceBound());
    EXPECT_EQ("StoredScript.new", TakeTrace());

    m_Scene = NewActiveGameObject("Keeper");
    m_Keeper = AddTestScript(*m_Scene, "AssetKeeper");
    GetTestScript("Settings");
    KeepInScript(*m_Keeper, *prefab);
    // Kept disguised: the collector scans this stack for anything that looks
    // like a reference.
    const uintptr_t prefabWrapper = DisguisedWrapper(*prefab);
    CallScript(*m_Keeper, "MakeSettings");
    const std::string made = TakeTrace();
    const int keptSettings = TracedID(made, "kept");
    const int droppedSettings = TracedID(made, "dropped");
    ASSERT_NE(nullptr, Object::FindInstanceInMemory(keptSettings)) << made;
    ASSERT_NE(nullptr, Object::FindInstanceInMemory(droppedSettings)) << made;

    LogCapture log;
    CollectSharedAssetsOnAClearStack();

    // Reached from a script's field: kept, with the wrapper it had.
    EXPECT_EQ(prefab, Object::FindInstanceInMemory(FileID(kPrefabID)));
    EXPECT_EQ(prefabWrapper, DisguisedWrapper(*prefab));
    EXPECT_NE(nullptr, Object::FindInstanceInMemory(keptSettings));
    // The stored behaviour lost its instance in the collection and was read
    // again from its file: the same object with a new instance.
    EXPECT_EQ(stored, Object::FindInstanceInMemory(FileID(kStoredBehaviourID)));
    EXPECT_TRUE(stored->IsInstanceBound());
    EXPECT_EQ(script, stored->GetScript().Dereference());
    EXPECT_EQ("StoredScript.new", TakeTrace());
    // Made and dropped by a script: its wrapper does not survive, and the
    // settings object goes with it. A word left in a register or another
    // thread's stack can hold it through one conservative scan (seen on a
    // loaded machine), never through a few; a wrapper the engine itself held
    // would survive them all.
    for (int again = 0; again < 3 && Object::FindInstanceInMemory(droppedSettings) != nullptr; ++again)
        CollectSharedAssetsOnAClearStack();
    EXPECT_EQ(nullptr, Object::FindInstanceInMemory(droppedSettings));
    EXPECT_NE(std::string::npos, log.ConsoleText().find("\nUnloading 1 unused Assets to reduce memory usage."))
        << log.ConsoleText();
    EXPECT_EQ(stored, Object::FindInstanceInMemory(FileID(kStoredBehaviourID)));
    EXPECT_NE(nullptr, Object::FindInstanceInMemory(keptSettings));
    TakeTrace();

    // Once the script lets go, the prefab and the settings go too. (The
    // stored behaviour goes first: read again, it would load the game object
    // it names back in.)
    DestroySingleObject(stored);
    CallScript(*m_Keeper, "Forget");
    CollectSharedAssetsOnAClearStack();
    EXPECT_EQ(nullptr, Object::FindInstanceInMemory(FileID(kPrefabID)));
    EXPECT_EQ(nullptr, Object::FindInstanceInMemory(FileID(kPrefabTransformID)));
    EXPECT_EQ(nullptr, Object::FindInstanceInMemory(keptSettings));
    EXPECT_EQ(m_Keeper, Object::FindInstanceInMemory(m_Keeper->GetInstanceID()));
}

// Reading the stored behaviour loaded the panel it names, the panel's
// transform and (through the transform's child list) the child transform,
// but not the child's game object. Unreached, the panel goes with its
// transform while the child transform waits to be unloaded with its father
// link pointing at the freed parent; the behaviour, its instance lost, is
// read again and loads the panel back. It meets its child freshly loaded,
// not the stale one: no consistency line, and the panel in memory is whole.
TEST_F(UnloadUnusedAssetsTest, APrefabReadAgainAfterItsTransformWentMeetsItsChildFreshFromItsFile)
{
    char pattern[] = "/tmp/zorva-unload-panel-XXXXXX";
    close(mkstemp(pattern));
    const std::string path = pattern;
    WritePanelFile(path);
    PersistentManager& pm = GetPersistentManager();
    const auto id = [&](int localID) { return pm.PathAndLocalIDToInstanceID(path, localID); };

    GameObject* holder = PPtr<GameObject>::FromInstanceID(id(kHolderID)).Dereference();
    ASSERT_NE(nullptr, holder);
    MonoScript* script = PPtr<MonoScript>::FromInstanceID(id(kPanelHolderScriptID)).Dereference();
    ASSERT_NE(nullptr, script);
    AddMonoScript(script);
    MonoBehaviour* stored = PPtr<MonoBehaviour>::FromInstanceID(id(kPanelHolderID)).Dereference();
    ASSERT_NE(nullptr, stored);
    ASSERT_TRUE(stored->IsInstanceBound());
    ASSERT_NE(nullptr, Object::FindInstanceInMemory(id(kPanelTransformID)));
    ASSERT_NE(nullptr, Object::FindInstanceInMemory(id(kContentTransformID)));
    ASSERT_EQ(nullptr, Object::FindInstanceInMemory(id(kContentID))) << "the child's game object was loaded too";

    m_Scene = NewActiveGameObject("Keeper");
    m_Keeper = AddTestScript(*m_Scene, "AssetKeeper");
    KeepInScript(*m_Keeper, *holder);

    LogCapture log;
    CollectSharedAssetsOnAClearStack();
    EXPECT_EQ(0u, log.CountContaining("has another parent")) << log.ConsoleText();
    ASSERT_EQ(stored, Object::FindInstanceInMemory(id(kPanelHolderID)));
    EXPECT_TRUE(stored->IsInstanceBound()) << "the behaviour was not read again";
    Transform* panel = dynamic_cast<Transform*>(Object::FindInstanceInMemory(id(kPanelTransformID)));
    ASSERT_NE(nullptr, panel) << "reading the behaviour again did not load the panel";
    // The child in memory is the one the panel lists, and names the panel
    // as its father. (Without the fresh read, the listed child was freed.)
    Transform* child = dynamic_cast<Transform*>(Object::FindInstanceInMemory(id(kContentTransformID)));
    ASSERT_NE(nullptr, child) << "the panel's child is not in memory";
    ASSERT_EQ(1, panel->GetChildrenCount());
    EXPECT_EQ(child, panel->GetChild(0));
    EXPECT_EQ(panel, child->GetParent());

    DestroySingleObject(stored);
    CallScript(*m_Keeper, "Forget");
    for (int localID : { kContentTransformID, kContentID, kPanelTransformID, kPanelID, kHolderTransformID, kHolderID,
                         kPanelHolderScriptID })
        if (Object* loaded = Object::FindInstanceInMemory(id(localID)))
            DestroySingleObject(loaded);
    std::remove(path.c_str());
}
