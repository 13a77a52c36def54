// Arbitrary bytes handed to the kit's cooking and mesh creation. The first
// byte picks the road: 0 and 1 read the rest as a point count (two bytes),
// that many points and then triangle indices, and cook them as a triangle
// or a convex mesh; 2 and 3 hand the rest as a cooked stream to triangle or
// convex mesh creation. A cooked stream is created too. Whatever the bytes,
// nothing reads past them, and a mesh that is made answers a ray and a sweep
// with finite hits on its own triangles, then goes with its shape.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Fuzz/FuzzCheck.h"
#include "Platform/Physics/MemoryStream.h"
#include "Platform/Physics/PhysicsKit.h"

namespace
{
NxPhysicsSDK* gSDK = nullptr;
NxScene* gScene = nullptr;

bool Finite(const NxVec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A ray down through the shape's bounds and a small sphere swept down there.
void Probe(NxShape& shape, uint32_t triangles)
{
    NxBounds3 bounds;
    shape.getWorldBounds(bounds);
    if (!Finite(bounds.min) || !Finite(bounds.max))
        return;
    const NxVec3 middle((bounds.min.x + bounds.max.x) * 0.5f, bounds.max.y + 1.0f, (bounds.min.z + bounds.max.z) * 0.5f);
    NxRaycastHit hit;
    if (gScene->raycastClosestShape(NxRay(middle, NxVec3(0, -1, 0)), NX_ALL_SHAPES, hit, 0xFFFFFFFFu, 1e6f,
                                    0xFFFFFFFFu) != nullptr)
    {
        FuzzCheck(hit.shape == &shape);
        FuzzCheck(Finite(hit.worldImpact) && std::isfinite(hit.distance));
        FuzzCheck(triangles == 0 ? hit.faceID == 0 : hit.faceID < triangles);
    }
    NxSweepQueryHit sweeps[4];
    const uint32_t count = gScene->linearCapsuleSweep(NxCapsule(middle, middle, 0.1f), NxVec3(0, -1e3f, 0),
                                                      NX_SF_STATICS | NX_SF_ALL_HITS, nullptr, 4, sweeps, nullptr,
                                                      0xFFFFFFFFu);
    FuzzCheck(count <= 4);
    for (uint32_t i = 0; i < count; ++i)
    {
        FuzzCheck(sweeps[i].hitShape == &shape && sweeps[i].t >= 0.0f && sweeps[i].t <= 1.0f);
        FuzzCheck(triangles == 0 ? sweeps[i].faceID == 0 : sweeps[i].faceID < triangles);
    }
    shape.checkOverlapSphere(NxSphere(middle, 2.0f));
}

template<class Mesh, class ShapeDesc> void Place(Mesh* mesh, uint32_t triangles)
{
    if (mesh == nullptr)
        return;
    ShapeDesc shape;
    shape.meshData = mesh;
    NxActorDesc desc;
    desc.shapes.push_back(&shape);
    NxActor* actor = gScene->createActor(desc);
    FuzzCheck(actor != nullptr && actor->getNbShapes() == 1);
    Probe(*actor->getShapes()[0], triangles);
    gScene->releaseActor(*actor);
}

// Whether a mesh was made.
bool Create(bool convex, const uint8_t* bytes, size_t size, uint32_t triangles)
{
    // The stream wraps exactly the bytes: a read past them is reported.
    MemoryStream stream(bytes, (uint32_t)size);
    if (convex)
    {
        NxConvexMesh* mesh = gSDK->createConvexMesh(stream);
        FuzzCheck(stream.GetReadPosition() <= size);
        Place<NxConvexMesh, NxConvexShapeDesc>(mesh, 0);
        if (mesh != nullptr)
            gSDK->releaseConvexMesh(*mesh);
        return mesh != nullptr;
    }
    else
    {
        NxTriangleMesh* mesh = gSDK->createTriangleMesh(stream);
        FuzzCheck(stream.GetReadPosition() <= size);
        Place<NxTriangleMesh, NxTriangleMeshShapeDesc>(mesh, triangles);
        if (mesh != nullptr)
            gSDK->releaseTriangleMesh(*mesh);
        return mesh != nullptr;
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gSDK = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, nullptr, nullptr, NxPhysicsSDKDesc(), nullptr);
    FuzzCheck(gSDK != nullptr);
    gScene = gSDK->createScene(NxSceneDesc());
    FuzzCheck(gScene != nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size < 1 || size > 0xFFFFFFF0u)
        return 0;
    const int road = data[0] & 3;
    const uint8_t* rest = data + 1;
    const size_t restSize = size - 1;
    if (road >= 2)
    {
        // Counts in a cooked stream name its own triangles: the creation checks them.
        Create(road == 3, rest, restSize, 0xFFFFFFFFu);
        FuzzCheck(gSDK->getNbTriangleMeshes() == 0 && gSDK->getNbConvexMeshes() == 0);
        return 0;
    }
    if (restSize < 2)
        return 0;
    const uint32_t pointCount = (uint32_t)(rest[0] | (rest[1] << 8)) % 257;
    const size_t pointBytes = (size_t)pointCount * 12;
    if (restSize - 2 < pointBytes)
        return 0;
    std::vector<NxVec3> points(pointCount);
    if (pointBytes != 0)
        std::memcpy(points.data(), rest + 2, pointBytes);
    const size_t indexBytes = restSize - 2 - pointBytes;
    std::vector<uint32_t> indices(indexBytes / 12 * 3);
    if (!indices.empty())
        std::memcpy(indices.data(), rest + 2 + pointBytes, indices.size() * 4);

    NxTriangleMeshDesc description;
    description.numVertices = pointCount;
    description.numTriangles = (uint32_t)(indices.size() / 3);
    description.pointStrideBytes = 12;
    description.triangleStrideBytes = 12;
    description.points = points.empty() ? nullptr : points.data();
    description.triangles = indices.empty() ? nullptr : indices.data();
    MemoryStream cooked;
    NxCookingInterface& cooking = *NxGetCookingLib(NX_PHYSICS_SDK_VERSION);
    bool made;
    if (road == 0)
        made = cooking.CookTriangleMesh(description, cooked);
    else
    {
        NxConvexMeshDesc convex;
        static_cast<NxSimpleTriangleMesh&>(convex) = description;
        // Every other input lets the hull be computed from the points alone.
        convex.flags = (data[0] & 4) ? NX_CF_COMPUTE_CONVEX : 0;
        made = cooking.CookConvexMesh(convex, cooked);
    }
    if (!made)
        return 0;
    // What was cooked from the bytes is always a mesh the kit makes.
    FuzzCheck(Create(road == 1, cooked.GetBuffer(), cooked.GetWritePosition(), description.numTriangles));
    FuzzCheck(gSDK->getNbTriangleMeshes() == 0 && gSDK->getNbConvexMeshes() == 0);
    return 0;
}
