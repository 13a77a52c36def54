/*
 * Sets up and takes down the global GLES device for two sorts of test. One fixture makes the
 * device on a real surface and skips the test when no context can be had; the other makes it on a
 * recorder whose faked strings and limits decide what the device sees. In both, the surface or
 * recorder comes before the device and goes after it, and the global pointer is cleared before the
 * device is deleted.
 */
#include "Tests/Runtime/GfxDevice/opengles/GLESTestSupport.h"

#include "Platform/GL/GLFunctions.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/Support/LogCapture.h"

const char* const kRecordedExtensions =
    "GL_OES_framebuffer_object GL_OES_vertex_array_object GL_OES_depth24 GL_OES_element_index_uint "
    "GL_OES_texture_npot GL_APPLE_texture_max_level GL_EXT_texture_lod_bias GL_EXT_texture_compression_dxt1";

void GLESDeviceFixture::SetUp()
{
    m_Surface.reset(new GLESSurface());
    if (!m_Surface->Available())
        GTEST_SKIP() << "the system offers no OpenGL ES 1.1 context";
    LogCapture quiet;  // the probe's banner lines
    m_Device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES());
    SetGfxDevice(m_Device);
}

void GLESDeviceFixture::TearDown()
{
    // Null when SetUp skipped, since gtest still runs TearDown then.
    if (m_Device != nullptr)
    {
        SetGfxDevice(nullptr);
        delete m_Device;
        m_Device = nullptr;
    }
    m_Surface.reset();
}

void GLESRecordingFixture::MakeDevice(const char* renderer, const char* extensions, int textureUnits, int maxTextureSize)
{
    // A device made before goes first, with its recorder.
    TearDown();
    m_Recorder.reset(new GLCallRecorder(GLCallRecorder::kStandalone));
    m_Recorder->FakeString(GL_RENDERER, renderer);
    m_Recorder->FakeString(GL_VENDOR, "Vendor");
    m_Recorder->FakeString(GL_VERSION, "OpenGL ES-CM 1.1 Fake");
    m_Recorder->FakeString(GL_EXTENSIONS, extensions);
    m_Recorder->FakeInteger(GL_MAX_TEXTURE_UNITS, {textureUnits});
    m_Recorder->FakeInteger(GL_MAX_TEXTURE_SIZE, {maxTextureSize});
    m_Recorder->FakeInteger(GL_MAX_RENDERBUFFER_SIZE_OES, {maxTextureSize});
    LogCapture quiet;
    m_Device.reset(static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES()));
    SetGfxDevice(m_Device.get());
    // Drops the calls made during creation, so the first Take holds just what the test caused.
    m_Recorder->Clear();
}

void GLESRecordingFixture::TearDown()
{
    SetGfxDevice(nullptr);
    m_Device.reset();
    m_Recorder.reset();
}

Calls GLESRecordingFixture::Take()
{
    Calls calls = m_Recorder->CallTexts();
    m_Recorder->Clear();
    return calls;
}
