/*
 * Calls the script handlers of one animation event. FireAnimationEvent walks the game object's
 * components in order, asks each script behaviour for a method of the event's name, has
 * PrepareArgument turn the event into that method's one argument, and invokes it. A refused
 * signature or a thrown exception is logged and the walk goes on to the next component. Since a
 * handler may destroy objects, the game object and the behaviour are looked up again by instance
 * ID instead of being kept as pointers across a call.
 */
#include "Runtime/Animation/AnimationEvent.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kRefusedSignature[] =
    "Failed to call AnimationEvent %s of class %s.\nThe function must have either 0 or 1 parameters and the "
    "parameter can only be: string, float, int, enum, Object and AnimationEvent.";

// The argument the method's one parameter takes; false for a refused type.
// The copies live in the caller's frame until the call returns.
bool PrepareArgument(MonoType* type, const AnimationEvent& event, AnimationState& state, int32_t& intCopy,
                     float& floatCopy, void*& argument, MonoObject*& eventObject)
{
    const CommonScriptingClasses& common = GetMonoManager().GetCommonClasses();
    switch (mono_type_get_type(type))
    {
    case MONO_TYPE_I4:
        intCopy = event.intParameter;
        // Mono takes a value-type argument as the address of the value, so the copy must outlive
        // this function; strings and objects are passed as the object pointer itself.
        argument = &intCopy;
        return true;
    case MONO_TYPE_R4:
        floatCopy = event.floatParameter;
        argument = &floatCopy;
        return true;
    case MONO_TYPE_STRING:
        argument = CreateScriptingStringFromStd(event.data);
        return true;
    case MONO_TYPE_VALUETYPE:
        // An enum travels as the event's int; any other struct is refused.
        if (!mono_class_is_enum(mono_class_from_mono_type(type)))
            return false;
        intCopy = event.intParameter;
        argument = &intCopy;
        return true;
    case MONO_TYPE_CLASS:
    {
        MonoClass* klass = mono_class_from_mono_type(type);
        // The null test keeps an unresolved class from matching a common.animationEvent that is
        // null too.
        if (klass != nullptr && klass == common.animationEvent)
        {
            eventObject = mono_object_new(mono_domain_get(), klass);
            if (eventObject == nullptr)
                return false;
            // The script object holds the address of the caller's event, not a copy, which is why
            // FireAnimationEvent clears the field once the handler returns.
            ScriptingObjectFirstField(eventObject) = const_cast<AnimationEvent*>(&event);
            const_cast<AnimationEvent&>(event).stateSender = &state;
            argument = eventObject;
            return true;
        }
        if (klass != nullptr && common.engineObject != nullptr &&
            (klass == common.engineObject || mono_class_is_subclass_of(klass, common.engineObject, false)))
        {
            argument = ObjectToScriptingWrapper(event.objectReferenceParameter.Dereference());
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}
} // namespace

bool FireAnimationEvent(const AnimationEvent& event, AnimationState& state, Animation& animation)
{
    GameObject* go = animation.GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
        return false;
    // The behaviours are found by instance ID, one at a time: a handler may
    // add or destroy components of the game object.
    const int goID = go->GetInstanceID();
    for (int i = 0;; ++i)
    {
        go = static_cast<GameObject*>(Object::FindInstanceInMemory(goID));
        // The count is read again each round, since the handler just called may have changed it. A
        // game object that is gone ends the loop, still with true.
        if (go == nullptr || i >= go->GetComponentCount())
            break;
        if (go->GetComponentClassIDAtIndex(i) != ClassID(MonoBehaviour))
            continue;
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(go->GetComponentPtrAtIndex(i));
        if (behaviour == nullptr)
            continue;
        MonoObject* instance = behaviour->GetInstance();
        if (instance == nullptr)
            continue;
        MonoMethod* method = behaviour->FindMethod(event.functionName.c_str());
        if (method == nullptr)
            continue;

        MonoMethodSignature* signature = mono_method_signature(method);
        const uint32_t count = mono_signature_get_param_count(signature);
        int32_t intCopy = 0;
        float floatCopy = 0.0f;
        void* argument = nullptr;
        MonoObject* eventObject = nullptr;
        // No parameters is accepted as it stands, one is decided by PrepareArgument, and two or
        // more stay refused.
        bool accepted = count == 0;
        if (count == 1)
        {
            void* iterator = nullptr;
            MonoType* type = mono_signature_get_params(signature, &iterator);
            accepted = type != nullptr &&
                       PrepareArgument(type, event, state, intCopy, floatCopy, argument, eventObject);
        }
        if (!accepted)
        {
            LogMessageString(FormatString(kRefusedSignature, mono_method_get_name(method),
                                          behaviour->GetScriptClassName().c_str()),
                             0, "Runtime/Animation/AnimationEvent", 117, kLogModeError, behaviour->GetInstanceID(), 0);
            continue;
        }

        const int behaviourID = behaviour->GetInstanceID();
        void* arguments[1] = { argument };
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(method, instance, count == 1 ? arguments : nullptr, &exception);
        // A script may keep the event object after the call, so its pointer to the native event is
        // cut.
        if (eventObject != nullptr)
        {
            const_cast<AnimationEvent&>(event).stateSender = nullptr;
            ScriptingObjectFirstField(eventObject) = nullptr;
        }
        // The handler may have destroyed the behaviour.
        behaviour = static_cast<MonoBehaviour*>(Object::FindInstanceInMemory(behaviourID));
        // The exception is logged by ID, which needs no live behaviour. A void method returns null
        // here and so starts no coroutine.
        if (exception != nullptr)
            LogScriptingException(exception, behaviourID, "");
        else if (result != nullptr && behaviour != nullptr && behaviour->GetInstance() != nullptr)
            behaviour->CreateCoroutine(result, method);
    }
    return true;
}
