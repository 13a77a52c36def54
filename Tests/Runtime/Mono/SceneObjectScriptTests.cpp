// Scripts building and walking the scene through Component and GameObject:
// subtree searches and switches, components by type and by name, tags,
// layers, finding, messages, sibling accessors, destroyed receivers and the
// attribute helper.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Initialising this constant makes the call during static initialisation, ahead of the test
// bodies. Nothing reads the value afterwards.
const bool gEnvironment = AddMonoTestEnvironment();

// Drives the SceneProbe script and judges it by the text it leaves in the trace. A test either
// asks and compares in one step through Ask, or uses Call for setup and reads the trace later.
class SceneObjectScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetScriptTime();
        m_Host = NewActiveGameObject("Host");
        m_Probe = AddTestScript(*m_Host, "SceneProbe");
        // Drops whatever creating the host and adding the probe traced, so that a test's first
        // answer holds only its own entries.
        TakeTrace();
    }
    void TearDown() override
    {
        // Cleanup has to run while the host still exists, because the probe is one of its
        // components and goes away with it. The last TakeTrace then empties what cleanup and
        // destruction recorded, which would otherwise head the next test's trace.
        CallScript(*m_Probe, "Cleanup");
        DestroyTestGameObject(m_Host);
        TakeTrace();
    }
    void Call(const char* method, const char* argument = nullptr)
    {
        // Only a null pointer leaves the argument out. Any other text is boxed as a managed
        // string, so methods taking a bool or an object need CallScript directly.
        CallScript(*m_Probe, method, argument ? BoxString(argument) : nullptr);
    }
    std::string Ask(const char* method, const char* argument = nullptr)
    {
        Call(method, argument);
        // Taking the trace also empties it. The answer therefore covers everything since the
        // previous take, including entries left by an earlier Call.
        return TakeTrace();
    }

    GameObject* m_Host = nullptr;
    // Belongs to m_Host and is not destroyed separately.
    MonoBehaviour* m_Probe = nullptr;
};

struct QueryCase
{
    // Handed to the probe as one string. In the subtree searches it names the starting game object
    // and then the type, as in "Root MarkA".
    const char* query;
    // The whole trace of the query, compared exactly, so an extra callback fails the case as well.
    const char* expected;
};

// The tree in pre-order is Root, ChildA, GrandA1, GrandA2, ChildB, GrandB1, with ChildA and
// GrandA2 inactive. Activity is each object's own flag here: GrandA1 counts as active although its
// parent is not, which is why searches from ChildA can still answer with it. MarkB derives from
// MarkA, so a search for MarkA may return a MarkB.
TEST_F(SceneObjectScriptTest, GetComponentInSubtreeSkipsInactiveOwnersButSearchesTheirChildren)
{
    Call("BuildHierarchy");
    // Both halves of an expected answer must agree. For "ChildA Behaviour" the walk skips ChildA,
    // reaches GrandA1 and takes its ActivityTrace, which sits ahead of its MarkB.
    const QueryCase cases[] = {
        { "Root MarkA", "Root:MarkA|Root:MarkA" },
        // ChildA is inactive: its own MarkA is skipped, GrandA1's MarkB found.
        { "ChildA MarkA", "GrandA1:MarkB|GrandA1:MarkB" },
        { "Root MarkB", "GrandA1:MarkB|GrandA1:MarkB" },
        { "ChildB MarkB", "null|null" },
        { "GrandA2 ActivityTrace", "null|null" },
        { "ChildB ActivityTrace", "ChildB:ActivityTrace|ChildB:ActivityTrace" },
        { "GrandB1 Transform", "GrandB1:Transform|GrandB1:Transform" },
        // The first behaviour of the first active game object in pre-order.
        { "ChildA Behaviour", "GrandA1:ActivityTrace|GrandA1:ActivityTrace" },
        { "Root Camera", "null|null" },
    };
    // One tree serves all the queries, so a query must not change it.
    for (const QueryCase& c : cases)
        EXPECT_EQ(c.expected, Ask("SubtreeFind", c.query)) << c.query;
    EXPECT_EQ("GrandA1:MarkB|GrandA1:MarkB|null|null", Ask("SubtreeFindGeneric"));
}

// Lists come in pairs, first without and then with inactive objects. For Root the ActivityTrace
// lists hold four entries and then six, as ChildA and GrandA2 join at their pre-order places, not
// at the end. The word before the bracket differs between queries with the same contents, so the
// array's type is checked apart from its elements. MarkB and Camera appear once each, and a type
// without matches gives an empty array, not null.
TEST_F(SceneObjectScriptTest, GetComponentsInSubtreeIsInPreOrderWithAndWithoutInactiveObjects)
{
    Call("BuildHierarchy");
    // The starting object is filtered like its descendants: ChildA shows up only in the lists that
    // include inactive objects, and GrandA2, an inactive leaf, gives an empty list and then
    // itself.
    const QueryCase cases[] = {
        { "Root",
          "Component[Root:ActivityTrace,GrandA1:ActivityTrace,ChildB:ActivityTrace,GrandB1:ActivityTrace]|"
          "Component[Root:ActivityTrace,ChildA:ActivityTrace,GrandA1:ActivityTrace,GrandA2:ActivityTrace,ChildB:ActivityTrace,"
          "GrandB1:ActivityTrace]|"
          "MarkA[Root:MarkA,GrandA1:MarkB,GrandB1:MarkA]|"
          "MarkA[Root:MarkA,ChildA:MarkA,GrandA1:MarkB,GrandB1:MarkA]|"
          "Component[Root:MarkA,GrandA1:MarkB,GrandB1:MarkA]|"
          "Component[Root:MarkA,ChildA:MarkA,GrandA1:MarkB,GrandB1:MarkA]|"
          "MarkB[GrandA1:MarkB]|"
          "Camera[]" },
        { "ChildA",
          "Component[GrandA1:ActivityTrace]|"
          "Component[ChildA:ActivityTrace,GrandA1:ActivityTrace,GrandA2:ActivityTrace]|"
          "MarkA[GrandA1:MarkB]|"
          "MarkA[ChildA:MarkA,GrandA1:MarkB]|"
          "Component[GrandA1:MarkB]|"
          "Component[ChildA:MarkA,GrandA1:MarkB]|"
          "MarkB[GrandA1:MarkB]|"
          "Camera[]" },
        { "GrandA2", "Component[]|Component[GrandA2:ActivityTrace]|MarkA[]|MarkA[]|Component[]|Component[]|MarkB[]|Camera[]" },
    };
    for (const QueryCase& c : cases)
        EXPECT_EQ(c.expected, Ask("SubtreeCollect", c.query)) << c.query;
}

// Children are switched before their parent and siblings keep their order, in both directions. A
// parent's callback therefore runs when its whole subtree has already changed.
TEST_F(SceneObjectScriptTest, SetActiveInSubtreeSwitchesTheDeepestFirst)
{
    Call("BuildHierarchy");
    CallScript(*m_Probe, "SetSubtreeActive", BoxBool(false));
    // Already inactive game objects (ChildA, GrandA2) have nothing to disable.
    EXPECT_EQ("GrandA1.OnDisable|GrandB1.OnDisable|ChildB.OnDisable|Root.OnDisable|Root:False ChildA:False GrandA2:False", TakeTrace());
    // Switching on does not restore the earlier state. ChildA and GrandA2 were inactive before the
    // first call, yet they are enabled too, so six callbacks follow where switching off gave four.
    CallScript(*m_Probe, "SetSubtreeActive", BoxBool(true));
    EXPECT_EQ("GrandA1.OnEnable|GrandA2.OnEnable|ChildA.OnEnable|GrandB1.OnEnable|ChildB.OnEnable|Root.OnEnable|"
              "Root:True ChildA:True GrandA2:True",
              TakeTrace());
}

// A game object made without a name is called "New Game Object" and has one component, its
// Transform. Passing no list raises a NullReferenceException, but the object NoList exists by then
// and can be found.
TEST_F(SceneObjectScriptTest, ConstructorsNameTheGameObjectAndAddTheirComponentsInOrder)
{
    LogCapture log;
    // ActivityTrace is enabled as it is added to the active game object.
    EXPECT_EQ("New Game Object:New Game Object:Transform:1|Named:1|Made.OnEnable|"
              "Component[Made:Transform,Made:MarkA,Made:MarkB,Made:ActivityTrace]|"
              "NullReferenceException(Object reference not set to an instance of an object)|NoList found:True|self:True",
              Ask("Construct"));
    // The refused second Transform is logged and does not stop the rest: Made ends with one
    // Transform, followed by MarkA, MarkB and ActivityTrace.
    EXPECT_TRUE(log.Contains("Can't add component 'Transform' to Made because such a component is already added to the game object!"))
        << log.ConsoleText();
}

// Holder carries Transform, MarkB and ActivityTrace in that order, and a query for a base type
// returns the first component that fits. Component therefore gives the Transform, while Behaviour
// and MonoBehaviour give MarkB. Types that are no component, such as Vector3, unknown names and a
// null type answer null without raising.
TEST_F(SceneObjectScriptTest, ComponentsByEngineScriptAndBaseTypeAreTheSameObjectsOnEveryCall)
{
    // No component of Holder has MarkA as its exact class, yet the query by that name must resolve
    // it and return the derived MarkB.
    GetTestScript("MarkA");
    EXPECT_EQ("Holder.OnEnable|transform same:True,True,True,True|script same:True,True,True|gameObject same:True,True|"
              "Transform: Holder:Transform Holder:Transform Component[Holder:Transform] Component[Holder:Transform] Transform[]|"
              "Component: Holder:Transform Holder:Transform Component[Holder:Transform,Holder:MarkB,Holder:ActivityTrace] "
              "Component[Holder:Transform,Holder:MarkB,Holder:ActivityTrace] Component[]|"
              "Behaviour: Holder:MarkB Holder:MarkB Component[Holder:MarkB,Holder:ActivityTrace] "
              "Component[Holder:MarkB,Holder:ActivityTrace] Behaviour[]|"
              "MonoBehaviour: Holder:MarkB Holder:MarkB Component[Holder:MarkB,Holder:ActivityTrace] "
              "Component[Holder:MarkB,Holder:ActivityTrace] MonoBehaviour[]|"
              "MarkA: Holder:MarkB Holder:MarkB Component[Holder:MarkB] Component[Holder:MarkB] MarkA[]|"
              "MarkB: Holder:MarkB Holder:MarkB Component[Holder:MarkB] Component[Holder:MarkB] MarkB[]|"
              "ActivityTrace: Holder:ActivityTrace Holder:ActivityTrace Component[Holder:ActivityTrace] "
              "Component[Holder:ActivityTrace] ActivityTrace[]|"
              "Camera: null null Component[] Component[] Camera[]|"
              "Vector3: null null Component[] Component[] Vector3[]|"
              "SceneProbe: null null Component[] Component[] SceneProbe[]|"
              "generic: Holder:ActivityTrace null MarkA[]:1 Camera[]:0|"
              "by name Transform: Holder:Transform Holder:Transform|"
              "by name Component: Holder:Transform Holder:Transform|"
              "by name MarkB: Holder:MarkB Holder:MarkB|"
              "by name MarkA: Holder:MarkB Holder:MarkB|"
              "by name ActivityTrace: Holder:ActivityTrace Holder:ActivityTrace|"
              "by name Camera: null null|"
              "by name SceneProbe: null null|"
              "by name NoSuchThing: null null|"
              "by name : null null|"
              "by name same:True|"
              "null type: null null",
              Ask("Components"));
}

TEST_F(SceneObjectScriptTest, AddComponentByTypeGenericAndNameLogsWhatCannotBeAdded)
{
    // A script is added by name only when the script manager knows it.
    GetTestScript("ActivityTrace");
    LogCapture log;
    // Adder.OnEnable comes first because ActivityTrace is enabled while it is being added, before
    // the probe traces its results. Refused additions return null and leave the component list as
    // it was.
    EXPECT_EQ("Adder.OnEnable|Adder:MarkA Adder:MarkB Adder:ActivityTrace null null null|"
              "Component[Adder:Transform,Adder:MarkA,Adder:MarkB,Adder:ActivityTrace]",
              Ask("AddComponents"));
    EXPECT_TRUE(log.Contains("Can't add component 'Transform' to Adder because such a component is already added to the game object!"))
        << log.ConsoleText();
    EXPECT_TRUE(log.Contains("Can't add component because class 'NoSuchComponent' doesn't exist!")) << log.ConsoleText();
}

// A failed assignment keeps the old tag, hence the closing tag:Finish after the exception.
// Searching a defined tag that nobody carries gives an empty array, whereas an undefined tag
// raises.
TEST_F(SceneObjectScriptTest, TagsAreSetComparedAndSearchedAndUndefinedOnesRaise)
{
    EXPECT_EQ("tag:Untagged,Untagged|tag:Player,Player compare:True,True,False|tag:Finish found:True,True player:True|"
              "respawns:GameObject[]:0|finishes:GameObject[]:2|"
              "set undefined:ZorvaException(Tag: NoSuchTag is not defined!) tag:Finish|"
              "compare undefined:ZorvaException(Tag: NoSuchTag is not defined!) ZorvaException(Tag: NoSuchTag is not defined!)|"
              "find undefined:ZorvaException(Tag: NoSuchTag is not defined!) ZorvaException(Tag: NoSuchTag is not defined!)",
              Ask("Tags"));

    // A tag ID that no name was registered for.
    GameObject* untold = NewActiveGameObject("Untold");
    // Set from native code by number, which gets past the name check that makes a script's
    // assignment raise. The missing name then shows only when the tag is read or compared.
    untold->SetTag(kFirstUserTag + 77);
    EXPECT_EQ("ZorvaException(GameObject has undefined tag!) ZorvaException(GameObject has undefined tag!)", Ask("UndefinedTag"));
    // The fixture destroys only its own host, so the test removes this object itself.
    DestroyTestGameObject(untold);
}

TEST_F(SceneObjectScriptTest, LayersOutsideTheRangeAreRefusedWithTheCoreError)
{
    LogCapture log;
    EXPECT_EQ("layer:0|layer:31|layer:31|layer:31|static:False", Ask("Layers"));
    // One entry for each refused assignment. Refusal is a log message and not an exception, and
    // the layer stays at 31, the last value accepted.
    EXPECT_EQ(2, (int)log.CountContaining("A game object can only be in one layer. The layer needs to be in the range [0...31]")) << log.ConsoleText();
}

TEST_F(SceneObjectScriptTest, FindWalksActiveGameObjectsByNameAndPath)
{
    Call("BuildHierarchy");
    // A leading slash ties the first name to an object without a parent, so "/Root" is found and
    // "/ChildB" is not. The activity test does not apply to the end of a path either: GrandA2 is
    // inactive and still found through "Root/ChildA/GrandA2".
    const QueryCase byName[] = {
        { "Root", "Root -> Root" },
        { "/Root", "/Root -> Root" },
        { "Root/ChildB/GrandB1", "Root/ChildB/GrandB1 -> GrandB1" },
        // Without the slash the first name may be found anywhere.
        { "ChildB/GrandB1", "ChildB/GrandB1 -> GrandB1" },
        { "GrandB1", "GrandB1 -> GrandB1" },
        { "/ChildB", "/ChildB -> null" },
        // Inactive game objects are not found by name, but paths go through them.
        { "ChildA", "ChildA -> null" },
        { "GrandA1", "GrandA1 -> GrandA1" },
        { "Root/ChildA/GrandA2", "Root/ChildA/GrandA2 -> GrandA2" },
        { "Root/Nobody", "Root/Nobody -> null" },
        { "", " -> null" },
        { "/", "/ -> null" },
    };
    for (const QueryCase& c : byName)
        EXPECT_EQ(c.expected, Ask("FindByPath", c.query)) << c.query;
    // This search starts at Root's transform and matches its direct children, so GrandB1 needs its
    // path. Unlike the search by name above it returns the inactive ChildA, and a trailing slash
    // makes a path find nothing.
    const QueryCase inTransform[] = {
        { "ChildA", "ChildA -> ChildA" },
        { "ChildA/GrandA2", "ChildA/GrandA2 -> GrandA2" },
        { "GrandB1", "GrandB1 -> null" },
        { "ChildB/GrandB1/", "ChildB/GrandB1/ -> null" },
        { "", " -> null" },
    };
    for (const QueryCase& c : inTransform)
        EXPECT_EQ(c.expected, Ask("FindInTransform", c.query)) << c.query;
}

// Top is the parent of Middle and Middle of Leaf, and messages start at Middle. Sending stays
// there, upwards goes on to Top, and broadcast goes down to Leaf, with the starting object first
// in each case.
TEST_F(SceneObjectScriptTest, MessageOverloadsFillTheirDefaultsAndReachTheirTargets)
{
    Call("BuildListeners");
    struct MessageCase
    {
        // Four words: how the message travels, whether it is called on the game object or the
        // component, which overload, and the method name.
        const char* query;
        const char* trace;
        // A null value for a one-parameter method calls nothing and is logged.
        bool failureLogged;
    };
    // The value and full overloads pass the text "v"; name and options pass none. Hear takes no
    // parameter and is called whether or not a value comes along, while HearText needs one, so
    // only the overloads without a value fail on it.
    const MessageCase cases[] = {
        { "send object name Hear", "Middle.Hear", false },
        { "send object value Hear", "Middle.Hear", false },
        { "send object options Hear", "Middle.Hear", false },
        { "send object full Hear", "Middle.Hear", false },
        { "send object name HearText", "", true },
        { "send object value HearText", "Middle.HearText:v", false },
        { "send object options HearText", "", true },
        { "send object full HearText", "Middle.HearText:v", false },
        { "send component name HearText", "", true },
        { "send component value HearText", "Middle.HearText:v", false },
        { "send component options HearText", "", true },
        { "send component full Hear", "Middle.Hear", false },
        { "upwards object name Hear", "Middle.Hear|Top.Hear", false },
        { "upwards component value HearText", "Middle.HearText:v|Top.HearText:v", false },
        { "upwards component options HearText", "", true },
        { "upwards object full HearText", "Middle.HearText:v|Top.HearText:v", false },
        // The disabled listener of Leaf hears; the inactive Off does not.
        { "broadcast object name Hear", "Middle.Hear|Leaf.Hear", false },
        { "broadcast component value HearText", "Middle.HearText:v|Leaf.HearText:v", false },
        { "broadcast object options HearText", "", true },
        { "broadcast component full Hear", "Middle.Hear|Leaf.Hear", false },
        // No receiver is silent whatever the options.
        { "send object full NoSuchMethod", "", false },
        { "send component options NoSuchMethod", "", false },
    };
    for (const MessageCase& c : cases)
    {
        // A fresh capture for each case keeps an earlier case's error from satisfying or breaking
        // the checks below.
        LogCapture log;
        EXPECT_EQ(c.trace, Ask("Send", c.query)) << c.query;
        EXPECT_EQ(c.failureLogged, log.Contains("Calling function HearText with no parameters but the function requires 1."))
            << c.query << ": " << log.ConsoleText();
        // Cases without the expected failure must log nothing at all, which catches errors with a
        // different text too.
        if (!c.failureLogged)
        {
            EXPECT_EQ(0u, log.Count()) << c.query << ": " << log.ConsoleText();
        }
    }
}

// Accessors for components the object lacks answer null and do not raise. The activity flag is
// read in two ways after each switch, and both must agree.
TEST_F(SceneObjectScriptTest, SiblingAccessorsAnswerForTheGameObjectAndActivityIsItsFlag)
{
    EXPECT_EQ("Transform null null null null null null null null null null null null null null|"
              "active:True,True|active:False,False|active:True,True",
              Ask("Siblings"));
}

// A destroyed object compares equal to null although the script still holds a reference. The
// closing part expects the tag error and not a null reference, so an undefined tag name is
// reported ahead of the dead receiver.
TEST_F(SceneObjectScriptTest, EveryMemberOfADestroyedReceiverRaisesTheEmptyNullReference)
{
    EXPECT_EQ("50 ..................................................|equal null:True,True,True|"
              "undefined tag:ZorvaException(Tag: NoSuchTag is not defined!) ZorvaException(Tag: NoSuchTag is not defined!)",
              Ask("Destroyed"));
}

TEST_F(SceneObjectScriptTest, AComponentWithoutAGameObjectRaisesExceptForItsGameObjectAndActivity)
{
    MonoBehaviour* detached = Object::Produce<MonoBehaviour>();
    detached->Reset();
    detached->SetScript(PPtr<MonoScript>(GetTestScript("Detached")));
    // Without a managed instance there would be nothing to run Probe on, so the test stops here.
    ASSERT_NE(nullptr, detached->GetInstance());
    CallScript(*detached, "Probe");
    const std::string raised = "ZorvaException(The component is not attached to any game object!)";
    std::string expected = "gameObject:True active:False";
    // Eleven members raise the same engine error, and one more raises a plain
    // NullReferenceException. A member added to the script's Probe method needs its entry here, in
    // the order probed.
    for (int i = 0; i < 11; ++i)
        expected += "|" + raised;
    expected += "|NullReferenceException(Object reference not set to an instance of an object)";
    EXPECT_EQ(expected, TakeTrace());
    // No game object owns this component, so destroying the host would not take it along.
    DestroySingleObject(detached);
}

// The object counts no components. Its missing transform and a subtree search on it must give null
// instead of raising.
TEST_F(SceneObjectScriptTest, AGameObjectWithoutATransformAnswersNullForIt)
{
    GameObject* bare = NewGameObject("Bare");
    bare->Activate();
    CallScript(*m_Probe, "Transformless", ObjectToScriptingWrapper(bare));
    EXPECT_EQ("transform:True subtree:null components:0", TakeTrace());
    DestroyTestGameObject(bare);
}

TEST_F(SceneObjectScriptTest, SampleAnimationRaisesForTheMissingClipAndTheOldCallsLog)
{
    LogCapture log;
    // The first two calls raise with an empty message, unlike the worded NullReferenceException in
    // other tests. The two old calls return normally and report only through the log.
    EXPECT_EQ("NullReferenceException()|NullReferenceException()|none|none", Ask("SampleAnimation"));
    const std::vector<CapturedLogEntry> entries = log.Entries();
    // Fatal on a mismatch, because the checks below index both entries.
    ASSERT_EQ(2u, entries.size()) << log.ConsoleText();
    EXPECT_EQ("gameObject.PlayAnimation(); is not supported anymore. Use animation.Stop();", entries[0].message);
    EXPECT_EQ(312, entries[0].line);
    EXPECT_EQ("gameObject.StopAnimation(); is not supported anymore. Use animation.Stop();", entries[1].message);
    EXPECT_EQ(317, entries[1].line);
    for (const CapturedLogEntry& entry : entries)
    {
        // File and line are part of the expectation: the entries must carry the managed source
        // position, not that of the native code that logs them.
        EXPECT_EQ("Runtime/ExportGenerated/iPhonePlayer-armv7/ZorvaEngineGameObject", entry.file);
        EXPECT_EQ(kLogModeError, entry.mode);
    }
}

// Each answer gives the class, the types it requires and whether it is marked for the editor. Both
// parts are inherited: InheritsDependency repeats the Transform, and DerivedEditorTool stays True.
// AddsToInherited lists its own ActivityTrace before the inherited Transform. A single requirement
// keeps its unused slots as nulls, while lists gathered from several have none.
TEST_F(SceneObjectScriptTest, TheAttributeHelperAnswersForEachClassShape)
{
    MonoBehaviour* probe = AddTestScript(*m_Host, "AttributeProbe");
    TakeTrace();
    CallScript(*probe, "Ask");
    EXPECT_EQ("OneDependency [Transform,null,null] False|"
              "TwoDependencies [Transform,MarkA,MarkB,ActivityTrace] False|"
              "InheritsDependency [Transform,null,null] False|"
              "AddsToInherited [ActivityTrace,Transform] False|"
              "NoDependency null False|"
              "NotABehaviour [MarkA,MarkB,ActivityTrace] False|"
              "MonoBehaviour null False|"
              "EditorTool null True|"
              "DerivedEditorTool null True|"
              "EditorNotABehaviour null True|"
              "null null False",
              TakeTrace());
}

// Adding Dependent alone brings in Needed, which wakes first and sits ahead of it in the component
// list.
TEST_F(SceneObjectScriptTest, ARequiredScriptIsAddedFirstAndCannotBeRemovedWhileNeeded)
{
    GetTestScript("Needed");
    MonoBehaviour* probe = AddTestScript(*m_Host, "AttributeProbe");
    TakeTrace();
    CallScript(*probe, "AddDependent");
    EXPECT_EQ("Needed.Awake|Dependent.Awake|Transform Needed Dependent added:True", TakeTrace());
    // Opened after the adding, so the message found below can only come from the removal.
    LogCapture log;
    CallScript(*probe, "RemoveNeeded");
    // The refused removal leaves both scripts in place, hence 2. Removing both then succeeds and
    // leaves 0.
    EXPECT_EQ("after needed:2|after both:0", TakeTrace());
    EXPECT_TRUE(log.Contains("Can't remove Needed (Script) because Dependent (Script) depends on it")) << log.ConsoleText();
}

// A collection may start inside any internal call that allocates: the
// runtime stays up and the call completes.
TEST_F(SceneObjectScriptTest, ACollectionStartingInsideAddComponentLeavesTheRuntimeRunning)
{
    // The text is traced after the adding has ended, so a call that did not return would leave the
    // trace short and fail the comparison.
    EXPECT_EQ("collected twice|Collected:MeshFilter", Ask("AddComponentsUntilCollected"));
}
}
