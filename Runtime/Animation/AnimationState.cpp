/*
 * Advances one clip's playback: each update moves an unbounded play time, folds it into the clip
 * range, fires the events passed on the way and then runs the weight fade. Event handlers run in
 * the middle of that step and may change time, speed or clip, so the event cursor and the
 * changed-by-handler flag carry their edits back to the update. Setters mark the cursor for a new
 * search when the position or direction changes. A fade that ends in a stop saves the last pose
 * time, which the final-sample pair swaps in and out again. Curve arrays are either owned or
 * borrowed, and an ownership flag decides who deletes them.
 */
#include "Runtime/Animation/AnimationState.h"

#include <cmath>
#include <limits>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const float kStateInfinity = std::numeric_limits<float>::infinity();

// Zero is a sign of its own, so going from speed 1 to 0 counts as a direction change for the
// callers.
int Sign(float value)
{
    return value > 0.0f ? 1 : (value < 0.0f ? -1 : 0);
}

// Floor, unlike fmod, keeps the result non-negative for negative t: with length 2, t = -0.5 gives
// -0.5 + 2 = 1.5.
double RepeatDouble(double t, double length)
{
    return t - std::floor(t / length) * length;
}

// Rises over one length and falls over the next: with length 2, t = 3 gives 2 - |3 - 2| = 1.
double PingPongDouble(double t, double length)
{
    return length - std::fabs(RepeatDouble(t, 2.0 * length) - length);
}

// NaN and infinite lengths fail as well as short ones, since comparisons with NaN are false.
bool IsWrappableLength(float length)
{
    return length >= kAnimationStateMinWrapLength && length <= std::numeric_limits<float>::max();
}

// Takes whole numbers held as doubles. The absolute value lets negative leg numbers work: -1 is
// odd.
bool IsOdd(double value)
{
    return std::fmod(std::fabs(value), 2.0) >= 1.0;
}
} // namespace

AnimationState::AnimationState()
    : m_Curves(nullptr)
    , m_Weight(0.0f)
    , m_WrappedTime(0.0f)
    , m_Time(0.0)
    , m_LastGlobalTime(0.0)
    , m_Layer(0)
    , m_Speed(1.0f)
    , m_SyncedSpeed(1.0f)
    , m_StopTime(kStateInfinity)
    , m_FadeOutLength(0.0f)
    , m_FadeTarget(0.0f)
    , m_Flags(0)
    , m_EventFlags(kEventIndexFindAgain)
    , m_EventIndex(-1)
    , m_DirtyMask(0)
    , m_WrapMode(kWrapDefault)
    , m_BlendMode(kBlend)
    , m_FadeSpeed(0.0f)
    , m_SavedWrappedTime(0.0f)
    , m_SavedWeight(0.0f)
    , m_ClipRange(0.0f, 0.0f)
    , m_Clip(nullptr)
    , m_ClipLink(this)
    , m_WrappedTimeChangedByHandler(false)
    , m_Orphaned(false)
{
    gcHandle = 0;
}

AnimationState::~AnimationState()
{
    // The clip's user list holds a node inside this object, so it must be unlinked before the
    // memory goes.
    m_ClipLink.RemoveFromList();
    FreeCurves();
    ReleaseTrackedScriptingObject(this);
}

// Resets the state for a clip. With a null clip, the range and name keep their earlier values.
void AnimationState::Init(const std::string& name, AnimationClip* clip, double globalTime, int wrapMode, bool isClone)
{
    m_EventFlags = isClone ? kIsClone : 0;
    m_Clip = clip;
    m_Flags &= uint8_t(~kHasEvents);
    if (clip != nullptr)
    {
        m_ClipRange = clip->GetRange();
        clip->GetUsers().PushBack(m_ClipLink);
        m_Name = name;
        if (!clip->GetEvents().empty())
            m_Flags |= kHasEvents;
    }

    m_EventIndex = -1;
    m_BlendMode = kBlend;
    SetEventCursor(kEventIndexFindAgain);
    m_Layer = 0;
    m_Time = 0.0;
    m_Weight = 0.0f;
    m_LastGlobalTime = globalTime;
    m_FadeOutLength = 0.0f;
    m_WrappedTime = 0.0f;
    m_Speed = m_SyncedSpeed = 1.0f;
    // Drops enabled, fading and the other playback flags, but keeps curve ownership so that an
    // array already allocated is still freed.
    m_Flags &= uint8_t(kHasEvents | kOwnsCurves);

    // Needs the clip range and speed set above, because it derives the wrapped time and the stop
    // time from them.
    SetWrapMode(wrapMode);
    SetTime(0.0f);
    m_DirtyMask = kRebindDirty | kLayersDirty;
}

// The range is half-open: a time equal to end goes on to the switch, where clamping keeps it at
// end.
float AnimationState::WrapTime(float time, std::pair<float, float> range, int wrapMode)
{
    const float start = range.first;
    const float end = range.second;
    if (start <= time && time < end)
        return time;
    const float length = end - start;
    // Looping over a range too short to wrap has no meaningful result, so such clips clamp
    // instead.
    if ((wrapMode == kWrapLoop || wrapMode == kWrapPingPong) && !IsWrappableLength(length))
        wrapMode = kWrapClampForever;
    switch (wrapMode)
    {
    case kWrapLoop:
        return start + RepeatTime(time - start, length);
    case kWrapOnce:
    case kWrapClampForever:
        return time >= end ? end : start;
    case kWrapPingPong:
        return start + PingPongTime(time - start, length);
    default:
        return time;
    }
}

// Applies the same fallback as WrapTime, so updates and setters agree on short clips while
// m_WrapMode keeps the requested mode.
int AnimationState::EffectiveWrapMode() const
{
    if ((m_WrapMode == kWrapLoop || m_WrapMode == kWrapPingPong) &&
        !IsWrappableLength(m_ClipRange.second - m_ClipRange.first))
        return kWrapClampForever;
    return m_WrapMode;
}

void AnimationState::SetTime(float time)
{
    m_Time = time;
    m_WrappedTime = WrapTime(time);
    // Tells a running UpdateAnimation to keep this time instead of overwriting it with the one it
    // computed before firing events.
    m_WrappedTimeChangedByHandler = true;
    SetEventCursor(kEventIndexFindAgain);
}

void AnimationState::SetWrapMode(int wrapMode)
{
    m_WrapMode = wrapMode;
    m_WrappedTime = WrapTime(float(m_Time));
    UpdateStopTime();
}

void AnimationState::UpdateStopTime()
{
    // Relies on the order of the enumerators: modes above kWrapOnce get a stop time that playback
    // can't reach. The others stop at the end of the range, or at its start when playing
    // backwards.
    if (m_WrapMode > kWrapOnce)
        m_StopTime = m_Speed >= 0.0f ? kStateInfinity : -kStateInfinity;
    else
        m_StopTime = m_Speed >= 0.0f ? m_ClipRange.second : m_ClipRange.first;
}

void AnimationState::SetSpeed(float speed)
{
    if (GetEventCursor() != kEventIndexParked)
    {
        // Events ahead now lie on the other side, so the stored index no longer fits.
        if (Sign(speed) != Sign(m_Speed))
            SetEventCursor(kEventIndexFindAgain);
    }
    else if (speed != 0.0f)
    {
        // A parked cursor sits on the event whose handler set the speed to zero. Restarting steps
        // off that event so that it doesn't fire twice.
        int direction = Sign(speed);
        const float length = m_ClipRange.second - m_ClipRange.first;
        // Odd ping-pong legs run through the clip backwards. With range 0 to 2 and m_Time 3,
        // floor(1.5) = 1 is odd, so a positive speed moves the index down.
        if (m_WrapMode == kWrapPingPong && IsWrappableLength(length) &&
            IsOdd(std::floor((m_Time - m_ClipRange.first) / length)))
            direction = -direction;
        SetEventCursor(kEventIndexValid);
        m_EventIndex += direction > 0 ? 1 : -1;
    }
    m_Speed = m_SyncedSpeed = speed;
    UpdateStopTime();
}

void AnimationState::SetNormalizedSpeed(float speed)
{
    m_Speed = m_SyncedSpeed = speed * GetLength();
}

void AnimationState::SetEnabled(bool enabled)
{
    // Restarting the clock only on the change from disabled to enabled keeps the disabled span out
    // of the next delta, and leaves a running state's delta intact.
    if (enabled && !GetEnabled())
    {
        if (TimeManager* time = GetTimeManagerPtr())
            m_LastGlobalTime = time->GetCurTime();
    }
    if (enabled)
        m_Flags |= kEnabled;
    else
        m_Flags &= uint8_t(~kEnabled);
}

void AnimationState::Stop()
{
    // Must be tested before kEnabled is cleared; stopping a state that is already disabled doesn't
    // mark it for destruction.
    if (GetEnabled() && IsDestroyWhenStopped())
        m_Flags |= kShouldDestroy;
    m_Flags &= uint8_t(~kEnabled);
    SetTime(0.0f);
    m_Flags &= uint8_t(~(kFading | kStopWhenFaded));
}

void AnimationState::SetWeightTarget(float target, float length, bool stopWhenFaded)
{
    // The rate is weight per second: from 0.2 to 1 over 0.4 seconds gives 2. Very short lengths
    // use a fixed factor, which avoids dividing by zero.
    const float candidate = length > 0.001f ? (target - m_Weight) / length : (target - m_Weight) * 1000.0f;
    // Repeating a request for the same target must not slow down a fade already under way.
    const bool keepFaster = IsFading() && std::fabs(m_FadeTarget - target) < 0.0001f &&
                            std::fabs(m_FadeSpeed) > std::fabs(candidate);
    if (!keepFaster)
        m_FadeSpeed = candidate;
    m_FadeTarget = target;
    m_Flags |= kFading;
    if (stopWhenFaded)
        m_Flags |= kStopWhenFaded;
    else
        m_Flags &= uint8_t(~kStopWhenFaded);
    m_Flags &= uint8_t(~kAutoFadeStarted);
    // At a near-zero rate the fade might never pass its target. This rate overshoots on the next
    // positive delta, and UpdateFading then snaps the weight to the target.
    if (std::fabs(m_FadeSpeed) < 0.0001f)
        m_FadeSpeed = 1000.0f;
}

void AnimationState::SetWeightImmediate(float weight, bool stopWhenFaded)
{
    m_Weight = weight;
    m_Flags &= uint8_t(~(kFading | kAutoFadeStarted));
    if (stopWhenFaded)
        m_Flags |= kStopWhenFaded;
    else
        m_Flags &= uint8_t(~kStopWhenFaded);
}

// Returns true only when a fade has just ended and stopped the state. A handler may change m_Time
// during the call.
bool AnimationState::UpdateAnimation(double globalTime, Animation* owner)
{
    const float delta = float(globalTime - m_LastGlobalTime);
    m_LastGlobalTime = globalTime;

    // Speed scales the play time only; the fade below uses the unscaled delta.
    const float step = delta * m_SyncedSpeed;
    if (step != 0.0f)
    {
        const double oldTime = m_Time;
        const float oldWrappedTime = m_WrappedTime;
        const double newTime = m_Time + double(step);
        m_Time = newTime;
        // Stepping from the old wrapped time avoids converting the ever-growing m_Time to float;
        // the loop case refolds it, in double, only when the range is left.
        float wrapped = oldWrappedTime + step;
        const float start = m_ClipRange.first;
        const float end = m_ClipRange.second;
        switch (EffectiveWrapMode())
        {
        case kWrapLoop:
            if (wrapped >= end || wrapped < start)
                wrapped = float(double(start) + RepeatDouble(newTime - double(start), double(end) - double(start)));
            break;
        case kWrapOnce:
        case kWrapClampForever:
            wrapped = newTime < double(start) ? start : (newTime > double(end) ? end : float(newTime));
            break;
        case kWrapDefault:
            break;
        case kWrapPingPong:
            wrapped = float(double(start) + PingPongDouble(newTime - double(start), double(end) - double(start)));
            break;
        default:
            LogMessageString("Unknown wrapMode", 0, "Runtime/Animation/AnimationState", 516, kLogModeError, 0, 0);
            break;
        }

        // Cleared here so that only changes made by handlers during this step count.
        m_WrappedTimeChangedByHandler = false;
        if ((m_Flags & kHasEvents) != 0 && m_Clip != nullptr && owner != nullptr)
            FireStepEvents(oldTime, oldWrappedTime, step, newTime, wrapped, *owner);
        if (!m_WrappedTimeChangedByHandler)
            m_WrappedTime = wrapped;
        m_WrappedTimeChangedByHandler = false;
    }
    return UpdateFading(delta);
}

// Splits the step where it crosses a range boundary and fires each part separately. While handlers
// run, m_Time is already the new time but m_WrappedTime is still the old one. Each offset lets
// FireEvents turn an event's clip time back into play time.
void AnimationState::FireStepEvents(double oldTime, float oldWrappedTime, float step, double newTime,
                                    float newWrappedTime, Animation& owner)
{
    const float s = m_ClipRange.first;
    const float e = m_ClipRange.second;
    const float l = e - s;
    const bool forward = m_SyncedSpeed >= 0.0f;
    const float reached = oldWrappedTime + step;
    const double wn = newWrappedTime;

    switch (EffectiveWrapMode())
    {
    case kWrapLoop:
        if (reached >= e)
        {
            // Play time at which the cycle being left began. With range 0 to 2 and newTime 4.5, wn
            // is 0.5 and c = 4.5 - 0.5 - 2 = 2, so an event at 1.5 belongs to play time 3.5.
            const double c = newTime - (wn - s) - l;
            // A false result means a handler redirected playback, so the rest of the step must not
            // fire.
            if (FireEvents(e, forward, owner, s, c, false))
            {
                // The new cycle starts from its first event; this relies on events being sorted by
                // time.
                m_EventIndex = 0;
                SetEventCursor(kEventIndexValid);
                FireEvents(newWrappedTime, forward, owner, s, c + l, false);
            }
        }
        else if (reached < s)
        {
            // Backwards, with range 0 to 2 and newTime -0.5, wn is 1.5 and c = 0, the start of the
            // cycle being left.
            const double c = newTime + (e - wn);
            if (FireEvents(s, forward, owner, s, c, false))
            {
                m_EventIndex = int(m_Clip->GetEvents().size()) - 1;
                SetEventCursor(kEventIndexValid);
                FireEvents(newWrappedTime, forward, owner, s, c - l, false);
            }
        }
        else
        {
            FireEvents(reached, forward, owner, s, newTime - (wn - s), false);
        }
        break;
    case kWrapOnce:
    case kWrapClampForever:
        // Base and offset are equal, so play time and clip time are the same here.
        FireEvents(float(newTime), forward, owner, s, s, false);
        break;
    case kWrapPingPong:
    {
        // Legs are numbered from the range start; different numbers before and after the step mean
        // that playback turned round.
        const double k0 = std::floor((oldTime - s) / l);
        const double k1 = std::floor((newTime - s) / l);
        const bool travelForward = IsOdd(k1) ? !forward : forward;
        if (k0 == k1)
        {
            FireEvents(newWrappedTime, travelForward, owner, s, newTime - (wn - s), false);
        }
        else if (travelForward)
        {
            // Turned at the start.
            const double c = forward ? newTime - (wn - s) : newTime + (wn - s);
            // Fires the way down to the start, where c is the moment of the turn: with range 0 to
            // 2 and newTime 4.5, c = 4, and an event at 0.3 on the way down belongs to 4 - 0.3 =
            // 3.7.
            if (FireEvents(s, false, owner, s, c, forward))
            {
                const AnimationClip::Events& events = m_Clip->GetEvents();
                // An event exactly at the start has fired on the way down, so the way up begins
                // after it.
                m_EventIndex = !events.empty() && events.front().time == s ? 1 : 0;
                SetEventCursor(kEventIndexValid);
                FireEvents(newWrappedTime, true, owner, e, c, !forward);
            }
        }
        else
        {
            // Turned at the end.
            const double c = forward ? newTime - (e - wn) : newTime + (e - wn);
            if (FireEvents(e, true, owner, e, c, !forward))
            {
                const AnimationClip::Events& events = m_Clip->GetEvents();
                const int count = int(events.size());
                // Likewise, an event exactly at the end has already fired, so the way back begins
                // one before it.
                m_EventIndex = count > 0 && events.back().time == e ? count - 2 : count - 1;
                SetEventCursor(kEventIndexValid);
                FireEvents(newWrappedTime, false, owner, s, c, forward);
            }
        }
        break;
    }
    default:
        FireEvents(reached, forward, owner, s, s, false);
        break;
    }
}

// Fires events from the cursor up to and including limit. Returns false when the caller must
// abandon the step because a handler moved, reversed or detached the state; having no clip or no
// events ahead still returns true.
bool AnimationState::FireEvents(float limit, bool forward, Animation& owner, float base, double offset, bool reverse)
{
    if (m_Orphaned)
        return false;
    if (m_Clip == nullptr)
        return true;
    const float startWrappedTime = m_WrappedTime;
    if (GetEventCursor() == kEventIndexFindAgain)
    {
        const AnimationClip::Events& events = m_Clip->GetEvents();
        const int count = int(events.size());
        int found = -1;
        if (forward)
        {
            // The comparison is inclusive, so an event exactly at the starting time fires.
            for (int i = 0; i < count && found == -1; ++i)
                if (events[i].time >= startWrappedTime)
                    found = i;
        }
        else
        {
            for (int i = count - 1; i >= 0 && found == -1; --i)
                if (events[i].time <= startWrappedTime)
                    found = i;
        }
        if (found != -1)
        {
            m_EventIndex = found;
            SetEventCursor(kEventIndexValid);
        }
        else
        {
            // Remembering the failed search saves repeating it on each step.
            SetEventCursor(kEventIndexNoneAhead);
        }
    }
    // Nothing lies ahead until the time or the direction changes.
    if (GetEventCursor() != kEventIndexValid)
        return true;

    const int speedSign = Sign(m_SyncedSpeed);
    while (m_Clip != nullptr && m_EventIndex >= 0 && m_EventIndex < int(m_Clip->GetEvents().size()))
    {
        // A copy: the handler may add events to the clip or clear them.
        const AnimationEvent event = m_Clip->GetEvents()[size_t(m_EventIndex)];
        // The index stays on this event, so the next step resumes here without a search.
        if (forward ? event.time > limit : event.time < limit)
            return true;
        FireAnimationEvent(event, *this, owner);
        // The handler may have orphaned the state or caused OnClipChanged to clear its clip, so
        // both are checked before going on.
        if (m_Orphaned || m_Clip == nullptr)
            return false;
        if (GetEventCursor() == kEventIndexFindAgain)
        {
            // The cursor was reset without a reversal, or the time was moved: the handler's
            // position stands and the next step searches from there.
            if (Sign(m_SyncedSpeed) == speedSign || m_WrappedTime != startWrappedTime)
                return false;
            // The handler reversed the direction and left the time alone.
            m_WrappedTime = event.time;
            m_WrappedTimeChangedByHandler = true;
            const double along = double(event.time) - double(base);
            // Offset is the play time that matches base; reverse is for legs where clip time falls
            // as play time rises. With base 0, offset 4 and an event at 0.3, that gives 4.3, or
            // 3.7 in reverse.
            m_Time = reverse ? offset - along : offset + along;
            if (m_SyncedSpeed == 0.0f)
            {
                SetEventCursor(kEventIndexParked);
                return false;
            }
            SetEventCursor(kEventIndexValid);
            // Moves to the neighbour on the other side, so the event that caused the reversal
            // doesn't fire again at once.
            m_EventIndex += forward ? -1 : 1;
            return false;
        }
        m_EventIndex += forward ? 1 : -1;
    }
    return true;
}

bool AnimationState::UpdateFading(float delta)
{
    // Starts fading out before the stop time: with an end of 3 and a fade length of 0.5, once
    // m_Time passes 2.5.
    if ((m_Flags & kAutoFadeStarted) == 0 && (m_WrapMode == kWrapDefault || m_WrapMode == kWrapOnce) &&
        ((m_Speed >= 0.0f && m_Time > double(m_StopTime - m_FadeOutLength)) ||
         (m_Speed < 0.0f && m_Time < double(m_StopTime + m_FadeOutLength))))
    {
        SetWeightTarget(0.0f, m_FadeOutLength, true);
        // Must follow SetWeightTarget, which clears this flag; otherwise the fade would be
        // requested again on the next update.
        m_Flags |= kAutoFadeStarted;
    }
    if (!IsFading())
        return false;

    m_Weight += delta * m_FadeSpeed;
    const bool ended = m_FadeSpeed > 0.0f ? m_Weight > m_FadeTarget : m_Weight < m_FadeTarget;
    if (!ended)
        return false;

    // Removes the overshoot, so the weight ends exactly on its target.
    m_Weight = m_FadeTarget;
    m_Flags &= uint8_t(~(kFading | kAutoFadeStarted));
    if ((m_Flags & kStopWhenFaded) != 0)
    {
        // Has to be saved before Stop, which rewinds the time to zero.
        m_SavedWrappedTime = m_WrappedTime;
        Stop();
        return true;
    }
    return false;
}

// Brings back the pose time saved at the fade's end, with a tiny non-zero weight, and enables the
// state. Each call needs a matching RestoreAfterFinalSample, because the times are swapped rather
// than copied.
void AnimationState::PrepareFinalSample()
{
    std::swap(m_SavedWrappedTime, m_WrappedTime);
    m_SavedWeight = m_Weight;
    m_Weight = 0.0001001f;
    m_Flags |= kEnabled;
}

void AnimationState::RestoreAfterFinalSample()
{
    std::swap(m_SavedWrappedTime, m_WrappedTime);
    m_Weight = m_SavedWeight;
    // Returns the state to disabled, as Stop left it.
    m_Flags &= uint8_t(~kEnabled);
}

void AnimationState::AddMixingTransform(Transform& transform, bool recursive)
{
    m_MixingTransforms.insert(std::make_pair(transform.GetInstanceID(), recursive));
    m_DirtyMask |= kRebindDirty;
}

void AnimationState::RemoveMixingTransform(Transform& transform)
{
    if (m_MixingTransforms.erase(transform.GetInstanceID()) == 0)
    {
        LogMessageString(FormatString("RemoveMixingTransform couldn't find transform '%s' in a list of mixing "
                                      "transforms. You can only remove transforms that have been added through "
                                      "AddMixingTransform",
                                      transform.GetName()),
                         0, "Runtime/Animation/AnimationState", 737, kLogModeError, 0, 0);
    }
    m_DirtyMask |= kRebindDirty;
}

// An empty list means no restriction. Otherwise the transform must be listed itself, with either
// flag, or have an ancestor listed as recursive; a non-recursive ancestor doesn't end the walk.
bool AnimationState::ShouldMixTransform(Transform& transform) const
{
    if (m_MixingTransforms.empty())
        return true;
    if (m_MixingTransforms.count(transform.GetInstanceID()) != 0)
        return true;
    for (Transform* ancestor = transform.GetParent(); ancestor != nullptr; ancestor = ancestor->GetParent())
    {
        MixingTransforms::const_iterator found = m_MixingTransforms.find(ancestor->GetInstanceID());
        if (found != m_MixingTransforms.end() && found->second)
            return true;
    }
    return false;
}

// Slots start out null, and one extra is added: a count of 3 gives 4, and zero or a negative count
// gives 1.
void AnimationState::AllocateCurves(int count)
{
    FreeCurves();
    m_Curves = new void*[size_t(count > 0 ? count : 0) + 1]();
    m_Flags |= kOwnsCurves;
}

void AnimationState::FreeCurves()
{
    // Only the owner deletes the array; a borrower just drops its pointer. The objects that the
    // slots point to are not deleted here.
    if ((m_Flags & kOwnsCurves) != 0)
        delete[] m_Curves;
    m_Curves = nullptr;
    m_Flags &= uint8_t(~kOwnsCurves);
}

// Borrows the array without taking ownership, so the other state must keep it alive for as long as
// this one uses it.
void AnimationState::ShareCurvesWith(const AnimationState& other)
{
    FreeCurves();
    m_Curves = other.m_Curves;
}

// Requires a clip. The play position is left alone even if the range has changed.
void AnimationState::RefreshFromClip()
{
    m_ClipRange = m_Clip->GetRange();
    if (m_Clip->GetEvents().empty())
        m_Flags &= uint8_t(~kHasEvents);
    else
        m_Flags |= kHasEvents;
    UpdateStopTime();
}

// A null clip means that the users must let go of it; otherwise they reread its range and events.
void AnimationState::OnClipChanged(AnimationClip* clip, IntrusiveList& users)
{
    for (IntrusiveListNode* node = users.First(); node != users.End(); node = node->GetNext())
    {
        AnimationState& state = *static_cast<ListNode<AnimationState>*>(node)->GetData();
        if (clip != nullptr)
        {
            state.RefreshFromClip();
            // The event vector may have changed under the index.
            state.SetEventCursor(kEventIndexFindAgain);
        }
        else
        {
            state.m_Clip = nullptr;
            state.m_Flags &= uint8_t(~kHasEvents);
        }
        state.m_DirtyMask |= kRebindDirty;
    }
    // Done after the loop, which needs the links to walk the list.
    if (clip == nullptr)
        users.Clear();
}
