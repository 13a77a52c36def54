// Level 9 defended by two placed units in the player program
// (Tests/Fixtures/Game/LevelDefendScene.bundle.txt): the units' ranges are
// real triggers; each walking unit that comes into one is aimed at and
// shot; a projectile that touches it kills it (kind 13's 52 damage against
// the first waves' 40 and 18 hit points), and each kill adds its bounty to
// the money the HUD shows in the same frame; the turrets point at their
// targets, a shot in flight is yellow in the frames where it is logged;
// each finished wave is banked and saved in the device home, and a run on
// that home resumes at the saved wave; two runs give the same log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Tests/Classes/Main/PlayerTestSupport.h"
#include "Tests/Support/PNGTestReader.h"
#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace
{
const int kEvery = 5;

struct DefendRun
{
    PlayerRun run;
    std::vector<std::string> lines;
    std::vector<std::string> frameFiles;
    std::string framesDir;
};

DefendRun RunLevel(PlayerTestFolder& folder, const char* name, const char* home = nullptr, const char* seconds = "32")
{
    DefendRun result;
    result.framesDir = folder.Sub(std::string(name) + "Frames");
    result.run = RunPlayer({ "--bundle", GameFixtureBundle("LevelDefend"), "--home", folder.Sub(std::string(home ? home : name) + "Home"),
                             "--seconds", seconds, "--frames-out", result.framesDir, "--every", std::to_string(kEvery) });
    result.lines = LoggedAfterPrefix(result.run, "LevelDefend: ");
    for (const std::string& line : LoggedAfterPrefix(result.run, "Wave spawner: "))
        result.lines.push_back("spawner " + line);
    result.frameFiles = ListFiles(result.framesDir);
    std::sort(result.frameFiles.begin(), result.frameFiles.end());
    return result;
}

// y counted from the bottom, as the camera's screen.
bool IsYellow(const PNGTestImage& image, int x, int y)
{
    const uint8_t* p = &image.pixels[size_t(image.height - 1 - y) * image.width * image.channels + size_t(x) * image.channels];
    return p[0] > 200 && p[1] > 200 && p[2] < 60;
}

TEST(LevelDefendPlayerTest, UnitsInARangeAreShotAndEachKillAddsItsBountyToTheHudsMoney)
{
    PlayerTestFolder folder;
    DefendRun first = RunLevel(folder, "First");
    ASSERT_TRUE(first.run.exited && first.run.exitCode == 0) << first.run.Describe();

    std::map<int, int> moneyAt, killsAt, waveAt;  // frame -> value
    std::map<int, std::vector<std::pair<float, float>>> shotsAt;
    std::map<std::string, int> turned;  // turret -> frames seen turned
    for (const std::string& line : first.lines)
    {
        std::istringstream in(line);
        std::string word;
        in >> word;
        if (word == "money" || word == "kills" || word == "wave")
        {
            std::string value, at, frameWord;
            int frame = 0;
            in >> value >> at >> frameWord >> frame;
            (word == "money" ? moneyAt : word == "kills" ? killsAt : waveAt)[frame] =
                std::atoi(value.c_str() + (word == "money" ? 1 : 0));
        }
        else if (word == "frame")
        {
            int frame = 0;
            std::string what, name;
            in >> frame >> what;
            if (what == "shot")
            {
                float x = 0, y = 0;
                in >> x >> y;
                shotsAt[frame].push_back({ x, y });
            }
            else
            {
                float x = 0, y = 0;
                in >> name >> x >> y;
                if (std::fabs(x - 1.0f) > 1e-4f || std::fabs(y) > 1e-4f)
                    ++turned[name];
            }
        }
    }
    ASSERT_FALSE(moneyAt.empty()) << first.run.Describe();
    ASSERT_EQ(1u, killsAt.count(1));
    EXPECT_EQ(0, killsAt[1]);
    ASSERT_GE(killsAt.size(), 4u) << "at least three kills";
    // Each kill raises the money in its frame by the bounty of a first
    // waves' type: 60 for type 1, 20 for type 6.
    int kills = 0, money = moneyAt.begin()->second;
    for (const auto& k : killsAt)
    {
        if (k.first == 1)
            continue;
        SCOPED_TRACE("frame " + std::to_string(k.first));
        EXPECT_EQ(kills + 1, k.second) << "one kill a frame";
        kills = k.second;
        ASSERT_EQ(1u, moneyAt.count(k.first)) << "the money changes with the kill";
        const int bounty = moneyAt[k.first] - money;
        EXPECT_TRUE(bounty == 60 || bounty == 20) << bounty;
        money = moneyAt[k.first];
        EXPECT_GT(k.first, 450) << "no kill before the countdown ends";
    }
    EXPECT_EQ(money, moneyAt.rbegin()->second) << "the money changes only with kills";
    EXPECT_GE(turned["DefenderA"], 1) << "the first unit's turret turned";

    // A shot logged in a written frame is yellow there.
    int seen = 0;
    for (const auto& frame : shotsAt)
    {
        if (frame.first % kEvery != 0)
            continue;
        const size_t index = frame.first / kEvery - 1;
        ASSERT_LT(index, first.frameFiles.size());
        PNGTestImage image;
        ASSERT_TRUE(ReadPNGForTest(first.framesDir + "/" + first.frameFiles[index], image));
        for (const auto& p : frame.second)
        {
            const int x = (int)(160 + 16 * p.first), y = (int)(240 + 16 * p.second);
            if (x < 2 || x >= image.width - 2 || y < 2 || y >= image.height - 2)
                continue;
            ++seen;
            EXPECT_TRUE(IsYellow(image, x, y)) << "shot at " << p.first << "," << p.second << " in frame " << frame.first;
        }
    }
    EXPECT_GE(seen, 1) << "a shot in a written frame";

    // Each finished wave is banked and saved: the store in the device home
    // holds the next wave's index and the money the HUD showed then.
    ASSERT_GE(waveAt.size(), 2u) << "a wave finished";
    const int lastWaveFrame = waveAt.rbegin()->first;
    auto moneyThen = moneyAt.upper_bound(lastWaveFrame);
    --moneyThen;
    std::map<std::string, StoredValue> stored;
    std::string error;
    ASSERT_TRUE(ReadStoreFile(folder.Sub("FirstHome") + "/Library/Preferences/com.zorva.game.prefs", stored, error)) << error;
    EXPECT_EQ(waveAt.rbegin()->second, stored["progress.wavesDone"].integer);
    EXPECT_EQ(moneyThen->second, stored["progress.funds"].integer);
    EXPECT_EQ(9, stored["progress.level"].integer);
    EXPECT_EQ(1, stored["progress.inProgress"].integer);

    DefendRun second = RunLevel(folder, "Second");
    ASSERT_TRUE(second.run.exited && second.run.exitCode == 0) << second.run.Describe();
    EXPECT_EQ(first.lines, second.lines) << "the same log";

    // A run on the first run's home resumes at the saved wave with the
    // saved money.
    DefendRun resumed = RunLevel(folder, "Resumed", "First", "2");
    ASSERT_TRUE(resumed.run.exited && resumed.run.exitCode == 0) << resumed.run.Describe();
    const std::string wave = "wave " + std::to_string(stored["progress.wavesDone"].integer) + " at frame 1";
    const std::string funds = "money $" + std::to_string(stored["progress.funds"].integer) + " at frame 1";
    EXPECT_NE(std::find(resumed.lines.begin(), resumed.lines.end(), wave), resumed.lines.end()) << resumed.run.Describe();
    EXPECT_NE(std::find(resumed.lines.begin(), resumed.lines.end(), funds), resumed.lines.end()) << resumed.run.Describe();
}
}
