/*
 * Decides when a drawable component is in the level scene and passes its bounds and layer changes
 * on. SetVisible takes a renderer out at once, but entering goes through a shared queue that
 * UpdateQueuedRenderers drains by calling UpdateRenderer. Bounds and layer changes go straight to
 * the scene for a renderer already in it and otherwise wait as flags. UpdateTransformInfo fills a
 * scene slot from the transform that GetTransform picks. InitializeClass must run first, as it
 * connects the message handlers and the particle and camera hooks that feed and drain the queue.
 */
#include "Runtime/Filters/Renderer.h"

#include <algorithm>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(Renderer, &Renderer::InitializeClass, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(Renderer)

namespace
{
// The renderers with pending scene changes; queued at the front.
IntrusiveList& UpdateList()
{
    static IntrusiveList list;
    return list;
}

// Made and destroyed by the player. By instance ID: the engine's clean-up
// may have destroyed it with every other object first.
PPtr<Transform> gIdentityTransform;
RendererAnimationHooks gAnimationHooks = {};

void QueueParticleRenderer(Component& renderer)
{
    // The hook hands over a plain Component, so this test must pass before the cast; a component
    // of another kind is ignored.
    if (renderer.IsDerivedFrom<Renderer>())
        static_cast<Renderer&>(renderer).SetInUpdateList(true);
}

void CheckAnimationVisibility(Animation* animation)
{
    // A renderer without a linked animation, or a hook not yet installed, makes this a no-op.
    if (animation != nullptr && gAnimationHooks.checkRendererVisibility != nullptr)
        gAnimationHooks.checkRendererVisibility(*animation);
}
} // namespace

// Replaces the whole table, not single entries: a caller that wants to change one hook has to
// carry the others over itself.
RendererAnimationHooks SetRendererAnimationHooks(const RendererAnimationHooks& hooks)
{
    const RendererAnimationHooks previous = gAnimationHooks;
    gAnimationHooks = hooks;
    return previous;
}

void Renderer::InitializeClass()
{
    RegisterMessageCallback(ClassID(Renderer), kOnTransformChanged, &Renderer::OnTransformChanged,
                            MessageIdentifier::kIntParameter);
    RegisterMessageCallback(ClassID(Renderer), kOnLayersChanged, &Renderer::OnLayersChanged, 0);
    // Particle emitters queue their renderer after each step.
    ParticleRendererHooks particles = SetParticleRendererHooks(ParticleRendererHooks());
    // Swapping in an empty set above is how the current hooks are read. The other entries go back
    // unchanged with this one replaced, so both calls are needed.
    particles.queueRenderer = &QueueParticleRenderer;
    SetParticleRendererHooks(particles);
    // A camera render started by a script sees the renderers' latest changes.
    CameraRenderHooks camera = GetCameraRenderHooks();
    camera.updateQueuedRenderers = &Renderer::UpdateQueuedRenderers;
    SetCameraRenderHooks(camera);
}

// The queue link carries a pointer to its renderer, which UpdateQueuedRenderers reads back.
// Enabled and content flags start true, so ShouldBeInScene depends on IsActive alone at first.
Renderer::Renderer(BaseAllocator* allocator, int mode, int rendererType)
    : Component(allocator, mode)
    , BaseRenderer(rendererType)
    , m_UpdateLink(this)
    , m_AnimationLink(nullptr)
    , m_BoundsChangePending(false)
    , m_LayerChangePending(false)
    , m_Enabled(true)
    , m_HasContent(true)
{
}

Renderer::~Renderer()
{
    // The animation is told while the renderer still exists; unlinking afterwards keeps the queue
    // walk from reaching a destroyed object.
    if (m_AnimationLink != nullptr && gAnimationHooks.forgetRenderer != nullptr)
        gAnimationHooks.forgetRenderer(*m_AnimationLink, *this);
    m_UpdateLink.RemoveFromList();
    // The drawable part leaves the scene's list in its own destructor.
}

void Renderer::PostLoad(int mode)
{
    Super::PostLoad(mode);
    if ((mode & 1) == 0)
        SetVisible(m_HasContent);
    // This has the last word on the queue: an active renderer is queued even when disabled or
    // without content, and UpdateRenderer then settles whether it enters or leaves the scene.
    SetInUpdateList(IsActive());
}

void Renderer::Deactivate(int mode)
{
    Super::Deactivate(mode);
    RemoveFromScene();
    // Left queued, it would still be visited by the next queue walk.
    SetInUpdateList(false);
}

void Renderer::CheckConsistency()
{
    Super::CheckConsistency();
    ResizeSubsetIndicesToMaterials();
}

// Keeps one subset index per material, since GetSubsetIndex reads the list without a range check.
// An empty list means no static batch and stays empty. Added entries map to their own position:
// {4, 5} with four materials becomes {4, 5, 2, 3}, and with one material {4}.
void Renderer::ResizeSubsetIndicesToMaterials()
{
    if (m_SubsetIndices.empty() || m_SubsetIndices.size() == m_Materials.size())
        return;
    const size_t oldSize = m_SubsetIndices.size();
    m_SubsetIndices.resize(m_Materials.size());
    for (size_t k = oldSize; k < m_SubsetIndices.size(); ++k)
        m_SubsetIndices[k] = (uint32_t)k;
}

void Renderer::ResetToContentDefaults()
{
    Super::ResetToContentDefaults();
    SetMaterialCount(1);
}

void Renderer::OnSupportedMessagesChanged(int mask)
{
    Super::OnSupportedMessagesChanged(mask);
    // The slot holds its own copy of this bit, which UpdateTransformInfo also sets; writing it
    // here makes a change count without waiting for that call.
    if (m_SceneHandle.visibleNode != nullptr)
        m_SceneHandle.visibleNode->wantsWillRenderMessage = (mask & kSupportsOnWillRenderObject) != 0;
}

// --- Lifecycle and state

void Renderer::SetEnabled(bool enabled)
{
    m_Enabled = enabled;
    // Passing the stored content flag changes nothing in it; the call is made so that the new
    // enabled state is weighed.
    SetVisible(m_HasContent);
}

void Renderer::SetVisible(bool hasContent)
{
    m_HasContent = hasContent;
    // A renderer queued to enter and then disabled is not in the list yet, so the test below
    // returns with it still queued; UpdateRenderer checks again and keeps it out.
    const bool active = ShouldBeInScene();
    // Already where it belongs.
    if (active == m_SceneHandle.listNode.IsInList())
        return;
    // Entering waits for the queued update, so it happens once with the final bounds.
    if (active)
    {
        SetInUpdateList(true);
        return;
    }
    // Leaving happens at once.
    RemoveFromScene();
    SetInUpdateList(false);
    // Runs after the removal, so the animation judges its renderers with this one already gone.
    CheckAnimationVisibility(m_AnimationLink);
}

// Tells the scene at once when the renderer is in it; otherwise the flag keeps the change for
// UpdateRenderer. LayerChanged follows the same pattern.
void Renderer::BoundsChanged()
{
    if (m_SceneHandle.listNode.IsInList())
    {
        if (Zorva::Scene* scene = GetScenePtr())
            scene->UpdateRendererBounds(m_SceneHandle);
        m_BoundsChangePending = false;
    }
    else
        m_BoundsChangePending = true;
}

void Renderer::LayerChanged()
{
    if (m_SceneHandle.listNode.IsInList())
    {
        if (Zorva::Scene* scene = GetScenePtr())
            scene->UpdateRendererLayer(m_SceneHandle);
        m_LayerChangePending = false;
    }
    else
        m_LayerChangePending = true;
}

void Renderer::SetInUpdateList(bool queued)
{
    // Makes repeated calls harmless: a renderer is linked once however often it is queued.
    if (queued == m_UpdateLink.IsInList())
        return;
    if (queued)
        UpdateList().PushFront(m_UpdateLink);
    else
        m_UpdateLink.RemoveFromList();
}

// Brings the scene in line with the current state: out if it should not be drawn, refreshed if
// already in, added if it is missing.
void Renderer::UpdateRenderer()
{
    Zorva::Scene* scene = GetScenePtr();
    if (!ShouldBeInScene())
        RemoveFromScene();
    // A renderer in the scene takes the bounds and layer that changed meanwhile.
    else if (m_SceneHandle.listNode.IsInList())
    {
        if (m_BoundsChangePending && scene != nullptr)
            scene->UpdateRendererBounds(m_SceneHandle);
        if (m_LayerChangePending && scene != nullptr)
            scene->UpdateRendererLayer(m_SceneHandle);
    }
    // Without a level there is no scene to enter; the renderer waits queued.
    else if (scene != nullptr)
        scene->AddRenderer(this);
    else
    {
        SetInUpdateList(true);
        // Returning here keeps the pending flags, which the lines below would clear, for the later
        // attempt.
        return;
    }
    m_BoundsChangePending = false;
    m_LayerChangePending = false;
}

void Renderer::UpdateQueuedRenderers()
{
    IntrusiveList& list = UpdateList();
    // A renderer that queues itself again goes to the front, behind the walk.
    IntrusiveListNode* node = list.First();
    while (node != list.End())
    {
        // Read before the update, because a renderer that queues itself again gets new neighbours
        // and the walk would start over from the front. The walk relies on this next node staying
        // linked while UpdateRenderer runs.
        IntrusiveListNode* next = node->GetNext();
        Renderer* renderer = static_cast<ListNode<Renderer>*>(node)->GetData();
        // Unlinked first, so that SetInUpdateList(true) during the update really queues it again
        // and does not return early.
        node->RemoveFromList();
        renderer->UpdateRenderer();
        node = next;
    }
}

void Renderer::OnTransformChanged(Object* receiver, int, MessageData&)
{
    Renderer& renderer = *static_cast<Renderer*>(receiver);
    if (renderer.ShouldBeInScene())
        renderer.BoundsChanged();
    else
        renderer.m_BoundsChangePending = true;
}

void Renderer::OnLayersChanged(Object* receiver, int, MessageData&)
{
    Renderer& renderer = *static_cast<Renderer*>(receiver);
    if (renderer.ShouldBeInScene())
        renderer.LayerChanged();
    else
        renderer.m_LayerChangePending = true;
}

// --- Transform

Transform* Renderer::GetTransform()
{
    // Subset indices are what marks a static batch. The result can be null, when the component is
    // missing or the identity transform does not exist, so callers in this class test it.
    if (m_SubsetIndices.empty())
        return QueryComponent<Transform>();
    if (Transform* root = m_StaticBatchRoot.Dereference())
        return root;
    return gIdentityTransform.Dereference();
}

Matrix4x4f Renderer::GetLocalToWorldMatrix()
{
    Transform* transform = GetTransform();
    return transform != nullptr ? transform->GetLocalToWorldMatrix() : IdentityMatrix4x4;
}

Matrix4x4f Renderer::GetWorldToLocalMatrix()
{
    Transform* transform = GetTransform();
    return transform != nullptr ? transform->GetWorldToLocalMatrix() : IdentityMatrix4x4;
}

void Renderer::CreateIdentityTransform()
{
    // Testing the object and not a flag lets it be made again after a general clean-up has
    // destroyed it.
    if (gIdentityTransform.Dereference() != nullptr)
        return;
    Transform* transform = Object::Produce<Transform>();
    transform->SetHideFlags(13);
    transform->Reset();
    gIdentityTransform = transform;
}

void Renderer::DestroyIdentityTransform()
{
    if (Transform* transform = gIdentityTransform.Dereference())
        DestroySingleObject(transform);
    gIdentityTransform = PPtr<Transform>();
}

Transform* Renderer::GetIdentityTransform()
{
    return gIdentityTransform.Dereference();
}

// --- Drawable interface

void Renderer::GetWorldPositionAndRotation(Vector3f& position, Quaternionf& rotation)
{
    Transform* transform = GetTransform();
    if (transform == nullptr)
    {
        position = Vector3f::zero;
        rotation = Quaternionf::identity;
        return;
    }
    transform->GetPositionAndRotation(position, rotation);
}

void Renderer::GetWorldAndInverseMatrices(Matrix4x4f& world, Matrix4x4f& inverse)
{
    world = GetWorldMatrix();
    Vector3f position;
    Quaternionf rotation;
    GetWorldPositionAndRotation(position, rotation);
    // Built from position and rotation alone; scale takes no part in it.
    inverse.SetTRInverse(position, rotation);
}

Matrix4x4f Renderer::GetWorldMatrix()
{
    // The slot's matrix is preferred while there is one. Under a non-uniform scale it is rigid, so
    // it can differ from GetLocalToWorldMatrix.
    return m_SceneHandle.visibleNode != nullptr ? m_SceneHandle.visibleNode->worldMatrix : GetLocalToWorldMatrix();
}

void Renderer::GetWorldAABB(AABB& out)
{
    AABB local;
    GetLocalAABB(local);
    Transform* transform = GetTransform();
    if (transform == nullptr)
    {
        out = local;
        return;
    }
    Matrix4x4f matrix;
    transform->CalculateLocalToWorldMatrix(matrix);
    TransformAABB(local, matrix, out);
}

void Renderer::UpdateTransformInfo(SceneSlot& slot, int flags)
{
    // Whether scripts hear of the object being rendered.
    GameObject* go = GetGameObjectPtr();
    // Refreshed on each call whatever the flags say, and before the transform test, so it is set
    // even when the rest of the slot stays as it was.
    slot.wantsWillRenderMessage = go != nullptr && (go->GetSupportedMessages() & kSupportsOnWillRenderObject) != 0;
    Transform* transform = GetTransform();
    if (transform == nullptr)
        return;
    // Under a non-uniform scale the matrix is rigid and the scale goes into the bounds.
    if (flags & kSceneNodeTransformDirty)
    {
        float uniformScale = 1.0f;
        slot.transformType = (uint16_t)transform->GetMatrixAndScaleKind(slot.worldMatrix, uniformScale);
        // A uniform scale of 2 is stored as 0.5.
        slot.invScale = 1.0f / uniformScale;
    }
    if (flags & kSceneNodeBoundsDirty)
    {
        AABB box;
        GetLocalAABB(box);
        Matrix4x4f scaleMatrix;
        // The box must take the scale that the rigid matrix left out: with a scale of (2, 1, 1),
        // half-extents (1, 1, 1) become (2, 1, 1). A uniform scale is already in the matrix, and
        // applying it here would count it twice.
        if (transform->GetWorldScaleMatrixNonUniform(scaleMatrix) & Transform::kNonUniformScaleTransform)
        {
            AABB scaled;
            TransformAABB(box, scaleMatrix, scaled);
            box = scaled;
        }
        slot.nodeAABB = box;
    }
}

void Renderer::RendererBecameVisible()
{
    if (m_AnimationLink != nullptr && gAnimationHooks.rendererBecameVisible != nullptr)
        gAnimationHooks.rendererBecameVisible(*m_AnimationLink);
    SendMessageToGameObject(kOnBecameVisible);
}

void Renderer::RendererBecameInvisible()
{
    SendMessageToGameObject(kOnBecameInvisible);
    // The animation is asked to look again and not simply told, as another of its renderers may
    // still be seen. The link is read after the message handlers have run.
    CheckAnimationVisibility(m_AnimationLink);
}

int Renderer::GetLayer() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr ? (int)go->GetLayer() : 0;
}

// --- Materials and static batching

void Renderer::SetMaterialCount(int count)
{
    // A negative count is taken as zero.
    count = std::max(count, 0);
    if ((size_t)count == m_Materials.size())
        return;
    m_Materials.resize(count);
    ResizeSubsetIndicesToMaterials();
}

void Renderer::SetMaterialAt(PPtr<Zorva::Material> material, int index)
{
    // The list is not grown here; callers that need a new slot call SetMaterialCount first.
    if (index < 0 || (size_t)index >= m_Materials.size())
    {
        ErrorString("Material index is out of range");
        return;
    }
    m_Materials[index] = material;
}

Zorva::Material* Renderer::GetInstantiatedMaterial(int index, bool quiet)
{
    Zorva::Material* material = index >= 0 && index < GetMaterialCount() ? m_Materials[index].Dereference() : nullptr;
    Zorva::Material* instance = Zorva::Material::InstantiateForOwner(material, this, quiet);
    // A material of its own, new for this renderer, takes the slot.
    if (instance == material || instance == nullptr)
        return instance;
    // Asking for index 3 with one material grows the list to max(4, 1) = 4, so that the store
    // below is in range.
    SetMaterialCount(std::max(index + 1, GetMaterialCount()));
    SetMaterialAt(instance, index);
    return instance;
}

void Renderer::SetSubsetIndex(int index, int subset)
{
    // The first call turns the renderer into part of a static batch, which also switches
    // GetTransform to the batch root. The identity fill keeps the other materials on their own
    // subsets: with three materials, setting index 1 to 7 gives {0, 7, 2}.
    if (m_SubsetIndices.empty())
    {
        m_SubsetIndices.resize(m_Materials.size());
        for (size_t i = 0; i < m_SubsetIndices.size(); ++i)
            m_SubsetIndices[i] = (uint32_t)i;
    }
    if (index < 0 || (size_t)index >= m_SubsetIndices.size())
    {
        ErrorString("Subset index is out of range");
        return;
    }
    m_SubsetIndices[index] = (uint32_t)subset;
}

void Renderer::SetLightmapTilingOffset(const Vector4f& value)
{
    if (!(value == m_LightmapTilingOffset))
        m_LightmapTilingOffset = value;
}
