/*
 * Generates its tables and switches from the one macro list, so they cannot drift apart. A call
 * through gGL first reaches a lazy entry, which fetches the system table, loaded once per process,
 * and forwards the arguments. BindSystemGLFunctions swaps the remaining lazy entries for direct
 * pointers, and SetGLFunctions swaps the whole table; a mutex keeps these two from interleaving.
 */
#include "Platform/GL/GLFunctions.h"

#include <EGL/egl.h>
#include <iterator>

#include <cstring>
#include <mutex>
#include <type_traits>

namespace
{
struct GLFunctionInfo
{
    const char* name;
    const char* parameters;
};

const GLFunctionInfo kGLFunctionInfo[] = {
#define ZORVA_GL_INFO(ret, name, params) {#name, #params},
    ZORVA_GL_FUNCTIONS(ZORVA_GL_INFO)
#undef ZORVA_GL_INFO
};
static_assert(std::size(kGLFunctionInfo) == kGLFunctionCount, "one entry per GL function");

GLFunctions gSystemFunctions;
std::once_flag gSystemFunctionsLoaded;

void LoadSystemGLFunctions()
{
    // The system's EGL hands out every GL entry point, core ones included,
    // and routes each call to whichever context is current, so one lookup
    // serves ES 1.1 and ES 2.0 contexts alike.
#define ZORVA_GL_LOAD(ret, name, params) \
    gSystemFunctions.name = reinterpret_cast<decltype(gSystemFunctions.name)>(eglGetProcAddress(#name));
    ZORVA_GL_FUNCTIONS(ZORVA_GL_LOAD)
#undef ZORVA_GL_LOAD
}

// Until a context binds the system library, gGL holds these: each looks the
// system entry point up on first use and calls it (nothing, answering 0, when
// the library lacks it).
template <int Index, typename Function>
struct LazyEntry;

// The index is a template argument because the signature alone cannot tell functions apart:
// glEnable and glDisable share one type but must forward to different entries.
template <int Index, typename Result, typename... Args>
struct LazyEntry<Index, Result(GL_APIENTRY*)(Args...)>
{
    static Result GL_APIENTRY Call(Args... args)
    {
        typedef Result(GL_APIENTRY * Function)(Args...);
        Function target = reinterpret_cast<Function>(GetGLFunctionEntry(GetSystemGLFunctions(), Index));
        // Result() is the zero of the return type, so a missing glGetString answers null.
        if (target == nullptr)
            return Result();
        return target(args...);
    }
};

// More specialised than the template above, so the compiler picks it for entries that return void.
template <int Index, typename... Args>
struct LazyEntry<Index, void(GL_APIENTRY*)(Args...)>
{
    static void GL_APIENTRY Call(Args... args)
    {
        typedef void(GL_APIENTRY * Function)(Args...);
        Function target = reinterpret_cast<Function>(GetGLFunctionEntry(GetSystemGLFunctions(), Index));
        if (target != nullptr)
            target(args...);
    }
};

// Constant-initialised, so gGL is usable before any static constructor runs.
constexpr GLFunctions kLazyFunctions = {
#define ZORVA_GL_LAZY(ret, name, params) &LazyEntry<kGLFunction_##name, decltype(GLFunctions::name)>::Call,
    ZORVA_GL_FUNCTIONS(ZORVA_GL_LAZY)
#undef ZORVA_GL_LAZY
};

std::mutex gTableMutex;
} // namespace

GLFunctions gGL = kLazyFunctions;

const char* GetGLFunctionName(int index)
{
    if (index < 0 || index >= kGLFunctionCount)
        return "";
    return kGLFunctionInfo[index].name;
}

const char* GetGLFunctionParameters(int index)
{
    if (index < 0 || index >= kGLFunctionCount)
        return "";
    return kGLFunctionInfo[index].parameters;
}

int FindGLFunction(const char* name)
{
    if (name == nullptr)
        return -1;
    for (int i = 0; i < kGLFunctionCount; ++i)
    {
        if (std::strcmp(kGLFunctionInfo[i].name, name) == 0)
            return i;
    }
    return -1;
}

GLGenericFunction GetGLFunctionEntry(const GLFunctions& table, int index)
{
    switch (index)
    {
// Cases reach members by name, so nothing depends on how the struct is laid out.
#define ZORVA_GL_GET(ret, name, params) \
    case kGLFunction_##name: \
        return reinterpret_cast<GLGenericFunction>(table.name);
        ZORVA_GL_FUNCTIONS(ZORVA_GL_GET)
#undef ZORVA_GL_GET
    default:
        return nullptr;
    }
}

void SetGLFunctionEntry(GLFunctions& table, int index, GLGenericFunction entry)
{
    switch (index)
    {
#define ZORVA_GL_SET(ret, name, params) \
    case kGLFunction_##name: \
        table.name = reinterpret_cast<decltype(table.name)>(entry); \
        break;
        ZORVA_GL_FUNCTIONS(ZORVA_GL_SET)
#undef ZORVA_GL_SET
    default:
        break;
    }
}

const GLFunctions& GetSystemGLFunctions()
{
    // Threads arriving during the first load wait for it to finish, so none sees a half-filled
    // table.
    std::call_once(gSystemFunctionsLoaded, LoadSystemGLFunctions);
    return gSystemFunctions;
}

void BindSystemGLFunctions()
{
    const GLFunctions& system = GetSystemGLFunctions();
    std::lock_guard<std::mutex> lock(gTableMutex);
    for (int i = 0; i < kGLFunctionCount; ++i)
    {
        // An entry equal to the lazy one of the same index has not been replaced by a caller.
        // Where the system lacks the function the lazy entry stays, so calling it does nothing
        // instead of jumping through null.
        GLGenericFunction entry = GetGLFunctionEntry(gGL, i);
        GLGenericFunction systemEntry = GetGLFunctionEntry(system, i);
        if (entry == GetGLFunctionEntry(kLazyFunctions, i) && systemEntry != nullptr)
            SetGLFunctionEntry(gGL, i, systemEntry);
    }
}

GLFunctions SetGLFunctions(const GLFunctions& table)
{
    std::lock_guard<std::mutex> lock(gTableMutex);
    // Copied and replaced under one lock, so the caller gets back exactly the table that was
    // displaced.
    GLFunctions previous = gGL;
    gGL = table;
    return previous;
}
