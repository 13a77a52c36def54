// Internal calls of the scripts' clock: the time manager's values, its double
// clocks handed out as float seconds.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ZorvaEngineTime.generated.h"

#include "Runtime/Input/TimeManager.h"

extern "C" float ZorvaEngine_Time_get_time()
{
    // A float keeps 24 significant bits, so the step between values grows with the clock: from
    // 16384 seconds on it is about 0.002 s, from 131072 seconds on about 0.016 s, near one frame
    // at 60 Hz.
    return (float)GetTimeManager().GetCurTime();
}

extern "C" float ZorvaEngine_Time_get_timeSinceLevelLoad()
{
    // Added in double before the conversion.
    return (float)GetTimeManager().GetTimeSinceLevelLoad();
}

extern "C" float ZorvaEngine_Time_get_deltaTime()
{
    // A frame's length is already a float in the manager's interface, so nothing is narrowed,
    // unlike a difference of two clock readings taken by a script.
    return GetTimeManager().GetDeltaTime();
}

extern "C" float ZorvaEngine_Time_get_fixedTime()
{
    return (float)GetTimeManager().GetFixedTime();
}

extern "C" float ZorvaEngine_Time_get_fixedDeltaTime()
{
    return GetTimeManager().GetFixedDeltaTime();
}

extern "C" void ZorvaEngine_Time_set_fixedDeltaTime(float value)
{
    // No range is applied at this layer: zero or a negative step reaches the time manager exactly
    // as the script gave it.
    GetTimeManager().SetFixedDeltaTime(value);
}

extern "C" float ZorvaEngine_Time_get_maximumDeltaTime()
{
    return GetTimeManager().GetMaximumDeltaTime();
}

extern "C" void ZorvaEngine_Time_set_maximumDeltaTime(float value)
{
    GetTimeManager().SetMaximumDeltaTime(value);
}

extern "C" float ZorvaEngine_Time_get_smoothDeltaTime()
{
    return GetTimeManager().GetSmoothDeltaTime();
}

extern "C" float ZorvaEngine_Time_get_timeScale()
{
    return GetTimeManager().GetTimeScale();
}

extern "C" void ZorvaEngine_Time_set_timeScale(float value)
{
    GetTimeManager().SetTimeScale(value);
}

extern "C" int ZorvaEngine_Time_get_frameCount()
{
    return GetTimeManager().GetFrameCount();
}

extern "C" int ZorvaEngine_Time_get_renderedFrameCount()
{
    return GetTimeManager().GetRenderFrameCount();
}

extern "C" float ZorvaEngine_Time_get_realtimeSinceStartup()
{
    // Narrowed only on return, so short intervals measured by subtracting two readings get coarser
    // the longer the program runs.
    return (float)GetTimeManager().GetRealtimeSinceStartup();
}

extern "C" int ZorvaEngine_Time_get_captureFramerate()
{
    return GetTimeManager().GetCaptureFramerate();
}

extern "C" void ZorvaEngine_Time_set_captureFramerate(int value)
{
    GetTimeManager().SetCaptureFramerate(value);
}
