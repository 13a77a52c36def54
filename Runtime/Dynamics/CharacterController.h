#pragma once
// A collider that scripts move: an upright capsule of the kit's controller
// manager that slides along walls and climbs steps and slopes, reporting
// each touched collider as "OnControllerColliderHit".
#include <vector>

#include "Platform/Physics/PhysicsControllers.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/ControllerHitMessage.h"
#include "Runtime/Utilities/IntrusiveList.h"

class CharacterController : public Collider
{
    DECLARE_OBJECT_CLASS(CharacterController, Collider)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum { kCollidedSides = 1, kCollidedAbove = 2, kCollidedBelow = 4 };

    CharacterController(BaseAllocator* allocator, int mode);
    ~CharacterController() override;

    void Reset() override;
    void ResetToContentDefaults() override;
    void PostLoad(int mode) override;

    void Create(const Rigidbody* ignore) override;
    void ScaleChanged() override;
    void Cleanup() override;
    void TransformChanged(int flags) override;

    // The collision flags of the move; 0 without a kit controller.
    int Move(const Vector3f& displacement);
    // Grounded after a move at the speed for the frame's time.
    bool SimpleMove(const Vector3f& speed);

    float GetHeight() const { return m_Height; }
    void SetHeight(float height);
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetSlopeLimit() const { return m_SlopeLimit; }
    void SetSlopeLimit(float degrees);
    float GetStepOffset() const { return m_StepOffset; }
    void SetStepOffset(float offset);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    bool GetDetectCollisions() const { return m_DetectCollisions; }
    void SetDetectCollisions(bool detect);
    float GetSkinWidth() const { return m_SkinWidth; }
    float GetMinMoveDistance() const { return m_MinMoveDistance; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    int GetCollisionFlags() const { return m_CollisionFlags; }
    bool IsGrounded() const { return (m_CollisionFlags & kCollidedBelow) != 0; }
    float GetVerticalSpeed() const { return m_VerticalSpeed; }
    NxCapsuleController* GetKitController() const { return m_Controller; }
    // The kit capsule's radius and cylinder height for the present scale.
    void GetKitCapsuleSize(float& radius, float& height) const;

    // The manager's part: one kit controller manager for every controller.
    static void CreateControllerManager();
    static void DestroyControllerManager();
    static NxControllerManager* GetControllerManager();
    // Once per frame: the kit's update, then each transform placed at its
    // controller's filtered position.
    static void UpdateControllers();
    static size_t GetControllerCount();

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The collider's own fields are not part of this class's stored form.
        Component::Transfer(transfer);
        transfer.SetVersion(2);
        transfer.Align();
        transfer.Transfer(m_Height, "m_Height", 0x800);
        transfer.Transfer(m_Radius, "m_Radius", 0x800);
        transfer.Transfer(m_SlopeLimit, "m_SlopeLimit", 0x800);
        transfer.Transfer(m_StepOffset, "m_StepOffset", 0x800);
        transfer.Transfer(m_SkinWidth, "m_SkinWidth", 0x800);
        transfer.Transfer(m_MinMoveDistance, "m_MinMoveDistance");
        transfer.Transfer(m_Center, "m_Center");
    }

private:
    Vector3f WorldCenter() const;
    void PlaceTransformAt(const NxExtendedVec3& position, bool notify);

    NxCapsuleController* m_Controller;
    float m_MinMoveDistance;
    float m_SkinWidth;
    float m_SlopeLimit;
    float m_StepOffset;
    float m_Height;
    float m_Radius;
    Vector3f m_Center;
    bool m_DetectCollisions;
    float m_VerticalSpeed;
    Vector3f m_Velocity;
    Vector3f m_LastGroundSpeed;
    int m_CollisionFlags;
    ListNode<CharacterController> m_ListNode;
};
