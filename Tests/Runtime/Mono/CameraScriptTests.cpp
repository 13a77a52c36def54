// Cameras' messages reach C# behaviours, and what those scripts do to the
// cameras takes effect after the render pass.
#include <gtest/gtest.h>

#include "External/vorlex/Library/pass.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraServices.h"
#include "Runtime/Camera/RenderManager.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
const bool gEnvironment = AddMonoTestEnvironment();

class CameraScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Manager = Object::Produce<RenderManager>();
        SetManagerInContext(ManagerContext::kRenderManager, m_Manager);
        m_Manager->SetWindowRect(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
        m_Scope.reset(new ScopedGfxDevice(m_Device));
        TakeTrace();
    }
    void TearDown() override
    {
        for (GameObject*& go : m_Objects)
            DestroyTestGameObject(go);
        SetManagerInContext(ManagerContext::kRenderManager, nullptr);
        DestroySingleObject(m_Manager);
        m_Scope.reset();
        TakeTrace();
    }
    Camera* NewCamera(const char* name, float depth, bool enabled = true)
    {
        GameObject* go = NewActiveGameObject(name);
        m_Objects.push_back(go);
        Camera* camera = Object::Produce<Camera>();
        camera->Reset();
        camera->SetDepth(depth);
        camera->SetEnabled(enabled);
        go->AddComponentInternal(camera);
        AddTestScript(*go, "CameraMessages");
        return camera;
    }

    RenderManager* m_Manager = nullptr;
    RecordingGfxDevice m_Device;
    std::unique_ptr<ScopedGfxDevice> m_Scope;
    std::vector<GameObject*> m_Objects;
};

TEST_F(CameraScriptTest, ScriptsSwitchingCamerasFromTheirMessagesTakeEffectAfterThePass)
{
    Camera* first = NewCamera("First", 0.0f);
    NewCamera("Second", 1.0f);
    Camera* late = NewCamera("Late", -1.0f, false);
    m_Manager->RenderCameras();
    // First is culled but not rendered; Late, enabled during the pass, waits.
    EXPECT_EQ("PreCull First|PreCull Second|PreRender Second|PostRender Second", TakeTrace());
    EXPECT_FALSE(first->GetEnabled());
    EXPECT_TRUE(late->GetEnabled());

    m_Manager->RenderCameras();
    EXPECT_EQ("PreCull Late|PreRender Late|PostRender Late|PreCull Second|PreRender Second|PostRender Second", TakeTrace());
}

// Behaviours with an OnRenderObject join the render manager's list with the
// engine's camera services installed, and each camera's render calls them.
class RenderObjectScriptTest : public CameraScriptTest
{
protected:
    void SetUp() override
    {
        m_PreviousHooks = GetCameraRenderHooks();
        InstallCameraServices();
        CameraScriptTest::SetUp();
    }
    void TearDown() override
    {
        CameraScriptTest::TearDown();
        SetMonoBehaviourListHooks(MonoBehaviourListHooks());
        Vorlex::SetGrabPassHooks(Vorlex::GrabPassHooks());
        SetCameraRenderHooks(m_PreviousHooks);
    }
    GameObject* NewProbe(const char* name)
    {
        GameObject* go = NewActiveGameObject(name);
        m_Objects.push_back(go);
        AddTestScript(*go, "RenderObjectProbe");
        return go;
    }

    CameraRenderHooks m_PreviousHooks = {};
};

TEST_F(RenderObjectScriptTest, EachCamerasRenderCallsTheScriptsUntilTheyLeave)
{
    NewCamera("Eye", 0.0f);
    NewProbe("Once");
    NewProbe("Always");
    m_Manager->RenderCameras();
    EXPECT_EQ("PreCull Eye|PreRender Eye|PostRender Eye|RenderObject Once|RenderObject Always", TakeTrace());

    // Switched off from its own call: gone from the next render.
    m_Manager->RenderCameras();
    EXPECT_EQ("PreCull Eye|PreRender Eye|PostRender Eye|RenderObject Always", TakeTrace());

    // A destroyed behaviour leaves the list with its game object.
    DestroyTestGameObject(m_Objects.back());
    EXPECT_EQ(nullptr, m_Objects.back());
    m_Manager->RenderCameras();
    EXPECT_EQ("PreCull Eye|PreRender Eye|PostRender Eye", TakeTrace());

    // Disabled and enabled again, it joins again.
    GameObject* again = NewProbe("Again");
    MonoBehaviour* script = static_cast<MonoBehaviour*>(again->QueryComponentByClassID(ClassID(MonoBehaviour)));
    script->SetEnabled(false);
    m_Manager->RenderCameras();
    EXPECT_EQ("PreCull Eye|PreRender Eye|PostRender Eye", TakeTrace());
    script->SetEnabled(true);
    m_Manager->RenderCameras();
    EXPECT_EQ("PreCull Eye|PreRender Eye|PostRender Eye|RenderObject Again", TakeTrace());
}
} // namespace
