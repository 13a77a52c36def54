/*
 * Holds three sets of script-runtime functions for the engine to call, each replaceable at run
 * time. Each Get function returns what the matching Set function installed last, or else a default
 * object whose answers are mostly null, zero, false or empty. Callers can therefore use the
 * interfaces without first asking whether a script runtime exists. The three slots are
 * independent, so installing one leaves the others as they were.
 */
#include "Runtime/BaseClasses/ScriptingInterface.h"

namespace
{
// The installed answers of one interface, or its default. Constant-initialised,
// so the engine may ask before any constructor has run.
template<class Interface>
class InstalledInterface
{
public:
    constexpr explicit InstalledInterface(Interface& fallback) : m_Fallback(fallback), m_Installed(&fallback) {}
    // Never refers to null: the pointer starts at the fallback and Set swaps a null for it.
    Interface& Get() const { return *m_Installed; }
    // Passing null goes back to the default. Only the pointer is kept and nothing here deletes it,
    // so the installed object must outlive its time in the slot.
    void Set(Interface* installed) { m_Installed = installed ? installed : &m_Fallback; }

private:
    Interface& m_Fallback;
    Interface* m_Installed;
};

// Both New functions return 0 and GetHandleTarget gives null for any handle, so code that stores a
// handle and looks it up later finds no object.
class NoScriptRuntime : public ScriptingInterface
{
public:
    uint32_t NewPinnedHandle(ScriptingObjectPtr) override { return 0; }
    uint32_t NewWeakHandle(ScriptingObjectPtr) override { return 0; }
    ScriptingObjectPtr GetHandleTarget(uint32_t) override { return nullptr; }
    void FreeHandle(uint32_t) override {}
    void ClearCachedNativePointer(ScriptingObjectPtr) override {}
};

NoScriptRuntime gNoScriptRuntime;
InstalledInterface<ScriptingInterface> gScripting(gNoScriptRuntime);
}

ScriptingInterface& GetScriptingInterface()
{
    return gScripting.Get();
}

void SetScriptingInterface(ScriptingInterface* scripting)
{
    gScripting.Set(scripting);
}

// ---------------------------------------------------------------- component rules

namespace
{
// Reports each script as not compiled and each class or script lookup as null, so no behaviour is
// tied to a script; IsSameOrSubclass is false even for a class compared with itself.
class NoScriptComponents : public ComponentScriptingInterface
{
public:
    int GetScriptState(Object&) override { return kScriptNotCompiled; }
    bool IsEditorScript(Object&) override { return false; }
    ScriptingClassPtr GetScriptClass(Object&) override { return nullptr; }
    Object* FindScriptForClass(ScriptingClassPtr) override { return nullptr; }
    Object* FindScriptByClassName(const std::string&) override { return nullptr; }
    std::string GetClassName(ScriptingClassPtr) override { return std::string(); }
    std::string GetClassNamespace(ScriptingClassPtr) override { return std::string(); }
    bool IsInterface(ScriptingClassPtr) override { return false; }
    bool IsGeneric(ScriptingClassPtr) override { return false; }
    bool IsSameOrSubclass(ScriptingClassPtr, ScriptingClassPtr) override { return false; }
    std::vector<ScriptingClassPtr> GetRequiredComponents(ScriptingClassPtr) override { return {}; }
    ScriptingClassPtr GetCommonClass(int) override { return nullptr; }
    Object* GetBehaviourScript(Component&) override { return nullptr; }
    ScriptingClassPtr GetBehaviourClass(Component&) override { return nullptr; }
    void BindScript(Component&, Object*) override {}
    bool IsBehaviourBeingDestroyed(Component&) override { return false; }
};

NoScriptComponents gNoScriptComponents;
InstalledInterface<ComponentScriptingInterface> gComponentScripting(gNoScriptComponents);
}

ComponentScriptingInterface& GetComponentScriptingInterface()
{
    return gComponentScripting.Get();
}

void SetComponentScriptingInterface(ComponentScriptingInterface* scripting)
{
    gComponentScripting.Set(scripting);
}

// ---------------------------------------------------------------- loading

namespace
{
// The functions that return nothing have empty bodies, so loading code can keep its attach and
// detach calls in place without a runtime.
class NoLoadingScripting : public LoadingScriptingInterface
{
public:
    void* GetCurrentDomain() override { return nullptr; }
    void AttachCurrentThread(void*) override {}
    void DetachCurrentThread() override {}
    void CollectGarbage() override {}
    void ReleaseScriptInstance(Object&) override {}
    // Without a runtime no behaviour holds a managed instance.
    bool PrepareBehaviourForUnload(Object&) override { return true; }
};

NoLoadingScripting gNoLoadingScripting;
InstalledInterface<LoadingScriptingInterface> gLoadingScripting(gNoLoadingScripting);
}

LoadingScriptingInterface& GetLoadingScriptingInterface()
{
    return gLoadingScripting.Get();
}

void SetLoadingScriptingInterface(LoadingScriptingInterface* scripting)
{
    gLoadingScripting.Set(scripting);
}
