#include "Runtime/Input/TimeManager.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PlatformInfo.h"

IMPLEMENT_CLASS(TimeManager, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(TimeManager)

namespace
{
const float kDefaultStep = 0.02f;
const float kMinimumFixedStep = 0.0001f;
const float kMaximumFixedStep = 10.0f;
const double kMinimumFrameStep = 0.00001;
const float kMaximumTimeScale = 100.0f;
// Line under which the refused time scale is reported.
const int kTimeScaleErrorLine = 340;
// Clock reads between two checks that the clock still moves.
const int kSpinReadsPerCheck = 1000;

const TimeManagerClock kPlatformClock = { &GetMonotonicSeconds, &Thread::Sleep };
const TimeManagerClock* gClock = &kPlatformClock;

double Now()
{
    return gClock->monotonicSeconds();
}

float InverseDelta(float delta)
{
    return delta > 1e-5f ? 1.0f / delta : 1.0f;
}

// A step that is not a number counts as the shortest one: the fixed-step loop
// would otherwise never catch up with the frame time and never end.
float ClampFixedStep(float step)
{
    if (!(step >= kMinimumFixedStep))
        return kMinimumFixedStep;
    return std::min(step, kMaximumFixedStep);
}
}

void SetTimeManagerClock(const TimeManagerClock* clock)
{
    gClock = clock ? clock : &kPlatformClock;
}

const TimeManagerClock& GetTimeManagerClock()
{
    return *gClock;
}

TimeManager& GetTimeManager()
{
    return static_cast<TimeManager&>(GetManagerFromContext(ManagerContext::kTimeManager));
}

TimeManager* GetTimeManagerPtr()
{
    return static_cast<TimeManager*>(GetManagerPtrFromContext(ManagerContext::kTimeManager));
}

TimeManager::TimeManager(BaseAllocator* allocator, int mode)
    : GlobalGameManager(allocator, mode)
    , m_FixedTime()
    , m_DynamicTime()
    , m_ActiveTime()
    , m_FirstFrameAfterReset(true)
    , m_FirstFrameAfterPause(true)
    , m_FirstFixedFrameAfterReset(true)
    , m_FrameCount(0)
    , m_RenderFrameCount(0)
    , m_SceneFrameCount(0)
    , m_CaptureFramerate(0)
    , m_ZeroTime(0.0)
    , m_RealZeroTime(0.0)
    , m_LevelLoadOffset(0.0)
    , m_LastFrameRealTime(0.0)
    , m_IsInFixedStep(false)
    , m_TimeScale(1.0f)
    , m_MaximumTimestep(1.0f / 3.0f)
    , m_LastSyncEnd(0.0)
{
    m_FixedTime.deltaTime = kDefaultStep;
    m_FixedTime.smoothDeltaTime = kDefaultStep;
    ResetTime();
}

void TimeManager::PostLoad(int mode)
{
    Super::PostLoad(mode);
    m_FixedTime.smoothDeltaTime = m_FixedTime.deltaTime;
    m_FixedTime.invDeltaTime = 1.0f / m_FixedTime.deltaTime;
}

void TimeManager::CheckConsistency()
{
    Super::CheckConsistency();
    m_FixedTime.deltaTime = ClampFixedStep(m_FixedTime.deltaTime);
    m_MaximumTimestep = std::max(m_MaximumTimestep, m_FixedTime.deltaTime);
}

void TimeManager::ResetTime()
{
    // Both clocks and the frame counts start again from zero.
    m_DynamicTime.curFrameTime = m_DynamicTime.lastFrameTime = 0.0;
    m_FixedTime.curFrameTime = m_FixedTime.lastFrameTime = 0.0;
    m_FrameCount = 0;
    m_RenderFrameCount = 0;

    // The frame step: the default one while the world plays, none otherwise.
    if (IsWorldPlaying())
    {
        m_DynamicTime.deltaTime = kDefaultStep;
        m_DynamicTime.invDeltaTime = 1.0f / kDefaultStep;
    }
    else
    {
        m_DynamicTime.deltaTime = 0.0f;
        m_DynamicTime.invDeltaTime = 0.0f;
    }
    m_DynamicTime.smoothDeltaTime = 0.0f;
    m_FixedTime.invDeltaTime = 1.0f / m_FixedTime.deltaTime;

    // The next frames are the first after a reset and after a pause.
    m_ActiveTime = m_DynamicTime;
    m_FirstFrameAfterReset = true;
    m_FirstFrameAfterPause = true;
    m_FirstFixedFrameAfterReset = true;

    // No level offset nor capture rate; real time counts from now.
    m_LevelLoadOffset = 0.0;
    m_CaptureFramerate = 0;
    m_LastFrameRealTime = 0.0;
    m_ZeroTime = m_RealZeroTime = Now();
}

void TimeManager::AdvanceDynamicClock(double t)
{
    TimeHolder& clock = m_DynamicTime;
    clock.lastFrameTime = clock.curFrameTime;
    clock.curFrameTime = t;
    clock.deltaTime = (float)(t - clock.lastFrameTime);
    if (t == 0.0)
        clock.deltaTime = kDefaultStep;
    clock.invDeltaTime = InverseDelta(clock.deltaTime);
    if (clock.smoothDeltaTime == 0.0f)
        clock.smoothDeltaTime = clock.deltaTime;
    else
        clock.smoothDeltaTime = 0.2f * clock.deltaTime + 0.8f * clock.smoothDeltaTime;
    m_ActiveTime = m_DynamicTime;
}

void TimeManager::SetTime(double t)
{
    AdvanceDynamicClock(t);
    // Real time and game time stay in step after a clamped or scaled frame.
    m_ZeroTime = Now() - m_DynamicTime.curFrameTime;
}

void TimeManager::Update()
{
    ++m_FrameCount;
    ++m_RenderFrameCount;
    const double cur = m_DynamicTime.curFrameTime;

    // A capture rate gives every frame the same step.
    if (m_CaptureFramerate > 0)
    {
        SetTime(cur + m_TimeScale * (1.0 / m_CaptureFramerate));
        return;
    }

    // The first frame after a reset keeps time zero.
    if (m_FirstFrameAfterReset)
    {
        m_FirstFrameAfterReset = false;
        return;
    }

    // The first frame after a pause advances by one default step.
    if (m_FirstFrameAfterPause)
    {
        m_FirstFrameAfterPause = false;
        SetTime(cur + m_TimeScale * kDefaultStep);
        return;
    }

    // Otherwise the real time elapsed, kept between the minimum step and the
    // maximum timestep, times the time scale.
    const double elapsed = Now() - m_ZeroTime;
    m_LastFrameRealTime = elapsed;
    const double step = elapsed - cur;
    if (step > m_MaximumTimestep)
        SetTime(cur + m_MaximumTimestep * m_TimeScale);
    else if (step < kMinimumFrameStep)
        SetTime(cur + kMinimumFrameStep);
    else if (std::abs(m_TimeScale - 1.0f) <= 1e-6f)
        AdvanceDynamicClock(elapsed);
    else
        SetTime(cur + m_TimeScale * step);
}

bool TimeManager::StepFixedTime()
{
    const double next = m_FixedTime.curFrameTime + m_FixedTime.deltaTime;

    // The fixed clock never runs ahead of the dynamic clock.
    if (next > m_DynamicTime.curFrameTime && !m_FirstFixedFrameAfterReset)
    {
        m_IsInFixedStep = false;
        m_ActiveTime = m_DynamicTime;
        return false;
    }

    // The first fixed step after a reset runs at the current fixed time.
    m_FixedTime.lastFrameTime = m_FixedTime.curFrameTime;
    if (!m_FirstFixedFrameAfterReset)
        m_FixedTime.curFrameTime = next;
    m_ActiveTime = m_FixedTime;
    m_FirstFixedFrameAfterReset = false;
    m_IsInFixedStep = true;
    return true;
}

void TimeManager::Sync(int targetFrameRate)
{
    double now = Now();

    // A target frame rate waits out the rest of its period.
    if (targetFrameRate > 0)
    {
        const double period = 1.0 / targetFrameRate - 0.0001;
        if (period > now - m_LastSyncEnd)
        {
            gClock->sleep(period - (now - m_LastSyncEnd));
            // The sleep may end early; spin to the end of the period, unless
            // the clock has stopped moving.
            double reference = now;
            int reads = 0;
            for (;;)
            {
                now = Now();
                if (now - m_LastSyncEnd >= period)
                    break;
                if (++reads == kSpinReadsPerCheck)
                {
                    if (now == reference)
                        break;
                    reference = now;
                    reads = 0;
                }
            }
            // A steady cadence: the next period starts where this one was due to end.
            m_LastSyncEnd += period;
            return;
        }
    }

    // Without one, or with the period already over, the next period starts now.
    m_LastSyncEnd = now;
}

void TimeManager::SetPause()
{
    m_FirstFrameAfterPause = true;
}

void TimeManager::DidLoadLevel()
{
    m_LevelLoadOffset = -m_DynamicTime.curFrameTime;
}

double TimeManager::GetRealtimeSinceStartup() const
{
    return Now() - m_RealZeroTime;
}

void TimeManager::SetTimeScale(float scale)
{
    // 0 pauses; a negative scale would run game time and the fixed clock
    // backwards, and NaN fails both tests.
    if (scale >= 0.0f && scale < kMaximumTimeScale)
    {
        m_TimeScale = scale;
        return;
    }
    LogMessage("Time.timeScale is out of range. Needs to be between 0.01 and 100.", 0, ZORVA_SOURCE_FILE,
               kTimeScaleErrorLine, kLogModeError, 0, 0);
}

void TimeManager::SetFixedDeltaTime(float fixedStep)
{
    fixedStep = ClampFixedStep(fixedStep);
    m_FixedTime.deltaTime = fixedStep;
    m_FixedTime.smoothDeltaTime = fixedStep;
    m_FixedTime.invDeltaTime = 1.0f / fixedStep;
    m_MaximumTimestep = std::max(m_MaximumTimestep, fixedStep);
}

void TimeManager::SetMaximumDeltaTime(float maximumStep)
{
    m_MaximumTimestep = std::max(maximumStep, m_FixedTime.deltaTime);
}
