/*
 * Hands frames to a PresentedFrameWriter and compares what it leaves on disk with what went in.
 * Take passes over a frame with its number; Finish waits for those still pending and returns how
 * many could not be written. Results are read after Finish, since a file may not exist before it.
 */
#include "Classes/Main/PlayerCommandLine.h"
#include "Classes/Main/PresentedFrameWriter.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Support/PNGTestReader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace
{
class PresentedFrameWriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the real name over the X's, so this must be an array and not a pointer to
        // a literal.
        char folder[] = "/tmp/frame-writer-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_Folder = folder;
    }
    void TearDown() override { DeleteFileOrDirectory(m_Folder); }

    // A 3 x 2 frame filled with the value.
    static GLPresentedFrame Frame(uint8_t value)
    {
        GLPresentedFrame frame;
        frame.width = 3;
        frame.height = 2;
        // Four bytes a pixel, 24 in all.
        frame.pixels.assign(3 * 2 * 4, value);
        return frame;
    }

    std::vector<std::string> Names() const
    {
        std::set<std::string> paths;
        ListDirectoryContents(m_Folder, paths);
        std::vector<std::string> names;
        for (const std::string& path : paths)
            names.push_back(LastPathComponent(path));
        return names;
    }

    std::string m_Folder;
};
} // namespace

TEST_F(PresentedFrameWriterTest, WritesEveryFrameTakenBeforeFinishReturns)
{
    PresentedFrameWriter writer("zorva-player", m_Folder);
    // Far more frames than wait for the writer at once.
    std::vector<std::string> expected;
    // Frame i is numbered 3 * i and filled with i, so a wrong number or mixed-up pixels would
    // show: the tenth is frame-000030.png, filled with 10.
    for (int i = 1; i <= 30; ++i)
    {
        writer.Take(Frame(static_cast<uint8_t>(i)), 3 * i);
        expected.push_back(PresentedFrameFileName(3 * i));
    }
    EXPECT_EQ(writer.Finish(), 0u);
    // Frames taken after the writer finished are not written.
    writer.Take(Frame(99), 99);

    ASSERT_EQ(Names(), expected);
    for (int i = 1; i <= 30; ++i)
    {
        PNGTestImage image;
        ASSERT_TRUE(ReadPNGForTest(AppendPathName(m_Folder, PresentedFrameFileName(3 * i)), image));
        EXPECT_EQ(image.width, 3);
        EXPECT_EQ(image.height, 2);
        EXPECT_EQ(image.colorType, PNG_COLOR_TYPE_RGB_ALPHA);
        EXPECT_EQ(image.pixels, std::vector<uint8_t>(3 * 2 * 4, static_cast<uint8_t>(i))) << i;
    }
    // Finishing twice is allowed and still reports no failures.
    EXPECT_EQ(writer.Finish(), 0u);
}

TEST_F(PresentedFrameWriterTest, FramesThatCannotBeWrittenAreNamedAndCounted)
{
    const std::string missing = AppendPathName(m_Folder, "gone");
    PresentedFrameWriter writer("zorva-player", missing);
    // Capture starts before Take, as a failure may be reported from then on, and ends after
    // Finish.
    testing::internal::CaptureStderr();
    writer.Take(Frame(1), 2);
    writer.Take(Frame(2), 4);
    EXPECT_EQ(writer.Finish(), 2u);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "zorva-player: cannot write " + AppendPathName(missing, PresentedFrameFileName(2)) + "\n" +
                       "zorva-player: cannot write " + AppendPathName(missing, PresentedFrameFileName(4)) + "\n");
}
