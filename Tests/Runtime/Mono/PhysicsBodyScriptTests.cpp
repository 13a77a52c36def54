/*
 * Checks that physics calls made from scripts reach the native bodies, colliders and materials and
 * come back with the right answers. The fixture builds a small scene of named objects before each
 * test; a test then sends doubles to a method of the managed PhysicsBodyProbe class, steps the
 * simulation where the effect needs it, and compares the returned doubles or the native getters.
 * Names and exception texts cannot travel as doubles, so they arrive in a trace string that grows,
 * separated by '|', until TakeTrace fetches it. A test must therefore take the trace between
 * groups of calls, or old text spoils the next comparison. Case tables run in order on the same
 * objects, so later entries can depend on what earlier ones left.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/RaycastCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/ShapeColliders.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Runtime/Mono/PhysicsSceneFixture.h"

namespace
{
// Being a namespace-scope initialiser, the call runs during static initialisation, before gtest
// starts the first test.
const bool gEnvironment = AddMonoTestEnvironment();

// The probe's object numbers.
enum { kBody = 0, kWall = 1, kBall = 2, kPill = 3, kOther = 4, kSlab = 5, kProbe = 6 };

// Widening float to double is exact, so two results of Vec can be compared with EXPECT_EQ as well
// as with a tolerance.
std::vector<double> Vec(const Vector3f& v)
{
    return { v.x, v.y, v.z };
}

// A free box body "Body" (with a constant force, no gravity) at the origin,
// a static box "Wall" 5 along x, a static sphere "Ball" 10 along z, a static
// capsule "Pill" 10 along -z, a static box "Other" 20 along x, and far off
// a mesh collider "Slab" and a ray collider "Probe".
class PhysicsBodyScriptTest : public PhysicsSceneScriptTest
{
protected:
    void SetUp() override
    {
        // The base fixture has to be set up first, since Make and CallProbe below depend on it.
        PhysicsSceneScriptTest::SetUp();
        body = &Make("Body", Vector3f(0, 0, 0), { "BoxCollider", "Rigidbody", "ConstantForce" });
        wall = &Make("Wall", Vector3f(5, 0, 0), { "BoxCollider" });
        ball = &Make("Ball", Vector3f(0, 0, 10), { "SphereCollider" });
        pill = &Make("Pill", Vector3f(0, 0, -10), { "CapsuleCollider" });
        other = &Make("Other", Vector3f(20, 0, 0), { "BoxCollider" });
        slab = &Make("Slab", Vector3f(-40, -20, -40), { "MeshCollider" });
        probe = &Make("Probe", Vector3f(40, 20, 40), { "RaycastCollider" });
        // With gravity on, each step would add its own velocity along y and the expected
        // velocities in the push and explosion tests would be off.
        Body().SetUseGravity(false);
        CallProbe("PhysicsBodyProbe", "ForgetMaterials", {});
        // Drops whatever the setup calls traced, so that a test's first TakeTrace holds just its
        // own text.
        TakeTrace();
    }

    // Looks the component up on each call and dereferences it unchecked, so it may be called only
    // once SetUp has made the body with its Rigidbody.
    Rigidbody& Body() { return *body->QueryComponent<Rigidbody>(); }

    // The body back at the origin, at rest and awake.
    void Still()
    {
        // Mass, drag and the kinematic switch are not reset here. A test that sets one of them
        // before its case loop, as the force test does with a mass of 2, keeps it through the
        // loop.
        Body().SetPosition(Vector3f(0, 0, 0));
        Body().SetRotation(Quaternionf::identity);
        Body().SetVelocity(Vector3f(0, 0, 0));
        Body().SetAngularVelocity(Vector3f(0, 0, 0));
        Body().WakeUp();
    }

    // Sends the body's number, the property's number and then the values. No values means a read:
    // Property(2) sends { 0, 2 }, while Property(2, { 0.75 }) sends { 0, 2, 0.75 } and sets.
    std::vector<double> Property(int which, std::vector<double> values = {})
    {
        // The cast is required, because braces reject a narrowing conversion from a non-constant
        // int to double; kBody is a constant and passes without one.
        std::vector<double> arguments = { kBody, (double)which };
        arguments.insert(arguments.end(), values.begin(), values.end());
        return CallProbe("PhysicsBodyProbe", "BodyProperty", arguments);
    }

    // gtest constructs a new fixture object for each test, so these start null and SetUp fills
    // them before the test body runs. This class never deletes them.
    GameObject* body = nullptr;
    GameObject* wall = nullptr;
    GameObject* ball = nullptr;
    GameObject* pill = nullptr;
    GameObject* other = nullptr;
    GameObject* slab = nullptr;
    GameObject* probe = nullptr;

    // The base teardown comes first, so the probe lets go of its mesh after the scene is gone. The
    // last call relies on scripts still being callable at that point.
    void TearDown() override
    {
        PhysicsSceneScriptTest::TearDown();
        CallProbe("PhysicsBodyProbe", "ForgetMesh", {});
    }
};

TEST_F(PhysicsBodyScriptTest, EveryBodyPropertyReachesTheEngineAndReadsBackAfterAStep)
{
    struct Case
    {
        // The number by which the probe picks the property to set or read.
        int property;
        std::vector<double> set;
        std::vector<double> read; // empty: the value set
    };
    const double s = std::sqrt(0.5);
    // Angular drag would slow the spin set by case 1 during its step, and the value read back
    // would miss the 1e-5 tolerance. For the same reason the velocity case stands before case 2,
    // which gives the body linear drag.
    Body().SetAngularDrag(0.0f);
    // An entry without set values only reads what earlier entries left. The constraint entries
    // show it: 255 is cut to 126, which is 2+4+8+16+32+64. Then 2 leaves one position bit, and
    // freezing rotation through property 7 adds 16+32+64, giving 114. Setting 48 leaves two of the
    // three rotation bits, so property 7 reads 0. Reordering these entries changes the answers.
    const Case cases[] = {
        { 0, { 1, -2, 0.5 }, {} },
        { 1, { 0.25, 0, -0.5 }, {} },
        { 2, { 0.75 }, {} },
        { 3, { 0.125 }, {} },
        { 4, { 3 }, {} },
        { 5, { 2 }, { 1 } },       // any nonzero byte is true
        { 5, { 0 }, {} },
        { 6, { 1 }, {} },
        { 6, { 0 }, {} },
        { 8, { 255 }, { 126 } },   // only the six freeze bits stay
        { 8, { 2 }, {} },
        { 7, { 2 }, { 1 } },
        { 8, {}, { 114 } },        // freezing rotation kept the position bit
        { 8, { 48 }, {} },
        { 7, {}, { 0 } },          // two rotation bits are not frozen rotation
        { 8, { 0 }, {} },
        { 9, { 1 }, {} },
        { 9, { 0 }, {} },
        { 10, { 0.25, 0.5, -0.25 }, {} },
        { 11, { 0, s, 0, s }, {} },
        { 12, { 2, 3, 4 }, {} },
        { 13, { 2 }, { 1 } },
        { 14, { 1 }, {} },
        { 14, { 0 }, {} },
        { 17, { 1 }, {} },
        { 17, { 2 }, {} },
        { 17, { 0 }, {} },
        { 18, { 12 }, {} },
        { 19, { 0.3 }, {} },
        { 20, { 0.4 }, {} },
        { 21, { 9 }, {} },
        { 23, { 11 }, {} },        // SetMaxAngularVelocity is the property's setter
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.property);
        if (!c.set.empty())
            Property(c.property, c.set);
        // Reading after a step shows that the simulation kept the value, not merely that the
        // setter stored it.
        Step(1);
        // An empty read list means the value must come back as it was set, so an entry needs its
        // own read list just where the two differ.
        const std::vector<double> expected = c.read.empty() ? c.set : c.read;
        ExpectNear(expected, Property(c.property), 1e-5);
    }
    // The engine holds what the scripts set.
    Rigidbody& b = Body();
    // These go to the native getters directly. A probe getter and setter that were wrong in the
    // same way would agree with each other in the loop above, but not here.
    EXPECT_EQ(0.75f, b.GetDrag());
    EXPECT_EQ(0.125f, b.GetAngularDrag());
    EXPECT_EQ(3.0f, b.GetMass());
    EXPECT_EQ(12, b.GetSolverIterationCount());
    EXPECT_EQ(11.0f, b.GetMaxAngularVelocity());
    EXPECT_EQ(Vector3f(2, 3, 4), b.GetInertiaTensor());
    EXPECT_NEAR(0.3f, b.GetSleepVelocity(), 1e-6f);
    EXPECT_NEAR(0.4f, b.GetSleepAngularVelocity(), 1e-6f);
}

TEST_F(PhysicsBodyScriptTest, PoseAndCentreOfMassReadInTheWorld)
{
    // No step runs in this test, so a pose set by a script must be visible to script and engine at
    // once.
    Property(15, { 1, 2, 3 });
    EXPECT_EQ((std::vector<double>{ 1, 2, 3 }), Property(15));
    EXPECT_EQ(Vector3f(1, 2, 3), Body().GetPosition());
    const double s = std::sqrt(0.5);
    Property(16, { 0, s, 0, s });
    ExpectNear({ 0, s, 0, s }, Property(16), 1e-6);
    // A centre one up in the body's space, the body turned a quarter about y.
    Property(10, { 1, 0, 0 });
    // The quarter turn about y takes the body's x axis to world -z, so the local centre (1, 0, 0)
    // becomes (0, 0, -1). Added to the position (1, 2, 3) that gives (1, 2, 2).
    ExpectNear({ 1, 2, 2 }, Property(22), 1e-5);
}

TEST_F(PhysicsBodyScriptTest, EachForceModeAndOverloadChangesTheVelocityByItsRule)
{
    // With a mass of 1 the modes that divide by mass would give the same result as those that do
    // not. A mass of 2 halves the force of 2 to 1 and tells them apart.
    Body().SetMass(2.0f);
    const double dt = GetTimeManager().GetFixedDeltaTime();
    struct Case
    {
        // Selects the overload the probe calls.
        int form;
        int mode;
        double change; // velocity change along x of a (2, 0, 0) force in one step
    };
    // Mode 0 gives force / mass * dt, mode 1 force / mass, mode 2 the force itself and mode 5
    // force * dt; here dt, 1, 2 and 2 * dt. The odd-numbered forms take no mode, so the number
    // listed beside them must have no effect: form 3 is listed with mode 2 and still expects dt,
    // not 2.
    const Case cases[] = {
        { 0, 0, 2 / 2.0 * dt }, { 0, 1, 2 / 2.0 }, { 0, 2, 2 }, { 0, 5, 2 * dt },
        { 1, 2, 2 / 2.0 * dt }, // no mode: a force
        { 2, 1, 2 / 2.0 },      { 3, 2, 2 / 2.0 * dt },
        // Relative forces on a body turned by nothing act along world x too.
        { 4, 2, 2 }, { 5, 1, 2 / 2.0 * dt }, { 6, 1, 1 }, { 7, 5, 2 / 2.0 * dt },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.form << "/" << c.mode);
        // Pushes add to the velocity already there. Starting from rest makes the velocity after
        // the step equal to the change, and the identity rotation makes relative and world axes
        // coincide.
        Still();
        CallProbe("PhysicsBodyProbe", "Push", { kBody, (double)c.form, 2, 0, 0, (double)c.mode });
        Step(1);
        ExpectNear({ c.change, 0, 0 }, Vec(Body().GetVelocity()), 1e-5);
    }
}

// Uses one unit vector along x for force and torque alike, and turns the body in some cases so
// that a relative call and a world call give different directions.
TEST_F(PhysicsBodyScriptTest, RelativeForcesAndTorquesActInTheBodysAxes)
{
    const float s = std::sqrt(0.5f);
    const double dt = GetTimeManager().GetFixedDeltaTime();
    struct Case
    {
        int form;
        bool turned;            // a quarter turn about y: local x is world -z
        std::vector<double> velocity;
        // Just the direction is compared, since the size of the spin depends on the body's
        // inertia.
        std::vector<double> spinning; // the sign of the angular velocity's components
    };
    // On the turned body, form 4 follows local x to world -z, while form 0 stays on world x. For
    // forms 16 and 17 the push acts at (0, 1, 0), and the cross product of that arm with (1, 0, 0)
    // is (0, 0, -1), hence the turn about -z. Form 17 ignores the mode and acts as a plain force,
    // so a mass of 1 gains dt instead of 1.
    const Case cases[] = {
        { 4, true, { 0, 0, -1 }, { 0, 0, 0 } },
        { 0, true, { 1, 0, 0 }, { 0, 0, 0 } },
        { 8, false, { 0, 0, 0 }, { 1, 0, 0 } },
        { 12, true, { 0, 0, 0 }, { 0, 0, -1 } },
        { 14, true, { 0, 0, 0 }, { 0, 0, -1 } },
        // Pushed along x one above the centre: it moves and turns about -z.
        { 16, false, { 1, 0, 0 }, { 0, 0, -1 } },
        { 17, false, { dt, 0, 0 }, { 0, 0, -1 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.form);
        Still();
        // The turn has to follow Still, which puts the rotation back to identity.
        if (c.turned)
            Body().SetRotation(Quaternionf(0, s, 0, s));
        // The numbers after the form are the vector (1, 0, 0), mode 2 and the point (0, 1, 0). The
        // point matters to the forms that push at a position.
        CallProbe("PhysicsBodyProbe", "Push", { kBody, (double)c.form, 1, 0, 0, 2, 0, 1, 0 });
        Step(1);
        ExpectNear(c.velocity, Vec(Body().GetVelocity()), 1e-4);
        const Vector3f spin = Body().GetAngularVelocity();
        for (int axis = 0; axis < 3; ++axis)
        {
            const float w = spin[axis];
            // Components below 1e-4 count as zero, so rounding left by the solver is not taken for
            // a direction.
            const int sign = std::fabs(w) < 1e-4f ? 0 : (w > 0 ? 1 : -1);
            EXPECT_EQ(c.spinning[axis], sign) << axis << ": " << w;
        }
    }
}

TEST_F(PhysicsBodyScriptTest, KinematicBodiesIgnoreForcesAndASleepingBodyIsWokenByOne)
{
    Body().SetIsKinematic(true);
    // Mode 2 changes velocity directly, so a single push that got through would show plainly after
    // the step.
    for (int form : { 0, 4, 8, 12, 16 })
        CallProbe("PhysicsBodyProbe", "Push", { kBody, (double)form, 3, 0, 0, 2, 0, 1, 0 });
    CallProbe("PhysicsBodyProbe", "Explode", { kBody, 50, 0, -1, 0, 10, 0, 2 });
    Step(1);
    // Exact comparison is meant here: an ignored push leaves true zeros, not small numbers.
    EXPECT_EQ(Vector3f(0, 0, 0), Body().GetVelocity());
    EXPECT_EQ(Vector3f(0, 0, 0), Body().GetAngularVelocity());
    EXPECT_EQ(Vector3f(0, 0, 0), Body().GetPosition());

    Body().SetIsKinematic(false);
    // Act 0 answers 1 for a body now asleep. Starting the push from a sleeping body is what gives
    // the next check its meaning.
    EXPECT_EQ((std::vector<double>{ 1 }), CallProbe("PhysicsBodyProbe", "Act", { kBody, 0 }));
    CallProbe("PhysicsBodyProbe", "Push", { kBody, 1, 1, 0, 0, 0 });
    // No step lies between the push and this check, so the waking must come from the call itself.
    EXPECT_FALSE(Body().IsSleeping());
    EXPECT_EQ((std::vector<double>{ 1 }), CallProbe("PhysicsBodyProbe", "Act", { kBody, 0 }));
    EXPECT_EQ((std::vector<double>{ 0 }), CallProbe("PhysicsBodyProbe", "Act", { kBody, 1 }));
}

TEST_F(PhysicsBodyScriptTest, ExplosionsPushFromTheBlastWithinTheirRadiusOnly)
{
    struct Case
    {
        std::vector<double> call; // force, blast xyz, radius[, upwards[, mode]]
        std::vector<double> velocity;
    };
    // The body is a unit box, so its lower face is at y = -0.5. A blast at y = -3 is 2.5 away, and
    // 1 - 2.5 / 10 leaves 0.75 of the force: 8 becomes 6. The blast at y = -20 is 19.5 away, past
    // its radius of 5. At the centre there is no direction to push in, and up is used.
    const Case cases[] = {
        // Below the body, within reach: straight up, scaled by the distance
        // to the body's bounds (2.5 of 10).
        { { 8, 0, -3, 0, 10, 0, 2 }, { 0, 8 * 0.75, 0 } },
        // Beyond the radius: nothing.
        { { 8, 0, -20, 0, 5, 0, 2 }, { 0, 0, 0 } },
        // At the body's centre: straight up at full force.
        { { 8, 0, 0, 0, 10, 0, 2 }, { 0, 8, 0 } },
        // A zero radius counts the whole force.
        { { 4, -3, 0, 0, 0, 0, 2 }, { 4, 0, 0 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.call[1] << "," << c.call[2] << " r=" << c.call[4]);
        Still();
        // The table leaves out the receiver, so the body's number goes in front.
        std::vector<double> arguments = { kBody };
        arguments.insert(arguments.end(), c.call.begin(), c.call.end());
        CallProbe("PhysicsBodyProbe", "Explode", arguments);
        Step(1);
        ExpectNear(c.velocity, Vec(Body().GetVelocity()), 1e-4);
    }
    // The short forms are the long one with no lift and a plain force.
    std::vector<Vector3f> velocities;
    // The blast sits off both axes, so the velocities compared have an x and a y part and a mix-up
    // of the arguments would show.
    for (const std::vector<double>& call : { std::vector<double>{ kBody, 30, -2, -1, 0, 10 },
                                             std::vector<double>{ kBody, 30, -2, -1, 0, 10, 0 },
                                             std::vector<double>{ kBody, 30, -2, -1, 0, 10, 0, 0 } })
    {
        Still();
        CallProbe("PhysicsBodyProbe", "Explode", call);
        Step(1);
        velocities.push_back(Body().GetVelocity());
    }
    // Without this check, three calls that all did nothing would pass as equal.
    EXPECT_NE(Vector3f(0, 0, 0), velocities[0]);
    // Exact equality holds because the same numbers should go through the same arithmetic,
    // whichever overload was called.
    EXPECT_EQ(velocities[0], velocities[1]);
    EXPECT_EQ(velocities[0], velocities[2]);
}

TEST_F(PhysicsBodyScriptTest, PointVelocitiesBoundsMovesAndDensity)
{
    // A point's velocity is the body's plus spin cross arm. For (0, 1, 0) the spin adds (-1, 0, 0)
    // and cancels the body's (1, 0, 0); for (1, 0, 0) it adds (0, 1, 0), giving (1, 1, 0). The
    // body lies unturned at the origin, where local and world points are the same, so queries 0
    // and 1 must agree.
    Body().SetAngularVelocity(Vector3f(0, 0, 1));
    Body().SetVelocity(Vector3f(1, 0, 0));
    // A point one up of a body turning about z moves back along x.
    ExpectNear({ 0, 0, 0 }, CallProbe("PhysicsBodyProbe", "PointQuery", { kBody, 0, 0, 1, 0 }), 1e-5);
    ExpectNear({ 0, 0, 0 }, CallProbe("PhysicsBodyProbe", "PointQuery", { kBody, 1, 0, 1, 0 }), 1e-5);
    ExpectNear({ 1, 1, 0 }, CallProbe("PhysicsBodyProbe", "PointQuery", { kBody, 0, 1, 0, 0 }), 1e-5);
    struct Case
    {
        int what;
        std::vector<double> point;
        std::vector<double> closest;
    };
    // The closest point is the given one clamped to the bounds on each axis. The body spans -0.5
    // to 0.5, so (3, 0.25, -4) becomes (0.5, 0.25, -0.5); the wall spans 4.5 to 5.5 along x. A
    // point already inside comes back unchanged.
    const Case cases[] = {
        { 2, { 3, 0.25, -4 }, { 0.5, 0.25, -0.5 } },
        { 2, { 0.1, 0.2, 0.3 }, { 0.1, 0.2, 0.3 } },
        { 3, { 9, 9, 9 }, { 5.5, 0.5, 0.5 } },
        { 3, { 5.125, -0.25, 0.375 }, { 5.125, -0.25, 0.375 } },
    };
    for (const Case& c : cases)
    {
        // Query 3 is put to the wall's collider and query 2 to the body, so the receiver depends
        // on the query.
        const double at = c.what == 3 ? kWall : kBody;
        ExpectNear(c.closest,
                   CallProbe("PhysicsBodyProbe", "PointQuery", { at, (double)c.what, c.point[0], c.point[1], c.point[2] }),
                   1e-5);
    }
    // A unit box of density 5 weighs 5.
    CallProbe("PhysicsBodyProbe", "Act", { kBody, 2, 5 });
    EXPECT_NEAR(5.0f, Body().GetMass(), 1e-4f);
    // A plain body is placed at once, and turned.
    Still();
    CallProbe("PhysicsBodyProbe", "Act", { kBody, 3, 0, 2, 0 });
    const double s = std::sqrt(0.5);
    CallProbe("PhysicsBodyProbe", "Act", { kBody, 4, 0, s, 0, s });
    // Still has zeroed the velocity set at the start of the test, so this step must leave the
    // placed pose where it is.
    Step(1);
    ExpectNear({ 0, 2, 0 }, Vec(Body().GetPosition()), 1e-4);
    const Quaternionf turned = Body().GetRotation();
    ExpectNear({ 0, s, 0, s }, { turned.x, turned.y, turned.z, turned.w }, 1e-4);
    // A kinematic body is there after the step.
    Body().SetIsKinematic(true);
    CallProbe("PhysicsBodyProbe", "Act", { kBody, 3, 1, 2, 0 });
    Step(1);
    ExpectNear({ 1, 2, 0 }, Vec(Body().GetPosition()), 1e-4);
}

TEST_F(PhysicsBodyScriptTest, SweepsMoveTheBodysShapesAndReportTheWall)
{
    // The eight numbers are the hit flag, the distance, the point and the normal, which puts the
    // point's x at index 2 and the normal's x at index 5. The body's face at 0.5 travels 4 to meet
    // the wall's face at 4.5.
    const std::vector<double> hit = CallProbe("PhysicsBodyProbe", "Sweep", { kBody, 1, 0, 0 });
    ASSERT_EQ(8u, hit.size());
    EXPECT_EQ(1, hit[0]);
    EXPECT_NEAR(4.0, hit[1], 0.05);
    EXPECT_NEAR(4.5, hit[2], 0.05);
    EXPECT_NEAR(-1.0, hit[5], 1e-3);
    EXPECT_EQ("Wall", TakeTrace());
    // Too short to reach, and the other way: no hit, the collider cleared.
    EXPECT_EQ(0, CallProbe("PhysicsBodyProbe", "Sweep", { kBody, 1, 0, 0, 3 })[0]);
    EXPECT_EQ(0, CallProbe("PhysicsBodyProbe", "Sweep", { kBody, 0, 1, 0 })[0]);
    // Both misses trace their collider, and the two entries are joined because the trace was not
    // taken between them.
    EXPECT_EQ("null|null", TakeTrace());
    // A longer direction is normalised: the distance is along the unit one,
    // also for one whose length overflows a float.
    EXPECT_NEAR(4.0, CallProbe("PhysicsBodyProbe", "Sweep", { kBody, 7, 0, 0 })[1], 0.05);
    // Squaring 1e20 gives 1e40, beyond the float maximum of about 3.4e38. A length computed
    // plainly in floats would be infinite and the direction would shrink to zero.
    EXPECT_NEAR(4.0, CallProbe("PhysicsBodyProbe", "Sweep", { kBody, 1e20, 0, 0 })[1], 0.05);
    TakeTrace();
    // Every hit of the sweep, both walls on the line.
    const std::vector<double> all = CallProbe("PhysicsBodyProbe", "SweepAll", { kBody, 1, 0, 0 });
    ASSERT_EQ(2u, all.size());
    const std::string names = TakeTrace();
    // The order of sweep hits is not promised, so either one is accepted.
    EXPECT_TRUE(names == "Wall,Other" || names == "Other,Wall") << names;
    // A limit of 10 reaches the wall, 4 away, but not Other, whose near face at 19.5 is 19 from
    // the body's face.
    EXPECT_EQ(1u, CallProbe("PhysicsBodyProbe", "SweepAll", { kBody, 1, 0, 0, 10 }).size());
    TakeTrace();
}

// The probe makes the sweeps on a null receiver. Whether an exception is raised shows which check
// comes first: the one on the direction or the one on the body.
TEST_F(PhysicsBodyScriptTest, AShortSweepDirectionAnswersBeforeTheBodyIsLookedUp)
{
    struct Case
    {
        std::vector<double> direction;
        std::string trace; // single: raised, answer, record's collider; all: raised, length
    };
    const float nan = std::nanf("");
    // The five fields follow the order given above for the single sweep and then the sweep for
    // all. NaN is tried in each component because ordered comparisons with it are false, so a test
    // for "too short" alone would let it pass. In the last case the direction is good, and both
    // calls raise.
    const Case cases[] = {
        { { 0, 0, 0 }, "none|False|null|none|0" },
        { { 1e-5, 0, 0 }, "none|False|null|none|0" },
        { { nan, 0, 0 }, "none|False|null|none|0" },
        { { 0, nan, 1 }, "none|False|null|none|0" },
        { { 1, 0, nan }, "none|False|null|none|0" },
        { { 1, INFINITY, 0 }, "none|False|null|none|0" },
        // A real direction needs the body.
        { { 1, 0, 0 }, "NullReferenceException()|none|null|NullReferenceException()|none" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.direction[0]);
        CallProbe("PhysicsBodyProbe", "NullReceiverSweeps", c.direction);
        EXPECT_EQ(c.trace, TakeTrace());
    }
}

TEST_F(PhysicsBodyScriptTest, ABodyWithoutAKitActorSweepsNothing)
{
    Body().ReleaseActor(false);
    // Stops the test if the actor is still there, since empty sweeps would then say nothing about
    // a body without one.
    ASSERT_EQ(nullptr, Body().GetActor());
    EXPECT_TRUE(CallProbe("PhysicsBodyProbe", "SweepAll", { kBody, 1, 0, 0 }).empty());
    EXPECT_EQ(0, CallProbe("PhysicsBodyProbe", "Sweep", { kBody, 1, 0, 0 })[0]);
    // SweepAll found nothing and added an empty entry; the single sweep then added null for its
    // collider.
    EXPECT_EQ("|null", TakeTrace());
}

TEST_F(PhysicsBodyScriptTest, AConstantForceStoresItsVectorsBitForBitAndPushesAtTheNextStep)
{
    for (int which = 0; which < 4; ++which)
    {
        SCOPED_TRACE(which);
        // Tenths and 1e-7 have no exact float form, so a detour through another precision or
        // through text would change their bits.
        const std::vector<double> value = { 0.1 * (which + 1), -3.25, 1e-7 };
        std::vector<double> call = { (double)which };
        call.insert(call.end(), value.begin(), value.end());
        const std::vector<double> read = CallProbe("PhysicsBodyProbe", "ConstantForceProperty", call);
        // The expected value is narrowed to float once, as a script vector holds it, and can then
        // be compared exactly.
        const Vector3f asFloat((float)value[0], (float)value[1], (float)value[2]);
        EXPECT_EQ(Vec(asFloat), read);
        EXPECT_EQ(read, CallProbe("PhysicsBodyProbe", "ConstantForceProperty", { (double)which }));
    }
    ConstantForce& force = *body->QueryComponent<ConstantForce>();
    // The loop ended with which = 3, so the relative torque holds 0.1 * 4 in x.
    EXPECT_EQ(Vector3f(0.4f, -3.25f, 1e-7f), force.GetRelativeTorque());
    // Clears the four vectors, so that the force set below is the only one acting.
    for (int which = 0; which < 4; ++which)
        CallProbe("PhysicsBodyProbe", "ConstantForceProperty", { (double)which, 0, 0, 0 });
    Still();
    CallProbe("PhysicsBodyProbe", "ConstantForceProperty", { 0, 0, 10, 0 });
    // Only stored: nothing moves until the fixed step.
    EXPECT_EQ(Vector3f(0, 0, 0), Body().GetVelocity());
    ASSERT_NE(nullptr, GetFixedBehaviourManager());
    // The fixed behaviours are run by hand before the step: the constant force pushes in this
    // update, and the step turns the push into velocity.
    GetFixedBehaviourManager()->Update();
    Step(1);
    EXPECT_GT(Body().GetVelocity().y, 0.0f);
}

TEST_F(PhysicsBodyScriptTest, ColliderSwitchesShapesAndBoundsReachTheEngine)
{
    struct Case
    {
        int object;
        int property;
        std::vector<double> set;
        std::vector<double> read;
    };
    // The wall entries build on each other. Size (2, 4, 6) reads as extents (1, 2, 3), and setting
    // those extents gives the same size back. Moving the centre up by 1 then shifts the bounds to
    // centre (5, 1, 0), which property 2 returns followed by the extents. Property 3 answers 1 for
    // the collider that has a body and 0 for the wall.
    const Case cases[] = {
        { kWall, 1, { 2 }, { 1 } },
        { kWall, 1, { 0 }, { 0 } },
        { kWall, 5, { 2, 4, 6 }, { 2, 4, 6 } },
        { kWall, 6, {}, { 1, 2, 3 } },
        { kWall, 6, { 1, 2, 3 }, { 1, 2, 3 } },
        { kWall, 5, {}, { 2, 4, 6 } },
        { kWall, 4, { 0, 1, 0 }, { 0, 1, 0 } },
        { kWall, 2, {}, { 5, 1, 0, 1, 2, 3 } },
        { kBall, 8, { 1.5 }, { 1.5 } },
        { kBall, 7, { 0, 0, 1 }, { 0, 0, 1 } },
        { kPill, 10, { 0.25 }, { 0.25 } },
        { kPill, 11, { 3 }, { 3 } },
        { kPill, 12, { 2 }, { 2 } },
        { kPill, 9, { 1, 0, 0 }, { 1, 0, 0 } },
        { kBody, 3, {}, { 1 } },
        { kWall, 3, {}, { 0 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.object << "/" << c.property);
        std::vector<double> arguments = { (double)c.object, (double)c.property };
        arguments.insert(arguments.end(), c.set.begin(), c.set.end());
        // An entry without values only reads, which lets it check the effect of the entry before
        // it.
        if (!c.set.empty())
            CallProbe("PhysicsBodyProbe", "ColliderProperty", arguments);
        ExpectNear(c.read, CallProbe("PhysicsBodyProbe", "ColliderProperty", { (double)c.object, (double)c.property }),
                   1e-5);
    }
    EXPECT_EQ(Vector3f(2, 4, 6), wall->QueryComponent<BoxCollider>()->GetSize());
    EXPECT_EQ(1.5f, ball->QueryComponent<SphereCollider>()->GetRadius());
    EXPECT_EQ(Vector3f(0, 0, 1), ball->QueryComponent<SphereCollider>()->GetCenter());
    CapsuleCollider& capsule = *pill->QueryComponent<CapsuleCollider>();
    EXPECT_EQ(0.25f, capsule.GetRadius());
    EXPECT_EQ(3.0f, capsule.GetHeight());
    EXPECT_EQ(2, capsule.GetDirection());
    EXPECT_EQ(Vector3f(1, 0, 0), capsule.GetCenter());
    // A sphere of radius 1.5 one along z of its object: the world sees it there.
    const AABB bounds = ball->QueryComponent<SphereCollider>()->GetBounds();
    // The object stands at z = 10 and the sphere's centre is 1 further, which makes 11.
    EXPECT_NEAR(11.0f, bounds.GetCenter().z, 1e-5f);
    EXPECT_NEAR(1.5f, bounds.GetExtent().x, 1e-5f);
}

TEST_F(PhysicsBodyScriptTest, MeshAndRayColliderSettingsReachTheEngine)
{
    MeshCollider& mesh = *slab->QueryComponent<MeshCollider>();
    RaycastCollider& ray = *probe->QueryComponent<RaycastCollider>();
    struct Case
    {
        std::vector<double> call;
        std::vector<double> read;
    };
    // The first number picks the setting, and for setting 0 a third number selects the alias.
    // Setting 0 answers 1 for null as well as for a mesh, so that answer does not tell whether a
    // mesh is set; the native checks below do. The 2 given to the switches must read back as 1.
    const Case cases[] = {
        { { 0, 1 }, { 1 } },      // the script's mesh through sharedMesh
        { { 0, 0, 1 }, { 1 } },   // null through the alias
        { { 0, 1, 1 }, { 1 } },   // and the mesh again through it
        { { 1, 2 }, { 1 } },
        { { 2, 2 }, { 1 } },
        { { 3, 0, 0.5, -0.25 }, { 0, 0.5, -0.25 } },
        { { 4, 0.75 }, { 0.75 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call[0]);
        // The fractions used are exact in binary, so no tolerance is needed.
        EXPECT_EQ(c.read, CallProbe("PhysicsBodyProbe", "ShapeProperty", c.call));
    }
    ASSERT_NE(nullptr, mesh.GetSharedMesh());
    EXPECT_TRUE(mesh.GetConvex());
    EXPECT_TRUE(mesh.GetSmoothSphereCollisions());
    // Assigning the mesh must also have produced a shape, not just stored the reference.
    EXPECT_NE(nullptr, mesh.GetShape());
    EXPECT_EQ(Vector3f(0, 0.5f, -0.25f), ray.GetCenter());
    EXPECT_EQ(0.75f, ray.GetLength());
    // Switched back and cleared.
    CallProbe("PhysicsBodyProbe", "ShapeProperty", { 1, 0 });
    CallProbe("PhysicsBodyProbe", "ShapeProperty", { 2, 0 });
    EXPECT_EQ((std::vector<double>{ 1 }), CallProbe("PhysicsBodyProbe", "ShapeProperty", { 0, 0 }));
    EXPECT_FALSE(mesh.GetConvex());
    EXPECT_FALSE(mesh.GetSmoothSphereCollisions());
    EXPECT_EQ(nullptr, mesh.GetSharedMesh());
}

TEST_F(PhysicsBodyScriptTest, ADisabledColliderLeavesRaysAndItsBodyAndComesBack)
{
    struct Toggle
    {
        double enabled; // bits given
        double hits;
        double attached;
    };
    // Off and on are each visited twice, once turning on with 2 and once with 1, so any nonzero
    // byte must enable the collider and a second round must work like the first.
    const Toggle toggles[] = { { 0, 0, 0 }, { 2, 1, 1 }, { 0, 0, 0 }, { 1, 1, 1 } };
    for (const Toggle& s : toggles)
    {
        SCOPED_TRACE(s.enabled);
        EXPECT_EQ(std::vector<double>{ s.enabled != 0 ? 1.0 : 0.0 },
                  CallProbe("PhysicsBodyProbe", "ColliderProperty", { kBody, 0, s.enabled }));
        EXPECT_EQ(s.enabled != 0, body->QueryComponent<Collider>()->GetEnabled());
        // The ray falls from y = 10 through the origin, where only the body stands, so the number
        // of hits is 0 or 1.
        const std::vector<double> hits = CallProbe("PhysicsBodyProbe", "RayAll", { 0, 10, 0, 0, -1, 0 });
        EXPECT_EQ(s.hits, (double)hits.size());
        // The hit names are not compared here, but must be removed before they mix with later
        // text.
        TakeTrace();
        EXPECT_EQ(std::vector<double>{ s.attached }, CallProbe("PhysicsBodyProbe", "ColliderProperty", { kBody, 3 }));
    }
}

TEST_F(PhysicsBodyScriptTest, AColliderRayHitsOnlyThatColliderAndNamesTheCallersReference)
{
    struct Case
    {
        int object;
        std::vector<double> ray; // origin, direction, distance
        // Nine numbers on a hit: the flag, distance, point, normal and a last value that is 1 on a
        // hit and 0 on a miss. A miss lists just the flag.
        std::vector<double> answer;
        std::string name;
    };
    const double inf = INFINITY;
    // From x = -5 the wall's face at 4.5 is 9.5 away, so a limit of 9 falls short. The ball has
    // radius 0.5, so a ray from y = 5 meets it after 4.5.
    const Case cases[] = {
        // Through the body to the wall: the wall's own ray sees only the wall.
        { kWall, { -5, 0, 0, 1, 0, 0, inf }, { 1, 9.5, 4.5, 0, 0, -1, 0, 0, 1 }, "Wall" },
        { kWall, { -5, 0, 0, 1, 0, 0, 9 }, { 0 }, "null" },
        { kWall, { -5, 3, 0, 1, 0, 0, inf }, { 0 }, "null" },
        { kBall, { 0, 5, 10, 0, -1, 0, 100 }, { 1, 4.5, 0, 0.5, 10, 0, 1, 0, 1 }, "Ball" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<double> arguments = { (double)c.object };
        arguments.insert(arguments.end(), c.ray.begin(), c.ray.end());
        const std::vector<double> answer = CallProbe("PhysicsBodyProbe", "ColliderRay", arguments);
        ASSERT_EQ(9u, answer.size());
        EXPECT_EQ(c.answer[0], answer[0]);
        // On a miss the numbers between the flag and the last value are left unchecked.
        if (c.answer[0] != 0)
            ExpectNear(c.answer, answer, 1e-4);
        else
            EXPECT_EQ(0, answer[8]);
        EXPECT_EQ(c.name, TakeTrace());
    }
    // A collider without a kit shape answers false.
    wall->QueryComponent<Collider>()->SetEnabled(false);
    // Confirms that disabling removed the shape; otherwise the miss below could have another
    // cause.
    ASSERT_EQ(nullptr, wall->QueryComponent<Collider>()->GetShape());
    EXPECT_EQ(0, CallProbe("PhysicsBodyProbe", "ColliderRay", { kWall, -5, 0, 0, 1, 0, 0, inf })[0]);
    EXPECT_EQ("null", TakeTrace());
}

TEST_F(PhysicsBodyScriptTest, MaterialsStartWithTheirDefaultsAndEverySettingReachesTheKit)
{
    // The answer is the new material's number. It starts at 0 because SetUp made the probe forget
    // the materials of earlier tests.
    EXPECT_EQ((std::vector<double>{ 0 }), CallProbe("PhysicsBodyProbe", "NewMaterial", { 0 }));
    EXPECT_EQ((std::vector<double>{ 1 }), CallProbe("PhysicsBodyProbe", "NewMaterial", { 1 }));
    EXPECT_EQ("[]|[Ice]", TakeTrace());
    // Positions in this list: 0 and 1 are dynamic and static friction, 2 and 3 both bounciness, 4
    // and 5 the combine modes, 6 to 8 and again 9 to 11 the friction direction, 12 and 13 the
    // friction along the second direction.
    const std::vector<double> defaults = { 0.4, 0.4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    for (double which : { 0, 1 })
        ExpectNear(defaults, CallProbe("PhysicsBodyProbe", "MaterialSettings", { which }), 1e-7);
    struct Case
    {
        std::vector<double> set; // setting, values
        std::vector<std::pair<int, double>> read;
    };
    // Settings 2 and 3 write the same value, as do 6 and 7, so after either one both places in the
    // list must change. The later entry of a pair wins, which is why the native checks below
    // expect 0.5 and (3, 0, 0).
    const Case cases[] = {
        { { 0, 0.7 }, { { 0, 0.7 } } },
        { { 1, 0.9 }, { { 1, 0.9 } } },
        { { 2, 0.25 }, { { 2, 0.25 }, { 3, 0.25 } } },
        { { 3, 0.5 }, { { 2, 0.5 }, { 3, 0.5 } } },
        { { 4, 3 }, { { 4, 3 } } },
        { { 5, 1 }, { { 5, 1 } } },
        // The direction is kept as given, not normalised.
        { { 6, 0, 2, 0 }, { { 6, 0 }, { 7, 2 }, { 10, 2 } } },
        { { 7, 3, 0, 0 }, { { 6, 3 }, { 7, 0 }, { 9, 3 } } },
        { { 8, 0.15 }, { { 12, 0.15 } } },
        { { 9, 0.35 }, { { 13, 0.35 } } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.set[0]);
        std::vector<double> arguments = { 1 };
        arguments.insert(arguments.end(), c.set.begin(), c.set.end());
        const std::vector<double> read = CallProbe("PhysicsBodyProbe", "SetMaterial", arguments);
        ASSERT_EQ(14u, read.size());
        for (const auto& field : c.read)
            EXPECT_NEAR(field.second, read[field.first], 1e-6) << field.first;
    }
    // The first material is untouched; the second holds every value natively.
    ExpectNear(defaults, CallProbe("PhysicsBodyProbe", "MaterialSettings", { 0 }), 1e-7);
    // Putting the material on the wall gives the test a way to the native object behind it.
    CallProbe("PhysicsBodyProbe", "ColliderMaterial", { kWall, 3, 1 });
    PhysicMaterial* ice = wall->QueryComponent<Collider>()->GetMaterial();
    ASSERT_NE(nullptr, ice);
    EXPECT_STREQ("Ice", ice->GetName());
    EXPECT_EQ(0.7f, ice->GetDynamicFriction());
    EXPECT_EQ(0.9f, ice->GetStaticFriction());
    EXPECT_EQ(0.5f, ice->GetBounciness());
    EXPECT_EQ(3, ice->GetFrictionCombine());
    EXPECT_EQ(1, ice->GetBounceCombine());
    EXPECT_EQ(Vector3f(3, 0, 0), ice->GetFrictionDirection2());
    EXPECT_EQ(0.15f, ice->GetDynamicFriction2());
    EXPECT_EQ(0.35f, ice->GetStaticFriction2());
    ASSERT_NE(nullptr, ice->GetKitMaterial());
    // The kit keeps its own copy of the settings, so it is checked apart from the material's
    // fields.
    EXPECT_EQ(0.7f, ice->GetKitMaterial()->getDynamicFriction());
    EXPECT_EQ(0.5f, ice->GetKitMaterial()->getRestitution());
    EXPECT_EQ(0.15f, ice->GetKitMaterial()->getDynamicFrictionV());
    // The kit's anisotropy direction is the unit one.
    EXPECT_EQ(1.0f, ice->GetKitMaterial()->getDirOfAnisotropy().x);
}

TEST_F(PhysicsBodyScriptTest, AColliderMakesItsOwnMaterialOnceAndOthersKeepTheShared)
{
    const double ice = CallProbe("PhysicsBodyProbe", "NewMaterial", { 1 })[0];
    TakeTrace();
    // Wall and Other share Ice; Ball has none.
    for (double object : { kWall, kOther })
        CallProbe("PhysicsBodyProbe", "ColliderMaterial", { object, 3, ice });
    // The friction changes after the material was assigned. A later copy that reads 0.8 and not
    // the default 0.4 was therefore made from the current settings.
    CallProbe("PhysicsBodyProbe", "SetMaterial", { ice, 0, 0.8 });

    // Operation 0 reads the collider's own material and makes a copy if needed, while 1 reads the
    // shared one. Operations 2 and 3 are the two setters. From here on, reading 0 again must give
    // the same number, and reading 1 must give the copy too.
    const double own = CallProbe("PhysicsBodyProbe", "ColliderMaterial", { kWall, 0 })[0];
    EXPECT_NE(ice, own);
    EXPECT_EQ(own, CallProbe("PhysicsBodyProbe", "ColliderMaterial", { kWall, 0 })[0]);
    EXPECT_EQ(own, CallProbe("PhysicsBodyProbe", "ColliderMaterial", { kWall, 1 })[0]);
    EXPECT_EQ(ice, CallProbe("PhysicsBodyProbe", "ColliderMaterial", { kOther, 1 })[0]);
    // Each of the four reads traced a name. Other still names plain Ice, so the wall's copy did
    // not replace the shared material.
    EXPECT_EQ("Ice (Instance)|Ice (Instance)|Ice (Instance)|Ice", TakeTrace());
    // The copy has the shared one's settings; changing it leaves Ice alone.
    EXPECT_NEAR(0.8, CallProbe("PhysicsBodyProbe", "MaterialSettings", { own })[0], 1e-7);
    CallProbe("PhysicsBodyProbe", "SetMaterial", { own, 0, 0.1 });
    EXPECT_NEAR(0.8, CallProbe("PhysicsBodyProbe", "MaterialSettings", { ice })[0], 1e-7);
    // The copy records the instance ID of the collider it was made for.
    EXPECT_EQ(wall->QueryComponent<Collider>()->GetInstanceID(),
              wall->QueryComponent<Collider>()->GetMaterial()->GetOwner());

    // The ball had no material, so its own one starts from the defaults and takes its name from
    // them.
    const double fresh = CallProbe("PhysicsBodyProbe", "ColliderMaterial", { kBall, 0 })[0];
    EXPECT_EQ(fresh, CallProbe("PhysicsBodyProbe", "ColliderMaterial", { kBall, 1 })[0]);
    EXPECT_EQ("Default (Instance)|Default (Instance)", TakeTrace());
    const std::vector<double> freshSettings = CallProbe("PhysicsBodyProbe", "MaterialSettings", { fresh });
    ExpectNear({ 0.4, 0.4, 0 }, { freshSettings.begin(), freshSettings.begin() + 3 }, 1e-7);

    // Null through either setter clears the collider's material.
    CallProbe("PhysicsBodyProbe", "ColliderMaterial", { kBall, 2, -1 });
    EXPECT_EQ(nullptr, ball->QueryComponent<Collider>()->GetMaterial());
    CallProbe("PhysicsBodyProbe", "ColliderMaterial", { kWall, 3, -1 });
    EXPECT_EQ(nullptr, wall->QueryComponent<Collider>()->GetMaterial());
    // The probe answers -1 for a null material, and takes -1 as null in the setters.
    EXPECT_EQ(-1, CallProbe("PhysicsBodyProbe", "ColliderMaterial", { kWall, 1 })[0]);
    // A material made for another collider is shared as given.
    CallProbe("PhysicsBodyProbe", "ColliderMaterial", { kOther, 2, own });
    // Read through the shared getter, which must return the wall's copy itself and not a copy of
    // it.
    EXPECT_EQ(own, CallProbe("PhysicsBodyProbe", "ColliderMaterial", { kOther, 1 })[0]);
    TakeTrace();
}

TEST_F(PhysicsBodyScriptTest, EveryCallOnADestroyedReceiverRaisesAnEmptyNullReference)
{
    const std::vector<double> count = CallProbe("PhysicsBodyProbe", "CallsOnDestroyed", {});
    ASSERT_EQ(1u, count.size());
    // Every call of the body, constant force, collider, five shape and
    // material tables but the material's constructor half.
    EXPECT_EQ(62 + 8 + 12 + 4 + 4 + 8 + 6 + 4 + 16, (int)count[0]);
    const std::string trace = TakeTrace();
    size_t start = 0;
    int entries = 0;
    // Using <= makes an empty field after a final '|' count as an entry and fail. When no
    // separator is left, end becomes the size and start moves one past it, which ends the loop.
    while (start <= trace.size())
    {
        size_t end = trace.find('|', start);
        if (end == std::string::npos)
            end = trace.size();
        EXPECT_EQ("NullReferenceException()", trace.substr(start, end - start)) << "call " << entries;
        ++entries;
        start = end + 1;
    }
    // A call that raised nothing and traced nothing would leave fewer entries than calls.
    EXPECT_EQ((int)count[0], entries);
}

TEST_F(PhysicsBodyScriptTest, RaycastAllGivesEveryHitInTheKitsOrderInAFreshArray)
{
    // The body, the wall and the other box on the x axis; the ball off it.
    const double inf = INFINITY;
    const Ray ray(Vector3f(-10, 0, 0), Vector3f(1, 0, 0));
    std::string kitOrder;
    // The expected order comes from the native query itself, because hits need not be sorted by
    // distance. The mask -5 has every bit set but that of layer 2.
    for (const RaycastHit& hit : GetPhysicsManager().RaycastAll(ray, inf, -5))
        kitOrder += (kitOrder.empty() ? "" : ",") + std::string(hit.collider->GetGameObject().GetName());
    // Three names have two commas between them, hence the added 1.
    ASSERT_EQ(3u, std::count(kitOrder.begin(), kitOrder.end(), ',') + 1u) << kitOrder;
    for (int run = 0; run < 3; ++run)
    {
        const std::vector<double> distances = CallProbe("PhysicsBodyProbe", "RayAll", { -10, 0, 0, 1, 0, 0 });
        ASSERT_EQ(3u, distances.size());
        EXPECT_EQ(kitOrder, TakeTrace());
    }
    // The direction of length 2 must be normalised, or the distances would be halved. From x = -10
    // the faces at -0.5, 4.5 and 19.5 are 9.5, 14.5 and 29.5 away.
    std::vector<double> sorted = CallProbe("PhysicsBodyProbe", "RayAll", { -10, 0, 0, 2, 0, 0, inf, -1 });
    TakeTrace();
    std::sort(sorted.begin(), sorted.end());
    ExpectNear({ 9.5, 14.5, 29.5 }, sorted, 1e-4);

    // The first array keeps its three hits while a later query finds one.
    const std::vector<double> both = CallProbe("PhysicsBodyProbe", "RayAllTwice", { -10, 0, 0, 1, 0, 0, 12, 0, 0 });
    ASSERT_EQ(5u, both.size());
    EXPECT_EQ(0, both[3]);
    EXPECT_NEAR(7.5, both[4], 1e-4);
    // The second query's name is traced first and the first array's names after it, so the first
    // array was read once the later query had finished.
    EXPECT_EQ("Other|" + kitOrder, TakeTrace());
}

TEST_F(PhysicsBodyScriptTest, RaycastAllSkipsTheIgnoreRaycastLayerAndMissesGiveEmptyArrays)
{
    // Layer 2 is bit 4 in a mask, the bit that the default mask of the ray queries leaves out.
    wall->SetLayer(2);
    struct Case
    {
        std::vector<double> call;
        size_t hits;
        std::string names;
    };
    // The rays start at x = 2, past the body, so only Wall and Other can be hit. Without a mask
    // Wall is skipped; -1 finds both, 4 finds Wall alone and 0 nothing. A distance of 10 ends at x
    // = 12, short of Other. A direction that is zero or as short as 1e-5 gives an empty array and
    // no exception.
    const Case cases[] = {
        { { 2, 0, 0, 1, 0, 0 }, 1, "Other" },
        { { 2, 0, 0, 1, 0, 0, INFINITY }, 1, "Other" },
        { { 2, 0, 0, 1, 0, 0, INFINITY, -1 }, 2, "" },
        { { 2, 0, 0, 1, 0, 0, INFINITY, 4 }, 1, "Wall" },
        { { 2, 0, 0, 1, 0, 0, INFINITY, 0 }, 0, "" },
        { { 2, 0, 0, 1, 0, 0, 10 }, 0, "" },
        { { 2, 0, 0, 0, 0, 0 }, 0, "" },
        { { 2, 0, 0, 0, 1e-5, 0 }, 0, "" },
        { { 2, 0, 0, 0, 1, 0 }, 0, "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.call.size() << " args, dir " << c.call[3] << "," << c.call[4]);
        EXPECT_EQ(c.hits, CallProbe("PhysicsBodyProbe", "RayAll", c.call).size());
        const std::string names = TakeTrace();
        // An empty name means the names are not compared, as with two hits, whose order is not
        // fixed.
        if (!c.names.empty())
        {
            EXPECT_EQ(c.names, names);
        }
    }
}

TEST_F(PhysicsBodyScriptTest, OverlapSphereFindsEveryLayerByDefaultAndAnswersEmptyNotNull)
{
    wall->SetLayer(2);
    struct Case
    {
        std::vector<double> call;
        double count;
        std::string names;
    };
    // Without a mask the sphere finds Wall on layer 2, unlike the ray queries; giving -5 leaves it
    // out. The last sphere reaches from x = 0.4 to 4.6 and so just overlaps the body, which ends
    // at 0.5, and the wall, which begins at 4.5.
    const Case cases[] = {
        { { 5, 0, 0, 1 }, 1, "Wall" },
        { { 5, 0, 0, 1, -5 }, 0, "" },
        { { 5, 0, 0, 1, 4 }, 1, "Wall" },
        { { 0, 0, 10, 0.25 }, 1, "Ball" },
        { { 0, 50, 0, 1 }, 0, "" },
        { { 2.5, 0, 0, 2.1 }, 2, "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.call[0] << "," << c.call[1] << "," << c.call[2]);
        EXPECT_EQ(std::vector<double>{ c.count }, CallProbe("PhysicsBodyProbe", "Overlap", c.call));
        const std::string names = TakeTrace();
        // With a count of 0 the trace must be empty as well. The case with two colliders skips the
        // names, because their order is not fixed.
        if (!c.names.empty() || c.count == 0)
        {
            EXPECT_EQ(c.names, names);
        }
    }
}
} // namespace
