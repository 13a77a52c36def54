#pragma once
// Makes an emitter's particles live: ages and removes them, colours them
// along their life, applies forces, damping and a turn about an axis, moves,
// grows and turns them, and rebuilds their bounds. It can destroy its game
// object once the particle system has finished. The emitter of the same game
// object calls it; it has no frame step of its own.
#include <iterator>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Misc/LineBuilder.h"
#include "Runtime/Filters/Particles/ParticleStruct.h"

class ParticleAnimator : public Component
{
    DECLARE_OBJECT_CLASS(ParticleAnimator, Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum { kColorKeyCount = 5 };
    // Autodestruct states.
    enum { kAutodestructOff = 0, kAutodestructOn = 1, kAutodestructArmed = 2 };

    ParticleAnimator(BaseAllocator* allocator, int mode);

    void Update(ParticleArray& particles, ParticleSystemInfo& info, float deltaTime);
    bool WillAutodestruct(const ParticleSystemInfo& info) const;
    void UpdateParticles(ParticleArray& particles, ParticleSystemInfo& info, float deltaTime);

    // --- Fields as scripts reach them
    bool GetDoesAnimateColor() const { return m_DoesAnimateColor; }
    void SetDoesAnimateColor(bool v) { m_DoesAnimateColor = v; }
    const Vector3f& GetWorldRotationAxis() const { return m_WorldRotationAxis; }
    void SetWorldRotationAxis(const Vector3f& v) { m_WorldRotationAxis = v; }
    const Vector3f& GetLocalRotationAxis() const { return m_LocalRotationAxis; }
    void SetLocalRotationAxis(const Vector3f& v) { m_LocalRotationAxis = v; }
    float GetSizeGrow() const { return m_SizeGrow; }
    void SetSizeGrow(float v) { m_SizeGrow = v; }
    const Vector3f& GetRndForce() const { return m_RndForce; }
    void SetRndForce(const Vector3f& v) { m_RndForce = v; }
    const Vector3f& GetForce() const { return m_Force; }
    void SetForce(const Vector3f& v) { m_Force = v; }
    float GetDamping() const { return m_Damping; }
    void SetDamping(float v) { m_Damping = v; }
    bool GetAutodestruct() const { return m_Autodestruct != kAutodestructOff; }
    // True switches it on (an armed state starts over), false off.
    void SetAutodestruct(bool v) { m_Autodestruct = v ? kAutodestructOn : kAutodestructOff; }
    int GetAutodestructState() const { return m_Autodestruct; }
    bool GetStopSimulation() const { return m_StopSimulation; }
    void SetStopSimulation(bool v) { m_StopSimulation = v; }

    // Each byte / 255.
    void GetColorAnimation(ColorRGBAf out[kColorKeyCount]) const;
    // False, with nothing changed, unless exactly five colours are given;
    // the script binding then raises kColorAnimationCountError.
    bool SetColorAnimation(const ColorRGBAf* colors, int count);
    const ColorRGBA32& GetColorKey(int i) const { return m_ColorAnimation[i]; }
    void SetColorKey(int i, const ColorRGBA32& c) { m_ColorAnimation[i] = c; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    Vector3f m_WorldRotationAxis;
    Vector3f m_LocalRotationAxis;
    Vector3f m_RndForce;
    Vector3f m_Force;
    float m_Damping;
    float m_SizeGrow;
    ColorRGBA32 m_ColorAnimation[kColorKeyCount];
    int m_Autodestruct;
    bool m_DoesAnimateColor;
    bool m_StopSimulation;
};

extern const char kColorAnimationCountError[];

template<class TransferFunction>
void ParticleAnimator::Transfer(TransferFunction& transfer)
{
    static const char* const kColorNames[] = {
        "colorAnimation[0]", "colorAnimation[1]", "colorAnimation[2]", "colorAnimation[3]", "colorAnimation[4]",
    };
    static_assert(std::size(kColorNames) == kColorKeyCount, "one field name per color key");
    Super::Transfer(transfer);
    transfer.Transfer(m_DoesAnimateColor, "Does Animate Color?", 0);
    transfer.Align();
    for (int i = 0; i < kColorKeyCount; ++i)
        transfer.Transfer(m_ColorAnimation[i], kColorNames[i], 2048);
    transfer.Transfer(m_WorldRotationAxis, "worldRotationAxis", 0);
    transfer.Transfer(m_LocalRotationAxis, "localRotationAxis", 0);
    transfer.Transfer(m_SizeGrow, "sizeGrow", 2048);
    transfer.Transfer(m_RndForce, "rndForce", 2048);
    transfer.Transfer(m_Force, "force", 2048);
    transfer.Transfer(m_Damping, "damping", 2048);
    transfer.Transfer(m_StopSimulation, "stopSimulation", 1);
    bool autodestruct = m_Autodestruct != kAutodestructOff;
    transfer.Transfer(autodestruct, "autodestruct", 0);
    // Every object's bytes end on a four-byte boundary.
    transfer.Align();
    if (transfer.IsReading())
    {
        if (!autodestruct)
            m_Autodestruct = kAutodestructOff;
        else if (m_Autodestruct == kAutodestructOff)
            m_Autodestruct = kAutodestructOn;
    }
}
