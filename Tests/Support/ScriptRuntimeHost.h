#pragma once
// The script runtime for a benchmark program: the engine's classes, a
// temporary bundle whose Managed folder holds the class libraries, the
// engine assembly and the benchmark's own assembly, the runtime started on
// it and a script manager that loaded them.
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

class ScriptBenchHost
{
public:
    // assemblyPath: the benchmark's assembly, linked into the bundle.
    explicit ScriptBenchHost(const std::string& assemblyPath)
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
        m_Manager = Object::Produce<MonoManager>();
        m_Manager->SetAssemblyNames({ "ZorvaEngine.dll", "ZorvaEditor.dll", LastPathComponent(assemblyPath) });
        m_Manager->PostLoad(0);
    }
    ~ScriptBenchHost() { DeleteFileOrDirectory(m_Bundle); }
    ScriptBenchHost(const ScriptBenchHost&) = delete;
    ScriptBenchHost& operator=(const ScriptBenchHost&) = delete;

    MonoManager& Manager() { return *m_Manager; }

    // A new behaviour of the benchmark assembly's class, bound.
    MonoBehaviour* NewBehaviour(const char* className)
    {
        MonoClass* klass = m_Manager->FindClassInAssemblies("", className);
        MonoScript* script = klass ? FindMonoScriptByClass(klass) : nullptr;
        if (klass != nullptr && script == nullptr)
            script = CreateMonoScriptForClass(klass);
        MonoBehaviour* behaviour = Object::Produce<MonoBehaviour>();
        behaviour->Reset();
        behaviour->SetScript(PPtr<MonoScript>(script));
        if (behaviour->GetInstance() == nullptr)
            Fail(std::string("the benchmark script ") + className + " did not bind");
        return behaviour;
    }

    [[noreturn]] static void Fail(const std::string& message)
    {
        fprintf(stderr, "%s\n", message.c_str());
        exit(1);
    }

private:
    static void LinkInto(const std::string& folder, const std::string& source)
    {
        if (symlink(source.c_str(), AppendPathName(folder, LastPathComponent(source)).c_str()) != 0)
            Fail("cannot link " + source);
    }

    std::string m_Bundle;
    MonoManager* m_Manager = nullptr;
};
