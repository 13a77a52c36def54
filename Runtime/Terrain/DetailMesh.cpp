// The detail database's patch meshes: each cell's count of each prototype
// turned into objects placed by a generator seeded per cell, thinned below
// density 1 by an ordered dither, standing on the heightmap and coloured
// between the prototype's dry and healthy colours by gradient noise.
#include "Runtime/Terrain/DetailDatabase.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/PerlinNoise.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Terrain/TerrainData.h"

namespace
{
// Mode numbers index the renderer's shader names too, so 0 and 1 must keep their meaning in both
// places.
const int kDetailMeshHideFlags = 13;
const int kPostLoadFromCode = 4;
const int kBillboardMode = 0;
const int kVertexLitMode = 1;
// The ordered dither, [column mod 8][row mod 8].
const uint8_t kDither[8][8] = {
    { 1, 49, 13, 61, 4, 52, 16, 64 },  { 33, 17, 45, 29, 36, 20, 48, 32 }, { 9, 57, 5, 53, 12, 60, 8, 56 },
    { 41, 25, 37, 21, 44, 28, 40, 24 }, { 3, 51, 15, 63, 2, 50, 14, 62 },  { 35, 19, 47, 31, 34, 18, 46, 30 },
    { 11, 59, 7, 55, 10, 58, 6, 54 },  { 43, 27, 39, 23, 42, 26, 38, 22 },
};

// The objects a cell keeps of its count at the density.
inline int DitheredCount(int count, float density, int cx, int cy)
{
    // The table holds 1 to 64 once each, so the added offset runs from about 0.008 to 0.992 and
    // truncation rounds up in a share of cells equal to the fraction. A count of 3 at density 0.5
    // gives 1.5 plus the offset: cells with entries of 33 and up keep 2, the others 1. At density
    // 1 the offset stays below one, so the full count is kept; at 0 nothing is.
    return int(density * float(count) + (float(kDither[cx & 7][cy & 7]) - 0.5f) * 0.015625f);
}

// A 23-bit fraction of the generator's next draw.
inline float NextFraction(XorshiftRandom& random)
{
    // The factor is 1 / 8388607, so the largest masked value comes out as 1.0: the range includes
    // both ends, and an object can stand exactly on its cell's far edge.
    return float(random.Next() & 0x7FFFFF) * 1.1920930376163597e-7f;
}

// The layers the mode draws: a prototype that exists, of the mode, with geometry.
const DetailPrototype* LayerPrototype(const std::vector<DetailPrototype>& prototypes, uint8_t layer, int renderMode)
{
    // A layer index past the prototype list yields null, which callers treat as a layer to skip.
    // Refusing empty vertex lists also keeps callers from dividing by zero when they work out how
    // many objects fit.
    if (layer >= prototypes.size())
        return nullptr;
    const DetailPrototype& prototype = prototypes[layer];
    return prototype.renderMode == renderMode && !prototype.vertices.empty() ? &prototype : nullptr;
}

// One scratch array, kept from call to call: patch meshes are made on the
// main thread only, and a kept array's pages are not touched anew for each
// patch. A slot tells apart two arrays of one type.
template<class T, int kSlot = 0>
T* ScratchArray(size_t count)
{
    // The array grows but does not shrink, and still holds the previous call's values, so callers
    // must write each element before reading it. A later, larger request for the same type and
    // slot may move the storage and invalidate earlier pointers.
    static std::vector<T> storage;
    if (storage.size() < std::max<size_t>(count, 1))
        storage.resize(std::max<size_t>(count, 1));
    return storage.data();
}

// The weight is not clamped: 0 gives the dry colour, 1 the healthy one.
inline ColorRGBAf Mix(const ColorRGBAf& dry, const ColorRGBAf& healthy, float t)
{
    return ColorRGBAf((1.0f - t) * dry.r + t * healthy.r, (1.0f - t) * dry.g + t * healthy.g,
                      (1.0f - t) * dry.b + t * healthy.b, (1.0f - t) * dry.a + t * healthy.a);
}

inline uint8_t ByteProduct(uint8_t a, uint8_t b)
{
    // The product is truncated, and 255 is neutral: 255 with 90 gives 90, while 128 with 128 gives
    // 16384 / 255 = 64.
    return uint8_t((int(a) * int(b)) / 255);
}
} // namespace

// Sizes the arrays GenerateMesh fills, so both must walk the layers in the same order, skip the
// same ones and use the same dither. Despite the name, the second result counts indices, three to
// a triangle.
void DetailDatabase::ComputeVertexAndTriangleCount(const DetailPatch& patch, int renderMode, float density,
                                                   int& vertexCount, int& indexCount) const
{
    vertexCount = 0;
    indexCount = 0;
    const int S = m_PatchSamples;
    const size_t cellsPerLayer = static_cast<size_t>(S) * S;
    for (size_t k = 0; k < patch.layerIndices.size(); ++k)
    {
        const DetailPrototype* prototype = LayerPrototype(m_DetailPrototypes, patch.layerIndices[k], renderMode);
        // A layer whose count table is too short for a full S by S grid is skipped before its
        // cells are read.
        if (prototype == nullptr || patch.numberOfObjects.size() < (k + 1) * cellsPerLayer)
            continue;
        const uint8_t* counts = &patch.numberOfObjects[k * cellsPerLayer];
        int n = 0;
        for (int cy = 0; cy < S; ++cy)
            for (int cx = 0; cx < S; ++cx)
                if (const int count = counts[cy * S + cx])
                    n += DitheredCount(count, density, cx, cy);
        const int prototypeVertices = static_cast<int>(prototype->vertices.size());
        // The layer is cut to whole objects that fit in the remaining vertices: with room for 10
        // and 4 per object, 2 are kept. Indices are derived from the cut number so the two totals
        // agree.
        n = std::min(n, (kMaxPatchMeshVertices - vertexCount) / prototypeVertices);
        vertexCount += n * prototypeVertices;
        indexCount += n * static_cast<int>(prototype->triangles.size());
    }
}

// Returns null when the patch has nothing to draw in this mode; otherwise the caller owns the mesh
// and must destroy it. The unnamed parameter, where the renderer passes its lightmap index, has no
// effect.
Mesh* DetailDatabase::CreatePatchMesh(int patchX, int patchY, const Vector3f& terrainSize, int, int renderMode,
                                      float density)
{
    int vertexCount = 0, indexCount = 0;
    ComputeVertexAndTriangleCount(GetPatch(patchX, patchY), renderMode, density, vertexCount, indexCount);
    if (vertexCount == 0 || indexCount == 0)
        return nullptr;
    Mesh* mesh = Object::Produce<Mesh>();
    mesh->Reset();
    mesh->PostLoad(kPostLoadFromCode);
    mesh->SetHideFlags(kDetailMeshHideFlags);
    GenerateMesh(*mesh, patchX, patchY, terrainSize, renderMode, density, vertexCount, indexCount);
    return mesh;
}

// The totals must come from ComputeVertexAndTriangleCount for the same patch, mode and density.
// The output is in terrain space; the renderer adds the terrain's position through its matrix.
void DetailDatabase::GenerateMesh(Mesh& mesh, int patchX, int patchY, const Vector3f& terrainSize, int renderMode,
                                  float density, int vertexTotal, int indexTotal)
{
    const DetailPatch& patch = GetPatch(patchX, patchY);
    const Heightmap& heightmap = m_Owner.GetHeightmap();
    const int P = m_PatchCount, S = m_PatchSamples;
    const size_t cellsPerLayer = static_cast<size_t>(S) * S;
    const bool billboard = renderMode == kBillboardMode;
    const size_t vertexRoom = static_cast<size_t>(std::max(vertexTotal, 0));
    const size_t indexRoom = static_cast<size_t>(std::max(indexTotal, 0));

    // Positions and normals share a type, as do the two UV sets, so they need different slots or
    // one would overwrite the other.
    Vector3f* positions = ScratchArray<Vector3f, 0>(vertexRoom);
    ColorRGBA32* colors = ScratchArray<ColorRGBA32>(vertexRoom);
    Vector3f* normals = ScratchArray<Vector3f, 1>(vertexRoom);
    Vector2f* uvs = ScratchArray<Vector2f, 0>(vertexRoom);
    Vector2f* uvs2 = ScratchArray<Vector2f, 1>(vertexRoom);
    Vector4f* tangents = ScratchArray<Vector4f>(billboard ? vertexRoom : 0);
    uint16_t* indices = ScratchArray<uint16_t>(indexRoom);

    size_t vertexCount = 0, indexCount = 0;
    float largestHalfWidth = 0.0f, largestHeight = 0.0f;
    // Cells are measured as fractions of the terrain's side: 8 samples in each of 16 patches give
    // 1/128, which is 2 units on a side of 256.
    const float cellSize = 1.0f / float(S * P);
    for (size_t k = 0; k < patch.layerIndices.size(); ++k)
    {
        const DetailPrototype* prototype = LayerPrototype(m_DetailPrototypes, patch.layerIndices[k], renderMode);
        if (prototype == nullptr || patch.numberOfObjects.size() < (k + 1) * cellsPerLayer)
            continue;
        const uint8_t* counts = &patch.numberOfObjects[k * cellsPerLayer];
        const size_t prototypeVertices = prototype->vertices.size();
        const size_t prototypeIndices = prototype->triangles.size();
        const bool hasNormals = prototype->normals.size() == prototypeVertices;
        const bool hasColors = prototype->colors.size() == prototypeVertices;
        for (int cy = 0; cy < S; ++cy)
            for (int cx = 0; cx < S; ++cx)
            {
                int c = counts[cy * S + cx];
                if (c == 0)
                    continue;
                const float ox = float(patchX) / float(P) + float(cx) * cellSize;
                const float oz = float(patchY) / float(P) + float(cy) * cellSize;
                // Seeding from the layer's slot, cell and patch makes a rebuild place the same
                // objects, whichever patches were built before. With S = 8 and P = 16, slot 1,
                // cell (3, 2) of patch (3, 4) gets 64 + 16 + 3 + 52 * 1013 = 52759. Density is not
                // in the seed, so thinning keeps the first objects of the cell's sequence and does
                // not move them. Reordering the patch's layers does move them.
                m_Random.SetSeed(static_cast<uint32_t>((int64_t(k) * S * S + cy * S + cx) + (int64_t(P) * patchX + patchY) * 1013));
                // The limit is applied to the raw count before the dither, whereas the pre-count
                // limits a layer's total after it, so near the vertex cap the two can differ.
                c = std::min<int>(c, int((kMaxPatchMeshVertices - int(vertexCount)) / int(prototypeVertices)));
                const int objects = DitheredCount(c, density, cx, cy);
                for (int o = 0; o < objects; ++o)
                {
                    // Separate statements fix the order of the draws, which function arguments
                    // would not. Changing the order or number of draws per object would shift the
                    // placement of the cell's objects.
                    const float u1 = NextFraction(m_Random);
                    const float u2 = NextFraction(m_Random);
                    const float nx = ox + u1 * cellSize, nz = oz + u2 * cellSize;
                    const Vector3f position(terrainSize.x * nx, heightmap.GetInterpolatedHeight(nx, nz), terrainSize.z * nz);
                    // One noise value drives colour, width and height together, so nearby objects
                    // look alike and the healthier ones lean towards the maximum size.
                    const float t = PerlinNoiseNormalized(prototype->noiseSpread * position.x, prototype->noiseSpread * position.z);
                    const ColorRGBA32 colour = ColorRGBAfToRGBA32(Mix(prototype->dryColor, prototype->healthyColor, t));
                    float angle = 0.0f;
                    if (!billboard)
                        angle = NextFraction(m_Random) * 6.283185f;
                    // The pre-count sized the arrays: an object past them is left out.
                    if (vertexCount + prototypeVertices > vertexRoom || indexCount + prototypeIndices > indexRoom)
                        continue;

                    // Indices are 16 bits wide, so the vertex cap has to keep this base plus the
                    // prototype's own index within 65535.
                    const uint16_t first = static_cast<uint16_t>(vertexCount);
                    for (size_t v = 0; v < prototypeVertices; ++v)
                    {
                        const size_t i = vertexCount + v;
                        // The second UV set holds the object's root as a fraction of the terrain,
                        // the same for its whole set of vertices.
                        uvs2[i] = Vector2f(nx, nz);
                        uvs[i] = v < prototype->uvs.size() ? prototype->uvs[v] : Vector2f(0.0f, 0.0f);
                        // White stands in for missing vertex colours because it leaves the noise
                        // colour unchanged in the product.
                        const ColorRGBA32 own = hasColors ? prototype->colors[v] : ColorRGBA32(255, 255, 255, 255);
                        colors[i] = ColorRGBA32(ByteProduct(own.r, colour.r), ByteProduct(own.g, colour.g),
                                                ByteProduct(own.b, colour.b), ByteProduct(own.a, colour.a));
                    }
                    if (billboard)
                    {
                        // With widths 1 to 2 and t = 0.5 this is 0.5 + 0.25 = 0.75, half of the
                        // blended width 1.5.
                        const float halfWidth = prototype->minWidth * 0.5f + t * (prototype->maxWidth - prototype->minWidth) * 0.5f;
                        const float height = prototype->minHeight + t * (prototype->maxHeight - prototype->minHeight);
                        largestHalfWidth = std::max(largestHalfWidth, halfWidth);
                        largestHeight = std::max(largestHeight, height);
                        const Vector3f normal = heightmap.GetInterpolatedNormal(nx, nz);
                        // The corners spread from the root by the prototype's
                        // own corners: (-hw, 0), (-hw, h), (hw, h), (hw, 0) for the quad.
                        for (size_t v = 0; v < prototypeVertices; ++v)
                        {
                            const size_t i = vertexCount + v;
                            // The corners share the root position, and their offsets travel in the
                            // tangents so that they can face the camera at draw time.
                            positions[i] = position;
                            normals[i] = normal;
                            const Vector3f& corner = prototype->vertices[v];
                            // Prototype corners lie at x = -0.5 and 0.5, so doubling before the
                            // half width puts them at exactly minus and plus that width.
                            tangents[i] = Vector4f(corner.x * 2.0f * halfWidth, corner.y * height, 0.0f, 0.0f);
                        }
                    }
                    else
                    {
                        const float width = t * prototype->maxWidth + (1.0f - t) * prototype->minWidth;
                        const float height = t * prototype->maxHeight + (1.0f - t) * prototype->minHeight;
                        const Quaternionf rotation = AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), angle);
                        Matrix4x4f matrix;
                        matrix.SetTRS(position, rotation, Vector3f(width, height, width));
                        // A quad prototype has no normals of its own: it takes the terrain's.
                        const bool ownNormals = renderMode == kVertexLitMode && hasNormals;
                        // The upward vector is a filler that goes unread when the prototype's own
                        // normals are used; it spares the heightmap lookup.
                        const Vector3f terrainNormal = ownNormals ? Vector3f(0, 1, 0) : heightmap.GetInterpolatedNormal(nx, nz);
                        for (size_t v = 0; v < prototypeVertices; ++v)
                        {
                            const size_t i = vertexCount + v;
                            positions[i] = matrix.MultiplyPoint3(prototype->vertices[v]);
                            normals[i] = ownNormals ? RotateVectorByQuat(rotation, prototype->normals[v]) : terrainNormal;
                        }
                    }
                    // The prototype's indices count from its own first vertex and are moved to
                    // this object's: index 2 with a base of 8 becomes 10.
                    for (size_t n = 0; n < prototypeIndices; ++n)
                        indices[indexCount + n] = static_cast<uint16_t>(prototype->triangles[n] + first);
                    // The counts advance once the whole object is written, so a skipped object
                    // leaves no partial data behind.
                    vertexCount += prototypeVertices;
                    indexCount += prototypeIndices;
                }
            }
    }

    // The counts reached are uploaded, not the totals passed in, since fewer objects may have been
    // written.
    mesh.Clear();
    mesh.SetVertices(positions, vertexCount);
    mesh.SetColorsRGBA32(colors, vertexCount);
    mesh.SetNormals(normals, vertexCount);
    mesh.SetUV(uvs, vertexCount);
    mesh.SetUV2(uvs2, vertexCount);
    if (billboard)
        mesh.SetTangents(tangents, vertexCount);
    if (mesh.GetSubMeshCount() == 0)
        mesh.SetSubMeshCount(1);
    mesh.SetIndices(indices, static_cast<uint32_t>(indexCount), 0, kMeshIndices16Bit);
    mesh.RecalculateBounds();
    if (billboard)
    {
        // The corners spread out from the roots in the shader.
        AABB bounds = mesh.GetBounds();
        // A billboard's height can lean sideways, as the up axis the renderer passes need not be
        // vertical, so the horizontal extents grow by the larger of the two sizes.
        const float grow = std::max(largestHalfWidth, largestHeight);
        // Extent and centre both take half the height, which keeps the bottom and raises the top:
        // y from 10 to 12 with height 1 becomes centre 11.5, extent 1.5, so 10 to 13.
        bounds.GetExtent() += Vector3f(grow, largestHeight * 0.5f, grow);
        bounds.GetCenter().y += largestHeight * 0.5f;
        mesh.SetBounds(bounds);
    }
}
