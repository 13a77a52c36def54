#pragma once
#include <cstdint>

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
