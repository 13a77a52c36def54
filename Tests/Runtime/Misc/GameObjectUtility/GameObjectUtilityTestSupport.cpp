/*
 * Supplies the shared component log, a script runtime that answers from maps keyed by instance ID,
 * and the registration of the test classes. Registration is handed to the scene test environment
 * during static initialization, so tests need not call it. Behaviours, script binding and the
 * message receiver all write to the same log, which lets a test compare the order of steps across
 * objects.
 */
#include "Tests/Runtime/Misc/GameObjectUtility/GameObjectUtilityTestSupport.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"

// Built on the first call, so it can be used at any point of start-up. The lines stay until a
// caller clears them through the returned reference.
std::vector<std::string>& ComponentLog()
{
    static std::vector<std::string> log;
    return log;
}

// Uses the class name because the label belongs to Recording, which derives from this class.
void RecordingBehaviourBase::AddToManager()
{
    ComponentLog().push_back(GetClassName() + ".AddToManager");
}

void RecordingBehaviourBase::RemoveFromManager()
{
    ComponentLog().push_back(GetClassName() + ".RemoveFromManager");
}

// ---------------------------------------------------------------- script runtime

Object* FakeScriptRuntime::FindScriptForClass(ScriptingClassPtr klass)
{
    // The map is ordered by instance ID, so if two scripts share a class, the one with the lowest
    // ID is returned.
    for (const auto& entry : scripts)
        if (ToScriptingClass(entry.second.klass) == klass)
            return scriptObjects[entry.first];
    return nullptr;
}

// Compares the name of the class, not of the script asset, and ignores the namespace. Entries
// without a class are skipped; looking up an unknown script's state adds such an entry.
Object* FakeScriptRuntime::FindScriptByClassName(const std::string& className)
{
    for (const auto& entry : scripts)
        if (entry.second.klass != nullptr && entry.second.klass->name == className)
            return scriptObjects[entry.first];
    return nullptr;
}

// Climbs the parent chain starting at the class itself, so a class counts as its own subclass.
// With C derived from B and B from A, asking about C and A succeeds on the third step. A null on
// either side gives false.
bool FakeScriptRuntime::IsSameOrSubclass(ScriptingClassPtr klass, ScriptingClassPtr parent)
{
    for (FakeScriptClass* c = FromScriptingClass(klass); c != nullptr; c = c->parent)
        if (c == FromScriptingClass(parent))
            return true;
    return false;
}

// Returns only the class's own list; requirements of its parents are not gathered.
std::vector<ScriptingClassPtr> FakeScriptRuntime::GetRequiredComponents(ScriptingClassPtr klass)
{
    std::vector<ScriptingClassPtr> required;
    for (FakeScriptClass* c : FromScriptingClass(klass)->required)
        required.push_back(ToScriptingClass(c));
    return required;
}

Object* FakeScriptRuntime::GetBehaviourScript(Component& behaviour)
{
    // Indexing inserts 0 for a behaviour that was never bound, which reads as having no script.
    const int script = behaviourScripts[behaviour.GetInstanceID()];
    return script ? scriptObjects[script] : nullptr;
}

ScriptingClassPtr FakeScriptRuntime::GetBehaviourClass(Component& behaviour)
{
    const int script = behaviourScripts[behaviour.GetInstanceID()];
    return script ? ToScriptingClass(scripts[script].klass) : nullptr;
}

// A null script stores 0, which unbinds the behaviour, and is logged as "BindScript none".
void FakeScriptRuntime::BindScript(Component& behaviour, Object* script)
{
    behaviourScripts[behaviour.GetInstanceID()] = script ? script->GetInstanceID() : 0;
    ComponentLog().push_back(std::string("BindScript ") + (script ? script->GetName() : "none"));
}

// The runtime keeps a raw pointer to the script and does not destroy it.
TestScript* FakeScriptRuntime::MakeScript(const std::string& name, FakeScriptClass* klass, int state, bool editor)
{
    TestScript* script = Object::Produce<TestScript>();
    script->SetName(name.c_str());
    Script& entry = scripts[script->GetInstanceID()];
    entry.state = state;
    entry.editor = editor;
    entry.klass = klass;
    scriptObjects[script->GetInstanceID()] = script;
    return script;
}

// ---------------------------------------------------------------- registration

namespace
{
// Registered ahead of the class table's rows, which then leave them alone.
template<class T>
void RegisterStandIn()
{
    const ClassTableEntry& entry = *FindClassTableEntry(T::kClassID);
    if (Object::FindClassRecord(entry.baseClassID) == nullptr)
        Object::CallRegisterClassCallback(entry.baseClassID);
    Object::RegisterClass(T::kClassID, entry.baseClassID, entry.name, sizeof(T), &ProduceClassInstance<T>, false);
}

// The cast holds because this handler is registered for the receiver's class ID alone. Logging
// comes before the hook, so for level 3 and an object named Door, "Receiver.OnLevelWasLoaded 3
// Door" precedes anything the hook logs.
void ReceiverOnLevelWasLoaded(Object* receiver, int, MessageData& data)
{
    TestReceiver& self = *static_cast<TestReceiver*>(receiver);
    self.Record("OnLevelWasLoaded " + std::to_string(data.GetInt()) + " " + self.GetName());
    if (self.onMessage)
        self.onMessage();
}

void RegisterReceiver()
{
    Object::RegisterClass(TestReceiver::kClassID, ClassID(Component), "TestReceiver", sizeof(TestReceiver),
                          &ProduceClassInstance<TestReceiver>, false);
}

void InitializeReceiver()
{
    RegisterMessageCallback(TestReceiver::kClassID, kOnLevelWasLoaded, &ReceiverOnLevelWasLoaded, MessageIdentifier::kIntParameter);
}

void RegisterGameObjectUtilityTestClasses()
{
    RegisterStandIn<TestCamera>();
    RegisterStandIn<TestLight>();
    RegisterStandIn<TestConstantForce>();
    RegisterStandIn<TestScriptBehaviour>();
    RegisterStandIn<TestRigidbody>();
    RegisterStandIn<TestBoxCollider>();
    RegisterStandIn<TestSphereCollider>();
    RegisterStandIn<TestHingeJoint>();
    RegisterStandIn<TestScript>();
    Object::RegisterClassCallbacks(TestReceiver::kClassID, &RegisterReceiver, &InitializeReceiver, nullptr);
    Object::RegisterClassCallbacks(kTestUnbuiltComponentClassID, [] {
        // With size 0 and no factory, the class has an ID and a name but nothing that could
        // produce an instance.
        Object::RegisterClass(kTestUnbuiltComponentClassID, ClassID(Component), "TestUnbuiltComponent", 0, nullptr, false);
    }, nullptr, nullptr);
}

// The variable exists for its initializer, which runs the call while the program starts.
const bool gEnvironmentAdded = AddSceneTestEnvironment(&RegisterGameObjectUtilityTestClasses);
}
