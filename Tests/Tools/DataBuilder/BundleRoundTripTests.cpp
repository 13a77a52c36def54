/*
 * Builds one fixture bundle both in memory and on disk, loads the disk copy through the engine's
 * reader and checks that objects, values and references survive. The two results work together:
 * the in-memory files map an object's name to its local ID, and that ID fetches the loaded object.
 * SetUp must therefore build both from the same parsed description before a test looks anything
 * up. Two tests without the fixture check the writing itself: the bytes on disk equal those in
 * memory, and a refused bundle leaves nothing behind.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/TextAsset.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Tools/DataBuilder/DataBuilderTestSupport.h"

namespace
{
// File names as the bundle description spells them. SetUp passes the entries on one by one and the
// first test expects exactly 3 files, so a new entry means changing those places too.
const char* const kFilePaths[] = { "mainData", "sharedassets0.assets", "level0" };

// The round-trip fixture, written to a fresh bundle folder and read back.
class BundleRoundTrip : public ::testing::Test
{
protected:
    // A failed ASSERT here returns early, and the test framework then skips the test body but
    // still calls TearDown. The tests can therefore rely on m_Built and m_Loaded being filled.
    void SetUp() override
    {
        BundleDescription bundle;
        std::string error;
        ASSERT_TRUE(ParseBundleDescriptionFile(std::string(ZORVA_FIXTURES_DIR) + "/DataBuilder/RoundTrip.bundle.txt",
                                               bundle, &error))
            << error;
        ASSERT_TRUE(BuildBundleFiles(bundle, m_Built, &error)) << error;
        // Writes under a Data folder inside the temporary one, which is where the loader looks
        // next. The local IDs in m_Built fit these files because both calls number the same
        // description.
        ASSERT_TRUE(BuildBundle(bundle, m_Folder.Path(), &error)) << error;
        m_Loaded.reset(new LoadedBundle(m_Folder.Path() + "/Data", { kFilePaths[0], kFilePaths[1], kFilePaths[2] }));
        ASSERT_TRUE(m_Loaded->IsOpen());
    }
    // Closes the loaded bundle while m_Folder still exists. After a failed SetUp the pointer may
    // still be null, which reset accepts.
    void TearDown() override { m_Loaded.reset(); }

    const BuiltFile& Built(const std::string& path)
    {
        for (const BuiltFile& file : m_Built)
            if (file.path == path)
                return file;
        // The function returns a reference and has no null to give back for an unknown path, so it
        // throws; the test framework reports the exception as a failure of the running test.
        throw std::runtime_error("no built file " + path);
    }
    // Gives 0 when the file has no object of that name; a file that was not built makes Built
    // throw instead.
    int LocalID(const std::string& path, const std::string& name)
    {
        const BuiltObject* object = FindBuiltObject(Built(path), name);
        return object ? object->localID : 0;
    }
    // Finds the ID by name in the in-memory build, then asks the loaded bundle for that ID as a T.
    // A null result is recorded as a failure but does not end the test, so callers still need an
    // ASSERT before they use the pointer. Tests compare these pointers with dereferenced
    // references, which requires both ways to reach the same instance.
    template<class T> T* Get(const std::string& path, const std::string& name)
    {
        T* object = m_Loaded->Get<T>(path, LocalID(path, name));
        if (object == nullptr)
            ADD_FAILURE() << name << " is not a " << T::GetClassStringStatic() << " in " << path;
        return object;
    }

    TemporaryFolder m_Folder;
    std::vector<BuiltFile> m_Built;
    std::unique_ptr<LoadedBundle> m_Loaded;
};

TEST_F(BundleRoundTrip, EveryObjectIsInTheTableAndWritesBackToTheSameBytes)
{
    ASSERT_EQ(3u, m_Built.size());
    for (const BuiltFile& built : m_Built)
    {
        SerializedFile& file = m_Loaded->File(built.path);
        EXPECT_EQ("3.4.2f3", file.GetEngineVersion());
        // Equal counts, together with finding each built ID below, mean that the stored table has
        // no extra objects either.
        EXPECT_EQ(built.objects.size(), file.GetObjectTable().size()) << built.path;
        for (const BuiltObject& object : built.objects)
        {
            ASSERT_TRUE(file.IsAvailable(object.localID)) << built.path << " " << object.name;
            EXPECT_EQ(object.classID, file.GetClassID(object.localID)) << object.name;
            // The engine's writer, given what the engine's reader made of
            // the stored bytes, writes them again: every field survived.
            const std::vector<uint8_t> stored = m_Loaded->StoredBytes(built.path, object.localID);
            // Two empty byte lists would compare as equal in the next check and prove nothing.
            // Empty data is therefore accepted just for the three classes named here, and for
            // another class it counts as a failure.
            EXPECT_FALSE(stored.empty() && object.classID != ClassID(DelayedCallManager) &&
                         object.classID != ClassID(NotificationManager) && object.classID != ClassID(Scene))
                << object.name;
            EXPECT_EQ(stored, m_Loaded->RewrittenBytes(built.path, object.localID)) << built.path << " " << object.name;
        }
    }
}

// The expected values repeat what the fixture's description file says, so the two have to be
// changed together.
TEST_F(BundleRoundTrip, DescribedValuesReadBackAsWritten)
{
    PlayerSettings* player = Get<PlayerSettings>("mainData", "Player");
    ASSERT_NE(nullptr, player);
    EXPECT_EQ(1, LocalID("mainData", "Player"));
    EXPECT_EQ("Example Company", player->GetCompanyName());
    EXPECT_EQ("Round Trip", player->GetProductName());

    TimeManager* time = Get<TimeManager>("mainData", "Time");
    ASSERT_NE(nullptr, time);
    EXPECT_FLOAT_EQ(0.01f, time->GetFixedDeltaTime());
    EXPECT_FLOAT_EQ(0.5f, time->GetTimeScale());

    BuildSettings* build = Get<BuildSettings>("mainData", "Build");
    ASSERT_NE(nullptr, build);
    ASSERT_EQ(2, build->GetLevelCount());
    EXPECT_EQ("Next", build->GetLevelName(1));
    EXPECT_EQ("3.4.2f3", build->GetVersion());
    EXPECT_FALSE(build->GetIsDebugBuild());

    GameObject* camera = Get<GameObject>("mainData", "Camera");
    ASSERT_NE(nullptr, camera);
    EXPECT_STREQ("Main Camera", camera->GetName());
    EXPECT_EQ(31u, camera->GetLayer());
    EXPECT_EQ(5u, camera->GetTag());
    EXPECT_TRUE(camera->IsActive());

    Transform* other = Get<Transform>("level0", "Other.Transform");
    ASSERT_NE(nullptr, other);
    EXPECT_FLOAT_EQ(-1.5e-3f, other->GetLocalPosition().x);
    EXPECT_FLOAT_EQ(2.0f, other->GetLocalPosition().y);
    EXPECT_FLOAT_EQ(0.25f, other->GetLocalPosition().z);

    MonoScript* script = Get<MonoScript>("sharedassets0.assets", "PlayerScript");
    ASSERT_NE(nullptr, script);
    EXPECT_EQ("PlayerScript", script->GetScriptClassName());
    EXPECT_EQ("Game.dll", script->GetAssemblyName());

    TextAsset* notes = Get<TextAsset>("sharedassets0.assets", "Notes");
    ASSERT_NE(nullptr, notes);
    EXPECT_EQ(10, LocalID("sharedassets0.assets", "Notes"));
    EXPECT_EQ("Line one\nLine two", notes->GetScript());
}

TEST_F(BundleRoundTrip, ReferencesInsideAFileResolveToItsObjects)
{
    GameObject* camera = Get<GameObject>("mainData", "Camera");
    Transform* cameraTransform = Get<Transform>("mainData", "Camera.Transform");
    Transform* childTransform = Get<Transform>("mainData", "Child.Transform");
    MonoBehaviour* behaviour = Get<MonoBehaviour>("mainData", "Camera.Script");
    // One combined check is enough, since Get has already reported by name whichever object was
    // missing.
    ASSERT_TRUE(camera && cameraTransform && childTransform && behaviour);

    ASSERT_EQ(2, camera->GetComponentCount());
    EXPECT_EQ(ClassID(Transform), camera->GetComponentClassIDAtIndex(0));
    EXPECT_EQ(cameraTransform, camera->GetComponentPtrAtIndex(0));
    EXPECT_EQ(ClassID(MonoBehaviour), camera->GetComponentClassIDAtIndex(1));
    EXPECT_EQ(behaviour, camera->GetComponentPtrAtIndex(1));
    EXPECT_EQ(camera, cameraTransform->GetGameObjectPtr());
    ASSERT_EQ(1, cameraTransform->GetChildrenCount());
    EXPECT_EQ(childTransform, cameraTransform->GetChild(0));
    EXPECT_EQ(cameraTransform, childTransform->GetParent());
    EXPECT_EQ(nullptr, cameraTransform->GetParent());
}

TEST_F(BundleRoundTrip, ReferencesIntoOtherFilesGoThroughTheExternalTable)
{
    // In the order first used, named as the bundle names its files.
    const std::vector<ExternalFileReference>& mainData = m_Loaded->File("mainData").GetExternalReferences();
    ASSERT_EQ(1u, mainData.size());
    EXPECT_EQ("sharedassets0.assets", mainData[0].pathName);
    EXPECT_TRUE(m_Loaded->File("sharedassets0.assets").GetExternalReferences().empty());
    const std::vector<ExternalFileReference>& level = m_Loaded->File("level0").GetExternalReferences();
    // The preload list below also holds Other, an object of level0 itself, yet just the two
    // foreign files are listed: a reference within a file takes no entry in this table.
    ASSERT_EQ(2u, level.size());
    EXPECT_EQ("mainData", level[0].pathName);
    EXPECT_EQ("sharedassets0.assets", level[1].pathName);

    MonoBehaviour* behaviour = Get<MonoBehaviour>("mainData", "Camera.Script");
    MonoScript* script = Get<MonoScript>("sharedassets0.assets", "PlayerScript");
    ASSERT_TRUE(behaviour && script);
    EXPECT_EQ(script, behaviour->GetScript().Dereference());

    ResourceManager* resources = Get<ResourceManager>("mainData", "Resources");
    ASSERT_NE(nullptr, resources);
    ResourceManager::Range found = resources->FindByPath("notes/readme");
    // An empty range has equal ends, and its first must not be dereferenced.
    ASSERT_NE(found.first, found.second);
    EXPECT_EQ(Get<TextAsset>("sharedassets0.assets", "Notes"), found.first->second.Dereference());

    PreloadData* levelAssets = Get<PreloadData>("level0", "LevelAssets");
    ASSERT_NE(nullptr, levelAssets);
    // The five entries cover an object in each of two other files, one in the same file, a null
    // and a repeat of the first. Null and repeat must keep their places, because this list is a
    // plain array.
    ASSERT_EQ(5u, levelAssets->m_Assets.size());
    EXPECT_EQ(Get<GameObject>("mainData", "Camera"), levelAssets->m_Assets[0].Dereference());
    EXPECT_EQ(Get<TextAsset>("sharedassets0.assets", "Notes"), levelAssets->m_Assets[1].Dereference());
    EXPECT_EQ(Get<GameObject>("level0", "Other"), levelAssets->m_Assets[2].Dereference());
    EXPECT_TRUE(levelAssets->m_Assets[3].IsNull());
    EXPECT_EQ(levelAssets->m_Assets[0], levelAssets->m_Assets[4]);
}

TEST(BundleFiles, AreBuiltInMemoryExactlyAsWritten)
{
    TemporaryFolder folder;
    BundleDescription bundle;
    std::string error;
    ASSERT_TRUE(ParseBundleDescription("file \"level0\"\nobject GameObject\n  m_Name = \"x\"\n", "t.txt", bundle, &error));
    std::vector<BuiltFile> files;
    ASSERT_TRUE(BuildBundleFiles(bundle, files, &error)) << error;
    ASSERT_TRUE(BuildBundle(bundle, folder.Path(), &error)) << error;
    // Binary mode keeps bytes that look like line ends from being translated on Windows.
    std::ifstream in(folder.Path() + "/Data/level0", std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. A file that did not open gives an empty vector.
    const std::vector<uint8_t> written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(1u, files.size());
    EXPECT_EQ(files[0].bytes, written);
}

TEST(BundleFiles, NothingIsWrittenWhenAnObjectIsRefused)
{
    TemporaryFolder folder;
    BundleDescription bundle;
    std::string error;
    ASSERT_TRUE(ParseBundleDescription("file \"level0\"\nobject GameObject\nfile \"level1\"\nobject Transform\n  m_Fathr = null\n",
                                       "t.txt", bundle, &error));
    EXPECT_FALSE(BuildBundle(bundle, folder.Path(), &error));
    EXPECT_EQ("t.txt:5: Transform has no field 'm_Fathr'", error);
    EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/Data"));
}
}

// Filter and renderer point to a GameObject in their own file and to a mesh and a material in
// another. The one material fills both slots, so the repeated reference must be kept as two
// entries.
TEST_F(BundleRoundTrip, ADrawnObjectsFilterAndRendererReadBackWithTheirMeshAndMaterials)
{
    GameObject* board = Get<GameObject>("level0", "Board");
    MeshFilter* filter = Get<MeshFilter>("level0", "Board.Filter");
    MeshRenderer* renderer = Get<MeshRenderer>("level0", "Board.Renderer");
    Mesh* mesh = Get<Mesh>("sharedassets0.assets", "BoardMesh");
    Zorva::Material* material = Get<Zorva::Material>("sharedassets0.assets", "BoardMaterial");
    ASSERT_TRUE(board && filter && renderer && mesh && material);
    EXPECT_EQ(board, filter->GetGameObjectPtr());
    EXPECT_EQ(board, renderer->GetGameObjectPtr());
    EXPECT_EQ(mesh, filter->GetSharedMesh().Dereference());
    ASSERT_EQ(2u, renderer->GetMaterials().size());
    EXPECT_EQ(material, renderer->GetMaterials()[0].Dereference());
    EXPECT_EQ(material, renderer->GetMaterials()[1].Dereference());
    EXPECT_TRUE(renderer->GetEnabled());
    EXPECT_FALSE(renderer->GetCastShadows());
    EXPECT_EQ(3, renderer->GetLightmapIndex());
    EXPECT_EQ(Vector4f(0.5f, 0.5f, 0.0f, 0.5f), renderer->GetLightmapTilingOffset());
    EXPECT_EQ(4u, mesh->GetVertexCount()) << "the generated quad";
    EXPECT_EQ(std::string("Board"), material->GetName());
}
