// Animation states on their own: time stepping per wrap mode, fades and
// automatic stops, the final sample, speeds and the derived values; the
// per-layer weight normalisation, the state order, the curve identities and
// their hash.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationCurveID.h"
#include "Runtime/Animation/AnimationLayerWeights.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Input/TimeManager.h"

namespace
{
// The stop time expected of a looping state, which has no end to reach.
const float kInf = std::numeric_limits<float>::infinity();

// The game time enabling a state starts it at; steps are given from there.
double Base()
{
    // Each call reads the clock afresh, so the steps of a test are only right while nothing
    // advances the game time between two calls. Without a time manager the tests run from 0.
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

// Owns the clips of a test and keeps the clip-to-state hook installed while the test runs. The
// hook is static and shared by the whole process, so it is set before each test and cleared after
// it.
class StateTest : public ::testing::Test
{
protected:
    // Without this hook a changed clip would not reach the states that play it, which the test of
    // clip changes depends on.
    void SetUp() override { AnimationClip::SetModifiedHook(&AnimationState::OnClipChanged); }
    void TearDown() override
    {
        // The clips go while the hook is still installed, and it is cleared only afterwards.
        // States are locals of the test bodies and have already ended by now.
        for (AnimationClip* clip : m_Clips)
            DestroySingleObject(clip);
        AnimationClip::SetModifiedHook(nullptr);
    }
    // A clip whose one float curve spans [start, end].
    AnimationClip& MakeClip(float start, float end)
    {
        AnimationClip* clip = Object::Produce<AnimationClip>();
        clip->Reset();
        clip->SetName("Clip");
        FloatCurve record;
        record.attribute = "value";
        record.classID = 114;
        // With start equal to end this gives two keys at one time, which the test of a one-instant
        // clip uses.
        record.curve.PushKey(Keyframe(start, 0.0f));
        record.curve.PushKey(Keyframe(end, 1.0f));
        clip->GetFloatCurves().push_back(record);
        // The record went straight into the clip's own list, so the clip has to be told that it
        // changed.
        clip->NotifyModified();
        m_Clips.push_back(clip);
        return *clip;
    }
    // Owning list: TearDown destroys what is in it. A test that destroys a clip itself has to take
    // it out first, or it would be destroyed twice.
    std::vector<AnimationClip*> m_Clips;
};

// Enabled at full weight from global time 0.
void StartPlaying(AnimationState& state, AnimationClip& clip, int wrapMode)
{
    // The state starts at Base(), so a later step to Base() + t moves its time by t times the
    // speed. Weight 1 is set at once, without a fade, so any later drop in weight comes from the
    // end fade.
    state.Init("s", &clip, Base(), wrapMode, false);
    state.SetEnabled(true);
    state.SetWeightImmediate(1.0f, false);
}

// One run of a fresh state: the settings and steps that go in, then the values expected after the
// last step.
struct StepCase
{
    const char* what;
    int wrapMode;
    float speed;
    float fadeOutLength;
    // These are points in time, not durations: { 0.5, 1.25 } makes one step of 0.5 s and one of
    // 0.75 s.
    std::vector<double> steps;  // global times, from 0
    // Time as it accumulates, beyond the clip or below 0; wrappedTime is the same moment brought
    // into the clip by the wrap mode. A state that stopped has both back at 0.
    double time;
    float wrappedTime;
    float weight;
    bool enabled;
    int eventCursor;
};

// Plays each row on a clip of one second. Backwards, a time of -0.25 wraps to 0.75; ping-pong at
// 1.25 is on its way back at 2 - 1.25 = 0.75, and at 2.25 on its way out again at 0.25. In the
// default-mode row the fade of 0.5 s begins within the step to 0.15, which already counts: 1 -
// (0.05 + 0.25) / 0.5 = 0.4.
TEST_F(StateTest, StepsFollowTheWrapModeSpeedAndEndFade)
{
    const StepCase cases[] = {
        { "loop wraps from the unwrapped time", 2, 1.0f, 0.0f, { 0.5, 1.25 }, 1.25, 0.25f, 1.0f, true, 2 },
        { "loop backwards", 2, -1.0f, 0.0f, { 0.25 }, -0.25, 0.75f, 1.0f, true, 2 },
        { "loop over several passes", 2, 1.0f, 0.0f, { 3.5 }, 3.5, 0.5f, 1.0f, true, 2 },
        { "ping-pong on the way back", 4, 1.0f, 0.0f, { 1.25 }, 1.25, 0.75f, 1.0f, true, 2 },
        { "ping-pong on the next way out", 4, 1.0f, 0.0f, { 2.25 }, 2.25, 0.25f, 1.0f, true, 2 },
        { "clamp forever holds the end and plays on", 8, 1.0f, 0.0f, { 3.0 }, 3.0, 1.0f, 1.0f, true, 2 },
        { "once inside the clip", 1, 1.0f, 0.0f, { 0.5 }, 0.5, 0.5f, 1.0f, true, 2 },
        // Past the end the end fade (length 0) starts; the step of 0.9 ms
        // leaves weight 0.1, the next step ends it and the state stops.
        { "once just past the end", 1, 1.0f, 0.0f, { 0.9995, 1.0004 }, 1.0004, 1.0f, 0.1f, true, 2 },
        { "once stopped after the end", 1, 1.0f, 0.0f, { 0.9995, 1.0004, 1.0104 }, 0.0, 0.0f, 0.0f, false, 2 },
        // Four times as fast: the end fade starts past 0.5 and lasts 0.5 s,
        // while the time runs on past the end unclamped.
        { "default mode runs past the end while it fades", 0, 4.0f, 0.5f, { 0.1, 0.15, 0.4 }, 1.6, 1.6f, 0.4f, true, 2 },
        { "speed 0 stands still", 2, 0.0f, 0.0f, { 0.5, 1.0 }, 0.0, 0.0f, 1.0f, true, 2 },
    };
    AnimationClip& clip = MakeClip(0.0f, 1.0f);
    for (const StepCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new state per row, so no time, weight or fade carries over; only the clip is shared.
        AnimationState state;
        StartPlaying(state, clip, c.wrapMode);
        // Fade length and speed follow StartPlaying, so that Init cannot replace the row's values.
        state.SetFadeOutLength(c.fadeOutLength);
        state.SetSpeed(c.speed);
        for (double t : c.steps)
            state.UpdateAnimation(Base() + t, nullptr);
        EXPECT_NEAR(c.time, state.GetTime(), 1e-6);
        EXPECT_NEAR(c.wrappedTime, state.GetWrappedTime(), 1e-5);
        // An end fade of 1000 per second multiplies a rounding error in the step by 1000, so the
        // weight gets the widest tolerance.
        EXPECT_NEAR(c.weight, state.GetWeight(), 1e-4);
        EXPECT_EQ(c.enabled, state.GetEnabled());
        EXPECT_EQ(c.eventCursor, state.GetEventCursor());
    }
}

TEST_F(StateTest, ALoopingStateNeverFadesAndStaysInsideItsRange)
{
    AnimationClip& clip = MakeClip(0.0f, 1.0f);
    AnimationState state;
    StartPlaying(state, clip, AnimationState::kWrapLoop);
    // An infinite stop time is what keeps the end fade from starting, however long the state
    // plays.
    EXPECT_EQ(kInf, state.GetStopTime());
    for (int i = 1; i <= 100; ++i)
    {
        // Multiplying instead of adding keeps rounding errors from piling up. The last step lands
        // at 37 s, on the seam between two passes, where the wrapped time still has to stay below
        // 1.
        state.UpdateAnimation(Base() + i * 0.37, nullptr);
        ASSERT_GE(state.GetWrappedTime(), 0.0f);
        ASSERT_LT(state.GetWrappedTime(), 1.0f);
        ASSERT_FALSE(state.IsFading());
    }
    EXPECT_EQ(1.0f, state.GetWeight());
}

TEST_F(StateTest, OnceStopsInTheFirstStepLongerThanAMillisecondAndKeepsItsFinalSample)
{
    AnimationClip& clip = MakeClip(0.0f, 1.0f);
    AnimationState state;
    StartPlaying(state, clip, AnimationState::kWrapOnce);
    // The return value says whether the state stopped in this step: false here and in the next
    // step, true in the one that ends the fade.
    EXPECT_FALSE(state.UpdateAnimation(Base() + 0.9995, nullptr));
    // 1.0004 - 0.9995 is below 1 ms: the fade (1000 per second) leaves weight.
    EXPECT_FALSE(state.UpdateAnimation(Base() + 1.0004, nullptr));
    EXPECT_TRUE(state.GetEnabled());
    // This step lasts 1.6 ms, enough at 1000 per second to take the remaining weight of 0.1 to 0,
    // and that disables the state and rewinds it.
    EXPECT_TRUE(state.UpdateAnimation(Base() + 1.0020, nullptr));
    EXPECT_FALSE(state.GetEnabled());
    EXPECT_EQ(0.0, state.GetTime());

    // Puts the stopped state back at the clip's end for one sample, so the last pose is applied
    // even though no step landed exactly on it. It must be paired with RestoreAfterFinalSample,
    // which returns the stopped values.
    state.PrepareFinalSample();
    EXPECT_EQ(1.0f, state.GetWrappedTime());
    // Just above 0.0001, the weight at which a state is no longer counted in the blend, so the
    // final sample takes effect while adding next to nothing beside other states.
    EXPECT_FLOAT_EQ(0.0001001f, state.GetWeight());
    EXPECT_TRUE(state.GetEnabled());
    state.RestoreAfterFinalSample();
    EXPECT_EQ(0.0f, state.GetWrappedTime());
    EXPECT_EQ(0.0f, state.GetWeight());
    EXPECT_FALSE(state.GetEnabled());
}

TEST_F(StateTest, TheEndFadeOfAOnceClipStartsPastItsLengthAndLastsItsSeconds)
{
    AnimationClip& clip = MakeClip(0.0f, 1.0f);
    AnimationState state;
    StartPlaying(state, clip, AnimationState::kWrapOnce);
    state.SetFadeOutLength(0.3f);
    // 0.7 is the length of 1 less the fade of 0.3; the time has to be past that point, so reaching
    // it does not start the fade.
    state.UpdateAnimation(Base() + 0.7, nullptr);
    EXPECT_FALSE(state.IsFading());
    state.UpdateAnimation(Base() + 0.75, nullptr);
    EXPECT_TRUE(state.IsFading());
    // The step that starts the fade also counts towards it, with its whole 0.05 s, which leaves
    // about 0.833.
    EXPECT_NEAR(1.0f - 0.05f / 0.3f, state.GetWeight(), 1e-5);
    // By now 0.25 s of the 0.3 s have run; the step to 1.06 brings the sum to 0.36 s and ends the
    // fade.
    EXPECT_FALSE(state.UpdateAnimation(Base() + 0.95, nullptr));
    EXPECT_TRUE(state.GetEnabled());
    EXPECT_TRUE(state.UpdateAnimation(Base() + 1.06, nullptr));
    EXPECT_FALSE(state.GetEnabled());
    state.PrepareFinalSample();
    EXPECT_EQ(1.0f, state.GetWrappedTime());
    state.RestoreAfterFinalSample();
}

// The fade speed is the distance from the current weight to the target divided by the length, so 0
// to 0.5 in one second gives 0.5. For the length of 0.0005 the factor is 1000, not 2000: a
// distance of 0.8 gives 800. A distance of 0 would give a speed of 0 and a fade without end, so
// 1000 stands in for it.
TEST_F(StateTest, FadeTargetsKeepTheFasterFadeAndEndTinyOnesAtTheNextStep)
{
    struct FadeCase
    {
        const char* what;
        float weight;
        // A negative first target means that no earlier fade is running when the tested one is
        // set.
        float firstTarget, firstLength;
        float target, length;
        float fadeSpeed;
    };
    const FadeCase cases[] = {
        { "the faster fade to the same target is kept", 0.0f, 1.0f, 0.1f, 1.0f, 1.0f, 10.0f },
        { "a faster fade replaces a slower one", 0.0f, 1.0f, 1.0f, 1.0f, 0.1f, 10.0f },
        { "another target takes the new speed", 0.0f, 1.0f, 0.1f, 0.5f, 1.0f, 0.5f },
        { "a length of 0.0005 moves 1000 times the difference", 0.2f, -1.0f, 0.0f, 1.0f, 0.0005f, 800.0f },
        { "no difference becomes 1000 per second", 0.5f, -1.0f, 0.0f, 0.5f, 2.0f, 1000.0f },
    };
    for (const FadeCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        AnimationState state;
        state.SetWeightImmediate(c.weight, false);
        if (c.firstTarget >= 0.0f)
            state.SetWeightTarget(c.firstTarget, c.firstLength, false);
        // No step runs between the two calls, so the weight is still the starting one and the
        // second distance is measured from it.
        state.SetWeightTarget(c.target, c.length, true);
        EXPECT_NEAR(c.fadeSpeed, state.GetFadeSpeed(), 1e-3);
        EXPECT_EQ(c.target, state.GetFadeTarget());
        // This holds even in the row whose weight already equals its target: the fade is only
        // ended by the next step.
        EXPECT_TRUE(state.IsFading());
    }
}

// On a clip of two seconds normalised and plain values differ by a factor of 2, so a mix-up of the
// two would show.
TEST_F(StateTest, SpeedSettersAndDerivedValues)
{
    AnimationClip& clip = MakeClip(0.0f, 2.0f);
    AnimationState state;
    state.Init("s", &clip, Base(), AnimationState::kWrapOnce, false);
    state.UpdateAnimation(Base() + 0.0, nullptr);
    EXPECT_EQ(2.0f, state.GetStopTime());

    // Half of the two-second range is time 1; the default speed of 1 likewise covers half the
    // range per second, hence 0.5 below.
    state.SetNormalizedTime(0.5f);
    EXPECT_EQ(1.0, state.GetTime());
    EXPECT_EQ(0.5f, state.GetNormalizedTime());
    EXPECT_EQ(0.5f, state.GetNormalizedSpeed());

    // A forward state turned back looks for its events again and stops at the start.
    state.UpdateAnimation(Base() + 0.1, nullptr);
    ASSERT_EQ(AnimationState::kEventIndexFindAgain, state.GetEventCursor());
    state.SetSpeed(-1.0f);
    EXPECT_EQ(AnimationState::kEventIndexFindAgain, state.GetEventCursor());
    // Played backwards, the state ends at the start of the range, so changing the sign of the
    // speed has to move the stop time from 2 to 0.
    EXPECT_EQ(0.0f, state.GetStopTime());

    // Two ranges per second over two seconds make a speed of 4, and the synced speed follows the
    // same setter.
    state.SetNormalizedSpeed(2.0f);
    EXPECT_EQ(4.0f, state.GetSpeed());
    EXPECT_EQ(4.0f, state.GetSyncedSpeed());
}

// A clip whose keys all lie at one time has a range of one instant: looping
// and ping-pong hold it as clamp does, and the normalised values use the
// guarded reciprocal instead of dividing by 0.
TEST_F(StateTest, AClipOfOneInstantGivesNoNaN)
{
    AnimationClip& clip = MakeClip(0.0f, 0.0f);
    ASSERT_EQ(0.0f, clip.GetRange().second);
    // 2 loops and 4 plays ping-pong: the two modes that would otherwise take a remainder by a
    // range of 0.
    for (int mode : { 2, 4 })
    {
        SCOPED_TRACE(mode);
        AnimationState state;
        StartPlaying(state, clip, mode);
        state.UpdateAnimation(Base() + 0.5, nullptr);
        state.UpdateAnimation(Base() + 1.25, nullptr);
        EXPECT_EQ(0.0f, state.GetWrappedTime());
        // Only the wrapped time is held; the running time goes on as for any other clip.
        EXPECT_EQ(1.25, state.GetTime());
        EXPECT_EQ(0.0f, state.GetNormalizedTime());
        EXPECT_EQ(0.0f, state.GetNormalizedSpeed());
        // Setting the time wraps by its own call, without a step, so it needs the same guard.
        state.SetTime(3.0f);
        EXPECT_EQ(0.0f, state.GetWrappedTime());
    }
}

TEST_F(StateTest, ClipChangesReachTheStatesAndADestroyedClipLeavesThemEmpty)
{
    AnimationClip& clip = MakeClip(0.0f, 1.0f);
    AnimationState a, b;
    a.Init("a", &clip, 0.0, 2, false);
    b.Init("b", &clip, 0.0, 1, false);
    // Init may leave bits set, so both masks are cleared to show that the bits found below come
    // from the clip change.
    a.SetDirtyMask(0);
    b.SetDirtyMask(0);
    AnimationEvent event;
    // The event lies past the last key at 1, so it stretches the clip to 3 s.
    event.time = 3.0f;
    clip.AddEvent(event);
    for (AnimationState* s : { &a, &b })
    {
        EXPECT_EQ(3.0f, s->GetLength());
        EXPECT_NE(0, s->GetFlags() & AnimationState::kHasEvents);
        EXPECT_EQ(AnimationState::kRebindDirty, s->GetDirtyMask());
    }
    // Only b plays once and has an end, and that end must move with the clip's new length.
    EXPECT_EQ(3.0f, b.GetStopTime());

    // The clip is destroyed here, so it leaves the fixture's list first; TearDown would otherwise
    // destroy it a second time.
    m_Clips.clear();
    DestroySingleObject(&clip);
    for (AnimationState* s : { &a, &b })
    {
        EXPECT_EQ(nullptr, s->GetClip());
        EXPECT_EQ(0, s->GetFlags() & AnimationState::kHasEvents);
    }
}

// ---------------------------------------------------------------- weights

struct Participant
{
    int layer;
    float weight;
    // Decides whether the state's bit is set in the mask handed to the calculation.
    bool takesPart;
};
// The states are listed from the highest layer down, the order the calculation is given them in;
// expected runs parallel to them.
struct WeightCase
{
    const char* what;
    std::vector<Participant> states;
    std::vector<float> expected;
};

// A layer takes its summed weight, at most 1, of what the layers above left over, and the result
// is scaled to a sum of 1. Two states of 0.6 in layer 1 sum to 1.2, so they share everything and
// layer 0 gets nothing. Where nobody counts the outputs are 0, not a division by 0.
TEST(AnimationLayerWeights, LayersTakeTheirShareFromTheTopAndSumToOne)
{
    const WeightCase cases[] = {
        { "one state of weight 0.3 takes all", { { 0, 0.3f, true } }, { 1.0f } },
        { "layer 1 at 0.25 over layer 0", { { 1, 0.25f, true }, { 0, 1.0f, true } }, { 0.25f, 0.75f } },
        { "an upper layer summing over 1 takes all",
          { { 1, 0.6f, true }, { 1, 0.6f, true }, { 0, 1.0f, true } }, { 0.5f, 0.5f, 0.0f } },
        { "one layer shares equally", { { 0, 1.0f, true }, { 0, 1.0f, true } }, { 0.5f, 0.5f } },
        { "layers 2 and 1 at 0.6 and 1", { { 2, 0.6f, true }, { 1, 1.0f, true } }, { 0.6f, 0.4f } },
        { "a full upper layer leaves nothing", { { 2, 1.0f, true }, { 1, 1.0f, true } }, { 1.0f, 0.0f } },
        // A state that takes no part never joins two layers: layer 2 keeps
        // its 0.5 share and layer 1 takes half of the rest before the sum
        // is normalised.
        { "a non-animating state between two layers",
          { { 2, 0.5f, true }, { 1, 1.0f, false }, { 1, 0.5f, true } }, { 2.0f / 3.0f, 0.0f, 1.0f / 3.0f } },
        { "a non-animating state inside a lower layer",
          { { 1, 0.5f, true }, { 0, 1.0f, false }, { 0, 1.0f, true } }, { 0.5f, 0.0f, 0.5f } },
        { "nobody takes part", { { 1, 1.0f, false }, { 0, 1.0f, false } }, { 0.0f, 0.0f } },
        { "weights too small to count", { { 0, 0.00005f, true } }, { 0.0f } },
    };
    for (const WeightCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Built at its final size, because pointers to the elements are kept below and growing the
        // vector would invalidate them.
        std::vector<AnimationState> states(c.states.size());
        std::vector<AnimationState*> pointers;
        uint32_t mask = 0;
        for (size_t i = 0; i < c.states.size(); ++i)
        {
            states[i].SetLayer(c.states[i].layer);
            states[i].SetWeight(c.states[i].weight);
            // Bit i belongs to state i, so a row can hold at most 32 states.
            if (c.states[i].takesPart)
                mask |= 1u << i;
            pointers.push_back(&states[i]);
        }
        // Filled with -1, so an entry the calculation fails to write cannot pass for an expected
        // 0.
        std::vector<float> out(c.states.size(), -1.0f);
        CalculateLayerWeightsForMask(pointers.data(), int(pointers.size()), mask, out.data());
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_NEAR(c.expected[i], out[i], 1e-6) << "state " << i;
    }
}

TEST_F(StateTest, WeightsForACurveCountOnlyEnabledBlendingStatesWithTheCurve)
{
    AnimationClip& clip = MakeClip(0.0f, 1.0f);
    // Its address marks a bound curve; a null slot means that the state does not drive the curve.
    int curve = 0;
    struct Shape
    {
        const char* what;
        bool clip, enabled, hasCurve;
        float weight;
        int blendMode;
        bool takesPart;
    };
    const Shape shapes[] = {
        { "plays", true, true, true, 0.5f, 0, true },
        { "without a clip", false, true, true, 0.5f, 0, false },
        { "disabled", true, false, true, 0.5f, 0, false },
        { "weight exactly 0.0001", true, true, true, 0.0001f, 0, false },
        { "without the curve", true, true, false, 0.5f, 0, false },
        { "additive", true, true, true, 0.5f, 1, false },
    };
    for (const Shape& s : shapes)
    {
        SCOPED_TRACE(s.what);
        // The reference plays in every row with weight 0.5. If the tested state counts they share
        // 0.5 each; if not, the reference takes 1, so both outputs show the decision.
        AnimationState reference, state;
        for (AnimationState* each : { &reference, &state })
        {
            each->Init("s", &clip, Base(), 2, false);
            each->AllocateCurves(1);
            each->SetEnabled(true);
            each->SetWeight(0.5f);
            each->SetCurve(0, &curve);
        }
        // Initialised again before the row's values are set, so that they apply to the state
        // without a clip.
        if (!s.clip)
            state.Init("s", nullptr, 0.0, 2, false);
        state.SetEnabled(s.enabled);
        state.SetWeight(s.weight);
        state.SetCurve(0, s.hasCurve ? &curve : nullptr);
        state.SetBlendMode(s.blendMode);
        AnimationState* list[2] = { &reference, &state };
        float out[2];
        CalculateLayerWeightsForCurve(list, 2, 0, out);
        EXPECT_NEAR(s.takesPart ? 0.5f : 1.0f, out[0], 1e-6);
        EXPECT_NEAR(s.takesPart ? 0.5f : 0.0f, out[1], 1e-6);
    }
}

// Within a layer the greater name comes first: "b" before "a", and "ab" before its own prefix "a".
// Equal states must give false both ways, as a sort needs a strict order. The layer outranks the
// name, so "a" in layer 3 precedes "b" in layer 0.
TEST(AnimationLayerWeights, StatesSortByLayerThenByTheGreaterName)
{
    AnimationState a, b, ab, high;
    a.SetName("a");
    b.SetName("b");
    ab.SetName("ab");
    high.SetName("a");
    high.SetLayer(3);
    EXPECT_TRUE(AnimationStateLayerSorter(&b, &a));
    EXPECT_FALSE(AnimationStateLayerSorter(&a, &b));
    EXPECT_TRUE(AnimationStateLayerSorter(&ab, &a));
    EXPECT_FALSE(AnimationStateLayerSorter(&a, &a));
    EXPECT_TRUE(AnimationStateLayerSorter(&high, &b));
    EXPECT_FALSE(AnimationStateLayerSorter(&b, &high));
}

TEST(AnimationLayerWeights, SafeReciprocal)
{
    // The limit of 0.0001 itself still gives 0, as do negative values and NaN. The other results
    // are powers of two, so exact comparison is fine.
    const std::pair<float, float> cases[] = {
        { 2.0f, 0.5f }, { 0.0001f, 0.0f }, { 0.0f, 0.0f }, { -4.0f, 0.0f },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f }, { 0.25f, 4.0f },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, SafeReciprocal(c.first)) << c.first;
}

// ---------------------------------------------------------------- curve identities

TEST(AnimationCurveIDs, HashAndEquality)
{
    // Each step shifts the hash left by 4 bits and adds the character: "abc" goes 0x61, 0x672,
    // 0x6783. The last row pins that bytes above 0x7f are added as signed values, 0xc3 as -61;
    // unsigned ones would give 0xce10d9.
    const std::pair<const char*, uint32_t> hashes[] = {
        { "", 0u }, { "abc", 0x6783u }, { "m_LocalRotation", 0x5f1be8eu }, { "Body/Arm/Hand", 0x1b82584u },
        { "\xc3\xa9t\xc3\xa9", 0xf23fe29u },
    };
    for (const auto& h : hashes)
        EXPECT_EQ(h.second, HashStringELF(h.first)) << h.first;
    // The reserved hashes are never given out.
    EXPECT_EQ(2u, CurveIDHash("", "", 0));
    EXPECT_EQ(2u, CurveIDHash("", "", 1));

    // Made-up addresses, used only to tell two scripts apart; there is no object behind them to
    // read.
    Object* scriptA = reinterpret_cast<Object*>(0x10);
    Object* scriptB = reinterpret_cast<Object*>(0x20);
    const uint32_t hash = CurveIDHash("Arm", "speed", 114);
    CurveIDMap map;
    map[CurveID("Arm", 114, "speed", scriptA, hash)] = 0;
    map[CurveID("Arm", 114, "speed", scriptB, hash)] = 1;
    // The same text at another address than the literal: the lookup must compare the characters,
    // find the first entry and overwrite its 0 with 2.
    std::string samePath = "Arm";
    map[CurveID(samePath.c_str(), 114, "speed", scriptA, hash)] = 2;
    EXPECT_EQ(2u, map.size());
    EXPECT_EQ(2, map[CurveID("Arm", 114, "speed", scriptA, hash)]);
    // Both sides carry the same hash on purpose, so the class ID alone has to make them unequal.
    EXPECT_FALSE(CurveIDEqual(CurveID("Arm", 114, "speed", nullptr, hash), CurveID("Arm", 4, "speed", nullptr, hash)));
}
} // namespace
