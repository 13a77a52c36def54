// Internal calls of the console writer.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/Utils.generated.h"

#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/LogAssert.h"

extern "C" void ZorvaEngine_ZorvaLogWriter_WriteStringToZorvaLog(MonoString* text)
{
    char* utf8 = text ? mono_string_to_utf8(text) : nullptr;
    if (utf8 == nullptr)
        return;
    ConsolePrintf("%s", utf8);
    mono_free(utf8);
}
