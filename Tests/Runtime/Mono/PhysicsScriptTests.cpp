/*
 * These tests drive the physics scripting bindings from managed probe scripts and check the
 * outcome both in what the script reports and in the native manager and kit. Numbers travel
 * through CallProbe as vectors of doubles, while text the scripts write, raised exceptions
 * included, is collected with TakeTrace. The settings tests share a ball above a wide box and
 * judge layer and pair switches by whether the ball lands or falls through. The message tests
 * either send a hand-built record to a game object or step the scene until a ball lands, then
 * compare the traced text. The last tests compare the memory layout of managed value types with
 * what the native side copies. TakeTrace is called at the end of setup and after each action, so
 * an expectation sees just the text of its own action.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Dynamics/ControllerHitMessage.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/ShapeColliders.h"
#include "Runtime/ExportGenerated/PhysicsScripting.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Runtime/Mono/PhysicsSceneFixture.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// The constant exists for its initializer, which makes the call while statics are initialized,
// ahead of the tests.
const bool gEnvironment = AddMonoTestEnvironment();
// Matched as a part of the logged line. The tests below expect 32 itself to be refused, so the
// upper bound in this text is exclusive.
const char kLayerError[] = "layer numbers must be between 0 and 32";
const char kInactiveError[] =
    "Ignore collision failed. Both colliders need to be activated when calling this IgnoreCollision";

// A ball body "First" above a wide static box "Second", and a static box
// "Gone" off to the side.
class PhysicsSettingsScriptTest : public PhysicsSceneScriptTest
{
protected:
    // The base setup has to run first: it makes sure a physics manager exists before bodies and
    // colliders are added. The box is 1 high and centred on the origin, so its top is at 0.5; the
    // ball's resting height of about 1 adds its radius to that.
    void SetUp() override
    {
        PhysicsSceneScriptTest::SetUp();
        first = &Make("First", Vector3f(0, 3, 0), { "SphereCollider", "Rigidbody" });
        second = &Make("Second", Vector3f(0, 0, 0), { "BoxCollider" });
        second->QueryComponent<BoxCollider>()->SetSize(Vector3f(10, 1, 10));
        gone = &Make("Gone", Vector3f(20, 0, 0), { "BoxCollider" });
        CallProbe("PhysicsSettingsProbe", "Remember", {});
        // Discards what setup left in the trace, so the first TakeTrace in a test returns that
        // test's text alone.
        TakeTrace();
    }

    // The ball back at its start, at rest and awake.
    void Drop()
    {
        // Moving the transform does not by itself stop the body, so both velocities are cleared;
        // otherwise the ball would carry the speed of its last fall into the next one. The wake-up
        // matters after a landing, because a body that has gone to sleep on the box would hang at
        // the new height instead of falling.
        first->QueryComponent<Transform>()->SetPosition(Vector3f(0, 3, 0));
        Rigidbody& body = *first->QueryComponent<Rigidbody>();
        body.SetVelocity(Vector3f(0, 0, 0));
        body.SetAngularVelocity(Vector3f(0, 0, 0));
        body.WakeUp();
    }

    // Two seconds on: the ball lands on the box (about 1 up) or falls through it.
    bool BallFallsThrough()
    {
        // A height between the two outcomes, or above the resting height, fails the test here, but
        // the function still returns false then. The limit of -5 leaves a wide margin: under a
        // gravity of 9.8, two seconds of free fall from 3 cover about 19.6 units.
        Step(100);
        const float y = first->QueryComponent<Transform>()->GetPosition().y;
        EXPECT_TRUE(y < -5.0f || (y > 0.9f && y < 1.1f)) << y;
        return y < -5.0f;
    }

    // These pointers do not own the objects. The fixture's teardown looks each object up again by
    // instance ID, so a test may destroy one early, as is done with gone, but must not use its
    // pointer afterwards.
    GameObject* first = nullptr;
    GameObject* second = nullptr;
    GameObject* gone = nullptr;
};

// Each case writes ten numbers from script, then checks them twice: as the script reads them back,
// and as the manager and the kit store them. The cases run on the same scene without a reset, so
// every setting must be overwritten by the next case.
TEST_F(PhysicsSettingsScriptTest, EachSettingKeepsItsRuleInTheKitAndReadsBack)
{
    struct Case
    {
        // gravity xyz, min penetration, bounce, sleep, sleep angular, max angular, solver, penalty
        std::vector<double> set;
        // The solver count expected after clamping to 1 through 100: 7 stays 7, 0 and -5 become 1,
        // and 250 becomes 100.
        int solverRead;
    };
    const Case cases[] = {
        { { 1, -2, 3, 0.02, 3, 0.5, 0.25, 9, 7, 5 }, 7 },
        { { 0, -9.5, 0, 0.01, 1.5, 0.15, 0.14, 7, 0, -1 }, 1 },
        { { 0, 0, 0, 0.05, 0, 2, 1, 20, 250, 0 }, 100 },
        { { -4, 0, 0.5, 0.03, 2, 0.75, 0.5, 3, -5, 2 }, 1 },
    };
    NxPhysicsSDK& kit = *GetPhysicsSDKIfKit();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.solverRead);
        const std::vector<double> read = CallProbe("PhysicsSettingsProbe", "Set", c.set);
        // Stops the test before the indexing below could run past a short answer. Slots 0 to 7
        // mirror the input, 8 is the solver count, 9 the penalty force and 10 the bounce threshold
        // read through its alias.
        ASSERT_EQ(11u, read.size());
        // The script reads what it wrote, apart from the clamped count and the dead penalty force.
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ((float)c.set[i], (float)read[i]) << i;
        EXPECT_EQ(c.solverRead, read[8]);
        // Zero is expected whatever was written, be it 5, -1 or 2.
        EXPECT_EQ(0.0, read[9]);
        EXPECT_EQ(read[4], read[10]);
        // The engine holds the kit's own forms.
        EXPECT_EQ(Vector3f((float)c.set[0], (float)c.set[1], (float)c.set[2]), GetPhysicsManager().GetGravity());
        EXPECT_EQ((float)c.set[3], kit.getParameter(NX_SKIN_WIDTH));
        // The kit takes the bounce threshold as a negative velocity, so the script's 3 is stored
        // as -3.
        EXPECT_EQ(-(float)c.set[4], kit.getParameter(NX_BOUNCE_THRESHOLD));
        // Sleep velocities are stored squared: in the first case 0.5 becomes 0.25 and the angular
        // 0.25 becomes 0.0625. The casts come before the multiplication because the comparison is
        // exact; squaring 0.15 as a double and rounding afterwards could differ in the last bit.
        EXPECT_EQ((float)c.set[5] * (float)c.set[5], kit.getParameter(NX_DEFAULT_SLEEP_LIN_VEL_SQUARED));
        EXPECT_EQ((float)c.set[6] * (float)c.set[6], kit.getParameter(NX_DEFAULT_SLEEP_ANG_VEL_SQUARED));
        EXPECT_EQ((float)c.set[7], kit.getParameter(NX_MAX_ANGULAR_VELOCITY));
        EXPECT_EQ(c.solverRead, GetPhysicsManager().GetSolverIterationCount());
    }
}

// Covers both directions: a write through the alias must reach the kit, and a write through the
// native setter must show up in both script properties. The values 4.5 and 1.25 are exact in
// binary, so plain equality is enough.
TEST_F(PhysicsSettingsScriptTest, TheBounceAliasIsTheBounceThresholdBothWays)
{
    EXPECT_EQ((std::vector<double>{ 4.5, 4.5 }), CallProbe("PhysicsSettingsProbe", "SetAlias", { 4.5 }));
    EXPECT_EQ(-4.5f, GetPhysicsSDKIfKit()->getParameter(NX_BOUNCE_THRESHOLD));
    GetPhysicsManager().SetBounceThreshold(1.25f);
    const std::vector<double> read = CallProbe("PhysicsSettingsProbe", "Get", {});
    ASSERT_EQ(11u, read.size());
    EXPECT_EQ(1.25, read[4]);
    EXPECT_EQ(1.25, read[10]);
}

TEST_F(PhysicsSettingsScriptTest, AFallingBodyFeelsTheGravityAScriptSets)
{
    // With no vertical gravity the ball drifts sideways at height 3 and never meets the box, so
    // its velocity is simply gravity times elapsed time. At a step of 0.02 seconds, five steps
    // make 0.1 seconds and a velocity of (0.3, 0, -0.1).
    CallProbe("PhysicsSettingsProbe", "Set", { 3, 0, -1, 0.01, 2, 0.15, 0.14, 7, 6, 0 });
    Step(5);
    const Vector3f velocity = first->QueryComponent<Rigidbody>()->GetVelocity();
    const float elapsed = 5 * GetTimeManager().GetFixedDeltaTime();
    EXPECT_NEAR(3 * elapsed, velocity.x, 1e-4f);
    EXPECT_NEAR(0.0f, velocity.y, 1e-4f);
    EXPECT_NEAR(-elapsed, velocity.z, 1e-4f);
    const std::vector<double> read = CallProbe("PhysicsSettingsProbe", "Get", {});
    ASSERT_EQ(11u, read.size());
    EXPECT_EQ((std::vector<double>{ 3, 0, -1 }), std::vector<double>(read.begin(), read.begin() + 3));
}

TEST_F(PhysicsSettingsScriptTest, LayerPairsAreSwitchedSymmetricallyAndAnyNonzeroBoolIsTrue)
{
    struct Case
    {
        // The ignore value is passed as a number rather than a bool so that bytes such as 2 and
        // 255 can be tried; both must count as true. When a fourth number is present the short
        // call is used, and the pair is expected to end up ignored.
        std::vector<double> call; // layer1, layer2, ignore bits[, short form]
        std::vector<double> asked; // the pair in both orders
    };
    // The order matters, since the matrix is kept from case to case. The second case undoes the
    // first with the layers swapped, which works only if the switch is symmetric, and the last
    // does the same for 6 and 31, the highest layer.
    const Case cases[] = {
        { { 3, 5, 1 }, { 1, 1 } },  { { 5, 3, 0 }, { 0, 0 } },   { { 3, 5, 2 }, { 1, 1 } },
        { { 7, 7, 255 }, { 1, 1 } }, { { 6, 31, 1, 0 }, { 1, 1 } }, { { 31, 6, 0 }, { 0, 0 } },
    };
    LogCapture log;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call[0] * 100 + c.call[1]);
        EXPECT_EQ(c.asked, CallProbe("PhysicsSettingsProbe", "IgnoreLayers", c.call));
        const bool ignored = c.asked[0] != 0;
        // Asks the manager with the layers swapped relative to the script's call.
        EXPECT_EQ(ignored, GetPhysicsManager().GetIgnoreLayerCollision((int)c.call[1], (int)c.call[0]));
        const std::vector<uint32_t>& matrix = GetPhysicsManager().GetLayerCollisionMatrix();
        // A set bit means the pair collides, so ignoring clears it, and it has to be cleared in
        // both rows. Ignoring 3 and 5 clears bit 5 of row 3 and bit 3 of row 5; for 7 and 7 the
        // two checks look at the same bit.
        EXPECT_EQ(!ignored, (matrix[(int)c.call[0]] >> (int)c.call[1] & 1) != 0);
        EXPECT_EQ(!ignored, (matrix[(int)c.call[1]] >> (int)c.call[0] & 1) != 0);
    }
    EXPECT_EQ(0u, log.Count());
}

TEST_F(PhysicsSettingsScriptTest, LayersOutsideTheMatrixAreRefusedWithTheError)
{
    // Taken as a copy, not a reference, so that the comparison at the end would notice a stray
    // write to the live matrix.
    const std::vector<uint32_t> before = GetPhysicsManager().GetLayerCollisionMatrix();
    // Each bad value is tried in either position, next to a valid partner. 32 is the first layer
    // past the 32 bits of a row, and INT_MIN is the far negative extreme.
    const double refused[][2] = { { -1, 3 }, { 3, 32 }, { 32, 3 }, { INT_MIN, 0 }, { 0, INT_MIN } };
    for (const auto& pair : refused)
    {
        SCOPED_TRACE(pair[0] * 100 + pair[1]);
        LogCapture log;
        EXPECT_EQ((std::vector<double>{ 0, 0 }), CallProbe("PhysicsSettingsProbe", "IgnoreLayers", { pair[0], pair[1], 1 }));
        // One for the switch, one for each of the two questions.
        EXPECT_EQ(3u, log.CountContaining(kLayerError));
    }
    EXPECT_EQ(before, GetPhysicsManager().GetLayerCollisionMatrix());
}

TEST_F(PhysicsSettingsScriptTest, ABodyFallsThroughAnIgnoredLayerPairOnly)
{
    // The first switch names layer 8 but pairs it with 10, so the ball on 9 must still land. Only
    // the second switch covers the ball's pair, given in the opposite order from the first call's
    // layer 8.
    first->SetLayer(9);
    second->SetLayer(8);
    CallProbe("PhysicsSettingsProbe", "IgnoreLayers", { 8, 10, 1 });
    EXPECT_FALSE(BallFallsThrough());
    Drop();
    CallProbe("PhysicsSettingsProbe", "IgnoreLayers", { 9, 8, 1 });
    EXPECT_TRUE(BallFallsThrough());
}

TEST_F(PhysicsSettingsScriptTest, IgnoreCollisionSwitchesOnePairAndRaisesForMissingColliders)
{
    struct Case
    {
        // With a fourth number the short form is called and the ignore value plays no part: the
        // last case passes 0 there and still expects the ball to fall through.
        std::vector<double> call; // first, second (0 First, 1 Second, 2 null, 3 destroyed), ignore bits[, short form]
        const char* raised;
        bool fallsThrough;
    };
    // Bodies and boxes are put back between cases; the switch stays from case to case.
    const Case cases[] = {
        { { 2, 1, 1 }, "NullReferenceException()", false },
        { { 0, 2, 1 }, "NullReferenceException()", false },
        { { 3, 1, 1 }, "NullReferenceException()", false },
        { { 0, 3, 1 }, "NullReferenceException()", false },
        { { 3, 2, 1 }, "NullReferenceException()", false },
        { { 0, 3, 0 }, "NullReferenceException()", false },
        { { 0, 1, 1 }, "none", true },
        { { 1, 0, 0 }, "none", false },
        { { 1, 0, 2 }, "none", true },
        { { 0, 1, 0 }, "none", false },
        { { 0, 1, 0, 0 }, "none", true },
    };
    // Has to happen before the loop, as number 3 in the cases stands for this destroyed object's
    // collider.
    DestroyGameObjectAndComponents(gone);
    LogCapture log;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call[0] * 100 + c.call[1] * 10 + c.call[2]);
        Drop();
        CallProbe("PhysicsSettingsProbe", "Ignore", c.call);
        // The probe writes "none" when nothing was raised. The trace is taken before the ball is
        // stepped, so it holds the outcome of the call alone.
        EXPECT_EQ(c.raised, TakeTrace());
        EXPECT_EQ(c.fallsThrough, BallFallsThrough());
    }
    // Missing colliders are reported by the exception alone, without an additional log line.
    EXPECT_EQ(0u, log.Count());
}

TEST_F(PhysicsSettingsScriptTest, IgnoreCollisionWithAnInactiveColliderChangesNothing)
{
    // An inactive collider is handled differently from a missing one: the call logs an error and
    // raises nothing. The inner block ends the log capture before the box is activated again. No
    // step runs while the box is off, so the ball is still at its start when the landing check
    // shows that the pair was not switched.
    second->Deactivate(0);
    {
        LogCapture log;
        CallProbe("PhysicsSettingsProbe", "Ignore", { 0, 1, 1 });
        EXPECT_EQ("none", TakeTrace());
        EXPECT_EQ(1u, log.CountContaining(kInactiveError));
    }
    second->Activate();
    EXPECT_FALSE(BallFallsThrough());
}
// ---------------------------------------------------------------- messages

std::string Bits(float v)
{
    // Writes the float's bit pattern as eight hex digits, so text comparison is exact and tells
    // zeros apart: 1.0 gives 3F800000, 0.0 gives 00000000 and -0.0 gives 80000000. The buffer has
    // room for the eight digits and the terminator.
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    char text[9];
    std::snprintf(text, sizeof text, "%08X", bits);
    return text;
}

std::string Bits(const Vector3f& v)
{
    return Bits(v.x) + "," + Bits(v.y) + "," + Bits(v.z);
}

// The trace's entries that begin with the text.
std::vector<std::string> Entries(const std::string& trace, const std::string& beginning)
{
    // Entries are separated by '|'. The last one has no separator after it, so the end of the text
    // closes it. An empty beginning matches every entry, which is how a caller gets the whole
    // trace split up; an empty trace then yields one empty entry.
    std::vector<std::string> found;
    size_t start = 0;
    while (start <= trace.size())
    {
        size_t end = trace.find('|', start);
        if (end == std::string::npos)
            end = trace.size();
        const std::string entry = trace.substr(start, end - start);
        if (entry.compare(0, beginning.size(), beginning) == 0)
            found.push_back(entry);
        start = end + 1;
    }
    return found;
}

using PhysicsSettingsWithoutManagerTest = NoPhysicsManagerScriptTest;

TEST_F(PhysicsSettingsWithoutManagerTest, ScriptsReadTheStartingSettingsAndTheirSetsChangeNothing)
{
    // Same slot order as the probe's Get: the 0 near the end is the penalty force and the final 2
    // repeats the bounce threshold through its alias.
    const std::vector<double> defaults = { 0, PhysicsDefaults::kGravityY, 0, 0.01, 2, 0.15, 0.14, 7, 6, 0, 2 };
    LogCapture log;
    const std::vector<double> read = CallProbe("PhysicsSettingsProbe", "Get", {});
    ASSERT_EQ(defaults.size(), read.size());
    // Compared as floats, because values such as 0.01 change when they pass through a float and
    // would not equal the double literal.
    for (size_t i = 0; i < read.size(); ++i)
        EXPECT_EQ((float)defaults[i], (float)read[i]) << i;
    const std::vector<double> afterSet = CallProbe("PhysicsSettingsProbe", "Set", { 1, -2, 3, 0.02, 3, 0.5, 0.25, 9, 7, 5 });
    // Set answers with the settings as they read afterwards, so equality with the first read shows
    // that nothing was stored.
    EXPECT_EQ(read, afterSet);
    EXPECT_EQ((std::vector<double>{ 2, 2 }), CallProbe("PhysicsSettingsProbe", "SetAlias", { 4.5 }));
    EXPECT_EQ("", TakeTrace());
    EXPECT_EQ(0u, log.Count());
}

// Without a manager the layer range is still checked, while a valid pair always reads as not
// ignored, even right after a script asked to ignore it. The second count, over all log lines,
// makes sure that no other message appears.
TEST_F(PhysicsSettingsWithoutManagerTest, EveryLayerPairCollidesAndOnlyLayersOutsideTheMatrixLogTheError)
{
    struct Case
    {
        std::vector<double> call; // layer1, layer2, ignore bits (a fourth: the short form)
        size_t errors;
    };
    const Case cases[] = {
        { { 3, 5, 1 }, 0 },
        { { 0, 31, 1, 0 }, 0 },
        { { 8, 8, 0 }, 0 },
        // One for the switch, one for each of the two questions.
        { { -1, 3, 1 }, 3 },
        { { 3, 32, 1 }, 3 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call[0] * 100 + c.call[1]);
        LogCapture log;
        EXPECT_EQ((std::vector<double>{ 0, 0 }), CallProbe("PhysicsSettingsProbe", "IgnoreLayers", c.call));
        EXPECT_EQ(c.errors, log.CountContaining(kLayerError));
        EXPECT_EQ(c.errors, log.Count());
    }
}

TEST_F(PhysicsSettingsWithoutManagerTest, IgnoreCollisionStillRaisesForAMissingCollider)
{
    LogCapture log;
    // Both arguments are null, so the exception must come even though there is no manager to pass
    // the pair to.
    CallProbe("PhysicsSettingsProbe", "Ignore", { 2, 2, 1 });
    EXPECT_EQ("NullReferenceException()", TakeTrace());
    EXPECT_EQ(0u, log.Count());
}


// A ball body "Ball" and a static box "Floor", each with the three probe
// scripts in this order: two with parameters, one without.
class CollisionMessageScriptTest : public PhysicsSceneScriptTest
{
protected:
    // The ball starts at 1.5 and comes to rest at about 1, so it has half a unit to fall before it
    // touches. The scripts are added in the same order to both objects, and the tests rely on that
    // order when they compare traces. Clearing the probe's list comes last, so that the indices
    // used later count from the test's first message.
    void SetUp() override
    {
        PhysicsSceneScriptTest::SetUp();
        ball = &Make("Ball", Vector3f(0, 1.5f, 0), { "SphereCollider", "Rigidbody" });
        floor = &Make("Floor", Vector3f(0, 0, 0), { "BoxCollider" });
        floor->QueryComponent<BoxCollider>()->SetSize(Vector3f(10, 1, 10));
        for (GameObject* go : { ball, floor })
            for (const char* script : { "CollisionProbe", "SecondCollisionProbe", "BareCollisionProbe" })
                ASSERT_NE(nullptr, AddTestScript(*go, script));
        CallProbe("CollisionText", "Clear", {});
        TakeTrace();
    }

    GameObject* ball = nullptr;
    GameObject* floor = nullptr;
};

TEST_F(CollisionMessageScriptTest, EachHandlerGetsItsOwnCollisionSeenFromItsSide)
{
    // The record is built by hand, so the exact values are known and no step is needed. It is
    // written from side A, the ball, and only the ball has a body; rigidbodyB is left unset, which
    // is why the ball sees a null rigidbody.
    Collision record;
    record.events = NX_NOTIFY_ON_START_TOUCH;
    record.rigidbodyA = ball->QueryComponent<Rigidbody>();
    record.colliderA = ball->QueryComponent<Collider>();
    record.colliderB = floor->QueryComponent<Collider>();
    record.relativeVelocity = Vector3f(1.0f, -2.0f, 0.0f);
    // The second contact's floor shape was deleted in the step.
    record.contacts.push_back({ record.colliderA, record.colliderB, Vector3f(0.5f, 0.5f, -0.25f), Vector3f(0, 1, 0) });
    // A deleted shape must appear as null to both receivers. The negative zero in the normal
    // checks that mirroring flips the sign of zeros too.
    record.contacts.push_back({ record.colliderA, nullptr, Vector3f(-1, 0.5f, 3), Vector3f(0.6f, 0.8f, -0.0f) });

    // The ball, on side 0, sees the relative velocity negated: (1, -2, 0) becomes (-1, 2, -0).
    // Contact normals and collider order stay as recorded, and with no rigidbody on the floor the
    // other component is its collider.
    const std::string fromBall = " rv=" + Bits(Vector3f(-1.0f, 2.0f, -0.0f)) +
                                 " rb=null col=Collider:Floor go=GameObject:Floor tr=Transform:Floor other=Collider:Floor"
                                 " contacts=2 [" + Bits(Vector3f(0.5f, 0.5f, -0.25f)) + " n=" + Bits(Vector3f(0, 1, 0)) +
                                 " Collider:Ball Collider:Floor] [" + Bits(Vector3f(-1, 0.5f, 3)) + " n=" +
                                 Bits(Vector3f(0.6f, 0.8f, -0.0f)) + " Collider:Ball null]";
    // The floor, on side 1, gets the opposite treatment: the velocity is kept, each normal is
    // negated and the two colliders of each contact change places, so the deleted shape's null now
    // comes first. The other component is the ball's rigidbody, which is preferred to its
    // collider.
    const std::string fromFloor = " rv=" + Bits(Vector3f(1.0f, -2.0f, 0.0f)) +
                                  " rb=Rigidbody:Ball col=Collider:Ball go=GameObject:Ball tr=Transform:Ball other=Rigidbody:Ball"
                                  " contacts=2 [" + Bits(Vector3f(0.5f, 0.5f, -0.25f)) + " n=" + Bits(Vector3f(-0.0f, -1, -0.0f)) +
                                  " Collider:Floor Collider:Ball] [" + Bits(Vector3f(-1, 0.5f, 3)) + " n=" +
                                  Bits(Vector3f(-0.6f, -0.8f, 0.0f)) + " null Collider:Ball]";
    struct Case
    {
        uint8_t side;
        GameObject* receiver;
        const char* name;
        std::string seen;
    };
    const Case cases[] = { { 0, ball, "Ball", fromBall }, { 1, floor, "Floor", fromFloor } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The same record serves both receivers; this field alone decides from which side the
        // scripts see it.
        record.receivingSide = c.side;
        const uint64_t made = GetScriptingCollisionCount();
        MessageData data;
        data.SetPointer(&record, MessageIdentifier::kCollisionParameter);
        c.receiver->SendMessageToComponents(kOnCollisionEnter, data);
        const std::string at = std::string("@") + c.name + " Enter";
        EXPECT_EQ("CollisionProbe" + at + c.seen + "|SecondCollisionProbe" + at + c.seen + "|BareCollisionProbe" + at,
                  TakeTrace());
        // One object and one array per handler with a parameter.
        EXPECT_EQ(made + 2, GetScriptingCollisionCount());
        EXPECT_EQ((std::vector<double>{ 0, 0 }), CallProbe("CollisionText", "Same", { 0, 1, 1 }));
    }
}

TEST_F(CollisionMessageScriptTest, ALandingBallAndItsFloorAreToldOnceAndSeeOneContactMirrored)
{
    // Falling the half unit takes about 0.32 seconds at a gravity of 9.8, or some 16 steps of 0.02
    // seconds, which leaves enough of the 60 steps for the Stay messages counted below.
    Step(60);
    const std::string trace = TakeTrace();
    for (const char* receiver : { "@Ball", "@Floor" })
    {
        SCOPED_TRACE(receiver);
        const std::string at(receiver);
        for (const char* script : { "CollisionProbe", "SecondCollisionProbe", "BareCollisionProbe" })
        {
            ASSERT_EQ(1u, Entries(trace, script + at + " Enter").size()) << script;
            EXPECT_EQ(0u, Entries(trace, script + at + " Exit").size()) << script;
            EXPECT_LT(5u, Entries(trace, script + at + " Stay").size()) << script;
        }
    }
    std::vector<std::string> enters;
    for (const std::string& entry : Entries(trace, ""))
        if (entry.find(" Enter") != std::string::npos)
            enters.push_back(entry);
    // Two receivers with three scripts each. The check also guards the fixed indexing of enters
    // that follows.
    ASSERT_EQ(6u, enters.size());
    // One side's three scripts in component order, then the other side's.
    const std::string firstSide = enters[0].substr(enters[0].find('@'), enters[0].find(' ') - enters[0].find('@'));
    // Which side is told first is left open. The test takes it from the first entry and requires
    // only that one side is finished before the other begins.
    const std::string otherSide = firstSide == "@Ball" ? "@Floor" : "@Ball";
    const char* order[] = { "CollisionProbe", "SecondCollisionProbe", "BareCollisionProbe" };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(0u, enters[i].find(std::string(order[i % 3]) + (i < 3 ? firstSide : otherSide) + " Enter")) << enters[i];
    EXPECT_NE(std::string::npos, Entries(trace, "CollisionProbe@Ball Enter")[0].find(" rb=null col=Collider:Floor go=GameObject:Floor"));
    EXPECT_NE(std::string::npos,
              Entries(trace, "CollisionProbe@Floor Enter")[0].find(" rb=Rigidbody:Ball col=Collider:Ball go=GameObject:Ball"));
    // The heard list holds the four Enter collisions first: two of one side, two of the other.
    EXPECT_EQ((std::vector<double>{ 1 }), CallProbe("CollisionText", "Mirror", { 0, 2 }));
    // Entries 0 and 1 belong to the same side, so they must not mirror each other, and they must
    // be separate objects although their text, compared last, is identical.
    EXPECT_EQ((std::vector<double>{ 0 }), CallProbe("CollisionText", "Mirror", { 0, 1 }));
    EXPECT_EQ((std::vector<double>{ 0, 0 }), CallProbe("CollisionText", "Same", { 0, 1 }));
    EXPECT_EQ(enters[0].substr(enters[0].find(' ')), enters[1].substr(enters[1].find(' ')));
}

TEST_F(CollisionMessageScriptTest, ABodyThatDestroysItselfOnLandingLeavesTheFloorToldAndIsNeverNamedAgain)
{
    // Three units along x keeps this body clear of the first ball while still above the floor,
    // which reaches 5 units each way.
    GameObject& self = Make("Self", Vector3f(3, 1.5f, 0), { "SphereCollider", "Rigidbody" });
    ASSERT_NE(nullptr, AddTestScript(self, "SelfDestroyingCollisionProbe"));
    const int selfID = self.GetInstanceID();
    int landedAt = -1;
    for (int step = 0; step < 60; ++step)
    {
        // Going one step and one frame at a time gives each step its own trace, so the landing
        // step can be told apart from the ones after it. From the next step on, no entry may
        // mention the destroyed body.
        Step(1);
        RunFrame();
        const std::string trace = TakeTrace();
        if (landedAt < 0 && trace.find("SelfDestroyingCollisionProbe@Self Enter") != std::string::npos)
        {
            landedAt = step;
            EXPECT_NE(std::string::npos, trace.find("CollisionProbe@Floor Enter rv=")) << trace;
            EXPECT_NE(std::string::npos, trace.find("col=Collider:Self")) << trace;
        }
        else if (landedAt >= 0)
        {
            EXPECT_EQ(std::string::npos, trace.find("Self")) << step << ": " << trace;
        }
    }
    // Fails if the body never landed, since landedAt is then still -1, and also if it touched in
    // the very first step.
    EXPECT_LT(0, landedAt);
    // Looks the object up by the ID saved earlier, because the reference self is no longer valid
    // once the object is destroyed.
    EXPECT_EQ(nullptr, Object::FindInstanceInMemory(selfID));
}

TEST_F(CollisionMessageScriptTest, ACollisionWhoseOtherSideIsGoneRaisesOnlyWhereItReachesIt)
{
    Collision record;
    record.colliderA = ball->QueryComponent<Collider>();
    record.colliderB = floor->QueryComponent<Collider>();
    record.receivingSide = 0;
    MessageData data;
    data.SetPointer(&record, MessageIdentifier::kCollisionParameter);
    // Delivers a collision that the probe keeps, so that its members can be read after the floor
    // is destroyed. The ball is the receiver, which makes the floor the other side.
    ball->SendMessageToComponents(kOnCollisionStay, data);
    TakeTrace();
    DestroyGameObjectAndComponents(floor);
    CallProbe("CollisionText", "Raising", { 0 });
    // Going through the lost collider to its transform or game object raises, while the other
    // component is merely reported as null.
    EXPECT_EQ("transform NullReferenceException() gameObject NullReferenceException() otherComponent null", TakeTrace());
}

TEST_F(CollisionMessageScriptTest, AControllerHitIsOneObjectForEveryHandlerWithItsFieldsInOrder)
{
    GameObject& wall = Make("Wall", Vector3f(3, 0, 0), { "BoxCollider" });
    // Every field has a distinct value, so two swapped fields would show up in the text. In order
    // they are the collider, point, normal, move direction and move length.
    const ControllerHitRecord record = { wall.QueryComponent<Collider>(), Vector3f(2.5f, 0.25f, -1), Vector3f(-1, 0, 0),
                                         Vector3f(0.6f, 0, 0.8f), 0.125f };
    // No controller class here: the moving component is not one, so the field stays null.
    void* hit = MakeControllerColliderHit(*ball->QueryComponent<Collider>(), record);
    ASSERT_NE(nullptr, hit);
    LogCapture log;
    MessageData data;
    data.SetPointer(hit, MessageIdentifier::kControllerColliderHitParameter);
    // One managed object goes to every handler, unlike a collision, which is made anew for each
    // handler with a parameter.
    ball->SendMessageToComponents(kOnControllerColliderHit, data);
    const std::string seen = " ControllerHit controller=null col=Collider:Wall p=" + Bits(Vector3f(2.5f, 0.25f, -1)) +
                             " n=" + Bits(Vector3f(-1, 0, 0)) + " dir=" + Bits(Vector3f(0.6f, 0, 0.8f)) + " len=" +
                             Bits(0.125f) + " push=False rb=null go=GameObject:Wall tr=Transform:Wall";
    EXPECT_EQ("CollisionProbe@Ball" + seen + "|SecondCollisionProbe@Ball" + seen, TakeTrace());
    // One handler declares a Collision parameter, so it is skipped with this message and the trace
    // above holds just the other two.
    EXPECT_EQ(1u, log.CountContaining(
                      "OnControllerColliderHit couldn't be called because the expected parameter ControllerColliderHit "
                      "doesn't match Collision."));
    EXPECT_EQ((std::vector<double>{ 1, 0 }), CallProbe("CollisionText", "Same", { 0, 1 }));
    EXPECT_EQ((std::vector<double>{ 1 }), CallProbe("CollisionText", "Push", { 0 }));
    DestroyGameObjectAndComponents(&wall);
    // Unlike the collision's other component, every member read here raises once the wall is gone,
    // the rigidbody included.
    CallProbe("CollisionText", "Raising", { 1 });
    EXPECT_EQ("rigidbody NullReferenceException() gameObject NullReferenceException() transform NullReferenceException()",
              TakeTrace());
}
// ---------------------------------------------------------------- records

// Where the runtime puts a value type's fields, in its data, and its size.
struct RecordLayout
{
    // Stays -1, with no offsets, when the class is not found; a missing field likewise gets -1 as
    // its offset.
    int size;
    std::vector<int> offsets;
};

RecordLayout LayoutOf(const char* className, std::initializer_list<const char*> fields)
{
    MonoClass* klass = GetMonoManager().FindClassInAssemblies("ZorvaEngine", className);
    RecordLayout layout = { -1, {} };
    if (klass == nullptr)
        return layout;
    layout.size = mono_class_value_size(klass, nullptr);
    for (const char* field : fields)
    {
        // Mono counts field offsets from the start of a boxed object, so the object header is
        // taken off to get the place within the raw value. With a 16-byte header, a reported 56
        // becomes 40.
        MonoClassField* found = mono_class_get_field_from_name(klass, field);
        layout.offsets.push_back(found != nullptr ? (int)mono_field_get_offset(found) - (int)sizeof(MonoObject) : -1);
    }
    return layout;
}

TEST(PhysicsRecordLayout, TheValueRecordsLieAsTheBindingsWriteThem)
{
    // References are 8 bytes here: the hit is 48 bytes with its collider at
    // 40, a contact 40 with its colliders at 24 and 32.
    const RecordLayout hit = LayoutOf("RaycastHit", { "m_Point", "m_Normal", "m_FaceID", "m_Distance", "m_UV", "m_Collider" });
    EXPECT_EQ(48, hit.size);
    // The offsets follow from the sizes: two vectors of 12 bytes fill 0 to 24, the face ID and
    // distance take 4 each, the UV pair takes 8 and the collider reference starts at 40.
    EXPECT_EQ((std::vector<int>{ 0, 12, 24, 28, 32, 40 }), hit.offsets);
    // The engine's record lies the same way, so hits are copied in one block.
    EXPECT_EQ((size_t)hit.size, sizeof(RaycastHit));
    // Equal size alone would not reveal two fields of the same size that changed places, so each
    // native offset is compared as well.
    EXPECT_EQ((std::vector<int>{ (int)offsetof(RaycastHit, point), (int)offsetof(RaycastHit, normal),
                                 (int)offsetof(RaycastHit, faceID), (int)offsetof(RaycastHit, distance),
                                 (int)offsetof(RaycastHit, barycentric), (int)offsetof(RaycastHit, collider) }),
              hit.offsets);
    const RecordLayout contact = LayoutOf("ContactPoint", { "m_Point", "m_Normal", "m_ThisCollider", "m_OtherCollider" });
    EXPECT_EQ(40, contact.size);
    EXPECT_EQ((std::vector<int>{ 0, 12, 24, 32 }), contact.offsets);
}

TEST(PhysicsRecordLayout, ANewHitHoldsNothingAndTheBarycentricPairIsTheFirstTwoComponents)
{
    EXPECT_EQ((std::vector<double>{ 1, 1, 1, 1, 0, 0, 0, 0 }), CallProbe("PhysicsRecordProbe", "NewHit", {}));
    // The third component is chosen so that it mostly disagrees with the other two, which shows
    // that it has no influence: the first row gives x = 1 - (0.3 + 0.2) = 0.5, not 0.9. The fourth
    // row's pair adds up to more than 1, and its x of about -0.3 must come back without clamping.
    const float rows[][3] = { { 0.2f, 0.3f, 0.9f }, { 0.0f, 0.0f, 5.0f }, { 1.0f, 0.0f, 0.0f }, { 0.7f, 0.6f, -1.0f },
                              { 0.1f, 0.2f, 0.7f } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row[0] * 100 + row[1] * 10 + row[2]);
        // z is dropped; x follows from the pair, in double, then rounded once.
        const float x = (float)(1.0 - ((double)row[1] + (double)row[0]));
        EXPECT_EQ((std::vector<double>{ x, row[0], row[1] }),
                  CallProbe("PhysicsRecordProbe", "Barycentric", { row[0], row[1], row[2] }));
    }
}
} // namespace
