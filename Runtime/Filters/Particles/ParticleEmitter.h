#pragma once
// The owner of a particle system's particles: it creates them at a rate, in
// bursts or on request, keeps them in one growable array, and once a frame
// drives the animator, the collider and the renderer of its game object over
// that array. Its concrete subclasses decide where particles start.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Particles/ParticleStruct.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Random/Random.h"
#include "Runtime/Utilities/IntrusiveList.h"

class ParticleEmitter : public Component
{
    DECLARE_OBJECT_CLASS(ParticleEmitter, Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    ParticleEmitter(BaseAllocator* allocator, int mode);
    // Leaves the list of emitters; the particle array goes with the object.
    ~ParticleEmitter() override;

    void PostLoad(int mode) override;
    void Deactivate(int mode) override;

    // Fills the records from firstIndex to the end of the array.
    virtual void SetupParticles(ParticleArray& particles, const Vector3f& velocityOffset, const Matrix3x3f& rotation,
                                int firstIndex) = 0;

    // --- The frame
    // Every emitter in the list, front to back, with the frame's delta time;
    // an emitter may leave the list during its own step.
    static void UpdateAllEmitters();
    void UpdateParticleSystem(float deltaTime);
    void TimedEmit(float deltaTime);

    // --- Emission
    // Appends up to count particles (never beyond the limit) and has SetupParticles fill them.
    void Emit(unsigned count, float invDeltaTime);
    void EmitParticle(const Vector3f& position, const Vector3f& velocity, float size, float energy,
                      const ColorRGBA32& color, float rotationDegrees, float angularVelocityDegrees);
    // Both emitter positions at the transform's (world space) or zero.
    void ResetEmitterPos();

    // --- Particles as scripts see them
    void SetParticles(const ScriptParticle* values, int count);
    // Nothing is written, and an error is logged, for a range outside the array.
    void GetParticles(ScriptParticle* out, int first, int count) const;
    void ClearParticles();
    // The script's Emit (count): no velocity inherited from the emitter's
    // movement; a negative count emits nothing and is reported.
    void EmitFromScript(int count);
    void EmitFromScript(const InternalEmitParticleArguments& arguments);
    // All particles as script values.
    std::vector<ScriptParticle> GetParticlesForScript() const;

    // --- Fields
    bool IsEmitting() const { return m_Emit; }
    void SetEmit(bool emit);
    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    bool IsOneShot() const { return m_OneShot; }
    void SetOneShot(bool oneShot) { m_OneShot = oneShot; }
    bool GetUseWorldSpace() const { return m_UseWorldSpace; }
    void SetUseWorldSpace(bool worldSpace) { m_UseWorldSpace = worldSpace; }
    bool GetRndRotation() const { return m_RndRotation; }
    void SetRndRotation(bool rndRotation) { m_RndRotation = rndRotation; }

    // The script setters store a negative value as 0.
    float GetMinSize() const { return m_MinSize; }
    void SetMinSize(float v) { m_MinSize = NotNegative(v); }
    float GetMaxSize() const { return m_MaxSize; }
    void SetMaxSize(float v) { m_MaxSize = NotNegative(v); }
    float GetMinEnergy() const { return m_MinEnergy; }
    void SetMinEnergy(float v) { m_MinEnergy = NotNegative(v); }
    float GetMaxEnergy() const { return m_MaxEnergy; }
    void SetMaxEnergy(float v) { m_MaxEnergy = NotNegative(v); }
    float GetMinEmission() const { return m_MinEmission; }
    void SetMinEmission(float v) { m_MinEmission = NotNegative(v); }
    float GetMaxEmission() const { return m_MaxEmission; }
    void SetMaxEmission(float v) { m_MaxEmission = NotNegative(v); }
    float GetRndAngularVelocity() const { return m_RndAngularVelocity; }
    void SetRndAngularVelocity(float v) { m_RndAngularVelocity = NotNegative(v); }
    float GetAngularVelocity() const { return m_AngularVelocity; }
    void SetAngularVelocity(float v) { m_AngularVelocity = v; }
    float GetEmitterVelocityScale() const { return m_EmitterVelocityScale; }
    void SetEmitterVelocityScale(float v) { m_EmitterVelocityScale = v; }
    const Vector3f& GetWorldVelocity() const { return m_WorldVelocity; }
    void SetWorldVelocity(const Vector3f& v) { m_WorldVelocity = v; }
    const Vector3f& GetLocalVelocity() const { return m_LocalVelocity; }
    void SetLocalVelocity(const Vector3f& v) { m_LocalVelocity = v; }
    const Vector3f& GetRndVelocity() const { return m_RndVelocity; }
    void SetRndVelocity(const Vector3f& v) { m_RndVelocity = v; }
    const Vector3f& GetTangentVelocity() const { return m_TangentVelocity; }
    void SetTangentVelocity(const Vector3f& v) { m_TangentVelocity = v; }

    // --- For the animator, collider and renderer (and tests)
    int GetParticleCount() const { return (int)m_Particles.size(); }
    ParticleArray& GetParticles() { return m_Particles; }
    const ParticleArray& GetParticles() const { return m_Particles; }
    ParticleSystemInfo& GetInfo() { return m_PrivateInfo; }
    const ParticleSystemInfo& GetInfo() const { return m_PrivateInfo; }
    const Vector3f& GetEmitterPosition() const { return m_EmitterPos; }
    const Vector3f& GetPreviousEmitterPosition() const { return m_PrevEmitterPos; }
    float GetEmissionCarry() const { return m_EmissionFrac; }
    bool IsInEmitterList() const { return m_EmittersListNode.IsInList(); }

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

protected:
    // Energy and start energy from one draw of the given generator; the
    // animator takes the delta time off again in the same frame step.
    void InitParticleEnergy(XorshiftRandom& random, Particle& p, float deltaTime) const;
    // The shapes' shared steps, each taking its draws in this order: the
    // start spread along the time step and the emitter's path (two draws),
    // the random velocity (three), the rotation (one, when random) with the
    // angular velocity (one), and white with the size (one).
    Vector3f SpreadAlongFrame(XorshiftRandom& random, const Vector3f& velocityOffset, float deltaTime) const;
    Vector3f RandomVelocity(XorshiftRandom& random, const Matrix3x3f& rotation) const;
    void InitRotation(XorshiftRandom& random, Particle& p) const;
    void InitColorAndSize(XorshiftRandom& random, Particle& p) const;
    // What a particle that could not be set up holds: no life, no size, no
    // colour, at rest at the emitter.
    void SetUnsetParticles(ParticleArray& particles, int firstIndex) const;

private:
    static float NotNegative(float v) { return v < 0.0f ? 0.0f : v; }
    void CalcOffsets(float invDeltaTime, Vector3f& velocityOffset, Matrix3x3f& rotation);
    void UpdateManagerState(bool wanted);

    Vector3f m_EmitterPos;
    Vector3f m_PrevEmitterPos;
    ParticleArray m_Particles;
    ParticleSystemInfo m_PrivateInfo;
    float m_EmissionFrac;
    float m_MinSize, m_MaxSize;
    float m_MinEnergy, m_MaxEnergy;
    float m_MinEmission, m_MaxEmission;
    float m_EmitterVelocityScale;
    Vector3f m_WorldVelocity;
    Vector3f m_LocalVelocity;
    Vector3f m_TangentVelocity;
    Vector3f m_RndVelocity;
    bool m_UseWorldSpace;
    bool m_RndRotation;
    float m_RndAngularVelocity;
    float m_AngularVelocity;
    bool m_Enabled;
    bool m_Emit;
    bool m_OneShot;
    bool m_FirstFrame;
    ListNode<ParticleEmitter> m_EmittersListNode;
};

// What an emitter's frame step hands to the particle renderer of its game
// object (class ParticleRenderer): the renderer area installs the call that
// queues the renderer for its bounds and visibility update; it reads the
// emitter's particles and info block itself. Without it nothing is queued.
struct ParticleRendererHooks
{
    void (*queueRenderer)(Component& renderer);
};
// Returns the previous hooks.
ParticleRendererHooks SetParticleRendererHooks(const ParticleRendererHooks& hooks);

// The engine-loading step after a level load: every emitter once, then the
// queued renderers (the player loop's own step, through the player hooks).
void UpdateParticlesAndQueuedRenderers();

template<class TransferFunction>
void ParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Enabled, "m_Enabled", 1);
    transfer.Transfer(m_Emit, "m_Emit", 2048);
    transfer.Align();
    transfer.Transfer(m_MinSize, "minSize", 2048);
    transfer.Transfer(m_MaxSize, "maxSize", 2048);
    transfer.Transfer(m_MinEnergy, "minEnergy", 2048);
    transfer.Transfer(m_MaxEnergy, "maxEnergy", 2048);
    transfer.Transfer(m_MinEmission, "minEmission", 2048);
    transfer.Transfer(m_MaxEmission, "maxEmission", 2048);
    transfer.Transfer(m_WorldVelocity, "worldVelocity", 2048);
    transfer.Transfer(m_LocalVelocity, "localVelocity", 2048);
    transfer.Transfer(m_RndVelocity, "rndVelocity", 2048);
    transfer.Transfer(m_EmitterVelocityScale, "emitterVelocityScale", 0);
    transfer.Transfer(m_TangentVelocity, "tangentVelocity", 0);
    transfer.Transfer(m_AngularVelocity, "angularVelocity", 2048);
    transfer.Transfer(m_RndAngularVelocity, "rndAngularVelocity", 2048);
    transfer.Transfer(m_RndRotation, "rndRotation", 2048);
    transfer.Transfer(m_UseWorldSpace, "Simulate in Worldspace?", 0);
    transfer.Transfer(m_OneShot, "m_OneShot", 0);
}
