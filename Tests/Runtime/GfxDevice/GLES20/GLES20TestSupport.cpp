#include "Tests/Runtime/GfxDevice/GLES20/GLES20TestSupport.h"

#include <cstdlib>

#include "Platform/GL/GLDrawableLayer.h"
#include "Platform/GL/GLFunctions.h"
#include "Runtime/GfxDevice/GLES20/ShaderGeneratorGLES20.h"
#include "Runtime/GfxDevice/VertexData.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Tests/Support/LogCapture.h"

GLES20Surface::GLES20Surface(int width, int height)
    : m_Context(GLContext::Create(kGLContextAPIOpenGLES2))
    , m_Width(width)
    , m_Height(height)
{
    if (!m_Context || !GLContext::SetCurrent(m_Context.get()))
        return;
    GLDrawableLayer layer(static_cast<float>(width), static_cast<float>(height), 1.0f);
    layer.SetDrawableProperties(false, kGLDrawableColorFormatRGBA8);
    gGL.glGenFramebuffers(1, &m_Framebuffer);
    gGL.glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
    gGL.glGenRenderbuffers(1, &m_Color);
    gGL.glBindRenderbuffer(GL_RENDERBUFFER, m_Color);
    if (!m_Context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, &layer))
        return;
    gGL.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_Color);
    gGL.glGenRenderbuffers(1, &m_Depth);
    gGL.glBindRenderbuffer(GL_RENDERBUFFER, m_Depth);
    gGL.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
    gGL.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_Depth);
    gGL.glBindRenderbuffer(GL_RENDERBUFFER, m_Color);
    gGL.glViewport(0, 0, width, height);
    m_Available = gGL.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

GLES20Surface::~GLES20Surface()
{
    if (!m_Context)
        return;
    gGL.glDeleteRenderbuffers(1, &m_Color);
    gGL.glDeleteRenderbuffers(1, &m_Depth);
    gGL.glDeleteFramebuffers(1, &m_Framebuffer);
    GLContext::SetCurrent(nullptr);
}

std::vector<uint8_t> GLES20Surface::ReadPixels() const
{
    std::vector<uint8_t> pixels(static_cast<size_t>(m_Width) * m_Height * 4);
    gGL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gGL.glReadPixels(0, 0, m_Width, m_Height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

RGBA GLES20Surface::Pixel(int x, int y) const
{
    uint8_t p[4] = {0, 0, 0, 0};
    gGL.glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2], p[3]};
}

::testing::AssertionResult PixelNear(RGBA got, RGBA expected, int tolerance)
{
    if (std::abs(got.r - expected.r) <= tolerance && std::abs(got.g - expected.g) <= tolerance &&
        std::abs(got.b - expected.b) <= tolerance && std::abs(got.a - expected.a) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << got.r << ", " << got.g << ", " << got.b << ", " << got.a
                                         << "), expected (" << expected.r << ", " << expected.g << ", " << expected.b
                                         << ", " << expected.a << ")";
}

void GLES20DeviceFixture::SetUp()
{
    m_Surface.reset(new GLES20Surface());
    if (!m_Surface->Available())
        GTEST_SKIP() << "the system offers no OpenGL ES 2.0 context";
    LogCapture quiet;  // the probe's banner lines
    m_Device = static_cast<GfxDeviceGLES20*>(CreateGfxDeviceGLES20());
    SetGfxDevice(m_Device);
}

void GLES20DeviceFixture::TearDown()
{
    if (m_Device != nullptr)
    {
        ClearFFPrograms();
        SetGfxDevice(nullptr);
        delete m_Device;
        m_Device = nullptr;
    }
    m_Surface.reset();
}

namespace
{
void ApplyTestStage(GfxDevice& device, const TextureStage* stages, int stage, const Vorlex::PropertySheet*, int unit,
                    GLES20StageBinding& out)
{
    const TestTextureStage& s = reinterpret_cast<const TestTextureStage*>(stages)[stage];
    device.SetTexture(unit, s.texture, s.dimension);
    device.SetTextureTransform(unit, s.dimension, s.texGen, s.matrix == nullptr, s.matrix);
    out.colorCombiner = s.colorCombiner;
    out.alphaCombiner = s.alphaCombiner;
    for (int i = 0; i < 4; ++i)
        out.constantColor[i] = s.constantColor[i];
}
} // namespace

TestStageHooks::TestStageHooks()
{
    GLES20ShaderLibraryHooks hooks = {};
    hooks.applyTextureStage = &ApplyTestStage;
    m_Previous = SetGLES20ShaderLibraryHooks(hooks);
}

TestStageHooks::~TestStageHooks()
{
    SetGLES20ShaderLibraryHooks(m_Previous);
}

uint32_t CombinerWord(int operation, int source0, int operand0, int source1, int operand1, int scale)
{
    return (uint32_t(scale) << kCombinerScaleShift) | (uint32_t(operand0) << kCombinerArg0OperandShift) |
        (uint32_t(source0) << kCombinerArg0SourceShift) | (uint32_t(operation) << kCombinerOperationShift) |
        (uint32_t(operand1) << kCombinerArg1OperandShift) | (uint32_t(source1) << kCombinerArg1SourceShift);
}

ChannelAssigns DirectChannels(uint32_t channelMask)
{
    ChannelAssigns channels;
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

void GLES20RecordingFixture::MakeDevice(const char* renderer, const char* extensions, int vertexAttributes)
{
    m_Recorder.reset(new GLCallRecorder(GLCallRecorder::kStandalone));
    m_Recorder->FakeString(GL_RENDERER, renderer);
    m_Recorder->FakeString(GL_VENDOR, "Vendor");
    m_Recorder->FakeString(GL_VERSION, "OpenGL ES 2.0 Fake");
    m_Recorder->FakeString(GL_EXTENSIONS, extensions);
    m_Recorder->FakeInteger(GL_MAX_VERTEX_ATTRIBS, {vertexAttributes});
    m_Recorder->FakeInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, {8});
    m_Recorder->FakeFloat(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, {4.0f});
    LogCapture quiet;
    m_Device.reset(static_cast<GfxDeviceGLES20*>(CreateGfxDeviceGLES20()));
    SetGfxDevice(m_Device.get());
    m_Recorder->Clear();
}

void GLES20RecordingFixture::TearDown()
{
    ClearFFPrograms();
    SetGfxDevice(nullptr);
    m_Device.reset();
    m_Recorder.reset();
    gGLES20Caps.needsFullColorMask = false;
}

Calls GLES20RecordingFixture::Take()
{
    Calls calls = m_Recorder->CallTexts();
    m_Recorder->Clear();
    return calls;
}
