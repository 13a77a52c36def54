/*
 * Runs scripts that destroy their own behaviour or game object while a native engine call on it is
 * still in progress, and checks that the engine carries on without touching the dead object. Each
 * table row builds a scene on guarded memory and triggers the destruction. The marks the scripts
 * left are then compared with an expected trace, and the objects gone with an expected list. A
 * separate test covers what managed code can still ask of a destroyed behaviour. The trace is
 * shared by all tests, so it has to be drained between them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/FreedMemoryGuard.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// The initializer runs before main, so the environment is added before the first test starts; the
// bool only gives the call a place to stand.
const bool gEnvironment = AddMonoTestEnvironment();

// Goes from a managed component to its native game object, and answers null when the wrapper no
// longer has a native component, so both probes below do nothing in that case.
GameObject* GameObjectOfWrapper(MonoObject* component)
{
    Component* target = ScriptingWrapperTo<Component>(component);
    return target ? target->GetGameObjectPtr() : nullptr;
}

void ProbeDestroyGameObjectOf(MonoObject* component)
{
    if (GameObject* go = GameObjectOfWrapper(component))
        DestroyObjectFromScript(PPtr<Object>(go), 0.0f);
}

void ProbeDestroyGameObjectImmediateOf(MonoObject* component)
{
    if (GameObject* go = GameObjectOfWrapper(component))
        DestroyImmediateFromScript(go);
}

// Binds the managed GameObjectProbe methods to the two functions above. The names must match the
// managed class and method exactly, because Mono looks internal calls up by that string.
void RegisterGameObjectProbe()
{
    // SetUp calls this before every test, but the calls are to be added once per process.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    AddInternalCall("GameObjectProbe::DestroyGameObjectOf", reinterpret_cast<const void*>(&ProbeDestroyGameObjectOf));
    AddInternalCall("GameObjectProbe::DestroyGameObjectImmediateOf",
                           reinterpret_cast<const void*>(&ProbeDestroyGameObjectImmediateOf));
}

// A scene whose objects live on guarded pages: an engine step that reads an
// object a script destroyed faults at that read. Objects are named, and
// found again by instance ID only.
class GuardedScene
{
public:
    // Looks every object up again at its turn, since destroying one game object can take later
    // entries of the map with it. Behaviours are skipped here and left to their game objects.
    ~GuardedScene()
    {
        for (const auto& entry : m_IDs)
        {
            Object* object = Object::FindInstanceInMemory(entry.second);
            if (object != nullptr && object->GetClassID() == ClassID(GameObject))
            {
                GameObject* go = static_cast<GameObject*>(object);
                DestroyTestGameObject(go);
            }
        }
    }

    // The transform is attached before activation. With active false the game object stays
    // inactive, so scripts added to it do not wake until the caller activates it. The reference is
    // valid only until a script destroys the object.
    GameObject& NewGameObject(const char* name, bool active = true)
    {
        GameObject* go = Object::Produce<GameObject>(0, &m_Guard);
        go->Reset();
        go->SetName(name);
        Transform* transform = Object::Produce<Transform>(0, &m_Guard);
        transform->Reset();
        go->AddComponentInternal(transform);
        if (active)
            go->Activate();
        // Names must be unique within a scene: a second use would replace the first ID, and the
        // destructor could no longer reach the earlier object.
        m_IDs[name] = go->GetInstanceID();
        return *go;
    }

    // A script behaviour bound to its class, then attached.
    MonoBehaviour& AddScript(GameObject& go, const char* className, const char* name)
    {
        MonoBehaviour* behaviour = Object::Produce<MonoBehaviour>(0, &m_Guard);
        behaviour->Reset();
        behaviour->SetScript(PPtr<MonoScript>(GetTestScript(className)));
        // The ID has to be recorded before attaching. On an active game object the attachment runs
        // Awake, which may destroy the behaviour, and reading its ID after that would fault on the
        // guarded page.
        m_IDs[name] = behaviour->GetInstanceID();
        go.AddComponentInternal(behaviour);
        // If Awake destroyed the behaviour, this reference must not be used; the cases that
        // provoke it drop the result.
        return *behaviour;
    }

    // Null means either that the name was never recorded or that the object is gone.
    Object* Find(const char* name) const
    {
        std::map<std::string, int>::const_iterator it = m_IDs.find(name);
        return it != m_IDs.end() ? Object::FindInstanceInMemory(it->second) : nullptr;
    }
    // Neither this nor the next accessor checks for null or for the type, so the name must belong
    // to a living object of the right kind.
    MonoBehaviour& BehaviourNamed(const char* name) const { return *static_cast<MonoBehaviour*>(Find(name)); }
    GameObject& GameObjectNamed(const char* name) const { return *static_cast<GameObject*>(Find(name)); }

    // Names of the scene's objects that no longer exist, in name order.
    std::string Gone() const
    {
        // The map is sorted by name, which fixes the order: with A and K destroyed and B and D
        // alive the answer is "A,K", whatever the order of destruction. Objects that were never
        // recorded do not show up.
        std::string gone;
        for (const auto& entry : m_IDs)
            if (Object::FindInstanceInMemory(entry.second) == nullptr)
                gone += (gone.empty() ? "" : ",") + entry.first;
        return gone;
    }

private:
    // Declared first: released pages stay guarded until every object is gone.
    FreedMemoryGuard m_Guard;
    // IDs rather than pointers, because an ID can still be looked up after its object has died.
    std::map<std::string, int> m_IDs;
};

// Starts each test with the probe calls bound and the script time reset, and empties the trace
// afterwards so that no mark leaks into the next test.
class DestroyedByScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterGameObjectProbe();
        ResetScriptTime();
    }
    void TearDown() override { TakeTrace(); }
};

// One row of the table: a scene and its trigger, with the outcome expected from them.
struct DestructionCase
{
    const char* name;
    // Builds the scene, then runs what makes a script destroy something.
    std::function<void(GuardedScene&)> run;
    // The marks left by the scripts, in order and joined by '|'.
    const char* trace;
    // The scene's objects gone afterwards.
    const char* gone;
};

// Every case has a script destroy an object while the engine is still in a
// call on it or on its game object; the engine must find it gone instead of
// reading it.
TEST_F(DestroyedByScriptTest, AStepAfterAScriptCallFindsWhatTheScriptDestroyedGone)
{
    const DestructionCase cases[] = {
        { "OnDisable destroys its behaviour after Update disabled it",
          [](GuardedScene& scene) {
              // OnDestroy comes before "back in Update" in the trace, so the behaviour dies while
              // its own Update is still running. Only K goes; its game object A stays.
              scene.AddScript(scene.NewGameObject("A"), "DisablesThenDestroysItself", "K");
              RunFrame();
          },
          "#1|Update|OnDisable|OnDestroy|back in Update|eof", "K" },
        { "Destroy of a behaviour whose OnDisable destroys its game object",
          [](GuardedScene& scene) {
              scene.AddScript(scene.NewGameObject("A"), "DestroysItsGameObjectOnDisable", "K");
              // The destroyer sits on a game object of its own, so its method can return and
              // report "gone:True" after A and K have died.
              MonoBehaviour& destroyer = scene.AddScript(scene.NewGameObject("B"), "DestroysOthers", "D");
              CallScript(destroyer, "DestroyBehaviour", scene.BehaviourNamed("K").GetInstance());
          },
          "Destroy|OnDisable|OnDestroy|gone:True", "A,K" },
        { "Destroy of a game object whose first behaviour's OnDisable destroys it",
          [](GuardedScene& scene) {
              GameObject& a = scene.NewGameObject("A");
              // K is added before T and is disabled first. T still gets its OnDisable and
              // OnDestroy although A is already being destroyed by then.
              scene.AddScript(a, "DestroysItsGameObjectOnDisable", "K");
              scene.AddScript(a, "DisableTracer", "T");
              MonoBehaviour& destroyer = scene.AddScript(scene.NewGameObject("B"), "DestroysOthers", "D");
              CallScript(destroyer, "DestroyGameObjectOf", scene.BehaviourNamed("K").GetInstance());
          },
          "Destroy|OnDisable|Tracer.OnDisable|OnDestroy|Tracer.OnDestroy|gone:True", "A,K,T" },
        { "Destroy of a game object whose child destroys itself when disabled",
          [](GuardedScene& scene) {
              GameObject& parent = scene.NewGameObject("P");
              scene.AddScript(parent, "DisableTracer", "T");
              GameObject& child = scene.NewGameObject("C");
              // Parenting puts C inside the destruction of P. T on the parent is disabled first,
              // then K and U on the child. The expected end is that C goes with K and U while P
              // and T remain, hence "gone:False".
              child.QueryComponent<Transform>()->SetParent(parent.QueryComponent<Transform>());
              scene.AddScript(child, "DestroysItsGameObjectOnDisable", "K");
              scene.AddScript(child, "DisableTracer", "U");
              MonoBehaviour& destroyer = scene.AddScript(scene.NewGameObject("B"), "DestroysOthers", "D");
              CallScript(destroyer, "DestroyGameObjectOf", scene.BehaviourNamed("T").GetInstance());
          },
          "Destroy|Tracer.OnDisable|OnDisable|Tracer.OnDisable|OnDestroy|Tracer.OnDestroy|gone:False", "C,K,U" },
        { "Deactivating a game object whose behaviour's OnDisable destroys it",
          [](GuardedScene& scene) {
              GameObject& a = scene.NewGameObject("A");
              scene.AddScript(a, "DestroysItsGameObjectOnDisable", "K");
              scene.AddScript(a, "DisableTracer", "T");
              // Unlike in the Destroy cases above, T gets OnDestroy here without an OnDisable
              // before it.
              a.Deactivate(0);
          },
          "OnDisable|OnDestroy|Tracer.OnDestroy", "A,K,T" },
        { "Activating a game object whose behaviour's Awake destroys it",
          [](GuardedScene& scene) {
              // Created inactive so that both scripts are attached before either wakes. K then
              // destroys A in its Awake, and T, whose turn has not come, leaves no mark at all.
              GameObject& a = scene.NewGameObject("A", false);
              scene.AddScript(a, "DestroysItsGameObjectInAwake", "K");
              scene.AddScript(a, "DisableTracer", "T");
              a.Activate();
          },
          "Awake|OnDestroy", "A,K,T" },
        { "A script added to an active game object destroys it in Awake",
          [](GuardedScene& scene) { scene.AddScript(scene.NewGameObject("A"), "DestroysItsGameObjectInAwake", "K"); },
          "Awake|OnDestroy", "A,K" },
        { "AddComponent of a script whose Awake destroys the game object answers null",
          [](GuardedScene& scene) {
              std::string error;
              // This component is made by the engine and not by the scene, so its ID is not
              // recorded and only "A" is listed as gone.
              Component* added = AddComponent(scene.NewGameObject("A"), ClassID(MonoBehaviour),
                                              GetTestScript("DestroysItsGameObjectInAwake"), &error);
              // Puts the native result into the same trace, which also proves that it came after
              // Awake and OnDestroy.
              AddTraceMark(added == nullptr ? "null" : "added");
              AddTraceMark(error.empty() ? "no error" : error);
          },
          "Awake|OnDestroy|null|no error", "A" },
        { "A message handler destroys its game object",
          [](GuardedScene& scene) {
              GameObject& a = scene.NewGameObject("A");
              scene.AddScript(a, "DestroysItsGameObjectOnPause", "K");
              scene.AddScript(a, "DisableTracer", "T");
              MessageData paused;
              paused.SetBool(true);
              // T is still ahead in the component list when K's handler destroys the game object
              // under the running send.
              a.SendMessageToComponents(kOnApplicationPause, paused);
          },
          "OnApplicationPause|Tracer.OnDisable|Tracer.OnDestroy", "A,K,T" },
        { "A message sent down a hierarchy whose root's handler destroys it",
          [](GuardedScene& scene) {
              GameObject& parent = scene.NewGameObject("P");
              scene.AddScript(parent, "DestroysItsGameObjectOnPause", "K");
              GameObject& child = scene.NewGameObject("C");
              child.QueryComponent<Transform>()->SetParent(parent.QueryComponent<Transform>());
              scene.AddScript(child, "DisableTracer", "T");
              MessageData paused;
              paused.SetBool(true);
              // The root's handler takes the child and T with it before the message has gone
              // further down.
              parent.QueryComponent<Transform>()->SendMessageToHierarchy(kOnApplicationPause, paused);
          },
          "OnApplicationPause|Tracer.OnDisable|Tracer.OnDestroy", "C,K,P,T" },
        { "Awake destroys its behaviour before OnEnable",
          [](GuardedScene& scene) { scene.AddScript(scene.NewGameObject("A"), "DestroysItselfInAwake", "K"); },
          "Awake|OnDisable", "K" },
        { "Start, run by the first Update, destroys its behaviour",
          [](GuardedScene& scene) {
              scene.AddScript(scene.NewGameObject("A"), "DestroysItselfInStart", "K");
              // Updates the behaviours alone, without a whole frame, so the trace holds Start and
              // none of the marks a frame leaves.
              GetBehaviourManager()->Update();
          },
          "Start", "K" },
        { "A method called by name destroys its behaviour and returns an enumerator",
          [](GuardedScene& scene) {
              MonoBehaviour& k = scene.AddScript(scene.NewGameObject("A"), "DestroysItselfAndYields", "K");
              CallScript(k, "Vanish");
              // Had the returned enumerator been started as a coroutine, this frame could resume
              // it; only the frame's own marks may follow "Vanish".
              RunFrame();
          },
          "Vanish|#1|eof", "K" },
        { "A message handler destroys its behaviour and returns an enumerator",
          [](GuardedScene& scene) {
              scene.AddScript(scene.NewGameObject("A"), "DestroysItselfAndYields", "K");
              scene.GameObjectNamed("A").SendMessageToComponents(kOnApplicationQuit);
              RunFrame();
          },
          "OnApplicationQuit|#1|eof", "K" },
    };
    for (const DestructionCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // SetUp reset the time once for the whole test. Each case needs it again, since three of
        // the traces expect the same "#1" whichever cases ran before.
        ResetScriptTime();
        GuardedScene scene;
        LogCapture log;
        c.run(scene);
        EXPECT_EQ(c.trace, TakeTrace());
        EXPECT_EQ(c.gone, scene.Gone());
        // The first message is read only when there is one, as an empty log has no entry 0.
        EXPECT_EQ(0u, log.Count()) << (log.Count() ? log.Entries()[0].message : "");
        // One more frame while the pages are still guarded: a dead object left in some engine list
        // would be read now and fault. The marks of this frame are of no interest and are dropped.
        RunFrame();
        TakeTrace();
    }
}

// The managed object outlives the native one, so code that used the behaviour as a dictionary key
// must still get the same ID and hash from it.
TEST_F(DestroyedByScriptTest, ADestroyedBehavioursIDAndHashOutliveItSoDictionariesKeepTheirEntries)
{
    GuardedScene scene;
    GameObject& a = scene.NewGameObject("A");
    MonoBehaviour& keeper = scene.AddScript(a, "IdentityKeeper", "I");
    scene.AddScript(a, "Counter", "C");
    // The keeper shares A with the counter but only the counter is destroyed, so the keeper can go
    // on to compare the ID and hash, remove the dead entry and count the one left.
    CallScript(keeper, "DestroyWhileKept", scene.BehaviourNamed("C").GetInstance());
    EXPECT_EQ("gone:True|id:True|hash:True|found:other|removed:True|left:1", TakeTrace());
    EXPECT_EQ("C", scene.Gone());
}
}
