// Internal calls of text assets: their bytes as text and as an array.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/TextAsset.generated.h"

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Serialize/TextAsset.h"

extern "C" MonoString* ZorvaEngine_TextAsset_get_text(MonoObject* self)
{
    // Up to the first zero byte, and only text the runtime takes as UTF-8.
    std::string text = ScriptingWrapperToReceiver<TextAsset>(self).GetScript().c_str();
    return CreateScriptingString(IsTextAcceptedAsScriptingString(text) ? text.c_str() : "");
}

extern "C" MonoArray* ZorvaEngine_TextAsset_get_bytes(MonoObject* self)
{
    const std::string& bytes = ScriptingWrapperToReceiver<TextAsset>(self).GetScript();
    return CreateScriptingArrayFromData(bytes.data(), int(bytes.size()), GetMonoManager().GetCommonClasses().byteClass);
}
