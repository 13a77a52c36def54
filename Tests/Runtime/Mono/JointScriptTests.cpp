// Scripts' joints on the real kit: every member read back with and without
// a kit joint, value records bit for bit, and every call on a destroyed joint.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Dynamics/CharacterJoint.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/ExportGenerated/JointScripting.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Runtime/Mono/LivePhysicsScriptTest.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"

// The motor getter's binding, called straight with a record of the caller's.
extern "C" void ZorvaEngine_HingeJoint_INTERNAL_get_motor(MonoObject* self, ScriptJointMotor* value);

namespace
{
const bool gEnvironment = AddMonoTestEnvironment();
const double kInf = std::numeric_limits<double>::infinity();

// Builds one game object for each of four joint kinds plus an unjointed one for a joint to connect
// to. The tests send numbers to the JointProbe script, which sets the joint's members and answers
// what it reads back; the results are then compared with the engine component and, where one
// exists, with the kit joint below it.
class JointScriptTest : public LivePhysicsScriptTest
{
protected:
    void SetUp() override
    {
        LivePhysicsScriptTest::SetUp();
        door = &MakeJointed("JointDoor", Vector3f(0, 0, 0), "HingeJoint");
        spring = &MakeJointed("JointSpring", Vector3f(3, 0, 0), "SpringJoint");
        limb = &MakeJointed("JointLimb", Vector3f(6, 0, 0), "CharacterJoint");
        free = &MakeJointed("JointFree", Vector3f(9, 0, 0), "ConfigurableJoint");
        other = &MakeJointed("JointOther", Vector3f(0, 3, 0), nullptr);
        // A fatal failure here ends SetUp and keeps the test body from running on objects the
        // probe has not taken up.
        ASSERT_EQ((std::vector<double>{ 1, 1, 1, 1, 1 }), CallProbe("JointProbe", "Remember", {}));
        // The last test compares the whole trace, so anything written during setup is dropped.
        TakeTrace();
    }

    GameObject& MakeJointed(const char* name, const Vector3f& at, const char* joint)
    {
        GameObject& go = joint != nullptr ? Make(name, at, { "Rigidbody", "BoxCollider", joint })
                                          : Make(name, at, { "Rigidbody", "BoxCollider" });
        // Without gravity the bodies do not start falling when a test steps the physics.
        go.QueryComponent<Rigidbody>()->SetUseGravity(false);
        return go;
    }

    template<class T> T& Get(GameObject* go) { return *go->QueryComponent<T>(); }

    GameObject* door = nullptr;
    GameObject* spring = nullptr;
    GameObject* limb = nullptr;
    GameObject* free = nullptr;
    GameObject* other = nullptr;
};

TEST_F(JointScriptTest, TheValueTypesHaveTheEnginesSizesAndOffsets)
{
    const std::vector<double> expected = { sizeof(ScriptJointMotor), sizeof(JointSpring), sizeof(JointLimits),
                                           sizeof(SoftJointLimit), sizeof(JointDrive),
                                           offsetof(ScriptJointMotor, force), offsetof(ScriptJointMotor, freeSpin),
                                           offsetof(JointDrive, maximumForce) };
    EXPECT_EQ(expected, CallProbe("JointProbe", "Layouts", {}));
    // The first comparison only shows that script and engine agree. These numbers fix the layout
    // itself, so a change made on both sides is noticed too; the motor, for example, has force at
    // 4, freeSpin at 8 and a size of 12.
    EXPECT_EQ((std::vector<double>{ 12, 12, 24, 16, 16, 4, 8, 12 }), expected);
}

TEST_F(JointScriptTest, TheBaseMembersReadBackWhatTheyWereGiven)
{
    // In set, the first number says whether to connect the other body and the eighth is the break
    // force. The last case runs inactive, to show that values are kept when there is no kit joint.
    struct Case
    {
        bool active;
        std::vector<double> set;
    } cases[] = {
        { true, { 1, 0, 1, 0, 0, 0, 1, kInf, 50 } },
        { true, { 0, 1, 2, 3, 1, 0, 0, 25, kInf } },
        { false, { 1, -1, 0, 0, 0, 1, 0, 7, 8 } },
    };
    Zorva::HingeJoint& hinge = Get<Zorva::HingeJoint>(door);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.active);
        if (!c.active)
            door->Deactivate(0);
        EXPECT_EQ(c.set, CallProbe("JointProbe", "Base", c.set));
        EXPECT_EQ(c.set[0] != 0 ? Get<Rigidbody>(other).GetInstanceID() : 0, hinge.GetConnectedBodyID());
        EXPECT_EQ((float)c.set[7], hinge.GetBreakForce());
        if (c.active && hinge.GetKitJoint() != nullptr)
        {
            float force = 0, torque = 0;
            hinge.GetKitJoint()->getBreakable(force, torque);
            // The component keeps infinity, but the kit holds the largest finite float in its
            // place.
            EXPECT_EQ(c.set[7] == kInf ? 3.40282347e38f : (float)c.set[7], force);
            NxActor* first = nullptr;
            NxActor* second = nullptr;
            hinge.GetKitJoint()->getActors(&first, &second);
            // The connected body is the kit's second actor, which is null when nothing is
            // connected.
            EXPECT_EQ(c.set[0] != 0 ? Get<Rigidbody>(other).GetActor() : nullptr, second);
        }
        // Also covers the guard above: an active case without a kit joint would skip those checks
        // and fail here.
        EXPECT_EQ(c.active, hinge.GetKitJoint() != nullptr);
    }
    door->Activate();
}

TEST_F(JointScriptTest, HingeValuesCrossBitForBitAndBooleansGivenAsTwoReadTrue)
{
    Zorva::HingeJoint& hinge = Get<Zorva::HingeJoint>(door);
    for (bool active : { true, false })
    {
        SCOPED_TRACE(active);
        if (!active)
            door->Deactivate(0);
        // velocity, force, freeSpin byte, min, max, spring target, the three switches as bytes
        const std::vector<double> read = CallProbe("JointProbe", "Hinge", { 90, 5, 2, 30, -30, 45, 2, 2, 0 });
        // The switches given as 2 come back as 1. The minimum, 30, carries bounce 0.25 and
        // hardness 0.125; the maximum, -30, carries 0.5 and 0.0625.
        const std::vector<double> expected = { 90, 5, 1, 1, 30, 0.25, 0.125, -30, 0.5, 0.0625, 3, 4, 45, 1, 1, 0 };
        EXPECT_EQ(expected, read);
        EXPECT_EQ(1, hinge.GetMotor().freeSpin);
        EXPECT_EQ(0.125f, hinge.GetLimits().minHardness);
        EXPECT_EQ(0.0625f, hinge.GetLimits().maxHardness);
        EXPECT_TRUE(hinge.GetUseLimits());
        if (active)
        {
            NxRevoluteJointDesc desc;
            hinge.GetKitJoint()->isRevoluteJoint()->saveToDesc(desc);
            // Compared for equality, not by mask: the third switch was 0, so no further flag may
            // be set.
            EXPECT_EQ(uint32_t(NX_RJF_MOTOR_ENABLED | NX_RJF_LIMIT_ENABLED), desc.flags);
            // Given reversed: the kit holds them ordered, each with its bounce and hardness.
            EXPECT_EQ(JointDegToRad(-30), desc.limit.low.value);
            // -30 was given as the maximum, so the low limit has to bring the maximum's 0.5 and
            // 0.0625 with it.
            EXPECT_EQ(0.5f, desc.limit.low.restitution);
            EXPECT_EQ(0.0625f, desc.limit.low.hardness);
            EXPECT_TRUE(desc.motor.freeSpin);
        }
    }
    EXPECT_EQ((std::vector<double>{ 0, 0 }), CallProbe("JointProbe", "Motion", {})) << "inactive: no joint";
    door->Activate();
    // The getter writes the motor's fields and leaves the caller's padding alone.
    ScriptJointMotor bytes;
    // A getter that copied a whole record would overwrite this fill in the padding and fail the
    // loop below.
    std::memset(&bytes, 0xAB, sizeof bytes);
    ZorvaEngine_HingeJoint_INTERNAL_get_motor(ObjectToScriptingWrapper(&hinge), &bytes);
    EXPECT_EQ(1, bytes.freeSpin);
    EXPECT_EQ(90.0f, bytes.targetVelocity);
    for (uint8_t pad : bytes.padding)
        EXPECT_EQ(0xAB, pad);
    // The hinge must be active again by now, as Motion answers zeros without a kit joint. The spin
    // and one physics step give the velocity something to measure.
    Get<Rigidbody>(door).SetAngularVelocity(Vector3f(1, 0, 0));
    GetPhysicsManager().FixedStep();
    const std::vector<double> motion = CallProbe("JointProbe", "Motion", {});
    EXPECT_NE(0.0, motion[1]);
    EXPECT_FLOAT_EQ(Get<Zorva::HingeJoint>(door).GetVelocity(), (float)motion[1]);
}

TEST_F(JointScriptTest, SpringMembersReadBackWithAndWithoutAKitJoint)
{
    EXPECT_EQ((std::vector<double>{ 5, 0.5, 0.25, 2 }), CallProbe("JointProbe", "Spring", { 5, 0.5, 0.25, 2 }));
    NxDistanceJointDesc desc;
    Get<Zorva::SpringJoint>(spring).GetKitJoint()->isDistanceJoint()->saveToDesc(desc);
    EXPECT_EQ(5.0f, desc.spring.spring);
    EXPECT_EQ(2.0f, desc.maxDistance);
    spring->Deactivate(0);
    // Different numbers from the first round, so values left over from it cannot pass.
    EXPECT_EQ((std::vector<double>{ 1, 2, 3, 4 }), CallProbe("JointProbe", "Spring", { 1, 2, 3, 4 }));
    spring->Activate();
}

TEST_F(JointScriptTest, CharacterMembersReadBackAndTheTargetRotationOnlyWithAKitJoint)
{
    Zorva::CharacterJoint& joint = Get<Zorva::CharacterJoint>(limb);
    std::vector<double> read = CallProbe("JointProbe", "Limb", { 20 });
    // The f suffixes matter: the script's floats arrive widened to double, and 0.1f widened is not
    // the double 0.1. Values such as 0.5 are exact either way.
    const std::vector<double> expected = { 0, 0, 20, -20, 0.1f, 1, 2, 20, 0.2f, 3, 4, 21, 0.3f, 5, 6, 22, 0.4f, 7, 8,
                                           0, 0, 0, 1, 1, 2, 20, 3, 20, 2, 9 };
    EXPECT_EQ(expected, read);
    EXPECT_EQ(3, joint.GetRotationDrive().mode);
    // Without a kit joint the target stays what it was.
    const float h = 0.70710677f;
    // A quarter turn about x, to differ from the 0, 0, 0, 1 that the probe read back with a kit
    // joint.
    joint.SetTargetRotation(Quaternionf(h, 0, 0, h));
    const Quaternionf kept = joint.GetTargetRotation();
    limb->Deactivate(0);
    read = CallProbe("JointProbe", "Limb", { 30 });
    // Numbers 19 to 22 of the answer, counted from 0, are the target rotation's x, y, z and w.
    EXPECT_EQ((std::vector<double>{ kept.x, kept.y, kept.z, kept.w }),
              std::vector<double>(read.begin() + 19, read.begin() + 23));
    // The other members still follow the new argument, 30 in place of 20.
    EXPECT_EQ(30, read[2]);
    limb->Activate();
}

TEST_F(JointScriptTest, EveryConfigurableMemberReadsBackWhatItWasGivenAlsoWithoutAKitJoint)
{
    Zorva::ConfigurableJoint& joint = Get<Zorva::ConfigurableJoint>(free);
    for (bool active : { true, false })
    {
        SCOPED_TRACE(active);
        if (!active)
            free->Deactivate(0);
        // base value, z motion (7 is kept although the kit refuses it), world space as a byte 2
        const double z = active ? 2 : 7;
        const std::vector<double> read = CallProbe("JointProbe", "Free", { 0.5, z, 2 });
        const std::vector<double> expected = {
            0, 0, 1,  0, 1, z, 1, 2, 1,                   // axis, motions
            0.5, 0.5, 1, 2, -0.5, 0.1f, 0, 0, 0.5, 0.2f, 0, 0, 1.5, 0, 0, 0, 2.5, 0, 0, 0, // limits
            1, 2, 0.5, 4, 5, 0.5,                          // targets
            1, 0.5, 1, 10, 2, 0.5, 2, 20, 3, 0.5, 3, 30,  // linear drives
            0, 1, 0, 0, 7, 8, 0.5, 1,                     // rotation, angular velocity, mode
            1, 0.5, 4, 40, 2, 0.5, 5, 50, 3, 0.5, 6, 60,  // angular drives
            2, 0.5, 1, 1,                                 // projection, world space
        };
        EXPECT_EQ(expected, read);
        EXPECT_EQ((int)z, joint.GetZMotion());
        EXPECT_TRUE(joint.GetConfiguredInWorldSpace());
        EXPECT_EQ(active, joint.GetKitJoint() != nullptr);
    }
    // The inactive round left 7, which the kit refuses, so an accepted motion is set before
    // activation has to create the joint.
    joint.SetZMotion(2);
    free->Activate();
    ASSERT_NE(nullptr, joint.GetKitJoint());
    NxD6JointDesc desc;
    joint.GetKitJoint()->isD6Joint()->saveToDesc(desc);
    EXPECT_EQ(uint32_t(NX_D6JOINT_SLERP_DRIVE), desc.flags);
    // The 60 comes from the third angular drive, 3, 0.5, 6, 60, which is the one the kit gets for
    // slerp.
    EXPECT_EQ(60.0f, desc.slerpDrive.forceLimit);
}

TEST_F(JointScriptTest, TheBouncinessAliasIsTheBounciness)
{
    EXPECT_EQ((std::vector<double>{ 0.25, 0.75 }), CallProbe("JointProbe", "Alias", { 0.25, 0.75 }));
}

TEST_F(JointScriptTest, EveryCallOnADestroyedJointRaisesANullReferenceWithAnEmptyMessage)
{
    // The count appears twice, here as the probe's answer and below as the number of trace
    // entries, so a call added to the probe means changing both.
    EXPECT_EQ(std::vector<double>{ 102 }, CallProbe("JointProbe", "Destroyed", {}));
    const std::string trace = TakeTrace();
    std::string expected;
    for (int i = 0; i < 102; ++i)
        expected += std::string(i == 0 ? "" : "|") + "NullReferenceException()";
    // The whole trace is compared, so a single call that raises nothing, raises another exception
    // or carries a message fails the test.
    EXPECT_EQ(expected, trace);
}
}
