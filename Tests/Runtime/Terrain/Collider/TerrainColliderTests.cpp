// The terrain collider on the Bullet kit: its surface against the heightmap's
// interpolated height, its placement, rebuilds, tree capsules and release.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Platform/Physics/PhysicsKit.h"
#include "Runtime/Graphics/Heightmap/TerrainCollider.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Tests/Runtime/Dynamics/PhysicsTestSupport.h"
#include "Tests/Runtime/Terrain/TerrainTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
const float kInf = std::numeric_limits<float>::infinity();

// The fixture owns the terrain data and the tree prefabs; the colliders made by the tests only
// refer to them.
class TerrainColliderTest : public PhysicsWorldTest
{
protected:
    void SetUp() override
    {
        PhysicsWorldTest::SetUp();
        // 65 samples a side make 64 cells, so one cell is 128 / 64 = 2 units along x and 96 / 64 =
        // 1.5 along z. The coordinates in the tests are worked out from these sizes.
        data = NewWavesTerrain(65, Vector3f(128.0f, 30.0f, 96.0f));
    }
    void TearDown() override
    {
        // Undoes a SetWorldPlaying(false) that a test may have left behind, before the base class
        // takes its world down.
        SetWorldPlaying(true);
        PhysicsWorldTest::TearDown();
        // Follows the base teardown, so the data outlasts the scene built on it. The pointer is
        // null after the test that destroys the data itself.
        DestroySingleObject(data);
        // Prefabs are looked up by ID, so one that is already gone is skipped instead of being
        // reached through a dead pointer.
        for (int id : prefabs)
            if (GameObject* go = dynamic_cast<GameObject*>(Object::FindInstanceInMemory(id)))
                DestroyGameObjectHierarchy(*go);
        // Checks after each test that no height field outlives both its collider and its data.
        EXPECT_EQ(0u, GetPhysicsSDKIfKit()->getNbHeightFields());
    }

    TerrainCollider& Terrain(const Vector3f& position)
    {
        GameObject& go = Make("Terrain", position, { "TerrainCollider" });
        TerrainCollider& collider = Get<TerrainCollider>(go);
        // The collider learns of its data only here, so trees, prototypes and the playing state
        // must be set up before this helper is called.
        collider.SetTerrainData(data);
        return collider;
    }
    // The surface height under (x, z) as a ray straight down finds it.
    bool Down(float x, float z, RaycastHit& hit)
    {
        // Starts at 500, far above any surface used here, and mask -1 admits all layers. The
        // nearest hit counts, so a tree capsule in the way would be found before the ground.
        return manager().Raycast(Ray(Vector3f(x, 500.0f, z), Vector3f(0, -1, 0)), kInf, hit, -1);
    }
    // The world height the heightmap gives under (x, z) for a terrain at origin.
    float Expected(float x, float z, const Vector3f& origin)
    {
        // The heightmap takes places as fractions of its size, so 32 of 128 units becomes 0.25,
        // and returns a height without the terrain's own y. The size is read on each call and so
        // follows SetSize.
        const Vector3f size = data->GetHeightmap().GetSize();
        return data->GetHeightmap().GetInterpolatedHeight((x - origin.x) / size.x, (z - origin.z) / size.z) + origin.y;
    }
    // Radius, height and centre matter only when withCapsule is true; without it the prefab is a
    // bare object.
    GameObject& TreePrefab(float radius, float height, const Vector3f& centre, bool withCapsule)
    {
        GameObject& go = CreateGameObject("Tree", "Transform", nullptr);
        prefabs.push_back(go.GetInstanceID());
        // The capsule test looks for this number again as the collision group of the shapes.
        go.SetLayer(4);
        if (withCapsule)
        {
            std::string error;
            CapsuleCollider* capsule =
                static_cast<CapsuleCollider*>(AddComponentByName(go, "CapsuleCollider", &error));
            capsule->SetRadius(radius);
            capsule->SetHeight(height);
            capsule->SetCenter(centre);
        }
        // A prefab is not in the scene.
        go.Deactivate(0);
        return go;
    }

    // Trees stand on flat ground, so that rays reach them sideways.
    void Flatten()
    {
        Heightmap& map = data->GetHeightmap();
        const std::vector<float> zeros(size_t(map.GetWidth()) * map.GetHeight(), 0.0f);
        map.SetHeights(0, 0, map.GetWidth(), map.GetHeight(), zeros.data(), false);
    }

    TerrainData* data = nullptr;
    std::vector<int> prefabs;
};

// Points of a 2 x 1.5 cell grid in world units from the terrain's origin:
// grid points, both triangles of bent cells, and the border.
const struct
{
    // (2.5, 1.2) and (3.5, 0.3) share a cell: in fractions of it they are (0.25, 0.8) and (0.75,
    // 0.2), on opposite sides whichever diagonal splits the cell.
    float x, z;
} kSurfacePoints[] = { { 0.0f, 0.0f },    { 32.0f, 24.0f },  { 2.5f, 1.2f },    { 3.5f, 0.3f },   { 61.7f, 40.1f },
                       { 61.1f, 40.9f },  { 127.9f, 50.0f }, { 70.0f, 95.9f },  { 0.05f, 60.2f }, { 40.3f, 0.05f },
                       { 127.95f, 95.95f }, { 99.0f, 13.5f } };
} // namespace

TEST_F(TerrainColliderTest, RaysStraightDownLandOnTheInterpolatedHeight)
{
    // No component is zero, so an offset that is dropped on any axis shows up.
    const Vector3f origin(10.0f, 5.0f, -20.0f);
    TerrainCollider& collider = Terrain(origin);
    ASSERT_NE(nullptr, collider.GetShape());
    for (const auto& p : kSurfacePoints)
    {
        SCOPED_TRACE(testing::Message() << p.x << ", " << p.z);
        RaycastHit hit;
        ASSERT_TRUE(Down(origin.x + p.x, origin.z + p.z, hit));
        EXPECT_EQ(static_cast<Component*>(&collider), hit.collider);
        EXPECT_NEAR(Expected(origin.x + p.x, origin.z + p.z, origin), hit.point.y, 1e-3f);
        // The texture coordinate is the place over the terrain.
        const Vector2f uv = CalculateRaycastTexCoord(&collider, hit.barycentric, hit.point, hit.faceID, 0);
        // The coordinate is the offset divided by the size: the point (32, 24) gives (0.25, 0.25),
        // wherever the terrain stands.
        EXPECT_NEAR(p.x / 128.0f, uv.x, 1e-4f);
        EXPECT_NEAR(p.z / 96.0f, uv.y, 1e-4f);
    }
    const Vector3f inverse = collider.GetCachedInvSize();
    EXPECT_FLOAT_EQ(1.0f / 128.0f, inverse.x);
    EXPECT_FLOAT_EQ(1.0f / 30.0f, inverse.y);
    EXPECT_FLOAT_EQ(1.0f / 96.0f, inverse.z);
    RaycastHit outside;
    // One unit beyond the border there is nothing to hit, not even an extended edge.
    EXPECT_FALSE(Down(origin.x - 1.0f, origin.z + 5.0f, outside));
}

TEST_F(TerrainColliderTest, OnlyThePositionPlacesTheSurface)
{
    const Vector3f origin(-3.0f, 2.0f, 4.0f);
    TerrainCollider& collider = Terrain(origin);
    Transform& transform = *collider.QueryComponent<Transform>();
    // Takes only a position, so the expected surface stays unrotated and at its own size. An
    // ASSERT that fails in here leaves the lambda, not the test.
    const auto expectSurfaceAt = [&](const Vector3f& at) {
        for (const auto& p : kSurfacePoints)
        {
            RaycastHit hit;
            ASSERT_TRUE(Down(at.x + p.x, at.z + p.z, hit)) << p.x << ", " << p.z;
            EXPECT_NEAR(Expected(at.x + p.x, at.z + p.z, at), hit.point.y, 1e-3f) << p.x << ", " << p.z;
        }
    };
    // Applied after the shape exists; a surface that turned or stretched with the transform would
    // miss the expected heights.
    transform.SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.7f) * AxisAngleToQuaternion(Vector3f(1, 0, 0), 0.3f));
    transform.SetLocalScale(Vector3f(2.0f, 3.0f, 0.5f));
    expectSurfaceAt(origin);
    const Vector3f moved(40.0f, -6.0f, 11.0f);
    transform.SetPosition(moved);
    expectSurfaceAt(moved);
}

TEST_F(TerrainColliderTest, TheSameDataKeepsTheShapeAndHeightChangesAreSeen)
{
    TerrainCollider& collider = Terrain(Vector3f(0, 0, 0));
    NxShape* shape = collider.GetShape();
    ASSERT_NE(nullptr, shape);
    collider.SetTerrainData(data);
    // Assigning the same data again must not rebuild, so the pointer stays the same. It is not
    // used after SetSize below, which replaces the shape.
    EXPECT_EQ(shape, collider.GetShape());

    // Heights in one rectangle (samples 20..23 along x, 30..31 along z).
    const float values[8] = { 0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f };
    // Goes to the heightmap alone; the collider has to pick up the change without being called.
    ASSERT_TRUE(data->GetHeightmap().SetHeights(20, 30, 4, 2, values, false));
    RaycastHit hit;
    // Sample (21, 30) stands at (42, 45).
    ASSERT_TRUE(Down(42.0f, 45.0f, hit));
    EXPECT_NEAR(0.9f * 30.0f, hit.point.y, 1e-3f);
    // This is sample (21.25, 30.5), between four raised samples, so interpolation inside the
    // changed rectangle is checked too.
    ASSERT_TRUE(Down(42.5f, 45.75f, hit));
    EXPECT_NEAR(Expected(42.5f, 45.75f, Vector3f(0, 0, 0)), hit.point.y, 1e-3f);
    // A new size rebuilds the shape at the new scale.
    data->GetHeightmap().SetSize(Vector3f(64.0f, 10.0f, 32.0f));
    // Cells now measure 1 by 0.5, so (21, 15) is again sample (21, 30), and its height is 0.9 * 10
    // = 9.
    ASSERT_TRUE(Down(21.0f, 15.0f, hit));
    EXPECT_NEAR(9.0f, hit.point.y, 1e-3f);
    EXPECT_FLOAT_EQ(1.0f / 64.0f, collider.GetCachedInvSize().x);
}

TEST_F(TerrainColliderTest, ASphereDroppedOnASlopeComesToRestOnTheSurface)
{
    Terrain(Vector3f(0, 0, 0));
    const float radius = 0.5f;
    GameObject& ball = Make("Ball", Vector3f(20.0f, 40.0f, 30.0f), { "SphereCollider", "Rigidbody" });
    Get<SphereCollider>(ball).SetRadius(radius);
    Rigidbody& body = Get<Rigidbody>(ball);
    // Drag takes energy out of the ball, so it can settle within the 1500 steps and not keep
    // rolling through the waves.
    body.SetDrag(0.5f);
    body.SetAngularDrag(2.0f);
    Step(1500);
    const Vector3f at = ball.QueryComponent<Transform>()->GetPosition();
    EXPECT_LT(Magnitude(body.GetVelocity()), 0.05f);
    // Measured straight up, the gap on a slope is the radius divided by the cosine of its angle.
    // With a radius of 0.5 it stays within 0.05 up to about 24 degrees, so the ball has to end on
    // fairly level ground.
    EXPECT_NEAR(radius, at.y - Expected(at.x, at.z, Vector3f(0, 0, 0)), 0.05f) << at.x << ", " << at.z;
}

TEST_F(TerrainColliderTest, TreeCapsulesArePlacedAndSizedFromTheirPrototype)
{
    const Vector3f origin(5.0f, 1.0f, 7.0f);
    const float radius = 0.5f, height = 4.0f;
    const Vector3f centre(0.25f, 2.0f, -0.5f);
    // Has to precede Terrain(), so that the surface is built flat.
    Flatten();
    GameObject& prefab = TreePrefab(radius, height, centre, true);
    GameObject& bare = TreePrefab(radius, height, centre, false);
    TreeDatabase& trees = data->GetTreeDatabase();
    std::vector<TreePrototype> prototypes(2);
    prototypes[0].prefab = &prefab;
    prototypes[1].prefab = &bare;
    trees.SetTreePrototypes(prototypes);

    const struct
    {
        // The radius is 0.5 times the width scale's magnitude. The top is half of 4 times the
        // height scale, but no less than the radius: the last case gives 1 against 1.5, so 1.5
        // holds.
        float width, height;
        // The capsule's radius and the height of its top above its centre.
        float radius, top;
    } cases[] = {
        { 1.0f, 1.0f, 0.5f, 2.0f },
        { 2.0f, 0.5f, 1.0f, 1.0f },
        // A negative width scale sizes as its magnitude; the centre's offset keeps the sign.
        { -2.0f, 1.5f, 1.0f, 3.0f },
        // Shorter than its diameter: the cylinder keeps its minimum height.
        { 3.0f, 0.5f, 1.5f, 1.5f },
    };
    std::vector<TreeInstance> instances;
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        TreeInstance instance;
        // Positions are fractions of the terrain's size, so neighbours stand 0.2 * 128 = 25.6
        // units apart along x, before the offsets of their centres.
        instance.position = Vector3f(0.1f + 0.2f * i, 0.0f, 0.5f);
        instance.widthScale = cases[i].width;
        instance.heightScale = cases[i].height;
        instances.push_back(instance);
    }
    TreeInstance noCapsule;
    noCapsule.index = 1;
    noCapsule.position = Vector3f(0.9f, 0.2f, 0.9f);
    instances.push_back(noCapsule);
    trees.SetTreeInstances(instances.data(), instances.size());

    const uint32_t actorsBefore = GetPhysicsScene()->getNbActors();
    TerrainCollider& collider = Terrain(origin);
    ASSERT_EQ(4u, collider.GetTreeShapes().size()) << "one capsule per tree whose prefab has one";
    // The surface is one actor, and each of the four capsules adds its own.
    EXPECT_EQ(actorsBefore + 5u, GetPhysicsScene()->getNbActors());
    const Vector3f size = data->GetHeightmap().GetSize();
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        SCOPED_TRACE(i);
        const TreeInstance& tree = trees.GetTreeInstances()[i];
        // The third tree as an example: x is 5 + 64 - 0.5 = 68.5, y is 1 + 3 = 4 and z is 7 + 48 +
        // 1 = 56. Its negative width scale turns the centre's x and z offsets around.
        const Vector3f axis = origin + Scale(size, tree.position) +
                              Vector3f(centre.x * tree.widthScale, centre.y * tree.heightScale, centre.z * tree.widthScale);
        RaycastHit hit;
        // A horizontal ray along x at the capsule's centre stops at its side.
        ASSERT_TRUE(manager().Raycast(Ray(Vector3f(axis.x - 20.0f, axis.y, axis.z), Vector3f(1, 0, 0)), kInf, hit, -1));
        // The ray starts 20 units before the axis, past the previous tree, so the first thing it
        // meets is this capsule's near side.
        EXPECT_NEAR(20.0f - cases[i].radius, hit.distance, 1e-3f);
        EXPECT_EQ(static_cast<Component*>(&collider), hit.collider);
        // Straight down onto the top of the capsule.
        ASSERT_TRUE(manager().Raycast(Ray(Vector3f(axis.x, 200.0f, axis.z), Vector3f(0, -1, 0)), kInf, hit, -1));
        EXPECT_NEAR(axis.y + cases[i].top, hit.point.y, 1e-3f);
    }
    // The capsules carry the prefab's layer as their collision group.
    for (NxShape* shape : collider.GetTreeShapes())
        EXPECT_EQ(4, shape->getGroup());
}

TEST_F(TerrainColliderTest, TreesGetNoCapsulesOutsidePlayOrWithoutAPrototype)
{
    GameObject& prefab = TreePrefab(0.5f, 3.0f, Vector3f(0, 1.5f, 0), true);
    TreeDatabase& trees = data->GetTreeDatabase();
    std::vector<TreePrototype> prototypes(1);
    prototypes[0].prefab = &prefab;
    trees.SetTreePrototypes(prototypes);
    TreeInstance instance;
    instance.position = Vector3f(0.5f, 0.0f, 0.5f);
    trees.SetTreeInstances(&instance, 1);
    // Loaded instances arrive unvalidated: indices past the list and below it.
    TreeInstance loaded[3] = { instance, instance, instance };
    loaded[0].index = 7;
    loaded[1].index = -1;
    // Written into the list directly and not through SetTreeInstances, so the indices 7 and -1 are
    // there when the collider is built.
    trees.GetTreeInstances().assign(loaded, loaded + 3);

    SetWorldPlaying(false);
    TerrainCollider& idle = Terrain(Vector3f(0, 0, 0));
    // Outside play the surface is still built; only the capsules are left out.
    EXPECT_NE(nullptr, idle.GetShape());
    EXPECT_TRUE(idle.GetTreeShapes().empty());
    SetWorldPlaying(true);

    LogCapture log;
    // The log capture starts after the first collider, so it counts this one alone. At x = 200 the
    // terrain stands clear of the other, which ends at 128.
    TerrainCollider& playing = Terrain(Vector3f(200, 0, 0));
    EXPECT_EQ(1u, playing.GetTreeShapes().size());
    // One line for each bad index; neither keeps the valid tree from getting its capsule.
    EXPECT_EQ(2u, log.CountContaining("Prototype for tree missing."));

    playing.SetCreateTreeColliders(false);
    // Builds the collider again with the flag off, and the capsule made before must be gone as
    // well.
    playing.Create(nullptr);
    EXPECT_TRUE(playing.GetTreeShapes().empty());
}

TEST_F(TerrainColliderTest, DestroyingTheDataReleasesTheShapeAndEveryCapsule)
{
    GameObject& prefab = TreePrefab(0.5f, 3.0f, Vector3f(0, 1.5f, 0), true);
    std::vector<TreePrototype> prototypes(1);
    prototypes[0].prefab = &prefab;
    data->GetTreeDatabase().SetTreePrototypes(prototypes);
    std::vector<TreeInstance> instances(3);
    for (size_t i = 0; i < instances.size(); ++i)
        instances[i].position = Vector3f(0.2f + 0.3f * i, 0, 0.5f);
    data->GetTreeDatabase().SetTreeInstances(instances.data(), instances.size());

    const uint32_t actorsBefore = GetPhysicsScene()->getNbActors();
    TerrainCollider& collider = Terrain(Vector3f(0, 0, 0));
    data->AddUser(&collider.GetGameObject());
    EXPECT_EQ(1u, GetPhysicsSDKIfKit()->getNbHeightFields());
    // One actor for the surface and three for the trees.
    EXPECT_EQ(actorsBefore + 4u, GetPhysicsScene()->getNbActors());

    DestroySingleObject(data);
    // Keeps the teardown from destroying the same object twice.
    data = nullptr;
    EXPECT_EQ(nullptr, collider.GetShape());
    EXPECT_TRUE(collider.GetTreeShapes().empty());
    // The collider itself lives on, but everything it had put into the scene must be gone.
    EXPECT_EQ(actorsBefore, GetPhysicsScene()->getNbActors());
    EXPECT_EQ(0u, GetPhysicsSDKIfKit()->getNbHeightFields());
    RaycastHit hit;
    EXPECT_FALSE(Down(30.0f, 30.0f, hit));
}

TEST_F(TerrainColliderTest, AMaterialOfKitIndexOneMakesNoHoles)
{
    // Index 1 is the physics manager's own first material; a physic material
    // standing on it gives every sample the hole material's index.
    PhysicMaterial* material = Object::Produce<PhysicMaterial>();
    material->Reset();
    material->SetKitMaterial(GetPhysicsScene()->getMaterialFromIndex(1));
    // The rest proves nothing unless the index really is 1, so the test stops here otherwise.
    ASSERT_EQ(1, material->GetMaterialIndex());
    // Set before the collider is made, so that the surface is built with this material.
    data->GetHeightmap().SetDefaultPhysicMaterial(material);
    Terrain(Vector3f(0, 0, 0));
    for (const auto& p : kSurfacePoints)
    {
        RaycastHit hit;
        // A hole would let the ray pass through, and Down would return false.
        ASSERT_TRUE(Down(p.x, p.z, hit)) << p.x << ", " << p.z;
        EXPECT_NEAR(Expected(p.x, p.z, Vector3f(0, 0, 0)), hit.point.y, 1e-3f);
    }
    // The manager keeps its material.
    material->SetKitMaterial(nullptr);
    DestroySingleObject(material);
}
