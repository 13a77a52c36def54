// The game's touch buttons on the simulated device: touches reported to the
// screen as the device gives them, the input layer's emulated mouse, and a
// small physics scene of box colliders built by Tests/Managed/Game/TapScene.cs.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "Platform/Audio/AudioKitSeams.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsRaycast.h"
#include "Runtime/Input/KeyNames.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Tests/Runtime/Mono/DeviceInputFixture.h"
#include "Tests/Support/AudioAnalysis.h"
#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace
{
const bool gEnvironment = AddGameScriptTestEnvironment();

// Screen points from the top left: the centre's ray runs down the z axis
// through every button at x = y = 0; the corner's ray misses them all.
const float kCentreX = 160, kCentreY = 240;
const float kBesideX = 30, kBesideY = 30;

// Scripts' ray queries answered by the physics manager's scene.
class SceneRaycaster : public PhysicsRaycaster
{
public:
    bool Raycast(const Vector3f& origin, const Vector3f& direction, float maxDistance, RaycastHit& hit,
                 uint32_t layerMask) override
    {
        return GetPhysicsManager().Raycast(Ray(origin, direction), maxDistance, hit, (int)layerMask);
    }
};

// The changes reported before one frame.
using FrameTouches = std::vector<FingerChange>;

class TouchButtonTest : public DeviceInputTest
{
protected:
    void SetUp() override
    {
        DeviceInputTest::SetUp();
        if (GetPhysicsManagerPtr() == nullptr)
        {
            PhysicsManager* physics = Object::Produce<PhysicsManager>();
            physics->Reset();
            SetManagerInContext(ManagerContext::kPhysicsManager, physics);
        }
        GetPhysicsManager().Reset();
        GetPhysicsManager().PostLoad(0);
        m_PreviousRaycaster = SetPhysicsRaycaster(&m_Raycaster);
        // The cameras' screen: the device's 320 by 480 points.
        m_Render = Object::Produce<RenderManager>();
        SetManagerInContext(ManagerContext::kRenderManager, m_Render);
        m_Render->SetWindowRect(Rectf(0.0f, 0.0f, 320.0f, 480.0f));
        AudioKitResetSeams();
        m_Audio = Object::Produce<AudioManager>();
        m_Audio->Reset();
        SetManagerInContext(ManagerContext::kAudioManager, m_Audio);
        m_Audio->PostLoad(0);
        TakeGameTrace();
    }

    void TearDown() override
    {
        EXPECT_EQ("", CallGameScript("TapScene", "Clear"));
        if (m_Clip != nullptr)
            DestroySingleObject(m_Clip);
        GetPhysicsManager().Reset();
        GetPhysicsManager().WorldCleared();
        SetPhysicsRaycaster(m_PreviousRaycaster);
        SetManagerInContext(ManagerContext::kRenderManager, nullptr);
        DestroySingleObject(m_Render);
        SetManagerInContext(ManagerContext::kAudioManager, nullptr);
        DestroySingleObject(m_Audio);
        AudioKitResetSeams();
        TakeGameTrace();
        DeviceInputTest::TearDown();
    }

    void Build(const std::string& spec)
    {
        if (spec.find("clip") != std::string::npos)
            UseClip();
        ASSERT_EQ("", CallGameScript("TapScene", "Build", spec)) << spec;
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

    // One device frame as the player runs it: the input step, the physics
    // step (which also takes new and moved colliders into the scene), the
    // scripts' frame, the input frame's end.
    void DeviceFrame()
    {
        UpdatePlatformInput();
        GetPhysicsManager().FixedStep();
        RunFrame();
        m_Input->EndFrame();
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

    SceneRaycaster m_Raycaster;
    PhysicsRaycaster* m_PreviousRaycaster = nullptr;
    RenderManager* m_Render = nullptr;
    AudioManager* m_Audio = nullptr;
    AudioClip* m_Clip = nullptr;
};

FrameTouches Down(float x = kCentreX, float y = kCentreY)
{
    return { Finger(0, kTouchPhaseBegan, x, y) };
}
FrameTouches Move(float x, float y)
{
    return { Finger(0, kTouchPhaseMoved, x, y) };
}
FrameTouches Up(float x = kCentreX, float y = kCentreY)
{
    return { Finger(0, kTouchPhaseEnded, x, y) };
}
const FrameTouches kNone;

std::vector<FrameTouches> Frames(std::vector<FrameTouches> first, size_t total)
{
    first.resize(total);
    return first;
}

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
        { "a button beside the ray", "camera; button A 3 0 0", Frames({ Down(), Up() }, 3), "1:A set up" },
        { "a hidden button", "camera; button A 0 0 0 hidden", Frames({ Down(), Up() }, 3), "1:A set up" },
        { "a button without a renderer", "camera; button A 0 0 0 bare", Frames({ Down(), Up() }, 3), "1:A set up" },
        { "no camera at all", "button A 0 0 0", Frames({ Down(), Up() }, 3), "1:A set up" },
    };
    for (const TimelineCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        Build(c.scene);
        EXPECT_EQ(c.trace, Timeline(c.frames));
        EXPECT_EQ("armed False", CallGameScript("TapScene", "State", "A").substr(0, 11)) << "every button disarmed";
        EXPECT_EQ("", CallGameScript("TapScene", "Clear"));
        TakeGameTrace();
        Report({ Finger(0, kTouchPhaseEnded) }, 10.0);
        DeviceFrame();
        DeviceFrame();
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
    EXPECT_EQ("armed True", CallGameScript("TapScene", "State", "A").substr(0, 10));
    EXPECT_EQ("1:A pressed at 160,240|A frame", Timeline({ kNone, kNone }));
}

TEST_F(TouchButtonTest, TheClickSetsTheSourceAndPlaysOneShotAndTheMaterialFollowsOnlyWithBothSet)
{
    Build("camera; button A 0 0 0 source clip material");
    Timeline({ Down() });
    AudioKitRecordCalls(true);
    AudioKitTakeCalls();
    EXPECT_EQ("1:A pressed at 160,240|A frame", Timeline({ Up() })) << "the press in the frame after the touch-down";
    int plays = 0;
    for (const std::string& call : AudioKitTakeCalls())
        plays += call.find("playSound") != std::string::npos;
    AudioKitRecordCalls(false);
    EXPECT_EQ(1, plays) << "one one-shot";
    EXPECT_EQ("armed False material Pressed playOnAwake False volume 0.2 clip set",
              CallGameScript("TapScene", "State", "A"));
}

TEST_F(TouchButtonTest, ASourceWithoutAClipKeepsItsSettingsAndNothingPlays)
{
    Build("camera; button A 0 0 0 source");
    EXPECT_EQ("", CallGameScript("TapScene", "PresetSource", "A"));
    AudioKitRecordCalls(true);
    AudioKitTakeCalls();
    EXPECT_EQ("1:A set up 2:A pressed at 160,240|A frame", Timeline({ Down(), Up() }));
    int plays = 0;
    for (const std::string& call : AudioKitTakeCalls())
        plays += call.find("playSound") != std::string::npos;
    AudioKitRecordCalls(false);
    EXPECT_EQ(0, plays);
    EXPECT_EQ("armed False material none playOnAwake True volume 0.7 clip none", CallGameScript("TapScene", "State", "A"));
}
} // namespace
