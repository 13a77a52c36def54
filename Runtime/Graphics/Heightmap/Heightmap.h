#pragma once
// The height layer of a terrain data asset: a square grid of 16-bit height
// samples with its scale, the per-patch error table the renderer chooses
// levels of detail by, the per-patch height ranges its bounds come from, the
// kit height field built from the samples, and the height, normal and
// steepness queries. It lives inside its TerrainData (serialized as
// "m_Heightmap") and tells the data's users when heights change.
//
// Sample (x, y) stands at (x scale.x, height, y scale.z) from the terrain's
// origin: x runs along world X, y along world Z.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/IntrusiveList.h"

class Mesh;

namespace heightmapgrid
{
// Sample coordinates of a terrain fraction, clamped so that the conversion
// to an integer is defined. Beyond -2 and the row past the last sample
// every clamped neighbour of the height and Sobel formulas is a border
// sample, so the clamp changes no result (NaN comes out as -2).
inline float Coordinate(float fraction, int samples)
{
    const float x = fraction * float(samples - 1);
    return std::max(-2.0f, std::min(x, float(std::max(samples, 0))));
}

inline int Clamp(int index, int samples)
{
    return std::max(0, std::min(index, samples - 1));
}
} // namespace heightmapgrid

class NxHeightField;
struct NxHeightFieldDesc;
struct NxHeightFieldSample;
class PhysicMaterial;
class TerrainData;
class TerrainRenderer;

class Heightmap
{
public:
    // The stored value that stands for the full height scale.y.
    enum { kMaxHeight = 32766 };
    // Patches are 16 x 16 cells; at most this many levels lie above the
    // finest (4097 samples a side).
    enum { kPatchCells = 16, kMaxLevels = 8 };

    explicit Heightmap(TerrainData* owner);
    ~Heightmap();
    Heightmap(const Heightmap&) = delete;
    Heightmap& operator=(const Heightmap&) = delete;

    static const char* GetTypeString() { return "Heightmap"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // --- Queries (world units unless said)
    // The clamped sample's height.
    float GetHeight(int x, int y) const;
    // u, v from 0 to 1 over the terrain. Inline: callers ask for many
    // points in a row (tree placement, detail placement, the renderer).
    float GetInterpolatedHeight(float u, float v) const;
    Vector3f GetInterpolatedNormal(float u, float v) const;
    // Degrees between the interpolated normal and up.
    float GetSteepness(float u, float v) const;
    // A row-major [height][width] block of fractions 0..1; false, and nothing
    // written, for a rectangle outside the grid.
    bool GetHeights(int xBase, int yBase, int width, int height, float* out) const;
    Vector3f GetSize() const;
    // 16 x 2^k + 1 with k from the request, at least 1 and at most kMaxLevels.
    static int GetAdjustedSize(int size);
    float GetMaximumHeightError(int x, int y, int level) const;
    // Relative to the terrain's origin.
    AABB GetPatchBounds(int x, int y, int level) const;
    // The kit material index of the default physic material, 0 without one.
    int GetMaterialIndex() const;
    int GetPatchIndex(int x, int y, int level) const;
    // Entries of the error table: one per patch of every level.
    int GetTotalPatchCount() const;
    Vector3f CalculateNormalSobel(int x, int y) const;
    // The normal of the Sobel sums across x and z, in stored units.
    Vector3f SobelNormal(int dx, int dz) const;

    // --- Patch meshes of a terrain renderer: past this map's borders the
    // heights come from the renderer's neighbours whose data resolves
    // (their last column or row and this map's first being one line).
    float GetHeightRespectingNeighbours(int x, int y, const TerrainRenderer* renderer) const;
    Vector3f CalculateNormalSobelRespectingNeighbours(int x, int y, const TerrainRenderer* renderer) const;
    // The 17 x 17 positions (from the terrain's origin), first texture
    // coordinates and normals of patch (x, y, level).
    void FillPatchVertices(Mesh& mesh, int x, int y, int level, const TerrainRenderer* renderer) const;
    // The cached strip of the mask as the mesh's submesh 0.
    static void UpdatePatchIndices(Mesh& mesh, int mask);

    // --- Changes
    void SetResolution(int resolution);
    void SetSize(const Vector3f& size);
    // values is a row-major [height][width] block of fractions. False, and
    // nothing touched, for a rectangle outside the grid.
    bool SetHeights(int xBase, int yBase, int width, int height, const float* values, bool delayLod);
    // The patches whose error was marked, recomputed, in table order.
    void RecomputeInvalidPatches(std::vector<int>& out);
    // The stored value of a fraction: rounded, clamped to 0..kMaxHeight in
    // floating point first (NaN stores 0).
    static int16_t QuantizeHeight(float value);

    // --- Physics
    // Made on first request; null without a kit.
    NxHeightField* GetNxHeightField();
    void UpdateNxHeightField();
    void RecreateColliders();
    // After a load: the kit field reloaded when it exists, the colliders rebuilt.
    void RefreshPhysics();
    void CleanupNx();
    // The colliders whose kit shapes were built on the height field; each
    // links its own node (ListNode<TerrainCollider>).
    IntrusiveList& GetColliders() { return m_Colliders; }

    // --- After reading: whether the stored form holds together (sizes,
    // levels, tables, scale); reason tells what does not.
    bool IsConsistent(std::string* reason) const;
    // The flat 33 x 33 map of a new terrain data, scale (1, 1, 1), no one told.
    void ResetToFlat();

    // --- Read access for the renderer and the tests
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetLevels() const { return m_Levels; }
    const Vector3f& GetScale() const { return m_Scale; }
    // The clamped stored sample.
    int GetRawHeight(int x, int y) const;
    const std::vector<int16_t>& GetRawHeights() const { return m_Heights; }
    const std::vector<float>& GetPrecomputedErrors() const { return m_PrecomputedError; }
    const std::vector<float>& GetMinMaxPatchHeights() const { return m_MinMaxPatchHeights; }
    PPtr<PhysicMaterial> GetDefaultPhysicMaterial() const { return m_DefaultPhysicMaterial; }
    void SetDefaultPhysicMaterial(PPtr<PhysicMaterial> material) { m_DefaultPhysicMaterial = material; }
    TerrainData* GetOwner() const { return m_Owner; }

    // The largest error of drawing the patch at its level, and its height
    // range as fractions of scale.y.
    float ComputeMaximumHeightError(int x, int y, int level) const;
    void RecomputeMinMaxHeight(int x, int y, int level);

private:
    void RecomputeErrors(int xStart, int yStart, int width, int height, bool delayed);
    void RecomputeAllErrors();
    void ResizeTables();
    // The kit samples of one heightmap sample.
    NxHeightFieldSample KitSample(int16_t height) const;
    // The whole grid as kit samples; the description points into samples.
    void BuildHeightFieldDesc(NxHeightFieldDesc& desc, std::vector<NxHeightFieldSample>& samples) const;
    void NotifyUsers(int flags);

    std::vector<int16_t> m_Heights;
    std::vector<float> m_PrecomputedError;
    std::vector<float> m_MinMaxPatchHeights;
    PPtr<PhysicMaterial> m_DefaultPhysicMaterial;
    int m_Width;
    int m_Height;
    int m_Levels;
    Vector3f m_Scale;

    TerrainData* m_Owner;
    NxHeightField* m_NxHeightField;
    IntrusiveList m_Colliders;
};

inline int Heightmap::GetRawHeight(int x, int y) const
{
    if (m_Heights.empty())
        return 0;
    return m_Heights[static_cast<size_t>(heightmapgrid::Clamp(x, m_Width)) * m_Height + heightmapgrid::Clamp(y, m_Height)];
}

inline Vector3f Heightmap::SobelNormal(int dx, int dz) const
{
    // The sums are taken over the stored integers and scaled once: the same
    // value as summing scaled heights, without the cancellation of nearly
    // equal floats on gentle slopes.
    const float toWorld = m_Scale.y / float(kMaxHeight);
    return NormalizeVector3(Vector3f(-float(dx) * toWorld / m_Scale.x, 5.0f, -float(dz) * toWorld / m_Scale.z));
}

inline float Heightmap::GetInterpolatedHeight(float u, float v) const
{
    if (m_Heights.empty())
        return 0.0f;
    const int width = m_Width, height = m_Height;
    const float x = heightmapgrid::Coordinate(u, width), y = heightmapgrid::Coordinate(v, height);
    const int x0 = int(x), y0 = int(y);
    const float fx = x - float(x0), fy = y - float(y0);
    // The two columns and rows of the cell, clamped to the border.
    const int16_t* samples = m_Heights.data();
    const int16_t* a = samples + static_cast<size_t>(heightmapgrid::Clamp(x0, width)) * height;
    const int16_t* b = samples + static_cast<size_t>(heightmapgrid::Clamp(x0 + 1, width)) * height;
    const int ya = heightmapgrid::Clamp(y0, height), yb = heightmapgrid::Clamp(y0 + 1, height);
    const float h00 = float(a[ya]), h10 = float(b[ya]), h01 = float(a[yb]), h11 = float(b[yb]);
    // Interpolated over the stored integers, scaled once. The cell's two
    // triangles split along the diagonal from (x0, y0) to (x0 + 1, y0 + 1):
    // the one below it (fx > fy) runs along x first, the other along y,
    // chosen without a branch since the points come in any order.
    const bool below = fx > fy;
    const float alongX = below ? h10 - h00 : h11 - h01;
    const float alongY = below ? h11 - h10 : h01 - h00;
    return (h00 + fx * alongX + fy * alongY) * m_Scale.y / float(kMaxHeight);
}

template<class TransferFunction>
void Heightmap::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Heights, "m_Heights");
    transfer.Align();
    transfer.Transfer(m_PrecomputedError, "m_PrecomputedError");
    transfer.Transfer(m_MinMaxPatchHeights, "m_MinMaxPatchHeights");
    transfer.Transfer(m_DefaultPhysicMaterial, "m_DefaultPhysicMaterial");
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_Levels, "m_Levels");
    transfer.Transfer(m_Scale, "m_Scale");
}
