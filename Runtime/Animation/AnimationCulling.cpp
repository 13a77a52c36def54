// Culling of an Animation: following the visibility of its hierarchy's
// renderers, or of a box in the level scene's culling list, and stepping it
// at once when it comes back into view.
#include "Runtime/Animation/Animation.h"

#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const AABB kZeroBox(Vector3f(0, 0, 0), Vector3f(0, 0, 0));

// Depth first from the transform; false when a renderer already belongs to
// another animation.
bool HookHierarchy(Transform& transform, Animation& animation, std::vector<Renderer*>& hooked)
{
    if (GameObject* go = transform.GetGameObjectPtr())
    {
        if (Renderer* renderer = go->QueryComponent<Renderer>())
        {
            // A renderer that already points to this animation is accepted; only a different owner
            // stops the walk.
            if (renderer->GetAnimation() != nullptr && renderer->GetAnimation() != &animation)
                return false;
            // Recorded as the walk goes, so after a failure the list holds exactly the renderers
            // set so far and UnhookRenderers can release them.
            hooked.push_back(renderer);
            renderer->SetAnimation(&animation);
        }
    }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        if (Transform* child = transform.GetChild(i))
            if (!HookHierarchy(*child, animation, hooked))
                return false;
    return true;
}
} // namespace

int Animation::CullingRecord::GetLayer() const
{
    GameObject* go = m_Owner.GetGameObjectPtr();
    return go != nullptr ? int(go->GetLayer()) : 0;
}

// Undoes the old mode first, then enters the new one. Setting the current type again does nothing,
// so it does not refresh the clip bounds; SetupCulling does.
void Animation::SetCullingType(int type)
{
    if (type == m_CullingType)
        return;
    if (m_CullingType == kCulling_BasedOnRenderers)
        UnhookRenderers();
    if (m_CullingType == kCulling_BasedOnClipBounds || m_CullingType == kCulling_BasedOnUserBounds)
        LeaveCullingList();
    // Stored before the new mode is entered, because HookRenderers may overwrite it with
    // kCulling_AlwaysAnimate when the hierarchy is already claimed.
    m_CullingType = type;
    if (type == kCulling_BasedOnClipBounds || type == kCulling_BasedOnUserBounds)
    {
        if (type == kCulling_BasedOnClipBounds)
            RecomputeClipBounds();
        if (!m_CullingRecord.listNode.IsInList())
            if (Zorva::Scene* scene = GetScenePtr())
                scene->AddAnimation(m_CullingRecord);
    }
    else if (type == kCulling_BasedOnRenderers && !m_AnimationStates.empty())
    {
        HookRenderers();
    }
    // The new type may let a culled component play again, or cull it.
    if (IsAddedToManager())
        AddToManager();
}

void Animation::SetLocalBounds(const AABB& bounds)
{
    // Stored before the switch, as SetCullingType returns early when user bounds are already in
    // use; the new box then still counts, since GetWorldCullingBounds reads it at each call.
    m_UserAABB = bounds;
    SetCullingType(kCulling_BasedOnUserBounds);
}

AABB Animation::GetLocalBounds() const
{
    if (m_CullingType == kCulling_BasedOnClipBounds)
        return m_ClipBounds;
    if (m_CullingType == kCulling_BasedOnUserBounds)
        return m_UserAABB;
    return kZeroBox;
}

void Animation::HookRenderers()
{
    // Drops the hooks of an earlier walk, so no renderer is listed twice and those that have left
    // the hierarchy are released.
    UnhookRenderers();
    Transform* transform = QueryComponent<Transform>();
    if (transform == nullptr)
        return;
    if (HookHierarchy(*transform, *this, m_HookedRenderers))
    {
        UpdateVisibilityFromRenderers();
        return;
    }
    // Another animation culls by these renderers: this one always animates.
    UnhookRenderers();
    // Assigned directly, since the renderers are already released and there is no old mode left to
    // undo. AddToManager below then applies the new type.
    m_CullingType = kCulling_AlwaysAnimate;
    GameObject* go = GetGameObjectPtr();
    LogMessageString(FormatString("Multiple visibility culling animations in the same hierarchy, animation culling "
                                  "for animation component in %s will be turned off.",
                                  go != nullptr ? go->GetName() : ""),
                     0, "Runtime/Animation/Animation", 1758, kLogModeLog, GetInstanceID(), 0);
    AddToManager();
}

void Animation::UnhookRenderers()
{
    // A renderer that meanwhile points to another animation keeps that owner. The list holds plain
    // pointers, so a renderer must be taken out with ForgetRenderer before it is destroyed.
    for (Renderer* renderer : m_HookedRenderers)
        if (renderer->GetAnimation() == this)
            renderer->SetAnimation(nullptr);
    m_HookedRenderers.clear();
}

void Animation::UpdateVisibilityFromRenderers()
{
    // One visible renderer is enough; with no renderers hooked the animation counts as not
    // visible.
    bool visible = false;
    for (Renderer* renderer : m_HookedRenderers)
        visible = visible || renderer->IsVisible();
    SetVisible(visible);
}

void Animation::ForgetRenderer(Renderer& renderer)
{
    for (size_t i = 0; i < m_HookedRenderers.size(); ++i)
    {
        if (m_HookedRenderers[i] != &renderer)
            continue;
        // The last entry fills the gap, as order does not matter here: removing A from A, B, C
        // leaves C, B.
        m_HookedRenderers[i] = m_HookedRenderers.back();
        m_HookedRenderers.pop_back();
        renderer.SetAnimation(nullptr);
        return;
    }
}

void Animation::SetVisible(bool visible)
{
    m_Visible = visible;
    if (!IsWorldPlaying())
        return;
    // Read before AddToManager, so that the two states can be compared and only a component that
    // has just been listed is stepped at once.
    const bool wasListed = m_ManagerNode.IsInList();
    AddToManager();
    // Brought up to date before it is drawn.
    if (!wasListed && m_ManagerNode.IsInList())
        if (TimeManager* time = GetTimeManagerPtr())
            UpdateAnimation(time->GetCurTime());
}

AABB Animation::GetWorldCullingBounds() const
{
    const AABB& local = m_CullingType == kCulling_BasedOnClipBounds
                            ? m_ClipBounds
                            : (m_CullingType == kCulling_BasedOnUserBounds ? m_UserAABB : kZeroBox);
    Transform* transform = QueryComponent<Transform>();
    // Without a transform there is no matrix to apply, and the local box is returned as it is.
    if (transform == nullptr)
        return local;
    AABB world;
    TransformAABB(local, transform->GetLocalToWorldMatrix(), world);
    return world;
}

void Animation::RecomputeClipBounds()
{
    MinMaxAABB box = MinMaxBoxInit();
    // Tells whether a clip was found at all. Without one the box is still in its initial state and
    // must not be converted, so the zero box is used instead.
    bool any = false;
    for (const PPtr<AnimationClip>& reference : m_Animations)
    {
        if (AnimationClip* clip = reference.Dereference())
        {
            // Grows the box to hold the bounds of every clip that resolves: -1 to 1 and 0 to 3 on
            // one axis give -1 to 3.
            MinMaxBoxEncapsulateAABB(box, clip->GetBounds());
            any = true;
        }
    }
    m_ClipBounds = any ? MinMaxBoxToAABB(box) : kZeroBox;
}

void Animation::LeaveCullingList()
{
    m_CullingRecord.listNode.RemoveFromList();
}

// Rebuilds the culling of the current type from nothing. Both kinds of registration are dropped
// first, whatever the type, so it can be called repeatedly without listing the record or hooking a
// renderer twice. Unlike SetCullingType it has no early return and does not itself call
// AddToManager.
void Animation::SetupCulling()
{
    UnhookRenderers();
    LeaveCullingList();
    if (m_CullingType == kCulling_BasedOnClipBounds || m_CullingType == kCulling_BasedOnUserBounds)
    {
        if (m_CullingType == kCulling_BasedOnClipBounds)
            RecomputeClipBounds();
        // Without a scene the record stays unlisted, and a later call has to add it.
        if (Zorva::Scene* scene = GetScenePtr())
            scene->AddAnimation(m_CullingRecord);
    }
    else if (m_CullingType == kCulling_BasedOnRenderers && !m_AnimationStates.empty())
    {
        HookRenderers();
    }
}
