#pragma once
// The triangle-mesh asset: separate per-vertex arrays, one index buffer that
// all submeshes share, the submesh ranges, bind poses, bounds, the triangles
// kept for physics, and the components told when the mesh changes.
//
// Invariants every operation keeps:
// - each per-vertex array is empty or exactly as long as the positions;
// - indices are 2 bytes wide while m_Use16BitIndices is set, else 4;
// - after an index edit every submesh starts where the previous one ends;
// - the skin caches are derived from the skin and emptied whenever the skin
//   or the vertex count changes.
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/GfxDevice/VertexData.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/IntrusiveList.h"

class VBO;
class MessageIdentifier;
class MemoryStream;
class NxConvexMesh;
class NxTriangleMesh;

struct SubMesh
{
    uint32_t firstByte;      // of the first index in the index buffer
    uint32_t indexCount;
    uint32_t isTriStrip;     // nonzero: one strip; the index setter stores 2
    uint32_t triangleCount;  // a strip's non-degenerate triangles
    uint32_t firstVertex;    // the smallest index used
    uint32_t vertexCount;    // largest - smallest + 1
    AABB localAABB;          // around the vertices the indices reach

    SubMesh();
    static const char* GetTypeString() { return "SubMesh"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer);
};

struct BoneInfluence
{
    float weight[4];
    int32_t boneIndex[4];

    static const char* GetTypeString() { return "BoneInfluence"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer);
};

// Their memory is their stream bytes: arrays of them are read in one piece.
template<> struct IsPlainSerializedRecord<SubMesh> : std::true_type {};
template<> struct IsPlainSerializedRecord<BoneInfluence> : std::true_type {};
static_assert(sizeof(SubMesh) == 48 && sizeof(BoneInfluence) == 32, "submeshes and bone influences have no padding");

struct TwoBoneInfluence
{
    float weight[2];
    int32_t boneIndex[2];
};

// A one-frame renderer (a mesh a script draws for this frame only) as its
// mesh sees it; the renderers' area derives its renderer from this.
class IntermediateMeshUser
{
public:
    IntermediateMeshUser() : m_MeshNode(this) {}
    virtual ~IntermediateMeshUser() {}
    // The mesh goes: the renderer drops its reference and draws nothing.
    virtual void OnMeshDestroyed() = 0;
    virtual void OnMeshBoundsChanged() = 0;
    ListNode<IntermediateMeshUser>& GetMeshNode() { return m_MeshNode; }

private:
    ListNode<IntermediateMeshUser> m_MeshNode;
};

// Options of Mesh::SetIndices.
enum MeshIndexOptions
{
    kMeshIndices16Bit = 1,          // the supplied indices are 16-bit values
    kMeshIndicesStrip = 2,          // one triangle strip, else a list
    kMeshRebuildCollision = 4,      // rebuild the collision triangles afterwards
    kMeshIndicesSizeOnly = 8,       // resize the range, copy nothing
    kMeshIndicesWholeRange = 16,    // submesh 0 covers every vertex and the mesh's bounds
};

// The colour of vertices a mesh gives no colour.
constexpr ColorRGBA32 kMeshDefaultVertexColor(255, 255, 255, 255);

// Usage flags: what the loading thread cooks for physics.
enum MeshUsageFlags
{
    kMeshCookConvex = 2,
    kMeshCookTriangles = 4,
};

// The allocator of a mesh's arrays. Growing an array leaves its new plain
// elements as they are: every caller writes them at once (the reader with
// the stream's bytes, the unpacking with decoded values), and a mesh's
// arrays are megabytes that zeroing first would touch twice.
template<class T>
class MeshArrayAllocator : public BaseAllocatorAdapter<T>
{
public:
    template<class U> struct rebind
    {
        typedef MeshArrayAllocator<U> other;
    };

    explicit MeshArrayAllocator(BaseAllocator* allocator) : BaseAllocatorAdapter<T>(allocator) {}
    template<class U>
    MeshArrayAllocator(const MeshArrayAllocator<U>& other) : BaseAllocatorAdapter<T>(other.GetAllocator())
    {
    }

    template<class U> void construct(U* p) noexcept(std::is_nothrow_default_constructible<U>::value) { ::new ((void*)p) U; }
    template<class U, class... Args> void construct(U* p, Args&&... args)
    {
        ::new ((void*)p) U(std::forward<Args>(args)...);
    }
};

class Mesh : public NamedObject
{
    DECLARE_OBJECT_CLASS(Mesh, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    template<class T> using MeshArray = std::vector<T, MeshArrayAllocator<T> >;
    typedef std::vector<uint32_t> IndexList;

    // Mesh::CreateInPlace: every array draws on the allocator the mesh came from.
    Mesh(BaseAllocator* allocator, int mode);
    ~Mesh() override;

    void PostLoad(int mode) override;
    // Cooks what the usage flags ask for, on the loading thread.
    void PostLoadOnLoadingThread() override;
    bool ReservedQuery() const override { return true; }
    int GetRuntimeMemorySize() const override { return 0; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // --- Shared queries
    size_t GetVertexCount() const { return m_Vertices.size(); }
    size_t GetSubMeshCount() const { return m_SubMeshes.size(); }
    int GetIndexStride() const { return m_Use16BitIndices ? 2 : 4; }
    size_t GetTotalIndexCount() const { return m_IndexBuffer.size() / GetIndexStride(); }
    const SubMesh& GetSubMesh(size_t index) const { return m_SubMeshes[index]; }
    const uint8_t* GetSubMeshIndexData(size_t submesh) const { return m_IndexBuffer.data() + m_SubMeshes[submesh].firstByte; }
    // Whether every index is below vertexCount: of the given array (16- or
    // 32-bit as the flag says), or of the whole index buffer without one.
    bool IndicesInRange(size_t vertexCount, const void* indices, size_t count, bool indices16) const;
    void UpdateSubMeshVertexRange(size_t submesh);
    uint32_t GetAvailableChannels() const;
    // The skin as 4 (BoneInfluence), 2 (TwoBoneInfluence) or 1 (int) bones
    // per vertex, the caches built on first use; null for an empty skin or
    // another count.
    const void* GetSkinInfluences(int bonesPerVertex);
    int GetMaxBoneIndex();
    void ClearSkinCache();
    void SetChannelsDirty(bool vertexDataChanged, bool indexDataChanged);
    void SetBounds(const AABB& bounds);
    const AABB& GetBounds() const { return m_LocalAABB; }

    // --- Editing; every refusal is logged and leaves the mesh unchanged.
    bool SetVertices(const Vector3f* positions, size_t count);
    bool SetNormals(const Vector3f* normals, size_t count);
    bool SetTangents(const Vector4f* tangents, size_t count);
    bool SetUV(const Vector2f* uv, size_t count);
    bool SetUV2(const Vector2f* uv, size_t count);
    bool SetColors(const ColorRGBAf* colors, size_t count);
    bool SetColorsRGBA32(const ColorRGBA32* colors, size_t count);
    bool SetBoneWeights(const BoneInfluence* weights, size_t count);
    void SetBindposes(const Matrix4x4f* poses, size_t count);
    void SetSubMeshCount(size_t count);
    bool SetIndices(const void* indices, uint32_t count, uint32_t submesh, int options);
    bool SetTrianglesFromScript(const uint32_t* indices, uint32_t count, uint32_t submesh, bool strip);
    bool SetIndices16(const uint16_t* indices, uint32_t count, uint32_t submesh, bool strip);

    // --- Writing in place, for a generator that fills a whole mesh of
    // positions, first texture coordinates and one 16-bit triangle list each
    // time (the GUI text generator), without copying them in.
    // BeginWritingInPlace makes the mesh vertexCount vertices with those two
    // channels only, one submesh with room for maxIndexCount indices (every
    // other channel, submesh and the collision triangles go) and hands out
    // the arrays. The caller writes every position and texture coordinate,
    // and indices below vertexCount only; EndWritingInPlace then keeps the
    // first indexCount indices as submesh 0 over every vertex, takes the
    // bounds and marks the channels dirty. Too many vertices are refused as
    // SetVertices refuses them, the mesh unchanged.
    struct InPlaceArrays
    {
        Vector3f* positions;
        Vector2f* uv;
        uint16_t* indices;
    };
    bool BeginWritingInPlace(size_t vertexCount, size_t maxIndexCount, InPlaceArrays& out);
    void EndWritingInPlace(size_t indexCount, const AABB& bounds);

    // Triangles read as 32-bit lists; strips expanded, degenerate ones skipped.
    void AppendSubMeshTriangles(IndexList& triangles, size_t submesh) const;
    void GetSubMeshTriangles(IndexList& triangles, size_t submesh) const;
    // Returns the submesh count.
    size_t GetTriangles(IndexList& triangles) const;
    // A strip submesh's indices; nothing for a list.
    void GetSubMeshTriangleStrip(IndexList& strip, size_t submesh) const;
    bool GetTriangle(uint32_t triangle, uint32_t out[3]) const;

    void ComputeBounds();
    void RecalculateBounds();
    void RecalculateSubMeshBounds(size_t submesh);
    void UpdateSubMeshBounds(size_t submesh);
    void RecalculateNormals();
    void Optimize();
    void Clear();

    // A mesh of the owner's own: the mesh itself when the owner has it
    // already, else a copy (a new, empty mesh when there is none).
    static Mesh* InstantiateForOwner(Mesh* mesh, Object* owner);
    // This mesh becomes the source drawn under the matrix.
    void CopyTransformed(const Mesh& source, const Matrix4x4f& matrix);

    // --- Upload to the vertex buffer
    // The mesh's buffer holding at least the requested channels, null when
    // the mesh has no indices; missing receives the requested channels the
    // mesh lacks.
    VBO* GetSharedVBO(uint32_t requestedChannels, uint32_t& missingChannels);
    // Fills another buffer (a skinned renderer's) for the channels; false
    // when the mesh has no indices.
    bool UploadToVBO(uint32_t channels, uint32_t& missingChannels, VBO& vbo);
    size_t FillVertexBufferData(VertexBufferData& buffer, uint32_t channels, uint32_t& missingChannels);

    // --- Users
    // Components that draw or collide with the mesh; a node is in one list at most.
    void AddObjectUser(ListNode<Object>& node) { m_ObjectUsers.PushBack(node); }
    void AddIntermediateUser(IntermediateMeshUser& user) { m_IntermediateUsers.PushBack(user.GetMeshNode()); }

    // --- Fields read directly (scripts' getters, renderers, skinning, colliders)
    const MeshArray<Vector3f>& GetVertices() const { return m_Vertices; }
    const MeshArray<Vector3f>& GetNormals() const { return m_Normals; }
    const MeshArray<Vector4f>& GetTangents() const { return m_Tangents; }
    const MeshArray<Vector2f>& GetUV() const { return m_UV; }
    const MeshArray<Vector2f>& GetUV2() const { return m_UV1; }
    const MeshArray<ColorRGBA32>& GetColors() const { return m_Colors; }
    const MeshArray<BoneInfluence>& GetBoneWeights() const { return m_Skin; }
    const MeshArray<Matrix4x4f>& GetBindposes() const { return m_BindPose; }
    const MeshArray<uint8_t>& GetIndexBuffer() const { return m_IndexBuffer; }
    const MeshArray<uint32_t>& GetCollisionTriangles() const { return m_CollisionTriangles; }
    int GetCollisionVertexCount() const { return m_CollisionVertexCount; }
    bool Uses16BitIndices() const { return m_Use16BitIndices != 0; }
    int GetMeshCompression() const { return m_MeshCompression; }
    void SetMeshCompression(int level) { m_MeshCompression = (uint8_t)level; }
    int GetMeshUsageFlags() const { return m_MeshUsageFlags; }
    void SetMeshUsageFlags(int flags) { m_MeshUsageFlags = flags; }
    int GetOwner() const { return m_Owner; }
    VBO* GetVBO() const { return m_VBO; }
    uint32_t GetChannelsInVBO() const { return m_ChannelsInVBO; }
    bool IsVertexDataDirty() const { return m_VerticesDirty; }
    bool IsIndexDataDirty() const { return m_IndicesDirty; }
    bool IsCollisionDataStale() const { return m_CollisionDataStale; }

    // --- Physics: the collision triangles and the kit's meshes made from them
    // The whole mesh's triangle list; the collision data goes stale when a
    // kit mesh exists.
    void RebuildCollisionTriangles();
    // Options: 2 or 4 put the points through the matrix's 3x3 part (no
    // translation), 8 flips the triangles. False when there is nothing to
    // cook, the collision data does not fit the positions, no kit is
    // installed, or the kit's cooking fails.
    bool CookCollisionMesh(bool convex, const Matrix4x4f& matrix, int options, MemoryStream& stream) const;
    // A private kit mesh for one collider, owned by the caller; null when
    // cooking or creation fails.
    NxConvexMesh* CreateConvexPhysicsMesh(const Matrix4x4f& matrix, int options) const;
    NxTriangleMesh* CreateTrianglePhysicsMesh(const Matrix4x4f& matrix, int options) const;
    // The mesh's shared kit meshes, made on first use with the identity;
    // a failed attempt is tried again on the next call.
    NxConvexMesh* GetSharedConvexMesh();
    NxTriangleMesh* GetSharedTriangleMesh();
    bool HasPhysicsMesh() const { return m_ConvexPhysicsMesh != nullptr || m_TrianglePhysicsMesh != nullptr; }
    // Streams the loading thread cooked, until the post-load makes kit meshes of them.
    const MemoryStream* GetCookedConvexStream() const { return m_CookedConvexStream; }
    const MemoryStream* GetCookedTriangleStream() const { return m_CookedTriangleStream; }

private:
    friend struct CompressedMesh;
    friend struct MeshCombinerAccess;

    // The fields a compressed mesh stores empty, from the given arrays.
    template<class TransferFunction>
    void TransferChannelFields(TransferFunction& transfer, MeshArray<uint8_t>& indexBuffer, MeshArray<Vector3f>& vertices,
                               MeshArray<BoneInfluence>& skin, MeshArray<Vector2f>& uv, MeshArray<Vector2f>& uv1,
                               MeshArray<Vector4f>& tangents, MeshArray<Vector3f>& normals);

    template<class Index> void AppendTriangles(const Index* indices, const SubMesh& submesh, IndexList& out) const;
    template<class Index> void ScanVertexRange(const Index* indices, uint32_t count, uint32_t smallest, SubMesh& out) const;
    template<class Index> bool IndicesBelow(const Index* indices, size_t count, size_t vertexCount) const;
    template<class T> bool SetVertexArray(MeshArray<T>& array, const T* data, size_t count, const char* message,
                                          bool refuseMissingArray, bool vertexDataChanges);
    void MarkCollisionDataStaleIfCooked();
    void SendUserMessage(const MessageIdentifier& message);
    void NotifyBoundsChanged();
    void CreateVBOIfNeeded();
    // After a read: channels that do not fit the positions are dropped, and
    // a mesh whose submeshes or indices do not fit is emptied.
    void RepairLoadedData();
    // Every channel, index and submesh gone, the collision data too; no message.
    void ClearData();
    bool CollisionDataFits() const;
    void CreateCookedPhysicsMeshes();
    void ReleasePhysicsMeshes();

    uint8_t m_MeshCompression;
    int32_t m_Use16BitIndices;
    int32_t m_MeshUsageFlags;
    MeshArray<uint8_t> m_IndexBuffer;
    MeshArray<SubMesh> m_SubMeshes;
    MeshArray<Matrix4x4f> m_BindPose;
    MeshArray<Vector3f> m_Vertices;
    MeshArray<BoneInfluence> m_Skin;
    MeshArray<TwoBoneInfluence> m_CachedSkin2;
    MeshArray<int32_t> m_CachedSkin1;
    int32_t m_MaxBoneIndex;
    MeshArray<Vector2f> m_UV;
    MeshArray<Vector2f> m_UV1;
    MeshArray<ColorRGBA32> m_Colors;
    MeshArray<Vector3f> m_Normals;
    MeshArray<Vector4f> m_Tangents;
    AABB m_LocalAABB;
    int32_t m_CollisionVertexCount;
    MeshArray<uint32_t> m_CollisionTriangles;
    IntrusiveList m_ObjectUsers;
    IntrusiveList m_IntermediateUsers;
    int32_t m_Owner;
    VBO* m_VBO;
    NxConvexMesh* m_ConvexPhysicsMesh;
    NxTriangleMesh* m_TrianglePhysicsMesh;
    // Cooked on the loading thread, kept apart from the kit meshes made of them.
    MemoryStream* m_CookedConvexStream;
    MemoryStream* m_CookedTriangleStream;
    uint32_t m_ChannelsInVBO;
    uint32_t m_MissingChannels;
    bool m_VerticesDirty;
    bool m_IndicesDirty;
    bool m_CollisionDataStale;
};

template<class TransferFunction>
void SubMesh::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(firstByte, "firstByte");
    transfer.Transfer(indexCount, "indexCount");
    transfer.Transfer(isTriStrip, "isTriStrip");
    transfer.Transfer(triangleCount, "triangleCount");
    transfer.Transfer(firstVertex, "firstVertex");
    transfer.Transfer(vertexCount, "vertexCount");
    transfer.Transfer(localAABB, "localAABB");
}

template<class TransferFunction>
void BoneInfluence::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(weight[0], "weight[0]");
    transfer.Transfer(weight[1], "weight[1]");
    transfer.Transfer(weight[2], "weight[2]");
    transfer.Transfer(weight[3], "weight[3]");
    transfer.Transfer(boneIndex[0], "boneIndex[0]");
    transfer.Transfer(boneIndex[1], "boneIndex[1]");
    transfer.Transfer(boneIndex[2], "boneIndex[2]");
    transfer.Transfer(boneIndex[3], "boneIndex[3]");
}
