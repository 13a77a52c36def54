#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Filters/Particles/ParticleRandom.h"
#include "Runtime/Input/TimeManager.h"

IMPLEMENT_CLASS(EllipsoidParticleEmitter, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(EllipsoidParticleEmitter)

EllipsoidParticleEmitter::EllipsoidParticleEmitter(BaseAllocator* allocator, int mode)
    : ParticleEmitter(allocator, mode), m_Ellipsoid(1.0f, 1.0f, 1.0f), m_MinEmitterRange(0.0f)
{
}

void EllipsoidParticleEmitter::SetupParticles(ParticleArray& particles, const Vector3f& velocityOffset,
                                              const Matrix3x3f& rotation, int firstIndex)
{
    // The frame's step, whatever step the emitter was called with.
    const float deltaTime = GetTimeManager().GetDeltaTime();
    for (size_t i = (size_t)firstIndex; i < particles.size(); ++i)
    {
        SetupParticle(particles[i], velocityOffset, rotation, deltaTime);
        MinMaxBoxEncapsulatePoint(GetInfo().aabb, particles[i].position);
    }
}

void EllipsoidParticleEmitter::SetupParticle(Particle& p, const Vector3f& velocityOffset, const Matrix3x3f& rotation,
                                             float deltaTime)
{
    // Energy, position, velocity, rotation, tangent velocity, colour and size
    // draw from the shared generator in this order, so that a seed gives the
    // same particles.
    XorshiftRandom& random = GetEllipsoidParticleEmitterRandom();
    InitParticleEnergy(random, p, deltaTime);
    // Spread along the emitter's path through the frame, then offset within the ellipsoid shell.
    p.position = SpreadAlongFrame(random, velocityOffset, deltaTime);
    const Vector3f offset = RandomPointBetweenEllipsoid(random, m_Ellipsoid, m_MinEmitterRange);
    p.position += rotation.MultiplyVector3(offset);
    p.velocity = velocityOffset + RandomVelocity(random, rotation);
    InitRotation(random, p);
    // Tangent velocity: around the emitter's y axis, along (x, 0, -y), and out from the centre.
    const Vector3f& tangent = GetTangentVelocity();
    const Vector3f around = NormalizeSafe(Vector3f(offset.z, 0.0f, -offset.x));
    const Vector3f along = NormalizeSafe(Vector3f(offset.x, 0.0f, -offset.y));
    const Vector3f outwards = NormalizeSafe(offset);
    p.velocity += rotation.MultiplyVector3(around * tangent.x) + rotation.MultiplyVector3(along * tangent.y) +
                  rotation.MultiplyVector3(outwards * tangent.z);
    InitColorAndSize(random, p);
}
