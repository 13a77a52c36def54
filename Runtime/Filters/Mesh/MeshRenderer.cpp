/*
 * Keeps a raw pointer to the current mesh and picks at draw time what to send: that mesh, or a
 * copy with non-uniform scale baked in. Mesh changes and message callbacks raise two flags, one
 * for scale and one for mesh content. GetMeshForRendering reads and clears them, so several edits
 * between two draws cost at most one bake. Local boxes come from the unscaled mesh, or from the
 * submeshes in use while the renderer belongs to a static batch.
 */
#include "Runtime/Filters/Mesh/MeshRenderer.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Filters/Mesh/MeshBatching.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Shaders/Material.h"

IMPLEMENT_CLASS(MeshRenderer, &MeshRenderer::InitializeClass, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(MeshRenderer)

namespace
{
// The scaled copy is rebuilt only when some element moved by this much.
const float kScaleMatrixEpsilon = 1e-5f;

bool ScaleMatricesClose(const Matrix4x4f& a, const Matrix4x4f& b)
{
    // The negated test makes a NaN difference count as not close, which forces a rebuild; a plain
    // >= would let it pass as a match.
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(a.m_Data[i] - b.m_Data[i]) < kScaleMatrixEpsilon))
            return false;
    return true;
}
// A text mesh hands its generated mesh to the renderer beside it.
void SetTextMesh(Component& renderer, Mesh* mesh)
{
    if (renderer.IsDerivedFrom<MeshRenderer>())
        static_cast<MeshRenderer&>(renderer).SetSharedMesh(mesh);
}
} // namespace

void MeshRenderer::InitializeClass()
{
    // The handler reads its change flags with GetInt, hence the int parameter; the mesh messages
    // below carry none.
    RegisterMessageCallback(ClassID(MeshRenderer), kOnTransformChanged, &MeshRenderer::OnTransformChanged,
                            MessageIdentifier::kIntParameter);
    RegisterMessageCallback(ClassID(MeshRenderer), kOnDidModifyMeshBounds, &MeshRenderer::OnDidModifyMeshBounds, 0);
    RegisterMessageCallback(ClassID(MeshRenderer), kOnDidModifyMeshDelete, &MeshRenderer::OnDidModifyMeshDelete, 0);
    RegisterMessageCallback(ClassID(MeshRenderer), kOnDidModifyMesh, &MeshRenderer::OnDidModifyMesh, 0);
    SetTextMeshRendererHooks(TextMeshRendererHooks{ &SetTextMesh });
    InstallBatchRendererHooks();
}

MeshRenderer::MeshRenderer(BaseAllocator* allocator, int mode)
    : Renderer(allocator, mode, kRendererMesh)
    , m_MeshUserLink(this)
    , m_CachedMesh(nullptr)
    , m_CustomProperties(nullptr)
    , m_ScaledMesh(nullptr)
    , m_ScaleDirty(true)
    , m_MeshChanged(false)
{
}

MeshRenderer::~MeshRenderer()
{
    if (m_CustomProperties != nullptr && m_CustomProperties->Release())
        delete m_CustomProperties;
    DestroyScaledMesh();
    // The link is a member, so the mesh's user list must let go of it before this object's memory
    // goes.
    m_MeshUserLink.RemoveFromList();
}

void MeshRenderer::DestroyScaledMesh()
{
    if (m_ScaledMesh == nullptr)
        return;
    DestroySingleObject(m_ScaledMesh->mesh);
    delete m_ScaledMesh;
    m_ScaledMesh = nullptr;
}

void MeshRenderer::PostLoad(int mode)
{
    Super::PostLoad(mode);
    UpdateCachedMesh();
}

void MeshRenderer::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    UpdateCachedMesh();
}

void MeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = m_Mesh.Dereference();
    if (mesh == m_CachedMesh)
        return;
    m_CachedMesh = mesh;
    m_ScaleDirty = true;
    m_MeshChanged = true;
    // The single link node has to leave the old mesh's list before it can join another; with a
    // null mesh it stays in none.
    m_MeshUserLink.RemoveFromList();
    if (mesh != nullptr)
        mesh->AddObjectUser(m_MeshUserLink);
    // The box in the scene comes from the new mesh.
    BoundsChanged();
}

Mesh* MeshRenderer::GetMeshForRendering()
{
    if (m_CachedMesh == nullptr)
        return nullptr;
    // Nothing to redo while the scale is unchanged; a static batch's combined mesh is already in world space.
    if (!m_ScaleDirty || IsPartOfStaticBatch())
        return m_ScaledMesh != nullptr ? m_ScaledMesh->mesh : m_CachedMesh;
    m_ScaleDirty = false;
    Transform* transform = GetTransform();
    Matrix4x4f scaleMatrix;
    // Without a transform the kind is 0, so the unfilled matrix is never read.
    const int kind = transform != nullptr ? transform->GetWorldScaleMatrixNonUniform(scaleMatrix) : 0;
    // Uniform scale is left to the world matrix: no scaled copy is needed.
    if ((kind & Transform::kNonUniformScaleTransform) == 0)
    {
        // Clearing the content flag here loses nothing: with no copy left, the next non-uniform
        // scale makes a new one and bakes it in full.
        DestroyScaledMesh();
        m_MeshChanged = false;
        return m_CachedMesh;
    }
    // The copy still matches the mesh and nearly the same scale: keep it.
    if (m_ScaledMesh != nullptr && !m_MeshChanged && ScaleMatricesClose(m_ScaledMesh->scaleMatrix, scaleMatrix))
        return m_ScaledMesh->mesh;
    // The scaled copy is made once.
    if (m_ScaledMesh == nullptr)
    {
        Mesh* copy = Object::Produce<Mesh>();
        copy->Reset();
        copy->PostLoad(4);
        copy->SetHideFlags(13);
        m_ScaledMesh = new ScaledMesh{ scaleMatrix, copy };
    }
    // Bake the scale into the copy.
    m_MeshChanged = false;
    // Stored only when baking, so the closeness test measures drift since the last bake: three
    // steps of 0.000004 in one element reach 0.000012 and cause a rebuild, though no single step
    // would.
    m_ScaledMesh->scaleMatrix = scaleMatrix;
    m_ScaledMesh->mesh->CopyTransformed(*m_CachedMesh, scaleMatrix);
    return m_ScaledMesh->mesh;
}

MaterialPropertyBlock& MeshRenderer::GetCustomProperties()
{
    if (m_CustomProperties == nullptr)
        m_CustomProperties = new MaterialPropertyBlock();
    return *m_CustomProperties;
}

void MeshRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    // A negative subset draws submesh 0; cast unclamped, -1 would become 4294967295.
    if (Mesh* mesh = GetMeshForRendering())
        DrawMeshSubset(channels, *mesh, (uint32_t)std::max(subsetIndex, 0));
}

bool MeshRenderer::ApplyCustomProperties(int materialIndex)
{
    if (m_CustomProperties == nullptr || materialIndex < 0 || materialIndex >= GetMaterialCount())
        return false;
    Zorva::Material* material = GetMaterial(materialIndex).Dereference();
    if (material == nullptr)
        return false;
    m_CustomProperties->ApplyToMaterial(*material);
    GetGfxDevice().ResetCombinerCache();
    return true;
}

const SubMesh& MeshRenderer::GetSubMeshClamped(const Mesh& mesh, int index)
{
    // With 3 submeshes, index 7 gives submesh 2 and -1 gives 0. An empty mesh needs its own case,
    // as count - 1 would be -1.
    const int count = (int)mesh.GetSubMeshCount();
    if (count == 0)
    {
        static const SubMesh kEmpty;
        return kEmpty;
    }
    return mesh.GetSubMesh((size_t)std::min(std::max(index, 0), count - 1));
}

void MeshRenderer::GetLocalAABB(AABB& out)
{
    if (m_CachedMesh == nullptr)
    {
        out = AABB::zero;
        return;
    }
    if (!IsPartOfStaticBatch())
    {
        out = m_CachedMesh->GetBounds();
        return;
    }
    // Scripts may name any submesh; the box clamps like the drawing does.
    const int count = GetMaterialCount();
    if (count == 1)
    {
        out = GetSubMeshClamped(*m_CachedMesh, GetSubsetIndex(0)).localAABB;
        return;
    }
    // The combined mesh may hold other renderers' geometry, so only the submeshes of this one's
    // materials are joined. With no materials nothing is added, and the zero box is returned.
    MinMaxAABB box = MinMaxBoxInit();
    for (int i = 0; i < count; ++i)
        MinMaxBoxEncapsulateAABB(box, GetSubMeshClamped(*m_CachedMesh, GetSubsetIndex(i)).localAABB);
    out = MinMaxBoxIsValid(box) ? MinMaxBoxToAABB(box) : AABB::zero;
}

int MeshRenderer::GetStaticBatchIndex() const
{
    // A batch whose combined mesh is gone is no batch to sort with.
    if (!IsPartOfStaticBatch() || m_CachedMesh == nullptr)
        return 0;
    // Renderers that share a combined mesh get the same number; 0 stands for no batch.
    return m_CachedMesh->GetInstanceID();
}

void MeshRenderer::OnTransformChanged(Object* receiver, int messageIndex, MessageData& data)
{
    Renderer::OnTransformChanged(receiver, messageIndex, data);
    if (data.GetInt() & Transform::kScaleChanged)
        static_cast<MeshRenderer*>(receiver)->m_ScaleDirty = true;
}

void MeshRenderer::OnDidModifyMeshBounds(Object* receiver, int, MessageData&)
{
    static_cast<MeshRenderer*>(receiver)->BoundsChanged();
}

void MeshRenderer::OnDidModifyMeshDelete(Object* receiver, int, MessageData&)
{
    // Drops the raw pointer before it can dangle; drawing then gets null, and a later
    // UpdateCachedMesh sees any live mesh as new.
    static_cast<MeshRenderer*>(receiver)->m_CachedMesh = nullptr;
}

void MeshRenderer::OnDidModifyMesh(Object* receiver, int, MessageData&)
{
    MeshRenderer& renderer = *static_cast<MeshRenderer*>(receiver);
    // Both flags are needed: the scale flag gets past the early return in GetMeshForRendering, and
    // this one stops it from keeping a copy whose matrix still matches but whose vertices are old.
    renderer.m_MeshChanged = true;
    renderer.m_ScaleDirty = true;
}
