/*
 * Puts a real GL ES device on a Mesa surface and reads textures back by drawing them with small
 * programs. The surface comes first, because the device is made against its context; the device is
 * then installed globally, and teardown runs the other way round. The drawing calls GL directly,
 * behind the device's back, so each draw first lets the device select the screen and finally
 * invalidates its cached state. Without a context the constructors return early and the objects
 * report themselves unavailable.
 */
#include "Tests/Runtime/Graphics/MesaDeviceTestSupport.h"

#include "Platform/GL/GLFunctions.h"
#include "Runtime/GfxDevice/GLES20/ShaderGeneratorGLES20.h"
#include "Runtime/GfxDevice/GfxDeviceFactory.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/Support/GLTestPrograms.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Maps positions from -1..1 to texture coordinates 0..1: -1 gives 0, 0 gives 0.5 and 1 gives 1.
const char* const kVertexShader =
    "attribute vec2 position;\n"
    "varying vec2 uv;\n"
    "void main() { uv = position * 0.5 + 0.5; gl_Position = vec4(position, 0.0, 1.0); }\n";
// The order must match the Sample enum, whose value picks the program in DrawTexture.
const char* const kFragmentShaders[] = {
    "precision mediump float;\n"
    "uniform sampler2D image;\n"
    "varying vec2 uv;\n"
    "void main() { gl_FragColor = texture2D(image, uv); }\n",
    "precision mediump float;\n"
    "uniform sampler2D image;\n"
    "varying vec2 uv;\n"
    "void main() { gl_FragColor = vec4(texture2D(image, uv).rrr, 1.0); }\n",
    "precision mediump float;\n"
    "uniform sampler2D image;\n"
    "varying vec2 uv;\n"
    "void main() { gl_FragColor = vec4(texture2D(image, uv).aaa, 1.0); }\n",
};
// The direction is a uniform, so every pixel covered gets the same colour and reading one is
// enough.
const char* const kCubeShader =
    "precision mediump float;\n"
    "uniform samplerCube cube;\n"
    "uniform vec3 direction;\n"
    "void main() { gl_FragColor = textureCube(cube, direction); }\n";

void Cover(GLuint program, int width, int height)
{
    gGL.glDisable(GL_DEPTH_TEST);
    CoverViewportForTest(program, width, height);
}
} // namespace

MesaGLES20Device::MesaGLES20Device(int width, int height, int fakeMaxRenderbufferSize)
    : m_Surface(new GLTestSurface(kGLContextAPIOpenGLES2, width, height))
{
    // m_Device stays null here, which is what Available reports and what makes the destructor skip
    // its GL calls.
    if (!m_Surface->Available())
        return;
    LogCapture quiet;  // the probe's banner lines
    // The recorder lives only while the device is made: it fakes the one limit, forwards the other
    // calls, and is gone before the programs are linked.
    std::unique_ptr<GLCallRecorder> recorder;
    if (fakeMaxRenderbufferSize > 0)
    {
        recorder.reset(new GLCallRecorder(GLCallRecorder::kForward));
        recorder->FakeInteger(GL_MAX_RENDERBUFFER_SIZE, { fakeMaxRenderbufferSize });
    }
    m_Device = static_cast<GfxDeviceGLES20*>(CreateGfxDeviceGLES20());
    recorder.reset();
    SetGfxDevice(m_Device);
    for (int i = 0; i < 3; ++i)
        m_Programs[i] = LinkProgramForTest(kVertexShader, kFragmentShaders[i]);
    m_CubeProgram = LinkProgramForTest(kVertexShader, kCubeShader);
}

// GL objects are deleted while the surface still exists; m_Surface is released only after this
// body has run.
MesaGLES20Device::~MesaGLES20Device()
{
    if (m_Device == nullptr)
        return;
    for (unsigned int program : m_Programs)
        gGL.glDeleteProgram(program);
    gGL.glDeleteProgram(m_CubeProgram);
    ClearFFPrograms();
    SetGfxDevice(nullptr);
    delete m_Device;
}

MesaGLESDevice::MesaGLESDevice(int api, int width, int height)
{
    // The factory fills in only what its device knows; another device made
    // earlier in the process leaves the rest.
    gGraphicsCaps = GraphicsCapabilities();
    if (api == kGfxDeviceAPIOpenGLES20)
    {
        // This object owns its own surface, so m_Surface stays null on this path.
        m_ES20.reset(new MesaGLES20Device(width, height));
        m_Available = m_ES20->Available();
        return;
    }
    m_Surface.reset(new GLTestSurface(kGLContextAPIOpenGLES1, width, height));
    if (!m_Surface->Available())
        return;
    LogCapture quiet;  // the probe's banner lines
    m_Device.reset(CreateGfxDeviceForAPI(kGfxDeviceAPIOpenGLES11));
    SetGfxDevice(m_Device.get());
    m_Available = true;
}

MesaGLESDevice::~MesaGLESDevice()
{
    // Null for ES 2.0, where MesaGLES20Device clears the global device itself. For ES 1.1 the
    // device goes before the surface it was made on.
    if (m_Device != nullptr)
    {
        SetGfxDevice(nullptr);
        m_Device.reset();
    }
    m_ES20.reset();
    m_Surface.reset();
}

const char* MesaGLESDevice::Missing() const
{
    // m_Surface is set only on the ES 1.1 path, even when its context is unavailable, so it tells
    // which version was asked for.
    return m_Surface != nullptr ? "the system offers no OpenGL ES 1.1 context" : "the system offers no OpenGL ES 2.0 context";
}

std::vector<uint8_t> MesaGLES20Device::DrawTexture(TextureID texture, int width, int height, Sample sample)
{
    // The screen, by the device's own switch, so that its caches follow.
    m_Device->SetRenderTargets(nullptr, nullptr, 0);
    gGL.glActiveTexture(GL_TEXTURE0);
    gGL.glBindTexture(GL_TEXTURE_2D, texture);
    // GL's default minifying filter needs mipmaps; nearest reads level 0 alone and blends no
    // texels. The setting stays on the texture.
    gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    Cover(m_Programs[sample], width, height);
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    // Keeps rows tightly packed, as PixelAt expects: with an alignment of 8, a row of 3 pixels
    // would take 16 bytes instead of 12.
    gGL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gGL.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    m_Device->InvalidateState();
    return pixels;
}

RGBA MesaGLES20Device::DrawCube(TextureID texture, const float direction[3])
{
    m_Device->SetRenderTargets(nullptr, nullptr, 0);
    gGL.glActiveTexture(GL_TEXTURE0);
    gGL.glBindTexture(GL_TEXTURE_CUBE_MAP, texture);
    gGL.glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    // glUniform3fv writes to the program in use, so this has to come first.
    gGL.glUseProgram(m_CubeProgram);
    gGL.glUniform3fv(gGL.glGetUniformLocation(m_CubeProgram, "direction"), 1, direction);
    Cover(m_CubeProgram, m_Surface->Width(), m_Surface->Height());
    m_Device->InvalidateState();
    return m_Surface->Pixel(m_Surface->Width() / 2, m_Surface->Height() / 2);
}

RGBA PixelAt(const std::vector<uint8_t>& pixels, int width, int x, int y)
{
    // Four bytes a pixel: in an image 4 wide, (1, 2) starts at byte (2 x 4 + 1) x 4 = 36.
    const uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
    return { p[0], p[1], p[2], p[3] };
}
