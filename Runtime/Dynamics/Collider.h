#pragma once
// The common part of every shape component: one kit shape, on the actor of
// the nearest active body or on a static actor of its own.
#include "Platform/Physics/PhysicsKit.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/PhysicsRaycast.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

class PhysicMaterial;
class Rigidbody;
class Transform;

class Collider : public Component
{
    DECLARE_OBJECT_CLASS(Collider, Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    // The centre bit of the change flags a collider sends itself.
    enum { kCenterChanged = (int)0x80000000 };

    Collider(BaseAllocator* allocator, int mode);
    ~Collider() override;
    static void InitializeClass();

    void PostLoad(int mode) override;
    void OnSupportedMessagesChanged(int mask) override;
    void Deactivate(int mode) override;

    // Virtual operations of every collider.
    virtual void SetEnabled(bool enabled);
    virtual AABB GetBounds();
    virtual void Create(const Rigidbody* ignore) = 0;
    virtual void ScaleChanged() {}
    virtual void Cleanup();
    virtual void ReCreate();
    // The shape's pose relative to the body's transform; false (and an
    // error) when it is not finite.
    virtual bool GetRelativePose(const Transform& own, const Transform& body, Matrix4x4f& pose);
    virtual void TransformChanged(int flags);
    virtual void UpdateStaticPose();
    virtual NxCCDSkeleton* CreateCCDSkeleton(float scale)
    {
        (void)scale;
        return nullptr;
    }

    bool GetEnabled() const { return m_Enabled; }
    PhysicMaterial* GetMaterial() const;
    void SetMaterial(PhysicMaterial* material);
    bool GetIsTrigger() const { return m_IsTrigger; }
    void SetIsTrigger(bool trigger);
    NxShape* GetShape() const { return m_Shape; }
    // This collider alone, whatever its layer and trigger flag.
    bool Raycast(const Ray& ray, float distance, RaycastHit& hit);
    Rigidbody* GetRigidbody() const;
    Vector3f ClosestPointOnBounds(const Vector3f& p, float* squaredDistance);
    Rigidbody* FindNewAttachedRigidbody(const Rigidbody* ignore);
    void UpdateAttachedRigidbodyMass();
    void SetLayerGroup();

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Material, "m_Material");
        transfer.Transfer(m_IsTrigger, "m_IsTrigger");
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Align();
    }

protected:
    // The common end of every subclass's Create.
    void FinalizeCreate(NxShapeDesc& desc, bool setMaterial, const Rigidbody* ignore);
    // The centred form: the body's world-to-local times the centre's pose.
    bool GetCenteredRelativePose(const Transform& own, const Transform& body, const Vector3f& centre,
                                 Matrix4x4f& pose);
    void CreateIfNeeded();
    NxMat34 StaticPose(const Vector3f& centre) const;
    // Pushes the pose to the kit shape after a change of the transform or
    // the centre (the body's mass too when it moved against the body and
    // the shape has mass), then lets a scale change resize or rebuild it.
    void UpdateShapePose(int flags, bool shapeHasMass = true);
    // The world pose in the body's frame; false (and an error) when not finite.
    bool PoseInBody(const Transform& body, const Matrix4x4f& world, Matrix4x4f& pose);

    PPtr<PhysicMaterial> m_Material;
    NxShape* m_Shape;
    bool m_IsTrigger;
    bool m_Enabled;
};

NxMat34 ToNxPose(const Matrix4x4f& matrix);
