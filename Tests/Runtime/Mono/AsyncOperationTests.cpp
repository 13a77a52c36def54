/*
 * Runs a script coroutine against an engine operation that the test completes by hand. The fixture
 * wraps the operation in a managed handle and passes it to the script, whose steps leave a trace.
 * The trace shows when the coroutine went on, and the retain and live-coroutine counts show what
 * still holds on. The last test covers the refusal of an unknown level.
 */
#include <gtest/gtest.h>

#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

namespace
{
const bool gEnvironment = AddMonoTestEnvironment();

// An operation the test finishes by hand.
class TestOperation : public PreloadManagerOperation
{
public:
    void Perform() override {}
    void Finish()
    {
        // Done is set before the callback because the callback resumes the waiting coroutine at
        // once, and its next step already reads the flag: the trace shows op:1:True.
        SetDone();
        InvokeCompletionCallback();
    }
};

class AsyncOperationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetScriptTime();
        m_Waiter = LoadTestScript("OperationWaiter", m_GameObject);
        // The creator's reference, and the handle's.
        m_Operation = new TestOperation();
        m_Operation->Retain();
        m_Handle = CreateScriptingAsyncOperation(m_Operation);
        // Pinned, so the collector neither frees nor moves the object while m_Handle is kept as a
        // raw pointer.
        m_HandleGC = mono_gchandle_new(m_Handle, true);
    }
    void TearDown() override
    {
        DestroyTestGameObject(m_GameObject);
        TakeTrace();
        // The handle's reference goes with the handle here, not at whatever
        // later collection would run its finalizer, so that the operation is
        // gone when the test ends; nothing else may still hold it.
        EXPECT_EQ(2u, m_Operation->GetRetainCount());
        AsyncOperation* none = nullptr;
        // The field has to be cleared while the GC handle still keeps the object alive; the two
        // releases below then give both references back.
        mono_field_set_value(m_Handle, mono_class_get_field_from_name(mono_object_get_class(m_Handle), "nativePtr"), &none);
        mono_gchandle_free(m_HandleGC);
        m_Operation->Release();
        m_Operation->Release();
    }
    Coroutine* Wait() { return m_Waiter->StartCoroutineByName("WaitFor", m_Handle); }

    GameObject* m_GameObject = nullptr;
    MonoBehaviour* m_Waiter = nullptr;
    TestOperation* m_Operation = nullptr;
    MonoObject* m_Handle = nullptr;
    uint32_t m_HandleGC = 0;
};

TEST_F(AsyncOperationTest, ACoroutineYieldingAnOperationResumesWhenItCompletes)
{
    const int live = GetLiveCoroutineCount();
    ASSERT_NE(nullptr, Wait());
    RunFrames(2);
    EXPECT_EQ("op:0:False|#1|eof|#2|eof", TakeTrace());
    EXPECT_TRUE(m_Operation->HasCompletionCallback());
    // Two references from the fixture plus one held by the waiting coroutine.
    EXPECT_EQ(3u, m_Operation->GetRetainCount());
    m_Operation->Finish();
    EXPECT_EQ("op:1:True", TakeTrace());
    // The finished coroutine let go of the operation.
    EXPECT_EQ(2u, m_Operation->GetRetainCount());
    EXPECT_EQ(live, GetLiveCoroutineCount());
}

TEST_F(AsyncOperationTest, AFinishedOperationResumesInTheNextFrame)
{
    // No completion is left to wait for, so the coroutine goes on in the frame's own pass, between
    // #1 and eof.
    m_Operation->Finish();
    Wait();
    RunFrame();
    EXPECT_EQ("op:0:True|#1|op:1:True|eof", TakeTrace());
}

TEST_F(AsyncOperationTest, AnOperationCanBeYieldedByOneCoroutineOnly)
{
    LogCapture log;
    Wait();
    Wait();
    RunFrame();
    // The second waiter is not attached: it goes on in the next frame with the operation still
    // unfinished, while the first resumes only from Finish.
    EXPECT_EQ("op:0:False|op:0:False|#1|op:1:False|eof", TakeTrace());
    EXPECT_TRUE(log.Contains("This asynchronous operation is already being yielded from another coroutine. An asynchronous "
                             "operation can only be yielded once."));
    m_Operation->Finish();
    EXPECT_EQ("op:1:True", TakeTrace());
}

TEST_F(AsyncOperationTest, StoppingAWaitingCoroutineDetachesItFromTheOperation)
{
    const int live = GetLiveCoroutineCount();
    Wait();
    m_Waiter->StopAllCoroutines();
    EXPECT_FALSE(m_Operation->HasCompletionCallback());
    EXPECT_EQ(2u, m_Operation->GetRetainCount());
    EXPECT_EQ(live, GetLiveCoroutineCount());
    // With the callback gone, finishing resumes nothing, so the trace holds the first step only.
    m_Operation->Finish();
    EXPECT_EQ("op:0:False", TakeTrace());
}

TEST_F(AsyncOperationTest, ALevelThatIsNotInTheBuildIsNotLoaded)
{
    LogCapture log;
    CallScript(*m_Waiter, "LoadMissingLevel");
    EXPECT_EQ("load:null|known:False,loading:False", TakeTrace());
    EXPECT_TRUE(log.Contains("Level 'Nowhere' (-1) couldn't be loaded because it has not been added to the build settings.\n"
                             "To add a level to the build settings use the menu File->Build Settings..."));
}
}
