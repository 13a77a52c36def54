/*
 * Chooses, balances and draws the patches of a terrain's quadtree. RenderStep1 walks down from the
 * root and marks patches split or drawn, RenderStep2 splits patches that lie beside much finer
 * ones, and RenderStep3 turns the marks into meshes and queues them. The steps communicate through
 * each patch's state; previousState remembers the last RenderStep3, and comparing the two decides
 * which meshes are kept, made or released. Patches sit in one array, finest level first and root
 * last.
 */
#include "Runtime/Terrain/TerrainRenderer.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/TriangleStrips.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/MathUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/SplatDatabase.h"
#include "Runtime/Terrain/TerrainData.h"

namespace
{
const int kPatchMeshHideFlags = 4;
const int kPostLoadFromCode = 4;

// Neighbour offsets by direction.
const int kStepX[4] = { -1, 1, 0, 0 };
// Entry i is the step for Direction i and so for bit i of the edge mask; direction 2, for example,
// steps by (0, 1) to the +y neighbour. Reordering one table alone would stitch the wrong edges.
const int kStepY[4] = { 0, 0, 1, -1 };

// The process-wide strips of the 16 masks.
struct PatchStripCache
{
    std::vector<uint16_t> strips[16];
    bool built[16] = {};
    int buildCount = 0;
};

PatchStripCache& StripCache()
{
    static PatchStripCache cache;
    return cache;
}

// Vertex (x, y) of a patch mesh.
inline uint32_t V(int x, int y)
{
    return static_cast<uint32_t>(17 * x + y);
}

// The corners (0, 16), (16, 16), (0, 0), (16, 0): the bits of their x-side
// edge (left or right) and y-side edge (top or bottom).
const int kCornerEdges[4][2] = { { 0, 2 }, { 1, 2 }, { 0, 3 }, { 1, 3 } };

// A corner's triangles as vertex coordinates (x, y) x 3.
struct CornerTriangles
{
    int count;
    int8_t vertices[4][6];
};
// By corner, then: both edges stitched; only the x-side edge full; only the
// y-side edge full.
const CornerTriangles kCorners[4][3] = {
    { { 4, { { 0, 14, 1, 15, 1, 14 }, { 1, 15, 2, 16, 2, 15 }, { 0, 16, 1, 15, 0, 14 }, { 2, 16, 1, 15, 0, 16 } } },
      { 3, { { 0, 16, 1, 15, 0, 15 }, { 1, 15, 2, 16, 2, 15 }, { 2, 16, 1, 15, 0, 16 } } },
      { 3, { { 1, 15, 1, 14, 0, 14 }, { 0, 16, 1, 15, 0, 14 }, { 1, 15, 0, 16, 1, 16 } } } },
    { { 4, { { 15, 15, 16, 14, 15, 14 }, { 14, 16, 15, 15, 14, 15 }, { 15, 15, 16, 16, 16, 14 }, { 15, 15, 14, 16, 16, 16 } } },
      { 3, { { 15, 15, 16, 16, 16, 15 }, { 14, 16, 15, 15, 14, 15 }, { 15, 15, 14, 16, 16, 16 } } },
      { 3, { { 15, 14, 15, 15, 16, 14 }, { 15, 15, 16, 16, 16, 14 }, { 16, 16, 15, 15, 15, 16 } } } },
    { { 4, { { 1, 1, 0, 2, 1, 2 }, { 2, 0, 1, 1, 2, 1 }, { 1, 1, 0, 0, 0, 2 }, { 1, 1, 2, 0, 0, 0 } } },
      { 3, { { 1, 1, 0, 0, 0, 1 }, { 2, 0, 1, 1, 2, 1 }, { 1, 1, 2, 0, 0, 0 } } },
      { 3, { { 1, 2, 1, 1, 0, 2 }, { 1, 1, 0, 0, 0, 2 }, { 0, 0, 1, 1, 1, 0 } } } },
    { { 4, { { 16, 2, 15, 1, 15, 2 }, { 15, 1, 14, 0, 14, 1 }, { 16, 0, 15, 1, 16, 2 }, { 14, 0, 15, 1, 16, 0 } } },
      { 3, { { 16, 0, 15, 1, 16, 1 }, { 15, 1, 14, 0, 14, 1 }, { 14, 0, 15, 1, 16, 0 } } },
      { 3, { { 15, 1, 15, 2, 16, 2 }, { 16, 0, 15, 1, 16, 2 }, { 15, 1, 16, 0, 15, 0 } } } },
};

struct TriangleWriter
{
    std::vector<uint32_t>& out;
    void operator()(int ax, int ay, int bx, int by, int cx, int cy)
    {
        out.push_back(V(ax, ay));
        out.push_back(V(bx, by));
        out.push_back(V(cx, cy));
    }
};
} // namespace

// ------------------------------------------------------------------ strips

void TerrainRenderer::BuildPatchTriangleList(int mask, std::vector<uint32_t>& triangles)
{
    triangles.clear();
    // No mask needs more than 512 triangles, two for each of the 16 x 16 cells at mask 15. Mask 0
    // needs 480: 72 along the edges, 16 in the corners and 392 inside.
    triangles.reserve(578 * 3);
    TriangleWriter t{ triangles };
    const bool left = (mask & 1) == 0, right = (mask & 2) == 0, top = (mask & 4) == 0, bottom = (mask & 8) == 0;

    // Stitched edges: fans over every second vertex of the edge.
    if (left)
        for (int i = 2; i <= 12; i += 2)
        {
            // For i = 2 the three triangles use the edge vertices (0, 2) and (0, 4) but not (0,
            // 3). The coarser neighbour has no vertex there, so using it could open a crack. The
            // fans cover 2 to 14 along the edge; the corners add the rest.
            t(1, i, 0, i, 1, i + 1);
            t(0, i, 0, i + 2, 1, i + 1);
            t(0, i + 2, 1, i + 2, 1, i + 1);
        }
    if (right)
        for (int i = 2; i <= 12; i += 2)
        {
            t(15, i, 15, i + 1, 16, i);
            t(16, i, 15, i + 1, 16, i + 2);
            t(16, i + 2, 15, i + 1, 15, i + 2);
        }
    if (top)
        for (int i = 2; i <= 12; i += 2)
        {
            t(i, 16, i + 1, 15, i, 15);
            t(i + 1, 15, i, 16, i + 2, 16);
            t(i + 2, 16, i + 2, 15, i + 1, 15);
        }
    if (bottom)
        for (int i = 2; i <= 12; i += 2)
        {
            t(i, 0, i, 1, i + 1, 1);
            t(i + 1, 1, i + 2, 0, i, 0);
            t(i + 2, 0, i + 1, 1, i + 2, 1);
        }

    // Corners, where at least one of the two edges is stitched.
    for (int corner = 0; corner < 4; ++corner)
    {
        const bool xStitched = (mask & (1 << kCornerEdges[corner][0])) == 0;
        const bool yStitched = (mask & (1 << kCornerEdges[corner][1])) == 0;
        if (!xStitched && !yStitched)
            continue;
        // With mask 14 corner 0 picks list 2, stitched on the left and full on top; its triangles
        // use (0, 14) and (0, 16) but skip (0, 15).
        const CornerTriangles& list = kCorners[corner][xStitched && yStitched ? 0 : yStitched ? 1 : 2];
        for (int i = 0; i < list.count; ++i)
        {
            const int8_t* v = list.vertices[i];
            t(v[0], v[1], v[2], v[3], v[4], v[5]);
        }
    }

    // Interior cells.
    for (int y = bottom ? 1 : 0; y <= (top ? 14 : 15); ++y)
        for (int x = left ? 1 : 0; x <= (right ? 14 : 15); ++x)
        {
            // The loop bounds leave out the border row or column of a stitched edge, which the
            // fans and corners have filled; mask 14 starts x at 1 but still runs y from 0 to 15.
            t(x, y, x, y + 1, x + 1, y + 1);
            t(x, y, x + 1, y + 1, x + 1, y);
        }
}

const std::vector<uint16_t>& TerrainRenderer::GetPatchStripIndices(int mask)
{
    PatchStripCache& cache = StripCache();
    mask &= kFullMask;
    if (!cache.built[mask])
    {
        std::vector<uint32_t> triangles, strip;
        BuildPatchTriangleList(mask, triangles);
        BuildTriangleStrips(triangles.data(), static_cast<uint32_t>(triangles.size()), strip);
        // The narrowing to 16 bits fits, as vertex indices end at 17 * 16 + 16 = 288.
        cache.strips[mask].assign(strip.begin(), strip.end());
        cache.built[mask] = true;
        ++cache.buildCount;
    }
    return cache.strips[mask];
}

int TerrainRenderer::GetPatchStripBuildCount()
{
    return StripCache().buildCount;
}

// ------------------------------------------------------------------ life

TerrainRenderer::TerrainRenderer(PPtr<TerrainData> terrainData, const Vector3f& position, int lightmapIndex)
    : m_Levels(0)
    , m_SplatMaterials(nullptr)
    , m_Position(position)
    , m_CastShadows(false)
    , m_CameraPosition(0.0f, 0.0f, 0.0f)
    , m_MaxLOD(0)
    , m_LODScale(0.0f)
    , m_SplatDistanceSq(0.0f)
    , m_Layer(0)
    , m_Camera(nullptr)
    , m_BaseMapMaterial(nullptr)
    , m_SplatMaterialList(nullptr)
    , m_SplatMaterialCount(0)
    , m_TerrainData(terrainData)
    , m_DrawnData(nullptr)
    , m_LightmapIndex(lightmapIndex)
{
    std::fill(m_Neighbors, m_Neighbors + 4, nullptr);
    // The levels must be read first: BuildPatches makes a tree only when m_Levels equals the
    // heightmap's own count.
    if (const TerrainData* data = m_TerrainData)
        m_Levels = data->GetHeightmap().GetLevels();
    // Made even when the data does not resolve, because ResetAll uses the pointer without a null
    // check.
    m_SplatMaterials = new TerrainSplatMaterials(m_TerrainData);
    BuildPatches();
}

TerrainRenderer::~TerrainRenderer()
{
    // ResetAll still uses the splat materials, so it has to come before their deletion.
    ResetAll();
    delete m_SplatMaterials;
    DestroyPatchMeshes();
}

void TerrainRenderer::SetNeighbors(TerrainRenderer* left, TerrainRenderer* top, TerrainRenderer* right,
                                   TerrainRenderer* bottom)
{
    m_Neighbors[kLeft] = left;
    m_Neighbors[kTop] = top;
    m_Neighbors[kRight] = right;
    m_Neighbors[kBottom] = bottom;
}

const TerrainPatch* TerrainRenderer::GetPatch(int x, int y, int level) const
{
    if (level < 0 || level > m_Levels || m_Patches.empty())
        return nullptr;
    const int n = 1 << (m_Levels - level);
    if (x < 0 || y < 0 || x >= n || y >= n)
        return nullptr;
    return &m_Patches[PatchIndex(x, y, level)];
}

void TerrainRenderer::BuildPatches()
{
    const TerrainData* data = m_TerrainData;
    const Heightmap* heightmap = data != nullptr ? &data->GetHeightmap() : nullptr;
    // Nothing to draw without data, or with a map whose levels do not make a
    // patch tree.
    if (heightmap == nullptr || m_Levels < 0 || m_Levels > Heightmap::kMaxLevels || m_Levels != heightmap->GetLevels())
    {
        m_Levels = 0;
        heightmap = nullptr;
    }
    const size_t count = heightmap != nullptr ? static_cast<size_t>(heightmap->GetTotalPatchCount()) : 0;
    // A patch does not free its mesh when the vector drops it, so the meshes past the new count
    // are destroyed before the resize.
    for (size_t i = count; i < m_Patches.size(); ++i)
        DestroyPatchMesh(m_Patches[i]);
    m_Patches.resize(count);

    // With m_Levels 2 the starts become 0, 16 and 20: 16 patches, then 4, then the root at index
    // 20. Root() takes the last element, so the total count has to be 21 here.
    m_LevelStart.assign(static_cast<size_t>(m_Levels) + 1, 0);
    for (int level = 1; level <= m_Levels; ++level)
        m_LevelStart[level] = m_LevelStart[level - 1] + (1 << (2 * (m_Levels - level + 1)));
    if (heightmap == nullptr)
        return;
    for (int level = 0; level <= m_Levels; ++level)
    {
        const int n = 1 << (m_Levels - level);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
            {
                TerrainPatch& patch = m_Patches[PatchIndex(x, y, level)];
                patch.x = x;
                patch.y = y;
                patch.level = level;
                patch.maxHeightError = heightmap->GetMaximumHeightError(x, y, level);
                const AABB local = heightmap->GetPatchBounds(x, y, level);
                patch.bounds = AABB(local.GetCenter() + m_Position, local.GetExtent());
            }
    }
}

void TerrainRenderer::DestroyPatchMesh(TerrainPatch& patch)
{
    if (patch.mesh != nullptr)
        DestroySingleObject(patch.mesh);
    patch.mesh = nullptr;
}

void TerrainRenderer::DestroyPatchMeshes()
{
    for (TerrainPatch& patch : m_Patches)
        DestroyPatchMesh(patch);
}

void TerrainRenderer::ResetAll()
{
    // A mesh exists while its patch was drawn at the last RenderStep3; a patch
    // whose state changed since still holds it.
    for (TerrainPatch& patch : m_Patches)
    {
        DestroyPatchMesh(patch);
        patch.edgeMask = -1;
        patch.state = TerrainPatch::kNotVisited;
        patch.previousState = TerrainPatch::kNotVisited;
    }
    m_SplatMaterials->Cleanup();
}

void TerrainRenderer::ReloadAll()
{
    // SetTerrainData only stores its pointer; this call is what fits levels, materials and patches
    // to the new data.
    ResetAll();
    m_Levels = 0;
    if (const TerrainData* data = m_TerrainData)
        m_Levels = data->GetHeightmap().GetLevels();
    delete m_SplatMaterials;
    m_SplatMaterials = new TerrainSplatMaterials(m_TerrainData);
    BuildPatches();
}

void TerrainRenderer::ReloadBounds()
{
    const TerrainData* data = m_TerrainData;
    if (data == nullptr || m_Patches.empty())
        return;
    // Patches keep their place in the tree, so this suits changed heights; a changed level count
    // needs ReloadAll.
    for (TerrainPatch& patch : m_Patches)
    {
        const AABB local = data->GetHeightmap().GetPatchBounds(patch.x, patch.y, patch.level);
        patch.bounds = AABB(local.GetCenter() + m_Position, local.GetExtent());
    }
}

void TerrainRenderer::ReloadPrecomputedError()
{
    const TerrainData* data = m_TerrainData;
    if (data == nullptr)
        return;
    for (TerrainPatch& patch : m_Patches)
        patch.maxHeightError = data->GetHeightmap().GetMaximumHeightError(patch.x, patch.y, patch.level);
}

// ------------------------------------------------------------------ level of detail

void TerrainRenderer::RenderStep1(Camera& camera, int maxLOD, float pixelError, float splatDistance)
{
    if (m_Patches.empty())
        return;
    // Data that went away draws nothing: every patch leaves the drawing.
    if (m_TerrainData.Dereference() == nullptr)
    {
        Root().state = TerrainPatch::kNotVisited;
        ClearBelow(Root());
        return;
    }
    const float t = std::tan(Deg2Rad(camera.GetFov()) * 0.5f);
    const float n = camera.GetNear();
    const float h = camera.GetScreenViewportRect().height;
    // For a positive near plane this is h / (2 * pixelError * tan(fov / 2)), the distance at which
    // one unit of height error covers pixelError pixels. A 90 degree view 1000 pixels high with
    // pixelError 5 gives 100, so an error of 2 matters up to 200 units away.
    m_LODScale = (n / std::fabs(n * t)) / (2.0f * pixelError / h);
    const Transform* transform = camera.QueryComponent<Transform>();
    m_CameraPosition = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    m_MaxLOD = maxLOD;
    m_SplatDistanceSq = splatDistance * splatDistance;
    SelectPatches(Root());
}

void TerrainRenderer::Draw(TerrainPatch& patch)
{
    patch.state = TerrainPatch::kDrawn;
    patch.useSplat = SqrDistancePointAABB(m_CameraPosition, patch.bounds) < m_SplatDistanceSq;
    // States live on from the last selection, so descendants chosen then have to be cleared or
    // they would count as visited neighbours.
    ClearBelow(patch);
}

void TerrainRenderer::ClearBelow(TerrainPatch& patch)
{
    if (patch.level == 0)
        return;
    for (int i = 0; i < 4; ++i)
    {
        TerrainPatch& child = *Child(patch, i);
        // Under an unvisited patch nothing is visited, so the walk may stop here; code that marks
        // a patch must keep its ancestors split for this to hold.
        if (child.state == TerrainPatch::kNotVisited)
            continue;
        child.state = TerrainPatch::kNotVisited;
        ClearBelow(child);
    }
}

void TerrainRenderer::SelectPatches(TerrainPatch& patch)
{
    const float d2 = SqrDistancePointAABB(m_CameraPosition, patch.bounds);
    // With m_LODScale 100 and an error of 0.5, r is 50: the patch splits while the camera is
    // within 50 units of its box. An infinite error fails the distance test at any distance, so
    // the patch splits down to m_MaxLOD or level 0.
    const float r = m_LODScale * patch.maxHeightError;
    // A maximum level above the root's still stops at the root.
    if (d2 > r * r || patch.level <= m_MaxLOD || patch.level == 0)
    {
        Draw(patch);
        return;
    }
    patch.state = TerrainPatch::kSplit;
    for (int i = 0; i < 4; ++i)
        SelectPatches(*Child(patch, i));
}

// ------------------------------------------------------------------ balancing

void TerrainRenderer::RenderStep2()
{
    if (!m_Patches.empty())
        BalanceNeighbours(Root());
}

// Steps over the border that (x, y) has crossed: with 4 patches per side, (-1, 2) becomes (3, 2)
// in the left neighbour. A coordinate further outside, a missing neighbour or a renderer with too
// few levels gives null, so callers test the result before they use the owner.
TerrainPatch* TerrainRenderer::FindPatchAcross(int x, int y, int level, TerrainRenderer*& owner)
{
    owner = this;
    if (level < 0)
        return nullptr;
    // Each step moves one terrain over; a ring of neighbours pointing back
    // at each other cannot loop.
    for (int steps = 0; steps < 8 && owner != nullptr && owner->m_Levels >= level && !owner->m_Patches.empty(); ++steps)
    {
        const int n = 1 << (owner->m_Levels - level);
        if (x >= 0 && x < n && y >= 0 && y < n)
            return &owner->m_Patches[owner->PatchIndex(x, y, level)];
        if (x == -1 && owner->m_Neighbors[kLeft] != nullptr)
            owner = owner->m_Neighbors[kLeft], x = n - 1;
        else if (x == n && owner->m_Neighbors[kRight] != nullptr)
            owner = owner->m_Neighbors[kRight], x = 0;
        else if (y == n && owner->m_Neighbors[kTop] != nullptr)
            owner = owner->m_Neighbors[kTop], y = 0;
        else if (y == -1 && owner->m_Neighbors[kBottom] != nullptr)
            owner = owner->m_Neighbors[kBottom], y = n - 1;
        else
            return nullptr;
    }
    return nullptr;
}

// Walks down to the drawn patches and looks at the four patches of the same level around each. An
// unvisited neighbour is covered by something coarser; if its parent is unvisited too, the gap is
// at least two levels and the covering patch has to split.
void TerrainRenderer::BalanceNeighbours(TerrainPatch& patch)
{
    if (patch.state == TerrainPatch::kNotVisited)
        return;
    if (patch.state == TerrainPatch::kSplit)
    {
        for (int i = 0; i < 4; ++i)
            BalanceNeighbours(*Child(patch, i));
        return;
    }
    for (int direction = 0; direction < 4; ++direction)
    {
        TerrainRenderer* owner = nullptr;
        TerrainPatch* neighbour = FindPatch(patch.x + kStepX[direction], patch.y + kStepY[direction], patch.level, owner);
        if (neighbour == nullptr || neighbour->state != TerrainPatch::kNotVisited)
            continue;
        TerrainPatch* parent = owner->Parent(*neighbour);
        if (parent != nullptr && parent->state == TerrainPatch::kNotVisited)
            ForceSplit(*owner, *parent);
    }
}

// Gets the given patch drawn by splitting its parent q, first climbing to the drawn ancestor if q
// is unvisited. For a level 0 patch beside a level 3 one the caller passes the level 1 patch:
// level 3 splits into level 2, then q at level 2 into level 1.
void TerrainRenderer::ForceSplit(TerrainRenderer& renderer, TerrainPatch& patch)
{
    TerrainPatch* q = renderer.Parent(patch);
    if (q == nullptr)
        return;
    if (q->state == TerrainPatch::kNotVisited)
        ForceSplit(renderer, *q);
    // Still unvisited means this terrain draws nothing here; split means the balancing inside the
    // recursion got there first.
    if (q->state != TerrainPatch::kDrawn)
        return;
    q->state = TerrainPatch::kSplit;
    for (int i = 0; i < 4; ++i)
        renderer.Draw(*renderer.Child(*q, i));
    // The new patches are finer than q was, so their own neighbours may now be too coarse. All
    // four are marked before any is balanced, or siblings would look unvisited to each other.
    for (int i = 0; i < 4; ++i)
        renderer.BalanceNeighbours(*renderer.Child(*q, i));
}

// Sets the bit of an edge with no neighbour, or with one of the same level or finer; a coarser
// patch on the left alone gives mask 14. The states must be final, in the adjoining terrains as
// well, which is why RenderStep2 has to finish for all of them first.
int TerrainRenderer::ComputeEdgeMask(const TerrainPatch& patch)
{
    int mask = 0;
    for (int direction = 0; direction < 4; ++direction)
    {
        TerrainRenderer* owner = nullptr;
        const TerrainPatch* neighbour =
            FindPatch(patch.x + kStepX[direction], patch.y + kStepY[direction], patch.level, owner);
        if (neighbour == nullptr || neighbour->state != TerrainPatch::kNotVisited)
            mask |= 1 << direction;
    }
    return mask;
}

// ------------------------------------------------------------------ drawing

void TerrainRenderer::RenderStep3(Camera* camera, int layer, bool castShadows)
{
    if (m_Patches.empty())
        return;
    m_Layer = layer;
    m_Camera = camera;
    m_CastShadows = castShadows;
    // Resolved once for the whole walk and cleared at the end, so the raw pointer does not outlive
    // this call.
    m_DrawnData = m_TerrainData;
    m_SplatMaterialCount = 0;
    m_SplatMaterialList = nullptr;
    m_BaseMapMaterial = nullptr;
    if (m_DrawnData != nullptr)
    {
        m_SplatMaterialList = m_SplatMaterials->GetSplatMaterials(m_SplatMaterialCount);
        m_BaseMapMaterial = m_SplatMaterials->GetBaseMapMaterial();
    }
    else
    {
        // Data that went away: whatever was drawn is released.
        Root().state = TerrainPatch::kNotVisited;
        // With the root unvisited, DrawPatches goes straight to its releasing branch and does not
        // touch the null m_DrawnData.
        ClearBelow(Root());
    }
    DrawPatches(Root());
    m_DrawnData = nullptr;
}

void TerrainRenderer::DrawPatches(TerrainPatch& patch)
{
    // The last pass's state tells where meshes exist: drawn both times keeps the mesh, newly drawn
    // makes one, and no longer drawn releases it.
    switch (patch.state)
    {
    case TerrainPatch::kDrawn:
    {
        const int mask = ComputeEdgeMask(patch);
        const Heightmap& heightmap = m_DrawnData->GetHeightmap();
        if (patch.previousState == TerrainPatch::kDrawn && patch.mesh != nullptr)
        {
            // While the error is infinite the heights may have changed since the last pass, so the
            // kept mesh gets its vertices again.
            if (patch.maxHeightError == kInfinity)
                heightmap.FillPatchVertices(*patch.mesh, patch.x, patch.y, patch.level, this);
            if (mask != patch.edgeMask)
            {
                Heightmap::UpdatePatchIndices(*patch.mesh, mask);
                patch.edgeMask = mask;
            }
        }
        else
        {
            CreatePatchMesh(patch, mask);
            patch.edgeMask = mask;
        }
        RenderPatch(patch);
        // The finer meshes this patch replaces still hang below it and are found through the
        // children's previousState.
        if (patch.previousState == TerrainPatch::kSplit)
            for (int i = 0; i < 4; ++i)
                ReleaseBelow(*Child(patch, i));
        break;
    }
    case TerrainPatch::kSplit:
        if (patch.previousState == TerrainPatch::kDrawn)
            DestroyPatchMesh(patch);
        for (int i = 0; i < 4; ++i)
            DrawPatches(*Child(patch, i));
        break;
    default:
        if (patch.previousState == TerrainPatch::kSplit)
            for (int i = 0; i < 4; ++i)
                ReleaseBelow(*Child(patch, i));
        else if (patch.previousState == TerrainPatch::kDrawn)
            DestroyPatchMesh(patch);
        break;
    }
    patch.previousState = patch.state;
}

void TerrainRenderer::ReleaseBelow(TerrainPatch& patch)
{
    // Follows previousState rather than state: the selection has already cleared the states, while
    // previousState still leads to the meshes.
    if (patch.previousState == TerrainPatch::kDrawn)
        DestroyPatchMesh(patch);
    else if (patch.previousState == TerrainPatch::kSplit)
        for (int i = 0; i < 4; ++i)
            ReleaseBelow(*Child(patch, i));
    patch.previousState = TerrainPatch::kNotVisited;
}

void TerrainRenderer::CreatePatchMesh(TerrainPatch& patch, int mask)
{
    DestroyPatchMesh(patch);
    Mesh* mesh = Object::Produce<Mesh>();
    mesh->Reset();
    mesh->PostLoad(kPostLoadFromCode);
    mesh->SetHideFlags(kPatchMeshHideFlags);
    const Heightmap& heightmap = m_DrawnData->GetHeightmap();
    // The mesh takes bounds in terrain space, unlike patch.bounds; RenderPatch adds the position
    // through its matrix.
    mesh->SetBounds(heightmap.GetPatchBounds(patch.x, patch.y, patch.level));
    heightmap.FillPatchVertices(*mesh, patch.x, patch.y, patch.level, this);
    Heightmap::UpdatePatchIndices(*mesh, mask);
    patch.mesh = mesh;
}

void TerrainRenderer::RenderPatch(const TerrainPatch& patch)
{
    Matrix4x4f matrix;
    matrix.SetTranslate(m_Position);
    // Near patches queue one renderer for each splat material over the same mesh, so 2 materials
    // mean 2 renderers; far patches queue one with the base map.
    const int count = patch.useSplat ? m_SplatMaterialCount : 1;
    for (int i = 0; i < count; ++i)
    {
        Zorva::Material* material = patch.useSplat ? m_SplatMaterialList[i] : m_BaseMapMaterial;
        IntermediateRenderer* renderer =
            IntermediateRenderer::Initialize(AllocateIntermediateRenderer(), matrix, patch.mesh,
                                             PPtr<Zorva::Material>(material), m_Layer, m_CastShadows, true, 0);
        renderer->SetLightmapIndex(m_LightmapIndex);
        AddIntermediateRenderer(renderer, m_Camera);
    }
}
