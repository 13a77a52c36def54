// Internal calls of components: the owning game object's components by type.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ZorvaEngineComponent.generated.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"

namespace
{
// The receiver's game object; raises for a missing receiver, then for a
// component attached to none.
GameObject& ReceiverGameObject(MonoObject* self)
{
    GameObject* gameObject = ScriptingWrapperToReceiver<Component>(self).GetGameObjectPtr();
    if (gameObject == nullptr)
        RaiseZorvaException("The component is not attached to any game object!");
    return *gameObject;
}
}

extern "C" MonoObject* ZorvaEngine_Component_GetComponent(MonoObject* self, MonoReflectionType* type)
{
    return GetComponentByScriptingType(ReceiverGameObject(self), type);
}

extern "C" MonoArray* ZorvaEngine_Component_GetComponents(MonoObject* self, MonoReflectionType* type)
{
    return GetComponentsByScriptingType(ReceiverGameObject(self), type, false);
}

extern "C" MonoArray* ZorvaEngine_Component_GetComponentsWithCorrectReturnType(MonoObject* self, MonoReflectionType* type)
{
    return GetComponentsByScriptingType(ReceiverGameObject(self), type, true);
}
