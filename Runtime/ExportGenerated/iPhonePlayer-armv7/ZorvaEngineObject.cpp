// Internal calls of the managed object base.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ZorvaEngineObject.generated.h"

#include "Runtime/Misc/CloneObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLevelState.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/LogAssert.h"

// Serves the calls that scripts can make on any engine object: its text form, name and flags,
// comparison, search by type, copying and destruction. Calls that need a live object resolve the
// wrapper to a reference, while those that must cope with a missing one use a lookup that can
// yield null. Delayed destruction needs neither and works from the instance ID alone.
extern "C" MonoString* ZorvaEngine_Object_ToString(MonoObject* self)
{
    Object* object = ScriptingWrapperToObject(self, ClassID(Object));
    // Turning an object into text has to work for a missing one too, so this answers with a word
    // and does not raise.
    if (object == nullptr)
        return CreateScriptingString("null");
    std::string className;
    // Script components share one native class ID, so the native class name could not tell them
    // apart, and the script's own class is used. A light on Lamp gives "Lamp (ZorvaEngine.Light)",
    // a script class Patrol gives "Lamp (Patrol)".
    if (object->GetClassID() == ClassID(MonoBehaviour))
        className = static_cast<MonoBehaviour*>(object)->GetScriptFullClassName();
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
    // Resolved first, so that no native string exists yet if this raises.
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
    // Passes the same flag as FindObjectsOfType, so both search the same set. Only the
    // IncludingAssets call widens it.
    return FindAllObjectsOfType(type, kFindSceneObjects);
}

extern "C" MonoArray* ZorvaEngine_Object_FindObjectsOfTypeIncludingAssets(MonoReflectionType* type)
{
    return FindAllObjectsOfType(type, kFindObjectsIncludingAssets);
}

extern "C" MonoObject* ZorvaEngine_Object_Internal_CloneSingle(MonoObject* data)
{
    return ObjectToScriptingWrapper(CloneObject(ScriptingWrapperToReceiver<Object>(data)));
}

extern "C" MonoObject* ZorvaEngine_Object_INTERNAL_CALL_Internal_InstantiateSingle(MonoObject* data, Vector3f* position,
                                                                                Quaternionf* rotation)
{
    return ObjectToScriptingWrapper(InstantiateObject(ScriptingWrapperToReceiver<Object>(data), *position, *rotation));
}

// Destruction never raises: it works from the instance ID, 0 for null.
extern "C" void ZorvaEngine_Object_Destroy(MonoObject* object, float delay)
{
    DestroyObjectFromScript(PPtr<Object>::FromInstanceID(object ? GetScriptingWrapperInstanceID(object) : 0), delay);
}

extern "C" void ZorvaEngine_Object_DestroyObject(MonoObject* object, float delay)
{
    // Forwards to Destroy, so null and the delay are treated alike in both.
    ZorvaEngine_Object_Destroy(object, delay);
}

// The flag is not acted on: assets are destroyed as readily as scene objects.
extern "C" void ZorvaEngine_Object_DestroyImmediate(MonoObject* object, MonoBoolean)
{
    // Resolves the object right away instead of passing an ID, and takes no delay. A null result
    // is handed on untested.
    DestroyImmediateFromScript(ScriptingWrapperToObject(object, ClassID(Object)));
}

extern "C" void ZorvaEngine_Object_DontDestroyOnLoad(MonoObject* target)
{
    // A missing object is skipped silently, with no exception.
    if (Object* object = ScriptingWrapperToObject(target, ClassID(Object)))
        DontDestroyOnLoad(object);
}
