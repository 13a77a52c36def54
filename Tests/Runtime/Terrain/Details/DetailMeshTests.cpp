// The detail database's patch meshes: the vertex and index streams of small
// patches against the dumps in Tests/Fixtures/Terrain/DetailMeshes (a layer
// of each render mode, counts 0 to 3 in a pattern, densities 1, 0.5 and 0;
// ZORVA_UPDATE_DETAIL_DUMPS=1 rewrites them), and apart from the dumps: the
// objects per cell against the ordered dither, the roots on the heightmap,
// the colours from the noise, the billboard corners and bounds, the vertex
// cap, layers past the prototypes and patches with nothing of a mode.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/PerlinNoise.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Tests/Runtime/Terrain/Renderer/TerrainRenderTestSupport.h"

namespace
{
const Vector3f kSize(64.0f, 20.0f, 48.0f);
// 2 x 2 patches of 8 x 8 cells.
const int kResolution = 16, kPerPatch = 8;

// The ordered dither of the generator, [column mod 8][row mod 8].
const int kDither[8][8] = {
    { 1, 49, 13, 61, 4, 52, 16, 64 },  { 33, 17, 45, 29, 36, 20, 48, 32 }, { 9, 57, 5, 53, 12, 60, 8, 56 },
    { 41, 25, 37, 21, 44, 28, 40, 24 }, { 3, 51, 15, 63, 2, 50, 14, 62 },  { 35, 19, 47, 31, 34, 18, 46, 30 },
    { 11, 59, 7, 55, 10, 58, 6, 54 },  { 43, 27, 39, 23, 42, 26, 38, 22 },
};

int ExpectedObjects(int count, float density, int cx, int cy)
{
    return int(density * float(count) + (float(kDither[cx & 7][cy & 7]) - 0.5f) * 0.015625f);
}

// The count of layer k at grid cell (x, y): 0 to 3 in a pattern of its own.
int PatternCount(int k, int x, int y)
{
    return (k == 0 ? x + 2 * y : k == 1 ? 2 * x + y + 1 : x + y + 2) % 4;
}

std::string Dump(const Mesh* mesh)
{
    if (mesh == nullptr)
        return "null\n";
    std::string out;
    char line[512];
    const size_t n = mesh->GetVertexCount();
    Mesh::IndexList indices;
    mesh->GetSubMeshTriangles(indices, 0);
    std::snprintf(line, sizeof(line), "vertices %zu indices %zu\n", n, indices.size());
    out += line;
    const bool tangents = mesh->GetTangents().size() == n;
    for (size_t i = 0; i < n; ++i)
    {
        const Vector3f& p = mesh->GetVertices()[i];
        const ColorRGBA32& c = mesh->GetColors()[i];
        const Vector3f& q = mesh->GetNormals()[i];
        const Vector2f& uv = mesh->GetUV()[i];
        const Vector2f& uv2 = mesh->GetUV2()[i];
        int used = std::snprintf(line, sizeof(line), "p %.6g %.6g %.6g c %d %d %d %d n %.6g %.6g %.6g uv %.6g %.6g uv2 %.6g %.6g",
                                 p.x, p.y, p.z, c.r, c.g, c.b, c.a, q.x, q.y, q.z, uv.x, uv.y, uv2.x, uv2.y);
        if (tangents)
        {
            const Vector4f& t = mesh->GetTangents()[i];
            std::snprintf(line + used, sizeof(line) - size_t(used), " t %.6g %.6g %.6g %.6g", t.x, t.y, t.z, t.w);
        }
        out += line;
        out += "\n";
    }
    for (size_t i = 0; i < indices.size(); ++i)
        out += std::to_string(indices[i]) + (i % 12 == 11 || i + 1 == indices.size() ? "\n" : " ");
    const AABB& b = mesh->GetBounds();
    std::snprintf(line, sizeof(line), "bounds %.6g %.6g %.6g extent %.6g %.6g %.6g\n", b.GetCenter().x, b.GetCenter().y,
                  b.GetCenter().z, b.GetExtent().x, b.GetExtent().y, b.GetExtent().z);
    out += line;
    return out;
}

class DetailMeshTest : public TerrainRenderTest
{
protected:
    void SetUp() override
    {
        TerrainRenderTest::SetUp();
        data = NewTerrain(33, kSize, 1.0f, 1.5f);
    }
    DetailDatabase& details() { return data->GetDetailDatabase(); }

    // Every layer of the prototypes written with its pattern: over the
    // whole grid, or in the middle 4 x 4 cells of each patch only.
    void WritePatterns(int layers, bool middleOnly = false)
    {
        details().SetDetailResolution(kResolution, kPerPatch);
        std::vector<int> values(size_t(kResolution) * kResolution);
        for (int k = 0; k < layers; ++k)
        {
            for (int y = 0; y < kResolution; ++y)
                for (int x = 0; x < kResolution; ++x)
                    values[size_t(y) * kResolution + x] =
                        middleOnly && (x % 8 < 2 || x % 8 > 5 || y % 8 < 2 || y % 8 > 5) ? 0 : PatternCount(k, x, y);
            ASSERT_TRUE(details().SetLayers(0, 0, kResolution, kResolution, k, values.data()));
        }
    }
    Mesh* Generate(int px, int py, int mode, float density)
    {
        Mesh* mesh = details().CreatePatchMesh(px, py, kSize, -1, mode, density);
        return mesh != nullptr ? Keep(mesh) : nullptr;
    }

    TerrainData* data = nullptr;
};

// ------------------------------------------------------------------ goldens

TEST_F(DetailMeshTest, PatchMeshesOfEachModeAndDensityEqualTheirDumpsAndAreTheSameTwice)
{
    details().SetDetailPrototypes(ThreeDetailModes());
    WritePatterns(3, true);
    const char* const modes[3] = { "billboard", "vertexlit", "waving" };
    const float densities[3] = { 1.0f, 0.5f, 0.0f };
    for (int mode = 0; mode < 3; ++mode)
    {
        std::string dump;
        for (float density : densities)
            for (int patch : { 0, 3 })
            {
                const int px = patch % 2, py = patch / 2;
                char heading[64];
                std::snprintf(heading, sizeof(heading), "patch %d %d density %g\n", px, py, density);
                const std::string first = Dump(Generate(px, py, mode, density));
                EXPECT_EQ(first, Dump(Generate(px, py, mode, density))) << heading << "generated twice";
                dump += heading + first;
            }
        const std::string path = std::string(ZORVA_FIXTURES_DIR) + "/Terrain/DetailMeshes/" + modes[mode] + ".txt";
        if (std::getenv("ZORVA_UPDATE_DETAIL_DUMPS") != nullptr)
        {
            std::ofstream(path, std::ios::binary) << dump;
            continue;
        }
        std::ifstream file(path, std::ios::binary);
        ASSERT_TRUE(file.good()) << path;
        std::stringstream golden;
        golden << file.rdbuf();
        EXPECT_EQ(golden.str(), dump) << modes[mode];
    }
}

// ------------------------------------------------------------------ apart from the goldens

TEST_F(DetailMeshTest, ObjectsPerCellFollowTheDitherAndStandOnTheHeightmapInTheirNoiseColour)
{
    details().SetDetailPrototypes(ThreeDetailModes());
    WritePatterns(3);
    const std::vector<DetailPrototype>& prototypes = details().GetDetailPrototypes();
    const Heightmap& heightmap = data->GetHeightmap();
    for (int mode = 0; mode < 3; ++mode)
        for (float density : { 1.0f, 0.5f })
            for (int patch = 0; patch < 4; ++patch)
            {
                const int px = patch % 2, py = patch / 2;
                SCOPED_TRACE(testing::Message() << "mode " << mode << " density " << density << " patch " << px << ", " << py);
                const Mesh* mesh = Generate(px, py, mode, density);
                ASSERT_NE(nullptr, mesh);
                const DetailPrototype& prototype = prototypes[size_t(mode)];
                const size_t pv = prototype.vertices.size();
                ASSERT_EQ(0u, mesh->GetVertexCount() % pv);

                // Objects by the cell their second texture coordinates fall in.
                std::map<std::pair<int, int>, int> objects;
                for (size_t first = 0; first < mesh->GetVertexCount(); first += pv)
                {
                    const Vector2f at = mesh->GetUV2()[first];
                    for (size_t v = 1; v < pv; ++v)
                        ASSERT_EQ(at, mesh->GetUV2()[first + v]) << "one position per object";
                    const int cx = int(std::floor(at.x * kResolution)) - px * kPerPatch;
                    const int cy = int(std::floor(at.y * kResolution)) - py * kPerPatch;
                    ++objects[{ cx, cy }];

                    // The root on the heightmap (the prototypes' vertex 0 stands at the root).
                    EXPECT_NEAR(heightmap.GetInterpolatedHeight(at.x, at.y), mesh->GetVertices()[first].y, 1e-4f);
                    const Vector3f root(at.x * kSize.x, 0.0f, at.y * kSize.z);
                    const float t = PerlinNoiseNormalized(prototype.noiseSpread * root.x, prototype.noiseSpread * root.z);
                    const ColorRGBAf& dry = prototype.dryColor;
                    const ColorRGBAf& healthy = prototype.healthyColor;
                    const ColorRGBA32 expected = ColorRGBAfToRGBA32(
                        ColorRGBAf((1 - t) * dry.r + t * healthy.r, (1 - t) * dry.g + t * healthy.g,
                                   (1 - t) * dry.b + t * healthy.b, (1 - t) * dry.a + t * healthy.a));
                    // Vertex 1 of every prototype here is white: it carries the object's colour.
                    EXPECT_EQ(expected, mesh->GetColors()[first + 1]);
                    const ColorRGBA32 lo = ColorRGBAfToRGBA32(dry), hi = ColorRGBAfToRGBA32(healthy);
                    EXPECT_TRUE(expected.g >= std::min(lo.g, hi.g) && expected.g <= std::max(lo.g, hi.g));
                }
                for (int cy = 0; cy < kPerPatch; ++cy)
                    for (int cx = 0; cx < kPerPatch; ++cx)
                    {
                        const int count = PatternCount(mode, px * kPerPatch + cx, py * kPerPatch + cy);
                        const int expected = count == 0 ? 0 : ExpectedObjects(count, density, cx, cy);
                        const auto found = objects.find({ cx, cy });
                        EXPECT_EQ(expected, found == objects.end() ? 0 : found->second) << "cell " << cx << ", " << cy;
                    }
            }

    // The named cases: count 1 keeps its object at density 1 everywhere
    // and at 0.5 where the dither is 33 or more; count 3 keeps two there and one elsewhere.
    for (int cy = 0; cy < 8; ++cy)
        for (int cx = 0; cx < 8; ++cx)
        {
            const bool upper = kDither[cx][cy] >= 33;
            EXPECT_EQ(1, ExpectedObjects(1, 1.0f, cx, cy));
            EXPECT_EQ(upper ? 1 : 0, ExpectedObjects(1, 0.5f, cx, cy));
            EXPECT_EQ(upper ? 2 : 1, ExpectedObjects(3, 0.5f, cx, cy));
        }
}

TEST_F(DetailMeshTest, BillboardCornersComeFromTheTangentsAndTheBoundsGrowByTheLargestSize)
{
    details().SetDetailPrototypes(ThreeDetailModes());
    WritePatterns(3);
    const DetailPrototype& grass = details().GetDetailPrototypes()[0];
    const Mesh* mesh = Generate(1, 0, 0, 1.0f);
    ASSERT_NE(nullptr, mesh);
    ASSERT_EQ(mesh->GetVertexCount(), mesh->GetTangents().size());
    AABB roots;
    float largestHalfWidth = 0.0f, largestHeight = 0.0f;
    for (size_t first = 0; first < mesh->GetVertexCount(); first += 4)
    {
        const Vector3f root = mesh->GetVertices()[first];
        const float t = PerlinNoiseNormalized(grass.noiseSpread * root.x, grass.noiseSpread * root.z);
        const float hw = grass.minWidth / 2 + t * (grass.maxWidth - grass.minWidth) / 2;
        const float h = grass.minHeight + t * (grass.maxHeight - grass.minHeight);
        largestHalfWidth = std::max(largestHalfWidth, hw);
        largestHeight = std::max(largestHeight, h);
        const Vector2f corners[4] = { Vector2f(-hw, 0), Vector2f(-hw, h), Vector2f(hw, h), Vector2f(hw, 0) };
        for (int v = 0; v < 4; ++v)
        {
            EXPECT_EQ(root, mesh->GetVertices()[first + v]) << "every corner at the root";
            const Vector4f& tangent = mesh->GetTangents()[first + v];
            EXPECT_NEAR(corners[v].x, tangent.x, 1e-5f);
            EXPECT_NEAR(corners[v].y, tangent.y, 1e-5f);
            const Vector2f at = mesh->GetUV2()[first + v];
            EXPECT_EQ(data->GetHeightmap().GetInterpolatedNormal(at.x, at.y), mesh->GetNormals()[first + v]);
        }
        if (first == 0)
            roots = AABB(root, Vector3f(0, 0, 0));
        else
            roots.Encapsulate(root);
    }
    // Taller than wide: the height widens the bounds too.
    ASSERT_GT(largestHeight, largestHalfWidth);
    const AABB& bounds = mesh->GetBounds();
    EXPECT_NEAR(roots.GetExtent().x + largestHeight, bounds.GetExtent().x, 1e-4f);
    EXPECT_NEAR(roots.GetExtent().z + largestHeight, bounds.GetExtent().z, 1e-4f);
    EXPECT_NEAR(roots.GetExtent().y + largestHeight / 2, bounds.GetExtent().y, 1e-4f);
    EXPECT_NEAR(roots.GetCenter().y + largestHeight / 2, bounds.GetCenter().y, 1e-4f);
    EXPECT_NEAR(roots.GetCenter().x, bounds.GetCenter().x, 1e-4f);

    // The mesh modes keep the bounds of their vertices.
    const Mesh* waving = Generate(1, 0, 2, 1.0f);
    ASSERT_NE(nullptr, waving);
    AABB vertices(waving->GetVertices()[0], Vector3f(0, 0, 0));
    for (const Vector3f& p : waving->GetVertices())
        vertices.Encapsulate(p);
    EXPECT_NEAR(vertices.GetExtent().x, waving->GetBounds().GetExtent().x, 1e-4f);
    EXPECT_NEAR(vertices.GetExtent().y, waving->GetBounds().GetExtent().y, 1e-4f);
}

TEST_F(DetailMeshTest, TheVertexCapHoldsAtDensityOneAndNeverOverrunsTheCountAtOneHalf)
{
    // Two vertex-lit layers of four vertices: a quad of two triangles and
    // a tent of four, so the second needs more indices per vertex.
    Mesh* tent = QuadMesh(4);
    std::vector<DetailPrototype> prototypes(2);
    for (int i = 0; i < 2; ++i)
    {
        prototypes[i].usePrototypeMesh = 1;
        prototypes[i].renderMode = 1;
        prototypes[i].prototype = &MeshObject(i == 0 ? "Quad" : "Tent", i == 0 ? QuadMesh(2) : tent, { PlainMaterial() });
    }
    details().SetDetailPrototypes(prototypes);
    ASSERT_EQ(6u, details().GetDetailPrototypes()[0].triangles.size());
    ASSERT_EQ(12u, details().GetDetailPrototypes()[1].triangles.size());
    // One patch of 16 x 16 cells, 255 objects of both layers in every cell.
    details().SetDetailResolution(16, 16);
    const std::vector<int> full(16 * 16, 255);
    ASSERT_TRUE(details().SetLayers(0, 0, 16, 16, 0, full.data()));
    ASSERT_TRUE(details().SetLayers(0, 0, 16, 16, 1, full.data()));
    const int cap = DetailDatabase::kMaxPatchMeshVertices;

    int vertices = 0, indices = 0;
    details().ComputeVertexAndTriangleCount(details().GetPatch(0, 0), 1, 1.0f, vertices, indices);
    EXPECT_EQ(cap, vertices);
    EXPECT_EQ(cap / 4 * 6, indices);
    const Mesh* dense = Generate(0, 0, 1, 1.0f);
    ASSERT_NE(nullptr, dense);
    EXPECT_EQ(size_t(cap), dense->GetVertexCount());

    // At one half, 98 objects a cell pre-count 49 a cell, 12544 in all: the
    // cap of 12500 quads binds only in the last cells, where the writes,
    // capped by the room left, fall short of it. The tents after them find
    // room for vertices that the pre-count did not give them, and more
    // indices than it counted; those that would pass the counted indices
    // are left out.
    const std::vector<int> some(16 * 16, 98);
    ASSERT_TRUE(details().SetLayers(0, 0, 16, 16, 0, some.data()));
    details().ComputeVertexAndTriangleCount(details().GetPatch(0, 0), 1, 0.5f, vertices, indices);
    EXPECT_EQ(cap, vertices);
    EXPECT_EQ(cap / 4 * 6, indices);
    const Mesh* half = Generate(0, 0, 1, 0.5f);
    ASSERT_NE(nullptr, half);
    Mesh::IndexList written;
    half->GetSubMeshTriangles(written, 0);
    EXPECT_LE(half->GetVertexCount(), size_t(vertices));
    EXPECT_LE(written.size(), size_t(indices));
    for (uint32_t index : written)
        ASSERT_LT(index, half->GetVertexCount());
    // Quads of 6 indices and tents of 12, four vertices each: some tents made it in.
    const size_t tents = (written.size() - half->GetVertexCount() / 4 * 6) / 6;
    EXPECT_GT(tents, 0u);
    EXPECT_GT(half->GetVertexCount(), size_t(cap - 100));
}

TEST_F(DetailMeshTest, LayersPastThePrototypesAndModesWithoutObjectsGiveNoMesh)
{
    // Six prototypes write six layers; then only the first two stay.
    std::vector<DetailPrototype> six = ThreeDetailModes();
    six.resize(6);
    for (int i = 3; i < 6; ++i)
    {
        six[size_t(i)].prototypeTexture = SolidTexture(4, ColorRGBA32(10, 20, 30, 255));
        six[size_t(i)].renderMode = 2;
    }
    details().SetDetailPrototypes(six);
    WritePatterns(6);
    Mesh* before = Generate(0, 0, 2, 1.0f);
    ASSERT_NE(nullptr, before);
    std::vector<DetailPrototype> two(six.begin(), six.begin() + 2);
    details().SetDetailPrototypes(two);
    ASSERT_EQ(6u, details().GetPatch(0, 0).layerIndices.size()) << "the patch keeps its layers";

    int vertices = -1, indices = -1;
    details().ComputeVertexAndTriangleCount(details().GetPatch(0, 0), 2, 1.0f, vertices, indices);
    EXPECT_EQ(0, vertices);
    EXPECT_EQ(0, indices);
    EXPECT_EQ(nullptr, Generate(0, 0, 2, 1.0f)) << "the waving layers are all past the prototypes";
    EXPECT_NE(nullptr, Generate(0, 0, 1, 1.0f)) << "the vertex-lit layer is still there";

    // A patch whose layers have other modes, and a prototype without geometry.
    details().SetDetailPrototypes(ThreeDetailModes());
    WritePatterns(1);
    EXPECT_NE(nullptr, Generate(0, 0, 0, 1.0f));
    EXPECT_EQ(nullptr, Generate(0, 0, 1, 1.0f));
    EXPECT_EQ(nullptr, Generate(0, 0, 2, 1.0f));
    std::vector<DetailPrototype> bare = ThreeDetailModes();
    bare[0].prototypeTexture = nullptr;
    details().SetDetailPrototypes(bare);
    EXPECT_EQ(nullptr, Generate(0, 0, 0, 1.0f)) << "no geometry: null, not an empty mesh";
    EXPECT_EQ(nullptr, Generate(0, 0, 0, 0.0f));
}
} // namespace
