#pragma once
// The board's touch scripts on the simulated device: touches reported to
// the screen, the input layer's emulated mouse, a small physics scene of
// box colliders built by Tests/Managed/Game/BoardTapScene.cs, the physics
// manager's scene answering the scripts' ray queries, a 320 by 480 screen
// and the audio manager; each frame runs as the player runs it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Audio/AudioKitSeams.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsRaycast.h"
#include "Runtime/Input/KeyNames.h"
#include "Tests/Runtime/Mono/DeviceInputFixture.h"
#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace boardtap
{
// Screen points from the top left: the centre's ray runs down the z axis;
// the corner's misses every object on it.
const float kCentreX = 160, kCentreY = 240;
const float kBesideX = 30, kBesideY = 30;

using FrameTouches = std::vector<FingerChange>;

inline FrameTouches Down(float x = kCentreX, float y = kCentreY) { return { Finger(0, kTouchPhaseBegan, x, y) }; }
inline FrameTouches Move(float x, float y) { return { Finger(0, kTouchPhaseMoved, x, y) }; }
inline FrameTouches Up(float x = kCentreX, float y = kCentreY) { return { Finger(0, kTouchPhaseEnded, x, y) }; }

inline std::vector<FrameTouches> Frames(std::vector<FrameTouches> first, size_t total)
{
    first.resize(total);
    return first;
}

class SceneRaycaster : public PhysicsRaycaster
{
public:
    bool Raycast(const Vector3f& origin, const Vector3f& direction, float maxDistance, RaycastHit& hit,
                 uint32_t layerMask) override
    {
        return GetPhysicsManager().Raycast(Ray(origin, direction), maxDistance, hit, (int)layerMask);
    }
};

class BoardTapTest : public DeviceInputTest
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
        m_Render = Object::Produce<RenderManager>();
        SetManagerInContext(ManagerContext::kRenderManager, m_Render);
        m_Render->SetWindowRect(Rectf(0.0f, 0.0f, 320.0f, 480.0f));
        AudioKitResetSeams();
        m_Audio = Object::Produce<AudioManager>();
        m_Audio->Reset();
        SetManagerInContext(ManagerContext::kAudioManager, m_Audio);
        m_Audio->PostLoad(0);
        ResetScriptTime();
        TakeGameTrace();
    }

    void TearDown() override
    {
        EXPECT_EQ("", CallGameScript("BoardTapScene", "Clear"));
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
        ASSERT_EQ("", CallGameScript("BoardTapScene", "Build", spec)) << spec;
    }

    // The input step, the physics step (which takes new and moved
    // colliders into the scene), the scripts' frame, the input frame's end.
    void DeviceFrame()
    {
        UpdatePlatformInput();
        GetPhysicsManager().FixedStep();
        RunFrame();
        m_Input->EndFrame();
    }

    // The next frame sees mouse button 0 go down again without a new touch,
    // as a mouse lifted and pressed between two frames does.
    void PressAgainBeforeTheNextFrame()
    {
        const int mouse0 = KeyNameToKeyCode("mouse 0");
        m_Input->SetKeyState(mouse0, false);
        m_Input->SetKeyState(mouse0, true);
    }

    // Runs the frames, each after its touches; after each, the scene's
    // answer to the probe, noted as "frame:answer" whenever it changed;
    // frames count from the first given.
    std::string Timeline(const std::vector<FrameTouches>& frames, const std::string& probe, int firstFrame = 1)
    {
        std::string out;
        std::string last = CallGameScript("BoardTapScene", "Probe", probe);
        for (size_t i = 0; i < frames.size(); ++i)
        {
            if (!frames[i].empty())
                Report(frames[i], 1.0 + (double)(i + firstFrame - 1) * kFrameStep);
            DeviceFrame();
            const std::string now = CallGameScript("BoardTapScene", "Probe", probe);
            if (now != last)
                out += (out.empty() ? "" : " ") + std::to_string((int)i + firstFrame) + ":" + now;
            last = now;
        }
        return out;
    }

    // All fingers up and two quiet frames between cases.
    void Settle()
    {
        Report({ Finger(0, kTouchPhaseEnded) }, 10.0);
        DeviceFrame();
        DeviceFrame();
    }

    SceneRaycaster m_Raycaster;
    PhysicsRaycaster* m_PreviousRaycaster = nullptr;
    RenderManager* m_Render = nullptr;
    AudioManager* m_Audio = nullptr;
};
}
