/*
 * Checks how a graphics device is chosen by API number, how a platform hook feeds the capabilities
 * while the ES 2.0 device is made, and how start-up installs a factory's device as the global one.
 * The first two tests create real devices on a recorder that plays the driver, so no GL context is
 * needed. The last uses a recording device and takes the factory through three states: none
 * installed, one that returns null, one that returns a device. Hooks, factory and global device
 * are process-wide, so the tests put them back.
 */
#include "Runtime/GfxDevice/GfxDeviceFactory.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/Runtime/GfxDevice/GLES20/GLES20TestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
// A driver that answers every call itself, as the recording fixture's.
class RecordedDriver
{
public:
    RecordedDriver() : m_Recorder(GLCallRecorder::kStandalone)
    {
        m_Recorder.FakeString(GL_RENDERER, "Software Rasterizer");
        m_Recorder.FakeString(GL_VENDOR, "Vendor");
        m_Recorder.FakeString(GL_VERSION, "OpenGL ES 2.0 Fake");
        m_Recorder.FakeString(GL_EXTENSIONS, "");
        m_Recorder.FakeInteger(GL_MAX_VERTEX_ATTRIBS, {16});
        m_Recorder.FakeInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, {8});
    }

private:
    GLCallRecorder m_Recorder;
};

TEST(GfxDeviceFactory, TheContextsAPINumberPicksTheCreator)
{
    struct Case
    {
        int api;
        bool made;
        int renderer;
    };
    const Case cases[] = {
        { kGfxDeviceAPIOpenGLES20, true, kGfxRendererOpenGLES20 },
        { kGfxDeviceAPIOpenGLES11, true, kGfxRendererOpenGLES },
        { 0, false, 0 },
        { 3, false, 0 },
    };
    for (const Case& c : cases)
    {
        // Declared before the device, so it is destroyed after it and still answers the calls made
        // while the device goes.
        RecordedDriver driver;
        LogCapture quiet;
        std::unique_ptr<GfxDevice> device(CreateGfxDeviceForAPI(c.api));
        EXPECT_EQ(c.made, device != nullptr) << c.api;
        if (device)
        {
            EXPECT_EQ(c.renderer, device->renderer) << c.api;
        }
    }
}

TEST(GfxDeviceFactory, TheDriverFaultOfThePlatformIsAskedWhenTheDeviceIsMade)
{
    struct Case
    {
        bool (*needsFullColorMask)();
        bool expected;
    };
    const Case cases[] = {
        { nullptr, false },
        { [] { return false; }, false },
        { [] { return true; }, true },
    };
    for (const Case& c : cases)
    {
        GfxPlatformHooks hooks = {};
        hooks.needsFullColorMask = c.needsFullColorMask;
        // Has to be installed before the device is made, since creation reads the hook; a null
        // hook counts as false.
        const GfxPlatformHooks previous = SetGfxPlatformHooks(hooks);
        RecordedDriver driver;
        LogCapture quiet;
        std::unique_ptr<GfxDevice> device(CreateGfxDeviceForAPI(kGfxDeviceAPIOpenGLES20));
        EXPECT_EQ(c.expected, gGLES20Caps.needsFullColorMask);
        SetGfxPlatformHooks(previous);
        gGLES20Caps.needsFullColorMask = false;
    }
}

GfxDevice* gMadeDevice = nullptr;

GfxDevice* MakeRecordingDevice()
{
    gMadeDevice = new RecordingGfxDevice();
    return gMadeDevice;
}

TEST(GfxDeviceFactory, StartUpMakesTheInstalledFactorysDeviceTheGlobalOne)
{
    EXPECT_FALSE(InitializeGfxDevice());
    EXPECT_EQ(nullptr, GetGfxDevicePtr());

    SetGfxDeviceContextFactory([]() -> GfxDevice* { return nullptr; });
    EXPECT_FALSE(InitializeGfxDevice());
    EXPECT_EQ(nullptr, GetGfxDevicePtr());

    SetGfxDeviceContextFactory(&MakeRecordingDevice);
    EXPECT_TRUE(InitializeGfxDevice());
    EXPECT_EQ(gMadeDevice, GetGfxDevicePtr());

    SetGfxDeviceContextFactory(nullptr);
    // The global pointer is cleared first, so it never points at a deleted device.
    SetGfxDevice(nullptr);
    delete gMadeDevice;
}
}
