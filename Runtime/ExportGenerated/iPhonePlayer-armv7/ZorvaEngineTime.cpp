// Internal calls of the scripts' clock.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ZorvaEngineTime.generated.h"

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Scripting/ScriptingUtility.h"

extern "C" float ZorvaEngine_Time_get_time()
{
    return (float)GetTimeManager().GetCurTime();
}

extern "C" float ZorvaEngine_Time_get_deltaTime()
{
    return GetTimeManager().GetDeltaTime();
}

extern "C" int ZorvaEngine_Time_get_frameCount()
{
    return GetTimeManager().GetFrameCount();
}
