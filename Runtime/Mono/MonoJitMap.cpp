#include "Runtime/Mono/MonoJitMap.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <sstream>

#include <mono/metadata/profiler.h>

#include "Runtime/Mono/MonoIncludes.h"

// The runtime hands each profiler its own record; this one holds nothing.
struct _MonoProfiler
{
    int unused;
};

namespace
{
std::FILE* gMap = nullptr;
std::mutex gMapLock;
_MonoProfiler gProfiler;

void WriteLine(const void* start, uint64_t size, const char* name)
{
    std::lock_guard<std::mutex> hold(gMapLock);
    std::fprintf(gMap, "%lx %lx %s\n", (unsigned long)(uintptr_t)start, (unsigned long)size, name);
}

// Methods compile on any thread, the finalizer's among them.
void OnJitDone(MonoProfiler*, MonoMethod* method, MonoJitInfo* info)
{
    char* name = mono_method_full_name(method, 1);
    WriteLine(mono_jit_info_get_code_start(info), (uint64_t)mono_jit_info_get_code_size(info), name ? name : "?");
    mono_free(name);
}

// Stubs the runtime generates outside methods: trampolines, thunks, helpers.
void OnCodeBuffer(MonoProfiler*, const mono_byte* buffer, uint64_t size, MonoProfilerCodeBufferType type, const void* data)
{
    static const char* const kKinds[] = { "method",     "method trampoline", "unbox trampoline", "IMT trampoline",
                                          "generics trampoline", "specific trampoline", "helper", "monitor",
                                          "delegate invoke", "exception handling" };
    // Methods have their lines from their compilation, with their names.
    if (type == MONO_PROFILER_CODE_BUFFER_METHOD)
        return;
    const int index = (int)type;
    std::string name = std::string("[runtime ") +
                       (index >= 0 && index < (int)(sizeof kKinds / sizeof kKinds[0]) ? kKinds[index] : "stub") + "]";
    if (type == MONO_PROFILER_CODE_BUFFER_SPECIFIC_TRAMPOLINE && data != nullptr)
        name += std::string(" ") + static_cast<const char*>(data);
    WriteLine(buffer, size, name.c_str());
}
}

bool IsJitMapAskedFor(const char* environmentOptions)
{
    if (environmentOptions == nullptr)
        return false;
    std::istringstream words(environmentOptions);
    for (std::string word; words >> word;)
        if (word == "--jitmap")
            return true;
    return false;
}

std::string StartJitMap()
{
    static std::string path;
    if (gMap != nullptr)
        return path;
    char name[64];
    std::snprintf(name, sizeof name, "/tmp/perf-%d.map", (int)getpid());
    unlink(name);
    gMap = std::fopen(name, "w");
    if (gMap == nullptr)
        return std::string();
    // Whole lines reach the file as they are written: a run that ends
    // abruptly still leaves a readable map.
    std::setvbuf(gMap, nullptr, _IOLBF, 0);
    path = name;
    MonoProfilerHandle handle = mono_profiler_create(&gProfiler);
    mono_profiler_set_jit_done_callback(handle, &OnJitDone);
    mono_profiler_set_jit_code_buffer_callback(handle, &OnCodeBuffer);
    return path;
}
