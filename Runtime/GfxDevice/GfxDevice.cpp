/*
 * Supplies the parts of the rendering interface that need no particular graphics API, and keeps
 * the process-wide device pointer. State objects come from caches inside the device, so they live
 * as long as it does. Immediate drawing starts with ImmediateBegin, which empties the vertex list;
 * the attribute setters then change a current vertex, ImmediateVertex appends a copy of it, and
 * the concrete device's ImmediateEnd draws the list. SetGfxDevice swaps the global pointer between
 * the leaving and the arrived callbacks.
 */
#include "Runtime/GfxDevice/GfxDevice.h"

#include "Runtime/Math/Color.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
GfxDevice* gGfxDevice = nullptr;
bool gVertexLitLoopActive = false;

uint32_t PackImmediateColor(float r, float g, float b, float a)
{
    const ColorRGBA32 c = ColorRGBAfToRGBA32(ColorRGBAf(r, g, b, a));
    // Shifting keeps red in the lowest byte whatever the machine's byte order; channels 255, 0, 0,
    // 255 give 0xFF0000FF.
    return uint32_t(c.r) | (uint32_t(c.g) << 8) | (uint32_t(c.b) << 16) | (uint32_t(c.a) << 24);
}
} // namespace

ImmediateModeData::ImmediateModeData()
    : mode(kImmediateTriangles)
{
    current.vertex = Vector3f(0, 0, 0);
    current.normal = Vector3f(0, 0, 0);
    current.color = 0xFFFFFFFF;
    for (Vector2f& uv : current.texCoords)
        uv = Vector2f(0, 0);
    // 252 divides by both 3 and 4, so ImmediateVertex draws a full list before adding a 253rd
    // vertex and this one allocation is enough.
    vertices.reserve(kMaxImmediateVerticesPerDraw);
}

void FillQuadIndices(uint16_t* out, int quadCount)
{
    for (int q = 0; q < quadCount; ++q)
    {
        // Quad 1 starts at v = 4 and gives 5, 6, 4, 6, 7, 4. The caller provides room for six
        // indices a quad, and 16-bit indices reach at most 16384 quads (last vertex 65535).
        const uint16_t v = static_cast<uint16_t>(q * 4);
        *out++ = v + 1;
        *out++ = v + 2;
        *out++ = v;
        *out++ = v + 2;
        *out++ = v + 3;
        *out++ = v;
    }
}

GfxDevice::GfxDevice()
    : renderer(static_cast<GfxDeviceRenderer>(0))  // the concrete device sets it
    , usesOpenGLConventions(true)
    , usesHalfTexelOffset(false)
    , maxBufferedFrames(-1)
    , m_TextureIDCounter(0)
{
    // The table pointers refer into this same object, which stays valid because a device cannot be
    // copied. They must be set here so that they can be read before a programmable device points
    // them elsewhere.
    for (const BuiltinMatrixParamTable*& table : builtinMatrixTable.inUse)
        table = &builtinMatrixTable.defaults;
    ResetFrameStats(frameStats);
}

GfxDevice::~GfxDevice()
{
}

DeviceBlendState* GfxDevice::CreateBlendState(const GfxBlendState& state)
{
    return m_CachedBlendStates.FindOrCreate(state);
}

DeviceDepthState* GfxDevice::CreateDepthState(const GfxDepthState& state)
{
    return m_CachedDepthStates.FindOrCreate(state);
}

DeviceStencilState* GfxDevice::CreateStencilState(const GfxStencilState& state)
{
    return m_CachedStencilStates.FindOrCreate(state);
}

DeviceRasterState* GfxDevice::CreateRasterState(const GfxRasterState& state)
{
    return m_CachedRasterStates.FindOrCreate(state);
}

void GfxDevice::SetRenderTargetsWithFlags(RenderSurfaceHandle color, RenderSurfaceHandle depth, int face, uint32_t)
{
    SetRenderTargets(color, depth, face);
}

bool GfxDevice::IsRenderTextureSizeSupported(int width, int height, int, int) const
{
    return width <= gGraphicsCaps.maxRenderTextureSize && height <= gGraphicsCaps.maxRenderTextureSize;
}

void GfxDevice::SetRenderSurfaceFlags(RenderSurfaceHandle, uint32_t)
{
}

uint32_t GfxDevice::GetRenderSurfaceFlags(RenderSurfaceHandle) const
{
    return 0;
}

// fetch_add returns the old count, so adding 1 makes the first ID 1 and leaves 0 unused. The
// counter belongs to the device, so a new device starts again from 1.
TextureID GfxDevice::AllocateTextureID()
{
    // Textures are constructed on the loading thread too.
    return static_cast<TextureID>(m_TextureIDCounter.fetch_add(1, std::memory_order_seq_cst) + 1);
}

void GfxDevice::ImmediateVertex(float x, float y, float z)
{
    // Draw what is buffered once it is a whole number of primitives and the
    // piece is full, so long sequences never outgrow the client buffer.
    const size_t count = m_Immediate.vertices.size();
    const size_t primitiveSize = m_Immediate.mode == kImmediateTriangles ? 3 : 4;
    // The test runs before the new vertex is added: the 253rd vertex draws the first 252 and opens
    // a new piece, while a sequence of exactly 252 waits for the caller's own ImmediateEnd.
    if (count > kMaxImmediateVerticesPerDraw - 1 && count % primitiveSize == 0)
    {
        const ImmediateMode mode = m_Immediate.mode;
        ImmediateEnd();
        ImmediateBegin(mode);
    }
    // Normal, colour and texture coordinates survive the split above, because ImmediateBegin
    // leaves the current vertex alone.
    m_Immediate.current.vertex = Vector3f(x, y, z);
    m_Immediate.vertices.push_back(m_Immediate.current);
}

void GfxDevice::ImmediateNormal(float x, float y, float z)
{
    m_Immediate.current.normal = Vector3f(x, y, z);
}

void GfxDevice::ImmediateColor(float r, float g, float b, float a)
{
    m_Immediate.current.color = PackImmediateColor(r, g, b, a);
}

void GfxDevice::SetImmediateColor(const float color[4])
{
    m_Immediate.current.color = PackImmediateColor(color[0], color[1], color[2], color[3]);
}

void GfxDevice::ImmediateTexCoordAll(float x, float y, float)
{
    for (Vector2f& uv : m_Immediate.current.texCoords)
        uv = Vector2f(x, y);
}

void GfxDevice::ImmediateTexCoord(int unit, float x, float y, float)
{
    // A negative unit would write outside the record as surely as one above 7.
    if (unit < 0 || unit >= kMaxSupportedTextureCoords)
    {
        ErrorString("Invalid unit for texcoord");
        return;
    }
    m_Immediate.current.texCoords[unit] = Vector2f(x, y);
}

// Vertices not yet drawn are dropped, but the current normal, colour and texture coordinates carry
// over from the previous sequence.
void GfxDevice::ImmediateBegin(ImmediateMode mode)
{
    m_Immediate.mode = mode;
    m_Immediate.vertices.clear();
}

int GfxDevice::GetDefaultRenderTextureFormat() const
{
    return kRTFormatARGB32;
}

// Needs a device to be set; code that may run without one uses GetGfxDevicePtr and tests for null.
GfxDevice& GetGfxDevice()
{
    return *gGfxDevice;
}

GfxDevice* GetGfxDevicePtr()
{
    return gGfxDevice;
}

void SetGfxDevice(GfxDevice* device)
{
    // Setting the same device again must not run the leaving callbacks, since they drop objects
    // that are still in use.
    if (device == gGfxDevice)
        return;
    if (gGfxDevice != nullptr)
        NotifyGfxDeviceLeaving();
    gGfxDevice = device;
    if (device != nullptr)
        NotifyGfxDeviceArrived();
}

void GetGPUProjectionMatrix(const float matrix[16], bool, float outMatrix[16])
{
    for (int i = 0; i < 16; ++i)
        outMatrix[i] = matrix[i];
    // For a point on the near plane z = -w, so the new z is 0.5 * (-w + w) = 0; on the far plane z
    // = w stays w, which is depth 1. Each entry is read before it is written, so outMatrix may be
    // the same array as matrix.
    if (gGfxDevice == nullptr || gGfxDevice->usesOpenGLConventions)
        return;
    // Row 2 becomes the average of rows 2 and 3: clip depth -1..1 -> 0..1.
    for (int column = 0; column < 4; ++column)
        outMatrix[column * 4 + 2] = 0.5f * (matrix[column * 4 + 2] + matrix[column * 4 + 3]);
}

bool IsVertexLitLoopActive()
{
    return gVertexLitLoopActive;
}

void SetVertexLitLoopActive(bool active)
{
    gVertexLitLoopActive = active;
}

DepthBufferFormat DepthBitsToFormat(int bits)
{
    if (bits <= 0)
        return kDepthFormatNone;
    if (bits <= 16)
        return kDepthFormat16;
    return kDepthFormat24;
}

namespace
{
GfxResourceReloadHooks gResourceReloadHooks = {};
}

GfxResourceReloadHooks SetGfxResourceReloadHooks(const GfxResourceReloadHooks& hooks)
{
    GfxResourceReloadHooks previous = gResourceReloadHooks;
    gResourceReloadHooks = hooks;
    return previous;
}

void ReloadResourcesOfKinds(uint32_t flags)
{
    // Each bit is tested on its own: flags of 5 reload textures, skip shaders, then release render
    // textures.
    if ((flags & kGfxReloadTextures) != 0 && gResourceReloadHooks.reloadTextures != nullptr)
        gResourceReloadHooks.reloadTextures();
    if ((flags & kGfxReloadShaders) != 0 && gResourceReloadHooks.reloadShaders != nullptr)
        gResourceReloadHooks.reloadShaders();
    if ((flags & kGfxReloadRenderTextures) != 0 && gResourceReloadHooks.releaseRenderTextures != nullptr)
        gResourceReloadHooks.releaseRenderTextures();
}
