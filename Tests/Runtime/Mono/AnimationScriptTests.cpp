// Scripts' clips, events, Animation components and states over the engine:
// each group of checks runs in C# and traces only what differs.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

namespace
{
const bool gEnvironment = AddMonoTestEnvironment();

class AnimationScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetScriptTime();
        AnimationClip::SetModifiedHook(&AnimationState::OnClipChanged);
        // The script type of the clip checks has its asset; UnlistedBehaviour has none.
        GetTestScript("AnimationEventReceiver");
        TakeTrace();
    }
    std::string Checks(const char* group)
    {
        CallProbe("AnimationChecks", group, {});
        return TakeTrace();
    }
};

TEST_F(AnimationScriptTest, ClipsTakeCurvesOfEveryKindAndCopiesOfEvents)
{
    LogCapture log;
    EXPECT_EQ("Clips: done", Checks("Clips"));
    EXPECT_EQ(1u, log.CountContaining("The script class couldn't be found"));
    EXPECT_EQ(1u, log.CountContaining("Can't assign curve because the type does not inherit from Component."));
}

TEST_F(AnimationScriptTest, AScriptMadeEventKeepsItsFieldsAndAnObjectByInstanceID)
{
    EXPECT_EQ("Events: done", Checks("Events"));
}

TEST_F(AnimationScriptTest, AnEventLentToAHandlerIsReadOnlyThereAndOutOfScopeAfter)
{
    const int id = static_cast<int>(CallProbe("AnimationChecks", "LentStart", {}).at(0));
    Animation* animation = static_cast<Animation*>(Object::FindInstanceInMemory(id));
    ASSERT_NE(nullptr, animation);
    animation->UpdateAnimation(0.05);
    EXPECT_EQ("", TakeTrace());
    animation->UpdateAnimation(0.2);
    EXPECT_EQ("Lent", TakeTrace());
    EXPECT_EQ("LentAfter: done", Checks("LentAfter"));
}

// What each overload hands the engine: the state it acts on (b, or the
// queued clone as the last state), that state's fade target and speed from
// weight 0, and whether it and "a" (on another layer) are enabled afterwards.
TEST_F(AnimationScriptTest, OverloadsFillTheirDefaults)
{
    struct Case
    {
        const char* call;
        bool clone;
        bool fading;
        float target, speed;
        bool enabled, otherEnabled;
    };
    const Case cases[] = {
        { "CrossFade (b)", false, true, 1.0f, 1.0f / 0.3f, true, true },
        { "CrossFade (b, 0.5)", false, true, 1.0f, 2.0f, true, true },
        { "Blend (b)", false, true, 1.0f, 1.0f / 0.3f, true, true },
        { "Blend (b, 0.4)", false, true, 0.4f, 0.4f / 0.3f, true, true },
        { "CrossFadeQueued (b)", true, false, 0, 0, false, true },
        { "CrossFadeQueued (b, 0.5)", true, false, 0, 0, false, true },
        { "CrossFadeQueued (b, 0.5, PlayNow)", true, true, 1.0f, 2.0f, true, true },
        { "PlayQueued (b)", true, false, 0, 0, false, true },
        { "PlayQueued (b, PlayNow)", true, false, 0, 0, true, true },
        { "Play (b)", false, false, 0, 0, true, true },
        { "Play (b, StopAll)", false, false, 0, 0, true, false },
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        const int id = static_cast<int>(CallProbe("AnimationChecks", "Overload", { double(index++) }).at(0));
        Animation* animation = static_cast<Animation*>(Object::FindInstanceInMemory(id));
        ASSERT_NE(nullptr, animation);
        const Animation::States& states = animation->GetStatesInternal();
        ASSERT_EQ(c.clone ? 3u : 2u, states.size());
        const AnimationState& state = c.clone ? *states.back() : *animation->GetState("b");
        EXPECT_EQ(c.clone, state.IsClone());
        EXPECT_EQ(c.fading, state.IsFading());
        if (c.fading)
        {
            EXPECT_FLOAT_EQ(c.target, state.GetFadeTarget());
            EXPECT_FLOAT_EQ(c.speed, state.GetFadeSpeed());
        }
        EXPECT_EQ(c.enabled, state.GetEnabled());
        EXPECT_EQ(c.otherEnabled, animation->GetState("a")->GetEnabled());
    }
    EXPECT_EQ("", TakeTrace());
}

// A layer set by a script is marked on its state and taken up (the states
// sorted by layer, the mark cleared) by the component's next step.
TEST_F(AnimationScriptTest, ALayerSetByAScriptIsTakenUpByTheNextStep)
{
    const int id = static_cast<int>(CallProbe("AnimationChecks", "LayerMark", { 0 }).at(0));
    Animation* animation = static_cast<Animation*>(Object::FindInstanceInMemory(id));
    ASSERT_NE(nullptr, animation);
    AnimationState& b = *animation->GetState("b");
    EXPECT_EQ(2, b.GetLayer());
    EXPECT_NE(0, b.GetDirtyMask() & AnimationState::kLayersDirty);
    animation->UpdateAnimation(0.05);
    EXPECT_EQ(0, b.GetDirtyMask() & AnimationState::kLayersDirty);
    EXPECT_EQ(&b, animation->GetStatesInternal().front()) << "the higher layer first";
    CallProbe("AnimationChecks", "LayerMark", { 1 });
}

// The clone plays after the clip, then finishes and is destroyed: the kept
// object must see no state (an ASan build catches any read of the freed one).
TEST_F(AnimationScriptTest, AQueuedCloneThatFinishedLeavesItsObjectEqualToNull)
{
    const int id = static_cast<int>(CallProbe("AnimationChecks", "QueuedStart", {}).at(0));
    Animation* animation = static_cast<Animation*>(Object::FindInstanceInMemory(id));
    ASSERT_NE(nullptr, animation);
    for (double t = 0.05; t < 1.5; t += 0.05)
        animation->UpdateAnimation(t);
    EXPECT_EQ("QueuedAfter: done", Checks("QueuedAfter"));
}

TEST_F(AnimationScriptTest, AnimationsPlayQueueEnumerateAndRemoveByName)
{
    LogCapture log;
    EXPECT_EQ("Playing: done", Checks("Playing"));
    EXPECT_EQ(3u, log.CountContaining("The animation state swim could not be played because it couldn't be found!"));
}

TEST_F(AnimationScriptTest, StatesAreOneObjectEachAndNullOnceTheirNativeStateIsGone)
{
    EXPECT_EQ("States: done", Checks("States"));
}
} // namespace
