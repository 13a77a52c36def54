// The kit's joints on their own: limits, motors, springs, the six axes,
// drives, projection, distances, validity, breaks and unbinding.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Platform/Physics/PhysicsJoints.h"
#include "Platform/Physics/PhysicsKit.h"

namespace
{
// Builds small rigid bodies, ties them by joints to the world or to each other, and checks poses,
// speeds, joint states and reported errors after a fixed number of steps. A shared fixture owns
// the SDK, a scene without gravity and the three callbacks for errors, memory and breaks; tests
// that need gravity switch it on themselves. Time moves through the fixture's Step, 0.02 s at a
// go, so 50 steps are one second and most expected values follow from speed or force times time.
// Tables of cases run in one scene, with bodies placed metres apart so that they do not touch.
// Teardown releases the scene and then the SDK, and finally checks that the allocator got
// everything back.
const float kStep = 0.02f;
const float kPi = 3.14159265f;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Collects messages instead of printing them, so a test can compare the number of errors before
// and after a call that must be refused.
struct Errors : NxUserOutputStream
{
    std::vector<std::string> messages;
    void reportError(NxErrorCode, const char* message, const char*, int) override { messages.push_back(message); }
    NxAssertResponse reportAssertViolation(const char* message, const char*, int) override
    {
        messages.push_back(message);
        // Carrying on after a violated assertion lets the test run to its own checks, with the
        // message on record.
        return NX_AR_CONTINUE;
    }
    void print(const char*) override {}
};

// Every allocation the kit makes for joints is returned with them.
struct CountingAllocator : NxUserAllocator
{
    // Blocks handed out and not yet returned. All the malloc overloads end in malloc(size_t), so
    // each request is counted once there.
    long live = 0;
    void* mallocDEBUG(size_t size, const char*, int) override { return malloc(size); }
    void* mallocDEBUG(size_t size, const char*, int, const char*, int) override { return malloc(size); }
    void* malloc(size_t size) override
    {
        ++live;
        return std::malloc(size);
    }
    void* malloc(size_t size, int) override { return malloc(size); }
    // Leaves the count alone, since a resized block is still one live block.
    void* realloc(void* memory, size_t size) override { return std::realloc(memory, size); }
    void free(void* memory) override
    {
        // Freeing null is allowed and returns no block, so it must not lower the count.
        if (memory != nullptr)
            --live;
        std::free(memory);
    }
};

// Records each break with the number of the step it came in. The returned flag tells the scene
// what to do with the broken joint: true has it released, false leaves it in the scene in the
// broken state.
struct Breaks : NxUserNotify
{
    struct Break
    {
        int step;
        float impulse;
        // Good for comparing addresses only: when the callback returned true, the joint is gone by
        // the time a test looks here.
        NxJoint* joint;
    };
    std::vector<Break> breaks;
    // Advanced by the fixture's Step before it simulates, so a break carries the number of the
    // step that caused it, counting from 1.
    int step = 0;
    bool release = true;
    bool onJointBreak(float impulse, NxJoint& joint) override
    {
        breaks.push_back({ step, impulse, &joint });
        return release;
    }
    void onWake(NxActor**, uint32_t) override {}
    void onSleep(NxActor**, uint32_t) override {}
};

// Sets only the translation and relies on a default NxMat34 having no rotation.
NxMat34 At(float x, float y, float z)
{
    NxMat34 m;
    m.t = NxVec3(x, y, z);
    return m;
}

// The rotation vector of a unit quaternion.
NxVec3 RotationVector(NxQuat q)
{
    // q and -q are the same rotation. Taking the one with w >= 0 keeps the angle between 0 and pi,
    // so small turns come out as small vectors.
    if (q.w < 0)
        q = NxQuat(-q.x, -q.y, -q.z, -q.w);
    const float s = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    // Near zero rotation the axis is undefined and the division by s below would blow up.
    if (s < 1e-9f)
        return NxVec3(0, 0, 0);
    // Twice the half angle, divided by s to normalise the axis in the same go. For q = (0, sin
    // 0.25, 0, cos 0.25) the half angle is 0.25 and s is 0.247, so the result is (0, 0.5, 0).
    const float k = 2.0f * std::atan2(s, q.w) / s;
    return NxVec3(q.x * k, q.y * k, q.z * k);
}

// Common ground for the joint tests. The callbacks are members of the fixture, so they outlive the
// SDK and scene that hold pointers to them.
class PhysicsJointTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, &allocator, &errors, NxPhysicsSDKDesc(), nullptr);
        ASSERT_NE(nullptr, sdk);
        NxSceneDesc desc;
        desc.gravity = NxVec3(0, 0, 0);
        scene = sdk->createScene(desc);
        ASSERT_NE(nullptr, scene);
        scene->setUserNotify(&breaks);
    }
    void TearDown() override
    {
        sdk->releaseScene(*scene);
        sdk->release();
        // Must come after both releases: joints a test left in the scene are given back only with
        // it, and anything still counted now is a leak.
        EXPECT_EQ(0, allocator.live);
    }

    // Makes a dynamic cube at the given place. The shape and body descriptors are locals that the
    // actor descriptor points to, so they have to live until createActor returns.
    NxActor* Box(float x, float y, float z, float mass = 1.0f)
    {
        NxBoxShapeDesc box;
        box.dimensions = NxVec3(0.25f, 0.25f, 0.25f);
        NxBodyDesc body;
        body.mass = mass;
        // The inertia is set outright rather than derived from the shape: 1/6 about every axis at
        // the default mass. Expected spins under a torque depend on this number.
        body.massSpaceInertia = NxVec3(mass / 6, mass / 6, mass / 6);
        // Without this a free spin would slow down by itself, and a hinge expected to keep 5 rad/s
        // would drift out of its band.
        body.angularDamping = 0.0f;
        NxActorDesc actor;
        actor.shapes.push_back(&box);
        actor.body = &body;
        actor.globalPose = At(x, y, z);
        return scene->createActor(actor);
    }

    // Has no body descriptor, which is what makes the actor static.
    NxActor* StaticBox(float x, float y, float z)
    {
        NxBoxShapeDesc box;
        box.dimensions = NxVec3(0.1f, 0.1f, 0.1f);
        NxActorDesc actor;
        actor.shapes.push_back(&box);
        actor.globalPose = At(x, y, z);
        return scene->createActor(actor);
    }

    void Step(int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            // Counted before simulating, because break callbacks arrive during the calls below and
            // read this number.
            ++breaks.step;
            scene->simulate(kStep);
            scene->flushStream();
            // Passing true waits for the step to finish, so poses and joint states read afterwards
            // belong to it.
            scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
        }
    }

    // A joint frame along axis with the anchor at the body's centre and the
    // world's frame at the same place.
    template <class Desc> void ToWorld(Desc& d, NxActor* body, const NxVec3& axis, const NxVec3& normal)
    {
        // The second actor stays null, which makes the joint's second frame a world frame. Giving
        // both sides the same axis and normal works because the body is still unrotated; its local
        // directions then equal the world's, and every joint angle starts at 0.
        d.actor[0] = body;
        d.localAxis[0] = d.localAxis[1] = axis;
        d.localNormal[0] = d.localNormal[1] = normal;
        // Read from the body's present position, so the body must be in place before this call.
        // The first anchor keeps its default at the body's centre.
        d.localAnchor[1] = body->getGlobalPosition();
    }

    CountingAllocator allocator;
    Errors errors;
    Breaks breaks;
    NxPhysicsSDK* sdk = nullptr;
    NxScene* scene = nullptr;
};

// A box hanging from a hinge one metre to its left, the hinge axis z.
struct Pendulum
{
    NxActor* box;
    NxRevoluteJoint* joint;
};

// Adds a ready-made pendulum to the fixture. Hanging one also turns on gravity for the whole
// scene.
class HingeTest : public PhysicsJointTest
{
protected:
    // The box starts level at (1, 0, 0) with its anchor one metre to the left, which puts the
    // hinge at the world origin. That is angle 0; gravity swings the box clockwise about +z, so
    // falling makes the angle negative and it is the low limit that gets hit.
    Pendulum Hang(const NxJointLimitPairDesc& limit, uint32_t flags)
    {
        scene->setGravity(NxVec3(0, -9.81f, 0));
        Pendulum p;
        p.box = Box(1, 0, 0);
        NxRevoluteJointDesc d;
        d.actor[0] = p.box;
        d.localAnchor[0] = NxVec3(-1, 0, 0);
        d.localAxis[0] = d.localAxis[1] = NxVec3(0, 0, 1);
        d.localNormal[0] = d.localNormal[1] = NxVec3(1, 0, 0);
        d.limit = limit;
        d.flags = flags;
        NxJoint* j = scene->createJoint(d);
        // isRevoluteJoint gives the typed pointer; a refused joint is passed on as null for the
        // caller to assert on.
        p.joint = j != nullptr ? j->isRevoluteJoint() : nullptr;
        return p;
    }
};

TEST_F(HingeTest, ALimitedPendulumStopsAtItsLimitAndBouncesBackWithRestitution)
{
    NxJointLimitPairDesc limit;
    limit.low.value = -30.0f / 180 * kPi;
    limit.high.value = 30.0f / 180 * kPi;
    Pendulum held = Hang(limit, NX_RJF_LIMIT_ENABLED);
    ASSERT_NE(nullptr, held.joint);
    EXPECT_EQ(NX_JS_SIMULATING, held.joint->getState());
    // Three seconds let the box fall to the limit and come to rest there.
    Step(150);
    EXPECT_NEAR(-30.0f, held.joint->getAngle() * 180 / kPi, 1.0f);
    // The box hangs on its arm: one metre from the hinge, 30 degrees down.
    EXPECT_NEAR(-0.5f, held.box->getGlobalPosition().y, 0.03f);

    // The old box has to go because the next pendulum starts from the same place. Its hinge stays
    // behind in the scene, unbound.
    scene->releaseActor(*held.box);
    // Only the low end bounces; the high end is not reached from a start at 0.
    limit.low.restitution = 1.0f;
    Pendulum bouncing = Hang(limit, NX_RJF_LIMIT_ENABLED);
    // highestAfter starts far below any real angle, so a pendulum that sticks to its limit fails
    // the last check instead of passing by default.
    float lowest = 0, highestAfter = -100;
    bool hit = false;
    for (int i = 0; i < 100; ++i)
    {
        Step();
        const float a = bouncing.joint->getAngle() * 180 / kPi;
        lowest = std::min(lowest, a);
        // Within one degree of the limit counts as the hit. From then on only angles above -29
        // degrees are collected, so the fall before the bounce cannot be taken for the way back
        // up.
        if (a < -29.0f)
            hit = true;
        else if (hit)
            highestAfter = std::max(highestAfter, a);
    }
    EXPECT_TRUE(hit);
    // Allows 1.5 degrees of overshoot past the limit at -30.
    EXPECT_GT(lowest, -31.5f);
    EXPECT_GT(highestAfter, -10.0f) << "a full bounce comes back most of the way";
}

TEST_F(HingeTest, WithoutTheLimitFlagThePendulumSwingsThrough)
{
    NxJointLimitPairDesc limit;
    limit.low.value = -0.5f;
    limit.high.value = 0.5f;
    Pendulum p = Hang(limit, 0);
    // In 0.6 s the box falls well past the low value of -0.5 rad, so an angle below -1 shows that
    // limits are ignored when their flag is not set.
    Step(30);
    EXPECT_LT(p.joint->getAngle(), -1.0f);
}

// One motor setting with the band its hinge speed must lie in after a second, in radians per
// second.
struct MotorCase
{
    const char* name;
    float startSpeed;
    float target;
    float maxForce;
    bool freeSpin;
    float low, high;
};

TEST_F(PhysicsJointTest, TheMotorReachesItsSpeedOnlyWithForceAndFreeSpinNeverBrakes)
{
    // The weak motor is the case with a computed bound: a torque of 0.001 for one second on an
    // inertia of 1/6 gives about 0.006 rad/s, far below the target of 2. The last two rows differ
    // only in starting speed and show that free spin drops the braking but not the drive.
    const MotorCase cases[] = {
        { "enough force", 0, 2, 100, false, 1.95f, 2.05f },
        { "too little force", 0, 2, 0.001f, false, 0.0f, 0.05f },
        { "reversed", 0, -3, 100, false, -3.05f, -2.95f },
        { "brakes a faster hinge", 5, 2, 100, false, 1.95f, 2.05f },
        { "free spin leaves a faster hinge", 5, 2, 100, true, 4.95f, 5.05f },
        { "free spin still drives a slower one", 0, 2, 100, true, 1.95f, 2.05f },
    };
    float x = 0;
    for (const MotorCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        NxActor* box = Box(x, 0, 0);
        x += 3;
        box->setAngularVelocity(NxVec3(0, 0, c.startSpeed));
        NxRevoluteJointDesc d;
        ToWorld(d, box, NxVec3(0, 0, 1), NxVec3(1, 0, 0));
        d.motor.velTarget = c.target;
        d.motor.maxForce = c.maxForce;
        d.motor.freeSpin = c.freeSpin;
        d.flags = NX_RJF_MOTOR_ENABLED;
        NxRevoluteJoint* j = scene->createJoint(d)->isRevoluteJoint();
        Step(50);
        EXPECT_GE(j->getVelocity(), c.low);
        EXPECT_LE(j->getVelocity(), c.high);
        // The hinge axis is world z and its other side is the fixed world, so the joint's speed
        // must equal the body's own spin about z.
        EXPECT_NEAR(box->getAngularVelocity().z, j->getVelocity(), 1e-4f);
        scene->releaseJoint(*j);
    }
}

TEST_F(PhysicsJointTest, AHingeSpringSettlesAtItsTarget)
{
    NxActor* box = Box(0, 0, 0);
    NxRevoluteJointDesc d;
    ToWorld(d, box, NxVec3(0, 0, 1), NxVec3(1, 0, 0));
    d.spring.spring = 10;
    d.spring.damper = 1;
    d.spring.targetValue = 0.5f;
    d.flags = NX_RJF_SPRING_ENABLED;
    NxRevoluteJoint* j = scene->createJoint(d)->isRevoluteJoint();
    // Six seconds for the oscillation to die out; checking the speed as well as the angle tells a
    // settled hinge from one that is just swinging through the target.
    Step(300);
    EXPECT_NEAR(0.5f, j->getAngle(), 0.01f);
    EXPECT_NEAR(0.0f, j->getVelocity(), 0.01f);
    // The axis is the only way it turns.
    const NxQuat q = box->getGlobalOrientationQuat();
    EXPECT_NEAR(0.0f, q.x, 1e-3f);
    EXPECT_NEAR(0.0f, q.y, 1e-3f);
}

// One axis set to one motion, with the rest locked.
struct AxisCase
{
    const char* name;
    int axis;  // 0-2 linear x, y, z; 3 twist; 4, 5 the swings
    uint32_t motion;
    // Travel along the tested axis after half a second at speed 1: metres for axes 0-2, radians
    // for 3-5. Free gives 1 * 0.5 = 0.5, limited stops at 0.2, locked gives 0.
    float expected;
};

TEST_F(PhysicsJointTest, EachOfTheSixAxesMovesOnlyAsItsMotionAllows)
{
    const AxisCase cases[] = {
        { "x locked", 0, NX_D6JOINT_MOTION_LOCKED, 0.0f },  { "x limited", 0, NX_D6JOINT_MOTION_LIMITED, 0.2f },
        { "x free", 0, NX_D6JOINT_MOTION_FREE, 0.5f },      { "y limited", 1, NX_D6JOINT_MOTION_LIMITED, 0.2f },
        { "z free", 2, NX_D6JOINT_MOTION_FREE, 0.5f },      { "z locked", 2, NX_D6JOINT_MOTION_LOCKED, 0.0f },
        { "twist locked", 3, NX_D6JOINT_MOTION_LOCKED, 0 }, { "twist limited", 3, NX_D6JOINT_MOTION_LIMITED, 0.2f },
        { "twist free", 3, NX_D6JOINT_MOTION_FREE, 0.5f },  { "swing 1 limited", 4, NX_D6JOINT_MOTION_LIMITED, 0.2f },
        { "swing 1 free", 4, NX_D6JOINT_MOTION_FREE, 0.5f }, { "swing 2 locked", 5, NX_D6JOINT_MOTION_LOCKED, 0.0f },
        { "swing 2 limited", 5, NX_D6JOINT_MOTION_LIMITED, 0.2f },
    };
    float place = 0;
    for (const AxisCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        NxActor* box = Box(place, 0, 0);
        place += 3;
        NxD6JointDesc d;
        ToWorld(d, box, NxVec3(1, 0, 0), NxVec3(0, 1, 0));
        // Ordered like the axis numbers in the table, so an index can pick the motion to change.
        // With the joint axis on x and the normal on y, twist turns about world x, swing 1 about y
        // and swing 2 about z.
        uint32_t* motions[6] = { &d.xMotion, &d.yMotion, &d.zMotion, &d.twistMotion, &d.swing1Motion, &d.swing2Motion };
        for (uint32_t* m : motions)
            *m = NX_D6JOINT_MOTION_LOCKED;
        *motions[c.axis] = c.motion;
        // All limits are filled in for every case; they bear only on an axis whose motion is
        // limited.
        d.linearLimit.value = 0.2f;
        d.twistLimit.low.value = -0.2f;
        d.twistLimit.high.value = 0.2f;
        d.swing1Limit.value = 0.2f;
        d.swing2Limit.value = 0.2f;
        NxJoint* j = scene->createJoint(d);
        ASSERT_NE(nullptr, j);
        // A push along (or about) the axis under test and a smaller one across all.
        NxVec3 push(0.2f, 0.2f, 0.2f);
        (&push.x)[c.axis % 3] = 1.0f;
        // Axes 3-5 wrap round to x, y, z by the remainder, and here they become spins instead of
        // speeds. The side components of 0.2 would carry an unlocked axis 0.1 in half a second,
        // five times the tolerance used for the other axes below.
        if (c.axis < 3)
            box->setLinearVelocity(push);
        else
            box->setAngularVelocity(push);
        Step(25);
        const NxVec3 p = box->getGlobalPosition();
        const NxVec3 r = RotationVector(box->getGlobalOrientationQuat());
        // In the same order as the motions. place was already moved on by 3 for the next box, so
        // place - 3 is where this one started.
        const float moved[6] = { p.x - (place - 3), p.y, p.z, r.x, r.y, r.z };
        EXPECT_NEAR(c.expected, moved[c.axis], 0.03f);
        for (int other = 0; other < 6; ++other)
            if (other != c.axis)
            {
                EXPECT_NEAR(0.0f, moved[other], 0.02f) << "axis " << other;
            }
        scene->releaseJoint(*j);
        scene->releaseActor(*box);
    }
}

// The limits are the half axes of one ellipse, not two separate stops. A diagonal swing with
// separate stops could reach 0.6 and 0.3 together, for which the sum checked below is 2 instead of
// 1.
TEST_F(PhysicsJointTest, TheTwoSwingLimitsMakeAnEllipticalCone)
{
    const float a = 0.6f, b = 0.3f;
    const float directions[][2] = { { 1, 0 }, { 0, 1 }, { 0.7071f, 0.7071f }, { -0.8f, 0.6f } };
    float place = 0;
    for (const auto& dir : directions)
    {
        SCOPED_TRACE(dir[0]);
        NxActor* box = Box(place, 0, 0);
        place += 3;
        NxD6JointDesc d;
        ToWorld(d, box, NxVec3(1, 0, 0), NxVec3(0, 1, 0));
        d.xMotion = d.yMotion = d.zMotion = NX_D6JOINT_MOTION_LOCKED;
        d.twistMotion = NX_D6JOINT_MOTION_LOCKED;
        d.swing1Motion = d.swing2Motion = NX_D6JOINT_MOTION_LIMITED;
        d.swing1Limit.value = a;
        d.swing2Limit.value = b;
        ASSERT_NE(nullptr, scene->createJoint(d));
        // Two radians per second for 0.8 s would turn the box 1.6 rad, beyond either limit, so
        // every direction ends against the cone.
        box->setAngularVelocity(NxVec3(0, 2 * dir[0], 2 * dir[1]));
        Step(40);
        const NxVec3 r = RotationVector(box->getGlobalOrientationQuat());
        // On the ellipse's edge, whatever the direction.
        EXPECT_NEAR(1.0f, (r.y / a) * (r.y / a) + (r.z / b) * (r.z / b), 0.12f);
        // The locked twist is the library's first angle, not quite the twist
        // of a swing-twist split: a little shows across a diagonal swing.
        EXPECT_NEAR(0.0f, r.x, 0.05f);
    }
}

// With a spring the limit is a soft wall. The box arrives with 0.5 * 1 * 2^2 = 2 J, which a spring
// of 20 takes up in about 0.45 m; it would turn back near 0.65 without damping, and somewhat
// sooner with it.
TEST_F(PhysicsJointTest, ASoftLimitGivesWayAndPullsBack)
{
    NxActor* box = Box(0, 0, 0);
    NxD6JointDesc d;
    ToWorld(d, box, NxVec3(1, 0, 0), NxVec3(0, 1, 0));
    d.yMotion = d.zMotion = NX_D6JOINT_MOTION_LOCKED;
    d.xMotion = NX_D6JOINT_MOTION_LIMITED;
    d.twistMotion = d.swing1Motion = d.swing2Motion = NX_D6JOINT_MOTION_LOCKED;
    d.linearLimit.value = 0.2f;
    d.linearLimit.spring = 20;
    d.linearLimit.damping = 2;
    scene->createJoint(d);
    box->setLinearVelocity(NxVec3(2, 0, 0));
    float farthest = 0;
    for (int i = 0; i < 200; ++i)
    {
        Step();
        // Tracked over all steps, since the box has long turned back by the end of the four
        // seconds.
        farthest = std::max(farthest, box->getGlobalPosition().x);
    }
    EXPECT_GT(farthest, 0.35f) << "a hard limit would have stopped it at 0.2";
    EXPECT_LT(farthest, 1.0f);
    // Sent back, it stays between its soft ends.
    EXPECT_LT(std::fabs(box->getGlobalPosition().x), 0.3f);
}

// Settings for the drive along x, pulling towards x = 1, with the band for the final position
// relative to the start.
struct DriveCase
{
    const char* name;
    uint32_t type;
    float spring, damping, forceLimit;
    float low, high;  // where x ends after two seconds
};

TEST_F(PhysicsJointTest, LinearDrivesReachTheirTargetsWithinTheirForceLimits)
{
    // The first row has no damping, so the box swings about 1 between 0 and 2 and its band covers
    // that whole range. In the capped row the spring asks for far more than 0.2 N all the way, so
    // the cap sets the motion: 0.5 * 0.2 * 2^2 = 0.4 m.
    const DriveCase cases[] = {
        { "position", NX_D6JOINT_DRIVE_POSITION, 50, 0, NX_MAX_REAL, 0.0f, 2.0f },
        { "position and velocity", 3, 50, 10, NX_MAX_REAL, 0.97f, 1.03f },
        // Velocity 0.25 for two seconds.
        { "velocity", NX_D6JOINT_DRIVE_VELOCITY, 0, 20, NX_MAX_REAL, 0.45f, 0.52f },
        // At most 0.2 N on a kilogram for two seconds: 0.4 m.
        { "capped", 3, 50, 10, 0.2f, 0.3f, 0.41f },
        { "type 0 drives nothing", 0, 50, 10, NX_MAX_REAL, -0.01f, 0.01f },
    };
    float place = 0;
    for (const DriveCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        NxActor* box = Box(place, 0, 0);
        place += 5;
        NxD6JointDesc d;
        ToWorld(d, box, NxVec3(1, 0, 0), NxVec3(0, 1, 0));
        d.xDrive.driveType = c.type;
        d.xDrive.spring = c.spring;
        d.xDrive.damping = c.damping;
        d.xDrive.forceLimit = c.forceLimit;
        NxD6Joint* j = scene->createJoint(d)->isD6Joint();
        j->setDrivePosition(NxVec3(1, 0, 0));
        // A target speed is given just to the pure velocity drive. In the combined type the target
        // of 0 turns the damping into a brake, which lets the box settle at x = 1.
        j->setDriveLinearVelocity(NxVec3(c.type == NX_D6JOINT_DRIVE_VELOCITY ? 0.25f : 0.0f, 0, 0));
        Step(100);
        const float x = box->getGlobalPosition().x - (place - 5);
        EXPECT_GE(x, c.low);
        EXPECT_LE(x, c.high);
    }
}

// The angular motions keep their defaults here because a slerp drive is refused when one of them
// is locked.
TEST_F(PhysicsJointTest, TheSlerpDriveTurnsTheBodyToTheTargetOrientation)
{
    NxActor* box = Box(0, 0, 0);
    NxD6JointDesc d;
    ToWorld(d, box, NxVec3(1, 0, 0), NxVec3(0, 1, 0));
    d.xMotion = d.yMotion = d.zMotion = NX_D6JOINT_MOTION_LOCKED;
    d.flags = NX_D6JOINT_SLERP_DRIVE;
    d.slerpDrive.driveType = 3;
    d.slerpDrive.spring = 20;
    d.slerpDrive.damping = 5;
    NxD6Joint* j = scene->createJoint(d)->isD6Joint();
    // sin and cos of 45 degrees are equal, so (0, h, 0, h) is a quarter turn about y.
    const float h = std::sin(kPi / 4);
    j->setDriveOrientation(NxQuat(0, h, 0, h));
    Step(200);
    const NxQuat q = box->getGlobalOrientationQuat();
    // The dot product of the two quaternions, 1 when they agree. The absolute value accepts -q,
    // which is the same orientation; 0.999 allows about 5 degrees of error.
    EXPECT_GT(std::fabs(q.y * h + q.w * h), 0.999f);

    // The same drive without the slerp flag uses the twist and swing drives: none here.
    scene->releaseJoint(*j);
    NxActor* other = Box(5, 0, 0);
    ToWorld(d, other, NxVec3(1, 0, 0), NxVec3(0, 1, 0));
    d.flags = 0;
    scene->createJoint(d)->isD6Joint()->setDriveOrientation(NxQuat(0, h, 0, h));
    Step(50);
    EXPECT_NEAR(1.0f, other->getGlobalOrientationQuat().w, 1e-4f);
}

// Each mode gets a single step to repair the same large error, so what is measured is projection
// and not the solver's gradual correction.
TEST_F(PhysicsJointTest, ProjectionPullsAnOverloadedJointBack)
{
    const uint32_t modes[] = { NX_JPM_NONE, NX_JPM_POINT_MINDIST, NX_JPM_LINEAR_MINDIST };
    float place = 0;
    for (uint32_t mode : modes)
    {
        SCOPED_TRACE(mode);
        NxActor* box = Box(place, 0, 0);
        NxD6JointDesc d;
        ToWorld(d, box, NxVec3(1, 0, 0), NxVec3(0, 1, 0));
        d.xMotion = d.yMotion = d.zMotion = NX_D6JOINT_MOTION_LOCKED;
        d.twistMotion = d.swing1Motion = d.swing2Motion = NX_D6JOINT_MOTION_LOCKED;
        d.projectionMode = mode;
        d.projectionDistance = 0.05f;
        d.projectionAngle = 0.05f;
        scene->createJoint(d);
        // Thrown one metre off and turned half a radian in one go.
        box->setGlobalPosition(NxVec3(place, 1, 0));
        // 0.25 is the half angle, so this is a turn of 0.5 rad about y, ten times the projection
        // angle.
        box->setGlobalOrientationQuat(NxQuat(0, std::sin(0.25f), 0, std::cos(0.25f)));
        Step();
        const float off = box->getGlobalPosition().y;
        const float turned = RotationVector(box->getGlobalOrientationQuat()).y;
        // Both projecting modes must bring the anchor back to within the projection distance of
        // 0.05, plus a small margin.
        if (mode == NX_JPM_NONE)
            EXPECT_GT(off, 0.5f);
        else
            EXPECT_LT(off, 0.06f);
        // Only the point mode repairs the angle too. The linear mode must leave most of the 0.5
        // rad, as having no projection does.
        if (mode == NX_JPM_POINT_MINDIST)
            EXPECT_LT(turned, 0.06f);
        else
            EXPECT_GT(turned, 0.3f);
        place += 5;
    }
}

// The upper anchor is a world point at height 5, so a limit of 2 holds the box at 3, and the
// spring's 0.1 m of stretch lowers that to 2.9. With no flags the distances are ignored and four
// seconds of free fall take it about 78 m down.
TEST_F(PhysicsJointTest, DistanceJointsHoldTheirBoundsHardOrOnASpring)
{
    scene->setGravity(NxVec3(0, -9.81f, 0));
    struct Case
    {
        const char* name;
        uint32_t flags;
        float low, high;
    } cases[] = {
        { "maximum", NX_DJF_MAX_DISTANCE_ENABLED, 2.97f, 3.02f },
        // 9.81 N on a 100 N/m spring stretches it about 0.1 m.
        { "maximum on a spring", NX_DJF_MAX_DISTANCE_ENABLED | NX_DJF_SPRING_ENABLED, 2.85f, 2.95f },
        { "no bounds", 0, -100.0f, 0.0f },
    };
    float place = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NxActor* box = Box(place, 4, 0);
        NxDistanceJointDesc d;
        d.actor[0] = box;
        d.localAnchor[1] = NxVec3(place, 5, 0);
        d.maxDistance = 2;
        d.minDistance = 0;
        d.spring.spring = 100;
        d.spring.damper = 5;
        d.flags = c.flags;
        ASSERT_NE(nullptr, scene->createJoint(d));
        Step(200);
        EXPECT_GE(box->getGlobalPosition().y, c.low);
        EXPECT_LE(box->getGlobalPosition().y, c.high);
        place += 5;
    }
    // A minimum keeps a box thrown at its anchor away.
    scene->setGravity(NxVec3(0, 0, 0));
    NxActor* box = Box(20, 0.5f, 0);
    NxDistanceJointDesc d;
    d.actor[0] = box;
    d.localAnchor[1] = NxVec3(20, 0, 0);
    d.minDistance = 0.4f;
    d.maxDistance = 10;
    d.flags = NX_DJF_MIN_DISTANCE_ENABLED;
    scene->createJoint(d);
    box->setLinearVelocity(NxVec3(0, -1, 0));
    // In one second the box would pass its anchor and reach -0.5; staying above 0.38 shows that
    // the minimum of 0.4 turned it back.
    Step(50);
    EXPECT_GT(box->getGlobalPosition().y, 0.38f);
}

// Each case spoils a copy of one good description, then tries it both for a new joint and on a
// joint that already works.
TEST_F(PhysicsJointTest, InvalidDescriptionsAreRefusedByCreateAndLoadKeepsTheOldSettings)
{
    NxActor* a = Box(0, 0, 0);
    NxActor* b = Box(2, 0, 0);
    NxActor* wall = StaticBox(5, 0, 0);
    NxSceneDesc otherDesc;
    // Exists only to supply an actor that belongs to a different scene.
    NxScene* other = sdk->createScene(otherDesc);
    NxBoxShapeDesc shape;
    shape.dimensions = NxVec3(0.5f, 0.5f, 0.5f);
    NxBodyDesc body;
    body.mass = 1;
    body.massSpaceInertia = NxVec3(1, 1, 1);
    NxActorDesc foreignDesc;
    foreignDesc.shapes.push_back(&shape);
    foreignDesc.body = &body;
    NxActor* foreign = other->createActor(foreignDesc);

    // spoil changes a fresh copy, so the cases do not add up. Where a value matters only for a
    // limited motion, the case sets that motion as well. A swing of 2.0 is below pi but above pi/2
    // = 1.57, so that row fails because of its free partner, not because of the general bound.
    struct Case
    {
        const char* name;
        std::function<void(NxD6JointDesc&)> spoil;
    } cases[] = {
        { "no actor", [&](NxD6JointDesc& d) { d.actor[0] = d.actor[1] = nullptr; } },
        { "one actor twice", [&](NxD6JointDesc& d) { d.actor[1] = d.actor[0]; } },
        { "only static actors", [&](NxD6JointDesc& d) { d.actor[0] = wall, d.actor[1] = nullptr; } },
        { "actors of two scenes", [&](NxD6JointDesc& d) { d.actor[1] = foreign; } },
        { "a motion outside its values", [](NxD6JointDesc& d) { d.xMotion = 3; } },
        { "a drive type outside its bits", [](NxD6JointDesc& d) { d.xDrive.driveType = 4; } },
        { "a projection mode outside its values", [](NxD6JointDesc& d) { d.projectionMode = 3; } },
        { "a NaN anchor", [](NxD6JointDesc& d) { d.localAnchor[0].y = kNaN; } },
        { "a zero axis", [](NxD6JointDesc& d) { d.localAxis[1] = NxVec3(0, 0, 0); } },
        { "a negative spring", [](NxD6JointDesc& d) { d.slerpDrive.spring = -1; } },
        { "a negative damper", [](NxD6JointDesc& d) { d.twistLimit.low.damping = -1; } },
        { "a negative force limit", [](NxD6JointDesc& d) { d.yDrive.forceLimit = -1; } },
        { "restitution above 1", [](NxD6JointDesc& d) { d.swing1Limit.restitution = 1.5f; } },
        { "a NaN break force", [](NxD6JointDesc& d) { d.maxForce = kNaN; } },
        { "a zero break torque", [](NxD6JointDesc& d) { d.maxTorque = 0; } },
        { "slerp with a locked angular motion",
          [](NxD6JointDesc& d) { d.flags = NX_D6JOINT_SLERP_DRIVE, d.twistMotion = NX_D6JOINT_MOTION_LOCKED; } },
        { "a limited swing beyond pi",
          [](NxD6JointDesc& d) { d.swing1Motion = NX_D6JOINT_MOTION_LIMITED, d.swing1Limit.value = 3.5f; } },
        { "a limited swing beyond pi/2 beside a free one",
          [](NxD6JointDesc& d) { d.swing2Motion = NX_D6JOINT_MOTION_LIMITED, d.swing2Limit.value = 2.0f; } },
        { "a twist reversed",
          [](NxD6JointDesc& d) {
              d.twistMotion = NX_D6JOINT_MOTION_LIMITED, d.twistLimit.low.value = 1, d.twistLimit.high.value = -1;
          } },
        { "a twist below -pi",
          [](NxD6JointDesc& d) { d.twistMotion = NX_D6JOINT_MOTION_LIMITED, d.twistLimit.low.value = -4; } },
    };
    // Its actors and the locked x motion are what every refused load below must leave in place.
    NxD6JointDesc good;
    good.actor[0] = a;
    good.actor[1] = b;
    good.xMotion = NX_D6JOINT_MOTION_LOCKED;
    good.linearLimit.value = 0.5f;
    NxD6Joint* joint = scene->createJoint(good)->isD6Joint();
    ASSERT_NE(nullptr, joint);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NxD6JointDesc bad = good;
        c.spoil(bad);
        // Taken before both attempts: creating has to report an error, and loading has to bring
        // the total to at least two.
        const size_t before = errors.messages.size();
        EXPECT_EQ(nullptr, scene->createJoint(bad));
        EXPECT_GT(errors.messages.size(), before);
        joint->loadFromDesc(bad);
        EXPECT_GT(errors.messages.size(), before + 1);
        NxD6JointDesc kept;
        joint->saveToDesc(kept);
        EXPECT_EQ(a, kept.actor[0]);
        EXPECT_EQ(b, kept.actor[1]);
        EXPECT_EQ(uint32_t(NX_D6JOINT_MOTION_LOCKED), kept.xMotion);
        EXPECT_EQ(NX_JS_SIMULATING, joint->getState());
    }
    EXPECT_EQ(1u, scene->getNbJoints());
    other->releaseActor(*foreign);
    // Teardown releases only the fixture's own scene, so the second one has to be released here.
    sdk->releaseScene(*other);
}

// The values can be written exactly as floats, so the comparisons are exact, and neighbouring
// fields mostly differ so that a mix-up shows.
TEST_F(PhysicsJointTest, DescriptorsRoundTripThroughTheirJoints)
{
    NxActor* a = Box(0, 0, 0);
    NxActor* b = Box(2, 0, 0);
    NxRevoluteJointDesc r;
    r.actor[0] = a;
    r.actor[1] = b;
    r.localAnchor[0] = NxVec3(1, 0, 0);
    r.localAnchor[1] = NxVec3(-1, 0, 0);
    // The order is value, restitution, hardness, as the checks after saving confirm.
    r.limit.low = { -0.5f, 0.25f, 0.75f };
    r.limit.high = { 0.5f, 0.5f, 0.0f };
    r.motor = { 1.5f, 3, true };
    r.spring = { 4, 5, 0.25f };
    r.flags = 7;
    r.projectionMode = NX_JPM_POINT_MINDIST;
    r.maxForce = 100;
    r.maxTorque = 200;
    NxRevoluteJoint* rj = scene->createJoint(r)->isRevoluteJoint();
    NxRevoluteJointDesc rb;
    rj->saveToDesc(rb);
    EXPECT_EQ(0.75f, rb.limit.low.hardness);
    EXPECT_EQ(0.25f, rb.limit.low.restitution);
    EXPECT_EQ(1.5f, rb.motor.velTarget);
    EXPECT_TRUE(rb.motor.freeSpin);
    EXPECT_EQ(0.25f, rb.spring.targetValue);
    EXPECT_EQ(7u, rb.flags);
    EXPECT_EQ(100.0f, rb.maxForce);
    EXPECT_EQ(-1.0f, rb.localAnchor[1].x);
    // Asking for the wrong type gives null, so the typed accessors double as type tests.
    EXPECT_EQ(nullptr, rj->isD6Joint());
    rj->setFlags(NX_RJF_MOTOR_ENABLED);
    EXPECT_EQ(uint32_t(NX_RJF_MOTOR_ENABLED), rj->getFlags());
    NxMotorDesc motor;
    EXPECT_TRUE(rj->getMotor(motor));
    NxJointLimitPairDesc limits;
    // False says that the limit flag is now off, but the stored limits are still written out:
    // changing flags does not erase the settings.
    EXPECT_FALSE(rj->getLimits(limits));
    EXPECT_EQ(-0.5f, limits.low.value);

    NxD6JointDesc d;
    d.actor[0] = a;
    d.twistMotion = NX_D6JOINT_MOTION_LIMITED;
    // The joint with six axes has soft limits, so the third value here is the spring, unlike the
    // hardness in the hinge's limit.
    d.twistLimit.low = { -0.25f, 0.5f, 3, 4 };
    d.slerpDrive = { 3, 1, 2, 9 };
    d.driveOrientation = NxQuat(0, 0, 1, 0);
    d.gearRatio = 2;
    NxD6Joint* dj = scene->createJoint(d)->isD6Joint();
    dj->setDriveAngularVelocity(NxVec3(1, 2, 3));
    NxD6JointDesc db;
    dj->saveToDesc(db);
    EXPECT_EQ(3.0f, db.twistLimit.low.spring);
    EXPECT_EQ(9.0f, db.slerpDrive.forceLimit);
    EXPECT_EQ(1.0f, db.driveOrientation.z);
    // Set through the joint after its creation, so saving has to report the current targets and
    // not the description it was made from.
    EXPECT_EQ(3.0f, db.driveAngularVelocity.z);
    EXPECT_EQ(2.0f, db.gearRatio);
    // A null second actor stands for the world and has to come back as null.
    EXPECT_EQ(nullptr, db.actor[1]);

    NxDistanceJointDesc s;
    s.actor[0] = a;
    s.actor[1] = b;
    s.minDistance = 0.5f;
    s.maxDistance = 1.5f;
    s.spring.spring = 3;
    s.flags = 5;
    NxDistanceJoint* sj = scene->createJoint(s)->isDistanceJoint();
    NxDistanceJointDesc sb;
    sj->saveToDesc(sb);
    EXPECT_EQ(0.5f, sb.minDistance);
    EXPECT_EQ(1.5f, sb.maxDistance);
    EXPECT_EQ(5u, sb.flags);
    EXPECT_EQ(3u, scene->getNbJoints());
}

// Loads are 20 N or 20 N m against limits of 10 and 30, and the crossed cases show that each limit
// watches its own kind of load.
TEST_F(PhysicsJointTest, BreaksByForceAndByTorqueHappenInTheStepTheyArePassed)
{
    struct Case
    {
        const char* name;
        float maxForce, maxTorque;
        NxVec3 force, torque;
        bool breaks;
    } cases[] = {
        { "force over its limit", 10, NX_MAX_REAL, NxVec3(0, 20, 0), NxVec3(0, 0, 0), true },
        { "force under its limit", 30, NX_MAX_REAL, NxVec3(0, 20, 0), NxVec3(0, 0, 0), false },
        { "torque over its limit", NX_MAX_REAL, 10, NxVec3(0, 0, 0), NxVec3(0, 0, 20), true },
        { "torque under its limit", NX_MAX_REAL, 30, NxVec3(0, 0, 0), NxVec3(0, 0, 20), false },
        // A force through the anchor turns nothing about it.
        { "force against a torque limit", NX_MAX_REAL, 10, NxVec3(0, 20, 0), NxVec3(0, 0, 0), false },
        { "torque against a force limit", 10, NX_MAX_REAL, NxVec3(0, 0, 0), NxVec3(0, 0, 20), false },
    };
    float place = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        breaks.breaks.clear();
        NxActor* box = Box(place, 0, 0);
        place += 3;
        NxD6JointDesc d;
        ToWorld(d, box, NxVec3(1, 0, 0), NxVec3(0, 1, 0));
        d.xMotion = d.yMotion = d.zMotion = NX_D6JOINT_MOTION_LOCKED;
        d.twistMotion = d.swing1Motion = d.swing2Motion = NX_D6JOINT_MOTION_LOCKED;
        NxJoint* j = scene->createJoint(d);
        j->setBreakable(c.maxForce, c.maxTorque);
        // Five steps without load show that the joint does not break from merely holding the body
        // at rest.
        Step(5);
        ASSERT_TRUE(breaks.breaks.empty());
        const uint32_t joints = scene->getNbJoints();
        // Step raises the counter before simulating, so the first loaded step has the current
        // number plus one.
        const int loadStep = breaks.step + 1;
        for (int i = 0; i < 5; ++i)
        {
            // A force lasts for one step and has to be applied again before each.
            box->addForce(c.force, NX_FORCE, true);
            box->addTorque(c.torque, NX_FORCE, true);
            Step();
        }
        if (c.breaks)
        {
            ASSERT_EQ(1u, breaks.breaks.size());
            EXPECT_EQ(loadStep, breaks.breaks[0].step);
            EXPECT_EQ(j, breaks.breaks[0].joint);
            // The callback gets an impulse, not a force: 20 * 0.02 = 0.4, with a tenth of that as
            // tolerance.
            EXPECT_NEAR(20 * kStep, breaks.breaks[0].impulse, 2 * kStep);
            EXPECT_EQ(joints - 1, scene->getNbJoints());
            // The body is free.
            EXPECT_GT(std::fabs(box->getGlobalPosition().y) + std::fabs(box->getAngularVelocity().z), 0.01f);
        }
        else
        {
            EXPECT_TRUE(breaks.breaks.empty());
            EXPECT_EQ(joints, scene->getNbJoints());
            EXPECT_NEAR(0.0f, box->getGlobalPosition().y, 0.01f);
            // Only an unbroken joint is released here; a broken one was already released by the
            // scene because the callback returned true.
            scene->releaseJoint(*j);
        }
    }
    // A break the notify does not accept leaves a broken joint that acts no more.
    breaks.release = false;
    NxActor* box = Box(place, 0, 0);
    NxD6JointDesc d;
    ToWorld(d, box, NxVec3(1, 0, 0), NxVec3(0, 1, 0));
    d.xMotion = d.yMotion = d.zMotion = NX_D6JOINT_MOTION_LOCKED;
    d.maxForce = 1;
    NxJoint* j = scene->createJoint(d);
    box->addForce(NxVec3(0, 10, 0), NX_FORCE, true);
    Step();
    EXPECT_EQ(NX_JS_BROKEN, j->getState());
    // Every joint of the cases above is gone by now, so the one left is this broken joint.
    EXPECT_EQ(1u, scene->getNbJoints());
    box->addForce(NxVec3(0, 10, 0), NX_FORCE, true);
    Step(10);
    // The last push of 10 N for 0.02 s alone gives 0.2 m/s, which over ten steps makes 0.04 m; a
    // joint that still held would have kept the box near 0.
    EXPECT_GT(box->getGlobalPosition().y, 0.01f);
    scene->releaseJoint(*j);
}

TEST_F(PhysicsJointTest, ReleasingAnActorUnbindsItsJointsWhichLiveUntilReleased)
{
    NxActor* a = Box(0, 0, 0);
    NxActor* b = Box(2, 0, 0);
    NxRevoluteJointDesc r;
    r.actor[0] = a;
    r.actor[1] = b;
    NxJoint* hinge = scene->createJoint(r);
    NxDistanceJointDesc s;
    s.actor[0] = a;
    NxJoint* rope = scene->createJoint(s);
    EXPECT_EQ(2u, scene->getNbJoints());
    scene->releaseActor(*b);
    EXPECT_EQ(NX_JS_UNBOUND, hinge->getState());
    EXPECT_EQ(NX_JS_SIMULATING, rope->getState());
    NxActor* first = nullptr;
    // Deliberately not null, so the check below proves that getActors writes null for the released
    // actor instead of leaving the argument untouched. It must never be dereferenced.
    NxActor* second = reinterpret_cast<NxActor*>(1);
    hinge->getActors(&first, &second);
    EXPECT_EQ(a, first);
    EXPECT_EQ(nullptr, second);
    // An unbound hinge has no angle to measure and answers 0.
    EXPECT_EQ(0.0f, hinge->isRevoluteJoint()->getAngle());
    // Stepping a scene that contains an unbound joint must neither fail nor remove it.
    Step(3);
    EXPECT_EQ(2u, scene->getNbJoints());
    // Loading a description with live actors binds it again.
    NxActor* c = Box(4, 0, 0);
    // r still names a as its first actor, so replacing the released b is enough to make the
    // description valid again.
    r.actor[1] = c;
    hinge->isRevoluteJoint()->loadFromDesc(r);
    EXPECT_EQ(NX_JS_SIMULATING, hinge->getState());
    scene->releaseActor(*a);
    // The rope ran from a to the world; losing its single actor unbinds it as well.
    EXPECT_EQ(NX_JS_UNBOUND, rope->getState());
    scene->releaseJoint(*hinge);
    scene->releaseJoint(*rope);
    EXPECT_EQ(0u, scene->getNbJoints());
}

TEST_F(PhysicsJointTest, BreakValuesMustBeAboveZero)
{
    NxActor* a = Box(0, 0, 0);
    NxRevoluteJointDesc r;
    r.actor[0] = a;
    NxJoint* j = scene->createJoint(r);
    float force = 0, torque = 0;
    j->getBreakable(force, torque);
    EXPECT_EQ(NX_MAX_REAL, force);
    EXPECT_EQ(NX_MAX_REAL, torque);
    // Each pair has one acceptable value, so a single bad one must be enough for a refusal, with
    // exactly one error per call.
    const float bad[][2] = { { 0, 1 }, { 1, -1 }, { kNaN, 1 }, { 1, kNaN } };
    for (const auto& b : bad)
    {
        const size_t before = errors.messages.size();
        j->setBreakable(b[0], b[1]);
        EXPECT_EQ(before + 1, errors.messages.size());
    }
    j->setBreakable(5, 6);
    j->getBreakable(force, torque);
    EXPECT_EQ(5.0f, force);
    EXPECT_EQ(6.0f, torque);
}
}
