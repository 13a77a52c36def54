#pragma once
// Draws the detail objects of one terrain for one camera at a time: the
// patches of the detail grid within the view distance each keep one
// generated mesh per render mode, those in the camera's frustum are queued
// as one-frame renderers with the properties that make grass wave and fade,
// and patches that left the view window lose their meshes. A plain native
// object; the detail data stay in the terrain's detail database.
#include <map>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/Remapper.h"

class Camera;
class Mesh;
class MemoryPool;
class Shader;
struct Plane;
class TerrainData;
namespace Zorva { class Material; }

class DetailRenderer
{
public:
    // Render modes, each with its material.
    enum { kBillboard = 0, kVertexLit = 1, kWavingGrass = 2, kModeCount = 3 };

    struct PatchRecord
    {
        // Null when the patch has no object of the mode.
        Mesh* mesh = nullptr;
        bool visible = false;
        bool empty = false;
        // The mesh was asked for once.
        bool created = false;
        // The frame in which the record was last asked for.
        int lastFrame = 0;
        int x = 0, y = 0;
    };
    typedef std::pair<const int, PatchRecord> CacheEntry;
    // Keyed by patch x + patch y x patch count, nodes from the node pool.
    typedef std::map<int, PatchRecord, std::less<int>, PoolElementAllocator<CacheEntry>> PatchCache;

    DetailRenderer(PPtr<TerrainData> terrainData, const Vector3f& position, int lightmapIndex);
    // The materials and every cached mesh destroyed.
    ~DetailRenderer();
    DetailRenderer(const DetailRenderer&) = delete;
    DetailRenderer& operator=(const DetailRenderer&) = delete;

    // Queues this frame's detail meshes for the camera (null: for every camera).
    void Render(Camera* camera, float viewDistance, int layer, float detailDensity);
    void ReloadAllDetails();
    // Drops the records of patches the database marks dirty.
    void ReloadDirtyDetails();
    // The meshes of records evicted by the last Render: drawn once more by
    // that call's renderers, destroyed by the next call.
    size_t GetRetiredMeshCount() const { return m_Retired.size(); }

    int GetLightmapIndex() const { return m_LightmapIndex; }
    // The low 8 bits are kept.
    void SetLightmapIndex(int index) { m_LightmapIndex = static_cast<uint8_t>(index); }

    // --- Read access for the tests
    const PatchCache& GetPatchCache(int mode) const { return m_Caches[mode]; }
    Zorva::Material* GetMaterial(int mode) const { return m_Materials[mode]; }
    int GetFrame() const { return m_Frame; }
    float GetWaveTime() const { return m_WaveTime; }
    // The process-wide pool of the caches' nodes ("mempoolalloc"), elements
    // of one map node.
    static MemoryPool& GetNodePool();

private:
    void ClearCache(PatchCache& cache);
    void DestroyRetired();
    void VisitPatch(int x, int z, int patchCount, const Vector3f& size, float density, const Vector3f& relative,
                    float viewDistanceSq, const Plane* frustum, bool billboardSupported);

    Zorva::Material* m_Materials[kModeCount];
    // The shaders found by name, null for one that is missing.
    PPtr<Shader> m_Shaders[kModeCount];
    PPtr<TerrainData> m_TerrainData;
    Vector3f m_TerrainSize;
    uint8_t m_LightmapIndex;
    PatchCache m_Caches[kModeCount];
    std::vector<Mesh*> m_Retired;
    Vector3f m_Position;
    int m_Frame;
    float m_WaveTime;
};
