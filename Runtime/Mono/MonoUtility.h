#pragma once
// Script exceptions turned into log entries, the one-argument passing rules
// shared by every call of a script method with an argument, the engine's GC
// handles, and the queue that moves native releases from the runtime's
// finalizer thread to the main thread.
#include <cstdint>
#include <string>

#include "Runtime/Mono/MonoIncludes.h"

// Logs the exception with its message, its processed stack trace and the
// file and line of the first project frame (mode 0x20104).
void LogScriptingException(MonoObject* exception, int instanceID, const std::string& prefix);
// The managed post-processing of a raw stack trace; false when it threw.
bool PostprocessStackTrace(const char* rawTrace, std::string& result);
// The file and line of a processed trace: the first "(at file:line)" whose
// file is a project file (below the data folder, or relative), else the
// first one; "" and -1 without any.
void ExtractStackTraceLocation(const std::string& processedTrace, const std::string& dataFolder, std::string& file, int& line);

// Method lookups that walk the class and then each base class.
// The first method of exactly that name whose static kind matches.
MonoMethod* FindMethodByName(MonoClass* klass, const char* name, bool isStatic);
// The first instance method of that name without parameters.
MonoMethod* FindMethodWithoutParameters(MonoClass* klass, const char* name);
// The first instance method whose name ends with the suffix (explicit
// interface implementations carry the interface's name in front).
MonoMethod* FindMethodByNameSuffix(MonoClass* klass, const char* suffix);

// How one argument reaches a one-parameter method.
struct ScriptArgument
{
    enum Kind
    {
        // Passed as it is (or as the address of its value).
        kDirect,
        // The managed binder must convert it (SetupCoroutine).
        kThroughBinder,
    };
    Kind kind;
    void* pointer;
    // Storage of converted numbers.
    union
    {
        int32_t intValue;
        float floatValue;
        double doubleValue;
    };
};
// The argument as the parameter takes it: primitives of the same type by
// value, value types of exactly the parameter's class unboxed, references the
// parameter's class accepts as they are. With convertNumbers, int, float and
// double also convert into one another (an int parameter truncates toward zero).
ScriptArgument PrepareScriptArgument(MonoType* parameterType, MonoObject* argument, bool convertNumbers);

// A full collection. The runtime's own entry for it cannot be called from
// native code on this runtime; the class library's collection is called instead.
void CollectScriptingGarbage();

// What the object model, the component rules and the loader ask of the
// script runtime, served by it from start-up to shutdown.
void InstallScriptingInterfaces();
void RemoveScriptingInterfaces();

// Every GC handle the engine holds is made and freed here, so the ones still
// held can be counted: none once the engine's objects are gone. The process
// ends without the runtime's own cleanup, which would otherwise free them.
uint32_t NewScriptingGCHandle(MonoObject* object, bool pinned);
uint32_t NewScriptingWeakGCHandle(MonoObject* object);
// 0 is no handle and is ignored.
void FreeScriptingGCHandle(uint32_t handle);
int GetScriptingGCHandleCount();

// Finalizers run on the runtime's finalizer thread; the native records they
// release are owned by the main thread. A finalizer only queues the release;
// the main thread runs the queue every frame (and at shutdown).
typedef void (*FinalizerRelease)(void* record);
void QueueReleaseFromFinalizer(FinalizerRelease release, void* record);
void RunQueuedFinalizerReleases();
