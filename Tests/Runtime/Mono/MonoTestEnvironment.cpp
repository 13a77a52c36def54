/*
 * Builds a temporary bundle out of symbolic links, starts the script runtime on it and gives tests
 * the means to make scripted objects, drive frames and call script methods. The Add functions only
 * register the environment; the folders, the script lookup and the trace can be used once its
 * SetUp has run. Test classes are found by name through the script manager, and their script
 * assets are kept in gScripts. The scripts and RunFrame write to one shared trace, which TakeTrace
 * empties, so a test has to drain it between steps whose output it compares separately.
 */
#include "PlatformDependent/iPhonePlayer/EngineEntry.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unistd.h>

#include "Runtime/ExportGenerated/RegisterInternalCalls.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/ApplicationFolders.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

namespace
{
std::string gBundleFolder;
std::string gStartupConsole;
std::string gDataFolder;
// Entries stay for the rest of the program, so behaviours of one class share a script asset across
// tests.
std::map<std::string, MonoScript*> gScripts;
// Set from other files' namespace-scope initializers: made on first use.
std::vector<std::string>& ExtraAssemblies()
{
    static std::vector<std::string> assemblies;
    return assemblies;
}

void LinkInto(const std::string& folder, const std::string& source)
{
    // The link keeps the source's last component: "mono/config" linked into Managed/mono becomes
    // Managed/mono/config. symlink fails when the name is taken, so two sources with the same file
    // name cannot go into one folder.
    const std::string target = AppendPathName(folder, LastPathComponent(source));
    ASSERT_EQ(0, symlink(source.c_str(), target.c_str())) << source;
}

void BuildTestBundle()
{
    // mkdtemp overwrites the six X characters in place, so this has to be a writable array and not
    // a pointer to a literal.
    char pattern[] = "/tmp/zorva-mono-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    gBundleFolder = pattern;
    gDataFolder = AppendPathName(gBundleFolder, "Data");
    const std::string managed = AppendPathName(gDataFolder, "Managed");
    ASSERT_TRUE(CreateDirectoryRecursive(managed));
    for (const char* name : { "mscorlib.dll", "System.dll", "Mono.Security.dll", "ZorvaEngine.dll", "ZorvaEngine.dll.mdb",
                              "ZorvaLimits.dll" })
        LinkInto(managed, AppendPathName(ZORVA_MANAGED_BUILD_DIR, name));
    const std::string config = AppendPathName(managed, "mono");
    ASSERT_TRUE(CreateDirectory(config));
    LinkInto(config, AppendPathName(ZORVA_MANAGED_BUILD_DIR, "mono/config"));
    for (const char* name : { "TestScripts.dll", "TestScripts.dll.mdb" })
        LinkInto(managed, AppendPathName(ZORVA_MANAGED_TEST_BUILD_DIR, name));
    for (const std::string& path : ExtraAssemblies())
    {
        LinkInto(managed, path);
        if (FileExists(path + ".mdb"))
            LinkInto(managed, path + ".mdb");
    }
}

class MonoTestEnvironment : public ::testing::Environment
{
public:
    explicit MonoTestEnvironment(bool withManager) : m_WithManager(withManager) {}

    void SetUp() override
    {
        BuildTestBundle();
        // The device answers as the engine entry would have it.
        InstallDevicePlatform();
        // The folders and the fixed step are set before the runtime starts, so that code run
        // during its start already sees them.
        SetApplicationBundleFolder(gBundleFolder);
        SetCurrentDirectory(gDataFolder);
        GetTimeManager().SetFixedDeltaTime((float)kFrameStep);

        const std::string managed = AppendPathName(gDataFolder, "Managed");
        {
            // The capture is confined to this block, so gStartupConsole holds the output of the
            // runtime's start and nothing of the manager's loading further down.
            LogCapture startup;
            ASSERT_TRUE(InitializeMonoRuntime({ managed }, managed, &RegisterAllInternalCalls));
            gStartupConsole = startup.ConsoleText();
        }
        if (!m_WithManager)
            return;

        MonoManager* manager = Object::Produce<MonoManager>();
        // The manager gets file names, not paths. For the extra assemblies the last component is
        // the name LinkInto gave the link, so both places have to derive it the same way.
        std::vector<std::string> names = { "ZorvaEngine.dll", "ZorvaEditor.dll", "TestScripts.dll" };
        for (const std::string& path : ExtraAssemblies())
            names.push_back(LastPathComponent(path));
        manager->SetAssemblyNames(names);
        // The engine assembly lacks the classes of areas not built yet; their
        // lookups report themselves here and nowhere else.
        LogCapture quiet;
        manager->PostLoad(0);
        ASSERT_NE(nullptr, manager->GetEngineImage());
    }

    void TearDown() override
    {
        // The runtime's own cleanup waits two seconds for its own threads;
        // only the program that tests it pays for it, the others end with the process.
        if (!m_WithManager)
            CleanupMonoRuntime(kCleanupCompletely);
        DeleteFileOrDirectory(gBundleFolder);
    }

private:
    bool m_WithManager;
};

// Reads objects the way a level file gives them: the game object active with
// its component list, each component pointing back at it, the behaviour's script.
struct SceneReadTransfer
{
    bool IsReading() const { return true; }
    bool IsWriting() const { return false; }
    void SetVersion(int) {}
    void Align() {}
    void Transfer(std::vector<std::pair<int, PPtr<Component> > >& value, const char*, int = 0) { value = components; }
    // Only the active flag is fed. Another byte field keeps the value it had, which for the
    // components is the one from the Reset in LoadTestScript.
    void Transfer(uint8_t& value, const char* name, int = 0)
    {
        if (strcmp(name, "m_IsActive") == 0)
            value = 1;
    }
    void Transfer(PPtr<GameObject>& value, const char*, int = 0) { value.SetInstanceID(gameObjectID); }
    void Transfer(PPtr<MonoScript>& value, const char*, int = 0) { value.SetInstanceID(scriptID); }
    // Takes the remaining types and leaves the fields untouched. The plain overloads win when the
    // type matches exactly, so a field of another type needs an overload of its own before a test
    // can feed it.
    template<class T> void Transfer(T&, const char*, int = 0) {}

    std::vector<std::pair<int, PPtr<Component> > > components;
    int gameObjectID = 0;
    int scriptID = 0;
};
}

namespace
{
bool AddEnvironment(bool withManager, RegisterTestClassesFunction registerTestClasses)
{
    // Every test file of a program asks; the first one sets it up.
    static bool added = false;
    // The first call also settles withManager and the test classes; a later call with other values
    // returns true and changes nothing.
    if (added)
        return true;
    added = true;
    AddSceneTestEnvironment(registerTestClasses);
    ::testing::AddGlobalTestEnvironment(new MonoTestEnvironment(withManager));
    return true;
}
} // namespace

bool AddMonoTestEnvironment(bool withManager)
{
    return AddEnvironment(withManager, nullptr);
}

bool AddMonoTestEnvironmentWithClasses(RegisterTestClassesFunction registerTestClasses)
{
    return AddEnvironment(true, registerTestClasses);
}

bool AddMonoTestEnvironmentWithAssemblies(const std::vector<std::string>& assemblyPaths)
{
    // The list is kept apart from the registration because SetUp reads it only when the tests
    // start: it is still linked if another initializer registered the environment first. The first
    // list that is not empty stays.
    if (ExtraAssemblies().empty())
        ExtraAssemblies() = assemblyPaths;
    return AddEnvironment(true, nullptr);
}

// The parts are not joined by AddComponentInternal here: SceneReadTransfer hands each side the
// instance ID or pointer of the other. The class name has to belong to a loaded assembly, because
// the script's instance ID is read from the result of GetTestScript.
MonoBehaviour* LoadTestScript(const char* className, GameObject*& gameObject)
{
    gameObject = NewGameObject(className);
    Transform* transform = Object::Produce<Transform>();
    transform->Reset();
    MonoBehaviour* behaviour = Object::Produce<MonoBehaviour>();
    behaviour->Reset();

    SceneReadTransfer read;
    read.components.push_back(std::make_pair((int)ClassID(Transform), PPtr<Component>(transform)));
    read.components.push_back(std::make_pair((int)ClassID(MonoBehaviour), PPtr<Component>(behaviour)));
    read.gameObjectID = gameObject->GetInstanceID();
    read.scriptID = GetTestScript(className)->GetInstanceID();
    gameObject->Transfer(read);
    transform->Transfer(read);
    behaviour->Transfer(read);
    // Binding follows the read, which is what tells the behaviour its script, and comes before the
    // PostLoad calls.
    behaviour->Bind(nullptr);

    gameObject->PostLoad(0);
    transform->PostLoad(0);
    behaviour->PostLoad(0);
    return behaviour;
}

const std::string& GetStartupConsoleText()
{
    return gStartupConsole;
}

const std::string& GetTestBundleFolder()
{
    return gBundleFolder;
}

const std::string& GetTestDataFolder()
{
    return gDataFolder;
}

std::string TestScriptSourcePath(const char* fileName)
{
    return AppendPathName(ZORVA_MANAGED_TEST_SOURCE_DIR, fileName);
}

MonoScript* GetTestScript(const char* className)
{
    // This refers to the map's own slot. A first request inserts null, and a class that is not
    // found leaves the null there, so the next request looks it up again. The check below is an
    // EXPECT because ASSERT macros cannot be used in a function that returns a value.
    MonoScript*& script = gScripts[className];
    if (script == nullptr)
    {
        MonoClass* klass = GetMonoManager().FindClassInAssemblies("", className);
        EXPECT_NE(nullptr, klass) << className;
        if (klass == nullptr)
            return nullptr;
        script = CreateMonoScriptForClass(klass);
    }
    return script;
}

GameObject* NewActiveGameObject(const char* name)
{
    GameObject* go = NewGameObject(name);
    go->AddComponentInternal(Object::Produce<Transform>());
    go->Activate();
    return go;
}

MonoBehaviour* AddTestScript(GameObject& gameObject, const char* className)
{
    MonoBehaviour* behaviour = Object::Produce<MonoBehaviour>();
    behaviour->Reset();
    behaviour->SetScript(PPtr<MonoScript>(GetTestScript(className)));
    gameObject.AddComponentInternal(behaviour);
    return behaviour;
}

void DestroyTestGameObject(GameObject*& gameObject)
{
    if (gameObject == nullptr)
        return;
    gameObject->WillDestroyGameObject();
    DestroyGameObjectAndComponents(gameObject);
    // Cleared so that a fixture's TearDown can pass the same variable again after the test has
    // destroyed the object itself.
    gameObject = nullptr;
}

namespace
{
MonoMethod* TraceMethod(const char* name)
{
    MonoClass* trace = GetMonoManager().FindClassInAssemblies("", "Trace");
    // A parameter count of -1 accepts a method of that name whatever parameters it takes.
    return trace ? mono_class_get_method_from_name(trace, name, -1) : nullptr;
}
}

std::string TakeTrace()
{
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(TraceMethod("Take"), nullptr, nullptr, &exception);
    return ScriptingStringToStdString(reinterpret_cast<MonoString*>(result));
}

void AddTraceMark(const std::string& mark)
{
    // An argument of a reference type is passed as the object pointer itself, not as the address
    // of a variable that holds it.
    void* args[] = { CreateScriptingStringFromStd(mark) };
    MonoObject* exception = nullptr;
    mono_runtime_invoke(TraceMethod("Add"), nullptr, args, &exception);
}

namespace
{
int gFrame = 0;
}

void ResetScriptTime()
{
    GetDelayedCallManager().ClearAll();
    ResetVirtualTime();
    TimeManager& time = GetTimeManager();
    // The step of 1/32 is a power of two and so exact as float and as double: the cast loses
    // nothing, and adding it frame after frame brings in no rounding.
    time.SetFixedDeltaTime((float)kFrameStep);
    // The fixed clock catches up now, so that every frame takes one fixed step.
    while (time.StepFixedTime())
    {
    }
    gFrame = 0;
    TakeTrace();
}

// Tests compare the trace text for text, so the order of phases and marks is part of their
// expectations. The first frame after ResetScriptTime moves the time from 0 to 0.03125 and writes
// "#1"; "eof" parts the late update's output from that of the end-of-frame calls. Delayed calls at
// the dynamic rate get two chances, after the update and after the late update.
void RunFrame()
{
    TimeManager& time = GetTimeManager();
    DelayedCallManager& calls = GetDelayedCallManager();
    ++gFrame;
    AdvanceGameTimeTo(time.GetCurTime() + kFrameStep);
    AddTraceMark("#" + std::to_string(gFrame));
    calls.Update(DelayedCallManager::kRunStartupFrame);
    while (time.StepFixedTime())
    {
        GetFixedBehaviourManager()->Update();
        calls.Update(DelayedCallManager::kRunFixedFrameRate);
    }
    GetBehaviourManager()->Update();
    calls.Update(DelayedCallManager::kRunDynamicFrameRate);
    GetLateBehaviourManager()->Update();
    calls.Update(DelayedCallManager::kRunDynamicFrameRate);
    AddTraceMark("eof");
    calls.Update(DelayedCallManager::kEndOfFrame);
    RunQueuedFinalizerReleases();
}

void RunFrames(int count)
{
    for (int i = 0; i < count; ++i)
        RunFrame();
}

void CollectGarbageAndRunReleases()
{
    CollectGarbageAndRunFinalizers();
    RunQueuedFinalizerReleases();
}

void CollectGarbageAndRunFinalizers()
{
    MonoClass* gc = mono_class_from_name(mono_get_corlib(), "System", "GC");
    MonoMethod* collect = mono_class_get_method_from_name(gc, "Collect", 0);
    MonoMethod* waitForFinalizers = mono_class_get_method_from_name(gc, "WaitForPendingFinalizers", 0);
    // An object with a finalizer outlives the collection that finds it unreachable, because the
    // finalizer still needs it; a later collection can reclaim it and what it held. Waiting in
    // each round lets the next one start with those finalizers done.
    for (int i = 0; i < 3; ++i)
    {
        MonoObject* exception = nullptr;
        mono_runtime_invoke(collect, nullptr, nullptr, &exception);
        mono_runtime_invoke(waitForFinalizers, nullptr, nullptr, &exception);
    }
}

namespace
{
// Serves static and instance probes; a null instance goes with a static method. A missing method,
// an exception and a null result all give an empty vector, and the first two also fail the test
// without ending it.
std::vector<double> InvokeProbe(MonoMethod* method, MonoObject* instance, const std::string& what, const std::vector<double>& arguments)
{
    EXPECT_NE(nullptr, method) << what;
    if (method == nullptr)
        return {};
    MonoArray* input = mono_array_new(mono_domain_get(), mono_get_double_class(), arguments.size());
    for (size_t i = 0; i < arguments.size(); ++i)
        mono_array_set(input, double, i, arguments[i]);
    void* args[] = { input };
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, instance, args, &exception);
    if (exception != nullptr)
    {
        // Turning the exception into text runs managed code that can throw too. The second slot
        // takes such an exception, and the failure is then reported without the text.
        MonoObject* textException = nullptr;
        MonoString* text = ScriptingObjectToString(exception, &textException);
        ADD_FAILURE() << what << " threw " << (text ? ScriptingStringToStdString(text) : "");
        return {};
    }
    MonoArray* output = reinterpret_cast<MonoArray*>(result);
    std::vector<double> values(output ? mono_array_length(output) : 0);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = mono_array_get(output, double, i);
    return values;
}
}

std::vector<double> CallProbe(const char* className, const char* methodName, const std::vector<double>& arguments)
{
    MonoClass* klass = GetMonoManager().FindClassInAssemblies("", className);
    EXPECT_NE(nullptr, klass) << className;
    // The 1 selects the overload with a single parameter, the array of doubles. With no class the
    // method stays null, and InvokeProbe adds a failure naming both.
    MonoMethod* method = klass ? mono_class_get_method_from_name(klass, methodName, 1) : nullptr;
    return InvokeProbe(method, nullptr, std::string(className) + "." + methodName, arguments);
}

std::vector<double> CallScriptProbe(MonoBehaviour& behaviour, const char* methodName, const std::vector<double>& arguments)
{
    MonoObject* instance = behaviour.GetInstance();
    // A behaviour without a managed instance has no class to search, so the method stays null and
    // InvokeProbe reports it.
    MonoMethod* method = instance ? mono_class_get_method_from_name(mono_object_get_class(instance), methodName, 1) : nullptr;
    return InvokeProbe(method, instance, methodName, arguments);
}

void CallScript(MonoBehaviour& behaviour, const char* methodName, MonoObject* argument)
{
    MonoMethod* method = behaviour.FindMethod(methodName);
    ASSERT_NE(nullptr, method) << methodName;
    behaviour.CallMethodWithOptionalArgument(method, nullptr, argument);
}

MonoObject* BoxInt(int value)
{
    // Boxing copies the value into a new managed object, so the address of a parameter is enough.
    return mono_value_box(mono_domain_get(), mono_get_int32_class(), &value);
}

MonoObject* BoxFloat(float value)
{
    return mono_value_box(mono_domain_get(), mono_get_single_class(), &value);
}

MonoObject* BoxDouble(double value)
{
    return mono_value_box(mono_domain_get(), mono_get_double_class(), &value);
}

MonoObject* BoxBool(bool value)
{
    // Boxing copies as many bytes as the managed type has, so the value first goes into Mono's own
    // boolean type, whose size a C++ bool need not share.
    MonoBoolean managed = value;
    return mono_value_box(mono_domain_get(), mono_get_boolean_class(), &managed);
}

MonoObject* BoxString(const char* text)
{
    return reinterpret_cast<MonoObject*>(CreateScriptingString(text));
}
