#pragma once
// What the engine asks of the script runtime, which sits above it: the
// object model, the component rules and the loader each have their questions.
// The runtime installs its answers when it starts; until then (and in a
// process without scripts) each default answers as a runtime without scripts.
#include <cstdint>
#include <string>
#include <vector>

class Component;
class Object;

// Managed objects of the script runtime, seen by the object model only as
// opaque pointers.
struct ScriptingObject;
typedef ScriptingObject* ScriptingObjectPtr;

// What the object model needs of the script runtime: garbage-collector
// handles of managed wrappers, and the wrapper's cached native pointer. The
// script runtime installs its implementation when it starts; until then (and
// in a process without scripts) the "no script runtime" default answers as a
// runtime that holds no managed objects.
class ScriptingInterface
{
public:
    virtual ~ScriptingInterface() {}

    // A handle that keeps the wrapper alive and in place (0 when none can be made).
    virtual uint32_t NewPinnedHandle(ScriptingObjectPtr object) = 0;
    // A weak handle that tracks resurrection.
    virtual uint32_t NewWeakHandle(ScriptingObjectPtr object) = 0;
    // The handle's target; null once the collector took it.
    virtual ScriptingObjectPtr GetHandleTarget(uint32_t handle) = 0;
    virtual void FreeHandle(uint32_t handle) = 0;
    // Writes null into the wrapper's cached pointer to its native object, so
    // scripts fall back to the instance ID.
    virtual void ClearCachedNativePointer(ScriptingObjectPtr wrapper) = 0;
};

// The installed runtime, never null: the "no script runtime" default when none is set.
ScriptingInterface& GetScriptingInterface();
// Null restores the default.
void SetScriptingInterface(ScriptingInterface* scripting);

// Classes of the script runtime, opaque to the engine.
struct ScriptingClass;
typedef ScriptingClass* ScriptingClassPtr;

// What the component rules ask of the script runtime about script assets
// (MonoScript objects), script behaviours (MonoBehaviour components) and
// script classes. The script runtime installs its implementation; until
// then the "no script runtime" default answers as a runtime without scripts.
class ComponentScriptingInterface
{
public:
    // Script states of a script asset.
    enum
    {
        kScriptUsable = 0,
        kScriptNotCompiled = -1,
        kScriptFileNameMismatch = 4,
        kScriptAbstractOrInterface = 5,
    };

    virtual ~ComponentScriptingInterface() {}

    // --- Script assets
    virtual int GetScriptState(Object& script) = 0;
    virtual bool IsEditorScript(Object& script) = 0;
    // Null when the script has no class.
    virtual ScriptingClassPtr GetScriptClass(Object& script) = 0;
    // The script asset registered for a class, or for a class name; null when none.
    virtual Object* FindScriptForClass(ScriptingClassPtr klass) = 0;
    virtual Object* FindScriptByClassName(const std::string& className) = 0;

    // --- Script classes
    virtual std::string GetClassName(ScriptingClassPtr klass) = 0;
    virtual std::string GetClassNamespace(ScriptingClassPtr klass) = 0;
    // The type attributes carry the interface flag (0x20).
    virtual bool IsInterface(ScriptingClassPtr klass) = 0;
    virtual bool IsGeneric(ScriptingClassPtr klass) = 0;
    // True when klass is parent or derives from it.
    virtual bool IsSameOrSubclass(ScriptingClassPtr klass, ScriptingClassPtr parent) = 0;
    // The component types the class requires; entries may be null.
    virtual std::vector<ScriptingClassPtr> GetRequiredComponents(ScriptingClassPtr klass) = 0;
    // The managed class the runtime keeps for an engine class; null when none.
    virtual ScriptingClassPtr GetCommonClass(int classID) = 0;

    // --- Script behaviours
    virtual Object* GetBehaviourScript(Component& behaviour) = 0;
    // The class of the behaviour's script; null when there is none.
    virtual ScriptingClassPtr GetBehaviourClass(Component& behaviour) = 0;
    // Stores the script (null for none) and makes the managed instance.
    virtual void BindScript(Component& behaviour, Object* script) = 0;
    virtual bool IsBehaviourBeingDestroyed(Component& behaviour) = 0;
};

// The installed runtime, never null.
ComponentScriptingInterface& GetComponentScriptingInterface();
// Null restores the default.
void SetComponentScriptingInterface(ComponentScriptingInterface* scripting);

// What loading and unloading need of the script runtime: attaching the
// loading thread to the runtime's domain, full garbage collections, and the
// two questions asked of script behaviours while unused assets are
// unloaded. The script runtime installs its implementation when it starts;
// until then (and in a process without scripts) the default answers as a
// runtime that holds no managed objects.
class LoadingScriptingInterface
{
public:
    virtual ~LoadingScriptingInterface() {}

    // The calling thread's current domain (null without a runtime).
    virtual void* GetCurrentDomain() = 0;
    // Attaches the calling thread to the domain; null attaches nothing.
    virtual void AttachCurrentThread(void* domain) = 0;
    virtual void DetachCurrentThread() = 0;
    // A full collection of the managed heap.
    virtual void CollectGarbage() = 0;

    // Drops the behaviour's managed instance and its script-class binding.
    virtual void ReleaseScriptInstance(Object& behaviour) = 0;
    // Runs the behaviour's disable hooks when it is active and answers
    // whether no managed instance is left, so that it may be deleted.
    virtual bool PrepareBehaviourForUnload(Object& behaviour) = 0;
};

// The installed runtime, never null.
LoadingScriptingInterface& GetLoadingScriptingInterface();
// Null restores the default.
void SetLoadingScriptingInterface(LoadingScriptingInterface* scripting);
