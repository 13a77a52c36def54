/*
 * Passes the filter's mesh on to the mesh renderer and the mesh particle emitter of the same game
 * object. The mesh is pushed at three moments: after loading, when a component is added, and when
 * a new mesh is set. Loading and adding go through AssignMeshToComponents, which touches only
 * components holding a different mesh. A separate function finds world bounds for a game object
 * from its renderer or, failing that, from the filter's mesh.
 */
#include "Runtime/Filters/Mesh/MeshFilter.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Particles/MeshParticleEmitter.h"
#include "Runtime/Graphics/Transform.h"

IMPLEMENT_CLASS(MeshFilter, &MeshFilter::InitializeClass, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(MeshFilter)

namespace
{
void OnDidAddComponent(Object* receiver, int, MessageData&)
{
    // The cast relies on the callback being registered for MeshFilter receivers below.
    static_cast<MeshFilter*>(receiver)->AssignMeshToComponents();
}
} // namespace

void MeshFilter::InitializeClass()
{
    // Lets a renderer or emitter that is added after the filter receive the mesh too.
    RegisterMessageCallback(ClassID(MeshFilter), kOnDidAddComponent, &OnDidAddComponent, ClassID(Component));
}

MeshFilter::MeshFilter(BaseAllocator* allocator, int mode)
    : Component(allocator, mode)
{
}

void MeshFilter::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // Loading does not go through SetSharedMesh, so the siblings are brought into line here.
    AssignMeshToComponents();
}

// Sets the mesh on both siblings without comparing, even if they already hold it.
void MeshFilter::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    if (MeshRenderer* renderer = QueryComponent<MeshRenderer>())
        renderer->SetSharedMesh(mesh);
    if (MeshParticleEmitter* emitter = QueryComponent<MeshParticleEmitter>())
        emitter->SetMesh(mesh);
}

void MeshFilter::AssignMeshToComponents()
{
    // Without a game object there are no siblings to look up.
    if (GetGameObjectPtr() == nullptr)
        return;
    MeshRenderer* renderer = QueryComponent<MeshRenderer>();
    if (renderer != nullptr && renderer->GetSharedMesh() != m_Mesh)
        renderer->SetSharedMesh(m_Mesh);
    MeshParticleEmitter* emitter = QueryComponent<MeshParticleEmitter>();
    if (emitter != nullptr && emitter->GetMesh() != m_Mesh)
        emitter->SetMesh(m_Mesh);
}

Mesh* MeshFilter::GetInstantiatedMesh()
{
    Mesh* instance = Mesh::InstantiateForOwner(m_Mesh.Dereference(), this);
    // If the call returns the mesh already held, nothing is passed on; a new instance replaces the
    // shared mesh here and in the siblings.
    if (PPtr<Mesh>(instance) != m_Mesh)
        SetSharedMesh(instance);
    return instance;
}

// An active object's renderer with content comes first. Otherwise the mesh bounds are moved into
// world space, which also covers inactive objects. If neither works, out is the zero box and the
// result is false.
bool GetRendererBounds(GameObject* go, AABB& out)
{
    if (go != nullptr)
    {
        Renderer* renderer = go->QueryComponent<Renderer>();
        if (renderer != nullptr && go->IsActive() && renderer->HasContent())
        {
            renderer->GetWorldAABB(out);
            return true;
        }
        MeshFilter* filter = go->QueryComponent<MeshFilter>();
        Mesh* mesh = filter != nullptr ? filter->GetSharedMesh().Dereference() : nullptr;
        Transform* transform = go->QueryComponent<Transform>();
        if (mesh != nullptr && transform != nullptr)
        {
            TransformAABB(mesh->GetBounds(), transform->GetLocalToWorldMatrix(), out);
            return true;
        }
    }
    out = AABB::zero;
    return false;
}
