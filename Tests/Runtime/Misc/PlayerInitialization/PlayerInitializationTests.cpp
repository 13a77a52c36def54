/*
 * Checks the player's start-up, the loading of its first level, and its quit and shutdown, through
 * what a forked child prints. Each test describes a bundle or builds a small engine by hand, runs
 * the calls in the child, has the child print the resulting state, and compares that text in the
 * parent. The start-up tests call the engine's stages in their order, from the persistent manager
 * through the settings to the graphics. The quit tests use a listening component that records the
 * player's state whenever a message reaches it.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "Platform/Foundation/UserDefaults.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "PlatformDependent/iPhonePlayer/EngineEntry.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/ExportGenerated/RegisterInternalCalls.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerInitialization.h"
#include "Runtime/Misc/PlayerLevelState.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Runtime/Misc/PlayerInitialization/EngineStartupTestSupport.h"
#include "Tests/Support/ClassRegistryStartup.h"
#include "Tests/Support/SimulatedDeviceTestSupport.h"

namespace
{
// ------------------------------------------------------------ engine initialisation

std::string RemapOfDefaultResources()
{
    // Meant for the child, after start-up has made the persistent manager; the path returned shows
    // where the built-in resources are looked for.
    return GetPersistentManager().ResolvePathRemap("library/zorva default resources");
}

// The data folder exists but is empty, as Build is never called. The expected text also shows that
// the refusal comes before a persistent or a screen manager is made.
TEST(PlayerInitEngineNoGraphics, WithoutMainDataNothingStarts)
{
    TestBundle bundle;
    // The body runs in another process, so its variables and any failed expectation in it would be
    // lost to the parent. It prints what it finds, and the parent does the comparing.
    ChildOutcome outcome = RunCapturingOutput([&] {
        const bool ok = PlayerInitEngineNoGraphics(bundle.DataPath(), bundle.Path());
        printf("result=%d persistent=%d screen=%d\n", ok, GetPersistentManagerPtr() != nullptr,
               GetScreenManagerPtr() != nullptr);
    });
    ASSERT_TRUE(outcome.exited) << outcome.output;
    EXPECT_EQ("No mainData file was found, quitting player!\nresult=0 persistent=0 screen=0\n", outcome.output);
}

struct SettingsRefusal
{
    const char* what;
    std::string description;
    // The manager number expected in the message, which is the first in the reading order that
    // fails, not the lowest one missing.
    int slot;
};

// The settings managers are read in the order 0, 1, 11, 6, 13: the first
// one missing or of the wrong class is the one named.
const SettingsRefusal kSettingsRefusals[] = {
    { "no player settings", "file \"mainData\"\nobject InputManager\n", 0 },
    { "player settings alone", "file \"mainData\"\nobject PlayerSettings\n", 1 },
    { "tag manager in the input manager's place",
      "file \"mainData\"\nobject PlayerSettings\nobject TagManager id=2\n  tags = [\"\"]\n", 1 },
    { "no build settings before a missing render manager",
      "file \"mainData\"\nobject PlayerSettings\nobject InputManager\nobject QualitySettings\n", 11 },
    { "every settings manager but the render manager", GlobalManagersDescription(false), 6 },
};

TEST(PlayerInitEngineNoGraphics, SettingsManagerThatCannotBePreloadedIsNamed)
{
    for (const SettingsRefusal& row : kSettingsRefusals)
    {
        SCOPED_TRACE(row.what);
        TestBundle bundle;
        // Build answers with an empty string on success, so a mistake in the description shows up
        // here as the builder's message.
        ASSERT_EQ("", bundle.Build(row.description));
        ChildOutcome outcome = RunCapturingOutput([&] {
            const bool ok = PlayerInitEngineNoGraphics(bundle.DataPath(), bundle.Path());
            printf("result=%d\nremap=%s\ncwd=%s\n", ok, RemapOfDefaultResources().c_str(),
                   GetCurrentDirectory().c_str());
        });
        ASSERT_TRUE(outcome.exited) << outcome.output;
        // The remap and the current directory are printed after the refusal, so the text also
        // proves that both were set before the managers are read. With "player settings alone",
        // manager 0 loads and the message names #1.
        EXPECT_EQ(FormatString("PlayerInitEngineNoGraphics settings: Could not preload global game manager #%d\n"
                               "result=0\nremap=%s\ncwd=%s\n",
                               row.slot, AppendPathName(bundle.Path(), "Data/zorva default resources").c_str(),
                               bundle.DataPath().c_str()),
                  outcome.output);
    }
}

struct ReferredFile
{
    const char* what;
    // The file of the script asset the main data's script manager lists;
    // none: the manager lists no script.
    const char* scriptsFile;
    // What happens to the scripts' file after the build.
    enum Damage { kWhole, kRemoved, kCutShort } damage;
    // The line before the result, or "".
    const char* line;
};

// The first level is read from mainData with every file it refers to: one
// that is missing or does not open is named, whatever the file; a file
// nothing refers to may be absent.
const ReferredFile kReferredFiles[] = {
    { "the shared assets gone", "sharedassets0.assets", ReferredFile::kRemoved,
      "No sharedassets0.assets file was found, quitting player!\n" },
    { "the built-in resources gone", "zorva default resources", ReferredFile::kRemoved,
      "No zorva default resources file was found, quitting player!\n" },
    { "the shared assets cut short", "sharedassets0.assets", ReferredFile::kCutShort,
      "The sharedassets0.assets file could not be read, quitting player!\n" },
    { "both there", "sharedassets0.assets", ReferredFile::kWhole, "" },
    { "no shared assets, none referred to", nullptr, ReferredFile::kWhole, "" },
};

// The rows differ in which file holds the script and what is done to it after the build, while
// mainData stays whole. The built-in resources go through the same steps as the shared assets,
// which shows that the check follows the references and not one fixed name.
TEST(PlayerInitEngineNoGraphics, AFileTheMainDataRefersToThatIsMissingOrUnreadableIsNamed)
{
    for (const ReferredFile& row : kReferredFiles)
    {
        SCOPED_TRACE(row.what);
        TestBundle bundle;
        std::string description = GlobalManagersDescription(true);
        // The script manager is added while the description is still in mainData, and the new
        // "file" line then opens the second file for the script. The @Script.Board reference
        // across the two is what makes mainData depend on that file.
        if (row.scriptsFile != nullptr)
            description += std::string("object MonoManager\n  m_Scripts = [@Script.Board]\n\nfile \"") + row.scriptsFile +
                           "\"\n\nobject MonoScript name=Script.Board\n  m_Name = \"Board\"\n  m_ClassName = \"Board\"\n";
        ASSERT_EQ("", bundle.Build(description));
        if (row.damage == ReferredFile::kRemoved)
        {
            // The file has to exist for the build, so that the reference can be written, and is
            // taken away only afterwards.
            ASSERT_TRUE(DeleteFileOrDirectory(AppendPathName(bundle.DataPath(), row.scriptsFile)));
        }
        if (row.damage == ReferredFile::kCutShort)
        {
            // Its header alone.
            const std::string path = AppendPathName(bundle.DataPath(), row.scriptsFile);
            // With 20 bytes left the file is still found but doesn't open, which leads to the
            // "could not be read" message instead of the one for a missing file.
            ASSERT_EQ(0, truncate(path.c_str(), 20));
        }
        ChildOutcome outcome = RunCapturingOutput([&] {
            const bool ok = PlayerInitEngineNoGraphics(bundle.DataPath(), bundle.Path());
            printf("result=%d\n", ok);
        });
        ASSERT_TRUE(outcome.exited) << outcome.output;
        // The row's line decides the result too: a row with a message expects result=0, and one
        // with an empty line expects result=1 and no other output.
        EXPECT_EQ(std::string(row.line) + (row.line[0] != '\0' ? "result=0\n" : "result=1\n"), outcome.output);
    }
}

TEST(PlayerInitEngineGraphics, GlobalManagerOfTheWrongClassIsNamed)
{
    // The id places the object: the time manager with id 3 is refused as manager #2, just as the
    // tag manager with id 2 in the settings rows is refused as #1.
    TestBundle bundle;
    // A time manager where the tag manager belongs.
    ASSERT_EQ("", bundle.Build("file \"mainData\"\nobject PlayerSettings\nobject InputManager\nobject TimeManager id=3\n"));
    ChildOutcome outcome = RunCapturingOutput([&] {
        // These three calls do by hand what has to be in place before the graphics stage. The
        // settings are not preloaded here, so the wrong class is met by PlayerInitEngineGraphics
        // itself.
        InitPersistentManager();
        SetCurrentDirectory(bundle.DataPath());
        InitializeEngine();
        const bool ok = PlayerInitEngineGraphics();
        printf("result=%d\n", ok);
    });
    ASSERT_TRUE(outcome.exited) << outcome.output;
    // Only a part of the output is searched for, as other lines may stand before it. The part runs
    // on to result=0, so the named manager must be the last thing reported before the refusal.
    EXPECT_NE(std::string::npos,
              outcome.output.find("PlayerInitEngineGraphics: Could not load global game manager #2\n\nresult=0\n"))
        << outcome.output;
}

// The transform is asked for three times: after the classes' start-up, after the player's graphics
// stage, and after a second request to create it. The three answers must be none, one, and the
// same one.
TEST(PlayerInitEngineGraphics, TheRenderersIdentityTransformComesWithThePlayersStartUp)
{
    TestBundle bundle;
    ASSERT_EQ("", bundle.Build(GlobalManagersDescription(true)));
    ChildOutcome outcome = RunCapturingOutput([&] {
        InitPersistentManager();
        SetCurrentDirectory(bundle.DataPath());
        InitializeEngine();
        PreloadSettingsManagers("mainData");
        // The classes' start-up alone makes no object.
        InitializeEngineGraphics();
        printf("after the classes identity=%d\n", Renderer::GetIdentityTransform() != nullptr);
        const bool ok = PlayerInitEngineGraphics();
        Transform* identity = Renderer::GetIdentityTransform();
        printf("result=%d identity=%d\n", ok, identity != nullptr);
        // Returning early keeps the child from using a null pointer; the lines expected below are
        // then absent, and the test fails on its output.
        if (identity == nullptr)
            return;
        printf("hide=%d identity matrix=%d\n", identity->GetHideFlags(),
               identity->GetLocalToWorldMatrix().IsIdentity(1e-6f));
        // A second start-up keeps the one there is.
        Renderer::CreateIdentityTransform();
        // Comparing the pointers shows that no second object took the first one's place, which
        // equal matrices would not.
        printf("same=%d\n", Renderer::GetIdentityTransform() == identity);
    });
    ASSERT_TRUE(outcome.exited) << outcome.output;
    EXPECT_NE(std::string::npos,
              outcome.output.find("after the classes identity=0\nresult=1 identity=1\nhide=13 identity matrix=1\nsame=1\n"))
        << outcome.output;
}

TEST(PlayerLoadFirstLevel, MainDataIsLevelZeroAndIsInBeforeItReturns)
{
    TestBundle bundle;
    ASSERT_EQ("", bundle.Build(GlobalManagersDescription(true) + R"(
object GameObject name=First
  m_Name = "First Object"
  m_Component = [(4, @First.Transform)]
  m_IsActive = true
object Transform name=First.Transform
  m_GameObject = @First
)"));
    // The loading thread joins the script runtime.
    bundle.LinkManagedAssemblies();
    ChildOutcome outcome = RunCapturingOutput([&] {
        const std::string managed = bundle.ManagedPath();
        // A child that gives up here still exits with code 0, so the check on exited passes, and
        // it is the search for the expected text that fails.
        if (!InitializeMonoRuntime({ managed }, managed, &RegisterAllInternalCalls))
            return;
        InitPersistentManager();
        SetCurrentDirectory(bundle.DataPath());
        InitializeEngine();
        PreloadSettingsManagers("mainData");
        InitializeEngineGraphics();
        // The managers of subsystems not built are missing; the others load.
        PlayerLoadGlobalManagers("mainData");
        // A made-up entry, there so that kept=0 after the load proves that the set was emptied and
        // had not been empty all along.
        GetLoadedLevelState().keptObjects.insert(42);
        // Two updates bring the frame count to 2. The count and time of 0 printed after the load
        // then show a restart, not a clock that never ran.
        GetTimeManager().Update();
        GetTimeManager().Update();
        printf("frames before=%d\n", GetTimeManager().GetFrameCount());

        // Nothing updates the preload manager between this call and the print, so the object found
        // and the empty queue show that the level was fully in when the call returned.
        PlayerLoadFirstLevel();

        std::vector<GameObject*> gameObjects;
        Object::FindObjectsOfType(gameObjects);
        std::string names;
        for (GameObject* go : gameObjects)
            names += FormatString("[%s active=%d]", go->GetName(), go->IsActive());
        printf("level=%d kept=%d time=%.1f frames=%d preload queued=%d objects=%s\n", GetLoadedLevel(),
               (int)GetLoadedLevelState().keptObjects.size(), GetTimeManager().GetCurTime(),
               GetTimeManager().GetFrameCount(), GetPreloadManager().GetQueuedCount(), names.c_str());
    });
    ASSERT_TRUE(outcome.exited) << outcome.output;
    EXPECT_NE(std::string::npos,
              outcome.output.find("frames before=2\nlevel=0 kept=0 time=0.0 frames=0 preload queued=0 objects=[First Object active=1]\n"))
        << outcome.output;
}

// ------------------------------------------------------------ quit and shutdown

// Records what the player's state is when a message reaches it, and may
// clear the quit flag as a script could.
class QuitListener : public Component
{
public:
    // A class ID the class table leaves free.
    enum { kClassID = 197 };
    QuitListener(BaseAllocator* allocator, int mode) : Component(allocator, mode) {}
    int GetClassID() const override { return kClassID; }
    static void RegisterClass()
    {
        // Registers the component under its own ID as a kind of Component, with the function that
        // makes instances, so that Object::Produce can create it like an engine class.
        Object::RegisterClass(kClassID, ClassID(Component), "QuitListener", sizeof(QuitListener),
                              &ProduceClassInstance<QuitListener>, false);
    }
};

// Filled in the child's copy of the memory only. Each child starts with an empty list and has to
// print it before it ends.
std::vector<std::string> gHeard;
// Set inside a child, so the value never carries over to the next test.
bool gClearQuitFlag = false;

// The preload and persistent managers are asked for by pointer, so the text can still be made once
// they are gone. The input manager has to exist at every call, since its flag is read through a
// reference.
std::string PlayerStateText()
{
    return FormatString("quit=%d preload=%d persistent=%d pause=%d",
                        GetInputManager().ShouldQuit(), GetPreloadManagerPtr() != nullptr,
                        GetPersistentManagerPtr() != nullptr, GetPlayerPause());
}

void ListenerOnApplicationQuit(Object*, int, MessageData&)
{
    // The state is recorded before the flag is cleared; the other way round, the line would show
    // quit=0 whenever gClearQuitFlag is set.
    gHeard.push_back("OnApplicationQuit " + PlayerStateText());
    if (gClearQuitFlag)
        GetInputManager().SetShouldQuit(false);
}

void ListenerOnApplicationPause(Object*, int, MessageData& data)
{
    gHeard.push_back(FormatString("OnApplicationPause(%d) ", data.GetBool()) + PlayerStateText());
}

void InitializeQuitListener()
{
    // The parameter kind given here has to fit the callback: the pause listener reads a bool from
    // its data, while the quit listener reads nothing.
    RegisterMessageCallback(QuitListener::kClassID, kOnApplicationQuit, &ListenerOnApplicationQuit,
                            MessageIdentifier::kNoParameter);
    RegisterMessageCallback(QuitListener::kClassID, kOnApplicationPause, &ListenerOnApplicationPause,
                            MessageIdentifier::kBoolParameter);
}

void RegisterQuitTestClasses()
{
    Object::RegisterClassCallbacks(QuitListener::kClassID, &QuitListener::RegisterClass, &InitializeQuitListener,
                                   nullptr);
}

// Makes a manager without a bundle: produced, reset to its defaults, then put in the slot where
// the engine looks it up. The slot and T must belong together, as nothing here checks it.
template<class T> T* ProduceManager(int slot)
{
    T* manager = Object::Produce<T>();
    manager->Reset();
    SetManagerInContext(slot, manager);
    return manager;
}

// The engine as far as quitting needs it: the managers the player settings,
// input, build settings and screen, a running loading thread, a persistent
// manager and one active game object that listens.
void StartEngineForQuit(bool withPlayerSettings)
{
    // The listener's class has to be registered before the game object below can be given one, so
    // the hook is passed in as the registry starts.
    StartClassRegistryForTests(&RegisterQuitTestClasses);
    InitPersistentManager();
    // The device's screen manager and preferences, as the engine entry installs them.
    InstallDevicePlatform();
    CreateScreenManager();
    if (withPlayerSettings)
        ProduceManager<PlayerSettings>(ManagerContext::kPlayerSettings);
    ProduceManager<InputManager>(ManagerContext::kInputManager);
    ProduceManager<BuildSettings>(ManagerContext::kBuildSettings);
    // The result is dropped because the call matters only for having a preload manager, which the
    // tests then see as preload=1.
    GetPreloadManager();

    GameObject* go = Object::Produce<GameObject>();
    go->Reset();
    // The listener is attached before the object is activated, so the object is complete when it
    // becomes active and can receive the quit and pause messages.
    go->AddComponentInternal(Object::Produce<QuitListener>());
    go->Activate();

    ScreenManager& screen = GetScreenManager();
    // Both are switched on so that the zeros printed after a quit show a change made by the quit.
    screen.SetAllowCursorLock(true);
    screen.SetCursorFocus(true);
}

// Counts matches that don't overlap, as each search starts after the whole previous match: "aa" is
// found twice in "aaaa". The part must not be empty, or the search would stay in one place.
size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

void PrintHeard()
{
    for (const std::string& line : gHeard)
        printf("%s\n", line.c_str());
}

// Leaving out the player settings is the only difference from the other quit tests. The whole
// output is compared, so any message the listener heard would show as an extra line before
// "after".
TEST(NotifyPlayerQuit, DoesNothingBeforeThePlayerSettingsExist)
{
    ChildOutcome outcome = RunCapturingOutput([] {
        StartEngineForQuit(false);
        NotifyPlayerQuit();
        PrintHeard();
        printf("after %s\n", PlayerStateText().c_str());
    });
    ASSERT_TRUE(outcome.exited) << outcome.output;
    EXPECT_EQ("after quit=0 preload=1 persistent=1 pause=0\n", outcome.output);
}

TEST(NotifyPlayerQuit, ScriptsHearOfTheQuitWithTheFlagAlreadySet)
{
    ChildOutcome outcome = RunCapturingOutput([] {
        StartEngineForQuit(true);
        // The listener clears the flag while it handles the message, so the lines that follow also
        // show that the shutdown goes on regardless.
        gClearQuitFlag = true;
        // Something queued starts the loading thread.
        UnloadUnusedAssetsOperation* operation = UnloadUnusedAssetsAsync();
        GetPreloadManager().Update();
        // Noted before the quit, since after=0 would mean little if the thread had never run.
        const bool runningBefore = GetPreloadManager().IsRunning();
        NotifyPlayerQuit();
        PrintHeard();
        const ScreenManager& screen = GetScreenManager();
        printf("cursor focus=%d allow lock=%d\n", screen.GetCursorFocus(), screen.GetAllowCursorLock());
        printf("loading thread before=%d after=%d\n", runningBefore, GetPreloadManager().IsRunning());
        // The operation is held until the shutdown is over and then released by the child that
        // asked for it.
        operation->Release();
    });
    ASSERT_TRUE(outcome.exited) << outcome.output;
    // The unload operation may or may not have reported itself before the shutdown.
    EXPECT_NE(std::string::npos, outcome.output.find("OnApplicationQuit quit=1 preload=1 persistent=1 pause=0\n"
                                                     "cursor focus=0 allow lock=0\n"
                                                     "loading thread before=1 after=0\n"))
        << outcome.output;
    // The search above proves that the message arrived, and this count proves that it was sent
    // once only.
    EXPECT_EQ(1u, CountOf(outcome.output, "OnApplicationQuit")) << outcome.output;
}

TEST(PlayerCleanup, RunsToTheEndEvenWhenAScriptClearsTheQuitFlag)
{
    // Made before the fork, so the child inherits it, and it lasts until the child's output has
    // been checked.
    ScopedDeviceHome home;
    ChildOutcome outcome = RunCapturingOutput([] {
        StartEngineForQuit(true);
        gClearQuitFlag = true;
        PlayerPrefs::SetInt("saved by the shutdown", 7);
        // With false the scripts stay loaded, so the input manager is still there for the state
        // printed below; the other shutdown test passes true.
        PlayerCleanup(false);
        PrintHeard();
        printf("after %s\n", PlayerStateText().c_str());
        // A separate reader opened on the store's path, so the value comes from what the shutdown
        // saved and not from what PlayerPrefs holds in memory.
        UserDefaults stored(UserDefaults::UserDefaultsStorePath());
        // The starting value of 0 differs from the 7 set above, so value=7 can only have come from
        // the store.
        DefaultsValue value = DefaultsValue::Integer('i', 0);
        const bool saved = stored.ValueForKey("saved by the shutdown", &value);
        printf("prefs saved=%d value=%d\n", saved, value.IntValue());
    });
    ASSERT_TRUE(outcome.exited) << outcome.output;
    // Paused first (scripts hear of the pause), then the quit; the loading
    // thread, the preferences and the persistent manager are dealt with after.
    EXPECT_EQ("OnApplicationPause(1) quit=0 preload=1 persistent=1 pause=2\n"
              "OnApplicationQuit quit=1 preload=1 persistent=1 pause=2\n"
              "after quit=0 preload=0 persistent=0 pause=2\n"
              "prefs saved=1 value=7\n",
              outcome.output);
}

TEST(PlayerCleanup, UnloadingScriptsDestroysEveryObjectAndEndsTheRuntime)
{
    ScopedDeviceHome home;
    TestBundle bundle;
    bundle.LinkManagedAssemblies();
    ChildOutcome outcome = RunCapturingOutput([&] {
        const std::string managed = bundle.ManagedPath();
        // The script runtime has to be running before the engine is set up, because this test is
        // about ending it again through PlayerCleanup(true).
        if (!InitializeMonoRuntime({ managed }, managed, &RegisterAllInternalCalls))
            return;
        StartEngineForQuit(true);
        // The count before the shutdown shows that the search does find the listener, without
        // which after=0 would prove nothing.
        std::vector<QuitListener*> before;
        Object::FindObjectsOfType(before);
        PlayerCleanup(true);
        PrintHeard();
        std::vector<QuitListener*> after;
        Object::FindObjectsOfType(after);
        // The state is read through the pointer getters, which can report a missing manager.
        // PlayerStateText would need the input manager, and the shutdown has destroyed the objects
        // by now.
        printf("listeners before=%d after=%d screen=%d persistent=%d\n", (int)before.size(), (int)after.size(),
               GetScreenManagerPtr() != nullptr, GetPersistentManagerPtr() != nullptr);
    });
    ASSERT_TRUE(outcome.exited) << outcome.output;
    // The flag is left alone in this test, and the quit message must still arrive while the
    // managers exist, before the objects are destroyed.
    EXPECT_NE(std::string::npos, outcome.output.find("OnApplicationQuit quit=1 preload=1 persistent=1 pause=2\n"))
        << outcome.output;
    EXPECT_NE(std::string::npos, outcome.output.find("listeners before=1 after=0 screen=0 persistent=0\n"))
        << outcome.output;
}
}
