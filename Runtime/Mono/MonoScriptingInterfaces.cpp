/*
 * Gives engine code access to the script runtime through three adapters without state of their
 * own. They turn opaque scripting pointers and plain object references into Mono types, then pass
 * each request to the runtime, to MonoScript and MonoBehaviour, or to the shared helpers.
 * InstallScriptingInterfaces publishes one instance of each adapter, and RemoveScriptingInterfaces
 * withdraws all three together.
 */
#include <cstring>

#include "Runtime/BaseClasses/ScriptingInterface.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"

// The script runtime's answers to the object model (GC handles and wrapper
// pointers), the component rules (script assets, classes and behaviours) and
// the loader (thread attachment, collections, behaviours being unloaded).
namespace
{
// The opaque pointer and the Mono pointer are one address under two types, so this conversion and
// its reverse pass null through unchanged.
MonoClass* ToClass(ScriptingClassPtr klass)
{
    return reinterpret_cast<MonoClass*>(klass);
}

ScriptingClassPtr FromClass(MonoClass* klass)
{
    return reinterpret_cast<ScriptingClassPtr>(klass);
}

// The cast is unchecked: the caller must pass an object that really is a MonoScript. AsBehaviour
// asks the same for behaviours.
MonoScript& AsScript(Object& script)
{
    return static_cast<MonoScript&>(script);
}

MonoBehaviour& AsBehaviour(Object& behaviour)
{
    return static_cast<MonoBehaviour&>(behaviour);
}

class MonoScriptingInterface : public ScriptingInterface
{
public:
    uint32_t NewPinnedHandle(ScriptingObjectPtr object) override
    {
        // Pinning keeps the object at its address for as long as the handle lives, so native code
        // may hold the raw pointer.
        return NewScriptingGCHandle(reinterpret_cast<MonoObject*>(object), true);
    }
    uint32_t NewWeakHandle(ScriptingObjectPtr object) override
    {
        // Null gets handle 0, which GetHandleTarget and FreeHandle both accept as "no handle".
        return object ? NewScriptingWeakGCHandle(reinterpret_cast<MonoObject*>(object)) : 0;
    }
    ScriptingObjectPtr GetHandleTarget(uint32_t handle) override
    {
        // A weak handle whose object was collected gives null as well, so the result has to be
        // tested even for a valid handle.
        return handle ? reinterpret_cast<ScriptingObjectPtr>(mono_gchandle_get_target(handle)) : nullptr;
    }
    void FreeHandle(uint32_t handle) override { FreeScriptingGCHandle(handle); }
    void ClearCachedNativePointer(ScriptingObjectPtr wrapper) override
    {
        MonoObject* object = reinterpret_cast<MonoObject*>(wrapper);
        // Only the pointer is cleared. The instance ID is written back unchanged, so the wrapper
        // can still be looked up by ID.
        SetScriptingWrapperFields(object, GetScriptingWrapperInstanceID(object), nullptr);
    }
};


class MonoComponentScriptingInterface : public ComponentScriptingInterface
{
public:
    int GetScriptState(Object& script) override { return AsScript(script).GetScriptType(); }
    bool IsEditorScript(Object& script) override { return AsScript(script).IsEditorScript(); }
    ScriptingClassPtr GetScriptClass(Object& script) override { return FromClass(AsScript(script).GetClass()); }
    Object* FindScriptForClass(ScriptingClassPtr klass) override { return FindMonoScriptByClass(ToClass(klass)); }
    Object* FindScriptByClassName(const std::string& className) override { return FindMonoScriptByClassName(className); }

    std::string GetClassName(ScriptingClassPtr klass) override { return mono_class_get_name(ToClass(klass)); }
    std::string GetClassNamespace(ScriptingClassPtr klass) override { return mono_class_get_namespace(ToClass(klass)); }
    bool IsInterface(ScriptingClassPtr klass) override { return (mono_class_get_flags(ToClass(klass)) & MONO_TYPE_ATTR_INTERFACE) != 0; }
    // Metadata names of generic classes end in a backtick and the number of type parameters, as in
    // List`1, so the name alone answers this.
    bool IsGeneric(ScriptingClassPtr klass) override { return strchr(mono_class_get_name(ToClass(klass)), '`') != nullptr; }
    bool IsSameOrSubclass(ScriptingClassPtr klass, ScriptingClassPtr parent) override
    {
        return ScriptingClassIsSubclassOf(ToClass(klass), ToClass(parent));
    }

    // The attribute helper's answer for the class; none without the helper.
    std::vector<ScriptingClassPtr> GetRequiredComponents(ScriptingClassPtr klass) override
    {
        std::vector<ScriptingClassPtr> required;
        MonoManager* manager = GetMonoManagerIfExists();
        MonoMethod* helper = manager ? manager->GetCommonClasses().getRequiredComponents : nullptr;
        if (helper == nullptr || klass == nullptr)
            return required;
        // The helper takes a System.Type, so the class is first turned into its reflection object
        // in the current domain.
        void* args[] = { mono_type_get_object(mono_domain_get(), mono_class_get_type(ToClass(klass))) };
        MonoArray* types = reinterpret_cast<MonoArray*>(CallScriptingMethod(helper, args));
        // A null result counts as an empty array, so the class is then treated as requiring
        // nothing.
        for (int i = 0; i < GetScriptingArrayLengthOrZero(types); ++i)
            required.push_back(FromClass(ScriptingTypeToClass(mono_array_get(types, MonoReflectionType*, i))));
        return required;
    }

    ScriptingClassPtr GetCommonClass(int classID) override
    {
        MonoManager* manager = GetMonoManagerIfExists();
        return manager ? FromClass(manager->GetCommonClass(classID)) : nullptr;
    }

    Object* GetBehaviourScript(Component& behaviour) override { return AsBehaviour(behaviour).GetScript().Dereference(); }
    ScriptingClassPtr GetBehaviourClass(Component& behaviour) override
    {
        MonoScript* script = AsBehaviour(behaviour).GetScript().Dereference();
        // Null has two causes: the script reference does not resolve, or the script exists but its
        // class was not found or is not usable.
        return script ? FromClass(script->GetClass()) : nullptr;
    }
    void BindScript(Component& behaviour, Object* script) override
    {
        AsBehaviour(behaviour).SetScript(PPtr<MonoScript>(static_cast<MonoScript*>(script)));
    }
    bool IsBehaviourBeingDestroyed(Component& behaviour) override { return AsBehaviour(behaviour).IsBeingDestroyed(); }
};

class MonoLoadingScriptingInterface : public LoadingScriptingInterface
{
public:
    void* GetCurrentDomain() override { return mono_domain_get(); }
    void AttachCurrentThread(void* domain) override
    {
        // A new thread has no domain of its own yet, so it is given one that GetCurrentDomain read
        // on an attached thread. A null domain makes this a no-op.
        if (domain != nullptr)
            mono_thread_attach(static_cast<MonoDomain*>(domain));
    }
    void DetachCurrentThread() override
    {
        // A thread that was not attached has no current domain, so detaching it does nothing.
        if (mono_domain_get() != nullptr)
            mono_thread_detach(mono_thread_current());
    }
    void CollectGarbage() override { CollectScriptingGarbage(); }
    void ReleaseScriptInstance(Object& behaviour) override { AsBehaviour(behaviour).ReleaseInstance(); }
    bool PrepareBehaviourForUnload(Object& behaviour) override { return AsBehaviour(behaviour).CallDisableForUnload(); }
};

// The setters receive plain addresses, so the three instances have static storage and outlive each
// installation.
MonoScriptingInterface gObjectModelInterface;
MonoComponentScriptingInterface gComponentInterface;
MonoLoadingScriptingInterface gLoadingInterface;
}

void InstallScriptingInterfaces()
{
    SetScriptingInterface(&gObjectModelInterface);
    SetComponentScriptingInterface(&gComponentInterface);
    SetLoadingScriptingInterface(&gLoadingInterface);
}

void RemoveScriptingInterfaces()
{
    SetScriptingInterface(nullptr);
    SetComponentScriptingInterface(nullptr);
    SetLoadingScriptingInterface(nullptr);
}
