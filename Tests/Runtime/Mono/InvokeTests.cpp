/*
 * Checks when scheduled script invokes run, which repeat rates are accepted and how pending
 * invokes are queried and cancelled. The tests drive one Invoker script by method name and compare
 * its trace, where a frame shows as its number, whatever was invoked in it, and eof. Schedule
 * queues the invoke before it runs the frames, so the first frame can already run it.
 */
#include <gtest/gtest.h>

#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

namespace
{
const bool gEnvironment = AddMonoTestEnvironment();

class InvokeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetScriptTime();
        m_Invoker = LoadTestScript("Invoker", m_GameObject);
        // Drops whatever loading the script traced, so that a test's first trace holds only its
        // own entries.
        TakeTrace();
    }
    void TearDown() override { DestroyTestGameObject(m_GameObject); }

    std::string Schedule(const char* what, int frames)
    {
        CallScript(*m_Invoker, "Schedule", BoxString(what));
        RunFrames(frames);
        return TakeTrace();
    }

    GameObject* m_GameObject = nullptr;
    MonoBehaviour* m_Invoker = nullptr;
};

TEST_F(InvokeTest, InvokesRunAtTheirTimeInTheFrameUpdatePasses)
{
    struct Case
    {
        const char* what;
        int frames;
        const char* trace;
    };
    // A zero rate runs once, as the equal traces of once and rate0 show. For repeat, 0.05 s is 1.6
    // frames, so ticks come one or two frames apart: in frames 1, 2, 4 and 6.
    const Case cases[] = {
        // Time 0 is due at once and runs in the next fixed-step or after-Update pass.
        { "once", 2, "#1|Hit|eof|#2|eof" },
        { "later", 5, "#1|eof|#2|eof|#3|eof|#4|Hit|eof|#5|eof" },
        { "rate0", 2, "#1|Hit|eof|#2|eof" },
        // Every 0.05 s of game time on 1/32 s frames.
        { "repeat", 6, "#1|Tick|eof|#2|Tick|eof|#3|eof|#4|Tick|eof|#5|eof|#6|Tick|eof" },
        { "missing", 1, "#1|eof" },
        { "parameter", 1, "#1|eof" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ResetScriptTime();
        LogCapture log;
        EXPECT_EQ(c.trace, Schedule(c.what, c.frames));
        EXPECT_EQ(0u, log.Count());
        // The cases share one script; a repeat left pending could still tick in the next case's
        // frame.
        CallScript(*m_Invoker, "CancelAll");
    }
}

TEST_F(InvokeTest, RepeatRateMustBeZeroOrAboveTheSmallestStep)
{
    const std::string raised = "raised:Invoke repeat rate has to be larger than 0.00001F)";
    struct Case
    {
        float rate;
        std::string trace;
    };
    // The limit itself is refused: 0.00001 raises and 0.00002 passes. Zero is let through as the
    // rate that does not repeat.
    const Case cases[] = {
        { 0.000001f, raised },
        { 0.000005f, raised },
        { -1.0f, raised },
        { 0.00001f, raised },
        { 0.00002f, "accepted" },
        { 0.0f, "accepted" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rate);
        CallScript(*m_Invoker, "TryRate", BoxFloat(c.rate));
        EXPECT_EQ(c.trace, TakeTrace());
        CallScript(*m_Invoker, "CancelAll");
    }
}

TEST_F(InvokeTest, IsInvokingAndCancelInvokeMatchTheNameExactly)
{
    CallScript(*m_Invoker, "Schedule", BoxString("later"));
    CallScript(*m_Invoker, "Query");
    EXPECT_EQ("IsInvoking(Hit):True|IsInvoking(hit):False|IsInvoking():True", TakeTrace());
    // Differs only in case, so the pending Hit has to survive it.
    CallScript(*m_Invoker, "CancelName", BoxString("hit"));
    CallScript(*m_Invoker, "Query");
    EXPECT_EQ("IsInvoking(Hit):True|IsInvoking(hit):False|IsInvoking():True", TakeTrace());
    CallScript(*m_Invoker, "CancelName", BoxString("Hit"));
    CallScript(*m_Invoker, "Query");
    EXPECT_EQ("IsInvoking(Hit):False|IsInvoking(hit):False|IsInvoking():False", TakeTrace());

    CallScript(*m_Invoker, "Schedule", BoxString("repeat"));
    CallScript(*m_Invoker, "CancelAll");
    CallScript(*m_Invoker, "Query");
    // A frame is run as well, to show that no Tick comes after the cancel.
    RunFrame();
    EXPECT_EQ("IsInvoking(Hit):False|IsInvoking(hit):False|IsInvoking():False|#1|eof", TakeTrace());
}

TEST_F(InvokeTest, InvokesOfADisabledBehaviourStillRun)
{
    m_Invoker->SetEnabled(false);
    EXPECT_EQ("#1|Hit|eof", Schedule("once", 1));
}
}
