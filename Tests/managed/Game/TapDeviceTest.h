#pragma once
// The game's touch scripts on the simulated device: touches reported to the
// screen as the device gives them, the input layer's emulated mouse, the
// physics manager's scene of the test's box colliders, a 320 by 480 screen
// and the audio manager; each frame runs as the player runs it.
#include <gtest/gtest.h>

#include <vector>

#include "Platform/Audio/AudioKitSeams.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Tests/Runtime/Mono/DeviceInputFixture.h"
#include "Tests/managed/Game/GameScriptTestSupport.h"

namespace tapdevice
{
// Screen points from the top left: the centre's ray runs down the z axis
// through objects at x = y = 0; the corner's misses every object there.
const float kCentreX = 160, kCentreY = 240;
const float kBesideX = 30, kBesideY = 30;

// The changes reported before one frame.
using FrameTouches = std::vector<FingerChange>;

inline FrameTouches Down(float x = kCentreX, float y = kCentreY) { return { Finger(0, kTouchPhaseBegan, x, y) }; }
inline FrameTouches Move(float x, float y) { return { Finger(0, kTouchPhaseMoved, x, y) }; }
inline FrameTouches Up(float x = kCentreX, float y = kCentreY) { return { Finger(0, kTouchPhaseEnded, x, y) }; }

// The first frames' touches, then quiet frames up to the total.
inline std::vector<FrameTouches> Frames(std::vector<FrameTouches> first, size_t total)
{
    first.resize(total);
    return first;
}

class TapDeviceTest : public DeviceInputTest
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

    // After the test's own scene is cleared.
    void TearDown() override
    {
        GetPhysicsManager().Reset();
        GetPhysicsManager().WorldCleared();
        SetManagerInContext(ManagerContext::kRenderManager, nullptr);
        DestroySingleObject(m_Render);
        SetManagerInContext(ManagerContext::kAudioManager, nullptr);
        DestroySingleObject(m_Audio);
        AudioKitResetSeams();
        TakeGameTrace();
        DeviceInputTest::TearDown();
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

    RenderManager* m_Render = nullptr;
    AudioManager* m_Audio = nullptr;
};
} // namespace tapdevice
