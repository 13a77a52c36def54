#pragma once
// The deformation of one skinned mesh: one skinning matrix per bone, then
// every vertex moved by the weighted blend of its bones' matrices, normals
// and tangents rotated with it, its other bytes copied, and optionally the
// bounds of the result measured. No state: input and output are the record,
// so records of different renderers may run on different threads at once.
#include <cstdint>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"

class SkinnedMeshRenderer;

// One deformation. The vertex layout, in source and destination alike:
// position (3 floats) at 0; normal (3 floats) at normalOffset when
// skinNormals; the unskinned bytes (colour, uv1, uv2) from copyOffset,
// copySize bytes; tangent (4 floats) at tangentOffset when skinTangents.
struct SkinMeshInfo
{
    Matrix4x4f rootWorldToLocal;      // inverse of the renderer's rigid world matrix
    Matrix4x4f* boneMatrices;         // boneCount local-to-world matrices, owned by the record
    const Matrix4x4f* bindPoses;      // the mesh's, or null
    int bonesPerVertex;               // 1, 2 or 4
    const void* influences;           // one record per vertex for bonesPerVertex
    int boneCount;
    const void* source;
    void* destination;                // the mapped vertex buffer, or scratch positions owned by the record
    int sourceStride;
    int destinationStride;
    int copyOffset;
    int copySize;
    int normalOffset;
    int tangentOffset;
    bool skinNormals;
    bool skinTangents;
    bool writesVertexBuffer;
    AABB* boundsOut;                  // set: the deformed positions' bounds go here
    int vertexCount;
    Matrix4x4f* skinMatrices;         // made and released by DeformSkinnedMesh
    SkinnedMeshRenderer* renderer;

    SkinMeshInfo();
};

// The offsets, sizes and skinned channels of the interleaved layout of the
// present channels (a vertex-channel mask), source and destination alike;
// returns the stride.
int SetSkinLayout(SkinMeshInfo& info, uint32_t presentChannels);

void DeformSkinnedMesh(SkinMeshInfo& info);
// The vertex loop with info.skinMatrices already made; nothing for a
// bones-per-vertex count other than 1, 2 or 4.
void SkinVertices(SkinMeshInfo& info);
// The job the skinned renderers submit: the deformation of the record.
void* DeformSkinnedMeshJob(void* info);

// The kernel SkinVertices runs for a record, by the table of layouts.
enum SkinKernelKind
{
    kSkinKernelNone = 0,
    kSkinKernelPortable,
    kSkinKernelVector,
};
SkinKernelKind ChooseSkinKernel(const SkinMeshInfo& info);
// Whether the skinning matrices of that many bones live on the stack.
bool SkinMatricesFitOnStack(int boneCount);
