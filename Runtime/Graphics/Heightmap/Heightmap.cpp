/*
 * Holds a square grid of 16-bit terrain heights together with tables derived from it: for each
 * patch of a quadtree, the error of drawing it coarsely and its height range. Edits go into the
 * grid first, then into the physics kit's height field if one exists, then to the colliders built
 * on it and to the terrain's users. Samples are stored column by column, x * m_Height + y, while
 * the arrays that callers pass are row by row. Patch tables are sized from m_Levels, so the level
 * count must be set before they are resized or indexed.
 */
#include "Runtime/Graphics/Heightmap/Heightmap.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Platform/Physics/PhysicsKit.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Graphics/Heightmap/TerrainCollider.h"
#include "Runtime/Math/MathUtility.h"
#include "Runtime/Terrain/TerrainData.h"

namespace
{
// m_Levels for a requested resolution.
int LevelsForResolution(int resolution)
{
    // A request of 513 gives 513 / 17 = 30, rounded up to 32, which is bit 5: five levels, and
    // with patches of 16 cells a grid of 16 * 32 + 1 = 513. A request of 600 gives 35, then 64, so
    // 1025 unless kMaxLevels caps it. The lower bound of 1 keeps at least 2 x 2 patches at level
    // 0.
    const int k = HighestBitIndex(NextPowerOfTwo(static_cast<uint32_t>(resolution / 17)));
    return std::min<int>(Heightmap::kMaxLevels, std::max(1, k));
}
} // namespace

Heightmap::Heightmap(TerrainData* owner)
    : m_Width(0)
    , m_Height(0)
    , m_Levels(0)
    , m_Scale(1.0f, 1.0f, 1.0f)
    , m_Owner(owner)
    , m_NxHeightField(nullptr)
{
}

Heightmap::~Heightmap()
{
    CleanupNx();
    // The colliders keep their shapes until they are rebuilt or cleaned up.
    m_Colliders.Clear();
}

// ------------------------------------------------------------------ queries

float Heightmap::GetHeight(int x, int y) const
{
    // m_Scale.y is the height that a stored kMaxHeight stands for, so changing it rescales the
    // terrain without touching the samples.
    return float(GetRawHeight(x, y)) * m_Scale.y / float(kMaxHeight);
}

// Sums the samples on either side with weights 1, 2, 1 and subtracts. On a slope rising 10 units
// per sample in x, each right-left pair differs by 20, so dx is 4 * 20 = 80 and dz is 0.
Vector3f Heightmap::CalculateNormalSobel(int x, int y) const
{
    const auto h = [this](int sx, int sy) { return GetRawHeight(sx, sy); };
    const int dx = (h(x + 1, y - 1) + 2 * h(x + 1, y) + h(x + 1, y + 1)) - (h(x - 1, y - 1) + 2 * h(x - 1, y) + h(x - 1, y + 1));
    const int dz = (h(x - 1, y + 1) + 2 * h(x, y + 1) + h(x + 1, y + 1)) - (h(x - 1, y - 1) + 2 * h(x, y - 1) + h(x + 1, y - 1));
    return SobelNormal(dx, dz);
}

Vector3f Heightmap::GetInterpolatedNormal(float u, float v) const
{
    const float x = heightmapgrid::Coordinate(u, m_Width), y = heightmapgrid::Coordinate(v, m_Height);
    const int x0 = int(x), y0 = int(y);
    const float fx = x - float(x0), fy = y - float(y0);
    // The four corners' Sobel windows share the 4 x 4 samples around the
    // cell: g[a][b] is sample (x0 - 1 + a, y0 - 1 + b), clamped.
    int g[4][4];
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b)
            g[a][b] = GetRawHeight(x0 - 1 + a, y0 - 1 + b);
    // Corner (p, q) is centred on g[p + 1][q + 1], so corner(0, 0) gives the normal at sample (x0,
    // y0). The result matches CalculateNormalSobel there, with 16 samples fetched once instead of
    // 8 for each corner.
    const auto corner = [&](int p, int q) {
        const int dx = (g[p + 2][q] + 2 * g[p + 2][q + 1] + g[p + 2][q + 2]) - (g[p][q] + 2 * g[p][q + 1] + g[p][q + 2]);
        const int dz = (g[p][q + 2] + 2 * g[p + 1][q + 2] + g[p + 2][q + 2]) - (g[p][q] + 2 * g[p + 1][q] + g[p + 2][q]);
        return SobelNormal(dx, dz);
    };
    const Vector3f n00 = corner(0, 0), n10 = corner(1, 0), n01 = corner(0, 1), n11 = corner(1, 1);
    const Vector3f mixed =
        (n00 * (1.0f - fx) + n10 * fx) * (1.0f - fy) + (n01 * (1.0f - fx) + n11 * fx) * fy;
    // A blend of normals that point different ways is shorter than they are, so its length is
    // restored.
    return NormalizeVector3(mixed);
}

float Heightmap::GetSteepness(float u, float v) const
{
    // acos of the normal's y, taken as the angle between the normal and its
    // horizontal part: the same angle, without acos's loss near 1 (gentle
    // slopes) nor a y rounded a hair above 1.
    const Vector3f n = GetInterpolatedNormal(u, v);
    // The last factors turn radians into degrees: pi / 4 * 0.5 / pi * 360 = 45. Level ground gives
    // 0, and a normal with y = 0 gives 90.
    return std::atan2(std::sqrt(n.x * n.x + n.z * n.z), n.y) * 0.5f / kPI * 360.0f;
}

namespace
{
// Whether the rectangle lies inside the grid, compared without sums that wrap.
bool InsideGrid(int xBase, int yBase, int width, int height, int gridWidth, int gridHeight)
{
    // On a 33-wide grid, base 30 with width 3 passes (30 <= 30) and width 4 fails. An empty
    // rectangle passes too, even at base 33. The sign tests come first so that the subtraction
    // cannot overflow.
    return xBase >= 0 && yBase >= 0 && width >= 0 && height >= 0 && xBase <= gridWidth - width &&
           yBase <= gridHeight - height;
}
} // namespace

// Writes fractions of the full height, not scaled by m_Scale.y, with x running fastest in the
// output. When the rectangle does not fit, out is left untouched.
bool Heightmap::GetHeights(int xBase, int yBase, int width, int height, float* out) const
{
    if (!InsideGrid(xBase, yBase, width, height, m_Width, m_Height))
        return false;
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
            out[static_cast<size_t>(j) * width + i] =
                float(m_Heights[static_cast<size_t>(xBase + i) * m_Height + (yBase + j)]) / float(kMaxHeight);
    return true;
}

Vector3f Heightmap::GetSize() const
{
    // A row of 33 samples spans 32 cells, hence the - 1.
    return Vector3f(float(m_Width - 1) * m_Scale.x, m_Scale.y, float(m_Height - 1) * m_Scale.z);
}

int Heightmap::GetAdjustedSize(int size)
{
    return kPatchCells * (1 << LevelsForResolution(size)) + 1;
}

// Level 0 is the finest, with 1 << m_Levels patches a side, and its entries come first; each
// coarser level follows with a quarter as many. With m_Levels = 2 the levels hold 16, 4 and 1
// patches, so patch (1, 0) of level 1 is 1 + 16 = 17. x and y are not checked: one past the side
// lands on another patch.
int Heightmap::GetPatchIndex(int x, int y, int level) const
{
    int index = x + y * (1 << (m_Levels - level));
    for (int i = 0; i < level; ++i)
        index += 1 << (2 * (m_Levels - i));
    return index;
}

int Heightmap::GetTotalPatchCount() const
{
    // The coarsest level is a single patch and the last entry, so its index plus one is the count:
    // 16 + 4 + 1 = 21 for two levels.
    return GetPatchIndex(0, 0, m_Levels) + 1;
}

// In scaled height units. A patch whose recalculation was delayed reports infinity until
// RecomputeInvalidPatches runs.
float Heightmap::GetMaximumHeightError(int x, int y, int level) const
{
    const int index = GetPatchIndex(x, y, level);
    return index >= 0 && static_cast<size_t>(index) < m_PrecomputedError.size() ? m_PrecomputedError[index] : 0.0f;
}

AABB Heightmap::GetPatchBounds(int x, int y, int level) const
{
    // A patch is 16 cells of 1 << level samples each: at level 1, patch x = 1 runs from sample 32
    // to 64. An index outside the table yields a box of no height at 0.
    const float span = float((1 << level) * kPatchCells);
    const Vector3f low(float(x) * span * m_Scale.x, 0.0f, float(y) * span * m_Scale.z);
    const Vector3f high(float(x + 1) * span * m_Scale.x, 0.0f, float(y + 1) * span * m_Scale.z);
    const int index = GetPatchIndex(x, y, level);
    float lowest = 0.0f, highest = 0.0f;
    if (index >= 0 && static_cast<size_t>(2 * index + 1) < m_MinMaxPatchHeights.size())
    {
        lowest = m_MinMaxPatchHeights[2 * index] * m_Scale.y;
        highest = m_MinMaxPatchHeights[2 * index + 1] * m_Scale.y;
    }
    const Vector3f min(low.x, lowest, low.z), max(high.x, highest, high.z);
    return AABB((min + max) * 0.5f, (max - min) * 0.5f);
}

int Heightmap::GetMaterialIndex() const
{
    const PhysicMaterial* material = m_DefaultPhysicMaterial;
    return material != nullptr && material->GetMaterialIndex() > 0 ? material->GetMaterialIndex() : 0;
}

// ------------------------------------------------------------------ errors

float Heightmap::ComputeMaximumHeightError(int x, int y, int level) const
{
    // Level 0 uses each sample of the patch, so nothing is approximated.
    if (level == 0)
        return 0.0f;
    const int s = 1 << level;
    float coarse[17][17];
    for (int i = 0; i <= 16; ++i)
        for (int j = 0; j <= 16; ++j)
            coarse[i][j] = float(GetRawHeight((x * 16 + i) * s, (y * 16 + j) * s));
    const float step = 1.0f / float(17 * s);
    // Over the stored integers, scaled once at the end.
    float largest = 0.0f;
    for (int i = 0; i <= 16 * s; ++i)
    {
        // Works out to i / s: at s = 2, i = 3 gives 1.5, halfway between coarse samples 1 and 2.
        // On the far edge it reaches 16, and ci1 is held there to stay inside the 17-entry array.
        const float cx = float(i) * step * 17.0f;
        const int ci = int(cx), ci1 = std::min(ci + 1, 16);
        const float fx = cx - float(ci);
        const int16_t* column = &m_Heights[static_cast<size_t>(heightmapgrid::Clamp(x * 16 * s + i, m_Width)) * m_Height];
        const int firstRow = y * 16 * s;
        for (int j = 0; j <= 16 * s; ++j)
        {
            const float cy = float(j) * step * 17.0f;
            const int cj = int(cy), cj1 = std::min(cj + 1, 16);
            const float fy = cy - float(cj);
            const float approximation = fy * (fx * coarse[ci1][cj1] + (1.0f - fx) * coarse[ci][cj1]) +
                                        (1.0f - fy) * (fx * coarse[ci1][cj] + (1.0f - fx) * coarse[ci][cj]);
            const float exact = float(column[heightmapgrid::Clamp(firstRow + j, m_Height)]);
            largest = std::max(largest, std::fabs(exact - approximation));
        }
    }
    return largest * m_Scale.y / float(kMaxHeight);
}

// Looks only at the 17 x 17 samples this level draws. The starting values are the opposite ends of
// the range that QuantizeHeight produces, so the first sample replaces both.
void Heightmap::RecomputeMinMaxHeight(int x, int y, int level)
{
    const int s = 1 << level;
    int lowest = kMaxHeight, highest = 0;
    for (int i = 0; i <= 16; ++i)
        for (int j = 0; j <= 16; ++j)
        {
            const int h = GetRawHeight((x * 16 + i) * s, (y * 16 + j) * s);
            lowest = std::min(lowest, h);
            highest = std::max(highest, h);
        }
    // Stored as fractions of scale.y, taken from the samples themselves so
    // that a terrain of no height still has a range.
    const int index = GetPatchIndex(x, y, level);
    m_MinMaxPatchHeights[2 * index] = float(lowest) / float(kMaxHeight);
    m_MinMaxPatchHeights[2 * index + 1] = float(highest) / float(kMaxHeight);
}

// Updates the patches near the changed rectangle on each level. Neighbours share their edge
// samples: sample 16 belongs to level 0 patches 0 and 1, so a change there must reach both. With
// delayed set, a patch is only marked by an infinite error, and its height range stays old until
// RecomputeInvalidPatches.
void Heightmap::RecomputeErrors(int xStart, int yStart, int width, int height, bool delayed)
{
    if (m_Heights.empty())
        return;
    for (int level = 0; level <= m_Levels; ++level)
    {
        const int s = 1 << level;
        const int patches = 1 << (m_Levels - level);
        for (int py = 0; py < patches; ++py)
        {
            // The test reaches one step beyond the patch's last sample.
            if (!(py * 16 * s + 17 * s >= yStart && yStart + height >= py * 16 * s))
                continue;
            for (int px = 0; px < patches; ++px)
            {
                if (!(px * 16 * s + 17 * s >= xStart && xStart + width >= px * 16 * s))
                    continue;
                const int index = GetPatchIndex(px, py, level);
                if (delayed)
                    m_PrecomputedError[index] = kInfinity;
                else
                {
                    m_PrecomputedError[index] = ComputeMaximumHeightError(px, py, level);
                    RecomputeMinMaxHeight(px, py, level);
                }
            }
        }
    }
}

void Heightmap::RecomputeAllErrors()
{
    RecomputeErrors(0, 0, m_Width, m_Height, false);
}

// Finishes what delayed edits left behind and returns the patch indices it renewed, in ascending
// order. Computing the error removes the mark, so a second call without new edits returns an empty
// list.
void Heightmap::RecomputeInvalidPatches(std::vector<int>& out)
{
    out.clear();
    if (m_Heights.empty())
        return;
    for (int level = 0; level <= m_Levels; ++level)
    {
        const int patches = 1 << (m_Levels - level);
        for (int py = 0; py < patches; ++py)
            for (int px = 0; px < patches; ++px)
            {
                const int index = GetPatchIndex(px, py, level);
                if (m_PrecomputedError[index] != kInfinity)
                    continue;
                m_PrecomputedError[index] = ComputeMaximumHeightError(px, py, level);
                RecomputeMinMaxHeight(px, py, level);
                out.push_back(index);
            }
    }
}

// ------------------------------------------------------------------ changes

void Heightmap::ResizeTables()
{
    const size_t patches = static_cast<size_t>(GetTotalPatchCount());
    // Zeros are already correct for an all-zero grid, which is why SetResolution and ResetToFlat
    // need no error pass afterwards.
    m_PrecomputedError.assign(patches, 0.0f);
    m_MinMaxPatchHeights.assign(2 * patches, 0.0f);
}

// m_Scale is kept, so the world size changes with the grid: going from 33 to 65 samples doubles
// the x and z extent until SetSize is called. The grid must be complete before the kit's field is
// reloaded from it, and that before the colliders are rebuilt.
void Heightmap::SetResolution(int resolution)
{
    m_Levels = LevelsForResolution(resolution);
    m_Width = m_Height = kPatchCells * (1 << m_Levels) + 1;
    // The old samples are discarded, not resampled.
    m_Heights.assign(static_cast<size_t>(m_Width) * m_Height, 0);
    ResizeTables();
    UpdateNxHeightField();
    RecreateColliders();
    NotifyUsers(1);
}

void Heightmap::SetSize(const Vector3f& size)
{
    // The errors are stored already multiplied by scale.y, so the scale has to be set before they
    // are recomputed. The full pass also replaces any delayed marks, and RecomputeInvalidPatches
    // will then not list those patches.
    m_Scale.y = size.y;
    // A grid without cells (a heightmap never sized) divides by one.
    m_Scale.x = size.x / float(std::max(m_Width - 1, 1));
    m_Scale.z = size.z / float(std::max(m_Height - 1, 1));
    RecomputeAllErrors();
    UpdateNxHeightField();
    RecreateColliders();
    NotifyUsers(1);
}

int16_t Heightmap::QuantizeHeight(float value)
{
    // Rounds to the nearest step. The negated test below also catches NaN, which fails the
    // comparison and becomes 0.
    float q = std::floor(value * float(kMaxHeight) + 0.5f);
    // Clamped before the conversion, which is undefined outside the range.
    if (!(q >= 0.0f))
        q = 0.0f;
    if (q > float(kMaxHeight))
        q = float(kMaxHeight);
    return static_cast<int16_t>(q);
}

NxHeightFieldSample Heightmap::KitSample(int16_t height) const
{
    // Cut to 7 bits to leave room for the flag in the first byte, so an index of 130 is stored as
    // 2. Both material fields of the sample get the same index.
    const int material = GetMaterialIndex() & 0x7f;
    NxHeightFieldSample sample;
    sample.height = height;
    sample.materialIndex0AndTessFlag = static_cast<uint8_t>(material | NX_HF_TESSFLAG);
    sample.materialIndex1AndUnused = static_cast<uint8_t>(material);
    return sample;
}

// A rectangle that does not fit changes nothing. Otherwise the heights and physics are updated at
// once; delayLod postpones only the patch errors and ranges, and the caller must later run
// RecomputeInvalidPatches to complete them.
bool Heightmap::SetHeights(int xBase, int yBase, int width, int height, const float* values, bool delayLod)
{
    if (!InsideGrid(xBase, yBase, width, height, m_Width, m_Height))
        return false;
    for (int i = 0; i < width; ++i)
    {
        // Stepping down a column follows the storage, while the input is read across its rows.
        int16_t* column = &m_Heights[static_cast<size_t>(xBase + i) * m_Height + yBase];
        for (int j = 0; j < height; ++j)
            column[j] = QuantizeHeight(values[static_cast<size_t>(j) * width + i]);
    }
    if (m_NxHeightField != nullptr)
    {
        // The kit's block: width rows of height samples.
        std::vector<NxHeightFieldSample> block(static_cast<size_t>(width) * height);
        // Built once so that the material is looked up a single time, not per sample.
        const NxHeightFieldSample material = KitSample(0);
        for (int i = 0; i < width; ++i)
            for (int j = 0; j < height; ++j)
            {
                NxHeightFieldSample& sample = block[static_cast<size_t>(i) * height + j];
                sample = material;
                sample.height = m_Heights[static_cast<size_t>(xBase + i) * m_Height + (yBase + j)];
            }
        m_NxHeightField->updateSamples(xBase, yBase, width, height, height * sizeof(NxHeightFieldSample), block.data());
        RecreateColliders();
    }
    RecomputeErrors(xBase, yBase, width, height, delayLod);
    NotifyUsers(delayLod ? 4 : 1);
    return true;
}

void Heightmap::NotifyUsers(int flags)
{
    if (m_Owner != nullptr)
        m_Owner->UpdateUsers(flags);
}

// ------------------------------------------------------------------ physics

void Heightmap::BuildHeightFieldDesc(NxHeightFieldDesc& desc, std::vector<NxHeightFieldSample>& samples) const
{
    samples.assign(m_Heights.size(), KitSample(0));
    for (size_t i = 0; i < m_Heights.size(); ++i)
        samples[i].height = m_Heights[i];
    desc.nbRows = static_cast<uint32_t>(m_Width);
    desc.nbColumns = static_cast<uint32_t>(m_Height);
    desc.format = NX_HF_S16_TM;
    desc.sampleStride = sizeof(NxHeightFieldSample);
    desc.samples = samples.data();
    desc.convexEdgeThreshold = 4.0f;
    desc.verticalExtent = 0.0f;
    desc.thickness = 0.0f;
    desc.flags = 0;
}

// Created on first request and kept for later ones. Without the kit or without samples the result
// is null and nothing is remembered, so a later call tries again.
NxHeightField* Heightmap::GetNxHeightField()
{
    if (m_NxHeightField != nullptr)
        return m_NxHeightField;
    NxPhysicsSDK* sdk = GetPhysicsSDKIfKit();
    if (sdk == nullptr || m_Heights.empty())
        return nullptr;
    NxHeightFieldDesc desc;
    std::vector<NxHeightFieldSample> samples;
    BuildHeightFieldDesc(desc, samples);
    m_NxHeightField = sdk->createHeightField(desc);
    return m_NxHeightField;
}

// Reloads the existing field in place, so pointers to it stay valid; a field not yet requested is
// left to GetNxHeightField.
void Heightmap::UpdateNxHeightField()
{
    if (m_NxHeightField == nullptr)
        return;
    NxHeightFieldDesc desc;
    std::vector<NxHeightFieldSample> samples;
    BuildHeightFieldDesc(desc, samples);
    m_NxHeightField->loadFromDesc(desc);
}

void Heightmap::RecreateColliders()
{
    // Each rebuild leaves the list and links itself again: walk a copy.
    std::vector<TerrainCollider*> colliders;
    for (IntrusiveListNode* node = m_Colliders.First(); node != m_Colliders.End(); node = node->GetNext())
        colliders.push_back(static_cast<ListNode<TerrainCollider>*>(node)->GetData());
    for (TerrainCollider* collider : colliders)
        collider->Create(nullptr);
}

void Heightmap::RefreshPhysics()
{
    // Each kit sample carries the material index, so a new default material reaches an existing
    // field only by reloading it, and the colliders must be rebuilt after that.
    UpdateNxHeightField();
    RecreateColliders();
}

void Heightmap::CleanupNx()
{
    if (m_NxHeightField == nullptr)
        return;
    // With the kit already gone there is nobody to release the field to, and the pointer is simply
    // dropped.
    if (NxPhysicsSDK* sdk = GetPhysicsSDKIfKit())
        sdk->releaseHeightField(*m_NxHeightField);
    m_NxHeightField = nullptr;
}

// ------------------------------------------------------------------ loaded data

bool Heightmap::IsConsistent(std::string* reason) const
{
    const auto fail = [&](const char* why) {
        if (reason != nullptr)
            *reason = why;
        return false;
    };
    if (m_Width != m_Height)
        return fail("its width and height differ");
    if (m_Levels < 1 || m_Levels > kMaxLevels)
        return fail("its level count is out of range");
    if (m_Width != kPatchCells * (1 << m_Levels) + 1)
        return fail("its size does not match its levels");
    if (m_Heights.size() != static_cast<size_t>(m_Width) * m_Height)
        return fail("its sample count does not match its size");
    const size_t patches = static_cast<size_t>(GetTotalPatchCount());
    if (m_PrecomputedError.size() != patches || m_MinMaxPatchHeights.size() != 2 * patches)
        return fail("its patch tables do not match its levels");
    if (!std::isfinite(m_Scale.x) || !std::isfinite(m_Scale.y) || !std::isfinite(m_Scale.z))
        return fail("its scale is not finite");
    return true;
}

// Gives the smallest valid grid, 33 x 33 with 4 + 1 patches, and satisfies IsConsistent. Unlike
// SetResolution it leaves the kit's field, the colliders and the users alone, so the caller has to
// refresh them if they are in use.
void Heightmap::ResetToFlat()
{
    m_Levels = 1;
    m_Width = m_Height = kPatchCells * 2 + 1;
    m_Heights.assign(static_cast<size_t>(m_Width) * m_Height, 0);
    m_Scale = Vector3f(1.0f, 1.0f, 1.0f);
    ResizeTables();
}
