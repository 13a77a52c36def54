// Internal calls of the scripts' log.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ZorvaEngineDebug.generated.h"

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const int kLogLine = 34;
}

// Debug lines are not shown on this platform.
extern "C" void ZorvaEngine_Debug_INTERNAL_CALL_DrawLine(Vector3f*, Vector3f*, ColorRGBAf*, float)
{
}

extern "C" void ZorvaEngine_Debug_Break()
{
}

extern "C" void ZorvaEngine_Debug_DebugBreak()
{
}

extern "C" void ZorvaEngine_Debug_Internal_Log(int level, MonoString* message, MonoObject* context)
{
    const int mode = level == 0 ? kLogModeScriptLog : level == 1 ? kLogModeScriptWarning : kLogModeScriptErrorLog;
    // The context's instance ID is taken as it is, without resolving the object.
    const int instanceID = context ? GetScriptingWrapperInstanceID(context) : 0;
    LogMessageString(ScriptingStringToStdString(message), 0, ZORVA_SOURCE_FILE, kLogLine, mode, instanceID, 0);
}

extern "C" MonoBoolean ZorvaEngine_Debug_get_isDebugBuild()
{
    BuildSettings* settings = GetBuildSettingsPtr();
    return settings && settings->GetIsDebugBuild();
}
