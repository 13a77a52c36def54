// The Animation component on game objects: playing, cross-fading, blending,
// queued plays, stopping, clips added and removed, layer syncing, manager
// membership and the manager's pass.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Runtime/Animation/AnimationTestSupport.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// The variable exists for its initialiser: the environment is registered during static
// initialisation, before the tests run.
const bool gEnvironmentAdded = AddSceneTestEnvironment(&RegisterAnimationTestClasses);

// Walks the list and compares node addresses. Unlike IsInManagerList, this tells which of the
// manager's lists holds the component.
bool InList(IntrusiveList& list, Animation& animation)
{
    for (IntrusiveListNode* node = list.First(); node != list.End(); node = node->GetNext())
        if (node == &animation.GetManagerNode())
            return true;
    return false;
}

// The tests build clips and animated objects through these helpers. The framework creates a new
// fixture for each test, so the world and what was built in it are not shared between tests.
class AnimationTest : public ::testing::Test
{
protected:
    // A position curve on the root from x = 0 to x = length, linear.
    AnimationClip& Clip(const char* name, float length, int wrapMode = 0)
    {
        // A slope of 1 makes x equal to the clip time, so a test can read the sampled time
        // straight from the root's position.
        const Vector3f slope(1, 0, 0);
        return world.NewClip(name)
            .Position("", { VectorKey(0.0f, Vector3f(0, 0, 0), slope, slope),
                            VectorKey(length, Vector3f(length, 0, 0), slope, slope) })
            .Wrap(wrapMode)
            .Done();
    }
    // Adds the clips in the order given and starts nothing; a test has to play or enable the
    // states itself.
    Animation& Animated(std::initializer_list<AnimationClip*> clips)
    {
        Animation& animation = world.NewAnimated("Hero");
        for (AnimationClip* clip : clips)
            animation.AddClip(*clip);
        return animation;
    }

    AnimationWorld world;
};

// One call that must fail with a single report. The call gets the component under test and a state
// that belongs to another component.
struct ReportCase
{
    const char* what;
    std::function<void(Animation& self, AnimationState& foreign)> call;
    // The source line that the report carries. It is compared exactly, so moving the reporting
    // statements means updating the table.
    int line;
    const char* text;
};

TEST_F(AnimationTest, TheComponentsFieldsAreStoredInTheirOrderAndReadBack)
{
    AnimationClip& walk = Clip("Walk", 1.0f);
    Animation& animation = Animated({ &walk });
    std::vector<std::string> fields;
    // Turns each field into name, type and flags, with one flag bit masked out. "aligned" marks a
    // field followed by padding: of the two neighbouring flags m_PlayAutomatically and
    // m_AnimatePhysics only the second has it, so they are packed together.
    for (const SerializedField& field : SerializedFields(animation))
        fields.push_back(field.name + " " + field.type + " " + std::to_string(field.metaFlags & ~0x2000u) +
                         (field.alignedAfter ? " aligned" : ""));
    EXPECT_EQ((std::vector<std::string>{ "m_GameObject PPtr<GameObject> 65633", "m_Enabled bool 257 aligned",
                                         "m_Animation PPtr<AnimationClip> 2048", "m_Animations vector 2048",
                                         "m_WrapMode int 0", "m_PlayAutomatically bool 2048",
                                         "m_AnimatePhysics bool 0 aligned", "m_CullingType int 0", "m_UserAABB AABB 1" }),
              fields);

    // Sets values that can be recognised again in the copy, which starts without any clips.
    animation.SetClip(&walk);
    animation.SetWrapMode(4);
    animation.SetPlayAutomatically(false);
    animation.SetUserBounds(AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6)));
    Animation& copy = world.NewAnimated("Copy");
    ASSERT_TRUE(ReadObject(copy, WriteObject(animation)));
    // The same clip object, not a duplicate: the clip is stored as a reference.
    EXPECT_EQ(&walk, copy.GetClip());
    EXPECT_EQ(1, copy.GetClipCount());
    EXPECT_EQ(4, copy.GetWrapMode());
    EXPECT_FALSE(copy.GetPlayAutomatically());
    EXPECT_EQ(Vector3f(4, 5, 6), copy.GetUserBounds().GetExtent());
    // The manager stores nothing of its own.
    EXPECT_TRUE(SerializedFields(world.manager).empty());
}

TEST_F(AnimationTest, MissingAndForeignStatesAreReportedWithTheirLines)
{
    AnimationClip& walk = Clip("Walk", 1.0f);
    Animation& self = Animated({ &walk });
    Animation& other = world.NewAnimated("Other");
    // The other component uses the same clip under the same name. Only the owner of the state
    // differs, so a check by name would wrongly accept it.
    other.AddClip(walk);
    AnimationState& foreign = *other.GetState("Walk");
    const char* const missing = "The animation state Run could not be played because it couldn't be found!\nPlease attach "
                                "an animation clip with the name 'Run' or call this function only for existing animations.";
    const char* const notAttached =
        "The animation state Walk could not be played because it is not attached to the animation component!\nYou have "
        "to provide an animation state that is attached to the same animation component.";
    // The first five cases look for a name that does not exist, the last three pass the foreign
    // state. Play by name reports from the same line as CrossFade by name, 426, and a queued play
    // from the same line as QueueCrossFade by name, 435.
    const ReportCase cases[] = {
        { "blend by name", [](Animation& a, AnimationState&) { a.Blend("Run", 1.0f, 0.0f); }, 418, missing },
        { "cross-fade by name", [](Animation& a, AnimationState&) { a.CrossFade("Run", 0.2f, 0); }, 426, missing },
        { "play by name", [](Animation& a, AnimationState&) { EXPECT_FALSE(a.Play("Run", 0)); }, 426, missing },
        { "queued by name",
          [](Animation& a, AnimationState&) { EXPECT_EQ(nullptr, a.QueueCrossFade("Run", 0.0f, 0, 0)); }, 435, missing },
        { "play queued by name", [](Animation& a, AnimationState&) { EXPECT_FALSE(a.Play("Run", 1)); }, 435, missing },
        { "blend of a foreign state", [](Animation& a, AnimationState& s) { a.Blend(s, 1.0f, 0.0f); }, 459, notAttached },
        { "cross-fade of a foreign state", [](Animation& a, AnimationState& s) { a.CrossFade(s, 0.0f, 0, true); }, 521,
          notAttached },
        { "queued foreign state",
          [](Animation& a, AnimationState& s) { EXPECT_EQ(nullptr, a.QueueCrossFade(s, 0.0f, 0, 0)); }, 529, notAttached },
    };
    for (const ReportCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        c.call(self, foreign);
        const std::vector<CapturedLogEntry> entries = log.Entries();
        // Exactly one report per call; the checks below read the first entry and need it to exist.
        ASSERT_EQ(1u, entries.size());
        EXPECT_EQ(c.text, entries[0].message);
        EXPECT_EQ("Runtime/Animation/Animation", entries[0].file);
        EXPECT_EQ(c.line, entries[0].line);
        EXPECT_EQ(kLogModeError, entries[0].mode);
        EXPECT_EQ(self.GetInstanceID(), entries[0].instanceID);
    }
    // A refused call must not have touched the state it was given, and the component still plays
    // its own clips afterwards.
    EXPECT_FALSE(foreign.GetEnabled());
    EXPECT_TRUE(self.Play("Walk", 0));
}

TEST_F(AnimationTest, TheDefaultClipPlaysOnlyWhenItIsAmongTheClips)
{
    AnimationClip& walk = Clip("Walk", 1.0f);
    AnimationClip& idle = Clip("Idle", 1.0f);
    Animation& animation = Animated({ &walk });
    // With no default clip set the call simply returns false. The case with a message, a clip that
    // is set but not in the list, follows.
    EXPECT_FALSE(animation.PlayDefaultAnimation(0));
    animation.SetClip(&idle);
    LogCapture log;
    EXPECT_FALSE(animation.PlayDefaultAnimation(0));
    ASSERT_EQ(1u, log.Count());
    EXPECT_EQ("Default clip could not be found in attached animations list.", log.Entries()[0].message);
    EXPECT_EQ(405, log.Entries()[0].line);
    // Logged as a plain message, not as an error.
    EXPECT_EQ(kLogModeLog, log.Entries()[0].mode);
    animation.SetClip(&walk);
    EXPECT_TRUE(animation.PlayDefaultAnimation(0));
    EXPECT_TRUE(animation.IsPlaying("Walk"));
}

TEST_F(AnimationTest, PlayModesStopTheirLayerOrAllAndCrossFadesKeepTheTime)
{
    AnimationClip& a = Clip("A", 1.0f, 2);
    AnimationClip& b = Clip("B", 1.0f, 2);
    AnimationClip& c = Clip("C", 1.0f, 2);
    Animation& animation = Animated({ &a, &b, &c });
    // Puts C on a layer of its own, which is what separates the two stop modes below.
    animation.GetState("C")->SetLayer(1);
    const double t0 = world.Now();
    animation.Play("A", 0);
    animation.Play("C", 0);
    world.FrameAt(t0 + 0.5);
    EXPECT_NEAR(0.5, animation.GetState("A")->GetTime(), 1e-5);

    // A is already playing, so fading to it must not start it again: its time stays at 0.5.
    animation.CrossFade("A", 0.3f, 0);
    EXPECT_NEAR(0.5, animation.GetState("A")->GetTime(), 1e-5);

    // Mode 0 stops only B's own layer: A is disabled and its weight drops to 0, while C on layer 1
    // goes on.
    animation.Play("B", 0);
    EXPECT_FALSE(animation.GetState("A")->GetEnabled());
    EXPECT_EQ(0.0f, animation.GetState("A")->GetWeight());
    EXPECT_TRUE(animation.GetState("C")->GetEnabled());
    // Mode 4 reaches the other layers too, so now C stops.
    animation.Play("B", 4);
    EXPECT_FALSE(animation.GetState("C")->GetEnabled());
    EXPECT_TRUE(animation.IsPlaying("B"));

    // Rewinding puts the time back without stopping: one state, then all.
    world.FrameAt(t0 + 0.6);
    animation.Rewind("B");
    EXPECT_EQ(0.0, animation.GetState("B")->GetTime());
    EXPECT_TRUE(animation.GetState("B")->GetEnabled());
    // C was stopped above. Rewinding without a name therefore has to reach disabled states too,
    // and it also makes the event position be searched for again.
    animation.GetState("C")->SetTime(0.4f);
    animation.Rewind();
    EXPECT_EQ(0.0, animation.GetState("C")->GetTime());
    EXPECT_EQ(AnimationState::kEventIndexFindAgain, animation.GetState("C")->GetEventCursor());

    // A cross-fade with length fades the others out and stops them at the end.
    animation.CrossFade("A", 0.5f, 0);
    AnimationState& stateB = *animation.GetState("B");
    EXPECT_TRUE(stateB.IsFading());
    // The fade began at 0.6 s and lasts 0.5 s. At 0.85 s half of it has passed, so B's weight has
    // gone from 1 to 0.5.
    world.FrameAt(t0 + 0.85);
    EXPECT_NEAR(0.5f, stateB.GetWeight(), 1e-4);
    // 0.6 s after the start the fade is over: B is disabled and A has its full weight.
    world.FrameAt(t0 + 1.2);
    EXPECT_FALSE(stateB.GetEnabled());
    EXPECT_EQ(1.0f, animation.GetState("A")->GetWeight());
}

TEST_F(AnimationTest, QueuedPlaysStartByTheRemainingTimeRule)
{
    AnimationClip& once = Clip("Once", 2.0f, 1);
    AnimationClip& loop = Clip("Loop", 1.0f, 2);
    AnimationClip& next = Clip("Next", 1.0f, 1);
    Animation& animation = Animated({ &once, &loop, &next });
    const double t0 = world.Now();
    animation.Play("Once", 0);
    // Queuing does not play the "Next" state itself but a clone of it, which stays disabled until
    // its turn comes.
    AnimationState* clone = animation.QueueCrossFade("Next", 0.5f, 0, 0);
    ASSERT_NE(nullptr, clone);
    EXPECT_EQ("Next - Queued Clone", clone->GetName());
    EXPECT_EQ("Next", clone->GetParentName());
    EXPECT_FALSE(clone->GetEnabled());
    // "Once" lasts 2 s. At 1.45 s there are 0.55 s left, more than the fade of 0.5 s, so the clone
    // still waits. At 1.55 s only 0.45 s are left and it starts fading in.
    world.FrameAt(t0 + 1.45);
    EXPECT_FALSE(clone->GetEnabled());
    world.FrameAt(t0 + 1.55);
    EXPECT_TRUE(clone->GetEnabled());
    EXPECT_TRUE(clone->IsFading());
    // The clone counts as playing under the name of the state it was made from.
    EXPECT_TRUE(animation.IsPlaying("Next"));

    // Behind a loop of the same layer it waits for ever, until the loop stops.
    animation.Stop();
    animation.Play("Loop", 0);
    AnimationState* waiting = animation.QueueCrossFade("Next", 0.5f, 0, 0);
    // Forty steps of 0.25 s, up to 12 s, in which the 1 s loop comes round many times without ever
    // counting as about to end.
    for (int i = 1; i <= 40; ++i)
        world.FrameAt(t0 + 2.0 + i * 0.25);
    EXPECT_FALSE(waiting->GetEnabled());
    animation.Stop("Loop");
    world.FrameAt(t0 + 12.5);
    EXPECT_TRUE(waiting->GetEnabled());
}

TEST_F(AnimationTest, AQueuedPlayOfModeStopAllWaitsForEveryLayer)
{
    AnimationClip& loop = Clip("Loop", 1.0f, 2);
    AnimationClip& once = Clip("Once", 0.5f, 1);
    AnimationClip& next = Clip("Next", 1.0f, 1);
    Animation& animation = Animated({ &loop, &once, &next });
    // Moves the loop away from the layer of the queued plays, so it only matters to the one that
    // waits for every layer.
    animation.GetState("Loop")->SetLayer(3);
    const double t0 = world.Now();
    animation.Play("Loop", 0);
    animation.Play("Once", 0);
    AnimationState* sameLayer = animation.QueueCrossFade("Next", 0.0f, 0, 0);
    // Differs from the line above only in the play mode, 4 instead of 0.
    AnimationState* allLayers = animation.QueueCrossFade("Next", 0.0f, 0, 4);
    // "Once" is over after 0.5 s, which frees its layer for the first clone. The loop on layer 3
    // never ends, so the second clone keeps waiting.
    world.FrameAt(t0 + 0.25);
    world.FrameAt(t0 + 0.75);
    world.FrameAt(t0 + 1.0);
    EXPECT_TRUE(sameLayer->GetEnabled());
    EXPECT_FALSE(allLayers->GetEnabled());
}

TEST_F(AnimationTest, StopByNameStopsTheClonesAndDropsTheirQueuedEntries)
{
    AnimationClip& a = Clip("A", 1.0f, 2);
    AnimationClip& b = Clip("B", 1.0f, 2);
    Animation& animation = Animated({ &a, &b });
    const double t0 = world.Now();
    animation.Play("A", 0);
    // Queue mode 2 starts the clone at once, whereas mode 0 on the next line makes it wait. The
    // test needs one of each.
    AnimationState* playing = animation.QueueCrossFade("B", 0.0f, 2, 0);
    AnimationState* waiting = animation.QueueCrossFade("B", 0.0f, 0, 0);
    ASSERT_TRUE(playing->GetEnabled());
    ASSERT_FALSE(waiting->GetEnabled());
    // A, B and the two clones of B.
    EXPECT_EQ(4, animation.GetStateCount());

    // The name is that of the original, yet the playing clone stops too.
    animation.Stop("B");
    EXPECT_FALSE(playing->GetEnabled());
    EXPECT_FALSE(animation.IsPlaying("B"));
    // The played clone goes at the next step; the waiting one stays, never started.
    world.FrameAt(t0 + 0.1);
    // The clone that had played is gone, so its pointer must not be used from here on.
    EXPECT_EQ(3, animation.GetStateCount());
    // Both clones had this name. With the played one gone, the lookup finds the one that never
    // started.
    EXPECT_EQ(waiting, animation.GetState("B - Queued Clone"));
    world.FrameAt(t0 + 5.0);
    EXPECT_FALSE(waiting->GetEnabled());
}

TEST_F(AnimationTest, AddedClipsReplaceByNameCropToFramesAndRemovedClipsTakeTheirStates)
{
    AnimationClip& walk = Clip("Walk", 1.0f, 2);
    // Ten frames a second make the frame numbers below easy to read as times: frame 4 is at 0.4 s.
    walk.SetSampleRate(10.0f);
    AnimationClip& run = Clip("Run", 2.0f, 2);
    Animation& animation = Animated({ &walk });
    ASSERT_EQ(1, animation.GetStateCount());

    animation.AddClip(walk, "Start", 0, 4, false);
    ASSERT_EQ(2, animation.GetClipCount());
    AnimationState* start = animation.GetState("Start");
    ASSERT_NE(nullptr, start);
    // Cropping works on another clip object, so the original "Walk" keeps its full length.
    EXPECT_NE(&walk, start->GetClip());
    EXPECT_NEAR(0.4f, start->GetLength(), 1e-5);

    // The same frames with the loop frame added: one frame more, 0.5 s instead of 0.4 s.
    animation.AddClip(walk, "Looped", 0, 4, true);
    EXPECT_NEAR(0.5f, animation.GetState("Looped")->GetLength(), 1e-5);

    // A clip of a name that exists replaces the reference and the state.
    animation.AddClip(run, "Walk", INT32_MIN, INT32_MAX, false);
    // Still Walk, Start and Looped. The range from the smallest to the largest integer leaves the
    // clip uncropped, hence the length of 2 s below.
    EXPECT_EQ(3, animation.GetClipCount());
    AnimationState* replaced = animation.GetState("Walk");
    ASSERT_NE(nullptr, replaced);
    EXPECT_NE(&walk, replaced->GetClip());
    EXPECT_NEAR(2.0f, replaced->GetLength(), 1e-5);
    EXPECT_EQ(3, animation.GetStateCount());

    animation.RemoveClip("Start");
    EXPECT_EQ(nullptr, animation.GetState("Start"));
    EXPECT_EQ(2, animation.GetClipCount());
    // Fetched before the removal, because the state through which it is found goes with the clip.
    AnimationClip* looped = animation.GetState("Looped")->GetClip();
    animation.RemoveClip(*looped);
    EXPECT_EQ(1, animation.GetClipCount());
    EXPECT_EQ(1, animation.GetStateCount());
    // Removing clips leaves the rebind bit set in the dirty mask.
    EXPECT_NE(0, animation.GetDirtyMask() & AnimationState::kRebindDirty);
}

TEST_F(AnimationTest, ASyncedLayerMovesItsStatesToTheWeightedNormalisedTime)
{
    AnimationClip& shortClip = Clip("Short", 1.0f, 2);
    AnimationClip& longClip = Clip("Long", 2.0f, 2);
    Animation& animation = Animated({ &shortClip, &longClip });
    animation.SyncLayer(0);
    AnimationState& a = *animation.GetState("Short");
    AnimationState& b = *animation.GetState("Long");
    for (AnimationState* s : { &a, &b })
        s->SetEnabled(true);
    a.SetWeight(1.0f);
    b.SetWeight(3.0f);
    // With weights 1 and 3 the layer's time is (1 x 0.2 + 3 x 0.6) / 4 = 0.5, and both states are
    // moved there.
    a.SetNormalizedTime(0.2f);
    b.SetNormalizedTime(0.6f);
    animation.UpdateAnimation(world.Now());
    EXPECT_NEAR(0.5f, a.GetNormalizedTime(), 1e-6);
    EXPECT_NEAR(0.5f, b.GetNormalizedTime(), 1e-6);
    // Both run at the weighted normalised speed, (1 x 1 + 3 x 0.5) / 4 clips per second.
    EXPECT_NEAR(0.625f, a.GetSyncedSpeed(), 1e-6);
    // 0.625 clips per second times each clip's length: 0.625 for the 1 s clip and 1.25 for the 2 s
    // clip. The speed set by the user stays 1, as the next check shows.
    EXPECT_NEAR(1.25f, b.GetSyncedSpeed(), 1e-6);
    EXPECT_EQ(1.0f, b.GetSpeed());

    // A clip of one instant on a synced layer counts for nothing: no NaN.
    AnimationClip& instant = world.NewClip("Instant")
                                 .Position("", { VectorKey(0.0f, Vector3f(0, 0, 0)), VectorKey(0.0f, Vector3f(1, 0, 0)) })
                                 .Wrap(2)
                                 .Done();
    animation.AddClip(instant);
    AnimationState& c = *animation.GetState("Instant");
    c.SetEnabled(true);
    c.SetWeight(1.0f);
    animation.UpdateAnimation(world.Now());
    for (AnimationState* s : { &a, &b, &c })
    {
        EXPECT_FALSE(std::isnan(s->GetTime()));
        EXPECT_FALSE(std::isnan(s->GetSyncedSpeed()));
        EXPECT_FALSE(std::isnan(s->GetWrappedTime()));
    }
    // A clip without length cannot be run at a normalised speed, so it is given 0.
    EXPECT_EQ(0.0f, c.GetSyncedSpeed());
}

TEST_F(AnimationTest, ManagerMembershipFollowsEnabledActiveStatesAndAnimatePhysics)
{
    AnimationClip& walk = Clip("Walk", 1.0f, 2);
    Animation& animation = world.NewAnimated("Hero");
    animation.AddClip(walk);
    // No states yet: nothing to step.
    EXPECT_FALSE(animation.IsInManagerList());
    // Playing makes the states, and with them the component enters the frame list.
    animation.Play("Walk", 0);
    EXPECT_TRUE(InList(world.manager.GetFrameList(), animation));

    // Switches lists and must leave the old one: being in both would step the component twice.
    animation.SetAnimatePhysics(true);
    EXPECT_TRUE(InList(world.manager.GetFixedList(), animation));
    EXPECT_FALSE(InList(world.manager.GetFrameList(), animation));
    animation.SetAnimatePhysics(false);
    EXPECT_TRUE(InList(world.manager.GetFrameList(), animation));

    animation.SetEnabled(false);
    EXPECT_FALSE(animation.IsInManagerList());
    animation.SetEnabled(true);
    EXPECT_TRUE(animation.IsInManagerList());

    // Deactivating the object, not the component: it leaves the manager and no longer counts as
    // playing. Activating it again brings it back without another Play.
    animation.GetGameObject().Deactivate(0);
    EXPECT_FALSE(animation.IsInManagerList());
    EXPECT_FALSE(animation.IsPlaying());
    animation.GetGameObject().Activate();
    EXPECT_TRUE(animation.IsInManagerList());

    // Culled by its renderers, none visible.
    animation.SetCullingType(Animation::kCulling_BasedOnRenderers);
    EXPECT_FALSE(animation.IsInManagerList());

    // Outside play an active component is stepped whatever else holds.
    Animation& idle = world.NewAnimated("Idle");
    idle.SetCullingType(Animation::kCulling_BasedOnUserBounds);
    SetWorldPlaying(false);
    idle.AddToManager();
    // The answer is kept and checked only after the world is set playing again.
    const bool listedOutsidePlay = InList(world.manager.GetFrameList(), idle);
    SetWorldPlaying(true);
    EXPECT_TRUE(listedOutsidePlay);
    // The same call while playing takes the component out again: it has no states and its culling
    // type no longer goes unheeded.
    idle.AddToManager();
    EXPECT_FALSE(idle.IsInManagerList());
}

// Inside a fixed step the manager steps the fixed-step list, otherwise the
// frame list, each with the time manager's time of the step.
TEST_F(AnimationTest, TheManagerStepsEachListInItsPhase)
{
    // Ten seconds long, so the time does not wrap within this test.
    AnimationClip& walk = Clip("Walk", 10.0f, 2);
    Animation& frameStepped = Animated({ &walk });
    Animation& physics = world.NewAnimated("Physics");
    physics.AddClip(walk);
    physics.SetAnimatePhysics(true);
    frameStepped.Play("Walk", 0);
    physics.Play("Walk", 0);
    const double t0 = world.Now();
    // Moves the clock on without running the manager; the test calls Update itself in both phases.
    AdvanceGameTimeTo(t0 + 0.1);
    TimeManager& time = GetTimeManager();
    int fixedSteps = 0;
    // While this returns true the time manager is inside a fixed step, and Update must then step
    // only the fixed list.
    while (time.StepFixedTime())
    {
        ++fixedSteps;
        world.manager.Update();
        EXPECT_NEAR(time.GetFixedTime() - t0, physics.GetState("Walk")->GetTime(), 1e-5);
    }
    // Without this check a loop that never ran would pass with nothing tested.
    EXPECT_GT(fixedSteps, 0);
    EXPECT_EQ(0.0, frameStepped.GetState("Walk")->GetTime());
    const double fixedTime = physics.GetState("Walk")->GetTime();
    // The fixed steps are used up, so this call steps the frame list to 0.1 s and leaves the
    // physics component where it was.
    world.manager.Update();
    EXPECT_NEAR(0.1, frameStepped.GetState("Walk")->GetTime(), 1e-5);
    EXPECT_EQ(fixedTime, physics.GetState("Walk")->GetTime());
}

TEST_F(AnimationTest, ADestroyedClipLeavesItsStatePlayingNothing)
{
    AnimationClip& walk = Clip("Walk", 1.0f, 2);
    const Quaternionf q = Quaternionf::identity;
    // A rotation, where "Walk" has a position, so the binding that is left shows which clip it
    // came from.
    AnimationClip& idle = world.NewClip("Idle").Rotation("", { RotationKey(0, q), RotationKey(1, q) }).Wrap(2).Done();
    Animation& animation = Animated({ &walk, &idle });
    animation.Play("Walk", 0);
    animation.Blend("Idle", 1.0f, 0.0f);
    animation.Sample();
    ASSERT_EQ(2u, animation.GetBindings().size());
    // Held across the destruction of the clip: the state outlives it and loses only its clip and
    // its curves.
    AnimationState& state = *animation.GetState("Walk");
    DestroySingleObject(&walk);
    EXPECT_EQ(nullptr, state.GetClip());
    const double t0 = world.Now();
    world.FrameAt(t0 + 0.5);
    // The next sampling binds what the remaining clip animates.
    ASSERT_EQ(1u, animation.GetBindings().size());
    EXPECT_EQ(kBindTransformRotation, BindingKindOf(animation.GetBindings()[0].kindWord));
    EXPECT_EQ(nullptr, state.GetCurve(0));
    // The state without a clip is still counted; only its content has gone.
    EXPECT_EQ(2, animation.GetStateCount());
}

// The probe's post-load runs while its animation samples: a stand-in for a
// handler that changes the manager's list during its pass.
TEST_F(AnimationTest, TheManagersPassStepsNoRemovedComponentAndDefersAddedOnes)
{
    // A ramp from 0 to 1 in one second, so the probe's speed equals the time its animation has
    // played.
    AnimationClip& clip = world.NewClip("Drive")
                              .Float("", AnimatedProbe::kClassID, "speed", { Keyframe(0.0f, 0.0f, 1.0f, 1.0f), Keyframe(1.0f, 1.0f, 1.0f, 1.0f) })
                              .Wrap(2)
                              .Done();
    std::vector<Animation*> animations;
    std::vector<AnimatedProbe*> probes;
    for (const char* name : { "A", "B", "C" })
    {
        GameObject& go = world.NewObject(name, nullptr, { "Animation" });
        probes.push_back(static_cast<AnimatedProbe*>(ProduceAndAddComponent(go, AnimatedProbe::kClassID, nullptr, nullptr)));
        Animation& animation = *go.QueryComponent<Animation>();
        animation.AddClip(clip);
        animation.Play("Drive", 0);
        animations.push_back(&animation);
    }
    Animation* added = nullptr;
    AnimatedProbe* addedProbe = nullptr;
    bool fired = false;
    probes[0]->onPostLoad = [&]() {
        // The post-load runs again whenever A samples, but the list may be changed only the first
        // time.
        if (fired)
            return;
        fired = true;
        // C comes after A in the list and has not been stepped yet in this pass, so its node goes
        // while the walk is under way. Only its animation is destroyed; the probe stays and can be
        // asked for its count.
        DestroyObjectImmediateChecked(animations[2]);
        GameObject& go = world.NewObject("D", nullptr, { "Animation" });
        addedProbe = static_cast<AnimatedProbe*>(ProduceAndAddComponent(go, AnimatedProbe::kClassID, nullptr, nullptr));
        added = go.QueryComponent<Animation>();
        added->AddClip(clip);
        added->Play("Drive", 0);
    };
    const double t0 = world.Now();
    world.FrameAt(t0 + 0.25);
    EXPECT_EQ(1, probes[0]->postLoads);
    // B, between the changing component and the removed one, is still stepped exactly once.
    EXPECT_EQ(1, probes[1]->postLoads);
    EXPECT_EQ(0, probes[2]->postLoads);
    ASSERT_NE(nullptr, added);
    EXPECT_EQ(0, addedProbe->postLoads);
    // D is already listed, yet the pass that was running when it was added did not step it.
    EXPECT_TRUE(InList(world.manager.GetFrameList(), *added));
    world.FrameAt(t0 + 0.5);
    EXPECT_EQ(1, addedProbe->postLoads);
    // D started playing at 0.25 s and is first stepped at 0.5 s, which gives it a time and a speed
    // of 0.25.
    EXPECT_NEAR(0.25f, addedProbe->speed, 1e-5);
}

TEST_F(AnimationTest, AComponentDestroyedOrStrippedByAWrittenComponentDuringItsStep)
{
    AnimationClip& clip = world.NewClip("Drive")
                              .Float("", AnimatedProbe::kClassID, "speed", { Keyframe(0.0f, 0.0f, 1.0f, 1.0f), Keyframe(1.0f, 1.0f, 1.0f, 1.0f) })
                              .Float("", AnimatedProbe::kClassID, "visible", { Keyframe(0.0f, 1.0f), Keyframe(1.0f, 1.0f) })
                              .Wrap(2)
                              .Done();
    AnimationClip& other = Clip("Other", 1.0f, 2);
    struct Case
    {
        const char* what;
        // Called from the probe's post-load, while the animation passed to it is in the middle of
        // its step.
        std::function<void(Animation&)> action;
    };
    // The actions take away what the running step is using: the component, the clip, the states or
    // the place in the manager's list. The last one replaces the playing clip under its own name.
    const Case cases[] = {
        { "destroys its own animation", [](Animation& a) { DestroyObjectImmediateChecked(&a); } },
        { "removes the playing clip", [](Animation& a) { a.RemoveClip("Drive"); } },
        { "stops every state", [](Animation& a) { a.Stop(); } },
        { "disables the animation", [](Animation& a) { a.SetEnabled(false); } },
        { "adds a clip", [&](Animation& a) { a.AddClip(other, "Drive", INT32_MIN, INT32_MAX, false); } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GameObject& go = world.NewObject("Probe", nullptr, { "Animation" });
        AnimatedProbe* probe =
            static_cast<AnimatedProbe*>(ProduceAndAddComponent(go, AnimatedProbe::kClassID, nullptr, nullptr));
        Animation* animation = go.QueryComponent<Animation>();
        animation->AddClip(clip);
        animation->Play("Drive", 0);
        // Makes the action run once. After the first case the animation no longer exists, so a
        // later post-load must not use the pointer again.
        bool fired = false;
        probe->onPostLoad = [&]() {
            if (!fired)
                c.action(*animation);
            fired = true;
        };
        const double t0 = world.Now();
        world.FrameAt(t0 + 0.25);
        // The first frame runs the action within the step; this one checks that what it left
        // behind can be stepped.
        world.FrameAt(t0 + 0.5);
        // The curve for this field is 1 throughout, so the expected value does not depend on the
        // time that was sampled.
        EXPECT_EQ(1, probe->visible);
        // Removes the object before the case ends, since the probe's handler refers to variables
        // of this pass of the loop.
        DestroyObjectImmediateChecked(&go);
    }
}

TEST_F(AnimationTest, SampleWritesTheStatesWithoutMovingTime)
{
    AnimationClip& walk = Clip("Walk", 2.0f, 2);
    Animation& animation = Animated({ &walk });
    AnimationState& state = *animation.GetState("Walk");
    // Enabled and weighted by hand instead of played, so that nothing but Sample can move the
    // pose.
    state.SetEnabled(true);
    state.SetWeight(1.0f);
    state.SetTime(0.5f);
    animation.Sample();
    EXPECT_NEAR(0.5f, TransformOf(animation).GetLocalPosition().x, 1e-5);
    // Compared exactly: sampling reads the time but must not advance it.
    EXPECT_EQ(0.5, state.GetTime());
    // A disabled state leaves the pose as it is.
    state.SetEnabled(false);
    // Sampling this state would move x to 1.5, so the 0.5 found below shows that it was passed
    // over.
    state.SetTime(1.5f);
    animation.Sample();
    EXPECT_NEAR(0.5f, TransformOf(animation).GetLocalPosition().x, 1e-5);
}
} // namespace
