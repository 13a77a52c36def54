#pragma once
// A collider made from a mesh: the kit's triangle mesh, or its convex mesh
// when convex is set. Unscaled colliders share the kit mesh their Mesh keeps;
// a scaled one (or one on a mesh modified since its kit meshes were made)
// cooks a private, pre-scaled kit mesh that goes with its shape.
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Utilities/IntrusiveList.h"

class Mesh;

class MeshCollider : public Collider
{
    DECLARE_OBJECT_CLASS(MeshCollider, Collider)
    DECLARE_OBJECT_SERIALIZE()
public:
    MeshCollider(BaseAllocator* allocator, int mode);
    ~MeshCollider() override;
    static void InitializeClass();

    void PostLoad(int mode) override;
    void Reset() override;

    void Create(const Rigidbody* ignore) override;
    void ScaleChanged() override;
    void Cleanup() override;
    void ReCreate() override;
    void TransformChanged(int flags) override;

    Mesh* GetSharedMesh() const;
    void SetSharedMesh(Mesh* mesh);
    bool GetConvex() const { return m_Convex; }
    void SetConvex(bool convex);
    bool GetSmoothSphereCollisions() const { return m_SmoothSphereCollisions; }
    void SetSmoothSphereCollisions(bool smooth);
    // Whether the shape uses its Mesh's shared kit mesh (false: a private one).
    bool SharesMeshData() const { return m_SharesMeshData; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_SmoothSphereCollisions, "m_SmoothSphereCollisions");
        transfer.Transfer(m_Convex, "m_Convex");
        transfer.Align();
        transfer.Transfer(m_Mesh, "m_Mesh");
    }

private:
    // The shape on the kit mesh (a triangle or convex mesh as m_Convex says).
    void CreateShape(void* kitMesh, const Rigidbody* ignore);

    bool m_SmoothSphereCollisions;
    bool m_Convex;
    bool m_SharesMeshData;
    PPtr<Mesh> m_Mesh;
    int m_MeshInstanceID;
    ListNode<Object> m_MeshUserLink;
};
