// Internal calls of the managed object base.
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/LogAssert.h"

extern "C" MonoString* ZorvaEngine_Object_ToString(MonoObject* self)
{
    Object* object = ScriptingWrapperToObject(self, ClassID(Object));
    if (object == nullptr)
        return CreateScriptingString("null");
    std::string className;
    if (object->GetClassID() == ClassID(MonoBehaviour))
        className = static_cast<MonoBehaviour*>(object)->GetScriptClassName();
    else
        className = "ZorvaEngine." + object->GetClassName();
    return CreateScriptingStringFromStd(FormatString("%s (%s)", object->GetName(), className.c_str()));
}

extern "C" MonoString* ZorvaEngine_Object_get_name(MonoObject* self)
{
    return CreateScriptingString(ScriptingWrapperToReceiver<Object>(self).GetName());
}

extern "C" void ZorvaEngine_Object_set_name(MonoObject* self, MonoString* name)
{
    Object& object = ScriptingWrapperToReceiver<Object>(self);
    object.SetName(ScriptingStringToStdString(name).c_str());
}

extern "C" int ZorvaEngine_Object_get_hideFlags(MonoObject* self)
{
    return ScriptingWrapperToReceiver<Object>(self).GetHideFlags();
}

extern "C" void ZorvaEngine_Object_set_hideFlags(MonoObject* self, int flags)
{
    ScriptingWrapperToReceiver<Object>(self).SetHideFlags(flags);
}

extern "C" MonoBoolean ZorvaEngine_Object_CompareBaseObjects(MonoObject* lhs, MonoObject* rhs)
{
    return CompareBaseObjects(lhs, rhs);
}

extern "C" MonoArray* ZorvaEngine_Object_FindObjectsOfType(MonoReflectionType* type)
{
    return FindAllObjectsOfType(type, kFindSceneObjects);
}

extern "C" MonoArray* ZorvaEngine_Object_FindSceneObjectsOfType(MonoReflectionType* type)
{
    return FindAllObjectsOfType(type, kFindSceneObjects);
}

extern "C" MonoArray* ZorvaEngine_Object_FindObjectsOfTypeIncludingAssets(MonoReflectionType* type)
{
    return FindAllObjectsOfType(type, kFindObjectsIncludingAssets);
}
