/*
 * Plays, blends and queues the clips of one component. Each clip gets an AnimationState, built on
 * first demand; play calls only set weights, flags and queue entries, and UpdateAnimation then
 * advances the states, starts queued fades and samples the result. Handlers run inside a step may
 * change the states or destroy the component, so removals are marked while m_UpdateDepth or
 * m_SamplingDepth is above zero and swept afterwards. Changes to the set of states are recorded in
 * m_DirtyMask and reset m_ActiveStateCount where a state goes away.
 */
#include "Runtime/Animation/Animation.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

#include "Runtime/Animation/AnimationLayerWeights.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(Animation, &Animation::InitializeClass, &Animation::CleanupClass)
IMPLEMENT_OBJECT_SERIALIZE(Animation)

namespace
{
const char kSourceFile[] = "Runtime/Animation/Animation";
// The time left of a state that does not end by itself; no finite fade length reaches it, so
// queued entries wait behind such a state.
const float kNoEnd = std::numeric_limits<float>::infinity();

double CurrentTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

// States of components destroyed while a step was running (a handler
// destroyed the component): kept until no step runs, so that the running
// step never touches freed memory.
std::vector<AnimationState*> gOrphanedStates;
// Counts running steps across all components, nested ones included. It is global because the
// component that began a step may no longer exist when the step returns.
int gStepDepth = 0;

void FreeOrphanedStates()
{
    // Emptied by the swap before anything is deleted, so the global list holds no dangling pointer
    // while destructors run.
    std::vector<AnimationState*> orphans;
    orphans.swap(gOrphanedStates);
    for (AnimationState* state : orphans)
        delete state;
}

// A small list of pointers on the stack, on the heap beyond 1999 bytes.
class StateScratch
{
public:
    void Push(AnimationState* state)
    {
        if (m_Count < kLocal)
            m_Local[m_Count] = state;
        else
        {
            if (m_Heap.empty())
                m_Heap.assign(m_Local, m_Local + kLocal);
            m_Heap.push_back(state);
        }
        ++m_Count;
    }
    int Count() const { return m_Count; }
    AnimationState* At(int i) const { return m_Heap.empty() ? m_Local[i] : m_Heap[size_t(i)]; }
    void Remove(AnimationState* state)
    {
        // The last entry fills the gap, so order is not kept. A caller that removes while walking
        // must go from the end, where the entry moved in has already been looked at.
        for (int i = 0; i < m_Count; ++i)
        {
            if (At(i) != state)
                continue;
            if (m_Heap.empty())
                m_Local[i] = m_Local[m_Count - 1];
            else
            {
                m_Heap[size_t(i)] = m_Heap.back();
                m_Heap.pop_back();
            }
            --m_Count;
            return;
        }
    }

private:
    // 1999 / 8 gives 249 entries with 8-byte pointers, 499 with 4-byte ones.
    enum { kLocal = 1999 / sizeof(AnimationState*) };
    AnimationState* m_Local[kLocal];
    std::vector<AnimationState*> m_Heap;
    int m_Count = 0;
};
} // namespace

Animation::Animation(BaseAllocator* allocator, int mode)
    : Behaviour(allocator, mode)
    , m_WrapMode(0)
    , m_PlayAutomatically(true)
    , m_AnimatePhysics(false)
    , m_Visible(false)
    , m_CullingType(kCulling_AlwaysAnimate)
    , m_AffectedPropertyMask(0)
    , m_ActiveStateCount(0)
    , m_DirtyMask(0)
    , m_ManagerNode(this)
    , m_ClipBounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0))
    , m_UserAABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0))
    , m_CullingRecord(*this)
    , m_UpdateDepth(0)
    , m_WalkingStates(0)
    , m_SamplingDepth(0)
    , m_HasNotifications(false)
    , m_BindingsVersion(0)
{
    std::fill(m_ActiveStates, m_ActiveStates + kMaxActiveStates, nullptr);
}

Animation::~Animation()
{
    UnhookRenderers();
    ClearBindings();
    // The depth is global, so this path is also taken when the step that is running belongs to
    // another component.
    if (gStepDepth > 0)
    {
        // Destroyed from inside a step: its states outlive it until the step returns.
        for (AnimationState* state : m_AnimationStates)
        {
            state->Orphan();
            gOrphanedStates.push_back(state);
        }
        // The orphan list owns these states now; without the clear, DeleteAllStates below would
        // free them a second time.
        m_AnimationStates.clear();
    }
    DeleteAllStates();
    LeaveCullingList();
    m_ManagerNode.RemoveFromList();
}

void Animation::Reset()
{
    Super::Reset();
    m_WrapMode = 0;
    m_PlayAutomatically = true;
    m_AnimatePhysics = false;
    m_CullingType = kCulling_AlwaysAnimate;
    m_UserAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    m_Animation = PPtr<AnimationClip>();
    m_Animations.clear();
}

void Animation::InitializeClass()
{
    // Lets states hear of edits to their clips, such as the NotifyModified that AddClip sends
    // after cropping a copy.
    AnimationClip::SetModifiedHook(&AnimationState::OnClipChanged);
    RendererAnimationHooks hooks;
    hooks.rendererBecameVisible = [](Animation& animation) { animation.SetVisible(true); };
    hooks.checkRendererVisibility = [](Animation& animation) { animation.UpdateVisibilityFromRenderers(); };
    hooks.forgetRenderer = [](Animation& animation, Renderer& renderer) { animation.ForgetRenderer(renderer); };
    SetRendererAnimationHooks(hooks);
}

void Animation::CleanupClass()
{
    // Undoes InitializeClass, so that clips and renderers no longer call into this class.
    AnimationClip::SetModifiedHook(nullptr);
    SetRendererAnimationHooks(RendererAnimationHooks());
}

// ---------------------------------------------------------------- lifecycle

void Animation::PostLoad(int mode)
{
    Super::PostLoad(mode);
    SetupCulling();
    if (m_PlayAutomatically && (mode & (1 | 4 | 8)) != 0 && IsActive() && IsWorldPlaying())
        PlayDefaultAnimation(kStopAll);
}

void Animation::Deactivate(int mode)
{
    Super::Deactivate(mode);
    // With mode 1 the states keep playing and the bindings stay; every other mode drops both.
    if (mode != 1)
    {
        Stop();
        ClearBindings();
    }
}

void Animation::AddToManager()
{
    // Leaves the list first and then judges afresh, so calling this after any change of state is
    // enough: a component that no longer qualifies ends up in no list.
    m_ManagerNode.RemoveFromList();
    AnimationManager* manager = GetAnimationManagerPtr();
    if (manager == nullptr)
        return;
    if (IsWorldPlaying())
    {
        // In a playing world a component without states stays out, which is why
        // BuildAnimationStates calls this again once it has made them.
        if (!GetEnabled() || (!m_Visible && m_CullingType != kCulling_AlwaysAnimate) || !IsActive() ||
            m_AnimationStates.empty())
            return;
        (m_AnimatePhysics ? manager->GetFixedList() : manager->GetFrameList()).PushBack(m_ManagerNode);
    }
    else if (IsActive())
    {
        // Outside a playing world being active is enough, and the frame list is used even when
        // m_AnimatePhysics is set.
        manager->GetFrameList().PushBack(m_ManagerNode);
    }
}

void Animation::RemoveFromManager()
{
    m_ManagerNode.RemoveFromList();
}

void Animation::SetAnimatePhysics(bool animatePhysics)
{
    m_AnimatePhysics = animatePhysics;
    AnimationManager* manager = GetAnimationManagerPtr();
    // Only a listed component changes lists; for the others AddToManager picks the list by the
    // flag when they join.
    if (manager != nullptr && m_ManagerNode.IsInList())
        (m_AnimatePhysics ? manager->GetFixedList() : manager->GetFrameList()).PushBack(m_ManagerNode);
}

// ---------------------------------------------------------------- states

AnimationState* Animation::NewState(AnimationClip& clip, const std::string& name)
{
    AnimationState* state = new AnimationState();
    // The clip's own wrap mode wins; 0 means it has none, and the component's is used.
    const int wrapMode = clip.GetWrapMode() != 0 ? clip.GetWrapMode() : m_WrapMode;
    state->Init(name, &clip, CurrentTime(), wrapMode, false);
    m_AnimationStates.push_back(state);
    return state;
}

void Animation::BuildAnimationStates()
{
    // Runs at the head of most lookups and does nothing once states exist. If no reference
    // resolves, the list stays empty and the next lookup tries again.
    if (!m_AnimationStates.empty() || m_Animations.empty())
        return;
    for (const PPtr<AnimationClip>& reference : m_Animations)
        if (AnimationClip* clip = reference.Dereference())
            NewState(*clip, clip->GetName());
    if (m_CullingType == kCulling_BasedOnRenderers)
        HookRenderers();
    m_DirtyMask |= AnimationState::kRebindDirty;
    // Has to follow the creation of the states, since AddToManager turns away a component that has
    // none.
    AddToManager();
}

AnimationState* Animation::GetState(const std::string& name)
{
    BuildAnimationStates();
    // Queued clones carry a suffixed name, so looking up "walk" finds the original even while a
    // "walk - Queued Clone" plays.
    for (AnimationState* state : m_AnimationStates)
        if (state->GetName() == name)
            return state;
    return nullptr;
}

AnimationState* Animation::GetState(AnimationClip* clip)
{
    BuildAnimationStates();
    // Clones share their source's clip, so with clones about the result is whichever comes first
    // in the current order.
    for (AnimationState* state : m_AnimationStates)
        if (state->GetClip() == clip)
            return state;
    return nullptr;
}

int Animation::GetStateCount()
{
    BuildAnimationStates();
    return int(m_AnimationStates.size());
}

AnimationState* Animation::GetStateAtIndex(int index)
{
    BuildAnimationStates();
    // An index is good only until the states change or SortStates reorders them; out of range
    // gives null.
    return index >= 0 && size_t(index) < m_AnimationStates.size() ? m_AnimationStates[size_t(index)] : nullptr;
}

bool Animation::HasState(const AnimationState& state) const
{
    // Compares identity, not names: a state of the same name on another component does not count.
    return std::find(m_AnimationStates.begin(), m_AnimationStates.end(), &state) != m_AnimationStates.end();
}

void Animation::DestroyState(States::iterator it)
{
    AnimationState* state = *it;
    // Queue entries hold raw pointers, so those to this state must go before it can be deleted.
    for (size_t i = 0; i < m_Queued.size();)
    {
        if (m_Queued[i].state == state)
            m_Queued.erase(m_Queued.begin() + std::ptrdiff_t(i));
        else
            ++i;
    }
    m_DirtyMask |= AnimationState::kRebindDirty | AnimationState::kLayersDirty;
    // Empties the cached active list, which may still point at this state.
    m_ActiveStateCount = 0;
    if (m_UpdateDepth > 0 || m_SamplingDepth > 0)
    {
        // The running step or sampling removes it when it returns.
        state->Stop();
        // On this path the state stays in the vector and the iterator remains valid. The erase
        // further down invalidates it, so callers must not use it after the call.
        state->MarkShouldDestroy();
        return;
    }
    m_AnimationStates.erase(it);
    delete state;
}

void Animation::DeleteAllStates()
{
    States states;
    states.swap(m_AnimationStates);
    for (AnimationState* state : states)
        delete state;
    m_Queued.clear();
    m_ActiveStateCount = 0;
}

void Animation::SortStates()
{
    std::sort(m_AnimationStates.begin(), m_AnimationStates.end(), &AnimationStateLayerSorter);
}

void Animation::SetWrapMode(int wrapMode)
{
    m_WrapMode = wrapMode;
    // Overwrites the mode of every existing state, also where NewState had taken it from the clip.
    for (AnimationState* state : m_AnimationStates)
        state->SetWrapMode(wrapMode);
}

// ---------------------------------------------------------------- playback

void Animation::ReportNotFound(const std::string& name, int line)
{
    LogMessageString(FormatString("The animation state %s could not be played because it couldn't be found!\n"
                                  "Please attach an animation clip with the name '%s' or call this function only "
                                  "for existing animations.",
                                  name.c_str(), name.c_str()),
                     0, kSourceFile, line, kLogModeError, GetInstanceID(), 0);
}

void Animation::ReportNotAttached(const AnimationState& state, int line)
{
    LogMessageString(FormatString("The animation state %s could not be played because it is not attached to the "
                                  "animation component!\nYou have to provide an animation state that is attached "
                                  "to the same animation component.",
                                  state.GetName().c_str()),
                     0, kSourceFile, line, kLogModeError, GetInstanceID(), 0);
}

bool Animation::Play(const std::string& name, int playMode)
{
    // Queued play becomes a zero-length fade on a clone that waits for the others on its layer;
    // the clone, not the named state, is what plays.
    if (playMode == kPlayQueuedMode)
        return QueueCrossFade(name, 0.0f, kCompleteOthers, kStopSameLayer) != nullptr;
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        ReportNotFound(name, 426);
        return false;
    }
    CrossFade(*state, 0.0f, playMode, true);
    return true;
}

bool Animation::Play(AnimationState& state, int playMode)
{
    if (playMode == kPlayQueuedMode)
        return QueueCrossFade(state, 0.0f, kCompleteOthers, kStopSameLayer) != nullptr;
    if (!HasState(state))
    {
        ReportNotAttached(state, 521);
        return false;
    }
    CrossFade(state, 0.0f, playMode, true);
    return true;
}

bool Animation::PlayDefaultAnimation(int playMode)
{
    AnimationClip* clip = m_Animation.Dereference();
    if (clip == nullptr)
        return false;
    if (AnimationState* state = GetState(clip))
        return Play(*state, playMode);
    LogMessageString("Default clip could not be found in attached animations list.", 0, kSourceFile, 405, kLogModeLog,
                     GetInstanceID(), 0);
    return false;
}

void Animation::CrossFade(const std::string& name, float fadeLength, int playMode)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        ReportNotFound(name, 426);
        return;
    }
    CrossFade(*state, fadeLength, playMode, true);
}

void Animation::CrossFade(AnimationState& target, float fadeLength, int playMode, bool stopQueued)
{
    if (!HasState(target))
    {
        ReportNotAttached(target, 521);
        return;
    }
    const bool allLayers = (playMode & kStopAll) != 0;
    // Fading to "run" over 0.3 s sends its weight towards 1 and that of the other states on its
    // layer towards 0; with kStopAll the states of other layers fade as well. At 0.001 s or less
    // the switch is immediate, so a zero length never reaches SetWeightTarget here.
    for (AnimationState* state : m_AnimationStates)
    {
        if (!allLayers && state->GetLayer() != target.GetLayer())
            continue;
        if (state == &target)
        {
            state->SetEnabled(true);
            if (fadeLength > 0.001f)
                state->SetWeightTarget(1.0f, fadeLength, false);
            else
                state->SetWeightImmediate(1.0f, false);
            state->SetFadeOutLength(fadeLength);
        }
        else if (fadeLength > 0.001f)
        {
            state->SetWeightTarget(0.0f, fadeLength, true);
        }
        else
        {
            // Stopping alone would leave the old weight behind for the next time the state is
            // enabled.
            state->Stop();
            state->SetWeight(0.0f);
        }
    }
    // False when UpdateQueuedAnimations starts an entry: with true, the first entry to start would
    // throw out those still waiting behind it.
    if (stopQueued)
    {
        for (size_t i = 0; i < m_Queued.size();)
        {
            AnimationState* clone = m_Queued[i].state;
            if (allLayers || clone->GetLayer() == target.GetLayer())
            {
                // Off the queue, nothing would start this clone any more, so it is marked and a
                // later step removes it.
                m_Queued.erase(m_Queued.begin() + std::ptrdiff_t(i));
                clone->Stop();
                clone->SetDestroyWhenStopped();
                clone->MarkShouldDestroy();
            }
            else
            {
                ++i;
            }
        }
    }
}

void Animation::Blend(const std::string& name, float targetWeight, float fadeLength)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        ReportNotFound(name, 418);
        return;
    }
    Blend(*state, targetWeight, fadeLength);
}

void Animation::Blend(AnimationState& state, float targetWeight, float fadeLength)
{
    if (!HasState(state))
    {
        ReportNotAttached(state, 459);
        return;
    }
    // Unlike CrossFade this leaves the other states and the queue alone, so weights on a layer may
    // add up to more than 1.
    state.SetEnabled(true);
    state.SetWeightTarget(targetWeight, fadeLength, false);
    state.SetFadeOutLength(fadeLength);
}

AnimationState* Animation::QueueCrossFade(const std::string& name, float fadeLength, int queueMode, int playMode)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        ReportNotFound(name, 435);
        return nullptr;
    }
    return QueueCrossFade(*state, fadeLength, queueMode, playMode);
}

AnimationState* Animation::QueueCrossFade(AnimationState& state, float fadeLength, int queueMode, int playMode)
{
    // Works on a clone so that the source can go on playing, even on the same layer, while its
    // copy waits. The component owns the returned clone and destroys it after it stops, so callers
    // should not hold on to it.
    AnimationState* clone = CloneAnimationState(state);
    if (clone == nullptr)
        return nullptr;
    if (queueMode != kCompleteOthers)
        CrossFade(*clone, fadeLength, playMode, true);
    else
        m_Queued.push_back(QueuedAnimation{ playMode, fadeLength, clone });
    return clone;
}

AnimationState* Animation::CloneAnimationState(AnimationState& source)
{
    if (!HasState(source))
    {
        ReportNotAttached(source, 529);
        return nullptr;
    }
    const std::string name = source.GetName() + " - Queued Clone";
    AnimationState* clone = new AnimationState();
    clone->Init(name, source.GetClip(), CurrentTime(), source.GetWrapMode(), true);
    clone->SetName(name);
    // The parent name is how Stop and IsPlaying by name reach the clones of a state.
    clone->SetParentName(source.GetName());
    clone->SetLayer(source.GetLayer());
    // The curves come from the source, so only the layers are marked dirty below and no rebinding
    // is asked for.
    clone->ShareCurvesWith(source);
    clone->SetDestroyWhenStopped();
    // May reallocate the vector. UpdateAnimation walks by index, so a handler can queue a clone in
    // the middle of a step.
    m_AnimationStates.push_back(clone);
    m_DirtyMask |= AnimationState::kLayersDirty;
    return clone;
}

void Animation::UpdateQueuedAnimations(bool& needsSampling)
{
    for (size_t i = 0; i < m_Queued.size();)
    {
        // A copy, because the entry is erased before CrossFade uses it.
        const QueuedAnimation entry = m_Queued[i];
        const int layer = entry.state->GetLayer();
        const bool allLayers = entry.playMode == kStopAll;
        // Becomes the longest time left among the enabled states that count. With a length of 2.0
        // s at time 1.8 s, 0.2 s remain and an entry with a 0.3 s fade starts; at 1.5 s it waits.
        // If nothing is enabled it stays 0 and the entry starts at once.
        float remaining = 0.0f;
        for (AnimationState* state : m_AnimationStates)
        {
            if (!state->GetEnabled() || (!allLayers && state->GetLayer() != layer))
                continue;
            const float left =
                state->GetWrapMode() > AnimationState::kWrapOnce ? kNoEnd : float(state->GetLength() - state->GetTime());
            remaining = std::max(remaining, left);
        }
        if (entry.fadeLength >= remaining)
        {
            // The index stays put, so the next entry is judged against the clone just enabled; two
            // clips queued on one layer therefore do not start together.
            m_Queued.erase(m_Queued.begin() + std::ptrdiff_t(i));
            CrossFade(*entry.state, entry.fadeLength, entry.playMode, false);
            // The new state was not enabled when the step looked for states to sample, so the
            // request is made here.
            needsSampling = true;
        }
        else
        {
            ++i;
        }
    }
}

void Animation::Stop()
{
    for (AnimationState* state : m_AnimationStates)
        state->Stop();
    m_Queued.clear();
}

void Animation::Stop(const std::string& name)
{
    for (AnimationState* state : m_AnimationStates)
        if (state->GetName() == name || (state->IsClone() && state->GetParentName() == name))
            state->Stop();
    for (size_t i = 0; i < m_Queued.size();)
    {
        // Entries hold clones, which are known by their parent's name rather than their own.
        if (m_Queued[i].state->GetParentName() == name)
            m_Queued.erase(m_Queued.begin() + std::ptrdiff_t(i));
        else
            ++i;
    }
}

void Animation::Rewind()
{
    for (AnimationState* state : m_AnimationStates)
        state->SetTime(0.0f);
}

void Animation::Rewind(const std::string& name)
{
    if (AnimationState* state = GetState(name))
        state->SetTime(0.0f);
}

bool Animation::IsPlaying()
{
    // No need to build the states first: those not yet built cannot be enabled.
    for (AnimationState* state : m_AnimationStates)
        if (state->GetEnabled())
            return true;
    return false;
}

bool Animation::IsPlaying(const std::string& name)
{
    BuildAnimationStates();
    for (AnimationState* state : m_AnimationStates)
        if (state->GetEnabled() && (state->GetName() == name || (state->IsClone() && state->GetParentName() == name)))
            return true;
    return false;
}

// ---------------------------------------------------------------- clips

void Animation::AddClip(AnimationClip& source, const std::string& newName, int firstFrame, int lastFrame,
                        bool addLoopFrame)
{
    AnimationClip* clip = &source;
    const bool wholeClip = firstFrame == INT32_MIN && lastFrame == INT32_MAX;
    // The source itself is used only when whole, under its own name and without a loop frame.
    // Otherwise a copy is made, so that renaming or cropping never alters the caller's clip.
    if (addLoopFrame || !wholeClip || newName != source.GetName())
    {
        clip = Object::Produce<AnimationClip>();
        clip->Reset();
        CopySerializedState(source, *clip);
        clip->SetName(newName.c_str());
        // A mere rename keeps all frames and skips the crop. Asking for frames 10 to 20 takes this
        // branch.
        if (addLoopFrame || !wholeClip)
        {
            clip->CropToFrameRange(firstFrame, lastFrame, addLoopFrame);
            clip->NotifyModified();
        }
    }

    // Names are kept unique: a clip already listed under the new name is replaced in place,
    // keeping its position in the list.
    Clips::iterator existing = std::find_if(m_Animations.begin(), m_Animations.end(), [&](const PPtr<AnimationClip>& r) {
        AnimationClip* c = r.Dereference();
        return c != nullptr && newName == c->GetName();
    });
    if (existing != m_Animations.end())
        *existing = clip;
    else
        m_Animations.push_back(clip);

    // With no states built yet there is nothing to swap; BuildAnimationStates will pick the clip
    // up from the list.
    if (!m_AnimationStates.empty())
    {
        m_DirtyMask |= AnimationState::kRebindDirty;
        for (States::iterator it = m_AnimationStates.begin(); it != m_AnimationStates.end(); ++it)
        {
            // A state already marked for removal during a step is passed over, since it may share
            // the name with its own replacement.
            if ((*it)->GetName() == newName && !(*it)->ShouldDestroy())
            {
                DestroyState(it);
                // The walk has to end here, as DestroyState may have erased the element and
                // invalidated the iterator.
                break;
            }
        }
        NewState(*clip, newName);
        m_DirtyMask |= AnimationState::kLayersDirty;
    }
    if (m_CullingType == kCulling_BasedOnClipBounds)
        RecomputeClipBounds();
}

void Animation::RemoveClip(AnimationClip& clip)
{
    bool removed = false;
    for (size_t i = m_Animations.size(); i-- > 0;)
    {
        // Compares instance IDs, so references need not be dereferenced to be matched.
        if (m_Animations[i].GetInstanceID() == clip.GetInstanceID())
        {
            m_Animations.erase(m_Animations.begin() + std::ptrdiff_t(i));
            removed = true;
        }
    }
    if (!removed)
        return;
    // Walks by index from the end, because DestroyState may erase at once or just mark. Queued
    // clones of the clip share it and go too.
    for (size_t i = m_AnimationStates.size(); i-- > 0;)
        if (m_AnimationStates[i]->GetClip() == &clip && !m_AnimationStates[i]->ShouldDestroy())
            DestroyState(m_AnimationStates.begin() + std::ptrdiff_t(i));
    if (m_CullingType == kCulling_BasedOnClipBounds)
        RecomputeClipBounds();
    m_DirtyMask |= AnimationState::kRebindDirty;
}

void Animation::RemoveClip(const std::string& name)
{
    bool removed = false;
    for (size_t i = m_Animations.size(); i-- > 0;)
    {
        AnimationClip* clip = m_Animations[i].Dereference();
        if (clip != nullptr && name == clip->GetName())
        {
            m_Animations.erase(m_Animations.begin() + std::ptrdiff_t(i));
            removed = true;
        }
    }
    if (!removed)
        return;
    // Matches state names, so clones, whose names carry a suffix, are not caught here as they are
    // by the overload above.
    for (size_t i = m_AnimationStates.size(); i-- > 0;)
        if (m_AnimationStates[i]->GetName() == name && !m_AnimationStates[i]->ShouldDestroy())
            DestroyState(m_AnimationStates.begin() + std::ptrdiff_t(i));
    if (m_CullingType == kCulling_BasedOnClipBounds)
        RecomputeClipBounds();
    m_DirtyMask |= AnimationState::kRebindDirty;
}

// ---------------------------------------------------------------- the step

void Animation::SyncLayerTime(int layer)
{
    // Brings a layer's states to one common phase: times and speeds are taken as fractions of each
    // length and averaged by weight. States of length 1 and 2, both at 0.5 s with speed 1 and
    // weight 1, average to phase 0.375 and rate 0.75, giving times 0.375 and 0.75 and speeds 0.75
    // and 1.5.
    float totalWeight = 0.0f;
    float speed = 0.0f;
    float time = 0.0f;
    for (AnimationState* state : m_AnimationStates)
    {
        if (!state->GetEnabled() || state->GetLayer() != layer)
            continue;
        const float w = std::max(state->GetWeight(), 0.0f);
        const float inverseLength = SafeReciprocal(state->GetLength());
        totalWeight += w;
        speed += w * state->GetSpeed() * inverseLength;
        time += w * float(state->GetTime()) * inverseLength;
    }
    // Guards the divisions below; written with a negation so that a NaN total leaves the states
    // alone as well.
    if (!(totalWeight > 0.0001f))
        return;
    for (AnimationState* state : m_AnimationStates)
    {
        if (!state->GetEnabled() || state->GetLayer() != layer)
            continue;
        state->SetSyncedSpeed(speed / totalWeight * state->GetLength());
        state->SetTime(time / totalWeight * state->GetLength());
    }
}

void Animation::UpdateAnimation(double globalTime)
{
    // Taken before any handler can run, because afterwards the members may not be touched without
    // asking it.
    const ObjectSurvivalCheck alive(*this);
    EnterStep();
    ++m_UpdateDepth;
    // Covers just the walk over the states, whereas m_UpdateDepth stays raised through the queue
    // and the sampling.
    ++m_WalkingStates;

    // Done before the states advance, so that this step already moves them at the common speed.
    for (int layer : m_SyncedLayers)
        SyncLayerTime(layer);

    StateScratch stopped;
    bool needsSampling = false;
    for (size_t i = 0; i < m_AnimationStates.size();)
    {
        AnimationState* state = m_AnimationStates[i];
        if (state->GetEnabled() && !state->ShouldDestroy())
        {
            const bool stoppedItself = state->UpdateAnimation(globalTime, this);
            if (!alive())
            {
                // A handler destroyed the component; its states wait as orphans.
                LeaveStep();
                // The counters raised above were members and went with the component, so only the
                // global depth is lowered on this way out.
                return;
            }
            // Remembered so that a state which ended in this step still gets a final sample; being
            // stopped, it would otherwise be left out.
            if (stoppedItself && !state->ShouldDestroy())
                stopped.Push(state);
        }
        if (state->GetClip() != nullptr && state->GetEnabled() && state->GetWeight() > 0.0001f)
            needsSampling = true;
        // Collects the state's changes into the component's mask and clears them, so each is
        // handled once.
        m_DirtyMask |= state->GetDirtyMask();
        state->SetDirtyMask(0);
        // A step started by a handler inside this one leaves the removal to this one.
        if (state->ShouldDestroy() && m_UpdateDepth == 1)
        {
            stopped.Remove(state);
            m_AnimationStates.erase(m_AnimationStates.begin() + std::ptrdiff_t(i));
            delete state;
            m_DirtyMask |= AnimationState::kLayersDirty;
            m_ActiveStateCount = 0;
            // The next state has moved into index i, so the index must not advance.
            continue;
        }
        ++i;
    }
    --m_WalkingStates;
    // Comes after the walk, when finished states no longer count as enabled, so an entry waiting
    // for them can start in the same step.
    UpdateQueuedAnimations(needsSampling);

    // States a handler removed wait, marked, until the sampling is done.
    for (int i = stopped.Count(); i-- > 0;)
        if (stopped.At(i)->ShouldDestroy())
            stopped.Remove(stopped.At(i));
    if (stopped.Count() > 0)
    {
        // Prepare and restore bracket a single SampleAndApply, which also serves the states still
        // playing; hence no second sample for needsSampling.
        for (int i = 0; i < stopped.Count(); ++i)
            stopped.At(i)->PrepareFinalSample();
        SampleAndApply();
        // Must precede the sweep below, which may delete these states.
        for (int i = 0; i < stopped.Count(); ++i)
            stopped.At(i)->RestoreAfterFinalSample();
    }
    else if (needsSampling)
    {
        SampleAndApply();
    }

    if (alive())
    {
        // Lowered before the sweep, which does nothing while a step is still counted.
        --m_UpdateDepth;
        SweepDestroyedStates();
    }
    LeaveStep();
}

void Animation::EnterStep()
{
    ++gStepDepth;
}

void Animation::LeaveStep()
{
    // Reads no member, so it may be called after the component is gone. Orphans are freed when the
    // outermost step of all components returns.
    if (--gStepDepth == 0)
        FreeOrphanedStates();
}

void Animation::SweepDestroyedStates()
{
    // An inner step or a sampling still under way may hold pointers to these states, so the sweep
    // is left to the outermost one.
    if (m_UpdateDepth != 0 || m_SamplingDepth != 0)
        return;
    for (size_t i = m_AnimationStates.size(); i-- > 0;)
    {
        AnimationState* state = m_AnimationStates[i];
        if (!state->ShouldDestroy())
            continue;
        m_AnimationStates.erase(m_AnimationStates.begin() + std::ptrdiff_t(i));
        delete state;
        m_DirtyMask |= AnimationState::kLayersDirty;
        m_ActiveStateCount = 0;
    }
}

void Animation::Sample()
{
    // Applies the states as they stand, without advancing time, starting queued entries or
    // removing anything. Dirty bits are gathered even if no state qualifies, so the next sampling
    // learns of them.
    bool qualifies = false;
    for (AnimationState* state : m_AnimationStates)
    {
        if (state->GetClip() != nullptr && state->GetEnabled() && state->GetWeight() > 0.0001f)
            qualifies = true;
        m_DirtyMask |= state->GetDirtyMask();
        state->SetDirtyMask(0);
    }
    if (qualifies)
        SampleAndApply();
}
