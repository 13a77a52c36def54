/*
 * Runs the screenshot code against a small GL surface and checks the picture file, the pending
 * request and the log. A test queues a name, which is checked and turned into a path under
 * Documents at once; the next PresentMainSurface or CaptureScreenshotNow then reads the pixels
 * through the graphics device and writes the PNG. The fixture supplies what that path needs: a
 * temporary home folder, hooks for the window and the Documents path, a current GL context with a
 * surface, and a device whose readback can be made to fail. Most of this is global state, so
 * TearDown puts it back or clears it.
 */
#include "Runtime/Misc/CaptureScreenshot.h"

#include "Classes/GLSurface.h"
#include "Platform/Foundation/SimulatedDevice.h"
#include "Platform/GL/GLContext.h"
#include "Platform/GL/GLPresentedFrames.h"
#include "Platform/Shell/View.h"
#include "PlatformDependent/iPhonePlayer/DeviceQueries.h"
#include "Runtime/Utilities/File.h"
#include "Tests/Support/PNGTestReader.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace
{
// The window hook and the view both take their size from here, while DrawPattern and the width
// check in ExistingFileIsReplaced have 4 by 3 written in.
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
        // Rows must follow each other without padding. If the alignment had been left at 8, a row
        // of 3 pixels, 12 bytes, would take up 16.
        gGL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // GL returns the bottom row first, so turning the picture over is left to the code that
        // asked for the pixels.
        gGL.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, dest);
        return true;
    }
};

class CaptureScreenshotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An array and not a pointer to a literal, because mkdtemp writes the name it made over
        // the X's.
        char folder[] = "/tmp/screenshot-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_Home = folder;
        m_PreviousHome = SimulatedDevice::Get().GetHomeFolder();
        SimulatedDevice::Get().SetHomeFolder(m_Home);
        ASSERT_TRUE(CreateDirectoryRecursive(m_Home + "/Documents"));
        // The path function is called when a name is queued, and it answers from the simulated
        // home folder set above. The hooks replaced here are kept for TearDown.
        m_PreviousHooks = SetCaptureScreenshotHooks({[] { return gWindow; }, &GetDocumentsPath});
        m_PreviousCalls = SetGLSurfaceEngineCalls({[] { return true; }, [] { return 1; }, nullptr, nullptr,
                                                   nullptr, nullptr, nullptr, nullptr});

        m_Context = GLContext::Create(kGLContextAPIOpenGLES2);
        ASSERT_NE(m_Context, nullptr);
        // The context has to be current before InitGLSurface makes its buffers below.
        ASSERT_TRUE(GLContext::SetCurrent(m_Context.get()));
        SetShellGLContext(m_Context.get());
        discardSupported = multisampleSupported = presentSuppressed = false;
        m_View = std::make_shared<View>(MakeViewRect(0, 0, gWindow.width, gWindow.height), kViewLayerDrawable);
        InitGLSurface(m_View.get(), GL_RGBA8_OES, GL_DEPTH_COMPONENT16_OES, 0, GetMainGLSurface());
        SetGfxDevice(&m_Device);
        // Has to be on before a test presents, as GetLastPresentedFrame gives the picture that the
        // PNG is compared with.
        SetPresentedFramesKept(true);
    }

    void TearDown() override
    {
        SetPresentedFramesKept(false);
        // The device is a member of the fixture, so the global pointer must be cleared before the
        // fixture is destroyed.
        SetGfxDevice(nullptr);
        // TearDown also runs when an ASSERT in SetUp has failed, so there may be no context. The
        // buffers are deleted while the context is still current.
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
                // glClear obeys the scissor box, so each clear colours exactly one pixel. y counts
                // from the bottom, which makes y == 2 the top row.
                gGL.glScissor(x, y, 1, 1);
                // Green grows with the column, from 0 at x = 0 to 1 at x = 3. Pixel (0, 0) gets
                // red 1, green 0, blue 0.5; pixel (3, 2) gets red 0, green 1, blue 1.
                gGL.glClearColor(y == 0 ? 1.0f : 0.0f, x / 3.0f, y == 2 ? 1.0f : 0.5f, 1.0f);
                gGL.glClear(GL_COLOR_BUFFER_BIT);
            }
        // Left on, the test would limit later clears to the last pixel drawn.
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
    // Presenting is what takes the queued request: the file is written and the request cleared by
    // the time this returns.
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
    // Drops the alpha byte of each RGBA pixel, so a frame of 4 by 3 goes from 48 bytes to 36.
    for (size_t i = 0; i < frame.pixels.size(); i += 4)
        frameRGB.insert(frameRGB.end(), frame.pixels.begin() + i, frame.pixels.begin() + i + 3);
    EXPECT_EQ(image.pixels, frameRGB);
    // The top row is the blue one.
    EXPECT_EQ(image.pixels[0], 0);
    // Bytes 0 and 2 are the red and blue of the top left pixel. An upside-down picture would start
    // with red 255 and a blue of about half.
    EXPECT_EQ(image.pixels[2], 255);
}

TEST_F(CaptureScreenshotTest, SecondRequestReplacesTheFirst)
{
    QueueScreenshot("first.png");
    QueueScreenshot("second.png");
    // There is room for one request only, so a single present writes the second name and nothing
    // is left over for the first.
    PresentMainSurface();
    EXPECT_FALSE(FileExists(Documents("first.png")));
    EXPECT_TRUE(FileExists(Documents("second.png")));
}

TEST_F(CaptureScreenshotTest, NamesThatLeaveDocumentsOrHideCharactersAreRefused)
{
    // The folder exists, so the names that begin with shots are refused for where they lead and
    // not for a missing folder.
    ASSERT_TRUE(CreateDirectoryRecursive(m_Home + "/Documents/shots"));
    const struct
    {
        // A std::string, so that a zero byte can be part of the name: "shot", the zero and ".png"
        // make the 9 characters given. The reasons count bytes from 0, which puts that zero at
        // byte 4.
        std::string name;
        const char* reason;
    } refused[] = {
        { "../../x.png", "leads out of the Documents folder" },
        { "..", "leads out of the Documents folder" },
        { "shots/../../x.png", "leads out of the Documents folder" },
        { "shots/..", "leads out of the Documents folder" },
        { "/../x.png", "leads out of the Documents folder" },
        { "", "the file name is empty" },
        { std::string("shot\0.png", 9), "control character (0x00 at byte 4)" },
        { "tab\t.png", "control character (0x09 at byte 3)" },
        { "line\n.png", "control character (0x0A at byte 4)" },
        { "rub\x7F.png", "control character (0x7F at byte 3)" },
    };
    // Queued first, so that each refusal can be seen to leave an earlier request alone.
    QueueScreenshot("kept.png");
    for (const auto& c : refused)
    {
        LogCapture capture;
        QueueScreenshot(c.name);
        std::vector<CapturedLogEntry> entries = capture.Entries();
        ASSERT_EQ(1u, entries.size()) << c.reason;
        EXPECT_EQ(kLogModeError, entries[0].mode);
        EXPECT_EQ("Runtime/Misc/CaptureScreenshot", entries[0].file);
        EXPECT_NE(std::string::npos, entries[0].message.find("Screenshot not taken: ")) << entries[0].message;
        EXPECT_NE(std::string::npos, entries[0].message.find(c.reason)) << entries[0].message;
        // The request before it is still the one that will be taken.
        EXPECT_EQ(GetRequestedScreenshotPath(), Documents("kept.png")) << c.reason;
    }
    CaptureScreenshotNow();
    EXPECT_TRUE(FileExists(Documents("kept.png")));
    // One level up from Documents is the home folder, where "shots/../../x.png" and "/../x.png"
    // would have ended up.
    EXPECT_FALSE(FileExists(m_Home + "/x.png"));

    // Dots that are part of a name, and sub-folders of Documents, are fine.
    const char* accepted[] = { "..hidden.png", "a..b.png", "./dot.png", "shots/inside.png", "shots/up.png.." };
    // Only a path part that is exactly ".." can lead upwards; "a..b.png" and "up.png.." just
    // contain dots. The path is not tidied either: "./dot.png" keeps its "./".
    for (const char* name : accepted)
    {
        LogCapture capture;
        QueueScreenshot(name);
        EXPECT_EQ(0u, capture.Count()) << name;
        EXPECT_EQ(GetRequestedScreenshotPath(), Documents(name)) << name;
    }
    // A leading '/' joins the Documents folder like any other name, with one separator.
    const struct
    {
        const char* name;
        const char* inDocuments;
    } rooted[] = { { "/lead.png", "lead.png" }, { "/tmp/x.png", "tmp/x.png" } };
    for (const auto& c : rooted)
    {
        LogCapture capture;
        QueueScreenshot(c.name);
        EXPECT_EQ(0u, capture.Count()) << c.name;
        EXPECT_EQ(GetRequestedScreenshotPath(), Documents(c.inDocuments)) << c.name;
    }
}

TEST_F(CaptureScreenshotTest, WithoutADocumentsFolderNoScreenshotIsTaken)
{
    QueueScreenshot("kept.png");
    // Two ways to have no folder, no function at all and a function that returns an empty path;
    // both must give the same message.
    std::string (*const noDocuments[])() = { nullptr, [] { return std::string(); } };
    for (auto documents : noDocuments)
    {
        const CaptureScreenshotHooks installed = SetCaptureScreenshotHooks({[] { return gWindow; }, documents});
        LogCapture capture;
        QueueScreenshot("/tmp/x.png");
        ASSERT_EQ(1u, capture.Count());
        EXPECT_EQ("Screenshot not taken: the device has no Documents folder.", capture.Entries()[0].message);
        // The hook can give no folder now, so this path must have been built when kept.png was
        // queued.
        EXPECT_EQ(GetRequestedScreenshotPath(), Documents("kept.png"));
        // Restored in every round, so that the next round and TearDown find the fixture's hooks in
        // place.
        SetCaptureScreenshotHooks(installed);
    }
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
    // A failed capture uses up its request; it is not tried again at the next present.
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
    // The name passes the check, as it stays within Documents. Storing fails because its folders
    // do not exist and are not created.
    QueueScreenshot("missing/folder/shot.png");
    CaptureScreenshotNow();
    EXPECT_EQ(capture.CountContaining("Failed to store screen shot"), 1u);
    EXPECT_FALSE(IsScreenshotRequested());

    // Without a device nothing can be read back.
    SetGfxDevice(nullptr);
    QueueScreenshot("nodevice.png");
    CaptureScreenshotNow();
    // The count covers the whole test, and the failure above was logged as a store error, so this
    // one entry belongs to the missing device.
    EXPECT_EQ(capture.CountContaining("Failed to capture screen shot"), 1u);
    SetGfxDevice(&m_Device);
}

TEST_F(CaptureScreenshotTest, WithoutARequestNothingHappens)
{
    LogCapture capture;
    CaptureScreenshotNow();
    EXPECT_EQ(capture.Count(), 0u);
    // An empty path is how the absence of a request shows.
    EXPECT_EQ(GetRequestedScreenshotPath(), "");
}
