// Internal calls from scripts on the embedded runtime: a static call without
// arguments (Application.isEditor), an instance call that resolves its
// receiver (Behaviour.enabled) and a call taking a ref Vector3
// (Quaternion.AngleAxis), each beside a plain managed method of the same
// shape that is never inlined. Every iteration runs each managed loop of
// kCallsPerLoop calls once.
// Counters: "ns_per_call" and "plain_ns_per_call"; "vs_plain" (internal call
// / plain method); "vs_static" for the receiver call (the goal is at most 2:
// the receiver is one cached-pointer load, no lookup).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Misc/EngineClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/ApplicationFolders.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
const int kCallsPerLoop = 100000;

void LinkInto(const std::string& folder, const std::string& source)
{
    if (symlink(source.c_str(), AppendPathName(folder, LastPathComponent(source)).c_str()) != 0)
    {
        fprintf(stderr, "cannot link %s\n", source.c_str());
        exit(1);
    }
}

// The engine's classes, a temporary bundle whose Managed folder holds the
// assemblies, the runtime, and one bound script behaviour.
struct ScriptHost
{
    ScriptHost()
    {
        SetMainThreadID(GetCurrentThreadID());
        RegisterAllClasses();
        Object::InitializeAllClasses();
        GetManagerContext().InitializeClassIDs();
        GetMessageHandler().InitializeMessageIdentifiers();
        Object::CallInitializeClassCallbacks();
        GetMessageHandler().BuildHandlerTables();

        char pattern[] = "/tmp/zorva-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
        {
            fprintf(stderr, "cannot make a temporary bundle\n");
            exit(1);
        }
        bundle = pattern;
        const std::string data = AppendPathName(bundle, "Data");
        const std::string managed = AppendPathName(data, "Managed");
        CreateDirectoryRecursive(AppendPathName(managed, "mono"));
        for (const char* name : { "mscorlib.dll", "System.dll", "Mono.Security.dll", "ZorvaEngine.dll" })
            LinkInto(managed, AppendPathName(ZORVA_MANAGED_BUILD_DIR, name));
        LinkInto(AppendPathName(managed, "mono"), AppendPathName(ZORVA_MANAGED_BUILD_DIR, "mono/config"));
        LinkInto(managed, AppendPathName(ZORVA_BENCH_MANAGED_DIR, "InternalCallBench.dll"));
        SetApplicationBundleFolder(bundle);
        SetCurrentDirectory(data);

        if (!InitializeMonoRuntime({ managed }, managed))
        {
            fprintf(stderr, "the script runtime did not start\n");
            exit(1);
        }
        MonoManager* manager = Object::Produce<MonoManager>();
        manager->SetAssemblyNames({ "ZorvaEngine.dll", "ZorvaEditor.dll", "InternalCallBench.dll" });
        manager->PostLoad(0);

        MonoClass* klass = manager->FindClassInAssemblies("", "CallBench");
        behaviour = Object::Produce<MonoBehaviour>();
        behaviour->Reset();
        behaviour->SetScript(PPtr<MonoScript>(CreateMonoScriptForClass(klass)));
        behaviour->SetEnabled(true);
        instance = behaviour->GetInstance();
        if (instance == nullptr)
        {
            fprintf(stderr, "the benchmark script did not bind\n");
            exit(1);
        }
    }
    ~ScriptHost() { DeleteFileOrDirectory(bundle); }

    // Seconds one managed loop of kCallsPerLoop calls takes.
    double TimeLoop(const char* methodName)
    {
        MonoMethod* method = mono_class_get_method_from_name(mono_object_get_class(instance), methodName, 1);
        int calls = kCallsPerLoop;
        void* args[] = { &calls };
        MonoObject* exception = nullptr;
        const auto start = std::chrono::steady_clock::now();
        MonoObject* result = mono_runtime_invoke(method, instance, args, &exception);
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(*static_cast<int*>(mono_object_unbox(result)));
        return std::chrono::duration<double>(end - start).count();
    }

    std::string bundle;
    MonoBehaviour* behaviour = nullptr;
    MonoObject* instance = nullptr;
};

ScriptHost& GetHost()
{
    static ScriptHost host;
    return host;
}

void RunShape(benchmark::State& state, const char* loop, const char* plainLoop, bool againstStatic)
{
    ScriptHost& host = GetHost();
    // One run of each loop first, so that every method is compiled before timing.
    host.TimeLoop(loop);
    host.TimeLoop(plainLoop);
    host.TimeLoop("StaticCalls");
    double seconds = 0.0, plainSeconds = 0.0, staticSeconds = 0.0;
    for (auto _ : state)
    {
        seconds += host.TimeLoop(loop);
        plainSeconds += host.TimeLoop(plainLoop);
        if (againstStatic)
            staticSeconds += host.TimeLoop("StaticCalls");
    }
    const double calls = (double)state.iterations() * kCallsPerLoop;
    state.counters["ns_per_call"] = seconds / calls * 1e9;
    state.counters["plain_ns_per_call"] = plainSeconds / calls * 1e9;
    state.counters["vs_plain"] = seconds / plainSeconds;
    if (againstStatic)
        state.counters["vs_static"] = seconds / staticSeconds;
    state.SetItemsProcessed((int64_t)calls);
}

void BM_StaticInternalCall(benchmark::State& state)
{
    RunShape(state, "StaticCalls", "PlainStaticCalls", false);
}
BENCHMARK(BM_StaticInternalCall);

void BM_ReceiverInternalCall(benchmark::State& state)
{
    RunShape(state, "ReceiverCalls", "PlainReceiverCalls", true);
}
BENCHMARK(BM_ReceiverInternalCall);

void BM_RefVector3InternalCall(benchmark::State& state)
{
    RunShape(state, "RefVector3Calls", "PlainRefVector3Calls", false);
}
BENCHMARK(BM_RefVector3InternalCall);
}
