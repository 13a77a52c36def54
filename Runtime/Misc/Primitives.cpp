/*
 * Builds a ready-made game object from one row of a fixed shape table, which gives the object's
 * name, its collider class and its built-in mesh. The class registry is asked first whether the
 * collider can be made, and the answer decides the component list. The mesh then goes into the
 * filter before the collider is reset, and the renderer gets its material last.
 */
#include "Runtime/Misc/Primitives.h"

#include <algorithm>

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"

using Zorva::Material;

namespace
{
struct PrimitiveRow
{
    const char* name;
    const char* collider;
    const char* mesh;
};

// Indexed directly by the shape number, so the rows must stay in the order of PrimitiveShape: 3
// picks the Cube row.
const PrimitiveRow kPrimitives[] = {
    { "Sphere", "SphereCollider", "New-Sphere.fbx" },
    { "Capsule", "CapsuleCollider", "New-Capsule.fbx" },
    { "Cylinder", "CapsuleCollider", "New-Cylinder.fbx" },
    { "Cube", "BoxCollider", "Cube.fbx" },
    { "Plane", "MeshCollider", "New-Plane.fbx" },
};

// A component class this player can make: known by name and registered with its factory.
bool CanProduceComponent(const char* name)
{
    // -1 stands for an unknown name. A known class still fails when it is not a component or its
    // record has no factory.
    const int classID = Object::ClassIDOfNameString(name);
    if (classID == -1 || !Object::IsClassDerivedFrom(classID, ClassID(Component)))
        return false;
    const ClassRecord* record = Object::FindClassRecord(classID);
    return record != nullptr && record->factory != nullptr;
}

Object* GetBuiltin(int classID, const char* name)
{
    return GetBuiltinResourceManager().GetResource(classID, name);
}
} // namespace

GameObject* CreatePrimitive(int type)
{
    if (type < kPrimitiveSphere || type > kPrimitivePlane)
        return nullptr;
    const PrimitiveRow& row = kPrimitives[type];

    // A player built without the physics classes makes the shape alone.
    const bool hasCollider = CanProduceComponent(row.collider);
    if (!hasCollider)
        LogMessageString(FormatString("%s is made without its %s: this player has no physics.", row.name, row.collider),
                         0, ZORVA_SOURCE_FILE, __LINE__, kLogModeLog, 0, 0);
    // The null pointer ends the variable list of component class names, so it must stay last.
    GameObject& go = hasCollider ? CreateGameObject(row.name, "MeshFilter", row.collider, "MeshRenderer", nullptr)
                                 : CreateGameObject(row.name, "MeshFilter", "MeshRenderer", nullptr);

    // The cast is unchecked: the class ID passed to the lookup has to name the type cast to.
    Mesh* mesh = static_cast<Mesh*>(GetBuiltin(ClassID(Mesh), row.mesh));
    if (MeshFilter* filter = go.QueryComponent<MeshFilter>())
        filter->SetSharedMesh(PPtr<Mesh>(mesh));

    // The collider takes its size from the mesh now present.
    if (hasCollider)
        if (Component* collider = go.QueryComponentByClassID(Object::ClassIDOfNameString(row.collider)))
            ResetObjectAndPostLoad(*collider);

    if (Renderer* renderer = go.QueryComponent<Renderer>())
    {
        Material* material = static_cast<Material*>(GetBuiltin(ClassID(Material), "Default-Diffuse.mat"));
        // Slot 0 must exist before it is written; a renderer that already has more slots keeps
        // them.
        renderer->SetMaterialCount(std::max(renderer->GetMaterialCount(), 1));
        renderer->SetMaterialAt(PPtr<Material>(material), 0);
    }
    return &go;
}
