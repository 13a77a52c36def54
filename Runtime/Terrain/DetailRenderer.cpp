/*
 * Draws a terrain's detail patches around a camera from meshes built on demand and cached per
 * render mode. Render picks a window of patches and hands each non-empty one to VisitPatch, which
 * stamps its records with the current frame number, has the detail database build missing meshes,
 * and tests distance and frustum. Render then queues the visible records with the mode's material
 * and drops those not stamped. Dropped meshes wait in a retired list that the next Render empties
 * first, because queued renderers still use them. The reload methods discard cached meshes so that
 * later visits rebuild them.
 */
#include "Runtime/Terrain/DetailRenderer.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainPropertyID.h"
#include "Runtime/Utilities/MemoryPool.h"

namespace
{
const int kMaterialHideFlags = 13;

// Indexed by mode, the same number VisitPatch passes to CreatePatchMesh, so the order must match
// the modes there.
const char* const kShaderNames[DetailRenderer::kModeCount] = {
    "Hidden/TerrainEngine/Details/BillboardWavingDoublePass",
    "Hidden/TerrainEngine/Details/Vertexlit",
    "Hidden/TerrainEngine/Details/WavingDoublePass",
};

const TerrainPropertyID kCutoff("_Cutoff");
const TerrainPropertyID kMainTex("_MainTex");
const TerrainPropertyID kMaxDistanceSqr("_maxDistanceSqr");
const TerrainPropertyID kCameraPosition("_CameraPosition");
const TerrainPropertyID kWaveAndDistance("_WaveAndDistance");
const TerrainPropertyID kWavingTint("_WavingTint");
const TerrainPropertyID kCameraRight("_CameraRight");
const TerrainPropertyID kCameraUp("_CameraUp");

// A window coordinate as an int, saturated: a value past the int range
// takes its end and one that is not a number the far end.
int SaturateToInt(float value)
{
    // Casting a float outside the int range is undefined, so the limits are tested first;
    // 2147483520 is the largest float below 2 to the 31st. A NaN is caught by not being equal to
    // itself.
    if (!(value == value) || value >= 2147483520.0f)
        return INT_MAX;
    if (value <= -2147483520.0f)
        return INT_MIN;
    return int(value);
}

// With 16 patches, -3 becomes 0 and 20 becomes 15.
int ClampToGrid(int64_t value, int patchCount)
{
    return int(std::max<int64_t>(0, std::min<int64_t>(patchCount - 1, value)));
}
} // namespace

MemoryPool& DetailRenderer::GetNodePool()
{
    // One pool serves the three caches of each DetailRenderer, and its nodes are sized for this
    // map's entries.
    static MemoryPool pool(false, "mempoolalloc", PoolNodeSize<CacheEntry>(), 32768);
    return pool;
}

// The lightmap index is narrowed to 8 bits, so -1 is stored as 255.
DetailRenderer::DetailRenderer(PPtr<TerrainData> terrainData, const Vector3f& position, int lightmapIndex)
    : m_TerrainData(terrainData)
    , m_TerrainSize(0.0f, 0.0f, 0.0f)
    , m_LightmapIndex(static_cast<uint8_t>(lightmapIndex))
    , m_Caches{ PatchCache(std::less<int>(), PoolElementAllocator<CacheEntry>(&GetNodePool())),
                PatchCache(std::less<int>(), PoolElementAllocator<CacheEntry>(&GetNodePool())),
                PatchCache(std::less<int>(), PoolElementAllocator<CacheEntry>(&GetNodePool())) }
    , m_Position(position)
    , m_Frame(0)
    , m_WaveTime(0.0f)
{
    for (int mode = 0; mode < kModeCount; ++mode)
    {
        Shader* shader = GetScriptMapper().FindShader(kShaderNames[mode]);
        m_Shaders[mode] = PPtr<Shader>(shader);
        // A missing shader leaves the material on the default shader.
        m_Materials[mode] = Zorva::Material::CreateFromShader(shader != nullptr ? shader : Shader::GetDefaultShader(),
                                                              kMaterialHideFlags);
        m_Materials[mode]->SetFloat(kCutoff, 0.375f);
    }
}

DetailRenderer::~DetailRenderer()
{
    for (Zorva::Material*& material : m_Materials)
    {
        DestroySingleObject(material);
        material = nullptr;
    }
    ReloadAllDetails();
}

// Meshes are destroyed while the records still point to them; clearing the map first would lose
// those pointers.
void DetailRenderer::ClearCache(PatchCache& cache)
{
    for (CacheEntry& entry : cache)
        DestroySingleObject(entry.second.mesh);
    cache.clear();
}

void DetailRenderer::DestroyRetired()
{
    for (Mesh* mesh : m_Retired)
        DestroySingleObject(mesh);
    m_Retired.clear();
}

// Meshes are destroyed at once, retired ones included, so no queued renderer may still need them.
void DetailRenderer::ReloadAllDetails()
{
    for (PatchCache& cache : m_Caches)
        ClearCache(cache);
    DestroyRetired();
}

// Drops the records of dirty patches; the next visit builds them afresh. The dirty marks are read
// but not cleared here, so this has to run while they are still set. Like ReloadAllDetails, it
// does not defer the destruction.
void DetailRenderer::ReloadDirtyDetails()
{
    const TerrainData* data = m_TerrainData;
    if (data == nullptr)
        return;
    const DetailDatabase& details = data->GetDetailDatabase();
    for (PatchCache& cache : m_Caches)
        for (PatchCache::iterator it = cache.begin(); it != cache.end();)
        {
            // The iterator moves on before the erase, which invalidates just the erased element.
            PatchCache::iterator current = it++;
            if (details.IsPatchDirty(current->second.x, current->second.y))
            {
                DestroySingleObject(current->second.mesh);
                cache.erase(current);
            }
        }
}

// Must be called once per camera and draw, since the frame number counts calls: records the latest
// call did not visit are dropped at its end.
void DetailRenderer::Render(Camera* camera, float viewDistance, int layer, float detailDensity)
{
    DestroyRetired();
    float density = detailDensity;
    // Written as a negation so that a NaN density also becomes 0.
    if (!(density > 0.0f))
        density = 0.0f;
    if (density > 1.0f)
        density = 1.0f;
    TerrainData* data = m_TerrainData;
    if (IsWorldPlaying())
    {
        const float strength = data != nullptr ? data->GetDetailDatabase().GetWavingGrassStrength() : 0.0f;
        // The waving clock stands still while the world is not playing. At strength 0.5, a 0.02
        // second step adds 0.0005.
        m_WaveTime += GetTimeManager().GetDeltaTime() * strength * 0.05f;
    }
    ++m_Frame;
    if (data == nullptr || camera == nullptr)
        return;
    DetailDatabase& details = data->GetDetailDatabase();
    m_TerrainSize = data->GetHeightmap().GetSize();
    const int P = details.GetPatchCount();
    if (P == 0)
        return;

    // Prototypes are refreshed before the atlas is bound and before patches are visited, so that
    // textures and new meshes agree.
    details.UpdateDetailPrototypesIfDirty();
    for (Zorva::Material* material : m_Materials)
        if (material->HasProperty(kMainTex))
            material->SetTexture(kMainTex, details.GetAtlasTexture());

    const Transform* transform = camera->QueryComponent<Transform>();
    if (transform == nullptr)
        return;
    // The camera relative to the terrain's origin, the space the patch meshes and their bounds are
    // in.
    const Vector3f relative = transform->GetPosition() - m_Position;
    const float V = viewDistance;
    const float viewDistanceSq = V * V;

    // The window of patches around the camera.
    const int64_t cx = SaturateToInt(std::floor(relative.x * float(P) / m_TerrainSize.x + 0.5f));
    // The centre is rounded to the nearest patch boundary: at 100 on a side of 256 with 16
    // patches, 6.25 gives 6.
    const int64_t cz = SaturateToInt(std::floor(relative.z * float(P) / m_TerrainSize.z + 0.5f));
    // The extra patch makes up for that rounding: a distance of 40 spans 2.5 patches, so 3 + 1 = 4
    // and the window is 2 to 10. The sum is done in 64 bits because a saturated value plus one
    // would overflow an int.
    const int64_t hx = int64_t(SaturateToInt(std::ceil(V * float(P) / m_TerrainSize.x))) + 1;
    const int64_t hz = int64_t(SaturateToInt(std::ceil(V * float(P) / m_TerrainSize.z))) + 1;
    // A camera far outside the terrain still gets the nearest edge patches; the distance test in
    // VisitPatch then hides them.
    const int x0 = ClampToGrid(cx - hx, P), x1 = ClampToGrid(cx + hx, P);
    const int z0 = ClampToGrid(cz - hz, P), z1 = ClampToGrid(cz + hz, P);

    Plane frustum[6];
    ExtractFrustumPlanesFromMatrix(camera->GetWorldToClipMatrix(), frustum);
    const Shader* billboardShader = m_Shaders[kBillboard];
    const bool billboardSupported = billboardShader != nullptr && billboardShader->IsSupported();

    // Empty patches are skipped: a window larger than the patches with
    // content walks those alone, in the same order.
    const std::map<size_t, DetailPatch>& stored = details.GetPatches().GetStored();
    const int64_t windowSize = int64_t(x1 - x0 + 1) * (z1 - z0 + 1);
    if (windowSize > int64_t(stored.size()))
    {
        // Keys are x + z * P, so rows z0 to z1 form one contiguous range: rows 2 to 4 of 16
        // patches are keys 32 to 79. Columns are filtered inside the loop.
        const auto end = stored.upper_bound(size_t(z1) * size_t(P) + size_t(P - 1));
        for (auto it = stored.lower_bound(size_t(z0) * size_t(P)); it != end; ++it)
        {
            const int x = int(it->first % size_t(P)), z = int(it->first / size_t(P));
            if (x >= x0 && x <= x1 && !it->second.layerIndices.empty())
                VisitPatch(x, z, P, m_TerrainSize, density, relative, viewDistanceSq, frustum, billboardSupported);
        }
    }
    else
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x)
                if (!details.IsPatchEmpty(x, z))
                    VisitPatch(x, z, P, m_TerrainSize, density, relative, viewDistanceSq, frustum, billboardSupported);

    // Billboard axes: the camera's up kept upright in its own view, and its right.
    const Vector3f localUp = transform->InverseTransformDirection(Vector3f(0.0f, 1.0f, 0.0f));
    // Dropping the view-space depth projects the world's up onto the view plane; a level camera
    // gets (0, 1, 0).
    const Vector3f up = NormalizeSafe(transform->TransformDirection(Vector3f(localUp.x, localUp.y, 0.0f)));
    const Vector3f right = NormalizeSafe(Cross(transform->TransformDirection(Vector3f(0.0f, 0.0f, -1.0f)), up));

    Matrix4x4f matrix;
    matrix.SetTranslate(m_Position);
    for (int mode = 0; mode < kModeCount; ++mode)
    {
        MaterialPropertyBlock block;
        block.AddFloat(kMaxDistanceSqr, viewDistanceSq);
        block.AddVector(kCameraPosition, Vector4f(relative.x, relative.y, relative.z, 1.0f / viewDistanceSq));
        // Vertex-lit details get a wave amount of zero, while the other modes share the terrain's
        // setting.
        block.AddVector(kWaveAndDistance,
                        Vector4f(m_WaveTime, details.GetWavingGrassSpeed() * 0.4f,
                                 mode == kVertexLit ? 0.0f : details.GetWavingGrassAmount() * 6.0f, viewDistanceSq));
        const ColorRGBAf tint = details.GetWavingGrassTint();
        block.AddVector(kWavingTint, Vector4f(tint.r, tint.g, tint.b, tint.a));
        block.AddVector(kCameraRight, Vector4f(right.x, right.y, right.z, 0.0f));
        block.AddVector(kCameraUp, Vector4f(up.x, up.y, up.z, 0.0f));
        for (CacheEntry& entry : m_Caches[mode])
        {
            if (!entry.second.visible)
                continue;
            IntermediateRenderer* renderer =
                IntermediateRenderer::Initialize(AllocateIntermediateRenderer(), matrix, entry.second.mesh,
                                                 PPtr<Zorva::Material>(m_Materials[mode]), layer, false, true, 0);
            renderer->SetPropertyBlock(block);
            renderer->SetLightmapIndex(m_LightmapIndex);
            AddIntermediateRenderer(renderer, camera);
        }
    }

    // Records not asked for this frame were queued once more above; now
    // they go, their meshes kept until the queued renderers have drawn.
    for (PatchCache& cache : m_Caches)
        for (PatchCache::iterator it = cache.begin(); it != cache.end();)
        {
            PatchCache::iterator current = it++;
            // A record stamped 7 goes when the frame number is 8. Empty records have no mesh to
            // retire.
            if (current->second.lastFrame < m_Frame)
            {
                if (current->second.mesh != nullptr)
                    m_Retired.push_back(current->second.mesh);
                cache.erase(current);
            }
        }
}

// Creates or refreshes the patch's record in each mode. Without billboard support the loop starts
// at vertex-lit, so old billboard records go unstamped and Render drops them.
void DetailRenderer::VisitPatch(int x, int z, int patchCount, const Vector3f& size, float density,
                                const Vector3f& relative, float viewDistanceSq, const Plane* frustum,
                                bool billboardSupported)
{
    DetailDatabase& details = static_cast<TerrainData*>(m_TerrainData)->GetDetailDatabase();
    const int key = x + z * patchCount;
    for (int mode = billboardSupported ? kBillboard : kVertexLit; mode < kModeCount; ++mode)
    {
        PatchRecord& record = m_Caches[mode][key];
        record.lastFrame = m_Frame;
        record.x = x;
        record.y = z;
        // A mesh is built once per record and keeps the density it was built with; a new density
        // shows after the record has been dropped.
        if (!record.created)
        {
            record.mesh = details.CreatePatchMesh(x, z, size, m_LightmapIndex, mode, density);
            record.created = true;
            // Remembering that nothing was built avoids recounting the patch on each visit.
            record.empty = record.mesh == nullptr;
        }
        if (record.empty)
        {
            record.visible = false;
            continue;
        }
        AABB bounds = record.mesh->GetBounds();
        // Both the point and the box are relative to the terrain here. A box exactly at the view
        // distance still counts as visible.
        record.visible = !(viewDistanceSq < SqrDistancePointAABB(relative, bounds));
        if (record.visible)
        {
            // The frustum planes are in world space, so the local copy of the bounds is moved
            // there; the mesh's own bounds stay as they are.
            bounds.GetCenter() += m_Position;
            record.visible = IntersectAABBFrustum(bounds, frustum);
        }
    }
}
