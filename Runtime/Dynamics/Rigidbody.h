#pragma once
// A dynamic or kinematic body of the physics kit. Its actor lives in the
// active scene while the game object is active and in the inactive scene
// otherwise, so that its velocities survive deactivation; the colliders of
// its game object and of children without a body of their own put their
// shapes on it.
#include <vector>

#include "Platform/Physics/PhysicsKit.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/PhysicsRaycast.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/IntrusiveList.h"

struct InterpolationNode;

class Rigidbody : public Component
{
    DECLARE_OBJECT_CLASS(Rigidbody, Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum { kInterpolateNone = 0, kInterpolate = 1, kExtrapolate = 2 };

    Rigidbody(BaseAllocator* allocator, int mode);
    ~Rigidbody() override;
    static void InitializeClass();

    void PostLoad(int mode) override;
    void Reset() override;
    void OnSupportedMessagesChanged(int mask) override;
    void Deactivate(int mode) override;

    NxActor* GetActor() const { return m_Actor; }
    // Every shape of the body moved along the direction; without a kit actor
    // nothing is hit. The all-hits result is reused by the next call.
    bool SweepTest(const Vector3f& direction, float distance, RaycastHit& hit);
    const std::vector<RaycastHit>& SweepTestAll(const Vector3f& direction, float distance);
    bool IsInActiveScene() const { return m_InActiveScene; }
    void Create(bool inActiveScene);
    void ReleaseActor(bool recreateColliders);
    void UpdateMassDistribution();
    void SetActorPoseFromTransform();
    void TransformChanged(int flags);

    // --- Accessors over the actor
    Vector3f GetVelocity() const;
    void SetVelocity(const Vector3f& v);
    Vector3f GetAngularVelocity() const;
    void SetAngularVelocity(const Vector3f& v);
    float GetDrag() const;
    void SetDrag(float drag);
    float GetAngularDrag() const;
    void SetAngularDrag(float drag);
    float GetMass() const;
    void SetMass(float mass);
    float GetMaxAngularVelocity() const;
    void SetMaxAngularVelocity(float v);
    int GetSolverIterationCount() const;
    void SetSolverIterationCount(int count);
    float GetSleepVelocity() const;
    void SetSleepVelocity(float v);
    float GetSleepAngularVelocity() const;
    void SetSleepAngularVelocity(float v);
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    Vector3f GetWorldCenterOfMass() const;
    Vector3f GetCenterOfMass() const;
    void SetCenterOfMass(const Vector3f& centre);
    Vector3f GetInertiaTensor() const;
    void SetInertiaTensor(const Vector3f& tensor);
    Quaternionf GetInertiaTensorRotation() const;
    void SetInertiaTensorRotation(const Quaternionf& rotation);
    Vector3f GetPointVelocity(const Vector3f& worldPoint) const;
    Vector3f GetRelativePointVelocity(const Vector3f& localPoint) const;
    bool IsSleeping() const;
    void Sleep();
    void WakeUp();
    void SetDensity(float density);
    bool GetIsKinematic() const;
    void SetIsKinematic(bool kinematic);
    bool GetUseGravity() const;
    void SetUseGravity(bool use);
    int GetConstraints() const;
    void SetConstraints(int constraints);
    bool GetFreezeRotation() const;
    void SetFreezeRotation(bool freeze);
    bool GetDetectCollisions() const;
    void SetDetectCollisions(bool detect);
    bool GetUseConeFriction() const;
    void SetUseConeFriction(bool use);
    int GetCollisionDetectionMode() const { return m_CollisionDetection; }
    void SetCollisionDetectionMode(int mode);
    int GetInterpolation() const { return m_Interpolate; }
    void SetInterpolation(int mode);
    bool GetAutomaticMassDistribution() const { return m_AutomaticMassDistribution; }
    bool GetFollowsTransform() const { return m_FollowTransform; }

    // --- Teleports, moves and forces
    void SetPosition(const Vector3f& p);
    void SetRotation(const Quaternionf& q);
    void MovePosition(const Vector3f& p);
    void MoveRotation(const Quaternionf& q);
    void AddForce(const Vector3f& force, int mode = 0);
    void AddRelativeForce(const Vector3f& force, int mode = 0);
    void AddTorque(const Vector3f& torque, int mode = 0);
    void AddRelativeTorque(const Vector3f& torque, int mode = 0);
    void AddForceAtPosition(const Vector3f& force, const Vector3f& position, int mode = 0);
    void AddExplosionForce(float force, const Vector3f& position, float radius, float upwardsModifier, int mode = 0);
    // The closest point of the shapes' world bounds and its squared distance.
    Vector3f ClosestPointOnBounds(const Vector3f& p, float* squaredDistance) const;

    InterpolationNode* GetInterpolationNode() const { return m_InterpolationNode; }
    ListNode<Rigidbody>& GetDepthListNode() { return m_DepthListNode; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Mass, "m_Mass");
        transfer.Transfer(m_Drag, "m_Drag");
        transfer.Transfer(m_AngularDrag, "m_AngularDrag");
        transfer.Transfer(m_UseGravity, "m_UseGravity");
        transfer.Transfer(m_IsKinematic, "m_IsKinematic");
        transfer.Transfer(m_Interpolate, "m_Interpolate");
        transfer.Align();
        transfer.Transfer(m_Constraints, "m_Constraints");
        transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
        if (transfer.IsReading())
            RepairReadValues();
    }

private:
    void UpdateInterpolationNode();
    void RepairReadValues();
    int ActorGroupFromMask(int mask) const;

    ListNode<Rigidbody> m_DepthListNode;
    NxActor* m_Actor;
    float m_Mass;
    float m_Drag;
    float m_AngularDrag;
    bool m_InActiveScene;
    bool m_AutomaticMassDistribution;
    bool m_UseGravity;
    bool m_IsKinematic;
    int m_Constraints;
    int m_CollisionDetection;
    int m_AppliedCollisionDetection;
    uint8_t m_Interpolate;
    bool m_FollowTransform;
    InterpolationNode* m_InterpolationNode;
};

// The actor group a game object's supported-message mask asks for.
int ActorGroupForSupportedMessages(int mask);

// The velocity of the game object's body, for the audio sources and
// listeners on it (their Doppler shift); false when it has no body.
bool GetGameObjectRigidbodyVelocity(GameObject& gameObject, Vector3f* velocity);
