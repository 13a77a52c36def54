// The physics kit on its own: scenes, actors, shapes, materials, reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Physics/MemoryStream.h"
#include "Platform/Physics/PhysicsKit.h"

namespace
{
// Exercises the physics kit through its public interface and checks motion, mass, materials,
// filtering, reports, queries and cooked meshes against numbers worked out by hand. The fixture
// builds a fresh kit and scene for a test, hands them its own allocator, error stream and report
// sink, and releases the scene before the kit. A test creates actors, advances them, mostly in
// 0.02 second steps, and reads back poses or the events that the sink copied. Refused input is
// checked by counting recorded errors. The mesh tests add helpers that cook points into bytes and
// load those bytes back.
const float kStep = 0.02f;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Keeps the text of what the kit reports, so a test can take errors.size() before a call and
// expect exactly one more after it. Nothing clears the list during a test, so compare against a
// saved count rather than an absolute one.
struct RecordingOutput : NxUserOutputStream
{
    std::vector<std::string> errors;
    void reportError(NxErrorCode, const char* message, const char* file, int line) override
    {
        // Errors have to name the kit's own source file with exactly this path. Moving or renaming
        // that file fails any test that provokes an error, even if the behaviour is unchanged.
        EXPECT_STREQ("Platform/Physics/BulletKit.cpp", file);
        EXPECT_GT(line, 0);
        errors.push_back(message);
    }
    NxAssertResponse reportAssertViolation(const char* message, const char*, int) override
    {
        // Assertion texts share the list with ordinary errors, so an unexpected assertion also
        // upsets the tests that compare error counts. Answering "continue" lets the test run on to
        // its own checks.
        errors.push_back(message);
        return NX_AR_CONTINUE;
    }
    void print(const char*) override {}
};

// Counts blocks handed out and not yet given back. The debug and typed overloads all forward to
// the plain malloc, so a block is counted once whichever entry the kit uses, and TearDown can
// demand that live is back at zero.
struct CountingAllocator : NxUserAllocator
{
    long live = 0;
    long calls = 0;
    void* mallocDEBUG(size_t size, const char*, int) override { return malloc(size); }
    void* mallocDEBUG(size_t size, const char*, int, const char*, int) override { return malloc(size); }
    void* malloc(size_t size) override
    {
        ++calls;
        ++live;
        return std::malloc(size);
    }
    void* malloc(size_t size, int) override { return malloc(size); }
    // A resized block is still one block, so neither counter changes here.
    void* realloc(void* memory, size_t size) override { return std::realloc(memory, size); }
    void free(void* memory) override
    {
        // Freeing null is legal and matches no earlier malloc, so it must not lower the count.
        if (memory != nullptr)
            --live;
        std::free(memory);
    }
};

struct TriggerEvent
{
    NxShape* trigger;
    NxShape* other;
    NxTriggerFlag status;
};

// A copy of one contact notification that stays readable after the callback. The vectors run in
// step: entry i of shapeFlags belongs to shapes 2i and 2i + 1. Two touching shape pairs therefore
// give four shapes and two flags, while normals holds one entry per patch and points is the total
// over all patches.
struct ContactEvent
{
    int step;
    NxActor* actors[2];
    uint32_t events;
    std::vector<NxShape*> shapes;
    std::vector<uint32_t> shapeFlags;
    std::vector<NxVec3> normals;
    int points;
};

// Collects trigger and contact callbacks in arrival order. The actor and shape pointers are
// borrowed and only compared by the tests; a pointer to a released shape must not be followed.
struct Reports : NxUserTriggerReport, NxUserContactReport
{
    // Number of the step under way, raised by the fixture's Step before it simulates, so events
    // from the first Step carry 1. Tests that call simulate directly leave it unchanged.
    int step = 0;
    std::vector<TriggerEvent> triggers;
    std::vector<int> triggerSteps;
    std::vector<ContactEvent> contacts;
    void onTrigger(NxShape& trigger, NxShape& other, NxTriggerFlag status) override
    {
        triggers.push_back({ &trigger, &other, status });
        triggerSteps.push_back(step);
    }
    void onContactNotify(NxContactPair& pair, uint32_t events) override
    {
        ContactEvent e{ step, { pair.actors[0], pair.actors[1] }, events, {}, {}, {}, 0 };
        // The stream is walked as a nest of pairs, patches and points, each inner loop running to
        // its end before the outer one advances. Everything needed is copied out here, so later
        // checks do not depend on the stream.
        NxContactStreamIterator it(pair.stream);
        while (it.goNextPair())
        {
            e.shapes.push_back(it.getShape(0));
            e.shapes.push_back(it.getShape(1));
            e.shapeFlags.push_back(it.getShapeFlags());
            while (it.goNextPatch())
            {
                e.normals.push_back(it.getPatchNormal());
                while (it.goNextPoint())
                    ++e.points;
            }
        }
        contacts.push_back(e);
    }
};

// Only the translation is set. The rotation stays as the default constructor leaves it, and the
// tests rely on that being the identity.
NxMat34 At(float x, float y, float z)
{
    NxMat34 pose;
    pose.t = NxVec3(x, y, z);
    return pose;
}

class PhysicsKitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The allocator and the error stream are members of the fixture, so they are still there
        // when TearDown releases the kit and the last blocks come back.
        sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, &allocator, &output, NxPhysicsSDKDesc(), nullptr);
        ASSERT_NE(nullptr, sdk);
        NxSceneDesc desc;
        desc.gravity = NxVec3(0, -9.81f, 0);
        scene = sdk->createScene(desc);
        ASSERT_NE(nullptr, scene);
        scene->setUserTriggerReport(&reports);
        scene->setUserContactReport(&reports);
        // Group 1 actors report start, end and touch with everyone.
        for (NxActorGroup g = 0; g < 2; ++g)
            scene->setActorGroupPairFlags(1, g, NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_END_TOUCH | NX_NOTIFY_ON_TOUCH);
    }
    void TearDown() override
    {
        if (sdk != nullptr)
        {
            // The scene belongs to the kit, so it goes first. Actors, shapes and materials that a
            // test leaves behind must go with it, or the count of live blocks below is not zero.
            sdk->releaseScene(*scene);
            sdk->release();
        }
        EXPECT_EQ(0, allocator.live);
    }

    // A static slab: the half height is 0.5 and the centre lies at y = -0.5, so its top face is y
    // = 0. A unit box resting on it therefore has its centre at y = 0.5. Having no body is what
    // makes the actor static.
    NxActor* Floor(NxCollisionGroup group = 0)
    {
        NxBoxShapeDesc box;
        box.dimensions = NxVec3(10, 0.5f, 10);
        box.group = group;
        NxActorDesc actor;
        actor.shapes.push_back(&box);
        actor.globalPose = At(0, -0.5f, 0);
        return scene->createActor(actor);
    }

    // A dynamic cube of side 1, as dimensions are half extents. Mass and inertia are given
    // directly instead of through a density: a cube of side 1 has inertia m(1 + 1)/12 = m/6 about
    // each axis, so 2 kg gives 1/3.
    NxActor* Box(float x, float y, float z, float mass = 1.0f, uint32_t bodyFlags = 0, NxCollisionGroup group = 0)
    {
        NxBoxShapeDesc box;
        box.dimensions = NxVec3(0.5f, 0.5f, 0.5f);
        box.group = group;
        NxBodyDesc body;
        body.mass = mass;
        body.massSpaceInertia = NxVec3(mass / 6, mass / 6, mass / 6);
        body.flags = bodyFlags;
        NxActorDesc actor;
        actor.shapes.push_back(&box);
        actor.body = &body;
        actor.globalPose = At(x, y, z);
        return scene->createActor(actor);
    }

    // A ball of radius 0.5 at x = z = 0 whose mass comes from the density and not from the body
    // description. The material index must be valid in the scene; 0 is the default material.
    NxActor* Sphere(float y, NxMaterialIndex material)
    {
        NxSphereShapeDesc sphere;
        sphere.radius = 0.5f;
        sphere.materialIndex = material;
        NxBodyDesc body;
        NxActorDesc actor;
        actor.shapes.push_back(&sphere);
        actor.body = &body;
        actor.density = 1.0f;
        actor.globalPose = At(0, y, 0);
        return scene->createActor(actor);
    }

    // One full cycle per step: simulate starts it, flushStream pushes it on, and fetchResults
    // waits for the end. The reports arrive inside fetchResults, so the step number has to be
    // raised before simulate for the events to carry it.
    void Step(int count = 1, float dt = kStep)
    {
        for (int i = 0; i < count; ++i)
        {
            ++reports.step;
            scene->simulate(dt);
            scene->flushStream();
            scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
        }
    }

    CountingAllocator allocator;
    RecordingOutput output;
    Reports reports;
    NxPhysicsSDK* sdk = nullptr;
    NxScene* scene = nullptr;
};

// Only the taking of memory is checked in the body: after five steps the kit must have called the
// allocator and must still hold blocks. That everything comes back is checked by TearDown, once
// scene and kit are released.
TEST_F(PhysicsKitTest, TheKitTakesItsAllocationsFromTheAllocatorAndReturnsThemAll)
{
    Floor();
    Box(0, 2, 0);
    Step(5);
    EXPECT_GT(allocator.calls, 0);
    EXPECT_GT(allocator.live, 0);
}

// A refused stream must also leave no half-made mesh behind, which is why the counts are checked
// as well as the null results.
TEST_F(PhysicsKitTest, AnEmptyStreamMakesNoMesh)
{
    MemoryStream stream;
    EXPECT_EQ(nullptr, sdk->createTriangleMesh(stream));
    EXPECT_EQ(nullptr, sdk->createConvexMesh(stream));
    EXPECT_EQ(0u, sdk->getNbTriangleMeshes());
    EXPECT_EQ(0u, sdk->getNbConvexMeshes());
}

// The fixture's kit is alive here, so a second one is refused even with the right version. The
// call with another version must also fill in a nonzero error code. Both complaints go to the
// stream passed in the call, not to the fixture's, hence two errors in the local one.
TEST_F(PhysicsKitTest, OnlyOneKitAndOnlyItsOwnVersion)
{
    RecordingOutput other;
    EXPECT_EQ(nullptr, NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, nullptr, &other, NxPhysicsSDKDesc(), nullptr));
    uint32_t code = 0;
    EXPECT_EQ(nullptr, NxCreatePhysicsSDK(0x02070000, nullptr, &other, NxPhysicsSDKDesc(), &code));
    EXPECT_NE(0u, code);
    EXPECT_EQ(2u, other.errors.size());
}

// ------------------------------------------------------------ bodies and their flags

TEST_F(PhysicsKitTest, GravityPullsAndItsFlagTurnsItOff)
{
    NxActor* falling = Box(0, 5, 0);
    NxActor* floating = Box(3, 5, 0, 1.0f, NX_BF_DISABLE_GRAVITY);
    Step(10);
    // Ten steps of 0.02 s at 9.81 give 1.962 downwards. The tight tolerance holds only because a
    // new body has no linear damping by default.
    EXPECT_NEAR(-9.81f * kStep * 10, falling->getLinearVelocity().y, 1e-4f);
    EXPECT_EQ(5.0f, floating->getGlobalPosition().y);
    floating->clearBodyFlag(NX_BF_DISABLE_GRAVITY);
    Step(1);
    EXPECT_LT(floating->getLinearVelocity().y, 0.0f);
    EXPECT_FALSE(floating->readBodyFlag(NX_BF_DISABLE_GRAVITY));
}

// Gives a free box one unit of linear and angular velocity on all three axes and expects just the
// frozen component to be zero after a step. A flag mapped to the wrong axis, or one that freezes
// too much, fails on the other components.
TEST_F(PhysicsKitTest, EachFreezeFlagHoldsItsOwnAxisOnly)
{
    struct Case
    {
        NxBodyFlag flag;
        int linearAxis;  // -1: none
        int angularAxis; // -1: none
    };
    const Case cases[] = {
        { NX_BF_FROZEN_POS_X, 0, -1 }, { NX_BF_FROZEN_POS_Y, 1, -1 }, { NX_BF_FROZEN_POS_Z, 2, -1 },
        { NX_BF_FROZEN_ROT_X, -1, 0 }, { NX_BF_FROZEN_ROT_Y, -1, 1 }, { NX_BF_FROZEN_ROT_Z, -1, 2 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flag);
        NxActor* box = Box(0, 50, 0, 1.0f, NX_BF_DISABLE_GRAVITY | c.flag);
        EXPECT_TRUE(box->readBodyFlag(c.flag));
        // With damping left on, the spin would end the step slightly below 1 and miss the
        // tolerance.
        box->setAngularDamping(0);
        // A velocity change ignores mass, so the free components must come out as exactly the 1
        // that was put in.
        box->addForce(NxVec3(1, 1, 1), NX_VELOCITY_CHANGE, true);
        box->addTorque(NxVec3(1, 1, 1), NX_VELOCITY_CHANGE, true);
        Step(1);
        const NxVec3 v = box->getLinearVelocity();
        const NxVec3 w = box->getAngularVelocity();
        const float lin[3] = { v.x, v.y, v.z };
        const float ang[3] = { w.x, w.y, w.z };
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_FLOAT_EQ(axis == c.linearAxis ? 0.0f : 1.0f, lin[axis]) << "linear " << axis;
            EXPECT_NEAR(axis == c.angularAxis ? 0.0f : 1.0f, ang[axis], 1e-5f) << "angular " << axis;
        }
        // The next case creates its box at the same place, so this one has to go first or the two
        // would overlap.
        scene->releaseActor(*box);
    }
}

// The pusher's right face starts at -1.5 and the other box's left face at -1.4, a gap of 0.1.
// Moving 0.04 a step, the pusher closes it in the third step and ends at x = -1, with its face at
// -0.5. The pushed box must then be at about 0 or beyond, having started near -0.9.
TEST_F(PhysicsKitTest, KinematicTargetsAreReachedInTheNextStepAndPushDynamicBodies)
{
    Floor();
    NxActor* pusher = Box(-2, 0.5f, 0, 1.0f, NX_BF_KINEMATIC);
    NxActor* pushed = Box(-0.9f, 0.5f, 0);
    // Lets the dynamic box settle on the floor first, so that the distance measured from start is
    // due to the pushing alone.
    Step(10);
    const float start = pushed->getGlobalPosition().x;
    for (int i = 1; i <= 25; ++i)
    {
        // The target is set before the step and has to be reached by the end of that same step, so
        // a fresh one is needed each time round. 0.04 per 0.02 s means the pusher moves at 2 units
        // a second.
        pusher->moveGlobalPosition(NxVec3(-2 + i * 0.04f, 0.5f, 0));
        Step(1);
        EXPECT_NEAR(-2 + i * 0.04f, pusher->getGlobalPosition().x, 1e-5f);
    }
    // Kinematic bodies are not pulled down nor pushed back.
    EXPECT_NEAR(0.5f, pusher->getGlobalPosition().y, 1e-5f);
    EXPECT_GT(pushed->getGlobalPosition().x, start + 0.5f);
    EXPECT_TRUE(pusher->readBodyFlag(NX_BF_KINEMATIC));
    EXPECT_FALSE(pusher->isSleeping());
}

// Setting a position differs from moving towards one: the new pose is readable before any step,
// which is why it is compared exactly and at once.
TEST_F(PhysicsKitTest, TeleportsMoveAtOnceWithoutPushing)
{
    Floor();
    NxActor* kinematic = Box(-2, 0.5f, 0, 1.0f, NX_BF_KINEMATIC);
    NxActor* dynamic = Box(2, 3, 0);
    dynamic->setLinearVelocity(NxVec3(0, 1, 0));
    kinematic->setGlobalPosition(NxVec3(5, 0.5f, 0));
    dynamic->setGlobalPose(At(-4, 6, 1));
    EXPECT_EQ(5.0f, kinematic->getGlobalPosition().x);
    EXPECT_EQ(-4.0f, dynamic->getGlobalPosition().x);
    EXPECT_EQ(6.0f, dynamic->getGlobalPosition().y);
    // A teleported dynamic body keeps its velocity.
    EXPECT_EQ(1.0f, dynamic->getLinearVelocity().y);
    Step(1);
    // A teleport must leave no pending target behind. Were the kinematic body still heading for a
    // pose, this step would move it off 5.
    EXPECT_EQ(5.0f, kinematic->getGlobalPosition().x);
}

// With mass 2, a push of 4 and a step of 0.02, a force gives 4 / 2 x 0.02 = 0.04, an impulse 2, a
// velocity change 4 and an acceleration 4 x 0.02 = 0.08. The two smooth modes must give the same
// as their plain forms. Each mode is tried in world axes and in the body's own axes.
TEST_F(PhysicsKitTest, EachForceModeChangesTheVelocityOfATwoKilogramBodyByItsFormula)
{
    struct Case
    {
        NxForceMode mode;
        float expected; // velocity change of a 4-unit push over one step
    };
    const float m = 2.0f, push = 4.0f;
    const Case cases[] = {
        { NX_FORCE, push / m * kStep },
        { NX_IMPULSE, push / m },
        { NX_VELOCITY_CHANGE, push },
        { NX_SMOOTH_IMPULSE, push / m },
        { NX_SMOOTH_VELOCITY_CHANGE, push },
        { NX_ACCELERATION, push * kStep },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        NxActor* world = Box(0, 20, 0, m, NX_BF_DISABLE_GRAVITY);
        NxActor* local = Box(5, 20, 0, m, NX_BF_DISABLE_GRAVITY);
        // Turned a quarter about y: its local x is the world's -z.
        local->setGlobalOrientationQuat(NxQuat(0, std::sqrt(0.5f), 0, std::sqrt(0.5f)));
        world->addForce(NxVec3(push, 0, 0), c.mode, true);
        local->addLocalForce(NxVec3(push, 0, 0), c.mode, true);
        // A force counts for the length of this step, so the two modes that depend on time are
        // meaningful only with a single step between the push and the reading.
        Step(1);
        EXPECT_NEAR(c.expected, world->getLinearVelocity().x, 1e-4f);
        EXPECT_NEAR(-c.expected, local->getLinearVelocity().z, 1e-4f);
        EXPECT_NEAR(0.0f, local->getLinearVelocity().x, 1e-4f);
        // Nothing is left over for the next step.
        Step(1);
        EXPECT_NEAR(c.expected, world->getLinearVelocity().x, 1e-4f);
        scene->releaseActor(*world);
        scene->releaseActor(*local);
    }
}

TEST_F(PhysicsKitTest, AForceOffTheCentreAlsoTurnsTheBody)
{
    NxActor* box = Box(0, 20, 0, 2.0f, NX_BF_DISABLE_GRAVITY);
    box->setAngularDamping(0);
    // The point is given in world space, one unit along +x from the centre at (0, 20, 0). The same
    // impulse through the centre would give the linear velocity below and no spin.
    box->addForceAtPos(NxVec3(0, 0, 1), NxVec3(1, 20, 0), NX_IMPULSE, true);
    Step(1);
    // The linear part does not care where the push is applied: impulse 1 over mass 2 is 0.5.
    EXPECT_NEAR(0.5f, box->getLinearVelocity().z, 1e-5f);
    // r x F = (1,0,0) x (0,0,1) = (0,-1,0); inertia 2/6.
    EXPECT_NEAR(-3.0f, box->getAngularVelocity().y, 1e-4f);
    EXPECT_NEAR(0.0f, box->getAngularVelocity().x, 1e-5f);
}

// The calls must be harmless as well as without effect. The kinematic body also ignores gravity,
// so its height is compared exactly, and a static actor answers zero when asked for a velocity.
TEST_F(PhysicsKitTest, ForcesOnKinematicAndStaticActorsDoNothing)
{
    NxActor* kinematic = Box(0, 5, 0, 1.0f, NX_BF_KINEMATIC);
    NxActor* floor = Floor();
    kinematic->addForce(NxVec3(0, 100, 0), NX_VELOCITY_CHANGE, true);
    floor->addForce(NxVec3(0, 100, 0), NX_VELOCITY_CHANGE, true);
    Step(1);
    EXPECT_EQ(5.0f, kinematic->getGlobalPosition().y);
    EXPECT_FALSE(floor->isDynamic());
    EXPECT_EQ(0.0f, floor->getLinearVelocity().y);
}

// The body is given ten times its limit, and the value read after the step must be the limit
// itself. It is read only after Step, so the test says nothing about whether the setter limits the
// value.
TEST_F(PhysicsKitTest, TheAngularVelocityIsClampedAfterEachStep)
{
    NxActor* box = Box(0, 20, 0, 1.0f, NX_BF_DISABLE_GRAVITY);
    box->setMaxAngularVelocity(3.0f);
    box->setAngularVelocity(NxVec3(0, 30, 0));
    Step(1);
    EXPECT_NEAR(3.0f, box->getAngularVelocity().y, 1e-4f);
}

// A wake counter of 0.4 s is 20 steps of 0.02 s, so the resting box may not sleep sooner. The
// upper bound of 40 leaves room for the time it takes to come to rest.
TEST_F(PhysicsKitTest, ABodyBelowItsSleepThresholdsSleepsAfterItsWakeCounter)
{
    Floor();
    NxActor* box = Box(0, 0.5f, 0);
    box->wakeUp(0.4f);
    int steps = 0;
    // The cap of 200 steps keeps a body that never falls asleep from hanging the run; the check
    // after the loop then fails.
    while (!box->isSleeping() && steps < 200)
    {
        Step(1);
        ++steps;
    }
    EXPECT_TRUE(box->isSleeping());
    EXPECT_GE(steps, 20);
    EXPECT_LE(steps, 40);
    box->wakeUp(0.4f);
    EXPECT_FALSE(box->isSleeping());
    // Thresholds above its speed leave it asleep after the counter, below keep it awake.
    NxActor* spinner = Box(4, 10, 0, 1.0f, NX_BF_DISABLE_GRAVITY);
    spinner->setAngularVelocity(NxVec3(0, 1, 0));
    // Without damping the spin stays at 1 and cannot sink below the threshold by itself. Only the
    // raised threshold of 2 may then send the body to sleep.
    spinner->setAngularDamping(0);
    // Fifty steps are one second, well beyond the 0.4 s wake counter used above, so a body that
    // may sleep has had time to do so.
    Step(50);
    EXPECT_FALSE(spinner->isSleeping());
    spinner->setSleepAngularVelocity(2.0f);
    Step(50);
    EXPECT_TRUE(spinner->isSleeping());
    EXPECT_EQ(2.0f, spinner->getSleepAngularVelocity());
}

TEST_F(PhysicsKitTest, SolverIterationsAndDampingAreKeptPerBody)
{
    NxActor* box = Box(0, 20, 0, 1.0f, NX_BF_DISABLE_GRAVITY);
    box->setSolverIterationCount(12);
    EXPECT_EQ(12u, box->getSolverIterationCount());
    box->setLinearDamping(10.0f);
    box->setLinearVelocity(NxVec3(1, 0, 0));
    Step(1);
    // Damping takes a fraction damping x step off the velocity: 1 - 10 x 0.02 = 0.8. An
    // exponential decay would give about 0.819 and fail, so the form of the formula is fixed by
    // this check.
    EXPECT_NEAR(0.8f, box->getLinearVelocity().x, 1e-5f);
    EXPECT_EQ(10.0f, box->getLinearDamping());
}

// ------------------------------------------------------------ shapes and mass

TEST_F(PhysicsKitTest, ShapeDescriptionsAreValidOnlyWithFiniteSizesAndPoses)
{
    // One bad value at a time is put into a size or a pose. A size has to be finite and above
    // zero, a pose finite; 1e30 is still allowed, so there is no upper limit below that.
    struct Case
    {
        const char* name;
        float size;
        float poseX;
        bool valid;
    };
    const Case cases[] = {
        { "positive", 0.5f, 0, true }, { "large", 1e30f, 0, true },   { "zero", 0.0f, 0, false },
        { "negative", -1.0f, 0, false }, { "nan", kNaN, 0, false },  { "infinite", INFINITY, 0, false },
        { "pose nan", 0.5f, kNaN, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NxBoxShapeDesc box;
        // Only the y extent carries the value under test. A check that looked at the x extent
        // alone would miss it.
        box.dimensions = NxVec3(1, c.size, 1);
        box.localPose.t.x = c.poseX;
        NxSphereShapeDesc sphere;
        sphere.radius = c.size;
        sphere.localPose.t.x = c.poseX;
        NxCapsuleShapeDesc capsuleRadius, capsuleHeight;
        capsuleRadius.radius = c.size;
        capsuleRadius.localPose.t.x = c.poseX;
        capsuleHeight.height = c.size;
        EXPECT_EQ(c.valid, box.isValid());
        EXPECT_EQ(c.valid, sphere.isValid());
        EXPECT_EQ(c.valid, capsuleRadius.isValid());
        // This description gets no pose, so the NaN pose case says nothing about it. Both sides
        // are made true there, since NaN != 0 holds, and in the other cases the sizes decide.
        EXPECT_EQ(c.valid || c.poseX != 0, capsuleHeight.isValid() || c.poseX != 0);
        NxActorDesc actor;
        actor.shapes.push_back(&box);
        // Taken anew for each case because the list keeps growing: a refusal must add exactly one
        // error and a success none.
        const size_t errors = output.errors.size();
        NxActor* made = scene->createActor(actor);
        EXPECT_EQ(c.valid, made != nullptr);
        EXPECT_EQ(c.valid ? errors : errors + 1, output.errors.size());
        if (made != nullptr)
            scene->releaseActor(*made);
    }
    NxBoxShapeDesc badGroup;
    badGroup.dimensions = NxVec3(1, 1, 1);
    // Groups run from 0 to 31, as queries select them by one bit each in a 32-bit mask. 32 is the
    // first value out of range.
    badGroup.group = 32;
    EXPECT_FALSE(badGroup.isValid());
    NxActorDesc noShapes;
    EXPECT_FALSE(noShapes.isValid());
}

// The masses are 8 x 2 = 16 and 1 x 2 = 2, together 18, and the centre lies at x = (16 x 0 + 2 x
// 3) / 18 = 1/3. The large trigger sits at y = 10, so counting it by mistake would show at once in
// both the mass and the centre's y.
TEST_F(PhysicsKitTest, CompoundMassAndCentreComeFromTheSolidShapes)
{
    NxBoxShapeDesc big, small, trigger;
    big.dimensions = NxVec3(1, 1, 1);     // volume 8 at the origin
    small.dimensions = NxVec3(0.5f, 0.5f, 0.5f); // volume 1 at x = 3
    small.localPose.t = NxVec3(3, 0, 0);
    trigger.dimensions = NxVec3(5, 5, 5);
    trigger.localPose.t = NxVec3(0, 10, 0);
    trigger.shapeFlags = NX_TRIGGER_ENABLE;
    NxBodyDesc body;
    body.flags = NX_BF_DISABLE_GRAVITY;
    NxActorDesc desc;
    desc.shapes = { &big, &small, &trigger };
    desc.body = &body;
    desc.density = 2.0f;
    desc.globalPose = At(1, 2, 3);
    NxActor* actor = scene->createActor(desc);
    ASSERT_NE(nullptr, actor);
    EXPECT_NEAR(18.0f, actor->getMass(), 1e-4f);
    EXPECT_NEAR(1.0f / 3.0f, actor->getCMassLocalPosition().x, 1e-5f);
    EXPECT_NEAR(0.0f, actor->getCMassLocalPosition().y, 1e-5f);
    EXPECT_NEAR(1.0f + 1.0f / 3.0f, actor->getCMassGlobalPosition().x, 1e-5f);
    // The actor's own frame does not move with its mass frame.
    EXPECT_NEAR(1.0f, actor->getGlobalPosition().x, 1e-5f);
    EXPECT_NEAR(2.0f, actor->getGlobalPosition().y, 1e-5f);
    // About x: each box's own 8/3 and 1/6 per unit mass (x density); no offset along y, z.
    const float ix = 16.0f * (2.0f / 3.0f) + 2.0f * (0.5f / 3.0f);
    const NxVec3 inertia = actor->getMassSpaceInertiaTensor();
    const float sorted[3] = { inertia.x, inertia.y, inertia.z };
    // The principal axes may come in any order, so the smallest moment is compared. It is the one
    // about x: 16 x 2/3 + 2 x 0.5/3 = 11. The other two are larger, because the two boxes lie
    // apart along x.
    EXPECT_NEAR(ix, *std::min_element(sorted, sorted + 3), 1e-3f);

    // A total mass is shared by volume; a single body keeps its pose.
    ASSERT_TRUE(actor->updateMassFromShapes(0, 9.0f));
    EXPECT_NEAR(9.0f, actor->getMass(), 1e-4f);
    EXPECT_NEAR(1.0f / 3.0f, actor->getCMassLocalPosition().x, 1e-5f);
    EXPECT_NEAR(2.0f, actor->getGlobalPosition().y, 1e-5f);
    // Spinning about the centre of mass: the actor's origin circles it.
    actor->setAngularVelocity(NxVec3(0, 0, 1));
    // In 0.02 s the body turns 0.02 rad. The actor's origin lies 1/3 to the left of the centre of
    // mass, so it drops by about 0.0067 while the centre stays where it is.
    Step(1);
    EXPECT_NEAR(1.0f + 1.0f / 3.0f, actor->getCMassGlobalPosition().x, 1e-4f);
    EXPECT_GT(std::fabs(actor->getGlobalPosition().y - 2.0f), 1e-4f);
}

// There is no solid volume to share a mass over, so the update must fail with one error and leave
// the mass of 3 given in the description. Creating the actor works because that description brings
// its own mass and inertia.
TEST_F(PhysicsKitTest, ATriggerOnlyActorHasNoMassFromItsShapes)
{
    NxBoxShapeDesc trigger;
    trigger.dimensions = NxVec3(1, 1, 1);
    trigger.shapeFlags = NX_TRIGGER_ENABLE;
    NxBodyDesc body;
    body.mass = 3;
    body.massSpaceInertia = NxVec3(1, 1, 1);
    NxActorDesc desc;
    desc.shapes = { &trigger };
    desc.body = &body;
    NxActor* actor = scene->createActor(desc);
    ASSERT_NE(nullptr, actor);
    const size_t errors = output.errors.size();
    EXPECT_FALSE(actor->updateMassFromShapes(0, 5));
    EXPECT_EQ(errors + 1, output.errors.size());
    EXPECT_EQ(3.0f, actor->getMass());
}

// Follows one shape from creation through a resize to a refused resize. The bounds are compared
// within 0.05, which leaves room for a small margin around the shape.
TEST_F(PhysicsKitTest, ShapesResizeAndReportTheirWorldBounds)
{
    NxActor* box = Box(1, 2, 3, 1.0f, NX_BF_DISABLE_GRAVITY);
    NxShape* shape = box->getShapes()[0];
    NxBounds3 bounds;
    shape->getWorldBounds(bounds);
    EXPECT_NEAR(0.5f, bounds.min.x, 0.05f);
    EXPECT_NEAR(3.5f, bounds.max.z, 0.05f);
    shape->setDimensions(NxVec3(2, 1, 1));
    shape->getWorldBounds(bounds);
    // With a half extent of 2 around x = 1 the lower bound is -1, so the bounds must follow the
    // new size without a step in between.
    EXPECT_NEAR(-1.0f, bounds.min.x, 0.05f);
    EXPECT_EQ(2.0f, shape->getDimensions().x);
    const size_t errors = output.errors.size();
    // A zero extent is refused with one error, and the previous size stays in force rather than
    // being partly overwritten.
    shape->setDimensions(NxVec3(0, 1, 1));
    EXPECT_EQ(errors + 1, output.errors.size());
    EXPECT_EQ(2.0f, shape->getDimensions().x);
    EXPECT_EQ(NX_SHAPE_BOX, shape->getType());
    EXPECT_EQ(box, &shape->getActor());
}

// ------------------------------------------------------------ materials

TEST_F(PhysicsKitTest, ContactsCombineRestitutionByTheLargerModeOfTheTwoMaterials)
{
    // The higher of the two mode values decides how 0.8 and 0.5 combine: average 0.65, minimum
    // 0.5, product 0.4, maximum 0.8. The table shows the ranking, as minimum beats average,
    // product beats minimum and maximum beats minimum.
    struct Case
    {
        NxCombineMode sphereMode;
        // A plain integer rather than the enumeration, so that a value outside it can be passed.
        // 99 must be accepted and act like the maximum, giving 0.8.
        uint32_t floorMode;
        float restitution;
    };
    // Sphere 0.8, floor 0.5.
    const Case cases[] = {
        { NX_CM_AVERAGE, NX_CM_AVERAGE, 0.65f }, { NX_CM_MIN, NX_CM_AVERAGE, 0.5f },
        { NX_CM_MIN, NX_CM_MULTIPLY, 0.4f },     { NX_CM_MAX, NX_CM_MIN, 0.8f },
        { NX_CM_AVERAGE, 99, 0.8f },
    };
    scene->getMaterialFromIndex(0)->setRestitution(0.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.floorMode * 10 + c.sphereMode);
        NxMaterialDesc bouncy, floorDesc;
        bouncy.restitution = 0.8f;
        bouncy.restitutionCombineMode = c.sphereMode;
        floorDesc.restitution = 0.5f;
        floorDesc.restitutionCombineMode = c.floorMode;
        NxMaterial* sphereMaterial = scene->createMaterial(bouncy);
        NxMaterial* floorMaterial = scene->createMaterial(floorDesc);
        ASSERT_NE(nullptr, sphereMaterial);
        ASSERT_NE(nullptr, floorMaterial);
        NxActor* floor = Floor();
        // Floor() makes its shape with the default material, so it is switched here, before the
        // ball lands.
        floor->getShapes()[0]->setMaterial(floorMaterial->getMaterialIndex());
        NxActor* sphere = Sphere(2.5f, sphereMaterial->getMaterialIndex());
        // Falls 2 to the floor, then rises to e^2 x 2.
        float peak = 0.0f;
        // Becomes true once the ball clearly moves upwards. The 0.5 limit keeps small contact
        // velocities from counting as a bounce, and the slowest expected rebound, 0.4 x 6.3 = 2.5,
        // is still far above it.
        bool bounced = false;
        for (int i = 0; i < 200; ++i)
        {
            Step(1);
            const float v = sphere->getLinearVelocity().y;
            if (v > 0.5f)
                bounced = true;
            if (bounced)
                peak = std::max(peak, sphere->getGlobalPosition().y - 0.5f);
            // Moving down again after the bounce means the top has been passed, so later and lower
            // bounces need not be simulated.
            if (bounced && v < 0)
                break;
        }
        // Height goes with the square of speed, so a fall of 2 comes back to 2e²: 0.845 for 0.65,
        // 0.5 for 0.5, 0.32 for 0.4 and 1.28 for 0.8. These lie further apart than the 15 percent
        // allowed for stepping, so a wrong mode cannot pass.
        const float expected = c.restitution * c.restitution * 2.0f;
        EXPECT_NEAR(expected, peak, 0.15f * expected);
        scene->releaseActor(*sphere);
        scene->releaseActor(*floor);
        // Shapes refer to materials by index, so the actors are released first. A material
        // released under a live shape would turn into the default one, which the next test looks
        // at.
        scene->releaseMaterial(*sphereMaterial);
        scene->releaseMaterial(*floorMaterial);
    }
}

TEST_F(PhysicsKitTest, MaterialsKeepTheirIndicesAndAReleasedOneFallsBackToTheDefault)
{
    NxMaterialDesc desc;
    desc.restitution = 1.0f;
    NxMaterial* first = scene->createMaterial(desc);
    NxMaterial* second = scene->createMaterial(desc);
    EXPECT_EQ(1, first->getMaterialIndex());
    EXPECT_EQ(2, second->getMaterialIndex());
    // Two created materials and the default one at index 0, which exists from the start and is
    // part of the count.
    EXPECT_EQ(3u, scene->getNbMaterials());
    // The default material stays whatever is asked.
    scene->releaseMaterial(*scene->getMaterialFromIndex(0));
    EXPECT_NE(nullptr, scene->getMaterialFromIndex(0));

    NxActor* floor = Floor();
    // Ball and floor both use index 1, whose restitution is 1, and that material is then released.
    // If the shapes still used it, the ball would come back up to about 1.5.
    NxActor* sphere = Sphere(1.5f, 1);
    floor->getShapes()[0]->setMaterial(1);
    scene->releaseMaterial(*first);
    EXPECT_EQ(nullptr, scene->getMaterialFromIndex(1));
    // Default material: no bounce.
    float highest = 0.0f;
    bool landed = false;
    for (int i = 0; i < 100; ++i)
    {
        Step(1);
        // The height is recorded only after the first landing, as the drop from 1.5 would
        // otherwise count as the highest point. Resting height is 0.5, so 0.6 is just above it.
        landed = landed || sphere->getGlobalPosition().y < 0.6f;
        if (landed)
            highest = std::max(highest, sphere->getGlobalPosition().y);
    }
    EXPECT_LT(highest, 0.6f);
    NxMaterial* again = scene->createMaterial(desc);
    // The freed index is handed out again even though index 2 is still taken, so an index names a
    // material only until that material is released.
    EXPECT_EQ(1, again->getMaterialIndex());
    NxMaterialDesc invalid;
    // Restitution above 1 would add energy at each bounce; such a description is refused with
    // null.
    invalid.restitution = 1.5f;
    EXPECT_EQ(nullptr, scene->createMaterial(invalid));
}

// Gives the fields set here values of their own and compares the descriptions byte by byte, so a
// field that is dropped or swapped on the way through a material shows up.
TEST_F(PhysicsKitTest, MaterialDescriptionsRoundTrip)
{
    NxMaterialDesc desc;
    desc.dynamicFriction = 0.3f;
    desc.staticFriction = 0.7f;
    desc.restitution = 0.25f;
    desc.dynamicFrictionV = 0.1f;
    desc.staticFrictionV = 0.2f;
    desc.dirOfAnisotropy = NxVec3(0, 0, 1);
    desc.flags = NX_MF_ANISOTROPIC;
    desc.frictionCombineMode = NX_CM_MAX;
    desc.restitutionCombineMode = NX_CM_MULTIPLY;
    ASSERT_TRUE(desc.isValid());
    NxMaterial* material = scene->createMaterial(desc);
    NxMaterialDesc saved;
    material->saveToDesc(saved);
    EXPECT_EQ(0, std::memcmp(&desc, &saved, sizeof desc));
    // Despite its name this is the default material itself, not a new one. Loading overwrites it
    // in place, and index 0 must accept that although it cannot be released.
    NxMaterial* copy = scene->getMaterialFromIndex(0);
    copy->loadFromDesc(saved);
    EXPECT_EQ(0.7f, copy->getStaticFriction());
    EXPECT_EQ(NX_CM_MULTIPLY, copy->getRestitutionCombineMode());
    EXPECT_EQ(0.2f, copy->getStaticFrictionV());
}

// ------------------------------------------------------------ filtering

TEST_F(PhysicsKitTest, TheGroupTableAndTheIgnoreFlagLetBodiesFallThrough)
{
    // The group table and the pair flag are separate switches, and either one alone must be enough
    // to stop the collision.
    struct Case
    {
        const char* name;
        bool groupsCollide;
        bool ignorePair;
        bool fallsThrough;
    };
    const Case cases[] = {
        { "both collide", true, false, false },
        { "groups off", false, false, true },
        { "pair ignored", true, true, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NxActor* floor = Floor(5);
        NxActor* box = Box(0, 1, 0, 1.0f, 0, 3);
        scene->setGroupCollisionFlag(3, 5, c.groupsCollide);
        // Set as (3, 5) and read as (5, 3): the table has to be symmetric.
        EXPECT_EQ(c.groupsCollide, scene->getGroupCollisionFlag(5, 3));
        if (c.ignorePair)
            scene->setShapePairFlags(*floor->getShapes()[0], *box->getShapes()[0], NX_IGNORE_PAIR);
        // One second of free fall from y = 1 covers about 4.9, while a box that collides rests at
        // 0.5. The limit of -1 separates the two clearly.
        Step(50);
        EXPECT_EQ(c.fallsThrough, box->getGlobalPosition().y < -1.0f) << box->getGlobalPosition().y;
        scene->releaseActor(*box);
        scene->releaseActor(*floor);
        // The table belongs to the scene and outlives the actors, so it is put back for the next
        // case.
        scene->setGroupCollisionFlag(3, 5, true);
    }
}

// Turns the pair off while its contact already exists. A kit that looked at the flags only when a
// pair first forms would keep the box on the floor.
TEST_F(PhysicsKitTest, FlagsChangedWhileTouchingApplyToThePairAtOnce)
{
    NxActor* floor = Floor();
    NxActor* box = Box(0, 0.5f, 0);
    Step(10);
    EXPECT_NEAR(0.5f, box->getGlobalPosition().y, 0.05f);
    scene->setShapePairFlags(*floor->getShapes()[0], *box->getShapes()[0], NX_IGNORE_PAIR);
    // Asked for with the shapes in the other order, since the flags belong to the pair and not to
    // its direction.
    EXPECT_EQ(uint32_t(NX_IGNORE_PAIR), scene->getShapePairFlags(*box->getShapes()[0], *floor->getShapes()[0]));
    // 0.4 s of falling takes the box about 0.8 down from 0.5, so its centre ends below the floor's
    // surface.
    Step(20);
    EXPECT_LT(box->getGlobalPosition().y, 0.0f);
}

// The flag is raised after creation and must still work in the steps that follow. Of the friction
// flag, only that it is kept is checked.
TEST_F(PhysicsKitTest, DisabledCollisionLetsAnActorPassThrough)
{
    Floor();
    NxActor* box = Box(0, 1, 0);
    box->raiseActorFlag(NX_AF_DISABLE_COLLISION);
    EXPECT_TRUE(box->readActorFlag(NX_AF_DISABLE_COLLISION));
    Step(50);
    EXPECT_LT(box->getGlobalPosition().y, -1.0f);
    box->raiseActorFlag(NX_AF_FORCE_CONE_FRICTION);
    EXPECT_TRUE(box->readActorFlag(NX_AF_FORCE_CONE_FRICTION));
}

// ------------------------------------------------------------ reports

TEST_F(PhysicsKitTest, ABoxLandingRestingAndLiftedOffReportsStartTouchAndEndInTheirSteps)
{
    NxActor* floor = Floor();
    NxActor* box = Box(0, 0.6f, 0);
    box->setGroup(1);
    int landing = 0;
    // The box starts 0.1 above the floor and should touch after about seven steps. The loop stops
    // at the first report, so exactly one event is there to look at.
    for (int i = 0; i < 40 && landing == 0; ++i)
    {
        Step(1);
        if (!reports.contacts.empty())
            landing = reports.step;
    }
    ASSERT_NE(0, landing);
    ASSERT_EQ(1u, reports.contacts.size());
    const ContactEvent& start = reports.contacts[0];
    // The first step of a touch is both a start and a touch, so the two bits arrive in one event
    // and not as two reports.
    EXPECT_EQ(uint32_t(NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_TOUCH), start.events);
    // The older actor comes first; its normal points away from the box.
    EXPECT_EQ(floor, start.actors[0]);
    EXPECT_EQ(box, start.actors[1]);
    // Two entries mean one shape pair, the only one possible between two actors with a single
    // shape each.
    ASSERT_EQ(2u, start.shapes.size());
    EXPECT_EQ(floor->getShapes()[0], start.shapes[0]);
    EXPECT_EQ(box->getShapes()[0], start.shapes[1]);
    ASSERT_FALSE(start.normals.empty());
    EXPECT_NEAR(-1.0f, start.normals[0].y, 1e-3f);
    EXPECT_GE(start.points, 1);

    // The reference named start points into this vector, so it must not be used from here on.
    reports.contacts.clear();
    Step(5);
    // A resting pair is told once per step for as long as it touches, so five steps give five
    // events that no longer carry the start bit.
    ASSERT_EQ(5u, reports.contacts.size());
    for (const ContactEvent& e : reports.contacts)
        EXPECT_EQ(uint32_t(NX_NOTIFY_ON_TOUCH), e.events);

    reports.contacts.clear();
    // Lifting the box by teleport breaks the contact without a bounce. The end is reported in the
    // next step and has no points, and the three steps after that are too few to fall back 2.5
    // units.
    box->setGlobalPosition(NxVec3(0, 3, 0));
    Step(1);
    ASSERT_EQ(1u, reports.contacts.size());
    EXPECT_EQ(uint32_t(NX_NOTIFY_ON_END_TOUCH), reports.contacts[0].events);
    EXPECT_EQ(0, reports.contacts[0].points);
    reports.contacts.clear();
    Step(3);
    EXPECT_TRUE(reports.contacts.empty());
}

// Pairs that go on touching are told every step in the order of their
// actors' creation, each with that step's points only, and a pair that ends
// is told in its place among them.
TEST_F(PhysicsKitTest, RestingPairsAreToldInCreationOrderEachStepWithItsOwnPoints)
{
    NxActor* floor = Floor();
    // The boxes stand 3 apart, so they touch the floor and not each other, and a step has exactly
    // three pairs to report.
    NxActor* boxes[3] = { Box(-3, 0.5f, 0), Box(0, 0.5f, 0), Box(3, 0.5f, 0) };
    for (NxActor* box : boxes)
        box->setGroup(1);
    // Settled, and well before they fall asleep.
    Step(3);
    // The number of points per box in the first step looked at. Later steps must match it, which
    // catches points that pile up in the stream from one step to the next.
    std::vector<int> firstPoints;
    for (int step = 0; step < 4; ++step)
    {
        reports.contacts.clear();
        Step(1);
        ASSERT_EQ(3u, reports.contacts.size());
        for (int b = 0; b < 3; ++b)
        {
            const ContactEvent& e = reports.contacts[b];
            EXPECT_EQ(uint32_t(NX_NOTIFY_ON_TOUCH), e.events);
            EXPECT_EQ(floor, e.actors[0]);
            EXPECT_EQ(boxes[b], e.actors[1]);
            ASSERT_EQ(2u, e.shapes.size());
            // A flat face on a flat floor makes one patch, and the pair is reduced to at most four
            // points.
            EXPECT_EQ(1u, e.normals.size());
            EXPECT_GE(e.points, 1);
            EXPECT_LE(e.points, 4);
            if (step == 0)
                firstPoints.push_back(e.points);
            else
                EXPECT_EQ(firstPoints[b], e.points) << "box " << b << ", step " << step;
        }
    }
    reports.contacts.clear();
    // The middle box is lifted so that the ended pair has to appear between the two that go on.
    // Ends collected in a list of their own would come first or last and fail the checks below.
    boxes[1]->setGlobalPosition(NxVec3(0, 3, 0));
    Step(1);
    ASSERT_EQ(3u, reports.contacts.size());
    EXPECT_EQ(uint32_t(NX_NOTIFY_ON_TOUCH), reports.contacts[0].events);
    EXPECT_EQ(boxes[0], reports.contacts[0].actors[1]);
    EXPECT_EQ(uint32_t(NX_NOTIFY_ON_END_TOUCH), reports.contacts[1].events);
    EXPECT_EQ(boxes[1], reports.contacts[1].actors[1]);
    EXPECT_EQ(0, reports.contacts[1].points);
    EXPECT_EQ(uint32_t(NX_NOTIFY_ON_TOUCH), reports.contacts[2].events);
    EXPECT_EQ(boxes[2], reports.contacts[2].actors[1]);
}

TEST_F(PhysicsKitTest, PairsReportOnlyTheEventsTheirActorGroupsAskFor)
{
    struct Case
    {
        const char* name;
        NxActorGroup group;
        uint32_t flags;
        // An exact count: ten steps of contact give one report if only start and end are asked
        // for, and ten if touching is asked for as well.
        size_t reportsInTenSteps;
    };
    const Case cases[] = {
        { "group 0 pairs", 0, 0, 0 },
        { "start and end", 2, NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_END_TOUCH, 1 },
        { "also touch", 1, NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_END_TOUCH | NX_NOTIFY_ON_TOUCH, 10 },
    };
    scene->setActorGroupPairFlags(2, 0, NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_END_TOUCH);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // SetUp and the call above store the flags with the higher group first; reading them as
        // (0, group) checks that the order does not matter.
        EXPECT_EQ(c.flags, scene->getActorGroupPairFlags(0, c.group));
        NxActor* floor = Floor();
        NxActor* box = Box(0, 0.5f, 0);
        box->setGroup(c.group);
        Step(10);
        EXPECT_EQ(c.reportsInTenSteps, reports.contacts.size());
        // Cleared before the actors go, so the next case starts from an empty list. An end event
        // told late for the released pair would be counted there and break its exact number.
        reports.contacts.clear();
        scene->releaseActor(*box);
        scene->releaseActor(*floor);
    }
}

// Both slabs lie in the same place and belong to group 1, which asks for reports, so only their
// being static can keep this list empty.
TEST_F(PhysicsKitTest, TwoStaticActorsNeverCollideNorReport)
{
    NxActor* a = Floor();
    NxActor* b = Floor();
    a->setGroup(1);
    b->setGroup(1);
    Step(5);
    EXPECT_TRUE(reports.contacts.empty());
    EXPECT_EQ(2u, scene->getNbStaticShapes());
    EXPECT_EQ(0u, scene->getNbDynamicShapes());
}

// The compound box rests on the floor with two shapes, which gives two shape pairs within one
// actor pair. Releasing both shapes must give a single end event that still lists both pairs, so
// that the listener can account for each of them.
TEST_F(PhysicsKitTest, AReleasedShapeEndsItsPairMarkedAsReleased)
{
    Floor();
    NxBoxShapeDesc first, second;
    first.dimensions = second.dimensions = NxVec3(0.5f, 0.5f, 0.5f);
    second.localPose.t = NxVec3(1, 0, 0);
    NxBodyDesc body;
    NxActorDesc desc;
    desc.shapes = { &first, &second };
    desc.body = &body;
    desc.density = 1;
    desc.globalPose = At(0, 0.5f, 0);
    desc.group = 1;
    NxActor* actor = scene->createActor(desc);
    Step(3);
    ASSERT_FALSE(reports.contacts.empty());
    // Two shape pairs with two shapes each.
    EXPECT_EQ(4u, reports.contacts.back().shapes.size());
    reports.contacts.clear();
    actor->releaseShape(*actor->getShapes()[0]);
    // Index 0 again: after the first release the remaining shape has moved up to the front.
    actor->releaseShape(*actor->getShapes()[0]);
    EXPECT_EQ(0u, actor->getNbShapes());
    Step(1);
    ASSERT_EQ(1u, reports.contacts.size());
    EXPECT_EQ(uint32_t(NX_NOTIFY_ON_END_TOUCH), reports.contacts[0].events);
    ASSERT_EQ(2u, reports.contacts[0].shapeFlags.size());
    // The floor was created first and so comes first in the pair, and the released shape is the
    // second one. It must be flagged and given as null, because the shape no longer exists when
    // the report arrives.
    EXPECT_EQ(uint32_t(NX_SF_IS_INVALID_SECOND), reports.contacts[0].shapeFlags[0]);
    EXPECT_EQ(nullptr, reports.contacts[0].shapes[1]);
}

// The volume spans y = 4.5 to 5.5 and the box has a half height of 0.5, so it is inside while its
// centre lies between 6 and 4. Falling from 7, that takes about 16 steps: one enter, a run of
// stays and one leave.
TEST_F(PhysicsKitTest, TriggersReportEnterStayAndLeaveAndPushNothing)
{
    NxBoxShapeDesc volume;
    volume.dimensions = NxVec3(2, 0.5f, 2);
    volume.shapeFlags = NX_TRIGGER_ENABLE;
    NxActorDesc desc;
    desc.shapes = { &volume };
    desc.globalPose = At(0, 5, 0);
    NxActor* trigger = scene->createActor(desc);
    NxActor* box = Box(0, 7, 0);
    // 1.6 s of free fall is about 12.5 units, enough to pass right through and well out of the
    // volume.
    Step(80);
    // It fell straight through.
    EXPECT_LT(box->getGlobalPosition().y, 3.0f);
    ASSERT_GE(reports.triggers.size(), 3u);
    EXPECT_EQ(uint32_t(NX_TRIGGER_ON_ENTER), reports.triggers.front().status);
    EXPECT_EQ(uint32_t(NX_TRIGGER_ON_LEAVE), reports.triggers.back().status);
    // Leaves out the first and the last entry, which are the enter and the leave.
    for (size_t i = 1; i + 1 < reports.triggers.size(); ++i)
        EXPECT_EQ(uint32_t(NX_TRIGGER_ON_STAY), reports.triggers[i].status);
    // One report per step, in consecutive steps.
    for (size_t i = 1; i < reports.triggerSteps.size(); ++i)
        EXPECT_EQ(reports.triggerSteps[i - 1] + 1, reports.triggerSteps[i]);
    EXPECT_EQ(trigger->getShapes()[0], reports.triggers.front().trigger);
    EXPECT_EQ(box->getShapes()[0], reports.triggers.front().other);
    EXPECT_TRUE(reports.contacts.empty());
}

// The same fall as in the test before, but the stay flag is not set on the shape, so the steps
// spent inside must pass without a report.
TEST_F(PhysicsKitTest, TriggerShapesAskOnlyForTheirOwnEvents)
{
    NxBoxShapeDesc volume;
    volume.dimensions = NxVec3(2, 0.5f, 2);
    volume.shapeFlags = NX_TRIGGER_ON_ENTER | NX_TRIGGER_ON_LEAVE;
    NxActorDesc desc;
    desc.shapes = { &volume };
    desc.globalPose = At(0, 5, 0);
    scene->createActor(desc);
    Box(0, 7, 0);
    Step(80);
    ASSERT_EQ(2u, reports.triggers.size());
    EXPECT_EQ(uint32_t(NX_TRIGGER_ON_ENTER), reports.triggers[0].status);
    EXPECT_EQ(uint32_t(NX_TRIGGER_ON_LEAVE), reports.triggers[1].status);
}

// The box is placed 0.01 deep in the floor, so even a step of no length has a contact to find. The
// height is compared exactly, since neither gravity nor the correction of the overlap may move it.
TEST_F(PhysicsKitTest, AZeroLengthStepFindsAStartAndQueuesItWithoutMoving)
{
    Floor();
    NxActor* box = Box(0, 0.49f, 0);
    box->setGroup(1);
    scene->simulate(0);
    scene->flushStream();
    // Finding the contact and telling about it are separate: the event stays queued through
    // simulate and flushStream, and only fetchResults delivers it.
    EXPECT_TRUE(reports.contacts.empty());
    scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
    ASSERT_EQ(1u, reports.contacts.size());
    EXPECT_TRUE(reports.contacts[0].events & NX_NOTIFY_ON_START_TOUCH);
    EXPECT_EQ(0.49f, box->getGlobalPosition().y);
    // The next real step goes on touching: no second start.
    Step(1);
    ASSERT_EQ(2u, reports.contacts.size());
    EXPECT_EQ(uint32_t(NX_NOTIFY_ON_TOUCH), reports.contacts[1].events);
}

// ------------------------------------------------------------ descriptors and parameters

TEST_F(PhysicsKitTest, ABodySavedToItsDescriptionAndLoadedBackHasTheSameState)
{
    NxActor* box = Box(1, 4, 2, 3.0f, NX_BF_FROZEN_ROT_X);
    box->setLinearVelocity(NxVec3(1, 2, 3));
    box->setAngularVelocity(NxVec3(0, 0.5f, 0));
    box->setLinearDamping(0.3f);
    box->setAngularDamping(0.7f);
    box->setSolverIterationCount(9);
    box->setSleepLinearVelocity(0.2f);
    // Moves the centre of mass 0.1 off the actor's origin, so that the mass frame has to survive
    // the round trip and not just the plain numbers.
    box->setCMassOffsetLocalPosition(NxVec3(0.1f, 0, 0));
    NxBodyDesc body;
    ASSERT_TRUE(box->saveBodyToDesc(body));
    ASSERT_TRUE(body.isValid());
    NxBoxShapeDesc shape;
    shape.dimensions = NxVec3(0.5f, 0.5f, 0.5f);
    NxActorDesc desc;
    desc.shapes = { &shape };
    desc.body = &body;
    // The body description does not carry the actor's pose, so it is passed separately.
    desc.globalPose = box->getGlobalPose();
    NxActor* copy = scene->createActor(desc);
    ASSERT_NE(nullptr, copy);
    NxBodyDesc again;
    copy->saveBodyToDesc(again);
    // Comparing all bytes also covers fields that have no check of their own below.
    EXPECT_EQ(0, std::memcmp(&body, &again, sizeof body));
    EXPECT_EQ(3.0f, copy->getMass());
    EXPECT_EQ(2.0f, copy->getLinearVelocity().y);
    EXPECT_EQ(0.1f, copy->getCMassLocalPosition().x);
    EXPECT_TRUE(copy->readBodyFlag(NX_BF_FROZEN_ROT_X));
    NxActor* floor = Floor();
    NxBodyDesc none;
    // A static actor has no body to describe, so the call answers false.
    EXPECT_FALSE(floor->saveBodyToDesc(none));
}

TEST_F(PhysicsKitTest, ParametersAreKeptByNumberAndRefusedWhenUnknownOrNotFinite)
{
    // The last two are bare numbers without a name in this list. They must be stored and read back
    // like the named ones.
    const NxParameter numbers[] = { NX_SKIN_WIDTH, NX_DEFAULT_SLEEP_LIN_VEL_SQUARED, NX_DEFAULT_SLEEP_ANG_VEL_SQUARED,
                                    NX_BOUNCE_THRESHOLD, NX_MAX_ANGULAR_VELOCITY, NX_CONTINUOUS_CD, NX_CCD_EPSILON,
                                    98, 127 };
    for (NxParameter p : numbers)
    {
        EXPECT_TRUE(sdk->setParameter(p, 0.125f + p));
        // An eighth plus a small whole number has an exact float form, so an exact comparison is
        // right here. Each parameter gets a different value, so two that share a slot would show.
        EXPECT_EQ(0.125f + p, sdk->getParameter(p)) << p;
    }
    const size_t errors = output.errors.size();
    EXPECT_FALSE(sdk->setParameter(NX_PARAMS_NUM_VALUES, 1.0f));
    EXPECT_FALSE(sdk->setParameter(NX_SKIN_WIDTH, kNaN));
    // The value from the loop is still there: 0.125 + 1, as the skin width is parameter 1. The
    // refused NaN must not have replaced it.
    EXPECT_EQ(1.125f, sdk->getParameter(NX_SKIN_WIDTH));
    EXPECT_EQ(errors + 2, output.errors.size());
}

// The parameters hold squares and a body holds the plain speed, so the root has to be taken on
// creation: 0.09 gives 0.3 and 0.25 gives 0.5. They are set before the box is made because only
// new bodies take them over.
TEST_F(PhysicsKitTest, NewBodiesTakeTheSleepDefaultsFromTheSquaredParameters)
{
    sdk->setParameter(NX_DEFAULT_SLEEP_LIN_VEL_SQUARED, 0.09f);
    sdk->setParameter(NX_DEFAULT_SLEEP_ANG_VEL_SQUARED, 0.25f);
    NxActor* box = Box(0, 3, 0);
    EXPECT_NEAR(0.3f, box->getSleepLinearVelocity(), 1e-6f);
    EXPECT_NEAR(0.5f, box->getSleepAngularVelocity(), 1e-6f);
}

// Runs a table of setters, each with a bad value and a check that nothing changed. The cases share
// one box and one scene, so a value that slipped through could also upset later cases. No real
// step is taken, and the box keeps its height of 3 throughout.
TEST_F(PhysicsKitTest, InvalidValuesAreRefusedWithAnErrorAndTheOldValueKept)
{
    NxActor* box = Box(0, 3, 0, 2.0f);
    struct Case
    {
        const char* name;
        std::function<void()> set;
        std::function<bool()> unchanged;
    };
    // Only x is NaN, so a setter that checks just one of the other components would let it
    // through.
    const NxVec3 nan3(kNaN, 0, 0);
    const std::vector<Case> cases = {
        { "gravity", [&] { scene->setGravity(nan3); },
          [&] {
              NxVec3 g;
              scene->getGravity(g);
              return g.y == -9.81f && g.x == 0;
          } },
        { "velocity", [&] { box->setLinearVelocity(nan3); }, [&] { return box->getLinearVelocity().x == 0; } },
        { "angular velocity", [&] { box->setAngularVelocity(nan3); }, [&] { return box->getAngularVelocity().x == 0; } },
        { "force", [&] { box->addForce(nan3, NX_IMPULSE, true); }, [&] { return box->getLinearVelocity().x == 0; } },
        { "torque", [&] { box->addTorque(nan3, NX_IMPULSE, true); }, [&] { return box->getAngularVelocity().x == 0; } },
        { "mass zero", [&] { box->setMass(0); }, [&] { return box->getMass() == 2.0f; } },
        { "mass negative", [&] { box->setMass(-1); }, [&] { return box->getMass() == 2.0f; } },
        { "mass nan", [&] { box->setMass(kNaN); }, [&] { return box->getMass() == 2.0f; } },
        { "inertia", [&] { box->setMassSpaceInertiaTensor(NxVec3(0, 1, 1)); },
          [&] { return box->getMassSpaceInertiaTensor().x > 0; } },
        { "damping", [&] { box->setLinearDamping(kNaN); }, [&] { return box->getLinearDamping() == 0; } },
        { "pose", [&] { box->setGlobalPosition(nan3); }, [&] { return box->getGlobalPosition().y == 3.0f; } },
        { "rotation", [&] { box->setGlobalOrientationQuat(NxQuat(0, 0, 0, 0)); },
          [&] { return box->getGlobalOrientationQuat().w == 1.0f; } },
        { "size", [&] { box->getShapes()[0]->setDimensions(NxVec3(kNaN, 1, 1)); },
          [&] { return box->getShapes()[0]->getDimensions().x == 0.5f; } },
        { "move of a dynamic body", [&] { box->moveGlobalPosition(NxVec3(9, 9, 9)); },
          [&] { return box->getGlobalPosition().x == 0; } },
        { "step", [&] { scene->simulate(kNaN); }, [&] { return box->getGlobalPosition().y == 3.0f; } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const size_t errors = output.errors.size();
        c.set();
        // Exactly one error for each refusal: silence would hide the mistake from the caller, and
        // a second message would mean it was passed on to another check.
        EXPECT_EQ(errors + 1, output.errors.size());
        EXPECT_TRUE(c.unchanged());
    }
    NxBodyDesc body;
    body.mass = kNaN;
    EXPECT_FALSE(body.isValid());
    NxBoxShapeDesc shape;
    shape.dimensions = NxVec3(1, 1, 1);
    NxActorDesc desc;
    desc.shapes = { &shape };
    desc.body = &body;
    EXPECT_EQ(nullptr, scene->createActor(desc));
}

// At 200 units a second the ball covers 4 units per step, so from x = -1 it lands at 3 and jumps a
// wall only 0.1 thick. After three steps it is at 11 without continuous collision, and has to stay
// on the near side with it.
TEST_F(PhysicsKitTest, ContinuousCollisionStopsAFastSmallBodyAtAThinWall)
{
    struct Case
    {
        bool continuous;
        bool passes;
    };
    for (const Case c : { Case{ false, true }, Case{ true, false } })
    {
        SCOPED_TRACE(c.continuous);
        // Set before the shapes and bodies of the case are made, so they are created under the
        // setting being tested.
        sdk->setParameter(NX_CONTINUOUS_CD, c.continuous ? 1.0f : 0.0f);
        NxBoxShapeDesc wallShape;
        wallShape.dimensions = NxVec3(0.05f, 5, 5);
        NxActorDesc wallDesc;
        wallDesc.shapes = { &wallShape };
        NxActor* wall = scene->createActor(wallDesc);
        // Six corners 0.1 from the centre along the axes, the same as the ball's radius, joined by
        // the eight triangles below into a closed octahedron.
        const float points[] = { -0.1f, 0, 0, 0.1f, 0, 0, 0, -0.1f, 0, 0, 0.1f, 0, 0, 0, -0.1f, 0, 0, 0.1f };
        const uint32_t triangles[] = { 0, 2, 4, 2, 1, 4, 1, 3, 4, 3, 0, 4, 2, 0, 5, 1, 2, 5, 3, 1, 5, 0, 3, 5 };
        NxSimpleTriangleMesh mesh;
        mesh.numVertices = 6;
        mesh.numTriangles = 8;
        mesh.pointStrideBytes = 12;
        mesh.triangleStrideBytes = 12;
        mesh.points = points;
        mesh.triangles = triangles;
        NxCCDSkeleton* skeleton = sdk->createCCDSkeleton(mesh);
        ASSERT_NE(nullptr, skeleton);
        NxSphereShapeDesc ball;
        ball.radius = 0.1f;
        ball.ccdSkeleton = skeleton;
        NxBodyDesc body;
        body.flags = NX_BF_DISABLE_GRAVITY;
        body.linearVelocity = NxVec3(200, 0, 0);
        NxActorDesc desc;
        desc.shapes = { &ball };
        desc.body = &body;
        desc.density = 1;
        desc.globalPose = At(-1, 0, 0);
        NxActor* bullet = scene->createActor(desc);
        Step(3);
        EXPECT_EQ(c.passes, bullet->getGlobalPosition().x > 0.5f) << bullet->getGlobalPosition().x;
        scene->releaseActor(*bullet);
        scene->releaseActor(*wall);
        // The ball's shape refers to the skeleton, so the actor has to be released before it.
        sdk->releaseCCDSkeleton(*skeleton);
    }
}

TEST_F(PhysicsKitTest, TheSameCreationsAndStepsGiveBitIdenticalPosesAndReports)
{
    // Builds the same stack in a scene of its own, so nothing is left over from the other run.
    // Only event flags are kept for comparison, as actor and shape addresses may differ between
    // runs.
    auto run = [&](std::vector<float>& poses, std::vector<uint32_t>& events) {
        NxSceneDesc desc;
        desc.gravity = NxVec3(0, -9.81f, 0);
        NxScene* own = sdk->createScene(desc);
        Reports local;
        own->setUserContactReport(&local);
        own->setActorGroupPairFlags(1, 0, NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_END_TOUCH | NX_NOTIFY_ON_TOUCH);
        NxBoxShapeDesc floorShape;
        floorShape.dimensions = NxVec3(10, 0.5f, 10);
        NxActorDesc floorDesc;
        floorDesc.shapes = { &floorShape };
        floorDesc.globalPose = At(0, -0.5f, 0);
        own->createActor(floorDesc);
        std::vector<NxActor*> boxes;
        for (int i = 0; i < 12; ++i)
        {
            NxBoxShapeDesc box;
            box.dimensions = NxVec3(0.5f, 0.5f, 0.5f);
            NxBodyDesc body;
            NxActorDesc actor;
            actor.shapes = { &box };
            actor.body = &body;
            actor.density = 1;
            actor.group = 1;
            // Twelve boxes with gaps of 0.05, shifted sideways by up to 0.6 and 0.2. The uneven
            // stack makes many contacts, in which even a small difference in solving order would
            // grow and show in the final poses.
            actor.globalPose = At(0.3f * (i % 3), 0.6f + 1.05f * i, 0.2f * (i % 2));
            boxes.push_back(own->createActor(actor));
        }
        for (int s = 0; s < 100; ++s)
        {
            own->simulate(kStep);
            own->fetchResults(NX_RIGID_BODY_FINISHED, true);
        }
        for (NxActor* box : boxes)
        {
            const NxVec3 p = box->getGlobalPosition();
            const NxQuat q = box->getGlobalOrientationQuat();
            poses.insert(poses.end(), { p.x, p.y, p.z, q.x, q.y, q.z, q.w });
        }
        for (const ContactEvent& e : local.contacts)
            events.push_back(e.events);
        sdk->releaseScene(*own);
    };
    std::vector<float> firstPoses, secondPoses;
    std::vector<uint32_t> firstEvents, secondEvents;
    run(firstPoses, firstEvents);
    run(secondPoses, secondEvents);
    ASSERT_EQ(firstPoses.size(), secondPoses.size());
    // Compares the bits and not the values, so even a last-digit difference counts.
    EXPECT_EQ(0, std::memcmp(firstPoses.data(), secondPoses.data(), firstPoses.size() * sizeof(float)));
    EXPECT_EQ(firstEvents, secondEvents);
    // Two empty lists would be equal as well, so this makes sure there was something to compare.
    EXPECT_FALSE(firstEvents.empty());
}
} // namespace

// ------------------------------------------------------------ queries

namespace
{
const float kInf = std::numeric_limits<float>::infinity();

// Leaving out the body makes the actor static. The description is used only during the call, so
// callers may pass one from their own stack.
NxActor* StaticShape(NxScene* scene, const NxShapeDesc& shape, const NxMat34& pose)
{
    NxActorDesc actor;
    actor.shapes.push_back(&shape);
    actor.globalPose = pose;
    return scene->createActor(actor);
}

NxActor* StaticBox(NxScene* scene, const NxVec3& at, const NxVec3& half, NxCollisionGroup group = 0,
                   uint32_t shapeFlags = 0)
{
    NxBoxShapeDesc box;
    box.dimensions = half;
    box.group = group;
    box.shapeFlags = shapeFlags;
    return StaticShape(scene, box, At(at.x, at.y, at.z));
}

void ExpectNear(const NxVec3& expected, const NxVec3& actual, float tolerance, const std::string& what)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance) << what;
    EXPECT_NEAR(expected.y, actual.y, tolerance) << what;
    EXPECT_NEAR(expected.z, actual.z, tolerance) << what;
}

// Keeps each hit in the order it was told. Answering true asks for the next one.
struct HitList : NxUserRaycastReport
{
    std::vector<NxRaycastHit> hits;
    bool onHit(const NxRaycastHit& hit) override
    {
        hits.push_back(hit);
        return true;
    }
};

// Appends instead of assigning, so the list is complete even if the results arrive in several
// batches.
struct ShapeList : NxUserEntityReport<NxShape*>
{
    std::vector<NxShape*> shapes;
    bool onEvent(uint32_t count, NxShape** entities) override
    {
        shapes.insert(shapes.end(), entities, entities + count);
        return true;
    }
};
} // namespace

// Places one shape at the origin and works out the hit by hand. The sphere of radius 2 is met at
// height 1, so x = -√3, the distance is 10 - √3 = 8.27, and the normal is the point divided by 2.
// The capsule stands along y with its height between the cap centres, so its tip is at 1 + 0.5 =
// 1.5.
TEST_F(PhysicsKitTest, RaysHitEachShapeKindAtThePointNormalAndDistanceWorkedOutByHand)
{
    NxBoxShapeDesc box;
    box.dimensions = NxVec3(1, 2, 3);
    NxSphereShapeDesc sphere;
    sphere.radius = 2;
    NxCapsuleShapeDesc capsule;
    capsule.radius = 0.5f;
    capsule.height = 2;
    const float s3 = std::sqrt(3.0f);
    struct Case
    {
        const char* name;
        const NxShapeDesc* shape;
        NxRay ray;
        NxVec3 point, normal;
        float distance;
    } cases[] = {
        { "box face", &box, NxRay(NxVec3(-10, 0.5f, 0.5f), NxVec3(1, 0, 0)), NxVec3(-1, 0.5f, 0.5f), NxVec3(-1, 0, 0), 9 },
        { "box top", &box, NxRay(NxVec3(0.2f, 10, -1), NxVec3(0, -1, 0)), NxVec3(0.2f, 2, -1), NxVec3(0, 1, 0), 8 },
        { "sphere off centre", &sphere, NxRay(NxVec3(-10, 1, 0), NxVec3(1, 0, 0)), NxVec3(-s3, 1, 0),
          NxVec3(-s3 / 2, 0.5f, 0), 10 - s3 },
        { "capsule cap", &capsule, NxRay(NxVec3(0, -10, 0), NxVec3(0, 1, 0)), NxVec3(0, -1.5f, 0), NxVec3(0, -1, 0),
          8.5f },
        { "capsule side", &capsule, NxRay(NxVec3(-10, 0.5f, 0), NxVec3(1, 0, 0)), NxVec3(-0.5f, 0.5f, 0),
          NxVec3(-1, 0, 0), 9.5f },
    };
    for (const Case& c : cases)
    {
        NxActor* actor = StaticShape(scene, *c.shape, NxMat34());
        ASSERT_NE(nullptr, actor) << c.name;
        NxRaycastHit hit;
        // Filled with odd values beforehand. These shapes have no triangles, so the query must
        // write zeroes over them rather than leave the fields untouched.
        hit.faceID = 7;
        hit.u = hit.v = 0.5f;
        NxShape* shape = scene->raycastClosestShape(c.ray, NX_ALL_SHAPES, hit, 0xFFFFFFFFu, 100, 0xFFFFFFFFu);
        ASSERT_EQ(actor->getShapes()[0], shape) << c.name;
        EXPECT_EQ(shape, hit.shape) << c.name;
        ExpectNear(c.point, hit.worldImpact, 2e-3f, c.name);
        ExpectNear(c.normal, hit.worldNormal, 2e-3f, c.name);
        EXPECT_NEAR(c.distance, hit.distance, 2e-3f) << c.name;
        EXPECT_EQ(0u, hit.faceID) << c.name;
        EXPECT_EQ(0.0f, hit.u) << c.name;
        EXPECT_EQ(0.0f, hit.v) << c.name;
        // The shape's own test agrees; a maximum short of the hit misses.
        NxRaycastHit own;
        EXPECT_TRUE(shape->raycast(c.ray, 100, 0xFFFFFFFFu, own, false)) << c.name;
        EXPECT_NEAR(c.distance, own.distance, 2e-3f) << c.name;
        EXPECT_FALSE(scene->raycastAnyShape(c.ray, NX_ALL_SHAPES, 0xFFFFFFFFu, c.distance - 0.1f)) << c.name;
        EXPECT_TRUE(scene->raycastAnyShape(c.ray, NX_ALL_SHAPES, 0xFFFFFFFFu, c.distance + 0.1f)) << c.name;
        scene->releaseActor(*actor);
    }
}

// Three boxes stand in line: group 1 at x = 2, group 3 at x = 6 and a dynamic one of group 0 at x
// = 10. A shape counts only if its group's bit is in the mask and its actor is of the kind asked
// for, and the nearest of those wins. A mask of zero finds nothing.
TEST_F(PhysicsKitTest, RaysSelectShapesByGroupBitAndActorKind)
{
    NxActor* near = StaticBox(scene, NxVec3(2, 0, 0), NxVec3(0.5f, 0.5f, 0.5f), 1);
    NxActor* far = StaticBox(scene, NxVec3(6, 0, 0), NxVec3(0.5f, 0.5f, 0.5f), 3);
    NxActor* body = Box(10, 0, 0, 1, NX_BF_DISABLE_GRAVITY, 0);
    const NxRay ray(NxVec3(0, 0, 0), NxVec3(1, 0, 0));
    struct Case
    {
        uint32_t groups;
        NxShapesType kind;
        NxActor* expected;
    } cases[] = {
        { 0u, NX_ALL_SHAPES, nullptr },
        { 1u << 1, NX_ALL_SHAPES, near },
        { 1u << 3, NX_ALL_SHAPES, far },
        { 1u << 0, NX_ALL_SHAPES, body },
        { 1u << 0, NX_STATIC_SHAPES, nullptr },
        { 0xFFFFFFFFu, NX_DYNAMIC_SHAPES, body },
        { 0xFFFFFFFFu, NX_STATIC_SHAPES, near },
    };
    for (const Case& c : cases)
    {
        NxRaycastHit hit;
        NxShape* shape = scene->raycastClosestShape(ray, c.kind, hit, c.groups, 100, 0xFFFFFFFFu);
        EXPECT_EQ(c.expected ? c.expected->getShapes()[0] : nullptr, shape) << c.groups << " " << c.kind;
        EXPECT_EQ(c.expected != nullptr, scene->raycastAnyShape(ray, c.kind, c.groups, 100)) << c.groups;
    }
}

// The flag against ray casts must affect the scene's ray queries only. The sphere at x = 1.2 with
// radius 0.5 reaches to 0.7, inside the box that ends at 1, and the capsule runs straight through
// it.
TEST_F(PhysicsKitTest, ATriggerThatRaysSkipIsFoundByOverlapsAndSweeps)
{
    NxActor* trigger =
        StaticBox(scene, NxVec3(0, 0, 0), NxVec3(1, 1, 1), 0, NX_TRIGGER_ENABLE | NX_SF_DISABLE_RAYCASTING);
    NxShape* shape = trigger->getShapes()[0];
    const NxRay ray(NxVec3(-5, 0, 0), NxVec3(1, 0, 0));
    NxRaycastHit hit;
    HitList all;
    EXPECT_EQ(nullptr, scene->raycastClosestShape(ray, NX_ALL_SHAPES, hit, 0xFFFFFFFFu, 100, 0xFFFFFFFFu));
    EXPECT_FALSE(scene->raycastAnyShape(ray, NX_ALL_SHAPES, 0xFFFFFFFFu, 100));
    EXPECT_EQ(0u, scene->raycastAllShapes(ray, all, NX_ALL_SHAPES, 0xFFFFFFFFu, 100, 0xFFFFFFFFu));
    EXPECT_TRUE(scene->checkOverlapSphere(NxSphere(NxVec3(1.2f, 0, 0), 0.5f), NX_ALL_SHAPES, 0xFFFFFFFFu));
    EXPECT_TRUE(scene->checkOverlapCapsule(NxCapsule(NxVec3(0, 3, 0), NxVec3(0, -3, 0), 0.1f), NX_ALL_SHAPES,
                                           0xFFFFFFFFu));
    ShapeList candidates;
    // No array is given, only a receiver, so the shapes arrive through the callback while the call
    // still returns their number.
    EXPECT_EQ(1u, scene->overlapSphereShapes(NxSphere(NxVec3(1.2f, 0, 0), 0.5f), NX_ALL_SHAPES, 0, nullptr,
                                             &candidates, 0xFFFFFFFFu));
    EXPECT_EQ(std::vector<NxShape*>{ shape }, candidates.shapes);
    NxSweepQueryHit sweep;
    // Both ends of the capsule are the same point, which makes it a sphere of radius 0.5. It
    // travels from -5 until it meets the face at -1, that is 3.5 of the 10 units, hence t = 0.35.
    ASSERT_EQ(1u, scene->linearCapsuleSweep(NxCapsule(NxVec3(-5, 0, 0), NxVec3(-5, 0, 0), 0.5f), NxVec3(10, 0, 0),
                                            NX_SF_STATICS | NX_SF_DYNAMICS, nullptr, 1, &sweep, nullptr,
                                            0xFFFFFFFFu));
    EXPECT_EQ(shape, sweep.hitShape);
    EXPECT_NEAR(0.35f, sweep.t, 2e-3f);
    // The shape's own ray test does not look at its flags.
    EXPECT_TRUE(shape->raycast(ray, 100, 0xFFFFFFFFu, hit, false));
}

TEST_F(PhysicsKitTest, AllHitsOfARayThroughThreeBoxesComeInTheSameOrderEveryRun)
{
    const NxRay ray(NxVec3(0, 0, 0), NxVec3(1, 0, 0));
    // The same scene built again gives its hits in the same order.
    auto order = [&](NxScene* where) {
        std::vector<NxShape*> boxes;
        // Created out of order along the ray, so creation order and distance order differ. The
        // test fixes neither; it only wants the order to be the same each time.
        for (float x : { 9.0f, 3.0f, 6.0f })
            boxes.push_back(StaticBox(where, NxVec3(x, 0, 0), NxVec3(0.5f, 0.5f, 0.5f))->getShapes()[0]);
        std::vector<long> indices;
        // The query runs twice in each scene, giving six indices, and the two halves are compared
        // further down.
        for (int query = 0; query < 2; ++query)
        {
            HitList all;
            EXPECT_EQ(3u, where->raycastAllShapes(ray, all, NX_ALL_SHAPES, 0xFFFFFFFFu, 100, 0xFFFFFFFFu));
            EXPECT_EQ(3u, all.hits.size());
            for (const NxRaycastHit& hit : all.hits)
            {
                // Hits are noted as positions in the creation list, because the shape addresses of
                // two scenes cannot be compared. A shape that is not in the list would give 3,
                // which a later check rules out.
                indices.push_back(std::find(boxes.begin(), boxes.end(), hit.shape) - boxes.begin());
                EXPECT_NEAR(hit.shape->getGlobalPose().t.x - 0.5f, hit.distance, 2e-3f);
            }
        }
        return indices;
    };
    const std::vector<long> first = order(scene);
    NxScene* again = sdk->createScene(NxSceneDesc());
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(first, order(again));
    sdk->releaseScene(*again);
    ASSERT_EQ(6u, first.size());
    EXPECT_EQ(std::vector<long>(first.begin(), first.begin() + 3), std::vector<long>(first.begin() + 3, first.end()));
    for (long index : first)
        EXPECT_LT(index, 3);
    // A report that answers false stops after its first hit.
    struct StopAtOne : NxUserRaycastReport
    {
        int calls = 0;
        // Counts the call first, so the first hit already gets false and a second call would show
        // as 2.
        bool onHit(const NxRaycastHit&) override { return ++calls < 1; }
    } stop;
    scene->raycastAllShapes(ray, stop, NX_ALL_SHAPES, 0xFFFFFFFFu, 100, 0xFFFFFFFFu);
    EXPECT_EQ(1, stop.calls);
    HitList shortRay;
    // The near faces lie at 2.5, 5.5 and 8.5, so a ray of length 4 reaches only the first.
    EXPECT_EQ(1u, scene->raycastAllShapes(ray, shortRay, NX_ALL_SHAPES, 0xFFFFFFFFu, 4, 0xFFFFFFFFu));
}

// The runtime hands an unlimited ray over as the largest float: a box far
// out, one at a time, is still hit by it at its face, by each kind of query.
TEST_F(PhysicsKitTest, LongestRaysHitFarBoxesAtTheirFaces)
{
    // The largest finite value is a legal length, while an infinite one is refused, as the test of
    // bad inputs shows.
    const float longest = std::numeric_limits<float>::max();
    struct Case
    {
        const char* name;
        float x;
        float length;
    } cases[] = {
        { "ten thousand", 1e4f, longest }, { "two million", 2e6f, longest }, { "ten million", 1e7f, longest },
        { "a hundred million", 1e8f, longest }, { "ten million, finite ray", 1e7f, 2e7f },
    };
    for (const Case& c : cases)
    {
        NxActor* actor = StaticBox(scene, NxVec3(c.x, 0, 0), NxVec3(0.5f, 0.5f, 0.5f));
        ASSERT_NE(nullptr, actor) << c.name;
        NxShape* shape = actor->getShapes()[0];
        // The face's distance to within the float spacing out there.
        const float tolerance = std::max(0.05f, c.x * 1e-7f);
        const NxRay ray(NxVec3(0, 0, 0), NxVec3(1, 0, 0));
        NxRaycastHit closest;
        EXPECT_EQ(shape, scene->raycastClosestShape(ray, NX_ALL_SHAPES, closest, 0xFFFFFFFFu, c.length, 0xFFFFFFFFu))
            << c.name;
        EXPECT_NEAR(c.x - 0.5f, closest.distance, tolerance) << c.name;
        EXPECT_TRUE(scene->raycastAnyShape(ray, NX_ALL_SHAPES, 0xFFFFFFFFu, c.length)) << c.name;
        HitList all;
        EXPECT_EQ(1u, scene->raycastAllShapes(ray, all, NX_ALL_SHAPES, 0xFFFFFFFFu, c.length, 0xFFFFFFFFu)) << c.name;
        NxRaycastHit own;
        EXPECT_TRUE(shape->raycast(ray, c.length, 0xFFFFFFFFu, own, false)) << c.name;
        EXPECT_NEAR(c.x - 0.5f, own.distance, tolerance) << c.name;
        // Short of the box, nothing.
        EXPECT_FALSE(scene->raycastAnyShape(ray, NX_ALL_SHAPES, 0xFFFFFFFFu, c.x - 1.0f)) << c.name;
        // The boxes lie on the same ray, so a nearer one left standing would hide the next.
        scene->releaseActor(*actor);
    }
}

TEST_F(PhysicsKitTest, CapsuleSweepsReachFarBoxesAndStopAtTheRoomGiven)
{
    StaticBox(scene, NxVec3(100000, 0, 0), NxVec3(0.5f, 0.5f, 0.5f));
    const float length = 1000000.0f;
    NxSweepQueryHit hit;
    ASSERT_EQ(1u, scene->linearCapsuleSweep(NxCapsule(NxVec3(0, -0.5f, 0), NxVec3(0, 0.5f, 0), 0.25f),
                                            NxVec3(length, 0, 0), NX_SF_STATICS | NX_SF_DYNAMICS, nullptr, 1, &hit,
                                            nullptr, 0xFFFFFFFFu));
    // The capsule stops when its side meets the face: 100000 - 0.5 - 0.25 = 99999.25. The result t
    // is a fraction of the whole motion, so it is multiplied by the length to get a distance.
    EXPECT_NEAR(100000.0f - 0.75f, hit.t * length, 0.05f);
    ExpectNear(NxVec3(-1, 0, 0), hit.normal, 1e-2f, "normal");
    EXPECT_NEAR(99999.5f, hit.point.x, 0.05f);

    // 200 boxes in a row: the closest alone, or every hit up to the room.
    for (int i = 0; i < 200; ++i)
        StaticBox(scene, NxVec3(0, 0, 2.0f + 2.0f * i), NxVec3(0.5f, 0.5f, 0.5f));
    // Holds more than the 128 entries offered to the call. The sweep passes all 200 boxes, the
    // last at z = 400, and must stop at the room it was given.
    std::vector<NxSweepQueryHit> hits(200);
    const NxCapsule probe(NxVec3(0, -0.2f, 0), NxVec3(0, 0.2f, 0), 0.2f);
    EXPECT_EQ(128u, scene->linearCapsuleSweep(probe, NxVec3(0, 0, 1000), NX_SF_STATICS | NX_SF_DYNAMICS | NX_SF_ALL_HITS,
                                              nullptr, 128, hits.data(), nullptr, 0xFFFFFFFFu));
    ASSERT_EQ(1u, scene->linearCapsuleSweep(probe, NxVec3(0, 0, 1000), NX_SF_STATICS | NX_SF_DYNAMICS, nullptr, 1,
                                            hits.data(), nullptr, 0xFFFFFFFFu));
    // The first box's face is at 1.5 and the capsule's radius is 0.2, so it travels 1.3.
    EXPECT_NEAR(1.3f, hits[0].t * 1000, 2e-2f);
    // Dynamic shapes only: the boxes are static.
    EXPECT_EQ(0u, scene->linearCapsuleSweep(probe, NxVec3(0, 0, 1000), NX_SF_DYNAMICS, nullptr, 1, hits.data(),
                                            nullptr, 0xFFFFFFFFu));
}

// The body's two boxes hang at x = -2 and 2, with their undersides at 9.5. The obstacle below the
// right one has its top at 6.5 and the one below the left at 3.5, giving 3 and 6 units of travel.
// A sweep that moved only the first shape would miss the nearer hit.
TEST_F(PhysicsKitTest, ABodysSweepMovesEveryOneOfItsShapes)
{
    NxBoxShapeDesc left, right;
    left.dimensions = right.dimensions = NxVec3(0.5f, 0.5f, 0.5f);
    left.localPose = At(-2, 0, 0);
    right.localPose = At(2, 0, 0);
    NxBodyDesc body;
    body.mass = 1;
    body.massSpaceInertia = NxVec3(1, 1, 1);
    body.flags = NX_BF_DISABLE_GRAVITY;
    NxActorDesc desc;
    desc.shapes = { &left, &right };
    desc.body = &body;
    desc.globalPose = At(0, 10, 0);
    NxActor* actor = scene->createActor(desc);
    ASSERT_NE(nullptr, actor);
    // Under the right shape 3 below it, under the left 6 below.
    NxShape* underRight = StaticBox(scene, NxVec3(2, 6, 0), NxVec3(0.5f, 0.5f, 0.5f))->getShapes()[0];
    NxShape* underLeft = StaticBox(scene, NxVec3(-2, 3, 0), NxVec3(0.5f, 0.5f, 0.5f))->getShapes()[0];
    NxSweepQueryHit hits[4];
    ASSERT_EQ(1u, actor->linearSweep(NxVec3(0, -20, 0), NX_SF_STATICS | NX_SF_DYNAMICS, nullptr, 4, hits, nullptr));
    EXPECT_EQ(underRight, hits[0].hitShape);
    // Shapes keep the order of the description, so index 1 is the right-hand box, the one that
    // hits first.
    EXPECT_EQ(actor->getShapes()[1], hits[0].sweepShape);
    EXPECT_NEAR(3.0f, hits[0].t * 20, 2e-2f);
    ASSERT_EQ(2u, actor->linearSweep(NxVec3(0, -20, 0), NX_SF_STATICS | NX_SF_DYNAMICS | NX_SF_ALL_HITS, nullptr, 4,
                                     hits, nullptr));
    // Nothing is assumed about the order of the two hits. Each is recognised by its obstacle and
    // then checked for the matching moving shape and distance.
    for (const NxSweepQueryHit& hit : { hits[0], hits[1] })
    {
        const bool right = hit.hitShape == underRight;
        EXPECT_TRUE(right || hit.hitShape == underLeft);
        EXPECT_EQ(actor->getShapes()[right ? 1 : 0], hit.sweepShape);
        EXPECT_NEAR(right ? 3.0f : 6.0f, hit.t * 20, 2e-2f);
    }
}

TEST_F(PhysicsKitTest, ASphereInABoxsBoundsButOffItsCornerIsACandidateNotAnOverlap)
{
    // A cube turned 45 degrees about z: its bounds reach 1.414 on x and y.
    NxBoxShapeDesc box;
    box.dimensions = NxVec3(1, 1, 1);
    NxMat34 pose;
    // The quaternion takes half the angle, and 0.3926991 is an eighth of pi, so the cube turns by
    // 45 degrees.
    pose.M = NxMat33FromQuat(NxQuat(0, 0, std::sin(0.3926991f), std::cos(0.3926991f)));
    NxShape* shape = StaticShape(scene, box, pose)->getShapes()[0];
    // Seen along z the turned cube is a diamond whose points satisfy |x| + |y| up to 1.414. The
    // sphere at (1.2, 1.2) is inside the bounds but about 0.7 from the face, so with radius 0.1 it
    // is a candidate only. At (1.2, 0) the centre lies inside the diamond itself.
    struct Case
    {
        NxSphere sphere;
        bool candidate, overlap;
    } cases[] = {
        { NxSphere(NxVec3(1.2f, 1.2f, 0), 0.1f), true, false },
        { NxSphere(NxVec3(1.2f, 0, 0), 0.1f), true, true },
        { NxSphere(NxVec3(0, 0, 0), 0.1f), true, true },
        { NxSphere(NxVec3(3, 0, 0), 0.5f), false, false },
    };
    for (const Case& c : cases)
    {
        NxShape* found[4] = {};
        const std::string what = std::to_string(c.sphere.center.x) + "," + std::to_string(c.sphere.center.y);
        // This query compares bounds only and may name shapes that the sphere does not touch. The
        // exact answer comes from the two checks that follow.
        EXPECT_EQ(c.candidate ? 1u : 0u, scene->overlapSphereShapes(c.sphere, NX_ALL_SHAPES, 4, found, nullptr,
                                                                     0xFFFFFFFFu)) << what;
        if (c.candidate)
        {
            EXPECT_EQ(shape, found[0]) << what;
        }
        EXPECT_EQ(c.overlap, shape->checkOverlapSphere(c.sphere)) << what;
        EXPECT_EQ(c.overlap, scene->checkOverlapSphere(c.sphere, NX_ALL_SHAPES, 0xFFFFFFFFu)) << what;
        EXPECT_FALSE(scene->checkOverlapSphere(c.sphere, NX_DYNAMIC_SHAPES, 0xFFFFFFFFu)) << what;
        EXPECT_FALSE(scene->checkOverlapSphere(c.sphere, NX_ALL_SHAPES, 0)) << what;
    }
}

// The rays start at x = -5 and would hit the box if their one bad value were good. Each query must
// answer "nothing" instead of passing such numbers on.
TEST_F(PhysicsKitTest, QueriesWithNonFiniteOrNegativeInputsFindNothing)
{
    NxShape* shape = StaticBox(scene, NxVec3(0, 0, 0), NxVec3(1, 1, 1))->getShapes()[0];
    const NxVec3 origin(-5, 0, 0), east(1, 0, 0);
    struct RayCase
    {
        const char* name;
        NxRay ray;
        float distance;
    } rays[] = {
        { "NaN origin", NxRay(NxVec3(kNaN, 0, 0), east), 100 },
        { "infinite origin", NxRay(NxVec3(-kInf, 0, 0), east), 100 },
        { "NaN direction", NxRay(origin, NxVec3(kNaN, 0, 0)), 100 },
        { "infinite direction", NxRay(origin, NxVec3(kInf, 0, 0)), 100 },
        { "zero direction", NxRay(origin, NxVec3(0, 0, 0)), 100 },
        { "negative distance", NxRay(origin, east), -1 },
        { "NaN distance", NxRay(origin, east), kNaN },
        { "infinite distance", NxRay(origin, east), kInf },
    };
    for (const RayCase& c : rays)
    {
        NxRaycastHit hit;
        HitList all;
        EXPECT_EQ(nullptr, scene->raycastClosestShape(c.ray, NX_ALL_SHAPES, hit, 0xFFFFFFFFu, c.distance,
                                                      0xFFFFFFFFu)) << c.name;
        EXPECT_FALSE(scene->raycastAnyShape(c.ray, NX_ALL_SHAPES, 0xFFFFFFFFu, c.distance)) << c.name;
        EXPECT_EQ(0u, scene->raycastAllShapes(c.ray, all, NX_ALL_SHAPES, 0xFFFFFFFFu, c.distance, 0xFFFFFFFFu))
            << c.name;
        EXPECT_FALSE(shape->raycast(c.ray, c.distance, 0xFFFFFFFFu, hit, false)) << c.name;
    }
    const NxSphere spheres[] = { NxSphere(NxVec3(kNaN, 0, 0), 1), NxSphere(NxVec3(0, 0, 0), -1),
                                 NxSphere(NxVec3(0, 0, 0), kNaN), NxSphere(NxVec3(0, 0, 0), kInf) };
    for (const NxSphere& sphere : spheres)
    {
        NxShape* found[1];
        EXPECT_FALSE(scene->checkOverlapSphere(sphere, NX_ALL_SHAPES, 0xFFFFFFFFu));
        EXPECT_FALSE(shape->checkOverlapSphere(sphere));
        EXPECT_EQ(0u, scene->overlapSphereShapes(sphere, NX_ALL_SHAPES, 1, found, nullptr, 0xFFFFFFFFu));
    }
    const NxCapsule capsules[] = { NxCapsule(NxVec3(kNaN, 0, 0), NxVec3(0, 1, 0), 1),
                                   NxCapsule(NxVec3(0, 0, 0), NxVec3(0, kInf, 0), 1),
                                   NxCapsule(NxVec3(0, 0, 0), NxVec3(0, 1, 0), -1) };
    NxSweepQueryHit hit;
    for (const NxCapsule& capsule : capsules)
    {
        EXPECT_FALSE(scene->checkOverlapCapsule(capsule, NX_ALL_SHAPES, 0xFFFFFFFFu));
        EXPECT_EQ(0u, scene->linearCapsuleSweep(capsule, NxVec3(1, 0, 0), NX_SF_STATICS | NX_SF_DYNAMICS, nullptr, 1,
                                                &hit, nullptr, 0xFFFFFFFFu));
    }
    const NxCapsule good(NxVec3(-5, 0, 0), NxVec3(-5, 1, 0), 0.5f);
    EXPECT_EQ(0u, scene->linearCapsuleSweep(good, NxVec3(kNaN, 0, 0), NX_SF_STATICS | NX_SF_DYNAMICS, nullptr, 1, &hit,
                                            nullptr, 0xFFFFFFFFu));
    // The control: the same capsule with a finite motion does hit, so the zero just above comes
    // from the NaN and not from the set-up.
    EXPECT_EQ(1u, scene->linearCapsuleSweep(good, NxVec3(10, 0, 0), NX_SF_STATICS | NX_SF_DYNAMICS, nullptr, 1, &hit,
                                            nullptr, 0xFFFFFFFFu));
}

// ------------------------------------------------------------ cooking and meshes

namespace
{
NxCookingInterface& Cooking()
{
    return *NxGetCookingLib(NX_PHYSICS_SDK_VERSION);
}

// Serves both mesh descriptions, as they name these fields alike. The result points into the two
// vectors, so they must outlive it. An empty vector is passed as a null pointer with a count of
// zero, which is how the refusal tests present missing data.
template<class Description> Description Describe(const std::vector<NxVec3>& points, const std::vector<uint32_t>& triangles)
{
    Description d;
    d.numVertices = (uint32_t)points.size();
    d.numTriangles = (uint32_t)(triangles.size() / 3);
    d.pointStrideBytes = sizeof(NxVec3);
    d.triangleStrideBytes = 3 * sizeof(uint32_t);
    d.points = points.empty() ? nullptr : points.data();
    d.triangles = triangles.empty() ? nullptr : triangles.data();
    return d;
}

// The floor quad y = 0 over x, z in -5..5: triangles (0, 1, 2) and (0, 2, 3),
// facing up.
const std::vector<NxVec3> kQuad = { NxVec3(-5, 0, -5), NxVec3(-5, 0, 5), NxVec3(5, 0, 5), NxVec3(5, 0, -5) };
// The two triangles share the diagonal from corner 0 to corner 2, so triangle 0 is the half where
// z is at least x and triangle 1 the other. Tests rely on this order for the face numbers they
// expect.
const std::vector<uint32_t> kQuadTriangles = { 0, 1, 2, 0, 2, 3 };

// Cooks into memory and returns a copy of exactly the bytes written, as the stream ends with the
// function. An empty result means the cooker refused the mesh; a success always has at least its
// header.
std::vector<uint8_t> CookedBytes(bool convex, const std::vector<NxVec3>& points, const std::vector<uint32_t>& triangles,
                                 uint32_t flags = 0)
{
    MemoryStream stream;
    bool cooked;
    if (convex)
    {
        NxConvexMeshDesc d = Describe<NxConvexMeshDesc>(points, triangles);
        d.flags = flags;
        cooked = Cooking().CookConvexMesh(d, stream);
    }
    else
    {
        NxTriangleMeshDesc d = Describe<NxTriangleMeshDesc>(points, triangles);
        d.flags = flags;
        cooked = Cooking().CookTriangleMesh(d, stream);
    }
    if (!cooked)
        return {};
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetWritePosition());
}

// Reads the 32-bit word at an index counted in words, not bytes. A cooked mesh starts with five of
// them (magic, version, kind, point count and triangle count), then three per point and three per
// triangle. The index has to lie within the bytes.
uint32_t Word(const std::vector<uint8_t>& bytes, size_t index)
{
    uint32_t word = 0;
    std::memcpy(&word, bytes.data() + index * 4, 4);
    return word;
}

// Adds mesh helpers to the fixture. A mesh belongs to the kit and not to a scene or an actor, so a
// test releases it through the kit.
class KitMeshTest : public PhysicsKitTest
{
protected:
    // Goes through cooking and loading, as no mesh is made from raw points directly. If cooking is
    // refused the bytes are empty, the kit sees an empty stream, and the result is null.
    NxTriangleMesh* TriangleMesh(const std::vector<NxVec3>& points, const std::vector<uint32_t>& triangles)
    {
        const std::vector<uint8_t> bytes = CookedBytes(false, points, triangles);
        MemoryStream stream(bytes.data(), (uint32_t)bytes.size());
        return sdk->createTriangleMesh(stream);
    }
    NxActor* StaticMesh(NxTriangleMesh* mesh, const NxMat34& pose, uint32_t meshFlags = 0)
    {
        NxTriangleMeshShapeDesc shape;
        shape.meshData = mesh;
        shape.meshFlags = meshFlags;
        NxActorDesc actor;
        actor.shapes.push_back(&shape);
        actor.globalPose = pose;
        return scene->createActor(actor);
    }
};

TEST_F(KitMeshTest, ACookedTriangleMeshIsMadeAndRaysReportItsTriangleAndTheBarycentricPair)
{
    NxTriangleMesh* mesh = TriangleMesh(kQuad, kQuadTriangles);
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(1u, sdk->getNbTriangleMeshes());
    // Raised by 2: the quad is y = 2.
    NxActor* floor = StaticMesh(mesh, At(0, 2, 0));
    ASSERT_NE(nullptr, floor);
    // Example: at (-4, 0), x = -5 + 10v gives v = 0.1, and z = -5 + 10(u + v) gives u + v = 0.5,
    // so u = 0.4. Points in both triangles are used, because u and v belong to different corners
    // in each.
    struct Case
    {
        float x, z;
        uint32_t face;
        float u, v;
    };
    // p = (1 - u - v) a + u b + v c over each triangle's corners.
    const Case cases[] = {
        { -4, 0, 0, 0.4f, 0.1f },    // a(-5,-5) b(-5,5) c(5,5): x = -5 + 10v, z = -5 + 10(u + v)
        { 0, 4, 0, 0.4f, 0.5f },
        { 4, -4, 1, 0.1f, 0.8f },    // a(-5,-5) b(5,5) c(5,-5): x = -5 + 10(u + v), z = -5 + 10u
        { 1, -2, 1, 0.3f, 0.3f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x * 10 + c.z);
        NxRaycastHit hit;
        ASSERT_NE(nullptr, scene->raycastClosestShape(NxRay(NxVec3(c.x, 10, c.z), NxVec3(0, -1, 0)), NX_ALL_SHAPES,
                                                      hit, 0xFFFFFFFFu, 100, 0xFFFFFFFFu));
        EXPECT_EQ(floor->getShapes()[0], hit.shape);
        EXPECT_NEAR(8.0f, hit.distance, 1e-4f);
        EXPECT_NEAR(c.x, hit.worldImpact.x, 1e-4f);
        EXPECT_NEAR(2.0f, hit.worldImpact.y, 1e-4f);
        EXPECT_NEAR(1.0f, hit.worldNormal.y, 1e-4f);
        EXPECT_EQ(c.face, hit.faceID);
        EXPECT_NEAR(c.u, hit.u, 1e-4f);
        EXPECT_NEAR(c.v, hit.v, 1e-4f);
        // The shape's own test gives the same.
        NxRaycastHit own;
        // Passes no hint flags at all, and the face number must still be filled in.
        ASSERT_TRUE(floor->getShapes()[0]->raycast(NxRay(NxVec3(c.x, 10, c.z), NxVec3(0, -1, 0)), 100, 0, own, false));
        EXPECT_EQ(c.face, own.faceID);
    }
    EXPECT_EQ(floor->getShapes()[0]->getTriangleMesh(), mesh);
    scene->releaseActor(*floor);
    sdk->releaseTriangleMesh(*mesh);
    EXPECT_EQ(0u, sdk->getNbTriangleMeshes());
}

// Tries the smallest mesh that is allowed and then inputs with one thing wrong. The index 3 with
// three points is the first one out of range, which catches a limit that is off by one.
TEST_F(KitMeshTest, TriangleCookingTakesOneTriangleAndRefusesWhatIsNoMesh)
{
    const std::vector<NxVec3> three = { NxVec3(0, 0, 0), NxVec3(1, 0, 0), NxVec3(0, 0, 1) };
    const NxVec3 nan(kNaN, 0, 0);
    struct Case
    {
        const char* name;
        std::vector<NxVec3> points;
        std::vector<uint32_t> triangles;
        bool cooks;
    };
    const Case cases[] = {
        { "one triangle", three, { 0, 1, 2 }, true },
        { "no triangle", three, {}, false },
        { "no point", {}, { 0, 1, 2 }, false },
        { "an index at the point count", three, { 0, 1, 3 }, false },
        { "a point that is not finite", { NxVec3(0, 0, 0), nan, NxVec3(0, 0, 1) }, { 0, 1, 2 }, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = CookedBytes(false, c.points, c.triangles);
        EXPECT_EQ(c.cooks, !bytes.empty());
        if (bytes.empty())
            continue;
        MemoryStream stream(bytes.data(), (uint32_t)bytes.size());
        NxTriangleMesh* mesh = sdk->createTriangleMesh(stream);
        ASSERT_NE(nullptr, mesh);
        sdk->releaseTriangleMesh(*mesh);
    }
    // The flip flag turns each triangle: the stored triangle is (0, 2, 1).
    const std::vector<uint8_t> flipped = CookedBytes(false, three, { 0, 1, 2 }, NX_MF_FLIPNORMALS);
    // Five header words, three points of three floats and three indices, 68 bytes in all. The
    // checks below depend on this layout, with the indices starting at word 14.
    ASSERT_EQ(5u * 4 + 9 * 4 + 3 * 4, flipped.size());
    EXPECT_EQ(2u, Word(flipped, 5 + 9 + 1));
    EXPECT_EQ(1u, Word(flipped, 5 + 9 + 2));
}

TEST_F(KitMeshTest, AConvexMeshIsTheHullOfItsPointsAndRaysMeetItsFaces)
{
    // The unit cube's corners and its centre, which the hull leaves out.
    std::vector<NxVec3> points;
    // The three lowest bits of i choose the signs of x, y and z, which gives all eight corners of
    // a cube with half extent 1.
    for (int i = 0; i < 8; ++i)
        points.push_back(NxVec3(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f));
    points.push_back(NxVec3(0, 0, 0));
    const std::vector<uint8_t> bytes = CookedBytes(true, points, {}, NX_CF_COMPUTE_CONVEX);
    ASSERT_FALSE(bytes.empty());
    // magic, version, kind, then the counts: 8 corners, 12 triangles on six faces.
    EXPECT_EQ(8u, Word(bytes, 3));
    EXPECT_EQ(12u, Word(bytes, 4));
    MemoryStream stream(bytes.data(), (uint32_t)bytes.size());
    NxConvexMesh* hull = sdk->createConvexMesh(stream);
    ASSERT_NE(nullptr, hull);
    EXPECT_EQ(1u, sdk->getNbConvexMeshes());
    NxConvexShapeDesc shape;
    shape.meshData = hull;
    NxActorDesc desc;
    desc.shapes.push_back(&shape);
    desc.globalPose = At(0, 5, 0);
    NxActor* actor = scene->createActor(desc);
    ASSERT_NE(nullptr, actor);
    NxRaycastHit hit;
    ASSERT_NE(nullptr, scene->raycastClosestShape(NxRay(NxVec3(0.3f, 10, 0.2f), NxVec3(0, -1, 0)), NX_ALL_SHAPES, hit,
                                                  0xFFFFFFFFu, 100, 0xFFFFFFFFu));
    // The hull is centred at y = 5, so its top is at 6 and the ray from 10 travels 4. The sphere
    // at 6.5 then overlaps with radius 0.6, reaching down to 5.9, but not with 0.4, which ends at
    // 6.1.
    EXPECT_NEAR(4.0f, hit.distance, 2e-3f);
    EXPECT_NEAR(1.0f, hit.worldNormal.y, 1e-3f);
    // A hull answers face 0 like the simple shapes, although it was cooked from 12 triangles.
    EXPECT_EQ(0u, hit.faceID);
    EXPECT_TRUE(actor->getShapes()[0]->checkOverlapSphere(NxSphere(NxVec3(0, 6.5f, 0), 0.6f)));
    EXPECT_FALSE(actor->getShapes()[0]->checkOverlapSphere(NxSphere(NxVec3(0, 6.5f, 0), 0.4f)));
    scene->releaseActor(*actor);
    sdk->releaseConvexMesh(*hull);
}

// Corners far apart near the float range's end: the hull computer's corners
// overflow, and such a hull is refused at cooking, not kept as a stream the
// kit could not read back.
TEST_F(KitMeshTest, AHullBeyondTheFloatRangeIsNotCooked)
{
    // Each coordinate still fits a float, but two opposite corners are 6.8e38 apart, which is
    // beyond the largest float of about 3.4e38.
    const float big = 3.4e38f;
    std::vector<NxVec3> points;
    for (int i = 0; i < 8; ++i)
        points.push_back(NxVec3(i & 1 ? big : -big, i & 2 ? big : -big, i & 4 ? big : -big));
    points.push_back(NxVec3(1, 2, 3));
    EXPECT_TRUE(CookedBytes(true, points, {}, NX_CF_COMPUTE_CONVEX).empty());
    // The first four corners share their z, so they form a flat square. Scaled down to 3.4e8 it
    // must cook, which shows that the refusal above comes from the range alone.
    points.resize(4);
    for (NxVec3& p : points)
        p = NxVec3(p.x * 1e-30f, p.y * 1e-30f, p.z * 1e-30f);
    EXPECT_FALSE(CookedBytes(true, points, {}, NX_CF_COMPUTE_CONVEX).empty());
}

// Every stream that is not a whole cooked mesh is refused, and no read goes
// past its bytes (the stream wraps exactly their buffer).
TEST_F(KitMeshTest, BadCookedStreamsMakeNoMesh)
{
    const std::vector<uint8_t> good = CookedBytes(false, kQuad, kQuadTriangles);
    ASSERT_EQ(5u * 4 + 12 * 4 + 6 * 4, good.size());
    // Returns a copy of the intact stream with a single word replaced, so that each case differs
    // from a good mesh in one place only.
    auto with = [&](size_t word, uint32_t value) {
        std::vector<uint8_t> bytes = good;
        std::memcpy(bytes.data() + word * 4, &value, 4);
        return bytes;
    };
    const float nan = kNaN;
    uint32_t nanBits;
    std::memcpy(&nanBits, &nan, 4);
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // Words 0 to 4 are the header, 5 to 16 the four points and 17 to 22 the six indices. The count
    // 0x80000000 is chosen to trip size sums: times 12 bytes it wraps to 0 in 32 bits, so a naive
    // length check would accept it. Index 4 with four points is the first one out of range.
    std::vector<Case> cases = {
        { "wrong magic", with(0, 0x4D534B00u) },
        { "wrong version", with(1, 2) },
        { "an unknown kind", with(2, 3) },
        { "more points than bytes", with(3, 5) },
        { "far more points than bytes", with(3, 0xFFFFFFFFu) },
        { "more triangles than bytes", with(4, 3) },
        { "far more triangles than bytes", with(4, 0x80000000u) },
        { "no point", with(3, 0) },
        { "no triangle", std::vector<uint8_t>(good.begin(), good.begin() + 20 + 48) },
        { "an index at the point count", with(5 + 12 + 4, 4) },
        { "a NaN point", with(5 + 7, nanBits) },
    };
    cases.back().bytes = with(5 + 7, nanBits);
    // The count is set to zero and the index bytes are cut off, so the length fits the header
    // exactly. The stream can then be refused only because a mesh needs a triangle.
    cases[8].bytes = with(4, 0);
    cases[8].bytes.resize(20 + 48);
    // Cut short anywhere.
    for (size_t length : { size_t(0), size_t(3), size_t(19), size_t(20), size_t(40), good.size() - 1 })
        cases.push_back({ "cut short", std::vector<uint8_t>(good.begin(), good.begin() + length) });
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.bytes.size()));
        // A heap block of exactly the bytes: a read past it is caught.
        std::unique_ptr<uint8_t[]> block(new uint8_t[c.bytes.size() + 1]);
        if (!c.bytes.empty())
            std::memcpy(block.get(), c.bytes.data(), c.bytes.size());
        // Each loader gets a stream of its own over the same bytes, so the second one starts
        // reading from the beginning and not where the first stopped.
        MemoryStream triangles(block.get(), (uint32_t)c.bytes.size());
        EXPECT_EQ(nullptr, sdk->createTriangleMesh(triangles));
        MemoryStream convex(block.get(), (uint32_t)c.bytes.size());
        EXPECT_EQ(nullptr, sdk->createConvexMesh(convex));
    }
    EXPECT_EQ(0u, sdk->getNbTriangleMeshes());
    EXPECT_EQ(0u, sdk->getNbConvexMeshes());
    // The control: the unchanged bytes do make a mesh, so the refusals above come from the
    // changes.
    MemoryStream whole(good.data(), (uint32_t)good.size());
    NxTriangleMesh* mesh = sdk->createTriangleMesh(whole);
    ASSERT_NE(nullptr, mesh);
    sdk->releaseTriangleMesh(*mesh);
}

TEST_F(KitMeshTest, BodiesRestOnAMeshFloorAndSweepsAndOverlapsMeetItsTriangles)
{
    NxTriangleMesh* mesh = TriangleMesh(kQuad, kQuadTriangles);
    NxActor* floor = StaticMesh(mesh, At(0, 0, 0));
    ASSERT_NE(nullptr, floor);
    // The mesh may go while a shape still uses it.
    sdk->releaseTriangleMesh(*mesh);
    // Away from the seam between the two triangles.
    NxActor* box = Box(2, 2, -2);
    Step(150);
    EXPECT_NEAR(0.5f, box->getGlobalPosition().y, 0.03f);
    EXPECT_NEAR(0.0f, box->getLinearVelocity().y, 0.05f);

    NxSweepQueryHit hits[4];
    const NxCapsule probe(NxVec3(-4, 3, 3), NxVec3(-4, 3, 3), 0.25f);
    // The probe is a sphere of radius 0.25 starting at height 3, so it travels 2.75 of the 10
    // units, t = 0.275. At x = -4, z = 3 it comes down on triangle 0; the second probe at x = 4, z
    // = -3 must report triangle 1.
    ASSERT_EQ(1u, scene->linearCapsuleSweep(probe, NxVec3(0, -10, 0), NX_SF_STATICS, nullptr, 4, hits, nullptr,
                                            0xFFFFFFFFu));
    EXPECT_EQ(floor->getShapes()[0], hits[0].hitShape);
    EXPECT_EQ(0u, hits[0].faceID);
    EXPECT_NEAR(0.275f, hits[0].t, 2e-3f);
    const NxCapsule other(NxVec3(4, 3, -3), NxVec3(4, 3, -3), 0.25f);
    ASSERT_EQ(1u, scene->linearCapsuleSweep(other, NxVec3(0, -10, 0), NX_SF_STATICS, nullptr, 4, hits, nullptr,
                                            0xFFFFFFFFu));
    EXPECT_EQ(1u, hits[0].faceID);

    // Half the quad: the triangle where z >= x. A sphere over the other
    // half is inside the mesh's bounds, a coarse candidate and no overlap.
    NxTriangleMesh* half = TriangleMesh(kQuad, { 0, 1, 2 });
    NxActor* halfFloor = StaticMesh(half, At(0, -20, 0));
    NxShape* halfShape = halfFloor->getShapes()[0];
    // The first sphere is centred in the mesh's plane but about 4.2 away from the remaining
    // triangle. The second lies over the triangle with its centre 0.1 below the surface, so it
    // must be found from the back as well.
    const NxSphere off(NxVec3(3, -20, -3), 0.5f), on(NxVec3(-3, -20.1f, 3), 0.2f);
    NxShape* found[4];
    EXPECT_EQ(1u, scene->overlapSphereShapes(off, NX_STATIC_SHAPES, 4, found, nullptr, 0xFFFFFFFFu));
    EXPECT_EQ(halfShape, found[0]);
    EXPECT_FALSE(halfShape->checkOverlapSphere(off));
    EXPECT_TRUE(halfShape->checkOverlapSphere(on));
    EXPECT_FALSE(scene->checkOverlapSphere(off, NX_STATIC_SHAPES, 0xFFFFFFFFu));
    EXPECT_TRUE(scene->checkOverlapSphere(on, NX_STATIC_SHAPES, 0xFFFFFFFFu));
    scene->releaseActor(*halfFloor);
    sdk->releaseTriangleMesh(*half);
    scene->releaseActor(*box);
    scene->releaseActor(*floor);
}

// A ball rolled fast across a floor of many small triangles: at their
// seams the library's contacts take the edges' normals and throw it up,
// unless the floor's shape bends them to the faces.
TEST_F(KitMeshTest, SmoothSphereCollisionsKeepABallOnTheFloorAcrossSeams)
{
    std::vector<NxVec3> points;
    std::vector<uint32_t> triangles;
    // 40 by 4 cells of half a unit, two triangles each, make 320 triangles. The strip runs from x
    // = -10 to 10 and z = -1 to 1.
    const int n = 40;
    for (int z = 0; z <= 4; ++z)
        for (int x = 0; x <= n; ++x)
            points.push_back(NxVec3(x * 0.5f - 10.0f, 0.0f, z * 0.5f - 1.0f));
    for (int z = 0; z < 4; ++z)
        for (int x = 0; x < n; ++x)
        {
            // The corners of one cell: a row holds n + 1 points, so c is the point one row further
            // in z than a. Both triangles are wound to face up, which makes their normals point
            // towards the ball.
            const uint32_t a = z * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
            triangles.insert(triangles.end(), { a, c, b, b, c, d });
        }
    NxTriangleMesh* mesh = TriangleMesh(points, triangles);
    ASSERT_NE(nullptr, mesh);
    float highest[2];
    for (int smooth = 0; smooth < 2; ++smooth)
    {
        NxActor* floor = StaticMesh(mesh, At(0, 0, 0), smooth ? NX_MESH_SMOOTH_SPHERE_COLLISIONS : 0);
        NxActor* ball = Sphere(0.5f, 0);
        // The ball starts resting on the floor and a little off the grid line at z = 0. At 12
        // units a second it travels at most about 14.4 in 60 steps, to x = 5.4, so it crosses many
        // seams and stays on the strip.
        ball->setGlobalPosition(NxVec3(-9, 0.5f, 0.1f));
        ball->setLinearVelocity(NxVec3(12, 0, 0));
        highest[smooth] = 0.0f;
        for (int i = 0; i < 60; ++i)
        {
            Step();
            highest[smooth] = std::max(highest[smooth], ball->getGlobalPosition().y);
        }
        scene->releaseActor(*ball);
        scene->releaseActor(*floor);
    }
    sdk->releaseTriangleMesh(*mesh);
    // Also demands that the plain floor does throw the ball up. Otherwise the set-up would not
    // provoke the effect, and the smooth result would prove nothing.
    EXPECT_GT(highest[0], 0.55f);
    EXPECT_NEAR(0.5f, highest[1], 0.01f);
}

// A body whose shape is a triangle mesh lands on a box floor but passes
// through a triangle-mesh floor: two triangle meshes never collide.
TEST_F(KitMeshTest, ATriangleMeshBodyCollidesWithConvexShapesOnly)
{
    // A closed unit box of triangles.
    std::vector<NxVec3> corners;
    for (int i = 0; i < 8; ++i)
        corners.push_back(NxVec3(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f));
    const std::vector<uint32_t> faces = { 0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                          2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5 };
    NxTriangleMesh* box = TriangleMesh(corners, faces);
    NxTriangleMesh* quad = TriangleMesh(kQuad, kQuadTriangles);
    ASSERT_NE(nullptr, box);
    ASSERT_NE(nullptr, quad);
    for (int meshFloor = 0; meshFloor < 2; ++meshFloor)
    {
        SCOPED_TRACE(meshFloor ? "mesh floor" : "box floor");
        // The same falling mesh meets two floors with their tops at y = 0. Only the kind of the
        // floor's shape differs, so it alone explains the two results.
        NxActor* floor = meshFloor ? StaticMesh(quad, At(0, 0, 0)) : Floor();
        NxTriangleMeshShapeDesc shape;
        shape.meshData = box;
        NxBodyDesc body;
        NxActorDesc desc;
        desc.shapes.push_back(&shape);
        desc.body = &body;
        desc.density = 1.0f;
        desc.globalPose = At(2, 2, -2);
        NxActor* falling = scene->createActor(desc);
        ASSERT_NE(nullptr, falling);
        // Two seconds is ample time to come to rest at 0.5 on the box floor, and enough to fall
        // nearly 20 units through the mesh floor.
        Step(100);
        if (meshFloor)
            EXPECT_LT(falling->getGlobalPosition().y, -2.0f);
        else
            EXPECT_NEAR(0.5f, falling->getGlobalPosition().y, 0.05f);
        scene->releaseActor(*falling);
        scene->releaseActor(*floor);
    }
    sdk->releaseTriangleMesh(*box);
    sdk->releaseTriangleMesh(*quad);
}

// A triangle mesh on a body weighs as its bounds; a swept capsule adds no mass.
TEST_F(KitMeshTest, AMeshWeighsAsItsBoundsAndASweptCapsuleAsNothing)
{
    // A 2 x 1 x 2 box's worth of bounds, off the actor's origin by (1, 0, 0).
    const std::vector<NxVec3> points = { NxVec3(0, -0.5f, -1), NxVec3(2, -0.5f, -1), NxVec3(2, 0.5f, 1),
                                         NxVec3(0, 0.5f, 1) };
    // The four points are joined with the quad's index list. What matters is only that they span
    // the bounds, since the mass is taken from those.
    NxTriangleMesh* mesh = TriangleMesh(points, kQuadTriangles);
    ASSERT_NE(nullptr, mesh);
    NxTriangleMeshShapeDesc shape;
    shape.meshData = mesh;
    NxCapsuleShapeDesc probe;
    probe.radius = 1e-5f;
    probe.height = 3.0f;
    // The swept flag is what takes this capsule out of the mass sum. The actor must therefore
    // weigh 2 x 1 x 2 = 4 at density 1, with its centre at (1, 0, 0), the middle of the mesh's
    // bounds.
    probe.flags = NX_SWEPT_SHAPE;
    probe.localPose = At(-5, 0, 0);
    NxBodyDesc body;
    NxActorDesc desc;
    desc.shapes.push_back(&shape);
    desc.shapes.push_back(&probe);
    desc.body = &body;
    desc.density = 1.0f;
    desc.globalPose = At(0, 20, 0);
    NxActor* actor = scene->createActor(desc);
    ASSERT_NE(nullptr, actor);
    EXPECT_NEAR(4.0f, actor->getMass(), 1e-4f);
    EXPECT_NEAR(1.0f, actor->getCMassLocalPosition().x, 1e-4f);
    const NxVec3 inertia = actor->getMassSpaceInertiaTensor();
    // A box of half extents (1, 0.5, 1) and mass 4: (4/3)(y² + z²), ...
    std::vector<float> sorted = { inertia.x, inertia.y, inertia.z };
    // Sorted because the order of the principal axes is not assumed. Expected are 4/3 x 1.25 =
    // 1.667 twice and 4/3 x 2 = 2.667 once, the last about y, where both long sides count.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_NEAR(4.0f / 3.0f * 1.25f, sorted[0], 1e-3f);
    EXPECT_NEAR(4.0f / 3.0f * 1.25f, sorted[1], 1e-3f);
    EXPECT_NEAR(4.0f / 3.0f * 2.0f, sorted[2], 1e-3f);
    scene->releaseActor(*actor);
    sdk->releaseTriangleMesh(*mesh);
}
} // namespace
