/*
 * Works out, by casting a ray through each pixel, the colours a lit scene must show, and counts
 * where a frame departs from them. ComputeLitSamples places all objects in world space, keeps the
 * pixels of one object whose colour is predictable, and lights them by interpolated corner colours
 * or by a lightmap sampled on demand. CountLitMisses then compares those samples with a decoded
 * image. The builder functions at the end fill in the scene descriptions. Half-strength ambient
 * and the final doubling in ComputeLitSamples belong together, and sample rows count from the
 * bottom of the picture.
 */
#include "Tests/Classes/Main/PlayerLitSceneSupport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "Tools/DataBuilder/MeshSources.h"

namespace
{
typedef std::array<double, 3> V3;

V3 Sub(const V3& a, const V3& b) { return { a[0] - b[0], a[1] - b[1], a[2] - b[2] }; }
double Dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
V3 Cross(const V3& a, const V3& b) { return { a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0] }; }
// A zero vector stays zero instead of dividing by zero, so a point light exactly on a surface
// point contributes nothing there.
V3 Normalized(const V3& a)
{
    const double length = std::sqrt(Dot(a, a));
    return length > 0 ? V3{ a[0] / length, a[1] / length, a[2] / length } : V3{ 0, 0, 0 };
}
V3 Of(const double v[3]) { return { v[0], v[1], v[2] }; }
double Clamp01(double v) { return std::min(std::max(v, 0.0), 1.0); }

// A mesh in world space.
struct WorldMesh
{
    std::vector<V3> positions, normals;
    std::vector<std::array<double, 2>> uv;
    std::vector<uint32_t> triangles;
    // The box starts inside out, so the first vertex sets both ends on every axis.
    V3 boxMin{ 1e30, 1e30, 1e30 }, boxMax{ -1e30, -1e30, -1e30 };
};

// Applies scale and then position; there is no rotation, so objects stay aligned with the world
// axes.
WorldMesh PlaceMesh(const LitSceneObject& object)
{
    MeshSource source;
    MakePrimitiveMesh(object.mesh, source);
    WorldMesh mesh;
    for (size_t i = 0; i < source.vertices.size(); ++i)
    {
        V3 p, n;
        for (int c = 0; c < 3; ++c)
        {
            p[c] = source.vertices[i].GetPtr()[c] * object.scale[c] + object.position[c];
            // Normals are divided by the scale so they stay perpendicular when axes scale
            // differently. With scale (2, 1, 1), normal (1, 1, 0) becomes (0.5, 1, 0), still at
            // right angles to the edge (1, -1, 0) that became (2, -1, 0). No scale component may
            // be zero.
            n[c] = source.normals[i].GetPtr()[c] / object.scale[c];
            mesh.boxMin[c] = std::min(mesh.boxMin[c], p[c]);
            mesh.boxMax[c] = std::max(mesh.boxMax[c], p[c]);
        }
        mesh.positions.push_back(p);
        mesh.normals.push_back(Normalized(n));
        mesh.uv.push_back({ source.uv[i].x, source.uv[i].y });
    }
    // The submeshes are joined into one index list, three entries to a triangle; Hit::triangle is
    // an offset into this list.
    for (const MeshSourceSubMesh& submesh : source.submeshes)
        mesh.triangles.insert(mesh.triangles.end(), submesh.indices.begin(), submesh.indices.end());
    return mesh;
}

// The defaults mean a miss: the distance is beyond any real hit and the object index matches no
// entry of the scene.
struct Hit
{
    double distance = 1e30;
    size_t object = size_t(-1);
    size_t triangle = 0;
    double weights[3] = { 0, 0, 0 };
};

// Solves for the ray's distance and the barycentric weights u and v of each triangle. The hit is
// carried in and out, so calling this for mesh after mesh leaves the nearest one. Triangles count
// from both sides, because only the size of det is tested.
void Intersect(const V3& origin, const V3& direction, const WorldMesh& mesh, size_t object, Hit& hit)
{
    for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3)
    {
        const V3& a = mesh.positions[mesh.triangles[t]];
        const V3 e1 = Sub(mesh.positions[mesh.triangles[t + 1]], a), e2 = Sub(mesh.positions[mesh.triangles[t + 2]], a);
        const V3 p = Cross(direction, e2);
        const double det = Dot(e1, p);
        // A ray parallel to the triangle, or a triangle without area, gives a det near zero that
        // must not be divided by.
        if (std::fabs(det) < 1e-12)
            continue;
        const V3 s = Sub(origin, a);
        const double u = Dot(s, p) / det;
        const V3 q = Cross(s, e1);
        const double v = Dot(direction, q) / det;
        const double distance = Dot(e2, q) / det;
        // Rejects points outside the triangle, behind the origin or no nearer than the current
        // hit. On a shared edge both triangles match at equal distance, and the earlier one is
        // normally kept.
        if (u < 0 || v < 0 || u + v > 1 || distance <= 0 || distance >= hit.distance)
            continue;
        hit.distance = distance;
        hit.object = object;
        hit.triangle = t;
        hit.weights[0] = 1 - u - v;
        hit.weights[1] = u;
        hit.weights[2] = v;
    }
}

// The falloff of pixel lights: 1 / (1 + 25 x) fading to 0 between 0.64 and 1.
double NormalizedFalloff(double x)
{
    // x is squared distance over squared range. At 0.64 the value is 1/17; at 0.82 it is 1/21.5
    // times 0.5, about 0.023; at 1 the fade arrives at exactly 0, so neither boundary makes a
    // jump.
    const double a = 1.0 / (1.0 + 25.0 * x);
    if (x < 0.64)
        return a;
    return x > 1 ? 0.0 : a * (1.0 - (x - 0.64) / 0.36);
}

// Whether the light reaches the object's world box.
bool Reaches(const LitSceneLight& light, const WorldMesh& mesh)
{
    if (light.directional)
        return true;
    double distanceSq = 0;
    for (int c = 0; c < 3; ++c)
    {
        // The gap between light and box on this axis, or 0 when the light lies within the box's
        // extent. For a box from 0 to 1 and a light at 3 it is 2. The squared gaps add up to the
        // squared distance to the box's nearest point.
        const double outside = std::max({ mesh.boxMin[c] - light.position[c], 0.0, light.position[c] - mesh.boxMax[c] });
        distanceSq += outside * outside;
    }
    return distanceSq < light.range * light.range;
}

// The direction to the light and its share at a point with normal n.
double Share(const LitSceneLight& light, const V3& point, const V3& normal, bool pixelFalloff)
{
    // travel points away from the light, hence the minus sign. It is used as given, so it must
    // have unit length.
    if (light.directional)
        return std::max(0.0, -Dot(normal, Of(light.travel)));
    const V3 offset = Sub(Of(light.position), point);
    const double distanceSq = Dot(offset, offset), rangeSq = light.range * light.range;
    // The vertex form has no cutoff: at full range it still gives 1/26, which is why VertexColour
    // asks Reaches first. The pixel form fades to 0 by itself. Both divide by the squared range,
    // so a point light needs a range other than zero.
    const double attenuation = pixelFalloff ? NormalizedFalloff(distanceSq / rangeSq) : 1.0 / (1.0 + 25.0 / rangeSq * distanceSq);
    return std::max(0.0, Dot(normal, Normalized(offset))) * attenuation;
}

// The per-vertex colour of fixed-function lighting with material colour
// for diffuse and ambient and the device ambient at half the level's.
V3 VertexColour(const LitScene& scene, const LitSceneObject& object, const WorldMesh& mesh, uint32_t vertex)
{
    V3 colour;
    for (int c = 0; c < 3; ++c)
        colour[c] = scene.ambient[c] * 0.5;
    // The range test is made once for the whole object, so a vertex beyond the range is still lit
    // when the box is within it.
    for (const LitSceneLight& light : scene.lights)
        if (Reaches(light, mesh))
        {
            const double share = Share(light, mesh.positions[vertex], mesh.normals[vertex], false);
            for (int c = 0; c < 3; ++c)
                colour[c] += light.colour[c] * light.intensity * share;
        }
    // Clamping happens at the corner, after the material colour and before interpolation and
    // doubling. Moving it later would change the gradient across triangles with a saturated
    // corner.
    for (int c = 0; c < 3; ++c)
        colour[c] = Clamp01(colour[c] * object.colour[c]);
    return colour;
}

// A baked lightmap texel: half the light at the point, in bytes.
V3 LightmapTexel(const LitScene& scene, const V3& point, const V3& normal)
{
    V3 light;
    for (int c = 0; c < 3; ++c)
        light[c] = scene.ambient[c] * 0.5;
    // No Reaches test is needed, since the pixel falloff is 0 past the range. The object's
    // material colour is not applied on the lightmap path.
    for (const LitSceneLight& l : scene.lights)
    {
        const double share = Share(l, point, normal, true);
        for (int c = 0; c < 3; ++c)
            light[c] += l.colour[c] * l.intensity * share;
    }
    // Each texel is rounded to a byte before filtering, as a stored texture would be: 0.5 becomes
    // 128/255, not 0.5.
    for (int c = 0; c < 3; ++c)
        light[c] = std::lround(Clamp01(light[c]) * 255.0) / 255.0;
    return light;
}

// The point of the mesh at a uv, by its triangles.
bool PointAtUV(const WorldMesh& mesh, double u, double v, V3& point, V3& normal)
{
    for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3)
    {
        const auto& a = mesh.uv[mesh.triangles[t]];
        const auto& b = mesh.uv[mesh.triangles[t + 1]];
        const auto& c = mesh.uv[mesh.triangles[t + 2]];
        // Twice the signed area of the triangle in uv space. Dividing by it cancels the sign, so
        // either winding works; triangles whose uvs collapse to a line are skipped.
        const double area = (b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]);
        if (std::fabs(area) < 1e-12)
            continue;
        const double w1 = ((u - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (v - a[1])) / area;
        const double w2 = ((b[0] - a[0]) * (v - a[1]) - (u - a[0]) * (b[1] - a[1])) / area;
        const double w0 = 1 - w1 - w2;
        // The small slack keeps a point on a shared edge from being lost by both triangles through
        // rounding. The first match wins.
        if (w0 < -1e-9 || w1 < -1e-9 || w2 < -1e-9)
            continue;
        const double w[3] = { w0, w1, w2 };
        point = { 0, 0, 0 };
        normal = { 0, 0, 0 };
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 3; ++i)
            {
                point[i] += mesh.positions[mesh.triangles[t + k]][i] * w[k];
                normal[i] += mesh.normals[mesh.triangles[t + k]][i] * w[k];
            }
        // A blend of unit normals can be shorter than one, which would darken the light.
        normal = Normalized(normal);
        return true;
    }
    return false;
}

// The bilinear, edge-clamped lightmap of the object at a uv of its mesh.
V3 SampleLightmap(const LitScene& scene, const LitSceneObject& object, const WorldMesh& mesh, double u, double v)
{
    const int width = object.lightmapWidth, height = object.lightmapHeight;
    const double* st = object.lightmapTilingOffset;
    // Subtracting 0.5 puts texel centres on whole numbers. With width 32, tiling 0.5 and offset
    // 0.5, u = 0.5 gives s = 23.5, an even blend of texels 23 and 24.
    const double s = (u * st[0] + st[2]) * width - 0.5, t = (v * st[1] + st[3]) * height - 0.5;
    // floor rather than a plain cast, so that s = -0.25 gives texel -1 with fraction 0.75, which
    // the clamp below then handles.
    const int s0 = int(std::floor(s)), t0 = int(std::floor(t));
    const double fs = s - s0, ft = t - t0;
    V3 out{ 0, 0, 0 };
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i)
        {
            const int x = std::min(std::max(s0 + i, 0), width - 1), y = std::min(std::max(t0 + j, 0), height - 1);
            // The texel centre back in the mesh's uv.
            const double mu = ((x + 0.5) / width - st[2]) / st[0], mv = ((y + 0.5) / height - st[3]) / st[1];
            V3 point, normal;
            V3 texel{ 0, 0, 0 };
            // A texel whose centre falls outside the mesh's uvs stays black and still takes its
            // weight, so it darkens samples at the border of the lightmapped area.
            if (PointAtUV(mesh, mu, mv, point, normal))
                texel = LightmapTexel(scene, point, normal);
            const double weight = (i ? fs : 1 - fs) * (j ? ft : 1 - ft);
            for (int c = 0; c < 3; ++c)
                out[c] += texel[c] * weight;
        }
    return out;
}

struct Ray
{
    V3 origin, direction;
};

// fieldOfView is the vertical angle in degrees, and y = 0 is the bottom row. The direction has z =
// 1 and is not normalized, so hit distances are depths along z. Coordinates outside the image are
// fine; the neighbour casts use them.
Ray PixelRay(const LitSceneCamera& camera, double x, double y)
{
    const double tanHalf = std::tan(camera.fieldOfView * 0.5 * 3.14159265358979 / 180.0);
    const double aspect = double(camera.width) / camera.height;
    const double nx = (x + 0.5) / (camera.width * 0.5) - 1, ny = (y + 0.5) / (camera.height * 0.5) - 1;
    return { Of(camera.position), { nx * tanHalf * aspect, ny * tanHalf, 1 } };
}

Hit Cast(const std::vector<WorldMesh>& meshes, const Ray& ray)
{
    Hit hit;
    for (size_t m = 0; m < meshes.size(); ++m)
        Intersect(ray.origin, ray.direction, meshes[m], m, hit);
    return hit;
}

std::array<double, 2> HitUV(const WorldMesh& mesh, const Hit& hit)
{
    std::array<double, 2> uv{ 0, 0 };
    // The weights come from the hit in world space, so the uv is already perspective-correct.
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 2; ++i)
            uv[i] += mesh.uv[mesh.triangles[hit.triangle + k]][i] * hit.weights[k];
    return uv;
}

// The hit's texture coordinates in level-0 texels (tiling applied).
std::array<double, 2> HitTexel(const WorldMesh& mesh, const LitSceneObject& object, const Hit& hit)
{
    const std::array<double, 2> uv = HitUV(mesh, hit);
    // Left unwrapped on purpose: with size 8, neighbours at 7.9 and 8.1 are 0.2 apart, while
    // wrapped they would seem 7.8 apart and spoil the footprint.
    return { uv[0] * object.tiling[0] * object.texture.size, uv[1] * object.tiling[1] * object.texture.size };
}

// Brings a repeat into the range from 0 up to size, negatives included: -0.5 with size 8 gives
// 7.5, where fmod would keep the sign.
double Wrap(double texel, int size)
{
    return texel - std::floor(texel / size) * size;
}
} // namespace

std::vector<LitSample> ComputeLitSamples(const LitScene& scene, size_t objectIndex)
{
    // Every object is placed, not just the requested one, because the others can hide it.
    std::vector<WorldMesh> meshes;
    for (const LitSceneObject& object : scene.objects)
        meshes.push_back(PlaceMesh(object));
    const LitSceneObject& object = scene.objects[objectIndex];
    const WorldMesh& mesh = meshes[objectIndex];
    const int size = object.texture.size;
    std::vector<LitSample> samples;
    for (int y = 0; y < scene.camera.height; ++y)
        for (int x = 0; x < scene.camera.width; ++x)
        {
            const Hit hit = Cast(meshes, PixelRay(scene.camera, x, y));
            // Drops pixels that hit nothing as well as those where another object is nearer.
            if (hit.object != objectIndex)
                continue;
            // The footprint: the texel distance to the neighbouring pixels' hits on the same object.
            const std::array<double, 2> texel = HitTexel(mesh, object, hit);
            double footprint = 0;
            bool inside = true;
            for (const auto& step : { std::array<int, 2>{ 1, 0 }, std::array<int, 2>{ 0, 1 }, std::array<int, 2>{ -1, 0 }, std::array<int, 2>{ 0, -1 } })
            {
                const Hit next = Cast(meshes, PixelRay(scene.camera, x + step[0], y + step[1]));
                // A neighbour off the object marks a silhouette, where the pixel's coverage is not
                // certain enough to compare.
                if (next.object != objectIndex)
                {
                    inside = false;
                    break;
                }
                const std::array<double, 2> other = HitTexel(mesh, object, next);
                footprint = std::max(footprint, std::hypot(other[0] - texel[0], other[1] - texel[1]));
            }
            // Four texels per pixel corresponds to mip level 2. One level further, a texel
            // averages 8 x 8 texels, which in a checker of cell 4 mixes both colours.
            if (!inside || footprint > 4.0)
                continue;
            const double tx = Wrap(texel[0], size), ty = Wrap(texel[1], size);
            if (object.texture.cell > 0)
            {
                const double cx = std::fmod(tx, object.texture.cell), cy = std::fmod(ty, object.texture.cell);
                // Keeps the middle three texels of a square, away from filtering across its edges:
                // 2.5 to 5.5 for cell 8, 0.5 to 3.5 for cell 4.
                const double low = object.texture.cell * 0.5 - 1.5, high = object.texture.cell * 0.5 + 1.5;
                if (cx < low || cx > high || cy < low || cy > high)
                    continue;
            }
            double rgb[3];
            object.texture.texel(int(tx), int(ty), rgb);
            LitSample sample;
            sample.x = x;
            sample.y = y;
            V3 light;
            if (object.lightmapWidth > 0)
            {
                const std::array<double, 2> uv = HitUV(mesh, hit);
                light = SampleLightmap(scene, object, mesh, uv[0], uv[1]);
            }
            else
            {
                light = { 0, 0, 0 };
                for (int k = 0; k < 3; ++k)
                {
                    const V3 corner = VertexColour(scene, object, mesh, mesh.triangles[hit.triangle + k]);
                    for (int c = 0; c < 3; ++c)
                        light[c] += corner[c] * hit.weights[k];
                }
            }
            // The doubling makes a light of 0.5 show the texel unchanged. Light 0.3 on a texel
            // byte of 200 gives 2 x 0.3 x 200 = 120; anything above 1 saturates at 255.
            for (int c = 0; c < 3; ++c)
                sample.expected[c] = int(std::lround(Clamp01(2.0 * light[c] * rgb[c]) * 255.0));
            samples.push_back(sample);
        }
    return samples;
}

// The frame must have the size of the camera that made the samples, and at least three channels; a
// fourth is ignored.
int CountLitMisses(const PNGTestImage& frame, const std::vector<LitSample>& samples, int tolerance, std::string& misses)
{
    int missed = 0;
    for (const LitSample& sample : samples)
    {
        // Image rows run from the top while sample rows run from the bottom, so in a frame 480
        // high, y = 0 reads row 479.
        const uint8_t* p = &frame.pixels[size_t(frame.height - 1 - sample.y) * frame.width * frame.channels +
                                         size_t(sample.x) * frame.channels];
        bool near = true;
        for (int c = 0; c < 3; ++c)
            near = near && std::abs(int(p[c]) - sample.expected[c]) <= tolerance;
        if (near)
            continue;
        ++missed;
        char line[128];
        std::snprintf(line, sizeof line, "(%d, %d): %d %d %d, expected %d %d %d\n", sample.x, sample.y, p[0], p[1], p[2],
                      sample.expected[0], sample.expected[1], sample.expected[2]);
        // Only the first 20 misses are written out, though all are counted. The text is appended,
        // so the caller passes an empty string.
        if (missed <= 20)
            misses += line;
    }
    return missed;
}

LitSceneTexture CheckerLitTexture(int size, int cell, const int (&first)[3], const int (&second)[3])
{
    LitSceneTexture texture;
    texture.size = size;
    texture.cell = cell;
    const std::array<int, 3> a{ first[0], first[1], first[2] }, b{ second[0], second[1], second[2] };
    // Everything is captured by value, since the texture outlives the caller's colour arrays. cell
    // must not be 0, as it is a divisor. With cell 4, texel (5, 1) gives 1 + 0, odd, and so the
    // second colour.
    texture.texel = [cell, a, b](int x, int y, double rgb[3]) {
        const std::array<int, 3>& bytes = (x / cell + y / cell) % 2 == 0 ? a : b;
        for (int c = 0; c < 3; ++c)
            rgb[c] = bytes[c] / 255.0;
    };
    return texture;
}

LitSceneObject PlacedLitObject(const char* what, const char* mesh, const double (&position)[3], const double (&scale)[3],
                               const LitSceneTexture& texture)
{
    LitSceneObject object;
    object.what = what;
    object.mesh = mesh;
    std::copy(position, position + 3, object.position);
    std::copy(scale, scale + 3, object.scale);
    object.texture = texture;
    return object;
}

// The direction is copied without normalizing, so callers pass unit vectors such as (0, -0.5,
// sqrt(0.75)).
LitSceneLight DirectionalLitLight(const double (&travel)[3], const double (&colour)[3], double intensity)
{
    LitSceneLight light;
    light.directional = true;
    std::copy(travel, travel + 3, light.travel);
    std::copy(colour, colour + 3, light.colour);
    light.intensity = intensity;
    return light;
}

LitSceneLight PointLitLight(const double (&position)[3], const double (&colour)[3], double intensity, double range)
{
    LitSceneLight light;
    std::copy(position, position + 3, light.position);
    std::copy(colour, colour + 3, light.colour);
    light.intensity = intensity;
    light.range = range;
    return light;
}

LitScene DefaultGameLitScene()
{
    LitScene scene;
    scene.camera.position[1] = 1;
    scene.camera.position[2] = -10;
    scene.ambient[0] = scene.ambient[1] = scene.ambient[2] = 0.3;

    // The sun turned 45 degrees about x: down and away from the camera.
    const LitSceneLight sun = DirectionalLitLight({ 0, -std::sqrt(0.5), std::sqrt(0.5) }, { 1, 0.95, 0.8 }, 0.5);
    const LitSceneLight lamp = PointLitLight({ 3, 2, -2 }, { 1, 0.6, 0.3 }, 1, 6);
    scene.lights = { sun, lamp };

    // The board's tiles: 64 x 64 in squares of 8.
    const LitSceneTexture tiles = CheckerLitTexture(64, 8, { 226, 220, 200 }, { 70, 110, 150 });
    LitSceneObject ground = PlacedLitObject("the ground", "plane", { 4.5, -3, 1 }, { 0.6, 1, 1 }, tiles);
    ground.tiling[0] = ground.tiling[1] = 4;
    LitSceneObject blockA = PlacedLitObject("block A", "cube", { 3.5, -2.5, 2 }, { 1, 1, 1 }, tiles);
    blockA.colour[1] = 0.6;
    blockA.colour[2] = 0.4;
    // Copies block A's mesh, scale, texture and colours, so a change to block A above this line
    // carries over to block B.
    LitSceneObject blockB = blockA;
    blockB.what = "block B";
    blockB.position[0] = 6;
    blockB.position[2] = -1;
    // On the forward shader, which lights as the vertex-lit passes do.
    LitSceneObject blockC = PlacedLitObject("block C", "cube", { 2.2, -2.5, 4 }, { 1, 1, 1 }, tiles);
    blockC.colour[0] = 0.7;
    blockC.colour[1] = 0.8;
    // Plaster, lit by the right half of its 32 x 16 lightmap.
    LitSceneObject panel = PlacedLitObject("the lightmapped panel", "quad", { 0.1, 3.1, 0 }, { 2, 1.2, 1 },
                                           CheckerLitTexture(8, 8, { 200, 200, 200 }, { 200, 200, 200 }));
    // Set to 0 only after the texture is built: the texel function holds its own cell of 8, while
    // this field tells ComputeLitSamples to skip the square margin on a plain texture.
    panel.texture.cell = 0;
    panel.lightmapWidth = 32;
    panel.lightmapHeight = 16;
    // Entries 0 and 2 are the scale and offset of u, so u from 0 to 1 lands on 0.5 to 1. Entries 1
    // and 3 keep their defaults, and v spans the full height.
    panel.lightmapTilingOffset[0] = 0.5;
    panel.lightmapTilingOffset[2] = 0.5;
    // ComputeLitSamples picks an object by its index in this list, so the order matters to
    // callers: the panel is 3 and block C is 4.
    scene.objects = { ground, blockA, blockB, panel, blockC };
    return scene;
}
