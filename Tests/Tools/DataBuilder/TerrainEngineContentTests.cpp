// The terrain engine's shaders built with a game's bundle: their own
// description's objects join the game's shared assets, and the game's
// shader registry lists each under the name the terrain renderers look up.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Tools/DataBuilder/DataBuilderTestSupport.h"

// Follows each shader by two routes, by object name through the built file's local ID and by
// shader name through the registry, and requires both to end at the same loaded object.
TEST(TerrainEngineContent, BuiltWithAGameItsShadersAreListedByTheNamesTheRenderersFind)
{
    BundleDescription bundle;
    std::string error;
    const std::string content = ZORVA_CONTENT_DIR, demo = ZORVA_DEMO_FIXTURES_DIR;
    // Each parse adds to the same bundle, so the four descriptions are built together as one game.
    for (const std::string& path : { content + "/DefaultResources.bundle.txt", demo + "/DemoScene.bundle.txt",
                                     content + "/Effects.bundle.txt", content + "/Terrain/TerrainEngine.bundle.txt" })
        ASSERT_TRUE(ParseBundleDescriptionFile(path, bundle, &error)) << error;
    std::vector<BuiltFile> built;
    ASSERT_TRUE(BuildBundleFiles(bundle, built, &error)) << error;
    TemporaryFolder folder;
    ASSERT_TRUE(BuildBundle(bundle, folder.Path(), &error)) << error;
    // Held by pointer so that the bundle can be opened inside the block below and outlive it.
    std::unique_ptr<LoadedBundle> opened;
    {
        // Captures the log only while the bundle opens; messages from the checks that follow come
        // through as usual.
        LogCapture quiet;  // the demo level's behaviours, read without their scripts
        opened.reset(new LoadedBundle(folder.Path() + "/Data", { "mainData", "sharedassets0.assets", DefaultResources::kPath }));
    }
    LoadedBundle& loaded = *opened;
    ASSERT_TRUE(loaded.IsOpen());
    // Manager indices count from 0 and local IDs from 1, hence the added one.
    ScriptMapper* registry = loaded.Get<ScriptMapper>("mainData", ManagerContext::kScriptMapper + 1);
    ASSERT_NE(nullptr, registry);

    // Points into built, which must not change from here on.
    const BuiltFile* shared = nullptr;
    // Searched by path, because this build yields several files and their order is not to be
    // relied on.
    for (const BuiltFile& file : built)
        if (file.path == "sharedassets0.assets")
            shared = &file;
    ASSERT_NE(nullptr, shared);
    // The left names come from the terrain description, the right ones are the lookup keys;
    // renaming a shader on either side has to be repeated here.
    const struct
    {
        const char* object;
        const char* name;
    } shaders[] = {
        { "TerrainEngine.SplatFirstPass", "Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass" },
        { "TerrainEngine.SplatAddPass", "Hidden/TerrainEngine/Splatmap/Lightmap-AddPass" },
        { "TerrainEngine.DetailWaving", "Hidden/TerrainEngine/Details/WavingDoublePass" },
        { "TerrainEngine.DetailBillboard", "Hidden/TerrainEngine/Details/BillboardWavingDoublePass" },
        { "TerrainEngine.DetailVertexLit", "Hidden/TerrainEngine/Details/Vertexlit" },
        { "TerrainEngine.BillboardTree", "Hidden/TerrainEngine/BillboardTree" },
        { "TerrainEngine.TreeBark", "Zorva/Terrain/Tree Bark" },
        { "TerrainEngine.TreeLeaves", "Zorva/Terrain/Tree Leaves" },
        { "TerrainEngine.TreeBarkImposter", "Hidden/Zorva/Terrain/Tree Bark Imposter" },
        { "TerrainEngine.TreeLeavesImposter", "Hidden/Zorva/Terrain/Tree Leaves Imposter" },
    };
    for (const auto& expected : shaders)
    {
        const BuiltObject* object = FindBuiltObject(*shared, expected.object);
        // Fatal, since the local ID is read from the object on the next line.
        ASSERT_NE(nullptr, object) << expected.object;
        Shader* shader = loaded.Get<Shader>("sharedassets0.assets", object->localID);
        ASSERT_NE(nullptr, shader) << expected.object;
        // Compares pointers, so another shader registered under the same name would fail as well.
        EXPECT_EQ(shader, registry->FindShader(expected.name)) << expected.name;
    }
}
