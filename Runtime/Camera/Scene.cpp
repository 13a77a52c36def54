/*
 * Keeps the level's renderers and animated objects in lists and, for each cull, hands those that
 * pass the layer, frustum and visibility-cell tests to a callback. A renderer starts on the
 * dynamic list with its box and layer copied into its SceneHandle; culling reads these copies, so
 * changes must come through UpdateRendererBounds and UpdateRendererLayer. PostLoad decodes the
 * visibility data, and the next Cull sorts the renderers it names into the static list. BeginFrame
 * then releases the nodes not seen in the given frame and tells unseen animated objects so.
 */
#include "Runtime/Camera/Scene.h"

#include "Runtime/Camera/IntermediateRenderer.h"

#include <cmath>

#include "Runtime/Camera/ObjectReference.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Utilities/MemoryPool.h"

namespace
{
// Null until InitializeClass or the first GetSceneSlotPool call, and again after CleanupClass.
MemoryPool* gSceneSlotPool = nullptr;

SceneHandle& HandleOf(IntrusiveListNode* node)
{
    return *static_cast<ListNode<SceneHandle>*>(node)->GetData();
}

// The range test comes before the shift, since shifting by 32 or more is undefined. It also guards
// the layerFarDistance lookup in PassesFrustum, so this test must run first. A mask of 0x101
// passes layers 0 and 8.
bool PassesLayer(uint32_t cullingMask, int layer)
{
    return layer >= 0 && layer < 32 && (cullingMask & (1u << layer)) != 0;
}

// The far plane's distance follows the layer's.
bool PassesFrustum(const AABB& box, Plane planes[6], const float layerFarDistance[32], int layer)
{
    // This overwrites the caller's plane array; Cull saves the distance beforehand and restores it
    // at the end.
    planes[5].distance = layerFarDistance[layer];
    return IntersectAABBFrustum(box, planes);
}
} // namespace

// Null when the reference does not resolve or the object found is no BaseRenderer, so callers must
// test the result.
BaseRenderer* ResolveRendererReference(const RendererPPtr& reference)
{
    // Renderer components are drawables beside being components.
    return dynamic_cast<BaseRenderer*>(ResolveObjectOfClass(reference.GetInstanceID(), ClassID(Renderer)));
}

namespace Zorva
{
IMPLEMENT_CLASS(Scene, &Scene::InitializeClass, &Scene::CleanupClass)
IMPLEMENT_OBJECT_SERIALIZE(Scene)

void Scene::InitializeClass()
{
    // The test lets this run twice: as the class's start-up hook and from GetSceneSlotPool,
    // whichever comes first.
    if (gSceneSlotPool == nullptr)
        gSceneSlotPool = new MemoryPool(false, "SceneSlot", sizeof(SceneSlot), 65536);
}

void Scene::CleanupClass()
{
    delete gSceneSlotPool;
    gSceneSlotPool = nullptr;
}

Scene::Scene(BaseAllocator* allocator, int mode)
    : LevelGameManager(allocator, mode)
    , m_CullDepth(0)
    , m_PVSNodesDirty(false)
{
}

Scene::~Scene()
{
    ::ClearIntermediateRenderers(m_IntermediateRenderers);
    DiscardPVS();
    // Renderers still listed stay alive: they just leave the lists.
    ReleaseAllNodes();
    // The lists are emptied last, because ReleaseAllNodes finds the handles by walking them.
    m_DynamicRenderers.Clear();
    m_StaticRenderers.Clear();
    m_Animations.Clear();
}

// Every renderer enters as dynamic, even one the visibility data names; only RebuildPVSNodes makes
// it static.
void Scene::AddRenderer(BaseRenderer* renderer)
{
    SceneHandle& handle = renderer->GetSceneHandle();
    renderer->GetWorldAABB(handle.worldAABB);
    handle.visibleNode = nullptr;
    handle.owner = renderer;
    handle.layer = renderer->GetLayer();
    m_DynamicRenderers.PushBack(handle.listNode);
}

void Scene::RemoveRenderer(SceneHandle& handle)
{
    if (handle.visibleNode != nullptr)
    {
        // The flag must be set before the release, while the handle still has its node.
        handle.visibleNode->flags |= kSceneNodeReleasedSilently;
        ReleaseSceneNode(handle);
    }
    handle.listNode.RemoveFromList();
    if (handle.pvsIndex != -1)
    {
        // The slot is cleared so that a later cull does not reach the removed handle through its
        // index. The size test covers an index with no slot in the array.
        if ((size_t)handle.pvsIndex < m_PVSNodes.size())
            m_PVSNodes[handle.pvsIndex] = nullptr;
        handle.pvsIndex = -1;
    }
}

void Scene::UpdateRendererBounds(SceneHandle& handle)
{
    // The handle's box is refreshed in any case, since the next cull tests it. The dirty flags
    // matter only while a visible node exists.
    handle.owner->GetWorldAABB(handle.worldAABB);
    if (handle.visibleNode != nullptr)
        handle.visibleNode->flags |= kSceneNodeTransformDirty | kSceneNodeBoundsDirty;
}

void Scene::UpdateRendererLayer(SceneHandle& handle)
{
    handle.layer = handle.owner->GetLayer();
}

void Scene::AddAnimation(SceneAnimationRecord& record)
{
    // Starting unmarked lets the next Cull show the object at once.
    record.visibleThisFrame = 0;
    m_Animations.PushBack(record.listNode);
}

bool Scene::IsBoxVisibleInPVS(int cell, const AABB& box) const
{
    // Without visibility data, or in cell -1, every box counts as visible. The order of the tests
    // also keeps a null m_PVS from being used.
    return m_PVS == nullptr || cell == -1 || m_PVS->IsBoxVisible(cell, box.GetMin(), box.GetMax());
}

void Scene::Cull(const Vector3f& position, CullerNodeCallback callback, Culler& culler, Plane planes[6], uint32_t cullingMask,
                 const float layerFarDistance[32], const std::vector<BaseRenderer*>* cameraRenderers, bool usePVS, int frame)
{
    // Animated objects, then the static renderers (those the visibility
    // cell sees, or all of them), the dynamic ones and the intermediate
    // ones, each tested against the layer mask, the frustum and the cell.
    // The visibility nodes are rebuilt first if renderers changed.
    ++m_CullDepth;
    // The rebuild waits for a cull instead of running in PostLoad, because it takes only renderers
    // that are already in a list.
    if (m_PVSNodesDirty)
    {
        m_PVSNodesDirty = false;
        RebuildPVSNodes();
    }
    // The camera's visibility cell; -1 sees everything.
    const int cell = usePVS ? FindPVSCell(position) : -1;
    // The far plane is put back as it was when the cull ends.
    const float farDistance = planes[5].distance;

    // Animated objects become visible once a frame.
    for (IntrusiveListNode* node = m_Animations.First(); node != m_Animations.End();)
    {
        SceneAnimationRecord& record = *static_cast<ListNode<SceneAnimationRecord>*>(node)->GetData();
        node = node->GetNext();
        // Once one camera has seen the object, later culls skip it until BeginFrame clears the
        // mark, so it is told only once.
        if (record.visibleThisFrame != 0)
            continue;
        const int layer = record.GetLayer();
        if (!PassesLayer(cullingMask, layer))
            continue;
        const AABB bounds = record.GetWorldBounds();
        if (!PassesFrustum(bounds, planes, layerFarDistance, layer))
            continue;
        if (!IsBoxVisibleInPVS(cell, bounds))
            continue;
        record.SetRendererVisible(true);
        record.visibleThisFrame = 1;
    }

    // The callback may release the current node's renderer (a will-render
    // script among the later steps cannot: they run after the walk), so the
    // next element is taken first.
    auto consider = [&](SceneHandle& handle, bool pvsBoxTest, bool registered) {
        // The layer test stands first because it is cheap and because the frustum test uses the
        // layer as an array index.
        if (!PassesLayer(cullingMask, handle.layer))
            return;
        if (!PassesFrustum(handle.worldAABB, planes, layerFarDistance, handle.layer))
            return;
        if (pvsBoxTest && !IsBoxVisibleInPVS(cell, handle.worldAABB))
            return;
        callback(culler, handle, planes, frame, registered);
    };

    // Static renderers, those the cell sees or all of them, need no box test.
    if (cell != -1 && m_PVS != nullptr)
    {
        // The visibility data gives object indices. A slot is null when its renderer did not
        // resolve, was in no list at the rebuild, or has been removed since. Layer and frustum are
        // still tested.
        m_PVS->ForEachVisibleObject(cell, [&](int index) {
            if ((size_t)index < m_PVSNodes.size() && m_PVSNodes[index] != nullptr)
                consider(*m_PVSNodes[index], false, true);
        });
    }
    else
    {
        // Taken when there is no visibility data, and also when the camera stands in no known
        // cell.
        for (IntrusiveListNode* node = m_StaticRenderers.First(); node != m_StaticRenderers.End();)
        {
            SceneHandle& handle = HandleOf(node);
            node = node->GetNext();
            consider(handle, false, true);
        }
    }
    for (IntrusiveListNode* node = m_DynamicRenderers.First(); node != m_DynamicRenderers.End();)
    {
        SceneHandle& handle = HandleOf(node);
        node = node->GetNext();
        consider(handle, true, true);
    }
    // The scene's and the camera's intermediate renderers are not registered nodes.
    auto considerIntermediate = [&](const std::vector<BaseRenderer*>& renderers) {
        // The walk goes straight over the vector, so the callback must not add to it or remove
        // from it.
        for (BaseRenderer* renderer : renderers)
            consider(renderer->GetSceneHandle(), true, false);
    };
    considerIntermediate(m_IntermediateRenderers);
    if (cameraRenderers != nullptr)
        considerIntermediate(*cameraRenderers);

    // Otherwise the caller would get back the far distance of whichever layer was tested last.
    planes[5].distance = farDistance;
    --m_CullDepth;
}

void Scene::BeginFrame(int frame)
{
    // The frame number is cut to 16 bits for the comparison: frame 70000 becomes 4464.
    const int16_t stamp = int16_t(frame);
    for (IntrusiveList* list : { &m_StaticRenderers, &m_DynamicRenderers })
    {
        for (IntrusiveListNode* node = list->First(); node != list->End();)
        {
            SceneHandle& handle = HandleOf(node);
            // Taken before the release, so the walk goes on even if the current handle leaves its
            // list.
            node = node->GetNext();
            if (handle.visibleNode != nullptr && handle.visibleNode->lastVisibleFrame != stamp)
                ReleaseSceneNode(handle);
        }
    }
    for (IntrusiveListNode* node = m_Animations.First(); node != m_Animations.End();)
    {
        SceneAnimationRecord& record = *static_cast<ListNode<SceneAnimationRecord>*>(node)->GetData();
        node = node->GetNext();
        if (record.visibleThisFrame == 0)
            record.SetRendererVisible(false);
    }
    // A second walk clears the marks once all objects have been told, so the next frame's culls
    // start afresh. It calls nothing outside, so it can step in place.
    for (IntrusiveListNode* node = m_Animations.First(); node != m_Animations.End(); node = node->GetNext())
        static_cast<ListNode<SceneAnimationRecord>*>(node)->GetData()->visibleThisFrame = 0;
}

// Unlike BeginFrame, this releases every visible node, whatever frame it was last seen in.
void Scene::ReleaseAllNodes()
{
    for (IntrusiveList* list : { &m_StaticRenderers, &m_DynamicRenderers })
    {
        for (IntrusiveListNode* node = list->First(); node != list->End();)
        {
            SceneHandle& handle = HandleOf(node);
            node = node->GetNext();
            if (handle.visibleNode != nullptr)
                ReleaseSceneNode(handle);
        }
    }
}

void Scene::ClearIntermediateRenderers()
{
    ::ClearIntermediateRenderers(m_IntermediateRenderers);
}

int Scene::FindPVSCell(const Vector3f& position) const
{
    return m_PVS != nullptr ? m_PVS->FindCell(position) : -1;
}

void Scene::DiscardPVS()
{
    m_PVS.reset();
    // The indices are reset before the static list is joined to the dynamic one, while its members
    // can still be told apart.
    for (IntrusiveListNode* node = m_StaticRenderers.First(); node != m_StaticRenderers.End(); node = node->GetNext())
        HandleOf(node).pvsIndex = -1;
    m_DynamicRenderers.AppendList(m_StaticRenderers);
    m_PVSNodes.clear();
    m_PVSNodesDirty = false;
}

void Scene::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // Old data goes first, so a level without visibility data ends up with all its renderers
    // dynamic.
    DiscardPVS();
    if (m_PVSData.empty())
        return;
    m_PVS = PVSRuntime::Decode(m_PVSData.data(), m_PVSData.size(), m_PVSObjectsArray.size());
    // A failed decode leaves m_PVS null, and the scene then culls as if it had no visibility data.
    m_PVSNodesDirty = m_PVS != nullptr;
}

void Scene::RebuildPVSNodes()
{
    // One number links three places: entry i of m_PVSObjectsArray, slot i of m_PVSNodes and the
    // handle's pvsIndex. All slots start null, so skipped entries stay harmless to Cull.
    m_PVSNodes.assign(m_PVSObjectsArray.size(), nullptr);
    for (size_t i = 0; i < m_PVSObjectsArray.size(); ++i)
    {
        BaseRenderer* renderer = ResolveRendererReference(m_PVSObjectsArray[i]);
        if (renderer == nullptr)
            continue;
        SceneHandle& handle = renderer->GetSceneHandle();
        // A renderer in no list is not registered with the scene, and listing it here would make
        // it visible.
        if (!handle.listNode.IsInList())
            continue;
        m_StaticRenderers.PushBack(handle.listNode);
        handle.pvsIndex = int(i);
        m_PVSNodes[i] = &handle;
    }
}
} // namespace Zorva

Zorva::Scene* GetScenePtr()
{
    // Tools and tests may hold another class in the slot.
    return dynamic_cast<Zorva::Scene*>(GetManagerPtrFromContext(ManagerContext::kScene));
}

Zorva::Scene& GetScene()
{
    // The slot must hold a Scene; where it may not, use GetScenePtr and test for null.
    return *GetScenePtr();
}

MemoryPool& GetSceneSlotPool()
{
    // Makes the pool on demand for callers that come before the class's own start-up hook.
    if (gSceneSlotPool == nullptr)
        Zorva::Scene::InitializeClass();
    return *gSceneSlotPool;
}

void SceneBeginFrame(int frame)
{
    // Without a scene the frame start does nothing, so the caller need not check.
    if (Zorva::Scene* scene = GetScenePtr())
        scene->BeginFrame(frame);
}

void SceneClearIntermediateRenderers()
{
    if (Zorva::Scene* scene = GetScenePtr())
        scene->ClearIntermediateRenderers();
}
