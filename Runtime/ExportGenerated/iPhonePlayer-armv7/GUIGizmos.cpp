// Internal calls of the scene gizmos, which draw nothing on this platform,
// and of the GUI event object, whose fields are the native event record.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/GUIGizmos.generated.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "Runtime/ExportGenerated/GUIScripting.h"
#include "Runtime/Mono/MonoIncludes.h"

// ---------------------------------------------------------------- Gizmos

extern "C" void ZorvaEngine_Gizmos_INTERNAL_CALL_DrawLine(Vector3f*, Vector3f*)
{
}

extern "C" void ZorvaEngine_Gizmos_INTERNAL_CALL_DrawWireSphere(Vector3f*, float)
{
}

extern "C" void ZorvaEngine_Gizmos_INTERNAL_CALL_DrawSphere(Vector3f*, float)
{
}

extern "C" void ZorvaEngine_Gizmos_INTERNAL_CALL_DrawWireCube(Vector3f*, Vector3f*)
{
}

extern "C" void ZorvaEngine_Gizmos_INTERNAL_CALL_DrawCube(Vector3f*, Vector3f*)
{
}

extern "C" void ZorvaEngine_Gizmos_INTERNAL_CALL_DrawIcon(Vector3f*, MonoString*)
{
}

extern "C" void ZorvaEngine_Gizmos_INTERNAL_CALL_DrawGUITexture(Rectf*, MonoObject*, int, int, int, int, MonoObject*)
{
}

extern "C" void ZorvaEngine_Gizmos_INTERNAL_CALL_DrawFrustum(Vector3f*, float, float, float, float)
{
}

extern "C" void ZorvaEngine_Gizmos_INTERNAL_get_color(ColorRGBAf* value)
{
    *value = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
}

extern "C" void ZorvaEngine_Gizmos_INTERNAL_set_color(ColorRGBAf*)
{
}

extern "C" void ZorvaEngine_Gizmos_INTERNAL_get_matrix(Matrix4x4f* value)
{
    value->SetIdentity();
}

extern "C" void ZorvaEngine_Gizmos_INTERNAL_set_matrix(Matrix4x4f*)
{
}

// ---------------------------------------------------------------- Event

namespace
{
void FreeCommandName(void* text)
{
    std::free(text);
}
} // namespace

// Runs on the runtime's finalizer thread: the event's text is freed on the
// main thread, as every release a finalizer triggers.
extern "C" void ZorvaEngine_Event_Cleanup(MonoObject* self)
{
    InputEvent& record = ScriptingEventToInputEvent(self);
    if (record.commandName != nullptr)
        QueueReleaseFromFinalizer(&FreeCommandName, record.commandName);
    record.commandName = nullptr;
}

extern "C" void ZorvaEngine_Event_CopyInternal(MonoObject* from, MonoObject* to)
{
    InputEvent& source = ScriptingEventToInputEvent(from);
    ScriptingEventToInputEvent(to).Assign(source);
}

extern "C" MonoString* ZorvaEngine_Event_ConvertCStringToString(void* handle)
{
    return CreateScriptingString(static_cast<const char*>(handle));
}

// The old text is the event's own: freed here, replaced by the new copy.
extern "C" void* ZorvaEngine_Event_ConvertStringToCString(void* oldHandle, MonoString* value)
{
    std::free(oldHandle);
    const std::string text = ScriptingStringToStdString(value);
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy != nullptr)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}
