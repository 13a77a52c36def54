/*
 * Loads or adds small test scripts, runs engine frames and compares the order of the scripts'
 * method calls with an expected string. Calls are joined with "|", and each frame begins with "#n"
 * and ends with "eof". TakeTrace returns that text and empties it, so each comparison covers what
 * happened since the previous one. What stands before "#1" ran while loading, adding or switching
 * the behaviour, not within a frame. ResetScriptTime sets the numbering back, so a test's first
 * frame is "#1".
 */
#include <gtest/gtest.h>

#include "Runtime/GameCode/CallDelayed.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Initialised at namespace scope, so the call is made before gtest starts the first test.
const bool gEnvironment = AddMonoTestEnvironment();

class LifeCycleTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetScriptTime(); }
    void TearDown() override
    {
        // Some tests leave this pointer null and others have already destroyed the object through
        // it, so the helper must cope with both.
        DestroyTestGameObject(m_GameObject);
        // Destruction itself can write calls such as "OnDisable|OnDestroy", so the trace is
        // emptied after it, or they would open the next test's trace.
        TakeTrace();
    }
    GameObject* m_GameObject = nullptr;
};

// One script, the frames to run it for, and the whole trace from loading to the last "eof",
// without what its destruction adds.
struct LifeCycleCase
{
    const char* script;
    int frames;
    const char* trace;
};

// Behaviours loaded with their level: the delayed-call pass before the fixed
// steps runs the first Awake (-1000) and Start (-10) calls.
TEST_F(LifeCycleTest, LoadedBehavioursCallTheirMethodsInFrameOrder)
{
    // Where Awake stands differs by script: LifeCycle has it before "#1", during loading,
    // AwakeAndUpdate after it, in the first frame. CoroutineStart shows a Start that is resumed:
    // its first part runs before Update in frame 1, the rest after Update in frame 2.
    const LifeCycleCase cases[] = {
        { "LifeCycle", 2, "Awake|OnEnable|#1|Start|FixedUpdate|Update|LateUpdate|eof|#2|FixedUpdate|Update|LateUpdate|eof" },
        { "AwakeAndUpdate", 2, "#1|Awake|Start|Update|eof|#2|Update|eof" },
        { "DisablesInAwake", 2, "Awake|OnDisable|#1|eof|#2|eof" },
        { "MainAndStart", 1, "#1|Main|Start|eof" },
        { "CoroutineStart", 3, "#1|Start0|Update|eof|#2|Update|Start1|eof|#3|Update|eof" },
        { "DerivedUpdater", 1, "#1|Derived.Update|eof" },
    };
    for (const LifeCycleCase& c : cases)
    {
        SCOPED_TRACE(c.script);
        // SetUp runs once for the whole table, so each row needs its own reset to begin at "#1"
        // again.
        ResetScriptTime();
        GameObject* go = nullptr;
        LoadTestScript(c.script, go);
        RunFrames(c.frames);
        EXPECT_EQ(c.trace, TakeTrace());
        DestroyTestGameObject(go);
        // Drops what the destruction wrote, which would otherwise stand in front of the next row's
        // trace.
        TakeTrace();
    }
}

TEST_F(LifeCycleTest, AddedToAnActiveGameObjectAwakesAtOnceAndStartsBeforeItsFirstUpdate)
{
    m_GameObject = NewActiveGameObject("Runtime");
    AddTestScript(*m_GameObject, "AwakeAndUpdate");
    // Read before a frame has run: the Awake belongs to adding the script, unlike the loaded
    // AwakeAndUpdate above, which gets it inside frame 1.
    EXPECT_EQ("Awake", TakeTrace());
    RunFrame();
    EXPECT_EQ("#1|Start|Update|eof", TakeTrace());
}

TEST_F(LifeCycleTest, DisableAndEnableCallOnDisableAndOnEnableAndDestroyEndsWithOnDestroy)
{
    MonoBehaviour* behaviour = LoadTestScript("LifeCycle", m_GameObject);
    RunFrame();
    TakeTrace();
    behaviour->SetEnabled(false);
    RunFrame();
    behaviour->SetEnabled(true);
    RunFrame();
    // Both switches call their method at once, outside the frames: OnDisable comes before "#2" and
    // OnEnable before "#3". Start isn't called a second time.
    EXPECT_EQ("OnDisable|#2|eof|OnEnable|#3|FixedUpdate|Update|LateUpdate|eof", TakeTrace());
    DestroyTestGameObject(m_GameObject);
    EXPECT_EQ("OnDisable|OnDestroy", TakeTrace());
}

TEST_F(LifeCycleTest, DisabledBeforeTheFirstPassStartsOnlyOnceEnabledAgain)
{
    MonoBehaviour* behaviour = LoadTestScript("LifeCycle", m_GameObject);
    behaviour->SetEnabled(false);
    RunFrames(2);
    // Awake and OnEnable had already run during loading, so disabling is answered with OnDisable.
    // Start stays pending through both frames and comes in frame 3, ahead of FixedUpdate.
    EXPECT_EQ("Awake|OnEnable|OnDisable|#1|eof|#2|eof", TakeTrace());
    behaviour->SetEnabled(true);
    RunFrame();
    EXPECT_EQ("OnEnable|#3|Start|FixedUpdate|Update|LateUpdate|eof", TakeTrace());
}

TEST_F(LifeCycleTest, BehaviourWhoseAwakeNeverRanGetsNoOnDisable)
{
    m_GameObject = NewGameObject("Inactive");
    MonoBehaviour* behaviour = Object::Produce<MonoBehaviour>();
    behaviour->SetScript(PPtr<MonoScript>(GetTestScript("LifeCycle")));
    m_GameObject->AddComponentInternal(behaviour);
    RunFrame();
    // Destroyed before the trace is read, so that an OnDisable or OnDestroy caused by the
    // destruction would show up in it.
    DestroyTestGameObject(m_GameObject);
    EXPECT_EQ("#1|eof", TakeTrace());
}

TEST_F(LifeCycleTest, ABehaviourDisablingItselfInUpdateLeavesTheListsAtOnce)
{
    LoadTestScript("SelfDisabler", m_GameObject);
    RunFrames(2);
    // OnDisable follows Update within frame 1, and frame 2 has no Update left.
    EXPECT_EQ("OnEnable|#1|Update|OnDisable|eof|#2|eof", TakeTrace());
}

TEST_F(LifeCycleTest, ExceptionsAreLoggedWithTheScriptsFileAndLineAndTheEngineGoesOn)
{
    GameObject* second = nullptr;
    MonoBehaviour* thrower = LoadTestScript("Thrower", m_GameObject);
    LoadTestScript("Counter", second);
    {
        LogCapture log;
        RunFrames(2);
        std::vector<CapturedLogEntry> entries = log.Entries();
        // One entry for each of the two frames: the exception doesn't stop the script from being
        // updated again.
        ASSERT_EQ(2u, entries.size());
        for (const CapturedLogEntry& entry : entries)
        {
            EXPECT_EQ("InvalidOperationException: boom", entry.message);
            EXPECT_EQ(kLogModeException, entry.mode);
            EXPECT_EQ(kLogTypeException, entry.type);
            EXPECT_EQ(TestScriptSourcePath("LifeCycleScripts.cs"), entry.file);
            // The 65 is a position in LifeCycleScripts.cs. Adding or removing lines above it there
            // means changing it here and in the stack trace below.
            EXPECT_EQ(65, entry.line);
            EXPECT_EQ(thrower->GetInstanceID(), entry.instanceID);
            EXPECT_EQ("Thrower.Update () (at " + TestScriptSourcePath("LifeCycleScripts.cs") + ":65)\n", entry.stackTrace);
        }
    }
    EXPECT_EQ("#1|Thrower.Update|Counter.Update|eof|#2|Thrower.Update|Counter.Update|eof", TakeTrace());
    // The fixture only destroys m_GameObject, so the second object has to go here.
    DestroyTestGameObject(second);
}

TEST_F(LifeCycleTest, UnusableScriptsAreReportedWhenBoundAndKeepNoInstance)
{
    struct Case
    {
        const char* script;
        std::string warning;
    };
    const Case cases[] = {
        { "AbstractScript", "The class in script file named 'AbstractScript' is abstract. Change script to be not abstract!" },
        { "PlainClass", "The class defined in the script is not derived from MonoBehaviour or ScriptableObject!" },
    };
    m_GameObject = NewActiveGameObject("Unusable");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.script);
        MonoBehaviour* behaviour = Object::Produce<MonoBehaviour>();
        // Made after the behaviour and anew for each row, so the single entry expected can only
        // come from binding the script.
        LogCapture log;
        behaviour->SetScript(PPtr<MonoScript>(GetTestScript(c.script)));
        std::vector<CapturedLogEntry> entries = log.Entries();
        ASSERT_EQ(1u, entries.size());
        EXPECT_EQ(c.warning, entries[0].message);
        EXPECT_EQ(kLogModeWarning, entries[0].mode);
        EXPECT_EQ(behaviour->GetInstanceID(), entries[0].instanceID);
        EXPECT_EQ(nullptr, behaviour->GetInstance());
        // The behaviour was never added to a game object, so no other object's destruction would
        // take it along.
        DestroySingleObject(behaviour);
    }

    MonoBehaviour* missing = Object::Produce<MonoBehaviour>();
    LogCapture log;
    missing->SetScript(PPtr<MonoScript>());
    EXPECT_TRUE(log.Contains("The referenced script on this Behaviour is missing!"));
    DestroySingleObject(missing);
}

TEST_F(LifeCycleTest, DeactivationStopsCoroutinesButDisablingDoesNot)
{
    MonoBehaviour* behaviour = LoadTestScript("CoroutineHost", m_GameObject);
    CallScript(*behaviour, "StartForeverByEnumerator");
    behaviour->SetEnabled(false);
    RunFrame();
    // The second "enum" comes in frame 1, after the behaviour was disabled, so the coroutine was
    // still resumed.
    EXPECT_EQ("enum|handle:set|#1|enum|eof", TakeTrace());
    m_GameObject->Deactivate(0);
    RunFrame();
    EXPECT_EQ("#2|eof", TakeTrace());
    // Nothing remains queued either: the coroutine was ended by the deactivation, not merely held
    // back.
    EXPECT_EQ(0u, GetDelayedCallManager().GetPendingCallCount());
}
}
