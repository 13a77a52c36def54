/*
 * Collects the helpers through which engine code works with the Mono runtime: logging managed
 * exceptions, finding methods, fitting arguments, converting strings, building arrays, tying
 * wrapper objects to engine objects and raising exceptions in scripts. Much of it stands alone,
 * but the handle count, the queue of finalizer releases and the two wrapper field offsets are
 * shared state. The offsets must match the engine assembly before wrappers are read or written.
 * Array code that depends on the runtime's memory layout probes it once and otherwise falls back
 * to the runtime or reports failure.
 */
#include "Runtime/Mono/MonoUtility.h"

#include "Runtime/Mono/MonoIncludes.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoBehaviourSerialization.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/UTF8.h"

// ---------------------------------------------------------------- exceptions

namespace
{
std::string ManagedStringToUTF8(MonoString* string)
{
    return string ? ScriptingStringToStdString(string) : std::string();
}

bool IsProjectFile(const std::string& path, const std::string& dataFolder)
{
    if (!IsAbsolutePath(path))
        return true;
    // An absolute path belongs to the project when it begins with the folder's text. The empty
    // folder is excluded because comparing zero characters would match every path.
    return !dataFolder.empty() && path.compare(0, dataFolder.size(), dataFolder) == 0;
}

// One "(at file:line)" location, searched from position; false when none is left.
bool NextLocation(const std::string& trace, size_t& position, std::string& file, int& line)
{
    static const char kMarker[] = "(at ";
    const size_t start = trace.find(kMarker, position);
    if (start == std::string::npos)
        return false;
    // sizeof counts the terminating NUL, so subtracting 1 skips exactly the four characters of the
    // marker.
    const size_t fileStart = start + sizeof(kMarker) - 1;
    const size_t colon = trace.find(':', fileStart);
    if (colon == std::string::npos)
        return false;
    file = trace.substr(fileStart, colon - fileStart);
    line = (int)strtol(trace.c_str() + colon + 1, nullptr, 10);
    // The next call continues behind this colon. When no location is found, position, file and
    // line keep their values.
    position = colon + 1;
    return true;
}
}

void ExtractStackTraceLocation(const std::string& processedTrace, const std::string& dataFolder, std::string& file, int& line)
{
    file.clear();
    // An empty file with line -1 tells the caller that the trace named no location.
    line = -1;
    size_t position = 0;
    if (!NextLocation(processedTrace, position, file, line))
        return;
    // The first location is closest to the throw and is kept when it lies in the project.
    // Otherwise the first later one with a relative path replaces it, and if there is none the
    // outside location stands.
    if (IsProjectFile(file, dataFolder))
        return;
    std::string laterFile;
    int laterLine = -1;
    while (NextLocation(processedTrace, position, laterFile, laterLine))
    {
        if (!IsAbsolutePath(laterFile))
        {
            file = laterFile;
            line = laterLine;
            return;
        }
    }
}

// Passes the raw trace to the engine's managed helper and puts its text in result. False means
// that the helper is absent or threw, and result is then untouched.
bool PostprocessStackTrace(const char* rawTrace, std::string& result)
{
    MonoManager* manager = GetMonoManagerIfExists();
    MonoMethod* method = manager ? manager->GetCommonClasses().postprocessStacktrace : nullptr;
    if (method == nullptr)
        return false;
    MonoBoolean strip = 1;
    // An invoke takes reference arguments as the object pointer and value types by address, hence
    // the plain string beside &strip.
    void* args[] = { CreateScriptingString(rawTrace), &strip };
    MonoObject* exception = nullptr;
    // Because an exception slot is passed, a managed throw is returned in it instead of unwinding
    // through this native frame.
    MonoObject* processed = mono_runtime_invoke(method, nullptr, args, &exception);
    if (exception != nullptr)
        return false;
    result = ManagedStringToUTF8(reinterpret_cast<MonoString*>(processed));
    return true;
}

void LogScriptingException(MonoObject* exception, int instanceID, const std::string& prefix)
{
    MonoString* managedMessage = nullptr;
    MonoString* managedTrace = nullptr;
    MonoManager* manager = GetMonoManagerIfExists();
    MonoMethod* extract = manager ? manager->GetCommonClasses().extractStringFromException : nullptr;
    if (extract != nullptr)
    {
        // The two strings are passed by address, and the helper writes the message and the trace
        // into these locals.
        void* args[] = { exception, &managedMessage, &managedTrace };
        MonoObject* secondException = nullptr;
        mono_runtime_invoke(extract, nullptr, args, &secondException);
        // The second exception is logged as plain text and ends the report; logging it through
        // this function would run the same helper that has just failed.
        if (secondException != nullptr)
        {
            ErrorString(std::string("Couldn't extract exception string from exception (another exception of class '") +
                        mono_class_get_name(mono_object_get_class(secondException)) +
                        "' was thrown while processing the stack trace)");
            return;
        }
    }

    std::string message = ManagedStringToUTF8(managedMessage);
    // Without the engine's stack-trace utility the entry still names the exception.
    if (extract == nullptr)
        message = mono_class_get_name(mono_object_get_class(exception));
    if (!prefix.empty())
        message = prefix + message;
    // Null and empty traces are kept apart: without a trace the log entry gets a null raw trace,
    // with an empty one it gets an empty string.
    const bool hasRaw = managedTrace != nullptr;
    const std::string raw = ManagedStringToUTF8(managedTrace);

    std::string file;
    int line = -1;
    std::string processed;
    if (hasRaw && !raw.empty())
    {
        // A failure here does not lose the entry. It is logged with an empty processed trace and
        // no location, while the raw trace is still attached.
        if (!PostprocessStackTrace(raw.c_str(), processed))
        {
            ConsolePrintf("Failed to postprocess stacktrace\n");
            processed.clear();
        }
        ExtractStackTraceLocation(processed, GetCurrentDirectory(), file, line);
    }

    LogMessageWithStackTrace(message.c_str(), processed.c_str(), hasRaw ? raw.c_str() : nullptr, 0, file.c_str(), line,
                             kLogModeException, instanceID, 0);
}

// ---------------------------------------------------------------- method lookups

namespace
{
bool IsStaticMethod(MonoMethod* method)
{
    return (mono_method_get_flags(method, nullptr) & MONO_METHOD_ATTR_STATIC) != 0;
}

// Tries all methods of a class before moving to its parent, so an override is found before the
// method it replaces. A null class, or no accepted method up to the root, gives null.
template<class Accept>
MonoMethod* FindMethodInHierarchy(MonoClass* klass, const Accept& accept)
{
    for (; klass != nullptr; klass = mono_class_get_parent(klass))
    {
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
            if (accept(method))
                return method;
    }
    return nullptr;
}
}

MonoMethod* FindMethodByName(MonoClass* klass, const char* name, bool isStatic)
{
    // Parameters are not compared, so of several overloads the first one the runtime lists is
    // returned.
    return FindMethodInHierarchy(klass, [&](MonoMethod* method) {
        return strcmp(mono_method_get_name(method), name) == 0 && IsStaticMethod(method) == isStatic;
    });
}

// Skips overloads that take parameters, so the result can be invoked with a null argument array.
MonoMethod* FindMethodWithoutParameters(MonoClass* klass, const char* name)
{
    return FindMethodInHierarchy(klass, [&](MonoMethod* method) {
        return strcmp(mono_method_get_name(method), name) == 0 && !IsStaticMethod(method) &&
               mono_signature_get_param_count(mono_method_signature(method)) == 0;
    });
}

MonoMethod* FindMethodByNameSuffix(MonoClass* klass, const char* suffix)
{
    const size_t suffixLength = strlen(suffix);
    // An explicit interface implementation has the interface's name in front, as in
    // System.Collections.IEnumerator.MoveNext, so a suffix finds the plain and the qualified form.
    // The length test keeps the comparison from starting before the name.
    return FindMethodInHierarchy(klass, [&](MonoMethod* method) {
        const char* name = mono_method_get_name(method);
        const size_t length = strlen(name);
        return !IsStaticMethod(method) && length >= suffixLength && strcmp(name + length - suffixLength, suffix) == 0;
    });
}

// ---------------------------------------------------------------- argument passing

namespace
{
bool IsPrimitiveType(int typeCode)
{
    // This relies on the order of the runtime's type codes: bool, char and the sized integer and
    // floating types are contiguous, while strings and native-sized integers lie outside the
    // range.
    return typeCode >= MONO_TYPE_BOOLEAN && typeCode <= MONO_TYPE_R8;
}

bool IsNumber(int typeCode)
{
    // Only int, float and double take part in conversion; a boxed byte or long is not widened.
    return typeCode == MONO_TYPE_I4 || typeCode == MONO_TYPE_R4 || typeCode == MONO_TYPE_R8;
}

// The default case reads a double, so callers must check IsNumber first. A double holds each int32
// and float exactly, so nothing is lost before the final conversion.
double NumberValue(MonoObject* boxed, int typeCode)
{
    void* value = mono_object_unbox(boxed);
    switch (typeCode)
    {
    case MONO_TYPE_I4: return *static_cast<int32_t*>(value);
    case MONO_TYPE_R4: return *static_cast<float*>(value);
    default: return *static_cast<double*>(value);
    }
}
}

ScriptArgument PrepareScriptArgument(MonoType* parameterType, MonoObject* argument, bool convertNumbers)
{
    ScriptArgument result;
    // The result starts as kThroughBinder with a null pointer. Each case that fits switches it to
    // kDirect, and an argument that fits none is returned as it is here.
    result.kind = ScriptArgument::kThroughBinder;
    result.pointer = nullptr;
    result.doubleValue = 0.0;

    const int parameterCode = mono_type_get_type(parameterType);
    // An object parameter takes whatever is given, including null, so this comes before the null
    // test below.
    if (parameterCode == MONO_TYPE_OBJECT)
    {
        result.kind = ScriptArgument::kDirect;
        result.pointer = argument;
        return result;
    }
    // A null argument has no class to compare, and a by-reference parameter needs more than a
    // plain pointer, so both stay with the binder.
    if (argument == nullptr || mono_type_is_byref(parameterType))
        return result;

    MonoClass* argumentClass = mono_object_get_class(argument);
    const int argumentCode = mono_type_get_type(mono_class_get_type(argumentClass));
    MonoClass* parameterClass = mono_class_from_mono_type(parameterType);

    if (IsPrimitiveType(parameterCode))
    {
        if (argumentCode == parameterCode)
        {
            result.kind = ScriptArgument::kDirect;
            // The pointer leads into the boxed object itself, so the argument has to stay alive
            // until the call is made.
            result.pointer = mono_object_unbox(argument);
        }
        else if (convertNumbers && IsNumber(parameterCode) && IsNumber(argumentCode))
        {
            const double value = NumberValue(argument, argumentCode);
            result.kind = ScriptArgument::kDirect;
            if (parameterCode == MONO_TYPE_I4)
            {
                // The cast drops the fraction: 2.9 arrives as 2.
                result.intValue = (int32_t)value;
                result.pointer = &result.intValue;
            }
            else if (parameterCode == MONO_TYPE_R4)
            {
                result.floatValue = (float)value;
                result.pointer = &result.floatValue;
            }
            else
            {
                result.doubleValue = value;
                result.pointer = &result.doubleValue;
            }
        }
        return result;
    }
    if (parameterCode == MONO_TYPE_STRING)
    {
        if (argumentCode == MONO_TYPE_STRING)
        {
            result.kind = ScriptArgument::kDirect;
            result.pointer = argument;
        }
        return result;
    }
    // Enums come here rather than to the primitive case, because their type code is that of a
    // value type. Structs and enums need the identical class and are passed as the address of the
    // boxed data.
    if (mono_class_is_valuetype(parameterClass))
    {
        if (argumentClass == parameterClass)
        {
            result.kind = ScriptArgument::kDirect;
            result.pointer = mono_object_unbox(argument);
        }
        return result;
    }
    // For references the argument may be derived from the parameter's class or implement it as an
    // interface, and the object pointer itself is passed.
    if (ScriptingClassIsSubclassOf(argumentClass, parameterClass))
    {
        result.kind = ScriptArgument::kDirect;
        result.pointer = argument;
    }
    return result;
}

// ---------------------------------------------------------------- collections

void AddInternalCall(const char* name, const void* implementation)
{
    // The raw form adds no thread-state change around the call, so implementations must not block
    // for long while the runtime may be waiting to collect.
    mono_dangerous_add_raw_internal_call(name, implementation);
}

void CollectScriptingGarbage()
{
    // The collection goes through the managed System.GC.Collect, found by name, and the function
    // quietly does nothing when that is missing.
    MonoClass* gc = mono_class_from_name(mono_get_corlib(), "System", "GC");
    MonoMethod* collect = gc ? mono_class_get_method_from_name(gc, "Collect", 0) : nullptr;
    if (collect == nullptr)
        return;
    MonoObject* exception = nullptr;
    mono_runtime_invoke(collect, nullptr, nullptr, &exception);
}

namespace
{
// ---------------------------------------------------------------- finalizer releases

struct QueuedRelease
{
    FinalizerRelease release;
    void* record;
};

// The mutex and the queue are built on first use, so queueing works no matter how early the first
// finalizer runs.
Mutex& ReleaseQueueMutex()
{
    static Mutex mutex;
    return mutex;
}

std::vector<QueuedRelease>& ReleaseQueue()
{
    static std::vector<QueuedRelease> queue;
    return queue;
}
}

void QueueReleaseFromFinalizer(FinalizerRelease release, void* record)
{
    // Finalizers run on a thread of the runtime, so the release is only noted here and carried out
    // by whoever calls RunQueuedFinalizerReleases. The record must stay valid until then.
    Mutex::AutoLock lock(ReleaseQueueMutex());
    ReleaseQueue().push_back({ release, record });
}

void RunQueuedFinalizerReleases()
{
    std::vector<QueuedRelease> pending;
    {
        Mutex::AutoLock lock(ReleaseQueueMutex());
        // Swapping empties the queue under the lock, and the releases then run without it. A
        // release may therefore queue another one without deadlock; that one waits for the next
        // call.
        pending.swap(ReleaseQueue());
    }
    for (const QueuedRelease& entry : pending)
        entry.release(entry.record);
}

namespace
{
// Handles are made and freed on the main thread and the loading thread.
std::atomic<int> gGCHandleCount(0);
}

uint32_t NewScriptingGCHandle(MonoObject* object, bool pinned)
{
    // The count is handles made minus handles freed, so a value that keeps rising points to
    // handles that are not released.
    ++gGCHandleCount;
    return mono_gchandle_new(object, pinned);
}

uint32_t NewScriptingWeakGCHandle(MonoObject* object)
{
    ++gGCHandleCount;
    // The true asks the runtime to track resurrection: the handle still finds its object while the
    // finalizer runs.
    return mono_gchandle_new_weakref(object, true);
}

void FreeScriptingGCHandle(uint32_t handle)
{
    // 0 stands for "no handle" and was not counted when made, so it must not lower the count
    // either.
    if (handle == 0)
        return;
    --gGCHandleCount;
    mono_gchandle_free(handle);
}

int GetScriptingGCHandleCount()
{
    return gGCHandleCount.load();
}

// ================================================================ managed values

// The runtime's object header is two words; a managed engine object's first
// two fields (its instance ID, then its cached pointer) follow it until the
// engine assembly tells otherwise.
int gScriptingWrapperCachedPtrOffset = (int)sizeof(MonoObject) + (int)sizeof(void*);

namespace
{
// Names and tags are nearly always short ASCII: they are narrowed on the stack.
const int kShortStringUnits = 256;

// With 8-byte pointers the header takes 16 bytes, so the ID is expected at offset 16 and the
// cached pointer, after padding, at 24. SetScriptingWrapperFieldOffsets replaces both.
int gInstanceIDOffset = (int)sizeof(MonoObject);

MonoDomain* CurrentDomain()
{
    return mono_domain_get();
}

[[noreturn]] void RaiseFromName(MonoImage* image, const char* nameSpace, const char* name, const char* message)
{
    mono_raise_exception(mono_exception_from_name_msg(image, nameSpace, name, message));
    // mono_raise_exception does not return; keep the compiler informed.
    __builtin_unreachable();
}

[[noreturn]] void RaiseFormatted(MonoImage* image, const char* nameSpace, const char* name, const char* format, va_list args)
{
    // A fixed buffer: a raise unwinds past this frame without running destructors.
    char message[kScriptingExceptionMessageBytes];
    // A longer message is cut to the buffer and still ends in a NUL.
    vsnprintf(message, sizeof(message), format, args);
    RaiseFromName(image, nameSpace, name, message);
}
}

// ---------------------------------------------------------------- strings

bool NarrowAsciiUTF16(char* destination, const mono_unichar2* units, int count)
{
    for (int i = 0; i < count; ++i)
    {
        // On failure the destination is already partly written, so use it only when the result is
        // true. No terminator is added.
        if (units[i] >= 128)
            return false;
        destination[i] = (char)units[i];
    }
    return true;
}

MonoString* ScriptingObjectToString(MonoObject* object, MonoObject** exception)
{
    *exception = nullptr;
    if (object == nullptr)
        return nullptr;
    // System.Object's ToString is looked up once; the runtime then picks the override that belongs
    // to this object's class.
    static MonoMethod* toString = mono_class_get_method_from_name(mono_get_object_class(), "ToString", 0);
    MonoMethod* method = toString ? mono_object_get_virtual_method(object, toString) : nullptr;
    if (method == nullptr)
        return nullptr;
    MonoObject* result = mono_runtime_invoke(method, object, nullptr, exception);
    // If ToString threw, the caller gets null and finds the exception in its slot, so null alone
    // does not tell which case occurred.
    return *exception != nullptr ? nullptr : reinterpret_cast<MonoString*>(result);
}

bool ScriptingStringEquals(MonoString* string, const std::string& text)
{
    // A null string is treated as empty and therefore equals an empty text.
    const int length = string != nullptr ? mono_string_length(string) : 0;
    const mono_unichar2* units = string != nullptr ? mono_string_chars(string) : nullptr;
    const size_t bytes = text.size();
    // An ASCII string has as many units as the text has bytes; a unit or a
    // byte past ASCII sends the rest through the full conversion.
    size_t i = 0;
    for (; i < bytes && i < (size_t)length; ++i)
    {
        const unsigned char byte = (unsigned char)text[i];
        if (units[i] >= 128 || byte >= 128)
            return ScriptingStringToStdString(string) == text;
        if (units[i] != byte)
            return false;
    }
    // Here the text ended first. A leftover ASCII unit already proves a difference, and a unit
    // past ASCII leaves the answer to the full conversion.
    if (i < (size_t)length)
        return units[i] >= 128 && ScriptingStringToStdString(string) == text;
    // The string has run out, so they are equal only if the text has too: "Door" against "Doors"
    // stops at 4 of 5 bytes and gives false.
    return i == bytes;
}

std::string ScriptingStringToStdString(MonoString* string)
{
    if (string == nullptr)
        return std::string();
    const int length = mono_string_length(string);
    if (length <= kShortStringUnits)
    {
        // A string of 256 units fills the buffer exactly. That is enough because the narrowing
        // writes no terminator and the length is passed on.
        char buffer[kShortStringUnits];
        if (NarrowAsciiUTF16(buffer, mono_string_chars(string), length))
            return std::string(buffer, length);
    }
    // Converted here rather than by the runtime, whose conversion ends the
    // text at a NUL character.
    return ConvertUTF16ToUTF8String(mono_string_chars(string), static_cast<size_t>(length));
}

MonoString* CreateScriptingString(const char* text)
{
    MonoString* string = text ? mono_string_new_wrapper(text) : nullptr;
    // Null text and a failed creation both become the empty string, so callers need not handle a
    // null result from here.
    if (string == nullptr)
        string = mono_string_empty(CurrentDomain());
    return string;
}

MonoString* CreateScriptingStringFromStd(const std::string& text)
{
    // Only the C string is passed on, so the managed string ends at the first NUL in the text.
    return CreateScriptingString(text.c_str());
}

MonoString* CreateScriptingStringFromBytes(const char* bytes, size_t length)
{
    // The bytes need no terminator, since the copy supplies one. Null bytes count as empty
    // whatever length says.
    std::string terminated(bytes ? bytes : "", bytes ? length : 0);
    return CreateScriptingString(terminated.c_str());
}

// ---------------------------------------------------------------- arrays and types

static_assert(sizeof(MonoObject) == kScriptingObjectHeaderBytes, "the object header is two words");

char* GetScriptingArrayElementAddress(MonoArray* array, size_t elementSize, int index)
{
    return mono_array_addr_with_size(array, (int)elementSize, index);
}

int GetScriptingArrayLength(MonoArray* array)
{
    // The array must not be null here; GetScriptingArrayLengthOrZero is the form that takes null.
    return (int)mono_array_length(array);
}

int GetScriptingArrayLengthOrZero(MonoArray* array)
{
    return array ? (int)mono_array_length(array) : 0;
}

MonoArray* CreateScriptingArray(MonoClass* elementClass, int length)
{
    return mono_array_new(CurrentDomain(), elementClass, length);
}

// The collector's allocation of memory it does not scan, left uncleared.
extern "C" void* GC_malloc_atomic(size_t bytes);

namespace
{
// A one-dimensional array's header: the object header, the bounds (none for
// one dimension) and the length, then the elements.
struct ScriptingVectorHeader
{
    MonoVTable* vtable;
    void* synchronisation;
    void* bounds;
    uintptr_t length;
};
// With 8-byte pointers the four words make 32 bytes, and the elements begin right behind them.
const size_t kScriptingVectorHeaderBytes = sizeof(ScriptingVectorHeader);

// Whether a value type's instance fields are all numbers or value types made
// of numbers, so that the collector need not look into its arrays.
bool IsPlainDataValueType(MonoClass* klass, int depth = 0)
{
    // Structs nested deeper than the limit are treated as if they held references. That costs only
    // speed, as the runtime then makes their arrays.
    if (klass == nullptr || !mono_class_is_valuetype(klass) || depth > 8)
        return false;
    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
    {
        // Static fields are not stored in the elements, so their types do not matter.
        if (mono_field_get_flags(field) & MONO_FIELD_ATTR_STATIC)
            continue;
        MonoType* type = mono_field_get_type(field);
        switch (mono_type_get_type(type))
        {
        case MONO_TYPE_BOOLEAN:
        case MONO_TYPE_CHAR:
        case MONO_TYPE_I1:
        case MONO_TYPE_U1:
        case MONO_TYPE_I2:
        case MONO_TYPE_U2:
        case MONO_TYPE_I4:
        case MONO_TYPE_U4:
        case MONO_TYPE_I8:
        case MONO_TYPE_U8:
        case MONO_TYPE_R4:
        case MONO_TYPE_R8:
            break;
        case MONO_TYPE_VALUETYPE:
            if (!IsPlainDataValueType(mono_class_from_mono_type(type), depth + 1))
                return false;
            break;
        // References, pointers, generic instances and native-sized integers all end here. A wrong
        // yes would hide references from the collector, so an unlisted type is refused.
        default:
            return false;
        }
    }
    return true;
}

// Whether arrays the runtime makes have that header, checked once on one it
// made; when they do not, every array is made by the runtime.
bool RuntimeVectorsHaveTheKnownHeader(MonoClass* elementClass)
{
    // The probe runs once, with the first element class asked for, and its answer serves all later
    // classes, since the header does not depend on the elements.
    static const bool known = [elementClass] {
        const int probeLength = 5;
        MonoArray* probe = mono_array_new(CurrentDomain(), elementClass, probeLength);
        const ScriptingVectorHeader* header = reinterpret_cast<const ScriptingVectorHeader*>(probe);
        // Each word is checked against a known value: no bounds, a length of 5, element 0 directly
        // behind the header, and the array's own vtable in front.
        return probe != nullptr && header->bounds == nullptr && header->length == uintptr_t(probeLength) &&
               mono_array_addr_with_size(probe, 1, 0) == reinterpret_cast<char*>(probe) + kScriptingVectorHeaderBytes &&
               header->vtable == mono_object_get_vtable(reinterpret_cast<MonoObject*>(probe));
    }();
    return known;
}

// What making arrays of one element class takes in one domain, looked up
// once: the class lookups cost as much as a small array's making, and a
// script reading pixel levels or mesh channels asks for the same few classes
// again and again. Per thread, so that no lock is taken; lookups that fail
// are not kept, so that each such call fails as the first did.
struct ArrayToFillPlan
{
    MonoDomain* domain = nullptr;
    MonoClass* elementClass = nullptr;
    MonoVTable* vtable = nullptr;
    int elementSize = 0;
    bool plainData = false;
};

const int kArrayToFillPlans = 4;

ArrayToFillPlan PlanArrayToFill(MonoClass* elementClass)
{
    // Four plans are kept per thread and replaced in turn, so a fifth class overwrites the first.
    // The result is a copy, which a later replacement cannot change.
    thread_local ArrayToFillPlan plans[kArrayToFillPlans];
    thread_local int nextPlan = 0;
    MonoDomain* domain = CurrentDomain();
    for (const ArrayToFillPlan& plan : plans)
        if (plan.elementClass == elementClass && plan.domain == domain)
            return plan;
    ArrayToFillPlan plan;
    plan.domain = domain;
    plan.elementClass = elementClass;
    MonoClass* arrayClass = mono_array_class_get(elementClass, 1);
    plan.vtable = arrayClass != nullptr ? mono_class_vtable(domain, arrayClass) : nullptr;
    plan.elementSize = mono_class_array_element_size(elementClass);
    plan.plainData = IsPlainDataValueType(elementClass);
    if (plan.vtable != nullptr && elementClass != nullptr)
    {
        plans[nextPlan] = plan;
        nextPlan = (nextPlan + 1) % kArrayToFillPlans;
    }
    return plan;
}
} // namespace

// The elements may hold leftover memory, so the caller must write each of them before a script can
// see the array.
MonoArray* CreateScriptingArrayToFill(MonoClass* elementClass, int length)
{
    const ArrayToFillPlan plan = PlanArrayToFill(elementClass);
    const int elementSize = plan.elementSize;
    // Elements with references, lengths of zero or less, oversized arrays and an unfamiliar header
    // all go to the runtime. The size is computed in 64 bits: 600 million elements of 4 bytes make
    // 2.4 billion, which would overflow an int.
    if (plan.vtable == nullptr || !plan.plainData || length <= 0 || elementSize <= 0 ||
        uint64_t(length) * uint64_t(elementSize) > uint64_t(INT32_MAX) - kScriptingVectorHeaderBytes ||
        !RuntimeVectorsHaveTheKnownHeader(elementClass))
        return mono_array_new(CurrentDomain(), elementClass, length);
    // The collector's allocation for data without references, as the
    // runtime's own makes for such arrays, without its clearing.
    void* block = GC_malloc_atomic(kScriptingVectorHeaderBytes + size_t(length) * size_t(elementSize));
    if (block == nullptr)
        return mono_array_new(CurrentDomain(), elementClass, length);
    ScriptingVectorHeader* header = static_cast<ScriptingVectorHeader*>(block);
    // The block was not cleared, so all four header words have to be set before it can be used as
    // an array.
    header->vtable = plan.vtable;
    header->synchronisation = nullptr;
    header->bounds = nullptr;
    header->length = uintptr_t(length);
    return static_cast<MonoArray*>(block);
}

MonoArray* CreateScriptingArrayFromData(const void* source, int count, MonoClass* elementClass)
{
    // Without a source the result is an empty array, whatever count says.
    if (source == nullptr)
        count = 0;
    MonoArray* array = CreateScriptingArrayToFill(elementClass, count);
    if (count > 0)
    {
        const int elementSize = mono_class_array_element_size(elementClass);
        // This overwrites every element, which makes the uncleared array fit to return. The source
        // must hold count elements in the same layout as the managed type.
        memcpy(mono_array_addr_with_size(array, elementSize, 0), source, (size_t)count * (size_t)elementSize);
    }
    return array;
}

namespace
{
// The width of the words of the runtime's array bounds, read once from a
// 3 x 5 array it made: 4 or 8, or 0 when neither reads back.
int RuntimeArrayBoundsWordBytes()
{
    static const int bytes = [] {
        // Two different lengths, neither of them 0, let the words be recognised by value in the
        // tests below.
        uintptr_t lengths[2] = { 3, 5 };
        MonoClass* arrayClass = mono_array_class_get(mono_get_byte_class(), 2);
        MonoArray* probe = mono_array_new_full(CurrentDomain(), arrayClass, lengths, nullptr);
        const void* bounds = probe != nullptr ? reinterpret_cast<const ScriptingVectorHeader*>(probe)->bounds : nullptr;
        if (bounds == nullptr)
            return 0;
        const uint32_t* narrow = static_cast<const uint32_t*>(bounds);
        // The bounds are pairs of length and lower bound. In 32-bit words the probe reads 3, 0, 5;
        // 64-bit words read this way on a little-endian machine give 3, 0, 0, so the third word
        // separates the two.
        if (narrow[0] == 3 && narrow[1] == 0 && narrow[2] == 5)
            return 4;
        const uint64_t* wide = static_cast<const uint64_t*>(bounds);
        if (wide[0] == 3 && wide[1] == 0 && wide[2] == 5)
            return 8;
        return 0;
    }();
    return bytes;
}
} // namespace

bool GetScriptingArrayLengths(MonoArray* array, int rank, int* lengths)
{
    // The rank must equal the array's own, and lengths needs room for that many entries.
    if (array == nullptr || rank < 1 || mono_class_get_rank(mono_object_get_class(reinterpret_cast<MonoObject*>(array))) != rank)
        return false;
    const ScriptingVectorHeader* header = reinterpret_cast<const ScriptingVectorHeader*>(array);
    if (header->bounds == nullptr)
    {
        // A vector: one dimension, no bounds record.
        if (rank != 1)
            return false;
        lengths[0] = static_cast<int>(header->length);
        return true;
    }
    // The runtime's bounds records, a length and a lower bound per
    // dimension, in words of 32 or of 64 bits as it was built.
    const int wordBytes = RuntimeArrayBoundsWordBytes();
    // With an unknown word width the function reports failure rather than return lengths it cannot
    // vouch for.
    if (wordBytes == 0)
        return false;
    for (int i = 0; i < rank; ++i)
    {
        // Each dimension takes two words, so its length is at 2 * i: a 4 x 6 array stores 4, 0, 6,
        // 0 and gives 4 and 6.
        if (wordBytes == 4)
            lengths[i] = static_cast<int>(static_cast<const uint32_t*>(header->bounds)[2 * i]);
        else
            lengths[i] = static_cast<int>(static_cast<const uint64_t*>(header->bounds)[2 * i]);
    }
    return true;
}

static MonoArray* CreateMultiDimensionalArray(MonoClass* elementClass, const uintptr_t* lengths, int rank)
{
    MonoClass* arrayClass = mono_array_class_get(elementClass, rank);
    // Null lower bounds make each dimension start at index 0.
    return mono_array_new_full(CurrentDomain(), arrayClass, const_cast<uintptr_t*>(lengths), nullptr);
}

MonoArray* CreateScripting2DArray(int length0, int length1, MonoClass* elementClass)
{
    // Lengths must not be negative: the cast would turn -1 into a huge unsigned value. The 3D form
    // has the same rule.
    const uintptr_t lengths[2] = { (uintptr_t)length0, (uintptr_t)length1 };
    return CreateMultiDimensionalArray(elementClass, lengths, 2);
}

MonoArray* CreateScripting3DArray(int length0, int length1, int length2, MonoClass* elementClass)
{
    const uintptr_t lengths[3] = { (uintptr_t)length0, (uintptr_t)length1, (uintptr_t)length2 };
    return CreateMultiDimensionalArray(elementClass, lengths, 3);
}

MonoClass* ScriptingTypeToClass(MonoReflectionType* type)
{
    if (type == nullptr)
        return nullptr;
    return mono_class_from_mono_type(mono_reflection_type_get_type(type));
}

int GetClassIDForScriptingClass(MonoClass* klass)
{
    // Climbs to the nearest ancestor that is an engine class with a native class ID, so a script's
    // own class gets the ID of the engine class it extends. Engine classes without an ID are
    // passed over, and -1 means that the chain ran out.
    for (; klass != nullptr; klass = mono_class_get_parent(klass))
    {
        if (strcmp(mono_class_get_namespace(klass), "ZorvaEngine") != 0)
            continue;
        const char* name = mono_class_get_name(klass);
        // ScriptableObject is looked up under MonoBehaviour's name, so both managed bases share
        // one class ID.
        if (strcmp(name, "ScriptableObject") == 0)
            name = "MonoBehaviour";
        const int classID = Object::ClassIDOfName(name);
        if (classID != -1)
            return classID;
    }
    return -1;
}

bool IsEngineScriptingClass(MonoClass* klass)
{
    MonoManager* manager = GetMonoManagerIfExists();
    if (klass == nullptr || manager == nullptr || manager->GetEngineImage() == nullptr)
        return false;
    if (mono_class_get_image(klass) != manager->GetEngineImage())
        return false;
    MonoClass* monoBehaviour = manager->GetCommonClasses().monoBehaviour;
    // MonoBehaviour and what derives from it are excluded even inside the engine assembly. While
    // that class is unknown, the image test alone decides.
    return monoBehaviour == nullptr || !ScriptingClassIsSubclassOf(klass, monoBehaviour);
}

std::string GetScriptingClassName(MonoClass* klass)
{
    return klass ? mono_class_get_name(klass) : "";
}

MonoClassField* GetListItemsField(int typeCode, MonoType* type)
{
    if (typeCode != MONO_TYPE_GENERICINST || type == nullptr)
        return nullptr;
    MonoClassField* items = nullptr;
    MonoClassField* count = nullptr;
    // Other generic types are told apart from lists by GetScriptListFields; for them the answer is
    // null.
    return GetScriptListFields(mono_class_from_mono_type(type), items, count) ? items : nullptr;
}

MonoObject* NewScriptingObject(MonoClass* klass)
{
    return klass ? mono_object_new(CurrentDomain(), klass) : nullptr;
}

void RunDefaultConstructor(MonoObject* object, MonoObject** exception)
{
    *exception = nullptr;
    MonoClass* klass = mono_object_get_class(object);
    void* iterator = nullptr;
    // Only the object's own class is searched, because constructors are not inherited. If it has
    // none without parameters, nothing runs and the exception slot stays null.
    while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
    {
        if (strcmp(mono_method_get_name(method), ".ctor") != 0)
            continue;
        if (mono_method_get_flags(method, nullptr) & MONO_METHOD_ATTR_STATIC)
            continue;
        if (mono_signature_get_param_count(mono_method_signature(method)) != 0)
            continue;
        mono_runtime_invoke(method, object, nullptr, exception);
        return;
    }
}

void RunDefaultConstructorLogged(MonoObject* object)
{
    MonoObject* exception = nullptr;
    RunDefaultConstructor(object, &exception);
    if (exception)
        LogScriptingException(exception, 0, "");
}

bool ScriptingClassIsSubclassOf(MonoClass* derived, MonoClass* base)
{
    if (derived == nullptr || base == nullptr)
        return false;
    // A class counts as its own subclass. The true includes interfaces, so base may also be an
    // interface that derived implements.
    return derived == base || mono_class_is_subclass_of(derived, base, true);
}

void* GetDirectEntry(MonoMethod*)
{
    // Methods are compiled just in time here: direct calls of compiled code stay off.
    return nullptr;
}

// ---------------------------------------------------------------- wrappers

void SetScriptingWrapperFieldOffsets(int instanceIDOffset, int cachedPtrOffset)
{
    // Wrappers written with the earlier offsets are not rewritten, so this belongs before the
    // first wrapper is bound.
    gInstanceIDOffset = instanceIDOffset;
    gScriptingWrapperCachedPtrOffset = cachedPtrOffset;
}

int GetScriptingWrapperInstanceID(MonoObject* wrapper)
{
    return *reinterpret_cast<int*>(reinterpret_cast<char*>(wrapper) + gInstanceIDOffset);
}

void SetScriptingWrapperFields(MonoObject* wrapper, int instanceID, void* cachedPtr)
{
    *reinterpret_cast<int*>(reinterpret_cast<char*>(wrapper) + gInstanceIDOffset) = instanceID;
    *reinterpret_cast<void**>(reinterpret_cast<char*>(wrapper) + gScriptingWrapperCachedPtrOffset) = cachedPtr;
}

MonoObject* BindScriptingWrapper(MonoObject* wrapper, Object* object)
{
    // The lock covers both the test and the assignment. If two threads each made a wrapper for the
    // object, the second gets the first one's, and its own is left unbound.
    Object::AutoLockInstanceIDMap lock;
    if (ScriptingObjectPtr existing = object->GetManagedWrapper())
        return reinterpret_cast<MonoObject*>(existing);
    SetScriptingWrapperFields(wrapper, object->GetInstanceID(), object);
    object->SetManagedWrapper(reinterpret_cast<ScriptingObjectPtr>(wrapper));
    return wrapper;
}

MonoObject* MakeScriptingWrapper(Object* object)
{
    // A script behaviour's managed object is its script instance, made by
    // the behaviour: one read on the loading thread makes it now.
    const int classID = object->GetClassID();
    if (classID == ClassID(MonoBehaviour))
    {
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object);
        // Binding is tried only on the main thread. Elsewhere the caller gets null and the
        // behaviour goes on waiting.
        if (behaviour->IsWaitingToBind() && IsMainThread() && behaviour->BindLoadedScript())
            return reinterpret_cast<MonoObject*>(behaviour->GetManagedWrapper());
        return nullptr;
    }
    MonoObject* wrapper = NewScriptingObjectForClassID(classID);
    if (wrapper == nullptr)
        return nullptr;
    return BindScriptingWrapper(wrapper, object);
}

MonoObject* ObjectToScriptingWrapperFromGetter(Object* object, int)
{
    return ObjectToScriptingWrapper(object);
}

MonoObject* InstanceIDToScriptingWrapper(int instanceID)
{
    // Instance ID 0 stands for a null reference, so it becomes null without a lookup.
    if (instanceID == 0)
        return nullptr;
    return ObjectToScriptingWrapper(PPtr<Object>::FromInstanceID(instanceID).Dereference());
}

MonoObject* InstanceIDToScriptingWrapperThreadSafe(int instanceID, MonoClass*, int, MonoClassField*, void*, bool threadSafe)
{
    if (!threadSafe)
        return InstanceIDToScriptingWrapper(instanceID);
    if (instanceID == 0)
        return nullptr;
    // Finds a loaded object under the map lock, else reads it from its file.
    return ObjectToScriptingWrapper(Object::FindOrLoadObject(instanceID));
}

MonoObject* GetOrCreateTrackedScriptingObject(TrackedScriptingRecord* record, MonoClass* klass)
{
    if (record == nullptr)
        return nullptr;
    // A non-zero handle shows that the record already has its object, so repeated calls return the
    // same one.
    if (record->gcHandle != 0)
        return record->object;
    MonoObject* object = NewScriptingObject(klass);
    if (object == nullptr)
        return nullptr;
    // The pinned handle keeps the object alive and in place, which is what lets the record store a
    // raw pointer to it.
    record->gcHandle = NewScriptingGCHandle(object, true);
    record->object = object;
    // The object's first field points back to its record, and ScriptingObjectToNativeHandle reads
    // it from there.
    ScriptingObjectFirstField(object) = record;
    return object;
}

void ReleaseTrackedScriptingObject(TrackedScriptingRecord* record)
{
    if (record == nullptr || record->gcHandle == 0)
        return;
    // The back pointer is cleared while the handle still holds the object. A script may keep the
    // object longer, and its next use then raises a null reference exception instead of reaching
    // the record.
    ScriptingObjectFirstField(record->object) = nullptr;
    FreeScriptingGCHandle(record->gcHandle);
    record->gcHandle = 0;
    record->object = nullptr;
}

Object* ScriptingWrapperInstanceIDToObject(MonoObject* wrapper, int classID)
{
    // The lookup goes by instance ID, not by the cached pointer. An object that no longer resolves
    // gives null, and so does one of another class.
    Object* object = PPtr<Object>::FromInstanceID(GetScriptingWrapperInstanceID(wrapper)).Dereference();
    if (object == nullptr || !object->IsDerivedFromClassID(classID))
        return nullptr;
    return object;
}

void* ScriptingObjectToNativeHandle(MonoObject* object)
{
    if (object == nullptr || ScriptingObjectFirstField(object) == nullptr)
        RaiseNullReferenceException();
    return ScriptingObjectFirstField(object);
}

// ---------------------------------------------------------------- exceptions

void RaiseNullReferenceException(MonoObject*)
{
    RaiseFromName(mono_get_corlib(), "System", "NullReferenceException", "");
}

// The text is formatted before the raise, but the raise skips native destructors. A caller should
// therefore hold no object, such as a std::string, that needs one; the same holds for the other
// raising functions.
void RaiseNullReferenceExceptionFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseFormatted(mono_get_corlib(), "System", "NullReferenceException", format, args);
}

void RaiseIndexOutOfRangeException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseFormatted(mono_get_corlib(), "System", "IndexOutOfRangeException", format, args);
}

void RaiseSecurityException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseFormatted(mono_get_corlib(), "System.Security", "SecurityException", format, args);
}

void RaiseZorvaException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    MonoManager* manager = GetMonoManagerIfExists();
    MonoImage* engine = manager ? manager->GetEngineImage() : nullptr;
    // Without the engine assembly no script of it runs; the core library's base exception stands in.
    if (engine == nullptr)
        RaiseFormatted(mono_get_corlib(), "System", "Exception", format, args);
    // The exception class is found by name in the engine's image, so that class has to exist there
    // under this namespace.
    RaiseFormatted(engine, "ZorvaEngine", "ZorvaException", format, args);
}
