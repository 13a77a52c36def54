/*
 * Checks how the script runtime manager loads the managed assemblies it is given by name, ties
 * engine classes to class IDs and reports files that fail. A test asks the fixture for a manager
 * with a list of file names, starts the load through a reload or a post-load, then reads the
 * manager's lookups and the captured log. Position in the list carries meaning: index 0 is the
 * engine assembly, index 1 the editor's, and script assemblies follow from index 2. Failures show
 * up in two places, as raw console text and as log entries, and the tests tell the two apart.
 */
#include <gtest/gtest.h>
#include <string>

#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

// Each test makes its own script runtime manager on the shared bundle.
namespace
{
const bool gEnvironment = AddMonoTestEnvironment(false);

// The order is part of the test: the engine's image must come out at index 0, and
// GetAssemblyPath(2) must name TestScripts.dll.
const std::vector<std::string> kGoodNames = { "ZorvaEngine.dll", "ZorvaEditor.dll", "TestScripts.dll" };

// Matches the message without a file name, so a failure of any assembly in the list counts.
bool PrintedLoadFailure(const LogCapture& log)
{
    return log.ConsoleText().find("Failed loading assembly") != std::string::npos;
}

// A failed ASSERT returns only from this helper, so the calling test is marked as failed but runs
// on.
void WriteManagedFile(const char* name, const std::string& bytes)
{
    ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), AppendPathName(AppendPathName(GetTestDataFolder(), "Managed"), name)));
}

class AssemblyLoadingTest : public ::testing::Test
{
protected:
    // Holds at most one manager at a time: the earlier one is destroyed before the next is made,
    // so a reference from an earlier call is dead once this is called again. Only the names are
    // set here; the caller starts the load.
    MonoManager& NewManager(const std::vector<std::string>& names)
    {
        DestroySingleObject(m_Manager);
        m_Manager = Object::Produce<MonoManager>();
        m_Manager->SetAssemblyNames(names);
        return *m_Manager;
    }
    void TearDown() override { DestroySingleObject(m_Manager); }
    MonoManager* m_Manager = nullptr;
};

TEST_F(AssemblyLoadingTest, StartUpPrintsTheSearchPaths)
{
    const std::string managed = AppendPathName(GetTestDataFolder(), "Managed");
    // Comparing the position with 0 demands that this line opens the start-up text; finding it
    // further down would fail.
    EXPECT_EQ(0u, GetStartupConsoleText().find("Mono path[0] = '" + managed + "'\n")) << GetStartupConsoleText();
}

TEST_F(AssemblyLoadingTest, GoodAssembliesLoadAndBindTheEngineClasses)
{
    MonoManager& manager = NewManager(kGoodNames);
    LogCapture log;
    EXPECT_EQ(MonoManager::kAssembliesLoaded, manager.ReloadAssemblies({ true, false, true }));
    EXPECT_FALSE(PrintedLoadFailure(log));
    // The engine assembly declares every class the host requires.
    EXPECT_FALSE(log.Contains("couldn't be found! This might lead to random crashes later on!")) << log.ConsoleText();
    for (const char* present : { "CacheIndex", "Vector2", "Vector3", "Vector4", "Quaternion", "Matrix4x4", "Color", "Color32", "Rect",
                                 "iPhoneKeyboard", "Camera", "SerializeField", "HideInInspector", "SerializePrivateVariables",
                                 "LayerMask", "AnimationCurve", "GUIStyle", "Resolution", "IDList", "Event",
                                 "AssetBundleRequest", "AssetBundleCreateRequest" })
        EXPECT_FALSE(log.Contains(std::string("Mono Class ") + present + " couldn't be found!")) << present;
    EXPECT_FALSE(log.Contains("RaycastHit"));
    // Which fields of the core library's list script fields go through: the
    // names and the second-field rule agree, which only the verbose console
    // says.
    const std::string agreeing =
        "List`1: elements '_items' and count '_size' found by name; the second field is the elements, as the second-field "
        "rule says\n";
    // With the normal console the line must be absent; the verbose reload at the end of this test
    // looks for it.
    EXPECT_EQ(std::string::npos, log.ConsoleText().find("List`1")) << log.ConsoleText();

    struct Binding
    {
        int classID;
        const char* managedClass;
    };
    // Two rows expect a name other than their ID's: MeshRenderer gives "Renderer" and MonoScript
    // gives "TextAsset".
    const Binding bindings[] = {
        { ClassID(MonoBehaviour), "MonoBehaviour" },
        { ClassID(Behaviour), "Behaviour" },
        { ClassID(Transform), "Transform" },
        { ClassID(Camera), "Camera" },
        { ClassID(MeshRenderer), "Renderer" },
        { ClassID(HingeJoint), "HingeJoint" },
        { ClassID(AudioSource), "AudioSource" },
        // A script asset is a text asset to scripts.
        { ClassID(MonoScript), "TextAsset" },
        { ClassID(GameObject), "GameObject" },
        { ClassID(Object), "Object" },
    };
    for (const Binding& binding : bindings)
    {
        SCOPED_TRACE(binding.classID);
        MonoClass* klass = manager.GetCommonClass(binding.classID);
        ASSERT_NE(nullptr, klass);
        EXPECT_STREQ(binding.managedClass, mono_class_get_name(klass));
        // The free function must return the same class pointer as the manager, not merely a class
        // of the same name.
        EXPECT_EQ(klass, GetScriptingClassForClassID(binding.classID));
    }
    // An ID below the valid range gives null instead of a class.
    EXPECT_EQ(nullptr, manager.GetCommonClass(-1));

    const CommonScriptingClasses& common = manager.GetCommonClasses();
    EXPECT_EQ(manager.GetCommonClass(ClassID(MonoBehaviour)), common.monoBehaviour);
    EXPECT_NE(nullptr, common.coroutine);
    EXPECT_NE(nullptr, common.waitForSeconds);
    EXPECT_NE(nullptr, common.iEnumerator);
    EXPECT_NE(nullptr, common.invokeMember);
    EXPECT_NE(nullptr, common.extractStringFromException);
    EXPECT_NE(nullptr, common.callLogCallback);
    EXPECT_NE(nullptr, common.getRequiredComponents);
    EXPECT_NE(nullptr, common.checkIsEditorScript);
    EXPECT_FALSE(log.Contains("AttributeHelperEngine"));
    // For these a non-null pointer would prove too little: a lookup stored in the wrong member
    // would still pass, so the names are compared.
    EXPECT_STREQ("CacheIndex", mono_class_get_name(common.cacheIndex));
    EXPECT_STREQ("IDList", mono_class_get_name(common.idList));
    EXPECT_STREQ("Resolution", mono_class_get_name(common.resolution));
    EXPECT_STREQ("Matrix4x4", mono_class_get_name(common.matrix4x4));
    EXPECT_STREQ("Rect", mono_class_get_name(common.rect));
    EXPECT_STREQ("Color32", mono_class_get_name(common.color32));
    EXPECT_STREQ("Vector3", mono_class_get_name(common.vector3));
    EXPECT_STREQ("Quaternion", mono_class_get_name(common.quaternion));

    EXPECT_EQ(0, manager.GetAssemblyIndexFromImage(manager.GetEngineImage()));
    // The core library is loaded but is not in the list of names, so it has no index and gives -1.
    EXPECT_EQ(-1, manager.GetAssemblyIndexFromImage(mono_get_corlib()));
    EXPECT_EQ("Managed/TestScripts.dll", manager.GetAssemblyPath(2));

    SetConsoleVerbose(true);
    LogCapture verbose;
    // NewManager destroys the first manager here, so "manager" and "common" must not be used from
    // this line on. Verbose output is switched on for this one reload and off again before the
    // text is checked.
    EXPECT_EQ(MonoManager::kAssembliesLoaded, NewManager(kGoodNames).ReloadAssemblies({ true, false, true }));
    SetConsoleVerbose(false);
    EXPECT_NE(std::string::npos, verbose.ConsoleText().find(agreeing)) << verbose.ConsoleText();
}

TEST_F(AssemblyLoadingTest, ClassesAreFoundByAssemblyFileNameOrDisplayName)
{
    MonoManager& manager = NewManager(kGoodNames);
    LogCapture quiet;
    manager.ReloadAssemblies({ true, false, true });
    MonoClass* byFile = manager.FindClassByAssemblyName("LifeCycle", "", "TestScripts.dll");
    ASSERT_NE(nullptr, byFile);
    // Mono allocates the display name, so it has to be given back with mono_free after the lookup.
    char* displayName = mono_stringify_assembly_name(mono_assembly_get_name(mono_image_get_assembly(mono_class_get_image(byFile))));
    EXPECT_EQ(byFile, manager.FindClassByAssemblyName("LifeCycle", "", displayName));
    mono_free(displayName);
    // The editor assembly is loaded but does not declare LifeCycle. Null here shows that the
    // search stays in the named assembly and does not go on to the others.
    EXPECT_EQ(nullptr, manager.FindClassByAssemblyName("LifeCycle", "", "ZorvaEditor.dll"));
    EXPECT_EQ(nullptr, manager.FindClassByAssemblyName("LifeCycle", "", "Unknown, Version=1.0.0.0"));
    EXPECT_NE(nullptr, FindEngineOrEditorMethod("StackTraceUtility", "PostprocessStacktrace"));

    LogCapture log;
    EXPECT_EQ(nullptr, CallStaticMethodByName("NoSuchClass", "Run", nullptr));
    EXPECT_TRUE(log.Contains("Couldn't call method Run because the class NoSuchClass couldn't be found."));
}

TEST_F(AssemblyLoadingTest, AnUnloadableScriptAssemblyIsReportedAndTheRestStillLoads)
{
    // The file exists and can be read, but 4096 letters are no assembly image. That separates a
    // load that fails on the content from one that finds no file.
    WriteManagedFile("Corrupt.dll", std::string(4096, 'x'));
    struct Case
    {
        const char* name;
        const char* console;
    };
    const Case cases[] = {
        { "Corrupt.dll", "Failed loading assembly Managed/Corrupt.dll\n" },
        // A requested file that cannot be read is silent on the console.
        { "Missing.dll", "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MonoManager& manager = NewManager({ "ZorvaEngine.dll", "ZorvaEditor.dll", c.name });
        LogCapture log;
        EXPECT_EQ(MonoManager::kSomeAssemblyFailed, manager.ReloadAssemblies({ true, false, true }));
        // An empty console text marks the silent case, where no load failure line may appear at
        // all.
        if (*c.console)
            EXPECT_NE(std::string::npos, log.ConsoleText().find(c.console));
        else
            EXPECT_FALSE(PrintedLoadFailure(log));
        const std::string expected = std::string("Loading script assembly \"Managed/") + c.name + "\" failed!";
        bool found = false;
        for (const CapturedLogEntry& entry : log.Entries())
        {
            // Other entries may be logged as well, so only the one with the expected message is
            // checked for its mode and for the manager's ID; "found" makes sure there was one.
            if (entry.message != expected)
                continue;
            found = true;
            EXPECT_EQ(kLogModeAssemblyError, entry.mode);
            EXPECT_EQ(manager.GetInstanceID(), entry.identifier);
        }
        EXPECT_TRUE(found);
        // A failed script assembly at index 2 leaves the engine image in place.
        EXPECT_NE(nullptr, manager.GetEngineImage());
    }
}

TEST_F(AssemblyLoadingTest, WithoutTheEngineAssemblyScriptingIsDisabled)
{
    // No NoEngine.dll is written, so the load fails at index 0. That gives its own result code,
    // unlike a failure at index 2.
    MonoManager& manager = NewManager({ "NoEngine.dll", "ZorvaEditor.dll", "TestScripts.dll" });
    LogCapture log;
    EXPECT_EQ(MonoManager::kEngineAssemblyMissing, manager.ReloadAssemblies({ true, false, true }));
    EXPECT_EQ(nullptr, manager.GetEngineImage());
    EXPECT_EQ(nullptr, manager.GetCommonClass(ClassID(MonoBehaviour)));
    EXPECT_EQ(nullptr, GetScriptingClassForClassID(ClassID(MonoBehaviour)));
    EXPECT_EQ(nullptr, manager.GetCommonClasses().coroutine);
    // TestScripts.dll is on the list and declares LifeCycle, yet no class is found without the
    // engine assembly.
    EXPECT_EQ(nullptr, manager.FindClassInAssemblies("", "LifeCycle"));
    EXPECT_TRUE(log.Contains("Loading script assembly \"Managed/NoEngine.dll\" failed!"));
}

TEST_F(AssemblyLoadingTest, PostLoadNeverLoadsIndexOneAndSkipsMissingScriptAssemblies)
{
    // Damaged bytes at index 1 act as a detector: if the post-load opened this file, the console
    // would show a load failure.
    WriteManagedFile("ZorvaEditor.dll", std::string(4096, 'x'));
    MonoManager& manager = NewManager({ "ZorvaEngine.dll", "ZorvaEditor.dll", "NotThere.dll", "TestScripts.dll" });
    LogCapture log;
    manager.PostLoad(0);
    EXPECT_FALSE(PrintedLoadFailure(log));
    EXPECT_FALSE(log.Contains("failed!"));
    // The class comes from index 3, behind the absent file at index 2, so the load went on past
    // the gap. ReloadAssemblies would have logged that gap as a failure; PostLoad says nothing.
    EXPECT_NE(nullptr, manager.FindClassInAssemblies("", "LifeCycle"));
}

TEST_F(AssemblyLoadingTest, ASecondReloadIsReportedButCarriedOut)
{
    MonoManager& manager = NewManager(kGoodNames);
    LogCapture log;
    manager.ReloadAssemblies({ true, false, true });
    // Checked between the two reloads, so the message found afterwards can only come from the
    // second.
    EXPECT_FALSE(log.Contains("Reload Assembly may not be called multiple times in the player"));
    EXPECT_EQ(MonoManager::kAssembliesLoaded, manager.ReloadAssemblies({ true, false, true }));
    EXPECT_TRUE(log.Contains("Reload Assembly may not be called multiple times in the player"));
    EXPECT_NE(nullptr, manager.GetCommonClasses().coroutine);
}
}
