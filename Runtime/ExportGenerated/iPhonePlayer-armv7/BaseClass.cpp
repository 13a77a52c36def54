// Internal calls of the coroutine handle and of scriptable objects.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/BaseClass.generated.h"

#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"

// Runs on the runtime's finalizer thread: the record is released on the main thread.
extern "C" void ZorvaEngine_Coroutine_ReleaseCoroutine(MonoObject* self)
{
    Coroutine* record = nullptr;
    if (MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(self), "nativePtr"))
        mono_field_get_value(self, field, &record);
    if (record != nullptr)
        QueueReleaseFromFinalizer(&ReleaseCoroutineFromManaged, record);
}

extern "C" void ZorvaEngine_ScriptableObject_ctor(MonoObject* self)
{
    ScriptableObjectConstructed(self);
}

extern "C" MonoObject* ZorvaEngine_ScriptableObject_CreateInstance(MonoString* className)
{
    return CreateScriptableObjectFromName(ScriptingStringToStdString(className));
}

extern "C" MonoObject* ZorvaEngine_ScriptableObject_CreateInstanceFromType(MonoReflectionType* type)
{
    return CreateScriptableObjectFromType(type);
}
