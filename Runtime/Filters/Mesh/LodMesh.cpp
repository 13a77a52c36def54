/*
 * Holds a triangle mesh's positions, per-vertex channels, skin and submesh indices, and keeps them
 * consistent while callers replace, transform, load or save them. The channel and index setters
 * check sizes and ranges before they write, then record the change in dirty flags and message the
 * registered users. Positions have to be set first, because channels and indices are measured
 * against the vertex count. The submeshes share one index buffer, so resizing one moves the byte
 * offsets of those after it. Loading reads the fields, unpacks the compressed record if the mesh
 * has one, and repairs or empties what does not fit together.
 */
#include "Runtime/Filters/Mesh/LodMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Filters/Mesh/CompressedMesh.h"
#include "Runtime/Filters/Mesh/TriangleStrips.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryCopy.h"

namespace
{
// The box of anything without points: an empty mesh, an empty submesh, or a submesh none of whose
// indices name a vertex.
const AABB kZeroAABB(Vector3f::zero, Vector3f::zero);
// Vertex counts from this one on are refused: 16-bit indices reach 65535.
const size_t kMaxVertexCount = 65536;

// A null allocator falls back to the default one, so the constructor can hand its argument to each
// array unchecked.
template<class T> MeshArrayAllocator<T> ArrayAdapter(BaseAllocator* allocator)
{
    return MeshArrayAllocator<T>(allocator != nullptr ? allocator : &GetDefaultAllocator());
}

// The box starts at the first point rather than at the origin, so a mesh far from the origin does
// not get a box stretched back to it.
AABB BoundsOfPoints(const Vector3f* points, size_t count)
{
    if (count == 0)
        return kZeroAABB;
    MinMaxAABB box(points[0], points[0]);
    for (size_t i = 1; i < count; ++i)
        MinMaxBoxEncapsulatePoint(box, points[i]);
    return MinMaxBoxToAABB(box);
}

// A normal or tangent direction after a transform; near-zero results
// become zero rather than noise.
Vector3f NormalizeTransformed(const Vector3f& v)
{
    // Dividing by a length near zero would blow rounding errors up into an arbitrary unit vector,
    // hence the 1e-5 limit.
    const float length = Magnitude(v);
    return length > 1e-5f ? v / length : Vector3f::zero;
}

// Fits a channel to a new vertex count by repeating its last element: a skin of 3 vertices grown
// to 5 gives vertices 3 and 4 the influences of vertex 2. An empty channel means the mesh has
// none, and it stays empty instead of being filled.
template<class T> void ResizeRepeatingLast(Mesh::MeshArray<T>& array, size_t count)
{
    if (array.empty())
        return;
    // Copied out by value because the resize may move the storage that back() refers to.
    const T last = array.back();
    array.resize(count, last);
}
} // namespace

SubMesh::SubMesh()
    : firstByte(0)
    , indexCount(0)
    , isTriStrip(0)
    , triangleCount(0)
    , firstVertex(0)
    , vertexCount(0)
    , localAABB(kZeroAABB)
{
}

// Every array takes the same allocator. Both dirty flags start true so that the first upload
// covers vertices and indices, and m_MaxBoneIndex starts at -1, which GetMaxBoneIndex reads as not
// yet computed.
Mesh::Mesh(BaseAllocator* allocator, int mode)
    : NamedObject(allocator, mode)
    , m_MeshCompression(0)
    , m_Use16BitIndices(1)
    , m_MeshUsageFlags(0)
    , m_IndexBuffer(ArrayAdapter<uint8_t>(allocator))
    , m_SubMeshes(ArrayAdapter<SubMesh>(allocator))
    , m_BindPose(ArrayAdapter<Matrix4x4f>(allocator))
    , m_Vertices(ArrayAdapter<Vector3f>(allocator))
    , m_Skin(ArrayAdapter<BoneInfluence>(allocator))
    , m_CachedSkin2(ArrayAdapter<TwoBoneInfluence>(allocator))
    , m_CachedSkin1(ArrayAdapter<int32_t>(allocator))
    , m_MaxBoneIndex(-1)
    , m_UV(ArrayAdapter<Vector2f>(allocator))
    , m_UV1(ArrayAdapter<Vector2f>(allocator))
    , m_Colors(ArrayAdapter<ColorRGBA32>(allocator))
    , m_Normals(ArrayAdapter<Vector3f>(allocator))
    , m_Tangents(ArrayAdapter<Vector4f>(allocator))
    , m_LocalAABB(kZeroAABB)
    , m_CollisionVertexCount(0)
    , m_CollisionTriangles(ArrayAdapter<uint32_t>(allocator))
    , m_Owner(0)
    , m_VBO(nullptr)
    , m_ConvexPhysicsMesh(nullptr)
    , m_TrianglePhysicsMesh(nullptr)
    , m_CookedConvexStream(nullptr)
    , m_CookedTriangleStream(nullptr)
    , m_ChannelsInVBO(0)
    , m_MissingChannels(0)
    , m_VerticesDirty(true)
    , m_IndicesDirty(true)
    , m_CollisionDataStale(false)
{
    // A new mesh has one empty submesh, the state ClearData also returns to, so indices can be set
    // for submesh 0 without a call to SetSubMeshCount.
    m_SubMeshes.push_back(SubMesh());
    // Vertex buffers are main-thread objects: a mesh made on the loading
    // thread gets its buffer at its post-load.
    if (mode != kCreateObjectFromNonMainThread)
        CreateVBOIfNeeded();
}

// The users are told first, while the arrays, physics meshes and vertex buffer still exist, and
// only then is anything released. The lists are cleared last, because both loops walk them.
Mesh::~Mesh()
{
    SendUserMessage(kOnDidModifyMeshDelete);
    for (IntrusiveListNode* node = m_IntermediateUsers.First(); node != m_IntermediateUsers.End();)
    {
        // Taken before the callback, since OnMeshDestroyed may unlink the node it is called for.
        IntrusiveListNode* next = node->GetNext();
        static_cast<ListNode<IntermediateMeshUser>*>(node)->GetData()->OnMeshDestroyed();
        node = next;
    }
    ReleasePhysicsMeshes();
    if (m_VBO != nullptr)
    {
        // The device can already be gone when the mesh dies; the pointer is then just dropped, as
        // there is nothing left to delete the buffer through.
        if (GfxDevice* device = GetGfxDevicePtr())
            device->DeleteVBO(m_VBO);
        m_VBO = nullptr;
    }
    m_ObjectUsers.Clear();
    m_IntermediateUsers.Clear();
}

// Can be called repeatedly: an existing buffer is kept, and without a device m_VBO stays null so
// that a later call, such as the one in PostLoad, tries again.
void Mesh::CreateVBOIfNeeded()
{
    if (m_VBO != nullptr)
        return;
    if (GfxDevice* device = GetGfxDevicePtr())
        m_VBO = device->CreateVBO();
}

// ---------------------------------------------------------------- notifications

void Mesh::SendUserMessage(const MessageIdentifier& message)
{
    const MessageHandler& handler = GetMessageHandler();
    MessageData data;
    // The next node is taken first: a user may leave the list from its handler.
    for (IntrusiveListNode* node = m_ObjectUsers.First(); node != m_ObjectUsers.End();)
    {
        IntrusiveListNode* next = node->GetNext();
        Object* user = static_cast<ListNode<Object>*>(node)->GetData();
        const int classID = user->GetClassID();
        // Classes that registered no callback for this message are skipped, so a user can be in
        // the list without handling every mesh message.
        if (handler.HasMessageCallback(classID, message.messageID))
            handler.HandleMessage(user, classID, message.messageID, data);
        node = next;
    }
}

// Tells both kinds of user: objects through the message system, intermediate users through a
// direct call. A callback may take its own node off the list but must not remove the one after it,
// because that node is already held as the next step.
void Mesh::NotifyBoundsChanged()
{
    SendUserMessage(kOnDidModifyMeshBounds);
    for (IntrusiveListNode* node = m_IntermediateUsers.First(); node != m_IntermediateUsers.End();)
    {
        IntrusiveListNode* next = node->GetNext();
        static_cast<ListNode<IntermediateMeshUser>*>(node)->GetData()->OnMeshBoundsChanged();
        node = next;
    }
}

void Mesh::SetChannelsDirty(bool vertexDataChanged, bool indexDataChanged)
{
    // Flags are only ever added here, so passing false does not cancel an earlier change that is
    // still waiting. The message goes out even when both arguments are false, which is how
    // SetBoneWeights announces a new skin.
    m_VerticesDirty |= vertexDataChanged;
    m_IndicesDirty |= indexDataChanged;
    SendUserMessage(kOnDidModifyMesh);
}

// Stores the box as given, without comparing it with the positions or touching the boxes of the
// submeshes.
void Mesh::SetBounds(const AABB& bounds)
{
    m_LocalAABB = bounds;
    NotifyBoundsChanged();
}

// Without a cooked physics mesh nothing can be out of date, so the flag is left alone.
void Mesh::MarkCollisionDataStaleIfCooked()
{
    if (HasPhysicsMesh())
        m_CollisionDataStale = true;
}

// ---------------------------------------------------------------- shared queries

template<class Index>
bool Mesh::IndicesBelow(const Index* indices, size_t count, size_t vertexCount) const
{
    // The largest index over the whole array, without an exit per index:
    // the loop stays vectorised, and every loaded mesh passes through it.
    Index largest = 0;
    for (size_t i = 0; i < count; ++i)
        largest = indices[i] > largest ? indices[i] : largest;
    // An empty array passes even for a mesh without vertices. Otherwise the largest index has to
    // be below the count: indices up to 7 need at least 8 vertices.
    return count == 0 || size_t(largest) < vertexCount;
}

// Checks either the caller's indices or, when the pointer is null, the mesh's own index buffer. In
// the null case the count and width arguments are ignored and replaced by the mesh's own.
bool Mesh::IndicesInRange(size_t vertexCount, const void* indices, size_t count, bool indices16) const
{
    if (indices == nullptr)
    {
        indices = m_IndexBuffer.data();
        count = GetTotalIndexCount();
        indices16 = m_Use16BitIndices != 0;
    }
    if (count == 0)
        return true;
    if (indices16)
        return IndicesBelow(static_cast<const uint16_t*>(indices), count, vertexCount);
    return IndicesBelow(static_cast<const uint32_t*>(indices), count, vertexCount);
}

// Finds the span of vertices that a run of indices uses: 4, 7, 5 gives firstVertex 4 and
// vertexCount 4. The caller passes a starting value for smallest that is at least as large as the
// indices it expects, and a count above zero, since with no indices the subtraction would wrap.
template<class Index>
void Mesh::ScanVertexRange(const Index* indices, uint32_t count, uint32_t smallest, SubMesh& out) const
{
    uint32_t largest = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t index = indices[i];
        smallest = std::min(smallest, index);
        largest = std::max(largest, index);
    }
    out.firstVertex = smallest;
    out.vertexCount = largest - smallest + 1;
}

void Mesh::UpdateSubMeshVertexRange(size_t submesh)
{
    SubMesh& s = m_SubMeshes[submesh];
    // An empty submesh is settled here because ScanVertexRange needs at least one index.
    if (s.indexCount == 0)
    {
        s.firstVertex = 0;
        s.vertexCount = 0;
        return;
    }
    const uint8_t* indices = GetSubMeshIndexData(submesh);
    if (m_Use16BitIndices)
        ScanVertexRange(reinterpret_cast<const uint16_t*>(indices), s.indexCount, 65535u, s);
    else
        ScanVertexRange(reinterpret_cast<const uint32_t*>(indices), s.indexCount, 2147483647u, s);
}

// Builds the mask from which arrays are filled. Positions are reported even for an empty mesh;
// skin and bind poses are left out because they are not vertex buffer channels.
uint32_t Mesh::GetAvailableChannels() const
{
    uint32_t channels = kChannelMaskVertex;
    if (!m_Normals.empty())
        channels |= kChannelMaskNormal;
    if (!m_Colors.empty())
        channels |= kChannelMaskColor;
    if (!m_UV.empty())
        channels |= kChannelMaskTexCoord0;
    if (!m_UV1.empty())
        channels |= kChannelMaskTexCoord1;
    if (!m_Tangents.empty())
        channels |= kChannelMaskTangent;
    return channels;
}

// Returns the skin in the layout for the given number of bones: BoneInfluence for 4,
// TwoBoneInfluence for 2, a bare int32_t bone index for 1, and null for any other number or a mesh
// without skin. The caller must cast to match. The reduced forms are built on first use and kept
// until ClearSkinCache, so their pointers must not be held across a change of skin.
const void* Mesh::GetSkinInfluences(int bonesPerVertex)
{
    if (m_Skin.empty())
        return nullptr;
    switch (bonesPerVertex)
    {
    case 4:
        return m_Skin.data();
    case 1:
        if (m_CachedSkin1.empty())
        {
            m_CachedSkin1.resize(m_Skin.size());
            // Takes the bone in slot 0 whatever its weight is; the slots are not compared.
            for (size_t i = 0; i < m_Skin.size(); ++i)
                m_CachedSkin1[i] = m_Skin[i].boneIndex[0];
        }
        return m_CachedSkin1.data();
    case 2:
        if (m_CachedSkin2.empty())
        {
            m_CachedSkin2.resize(m_Skin.size());
            for (size_t i = 0; i < m_Skin.size(); ++i)
            {
                const BoneInfluence& in = m_Skin[i];
                TwoBoneInfluence& out = m_CachedSkin2[i];
                // Dropping slots 2 and 3 leaves weights that no longer add up to 1, so the first
                // two are scaled back up: 0.5, 0.3, 0.1, 0.1 becomes 0.625 and 0.375.
                const float sum = in.weight[0] + in.weight[1];
                // Both weights 0: the first bone alone, rather than a division by zero.
                if (sum == 0.0f)
                {
                    out.weight[0] = 1.0f;
                    out.weight[1] = 0.0f;
                }
                else
                {
                    const float inverse = 1.0f / sum;
                    out.weight[0] = in.weight[0] * inverse;
                    out.weight[1] = inverse * in.weight[1];
                }
                out.boneIndex[0] = in.boneIndex[0];
                out.boneIndex[1] = in.boneIndex[1];
            }
        }
        return m_CachedSkin2.data();
    default:
        return nullptr;
    }
}

// Computed on demand and kept until ClearSkinCache sets it back to -1. All four slots count,
// including those with zero weight, and a mesh without skin gives 0.
int Mesh::GetMaxBoneIndex()
{
    if (m_MaxBoneIndex == -1)
    {
        int32_t largest = 0;
        for (const BoneInfluence& influence : m_Skin)
            for (int b = 0; b < 4; ++b)
                largest = std::max(largest, influence.boneIndex[b]);
        m_MaxBoneIndex = largest;
    }
    return m_MaxBoneIndex;
}

// Must run whenever m_Skin changes, because the getters take a filled cache as current and never
// compare it with the skin.
void Mesh::ClearSkinCache()
{
    m_CachedSkin1.clear();
    m_CachedSkin2.clear();
    m_MaxBoneIndex = -1;
}

// ---------------------------------------------------------------- per-vertex arrays

bool Mesh::SetVertices(const Vector3f* positions, size_t count)
{
    // A missing array reads as an empty one.
    if (positions == nullptr)
        count = 0;
    if (count == m_Vertices.size())
    {
        // With an unchanged count the channels and indices still fit, so only the positions are
        // replaced. The bounds are not recomputed on this path; a caller that moves vertices calls
        // RecalculateBounds itself.
        if (count > 0)
            CopyMemoryBlock(m_Vertices.data(), positions, count * sizeof(Vector3f));
        SetChannelsDirty(true, false);
        MarkCollisionDataStaleIfCooked();
        return true;
    }
    if (count >= kMaxVertexCount)
    {
        ErrorString("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.");
        return false;
    }
    // Checked before anything is resized, so a refused call leaves the mesh as it was. Shrinking
    // below the highest index in use therefore requires setting smaller indices first.
    if (!IndicesInRange(count, nullptr, 0, false))
    {
        ErrorString("Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by the triangles array.");
        return false;
    }

    // Channels the mesh has are brought to the new count, so each stays either empty or exactly
    // one element per vertex. New texture coordinates are zero and new colors take the default,
    // while skin, tangents and normals repeat their last element.
    if (!m_UV.empty())
        m_UV.resize(count, Vector2f(0.0f, 0.0f));
    if (!m_UV1.empty())
        m_UV1.resize(count, Vector2f(0.0f, 0.0f));
    if (!m_Colors.empty())
        m_Colors.resize(count, kMeshDefaultVertexColor);
    ResizeRepeatingLast(m_Skin, count);
    ResizeRepeatingLast(m_Tangents, count);
    ResizeRepeatingLast(m_Normals, count);
    ClearSkinCache();

    // Read before the resize, which would hide whether this is the first set of positions. Only
    // then are the bounds computed automatically; later changes of count keep the existing box.
    const bool hadNoPositions = m_Vertices.empty();
    m_Vertices.resize(count);
    if (count > 0)
        CopyMemoryBlock(m_Vertices.data(), positions, count * sizeof(Vector3f));
    if (hadNoPositions)
        RecalculateBounds();
    SetChannelsDirty(true, true);
    MarkCollisionDataStaleIfCooked();
    return true;
}

// First half of a write without copies: it sizes the arrays and hands out pointers for the caller
// to fill, and EndWritingInPlace then trims and announces the result. The pointers last only until
// one of these arrays is resized. A refused call changes neither the mesh nor out.
bool Mesh::BeginWritingInPlace(size_t vertexCount, size_t maxIndexCount, InPlaceArrays& out)
{
    if (vertexCount >= kMaxVertexCount)
    {
        ErrorString("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.");
        return false;
    }
    // These would have the old vertex count, and the writer supplies only positions, texture
    // coordinates and indices.
    m_UV1.clear();
    m_Colors.clear();
    m_Normals.clear();
    m_Tangents.clear();
    m_Skin.clear();
    ClearSkinCache();
    m_CollisionTriangles.clear();
    m_CollisionVertexCount = 0;
    // The result is one list of 16-bit indices, so the layout is reduced to a single submesh
    // before the buffer is sized at two bytes per index.
    m_SubMeshes.resize(1);
    m_Use16BitIndices = 1;
    // Arrays of the same size as before keep their room and are not cleared:
    // the writer writes every element.
    m_Vertices.resize(vertexCount);
    m_UV.resize(vertexCount);
    m_IndexBuffer.resize(2 * maxIndexCount);
    out.positions = m_Vertices.data();
    out.uv = m_UV.data();
    out.indices = reinterpret_cast<uint16_t*>(m_IndexBuffer.data());
    return true;
}

// Cuts the index buffer down to what was written and makes it submesh 0. With room for 600 indices
// and 450 written, the buffer goes from 1200 to 900 bytes and the submesh gets 150 triangles. The
// writer keeps its indices below the vertex count, because the range is set to all vertices
// without scanning them.
void Mesh::EndWritingInPlace(size_t indexCount, const AABB& bounds)
{
    // The minimum keeps the buffer from growing past what was reserved, and the count below is
    // taken from the resulting size so that the two agree.
    m_IndexBuffer.resize(std::min(2 * indexCount, m_IndexBuffer.size()));
    SubMesh& s = m_SubMeshes[0];
    s.firstByte = 0;
    s.indexCount = (uint32_t)(m_IndexBuffer.size() / 2);
    s.isTriStrip = 0;
    s.triangleCount = s.indexCount / 3;
    s.firstVertex = 0;
    s.vertexCount = (uint32_t)GetVertexCount();
    s.localAABB = bounds;
    SetBounds(bounds);
    SetChannelsDirty(true, true);
    MarkCollisionDataStaleIfCooked();
}

// Shared by the channel setters: a count of zero empties the channel, and any other count must
// equal the vertex count. refuseMissingArray decides what a null array with a nonzero count means,
// an error when true and a request to empty the channel when false. A refused call keeps the old
// channel.
template<class T>
bool Mesh::SetVertexArray(MeshArray<T>& array, const T* data, size_t count, const char* message, bool refuseMissingArray,
                          bool vertexDataChanges)
{
    // Emptying sends nothing and marks nothing: the next upload that
    // something else triggers picks it up.
    if (count == 0 || (data == nullptr && !refuseMissingArray))
    {
        array.clear();
        return true;
    }
    // A missing array with a count would be read from nothing.
    if (data == nullptr || count != m_Vertices.size())
    {
        ErrorString(message);
        return false;
    }
    static_assert(std::is_trivially_copyable<T>::value, "channels are copied as bytes");
    array.resize(count);
    CopyMemoryBlock(array.data(), data, count * sizeof(T));
    SetChannelsDirty(vertexDataChanges, false);
    return true;
}

bool Mesh::SetNormals(const Vector3f* normals, size_t count)
{
    return SetVertexArray(m_Normals, normals, count,
                          "Mesh.normals is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.",
                          false, true);
}

// Unlike normals and texture coordinates, tangents given as null with a nonzero count are an
// error, not a way to clear them.
bool Mesh::SetTangents(const Vector4f* tangents, size_t count)
{
    return SetVertexArray(m_Tangents, tangents, count,
                          "Mesh.tangents is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.",
                          true, true);
}

bool Mesh::SetUV(const Vector2f* uv, size_t count)
{
    return SetVertexArray(m_UV, uv, count,
                          "Mesh.uv is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.",
                          false, true);
}

bool Mesh::SetUV2(const Vector2f* uv, size_t count)
{
    return SetVertexArray(m_UV1, uv, count,
                          "Mesh.uv1 is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.",
                          false, true);
}

static const char* const kColorsOutOfBounds =
    "Mesh.colors is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.";

bool Mesh::SetColorsRGBA32(const ColorRGBA32* colors, size_t count)
{
    return SetVertexArray(m_Colors, colors, count, kColorsOutOfBounds, false, true);
}

// Converts to bytes directly into m_Colors, so it repeats the size check of SetVertexArray before
// the resize. A null array clears the colors.
bool Mesh::SetColors(const ColorRGBAf* colors, size_t count)
{
    if (count == 0 || colors == nullptr)
        return SetColorsRGBA32(nullptr, 0);
    if (count != m_Vertices.size())
    {
        ErrorString(kColorsOutOfBounds);
        return false;
    }
    m_Colors.resize(count);
    for (size_t i = 0; i < count; ++i)
    {
        const float* in = colors[i].GetPtr();
        uint8_t* out = &m_Colors[i].r;
        // Clamping first keeps the cast within a byte, and adding 0.5 rounds to the nearest step:
        // 0.5 gives 128, and anything above 1 gives 255. Writing four bytes from r onwards relies
        // on the color's components lying next to each other.
        for (int c = 0; c < 4; ++c)
            out[c] = static_cast<uint8_t>(std::min(std::max(in[c], 0.0f), 1.0f) * 255.0f + 0.5f);
    }
    SetChannelsDirty(true, false);
    return true;
}

bool Mesh::SetBoneWeights(const BoneInfluence* weights, size_t count)
{
    // Cleared before the outcome is known; if the new weights are refused, the caches are simply
    // rebuilt from the old skin when next asked for.
    ClearSkinCache();
    // The skin is not part of the vertex buffer: the users only hear of it.
    return SetVertexArray(m_Skin, weights, count,
                          "Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.",
                          true, false);
}

void Mesh::SetBindposes(const Matrix4x4f* poses, size_t count)
{
    // A null pointer must come with a zero count, or the range below would run from null to a
    // nonzero offset.
    if (poses == nullptr)
        count = 0;
    m_BindPose.assign(poses, poses + count);
}

// ---------------------------------------------------------------- submeshes and indices

void Mesh::SetSubMeshCount(size_t count)
{
    if (count == 0)
    {
        // Leaves no submesh at all, so SetIndices refuses every submesh number until the count is
        // raised again.
        m_IndexBuffer.clear();
        m_SubMeshes.clear();
    }
    else if (count < m_SubMeshes.size())
    {
        // Submeshes lie in the buffer in order, so cutting at the first removed one drops exactly
        // the tail: with first bytes 0, 12 and 30, a count of 1 keeps 12 bytes. The minimum keeps
        // this from enlarging the buffer.
        m_IndexBuffer.resize(std::min<size_t>(m_SubMeshes[count].firstByte, m_IndexBuffer.size()));
        m_SubMeshes.resize(count);
    }
    else if (count > m_SubMeshes.size())
    {
        // Added submeshes are empty and start at the end of the buffer, where SetIndices will
        // insert their indices.
        SubMesh appended;
        appended.firstByte = (uint32_t)m_IndexBuffer.size();
        m_SubMeshes.resize(count, appended);
    }
}

// Replaces one submesh's indices and moves the submeshes behind it. All checks come before the
// first write, so a refused call changes nothing. The source may be 16 or 32 bits wide whatever
// the mesh stores, but it must not point into m_IndexBuffer, which is resized before the copy.
// With kMeshIndicesSizeOnly the range is sized and no indices are read.
bool Mesh::SetIndices(const void* indices, uint32_t count, uint32_t submesh, int options)
{
    const bool sizeOnly = (options & kMeshIndicesSizeOnly) != 0;
    const bool strip = (options & kMeshIndicesStrip) != 0;
    const bool source16 = (options & kMeshIndices16Bit) != 0;
    if (count != 0 && indices == nullptr && !sizeOnly)
    {
        ErrorString("failed setting triangles. triangles is NULL");
        return false;
    }
    if (submesh >= m_SubMeshes.size())
    {
        ErrorString("Failed setting triangles. Submesh index is out of bounds.");
        return false;
    }
    // Only lists come in threes; a strip may have any length.
    if (!strip && count % 3 != 0)
    {
        ErrorString("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.");
        return false;
    }
    if (!sizeOnly && count != 0 && !IndicesInRange(GetVertexCount(), indices, count, source16))
    {
        ErrorString("Failed setting triangles. Some indices are referencing out of bounds vertices.");
        return false;
    }

    // Resize the submesh's byte range in place: zeros inserted at the end
    // of the old range, or bytes removed from its start.
    const size_t stride = GetIndexStride();
    // For 16-bit indices in submesh 0, going from 6 to 9 inserts 6 zero bytes at offset 12, and
    // submesh 1 then starts at byte 18. Going from 6 to 3 erases the first 6 bytes. Which old
    // bytes survive matters only for a size-only call, as the copy below overwrites the whole
    // range.
    SubMesh& target = m_SubMeshes[submesh];
    const size_t start = std::min<size_t>(target.firstByte, m_IndexBuffer.size());
    const size_t oldBytes = std::min<size_t>(size_t(target.indexCount) * stride, m_IndexBuffer.size() - start);
    const size_t newBytes = size_t(count) * stride;
    if (newBytes > oldBytes)
        m_IndexBuffer.insert(m_IndexBuffer.begin() + start + oldBytes, newBytes - oldBytes, 0);
    else if (newBytes < oldBytes)
        m_IndexBuffer.erase(m_IndexBuffer.begin() + start, m_IndexBuffer.begin() + start + (oldBytes - newBytes));
    target.firstByte = (uint32_t)start;
    target.indexCount = count;
    target.isTriStrip = strip ? kMeshIndicesStrip : 0;
    // Each start follows from the submesh before it, so the loop has to run upwards and after the
    // target's own start and count are set. It leaves the later submeshes packed without gaps.
    for (size_t s = submesh + 1; s < m_SubMeshes.size(); ++s)
        m_SubMeshes[s].firstByte = m_SubMeshes[s - 1].firstByte + m_SubMeshes[s - 1].indexCount * (uint32_t)stride;

    // Taken only after the insert or erase, either of which may move the buffer.
    uint8_t* destination = m_IndexBuffer.data() + target.firstByte;
    if (!sizeOnly && count != 0)
    {
        if (m_Use16BitIndices)
        {
            uint16_t* out = reinterpret_cast<uint16_t*>(destination);
            if (source16)
                std::memcpy(out, indices, newBytes);
            else
                for (uint32_t i = 0; i < count; ++i)
                    out[i] = static_cast<uint16_t>(static_cast<const uint32_t*>(indices)[i]);
        }
        else
        {
            uint32_t* out = reinterpret_cast<uint32_t*>(destination);
            if (source16)
                for (uint32_t i = 0; i < count; ++i)
                    out[i] = static_cast<const uint16_t*>(indices)[i];
            else
                std::memcpy(out, indices, newBytes);
        }
    }

    // A strip's length alone does not give its number of triangles, so they are counted from the
    // stored indices, in the mesh's own width.
    if (!strip)
        target.triangleCount = count / 3;
    else if (m_Use16BitIndices)
        target.triangleCount = CountStripTriangles(reinterpret_cast<const uint16_t*>(destination), (int)count);
    else
        target.triangleCount = CountStripTriangles(reinterpret_cast<const uint32_t*>(destination), (int)count);

    // Skips the scan of the indices: submesh 0 takes all vertices and the mesh's box, and no
    // bounds message is sent. The other branch derives both from the indices and does notify.
    if (options & kMeshIndicesWholeRange)
    {
        SubMesh& first = m_SubMeshes[0];
        first.firstVertex = 0;
        first.vertexCount = (uint32_t)GetVertexCount();
        first.localAABB = m_LocalAABB;
    }
    else
    {
        UpdateSubMeshVertexRange(submesh);
        UpdateSubMeshBounds(submesh);
    }
    if (options & kMeshRebuildCollision)
        RebuildCollisionTriangles();
    SetChannelsDirty(false, true);
    return true;
}

// Script indices are 32 bits wide, so kMeshIndices16Bit stays unset; collision triangles are
// rebuilt on each call.
bool Mesh::SetTrianglesFromScript(const uint32_t* indices, uint32_t count, uint32_t submesh, bool strip)
{
    return SetIndices(indices, count, submesh, strip ? kMeshIndicesStrip | kMeshRebuildCollision : kMeshRebuildCollision);
}

bool Mesh::SetIndices16(const uint16_t* indices, uint32_t count, uint32_t submesh, bool strip)
{
    const int options = kMeshIndices16Bit | kMeshRebuildCollision | (strip ? kMeshIndicesStrip : 0);
    return SetIndices(indices, count, submesh, options);
}

// ---------------------------------------------------------------- reading triangles

template<class Index>
void Mesh::AppendTriangles(const Index* indices, const SubMesh& submesh, IndexList& out) const
{
    if (submesh.isTriStrip != 0)
        AppendStripAsTriangles(indices, (int)submesh.indexCount, out);
    else
        out.insert(out.end(), indices, indices + submesh.indexCount);
}

void Mesh::AppendSubMeshTriangles(IndexList& triangles, size_t submesh) const
{
    if (submesh >= m_SubMeshes.size())
    {
        ErrorString("Failed getting triangles. Submesh index is out of bounds.");
        return;
    }
    const uint8_t* indices = GetSubMeshIndexData(submesh);
    if (m_Use16BitIndices)
        AppendTriangles(reinterpret_cast<const uint16_t*>(indices), m_SubMeshes[submesh], triangles);
    else
        AppendTriangles(reinterpret_cast<const uint32_t*>(indices), m_SubMeshes[submesh], triangles);
}

void Mesh::GetSubMeshTriangles(IndexList& triangles, size_t submesh) const
{
    triangles.clear();
    AppendSubMeshTriangles(triangles, submesh);
}

// Joins the triangles of all submeshes in order, with strips expanded. The return value is the
// number of submeshes, not of triangles.
size_t Mesh::GetTriangles(IndexList& triangles) const
{
    triangles.clear();
    for (size_t s = 0; s < m_SubMeshes.size(); ++s)
        AppendSubMeshTriangles(triangles, s);
    return m_SubMeshes.size();
}

// Gives the stored strip unexpanded. A submesh stored as a list leaves the result empty without an
// error, so an empty result does not mean an empty submesh.
void Mesh::GetSubMeshTriangleStrip(IndexList& strip, size_t submesh) const
{
    strip.clear();
    if (submesh >= m_SubMeshes.size())
    {
        ErrorString("Failed getting triangles. Submesh index is out of bounds.");
        return;
    }
    const SubMesh& s = m_SubMeshes[submesh];
    if (s.isTriStrip == 0)
        return;
    const uint8_t* indices = GetSubMeshIndexData(submesh);
    if (m_Use16BitIndices)
        strip.assign(reinterpret_cast<const uint16_t*>(indices), reinterpret_cast<const uint16_t*>(indices) + s.indexCount);
    else
        strip.assign(reinterpret_cast<const uint32_t*>(indices), reinterpret_cast<const uint32_t*>(indices) + s.indexCount);
}

// Triangles are numbered through all submeshes in order, with strips expanded. Each call builds
// the whole list, so a loop over many triangles should call GetTriangles once instead.
bool Mesh::GetTriangle(uint32_t triangle, uint32_t out[3]) const
{
    IndexList triangles;
    GetTriangles(triangles);
    // Computed in 64 bits because triangle 1431655765 needs 4294967298 indices, which would wrap
    // to 2 in 32 bits and pass the test.
    if (uint64_t(triangle) * 3 + 3 > triangles.size())
        return false;
    out[0] = triangles[size_t(triangle) * 3];
    out[1] = triangles[size_t(triangle) * 3 + 1];
    out[2] = triangles[size_t(triangle) * 3 + 2];
    return true;
}

// ---------------------------------------------------------------- bounds and normals

void Mesh::ComputeBounds()
{
    m_LocalAABB = BoundsOfPoints(m_Vertices.data(), m_Vertices.size());
    for (size_t s = 0; s < m_SubMeshes.size(); ++s)
        RecalculateSubMeshBounds(s);
}

// The box covers only the vertices this submesh's indices name, so it can be much smaller than the
// mesh's.
void Mesh::RecalculateSubMeshBounds(size_t submesh)
{
    SubMesh& s = m_SubMeshes[submesh];
    s.localAABB = kZeroAABB;
    if (s.indexCount == 0)
        return;
    const uint8_t* data = GetSubMeshIndexData(submesh);
    const size_t vertexCount = m_Vertices.size();
    MinMaxAABB box = MinMaxBoxInit();
    for (uint32_t i = 0; i < s.indexCount; ++i)
    {
        const uint32_t index = m_Use16BitIndices ? reinterpret_cast<const uint16_t*>(data)[i]
                                                 : reinterpret_cast<const uint32_t*>(data)[i];
        // A range sized without indices holds zeros that may name no vertex.
        if (index < vertexCount)
            MinMaxBoxEncapsulatePoint(box, m_Vertices[index]);
    }
    // If no index named a vertex, the box was never grown and is not valid; the zero box set above
    // then stays.
    if (MinMaxBoxIsValid(box))
        s.localAABB = MinMaxBoxToAABB(box);
}

void Mesh::RecalculateBounds()
{
    ComputeBounds();
    NotifyBoundsChanged();
}

void Mesh::UpdateSubMeshBounds(size_t submesh)
{
    RecalculateSubMeshBounds(submesh);
    NotifyBoundsChanged();
}

// Adds each triangle's face vector to its three corners and normalises the sums. Smoothing follows
// shared indices: two vertices at the same position keep separate normals. A vertex that no
// triangle uses keeps a zero normal.
void Mesh::RecalculateNormals()
{
    const size_t vertexCount = m_Vertices.size();
    m_Normals.resize(vertexCount);
    if (vertexCount != 0)
    {
        std::fill(m_Normals.begin(), m_Normals.end(), Vector3f::zero);
        IndexList triangles;
        GetTriangles(triangles);
        // Unnormalised face vectors: larger triangles weigh more.
        for (size_t t = 0; t + 2 < triangles.size(); t += 3)
        {
            const uint32_t i0 = triangles[t], i1 = triangles[t + 1], i2 = triangles[t + 2];
            const Vector3f& p0 = m_Vertices[i0];
            // The cross product is as long as twice the triangle's area: a right angle with sides
            // of 1 adds a vector of length 1, and sides of 2 add one of length 4.
            const Vector3f face = Cross(m_Vertices[i1] - p0, m_Vertices[i2] - p0);
            m_Normals[i0] = m_Normals[i0] + face;
            m_Normals[i1] = m_Normals[i1] + face;
            m_Normals[i2] = m_Normals[i2] + face;
        }
        for (Vector3f& n : m_Normals)
        {
            const float squared = Dot(n, n);
            // Sums can be exactly zero, for unused vertices or faces that cancel out, and dividing
            // by their length would give invalid numbers.
            if (squared != 0.0f)
                n = n * (1.0f / std::sqrt(squared));
        }
    }
    SetChannelsDirty(true, false);
}

// Turns triangle lists into strips where the builder can. Submeshes that are strips already are
// skipped, so a second call does not strip them again.
void Mesh::Optimize()
{
    RecalculateBounds();
    IndexList triangles, strip;
    for (size_t s = 0; s < m_SubMeshes.size(); ++s)
    {
        if (m_SubMeshes[s].isTriStrip != 0 || m_SubMeshes[s].indexCount == 0)
            continue;
        // Works on a copy of the triangles, because SetIndices resizes the buffer they come from.
        GetSubMeshTriangles(triangles, s);
        // A submesh the builder cannot strip stays a list.
        if (BuildTriangleStrips(triangles.data(), (uint32_t)triangles.size(), strip))
            SetIndices(strip.data(), (uint32_t)strip.size(), (uint32_t)s, kMeshIndicesStrip | kMeshRebuildCollision);
    }
    SetChannelsDirty(false, true);
}

// Empties the geometry and goes back to one empty submesh with 16-bit indices. It sets no flags
// and sends no message: Clear does that, and RepairLoadedData has already marked both buffers
// dirty. Bind poses and the mesh's box are not touched.
void Mesh::ClearData()
{
    m_SubMeshes.clear();
    m_SubMeshes.push_back(SubMesh());
    m_Use16BitIndices = 1;
    m_IndexBuffer.clear();
    m_Vertices.clear();
    m_UV.clear();
    m_UV1.clear();
    m_Colors.clear();
    m_Tangents.clear();
    m_Normals.clear();
    m_Skin.clear();
    m_CollisionTriangles.clear();
    m_CollisionVertexCount = 0;
}

void Mesh::Clear()
{
    ClearData();
    SetChannelsDirty(true, true);
    MarkCollisionDataStaleIfCooked();
}

// ---------------------------------------------------------------- copies

Mesh* Mesh::InstantiateForOwner(Mesh* mesh, Object* owner)
{
    const int ownerID = owner != nullptr ? owner->GetInstanceID() : 0;
    if (mesh != nullptr && mesh->m_Owner == ownerID)
        return mesh;
    if (!IsWorldPlaying())
        ErrorStringObject("Instantiating mesh due to calling MeshFilter.mesh during edit mode. This will leak meshes. Please use MeshFilter.sharedMesh instead.", owner);

    Mesh* instance = Object::Produce<Mesh>();
    if (mesh == nullptr)
    {
        instance->Reset();
        instance->SetName(owner != nullptr ? owner->GetName() : "");
        instance->m_Owner = ownerID;
        // Mode 4 has neither of the two bits PostLoad tests, so no physics mesh is cooked for this
        // empty mesh.
        instance->PostLoad(4);
    }
    else
    {
        CopySerializedState(*mesh, *instance);
        instance->SetName((std::string(mesh->GetName()) + " Instance").c_str());
        // The owner is not among the fields Transfer handles, so it is set here. A later call with
        // this instance and the same owner then returns it unchanged.
        instance->m_Owner = ownerID;
    }
    return instance;
}

// Works in place when source is this mesh, since every element is read before the same element is
// written.
void Mesh::CopyTransformed(const Mesh& source, const Matrix4x4f& matrix)
{
    const size_t vertexCount = source.m_Vertices.size();
    m_Vertices.resize(vertexCount);
    for (size_t i = 0; i < vertexCount; ++i)
        m_Vertices[i] = matrix.MultiplyPoint3(source.m_Vertices[i]);

    // Directions go through the inverse transpose, so they stay
    // perpendicular to the surface under a non-uniform scale.
    Matrix3x3f directions;
    CopyMatrix4x4To3x3(directions, matrix);
    directions.InvertTranspose();
    // With a scale of 2 along x, a normal along (1, 1, 0) becomes (0.5, 1, 0) and, after
    // normalising, about (0.447, 0.894, 0).
    const size_t normalCount = source.m_Normals.size();
    m_Normals.resize(normalCount);
    for (size_t i = 0; i < normalCount; ++i)
        m_Normals[i] = NormalizeTransformed(directions.MultiplyVector3(source.m_Normals[i]));
    const size_t tangentCount = source.m_Tangents.size();
    m_Tangents.resize(tangentCount);
    for (size_t i = 0; i < tangentCount; ++i)
    {
        const Vector4f& t = source.m_Tangents[i];
        // Only x, y and z form a direction; w is carried over unchanged.
        const float w = t.w;
        m_Tangents[i] = Vector4f(NormalizeTransformed(directions.MultiplyVector3(Vector3f(t.x, t.y, t.z))), w);
    }

    // Transforming in place leaves these arrays as they are, and assigning an array from its own
    // range would not be valid.
    if (&source != this)
    {
        m_Use16BitIndices = source.m_Use16BitIndices;
        m_IndexBuffer.assign(source.m_IndexBuffer.begin(), source.m_IndexBuffer.end());
        m_SubMeshes.assign(source.m_SubMeshes.begin(), source.m_SubMeshes.end());
        m_Skin.assign(source.m_Skin.begin(), source.m_Skin.end());
        m_UV.assign(source.m_UV.begin(), source.m_UV.end());
        m_UV1.assign(source.m_UV1.begin(), source.m_UV1.end());
        m_Colors.assign(source.m_Colors.begin(), source.m_Colors.end());
        m_LocalAABB = source.m_LocalAABB;
        m_CollisionVertexCount = source.m_CollisionVertexCount;
        m_CollisionTriangles.assign(source.m_CollisionTriangles.begin(), source.m_CollisionTriangles.end());
    }
    ClearSkinCache();
    SetChannelsDirty(true, true);
    MarkCollisionDataStaleIfCooked();
}

// ---------------------------------------------------------------- collision data

void Mesh::RebuildCollisionTriangles()
{
    IndexList triangles;
    GetTriangles(triangles);
    m_CollisionTriangles.assign(triangles.begin(), triangles.end());
    uint32_t largest = 0;
    for (uint32_t index : triangles)
        largest = std::max(largest, index);
    m_CollisionVertexCount = triangles.empty() ? 0 : (int32_t)largest + 1;
    MarkCollisionDataStaleIfCooked();
}

// ---------------------------------------------------------------- serialization

void Mesh::PostLoad(int mode)
{
    ClearSkinCache();
    if (HasPhysicsMesh() && (mode & 1) == 0)
        m_CollisionDataStale = true;
    if (mode & 2)
        CreateCookedPhysicsMeshes();
    // Has to come before GetSharedVBO, as a mesh made on the loading thread has no buffer yet.
    CreateVBOIfNeeded();
    uint32_t missing = 0;
    GetSharedVBO(GetAvailableChannels(), missing);
}

namespace
{
template<class Array>
void DropChannelThatDoesNotFit(Array& array, size_t vertexCount, const Mesh& mesh, const char* name)
{
    // An empty channel is valid for any vertex count: the mesh simply does not have it.
    if (array.empty() || array.size() == vertexCount)
        return;
    ErrorString(FormatString("The mesh '%s' was read with %zu %s for its %zu vertices; they are dropped.", mesh.GetName(),
                             array.size(), name, vertexCount));
    array.clear();
}
} // namespace

// Restores after a read what the setters otherwise guarantee. A channel of the wrong size is
// dropped alone, as the mesh can do without it, but faulty indices or submeshes empty the whole
// mesh.
void Mesh::RepairLoadedData()
{
    // What was read replaces what the buffer holds, whatever the flags said.
    m_VerticesDirty = true;
    m_IndicesDirty = true;

    const size_t vertexCount = m_Vertices.size();
    DropChannelThatDoesNotFit(m_Skin, vertexCount, *this, "bone weights");
    DropChannelThatDoesNotFit(m_UV, vertexCount, *this, "texture coordinates");
    DropChannelThatDoesNotFit(m_UV1, vertexCount, *this, "second texture coordinates");
    DropChannelThatDoesNotFit(m_Colors, vertexCount, *this, "colors");
    DropChannelThatDoesNotFit(m_Normals, vertexCount, *this, "normals");
    DropChannelThatDoesNotFit(m_Tangents, vertexCount, *this, "tangents");

    const size_t stride = GetIndexStride();
    const char* problem = nullptr;
    if (m_IndexBuffer.size() % stride != 0)
        problem = "an index buffer of partial indices";
    // Summed in 64 bits, since a first byte of 4294967292 plus one 4-byte index would wrap to 0 in
    // 32 bits and look as if it fitted.
    for (const SubMesh& s : m_SubMeshes)
        if (s.firstByte % stride != 0 || uint64_t(s.firstByte) + uint64_t(s.indexCount) * stride > m_IndexBuffer.size())
            problem = "submeshes outside its index buffer";
    // Runs only once the layout has passed, so the buffer is known to divide into whole indices.
    // It covers the whole buffer, including bytes that no submesh refers to.
    if (problem == nullptr && !IndicesInRange(vertexCount, nullptr, 0, false))
        problem = "indices of vertices it does not have";
    if (problem != nullptr)
    {
        ErrorString(FormatString("The mesh '%s' was read with %s; it is emptied.", GetName(), problem));
        ClearData();
        return;
    }
    // The drawn vertex range must lie within the vertices.
    for (size_t s = 0; s < m_SubMeshes.size(); ++s)
        if (uint64_t(m_SubMeshes[s].firstVertex) + m_SubMeshes[s].vertexCount > vertexCount)
            UpdateSubMeshVertexRange(s);
}

// The arrays are parameters so that one function fixes the field order for both forms: the mesh's
// own arrays when plain, empty stand-by arrays when compressed. Two separate lists could drift
// apart and read fields out of place.
template<class TransferFunction>
void Mesh::TransferChannelFields(TransferFunction& transfer, MeshArray<uint8_t>& indexBuffer, MeshArray<Vector3f>& vertices,
                                 MeshArray<BoneInfluence>& skin, MeshArray<Vector2f>& uv, MeshArray<Vector2f>& uv1,
                                 MeshArray<Vector4f>& tangents, MeshArray<Vector3f>& normals)
{
    transfer.Transfer(indexBuffer, "m_IndexBuffer", 1);
    transfer.Transfer(vertices, "m_Vertices", 1);
    transfer.Transfer(skin, "m_Skin", 1);
    // The bind poses are stored plain in both forms.
    transfer.Transfer(m_BindPose, "m_BindPose", 1);
    transfer.Transfer(uv, "m_UV", 1);
    transfer.Transfer(uv1, "m_UV1", 1);
    transfer.Transfer(tangents, "m_Tangents", 1);
    transfer.Transfer(normals, "m_Normals", 1);
}

// Reads or writes the mesh through the same code, so the order of calls is the stored order. Index
// width, submeshes and compression level come first, because the level decides how the channels
// that follow are treated.
template<class TransferFunction>
void Mesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    transfer.Transfer(m_Use16BitIndices, "m_Use16BitIndices", 1);
    transfer.Transfer(m_SubMeshes, "m_SubMeshes", 1);
    transfer.Transfer(m_MeshCompression, "m_MeshCompression", 1);
    transfer.Align();

    // A compressed mesh stores its channels in the compressed record and
    // these fields empty; they are read and dropped.
    const bool compressed = m_MeshCompression != 0 && !transfer.IsBuildingTypeTree() && !transfer.IsRemapping();
    // On writing, the empty locals are what gets stored; on reading, they take up the stored
    // fields so that the mesh's own arrays are not overwritten. Type tree building and remapping
    // always go through the real arrays.
    if (compressed)
    {
        MeshArray<uint8_t> indexBuffer(m_IndexBuffer.get_allocator());
        MeshArray<Vector3f> vertices(m_Vertices.get_allocator()), normals(m_Normals.get_allocator());
        MeshArray<BoneInfluence> skin(m_Skin.get_allocator());
        MeshArray<Vector2f> uv(m_UV.get_allocator()), uv1(m_UV1.get_allocator());
        MeshArray<Vector4f> tangents(m_Tangents.get_allocator());
        TransferChannelFields(transfer, indexBuffer, vertices, skin, uv, uv1, tangents, normals);
    }
    else
    {
        TransferChannelFields(transfer, m_IndexBuffer, m_Vertices, m_Skin, m_UV, m_UV1, m_Tangents, m_Normals);
    }
    transfer.Align();

    // Transferred even for an uncompressed mesh, then as an empty record, so that the field is
    // present in both forms.
    CompressedMesh compressedMesh;
    if (compressed && transfer.IsWriting())
        compressedMesh.Pack(*this, m_MeshCompression);
    transfer.Transfer(compressedMesh, "m_CompressedMesh", 1);
    if (compressed && transfer.IsReading())
    {
        // The file's channels only: nothing kept from before the read.
        m_UV.clear();
        m_UV1.clear();
        m_Normals.clear();
        m_Tangents.clear();
        m_Skin.clear();
        compressedMesh.Unpack(*this);
    }

    // Colors have no vector in the compressed record, so they are transferred plain whatever the
    // compression level.
    transfer.Transfer(m_LocalAABB, "m_LocalAABB", 1);
    transfer.Transfer(m_Colors, "m_Colors", 1);
    transfer.Transfer(m_CollisionTriangles, "m_CollisionTriangles", 1);
    transfer.Transfer(m_CollisionVertexCount, "m_CollisionVertexCount", 1);
    transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags", 1);
    // Has to come last: the colors are read after the channels are unpacked, and their size is
    // checked against the vertices too.
    if (transfer.IsReading())
        RepairLoadedData();
}

IMPLEMENT_CLASS(Mesh, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(Mesh)
