#pragma once
// The game's clocks: per-frame time with its delta and smoothed delta, the
// fixed-step time that drives physics and FixedUpdate, the time scale, frame
// counters, the capture frame rate and the frame-rate limiter.
#include "Runtime/BaseClasses/GameManager.h"

// One clock.
struct TimeHolder
{
    double curFrameTime;
    double lastFrameTime;
    float deltaTime;
    float smoothDeltaTime;
    // 1 / deltaTime when deltaTime > 1e-5, else 1.
    float invDeltaTime;
};

// Where the time manager reads monotonic seconds and how its frame-rate
// limiter sleeps; replaceable so that a run can be driven by a virtual clock.
struct TimeManagerClock
{
    double (*monotonicSeconds)();
    void (*sleep)(double seconds);
};
// Null restores the platform's clock and sleep. The clock must outlive its use.
void SetTimeManagerClock(const TimeManagerClock* clock);
const TimeManagerClock& GetTimeManagerClock();

class TimeManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(TimeManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    TimeManager(BaseAllocator* allocator, int mode);

    // Takes the fixed step read from the file as its smoothed value.
    void PostLoad(int mode) override;
    // Keeps the fixed step within 1e-4..10 and the maximum step no shorter.
    void CheckConsistency() override;

    // Per-frame update (appended after the game-manager operations).
    virtual void Update();

    // Frame-rate limiter, the first step of every frame.
    void Sync(int targetFrameRate);
    // Advances the fixed clock by one step when it may; the player loop calls
    // it until it answers false.
    bool StepFixedTime();
    void ResetTime();
    // The next frame advances by one default step, however long the pause was.
    void SetPause();
    void DidLoadLevel();
    double GetRealtimeSinceStartup() const;

    // Values below 0 or of 100 or more are refused with an error; 0 pauses.
    void SetTimeScale(float scale);
    float GetTimeScale() const { return m_TimeScale; }
    void SetFixedDeltaTime(float fixedStep);
    float GetFixedDeltaTime() const { return m_FixedTime.deltaTime; }
    void SetMaximumDeltaTime(float maximumStep);
    float GetMaximumDeltaTime() const { return m_MaximumTimestep; }
    void SetCaptureFramerate(int rate) { m_CaptureFramerate = rate; }
    int GetCaptureFramerate() const { return m_CaptureFramerate; }

    // What scripts read as time: the fixed clock inside a fixed step, the
    // dynamic clock otherwise.
    const TimeHolder& GetActiveTime() const { return m_ActiveTime; }
    double GetCurTime() const { return m_ActiveTime.curFrameTime; }
    float GetDeltaTime() const { return m_ActiveTime.deltaTime; }
    float GetSmoothDeltaTime() const { return m_ActiveTime.smoothDeltaTime; }
    float GetInvDeltaTime() const { return m_ActiveTime.invDeltaTime; }
    double GetFixedTime() const { return m_FixedTime.curFrameTime; }
    double GetTimeSinceLevelLoad() const { return m_ActiveTime.curFrameTime + m_LevelLoadOffset; }
    const TimeHolder& GetDynamicTime() const { return m_DynamicTime; }
    const TimeHolder& GetFixedTimeHolder() const { return m_FixedTime; }

    int GetFrameCount() const { return m_FrameCount; }
    int GetRenderFrameCount() const { return m_RenderFrameCount; }
    int GetSceneFrameCount() const { return m_SceneFrameCount; }
    void IncreaseSceneFrameCount() { ++m_SceneFrameCount; }
    bool IsInFixedStep() const { return m_IsInFixedStep; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_FixedTime.deltaTime, "Fixed Timestep", 2048);
        transfer.Transfer(m_MaximumTimestep, "Maximum Allowed Timestep", 2048);
        transfer.Transfer(m_TimeScale, "m_TimeScale", 2048);
    }

private:
    // Moves the dynamic clock to t and re-anchors real time to it.
    void SetTime(double t);
    // The dynamic clock's step to t, without touching the zero time.
    void AdvanceDynamicClock(double t);

    TimeHolder m_FixedTime;
    TimeHolder m_DynamicTime;
    TimeHolder m_ActiveTime;
    bool m_FirstFrameAfterReset;
    bool m_FirstFrameAfterPause;
    bool m_FirstFixedFrameAfterReset;
    int m_FrameCount;
    int m_RenderFrameCount;
    int m_SceneFrameCount;
    int m_CaptureFramerate;
    double m_ZeroTime;
    double m_RealZeroTime;
    double m_LevelLoadOffset;
    double m_LastFrameRealTime;
    bool m_IsInFixedStep;
    float m_TimeScale;
    float m_MaximumTimestep;
    double m_LastSyncEnd;
};

// The manager in context slot 7.
TimeManager& GetTimeManager();
TimeManager* GetTimeManagerPtr();
