/*
 * Marches camera rays over a heightmap to find the ground they meet, and names the drawn patch
 * around each hit. HitPatches sends a ray through each pixel's centre to FirstTerrainHit, which
 * samples the height in growing steps and narrows the first crossing by bisection. The results are
 * indices into the caller's patch list, so they hold as long as that list is unchanged.
 */
#include "Tests/Runtime/Terrain/Frames/TerrainFrameRays.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/Heightmap/Heightmap.h"
#include "Runtime/Terrain/TerrainRenderer.h"

namespace
{
// Height above the ground at p (positive above), or false off the terrain.
bool Above(const Heightmap& map, const Vector3f& position, const Vector3f& p, float* above)
{
    const Vector3f size = map.GetSize();
    const float u = (p.x - position.x) / size.x, v = (p.z - position.z) / size.z;
    // Written as a negated test so that an undefined u or v, as 0 / 0 gives, also counts as off
    // the terrain.
    if (!(u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f))
        return false;
    *above = p.y - (position.y + map.GetInterpolatedHeight(u, v));
    return true;
}
} // namespace

bool FirstTerrainHit(const Heightmap& map, const Vector3f& position, const Ray& ray, float maxDistance, Vector3f* hit)
{
    float previous = 0.0f;
    float t = 0.0f;
    bool wasOver = false;
    while (t < maxDistance)
    {
        // Steps are 0.1 long up to a distance of about 33, then 0.3 percent of it, such as 1.5 at
        // 500.
        const float step = std::max(0.1f, t * 0.003f);
        const float next = std::min(t + step, maxDistance);
        float above = 0.0f;
        const bool over = Above(map, position, ray.GetPoint(next), &above);
        if (over && above <= 0.0f)
        {
            // Bisection between the last point above and this one.
            float lo = wasOver ? previous : t, hi = next;
            // hi stays at or below the ground throughout, so the point returned is never above it.
            for (int i = 0; i < 24; ++i)
            {
                const float mid = 0.5f * (lo + hi);
                float a = 0.0f;
                if (Above(map, position, ray.GetPoint(mid), &a) && a <= 0.0f)
                    hi = mid;
                else
                    lo = mid;
            }
            *hit = ray.GetPoint(hi);
            return true;
        }
        wasOver = over;
        previous = next;
        t = next;
    }
    return false;
}

Ray PixelRay(const Camera& camera, int x, int y)
{
    return camera.ScreenPointToRay(Vector2f(float(x) + 0.5f, float(y) + 0.5f));
}

std::vector<int> HitPatches(const Camera& camera, const Heightmap& map, const Vector3f& position,
                            const std::vector<TerrainPatch>& patches, int width, int height, float maxDistance)
{
    std::vector<int> drawn;
    for (size_t i = 0; i < patches.size(); ++i)
        if (patches[i].state == TerrainPatch::kDrawn)
            drawn.push_back(int(i));
    std::vector<int> ids(size_t(width) * height, -1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            Vector3f hit;
            if (!FirstTerrainHit(map, position, PixelRay(camera, x, y), maxDistance, &hit))
                continue;
            // The extents include their borders, so a hit on a shared edge goes to the patch
            // listed first.
            for (int index : drawn)
            {
                const AABB& bounds = patches[size_t(index)].bounds;
                const Vector3f lo = bounds.GetMin(), hi = bounds.GetMax();
                if (hit.x >= lo.x && hit.x <= hi.x && hit.z >= lo.z && hit.z <= hi.z)
                {
                    ids[size_t(y) * width + x] = index;
                    break;
                }
            }
        }
    return ids;
}
