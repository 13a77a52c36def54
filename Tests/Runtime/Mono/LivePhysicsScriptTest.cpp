/*
 * Gives each test a reset physics manager and builds its game objects by name. Make notes the
 * instance ID of each object in m_Made, and TearDown destroys what those IDs still find before it
 * clears the physics world.
 */
#include "Tests/Runtime/Mono/LivePhysicsScriptTest.h"

#include <string>

#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"

void LivePhysicsScriptTest::SetUp()
{
    ASSERT_NE(nullptr, GetPhysicsSDKIfKit());
    ResetVirtualTime();
    // Created only if there is none yet. TearDown leaves the manager in place, so later tests just
    // reset it.
    if (GetPhysicsManagerPtr() == nullptr)
    {
        PhysicsManager* physics = Object::Produce<PhysicsManager>();
        physics->Reset();
        SetManagerInContext(ManagerContext::kPhysicsManager, physics);
    }
    GetPhysicsManager().Reset();
    GetPhysicsManager().PostLoad(0);
}

void LivePhysicsScriptTest::TearDown()
{
    // Newest first. An ID that no longer finds a game object, because the test destroyed it, is
    // passed over.
    for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
        if (GameObject* go = dynamic_cast<GameObject*>(Object::FindInstanceInMemory(*it)))
            DestroyGameObjectAndComponents(go);
    m_Made.clear();
    GetPhysicsManager().WorldCleared();
}

GameObject& LivePhysicsScriptTest::Make(const char* name, const Vector3f& at,
                                        std::initializer_list<const char*> components)
{
    GameObject& go = CreateGameObject(name, "Transform", nullptr);
    m_Made.push_back(go.GetInstanceID());
    go.QueryComponent<Transform>()->SetPosition(at);
    for (const char* component : components)
    {
        std::string error;
        EXPECT_NE(nullptr, AddComponentByName(go, component, &error)) << error;
    }
    return go;
}
