/*
 * Passes the wind to a tree's mesh renderer. InitializeClass registers a callback for
 * kOnWillRenderObject, the callback casts the receiver to Tree, and OnWillRenderObject refills the
 * renderer's property block with the wind computed for its bounds.
 */
#include "Runtime/Terrain/Tree.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/TerrainPropertyID.h"
#include "Runtime/Terrain/Wind.h"

IMPLEMENT_CLASS(Tree, &Tree::InitializeClass, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(Tree)

namespace
{
void OnWillRenderObjectMessage(Object* receiver, int, MessageData&)
{
    // The cast is unchecked and relies on the callback being registered under ClassID(Tree).
    static_cast<Tree*>(receiver)->OnWillRenderObject();
}
} // namespace

void Tree::InitializeClass()
{
    RegisterMessageCallback(ClassID(Tree), kOnWillRenderObject, &OnWillRenderObjectMessage, 0);
}

Tree::Tree(BaseAllocator* allocator, int mode) : Component(allocator, mode) {}

Tree::~Tree() {}

void Tree::OnWillRenderObject()
{
    static const TerrainPropertyID kWind("_Wind");
    MeshRenderer* renderer = QueryComponent<MeshRenderer>();
    if (renderer == nullptr)
        return;
    AABB bounds;
    renderer->GetWorldAABB(bounds);
    const Vector4f wind = WindManager::GetInstance().ComputeWindForce(bounds);
    MaterialPropertyBlock& block = renderer->GetCustomProperties();
    // Drops every property already in the block, so values set there by other code do not survive
    // this call.
    block.Clear();
    block.AddVector(kWind, wind);
}
