// A detail patch's mesh of billboard grass at density 1: the pre-count and
// the generation (the cells' reseeding and dither, heights, terrain normals,
// noise colours, corners), on a patch of 32 x 32 cells holding 0 to 6
// objects each (about 3000 quads), beside a loop writing the same vertex
// and index streams (positions, colours, normals, both texture-coordinate
// sets, tangents) from each object's values computed in advance, into the
// same mesh through the same setters (counter "vs_plain", goal within 4).
// "vertices" is the mesh's vertex count; "same_streams" is 1 when both wrote
// the same mesh.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Benchmarks/EngineStart.h"
#include "Benchmarks/SideBySide.h"
#include "External/vorlex/Library/ShaderLibrary.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Terrain/DetailDatabase.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
const int kResolution = 256, kPerPatch = 32;
const Vector3f kSize(200.0f, 40.0f, 200.0f);

// One object's values, as the generation works them out.
struct Quad
{
    Vector3f root, normal;
    Vector2f place;
    // Each corner's: the noise colour times the prototype's own.
    ColorRGBA32 colours[4];
    float halfWidth, height;
};

// The engine's classes, the recording device and a terrain whose first
// detail patch holds the counts; once per process.
struct World
{
    World()
    {
        StartEngineForBenchmark();
        SetGfxDevice(&device);
        InitializeShaderLibrary();

        data = TerrainData::CreateAtRunTime();
        Heightmap& map = data->GetHeightmap();
        map.SetResolution(129);
        map.SetSize(kSize);
        std::vector<float> heights(129 * 129);
        for (int y = 0; y < 129; ++y)
            for (int x = 0; x < 129; ++x)
                heights[size_t(y) * 129 + x] = 0.4f + 0.2f * std::sin(0.11f * float(x)) * std::cos(0.07f * float(y));
        map.SetHeights(0, 0, 129, 129, heights.data(), false);

        Texture2D* texture = CreateTexture2DObject(0);
        texture->InitTexture(8, 8, kTexFormatRGBA32, 0, 1);
        std::vector<ColorRGBA32> pixels(64, ColorRGBA32(40, 200, 60, 255));
        texture->SetPixels32(0, pixels.data(), 64);
        DetailDatabase& details = data->GetDetailDatabase();
        std::vector<DetailPrototype> prototypes(1);
        prototypes[0].prototypeTexture = texture;
        prototypes[0].renderMode = DetailRenderer::kBillboard;
        prototypes[0].minWidth = 0.5f;
        prototypes[0].maxWidth = 1.2f;
        prototypes[0].minHeight = 0.6f;
        prototypes[0].maxHeight = 1.6f;
        prototypes[0].noiseSpread = 0.3f;
        details.SetDetailPrototypes(prototypes);
        details.SetDetailResolution(kResolution, kPerPatch);
        std::vector<int> counts(size_t(kPerPatch) * kPerPatch);
        for (int y = 0; y < kPerPatch; ++y)
            for (int x = 0; x < kPerPatch; ++x)
                counts[size_t(y) * kPerPatch + x] = (3 * x + 5 * y) % 7;
        details.SetLayers(0, 0, kPerPatch, kPerPatch, 0, counts.data());
        mesh = Object::Produce<Mesh>();
        mesh->Reset();
    }

    void Generate()
    {
        DetailDatabase& details = data->GetDetailDatabase();
        int vertices = 0, indices = 0;
        details.ComputeVertexAndTriangleCount(details.GetPatch(0, 0), DetailRenderer::kBillboard, 1.0f, vertices, indices);
        details.GenerateMesh(*mesh, 0, 0, kSize, DetailRenderer::kBillboard, 1.0f, vertices, indices);
    }

    RecordingGfxDevice device;
    TerrainData* data = nullptr;
    Mesh* mesh = nullptr;
};

World& GetWorld()
{
    static World* world = new World();  // lives as long as the process
    return *world;
}

// The streams written from the objects' values, as the generation writes
// them, and set into the mesh with the same setters.
struct PlainWriter
{
    explicit PlainWriter(const DetailPrototype& prototype) : prototype(prototype) {}

    void Write(const std::vector<Quad>& quads, Mesh& mesh)
    {
        const size_t n = quads.size() * 4;
        positions.resize(n);
        colours.resize(n);
        normals.resize(n);
        uvs.resize(n);
        uvs2.resize(n);
        tangents.resize(n);
        indices.resize(quads.size() * 6);
        float largestHalfWidth = 0.0f, largestHeight = 0.0f;
        for (size_t q = 0; q < quads.size(); ++q)
        {
            const Quad& quad = quads[q];
            largestHalfWidth = std::max(largestHalfWidth, quad.halfWidth);
            largestHeight = std::max(largestHeight, quad.height);
            for (size_t v = 0; v < 4; ++v)
            {
                const size_t i = q * 4 + v;
                positions[i] = quad.root;
                normals[i] = quad.normal;
                uvs[i] = prototype.uvs[v];
                uvs2[i] = quad.place;
                colours[i] = quad.colours[v];
                const Vector3f& corner = prototype.vertices[v];
                tangents[i] = Vector4f(corner.x * 2.0f * quad.halfWidth, corner.y * quad.height, 0.0f, 0.0f);
            }
            for (size_t k = 0; k < 6; ++k)
                indices[q * 6 + k] = uint16_t(prototype.triangles[k] + q * 4);
        }
        mesh.Clear();
        mesh.SetVertices(positions.data(), n);
        mesh.SetColorsRGBA32(colours.data(), n);
        mesh.SetNormals(normals.data(), n);
        mesh.SetUV(uvs.data(), n);
        mesh.SetUV2(uvs2.data(), n);
        mesh.SetTangents(tangents.data(), n);
        if (mesh.GetSubMeshCount() == 0)
            mesh.SetSubMeshCount(1);
        mesh.SetIndices(indices.data(), uint32_t(indices.size()), 0, kMeshIndices16Bit);
        mesh.RecalculateBounds();
        AABB bounds = mesh.GetBounds();
        const float grow = std::max(largestHalfWidth, largestHeight);
        bounds.GetExtent() += Vector3f(grow, largestHeight * 0.5f, grow);
        bounds.GetCenter().y += largestHeight * 0.5f;
        mesh.SetBounds(bounds);
    }

    const DetailPrototype& prototype;
    std::vector<Vector3f> positions, normals;
    std::vector<ColorRGBA32> colours;
    std::vector<Vector2f> uvs, uvs2;
    std::vector<Vector4f> tangents;
    std::vector<uint16_t> indices;
};

void BM_DetailPatchMeshOfMixedCounts(benchmark::State& state)
{
    World& world = GetWorld();
    world.Generate();
    // Each object's values, read from the generated mesh: its first vertex
    // and its corner spread.
    const Mesh& generated = *world.mesh;
    const DetailPrototype& prototype = world.data->GetDetailDatabase().GetDetailPrototypes()[0];
    std::vector<Quad> quads(generated.GetVertexCount() / 4);
    for (size_t q = 0; q < quads.size(); ++q)
    {
        const size_t i = q * 4;
        const Vector4f& spread = generated.GetTangents()[i + 2];
        const Vector3f& corner = prototype.vertices[2];
        Quad& quad = quads[q];
        quad.root = generated.GetVertices()[i];
        quad.normal = generated.GetNormals()[i];
        quad.place = generated.GetUV2()[i];
        for (size_t v = 0; v < 4; ++v)
            quad.colours[v] = generated.GetColors()[i + v];
        quad.halfWidth = spread.x / (2.0f * corner.x);
        quad.height = spread.y / corner.y;
    }
    Mesh* plainMesh = Object::Produce<Mesh>();
    plainMesh->Reset();
    PlainWriter plain(prototype);
    sidebyside::Compare(
        state, "vs_plain", sidebyside::kMeasuredOverReference, [&] { world.Generate(); },
        [&] { plain.Write(quads, *plainMesh); });
    state.counters["vertices"] = double(world.mesh->GetVertexCount());
    const Mesh& a = *world.mesh;
    const Mesh& b = *plainMesh;
    // 1 when the plain loop wrote what the generation did.
    state.counters["same_streams"] = a.GetVertices() == b.GetVertices() && a.GetColors() == b.GetColors() &&
                                             a.GetNormals() == b.GetNormals() && a.GetUV() == b.GetUV() &&
                                             a.GetUV2() == b.GetUV2() && a.GetTangents() == b.GetTangents() &&
                                             a.GetBounds().GetCenter() == b.GetBounds().GetCenter() &&
                                             a.GetBounds().GetExtent() == b.GetBounds().GetExtent()
                                         ? 1.0
                                         : 0.0;
    state.SetItemsProcessed(state.iterations() * int64_t(quads.size()));
}
BENCHMARK(BM_DetailPatchMeshOfMixedCounts)->UseManualTime()->Unit(benchmark::kMicrosecond);
} // namespace
