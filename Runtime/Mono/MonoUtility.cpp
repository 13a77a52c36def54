#include "Runtime/Mono/MonoUtility.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"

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
    return !dataFolder.empty() && path.compare(0, dataFolder.size(), dataFolder) == 0;
}

// One "(at file:line)" location, searched from position; false when none is left.
bool NextLocation(const std::string& trace, size_t& position, std::string& file, int& line)
{
    static const char kMarker[] = "(at ";
    const size_t start = trace.find(kMarker, position);
    if (start == std::string::npos)
        return false;
    const size_t fileStart = start + sizeof(kMarker) - 1;
    const size_t colon = trace.find(':', fileStart);
    if (colon == std::string::npos)
        return false;
    file = trace.substr(fileStart, colon - fileStart);
    line = (int)strtol(trace.c_str() + colon + 1, nullptr, 10);
    position = colon + 1;
    return true;
}
}

void ExtractStackTraceLocation(const std::string& processedTrace, const std::string& dataFolder, std::string& file, int& line)
{
    file.clear();
    line = -1;
    size_t position = 0;
    if (!NextLocation(processedTrace, position, file, line))
        return;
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

bool PostprocessStackTrace(const char* rawTrace, std::string& result)
{
    MonoManager* manager = GetMonoManagerIfExists();
    MonoMethod* method = manager ? manager->GetCommonClasses().postprocessStacktrace : nullptr;
    if (method == nullptr)
        return false;
    MonoBoolean strip = 1;
    void* args[] = { CreateScriptingString(rawTrace), &strip };
    MonoObject* exception = nullptr;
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
        void* args[] = { exception, &managedMessage, &managedTrace };
        MonoObject* secondException = nullptr;
        mono_runtime_invoke(extract, nullptr, args, &secondException);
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
    const bool hasRaw = managedTrace != nullptr;
    const std::string raw = ManagedStringToUTF8(managedTrace);

    std::string file;
    int line = -1;
    std::string processed;
    if (hasRaw && !raw.empty())
    {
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
    return FindMethodInHierarchy(klass, [&](MonoMethod* method) {
        return strcmp(mono_method_get_name(method), name) == 0 && IsStaticMethod(method) == isStatic;
    });
}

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
    return typeCode >= MONO_TYPE_BOOLEAN && typeCode <= MONO_TYPE_R8;
}

bool IsNumber(int typeCode)
{
    return typeCode == MONO_TYPE_I4 || typeCode == MONO_TYPE_R4 || typeCode == MONO_TYPE_R8;
}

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
    result.kind = ScriptArgument::kThroughBinder;
    result.pointer = nullptr;
    result.doubleValue = 0.0;

    const int parameterCode = mono_type_get_type(parameterType);
    if (parameterCode == MONO_TYPE_OBJECT)
    {
        result.kind = ScriptArgument::kDirect;
        result.pointer = argument;
        return result;
    }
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
            result.pointer = mono_object_unbox(argument);
        }
        else if (convertNumbers && IsNumber(parameterCode) && IsNumber(argumentCode))
        {
            const double value = NumberValue(argument, argumentCode);
            result.kind = ScriptArgument::kDirect;
            if (parameterCode == MONO_TYPE_I4)
            {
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
    if (mono_class_is_valuetype(parameterClass))
    {
        if (argumentClass == parameterClass)
        {
            result.kind = ScriptArgument::kDirect;
            result.pointer = mono_object_unbox(argument);
        }
        return result;
    }
    if (ScriptingClassIsSubclassOf(argumentClass, parameterClass))
    {
        result.kind = ScriptArgument::kDirect;
        result.pointer = argument;
    }
    return result;
}

// ---------------------------------------------------------------- collections

void CollectScriptingGarbage()
{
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
    Mutex::AutoLock lock(ReleaseQueueMutex());
    ReleaseQueue().push_back({ release, record });
}

void RunQueuedFinalizerReleases()
{
    std::vector<QueuedRelease> pending;
    {
        Mutex::AutoLock lock(ReleaseQueueMutex());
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
    ++gGCHandleCount;
    return mono_gchandle_new(object, pinned);
}

uint32_t NewScriptingWeakGCHandle(MonoObject* object)
{
    ++gGCHandleCount;
    return mono_gchandle_new_weakref(object, true);
}

void FreeScriptingGCHandle(uint32_t handle)
{
    if (handle == 0)
        return;
    --gGCHandleCount;
    mono_gchandle_free(handle);
}

int GetScriptingGCHandleCount()
{
    return gGCHandleCount.load();
}
