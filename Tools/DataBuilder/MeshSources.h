#pragma once
// Where the bundle's meshes come from: a small text form in Content/ or a
// generated primitive, filled into a Mesh through its own editing calls.
//
// The text form, one section keyword a line followed by its rows of numbers:
//
//     # a comment runs to the end of the line
//     vertices            x y z            one row a vertex
//     normals             x y z            one a vertex, or none
//     uv                  u v
//     uv2                 u v
//     colors              r g b a          bytes 0-255
//     submesh             a b c            a triangle list, three indices a row
//     submesh strip       a b c ...        one strip, any number a row
//     weights             w0 w1 w2 w3 b0 b1 b2 b3
//     bindposes           16 numbers, row by row (e00 e01 ... e33)
//
// Front faces wind clockwise, seen from outside.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Filters/Mesh/LodMesh.h"

struct MeshSourceSubMesh
{
    bool strip = false;
    std::vector<uint32_t> indices;
};

struct MeshSource
{
    std::vector<Vector3f> vertices;
    std::vector<Vector3f> normals;
    std::vector<Vector2f> uv;
    std::vector<Vector2f> uv2;
    std::vector<ColorRGBA32> colors;
    std::vector<MeshSourceSubMesh> submeshes;
    std::vector<BoneInfluence> weights;
    std::vector<Matrix4x4f> bindposes;
};

// On failure *error is "<source>:<line>: <reason>".
bool ParseMeshSource(const std::string& text, const std::string& sourceName, MeshSource& mesh, std::string* error);
bool ReadMeshSourceFile(const std::string& path, MeshSource& mesh, std::string* error);

// The generated primitives: "quad" (1 x 1 in the x-y plane, facing -z),
// "plane" (10 x 10 in the x-z plane, 10 x 10 cells, facing +y), "cube"
// (1 x 1 x 1, four vertices a face), "sphere" (radius 0.5, 24 segments, 16
// rings) and "bar" (a 2-long box along +y of 8 segments on two bones, with
// its bind poses), "cylinder" (radius 0.5, 2 high along y, capped) and
// "capsule" (radius 0.5, 2 high along y, rounded ends). False for any other name.
bool MakePrimitiveMesh(const std::string& name, MeshSource& mesh);

// The mesh takes the source's channels, submeshes, skin and bind poses
// through its editing calls, then its bounds and collision triangles. False
// with the mesh's refusal (logged) when a channel does not fit.
bool FillMeshFromSource(const MeshSource& source, Mesh& mesh, std::string* error);
