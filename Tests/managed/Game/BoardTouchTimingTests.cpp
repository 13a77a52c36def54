// The board's touch scripts on the simulated device, frame by frame: the
// release timing of the toggles and the unit's touch, the press timing of
// the sell button, the renderer test of some and not others, one ray
// through two scripts, and the scene loads and the next-wave button
// (Tests/Managed/Game/BoardTapScene.cs).
#include <string>
#include <vector>

#include "Tests/Support/LogCapture.h"
#include "Tests/managed/Game/BoardTapTest.h"

namespace
{
using namespace boardtap;

const bool gEnvironment = AddGameScriptTestEnvironment();

struct TimingCase
{
    const char* what;
    std::vector<FrameTouches> frames;
    // Press the mouse again before frame 2, as a second press in the
    // frame after the first.
    bool pressAgain;
    const char* toggle;
    const char* unit;
    const char* sale;
};

class BoardTouchTimingTest : public BoardTapTest
{
protected:
    std::string Run(const std::vector<FrameTouches>& frames, bool pressAgain, const std::string& probe)
    {
        if (!pressAgain)
            return Timeline(frames, probe);
        std::string first = Timeline({ frames[0] }, probe);
        PressAgainBeforeTheNextFrame();
        std::vector<FrameTouches> rest(frames.begin() + 1, frames.end());
        std::string later = Timeline(rest, probe, 2);
        return first + (first.empty() || later.empty() ? "" : " ") + later;
    }
};

// One table for the three timings: a toggle (acts on the first frame
// after the touch-down, no renderer test), the unit's touch (the same
// timing, its renderer required) and the sell button (acts in the
// touch-down frame).
TEST_F(BoardTouchTimingTest, PressReleaseAndToggleScriptsActInTheFramesTheirTimingSays)
{
    const std::vector<TimingCase> cases = {
        { "a press, then nothing", Frames({ Down(), Up() }, 4), false, "2:True paused", "2:U 111", "1:60 0" },
        { "two presses on consecutive frames", Frames({ Down() }, 5), true, "3:True paused", "3:U 111", "1:60 0" },
        { "a finger held for sixty frames", Frames({ Down() }, 61), false, "2:True paused", "2:U 111", "1:60 0" },
        { "a press beside the object", Frames({ Down(kBesideX, kBesideY), Up(kBesideX, kBesideY) }, 4), false, "", "",
          "" },
        { "beside, then moved onto the object in the next frame", Frames({ Down(kBesideX, kBesideY), Move(kCentreX, kCentreY) }, 4),
          false, "2:True paused", "2:U 111", "" },
        { "on the object, then moved off it in the next frame", Frames({ Down(), Move(kBesideX, kBesideY) }, 4), false, "", "",
          "1:60 0" },
        { "two taps", Frames({ Down(), Up(), {}, Down(), Up() }, 7), false, "2:True paused 5:False running",
          "2:U 111 5:U 000", "1:60 0" },
    };
    for (const TimingCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        Build("camera; P 0 0 0 PauseToggle");
        EXPECT_EQ(c.toggle, Run(c.frames, c.pressAgain, "paused P"));
        EXPECT_EQ("", CallGameScript("BoardTapScene", "Clear"));
        Settle();
        Build("camera; U 0 0 0 UnitTouch");
        EXPECT_EQ(c.unit, Run(c.frames, c.pressAgain, "shown U"));
        EXPECT_EQ("", CallGameScript("BoardTapScene", "Clear"));
        Settle();
        Build("camera; controller; S 0 0 0 UnitSellButton");
        EXPECT_EQ(c.sale, Run(c.frames, c.pressAgain, "sales"));
        EXPECT_EQ("", CallGameScript("BoardTapScene", "Clear"));
        Settle();
    }
}

TEST_F(BoardTouchTimingTest, AHiddenObjectIsIgnoredByTheScriptsThatTestTheRendererAndNotByTheToggles)
{
    Build("camera; controller; U 0 0 0 UnitTouch hidden");
    EXPECT_EQ("", Timeline(Frames({ Down(), Up() }, 3), "shown U"));
    EXPECT_EQ("", CallGameScript("BoardTapScene", "Clear"));
    Settle();
    Build("camera; controller; S 0 0 0 UnitSellButton hidden");
    EXPECT_EQ("", Timeline(Frames({ Down(), Up() }, 3), "sales"));
    EXPECT_EQ("", CallGameScript("BoardTapScene", "Clear"));
    Settle();
    Build("camera; P 0 0 0 PauseToggle hidden");
    EXPECT_EQ("2:True paused", Timeline(Frames({ Down(), Up() }, 3), "paused P"));
}

TEST_F(BoardTouchTimingTest, TwoScriptsOnOneRayBothAct)
{
    Build("camera; A 0 0 0 UnitTouch; B 0 0 3 UnitTouch; C 3 0 0 UnitTouch");
    EXPECT_EQ("2:A 111,B 111,C 000 5:A 000,B 000,C 000", Timeline(Frames({ Down(), Up(), {}, Down(), Up() }, 6), "shown A,B,C"));
}

TEST_F(BoardTouchTimingTest, AUnitTouchedAgainHidesAndATouchElsewhereHidesAndTheNextTouchShows)
{
    Build("camera; U 0 0 0 UnitTouch");
    const std::vector<FrameTouches> frames = {
        Down(), Up(), {}, Down(), Up(), {}, Down(), Up(), {}, Down(kBesideX, kBesideY), Up(kBesideX, kBesideY), {}, Down(), Up(),
    };
    EXPECT_EQ("2:U 111 5:U 000 8:U 111 11:U 000 14:U 111", Timeline(frames, "shown U"));
}

TEST_F(BoardTouchTimingTest, NothingTouchesAUnitWhileTheGameIsPausedAndAfterwardsItIsTouchedAgain)
{
    Build("camera; U 0 0 0 UnitTouch");
    ASSERT_EQ("", CallGameScript("BoardTapScene", "SetPaused", "1"));
    EXPECT_EQ("", Timeline(Frames({ Down(), Up() }, 4), "shown U"));
    ASSERT_EQ("", CallGameScript("BoardTapScene", "SetPaused", "0"));
    EXPECT_EQ("2:U 111", Timeline(Frames({ Down(), Up() }, 4), "shown U"));
}

TEST_F(BoardTouchTimingTest, TheSpeedToggleGoesFastOnTheFrameAfterItsTapBlinksEveryThreeTenthsAndStaysShownWhenNormal)
{
    Build("camera; T 0 0 0 SpeedToggle");
    std::vector<FrameTouches> frames = Frames({ Down(), Up() }, 45);
    frames[30] = Down();
    frames[31] = Up();
    // Frames of 1/32 s: the blink's clock runs from the first frame, so
    // ten frames make the first 0.3 s.
    EXPECT_EQ("2:True True 10:True False 20:True True 30:True False 32:False True", Timeline(frames, "fast T"));
}

TEST_F(BoardTouchTimingTest, TheNextWaveButtonCallsTheWaveOnceAndThenIgnoresTapsWhileHidden)
{
    Build("camera; controller; W 0 0 0 NextWaveButton");
    ASSERT_EQ("", CallGameScript("BoardTapScene", "SetReady", "0"));
    EXPECT_EQ("2:True False", Timeline(Frames({ Down(), Up() }, 3), "wave W"));
    ASSERT_EQ("", CallGameScript("BoardTapScene", "SetReady", "0"));
    EXPECT_EQ("", Timeline(Frames({ Down(), Up() }, 3), "wave W"));
}

// The load is asked of the engine, which has no such level here and says
// so; the new game's events follow it.
TEST_F(BoardTouchTimingTest, TouchLoadLevelAsksForBuildIndexOneThenStartsANewGame)
{
    Build("camera; controller; L 0 0 0 TouchLoadLevel");
    ASSERT_EQ("", CallGameScript("BoardTapScene", "LogEvents"));
    LogCapture log;
    Timeline(Frames({ Down(), Up() }, 3), "events");
    std::string lines;
    for (const CapturedLogEntry& entry : log.Entries())
    {
        const std::string first = entry.message.substr(0, entry.message.find('\n'));
        lines += (lines.empty() ? "" : "|") + (first.find("(1) couldn't be loaded") != std::string::npos ? std::string("load 1") : first);
    }
    EXPECT_EQ("load 1|game event 9|game event 11|game event 7|game event 8", lines);
}

// The scene buttons of the touch-button family write their line, then ask
// for their scene (which this host has not, and says so); the inert one
// only shows its pressed look.
TEST_F(BoardTouchTimingTest, SceneButtonsLogTheirLineThenAskForTheirSceneAndTheInertButtonOnlyLooksPressed)
{
    const struct
    {
        const char* kind;
        const char* lines;
    } cases[] = {
        { "NoteThenLoadButton", "Load menu|load LevelSelect" },
        { "LogThenLoadButton", "Restart|load TitleScreen" },
        { "InertTouchButton", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        ASSERT_EQ("", CallGameScript("TapScene", "Build", std::string("camera; button A 0 0 0 material kind ") + c.kind));
        LogCapture log;
        Timeline(Frames({ Down(), Up() }, 3), "none");
        std::string lines;
        for (const CapturedLogEntry& entry : log.Entries())
        {
            std::string line = entry.message.substr(0, entry.message.find('\n'));
            const size_t quote = line.find("Level '");
            if (quote == 0)
                line = "load " + line.substr(7, line.find('\'', 7) - 7);
            lines += (lines.empty() ? "" : "|") + line;
        }
        EXPECT_EQ(c.lines, lines);
        EXPECT_EQ("armed False material Pressed", CallGameScript("TapScene", "State", "A"));
        EXPECT_EQ("", CallGameScript("BoardTapScene", "Clear"));
        Settle();
    }
}

// Every hit on an object of the set name asks for the load, all in the
// frame after the touch-down; another script's own object is not needed.
TEST_F(BoardTouchTimingTest, NamedLoadLevelAsksOnceForEveryHitOnTheNamedObjects)
{
    const struct
    {
        const char* scene;
        int loads;
    } cases[] = {
        { "camera; StartBoard 0 0 0 none; StartBoard 0 0 3 none; N 3 0 0 NamedLoadLevel", 2 },
        { "camera; StartBoard 0 0 0 none; Other 0 0 3 none; N 3 0 0 NamedLoadLevel", 1 },
        { "camera; Other 0 0 0 none; N 0 0 3 NamedLoadLevel", 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.scene);
        Build(c.scene);
        LogCapture log;
        std::vector<int> loadsByFrame;
        for (const FrameTouches& touches : Frames({ Down(), Up() }, 3))
        {
            const size_t before = log.Count();
            Timeline({ touches }, "none");
            int loads = 0;
            for (size_t i = before; i < log.Count(); ++i)
                loads += log.Entries()[i].message.find("(1) couldn't be loaded") != std::string::npos;
            loadsByFrame.push_back(loads);
        }
        EXPECT_EQ((std::vector<int>{ 0, c.loads, 0 }), loadsByFrame);
        EXPECT_EQ("", CallGameScript("BoardTapScene", "Clear"));
        Settle();
    }
}

// A script's own camera comes before the main one: a unit whose own camera
// looks out from inside it casts past itself, so the tap that the main
// camera's ray would bring to it finds it not.
TEST_F(BoardTouchTimingTest, AScriptsOwnCameraComesBeforeTheMainCamera)
{
    const struct
    {
        const char* scene;
        const char* timeline;
    } cases[] = {
        { "camera; U 0 0 0 UnitTouch", "2:U 111" },
        { "camera; U 0 0 0 UnitTouch owncamera", "" },
        { "U 0 0 0 UnitTouch", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.scene);
        Build(c.scene);
        EXPECT_EQ(c.timeline, Timeline(Frames({ Down(), Up() }, 3), "shown U"));
        EXPECT_EQ("", CallGameScript("BoardTapScene", "Clear"));
        Settle();
    }
}
}
