#pragma once
// The embedded script runtime for the benchmarks that time managed loops
// (the shared host: the engine's classes, a temporary bundle with the
// engine's assemblies and one benchmark assembly) and one bound script
// behaviour of a class from it. Header only: every Benchmarks/*.cpp is a
// program of its own.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Mono/MonoIncludes.h"
#include "Tests/Support/ScriptRuntimeHost.h"

#include <mono/metadata/mono-gc.h>

class BenchmarkScriptHost
{
public:
    // assemblyPath: the benchmark's own assembly; className: its behaviour class.
    BenchmarkScriptHost(const std::string& assemblyPath, const char* className)
        : BenchmarkScriptHost(std::vector<std::string>{ assemblyPath }, className)
    {
    }

    // The benchmark's assembly last, after those it is built against.
    BenchmarkScriptHost(const std::vector<std::string>& assemblyPaths, const char* className) : m_Host(assemblyPaths)
    {
        m_Behaviour = m_Host.NewBehaviour(className);
        m_Behaviour->SetEnabled(true);
        m_Instance = m_Behaviour->GetInstance();
    }

    // Seconds one call of the script's method (int n) -> int takes.
    double TimeLoop(const char* methodName, int n)
    {
        MonoMethod* method = mono_class_get_method_from_name(mono_object_get_class(m_Instance), methodName, 1);
        if (method == nullptr)
            Fail(methodName);
        void* args[] = { &n };
        MonoObject* exception = nullptr;
        const auto start = std::chrono::steady_clock::now();
        MonoObject* result = mono_runtime_invoke(method, m_Instance, args, &exception);
        const auto end = std::chrono::steady_clock::now();
        if (exception != nullptr)
            Fail(methodName);
        benchmark::DoNotOptimize(*static_cast<int*>(mono_object_unbox(result)));
        return std::chrono::duration<double>(end - start).count();
    }

    // What one call of the script's method (int n) -> int answers.
    int Call(const char* methodName, int n)
    {
        MonoMethod* method = mono_class_get_method_from_name(mono_object_get_class(m_Instance), methodName, 1);
        if (method == nullptr)
            Fail(methodName);
        void* args[] = { &n };
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(method, m_Instance, args, &exception);
        if (exception != nullptr)
            Fail(methodName);
        return *static_cast<int*>(mono_object_unbox(result));
    }

private:
    [[noreturn]] static void Fail(const char* what)
    {
        fprintf(stderr, "benchmark host: %s\n", what);
        exit(1);
    }

    ScriptRuntimeHost m_Host;
    MonoBehaviour* m_Behaviour = nullptr;
    MonoObject* m_Instance = nullptr;
};

// Untimed calls of a script body until the script heap has been collected
// twice, or at most kMaxWarmUpCalls of them: until the heap's memory has
// gone round once, a body that makes arrays takes them from memory the heap
// never used, and those first touches would be counted. A body that made
// nothing on the heap in a call needs no more. Answers how many calls it
// took.
const int kWarmUpCollections = 2;
const int kMaxWarmUpCalls = 200;

template <class Body> int WarmUpScriptHeap(Body body)
{
    const int collections = mono_gc_collection_count(0);
    int calls = 0;
    while (calls < kMaxWarmUpCalls && (calls == 0 || mono_gc_collection_count(0) < collections + kWarmUpCollections))
    {
        const int collectionsBefore = mono_gc_collection_count(0);
        const int64_t usedBefore = mono_gc_get_used_size();
        body();
        ++calls;
        if (mono_gc_collection_count(0) == collectionsBefore && mono_gc_get_used_size() <= usedBefore)
            break;
    }
    return calls;
}
