// The mesh's side of physics: the descriptions it hands the kit's cooking,
// the shared kit meshes, the cooking on the loading thread and the release.
#include "Runtime/Filters/Mesh/LodMesh.h"

#include <memory>
#include <vector>

#include "Platform/Physics/MemoryStream.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
enum
{
    // Either bit is enough, since the cooking only tests the mask for a non-zero result: options
    // 2, 4 and 6 all transform the points.
    kCookOptionScaled = 2 | 4,
    kCookOptionFlipped = 8,
    // What the mesh's own callers pass; it changes nothing in the cooking.
    kCookOptionShared = 1,
};

// Both description types have the same field names, so one template fills either. The arrays are
// handed over as pointers, not copied, and must stay alive until the cooking call has returned.
template<class Description>
void Describe(Description& description, uint32_t pointCount, const Vector3f* points, uint32_t triangleCount,
              const uint32_t* triangles, uint32_t flags)
{
    description.numVertices = pointCount;
    description.numTriangles = triangleCount;
    description.pointStrideBytes = sizeof(Vector3f);
    description.triangleStrideBytes = 3 * sizeof(uint32_t);
    description.points = points;
    description.triangles = triangles;
    description.flags = flags;
}
} // namespace

bool Mesh::CollisionDataFits() const
{
    // A negative vertex count becomes a huge size_t in the cast and is refused here as well, so
    // the loop below compares against a real count.
    if (m_CollisionTriangles.size() % 3 != 0 || size_t(m_CollisionVertexCount) > m_Vertices.size())
        return false;
    // The bound is the collision vertex count, not the size of the vertex array. As the first is
    // already known not to exceed the second, an index that passes is valid for both.
    for (uint32_t index : m_CollisionTriangles)
        if (index >= uint32_t(m_CollisionVertexCount))
            return false;
    return true;
}

// Returns false without a log when there is no whole triangle, no collision vertex or no cooking
// interface, and with an error when the data does not fit. The mesh itself is not changed: scaled
// points and the doubled triangle live in local storage.
bool Mesh::CookCollisionMesh(bool convex, const Matrix4x4f& matrix, int options, MemoryStream& stream) const
{
    const size_t indexCount = m_CollisionTriangles.size();
    if (indexCount <= 2 || m_CollisionVertexCount <= 0)
        return false;
    // Counts and indices come from files: the kit is handed only triangles
    // of points that exist.
    if (!CollisionDataFits())
    {
        ErrorString(FormatString("The mesh '%s' holds collision triangles outside its %zu vertices; no collision mesh is cooked.",
                                 GetName(), m_Vertices.size()));
        return false;
    }
    NxCookingInterface* cooking = GetCookingInterface();
    if (cooking == nullptr)
        return false;

    const uint32_t pointCount = (uint32_t)m_CollisionVertexCount;
    const Vector3f* points = m_Vertices.data();
    // Declared outside the branch because points may refer to it until the cooking call at the end
    // of the method.
    std::vector<Vector3f> transformed;
    if (options & kCookOptionScaled)
    {
        // Only the first pointCount vertices are transformed; the check above has shown that no
        // triangle refers to a later one.
        transformed.resize(pointCount);
        for (uint32_t i = 0; i < pointCount; ++i)
            transformed[i] = matrix.MultiplyVector3(m_Vertices[i]);
        points = transformed.data();
    }

    // One triangle goes to the kit twice.
    const uint32_t* triangles = m_CollisionTriangles.data();
    uint32_t triangleCount = (uint32_t)(indexCount / 3);
    // Like the transformed points, this has to outlive the branch that fills it, since triangles
    // may point at it during cooking.
    uint32_t doubled[6];
    if (triangleCount == 1)
    {
        // i % 3 runs 0, 1, 2, 0, 1, 2, so a triangle (4, 7, 9) is passed as 4, 7, 9, 4, 7, 9 with
        // a count of 2.
        for (int i = 0; i < 6; ++i)
            doubled[i] = m_CollisionTriangles[i % 3];
        triangles = doubled;
        triangleCount = 2;
    }

    // Flipping is left to the kit through a flag, so the triangle order stays untouched. The flag
    // differs between the convex and the triangle description.
    const bool flipped = (options & kCookOptionFlipped) != 0;
    if (convex)
    {
        NxConvexMeshDesc description;
        Describe(description, pointCount, points, triangleCount, triangles,
                 NX_CF_COMPUTE_CONVEX | (flipped ? NX_CF_FLIPNORMALS : 0));
        return cooking->CookConvexMesh(description, stream);
    }
    NxTriangleMeshDesc description;
    Describe(description, pointCount, points, triangleCount, triangles, flipped ? NX_MF_FLIPNORMALS : 0);
    return cooking->CookTriangleMesh(description, stream);
}

// The SDK is tested before the cooking, so no work is done when the result could not be created.
// Null means that either the SDK was absent, the cooking failed or the kit returned null.
NxConvexMesh* Mesh::CreateConvexPhysicsMesh(const Matrix4x4f& matrix, int options) const
{
    NxPhysicsSDK* sdk = GetPhysicsSDK();
    MemoryStream stream;
    if (sdk == nullptr || !CookCollisionMesh(true, matrix, options, stream))
        return nullptr;
    return sdk->createConvexMesh(stream);
}

NxTriangleMesh* Mesh::CreateTrianglePhysicsMesh(const Matrix4x4f& matrix, int options) const
{
    NxPhysicsSDK* sdk = GetPhysicsSDK();
    MemoryStream stream;
    if (sdk == nullptr || !CookCollisionMesh(false, matrix, options, stream))
        return nullptr;
    return sdk->createTriangleMesh(stream);
}

// Created on first use and kept until ReleasePhysicsMeshes. A failed attempt leaves the pointer
// null, so the next call cooks again.
NxConvexMesh* Mesh::GetSharedConvexMesh()
{
    if (m_ConvexPhysicsMesh == nullptr)
        m_ConvexPhysicsMesh = CreateConvexPhysicsMesh(IdentityMatrix4x4, kCookOptionShared);
    return m_ConvexPhysicsMesh;
}

NxTriangleMesh* Mesh::GetSharedTriangleMesh()
{
    if (m_TrianglePhysicsMesh == nullptr)
        m_TrianglePhysicsMesh = CreateTrianglePhysicsMesh(IdentityMatrix4x4, kCookOptionShared);
    return m_TrianglePhysicsMesh;
}

// Cooks with the identity matrix, as the shared getters do, so CreateCookedPhysicsMeshes can store
// the results in the same two pointers those getters return. The two kinds are independent: one
// may fail and the other still be kept.
void Mesh::PostLoadOnLoadingThread()
{
    // Only a stream the kit cooked is kept for the main thread.
    if (m_MeshUsageFlags & kMeshCookTriangles)
    {
        std::unique_ptr<MemoryStream> stream(new MemoryStream());
        if (CookCollisionMesh(false, IdentityMatrix4x4, kCookOptionShared, *stream))
        {
            // An earlier stream not yet consumed is freed before its pointer is overwritten. If
            // the cooking fails, the earlier stream stays and the unique_ptr frees the new one.
            delete m_CookedTriangleStream;
            m_CookedTriangleStream = stream.release();
        }
    }
    if (m_MeshUsageFlags & kMeshCookConvex)
    {
        std::unique_ptr<MemoryStream> stream(new MemoryStream());
        if (CookCollisionMesh(true, IdentityMatrix4x4, kCookOptionShared, *stream))
        {
            delete m_CookedConvexStream;
            m_CookedConvexStream = stream.release();
        }
    }
}

void Mesh::CreateCookedPhysicsMeshes()
{
    NxPhysicsSDK* sdk = GetPhysicsSDK();
    // A stream becomes the kit mesh of its kind unless the mesh has one;
    // without a kit it is dropped.
    if (m_CookedTriangleStream != nullptr)
    {
        // An existing kit mesh is kept, so pointers already given out by GetSharedTriangleMesh
        // stay valid.
        if (sdk != nullptr && m_TrianglePhysicsMesh == nullptr)
            m_TrianglePhysicsMesh = sdk->createTriangleMesh(*m_CookedTriangleStream);
        // Runs whether or not a kit mesh was made. With the pointer cleared, a second call finds
        // nothing to do.
        delete m_CookedTriangleStream;
        m_CookedTriangleStream = nullptr;
    }
    if (m_CookedConvexStream != nullptr)
    {
        if (sdk != nullptr && m_ConvexPhysicsMesh == nullptr)
            m_ConvexPhysicsMesh = sdk->createConvexMesh(*m_CookedConvexStream);
        delete m_CookedConvexStream;
        m_CookedConvexStream = nullptr;
    }
}

// Frees the kit meshes and any streams still waiting. All four pointers end up null, so a repeated
// call does nothing and the shared getters cook anew from the current data.
void Mesh::ReleasePhysicsMeshes()
{
    NxPhysicsSDK* sdk = GetPhysicsSDK();
    if (m_TrianglePhysicsMesh != nullptr && sdk != nullptr)
        sdk->releaseTriangleMesh(*m_TrianglePhysicsMesh);
    if (m_ConvexPhysicsMesh != nullptr && sdk != nullptr)
        sdk->releaseConvexMesh(*m_ConvexPhysicsMesh);
    m_TrianglePhysicsMesh = nullptr;
    m_ConvexPhysicsMesh = nullptr;
    delete m_CookedTriangleStream;
    delete m_CookedConvexStream;
    m_CookedTriangleStream = nullptr;
    m_CookedConvexStream = nullptr;
}
