/*
 * Turns a mesh into a kit shape and keeps that shape in step with the scale, the settings and
 * loaded data. Create is the full path: it drops the old shape, picks or cooks a kit mesh, joins
 * the mesh's user list and hands over to CreateShape. ReCreate is the short path, which puts a new
 * shape on the kit mesh already in use. m_SharesMeshData carries the ownership between them: while
 * it is false the kit mesh belongs to this collider, and Cleanup has to release it once the shape
 * is gone.
 */
#include "Runtime/Dynamics/MeshCollider.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Transform.h"

IMPLEMENT_CLASS(MeshCollider, &MeshCollider::InitializeClass, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(MeshCollider)

namespace
{
// The mesh's cooking options: the points through the scale matrix, and the
// triangles turned when the matrix mirrors them.
enum
{
    kCookScaled = 2,
    kCookFlipped = 8,
};

void OnMeshDeleted(Object* receiver, int, MessageData&)
{
    static_cast<MeshCollider*>(receiver)->Cleanup();
}

// A mesh with fewer than three collision indices or no vertices is not cooked.
float Determinant3x3(const Matrix4x4f& m)
{
    // Negative when an odd number of axes is mirrored: a scale of (-1, 1, 1) gives -1, so Create
    // cooks with 2 | 8 = 10, while (-1, -1, 1) gives 1 and the triangles keep their order.
    return m.Get(0, 0) * (m.Get(1, 1) * m.Get(2, 2) - m.Get(1, 2) * m.Get(2, 1)) -
           m.Get(0, 1) * (m.Get(1, 0) * m.Get(2, 2) - m.Get(1, 2) * m.Get(2, 0)) +
           m.Get(0, 2) * (m.Get(1, 0) * m.Get(2, 1) - m.Get(1, 1) * m.Get(2, 0));
}

bool CanBeCooked(const Mesh& mesh)
{
    return mesh.GetCollisionTriangles().size() > 2 && mesh.GetVertexCount() > 0;
}

// The pointer has lost its type, so convex must tell which kind the mesh was cooked as; the wrong
// value would cast it to the wrong class.
void ReleaseKitMesh(bool convex, void* kitMesh)
{
    NxPhysicsSDK* sdk = GetPhysicsSDKIfKit();
    if (sdk == nullptr || kitMesh == nullptr)
        return;
    if (convex)
        sdk->releaseConvexMesh(*static_cast<NxConvexMesh*>(kitMesh));
    else
        sdk->releaseTriangleMesh(*static_cast<NxTriangleMesh*>(kitMesh));
}
} // namespace

void MeshCollider::InitializeClass()
{
    RegisterMessageCallback(ClassID(MeshCollider), kOnDidModifyMeshDelete, &OnMeshDeleted, 0);
}

MeshCollider::MeshCollider(BaseAllocator* allocator, int mode)
    : Collider(allocator, mode)
    , m_SmoothSphereCollisions(false)
    , m_Convex(false)
    , m_SharesMeshData(true)
    , m_MeshInstanceID(0)
    , m_MeshUserLink(this)
{
}

MeshCollider::~MeshCollider()
{
    // The base destructor would not release a private kit mesh.
    Cleanup();
}

Mesh* MeshCollider::GetSharedMesh() const
{
    return m_Mesh;
}

void MeshCollider::Create(const Rigidbody* ignore)
{
    Cleanup();
    Mesh* mesh = m_Mesh;
    if (mesh == nullptr)
    {
        m_MeshInstanceID = 0;
        return;
    }
    // Noted before the mesh is tried, so SetSharedMesh does not try the same mesh again after a
    // failed cook.
    m_MeshInstanceID = mesh->GetInstanceID();
    if (!CanBeCooked(*mesh))
        return;
    Matrix4x4f scale;
    Transform* transform = QueryComponent<Transform>();
    const bool scaled = transform != nullptr && (transform->GetWorldScaleMatrix(scale) &
                                                 (Transform::kUniformScaleTransform | Transform::kNonUniformScaleTransform));
    void* kitMesh;
    if (scaled || mesh->IsCollisionDataStale())
    {
        m_SharesMeshData = false;
        // A stale but unscaled mesh takes the same path with the identity, whose determinant of 1
        // asks for no flip.
        if (!scaled)
            scale = IdentityMatrix4x4;
        // A mirroring scale would turn the triangles inside out.
        const int options = kCookScaled | (Determinant3x3(scale) < 0.0f ? kCookFlipped : 0);
        kitMesh = m_Convex ? static_cast<void*>(mesh->CreateConvexPhysicsMesh(scale, options))
                           : static_cast<void*>(mesh->CreateTrianglePhysicsMesh(scale, options));
    }
    else
    {
        m_SharesMeshData = true;
        kitMesh = m_Convex ? static_cast<void*>(mesh->GetSharedConvexMesh())
                           : static_cast<void*>(mesh->GetSharedTriangleMesh());
    }
    if (kitMesh == nullptr)
        return;
    mesh->AddObjectUser(m_MeshUserLink);
    CreateShape(kitMesh, ignore);
    // A private mesh no shape took would be lost.
    if (m_Shape == nullptr && !m_SharesMeshData)
    {
        ReleaseKitMesh(m_Convex, kitMesh);
        m_SharesMeshData = true;
    }
}

void MeshCollider::CreateShape(void* kitMesh, const Rigidbody* ignore)
{
    const uint32_t flags = m_SmoothSphereCollisions ? NX_MESH_SMOOTH_SPHERE_COLLISIONS : 0;
    if (m_Convex)
    {
        NxConvexShapeDesc desc;
        desc.meshData = static_cast<NxConvexMesh*>(kitMesh);
        desc.meshFlags = flags;
        FinalizeCreate(desc, true, ignore);
    }
    else
    {
        NxTriangleMeshShapeDesc desc;
        desc.meshData = static_cast<NxTriangleMesh*>(kitMesh);
        desc.meshFlags = flags;
        desc.meshPagingMode = 0;
        FinalizeCreate(desc, true, ignore);
    }
}

void MeshCollider::Cleanup()
{
    // Comes before the shape test because Create adds the link before it has a shape; when no
    // shape came of it, the link must still go.
    m_MeshUserLink.RemoveFromList();
    if (m_Shape == nullptr)
        return;
    // The kit mesh is taken before the shape goes.
    const bool convex = m_Shape->getConvexMesh() != nullptr;
    // The shape is asked rather than m_Convex, which SetConvex or a load may already have changed;
    // the release has to match the mesh that was really made.
    void* kitMesh = convex ? static_cast<void*>(m_Shape->getConvexMesh()) : static_cast<void*>(m_Shape->getTriangleMesh());
    Collider::Cleanup();
    if (m_SharesMeshData)
        return;
    ReleaseKitMesh(convex, kitMesh);
    m_SharesMeshData = true;
}

void MeshCollider::ReCreate()
{
    if (m_Shape == nullptr)
        return;
    // The same kit mesh serves the new shape: it is not released.
    const bool convex = m_Shape->getConvexMesh() != nullptr;
    void* kitMesh = convex ? static_cast<void*>(m_Shape->getConvexMesh()) : static_cast<void*>(m_Shape->getTriangleMesh());
    // The base version is called directly because this class's own Cleanup would release a private
    // kit mesh and leave the mesh's user list.
    Collider::Cleanup();
    CreateShape(kitMesh, nullptr);
    if (m_Shape == nullptr && !m_SharesMeshData)
    {
        ReleaseKitMesh(convex, kitMesh);
        m_SharesMeshData = true;
    }
}

void MeshCollider::ScaleChanged()
{
    // The scale is cooked into the kit mesh, so a new pose is not enough. Back at unit scale,
    // Create returns to the shared mesh unless that is stale.
    Create(nullptr);
}

void MeshCollider::TransformChanged(int flags)
{
    Collider::TransformChanged(flags);
    UpdateShapePose(flags);
}

void MeshCollider::SetSharedMesh(Mesh* mesh)
{
    // Null counts as 0, the value Create records when it finds no mesh.
    const int id = mesh != nullptr ? mesh->GetInstanceID() : 0;
    if (id == m_MeshInstanceID)
        return;
    m_Mesh = mesh;
    if (IsActive() && GetEnabled())
        Create(nullptr);
}

void MeshCollider::SetConvex(bool convex)
{
    m_Convex = convex;
    if (m_Shape != nullptr)
        Create(nullptr);
}

void MeshCollider::SetSmoothSphereCollisions(bool smooth)
{
    m_SmoothSphereCollisions = smooth;
    if (m_Shape != nullptr)
        Create(nullptr);
}

void MeshCollider::PostLoad(int mode)
{
    if (m_Shape != nullptr)
    {
        // The setter gets the field's own value: a load has already written the field, and the
        // call is made for the rebuild.
        if (m_Convex != (m_Shape->getConvexMesh() != nullptr))
            SetConvex(m_Convex);
        if (m_SmoothSphereCollisions != ((m_Shape->getMeshFlags() & NX_MESH_SMOOTH_SPHERE_COLLISIONS) != 0))
            SetSmoothSphereCollisions(m_SmoothSphereCollisions);
        // m_Mesh is already the loaded one here; m_MeshInstanceID still names the mesh of the last
        // Create, which is how a changed mesh is noticed.
        SetSharedMesh(m_Mesh);
    }
    Collider::PostLoad(mode);
}

void MeshCollider::Reset()
{
    Super::Reset();
    m_SmoothSphereCollisions = false;
    m_Convex = false;
    // Only an unset reference is filled from the object's mesh filter; a mesh already chosen
    // survives the reset.
    if (m_Mesh.IsNull() && GetGameObjectPtr() != nullptr)
        if (MeshFilter* filter = QueryComponent<MeshFilter>())
        {
            m_Mesh = filter->GetSharedMesh();
            if (IsActive() && GetEnabled() && m_Mesh.Dereference() != nullptr)
                Create(nullptr);
        }
}
