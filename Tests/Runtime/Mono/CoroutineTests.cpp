#include <gtest/gtest.h>
#include <cstring>

#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

namespace
{
const bool gEnvironment = AddMonoTestEnvironment();

// A host behaviour without its own per-frame methods in the trace: they are
// traced, so the scenarios below disable them by starting coroutines on a
// disabled behaviour (coroutines keep running on a disabled behaviour).
class CoroutineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetScriptTime();
        m_Host = LoadTestScript("CoroutineHost", m_GameObject);
        m_Host->SetEnabled(false);
        TakeTrace();
    }
    void TearDown() override
    {
        DestroyTestGameObject(m_GameObject);
        TakeTrace();
    }

    // Drops the handles the scripts keep, collects them and frees their records.
    void ReleaseEveryHandle()
    {
        CallScript(*m_Host, "CollectGarbage");
        CollectGarbageAndRunReleases();
    }

    // Started by the engine: no managed handle holds the record.
    Coroutine* Start(const char* name, MonoObject* argument = nullptr) { return m_Host->StartCoroutineByName(name, argument); }

    GameObject* m_GameObject = nullptr;
    MonoBehaviour* m_Host = nullptr;
};

struct ResumeCase
{
    const char* coroutine;
    float argument;
    int frames;
    const char* trace;
};

TEST_F(CoroutineTest, YieldedValuesDecideWhenTheCoroutineResumes)
{
    const ResumeCase cases[] = {
        // yield null: after Update of the next frame, never in the same frame.
        { "YieldNull", 0, 3, "null:0|#1|null:1|eof|#2|null:2|eof|#3|eof" },
        // WaitForSeconds(0) is a plain next frame; longer waits resume in the
        // first after-Update pass at or past their time.
        { "WaitSeconds", 0.0f, 2, "wait:0|#1|wait:1|eof|#2|eof" },
        { "WaitSeconds", -1.0f, 1, "wait:0|#1|wait:1|eof" },
        { "WaitSeconds", 0.09f, 4, "wait:0|#1|eof|#2|eof|#3|wait:1|eof|#4|eof" },
        { "FixedWait", 0, 2, "fixed:0|#1|fixed:1|eof|#2|eof" },
        // The end-of-frame pass of this very frame.
        { "EndOfFrame", 0, 1, "eof:0|#1|eof|eof:1" },
        { "YieldsString", 0, 2, "string:0|#1|string:1|eof|#2|eof" },
        { "Outer", 0, 3, "outer:0|inner:0|#1|inner:1|outer:1|eof|#2|eof|#3|eof" },
    };
    for (const ResumeCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.coroutine) + " " + std::to_string(c.argument));
        ResetScriptTime();
        MonoObject* argument = strcmp(c.coroutine, "WaitSeconds") == 0 ? BoxFloat(c.argument) : nullptr;
        EXPECT_NE(nullptr, Start(c.coroutine, argument));
        RunFrames(c.frames);
        EXPECT_EQ(c.trace, TakeTrace());
    }
}

TEST_F(CoroutineTest, FixedStepWaitResumesInTheFixedStepPass)
{
    m_Host->SetEnabled(true);
    TakeTrace();
    Start("FixedWait");
    RunFrame();
    EXPECT_EQ("fixed:0|#1|FixedUpdate|fixed:1|Update|LateUpdate|eof", TakeTrace());
}

TEST_F(CoroutineTest, ACoroutineThatEndsInItsFirstStepGivesNoHandleAndNoDelayedCall)
{
    const size_t pending = GetDelayedCallManager().GetPendingCallCount();
    const int live = GetLiveCoroutineCount();
    EXPECT_EQ(nullptr, Start("Finishes"));
    EXPECT_EQ(pending, GetDelayedCallManager().GetPendingCallCount());
    EXPECT_EQ(live, GetLiveCoroutineCount());
    EXPECT_EQ("finishes", TakeTrace());
}

TEST_F(CoroutineTest, StoppedAndFinishedRecordsWithoutHandlesAreFreedAtOnce)
{
    ReleaseEveryHandle();
    const int live = GetLiveCoroutineCount();
    const int handles = GetScriptingGCHandleCount();
    Start("YieldNull");
    Start("WaitSeconds", BoxFloat(10.0f));
    Start("Outer");
    EXPECT_LT(live, GetLiveCoroutineCount());
    // Each running coroutine holds its enumerator.
    EXPECT_LT(handles, GetScriptingGCHandleCount());
    RunFrames(3);
    CallScript(*m_Host, "StopAll");
    // Outer's inner coroutine was started by the script: its handle holds it
    // until the collector finalizes the handle.
    ReleaseEveryHandle();
    EXPECT_EQ(live, GetLiveCoroutineCount());
    EXPECT_EQ(handles, GetScriptingGCHandleCount());
}

TEST_F(CoroutineTest, DestroyingTheHostLetsGoOfItsInstanceAndItsCoroutinesEnumerators)
{
    GameObject* go = nullptr;
    ReleaseEveryHandle();
    const int handles = GetScriptingGCHandleCount();
    MonoBehaviour* host = LoadTestScript("CoroutineHost", go);
    host->SetEnabled(false);
    host->StartCoroutineByName("YieldNull", nullptr);
    host->StartCoroutineByName("WaitSeconds", BoxFloat(10.0f));
    RunFrame();
    EXPECT_EQ(handles + 3, GetScriptingGCHandleCount());
    DestroyTestGameObject(go);
    EXPECT_EQ(handles, GetScriptingGCHandleCount());
}

TEST_F(CoroutineTest, YieldingAFinishedCoroutineContinuesInTheSameStep)
{
    Start("YieldsFinished");
    RunFrames(3);
    EXPECT_EQ("finished:null|#1|eof|#2|before|after|eof|#3|eof", TakeTrace());
}

TEST_F(CoroutineTest, OnlyOneCoroutineMayWaitForAnother)
{
    LogCapture log;
    CallScript(*m_Host, "StartTwoWaiters");
    RunFrames(3);
    EXPECT_EQ("#1|eof|#2|shared:end|first:resumed|eof|#3|eof", TakeTrace());
    std::vector<CapturedLogEntry> entries = log.Entries();
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can wait for another coroutine!",
              entries[0].message);
    EXPECT_EQ(kLogModeLog, entries[0].mode);
    EXPECT_EQ(m_Host->GetInstanceID(), entries[0].instanceID);
}

TEST_F(CoroutineTest, StopCoroutineByNameLeavesCoroutinesStartedFromAnEnumerator)
{
    Start("YieldNull");
    CallScript(*m_Host, "StartForeverByEnumerator");
    TakeTrace();
    CallScript(*m_Host, "StopByName", BoxString("YieldNull"));
    CallScript(*m_Host, "StopByName", BoxString("Forever"));
    RunFrames(2);
    EXPECT_EQ("#1|enum|eof|#2|enum|eof", TakeTrace());
    CallScript(*m_Host, "StopAll");
    RunFrame();
    EXPECT_EQ("#3|eof", TakeTrace());
}

TEST_F(CoroutineTest, StoppingAWaitedForCoroutineEndsItsWaiterToo)
{
    Start("Outer");
    TakeTrace();
    CallScript(*m_Host, "StopByName", BoxString("Inner"));
    RunFrames(2);
    EXPECT_EQ("#1|eof|#2|eof", TakeTrace());
}

TEST_F(CoroutineTest, AnExceptionEndsOnlyThatCoroutine)
{
    Start("Throws");
    Start("YieldNull");
    LogCapture log;
    TakeTrace();
    RunFrames(2);
    EXPECT_EQ("#1|null:1|eof|#2|null:2|eof", TakeTrace());
    EXPECT_EQ(1u, log.CountContaining("InvalidOperationException: in coroutine"));
}

TEST_F(CoroutineTest, StartingOnAnInactiveGameObjectOrWithoutAMethodIsRefused)
{
    struct Case
    {
        const char* name;
        bool active;
        const char* message;
    };
    const Case cases[] = {
        { "YieldNull", false, "Coroutine 'YieldNull' couldn't be started because the the game object 'CoroutineHost' is inactive!" },
        { "NoSuchCoroutine", true, "Coroutine 'NoSuchCoroutine' couldn't be started!" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (!c.active)
            m_GameObject->Deactivate(0);
        LogCapture log;
        EXPECT_EQ(nullptr, Start(c.name));
        std::vector<CapturedLogEntry> entries = log.Entries();
        ASSERT_EQ(1u, entries.size());
        EXPECT_EQ(c.message, entries[0].message);
        EXPECT_EQ(kLogModeError, entries[0].mode);
        EXPECT_EQ("Runtime/Mono/MonoBehaviour", entries[0].file);
        if (!c.active)
            m_GameObject->Activate();
    }
}

TEST_F(CoroutineTest, ANullEnumeratorStartsNothing)
{
    LogCapture log;
    CallScript(*m_Host, "StartNull");
    EXPECT_EQ("nullroutine:null", TakeTrace());
    std::vector<CapturedLogEntry> entries = log.Entries();
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("Coroutine couldn't be started!", entries[0].message);
    EXPECT_EQ(kLogModeLog, entries[0].mode);
    EXPECT_EQ(700, entries[0].line);
}

TEST_F(CoroutineTest, AMethodThatReturnsNothingRunsOnceWithoutACoroutine)
{
    LogCapture log;
    EXPECT_EQ(nullptr, Start("ReturnsNothing"));
    EXPECT_EQ("ran once", TakeTrace());
    EXPECT_EQ(0u, log.Count());
}

TEST_F(CoroutineTest, ASubclassOfWaitForSecondsWaitsItsSeconds)
{
    GameObject* go = nullptr;
    LoadTestScript("SubclassWaiter", go);
    RunFrames(3);
    EXPECT_EQ("#1|sub:0|eof|#2|eof|#3|sub:1|eof", TakeTrace());
    DestroyTestGameObject(go);
}

// A handle dropped while its coroutine runs is finalized on the collector's
// thread, which only queues its record; the main thread lets go of it, and
// the record goes when the coroutine ends.
TEST_F(CoroutineTest, RecordsHeldByCollectedHandlesAreReleasedOnTheMainThread)
{
    ReleaseEveryHandle();
    const int live = GetLiveCoroutineCount();
    CallScript(*m_Host, "StartForeverByEnumerator");
    RunFrames(3);
    CallScript(*m_Host, "CollectGarbage");
    EXPECT_LT(live, GetLiveCoroutineCount());
    RunQueuedFinalizerReleases();
    EXPECT_LT(live, GetLiveCoroutineCount()) << "still running";
    CallScript(*m_Host, "StopAll");
    EXPECT_EQ(live, GetLiveCoroutineCount());
}

// A record does not wait for the collector once its coroutine is over: the
// script's handle (kept in a static field here) then stands for a finished
// coroutine, and a coroutine that yields it goes on in the same step.
TEST_F(CoroutineTest, ARecordGoesWhenItsCoroutineEndsOrStopsWhileTheScriptStillHoldsItsHandle)
{
    ReleaseEveryHandle();
    const int live = GetLiveCoroutineCount();
    LogCapture quiet;
    CallScript(*m_Host, "StartTwoWaiters");
    EXPECT_LT(live, GetLiveCoroutineCount());
    RunFrames(3);
    EXPECT_EQ("#1|eof|#2|shared:end|first:resumed|eof|#3|eof", TakeTrace());
    EXPECT_EQ(live, GetLiveCoroutineCount());
    CallScript(*m_Host, "StartForeverByEnumerator");
    EXPECT_LT(live, GetLiveCoroutineCount());
    CallScript(*m_Host, "StopAll");
    EXPECT_EQ(live, GetLiveCoroutineCount());

    Start("YieldsFinished");
    RunFrames(3);
    EXPECT_EQ("enum|handle:set|finished:null|#4|eof|#5|before|after|eof|#6|eof", TakeTrace());
    EXPECT_EQ(live, GetLiveCoroutineCount());
}
}
