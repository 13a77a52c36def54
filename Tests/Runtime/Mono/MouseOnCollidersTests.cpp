// The mouse-event dispatcher as scripts run it over the physics scene's
// box colliders: the hits come from the real kit through the engine's
// ray-cast seam, and a collider's body takes its messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/ShapeColliders.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Runtime/Mono/MouseDispatchFrames.h"
#include "Tests/Support/PhysicsTestManager.h"

namespace
{
const bool gEnvironment = AddMonoTestEnvironment();

// Points of the 480 x 320 window seen by a camera at the origin looking
// along +z: left of the middle only the far wall is seen; right of the
// middle the side box stands in front of it.
const Mouse kLeft = { 120, 160, false };
const Mouse kRight = { 400, 160, false };
const Mouse kNowhere = { -1, -1, false };

class MouseOnCollidersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, GetPhysicsSDKIfKit());
        PreparePhysicsManager();
        m_Manager = Object::Produce<RenderManager>();
        SetManagerInContext(ManagerContext::kRenderManager, m_Manager);
        m_Manager->SetWindowRect(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
        m_Input = Object::Produce<InputManager>();
        m_Input->Reset();
        SetManagerInContext(ManagerContext::kInputManager, m_Input);
        CallProbe("MouseDispatchProbe", "InstallGUI", {});
        Frame(kNowhere);
        TakeTrace();
        GameObject* eye = NewObject("Eye", Vector3f(0, 0, 0), false);
        Camera* camera = Object::Produce<Camera>();
        camera->Reset();
        eye->AddComponentInternal(camera);
    }
    void TearDown() override
    {
        for (GameObject*& go : m_Objects)
            DestroyTestGameObject(go);
        Frame(kNowhere);
        SetManagerInContext(ManagerContext::kInputManager, nullptr);
        DestroySingleObject(m_Input);
        SetManagerInContext(ManagerContext::kRenderManager, nullptr);
        DestroySingleObject(m_Manager);
        GetPhysicsManager().WorldCleared();
        TakeTrace();
    }

    GameObject* NewObject(const char* name, const Vector3f& position, bool recorded)
    {
        GameObject* go = NewActiveGameObject(name);
        m_Objects.push_back(go);
        go->QueryComponent<Transform>()->SetPosition(position);
        if (recorded)
            AddTestScript(*go, "MouseRecorder");
        return go;
    }
    // A box of the size, recorded under its name.
    GameObject* NewBox(const char* name, const Vector3f& position, const Vector3f& size, int layer = 0)
    {
        GameObject* go = NewObject(name, position, true);
        go->SetLayer(layer);
        go->QueryComponent<Transform>()->SetLocalScale(size);
        std::string error;
        EXPECT_NE(nullptr, AddComponentByName(*go, "BoxCollider", &error)) << error;
        return go;
    }
    // The far wall's face at z = 9.5 fills the view; the side box covers
    // x 1..3, z 0.5..9.5.
    void NewWalls()
    {
        NewBox("Far", Vector3f(0, 0, 10), Vector3f(100, 100, 1));
        NewBox("Side", Vector3f(2, 0, 5), Vector3f(2, 100, 9));
    }
    std::string Frame(const Mouse& m) { return DispatchMouseFrame(*m_Input, m); }
    void ExpectFrames(const std::vector<std::pair<Mouse, std::string> >& frames) { ExpectMouseFrames(*m_Input, frames); }

    RenderManager* m_Manager = nullptr;
    InputManager* m_Input = nullptr;
    std::vector<GameObject*> m_Objects;
};

TEST_F(MouseOnCollidersTest, PressAndReleaseOverABoxClicksItAndADragOntoAnotherDoesNot)
{
    NewWalls();
    ExpectFrames({
        { kLeft, "Far arrive|Far hover" },
        { Held(kLeft), "Far press|Far hover" },
        { kLeft, "Far click|Far release|Far hover" },
        { Held(kLeft), "Far press|Far hover" },
        { Held(kRight), "Far held|Far leave|Side arrive|Side hover" },
        { kRight, "Far release|Side hover" },
    });
}

TEST_F(MouseOnCollidersTest, MessagesGoToTheBodyTheHitColliderBelongsTo)
{
    GameObject* body = NewObject("Body", Vector3f(0, 0, 10), true);
    std::string error;
    Rigidbody* rigidbody = static_cast<Rigidbody*>(AddComponentByName(*body, "Rigidbody", &error));
    ASSERT_NE(nullptr, rigidbody) << error;
    rigidbody->SetIsKinematic(true);
    GameObject* part = NewBox("Part", Vector3f(0, 0, 10), Vector3f(100, 100, 1));
    part->QueryComponent<Transform>()->SetParent(body->QueryComponent<Transform>());
    ExpectFrames({
        { Held(kLeft), "Body press|Body arrive|Body hover" },
        { kLeft, "Body click|Body release|Body hover" },
    });
}

TEST_F(MouseOnCollidersTest, IgnoredLayersDisabledCollidersAndTheFarPlaneHideBoxes)
{
    NewBox("Far", Vector3f(0, 0, 10), Vector3f(100, 100, 1));
    // Layer 2 is never hit by the mouse.
    NewBox("Glass", Vector3f(0, 0, 5), Vector3f(100, 100, 1), 2);
    GameObject* near = NewBox("Near", Vector3f(0, 0, 3), Vector3f(100, 100, 1));
    EXPECT_EQ("Near arrive|Near hover", Frame(kLeft));
    near->QueryComponent<BoxCollider>()->SetEnabled(false);
    EXPECT_EQ("Near leave|Far arrive|Far hover", Frame(kLeft));
    near->QueryComponent<BoxCollider>()->SetEnabled(true);
    EXPECT_EQ("Far leave|Near arrive|Near hover", Frame(kLeft));
    // The ray ends at the camera's far plane.
    m_Objects[0]->QueryComponent<Camera>()->SetFar(2.0f);
    EXPECT_EQ("Near leave", Frame(kLeft));
}
} // namespace
