// Scripts' character controller on the real kit: its members, moves with
// their hit objects, and every call on a destroyed controller.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/ShapeColliders.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Runtime/Mono/LivePhysicsScriptTest.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

namespace
{
const bool gEnvironment = AddMonoTestEnvironment();

class ControllerScriptTest : public LivePhysicsScriptTest
{
protected:
    void SetUp() override
    {
        LivePhysicsScriptTest::SetUp();
        // The box is 1 high around y -0.5, so its top face lies at y 0.
        floor = &Make("ControllerFloor", Vector3f(0, -0.5f, 0), { "BoxCollider" });
        floor->QueryComponent<BoxCollider>()->SetSize(Vector3f(50, 1, 50));
        walker = &Make("ControllerWalker", Vector3f(0, 1.08f, 0), { "CharacterController" });
        controller = walker->QueryComponent<CharacterController>();
        controller->SetRadius(0.5f);
        ASSERT_NE(nullptr, AddTestScript(*walker, "ControllerHitListener"));
        // A fatal failure here keeps the test body from running, so no test goes on unless
        // Remember has answered 1.
        ASSERT_EQ(std::vector<double>{ 1 }, CallProbe("ControllerProbe", "Remember", {}));
        TakeTrace();
    }

    GameObject* floor = nullptr;
    GameObject* walker = nullptr;
    CharacterController* controller = nullptr;
};

TEST_F(ControllerScriptTest, EveryMemberReadsBackAndReachesTheEngine)
{
    // The second round repeats the calls on a deactivated walker: the component has no kit
    // controller then, yet it must still store and answer its members.
    for (bool active : { true, false })
    {
        SCOPED_TRACE(active);
        if (!active)
            walker->Deactivate(0);
        // Index 0 is the radius, 3 the step offset and 4 to 6 the centre. The last value goes in
        // as 2 and reads back as 1, as a true flag does.
        const std::vector<double> set = { 0.25, 3, 30, 0.5, 0, 1, 0, 2 };
        std::vector<double> expected = set;
        expected[7] = 1;
        EXPECT_EQ(expected, CallProbe("ControllerProbe", "Members", set));
        EXPECT_EQ(0.25f, controller->GetRadius());
        EXPECT_EQ(Vector3f(0, 1, 0), controller->GetCenter());
        EXPECT_TRUE(controller->GetDetectCollisions());
        EXPECT_EQ(active, controller->GetKitController() != nullptr);
        if (active)
        {
            EXPECT_EQ(0.5f, controller->GetKitController()->getStepOffset());
            EXPECT_FLOAT_EQ(0.25f, controller->GetKitController()->getRadius());
        }
    }
    walker->Activate();
}

TEST_F(ControllerScriptTest, MoveAnswersItsCollisionFlagsAfterTheHitObjectsWereDelivered)
{
    LogCapture log;
    // The step is 0.5 long, from 0.3 and 0.4, so the hit reports the direction 0.3 / 0.5 = 0.60
    // and -0.4 / 0.5 = -0.80.
    const std::vector<double> read = CallProbe("ControllerProbe", "Move", { 0.3f, -0.4f, 0, 1 });
    ASSERT_EQ(6u, read.size());
    EXPECT_EQ(4, read[0]);
    EXPECT_EQ(read[0], read[1]);
    EXPECT_EQ(1, read[2]);
    // The floor stops the fall but not the slide, so the x speed is the full 0.3 over the frame
    // time; a frame of 0.02 s would give 15.
    EXPECT_NEAR(0.3 * GetTimeManager().GetInvDeltaTime(), read[3], 1e-2);
    // One hit object per touched collider, its fields in order, seen before the flags were stored.
    EXPECT_EQ("hit controller=True collider=ControllerFloor n=1.00 dir=0.60,-0.80 len=0.500 push=False flags=0",
              TakeTrace());
    // An immediate destroy during the delivery is refused with one log line; the floor keeps its
    // collider, and the ban is lifted once the move has returned.
    EXPECT_EQ(1u, log.CountContaining("Destroying object immediately is not permitted"));
    EXPECT_NE(nullptr, floor->QueryComponent<BoxCollider>());
    EXPECT_FALSE(Object::IsDestroyImmediateForbidden());
    // In the air the flags are 0 and isGrounded false.
    walker->QueryComponent<Transform>()->SetPosition(Vector3f(0, 10, 0));
    const std::vector<double> air = CallProbe("ControllerProbe", "Move", { 0.1f, 0, 0 });
    EXPECT_EQ((std::vector<double>{ 0, 0, 0 }), std::vector<double>(air.begin(), air.begin() + 3));
    EXPECT_EQ("", TakeTrace());
}

TEST_F(ControllerScriptTest, SimpleMoveAnswersWhetherTheControllerIsGrounded)
{
    // The first value is the grounded answer, the second the collision flags: 4 on the floor, 0
    // once the walker is up at y 10.
    EXPECT_EQ((std::vector<double>{ 1, 4 }), CallProbe("ControllerProbe", "SimpleMove", { 1, 0, 0 }));
    TakeTrace();
    walker->QueryComponent<Transform>()->SetPosition(Vector3f(0, 10, 0));
    EXPECT_EQ((std::vector<double>{ 0, 0 }), CallProbe("ControllerProbe", "SimpleMove", { 1, 0, 0 }));
}

TEST_F(ControllerScriptTest, EveryCallOnADestroyedControllerRaisesANullReferenceWithAnEmptyMessage)
{
    EXPECT_EQ(std::vector<double>{ 17 }, CallProbe("ControllerProbe", "Destroyed", {}));
    std::string expected;
    // Each of the 17 calls must leave one entry, with empty parentheses for the empty message and
    // a separator before all but the first. The count is written here and in the probe's answer
    // above, so both change together.
    for (int i = 0; i < 17; ++i)
        expected += std::string(i == 0 ? "" : "|") + "NullReferenceException()";
    EXPECT_EQ(expected, TakeTrace());
}
}
