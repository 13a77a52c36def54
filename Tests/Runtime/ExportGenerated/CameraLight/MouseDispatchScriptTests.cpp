// The mouse-event dispatcher as scripts run it: the emulated mouse over the
// cameras' GUI layers (the engine's hit test over GUI textures) and over
// the stand-in physics scene of planes on layers, frame by frame, against
// the recorded message sequence.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GUI/GUIElement.h"
#include "Runtime/GUI/GUITexture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Tests/Runtime/ExportGenerated/CameraLight/PhysicsStandIns.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Runtime/Mono/MouseDispatchFrames.h"
#include "Tests/Support/PlaneRaycaster.h"

namespace
{
const bool gEnvironment = AddCameraLightTestEnvironment();

// Screen points of the 480 x 320 window: over the button in its lower left,
// left of the middle (only the far wall), right of the middle (the near
// side wall in front of the far one).
const Mouse kOverButton = { 50, 50, false };
const Mouse kLeft = { 120, 160, false };
const Mouse kRight = { 400, 160, false };

class MouseDispatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Manager = Object::Produce<RenderManager>();
        SetManagerInContext(ManagerContext::kRenderManager, m_Manager);
        m_Manager->SetWindowRect(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
        m_Input = Object::Produce<InputManager>();
        m_Input->Reset();
        SetManagerInContext(ManagerContext::kInputManager, m_Input);
        CallProbe("MouseDispatchProbe", "InstallGUI", {});
        // What earlier tests left under the mouse leaves now, unrecorded.
        Frame({ -1, -1, false });
        TakeTrace();
    }
    void TearDown() override
    {
        for (GameObject*& go : m_Objects)
            DestroyTestGameObject(go);
        Frame({ -1, -1, false });
        SetManagerInContext(ManagerContext::kInputManager, nullptr);
        DestroySingleObject(m_Input);
        SetManagerInContext(ManagerContext::kRenderManager, nullptr);
        DestroySingleObject(m_Manager);
        TakeTrace();
    }

    GameObject* NewObject(const char* name, bool recorded)
    {
        GameObject* go = NewActiveGameObject(name);
        m_Objects.push_back(go);
        if (recorded)
            AddTestScript(*go, "MouseRecorder");
        return go;
    }
    // A camera at the origin looking along +z over the whole window.
    Camera* NewCamera(const char* name, float depth, int clearFlags = 1)
    {
        GameObject* go = NewObject(name, false);
        Camera* camera = Object::Produce<Camera>();
        camera->Reset();
        camera->SetDepth(depth);
        camera->SetClearFlags(clearFlags);
        go->AddComponentInternal(camera);
        return camera;
    }
    // A collider on a recorded game object of the layer, with its plane.
    StandInCollider* NewWall(const char* name, const Vector3f& normal, float distance, int layer)
    {
        GameObject* go = NewObject(name, true);
        go->SetLayer(layer);
        StandInCollider* collider = Object::Produce<StandInCollider>();
        go->AddComponentInternal(collider);
        m_Raycaster.planes.push_back({ normal, distance, layer, collider });
        return collider;
    }
    // The far wall at z = 10 covers the whole view; the side wall at x = 1
    // stands in front of it on the right half.
    void NewWalls()
    {
        NewWall("Far", Vector3f(0.0f, 0.0f, -1.0f), -10.0f, 0);
        NewWall("Side", Vector3f(-1.0f, 0.0f, 0.0f), -1.0f, 0);
    }
    // A GUI layer on the camera and a GUI texture over 100 x 100 pixels in
    // the lower left.
    void NewButton(Camera& camera)
    {
        GUILayer* layer = Object::Produce<GUILayer>();
        layer->Reset();
        camera.GetGameObject().AddComponentInternal(layer);
        GameObject* go = NewObject("Button", true);
        GUITexture* box = Object::Produce<GUITexture>();
        box->Reset();
        go->AddComponentInternal(box);
        go->QueryComponent<Transform>()->SetLocalScale(Vector3f(0.0f, 0.0f, 0.0f));
        box->SetPixelInset(Rectf(0.0f, 0.0f, 100.0f, 100.0f));
        // The layer takes newly enabled elements when it draws.
        layer->GetElementsToDraw();
    }
    std::string Frame(const Mouse& m) { return DispatchMouseFrame(*m_Input, m); }
    void ExpectFrames(const std::vector<std::pair<Mouse, std::string> >& frames) { ExpectMouseFrames(*m_Input, frames); }

    RenderManager* m_Manager = nullptr;
    InputManager* m_Input = nullptr;
    PlaneRaycaster m_Raycaster;
    ScopedPhysicsRaycaster m_Scope{ &m_Raycaster };
    std::vector<GameObject*> m_Objects;
};

TEST_F(MouseDispatchTest, NoCameraOrAMouseOutsideEveryCameraLeavesWithoutHover)
{
    NewWalls();
    EXPECT_EQ("", Frame(kLeft)) << "no camera";
    Camera* camera = NewCamera("Eye", 0.0f);
    camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.5f, 1.0f));
    ExpectFrames({
        { kLeft, "Far arrive|Far hover" },
        { kLeft, "Far hover" },
        // The right half is outside the camera's rectangle.
        { kRight, "Far leave" },
        { kRight, "" },
    });
}

TEST_F(MouseDispatchTest, PressAndReleaseOverOneObjectClicksIt)
{
    NewCamera("Eye", 0.0f);
    NewWalls();
    ExpectFrames({
        { kLeft, "Far arrive|Far hover" },
        { Held(kLeft), "Far press|Far hover" },
        { Held(kLeft), "Far held|Far hover" },
        { kLeft, "Far click|Far release|Far hover" },
        { kLeft, "Far hover" },
    });
}

TEST_F(MouseDispatchTest, ADragOntoAnotherObjectReleasesWithoutClicking)
{
    NewCamera("Eye", 0.0f);
    NewWalls();
    ExpectFrames({
        { Held(kLeft), "Far press|Far arrive|Far hover" },
        { Held(kRight), "Far held|Far leave|Side arrive|Side hover" },
        { Held(kRight), "Far held|Side hover" },
        { kRight, "Far release|Side hover" },
    });
}

TEST_F(MouseDispatchTest, APressOverNothingKeepsTheEarlierPress)
{
    Camera* camera = NewCamera("Eye", 0.0f);
    camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.5f, 1.0f));
    NewWalls();
    EXPECT_EQ("Far press|Far arrive|Far hover", Frame(Held(kLeft)));
    // Up and down again within one frame, outside the camera: the new press
    // finds nothing, and the earlier one is held on.
    m_Input->SetKeyState(kFirstMouseButtonKeyCode, false);
    ExpectFrames({
        { Held(kRight), "Far leave" },
        { Held(kRight), "Far held" },
        { kLeft, "Far click|Far release|Far arrive|Far hover" },
    });
}

TEST_F(MouseDispatchTest, TheGUIChannelComesFirstAndTheGUIsUseOfTheMouseEmptiesBoth)
{
    Camera* camera = NewCamera("Eye", 0.0f);
    NewWalls();
    NewButton(*camera);
    ExpectFrames({
        { kOverButton, "Button arrive|Button hover|Far arrive|Far hover" },
        { Held(kOverButton), "Button press|Button hover|Far press|Far hover" },
    });
    CallProbe("MouseDispatchProbe", "SetMouseUsed", { 1 });
    ExpectFrames({
        { Held(kOverButton), "Button held|Button leave|Far held|Far leave" },
        { kOverButton, "Button release|Far release" },
    });
    CallProbe("MouseDispatchProbe", "SetMouseUsed", { 0 });
    ExpectFrames({
        { kLeft, "Far arrive|Far hover" },
    });
}

TEST_F(MouseDispatchTest, MessagesGoToTheBodyAColliderBelongsTo)
{
    NewCamera("Eye", 0.0f);
    StandInCollider* wall = NewWall("Far", Vector3f(0.0f, 0.0f, -1.0f), -10.0f, 0);
    GameObject* bodyObject = NewObject("Body", true);
    StandInRigidbody* body = Object::Produce<StandInRigidbody>();
    bodyObject->AddComponentInternal(body);
    m_Raycaster.bodies[wall] = body;
    ExpectFrames({
        { Held(kLeft), "Body press|Body arrive|Body hover" },
        { kLeft, "Body click|Body release|Body hover" },
    });
}

TEST_F(MouseDispatchTest, LayerTwoIsNeverHitAndTheCullingMaskLimitsTheRay)
{
    Camera* camera = NewCamera("Eye", 0.0f);
    NewWall("Far", Vector3f(0.0f, 0.0f, -1.0f), -10.0f, 0);
    NewWall("Glass", Vector3f(0.0f, 0.0f, -1.0f), -5.0f, 2);
    NewWall("Hidden", Vector3f(0.0f, 0.0f, -1.0f), -7.0f, 4);
    camera->SetCullingMask(~(1u << 4));
    EXPECT_EQ("Far arrive|Far hover", Frame(kLeft));
    camera->SetCullingMask(0xFFFFFFFFu);
    EXPECT_EQ("Far leave|Hidden arrive|Hidden hover", Frame(kLeft));
    // Beyond the far plane nothing is hit.
    camera->SetFar(6.0f);
    EXPECT_EQ("Hidden leave", Frame(kLeft));
}

TEST_F(MouseDispatchTest, ALaterCamerasClearFlagsDecideWhetherAnEarlierHitStays)
{
    struct Case
    {
        int clearFlags;
        float farPlane;
        const char* trace;
    };
    // The later camera sees only layer 5, where nothing is: its clear flags
    // keep or drop the first camera's hit; a far plane of 0 casts no ray
    // but its flags still count.
    const Case cases[] = {
        { 1, 1000.0f, "" }, { 2, 1000.0f, "" }, { 3, 1000.0f, "Far arrive|Far hover" },
        { 4, 1000.0f, "Far arrive|Far hover" }, { 2, 0.0f, "" }, { 4, 0.0f, "Far arrive|Far hover" },
    };
    NewCamera("Eye", 0.0f);
    NewWall("Far", Vector3f(0.0f, 0.0f, -1.0f), -10.0f, 0);
    Camera* cover = NewCamera("Cover", 1.0f);
    cover->SetCullingMask(1u << 5);
    for (const Case& c : cases)
    {
        cover->SetClearFlags(c.clearFlags);
        cover->SetFar(c.farPlane);
        EXPECT_EQ(c.trace, Frame(kLeft)) << c.clearFlags << " " << c.farPlane;
        Frame({ -1, -1, false });
    }
}

TEST_F(MouseDispatchTest, TheSameObjectSeenThroughAnotherCameraLeavesAndArrivesAgain)
{
    NewCamera("Eye", 0.0f);
    NewWall("Far", Vector3f(0.0f, 0.0f, -1.0f), -10.0f, 0);
    EXPECT_EQ("Far arrive|Far hover", Frame(kLeft));
    // A later camera that sees the same wall takes the hit over.
    NewCamera("Second", 1.0f);
    EXPECT_EQ("Far leave|Far arrive|Far hover", Frame(kLeft));
    EXPECT_EQ("Far hover", Frame(kLeft));
}

TEST_F(MouseDispatchTest, ADestroyedTargetGetsNoMessage)
{
    NewCamera("Eye", 0.0f);
    NewWalls();
    EXPECT_EQ("Side press|Side arrive|Side hover", Frame(Held(kRight)));
    GameObject* side = m_Objects.back();
    m_Objects.pop_back();
    m_Raycaster.planes.pop_back();
    DestroyTestGameObject(side);
    EXPECT_EQ("Far arrive|Far hover", Frame(kRight));
}
} // namespace
