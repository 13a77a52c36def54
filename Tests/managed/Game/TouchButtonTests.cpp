// The game's touch buttons on the simulated device: touches reported to the
// screen as the device gives them, the input layer's emulated mouse, and a
// small physics scene of box colliders built by Tests/Managed/Game/TapScene.cs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Audio/AudioKitSeams.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/ShapeColliders.h"
#include "Runtime/Input/KeyNames.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Tests/Support/AudioAnalysis.h"
#include "Tests/managed/Game/TapDeviceTest.h"

namespace
{
const bool gEnvironment = AddGameScriptTestEnvironment();

using namespace tapdevice;

const FrameTouches kNone;

class TouchButtonTest : public TapDeviceTest
{
protected:
    void TearDown() override
    {
        EXPECT_EQ("", CallGameScript("TapScene", "Clear"));
        if (m_Clip != nullptr)
            DestroySingleObject(m_Clip);
        TapDeviceTest::TearDown();
    }

    void Build(const std::string& scene)
    {
        if (scene.find("clip") != std::string::npos)
            UseClip();
        ASSERT_EQ("", CallGameScript("TapScene", "Build", scene)) << scene;
    }

    // A short clip handed to the scene for the buttons that carry one.
    void UseClip()
    {
        m_Clip = Object::Produce<AudioClip>();
        m_Clip->Reset();
        const std::vector<uint8_t> bytes = audiotest::MakeWav(std::vector<float>(480, 0.25f), 1, 48000);
        m_Clip->InitFromMemory(bytes.data(), (uint32_t)bytes.size(), false, false, 0, false, 20, 0);
        MonoClass* klass = GetMonoManager().FindClassInAssemblies("", "TapScene");
        ASSERT_NE(nullptr, klass);
        MonoMethod* method = mono_class_get_method_from_name(klass, "UseClip", 1);
        ASSERT_NE(nullptr, method);
        void* args[] = { ObjectToScriptingWrapper(m_Clip) };
        MonoObject* exception = nullptr;
        mono_runtime_invoke(method, nullptr, args, &exception);
        ASSERT_EQ(nullptr, exception);
    }

    // Runs the frames, each after its touches, and answers what the game
    // scripts traced, as "frame:trace" for each frame that traced anything.
    std::string Timeline(const std::vector<FrameTouches>& frames)
    {
        std::string out;
        for (size_t i = 0; i < frames.size(); ++i)
        {
            if (!frames[i].empty())
                Report(frames[i], 1.0 + (double)i * kFrameStep);
            DeviceFrame();
            const std::string trace = TakeGameTrace();
            if (!trace.empty())
                out += (out.empty() ? "" : " ") + std::to_string(i + 1) + ":" + trace;
        }
        return out;
    }

    // A tap (down, then up a frame later) on the object's screen point; the
    // trace of the two frames.
    std::string Tap(const char* name)
    {
        const std::vector<float> at = ProbeFloats(CallGameScript("TapScene", "ScreenPoint", name));
        EXPECT_EQ(2u, at.size()) << name;
        if (at.size() != 2)
            return "";
        return Timeline({ Down(at[0], at[1]), Up(at[0], at[1]) });
    }

    // Ends the touches a case left down, so that the next one starts with
    // the mouse button up.
    void LiftEveryFinger()
    {
        Report({ Finger(0, kTouchPhaseEnded), Finger(1, kTouchPhaseEnded) }, 10.0);
        DeviceFrame();
        DeviceFrame();
        EXPECT_FALSE(m_Input->GetMouseButton(0)) << "no finger left down";
    }

    // How many sounds the kit started while the action ran.
    template<class Action> int SoundsStartedBy(Action action)
    {
        AudioKitRecordCalls(true);
        AudioKitTakeCalls();
        action();
        int plays = 0;
        for (const std::string& call : AudioKitTakeCalls())
            plays += call.find("playSound") != std::string::npos;
        AudioKitRecordCalls(false);
        return plays;
    }

    AudioClip* m_Clip = nullptr;
};

struct TimelineCase
{
    const char* what;
    const char* scene;
    std::vector<FrameTouches> frames;
    const char* trace;
};

TEST_F(TouchButtonTest, ATapArmsOnItsTouchDownFrameAndPressesInTheNextFrameAtThatFramesPosition)
{
    const std::vector<TimelineCase> cases = {
        { "lifted before the next frame", "camera; button A 0 0 0", Frames({ Down(), Up() }, 4),
          "1:A set up 2:A pressed at 160,240|A frame" },
        { "still held in the next frame", "camera; button A 0 0 0", Frames({ Down() }, 4),
          "1:A set up 2:A pressed at 160,240|A frame" },
        { "held for sixty frames presses once", "camera; button A 0 0 0", Frames({ Down() }, 61),
          "1:A set up 2:A pressed at 160,240|A frame" },
        { "down beside it, moved onto it within the frame", "camera; button A 0 0 0",
          Frames({ Down(kBesideX, kBesideY), Move(kCentreX, kCentreY) }, 3), "1:A set up 2:A pressed at 160,240|A frame" },
        { "down on it, moved off it within the frame", "camera; button A 0 0 0",
          Frames({ Down(), Move(kBesideX, kBesideY) }, 3), "1:A set up" },
        { "a tap on empty space", "camera; button A 0 0 0; button B 0 0 3",
          Frames({ Down(kBesideX, kBesideY), Up(kBesideX, kBesideY) }, 3), "1:A set up|B set up" },
        { "a second tap after the first presses again", "camera; button A 0 0 0",
          Frames({ Down(), Up(), kNone, Down(), Up() }, 6),
          "1:A set up 2:A pressed at 160,240|A frame 5:A pressed at 160,240|A frame" },
        // The screen holds mouse button 0 while any finger is down, so a
        // finger lifted as another lands makes no new touch-down frame.
        { "lifted as a second finger lands", "camera; button A 0 0 0",
          Frames({ Down(), { Finger(0, kTouchPhaseEnded, kCentreX, kCentreY), Finger(1, kTouchPhaseBegan, kCentreX, kCentreY) } }, 4),
          "1:A set up 2:A pressed at 160,240|A frame" },
        { "a hidden button in front of a visible one", "camera; button H 0 0 0 hidden; button V 0 0 3",
          Frames({ Down(), Up() }, 3), "1:H set up|V set up 2:V pressed at 160,240|V frame" },
        { "the same made the other way round", "camera; button V 0 0 3; button H 0 0 0 hidden",
          Frames({ Down(), Up() }, 3), "1:V set up|H set up 2:V pressed at 160,240|V frame" },
        { "a button without a renderer in front of a visible one", "camera; button V 0 0 3; button H 0 0 0 bare",
          Frames({ Down(), Up() }, 3), "1:V set up|H set up 2:V pressed at 160,240|V frame" },
        { "a button beside the ray", "camera; button A 3 0 0", Frames({ Down(), Up() }, 3), "1:A set up" },
        { "a hidden button", "camera; button A 0 0 0 hidden", Frames({ Down(), Up() }, 3), "1:A set up" },
        { "a button without a renderer", "camera; button A 0 0 0 bare", Frames({ Down(), Up() }, 3), "1:A set up" },
        { "no camera at all", "button A 0 0 0", Frames({ Down(), Up() }, 3), "1:A set up" },
        { "behind the main camera", "camera; button A 0 0 -20", Frames({ Down(), Up() }, 3), "1:A set up" },
    };
    for (const TimelineCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        Build(c.scene);
        EXPECT_EQ(c.trace, Timeline(c.frames));
        EXPECT_EQ("", CallGameScript("TapScene", "Disarmed", "")) << "every button disarmed";
        EXPECT_EQ("", CallGameScript("TapScene", "Clear"));
        TakeGameTrace();
        LiftEveryFinger();
    }
}

// Every button runs its own test: two on one ray both fire in the frame
// (in the engine's order of their frames).
TEST_F(TouchButtonTest, TwoButtonsOnOneRayBothFireInTheSameFrame)
{
    Build("camera; button A 0 0 0; button B 0 0 3");
    const std::string trace = Timeline({ Down(), Up(), kNone });
    EXPECT_EQ(0u, trace.find("1:A set up|B set up 2:")) << trace;
    EXPECT_NE(std::string::npos, trace.find("A pressed at 160,240|A frame")) << trace;
    EXPECT_NE(std::string::npos, trace.find("B pressed at 160,240|B frame")) << trace;
    EXPECT_EQ(std::string::npos, trace.find(" 3:")) << trace;
    for (const char* button : { "A", "B" })
    {
        const std::string hits = CallGameScript("TapScene", "Hits", button);
        EXPECT_TRUE(hits == "A B" || hits == "B A") << button << ": " << hits;
    }
}

// The walk over the hits counts only the button's own visible hit, with
// the physics layer's hits in the order it gave and reversed.
TEST_F(TouchButtonTest, TheWalkFindsTheOwnVisibleHitInEitherOrderOfTheHits)
{
    Build("camera; button H 0 0 0 hidden; button V 0 0 3; button W 0 0 6");
    DeviceFrame();
    EXPECT_EQ("", CallGameScript("MenuScriptTests", "TheWalkFindsTheOwnVisibleHitInEitherOrder"));
}

// A button's own camera comes before the main camera: the button stands
// behind the main camera, its box moved ahead of its own camera.
TEST_F(TouchButtonTest, AButtonsOwnCameraCastsTheRayBeforeTheMainCamera)
{
    for (const char* scene : { "camera; button A 0 0 -20 owncam", "button A 0 0 -20 owncam" })
    {
        SCOPED_TRACE(scene);
        Build(scene);
        const int id = std::stoi(CallGameScript("TapScene", "ColliderID", "A"));
        BoxCollider* box = dynamic_cast<BoxCollider*>(Object::FindInstanceInMemory(id));
        ASSERT_NE(nullptr, box);
        box->SetCenter(Vector3f(0, 0, 2.5f));
        EXPECT_EQ("1:A set up 2:A pressed at 160,240|A frame", Timeline({ Down(), Up() }));
        EXPECT_EQ("", CallGameScript("TapScene", "Clear"));
    }
}

// A mouse (the desktop window's) can go up and down again between two
// frames: the second down frame keeps the button armed, and the test waits
// for the first frame without one.
TEST_F(TouchButtonTest, AButtonDownAgainInTheNextFrameDelaysTheTestToTheFirstFrameWithoutOne)
{
    Build("camera; button A 0 0 0");
    EXPECT_EQ("1:A set up", Timeline({ Down() }));
    const int mouse0 = KeyNameToKeyCode("mouse 0");
    m_Input->SetKeyState(mouse0, false);
    m_Input->SetKeyState(mouse0, true);
    EXPECT_EQ("", Timeline({ kNone }));
    EXPECT_EQ("armed True material none", CallGameScript("TapScene", "State", "A"));
    EXPECT_EQ("none", CallGameScript("TapScene", "Hits", "A")) << "no ray cast in a frame that only arms";
    EXPECT_EQ("1:A pressed at 160,240|A frame", Timeline({ kNone, kNone }));
}

TEST_F(TouchButtonTest, TheClickSetsTheSourceAndPlaysOneShotAndTheMaterialFollowsOnlyWithBothSet)
{
    Build("camera; button A 0 0 0 source clip material");
    Timeline({ Down() });
    EXPECT_EQ(1, SoundsStartedBy([&] {
                  EXPECT_EQ("1:A pressed at 160,240|A frame", Timeline({ Up() })) << "the press in the frame after the touch-down";
              })) << "one one-shot";
    EXPECT_EQ("armed False material Pressed playOnAwake False volume 0.2 clip set",
              CallGameScript("TapScene", "State", "A"));
    EXPECT_EQ("A", CallGameScript("TapScene", "Hits", "A"));
}

TEST_F(TouchButtonTest, ASourceWithoutAClipKeepsItsSettingsAndNothingPlays)
{
    Build("camera; button A 0 0 0 source");
    EXPECT_EQ("", CallGameScript("TapScene", "PresetSource", "A"));
    EXPECT_EQ(0, SoundsStartedBy([&] { EXPECT_EQ("1:A set up 2:A pressed at 160,240|A frame", Timeline({ Down(), Up() })); }));
    EXPECT_EQ("armed False material none playOnAwake True volume 0.7 clip none", CallGameScript("TapScene", "State", "A"));
    EXPECT_EQ("A", CallGameScript("TapScene", "Hits", "A"));
}


// The pause scene: the keeper, the music player with its clip, the log in
// the trace, the overlay prefab, a pause button left of the centre ray and
// a resume button right of it.
const char* const kPauseScene = "keeper; music clip; logs; overlay; camera; "
                                "button P -1.5 0 0 kind PauseButton; button R 1.5 0 0 kind ResumeButton";

TEST_F(TouchButtonTest, PauseMakesOneOverlayAtItsPoseAndStartsTheMusicOnceAndResumeUndoesItAll)
{
    Build(kPauseScene);
    EXPECT_EQ(1, SoundsStartedBy([&] { Tap("P"); }));
    EXPECT_EQ("paused True overlay set clones 1 music playing with clip", CallGameScript("TapScene", "PauseState", ""));
    EXPECT_EQ("0 -6 -5 / 50 0 180", CallGameScript("TapScene", "Pose", "Overlay(Clone)"));
    // With the music stopped by hand, a second pause that started it again
    // would be seen.
    EXPECT_EQ("", CallGameScript("TapScene", "StopMusic", ""));
    Tap("P");
    EXPECT_EQ("paused True overlay set clones 1 music still with clip", CallGameScript("TapScene", "PauseState", ""))
        << "a second pause makes no second overlay and starts no music";
    Tap("R");
    EXPECT_EQ("paused False overlay none clones 0 music still with clip", CallGameScript("TapScene", "PauseState", ""));
    Tap("R");
    EXPECT_EQ("paused False overlay none clones 0 music still with clip", CallGameScript("TapScene", "PauseState", ""))
        << "a resume without an overlay clears the flag and stops the music all the same";
    Tap("P");
    EXPECT_EQ("paused True overlay set clones 1 music playing with clip", CallGameScript("TapScene", "PauseState", ""))
        << "a pause after the resume makes a fresh overlay";
    EXPECT_EQ("", TakeGameTrace()) << "nothing logged";
}

TEST_F(TouchButtonTest, TheReducedTapIgnoresTheRendererAndTheOverlayCloseButtonResumes)
{
    const std::vector<std::pair<const char*, const char*>> cases = {
        { "a pause button with its renderer off", "button P -1.5 0 0 hidden kind PauseButton" },
        { "a pause button without a renderer", "button P -1.5 0 0 bare kind PauseButton" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.first);
        Build(std::string("keeper; music clip; overlay; camera; ") + c.second + "; button R 1.5 0 0 hidden kind OverlayCloseButton");
        Tap("P");
        EXPECT_EQ("paused True overlay set clones 1 music playing with clip", CallGameScript("TapScene", "PauseState", ""));
        Tap("R");
        EXPECT_EQ("paused False overlay none clones 0 music still with clip", CallGameScript("TapScene", "PauseState", ""));
        EXPECT_EQ("", CallGameScript("TapScene", "Clear"));
    }
}

TEST_F(TouchButtonTest, AnOverlayGoneWithItsSceneCountsAsNoneAndTheNextPauseMakesAFreshOne)
{
    Build(kPauseScene);
    Tap("P");
    EXPECT_EQ("", CallGameScript("TapScene", "DestroyNow", "Overlay(Clone)"));
    EXPECT_EQ("", CallGameScript("TapScene", "StopMusic", ""));
    EXPECT_EQ("paused True overlay none clones 0 music still with clip", CallGameScript("TapScene", "PauseState", ""));
    Tap("P");
    EXPECT_EQ("paused True overlay set clones 1 music playing with clip", CallGameScript("TapScene", "PauseState", ""));
    EXPECT_EQ("0 -6 -5 / 50 0 180", CallGameScript("TapScene", "Pose", "Overlay(Clone)"));
}

TEST_F(TouchButtonTest, APrefabThatIsNoGameObjectIsRefusedAfterTheFlagWithOneErrorAndNoReference)
{
    Build("keeper; music clip; logs; camera; button P -1.5 0 0 badprefab kind PauseButton");
    EXPECT_EQ(0, SoundsStartedBy([&] {
                  EXPECT_EQ("2:error: The pause button's overlay prefab is not a game object; no overlay is shown.", Tap("P"));
              }));
    EXPECT_EQ("paused True overlay none clones 0 music still", CallGameScript("TapScene", "PauseState", ""));
}

TEST_F(TouchButtonTest, TheMenuButtonRemovesTheOverlayAndOpensTheMenuWithTheFlagAndMusicLeftOn)
{
    Build(std::string(kPauseScene) + "; button M 0 -1.5 0 kind MenuButton");
    Tap("P");
    EXPECT_EQ("2:load MainMenu", Tap("M"));
    EXPECT_EQ("paused True overlay none clones 0 music playing with clip", CallGameScript("TapScene", "PauseState", ""));
    EXPECT_EQ("1.05 1 1.05", CallGameScript("TapScene", "Scale", "M")) << "the button grew";
}

// Each simple button loads its scene in the frame of its press; the first
// also stops the music after asking for its scene, the pages button
// names the menu as the pages' origin before it.
TEST_F(TouchButtonTest, TheSimpleButtonsLoadTheirScenes)
{
    struct SceneCase
    {
        const char* button;
        const char* trace;
        const char* musicAfter;
    };
    const std::vector<SceneCase> cases = {
        { "SceneButtonA", "1:load Records music playing origin Elsewhere overlay none", "music still" },
        { "SceneButtonB", "1:load Options music playing origin Elsewhere overlay none", "music playing" },
        { "SceneButtonC", "1:load Credits music playing origin Elsewhere overlay none", "music playing" },
        { "OpenPagesButton", "1:load HelpPages music playing origin MainMenu overlay none", "music playing" },
    };
    for (const SceneCase& c : cases)
    {
        SCOPED_TRACE(c.button);
        Build(std::string("keeper; music clip; logs; camera; button B 0 0 0 kind ") + c.button);
        EXPECT_EQ("", CallGameScript("TapScene", "StartMusicAndWatch", ""));
        Timeline({ Down() });
        EXPECT_EQ(c.trace, Timeline({ Up() }));
        const std::string state = CallGameScript("TapScene", "PauseState", "");
        EXPECT_NE(std::string::npos, state.find(c.musicAfter)) << state;
        EXPECT_EQ("", CallGameScript("TapScene", "Clear"));
    }
}

// Tiles up to the keeper's unlocked count are open (their look, their
// collider, a tap choosing their level for a fresh start and opening the
// briefing); the others locked (their look, their collider off, so a tap
// goes through them, and a press reaching the button anyway does nothing).
TEST_F(TouchButtonTest, TheTilesOpenUpToTheUnlockedCountAndOnlyOpenTilesChooseTheirLevel)
{
    struct TileCase
    {
        const char* keeper;
        int tile;
        bool open;
    };
    const std::vector<TileCase> cases = {
        // A fresh install: the keeper's count of three.
        { "", 1, true },
        { "", 3, true },
        { "", 4, false },
        { " unlocked=1", 1, true },
        { " unlocked=1", 2, false },
        { " unlocked=9", 9, true },
        { " unlocked=8", 9, false },
    };
    for (const TileCase& c : cases)
    {
        const std::string tile = "Tile" + std::to_string(c.tile);
        SCOPED_TRACE(std::string("keeper") + c.keeper + ", " + tile);
        Build(std::string("keeper level=5 marker=restore") + c.keeper + "; logs; camera; tile " + std::to_string(c.tile) + " 0");
        DeviceFrame();
        EXPECT_EQ(std::string(c.open ? "on unlocked collider on unlocked True" : "on locked collider off unlocked False") + " keeper True",
                  CallGameScript("TapScene", "Tile", tile));
        EXPECT_EQ(c.open ? "2:load Briefing" : "", Timeline({ Down(), Up() })) << "a tap";
        EXPECT_EQ(std::string("level ") + (c.open ? std::to_string(c.tile) + " mode 1 marker fresh" : "5 mode 1 marker restore") +
                      " origin MainMenu",
                  CallGameScript("TapScene", "KeeperState", ""));
        EXPECT_EQ(c.open ? "1.05 1 1.05" : "1 1 1", CallGameScript("TapScene", "Scale", tile)) << "grown only when open";
        if (!c.open)
        {
            EXPECT_EQ("", CallGameScript("TapScene", "PressTile", tile));
            EXPECT_EQ("", TakeGameTrace()) << "a press on a locked tile loads nothing";
            EXPECT_EQ("level 5 mode 1 marker restore origin MainMenu", CallGameScript("TapScene", "KeeperState", ""));
        }
        EXPECT_EQ("", CallGameScript("TapScene", "Clear"));
        LiftEveryFinger();
    }
}

TEST_F(TouchButtonTest, ATileLeftWithoutItsNumberSaysSoOnceAndActsAsLevelMinusOne)
{
    Build("keeper; logs; camera; tile unset 0");
    EXPECT_EQ("error: A level tile's level number was not set.", TakeGameTrace()) << "on waking";
    EXPECT_EQ("", Timeline({ kNone, kNone })) << "once";
    EXPECT_EQ("on unlocked collider on unlocked True keeper True", CallGameScript("TapScene", "Tile", "Tileunset"));
    EXPECT_EQ("2:load Briefing", Timeline({ Down(), Up() }));
    EXPECT_EQ("level -1 mode 1 marker fresh origin MainMenu", CallGameScript("TapScene", "KeeperState", ""));
}

TEST_F(TouchButtonTest, TheBriefingShowsTheChosenLevelsTextsAndNothingForANumberThatIsNoLevel)
{
    struct BriefingCase
    {
        int level;
        const char* heading;
        const char* description;
    };
    const std::vector<BriefingCase> cases = {
        { 0, "", "" },
        { 1, "Field One: Meadow Pass",
          "A gentle start on an open meadow: one road winds\nfrom the west gate to the east. Build along its bends." },
        { 9, "Field Nine: Open Plain",
          "No walls at all on the open plain: the road is\nwhatever your keepers leave free. Build your own maze." },
        { 10, "", "" },
        { -1, "", "" },
    };
    for (const BriefingCase& c : cases)
    {
        SCOPED_TRACE(c.level);
        Build("keeper level=" + std::to_string(c.level) + "; briefing");
        DeviceFrame();
        EXPECT_EQ(c.heading, CallGameScript("TapScene", "Text", "BriefingHeading"));
        EXPECT_EQ(c.description, CallGameScript("TapScene", "Text", "BriefingDescription"));
        EXPECT_EQ("", CallGameScript("TapScene", "Clear"));
    }
}

// The start button's steps in order: the overlay removed, the mode set
// when the button has one, fresh start and the briefing as origin, the play
// scene asked for, then the music stopped.
TEST_F(TouchButtonTest, TheStartButtonRemovesTheOverlaySetsModeStartAndOriginThenLoadsThePlaySceneAndStopsTheMusic)
{
    struct StartCase
    {
        const char* what;
        const char* mode;
        bool paused;
        const char* keeper;
    };
    const std::vector<StartCase> cases = {
        { "mode -1, no overlay", "", false, "level 4 mode 1 marker fresh origin Briefing" },
        { "mode 2, no overlay", " mode 2", false, "level 4 mode 2 marker fresh origin Briefing" },
        { "mode -1 over the pause overlay", "", true, "level 4 mode 1 marker fresh origin Briefing" },
        { "mode 2 over the pause overlay", " mode 2", true, "level 4 mode 2 marker fresh origin Briefing" },
    };
    for (const StartCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        Build(std::string("keeper level=4 mode=1 marker=restore; music clip; logs; overlay; camera; "
                          "button P -1.5 0 0 kind PauseButton; button S 0 0 0 kind StartLevelButton") + c.mode);
        if (c.paused)
            Tap("P");
        EXPECT_EQ("", CallGameScript("TapScene", "StartMusicAndWatch", ""));
        EXPECT_EQ("2:load Battlefield music playing origin Briefing overlay none", Tap("S"));
        EXPECT_EQ(c.keeper, CallGameScript("TapScene", "KeeperState", ""));
        EXPECT_EQ(std::string("paused ") + (c.paused ? "True" : "False") + " overlay none clones 0 music still with clip",
                  CallGameScript("TapScene", "PauseState", ""));
        EXPECT_EQ("1.05 1 1.05", CallGameScript("TapScene", "Scale", "S"));
        EXPECT_EQ("", CallGameScript("TapScene", "Clear"));
    }
}

TEST_F(TouchButtonTest, TheContinueButtonFollowsTheSavedGameEveryFrameAndOpensItWithTheRestoreStart)
{
    Build("keeper level=2 mode=1 marker=fresh origin=Briefing; progress none 7 3; logs; camera; button C 0 0 0 kind ContinueButton");
    DeviceFrame();
    EXPECT_EQ("on noSave", CallGameScript("TapScene", "Look", "C"));
    EXPECT_EQ("", Tap("C")) << "without a saved game a tap only clicks";
    EXPECT_EQ("level 2 mode 1 marker fresh origin Briefing", CallGameScript("TapScene", "KeeperState", ""));
    EXPECT_EQ("", CallGameScript("TapScene", "SetProgress", "saved"));
    DeviceFrame();
    EXPECT_EQ("on save", CallGameScript("TapScene", "Look", "C"));
    EXPECT_EQ("", CallGameScript("TapScene", "SetProgress", "none"));
    DeviceFrame();
    EXPECT_EQ("on noSave", CallGameScript("TapScene", "Look", "C"));
    EXPECT_EQ("", CallGameScript("TapScene", "SetProgress", "saved"));
    EXPECT_EQ("2:load Battlefield", Tap("C"));
    EXPECT_EQ("level 7 mode 3 marker restore origin Briefing", CallGameScript("TapScene", "KeeperState", ""));
}

// The prompt waits (shown, for a tap) only for a fresh first level; every
// other start begins at once, and either way the level begins once and
// the prompt is gone.
TEST_F(TouchButtonTest, TheStartPromptWaitsOnlyForAFreshFirstLevelAndBeginsTheLevelOnce)
{
    struct PromptCase
    {
        const char* keeper;
        bool waits;
    };
    const std::vector<PromptCase> cases = {
        { "level=1 marker=fresh", true },
        { "level=1 marker=restore", false },
        { "level=2 marker=fresh", false },
        { "level=9 marker=restore", false },
        { "level=1 marker=levelWon", true },
    };
    for (const PromptCase& c : cases)
    {
        SCOPED_TRACE(c.keeper);
        Build(std::string("keeper ") + c.keeper + "; controller; camera; button S 0 0 0 hidden kind LevelStartPrompt");
        if (c.waits)
        {
            EXPECT_EQ("", Timeline({ kNone, kNone }));
            EXPECT_EQ("on none", CallGameScript("TapScene", "Look", "S"));
            EXPECT_EQ("LivesText False MoneyText False WaveText False", CallGameScript("TapScene", "Hud", ""));
            EXPECT_EQ("2:level begun", Timeline({ Down(), Up() }));
        }
        else
        {
            EXPECT_EQ("1:level begun", Timeline({ kNone, kNone }));
        }
        EXPECT_EQ("gone", CallGameScript("TapScene", "Look", "S"));
        EXPECT_EQ("LivesText True MoneyText True WaveText True", CallGameScript("TapScene", "Hud", ""));
        EXPECT_EQ("", Timeline({ Down(), Up(), kNone })) << "begun once";
        EXPECT_EQ("", CallGameScript("TapScene", "Clear"));
    }
}

const char* const kPagesScene = "; logs; pages; camera; button Back -1.5 0 0 kind PageBackButton; button Next 1.5 0 0 kind PageNextButton";

// Pages, the two buttons' looks and the back button's log lines after
// each tap, from the set-up frame on.
TEST_F(TouchButtonTest, ThePagesTurnInFourPageModeFromTheMenuOrAnyOtherOriginAndInTwoPageModeFromTheBriefing)
{
    struct Step
    {
        const char* tap;
        const char* trace;
        const char* display;
        const char* back;
        const char* next;
    };
    struct PagesCase
    {
        const char* origin;
        std::vector<Step> steps;
    };
    const std::vector<Step> fourPages = {
        { "", "", "on first", "off none", "on none" },
        { "Next", "", "on page2", "on none", "on none" },
        { "Next", "", "on page3", "on none", "on none" },
        { "Next", "", "on page4", "on none", "off none" },
        { "Next", "", "on page4", "on none", "off none" },
        { "Back", "2:Page back: page 4|Page back: page 3", "on page3", "on none", "on none" },
        { "Back", "2:Page back: page 3|Page back: page 2", "on page2", "on none", "on none" },
        { "Back", "2:Page back: page 2|Page back: page 1", "on page1", "off none", "on none" },
        { "Back", "", "on page1", "off none", "on none" },
    };
    const std::vector<PagesCase> cases = {
        { "MainMenu", fourPages },
        { "Elsewhere", fourPages },
        { "Briefing",
          {
              { "", "", "on first", "off none", "on none" },
              { "Next", "", "on page2", "on none", "on none" },
              { "Back", "2:Page back: page 2|Page back: page 1", "on page1", "off none", "on none" },
              { "Next", "", "on page2", "on none", "on none" },
              { "Next", "2:load Battlefield", "on page2", "on none", "on none" },
          } },
    };
    for (const PagesCase& c : cases)
    {
        Build(std::string("keeper origin=") + c.origin + kPagesScene);
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            const Step& step = c.steps[i];
            SCOPED_TRACE(std::string(c.origin) + " step " + std::to_string(i) + " " + step.tap);
            const std::string trace = *step.tap ? Tap(step.tap) : Timeline({ kNone });
            EXPECT_EQ(step.trace, trace);
            // The buttons' looks follow the page from the frame after the
            // press on: which button's frame runs first is the engine's.
            DeviceFrame();
            EXPECT_EQ(step.display, CallGameScript("TapScene", "Look", "PageDisplay"));
            EXPECT_EQ(step.back, CallGameScript("TapScene", "Look", "Back"));
            EXPECT_EQ(step.next, CallGameScript("TapScene", "Look", "Next"));
        }
        EXPECT_EQ("", CallGameScript("TapScene", "Clear"));
    }
}

// The slide object at its pose with the first slide from the start-up
// frame, the second and third slides and the menu at the first frames in
// which each wait of 3.7, 3.85 and 3.75 seconds has passed since the frame
// of its yield (frames are 1/32 s apart; the start-up runs in frame 1).
TEST_F(TouchButtonTest, TheSlidesChangeAndTheMenuLoadsAtTheFramesTheirWaitsEnd)
{
    Build("logs; slides");
    const auto firstFrameAtLeast = [](int fromFrame, double seconds) {
        int frame = fromFrame;
        while ((frame - fromFrame) * kFrameStep < seconds)
            ++frame;
        return frame;
    };
    const int second = firstFrameAtLeast(1, 3.7), third = firstFrameAtLeast(second, 3.85),
              menu = firstFrameAtLeast(third, 3.75);
    std::string changes, last;
    for (int frame = 1; frame <= menu + 40; ++frame)
    {
        DeviceFrame();
        const std::string look = CallGameScript("TapScene", "Look", "Slide(Clone)") + TakeGameTrace();
        if (look != last)
            changes += std::to_string(frame) + ":" + look + " ";
        last = look;
        if (frame == 1)
        {
            EXPECT_EQ("-0.0381 5.3854 8.5166 / 50 0 180", CallGameScript("TapScene", "Pose", "Slide(Clone)"));
        }
    }
    EXPECT_EQ("1:on slide1 " + std::to_string(second) + ":on slide2 " + std::to_string(third) + ":on slide3 " +
                  std::to_string(menu) + ":on slide3load MainMenu " + std::to_string(menu + 1) + ":on slide3 ",
              changes);
    EXPECT_EQ(120, second) << "3.7 s after start-up";
    EXPECT_EQ(364, menu) << "11.3 s and the frames' rounding";
}

TEST_F(TouchButtonTest, TheSlidesEnumeratorEndsForGoodWhenFinishedOrDisposedAndRefusesAReset)
{
    EXPECT_EQ("", CallGameScript("MenuScriptTests", "TheSlidesEnumeratorEndsForGoodAndRefusesAReset"));
}

TEST(ScrollListRulesTest, TheReleaseSpeedIsWholeBoundedAndZeroWithoutTime)
{
    EXPECT_EQ("", CallGameScript("MenuScriptTests", "TheReleaseSpeedIsWholeBoundedAndZeroWithoutTime"));
}

TEST(ScrollListRulesTest, TheFortyRowsHaveTheirTextsAndCategories)
{
    EXPECT_EQ("", CallGameScript("MenuScriptTests", "TheFortyRowsHaveTheirTextsAndCategories"));
}

TEST_F(TouchButtonTest, TheMusicPlayerPlaysAndStopsItsInstancesSourceOnly)
{
    UseClip();
    EXPECT_EQ("", CallGameScript("MenuScriptTests", "TheMusicPlayerPlaysAndStopsItsInstancesSourceOnly"));
}

TEST_F(TouchButtonTest, TheStartLoaderOpensTheFirstSceneAndStopsTheMusic)
{
    Build("keeper; music clip; logs; loader");
    EXPECT_EQ("", CallGameScript("TapScene", "StartMusicAndWatch", ""));
    EXPECT_EQ("1:load TitleScreen music playing origin Elsewhere overlay none", Timeline({ kNone, kNone }));
    EXPECT_EQ("paused False overlay none clones 0 music still with clip", CallGameScript("TapScene", "PauseState", ""));
}

// The list's drag and release on the device: touches reported at chosen
// times. The device keeps timestamps in floats, so the releases take
// times that floats hold exactly (the Part-style 10 pixels over 0.02 s is
// checked on the speed's own routine).
class ScrollListTouchTest : public TouchButtonTest
{
protected:
    void SetUp() override
    {
        TouchButtonTest::SetUp();
        Build("list");
        DeviceFrame();
    }
    // Reports the changes at the time, runs a frame, answers "y speed".
    std::string At(double time, const FrameTouches& changes)
    {
        if (!changes.empty())
            Report(changes, time);
        DeviceFrame();
        return CallGameScript("TapScene", "ListState", "");
    }
    std::vector<float> State() { return ProbeFloats(CallGameScript("TapScene", "ListState", "")); }
    // A fresh list, every finger of the last case lifted first.
    void NewList()
    {
        LiftEveryFinger();
        EXPECT_EQ("", CallGameScript("TapScene", "Clear"));
        Build("list");
        DeviceFrame();
    }
    // A finger down at y 240 at time 1, moved to y 200 at time 2 (40 up
    // the screen), then moved `change` points further up and lifted
    // `seconds` later, within one frame: the screen reports a lifted
    // finger where it last moved, so the release frame's touch carries the
    // last move.
    std::string Release(float change, double seconds)
    {
        At(1.0, Down(160, 240));
        At(2.0, Move(160, 200));
        Report(Move(160, 200 - change), 2.0 + seconds);
        return At(2.0 + seconds, Up(160, 200 - change));
    }
};

TEST_F(ScrollListTouchTest, OneFingerDragsTheListByItsMovesAndNothingMovesItWithoutTouches)
{
    EXPECT_EQ("0 0", At(0.5, kNone)) << "still without touches";
    EXPECT_EQ("0 0", At(1.0, Down(160, 240)));
    EXPECT_EQ("40 0", At(1.1, Move(160, 200)));
    EXPECT_EQ("90 0", At(1.2, Move(160, 150)));
    EXPECT_EQ("70 0", At(1.3, Move(160, 170)));
    EXPECT_EQ("70 0", At(1.4, kNone)) << "held still";
    EXPECT_EQ("70 0", At(1.5, { Finger(0, kTouchPhaseMoved, 160, 170), Finger(1, kTouchPhaseBegan, 100, 100) }));
    EXPECT_EQ("70 0", At(1.6, { Finger(0, kTouchPhaseMoved, 160, 100), Finger(1, kTouchPhaseMoved, 100, 30) }))
        << "two fingers do not drag";
}

TEST_F(ScrollListTouchTest, AReleaseCoastsOnlyAfterAMoveOfTenPixelsAtItsWholeSpeedAndNeverAfterAStepOfNoTime)
{
    struct ReleaseCase
    {
        float change;
        double seconds;
        float speed;
    };
    const std::vector<ReleaseCase> cases = {
        { 9, 1.0 / 64, 0 },
        { 10, 1.0 / 64, 640 },
        { -10, 1.0 / 64, -640 },
        { 9.5f, 1.0 / 64, 0 },
        { 75, 0.25, 300 },
        { 13, 1.0 / 64, 832 },
        { 10, 3.0 / 64, 213 },
        // The same time as the move before: no finite speed, so none.
        { 40, 0, 0 },
    };
    for (const ReleaseCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.change) + " over " + std::to_string(c.seconds));
        NewList();
        const std::vector<float> state = ProbeFloats(Release(c.change, c.seconds));
        ASSERT_EQ(2u, state.size());
        EXPECT_EQ(40, state[0]) << "the release itself does not move the list";
        EXPECT_EQ(c.speed, state[1]);
    }
}

// After a flick of 300 pixels per second the list coasts for a quarter
// second, the speed falling linearly over half a second and dropping to 0
// halfway: over frames of 1/32 s it moves by the sum below, near the
// 300 x 0.25 x 0.75 = 56.25 of a smooth fall, and then stops.
TEST_F(ScrollListTouchTest, AFlickCoastsAQuarterSecondAndStopsWhileANewTouchStopsItAndTwoFingersDoNot)
{
    double expected = 0;
    for (int k = 1; k <= 8; ++k)
        expected += 300.0 * (1.0 - k / 16.0) / 32.0;
    struct FlickCase
    {
        const char* what;
        FrameTouches third;
        bool stops;
    };
    const std::vector<FlickCase> cases = {
        { "left alone", kNone, false },
        { "a finger landing", { Finger(0, kTouchPhaseBegan, 50, 50) }, true },
        { "two fingers landing", { Finger(0, kTouchPhaseBegan, 50, 50), Finger(1, kTouchPhaseBegan, 80, 80) }, false },
    };
    for (const FlickCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        NewList();
        EXPECT_EQ("40 300", Release(75, 0.25));
        std::vector<float> ys;
        for (int frame = 1; frame <= 12; ++frame)
        {
            if (frame == 3 && !c.third.empty())
                Report(c.third, 3.0);
            DeviceFrame();
            const std::vector<float> state = State();
            ys.push_back(state.empty() ? NAN : state[0]);
        }
        if (c.stops)
        {
            EXPECT_LT(40, ys[1]) << "coasting before the touch";
            for (int frame = 3; frame <= 12; ++frame)
                EXPECT_EQ(ys[1], ys[frame - 1]) << "still from the touch's frame on, frame " << frame;
            continue;
        }
        EXPECT_NEAR(40 + expected, ys[7], 1e-3) << "after eight frames";
        EXPECT_NEAR(56.25, ys[7] - 40, 3);
        for (int frame = 9; frame <= 12; ++frame)
            EXPECT_EQ(ys[7], ys[frame - 1]) << "stopped, frame " << frame;
        for (int frame = 2; frame <= 8; ++frame)
            EXPECT_LT(ys[frame - 2], ys[frame - 1]) << "moving, frame " << frame;
        EXPECT_EQ(0, State()[1]) << "the speed gone";
    }
}
} // namespace
