// The first level of a portrait and of a landscape game, as its scripts and
// the presented frames see it: the screen, the main camera's rectangle,
// aspect and conversions are those of the settled screen from the first
// Start on, every frame has the screen's size, a tap lands where the user
// sees it, and the N-th frame file shows the state after the N-th Update.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "Tests/Classes/Main/PlayerTestSupport.h"
#include "Tests/Support/PNGTestReader.h"

namespace
{
const char kProbe[] = "PlayerOrientationProbe: ";
const int kFrames = 60;

float FromHex(const std::string& hex)
{
    const uint32_t bits = (uint32_t)std::stoul(hex, nullptr, 16);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// What the probe logs of the screen and the main camera at one moment.
struct ScreenView
{
    int width = 0, height = 0, orientation = 0;
    float rect[4] = {};
    float aspect = 0;
    float ahead[3] = {};
};

bool ParseScreenView(const std::string& line, const std::string& when, ScreenView& view)
{
    const std::string head = when + " screen ";
    if (line.compare(0, head.size(), head) != 0)
        return false;
    std::istringstream in(line.substr(head.size()));
    std::string orientationWord, pixelWord, rectWord, aspectWord, aspect, aheadWord, ahead[3];
    in >> view.width >> view.height >> orientationWord >> view.orientation >> pixelWord >> rectWord >> view.rect[0] >>
        view.rect[1] >> view.rect[2] >> view.rect[3] >> aspectWord >> aspect >> aheadWord >> ahead[0] >> ahead[1] >> ahead[2];
    if (!in || orientationWord != "orientation" || rectWord != "rect" || aspectWord != "aspect" || aheadWord != "ahead")
        return false;
    view.aspect = FromHex(aspect);
    for (int i = 0; i < 3; ++i)
        view.ahead[i] = FromHex(ahead[i]);
    return true;
}

struct OrientationCase
{
    const char* playerSettings;
    int width, height, orientation;
    // The tap at (300, 100) of the screen as the user sees it (from the top
    // left), as the scripts' touch position (from the bottom left).
    float touch[2];
};

const OrientationCase kCases[] = {
    {"PortraitPlayer.bundle.txt", 320, 480, 1, {300, 380}},
    {"LandscapePlayer.bundle.txt", 480, 320, 3, {300, 220}},
};

// The Update whose number a frame's clear colour spells: red the low 5
// bits, green the next 6.
int UpdateShown(const PNGTestImage& image, int x, int y)
{
    const uint8_t* p = &image.pixels[(size_t(y) * image.width + size_t(x)) * image.channels];
    return (p[0] >> 3) | ((p[1] >> 2) << 5);
}

class PlayerOrientationTest : public ::testing::TestWithParam<OrientationCase>
{
protected:
    PlayerTestFolder m_Folder;
};

TEST_P(PlayerOrientationTest, TheFirstLevelSeesTheSettledScreenAndEachFrameFileItsOwnUpdate)
{
    const OrientationCase& c = GetParam();
    const std::string bundle = m_Folder.Sub("Bundle");
    const std::string frames = m_Folder.Sub("Frames");
    ASSERT_EQ("", BuildPlayerBundle(StartingBundle("OrientationProbeScene.bundle.txt", c.playerSettings), bundle));
    for (const char* api : {"2", "1"})
    {
        SCOPED_TRACE(std::string("--gl-api ") + api);
        const std::string out = frames + api;
        PlayerRun run = RunPlayer({"--bundle", bundle, "--home", m_Folder.Sub(std::string("Home") + api), "--screen",
                                   "320x480", "--gl-api", api, "--frames", std::to_string(kFrames), "--frames-out", out,
                                   "--every", "1", "--events", PlayerFixturePath("orientation-tap.txt")});
        ASSERT_TRUE(run.exited) << run.Describe();
        ASSERT_EQ(0, run.exitCode) << run.Describe();

        // Start and the 60th Update see the same screen: its size and
        // orientation, a camera over all of it with its aspect, and a point
        // straight ahead at the screen's centre, 10 units away.
        const std::vector<std::string> logged = LoggedAfterPrefix(run, kProbe);
        ScreenView views[2];
        const char* whens[2] = {"start", "update 60"};
        for (int i = 0; i < 2; ++i)
        {
            SCOPED_TRACE(whens[i]);
            bool found = false;
            for (const std::string& line : logged)
                found = found || ParseScreenView(line, whens[i], views[i]);
            ASSERT_TRUE(found) << run.Describe();
            const ScreenView& v = views[i];
            EXPECT_EQ(c.width, v.width);
            EXPECT_EQ(c.height, v.height);
            EXPECT_EQ(c.orientation, v.orientation);
            EXPECT_EQ(0.0f, v.rect[0]);
            EXPECT_EQ(0.0f, v.rect[1]);
            EXPECT_EQ(float(c.width), v.rect[2]);
            EXPECT_EQ(float(c.height), v.rect[3]);
            EXPECT_FLOAT_EQ(float(c.width) / float(c.height), v.aspect);
            EXPECT_NEAR(c.width / 2.0, v.ahead[0], 1e-3);
            EXPECT_NEAR(c.height / 2.0, v.ahead[1], 1e-3);
            EXPECT_NEAR(10.0, v.ahead[2], 1e-4);
        }

        // The tap lands where the user sees it on the turned view.
        int touches = 0;
        for (const std::string& line : logged)
        {
            int update = 0;
            float x = 0, y = 0;
            if (std::sscanf(line.c_str(), "touch in Update %d at %f %f", &update, &x, &y) != 3)
                continue;
            ++touches;
            EXPECT_EQ(c.touch[0], x) << line;
            EXPECT_EQ(c.touch[1], y) << line;
        }
        EXPECT_EQ(1, touches) << run.Describe();

        // Every frame from the first has the screen's size and shows its own Update.
        ASSERT_EQ(size_t(kFrames), ListFiles(out).size());
        for (int n = 1; n <= kFrames; ++n)
        {
            char name[32];
            std::snprintf(name, sizeof name, "/frame-%06d.png", n);
            PNGTestImage image;
            ASSERT_TRUE(ReadPNGForTest(out + name, image)) << name;
            ASSERT_EQ(c.width, image.width) << name;
            ASSERT_EQ(c.height, image.height) << name;
            ASSERT_GE(image.channels, 3);
            EXPECT_EQ(n, UpdateShown(image, 0, 0)) << name;
            EXPECT_EQ(n, UpdateShown(image, c.width - 1, c.height - 1)) << name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PortraitAndLandscape, PlayerOrientationTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<OrientationCase>& info) {
                             return info.param.orientation == 1 ? std::string("Portrait") : std::string("Landscape");
                         });
} // namespace
