// Internal calls of behaviours.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ZorvaEngineBehaviour.generated.h"

#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Scripting/ScriptingUtility.h"

// Scripts read and write a behaviour's enabled state here; both calls resolve the wrapper to a
// native reference first and then forward to the Behaviour.
extern "C" MonoBoolean ZorvaEngine_Behaviour_get_enabled(MonoObject* self)
{
    return ScriptingWrapperToReceiver<Behaviour>(self).GetEnabled();
}

extern "C" void ZorvaEngine_Behaviour_set_enabled(MonoObject* self, MonoBoolean enabled)
{
    ScriptingWrapperToReceiver<Behaviour>(self).SetEnabled(enabled != 0);
}
