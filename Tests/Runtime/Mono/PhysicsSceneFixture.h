#pragma once
// A live physics scene on the real kit for script tests: game objects made
// by name, destroyed after the test, the kit's parameters given back.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"

// A live physics scene whose game objects scripts reach by name.
class PhysicsSceneScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, GetPhysicsSDKIfKit());
        ResetVirtualTime();
        if (GetPhysicsManagerPtr() == nullptr)
        {
            PhysicsManager* physics = Object::Produce<PhysicsManager>();
            physics->Reset();
            SetManagerInContext(ManagerContext::kPhysicsManager, physics);
        }
        GetPhysicsManager().Reset();
        GetPhysicsManager().PostLoad(0);
        for (size_t i = 0; i < sizeof kKitParameters / sizeof kKitParameters[0]; ++i)
            m_KitParameters[i] = GetPhysicsSDKIfKit()->getParameter(kKitParameters[i]);
        TakeTrace();
    }

    void TearDown() override
    {
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (GameObject* go = dynamic_cast<GameObject*>(Object::FindInstanceInMemory(*it)))
                DestroyGameObjectAndComponents(go);
        // The kit's parameters outlive the manager's settings: later tests get them back.
        for (size_t i = 0; i < sizeof kKitParameters / sizeof kKitParameters[0]; ++i)
            GetPhysicsSDKIfKit()->setParameter(kKitParameters[i], m_KitParameters[i]);
        GetPhysicsManager().Reset();
        GetPhysicsManager().WorldCleared();
    }

    GameObject& Make(const char* name, const Vector3f& position, std::initializer_list<const char*> components)
    {
        GameObject& go = CreateGameObject(name, "Transform", nullptr);
        m_Made.push_back(go.GetInstanceID());
        go.QueryComponent<Transform>()->SetPosition(position);
        for (const char* component : components)
        {
            std::string error;
            EXPECT_NE(nullptr, AddComponentByName(go, component, &error)) << error;
        }
        return go;
    }

    void Step(int count)
    {
        for (int i = 0; i < count; ++i)
            GetPhysicsManager().FixedStep();
    }

private:
    static constexpr NxParameter kKitParameters[] = { NX_SKIN_WIDTH, NX_DEFAULT_SLEEP_LIN_VEL_SQUARED,
                                                      NX_DEFAULT_SLEEP_ANG_VEL_SQUARED, NX_BOUNCE_THRESHOLD,
                                                      NX_MAX_ANGULAR_VELOCITY };
    float m_KitParameters[5] = {};
    std::vector<int> m_Made;
};

// A bundle that has no physics manager: the context holds none for the
// test, whatever earlier tests made.
class NoPhysicsManagerScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Kept = GetPhysicsManagerPtr();
        SetManagerInContext(ManagerContext::kPhysicsManager, nullptr);
        TakeTrace();
    }

    void TearDown() override { SetManagerInContext(ManagerContext::kPhysicsManager, m_Kept); }

private:
    PhysicsManager* m_Kept = nullptr;
};

// What a probe answered against what was expected, number by number.
inline void ExpectNear(const std::vector<double>& expected, const std::vector<double>& actual, double tolerance)
{
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(expected[i], actual[i], tolerance) << i;
}
