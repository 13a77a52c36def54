#pragma once
// Particles born in an ellipsoid around the emitter, or in a shell of it.
#include "Runtime/Filters/Particles/ParticleEmitter.h"

class EllipsoidParticleEmitter : public ParticleEmitter
{
    DECLARE_OBJECT_CLASS(EllipsoidParticleEmitter, ParticleEmitter)
    DECLARE_OBJECT_SERIALIZE()
public:
    EllipsoidParticleEmitter(BaseAllocator* allocator, int mode);

    void SetupParticles(ParticleArray& particles, const Vector3f& velocityOffset, const Matrix3x3f& rotation,
                        int firstIndex) override;

    const Vector3f& GetEllipsoid() const { return m_Ellipsoid; }
    void SetEllipsoid(const Vector3f& semiAxes) { m_Ellipsoid = semiAxes; }
    float GetMinEmitterRange() const { return m_MinEmitterRange; }
    void SetMinEmitterRange(float range) { m_MinEmitterRange = range; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    void SetupParticle(Particle& p, const Vector3f& velocityOffset, const Matrix3x3f& rotation, float deltaTime);

    // Semi-axes along the emitter's x, y and z.
    Vector3f m_Ellipsoid;
    // 0 fills the whole ellipsoid, 1 uses only its surface.
    float m_MinEmitterRange;
};

template<class TransferFunction>
void EllipsoidParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_Ellipsoid, "m_Ellipsoid", 2048);
    transfer.Transfer(m_MinEmitterRange, "m_MinEmitterRange", 0);
}
