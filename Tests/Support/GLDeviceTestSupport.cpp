/*
 * Gives device tests an offscreen surface, a known starting state, and helpers that draw quads and
 * read pixels back. A GLTestSurface has to exist first, because drawing and reading act on the
 * current context and framebuffer. ResetToPlainState then prepares the device, DrawDynamicQuads
 * sends vertices from Quad through the dynamic buffer, and PixelNear compares what Pixel returns.
 * While a TestStageHooks lives, the stage pointers given to the device must really point at
 * TestTextureStage records, since both hook functions cast them back.
 */
#include "Tests/Support/GLDeviceTestSupport.h"

#include <cstdlib>
#include <cstring>

#include "Platform/GL/GLDrawableLayer.h"
#include "Platform/GL/GLFunctions.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/VertexData.h"
#include "Runtime/Math/Matrix4x4.h"

// Each early return leaves m_Available false, so a test has to ask Available() before drawing. The
// framebuffer entry points are pointers to members of gGL, resolved at each call, so a table
// installed later is used too.
GLTestSurface::GLTestSurface(int api, int width, int height)
    : m_Context(GLContext::Create(api))
    , m_Calls(api == kGLContextAPIOpenGLES1 ? kOESFramebufferCalls : kCoreFramebufferCalls)
    , m_Width(width)
    , m_Height(height)
{
    if (!m_Context || !GLContext::SetCurrent(m_Context.get()))
        return;
    GLDrawableLayer layer(static_cast<float>(width), static_cast<float>(height), 1.0f);
    layer.SetDrawableProperties(false, kGLDrawableColorFormatRGBA8);
    (gGL.*m_Calls.genFramebuffers)(1, &m_Framebuffer);
    (gGL.*m_Calls.bindFramebuffer)(GL_FRAMEBUFFER, m_Framebuffer);
    (gGL.*m_Calls.genRenderbuffers)(1, &m_Color);
    (gGL.*m_Calls.bindRenderbuffer)(GL_RENDERBUFFER, m_Color);
    // The storage goes to the renderbuffer bound at this moment, so m_Color has to be bound before
    // this call.
    if (!m_Context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, &layer))
        return;
    (gGL.*m_Calls.framebufferRenderbuffer)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_Color);
    (gGL.*m_Calls.genRenderbuffers)(1, &m_Depth);
    (gGL.*m_Calls.bindRenderbuffer)(GL_RENDERBUFFER, m_Depth);
    (gGL.*m_Calls.renderbufferStorage)(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
    (gGL.*m_Calls.framebufferRenderbuffer)(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_Depth);
    (gGL.*m_Calls.bindRenderbuffer)(GL_RENDERBUFFER, m_Color);
    gGL.glViewport(0, 0, width, height);
    // Set last, so it is true only when every step before it worked and GL accepts both
    // attachments together.
    m_Available = (gGL.*m_Calls.checkFramebufferStatus)(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

GLTestSurface::~GLTestSurface()
{
    // A surface that stopped half way still has names of 0, which GL ignores when deleting. The
    // deletes come before the context is unset because they act on the current one.
    if (!m_Context)
        return;
    (gGL.*m_Calls.deleteRenderbuffers)(1, &m_Color);
    (gGL.*m_Calls.deleteRenderbuffers)(1, &m_Depth);
    (gGL.*m_Calls.deleteFramebuffers)(1, &m_Framebuffer);
    GLContext::SetCurrent(nullptr);
}

std::vector<uint8_t> GLTestSurface::ReadPixels() const
{
    std::vector<uint8_t> pixels(static_cast<size_t>(m_Width) * m_Height * 4);
    // Makes rows follow each other without padding, as the vector's size assumes. With an
    // alignment of 8, a surface 5 pixels wide would have its 20-byte rows padded to 24.
    gGL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gGL.glReadPixels(0, 0, m_Width, m_Height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

RGBA GLTestSurface::Pixel(int x, int y) const
{
    // If the read fails, the zeros remain and the pixel looks like transparent black.
    uint8_t p[4] = {0, 0, 0, 0};
    gGL.glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2], p[3]};
}

::testing::AssertionResult PixelNear(RGBA got, RGBA expected, int tolerance)
{
    // Each channel is judged alone and the limit is inclusive: with tolerance 2, 130 matches 128
    // but 131 does not.
    if (std::abs(got.r - expected.r) <= tolerance && std::abs(got.g - expected.g) <= tolerance &&
        std::abs(got.b - expected.b) <= tolerance && std::abs(got.a - expected.a) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << got.r << ", " << got.g << ", " << got.b << ", " << got.a
                                         << "), expected (" << expected.r << ", " << expected.g << ", " << expected.b
                                         << ", " << expected.a << ")";
}

namespace
{
void ApplyTestStage(GfxDevice& device, const TextureStage* stages, int stage, const Vorlex::PropertySheet*, int unit,
                    GfxTextureStageBinding& out)
{
    // The cast must come before the indexing, because the step between stages is the size of a
    // TestTextureStage.
    const TestTextureStage& s = reinterpret_cast<const TestTextureStage*>(stages)[stage];
    device.SetTexture(unit, s.texture, s.dimension);
    // A null matrix is reported as the identity, so the device gets the flag and the pointer in
    // agreement.
    device.SetTextureTransform(unit, s.dimension, s.texGen, s.matrix == nullptr, s.matrix);
    out.colorCombiner = s.colorCombiner;
    out.alphaCombiner = s.alphaCombiner;
    for (int i = 0; i < 4; ++i)
        out.constantColor[i] = s.constantColor[i];
    out.hasConstantColor = true;
}

// Answers from the same record as ApplyTestStage but binds nothing, so a stage can be described
// without changing the device.
void DescribeTestStage(const TextureStage* stages, int stage, const Vorlex::PropertySheet*, uint32_t* colorCombiner,
                       int* dimension)
{
    const TestTextureStage& s = reinterpret_cast<const TestTextureStage*>(stages)[stage];
    *colorCombiner = s.colorCombiner;
    *dimension = s.dimension;
}
} // namespace

TestStageHooks::TestStageHooks()
{
    GfxShaderLibraryHooks hooks = {};
    hooks.applyTextureStage = &ApplyTestStage;
    hooks.describeTextureStage = &DescribeTestStage;
    // The call returns the hooks it replaces. The destructor puts them back, so nested instances
    // must end in reverse order.
    m_Previous = SetGfxShaderLibraryHooks(hooks);
}

TestStageHooks::~TestStageHooks()
{
    SetGfxShaderLibraryHooks(m_Previous);
}

uint32_t CombinerWord(int operation, int source0, int operand0, int source1, int operand1, int scale)
{
    // No argument is masked, so each must fit its own field or its high bits spill into other bits
    // of the word.
    return (uint32_t(scale) << kCombinerScaleShift) | (uint32_t(operand0) << kCombinerArg0OperandShift) |
        (uint32_t(source0) << kCombinerArg0SourceShift) | (uint32_t(operation) << kCombinerOperationShift) |
        (uint32_t(operand1) << kCombinerArg1OperandShift) | (uint32_t(source1) << kCombinerArg1SourceShift);
}

ChannelAssigns DirectChannels(uint32_t channelMask)
{
    ChannelAssigns channels;
    // Position is bound whatever the mask says; the other channels need their bit.
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    if (channelMask & kChannelMaskNormal)
        channels.Bind(kShaderChannelNormal, kVertexCompNormal);
    if (channelMask & kChannelMaskColor)
        channels.Bind(kShaderChannelColor, kVertexCompColor);
    if (channelMask & kChannelMaskTexCoord0)
        channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
    if (channelMask & kChannelMaskTexCoord1)
        channels.Bind(kShaderChannelTexCoord1, kVertexCompTexCoord0 + 1);
    return channels;
}

void SetIdentityTransforms(GfxDevice& device)
{
    device.SetProjectionMatrix(IdentityMatrix4x4.GetPtr());
    device.SetViewMatrix(IdentityMatrix4x4.GetPtr());
}

void ResetToPlainState(GfxDevice& device, int width, int height)
{
    device.InvalidateState();
    device.SetViewport(0, 0, width, height);
    SetIdentityTransforms(device);
    GfxDepthState depth;
    depth.depthWrite = false;
    // Every fragment passes whatever the depth buffer holds, so later quads cover earlier ones
    // regardless of z.
    depth.depthFunc = kFuncAlways;
    device.SetDepthState(device.CreateDepthState(depth));
    device.SetBlendState(device.CreateBlendState(GfxBlendState()), 0.0f);
    device.SetRasterState(device.CreateRasterState(GfxRasterState()));
    device.SetFixedFunctionLighting(false, false, kColorMatDisabled);
    device.DisableFog();
    device.DisableLights(0);
    // Serves as both ambient and clear colour. Alpha is 0 as well, so a pixel nothing drew on
    // reads (0, 0, 0, 0).
    const float none[4] = {0, 0, 0, 0};
    device.SetAmbient(none);
    device.Clear(kGfxClearColor | kGfxClearDepth, none, 1.0f, 0);
}

// Rounds to nearest by adding a half before truncating: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives
// 255. The value must lie in 0..1, as the conversion of a float that does not fit the byte is
// undefined.
uint8_t ToByte(float value)
{
    return static_cast<uint8_t>(value * 255.0f + 0.5f);
}

// Rounds like ToByte but keeps an int, the type of RGBA's channels, so 2.0 gives 510 instead of
// having to fit a byte.
int ToInt(float value)
{
    return static_cast<int>(value * 255.0f + 0.5f);
}

// A quad over the rectangle at depth z, in perimeter order as the quad
// index list expects.
std::vector<QuadVertex> Quad(float x0, float y0, float x1, float y1, float z, const float color[4])
{
    const uint8_t c[4] = {ToByte(color[0]), ToByte(color[1]), ToByte(color[2]), ToByte(color[3])};
    // With x0 < x1 and y0 < y1 the corners run counter-clockwise from (x0, y0), and the texture
    // coordinates grow along with x and y.
    std::vector<QuadVertex> quad = {
        {x0, y0, z, 0, 0, 1, {c[0], c[1], c[2], c[3]}, 0, 0},
        {x1, y0, z, 0, 0, 1, {c[0], c[1], c[2], c[3]}, 1, 0},
        {x1, y1, z, 0, 0, 1, {c[0], c[1], c[2], c[3]}, 1, 1},
        {x0, y1, z, 0, 0, 1, {c[0], c[1], c[2], c[3]}, 0, 1},
    };
    return quad;
}

// Writes the present channels interleaved, in channel order.
void WriteVertices(const std::vector<QuadVertex>& vertices, uint32_t mask, uint8_t* out)
{
    // With all four channels a vertex takes 12 + 12 + 4 + 8 = 36 bytes, and out must have room for
    // that many per vertex. Position is written whatever the mask says, and bits other than those
    // tested here add nothing.
    for (const QuadVertex& v : vertices)
    {
        std::memcpy(out, &v.x, 12);
        out += 12;
        if (mask & kChannelMaskNormal)
        {
            std::memcpy(out, &v.nx, 12);
            out += 12;
        }
        if (mask & kChannelMaskColor)
        {
            std::memcpy(out, v.color, 4);
            out += 4;
        }
        if (mask & kChannelMaskTexCoord0)
        {
            std::memcpy(out, &v.u, 8);
            out += 8;
        }
    }
}

// The chunk is obtained, filled, released with the count really written, and only then drawn. The
// mask decides the layout in both GetChunk and WriteVertices, so both must get the same one.
void DrawDynamicQuads(GfxDevice& device, const std::vector<QuadVertex>& vertices, uint32_t mask,
                      const ChannelAssigns& channels)
{
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* out = nullptr;
    uint16_t* indices = nullptr;
    if (!vbo.GetChunk(mask, static_cast<int>(vertices.size()), 0, kDrawQuads, &out, &indices))
    {
        // ADD_FAILURE does not leave the function, so the return keeps the code below from writing
        // through a null pointer.
        ADD_FAILURE() << "no chunk";
        return;
    }
    WriteVertices(vertices, mask, static_cast<uint8_t*>(out));
    vbo.ReleaseChunk(static_cast<int>(vertices.size()), 0);
    // Four vertices make two triangles, so the count is half the vertices: 8 vertices, two quads,
    // give 4.
    vbo.DrawChunk(&channels, static_cast<int>(vertices.size() / 2));
}

