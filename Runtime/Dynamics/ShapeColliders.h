#pragma once
// The three primitive colliders: a box, a sphere and a capsule described in
// the game object's local space and sized in the world by the transform's
// lossy scale.
#include "Runtime/Dynamics/Collider.h"

class GameObject;

// Sizes taken from scaled components never go below this.
const float kMinColliderSize = 1e-5f;

// The local bounds colliders fit themselves to: the active, enabled
// renderer's, else the mesh filter's mesh's; false (a zero box) without either.
bool GetColliderFitBounds(GameObject& go, AABB& bounds);

class BoxCollider : public Collider
{
    DECLARE_OBJECT_CLASS(BoxCollider, Collider)
    DECLARE_OBJECT_SERIALIZE()
public:
    BoxCollider(BaseAllocator* allocator, int mode);
    void PostLoad(int mode) override;
    void Reset() override;
    void ResetToContentDefaults() override;

    void Create(const Rigidbody* ignore) override;
    void ScaleChanged() override;
    bool GetRelativePose(const Transform& own, const Transform& body, Matrix4x4f& pose) override;
    void TransformChanged(int flags) override;
    void UpdateStaticPose() override;
    NxCCDSkeleton* CreateCCDSkeleton(float scale) override;

    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& centre);
    const Vector3f& GetSize() const { return m_Size; }
    void SetSize(const Vector3f& size);
    // Half extents in the world.
    Vector3f GetGlobalExtents() const;

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Size, "m_Size");
        transfer.Transfer(m_Center, "m_Center");
    }

private:
    Vector3f m_Center;
    Vector3f m_Size;
};

class SphereCollider : public Collider
{
    DECLARE_OBJECT_CLASS(SphereCollider, Collider)
    DECLARE_OBJECT_SERIALIZE()
public:
    SphereCollider(BaseAllocator* allocator, int mode);
    void PostLoad(int mode) override;
    void Reset() override;
    void ResetToContentDefaults() override;

    AABB GetBounds() override;
    void Create(const Rigidbody* ignore) override;
    void ScaleChanged() override;
    bool GetRelativePose(const Transform& own, const Transform& body, Matrix4x4f& pose) override;
    void TransformChanged(int flags) override;
    void UpdateStaticPose() override;
    NxCCDSkeleton* CreateCCDSkeleton(float scale) override;

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& centre);
    float GetGlobalRadius() const;

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Radius, "m_Radius");
        transfer.Transfer(m_Center, "m_Center");
    }

private:
    float m_Radius;
    Vector3f m_Center;
};

class CapsuleCollider : public Collider
{
    DECLARE_OBJECT_CLASS(CapsuleCollider, Collider)
    DECLARE_OBJECT_SERIALIZE()
public:
    CapsuleCollider(BaseAllocator* allocator, int mode);
    void PostLoad(int mode) override;
    void Reset() override;
    void ResetToContentDefaults() override;

    AABB GetBounds() override;
    void Create(const Rigidbody* ignore) override;
    void ScaleChanged() override;
    bool GetRelativePose(const Transform& own, const Transform& body, Matrix4x4f& pose) override;
    void TransformChanged(int flags) override;
    void UpdateStaticPose() override;
    NxCCDSkeleton* CreateCCDSkeleton(float scale) override;

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetHeight() const { return m_Height; }
    void SetHeight(float height);
    int GetDirection() const { return m_Direction; }
    void SetDirection(int direction);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& centre);
    // Kit radius and cylinder height in the world.
    float GetGlobalRadius() const;
    float GetGlobalCylinderHeight() const;
    // Turns the kit capsule's y axis onto the chosen local axis.
    Quaternionf GetAxisRotation() const;

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Radius, "m_Radius");
        transfer.Transfer(m_Height, "m_Height");
        transfer.Transfer(m_Direction, "m_Direction");
        transfer.Transfer(m_Center, "m_Center");
    }

private:
    float m_Radius;
    float m_Height;
    int m_Direction;
    Vector3f m_Center;
};
