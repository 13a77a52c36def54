/*
 * Adds the stored forces and torques to the sibling body on each FixedUpdate, while the node in
 * the fixed behaviour manager's list keeps those calls coming.
 */
#include "Runtime/Dynamics/ConstantForce.h"

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Dynamics/Rigidbody.h"

IMPLEMENT_CLASS(ConstantForce, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(ConstantForce)

ConstantForce::ConstantForce(BaseAllocator* allocator, int mode)
    : Behaviour(allocator, mode)
    , m_Force(0, 0, 0)
    , m_RelativeForce(0, 0, 0)
    , m_Torque(0, 0, 0)
    , m_RelativeTorque(0, 0, 0)
    , m_UpdateNode(this)
{
}

ConstantForce::~ConstantForce()
{
    // Unlinks the node even if RemoveFromManager was not called, so the list is not left pointing
    // into a destroyed object.
    m_UpdateNode.RemoveFromList();
}

void ConstantForce::Reset()
{
    Super::Reset();
    m_Force = m_RelativeForce = m_Torque = m_RelativeTorque = Vector3f(0, 0, 0);
}

void ConstantForce::AddToManager()
{
    GetFixedBehaviourManager()->AddBehaviour(m_UpdateNode, 0);
}

void ConstantForce::RemoveFromManager()
{
    GetFixedBehaviourManager()->RemoveBehaviour(m_UpdateNode);
}

void ConstantForce::FixedUpdate()
{
    // A file can hold one without a body: it then pushes nothing.
    Rigidbody* body = QueryComponent<Rigidbody>();
    if (body == nullptr)
        return;
    // Each vector is read afresh here, so a setter's change counts from the next call.
    body->AddForce(m_Force, 0);
    body->AddRelativeForce(m_RelativeForce, 0);
    body->AddTorque(m_Torque, 0);
    body->AddRelativeTorque(m_RelativeTorque, 0);
}
