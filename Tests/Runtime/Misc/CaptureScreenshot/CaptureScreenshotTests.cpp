#include "Runtime/Misc/CaptureScreenshot.h"

#include "Classes/GLSurface.h"
#include "Platform/Foundation/SimulatedDevice.h"
#include "Platform/GL/GLContext.h"
#include "Platform/GL/GLPresentedFrames.h"
#include "Platform/Shell/View.h"
#include "Runtime/Utilities/File.h"
#include "Tests/Runtime/Image/PNGTestReader.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace
{
Rectf gWindow(0, 0, 4, 3);

// Reads back through GL, as the OpenGL ES devices do, or fails on request.
class ReadbackDevice : public RecordingGfxDevice
{
public:
    bool fail = false;
    bool ReadbackPixels(int x, int y, int width, int height, uint8_t* dest) override
    {
        if (fail)
            return false;
        gGL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
        gGL.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, dest);
        return true;
    }
};

class CaptureScreenshotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/screenshot-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_Home = folder;
        m_PreviousHome = SimulatedDevice::Get().GetHomeFolder();
        SimulatedDevice::Get().SetHomeFolder(m_Home);
        ASSERT_TRUE(CreateDirectoryRecursive(m_Home + "/Documents"));
        m_PreviousHooks = SetCaptureScreenshotHooks({[] { return gWindow; }});
        m_PreviousCalls = SetGLSurfaceEngineCalls({[] { return true; }, [] { return 1; }, nullptr, nullptr,
                                                   nullptr, nullptr, nullptr, nullptr});

        m_Context = GLContext::Create(kGLContextAPIOpenGLES2);
        ASSERT_NE(m_Context, nullptr);
        ASSERT_TRUE(GLContext::SetCurrent(m_Context.get()));
        SetShellGLContext(m_Context.get());
        discardSupported = multisampleSupported = presentSuppressed = false;
        m_View = std::make_shared<View>(MakeViewRect(0, 0, gWindow.width, gWindow.height), kViewLayerDrawable);
        InitGLSurface(m_View.get(), GL_RGBA8_OES, GL_DEPTH_COMPONENT16_OES, 0, GetMainGLSurface());
        SetGfxDevice(&m_Device);
    }

    void TearDown() override
    {
        SetGfxDevice(nullptr);
        if (m_Context)
            DestroySurfaceBuffers(GetMainGLSurface());
        SetShellGLContext(nullptr);
        GLContext::SetCurrent(nullptr);
        SetGLSurfaceEngineCalls(m_PreviousCalls);
        SetCaptureScreenshotHooks(m_PreviousHooks);
        SimulatedDevice::Get().SetHomeFolder(m_PreviousHome);
        std::system(("rm -rf '" + m_Home + "'").c_str());
    }

    // Every row and column a different colour, so a flipped or shifted
    // picture cannot pass: the bottom row in red, the top row in blue.
    void DrawPattern()
    {
        gGL.glBindFramebuffer(GL_FRAMEBUFFER, screenFramebuffer);
        gGL.glEnable(GL_SCISSOR_TEST);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
            {
                gGL.glScissor(x, y, 1, 1);
                gGL.glClearColor(y == 0 ? 1.0f : 0.0f, x / 3.0f, y == 2 ? 1.0f : 0.5f, 1.0f);
                gGL.glClear(GL_COLOR_BUFFER_BIT);
            }
        gGL.glDisable(GL_SCISSOR_TEST);
    }

    std::string Documents(const char* name) const { return m_Home + "/Documents/" + name; }

    std::string m_Home;
    std::string m_PreviousHome;
    CaptureScreenshotHooks m_PreviousHooks = {};
    GLSurfaceEngineCalls m_PreviousCalls = {};
    std::unique_ptr<GLContext> m_Context;
    std::shared_ptr<View> m_View;
    ReadbackDevice m_Device;
};
} // namespace

TEST_F(CaptureScreenshotTest, PresentWritesTheFrameAsTopDownRGBPNG)
{
    DrawPattern();
    QueueScreenshot("shot.png");
    EXPECT_TRUE(IsScreenshotRequested());
    EXPECT_EQ(GetRequestedScreenshotPath(), Documents("shot.png"));
    PresentMainSurface();
    EXPECT_FALSE(IsScreenshotRequested());

    GLPresentedFrame frame;
    ASSERT_TRUE(GetLastPresentedFrame(frame));
    PNGTestImage image;
    ASSERT_TRUE(ReadPNGForTest(Documents("shot.png"), image));
    EXPECT_EQ(image.bitDepth, 8);
    EXPECT_EQ(image.colorType, PNG_COLOR_TYPE_RGB);
    EXPECT_EQ(image.interlace, PNG_INTERLACE_NONE);
    ASSERT_EQ(image.width, frame.width);
    ASSERT_EQ(image.height, frame.height);
    std::vector<uint8_t> frameRGB;
    for (size_t i = 0; i < frame.pixels.size(); i += 4)
        frameRGB.insert(frameRGB.end(), frame.pixels.begin() + i, frame.pixels.begin() + i + 3);
    EXPECT_EQ(image.pixels, frameRGB);
    // The top row is the blue one.
    EXPECT_EQ(image.pixels[0], 0);
    EXPECT_EQ(image.pixels[2], 255);
}

TEST_F(CaptureScreenshotTest, SecondRequestReplacesTheFirst)
{
    QueueScreenshot("first.png");
    QueueScreenshot("second.png");
    PresentMainSurface();
    EXPECT_FALSE(FileExists(Documents("first.png")));
    EXPECT_TRUE(FileExists(Documents("second.png")));
}

TEST_F(CaptureScreenshotTest, LeadingSeparatorIsNotDoubled)
{
    QueueScreenshot("/lead.png");
    EXPECT_EQ(GetRequestedScreenshotPath(), Documents("lead.png"));
    CaptureScreenshotNow();
    EXPECT_TRUE(FileExists(Documents("lead.png")));
}

TEST_F(CaptureScreenshotTest, ExistingFileIsReplaced)
{
    const char junk[] = "not a picture at all, and longer than the picture will be";
    ASSERT_TRUE(WriteBytesToFile(junk, sizeof(junk), Documents("again.png")));
    QueueScreenshot("again.png");
    CaptureScreenshotNow();
    PNGTestImage image;
    ASSERT_TRUE(ReadPNGForTest(Documents("again.png"), image));
    EXPECT_EQ(image.width, 4);
}

TEST_F(CaptureScreenshotTest, FailedReadbackLogsAndTheNextRequestWorks)
{
    LogCapture capture;
    m_Device.fail = true;
    QueueScreenshot("failed.png");
    CaptureScreenshotNow();
    EXPECT_EQ(capture.CountContaining("Failed to capture screen shot"), 1u);
    EXPECT_FALSE(FileExists(Documents("failed.png")));
    EXPECT_FALSE(IsScreenshotRequested());
    std::vector<CapturedLogEntry> entries = capture.Entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].mode, kLogModeError);
    EXPECT_EQ(entries[0].file, "Runtime/Misc/CaptureScreenshot");

    m_Device.fail = false;
    QueueScreenshot("works.png");
    CaptureScreenshotNow();
    EXPECT_TRUE(FileExists(Documents("works.png")));
}

TEST_F(CaptureScreenshotTest, FailedStoreLogsAndClearsTheRequest)
{
    LogCapture capture;
    QueueScreenshot("missing/folder/shot.png");
    CaptureScreenshotNow();
    EXPECT_EQ(capture.CountContaining("Failed to store screen shot"), 1u);
    EXPECT_FALSE(IsScreenshotRequested());

    // Without a device nothing can be read back.
    SetGfxDevice(nullptr);
    QueueScreenshot("nodevice.png");
    CaptureScreenshotNow();
    EXPECT_EQ(capture.CountContaining("Failed to capture screen shot"), 1u);
    SetGfxDevice(&m_Device);
}

TEST_F(CaptureScreenshotTest, WithoutARequestNothingHappens)
{
    LogCapture capture;
    CaptureScreenshotNow();
    EXPECT_EQ(capture.Count(), 0u);
    EXPECT_EQ(GetRequestedScreenshotPath(), "");
}
