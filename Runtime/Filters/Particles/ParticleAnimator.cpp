#include "Runtime/Filters/Particles/ParticleAnimator.h"

#include <cmath>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Filters/Particles/ParticlePlayerHooks.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Random/Random.h"

IMPLEMENT_CLASS(ParticleAnimator, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(ParticleAnimator)

const char kColorAnimationCountError[] = "Array needs to contain exactly 5 Colors for colorAnimation.";

ParticleAnimator::ParticleAnimator(BaseAllocator* allocator, int mode)
    : Component(allocator, mode)
    , m_WorldRotationAxis(Vector3f::zero)
    , m_LocalRotationAxis(Vector3f::zero)
    , m_RndForce(Vector3f::zero)
    , m_Force(Vector3f::zero)
    , m_Damping(1.0f)
    , m_SizeGrow(0.0f)
    , m_Autodestruct(kAutodestructOff)
    , m_DoesAnimateColor(true)
    , m_StopSimulation(false)
{
    // Faded in and out at both ends of a particle's life.
    m_ColorAnimation[0] = ColorRGBA32(255, 255, 255, 10);
    m_ColorAnimation[1] = ColorRGBA32(255, 255, 255, 180);
    m_ColorAnimation[2] = ColorRGBA32(255, 255, 255, 255);
    m_ColorAnimation[3] = ColorRGBA32(255, 255, 255, 180);
    m_ColorAnimation[4] = ColorRGBA32(255, 255, 255, 10);
}

bool ParticleAnimator::WillAutodestruct(const ParticleSystemInfo& info) const
{
    if (m_Autodestruct == kAutodestructOff || !IsWorldPlaying())
        return false;
    if (m_Autodestruct == kAutodestructArmed)
        return true;
    return info.hadEverEmitOn && !info.isEmitOn;
}

void ParticleAnimator::Update(ParticleArray& particles, ParticleSystemInfo& info, float deltaTime)
{
    // An empty system may destroy its game object; a system with particles
    // arms autodestruction, then (unless stopped) animates them and widens
    // the bound for their growth.
    // The destruction is due at the next delayed-call pass.
    if (particles.empty())
    {
        if (WillAutodestruct(info))
            if (void (*destroyDelayed)(Object*, float) = GetParticlePlayerHooks().destroyObjectDelayed)
                destroyDelayed(GetGameObjectPtr(), -100.0f);
        return;
    }
    if (m_Autodestruct == kAutodestructOn)
        m_Autodestruct = kAutodestructArmed;
    if (m_StopSimulation)
        return;
    // The bounds are rebuilt from the moved particles.
    info.aabb = MinMaxBoxInit();
    UpdateParticles(particles, info, deltaTime);
    // The bound for particles that grew through the longest life.
    info.maxParticleSize = info.maxEmitterParticleSize + std::pow(1.0f + m_SizeGrow, info.maxEnergy);
}

void ParticleAnimator::UpdateParticles(ParticleArray& particles, ParticleSystemInfo& info, float deltaTime)
{
    // Every per-frame factor once.
    const Vector3f force = m_Force * deltaTime;
    const Vector3f rndForce = m_RndForce * deltaTime;
    Vector3f axis;
    Transform& transform = *GetGameObject().QueryComponent<Transform>();
    if (info.useWorldSpace)
        axis = (m_WorldRotationAxis + transform.TransformDirection(m_LocalRotationAxis)) * deltaTime;
    else
        axis = (m_LocalRotationAxis + transform.InverseTransformDirection(m_WorldRotationAxis)) * deltaTime;
    const float damping = std::pow(m_Damping, deltaTime);
    const float grow = std::pow(m_SizeGrow + 1.0f, deltaTime);
    XorshiftRandom& random = GetParticleAnimatorRandom();

    // Each particle ages (and dies), takes its colour, forces, turn, motion
    // and growth, and joins the bounds.
    for (size_t i = 0; i < particles.size();)
    {
        Particle& p = particles[i];
        p.energy -= deltaTime;
        if (!(p.energy > 0.0f))
        {
            KillParticle(particles, i);
            continue;
        }

        if (m_DoesAnimateColor)
        {
            float u = 4.0f * p.energy / p.startEnergy;
            if (u > 4.0f - 0.00001f)
                u = 4.0f - 0.00001f;
            const int k = u > 0.0f ? (int)u : 0;
            const float w = (u - (float)k) * 255.0f + 0.5f;
            const int weight = w > 0.0f ? (int)w : 0;
            p.color = LerpColorRGBA32(m_ColorAnimation[4 - k], m_ColorAnimation[3 - k], weight);
        }

        p.velocity = p.velocity * damping + force;
        // Drawn even for a zero extent: the shared generator's sequence
        // must not depend on which animators have a random force.
        const float x = random.Range(-rndForce.x, rndForce.x);
        const float y = random.Range(-rndForce.y, rndForce.y);
        const float z = random.Range(-rndForce.z, rndForce.z);
        p.velocity += Vector3f(x, y, z);
        p.velocity += Cross(axis, p.velocity);
        p.position += p.velocity * deltaTime;
        p.size *= grow;
        MinMaxBoxEncapsulatePoint(info.aabb, p.position);
        p.rotation += p.angularVelocity * deltaTime;
        ++i;
    }
}

void ParticleAnimator::GetColorAnimation(ColorRGBAf out[kColorKeyCount]) const
{
    for (int i = 0; i < kColorKeyCount; ++i)
        out[i] = ColorRGBA32ToRGBAf(m_ColorAnimation[i]);
}

bool ParticleAnimator::SetColorAnimation(const ColorRGBAf* colors, int count)
{
    if (colors == nullptr || count != kColorKeyCount)
        return false;
    for (int i = 0; i < kColorKeyCount; ++i)
        m_ColorAnimation[i] = ColorRGBAfToRGBA32(colors[i]);
    return true;
}
