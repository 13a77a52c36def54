#pragma once
// A short downward probe (a simple wheel or ground sensor): a very thin swept
// kit capsule from the centre down along the game object's -y axis. It never
// adds mass to the body it is attached to.
#include "Runtime/Dynamics/Collider.h"

class RaycastCollider : public Collider
{
    DECLARE_OBJECT_CLASS(RaycastCollider, Collider)
    DECLARE_OBJECT_SERIALIZE()
public:
    RaycastCollider(BaseAllocator* allocator, int mode);
    void PostLoad(int mode) override;
    void Reset() override;
    void ResetToContentDefaults() override;

    void Create(const Rigidbody* ignore) override;
    void ScaleChanged() override;
    bool GetRelativePose(const Transform& own, const Transform& body, Matrix4x4f& pose) override;
    void TransformChanged(int flags) override;
    void UpdateStaticPose() override;

    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& centre);
    float GetLength() const { return m_Length; }
    void SetLength(float length);
    // The probe's length in the world: the y scale times the length.
    float GetWorldLength() const;

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Center, "m_Center");
        transfer.Transfer(m_Length, "m_Length");
    }

private:
    // The capsule's world pose: halfway down the probe, turned to point down.
    Matrix4x4f WorldPose() const;

    Vector3f m_Center;
    float m_Length;
};
