#pragma once
// Bounces the particles of the emitter on its game object off the colliders
// of the physics scene: one ray per moving particle along the path it has
// just travelled; a particle that hits is reflected, damped, placed just off
// the surface, may lose life or be removed, and both game objects may hear of it.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Particles/ParticleStruct.h"
#include "Runtime/Serialize/SerializeTraits.h"

class WorldParticleCollider : public Component
{
    DECLARE_OBJECT_CLASS(WorldParticleCollider, Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    WorldParticleCollider(BaseAllocator* allocator, int mode);

    void Reset() override;

    // Called by the emitter after the animator has moved the particles.
    void Update(ParticleArray& particles, ParticleSystemInfo& info, float deltaTime);

    float GetMinKillVelocity() const { return m_MinKillVelocity; }
    void SetMinKillVelocity(float v) { m_MinKillVelocity = v; }
    float GetBounceFactor() const { return m_BounceFactor; }
    void SetBounceFactor(float v) { m_BounceFactor = v; }
    float GetCollisionEnergyLoss() const { return m_CollisionEnergyLoss; }
    void SetCollisionEnergyLoss(float v) { m_CollisionEnergyLoss = v; }
    uint32_t GetCollidesWith() const { return m_CollidesWith.m_Bits; }
    void SetCollidesWith(uint32_t mask) { m_CollidesWith.m_Bits = mask; }
    bool GetSendCollisionMessage() const { return m_SendCollisionMessage; }
    void SetSendCollisionMessage(bool v) { m_SendCollisionMessage = v; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    // False when this particle system is gone afterwards.
    bool SendCollisionMessages(const struct RaycastHit& hit);

    float m_MinKillVelocity;
    float m_BounceFactor;
    float m_CollisionEnergyLoss;
    BitField m_CollidesWith;
    bool m_SendCollisionMessage;
};

template<class TransferFunction>
void WorldParticleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_BounceFactor, "m_BounceFactor", 0);
    transfer.Transfer(m_CollisionEnergyLoss, "m_CollisionEnergyLoss", 0);
    transfer.Transfer(m_CollidesWith, "m_CollidesWith", 0);
    transfer.Transfer(m_SendCollisionMessage, "m_SendCollisionMessage", 0);
    transfer.Align();
    transfer.Transfer(m_MinKillVelocity, "m_MinKillVelocity", 0);
}
