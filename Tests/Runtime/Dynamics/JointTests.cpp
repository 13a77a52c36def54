// Joint components on a live kit: conversions, frames, creation and
// re-creation, breaks, the spring joint's distances and stored forms.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Runtime/Dynamics/PhysicsTestSupport.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

using Zorva::FixedJoint;
using Zorva::HingeJoint;
using Zorva::Joint;
using Zorva::SpringJoint;

namespace
{
const float kInf = std::numeric_limits<float>::infinity();
// 90 degrees in radians, about 1.5708. It is compared with EXPECT_EQ, so the order of the factors
// matters: another order could round to a neighbouring float.
const float kHalfPi = 90.0f / 360.0f * 2.0f * 3.1415927f;

// For frames that went through a rotation, where exact equality would fail on rounding. Each
// component is checked alone, so a failure names the axis.
void ExpectNear(const NxVec3& expected, const NxVec3& actual, float tolerance = 1e-5f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// Reads the settings back from the kit and not from the component's stored fields, so it shows
// what really arrived. Call it only on a hinge that has a kit joint at that moment. The result is
// a snapshot: fetch it again after a setter.
NxRevoluteJointDesc HingeDesc(const Joint& joint)
{
    NxRevoluteJointDesc desc;
    joint.GetKitJoint()->isRevoluteJoint()->saveToDesc(desc);
    return desc;
}

TEST(JointConversionTest, LimitsMotorsSpringsAndBreakValuesReachTheKitConverted)
{
    struct Case
    {
        // The initializers run min, its bounce, its hardness, then the same three for max. Only
        // the two limits are angles; bounce and hardness pass through unscaled.
        JointLimits limits;
        float low, lowBounce, lowHardness, high, highBounce, highHardness;
    } cases[] = {
        { { -90, 0.25f, 0.5f, 90, 0.75f, 1 }, -kHalfPi, 0.25f, 0.5f, kHalfPi, 0.75f, 1 },
        // Reversed: the halves change places whole, bounce and hardness with them.
        { { 90, 0.25f, 0.5f, -90, 0.75f, 1 }, -kHalfPi, 0.75f, 1, kHalfPi, 0.25f, 0.5f },
        { { 0, 0, 0, 0, 0, 0 }, 0, 0, 0, 0, 0, 0 },
    };
    for (const Case& c : cases)
    {
        const NxJointLimitPairDesc kit = ConvertLimits(c.limits);
        EXPECT_EQ(c.low, kit.low.value);
        EXPECT_EQ(c.lowBounce, kit.low.restitution);
        EXPECT_EQ(c.lowHardness, kit.low.hardness);
        EXPECT_EQ(c.high, kit.high.value);
        EXPECT_EQ(c.highBounce, kit.high.restitution);
        EXPECT_EQ(c.highHardness, kit.high.hardness);
    }
    // The target velocity is turned from degrees to radians, so 180 becomes about 3.1416, while
    // the force stays 5. Free spin is stored as a number, and a non-zero value such as 7 counts as
    // true.
    const NxMotorDesc motor = ConvertMotor(JointMotor{ 180, 5, 7 });
    EXPECT_EQ(180.0f / 360.0f * 2.0f * 3.1415927f, motor.velTarget);
    EXPECT_EQ(5.0f, motor.maxForce);
    EXPECT_TRUE(motor.freeSpin);
    // Only the target is an angle. The spring and damper values arrive as they are.
    const NxSpringDesc spring = ConvertSpring(JointSpring{ 3, 4, 90 });
    EXPECT_EQ(3.0f, spring.spring);
    EXPECT_EQ(4.0f, spring.damper);
    EXPECT_EQ(kHalfPi, spring.targetValue);
    // The first argument becomes the high end and the second the low end: 30 lands in twist.high
    // and -10 in twist.low. Within each one the order is limit, bounce, spring, damper, so the 5
    // of the second is the low damping.
    const NxJointLimitSoftPairDesc twist = ConvertTwistLimits(SoftJointLimit{ 30, 0.1f, 2, 3 }, SoftJointLimit{ -10, 0.2f, 4, 5 });
    EXPECT_EQ(JointDegToRad(-10), twist.low.value);
    EXPECT_EQ(0.2f, twist.low.restitution);
    EXPECT_EQ(5.0f, twist.low.damping);
    EXPECT_EQ(JointDegToRad(30), twist.high.value);
    EXPECT_EQ(2.0f, twist.high.spring);
    // With false the limit is a plain value and not an angle: 1.5 stays 1.5.
    EXPECT_EQ(1.5f, ConvertSoftLimit(SoftJointLimit{ 1.5f, 0, 0, 0 }, false).value);
    const NxJointDriveDesc drive = ConvertDrive(JointDrive{ 3, 1, 2, 9 });
    EXPECT_EQ(3u, drive.driveType);
    EXPECT_EQ(9.0f, drive.forceLimit);
    // Infinity means unbreakable to the component, while the kit is given the largest finite
    // float. Finite values such as 12 pass unchanged.
    EXPECT_EQ(3.40282347e38f, KitBreakValue(kInf));
    EXPECT_EQ(12.0f, KitBreakValue(12.0f));
    EXPECT_EQ(90.0f, JointRadToDeg(JointDegToRad(90.0f)));
}

class JointTest : public PhysicsWorldTest
{
protected:
    // The joints are added after the Rigidbody, so there is a body to attach to when they are
    // made. Gravity is off to keep bodies where the tests put them; tests that need a load switch
    // it on again. A component that can't be added is reported with its reason, and the test goes
    // on.
    GameObject& Body(const char* name, const Vector3f& at, std::initializer_list<const char*> more = {})
    {
        GameObject& go = Make(name, at, { "Rigidbody", "BoxCollider" });
        for (const char* component : more)
        {
            std::string error;
            EXPECT_NE(nullptr, AddComponentByName(go, component, &error)) << error;
        }
        Get<Rigidbody>(go).SetUseGravity(false);
        return go;
    }
};

TEST_F(JointTest, ANewHingeReachesTheKitWithItsDefaults)
{
    GameObject& door = Body("Door", Vector3f(0, 1, 0), { "HingeJoint" });
    HingeJoint& hinge = Get<HingeJoint>(door);
    ASSERT_NE(nullptr, hinge.GetKitJoint());
    EXPECT_EQ(NX_JS_SIMULATING, hinge.GetKitJoint()->getState());
    const NxRevoluteJointDesc desc = HingeDesc(hinge);
    // No flag is set: limits, motor and spring are all off until a setter enables them.
    EXPECT_EQ(0u, desc.flags);
    EXPECT_EQ(3.40282347e38f, desc.maxForce);
    EXPECT_EQ(3.40282347e38f, desc.maxTorque);
    EXPECT_EQ(Get<Rigidbody>(door).GetActor(), desc.actor[0]);
    // With no connected body the second slot is null, which stands for the world. The second
    // anchor and axis are then world coordinates.
    EXPECT_EQ(nullptr, desc.actor[1]);
    ExpectNear(NxVec3(1, 0, 0), desc.localAxis[0]);
    EXPECT_EQ(Vector3f(1, 0, 0), hinge.GetAxis());
    // The component still answers infinity although the kit holds the largest float: the
    // conversion happens on the way to the kit and does not change the stored value.
    EXPECT_EQ(kInf, hinge.GetBreakForce());
    // The kit joint carries a pointer to its component, which leads back from one to the other.
    EXPECT_EQ(&hinge, desc.userData);
    EXPECT_EQ(1u, GetPhysicsScene()->getNbJoints());
}

struct FrameCase
{
    const char* name;
    Quaternionf rotation;
    Vector3f scale;
    Vector3f anchor, axis;
    // The first frame is in the body's own space with the scale already multiplied in; the second
    // is in world space, because these hinges have no connected body. For the body at (1, 2, 3),
    // turned 90 degrees about y and scaled by 2, the anchor (1, 0, 0) becomes (2, 0, 0) locally.
    // The turn makes that (0, 0, -2), and adding the position gives (1, 2, 1).
    NxVec3 localAnchor0, worldAnchor, localAxis0, worldAxis;
};

TEST_F(JointTest, FramesComeFromTheTransformWithoutItsScale)
{
    // Sine and cosine of 45 degrees, so the quaternion (0, h, 0, h) is a turn of 90 degrees about
    // y.
    const float h = std::sqrt(0.5f);
    const FrameCase cases[] = {
        { "plain", Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1), Vector3f(0, 0.5f, 0), Vector3f(0, 0, 1),
          NxVec3(0, 0.5f, 0), NxVec3(1, 2.5f, 3), NxVec3(0, 0, 1), NxVec3(0, 0, 1) },
        { "turned about y and scaled", Quaternionf(0, h, 0, h), Vector3f(2, 2, 2), Vector3f(1, 0, 0),
          Vector3f(0, 1, 0), NxVec3(2, 0, 0), NxVec3(1, 2, 1), NxVec3(0, 1, 0), NxVec3(0, 1, 0) },
        { "axis turned with the body", Quaternionf(0, h, 0, h), Vector3f(1, 3, 1), Vector3f(0, 1, 0),
          Vector3f(1, 0, 0), NxVec3(0, 3, 0), NxVec3(1, 5, 3), NxVec3(1, 0, 0), NxVec3(0, 0, -1) },
        { "zero axis is x", Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1), Vector3f(0, 0, 0), Vector3f(0, 0, 0),
          NxVec3(0, 0, 0), NxVec3(1, 2, 3), NxVec3(1, 0, 0), NxVec3(1, 0, 0) },
    };
    for (const FrameCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& go = Make(c.name, Vector3f(1, 2, 3), { "Rigidbody", "BoxCollider" });
        Get<Transform>(go).SetRotation(c.rotation);
        // The scale must show in the anchors but not in the axes: the third case has a scale of 3
        // in y, which moves its anchor from 1 to 3, and its axes keep unit length.
        Get<Transform>(go).SetLocalScale(c.scale);
        std::string error;
        HingeJoint& hinge = *static_cast<HingeJoint*>(AddComponentByName(go, "HingeJoint", &error));
        hinge.SetAnchor(c.anchor);
        hinge.SetAxis(c.axis);
        // A re-creation after release recomputes both frames.
        hinge.Cleanup();
        hinge.Create();
        const NxRevoluteJointDesc desc = HingeDesc(hinge);
        ExpectNear(c.localAnchor0, desc.localAnchor[0]);
        ExpectNear(c.worldAnchor, desc.localAnchor[1]);
        ExpectNear(c.localAxis0, desc.localAxis[0]);
        ExpectNear(c.worldAxis, desc.localAxis[1]);
        // The normal is a unit vector across the axis, also when the anchor lies on the axis line.
        const NxVec3 n = desc.localNormal[0];
        EXPECT_NEAR(1.0f, n.x * n.x + n.y * n.y + n.z * n.z, 1e-5f);
        const NxVec3 a = desc.localAxis[0];
        // A dot product of zero means the normal is perpendicular to the axis.
        EXPECT_NEAR(0.0f, n.x * a.x + n.y * a.y + n.z * a.z, 1e-5f);
        // The cases share one position, so each body is removed before the next is made there.
        Destroy(go);
    }
    // An anchor on the axis line.
    GameObject& go = Body("OnTheLine", Vector3f(0, 0, 0), { "HingeJoint" });
    HingeJoint& hinge = Get<HingeJoint>(go);
    hinge.SetAxis(Vector3f(1, 0, 0));
    hinge.SetAnchor(Vector3f(2, 0, 0));
    hinge.Cleanup();
    hinge.Create();
    const NxVec3 n = HingeDesc(hinge).localNormal[0];
    EXPECT_NEAR(1.0f, n.x * n.x + n.y * n.y + n.z * n.z, 1e-5f);
    // The axis is x, so the normal's x component alone is its dot product with the axis.
    EXPECT_NEAR(0.0f, n.x, 1e-5f);
}

TEST_F(JointTest, CreateKeepsTheKitJointWhileBothSlotsHoldAndRemakesItWhenOneChanges)
{
    GameObject& a = Body("A", Vector3f(0, 0, 0), { "HingeJoint" });
    GameObject& b = Body("B", Vector3f(2, 0, 0));
    GameObject& c = Body("C", Vector3f(0, 3, 0));
    HingeJoint& hinge = Get<HingeJoint>(a);
    // Setting the connected body remakes the kit joint at once; no separate Create() is needed
    // while the object is active.
    hinge.SetConnectedBody(Get<Rigidbody>(b).GetInstanceID());
    EXPECT_EQ(Get<Rigidbody>(b).GetActor(), HingeDesc(hinge).actor[1]);
    // The second frame is measured from the connected body: the anchor at (0, 0, 0) seen from B at
    // (2, 0, 0) is (-2, 0, 0).
    ExpectNear(NxVec3(-2, 0, 0), HingeDesc(hinge).localAnchor[1]);

    // Same slots: the kit joint's own frames stay, even after the body moved.
    Get<Transform>(a).SetPosition(Vector3f(0, 1, 0));
    hinge.Create();
    EXPECT_EQ(1u, GetPhysicsScene()->getNbJoints());
    // Measured anew, the anchor would be (-2, 1, 0) after the move. The old value shows that
    // Create() left the kit joint alone.
    ExpectNear(NxVec3(-2, 0, 0), HingeDesc(hinge).localAnchor[1]);

    // Another body: a new kit joint with frames measured now.
    hinge.SetConnectedBody(Get<Rigidbody>(c).GetInstanceID());
    EXPECT_EQ(Get<Rigidbody>(c).GetActor(), HingeDesc(hinge).actor[1]);
    // A now sits at y = 1 and C at y = 3, so the anchor seen from C is -2 in y.
    ExpectNear(NxVec3(0, -2, 0), HingeDesc(hinge).localAnchor[1]);
    // The kit joint to B was released when the one to C was made, so the scene still counts one.
    EXPECT_EQ(1u, GetPhysicsScene()->getNbJoints());

    // Cleared: held to the world at the anchor's world place.
    hinge.SetConnectedBody(0);
    // ID 0 means no connected body, which empties the second slot.
    EXPECT_EQ(nullptr, HingeDesc(hinge).actor[1]);
    ExpectNear(NxVec3(0, 1, 0), HingeDesc(hinge).localAnchor[1]);

    // An inactive connected body: the world holds a new joint, but its second
    // frame is still measured against the body.
    c.Deactivate(0);
    // The release is needed here. The second slot is null before the call and also after it, since
    // an inactive body fills no slot, so by the rule above the old kit joint would be kept, with
    // its frame at (0, 1, 0).
    hinge.Cleanup();
    hinge.SetConnectedBody(Get<Rigidbody>(c).GetInstanceID());
    EXPECT_EQ(nullptr, HingeDesc(hinge).actor[1]);
    ExpectNear(NxVec3(0, -2, 0), HingeDesc(hinge).localAnchor[1]);
    EXPECT_TRUE(hinge.GetAxesSetUp());
    c.Activate();
}

TEST_F(JointTest, SettersOnlyStoreWithoutAKitJointAndTheKitGetsThemOnActivation)
{
    GameObject& door = Body("Door", Vector3f(0, 0, 0), { "HingeJoint" });
    HingeJoint& hinge = Get<HingeJoint>(door);
    // The spin is about x, the default axis, so the hinge is free to turn and has a velocity to
    // report.
    Get<Rigidbody>(door).SetAngularVelocity(Vector3f(1, 0, 0));
    Step(2);
    EXPECT_NE(0.0f, hinge.GetVelocity());
    door.Deactivate(0);
    EXPECT_EQ(nullptr, hinge.GetKitJoint());
    EXPECT_EQ(0u, GetPhysicsScene()->getNbJoints());
    // Without a kit joint both readings are 0 and not the last values measured, although the hinge
    // was turning a moment ago.
    EXPECT_EQ(0.0f, hinge.GetAngle());
    EXPECT_EQ(0.0f, hinge.GetVelocity());
    hinge.SetUseMotor(true);
    hinge.SetMotor(JointMotor{ 90, 10, 0 });
    // Stored as given, with min above max: GetLimits().min below is still 90. The halves are
    // exchanged only on the way to the kit, where the low end becomes -90 degrees with bounce 0
    // and the high end takes the 0.5.
    hinge.SetLimits(JointLimits{ 90, 0.5f, 0, -90, 0, 0 });
    hinge.SetBreakForce(kInf);
    hinge.SetAxis(Vector3f(0, 1, 0));
    EXPECT_TRUE(hinge.GetUseMotor());
    EXPECT_EQ(90.0f, hinge.GetLimits().min);
    door.Activate();
    ASSERT_NE(nullptr, hinge.GetKitJoint());
    const NxRevoluteJointDesc desc = HingeDesc(hinge);
    // The limits have not been enabled, so only the motor bit is set. Their values reach the kit
    // all the same, ready for SetUseLimits().
    EXPECT_EQ(uint32_t(NX_RJF_MOTOR_ENABLED), desc.flags);
    EXPECT_EQ(JointDegToRad(90), desc.motor.velTarget);
    EXPECT_EQ(-kHalfPi, desc.limit.low.value);
    EXPECT_EQ(0.0f, desc.limit.low.restitution);
    EXPECT_EQ(0.5f, desc.limit.high.restitution);
    // Live setters: flags, limits and break values.
    hinge.SetUseLimits(true);
    hinge.SetUseMotor(false);
    EXPECT_EQ(uint32_t(NX_RJF_LIMIT_ENABLED), HingeDesc(hinge).flags);
    hinge.SetBreakTorque(50);
    float force = 0, torque = 0;
    // Force and torque are handed to the kit as a pair, so this also checks that changing the
    // torque leaves the force as it was.
    hinge.GetKitJoint()->getBreakable(force, torque);
    EXPECT_EQ(3.40282347e38f, force);
    EXPECT_EQ(50.0f, torque);
}

TEST_F(JointTest, ABreakIsToldAsOnJointBreakAndTheJointIsGoneWhileTheBodiesStay)
{
    GameObject& load = Body("Load", Vector3f(0, 5, 0), { "FixedJoint" });
    Get<Rigidbody>(load).SetUseGravity(true);
    GameObject& holder = Body("Holder", Vector3f(0, 6, 0));
    // A kinematic holder is not pulled down by the load, so the weight acts on the joint.
    Get<Rigidbody>(holder).SetIsKinematic(true);
    FixedJoint& joint = Get<FixedJoint>(load);
    joint.SetConnectedBody(Get<Rigidbody>(holder).GetInstanceID());
    // Far less than it takes to hold up the load, so the joint gives way in the first step.
    joint.SetBreakForce(1.0f);
    bool refused = false;
    // Runs inside Step(), while the break is being told. Immediate destruction is refused there
    // just as in contact callbacks, which is why the holder is still present afterwards.
    Probe(load, 0).action = [&](const std::string& message) {
        if (message == "OnJointBreak")
            refused = !DestroyObjectImmediateChecked(&Get<Rigidbody>(holder));
    };
    LogCapture log;
    Step(1);
    ASSERT_EQ(1u, HeardMessages().size());
    EXPECT_EQ("OnJointBreak", HeardMessages()[0].message);
    EXPECT_EQ("Load", HeardMessages()[0].receiver);
    EXPECT_GT(HeardMessages()[0].value, 0.0f);
    EXPECT_TRUE(refused);
    EXPECT_EQ(1u, log.CountContaining("Destroying object immediately is not permitted"));
    // The break removes the component itself and not only its kit joint.
    EXPECT_EQ(nullptr, load.QueryComponent<FixedJoint>());
    EXPECT_NE(nullptr, load.QueryComponent<Rigidbody>());
    EXPECT_NE(nullptr, holder.QueryComponent<Rigidbody>());
    EXPECT_EQ(0u, GetPhysicsScene()->getNbJoints());
    // Taken after the break, so a lower value five steps later shows that nothing holds the load
    // any more.
    const float y = Get<Transform>(load).GetPosition().y;
    Step(5);
    EXPECT_LT(Get<Transform>(load).GetPosition().y, y);
    // The ban on immediate destruction covers the callbacks only and must be lifted again once the
    // step is over.
    EXPECT_FALSE(Object::IsDestroyImmediateForbidden());
}

TEST_F(JointTest, AnUnbreakableJointHoldsItsLoad)
{
    GameObject& load = Body("Load", Vector3f(0, 5, 0), { "FixedJoint" });
    Get<Rigidbody>(load).SetUseGravity(true);
    Probe(load, 0);
    Step(20);
    EXPECT_TRUE(HeardMessages().empty());
    // A fixed joint without a connected body pins the load to the world. The tolerance leaves room
    // for the small sag of a solver that corrects errors step by step.
    EXPECT_NEAR(5.0f, Get<Transform>(load).GetPosition().y, 0.02f);
}

TEST_F(JointTest, TheSpringJointComparesThePresentMinimumWithTheStoredMaximum)
{
    struct Case
    {
        float min, max;
        // What the kit should hold after Create(). The exchange depends on the maximum alone: {
        // 0.3, 0 } arrives as 0 and 0.3, while { 2, 1 } arrives in the order it was set, because
        // its maximum is above 0.
        float kitMin, kitMax;
    } cases[] = {
        { 0, 0.5f, 0, 0.5f },
        { 0.25f, 1, 0.25f, 1 },
        // A maximum of 0 or less against the default minimum 0: exchanged.
        { 0.3f, 0, 0, 0.3f },
        { 2, 1, 2, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.max);
        GameObject& go = Body("Spring", Vector3f(0, 0, 0), { "SpringJoint" });
        SpringJoint& spring = Get<SpringJoint>(go);
        EXPECT_EQ(0.5f, spring.GetMaxDistance());
        EXPECT_EQ(2.0f, spring.GetSpring());
        EXPECT_EQ(0.2f, spring.GetDamper());
        // With the kit joint released, the two setters below only store, and Create() then takes
        // both distances together.
        spring.Cleanup();
        spring.SetMinDistance(c.min);
        spring.SetMaxDistance(c.max);
        spring.Create();
        ASSERT_NE(nullptr, spring.GetKitJoint());
        NxDistanceJointDesc desc;
        spring.GetKitJoint()->isDistanceJoint()->saveToDesc(desc);
        EXPECT_EQ(c.kitMin, desc.minDistance);
        EXPECT_EQ(c.kitMax, desc.maxDistance);
        // The flags are the same in each case, also where the minimum is 0 or the pair was
        // exchanged.
        EXPECT_EQ(7u, desc.flags);
        spring.SetSpring(5);
        spring.SetDamper(1);
        // Saved a second time because desc is a copy; the new spring and damper reach the live kit
        // joint without another Create().
        spring.GetKitJoint()->isDistanceJoint()->saveToDesc(desc);
        EXPECT_EQ(5.0f, desc.spring.spring);
        EXPECT_EQ(1.0f, desc.spring.damper);
        Destroy(go);
    }
}

TEST_F(JointTest, AJointWithoutABodyMakesNoKitJointAndOnlyStores)
{
    GameObject& go = Body("Lonely", Vector3f(0, 0, 0), { "HingeJoint" });
    HingeJoint& hinge = Get<HingeJoint>(go);
    // Takes the body away and leaves the hinge on the object, the state in which Create() has
    // nothing to attach to.
    ASSERT_TRUE(DestroyObjectImmediateChecked(&Get<Rigidbody>(go), true));
    hinge.Create();
    EXPECT_EQ(nullptr, hinge.GetKitJoint());
    // From here on the setters have no kit joint to pass values to, so the getters must answer
    // from the stored fields.
    hinge.SetLimits(JointLimits{ -10, 0, 0, 10, 0, 0 });
    hinge.SetUseSpring(true);
    hinge.SetAnchor(Vector3f(1, 1, 1));
    EXPECT_EQ(-10.0f, hinge.GetLimits().min);
    EXPECT_TRUE(hinge.GetUseSpring());
    EXPECT_EQ(0.0f, hinge.GetAngle());
    EXPECT_EQ(0.0f, hinge.GetVelocity());
    EXPECT_EQ(0u, GetPhysicsScene()->getNbJoints());
    // The scene must still step with such a joint present.
    Step(2);
}

TEST_F(JointTest, CheckConsistencyClearsTheOwnBodyAndResetSitsTheAnchorOnTheColliderTop)
{
    GameObject& go = Body("Self", Vector3f(0, 0, 0), { "HingeJoint" });
    HingeJoint& hinge = Get<HingeJoint>(go);
    // The ID is accepted when set; it is CheckConsistency() that turns a body joined to itself
    // back into 0, no connected body.
    hinge.SetConnectedBody(Get<Rigidbody>(go).GetInstanceID());
    hinge.CheckConsistency();
    EXPECT_EQ(0, hinge.GetConnectedBodyID());
    // Axis and anchor are moved off their defaults first, so that Reset() has something to undo.
    hinge.SetAxis(Vector3f(0, 0, 1));
    hinge.SetAnchor(Vector3f(1, 1, 1));
    hinge.Reset();
    EXPECT_EQ(Vector3f(0, 0, 0), hinge.GetAnchor()) << "no mesh: no bounds";
    EXPECT_EQ(Vector3f(1, 0, 0), hinge.GetAxis());
    // With a mesh the anchor sits on the top of its bounds.
    Mesh* mesh = Object::Produce<Mesh>();
    mesh->Reset();
    mesh->PostLoad(4);
    // These corners span -1 to 3 in x, 0 to 4 in y and -0.5 to 0.5 in z. Their centre is (1, 2,
    // 0), yet the anchor expected below is (0, 4, 0): only the height comes from the bounds, and x
    // and z stay 0.
    const Vector3f corners[] = { Vector3f(-1, 0, -0.5f), Vector3f(3, 4, 0.5f), Vector3f(1, 2, 0) };
    mesh->SetVertices(corners, 3);
    mesh->RecalculateBounds();
    std::string error;
    ASSERT_NE(nullptr, AddComponentByName(go, "MeshFilter", &error)) << error;
    Get<MeshFilter>(go).SetSharedMesh(mesh);
    hinge.Reset();
    EXPECT_EQ(Vector3f(0, 4, 0), hinge.GetAnchor());
    // The object goes first, since its MeshFilter still refers to the mesh.
    Destroy(go);
    DestroySingleObject(mesh);
}

struct FieldsCase
{
    const char* className;
    // The order counts as much as the names: the fields are compared as a sequence, and stored
    // data is laid out in that sequence.
    std::vector<std::string> names;
};

TEST_F(JointTest, EachJointClassWritesItsFieldsInOrderAndReadsThemBack)
{
    const FieldsCase cases[] = {
        { "HingeJoint",
          { "m_GameObject", "m_ConnectedBody", "m_Anchor", "m_Axis", "m_UseSpring", "m_Spring", "m_UseMotor",
            "m_Motor", "m_UseLimits", "m_Limits", "m_BreakForce", "m_BreakTorque" } },
        { "FixedJoint", { "m_GameObject", "m_ConnectedBody", "m_BreakForce", "m_BreakTorque" } },
        { "SpringJoint",
          { "m_GameObject", "m_ConnectedBody", "m_Anchor", "m_Spring", "m_Damper", "m_MinDistance", "m_MaxDistance",
            "m_BreakForce", "m_BreakTorque" } },
    };
    GameObject& other = Body("Other", Vector3f(3, 0, 0));
    for (const FieldsCase& c : cases)
    {
        SCOPED_TRACE(c.className);
        GameObject& go = Body(c.className, Vector3f(0, 0, 0), { c.className });
        // Asking for the base class finds whichever joint the case added, so one loop body serves
        // all three classes.
        Joint& joint = *static_cast<Joint*>(go.QueryComponentByClassID(ClassID(Joint)));
        joint.SetConnectedBody(Get<Rigidbody>(other).GetInstanceID());
        // Set on the fixed joint as well, although that class does not write an anchor. Its copy
        // is therefore expected to come back with (0, 0, 0).
        joint.SetAnchor(Vector3f(1, 2, 3));
        joint.SetBreakForce(11);
        joint.SetBreakTorque(12);
        if (HingeJoint* hinge = dynamic_cast<HingeJoint*>(&joint))
        {
            hinge->SetUseMotor(true);
            hinge->SetMotor(JointMotor{ 1, 2, 1 });
            // Each value differs from the others, so two fields swapped on the way through would
            // show. The hardness values are non-zero so that the 0 read back proves they were left
            // out.
            hinge->SetLimits(JointLimits{ -5, 0.5f, 0.25f, 6, 0.75f, 0.125f });
            hinge->SetSpring(JointSpring{ 7, 8, 9 });
        }
        if (SpringJoint* spring = dynamic_cast<SpringJoint*>(&joint))
            spring->SetMinDistance(0.125f);
        std::vector<std::string> names;
        for (const SerializedField& f : SerializedFields(joint))
        {
            names.push_back(f.name);
            if (f.name == "m_ConnectedBody" || f.name == "m_Anchor" || f.name == "m_Axis")
            {
                EXPECT_EQ(0x800u, f.metaFlags & 0x800u) << f.name;
            }
            // rfind() with position 0 is a starts-with test. It picks the on/off fields, each of
            // which must be followed by alignment so that the next field starts on a boundary.
            if (f.name.rfind("m_Use", 0) == 0)
            {
                EXPECT_TRUE(f.alignedAfter) << f.name;
            }
        }
        EXPECT_EQ(c.names, names);
        const std::vector<uint8_t> bytes = WriteObject(joint);
        // The copy belongs to no game object and receives its values only from the bytes.
        Object* copy = Object::ProduceObject(joint.GetClassID(), 0, nullptr, kCreateObjectDefault);
        ASSERT_TRUE(ReadObject(*copy, bytes));
        // Writing the copy again and comparing the bytes covers every stored field, including
        // those for which no getter is checked below.
        EXPECT_EQ(bytes, WriteObject(*copy));
        Joint& read = *static_cast<Joint*>(copy);
        EXPECT_EQ(11.0f, read.GetBreakForce());
        EXPECT_EQ(joint.GetConnectedBodyID(), read.GetConnectedBodyID());
        if (HingeJoint* hinge = dynamic_cast<HingeJoint*>(copy))
        {
            EXPECT_EQ(0.75f, hinge->GetLimits().maxBounce);
            // The hardness values are not written.
            EXPECT_EQ(0.0f, hinge->GetLimits().minHardness);
            EXPECT_EQ(1, hinge->GetMotor().freeSpin);
            EXPECT_TRUE(hinge->GetUseMotor());
            EXPECT_EQ(9.0f, hinge->GetSpring().targetPosition);
        }
        const bool fixed = dynamic_cast<FixedJoint*>(copy) != nullptr;
        EXPECT_EQ(fixed ? Vector3f(0, 0, 0) : Vector3f(1, 2, 3), read.GetAnchor());
        if (SpringJoint* spring = dynamic_cast<SpringJoint*>(copy))
        {
            EXPECT_EQ(0.125f, spring->GetMinDistance());
        }
        // The copy is not a component of the object, so destroying the object would not remove it.
        DestroySingleObject(copy);
        Destroy(go);
    }
    Object* fresh = Object::Produce<HingeJoint>();
    std::vector<std::string> names;
    for (const SerializedField& f : SerializedFields(*fresh, "m_Limits"))
        names.push_back(f.name);
    // The stored order differs from the struct's: both limits come first, then both bounces, and
    // no hardness.
    EXPECT_EQ((std::vector<std::string>{ "min", "max", "minBounce", "maxBounce" }), names);
    DestroySingleObject(fresh);
}
}

namespace
{
const float kBadNaN = std::numeric_limits<float>::quiet_NaN();

TEST_F(JointTest, BadValuesAreRefusedWithALogLineOrKeptWithoutEffectAndTheWorldStepsOn)
{
    struct Case
    {
        const char* name;
        const char* joint;
        // Takes the base type so that one table can hold all the cases. The casts inside are
        // static, so the class named in the second column must match the one a lambda casts to.
        std::function<void(Zorva::Joint&)> spoil;
        // Whether the setter must log. Bad axes pass silently, even NaN and infinity, whereas a
        // NaN anchor is reported. Reversed limits are legal input, since they are exchanged on
        // conversion.
        bool logged;
    } cases[] = {
        { "NaN axis", "HingeJoint", [](Zorva::Joint& j) { j.SetAxis(Vector3f(kBadNaN, 0, 0)); }, false },
        { "infinite axis", "HingeJoint", [](Zorva::Joint& j) { j.SetAxis(Vector3f(0, std::numeric_limits<float>::infinity(), 0)); }, false },
        { "zero axis", "HingeJoint", [](Zorva::Joint& j) { j.SetAxis(Vector3f(0, 0, 0)); }, false },
        { "NaN anchor", "HingeJoint", [](Zorva::Joint& j) { j.SetAnchor(Vector3f(0, kBadNaN, 0)); }, true },
        { "NaN limits", "HingeJoint",
          [](Zorva::Joint& j) { static_cast<HingeJoint&>(j).SetLimits(JointLimits{ kBadNaN, 0, 0, 10, 0, 0 }); }, true },
        { "reversed limits", "HingeJoint",
          [](Zorva::Joint& j) { static_cast<HingeJoint&>(j).SetLimits(JointLimits{ 40, 0, 0, -40, 0, 0 }); }, false },
        { "negative spring", "HingeJoint",
          [](Zorva::Joint& j) { static_cast<HingeJoint&>(j).SetSpring(JointSpring{ -5, 0, 0 }); }, true },
        { "NaN break force", "FixedJoint", [](Zorva::Joint& j) { j.SetBreakForce(kBadNaN); }, true },
        { "zero break force", "FixedJoint", [](Zorva::Joint& j) { j.SetBreakForce(0); }, true },
        { "negative break torque", "FixedJoint", [](Zorva::Joint& j) { j.SetBreakTorque(-1); }, true },
        { "negative spring distance", "SpringJoint",
          [](Zorva::Joint& j) { static_cast<SpringJoint&>(j).SetSpring(-3); }, true },
    };
    // The bodies are not destroyed between cases, so each one starts 3 further along x and does
    // not touch its neighbours.
    float x = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Vector3f start(x, 2, 0);
        GameObject& go = Body(c.name, start, { c.joint });
        x += 3;
        // With gravity on, a joint lost to a bad value would show as a fall.
        Get<Rigidbody>(go).SetUseGravity(true);
        Zorva::Joint& joint = *static_cast<Zorva::Joint*>(go.QueryComponentByClassID(ClassID(Joint)));
        // Created after the object and read before Step(), so it counts only lines caused by the
        // setter.
        LogCapture log;
        c.spoil(joint);
        // A refusal is worded in one of two ways, so the counts are added and either one will do.
        EXPECT_EQ(c.logged, log.CountContaining("not valid") + log.CountContaining("must be above 0") > 0);
        Step(10);
        const Vector3f p = Get<Transform>(go).GetPosition();
        // One NaN reaching the kit would spread to the body's position within these steps, so each
        // coordinate is checked.
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        // Hinges and fixed joints pinned to the world at the body's centre keep it where it was.
        if (std::string(c.joint) != "SpringJoint")
        {
            EXPECT_LT(Magnitude(p - start), 0.1f);
        }
        // A refused value leaves the kit joint as it was: still holding.
        if (joint.GetKitJoint() != nullptr)
        {
            EXPECT_EQ(NX_JS_SIMULATING, joint.GetKitJoint()->getState());
        }
    }
}
}
