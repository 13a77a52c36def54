#pragma once
// Batching of small meshes that share a pass: the batch renderer collects
// them and either draws them one by one or hands them to the batched drawing
// of the renderers' area, for which the vertex and index copying is here.
#include <cstdint>
#include <vector>

#include "Runtime/Math/Matrix4x4.h"

class BaseRenderer;
class VBO;
namespace Vorlex { class Pass; }

struct BatchEntry
{
    Matrix4x4f matrix;      // object to world
    BaseRenderer* renderer;
    int subMeshIndex;
    int transformType;      // the flags for applying the object transform to the device
};

// What the batch renderer needs of the areas that own renderers, the object
// transform and the batched draw; they install it at start-up.
struct BatchRendererHooks
{
    // The renderer's kind byte says it may be batched.
    bool (*isBatchable)(const BaseRenderer* renderer);
    // Draws one submesh with the current device state.
    void (*renderSubMesh)(BaseRenderer* renderer, int subMeshIndex, Vorlex::Pass* pass);
    void (*applyObjectTransform)(const Matrix4x4f& matrix, int transformType);
    // Two or more entries in one draw.
    void (*drawBatched)(const BatchEntry* entries, int count, Vorlex::Pass* pass);
};
void SetBatchRendererHooks(const BatchRendererHooks& hooks);

class BatchRenderer
{
public:
    // Room for this many entries from the start; it doubles when full.
    explicit BatchRenderer(int reservedEntries = 0);

    void Add(BaseRenderer* renderer, int subMeshIndex, Vorlex::Pass* pass, const Matrix4x4f& matrix, int transformType);
    void Flush();

    int GetEntryCount() const { return m_EntryCount; }
    int GetCapacity() const { return static_cast<int>(m_Entries.size()); }
    Vorlex::Pass* GetPass() const { return m_ActivePass; }

private:
    void RenderDirect(const BatchEntry& entry, Vorlex::Pass* pass);

    std::vector<BatchEntry> m_Entries;  // capacity doubles from the reserve (or 1)
    int m_EntryCount;
    Vorlex::Pass* m_ActivePass;
};

// The index range of one submesh, as the mesh records it.
struct BatchSubMesh
{
    uint32_t firstByte;
    uint32_t indexCount;
    bool isStrip;
    uint32_t triangleCount;
    uint32_t firstVertex;
    uint32_t vertexCount;
};

struct BatchIndexBuffer
{
    uint16_t* indices;
    int count;
};

// Appends the submesh's indices (each shifted by indexOffset). Strips after
// existing indices are joined by two degenerate triangles; a strip with an
// odd index count repeats its last index so the next starts with the same
// winding. Returns the submesh's vertex count.
int AppendBatchIndices(BatchIndexBuffer& buffer, const BatchSubMesh& subMesh, const uint16_t* meshIndices,
                       int indexOffset = 0);

// Appends one submesh to a batch: its indices rebased on baseVertex and its
// vertices transformed into the interleaved layout of outputChannels (output
// stride outputStride). Advances both write pointers, the index total and the
// base vertex.
void AppendBatchGeometry(uint8_t*& vertexWrite, uint16_t*& indexWrite, int& baseVertex, int& indexTotal,
                         const Matrix4x4f& matrix, VBO& meshVBO, const uint16_t* meshIndices,
                         const BatchSubMesh& subMesh, uint32_t outputChannels, int outputStride);

enum { kBatchIndexScratchCount = 49152 };  // 98,304 bytes
uint16_t* EnsureBatchIndexScratch();
void FreeBatchIndexScratch();
