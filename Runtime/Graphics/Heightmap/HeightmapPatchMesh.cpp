// The heightmap's part of the terrain renderer's patch meshes: vertices
// read from the samples, normals that look past the borders into the
// neighbouring terrains, and the stitched index strips.
#include "Runtime/Graphics/Heightmap/Heightmap.h"

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"

namespace
{
// The heightmap of a renderer's neighbour, null when there is none or its
// data does not resolve.
const Heightmap* NeighbourHeightmap(const TerrainRenderer* renderer, int direction, const TerrainRenderer*& neighbour)
{
    neighbour = renderer != nullptr ? renderer->GetNeighbor(direction) : nullptr;
    if (neighbour == nullptr)
        return nullptr;
    const TerrainData* data = neighbour->GetTerrainData();
    // The neighbour output is filled in even when the result is null because the data does not
    // resolve, so callers use it only after a non-null result.
    return data != nullptr ? &data->GetHeightmap() : nullptr;
}
} // namespace

// Resolves x first and then y, starting the second step from whichever map the first one reached.
// A sample past a corner is therefore found through the left or right neighbour's own bottom or
// top neighbour. Where no neighbour resolves, the coordinate stays out of range and the final
// GetHeight clamps it to the border sample of the map reached.
float Heightmap::GetHeightRespectingNeighbours(int x, int y, const TerrainRenderer* renderer) const
{
    const Heightmap* map = this;
    const TerrainRenderer* owner = renderer;
    const TerrainRenderer* neighbour = nullptr;
    if (x < 0)
    {
        if (const Heightmap* left = NeighbourHeightmap(owner, TerrainRenderer::kLeft, neighbour))
        {
            // The neighbour's last column and this map's column 0 are the same line, so the shift
            // is one less than the width: with 33 columns on the left, x = -1 becomes 31, not 32.
            x += left->m_Width - 1;
            map = left;
            owner = neighbour;
        }
    }
    else if (x >= m_Width)
    {
        if (const Heightmap* right = NeighbourHeightmap(owner, TerrainRenderer::kRight, neighbour))
        {
            // Column 0 of the right map repeats this map's last column, so with 33 columns x = 33
            // becomes 1.
            x += 1 - m_Width;
            map = right;
            owner = neighbour;
        }
    }
    if (y < 0)
    {
        if (const Heightmap* bottom = NeighbourHeightmap(owner, TerrainRenderer::kBottom, neighbour))
        {
            y += bottom->m_Height - 1;
            map = bottom;
        }
    }
    else if (y >= map->m_Height)
    {
        if (const Heightmap* top = NeighbourHeightmap(owner, TerrainRenderer::kTop, neighbour))
        {
            // The shift uses the height of the map being left, so it has to come before map is
            // replaced.
            y += 1 - map->m_Height;
            map = top;
        }
    }
    return map->GetHeight(x, y);
}

// Looks up each surrounding sample on its own, so at a corner of the terrain they can come from
// four different maps. Heights arrive already in world units, which is why only the x and z scales
// are divided out here, while SobelNormal also converts from stored units.
Vector3f Heightmap::CalculateNormalSobelRespectingNeighbours(int x, int y, const TerrainRenderer* renderer) const
{
    const auto h = [&](int sx, int sy) { return GetHeightRespectingNeighbours(sx, sy, renderer); };
    const float dx = (h(x + 1, y - 1) + 2.0f * h(x + 1, y) + h(x + 1, y + 1)) -
                     (h(x - 1, y - 1) + 2.0f * h(x - 1, y) + h(x - 1, y + 1));
    const float dz = (h(x - 1, y + 1) + 2.0f * h(x, y + 1) + h(x + 1, y + 1)) -
                     (h(x - 1, y - 1) + 2.0f * h(x, y - 1) + h(x + 1, y - 1));
    return NormalizeVector3(Vector3f(-dx / m_Scale.x, 5.0f, -dz / m_Scale.z));
}

void Heightmap::FillPatchVertices(Mesh& mesh, int x, int y, int level, const TerrainRenderer* renderer) const
{
    // The renderer's meshes are filled on the main thread only; the scratch
    // arrays are too large for the stack.
    static Vector3f positions[TerrainRenderer::kPatchVertices];
    static Vector3f normals[TerrainRenderer::kPatchVertices];
    static Vector2f uvs[TerrainRenderer::kPatchVertices];

    // Vertices of a level are s samples apart. At level 2, s is 4, so vertex 3 of patch 1 lies on
    // column (16 + 3) * 4 = 76.
    const int s = 1 << level;
    const float width = float(m_Width - 1), height = float(m_Height - 1);
    const float u0 = float(16 * (x * s)) / width, v0 = float(16 * (y * s)) / height;
    const float toWorld = m_Scale.y / float(kMaxHeight);
    const int H = m_Height;
    const int16_t* samples = m_Heights.data();
    for (int i = 0; i <= 16; ++i)
    {
        const int X = (16 * x + i) * s;
        for (int j = 0; j <= 16; ++j)
        {
            const int Y = (16 * y + j) * s;
            // Vertices are stored column by column, j running fastest: i = 2, j = 5 is vertex 39.
            // The index strips must number the vertices the same way.
            const int k = 17 * i + j;
            uvs[k] = Vector2f(u0 + float(i * s) / width, v0 + float(j * s) / height);
            const float px = float(s * (16 * x + i)) * m_Scale.x, pz = float(s * (16 * y + j)) * m_Scale.z;
            // The direct reads below touch one sample on each side without clamping, so every
            // vertex on the map's border has to take the other branch. The step is one sample at
            // every level, so a vertex shared by two levels gets the same normal from both.
            if (X >= 1 && X + 1 < m_Width && Y >= 1 && Y + 1 < H)
            {
                // Inside the map: the 3 x 3 samples around, read in place
                // (column X holds rows Y).
                const int16_t* c = samples + size_t(X) * H + Y;
                // The 16-bit samples are promoted to int before adding, so the weighted sums
                // cannot overflow.
                const int left = c[-H - 1] + 2 * c[-H] + c[-H + 1], right = c[H - 1] + 2 * c[H] + c[H + 1];
                const int below = c[-H - 1] + 2 * c[-1] + c[H - 1], above = c[-H + 1] + 2 * c[1] + c[H + 1];
                positions[k] = Vector3f(px, float(c[0]) * toWorld, pz);
                normals[k] = SobelNormal(right - left, above - below);
            }
            else
            {
                // The position comes from this map's own border sample; only the normal looks
                // across into the neighbours.
                positions[k] = Vector3f(px, GetHeight(X, Y), pz);
                normals[k] = CalculateNormalSobelRespectingNeighbours(X, Y, renderer);
            }
        }
    }
    mesh.SetVertices(positions, TerrainRenderer::kPatchVertices);
    mesh.SetUV(uvs, TerrainRenderer::kPatchVertices);
    mesh.SetNormals(normals, TerrainRenderer::kPatchVertices);
    mesh.SetChannelsDirty(true, false);
}

void Heightmap::UpdatePatchIndices(Mesh& mesh, int mask)
{
    const std::vector<uint16_t>& strip = TerrainRenderer::GetPatchStripIndices(mask & TerrainRenderer::kFullMask);
    // A new mesh may have no submesh yet, and the indices below go to submesh 0.
    if (mesh.GetSubMeshCount() == 0)
        mesh.SetSubMeshCount(1);
    mesh.SetIndices(strip.data(), static_cast<uint32_t>(strip.size()), 0,
                    kMeshIndices16Bit | kMeshIndicesStrip | kMeshIndicesWholeRange);
}
