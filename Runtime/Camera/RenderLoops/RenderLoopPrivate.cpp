/*
 * Turns a camera's visible nodes into queue entries and runs the draw order of one frame.
 * DoRenderLoop resets the per-camera state with PrepareFrame, fills both queues with
 * BuildRenderQueues, then hands each queue to a path loop, which reads the view, the queue range
 * and the renderables flag back from the shared RenderLoop. The pass orders, RenderableCursor and
 * the per-object device helpers further down serve those loops. CleanupAfterRender has to follow
 * each frame, because the next PrepareFrame forgets held textures without releasing them. The
 * installed hooks pass a loop around as a void pointer.
 */
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"

#include <algorithm>

#include "External/vorlex/Library/pass.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/VertexLitRenderLoop.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertyNames.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"

// Both path loops receive a reference to an object still under construction, so their constructors
// should do no more than store it: the temporary texture slots are initialised after them, and the
// view, position and flags are placeholders until PrepareFrame.
RenderLoop::RenderLoop(Camera& camera)
    : m_Camera(&camera)
    , m_WorldToCamera(IdentityMatrix4x4)
    , m_CameraPosition(0.0f, 0.0f, 0.0f)
    , m_Orthographic(false)
    , m_DontRenderRenderables(false)
    , m_QueueIndexMin(0)
    , m_QueueIndexMax(kQueueIndexTransparentFirst)
    , m_Self(this)
    , m_ForwardLoop(new ForwardShaderRenderLoop(*this))
    , m_VertexLoop(new VertexLitRenderLoop(*this))
    , m_TempTextures()
    , m_TempTextureCount(0)
{
}

// Defined here because the header only forward-declares the two path loops, and unique_ptr needs
// their complete types to delete them.
RenderLoop::~RenderLoop() = default;

void RenderLoop::PrepareFrame(Camera* camera, bool dontRenderRenderables)
{
    m_Camera = camera;
    m_WorldToCamera = camera->GetWorldToCameraMatrix();
    Transform* transform = camera->QueryComponent<Transform>();
    m_CameraPosition = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    m_Orthographic = camera->GetOrthographic();
    m_DontRenderRenderables = dontRenderRenderables;
    // Clearing matters because BuildRenderQueues appends; without it the last frame's entries,
    // with their raw node and material pointers, would be drawn again.
    m_Opaque.clear();
    m_Transparent.clear();
    m_TempTextureCount = 0;
}

bool RenderLoop::HoldTempTexture(Texture* texture)
{
    // With eight slots the ninth texture of a frame is refused, and CleanupAfterRender will not
    // release a refused one.
    if (m_TempTextureCount == kMaxTempTextures)
        return false;
    m_TempTextures[m_TempTextureCount++] = texture;
    return true;
}

// Releases each held texture through the camera hook, then empties the list so that a second call
// releases nothing twice. The count is reset even when no hook is installed.
void RenderLoop::CleanupAfterRender()
{
    const CameraRenderHooks& hooks = GetCameraRenderHooks();
    for (int i = 0; i < m_TempTextureCount; ++i)
        if (hooks.releaseTemporaryRenderTexture != nullptr)
            hooks.releaseTemporaryRenderTexture(m_TempTextures[i]);
    m_TempTextureCount = 0;
    Vorlex::ReleaseGrabTextures();
}

Zorva::Material* GetDefaultMaterial()
{
    return static_cast<Zorva::Material*>(
        GetBuiltinResourceManager().GetResource(ClassID(Material), "Default-Diffuse.mat"));
}

void BuildRenderQueues(RenderLoop& loop, const VisibleNodes& visibleNodes)
{
    // PrepareFrame must have run for this camera, since the view, the position and the projection
    // kind are read from the loop.
    const Matrix4x4f& view = loop.m_WorldToCamera;
    for (SceneSlot* node : visibleNodes)
    {
        if (node == nullptr || node->handle == nullptr)
            continue;
        BaseRenderer* renderer = node->handle->owner;
        const Vector3f& center = node->handle->worldAABB.GetCenter();
        // Only the third row of the view matrix is needed for the depth. The camera looks down
        // negative z, so a centre 10 units in front gives -10.
        const float viewZ = view.Get(2, 0) * center.x + view.Get(2, 1) * center.y + view.Get(2, 2) * center.z + view.Get(2, 3);
        const Vector3f toCamera = center - loop.m_CameraPosition;
        // Both forms grow towards the camera, so the sort needs no projection case: centres 3 and
        // 5 units away give -9 and -25 in perspective. An orthographic camera uses depth alone, so
        // a sideways offset does not count as distance.
        const float distance = loop.m_Orthographic ? viewZ : -Dot(toCamera, toCamera);
        const int materialCount = renderer->GetMaterialCount();
        const int staticBatchIndex = renderer->GetStaticBatchIndex();
        for (int i = 0; i < materialCount; ++i)
        {
            Zorva::Material* material = renderer->GetMaterial(i).Dereference();
            // An empty slot still gets an entry, drawn with the default material. The sort reads
            // the material's instance ID unchecked, so no entry may carry a null material.
            if (material == nullptr)
                material = GetDefaultMaterial();
            // Nothing can draw the slot without any material at all.
            if (material == nullptr)
                continue;
            RenderObjectData entry;
            entry.material = material;
            // Narrowed to 16 bits, so a queue number has to fit in -32768 to 32767; the ranges
            // drawn here end at 5000.
            entry.queueIndex = int16_t(material->GetRenderQueue());
            entry.subsetIndex = uint16_t(renderer->GetSubsetIndex(i));
            entry.materialIndex = i;
            entry.staticBatchIndex = staticBatchIndex;
            entry.distance = distance;
            // The sign is turned so that this one is positive in front of the camera: a view z of
            // -10 gives 10.
            entry.distanceAlongView = -viewZ;
            entry.visibleNode = node;
            entry.shader = material->GetShader();
            // Queue 2500 still goes to the opaque list and 2501 is the first transparent one,
            // matching the ranges DoRenderLoop sets.
            if (entry.queueIndex > kQueueIndexOpaqueLast)
                loop.m_Transparent.push_back(entry);
            else
                loop.m_Opaque.push_back(entry);
        }
    }
}

namespace
{
// Draws nothing unless the camera clears to a skybox and both a material and the hook exist.
void RenderCameraSkybox(Camera& camera)
{
    if (camera.GetClearFlags() != kCameraClearSkybox)
        return;
    Material* skybox = camera.GetCameraSkyboxMaterial();
    const CameraRenderHooks& hooks = GetCameraRenderHooks();
    if (skybox != nullptr && hooks.renderSkybox != nullptr)
        hooks.renderSkybox(skybox, camera);
}
} // namespace

void DoRenderLoop(Camera& camera, RenderLoop& loop, int renderingPath, VisibleNodes& visibleNodes,
                  bool dontRenderRenderables)
{
    loop.PrepareFrame(&camera, dontRenderRenderables);
    BuildRenderQueues(loop, visibleNodes);
    // The ranges are half-open, 0 to 2501 and then 2501 to 5000, so a renderable with key 2501
    // belongs to the second run only. They must be set before each PerformRendering, which takes
    // its renderables from them.
    loop.m_QueueIndexMin = 0;
    loop.m_QueueIndexMax = kQueueIndexTransparentFirst;
    // The opaque queue, the skybox, then the transparent queue.
    switch (renderingPath)
    {
    case kRenderPathForward:
        loop.m_ForwardLoop->PerformRendering(loop.m_Opaque, true, false);
        break;
    case kRenderPathPrePass:
        ErrorString("Pre-pass rendering loop should never happen on this platform!");
        break;
    default:
        loop.m_VertexLoop->PerformRendering(loop.m_Opaque, true);
        break;
    }
    // Transparent entries blend with what is already in the target, so the skybox has to be there
    // before they are drawn.
    RenderCameraSkybox(camera);
    loop.m_QueueIndexMin = kQueueIndexTransparentFirst;
    loop.m_QueueIndexMax = kQueueIndexTransparentEnd;
    if (renderingPath == kRenderPathVertex)
        loop.m_VertexLoop->PerformRendering(loop.m_Transparent, false);
    else
        loop.m_ForwardLoop->PerformRendering(loop.m_Transparent, false, false);
}

RenderLoop* CreateRenderLoop(Camera& camera)
{
    return new RenderLoop(camera);
}

void DeleteRenderLoop(RenderLoop* loop)
{
    delete loop;
}

void CleanupRenderLoop(RenderLoop& loop)
{
    loop.CleanupAfterRender();
}

void InstallRenderLoopHooks()
{
    // Shadow maps are a global texture property from the start.
    GetShaderPropertyID("_ShadowMapTexture");
    // Works on a copy of the current hooks and stores it back whole, which is how hooks set
    // elsewhere survive.
    CameraRenderHooks hooks = GetCameraRenderHooks();
    // The pointer becomes void* as a RenderLoop*, and the other hooks cast it back to exactly that
    // type.
    hooks.createRenderLoop = [](Camera& camera) -> void* { return CreateRenderLoop(camera); };
    hooks.deleteRenderLoop = [](void* loop) { DeleteRenderLoop(static_cast<RenderLoop*>(loop)); };
    // Uses the camera stored in the loop and passes false, so renderables are drawn on this route.
    hooks.doRenderLoop = [](void* loop, int renderingPath, VisibleNodes& nodes) {
        RenderLoop& renderLoop = *static_cast<RenderLoop*>(loop);
        DoRenderLoop(*renderLoop.m_Camera, renderLoop, renderingPath, nodes, false);
    };
    hooks.cleanupRenderLoop = [](void* loop) { CleanupRenderLoop(*static_cast<RenderLoop*>(loop)); };
    // The camera argument is ignored: RenderWithReplacement asks the render manager for its
    // current camera.
    hooks.renderReplacement = [](Camera&, VisibleNodes& nodes, Shader* shader, const std::string& tag) {
        RenderWithReplacement(nodes, shader, tag);
    };
    SetCameraRenderHooks(hooks);
}

// --- The order of a queue's passes

namespace
{
// The keys both orders share after their first ones: the first pass of an
// object, then what lets neighbours batch (static batch, material slot,
// material, pass). Negative, 0 or positive as a sorts before, with or after b.
template<uint32_t kFirstPassBit>
int CompareBatchKeys(const RenderPassRecord& a, const RenderPassRecord& b, const RenderObjectData& da,
                     const RenderObjectData& db)
{
    // Tested before the batch keys, so among entries that are still tied the first passes all come
    // before any later pass.
    const bool firstA = (a.data & kFirstPassBit) != 0;
    const bool firstB = (b.data & kFirstPassBit) != 0;
    if (firstA != firstB)
        return firstA ? -1 : 1;
    if (da.staticBatchIndex != db.staticBatchIndex)
        return da.staticBatchIndex < db.staticBatchIndex ? -1 : 1;
    // Both indices are equal here, so testing one is enough. Inside a static batch the slot number
    // is passed over, which lets slot 0 of one renderer sit beside slot 2 of another when they
    // share a material.
    if (da.staticBatchIndex == 0 && da.materialIndex != db.materialIndex)
        return da.materialIndex < db.materialIndex ? -1 : 1;
    const int materialA = da.material->GetInstanceID();
    const int materialB = db.material->GetInstanceID();
    if (materialA != materialB)
        return materialA < materialB ? -1 : 1;
    if (PassIndexOf(a.data) != PassIndexOf(b.data))
        return PassIndexOf(a.data) < PassIndexOf(b.data) ? -1 : 1;
    return 0;
}
} // namespace

// Puts batching ahead of depth: distance is compared only after the static batch, slot, material
// and pass all match. A far object may therefore be drawn before a near one with another material
// in the same queue.
template<uint32_t kFirstPassBit>
bool OpaquePassOrder<kFirstPassBit>::operator()(const RenderPassRecord& a, const RenderPassRecord& b) const
{
    const RenderObjectData& da = objects[a.objectIndex];
    const RenderObjectData& db = objects[b.objectIndex];
    if (da.queueIndex != db.queueIndex)
        return da.queueIndex < db.queueIndex;
    if (const int order = CompareBatchKeys<kFirstPassBit>(a, b, da, db))
        return order < 0;
    // Nearer first.
    if (da.distance != db.distance)
        return da.distance > db.distance;
    // std::sort is not stable, so the queue position settles the remaining ties and keeps the
    // order the same from run to run.
    return a.objectIndex < b.objectIndex;
}

// Compares distance before the batch keys, because blending needs back to front order: -25 sorts
// before -9. Batching only gains where distances are exactly equal, as for the slots of one
// renderer.
template<uint32_t kFirstPassBit>
bool TransparentPassOrder<kFirstPassBit>::operator()(const RenderPassRecord& a, const RenderPassRecord& b) const
{
    const RenderObjectData& da = objects[a.objectIndex];
    const RenderObjectData& db = objects[b.objectIndex];
    if (da.queueIndex != db.queueIndex)
        return da.queueIndex < db.queueIndex;
    // Farther first.
    if (da.distance != db.distance)
        return da.distance < db.distance;
    if (const int order = CompareBatchKeys<kFirstPassBit>(a, b, da, db))
        return order < 0;
    return a.objectIndex < b.objectIndex;
}

template<uint32_t kFirstPassBit>
void SortRenderPasses(std::vector<RenderPassRecord>& passes, const RenderObjectData* objects, bool opaqueSorting)
{
    if (opaqueSorting)
        std::sort(passes.begin(), passes.end(), OpaquePassOrder<kFirstPassBit>{objects});
    else
        std::sort(passes.begin(), passes.end(), TransparentPassOrder<kFirstPassBit>{objects});
}

// The templates are defined in this source file, so a loop with another first-pass bit needs its
// own instantiations here to link.
template struct OpaquePassOrder<kForwardPassFirstBit>;
template struct TransparentPassOrder<kForwardPassFirstBit>;
template struct OpaquePassOrder<kVertexLitPassFirstBit>;
template struct TransparentPassOrder<kVertexLitPassFirstBit>;
template void SortRenderPasses<kForwardPassFirstBit>(std::vector<RenderPassRecord>&, const RenderObjectData*, bool);
template void SortRenderPasses<kVertexLitPassFirstBit>(std::vector<RenderPassRecord>&, const RenderObjectData*, bool);

// --- Renderables between queue entries

RenderableCursor::RenderableCursor(bool drawRenderables)
    : m_Renderables(nullptr)
{
    // Either reason for a null manager leaves m_Renderables null, and the other methods test that
    // before they touch m_Next.
    RenderManager* manager = drawRenderables ? GetRenderManagerPtr() : nullptr;
    if (manager == nullptr)
        return;
    m_Renderables = &manager->GetRenderables();
    m_Next = m_Renderables->begin();
}

void RenderableCursor::SkipBelow(int key)
{
    if (m_Renderables == nullptr)
        return;
    // The comparison is strict, so a renderable whose key equals the bound stays next in line.
    while (m_Next != m_Renderables->end() && m_Next->first < key)
        ++m_Next;
}

void RenderableCursor::DrawBelow(int key)
{
    if (m_Renderables == nullptr)
        return;
    // The cursor only moves forward, so repeated calls with rising keys draw each list entry at
    // most once. A renderable with key 2000 waits until a bound above 2000 is passed.
    while (m_Next != m_Renderables->end() && m_Next->first < key)
    {
        // Advanced first: a renderable may leave the list while it draws.
        const RenderManager::Renderables::const_iterator current = m_Next++;
        current->second->RenderRenderable(current->first);
    }
}

// --- Per-object device values

void SetObjectScaleOnDevice(float invScale)
{
    // -2 means not looked up yet and -1 that the name is unknown, so the lookup by name happens
    // once and a failed one is not repeated for each object.
    static int scaleIndex = -2;
    if (scaleIndex == -2 && !GetBuiltinVectorParamIndex("zorva_Scale", &scaleIndex))
        scaleIndex = -1;
    if (scaleIndex >= 0)
        GetGfxDevice().builtinParamValues.vectors[scaleIndex] = Vector4f(invScale, 0.0f, 0.0f, 0.0f);
}

// The constant leaves lightmap coordinates as they are, since scaling by 1 and adding 0 changes
// nothing. It also gives members of a static batch equal values, so the tiling does not split
// their run in the vertex-lit loop.
Vector4f GetObjectLightmapTilingOffset(const BaseRenderer& renderer, int staticBatchIndex)
{
    return staticBatchIndex != 0 ? Vector4f(1.0f, 1.0f, 0.0f, 0.0f) : renderer.GetLightmapTilingOffset();
}
