// Prefabs, the game objects of asset files, against the game objects of a
// level and the clones made of prefabs: on every road that loads them, the
// level's objects and the clones take part in the scene (active, on the
// active lists, their behaviours in the update lists, their renderers queued
// for the scene, the level's message), the prefabs never do.
#include "Tests/Runtime/Serialize/Loading/LoadingTestSupport.h"

#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/CloneObject.h"
#include "Runtime/Misc/PlayerLevelState.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const int kPrefabLocalID = 2;

// A game object with a transform, a behaviour, a renderer and a component
// that records the level's message and refers to target; its transform
// under parent, if any.
GameObject& AddLiveParts(FixtureFile& file, int localID, const std::string& name, Transform* parent, int targetID = 0)
{
    Transform* transform = Object::Produce<Transform>();
    transform->Reset();
    LoadingTestComponent* component = Object::Produce<LoadingTestComponent>();
    component->m_Target.SetInstanceID(targetID);
    GameObject& go = file.AddGameObject(localID, name.c_str(),
                                        { { localID + 1, transform },
                                          { localID + 2, Object::Produce<LoadingTestBehaviour>() },
                                          { localID + 3, Object::Produce<TestRenderer>() },
                                          { localID + 4, component } });
    if (parent != nullptr)
        transform->SetParent(parent, false);
    return go;
}

// "<assets>": PreloadData (1) naming the prefab "<name>" (2), whose child
// "<name> Top" (10) has the same parts.
void WritePrefabAssets(const std::string& assets, const std::string& name, bool preloaded)
{
    FixtureFile file;
    PreloadData& preload = file.Add<PreloadData>(1, "");
    GameObject& prefab = AddLiveParts(file, kPrefabLocalID, name, nullptr);
    AddLiveParts(file, 10, name + " Top", prefab.QueryComponent<Transform>());
    if (preloaded)
        preload.m_Assets.push_back(PPtr<Object>(&prefab));
    file.Write(assets);
}

// The level's part: a render-settings manager and the scene object "<name>",
// which refers to the prefab of the shared assets (so that it is in use).
std::string gSceneName;
std::string gSharedAssets;
void WriteScenePart(FixtureFile& file)
{
    file.Add<StandInRenderSettings>(50, "");
    AddLiveParts(file, 100, gSceneName, nullptr, file.ExternalReference(gSharedAssets, kPrefabLocalID));
}

bool OnAnActiveList(GameObject& go)
{
    for (IntrusiveList* list : { &GameObject::GetActiveTaggedGameObjects(), &GameObject::GetActiveUntaggedGameObjects() })
        for (IntrusiveListNode* node = list->First(); node != list->End(); node = node->GetNext())
            if (GameObject::GetGameObjectOfNode(node) == &go)
                return true;
    return false;
}

std::vector<GameObject*> Hierarchy(GameObject& root)
{
    std::vector<GameObject*> all = { &root };
    Transform* transform = root.QueryComponent<Transform>();
    for (int i = 0; transform != nullptr && i < transform->GetChildrenCount(); ++i)
        all.push_back(transform->GetChild(i)->GetGameObjectPtr());
    return all;
}

// Whether each game object of the hierarchy and each of its parts takes
// part in the scene; its component heard the level's message when it does
// and the load sends one.
void ExpectInScene(GameObject& root, bool expected, bool levelMessageSent = false)
{
    std::set<int> heard;
    for (const std::pair<int, int>& message : LevelWasLoadedMessages())
        heard.insert(message.first);
    for (GameObject* go : Hierarchy(root))
    {
        ASSERT_NE(nullptr, go);
        SCOPED_TRACE(go->GetName());
        EXPECT_EQ(!expected, go->IsPersistent());
        EXPECT_EQ(expected, go->IsActive());
        EXPECT_EQ(expected, OnAnActiveList(*go));
        LoadingTestBehaviour* behaviour = go->QueryComponent<LoadingTestBehaviour>();
        TestRenderer* renderer = go->QueryComponent<TestRenderer>();
        LoadingTestComponent* component = go->QueryComponent<LoadingTestComponent>();
        ASSERT_TRUE(behaviour != nullptr && renderer != nullptr && component != nullptr);
        EXPECT_EQ(expected, component->IsActive());
        EXPECT_EQ(expected, behaviour->IsAddedToManager());
        EXPECT_EQ(expected, renderer->IsInUpdateList());
        EXPECT_EQ(expected && levelMessageSent, heard.count(component->GetInstanceID()) != 0);
    }
}

int UpdatesOf(GameObject& go)
{
    return go.QueryComponent<LoadingTestBehaviour>()->updates;
}

class PrefabLoadingTest : public LoadingTest
{
protected:
    void Load(const std::string& level, const std::string& assets, int index, int mode, bool blocking = false)
    {
        PreloadLevelOperation* operation = PreloadLevelOperation::Create(level, assets, index, mode, blocking);
        PumpUntilDone(*operation);
        operation->Release();
    }

    GameObject* Find(const std::string& name)
    {
        return static_cast<GameObject*>(FindLoadedByName(ClassID(GameObject), name));
    }
};
}

TEST_F(PrefabLoadingTest, OnEveryLoadTheLevelsObjectsTakePartInTheSceneAndItsPrefabsNever)
{
    struct Case
    {
        const char* what;
        int mode;
        // Whether the prefab is read through the shared assets' preload data.
        bool preloaded;
        bool levelMessage;
    };
    const Case cases[] = {
        { "first level", PreloadLevelOperation::kLoadMainData, true, false },
        { "single level", PreloadLevelOperation::kLoadLevel, true, true },
        { "additive level", PreloadLevelOperation::kLoadAdditiveLevel, false, false },
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (n > 0)
        {
            TearDown();
            SetUp();
        }
        const std::string assets = FormatString("sharedassets%d.assets", n);
        gSharedAssets = assets;
        const std::string prefabName = FormatString("Prefab%d", n);
        gSceneName = FormatString("Scene%d", n);
        WritePrefabAssets(assets, prefabName, c.preloaded);
        if (c.mode == PreloadLevelOperation::kLoadMainData)
        {
            WriteMainData("mainData", {}, &WriteScenePart);
            ASSERT_EQ("", PlayerLoadGlobalManagers("mainData"));
            ResetLevelState(0);
            Load("mainData", assets, 0, c.mode, true);
        }
        else
        {
            WriteMainData("mainData", {});
            ASSERT_EQ("", PlayerLoadGlobalManagers("mainData"));
            const std::string level = FormatString("level%d", n);
            FixtureFile file;
            WriteScenePart(file);
            file.Write(level);
            Load(level, assets, n, c.mode);
        }

        GameObject* scene = Find(gSceneName);
        GameObject* prefab = Find(prefabName);
        ASSERT_NE(nullptr, scene);
        ASSERT_NE(nullptr, prefab) << "the whole shared-assets file is read";
        ExpectInScene(*scene, true, c.levelMessage);
        ExpectInScene(*prefab, false, c.levelMessage);

        GetBehaviourManager()->Update();
        EXPECT_EQ(1, UpdatesOf(*scene));
        for (GameObject* go : Hierarchy(*prefab))
            EXPECT_EQ(0, UpdatesOf(*go)) << go->GetName();
        ++n;
    }
}

TEST_F(PrefabLoadingTest, ClonesOfAPrefabTakePartInTheSceneAndThePrefabStaysAsItWas)
{
    WritePrefabAssets("sharedassets0.assets", "Prefab", true);
    gSceneName = "Scene";
    gSharedAssets = "sharedassets0.assets";
    WriteMainData("mainData", {}, &WriteScenePart);
    ASSERT_EQ("", PlayerLoadGlobalManagers("mainData"));
    ResetLevelState(0);
    Load("mainData", "sharedassets0.assets", 0, PreloadLevelOperation::kLoadMainData, true);
    GameObject* prefab = Find("Prefab");
    ASSERT_NE(nullptr, prefab);
    const int prefabID = prefab->GetInstanceID();

    // Cloned twice: the second clone shows the prefab untouched by the first.
    for (int k = 0; k < 2; ++k)
    {
        SCOPED_TRACE(k);
        Object* made = InstantiateObject(*prefab, Vector3f(float(k), 0.0f, 0.0f), Quaternionf::identity);
        ASSERT_NE(nullptr, made);
        ASSERT_EQ(ClassID(GameObject), made->GetClassID());
        GameObject& clone = *static_cast<GameObject*>(made);
        EXPECT_EQ(std::string("Prefab(Clone)"), clone.GetName());
        EXPECT_LT(clone.GetInstanceID(), 0);
        ExpectInScene(clone, true);
        ExpectInScene(*prefab, false);
        EXPECT_EQ(prefab, Object::FindInstanceInMemory(prefabID));
        EXPECT_EQ(2u, Hierarchy(*prefab).size());

        GetBehaviourManager()->Update();
        for (GameObject* go : Hierarchy(clone))
            EXPECT_EQ(1, UpdatesOf(*go)) << go->GetName();
        for (GameObject* go : Hierarchy(*prefab))
            EXPECT_EQ(0, UpdatesOf(*go)) << go->GetName();
    }
    EXPECT_EQ(2, UpdatesOf(*Find("Scene")));
}

TEST_F(PrefabLoadingTest, APrefabLoadedOnTheMainThreadOrByAnAssetPreloadTakesNoPart)
{
    WriteMainData("mainData", {});
    ASSERT_EQ("", PlayerLoadGlobalManagers("mainData"));
    WritePrefabAssets("prefabs.assets", "Asked", false);
    WritePrefabAssets("preloaded.assets", "Preloaded", true);

    // Dereferenced where it is needed, as a resource is.
    PPtr<GameObject> asked;
    asked.SetInstanceID(GetPersistentManager().PathAndLocalIDToInstanceID("prefabs.assets", kPrefabLocalID));
    GameObject* prefab = asked.Dereference();
    ASSERT_NE(nullptr, prefab);
    // Its child comes with it through the transform's references.
    ExpectInScene(*prefab, false);

    // Read on the loading thread through the assets' preload data alone.
    Load("", "preloaded.assets", -1, PreloadLevelOperation::kLoadAssetBundle);
    GameObject* preloaded = Find("Preloaded");
    ASSERT_NE(nullptr, preloaded);
    ExpectInScene(*preloaded, false);

    GetBehaviourManager()->Update();
    for (GameObject* root : { prefab, preloaded })
        for (GameObject* go : Hierarchy(*root))
            EXPECT_EQ(0, UpdatesOf(*go)) << go->GetName();
}
