/*
 * Mesh vertices are interleaved into a processor-side copy and uploaded to GL buffers, while 16-
 * or 32-bit indices go to an element buffer. Draws funnel through DrawInternal, which replays
 * attribute state from a cached vertex array object or sets it with SetupVertexAttributes. A
 * file-wide mask mirrors which attributes are enabled, so code that toggles them must keep it in
 * step. Streams are stored as byte offsets and turned into pointers only while mapped. Per-frame
 * geometry takes another path: a scratch chunk is obtained, filled, released and then drawn
 * straight from client memory with no buffer bound.
 */
#include "Runtime/GfxDevice/GLES20/VBOGLES20.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "Platform/GL/GLFunctions.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GLES20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Which attributes are enabled, by target bit. One GL context is assumed.
uint32_t gEnabledAttributes = 0;

struct AttributeTarget
{
    int target;
    GLuint attribute;
};

// Maps each ChannelAssigns target to its fixed attribute location. Locations of texture units run
// on from 3, which BindTexGenStreams and ResetVertexAttributes rely on when they compute 3 + unit.
const AttributeTarget kAttributeTargets[] = {
    {kVertexCompVertex, 0}, {kVertexCompColor, 1}, {kVertexCompNormal, 2},
    {kVertexCompTexCoord0 + 0, 3}, {kVertexCompTexCoord0 + 1, 4}, {kVertexCompTexCoord0 + 2, 5},
    {kVertexCompTexCoord0 + 3, 6}, {kVertexCompTexCoord0 + 4, 7}, {kVertexCompTexCoord0 + 5, 8},
    {kVertexCompTexCoord0 + 6, 9}, {kVertexCompTexCoord0 + 7, 10},
};

struct ChannelFormat
{
    GLint components;
    GLenum type;
};

// Indexed by source channel, not by target: a target fed from another channel takes that channel's
// layout. The order must therefore follow the shader channel numbering; the assertion below checks
// only the count.
const ChannelFormat kChannelFormats[] = {
    {3, GL_FLOAT}, {3, GL_FLOAT}, {4, GL_UNSIGNED_BYTE}, {2, GL_FLOAT}, {2, GL_FLOAT}, {4, GL_FLOAT},
};
static_assert(std::size(kChannelFormats) == kShaderChannelCount, "one GL format per vertex channel");

uint32_t TargetBit(int target)
{
    return 1u << target;
}

// Adds to the mask without ever clearing a bit. It runs after SetupVertexAttributes has stored its
// own result, so the next setup sees the generated units as enabled and turns them off if they are
// no longer wanted.
void EnableAttribute(GLuint attribute, int target)
{
    if (!(gEnabledAttributes & TargetBit(target)))
        gGL.glEnableVertexAttribArray(attribute);
    gEnabledAttributes |= TargetBit(target);
}

// Texture-coordinate generation reads positions or normals through the
// unit's own attribute.
void BindTexGenStreams(GfxDeviceGLES20& device, const ChannelAssigns& channels, uint8_t* const streams[kShaderChannelCount],
                       int stride, int channel, bool fromPosition)
{
    // A source channel the assignment does not use has no stream to read, so its units are left
    // alone.
    if (!(channels.GetSourceMap() & (1u << channel)))
        return;
    for (int unit = 0; unit < gGraphicsCaps.maxTextureUnits && unit < kMaxSupportedTextureUnits; ++unit)
    {
        const bool generates = fromPosition ? device.IsTexGenFromPosition(unit) : device.IsTexGenFromNormal(unit);
        if (!generates)
            continue;
        const GLuint attribute = 3 + unit;
        EnableAttribute(attribute, kVertexCompTexCoord0 + unit);
        // Three floats whatever the unit normally reads, because the source is a position or a
        // normal. This replaces any pointer the main loop set for the same unit.
        gGL.glVertexAttribPointer(attribute, 3, GL_FLOAT, GL_FALSE, stride, streams[channel]);
    }
}

GLenum StreamUsage(int streamMode)
{
    return streamMode == kStreamModeDynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
}
} // namespace

// Pointers are taken relative to whatever GL_ARRAY_BUFFER is bound at the call, so the caller
// binds the vertex buffer first, or 0 for client memory. The mask must describe the vertex array
// object currently bound, or needed enable calls would be skipped.
void SetupVertexAttributes(GfxDeviceGLES20& device, const ChannelAssigns& channels, uint8_t* const streams[kShaderChannelCount],
                           int stride, uint32_t missingChannels)
{
    // The targets the channels feed, without the buffer's missing channels.
    uint32_t wanted = channels.GetTargetMap();
    // missingChannels has one bit per source channel and the wanted set one per target, so the
    // bits are translated one by one instead of masked off directly.
    if (missingChannels & kChannelMaskVertex) wanted &= ~TargetBit(kVertexCompVertex);
    if (missingChannels & kChannelMaskColor) wanted &= ~TargetBit(kVertexCompColor);
    if (missingChannels & kChannelMaskNormal) wanted &= ~TargetBit(kVertexCompNormal);
    if (missingChannels & kChannelMaskTexCoord0) wanted &= ~TargetBit(kVertexCompTexCoord0);
    if (missingChannels & kChannelMaskTexCoord1) wanted &= ~TargetBit(kVertexCompTexCoord0 + 1);

    // Each attribute on for a target with a stream, off otherwise.
    uint32_t enabled = 0;
    for (const AttributeTarget& entry : kAttributeTargets)
    {
        const uint32_t bit = TargetBit(entry.target);
        const int source = channels.GetSourceForTarget(entry.target);
        // A stream the buffer does not hold is left off rather than read
        // from address or offset 0; positions are always there.
        const bool present = source == kShaderChannelVertex ||
            (source >= 0 && source < kShaderChannelCount && streams[source] != nullptr);
        if ((wanted & bit) && present)
        {
            if (!(gEnabledAttributes & bit))
                gGL.glEnableVertexAttribArray(entry.attribute);
            const ChannelFormat& format = kChannelFormats[source];
            // Only colour is normalised: its bytes 0 to 255 reach the shader as 0.0 to 1.0. The
            // other channels are floats, for which the flag has no effect.
            gGL.glVertexAttribPointer(entry.attribute, format.components, format.type,
                                      entry.target == kVertexCompColor ? GL_TRUE : GL_FALSE, stride, streams[source]);
            enabled |= bit;
        }
        else if (gEnabledAttributes & bit)
        {
            gGL.glDisableVertexAttribArray(entry.attribute);
        }
    }
    // Stored before the generated units are bound, since EnableAttribute adds their bits to this
    // value; assigning it afterwards would lose them.
    gEnabledAttributes = enabled;

    // Texture coordinates generated from positions or normals read those streams.
    if (device.AnyTexGenFromPosition())
        BindTexGenStreams(device, channels, streams, stride, kShaderChannelVertex, true);
    if (device.AnyTexGenFromNormal())
        BindTexGenStreams(device, channels, streams, stride, kShaderChannelNormal, false);
}

// Disables without consulting the mask, so GL and the mask agree again even if other code changed
// the attributes. The default vertex array comes first because the disable calls act on the object
// that is bound.
void ResetVertexAttributes()
{
    if (gGraphicsCaps.gles20.hasVertexArrayObject)
        gGL.glBindVertexArrayOES(0);
    gGL.glDisableVertexAttribArray(0);
    gGL.glDisableVertexAttribArray(2);
    gGL.glDisableVertexAttribArray(1);
    // Units whose location lies beyond the device's limit are skipped: with 8 attributes,
    // locations 3 to 7 are reset, which are units 0 to 4.
    for (int unit = 0; unit < gGraphicsCaps.maxTextureUnits && unit < kMaxSupportedTextureUnits; ++unit)
        if (3 + unit < gGraphicsCaps.gles20.maxVertexAttributes)
            gGL.glDisableVertexAttribArray(3 + unit);
    gEnabledAttributes = 0;
}

uint32_t GetEnabledVertexAttributeMask()
{
    return gEnabledAttributes;
}

// ---------------------------------------------------------------------------

GLES2VBO::GLES2VBO(GfxDeviceGLES20& device)
    : m_Device(device)
    , m_VertexBuffers{0, 0, 0}
    , m_CurrentBuffer(0)
    , m_IndexBuffer(0)
    , m_Usage(GL_STATIC_DRAW)
    , m_DataCopy(nullptr)
    , m_DataSize(0)
    , m_Streams()
    , m_MeshChannels()
    , m_HasMeshChannels(false)
    , m_IndexData(nullptr)
    , m_IndexSize(0)
    , m_BytesPerIndex(2)
    , m_IndexCount(0)
    , m_IndexType(GL_UNSIGNED_SHORT)
    , m_IndexBase(0)
    , m_VAOsValid(true)
    , m_SkipUpload(false)
    , m_MappedGLBuffer(false)
{
}

// Deletes GL objects, so the context that owns them has to be current. The data copy is freed
// separately because ReleaseBuffers keeps it for RecreateBuffers; it may be null after a mapping.
GLES2VBO::~GLES2VBO()
{
    ReleaseBuffers();
    std::free(m_DataCopy);
}

// Emptying the maps makes the next draw of each wiring record its state afresh. On devices without
// the extension the maps stay empty, so the GL entry point is not called.
void GLES2VBO::DeleteVertexArrayObjects()
{
    for (VAOMap* map : {&m_VAOWithIndices, &m_VAOWithoutIndices})
    {
        for (const auto& entry : *map)
            gGL.glDeleteVertexArraysOES(1, &entry.second);
        map->clear();
    }
}

// Fills every buffer of the rotation with the same data, so any of them can be the current one.
// Existing names are overwritten, not deleted: they must already be released or gone with their
// context.
void GLES2VBO::CreateVertexBuffers()
{
    for (int i = 0; i < GetBufferCount(); ++i)
    {
        gGL.glGenBuffers(1, &m_VertexBuffers[i]);
        gGL.glBindBuffer(GL_ARRAY_BUFFER, m_VertexBuffers[i]);
        gGL.glBufferData(GL_ARRAY_BUFFER, m_DataSize, m_DataCopy, m_Usage);
    }
    gGL.glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Rebuilds the data copy, uploads it to every buffer of the rotation and drops the recorded vertex
// arrays. After a mapping has given the copy up, this is what brings it back.
void GLES2VBO::UpdateVertexData(const VertexBufferData& buffer)
{
    m_Usage = StreamUsage(m_StreamMode);
    // The lead is part of the size: 2400 bytes of vertices make 2432, with the first vertex at
    // byte 32.
    const int newSize = ComputeVertexDataSize(buffer) + kGLES2VBODataOffset;
    // A copy of the same size is written over: a fresh block of megabytes
    // would be page-faulted in again on every upload.
    if (m_DataCopy == nullptr || newSize != m_DataSize)
    {
        std::free(m_DataCopy);
        m_DataCopy = static_cast<uint8_t*>(std::malloc(newSize));
    }
    // The lead is uploaded along with the vertices, and malloc leaves it undefined.
    std::memset(m_DataCopy, 0, kGLES2VBODataOffset);
    m_VertexStride = InterleaveVertexChannels(buffer, m_DataCopy + kGLES2VBODataOffset);
    // The base is the lead size and not an address, so the streams become offsets into the buffer.
    // A null channel means absent, which is why a real offset must not be 0.
    BuildVertexStreamData(buffer, reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(kGLES2VBODataOffset)), m_Streams);

    // Compared before m_DataSize is overwritten, as the upload loop needs to know whether the
    // existing storage still fits.
    const bool sizeChanged = newSize != m_DataSize;
    m_DataSize = newSize;
    for (int i = 0; i < GetBufferCount(); ++i)
    {
        const bool created = m_VertexBuffers[i] == 0;
        if (created)
            gGL.glGenBuffers(1, &m_VertexBuffers[i]);
        gGL.glBindBuffer(GL_ARRAY_BUFFER, m_VertexBuffers[i]);
        // A new name has no storage and a changed size needs other storage, so both allocate.
        // Otherwise the contents are replaced within the storage already there.
        if (created || sizeChanged)
            gGL.glBufferData(GL_ARRAY_BUFFER, m_DataSize, m_DataCopy, m_Usage);
        else
            gGL.glBufferSubData(GL_ARRAY_BUFFER, 0, m_DataSize, m_DataCopy);
    }
    m_CurrentBuffer = 0;
    gGL.glBindBuffer(GL_ARRAY_BUFFER, 0);

    // Where buffers can be mapped, MapVertexStream may free the data copy. The mesh's own channel
    // pointers are kept so that MapVertexStreamForRead still has a source; they are borrowed and
    // must stay valid as long as reads may happen.
    if (gGraphicsCaps.gles20.hasMapbuffer)
    {
        BuildVertexStreamData(buffer, nullptr, m_MeshChannels);
        for (int c = 0; c < kShaderChannelCount; ++c)
            m_MeshChannels.channel[c] = static_cast<uint8_t*>(buffer.channel[c]);
        m_HasMeshChannels = true;
    }
    // Recorded objects hold the old offsets and stride, which the new layout may not share.
    DeleteVertexArrayObjects();
}

// An empty converted list means the mesh's own indices are used. m_IndexSize must already match
// the chosen source, and the mesh's memory must still be alive when this runs again from
// RecreateBuffers.
void GLES2VBO::UploadIndexBuffer()
{
    const void* data = m_ConvertedIndices.empty() ? m_IndexData : m_ConvertedIndices.data();
    gGL.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_IndexBuffer);
    gGL.glBufferData(GL_ELEMENT_ARRAY_BUFFER, m_IndexSize, data, GL_STATIC_DRAW);
    gGL.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void GLES2VBO::UpdateIndexData(const VertexBufferData& buffer)
{
    m_IndexData = buffer.indices;
    m_BytesPerIndex = buffer.bytesPerIndex;
    m_IndexCount = buffer.indexCount;
    m_IndexSize = GetIndexDataSize(buffer);
    m_IndexBase = 0;
    m_IndexType = GL_UNSIGNED_SHORT;
    // Emptiness is the sign that no conversion took place; a stale list would make
    // UploadIndexBuffer send old indices and DrawVBO halve its offsets.
    m_ConvertedIndices.clear();

    // 32-bit indices are drawn as they are where the driver takes them;
    // elsewhere they become 16-bit when every one fits, and are refused
    // when one does not.
    if (buffer.bytesPerIndex == 4 && buffer.indices != nullptr)
    {
        if (gGLES20Caps.hasElementIndexUint)
        {
            m_IndexType = GL_UNSIGNED_INT;
        }
        else
        {
            if (ConvertIndicesTo16Bit(static_cast<const uint32_t*>(buffer.indices), buffer.indexCount, m_ConvertedIndices))
            {
                // Two bytes an index instead of four: 300 indices shrink from 1200 bytes to 600.
                m_IndexSize = buffer.indexCount * 2;
            }
            else
            {
                ErrorString("32-bit mesh indices are not supported by this device; the mesh is not drawn");
                // Size 0 leads into the branch below, which removes the element buffer; DrawVBO
                // then returns early for this mesh.
                m_IndexSize = 0;
                m_IndexData = nullptr;
            }
        }
    }

    if (m_IndexSize == 0)
    {
        if (m_IndexBuffer != 0)
            gGL.glDeleteBuffers(1, &m_IndexBuffer);
        m_IndexBuffer = 0;
        return;
    }
    // An existing name is reused, so vertex array objects that recorded it reach the new indices.
    if (m_IndexBuffer == 0)
        gGL.glGenBuffers(1, &m_IndexBuffer);
    UploadIndexBuffer();
}

// With an element buffer, indices is a byte offset into it; with 0 it is a client address. A null
// vaos turns the vertex array cache off for the draw.
void GLES2VBO::DrawInternal(unsigned int vertexBuffer, unsigned int elementBuffer, const void* indices, uint32_t indexCount,
                            unsigned int indexType, bool isStrip, uint32_t triangleCount, uint32_t vertexCount,
                            const ChannelAssigns& channels, uint32_t missingChannels, VAOMap* vaos)
{
    const bool colorFromChannel = channels.GetSourceForTarget(kVertexCompColor) == kShaderChannelColor;

    // The attribute state of a plainly wired draw lives in a vertex array object.
    bool boundVAO = false;
    bool setupAttributes = true;
    // Enable flags belong to the bound vertex array object. The mask for the default one is saved
    // here and put back after the draw.
    const uint32_t previousEnabled = gEnabledAttributes;
    // The cache key is the source map alone, so only draws whose wiring follows from it qualify.
    // Coordinate generation changes the attributes without changing the map, and client-memory
    // vertices have no buffer to record.
    if (gGraphicsCaps.gles20.hasVertexArrayObject && vaos != nullptr && vertexBuffer != 0 &&
        !m_Device.AnyTexGenFromPosition() && !m_Device.AnyTexGenFromNormal() && channels.IsDirectlyWired())
    {
        VAOMap::iterator found = vaos->find(channels.GetSourceMap());
        if (found != vaos->end())
        {
            // The object brings back the attribute pointers and the element buffer binding, so
            // setup is skipped. The colour flag is device state outside the object and is still
            // set.
            gGL.glBindVertexArrayOES(found->second);
            m_Device.SetVertexColorArrayPresent(colorFromChannel);
            setupAttributes = false;
        }
        else
        {
            gGL.glBindVertexArrayOES(0);
            GLuint vao = 0;
            gGL.glGenVertexArraysOES(1, &vao);
            (*vaos)[channels.GetSourceMap()] = vao;
            // A new object starts with every attribute disabled; a zero mask makes
            // SetupVertexAttributes enable all it needs.
            gEnabledAttributes = 0;
            gGL.glBindVertexArrayOES(vao);
        }
        boundVAO = true;
    }

    if (setupAttributes)
    {
        // The colour array, the buffers and the attributes.
        m_Device.SetVertexColorArrayPresent(colorFromChannel);
        // While a new vertex array object is bound, these calls are also what fills it: each
        // attribute pointer captures the array buffer, and the element binding is recorded as
        // well.
        gGL.glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        gGL.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, elementBuffer);
        SetupVertexAttributes(m_Device, channels, m_Streams.channel, m_VertexStride, missingChannels);
    }

    // The pending state, then the draw, counted in the frame statistics.
    m_Device.BeforeDrawCall(false);
    const uint64_t ticks = DrawElementsTimed(isStrip ? GL_TRIANGLE_STRIP : GL_TRIANGLES, indexCount, indexType, indices);
    // A strip adds a triangle with each index after the second, so 5 indices make 3; a list of 12
    // makes 4.
    const int primitives = isStrip ? static_cast<int>(indexCount) - 2 : static_cast<int>(indexCount) / 3;
    RecordDrawCall(m_Device.frameStats, triangleCount, vertexCount, primitives, ticks);

    // The vertex array object is unbound: draws without one see the attributes they set.
    if (boundVAO)
    {
        gGL.glBindVertexArrayOES(0);
        gEnabledAttributes = previousEnabled;
    }
}

void GLES2VBO::DrawVBO(const ChannelAssigns* channels, uint32_t firstIndexByte, uint32_t indexCount, bool isStrip,
                       uint32_t triangleCount, uint32_t, uint32_t vertexCount, uint32_t missingChannels)
{
    // No element buffer means there are no indices, they were refused, or the buffers were
    // released; nothing is drawn.
    if (m_IndexBuffer == 0 || channels == nullptr)
        return;
    // The caller counts bytes in the mesh's own index size.
    uint32_t offset = firstIndexByte + m_IndexBase;
    // The converted copy has half the bytes per index: index 300 lies at byte 1200 for the caller
    // and at byte 600 here.
    if (!m_ConvertedIndices.empty())
        offset /= 2;
    DrawInternal(m_VertexBuffers[m_CurrentBuffer], m_IndexBuffer, reinterpret_cast<const void*>(static_cast<uintptr_t>(offset)),
                 indexCount, m_IndexType, isStrip, triangleCount, vertexCount, *channels, missingChannels,
                 m_VAOsValid ? &m_VAOWithIndices : nullptr);
}

// The indices are read from client memory as 16-bit values, whatever type the mesh's own have. A
// separate map is used because a vertex array object records its element binding, here 0.
void GLES2VBO::DrawCustomIndexed(const ChannelAssigns* channels, void* indices, uint32_t indexCount, bool isStrip,
                                 uint32_t triangleCount, uint32_t, uint32_t, uint32_t vertexCount, uint32_t missingChannels)
{
    if (channels == nullptr)
        return;
    DrawInternal(m_VertexBuffers[m_CurrentBuffer], 0, indices, indexCount, GL_UNSIGNED_SHORT, isStrip, triangleCount,
                 vertexCount, *channels, missingChannels, m_VAOsValid ? &m_VAOWithoutIndices : nullptr);
}

// Only GL objects go. The data copy, sizes and index source stay, and RecreateBuffers refills from
// them; zeroed names make IsVertexBufferLost report true.
void GLES2VBO::ReleaseBuffers()
{
    DeleteVertexArrayObjects();
    for (unsigned int& name : m_VertexBuffers)
    {
        if (name != 0)
            gGL.glDeleteBuffers(1, &name);
        name = 0;
    }
    if (m_IndexBuffer != 0)
        gGL.glDeleteBuffers(1, &m_IndexBuffer);
    m_IndexBuffer = 0;
    gGL.glBindBuffer(GL_ARRAY_BUFFER, 0);
    gGL.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void GLES2VBO::RecreateBuffers()
{
    if (m_DataSize > 0)
    {
        // Once the data copy was given up for mapped GL memory there is
        // nothing to fill new buffers with: without names the buffer reports
        // itself lost, and the mesh sends its data again.
        if (m_DataCopy != nullptr)
            CreateVertexBuffers();
        else
            m_VertexBuffers[0] = m_VertexBuffers[1] = m_VertexBuffers[2] = 0;
    }
    if (m_IndexSize > 0)
    {
        gGL.glGenBuffers(1, &m_IndexBuffer);
        UploadIndexBuffer();
    }
    DeleteVertexArrayObjects();
}

// Adds each stored offset to base, so base is the start of the block with its lead, not the first
// vertex: offset 44 becomes base + 44. Absent channels stay null, and the other fields are copied
// unchanged.
void GLES2VBO::MoveStreamsInto(uint8_t* base, VertexStreamData& out) const
{
    out = m_Streams;
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (m_Streams.channel[c] != nullptr)
            out.channel[c] = base + reinterpret_cast<uintptr_t>(m_Streams.channel[c]);
}

// Moves to the next buffer and hands out write pointers: mapped GL memory where supported,
// otherwise the data copy, which UnmapVertexStream uploads. The memory may hold older vertices
// than the last ones written, so the caller must write everything it will draw.
bool GLES2VBO::MapVertexStream(VertexStreamData& outData)
{
    // Rotate only among the buffers that exist: a mesh with one buffer
    // keeps drawing from it.
    const int next = (m_CurrentBuffer + 1) % GetBufferCount();
    // Recorded vertex arrays name one particular buffer, so after a rotation they would draw old
    // vertices. Nothing in the class sets the flag again; later draws set their attributes
    // directly.
    if (next != m_CurrentBuffer)
        m_VAOsValid = false;
    m_CurrentBuffer = next;
    const GLuint buffer = m_VertexBuffers[m_CurrentBuffer];
    m_MappedGLBuffer = false;

    if (buffer == 0)
    {
        // Without a GL buffer the caller writes into the data copy; offsets
        // are no pointers.
        if (m_DataCopy == nullptr)
            return false;
        MoveStreamsInto(m_DataCopy, outData);
    }
    else if (!gGraphicsCaps.gles20.hasMapbuffer)
    {
        gGL.glBindBuffer(GL_ARRAY_BUFFER, buffer);
        MoveStreamsInto(m_DataCopy, outData);
    }
    else
    {
        gGL.glBindBuffer(GL_ARRAY_BUFFER, buffer);
        uint8_t* mapped = static_cast<uint8_t*>(gGL.glMapBufferOES(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES));
        if (mapped == nullptr)
            return false;
        MoveStreamsInto(mapped, outData);
        m_MappedGLBuffer = true;
        // Writes now go straight to GL memory and the copy would fall behind. Its absence steers
        // reads to the mesh's channels and makes RecreateBuffers leave the buffer lost.
        std::free(m_DataCopy);
        m_DataCopy = nullptr;
    }
    m_IsMapped = true;
    return true;
}

void GLES2VBO::UnmapVertexStream()
{
    m_IsMapped = false;
    // The mapping was for reading: nothing was written and no GL buffer was mapped, so there is
    // nothing to upload or unmap.
    if (m_SkipUpload)
    {
        m_SkipUpload = false;
        return;
    }
    const GLuint buffer = m_VertexBuffers[m_CurrentBuffer];
    if (buffer == 0)
        return;
    // Bound again because unmapping and uploading both act on the bound buffer, which may have
    // changed since the mapping.
    gGL.glBindBuffer(GL_ARRAY_BUFFER, buffer);
    if (m_MappedGLBuffer)
        gGL.glUnmapBufferOES(GL_ARRAY_BUFFER);
    else if (m_DataCopy != nullptr)
        gGL.glBufferSubData(GL_ARRAY_BUFFER, 0, m_DataSize, m_DataCopy);
    m_MappedGLBuffer = false;
    gGL.glBindBuffer(GL_ARRAY_BUFFER, 0);
}

bool GLES2VBO::IsVertexBufferLost() const
{
    return m_VertexBuffers[m_CurrentBuffer] == 0;
}

// Reads from the data copy if there is one and returns its stride; otherwise it hands out the
// mesh's own channels and returns 0. It must be paired with UnmapVertexStream, which clears the
// skip flag set here.
int GLES2VBO::MapVertexStreamForRead(VertexStreamData& outData)
{
    m_IsMapped = true;
    m_SkipUpload = true;
    if (m_DataCopy != nullptr)
    {
        MoveStreamsInto(m_DataCopy, outData);
        return m_VertexStride;
    }
    if (m_HasMeshChannels)
    {
        outData = m_MeshChannels;
        return 0;
    }
    // Nothing to read: no channel at all.
    outData = m_Streams;
    // The stored values are offsets, which a reader would take for addresses.
    for (uint8_t*& channel : outData.channel)
        channel = nullptr;
    outData.vertexCount = 0;
    return 0;
}

// Reports the indices only; the vertex fields stay zero. They are the mesh's own in their original
// size, even when a 16-bit copy is drawn.
bool GLES2VBO::GetVertexStreamData(VertexStreamData& outData)
{
    std::memset(&outData, 0, sizeof(outData));
    outData.indices = const_cast<void*>(m_IndexData);
    outData.bytesPerIndex = m_BytesPerIndex;
    outData.indexCount = m_IndexCount;
    return true;
}

int GLES2VBO::GetVertexDataSize() const
{
    return m_DataSize + m_IndexSize;
}

// ---------------------------------------------------------------------------

DynamicGLES2VBO::DynamicGLES2VBO(GfxDeviceGLES20& device)
    : m_Device(device)
    , m_BufferNames{0, 0, 0}
{
}

DynamicGLES2VBO::~DynamicGLES2VBO()
{
    for (unsigned int name : m_BufferNames)
        if (name != 0)
            gGL.glDeleteBuffers(1, &name);
}

bool DynamicGLES2VBO::GetChunk(uint32_t channelMask, int maxVertices, int maxIndices, DynamicVBORenderMode mode,
                               void** outVertices, uint16_t** outIndices)
{
    BeginChunk(channelMask, mode);
    if (!m_Scratch.Reserve(m_VertexStride, maxVertices, maxIndices, IsIndexedMode(mode)))
    {
        // The chunk was already begun, so it is closed with zero counts before failure is
        // reported.
        EndChunk(0, 0);
        return false;
    }
    if (outVertices != nullptr)
        *outVertices = m_Scratch.vertices;
    if (outIndices != nullptr)
        *outIndices = m_Scratch.indices;
    return true;
}

// Takes the counts really written, which may be below those reserved, and points the scratch
// channels that DrawChunk reads. It has to come before the draw.
void DynamicGLES2VBO::ReleaseChunk(int actualVertices, int actualIndices)
{
    EndChunk(actualVertices, actualIndices);
    if (m_ChannelMask != 0)
        m_Scratch.PointChannels(m_ChannelMask);
}

void DynamicGLES2VBO::DrawQuads(const ChannelAssigns& channels, int primitiveCount)
{
    const uint16_t* quadIndices = m_Scratch.QuadIndices();
    // The index list reaches 65520 vertices; longer chunks are drawn in
    // pieces, each with the streams moved to its first vertex.
    ForEachQuadPiece(m_Scratch.channels, m_VertexStride, m_VertexCount, [&](uint8_t* const streams[], int first, int count) {
        // DrawChunk has already set the attributes for the first piece.
        if (first > 0)
            SetupVertexAttributes(m_Device, channels, streams, m_VertexStride, 0);
        // Each quad has 4 vertices and 6 indices, so 8 vertices give 8 / 2 * 3 = 12.
        const uint64_t ticks = DrawElementsTimed(GL_TRIANGLES, count / 2 * 3, GL_UNSIGNED_SHORT, quadIndices);
        // Each piece is credited its share of the caller's count. With 100000 vertices and 50000
        // triangles, a piece of 65520 gets 32760; the product, 3276000000, would overflow 32 bits,
        // hence the wider type.
        const int triangles = static_cast<int>(static_cast<int64_t>(primitiveCount) * count / m_VertexCount);
        RecordDrawCall(m_Device.frameStats, triangles, count, count / 2, ticks);
    });
}

void DynamicGLES2VBO::DrawChunk(const ChannelAssigns* channels, int primitiveCount)
{
    if (!HasChunkToDraw() || channels == nullptr)
        return;
    // With a buffer bound, GL would take the scratch addresses for offsets into it.
    gGL.glBindBuffer(GL_ARRAY_BUFFER, 0);
    gGL.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    m_Device.SetVertexColorArrayPresent((m_ChannelMask & kChannelMaskColor) != 0);
    m_Device.BeforeDrawCall(false);
    SetupVertexAttributes(m_Device, *channels, m_Scratch.channels, m_VertexStride, 0);

    uint64_t ticks = 0;
    int primitives = 0;
    switch (m_RenderMode)
    {
    case kDrawIndexedTriangles:
        ticks = DrawElementsTimed(GL_TRIANGLES, m_IndexCount, GL_UNSIGNED_SHORT, m_Scratch.indices);
        primitives = m_IndexCount / 3;
        break;
    case kDrawTriangleStrip:
    {
        const uint64_t start = GetGfxTimerTicks();
        gGL.glDrawArrays(GL_TRIANGLE_STRIP, 0, m_VertexCount);
        ticks = GetGfxTimerTicks() - start;
        primitives = m_VertexCount - 2;
        break;
    }
    case kDrawQuads:
        DrawQuads(*channels, primitiveCount);
        // DrawQuads records statistics for each piece, so the common call at the end would count
        // the chunk twice.
        return;
    case kDrawIndexedTriangleStrip:
        ticks = DrawElementsTimed(GL_TRIANGLE_STRIP, m_IndexCount, GL_UNSIGNED_SHORT, m_Scratch.indices);
        primitives = m_IndexCount - 2;
        break;
    }
    RecordDrawCall(m_Device.frameStats, primitiveCount, m_VertexCount, primitives, ticks);
}
