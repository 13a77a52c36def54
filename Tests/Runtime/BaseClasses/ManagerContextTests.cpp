/*
 * Tests the table of manager slots behind GetManagerContext() and a few calls on a bare
 * TestManager. The first test reads the class IDs that start-up stored in the table; the other two
 * produce a TestManager and destroy it before they end. The table is shared by the whole test
 * program, so a test that fills slots must leave them empty, which here happens through the very
 * destruction it checks.
 */
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameManager.h"
#include "Tests/Runtime/BaseClasses/ObjectModelTestSupport.h"

TEST(ManagerContext, SlotClassIDsAreLookedUpByName)
{
    // The position in this array is the slot number, so the names must follow the slot order and
    // cover kManagerCount slots; the loop indexes it without a bounds check.
    const char* const names[] = {
        "PlayerSettings", "InputManager", "TagManager", "AudioManager", "ScriptMapper", "MonoManager",
        "RenderManager", "TimeManager", "AnimationManager", "DelayedCallManager", "PhysicsManager",
        "BuildSettings", "NotificationManager", "QualitySettings", "ResourceManager", "NetworkManager",
        "MasterServerInterface", "Scene", "RenderSettings", "HaloManager", "LightmapSettings",
    };
    const ManagerContext& context = GetManagerContext();
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        SCOPED_TRACE(names[slot]);
        const int classID = context.m_ManagerClassIDs[slot];
        EXPECT_EQ(Object::ClassIDOfName(names[slot]), classID);
        // Global slots hold global managers, level slots level managers.
        const int kind = slot < ManagerContext::kFirstLevelManager ? ClassID(GlobalGameManager) : ClassID(LevelGameManager);
        EXPECT_TRUE(Object::IsClassDerivedFrom(classID, kind));
    }
    EXPECT_EQ(ClassID(TagManager), context.m_ManagerClassIDs[ManagerContext::kTagManager]);
    EXPECT_EQ(ClassID(MasterServerInterface), context.m_ManagerClassIDs[16]);
}

TEST(ManagerContext, DestroyingAManagerClearsEverySlotHoldingIt)
{
    TestManager* manager = Object::Produce<TestManager>();
    // One object goes into two slots, so clearing that stopped at the first match would leave the
    // second slot pointing at a destroyed manager.
    SetManagerInContext(ManagerContext::kRenderSettings, manager);
    SetManagerInContext(ManagerContext::kHaloManager, manager);
    EXPECT_EQ(manager, GetManagerPtrFromContext(ManagerContext::kRenderSettings));
    EXPECT_EQ(manager, &GetManagerFromContext(ManagerContext::kHaloManager));
    EXPECT_EQ(manager, GetGameManagerIfExists(ManagerContext::kHaloManager));
    DestroySingleObject(manager);
    EXPECT_EQ(nullptr, GetManagerPtrFromContext(ManagerContext::kRenderSettings));
    EXPECT_EQ(nullptr, GetManagerPtrFromContext(ManagerContext::kHaloManager));
    // The test environment filled this slot; it must survive, as it holds a different object.
    EXPECT_NE(nullptr, GetManagerPtrFromContext(ManagerContext::kNotificationManager));
}

TEST(ManagerContext, ManagersAreNamedAfterTheirClassAndDoNothingByDefault)
{
    TestManager* manager = Object::Produce<TestManager>();
    EXPECT_STREQ("TestManager", manager->GetName());
    EXPECT_FALSE(manager->RaycastAny(Ray(Vector3f(0, 0, 0), Vector3f(0, 0, 1)), 10.0f, -1));
    manager->FrameUpdate();
    manager->OnQuit();
    DestroySingleObject(manager);
    EXPECT_TRUE(IsWorldPlaying());
}
