// Character controllers on a live kit: sizes, moves and their order, simple
// moves, hits, the per-frame update, nested moves and refused values.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>

#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Runtime/Dynamics/PhysicsTestSupport.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// A quiet NaN makes comparisons false without trapping, so it slips past range checks written as a
// plain "less than". The tests feed it in where a size or a motion is expected.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// The deque matters: RecordMaker hands out pointers to its elements, and push_back on a deque
// leaves pointers to existing elements valid. With a vector, a second hit could move the first
// record while a handler still reads it.
std::deque<ControllerHitRecord>& MadeHits()
{
    static std::deque<ControllerHitRecord> made;
    return made;
}

// Stands in for the script runtime's maker: the argument is the record itself.
void* RecordMaker(Component&, const ControllerHitRecord& hit)
{
    // The hit is copied, so the returned pointer refers to storage that lives until the next SetUp
    // clears it, not to the caller's reference.
    MadeHits().push_back(hit);
    return &MadeHits().back();
}

// Each test gets a world with a wide floor and the record maker installed. Hits a controller
// reports then come back as plain records that the probes can inspect.
class CharacterControllerTest : public PhysicsWorldTest
{
protected:
    void SetUp() override
    {
        PhysicsWorldTest::SetUp();
        // The deque is a function static and outlives the fixture, so records of an earlier test
        // must be dropped here or the test that expects no hits would see them.
        MadeHits().clear();
        SetControllerColliderHitMaker(&RecordMaker);
        // Centre y -0.5 with a height of 1 puts the top face at y = 0, the level the walkers'
        // start heights are counted from.
        floor = &Make("Floor", Vector3f(0, -0.5f, 0), { "BoxCollider" });
        Get<BoxCollider>(*floor).SetSize(Vector3f(100, 1, 100));
    }
    void TearDown() override
    {
        // The maker is set through a free function and would outlast this fixture, so it is taken
        // out before the base tears the world down.
        SetControllerColliderHitMaker(nullptr);
        PhysicsWorldTest::TearDown();
    }

    // A controller whose capsule (height 2, radius 0.5, skin 0.08) stands on the floor.
    CharacterController& Walker(const char* name, const Vector3f& at = Vector3f(0, 1.08f, 0))
    {
        // The default y of 1.08 is half the height (1) plus the skin (0.08), so the capsule starts
        // just above contact. A downward move has to be larger than that small gap to count as
        // hitting the floor.
        GameObject& go = Make(name, at, {});
        std::string error;
        CharacterController* c = static_cast<CharacterController*>(AddComponentByName(go, "CharacterController", &error));
        EXPECT_NE(nullptr, c) << error;
        c->SetRadius(0.5f);
        return *c;
    }

    GameObject* floor = nullptr;
};

// The kit radius is the radius times the larger of |x| and |z| scale, and the kit height is the
// scaled height less both end caps. For scale (2, 3, 1): radius 0.5 * 2 = 1, height 2 * 3 - 2 * 1
// = 4. Results that are not positive become 1e-5. The caps are taken off with the radius before
// that floor, so radius -1 gives 2 + 2 = 4. A NaN radius drives both sizes to 1e-5.
TEST_F(CharacterControllerTest, TheKitCapsuleTakesItsSizeFromTheScaledComponent)
{
    struct Case
    {
        float height, radius;
        Vector3f scale;
        float kitRadius, kitHeight;
    } cases[] = {
        { 2, 0.5f, Vector3f(1, 1, 1), 0.5f, 1 },
        { 0.5f, 0.5f, Vector3f(1, 1, 1), 0.5f, 1e-5f },
        { 2, 0.5f, Vector3f(2, 3, 1), 1.0f, 4 },
        { 2, 0.5f, Vector3f(1, 1, -4), 2.0f, 1e-5f },
        { 2, 0, Vector3f(1, 1, 1), 1e-5f, 2 },
        { 2, -1, Vector3f(1, 1, 1), 1e-5f, 4 },
        { 2, kNaN, Vector3f(1, 1, 1), 1e-5f, 1e-5f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.radius);
        GameObject& go = Make("Sized", Vector3f(0, 5, 0), {});
        // The scale is in place before the component is added, and the setters then change a
        // controller that already exists.
        Get<Transform>(go).SetLocalScale(c.scale);
        std::string error;
        CharacterController& controller =
            *static_cast<CharacterController*>(AddComponentByName(go, "CharacterController", &error));
        controller.SetHeight(c.height);
        controller.SetRadius(c.radius);
        float radius, height;
        controller.GetKitCapsuleSize(radius, height);
        EXPECT_FLOAT_EQ(c.kitRadius, radius);
        EXPECT_FLOAT_EQ(c.kitHeight, height);
        ASSERT_NE(nullptr, controller.GetKitController());
        // The computed size is also compared with the live kit controller, which shows that the
        // setters reached it and did not only change the stored fields.
        EXPECT_FLOAT_EQ(c.kitRadius, controller.GetKitController()->getRadius());
        EXPECT_FLOAT_EQ(c.kitHeight, controller.GetKitController()->getHeight());
        Destroy(go);
    }
}

TEST_F(CharacterControllerTest, AMoveDeliversItsHitsBeforeItStoresFlagsVelocityAndTransform)
{
    CharacterController& c = Walker("Walker");
    EXPECT_FALSE(c.IsGrounded()) << "not before the first move";
    GameObject& go = c.GetGameObject();
    // A centre offset on a turned object: the capsule's centre is what the kit moves.
    Get<Transform>(go).SetRotation(Quaternionf(0, 0.70710677f, 0, 0.70710677f));
    c.SetCenter(Vector3f(1, 0, 0));
    // The turn is 90 degrees about y, so the local centre (1, 0, 0) lies at about (0, 0, -1) in
    // the world. Subtracting the position leaves only this offset, which stays the same while the
    // object moves without turning.
    const Vector3f offset = Get<Transform>(go).TransformPoint(Vector3f(1, 0, 0)) - Get<Transform>(go).GetPosition();
    // Minus one means the handler has not run yet. It keeps only the first hit's view and tells
    // "saw flags 0" apart from "was never called".
    int flagsSeen = -1;
    Vector3f velocitySeen;
    // The probe is also what makes the object a receiver; without one no hit would be made. It has
    // to be in place before the move, because the hits arrive during Move itself.
    Probe(go, 0).action = [&](const std::string& message) {
        if (message == "OnControllerColliderHit" && flagsSeen < 0)
        {
            flagsSeen = c.GetCollisionFlags();
            velocitySeen = c.GetVelocity();
        }
    };
    const float inverse = GetTimeManager().GetInvDeltaTime();
    // Going down 0.2 exceeds the 0.08 gap, so the capsule meets the floor, while the 0.5 along x
    // stays free to become the velocity.
    const int flags = c.Move(Vector3f(0.5f, -0.2f, 0));
    EXPECT_EQ(CharacterController::kCollidedBelow, flags);
    EXPECT_EQ(flags, c.GetCollisionFlags());
    ASSERT_FALSE(HeardMessages().empty());
    EXPECT_EQ("OnControllerColliderHit", HeardMessages()[0].message);
    EXPECT_EQ(&Get<BoxCollider>(*floor), HeardMessages()[0].hit.collider);
    EXPECT_NEAR(1.0f, HeardMessages()[0].hit.normal.y, 1e-3f);
    EXPECT_EQ(0, flagsSeen) << "flags are stored after the hits";
    EXPECT_EQ(Vector3f(0, 0, 0), velocitySeen);
    const NxExtendedVec3 kit = c.GetKitController()->getDebugPosition();
    // Velocity is distance over frame time, here 0.5 times the inverse delta. The tolerance is
    // scaled by the same factor, so it still stands for a millimetre-sized error in position.
    EXPECT_NEAR(0.5f * inverse, c.GetVelocity().x, 1e-3f * inverse);
    // The kit holds the capsule's centre and the transform holds the object's origin, so the two
    // differ by the turned offset.
    EXPECT_NEAR((float)kit.x, Get<Transform>(go).GetPosition().x + offset.x, 1e-4f);
    EXPECT_NEAR((float)kit.z, Get<Transform>(go).GetPosition().z + offset.z, 1e-4f);
    EXPECT_TRUE(c.IsGrounded());
}

TEST_F(CharacterControllerTest, SimpleMoveIgnoresTheSpeedsRiseOnTheGroundAndKeepsTheGroundSpeedInTheAir)
{
    // A ledge: the floor ends at x = 2 for this walker, who stands on a block.
    GameObject& block = Make("Block", Vector3f(0, 0.5f, 20), { "BoxCollider" });
    // The block's top is at y = 1 and its edge at x = 2. The walker therefore starts at 1 + 1.08 =
    // 2.08, and beyond the edge it has one unit to fall to the floor.
    Get<BoxCollider>(block).SetSize(Vector3f(4, 1, 4));
    CharacterController& c = Walker("Ledge", Vector3f(0, 2.08f, 20));
    // A controller is not grounded before its first move, so this one establishes ground contact
    // before SimpleMove is tried.
    c.Move(Vector3f(0, -0.1f, 0));
    ASSERT_TRUE(c.IsGrounded());
    const float dt = GetTimeManager().GetDeltaTime();
    const float x0 = Get<Transform>(c.GetGameObject()).GetPosition().x;
    // SimpleMove takes a speed, not a distance: 1 along x moves the walker by one delta time. The
    // upward 5 is dropped, and the answer tells whether it is grounded.
    EXPECT_TRUE(c.SimpleMove(Vector3f(1, 5, 0)));
    EXPECT_NEAR(x0 + dt, Get<Transform>(c.GetGameObject()).GetPosition().x, 1e-4f);
    EXPECT_EQ(0.0f, c.GetVerticalSpeed()) << "grounded: the fall is stopped";
    // Walk off the ledge, then try to turn in the air.
    for (int i = 0; i < 200 && c.IsGrounded(); ++i)
        c.SimpleMove(Vector3f(3, 0, 0));
    // The loop above is bounded, so a walker that never leaves the block fails here instead of
    // hanging the test.
    ASSERT_FALSE(c.IsGrounded());
    const Vector3f before = Get<Transform>(c.GetGameObject()).GetPosition();
    // The request turns to z, but in the air the x speed of 3 from the last grounded move carries
    // on, giving 3 * dt along x and nothing along z.
    c.SimpleMove(Vector3f(0, 0, 3));
    const Vector3f after = Get<Transform>(c.GetGameObject()).GetPosition();
    EXPECT_NEAR(3 * dt, after.x - before.x, 1e-3f);
    EXPECT_NEAR(0.0f, after.z - before.z, 1e-4f);
    EXPECT_LT(c.GetVerticalSpeed(), 0.0f);
}

// The move does touch the floor, as the grounded flag shows, yet the maker is never asked for a
// record because no probe listens on this object.
TEST_F(CharacterControllerTest, NoHitIsRecordedForAGameObjectWithoutAReceiver)
{
    CharacterController& c = Walker("Deaf");
    c.Move(Vector3f(0, -0.2f, 0));
    EXPECT_TRUE(c.IsGrounded());
    EXPECT_TRUE(MadeHits().empty());
}

TEST_F(CharacterControllerTest, TheFrameUpdatePlacesTransformsWithoutTeleportingAndAScriptMoveTeleports)
{
    CharacterController& c = Walker("Updated", Vector3f(0, 3, 0));
    c.SimpleMove(Vector3f(0, 0, 0));
    // Starting at y = 3 there is no ground, so one SimpleMove is enough to build up a downward
    // speed. That speed serves as the teleport detector below, since a teleport resets it to 0.
    const float falling = c.GetVerticalSpeed();
    ASSERT_LT(falling, 0.0f);
    manager().FrameUpdate();
    EXPECT_EQ(falling, c.GetVerticalSpeed()) << "the update's own placing is no teleport";
    const NxExtendedVec3 kit = c.GetKitController()->getFilteredPosition();
    EXPECT_NEAR((float)kit.y, Get<Transform>(c.GetGameObject()).GetPosition().y, 1e-5f);
    // A position written from outside must reach the kit controller and stop the fall. With no
    // centre offset, the kit position equals the transform position.
    Get<Transform>(c.GetGameObject()).SetPosition(Vector3f(4, 6, 0));
    EXPECT_EQ(0.0f, c.GetVerticalSpeed());
    EXPECT_EQ(4.0, c.GetKitController()->getDebugPosition().x);
    EXPECT_NEAR(6.0, c.GetKitController()->getDebugPosition().y, 1e-6);
}

TEST_F(CharacterControllerTest, TheControllerListHoldsEachControllerOnceAlsoAfterRecreation)
{
    const size_t before = CharacterController::GetControllerCount();
    CharacterController& c = Walker("Listed");
    EXPECT_EQ(before + 1, CharacterController::GetControllerCount());
    // The setters run on a live controller. Whatever they rebuild, the list must neither gain a
    // second entry nor lose the one it has.
    c.SetSlopeLimit(30);
    c.SetCenter(Vector3f(0, 0.5f, 0));
    c.SetSlopeLimit(60);
    EXPECT_EQ(before + 1, CharacterController::GetControllerCount());
    EXPECT_NE(nullptr, c.GetKitController());
    EXPECT_EQ(c.GetKitController()->getActor()->getShapes()[0], c.GetShape());
    // The shape's userData leads from a kit shape back to its component, so it has to be right
    // again after the changes above.
    EXPECT_EQ(&c, c.GetShape()->userData);
    c.GetGameObject().Deactivate(0);
    EXPECT_EQ(before, CharacterController::GetControllerCount());
    EXPECT_EQ(nullptr, c.GetShape());
    // With the kit controller gone, Move answers 0 instead of touching it.
    EXPECT_EQ(0, c.Move(Vector3f(1, 0, 0)));
    c.GetGameObject().Activate();
    EXPECT_EQ(before + 1, CharacterController::GetControllerCount());
}

TEST_F(CharacterControllerTest, AMoveFromAHitHandlerHasItsOwnHitsAndImmediateDestructionStaysRefused)
{
    CharacterController& c = Walker("Nested");
    int outer = 0, inner = 0;
    bool nested = false;
    bool destroyRefused = false;
    LogCapture log;
    Probe(c.GetGameObject(), 0).action = [&](const std::string& message) {
        if (message != "OnControllerColliderHit")
            return;
        // One handler serves both levels: the flag is set only while the inner Move runs, so hits
        // of that move count as inner and return early. This also stops the recursion after one
        // level.
        if (nested)
        {
            ++inner;
            return;
        }
        ++outer;
        nested = true;
        c.Move(Vector3f(0, -0.1f, 0));
        nested = false;
        // Tried after the inner move has returned but while the outer one still delivers. If the
        // inner move cleared the ban instead of restoring it, the floor's collider would be
        // destroyed here.
        destroyRefused = !DestroyObjectImmediateChecked(&Get<BoxCollider>(*floor));
    };
    c.Move(Vector3f(0.1f, -0.2f, 0));
    EXPECT_EQ(1, outer) << "the outer delivery completed once";
    EXPECT_EQ(1, inner);
    EXPECT_TRUE(destroyRefused);
    EXPECT_EQ(1u, log.CountContaining("Destroying object immediately is not permitted"));
    EXPECT_FALSE(Object::IsDestroyImmediateForbidden()) << "restored, not cleared or left set";
    // Inside a physics dispatch the state stays set after a move.
    Object::SetDestroyImmediateForbidden(true);
    c.Move(Vector3f(0, -0.1f, 0));
    EXPECT_TRUE(Object::IsDestroyImmediateForbidden());
    // The ban is static state and would otherwise carry over into teardown and later tests.
    Object::SetDestroyImmediateForbidden(false);
}

// The kit controller disappears in the middle of Move. The flags are still stored and returned,
// but the steps that need the controller, velocity and transform, are skipped.
TEST_F(CharacterControllerTest, AHandlerThatDisablesTheControllerLeavesVelocityAndTransformAlone)
{
    CharacterController& c = Walker("Disabled");
    Probe(c.GetGameObject(), 0).action = [&](const std::string& message) {
        if (message == "OnControllerColliderHit")
            c.SetEnabled(false);
    };
    const Vector3f before = Get<Transform>(c.GetGameObject()).GetPosition();
    const int flags = c.Move(Vector3f(0.5f, -0.2f, 0));
    EXPECT_EQ(CharacterController::kCollidedBelow, flags);
    EXPECT_EQ(flags, c.GetCollisionFlags());
    EXPECT_EQ(nullptr, c.GetKitController());
    EXPECT_EQ(Vector3f(0, 0, 0), c.GetVelocity());
    EXPECT_EQ(before, Get<Transform>(c.GetGameObject()).GetPosition());
}

TEST_F(CharacterControllerTest, BadSettingsAndMovesLeaveTheWorldSteppingWithFinitePoses)
{
    struct Case
    {
        const char* name;
        std::function<void(CharacterController&)> spoil;
    } cases[] = {
        { "zero radius", [](CharacterController& c) { c.SetRadius(0); } },
        { "negative radius", [](CharacterController& c) { c.SetRadius(-1); } },
        { "NaN radius", [](CharacterController& c) { c.SetRadius(kNaN); } },
        { "height under twice the radius", [](CharacterController& c) { c.SetHeight(0.2f); } },
        { "slope 200", [](CharacterController& c) { c.SetSlopeLimit(200); } },
        { "negative step offset", [](CharacterController& c) { c.SetStepOffset(-1); } },
    };
    // 1e30 is finite, but its square overflows a float to infinity, so it tests length
    // calculations that a check of the input alone would pass. The ordinary move comes last to
    // show that the controller still works after the bad ones.
    const Vector3f moves[] = { Vector3f(kNaN, 0, 0), Vector3f(0, kInf, 0), Vector3f(1e30f, 0, 0),
                               Vector3f(0.1f, -0.1f, 0) };
    float z = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CharacterController& controller = Walker(c.name, Vector3f(0, 1.08f, z));
        // Spacing of 3 keeps the walkers of the different cases from starting inside one another.
        z += 3;
        c.spoil(controller);
        ASSERT_NE(nullptr, controller.GetKitController());
        for (const Vector3f& m : moves)
        {
            controller.Move(m);
            const Vector3f p = Get<Transform>(controller.GetGameObject()).GetPosition();
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
            EXPECT_TRUE(std::isfinite(controller.GetVelocity().x));
        }
        // Stepping with the spoiled controller still present checks that the bad setting does not
        // upset the simulation either.
        Step(2);
    }
    // A NaN move moves nothing and answers 0.
    CharacterController& still = Walker("Still", Vector3f(0, 1.08f, -5));
    const Vector3f at = Get<Transform>(still.GetGameObject()).GetPosition();
    EXPECT_EQ(0, still.Move(Vector3f(kNaN, 0, 0)));
    EXPECT_EQ(at, Get<Transform>(still.GetGameObject()).GetPosition());
}

TEST_F(CharacterControllerTest, TheStoredFormLeavesOutTheColliderFieldsAndCarriesVersionTwo)
{
    CharacterController& c = Walker("Stored");
    c.SetHeight(3);
    c.SetCenter(Vector3f(0, 1, 0));
    std::vector<std::string> names;
    for (const SerializedField& f : SerializedFields(c))
        names.push_back(f.name);
    // The list goes straight from m_GameObject to m_Height, so nothing of the collider base is
    // written between them. The order is part of the stored format.
    EXPECT_EQ((std::vector<std::string>{ "m_GameObject", "m_Height", "m_Radius", "m_SlopeLimit", "m_StepOffset",
                                         "m_SkinWidth", "m_MinMoveDistance", "m_Center" }),
              names);
    const std::vector<uint8_t> bytes = WriteObject(c);
    CharacterController* copy = Object::Produce<CharacterController>();
    ASSERT_TRUE(ReadObject(*copy, bytes));
    EXPECT_EQ(3.0f, copy->GetHeight());
    EXPECT_EQ(0.5f, copy->GetRadius());
    EXPECT_EQ(Vector3f(0, 1, 0), copy->GetCenter());
    EXPECT_EQ(0.08f, copy->GetSkinWidth());
    // The copy was produced directly and never added to a GameObject, so the test destroys it
    // itself.
    DestroySingleObject(copy);
}
}
