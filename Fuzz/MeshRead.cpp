// Reads arbitrary bytes as a stored mesh, plain or compressed as its level
// byte says, then does with it what loading and drawing do: cooks its
// collision data on a kit that touches every point it is handed, uploads
// every channel to a buffer that copies them, bounds it, reads its
// triangles and skin, and turns its lists into strips. Whatever the bytes,
// the mesh comes out of the read consistent and nothing reads past an array.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "Fuzz/FuzzCheck.h"
#include "Fuzz/RecordingDeviceStart.h"
#include "Platform/Physics/MemoryStream.h"
#include "Platform/Physics/PhysicsKit.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/TriangleStrips.h"
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/TransferFunctions/BinaryStreamReader.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Support/ClassRegistryStartup.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
// Reads every point and every index of what it is asked to cook.
class TouchingKit : public NxPhysicsSDK, public NxCookingInterface
{
public:
    bool CookConvexMesh(const NxConvexMeshDesc& d, NxStream& stream) override { return Touch(d, stream); }
    bool CookTriangleMesh(const NxTriangleMeshDesc& d, NxStream& stream) override { return Touch(d, stream); }
    NxConvexMesh* createConvexMesh(const NxStream&) override { return nullptr; }
    NxTriangleMesh* createTriangleMesh(const NxStream&) override { return nullptr; }
    void releaseConvexMesh(NxConvexMesh&) override {}
    void releaseTriangleMesh(NxTriangleMesh&) override {}

private:
    static bool Touch(const NxSimpleTriangleMesh& d, NxStream& stream)
    {
        const Vector3f* points = static_cast<const Vector3f*>(d.points);
        const uint32_t* triangles = static_cast<const uint32_t*>(d.triangles);
        float sum = 0.0f;
        for (uint32_t i = 0; i < d.numTriangles * 3; ++i)
        {
            FuzzCheck(triangles[i] < d.numVertices);
            sum += points[triangles[i]].x;
        }
        stream.StoreBuffer(&sum, sizeof(sum));
        return true;
    }
};

RecordingGfxDevice* gDevice = nullptr;
TouchingKit gKit;

void CheckConsistent(const Mesh& mesh)
{
    const size_t n = mesh.GetVertexCount();
    FuzzCheck(mesh.GetNormals().empty() || mesh.GetNormals().size() == n);
    FuzzCheck(mesh.GetTangents().empty() || mesh.GetTangents().size() == n);
    FuzzCheck(mesh.GetUV().empty() || mesh.GetUV().size() == n);
    FuzzCheck(mesh.GetUV2().empty() || mesh.GetUV2().size() == n);
    FuzzCheck(mesh.GetColors().empty() || mesh.GetColors().size() == n);
    FuzzCheck(mesh.GetBoneWeights().empty() || mesh.GetBoneWeights().size() == n);
    FuzzCheck(mesh.IndicesInRange(n, nullptr, 0, false));
    for (size_t s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        const SubMesh& sub = mesh.GetSubMesh(s);
        FuzzCheck(uint64_t(sub.firstByte) + uint64_t(sub.indexCount) * mesh.GetIndexStride() <= mesh.GetIndexBuffer().size());
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gDevice = StartClassesOnRecordingDevice();
    SetPhysicsKit(&gKit, &gKit);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    Mesh* mesh = Object::Produce<Mesh>();
    MemoryCacher cache(bytes);
    BinaryStreamReader reader(0);
    reader.Init(cache, 0, bytes.size());
    mesh->TransferRead(reader);
    reader.End();
    CheckConsistent(*mesh);

    mesh->PostLoadOnLoadingThread();
    mesh->PostLoad(3);
    uint32_t missing = 0;
    mesh->GetSharedVBO(kChannelMaskAll, missing);
    mesh->RecalculateBounds();
    Mesh::IndexList triangles;
    mesh->GetTriangles(triangles);
    for (int bones : { 1, 2, 4 })
        mesh->GetSkinInfluences(bones);
    mesh->GetMaxBoneIndex();
    mesh->RecalculateNormals();
    mesh->Optimize();
    CheckConsistent(*mesh);
    gDevice->ClearCalls();
    DestroySingleObject(mesh);
    return 0;
}
