/*
 * Builds a bundle from scene descriptions, runs the player on it as a child process and leaves the
 * run and its frames folder in the caller's result. The other functions turn that folder into
 * evidence: a frame number becomes a path, the path a decoded image, and the image single colours
 * or a count of bright pixels. The runners stop at their first fatal failure, which ends only the
 * runner itself, so callers check for it before they read the result.
 */
#include "Tests/Classes/Main/PlayerIMGUITestSupport.h"

#include <cstdint>
#include <cstring>

#include <cstdio>
#include <cstdlib>

// The name is added to the bundle, home and frames folders, so runs sharing one test folder need
// different names to stay apart.
void RunSkinnedScene(const PlayerTestFolder& folder, std::vector<std::string> descriptions, const std::string& name,
                     const std::string& api, int frames, const std::string& events, IMGUISceneRun& out)
{
#ifdef ZORVA_CONTENT_DIR
    descriptions.push_back(std::string(ZORVA_CONTENT_DIR) + "/DefaultResources.bundle.txt");
    descriptions.push_back(std::string(ZORVA_CONTENT_DIR) + "/GameSkin.bundle.txt");
#else
    FAIL() << "the build has no content folder for the built-in resources and the game skin";
#endif
    const std::string bundle = folder.Sub("Bundle" + name);
    ASSERT_EQ("", BuildPlayerBundle(descriptions, bundle));
    out.frames = folder.Sub("Frames" + name);
    out.run = RunPlayer({ "--bundle", bundle, "--home", folder.Sub("Home" + name), "--gl-api", api, "--frames",
                          std::to_string(frames), "--frames-out", out.frames, "--events", PlayerFixturePath(events) });
    ASSERT_TRUE(out.run.exited) << out.run.Describe();
    ASSERT_EQ(0, out.run.exitCode) << out.run.Describe();
}

void RunPortraitScene(const PlayerTestFolder& folder, const std::string& scene, const std::string& key, int frames,
                      const std::string& events, IMGUISceneRun& out)
{
    const std::string bundle = folder.Sub("Bundle" + key);
    ASSERT_EQ("", BuildPlayerBundle({ "PortraitPlayer.bundle.txt", "SettingsManagers.bundle.txt", "Managers.bundle.txt",
                                      "../../../Content/DefaultResources.bundle.txt", scene },
                                    bundle));
    out.frames = folder.Sub("Frames" + key);
    // The key's first character is passed as the graphics API, so a key must begin with it:
    // "2list" would run with --gl-api 2 and use the folder "Home2list".
    std::vector<std::string> arguments = { "--bundle", bundle, "--home", folder.Sub("Home" + key), "--gl-api",
                                           key.substr(0, 1), "--screen", "320x480", "--frames",
                                           std::to_string(frames), "--frames-out", out.frames };
    if (!events.empty())
        arguments.insert(arguments.end(), { "--events", PlayerFixturePath(events) });
    out.run = RunPlayer(arguments);
    ASSERT_TRUE(out.run.exited) << out.run.Describe();
    ASSERT_EQ(0, out.run.exitCode) << out.run.Describe();
}

float FloatFromBits(const std::string& hex)
{
    // The text is the float's bit pattern in hexadecimal, not a decimal value: "3f800000" gives
    // 1.0. Text without leading hex digits makes stoul throw.
    const uint32_t bits = static_cast<uint32_t>(std::stoul(hex, nullptr, 16));
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

std::string FramePath(const std::string& frames, int number)
{
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%06d.png", number);
    return frames + name;
}

PNGTestImage LoggedFrameImage(const IMGUISceneRun& run, int frame)
{
    PNGTestImage image;
    const std::string path = FramePath(run.frames, frame);
    // A failed read does not stop the test.
    EXPECT_TRUE(ReadPNGForTest(path, image)) << path << "\n" << run.run.Describe();
    return image;
}

RGB At(const PNGTestImage& image, int x, int y)
{
    // No real pixel has negative channels, so this marks a point outside the image.
    if (image.pixels.empty() || x < 0 || y < 0 || x >= image.width || y >= image.height)
        return { -1, -1, -1 };
    const uint8_t* p = &image.pixels[(size_t(y) * image.width + size_t(x)) * image.channels];
    return { p[0], p[1], p[2] };
}

bool Near(const RGB& a, const RGB& b, const RGB& tolerance)
{
    return std::abs(a.r - b.r) <= tolerance.r && std::abs(a.g - b.g) <= tolerance.g &&
           std::abs(a.b - b.b) <= tolerance.b;
}

bool NearOneOf(const RGB& a, std::initializer_list<RGB> colours, const RGB& tolerance)
{
    for (const RGB& c : colours)
        if (Near(a, c, tolerance))
            return true;
    return false;
}

std::string Describe(const RGB& c)
{
    return std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b);
}

int GlyphPixels(const PNGTestImage& image, const Rectf& r)
{
    int count = 0;
    for (int y = int(r.y); y < int(r.y + r.height); ++y)
        for (int x = int(r.x); x < int(r.x + r.width); ++x)
        {
            // All three channels must exceed 150, so a fill of 104 124 166 is not counted, nor is
            // a point outside the image.
            const RGB c = At(image, x, y);
            count += c.r > 150 && c.g > 150 && c.b > 150 ? 1 : 0;
        }
    return count;
}
