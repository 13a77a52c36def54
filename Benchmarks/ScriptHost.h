#pragma once
// The embedded script runtime for the benchmarks that time managed loops:
// the engine's classes, a temporary bundle whose Managed folder holds the
// engine's assemblies and one benchmark assembly, and one bound script
// behaviour of a class from it. Header only: every Benchmarks/*.cpp is a
// program of its own.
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

class BenchmarkScriptHost
{
public:
    // assemblyPath: the benchmark's own assembly; className: its behaviour class.
    BenchmarkScriptHost(const std::string& assemblyPath, const char* className)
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
            Fail("cannot make a temporary bundle");
        m_Bundle = pattern;
        const std::string data = AppendPathName(m_Bundle, "Data");
        const std::string managed = AppendPathName(data, "Managed");
        CreateDirectoryRecursive(AppendPathName(managed, "mono"));
        for (const char* name : { "mscorlib.dll", "System.dll", "Mono.Security.dll", "ZorvaEngine.dll" })
            LinkInto(managed, AppendPathName(ZORVA_MANAGED_BUILD_DIR, name));
        LinkInto(AppendPathName(managed, "mono"), AppendPathName(ZORVA_MANAGED_BUILD_DIR, "mono/config"));
        LinkInto(managed, assemblyPath);
        SetApplicationBundleFolder(m_Bundle);
        SetCurrentDirectory(data);

        if (!InitializeMonoRuntime({ managed }, managed))
            Fail("the script runtime did not start");
        MonoManager* manager = Object::Produce<MonoManager>();
        manager->SetAssemblyNames({ "ZorvaEngine.dll", "ZorvaEditor.dll", LastPathComponent(assemblyPath) });
        manager->PostLoad(0);

        MonoClass* klass = manager->FindClassInAssemblies("", className);
        m_Behaviour = Object::Produce<MonoBehaviour>();
        m_Behaviour->Reset();
        m_Behaviour->SetScript(PPtr<MonoScript>(CreateMonoScriptForClass(klass)));
        m_Behaviour->SetEnabled(true);
        m_Instance = m_Behaviour->GetInstance();
        if (m_Instance == nullptr)
            Fail("the benchmark script did not bind");
    }
    ~BenchmarkScriptHost() { DeleteFileOrDirectory(m_Bundle); }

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

private:
    [[noreturn]] static void Fail(const char* what)
    {
        fprintf(stderr, "benchmark host: %s\n", what);
        exit(1);
    }

    static void LinkInto(const std::string& folder, const std::string& source)
    {
        if (symlink(source.c_str(), AppendPathName(folder, LastPathComponent(source)).c_str()) != 0)
            Fail(("cannot link " + source).c_str());
    }

    std::string m_Bundle;
    MonoBehaviour* m_Behaviour = nullptr;
    MonoObject* m_Instance = nullptr;
};
