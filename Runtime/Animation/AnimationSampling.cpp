// Blending and sampling of an Animation's states onto the bound properties,
// and the one-off sampling of a clip onto a game object.
#include <algorithm>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationLayerWeights.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// These names are part of the identity and the hash of the transform curves, so ForEachClipCurve
// must pass the same one to both.
const char kRotationAttribute[] = "m_LocalRotation";
const char kPositionAttribute[] = "m_LocalPosition";
const char kScaleAttribute[] = "m_LocalScale";

inline float Clamp01(float value)
{
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

// The renderer's own instance of the slot's material; null when the index
// is no longer below the renderer's material count.
Zorva::Material* AnimatedRendererMaterialAt(const AnimatedMaterialSlot& slot)
{
    if (slot.renderer == nullptr || slot.materialIndex < 0 || slot.materialIndex >= slot.renderer->GetMaterialCount())
        return nullptr;
    return slot.renderer->GetInstantiatedMaterial(slot.materialIndex, true);
}

// One float curve drives one number of the material. The kind word packs the kind, the property
// and, for colours and texture scale-offset, the component; a word of another kind writes nothing.
void SetMaterialValue(Zorva::Material& material, uint32_t kindWord, float value)
{
    const int property = MaterialPropertyOf(kindWord);
    switch (BindingKindOf(kindWord))
    {
    case kBindMaterialFloat:
        material.SetFloat(property, value);
        break;
    case kBindMaterialColor:
        material.SetColorComponent(property, MaterialComponentOf(kindWord), value);
        break;
    case kBindMaterialTextureRotation:
        material.SetTextureRotation(property, value);
        break;
    case kBindMaterialTextureScaleOffset:
        material.SetTextureScaleOffsetComponent(property, MaterialComponentOf(kindWord), value);
        break;
    default:
        break;
    }
}

// Turns a blended number into a flag, with a dead zone of 0.001 either side of 0. A true curve at
// weight 0.3 over a false one at 0.7 blends to 0.3 and so reads as true.
inline uint8_t BoolOf(float value)
{
    return value > 0.001f || value < -0.001f ? 1 : 0;
}

// Each component whose fields were written hears it once per run of its
// bindings. Its post-load may destroy components (the animation itself, or
// another bound one): the caller stops writing when it is told so.
class PostLoadNotifier
{
public:
    // The post-load call is put off until another owner is written or Flush runs. Writes to owners
    // A, A, B, A followed by a Flush make three calls: A, B, A.
    void Wrote(Object* owner)
    {
        if (owner == m_Pending)
            return;
        Flush();
        m_Pending = owner;
    }
    void Flush()
    {
        if (m_Pending != nullptr)
            m_Pending->PostLoad(0);
        // The call may have destroyed the object, so the pointer is dropped without being used
        // again.
        m_Pending = nullptr;
    }

    // WriteBlend reads this before calling Wrote, to learn whether that call will run a post-load.
    Object* Pending() const { return m_Pending; }

private:
    Object* m_Pending = nullptr;
};

// One property's blend: the sum of weighted samples, rotations kept in one
// hemisphere.
struct BlendAccumulator
{
    int kind;
    float value = 0.0f;
    Vector3f vector = Vector3f(0, 0, 0);
    Quaternionf rotation = Quaternionf(0, 0, 0, 0);

    explicit BlendAccumulator(int k) : kind(k) {}
    // The curve comes untyped, so the kind given to the constructor must match its real type.
    // Float, bool and material bindings all take the default branch and sum into value.
    void Add(void* curve, float time, float weight)
    {
        switch (kind)
        {
        case kBindTransformRotation:
        {
            const Quaternionf q = static_cast<AnimationCurveQuat*>(curve)->EvaluateClamp(time);
            // q and -q are the same rotation, but adding them would cancel. With rotation at (0,
            // 0, 0, 0.5) and q at (0, 0, 0, -1) weighing 0.5, the dot product is -0.5, q is
            // flipped and the sum becomes (0, 0, 0, 1). The first sample meets a zero sum, so its
            // dot is 0 and it keeps its sign.
            const float sign = Dot(rotation, q) < 0.0f ? -1.0f : 1.0f;
            rotation = rotation + q * (sign * weight);
            break;
        }
        case kBindTransformPosition:
        case kBindTransformScale:
            vector = vector + static_cast<AnimationCurveVec3*>(curve)->EvaluateClamp(time) * weight;
            break;
        default:
            value += static_cast<AnimationCurve*>(curve)->EvaluateClamp(time) * weight;
            break;
        }
    }
};

// Writes one blended value; false when the write ran a post-load call.
bool WriteBlend(const BoundCurve& binding, const BlendAccumulator& blend,
                const std::vector<AnimatedMaterialSlot>& materials, PostLoadNotifier& notifier)
{
    switch (BindingKindOf(binding.kindWord))
    {
    case kBindTransformRotation:
        *static_cast<Quaternionf*>(binding.target) = QuaternionNormalizeSafe(blend.rotation);
        break;
    case kBindTransformPosition:
        *static_cast<Vector3f*>(binding.target) = blend.vector;
        break;
    case kBindTransformScale:
        *static_cast<Vector3f*>(binding.target) = blend.vector;
        // The transform keeps a classification of its scale, which a direct write to the field
        // leaves out of date.
        static_cast<Transform*>(binding.targetObject)->RecalculateScaleKind();
        break;
    case kBindFloat:
    case kBindBool:
    {
        Object* owner = binding.targetObject;
        if (BindingKindOf(binding.kindWord) == kBindFloat)
            *static_cast<float*>(binding.target) = blend.value;
        else
            *static_cast<uint8_t*>(binding.target) = BoolOf(blend.value);
        // Worked out before Wrote, which replaces the pending owner. The first owner of a pass, or
        // the same one again, runs nothing, so the caller can skip its validity check.
        const bool flushes = notifier.Pending() != nullptr && notifier.Pending() != owner;
        notifier.Wrote(owner);
        return !flushes;
    }
    default:
    {
        // For material kinds the target is no address but an index into the slot list. The cast to
        // size_t turns a negative index into a huge one, which the bounds test refuses.
        const size_t slot = size_t(reinterpret_cast<intptr_t>(binding.target));
        if (slot < materials.size())
            if (Zorva::Material* material = AnimatedRendererMaterialAt(materials[slot]))
                SetMaterialValue(*material, binding.kindWord, blend.value);
        break;
    }
    }
    return true;
}

// Scratch floats per state: on the stack below 2000 bytes.
class WeightScratch
{
public:
    // m_Data may point into the object itself, so a copy would still use the source's array.
    explicit WeightScratch(size_t count)
    {
        if (count * sizeof(float) < 2000)
            m_Data = m_Local;
        else
        {
            m_Heap.resize(count);
            m_Data = m_Heap.data();
        }
    }
    float* Get() { return m_Data; }

private:
    float m_Local[2000 / sizeof(float)];
    std::vector<float> m_Heap;
    float* m_Data;
};

Object* ResolveScript(const MonoScriptPPtr& script)
{
    return PPtr<Object>::FromInstanceID(script.GetInstanceID()).Dereference();
}

template<class Record>
uint32_t CachedHash(Record& record, const char* attribute, int classID)
{
    // A hash of 0 stands for not yet computed. The result is kept in the clip's record, so code
    // that changes a record's path, attribute or class must set it back to 0.
    if (record.hash == 0)
        record.hash = CurveIDHash(record.path.c_str(), attribute, classID);
    return record.hash;
}

// Calls f(curve identity, curve pointer, key count) for every curve of the
// clip: rotation, position, scale, then float curves.
template<class F>
void ForEachClipCurve(AnimationClip& clip, F f)
{
    // RebuildBindings numbers new identities in the order they arrive here, so this order also
    // decides the order of the bindings.
    for (QuaternionCurve& record : clip.GetRotationCurves())
        f(CurveID(record.path.c_str(), ClassID(Transform), kRotationAttribute, nullptr,
                  CachedHash(record, kRotationAttribute, ClassID(Transform))),
          static_cast<void*>(&record.curve), record.curve.GetKeyCount());
    for (Vector3Curve& record : clip.GetPositionCurves())
        f(CurveID(record.path.c_str(), ClassID(Transform), kPositionAttribute, nullptr,
                  CachedHash(record, kPositionAttribute, ClassID(Transform))),
          static_cast<void*>(&record.curve), record.curve.GetKeyCount());
    for (Vector3Curve& record : clip.GetScaleCurves())
        f(CurveID(record.path.c_str(), ClassID(Transform), kScaleAttribute, nullptr,
                  CachedHash(record, kScaleAttribute, ClassID(Transform))),
          static_cast<void*>(&record.curve), record.curve.GetKeyCount());
    for (FloatCurve& record : clip.GetFloatCurves())
        f(CurveID(record.path.c_str(), record.classID, record.attribute.c_str(), ResolveScript(record.script),
                  CachedHash(record, record.attribute.c_str(), record.classID)),
          static_cast<void*>(&record.curve), record.curve.GetKeyCount());
}

// For these kinds the binding's targetObject is a Transform and may be cast to one.
bool IsTransformKind(int kind)
{
    return kind == kBindTransformRotation || kind == kBindTransformPosition || kind == kBindTransformScale;
}
} // namespace

// ---------------------------------------------------------------- bindings

void Animation::OnBoundComponentDestroyed(Object*, void* receiver)
{
    // The receiver is the animation that RebuildBindings passed to AddReceiver.
    static_cast<Animation*>(receiver)->ClearBindings();
}

// Drops every pointer into bound components and marks the animation for a rebuild, which the next
// SampleAndApply does. The states' curve tables stay as they are until RebuildBindings frees them.
void Animation::ClearBindings()
{
    if (m_HasNotifications)
    {
        if (NotificationManager* notifications = GetNotificationManagerPtr())
            notifications->RemoveReceiver(kOnDestroyedComponent, this);
        m_HasNotifications = false;
    }
    m_BoundCurves.clear();
    m_AnimatedMaterials.clear();
    m_TopmostBoundTransforms.clear();
    m_ActiveStateCount = 0;
    m_DirtyMask |= AnimationState::kRebindDirty;
    // BlendActiveStates and BlendAllStates copy this number before their loops and hand it to
    // BindingsStillValid, so a clear in the middle of a pass can be noticed.
    ++m_BindingsVersion;
}

// Walks the clips twice. The first walk gives each distinct curve identity an index, and the
// binder turns these into m_BoundCurves; the second fills each state's table, where entry i is
// that state's curve for binding i.
void Animation::RebuildBindings()
{
    CurveIDMap ids;
    ids.resize(1024);
    if (m_HasNotifications)
    {
        if (NotificationManager* notifications = GetNotificationManagerPtr())
            notifications->RemoveReceiver(kOnDestroyedComponent, this);
        m_HasNotifications = false;
    }
    m_AnimatedMaterials.clear();
    ++m_BindingsVersion;

    Transform* root = QueryComponent<Transform>();
    if (root != nullptr)
    {
        for (AnimationState* state : m_AnimationStates)
        {
            AnimationClip* clip = state->GetClip();
            if (clip == nullptr)
                continue;
            ForEachClipCurve(*clip, [&](const CurveID& id, void*, int) {
                // Clips that animate the same property share one index, which is what lets their
                // states blend on it.
                if (ids.find(id) == ids.end())
                {
                    // The size is read before ids[id] inserts the entry, so indices run from 0
                    // without gaps.
                    const int index = int(ids.size());
                    ids[id] = index;
                }
            });
        }
        GetAnimationBinder().BindCurves(ids, *root, m_BoundCurves, m_AnimatedMaterials, m_TopmostBoundTransforms,
                                        m_AffectedPropertyMask);
    }
    else
    {
        m_BoundCurves.clear();
        m_TopmostBoundTransforms.clear();
        m_AffectedPropertyMask = 0;
    }

    // The destruction of any bound component drops the bindings.
    if (NotificationManager* notifications = GetNotificationManagerPtr())
    {
        Object* previous = nullptr;
        for (const BoundCurve& binding : m_BoundCurves)
        {
            // Skips only repeats that follow one another; bindings of one component usually need a
            // single receiver this way.
            if (binding.targetObject == nullptr || binding.targetObject == previous)
                continue;
            notifications->AddReceiver(kOnDestroyedComponent, &Animation::OnBoundComponentDestroyed, this,
                                       binding.targetObject);
            previous = binding.targetObject;
            m_HasNotifications = true;
        }
    }

    const int count = int(m_BoundCurves.size());
    for (AnimationState* state : m_AnimationStates)
    {
        state->FreeCurves();
        state->AllocateCurves(count);
        AnimationClip* clip = state->GetClip();
        if (clip == nullptr)
            continue;
        ForEachClipCurve(*clip, [&](const CurveID& id, void* curve, int keyCount) {
            // A curve of fewer than two keys is never put in a table, although its identity was
            // numbered above. Its binding may then have no state at all, and the blend passes
            // leave such a property alone.
            if (keyCount <= 1)
                return;
            CurveIDMap::const_iterator found = ids.find(id);
            if (found == ids.end())
                return;
            const BoundCurve& binding = m_BoundCurves[size_t(found->second)];
            // The kind is tested first, since only transform kinds allow the cast. A transform the
            // state does not mix gets no curve, so the state has no part in that binding.
            if (IsTransformKind(BindingKindOf(binding.kindWord)) &&
                !state->ShouldMixTransform(*static_cast<Transform*>(binding.targetObject)))
                return;
            state->SetCurve(found->second, curve);
        });
    }
    // Makes BuildActiveStateList work out the state masks of the new bindings; with the old count
    // it could find the same states and return early.
    m_ActiveStateCount = 0;
    m_DirtyMask &= ~AnimationState::kRebindDirty;
}

// ---------------------------------------------------------------- sampling

void Animation::SampleAndApply()
{
    // Rebuilding comes first because the blend below indexes the states' tables by binding.
    if ((m_DirtyMask & AnimationState::kRebindDirty) != 0)
        RebuildBindings();
    // A step that is walking the states sorts them when it is done.
    if ((m_DirtyMask & AnimationState::kLayersDirty) != 0 && m_WalkingStates == 0)
    {
        // CalculateLayerWeights starts a new group wherever the layer changes, so states of one
        // layer must be neighbours.
        SortStates();
        m_DirtyMask &= ~AnimationState::kLayersDirty;
        // Sorting moves states to other bit positions, so the masks have to be built again.
        m_ActiveStateCount = 0;
    }
    if (m_BoundCurves.empty())
        return;
    const ObjectSurvivalCheck alive(*this);
    EnterStep();
    ++m_SamplingDepth;
    bool blended = true;
    // False means more states than the active array holds, and the slower pass takes over. With no
    // active state nothing is blended, yet blended stays true so that additive states still run.
    if (!BuildActiveStateList())
        blended = BlendAllStates(alive);
    else if (m_ActiveStateCount > 0)
        blended = BlendActiveStates(alive);
    if (!alive())
    {
        LeaveStep();
        return;
    }
    if (blended)
    {
        // Skipped when the bindings were dropped during the blend. Additive offsets go on before
        // the notification, so the transforms announce their final values.
        BlendAdditiveStates();
        NotifyTransformsChanged();
    }
    --m_SamplingDepth;
    SweepDestroyedStates();
    LeaveStep();
}

// Collects the enabled blending states that carry weight and gives each binding a mask of those
// with a curve for it. Returns false, leaving the former list in place, when they exceed
// kMaxActiveStates.
bool Animation::BuildActiveStateList()
{
    AnimationState* collected[kMaxActiveStates];
    int count = 0;
    for (AnimationState* state : m_AnimationStates)
    {
        // Written as a negated comparison so that a NaN weight is left out too.
        if (state->GetClip() == nullptr || !state->GetEnabled() || !(state->GetWeight() > 0.0001f) ||
            state->GetBlendMode() != AnimationState::kBlend)
            continue;
        if (count == kMaxActiveStates)
            return false;
        collected[count++] = state;
    }
    // The same states in the same order keep their masks, which saves the walk over the bindings
    // on most steps of an unchanged mix.
    if (count == m_ActiveStateCount && std::equal(collected, collected + count, m_ActiveStates))
        return true;
    std::copy(collected, collected + count, m_ActiveStates);
    m_ActiveStateCount = count;
    for (size_t b = 0; b < m_BoundCurves.size(); ++b)
    {
        uint32_t mask = 0;
        // Bit j stands for m_ActiveStates[j]: curves in states 0 and 2 give mask 5. The mask has
        // 32 bits, so kMaxActiveStates must not exceed 32.
        for (int j = 0; j < count; ++j)
            if (m_ActiveStates[j]->GetCurve(int(b)) != nullptr)
                mask |= 1u << j;
        m_BoundCurves[b].stateMask = mask;
    }
    return true;
}

bool Animation::BlendActiveStates(const ObjectSurvivalCheck& alive)
{
    float weights[kMaxActiveStates];
    // Each active state's curve table and time, read once.
    void** tables[kMaxActiveStates];
    float times[kMaxActiveStates];
    for (int j = 0; j < m_ActiveStateCount; ++j)
    {
        tables[j] = m_ActiveStates[j]->GetCurves();
        times[j] = m_ActiveStates[j]->GetWrappedTime();
    }
    uint32_t weightsMask = 0;
    PostLoadNotifier notifier;
    const uint32_t version = m_BindingsVersion;
    const size_t count = m_BoundCurves.size();
    for (size_t b = 0; b < count; ++b)
    {
        const BoundCurve& binding = m_BoundCurves[b];
        const uint32_t mask = binding.stateMask;
        if (mask == 0)
            continue;
        // Neighbouring bindings often have the same states, so the weights are computed again only
        // when the mask changes. weightsMask starts at 0 and empty masks were skipped above, so
        // the first binding always computes them.
        if (mask != weightsMask)
        {
            CalculateLayerWeightsForMask(m_ActiveStates, m_ActiveStateCount, mask, weights);
            weightsMask = mask;
        }
        const int kind = BindingKindOf(binding.kindWord);
        // The transform kinds, most of any rig, are blended and written here.
        if (kind == kBindTransformRotation)
        {
            Quaternionf r(0, 0, 0, 0);
            // Visits the set bits from the lowest: mask 5 gives j = 0, then clearing that bit
            // leaves 4 and j = 2.
            for (uint32_t bits = mask; bits != 0; bits &= bits - 1)
            {
                const int j = __builtin_ctz(bits);
                const Quaternionf q = static_cast<AnimationCurveQuat*>(tables[j][b])->EvaluateClamp(times[j]);
                // The same sign rule as in BlendAccumulator::Add; the two must stay alike, or a
                // rotation would change with the number of active states.
                r = r + q * ((Dot(r, q) < 0.0f ? -1.0f : 1.0f) * weights[j]);
            }
            *static_cast<Quaternionf*>(binding.target) = QuaternionNormalizeSafe(r);
            continue;
        }
        if (kind == kBindTransformPosition)
        {
            Vector3f v(0, 0, 0);
            for (uint32_t bits = mask; bits != 0; bits &= bits - 1)
            {
                const int j = __builtin_ctz(bits);
                v = v + static_cast<AnimationCurveVec3*>(tables[j][b])->EvaluateClamp(times[j]) * weights[j];
            }
            *static_cast<Vector3f*>(binding.target) = v;
            continue;
        }
        BlendAccumulator blend(kind);
        for (uint32_t bits = mask; bits != 0; bits &= bits - 1)
        {
            const int j = __builtin_ctz(bits);
            blend.Add(tables[j][b], times[j], weights[j]);
        }
        // Validity is checked only after a post-load call has run. If the bindings survived it,
        // the loop goes on with the next one.
        if (!WriteBlend(binding, blend, m_AnimatedMaterials, notifier) && !BindingsStillValid(*this, alive, version))
            return false;
    }
    // The last owner written still waits for its call, which can drop the bindings like any other,
    // so they are checked once more.
    notifier.Flush();
    return BindingsStillValid(*this, alive, version);
}

// The pass for any number of states. It uses no masks and computes the weights afresh for each
// binding.
bool Animation::BlendAllStates(const ObjectSurvivalCheck& alive)
{
    const int count = int(m_AnimationStates.size());
    WeightScratch scratch{ size_t(count) };
    float* weights = scratch.Get();
    PostLoadNotifier notifier;
    const uint32_t version = m_BindingsVersion;
    for (size_t b = 0; b < m_BoundCurves.size(); ++b)
    {
        const BoundCurve& binding = m_BoundCurves[b];
        CalculateLayerWeightsForCurve(m_AnimationStates.data(), count, int(b), weights);
        BlendAccumulator blend(BindingKindOf(binding.kindWord));
        bool contributed = false;
        for (int j = 0; j < count; ++j)
        {
            // States that take no part have weight 0, so those that get past this test have a
            // curve. A share of 0.0001 or less is dropped as well.
            if (!(weights[j] > 0.0001f))
                continue;
            const AnimationState& state = *m_AnimationStates[size_t(j)];
            blend.Add(state.GetCurve(int(b)), state.GetWrappedTime(), weights[j]);
            contributed = true;
        }
        // Without a contributing state the accumulator is still zero, and writing it would wipe a
        // property that nothing animates at present.
        if (contributed && !WriteBlend(binding, blend, m_AnimatedMaterials, notifier) &&
            !BindingsStillValid(*this, alive, version))
            return false;
    }
    notifier.Flush();
    return BindingsStillValid(*this, alive, version);
}

// Adds each additive state's change since its first key on top of what the targets hold, so it has
// to follow the blend pass. Only rotations, positions and scales are affected; float, bool and
// material bindings are passed over.
void Animation::BlendAdditiveStates()
{
    AnimationState* additive[kMaxActiveStates];
    std::vector<AnimationState*> more;
    int count = 0;
    for (AnimationState* state : m_AnimationStates)
    {
        if (state->GetClip() == nullptr || !state->GetEnabled() || !(state->GetWeight() > 0.0001f) ||
            state->GetBlendMode() != AnimationState::kAdditive)
            continue;
        if (count < kMaxActiveStates)
            additive[count] = state;
        else
        {
            // On the first state too many, the full array is copied over, so the vector holds all
            // of them in list order.
            if (more.empty())
                more.assign(additive, additive + kMaxActiveStates);
            more.push_back(state);
        }
        ++count;
    }
    if (count == 0)
        return;
    AnimationState* const* states = more.empty() ? additive : more.data();

    for (size_t b = 0; b < m_BoundCurves.size(); ++b)
    {
        const BoundCurve& binding = m_BoundCurves[b];
        const int kind = BindingKindOf(binding.kindWord);
        if (kind == kBindTransformRotation)
        {
            Quaternionf r = *static_cast<Quaternionf*>(binding.target);
            bool contributed = false;
            for (int j = 0; j < count; ++j)
            {
                AnimationCurveQuat* curve = static_cast<AnimationCurveQuat*>(states[j]->GetCurve(int(b)));
                if (curve == nullptr)
                    continue;
                // Key 0 exists because RebuildBindings puts only curves of two keys or more in the
                // tables.
                const Quaternionf reference = curve->GetKey(0).value;
                const Quaternionf q = curve->EvaluateClamp(states[j]->GetWrappedTime());
                // The turn from the first key to the sample: 10 degrees at the key and 50 now,
                // about one axis, give 40, and weight 0.5 makes that 20. It is multiplied on the
                // right, so with several states their order matters.
                Quaternionf d = QuaternionConjugate(reference) * q;
                d = QuaternionLerpNormalized(Quaternionf::identity, d, Clamp01(states[j]->GetWeight()));
                r = r * d;
                contributed = true;
            }
            if (contributed)
                *static_cast<Quaternionf*>(binding.target) = QuaternionNormalizeSafe(r);
        }
        else if (kind == kBindTransformPosition || kind == kBindTransformScale)
        {
            Vector3f v = *static_cast<Vector3f*>(binding.target);
            bool contributed = false;
            for (int j = 0; j < count; ++j)
            {
                AnimationCurveVec3* curve = static_cast<AnimationCurveVec3*>(states[j]->GetCurve(int(b)));
                if (curve == nullptr)
                    continue;
                const Vector3f value = curve->EvaluateClamp(states[j]->GetWrappedTime());
                // A first key of 2, a sample of 5 and weight 0.5 add 1.5. Scales are offset by the
                // difference in the same way, not multiplied.
                v = v + (value - curve->GetKey(0).value) * Clamp01(states[j]->GetWeight());
                contributed = true;
            }
            if (contributed)
            {
                *static_cast<Vector3f*>(binding.target) = v;
                if (kind == kBindTransformScale)
                    static_cast<Transform*>(binding.targetObject)->RecalculateScaleKind();
            }
        }
    }
}

void Animation::NotifyTransformsChanged()
{
    // The mask from the binder says which properties are animated; physics-driven animation adds
    // its own flag.
    const int mask = m_AffectedPropertyMask | (m_AnimatePhysics ? int(Transform::kAnimatePhysics) : 0);
    for (Transform* transform : m_TopmostBoundTransforms)
        transform->SendTransformChanged(mask);
}

// ---------------------------------------------------------------- one-off sampling

void SampleAnimation(GameObject& go, AnimationClip& clip, float time, int wrapMode)
{
    Transform* root = go.QueryComponent<Transform>();
    if (root == nullptr)
        return;
    // Wraps the time into the clip's range once, so all curves are read at the same moment.
    const float t = AnimationState::WrapTime(time, clip.GetRange(), wrapMode);
    AnimationBinder& binder = GetAnimationBinder();
    // Needs no Animation component or state: each curve is bound on its own, written at full
    // strength and forgotten.
    ForEachClipCurve(clip, [&](const CurveID& id, void* curve, int keyCount) {
        if (keyCount <= 1)
            return;
        void* target = nullptr;
        uint32_t kindWord = 0;
        Object* owner = nullptr;
        // A curve whose target is not found under the root is skipped and the rest still apply.
        if (!binder.BindSingleCurve(id, *root, target, kindWord, owner))
            return;
        const int kind = BindingKindOf(kindWord);
        switch (kind)
        {
        case kBindTransformRotation:
            *static_cast<Quaternionf*>(target) =
                QuaternionNormalizeSafe(static_cast<AnimationCurveQuat*>(curve)->EvaluateClamp(t));
            // Each write is announced at once through the owner, transforms included, since no
            // notifier or topmost list gathers them here.
            owner->PostLoad(0);
            break;
        case kBindTransformPosition:
        case kBindTransformScale:
            *static_cast<Vector3f*>(target) = static_cast<AnimationCurveVec3*>(curve)->EvaluateClamp(t);
            owner->PostLoad(0);
            break;
        case kBindFloat:
            *static_cast<float*>(target) = static_cast<AnimationCurve*>(curve)->EvaluateClamp(t);
            owner->PostLoad(0);
            break;
        case kBindBool:
            *static_cast<uint8_t*>(target) = BoolOf(static_cast<AnimationCurve*>(curve)->EvaluateClamp(t));
            owner->PostLoad(0);
            break;
        default:
        {
            // Here the target carries the material index itself and the owner is the renderer,
            // unlike a BoundCurve, whose target indexes the slot list.
            AnimatedMaterialSlot slot = { int(reinterpret_cast<intptr_t>(target)), static_cast<Renderer*>(owner) };
            if (Zorva::Material* material = AnimatedRendererMaterialAt(slot))
                SetMaterialValue(*material, kindWord, static_cast<AnimationCurve*>(curve)->EvaluateClamp(t));
            break;
        }
        }
    });
}
