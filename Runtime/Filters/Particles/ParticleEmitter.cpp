#include "Runtime/Filters/Particles/ParticleEmitter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleListConversion.h"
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
    // The bounds are rebuilt from the values given; a value without life
    // is overwritten by the next one, and only the living ones stay.
    m_Particles.resize(count);
    MinMaxAABB bounds = MinMaxBoxInit();
    const size_t kept = ConvertScriptParticles(values, size_t(count), m_Particles.data(), bounds);
    m_PrivateInfo.aabb = bounds;
    m_Particles.resize(kept);
}

void ParticleEmitter::GetParticles(ScriptParticle* out, int first, int count) const
{
    if (first < 0 || count < 0 || (size_t)first + (size_t)count > m_Particles.size())
    {
        ErrorString("Reading out of bounds particles");
        return;
    }
    ConvertParticlesForScript(m_Particles.data() + first, size_t(count), out);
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
