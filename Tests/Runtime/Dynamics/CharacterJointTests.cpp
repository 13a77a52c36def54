// Character and configurable joints on a live kit: their descriptors,
// frames, drive targets, refused settings and stored forms.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Dynamics/CharacterJoint.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Runtime/Dynamics/PhysicsTestSupport.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

using Zorva::CharacterJoint;
using Zorva::ConfigurableJoint;

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();
// Sine and cosine of 45 degrees. A quaternion holds half the angle, so (kS45, 0, 0, kS45) is a
// quarter turn about x.
const float kS45 = std::sqrt(0.5f);

// Reads the settings back from the kit joint, so the tests compare what the simulation uses and
// not what the component stored. The joint must have a live D6 kit joint when this is called.
NxD6JointDesc D6Desc(const Zorva::Joint& joint)
{
    NxD6JointDesc desc;
    joint.GetKitJoint()->isD6Joint()->saveToDesc(desc);
    return desc;
}

// The same rotation either way round.
void ExpectSameRotation(const Quaternionf& expected, const NxQuat& actual)
{
    // q and -q describe the same rotation, so the absolute dot product of two unit quaternions is
    // compared with 1. Identity against (0, 0, 0, -1) gives -1 and passes; against a quarter turn
    // it gives about 0.707 and fails.
    const float dot = expected.x * actual.x + expected.y * actual.y + expected.z * actual.z + expected.w * actual.w;
    EXPECT_NEAR(1.0f, std::fabs(dot), 1e-5f) << actual.x << " " << actual.y << " " << actual.z << " " << actual.w;
}

class CharacterJointTest : public PhysicsWorldTest
{
protected:
    // The body comes before the joint in the component list, and gravity is off so that a body
    // moves only through the velocities a test sets. T has to match the component name passed in.
    // No connected body is set, which ties the joint to the world.
    template<class T> T& Jointed(const char* name, const char* joint, const Vector3f& at = Vector3f(0, 0, 0))
    {
        GameObject& go = Make(name, at, { "Rigidbody", "BoxCollider", joint });
        Get<Rigidbody>(go).SetUseGravity(false);
        return Get<T>(go);
    }
};

TEST_F(CharacterJointTest, ANewCharacterJointHoldsTheLimitsAndDriveOfItsReset)
{
    CharacterJoint& joint = Jointed<CharacterJoint>("Limb", "CharacterJoint");
    ASSERT_NE(nullptr, joint.GetKitJoint());
    const NxD6JointDesc d = D6Desc(joint);
    EXPECT_EQ(uint32_t(NX_D6JOINT_MOTION_LOCKED), d.xMotion);
    EXPECT_EQ(uint32_t(NX_D6JOINT_MOTION_LOCKED), d.zMotion);
    EXPECT_EQ(uint32_t(NX_D6JOINT_MOTION_LIMITED), d.twistMotion);
    EXPECT_EQ(uint32_t(NX_D6JOINT_MOTION_LIMITED), d.swing2Motion);
    // Both sides go through the same degree to radian conversion, so exact equality is fair here.
    EXPECT_EQ(JointDegToRad(-20), d.twistLimit.low.value);
    EXPECT_EQ(JointDegToRad(70), d.twistLimit.high.value);
    EXPECT_EQ(JointDegToRad(40), d.swing1Limit.value);
    EXPECT_EQ(0.0f, d.swing2Limit.value);
    // A single rotation drive fills the slerp, swing and twist drives alike; reading one value
    // from each of the three shows that all were filled.
    EXPECT_EQ(50.0f, d.slerpDrive.spring);
    EXPECT_EQ(5.0f, d.swingDrive.damping);
    EXPECT_EQ(20.0f, d.twistDrive.forceLimit);
    EXPECT_EQ(0u, d.slerpDrive.driveType) << "the joint's own drive type, never changed";
    EXPECT_EQ(uint32_t(NX_D6JOINT_SLERP_DRIVE), d.flags);
    // A drive with a mode is stored; the kit still gets type 0.
    joint.SetRotationDrive(JointDrive{ 3, 10, 1, 4 });
    EXPECT_EQ(3, joint.GetRotationDrive().mode);
    EXPECT_EQ(0u, D6Desc(joint).swingDrive.driveType);
    EXPECT_EQ(10.0f, D6Desc(joint).swingDrive.spring);
}

TEST_F(CharacterJointTest, TwistHalvesReversedChangePlacesWholeAndSwingsGoInRadians)
{
    CharacterJoint& joint = Jointed<CharacterJoint>("Limb", "CharacterJoint");
    // This leaves the pair in order, 30 below the reset's 70. Only the next call, with high at
    // -10, reverses it. The kit then gets -10 as low together with restitution 0.5, spring 3 and
    // damping 4, because whole limits change places and not just their angles.
    joint.SetLowTwistLimit(SoftJointLimit{ 30, 0.25f, 1, 2 });
    joint.SetHighTwistLimit(SoftJointLimit{ -10, 0.5f, 3, 4 });
    // The swings have no low half, so they cannot be reversed; each goes to its own kit limit with
    // only the angle converted.
    joint.SetSwing1Limit(SoftJointLimit{ 60, 0.75f, 0, 0 });
    joint.SetSwing2Limit(SoftJointLimit{ 15, 0, 5, 6 });
    const NxD6JointDesc d = D6Desc(joint);
    EXPECT_EQ(JointDegToRad(-10), d.twistLimit.low.value);
    EXPECT_EQ(0.5f, d.twistLimit.low.restitution);
    EXPECT_EQ(3.0f, d.twistLimit.low.spring);
    EXPECT_EQ(4.0f, d.twistLimit.low.damping);
    EXPECT_EQ(JointDegToRad(30), d.twistLimit.high.value);
    EXPECT_EQ(0.25f, d.twistLimit.high.restitution);
    EXPECT_EQ(JointDegToRad(60), d.swing1Limit.value);
    EXPECT_EQ(0.75f, d.swing1Limit.restitution);
    EXPECT_EQ(6.0f, d.swing2Limit.damping);
}

TEST_F(CharacterJointTest, TheFrameAndTheDriveOrientationAreTheHandComputedRotations)
{
    CharacterJoint& joint = Jointed<CharacterJoint>("Limb", "CharacterJoint");
    joint.SetAxis(Vector3f(0, 0, 1));
    joint.SetSwingAxis(Vector3f(0, 1, 0));
    // Rebuilding the kit joint makes it take its frame from the new axes and its target from the
    // current pose.
    joint.Cleanup();
    joint.Create();
    // Columns z, y and z x y = -x: a quarter turn back about y.
    const Quaternionf frame(0, -kS45, 0, kS45);
    ExpectSameRotation(frame, ToNx(joint.GetFrameRotation()));
    // The pose at creation is the target: no drive rotation.
    ExpectSameRotation(Quaternionf(0, 0, 0, 1), D6Desc(joint).driveOrientation);
    ExpectSameRotation(Quaternionf(0, 0, 0, 1), ToNx(joint.GetTargetRotation()));
    // A quarter turn about x as target: F conj(T) conj(F), a quarter turn back about F's x, which is z.
    joint.SetTargetRotation(Quaternionf(kS45, 0, 0, kS45));
    ExpectSameRotation(Quaternionf(0, 0, -kS45, kS45), D6Desc(joint).driveOrientation);

    // On a turned body the frame takes the body's rotation out.
    GameObject& turned = Make("Turned", Vector3f(3, 0, 0), { "Rigidbody", "BoxCollider" });
    // The body is turned before the joint is added, since the pose at creation is what the joint
    // records.
    Get<Transform>(turned).SetRotation(Quaternionf(0, 0, kS45, kS45));
    std::string error;
    CharacterJoint& other = *static_cast<CharacterJoint*>(AddComponentByName(turned, "CharacterJoint", &error));
    // The frame is relative to the body and stays identity, while the target rotation is the
    // body's world rotation at creation, a quarter turn about z.
    ExpectSameRotation(Quaternionf(0, 0, 0, 1), ToNx(other.GetFrameRotation()));
    ExpectSameRotation(Quaternionf(0, 0, kS45, kS45), ToNx(other.GetTargetRotation()));
}

TEST_F(CharacterJointTest, ATargetRotationIsKeptOnlyWithAKitJointAndNeverBecomesNaN)
{
    CharacterJoint& joint = Jointed<CharacterJoint>("Limb", "CharacterJoint");
    // Length 2 is scaled to 1: the same rotation, stored with w exactly 1.
    joint.SetTargetRotation(Quaternionf(0, 0, 0, 2));
    ExpectSameRotation(Quaternionf(0, 0, 0, 1), ToNx(joint.GetTargetRotation()));
    EXPECT_EQ(1.0f, joint.GetTargetRotation().w);
    // None of these can be normalised: the first has length zero, the second holds a NaN, and the
    // squares of 1e30 in the third overflow to infinity.
    const Quaternionf bad[] = { Quaternionf(0, 0, 0, 0), Quaternionf(kNaN, 0, 0, 1), Quaternionf(0, 1e30f, 1e30f, 0) };
    joint.SetTargetRotation(Quaternionf(kS45, 0, 0, kS45));
    const Quaternionf kept = joint.GetTargetRotation();
    const NxQuat before = D6Desc(joint).driveOrientation;
    for (const Quaternionf& q : bad)
    {
        // A refused quaternion has to leave both the stored target and the kit's drive as they
        // were, so both are read after each attempt.
        joint.SetTargetRotation(q);
        EXPECT_EQ(kept.x, joint.GetTargetRotation().x);
        const NxQuat after = D6Desc(joint).driveOrientation;
        EXPECT_EQ(before.z, after.z);
        EXPECT_FALSE(std::isnan(after.w));
    }
    // Deactivating takes the kit joint away. From here the two targets behave differently: the
    // rotation is dropped, while the angular velocity is stored and handed over when Activate
    // creates the joint again.
    joint.GetGameObject().Deactivate(0);
    // This target has x = 0 and the kept one has x = kS45, so the check on x would notice if it
    // had been stored.
    joint.SetTargetRotation(Quaternionf(0, 1, 0, 0));
    EXPECT_EQ(kept.x, joint.GetTargetRotation().x) << "nothing is stored without a kit joint";
    joint.SetTargetAngularVelocity(Vector3f(1, 2, 3));
    EXPECT_EQ(Vector3f(1, 2, 3), joint.GetTargetAngularVelocity());
    joint.GetGameObject().Activate();
    EXPECT_EQ(3.0f, D6Desc(joint).driveAngularVelocity.z);
}

TEST_F(CharacterJointTest, CheckConsistencyClampsTheLimitsAndASwingAlongTheAxisIsReplaced)
{
    CharacterJoint& joint = Jointed<CharacterJoint>("Limb", "CharacterJoint");
    joint.SetLowTwistLimit(SoftJointLimit{ -200, 0, 0, 0 });
    joint.SetHighTwistLimit(SoftJointLimit{ 300, 0, 0, 0 });
    joint.SetSwing1Limit(SoftJointLimit{ -10, 0, 0, 0 });
    joint.SetSwing2Limit(SoftJointLimit{ 200, 0, 0, 0 });
    // The setters keep what they are given; the clamping happens here. Twist limits go into -180
    // to 180 and swing limits into 0 to 180, so -200 becomes -180 and a swing of -10 becomes 0.
    joint.CheckConsistency();
    EXPECT_EQ(-180.0f, joint.GetLowTwistLimit().limit);
    EXPECT_EQ(180.0f, joint.GetHighTwistLimit().limit);
    EXPECT_EQ(0.0f, joint.GetSwing1Limit().limit);
    EXPECT_EQ(180.0f, joint.GetSwing2Limit().limit);

    // The swing axis is parallel to the axis and their cross product is zero, so no frame can be
    // built from the pair. The normal that replaces it must have unit length and stand at a right
    // angle to the axis.
    joint.SetAxis(Vector3f(0, 1, 0));
    joint.SetSwingAxis(Vector3f(0, 2, 0));
    Vector3f anchor, axis, normal;
    joint.CalculateGlobalFrame(anchor, axis, normal);
    EXPECT_NEAR(1.0f, Magnitude(normal), 1e-5f);
    EXPECT_NEAR(0.0f, Dot(axis, normal), 1e-5f);
}

TEST_F(CharacterJointTest, ALimitedSwingBeyondHalfATurnIsRefusedByTheKitAndKeptWithoutEffect)
{
    CharacterJoint& joint = Jointed<CharacterJoint>("Limb", "CharacterJoint");
    // The capture starts after the joint exists, so the single message counted below comes from
    // the setter.
    LogCapture log;
    joint.SetSwing1Limit(SoftJointLimit{ 200, 0, 0, 0 });
    EXPECT_EQ(200.0f, joint.GetSwing1Limit().limit);
    // The component answers 200 while the kit still holds the reset's 40, so a stored value is no
    // proof that the kit accepted it.
    EXPECT_EQ(JointDegToRad(40), D6Desc(joint).swing1Limit.value);
    EXPECT_EQ(1u, log.CountContaining("not valid"));
    Step(3);
}

TEST_F(CharacterJointTest, ANewConfigurableJointLeavesEveryMotionFree)
{
    ConfigurableJoint& joint = Jointed<ConfigurableJoint>("Free", "ConfigurableJoint");
    const NxD6JointDesc d = D6Desc(joint);
    for (uint32_t m : { d.xMotion, d.yMotion, d.zMotion, d.twistMotion, d.swing1Motion, d.swing2Motion })
        EXPECT_EQ(uint32_t(NX_D6JOINT_MOTION_FREE), m);
    // The largest finite float serves as the force limit, which in practice means no limit.
    EXPECT_EQ(3.40282347e38f, d.xDrive.forceLimit);
    EXPECT_EQ(0.1f, d.projectionDistance);
    EXPECT_EQ(JointDegToRad(5), d.projectionAngle);
    Rigidbody& body = Get<Rigidbody>(joint.GetGameObject());
    // Speed 1 over 10 steps covers 0.2, which fits a step of 0.02 and shows that nothing holds the
    // body.
    body.SetVelocity(Vector3f(1, 0, 0));
    Step(10);
    EXPECT_NEAR(0.2f, body.GetPosition().x, 0.01f);
    // Locked, it is held to where the joint was made.
    joint.SetXMotion(NX_D6JOINT_MOTION_LOCKED);
    // The body is already 0.2 away when it is locked and is pushed outward again. Unlocked it
    // would reach about 0.4; ending below 0.05 shows that the lock pulls back to the joint's
    // starting place and does not hold the current one.
    body.SetVelocity(Vector3f(1, 0, 0));
    Step(10);
    EXPECT_LT(body.GetPosition().x, 0.05f);
}

TEST_F(CharacterJointTest, TheConfigurableDescriptorTakesEveryStoredSetting)
{
    ConfigurableJoint& joint = Jointed<ConfigurableJoint>("Set", "ConfigurableJoint");
    joint.SetAngularXMotion(NX_D6JOINT_MOTION_LIMITED);
    // Low 40 and high -40 are reversed, so the kit gets them exchanged, each with its own
    // restitution: -40 with 0.5 and 40 with 0.25.
    joint.SetLowAngularXLimit(SoftJointLimit{ 40, 0.25f, 0, 0 });
    joint.SetHighAngularXLimit(SoftJointLimit{ -40, 0.5f, 0, 0 });
    joint.SetLinearLimit(SoftJointLimit{ 1.5f, 0, 0, 0 });
    // The fields are mode, spring, damper and maximum force. Unlike the character joint, this
    // class passes the mode on as the kit's drive type.
    joint.SetXDrive(JointDrive{ 1, 10, 2, 30 });
    joint.SetAngularYZDrive(JointDrive{ 2, 0, 3, 40 });
    joint.SetAngularXDrive(JointDrive{ 3, 4, 5, 50 });
    joint.SetProjectionMode(1);
    // 180 degrees is the upper end and must arrive as the float nearest to pi.
    joint.SetProjectionAngle(180);
    joint.SetRotationDriveMode(1);
    NxD6JointDesc d = D6Desc(joint);
    EXPECT_EQ(JointDegToRad(-40), d.twistLimit.low.value);
    EXPECT_EQ(0.5f, d.twistLimit.low.restitution);
    EXPECT_EQ(JointDegToRad(40), d.twistLimit.high.value);
    EXPECT_EQ(0.25f, d.twistLimit.high.restitution);
    EXPECT_EQ(1.5f, d.linearLimit.value);
    EXPECT_EQ(1u, d.xDrive.driveType);
    EXPECT_EQ(30.0f, d.xDrive.forceLimit);
    EXPECT_EQ(40.0f, d.swingDrive.forceLimit);
    EXPECT_EQ(50.0f, d.twistDrive.forceLimit);
    EXPECT_EQ(1u, d.projectionMode);
    EXPECT_EQ(3.1415927f, d.projectionAngle);
    EXPECT_EQ(uint32_t(NX_D6JOINT_SLERP_DRIVE), d.flags);
    // Mode 0 clears the slerp flag that the kit joint holds.
    joint.SetRotationDriveMode(0);
    EXPECT_EQ(0u, D6Desc(joint).flags);
    // Targets go straight to the kit joint.
    joint.SetTargetPosition(Vector3f(1, 2, 3));
    joint.SetTargetVelocity(Vector3f(4, 5, 6));
    joint.SetTargetAngularVelocity(Vector3f(7, 8, 9));
    joint.SetTargetRotation(Quaternionf(0, 1, 0, 0));
    d = D6Desc(joint);
    EXPECT_EQ(3.0f, d.drivePosition.z);
    EXPECT_EQ(6.0f, d.driveLinearVelocity.z);
    EXPECT_EQ(9.0f, d.driveAngularVelocity.z);
    // The half turn about y arrives with y = 1, as it was given.
    EXPECT_EQ(1.0f, d.driveOrientation.y);
}

TEST_F(CharacterJointTest, RefusedSettingsAreStoredAndReadBackWithoutEffect)
{
    ConfigurableJoint& joint = Jointed<ConfigurableJoint>("Bad", "ConfigurableJoint");
    LogCapture log;
    joint.SetXMotion(7);
    joint.SetYDrive(JointDrive{ 9, 1, 1, 1 });
    // The angular y motion is made limited first so that the limit of 200 on the next line is one
    // the kit has to judge.
    joint.SetAngularYMotion(NX_D6JOINT_MOTION_LIMITED);
    joint.SetAngularYLimit(SoftJointLimit{ 200, 0, 0, 0 });
    // A negative spring is the fourth setting the kit refuses, after the motion 7, the drive mode
    // 9 and the limit 200.
    joint.SetSlerpDrive(JointDrive{ 1, -5, 0, 1 });
    EXPECT_EQ(7, joint.GetXMotion());
    EXPECT_EQ(9, joint.GetYDrive().mode);
    EXPECT_EQ(200.0f, joint.GetAngularYLimit().limit);
    const NxD6JointDesc d = D6Desc(joint);
    // The kit keeps its last accepted values, here the free motion and drive type 0, although the
    // component reads back 7 and 9.
    EXPECT_EQ(uint32_t(NX_D6JOINT_MOTION_FREE), d.xMotion);
    EXPECT_EQ(0u, d.yDrive.driveType);
    // A lower bound: each of the four bad settings has to be reported at least once, but more
    // messages are allowed.
    EXPECT_GE(log.CountContaining("not valid"), 4u);
    Rigidbody& body = Get<Rigidbody>(joint.GetGameObject());
    // The push goes along y, the direction whose drive was refused, so a bad value that had
    // reached the kit would show in this coordinate.
    body.SetVelocity(Vector3f(0, 1, 0));
    Step(5);
    EXPECT_TRUE(std::isfinite(body.GetPosition().y));
}

TEST_F(CharacterJointTest, InWorldSpaceTheAxesDoNotFollowTheBodyWhileTheAnchorDoes)
{
    GameObject& go = Make("World", Vector3f(1, 2, 3), { "Rigidbody", "BoxCollider" });
    Get<Transform>(go).SetRotation(Quaternionf(0, 0, kS45, kS45));
    std::string error;
    ConfigurableJoint& joint = *static_cast<ConfigurableJoint*>(AddComponentByName(go, "ConfigurableJoint", &error));
    joint.SetAnchor(Vector3f(1, 0, 0));
    // The kit joint is rebuilt so that its descriptor is computed with the new anchor from the
    // body's present pose.
    joint.Cleanup();
    joint.Create();
    NxD6JointDesc d = D6Desc(joint);
    // Index 1 is the world side of the joint and index 0 the body's. The body is turned 90 degrees
    // about z, so its local x axis points along world y.
    EXPECT_NEAR(1.0f, d.localAxis[1].y, 1e-5f) << "turned with the body";
    // The switch acts on the live joint, with no Cleanup and Create around it as above.
    joint.SetConfiguredInWorldSpace(true);
    d = D6Desc(joint);
    EXPECT_NEAR(1.0f, d.localAxis[1].x, 1e-5f);
    EXPECT_NEAR(1.0f, d.localNormal[1].y, 1e-5f);
    // The world anchor is the turned point.
    EXPECT_NEAR(1.0f, d.localAnchor[1].x, 1e-5f);
    // The local anchor (1, 0, 0) turns into (0, 1, 0), and adding the position (1, 2, 3) gives (1,
    // 3, 3). World space applies to the axes only.
    EXPECT_NEAR(3.0f, d.localAnchor[1].y, 1e-5f);
    // The body's own frame holds the world axis turned back.
    EXPECT_NEAR(-1.0f, d.localAxis[0].y, 1e-5f);
}

TEST_F(CharacterJointTest, BothClassesWriteTheirFieldsInOrderAndReadThemBack)
{
    struct Case
    {
        const char* name;
        // The expected names in storage order. Reordering, adding or dropping a field changes the
        // bytes, so this list has to change together with the format.
        std::vector<std::string> fields;
    } cases[] = {
        { "CharacterJoint",
          { "m_GameObject", "m_ConnectedBody", "m_Anchor", "m_Axis", "m_SwingAxis", "m_LowTwistLimit",
            "m_HighTwistLimit", "m_Swing1Limit", "m_Swing2Limit", "m_BreakForce", "m_BreakTorque" } },
        { "ConfigurableJoint",
          { "m_GameObject", "m_ConnectedBody", "m_Anchor", "m_Axis", "m_SecondaryAxis", "m_XMotion", "m_YMotion",
            "m_ZMotion", "m_AngularXMotion", "m_AngularYMotion", "m_AngularZMotion", "m_LinearLimit",
            "m_LowAngularXLimit", "m_HighAngularXLimit", "m_AngularYLimit", "m_AngularZLimit", "m_TargetPosition",
            "m_TargetVelocity", "m_XDrive", "m_YDrive", "m_ZDrive", "m_TargetRotation", "m_TargetAngularVelocity",
            "m_RotationDriveMode", "m_AngularXDrive", "m_AngularYZDrive", "m_SlerpDrive", "m_ProjectionMode",
            "m_ProjectionDistance", "m_ProjectionAngle", "m_ConfiguredInWorldSpace", "m_BreakForce",
            "m_BreakTorque" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& go = Make(c.name, Vector3f(0, 0, 0), { "Rigidbody", c.name });
        // Asking for the base class finds either kind of joint, so one loop serves both. The casts
        // below choose the settings that exist only in one of them.
        Zorva::Joint& joint = *static_cast<Zorva::Joint*>(go.QueryComponentByClassID(ClassID(Joint)));
        if (CharacterJoint* limb = dynamic_cast<CharacterJoint*>(&joint))
        {
            // Values other than the defaults are stored, so a field that is skipped on reading
            // shows up as a difference.
            limb->SetSwing2Limit(SoftJointLimit{ 12, 0.5f, 1, 2 });
            limb->SetSwingAxis(Vector3f(0, 0, 1));
        }
        if (ConfigurableJoint* d6 = dynamic_cast<ConfigurableJoint*>(&joint))
        {
            d6->SetSlerpDrive(JointDrive{ 2, 3, 4, 5 });
            d6->SetConfiguredInWorldSpace(true);
            d6->SetTargetRotation(Quaternionf(0, 0, 1, 0));
        }
        std::vector<std::string> names;
        for (const SerializedField& f : SerializedFields(joint))
        {
            names.push_back(f.name);
            if (f.name == "m_ConfiguredInWorldSpace")
            {
                // The bool is shorter than the float that follows it, so padding after it keeps
                // m_BreakForce aligned.
                EXPECT_TRUE(f.alignedAfter);
            }
        }
        EXPECT_EQ(c.fields, names);
        const std::vector<uint8_t> bytes = WriteObject(joint);
        // The copy is produced from the class ID alone and has no GameObject, so reading must work
        // without a body or a kit joint.
        Object* copy = Object::ProduceObject(joint.GetClassID(), 0, nullptr, kCreateObjectDefault);
        ASSERT_TRUE(ReadObject(*copy, bytes));
        // Writing the copy again has to give the same bytes. This covers every stored field,
        // including those not checked by name below.
        EXPECT_EQ(bytes, WriteObject(*copy));
        if (CharacterJoint* limb = dynamic_cast<CharacterJoint*>(copy))
        {
            EXPECT_EQ(2.0f, limb->GetSwing2Limit().damper);
            EXPECT_EQ(Vector3f(0, 0, 1), limb->GetSwingAxis());
        }
        if (ConfigurableJoint* d6 = dynamic_cast<ConfigurableJoint*>(copy))
        {
            EXPECT_EQ(5.0f, d6->GetSlerpDrive().maximumForce);
            EXPECT_TRUE(d6->GetConfiguredInWorldSpace());
            // The target rotation comes back from the stored data, although setting one on a
            // character joint without a kit joint would have no effect.
            EXPECT_EQ(1.0f, d6->GetTargetRotation().z);
        }
        // No GameObject holds the copy, so it is destroyed here in each round.
        DestroySingleObject(copy);
    }
}
}
