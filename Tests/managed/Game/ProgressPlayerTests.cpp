// The progress scenes in the player program: a first run plays a level's
// events, saves and quits; a second run with the same home loads the
// progress and shows the record and medals of its level in the record
// display's two GUI texts, on both graphics devices.
#include <gtest/gtest.h>

#include <sstream>

#include "Runtime/Utilities/File.h"
#include "Tests/Classes/Main/PlayerTestSupport.h"
#include "Tests/Support/PNGTestReader.h"
#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace
{
const int kWidth = 320, kHeight = 480;

struct TextRect
{
    std::string text;
    float x = 0, y = 0, width = 0, height = 0;
};

// The rectangles and texts the probe logged for its two GUI texts.
bool LoggedText(const PlayerRun& run, const std::string& name, TextRect& rect)
{
    for (const std::string& line : LoggedAfterPrefix(run, "GameProgress: text "))
    {
        std::istringstream words(line);
        std::string element, quoted;
        if (words >> element >> quoted && element == name && words >> rect.x >> rect.y >> rect.width >> rect.height)
        {
            rect.text = quoted.size() >= 2 ? quoted.substr(1, quoted.size() - 2) : "";
            return true;
        }
    }
    return false;
}

bool Lit(const PNGTestImage& image, int x, int y)
{
    const uint8_t* p = &image.pixels[size_t(image.height - 1 - y) * image.width * image.channels + size_t(x) * image.channels];
    return p[0] + p[1] + p[2] > 60;
}

// Within the rectangle, one pixel of slack for the edges' rounding.
bool Inside(const TextRect& r, int x, int y)
{
    return x >= r.x - 1 && x <= r.x + r.width + 1 && y >= r.y - 1 && y <= r.y + r.height + 1;
}

TEST(ProgressPlayerTest, ASecondRunShowsTheRecordAndMedalsTheFirstRunSavedAndLeavesTheStoreAsItWas)
{
    PlayerTestFolder folder;
    const std::string home = folder.Sub("Home");
    PlayerRun first = RunPlayer({ "--bundle", GameFixtureBundle("ProgressWrite"), "--home", home, "--frames", "10" });
    ASSERT_TRUE(first.exited && first.exitCode == 0) << first.Describe();
    EXPECT_EQ(1u, LoggedAfterPrefix(first, "GameProgress: saved").size()) << first.Describe();

    // What the first run's level left, worked out by hand: kind 11 keeps its
    // second placement after the first was removed in the second wave, kind
    // 28 was replaced by kind 20 (its key keeps the text of its one
    // placement, which its count of 0 makes a load ignore).
    const std::string store = home + "/Library/Preferences/com.zorva.game.prefs";
    std::map<std::string, StoredValue> values;
    std::string error;
    ASSERT_TRUE(ReadStoreFile(store, values, error)) << error;
    EXPECT_EQ(51u, values.size());
    EXPECT_EQ(4, values["progress.unlockedLevels"].integer);
    EXPECT_EQ(3, values["progress.level"].integer);
    EXPECT_EQ(2, values["progress.mode"].integer);
    EXPECT_EQ(640, values["progress.funds"].integer);
    EXPECT_EQ(1, values["progress.inProgress"].integer);
    EXPECT_EQ(700, values["progress.record3"].integer);
    EXPECT_EQ(2, values["progress.medals3"].integer);
    EXPECT_EQ(1, values["progress.count0"].integer);
    EXPECT_EQ(1, values["progress.count9"].integer);
    EXPECT_EQ(0, values["progress.count17"].integer);
    EXPECT_EQ("-1.335|2.5905|2.6", values["Pebble"].text);
    EXPECT_EQ("12.015|-12.0865|2.6", values["Drum"].text);
    EXPECT_EQ("12.015|-12.0865|2.6", values["Vault"].text);
    std::string written;
    ASSERT_TRUE(ReadWholeFile(store, written));

    for (const char* api : { "1", "2" })
    {
        SCOPED_TRACE(std::string("GL ES API ") + api);
        const std::string frames = folder.Sub(std::string("Frames") + api);
        PlayerRun second = RunPlayer({ "--bundle", GameFixtureBundle("ProgressShow"), "--home", home, "--gl-api", api, "--screen", "320x480",
                                       "--frames", "4", "--frames-out", frames });
        ASSERT_TRUE(second.exited && second.exitCode == 0) << second.Describe();
        const std::vector<std::string> state = LoggedAfterPrefix(second, "GameProgress: ");
        ASSERT_GE(state.size(), 3u) << second.Describe();
        EXPECT_EQ("unlocked 4 level 3 mode 2 waves 0 lives 0 funds 640 score 0 reserved 0,0,0 text '' inProgress True", state[0]);
        EXPECT_EQ("records 0/0 0/0 700/2 0/0 0/0 0/0 0/0 0/0 0/0", state[1]);
        EXPECT_EQ("kind 11 1:(-1.335,2.5905,2.6)(0,0,0)", state[2]);

        TextRect record, medals;
        ASSERT_TRUE(LoggedText(second, "LevelRecordText", record)) << second.Describe();
        ASSERT_TRUE(LoggedText(second, "LevelMedalsText", medals)) << second.Describe();
        EXPECT_EQ("700", record.text);
        EXPECT_EQ("2", medals.text);

        std::vector<std::string> files = ListFiles(frames);
        ASSERT_FALSE(files.empty());
        PNGTestImage frame;
        ASSERT_TRUE(ReadPNGForTest(frames + "/" + files.back(), frame));
        ASSERT_EQ(kWidth, frame.width);
        ASSERT_EQ(kHeight, frame.height);
        int inRecord = 0, inMedals = 0, elsewhere = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                if (!Lit(frame, x, y))
                    continue;
                if (Inside(record, x, y))
                    ++inRecord;
                else if (Inside(medals, x, y))
                    ++inMedals;
                else
                    ++elsewhere;
            }
        EXPECT_GT(inRecord, 0) << "the record's text is drawn in its rectangle";
        EXPECT_GT(inMedals, 0) << "the medals' text is drawn in its rectangle";
        EXPECT_EQ(0, elsewhere) << "nothing is drawn outside the two rectangles";
        // The record's three digits cover more than the medals' one.
        EXPECT_GT(record.width, medals.width);

        std::string after;
        ASSERT_TRUE(ReadWholeFile(store, after));
        EXPECT_TRUE(after == written) << "the store file holds what the first run wrote";
    }
}
}
