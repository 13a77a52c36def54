/*
 * Holds four vectors as plain component data and carries them through Transfer. Setters only store
 * a value; nothing reaches the body until FixedUpdate runs. AddToManager and RemoveFromManager
 * decide whether the fixed-step list holds this component.
 */
#pragma once
// Pushes its game object's body with the same force and torque every fixed
// step, in world space and in the body's own space.
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Vector3.h"

class ConstantForce : public Behaviour
{
    DECLARE_OBJECT_CLASS(ConstantForce, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    ConstantForce(BaseAllocator* allocator, int mode);
    ~ConstantForce() override;
    void Reset() override;

    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    const Vector3f& GetForce() const { return m_Force; }
    void SetForce(const Vector3f& v) { m_Force = v; }
    const Vector3f& GetRelativeForce() const { return m_RelativeForce; }
    void SetRelativeForce(const Vector3f& v) { m_RelativeForce = v; }
    const Vector3f& GetTorque() const { return m_Torque; }
    void SetTorque(const Vector3f& v) { m_Torque = v; }
    const Vector3f& GetRelativeTorque() const { return m_RelativeTorque; }
    void SetRelativeTorque(const Vector3f& v) { m_RelativeTorque = v; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The base class's data goes first, then the four vectors; the list node is runtime state
        // and is left out.
        Super::Transfer(transfer);
        transfer.Transfer(m_Force, "m_Force");
        transfer.Transfer(m_RelativeForce, "m_RelativeForce");
        transfer.Transfer(m_Torque, "m_Torque");
        transfer.Transfer(m_RelativeTorque, "m_RelativeTorque");
    }

private:
    Vector3f m_Force;
    Vector3f m_RelativeForce;
    Vector3f m_Torque;
    Vector3f m_RelativeTorque;
    // Built with this, it is the component's own entry in the list, so it must be unlinked before
    // the component goes.
    BehaviourListNode m_UpdateNode;
};
