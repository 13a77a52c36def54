// The GUI showcase level in the player's presented frames: GUI texts, a
// bordered GUI texture and a text mesh drawn with the built-in font, where
// their scripts say they are, on both graphics devices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Math/Rect.h"
#include "Tests/Classes/Main/PlayerTestSupport.h"
#include "Tests/Support/PNGTestReader.h"

#ifdef ZORVA_CONTENT_DIR
namespace
{
const char kPrefix[] = "PlayerGUI: ";
const int kWidth = 480, kHeight = 320;

struct ShowcaseRun
{
    PlayerRun run;
    PNGTestImage frame;
};

// The showcase with the built-in resources, 14 frames, the taps of
// gui-taps.txt; the 4th frame read back.
void RunShowcase(const PlayerTestFolder& folder, const std::string& api, ShowcaseRun& out)
{
    std::vector<std::string> descriptions = StartingBundle("GUIShowcaseScene.bundle.txt", "LandscapePlayer.bundle.txt");
    descriptions.push_back(std::string(ZORVA_CONTENT_DIR) + "/DefaultResources.bundle.txt");
    const std::string bundle = folder.Sub("Bundle" + api);
    ASSERT_EQ("", BuildPlayerBundle(descriptions, bundle));
    const std::string frames = folder.Sub("Frames" + api);
    out.run = RunPlayer({"--bundle", bundle, "--home", folder.Sub("Home" + api), "--gl-api", api, "--frames", "14",
                         "--frames-out", frames, "--events", PlayerFixturePath("gui-taps.txt")});
    ASSERT_TRUE(out.run.exited) << out.run.Describe();
    ASSERT_EQ(0, out.run.exitCode) << out.run.Describe();
    ASSERT_TRUE(ReadPNGForTest(frames + "/frame-000004.png", out.frame)) << out.run.Describe();
    ASSERT_EQ(kWidth, out.frame.width);
    ASSERT_EQ(kHeight, out.frame.height);
}

// A pixel, x and y from the bottom left.
std::vector<int> Pixel(const PNGTestImage& image, int x, int y)
{
    const uint8_t* p = &image.pixels[size_t(image.height - 1 - y) * image.width * image.channels + size_t(x) * image.channels];
    return std::vector<int>{ p[0], p[1], p[2] };
}

bool Lit(const PNGTestImage& image, int x, int y)
{
    const std::vector<int> p = Pixel(image, x, y);
    return p[0] + p[1] + p[2] > 60;
}

// The rectangle a script logged for the named element.
bool LoggedRect(const PlayerRun& run, const std::string& name, Rectf& rect)
{
    for (const std::string& line : LoggedAfterPrefix(run, kPrefix))
    {
        std::istringstream words(line);
        std::string rectWord, element;
        if (words >> rectWord >> element && rectWord == "rect" && element == name &&
            words >> rect.x >> rect.y >> rect.width >> rect.height)
            return true;
    }
    return false;
}

// The text mesh's world bounds its script logged: x least and most, then y.
bool LoggedTextMeshBounds(const PlayerRun& run, float& minX, float& maxX, float& minY, float& maxY)
{
    for (const std::string& line : LoggedAfterPrefix(run, kPrefix))
    {
        std::istringstream words(line);
        std::string text, mesh, bounds;
        if (words >> text >> mesh >> bounds && bounds == "bounds" && words >> minX >> maxX >> minY >> maxY)
            return true;
    }
    return false;
}

// Lit pixels inside the rectangle, and lit pixels in a band of `margin`
// pixels around it.
void CountLit(const PNGTestImage& image, const Rectf& r, int margin, int& inside, int& around)
{
    inside = around = 0;
    const int x0 = int(std::floor(r.x)), y0 = int(std::floor(r.y));
    const int x1 = int(std::ceil(r.x + r.width)), y1 = int(std::ceil(r.y + r.height));
    for (int y = std::max(0, y0 - margin); y < std::min(kHeight, y1 + margin); ++y)
        for (int x = std::max(0, x0 - margin); x < std::min(kWidth, x1 + margin); ++x)
        {
            const bool in = x >= x0 && x < x1 && y >= y0 && y < y1;
            if (Lit(image, x, y))
                ++(in ? inside : around);
        }
}
} // namespace

bool IsRed(const std::vector<int>& p)
{
    return p[0] > 200 && p[1] < 50 && p[2] < 50;
}

bool IsBlue(const std::vector<int>& p)
{
    return p[2] > 200 && p[0] < 50 && p[1] < 50;
}

// Every element's rectangle as its script logs it, the same on both
// devices: the panel from its position, scale 0 and inset; the counter's
// block hangs from its pixel origin (floor(480 x 0.05 + 0.5), floor(320 x
// 0.95 + 0.5)); the title is centred on (0.5, 0.7) of the screen and, at a
// tenth of a font pixel a unit and 0.05 of the screen a unit, its line is
// 1.6 times the counter's on 320 rows. Text pixels lie inside each text's
// rectangle and none in a band around it; the text mesh at the world origin
// is centred on the screen, its pixels within the bounds its renderer gives
// scripts; the panel's borders keep 4 pixels of whole
// texture cells while its middle stretches; a tap on the panel hits it, one
// beside it hits nothing.
TEST(PlayerGUIShowcase, TextsTexturesAndTextMeshesShowWhereTheirScriptsSayOnBothDevices)
{
    PlayerTestFolder folder;
    ShowcaseRun runs[2];
    const char* apis[2] = { "2", "1" };
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(std::string("--gl-api ") + apis[i]);
        RunShowcase(folder, apis[i], runs[i]);
        if (HasFatalFailure())
            return;
        const PlayerRun& run = runs[i].run;
        const PNGTestImage& frame = runs[i].frame;

        Rectf panel, counter, title;
        ASSERT_TRUE(LoggedRect(run, "Panel", panel)) << run.Describe();
        ASSERT_TRUE(LoggedRect(run, "Counter", counter)) << run.Describe();
        ASSERT_TRUE(LoggedRect(run, "Title", title)) << run.Describe();
        EXPECT_EQ(40.0f, panel.x);
        EXPECT_EQ(44.0f, panel.y);
        EXPECT_EQ(400.0f, panel.width);
        EXPECT_EQ(40.0f, panel.height);
        EXPECT_EQ(24.0f, counter.x);
        EXPECT_EQ(304.0f, counter.y + counter.height);
        EXPECT_GT(counter.width, 0.0f);
        EXPECT_NEAR(240.0f, title.x + title.width / 2, 1e-3f);
        EXPECT_NEAR(224.0f, title.y + title.height / 2, 1e-3f);
        EXPECT_NEAR(counter.height * 1.6f, title.height, 1e-3f);

        const Rectf texts[2] = { counter, title };
        for (const Rectf& r : texts)
        {
            int inside = 0, around = 0;
            CountLit(frame, r, 4, inside, around);
            EXPECT_GT(inside, 20) << r.x << ", " << r.y;
            EXPECT_EQ(0, around) << r.x << ", " << r.y;
        }
        // The text mesh: one line (the counter's height in font pixels) at
        // a tenth of a unit a pixel, centred 10 units in front of the
        // 60-degree camera: 160 / (10 tan 30) screen pixels a unit.
        const float halfLine = counter.height * 0.1f / 2 * 160.0f / (10.0f * std::tan(30.0f * 3.14159265f / 180.0f));
        const int signBottom = int(std::floor(160.0f - halfLine)), signTop = int(std::ceil(160.0f + halfLine));
        int sign = 0, beside = 0;
        for (int x = 100; x < 380; ++x)
            for (int y = 120; y < 200; ++y)
                if (Lit(frame, x, y))
                    ++(y >= signBottom && y <= signTop ? sign : beside);
        EXPECT_GT(sign, 100);
        EXPECT_EQ(0, beside);
        // Across, the sign's pixels lie within the world bounds its renderer
        // gives scripts, projected the same way, and reach near both ends.
        float minX = 0, maxX = 0, minY = 0, maxY = 0;
        ASSERT_TRUE(LoggedTextMeshBounds(run, minX, maxX, minY, maxY)) << run.Describe();
        const float pixelsPerUnit = 160.0f / (10.0f * std::tan(30.0f * 3.14159265f / 180.0f));
        const int left = int(std::floor(240.0f + minX * pixelsPerUnit)), right = int(std::ceil(240.0f + maxX * pixelsPerUnit));
        EXPECT_LT(minY, 0.0f);
        EXPECT_GT(maxY, 0.0f);
        int outside = 0, nearLeft = 0, nearRight = 0;
        for (int x = 0; x < kWidth; ++x)
            for (int y = signBottom; y <= signTop; ++y)
                if (Lit(frame, x, y))
                {
                    outside += x < left || x > right ? 1 : 0;
                    nearLeft += x >= left && x < left + 8 ? 1 : 0;
                    nearRight += x <= right && x > right - 8 ? 1 : 0;
                }
        EXPECT_EQ(0, outside) << left << " to " << right;
        EXPECT_GT(nearLeft, 0) << left;
        EXPECT_GT(nearRight, 0) << right;

        // The panel's cells: red where column + row of the 4-texel cells is
        // even. Its left border is cell column 0 for 4 pixels, its bottom
        // border cell row 0 for 4 rows; the middle spreads cell columns 1
        // and 2 over 392 pixels.
        struct Cell
        {
            int x, y;
            bool red;
        };
        const Cell cells[] = {
            { 40, 44, true },  { 43, 44, true },  { 44, 44, false }, { 43, 47, true },  { 43, 48, false },
            { 140, 45, false }, { 239, 45, false }, { 240, 45, true }, { 435, 45, true }, { 436, 45, false },
            { 439, 83, true },  { 41, 83, false },  { 100, 55, true }, { 100, 70, false },
        };
        for (const Cell& c : cells)
        {
            const std::vector<int> p = Pixel(frame, c.x, c.y);
            EXPECT_TRUE(c.red ? IsRed(p) : IsBlue(p)) << c.x << ", " << c.y << ": " << p[0] << " " << p[1] << " " << p[2];
        }
        EXPECT_FALSE(Lit(frame, 39, 60));
        EXPECT_FALSE(Lit(frame, 440, 60));

        std::vector<std::string> logged = LoggedAfterPrefix(run, kPrefix);
        logged.erase(std::remove_if(logged.begin(), logged.end(),
                                    [](const std::string& line) { return line.rfind("text mesh bounds ", 0) == 0; }),
                     logged.end());
        EXPECT_EQ((std::vector<std::string>{ "text mesh Wave 2", "rect Counter 24 285 67 19", "rect Title 95.99999 208.8 288 30.4",
                                             "rect Panel 40 44 400 40", "tap at 240 64 hits Panel", "tap at 400 220 hits nothing" }),
                  logged);
    }
    // Both devices agree within a rounding step.
    int differing = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            const std::vector<int> a = Pixel(runs[0].frame, x, y), b = Pixel(runs[1].frame, x, y);
            for (int c = 0; c < 3; ++c)
                differing += std::abs(a[c] - b[c]) > 3 ? 1 : 0;
        }
    EXPECT_EQ(0, differing);
}
#endif
