#include "Runtime/Filters/Particles/ParticleEmitter.h"

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticlePlayerHooks.h"
#include "Runtime/Filters/Particles/ParticleRandom.h"
#include "Runtime/Filters/Particles/WorldParticleCollider.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(ParticleEmitter, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(ParticleEmitter)

namespace
{
// The emitters stepped each frame, in the order they joined.
IntrusiveList& EmitterList()
{
    static IntrusiveList list;
    return list;
}

ParticleRendererHooks gRendererHooks = {};

const float kMaxEnergy = 1e20f;

float ClampEnergy(float e)
{
    return std::min(std::max(e, 0.0f), kMaxEnergy);
}

// Both particle records start with the same eleven floats (position to
// start energy); they are copied as one block, then the converted fields.
const size_t kSharedParticlePrefix = offsetof(Particle, startEnergy) + sizeof(float);
static_assert(offsetof(Particle, position) == offsetof(ScriptParticle, position) &&
                  offsetof(Particle, velocity) == offsetof(ScriptParticle, velocity) &&
                  offsetof(Particle, size) == offsetof(ScriptParticle, size) &&
                  offsetof(Particle, rotation) == offsetof(ScriptParticle, rotation) &&
                  offsetof(Particle, angularVelocity) == offsetof(ScriptParticle, angularVelocity) &&
                  offsetof(Particle, energy) == offsetof(ScriptParticle, energy) &&
                  offsetof(Particle, startEnergy) == offsetof(ScriptParticle, startEnergy),
              "the two particle records share their first eleven floats");

// Scripts' particle lists are converted a block at a time: the angles of a
// block are gathered so their divisions run side by side, each rounded as
// the one-by-one conversion rounds it.
const int kConversionBlock = 64;

struct ParticleAngles
{
    float rotation[kConversionBlock];
    float angularVelocity[kConversionBlock];

    // Whole blocks, so the loops keep a fixed length; a short block's tail is zeros.
    void DegreesToRadians()
    {
        for (int i = 0; i < kConversionBlock; ++i)
        {
            rotation[i] = Deg2Rad(rotation[i]);
            angularVelocity[i] = Deg2Rad(angularVelocity[i]);
        }
    }

    void RadiansToDegrees()
    {
        for (int i = 0; i < kConversionBlock; ++i)
        {
            rotation[i] = Rad2DegForScript(rotation[i]);
            angularVelocity[i] = Rad2DegForScript(angularVelocity[i]);
        }
    }
};

// A block's colour channels, converted to bytes as ColorRGBAfToRGBA32 does.
struct ParticleColors
{
    float channels[4 * kConversionBlock];
    uint8_t bytes[4 * kConversionBlock];

    void ToBytes()
    {
#if defined(__SSE2__)
        // NormalizedFloatToByte on four lanes: maxps answers its second
        // operand for NaN, so NaN becomes 0 as there.
        const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
        const __m128 scale = _mm_set1_ps(255.0f), half = _mm_set1_ps(0.5f);
        for (int i = 0; i < 4 * kConversionBlock; i += 16)
        {
            __m128i quarters[4];
            for (int k = 0; k < 4; ++k)
            {
                const __m128 v = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(&channels[i + 4 * k]), zero), one);
                quarters[k] = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(v, scale), half));
            }
            const __m128i low = _mm_packs_epi32(quarters[0], quarters[1]);
            const __m128i high = _mm_packs_epi32(quarters[2], quarters[3]);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(&bytes[i]), _mm_packus_epi16(low, high));
        }
#else
        for (int i = 0; i < 4 * kConversionBlock; ++i)
            bytes[i] = NormalizedFloatToByte(channels[i]);
#endif
    }
};

// Byte colour channels as c / 255.0f gives them, without a division each.
struct ByteToUnitTable
{
    float values[256];
    ByteToUnitTable()
    {
        for (int i = 0; i < 256; ++i)
            values[i] = ColorRGBA32ToRGBAf(ColorRGBA32(uint8_t(i), 0, 0, 0)).r;
    }
};
const ByteToUnitTable kByteToUnit;
} // namespace

ParticleRendererHooks SetParticleRendererHooks(const ParticleRendererHooks& hooks)
{
    const ParticleRendererHooks previous = gRendererHooks;
    gRendererHooks = hooks;
    return previous;
}

void UpdateParticlesAndQueuedRenderers()
{
    ParticleEmitter::UpdateAllEmitters();
    if (void (*updateQueuedRenderers)() = GetParticlePlayerHooks().updateQueuedRenderers)
        updateQueuedRenderers();
}

ParticleEmitter::ParticleEmitter(BaseAllocator* allocator, int mode)
    : Component(allocator, mode)
    , m_EmitterPos(Vector3f::zero)
    , m_PrevEmitterPos(Vector3f::zero)
    , m_EmissionFrac(0.0f)
    , m_MinSize(0.1f)
    , m_MaxSize(0.1f)
    , m_MinEnergy(3.0f)
    , m_MaxEnergy(3.0f)
    , m_MinEmission(50.0f)
    , m_MaxEmission(50.0f)
    , m_EmitterVelocityScale(0.05f)
    , m_WorldVelocity(Vector3f::zero)
    , m_LocalVelocity(Vector3f::zero)
    , m_TangentVelocity(Vector3f::zero)
    , m_RndVelocity(Vector3f::zero)
    , m_UseWorldSpace(true)
    , m_RndRotation(false)
    , m_RndAngularVelocity(0.0f)
    , m_AngularVelocity(0.0f)
    , m_Enabled(true)
    , m_Emit(true)
    , m_OneShot(false)
    , m_FirstFrame(true)
    , m_EmittersListNode(this)
{
    m_PrivateInfo.aabb = MinMaxBoxInit();
    m_PrivateInfo.maxEmitterParticleSize = 0.0f;
    m_PrivateInfo.maxParticleSize = 0.0f;
    m_PrivateInfo.maxEnergy = 0.0f;
    m_PrivateInfo.useWorldSpace = false;
    m_PrivateInfo.hadEverEmitOn = false;
    m_PrivateInfo.isEmitOn = false;
}

ParticleEmitter::~ParticleEmitter()
{
    m_EmittersListNode.RemoveFromList();
}

void ParticleEmitter::PostLoad(int mode)
{
    Super::PostLoad(mode);
    if (IsActive())
        ResetEmitterPos();
    if (m_OneShot)
        ClearParticles();
    UpdateManagerState(IsActive());
}

void ParticleEmitter::Deactivate(int mode)
{
    Super::Deactivate(mode);
    m_PrivateInfo.hadEverEmitOn = false;
    m_EmittersListNode.RemoveFromList();
}

void ParticleEmitter::UpdateManagerState(bool wanted)
{
    if (wanted == m_EmittersListNode.IsInList())
        return;
    if (wanted)
        EmitterList().PushBack(m_EmittersListNode);
    else
        m_EmittersListNode.RemoveFromList();
}

void ParticleEmitter::UpdateAllEmitters()
{
    const float deltaTime = GetTimeManager().GetDeltaTime();
    IntrusiveList& list = EmitterList();
    for (IntrusiveListNode* node = list.First(); node != list.End();)
    {
        IntrusiveListNode* next = node->GetNext();
        static_cast<ListNode<ParticleEmitter>*>(node)->GetData()->UpdateParticleSystem(deltaTime);
        node = next;
    }
}

void ParticleEmitter::UpdateParticleSystem(float deltaTime)
{
    // Only on an active game object, while enabled. (Every step below
    // places particles through the game object's transform.)
    if (!IsActive() || !m_Enabled || QueryComponent<Transform>() == nullptr)
        return;

    // The frame's info block.
    m_PrivateInfo.maxEmitterParticleSize = m_MaxSize;
    m_PrivateInfo.maxParticleSize = m_MaxSize;
    m_PrivateInfo.maxEnergy = ClampEnergy(m_MaxEnergy);
    m_PrivateInfo.useWorldSpace = m_UseWorldSpace;
    m_PrivateInfo.isEmitOn = m_Emit;
    if (m_Emit)
        m_PrivateInfo.hadEverEmitOn = true;

    // Emission, then the animator, the collider and the renderer of the same game object.
    GameObject& go = GetGameObject();
    ParticleAnimator* animator = go.QueryComponent<ParticleAnimator>();

    // An armed one-shot system that has died out emits no second burst.
    if (m_Emit)
    {
        const bool finished = animator != nullptr && m_OneShot && m_Particles.empty() &&
                              animator->WillAutodestruct(m_PrivateInfo);
        if (!finished)
            TimedEmit(deltaTime);
    }

    if (animator != nullptr)
        animator->Update(m_Particles, m_PrivateInfo, deltaTime);

    // The collider's messages run scripts, which may destroy this emitter.
    if (WorldParticleCollider* collider = go.QueryComponent<WorldParticleCollider>())
    {
        const ObjectSurvivalCheck alive(*this);
        collider->Update(m_Particles, m_PrivateInfo, deltaTime);
        if (!alive())
            return;
    }

    // The renderer is queued for its bounds and visibility update.
    if (gRendererHooks.queueRenderer != nullptr)
        if (Component* renderer = go.QueryComponentByClassID(ClassID(ParticleRenderer)))
            gRendererHooks.queueRenderer(*renderer);
}

void ParticleEmitter::TimedEmit(float deltaTime)
{
    // The capacity for the steady-state count, or for one burst.
    // In double: in float the rounding-up constant would carry a whole
    // count into the next integer (150 + 0.99999994f is 151.0f).
    double target;
    if (!m_OneShot)
        target = std::min((double)m_MaxEmission * (double)m_MaxEnergy, (double)kMaxParticleCount) + 0.99999994;
    else
        target = std::min((double)m_MaxEmission, (double)kMaxParticleCount) + 0.5;
    const size_t capacity = target > 0.0f ? (size_t)target : 0;
    if (m_Particles.capacity() < capacity)
        m_Particles.reserve(capacity);

    // This frame's rate, no more than the capacity.
    float rate = GetParticleEmitterRandom().Range(m_MinEmission, m_MaxEmission);
    if (rate > (float)capacity)
        rate = (float)capacity;

    // The count to emit; the fraction left over carries into the next frame.
    size_t n;
    if (!m_OneShot)
    {
        const float a = rate * deltaTime + m_EmissionFrac;
        // A script's huge step must not overflow the conversion; what is
        // emitted is cut to the capacity below anyway.
        const float whole = a > 0.0f ? std::floor(a) : 0.0f;
        n = whole < 4294967296.0f ? (size_t)whole : (size_t)UINT32_MAX;
        m_EmissionFrac = a - whole;
    }
    else
    {
        const float burst = rate + 0.5f;
        n = m_Particles.empty() && burst > 0.0f ? (size_t)burst : 0;
    }

    // No more than the capacity leaves room for.
    n = std::min(n, m_Particles.capacity() - m_Particles.size());

    // The emitter's positions this frame and the last: its own in world space, the origin in local.
    if (m_UseWorldSpace)
    {
        m_PrevEmitterPos = m_EmitterPos;
        m_EmitterPos = GetGameObject().QueryComponent<Transform>()->GetPosition();
    }
    else
    {
        m_PrevEmitterPos = Vector3f::zero;
        m_EmitterPos = Vector3f::zero;
    }

    if (n > 0)
        Emit((unsigned)n, deltaTime > 0.00001f ? 1.0f / deltaTime : 1.0f);
}

void ParticleEmitter::Emit(unsigned count, float invDeltaTime)
{
    // Nothing either on an emitter outside a game object with a transform.
    if (count == 0 || QueryComponent<Transform>() == nullptr)
        return;
    // The first emission inherits no velocity from the emitter's movement.
    if (m_FirstFrame)
    {
        ResetEmitterPos();
        m_FirstFrame = false;
    }
    // New particles up to the maximum count, set up with the emitter's velocity and rotation.
    const size_t oldCount = m_Particles.size();
    const size_t newCount = std::min<size_t>(oldCount + count, kMaxParticleCount);
    if (newCount <= oldCount)
        return;
    m_Particles.resize(newCount);
    Vector3f velocityOffset;
    Matrix3x3f rotation;
    CalcOffsets(invDeltaTime, velocityOffset, rotation);
    SetupParticles(m_Particles, velocityOffset, rotation, (int)oldCount);
}

void ParticleEmitter::CalcOffsets(float invDeltaTime, Vector3f& velocityOffset, Matrix3x3f& rotation)
{
    Transform& transform = *GetGameObject().QueryComponent<Transform>();
    if (m_UseWorldSpace)
    {
        m_EmitterPos = transform.GetPosition();
        rotation = QuaternionToMatrix3x3(transform.GetRotation());
        velocityOffset = rotation.MultiplyVector3(m_LocalVelocity) + m_WorldVelocity +
                         (m_EmitterPos - m_PrevEmitterPos) * invDeltaTime * m_EmitterVelocityScale;
    }
    else
    {
        rotation.SetIdentity();
        velocityOffset = m_LocalVelocity + transform.InverseTransformDirection(m_WorldVelocity);
    }
}

void ParticleEmitter::InitParticleEnergy(XorshiftRandom& random, Particle& p, float deltaTime) const
{
    const float e = ClampEnergy(random.Range(m_MinEnergy, m_MaxEnergy));
    p.startEnergy = e;
    p.energy = e + deltaTime + 0.001f;
}

Vector3f ParticleEmitter::SpreadAlongFrame(XorshiftRandom& random, const Vector3f& velocityOffset, float deltaTime) const
{
    const float alongStep = random.Range(0.0f, deltaTime);
    const float alongPath = random.GetFloat();
    return m_PrevEmitterPos + velocityOffset * alongStep + (m_EmitterPos - m_PrevEmitterPos) * alongPath;
}

Vector3f ParticleEmitter::RandomVelocity(XorshiftRandom& random, const Matrix3x3f& rotation) const
{
    return rotation.MultiplyVector3(RandomPointInsideEllipsoid(random, m_RndVelocity));
}

void ParticleEmitter::InitRotation(XorshiftRandom& random, Particle& p) const
{
    p.rotation = m_RndRotation ? random.Range(0.0f, 6.2831855f) : 0.0f;
    p.angularVelocity = Deg2Rad(m_AngularVelocity + random.Range(-m_RndAngularVelocity, m_RndAngularVelocity));
}

void ParticleEmitter::InitColorAndSize(XorshiftRandom& random, Particle& p) const
{
    p.color = ColorRGBA32(255, 255, 255, 255);
    p.size = random.Range(m_MinSize, m_MaxSize);
}

void ParticleEmitter::SetUnsetParticles(ParticleArray& particles, int firstIndex) const
{
    for (size_t i = (size_t)firstIndex; i < particles.size(); ++i)
    {
        Particle& p = particles[i];
        p.position = m_EmitterPos;
        p.velocity = Vector3f::zero;
        p.size = 0.0f;
        p.rotation = 0.0f;
        p.angularVelocity = 0.0f;
        p.energy = 0.0f;
        p.startEnergy = 0.0f;
        p.color = ColorRGBA32(0, 0, 0, 0);
    }
}

void ParticleEmitter::ResetEmitterPos()
{
    if (m_UseWorldSpace)
    {
        Transform* transform = QueryComponent<Transform>();
        m_EmitterPos = transform != nullptr ? transform->GetPosition() : Vector3f::zero;
    }
    else
        m_EmitterPos = Vector3f::zero;
    m_PrevEmitterPos = m_EmitterPos;
}

void ParticleEmitter::EmitParticle(const Vector3f& position, const Vector3f& velocity, float size, float energy,
                                   const ColorRGBA32& color, float rotationDegrees, float angularVelocityDegrees)
{
    // One particle as a script gives it, if there is room; it joins the
    // bounds and keeps the emitter in the update list.
    if (m_Particles.size() >= kMaxParticleCount)
        return;
    Particle p;
    p.position = position;
    p.velocity = velocity;
    p.size = size;
    p.rotation = Deg2Rad(rotationDegrees);
    p.angularVelocity = Deg2Rad(angularVelocityDegrees);
    p.energy = energy;
    p.startEnergy = energy;
    p.color = color;
    m_Particles.push_back(p);
    MinMaxBoxEncapsulatePoint(m_PrivateInfo.aabb, position);
    UpdateManagerState(IsActive());
}

void ParticleEmitter::SetParticles(const ScriptParticle* values, int count)
{
    // The count is held to 0..the maximum.
    if (count > kMaxParticleCount)
    {
        ErrorString(FormatString("You are assigning more than %d particles", kMaxParticleCount));
        count = kMaxParticleCount;
    }
    if (count < 0)
        count = 0;
    // The bounds are rebuilt from the values given, in a local box the
    // compiler can keep in registers while the particles are written.
    MinMaxAABB bounds = MinMaxBoxInit();
    m_Particles.resize(count);
    // A value without life is overwritten by the next one.
    size_t k = 0;
    for (int first = 0; first < count; first += kConversionBlock)
    {
        const int n = std::min(kConversionBlock, count - first);
        const ScriptParticle* block = values + first;
        ParticleAngles angles = {};
        ParticleColors colors = {};
        for (int i = 0; i < n; ++i)
        {
            angles.rotation[i] = block[i].rotation;
            angles.angularVelocity[i] = block[i].angularVelocity;
            std::memcpy(&colors.channels[4 * i], block[i].color.GetPtr(), 4 * sizeof(float));
        }
        angles.DegreesToRadians();
        colors.ToBytes();
        for (int i = 0; i < n; ++i)
        {
            const ScriptParticle& v = block[i];
            Particle& p = m_Particles[k];
            std::memcpy(&p, &v, kSharedParticlePrefix);
            MinMaxBoxEncapsulatePoint(bounds, v.position);
            p.rotation = angles.rotation[i];
            p.angularVelocity = angles.angularVelocity[i];
            p.startEnergy = std::max(v.startEnergy, v.energy);
            p.color = ColorRGBA32(colors.bytes[4 * i], colors.bytes[4 * i + 1], colors.bytes[4 * i + 2],
                                  colors.bytes[4 * i + 3]);
            if (v.energy > 0.0f)
                ++k;
        }
    }
    m_PrivateInfo.aabb = bounds;
    // Only the living ones stay.
    m_Particles.resize(k);
}

void ParticleEmitter::GetParticles(ScriptParticle* out, int first, int count) const
{
    if (first < 0 || count < 0 || (size_t)first + (size_t)count > m_Particles.size())
    {
        ErrorString("Reading out of bounds particles");
        return;
    }
    const Particle* particles = m_Particles.data() + first;
    for (int start = 0; start < count; start += kConversionBlock)
    {
        const int n = std::min(kConversionBlock, count - start);
        const Particle* block = particles + start;
        ParticleAngles angles = {};
        for (int i = 0; i < n; ++i)
        {
            angles.rotation[i] = block[i].rotation;
            angles.angularVelocity[i] = block[i].angularVelocity;
        }
        angles.RadiansToDegrees();
        for (int i = 0; i < n; ++i)
        {
            const Particle& p = block[i];
            ScriptParticle& v = out[start + i];
            std::memcpy(&v, &p, kSharedParticlePrefix);
            v.rotation = angles.rotation[i];
            v.angularVelocity = angles.angularVelocity[i];
            v.color = ColorRGBAf(kByteToUnit.values[p.color.r], kByteToUnit.values[p.color.g],
                                 kByteToUnit.values[p.color.b], kByteToUnit.values[p.color.a]);
        }
    }
}

std::vector<ScriptParticle> ParticleEmitter::GetParticlesForScript() const
{
    std::vector<ScriptParticle> values(m_Particles.size());
    GetParticles(values.data(), 0, (int)values.size());
    return values;
}

void ParticleEmitter::ClearParticles()
{
    m_Particles.clear();
    UpdateManagerState(IsActive());
}

void ParticleEmitter::EmitFromScript(int count)
{
    // The count is unsigned inside: a negative one would wrap to billions.
    if (count < 0)
    {
        ErrorString(FormatString("Cannot emit a negative number of particles (%d)", count));
        return;
    }
    ResetEmitterPos();
    Emit((unsigned)count, 0.0f);
}

void ParticleEmitter::EmitFromScript(const InternalEmitParticleArguments& a)
{
    EmitParticle(a.position, a.velocity, a.size, a.energy, ColorRGBAfToRGBA32(a.color), a.rotation, a.angularVelocity);
}

void ParticleEmitter::SetEmit(bool emit)
{
    if (emit == m_Emit)
        return;
    m_Emit = emit;
    UpdateManagerState(IsActive());
    if (emit)
        ResetEmitterPos();
}
