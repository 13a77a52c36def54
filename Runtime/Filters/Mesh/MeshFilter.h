#pragma once
// Holds the mesh of a game object and hands it to the mesh renderer and the
// mesh particle emitter beside it whenever the mesh or the components change.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Mesh/LodMesh.h"

class MeshFilter : public Component
{
    DECLARE_OBJECT_CLASS(MeshFilter, Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    MeshFilter(BaseAllocator* allocator, int mode);

    void PostLoad(int mode) override;

    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    void SetSharedMesh(PPtr<Mesh> mesh);
    void AssignMeshToComponents();
    // The filter's own mesh (a copy of a shared one), made on first request.
    Mesh* GetInstantiatedMesh();

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Mesh, "m_Mesh", 2050);
    }

    static void InitializeClass();

private:
    PPtr<Mesh> m_Mesh;
};

// Behind the scripts' "bounds": the renderer's world box when it draws,
// else the mesh filter's mesh box in world space, else a zero box (false).
bool GetRendererBounds(GameObject* go, AABB& out);
