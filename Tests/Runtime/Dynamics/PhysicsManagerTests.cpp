// The physics manager: its settings as kit parameters, the layer matrix,
// its stored form, the scene rebuild, the write-back order and the
// interpolation between fixed steps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Platform/Physics/MemoryStream.h"
#include "Runtime/Input/TimeManager.h"
#include "Tests/Runtime/Dynamics/PhysicsTestSupport.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Searched for as part of a logged message, so the rest of the wording may change without failing
// the test.
const char kLayerMessage[] = "layer numbers must be between 0 and 32";

// Each row goes in through the manager's setter, is read raw from the kit and comes back through
// the getter, so the conversion is checked both ways. The bounce threshold is stored negated (2
// becomes -2), the two sleep velocities squared (0.15 becomes 0.0225, 0.5 becomes 0.25), and the
// last two rows unchanged.
TEST_F(PhysicsWorldTest, SettingsAreKeptAsTheKitParametersTheyStandFor)
{
    struct Case
    {
        const char* name;
        // Pointers to members let one loop drive all the setter and getter pairs. They are called
        // on the live manager with the .* operator.
        void (PhysicsManager::*set)(float);
        float (PhysicsManager::*get)() const;
        NxParameter parameter;
        float value;
        // What the kit parameter must hold after the setter ran, in the kit's own convention
        // rather than the manager's.
        float stored;
    };
    const Case cases[] = {
        { "bounce threshold", &PhysicsManager::SetBounceThreshold, &PhysicsManager::GetBounceThreshold,
          NX_BOUNCE_THRESHOLD, 2.0f, -2.0f },
        { "sleep velocity", &PhysicsManager::SetSleepVelocity, &PhysicsManager::GetSleepVelocity,
          NX_DEFAULT_SLEEP_LIN_VEL_SQUARED, 0.15f, 0.0225f },
        { "sleep angular velocity", &PhysicsManager::SetSleepAngularVelocity,
          &PhysicsManager::GetSleepAngularVelocity, NX_DEFAULT_SLEEP_ANG_VEL_SQUARED, 0.5f, 0.25f },
        { "max angular velocity", &PhysicsManager::SetMaxAngularVelocity, &PhysicsManager::GetMaxAngularVelocity,
          NX_MAX_ANGULAR_VELOCITY, 9.0f, 9.0f },
        { "min penetration", &PhysicsManager::SetMinPenetrationForPenalty,
          &PhysicsManager::GetMinPenetrationForPenalty, NX_SKIN_WIDTH, 0.02f, 0.02f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        (manager().*c.set)(c.value);
        EXPECT_FLOAT_EQ(c.stored, GetPhysicsSDKIfKit()->getParameter(c.parameter));
        // Near, not equal: a float that was squared and rooted again need not come back bit for
        // bit.
        EXPECT_NEAR(c.value, (manager().*c.get)(), 1e-6f);
    }
}

TEST_F(PhysicsWorldTest, KitErrorsAreLoggedWithTheKitsOwnFileAndLine)
{
    LogCapture log;
    // One NaN component is enough for the kit to refuse the whole vector. The last check of the
    // test shows that the old gravity stays in force.
    manager().SetGravity(Vector3f(std::numeric_limits<float>::quiet_NaN(), 0, 0));
    const std::vector<CapturedLogEntry> entries = log.Entries();
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("NxScene::setGravity: gravity is not finite", entries[0].message);
    // The entry must name the kit's source, where the error was raised, and not the manager that
    // passed it on. The line is only required to be positive, so edits to the kit do not break the
    // test.
    EXPECT_EQ("Platform/Physics/BulletKit.cpp", entries[0].file);
    EXPECT_GT(entries[0].line, 0);
    EXPECT_EQ(Vector3f(0, -9.81f, 0), manager().GetGravity());
}

TEST_F(PhysicsWorldTest, KitWarningsAreNotLogged)
{
    LogCapture log;
    MemoryStream stream;
    // An empty stream holds no cooked mesh, so creation fails with null. The failure still has to
    // leave the log empty, unlike the refused gravity in the test above.
    EXPECT_EQ(nullptr, GetPhysicsSDKIfKit()->createTriangleMesh(stream));
    EXPECT_EQ(0u, log.Count());
}

TEST_F(PhysicsWorldTest, TheSolverIterationCountIsClampedAndGivenToNewBodies)
{
    // The accepted range is 1 to 100: 0 and -3 rise to 1, 500 and a billion drop to 100. The row
    // with 12 must stay last, because the body made after the loop is expected to pick up that
    // count.
    const std::pair<int, int> cases[] = { { 0, 1 }, { 500, 100 }, { 1000000000, 100 }, { -3, 1 }, { 12, 12 } };
    for (const auto& c : cases)
    {
        manager().SetSolverIterationCount(c.first);
        EXPECT_EQ(c.second, manager().GetSolverIterationCount()) << c.first;
    }
    GameObject& go = Make("Body", Vector3f(0, 5, 0), { "Rigidbody" });
    EXPECT_EQ(12, Get<Rigidbody>(go).GetSolverIterationCount());
}

TEST_F(PhysicsWorldTest, IgnoringALayerPairClearsBothBitsAndTheKitFlag)
{
    manager().IgnoreLayerCollision(3, 5, true);
    // Held by reference, so the checks after the pair is enabled again see the new state without
    // fetching the matrix anew.
    const std::vector<uint32_t>& matrix = manager().GetLayerCollisionMatrix();
    // Row 3 loses bit 5 and row 5 loses bit 3. Both must change together, since a pair may be
    // asked for in either order, as the swapped calls below do.
    EXPECT_EQ(0xFFFFFFFFu & ~(1u << 5), matrix[3]);
    EXPECT_EQ(0xFFFFFFFFu & ~(1u << 3), matrix[5]);
    EXPECT_TRUE(manager().GetIgnoreLayerCollision(5, 3));
    EXPECT_FALSE(GetPhysicsScene()->getGroupCollisionFlag(3, 5));
    manager().IgnoreLayerCollision(5, 3, false);
    EXPECT_EQ(0xFFFFFFFFu, matrix[3]);
    EXPECT_FALSE(manager().GetIgnoreLayerCollision(3, 5));
}

TEST_F(PhysicsWorldTest, LayersOutsideTheMatrixAreRefusedWithTheMessage)
{
    // Negative layers would index before the matrix: they are refused too.
    const std::pair<int, int> cases[] = { { 32, 0 }, { 0, 32 }, { -1, 3 }, { 3, -1 }, { 1000, 1000 } };
    // Each index is put out of range on its own, on either side, so a check of just one argument
    // would be caught. 32 is the first layer past the end.
    for (const auto& c : cases)
    {
        LogCapture log;
        manager().IgnoreLayerCollision(c.first, c.second, true);
        EXPECT_FALSE(manager().GetIgnoreLayerCollision(c.first, c.second));
        // Two messages: one from the setter and one from the getter. The capture is made anew for
        // each row, so counts do not add up across rows.
        EXPECT_EQ(2u, log.CountContaining(kLayerMessage)) << c.first << " " << c.second;
    }
    // The refused calls must not have touched any row, so every pair still collides.
    for (uint32_t entry : manager().GetLayerCollisionMatrix())
        EXPECT_EQ(0xFFFFFFFFu, entry);
}

TEST_F(PhysicsWorldTest, TheManagerRoundTripsThroughTheWriterAndReader)
{
    // The settings are moved off their usual values first, so a field that the reader skipped
    // would show up as a difference in the copy.
    manager().SetGravity(Vector3f(1, -5, 2));
    manager().SetBounceThreshold(3);
    manager().SetSleepVelocity(0.25f);
    manager().SetSolverIterationCount(9);
    manager().IgnoreLayerCollision(2, 7, true);
    const std::vector<uint8_t> bytes = WriteObject(manager());
    PhysicsManager* copy = Object::Produce<PhysicsManager>();
    ASSERT_TRUE(ReadObject(*copy, bytes));
    EXPECT_EQ(Vector3f(1, -5, 2), copy->GetGravity());
    EXPECT_NEAR(3.0f, copy->GetBounceThreshold(), 1e-6f);
    EXPECT_NEAR(0.25f, copy->GetSleepVelocity(), 1e-6f);
    EXPECT_EQ(9, copy->GetSolverIterationCount());
    EXPECT_EQ(manager().GetLayerCollisionMatrix(), copy->GetLayerCollisionMatrix());
    // Writing the copy again and comparing bytes also covers the fields that have no check of
    // their own above, such as the material and the angular velocities.
    EXPECT_EQ(bytes, WriteObject(*copy));
    // The stored fields in their order.
    const std::vector<SerializedField> fields = SerializedFields(manager());
    std::vector<std::string> names;
    for (const SerializedField& f : fields)
        names.push_back(f.name);
    EXPECT_EQ((std::vector<std::string>{ "m_Gravity", "m_DefaultMaterial", "m_BounceThreshold", "m_SleepVelocity",
                                         "m_SleepAngularVelocity", "m_MaxAngularVelocity", "m_MinPenetrationForPenalty",
                                         "m_SolverIterationCount", "m_RaycastsHitTriggers", "m_LayerCollisionMatrix" }),
              names);
    DestroySingleObject(copy);
}

TEST_F(PhysicsWorldTest, ALayerMatrixOfAnotherSizeIsReadAsThirtyTwoEntries)
{
    const std::vector<uint8_t> bytes = WriteObject(manager());
    // The matrix is last: its count, then 32 words.
    const size_t matrixAt = bytes.size() - 4 - 32 * 4;
    // Confirms the computed offset before anything is spliced there. The matrix takes 4 + 32 * 4 =
    // 132 bytes at the end; if a field were stored after it, the count read here would not be 32
    // and the test would stop.
    int32_t count = 0;
    std::memcpy(&count, &bytes[matrixAt], 4);
    ASSERT_EQ(32, count);
    for (int entries : { 0, 31, 33 })
    {
        SCOPED_TRACE(entries);
        // Keeps all that precedes the matrix, then appends a count and as many words as that count
        // says, so only the matrix differs from a valid object.
        std::vector<uint8_t> crafted(bytes.begin(), bytes.begin() + matrixAt);
        const int32_t n = entries;
        crafted.insert(crafted.end(), reinterpret_cast<const uint8_t*>(&n), reinterpret_cast<const uint8_t*>(&n) + 4);
        for (int i = 0; i < entries; ++i)
        {
            // Differs from the all-ones default, so entries that were read can be told from
            // entries that were filled in.
            const uint32_t word = 0x0000FFFFu;
            crafted.insert(crafted.end(), reinterpret_cast<const uint8_t*>(&word),
                           reinterpret_cast<const uint8_t*>(&word) + 4);
        }
        PhysicsManager* copy = Object::Produce<PhysicsManager>();
        ASSERT_TRUE(ReadObject(*copy, crafted));
        const std::vector<uint32_t>& matrix = copy->GetLayerCollisionMatrix();
        ASSERT_EQ(32u, matrix.size());
        // With 31 stored words, entries 0 to 30 are the stored ones and entry 31 collides with
        // everything. With 33 the last word is dropped, and with 0 the whole matrix is the
        // default.
        for (int i = 0; i < 32; ++i)
            EXPECT_EQ(i < entries ? 0x0000FFFFu : 0xFFFFFFFFu, matrix[i]) << i;
        // Applying it stays inside the matrix.
        copy->PostLoad(0);
        DestroySingleObject(copy);
    }
    // The copies applied their settings to the same kit, so the manager applies its own again.
    manager().PostLoad(0);
}

TEST_F(PhysicsWorldTest, ANonFiniteGravityFromAFileIsReportedAndReplaced)
{
    std::vector<uint8_t> bytes = WriteObject(manager());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Gravity is the first stored field, so the first four bytes are its x component.
    std::memcpy(&bytes[0], &nan, 4);
    PhysicsManager* copy = Object::Produce<PhysicsManager>();
    ASSERT_TRUE(ReadObject(*copy, bytes));
    // Capture starts after the read, so the report has to come from PostLoad.
    LogCapture log;
    copy->PostLoad(0);
    EXPECT_TRUE(log.Contains("The physics gravity is not finite"));
    EXPECT_EQ(Vector3f(0, -9.81f, 0), copy->GetGravity());
    NxVec3 g;
    // PostLoad on the copy writes to the live scene, so the kit must hold the replacement too, not
    // just the copy's own field.
    GetPhysicsScene()->getGravity(g);
    EXPECT_EQ(-9.81f, g.y);
    DestroySingleObject(copy);
}

TEST_F(PhysicsWorldTest, TheWorldIsRebuiltOnlyWhenEmptyAndMaterialsSurviveIt)
{
    PhysicMaterial* material = Object::Produce<PhysicMaterial>();
    material->Reset();
    material->SetBounciness(0.75f);
    material->PostLoad(0);
    ASSERT_NE(nullptr, material->GetKitMaterial());
    GameObject& floor = Make("Floor", Vector3f(0, 0, 0), { "BoxCollider" });
    NxScene* before = GetPhysicsScene();
    // The floor's actor is still in the scene, so this call must leave the scene alone.
    manager().WorldCleared();
    EXPECT_EQ(before, GetPhysicsScene());
    Destroy(floor);
    manager().WorldCleared();
    EXPECT_EQ(0u, GetPhysicsScene()->getNbActors());
    ASSERT_NE(nullptr, material->GetKitMaterial());
    // The material's kit object and its index must agree in the rebuilt scene, since shapes would
    // otherwise find a different material under that index.
    EXPECT_EQ(material->GetKitMaterial(), GetPhysicsScene()->getMaterialFromIndex(material->GetMaterialIndex()));
    EXPECT_EQ(0.75f, material->GetKitMaterial()->getRestitution());
    DestroySingleObject(material);
}

bool gContinuousContent = false;
// The hook is a plain function pointer and can carry no state, so the answer lives in the variable
// above.
bool ContinuousContent()
{
    return gContinuousContent;
}

TEST_F(PhysicsWorldTest, ARebuiltWorldTurnsContinuousCollisionOnForNewEnoughContentOnly)
{
    SetPhysicsPlayerHooks(PhysicsPlayerHooks{ &ContinuousContent });
    NxPhysicsSDK& sdk = *GetPhysicsSDKIfKit();
    struct Case
    {
        bool newContent;
        bool leftAnActor;
        float continuous;
    };
    // Old content stays off even in an empty world. New content with an actor left stays off
    // because no rebuild takes place. Only new content in an empty world turns the parameter on.
    for (const Case c : { Case{ false, false, 0.0f }, Case{ true, true, 0.0f }, Case{ true, false, 1.0f } })
    {
        SCOPED_TRACE(c.newContent * 10 + c.leftAnActor);
        sdk.setParameter(NX_CONTINUOUS_CD, 0.0f);
        // A marker value: if it is still 0.5 afterwards, the epsilon was not touched; a rebuild
        // that turns continuous collision on sets 0.01.
        sdk.setParameter(NX_CCD_EPSILON, 0.5f);
        gContinuousContent = c.newContent;
        GameObject* left = c.leftAnActor ? &Make("Left", Vector3f(0, 0, 0), { "BoxCollider" }) : nullptr;
        manager().WorldCleared();
        EXPECT_EQ(c.continuous, sdk.getParameter(NX_CONTINUOUS_CD));
        EXPECT_EQ(c.continuous != 0 ? 0.01f : 0.5f, sdk.getParameter(NX_CCD_EPSILON));
        if (left != nullptr)
            Destroy(*left);
    }
    // The hooks and the kit parameter outlive this test, so they are put back for the tests that
    // follow.
    SetPhysicsPlayerHooks(PhysicsPlayerHooks{});
    sdk.setParameter(NX_CONTINUOUS_CD, 0.0f);
}

TEST_F(PhysicsWorldTest, ChildBodiesAreWrittenBackAfterTheirParents)
{
    GameObject& parent = Make("Parent", Vector3f(0, 10, 0), { "Rigidbody", "BoxCollider" });
    GameObject& child = Make("Child", Vector3f(3, 10, 0), { "Rigidbody", "SphereCollider" });
    Get<Transform>(child).SetParent(&Get<Transform>(parent));
    Get<Rigidbody>(child).PostLoad(0);
    Get<Rigidbody>(parent).SetUseGravity(false);
    Get<Rigidbody>(parent).SetVelocity(Vector3f(0, 0, 5));
    Step(10);
    // The child falls on its own, whatever its parent did.
    const Vector3f childKit = Get<Rigidbody>(child).GetPosition();
    // The child's transform must match its kit pose although the parent moved in the same steps.
    // Were the child written first, writing the parent afterwards would carry it along and shift
    // it in z.
    EXPECT_NEAR(childKit.x, Get<Transform>(child).GetPosition().x, 1e-4f);
    EXPECT_NEAR(childKit.y, Get<Transform>(child).GetPosition().y, 1e-4f);
    EXPECT_NEAR(childKit.z, Get<Transform>(child).GetPosition().z, 1e-4f);
    EXPECT_LT(childKit.y, 9.9f);
    // Speed 5 over ten steps of 0.02 gives 1.0.
    EXPECT_NEAR(1.0f, Get<Transform>(parent).GetPosition().z, 1e-3f);

    LogCapture log;
    ListNode<Rigidbody> deep(&Get<Rigidbody>(child));
    // 63 is the first depth that warns, and 62 below is the deepest that does not. The nodes are
    // local to the test and must leave the manager's list before they go out of scope.
    manager().InsertRigidbodyByDepth(63, deep);
    EXPECT_TRUE(log.Contains("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange"));
    deep.RemoveFromList();
    log.Clear();
    ListNode<Rigidbody> shallow(&Get<Rigidbody>(child));
    manager().InsertRigidbodyByDepth(62, shallow);
    EXPECT_FALSE(log.Contains("Too deep"));
    shallow.RemoveFromList();
}

// Runs the frame's fixed steps up to fraction x step past the last one.
void RunFrameEndingAt(PhysicsManager& physics, float fraction)
{
    TimeManager& time = GetTimeManager();
    // Uses up steps that are already due, so the clock stands on a fixed step before the frame is
    // measured from it.
    while (time.StepFixedTime())
        physics.FixedStep();
    const double last = time.GetFixedTime();
    // With a fraction of 0.5 the time moves 1.5 steps on: one step falls due and half a step
    // remains for the interpolation. The fraction must stay below 1, or a second step would run
    // and the count below would fail.
    AdvanceGameTimeTo(last + time.GetFixedDeltaTime() * (1.0 + fraction));
    int steps = 0;
    while (time.StepFixedTime())
    {
        physics.FixedStep();
        ++steps;
    }
    EXPECT_EQ(1, steps);
}

TEST_F(PhysicsWorldTest, InterpolationAndExtrapolationFollowTheFrameTime)
{
    TimeManager& time = GetTimeManager();
    const float dt = time.GetFixedDeltaTime();
    GameObject& go = Make("Body", Vector3f(0, 10, 0), { "Rigidbody", "BoxCollider" });
    Rigidbody& body = Get<Rigidbody>(go);
    body.SetUseGravity(false);
    body.SetVelocity(Vector3f(1, 0, 0));
    struct Case
    {
        int mode;
        float fraction;
        // The step is shortened to this share after the frame: a frame time
        // beyond one step.
        float stepShare;
        float expectedX; // in steps' moves past the pose before the last step
    };
    // Interpolation at 0.5 shows the pose halfway between the last two steps. Extrapolation at 0.5
    // adds half a move to the latest pose, hence 1.5. In the row with share 0.5, a remainder of
    // 0.75 steps becomes 1.5 of the shortened step and is held at 1, the latest pose.
    const Case cases[] = {
        { Rigidbody::kInterpolate, 0.0f, 1.0f, 0.0f },  { Rigidbody::kInterpolate, 0.5f, 1.0f, 0.5f },
        { Rigidbody::kInterpolate, 0.99f, 1.0f, 0.99f }, { Rigidbody::kInterpolate, 0.75f, 0.5f, 1.0f },
        { Rigidbody::kExtrapolate, 0.0f, 1.0f, 1.0f },  { Rigidbody::kExtrapolate, 0.5f, 1.0f, 1.5f },
        { Rigidbody::kExtrapolate, 0.99f, 1.0f, 1.99f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode * 10 + c.fraction);
        body.SetInterpolation(c.mode);
        RunFrameEndingAt(manager(), 0.0f); // a step that clears the new node's skip flag
        const float before = body.GetPosition().x;
        RunFrameEndingAt(manager(), c.fraction);
        const float after = body.GetPosition().x;
        const float moved = after - before;
        // With no movement every expected position would be the same, and the check below could
        // not tell the modes apart.
        ASSERT_GT(moved, 0.0f);
        // Shortened just for the write of the interpolated pose, then restored at once so the next
        // row's steps have their normal length.
        time.SetFixedDeltaTime(dt * c.stepShare);
        manager().EndFixedSteps();
        time.SetFixedDeltaTime(dt);
        EXPECT_NEAR(before + c.expectedX * moved, Get<Transform>(go).GetPosition().x, 2e-4f);
        // The next frame's fixed steps start from the true pose.
        manager().BeginFixedSteps();
        EXPECT_NEAR(after, Get<Transform>(go).GetPosition().x, 1e-5f);
    }
}

TEST_F(PhysicsWorldTest, ATeleportSkipsTheInterpolationOfItsFrame)
{
    GameObject& go = Make("Body", Vector3f(0, 10, 0), { "Rigidbody", "BoxCollider" });
    Rigidbody& body = Get<Rigidbody>(go);
    body.SetUseGravity(false);
    body.SetInterpolation(Rigidbody::kInterpolate);
    Step(2);
    body.SetPosition(Vector3f(50, 10, 0));
    // Half a step past the last one, where blending with the old pose would show an x short of 50.
    AdvanceGameTimeTo(GetTimeManager().GetFixedTime() + 0.5 * GetTimeManager().GetFixedDeltaTime());
    Get<Transform>(go).SetPosition(Vector3f(50, 10, 0));
    manager().EndFixedSteps();
    EXPECT_EQ(50.0f, Get<Transform>(go).GetPosition().x);
    // The steps before the teleport had cleared the flag of the new node, so a set flag here comes
    // from the move itself. The next fixed step clears it again.
    EXPECT_TRUE(body.GetInterpolationNode()->skipInterpolation);
    Step(1);
    EXPECT_FALSE(body.GetInterpolationNode()->skipInterpolation);
}

TEST_F(PhysicsWorldTest, ExtrapolationWithoutAngularVelocityKeepsTheKitRotationExactly)
{
    GameObject& go = Make("Body", Vector3f(0, 10, 0), { "Rigidbody", "BoxCollider" });
    Rigidbody& body = Get<Rigidbody>(go);
    body.SetUseGravity(false);
    const Quaternionf turned = QuaternionNormalize(Quaternionf(0.1f, 0.3f, -0.2f, 0.9f));
    body.SetRotation(turned);
    body.SetInterpolation(Rigidbody::kExtrapolate);
    Step(2);
    const Quaternionf kit = body.GetRotation();
    AdvanceGameTimeTo(GetTimeManager().GetFixedTime() + 0.5 * GetTimeManager().GetFixedDeltaTime());
    manager().EndFixedSteps();
    const Quaternionf shown = Get<Transform>(go).GetRotation();
    // Compared exactly: even a turn by nothing followed by normalizing could change the last bits,
    // and the body would appear to jitter while at rest.
    EXPECT_EQ(kit.x, shown.x);
    EXPECT_EQ(kit.y, shown.y);
    EXPECT_EQ(kit.z, shown.z);
    EXPECT_EQ(kit.w, shown.w);
}
} // namespace
