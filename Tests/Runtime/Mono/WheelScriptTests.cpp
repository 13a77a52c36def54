// Scripts' wheel collider on the real kit: stored members bit for bit, the
// kit's values with and without a shape, ground hits and a destroyed wheel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/ShapeColliders.h"
#include "Runtime/Dynamics/WheelCollider.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Runtime/Mono/LivePhysicsScriptTest.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"

namespace
{
const bool gEnvironment = AddMonoTestEnvironment();

class WheelScriptTest : public LivePhysicsScriptTest
{
protected:
    void SetUp() override
    {
        LivePhysicsScriptTest::SetUp();
        floor = &Make("WheelFloor", Vector3f(0, -0.5f, 0), { "BoxCollider" });
        floor->QueryComponent<BoxCollider>()->SetSize(Vector3f(50, 1, 50));
        car = &Make("WheelCar", Vector3f(0, 0.55f, 0), { "Rigidbody", "BoxCollider", "WheelCollider" });
        wheel = car->QueryComponent<WheelCollider>();
        wheel->SetRadius(0.3f);
        wheel->SetSuspensionDistance(0.3f);
        // Checks that script and native code agree on the friction struct's size before any test
        // passes curves across. A failure here is fatal and keeps the test body from running.
        ASSERT_EQ((std::vector<double>{ 1, sizeof(WheelFrictionCurve) }), CallProbe("WheelProbe", "Remember", {}));
        // Drops what the setup traced, so a later TakeTrace returns only the test's own lines.
        TakeTrace();
    }

    GameObject* floor = nullptr;
    GameObject* car = nullptr;
    WheelCollider* wheel = nullptr;
};

TEST_F(WheelScriptTest, StoredMembersReadBackBitForBitWithAndWithoutAShape)
{
    // The active pass must come first, while the wheel still has a shape; after Deactivate the
    // same values must come back from the component alone.
    for (bool active : { true, false })
    {
        SCOPED_TRACE(active);
        if (!active)
            car->Deactivate(0);
        // The floats widen to double without loss, which lets the whole list be compared exactly.
        // Index 8 is the mass, 9 to 13 the forward curve and 14 to 18 the sideways one, hence 7e3
        // and 0.125 in the native checks below.
        const std::vector<double> set = { 0, -0.25f, 0.5f, 0.4f, 0.2f, 300, 30, 0.5f, 2, 0.75f, 1.5e4f, 1.5f, 7e3f, 1.25f,
                                          0.5f, 1e4f, 1, 5e3f, 0.125f };
        EXPECT_EQ(set, CallProbe("WheelProbe", "Stored", set));
        EXPECT_EQ(7e3f, wheel->GetForwardFriction().asymptoteValue);
        EXPECT_EQ(active, wheel->GetWheelShape() != nullptr);
        if (active)
        {
            EXPECT_EQ(0.125f, wheel->GetWheelShape()->getLateralTireForceFunction().stiffnessFactor);
        }
    }
    // A zero mass is stored as the floor.
    std::vector<double> zero = CallProbe("WheelProbe", "Stored", { 0, 0, 0, 0.3f, 0.3f, 1, 0, 0, 0, 1, 2, 3, 4, 5, 1, 2, 3, 4, 5 });
    // The float literal is widened on purpose: a plain double 1e-5 is a different number and would
    // not compare equal.
    EXPECT_EQ((double)1e-5f, zero[8]);
    car->Activate();
}

TEST_F(WheelScriptTest, TorquesAndSteerLiveInTheKitShapeOnly)
{
    const std::vector<double> live = CallProbe("WheelProbe", "Kit", { 5, 2, 30 });
    ASSERT_EQ(5u, live.size());
    EXPECT_EQ(5, live[0]);
    EXPECT_EQ(2, live[1]);
    EXPECT_NEAR(30, live[2], 1e-4);
    car->Deactivate(0);
    // With no shape to hold them, the values set are dropped and every read gives zero.
    EXPECT_EQ((std::vector<double>{ 0, 0, 0, 0, 0 }), CallProbe("WheelProbe", "Kit", { 5, 2, 30 }));
    car->Activate();
}

TEST_F(WheelScriptTest, GroundHitsFillTheRecordAndLeaveItUntouchedInTheAir)
{
    // From y 10 the wheel reaches down only to 9.4, far above the floor.
    car->QueryComponent<Transform>()->SetPosition(Vector3f(0, 10, 0));
    const std::vector<double> air = CallProbe("WheelProbe", "Ground", {});
    // The -7 entries must survive a miss.
    EXPECT_EQ((std::vector<double>{ 0, -7, -7, -7, 0, 0, -7, -7, -7, 1 }), air);
    car->QueryComponent<Transform>()->SetPosition(Vector3f(0, 0.55f, 0));
    // Stepping lets the simulation take up the new position and load the suspension before the hit
    // is read.
    for (int i = 0; i < 20; ++i)
        GetPhysicsManager().FixedStep();
    const std::vector<double> ground = CallProbe("WheelProbe", "Ground", {});
    ASSERT_EQ(10u, ground.size());
    EXPECT_EQ(1, ground[0]);
    EXPECT_NEAR(0, ground[2], 0.01);
    EXPECT_NEAR(1, ground[3], 1e-3);
    EXPECT_GT(ground[6], 0);
    EXPECT_EQ(1, ground[9]) << "the floor's collider";
}

TEST_F(WheelScriptTest, EveryCallOnADestroyedWheelRaisesANullReferenceWithAnEmptyMessage)
{
    // The probe reports how many calls it made; the trace must then hold one exception for each,
    // joined by bars with none in front.
    EXPECT_EQ(std::vector<double>{ 23 }, CallProbe("WheelProbe", "Destroyed", {}));
    std::string expected;
    for (int i = 0; i < 23; ++i)
        expected += std::string(i == 0 ? "" : "|") + "NullReferenceException()";
    EXPECT_EQ(expected, TakeTrace());
}
}
