/*
 * Checks how engine objects behave when scripts find, compare, create, clone and destroy them,
 * along with logging, application facts and component queries. A test attaches a probe script to
 * the fixture's game object, calls one of its methods and compares the trace that the scripts
 * wrote, often together with captured log entries or native state. Because TakeTrace empties the
 * trace, an expectation covers just what ran since the previous one. Objects, managers and clones
 * that a test makes beyond the fixture's two game objects are its own to remove, since later
 * searches could find them.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

namespace
{
const bool gEnvironment = AddMonoTestEnvironment();

// The clones a test made: game objects whose name carries the suffix.
std::vector<GameObject*> Clones()
{
    // The search is not limited to the running test's objects, so clones left behind would be
    // counted by the next test that asks. A child cloned along with its parent keeps its plain
    // name and is not listed.
    std::vector<Object*> objects;
    Object::FindAllDerivedObjects(ClassID(GameObject), &objects, false);
    std::vector<GameObject*> clones;
    for (Object* object : objects)
        if (strstr(static_cast<GameObject*>(object)->GetName(), "(Clone)") != nullptr)
            clones.push_back(static_cast<GameObject*>(object));
    return clones;
}

// Starts each test with a reset clock, an empty trace and one active game object. m_Other is an
// optional second one; since null is accepted on destruction, tests that don't use it need do
// nothing. TearDown drains the trace last because destroying scripted objects can write to it.
class ObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetScriptTime();
        m_GameObject = NewActiveGameObject("Scene");
    }
    void TearDown() override
    {
        DestroyTestGameObject(m_GameObject);
        DestroyTestGameObject(m_Other);
        TakeTrace();
    }
    GameObject* m_GameObject = nullptr;
    // A test whose second object was deleted by the engine has to set this to null itself, or
    // TearDown would destroy it again.
    GameObject* m_Other = nullptr;
};

TEST_F(ObjectTest, FindObjectsOfTypeFindsActiveSceneScriptsByTheirClass)
{
    MonoBehaviour* finder = AddTestScript(*m_GameObject, "Finder");
    AddTestScript(*m_GameObject, "Receiver");
    m_Other = NewActiveGameObject("Other");
    AddTestScript(*m_Other, "Receiver");
    CallScript(*finder, "Count");
    // Two Receivers and the Finder itself make the three behaviours.
    EXPECT_EQ("Receivers:2|Finders:1|Behaviours:3|First:True|None:True", TakeTrace());

    // Scene searches leave out inactive game objects; the search with assets does not.
    m_Other->Deactivate(0);
    CallScript(*finder, "Count");
    // Receivers falls from 2 to 1, while Behaviours stays at 3 because that number comes from the
    // search with assets.
    EXPECT_EQ("Receivers:1|Finders:1|Behaviours:3|First:True|None:True", TakeTrace());
}

TEST_F(ObjectTest, FindObjectsOfTypeOfATypeThatIsNoEngineObjectIsReported)
{
    MonoBehaviour* finder = AddTestScript(*m_GameObject, "Finder");
    LogCapture log;
    CallScript(*finder, "BadType");
    EXPECT_EQ("bad:null", TakeTrace());
    EXPECT_TRUE(log.Contains("FindAllObjectsOfType: The type has to be derived from ZorvaEngine.Object. Type is String."));
    log.Clear();
    // Called from native code, a null type gets a message of its own. Like the wrong type above,
    // it gives null and not an empty array.
    EXPECT_EQ(nullptr, FindAllObjectsOfType(nullptr, kFindSceneObjects));
    EXPECT_TRUE(log.Contains("FindAllObjectsOfType: Invalid Type"));
}

TEST_F(ObjectTest, UnboundAndDestroyedObjectsCompareEqualToNull)
{
    MonoBehaviour* finder = AddTestScript(*m_GameObject, "Finder");
    CallScript(*finder, "Compare");
    EXPECT_EQ("unbound==null:True|this==null:False|equals-string:False|bool:true|unbound invoke raised", TakeTrace());

    m_Other = NewActiveGameObject("Other");
    // The managed objects are held by pointer past the destruction of their native objects, which
    // is the state the second half of the test compares.
    MonoObject* first = AddTestScript(*m_Other, "Receiver")->GetInstance();
    MonoObject* second = AddTestScript(*m_Other, "Counter")->GetInstance();
    MonoObject* alive = finder->GetInstance();
    EXPECT_FALSE(CompareBaseObjects(first, nullptr));
    EXPECT_FALSE(CompareBaseObjects(first, second));
    EXPECT_TRUE(CompareBaseObjects(alive, alive));
    DestroyTestGameObject(m_Other);
    // Once destroyed, both count as null. That makes them equal to each other as well, although
    // they were unequal before and belong to different classes.
    EXPECT_TRUE(CompareBaseObjects(first, nullptr));
    EXPECT_TRUE(CompareBaseObjects(first, second));
    // Being destroyed does not make an object equal to a live one.
    EXPECT_FALSE(CompareBaseObjects(first, alive));
}

TEST_F(ObjectTest, ToStringNamesTheObjectAndItsClass)
{
    MonoBehaviour* finder = AddTestScript(*m_GameObject, "Finder");
    CallScript(*finder, "Describe");
    // The text is the name followed by the class in brackets. A component has no name of its own
    // here: it answers with that of its game object, "Scene".
    EXPECT_EQ("Scene (Finder)|name:Scene|id:True", TakeTrace());
}

TEST_F(ObjectTest, ScriptableObjectsAreCreatedAwakeAndWithoutAGameObject)
{
    MonoBehaviour* maker = AddTestScript(*m_GameObject, "SettingsMaker");
    // Called for the side effect of making the script assets, so that the creation by name can
    // find both classes. Receiver then fails because of its base class, and NoSuchSettings because
    // no script has that name.
    GetTestScript("Settings");
    GetTestScript("Receiver");
    CallScript(*maker, "MakeGeneric");
    EXPECT_EQ("Settings.OnEnable|Settings.Awake|made:True:5", TakeTrace());

    LogCapture log;
    CallScript(*maker, "MakeByName");
    EXPECT_EQ("Settings.OnEnable|Settings.Awake|byname:True|missing:True|notscriptable:True", TakeTrace());
    EXPECT_TRUE(log.Contains("Instance of NoSuchSettings couldn't be created because there is no script with that name."));
    EXPECT_TRUE(log.Contains("Instance of Receiver couldn't be created. The the script class needs to derive from ScriptableObject."));

    log.Clear();
    // Plain construction gives the same callbacks and the same value as the generic form; the
    // difference is the single warning checked below.
    CallScript(*maker, "MakeWithNew");
    EXPECT_EQ("Settings.OnEnable|Settings.Awake|new:True:5", TakeTrace());
    std::vector<CapturedLogEntry> entries = log.Entries();
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("Settings must be instantiated using the ScriptableObject.CreateInstance method instead of new Settings.", entries[0].message);
    EXPECT_EQ(kLogModeWarning, entries[0].mode);

    // Destroyed like any object: OnDisable and OnDestroy.
    std::vector<Object*> behaviours;
    Object::FindAllDerivedObjects(ClassID(MonoBehaviour), &behaviours, false);
    for (Object* object : behaviours)
    {
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object);
        // The search also returns the maker, an ordinary behaviour on the fixture's game object,
        // which has to survive until TearDown.
        if (behaviour->GetScriptType() != MonoScript::kScriptTypeScriptableObjectDerived)
            continue;
        EXPECT_EQ(nullptr, behaviour->GetGameObjectPtr());
        // The script is told before its object is deleted. The list was gathered before the loop,
        // so deleting entries does not disturb the iteration.
        behaviour->WillDestroyComponent();
        DestroySingleObject(behaviour);
    }
    // Three objects were made, by the generic call, by name and with new, so the pair of messages
    // appears three times.
    EXPECT_EQ("Settings.OnDisable|Settings.OnDestroy|Settings.OnDisable|Settings.OnDestroy|Settings.OnDisable|Settings.OnDestroy",
              TakeTrace());
}

TEST_F(ObjectTest, DebugLogReachesTheCentralLogWithTheScriptModes)
{
    MonoBehaviour* logger = AddTestScript(*m_GameObject, "Logger");
    LogCapture log;
    CallScript(*logger, "LogAll");
    EXPECT_EQ("LogWarn(null) raised", TakeTrace());
    struct Expected
    {
        const char* message;
        int mode;
        LogType type;
        int instanceID;
    };
    // Five messages arrive. The LogWarn(null) call raises and leaves no entry, while logging a
    // null object gives the text "Null". An instance ID of 0 goes with a message that has no
    // context object.
    const Expected expected[] = {
        { "plain", kLogModeScriptLog, kLogTypeLog, 0 },
        { "careful", kLogModeScriptWarning, kLogTypeWarning, 0 },
        { "broken", kLogModeScriptErrorLog, kLogTypeError, 0 },
        { "with context", kLogModeScriptLog, kLogTypeLog, logger->GetInstanceID() },
        { "Null", kLogModeScriptLog, kLogTypeLog, 0 },
    };
    std::vector<CapturedLogEntry> entries = log.Entries();
    ASSERT_EQ(sizeof(expected) / sizeof(expected[0]), entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
    {
        SCOPED_TRACE(expected[i].message);
        EXPECT_EQ(expected[i].message, entries[i].message);
        EXPECT_EQ(expected[i].mode, entries[i].mode);
        EXPECT_EQ(expected[i].type, entries[i].type);
        EXPECT_EQ(expected[i].instanceID, entries[i].instanceID);
        // All five entries carry the same file and line, those of the generated binding and not of
        // the script that logged.
        EXPECT_EQ("Runtime/ExportGenerated/iPhonePlayer-armv7/ZorvaEngineDebug", entries[i].file);
        EXPECT_EQ(34, entries[i].line);
    }
}

TEST_F(ObjectTest, TheManagedLogHandlerSeesEveryMessageOnTheThreadsItIsRegisteredFor)
{
    MonoBehaviour* logger = AddTestScript(*m_GameObject, "Logger");
    LogCapture quiet;
    // With false the handler hears the main thread only: the worker's line below is missing from
    // the trace, while the engine's line is there.
    CallScript(*logger, "InstallHandler", BoxBool(false));
    LogString("engine line");
    Thread worker;
    ASSERT_TRUE(worker.Run([](void*) -> void* { LogString("worker line"); return nullptr; }, nullptr, 0, -1));
    // The worker has to finish before the trace is read; otherwise a missing line could just mean
    // that it had not run yet.
    worker.WaitForExit(false);
    EXPECT_EQ("handler:engine line//3", TakeTrace());

    // Registering again with true replaces the earlier choice, and now the same worker line
    // reaches the handler.
    CallScript(*logger, "InstallHandler", BoxBool(true));
    ASSERT_TRUE(worker.Run([](void*) -> void* { LogString("worker line"); return nullptr; }, nullptr, 0, -1));
    worker.WaitForExit(false);
    EXPECT_EQ("handler:worker line//3", TakeTrace());

    CallScript(*logger, "RemoveHandler");
    LogString("after removal");
    EXPECT_EQ("", TakeTrace());
    // Removing the handler also clears the native callback, so log calls no longer enter managed
    // code through it.
    EXPECT_EQ(nullptr, GetScriptLogCallback(nullptr));
}

TEST_F(ObjectTest, ScriptExceptionsCarryTheirTypeAndMessage)
{
    MonoBehaviour* logger = AddTestScript(*m_GameObject, "Logger");
    LogCapture log;
    CallScript(*logger, "Raise");
    // The exception does not leave CallScript: it ends up as exactly one log entry in exception
    // mode.
    std::vector<CapturedLogEntry> entries = log.Entries();
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("ZorvaException: raised by script", entries[0].message);
    EXPECT_EQ(kLogModeException, entries[0].mode);
    // The source file is known through the symbol file that the environment links beside the test
    // assembly; without it the entry could not name the script's source.
    EXPECT_EQ(TestScriptSourcePath("ObjectScripts.cs"), entries[0].file);
}

TEST_F(ObjectTest, ConsoleWritesOfScriptsGoToTheEngineConsoleUnchanged)
{
    MonoBehaviour* logger = AddTestScript(*m_GameObject, "Logger");
    LogCapture log;
    CallScript(*logger, "WriteConsole");
    EXPECT_EQ("abc", log.ConsoleText());
    // Console text bypasses the log: it is captured as console output with no line break added,
    // and makes no entry.
    EXPECT_EQ(0u, log.Count());
}
}

namespace
{
TEST_F(ObjectTest, ApplicationFactsOfThisPlayer)
{
    MonoBehaviour* probe = AddTestScript(*m_GameObject, "AppProbe");
    CallScript(*probe, "Facts");
    // The data path is the Data folder of the temporary bundle, whose name changes from run to
    // run, so the expected text is put together here.
    EXPECT_EQ("playing:True,player:True|platform:8|version:3.4.2f3|editor:False,False,False|levels:0,0,False,1|data:" +
                  GetTestBundleFolder() + "/Data|debug:False|rate:30",
              TakeTrace());
}

TEST_F(ObjectTest, QuitAndCancelQuitSetTheInputManagersFlag)
{
    InputManager* input = Object::Produce<InputManager>();
    // The scripts' quit calls act on the manager in this slot, so it has to be filled before the
    // first of them.
    SetManagerInContext(ManagerContext::kInputManager, input);
    MonoBehaviour* probe = AddTestScript(*m_GameObject, "AppProbe");
    CallScript(*probe, "QuitNow");
    EXPECT_TRUE(input->ShouldQuit());
    CallScript(*probe, "CancelNow");
    EXPECT_FALSE(input->ShouldQuit());
    DestroySingleObject(input);
}

TEST_F(ObjectTest, DestroyDisablesAtOnceAndDestroysAtTheNextPass)
{
    MonoBehaviour* probe = AddTestScript(*m_GameObject, "AppProbe");
    m_Other = NewActiveGameObject("Parent");
    GameObject* child = NewActiveGameObject("Child");
    GameObject* grandChild = NewActiveGameObject("GrandChild");
    child->QueryComponent<Transform>()->SetParent(m_Other->QueryComponent<Transform>());
    grandChild->QueryComponent<Transform>()->SetParent(child->QueryComponent<Transform>());
    for (GameObject* go : { m_Other, child, grandChild })
        AddTestScript(*go, "LifeCycle");
    // The child is freed by the next pass: only its ID may be asked about then.
    const int childID = child->GetInstanceID();
    // One frame lets the new scripts get their first messages out of the way; the trace is then
    // dropped so that only the destruction shows.
    RunFrame();
    TakeTrace();

    CallScript(*probe, "DestroyTarget", ObjectToScriptingWrapper(m_Other));
    // The game object's and its children's behaviours are disabled at once, the grandchild's are not.
    EXPECT_EQ("OnDisable|OnDisable", TakeTrace());
    // The deletion itself is left to this frame. Its trace also holds the frame marks and other
    // script messages, which is why only the presence of OnDestroy is checked further down.
    RunFrame();
    EXPECT_FALSE(Object::IsObjectAvailable(childID));
    // The engine has deleted the object, so the fixture must not destroy it a second time.
    m_Other = nullptr;
    EXPECT_NE(std::string::npos, TakeTrace().find("OnDestroy"));

    CallScript(*probe, "DestroyNull");
    EXPECT_EQ("null destroyed", TakeTrace());
}

TEST_F(ObjectTest, DestroyImmediateRunsTheDestructionAtOnce)
{
    MonoBehaviour* probe = AddTestScript(*m_GameObject, "AppProbe");
    m_Other = NewActiveGameObject("Doomed");
    MonoBehaviour* doomed = AddTestScript(*m_Other, "LifeCycle");
    TakeTrace();
    // The ID is read while the behaviour exists, because the pointer must not be followed after
    // the call.
    const int doomedID = doomed->GetInstanceID();
    // The script's own object is passed, not the game object, so just this component goes and
    // TearDown still destroys m_Other.
    CallScript(*probe, "DestroyTargetNow", doomed->GetInstance());
    EXPECT_EQ("OnDisable|OnDestroy", TakeTrace());
    EXPECT_FALSE(Object::IsObjectAvailable(doomedID));
}

TEST_F(ObjectTest, InstantiateClonesTheObjectUnderANewName)
{
    MonoBehaviour* probe = AddTestScript(*m_GameObject, "AppProbe");
    m_Other = NewActiveGameObject("Crate");
    CallScript(*probe, "CloneTarget", ObjectToScriptingWrapper(m_Other));
    EXPECT_EQ("clone:Crate(Clone)|Instantiate(null) raised", TakeTrace());
    // The loop variable is a copy, so clearing it leaves the temporary list's entries as they
    // were; nothing reads them afterwards.
    for (GameObject* clone : Clones())
        DestroyTestGameObject(clone);
}

TEST_F(ObjectTest, PositionedInstantiatePlacesTheCloneOfTheWholeHierarchy)
{
    MonoBehaviour* placer = AddTestScript(*m_GameObject, "Placer");
    m_Other = NewActiveGameObject("Crate");
    GameObject* lid = NewActiveGameObject("Lid");
    Transform& crate = *m_Other->QueryComponent<Transform>();
    lid->QueryComponent<Transform>()->SetParent(&crate);
    // The crate stands at x = -5 with the lid one unit above it in local space. The clone's target
    // is a different place, so an unmoved clone or a moved source would show up below.
    crate.SetPosition(Vector3f(-5.0f, 0.0f, 0.0f));
    lid->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0.0f, 1.0f, 0.0f));

    // Given the crate's transform, the clone of its whole game object is placed.
    CallScript(*placer, "Place", ObjectToScriptingWrapper(&crate));
    EXPECT_EQ("clone:Crate(Clone)", TakeTrace());
    // Two game objects were cloned but one is expected, because only the root gets the suffix; the
    // lid is reached through the root's transform.
    std::vector<GameObject*> clones = Clones();
    ASSERT_EQ(1u, clones.size());
    Transform& placed = *clones[0]->QueryComponent<Transform>();
    const Vector3f position = placed.GetPosition();
    EXPECT_FLOAT_EQ(1.0f, position.x);
    EXPECT_FLOAT_EQ(2.0f, position.y);
    EXPECT_FLOAT_EQ(3.0f, position.z);
    const Quaternionf rotation = placed.GetRotation();
    EXPECT_NEAR(0.0f, rotation.x, 1e-6f);
    EXPECT_NEAR(0.0f, rotation.y, 1e-6f);
    // With z = 0.6 and w = 0.8 the squares add up to 0.36 + 0.64 = 1, so this is a unit rotation
    // about the z axis.
    EXPECT_NEAR(0.6f, rotation.z, 1e-6f);
    EXPECT_NEAR(0.8f, rotation.w, 1e-6f);
    // The child came along, below the placed root and at its old local place.
    ASSERT_EQ(1, placed.GetChildrenCount());
    GameObject* lidClone = &placed.GetChild(0)->GetGameObject();
    EXPECT_STREQ("Lid", lidClone->GetName());
    EXPECT_FLOAT_EQ(1.0f, placed.GetChild(0)->GetLocalPosition().y);
    // The source stays where it was.
    EXPECT_FLOAT_EQ(-5.0f, crate.GetPosition().x);
    // These three are not in the fixture's care. Each lid goes before the crate it hangs from, and
    // the source crate itself is left to TearDown.
    DestroyTestGameObject(lidClone);
    DestroyTestGameObject(lid);
    DestroyTestGameObject(clones[0]);
}

TEST_F(ObjectTest, PositionedInstantiateOfNothingRaises)
{
    MonoBehaviour* placer = AddTestScript(*m_GameObject, "Placer");
    CallScript(*placer, "PlaceNull");
    EXPECT_EQ("argument raised", TakeTrace());

    m_Other = NewActiveGameObject("Gone");
    // The managed object has to be fetched while the game object still exists; afterwards it
    // stands for a destroyed one.
    MonoObject* dead = ObjectToScriptingWrapper(m_Other);
    DestroyTestGameObject(m_Other);
    CallScript(*placer, "PlaceDead", dead);
    // A destroyed object is told apart from a plain null: null raises an argument exception, the
    // destroyed one a null reference exception with an empty message. Neither leaves a clone
    // behind.
    EXPECT_EQ("null reference raised:", TakeTrace());
    EXPECT_TRUE(Clones().empty());
}

TEST_F(ObjectTest, RunInBackgroundRoundTripsAndTurningItOnResumesThePlayer)
{
    PlayerSettings* settings = Object::Produce<PlayerSettings>();
    settings->Reset();
    SetManagerInContext(ManagerContext::kPlayerSettings, settings);
    BuildSettings* build = Object::Produce<BuildSettings>();
    SetManagerInContext(ManagerContext::kBuildSettings, build);
    ResetPlayerStateForTests();
    MonoBehaviour* toggle = AddTestScript(*m_GameObject, "BackgroundSwitch");

    // Both halves start from the same pause, so the difference comes from the value alone: turning
    // the setting on resumes the player, turning it off leaves the pause in place.
    SetPlayerPause(kPlayerPausedFocusLost);
    CallScript(*toggle, "Set", BoxBool(true));
    EXPECT_EQ("runInBackground:True", TakeTrace());
    EXPECT_TRUE(settings->GetRunInBackground());
    EXPECT_EQ(kPlayerRunning, GetPlayerPause());

    SetPlayerPause(kPlayerPausedFocusLost);
    CallScript(*toggle, "Set", BoxBool(false));
    EXPECT_EQ("runInBackground:False", TakeTrace());
    EXPECT_FALSE(settings->GetRunInBackground());
    EXPECT_EQ(kPlayerPausedFocusLost, GetPlayerPause());

    CallScript(*toggle, "Texts");
    EXPECT_EQ("src:|url:", TakeTrace());

    // The player state outlives the test, so it is put back here. The manager slots are emptied
    // before the managers are deleted, so that no slot points at a deleted object.
    SetPlayerPause(kPlayerRunning);
    ResetPlayerStateForTests();
    SetManagerInContext(ManagerContext::kBuildSettings, nullptr);
    SetManagerInContext(ManagerContext::kPlayerSettings, nullptr);
    DestroySingleObject(build);
    DestroySingleObject(settings);
}

// What the debug-line call received.
struct DrawnLine
{
    Vector3f start;
    Vector3f end;
    ColorRGBAf color;
    float duration;
};
// Kept at namespace scope because an internal call is a plain function and has no object through
// which to reach the test.
std::vector<DrawnLine> gDrawnLines;
// The vectors and the colour arrive as pointers and the duration by value, and the parameters have
// to match the managed declaration. The values are copied because the test reads them after the
// call has returned.
void RecordDrawLine(const Vector3f* start, const Vector3f* end, const ColorRGBAf* color, float duration)
{
    gDrawnLines.push_back({ *start, *end, *color, duration });
}

TEST_F(ObjectTest, EveryLineAndDirectionFormReachesTheInternalCallWithItsDefaults)
{
    // Stands in for the engine's implementation, which ignores the lines;
    // registered before the first call binds the method.
    AddInternalCall("ZorvaEngine.Debug::INTERNAL_CALL_DrawLine", reinterpret_cast<const void*>(&RecordDrawLine));
    MonoBehaviour* drawer = AddTestScript(*m_GameObject, "LineDrawer");
    // The line forms from (1, 2, 3) to (4, 5, 6); the direction forms from
    // (1, 2, 3) along (3, 3, 3), which ends at the same point.
    for (const char* method : { "DrawAll", "DrawDirections" })
    {
        SCOPED_TRACE(method);
        // The recorder appends, so the lines of the previous method have to go before the count of
        // three is checked.
        gDrawnLines.clear();
        LogCapture log;
        CallScript(*drawer, method);
        EXPECT_EQ("drawn", TakeTrace());
        EXPECT_EQ(0u, log.Count());
        ASSERT_EQ(3u, gDrawnLines.size());
        // A row holds r, g, b, a and the duration. The first line gives a colour and a duration,
        // the second has the default duration 0, and the third has the defaults for both, white
        // and 0.
        const float expected[3][5] = {
            { 0.25f, 0.5f, 0.75f, 1.0f, 2.5f },
            { 1.0f, 0.0f, 0.0f, 0.5f, 0.0f },
            { 1.0f, 1.0f, 1.0f, 1.0f, 0.0f },
        };
        for (size_t i = 0; i < gDrawnLines.size(); ++i)
        {
            SCOPED_TRACE(i);
            const DrawnLine& line = gDrawnLines[i];
            // Exact comparison works because these are small whole numbers: (1, 2, 3) plus (3, 3,
            // 3) is exactly (4, 5, 6).
            EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), line.start);
            EXPECT_EQ(Vector3f(4.0f, 5.0f, 6.0f), line.end);
            EXPECT_EQ(expected[i][0], line.color.r);
            EXPECT_EQ(expected[i][1], line.color.g);
            EXPECT_EQ(expected[i][2], line.color.b);
            EXPECT_EQ(expected[i][3], line.color.a);
            EXPECT_EQ(expected[i][4], line.duration);
        }
    }
}

TEST_F(ObjectTest, ComponentsAreFoundByEngineScriptAndInterfaceTypeThroughAComponentAndItsGameObject)
{
    MonoBehaviour* finder = AddTestScript(*m_GameObject, "ComponentFinder");
    AddTestScript(*m_GameObject, "ProbeTarget");
    // Both roads give the same answers: the script's own managed object every
    // time, the engine class by its class ID (the first behaviour is the
    // finder), arrays of Component or of the requested type, never null but
    // for a null type.
    const std::string expected =
        "target:ProbeTarget|same:True|generic:ProbeTarget|interface:ProbeTarget|engine:True|missing:null|"
        "genericMissing:null|notObject:null|nullType:null|all:Component[]:2|allGeneric:ProbeTarget[]:1|"
        "allInterface:IProbeTarget[]:1|allMissing:Component[]:0|allNullType:null,null";
    // The Component array has two entries, the finder itself and the target. One expected text
    // serves both calls, so a difference between the two ways of asking fails the test.
    CallScript(*finder, "OnSelf");
    EXPECT_EQ(expected, TakeTrace());
    CallScript(*finder, "OnGameObject", ObjectToScriptingWrapper(m_GameObject));
    EXPECT_EQ(expected, TakeTrace());
}

// Gives the managed type object. Mono keeps one per type in a domain, so repeated calls for a
// class give the same object.
MonoReflectionType* TypeOf(MonoClass* klass)
{
    return mono_type_get_object(mono_domain_get(), mono_class_get_type(klass));
}

// A query by one of the engine's own classes skips the name lookup: over
// every class of the engine assembly, and script and library classes beside
// them, it finds what the query by name finds.
TEST_F(ObjectTest, ComponentQueriesByTheEnginesOwnClassesAnswerAsTheLookupByName)
{
    AddTestScript(*m_GameObject, "ProbeTarget");
    AddTestScript(*m_GameObject, "Receiver");
    MonoManager& manager = GetMonoManager();
    MonoImage* engine = manager.GetEngineImage();
    ASSERT_NE(nullptr, engine);
    std::vector<MonoClass*> classes;
    // Metadata rows are numbered from 1, and a token is the table's tag combined with the row: row
    // 5 of the type table is 0x02000005.
    const int rows = mono_image_get_table_rows(engine, MONO_TABLE_TYPEDEF);
    for (int row = 1; row <= rows; ++row)
        classes.push_back(mono_class_get(engine, MONO_TOKEN_TYPE_DEF | row));
    for (const char* script : { "ProbeTarget", "Receiver", "Finder", "PlainClass" })
        classes.push_back(manager.FindClassInAssemblies("", script));
    classes.push_back(mono_get_string_class());
    classes.push_back(mono_get_object_class());
    int indexed = 0;
    for (MonoClass* klass : classes)
    {
        ASSERT_NE(nullptr, klass);
        SCOPED_TRACE(mono_class_get_name(klass));
        MonoReflectionType* type = TypeOf(klass);
        int classID = -1;
        if (manager.FindEngineClassIDOfBoundType(type, classID))
        {
            ++indexed;
            EXPECT_TRUE(IsEngineScriptingClass(klass));
            // The index has to lead to the same class ID that the registry gives for the class's
            // plain name.
            EXPECT_EQ(Object::ClassIDOfName(mono_class_get_name(klass)), classID);
        }
        // This runs for indexed and other classes alike. It compares managed object pointers, so
        // both ways must find the very same component, or both must find none.
        EXPECT_EQ(GetComponentByScriptingClass(*m_GameObject, klass), GetComponentByScriptingType(*m_GameObject, type));
    }
    // The engine's own classes take the index; script behaviours and their
    // base, and classes of other assemblies, do not.
    const struct
    {
        MonoClass* klass;
        bool indexed;
    } cases[] = {
        { manager.GetCommonClass(ClassID(Transform)), true },
        { manager.GetCommonClasses().component, true },
        { manager.GetCommonClasses().engineObject, true },
        { manager.GetCommonClass(ClassID(GameObject)), true },
        { manager.GetCommonClasses().monoBehaviour, false },
        { manager.FindClassInAssemblies("", "ProbeTarget"), false },
        { mono_get_string_class(), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(mono_class_get_name(c.klass));
        int classID = -1;
        EXPECT_EQ(c.indexed, manager.FindEngineClassIDOfBoundType(TypeOf(c.klass), classID));
    }
    // The table above names four indexed classes. Asking for more than that keeps the loop from
    // passing merely because hardly any class took the index.
    EXPECT_GT(indexed, 4);
    // A by-reference type of an indexed class is not its type object.
    int classID = -1;
    // The by-reference type leads back to the same class but is a different type object, so the
    // index turns it down and the query has to give the answer of the lookup by class.
    MonoClass* transformClass = manager.GetCommonClass(ClassID(Transform));
    MonoReflectionType* byReference = mono_type_get_object(mono_domain_get(), mono_class_get_byref_type(transformClass));
    EXPECT_FALSE(manager.FindEngineClassIDOfBoundType(byReference, classID));
    EXPECT_EQ(GetComponentByScriptingClass(*m_GameObject, ScriptingTypeToClass(byReference)),
              GetComponentByScriptingType(*m_GameObject, byReference));
    EXPECT_EQ(nullptr, GetComponentByScriptingType(*m_GameObject, nullptr));
    // The game object does have a transform, so this checks for a real component where the
    // comparisons above would also accept null on both sides.
    EXPECT_EQ(ObjectToScriptingWrapper(m_GameObject->QueryComponent<Transform>()),
              GetComponentByScriptingType(*m_GameObject, TypeOf(transformClass)));
}

TEST_F(ObjectTest, AComponentQueryThroughADetachedOrDestroyedComponentRaises)
{
    MonoBehaviour* finder = AddTestScript(*m_GameObject, "ComponentFinder");
    MonoBehaviour* detached = Object::Produce<MonoBehaviour>();
    detached->Reset();
    detached->SetScript(PPtr<MonoScript>(GetTestScript("ProbeTarget")));
    // The behaviour has a script and a managed object but was never added to a game object, which
    // is the detached case.
    MonoObject* handle = detached->GetInstance();
    ASSERT_NE(nullptr, handle);
    CallScript(*finder, "OnOther", handle);
    EXPECT_EQ("ZorvaException:The component is not attached to any game object!", TakeTrace());

    // Deleting the native object leaves the managed one in hand, and the same call now raises a
    // null reference exception in place of the engine's own.
    DestroySingleObject(detached);
    CallScript(*finder, "OnOther", handle);
    EXPECT_EQ("NullReferenceException:", TakeTrace());
}

TEST_F(ObjectTest, FindObjectsOfTypeAllAlsoFindsHiddenAndInactiveObjects)
{
    MonoBehaviour* finder = AddTestScript(*m_GameObject, "WideFinder");
    AddTestScript(*m_GameObject, "Receiver");
    AddTestScript(*m_GameObject, "Receiver")->SetHideFlags(4);
    m_Other = NewActiveGameObject("Other");
    AddTestScript(*m_Other, "Receiver");
    m_Other->Deactivate(0);
    LogCapture log;
    // There are three Receivers: one plain, one hidden by its flags and one on an inactive game
    // object. The scene search finds the first, the search with assets adds the inactive one, and
    // the full search adds the hidden one: 1, 2 and 3.
    CallScript(*finder, "CountAll");
    EXPECT_EQ("scene:1|assets:2|all:Receiver[]:3|same:True|bad:null", TakeTrace());
    EXPECT_TRUE(log.Contains("FindAllObjectsOfType: The type has to be derived from ZorvaEngine.Object. Type is String."));
}

TEST_F(ObjectTest, BuiltinResourcesAreFoundByTheirTypesEngineClassAndName)
{
    // Remembered so that the test cleans up the persistent manager only if it made it, and leaves
    // alone one that was already there.
    const bool ownPersistentManager = GetPersistentManagerPtr() == nullptr;
    if (ownPersistentManager)
        InitPersistentManager();
    BuiltinResourceManager& builtin = GetBuiltinResourceManager();
    builtin.InitializeResources();
    // Zero stands for "not found"; the assertion after the loop stops the test before an object is
    // made under a useless ID.
    int skinID = 0;
    for (const BuiltinResourceManager::Resource& resource : builtin.GetResources())
        if (std::string(resource.name) == "GameSkin/GameSkin.guiskin")
            skinID = resource.instanceID;
    ASSERT_NE(0, skinID);
    // The skin in memory: a script object of a scriptable class.
    MonoBehaviour* skin = Object::Produce<MonoBehaviour>(skinID);
    // The object was produced under the built-in resource's own instance ID, so a lookup by
    // resource name arrives at this one.
    skin->Reset();
    skin->SetScript(PPtr<MonoScript>(GetTestScript("TestSkin")));
    ASSERT_NE(nullptr, skin->GetInstance());

    MonoBehaviour* finder = AddTestScript(*m_GameObject, "WideFinder");
    LogCapture log;
    CallScript(*finder, "Builtin");
    // The skin is found by its own class and by its base class. A type that does not fit, an
    // unknown name and a null type all give null, and nothing is logged.
    EXPECT_EQ("skin:TestSkin|base:TestSkin|other:null|unknown:null|notObject:null|nullType:null", TakeTrace());
    EXPECT_EQ(0u, log.Count());

    // The skin goes before the persistent manager, so the manager is still there while the object
    // with the built-in ID is deleted.
    DestroySingleObject(skin);
    if (ownPersistentManager)
        CleanupPersistentManager();
}
}
