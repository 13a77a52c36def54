/*
 * Tests a DelayedCallManager that the fixture produces for itself, beside the one the environment
 * keeps in the manager context. Schedule hands a CallData to the manager as raw user data; when
 * the call runs, RecordCall logs its name and then fires its optional action, and the cleanup
 * function counts the end of the call. Pass runs one Update with a mode mask and returns the names
 * logged by it, so that most expectations compare lists of names. Game time stands still between
 * calls of NextFrame, so several passes can share one frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/GameCode/CallDelayed.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

namespace
{
typedef std::vector<std::string> Calls;

// Callbacks and cleanups are plain functions without access to the fixture, so they share this one
// log; SetUp and Pass empty it.
Calls& CallLog()
{
    static Calls calls;
    return calls;
}

// The user data of every test call.
struct CallData
{
    std::string name;
    int cleanups = 0;
    // Runs inside the callback, which lets a test schedule or cancel calls in the middle of a
    // pass.
    std::function<void()> action;
};

// The name is logged before the action runs, so anything the action logs comes after it.
void RecordCall(Object*, void* userData)
{
    CallData& data = *static_cast<CallData*>(userData);
    CallLog().push_back(data.name);
    if (data.action)
        data.action();
}

// Does the same as RecordCall under a different address, which gives the cancel tests two
// callbacks to tell apart.
void OtherCall(Object* object, void* userData)
{
    RecordCall(object, userData);
}

void CountCleanup(void* userData)
{
    ++static_cast<CallData*>(userData)->cleanups;
}

// Writes to the same log as the calls, so a test can check the order of cleanups and not just
// their number.
void LogCleanup(void* userData)
{
    CountCleanup(userData);
    CallLog().push_back("cleanup " + static_cast<CallData*>(userData)->name);
}

// The two arguments have different types: the first is the CallData of a pending call, the second
// the std::string given to the cancel or the query. Swapping them would cast to the wrong type.
bool SameName(void* callUserData, void* cancelUserData)
{
    return static_cast<CallData*>(callUserData)->name == *static_cast<std::string*>(cancelUserData);
}

const int kFixed = DelayedCallManager::kRunFixedFrameRate;
const int kUpdate = DelayedCallManager::kRunDynamicFrameRate;
const int kStartup = DelayedCallManager::kRunStartupFrame;
const int kNextFrame = DelayedCallManager::kWaitForNextFrame;
const int kLoad = DelayedCallManager::kAfterLoadingCompleted;
const int kEndOfFrame = DelayedCallManager::kEndOfFrame;

class DelayedCallTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetVirtualTime();
        CallLog().clear();
        // Not placed in the context: GetDelayedCallManager() goes on returning the environment's
        // manager, and Pass runs only what was scheduled here.
        m_Manager = Object::Produce<DelayedCallManager>();
        m_Owner = NewGameObject("Owner");
        // Kept so that TearDown can ask whether the owner still exists without touching a pointer
        // that may be stale.
        m_OwnerID = m_Owner->GetInstanceID();
    }

    void TearDown() override
    {
        // The manager goes first. The user data it points to is in m_Data, a member that lives
        // until after TearDown.
        DestroySingleObject(m_Manager);
        if (Object::FindInstanceInMemory(m_OwnerID) != nullptr)
            DestroyGameObjectAndComponents(m_Owner);
        // Some tests raise this limit on the shared time manager, which outlives the fixture.
        GetTimeManager().SetMaximumDeltaTime(1.0f / 3.0f);
    }

    // Each CallData has its own heap block, so its address and the returned reference stay valid
    // while m_Data grows, even when a running action schedules more calls.
    CallData& Data(const std::string& name)
    {
        m_Data.emplace_back(new CallData());
        m_Data.back()->name = name;
        return *m_Data.back();
    }

    // A null owner stands for m_Owner. The call is cleaned up by CountCleanup, so data.cleanups
    // tells whether and how often it ended.
    CallData& Schedule(const std::string& name, float delay, int mode, float rate = 0.0f, Object* owner = nullptr)
    {
        CallData& data = Data(name);
        m_Manager->CallDelayed(&RecordCall, owner ? owner : m_Owner, delay, &data, rate, &CountCleanup, mode);
        return data;
    }

    // The first clear drops names logged between passes, the second leaves an empty log for the
    // test; the result is copied out in between.
    Calls Pass(int mask)
    {
        CallLog().clear();
        m_Manager->Update(mask);
        Calls calls = CallLog();
        CallLog().clear();
        return calls;
    }

    // The step has to stay below the maximum delta time, 1/3 s after a reset; tests with longer
    // frames raise the limit first.
    void NextFrame(double seconds = 0.02) { AdvanceGameTimeTo(GetTimeManager().GetCurTime() + seconds); }

    DelayedCallManager* m_Manager = nullptr;
    GameObject* m_Owner = nullptr;
    int m_OwnerID = 0;
    std::vector<std::unique_ptr<CallData> > m_Data;
};

TEST_F(DelayedCallTest, APassRunsOnlyCallsWhoseModeSharesABitWithItsMask)
{
    struct Case
    {
        int mode;
        int mask;
        bool runs;
    };
    const Case cases[] = {
        { kFixed, kFixed, true },
        { kFixed, kUpdate, false },
        { kUpdate, kUpdate, true },
        { kStartup, kStartup, true },
        { kStartup, kUpdate, false },
        { kFixed | kUpdate | kStartup, kFixed, true },   // first Awake and Start
        { kFixed | kUpdate | kStartup, kStartup, true },
        { kFixed | kUpdate, kStartup, false },           // Destroy and Invoke
        { kUpdate | kStartup, kUpdate, true },           // play on awake
        { kEndOfFrame, kEndOfFrame, true },
        { kEndOfFrame, kFixed | kUpdate | kStartup, false },
        { kLoad, kLoad, true },
        { kLoad, kUpdate, false },
    };
    for (const Case& c : cases)
    {
        // A delay of 0 is due at once, so the mask alone decides whether the call runs.
        CallData& data = Schedule("call", 0.0f, c.mode);
        EXPECT_EQ(c.runs, Pass(c.mask).size() == 1) << "mode " << c.mode << " mask " << c.mask;
        EXPECT_EQ(c.runs ? 0u : 1u, m_Manager->GetPendingCallCount());
        // Ends the calls that the mask left pending. For one that ran, the cancel finds nothing
        // and the count stays at 1. For example, kFixed | kUpdate shares no bit with kStartup:
        // nothing runs, one call is pending, and this cancel cleans it up.
        m_Manager->CancelAllCallDelayed(m_Owner);
        EXPECT_EQ(1, data.cleanups);
    }
}

TEST_F(DelayedCallTest, ACallScheduledDuringAPassWaitsForTheNextMatchingPass)
{
    // Scheduled inside an Update callback, it runs in the pass after Update;
    // scheduled inside that pass, it runs after LateUpdate of the same frame.
    CallData& first = Schedule("first", 0.0f, kUpdate);
    first.action = [this]() { Schedule("second", 0.0f, kUpdate); };
    EXPECT_EQ(Calls{ "first" }, Pass(kUpdate));
    EXPECT_EQ(Calls{ "second" }, Pass(kUpdate));
    EXPECT_EQ(Calls{}, Pass(kUpdate));
}

TEST_F(DelayedCallTest, TheNextFrameBitHoldsACallToALaterFrame)
{
    Schedule("coroutine", 0.0f, kUpdate | kNextFrame);
    // Both passes fall in the frame in which the call was scheduled, so it is held although it is
    // due and its mode matches.
    EXPECT_EQ(Calls{}, Pass(kUpdate));
    EXPECT_EQ(Calls{}, Pass(kUpdate));
    NextFrame();
    EXPECT_EQ(Calls{ "coroutine" }, Pass(kUpdate));
}

TEST_F(DelayedCallTest, ARepeatingNextFrameCallRunsOncePerFrame)
{
    // A negative rate repeats the call too. The second pass of the same frame finds it held by the
    // next-frame bit.
    Schedule("poller", 0.0f, kUpdate | kNextFrame, -1.0f);
    NextFrame();
    EXPECT_EQ(Calls{ "poller" }, Pass(kUpdate));
    EXPECT_EQ(Calls{}, Pass(kUpdate));
    NextFrame();
    EXPECT_EQ(Calls{ "poller" }, Pass(kUpdate));
}

TEST_F(DelayedCallTest, DueTimesOrderTheCallsAndEqualOnesKeepSchedulingOrder)
{
    Schedule("late", 0.25f, kUpdate);
    Schedule("small delay", 0.001f, kUpdate);
    Schedule("at once A", 0.0f, kUpdate);   // counts as -1
    Schedule("at once B", 0.0f, kUpdate);
    Schedule("start", -10.0f, kUpdate);
    Schedule("awake", -1000.0f, kUpdate);
    Schedule("at once C", -1.0f, kUpdate);
    EXPECT_EQ((Calls{ "awake", "start", "at once A", "at once B", "at once C" }), Pass(kUpdate));
    // 0.01 s later the delay of 0.001 s has passed but that of 0.25 s has not; the step of 0.3 s
    // after it makes "late" due as well.
    NextFrame(0.01);
    EXPECT_EQ(Calls{ "small delay" }, Pass(kUpdate));
    NextFrame(0.3);
    EXPECT_EQ(Calls{ "late" }, Pass(kUpdate));
}

TEST_F(DelayedCallTest, ARepeatingCallRunsAgainInAPassWhileItsCopyLandsAfterTheCursor)
{
    // A frame of about 2 s with a rate of 0.5 s: the copy of each run lands
    // after the cursor only while records of other passes lie between.
    struct Case
    {
        bool interleaved;
        int runsInThePass;
    };
    const Case cases[] = { { true, 4 }, { false, 1 } };
    for (const Case& c : cases)
    {
        ResetVirtualTime();
        // Has to follow the reset, which puts the limit back to 1/3 s and would cut the long frame
        // short.
        GetTimeManager().SetMaximumDeltaTime(10.0f);
        // Scheduled at 0.02 s, it is due at 0.52 and then at 1.02, 1.52 and 2.02, four runs up to
        // the frame at 2.10; the next, at 2.52, is too late. The other records, at 0.62, 1.12 and
        // 1.62, each lie between two of these runs. Without them the cursor has reached the end of
        // the list after the first run, and the copy is left for the next pass.
        CallData& invoke = Schedule("invoke", 0.5f, kFixed | kUpdate, 0.5f);
        if (c.interleaved)
            for (float delay : { 0.6f, 1.1f, 1.6f })
                Schedule("end of frame", delay, kEndOfFrame);
        NextFrame(2.08);
        EXPECT_EQ(Calls(c.runsInThePass, "invoke"), Pass(kUpdate)) << c.interleaved;
        // The rest is caught up one run per pass.
        const int remaining = 4 - c.runsInThePass;
        for (int i = 0; i < remaining; ++i)
            EXPECT_EQ(Calls{ "invoke" }, Pass(kUpdate));
        EXPECT_EQ(Calls{}, Pass(kUpdate));
        m_Manager->ClearAll();
        // The cleanup belongs to the call as a whole: four runs and a clear still make one.
        EXPECT_EQ(1, invoke.cleanups);
    }
}

TEST_F(DelayedCallTest, ACallbackCanCancelTheNextPendingCallAndItsOwnRepetition)
{
    CallData& first = Schedule("first", 0.0f, kUpdate);
    CallData& second = Schedule("second", 0.0f, kUpdate);
    std::string secondName = "second";
    first.action = [&]() { m_Manager->CancelCallDelayed(m_Owner, &RecordCall, &SameName, &secondName); };
    EXPECT_EQ(Calls{ "first" }, Pass(kUpdate));
    EXPECT_EQ(1, second.cleanups);

    CallData& repeating = Schedule("repeating", 0.0f, kUpdate, 0.01f);
    // Without a match function the cancel takes each RecordCall call of the owner, including the
    // repetition of the one now running.
    repeating.action = [&]() { m_Manager->CancelCallDelayed(m_Owner, &RecordCall, nullptr, nullptr); };
    NextFrame();
    EXPECT_EQ(Calls{ "repeating" }, Pass(kUpdate));
    // A step of 0.02 s exceeds the rate of 0.01 s, so a repetition that survived the cancel would
    // show up in this pass.
    NextFrame();
    EXPECT_EQ(Calls{}, Pass(kUpdate));
    EXPECT_EQ(0u, m_Manager->GetPendingCallCount());
    EXPECT_EQ(1, repeating.cleanups);
}

TEST_F(DelayedCallTest, ACallbackMayScheduleAndCancelAroundTheCursor)
{
    // The callback cancels the call at the cursor and schedules a due call:
    // the pass goes on with the one after and leaves the new one for later.
    CallData& a = Schedule("a", 0.0f, kUpdate);
    CallData& b = Schedule("b", 0.0f, kUpdate);
    Schedule("c", 0.0f, kUpdate);
    std::string bName = "b";
    a.action = [&]() {
        m_Manager->CancelCallDelayed(m_Owner, &RecordCall, &SameName, &bName);
        // Due 5 s in the past, it sorts ahead of "a" and thus behind the cursor, which is why this
        // pass never meets it.
        Schedule("d", -5.0f, kUpdate);
    };
    EXPECT_EQ((Calls{ "a", "c" }), Pass(kUpdate));
    EXPECT_EQ(1, b.cleanups);
    EXPECT_EQ(Calls{ "d" }, Pass(kUpdate));
}

TEST_F(DelayedCallTest, CleanupRunsExactlyOnceWhateverEndsTheCall)
{
    enum Ending { kRan, kCancelled, kDropped, kCleared, kRepeatingCleared };
    for (Ending ending : { kRan, kCancelled, kDropped, kCleared, kRepeatingCleared })
    {
        GameObject* owner = NewGameObject("Temporary");
        // Read while the owner is alive, since the kDropped case destroys it; the check at the end
        // of the loop uses the ID to avoid a second destroy.
        const int ownerID = owner->GetInstanceID();
        CallData& data = Schedule("call", 0.0f, kUpdate, ending == kRepeatingCleared ? 0.5f : 0.0f, owner);
        switch (ending)
        {
        case kRan:
            EXPECT_EQ(Calls{ "call" }, Pass(kUpdate));
            break;
        case kCancelled:
            m_Manager->CancelCallDelayed(owner, &RecordCall, nullptr, nullptr);
            break;
        case kDropped:
            // Destroying the owner does not touch the manager's record. The next pass that finds
            // the call due drops it without running it, and that is when the cleanup comes.
            DestroyGameObjectAndComponents(owner);
            EXPECT_EQ(0, data.cleanups) << "not before the call is due";
            EXPECT_EQ(Calls{}, Pass(kUpdate));
            break;
        case kCleared:
            break;
        // A run does not end a repeating call, so its cleanup waits for the ClearAll below.
        case kRepeatingCleared:
            EXPECT_EQ(Calls{ "call" }, Pass(kUpdate));
            break;
        }
        Pass(kFixed | kUpdate | kStartup | kEndOfFrame);
        m_Manager->ClearAll();
        EXPECT_EQ(1, data.cleanups) << ending;
        if (Object::FindInstanceInMemory(ownerID) != nullptr)
            DestroyGameObjectAndComponents(owner);
    }
}

// A host without the player's managers (a benchmark's, a tool's) may still
// ask for a call: without a time manager to give it a due time, or without
// a manager to keep it, it is refused with a line and never runs.
TEST_F(DelayedCallTest, ACallWithoutATimeManagerOrAManagerToKeepItIsRefusedAndCleanedUp)
{
    struct Case
    {
        int missing;
        const char* line;
    };
    const Case cases[] = { { ManagerContext::kTimeManager, "A delayed call is refused: there is no time manager" },
                           { ManagerContext::kDelayedCallManager,
                             "A delayed call is refused: there is no delayed call manager" } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        Object* kept = GetManagerPtrFromContext(c.missing);
        SetManagerInContext(c.missing, nullptr);
        LogCapture log;
        CallData& data = Data("refused");
        // The fixture's manager is outside the context and would accept the call if only the
        // context's manager were missing. It is asked only in the time manager case, hence two
        // refusals there and one in the other.
        if (c.missing == ManagerContext::kTimeManager)
            m_Manager->CallDelayed(&RecordCall, m_Owner, 0.0f, &data, 0.0f, &CountCleanup, kUpdate);
        ScheduleDelayedCall(&RecordCall, m_Owner, 0.0f, &data, 0.0f, &CountCleanup, kUpdate);
        // Put back before the checks, because they and the following pass use the managers of the
        // context.
        SetManagerInContext(c.missing, kept);
        EXPECT_EQ(c.missing == ManagerContext::kTimeManager ? 2u : 1u, log.CountContaining(c.line));
        EXPECT_EQ(c.missing == ManagerContext::kTimeManager ? 2 : 1, data.cleanups);
        EXPECT_EQ(0u, m_Manager->GetPendingCallCount());
        EXPECT_EQ(0u, GetDelayedCallManager().GetPendingCallCount());
        EXPECT_EQ(Calls{}, Pass(kUpdate));
    }
    // With both, the context's manager keeps it.
    CallData& data = Data("kept");
    ScheduleDelayedCall(&RecordCall, m_Owner, 0.0f, &data, 0.0f, &CountCleanup, kUpdate);
    EXPECT_EQ(1u, GetDelayedCallManager().GetPendingCallCount());
    // This manager outlives the test while the CallData does not, so no call may stay behind in
    // it.
    GetDelayedCallManager().ClearAll();
    EXPECT_EQ(1, data.cleanups);
}

TEST_F(DelayedCallTest, CancelOperationsMatchObjectCallbackAndUserData)
{
    GameObject* other = NewGameObject("Other");
    CallData& a = Schedule("a", 1.0f, kUpdate);
    CallData& b = Schedule("b", 1.0f, kUpdate);
    // Same name and callback as the first call, so only the object tells them apart.
    CallData& elsewhere = Schedule("a", 1.0f, kUpdate, 0.0f, other);
    CallData& either = Data("either");
    m_Manager->CallDelayed(&OtherCall, m_Owner, 1.0f, &either, 0.0f, &CountCleanup, kUpdate);

    std::string aName = "a";
    std::string missing = "z";
    EXPECT_TRUE(m_Manager->HasDelayedCall(m_Owner, &RecordCall, &SameName, &aName));
    EXPECT_FALSE(m_Manager->HasDelayedCall(m_Owner, &RecordCall, &SameName, &missing));
    // A null match function accepts any user data: object and callback decide alone.
    EXPECT_TRUE(m_Manager->HasDelayedCall(m_Owner, &OtherCall, nullptr, nullptr));

    m_Manager->CancelCallDelayed(m_Owner, &RecordCall, &SameName, &aName);
    EXPECT_EQ(1, a.cleanups);
    EXPECT_EQ(0, b.cleanups);
    EXPECT_EQ(0, elsewhere.cleanups);
    EXPECT_TRUE(m_Manager->HasDelayedCall(other, &RecordCall, &SameName, &aName));

    // Takes calls with either callback: "either" through OtherCall and "b" through RecordCall. The
    // call of the other object stays.
    m_Manager->CancelCallDelayedEither(m_Owner, &OtherCall, &RecordCall);
    EXPECT_EQ(1, b.cleanups);
    EXPECT_EQ(1, either.cleanups);

    m_Manager->CancelAllCallDelayed(other);
    EXPECT_EQ(1, elsewhere.cleanups);
    EXPECT_EQ(0u, m_Manager->GetPendingCallCount());
    DestroyGameObjectAndComponents(other);
}

// A cancel finds the object's own calls: it must still take them in the
// order of their due times, equal ones in scheduling order, whatever order
// they were scheduled in, and keep finding them after repetitions, other
// objects' calls and a clear.
TEST_F(DelayedCallTest, ACancelsCleanupsRunInDueTimeOrder)
{
    GameObject* other = NewGameObject("Other");
    const float notANumber = std::numeric_limits<float>::quiet_NaN();
    struct Step
    {
        const char* name;
        float delay;
        Object* owner;
        float rate;
    };
    // In the first round, scheduled at 0.02 s, "first" is due at 1.02, the ties at 2.02 and "late"
    // at 3.02. "repeating" is due at 0.03, runs in the frame at 0.04 and is then due at 1.03, just
    // behind "first". The delay that is not a number sorts last.
    const Step steps[] = {
        { "late", 3.0f, m_Owner, 0.0f }, { "never", notANumber, m_Owner, 0.0f }, { "tie a", 2.0f, m_Owner, 0.0f },
        { "elsewhere", 1.5f, other, 0.0f }, { "repeating", 0.01f, m_Owner, 1.0f }, { "tie b", 2.0f, m_Owner, 0.0f },
        { "first", 1.0f, m_Owner, 0.0f },
    };
    for (int round = 0; round < 2; ++round)
    {
        for (const Step& step : steps)
            m_Manager->CallDelayed(&RecordCall, step.owner, step.delay, &Data(step.name), step.rate, &LogCleanup, kUpdate);
        // The repeating call runs and is scheduled again, due after the first.
        NextFrame();
        EXPECT_EQ(Calls{ "repeating" }, Pass(kUpdate));

        CallLog().clear();
        m_Manager->CancelAllCallDelayed(m_Owner);
        EXPECT_EQ((Calls{ "cleanup first", "cleanup repeating", "cleanup tie a", "cleanup tie b", "cleanup late",
                          "cleanup never" }),
                  CallLog())
            << round;
        EXPECT_FALSE(m_Manager->HasDelayedCall(m_Owner, &RecordCall, nullptr, nullptr));
        EXPECT_TRUE(m_Manager->HasDelayedCall(other, &RecordCall, nullptr, nullptr));
        EXPECT_EQ(1u, m_Manager->GetPendingCallCount());
        CallLog().clear();
        m_Manager->ClearAll();
        EXPECT_EQ(Calls{ "cleanup elsewhere" }, CallLog());
        EXPECT_FALSE(m_Manager->HasDelayedCall(other, &RecordCall, nullptr, nullptr));
    }
    DestroyGameObjectAndComponents(other);
}

TEST_F(DelayedCallTest, ADueTimeThatIsNotANumberHoldsBackNoOtherCall)
{
    // Comparisons with a NaN are false, so a plain sort or due check could leave this record in
    // front of the others. It never becomes due and stays pending until it is cleared.
    CallData& broken = Schedule("broken", std::numeric_limits<float>::quiet_NaN(), kUpdate);
    Schedule("after", 0.0f, kUpdate);
    EXPECT_EQ(Calls{ "after" }, Pass(kUpdate));
    EXPECT_EQ(1u, m_Manager->GetPendingCallCount());
    m_Manager->ClearAll();
    EXPECT_EQ(1, broken.cleanups);
}

TEST_F(DelayedCallTest, ARateTheDueTimeAbsorbsRunsOncePerPass)
{
    // At 300000 s a float step is 1/32 s: a rate of 1e-5 leaves the due time
    // where it was, and two such calls would leapfrog each other forever.
    GetTimeManager().SetMaximumDeltaTime(1e6f);
    NextFrame(300000.0);
    const float now = (float)GetTimeManager().GetCurTime();
    // Checks the premise: a delay of 0 counts as -1, so the due time is now - 1, and adding the
    // rate must round back to the same float. 1e-5 is far below half a step, 1/64 s.
    ASSERT_EQ(now - 1.0f, now - 1.0f + 1e-5f);
    Schedule("a", 0.0f, kUpdate, 1e-5f);
    Schedule("b", 0.0f, kUpdate, 1e-5f);
    EXPECT_EQ((Calls{ "a", "b" }), Pass(kUpdate));
    EXPECT_EQ((Calls{ "a", "b" }), Pass(kUpdate));
}

TEST_F(DelayedCallTest, TheManagerSchedulesWithTheFixedClockInsideAFixedStep)
{
    TimeManager& time = GetTimeManager();
    NextFrame(0.1);
    // The first fixed step after the reset runs at fixed time 0.
    ASSERT_TRUE(time.StepFixedTime());
    ASSERT_EQ(0.0, time.GetCurTime());
    // On the frame's clock this would be due at 0.12 + 0.05 = 0.17 and the pass below would come
    // back empty.
    Schedule("fixed", 0.05f, kFixed);
    while (time.StepFixedTime())
    {
    }
    // Due at 0.05 on the fixed clock, long before the frame's time of 0.12.
    EXPECT_EQ(Calls{ "fixed" }, Pass(kFixed));
}
}
