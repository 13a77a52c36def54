// The player with a scene whose script turns the device script's taps into
// the main camera's rays, renders a switched-off camera into a render
// texture and reads it back, and turns the main camera's background red in
// its tenth frame: the rays against the camera's geometry worked out in
// double here, the texture's pixels, the presented frames' colours before
// and after the change.
#include <gtest/gtest.h>

#include <cmath>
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
const char kProbe[] = "PlayerCameraProbe: ";

float FromHex(const std::string& hex)
{
    const uint32_t bits = (uint32_t)std::stoul(hex, nullptr, 16);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The floats of "<word> hex hex ..." after the word.
std::vector<float> FloatsAfter(const std::string& line, const std::string& word, int count)
{
    std::istringstream in(line.substr(line.find(word) + word.size()));
    std::vector<float> values;
    std::string hex;
    for (int i = 0; i < count && in >> hex; ++i)
        values.push_back(FromHex(hex));
    return values;
}

class PlayerCameraTest : public ::testing::Test
{
protected:
    PlayerTestFolder m_Folder;
};

TEST_F(PlayerCameraTest, TapsBecomeTheMainCamerasRaysAndTheNewBackgroundIsPresented)
{
    const std::string bundle = m_Folder.Sub("Bundle");
    const std::string frames = m_Folder.Sub("Frames");
    ASSERT_EQ("", BuildPlayerBundle(StartingBundle("CameraProbeScene.bundle.txt"), bundle));
    PlayerRun run = RunPlayer({ "--bundle", bundle, "--home", m_Folder.Sub("Home"), "--screen", "320x480", "--frames",
                                "40", "--frames-out", frames, "--events", PlayerFixturePath("camera-taps.txt") });
    ASSERT_TRUE(run.exited) << run.Describe();
    EXPECT_EQ(0, run.exitCode) << run.Describe();

    const std::vector<std::string> logged = LoggedAfterPrefix(run, kProbe);
    ASSERT_FALSE(logged.empty()) << run.Describe();
    // The camera fills the 320 x 480 screen.
    ASSERT_EQ(0u, logged[0].find("main Probe Camera screen ")) << logged[0];
    const std::vector<float> screen = FloatsAfter(logged[0], "screen", 2);
    ASSERT_EQ((std::vector<float>{ 320.0f, 480.0f }), screen);

    const double kPi = 3.14159265358979323846;
    const double tanHalf = std::tan(60.0 * kPi / 360.0);
    const double aspect = 320.0 / 480.0;
    const double position[3] = { 0.0, 1.0, -10.0 };
    int taps = 0;
    for (const std::string& line : logged)
    {
        if (line.compare(0, 4, "tap ") != 0)
            continue;
        ++taps;
        const std::vector<float> mouse = FloatsAfter(line, "tap", 3);
        const std::vector<float> ray = FloatsAfter(line, "ray", 6);
        ASSERT_EQ(3u, mouse.size()) << line;
        ASSERT_EQ(6u, ray.size()) << line;
        EXPECT_EQ(0.0f, mouse[2]) << line;
        // The camera looks along +z: a screen point is a direction in its view.
        const double vx = (2.0 * mouse[0] / 320.0 - 1.0) * tanHalf * aspect;
        const double vy = (2.0 * mouse[1] / 480.0 - 1.0) * tanHalf;
        const double length = std::sqrt(vx * vx + vy * vy + 1.0);
        const double direction[3] = { vx / length, vy / length, 1.0 / length };
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(direction[i], ray[3 + i], 2e-6) << line << " direction " << i;
            EXPECT_NEAR(position[i] + direction[i] * (0.3 / direction[2]), ray[i], 2e-5) << line << " origin " << i;
        }
    }
    EXPECT_EQ(3, taps) << run.Describe();

    // The test player's colour buffers have 5, 6 and 5 bits: a colour comes
    // back rounded to them with its high bits repeated in the low ones.
    const auto stored = [](double value, int bits) {
        const int kept = (int)std::lround(value * ((1 << bits) - 1));
        return (kept << (8 - bits)) | (kept >> (2 * bits - 8));
    };
    const auto text = [](const std::vector<int>& c) {
        return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
    };
    const std::vector<int> blue = { stored(0.2, 5), stored(0.4, 6), stored(0.6, 5) };
    const std::vector<int> green = { stored(0.2, 5), stored(0.8, 6), stored(0.4, 5) };
    ASSERT_EQ((std::vector<int>{ 49, 101, 156 }), blue);

    // The switched-off camera rendered by the script filled the texture with
    // its background, which is still there a frame later, after the main
    // camera drew the screen; Render put back the camera current before it.
    EXPECT_GE(FindLine(logged, "rendered, current Probe Camera"), 0) << run.Describe();
    EXPECT_GE(FindLine(logged, "texture " + text(green) + " " + text(green) + " " + text(green)), 0) << run.Describe();

    // Each frame is presented at the start of the next: the tenth, whose
    // Update turned the background red, is the first red one.
    const int red = FindLine(logged, "red in Update 10");
    EXPECT_GE(red, 0) << run.Describe();
    struct Frame
    {
        const char* name;
        std::vector<int> colour;
    };
    const Frame expected[] = { { "frame-000009.png", blue }, { "frame-000010.png", { 255, 0, 0 } },
                               { "frame-000020.png", { 255, 0, 0 } } };
    for (const Frame& f : expected)
    {
        PNGTestImage image;
        ASSERT_TRUE(ReadPNGForTest(frames + "/" + f.name, image)) << f.name << "\n" << run.Describe();
        ASSERT_EQ(320, image.width);
        ASSERT_EQ(480, image.height);
        ASSERT_GE(image.channels, 3);
        const int samples[][2] = { { 0, 0 }, { 160, 240 }, { 319, 479 } };
        for (const auto& s : samples)
        {
            const uint8_t* p = &image.pixels[size_t(s[1]) * image.width * image.channels + size_t(s[0]) * image.channels];
            EXPECT_EQ(f.colour, (std::vector<int>{ p[0], p[1], p[2] })) << f.name << " at " << s[0] << ", " << s[1];
        }
    }
}
} // namespace
