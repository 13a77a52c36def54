#pragma once
// Where the pixels of a terrain frame look: each pixel's ray marched over
// the heightmap to its first hit, and the drawn patch that holds the hit.
#include <vector>

#include "Runtime/Math/Ray.h"
#include "Runtime/Math/Vector3.h"

class Camera;
class Heightmap;
struct TerrainPatch;

// The first point of the ray at or below the terrain (at the position)
// within the distance; false when it passes over or beside it.
bool FirstTerrainHit(const Heightmap& map, const Vector3f& position, const Ray& ray, float maxDistance, Vector3f* hit);

// The ray through the centre of screen pixel (x, y), rows counted from the bottom.
Ray PixelRay(const Camera& camera, int x, int y);

// For every pixel of the width x height screen (rows from the bottom), the
// index into patches of the drawn patch whose horizontal extent holds the
// pixel's terrain hit, or -1 (no hit, or no drawn patch there).
std::vector<int> HitPatches(const Camera& camera, const Heightmap& map, const Vector3f& position,
                            const std::vector<TerrainPatch>& patches, int width, int height, float maxDistance);
