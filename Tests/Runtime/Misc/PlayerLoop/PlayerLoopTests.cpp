#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

#include "PlatformDependent/iPhonePlayer/EngineEntry.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/BlockArena.h"
#include "Tests/Runtime/GameCode/GameCodeTestSupport.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/LogLineCases.h"
#include "Tests/Support/RecordingGfxDevice.h"
#include "Tests/Support/QueuedGUIEvents.h"

namespace
{
typedef std::vector<std::string> Trace;

// Appends to the list that the test behaviour also writes to. That is why entries such as
// "B.Update" appear in sequence with the hooks and the device.
void TraceEvent(const std::string& what) { BehaviourEvents().push_back(what); }

// The device's frame operations go into the same trace as everything else.
class TracingDevice : public RecordingGfxDevice
{
public:
    void BeginFrame() override { TraceEvent("BeginFrame"); }
    void EndFrame() override { TraceEvent("EndFrame"); }
    // Copies the draw count at the moment of presenting, because the loop zeroes the counters
    // later in the same call. A test that read them after the frame would see 0.
    void ReportFrameStats() override
    {
        TraceEvent("Present");
        presentedDrawCalls.push_back(frameStats.draws.calls);
    }
    bool IsValidState() const override { return valid; }

    bool valid = true;
    std::vector<int> presentedDrawCalls;
};

// Hooks that record their own name, and room for one test action.
void (*gHookAction)(const char* hook) = nullptr;
// The name is recorded before the action runs, so anything the action causes comes after the hook
// in the trace. The action is a plain function pointer, so only lambdas without captures fit.
// Tests that need state in it use globals or static locals.
void Hook(const char* name)
{
    TraceEvent(name);
    if (gHookAction != nullptr)
        gHookAction(name);
}
// Stringizing the name keeps the function and its trace entry identical, so renaming a hook here
// also changes the text the expected traces must contain. Hooks that take an argument are written
// out by hand below.
#define RECORDING_HOOK(name) void name() { Hook(#name); }
RECORDING_HOOK(updateWebStreams)
RECORDING_HOOK(preloadUpdateForFrame)
RECORDING_HOOK(collectRenderBuffers)
RECORDING_HOOK(textAndGUIHousekeeping)
RECORDING_HOOK(physicsUpdateWhileTimeStopped)
RECORDING_HOOK(physicsBeginFixedSteps)
RECORDING_HOOK(audioFixedUpdate)
RECORDING_HOOK(animationFixedUpdate)
RECORDING_HOOK(physicsFixedStep)
RECORDING_HOOK(physicsEndFixedSteps)
RECORDING_HOOK(deliverGUIInputEvents)
RECORDING_HOOK(animationUpdate)
RECORDING_HOOK(physicsFrameUpdate)
RECORDING_HOOK(networkUpdate)
RECORDING_HOOK(masterServerUpdate)
RECORDING_HOOK(audioUpdate)
RECORDING_HOOK(updateParticleEmitters)
RECORDING_HOOK(physicsBeforeRender)
RECORDING_HOOK(updateQueuedRenderers)
RECORDING_HOOK(updateSkinnedMeshes)
RECORDING_HOOK(renderOffscreenCameras)
RECORDING_HOOK(renderScreenCameras)
RECORDING_HOOK(guiRepaint)
RECORDING_HOOK(sceneEndOfFrame)
#undef RECORDING_HOOK
void sceneUpdate(int) { Hook("sceneUpdate"); }
// Goes straight to TraceEvent and not through Hook, so pausing or resuming audio never triggers
// gHookAction.
void setAudioPause(bool paused) { TraceEvent(paused ? "audioPause" : "audioResume"); }

std::vector<int> gSceneFrames;
// Replaces sceneUpdate in the test that needs the argument. It still goes through Hook, so the
// trace looks the same as with the plain version.
void RecordSceneFrame(int frame)
{
    gSceneFrames.push_back(frame);
    Hook("sceneUpdate");
}

// The entries are matched to the struct's members by position. Most have the same signature, so
// two swapped entries would still compile and only show up as hooks recorded in the wrong place.
// Keep this order in step with the struct.
const PlayerLoopNeighbours kRecordingNeighbours = {
    &updateWebStreams, &preloadUpdateForFrame, &sceneUpdate, &collectRenderBuffers, &textAndGUIHousekeeping,
    &physicsUpdateWhileTimeStopped, &physicsBeginFixedSteps, &audioFixedUpdate, &animationFixedUpdate,
    &physicsFixedStep, &physicsEndFixedSteps, &deliverGUIInputEvents, &animationUpdate, &physicsFrameUpdate,
    &networkUpdate, &masterServerUpdate, &audioUpdate, &updateParticleEmitters, &physicsBeforeRender,
    &updateQueuedRenderers, &updateSkinnedMeshes, &renderOffscreenCameras, &renderScreenCameras, &guiRepaint,
    &sceneEndOfFrame, &setAudioPause,
};

// A delayed call of one mode that records its pass and schedules itself again.
void RecordDelayedCall(Object* object, void* userData)
{
    // The mode number travels inside the user data pointer itself, so nothing is allocated and
    // nothing has to be freed. It becomes the suffix of the trace entry, for example "Delayed32".
    const int mode = (int)(intptr_t)userData;
    TraceEvent("Delayed" + std::to_string(mode));
    // Scheduling itself again with no delay keeps one call of this mode waiting for the next pass.
    // That makes each pass visible: "Delayed2" can show up after Update and again after
    // LateUpdate, and "Delayed1" once in each of three fixed steps.
    GetDelayedCallManager().CallDelayed(&RecordDelayedCall, object, 0.0f, userData, 0.0f, nullptr, mode);
}

int gCleanups = 0;
// Starts at -1 so that an exit with code 0 can be told apart from no exit at all.
int gExitCode = -1;
void RecordCleanup(bool unloadScripts)
{
    ++gCleanups;
    TraceEvent(unloadScripts ? "PlayerCleanup(unload)" : "PlayerCleanup");
}
// Only notes the code and returns, so the test process survives the shutdown path and can check
// what led up to it.
void RecordExit(int code)
{
    gExitCode = code;
    TraceEvent("exit");
}

// Fixture that gives each test a fresh player state, a recording device and one active behaviour
// labelled "B". The hooks it replaces are global, so they are saved in SetUp and restored in
// TearDown.
class PlayerLoopTest : public ::testing::Test
{
protected:
    // Runs once for the whole suite. The managers created here are shared by the tests, which is
    // why SetUp clears the input state, the quit request and the text field flag before each one.
    static void SetUpTestSuite()
    {
        // The device's screen manager and input, as the engine entry installs them.
        InstallDevicePlatform();
        CreateScreenManager();
        InputManager* input = Object::Produce<InputManager>();
        input->Reset();
        SetManagerInContext(ManagerContext::kInputManager, input);
        SetManagerInContext(ManagerContext::kBuildSettings, Object::Produce<BuildSettings>());
    }

    void SetUp() override
    {
        InitGUIManager();
        ResetPlayerStateForTests();
        ResetVirtualTime();
        // PrepareFixedSteps counts in steps of 0.02, so the two values must be changed together.
        GetTimeManager().SetFixedDeltaTime(0.02f);
        GetDelayedCallManager().ClearAll();
        GetInputManager().ResetInputState();
        GetInputManager().SetShouldQuit(false);
        GetInputManager().SetTextFieldInput(false);
        // Setting the hooks returns the ones that were installed before, and these are kept for
        // TearDown. The same holds for the shutdown hooks on the next line.
        m_PreviousNeighbours = SetPlayerLoopNeighbours(kRecordingNeighbours);
        m_PreviousShutdown = SetPlayerShutdownHooks({ &RecordCleanup, &RecordExit });
        gHookAction = nullptr;
        gCleanups = 0;
        gExitCode = -1;
        gSceneFrames.clear();

        m_Holder = NewGameObject("Holder");
        m_Behaviour = Object::Produce<TestBehaviour>();
        m_Behaviour->label = "B";
        m_Holder->AddComponentInternal(m_Behaviour);
        m_Holder->Activate();
        // Comes last so that nothing recorded while the object was built and activated leaks into
        // a test's trace.
        BehaviourEvents().clear();
    }

    void TearDown() override
    {
        // Waiting delayed calls refer to m_Holder and keep rescheduling themselves, so they are
        // dropped before the object is destroyed.
        GetDelayedCallManager().ClearAll();
        DestroyGameObjectAndComponents(m_Holder);
        SetPlayerLoopNeighbours(m_PreviousNeighbours);
        SetPlayerShutdownHooks(m_PreviousShutdown);
        gHookAction = nullptr;
        BehaviourEvents().clear();
        CleanupGUIManager();
    }

    // Queues one call for each of the four modes. RecordDelayedCall then keeps each mode going, so
    // one call to this method is enough for the rest of the test.
    void ScheduleDelayedCalls()
    {
        for (int mode : { DelayedCallManager::kRunStartupFrame, DelayedCallManager::kRunFixedFrameRate,
                          DelayedCallManager::kRunDynamicFrameRate, DelayedCallManager::kEndOfFrame })
            GetDelayedCallManager().CallDelayed(&RecordDelayedCall, m_Holder, 0.0f, (void*)(intptr_t)mode, 0.0f,
                                                nullptr, mode);
    }

    // Moves the device clock on so that the next frame's dynamic time lies
    // steps fixed steps (and a little) ahead of the fixed clock.
    void PrepareFixedSteps(int steps)
    {
        const TimeManager& time = GetTimeManager();
        const double gap = time.GetDynamicTime().curFrameTime - time.GetFixedTime();
        // Cancelling the existing gap makes the result independent of earlier frames. With 3 steps
        // and dynamic time already 0.01 ahead, the clock moves by 0.06 - 0.01 + 0.005 = 0.055,
        // which leaves dynamic time 0.065 ahead of fixed time. Three steps of 0.02 fit and a
        // fourth does not. The extra 0.005 keeps rounding from losing the last step.
        GetVirtualClock().now += steps * 0.02 - gap + 0.005;
    }

    // A first frame (nothing to present yet), then the traced one.
    Trace SecondFrame(int fixedSteps)
    {
        PlayerLoop(false, true);
        // Scheduled only after the first frame, so that frame cannot run these calls, and the
        // clock is moved afterwards so that the fixed steps fall into the traced frame.
        ScheduleDelayedCalls();
        PrepareFixedSteps(fixedSteps);
        BehaviourEvents().clear();
        PlayerLoop(false, true);
        Trace trace = BehaviourEvents();
        BehaviourEvents().clear();
        return trace;
    }

    TracingDevice m_Device;
    // Must stay declared after m_Device. Members are built in declaration order and destroyed in
    // reverse, so the device exists for as long as this object refers to it.
    ScopedGfxDevice m_ScopedDevice{ m_Device };
    GameObject* m_Holder = nullptr;
    TestBehaviour* m_Behaviour = nullptr;
    PlayerLoopNeighbours m_PreviousNeighbours;
    PlayerShutdownHooks m_PreviousShutdown;
};

// Opening part of any frame but the first. "Present" stands before "BeginFrame" because it shows
// the result of the previous frame.
const Trace kFrameStart = { "Present", "BeginFrame", "updateWebStreams", "preloadUpdateForFrame", "sceneUpdate",
                            "collectRenderBuffers", "textAndGUIHousekeeping", "Delayed4" };
// The trace of a single fixed step. Tests repeat it once for each step they expect, and the
// delayed calls of mode 1 run inside each repetition.
const Trace kFixedStep = { "audioFixedUpdate", "B.FixedUpdate", "animationFixedUpdate", "physicsFixedStep", "Delayed1" };
// Runs once per frame however many fixed steps came before it. "Delayed2" is listed twice because
// delayed calls get one pass after Update and another after LateUpdate.
const Trace kFrameMiddle = { "physicsEndFixedSteps", "deliverGUIInputEvents", "B.Update", "Delayed2", "animationUpdate",
                             "physicsFrameUpdate", "networkUpdate", "masterServerUpdate", "B.LateUpdate", "Delayed2",
                             "audioUpdate", "updateParticleEmitters" };
// The repaint follows the cameras, and the end-of-frame delayed calls run after it but before the
// scene's own end-of-frame work.
const Trace kRendering = { "renderOffscreenCameras", "renderScreenCameras", "guiRepaint", "Delayed32", "sceneEndOfFrame" };

// Concatenates the parts in the order given, so an expected frame can be put together from the
// shared pieces above and single hooks.
Trace Join(std::initializer_list<Trace> parts)
{
    Trace all;
    for (const Trace& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST_F(PlayerLoopTest, OneFrameRunsEveryPhaseInOrderWithThreeFixedSteps)
{
    const Trace trace = SecondFrame(3);
    const Trace expected = Join({ kFrameStart, { "physicsBeginFixedSteps" }, kFixedStep, kFixedStep, kFixedStep,
                                  kFrameMiddle, { "physicsBeforeRender", "updateQueuedRenderers", "updateSkinnedMeshes" },
                                  kRendering, { "EndFrame" } });
    EXPECT_EQ(expected, trace);
    EXPECT_EQ(3, GetPlayerFrameStats().fixedSteps);
    // The counter stands at 2 because SecondFrame runs an untraced frame before the traced one.
    EXPECT_EQ(2, GetGlobalFrameCounter());
}

// The device clock still moves on by 0.1, enough for five steps of 0.02, so it is the zero time
// scale that prevents them. The whole fixed-step block gives way to the single hook for stopped
// time, while Update, LateUpdate and rendering go on as usual.
TEST_F(PlayerLoopTest, AStoppedClockRunsNoFixedStepButStillUpdates)
{
    PlayerLoop(false, true);
    ScheduleDelayedCalls();
    GetTimeManager().SetTimeScale(0.0f);
    GetVirtualClock().now += 0.1;
    BehaviourEvents().clear();
    PlayerLoop(false, true);
    const Trace expected = Join({ kFrameStart, { "physicsUpdateWhileTimeStopped" }, kFrameMiddle,
                                  { "physicsBeforeRender", "updateQueuedRenderers", "updateSkinnedMeshes" }, kRendering,
                                  { "EndFrame" } });
    EXPECT_EQ(expected, BehaviourEvents());
    EXPECT_EQ(0, GetPlayerFrameStats().fixedSteps);
}

// The frame still starts, presents and updates. Of the rendering part only updateQueuedRenderers
// is left, and EndFrame still closes the frame. The end-of-frame delayed calls and sceneEndOfFrame
// are skipped together with the cameras.
TEST_F(PlayerLoopTest, ALostDeviceSkipsAllRenderingWithAWarning)
{
    m_Device.valid = false;
    LogCapture log;
    const Trace trace = SecondFrame(1);
    const Trace expected = Join({ kFrameStart, { "physicsBeginFixedSteps" }, kFixedStep, kFrameMiddle,
                                  { "updateQueuedRenderers", "EndFrame" } });
    EXPECT_EQ(expected, trace);
    std::vector<CapturedLogEntry> entries = log.Entries();
    ASSERT_EQ(2u, entries.size());  // one for each frame
    EXPECT_EQ("Skipped rendering frame because GfxDevice is in invalid state (device lost)", entries[1].message);
    EXPECT_EQ("Runtime/Misc/Player", entries[1].file);
    EXPECT_EQ(1466, entries[1].line);
    EXPECT_EQ(kLogModeWarning, entries[1].mode);
}

// Looks at the second frame, where a normal run would begin with "Present". Here "BeginFrame"
// comes first, and the end-of-frame delayed call follows updateSkinnedMeshes directly, with no
// camera or repaint between them.
TEST_F(PlayerLoopTest, BatchModeRunsOnlyTheEndOfFrameCallsAndPresentsNothing)
{
    PlayerLoop(true, true);
    ScheduleDelayedCalls();
    BehaviourEvents().clear();
    PlayerLoop(true, true);
    const Trace& trace = BehaviourEvents();
    ASSERT_GE(trace.size(), 3u);
    EXPECT_EQ("BeginFrame", trace.front());
    EXPECT_EQ((Trace{ "updateSkinnedMeshes", "Delayed32", "EndFrame" }), Trace(trace.end() - 3, trace.end()));
}

// Each frame shows what the previous call rendered, then clears the counters.
TEST_F(PlayerLoopTest, TheFrameIsPresentedAtTheStartOfTheNextLoop)
{
    PlayerLoop(false, true);
    EXPECT_EQ("BeginFrame", BehaviourEvents().front());
    EXPECT_TRUE(m_Device.presentedDrawCalls.empty());

    // Stands for draws made by the first frame. The second call must hand 5 to the device and then
    // clear the counter, so a count cleared too early would arrive as 0.
    m_Device.frameStats.draws.calls = 5;
    BehaviourEvents().clear();
    PlayerLoop(false, true);
    EXPECT_EQ("Present", BehaviourEvents().front());
    EXPECT_EQ(std::vector<int>{ 5 }, m_Device.presentedDrawCalls);
    EXPECT_EQ(0, m_Device.frameStats.draws.calls);
}

// Three allocations of half a block need one and a half blocks, so the arena has to grow during
// the frame. Afterwards it must be back to one block with nothing used, and repeating this for
// three frames shows that memory does not pile up.
TEST_F(PlayerLoopTest, TheFrameArenaIsEmptiedEveryFrame)
{
    gHookAction = [](const char* hook) {
        if (std::string(hook) == "sceneUpdate")
            for (int i = 0; i < 3; ++i)
                GetFrameArena().Allocate(kFrameArenaBlockSize / 2, 16);
    };
    for (int frame = 0; frame < 3; ++frame)
    {
        PlayerLoop(false, true);
        EXPECT_EQ(1u, GetFrameArena().GetBlockCount());
        EXPECT_EQ(0u, GetFrameArena().GetLastBlockUsed());
    }
}

TEST_F(PlayerLoopTest, TheSceneSeesTheLow16BitsOfItsFrameCounter)
{
    PlayerLoopNeighbours neighbours = kRecordingNeighbours;
    neighbours.sceneUpdate = &RecordSceneFrame;
    SetPlayerLoopNeighbours(neighbours);
    TimeManager& time = GetTimeManager();
    // Steps the counter forward from whatever value it has until its low 16 bits are all set. The
    // next frame then passes 0xFFFF to the scene, and the one after it wraps to 0 even though the
    // full counter goes on.
    while ((time.GetSceneFrameCount() & 0xFFFF) != 0xFFFF)
        time.IncreaseSceneFrameCount();
    PlayerLoop(false, true);
    PlayerLoop(false, true);
    EXPECT_EQ((std::vector<int>{ 0xFFFF, 0 }), gSceneFrames);
}

TEST_F(PlayerLoopTest, ARecursiveCallIsRefusedAndTheOuterFrameGoesOn)
{
    // audioUpdate is a hook inside the frame, so the call made here is nested in a running
    // PlayerLoop. It is refused before it reaches any hook, which is also what keeps this action
    // from calling itself without end.
    gHookAction = [](const char* hook) {
        if (std::string(hook) == "audioUpdate")
            PlayerLoop(false, true);
    };
    LogCapture log;
    EXPECT_TRUE(PlayerLoop(false, true));
    std::vector<CapturedLogEntry> entries = log.Entries();
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("PlayerLoop called recursively!", entries[0].message);
    EXPECT_EQ("Runtime/Misc/Player", entries[0].file);
    EXPECT_EQ(1137, entries[0].line);
    EXPECT_EQ(kLogModeError, entries[0].mode);
    // One "BeginFrame" shows that the nested call started no frame of its own, and "EndFrame" at
    // the back shows that the outer frame ran to its end.
    EXPECT_EQ(1, std::count(BehaviourEvents().begin(), BehaviourEvents().end(), "BeginFrame"));
    EXPECT_EQ("EndFrame", BehaviourEvents().back());
    // The guard is cleared again.
    gHookAction = nullptr;
    log.Clear();
    PlayerLoop(false, true);
    EXPECT_EQ(0u, log.Count());
}

TEST_F(PlayerLoopTest, InputEndsTheFrameAndATextFieldFocusResetsIt)
{
    InputManager& input = GetInputManager();
    // Presses the key in the middle of the frame, so the checks after the loop see what the
    // end-of-frame input step made of it.
    gHookAction = [](const char* hook) {
        if (std::string(hook) == "deliverGUIInputEvents")
            GetInputManager().SetKeyState('a', true);
    };
    PlayerLoop(false, true);
    // Only this frame's press is cleared; the key stays held.
    EXPECT_TRUE(input.GetKey('a'));
    EXPECT_FALSE(input.GetKeyDown('a'));

    // Focused during the frame: the press that did it is not game input.
    gHookAction = [](const char* hook) {
        if (std::string(hook) == "guiRepaint")
            GetInputManager().SetTextFieldInput(true);
    };
    PlayerLoop(false, true);
    EXPECT_FALSE(input.GetKey('a'));

    // Already focused at the start of the frame: nothing is reset.
    input.SetKeyState('b', true);
    // Text field input is still on from the previous frame. The reset depends on the flag turning
    // on during the frame, so a key held while it was already on survives.
    PlayerLoop(false, true);
    EXPECT_TRUE(input.GetKey('b'));
}

TEST_F(PlayerLoopTest, TheGUITakesTheFramesEventsAndWhatItLeavesIsDropped)
{
    // What the GUI of a case takes each frame, and what it took in all.
    static size_t gTakes;
    // Static because the hook action below cannot capture locals. Both values are set again for
    // each case.
    static size_t gTaken;
    const struct
    {
        const char* name;
        bool gui;
        // What the GUI takes of the queue when it runs.
        size_t takes;
    } cases[] = {
        { "no GUI", false, 0 },
        { "a GUI that takes every event", true, 3 },
        { "a GUI that takes one", true, 1 },
        { "a GUI that takes none", true, 0 },
    };
    for (const auto& c : cases)
    {
        PlayerLoopNeighbours neighbours = kRecordingNeighbours;
        // The loop has to accept a missing GUI hook and still empty the queue at the end of the
        // frame.
        if (!c.gui)
            neighbours.deliverGUIInputEvents = nullptr;
        SetPlayerLoopNeighbours(neighbours);
        gTakes = c.takes;
        gTaken = 0;
        gHookAction = [](const char* hook) {
            if (std::string(hook) != "deliverGUIInputEvents" || gTakes == 0)
                return;
            // Taking the events empties the queue, so the ones this GUI does not want are queued
            // again for the loop to drop. For the GUI that takes one, 3 come out, 1 is counted and
            // 2 go back, which gives 5 taken over five frames.
            std::vector<InputEvent> events = TakeQueuedGUIEvents();
            gTaken += std::min(gTakes, events.size());
            for (size_t i = gTakes; i < events.size(); ++i)
                GetGUIManager().QueueEvent(events[i]);
        };
        // Frames of taps: each input step queues three events.
        for (int frame = 0; frame < 5; ++frame)
        {
            for (int type : { InputEvent::kMouseDown, InputEvent::kMouseDrag, InputEvent::kMouseUp })
            {
                InputEvent event;
                event.type = type;
                GetGUIManager().QueueEvent(event);
            }
            PlayerLoop(false, true);
            // Events left over must not reach the next frame. Otherwise the counts would grow from
            // frame to frame and a GUI would react to old taps.
            EXPECT_EQ(0u, TakeQueuedGUIEvents().size()) << c.name << ", frame " << frame;
        }
        EXPECT_EQ(5 * c.takes, gTaken) << c.name;
    }
}

TEST_F(PlayerLoopTest, ThePendingResolutionRequestIsAppliedAtTheEndOfTheFrame)
{
    ScreenManager& screen = GetScreenManager();
    screen.SetSize(320, 480);
    screen.RequestResolution(640, 960, true, 60);
    // Reads the width in one of the last hooks of the frame, where it must still be 320. The
    // requested 640 by 960 may only take effect after that, so one frame never sees two sizes.
    gHookAction = [](const char* hook) {
        if (std::string(hook) == "sceneEndOfFrame")
        {
            EXPECT_EQ(320, GetScreenManager().GetWidth());
        }
    };
    PlayerLoop(false, true);
    EXPECT_EQ(640, screen.GetWidth());
    EXPECT_EQ(960, screen.GetHeight());
}

// Without vertical sync the target is used as it is, with 1000 standing in for -1 and capping
// 5000. With vertical sync the result is 60 divided by the count and the target is ignored: a
// target of 10 with a count of 2 gives 30.
TEST_F(PlayerLoopTest, TargetFrameRateFollowsTheVSyncCount)
{
    QualitySettings* quality = Object::Produce<QualitySettings>();
    quality->Reset();
    SetManagerInContext(ManagerContext::kQualitySettings, quality);
    struct Case
    {
        int target;
        int vSyncCount;
        int expected;
    };
    const Case cases[] = {
        { -1, 0, 1000 }, { 30, 0, 30 }, { 5000, 0, 1000 }, { -1, 1, 60 }, { -1, 2, 30 }, { 10, 2, 30 },
    };
    for (const Case& c : cases)
    {
        SetTargetFrameRate(c.target);
        quality->SetVSyncCount(c.vSyncCount);
        EXPECT_EQ(c.expected, CalculateTargetFrameRate()) << c.target << " " << c.vSyncCount;
    }
    // Taken out of the context before it is destroyed, so the manager table never points at a
    // deleted object. The last check then covers the rate when there are no quality settings.
    SetManagerInContext(ManagerContext::kQualitySettings, nullptr);
    DestroySingleObject(quality);
    SetTargetFrameRate(-1);
    EXPECT_EQ(1000, CalculateTargetFrameRate());
}

// The steps build on each other, since each one starts from the state the previous one left, so
// their order matters. An empty trace means the request changed nothing and audio was not touched.
TEST_F(PlayerLoopTest, PauseStatesChangeOnlyAsAllowed)
{
    struct Step
    {
        int value;
        int state;
        Trace trace;
    };
    const Step steps[] = {
        { 0, 0, {} },                // already running
        { 1, 1, { "audioPause" } },  // paused without notice
        { 2, 2, { "audioPause" } },
        { 1, 2, {} },                // a quiet pause does not replace a focus loss
        { 0, 0, { "audioResume" } },
        { 2, 2, { "audioPause" } },
        { 2, 2, {} },
    };
    for (const Step& step : steps)
    {
        BehaviourEvents().clear();
        SetPlayerPause(step.value);
        EXPECT_EQ(step.state, GetPlayerPause()) << step.value;
        EXPECT_EQ(step.trace, BehaviourEvents()) << step.value;
    }
    EXPECT_FALSE(GetScreenManager().GetAllowCursorLock());
    SetPlayerPause(0);
}

TEST_F(PlayerLoopTest, WhilePausedTheFrameAndInputStepsDoNothing)
{
    SetApplicationPaused(true);
    BehaviourEvents().clear();
    // A quit request is left waiting on purpose, to show that a paused step does not act on it
    // either.
    GetInputManager().SetShouldQuit(true);
    RunPlayerLoopStep();
    UpdateInputStep();
    EXPECT_TRUE(BehaviourEvents().empty());
    EXPECT_EQ(0, GetGlobalFrameCounter());
    EXPECT_EQ(0, gCleanups);

    // Withdrawn before the player resumes, because the next step would otherwise run the shutdown
    // after its frame.
    GetInputManager().SetShouldQuit(false);
    SetApplicationPaused(false);
    RunPlayerLoopStep();
    EXPECT_EQ(1, GetGlobalFrameCounter());
}

TEST_F(PlayerLoopTest, AScriptQuitRunsTheShutdownAfterTheFrameAndExitsWithZero)
{
    RunPlayerLoopStep();
    EXPECT_EQ(0, gCleanups);
    // Asks to quit in the middle of a frame. The rest of the frame must still run, so cleanup and
    // exit come after "EndFrame" and not right after the audio update.
    gHookAction = [](const char* hook) {
        if (std::string(hook) == "audioUpdate")
            GetInputManager().SetShouldQuit(true);
    };
    BehaviourEvents().clear();
    RunPlayerLoopStep();
    const Trace& trace = BehaviourEvents();
    ASSERT_GE(trace.size(), 3u);
    EXPECT_EQ((Trace{ "EndFrame", "PlayerCleanup(unload)", "exit" }), Trace(trace.end() - 3, trace.end()));
    EXPECT_EQ(1, gCleanups);
    EXPECT_EQ(0, gExitCode);
}
}

namespace
{
// The record is the text itself, passed as a pointer to a string literal. Literals live as long as
// the program, so the pointer stays valid until the release runs at the end of a frame.
void TraceRelease(void* record)
{
    TraceEvent(static_cast<const char*>(record));
}

TEST_F(PlayerLoopTest, ReleasesQueuedByFinalizersRunOnceAtTheEndOfTheFrame)
{
    // One release queued by the collector's thread between frames, one during the frame.
    Thread finalizer;
    ASSERT_TRUE(finalizer.Run([](void*) -> void* {
        QueueReleaseFromFinalizer(&TraceRelease, const_cast<char*>("release(before)"));
        return nullptr;
    }, nullptr, 0, -1));
    // Waiting for the thread makes sure its release is queued before the frame starts, which fixes
    // the order of the two releases in the expected trace.
    finalizer.WaitForExit(false);
    // Queues the second release near the start of the frame. It must still wait until after
    // "EndFrame", behind the one queued earlier.
    gHookAction = [](const char* hook) {
        if (std::string(hook) == "updateWebStreams")
            QueueReleaseFromFinalizer(&TraceRelease, const_cast<char*>("release(during)"));
    };
    PlayerLoop(false, true);
    const Trace& trace = BehaviourEvents();
    ASSERT_GE(trace.size(), 3u);
    EXPECT_EQ((Trace{ "EndFrame", "release(before)", "release(during)" }), Trace(trace.end() - 3, trace.end()));

    // With the action gone nothing new is queued, so any release seen in the next frame would be
    // one that ran twice.
    gHookAction = nullptr;
    BehaviourEvents().clear();
    PlayerLoop(false, true);
    EXPECT_EQ(0, std::count_if(BehaviourEvents().begin(), BehaviourEvents().end(),
                               [](const std::string& e) { return e.compare(0, 7, "release") == 0; }));
}

TEST_F(PlayerLoopTest, TurningRunInBackgroundOnResumesAPausedPlayer)
{
    PlayerSettings* settings = Object::Produce<PlayerSettings>();
    settings->Reset();
    SetManagerInContext(ManagerContext::kPlayerSettings, settings);

    SetPlayerPause(kPlayerPausedFocusLost);
    BehaviourEvents().clear();
    SetRunInBackground(true);
    EXPECT_TRUE(GetRunInBackground());
    EXPECT_EQ(kPlayerRunning, GetPlayerPause());
    EXPECT_EQ(Trace{ "audioResume" }, BehaviourEvents());

    // Only a change to true resumes.
    SetPlayerPause(kPlayerPausedFocusLost);
    // The setting is already true here, so this call changes nothing and the player stays paused.
    SetRunInBackground(true);
    EXPECT_EQ(kPlayerPausedFocusLost, GetPlayerPause());
    SetRunInBackground(false);
    EXPECT_FALSE(GetRunInBackground());
    EXPECT_EQ(kPlayerPausedFocusLost, GetPlayerPause());

    SetPlayerPause(kPlayerRunning);
    SetManagerInContext(ManagerContext::kPlayerSettings, nullptr);
    DestroySingleObject(settings);
}
}

// Each row brings an action that provokes its own message and then undoes its condition. If the
// hook action or the invalid device were left in place, the other row would log an extra message.
TEST_F(PlayerLoopTest, TheLoopsMessagesNameTheirSourceAndLine)
{
    ExpectLogLines({
        { "PlayerLoop called recursively!", "Runtime/Misc/Player", 1137, kLogModeError,
          [] {
              gHookAction = [](const char* hook) {
                  if (std::string(hook) == "audioUpdate")
                      PlayerLoop(false, true);
              };
              PlayerLoop(false, true);
              gHookAction = nullptr;
          } },
        { "Skipped rendering frame because GfxDevice is in invalid state (device lost)", "Runtime/Misc/Player", 1466,
          kLogModeWarning,
          [this] {
              m_Device.valid = false;
              PlayerLoop(false, true);
              m_Device.valid = true;
          } },
    });
}

// The GUI manager as the engine connects it: the frame's events reach a GUI
// behaviour (a stand-in for its GUI call) in arrival order before Update,
// and one repaint follows the cameras of each rendered frame only.
TEST_F(PlayerLoopTest, TheGUIGetsTheFramesEventsBeforeUpdateAndOneRepaintPerRenderedFrame)
{
    PlayerLoopNeighbours neighbours = kRecordingNeighbours;
    // Connects the real GUI manager in place of the recording hook. The repaint hook keeps its
    // trace entry, so the trace still shows where the repaint started.
    neighbours.deliverGUIInputEvents = [] { GetGUIManager().SendQueuedEvents(); };
    neighbours.guiRepaint = [] {
        TraceEvent("guiRepaint");
        GetGUIManager().Repaint();
    };
    SetPlayerLoopNeighbours(neighbours);
    GUIManagerScriptCalls calls = {};
    // Records the event type and the x position, so "GUI(3,5)" is a drag at x 5. It returns false
    // for each event, so this behaviour never reports one as handled.
    calls.doGUI = [](MonoBehaviour&, InputEvent& event, bool, bool, bool, int) {
        TraceEvent(FormatString("GUI(%d,%g)", event.type, event.mousePosition.x));
        return false;
    };
    const GUIManagerScriptCalls previous = SetGUIManagerScriptCalls(calls);
    MonoBehaviour* behaviour = Object::Produce<MonoBehaviour>();
    behaviour->SetUseGUILayout(false);
    GetGUIManager().AddGUIScript(behaviour->GetGUINode());

    auto queue = [](int type, float x) {
        InputEvent event;
        event.type = type;
        event.mousePosition = Vector2f(x, 10);
        GetGUIManager().QueueEvent(event);
    };
    // Keeps only the GUI calls, Update and the repaint, then clears the shared list so the next
    // call covers just the frames since this one. The prefix test is case-sensitive, which is why
    // "guiRepaint" is compared separately.
    auto guiTrace = [] {
        Trace kept;
        for (const std::string& event : BehaviourEvents())
            if (event.rfind("GUI", 0) == 0 || event == "B.Update" || event == "guiRepaint")
                kept.push_back(event);
        BehaviourEvents().clear();
        return kept;
    };
    PlayerLoop(false, true);
    BehaviourEvents().clear();

    queue(InputEvent::kMouseDrag, 5);
    queue(InputEvent::kMouseDown, 6);
    queue(InputEvent::kMouseMove, 7);
    PlayerLoop(false, true);
    // The drag and the press arrive in queue order before Update. The move is not delivered as an
    // event of its own, but it does set the mouse position: in "GUI(7,7)" the first 7 is the
    // repaint type and the second is the x of the move.
    EXPECT_EQ(Trace({ "GUI(3,5)", "GUI(0,6)", "B.Update", "guiRepaint", "GUI(7,7)" }), guiTrace());

    // A frame that is not rendered gets its events but no repaint.
    queue(InputEvent::kMouseUp, 8);
    PlayerLoop(false, false);
    EXPECT_EQ(Trace({ "GUI(1,8)", "B.Update" }), guiTrace());

    // Nor does a frame on a lost device.
    m_Device.valid = false;
    {
        LogCapture quiet;
        PlayerLoop(false, true);
    }
    m_Device.valid = true;
    EXPECT_EQ(Trace({ "B.Update" }), guiTrace());
    PlayerLoop(false, true);
    // Rendering again brings the repaint back. Its x is 8, the position of the button release two
    // frames earlier, so the mouse position outlasts the frames without a repaint.
    EXPECT_EQ(Trace({ "B.Update", "guiRepaint", "GUI(7,8)" }), guiTrace());

    SetGUIManagerScriptCalls(previous);
    DestroySingleObject(behaviour);
}

// The step timer: the time a hook takes goes to its own step, the steps
// together hold no more than the frames took, and frames are counted only
// while a record is set.
TEST_F(PlayerLoopTest, TheStepTimerGivesEachHooksTimeToItsStepAndCountsOnlyWhileSet)
{
    const struct
    {
        const char* hook;
        PlayerLoopStep step;
    } cases[] = {
        { "preloadUpdateForFrame", kPlayerLoopStepLoading },       { "networkUpdate", kPlayerLoopStepLoading },
        { "physicsFixedStep", kPlayerLoopStepPhysics },            { "physicsBeforeRender", kPlayerLoopStepPhysics },
        { "audioFixedUpdate", kPlayerLoopStepAudio },              { "audioUpdate", kPlayerLoopStepAudio },
        { "animationFixedUpdate", kPlayerLoopStepAnimation },      { "animationUpdate", kPlayerLoopStepAnimation },
        { "deliverGUIInputEvents", kPlayerLoopStepBehaviours },    { "updateParticleEmitters", kPlayerLoopStepParticles },
        { "updateSkinnedMeshes", kPlayerLoopStepRenderers },       { "renderScreenCameras", kPlayerLoopStepCameras },
        { "guiRepaint", kPlayerLoopStepGUIRepaint },               { "sceneEndOfFrame", kPlayerLoopStepEndOfFrame },
    };
    // Sleep in seconds. The check below multiplies it by 1e9, so the slowed hook must bring its
    // step at least 4,000,000 ticks.
    static constexpr double kSleep = 0.004;
    static const char* gSlowHook = nullptr;
    gHookAction = [](const char* hook) {
        if (gSlowHook != nullptr && std::string(hook) == gSlowHook)
            Thread::Sleep(kSleep);
    };
    PlayerLoop(false, true);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.hook);
        gSlowHook = c.hook;
        PlayerLoopStepTimes times = {};
        SetPlayerLoopStepTimes(&times);
        // Guarantees one fixed step in the timed frame. Without it the hooks for fixed physics,
        // audio and animation might not run, and their steps would get no sleep time.
        PrepareFixedSteps(1);
        const uint64_t start = GetGfxTimerTicks();
        PlayerLoop(false, true);
        const uint64_t wall = GetGfxTimerTicks() - start;
        // The loop writes through the pointer it was given, and times is a local of this
        // iteration, so the pointer is taken back before the record goes out of scope.
        SetPlayerLoopStepTimes(nullptr);
        EXPECT_EQ(1u, times.frames);
        EXPECT_GE(times.ticks[c.step], uint64_t(kSleep * 1e9)) << GetPlayerLoopStepName(c.step);
        uint64_t total = 0;
        for (uint64_t ticks : times.ticks)
            total += ticks;
        // The wall time is measured around the whole call. If some stretch were counted in two
        // steps, the sum could exceed it.
        EXPECT_LE(total, wall);
    }
    gSlowHook = nullptr;

    // Once the record is taken away, frames leave it as it was.
    PlayerLoopStepTimes times = {};
    SetPlayerLoopStepTimes(&times);
    PlayerLoop(false, true);
    SetPlayerLoopStepTimes(nullptr);
    // A copy taken after one recorded frame. The following frame runs without a record, so
    // comparing all bytes afterwards shows that neither the ticks nor the frame count moved.
    const PlayerLoopStepTimes after = times;
    PlayerLoop(false, true);
    EXPECT_EQ(1u, times.frames);
    EXPECT_EQ(0, std::memcmp(&after, &times, sizeof times));
    EXPECT_EQ(std::string("present"), GetPlayerLoopStepName(kPlayerLoopStepPresent));
    EXPECT_EQ(std::string("frame end"), GetPlayerLoopStepName(kPlayerLoopStepFrameEnd));
    // kPlayerLoopStepCount is the end marker and not a step, so it has no name and gives null.
    EXPECT_EQ(nullptr, GetPlayerLoopStepName(kPlayerLoopStepCount));
}
