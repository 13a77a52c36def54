/*
 * Gathers renderers that share a pass so they can be drawn together, and copies submesh geometry
 * into shared vertex and index memory. Add either draws an entry at once or queues it; a different
 * pass makes it flush the queue first, and a last Flush is needed for entries still waiting. The
 * drawing itself goes through hooks that SetBatchRendererHooks installs. The two append functions
 * advance the caller's positions, so successive calls place submeshes one behind another. The
 * index scratch buffer is one global block, made on first request.
 */
#include "Runtime/GfxDevice/BatchRenderer.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TransformVertices.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
BatchRendererHooks gHooks = {nullptr, nullptr, nullptr, nullptr};
uint16_t* gBatchIndexScratch = nullptr;

// Writes the submesh's indices at write; previous is the index written just
// before (null when the batch holds none yet). Returns the count written.
int WriteSubMeshIndices(uint16_t* write, const uint16_t* previous, const BatchSubMesh& subMesh,
                        const uint16_t* meshIndices, int indexOffset)
{
    // firstByte is a byte offset: 12 means the seventh index, src[6].
    const uint16_t* src = meshIndices + subMesh.firstByte / sizeof(uint16_t);
    const int count = static_cast<int>(subMesh.indexCount);
    uint16_t* out = write;
    if (count == 0)
        return 0;
    // Joins two strips with degenerate triangles: the last index written and the new strip's first
    // index are each repeated. With offset 10, the strip 0 1 2 gives 10 11 12 12; the same strip
    // then appended with offset 13 adds 12 13 13 14 15 15.
    if (subMesh.isStrip && previous != nullptr)
    {
        *out++ = *previous;
        *out++ = static_cast<uint16_t>(src[0] + indexOffset);
    }
    for (int i = 0; i < count; ++i)
        *out++ = static_cast<uint16_t>(src[i] + indexOffset);
    // Pads an odd strip to an even length by repeating its last index. The next strip then starts
    // at an even position, which keeps its triangles' winding.
    if (subMesh.isStrip && (count & 1) != 0)
    {
        *out = out[-1];
        ++out;
    }
    return static_cast<int>(out - write);
}
} // namespace

void SetBatchRendererHooks(const BatchRendererHooks& hooks)
{
    gHooks = hooks;
}

// The vector's size serves as capacity; m_EntryCount says how many entries are live. A negative
// reservation counts as zero.
BatchRenderer::BatchRenderer(int reservedEntries)
    : m_Entries(size_t(std::max(reservedEntries, 0)))
    , m_EntryCount(0)
    , m_ActivePass(nullptr)
{
}

void BatchRenderer::RenderDirect(const BatchEntry& entry, Vorlex::Pass* pass)
{
    // The transform goes first so that it is in place when the submesh is drawn.
    if (gHooks.applyObjectTransform)
        gHooks.applyObjectTransform(entry.matrix, entry.transformType);
    if (gHooks.renderSubMesh)
        gHooks.renderSubMesh(entry.renderer, entry.subMeshIndex, pass);
}

void BatchRenderer::Add(BaseRenderer* renderer, int subMeshIndex, Vorlex::Pass* pass, const Matrix4x4f& matrix, int transformType)
{
    if (pass != m_ActivePass)
    {
        // The queued entries belong to the old pass, so they go out before m_ActivePass changes.
        // Flush also clears m_ActivePass, which is why the new pass is stored after it.
        Flush();
        m_ActivePass = pass;
    }

    const BatchEntry entry = {matrix, renderer, subMeshIndex, transformType};
    // Generated texture coordinates depend on the object's own space, which
    // batching would lose.
    const GfxDevice* device = GetGfxDevicePtr();
    const bool texGen = device != nullptr && (device->AnyTexGenFromPosition() || device->AnyTexGenFromNormal());
    if (texGen || gHooks.isBatchable == nullptr || !gHooks.isBatchable(renderer))
    {
        RenderDirect(entry, pass);
        return;
    }

    // Doubles when full; the minimum of 1 lets an empty vector grow: 0, 1, 2, 4.
    if (m_EntryCount == static_cast<int>(m_Entries.size()))
        m_Entries.resize(std::max<size_t>(1, m_Entries.size() * 2));
    m_Entries[m_EntryCount++] = entry;
}

void BatchRenderer::Flush()
{
    // A lone entry gains nothing from batching and takes the direct path.
    if (m_EntryCount == 1)
        RenderDirect(m_Entries[0], m_ActivePass);
    else if (m_EntryCount > 1 && gHooks.drawBatched)
        gHooks.drawBatched(m_Entries.data(), m_EntryCount, m_ActivePass);
    // Only the count is reset; the vector keeps its size for the next batch.
    m_EntryCount = 0;
    m_ActivePass = nullptr;
}

// Adds the indices written, joining ones included, to buffer.count, but returns the submesh's
// vertex count.
int AppendBatchIndices(BatchIndexBuffer& buffer, const BatchSubMesh& subMesh, const uint16_t* meshIndices, int indexOffset)
{
    uint16_t* write = buffer.indices + buffer.count;
    const uint16_t* previous = buffer.count > 0 ? write - 1 : nullptr;
    buffer.count += WriteSubMeshIndices(write, previous, subMesh, meshIndices, indexOffset);
    return static_cast<int>(subMesh.vertexCount);
}

void AppendBatchGeometry(uint8_t*& vertexWrite, uint16_t*& indexWrite, int& baseVertex, int& indexTotal,
                         const Matrix4x4f& matrix, VBO& meshVBO, const uint16_t* meshIndices,
                         const BatchSubMesh& subMesh, uint32_t outputChannels, int outputStride)
{
    VertexStreamData stream;
    const int meshStride = meshVBO.MapVertexStreamForRead(stream);
    // The buffer's own record is read apart: on ES 2.0 it holds no channel
    // pointers, and reading it over the mapped streams left every channel
    // missing, so a batch drew nothing.
    VertexStreamData bufferRecord;
    meshVBO.GetVertexStreamData(bufferRecord);

    // Moves the mesh's indices to where its vertices land in the batch. With baseVertex 40 and
    // firstVertex 100 the offset is -60, so index 100 becomes 40.
    const int indexOffset = baseVertex - static_cast<int>(subMesh.firstVertex);
    const int indicesWritten = WriteSubMeshIndices(indexWrite, indexTotal > 0 ? indexWrite - 1 : nullptr,
                                                   subMesh, meshIndices, indexOffset);

    // Each required channel's first element of the submesh, read with the
    // buffer's stride when its data is interleaved, else tightly packed.
    const uint8_t* src[kShaderChannelCount] = {};
    int srcStride[kShaderChannelCount] = {};
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const uint32_t bit = 1u << c;
        if ((outputChannels & bit) == 0)
            continue;
        if (stream.channel[c] == nullptr)
        {
            // The channel's source stays null, which also rules out the strided copy below.
            ConsolePrintf("chns: %d req: %d\n", int(bit), int(outputChannels));
            continue;
        }
        // With firstVertex 10, interleaved data of stride 32 starts 320 bytes in, while a packed
        // channel of 12-byte elements starts at 120.
        srcStride[c] = meshStride != 0 ? meshStride : GetVertexChannelSize(c);
        src[c] = stream.channel[c] + size_t(subMesh.firstVertex) * srcStride[c];
    }

    const int vertexCount = static_cast<int>(subMesh.vertexCount);
    // Interleaved data holds its colours as the device wants them already:
    // copied as they are, with the vector kernels.
    bool everyChannel = true;
    // A channel that is not required counts as present, so only a missing required one clears the
    // flag.
    for (int c = 0; c < kShaderChannelCount; ++c)
        everyChannel &= (outputChannels & (1u << c)) == 0 || src[c] != nullptr;
    const bool interleaved = meshStride != 0 && everyChannel && src[kShaderChannelVertex] != nullptr;
    if (interleaved)
        TransformVerticesStrided(src[kShaderChannelVertex], src[kShaderChannelNormal], src[kShaderChannelColor],
                                 src[kShaderChannelTexCoord0], src[kShaderChannelTexCoord1], src[kShaderChannelTangent],
                                 vertexWrite, matrix, vertexCount, meshStride);
    // Colours of interleaved data were exchanged when the buffer was filled.
    const bool swapColor = gGraphicsCaps.needsVertexColorSwap && meshStride == 0;
    // Handles packed channels, and interleaved data that failed the test above.
    for (int v = 0; !interleaved && v < vertexCount; ++v)
    {
        uint8_t* out = vertexWrite + size_t(v) * outputStride;
        const auto element = [&](int c) { return src[c] + size_t(v) * srcStride[c]; };
        const auto read3 = [&](int c) { Vector3f r; std::memcpy(&r, element(c), sizeof(r)); return r; };
        // Each write moves out on, so the order of the blocks below is the output layout:
        // position, colour and one texture coordinate set take bytes 0, 12 and 16 of a vertex.
        const auto write = [&](const void* data, size_t size) { std::memcpy(out, data, size); out += size; };

        if (src[kShaderChannelVertex])
        {
            const Vector3f p = matrix.MultiplyPoint3(read3(kShaderChannelVertex));
            write(&p, sizeof(p));
        }
        if (src[kShaderChannelNormal])
        {
            // Not renormalised: scaled objects keep scaled normals, as unbatched.
            const Vector3f n = matrix.MultiplyVector3(read3(kShaderChannelNormal));
            write(&n, sizeof(n));
        }
        if (src[kShaderChannelColor])
        {
            const uint8_t* c = element(kShaderChannelColor);
            const uint8_t color[4] = {swapColor ? c[2] : c[0], c[1], swapColor ? c[0] : c[2], c[3]};
            write(color, sizeof(color));
        }
        if (src[kShaderChannelTexCoord0])
            write(element(kShaderChannelTexCoord0), 8);
        if (src[kShaderChannelTexCoord1])
            write(element(kShaderChannelTexCoord1), 8);
        if (src[kShaderChannelTangent])
        {
            // Only the first three components are a direction to transform; the fourth is carried
            // over unchanged.
            float w;
            std::memcpy(&w, element(kShaderChannelTangent) + 12, sizeof(w));
            const Vector3f t = matrix.MultiplyVector3(read3(kShaderChannelTangent));
            const float tangent[4] = {t.x, t.y, t.z, w};
            write(tangent, sizeof(tangent));
        }
    }

    // Moved on only now, because the vertex copy above starts from the old vertexWrite. The next
    // call then continues behind this submesh, and its indexTotal above zero tells it that a
    // previous index exists.
    indexWrite += indicesWritten;
    indexTotal += indicesWritten;
    vertexWrite += size_t(vertexCount) * outputStride;
    baseVertex += vertexCount;

    // The src pointers lead into the mapped stream, so unmapping waits until the last vertex is
    // copied.
    meshVBO.UnmapVertexStream();
    meshVBO.AfterUnmap();
}

uint16_t* EnsureBatchIndexScratch()
{
    // The block has a fixed size of kBatchIndexScratchCount indices and is shared by every caller,
    // so a later use overwrites an earlier one's contents.
    if (gBatchIndexScratch == nullptr)
        gBatchIndexScratch = new uint16_t[kBatchIndexScratchCount];
    return gBatchIndexScratch;
}

void FreeBatchIndexScratch()
{
    delete[] gBatchIndexScratch;
    // Cleared so that a later EnsureBatchIndexScratch allocates afresh and a second free does
    // nothing.
    gBatchIndexScratch = nullptr;
}
