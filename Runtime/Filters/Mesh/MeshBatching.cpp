/*
 * Draws a list of mesh entries in order, merging neighbours that can share one draw call.
 * DrawBatchedMeshes cuts the list into runs: the first entry's static batch index selects either
 * the static path, which copies only indices and keeps the shared vertex buffer, or the dynamic
 * path, which writes transformed vertices and indices into a dynamic chunk. A run grows until an
 * entry differs in something one draw cannot vary or breaks a size limit; what cannot be merged
 * goes through DrawIndividually. Each path returns how many entries it used up, at least one, so
 * the loop always advances.
 */
#include "Runtime/Filters/Mesh/MeshBatching.h"

#include <algorithm>
#include <cstdint>

#include "External/vorlex/Library/pass.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/DrawUtil.h"

namespace
{
MeshBatchingHooks gHooks = {nullptr};

// Bit 2 of a transform type: a uniform scale, normals rescaled; bit 4 a
// non-uniform one, normals renormalised.
const int kTransformUniformScale = 2;
const int kTransformNonUniformScale = 4;

// With no hook installed, dynamic batching counts as enabled. Static runs never ask.
bool DynamicBatchingEnabled()
{
    return gHooks.isDynamicBatchingEnabled == nullptr || gHooks.isDynamicBatchingEnabled();
}

// The cast is unchecked, so an entry's renderer must really be a MeshRenderer.
MeshRenderer& RendererOf(const BatchEntry& entry)
{
    return *static_cast<MeshRenderer*>(entry.renderer);
}

BatchSubMesh ToBatchSubMesh(const SubMesh& s)
{
    return BatchSubMesh{s.firstByte, s.indexCount, s.isTriStrip != 0, s.triangleCount, s.firstVertex, s.vertexCount};
}

// The mesh an entry draws and its buffer for the pass's channels; false
// when it has none (or 32-bit indices, which no batch can take).
struct EntryMesh
{
    Mesh* mesh = nullptr;
    VBO* vbo = nullptr;
    uint32_t missing = 0;
    const SubMesh* subMesh = nullptr;
};
// The result is reset first, so after a false return the mesh field tells the cases apart: null
// without a mesh, set when only the buffer is absent. Index width is not tested here; the runs do
// that through Indices16.
bool GetEntryMesh(const BatchEntry& entry, uint32_t channels, EntryMesh& out)
{
    out = EntryMesh();
    out.mesh = RendererOf(entry).GetMeshForRendering();
    if (out.mesh == nullptr)
        return false;
    out.subMesh = &MeshRenderer::GetSubMeshClamped(*out.mesh, entry.subMeshIndex);
    out.vbo = out.mesh->GetSharedVBO(channels, out.missing);
    return out.vbo != nullptr;
}

// Null stands for 32-bit indices, which sends the caller to individual drawing.
const uint16_t* Indices16(const Mesh& mesh)
{
    return mesh.Uses16BitIndices() ? reinterpret_cast<const uint16_t*>(mesh.GetIndexBuffer().data()) : nullptr;
}

// Derived from the index count alone: a strip of 5 indices gives 3, a list of 9 gives 3, and a
// strip shorter than 3 is held at 0. A strip's degenerate triangles are counted here, unlike in
// the triangleCount sums passed to the draws.
int Primitives(bool strip, int indexCount)
{
    return strip ? std::max(indexCount - 2, 0) : indexCount / 3;
}

void DrawIndividually(const BatchEntry* entries, int count, const ChannelAssigns& channels)
{
    const uint32_t req = channels.GetSourceMap();
    for (int i = 0; i < count; ++i)
    {
        EntryMesh m;
        // A skipped entry still counts as processed, because the callers advance by the run's
        // length.
        if (!GetEntryMesh(entries[i], req, m))
            continue;
        ApplyObjectTransformToDevice(entries[i].matrix, entries[i].transformType);
        // A negative submesh index selects submesh 0.
        DrawSubmeshOnVBO(*m.vbo, *m.mesh, channels, uint32_t(std::max(entries[i].subMeshIndex, 0)), m.missing);
    }
}

// Entries of one static batch from first on; returns how many it drew.
int DrawStaticRun(const BatchEntry* entries, int first, int count, const ChannelAssigns& channels, int batchIndex,
                  const EntryMesh& m0, bool haveMesh0)
{
    // Without a mesh or a buffer nothing can share the first entry's buffer.
    if (!haveMesh0 || m0.vbo == nullptr)
    {
        DrawIndividually(entries + first, 1, channels);
        return 1;
    }
    const uint32_t req = channels.GetSourceMap();
    const BatchEntry& e0 = entries[first];
    const bool topology = m0.subMesh->isTriStrip != 0;
    int indexTotal = int(m0.subMesh->indexCount) + 1;
    const int fill = 0;  // the static index buffer starts empty for each batch
    int end = first + 1;
    for (; end < count; ++end)
    {
        const BatchEntry& e = entries[end];
        EntryMesh m;
        if (!GetEntryMesh(e, req, m))
            break;
        // Every entry after the first is charged three indices beyond its own: submeshes of 300
        // and 200 indices total 301 + 203 = 504. The total must stay strictly below the scratch
        // size. A first entry too large for it ends up alone and is drawn without the scratch.
        indexTotal += int(m.subMesh->indexCount) + 3;
        if (!(kBatchIndexScratchCount * 2 > 2 * (indexTotal + fill)))
            break;
        if (RendererOf(e).GetStaticBatchIndex() != batchIndex)
            break;
        // An equal buffer means an equal mesh, which lets the build below read every entry's
        // indices from the first entry's mesh.
        if ((m.subMesh->isTriStrip != 0) != topology || m.vbo != m0.vbo)
            break;
        if (e.transformType != e0.transformType || m.missing != m0.missing)
            break;
    }
    const int runLength = end - first;
    if (runLength == 1 || Indices16(*m0.mesh) == nullptr)
    {
        DrawIndividually(entries + first, runLength, channels);
        return runLength;
    }

    // The build is timed; the index data must be readable.
    const uint64_t start = GetGfxTimerTicks();
    VertexStreamData stream;
    if (!m0.vbo->GetVertexStreamData(stream))
    {
        DrawIndividually(entries + first, runLength, channels);
        return runLength;
    }
    // Every entry shares the combined mesh: only its indices are copied.
    BatchIndexBuffer buffer = {EnsureBatchIndexScratch(), 0};
    const uint16_t* meshIndices = Indices16(*m0.mesh);
    // The vertex range spans all submeshes while the sum counts only theirs: 100 vertices from 0
    // and 50 from 200 give a range of 0 to 250, end exclusive, and a sum of 150.
    uint32_t smallestFirst = UINT32_MAX, largestEnd = 0, vertexSum = 0, triangleSum = 0;
    for (int i = first; i < end; ++i)
    {
        const SubMesh& sm = MeshRenderer::GetSubMeshClamped(*m0.mesh, entries[i].subMeshIndex);
        AppendBatchIndices(buffer, ToBatchSubMesh(sm), meshIndices);
        smallestFirst = std::min(smallestFirst, sm.firstVertex);
        largestEnd = std::max(largestEnd, sm.firstVertex + sm.vertexCount);
        vertexSum += sm.vertexCount;
        triangleSum += sm.triangleCount;
    }
    const uint64_t ticks = GetGfxTimerTicks() - start;
    // Drawn under the last entry's matrix.
    const BatchEntry& last = entries[end - 1];
    // Matrices are not compared while the run grows, so the entries of one static batch must agree
    // on theirs for this single draw.
    ApplyObjectTransformToDevice(last.matrix, last.transformType);
    m0.vbo->DrawCustomIndexed(&channels, buffer.indices, uint32_t(buffer.count), topology, triangleSum, smallestFirst,
                              largestEnd, vertexSum, m0.missing);
    RecordBatchedDraw(GetGfxDevice().frameStats, runLength, Primitives(topology, buffer.count), int(vertexSum), ticks);
    return runLength;
}

// Entries here may differ in mesh and matrix, since their vertices are rewritten in world space.
// Like the static path, it returns the number of entries used up.
int DrawDynamicRun(const BatchEntry* entries, int first, int count, const ChannelAssigns& channels, const EntryMesh& m0,
                   bool haveMesh0)
{
    const uint32_t req = channels.GetSourceMap();
    const int channelCount = __builtin_popcount(req);
    const BatchEntry& e0 = entries[first];
    // haveMesh0 must be tested first, as the later terms read the mesh and submesh. The vertex
    // budget is weighed by channels: 100 vertices with 3 channels cost 300.
    if (!haveMesh0 || m0.missing != 0 || !DynamicBatchingEnabled() || Indices16(*m0.mesh) == nullptr ||
        channelCount * int(m0.subMesh->vertexCount) > kDynamicBatchVertexBudget ||
        int(m0.subMesh->indexCount) + 1 > kDynamicBatchIndexBudget)
    {
        DrawIndividually(entries + first, 1, channels);
        return 1;
    }
    const bool topology = m0.subMesh->isTriStrip != 0;
    int vertexTotal = int(m0.subMesh->vertexCount);
    int indexTotal = int(m0.subMesh->indexCount) + 1;
    int end = first + 1;
    for (; end < count; ++end)
    {
        const BatchEntry& e = entries[end];
        EntryMesh m;
        if (!GetEntryMesh(e, req, m))
            break;
        // The totals count the entry that ends the run too: the chunk asked
        // for is that much larger.
        vertexTotal += int(m.subMesh->vertexCount);
        indexTotal += int(m.subMesh->indexCount) + 3;
        // An entry with a static batch index is left to start a static run of its own.
        if (RendererOf(e).GetStaticBatchIndex() != 0)
            break;
        // The vertex budget applies to each entry by itself, the index budget to the run's total.
        if (channelCount * int(m.subMesh->vertexCount) > kDynamicBatchVertexBudget || indexTotal > kDynamicBatchIndexBudget)
            break;
        if ((m.subMesh->isTriStrip != 0) != topology || e.transformType != e0.transformType)
            break;
        // The first entry lacks no channel, so one that lacks any ends the run.
        if (m.missing != m0.missing || Indices16(*m.mesh) == nullptr)
            break;
    }
    const int runLength = end - first;
    if (runLength == 1)
    {
        DrawIndividually(entries + first, 1, channels);
        return 1;
    }

    // The build is timed from here.
    const uint64_t start = GetGfxTimerTicks();
    const int stride = GetChannelMaskStride(req);
    // One chunk for the whole run.
    DynamicVBO& chunk = GetGfxDevice().GetDynamicVBO();
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    // When no chunk is available the whole run is drawn entry by entry and still reported as done.
    if (!chunk.GetChunk(req, vertexTotal, indexTotal, topology ? kDrawIndexedTriangleStrip : kDrawIndexedTriangles,
                        &vertices, &indices))
    {
        DrawIndividually(entries + first, runLength, channels);
        return runLength;
    }
    // Each entry moved into world space.
    uint8_t* vertexWrite = static_cast<uint8_t*>(vertices);
    uint16_t* indexWrite = indices;
    int verticesWritten = 0, indicesWritten = 0, triangleSum = 0;
    for (int i = first; i < end; ++i)
    {
        EntryMesh m;
        if (!GetEntryMesh(entries[i], req, m))
            continue;
        AppendBatchGeometry(vertexWrite, indexWrite, verticesWritten, indicesWritten, entries[i].matrix, *m.vbo,
                            Indices16(*m.mesh), ToBatchSubMesh(*m.subMesh), req, stride);
        triangleSum += int(m.subMesh->triangleCount);
    }
    // The counts actually written are passed on, since the request may have included the entry
    // that ended the run.
    chunk.ReleaseChunk(verticesWritten, indicesWritten);
    // Only the building is timed, not the draw.
    const uint64_t ticks = GetGfxTimerTicks() - start;
    // The vertices were scaled on the CPU: normals are renormalised, not rescaled.
    int type = entries[end - 1].transformType;
    // Type 2 becomes 4, while 0 stays 0. The identity matrix goes with it because the positions
    // are already in world space.
    if (type & kTransformUniformScale)
        type = (type & ~kTransformUniformScale) | kTransformNonUniformScale;
    ApplyObjectTransformToDevice(IdentityMatrix4x4, type);
    chunk.DrawChunk(&channels, triangleSum);
    RecordBatchedDraw(GetGfxDevice().frameStats, runLength, Primitives(topology, indicesWritten), verticesWritten, ticks);
    return runLength;
}

bool IsMeshRenderer(const BaseRenderer* renderer)
{
    return renderer->GetRendererType() == kRendererMesh;
}
void RenderSubMesh(BaseRenderer* renderer, int subMeshIndex, Vorlex::Pass* pass)
{
    renderer->Render(subMeshIndex, pass->channels);
}
void DrawBatched(const BatchEntry* entries, int count, Vorlex::Pass* pass)
{
    DrawBatchedMeshes(entries, count, pass->channels);
}
} // namespace

// Replaces the whole set of hooks; a null function restores the enabled default.
void SetMeshBatchingHooks(const MeshBatchingHooks& hooks)
{
    gHooks = hooks;
}

void DrawBatchedMeshes(const BatchEntry* entries, int count, const ChannelAssigns& channels)
{
    const uint32_t req = channels.GetSourceMap();
    for (int i = 0; i < count;)
    {
        // The run starts at the first unprocessed entry.
        const BatchEntry& e0 = entries[i];
        const int batchIndex = RendererOf(e0).GetStaticBatchIndex();
        EntryMesh m0;
        GetEntryMesh(e0, req, m0);
        // The static path checks the buffer itself, so this covers the mesh only; the dynamic call
        // adds the buffer test.
        const bool haveMesh0 = m0.mesh != nullptr;
        // A static run, else a dynamic one; then on after the run.
        if (batchIndex != 0)
            i += DrawStaticRun(entries, i, count, channels, batchIndex, m0, haveMesh0);
        else
            i += DrawDynamicRun(entries, i, count, channels, m0, haveMesh0 && m0.vbo != nullptr);
    }
}

void InstallBatchRendererHooks()
{
    SetBatchRendererHooks(BatchRendererHooks{&IsMeshRenderer, &RenderSubMesh, &ApplyObjectTransformToDevice, &DrawBatched});
}
