/*
 * Provides renderers that draw one mesh with one material and live only until their list is
 * cleared. Memory comes from a shared pool, Initialize constructs the object in it, and
 * AddIntermediateRenderer hands it to a camera's or the scene's list, which owns it from then on.
 * ClearIntermediateRenderers destroys the entries and returns their memory. Each renderer carries
 * its own scene node and handle, whose bounds are recomputed whenever the mesh or the custom
 * bounds change.
 */
#include "Runtime/Camera/IntermediateRenderer.h"

#include <new>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/MemoryPool.h"

namespace
{
// The renderers' memory, from first use to exit; main thread only.
MemoryPool& RendererPool()
{
    // Allocated on the heap and never deleted, so it outlasts static objects that might still
    // release renderers at exit.
    static MemoryPool* pool = new MemoryPool(false, "IntermediateRenderer", sizeof(IntermediateRenderer), 65536);
    return *pool;
}

// Raised in the constructor and lowered in the destructor, so it counts live objects and not
// allocated pool elements.
int gLiveRenderers = 0;
} // namespace

// A layer outside 0 to 31 becomes 0, which keeps it usable as a bit index in a 32-bit mask.
IntermediateRenderer::IntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh, PPtr<Zorva::Material> material, int layer,
                                           bool castShadows, bool receiveShadows, int subMeshIndex)
    : BaseRenderer(kRendererIntermediate)
    , m_Material(material)
    , m_Mesh(mesh)
    , m_Layer(layer >= 0 && layer < 32 ? layer : 0)
    , m_SubMeshIndex(subMeshIndex)
    , m_CustomBounds(AABB::zero)
    , m_HasPropertyBlock(false)
    , m_HasCustomBounds(false)
{
    // Shadows as asked; a one-frame renderer is never lightmapped.
    m_CastShadows = castShadows;
    m_ReceiveShadows = receiveShadows;
    m_LightmapIndex = kLightmapIndexNone;
    // The mesh tells its one-frame users when it goes; a submesh it does not
    // have falls back to the first.
    if (mesh != nullptr)
    {
        mesh->AddIntermediateUser(*this);
        if (m_SubMeshIndex < 0 || (size_t)m_SubMeshIndex >= mesh->GetSubMeshCount())
            m_SubMeshIndex = 0;
    }
    // The node stays the renderer's own; nothing is taken from the scene's pool.
    m_Node.worldMatrix = matrix;
    m_Node.invScale = 1.0f;
    m_Node.handle = &m_SceneHandle;
    m_Node.flags = 0;
    m_Node.lastVisibleFrame = 0;
    m_Node.wantsWillRenderMessage = 0;
    m_Node.transformType = 1;
    // The bounds come from the mesh and the node's matrix, so both have to be set before these two
    // calls.
    GetLocalAABB(m_Node.nodeAABB);
    GetWorldAABB(m_SceneHandle.worldAABB);
    m_SceneHandle.visibleNode = &m_Node;
    m_SceneHandle.owner = this;
    m_SceneHandle.layer = m_Layer;
    ++gLiveRenderers;
}

// Placement construction in memory from AllocateIntermediateRenderer. Such an object must not be
// passed to delete; ClearIntermediateRenderers runs the destructor and frees the element.
IntermediateRenderer* IntermediateRenderer::Initialize(void* memory, const Matrix4x4f& matrix, Mesh* mesh,
                                                       PPtr<Zorva::Material> material, int layer, bool castShadows,
                                                       bool receiveShadows, int subMeshIndex)
{
    return new (memory) IntermediateRenderer(matrix, mesh, material, layer, castShadows, receiveShadows, subMeshIndex);
}

IntermediateRenderer::~IntermediateRenderer()
{
    // Leaves the mesh's list of users, since the mesh would otherwise notify an object whose
    // memory has been reused.
    GetMeshNode().RemoveFromList();
    // The node is no pooled scene node: the scene must not release it.
    m_SceneHandle.visibleNode = nullptr;
    --gLiveRenderers;
}

void IntermediateRenderer::SetPropertyBlock(const MaterialPropertyBlock& block)
{
    // Copies the bytes, so the caller's block may change or go away before the draw. A second call
    // replaces the first.
    m_PropertyBlock.assign(block.GetBytes(), block.GetBytes() + block.GetUsedBytes());
    m_HasPropertyBlock = true;
}

void IntermediateRenderer::Render(int, const ChannelAssigns& channels)
{
    if (m_Mesh != nullptr)
        DrawMeshSubset(channels, *m_Mesh, (uint32_t)m_SubMeshIndex);
}

// Rebuilds a block from the stored bytes and writes it into the material itself. Returns true only
// if values were applied.
bool IntermediateRenderer::ApplyCustomProperties(int)
{
    if (!m_HasPropertyBlock)
        return false;
    Zorva::Material* material = m_Material.Dereference();
    if (material == nullptr)
        return false;
    MaterialPropertyBlock block;
    block.AppendBytes(m_PropertyBlock.data(), (int)m_PropertyBlock.size());
    block.ApplyToMaterial(*material);
    GetGfxDevice().ResetCombinerCache();
    return true;
}

void IntermediateRenderer::GetWorldPositionAndRotation(Vector3f& position, Quaternionf& rotation)
{
    position = m_Node.worldMatrix.GetPosition();
    Matrix3x3f rotationPart;
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            rotationPart.Get(row, column) = m_Node.worldMatrix.m_Data[row + column * 4];
    rotation = MatrixToQuaternion(rotationPart);
}

void IntermediateRenderer::GetWorldAndInverseMatrices(Matrix4x4f& world, Matrix4x4f& inverse)
{
    world = m_Node.worldMatrix;
    InvertAffineMatrix(world, inverse);
}

void IntermediateRenderer::GetWorldAABB(AABB& out)
{
    AABB local;
    GetLocalAABB(local);
    TransformAABB(local, m_Node.worldMatrix, out);
}

// Custom bounds win over the mesh's; with neither, the box is the zero one.
void IntermediateRenderer::GetLocalAABB(AABB& out)
{
    if (m_HasCustomBounds)
        out = m_CustomBounds;
    else
        out = m_Mesh != nullptr ? m_Mesh->GetBounds() : AABB::zero;
}

void IntermediateRenderer::SetLocalAABB(const AABB& bounds)
{
    // Both fields are set before the refresh, because GetLocalAABB reads them.
    m_CustomBounds = bounds;
    m_HasCustomBounds = true;
    GetLocalAABB(m_Node.nodeAABB);
    GetWorldAABB(m_SceneHandle.worldAABB);
}

void IntermediateRenderer::UpdateTransformInfo(SceneSlot& node, int flags)
{
    node.wantsWillRenderMessage = 0;
    if (flags & kSceneNodeBoundsDirty)
        GetLocalAABB(node.nodeAABB);
}

void IntermediateRenderer::OnMeshDestroyed()
{
    // Cleared first, so the bounds below are not read from the dying mesh. The renderer stays in
    // its list but draws nothing.
    m_Mesh = nullptr;
    GetLocalAABB(m_Node.nodeAABB);
    GetWorldAABB(m_SceneHandle.worldAABB);
}

void IntermediateRenderer::OnMeshBoundsChanged()
{
    GetLocalAABB(m_Node.nodeAABB);
    GetWorldAABB(m_SceneHandle.worldAABB);
}

void* AllocateIntermediateRenderer()
{
    return RendererPool().AllocateElement();
}

// Ownership passes on with this call. With neither a camera nor a scene the renderer is destroyed
// before the call returns, so the caller must not rely on the pointer afterwards.
void AddIntermediateRenderer(IntermediateRenderer* renderer, Camera* camera)
{
    if (camera != nullptr)
        camera->GetIntermediateRenderers().push_back(renderer);
    else if (Zorva::Scene* scene = GetScenePtr())
        scene->AddIntermediateRenderer(renderer);
    else
    {
        // No level to draw it in: it goes at once.
        std::vector<BaseRenderer*> orphan(1, renderer);
        ClearIntermediateRenderers(orphan);
    }
}

// Destroys the entries from first onwards and keeps those before it: with five entries and first =
// 2, entries 2 to 4 go. Each of them must be a pooled intermediate renderer, because the cast is
// unchecked and the memory goes back to that pool.
void ClearIntermediateRenderers(std::vector<BaseRenderer*>& list, size_t first)
{
    for (size_t i = first; i < list.size(); ++i)
    {
        IntermediateRenderer* renderer = static_cast<IntermediateRenderer*>(list[i]);
        renderer->~IntermediateRenderer();
        RendererPool().Deallocate(renderer);
    }
    // Without this test a first beyond the end would make the list grow with null entries.
    if (first < list.size())
        list.resize(first);
}

int GetIntermediateRendererCount()
{
    return gLiveRenderers;
}
