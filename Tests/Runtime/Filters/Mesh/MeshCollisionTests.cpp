// The mesh's collision data and what it hands the physics kit, through a
// recording kit.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Physics/MemoryStream.h"
#include "Platform/Physics/PhysicsKit.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Tests/Runtime/Filters/Mesh/MeshTestSupport.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/Support/HandLaidBytes.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// What the kit was handed, one entry per cooking.
struct CookedDescription
{
    // Points and triangles are copied out of the description, so a test can look at them after the
    // cooking call has returned.
    bool convex;
    uint32_t numVertices, numTriangles, pointStride, triangleStride, flags;
    std::vector<Vector3f> points;
    std::vector<uint32_t> triangles;
};

// Both kinds of kit mesh in one class, with a label that tells which kind was made and from what
// stream.
struct KitMesh : NxConvexMesh, NxTriangleMesh
{
    explicit KitMesh(std::string label) : label(std::move(label)) {}
    std::string label;
};

// Cooks a description into a stream of its triangle count; makes meshes
// named by the kind and the stream's first word; records every call.
class RecordingKit : public NxPhysicsSDK, public NxCookingInterface
{
public:
    RecordingKit() { SetPhysicsKit(this, this); }
    ~RecordingKit() override
    {
        SetPhysicsKit(nullptr, nullptr);
        // Released meshes are only noted in calls and stay allocated until here. No address is
        // used twice during a test, so comparing pointers really tells meshes apart.
        for (KitMesh* mesh : m_Made)
            delete mesh;
    }

    bool CookConvexMesh(const NxConvexMeshDesc& description, NxStream& stream) override
    {
        return Cook(true, description, stream);
    }
    bool CookTriangleMesh(const NxTriangleMeshDesc& description, NxStream& stream) override
    {
        return Cook(false, description, stream);
    }
    NxConvexMesh* createConvexMesh(const NxStream& stream) override { return Make("convex", stream); }
    NxTriangleMesh* createTriangleMesh(const NxStream& stream) override { return Make("triangles", stream); }
    void releaseConvexMesh(NxConvexMesh& mesh) override { calls.push_back("release " + static_cast<KitMesh&>(mesh).label); }
    void releaseTriangleMesh(NxTriangleMesh& mesh) override
    {
        calls.push_back("release " + static_cast<KitMesh&>(mesh).label);
    }

    std::vector<CookedDescription> cooked;
    std::vector<std::string> calls;
    // With cookingFails the kit records the description and then returns false without writing to
    // the stream. With creationFails it records the create call and returns null. Failed attempts
    // can therefore be counted as well.
    bool cookingFails = false;
    bool creationFails = false;
    int cookedOffMainThread = 0;

private:
    bool Cook(bool convex, const NxSimpleTriangleMesh& d, NxStream& stream)
    {
        CookedDescription record{ convex, d.numVertices, d.numTriangles, d.pointStrideBytes, d.triangleStrideBytes, d.flags, {}, {} };
        // Reads the points as tightly packed, which holds for the stride of 12 bytes that the
        // description test checks.
        const Vector3f* points = static_cast<const Vector3f*>(d.points);
        record.points.assign(points, points + d.numVertices);
        const uint32_t* triangles = static_cast<const uint32_t*>(d.triangles);
        // Three 32-bit indices per triangle, so two triangles give six words.
        record.triangles.assign(triangles, triangles + d.numTriangles * 3);
        cooked.push_back(record);
        calls.push_back(std::string("cook ") + (convex ? "convex" : "triangles"));
        if (!IsMainThread())
            ++cookedOffMainThread;
        if (cookingFails)
            return false;
        stream.StoreBuffer(&d.numTriangles, sizeof(d.numTriangles));
        return true;
    }

    KitMesh* Make(const char* kind, const NxStream& stream)
    {
        uint32_t word = 0;
        stream.ReadBuffer(&word, sizeof(word));
        calls.push_back(std::string("create ") + kind);
        if (creationFails)
            return nullptr;
        // The label joins the kind and the count read from the stream, so a mesh made from two
        // cooked triangles is "triangles/2". The kit owns the object; the caller gets a plain
        // pointer.
        m_Made.push_back(new KitMesh(FormatString("%s/%u", kind, word)));
        return m_Made.back();
    }

    std::vector<KitMesh*> m_Made;
};

// There is one overload for each base, since the cast back to KitMesh has to start from the right
// one. A null mesh reads as "none", which lets the tables state that no mesh is expected.
std::string Label(NxConvexMesh* mesh)
{
    return mesh ? static_cast<KitMesh*>(mesh)->label : "none";
}

std::string Label(NxTriangleMesh* mesh)
{
    return mesh ? static_cast<KitMesh*>(mesh)->label : "none";
}

class MeshCollisionTest : public MeshTest
{
protected:
    // Four points, two triangles of a square, the collision data rebuilt.
    Mesh* Square()
    {
        // The script call also rebuilds the collision triangles, so the mesh is ready to cook: 4
        // collision vertices and 2 triangles. The second point is (1, 0, 0) and the third (1, 2,
        // 0), which the scale checks rely on.
        Mesh* mesh = NewMesh(Points({ 0, 0, 0, 1, 0, 0, 1, 2, 0, 0, 2, 1 }));
        const uint32_t triangles[6] = { 0, 1, 2, 2, 3, 0 };
        mesh->SetTrianglesFromScript(triangles, 6, 0, false);
        return mesh;
    }
};
} // namespace

TEST_F(MeshCollisionTest, RebuildCollisionTriangles)
{
    Mesh* mesh = NewMesh(Points({ 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 5, 5, 5 }));
    mesh->SetSubMeshCount(2);
    const uint32_t list[3] = { 0, 1, 2 };
    // Read as a strip this is (1, 2, 3), (2, 3, 3) and (3, 3, 3). The last two repeat a vertex and
    // are dropped.
    const uint32_t strip[5] = { 1, 2, 3, 3, 3 };
    // Without the rebuild option the collision data stays as it was.
    mesh->SetIndices(list, 3, 0, 0);
    EXPECT_TRUE(mesh->GetCollisionTriangles().empty());
    // The rebuild covers every submesh, so the list set above without a rebuild shows up now,
    // ahead of the strip's triangle.
    mesh->SetTrianglesFromScript(strip, 5, 1, true);
    EXPECT_EQ(std::vector<uint32_t>(mesh->GetCollisionTriangles().begin(), mesh->GetCollisionTriangles().end()),
              (std::vector<uint32_t>{ 0, 1, 2, 1, 2, 3 }))
        << "a strip gives its non-degenerate triangles as a list";
    EXPECT_EQ(mesh->GetCollisionVertexCount(), 4) << "the largest index + 1; vertex 4 is unused";
    // With no submeshes left there is nothing to gather, and the rebuild has to reset the
    // triangles and the vertex count instead of keeping the old ones.
    mesh->SetSubMeshCount(0);
    mesh->RebuildCollisionTriangles();
    EXPECT_TRUE(mesh->GetCollisionTriangles().empty());
    EXPECT_EQ(mesh->GetCollisionVertexCount(), 0);
    DestroySingleObject(mesh);
}

TEST_F(MeshCollisionTest, CookingDescriptions)
{
    RecordingKit kit;
    struct Case
    {
        const char* what;
        bool convex;
        // Option 2 or 4 applies the matrix's scale to the points, 8 asks for flipped normals, and
        // 1 alone does neither. Whether the mesh is convex is a separate argument.
        int options;
        bool oneTriangle;
        uint32_t flags;
        Vector3f secondPoint;
        std::vector<uint32_t> triangles;
    };
    const Case cases[] = {
        { "a triangle mesh", false, 1, false, 0, Vector3f(1, 0, 0), { 0, 1, 2, 2, 3, 0 } },
        { "flipped", false, 1 | 8, false, NX_MF_FLIPNORMALS, Vector3f(1, 0, 0), { 0, 1, 2, 2, 3, 0 } },
        { "a convex mesh", true, 1, false, NX_CF_COMPUTE_CONVEX, Vector3f(1, 0, 0), { 0, 1, 2, 2, 3, 0 } },
        { "convex flipped", true, 8, false, NX_CF_COMPUTE_CONVEX | NX_CF_FLIPNORMALS, Vector3f(1, 0, 0), { 0, 1, 2, 2, 3, 0 } },
        { "scaled: option 2", false, 2, false, 0, Vector3f(2, 0, 0), { 0, 1, 2, 2, 3, 0 } },
        { "scaled: option 4", true, 4, false, NX_CF_COMPUTE_CONVEX, Vector3f(2, 0, 0), { 0, 1, 2, 2, 3, 0 } },
        { "one triangle goes twice", false, 1, true, 0, Vector3f(1, 0, 0), { 0, 1, 2, 0, 1, 2 } },
    };
    // A matrix with a scale and a translation the cooking leaves out.
    Matrix4x4f matrix;
    // With the scale applied, point (1, 2, 0) becomes (2, 2, 0). No 10, 20 or 30 may turn up in
    // any cooked point.
    matrix.SetTranslate(Vector3f(10, 20, 30));
    matrix.Scale(Vector3f(2, 1, 1));
    for (const Case& test : cases)
    {
        Mesh* mesh = Square();
        if (test.oneTriangle)
        {
            const uint32_t one[3] = { 0, 1, 2 };
            mesh->SetTrianglesFromScript(one, 3, 0, false);
        }
        // Leaves exactly one entry after the cooking below, so index 0 belongs to this case.
        kit.cooked.clear();
        MemoryStream stream;
        ASSERT_TRUE(mesh->CookCollisionMesh(test.convex, matrix, test.options, stream)) << test.what;
        ASSERT_EQ(kit.cooked.size(), 1u) << test.what;
        const CookedDescription& d = kit.cooked[0];
        EXPECT_EQ(d.convex, test.convex) << test.what;
        // The kit gets only the collision vertices, the largest index + 1. A single triangle 0, 1,
        // 2 passes three points and leaves the fourth out.
        EXPECT_EQ(d.numVertices, test.oneTriangle ? 3u : 4u) << test.what;
        // It is two in every case, because a lone triangle is listed twice. The kit then sees six
        // indices even for that mesh.
        EXPECT_EQ(d.numTriangles, 2u) << test.what;
        EXPECT_EQ(d.pointStride, 12u) << test.what;
        EXPECT_EQ(d.triangleStride, 12u) << test.what;
        EXPECT_EQ(d.flags, test.flags) << test.what;
        EXPECT_EQ(d.points[1], test.secondPoint) << test.what;
        // 6 is the mask of options 2 and 4, either of which is enough to scale.
        EXPECT_EQ(d.points[2], (test.options & 6) ? Vector3f(2, 2, 0) : Vector3f(1, 2, 0)) << test.what;
        EXPECT_EQ(d.triangles, test.triangles) << test.what;
        // The stream holds the one word that the recording kit writes.
        EXPECT_EQ(stream.GetWritePosition(), 4u) << test.what;
        DestroySingleObject(mesh);
    }
}

TEST_F(MeshCollisionTest, NothingToCook)
{
    RecordingKit kit;
    // Two points and no triangles: the mesh has to turn the request down itself, before any call
    // to the kit.
    Mesh* empty = NewMesh(Points({ 0, 0, 0, 1, 0, 0 }));
    MemoryStream stream;
    EXPECT_FALSE(empty->CookCollisionMesh(false, IdentityMatrix4x4, 1, stream));
    EXPECT_EQ(empty->GetSharedTriangleMesh(), nullptr);
    EXPECT_EQ(empty->GetSharedTriangleMesh(), nullptr) << "every time";
    EXPECT_EQ(empty->GetSharedConvexMesh(), nullptr);
    EXPECT_TRUE(kit.calls.empty());
    DestroySingleObject(empty);
}

TEST_F(MeshCollisionTest, SharedMeshesAreMadeOnFirstUseAndReleasedWithTheMesh)
{
    RecordingKit kit;
    Mesh* mesh = Square();
    // The first attempt cooks but gets no mesh back. Nothing may be remembered from it, so the
    // next call cooks again, which is why the triangle pair stands twice in the list of calls.
    kit.creationFails = true;
    EXPECT_EQ(mesh->GetSharedTriangleMesh(), nullptr);
    kit.creationFails = false;
    EXPECT_EQ(Label(mesh->GetSharedTriangleMesh()), "triangles/2") << "a failed attempt is tried again";
    EXPECT_EQ(Label(mesh->GetSharedConvexMesh()), "convex/2");
    NxTriangleMesh* shared = mesh->GetSharedTriangleMesh();
    EXPECT_EQ(mesh->GetSharedTriangleMesh(), shared) << "made once";
    EXPECT_EQ(kit.calls, (std::vector<std::string>{ "cook triangles", "create triangles", "cook triangles",
                                                     "create triangles", "cook convex", "create convex" }));
    EXPECT_FALSE(mesh->IsCollisionDataStale());

    // A private mesh belongs to its collider.
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 1, 1));
    // With a scale the collider gets a mesh of its own, neither the shared one nor stored in its
    // place. Its label would be "triangles/2" too, so the single release of that label below shows
    // that the mesh does not release both.
    NxTriangleMesh* scaled = mesh->CreateTrianglePhysicsMesh(scale, 2);
    ASSERT_NE(scaled, nullptr);
    EXPECT_NE(scaled, shared);
    EXPECT_EQ(kit.cooked.back().points[1], Vector3f(2, 0, 0));

    kit.calls.clear();
    MeshUser* collider = NewUser("collider");
    mesh->AddObjectUser(collider->node);
    // Adding the user may have left events behind. Clearing them here, like the kit's calls above,
    // leaves only what the destruction causes.
    MeshEvents().clear();
    DestroySingleObject(mesh);
    EXPECT_EQ(kit.calls, (std::vector<std::string>{ "release triangles/2", "release convex/2" }))
        << "each kind released as itself, triangles first";
    // The collider hears about the deletion before the buffers go.
    EXPECT_EQ(MeshEvents(), (std::vector<std::string>{ "collider:OnDidModifyMeshDelete", "device:DeleteVBO" }));
    DestroySingleObject(collider);
}

TEST_F(MeshCollisionTest, ChangesAfterCookingMakeTheDataStale)
{
    RecordingKit kit;
    struct Case
    {
        const char* what;
        void (*change)(Mesh&);
        bool stale;
    };
    // Cooked data depends on positions and triangles, so changes to those make it stale while
    // normals and bounds do not. The argument of PostLoad matters: 4 marks the data stale and 1,
    // after a file read, does not.
    const Case cases[] = {
        { "new positions", [](Mesh& m) { const Vector3f p[4] = {}; m.SetVertices(p, 4); }, true },
        { "new indices", [](Mesh& m) { const uint32_t t[3] = { 0, 1, 2 }; m.SetTrianglesFromScript(t, 3, 0, false); }, true },
        { "cleared", [](Mesh& m) { m.Clear(); }, true },
        { "collision rebuilt", [](Mesh& m) { m.RebuildCollisionTriangles(); }, true },
        { "copied onto", [](Mesh& m) { m.CopyTransformed(m, IdentityMatrix4x4); }, true },
        { "a post-load of a copy", [](Mesh& m) { m.PostLoad(4); }, true },
        { "a post-load after a file read", [](Mesh& m) { m.PostLoad(1); }, false },
        { "new normals", [](Mesh& m) { const Vector3f n[4] = {}; m.SetNormals(n, 4); }, false },
        { "new bounds", [](Mesh& m) { m.RecalculateBounds(); }, false },
    };
    for (const Case& test : cases)
    {
        // Each change is tried twice. On this first mesh no kit mesh exists, so nothing can be out
        // of date and the flag must stay false.
        Mesh* mesh = Square();
        test.change(*mesh);
        EXPECT_FALSE(mesh->IsCollisionDataStale()) << test.what << ": no kit mesh yet";
        DestroySingleObject(mesh);

        // A fresh mesh for the second round, as the change has already altered the first one.
        mesh = Square();
        NxTriangleMesh* shared = mesh->GetSharedTriangleMesh();
        ASSERT_NE(shared, nullptr);
        test.change(*mesh);
        EXPECT_EQ(mesh->IsCollisionDataStale(), test.stale) << test.what;
        // Stale is only a mark. The mesh goes on handing out the old kit mesh and does not cook a
        // new one by itself.
        EXPECT_EQ(mesh->GetSharedTriangleMesh(), shared) << test.what << ": the shared mesh stays";
        DestroySingleObject(mesh);
    }
}

TEST_F(MeshCollisionTest, WithoutAKitNothingIsMadeOrReleased)
{
    // The program's physics manager installed the real kit: it goes for the test.
    NxPhysicsSDK* sdk = GetPhysicsSDK();
    // Both halves of the kit are kept here and put back on the last line. The checks in between
    // are all EXPECT, since a fatal one would return early and leave the program without its kit.
    NxCookingInterface* cooking = GetCookingInterface();
    SetPhysicsKit(nullptr, nullptr);
    Mesh* mesh = Square();
    // Asks for both kinds, so the loading step below has something to attempt and still has to
    // come away with no stream.
    mesh->SetMeshUsageFlags(6);
    MemoryStream stream;
    EXPECT_FALSE(mesh->CookCollisionMesh(false, IdentityMatrix4x4, 1, stream));
    EXPECT_EQ(mesh->GetSharedTriangleMesh(), nullptr);
    EXPECT_EQ(mesh->CreateConvexPhysicsMesh(IdentityMatrix4x4, 1), nullptr);
    mesh->PostLoadOnLoadingThread();
    EXPECT_EQ(mesh->GetCookedTriangleStream(), nullptr) << "nothing cooked, nothing kept";
    // Integration finds no streams and must pass over that quietly instead of trying to make
    // meshes.
    mesh->PostLoad(3);
    EXPECT_FALSE(mesh->HasPhysicsMesh());
    DestroySingleObject(mesh);
    SetPhysicsKit(sdk, cooking);
}

// Walks through the two stages of a load: cooking leaves streams, and the post-load turns them
// into kit meshes and drops them. Usage 4 asks for triangles, 2 for convex, 6 for both.
TEST_F(MeshCollisionTest, LoadingThreadCookingKeepsOnlyWhatCooked)
{
    RecordingKit kit;
    struct Case
    {
        const char* what;
        int usage;
        bool cookingFails;
        bool triangleStream, convexStream;
        std::string triangleMesh, convexMesh;
    };
    const Case cases[] = {
        { "both kinds", 6, false, true, true, "triangles/2", "convex/2" },
        { "triangles only", 4, false, true, false, "triangles/2", "none" },
        { "convex only", 2, false, false, true, "none", "convex/2" },
        { "a failed cooking keeps no stream", 6, true, false, false, "none", "none" },
        { "nothing asked", 0, false, false, false, "none", "none" },
    };
    for (const Case& test : cases)
    {
        Mesh* mesh = Square();
        mesh->SetMeshUsageFlags(test.usage);
        kit.cookingFails = test.cookingFails;
        // Called directly on the test's own thread; only its effect on the mesh is of interest
        // here.
        mesh->PostLoadOnLoadingThread();
        EXPECT_EQ(mesh->GetCookedTriangleStream() != nullptr, test.triangleStream) << test.what;
        EXPECT_EQ(mesh->GetCookedConvexStream() != nullptr, test.convexStream) << test.what;
        EXPECT_FALSE(mesh->HasPhysicsMesh()) << test.what << ": streams are not kit meshes";
        // Integrated after the loading thread: mode 3.
        mesh->PostLoad(3);
        EXPECT_EQ(mesh->GetCookedTriangleStream(), nullptr) << test.what;
        EXPECT_EQ(mesh->GetCookedConvexStream(), nullptr) << test.what;
        // Reset before the shared mesh is asked for, and before the next case.
        kit.cookingFails = false;
        // Where no stream is expected the getter is not called, because it would cook on demand
        // and return a mesh even though the load had made none.
        EXPECT_EQ(Label(test.triangleStream ? mesh->GetSharedTriangleMesh() : nullptr), test.triangleMesh) << test.what;
        // Meshes made during integration match the data they were cooked from, so PostLoad must
        // not leave them marked stale.
        EXPECT_FALSE(mesh->IsCollisionDataStale()) << test.what;
        DestroySingleObject(mesh);
    }
    kit.cookingFails = false;
}

TEST_F(MeshCollisionTest, CollisionDataFromFilesIsCheckedBeforeTheKitSeesIt)
{
    RecordingKit kit;
    // The collision triangles and count sit at the end of the stream:
    // count word, triangle words, collision vertex count, usage flags.
    struct Case
    {
        const char* what;
        std::vector<uint32_t> triangles;
        int32_t vertexCount;
        bool cooked;
    };
    // The count may not exceed the mesh's 4 vertices, every index must be below the count (3 with
    // a count of 3 is one too far), and the words must form whole triangles. Four words do not.
    // Each refused case breaks just one of these.
    const Case cases[] = {
        { "as rebuilt", { 0, 1, 2, 2, 3, 0 }, 4, true },
        { "a count above the vertices", { 0, 1, 2 }, 5, false },
        { "an index at the count", { 0, 1, 3 }, 3, false },
        { "not whole triangles", { 0, 1, 2, 2 }, 4, false },
        { "a negative count", { 0, 1, 2 }, -1, false },
    };
    for (const Case& test : cases)
    {
        Mesh* mesh = Square();
        std::vector<uint8_t> bytes;
        WriteObjectToVector(*mesh, bytes);
        // Cut the last three fields (6 triangle words, count, usage) and lay new ones.
        bytes.resize(bytes.size() - 4 * (1 + 6 + 2));
        AppendWord(bytes, (uint32_t)test.triangles.size());
        for (uint32_t index : test.triangles)
            AppendWord(bytes, index);
        AppendWord(bytes, (uint32_t)test.vertexCount);
        // Usage 6 requests both kinds, which is why a good record is cooked twice and a refused
        // one can log twice.
        AppendWord(bytes, 6);
        Mesh* read = NewMesh();
        ReadObjectFromVector(*read, bytes);
        // Shows that the part before the new tail was still read properly, so a refusal below is
        // due to the collision data alone.
        ASSERT_EQ(read->GetVertexCount(), 4u) << test.what;
        kit.cooked.clear();
        LogCapture log;
        read->PostLoadOnLoadingThread();
        EXPECT_EQ(kit.cooked.size(), test.cooked ? 2u : 0u) << test.what;
        EXPECT_EQ(read->GetCookedTriangleStream() != nullptr, test.cooked) << test.what;
        // Bad data is logged once for each kind that was asked for. A negative count logs nothing:
        // it is treated like a mesh with nothing to cook.
        EXPECT_EQ(log.Count(), test.cooked || test.vertexCount <= 0 ? 0u : 2u) << test.what;
        MemoryStream stream;
        // The direct call applies the same rules as the loading step, so a mesh that was refused
        // there cannot reach the kit this way either.
        EXPECT_EQ(read->CookCollisionMesh(false, IdentityMatrix4x4, 1, stream), test.cooked) << test.what;
        DestroySingleObject(mesh);
        DestroySingleObject(read);
    }
}
