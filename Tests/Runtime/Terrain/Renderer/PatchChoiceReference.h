#pragma once
// The terrain renderer's patch choice worked out again, for the tests:
// selection by projected error over each terrain's quadtree, then balancing
// as a fixed point over the level-0 cells of a grid of terrains (a drawn
// patch more than one level coarser than a drawn neighbour is split until
// none is), and the coverage and edge checks on a drawn set.
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "Runtime/Math/Vector3.h"

class Heightmap;

// One terrain of a grid: its heightmap, world position and place in the grid.
struct ReferenceTerrain
{
    const Heightmap* map;
    Vector3f position;
    int gridX, gridY;
};

struct DrawnPatch
{
    int terrain, x, y, level;
    bool splat;
    bool operator<(const DrawnPatch& o) const
    {
        return std::tie(terrain, x, y, level, splat) < std::tie(o.terrain, o.x, o.y, o.level, o.splat);
    }
    bool operator==(const DrawnPatch& o) const
    {
        return terrain == o.terrain && x == o.x && y == o.y && level == o.level && splat == o.splat;
    }
};

struct PatchChoiceView
{
    Vector3f position;
    float fovDegrees, nearClip, viewportHeight, pixelError;
    int maxLOD;
    float splatDistance;
};

struct ReferenceChoice
{
    std::set<DrawnPatch> drawn;
    // Patches split by the balancing, and those of them split because of a
    // patch of another terrain.
    int forcedSplits = 0;
    int forcedAcrossTerrains = 0;
};

// All terrains of the grid have the same level count.
ReferenceChoice ReferencePatchChoice(const std::vector<ReferenceTerrain>& terrains, const PatchChoiceView& view);

// Empty when every level-0 cell of every terrain is covered exactly once;
// otherwise what is wrong.
std::string CheckCoverage(const std::vector<ReferenceTerrain>& terrains, const std::set<DrawnPatch>& drawn);
// Empty when no drawn patch meets a drawn neighbour, in its terrain or the
// grid's, more than one level coarser.
std::string CheckBalanced(const std::vector<ReferenceTerrain>& terrains, const std::set<DrawnPatch>& drawn);
// The edge mask each drawn patch must have: bit i clear when the area
// beyond edge i is drawn coarser.
std::map<DrawnPatch, int> ExpectedEdgeMasks(const std::vector<ReferenceTerrain>& terrains, const std::set<DrawnPatch>& drawn);
