#pragma once
// Position, rotation and scale of a game object relative to its father, and
// its place in the scene tree. World-space answers walk up the father chain;
// one cached world matrix per transform serves the renderers.
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/BaseAllocator.h"

class Transform : public Component
{
    DECLARE_OBJECT_CLASS(Transform, Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    typedef std::vector<ImmediatePtr<Transform>, BaseAllocatorAdapter<ImmediatePtr<Transform> > > TransformComList;

    // The int argument of "OnTransformChanged".
    enum
    {
        kPositionChanged = 1,
        kRotationChanged = 2,
        kScaleChanged = 8,
        kAnimatePhysics = 16,
        kParentingChanged = 32,
        kPositionRotationScaleChanged = kPositionChanged | kRotationChanged | kScaleChanged,
    };

    // Scale kinds; a combined kind ORs them up the chain.
    enum
    {
        kNoScaleTransform = 1,
        kUniformScaleTransform = 2,
        kNonUniformScaleTransform = 4,
        // In a combined kind: the world matrix mirrors.
        kOddNegativeScaleTransform = 8,
    };

    // The supported-message bit the transform answers.
    enum { kSupportsTransformChanged = 8 };

    Transform(BaseAllocator* allocator, int mode);
    ~Transform() override;

    void PostLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;
    int GetSupportedMessages() override;

    // --- Local values
    const Quaternionf& GetLocalRotation() const { return m_LocalRotation; }
    const Vector3f& GetLocalPosition() const { return m_LocalPosition; }
    const Vector3f& GetLocalScale() const { return m_LocalScale; }
    int GetScaleKind() const { return m_InternalTransformType; }
    Vector3f GetLocalEulerAngles() const;
    // The local values themselves, which animation writes directly; the
    // writer then recalculates the scale kind (after a scale) and sends the
    // transform-changed message.
    Quaternionf& GetLocalRotationForAnimation() { return m_LocalRotation; }
    Vector3f& GetLocalPositionForAnimation() { return m_LocalPosition; }
    Vector3f& GetLocalScaleForAnimation() { return m_LocalScale; }
    void RecalculateScaleKind() { RecomputeTransformType(); }
    // TR when the own kind is unit, else TRS.
    Matrix4x4f GetLocalMatrix() const;

    // --- World-space queries (each walks the father chain)
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const;
    Vector3f TransformPoint(const Vector3f& point) const;
    Vector3f InverseTransformPoint(const Vector3f& point) const;
    Vector3f TransformDirection(const Vector3f& direction) const;
    Vector3f InverseTransformDirection(const Vector3f& direction) const;
    Matrix3x3f GetWorldRotationAndScale() const;
    Vector3f GetWorldScaleLossy() const;
    Matrix4x4f GetWorldToLocalMatrix() const;
    Matrix4x4f GetWorldTRMatrix() const;
    Matrix4x4f GetWorldToLocalTRMatrix() const;
    int GetWorldTRMatrixAndScaleKind(Matrix4x4f& matrix) const;
    // For renderers: the matrix carries unit and uniform scales; with a
    // non-uniform scale it is the world TR matrix and uniformScale is 1.
    int GetMatrixAndScaleKind(Matrix4x4f& matrix, float& uniformScale) const;

    // --- The cached world matrix
    // Fills the cache where needed; returns the combined scale kind.
    int CalculateLocalToWorldMatrix(Matrix4x4f& matrix);
    Matrix4x4f GetLocalToWorldMatrix();
    int GetWorldScaleMatrix(Matrix4x4f& matrix);
    int GetWorldScaleMatrixNonUniform(Matrix4x4f& matrix);
    bool HasValidCache() const { return m_HasCachedTransformMatrix; }

    // --- Hierarchy
    Transform* GetParent() const { return m_Father.Resolve(); }
    Transform* GetRoot();
    int GetDepth() const;
    // True when other is this transform or one of its ancestors.
    bool IsChildOf(const Transform& other) const;
    int GetChildrenCount() const { return (int)m_Children.size(); }
    Transform* GetChild(int index) { return m_Children[index].Resolve(); }
    const TransformComList& GetChildrenInternal() const { return m_Children; }
    Transform* FindChildByPath(const char* path);
    // Sends to this transform's game object and every descendant's, in child order.
    void SendMessageToHierarchy(const MessageIdentifier& message, MessageData& data);

    // --- Setters (each announces its change)
    void SetLocalPosition(const Vector3f& position);
    void SetLocalRotation(const Quaternionf& rotation);
    void SetLocalRotationSafe(const Quaternionf& rotation);
    void SetLocalEulerAngles(const Vector3f& degrees);
    void SetLocalScale(const Vector3f& scale);
    void SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void SetRotationUnnormalized(const Quaternionf& rotation);
    void SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    // Neither the message nor the cache invalidation happens.
    void SetPositionWithoutNotification(const Vector3f& position);
    void SetPositionAndRotationWithoutNotification(const Vector3f& position, const Quaternionf& rotation);
    void RotateAroundLocalAxis(const Vector3f& axis, float angle);
    void RotateAroundLocalAxisSafe(const Vector3f& axis, float angle);
    void RotateAroundWorldAxis(const Vector3f& axis, float angle);
    void SetWorldRotationAndScale(const Matrix3x3f& worldRotationAndScale);
    // False, with nothing changed, when the new father is this transform or a
    // descendant, or when a prefab is involved.
    bool SetParent(Transform* newFather, bool keepWorldPosition = true);
    // Only leaves the father's children; used while a hierarchy is destroyed.
    void RemoveFromParent();

    // Clears the cache of this transform and its descendants and tells the
    // game objects that want to know, depth first.
    void SendTransformChanged(int mask);

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    void RecomputeTransformType();
    void InvalidateCacheRecursive();
    // The walks down the hierarchy only enter children that name this
    // transform as their father and stop when they come back to start: a
    // damaged file may list a child twice, under two parents or in a circle.
    void InvalidateCacheRecursive(const Transform* start);
    void SendTransformChanged(int mask, const Transform* start);
    void SendMessageToHierarchy(const MessageIdentifier& message, MessageData& data, const Transform* start);
    Transform* GetOwnedChild(size_t index, const Transform* start);
    int GetLocalToWorldMatrixNoCachePath(Matrix4x4f& matrix);
    // Finalizes a combined kind for this transform's world result.
    int FinalizeScaleKind(int kind) const;
    int FindChildIndex(const Transform* child);
    // Clears the father link of the transform whose link closes a cycle in
    // the chain above this one; a crafted file could otherwise make every
    // world query walk forever.
    void BreakFatherCycle();
    template<class TransferFunction> void TransferChildren(TransferFunction& transfer);

    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale;
    int m_InternalTransformType;
    TransformComList m_Children;
    mutable ImmediatePtr<Transform> m_Father;
    Matrix4x4f m_CachedTransformMatrix;
    int m_CachedTransformType;
    bool m_HasCachedTransformMatrix;
};

// A "/"-separated path from a game object's name down; a leading "/" allows
// root transforms only.
Transform* FindActiveTransformByPath(const char* path);

// The own scale kind of a local scale.
int ComputeTransformScaleKind(const Vector3f& scale);

template<class TransferFunction>
void Transform::TransferChildren(TransferFunction& transfer)
{
    // Each child is visited as a plain reference; after reading (or when the
    // transfer replaced an ID) it is a tagged ID resolved on first use.
    if constexpr (ReadsArraysElementByElement<TransferFunction>::value)
    {
        // Read element by element straight into the list, as the array of
        // references it is in the stream.
        m_Children.resize(transfer.ReadArraySize());
        for (ImmediatePtr<Transform>& child : m_Children)
        {
            PPtr<Transform> reference;
            transfer.Transfer(reference, "data");
            child.SetInstanceID(reference.GetInstanceID());
        }
        return;
    }
    TransferScratchVector<PPtr<Transform> > scratch;
    std::vector<PPtr<Transform> >& references = scratch.Get();
    if (!transfer.IsReading())
    {
        references.reserve(m_Children.size());
        for (const ImmediatePtr<Transform>& child : m_Children)
            references.push_back(PPtr<Transform>::FromInstanceID(child.GetInstanceID()));
    }
    transfer.Transfer(references, "m_Children", 0x10061);
    if (transfer.IsReading())
    {
        m_Children.resize(references.size());
        for (size_t i = 0; i < references.size(); ++i)
            m_Children[i].SetInstanceID(references[i].GetInstanceID());
        return;
    }
    for (size_t i = 0; i < references.size() && i < m_Children.size(); ++i)
        if (references[i].GetInstanceID() != m_Children[i].GetInstanceID())
            m_Children[i].SetInstanceID(references[i].GetInstanceID());
}

template<class TransferFunction>
void Transform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LocalRotation, "m_LocalRotation", 0x800);
    transfer.Transfer(m_LocalPosition, "m_LocalPosition", 0x800);
    transfer.Transfer(m_LocalScale, "m_LocalScale", 0x800);
    TransferChildren(transfer);
    TransferImmediatePtr(transfer, m_Father, "m_Father", 0x10081);
    RecomputeTransformType();
}
