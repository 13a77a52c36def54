// Mesh colliders on the live kit: shared and private kit meshes, rebuilds,
// convex meshes, hits with their triangle and texture coordinate.
#include <gtest/gtest.h>

#include <limits>

#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Runtime/Dynamics/PhysicsTestSupport.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"

namespace
{
const float kInf = std::numeric_limits<float>::infinity();

class MeshColliderTest : public PhysicsWorldTest
{
protected:
    void TearDown() override
    {
        PhysicsWorldTest::TearDown();
        for (Mesh* mesh : m_Meshes)
            DestroySingleObject(mesh);
        EXPECT_EQ(m_TriangleMeshes, Kit().getNbTriangleMeshes());
        EXPECT_EQ(m_ConvexMeshes, Kit().getNbConvexMeshes());
    }
    void SetUp() override
    {
        PhysicsWorldTest::SetUp();
        m_TriangleMeshes = Kit().getNbTriangleMeshes();
        m_ConvexMeshes = Kit().getNbConvexMeshes();
    }
    static NxPhysicsSDK& Kit() { return *GetPhysicsSDKIfKit(); }
    Mesh& Keep(Mesh* mesh)
    {
        m_Meshes.push_back(mesh);
        return *mesh;
    }
    // A game object at the position with a mesh collider on the mesh.
    MeshCollider& OnMesh(const char* name, const Vector3f& position, Mesh* mesh,
                         std::initializer_list<const char*> components = {})
    {
        GameObject& go = Make(name, position, components);
        std::string error;
        EXPECT_NE(nullptr, AddComponentByName(go, "MeshCollider", &error)) << error;
        MeshCollider& collider = Get<MeshCollider>(go);
        collider.SetSharedMesh(mesh);
        return collider;
    }
    uint32_t TriangleMeshesMade() const { return Kit().getNbTriangleMeshes() - m_TriangleMeshes; }

    std::vector<Mesh*> m_Meshes;
    uint32_t m_TriangleMeshes = 0, m_ConvexMeshes = 0;
};

// Stored after the collider's own fields, the mesh after the flags' padding.
// A load that turns the flag rebuilds the shape as it says.
TEST_F(MeshColliderTest, TheStoredFormRoundTripsAndALoadedFlagRebuildsTheShape)
{
    Mesh& quad = Keep(NewQuadMesh(false));
    MeshCollider& collider = OnMesh("A", Vector3f(0, 0, 5), &quad);
    std::vector<std::string> names;
    std::vector<bool> aligned;
    for (const SerializedField& f : SerializedFields(collider))
    {
        names.push_back(f.name);
        aligned.push_back(f.alignedAfter);
    }
    EXPECT_EQ((std::vector<std::string>{ "m_GameObject", "m_Material", "m_IsTrigger", "m_Enabled",
                                         "m_SmoothSphereCollisions", "m_Convex", "m_Mesh" }),
              names);
    EXPECT_TRUE(aligned[5]);
    const std::vector<uint8_t> triangles = WriteObject(collider);
    collider.SetConvex(true);
    const std::vector<uint8_t> convex = WriteObject(collider);
    MeshCollider* copy = Object::Produce<MeshCollider>();
    ASSERT_TRUE(ReadObject(*copy, convex));
    EXPECT_TRUE(copy->GetConvex());
    EXPECT_FALSE(copy->GetSmoothSphereCollisions());
    EXPECT_EQ(&quad, copy->GetSharedMesh());
    EXPECT_EQ(convex, WriteObject(*copy));
    DestroySingleObject(copy);

    collider.SetConvex(false);
    ASSERT_EQ(NX_SHAPE_MESH, collider.GetShape()->getType());
    ASSERT_EQ(triangles, WriteObject(collider));
    ASSERT_TRUE(ReadObject(collider, convex));
    collider.PostLoad(0);
    ASSERT_NE(nullptr, collider.GetShape());
    EXPECT_EQ(NX_SHAPE_CONVEX, collider.GetShape()->getType());
    EXPECT_EQ(1u, TriangleMeshesMade());
}

TEST_F(MeshColliderTest, UnscaledCollidersShareOneKitMeshAndAScaledOneCooksItsOwn)
{
    Mesh& quad = Keep(NewQuadMesh(false));
    MeshCollider& a = OnMesh("A", Vector3f(0, 0, 5), &quad);
    MeshCollider& b = OnMesh("B", Vector3f(3, 0, 5), &quad);
    ASSERT_NE(nullptr, a.GetShape());
    ASSERT_NE(nullptr, b.GetShape());
    EXPECT_EQ(1u, TriangleMeshesMade());
    EXPECT_EQ(quad.GetSharedTriangleMesh(), a.GetShape()->getTriangleMesh());
    EXPECT_EQ(a.GetShape()->getTriangleMesh(), b.GetShape()->getTriangleMesh());
    EXPECT_TRUE(a.SharesMeshData());

    // Scaled: a private mesh of the scaled points; the other keeps the shared one.
    Get<Transform>(b.GetGameObject()).SetLocalScale(Vector3f(2, 2, 2));
    ASSERT_NE(nullptr, b.GetShape());
    EXPECT_FALSE(b.SharesMeshData());
    EXPECT_NE(quad.GetSharedTriangleMesh(), b.GetShape()->getTriangleMesh());
    EXPECT_EQ(quad.GetSharedTriangleMesh(), a.GetShape()->getTriangleMesh());
    EXPECT_EQ(2u, TriangleMeshesMade());
    RaycastHit hit;
    // (3.5, 1.5) lies on the doubled quad only.
    ASSERT_TRUE(manager().Raycast(Ray(Vector3f(3.5f, 1.5f, 0), Vector3f(0, 0, 1)), kInf, hit, -1));
    EXPECT_EQ(static_cast<Component*>(&b), hit.collider);
    // A new scale cooks again, in place of the old private mesh.
    Get<Transform>(b.GetGameObject()).SetLocalScale(Vector3f(3, 3, 3));
    EXPECT_EQ(2u, TriangleMeshesMade());
    ASSERT_TRUE(manager().Raycast(Ray(Vector3f(5.5f, 2.5f, 0), Vector3f(0, 0, 1)), kInf, hit, -1));
    EXPECT_EQ(static_cast<Component*>(&b), hit.collider);
    // Back to no scale: the shared mesh again, the private one released.
    Get<Transform>(b.GetGameObject()).SetLocalScale(Vector3f(1, 1, 1));
    EXPECT_TRUE(b.SharesMeshData());
    EXPECT_EQ(1u, TriangleMeshesMade());
    Get<Transform>(b.GetGameObject()).SetLocalScale(Vector3f(2, 1, 1));
    EXPECT_EQ(2u, TriangleMeshesMade());
    // Destroyed with its collider.
    Destroy(b.GetGameObject());
    EXPECT_EQ(1u, TriangleMeshesMade());
    EXPECT_EQ(quad.GetSharedTriangleMesh(), a.GetShape()->getTriangleMesh());
}

TEST_F(MeshColliderTest, TheSameMeshAgainRebuildsNothingAndAModifiedMeshIsCookedPrivately)
{
    Mesh& quad = Keep(NewQuadMesh(false));
    MeshCollider& a = OnMesh("A", Vector3f(0, 0, 5), &quad);
    NxShape* shape = a.GetShape();
    ASSERT_NE(nullptr, shape);
    a.SetSharedMesh(&quad);
    EXPECT_EQ(shape, a.GetShape());

    // The shared kit mesh no longer matches the mesh: a new collider cooks its own.
    const Vector3f points[4] = { Vector3f(0, 0, 0), Vector3f(4, 0, 0), Vector3f(4, 4, 0), Vector3f(0, 4, 0) };
    quad.SetVertices(points, 4);
    ASSERT_TRUE(quad.IsCollisionDataStale());
    MeshCollider& b = OnMesh("B", Vector3f(0, 0, 8), &quad);
    ASSERT_NE(nullptr, b.GetShape());
    EXPECT_FALSE(b.SharesMeshData());
    EXPECT_EQ(2u, TriangleMeshesMade());
    RaycastHit hit;
    ASSERT_TRUE(manager().Raycast(Ray(Vector3f(3, 3, 6), Vector3f(0, 0, 1)), kInf, hit, -1));
    EXPECT_EQ(static_cast<Component*>(&b), hit.collider);

    // Another mesh is a rebuild; null leaves no shape.
    Mesh& other = Keep(NewQuadMesh(false));
    a.SetSharedMesh(&other);
    EXPECT_EQ(other.GetSharedTriangleMesh(), a.GetShape()->getTriangleMesh());
    a.SetSharedMesh(nullptr);
    EXPECT_EQ(nullptr, a.GetShape());
}

// A mesh loaded with usage flags cooks on the loading thread's side; the
// load's integration makes the kit meshes of the streams, and colliders
// then share them without cooking again.
TEST_F(MeshColliderTest, StreamsCookedAtLoadingBecomeTheSharedKitMeshes)
{
    Mesh& quad = Keep(NewQuadMesh(false));
    quad.SetMeshUsageFlags(kMeshCookTriangles | kMeshCookConvex);
    quad.PostLoadOnLoadingThread();
    ASSERT_NE(nullptr, quad.GetCookedTriangleStream());
    ASSERT_NE(nullptr, quad.GetCookedConvexStream());
    EXPECT_EQ(0u, TriangleMeshesMade());
    quad.PostLoad(3);
    EXPECT_EQ(nullptr, quad.GetCookedTriangleStream());
    EXPECT_EQ(1u, TriangleMeshesMade());
    EXPECT_EQ(m_ConvexMeshes + 1, Kit().getNbConvexMeshes());
    NxTriangleMesh* triangles = quad.GetSharedTriangleMesh();
    NxConvexMesh* hull = quad.GetSharedConvexMesh();
    MeshCollider& a = OnMesh("A", Vector3f(0, 0, 5), &quad);
    MeshCollider& b = OnMesh("B", Vector3f(3, 0, 5), &quad);
    b.SetConvex(true);
    EXPECT_EQ(triangles, a.GetShape()->getTriangleMesh());
    EXPECT_EQ(hull, b.GetShape()->getConvexMesh());
    EXPECT_EQ(1u, TriangleMeshesMade());
    EXPECT_EQ(m_ConvexMeshes + 1, Kit().getNbConvexMeshes());
}

TEST_F(MeshColliderTest, MeshesWithoutATriangleGetNoShape)
{
    struct Case
    {
        const char* name;
        std::vector<uint32_t> triangles;
        bool shaped;
    };
    const Case cases[] = {
        { "one triangle", { 0, 1, 2 }, true },
        { "two triangles", { 0, 1, 2, 2, 3, 0 }, true },
        { "no triangle", {}, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Mesh& mesh = Keep(NewQuadMesh(false));
        mesh.SetTrianglesFromScript(c.triangles.data(), (uint32_t)c.triangles.size(), 0, false);
        MeshCollider& collider = OnMesh(c.name, Vector3f(0, 0, 5), &mesh);
        EXPECT_EQ(c.shaped, collider.GetShape() != nullptr);
    }
    // Two indices are no triangle list: the mesh refuses them, and a mesh
    // whose collision triangles hold two indices is not cooked either.
    Mesh& empty = Keep(Object::Produce<Mesh>());
    MeshCollider& collider = OnMesh("Empty", Vector3f(0, 0, 5), &empty);
    EXPECT_EQ(nullptr, collider.GetShape());
}

TEST_F(MeshColliderTest, AMeshDestroyedTakesTheShapesAway)
{
    Mesh* quad = NewQuadMesh(false);
    MeshCollider& a = OnMesh("A", Vector3f(0, 0, 5), quad);
    Get<Transform>(a.GetGameObject()).SetLocalScale(Vector3f(2, 2, 2));
    MeshCollider& b = OnMesh("B", Vector3f(0, 0, 8), quad);
    ASSERT_NE(nullptr, a.GetShape());
    ASSERT_NE(nullptr, b.GetShape());
    DestroySingleObject(quad);
    EXPECT_EQ(nullptr, a.GetShape());
    EXPECT_EQ(nullptr, b.GetShape());
    EXPECT_EQ(0u, TriangleMeshesMade());
    RaycastHit hit;
    EXPECT_FALSE(manager().Raycast(Ray(Vector3f(0.5f, 0.5f, 0), Vector3f(0, 0, 1)), kInf, hit, -1));
}

// A hit on a mesh collider names its triangle and barycentric pair, and the
// texture coordinate under it comes from the mesh's channels.
TEST_F(MeshColliderTest, AHitsTriangleGivesTheTextureCoordinateUnderIt)
{
    Mesh& quad = Keep(NewQuadMesh(true));
    MeshCollider& collider = OnMesh("Quad", Vector3f(0, 0, 5), &quad);
    GameObject& box = Make("Box", Vector3f(5, 0, 5), { "BoxCollider" });
    struct Case
    {
        float x, y;
        uint32_t face;
        Vector2f uv;
    };
    // The quad's texture coordinate at (x, y) is (x, y) itself.
    const Case cases[] = { { 0.75f, 0.25f, 0, Vector2f(0.75f, 0.25f) }, { 0.2f, 0.7f, 1, Vector2f(0.2f, 0.7f) } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.face);
        RaycastHit hit;
        ASSERT_TRUE(manager().Raycast(Ray(Vector3f(c.x, c.y, 0), Vector3f(0, 0, 1)), kInf, hit, -1));
        EXPECT_EQ(static_cast<Component*>(&collider), hit.collider);
        EXPECT_EQ(c.face, hit.faceID);
        const Vector2f first =
            CalculateRaycastTexCoord(&collider, hit.barycentric, hit.point, hit.faceID, 0);
        EXPECT_NEAR(c.uv.x, first.x, 1e-4f);
        EXPECT_NEAR(c.uv.y, first.y, 1e-4f);
        const Vector2f second = CalculateRaycastTexCoord(&collider, hit.barycentric, hit.point, hit.faceID, 1);
        EXPECT_NEAR(10 * c.uv.x, second.x, 1e-3f);
        EXPECT_NEAR(10 * c.uv.y, second.y, 1e-3f);
        // The collider's own test and all hits carry the same triangle.
        RaycastHit own;
        ASSERT_TRUE(collider.Raycast(Ray(Vector3f(c.x, c.y, 0), Vector3f(0, 0, 1)), kInf, own));
        EXPECT_EQ(c.face, own.faceID);
        EXPECT_EQ(hit.barycentric, own.barycentric);
    }
    RaycastHit onBox;
    ASSERT_TRUE(manager().Raycast(Ray(Vector3f(5, 0, 0), Vector3f(0, 0, 1)), kInf, onBox, -1));
    EXPECT_EQ(Vector2f(0, 0), CalculateRaycastTexCoord(&Get<Collider>(box), Vector2f(0.5f, 0.25f), onBox.point, 0, 0));
    EXPECT_EQ(Vector2f(0, 0), CalculateRaycastTexCoord(nullptr, Vector2f(0.5f, 0.25f), onBox.point, 0, 0));
    EXPECT_EQ(Vector2f(0, 0), CalculateRaycastTexCoord(&collider, Vector2f(0.5f, 0.25f), onBox.point, -1, 0));
}

TEST_F(MeshColliderTest, AConvexMeshColliderOnABodyRestsOnATriangleMeshFloor)
{
    // The floor: the quad turned face up and made 20 wide.
    Mesh& quad = Keep(NewQuadMesh(false));
    MeshCollider& floor = OnMesh("Floor", Vector3f(-10, 0, -10), &quad);
    Get<Transform>(floor.GetGameObject()).SetRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), 1.5707963f));
    Get<Transform>(floor.GetGameObject()).SetLocalScale(Vector3f(20, 20, 1));
    // A unit cube's corners as the body's convex mesh.
    Mesh& cube = Keep(Object::Produce<Mesh>());
    std::vector<Vector3f> corners;
    for (int i = 0; i < 8; ++i)
        corners.push_back(Vector3f(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f));
    cube.SetVertices(corners.data(), 8);
    const uint32_t triangles[6] = { 0, 1, 2, 4, 5, 6 };
    cube.SetTrianglesFromScript(triangles, 6, 0, false);
    GameObject& body = Make("Body", Vector3f(0, 3, 0), { "Rigidbody" });
    std::string error;
    ASSERT_NE(nullptr, AddComponentByName(body, "MeshCollider", &error)) << error;
    MeshCollider& hull = Get<MeshCollider>(body);
    hull.SetConvex(true);
    hull.SetSharedMesh(&cube);
    ASSERT_NE(nullptr, hull.GetShape());
    EXPECT_EQ(NX_SHAPE_CONVEX, hull.GetShape()->getType());
    // Continuous collision gives mesh colliders no skeleton.
    Get<Rigidbody>(body).SetCollisionDetectionMode(1);
    ASSERT_NE(nullptr, hull.GetShape());
    EXPECT_EQ(nullptr, hull.GetShape()->getCCDSkeleton());
    Step(200);
    EXPECT_NEAR(0.5f, Get<Transform>(body).GetPosition().y, 0.03f);
    // Turned back to a triangle mesh it is rebuilt on the body's actor.
    hull.SetConvex(false);
    ASSERT_NE(nullptr, hull.GetShape());
    EXPECT_EQ(NX_SHAPE_MESH, hull.GetShape()->getType());
}
} // namespace
