// The tree database: validation, tree heights, removal, prototype measures
// and the prototype log lines.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Runtime/Terrain/TerrainChangeProbe.h"
#include "Tests/Runtime/Terrain/TerrainTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Each test starts with a 65 by 65 terrain of 64 x 20 x 32 units and one listening user. The tests
// change the tree database through trees() and then compare the change flags the listener heard.
// Meshes, materials and prefabs made on the way are noted by instance ID for TearDown.
class TreeDatabaseTest : public TerrainUsersTest
{
protected:
    void SetUp() override
    {
        TerrainUsersTest::SetUp();
        data = NewWavesTerrain(65, Vector3f(64.0f, 20.0f, 32.0f));
        user = &User("Listener");
        data->AddUser(&user->GetGameObject());
        // Cleared last, so that changes reported while the terrain and its user were set up don't
        // count in a test.
        heard.clear();
    }
    void TearDown() override
    {
        DestroySingleObject(data);
        // Looking the objects up by ID lets a test destroy one of them itself: the lookup then
        // gives null and the entry is skipped.
        for (int id : objects)
            if (Object* object = Object::FindInstanceInMemory(id))
            {
                // A game object has to go together with its components; meshes and materials are
                // destroyed singly.
                if (GameObject* go = dynamic_cast<GameObject*>(object))
                    DestroyGameObjectAndComponents(go);
                else
                    DestroySingleObject(object);
            }
        TerrainUsersTest::TearDown();
    }
    TreeDatabase& trees() { return data->GetTreeDatabase(); }
    // The prototypes are default ones without a prefab, which is enough where just their number
    // matters for clamping an index.
    void Prototypes(int count) { trees().SetTreePrototypes(std::vector<TreePrototype>(size_t(count))); }
    TreeInstance At(float x, float y, float z, int index)
    {
        TreeInstance tree;
        tree.position = Vector3f(x, y, z);
        tree.index = index;
        return tree;
    }
    // Hands out the flags heard since the last call and forgets them, so two calls in a row give
    // the second caller an empty list.
    std::vector<int> Flags()
    {
        std::vector<int> flags;
        for (const HeardTerrainChange& h : heard)
            flags.push_back(h.flags);
        heard.clear();
        return flags;
    }
    // A prefab of a mesh spanning the box, drawn with the given materials.
    GameObject& Prefab(const char* name, const Vector3f& low, const Vector3f& high, std::vector<Zorva::Material*> materials,
                       bool withMesh = true)
    {
        GameObject& go = CreateGameObject(name, "Transform", "MeshFilter", "MeshRenderer", nullptr);
        objects.push_back(go.GetInstanceID());
        if (withMesh)
        {
            Mesh* mesh = Object::Produce<Mesh>();
            objects.push_back(mesh->GetInstanceID());
            // One triangle is enough: its corners reach both ends of the box on each axis, so the
            // recalculated bounds equal the box from low to high.
            const Vector3f points[3] = { low, Vector3f(high.x, low.y, high.z), high };
            mesh->SetVertices(points, 3);
            const uint32_t triangle[3] = { 0, 1, 2 };
            mesh->SetTrianglesFromScript(triangle, 3, 0, false);
            mesh->RecalculateBounds();
            go.QueryComponent<MeshFilter>()->SetSharedMesh(mesh);
        }
        MeshRenderer& renderer = *go.QueryComponent<MeshRenderer>();
        // The slots must exist before materials are put into them; the same material may fill
        // several slots.
        renderer.SetMaterialCount(int(materials.size()));
        for (size_t i = 0; i < materials.size(); ++i)
            renderer.SetMaterialAt(materials[i], int(i));
        return go;
    }
    Zorva::Material* NewMaterial()
    {
        Zorva::Material* material = Zorva::Material::NewMaterial();
        objects.push_back(material->GetInstanceID());
        return material;
    }

    TerrainData* data = nullptr;
    TerrainChangeProbe* user = nullptr;
    // Instance IDs rather than pointers, because a test may destroy an object before TearDown gets
    // to it.
    std::vector<int> objects;
};
} // namespace

// Positions are clamped to 0..1 on each axis with NaN stored as 0, and the index to the prototypes
// there are: with three, 99 becomes 2 and -4 becomes 0. Without prototypes the index becomes -1,
// whatever was asked for.
TEST_F(TreeDatabaseTest, InstancesAreClampedAndIndexedIntoThePrototypes)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        int prototypes;
        Vector3f position;
        int index;
        Vector3f stored;
        int storedIndex;
    } cases[] = {
        { 3, Vector3f(1.5f, -0.2f, 0.5f), 99, Vector3f(1, 0, 0.5f), 2 },
        { 3, Vector3f(0.25f, 0.5f, 0.75f), 1, Vector3f(0.25f, 0.5f, 0.75f), 1 },
        { 3, Vector3f(nan, 2.0f, -nan), -4, Vector3f(0, 1, 0), 0 },
        // With no prototypes every index names none.
        { 0, Vector3f(0.5f, 0.5f, 0.5f), 5, Vector3f(0.5f, 0.5f, 0.5f), -1 },
        { 0, Vector3f(0.5f, 0.5f, 0.5f), -3, Vector3f(0.5f, 0.5f, 0.5f), -1 },
        { 0, Vector3f(0.5f, 0.5f, 0.5f), 0, Vector3f(0.5f, 0.5f, 0.5f), -1 },
    };
    for (const auto& c : cases)
    {
        Prototypes(c.prototypes);
        // Setting the prototypes reports a change of its own, which must be dropped before the
        // flag 2 of the instances is expected alone.
        heard.clear();
        const TreeInstance tree = At(c.position.x, c.position.y, c.position.z, c.index);
        trees().SetTreeInstances(&tree, 1);
        const TreeInstance& stored = trees().GetTreeInstances()[0];
        EXPECT_EQ(c.stored, stored.position) << c.index;
        EXPECT_EQ(c.storedIndex, stored.index) << c.index;
        EXPECT_EQ(std::vector<int>{ 2 }, Flags());
        // An index of -1 has to find a null prototype instead of reading outside the list.
        EXPECT_EQ(c.storedIndex < 0 ? nullptr : trees().GetPrototypes()[size_t(c.storedIndex)],
                  trees().FindPrototype(stored.index));
    }
}

// The height given for an added tree is ignored: the 0.9 passed here is replaced by the ground
// height at (0.3, 0.6), divided by the terrain's height of 20 to bring it back to 0..1.
TEST_F(TreeDatabaseTest, TreesStandOnTheInterpolatedHeight)
{
    Prototypes(1);
    heard.clear();
    const Heightmap& map = data->GetHeightmap();
    trees().AddTree(At(0.3f, 0.9f, 0.6f, 0));
    trees().AddTree(At(1.0f, 0.0f, 0.0f, 0));
    EXPECT_EQ((std::vector<int>{ 2, 2 }), Flags());
    EXPECT_FLOAT_EQ(map.GetInterpolatedHeight(0.3f, 0.6f) / 20.0f, trees().GetTreeInstances()[0].position.y);
    // The position (1, 0) falls exactly on the last sample of the first row, number 64 of 0..64,
    // so no interpolation is involved.
    EXPECT_FLOAT_EQ(map.GetHeight(64, 0) / 20.0f, trees().GetTreeInstances()[1].position.y);

    std::vector<float> raised(65 * 65, 0.8f);
    data->GetHeightmap().SetHeights(0, 0, 65, 65, raised.data(), false);
    // The new heights may be reported too; after this, the single flag 2 can come from the
    // recalculation alone.
    heard.clear();
    trees().RecalculateTreePositions();
    EXPECT_EQ(std::vector<int>{ 2 }, Flags());
    for (const TreeInstance& tree : trees().GetTreeInstances())
        EXPECT_NEAR(0.8f, tree.position.y, 1e-4f);

    // A terrain of no height keeps its trees on the ground.
    data->GetHeightmap().SetSize(Vector3f(64.0f, 0.0f, 32.0f));
    // With a height of 0 the division by the terrain height has no usable result, so y must be
    // exactly 0, both for the two trees recalculated and for the one added afterwards.
    trees().RecalculateTreePositions();
    trees().AddTree(At(0.5f, 0.5f, 0.5f, 0));
    for (const TreeInstance& tree : trees().GetTreeInstances())
        EXPECT_EQ(0.0f, tree.position.y);
}

// Measured from (0.5, 0.5), trees 0 and 1 lie at distance 0, tree 2 at 0.1, tree 3 at 0.3 and tree
// 4 at about 0.57. A radius of 0 still removes what stands on the very spot, prototype -1 stands
// for any prototype, and 7 matches none even with a radius covering everything.
TEST_F(TreeDatabaseTest, RemoveTreesKeepsWhatLiesOutsideOrIsOfAnotherPrototype)
{
    Prototypes(3);
    const TreeInstance placed[] = { At(0.5f, 0, 0.5f, 0), At(0.5f, 0, 0.5f, 2), At(0.6f, 0, 0.5f, 2),
                                    At(0.5f, 0, 0.8f, 1), At(0.9f, 0, 0.9f, 0) };
    const struct
    {
        float x, z, radius;
        int prototype;
        std::vector<int> kept;
    } cases[] = {
        { 0.5f, 0.5f, 0.0f, -1, { 2, 3, 4 } },
        { 0.5f, 0.5f, 0.0f, 2, { 0, 2, 3, 4 } },
        { 0.5f, 0.5f, 0.2f, 2, { 0, 3, 4 } },
        { 0.5f, 0.5f, 0.35f, -1, { 4 } },
        { 0.5f, 0.5f, 0.35f, 1, { 0, 1, 2, 4 } },
        { 0.1f, 0.1f, 0.05f, -1, { 0, 1, 2, 3, 4 } },
        { 0.5f, 0.5f, 10.0f, 7, { 0, 1, 2, 3, 4 } },
    };
    for (const auto& c : cases)
    {
        // Each case starts from the full five trees, as the one before may have removed some; the
        // change this reports is cleared next.
        trees().SetTreeInstances(placed, 5);
        heard.clear();
        const int removed = trees().RemoveTrees(c.x, c.z, c.radius, c.prototype);
        EXPECT_EQ(int(5 - c.kept.size()), removed);
        std::vector<int> kept;
        // Finds which placed trees are left by comparing position and index. Trees 0 and 1 share a
        // spot and differ just in their index, so both are needed. The result also shows that the
        // remaining trees keep their order.
        for (const TreeInstance& tree : trees().GetTreeInstances())
            for (int i = 0; i < 5; ++i)
                if (tree.position == placed[i].position && tree.index == placed[i].index)
                    kept.push_back(i);
        EXPECT_EQ(c.kept, kept) << c.x << ", " << c.z << " r " << c.radius << " prototype " << c.prototype;
        // A removal reports one change however many trees it takes, and no change when it takes
        // none.
        EXPECT_EQ(removed == 0 ? std::vector<int>{} : std::vector<int>{ 2 }, Flags())
            << "nothing removed changes nothing";
    }
}

// Four prototypes go in: a complete one, one without a mesh, one with a destroyed material and one
// without a prefab. The last three each log one message and stay in the list, so tree indices keep
// pointing at the right entry.
TEST_F(TreeDatabaseTest, PrototypesMeasureTheirMeshAndLogWhatTheyLack)
{
    const std::string file = "Runtime/Terrain/TreeDatabase";
    Zorva::Material* material = NewMaterial();
    Zorva::Material* dead = NewMaterial();
    GameObject& good = Prefab("Oak", Vector3f(-1, 0, -1), Vector3f(3, 4, 1), { material, material });
    GameObject& noMesh = Prefab("Stump", Vector3f(0, 0, 0), Vector3f(1, 1, 1), { material }, false);
    GameObject& missing = Prefab("Pine", Vector3f(0, 0, 0), Vector3f(1, 2, 1), { material, dead });
    // Destroyed after the prefab took it and before the prototypes are set, so that the second
    // slot of Pine names a material that is gone.
    DestroySingleObject(dead);

    std::vector<TreePrototype> prototypes(4);
    prototypes[0].prefab = &good;
    prototypes[0].bendFactor = 0.25f;
    prototypes[1].prefab = &noMesh;
    prototypes[2].prefab = &missing;
    // prototypes[3] has no prefab.
    LogCapture log;
    heard.clear();
    trees().SetTreePrototypes(prototypes);
    EXPECT_EQ(std::vector<int>{ 8 }, Flags());

    const struct
    {
        std::string message;
        int line;
        int context;
    } expected[] = {
        // The default shader names no billboard shader: once per material.
        { "The tree Oak must use the Nature/Soft Occlusion shader. Otherwise billboarding/lighting will not work correctly.",
          63, good.GetInstanceID() },
        { "The tree Oak must use the Nature/Soft Occlusion shader. Otherwise billboarding/lighting will not work correctly.",
          63, good.GetInstanceID() },
        { "The tree Stump couldn't be instanced because the prefab contains no valid mesh renderer", 36,
          noMesh.GetInstanceID() },
        { "The tree Pine couldn't be instanced because one of the materials is missing", 45, missing.GetInstanceID() },
        { "A tree couldn't be loaded because the prefab is missing", 27, 0 },
    };
    const std::vector<CapturedLogEntry> entries = log.Entries();
    // Stops the test on a different count, since the loop below reads both lists by the same
    // index.
    ASSERT_EQ(sizeof(expected) / sizeof(expected[0]), entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
    {
        EXPECT_EQ(expected[i].message, entries[i].message);
        EXPECT_EQ(file, entries[i].file);
        EXPECT_EQ(expected[i].line, entries[i].line);
        EXPECT_EQ(kLogModeLog, entries[i].mode);
        EXPECT_EQ(expected[i].context, entries[i].instanceID);
    }

    const std::vector<TreeDatabase::Prototype*>& built = trees().GetPrototypes();
    ASSERT_EQ(4u, built.size());
    const TreeDatabase::Prototype& oak = *built[0];
    // The box of Oak runs from y = 0 to 4, so its whole height is visible above the root. The
    // aspect ratio is width over height: 5.7 / 4 = 1.425.
    EXPECT_FLOAT_EQ(4.0f, oak.treeHeight);
    EXPECT_FLOAT_EQ(4.0f, oak.treeVisibleHeight);
    EXPECT_FLOAT_EQ(5.7f, oak.treeWidth);
    EXPECT_FLOAT_EQ(1.425f, oak.treeAspectRatio);
    EXPECT_EQ(Vector3f(1, 2, 0), oak.bounds.GetCenter());
    EXPECT_EQ(0.25f, oak.bendFactor);
    // Two entries although both slots hold the same material: the prototype keeps one per slot.
    EXPECT_EQ(2u, oak.materials.size());
    EXPECT_NE(nullptr, oak.mesh.Dereference());
    EXPECT_TRUE(built[1]->materials.empty());
    EXPECT_EQ(nullptr, built[1]->mesh.Dereference());
    EXPECT_NE(nullptr, built[2]->mesh.Dereference()) << "the mesh is kept when a material is missing";
    EXPECT_TRUE(built[2]->materials.empty());
    EXPECT_TRUE(built[3]->materials.empty());

    // A refresh destroys the old material copies.
    const int copyID = oak.materials[0]->GetInstanceID();
    // The ID is taken before the refresh, because afterwards the copy can no longer be asked for
    // it.
    trees().RefreshPrototypes();
    EXPECT_EQ(nullptr, Object::FindInstanceInMemory(copyID));

    LogCapture removal;
    // Outside the editor the call logs an error and removes nothing, so there are still four
    // prototypes at the end.
    trees().RemoveTreePrototype(0);
    ASSERT_EQ(1u, removal.Count());
    EXPECT_EQ("only implemented in editor", removal.Entries()[0].message);
    EXPECT_EQ(252, removal.Entries()[0].line);
    EXPECT_EQ(kLogModeError, removal.Entries()[0].mode);
    EXPECT_EQ(4u, trees().GetTreePrototypes().size());
}
