#pragma once
// The script runtime for a program that is not the player (a benchmark, a
// fuzz target): the engine's classes, the global managers that scripts'
// objects start with and keep their calls in (as the player's first scene
// gives them: notifications, the clock, delayed calls), a temporary bundle
// whose Managed folder holds the class libraries, the engine assembly and
// the program's own assembly, the runtime started on it and a script
// manager that loaded them. The program defines ZORVA_MANAGED_BUILD_DIR,
// where the engine assembly and the class libraries are.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/ExportGenerated/RegisterInternalCalls.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/EngineClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/ApplicationFolders.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

class ScriptRuntimeHost
{
public:
    // assemblyPath: the program's assembly, linked into the bundle.
    explicit ScriptRuntimeHost(const std::string& assemblyPath) : ScriptRuntimeHost(std::vector<std::string>{ assemblyPath }) {}

    // Several assemblies, loaded in the order given (the last one the
    // program's own, after those it is built against).
    explicit ScriptRuntimeHost(const std::vector<std::string>& assemblyPaths)
    {
        // The runtime's and the script manager's lines go to stderr, away from what the program prints.
        m_Console = SetLogConsoleStreamForTests(stderr);
        SetMainThreadID(GetCurrentThreadID());
        RegisterAllClasses();
        Object::InitializeAllClasses();
        GetManagerContext().InitializeClassIDs();
        GetMessageHandler().InitializeMessageIdentifiers();
        Object::CallInitializeClassCallbacks();
        GetMessageHandler().BuildHandlerTables();
        ProduceMissingManager<NotificationManager>(ManagerContext::kNotificationManager);
        ProduceMissingManager<TimeManager>(ManagerContext::kTimeManager);
        ProduceMissingManager<DelayedCallManager>(ManagerContext::kDelayedCallManager);

        char pattern[] = "/tmp/zorva-scripts-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            Fail("cannot make a temporary bundle");
        m_Bundle = pattern;
        const std::string data = AppendPathName(m_Bundle, "Data");
        const std::string managed = AppendPathName(data, "Managed");
        CreateDirectoryRecursive(AppendPathName(managed, "mono"));
        for (const char* name : { "mscorlib.dll", "System.dll", "Mono.Security.dll", "ZorvaEngine.dll" })
            LinkInto(managed, AppendPathName(ZORVA_MANAGED_BUILD_DIR, name));
        LinkInto(AppendPathName(managed, "mono"), AppendPathName(ZORVA_MANAGED_BUILD_DIR, "mono/config"));
        for (const std::string& path : assemblyPaths)
            LinkInto(managed, path);
        SetApplicationBundleFolder(m_Bundle);
        SetCurrentDirectory(data);

        if (!InitializeMonoRuntime({ managed }, managed, &RegisterAllInternalCalls))
            Fail("the script runtime did not start");
        m_Manager = Object::Produce<MonoManager>();
        std::vector<std::string> names = { "ZorvaEngine.dll", "ZorvaEditor.dll" };
        for (const std::string& path : assemblyPaths)
            names.push_back(LastPathComponent(path));
        m_Manager->SetAssemblyNames(names);
        m_Manager->PostLoad(0);
    }
    ~ScriptRuntimeHost()
    {
        DeleteFileOrDirectory(m_Bundle);
        SetLogConsoleStreamForTests(m_Console);
    }
    ScriptRuntimeHost(const ScriptRuntimeHost&) = delete;
    ScriptRuntimeHost& operator=(const ScriptRuntimeHost&) = delete;

    MonoManager& Manager() { return *m_Manager; }

    // A new behaviour of a class of the program's assemblies (or, given its
    // namespace, of the engine assembly), bound.
    MonoBehaviour* NewBehaviour(const char* className, const char* nameSpace = "")
    {
        MonoClass* klass = m_Manager->FindClassInAssemblies(nameSpace, className);
        MonoScript* script = klass ? FindMonoScriptByClass(klass) : nullptr;
        if (klass != nullptr && script == nullptr)
            script = CreateMonoScriptForClass(klass);
        MonoBehaviour* behaviour = Object::Produce<MonoBehaviour>();
        behaviour->Reset();
        behaviour->SetScript(PPtr<MonoScript>(script));
        if (behaviour->GetInstance() == nullptr)
            Fail(std::string("the script ") + className + " did not bind");
        return behaviour;
    }

    [[noreturn]] static void Fail(const std::string& message)
    {
        fprintf(stderr, "%s\n", message.c_str());
        exit(1);
    }

private:
    template<class T> static void ProduceMissingManager(int slot)
    {
        if (GetManagerPtrFromContext(slot) == nullptr)
            SetManagerInContext(slot, Object::Produce<T>());
    }

    static void LinkInto(const std::string& folder, const std::string& source)
    {
        if (symlink(source.c_str(), AppendPathName(folder, LastPathComponent(source)).c_str()) != 0)
            Fail("cannot link " + source);
    }

    FILE* m_Console = nullptr;
    std::string m_Bundle;
    MonoManager* m_Manager = nullptr;
};
