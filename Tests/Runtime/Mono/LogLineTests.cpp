// Where the scripts' own messages come from: each one provoked for real,
// then its file and line checked.
#include <gtest/gtest.h>

#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/LogLineCases.h"

// The internal calls, as the runtime reaches them.
extern "C" void ZorvaEngine_Application_Internal_ExternalCall(MonoString* script);
// The test passes mode 1 and expects a fatal entry for it.
extern "C" void ZorvaEngine_Application_CommitSuicide(int mode);
// Level 1 is expected to arrive as a script warning. The test passes no context object.
extern "C" void ZorvaEngine_Debug_Internal_Log(int level, MonoString* message, MonoObject* context);

namespace
{
// Made during static initialisation, before a test asks for a script string.
const bool gEnvironment = AddMonoTestEnvironment();

// Each row gives the message, the source path without its extension, the line, the log mode and a
// lambda that provokes the message. The lines are positions in those sources, so moving a logging
// call there means changing its row here.
TEST(LogLines, ScriptMessagesNameTheirSourceAndLine)
{
    const char* const application = "Runtime/ExportGenerated/iPhonePlayer-armv7/ZorvaEngineApplication";
    ExpectLogLines({
        { "External Call: openWindow()", application, 239, kLogModeLog,
          [] { ZorvaEngine_Application_Internal_ExternalCall(CreateScriptingString("openWindow()")); } },
        { "Intentionally caused fatal error", application, 301, kLogModeFatal,
          [] { ZorvaEngine_Application_CommitSuicide(1); } },
        { "Coroutine couldn't be started!", "Runtime/Mono/MonoBehaviour", 700, kLogModeLog,
          [] {
              // This message needs a live behaviour, so the lambda loads one and clears up after
              // itself, trace included.
              GameObject* host = nullptr;
              MonoBehaviour* behaviour = LoadTestScript("CoroutineHost", host);
              CallScript(*behaviour, "StartNull");
              DestroyTestGameObject(host);
              TakeTrace();
          } },
        { "from a script", "Runtime/ExportGenerated/iPhonePlayer-armv7/ZorvaEngineDebug", 34, kLogModeScriptWarning,
          [] { ZorvaEngine_Debug_Internal_Log(1, CreateScriptingString("from a script"), nullptr); } },
    });
}
}
