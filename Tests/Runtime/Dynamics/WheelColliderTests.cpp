// Wheel colliders on a live kit: sizes, setters and their wakes, the
// missing body, the kit-only values, ground hits and a car that rolls.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "Runtime/Dynamics/WheelCollider.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Runtime/Dynamics/PhysicsTestSupport.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// NaN compares unequal to everything, itself included, so a setter that skips equal values still
// lets it through; the floor or the refusal has to come later.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Wheel hangs a single wheel under a given body, and Car builds on it for the driving tests. Sizes
// set through the colliders are compared with the kit shape that GetWheelShape returns.
class WheelColliderTest : public PhysicsWorldTest
{
protected:
    // A body with a wheel on a child at the offset.
    WheelCollider& Wheel(GameObject& body, const Vector3f& offset)
    {
        GameObject& child = Make("Wheel", offset, {});
        Get<Transform>(child).SetParent(&Get<Transform>(body));
        // The local position is set after the parent, so the offset counts from the body however
        // SetParent treated the position the child was made with.
        Get<Transform>(child).SetLocalPosition(offset);
        std::string error;
        // The wheel is added last, when the child already hangs under the body. A wheel that finds
        // no Rigidbody as it is added logs an error and gets no kit shape.
        WheelCollider* wheel = static_cast<WheelCollider*>(AddComponentByName(child, "WheelCollider", &error));
        EXPECT_NE(nullptr, wheel) << error;
        return *wheel;
    }

    // A floor and an 8 kg car on four sprung wheels at x +-0.6, z +-1, z-shifted by the offset.
    std::vector<WheelCollider*> Car(float offset = 0)
    {
        // One floor serves every car of a test, so a test may call Car repeatedly without stacking
        // floors.
        if (m_Floor == nullptr)
        {
            // A box one unit high centred at -0.5 has its top at y = 0, so the heights the tests
            // check are heights above the floor.
            m_Floor = &Make("Floor", Vector3f(0, -0.5f, 0), { "BoxCollider" });
            Get<BoxCollider>(*m_Floor).SetSize(Vector3f(100, 1, 100));
        }
        // Each call points m_Car at the newest car; the earlier ones stay in the world. At y = 0.6
        // a fully extended wheel just reaches the floor: 0.6 minus radius 0.3 minus travel 0.3 is
        // 0.
        m_Car = &Make("Car", Vector3f(0, 0.6f, offset), { "Rigidbody", "BoxCollider" });
        Get<BoxCollider>(*m_Car).SetSize(Vector3f(1.2f, 0.4f, 2.4f));
        Get<Rigidbody>(*m_Car).SetMass(8);
        std::vector<WheelCollider*> wheels;
        // The inner loop runs over z, so wheels[0] is at (-0.6, -1), wheels[1] at (-0.6, 1), and
        // the last two are on the x = 0.6 side. Tests that pick a wheel by index rely on this
        // order.
        for (float x : { -0.6f, 0.6f })
            for (float z : { -1.0f, 1.0f })
            {
                WheelCollider& w = Wheel(*m_Car, Vector3f(x, 0, z));
                w.SetRadius(0.3f);
                w.SetSuspensionDistance(0.3f);
                w.SetSuspensionSpring(JointSpring{ 200, 20, 0 });
                wheels.push_back(&w);
            }
        return wheels;
    }

    // Null until the first Car call of the test, which is how Car knows to make the floor.
    GameObject* m_Floor = nullptr;
    GameObject* m_Car = nullptr;
};

// Each case puts the wheel on the body's own object under a different scale. The absolute y scale
// multiplies both sizes: y = -3 turns radius 0.5 into 1.5 and travel 0.2 into 0.6, while x = 5 and
// z = 7 change nothing.
TEST_F(WheelColliderTest, OnlyTheYScaleSizesTheWheelAndItAddsNoMass)
{
    struct Case
    {
        Vector3f scale;
        float radius, travel;
    } cases[] = { { Vector3f(1, 1, 1), 0.5f, 0.2f }, { Vector3f(1, 2, 1), 1.0f, 0.4f }, { Vector3f(5, 1, 7), 0.5f, 0.2f },
                  { Vector3f(1, -3, 1), 1.5f, 0.6f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.scale.y);
        GameObject& body = Make("Body", Vector3f(0, 5, 0), { "Rigidbody", "BoxCollider" });
        Get<Rigidbody>(body).SetMass(3);
        // The scale is in place before the wheel exists, and the sizes are set after it, so the
        // setters themselves must apply the scale when they hand a size to the shape.
        Get<Transform>(body).SetLocalScale(c.scale);
        std::string error;
        WheelCollider& wheel = *static_cast<WheelCollider*>(AddComponentByName(body, "WheelCollider", &error));
        wheel.SetRadius(0.5f);
        wheel.SetSuspensionDistance(0.2f);
        ASSERT_NE(nullptr, wheel.GetWheelShape());
        EXPECT_FLOAT_EQ(c.radius, wheel.GetWheelShape()->getRadius());
        EXPECT_FLOAT_EQ(c.travel, wheel.GetWheelShape()->getSuspensionTravel());
        EXPECT_EQ(&Get<Rigidbody>(body), wheel.GetRigidbody());
        // The mass was set to 3 before the wheel was added, so a shape that brought its own mass
        // to the body would show here.
        EXPECT_EQ(3.0f, Get<Rigidbody>(body).GetMass());
        EXPECT_FALSE(wheel.GetIsTrigger());
        // The next case puts its body at the same spot, so this one has to go first.
        Destroy(body);
    }
}

TEST_F(WheelColliderTest, WithoutABodyTheWheelLogsItsErrorAndItsKitValuesReadZero)
{
    // The capture starts before the object is made, because the error is logged while the wheel is
    // being added.
    LogCapture log;
    GameObject& loose = Make("Loose", Vector3f(0, 1, 0), { "WheelCollider" });
    WheelCollider& wheel = Get<WheelCollider>(loose);
    EXPECT_EQ(nullptr, wheel.GetWheelShape());
    EXPECT_TRUE(log.Contains("WheelCollider requires an attached Rigidbody to function."));
    // The logged source path and line number are part of the expectation, so moving the place in
    // the engine that reports the error means changing this number.
    EXPECT_NE(std::string::npos, log.ConsoleText().find("Runtime/Dynamics/WheelCollider Line: 167"))
        << log.ConsoleText();
    // Torque, steering and brake have no stored copy to fall back on: without a kit shape the
    // setters do nothing and the getters answer 0.
    wheel.SetMotorTorque(5);
    wheel.SetSteerAngle(30);
    wheel.SetBrakeTorque(2);
    EXPECT_EQ(0.0f, wheel.GetMotorTorque());
    EXPECT_EQ(0.0f, wheel.GetSteerAngle());
    EXPECT_EQ(0.0f, wheel.GetBrakeTorque());
    EXPECT_EQ(0.0f, wheel.GetRpm());
    EXPECT_FALSE(wheel.IsGrounded());
    WheelHit hit;
    // The marker 123 shows that a failed GetGroundHit leaves the caller's struct as it was.
    hit.force = 123;
    EXPECT_FALSE(wheel.GetGroundHit(hit));
    EXPECT_EQ(123.0f, hit.force);
    // The stored values are kept all the same.
    wheel.SetRadius(0.7f);
    EXPECT_EQ(0.7f, wheel.GetRadius());
}

// Runs each setter on a sleeping body and checks both the value in the kit shape and the wake. The
// cases share one wheel and run in order, so later ones start from what earlier ones stored.
TEST_F(WheelColliderTest, SettersStoreWhenDifferentHandTheKitConvertedValuesAndWakeTheBody)
{
    GameObject& body = Make("Body", Vector3f(0, 5, 0), { "Rigidbody", "BoxCollider" });
    Get<Rigidbody>(body).SetUseGravity(false);
    WheelCollider& wheel = Wheel(body, Vector3f(0, -0.5f, 0));
    // The shape and actor are fetched once and used to the end, so the setters have to change this
    // shape in place; one that replaced it would leave the reference dangling.
    NxWheelShape& kit = *wheel.GetWheelShape();
    NxActor& actor = *Get<Rigidbody>(body).GetActor();
    struct Case
    {
        const char* name;
        std::function<void()> set;
        // Reads the result back after the set. Mass is floored at 1e-5, so its inverse is 1 /
        // 1e-5. The centre adds to the child's position: -0.5 + 0.1 = -0.4 in the body's space.
        // Repeating the same curve still wakes the body, so that case has nothing but the wake to
        // check.
        std::function<bool()> reached;
    } cases[] = {
        { "mass 0", [&] { wheel.SetMass(0); }, [&] { return kit.getInverseWheelMass() == 1.0f / 1e-5f && wheel.GetMass() == 1e-5f; } },
        { "mass NaN", [&] { wheel.SetMass(2); wheel.SetMass(kNaN); }, [&] { return wheel.GetMass() == 1e-5f && kit.getInverseWheelMass() == 1.0f / 1e-5f; } },
        { "steer", [&] { wheel.SetSteerAngle(30); }, [&] { return std::fabs(wheel.GetSteerAngle() - 30) < 1e-4f; } },
        { "motor", [&] { wheel.SetMotorTorque(7); }, [&] { return kit.getMotorTorque() == 7 && wheel.GetMotorTorque() == 7; } },
        { "brake", [&] { wheel.SetBrakeTorque(9); }, [&] { return kit.getBrakeTorque() == 9; } },
        { "spring", [&] { wheel.SetSuspensionSpring(JointSpring{ 50, 5, 0.5f }); }, [&] { return kit.getSuspension().targetValue == 0.5f && kit.getSuspension().spring == 50; } },
        { "forward curve", [&] { wheel.SetForwardFriction(WheelFrictionCurve{ 0.5f, 100, 1, 50, 2 }); }, [&] { return kit.getLongitudalTireForceFunction().stiffnessFactor == 2; } },
        { "sideways curve", [&] { wheel.SetSidewaysFriction(WheelFrictionCurve{ 0.5f, 100, 1, 50, 3 }); }, [&] { return kit.getLateralTireForceFunction().extremumValue == 100; } },
        { "radius", [&] { wheel.SetRadius(0.25f); }, [&] { return kit.getRadius() == 0.25f; } },
        { "travel", [&] { wheel.SetSuspensionDistance(0.3f); }, [&] { return kit.getSuspensionTravel() == 0.3f; } },
        { "centre", [&] { wheel.SetCenter(Vector3f(0, 0.1f, 0)); }, [&] { return std::fabs(kit.getLocalPose().t.y - (-0.4f)) < 1e-5f; } },
        { "the same curve again", [&] { wheel.SetForwardFriction(wheel.GetForwardFriction()); }, [] { return true; } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Put to sleep again for every case, so the wake seen below comes from that case's setter
        // and not from the one before.
        actor.putToSleep();
        ASSERT_TRUE(actor.isSleeping());
        c.set();
        EXPECT_TRUE(c.reached());
        EXPECT_FALSE(actor.isSleeping()) << "every change to the kit shape wakes the body";
    }
    // A value equal to the stored one reaches nothing.
    actor.putToSleep();
    // The radius case above left 0.25 stored, so this call finds no difference and must return
    // before it touches the kit.
    wheel.SetRadius(0.25f);
    EXPECT_TRUE(actor.isSleeping());
    // The axle speed as revolutions per minute.
    kit.setAxleSpeed(6.2831855f);
    // The axle speed is in radians per second: 2 pi is one turn a second, hence 60 a minute.
    EXPECT_FLOAT_EQ(60.0f, wheel.GetRpm());
}

TEST_F(WheelColliderTest, PostLoadHandsTheStoredSettingsToAnExistingShape)
{
    GameObject& body = Make("Body", Vector3f(0, 5, 0), { "Rigidbody", "BoxCollider" });
    WheelCollider& wheel = Wheel(body, Vector3f(0, 0, 0));
    // Taken before any setter runs, so these bytes hold the default settings, among them a radius
    // and a spring strength of 1.
    const std::vector<uint8_t> fresh = WriteObject(wheel);
    wheel.SetRadius(0.3f);
    wheel.SetSuspensionSpring(JointSpring{ 70, 7, 0.25f });
    // Read back the old settings into the live wheel, then PostLoad.
    ASSERT_TRUE(ReadObject(wheel, fresh));
    // Reading fills the stored fields; PostLoad then has to push them into the shape that already
    // exists, replacing 0.3 and 70 there.
    wheel.PostLoad(0);
    EXPECT_EQ(1.0f, wheel.GetWheelShape()->getRadius());
    EXPECT_EQ(1.0f, wheel.GetWheelShape()->getSuspension().spring);
    std::vector<std::string> names;
    for (const SerializedField& f : SerializedFields(wheel))
        names.push_back(f.name);
    // Both the names and their order are checked, so a reordered or renamed field fails here.
    // Motor torque, steering and brake are not among them, as they live in the kit shape.
    EXPECT_EQ((std::vector<std::string>{ "m_GameObject", "m_Center", "m_Radius", "m_SuspensionDistance",
                                         "m_SuspensionSpring", "m_Mass", "m_ForwardFriction", "m_SidewaysFriction" }),
              names);
}

TEST_F(WheelColliderTest, ACarOnFourWheelsRestsOnItsSuspensionAndReportsItsGroundHits)
{
    std::vector<WheelCollider*> wheels = Car();
    GameObject& floor = *m_Floor;
    GameObject& car = *m_Car;
    // Enough steps for the car to settle. A chassis lying on the floor would have its centre at
    // 0.2, half its height, so the 0.45 asked for below can be reached only if the wheels carry
    // it.
    Step(200);
    for (WheelCollider* w : wheels)
    {
        WheelHit hit;
        ASSERT_TRUE(w->GetGroundHit(hit));
        EXPECT_EQ(&Get<BoxCollider>(floor), hit.collider);
        EXPECT_NEAR(1.0f, hit.normal.y, 1e-3f);
        // With a gravity of 9.81 each wheel carries about 8 * 9.81 / 4 = 19.6, so 10 is a loose
        // lower bound that leaves room for uneven load.
        EXPECT_GT(hit.force, 10.0f);
        EXPECT_TRUE(w->IsGrounded());
    }
    // The chassis floats on its wheels above the floor.
    EXPECT_GT(Get<Transform>(car).GetPosition().y, 0.45f);
    for (WheelCollider* w : wheels)
        w->SetMotorTorque(3);
    // Positive torque drives the car towards positive z and gives a positive rpm; the two checks
    // below fix that sign.
    Step(50);
    EXPECT_GT(Get<Transform>(car).GetPosition().z, 0.3f);
    EXPECT_GT(wheels[0]->GetRpm(), 10.0f);
}

// Spoils one wheel of a fresh car in each case, then checks the kit value at once and the car's
// motion after 100 steps. Some bad values are floored and do reach the kit; the others must leave
// the kit as it was.
TEST_F(WheelColliderTest, BadWheelValuesAreFlooredOrKeptWithoutEffectAndTheCarRestsOn)
{
    // Just the first value is NaN and the others are usable, so the curve has to be judged as a
    // whole.
    const WheelFrictionCurve nanCurve{ kNaN, 1, 2, 0.5f, 1 };
    struct Case
    {
        const char* name;
        std::function<void(WheelCollider&)> spoil;
        // The kit wheel's values after the spoil equal to those before.
        std::function<bool(const NxWheelShape&, const NxWheelShape&)> unchanged;
        // True where the kit ignores the bad value, so the car must end up where the first one
        // did; false where a floored radius or mass really changes the wheel.
        bool likeUnspoilt;
    };
    const auto sameRadius = [](const NxWheelShape& a, const NxWheelShape& b) { return a.getRadius() == b.getRadius(); };
    // Radii are floored at a sliver rather than refused.
    const auto floorRadius = [](const NxWheelShape& a, const NxWheelShape&) { return a.getRadius() > 0 && a.getRadius() < 1e-3f; };
    // Compares both values, since a bad spring or damper must not let its good partner through
    // alone.
    const auto sameSpring = [](const NxWheelShape& a, const NxWheelShape& b) {
        return a.getSuspension().spring == b.getSuspension().spring && a.getSuspension().damper == b.getSuspension().damper;
    };
    // The case that spoils nothing has to stay first: its final position is what the later ones
    // are measured against.
    const Case cases[] = {
        { "nothing spoilt", [](WheelCollider&) {}, sameRadius, true },
        { "radius 0", [](WheelCollider& w) { w.SetRadius(0); }, floorRadius, false },
        { "radius NaN", [](WheelCollider& w) { w.SetRadius(kNaN); }, floorRadius, false },
        { "negative spring", [](WheelCollider& w) { w.SetSuspensionSpring(JointSpring{ -200, 20, 0 }); }, sameSpring, true },
        { "NaN damper", [](WheelCollider& w) { w.SetSuspensionSpring(JointSpring{ 200, kNaN, 0 }); }, sameSpring, true },
        { "NaN forward curve", [&](WheelCollider& w) { w.SetForwardFriction(nanCurve); },
          [](const NxWheelShape& a, const NxWheelShape& b) {
              return a.getLongitudalTireForceFunction().extremumSlip == b.getLongitudalTireForceFunction().extremumSlip;
          },
          true },
        { "NaN sideways curve", [&](WheelCollider& w) { w.SetSidewaysFriction(nanCurve); },
          [](const NxWheelShape& a, const NxWheelShape& b) {
              return a.getLateralTireForceFunction().extremumSlip == b.getLateralTireForceFunction().extremumSlip;
          },
          true },
        { "negative mass", [](WheelCollider& w) { w.SetMass(-3); },
          // Floored like mass 0 and NaN: a changed but finite inverse mass.
          [](const NxWheelShape& a, const NxWheelShape&) { return a.getInverseWheelMass() == 1.0f / 1e-5f; },
          false },
        { "NaN motor torque", [](WheelCollider& w) { w.SetMotorTorque(kNaN); },
          [](const NxWheelShape& a, const NxWheelShape& b) { return a.getMotorTorque() == b.getMotorTorque(); }, true },
        { "negative brake torque", [](WheelCollider& w) { w.SetBrakeTorque(-5); },
          [](const NxWheelShape& a, const NxWheelShape& b) { return a.getBrakeTorque() == b.getBrakeTorque(); }, true },
    };
    float z = 0;
    std::optional<Vector3f> unspoilt;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Earlier cars stay on the floor. Steps of 5 along z leave 2.6 between chassis that are
        // 2.4 long.
        std::vector<WheelCollider*> wheels = Car(z);
        z += 5;
        NxWheelShape& kit = *wheels[0]->GetWheelShape();
        // The kit wheel of the other front corner keeps the unspoilt values.
        const NxWheelShape& reference = *wheels[1]->GetWheelShape();
        // Both wheels were set up alike by Car, so the untouched one stands for the values before
        // the spoil and no copy is needed.
        c.spoil(*wheels[0]);
        EXPECT_TRUE(c.unchanged(kit, reference));
        Step(100);
        // z has already moved on, so z - 5 is this car's own offset; taking it away makes the
        // positions of all cases comparable.
        const Vector3f p = Get<Transform>(*m_Car).GetPosition() - Vector3f(0, 0, z - 5);
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        EXPECT_GT(p.y, 0.4f) << "the car still rests on its wheels";
        // A value kept without effect leaves the car moving as the unspoilt one did.
        if (c.likeUnspoilt)
        {
            // The first case stores its position and is then compared with itself, which gives 0.
            if (!unspoilt.has_value())
                unspoilt = p;
            EXPECT_LT(Magnitude(p - *unspoilt), 0.01f);
        }
        WheelHit hit;
        EXPECT_TRUE(wheels[0]->GetGroundHit(hit));
        EXPECT_TRUE(std::isfinite(hit.force));
    }
}
}
