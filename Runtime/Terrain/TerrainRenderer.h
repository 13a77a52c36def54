#pragma once
// Draws one terrain's height field with a continuous level of detail: each
// frame and camera the quadtree of patches is walked to choose the level of
// every drawn patch by its projected error, neighbouring patches are made
// to differ by at most one level (also across the borders of neighbouring
// terrains), and each drawn patch keeps one mesh whose border cells are
// stitched to coarser neighbours. The patches are queued as one-frame
// renderers with the splat materials near the camera and the base-map
// material beyond. A plain native object, driven once per camera in three
// steps: every terrain of a group runs RenderStep1 before any runs
// RenderStep2, and all of them RenderStep2 before RenderStep3.
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector3.h"

class Camera;
class Mesh;
class TerrainData;
class TerrainSplatMaterials;
namespace Zorva { class Material; }

struct TerrainPatch
{
    // What the patch is this frame.
    enum State
    {
        kNotVisited = 0,  // covered by a coarser patch, or not drawn
        kSplit = 1,       // its four children decide
        kDrawn = 2,
    };

    // Exists while the patch was drawn at the last RenderStep3.
    Mesh* mesh = nullptr;
    // The mask the mesh's indices were built for.
    int edgeMask = -1;
    // +infinity marks heights changed with delayed level of detail.
    float maxHeightError = 1.0f;
    int state = kNotVisited;
    int previousState = kNotVisited;
    int x = 0, y = 0, level = 0;
    // World space.
    AABB bounds = AABB::zero;
    bool useSplat = false;
};

class TerrainRenderer
{
public:
    // Neighbour directions; edge-mask bit i is direction i.
    enum Direction
    {
        kLeft = 0,    // -x
        kRight = 1,   // +x
        kTop = 2,     // +y (world +Z)
        kBottom = 3,  // -y
    };
    // Every edge meets a neighbour of the same level or finer.
    enum { kFullMask = 15 };
    // A patch mesh: 17 x 17 vertices over 16 x 16 cells.
    enum { kPatchVertices = 17 * 17 };

    // Reads the levels from the data's heightmap (none when the data does
    // not resolve) and builds the patches.
    TerrainRenderer(PPtr<TerrainData> terrainData, const Vector3f& position, int lightmapIndex);
    // Everything drawn released, the splat materials and every patch mesh destroyed.
    ~TerrainRenderer();
    TerrainRenderer(const TerrainRenderer&) = delete;
    TerrainRenderer& operator=(const TerrainRenderer&) = delete;

    // The patch choice for a camera: field of view, near plane, viewport
    // height and position. Patches outside the view are chosen like any other.
    void RenderStep1(Camera& camera, int maxLOD, float pixelError, float splatDistance);
    // Neighbour balancing; may split patches of the neighbouring terrains.
    void RenderStep2();
    // Patch meshes kept up to date and queued for the camera.
    void RenderStep3(Camera* camera, int layer, bool castShadows);

    // Null for no neighbour; the neighbours are not owned.
    void SetNeighbors(TerrainRenderer* left, TerrainRenderer* top, TerrainRenderer* right, TerrainRenderer* bottom);
    TerrainRenderer* GetNeighbor(int direction) const { return m_Neighbors[direction]; }

    // Everything drawn released, the levels re-read, the splat materials made
    // again and the patches rebuilt.
    void ReloadAll();
    void ReloadBounds();
    void ReloadPrecomputedError();

    PPtr<TerrainData> GetTerrainData() const { return m_TerrainData; }
    // Stored only: nothing is rebuilt.
    void SetTerrainData(PPtr<TerrainData> terrainData) { m_TerrainData = terrainData; }
    int GetLightmapIndex() const { return m_LightmapIndex; }
    void SetLightmapIndex(int index) { m_LightmapIndex = index; }
    const Vector3f& GetPosition() const { return m_Position; }

    // --- Read access for the tests and the benchmarks
    int GetLevels() const { return m_Levels; }
    const std::vector<TerrainPatch>& GetPatches() const { return m_Patches; }
    // The patch (x, y, level) of this renderer, null outside it.
    const TerrainPatch* GetPatch(int x, int y, int level) const;
    float GetLODScale() const { return m_LODScale; }

    // The triangle list of a patch for an edge mask (a clear bit: that edge
    // meets a coarser neighbour and is stitched).
    static void BuildPatchTriangleList(int mask, std::vector<uint32_t>& triangles);
    // The triangle strip of the mask's list, in 16-bit indices; the 16 strips
    // are built on first use, once per process, and freed at exit.
    static const std::vector<uint16_t>& GetPatchStripIndices(int mask);
    // How many strips have been built in this process.
    static int GetPatchStripBuildCount();

private:
    void BuildPatches();
    void ResetAll();
    void DestroyPatchMeshes();
    int PatchIndex(int x, int y, int level) const { return m_LevelStart[level] + x + y * (1 << (m_Levels - level)); }
    TerrainPatch& Root() { return m_Patches.back(); }
    TerrainPatch* Child(const TerrainPatch& patch, int i)
    {
        return &m_Patches[PatchIndex(2 * patch.x + (i & 1), 2 * patch.y + (i >> 1), patch.level - 1)];
    }
    TerrainPatch* Parent(const TerrainPatch& patch)
    {
        return patch.level >= m_Levels ? nullptr : &m_Patches[PatchIndex(patch.x / 2, patch.y / 2, patch.level + 1)];
    }

    void SelectPatches(TerrainPatch& patch);
    void Draw(TerrainPatch& patch);
    void ClearBelow(TerrainPatch& patch);
    void BalanceNeighbours(TerrainPatch& patch);
    static void ForceSplit(TerrainRenderer& renderer, TerrainPatch& patch);
    // The patch (x, y, level), looked for in this renderer and, past its
    // borders, in its neighbours; owner receives the renderer that has it.
    TerrainPatch* FindPatch(int x, int y, int level, TerrainRenderer*& owner)
    {
        if (level >= 0 && level <= m_Levels && !m_Patches.empty())
        {
            const int n = 1 << (m_Levels - level);
            if (x >= 0 && x < n && y >= 0 && y < n)
            {
                owner = this;
                return &m_Patches[PatchIndex(x, y, level)];
            }
        }
        return FindPatchAcross(x, y, level, owner);
    }
    TerrainPatch* FindPatchAcross(int x, int y, int level, TerrainRenderer*& owner);
    int ComputeEdgeMask(const TerrainPatch& patch);

    void DrawPatches(TerrainPatch& patch);
    void ReleaseBelow(TerrainPatch& patch);
    void CreatePatchMesh(TerrainPatch& patch, int mask);
    void RenderPatch(const TerrainPatch& patch);
    static void DestroyPatchMesh(TerrainPatch& patch);

    TerrainRenderer* m_Neighbors[4];
    std::vector<TerrainPatch> m_Patches;
    // The first patch index of each level.
    std::vector<int> m_LevelStart;
    int m_Levels;
    TerrainSplatMaterials* m_SplatMaterials;
    Vector3f m_Position;
    bool m_CastShadows;
    Vector3f m_CameraPosition;
    int m_MaxLOD;
    float m_LODScale;
    float m_SplatDistanceSq;
    int m_Layer;
    Camera* m_Camera;
    Zorva::Material* m_BaseMapMaterial;
    Zorva::Material** m_SplatMaterialList;
    int m_SplatMaterialCount;
    PPtr<TerrainData> m_TerrainData;
    // The heightmap drawn this RenderStep3, valid while it runs.
    TerrainData* m_DrawnData;
    int m_LightmapIndex;
};
