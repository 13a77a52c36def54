#pragma once
// The operations with which native code handles managed values: strings,
// arrays, System.Type objects, the managed wrapper of a native object and
// exceptions raised into scripts. The generated bindings call these
// thousands of times, so their answers at null and at the edges are part of
// the managed API's contract. Then: script exceptions turned into log
// entries, the one-argument passing rules
// shared by every call of a script method with an argument, the engine's GC
// handles, and the queue that moves native releases from the runtime's
// finalizer thread to the main thread.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Mono/MonoTypes.h"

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

// Registers a native function as the internal call of that managed name.
// Internal calls take managed objects as they are, allocate, raise and call
// scripts, which the runtime allows only in its running state; so they are
// entered in that state, not in the blocking state the runtime gives a
// foreign call by default, where a collection starting inside one aborts the
// runtime and a raise leaves the thread in the wrong state.
void AddInternalCall(const char* name, const void* implementation);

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

// Exception texts are formatted into buffers of this many bytes, the
// terminator included (longer texts are cut).
const int kScriptingExceptionMessageBytes = 5120;

// ---------------------------------------------------------------- strings

// The object's ToString() through the ordinary invoke. The runtime's own
// entry for this enters a blocking region and then runs managed code in it:
// on an exception that reached native code its trace's formatting aborts the
// process. Null with *exception set when ToString itself throws.
MonoString* ScriptingObjectToString(MonoObject* object, MonoObject** exception);

// "" for null. Short ASCII strings are narrowed without the runtime's conversion.
std::string ScriptingStringToStdString(MonoString* string);
// Whether the managed string (null as empty) reads as the UTF-8 text, without
// converting it: code units are compared as they are while both are ASCII.
bool ScriptingStringEquals(MonoString* string, const std::string& text);
// The managed empty string when the text is null or the runtime rejects it.
MonoString* CreateScriptingString(const char* text);
MonoString* CreateScriptingStringFromStd(const std::string& text);
MonoString* CreateScriptingStringFromBytes(const char* bytes, size_t length);
// Copies UTF-16 units as bytes; false at the first unit of 128 or more.
bool NarrowAsciiUTF16(char* destination, const mono_unichar2* units, int count);

// ---------------------------------------------------------------- arrays and types

int GetScriptingArrayLength(MonoArray* array);
int GetScriptingArrayLengthOrZero(MonoArray* array);
MonoArray* CreateScriptingArray(MonoClass* elementClass, int length);
// A new one-dimensional array whose every element the caller writes before
// any script can see it. Elements holding no references are not cleared
// first (the runtime's own allocation clears them, which for whole mesh
// channels, pixel levels and particle lists cost more than the copy); the
// others come cleared, as from CreateScriptingArray.
MonoArray* CreateScriptingArrayToFill(MonoClass* elementClass, int length);
// A new array of count elements (none when the source is null) holding a copy
// of count x element size bytes.
MonoArray* CreateScriptingArrayFromData(const void* source, int count, MonoClass* elementClass);
MonoArray* CreateScripting2DArray(int length0, int length1, MonoClass* elementClass);
MonoArray* CreateScripting3DArray(int length0, int length1, int length2, MonoClass* elementClass);
// The lengths of an array of that rank, dimension 0 first (a [row, column]
// array gives rows, then columns); false for null or another rank.
bool GetScriptingArrayLengths(MonoArray* array, int rank, int* lengths);
// The address of element i of an array of elements of the given size.
char* GetScriptingArrayElementAddress(MonoArray* array, size_t elementSize, int index);
template<class T> T& GetScriptingArrayElement(MonoArray* array, int index)
{
    return *reinterpret_cast<T*>(GetScriptingArrayElementAddress(array, sizeof(T), index));
}

// Null for a null type.
MonoClass* ScriptingTypeToClass(MonoReflectionType* type);
// The engine class ID the managed class stands for, or -1: the first class of
// the engine namespace, walking the class and its bases, whose name is a
// registered engine class ("ScriptableObject" counts as "MonoBehaviour").
int GetClassIDForScriptingClass(MonoClass* klass);
// A class of the engine assembly that is not a script behaviour.
bool IsEngineScriptingClass(MonoClass* klass);
std::string GetScriptingClassName(MonoClass* klass);
// The items array field of a core-library List`1 instance type, else null.
MonoClassField* GetListItemsField(int typeCode, MonoType* type);
// Null for a null class.
MonoObject* NewScriptingObject(MonoClass* klass);
// Runs the parameterless constructor declared by the object's own class (if any).
void RunDefaultConstructor(MonoObject* object, MonoObject** exception);
void RunDefaultConstructorLogged(MonoObject* object);
// Whether the derived class is the base class or derives from it, interfaces included.
bool ScriptingClassIsSubclassOf(MonoClass* derived, MonoClass* base);
// No ahead-of-time entries exist on this runtime: always null.
void* GetDirectEntry(MonoMethod* method);

// ---------------------------------------------------------------- wrappers

// Where the instance ID and the cached native pointer sit inside a managed
// engine object; taken from the runtime when the engine assembly loads.
void SetScriptingWrapperFieldOffsets(int instanceIDOffset, int cachedPtrOffset);
int GetScriptingWrapperInstanceID(MonoObject* wrapper);
// Read inline: every internal call with a receiver reads it.
extern int gScriptingWrapperCachedPtrOffset;
inline void* GetScriptingWrapperCachedPtr(MonoObject* wrapper)
{
    return *reinterpret_cast<void**>(reinterpret_cast<char*>(wrapper) + gScriptingWrapperCachedPtrOffset);
}
void SetScriptingWrapperFields(MonoObject* wrapper, int instanceID, void* cachedPtr);
// The runtime's object header: the vtable and the synchronisation word.
const size_t kScriptingObjectHeaderBytes = 2 * sizeof(void*);
// The first data field of a managed handle object or tracked record.
inline void*& ScriptingObjectFirstField(MonoObject* object)
{
    return *reinterpret_cast<void**>(reinterpret_cast<char*>(object) + kScriptingObjectHeaderBytes);
}

// The object's managed wrapper, made and bound on first use; null for null,
// for an unbound class ID and for a MonoBehaviour without a script instance.
// An existing wrapper is answered inline, the rest by MakeScriptingWrapper.
MonoObject* MakeScriptingWrapper(Object* object);
inline MonoObject* ObjectToScriptingWrapper(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (ScriptingObjectPtr existing = object->GetManagedWrapper())
        return reinterpret_cast<MonoObject*>(existing);
    return MakeScriptingWrapper(object);
}
MonoObject* ObjectToScriptingWrapperFromGetter(Object* object, int ignoredClassID);
// Under the instance-ID map lock: the object's existing wrapper, or the given
// one bound to it.
MonoObject* BindScriptingWrapper(MonoObject* wrapper, Object* object);
MonoObject* InstanceIDToScriptingWrapper(int instanceID);
MonoObject* InstanceIDToScriptingWrapperThreadSafe(int instanceID, MonoClass* klass, int classID,
                                                    MonoClassField* field, void* reserved, bool threadSafe);
// A native record that is not an engine object and keeps, as its first word,
// the GC handle of the managed object shown for it. The handle is strong and
// the collector does not move objects, so the object it holds is kept beside
// it: reading it back through the handle takes the runtime's handle lock.
struct TrackedScriptingRecord
{
    uint32_t gcHandle = 0;
    MonoObject* object = nullptr;
};
MonoObject* GetOrCreateTrackedScriptingObject(TrackedScriptingRecord* record, MonoClass* klass);
// When the record goes: its live managed object no longer points at it, and
// the handle is freed.
void ReleaseTrackedScriptingObject(TrackedScriptingRecord* record);

// The engine object behind a wrapper: the cached pointer when set (inline),
// else the instance ID resolved (loading on demand) and tested for the class.
Object* ScriptingWrapperInstanceIDToObject(MonoObject* wrapper, int classID);
inline Object* ScriptingWrapperToObject(MonoObject* wrapper, int classID)
{
    if (wrapper == nullptr)
        return nullptr;
    if (void* cached = GetScriptingWrapperCachedPtr(wrapper))
        return static_cast<Object*>(cached);
    return ScriptingWrapperInstanceIDToObject(wrapper, classID);
}
template<class T> T* ScriptingWrapperTo(MonoObject* wrapper)
{
    return static_cast<T*>(ScriptingWrapperToObject(wrapper, T::kClassID));
}
// The receiver of an instance internal call; raises NullReferenceException
// when it is null, destroyed or of another class.
template<class T> T& ScriptingWrapperToReceiver(MonoObject* wrapper);

// The native handle of a managed handle object; raises NullReferenceException
// for null or 0.
void* ScriptingObjectToNativeHandle(MonoObject* object);

// ---------------------------------------------------------------- exceptions
// None of these returns: the managed exception unwinds into the calling
// script without running native destructors, so callers raise before they
// own anything on the heap.

[[noreturn]] void RaiseNullReferenceException(MonoObject* ignored = nullptr);
[[noreturn]] void RaiseNullReferenceExceptionFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseIndexOutOfRangeException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseSecurityException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseZorvaException(const char* format, ...) __attribute__((format(printf, 1, 2)));

template<class T> T& ScriptingWrapperToReceiver(MonoObject* wrapper)
{
    T* object = ScriptingWrapperTo<T>(wrapper);
    if (object == nullptr)
        RaiseNullReferenceException(wrapper);
    return *object;
}
