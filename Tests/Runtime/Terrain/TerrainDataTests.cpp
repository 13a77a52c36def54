// The terrain data asset: its users and their "OnTerrainChanged" messages,
// its serialized form, its post-load steps and its destruction.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Runtime/Terrain/TerrainChangeProbe.h"
#include "Tests/Runtime/Terrain/TerrainTestSupport.h"

namespace
{
// Tests the terrain data asset as a whole: whom it tells about changes, what it writes and reads,
// and what happens after loading and on destruction. Probe components made through User stand in
// for the terrain's users. Their messages arrive during the call that sends them, so the shared
// list can be checked straight afterwards, and a probe's action can look at the asset in the
// middle of an operation. Each test destroys its own terrains, while the base fixture destroys the
// probes.
class TerrainDataTest : public TerrainUsersTest
{
};

// Joins name and type into one string per field, so a single vector comparison checks names, types
// and order together.
std::vector<std::string> Names(const std::vector<SerializedField>& fields)
{
    std::vector<std::string> names;
    for (const SerializedField& field : fields)
        names.push_back(field.name + ":" + field.type);
    return names;
}
} // namespace

TEST_F(TerrainDataTest, ANewTerrainFromScriptsIsFlatWithAWhiteBaseMap)
{
    TerrainData* data = TerrainData::CreateAtRunTime();
    const Heightmap& map = data->GetHeightmap();
    EXPECT_EQ(33, map.GetWidth());
    EXPECT_EQ(33, map.GetHeight());
    EXPECT_EQ(1, map.GetLevels());
    EXPECT_EQ(5, map.GetTotalPatchCount());
    // ASSERT ends the test at the first sample that is not 0, instead of reporting up to 33 * 33 =
    // 1089 failures.
    for (int16_t h : map.GetRawHeights())
        ASSERT_EQ(0, h);
    const SplatDatabase& splats = data->GetSplatDatabase();
    // Without layers there are no alpha maps, although the resolution for them is already set.
    EXPECT_EQ(0, splats.GetAlphamapLayers());
    EXPECT_EQ(0, splats.GetAlphamapTextureCount());
    EXPECT_EQ(512, splats.GetAlphamapResolution());
    EXPECT_EQ(512, splats.GetBaseMapResolution());
    Texture2D* basemap = splats.GetBasemap();
    ASSERT_NE(nullptr, basemap);
    // A nonzero ID marks the base map as a registered object. The post-load test below relies on
    // the same sign, as a base map made on the loading thread still has ID 0.
    EXPECT_NE(0, basemap->GetInstanceID());
    EXPECT_EQ(13, basemap->GetHideFlags());
    EXPECT_EQ(1, basemap->GetWrapMode());
    std::vector<ColorRGBA32> pixels(512 * 512);
    ASSERT_TRUE(basemap->GetPixels32(0, pixels.data()));
    // With no layers the map is plain 255 in all four channels. A blended map differs: a white
    // layer at full weight gives 254, with alpha 0.
    for (const ColorRGBA32& p : pixels)
        ASSERT_TRUE(p.r == 255 && p.g == 255 && p.b == 255 && p.a == 255);
    DestroySingleObject(data);
}

TEST_F(TerrainDataTest, UsersAreASetOfGameObjects)
{
    TerrainData* data = TerrainData::CreateAtRunTime();
    GameObject& a = User("A").GetGameObject();
    data->AddUser(&a);
    data->AddUser(&a);
    data->AddUser(nullptr);
    // Users are kept by instance ID. The second add of the same object changes nothing, and null
    // is stored as ID 0.
    EXPECT_EQ((std::set<int>{ 0, a.GetInstanceID() }), data->GetUsers());
    EXPECT_TRUE(data->HasUser(&a));
    // The result is the number of entries removed, so a repeated removal gives 0 and is no error.
    EXPECT_EQ(1, data->RemoveUser(&a));
    EXPECT_EQ(0, data->RemoveUser(&a));
    EXPECT_FALSE(data->HasUser(&a));
    // ID 0 is still in the set, since just the other user was removed.
    EXPECT_TRUE(data->HasUser(nullptr));
    DestroySingleObject(data);
}

TEST_F(TerrainDataTest, UpdateUsersReachesLiveUsersInIdOrderAndKeepsTheDeadOnes)
{
    TerrainData* data = TerrainData::CreateAtRunTime();
    std::vector<TerrainChangeProbe*> users = { &User("A"), &User("B"), &User("C") };
    TerrainChangeProbe& gone = User("Gone");
    // Added out of order; heard in ascending instance-ID order.
    for (TerrainChangeProbe* probe : { users[2], &gone, users[0], users[1] })
        data->AddUser(&probe->GetGameObject());
    // Puts the probes in the order they will be told, so users[0] is the first receiver and
    // users[2] the last, whatever IDs they were given.
    std::sort(users.begin(), users.end(), [](TerrainChangeProbe* a, TerrainChangeProbe* b) {
        return a->GetGameObject().GetInstanceID() < b->GetGameObject().GetInstanceID();
    });
    // The ID is read before the object goes, as it can't be asked for it afterwards.
    const int goneID = gone.GetGameObject().GetInstanceID();
    // Destroyed without RemoveUser, so its ID stays behind in the set with no object to match.
    DestroyGameObjectAndComponents(&gone.GetGameObject());
    // The first receiver leaves the set and takes the last user out with it.
    users[0]->action = [&](int) {
        // The set changes while messages are being sent: the current receiver goes, and so does
        // one not yet told. UpdateUsers therefore can't walk the live set; it has to work from the
        // users present when it began.
        data->RemoveUser(&users[0]->GetGameObject());
        data->RemoveUser(&users[2]->GetGameObject());
    };
    data->UpdateUsers(16);
    // Three and not two: the removed last user still hears this round. The destroyed one adds no
    // entry. ASSERT guards the indexing below.
    ASSERT_EQ(3u, heard.size());
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(users[i]->GetGameObject().GetName(), heard[i].receiver);
        EXPECT_EQ(16, heard[i].flags);
    }
    EXPECT_EQ(1u, data->GetUsers().count(goneID)) << "a dead user is skipped but kept";
    DestroySingleObject(data);
}

TEST_F(TerrainDataTest, DestructionTellsEveryLiveUser256BeforeAnyPartGoes)
{
    // The width of 65 and the two prototypes are easy to recognize in the text the probes record.
    TerrainData* data = NewWavesTerrain(65, Vector3f(64, 8, 64));
    std::vector<TreePrototype> prototypes(2);
    data->GetTreeDatabase().SetTreePrototypes(prototypes);
    TerrainChangeProbe& a = User("A");
    TerrainChangeProbe& b = User("B");
    data->AddUser(&b.GetGameObject());
    data->AddUser(&a.GetGameObject());
    std::vector<std::string> seen;
    const auto look = [&](int flags) {
        // Other flags are ignored, so the record holds what the asset looks like at the
        // destruction message alone.
        if (flags != 256)
            return;
        // Reads one value from each of three parts: heightmap width, tree prototype count and
        // whether a base map exists. With all three intact the text is "65 2 1".
        seen.push_back(std::to_string(data->GetHeightmap().GetWidth()) + " " +
                       std::to_string(data->GetTreeDatabase().GetPrototypes().size()) + " " +
                       std::to_string(data->GetSplatDatabase().GetBasemap() != nullptr));
    };
    a.action = look;
    b.action = look;
    // Drops anything heard during the setup, so the count below covers the destruction alone.
    heard.clear();
    DestroySingleObject(data);
    ASSERT_EQ(2u, heard.size());
    EXPECT_EQ(256, heard[0].flags);
    EXPECT_EQ(256, heard[1].flags);
    // The second receiver must see the same as the first. If parts were torn down between the
    // messages, its entry would differ.
    EXPECT_EQ((std::vector<std::string>{ "65 2 1", "65 2 1" }), seen);
}

TEST_F(TerrainDataTest, TheTypeTreeHasThePartsInOrder)
{
    TerrainData* data = TerrainData::CreateAtRunTime();
    // The order is part of the expectation, because fields are written and read in this sequence.
    // Moving one changes the form of the data even when names and types stay the same.
    EXPECT_EQ((std::vector<std::string>{ "m_Name:string", "m_SplatDatabase:SplatDatabase",
                                         "m_DetailDatabase:DetailDatabase", "m_Heightmap:Heightmap" }),
              Names(SerializedFields(*data)));
    EXPECT_EQ((std::vector<std::string>{ "m_Splats:vector", "m_AlphaTextures:vector", "m_AlphamapResolution:int",
                                         "m_BaseMapResolution:int" }),
              Names(SerializedFields(*data, "m_SplatDatabase")));
    // The path steps through the vector's Array node to its data node, which describes one
    // element.
    EXPECT_EQ((std::vector<std::string>{ "texture:PPtr<Texture2D>", "tileSize:Vector2f", "tileOffset:Vector2f" }),
              Names(SerializedFields(*data, "m_SplatDatabase/m_Splats/Array/data")));
    // The tree instances and prototypes are stored with the details, although the code reaches
    // them through GetTreeDatabase.
    EXPECT_EQ((std::vector<std::string>{ "m_Patches:vector", "m_DetailPrototypes:vector", "m_PatchCount:int",
                                         "m_PatchSamples:int", "m_RandomRotations:vector", "WavingGrassTint:ColorRGBA",
                                         "m_WavingGrassStrength:float", "m_WavingGrassAmount:float",
                                         "m_WavingGrassSpeed:float", "m_TreeInstances:vector", "m_TreePrototypes:vector",
                                         "m_PreloadTextureAtlasData:vector" }),
              Names(SerializedFields(*data, "m_DetailDatabase")));
    EXPECT_EQ((std::vector<std::string>{ "bounds:AABB", "layerIndices:vector", "numberOfObjects:vector" }),
              Names(SerializedFields(*data, "m_DetailDatabase/m_Patches/Array/data")));
    EXPECT_EQ((std::vector<std::string>{ "prototype:PPtr<GameObject>", "prototypeTexture:PPtr<Texture2D>", "minWidth:float",
                                         "maxWidth:float", "minHeight:float", "maxHeight:float", "noiseSpread:float",
                                         "bendFactor:float", "healthyColor:ColorRGBA", "dryColor:ColorRGBA",
                                         "lightmapFactor:float", "renderMode:int", "usePrototypeMesh:int" }),
              Names(SerializedFields(*data, "m_DetailDatabase/m_DetailPrototypes/Array/data")));
    EXPECT_EQ((std::vector<std::string>{ "position:Vector3f", "widthScale:float", "heightScale:float", "color:ColorRGBA",
                                         "lightmapColor:ColorRGBA", "index:int" }),
              Names(SerializedFields(*data, "m_DetailDatabase/m_TreeInstances/Array/data")));
    EXPECT_EQ((std::vector<std::string>{ "prefab:PPtr<GameObject>", "bendFactor:float" }),
              Names(SerializedFields(*data, "m_DetailDatabase/m_TreePrototypes/Array/data")));
    // Kept in a variable because the alignment of its first field is checked as well as the names.
    const std::vector<SerializedField> heightmap = SerializedFields(*data, "m_Heightmap");
    EXPECT_EQ((std::vector<std::string>{ "m_Heights:vector", "m_PrecomputedError:vector", "m_MinMaxPatchHeights:vector",
                                         "m_DefaultPhysicMaterial:PPtr<PhysicMaterial>", "m_Width:int", "m_Height:int",
                                         "m_Levels:int", "m_Scale:Vector3f" }),
              Names(heightmap));
    // An odd number of samples needs the padding: 33 x 33 = 1089 samples take 2178 bytes, so 2
    // more are added to reach 2180.
    EXPECT_TRUE(heightmap[0].alignedAfter) << "the 16-bit samples are padded to 4 bytes";
    DestroySingleObject(data);
}

TEST_F(TerrainDataTest, AWrittenTerrainReadsBackAndWritesTheSameBytes)
{
    TerrainData* data = NewWavesTerrain(65, Vector3f(100, 20, 50));
    data->SetName("Hills");
    std::vector<TreeInstance> trees(3);
    for (size_t i = 0; i < trees.size(); ++i)
    {
        trees[i].position = Vector3f(0.1f * i, 0.2f, 0.3f);
        // The alpha of 40 + i marks each tree, so tree 2 can be recognized by 42 after reading.
        trees[i].color = ColorRGBA32(10, 20, 30, uint8_t(40 + i));
    }
    std::vector<TreePrototype> prototypes(1);
    data->GetTreeDatabase().SetTreePrototypes(prototypes);
    data->GetTreeDatabase().SetTreeInstances(trees.data(), trees.size());
    DetailDatabase& details = data->GetDetailDatabase();
    // Two prototypes, because the counts below go into layer 1.
    details.SetDetailPrototypes(std::vector<DetailPrototype>(2));
    details.SetDetailResolution(64, 16);
    std::vector<int> counts(20 * 3, 7);
    ASSERT_TRUE(details.SetLayers(10, 12, 20, 3, 1, counts.data()));
    // 0.25 is exact in binary, so the value read back can be compared with plain equality.
    details.SetWavingGrassStrength(0.25f);

    const std::vector<uint8_t> bytes = WriteObject(*data);
    TerrainData* copy = Object::Produce<TerrainData>();
    ASSERT_TRUE(ReadObject(*copy, bytes));
    // Comparing the bytes covers all that is written, including fields without a check of their
    // own. The checks that follow show that the values also ended up where the getters look for
    // them.
    EXPECT_EQ(bytes, WriteObject(*copy));
    EXPECT_STREQ("Hills", copy->GetName());
    EXPECT_EQ(data->GetHeightmap().GetRawHeights(), copy->GetHeightmap().GetRawHeights());
    EXPECT_EQ(data->GetHeightmap().GetPrecomputedErrors(), copy->GetHeightmap().GetPrecomputedErrors());
    EXPECT_EQ(3u, copy->GetTreeDatabase().GetTreeInstances().size());
    EXPECT_EQ(42, copy->GetTreeDatabase().GetTreeInstances()[2].color.a);
    // Starts at zero, so the 7 has to come from the read.
    int read[4] = {};
    // Columns 15 and 16 and rows 13 and 14 lie inside the written block, which covers columns 10
    // to 29 and rows 12 to 14.
    ASSERT_TRUE(copy->GetDetailDatabase().GetLayer(15, 13, 2, 2, 1, read));
    EXPECT_EQ(7, read[0]);
    EXPECT_EQ(0.25f, copy->GetDetailDatabase().GetWavingGrassStrength());
    DestroySingleObject(copy);
    DestroySingleObject(data);
}

TEST_F(TerrainDataTest, PostLoadStepsRunInOrderForLoadedAndRunTimeData)
{
    // What each step leaves behind is looked at when the tree refresh tells
    // the users 8 (step 4).
    struct Snapshot
    {
        // Counts entries and not live textures: an entry whose texture is gone still counts, so
        // this is 1 in both runs. Whether the map was made shows in GetAlphamapTexture(0).
        int alphamaps;
        bool detailDirty;
        bool basemapUploaded;
    };
    // Users are not among the serialized fields, so a probe has to be added to each terrain after
    // it is read. The action holds references to the terrain and the output vector, so both must
    // outlive the messages.
    const auto prepare = [&](TerrainData& data, TerrainChangeProbe& probe, std::vector<Snapshot>& out) {
        data.AddUser(&probe.GetGameObject());
        probe.action = [&data, &out](int flags) {
            // Also keeps the action from looking into the terrain when it is destroyed at the end
            // of the test, which sends 256.
            if (flags != 8)
                return;
            const Texture2D* basemap = data.GetSplatDatabase().GetBasemap();
            out.push_back({ data.GetSplatDatabase().GetAlphamapTextureCount(),
                            data.GetDetailDatabase().ArePrototypesDirty(),
                            basemap != nullptr && basemap->GetInstanceID() != 0 });
        };
    };
    // A terrain with one splat and no alpha map yet.
    TerrainData* source = NewWavesTerrain(33, Vector3f(10, 10, 10));
    source->GetSplatDatabase().SetSplatPrototypes(std::vector<SplatPrototype>(1));
    // Setting the prototypes has just made this map. Destroying it before writing leaves one entry
    // in the bytes that leads to no texture.
    DestroySingleObject(source->GetSplatDatabase().GetAlphamapTexture(0));
    const std::vector<uint8_t> bytes = WriteObject(*source);
    DestroySingleObject(source);

    TerrainChangeProbe& loadedUser = User("Loaded");
    TerrainData* loaded = Object::Produce<TerrainData>();
    ASSERT_TRUE(ReadObject(*loaded, bytes));
    std::vector<Snapshot> loadedSteps;
    prepare(*loaded, loadedUser, loadedSteps);
    // The loading thread's step: the base map without upload or instance ID.
    std::thread([loaded] { loaded->PostLoadOnLoadingThread(); }).join();
    // The pointer is kept so that the test can check after PostLoad that it is still the same
    // texture.
    Texture2D* basemap = loaded->GetSplatDatabase().GetBasemap();
    ASSERT_NE(nullptr, basemap);
    EXPECT_EQ(0, basemap->GetInstanceID());
    EXPECT_FALSE(basemap->IsUploaded());
    // 2 takes the path for data read from a file; the second half passes 4 for run-time data, and
    // the expectations differ accordingly.
    loaded->PostLoad(2);
    // Exactly one message with flag 8 is expected, and the entry it left is read next.
    ASSERT_EQ(1u, loadedSteps.size());
    EXPECT_EQ(1, loadedSteps[0].alphamaps) << "a file's missing alpha maps are not made";
    EXPECT_FALSE(loadedSteps[0].detailDirty) << "details refreshed before the trees";
    EXPECT_FALSE(loadedSteps[0].basemapUploaded) << "the upload comes last";
    EXPECT_EQ(basemap, loaded->GetSplatDatabase().GetBasemap()) << "the loading thread's base map is uploaded, not remade";
    // The ID was still 0 when the tree message went out, so it was given later within the same
    // PostLoad call.
    EXPECT_NE(0, basemap->GetInstanceID());
    EXPECT_EQ(13, basemap->GetHideFlags());
    EXPECT_EQ(nullptr, loaded->GetSplatDatabase().GetAlphamapTexture(0));

    TerrainChangeProbe& runTimeUser = User("RunTime");
    TerrainData* made = Object::Produce<TerrainData>();
    // The same bytes again, but with no loading-thread step this time, so PostLoad has to produce
    // the base map itself.
    ASSERT_TRUE(ReadObject(*made, bytes));
    std::vector<Snapshot> madeSteps;
    prepare(*made, runTimeUser, madeSteps);
    made->PostLoad(4);
    ASSERT_EQ(1u, madeSteps.size());
    EXPECT_EQ(1, madeSteps[0].alphamaps) << "the missing alpha map is made first";
    EXPECT_TRUE(madeSteps[0].detailDirty) << "only a file's details are refreshed at once";
    // At this moment the base map either doesn't exist yet or has no ID; the checks below find it
    // complete once PostLoad has returned.
    EXPECT_FALSE(madeSteps[0].basemapUploaded);
    ASSERT_NE(nullptr, made->GetSplatDatabase().GetAlphamapTexture(0));
    ASSERT_NE(nullptr, made->GetSplatDatabase().GetBasemap());
    EXPECT_NE(0, made->GetSplatDatabase().GetBasemap()->GetInstanceID());
    EXPECT_FALSE(made->GetSplatDatabase().IsBasemapDirty());
    // PostLoad made this map as a separate object, so it is destroyed by hand, and before the
    // terrain through which it is reached. The loaded terrain has none to destroy.
    DestroySingleObject(made->GetSplatDatabase().GetAlphamapTexture(0));
    DestroySingleObject(made);
    DestroySingleObject(loaded);
}
