#pragma once
// One mesh out of several: every input's vertices one after the other
// (through its matrix or not), all their channels, their skins with bone
// indices moved past the earlier inputs' bones, their collision triangles,
// and one merged submesh or one per input. Strips stay strips, joined by
// repeated indices, as long as every input is a strip.
#include <vector>

#include "Runtime/Math/Matrix4x4.h"

class Mesh;

struct CombineInstance
{
    Mesh* mesh;          // null: skipped everywhere
    int subMeshIndex;
    Matrix4x4f transform;
};

// On an error logs and leaves the output as it was (its skin caches emptied).
void CombineMeshes(const std::vector<CombineInstance>& input, Mesh& output, bool mergeSubMeshes, bool useMatrices);
