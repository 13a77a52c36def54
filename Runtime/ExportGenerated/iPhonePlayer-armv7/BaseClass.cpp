// Internal calls of the coroutine handle, of scriptable objects and of the
// engine's resources.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/BaseClass.generated.h"

#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"

namespace
{
// The built-in resource of the type's engine class and that name, when its
// wrapper's class is the type's class or derives from it (interfaces do not count).
MonoObject* GetBuiltinResourceByScriptingType(MonoReflectionType* type, const std::string& path)
{
    MonoClass* klass = ScriptingTypeToClass(type);
    if (klass == nullptr)
        return nullptr;
    const int classID = GetClassIDForScriptingClass(klass);
    if (classID == -1)
        return nullptr;
    MonoObject* wrapper = ObjectToScriptingWrapper(GetBuiltinResourceManager().GetResource(classID, path));
    if (wrapper == nullptr || !mono_class_is_subclass_of(mono_object_get_class(wrapper), klass, false))
        return nullptr;
    return wrapper;
}
}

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

extern "C" MonoArray* ZorvaEngine_Resources_FindObjectsOfTypeAll(MonoReflectionType* type)
{
    return FindAllObjectsOfType(type, kFindAllObjects);
}

extern "C" MonoObject* ZorvaEngine_Resources_GetBuiltinResource(MonoReflectionType* type, MonoString* path)
{
    return GetBuiltinResourceByScriptingType(type, ScriptingStringToStdString(path));
}
