#pragma once
// What loading and unloading need of the script runtime: attaching the
// loading thread to the runtime's domain, full garbage collections, and the
// two questions asked of script behaviours while unused assets are
// unloaded. The script runtime installs its implementation when it starts;
// until then (and in a process without scripts) the default answers as a
// runtime that holds no managed objects.
class Object;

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
