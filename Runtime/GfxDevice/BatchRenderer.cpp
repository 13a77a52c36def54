#include "Runtime/GfxDevice/BatchRenderer.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Shaders/GraphicsCaps.h"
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
    const uint16_t* src = meshIndices + subMesh.firstByte / sizeof(uint16_t);
    const int count = static_cast<int>(subMesh.indexCount);
    uint16_t* out = write;
    if (count == 0)
        return 0;
    if (subMesh.isStrip && previous != nullptr)
    {
        *out++ = *previous;
        *out++ = static_cast<uint16_t>(src[0] + indexOffset);
    }
    for (int i = 0; i < count; ++i)
        *out++ = static_cast<uint16_t>(src[i] + indexOffset);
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

BatchRenderer::BatchRenderer()
    : m_EntryCount(0)
    , m_ActivePass(nullptr)
{
}

void BatchRenderer::RenderDirect(const BatchEntry& entry, Vorlex::Pass* pass)
{
    if (gHooks.applyObjectTransform)
        gHooks.applyObjectTransform(entry.matrix, entry.transformType);
    if (gHooks.renderSubMesh)
        gHooks.renderSubMesh(entry.renderer, entry.subMeshIndex, pass);
}

void BatchRenderer::Add(BaseRenderer* renderer, int subMeshIndex, Vorlex::Pass* pass, const Matrix4x4f& matrix, int transformType)
{
    if (pass != m_ActivePass)
    {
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

    if (m_EntryCount == static_cast<int>(m_Entries.size()))
        m_Entries.resize(std::max<size_t>(1, m_Entries.size() * 2));
    m_Entries[m_EntryCount++] = entry;
}

void BatchRenderer::Flush()
{
    if (m_EntryCount == 1)
        RenderDirect(m_Entries[0], m_ActivePass);
    else if (m_EntryCount > 1 && gHooks.drawBatched)
        gHooks.drawBatched(m_Entries.data(), m_EntryCount, m_ActivePass);
    m_EntryCount = 0;
    m_ActivePass = nullptr;
}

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
    meshVBO.GetVertexStreamData(stream);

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
            ConsolePrintf("chns: %d req: %d\n", int(bit), int(outputChannels));
            continue;
        }
        srcStride[c] = meshStride != 0 ? meshStride : GetVertexChannelSize(c);
        src[c] = stream.channel[c] + size_t(subMesh.firstVertex) * srcStride[c];
    }

    const bool swapColor = gGraphicsCaps.needsVertexColorSwap;
    const int vertexCount = static_cast<int>(subMesh.vertexCount);
    for (int v = 0; v < vertexCount; ++v)
    {
        uint8_t* out = vertexWrite + size_t(v) * outputStride;
        if (src[kShaderChannelVertex])
        {
            Vector3f p;
            std::memcpy(&p, src[kShaderChannelVertex] + size_t(v) * srcStride[kShaderChannelVertex], sizeof(p));
            const Vector3f result = matrix.MultiplyPoint3(p);
            std::memcpy(out, &result, sizeof(result));
            out += sizeof(result);
        }
        if (src[kShaderChannelNormal])
        {
            // Not renormalised: scaled objects keep scaled normals, as unbatched.
            Vector3f n;
            std::memcpy(&n, src[kShaderChannelNormal] + size_t(v) * srcStride[kShaderChannelNormal], sizeof(n));
            const Vector3f result = matrix.MultiplyVector3(n);
            std::memcpy(out, &result, sizeof(result));
            out += sizeof(result);
        }
        if (src[kShaderChannelColor])
        {
            const uint8_t* c = src[kShaderChannelColor] + size_t(v) * srcStride[kShaderChannelColor];
            out[0] = swapColor ? c[2] : c[0];
            out[1] = c[1];
            out[2] = swapColor ? c[0] : c[2];
            out[3] = c[3];
            out += 4;
        }
        for (int c = kShaderChannelTexCoord0; c <= kShaderChannelTexCoord1; ++c)
        {
            if (!src[c])
                continue;
            std::memcpy(out, src[c] + size_t(v) * srcStride[c], 8);
            out += 8;
        }
        if (src[kShaderChannelTangent])
        {
            float t[4];
            std::memcpy(t, src[kShaderChannelTangent] + size_t(v) * srcStride[kShaderChannelTangent], sizeof(t));
            const Vector3f result = matrix.MultiplyVector3(Vector3f(t[0], t[1], t[2]));
            const float tangent[4] = {result.x, result.y, result.z, t[3]};
            std::memcpy(out, tangent, sizeof(tangent));
            out += sizeof(tangent);
        }
    }

    indexWrite += indicesWritten;
    indexTotal += indicesWritten;
    vertexWrite += size_t(vertexCount) * outputStride;
    baseVertex += vertexCount;

    meshVBO.UnmapVertexStream();
    meshVBO.AfterUnmap();
}

uint16_t* EnsureBatchIndexScratch()
{
    if (gBatchIndexScratch == nullptr)
        gBatchIndexScratch = new uint16_t[kBatchIndexScratchCount];
    return gBatchIndexScratch;
}

void FreeBatchIndexScratch()
{
    delete[] gBatchIndexScratch;
    gBatchIndexScratch = nullptr;
}
