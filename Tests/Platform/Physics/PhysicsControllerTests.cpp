// The kit's capsule controllers on their own: flags, steps, slopes,
// sliding, the skin, masks, hits, collision switches and precision.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Platform/Physics/PhysicsControllers.h"
#include "Platform/Physics/PhysicsKit.h"

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
const float kSkin = 0.05f;
const float kRadius = 0.5f;
// The cylinder; the capsule is 2 high, its centre 1 above its feet.
const float kHeight = 1.0f;

// Keeps a copy of each shape hit in the order reported, so a test can look at them after the move
// has returned. Hits on other controllers are not recorded.
struct HitLog : NxUserControllerHitReport
{
    std::vector<NxControllerShapeHit> hits;
    NxControllerAction onShapeHit(const NxControllerShapeHit& hit) override
    {
        hits.push_back(hit);
        return NX_ACTION_NONE;
    }
    NxControllerAction onControllerHit(const NxControllersHit&) override { return NX_ACTION_NONE; }
};

// A pose with only the translation set; the rotation stays as NxMat34 constructs it, and StaticBox
// overwrites it when it is given one.
NxMat34 At(float x, float y, float z)
{
    NxMat34 m;
    m.t = NxVec3(x, y, z);
    return m;
}

// Each test gets its own SDK, scene, controller manager and floor, so shapes and capsules a test
// does not release cannot reach the next one.
class PhysicsControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, nullptr, nullptr, NxPhysicsSDKDesc(), nullptr);
        ASSERT_NE(nullptr, sdk);
        NxSceneDesc desc;
        desc.gravity = NxVec3(0, -9.81f, 0);
        scene = sdk->createScene(desc);
        manager = NxCreateControllerManager(nullptr);
        // A floor whose top is y = 0.
        floor = StaticBox(NxVec3(0, -0.5f, 0), NxVec3(50, 0.5f, 50));
    }
    // The reverse of the set-up order: controllers have actors in the scene, so the manager goes
    // before the scene, and the scene before the SDK that made it.
    void TearDown() override
    {
        NxReleaseControllerManager(manager);
        sdk->releaseScene(*scene);
        sdk->release();
    }

    // The description has no body, which makes the actor static. The second argument is half the
    // size: centre x = 3.5 with half 0.5 puts the near face at x = 3.
    NxActor* StaticBox(const NxVec3& centre, const NxVec3& half, NxCollisionGroup group = 0, bool trigger = false,
                       const NxMat33* rotation = nullptr)
    {
        NxBoxShapeDesc box;
        box.dimensions = half;
        box.group = group;
        if (trigger)
            box.shapeFlags = NX_TRIGGER_ENABLE;
        NxActorDesc actor;
        // The description holds only a pointer to the local box, so the box must live until
        // createActor returns.
        actor.shapes.push_back(&box);
        actor.globalPose = At(centre.x, centre.y, centre.z);
        if (rotation != nullptr)
            actor.globalPose.M = *rotation;
        return scene->createActor(actor);
    }

    // A ramp rising along +x at the angle (degrees), its foot at x = foot.
    NxActor* Ramp(float degrees, float foot)
    {
        const float a = degrees / 180.0f * 3.1415927f;
        // Only the four entries that turn x and y are set; the z row and column keep the values
        // NxMat33 constructs.
        NxMat33 r;
        r.m[0][0] = std::cos(a);
        r.m[0][1] = -std::sin(a);
        r.m[1][0] = std::sin(a);
        r.m[1][1] = std::cos(a);
        // A 10 long, 1 thick plank turned about z, its top surface through (foot, 0).
        const float half = 5.0f;
        // From the foot, go half the length up the slope along (cos a, sin a), then half the
        // thickness down against the normal (-sin a, cos a). For 30 degrees and foot 2 that is x =
        // 2 + 4.33 + 0.25 = 6.58 and y = 2.5 - 0.43 = 2.07.
        const NxVec3 centre(foot + half * std::cos(a) + 0.5f * std::sin(a), half * std::sin(a) - 0.5f * std::cos(a), 0);
        return StaticBox(centre, NxVec3(half, 0.5f, 3), 0, false, &r);
    }

    // The position is the capsule's centre, not its feet. The manager keeps the controller, so a
    // test releases it only when it would be in the way of a later case.
    NxController* Capsule(float x, float y, float z, HitLog* log = nullptr, float slopeDegrees = 45,
                          float stepOffset = 0.3f)
    {
        NxCapsuleControllerDesc desc;
        desc.position = NxExtendedVec3(x, y, z);
        desc.radius = kRadius;
        desc.height = kHeight;
        desc.skinWidth = kSkin;
        desc.stepOffset = stepOffset;
        // The limit is the cosine of the angle, so 45 degrees gives about 0.707, and a steeper
        // limit gives a smaller number.
        desc.slopeLimit = std::cos(slopeDegrees / 180.0f * 3.1415927f);
        desc.callback = log;
        return manager->createController(scene, desc);
    }

    // A walk along the displacement per move, count times; the last flags.
    uint32_t Walk(NxController* c, const NxVec3& d, int count = 1, uint32_t groups = 0xFFFFFFFFu)
    {
        // The minimum distance passed to move is 0, so short strides such as 0.02 are not dropped.
        uint32_t flags = 0;
        for (int i = 0; i < count; ++i)
            c->move(d, groups, 0.0f, flags);
        return flags;
    }

    void Step(int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            // A step is 0.02 s; fetchResults is told to wait, so poses read after Step are those
            // of the finished step.
            scene->simulate(0.02f);
            scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
        }
    }

    NxPhysicsSDK* sdk = nullptr;
    NxScene* scene = nullptr;
    NxControllerManager* manager = nullptr;
    NxActor* floor = nullptr;
};

TEST_F(PhysicsControllerTest, TheFlagsTellWhereTheCapsuleTouched)
{
    // A wall at x = 3 and a ceiling low over x = 10.
    StaticBox(NxVec3(3.5f, 2, 0), NxVec3(0.5f, 2, 5));
    // The underside is at 2.6 - 0.5 = 2.1, just the skin width above the top of a capsule resting
    // on the floor, 1.05 + 1 = 2.05.
    StaticBox(NxVec3(10, 2.6f, 0), NxVec3(2, 0.5f, 2));
    // Into the wall, for example: the capsule starts at x = 2 with its side at 2.5, and a move of
    // 0.5 would bring it to the face at 3, inside the skin. At y = 3 it is clear of the floor, so
    // only the side flag is expected.
    struct Case
    {
        const char* name;
        NxExtendedVec3 start;
        NxVec3 move;
        uint32_t flags;
    } cases[] = {
        { "free in the air", NxExtendedVec3(-10, 5, 0), NxVec3(0.1f, 0, 0), 0 },
        { "into the wall", NxExtendedVec3(2, 3, 0), NxVec3(0.5f, 0, 0), NXCC_COLLISION_SIDES },
        { "up against the ceiling", NxExtendedVec3(10, 1.0f + kSkin, 0), NxVec3(0, 0.5f, 0),
          NXCC_COLLISION_UP | NXCC_COLLISION_DOWN },
        { "down on the ground", NxExtendedVec3(-10, 1.2f, 0), NxVec3(0, -0.5f, 0), NXCC_COLLISION_DOWN },
        { "along the ground into the wall", NxExtendedVec3(2, 1.0f + kSkin, 0), NxVec3(0.5f, -0.1f, 0),
          NXCC_COLLISION_SIDES | NXCC_COLLISION_DOWN },
        { "sideways under the ceiling, not rising", NxExtendedVec3(7, 1.0f + kSkin, 0), NxVec3(0.2f, 0, 0),
          NXCC_COLLISION_DOWN },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NxController* capsule = Capsule(0, 0, 0);
        // The capsule is created at the origin, half in the floor, and must be put at the case's
        // start before it moves.
        capsule->setPosition(c.start);
        EXPECT_EQ(c.flags, Walk(capsule, c.move));
        // Controllers block each other, so one left behind could stand in a later case's way.
        manager->releaseController(*capsule);
    }
}

TEST_F(PhysicsControllerTest, StepsBelowTheOffsetAreClimbedAndHigherOnesBlock)
{
    // The steps lie on either side of the default offset of 0.3. Each is tried with a long and a
    // short stride, since the outcome must not depend on how far one move goes.
    struct Case
    {
        float step;
        float stride;
        bool climbed;
    } cases[] = { { 0.2f, 0.1f, true }, { 0.2f, 0.02f, true }, { 0.5f, 0.1f, false }, { 0.5f, 0.02f, false } };
    // Each case has its own lane, 5 apart in z, because its box and capsule stay in the scene.
    float z = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.step);
        SCOPED_TRACE(c.stride);
        StaticBox(NxVec3(3, c.step / 2, z), NxVec3(1, c.step / 2, 1));
        NxController* capsule = Capsule(0, 1.0f + kSkin, z);
        // 40 moves of 0.1 or 200 of 0.02: both ask for 4 units forward. The small downward part
        // keeps the capsule on the ground.
        Walk(capsule, NxVec3(c.stride, -0.05f, 0), int(4.0f / c.stride));
        const NxExtendedVec3 p = capsule->getDebugPosition();
        if (c.climbed)
        {
            // The box spans x = 2 to 4, so past 2.5 the capsule is on top of it: for the 0.2 step
            // its centre is at 0.2 + 1.05 = 1.25.
            EXPECT_GT(p.x, 2.5);
            EXPECT_NEAR(c.step + 1.0 + kSkin, p.y, 0.01);
        }
        else
        {
            // Stopped at the box's face at x = 2, less radius and skin: 2 - 0.5 - 0.05 = 1.45,
            // still at floor height.
            EXPECT_NEAR(2.0 - kRadius - kSkin, p.x, 0.01);
            EXPECT_NEAR(1.0 + kSkin, p.y, 0.01);
        }
        z += 5;
    }
}

TEST_F(PhysicsControllerTest, SlopesWithinTheLimitAreClimbedAndSteeperOnesStopTheCapsule)
{
    // The limit is Capsule's default of 45 degrees, so 30 is climbed while 60 and 70 are not.
    struct Case
    {
        float degrees;
        float stride;
        bool climbed;
    } cases[] = { { 30, 0.1f, true }, { 30, 0.02f, true }, { 60, 0.1f, false }, { 60, 0.02f, false },
                  { 70, 0.02f, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.degrees);
        SCOPED_TRACE(c.stride);
        NxActor* ramp = Ramp(c.degrees, 2);
        NxController* capsule = Capsule(0, 1.0f + kSkin, 0);
        uint32_t flags = 0;
        for (int i = 0; i < int(4.0f / c.stride); ++i)
            capsule->move(NxVec3(c.stride, -0.05f, 0), 0xFFFFFFFFu, 0.0f, flags);
        const NxExtendedVec3 p = capsule->getDebugPosition();
        if (c.climbed)
        {
            EXPECT_GT(p.x, 3.5);
            // At x = 3.5 a 30 degree ramp has risen 1.5 * 0.577 = 0.87, so a gain of 0.5 is a
            // loose lower bound.
            EXPECT_GT(p.y, 1.0 + kSkin + 0.5);
            EXPECT_EQ(uint32_t(NXCC_COLLISION_DOWN), flags & NXCC_COLLISION_DOWN);
        }
        else
        {
            EXPECT_LT(p.x, 2.0);
            // The bound is the step offset of 0.3 plus 0.05: the capsule may be lifted by a step
            // at the foot, but must not gain height move after move.
            EXPECT_LT(p.y, 1.0 + kSkin + 0.35);
            EXPECT_EQ(uint32_t(NXCC_COLLISION_SIDES), flags & NXCC_COLLISION_SIDES);
        }
        manager->releaseController(*capsule);
        // Each ramp has its foot at x = 2, so the old one must go before the next case builds its
        // own.
        scene->releaseActor(*ramp);
    }
}

TEST_F(PhysicsControllerTest, AMoveIntoAWallSlidesAlongItAndKeepsTheSkinGap)
{
    StaticBox(NxVec3(3.5f, 2, 0), NxVec3(0.5f, 2, 10));
    NxController* capsule = Capsule(2.4f, 1.0f + kSkin, 0);
    // Only 0.05 of the x part is free, from 2.4 to 2.45, while the whole z part of 1 must survive.
    const uint32_t flags = Walk(capsule, NxVec3(1, 0, 1));
    const NxExtendedVec3 p = capsule->getDebugPosition();
    EXPECT_NEAR(3.0 - kRadius - kSkin, p.x, 2e-3);
    EXPECT_NEAR(1.0, p.z, 2e-3) << "the part along the wall is kept";
    EXPECT_EQ(uint32_t(NXCC_COLLISION_SIDES), flags & NXCC_COLLISION_SIDES);
}

TEST_F(PhysicsControllerTest, MotionBelowTheMinimumDistanceEndsAPass)
{
    // High above the floor, so the sweeps meet nothing and their number depends only on the passes
    // that have motion.
    NxController* capsule = Capsule(0, 5, 0);
    uint32_t flags = 0;
    // A move shorter than the minimum in each pass: nothing is swept.
    capsule->setStepOffset(0.0f);
    capsule->move(NxVec3(0.001f, 0, 0), 0xFFFFFFFFu, 0.01f, flags);
    EXPECT_EQ(0u, capsule->getSweepCount());
    // With no step offset and no vertical motion only the side pass is long enough to sweep.
    capsule->move(NxVec3(0.5f, 0, 0), 0xFFFFFFFFu, 0.01f, flags);
    EXPECT_EQ(1u, capsule->getSweepCount());
    capsule->setStepOffset(0.3f);
    // The step offset adds an up pass before the side pass and a down pass after it, making three
    // sweeps.
    capsule->move(NxVec3(0.5f, 0, 0), 0xFFFFFFFFu, 0.01f, flags);
    EXPECT_EQ(3u, capsule->getSweepCount());
}

TEST_F(PhysicsControllerTest, MasksTriggersAndCollisionOffLetTheCapsuleThrough)
{
    // Walls at x = 3 in group 5, a trigger wall, and another controller.
    StaticBox(NxVec3(3.5f, 2, 0), NxVec3(0.5f, 2, 1), 5);
    // The two walls are 10 apart in z and 1 deep to each side, so each case's z picks the one it
    // meets.
    StaticBox(NxVec3(3.5f, 2, 10), NxVec3(0.5f, 2, 1), 0, true);
    struct Case
    {
        const char* name;
        float z;
        uint32_t groups;
        bool passes;
    } cases[] = {
        { "group in the mask", 0, 0xFFFFFFFFu, false },
        { "group out of the mask", 0, ~(1u << 5), true },
        { "trigger", 10, 0xFFFFFFFFu, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NxController* capsule = Capsule(1, 1.0f + kSkin, c.z);
        // 20 moves of 0.25 take an unhindered capsule from x = 1 to 6, beyond the wall's far face
        // at 4; a blocked one stops at 2.45. Bit n of the mask stands for group n, so clearing bit
        // 5 hides the first wall.
        Walk(capsule, NxVec3(0.25f, 0, 0), 20, c.groups);
        EXPECT_EQ(c.passes, capsule->getDebugPosition().x > 4.0) << capsule->getDebugPosition().x;
        manager->releaseController(*capsule);
    }
    // A controller stands in the way until its collision is switched off.
    NxController* blocker = Capsule(3, 1.0f + kSkin, 20);
    NxController* walker = Capsule(0, 1.0f + kSkin, 20);
    Walk(walker, NxVec3(0.25f, 0, 0), 20);
    // Two radii lie between the centres, plus one skin: 3 - 1 - 0.05 = 1.95. The gap is not
    // doubled although both capsules have a skin.
    EXPECT_NEAR(3.0 - 2 * kRadius - kSkin, walker->getDebugPosition().x, 0.01);
    blocker->setCollision(false);
    // The walker goes on from 1.95, and 5 more units take it to about 6.95, past the blocker at 3.
    Walk(walker, NxVec3(0.25f, 0, 0), 20);
    EXPECT_GT(walker->getDebugPosition().x, 5.0);
    // Without collision a controller goes through everything.
    blocker->setPosition(NxExtendedVec3(2, 1.0f + kSkin, 0));
    // Ten moves lead to x = 7 and y = 1.05 - 10 = -8.95, through both the wall and the floor,
    // though the mask includes every group.
    Walk(blocker, NxVec3(0.5f, -1, 0), 10);
    EXPECT_GT(blocker->getDebugPosition().x, 6.0);
    EXPECT_LT(blocker->getDebugPosition().y, 0.0);
}

TEST_F(PhysicsControllerTest, HitsComeOncePerShapeInOrderOfFirstContactWithHandComputedValues)
{
    NxActor* wall = StaticBox(NxVec3(3.5f, 2, 0), NxVec3(0.5f, 2, 10));
    HitLog log;
    NxController* capsule = Capsule(2.3f, 1.0f + kSkin, 0, &log);
    // The wall stops the capsule at 2.45 on its way from 2.3 to 2.7, and the downward part presses
    // it on the floor, so both shapes are hit in one move.
    Walk(capsule, NxVec3(0.4f, -0.2f, 0));
    // The up pass meets nothing, the side pass the wall, the down pass the floor.
    ASSERT_EQ(2u, log.hits.size());
    const NxControllerShapeHit& first = log.hits[0];
    EXPECT_EQ(wall->getShapes()[0], first.shape);
    EXPECT_EQ(capsule, first.controller);
    EXPECT_NEAR(-1.0f, first.worldNormal.x, 1e-3f);
    EXPECT_NEAR(3.0, first.worldPos.x, 0.01);
    // The hit carries the length and direction of the whole move, not of the pass that met the
    // wall: the length is sqrt(0.16 + 0.04) = 0.447, the direction (0.894, -0.447).
    const float length = std::sqrt(0.4f * 0.4f + 0.2f * 0.2f);
    EXPECT_NEAR(length, first.length, 1e-6f);
    EXPECT_NEAR(0.4f / length, first.dir.x, 1e-6f);
    EXPECT_NEAR(-0.2f / length, first.dir.y, 1e-6f);
    const NxControllerShapeHit& second = log.hits[1];
    EXPECT_EQ(floor->getShapes()[0], second.shape);
    EXPECT_NEAR(1.0f, second.worldNormal.y, 1e-3f);
    EXPECT_NEAR(0.0, second.worldPos.y, 0.01);
    // The same shapes again: once each.
    log.hits.clear();
    // The capsule still stands at the wall, so a shorter move touches both again; the log was
    // cleared, so the count is this move's alone.
    Walk(capsule, NxVec3(0.1f, -0.2f, 0));
    EXPECT_EQ(2u, log.hits.size());
}

TEST_F(PhysicsControllerTest, TheActorMovesWithTheCapsulePushesBodiesAndIsFoundByRays)
{
    NxController* capsule = Capsule(0, 1.0f + kSkin, 0);
    NxActor& actor = *capsule->getActor();
    EXPECT_TRUE(actor.isDynamic());
    EXPECT_TRUE(actor.readBodyFlag(NX_BF_KINEMATIC));
    ASSERT_EQ(1u, actor.getNbShapes());
    EXPECT_EQ(kRadius, actor.getShapes()[0]->getRadius());
    // A box in the way.
    NxBoxShapeDesc box;
    // Half sizes again: the box rests on the floor with its centre at 0.25 and spans x = 1.25 to
    // 1.75. Unlike StaticBox's actors it is given a body, so it can be pushed.
    box.dimensions = NxVec3(0.25f, 0.25f, 0.25f);
    NxBodyDesc body;
    body.mass = 1;
    body.massSpaceInertia = NxVec3(0.1f, 0.1f, 0.1f);
    NxActorDesc boxDesc;
    boxDesc.shapes.push_back(&box);
    boxDesc.body = &body;
    boxDesc.globalPose = At(1.5f, 0.25f, 0);
    NxActor* pushed = scene->createActor(boxDesc);
    // Its own kinematic capsule pushes it: the sweeps see the box too, so
    // the capsule is moved by the actor's own pose here.
    for (int i = 0; i < 20; ++i)
    {
        // The target is an absolute position, 0.1 further each step, and is reached when the scene
        // steps. The last is x = 2, where the capsule's side is at 2.5, so the box must have been
        // pushed beyond 2.
        actor.moveGlobalPosition(NxVec3(0.1f * (i + 1), 1.0f + kSkin, 0));
        Step();
    }
    EXPECT_GT(pushed->getGlobalPosition().x, 2.0f);
    // Rays find its shape where the controller put it.
    capsule->setPosition(NxExtendedVec3(-5, 1.0f + kSkin, 0));
    NxRaycastHit hit;
    // No step comes between setPosition and the ray, so the actor's shape must already be at the
    // new place. The ray comes down on the capsule's top at 1.05 + 1 = 2.05.
    NxShape* found = scene->raycastClosestShape(NxRay(NxVec3(-5, 10, 0), NxVec3(0, -1, 0)), NX_ALL_SHAPES, hit,
                                                0xFFFFFFFFu, 100, 0);
    EXPECT_EQ(actor.getShapes()[0], found);
    EXPECT_NEAR(2.0f + kSkin, hit.worldImpact.y, 1e-3f);
    // Moves carry the actor along at the next step.
    Walk(capsule, NxVec3(0, 0, 1));
    Step();
    EXPECT_NEAR(1.0f, actor.getGlobalPosition().z, 1e-3f);
    EXPECT_NEAR(1.0, capsule->getFilteredPosition().z, 1e-9);
}

TEST_F(PhysicsControllerTest, AMillimetreAtAMillionMetresIsExactAndNonFiniteMovesAreRefused)
{
    NxController* capsule = Capsule(0, 0, 0);
    // Without a step offset there is no up and down motion that could round y, which is compared
    // exactly below.
    capsule->setStepOffset(0.0f);
    ASSERT_TRUE(capsule->setPosition(NxExtendedVec3(1e6, 1e6, 1e6)));
    Walk(capsule, NxVec3(0.001f, 0, 0));
    // Floats near a million are 0.0625 apart, so a millimetre would be lost in them; the position
    // has to be summed in double. The displacement itself is a float, hence the cast of 0.001f.
    EXPECT_EQ(1e6 + (double)0.001f, capsule->getDebugPosition().x);
    EXPECT_EQ(1e6, capsule->getDebugPosition().y);
    const NxExtendedVec3 before = capsule->getDebugPosition();
    const NxVec3 bad[] = { NxVec3(kNaN, 0, 0), NxVec3(0, kInf, 0), NxVec3(0, 0, -kInf) };
    for (const NxVec3& d : bad)
    {
        // A value move would not give, to show that a refused move still sets the flags to 0.
        uint32_t flags = 99;
        capsule->move(d, 0xFFFFFFFFu, 0, flags);
        EXPECT_EQ(0u, flags);
        EXPECT_EQ(before.x, capsule->getDebugPosition().x);
        EXPECT_EQ(before.y, capsule->getDebugPosition().y);
    }
    EXPECT_FALSE(capsule->setPosition(NxExtendedVec3(std::nan(""), 0, 0)));
    // A huge move on a free path is the displacement.
    capsule->setPosition(NxExtendedVec3(0, 100, 0));
    Walk(capsule, NxVec3(0, 1e30f, 0));
    // Exact equality holds for the double sum; at this size the 100 is far below a double's
    // precision.
    EXPECT_EQ(100.0 + 1e30f, capsule->getDebugPosition().y);
}

TEST_F(PhysicsControllerTest, DescriptionsAreCheckedAndTheManagerCountsItsControllers)
{
    // Each bad case spoils one value and leaves the others good. The slope is a cosine, so 2 is
    // out of range.
    struct Case
    {
        const char* name;
        float radius, height, slope, step, skin;
        bool valid;
    } cases[] = {
        { "good", 0.5f, 1, 0.7f, 0.3f, 0.1f, true },       { "zero radius", 0, 1, 0.7f, 0.3f, 0.1f, false },
        { "NaN height", 0.5f, kNaN, 0.7f, 0.3f, 0.1f, false }, { "slope above 1", 0.5f, 1, 2, 0.3f, 0.1f, false },
        { "negative step", 0.5f, 1, 0.7f, -1, 0.1f, false }, { "NaN skin", 0.5f, 1, 0.7f, 0.3f, kNaN, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NxCapsuleControllerDesc desc;
        desc.radius = c.radius;
        desc.height = c.height;
        desc.slopeLimit = c.slope;
        desc.stepOffset = c.step;
        desc.skinWidth = c.skin;
        EXPECT_EQ(c.valid, desc.isValid());
        // Counted before the creation: a valid description adds one actor to the scene, and a
        // refused one must add none.
        const uint32_t actors = scene->getNbActors();
        NxController* made = manager->createController(scene, desc);
        EXPECT_EQ(c.valid, made != nullptr);
        EXPECT_EQ(actors + (c.valid ? 1 : 0), scene->getNbActors());
        if (made != nullptr)
        {
            // The newest controller has the last index.
            EXPECT_EQ(made, manager->getController(manager->getNbControllers() - 1));
            manager->releaseController(*made);
            // Releasing the controller must take its actor out of the scene as well.
            EXPECT_EQ(actors, scene->getNbActors());
        }
    }
    EXPECT_EQ(0u, manager->getNbControllers());
}
}
