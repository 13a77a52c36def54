#pragma once
// The board's touch scripts on the simulated device: touches reported to
// the screen, the input layer's emulated mouse, a small physics scene of
// box colliders built by Tests/Managed/Game/BoardTapScene.cs, the physics
// manager's scene answering the scripts' ray queries, a 320 by 480 screen
// and the audio manager; each frame runs as the player runs it.
#include <string>
#include <vector>

#include "Runtime/Dynamics/PhysicsRaycast.h"
#include "Runtime/Input/KeyNames.h"
#include "Tests/managed/Game/TapDeviceTest.h"

namespace boardtap
{
using namespace tapdevice;

class SceneRaycaster : public PhysicsRaycaster
{
public:
    bool Raycast(const Vector3f& origin, const Vector3f& direction, float maxDistance, RaycastHit& hit,
                 uint32_t layerMask) override
    {
        return GetPhysicsManager().Raycast(Ray(origin, direction), maxDistance, hit, (int)layerMask);
    }
};

class BoardTapTest : public TapDeviceTest
{
protected:
    void SetUp() override
    {
        TapDeviceTest::SetUp();
        m_PreviousRaycaster = SetPhysicsRaycaster(&m_Raycaster);
        ResetScriptTime();
        TakeGameTrace();
    }

    void TearDown() override
    {
        EXPECT_EQ("", CallGameScript("BoardTapScene", "Clear"));
        SetPhysicsRaycaster(m_PreviousRaycaster);
        TapDeviceTest::TearDown();
    }

    void Build(const std::string& spec)
    {
        ASSERT_EQ("", CallGameScript("BoardTapScene", "Build", spec)) << spec;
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
};
}
