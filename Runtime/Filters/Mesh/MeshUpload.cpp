// The mesh's arrays reach the graphics device only through its vertex
// buffer, brought up to date when a draw asks for it: vertex data when it
// changed or a channel is wanted for the first time, index data when the
// indices changed.
#include "Runtime/Filters/Mesh/LodMesh.h"

#include "Runtime/GfxDevice/VBO.h"

namespace
{
// Passed through to the vertex buffer for the colour channel.
const int kColorChannelFormat = 7;
} // namespace

size_t Mesh::FillVertexBufferData(VertexBufferData& buffer, uint32_t channels, uint32_t& missingChannels)
{
    buffer = VertexBufferData();
    buffer.channelFormat[kShaderChannelColor] = kColorChannelFormat;
    missingChannels = 0;

    buffer.indices = m_IndexBuffer.empty() ? nullptr : m_IndexBuffer.data();
    buffer.bytesPerIndex = GetIndexStride();
    buffer.indexCount = (int)GetTotalIndexCount();

    if ((channels & kChannelMaskVertex) && !m_Vertices.empty())
        buffer.channel[kShaderChannelVertex] = m_Vertices.data();

    // A requested channel is fed from its array, or reported missing.
    auto take = [&](int channel, const void* array, bool present) {
        const uint32_t bit = 1u << channel;
        if (!(channels & bit))
            return;
        if (present)
            buffer.channel[channel] = const_cast<void*>(array);
        else
            missingChannels |= bit;
    };
    take(kShaderChannelTangent, m_Tangents.data(), !m_Tangents.empty());
    take(kShaderChannelNormal, m_Normals.data(), !m_Normals.empty());
    take(kShaderChannelTexCoord0, m_UV.data(), !m_UV.empty());
    // The second set falls back on the first.
    const MeshArray<Vector2f>& uv2 = m_UV1.empty() ? m_UV : m_UV1;
    take(kShaderChannelTexCoord1, uv2.data(), !uv2.empty());
    // Colours asked for are made white in the mesh itself, once.
    if ((channels & kChannelMaskColor) && m_Colors.empty())
        m_Colors.assign(m_Vertices.size(), kMeshDefaultVertexColor);
    take(kShaderChannelColor, m_Colors.data(), !m_Colors.empty());

    buffer.vertexCount = (int)m_Vertices.size();
    return m_Vertices.size();
}

VBO* Mesh::GetSharedVBO(uint32_t requestedChannels, uint32_t& missingChannels)
{
    missingChannels = 0;
    if (m_IndexBuffer.empty())
        return nullptr;
    CreateVBOIfNeeded();
    if (m_VBO == nullptr)
        return nullptr;

    // The buffer's channel set only grows.
    const uint32_t wanted = requestedChannels | m_ChannelsInVBO;
    if (!m_VerticesDirty && !m_IndicesDirty && wanted == m_ChannelsInVBO && !m_VBO->IsVertexBufferLost())
    {
        missingChannels = m_MissingChannels & requestedChannels;
        return m_VBO;
    }

    VertexBufferData buffer;
    FillVertexBufferData(buffer, wanted, missingChannels);
    if (m_VerticesDirty || wanted != m_ChannelsInVBO)
        m_VBO->UpdateVertexData(buffer);
    if (m_IndicesDirty)
        m_VBO->UpdateIndexData(buffer);
    m_ChannelsInVBO = wanted;
    m_VerticesDirty = false;
    m_IndicesDirty = false;
    m_MissingChannels = missingChannels;
    missingChannels &= requestedChannels;
    return m_VBO;
}

bool Mesh::UploadToVBO(uint32_t channels, uint32_t& missingChannels, VBO& vbo)
{
    missingChannels = 0;
    if (m_IndexBuffer.empty())
        return false;
    VertexBufferData buffer;
    FillVertexBufferData(buffer, channels, missingChannels);
    vbo.UpdateVertexData(buffer);
    vbo.UpdateIndexData(buffer);
    return true;
}
