#include "Runtime/Filters/Particles/WorldParticleCollider.h"

#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Dynamics/PhysicsRaycast.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Graphics/Transform.h"

IMPLEMENT_CLASS(WorldParticleCollider, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(WorldParticleCollider)

WorldParticleCollider::WorldParticleCollider(BaseAllocator* allocator, int mode)
    : Component(allocator, mode)
    , m_MinKillVelocity(0.0f)
    , m_BounceFactor(0.0f)
    , m_CollisionEnergyLoss(0.0f)
    , m_SendCollisionMessage(false)
{
}

void WorldParticleCollider::Reset()
{
    Super::Reset();
    m_MinKillVelocity = 0.0f;
    m_BounceFactor = 0.5f;
    m_CollisionEnergyLoss = 0.0f;
    m_CollidesWith.m_Bits = 0xFFFFFFFFu;
    m_SendCollisionMessage = false;
}

bool WorldParticleCollider::SendCollisionMessages(const RaycastHit& hit)
{
    // This game object first, then the one that was hit. Scripts may destroy
    // either, or this particle system, while they handle the message.
    const ObjectSurvivalCheck colliderAlive(*this);
    ParticleEmitter* emitter = QueryComponent<ParticleEmitter>();
    const ObjectSurvivalCheck emitterAlive(emitter != nullptr ? static_cast<Object&>(*emitter) : *this);
    const ObjectSurvivalCheck hitAlive(hit.collider != nullptr ? static_cast<Object&>(*hit.collider) : *this);
    const auto systemAlive = [&] { return colliderAlive() && emitterAlive(); };

    MessageData data;
    data.SetObject(hit.collider != nullptr ? hit.collider->GetGameObjectPtr() : nullptr, ClassID(GameObject));
    SendMessageToGameObject(kOnParticleCollision, data);
    if (!systemAlive())
        return false;
    if (hit.collider != nullptr && hitAlive())
    {
        MessageData back;
        back.SetObject(GetGameObjectPtr(), ClassID(GameObject));
        hit.collider->SendMessageToGameObject(kOnParticleCollision, back);
    }
    return systemAlive();
}

void WorldParticleCollider::Update(ParticleArray& particles, ParticleSystemInfo& info, float deltaTime)
{
    const float minKillVelocity2 = m_MinKillVelocity * m_MinKillVelocity;
    const bool worldSpace = info.useWorldSpace;
    Matrix4x4f localToWorld;
    Matrix3x3f worldToLocalRotation;
    Vector3f translation;
    if (!worldSpace)
    {
        localToWorld = GetGameObject().QueryComponent<Transform>()->GetWorldTRMatrix();
        CopyMatrix4x4To3x3(worldToLocalRotation, localToWorld);
        worldToLocalRotation.Transpose();
        translation = Vector3f(localToWorld.Get(0, 3), localToWorld.Get(1, 3), localToWorld.Get(2, 3));
    }

    for (size_t i = 0; i < particles.size();)
    {
        Particle& p = particles[i];
        // The path just travelled, in world space.
        Vector3f displacement = p.velocity * deltaTime;
        Vector3f start;
        if (worldSpace)
            start = p.position - displacement;
        else
        {
            displacement = localToWorld.MultiplyVector3(displacement);
            start = localToWorld.MultiplyPoint3(p.position) - displacement;
        }

        // Particles that barely moved cast no ray.
        const float length = Magnitude(displacement);
        if (length < 0.00001f)
        {
            ++i;
            continue;
        }

        // The ray reaches half a particle beyond the move.
        RaycastHit hit;
        if (!PhysicsRaycast(start, displacement / length, length + 0.5f * p.size, hit, m_CollidesWith.m_Bits))
        {
            ++i;
            continue;
        }

        // A hit particle is reflected about the surface and damped.
        const Vector3f u = (worldSpace ? p.velocity : localToWorld.MultiplyVector3(p.velocity)) * m_BounceFactor;
        Vector3f velocity = u - 2.0f * Dot(hit.normal, u) * hit.normal;
        // It goes just off the surface; the rest of the frame's motion is not replayed.
        Vector3f position = hit.point + hit.normal * (0.51f * p.size);
        // Back into the emitter's space through the transposed rotation.
        if (!worldSpace)
        {
            position = worldToLocalRotation.MultiplyVector3(position - translation);
            velocity = worldToLocalRotation.MultiplyVector3(velocity);
        }
        p.position = position;
        p.velocity = velocity;

        // Scripts may change the particles while they handle it.
        if (m_SendCollisionMessage)
        {
            if (!SendCollisionMessages(hit))
                return;
            if (i >= particles.size())
                break;
        }

        // The hit costs energy; a particle out of energy or too slow dies.
        Particle& q = particles[i];
        q.energy -= m_CollisionEnergyLoss;
        if (!(q.energy > 0.0f) || minKillVelocity2 > SqrMagnitude(q.velocity))
        {
            KillParticle(particles, i);
            continue;
        }
        MinMaxBoxEncapsulatePoint(info.aabb, q.position);
        ++i;
    }
}
