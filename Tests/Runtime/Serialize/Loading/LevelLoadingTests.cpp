/*
 * Runs the player's start-up and its level loads against files the tests write themselves, and
 * checks the resulting scene, managers, instance IDs, messages and log. Most tests first bring up
 * the global managers and level 0 from "mainData", then write a further level with its shared
 * assets and load it through a preload operation pumped to its end. Mode 0 replaces the scene,
 * mode 1 adds to it and mode 2 is the start-up load. Later tests damage the level on purpose, with
 * raw bytes, wrong references or awkward local IDs, and check what the load makes of it.
 */
#include <climits>

#include "Tests/Runtime/Serialize/Loading/LoadingTestSupport.h"

#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Random/Random.h"
#include "Runtime/Misc/PlayerLevelState.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// A scene game object with a transform and a test component pointing at target.
GameObject& AddSceneObject(FixtureFile& file, int localID, const char* name, int targetID)
{
    // The object takes three local IDs in a row: its own, the next for the transform and the one
    // after for the component. Callers have to space their objects at least 3 apart. A target of 0
    // means no reference.
    Transform* transform = Object::Produce<Transform>();
    transform->Reset();
    LoadingTestComponent* component = Object::Produce<LoadingTestComponent>();
    component->m_Target.SetInstanceID(targetID);
    return file.AddGameObject(localID, name, { { localID + 1, transform }, { localID + 2, component } });
}

// "sharedassets<n>.assets": PreloadData (1) naming "Shared<n>" (2), and "Loose<n>" (3).
void WriteSharedAssets(int n)
{
    FixtureFile file;
    PreloadData& preload = file.Add<PreloadData>(1, "");
    LoadingTestAsset& shared = file.Add<LoadingTestAsset>(2, "");
    shared.SetName(FormatString("Shared%d", n).c_str());
    file.Add<LoadingTestAsset>(3, "").SetName(FormatString("Loose%d", n).c_str());
    // Only the shared asset is named by the preload data. The loose one is in the file but has no
    // referrer, which lets tests tell what is loaded from what is later found unused.
    preload.m_Assets.push_back(PPtr<Object>(&shared));
    file.Write(FormatString("sharedassets%d.assets", n));
}

// WriteLevelPart receives nothing but the file when WriteMainData calls it, so the level number
// reaches it through this variable. It has to be set before either writer runs.
int gLevelNumber = 0;

// The scene of a level: a render-settings manager, then "Player<n>" whose
// component refers to "Shared<n>".
void WriteLevelPart(FixtureFile& file)
{
    file.Add<StandInRenderSettings>(50, "");
    AddSceneObject(file, 100, FormatString("Player%d", gLevelNumber).c_str(),
                   file.ExternalReference(FormatString("sharedassets%d.assets", gLevelNumber), 2));
}

void WriteLevel(int n)
{
    // Set first, because WriteLevelPart takes both the player's name and the name of the shared
    // assets file from it.
    gLevelNumber = n;
    WriteSharedAssets(n);
    FixtureFile file;
    WriteLevelPart(file);
    file.Write(FormatString("level%d", n));
}

class LevelLoadingTest : public LoadingTest
{
protected:
    // Start-up: the global managers and the first level from "mainData".
    void StartWithFirstLevel()
    {
        // Reset because an earlier test may have left another number here.
        gLevelNumber = 0;
        WriteSharedAssets(0);
        WriteMainData("mainData", {}, &WriteLevelPart);
        // The managers must be in place before the level operation runs. The level is read from
        // the same file that they came from.
        ASSERT_EQ("", PlayerLoadGlobalManagers("mainData"));
        ResetLevelState(0);
        PreloadLevelOperation* first = PreloadLevelOperation::Create("mainData", "sharedassets0.assets", 0, 2, true);
        // A single update completes this operation, unlike those made by Load, which are pumped
        // until they are done.
        GetPreloadManager().UpdateForFrame();
        EXPECT_TRUE(first->IsDone());
        first->Release();
    }

    // Returns only when the operation has finished and been released, so callers can check the
    // scene at once. The index is the one that level messages and GetLoadedLevel report; a level
    // from a bundle passes -1.
    void Load(const std::string& level, const std::string& assets, int index, int mode)
    {
        PreloadLevelOperation* operation = PreloadLevelOperation::Create(level, assets, index, mode, false);
        PumpUntilDone(*operation);
        EXPECT_FLOAT_EQ(1.0f, operation->GetProgress());
        operation->Release();
    }

    LoadingTestComponent* ComponentOf(const char* gameObjectName)
    {
        // Gives null both when the object is not loaded and when it has no such component, so a
        // test can use it to check for absence too.
        GameObject* go = static_cast<GameObject*>(FindLoadedByName(ClassID(GameObject), gameObjectName));
        return go ? go->QueryComponent<LoadingTestComponent>() : nullptr;
    }
};
}

TEST_F(LevelLoadingTest, GlobalManagersComeFromMainDataAndIdentitiesMoveUp)
{
    WriteMainData("mainData", {});
    ASSERT_EQ("", PreloadSettingsManagers("mainData"));
    ManagerContext& context = GetManagerContext();
    // These are the slots that the earlier, smaller settings step must already have filled. The
    // full load that follows has to cope with them being occupied.
    for (int slot : { 0, 1, 11, 6, 13 })
        ASSERT_NE(nullptr, context.m_Managers[slot]) << slot;

    ASSERT_EQ("", PlayerLoadGlobalManagers("mainData"));
    for (int slot = 0; slot < ManagerContext::kFirstLevelManager; ++slot)
    {
        ASSERT_NE(nullptr, context.m_Managers[slot]) << slot;
        EXPECT_EQ(context.m_ManagerClassIDs[slot], context.m_Managers[slot]->GetClassID());
        // Being persistent shows that the manager came from the file and is not a default made in
        // its place.
        EXPECT_TRUE(context.m_Managers[slot]->IsPersistent()) << slot;
    }
    // After start-up, identities for files begin above 10000 and those of objects made at run time
    // below -10000. The range in between stays out of reach for both.
    EXPECT_GE(GetPersistentManager().PathAndLocalIDToInstanceID("later.assets", 1), 10002);
    EXPECT_LE(Object::Produce<LoadingTestAsset>()->GetInstanceID(), -10002);
}

TEST_F(LevelLoadingTest, ASlotWithoutAManagerInTheFileGetsADefaultOne)
{
    struct Case
    {
        const char* what;
        bool assetInstead;
    };
    // In these files the manager of slot n sits at local ID n + 1, so the time manager belongs at
    // 8. One file has nothing there, the other an asset that is no manager; both must end the same
    // way.
    for (const Case& c : { Case{ "nothing at local ID 8", false }, Case{ "an asset at local ID 8", true } })
    {
        SCOPED_TRACE(c.what);
        DeleteAllObjects();
        // Each case uses its own path, so identities handed out for the first file cannot answer
        // for the second.
        const std::string path = c.assetInstead ? "mainDataAsset" : "mainDataMissing";
        if (c.assetInstead)
            WriteMainData(path, { ManagerContext::kTimeManager }, [](FixtureFile& file) { file.Add<LoadingTestAsset>(8); });
        else
            WriteMainData(path, { ManagerContext::kTimeManager });
        ASSERT_EQ("", PlayerLoadGlobalManagers(path));
        Object* time = GetManagerPtrFromContext(ManagerContext::kTimeManager);
        ASSERT_NE(nullptr, time);
        EXPECT_EQ(ClassID(TimeManager), time->GetClassID());
        // A negative ID marks an object made at run time, so this manager was produced as a
        // default and not read from the file.
        EXPECT_LT(time->GetInstanceID(), 0);
        EXPECT_EQ(std::string("TimeManager"), time->GetName());
        EXPECT_EQ(time, GetTimeManagerPtr());
    }
}

TEST_F(LevelLoadingTest, AMistypedOrDuplicatedManagerStopsTheLoadWithItsText)
{
    // Leaves out the input manager of slot 1 and puts an audio manager at its local ID 2. A
    // manager of the wrong class is an error, whereas the plain asset of the previous test was
    // replaced by a default.
    WriteMainData("mainDataWrong", { ManagerContext::kInputManager }, [](FixtureFile& file) {
        file.Add<StandInAudioManager>(2);
    });
    EXPECT_EQ("Could not load global game manager #1\n", PlayerLoadGlobalManagers("mainDataWrong"));
    // The two entry points word the failure differently, and only the full load ends its text with
    // a newline.
    EXPECT_EQ("Could not preload global game manager #1", PreloadSettingsManagers("mainDataWrong"));

    DeleteAllObjects();
    WriteMainData("mainData", {});
    // The file brings an audio manager of its own, so this one makes two, and the load has to
    // refuse instead of choosing between them.
    Object::Produce<StandInAudioManager>();
    EXPECT_EQ("PlayerLoadGlobalManagers:  Too many instances of AudioManager\n", PlayerLoadGlobalManagers("mainData"));
}

TEST_F(LevelLoadingTest, TheFirstLevelComesFromMainDataWithItsSharedAssets)
{
    StartWithFirstLevel();
    LoadingTestComponent* player = ComponentOf("Player0");
    ASSERT_NE(nullptr, player);
    // Looks in memory only. A dereference could load the asset on the spot and hide that the level
    // load had not brought it in.
    Object* shared = Object::FindInstanceInMemory(player->m_Target.GetInstanceID());
    ASSERT_NE(nullptr, shared);
    EXPECT_EQ(std::string("Shared0"), shared->GetName());
    // The asset is told once that it was loaded, with mode 3; a second notice would add an entry.
    EXPECT_EQ(std::vector<int>({ 3 }), static_cast<LoadingTestAsset*>(shared)->postLoadModes);
    // The whole shared file is read at start-up, including the asset that the preload data does
    // not name.
    EXPECT_NE(nullptr, FindLoadedByName(kLoadingTestAssetClassID, "Loose0"));
    Object* renderSettings = GetManagerPtrFromContext(ManagerContext::kRenderSettings);
    ASSERT_NE(nullptr, renderSettings);
    EXPECT_EQ(ClassID(RenderSettings), renderSettings->GetClassID());
    // The scene took one stretch of IDs and has no stored identity.
    EXPECT_FALSE(player->IsPersistent());
    EXPECT_FALSE(GetPersistentManager().IsStreamOpen("mainData"));
    // The start-up load sends no level message, although the scene has a component that would
    // record one.
    EXPECT_TRUE(LevelWasLoadedMessages().empty());
}

TEST_F(LevelLoadingTest, ASingleLevelLoadReplacesTheSceneButKeepsWhatWasKept)
{
    StartWithFirstLevel();
    GameObject* keeper = NewGameObjectForTests("Keeper");
    LoadingTestComponent* keeperComponent = Object::Produce<LoadingTestComponent>();
    keeper->AddComponentInternal(keeperComponent);
    // Gives the kept object the only reference to "Shared0" that outlives the old scene, which is
    // why that asset has to survive the unloading below.
    keeperComponent->m_Target = ComponentOf("Player0")->m_Target;
    DontDestroyOnLoad(keeper);
    GameObject* doomed = NewGameObjectForTests("Doomed");
    const int doomedID = doomed->GetInstanceID();
    Object* oldRenderSettings = GetManagerPtrFromContext(ManagerContext::kRenderSettings);
    // IDs are noted before the load, since the old objects are deleted by it and their pointers
    // become invalid.
    const int oldRenderSettingsID = oldRenderSettings->GetInstanceID();

    WriteLevel(1);
    LogCapture capture;
    Load("level1", "sharedassets1.assets", 1, 0);

    EXPECT_EQ(nullptr, Object::FindInstanceInMemory(doomedID));
    EXPECT_EQ(nullptr, FindLoadedByName(ClassID(GameObject), "Player0"));
    EXPECT_EQ(nullptr, Object::FindInstanceInMemory(oldRenderSettingsID));
    ASSERT_EQ(keeper, FindLoadedByName(ClassID(GameObject), "Keeper"));
    EXPECT_TRUE(keeper->IsActive());
    // Keeping the object must leave no mark on it: after the load it is active and its hide flags
    // are back at 0.
    EXPECT_EQ(0, keeper->GetHideFlags());
    LoadingTestComponent* player = ComponentOf("Player1");
    ASSERT_NE(nullptr, player);
    EXPECT_EQ(1, GetLoadedLevel());
    EXPECT_NE(nullptr, GetManagerPtrFromContext(ManagerContext::kRenderSettings));

    // The kept object's asset survives the unloading; what nothing uses goes.
    EXPECT_NE(nullptr, FindLoadedByName(kLoadingTestAssetClassID, "Shared0"));
    EXPECT_EQ(nullptr, FindLoadedByName(kLoadingTestAssetClassID, "Loose0"));
    EXPECT_TRUE(capture.ConsoleText().find("unused Assets to reduce memory usage") != std::string::npos);

    // Compared as sets, so the order in which the components hear the message does not matter.
    // Both the kept component and the new player's must have heard it, with level index 1.
    std::set<std::pair<int, int> > messages(LevelWasLoadedMessages().begin(), LevelWasLoadedMessages().end());
    const std::set<std::pair<int, int> > expected = { { keeperComponent->GetInstanceID(), 1 }, { player->GetInstanceID(), 1 } };
    EXPECT_EQ(expected, messages);
    EXPECT_FALSE(GetPersistentManager().IsStreamOpen("level1"));
}

// A kept object is deactivated for the change and active again after it;
// its components hear the change's own mode (1), by which a kept sound
// source plays on through the load.
TEST_F(LevelLoadingTest, AKeptObjectIsDeactivatedForTheChangeInTheModeOfOneThatLivesThroughIt)
{
    StartWithFirstLevel();
    GameObject* keeper = NewGameObjectForTests("Keeper");
    LoadingTestComponent* kept = Object::Produce<LoadingTestComponent>();
    keeper->AddComponentInternal(kept);
    DontDestroyOnLoad(keeper);
    ASSERT_TRUE(keeper->IsActive());
    // Drops what was recorded so far, so that the list checked at the end holds just the
    // deactivations of the level change.
    kept->m_DeactivateModes.clear();

    WriteLevel(1);
    LogCapture capture;
    Load("level1", "sharedassets1.assets", 1, 0);

    ASSERT_EQ(keeper, FindLoadedByName(ClassID(GameObject), "Keeper"));
    EXPECT_TRUE(keeper->IsActive());
    EXPECT_EQ(std::vector<int>({ 1 }), kept->m_DeactivateModes);
}

TEST_F(LevelLoadingTest, AnAdditiveLoadAddsTheSceneWithoutItsManagersOrMessages)
{
    StartWithFirstLevel();
    // Counted before the load. The added level has render settings of its own, so an unchanged
    // count shows that they were discarded and not added next to the scene's.
    const int renderSettings = CountLoaded(ClassID(RenderSettings));
    WriteLevel(2);
    Load("level2", "sharedassets2.assets", 2, 1);
    EXPECT_NE(nullptr, ComponentOf("Player0"));
    EXPECT_NE(nullptr, ComponentOf("Player2"));
    EXPECT_EQ(renderSettings, CountLoaded(ClassID(RenderSettings)));
    EXPECT_TRUE(LevelWasLoadedMessages().empty());
    // An additive load does not become the current level, even though it was given index 2.
    EXPECT_EQ(0, GetLoadedLevel());
}

TEST_F(LevelLoadingTest, DuplicateLevelManagersAreReportedOnceAndTheFirstWins)
{
    StartWithFirstLevel();
    WriteSharedAssets(3);
    {
        FixtureFile file;
        // Two managers for one slot, at neighbouring local IDs. The lower one gets the lower
        // instance ID and has to win.
        file.Add<StandInRenderSettings>(50, "");
        file.Add<StandInRenderSettings>(51, "");
        AddSceneObject(file, 100, "Player3", 0);
        file.Write("level3");
    }
    // The old scene's settings must go as well, so that the slot is decided between the two new
    // ones alone.
    const int previous = GetManagerPtrFromContext(ManagerContext::kRenderSettings)->GetInstanceID();
    LogCapture capture;
    Load("level3", "sharedassets3.assets", 3, 0);
    EXPECT_EQ(nullptr, Object::FindInstanceInMemory(previous));
    EXPECT_EQ(1u, capture.CountContaining("Multiple managers are loaded of type: RenderSettings"));
    // The first of the level's two (the lower preallocated ID) holds the
    // slot; the unused duplicate is unloaded with the other unused objects.
    Object* slot = GetManagerPtrFromContext(ManagerContext::kRenderSettings);
    ASSERT_NE(nullptr, slot);
    EXPECT_EQ(1, CountLoaded(ClassID(RenderSettings)));
    // Instance IDs advance by 2 for each local ID, so the duplicate at local ID 51 sat 2 above the
    // winner at 50.
    EXPECT_EQ(Object::FindInstanceInMemory(slot->GetInstanceID() + 2), nullptr);
}

TEST_F(LevelLoadingTest, ALevelFromABundleStaysOpenAfterItsLoad)
{
    StartWithFirstLevel();
    WriteLevel(4);
    std::string bytes;
    // The level is written as an ordinary file and its bytes are then offered as a memory stream
    // under another name, so the content is the same and only the source differs.
    ASSERT_TRUE(ReadFileToString(bytes, AppendPathName(FixtureFolder(), "level4")));
    std::vector<uint8_t> block(bytes.begin(), bytes.end());
    uint8_t* blocks[] = { block.data() };
    ASSERT_TRUE(GetPersistentManager().LoadMemoryStream("BuildPlayer-Bundled", blocks, block.size(), 0));
    // The index is -1 because a bundled level has no place in the list of built levels.
    Load("BuildPlayer-Bundled", "sharedassets4.assets", -1, 0);
    EXPECT_NE(nullptr, ComponentOf("Player4"));
    // Levels read from plain files have their stream closed after the load, as other tests here
    // check; one that was supplied from memory stays open.
    EXPECT_TRUE(GetPersistentManager().IsStreamOpen("BuildPlayer-Bundled"));
}

TEST_F(LevelLoadingTest, LocalIDsThatDoNotFitOneRangeDoNotCollideWithOtherFiles)
{
    StartWithFirstLevel();
    WriteSharedAssets(5);
    {
        FixtureFile file;
        // The two objects span local IDs from -40 to INT_MAX / 2 + 2. At 2 instance IDs for each
        // local ID the upper end alone needs 2147483650, more than an int holds, so no single
        // stretch can cover them.
        AddSceneObject(file, -40, "Negative", 0);
        AddSceneObject(file, INT_MAX / 2, "Huge", 0);
        file.Write("level5");
    }
    Load("level5", "sharedassets5.assets", 5, 1);
    GameObject* negative = static_cast<GameObject*>(FindLoadedByName(ClassID(GameObject), "Negative"));
    GameObject* huge = static_cast<GameObject*>(FindLoadedByName(ClassID(GameObject), "Huge"));
    ASSERT_NE(nullptr, negative);
    ASSERT_NE(nullptr, huge);
    // Both get positive IDs, which neither a negative local ID nor an overflowing product may
    // spoil.
    EXPECT_GT(negative->GetInstanceID(), 0);
    EXPECT_GT(huge->GetInstanceID(), 0);
    // The link from the transform back to its object shows that references inside the file follow
    // the new numbering too.
    EXPECT_EQ(negative, negative->QueryComponent<Transform>()->GetGameObjectPtr());
    // As scene objects they keep no stored identity and take part in the
    // scene; new identities come after theirs.
    PersistentManager& pm = GetPersistentManager();
    for (GameObject* go : { negative, huge })
    {
        EXPECT_FALSE(pm.GetRemapper().IsKnown(go->GetInstanceID())) << go->GetName();
        EXPECT_FALSE(go->IsPersistent()) << go->GetName();
        EXPECT_TRUE(go->IsActive()) << go->GetName();
    }
    const int next = pm.PathAndLocalIDToInstanceID("elsewhere.assets", 1);
    // A later file must be numbered above both objects, or one of its assets could take an ID that
    // a scene object already uses.
    EXPECT_GT(next, negative->GetInstanceID());
    EXPECT_GT(next, huge->GetInstanceID());
}

TEST_F(LevelLoadingTest, ALevelThatWouldFillTheIDSpaceIsNumberedOneByOne)
{
    StartWithFirstLevel();
    WriteSharedAssets(7);
    PersistentManager& pm = GetPersistentManager();
    // The level's largest local ID (its component, at local + 2) would make
    // the preallocated stretch end exactly at the last even positive ID.
    const long long first = (long long)pm.GetRemapper().GetHighestInstanceID() + 2;
    // Example with a highest ID of 20000: first is 20002 and local is (2147483646 - 20002) / 2 - 2
    // = 1073731820. The component at local + 2 would then get 20002 + 2 * 1073731822 = 2147483646,
    // which is INT_MAX - 1. The sum is done in long long so that it cannot overflow.
    const int local = (int)((INT_MAX - 1 - first) / 2) - 2;
    {
        FixtureFile file;
        AddSceneObject(file, local, "Far", 0);
        file.Write("level7");
    }
    LogCapture capture;
    Load("level7", "sharedassets7.assets", 7, 1);
    GameObject* far = static_cast<GameObject*>(FindLoadedByName(ClassID(GameObject), "Far"));
    ASSERT_NE(nullptr, far);
    // The range in the message runs from the game object to its component, the lowest and highest
    // local IDs in the file. It is reported once for the file, not for each object.
    EXPECT_EQ(1u, capture.CountContaining(FormatString("The objects of 'level7' (local IDs %d to %d) do not fit one range "
                                                       "of instance IDs; they are numbered one by one.",
                                                       local, local + 2)));
    EXPECT_FALSE(pm.GetRemapper().IsKnown(far->GetInstanceID()));
    EXPECT_FALSE(far->IsPersistent());
    EXPECT_TRUE(far->IsActive());
    // Numbering one by one uses up only a few IDs. Had the whole stretch been taken, the highest
    // ID would sit at the end of the range and leave nothing for later files.
    EXPECT_LT(pm.GetRemapper().GetHighestInstanceID(), Remapper::kLastPreallocatableID);
    // Later files still get fresh positive identities.
    const int next = pm.PathAndLocalIDToInstanceID("elsewhere.assets", 1);
    EXPECT_GT(next, far->GetInstanceID());
    // New identities go up in steps of 2, so the next local ID of the same file gets the next free
    // one.
    EXPECT_EQ(next + 2, pm.PathAndLocalIDToInstanceID("elsewhere.assets", 2));
}

TEST_F(LevelLoadingTest, ACorruptLevelLoadsWhatItCanAndReports)
{
    StartWithFirstLevel();
    WriteSharedAssets(6);
    {
        FixtureFile file;
        // A class the player does not know, a class without a factory here,
        // and bytes too short for a game object.
        file.AddRawObject(60, 195, { 1, 2, 3, 4 });
        // Each damaged object has a local ID of its own, ahead of the intact object, so the load
        // has to get past all three to reach "Survivor".
        file.AddRawObject(61, ClassID(Light), { 0, 0, 0, 0 });
        file.AddRawObject(62, ClassID(GameObject), { 9, 0, 0, 0, 1 });
        // The shared assets file holds local IDs 1 to 3 only. The reference to 77 has no object
        // behind it and must come out as null without costing the component its place in the
        // scene.
        AddSceneObject(file, 100, "Survivor", file.ExternalReference("sharedassets6.assets", 77));
        file.Write("level6");
    }
    LogCapture capture;
    Load("level6", "sharedassets6.assets", 6, 0);
    LoadingTestComponent* survivor = ComponentOf("Survivor");
    ASSERT_NE(nullptr, survivor);
    EXPECT_EQ(nullptr, survivor->m_Target.Dereference());
    // Any of these wordings will do: the test asks that the damage is reported, not which check
    // finds it first.
    EXPECT_TRUE(capture.Contains("The file is corrupted") || capture.Contains("Mismatched serialization") ||
                capture.Contains("corrupted"));
}

TEST_F(LevelLoadingTest, CleanupAllObjectsLeavesNothingLoaded)
{
    StartWithFirstLevel();
    // This asset would survive a collection of unused assets because of its flag, but the final
    // cleanup must take it as well.
    Object::Produce<LoadingTestAsset>()->SetHideFlags(4);
    CleanupAllObjects();
    EXPECT_EQ(0, CountLoaded(ClassID(Object)));
    // The slots have to be emptied together with the managers, or they would go on pointing at
    // deleted objects.
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        EXPECT_EQ(nullptr, GetManagerPtrFromContext(slot)) << slot;
}

namespace
{
// Moves a renderer to its place in the joined lightmap list. A negative index means that it uses
// no lightmap and stays as it is.
void ShiftLightmapIndex(Object& renderer, int offset)
{
    TestRenderer& lit = static_cast<TestRenderer&>(renderer);
    if (lit.GetLightmapIndex() >= 0)
        lit.SetLightmapIndex(lit.GetLightmapIndex() + offset);
}
}

TEST_F(LevelLoadingTest, AnAdditiveLevelsLightmapsFollowTheScenes)
{
    StartWithFirstLevel();
    // The scene's lightmaps, the second with textures the level holds; the
    // additive level brings two more.
    LightmapSettings* current = Object::Produce<LightmapSettings>();
    // Three entries in the running scene mean that the lightmaps of the added level begin at index
    // 3.
    current->SetLightmaps(std::vector<LightmapData>(3));
    SetManagerInContext(ManagerContext::kLightmapSettings, current);
    WriteSharedAssets(7);
    {
        FixtureFile file;
        file.Add<LightmapSettings>(40).SetLightmaps(std::vector<LightmapData>(2));
        file.Add<StandInRenderSettings>(50);
        // The first two use the level's own lightmaps and the third uses none. After the load they
        // have to read 3, 4 and -1.
        const int indices[] = { 0, 1, -1 };
        for (int i = 0; i < 3; ++i)
        {
            TestRenderer* renderer = Object::Produce<TestRenderer>();
            renderer->SetLightmapIndex(indices[i]);
            file.AddGameObject(100 + 10 * i, FormatString("Lit%d", i).c_str(), { { 101 + 10 * i, renderer } });
        }
        file.Write("level7");
    }
    EngineLoadingHooks& hooks = GetEngineLoadingHooks();
    // A copy of the hooks, put back right after the load and ahead of the checks, so that a
    // failing assertion which leaves the test early cannot leave the replacements installed.
    const EngineLoadingHooks saved = hooks;
    hooks.getLightmapCount = &GetLightmapCountOf;
    hooks.shiftRendererLightmapIndex = &ShiftLightmapIndex;
    hooks.appendLightmaps = &AppendLightmapsOf;
    const int renderSettings = CountLoaded(ClassID(RenderSettings));
    const int lightmapSettings = CountLoaded(ClassID(LightmapSettings));
    Load("level7", "sharedassets7.assets", 7, 1);
    hooks = saved;

    std::vector<int> indices;
    for (int i = 0; i < 3; ++i)
    {
        GameObject* go = static_cast<GameObject*>(FindLoadedByName(ClassID(GameObject), FormatString("Lit%d", i)));
        ASSERT_NE(nullptr, go);
        indices.push_back(go->QueryComponent<TestRenderer>()->GetLightmapIndex());
    }
    EXPECT_EQ(std::vector<int>({ 3, 4, -1 }), indices);
    EXPECT_EQ(5u, current->GetLightmaps().size());
    // Entry 4 is the second of the appended lightmaps. The level's entries were written without
    // textures, so its pair of IDs is 0 and 0.
    EXPECT_EQ(LightmapSettings::TextureIDs(0, 0), current->GetLightmapTextureIDs(4));
    // The lightmaps move into the scene's existing settings object, which keeps its slot.
    EXPECT_EQ(current, GetManagerPtrFromContext(ManagerContext::kLightmapSettings));
    // The level's own settings are gone once their lightmaps moved over.
    EXPECT_EQ(lightmapSettings, CountLoaded(ClassID(LightmapSettings)));
    EXPECT_EQ(renderSettings, CountLoaded(ClassID(RenderSettings)));
}

namespace
{
// Sets the hierarchy references of a transform, or the component list of a
// game object, as a damaged file holds them.
class HierarchyLinkReader
{
public:
    // Makes an object's Transfer treat this class as a source of data, so that the overloads below
    // can overwrite its references.
    bool IsReading() const { return true; }
    void SetVersion(int) {}
    void Align() {}
    // Catches the fields not handled below and leaves them as they are. The overloads for the
    // father, the children and the component list are chosen over this template because they match
    // without deduction.
    template<class T> void Transfer(T&, const char*, int = 0) {}
    void Transfer(PPtr<Transform>& father, const char*, int = 0) { father.SetInstanceID(fatherID); }
    void Transfer(std::vector<PPtr<Transform> >& children, const char*, int = 0)
    {
        // The previous list is dropped first, so the result is exactly the given IDs, repeats and
        // foreign objects included.
        children.clear();
        for (int id : childIDs)
            children.push_back(PPtr<Transform>::FromInstanceID(id));
    }
    void Transfer(std::vector<std::pair<int, PPtr<Component> > >& list, const char*, int = 0)
    {
        list.clear();
        for (const std::pair<int, int>& entry : components)
            list.push_back(std::make_pair(entry.first, PPtr<Component>::FromInstanceID(entry.second)));
    }
    // An instance ID, where 0 stands for no father.
    int fatherID = 0;
    std::vector<int> childIDs;
    // (class ID, instance ID) of a game object's component list.
    std::vector<std::pair<int, int> > components;
};

// The transform takes the local ID after its object's. It is returned so that Link can bend its
// references before the file is written.
Transform* AddTransformedObject(FixtureFile& file, int localID, const char* name)
{
    Transform* transform = Object::Produce<Transform>();
    transform->Reset();
    file.AddGameObject(localID, name, { { localID + 1, transform } });
    return transform;
}

// Sets one side of the relation only: neither the father nor the children are told. This is what
// allows contradictory hierarchies, which calls that keep both sides in step could not produce.
void Link(Transform* transform, Transform* father, const std::vector<Transform*>& children)
{
    HierarchyLinkReader reader;
    // References are given as instance IDs of the objects in memory, so all transforms involved
    // have to exist before the first is linked.
    reader.fatherID = father ? father->GetInstanceID() : 0;
    for (Transform* child : children)
        reader.childIDs.push_back(child->GetInstanceID());
    transform->Transfer(reader);
}

// Null if the object is missing or has no transform, which the assertion on all three transforms
// in the test below relies on.
Transform* LoadedTransform(const char* name)
{
    GameObject* go = static_cast<GameObject*>(FindLoadedByName(ClassID(GameObject), name));
    return go ? go->QueryComponent<Transform>() : nullptr;
}
}

TEST_F(LevelLoadingTest, ALevelWithADamagedHierarchyIsRepairedBeforeItWakes)
{
    StartWithFirstLevel();
    WriteSharedAssets(7);
    {
        // A and B are each other's father and child; C names A as its
        // father and is listed by A and by B.
        FixtureFile file;
        Transform* a = AddTransformedObject(file, 100, "A");
        Transform* b = AddTransformedObject(file, 110, "B");
        Transform* c = AddTransformedObject(file, 120, "C");
        // Listed here as a child of A, which matches C's own father. The listing under B in the
        // next call contradicts it and is the one that must be dropped.
        Link(a, b, { b, c });
        Link(b, a, { a, c });
        Link(c, a, {});
        file.Write("level7");
    }
    LogCapture capture;
    Load("level7", "sharedassets7.assets", 7, 0);
    // The circle is reported once, although both A and B are part of it.
    EXPECT_EQ(1u, capture.CountContaining("CheckConsistency: Transform parent chain is circular"));
    EXPECT_TRUE(capture.Contains("CheckConsistency: Transform child has another parent"));

    Transform* a = LoadedTransform("A");
    Transform* b = LoadedTransform("B");
    Transform* c = LoadedTransform("C");
    ASSERT_TRUE(a && b && c);
    // One of A and B is the root now, the other its only child; C is A's alone.
    Transform* root = a->GetParent() == nullptr ? a : b;
    Transform* below = root == a ? b : a;
    EXPECT_EQ(nullptr, root->GetParent());
    EXPECT_EQ(root, below->GetParent());
    EXPECT_EQ(a, c->GetParent());
    // If A is the root it has B and C, and B has none. If B is the root it has only A, and A has
    // C.
    EXPECT_EQ(root == a ? 2 : 1, a->GetChildrenCount());
    EXPECT_EQ(root == b ? 1 : 0, b->GetChildrenCount());
    // Searches B's children for C. The result -1 means not found, while a failure shows the
    // position at which C is still listed.
    EXPECT_EQ(-1, [&] {
        for (int i = 0; i < b->GetChildrenCount(); ++i)
            if (b->GetChild(i) == c)
                return i;
        return -1;
    }());

    // The next single load destroys the repaired scene without a trace.
    const int cID = c->GetInstanceID();
    // A leftover child or father link would show up when the old scene is destroyed, so a further
    // single load is run over the repaired objects.
    WriteLevel(8);
    Load("level8", "sharedassets8.assets", 8, 0);
    EXPECT_EQ(nullptr, Object::FindInstanceInMemory(cID));
    EXPECT_NE(nullptr, ComponentOf("Player8"));
}

TEST_F(LevelLoadingTest, AGameObjectNamingAnotherObjectsComponentLosesIt)
{
    StartWithFirstLevel();
    WriteSharedAssets(9);
    {
        FixtureFile file;
        Transform* owned = AddTransformedObject(file, 100, "Owner");
        GameObject& thief = file.Add<GameObject>(110, "Thief");
        // The thief's list names the owner's transform and nothing of its own.
        HierarchyLinkReader reader;
        // The transform belongs to "Owner", whose own list names it too, so two objects claim the
        // same component.
        reader.components = { { ClassID(Transform), owned->GetInstanceID() } };
        thief.Transfer(reader);
        file.Write("level9");
    }
    LogCapture capture;
    Load("level9", "sharedassets9.assets", 9, 0);
    EXPECT_TRUE(capture.Contains("Failed to load component (Transform)! Removing it!"));
    EXPECT_TRUE(capture.Contains("Transform component could not be found on game object. Adding one!"));
    GameObject* owner = static_cast<GameObject*>(FindLoadedByName(ClassID(GameObject), "Owner"));
    GameObject* thief = static_cast<GameObject*>(FindLoadedByName(ClassID(GameObject), "Thief"));
    ASSERT_TRUE(owner && thief);
    // The foreign transform is taken off the list, which leaves the object without one, so a new
    // transform is added. The count is therefore 1 and not 0 or 2.
    ASSERT_EQ(1, thief->GetComponentCount());
    // The owner must keep its transform, and the one added to the other object must point back to
    // that object.
    EXPECT_NE(owner->QueryComponent<Transform>(), thief->QueryComponent<Transform>());
    EXPECT_EQ(thief, thief->QueryComponent<Transform>()->GetGameObjectPtr());
}

TEST_F(LevelLoadingTest, AComponentListedTwiceIsKeptOnceAndHearsEachMessageOnce)
{
    StartWithFirstLevel();
    WriteSharedAssets(10);
    {
        FixtureFile file;
        Transform* transform = Object::Produce<Transform>();
        transform->Reset();
        LoadingTestComponent* listener = Object::Produce<LoadingTestComponent>();
        GameObject& echo = file.AddGameObject(100, "Echo", { { 101, transform }, { 102, listener } });
        HierarchyLinkReader reader;
        // Puts the repeat behind the transform instead of next to the first listing, so that
        // finding it takes more than comparing neighbours.
        reader.components = { { kLoadingTestComponentClassID, listener->GetInstanceID() },
                              { ClassID(Transform), transform->GetInstanceID() },
                              { kLoadingTestComponentClassID, listener->GetInstanceID() } };
        echo.Transfer(reader);
        file.Write("level10");
    }
    // Cleared so that the comparison below sees the messages of this load alone.
    LevelWasLoadedMessages().clear();
    LogCapture capture;
    Load("level10", "sharedassets10.assets", 10, 0);

    EXPECT_TRUE(capture.Contains("Component (LoadingTestComponent) is listed more than once! Removing the repeat!"));
    GameObject* echo = static_cast<GameObject*>(FindLoadedByName(ClassID(GameObject), "Echo"));
    ASSERT_NE(nullptr, echo);
    ASSERT_EQ(2, echo->GetComponentCount());
    // The first listing is kept and the later one removed, so the order is listener, then
    // transform.
    EXPECT_EQ(kLoadingTestComponentClassID, echo->GetComponentClassIDAtIndex(0));
    EXPECT_EQ(ClassID(Transform), echo->GetComponentClassIDAtIndex(1));
    const int listenerID = echo->GetComponentPtrAtIndex(0)->GetInstanceID();
    // Compared as a list and not as a set, because a component that heard the message twice would
    // vanish in a set.
    EXPECT_EQ((std::vector<std::pair<int, int> >{ { listenerID, 10 } }), LevelWasLoadedMessages());
}

TEST_F(LevelLoadingTest, ALevelLoadReseedsTheParticleGeneratorsAndAnAdditiveLoadDoesNot)
{
    struct Case
    {
        int mode;
        bool reseeded;
    };
    StartWithFirstLevel();
    XorshiftRandom* const generators[] = { &GetParticleAnimatorRandom(), &GetEllipsoidParticleEmitterRandom(),
                                           &GetMeshParticleEmitterRandom(), &GetParticleEmitterRandom() };
    // The seed that each generator is expected to get, in the order of the array above.
    const uint32_t seeds[] = { 2, 3, 4, 5 };
    int level = 11;
    for (const Case& c : { Case{ 0, true }, Case{ 1, false } })
    {
        SCOPED_TRACE(c.mode);
        // The generators have moved on, by a different count each.
        for (int i = 0; i < 4; ++i)
            for (int draw = 0; draw <= i; ++draw)
                generators[i]->Next();
        // Copies taken after the extra draws. They predict what an additive load, which must not
        // touch the generators, has to continue with.
        std::vector<XorshiftRandom> before(4);
        for (int i = 0; i < 4; ++i)
            before[i] = *generators[i];

        WriteLevel(level);
        Load(FormatString("level%d", level), FormatString("sharedassets%d.assets", level), level, c.mode);
        // Each case loads a level of its own, 11 and then 12, so the second does not reuse the
        // files of the first.
        ++level;
        for (int i = 0; i < 4; ++i)
        {
            // In the second case a generator is already 4 to 7 draws past its seed, 3 from the
            // previous comparison and 1 to 4 from the loop above, so an unwanted reseeding would
            // show as a different sequence.
            XorshiftRandom expected = c.reseeded ? XorshiftRandom(seeds[i]) : before[i];
            for (int draw = 0; draw < 3; ++draw)
                EXPECT_EQ(expected.Next(), generators[i]->Next()) << "generator " << i;
        }
    }
}
