/*
 * Draws meshes and per-frame geometry through GL's fixed-function client arrays. Both buffer
 * classes end in SetupClientArrays, which compares the arrays a draw needs with gEnabledArrays and
 * switches only the differences, so that mask must match the vertex array object in use. The mesh
 * class interleaves vertices into its own memory copy, uploads that to a GL buffer unless the data
 * is dynamic, and draws from whichever is current. The per-frame class goes through GetChunk,
 * ReleaseChunk and DrawChunk in that order and draws from scratch memory.
 */
#include "Runtime/GfxDevice/opengles/VBOGLES.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Platform/GL/GLFunctions.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GLESCommon.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Which client arrays are enabled (process-wide: one GL context is assumed).
uint32_t gEnabledArrays = 0;

// How one shader channel lies in the vertex data, in the terms the gl*Pointer calls take.
struct ChannelFormat
{
    GLint components;
    GLenum type;
};

// Indexed by source channel, not by target: a texture unit fed from another channel takes that
// channel's component count and type. The order must follow the shader channel numbering.
const ChannelFormat kChannelFormats[] = {
    {3, GL_FLOAT}, {3, GL_FLOAT}, {4, GL_UNSIGNED_BYTE}, {2, GL_FLOAT}, {2, GL_FLOAT}, {4, GL_FLOAT},
};
static_assert(sizeof(kChannelFormats) / sizeof(kChannelFormats[0]) == kShaderChannelCount, "one format per channel");

// Unit 0 is bit 5, so unit 2 gives bit 7; the same number is the unit's target in the channel
// assignment.
uint32_t TexCoordBit(int unit)
{
    return kGLESClientArrayTexCoord0 << unit;
}

int ClientArrayUnits()
{
    // Units 2-7 only where the device has them.
    return gGraphicsCaps.maxTextureUnits > 2 ? std::min(gGraphicsCaps.maxTextureUnits, static_cast<int>(kMaxSupportedTextureUnits))
                                             : 2;
}

// GL reads the pointer as an offset when a buffer is bound to GL_ARRAY_BUFFER and as an address
// otherwise, so the caller binds first. For texture coordinates it must also have selected the
// unit with glClientActiveTexture.
void PointArray(int target, const ChannelFormat& format, int stride, const void* pointer)
{
    switch (target)
    {
    case kVertexCompVertex:
        gGL.glVertexPointer(format.components, format.type, stride, pointer);
        break;
    case kVertexCompColor:
        gGL.glColorPointer(format.components, format.type, stride, pointer);
        break;
    case kVertexCompNormal:
        // GL takes no component count here, as normals have three components by definition.
        gGL.glNormalPointer(format.type, stride, pointer);
        break;
    default:
        gGL.glTexCoordPointer(format.components, format.type, stride, pointer);
        break;
    }
}

// Texture units share one enum value; which unit is switched depends on the glClientActiveTexture
// call made before.
GLenum ArrayOfTarget(int target)
{
    switch (target)
    {
    case kVertexCompVertex: return GL_VERTEX_ARRAY;
    case kVertexCompColor: return GL_COLOR_ARRAY;
    case kVertexCompNormal: return GL_NORMAL_ARRAY;
    default: return GL_TEXTURE_COORD_ARRAY;
    }
}

} // namespace

void SetupClientArrays(GfxDeviceGLES& device, uint8_t* const streams[kShaderChannelCount], int stride,
                       const ChannelAssigns& channels, uint32_t missingChannels)
{
    // Wanted: the assignment's targets, less those of missing channels.
    uint32_t wanted = channels.GetTargetMap();
    if (missingChannels & kChannelMaskVertex) wanted &= ~kGLESClientArrayVertex;
    if (missingChannels & kChannelMaskColor) wanted &= ~kGLESClientArrayColor;
    if (missingChannels & kChannelMaskNormal) wanted &= ~kGLESClientArrayNormal;
    if (missingChannels & kChannelMaskTexCoord0) wanted &= ~TexCoordBit(0);
    if (missingChannels & kChannelMaskTexCoord1) wanted &= ~TexCoordBit(1);

    // Units generating coordinates read the positions or normals instead.
    const int units = ClientArrayUnits();
    const uint32_t sources = channels.GetSourceMap();
    uint32_t fedFromPosition = 0;
    uint32_t fedFromNormal = 0;
    for (int unit = 0; unit < units; ++unit)
    {
        // Positions win when a unit is flagged for both. The normal stream is checked for null,
        // while the position stream is not, because offset 0 into a GL buffer looks the same as
        // null.
        if (device.IsTexGenFromPosition(unit) && (sources & kChannelMaskVertex))
            fedFromPosition |= TexCoordBit(unit);
        else if (device.IsTexGenFromNormal(unit) && (sources & kChannelMaskNormal) && streams[kShaderChannelNormal] != nullptr)
            fedFromNormal |= TexCoordBit(unit);
    }
    const uint32_t fed = fedFromPosition | fedFromNormal;

    // Vertex, colour, normal, then the texture coordinates of each unit.
    uint32_t enabled = 0;
    for (int target = kVertexCompVertex; target < kVertexCompTexCoord0 + units; ++target)
    {
        const uint32_t bit = 1u << target;
        // The generic texture-coordinate target has no client array of its own, and units in `fed`
        // are left to the loop below, which would otherwise have its pointer set twice.
        if (target == kVertexCompTexCoord || (fed & bit))
            continue;
        const bool texCoords = target >= kVertexCompTexCoord0;
        const int source = channels.GetSourceForTarget(target);
        // A stream the buffer does not hold is left off rather than read from
        // address or offset 0; positions are always there.
        const bool present = source == kShaderChannelVertex ||
            (source > 0 && source < kShaderChannelCount && streams[source] != nullptr);
        if ((wanted & bit) && present)
        {
            if (texCoords)
                gGL.glClientActiveTexture(GL_TEXTURE0 + (target - kVertexCompTexCoord0));
            // The pointer is set on each call, even when the array is on already, since stream and
            // stride may differ from the last draw; only the enable is saved.
            if (!(gEnabledArrays & bit))
                gGL.glEnableClientState(ArrayOfTarget(target));
            PointArray(target, kChannelFormats[source], stride, streams[source]);
            enabled |= bit;
        }
        else if (gEnabledArrays & bit)
        {
            if (texCoords)
                gGL.glClientActiveTexture(GL_TEXTURE0 + (target - kVertexCompTexCoord0));
            gGL.glDisableClientState(ArrayOfTarget(target));
        }
    }

    // Generated coordinates: the positions or normals as three floats.
    for (int unit = 0; unit < units; ++unit)
    {
        const uint32_t bit = TexCoordBit(unit);
        if (!(fed & bit))
            continue;
        gGL.glClientActiveTexture(GL_TEXTURE0 + unit);
        if (!(gEnabledArrays & bit))
            gGL.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        const int channel = (fedFromPosition & bit) ? kShaderChannelVertex : kShaderChannelNormal;
        // Three floats whatever the unit's usual format, as both positions and normals are stored
        // that way. The stride is the same because the channels are interleaved.
        gGL.glTexCoordPointer(3, GL_FLOAT, stride, streams[channel]);
        enabled |= bit;
    }
    gEnabledArrays = enabled;
}

// Brings GL and gEnabledArrays back to a common starting point by disabling arrays without
// consulting the mask, so it also works when the two have drifted apart.
void ResetClientArrays()
{
    // Unbound first, because the enables belong to the bound vertex array object; otherwise the
    // calls below would change that object and not the default state.
    if (gGraphicsCaps.gles.hasVertexArrayObject)
        gGL.glBindVertexArrayOES(0);
    gGL.glDisableClientState(GL_VERTEX_ARRAY);
    gGL.glDisableClientState(GL_COLOR_ARRAY);
    gGL.glDisableClientState(GL_NORMAL_ARRAY);
    for (int unit = 0; unit < gGraphicsCaps.maxTextureUnits && unit < kMaxSupportedTextureUnits; ++unit)
    {
        gGL.glClientActiveTexture(GL_TEXTURE0 + unit);
        gGL.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    gGL.glClientActiveTexture(GL_TEXTURE0);
    gEnabledArrays = 0;
}

uint32_t GetEnabledClientArrayMask()
{
    return gEnabledArrays;
}

// ---------------------------------------------------------------------------

GLESVBO::GLESVBO(GfxDeviceGLES& device)
    : m_Device(device)
    , m_Streams()
    , m_UseBuffer(false)
    , m_Buffer(0)
    , m_DataCopy(nullptr)
    , m_DataSize(0)
    , m_SkipNextUpload(false)
    , m_IndexData(nullptr)
    , m_BytesPerIndex(2)
    , m_IndexCount(0)
    , m_IndexType(GL_UNSIGNED_SHORT)
{
}

// Deletes GL names, so the context that made them has to be current when any exist.
GLESVBO::~GLESVBO()
{
    ReleaseBuffers();
}

// Drops the recorded array setups; later draws build them again on demand. With an empty map no GL
// call is made, so this can run where the extension is absent.
void GLESVBO::DeleteVertexArrayObjects()
{
    for (const auto& entry : m_VAOs)
        gGL.glDeleteVertexArraysOES(1, &entry.second);
    m_VAOs.clear();
}

// Cleared first, so each early return leaves the object drawing from the data copy. A GL buffer
// made earlier keeps its name for later use.
void GLESVBO::CreateAndUploadBuffer()
{
    // Data rewritten every frame is drawn from client memory.
    m_UseBuffer = false;
    if (m_StreamMode == kStreamModeDynamic || m_DataCopy == nullptr)
        return;
    if (m_Buffer == 0)
        gGL.glGenBuffers(1, &m_Buffer);
    // Without a buffer name the draws fall back to client memory, and IsVertexBufferLost reports
    // it for non-dynamic data.
    if (m_Buffer == 0)
        return;
    gGL.glBindBuffer(GL_ARRAY_BUFFER, m_Buffer);
    gGL.glBufferData(GL_ARRAY_BUFFER, m_DataSize, m_DataCopy, GL_STATIC_DRAW);
    gGL.glBindBuffer(GL_ARRAY_BUFFER, 0);
    RecordBufferUpload(m_Device.frameStats, m_DataSize);
    m_UseBuffer = true;
}

// Rebuilds the data copy, the stream pointers into it and the GL buffer, in that order, as each is
// made from the one before.
void GLESVBO::UpdateVertexData(const VertexBufferData& buffer)
{
    const int size = ComputeVertexDataSize(buffer);
    if (size != m_DataSize || m_DataCopy == nullptr)
    {
        std::free(m_DataCopy);
        // At least one byte is requested, so that an empty mesh still gets a non-null copy. If the
        // allocation fails the size becomes 0, and the null copy makes the draw methods return
        // early.
        m_DataCopy = static_cast<uint8_t*>(std::malloc(std::max(size, 1)));
        m_DataSize = m_DataCopy != nullptr ? size : 0;
    }
    if (m_DataCopy != nullptr)
    {
        m_VertexStride = InterleaveVertexChannels(buffer, m_DataCopy);
        BuildVertexStreamData(buffer, m_DataCopy, m_Streams);
    }
    CreateAndUploadBuffer();
    // The recorded setups hold the old stride and offsets, which the new layout may not share.
    DeleteVertexArrayObjects();
}

// Keeps a pointer to the mesh's indices, not a copy, so that memory must outlive the draws made
// from it. Clearing the converted list matters because DrawVBO takes a non-empty one as the sign
// to use it.
void GLESVBO::UpdateIndexData(const VertexBufferData& buffer)
{
    m_IndexData = buffer.indices;
    m_BytesPerIndex = buffer.bytesPerIndex;
    m_IndexCount = buffer.indexCount;
    m_IndexType = GL_UNSIGNED_SHORT;
    m_ConvertedIndices.clear();
    if (buffer.bytesPerIndex != 4 || buffer.indices == nullptr)
        return;

    // 32-bit indices are drawn as they are where the driver takes them;
    // elsewhere they become 16-bit when every one fits, and are refused
    // when one does not.
    if (gGLESCaps.hasElementIndexUint)
    {
        m_IndexType = GL_UNSIGNED_INT;
        return;
    }
    if (!ConvertIndicesTo16Bit(static_cast<const uint32_t*>(buffer.indices), buffer.indexCount, m_ConvertedIndices))
    {
        ErrorString("32-bit mesh indices are not supported by this device; the mesh is not drawn");
        // A null index pointer is what makes DrawVBO return without drawing; DrawCustomIndexed
        // brings its own indices and is not affected.
        m_IndexData = nullptr;
    }
}

void GLESVBO::DrawInternal(const ChannelAssigns& channels, const void* indices, uint32_t indexCount, unsigned int indexType,
                           bool isStrip, uint32_t triangleCount, uint32_t vertexCount, uint32_t missingChannels)
{
    // A plainly wired draw from a GL buffer keeps its client-array setup in
    // a vertex array object of its channel-source mask.
    const uint32_t savedArrays = gEnabledArrays;
    bool boundVAO = false;
    bool setupArrays = true;
    // Generated coordinates depend on device state that the source mask does not express, so such
    // draws cannot share a recorded setup. Client memory is left out too.
    if (gGraphicsCaps.gles.hasVertexArrayObject && m_UseBuffer && channels.IsDirectlyWired() &&
        !m_Device.AnyTexGenFromPosition() && !m_Device.AnyTexGenFromNormal())
    {
        auto found = m_VAOs.find(channels.GetSourceMap());
        if (found != m_VAOs.end())
        {
            // The object already holds the pointers, enables and buffer they refer to, so the
            // whole array setup is skipped.
            gGL.glBindVertexArrayOES(found->second);
            setupArrays = false;
        }
        else
        {
            GLuint vao = 0;
            gGL.glGenVertexArraysOES(1, &vao);
            if (vao != 0)
            {
                m_VAOs[channels.GetSourceMap()] = vao;
                gGL.glBindVertexArrayOES(vao);
                // A new object starts with every array off.
                gEnabledArrays = 0;
            }
        }
        // True for an object found or just made. If GL gave no name it stays false, and the setup
        // goes into the state that was bound before.
        boundVAO = m_VAOs.count(channels.GetSourceMap()) != 0;
    }
    if (setupArrays)
    {
        // From the GL buffer the streams are offsets into it.
        uint8_t* streams[kShaderChannelCount];
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            streams[c] = m_Streams.channel[c];
            // A stream 12 bytes into the copy becomes the pointer value 12. Null streams stay
            // null, so that absent channels can still be told apart.
            if (m_UseBuffer && streams[c] != nullptr)
                streams[c] = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(streams[c] - m_DataCopy));
        }
        // Has to come before the pointers are set, since each gl*Pointer call captures the buffer
        // bound at that moment; 0 makes them plain addresses.
        gGL.glBindBuffer(GL_ARRAY_BUFFER, m_UseBuffer ? m_Buffer : 0);
        SetupClientArrays(m_Device, streams, m_VertexStride, channels, missingChannels);
    }

    m_Device.BeforeDrawCall(false);
    const uint64_t ticks = DrawElementsTimed(isStrip ? GL_TRIANGLE_STRIP : GL_TRIANGLES, indexCount, indexType, indices);
    // Six indices make 4 triangles as a strip and 2 as a list.
    const int primitives = isStrip ? static_cast<int>(indexCount) - 2 : static_cast<int>(indexCount) / 3;
    RecordDrawCall(m_Device.frameStats, triangleCount, vertexCount, primitives, ticks);

    if (boundVAO)
    {
        // Back to the default object, whose enables the saved mask describes; without the restore
        // the next setup would compare against the wrong arrays.
        gGL.glBindVertexArrayOES(0);
        gEnabledArrays = savedArrays;
    }
}

void GLESVBO::DrawVBO(const ChannelAssigns* channels, uint32_t firstIndexByte, uint32_t indexCount, bool isStrip,
                      uint32_t triangleCount, uint32_t, uint32_t vertexCount, uint32_t missingChannels)
{
    if (m_IndexData == nullptr || channels == nullptr || m_DataCopy == nullptr)
        return;
    // The caller counts bytes in the mesh's own index size.
    const uint8_t* indices = m_ConvertedIndices.empty()
        ? static_cast<const uint8_t*>(m_IndexData) + firstIndexByte
        : reinterpret_cast<const uint8_t*>(m_ConvertedIndices.data()) + firstIndexByte / 2;
    DrawInternal(*channels, indices, indexCount, m_IndexType, isStrip, triangleCount, vertexCount, missingChannels);
}

// Draws the mesh's vertices with the caller's indices, which must be 16-bit whatever the mesh's
// own index size is.
void GLESVBO::DrawCustomIndexed(const ChannelAssigns* channels, void* indices, uint32_t indexCount, bool isStrip,
                                uint32_t triangleCount, uint32_t, uint32_t, uint32_t vertexCount, uint32_t missingChannels)
{
    if (channels == nullptr || indices == nullptr || m_DataCopy == nullptr)
        return;
    DrawInternal(*channels, indices, indexCount, GL_UNSIGNED_SHORT, isStrip, triangleCount, vertexCount, missingChannels);
}

// Can be called repeatedly, as each released item is reset to 0 or null. Afterwards nothing is
// drawn until UpdateVertexData makes a new data copy.
void GLESVBO::ReleaseBuffers()
{
    if (m_Buffer != 0)
        gGL.glDeleteBuffers(1, &m_Buffer);
    m_Buffer = 0;
    m_UseBuffer = false;
    std::free(m_DataCopy);
    m_DataCopy = nullptr;
    m_DataSize = 0;
    DeleteVertexArrayObjects();
}

void GLESVBO::RecreateBuffers()
{
    // The old name belongs to GL objects that are gone.
    m_Buffer = 0;
    // The contents come from the data copy in client memory, so the mesh need not supply its
    // vertices again.
    CreateAndUploadBuffer();
    DeleteVertexArrayObjects();
}

// Hands out pointers into the data copy, not into GL memory; for buffered data the changes reach
// GL when UnmapVertexStream uploads them.
bool GLESVBO::MapVertexStream(VertexStreamData& outData)
{
    gGL.glBindBuffer(GL_ARRAY_BUFFER, m_UseBuffer ? m_Buffer : 0);
    outData = m_Streams;
    m_IsMapped = true;
    return true;
}

void GLESVBO::UnmapVertexStream()
{
    m_IsMapped = false;
    // Set by MapVertexStreamForRead: nothing was written and no buffer was bound, so both the
    // upload and the unbinding are left out.
    if (m_SkipNextUpload)
    {
        m_SkipNextUpload = false;
        return;
    }
    if (m_UseBuffer)
    {
        gGL.glBindBuffer(GL_ARRAY_BUFFER, m_Buffer);
        // The whole copy is sent, however little was changed. The buffer name and layout stay the
        // same, so recorded vertex array objects remain usable. Dynamic data needs no upload, as
        // draws read the copy itself.
        gGL.glBufferData(GL_ARRAY_BUFFER, m_DataSize, m_DataCopy, GL_STATIC_DRAW);
        RecordBufferUpload(m_Device.frameStats, m_DataSize);
    }
    gGL.glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// True when data that should be in a GL buffer has only its client copy. Dynamic data lives there
// by design, and without a copy there is nothing to restore.
bool GLESVBO::IsVertexBufferLost() const
{
    return m_StreamMode != kStreamModeDynamic && m_DataCopy != nullptr && !m_UseBuffer;
}

int GLESVBO::MapVertexStreamForRead(VertexStreamData& outData)
{
    outData = m_Streams;
    m_IsMapped = true;
    m_SkipNextUpload = true;
    return m_VertexStride;
}

// Reports the mesh's original indices and their size, even when draws use the converted 16-bit
// list.
bool GLESVBO::GetVertexStreamData(VertexStreamData& outData)
{
    outData = m_Streams;
    outData.indices = const_cast<void*>(m_IndexData);
    outData.bytesPerIndex = m_BytesPerIndex;
    outData.indexCount = m_IndexCount;
    return true;
}

// ---------------------------------------------------------------------------

DynamicGLESVBO::DynamicGLESVBO(GfxDeviceGLES& device)
    : m_Device(device)
{
}

// Opens a chunk and points the caller at scratch memory for the given maximum counts. The pointers
// are to be filled before ReleaseChunk, which takes the counts really used.
bool DynamicGLESVBO::GetChunk(uint32_t channelMask, int maxVertices, int maxIndices, DynamicVBORenderMode mode,
                              void** outVertices, uint16_t** outIndices)
{
    BeginChunk(channelMask, mode);
    // Strips and quads take no indices.
    const bool indexed = mode != kDrawTriangleStrip && mode != kDrawQuads && maxIndices > 0;
    if (!m_Scratch.Reserve(m_VertexStride, maxVertices, maxIndices, indexed))
    {
        // Closes the chunk just begun as an empty one, so that a failed reservation does not leave
        // it open.
        EndChunk(0, 0);
        return false;
    }
    if (outVertices != nullptr)
        *outVertices = m_Scratch.vertices;
    if (outIndices != nullptr)
        *outIndices = indexed ? m_Scratch.indices : nullptr;
    return true;
}

void DynamicGLESVBO::ReleaseChunk(int actualVertices, int actualIndices)
{
    EndChunk(actualVertices, actualIndices);
    // The channel pointers are set here, ahead of DrawChunk, which passes them to
    // SetupClientArrays.
    if (m_ChannelMask != 0)
        m_Scratch.PointChannels(m_ChannelMask);
}

void DynamicGLESVBO::DrawQuads(const ChannelAssigns& channels, uint32_t missingChannels, int primitiveCount)
{
    const uint16_t* quadIndices = m_Scratch.QuadIndices();
    // The index list reaches 65520 vertices; longer chunks are drawn in
    // pieces, each with the arrays moved to its first vertex.
    ForEachQuadPiece(m_Scratch.channels, m_VertexStride, m_VertexCount, [&](uint8_t* const streams[], int first, int count) {
        // The first piece uses the arrays DrawChunk has set up already.
        if (first > 0)
            SetupClientArrays(m_Device, streams, m_VertexStride, channels, missingChannels);
        // Each quad turns 4 vertices into 6 indices, hence count / 2 * 3. Every piece can use the
        // same index list from its start because the arrays have moved instead.
        const uint64_t ticks = DrawElementsTimed(GL_TRIANGLES, count / 2 * 3, GL_UNSIGNED_SHORT, quadIndices);
        // Each piece gets its share of the triangles: with 70000 vertices and a primitiveCount of
        // 35000, the pieces of 65520 and 4480 count 32760 and 2240. The product 35000 * 65520
        // exceeds 32 bits signed, hence the 64-bit step.
        const int triangles = static_cast<int>(static_cast<int64_t>(primitiveCount) * count / m_VertexCount);
        RecordDrawCall(m_Device.frameStats, triangles, count, count / 2, ticks);
    });
}

void DynamicGLESVBO::DrawChunk(const ChannelAssigns* channels, int primitiveCount)
{
    if (!HasChunkToDraw() || channels == nullptr)
        return;
    // A mesh draw can leave its buffer bound, and the scratch addresses would then be taken as
    // offsets into it.
    gGL.glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Channels the assignment reads but the chunk was not filled with; their arrays are switched
    // off.
    const uint32_t missing = channels->GetSourceMap() & ~m_ChannelMask;
    SetupClientArrays(m_Device, m_Scratch.channels, m_VertexStride, *channels, missing);
    m_Device.BeforeDrawCall(false);

    uint64_t ticks = 0;
    switch (m_RenderMode)
    {
    case kDrawIndexedTriangles:
        ticks = DrawElementsTimed(GL_TRIANGLES, m_IndexCount, GL_UNSIGNED_SHORT, m_Scratch.indices);
        break;
    case kDrawTriangleStrip:
    {
        const uint64_t start = GetGfxTimerTicks();
        gGL.glDrawArrays(GL_TRIANGLE_STRIP, 0, m_VertexCount);
        ticks = GetGfxTimerTicks() - start;
        break;
    }
    case kDrawQuads:
        DrawQuads(*channels, missing, primitiveCount);
        // Returns early because DrawQuads has recorded each piece itself; going on would count the
        // chunk twice.
        return;
    case kDrawIndexedTriangleStrip:
        ticks = DrawElementsTimed(GL_TRIANGLE_STRIP, m_IndexCount, GL_UNSIGNED_SHORT, m_Scratch.indices);
        break;
    }
    RecordDrawCall(m_Device.frameStats, primitiveCount, m_VertexCount, primitiveCount, ticks);
}
