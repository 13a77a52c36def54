/*
 * Exercises how game objects gain, lose and look up components, and how they are destroyed, found
 * by tag and sent messages. The fixture installs a fake script runtime and hands out game objects
 * whose instance IDs it remembers for cleanup. Test components append lines such as "Light.Delete"
 * to the shared ComponentLog(), so many tests clear that log, make one call and compare the exact
 * sequence left behind. The log, the virtual clock, the delayed-call queue and the installed
 * interfaces are global, so each test relies on SetUp and TearDown to start from a known state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/PersistentManagerInterface.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Graphics/Transform.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Runtime/Misc/GameObjectUtility/GameObjectUtilityTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Lets a whole sequence of names or log entries be compared in one EXPECT_EQ, so order, count and
// content are checked together.
typedef std::vector<std::string> Strings;

// Googletest builds a new fixture object for each test, so the containers below start empty every
// time. They are destroyed only after TearDown has run, which keeps the script classes alive while
// game objects are still being torn down.
class GameObjectUtilityTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Delayed destruction is measured against this clock, so time advanced by one test must
        // not carry over to the next.
        ResetVirtualTime();
        // The global interface now points into this fixture, which is why TearDown has to unset it
        // before the fixture is destroyed.
        SetComponentScriptingInterface(&m_Scripts);
        ComponentLog().clear();
    }

    void TearDown() override
    {
        // Looks objects up by ID because a test may already have destroyed them, and destroying a
        // parent here also takes its children. A stored pointer could dangle, while an ID that is
        // gone simply yields null and is skipped.
        for (int id : m_GameObjects)
            if (Object* go = Object::FindInstanceInMemory(id))
                DestroyGameObjectHierarchy(*static_cast<GameObject*>(go));
        // Script assets go after the game objects, so no behaviour outlives the script it was
        // bound to during cleanup.
        for (const auto& script : m_Scripts.scriptObjects)
            DestroySingleObject(script.second);
        // Drops calls that never came due, which would otherwise fire in a later test against IDs
        // from this one.
        GetDelayedCallManager().ClearAll();
        // Unset only once the objects are gone, so the fake runtime is still installed while they
        // are destroyed.
        SetComponentScriptingInterface(nullptr);
        // Tests raise this global flag around single calls. Resetting it here keeps a raised flag
        // from making immediate destruction fail in later tests.
        Object::SetDestroyImmediateForbidden(false);
        ComponentLog().clear();
    }

    // Gives a game object with no components at all, not even a Transform, so tests can see
    // exactly what AddComponent brings in. With active set to false the object stays inactive, and
    // components added later are not activated either.
    GameObject& Make(const char* name, bool active = true)
    {
        GameObject* go = NewGameObject(name);
        // Recorded before anything else can happen to the object, so TearDown finds it even when
        // the test stops at a failed ASSERT.
        m_GameObjects.push_back(go->GetInstanceID());
        if (active)
            go->Activate();
        return *go;
    }

    // A game object made the way scripts make them.
    GameObject& Create(const char* name)
    {
        // The null pointer ends the variable-length list of component names and must stay last.
        GameObject& go = CreateGameObject(name, "Transform", nullptr);
        m_GameObjects.push_back(go.GetInstanceID());
        return go;
    }

    // Reads the class IDs in component order, so the result also proves the order of adding. Every
    // script behaviour shows up as "MonoBehaviour", and tests that need to tell scripts apart
    // compare their script class instead.
    static Strings ClassNames(GameObject& go)
    {
        Strings names;
        for (int i = 0; i < go.GetComponentCount(); ++i)
            names.push_back(Object::ClassNameOfID(go.GetComponentClassIDAtIndex(i)));
        return names;
    }

    // Only the entries of the log that start with one of the labels.
    static Strings LogOf(const Strings& labels)
    {
        // The dot is part of the comparison, so a label matches only a complete name at the start
        // of an entry. The label "Light" accepts "Light.Delete" but neither "LightX.Delete" nor
        // "TopLight.Delete". Entries keep their order in the log.
        Strings entries;
        for (const std::string& entry : ComponentLog())
            for (const std::string& label : labels)
                if (entry.compare(0, label.size() + 1, label + ".") == 0)
                    entries.push_back(entry);
        return entries;
    }

    // Each class is allocated on its own, so the returned reference stays valid when m_Classes
    // grows. Tests depend on that, as they store these addresses in required lists, parent links
    // and scripts.
    FakeScriptClass& NewClass(const std::string& name, const std::string& nameSpace = "")
    {
        m_Classes.emplace_back(new FakeScriptClass());
        m_Classes.back()->name = name;
        m_Classes.back()->nameSpace = nameSpace;
        return *m_Classes.back();
    }

    // Goes through the checked AddComponent, so missing required components are added as well. The
    // cast relies on T being the type that is registered for T::kClassID. A refusal is reported as
    // a non-fatal failure, and the null result is passed on to the caller.
    template<class T> T* Add(GameObject& go, Object* script = nullptr)
    {
        std::string error;
        Component* component = AddComponent(go, T::kClassID, script, &error);
        EXPECT_EQ("", error);
        return static_cast<T*>(component);
    }

    // Doubles as the store of the script assets made by MakeScript, which TearDown walks through
    // scriptObjects.
    FakeScriptRuntime m_Scripts;
    // Holds IDs and not pointers, since the objects may be gone by the time of cleanup.
    std::vector<int> m_GameObjects;
    // Owns the fake classes, to which everything else refers by plain pointer.
    std::vector<std::unique_ptr<FakeScriptClass> > m_Classes;
};

// ---------------------------------------------------------------- tables

TEST_F(GameObjectUtilityTest, RequiredComponentsCoverDerivedClasses)
{
    struct Case
    {
        const char* className;
        Strings required;
    };
    // An empty list means that nothing is required. The lists name direct requirements only:
    // ConstantForce gives just Rigidbody, although Rigidbody in turn needs a Transform. Following
    // the chain is left to AddComponent.
    const Case cases[] = {
        { "Light", { "Transform" } },
        { "ConstantForce", { "Rigidbody" } },
        { "BoxCollider", { "Transform" } },          // through Collider
        { "Collider", { "Transform" } },
        { "MeshRenderer", { "Transform" } },         // through Renderer
        { "GUIText", { "Transform" } },              // through GUIElement
        { "HingeJoint", { "Rigidbody" } },           // through Joint
        { "AudioLowPassFilter", { "AudioBehaviour" } },
        { "FlareLayer", { "Camera" } },
        { "Transform", {} },
        { "MonoBehaviour", {} },
        { "GameObject", {} },
    };
    for (const Case& c : cases)
    {
        Strings names;
        for (int id : GetRequiredComponents(Object::ClassIDOfName(c.className)))
            names.push_back(Object::ClassNameOfID(id));
        EXPECT_EQ(c.required, names) << c.className;
    }
}

TEST_F(GameObjectUtilityTest, MultipleAllowedClassesAreExact)
{
    // Permission is tied to the exact class and not passed along the hierarchy. HingeJoint may
    // repeat while its base Joint may not, and SpringJoint is refused although other joints are
    // allowed.
    for (const char* name : { "HingeJoint", "FixedJoint", "CharacterJoint", "ConfigurableJoint", "AudioSource", "Skybox",
                              "MonoBehaviour", "NetworkView" })
        EXPECT_TRUE(IsMultipleComponentAllowed(Object::ClassIDOfName(name))) << name;
    for (const char* name : { "Joint", "SpringJoint", "Light", "Transform", "BoxCollider", "AudioBehaviour" })
        EXPECT_FALSE(IsMultipleComponentAllowed(Object::ClassIDOfName(name))) << name;
}

// ---------------------------------------------------------------- adding

TEST_F(GameObjectUtilityTest, RequiredComponentsAreAddedFirst)
{
    struct Case
    {
        int classID;
        Strings components;
    };
    // Requirements are resolved recursively and deepest first. Asking for a HingeJoint calls for a
    // Rigidbody, which calls for a Transform, so the object ends up with Transform, Rigidbody,
    // HingeJoint in that order.
    const Case cases[] = {
        { ClassID(Light), { "Transform", "Light" } },
        { ClassID(ConstantForce), { "Transform", "Rigidbody", "ConstantForce" } },
        { ClassID(HingeJoint), { "Transform", "Rigidbody", "HingeJoint" } },
    };
    for (const Case& c : cases)
    {
        GameObject& go = Make("Bare");
        std::string error;
        Component* component = AddComponent(go, c.classID, nullptr, &error);
        // Has to be an ASSERT, because the next lines dereference the component.
        ASSERT_NE(nullptr, component);
        EXPECT_EQ(c.classID, component->GetClassID());
        EXPECT_EQ(&go, component->GetGameObjectPtr());
        EXPECT_EQ(c.components, ClassNames(go));
        EXPECT_EQ("", error);
    }
}

TEST_F(GameObjectUtilityTest, AddComponentRefusesWithTheRuleThatFails)
{
    struct Case
    {
        int existing;
        int classID;
        const char* error;
        Strings componentsAfter;
    };
    // An existing value of -1 means the holder starts with just a Transform. In the second row the
    // Rigidbody was never asked for: it came along with the HingeJoint, and still counts as
    // already present when it is requested by itself.
    const Case cases[] = {
        { ClassID(BoxCollider), ClassID(BoxCollider),
          "Can't add component 'BoxCollider' to Holder because such a component is already added to the game object!",
          { "Transform", "BoxCollider" } },
        { ClassID(HingeJoint), ClassID(Rigidbody),
          "Can't add component 'Rigidbody' to Holder because such a component is already added to the game object!",
          { "Transform", "Rigidbody", "HingeJoint" } },
        { -1, ClassID(Texture2D), "Can't add component because 'Texture2D' is not derived from Component.", { "Transform" } },
        { -1, ClassID(GameObject), "Can't add component because 'GameObject' is not derived from Component.", { "Transform" } },
        { -1, ClassID(Collider),
          "Cannot add component of type 'Collider' because it is abstract. Add component of type that is derived from 'Collider' instead.",
          { "Transform" } },
        // A class registered without a factory.
        { -1, kTestUnbuiltComponentClassID, "Can't add component because the component 'TestUnbuiltComponent' can't be produced.",
          { "Transform" } },
    };
    for (const Case& c : cases)
    {
        GameObject& go = Make("Holder");
        // The error pointer is optional, so callers that don't want the text may pass null.
        if (c.existing != -1)
            AddComponent(go, c.existing, nullptr, nullptr);
        else
            Add<Transform>(go);
        std::string error;
        EXPECT_EQ(nullptr, AddComponent(go, c.classID, nullptr, &error));
        EXPECT_EQ(c.error, error);
        // A refused call must leave the component list as it was.
        EXPECT_EQ(c.componentsAfter, ClassNames(go));
    }
}

TEST_F(GameObjectUtilityTest, SomeClassesMayBeAddedTwiceAndSiblingClassesDoNotBlock)
{
    GameObject& go = Make("Holder");
    FakeScriptClass& mover = NewClass("Mover");
    TestScript* script = m_Scripts.MakeScript("Mover", &mover);
    // BoxCollider and SphereCollider share the base Collider but are different classes, so the
    // rule against duplicates does not apply between them. The Transform in the expected list was
    // never requested; it comes with the first AudioSource.
    for (int classID : { ClassID(AudioSource), ClassID(AudioSource), ClassID(MonoBehaviour), ClassID(MonoBehaviour),
                         ClassID(BoxCollider), ClassID(SphereCollider) })
    {
        std::string error;
        EXPECT_NE(nullptr, AddComponent(go, classID, classID == ClassID(MonoBehaviour) ? script : nullptr, &error));
        EXPECT_EQ("", error);
    }
    // The extra parentheses are needed because the preprocessor does not treat braces as grouping
    // and would split the list into several macro arguments at its commas.
    EXPECT_EQ((Strings{ "Transform", "AudioSource", "AudioSource", "MonoBehaviour", "MonoBehaviour", "BoxCollider", "SphereCollider" }),
              ClassNames(go));
}

TEST_F(GameObjectUtilityTest, AnAbstractRequiredClassIsLoggedWithItsConcreteClassesAndTheCallersTextIsEmptied)
{
    GameObject& go = Make("Speaker");
    // The text a caller reuses from an earlier failure must not pass for this one's reason.
    std::string error = "Can't add component because class 'Earlier' doesn't exist!";
    LogCapture log;
    EXPECT_EQ(nullptr, AddComponent(go, ClassID(AudioLowPassFilter), nullptr, &error));
    // An empty text does not mean success here. Callers have to test the returned pointer, since
    // this failure is explained only in the log.
    EXPECT_EQ("", error);
    ASSERT_EQ(1u, log.Count());
    // The required class AudioBehaviour can't be created itself, so the message offers the
    // concrete classes that would satisfy it and leaves the choice to the user.
    EXPECT_EQ("Adding component failed. Add required component of type 'AudioListener' or 'AudioSource' to the game object 'Speaker' first.",
              log.Entries()[0].message);
    EXPECT_EQ(kLogModeError, log.Entries()[0].mode);
    // Nothing was added on the way to the failure, so the object is still bare.
    EXPECT_EQ(0, go.GetComponentCount());
}

TEST_F(GameObjectUtilityTest, ScriptChecksRunInOrder)
{
    FakeScriptClass& usable = NewClass("Usable");
    FakeScriptClass& anInterface = NewClass("Interfaced");
    anInterface.isInterface = true;
    FakeScriptClass& generic = NewClass("Generic");
    generic.isGeneric = true;
    struct Case
    {
        FakeScriptClass* klass;
        int state;
        bool editor;
        const char* error;
    };
    // The editor flag matters only in some states. With -1 it selects between the editor folder
    // message and the compilation message, while with 4 both values give the same text, and with 0
    // an editor script is accepted. With 5 the class decides: an interface gets its own message
    // before the one about abstract classes. A missing or generic class is refused even in state
    // 0.
    const Case cases[] = {
        { &usable, 4, false, "Can't add script behaviour S. The scripts file name does not match the name of the class defined in the script!" },
        { &usable, 4, true, "Can't add script behaviour S. The scripts file name does not match the name of the class defined in the script!" },
        { &usable, -1, true, "Can't add script behaviour S because it is an editor script. To attach a script it needs to be outside the 'Editor' folder." },
        { &usable, -1, false, "Script S has not finished compilation yet. Please wait until compilation of the script has finished and try again." },
        { &anInterface, 5, false, "Can't add script behaviour S. The script can't be an interface!" },
        { &usable, 5, false, "Can't add script behaviour S. The script class can't be abstract!" },
        { &usable, 3, false, "Can't add script behaviour S. The script needs to derive from MonoBehaviour!" },
        { nullptr, 0, false, "Can't add script behaviour 'S'. The script needs to derive from MonoBehaviour!" },
        { &generic, 0, false, "Can't add script behaviour 'S'. Generic MonoBehaviours are not supported." },
        { &usable, 0, true, "" },
    };
    for (const Case& c : cases)
    {
        GameObject& go = Make("Holder");
        std::string error;
        Component* added = AddComponent(go, ClassID(MonoBehaviour), m_Scripts.MakeScript("S", c.klass, c.state, c.editor), &error);
        EXPECT_EQ(c.error, error);
        // A component comes back exactly when the error text is empty, so neither a silent refusal
        // nor a success with a leftover message gets through.
        EXPECT_EQ(error.empty(), added != nullptr);
    }
    GameObject& go = Make("Holder");
    std::string error;
    // Without a script there is no name to report, so this case has a message of its own.
    EXPECT_EQ(nullptr, AddComponent(go, ClassID(MonoBehaviour), nullptr, &error));
    EXPECT_EQ("Can't add script behaviour because the script couldn't be found.", error);
}

TEST_F(GameObjectUtilityTest, ScriptRequirementsAddEngineClassesAndScriptsFirst)
{
    FakeScriptClass& engineRigidbody = NewClass("Rigidbody", "zorvaEngine");
    FakeScriptClass& engineNotAComponent = NewClass("Texture2D", "ZorvaEngine");
    FakeScriptClass& helper = NewClass("Helper");
    FakeScriptClass& withoutScript = NewClass("Loose");
    FakeScriptClass& mover = NewClass("Mover");
    // Only two of the five entries lead to a component, Rigidbody and Helper. The null entry, the
    // class that has no script asset and the engine class that is not a component are passed over,
    // and none of them makes the whole add fail.
    mover.required = { nullptr, &engineRigidbody, &helper, &withoutScript, &engineNotAComponent };
    m_Scripts.MakeScript("Helper", &helper);
    TestScript* moverScript = m_Scripts.MakeScript("Mover", &mover);
    // Ties the engine's class ID to its scripting class, so that a requirement given as a
    // scripting class can be matched to an engine component.
    m_Scripts.commonClasses[ClassID(Rigidbody)] = &engineRigidbody;

    GameObject& go = Make("Holder");
    Component* added = AddComponent(go, ClassID(MonoBehaviour), moverScript, nullptr);
    ASSERT_NE(nullptr, added);
    // The Transform is there for the Rigidbody, and the first MonoBehaviour is the helper, which
    // has to exist before the script that requires it.
    EXPECT_EQ((Strings{ "Transform", "Rigidbody", "MonoBehaviour", "MonoBehaviour" }), ClassNames(go));
    // Both scripts have the same class name in the list, so only their script classes show that
    // the helper came first.
    EXPECT_EQ(&helper, FromScriptingClass(m_Scripts.GetBehaviourClass(*go.GetComponentPtrAtIndex(2))));
    EXPECT_EQ(&mover, FromScriptingClass(m_Scripts.GetBehaviourClass(*added)));

    // Present requirements are not added again.
    AddComponent(go, ClassID(MonoBehaviour), moverScript, nullptr);
    // The count grows by one, from 4 to 5: a second Mover is allowed, while the Rigidbody and the
    // helper already present satisfy its requirements.
    EXPECT_EQ(5, go.GetComponentCount());
}

TEST_F(GameObjectUtilityTest, ScriptsRequiringThemselvesOrEachOtherAreAddedOnce)
{
    FakeScriptClass& selfish = NewClass("Selfish");
    // Followed blindly, this would recurse without end, as each new copy would ask for another one
    // first.
    selfish.required = { &selfish };
    FakeScriptClass& ping = NewClass("Ping");
    FakeScriptClass& pong = NewClass("Pong");
    ping.required = { &pong };
    // Closes a cycle of two. Adding Ping asks for Pong first, and Pong's request for Ping must be
    // recognised as already under way. The result is Pong at index 1 and Ping at index 2, each
    // added once.
    pong.required = { &ping };
    TestScript* selfishScript = m_Scripts.MakeScript("Selfish", &selfish);
    TestScript* pingScript = m_Scripts.MakeScript("Ping", &ping);
    m_Scripts.MakeScript("Pong", &pong);

    GameObject& go = Make("Holder");
    ASSERT_NE(nullptr, AddComponent(go, ClassID(MonoBehaviour), selfishScript, nullptr));
    // Just the script itself, since a MonoBehaviour does not require a Transform.
    EXPECT_EQ(1, go.GetComponentCount());
    ASSERT_NE(nullptr, AddComponent(go, ClassID(MonoBehaviour), pingScript, nullptr));
    ASSERT_EQ(3, go.GetComponentCount());
    EXPECT_EQ(&pong, FromScriptingClass(m_Scripts.GetBehaviourClass(*go.GetComponentPtrAtIndex(1))));
    EXPECT_EQ(&ping, FromScriptingClass(m_Scripts.GetBehaviourClass(*go.GetComponentPtrAtIndex(2))));
}

TEST_F(GameObjectUtilityTest, ProduceAndAddComponentTakesItsStepsInOrder)
{
    FakeScriptClass& mover = NewClass("Mover");
    TestScript* script = m_Scripts.MakeScript("Mover", &mover);
    GameObject& go = Make("Holder");
    Add<Transform>(go);
    // Removes whatever adding the Transform wrote, so that the comparison covers the script
    // behaviour alone.
    ComponentLog().clear();
    Add<TestScriptBehaviour>(go, script);
    // Reset appears twice on purpose. The behaviour is first reset and loaded without a script,
    // then the script is bound, and only after that come the second Reset and the content
    // defaults. Moving BindScript changes which of these steps run with the script in place.
    EXPECT_EQ((Strings{ "MonoBehaviour.Reset", "MonoBehaviour.PostLoad 8", "MonoBehaviour.AddToManager", "BindScript Mover",
                        "MonoBehaviour.Reset", "MonoBehaviour.ResetToContentDefaults", "MonoBehaviour.PostLoad 4" }),
              ComponentLog());
}

TEST_F(GameObjectUtilityTest, AddComponentByNameFindsEngineClassesAndScripts)
{
    FakeScriptClass& mover = NewClass("Mover");
    m_Scripts.MakeScript("Mover", &mover);
    struct Case
    {
        const char* name;
        const char* addedClass;
        const char* error;
    };
    // The engine prefix is optional, and it does not limit the search to engine classes:
    // "ZorvaEngine.Mover" still finds the user script Mover. Texture2D is a known class, so it
    // fails the component rule and not the lookup.
    const Case cases[] = {
        { "Light", "Light", "" },
        { "ZorvaEngine.Camera", "Camera", "" },
        { "Mover", "MonoBehaviour", "" },
        { "ZorvaEngine.Mover", "MonoBehaviour", "" },
        { "Nothing", nullptr, "Can't add component because class 'Nothing' doesn't exist!" },
        { "Texture2D", nullptr, "Can't add component because 'Texture2D' is not derived from Component." },
    };
    for (const Case& c : cases)
    {
        GameObject& go = Make("Holder");
        std::string error;
        Component* added = AddComponentByName(go, c.name, &error);
        EXPECT_EQ(c.error, error) << c.name;
        // In the success branch a null result is turned into an empty name, so a failed add shows
        // up as a mismatch instead of a crash.
        if (c.addedClass == nullptr)
            EXPECT_EQ(nullptr, added) << c.name;
        else
            EXPECT_EQ(std::string(c.addedClass), added ? added->GetClassName() : "") << c.name;
    }
}

TEST_F(GameObjectUtilityTest, CreateGameObjectMakesAnActiveNamedObjectWithItsComponents)
{
    LogCapture log;
    // The unknown name stands in the middle to show that the entries after it are still processed.
    GameObject& go = CreateGameObject("Lamp", "Transform", "Nothing", "Light", nullptr);
    m_GameObjects.push_back(go.GetInstanceID());
    EXPECT_TRUE(go.IsActive());
    EXPECT_STREQ("Lamp", go.GetName());
    // Objects created at run time get negative IDs. The broadcast order tested further down
    // depends on this.
    EXPECT_LT(go.GetInstanceID(), 0);
    EXPECT_EQ((Strings{ "Transform", "Light" }), ClassNames(go));
    // The failed entry is logged and the list goes on.
    ASSERT_EQ(1u, log.Count());
    EXPECT_EQ("Can't add component because class 'Nothing' doesn't exist!", log.Entries()[0].message);
    // Being registered with its manager shows that the light was added to an object that is really
    // active, not merely flagged as such.
    EXPECT_TRUE(static_cast<Behaviour*>(go.GetComponentPtrAtIndex(1))->IsAddedToManager());

    GameObject& hidden = CreateGameObjectWithHideFlags("Hidden", 5, "Light", nullptr);
    m_GameObjects.push_back(hidden.GetInstanceID());
    // The flags apply to the game object and to its components. Index 1 is the Light, because its
    // required Transform takes index 0.
    EXPECT_EQ(5, hidden.GetHideFlags());
    ASSERT_EQ(2, hidden.GetComponentCount());
    EXPECT_EQ(5, hidden.GetComponentPtrAtIndex(1)->GetHideFlags());
}

// ---------------------------------------------------------------- removing

TEST_F(GameObjectUtilityTest, CanRemoveComponentNamesWhatDependsOnIt)
{
    FakeScriptClass& engineRigidbody = NewClass("Rigidbody", "ZorvaEngine");
    m_Scripts.commonClasses[ClassID(Rigidbody)] = &engineRigidbody;
    FakeScriptClass& helper = NewClass("Helper");
    FakeScriptClass& mover = NewClass("Mover");
    mover.required = { &engineRigidbody, &helper };
    // The asset name differs from the class name Helper, which proves that the messages below use
    // the name of the asset.
    TestScript* helperScript = m_Scripts.MakeScript("HelperScript", &helper);
    TestScript* moverScript = m_Scripts.MakeScript("Mover", &mover);

    GameObject& go = Make("Holder");
    // Brings a Transform and a Rigidbody along, and the Rigidbody is the component queried below.
    Add<TestConstantForce>(go);
    Component* mainHelper = Add<TestScriptBehaviour>(go, helperScript);
    Add<TestScriptBehaviour>(go, moverScript);
    Component* rigidbody = go.QueryComponent<TestRigidbody>();
    std::string error;

    // The Transform is refused by a rule of its own, with a text that does not list dependants.
    EXPECT_FALSE(CanRemoveComponent(*go.QueryComponent<Transform>(), &error));
    EXPECT_EQ("Can't destroy Transform component. If you want to destroy the game object please call 'Destroy' on the game object instead. Destroying the transform component is not allowed.",
              error);
    EXPECT_FALSE(CanRemoveComponent(*rigidbody, &error));
    // Dependants of both kinds are collected in component order, engine classes by class name and
    // scripts by asset name.
    EXPECT_EQ("Can't remove Rigidbody because ConstantForce, Mover (Script) depends on it", error);
    EXPECT_FALSE(CanRemoveComponent(*mainHelper, &error));
    EXPECT_EQ("Can't remove HelperScript (Script) because Mover (Script) depends on it", error);

    // A twin can go; its dependants keep the other one.
    Add<TestScriptBehaviour>(go, helperScript);
    EXPECT_TRUE(CanRemoveComponent(*mainHelper, &error));
    EXPECT_EQ("", error);
    // Bypasses the checks of AddComponent, which would refuse a second Rigidbody. It is the only
    // way for this test to give the Rigidbody a twin.
    go.AddComponentInternal(Object::Produce<TestRigidbody>());
    EXPECT_TRUE(CanRemoveComponent(*rigidbody, &error));

    // Nothing depends on a light; a detached component cannot be removed.
    EXPECT_TRUE(CanRemoveComponent(*Add<TestLight>(go), &error));
    TestLight detached(&GetDefaultAllocator(), 0);
    EXPECT_FALSE(CanRemoveComponent(detached, &error));
}

TEST_F(GameObjectUtilityTest, DestroyImmediateOfAComponentDeactivatesTellsRemovesAndDeletes)
{
    GameObject& go = Make("Holder");
    TestLight* light = Add<TestLight>(go);
    ComponentLog().clear();
    EXPECT_TRUE(DestroyObjectImmediateChecked(light));
    // The component is deactivated and leaves its manager before it is told of its end, and
    // deletion comes last. The number after Deactivate is 2 when a component is destroyed alone;
    // the hierarchy tests see 3 when the whole game object goes.
    EXPECT_EQ((Strings{ "Light.Deactivate 2", "Light.RemoveFromManager", "Light.WillDestroyComponent", "Light.Delete" }),
              ComponentLog());
    EXPECT_EQ((Strings{ "Transform" }), ClassNames(go));

    // Inactive game object: no deactivation.
    GameObject& inactive = Make("Inactive", false);
    TestLight* idle = Add<TestLight>(inactive);
    ComponentLog().clear();
    EXPECT_TRUE(DestroyObjectImmediateChecked(idle));
    EXPECT_EQ((Strings{ "Light.WillDestroyComponent", "Light.Delete" }), ComponentLog());

    // A detached component is told and deleted.
    TestLight* loose = Object::Produce<TestLight>();
    ComponentLog().clear();
    EXPECT_TRUE(DestroyObjectImmediateChecked(loose));
    EXPECT_EQ((Strings{ "Light.WillDestroyComponent", "Light.Delete" }), ComponentLog());

    // Any other object is simply deleted.
    TestScript* asset = Object::Produce<TestScript>();
    // Read beforehand, because the pointer may not be used once the asset has been deleted.
    const int assetID = asset->GetInstanceID();
    EXPECT_TRUE(DestroyObjectImmediateChecked(asset));
    EXPECT_EQ(nullptr, Object::FindInstanceInMemory(assetID));
    // Null is accepted and reported as nothing destroyed.
    EXPECT_FALSE(DestroyObjectImmediateChecked(nullptr));
}

TEST_F(GameObjectUtilityTest, DestroyImmediateRefusals)
{
    GameObject& go = Make("Holder");
    TestConstantForce* force = Add<TestConstantForce>(go);
    Component* rigidbody = go.QueryComponent<TestRigidbody>();

    struct Case
    {
        const char* name;
        std::function<bool()> destroy;
        const char* message;
        int instanceID;
    };
    // The lambdas run inside the loop and not while the table is built. The third row creates its
    // script only then, so its ID can't be listed, and 0 means that the ID is not compared.
    const Case cases[] = {
        { "a required component", [&]() { return DestroyObjectImmediateChecked(rigidbody); },
          "Can't remove Rigidbody because ConstantForce depends on it", rigidbody->GetInstanceID() },
        { "during physics callbacks",
          [&]() {
              Object::SetDestroyImmediateForbidden(true);
              const bool destroyed = DestroyObjectImmediateChecked(force);
              // Lowered again at once, so that the following case and the forced call at the end
              // are judged by their own rules.
              Object::SetDestroyImmediateForbidden(false);
              return destroyed;
          },
          "Destroying object immediately is not permitted during physics trigger and contact callbacks. You must use Destroy instead.",
          force->GetInstanceID() },
        { "a script being destroyed",
          [&]() {
              FakeScriptClass& klass = NewClass("Dying");
              Component* script = Add<TestScriptBehaviour>(go, m_Scripts.MakeScript("Dying", &klass));
              // Makes the fake runtime report this script as already in destruction, without
              // having to nest one destruction inside another.
              m_Scripts.beingDestroyed.insert(script->GetInstanceID());
              return DestroyObjectImmediateChecked(script);
          },
          "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.", 0 },
    };
    for (const Case& c : cases)
    {
        // One capture per case, so the count of exactly one message refers to that case alone.
        LogCapture log;
        EXPECT_FALSE(c.destroy()) << c.name;
        ASSERT_EQ(1u, log.Count()) << c.name;
        EXPECT_EQ(c.message, log.Entries()[0].message);
        EXPECT_EQ(kLogModeError, log.Entries()[0].mode);
        if (c.instanceID != 0)
        {
            EXPECT_EQ(c.instanceID, log.Entries()[0].instanceID);
        }
    }
    // Forced, the rule gives way.
    EXPECT_TRUE(DestroyObjectImmediateChecked(rigidbody, true));
}

TEST_F(GameObjectUtilityTest, DestroyImmediateInsideADestructionMessageIsRefused)
{
    GameObject& go = Make("Holder");
    TestLight* light = Add<TestLight>(go);
    TestCamera* camera = Add<TestCamera>(go);
    // Starts as true, so the test also fails when the callback never runs: only a refused nested
    // call sets it to false.
    bool nested = true;
    light->onWillDestroy = [&](Component&) { nested = DestroyObjectImmediateChecked(camera); };
    LogCapture log;
    EXPECT_TRUE(DestroyObjectImmediateChecked(&go));
    EXPECT_FALSE(nested);
    EXPECT_TRUE(log.Contains("Destroying object multiple times."));
}

TEST_F(GameObjectUtilityTest, AComponentThatDestroysItselfWhileDeactivatedIsNotDestroyedAgain)
{
    GameObject& go = Make("Holder");
    TestLight* light = Add<TestLight>(go);
    // Removes the light from its game object before deleting it, so that the component list keeps
    // no pointer to the deleted light.
    light->onDeactivate = [&go](Component& self) {
        go.RemoveComponentAtIndex(go.GetComponentIndex(&self));
        DestroySingleObject(&self);
    };
    ComponentLog().clear();
    // False although the light is gone, because it was the callback that deleted it and not this
    // call. The log therefore has no WillDestroyComponent and just one Delete; going on with the
    // stale pointer would touch freed memory.
    EXPECT_FALSE(DestroyObjectImmediateChecked(light));
    EXPECT_EQ((Strings{ "Light.Deactivate 2", "Light.RemoveFromManager", "Light.Delete" }), ComponentLog());
}

TEST_F(GameObjectUtilityTest, DestroyingAHierarchyTellsEveryoneBeforeDeletingDescendantsFirst)
{
    // Top
    //   Left (Light)
    //     LeftLeaf (Camera)
    //   Right (Light)
    GameObject& top = Create("Top");
    GameObject& left = Create("Left");
    GameObject& leftLeaf = Create("LeftLeaf");
    GameObject& right = Create("Right");
    // Stands above Top and survives, which makes it possible to check that destroying Top also
    // removes it from its father's child list.
    GameObject& parent = Create("Parent");
    top.QueryComponent<Transform>()->SetParent(parent.QueryComponent<Transform>());
    left.QueryComponent<Transform>()->SetParent(top.QueryComponent<Transform>());
    leftLeaf.QueryComponent<Transform>()->SetParent(left.QueryComponent<Transform>());
    right.QueryComponent<Transform>()->SetParent(top.QueryComponent<Transform>());
    // The label replaces the class name in the log, so that lights on different objects can be
    // told apart.
    Add<TestLight>(top)->label = "TopLight";
    Add<TestLight>(left)->label = "LeftLight";
    Add<TestCamera>(leftLeaf)->label = "LeafCamera";
    Add<TestLight>(right)->label = "RightLight";
    const int ids[] = { top.GetInstanceID(), left.GetInstanceID(), leftLeaf.GetInstanceID(), right.GetInstanceID() };
    ComponentLog().clear();

    EXPECT_TRUE(DestroyObjectImmediateChecked(&top));
    const Strings labels = { "TopLight", "LeftLight", "LeafCamera", "RightLight" };
    // Two separate passes. The first runs from the top down and finishes one object before moving
    // to its children: Top, Left, LeftLeaf, Right. The second deletes children before their
    // father: LeftLeaf, Left, Right, Top. During the whole first pass a component can still reach
    // any other one in the hierarchy, as nothing has been deleted yet.
    EXPECT_EQ((Strings{
                  "TopLight.Deactivate 3", "TopLight.WillDestroyComponent",
                  "LeftLight.Deactivate 3", "LeftLight.WillDestroyComponent",
                  "LeafCamera.Deactivate 3", "LeafCamera.WillDestroyComponent",
                  "RightLight.Deactivate 3", "RightLight.WillDestroyComponent",
                  "LeafCamera.Delete", "LeftLight.Delete", "RightLight.Delete", "TopLight.Delete",
              }),
              LogOf(labels));
    for (int id : ids)
        EXPECT_EQ(nullptr, Object::FindInstanceInMemory(id));
    // A leftover entry here would point to a deleted transform.
    EXPECT_EQ(0, parent.QueryComponent<Transform>()->GetChildrenCount());

    // A game object already being destroyed is not destroyed twice.
    GameObject& dying = Create("Dying");
    // Puts the object into the state of being destroyed without deleting it, so the next call has
    // to refuse.
    dying.WillDestroyGameObject();
    LogCapture log;
    EXPECT_FALSE(DestroyObjectImmediateChecked(&dying));
    EXPECT_TRUE(log.Contains("Destroying object multiple times."));
}

TEST_F(GameObjectUtilityTest, DestroyObjectDelayedRunsAtTheNextDueFramePass)
{
    GameObject& go = Create("Doomed");
    const int id = go.GetInstanceID();
    DestroyObjectDelayed(&go, 0.5f);
    // No time has passed since the request, so this pass must not run the call yet.
    GetDelayedCallManager().Update(DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_NE(nullptr, Object::FindInstanceInMemory(id));
    AdvanceGameTimeTo(GetTimeManager().GetCurTime() + 0.3);
    // Together the two steps advance the clock by 0.6 seconds, past the delay of 0.5.
    AdvanceGameTimeTo(GetTimeManager().GetCurTime() + 0.3);
    // The call is due by now, yet the startup pass does not run it. The fixed-rate pass below
    // does, and the second half of the test shows the same for the dynamic pass.
    GetDelayedCallManager().Update(DelayedCallManager::kRunStartupFrame);
    EXPECT_NE(nullptr, Object::FindInstanceInMemory(id));
    GetDelayedCallManager().Update(DelayedCallManager::kRunFixedFrameRate);
    EXPECT_EQ(nullptr, Object::FindInstanceInMemory(id));

    // Accepted inside physics callbacks, where the immediate form is refused.
    GameObject& other = Create("Other");
    const int otherID = other.GetInstanceID();
    Object::SetDestroyImmediateForbidden(true);
    DestroyObjectDelayed(&other);
    // Lowered before the update, so the actual destruction happens outside the forbidden period.
    // Only the request was made inside it.
    Object::SetDestroyImmediateForbidden(false);
    GetDelayedCallManager().Update(DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_EQ(nullptr, Object::FindInstanceInMemory(otherID));
}

// A persistent manager that knows no object and records read attempts.
class RecordingPersistence : public PersistentManagerInterface
{
public:
    // Both read functions note the ID and return null, so an attempt to load an object leaves a
    // trace whichever of the two is used.
    Object* ReadObject(int instanceID) override { reads.push_back(instanceID); return nullptr; }
    Object* ReadObjectThreaded(int instanceID) override { reads.push_back(instanceID); return nullptr; }
    // Claims that everything can be loaded, so code that asks first is not held back and would go
    // on to a recorded read.
    bool CanLoadObject(int) override { return true; }
    void MakeObjectUnpersistent(int, UnpersistMode) override {}
    int LocalIdentifierToInstanceID(int, int) override { return 0; }
    void InstanceIDToLocalIdentifier(int, int& fileID, int& pathID) override { fileID = pathID = 0; }
    std::vector<int> reads;
};

// Reads a component list as a file would: references stay IDs until used.
struct ComponentListReader
{
    // Pairs of class ID and instance ID, in the order in which the game object is to list them.
    std::vector<std::pair<int, int> > entries;
    bool IsReading() const { return true; }
    void SetVersion(int) {}
    void Align() {}
    // Takes the fields that no other overload matches and leaves their values alone. For the
    // component list the compiler prefers the non-template overload below.
    template<class T> void Transfer(T&, const char*, int = 0) {}
    void Transfer(std::vector<std::pair<int, PPtr<Component> > >& components, const char*, int = 0)
    {
        components.clear();
        // Builds references from bare IDs, so an entry may name an object that is not in memory.
        for (const auto& entry : entries)
            components.push_back(std::make_pair(entry.first, PPtr<Component>::FromInstanceID(entry.second)));
    }
};

TEST_F(GameObjectUtilityTest, DeleteUncheckedDeletesWhatIsInMemoryAndLoadsNothing)
{
    GameObject& go = Make("Unloaded", false);
    TestLight* light = Object::Produce<TestLight>();
    TestCamera* camera = Object::Produce<TestCamera>();
    const int goID = go.GetInstanceID();
    ComponentListReader reader;
    // No object with the ID 123456 exists, so this entry stands for a component that was never
    // loaded. It sits between two real ones to show that the walk carries on past it.
    reader.entries = { { ClassID(Light), light->GetInstanceID() }, { ClassID(Camera), 123456 }, { ClassID(Camera), camera->GetInstanceID() } };
    go.Transfer(reader);
    // The light is resolved already, the camera is still an ID.
    ASSERT_EQ(light, go.GetComponentPtrAtIndex(0));

    RecordingPersistence persistence;
    // Installed after the light has been resolved, so the recorded reads can only come from the
    // deletion.
    SetPersistentManagerInterface(&persistence);
    ComponentLog().clear();
    DeleteGameObjectAndComponentsUnchecked(go);
    // The interface is a local variable, so the global pointer has to be cleared before the test
    // returns.
    SetPersistentManagerInterface(nullptr);
    EXPECT_TRUE(persistence.reads.empty());
    // Unlike checked destruction, this path sends no Deactivate and no WillDestroyComponent. The
    // unloaded entry leaves no trace.
    EXPECT_EQ((Strings{ "Light.Delete", "Camera.Delete" }), ComponentLog());
    EXPECT_EQ(nullptr, Object::FindInstanceInMemory(goID));
}

// ---------------------------------------------------------------- finding

TEST_F(GameObjectUtilityTest, FindByTagWalksTheActiveTaggedObjectsInActivationOrder)
{
    // Created before First but activated after it, so that creation order and activation order
    // give different answers.
    GameObject& second = Make("Second", false);
    GameObject& first = Make("First", false);
    GameObject& otherTag = Make("Other", false);
    GameObject& inactive = Make("Inactive", false);
    GameObject& untagged = Make("Untagged", false);
    second.SetTag(kPlayerTag);
    first.SetTag(kPlayerTag);
    otherTag.SetTag(kFinishTag);
    inactive.SetTag(kPlayerTag);
    first.Activate();
    otherTag.Activate();
    second.Activate();
    untagged.Activate();

    EXPECT_EQ(&first, FindGameObjectWithTag(kPlayerTag));
    std::vector<GameObject*> found;
    FindGameObjectsWithTag(kPlayerTag, found);
    EXPECT_EQ((std::vector<GameObject*>{ &first, &second }), found);
    // An active untagged object exists, yet the search returns null, so objects without a tag are
    // not kept in the lists that tag searches walk.
    EXPECT_EQ(nullptr, FindGameObjectWithTag(kUntagged));
    found.clear();
    FindGameObjectsWithTag(kUntagged, found);
    EXPECT_TRUE(found.empty());
}

TEST_F(GameObjectUtilityTest, FindMainCameraTakesTheFirstEnabledTaggedCamera)
{
    EXPECT_EQ(nullptr, FindMainCamera());
    GameObject& noCamera = Create("NoCamera");
    GameObject& disabled = Create("Disabled");
    GameObject& enabled = Create("Enabled");
    GameObject& untaggedCamera = Create("Untagged");
    // The fourth object gets an enabled camera but no tag, and must therefore never be returned.
    for (GameObject* go : { &noCamera, &disabled, &enabled })
        go->SetTag(kMainCameraTag);
    Add<TestCamera>(disabled)->SetEnabled(false);
    TestCamera* camera = Add<TestCamera>(enabled);
    Add<TestCamera>(untaggedCamera);
    // The two tagged objects before it are passed over, one for having no camera and the other
    // because its camera is disabled.
    EXPECT_EQ(camera, FindMainCamera());
    camera->SetEnabled(false);
    // The untagged camera is still enabled, but it does not serve as a fallback.
    EXPECT_EQ(nullptr, FindMainCamera());
}

TEST_F(GameObjectUtilityTest, BroadcastReachesActiveObjectsInInstanceIDOrderAndSkipsCasualties)
{
    std::vector<TestReceiver*> receivers;
    std::vector<GameObject*> objects;
    for (const char* name : { "A", "B", "C", "D", "E" })
    {
        GameObject& go = Create(name);
        objects.push_back(&go);
        receivers.push_back(Add<TestReceiver>(go));
    }
    // Tags change the list, not the order of the broadcast.
    objects[4]->SetTag(kPlayerTag);
    // Uses the unchecked way of adding, and since its game object is inactive, this receiver must
    // not appear in the result.
    Make("Inactive", false).AddComponentInternal(Object::Produce<TestReceiver>());
    // Run-time IDs count down, so the newest object comes first: E's message
    // destroys C, D's deactivates B.
    GameObject* b = objects[1];
    GameObject* c = objects[2];
    receivers[4]->onMessage = [c]() { DestroyObjectImmediateChecked(c); };
    // The game object B stays in memory but turns inactive, so this covers a different case from
    // the destroyed C.
    receivers[3]->onMessage = [b]() { b->Deactivate(0); };
    ComponentLog().clear();

    MessageData data;
    data.SetInt(3);
    SendMessageToAllActiveGameObjects(kOnLevelWasLoaded, data);
    // The callbacks also cause destruction and deactivation entries, which are filtered out to
    // leave only the deliveries.
    Strings messages;
    for (const std::string& entry : ComponentLog())
        if (entry.find("OnLevelWasLoaded") != std::string::npos)
            messages.push_back(entry);
    // E receives the message first and destroys C, then D deactivates B, so of the remaining three
    // only A is still reached. Whoever walks the objects has to check before each delivery that
    // the target still exists and is active, because a receiver can change that. The 3 is the
    // integer carried in the message data.
    EXPECT_EQ((Strings{ "Receiver.OnLevelWasLoaded 3 E", "Receiver.OnLevelWasLoaded 3 D", "Receiver.OnLevelWasLoaded 3 A" }), messages);
}

// ---------------------------------------------------------------- helpers

TEST_F(GameObjectUtilityTest, ScriptAwareQueriesAndDescriptions)
{
    FakeScriptClass& base = NewClass("BaseMover");
    FakeScriptClass& mover = NewClass("Mover");
    // Makes Mover a subclass of BaseMover, so that queries for the base class can be tested
    // against a derived script.
    mover.parent = &base;
    FakeScriptClass& engineLight = NewClass("Light", "ZorvaEngine");
    m_Scripts.commonClasses[ClassID(Light)] = &engineLight;
    TestScript* baseScript = m_Scripts.MakeScript("BaseMoverAsset", &base);
    TestScript* moverScript = m_Scripts.MakeScript("MoverAsset", &mover);

    GameObject& go = Make("Thing");
    TestLight* light = Add<TestLight>(go);
    Component* script = Add<TestScriptBehaviour>(go, moverScript);

    EXPECT_EQ(light, GetComponentByClassIDOrScript(go, ClassID(Light), nullptr));
    // Asking with the base script finds the behaviour of the derived class, so the match follows
    // inheritance and not the asset.
    EXPECT_EQ(script, GetComponentByClassIDOrScript(go, ClassID(MonoBehaviour), baseScript));
    // Without a script there is nothing to match, even though the object does have a
    // MonoBehaviour.
    EXPECT_EQ(nullptr, GetComponentByClassIDOrScript(go, ClassID(MonoBehaviour), nullptr));
    EXPECT_EQ(nullptr, GetComponentByClassIDOrScript(go, ClassID(Camera), nullptr));

    EXPECT_TRUE(IsComponentOfScriptingType(*script, ToScriptingClass(&base)));
    EXPECT_FALSE(IsComponentOfScriptingType(*light, ToScriptingClass(&base)));
    // An engine component has no script, so its type is found through the entry made in
    // commonClasses above.
    EXPECT_TRUE(IsComponentOfScriptingType(*light, ToScriptingClass(&engineLight)));
    EXPECT_FALSE(IsComponentOfScriptingType(*light, nullptr));

    EXPECT_EQ("MoverAsset (Script)", GetComponentDisplayName(*script));
    EXPECT_EQ("Light", GetComponentDisplayName(*light));

    EXPECT_EQ("null", FormatObjectDescription(nullptr));
    EXPECT_EQ("Thing (ZorvaEngine.Light)", FormatObjectDescription(light));
    EXPECT_EQ("Thing (ZorvaEngine.GameObject)", FormatObjectDescription(&go));
    // Descriptions use the name of the script class, Mover, while display names use that of the
    // asset, MoverAsset. Engine classes appear here with their namespace.
    EXPECT_EQ("Thing (Mover)", FormatObjectDescription(script));
}

TEST_F(GameObjectUtilityTest, ResetObjectAndPostLoadRunsTheThreeSteps)
{
    TestLight* light = Object::Produce<TestLight>();
    ComponentLog().clear();
    ResetObjectAndPostLoad(*light);
    EXPECT_EQ((Strings{ "Light.Reset", "Light.ResetToContentDefaults", "Light.PostLoad 0" }), ComponentLog());
    // The light never belonged to a game object, so TearDown would not find it and the test has to
    // delete it.
    DestroySingleObject(light);
}
}

namespace
{
// Reads only the hierarchy references into a transform, as a damaged file
// could give them; every other field keeps its value.
class DamagedLinkReader
{
public:
    // Sends the transform's Transfer down its reading branch, where the overloads below supply the
    // values.
    bool IsReading() const { return true; }
    bool IsWriting() const { return false; }
    void SetVersion(int) {}
    void Align() {}
    // Ignores the remaining fields, which is how position, scale and the like keep their values.
    template<class T> void Transfer(T&, const char*, int = 0) {}
    // Writes the ID alone. Unlike SetParent, this does not update the other transform, so the two
    // ends of a link can be made to disagree.
    void Transfer(PPtr<Transform>& father, const char*, int = 0) { father.SetInstanceID(fatherID); }
    void Transfer(std::vector<PPtr<Transform> >& children, const char*, int = 0)
    {
        children.clear();
        for (int id : childIDs)
            children.push_back(PPtr<Transform>::FromInstanceID(id));
    }

    // Zero stands for no father.
    int fatherID = 0;
    std::vector<int> childIDs;
};

// Changes only the transform of the given object. A consistent link needs a second call for the
// other end, and leaving that out or contradicting it is how the test below creates its damage.
void ReadLinks(GameObject& go, GameObject* father, const std::vector<GameObject*>& children)
{
    DamagedLinkReader reader;
    reader.fatherID = father ? father->QueryComponent<Transform>()->GetInstanceID() : 0;
    for (GameObject* child : children)
        reader.childIDs.push_back(child->QueryComponent<Transform>()->GetInstanceID());
    go.QueryComponent<Transform>()->Transfer(reader);
}
}

TEST_F(GameObjectUtilityTest, DestroyingADamagedHierarchyDeletesEachOwnedObjectOnce)
{
    // A and B are each other's father and child. A also lists Stray, whose
    // father is Keeper, and names its light twice.
    GameObject& a = Create("A");
    GameObject& b = Create("B");
    GameObject& stray = Create("Stray");
    GameObject& keeper = Create("Keeper");
    // A proper link, set on both ends, so Keeper is the real father of Stray whatever A claims
    // later.
    stray.QueryComponent<Transform>()->SetParent(keeper.QueryComponent<Transform>());
    TestLight* light = Add<TestLight>(a);
    light->label = "ALight";
    Add<TestLight>(b)->label = "BLight";
    ReadLinks(a, &b, { &b, &stray });
    // Completes the cycle: from A the walk leads to B, and from B back to A, where it has to stop.
    ReadLinks(b, &a, { &a });
    ComponentListReader components;
    // The element type is written out because a Transform pointer and a light pointer share no
    // type that the compiler could deduce for the list.
    for (Component* component : std::vector<Component*>{ a.QueryComponent<Transform>(), light, light })
        components.entries.push_back(std::make_pair(component->GetClassID(), component->GetInstanceID()));
    a.Transfer(components);
    const int aID = a.GetInstanceID(), bID = b.GetInstanceID();
    ComponentLog().clear();

    // The walk visits A, then B, and ignores the way back to A. Deletion still runs children
    // first, so B's light goes before A's.
    EXPECT_TRUE(DestroyObjectImmediateChecked(&a));
    // The light listed twice is told twice but deleted once.
    EXPECT_EQ((Strings{ "ALight.Deactivate 3", "ALight.Deactivate 3", "ALight.WillDestroyComponent", "ALight.WillDestroyComponent",
                        "BLight.Deactivate 3", "BLight.WillDestroyComponent", "BLight.Delete", "ALight.Delete" }),
              LogOf({ "ALight", "BLight" }));
    EXPECT_EQ(nullptr, Object::FindInstanceInMemory(aID));
    EXPECT_EQ(nullptr, Object::FindInstanceInMemory(bID));
    // The stray child belongs to its father and stays with it.
    ASSERT_EQ(1, keeper.QueryComponent<Transform>()->GetChildrenCount());
    EXPECT_EQ(stray.QueryComponent<Transform>(), keeper.QueryComponent<Transform>()->GetChild(0));
    EXPECT_EQ(&stray, stray.QueryComponent<Transform>()->GetGameObjectPtr());
}
