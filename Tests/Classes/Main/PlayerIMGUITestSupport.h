#pragma once
// What the player tests of the immediate-mode GUI scenes share: a run of a
// scene with the built-in resources and the game skin under a touch script,
// its presented frames read back, and their pixels compared with the skin's
// colours.
#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Math/Rect.h"
#include "Tests/Classes/Main/PlayerTestSupport.h"
#include "Tests/Support/PNGTestReader.h"

struct IMGUISceneRun
{
    PlayerRun run;
    // The folder of the presented frames.
    std::string frames;
};

// Builds the bundle of the descriptions with the built-in resources and the
// game skin after them, and runs the player on it on the graphics device
// for the frames, with the touches of the fixture `events`; the bundle,
// home and frames go in folder under names ending in `name`. A fatal
// failure when the bundle cannot be built or the player does not exit with 0.
void RunSkinnedScene(const PlayerTestFolder& folder, std::vector<std::string> descriptions, const std::string& name,
                     const std::string& api, int frames, const std::string& events, IMGUISceneRun& out);

// Builds the portrait player's bundle of the scene with the test managers
// and the built-in resources, and runs it for the frames on the device of
// the key's first character ("2" or "1"; the key also names the bundle,
// home and frames in folder), with the fixture `events` when one is named.
void RunPortraitScene(const PlayerTestFolder& folder, const std::string& scene, const std::string& key, int frames,
                      const std::string& events, IMGUISceneRun& out);

// The float whose bits a script logged as hexadecimal.
float FloatFromBits(const std::string& hex);

// The file of the presented frame with that number in the frames folder.
std::string FramePath(const std::string& frames, int number);

// The picture presented at the end of the frame whose frame count the
// scene's script logged.
PNGTestImage LoggedFrameImage(const IMGUISceneRun& run, int frame);

// Each device's run of a scene, made once for the tests that read it; null
// when it failed (the test that made it reports why).
template <typename Run>
const Run* RunOncePerDevice(const std::string& api, void (*make)(const PlayerTestFolder&, const std::string&, Run&))
{
    static PlayerTestFolder folder;
    static std::map<std::string, Run> runs;
    auto found = runs.find(api);
    if (found == runs.end())
    {
        Run& run = runs[api];
        make(folder, api, run);
        if (::testing::Test::HasFatalFailure())
            run.frames.clear();
        found = runs.find(api);
    }
    return found->second.frames.empty() ? nullptr : &found->second;
}

struct RGB
{
    int r, g, b;
};

// The steps of a 16-bit frame buffer (5 bits of red and blue), on every channel.
const RGB kFrameBufferSteps = { 8, 8, 8 };

// A pixel at GUI coordinates (from the top left); -1s outside the picture.
RGB At(const PNGTestImage& image, int x, int y);
// Each channel within the tolerance's.
bool Near(const RGB& a, const RGB& b, const RGB& tolerance = kFrameBufferSteps);
bool NearOneOf(const RGB& a, std::initializer_list<RGB> colours, const RGB& tolerance = kFrameBufferSteps);
std::string Describe(const RGB& c);

// The pixels of the rectangle as bright as the skin's text colours (every
// channel above 150, which no picture of the skin reaches).
int GlyphPixels(const PNGTestImage& image, const Rectf& r);
