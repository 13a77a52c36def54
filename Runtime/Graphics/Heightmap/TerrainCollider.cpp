/*
 * Puts a terrain's height field into the physics scene as one shape, and adds a separate capsule
 * actor for each tree whose prefab has a capsule collider. Create always tears down through
 * Cleanup before building, so it serves for both the first build and a rebuild. A collider with a
 * shape is linked into the heightmap's list until Cleanup unlinks it. A terrain change message
 * announcing the data's destruction also leads to Cleanup, and a hook registered with the class
 * turns hit points into terrain texture coordinates.
 */
#include "Runtime/Graphics/Heightmap/TerrainCollider.h"

#include <cmath>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/ShapeColliders.h"
#include "Runtime/Graphics/Heightmap/Heightmap.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TreeDatabase.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(TerrainCollider, &TerrainCollider::InitializeClass, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(TerrainCollider)

namespace
{
// The data is being destroyed.
const int kTerrainDataDestroyed = 256;

// The value is compared whole, not tested as a bit, so other change notices pass through here
// without effect.
void OnTerrainChangedMessage(Object* receiver, int, MessageData& data)
{
    if (data.GetInt() == kTerrainDataDestroyed)
        static_cast<TerrainCollider*>(receiver)->Cleanup();
}

// A hit's place over the terrain: its offset from the game object's
// position across the terrain's size.
bool TerrainTexCoord(const Collider& collider, const Vector3f& point, Vector2f& texCoord)
{
    // The hook can be handed a collider of another type; the cast then gives null and the function
    // returns false with texCoord untouched.
    const TerrainCollider* terrain = dynamic_cast<const TerrainCollider*>(&collider);
    const Transform* transform = terrain != nullptr ? terrain->QueryComponent<Transform>() : nullptr;
    if (transform == nullptr)
        return false;
    const Vector3f position = transform->GetPosition();
    const Vector3f& inverse = terrain->GetCachedInvSize();
    // Only the position is taken off, not a rotation. With the terrain at x = 100 and 200 wide, a
    // hit at x = 150 gives 0.25.
    texCoord = Vector2f((point.x - position.x) * inverse.x, (point.z - position.z) * inverse.z);
    return true;
}

// A missing material or an index of zero or less gives material 0, so a negative index never
// reaches the cast.
NxMaterialIndex KitMaterialIndex(const PhysicMaterial* material)
{
    return material != nullptr && material->GetMaterialIndex() > 0 ? static_cast<NxMaterialIndex>(material->GetMaterialIndex())
                                                                    : 0;
}
} // namespace

void TerrainCollider::InitializeClass()
{
    RegisterMessageCallback(ClassID(TerrainCollider), kOnTerrainChanged, &OnTerrainChangedMessage,
                            MessageIdentifier::kIntParameter);
    SetColliderTexCoordHook(&TerrainTexCoord);
}

TerrainCollider::TerrainCollider(BaseAllocator* allocator, int mode)
    : Collider(allocator, mode)
    , m_CreateTreeColliders(true)
    , m_HeightmapNode(this)
    , m_CachedInvSize(1.0f, 1.0f, 1.0f)
{
}

TerrainCollider::~TerrainCollider()
{
    // The base destructor would leave the trees behind.
    Cleanup();
}

void TerrainCollider::Reset()
{
    Super::Reset();
    m_CreateTreeColliders = true;
}

TerrainData* TerrainCollider::GetTerrainData() const
{
    return m_TerrainData;
}

// Setting the same asset again is ignored and rebuilds nothing. The new reference is stored before
// Create, which reads it from the member.
void TerrainCollider::SetTerrainData(PPtr<TerrainData> terrainData)
{
    if (terrainData.GetInstanceID() == m_TerrainData.GetInstanceID())
        return;
    m_TerrainData = terrainData;
    // A collider that is off or on an inactive object makes no shape until it comes on.
    if (IsActive() && GetEnabled())
        Create(nullptr);
    else
        Cleanup();
}

void TerrainCollider::Create(const Rigidbody* ignore)
{
    // Cleaning up before the early returns means that a collider whose data or height field is
    // missing ends with no shape rather than the old one.
    Cleanup();
    TerrainData* terrainData = m_TerrainData;
    if (terrainData == nullptr)
        return;
    Heightmap& heightmap = terrainData->GetHeightmap();
    NxHeightField* field = heightmap.GetNxHeightField();
    if (field == nullptr)
        return;
    const Vector3f& scale = heightmap.GetScale();
    NxHeightFieldShapeDesc desc;
    desc.heightField = field;
    // Turns stored samples into world heights: with scale.y = 600, a sample of 16383 stands at
    // 300.
    desc.heightScale = scale.y / float(Heightmap::kMaxHeight);
    desc.rowScale = scale.x;
    desc.columnScale = scale.z;
    // Drops the low seven bits of the material index: 300 gives 2, and any index below 128 gives
    // 0.
    desc.materialIndexHighBits = static_cast<NxMaterialIndex>(heightmap.GetMaterialIndex() >> 7);
    desc.holeMaterial = 1;
    desc.meshFlags = NX_MESH_SMOOTH_SPHERE_COLLISIONS;
    const Vector3f size = heightmap.GetSize();
    // Kept for the texture coordinate hook, which reads x and z; they stay at 1 until a Create
    // gets this far.
    m_CachedInvSize = Vector3f(1.0f / size.x, 1.0f / scale.y, 1.0f / size.z);
    FinalizeCreate(desc, true, ignore);
    // Linked only when a shape was really made, so the heightmap's list holds just the colliders
    // built on its field.
    if (m_Shape != nullptr)
        heightmap.GetColliders().PushBack(m_HeightmapNode);
    if (m_CreateTreeColliders && IsWorldPlaying())
        CreateTreeColliders();
}

// Builds one actor per tree instance, all from a single pair of descriptions. The actor
// description holds a pointer to the capsule description, so changing the capsule's fields in the
// loop is enough to change the next actor. No body is set, which makes the actors static.
void TerrainCollider::CreateTreeColliders()
{
    NxScene* scene = GetPhysicsScene();
    TerrainData* terrainData = m_TerrainData;
    if (scene == nullptr || terrainData == nullptr || GetGameObjectPtr() == nullptr)
        return;
    const TreeDatabase& trees = terrainData->GetTreeDatabase();
    const std::vector<TreePrototype>& prototypes = trees.GetTreePrototypes();
    const Vector3f size = terrainData->GetHeightmap().GetSize();
    const Vector3f terrainPosition = QueryComponent<Transform>()->GetPosition();

    NxCapsuleShapeDesc capsuleDesc;
    // Placeholder sizes; the loop overwrites them before an actor is created.
    capsuleDesc.radius = 1.0f;
    capsuleDesc.height = 1.0f;
    capsuleDesc.flags = 0;
    // The trees take this collider's material, not that of the prefab's capsule.
    capsuleDesc.materialIndex = KitMaterialIndex(GetMaterial());
    capsuleDesc.userData = this;
    NxActorDesc actorDesc;
    actorDesc.shapes.push_back(&capsuleDesc);
    actorDesc.userData = this;
    actorDesc.group = static_cast<NxActorGroup>(ActorGroupForSupportedMessages(GetGameObject().GetSupportedMessages()));

    for (const TreeInstance& instance : trees.GetTreeInstances())
    {
        // Loaded instances are never validated: any index may arrive.
        if (instance.index < 0 || static_cast<size_t>(instance.index) >= prototypes.size())
        {
            ErrorStringObject("Prototype for tree missing.", this);
            continue;
        }
        GameObject* prefab = prototypes[instance.index].prefab;
        CapsuleCollider* capsule =
            prefab != nullptr ? static_cast<CapsuleCollider*>(prefab->QueryComponentByClassID(ClassID(CapsuleCollider)))
                              : nullptr;
        // Trees whose prefab is missing or has no capsule collider are skipped without a message.
        if (capsule == nullptr)
            continue;
        const float width = std::fabs(instance.widthScale);
        capsuleDesc.radius = std::max(0.00001f, capsule->GetRadius() * width);
        // The kit's capsule height leaves out the two round ends, so they are subtracted from the
        // full height. Height 10 scaled by 1.5 with a radius of 1 gives 15 - 2 = 13. When the ends
        // use up the whole height, the small floor keeps the value positive.
        capsuleDesc.height = std::max(0.00001f, std::max(0.00001f, std::fabs(capsule->GetHeight() * instance.heightScale)) -
                                                    2.0f * capsule->GetRadius() * width);
        capsuleDesc.group = static_cast<NxCollisionGroup>(prefab->GetLayer() & 31);
        const Vector3f& centre = capsule->GetCenter();
        // The instance position is a fraction of the terrain's size: 0.25 along a 200 wide terrain
        // is 50 from its origin. The capsule's centre is scaled like the tree and added on top.
        const Vector3f position = terrainPosition + Scale(size, instance.position) +
                                  Vector3f(centre.x * instance.widthScale, centre.y * instance.heightScale,
                                           centre.z * instance.widthScale);
        actorDesc.globalPose = NxMat34();
        actorDesc.globalPose.t = ToNx(position);
        NxActor* actor = scene->createActor(actorDesc);
        // Only actors that were created are recorded, so Cleanup never meets a null shape.
        if (actor != nullptr)
            m_TreeShapes.push_back(actor->getShapes()[0]);
    }
}

// Each tree shape has an actor to itself, so releasing that actor removes the shape too. The scene
// is reached through the shape, not the game object. Emptying the list afterwards keeps a repeated
// call, such as the one from the destructor, from releasing an actor twice.
void TerrainCollider::Cleanup()
{
    Collider::Cleanup();
    for (NxShape* shape : m_TreeShapes)
        shape->getActor().getScene().releaseActor(shape->getActor());
    m_TreeShapes.clear();
    m_HeightmapNode.RemoveFromList();
}

void TerrainCollider::TransformChanged(int flags)
{
    Collider::TransformChanged(flags);
    if (m_Shape != nullptr)
        UpdatePose();
}

void TerrainCollider::UpdatePose()
{
    if (m_Shape == nullptr)
        return;
    // Only the translation is filled in, so the transform's rotation does not turn the height
    // field.
    NxMat34 pose;
    pose.t = ToNx(QueryComponent<Transform>()->GetPosition());
    m_Shape->setGlobalPose(pose);
}
