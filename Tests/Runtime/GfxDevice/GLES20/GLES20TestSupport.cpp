/*
 * Builds and takes down the GL device for two kinds of test: on a real ES 2.0 context, or on a
 * recorder that answers GL itself. In both, the context or recorder comes first, because making
 * the device already asks GL for its strings and limits, and goes last, because dropping the
 * device and the generated programs issues GL deletes. The device is also the global one between
 * set-up and tear-down.
 */
#include "Tests/Runtime/GfxDevice/GLES20/GLES20TestSupport.h"

#include <cstdlib>

#include "Platform/GL/GLDrawableLayer.h"
#include "Platform/GL/GLFunctions.h"
#include "Runtime/GfxDevice/GLES20/ShaderGeneratorGLES20.h"
#include "Runtime/GfxDevice/VertexData.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Tests/Support/LogCapture.h"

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
    // A skipped SetUp() still reaches here, with no device made.
    if (m_Device != nullptr)
    {
        ClearFFPrograms();
        SetGfxDevice(nullptr);
        delete m_Device;
        m_Device = nullptr;
    }
    m_Surface.reset();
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
    // The calls made by creation are dropped, so Take() starts with the test's own.
    m_Recorder->Clear();
}

void GLES20RecordingFixture::TearDown()
{
    ClearFFPrograms();
    SetGfxDevice(nullptr);
    m_Device.reset();
    m_Recorder.reset();
    // Process-wide, so a test's value would reach the next one.
    gGLES20Caps.needsFullColorMask = false;
}

Calls GLES20RecordingFixture::Take()
{
    Calls calls = m_Recorder->CallTexts();
    m_Recorder->Clear();
    return calls;
}
