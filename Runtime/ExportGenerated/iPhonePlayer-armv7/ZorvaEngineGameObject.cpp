// Internal calls of game objects: their components by type.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ZorvaEngineGameObject.generated.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"

extern "C" MonoObject* ZorvaEngine_GameObject_GetComponent(MonoObject* self, MonoReflectionType* type)
{
    return GetComponentByScriptingType(ScriptingWrapperToReceiver<GameObject>(self), type);
}

extern "C" MonoArray* ZorvaEngine_GameObject_GetComponents(MonoObject* self, MonoReflectionType* type)
{
    return GetComponentsByScriptingType(ScriptingWrapperToReceiver<GameObject>(self), type, false);
}

extern "C" MonoArray* ZorvaEngine_GameObject_GetComponentsWithCorrectReturnType(MonoObject* self, MonoReflectionType* type)
{
    return GetComponentsByScriptingType(ScriptingWrapperToReceiver<GameObject>(self), type, true);
}
