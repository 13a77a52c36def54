/*
 * Keeps skinned renderers' vertex buffers and bounds up to date with their bones. Renderers that
 * need deforming link themselves into a shared list; once a frame UpdateAllSkinnedMeshes prepares
 * a record for each, runs the deformations as jobs and waits, and FinishAllSkinnedMeshes then
 * unmaps buffers, converts bounds and frees the records. Render and GetLocalAABB can take the same
 * steps at once through SkinImmediately. A successful PrepareSkin must be followed by the
 * deformation, FinishSkin and FreeRecordBuffers, in that order, because the record holds a mapped
 * buffer or heap memory.
 */
#include "Runtime/Filters/Deformation/SkinnedMeshFilter.h"

#include <algorithm>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(SkinnedMeshRenderer, &SkinnedMeshRenderer::InitializeClass, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(SkinnedMeshRenderer)

namespace
{
// With no callback set, GetBonesPerVertex falls back to four bones.
SkinnedMeshHooks gHooks = {nullptr};

// The renderers to deform this frame.
IntrusiveList& SkinList()
{
    static IntrusiveList list;
    return list;
}

// The records of one frame, reused.
std::vector<SkinMeshInfo>& FrameRecords()
{
    // Filled by UpdateAllSkinnedMeshes and emptied by FinishAllSkinnedMeshes; clearing keeps the
    // capacity, so later frames seldom allocate.
    static std::vector<SkinMeshInfo> records;
    return records;
}
const size_t kReservedRecords = 8;

// Mode and option of the renderer's own buffer: rewritten every frame, and
// marked as skinned.
const int kVBOStreamModeDynamic = 1;

// Bones per vertex the kernels take: 3 is read as 4.
int NormalizeBonesPerVertex(int value)
{
    // Anything but 1 or 2 becomes 4, including 0 or a negative value from the hook.
    return value == 1 || value == 2 ? value : 4;
}

bool IsValidQuality(int quality)
{
    return quality == 0 || quality == 1 || quality == 2 || quality == 3 || quality == 4;
}

// Negative bone indices would read before the skinning matrices.
int SmallestBoneIndex(const Mesh& mesh)
{
    // Starting from 0 means the result is negative only if some index is. All four slots count,
    // even those whose weight is zero.
    int32_t smallest = 0;
    for (const BoneInfluence& influence : mesh.GetBoneWeights())
        for (int b = 0; b < 4; ++b)
            smallest = std::min(smallest, influence.boneIndex[b]);
    return smallest;
}

// The destination belongs to the record only when it is scratch memory; otherwise it points into
// the mapped vertex buffer and must not be deleted. Nulling both pointers makes a second call
// harmless.
void FreeRecordBuffers(SkinMeshInfo& info)
{
    delete[] info.boneMatrices;
    info.boneMatrices = nullptr;
    if (!info.writesVertexBuffer)
        delete[] static_cast<Vector3f*>(info.destination);
    info.destination = nullptr;
}
} // namespace

void SetSkinnedMeshHooks(const SkinnedMeshHooks& hooks)
{
    gHooks = hooks;
}

// The callbacks are static and get the renderer as an Object, so each casts its receiver back.
void SkinnedMeshRenderer::InitializeClass()
{
    RegisterMessageCallback(ClassID(SkinnedMeshRenderer), kOnBecameVisible, &SkinnedMeshRenderer::OnBecameVisible, 0);
    RegisterMessageCallback(ClassID(SkinnedMeshRenderer), kOnBecameInvisible, &SkinnedMeshRenderer::OnBecameInvisible, 0);
    RegisterMessageCallback(ClassID(SkinnedMeshRenderer), kOnDidModifyMeshDelete,
                            &SkinnedMeshRenderer::OnDidModifyMeshDelete, 0);
    RegisterMessageCallback(ClassID(SkinnedMeshRenderer), kOnDidModifyMesh, &SkinnedMeshRenderer::OnDidModifyMesh, 0);
}

// The bounds start dirty, so the first successful deformation measures them, and an enabled,
// active renderer joins the skin list before it was ever visible.
SkinnedMeshRenderer::SkinnedMeshRenderer(BaseAllocator* allocator, int mode)
    : Renderer(allocator, mode, kRendererSkinnedMesh)
    , m_CachedMesh(nullptr)
    , m_AABB(AABB::zero)
    , m_Quality(0)
    , m_UpdateWhenOffscreen(false)
    , m_DirtyAABB(true)
    , m_IsVisible(false)
    , m_VBO(nullptr)
    , m_SourceStride(0)
    , m_VBOChannels(0)
    , m_MissingChannels(0)
    , m_MeshChanged(false)
    , m_SkinNeeded(false)
    , m_MeshUserLink(this)
    , m_SkinListLink(this)
{
    EnsureVBO();
}

SkinnedMeshRenderer::~SkinnedMeshRenderer()
{
    if (m_VBO != nullptr)
    {
        if (GfxDevice* device = GetGfxDevicePtr())
            device->DeleteVBO(m_VBO);
        m_VBO = nullptr;
    }
    // Both links are embedded in this object, so they must leave their lists before its memory
    // goes.
    m_MeshUserLink.RemoveFromList();
    m_SkinListLink.RemoveFromList();
}

// Does nothing once a buffer exists. PrepareSkin calls it again, so a renderer constructed before
// there was a device gets its buffer later.
void SkinnedMeshRenderer::EnsureVBO()
{
    if (m_VBO != nullptr)
        return;
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return;
    m_VBO = device->CreateVBO();
    if (m_VBO == nullptr)
        return;
    m_VBO->SetStreamMode(kVBOStreamModeDynamic);
    m_VBO->SetSkinnedFlag(true);
}

void SkinnedMeshRenderer::Reset()
{
    Super::Reset();
    m_Quality = 0;
    m_UpdateWhenOffscreen = false;
    m_AABB = AABB::zero;
}

void SkinnedMeshRenderer::ValidateLoadedQuality()
{
    // A loaded 3 quietly becomes 4, as in SetQuality; any other value outside 0 to 4 is logged and
    // becomes 0, which defers to the quality hook.
    if (IsValidQuality(m_Quality))
    {
        if (m_Quality == 3)
            m_Quality = 4;
        return;
    }
    ErrorStringObject(FormatString("SkinnedMeshRenderer quality %d is not 0, 1, 2 or 4; the quality level's blend weights are used.",
                                   m_Quality),
                      this);
    m_Quality = 0;
}

void SkinnedMeshRenderer::PostLoad(int mode)
{
    // Comes before UpdateCachedMesh, which may deform at once and would then use the loaded
    // quality as its bone count.
    ValidateLoadedQuality();
    Super::PostLoad(mode);
    UpdateCachedMesh();
    UpdateSkinListMembership(IsGameObjectActive());
}

void SkinnedMeshRenderer::Deactivate(int mode)
{
    Super::Deactivate(mode);
    // Unlinked directly rather than by UpdateSkinListMembership, so no visibility or bounds flag
    // can keep the renderer in the list.
    m_SkinListLink.RemoveFromList();
}

bool SkinnedMeshRenderer::IsGameObjectActive() const
{
    return IsActive();
}

// --- Script-facing state

void SkinnedMeshRenderer::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    UpdateCachedMesh();
}

void SkinnedMeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = m_Mesh.Dereference();
    if (mesh != m_CachedMesh)
    {
        m_CachedMesh = mesh;
        m_MeshChanged = true;
        // The link can sit in one mesh's user list at a time, so it leaves the old mesh before
        // joining the new one. Through that list the mesh reaches its users with change messages.
        m_MeshUserLink.RemoveFromList();
        if (mesh != nullptr)
            mesh->AddObjectUser(m_MeshUserLink);
    }
    // A renderer made at run time has its bounds at once.
    if (!IsPersistent())
    {
        // The box itself is thrown away; the call matters because it deforms the mesh while the
        // bounds are dirty.
        AABB box;
        GetLocalAABB(box);
    }
}

bool SkinnedMeshRenderer::SetQuality(int quality)
{
    if (!IsValidQuality(quality))
    {
        ErrorStringObject(FormatString("SkinnedMeshRenderer quality must be 0, 1, 2 or 4, not %d.", quality), this);
        return false;
    }
    // The kernels have no three-bone form, so 3 is stored as 4 and GetBonesPerVertex can return
    // any nonzero quality as it is.
    m_Quality = quality == 3 ? 4 : quality;
    return true;
}

void SkinnedMeshRenderer::SetUpdateWhenOffscreen(bool update)
{
    m_UpdateWhenOffscreen = update;
    UpdateSkinListMembership(IsGameObjectActive());
}

void SkinnedMeshRenderer::SetLocalAABB(const AABB& box)
{
    // Clearing the dirty flag keeps a box given by the caller from being measured over. With
    // m_UpdateWhenOffscreen set, the next deformation replaces it all the same.
    m_AABB = box;
    m_DirtyAABB = false;
}

int SkinnedMeshRenderer::GetBonesPerVertex() const
{
    if (m_Quality != 0)
        return m_Quality;
    return NormalizeBonesPerVertex(gHooks.getQualityBlendWeights != nullptr ? gHooks.getQualityBlendWeights() : 4);
}

void SkinnedMeshRenderer::UpdateSkinListMembership(bool active)
{
    // An enabled, active renderer that is off screen with clean bounds is left out, and so costs
    // nothing per frame; any one of the three flags brings it in. Comparing with IsInList first
    // avoids linking it twice.
    const bool wanted = (m_UpdateWhenOffscreen || m_IsVisible || m_DirtyAABB) && GetEnabled() && active;
    if (wanted == m_SkinListLink.IsInList())
        return;
    if (wanted)
        SkinList().PushBack(m_SkinListLink);
    else
        m_SkinListLink.RemoveFromList();
}

// --- Deformation

bool SkinnedMeshRenderer::PrepareSkin(uint32_t channels, SkinMeshInfo& info, int)
{
    // Without a skin there is nothing to deform.
    m_SkinNeeded = false;
    // Returns true only with a complete record that the caller must finish and free. Each failing
    // path releases what it took, unmaps the buffer if needed and zeroes the bounds.
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr || mesh->GetBoneWeights().empty())
    {
        m_AABB = AABB::zero;
        return false;
    }
    EnsureVBO();

    // The buffer is filled from the mesh only when its channels or the mesh changed.
    const uint32_t want = channels | m_VBOChannels;
    // The channel set only grows: a buffer with positions and normals that is asked for texture
    // coordinates is refilled with all three. While nothing was ever requested, want is 0 and the
    // buffer stays unfilled.
    if (want != 0 && m_VBO != nullptr && (m_MeshChanged || want != m_VBOChannels || m_VBO->IsVertexBufferLost()))
    {
        m_MeshChanged = false;
        m_VBOChannels = want;
        mesh->UploadToVBO(want, m_MissingChannels, *m_VBO);
        // A second, interleaved copy is kept in main memory as the undeformed source. Deforming
        // from the vertex buffer itself would start from the last frame's result.
        VertexBufferData buffer;
        uint32_t missing = 0;
        mesh->FillVertexBufferData(buffer, want, missing);
        const size_t size = size_t(ComputeVertexDataSize(buffer));
        // The array never shrinks, so its size says nothing about the current mesh; the stride and
        // the vertex count do.
        if (m_SourceVertices.size() < size)
            m_SourceVertices.resize(size);
        m_SourceStride = InterleaveVertexChannels(buffer, m_SourceVertices.data());
    }

    // Missing bones stand still at the identity.
    const int boneCount = int(m_Bones.size());
    // At least one element, so the pointer is a real allocation even without bones; the anyBone
    // test below then frees it.
    Matrix4x4f* boneMatrices = new Matrix4x4f[std::max(boneCount, 1)];
    bool anyBone = false;
    for (int i = 0; i < boneCount; ++i)
    {
        Transform* bone = m_Bones[i].Dereference();
        boneMatrices[i] = bone != nullptr ? bone->GetLocalToWorldMatrix() : IdentityMatrix4x4;
        anyBone |= bone != nullptr;
    }
    if (!anyBone)
    {
        delete[] boneMatrices;
        m_AABB = AABB::zero;
        return false;
    }

    // The record: bones, bones per vertex and the root.
    info = SkinMeshInfo();
    // Set only after the record was reset, which would otherwise wipe the pointer.
    info.boneMatrices = boneMatrices;
    info.boneCount = boneCount;
    info.bonesPerVertex = GetBonesPerVertex();
    Transform* transform = QueryComponent<Transform>();
    // The inverse of rotation and translation only. Scale thus stays in the deformed vertices,
    // matching the unscaled matrix UpdateTransformInfo hands to the scene.
    info.rootWorldToLocal = transform != nullptr ? transform->GetWorldToLocalTRMatrix() : IdentityMatrix4x4;

    // Every bone index must name a bone.
    const Mesh::MeshArray<Matrix4x4f>& bindPoses = mesh->GetBindposes();
    info.bindPoses = bindPoses.empty() ? nullptr : bindPoses.data();
    // The kernels index the matrices without a range test, so both ends are checked here. At least
    // one bone exists by now, so a mesh without bind poses fails the size comparison too.
    if (size_t(boneCount) != bindPoses.size() || mesh->GetMaxBoneIndex() >= boneCount || SmallestBoneIndex(*mesh) < 0)
    {
        ErrorStringObject("Number of bind poses doesn't match number of bones in skinned mesh.", this);
        m_AABB = AABB::zero;
        delete[] boneMatrices;
        info.boneMatrices = nullptr;
        return false;
    }

    // Where the vertices come from and go.
    const int vertexCount = int(mesh->GetVertexCount());
    const uint32_t present = m_VBOChannels & ~m_MissingChannels;
    if (present == 0 || m_VBO == nullptr)
    {
        // Never drawn: only the bounds are wanted.
        info.writesVertexBuffer = false;
        // Tightly packed positions go to a scratch array just so they can be measured. With
        // copySize 0 no vector layout fits, and the portable loop runs.
        info.source = mesh->GetVertices().data();
        info.sourceStride = info.destinationStride = int(sizeof(Vector3f));
        info.destination = new Vector3f[std::max(vertexCount, 1)];
        info.skinNormals = info.skinTangents = false;
        info.copyOffset = info.copySize = 0;
    }
    else
    {
        VertexStreamData stream;
        if (!m_VBO->MapVertexStream(stream) || stream.channel[kShaderChannelVertex] == nullptr)
        {
            // Mapping can succeed and still give no position channel, so the buffer is released
            // before giving up.
            if (m_VBO->IsMapped())
                m_VBO->UnmapVertexStream();
            delete[] boneMatrices;
            info.boneMatrices = nullptr;
            m_AABB = AABB::zero;
            return false;
        }
        info.writesVertexBuffer = true;
        SetSkinLayout(info, present);
        info.source = m_SourceVertices.data();
        // Replaces the strides SetSkinLayout computed with the one the source copy was really
        // interleaved with. If the two ever differ, ChooseSkinKernel falls back to the portable
        // loop.
        info.sourceStride = info.destinationStride = m_SourceStride;
        info.destination = stream.channel[kShaderChannelVertex];
    }

    // The influences for the bones per vertex.
    info.influences = mesh->GetSkinInfluences(info.bonesPerVertex);
    info.vertexCount = vertexCount;

    // Bounds from the deformed positions while dirty or always updating.
    if (m_DirtyAABB || m_UpdateWhenOffscreen)
    {
        // The deformation writes straight into m_AABB, possibly on a worker thread, and until
        // FinishSkin converts it the box is in rigid space. The flag is cleared before the
        // membership update, so a renderer listed only for its bounds drops out here.
        info.boundsOut = &m_AABB;
        m_DirtyAABB = false;
        UpdateSkinListMembership(IsGameObjectActive());
    }
    else
        info.boundsOut = nullptr;

    info.renderer = this;
    return true;
}

void SkinnedMeshRenderer::FinishSkin(SkinMeshInfo& info)
{
    // The vertex buffer gets the deformed data.
    if (info.writesVertexBuffer && m_VBO != nullptr && m_VBO->IsMapped())
        m_VBO->UnmapVertexStream();
    // The deformed box is in the rigid space of the transform; the
    // renderer keeps it in the transform's full local space.
    if (info.boundsOut != nullptr)
    {
        // From rigid space to the world, then back through the full inverse, which divides the
        // scale out. Under a uniform scale of 2, a box 4 units wide in rigid space becomes 2 wide
        // in local space.
        if (Transform* transform = QueryComponent<Transform>())
        {
            Matrix4x4f toLocal = transform->GetWorldToLocalMatrix();
            toLocal.MultiplyInPlace(transform->GetWorldTRMatrix());
            AABB box;
            TransformAABB(*info.boundsOut, toLocal, box);
            *info.boundsOut = box;
        }
        BoundsChanged();
    }
}

// The whole sequence on the calling thread, for callers that need the result before they go on.
void SkinnedMeshRenderer::SkinImmediately(uint32_t channels, int flags)
{
    SkinMeshInfo info;
    if (!PrepareSkin(channels, info, flags | 1))
        return;
    DeformSkinnedMesh(info);
    FinishSkin(info);
    FreeRecordBuffers(info);
}

void SkinnedMeshRenderer::UpdateAllSkinnedMeshes(int mode)
{
    if (mode != 0)
        return;
    GfxDevice* device = GetGfxDevicePtr();
    // Leaves before the list is touched, so the renderers stay linked and are tried again on the
    // next call.
    if (device == nullptr || !device->IsValidState())
        return;
    // The records of this frame.
    std::vector<SkinMeshInfo>& records = FrameRecords();
    records.clear();
    records.reserve(kReservedRecords);
    // Preparing may unlink the renderer: the next link is taken first.
    IntrusiveList& list = SkinList();
    IntrusiveListNode* node = list.First();
    while (node != list.End())
    {
        IntrusiveListNode* next = node->GetNext();
        SkinnedMeshRenderer* renderer = static_cast<ListNode<SkinnedMeshRenderer>*>(node)->GetData();
        SkinMeshInfo info;
        // Asks only for channels the buffer already has. A renderer that was never drawn asks for
        // none and just gets its bounds measured.
        if (renderer->PrepareSkin(renderer->m_VBOChannels, info, 0))
            records.push_back(info);
        node = next;
    }
    // The waiting main thread runs jobs too; without workers every job runs inline.
    if (records.empty())
        return;
    JobScheduler* scheduler = GetJobSchedulerPtr();
    // A missing scheduler and a refused group both give a negative number, and the loop below then
    // does the work on this thread.
    const int group = scheduler != nullptr ? scheduler->BeginGroup() : -1;
    if (group < 0)
    {
        for (SkinMeshInfo& info : records)
            DeformSkinnedMesh(info);
        return;
    }
    // The jobs hold pointers to elements of the vector, so it must not grow or be cleared until
    // WaitForGroup returns.
    for (SkinMeshInfo& info : records)
        scheduler->SubmitJobOrRunInline(group, &DeformSkinnedMeshJob, &info, nullptr);
    scheduler->WaitForGroup(group);
}

// Runs after the jobs are done, because it unmaps the buffers they write to. The records point at
// their renderers, which must therefore live until this call.
void SkinnedMeshRenderer::FinishAllSkinnedMeshes(int mode)
{
    if (mode != 0)
        return;
    // Every record finished and freed, in order.
    std::vector<SkinMeshInfo>& records = FrameRecords();
    for (SkinMeshInfo& info : records)
    {
        info.renderer->FinishSkin(info);
        FreeRecordBuffers(info);
    }
    // Emptied so that a later call cannot finish the same records again.
    records.clear();
}

void SkinnedMeshRenderer::UpdateSkinnedMeshesForFrame()
{
    UpdateAllSkinnedMeshes(0);
    FinishAllSkinnedMeshes(0);
}

// --- Drawable interface

void SkinnedMeshRenderer::GetLocalAABB(AABB& out)
{
    // Asks for at most positions and the first texture coordinates, limited to what the mesh has.
    // Success clears the dirty flag, so later calls only copy the box.
    if (m_DirtyAABB && m_CachedMesh != nullptr)
        SkinImmediately(m_CachedMesh->GetAvailableChannels() & (kChannelMaskVertex | kChannelMaskTexCoord0), 0);
    out = m_AABB;
}

void SkinnedMeshRenderer::UpdateTransformInfo(SceneSlot& slot, int flags)
{
    GameObject* go = GetGameObjectPtr();
    slot.wantsWillRenderMessage = go != nullptr && (go->GetSupportedMessages() & kSupportsOnWillRenderObject) != 0;
    Transform* transform = QueryComponent<Transform>();
    if (transform == nullptr)
        return;
    // The vertices are deformed into the rigid space: the matrix carries no
    // scale, and blended normals are renormalised.
    if (flags & kSceneNodeTransformDirty)
    {
        Matrix4x4f localToWorld;
        // Only the returned kind is used, for its mirror bit: the rigid matrix no longer shows a
        // negative scale. More than one bone sets the non-uniform flag, since blended matrices can
        // change a normal's length.
        const int kind = transform->CalculateLocalToWorldMatrix(localToWorld);
        slot.worldMatrix = transform->GetWorldTRMatrix();
        slot.transformType = uint16_t((kind & Transform::kOddNegativeScaleTransform) |
                                      (GetBonesPerVertex() != 1 ? Transform::kNonUniformScaleTransform : 0));
    }
    // The box stays in the local space of the full transform.
    if (flags & kSceneNodeBoundsDirty)
        slot.nodeAABB = m_AABB;
}

void SkinnedMeshRenderer::UpdateRenderer()
{
    UpdateSkinListMembership(GetEnabled());
    Super::UpdateRenderer();
}

void SkinnedMeshRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    // Nothing to draw without a mesh, an error without a skin.
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr)
        return;
    if (mesh->GetBoneWeights().empty())
    {
        ErrorStringObject("SkinnedMeshRenderer requires a mesh with skinning information.", this);
        return;
    }
    // Deformed now when the draw needs more than the buffer has or the renderer just became visible.
    const uint32_t need = channels.GetSourceMap();
    // PrepareSkin clears m_SkinNeeded, so further subsets drawn in the same frame reuse the
    // deformed buffer unless they need more channels.
    if ((need & ~m_VBOChannels) != 0 || m_SkinNeeded || m_MeshChanged)
        SkinImmediately(need, 0);
    // The subset from the renderer's own buffer.
    if (m_VBO != nullptr && m_VBOChannels != 0)
        DrawSubmeshOnVBO(*m_VBO, *mesh, channels, uint32_t(std::max(subsetIndex, 0)), m_MissingChannels);
}

// --- Messages

void SkinnedMeshRenderer::OnBecameVisible(Object* receiver, int, MessageData&)
{
    SkinnedMeshRenderer& renderer = *static_cast<SkinnedMeshRenderer*>(receiver);
    renderer.m_IsVisible = true;
    // With this flag an enabled, active renderer is in the list whether visible or not, so its
    // buffer needs no extra deformation. Others join the list for the coming frames, and
    // m_SkinNeeded makes the next Render deform them first.
    if (renderer.m_UpdateWhenOffscreen)
        return;
    renderer.UpdateSkinListMembership(renderer.IsGameObjectActive());
    renderer.m_SkinNeeded = true;
}

void SkinnedMeshRenderer::OnBecameInvisible(Object* receiver, int, MessageData&)
{
    SkinnedMeshRenderer& renderer = *static_cast<SkinnedMeshRenderer*>(receiver);
    // The renderer leaves the list unless its bounds are still dirty; the buffer keeps its last
    // deformed vertices.
    renderer.m_IsVisible = false;
    if (!renderer.m_UpdateWhenOffscreen)
        renderer.UpdateSkinListMembership(renderer.IsGameObjectActive());
}

void SkinnedMeshRenderer::OnDidModifyMeshDelete(Object* receiver, int, MessageData&)
{
    // Drops the raw pointer before the mesh goes away; PrepareSkin and Render both stop at a null
    // mesh.
    static_cast<SkinnedMeshRenderer*>(receiver)->m_CachedMesh = nullptr;
}

void SkinnedMeshRenderer::OnDidModifyMesh(Object* receiver, int, MessageData&)
{
    // Only marks the change, so several edits in one frame cost a single upload, at the next
    // PrepareSkin.
    static_cast<SkinnedMeshRenderer*>(receiver)->m_MeshChanged = true;
}
