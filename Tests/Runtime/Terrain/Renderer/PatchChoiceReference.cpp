/*
 * Works out which patches should be drawn by plain recursion and repeated search, favouring
 * directness over speed. Chooser descends each terrain's quadtree and fills a set of patches;
 * ReferencePatchChoice then splits patches that are too coarse for a neighbour until a full pass
 * finds none. CellGrid spreads a drawn set over level-0 cells, which turns questions about
 * neighbours, also across terrains, into cell lookups. The balancing and the three checks all
 * build such a grid from the set they are given, and a grid is valid only while that set stays
 * unchanged.
 */
#include "Tests/Runtime/Terrain/Renderer/PatchChoiceReference.h"

#include <cmath>
#include <map>
#include <sstream>

#include "Runtime/Graphics/Heightmap/Heightmap.h"

namespace
{
const float kPi = 3.14159265358979f;

// The grid of level-0 cells of all terrains; each cell names the drawn
// patch that covers it (null when none does, or outside every terrain).
class CellGrid
{
public:
    // Keeps a reference to the terrains and pointers to the elements of the drawn set, so both
    // must outlive the grid.
    CellGrid(const std::vector<ReferenceTerrain>& terrains, const std::set<DrawnPatch>& drawn)
        : m_Terrains(terrains)
    {
        // The first terrain's level count serves for all of them, so the list must not be empty
        // and the counts must agree.
        m_Levels = terrains[0].map->GetLevels();
        m_PerTerrain = 1 << m_Levels;
        for (size_t t = 0; t < terrains.size(); ++t)
        {
            m_Width = std::max(m_Width, (terrains[t].gridX + 1) * m_PerTerrain);
            m_Height = std::max(m_Height, (terrains[t].gridY + 1) * m_PerTerrain);
        }
        // The arrays cover the bounding rectangle of the terrains; -1 marks cells where the
        // arrangement leaves a hole.
        m_Terrain.assign(size_t(m_Width) * m_Height, -1);
        m_Owner.assign(size_t(m_Width) * m_Height, nullptr);
        m_Count.assign(size_t(m_Width) * m_Height, 0);
        for (size_t t = 0; t < terrains.size(); ++t)
            for (int y = 0; y < m_PerTerrain; ++y)
                for (int x = 0; x < m_PerTerrain; ++x)
                    m_Terrain[Index(terrains[t].gridX * m_PerTerrain + x, terrains[t].gridY * m_PerTerrain + y)] = int(t);
        for (const DrawnPatch& patch : drawn)
        {
            int x0, y0, size;
            Cells(patch, x0, y0, size);
            for (int y = y0; y < y0 + size; ++y)
                for (int x = x0; x < x0 + size; ++x)
                {
                    // Where patches overlap, the last one in set order becomes the owner, and the
                    // count goes above 1 to show the overlap.
                    m_Owner[Index(x, y)] = &patch;
                    ++m_Count[Index(x, y)];
                }
        }
    }

    // The level-0 cells of a patch: the first one's global coordinates and the count a side.
    void Cells(const DrawnPatch& patch, int& x0, int& y0, int& size) const
    {
        // With 3 levels a terrain is 8 cells wide, so a level-2 patch with x = 1 in the terrain at
        // gridX 1 has size 4 and starts at cell 8 + 4 = 12.
        size = 1 << patch.level;
        x0 = m_Terrains[patch.terrain].gridX * m_PerTerrain + patch.x * size;
        y0 = m_Terrains[patch.terrain].gridY * m_PerTerrain + patch.y * size;
    }
    // The range tests come first, because the index of a cell outside the rectangle must not be
    // looked up.
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < m_Width && y < m_Height && m_Terrain[Index(x, y)] >= 0; }
    const DrawnPatch* Owner(int x, int y) const { return Inside(x, y) ? m_Owner[Index(x, y)] : nullptr; }
    // Neither Count nor Terrain tests the range, unlike Owner; the cell must lie within the
    // rectangle.
    int Count(int x, int y) const { return m_Count[Index(x, y)]; }
    int Terrain(int x, int y) const { return m_Terrain[Index(x, y)]; }
    int Width() const { return m_Width; }
    int Height() const { return m_Height; }

    // The cells just outside the patch's edge in a direction (0 -x, 1 +x, 2 +y, 3 -y).
    template<class Visit> void EdgeCells(const DrawnPatch& patch, int direction, Visit visit) const
    {
        int x0, y0, size;
        Cells(patch, x0, y0, size);
        // The visited cells can lie outside the grid, even at -1, so visitors look them up through
        // Owner, which answers null there.
        for (int k = 0; k < size; ++k)
        {
            switch (direction)
            {
            case 0: visit(x0 - 1, y0 + k); break;
            case 1: visit(x0 + size, y0 + k); break;
            case 2: visit(x0 + k, y0 + size); break;
            default: visit(x0 + k, y0 - 1); break;
            }
        }
    }

private:
    size_t Index(int x, int y) const { return size_t(y) * m_Width + x; }

    const std::vector<ReferenceTerrain>& m_Terrains;
    int m_Levels = 0, m_PerTerrain = 1, m_Width = 0, m_Height = 0;
    std::vector<int> m_Terrain;
    std::vector<const DrawnPatch*> m_Owner;
    std::vector<int> m_Count;
};

// Squared distance from a point to an axis-aligned box, zero inside it. On one axis with centre 0
// and extent 2, a point at 5 is 3 outside and adds 9; so does one at -5.
float SquaredDistance(const Vector3f& p, const Vector3f& center, const Vector3f& extent)
{
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float d = p[i] - center[i];
        const float outside = d < -extent[i] ? d + extent[i] : d > extent[i] ? d - extent[i] : 0.0f;
        sum += outside * outside;
    }
    return sum;
}

struct Chooser
{
    const std::vector<ReferenceTerrain>& terrains;
    const PatchChoiceView& view;
    float lodScale;

    // Squared distance from the view to the patch's bounding box, whose height range comes from
    // the map's own table of lowest and highest values, stored as pairs.
    float Distance2(int t, int x, int y, int level) const
    {
        const Heightmap& map = *terrains[t].map;
        const int span = 16 << level;
        const Vector3f scale = map.GetScale();
        const float lowest = map.GetMinMaxPatchHeights()[2 * map.GetPatchIndex(x, y, level)] * scale.y;
        const float highest = map.GetMinMaxPatchHeights()[2 * map.GetPatchIndex(x, y, level) + 1] * scale.y;
        const Vector3f low(float(x * span) * scale.x, lowest, float(y * span) * scale.z);
        const Vector3f high(float((x + 1) * span) * scale.x, highest, float((y + 1) * span) * scale.z);
        const Vector3f center = (low + high) * 0.5f + terrains[t].position;
        return SquaredDistance(view.position, center, (high - low) * 0.5f);
    }
    DrawnPatch Drawn(int t, int x, int y, int level) const
    {
        // The splat flag depends on this patch's own box, so it is worked out again for each child
        // and not inherited from the parent.
        return DrawnPatch{ t, x, y, level, Distance2(t, x, y, level) < view.splatDistance * view.splatDistance };
    }
    void Select(int t, int x, int y, int level, std::set<DrawnPatch>& out) const
    {
        const float d2 = Distance2(t, x, y, level);
        const float r = lodScale * terrains[t].map->GetMaximumHeightError(x, y, level);
        // A patch is kept once the view is farther away than its error scaled by lodScale: scale
        // 500 and error 0.2 need more than 100 units. Inside the box the distance is 0, so the
        // descent goes on until maxLOD or level 0 stops it.
        if (d2 > r * r || level <= view.maxLOD || level == 0)
        {
            out.insert(Drawn(t, x, y, level));
            return;
        }
        // Bit 0 of i picks the child's column and bit 1 its row.
        for (int i = 0; i < 4; ++i)
            Select(t, 2 * x + (i & 1), 2 * y + (i >> 1), level - 1, out);
    }
};
} // namespace

ReferenceChoice ReferencePatchChoice(const std::vector<ReferenceTerrain>& terrains, const PatchChoiceView& view)
{
    // The tangent of half the field of view in radians; 60 degrees gives tan(30 degrees), about
    // 0.577.
    const float t = std::tan(view.fovDegrees / 360.0f * 2.0f * kPi * 0.5f);
    const float n = view.nearClip;
    // The near distance cancels out, leaving 1 / tan over the allowed error as a share of the half
    // viewport. With 60 degrees, height 480 and pixel error 5 this is 1.732 / (10 / 480), about
    // 83, so an error of 1 unit is accepted beyond 83 units.
    Chooser chooser{ terrains, view, (n / std::fabs(n * t)) / (2.0f * view.pixelError / view.viewportHeight) };
    ReferenceChoice result;
    for (size_t i = 0; i < terrains.size(); ++i)
        chooser.Select(int(i), 0, 0, terrains[i].map->GetLevels(), result.drawn);

    // Each pass makes at most one split and starts over. It ends because a split swaps one patch
    // for four finer ones, and these are still coarser than the patch that forced it.
    for (bool changed = true; changed;)
    {
        changed = false;
        const CellGrid grid(terrains, result.drawn);
        for (const DrawnPatch& patch : result.drawn)
        {
            const DrawnPatch* coarse = nullptr;
            for (int direction = 0; direction < 4 && coarse == nullptr; ++direction)
                grid.EdgeCells(patch, direction, [&](int x, int y) {
                    const DrawnPatch* owner = grid.Owner(x, y);
                    if (coarse == nullptr && owner != nullptr && owner->level >= patch.level + 2)
                        coarse = owner;
                });
            if (coarse == nullptr)
                continue;
            // Copied because coarse points into the set, and the erase below destroys that
            // element.
            const DrawnPatch split = *coarse;
            ++result.forcedSplits;
            if (split.terrain != patch.terrain)
                ++result.forcedAcrossTerrains;
            result.drawn.erase(split);
            for (int i = 0; i < 4; ++i)
                result.drawn.insert(chooser.Drawn(split.terrain, 2 * split.x + (i & 1), 2 * split.y + (i >> 1), split.level - 1));
            changed = true;
            // The grid still points at the erased patch, so the search must not go on with it.
            break;
        }
    }
    return result;
}

std::string CheckCoverage(const std::vector<ReferenceTerrain>& terrains, const std::set<DrawnPatch>& drawn)
{
    const CellGrid grid(terrains, drawn);
    std::ostringstream problems;
    for (int y = 0; y < grid.Height(); ++y)
        for (int x = 0; x < grid.Width(); ++x)
            if (grid.Inside(x, y) && grid.Count(x, y) != 1)
                problems << "cell (" << x << ", " << y << ") covered " << grid.Count(x, y) << " times; ";
    return problems.str();
}

std::string CheckBalanced(const std::vector<ReferenceTerrain>& terrains, const std::set<DrawnPatch>& drawn)
{
    const CellGrid grid(terrains, drawn);
    std::ostringstream problems;
    // Looking from the finer side is enough, since each patch has its turn. A pair is reported
    // once per shared cell of the finer patch: a level-1 patch beside a level-3 one gives two
    // messages.
    for (const DrawnPatch& patch : drawn)
        for (int direction = 0; direction < 4; ++direction)
            grid.EdgeCells(patch, direction, [&](int x, int y) {
                const DrawnPatch* owner = grid.Owner(x, y);
                if (owner != nullptr && owner->level > patch.level + 1)
                    problems << "patch " << patch.terrain << ":(" << patch.x << ", " << patch.y << ", " << patch.level
                             << ") meets level " << owner->level << "; ";
            });
    return problems.str();
}

std::map<DrawnPatch, int> ExpectedEdgeMasks(const std::vector<ReferenceTerrain>& terrains, const std::set<DrawnPatch>& drawn)
{
    const CellGrid grid(terrains, drawn);
    std::map<DrawnPatch, int> masks;
    for (const DrawnPatch& patch : drawn)
    {
        int mask = 0;
        for (int direction = 0; direction < 4; ++direction)
        {
            bool coarser = false;
            grid.EdgeCells(patch, direction, [&](int x, int y) {
                const DrawnPatch* owner = grid.Owner(x, y);
                if (owner != nullptr && owner->level > patch.level)
                    coarser = true;
            });
            // Equal, finer and absent neighbours all leave the bit set. A patch with a coarser
            // neighbour only at +x gets 1 + 4 + 8 = 13.
            if (!coarser)
                mask |= 1 << direction;
        }
        masks[patch] = mask;
    }
    return masks;
}
