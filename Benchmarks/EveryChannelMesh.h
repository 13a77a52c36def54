#pragma once
// A large mesh with every channel and a skin, for the benchmarks that
// upload, write and read meshes: a grid of 256 vertices a row with one
// triangle for every three vertices.
#include <cstdint>
#include <vector>

#include "Runtime/Filters/Mesh/LodMesh.h"

inline void FillEveryChannelMesh(Mesh& mesh, int vertexCount)
{
    std::vector<Vector3f> positions(vertexCount), normals(vertexCount, Vector3f::zAxis);
    std::vector<Vector2f> uv(vertexCount), uv2(vertexCount);
    std::vector<Vector4f> tangents(vertexCount, Vector4f(1, 0, 0, 1));
    std::vector<ColorRGBA32> colors(vertexCount);
    std::vector<BoneInfluence> skin(vertexCount);
    for (int i = 0; i < vertexCount; ++i)
    {
        positions[i] = Vector3f((float)(i % 256), (float)(i / 256), 0);
        uv[i] = Vector2f(positions[i].x / 256, positions[i].y / 256);
        uv2[i] = Vector2f(uv[i].y, uv[i].x);
        colors[i] = ColorRGBA32((uint8_t)i, (uint8_t)(i >> 8), 7, 255);
        skin[i] = BoneInfluence{ { 0.5f, 0.5f, 0, 0 }, { i % 30, (i + 1) % 30, 0, 0 } };
    }
    mesh.SetVertices(positions.data(), positions.size());
    mesh.SetNormals(normals.data(), normals.size());
    mesh.SetUV(uv.data(), uv.size());
    mesh.SetUV2(uv2.data(), uv2.size());
    mesh.SetTangents(tangents.data(), tangents.size());
    mesh.SetColorsRGBA32(colors.data(), colors.size());
    mesh.SetBoneWeights(skin.data(), skin.size());
    std::vector<uint32_t> triangles;
    for (uint32_t i = 0; i + 2 < (uint32_t)vertexCount; i += 3)
        triangles.insert(triangles.end(), { i, i + 1, i + 2 });
    mesh.SetTrianglesFromScript(triangles.data(), (uint32_t)triangles.size(), 0, false);
}
