// Internal calls of script behaviours: timed calls, coroutines and the GUI layout switch.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ZorvaEngineMonoBehaviour.generated.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingUtility.h"

// Lets scripts schedule calls by method name, run coroutines and switch GUI layout on their own
// behaviour. Apart from the empty constructor, the calls resolve the managed object to its native
// MonoBehaviour and forward to it, so no timer or coroutine is tracked here. Invoke is routed
// through InvokeRepeating, so both share one rate check and one way of scheduling.
extern "C" void ZorvaEngine_MonoBehaviour_Internal_CancelInvokeAll(MonoObject* self)
{
    ScriptingWrapperToReceiver<MonoBehaviour>(self).CancelAllInvokes();
}

extern "C" MonoBoolean ZorvaEngine_MonoBehaviour_Internal_IsInvokingAll(MonoObject* self)
{
    return ScriptingWrapperToReceiver<MonoBehaviour>(self).IsInvokingAny();
}

extern "C" void ZorvaEngine_MonoBehaviour_InvokeRepeating(MonoObject* self, MonoString* methodName, float time, float repeatRate)
{
    MonoBehaviour& behaviour = ScriptingWrapperToReceiver<MonoBehaviour>(self);
    // Checked before the name is converted: the raise skips native destructors.
    if (!MonoBehaviour::IsValidInvokeRepeatRate(repeatRate))
        RaiseZorvaException("Invoke repeat rate has to be larger than 0.00001F)");
    // The native copy of the name is gone after this statement, so the behaviour cannot hold on to
    // the pointer it receives.
    behaviour.InvokeRepeating(ScriptingStringToStdString(methodName).c_str(), time, repeatRate);
}

extern "C" void ZorvaEngine_MonoBehaviour_Invoke(MonoObject* self, MonoString* methodName, float time)
{
    // A repeat rate of 0 stands for a single call: invoking Fire after 2 seconds becomes
    // InvokeRepeating with Fire, 2 and 0. The rate check must therefore go on accepting 0, or
    // every plain Invoke would raise.
    ZorvaEngine_MonoBehaviour_InvokeRepeating(self, methodName, time, 0.0f);
}

extern "C" void ZorvaEngine_MonoBehaviour_CancelInvoke(MonoObject* self, MonoString* methodName)
{
    ScriptingWrapperToReceiver<MonoBehaviour>(self).CancelInvoke(ScriptingStringToStdString(methodName).c_str());
}

extern "C" MonoBoolean ZorvaEngine_MonoBehaviour_IsInvoking(MonoObject* self, MonoString* methodName)
{
    // Asks about one method name only, whereas IsInvokingAll asks about any pending call.
    return ScriptingWrapperToReceiver<MonoBehaviour>(self).IsInvoking(ScriptingStringToStdString(methodName).c_str());
}

extern "C" MonoObject* ZorvaEngine_MonoBehaviour_StartCoroutine_Auto(MonoObject* self, MonoObject* routine)
{
    // Takes an enumerator the script has already created, while StartCoroutine takes a method name
    // and an optional value.
    return ScriptingWrapperToReceiver<MonoBehaviour>(self).StartCoroutineFromEnumerator(routine);
}

extern "C" MonoObject* ZorvaEngine_MonoBehaviour_StartCoroutine(MonoObject* self, MonoString* methodName, MonoObject* value)
{
    MonoBehaviour& behaviour = ScriptingWrapperToReceiver<MonoBehaviour>(self);
    return behaviour.StartCoroutineManaged(ScriptingStringToStdString(methodName).c_str(), value);
}

extern "C" void ZorvaEngine_MonoBehaviour_StopCoroutine(MonoObject* self, MonoString* methodName)
{
    ScriptingWrapperToReceiver<MonoBehaviour>(self).StopCoroutine(ScriptingStringToStdString(methodName).c_str());
}

extern "C" void ZorvaEngine_MonoBehaviour_StopAllCoroutines(MonoObject* self)
{
    ScriptingWrapperToReceiver<MonoBehaviour>(self).StopAllCoroutines();
}

extern "C" MonoBoolean ZorvaEngine_MonoBehaviour_get_useGUILayout(MonoObject* self)
{
    return ScriptingWrapperToReceiver<MonoBehaviour>(self).GetUseGUILayout();
}

extern "C" void ZorvaEngine_MonoBehaviour_set_useGUILayout(MonoObject* self, MonoBoolean use)
{
    ScriptingWrapperToReceiver<MonoBehaviour>(self).SetUseGUILayout(use != 0);
}

// A script object made with new by script code stays unbound.
extern "C" void ZorvaEngine_MonoBehaviour_ctor(MonoObject*)
{
}
