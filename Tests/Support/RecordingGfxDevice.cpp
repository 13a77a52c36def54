/*
 * Acts as a graphics device without drawing: calls become text lines with their arguments, and
 * enough state is kept to answer the getters. The vertex buffers and the dynamic buffer hold a
 * reference to the device, so they write to the same log and add to the same frame statistics.
 * Queries are logged as well, which means that asking for a value changes the log. Several methods
 * record their line and then leave the work to the GfxDevice base. Drawn chunks and immediate
 * batches are also copied, so their contents can be examined after the memory is used again.
 */
#include "Tests/Support/RecordingGfxDevice.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Addresses differ from run to run, so the log tells only whether a pointer was given.
std::string Ptr(const void* p) { return p ? "ptr" : "null"; }
std::string Bool(bool b) { return b ? "1" : "0"; }

// Uses %g, which drops trailing zeros: 1.0 and 0.5 give [1,0.5]. A null array gives "null" instead
// of being read.
std::string Floats(const float* values, int count)
{
    if (values == nullptr)
        return "null";
    std::string text = "[";
    for (int i = 0; i < count; ++i)
        text += FormatString(i ? ",%g" : "%g", values[i]);
    return text + "]";
}

// Color reads four floats and Matrix sixteen, so an array that isn't null must be at least that
// long.
std::string Color(const float* c) { return Floats(c, 4); }
std::string Matrix(const float* m) { return Floats(m, 16); }

// Prints the settings held by the state object, not its address, so two objects made from equal
// settings read the same. Expected strings depend on the order of the fields here.
std::string Describe(const DeviceBlendState* s)
{
    if (!s)
        return "null";
    const GfxBlendState& d = s->sourceState;
    return FormatString("{%d,%d,%d,%d,%u,%d,%d}", d.srcBlend, d.dstBlend, d.srcBlendAlpha, d.dstBlendAlpha,
                        d.renderTargetWriteMask, d.alphaTest, int(d.passFlag));
}

std::string Describe(const DeviceDepthState* s)
{
    if (!s)
        return "null";
    return FormatString("{%d,%d}", int(s->sourceState.depthWrite), s->sourceState.depthFunc);
}

// After the enable flag and the two masks come the four front-face values, then the four back-face
// ones.
std::string Describe(const DeviceStencilState* s)
{
    if (!s)
        return "null";
    const GfxStencilState& d = s->sourceState;
    return FormatString("{%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d}", int(d.stencilEnable), d.readMask, d.writeMask,
                        d.stencilFuncFront, d.stencilFailOpFront, d.depthFailOpFront, d.stencilPassOpFront,
                        d.stencilFuncBack, d.stencilFailOpBack, d.depthFailOpBack, d.stencilPassOpBack);
}

std::string Describe(const DeviceRasterState* s)
{
    if (!s)
        return "null";
    return FormatString("{%d,%d,%g}", s->sourceState.cullMode, s->sourceState.depthBias, s->sourceState.slopeScaledDepthBias);
}

// Describes a surface by kind and size: a 256 x 128 colour surface reads color256x128, and two of
// that size can't be told apart in the log. The cast relies on the handle having come from
// MakeSurface.
std::string Surface(RenderSurfaceHandle surface)
{
    if (!surface)
        return "null";
    const RecordingRenderSurface* s = static_cast<const RecordingRenderSurface*>(surface);
    return FormatString("%s%dx%d", s->isColor ? "color" : "depth", s->width, s->height);
}

// Copies as many bytes as the destination holds, in the same element order, with no transposing.
void CopyMatrix(const float* src, Matrix4x4f& dst)
{
    std::memcpy(dst.m_Data, src, sizeof(dst.m_Data));
}
} // namespace

// ---------------------------------------------------------------- RecordingVBO

RecordingVBO::RecordingVBO(RecordingGfxDevice& device)
    : m_Device(device)
    , m_MappedForRead(false)
    , m_Released(false)
    , m_Uploads(0)
{
}

// Keeps the channel layout in m_Buffer and an interleaved copy of the vertices in m_Data; the
// mapping methods need both. It also ends the released state and counts one upload.
void RecordingVBO::UpdateVertexData(const VertexBufferData& buffer)
{
    m_Device.Record(FormatString("VBO.UpdateVertexData(%d,%u)", buffer.vertexCount, buffer.GetChannelMask()));
    m_Buffer.vertexCount = buffer.vertexCount;
    m_Buffer.bytesPerIndex = buffer.bytesPerIndex;
    for (int i = 0; i < kShaderChannelCount; ++i)
    {
        m_Buffer.channel[i] = buffer.channel[i];
        m_Buffer.channelFormat[i] = buffer.channelFormat[i];
    }
    // The copy must have its full size before the next call writes into it. That call returns the
    // stride, which MapVertexStreamForRead hands out later.
    m_Data.resize(ComputeVertexDataSize(buffer));
    m_VertexStride = InterleaveVertexChannels(buffer, m_Data.data());
    m_Released = false;
    m_Uploads++;
}

// Unlike a vertex update, this neither counts as an upload nor ends the released state.
void RecordingVBO::UpdateIndexData(const VertexBufferData& buffer)
{
    m_Device.Record(FormatString("VBO.UpdateIndexData(%d)", buffer.indexCount));
    m_Buffer.indices = buffer.indices;
    m_Buffer.indexCount = buffer.indexCount;
    m_Buffer.bytesPerIndex = buffer.bytesPerIndex;
}

void RecordingVBO::DrawVBO(const ChannelAssigns* channels, uint32_t firstIndexByte, uint32_t indexCount, bool isStrip,
                           uint32_t triangleCount, uint32_t firstVertex, uint32_t vertexCount, uint32_t missingChannels)
{
    m_Device.Record(FormatString("VBO.DrawVBO(%s,%u,%u,%d,%u,%u,%u,%u)", Ptr(channels).c_str(), firstIndexByte, indexCount,
                                 int(isStrip), triangleCount, firstVertex, vertexCount, missingChannels));
    // Without indices the call stays in the log but adds nothing to the frame statistics.
    if (m_Buffer.indices == nullptr)
        return;
    RecordDrawCall(m_Device.frameStats, triangleCount, vertexCount, indexCount, 0);
}

// The indices come from the caller, so the draw is counted without looking at the buffer's own,
// unlike in DrawVBO.
void RecordingVBO::DrawCustomIndexed(const ChannelAssigns* channels, void* indices, uint32_t indexCount, bool isStrip,
                                     uint32_t triangleCount, uint32_t firstVertex, uint32_t vertexRangeEnd,
                                     uint32_t vertexCount, uint32_t missingChannels)
{
    m_Device.Record(FormatString("VBO.DrawCustomIndexed(%s,%s,%u,%d,%u,%u,%u,%u,%u)", Ptr(channels).c_str(),
                                 Ptr(indices).c_str(), indexCount, int(isStrip), triangleCount, firstVertex,
                                 vertexRangeEnd, vertexCount, missingChannels));
    RecordDrawCall(m_Device.frameStats, triangleCount, vertexCount, indexCount, 0);
}

// Drops the vertex bytes but keeps the channel layout and index fields. IsVertexBufferLost answers
// true from here until the next UpdateVertexData.
void RecordingVBO::ReleaseBuffers()
{
    m_Device.Record("VBO.ReleaseBuffers()");
    m_Data.clear();
    m_Released = true;
}

// Only logs. The buffer still counts as lost afterwards, because the released mark is cleared by
// UpdateVertexData alone.
void RecordingVBO::RecreateBuffers()
{
    m_Device.Record("VBO.RecreateBuffers()");
}

// Describes m_Data for writing. The upload is counted when the mapping ends, not here.
bool RecordingVBO::MapVertexStream(VertexStreamData& outData)
{
    m_Device.Record("VBO.MapVertexStream()");
    BuildVertexStreamData(m_Buffer, m_Data.data(), outData);
    m_IsMapped = true;
    m_MappedForRead = false;
    return true;
}

void RecordingVBO::UnmapVertexStream()
{
    m_Device.Record("VBO.UnmapVertexStream()");
    // A mapping for writing counts as one upload. A mapping for reading doesn't, nor does an unmap
    // with nothing mapped.
    if (m_IsMapped && !m_MappedForRead)
        m_Uploads++;
    m_IsMapped = false;
    m_MappedForRead = false;
}

bool RecordingVBO::IsVertexBufferLost() const
{
    m_Device.Record("VBO.IsVertexBufferLost()");
    return m_Released;
}

// Marks the mapping as read-only for UnmapVertexStream and returns the stride found by the last
// vertex update.
int RecordingVBO::MapVertexStreamForRead(VertexStreamData& outData)
{
    m_Device.Record("VBO.MapVertexStreamForRead()");
    BuildVertexStreamData(m_Buffer, m_Data.data(), outData);
    m_IsMapped = true;
    m_MappedForRead = true;
    return m_VertexStride;
}

// Fills the output without marking the buffer as mapped, so no unmap is due. The output is filled
// even when the result is false, which says that there are no vertex bytes.
bool RecordingVBO::GetVertexStreamData(VertexStreamData& outData)
{
    m_Device.Record("VBO.GetVertexStreamData()");
    BuildVertexStreamData(m_Buffer, m_Data.data(), outData);
    return !m_Data.empty();
}

void RecordingVBO::AfterUnmap()
{
    m_Device.Record("VBO.AfterUnmap()");
}

// Bytes in the interleaved copy, so 0 after ReleaseBuffers.
int RecordingVBO::GetVertexDataSize() const
{
    m_Device.Record("VBO.GetVertexDataSize()");
    return static_cast<int>(m_Data.size());
}

// --------------------------------------------------------- RecordingDynamicVBO

RecordingDynamicVBO::RecordingDynamicVBO(RecordingGfxDevice& device)
    : m_Device(device)
{
}

// Lends scratch memory for the caller to fill. The order is GetChunk, ReleaseChunk with the counts
// really used, then DrawChunk, which copies that part out.
bool RecordingDynamicVBO::GetChunk(uint32_t channelMask, int maxVertices, int maxIndices, DynamicVBORenderMode mode,
                                   void** outVertices, uint16_t** outIndices)
{
    m_Device.Record(FormatString("DynamicVBO.GetChunk(%u,%d,%d,%d)", channelMask, maxVertices, maxIndices, int(mode)));
    // Fails one call only: the flag clears itself, and the failure comes before a chunk is begun.
    if (failNextChunk)
    {
        failNextChunk = false;
        return false;
    }
    // Must come before the size is worked out, because GetChunkStride below has to answer for this
    // chunk and not the previous one.
    BeginChunk(channelMask, mode);
    // Scratch memory only grows.
    const size_t vertexBytes = size_t(maxVertices) * GetChunkStride();
    // 100 vertices with a stride of 24 need 2400 bytes; a later request for 10 leaves the buffer
    // at that size.
    if (m_VertexScratch.size() < vertexBytes)
        m_VertexScratch.resize(vertexBytes);
    // A negative count is taken as zero; converted to size_t it would become a huge number and the
    // comparison would lead to a resize.
    if (m_IndexScratch.size() < size_t(std::max(maxIndices, 0)))
        m_IndexScratch.resize(maxIndices);
    *outVertices = m_VertexScratch.data();
    // The caller may pass null when it wants no indices. In a mode without indices it gets a null
    // pointer, not scratch memory.
    if (outIndices)
        *outIndices = IsIndexedMode(mode) ? m_IndexScratch.data() : nullptr;
    return true;
}

// The counts passed here are the ones used, which may be below the maximums asked of GetChunk.
// They go to EndChunk, so that DrawChunk copies no more than was filled.
void RecordingDynamicVBO::ReleaseChunk(int actualVertices, int actualIndices)
{
    m_Device.Record(FormatString("DynamicVBO.ReleaseChunk(%d,%d)", actualVertices, actualIndices));
    EndChunk(actualVertices, actualIndices);
}

void RecordingDynamicVBO::DrawChunk(const ChannelAssigns* channels, int primitiveCount)
{
    m_Device.Record(FormatString("DynamicVBO.DrawChunk(%s,%d)", Ptr(channels).c_str(), primitiveCount));
    // A draw with no chunk ready is logged, but neither stored nor counted.
    if (!HasChunkToDraw())
        return;
    RecordedChunk chunk;
    chunk.channelMask = GetChunkChannelMask();
    chunk.mode = GetChunkRenderMode();
    chunk.stride = GetChunkStride();
    // Copied because the next GetChunk lends the same memory again. Only the used part is taken: 3
    // vertices with a stride of 16 give 48 bytes, however large the scratch buffer has grown.
    chunk.vertices.assign(m_VertexScratch.begin(), m_VertexScratch.begin() + size_t(GetChunkVertexCount()) * chunk.stride);
    chunk.indices.assign(m_IndexScratch.begin(), m_IndexScratch.begin() + GetChunkIndexCount());
    chunk.primitiveCount = primitiveCount;
    m_Drawn.push_back(chunk);
    RecordDrawCall(m_Device.frameStats, primitiveCount, GetChunkVertexCount(), primitiveCount, 0);
}

// ---------------------------------------------------------- RecordingGfxDevice

RecordingGfxDevice::RecordingGfxDevice(GfxDeviceRenderer rendererKind)
    : m_World(IdentityMatrix4x4)
    , m_View(IdentityMatrix4x4)
    , m_Projection(IdentityMatrix4x4)
    , m_Viewport{0, 0, 0, 0}
    , m_Scissor{0, 0, 0, 0}
    , m_ScissorEnabled(false)
    , m_ShaderActive(false)
    , m_ActiveColor(nullptr)
    , m_ActiveDepth(nullptr)
    , m_DynamicVBO(*this)
{
    // The kind is chosen by the test and also decides what IsProgrammableDevice answers.
    renderer = rendererKind;
    usesOpenGLConventions = true;
    usesHalfTexelOffset = false;
}

RecordingGfxDevice::~RecordingGfxDevice()
{
}

// Cuts each line at its first parenthesis, so "SetViewport(0,0,64,32)" becomes "SetViewport". The
// order of the calls is kept.
std::vector<std::string> RecordingGfxDevice::CallNames() const
{
    std::vector<std::string> names;
    for (const std::string& call : m_Calls)
        names.push_back(call.substr(0, call.find('(')));
    return names;
}

// Matches whole names, without arguments. Buffer calls carry their prefix, so a draw is counted as
// "VBO.DrawVBO" and not as "DrawVBO".
int RecordingGfxDevice::CountCalls(const std::string& name) const
{
    const std::vector<std::string> names = CallNames();
    return static_cast<int>(std::count(names.begin(), names.end(), name));
}

void RecordingGfxDevice::InvalidateState() { Record("InvalidateState()"); }
void RecordingGfxDevice::ResetCombinerCache() { Record("ResetCombinerCache()"); }

void RecordingGfxDevice::Clear(uint32_t clearFlags, const float color[4], float depth, int stencil)
{
    Record(FormatString("Clear(%u,%s,%g,%d)", clearFlags, Color(color).c_str(), depth, stencil));
}

void RecordingGfxDevice::SetInvertProjectionMatrix(bool enable) { Record("SetInvertProjectionMatrix(" + Bool(enable) + ")"); }

bool RecordingGfxDevice::ReadbackNeedsVerticalFlip() const
{
    Record("ReadbackNeedsVerticalFlip()");
    return false;
}

// The base creates the state object first, because the log line prints the settings that the
// object holds. The three creation methods after this one work the same way.
DeviceBlendState* RecordingGfxDevice::CreateBlendState(const GfxBlendState& state)
{
    DeviceBlendState* result = GfxDevice::CreateBlendState(state);
    Record("CreateBlendState(" + Describe(result) + ")");
    return result;
}

DeviceDepthState* RecordingGfxDevice::CreateDepthState(const GfxDepthState& state)
{
    DeviceDepthState* result = GfxDevice::CreateDepthState(state);
    Record("CreateDepthState(" + Describe(result) + ")");
    return result;
}

DeviceStencilState* RecordingGfxDevice::CreateStencilState(const GfxStencilState& state)
{
    DeviceStencilState* result = GfxDevice::CreateStencilState(state);
    Record("CreateStencilState(" + Describe(result) + ")");
    return result;
}

DeviceRasterState* RecordingGfxDevice::CreateRasterState(const GfxRasterState& state)
{
    DeviceRasterState* result = GfxDevice::CreateRasterState(state);
    Record("CreateRasterState(" + Describe(result) + ")");
    return result;
}

// The alpha reference is an argument of the call and not part of the state object, so it is logged
// outside the braces.
void RecordingGfxDevice::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    Record(FormatString("SetBlendState(%s,%g)", Describe(state).c_str(), alphaRef));
}

void RecordingGfxDevice::SetRasterState(const DeviceRasterState* state) { Record("SetRasterState(" + Describe(state) + ")"); }
void RecordingGfxDevice::SetDepthState(const DeviceDepthState* state) { Record("SetDepthState(" + Describe(state) + ")"); }

void RecordingGfxDevice::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    Record(FormatString("SetStencilState(%s,%d)", Describe(state).c_str(), stencilRef));
}

void RecordingGfxDevice::SetUserFrontFaceFlip(bool flip) { Record("SetUserFrontFaceFlip(" + Bool(flip) + ")"); }

void RecordingGfxDevice::SetWorldMatrix(const float matrix[16])
{
    Record("SetWorldMatrix(" + Matrix(matrix) + ")");
    CopyMatrix(matrix, m_World);
}

// Setting the view also resets the world matrix to identity. A world matrix must therefore be set
// after the view; one set before it is lost.
void RecordingGfxDevice::SetViewMatrix(const float matrix[16])
{
    Record("SetViewMatrix(" + Matrix(matrix) + ")");
    CopyMatrix(matrix, m_View);
    m_World.SetIdentity();
}

void RecordingGfxDevice::SetProjectionMatrix(const float matrix[16])
{
    Record("SetProjectionMatrix(" + Matrix(matrix) + ")");
    CopyMatrix(matrix, m_Projection);
}

// Multiplies view by world, so a point goes through the world matrix first. The product is worked
// out on each call from the two stored matrices and isn't kept.
void RecordingGfxDevice::GetWorldViewMatrix(float outMatrix[16]) const
{
    Record("GetWorldViewMatrix()");
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += m_View.Get(row, k) * m_World.Get(k, column);
            // Written column by column: the element at row 0, column 3, the x translation, lands
            // at index 12.
            outMatrix[column * 4 + row] = sum;
        }
}

// Returns the device's own storage, not a copy. What it points to changes with the next
// SetWorldMatrix, and with SetViewMatrix, which resets it.
const float* RecordingGfxDevice::GetWorldMatrix() const
{
    Record("GetWorldMatrix()");
    return m_World.GetPtr();
}

const float* RecordingGfxDevice::GetViewMatrix() const
{
    Record("GetViewMatrix()");
    return m_View.GetPtr();
}

const float* RecordingGfxDevice::GetProjectionMatrix() const
{
    Record("GetProjectionMatrix()");
    return m_Projection.GetPtr();
}

// No conversion is made for the device, so the answer is the same matrix that GetProjectionMatrix
// returns. The separate log line still shows which of the two was asked for.
const float* RecordingGfxDevice::GetDeviceProjectionMatrix() const
{
    Record("GetDeviceProjectionMatrix()");
    return m_Projection.GetPtr();
}

void RecordingGfxDevice::SetNormalizationAndFrontFace(NormalizationMode mode, bool backface)
{
    Record(FormatString("SetNormalizationAndFrontFace(%d,%d)", int(mode), int(backface)));
}

void RecordingGfxDevice::SetFixedFunctionLighting(bool on, bool separateSpecular, ColorMaterialMode colorMaterial)
{
    Record(FormatString("SetFixedFunctionLighting(%d,%d,%d)", int(on), int(separateSpecular), int(colorMaterial)));
}

void RecordingGfxDevice::SetMaterialColors(const float ambient[4], const float diffuse[4], const float specular[4],
                                           const float emissive[4], float shininess)
{
    Record(FormatString("SetMaterialColors(%s,%s,%s,%s,%g)", Color(ambient).c_str(), Color(diffuse).c_str(),
                        Color(specular).c_str(), Color(emissive).c_str(), shininess));
}

// Besides being logged, the colour is handed on to the immediate-mode state.
void RecordingGfxDevice::SetColor(const float color[4])
{
    Record("SetColor(" + Color(color) + ")");
    SetImmediateColor(color);
}

void RecordingGfxDevice::SetViewport(int x, int y, int width, int height)
{
    Record(FormatString("SetViewport(%d,%d,%d,%d)", x, y, width, height));
    m_Viewport[0] = x;
    m_Viewport[1] = y;
    m_Viewport[2] = width;
    m_Viewport[3] = height;
}

void RecordingGfxDevice::GetViewport(int outRect[4]) const
{
    Record("GetViewport()");
    // The size comes from the member array. The parameter is really a pointer, and its own size
    // would not cover four ints.
    std::memcpy(outRect, m_Viewport, sizeof(m_Viewport));
}

// Setting a rectangle also turns the scissor on; there is no separate call for that.
void RecordingGfxDevice::SetScissorRect(int x, int y, int width, int height)
{
    Record(FormatString("SetScissorRect(%d,%d,%d,%d)", x, y, width, height));
    m_ScissorEnabled = true;
    m_Scissor[0] = x;
    m_Scissor[1] = y;
    m_Scissor[2] = width;
    m_Scissor[3] = height;
}

// Leaves the rectangle as it was, so GetScissorRect still returns the last one set.
void RecordingGfxDevice::DisableScissor()
{
    Record("DisableScissor()");
    m_ScissorEnabled = false;
}

bool RecordingGfxDevice::IsScissorEnabled() const
{
    Record("IsScissorEnabled()");
    return m_ScissorEnabled;
}

void RecordingGfxDevice::GetScissorRect(int outRect[4]) const
{
    Record("GetScissorRect()");
    std::memcpy(outRect, m_Scissor, sizeof(m_Scissor));
}

// The device owns what it returns: the pointer holds until DeleteTextureCombiners or the end of
// the device, and the caller must not delete it. With refuseCombiners set, the call is logged and
// answered with null, as if the stages could not be handled.
TextureCombiners* RecordingGfxDevice::CreateTextureCombiners(int count, const TextureStage* stages, const Vorlex::PropertySheet* props,
                                                             bool hasVertexColorOrLighting, bool usesAddSpecular)
{
    Record(FormatString("CreateTextureCombiners(%d,%s,%s,%d,%d)", count, Ptr(stages).c_str(), Ptr(props).c_str(),
                        int(hasVertexColorOrLighting), int(usesAddSpecular)));
    if (refuseCombiners)
        return nullptr;
    m_Combiners.emplace_back(new TextureCombiners{count, stages});
    return m_Combiners.back().get();
}

// Sets the caller's pointer to null even if the device doesn't know the object. Logging comes
// first so that the line shows whether a pointer was passed.
void RecordingGfxDevice::DeleteTextureCombiners(TextureCombiners*& combiners)
{
    Record("DeleteTextureCombiners(" + Ptr(combiners) + ")");
    // Each object is in the list once, so at most one entry is erased; the element that moves into
    // its place needs no check.
    for (size_t i = 0; i < m_Combiners.size(); ++i)
        if (m_Combiners[i].get() == combiners)
            m_Combiners.erase(m_Combiners.begin() + i);
    combiners = nullptr;
}

// Logs the number of stages, with -1 for no combiners, which keeps that case apart from a count of
// 0.
void RecordingGfxDevice::SetTextureCombiners(TextureCombiners* combiners, const Vorlex::PropertySheet* props)
{
    Record(FormatString("SetTextureCombiners(%d,%s)", combiners ? combiners->count : -1, Ptr(props).c_str()));
}

void RecordingGfxDevice::SetTexture(int unit, TextureID texture, int dimension)
{
    Record(FormatString("SetTexture(%d,%u,%d)", unit, texture, dimension));
}

void RecordingGfxDevice::SetTextureParams(TextureID texture, int dimension, TextureFilterMode filter, TextureWrapMode wrap,
                                          int anisoLevel, bool hasMipMap)
{
    Record(FormatString("SetTextureParams(%u,%d,%d,%d,%d,%d)", texture, dimension, int(filter), int(wrap), anisoLevel, int(hasMipMap)));
}

void RecordingGfxDevice::SetTextureBias(int unit, float bias)
{
    Record(FormatString("SetTextureBias(%d,%g)", unit, bias));
}

void RecordingGfxDevice::SetTextureTransform(int unit, int dimension, TexGenMode texGen, bool identity, const float matrix[16])
{
    Record(FormatString("SetTextureTransform(%d,%d,%d,%d,%s)", unit, dimension, int(texGen), int(identity), Matrix(matrix).c_str()));
}

void RecordingGfxDevice::SetGpuPrograms(GpuProgram* vertex, GpuProgram* fragment, const Vorlex::PropertySheet* props)
{
    Record(FormatString("SetGpuPrograms(%s,%s,%s)", Ptr(vertex).c_str(), Ptr(fragment).c_str(), Ptr(props).c_str()));
    // One program of either kind is enough to count as active; passing null for both turns the
    // shader off.
    m_ShaderActive = vertex != nullptr || fragment != nullptr;
}

bool RecordingGfxDevice::IsShaderActive() const
{
    Record("IsShaderActive()");
    return m_ShaderActive;
}

void RecordingGfxDevice::OnGpuProgramDeleted(GpuProgram* program) { Record("OnGpuProgramDeleted(" + Ptr(program) + ")"); }
void RecordingGfxDevice::DisableLights(int startLight) { Record(FormatString("DisableLights(%d)", startLight)); }

void RecordingGfxDevice::SetLight(int light, const GfxVertexLight& data)
{
    Record(FormatString("SetLight(%d,%s,%s,%s,%g,%g,%g,%d)", light, Floats(data.position, 4).c_str(),
                        Floats(data.spotDirection, 4).c_str(), Color(data.color).c_str(), data.range,
                        data.quadraticAttenuation, data.spotAngle, data.type));
}

void RecordingGfxDevice::SetAmbient(const float ambient[4]) { Record("SetAmbient(" + Color(ambient) + ")"); }

void RecordingGfxDevice::EnableFog(const GfxFogParams& fog)
{
    Record(FormatString("EnableFog(%d,%s,%g,%g,%g)", fog.fogMode, Color(fog.color).c_str(), fog.start, fog.end, fog.density));
}

void RecordingGfxDevice::DisableFog() { Record("DisableFog()"); }

// The caller holds the buffer and gives it back through DeleteVBO. It must not outlive the device,
// since its methods write to the device's log.
VBO* RecordingGfxDevice::CreateVBO()
{
    Record("CreateVBO()");
    return new RecordingVBO(*this);
}

void RecordingGfxDevice::DeleteVBO(VBO* vbo)
{
    Record("DeleteVBO(" + Ptr(vbo) + ")");
    delete vbo;
}

// Returns the same object each time, so chunks from different callers share one scratch memory.
DynamicVBO& RecordingGfxDevice::GetDynamicVBO()
{
    Record("GetDynamicVBO()");
    return m_DynamicVBO;
}

// Allocates the record behind a surface handle and adds its size to the render texture total.
// DestroyRenderSurface subtracts the size its caller passes, so that must be the size given out at
// creation for the total to come back to where it was.
RenderSurfaceHandle RecordingGfxDevice::MakeSurface(TextureID textureID, int width, int height, int format, bool isColor, int bytes)
{
    RecordingRenderSurface* surface = new RecordingRenderSurface();
    surface->textureID = textureID;
    surface->width = width;
    surface->height = height;
    surface->format = format;
    surface->isColor = isColor;
    frameStats.renderTextureBytes += bytes;
    return surface;
}

RenderSurfaceHandle RecordingGfxDevice::CreateRenderColorSurface(TextureID textureID, int width, int height, int format,
                                                                 bool isPowerOfTwo, bool isCube, bool mipMaps, int& outBytes)
{
    Record(FormatString("CreateRenderColorSurface(%u,%d,%d,%d,%d,%d,%d)", textureID, width, height, format,
                        int(isPowerOfTwo), int(isCube), int(mipMaps)));
    // Counts four bytes a pixel whatever the format, with nothing added for cube faces or mip
    // levels: 256 x 128 gives 131072.
    outBytes = width * height * 4;
    return MakeSurface(textureID, width, height, format, true, outBytes);
}

RenderSurfaceHandle RecordingGfxDevice::CreateRenderDepthSurface(TextureID textureID, int width, int height, int depthFormat,
                                                                 bool isPowerOfTwo, bool shadowMap, int& outBytes)
{
    Record(FormatString("CreateRenderDepthSurface(%u,%d,%d,%d,%d,%d)", textureID, width, height, depthFormat,
                        int(isPowerOfTwo), int(shadowMap)));
    // No depth format takes no memory, the 16-bit one takes two bytes a pixel and the others four:
    // 64 x 64 gives 0, 8192 or 16384. A surface is made even when the size is 0.
    outBytes = depthFormat == kDepthFormatNone ? 0 : width * height * (depthFormat == kDepthFormat16 ? 2 : 4);
    return MakeSurface(textureID, width, height, depthFormat, false, outBytes);
}

// Logs the surface while it can still be read, then drops it from the active targets before
// deleting it, so that the getters don't return a freed handle. The caller's handle becomes null.
void RecordingGfxDevice::DestroyRenderSurface(RenderSurfaceHandle& surface, int bytes)
{
    Record(FormatString("DestroyRenderSurface(%s,%d)", Surface(surface).c_str(), bytes));
    if (surface == m_ActiveColor)
        m_ActiveColor = nullptr;
    if (surface == m_ActiveDepth)
        m_ActiveDepth = nullptr;
    // The cast names the type that MakeSurface allocated, which delete needs in order to destroy
    // it properly.
    delete static_cast<RecordingRenderSurface*>(surface);
    surface = nullptr;
    frameStats.renderTextureBytes -= bytes;
    // Adds its own line, so a destroyed surface leaves two entries in the log.
    InvalidateState();
}

// The result tells whether the targets changed. Setting the pair that is already active is logged,
// but returns false and leaves the change counter alone. Both targets start as null, so a first
// call with two nulls changes nothing either.
bool RecordingGfxDevice::SetRenderTargets(RenderSurfaceHandle color, RenderSurfaceHandle depth, int face)
{
    Record(FormatString("SetRenderTargets(%s,%s,%d)", Surface(color).c_str(), Surface(depth).c_str(), face));
    if (color == m_ActiveColor && depth == m_ActiveDepth)
        return false;
    m_ActiveColor = color;
    m_ActiveDepth = depth;
    frameStats.stateChanges[kGfxStatRenderTargetChanges]++;
    return true;
}

// Logs the flags and leaves the switch of targets to the base, so whatever the base calls on this
// device is logged after this line.
void RecordingGfxDevice::SetRenderTargetsWithFlags(RenderSurfaceHandle color, RenderSurfaceHandle depth, int face, uint32_t flags)
{
    Record(FormatString("SetRenderTargetsWithFlags(%s,%s,%d,%u)", Surface(color).c_str(), Surface(depth).c_str(), face, flags));
    GfxDevice::SetRenderTargetsWithFlags(color, depth, face, flags);
}

RenderSurfaceHandle RecordingGfxDevice::GetActiveColorSurface() const
{
    Record("GetActiveColorSurface()");
    return m_ActiveColor;
}

RenderSurfaceHandle RecordingGfxDevice::GetActiveDepthSurface() const
{
    Record("GetActiveDepthSurface()");
    return m_ActiveDepth;
}

bool RecordingGfxDevice::IsRenderTextureSizeSupported(int width, int height, int format, int depthFormat) const
{
    Record(FormatString("IsRenderTextureSizeSupported(%d,%d,%d,%d)", width, height, format, depthFormat));
    return GfxDevice::IsRenderTextureSizeSupported(width, height, format, depthFormat);
}

void RecordingGfxDevice::SetRenderSurfaceFlags(RenderSurfaceHandle surface, uint32_t flags)
{
    Record(FormatString("SetRenderSurfaceFlags(%s,%u)", Surface(surface).c_str(), flags));
}

uint32_t RecordingGfxDevice::GetRenderSurfaceFlags(RenderSurfaceHandle surface) const
{
    Record("GetRenderSurfaceFlags(" + Surface(surface) + ")");
    return GfxDevice::GetRenderSurfaceFlags(surface);
}

// The ID is taken before logging because the line shows it, as in "AllocateTextureID()=7".
// CallNames still gives the plain name, since it cuts at the parenthesis.
TextureID RecordingGfxDevice::AllocateTextureID()
{
    const TextureID id = GfxDevice::AllocateTextureID();
    // Textures loaded on the loading thread take IDs too; the call log is the
    // main thread's and is not shared with it.
    if (IsMainThread())
        Record(FormatString("AllocateTextureID()=%u", id));
    return id;
}

void RecordingGfxDevice::UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int width, int height, int format,
                                         int mipCount, uint8_t uploadFlags, int skipMipLevels, int lightmapFormat)
{
    Record(FormatString("UploadTexture2D(%u,%d,%s,%d,%d,%d,%d,%d,%d,%d)", texture, dimension, Ptr(data).c_str(), width, height,
                        format, mipCount, int(uploadFlags), skipMipLevels, lightmapFormat));
    // Only the ID is remembered, which is what IsTextureValid looks up; the pixels are neither
    // read nor kept. Uploading again to the same ID changes nothing in the set.
    m_LiveTextures.insert(texture);
}

// Doesn't mark the texture as live; only the full 2D, cube and 3D uploads do that.
void RecordingGfxDevice::UploadTextureSubData2D(TextureID texture, const uint8_t* data, int mipLevel, int x, int y,
                                                int width, int height, int format)
{
    Record(FormatString("UploadTextureSubData2D(%u,%s,%d,%d,%d,%d,%d,%d)", texture, Ptr(data).c_str(), mipLevel, x, y,
                        width, height, format));
}

void RecordingGfxDevice::UploadTextureCube(TextureID texture, const uint8_t* data, int faceDataSize, int size, int format,
                                           int mipCount, uint8_t uploadFlags)
{
    Record(FormatString("UploadTextureCube(%u,%s,%d,%d,%d,%d,%d)", texture, Ptr(data).c_str(), faceDataSize, size, format,
                        mipCount, int(uploadFlags)));
    m_LiveTextures.insert(texture);
}

void RecordingGfxDevice::UploadTexture3D(TextureID texture, const uint8_t* data, int width, int height, int depth, int format,
                                         int mipCount, uint8_t uploadFlags)
{
    Record(FormatString("UploadTexture3D(%u,%s,%d,%d,%d,%d,%d,%d)", texture, Ptr(data).c_str(), width, height, depth, format,
                        mipCount, int(uploadFlags)));
    m_LiveTextures.insert(texture);
}

// An ID counts as valid from its first full upload until DeleteTexture. One that was only
// allocated is not valid yet.
bool RecordingGfxDevice::IsTextureValid(TextureID texture) const
{
    Record(FormatString("IsTextureValid(%u)", texture));
    return m_LiveTextures.count(texture) != 0;
}

void RecordingGfxDevice::DeleteTexture(TextureID texture)
{
    Record(FormatString("DeleteTexture(%u)", texture));
    // Erasing an ID that isn't in the set does nothing, so a second delete only adds a log line.
    m_LiveTextures.erase(texture);
}

void RecordingGfxDevice::BeginFrame() { Record("BeginFrame()"); }
void RecordingGfxDevice::EndFrame() { Record("EndFrame()"); }

// Follows the kind given to the constructor: OpenGL ES 2.0 answers true and the other kinds false.
bool RecordingGfxDevice::IsProgrammableDevice() const
{
    Record("IsProgrammableDevice()");
    return renderer == kGfxRendererOpenGLES20;
}

void RecordingGfxDevice::ReportFrameStats() { Record("ReportFrameStats()"); }

bool RecordingGfxDevice::IsValidState() const
{
    Record("IsValidState()");
    return true;
}

void RecordingGfxDevice::FinishRendering() { Record("FinishRendering()"); }

// Logged here and then passed to the base, as are the other immediate calls up to ImmediateBegin.
// ImmediateEnd reads the result from m_Immediate.
void RecordingGfxDevice::ImmediateVertex(float x, float y, float z)
{
    Record(FormatString("ImmediateVertex(%g,%g,%g)", x, y, z));
    GfxDevice::ImmediateVertex(x, y, z);
}

void RecordingGfxDevice::ImmediateNormal(float x, float y, float z)
{
    Record(FormatString("ImmediateNormal(%g,%g,%g)", x, y, z));
    GfxDevice::ImmediateNormal(x, y, z);
}

void RecordingGfxDevice::ImmediateColor(float r, float g, float b, float a)
{
    Record(FormatString("ImmediateColor(%g,%g,%g,%g)", r, g, b, a));
    GfxDevice::ImmediateColor(r, g, b, a);
}

void RecordingGfxDevice::ImmediateTexCoordAll(float x, float y, float z)
{
    Record(FormatString("ImmediateTexCoordAll(%g,%g,%g)", x, y, z));
    GfxDevice::ImmediateTexCoordAll(x, y, z);
}

void RecordingGfxDevice::ImmediateTexCoord(int unit, float x, float y, float z)
{
    Record(FormatString("ImmediateTexCoord(%d,%g,%g,%g)", unit, x, y, z));
    GfxDevice::ImmediateTexCoord(unit, x, y, z);
}

void RecordingGfxDevice::ImmediateBegin(ImmediateMode mode)
{
    Record(FormatString("ImmediateBegin(%d)", int(mode)));
    GfxDevice::ImmediateBegin(mode);
}

// Takes the place of the draw: the base is not called. The batch is stored with its mode and
// vertices, and the vertex list is then emptied, so both the log line and the copy must come
// before the clear.
void RecordingGfxDevice::ImmediateEnd()
{
    Record(FormatString("ImmediateEnd(%d,%d)", int(m_Immediate.mode), int(m_Immediate.vertices.size())));
    m_ImmediateDraws.push_back(RecordedImmediateDraw{m_Immediate.mode, m_Immediate.vertices});
    m_Immediate.vertices.clear();
}

// Reports success and gives all-zero pixels at four bytes each: a 2 x 3 area clears 24 bytes.
bool RecordingGfxDevice::ReadbackPixels(int x, int y, int width, int height, uint8_t* dest)
{
    Record(FormatString("ReadbackPixels(%d,%d,%d,%d,%s)", x, y, width, height, Ptr(dest).c_str()));
    // A negative width would turn into a huge size once converted, so empty and negative areas,
    // like a null destination, write nothing. The result is true all the same.
    if (dest && width > 0 && height > 0)
        std::memset(dest, 0, size_t(width) * height * 4);
    return true;
}

// Reports failure and leaves the image alone, so callers take their path for a device that can't
// do this.
bool RecordingGfxDevice::ReadbackImage(ImageReference&, int x, int y, int width, int height, int destX, int destY)
{
    Record(FormatString("ReadbackImage(%d,%d,%d,%d,%d,%d)", x, y, width, height, destX, destY));
    return false;
}

void RecordingGfxDevice::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y,
                                               int width, int height)
{
    Record(FormatString("GrabIntoRenderTexture(%s,%s,%d,%d,%d,%d)", Surface(color).c_str(), Surface(depth).c_str(),
                        x, y, width, height));
}

void RecordingGfxDevice::BeforeDrawCall(bool immediateMode) { Record("BeforeDrawCall(" + Bool(immediateMode) + ")"); }

// The unit is logged but doesn't affect the answer: a single flag serves every unit and
// AnyTexGenFromPosition too. The two queries about normals share texGenFromNormal in the same way.
bool RecordingGfxDevice::IsTexGenFromPosition(int unit) const
{
    Record(FormatString("IsTexGenFromPosition(%d)", unit));
    return texGenFromPosition;
}

bool RecordingGfxDevice::IsTexGenFromNormal(int unit) const
{
    Record(FormatString("IsTexGenFromNormal(%d)", unit));
    return texGenFromNormal;
}

bool RecordingGfxDevice::AnyTexGenFromPosition() const
{
    Record("AnyTexGenFromPosition()");
    return texGenFromPosition;
}

bool RecordingGfxDevice::AnyTexGenFromNormal() const
{
    Record("AnyTexGenFromNormal()");
    return texGenFromNormal;
}

// Buffers are recreated before the state is invalidated, so the InvalidateState line comes after
// anything the buffers log.
void RecordingGfxDevice::ReloadResources()
{
    Record("ReloadResources()");
    RecreateAllVBOs();
    InvalidateState();
}

// The format is the base's choice; only the question is recorded.
int RecordingGfxDevice::GetDefaultRenderTextureFormat() const
{
    Record("GetDefaultRenderTextureFormat()");
    return GfxDevice::GetDefaultRenderTextureFormat();
}
