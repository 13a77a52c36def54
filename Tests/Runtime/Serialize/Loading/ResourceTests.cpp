/*
 * Loads resources from files that the tests write themselves and looks them up in two ways.
 * Built-in resources are found through a fixed table by exact name and class, after the path of
 * the built-in file has been remapped to a small fixture file. Other resources are found through
 * the container of a ResourceManager, which is itself stored in a file and maps lower-case paths
 * to objects. The built-in tests must write the file and call InitializeResources before they ask
 * for a resource.
 */
#include "Tests/Runtime/Serialize/Loading/LoadingTestSupport.h"

#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Support/LogCapture.h"

namespace
{
class ResourceTest : public LoadingTest
{
protected:
    // The built-in resources file holds three of the table's rows.
    void WriteBuiltinResources()
    {
        FixtureFile file;
        file.Add<StandInFont>(10102, "Arial");
        file.Add<StandInTexture2D>(10103, "Arial texture");
        file.Add<StandInMaterial>(10100, "Arial material");
        file.Write("zorva default resources");
        // The manager keeps asking for its usual path, and the remap sends that request to the
        // file in the fixture folder.
        GetPersistentManager().SetPathRemap(kBuiltinResourcesFilePath,
                                            AppendPathName(FixtureFolder(), "zorva default resources"));
    }
};
}

TEST_F(ResourceTest, BuiltinResourcesGetTheirIdentitiesAtStartUpInRowOrder)
{
    WriteBuiltinResources();
    BuiltinResourceManager& builtin = GetBuiltinResourceManager();
    builtin.InitializeResources();
    ASSERT_EQ(110u, builtin.GetResources().size());
    // "Normal-VertexLit.shader" is the first row and takes the first identity.
    int vertexLitID = 0;
    for (const BuiltinResourceManager::Resource& r : builtin.GetResources())
    {
        // Start-up hands out identities without loading anything, so no object may exist yet for a
        // row.
        EXPECT_EQ(nullptr, Object::FindInstanceInMemory(r.instanceID));
        if (std::string(r.name) == "Normal-VertexLit.shader")
            vertexLitID = r.instanceID;
    }
    EXPECT_EQ(2, vertexLitID);
    // The list ends up sorted by name and then by class ID, while the identities follow the row
    // order from before the sort. That is why the loop above searches for the shader by name
    // instead of taking the first element. The comparison is strict, so two rows with the same
    // name and class would fail here.
    for (size_t i = 1; i < builtin.GetResources().size(); ++i)
    {
        const BuiltinResourceManager::Resource& a = builtin.GetResources()[i - 1];
        const BuiltinResourceManager::Resource& b = builtin.GetResources()[i];
        EXPECT_TRUE(std::string(a.name) < b.name || (std::string(a.name) == b.name && a.classID < b.classID));
    }
}

TEST_F(ResourceTest, BuiltinResourcesAreFoundByNameAndClass)
{
    WriteBuiltinResources();
    BuiltinResourceManager& builtin = GetBuiltinResourceManager();
    builtin.InitializeResources();

    // Capturing starts after InitializeResources, so the counts below cover lookups alone.
    LogCapture capture;
    // Two rows share the name "Arial.ttf" and differ in class, so the class ID decides which
    // object comes back. The row name is the key; the loaded object is called plain "Arial".
    Object* font = builtin.GetResource(ClassID(Font), "Arial.ttf");
    Object* texture = builtin.GetResource(ClassID(Texture2D), "Arial.ttf");
    ASSERT_NE(nullptr, font);
    ASSERT_NE(nullptr, texture);
    EXPECT_NE(font, texture);
    EXPECT_EQ(std::string("Arial"), font->GetName());
    EXPECT_EQ(15, font->GetHideFlags());
    EXPECT_EQ(font, builtin.GetResource(ClassID(Font), "Arial.ttf"));
    // A name and class without a row, or a name in another letter case, gives null and logs
    // nothing. The message further down is kept for a row that exists but whose object can't be
    // loaded.
    EXPECT_EQ(nullptr, builtin.GetResource(ClassID(Mesh), "Arial.ttf"));
    EXPECT_EQ(nullptr, builtin.GetResource(ClassID(Font), "arial.ttf"));
    EXPECT_EQ(0u, capture.Count());

    // A row whose object the file does not hold.
    EXPECT_EQ(nullptr, builtin.GetResource(ClassID(Mesh), "Cube.fbx"));
    ASSERT_EQ(1u, capture.Count());
    EXPECT_EQ("The resource Cube.fbx could not be loaded from the resource file!", capture.Entries()[0].message);
    EXPECT_EQ(BuiltinResourceManager::kResourceNotLoadedLine, capture.Entries()[0].line);
    EXPECT_EQ("Runtime/Misc/ResourceManager", capture.Entries()[0].file);
}

TEST_F(ResourceTest, ResourcePathsAreLookedUpLowerCasedAndByType)
{
    {
        FixtureFile file;
        ResourceManager& resources = file.Add<ResourceManager>(1);
        StandInTexture2D& stone = file.Add<StandInTexture2D>(2, "stone");
        StandInTexture2D& stoneDetail = file.Add<StandInTexture2D>(3, "stone detail");
        StandInMaterial& stoneMaterial = file.Add<StandInMaterial>(4, "stone material");
        LoadingTestComponent* component = Object::Produce<LoadingTestComponent>();
        GameObject& hero = file.AddGameObject(5, "hero", { { 6, component } });
        StandInTexture2D& wood = file.Add<StandInTexture2D>(7, "wood");
        StandInTexture2D& brick = file.Add<StandInTexture2D>(8, "brick");
        ResourceManager::Container& container = resources.GetContainer();
        // One path may hold several objects. The material goes in first so that a lookup which
        // ignored the type would return it, and "stone" goes in before "stone detail" because Load
        // returns the first entry of the wanted type.
        container.insert(std::make_pair("textures/stone", PPtr<Object>(&stoneMaterial)));
        container.insert(std::make_pair("textures/stone", PPtr<Object>(&stone)));
        container.insert(std::make_pair("textures/stone", PPtr<Object>(&stoneDetail)));
        container.insert(std::make_pair("textures/wood", PPtr<Object>(&wood)));
        container.insert(std::make_pair("prefabs/hero", PPtr<Object>(&hero)));
        // A sibling whose name only begins like the folder "textures".
        container.insert(std::make_pair("texturesold/brick", PPtr<Object>(&brick)));
        file.Write("resources.assets");
    }
    // Local ID 1 is the ResourceManager added above. Its instance ID is derived from the file
    // path, and dereferencing the pointer loads it.
    ResourceManager* resources = PPtr<ResourceManager>::FromInstanceID(
        GetPersistentManager().PathAndLocalIDToInstanceID("resources.assets", 1)).Dereference();
    ASSERT_NE(nullptr, resources);
    ASSERT_EQ(6u, resources->GetContainer().size());

    Object* stone = resources->Load("Textures/STONE", ClassID(Texture2D));
    ASSERT_NE(nullptr, stone);
    EXPECT_EQ(std::string("stone"), stone->GetName());
    EXPECT_EQ(std::string("stone material"), resources->Load("textures/stone", ClassID(Material))->GetName());
    // The path leads to a GameObject, but asking for a component class returns the matching
    // component on it. Asking for GameObject itself returns the object, and a class it has no
    // component of gives null.
    Object* heroComponent = resources->Load("Prefabs/Hero", kLoadingTestComponentClassID);
    ASSERT_NE(nullptr, heroComponent);
    EXPECT_EQ(kLoadingTestComponentClassID, heroComponent->GetClassID());
    EXPECT_EQ(ClassID(GameObject), resources->Load("prefabs/hero", ClassID(GameObject))->GetClassID());
    EXPECT_EQ(nullptr, resources->Load("prefabs/hero", ClassID(Texture2D)));
    EXPECT_EQ(nullptr, resources->Load("textures/missing", ClassID(Texture2D)));

    std::vector<std::string> names;
    for (Object* found : resources->LoadAll("TEXTURES", ClassID(Texture2D)))
        names.push_back(found->GetName());
    // Results follow the order of the paths, and entries under one path keep their insertion
    // order. The stone material is left out by its type and "texturesold/brick" by its folder.
    EXPECT_EQ(std::vector<std::string>({ "stone", "stone detail", "wood" }), names);
    EXPECT_TRUE(resources->LoadAll("sounds", ClassID(Texture2D)).empty());
    EXPECT_EQ(1u, resources->LoadAll("TexturesOld", ClassID(Texture2D)).size());
    EXPECT_EQ(1u, resources->LoadAll("textures/wood", ClassID(Texture2D)).size());
    EXPECT_EQ(4u, resources->LoadAll("", ClassID(Texture2D)).size());
    // A path matches as a whole or as a folder, so the beginning of a name such as "wo" for "wood"
    // finds nothing.
    EXPECT_TRUE(resources->LoadAll("textures/wo", ClassID(Texture2D)).empty());
}
