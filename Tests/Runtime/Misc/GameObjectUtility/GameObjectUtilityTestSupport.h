#pragma once
// Stand-ins for the component classes whose areas are not linked here
// (cameras, lights, rigid bodies, colliders, audio, script behaviours and
// script assets), registered under their real class IDs and names, and a
// script runtime that answers from tables the tests fill.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Misc/GameObjectUtility.h"

// What the stand-ins went through, in order ("Light.Reset", "Light.PostLoad 4", ...).
std::vector<std::string>& ComponentLog();

// Records the steps every component takes; `label` names it in the log.
template<class Base>
class Recording : public Base
{
public:
    Recording(BaseAllocator* allocator, int mode) : Base(allocator, mode) {}
    ~Recording() override { Record("Delete"); }

    void Reset() override
    {
        Base::Reset();
        Record("Reset");
    }
    void ResetToContentDefaults() override
    {
        Base::ResetToContentDefaults();
        Record("ResetToContentDefaults");
    }
    void PostLoad(int mode) override
    {
        Record("PostLoad " + std::to_string(mode));
        Base::PostLoad(mode);
    }
    void WillDestroyComponent() override
    {
        Record("WillDestroyComponent");
        Base::WillDestroyComponent();
        RunHook(onWillDestroy);
    }
    void Deactivate(int mode) override
    {
        Record("Deactivate " + std::to_string(mode));
        Base::Deactivate(mode);
        RunHook(onDeactivate);
    }

    // A copy: the hook may destroy this component, and the hook with it.
    void RunHook(const std::function<void(Component&)>& hook)
    {
        const std::function<void(Component&)> call = hook;
        if (call)
            call(*this);
    }

    void Record(const std::string& what) { ComponentLog().push_back(label + "." + what); }

    std::string label;
    std::function<void(Component&)> onWillDestroy;
    std::function<void(Component&)> onDeactivate;
};

// A behaviour whose managers are the log.
class RecordingBehaviourBase : public Behaviour
{
public:
    RecordingBehaviourBase(BaseAllocator* allocator, int mode) : Behaviour(allocator, mode) {}
    void AddToManager() override;
    void RemoveFromManager() override;
};

template<int ID, class Base>
class StandIn : public Recording<Base>
{
public:
    enum { kClassID = ID };
    StandIn(BaseAllocator* allocator, int mode) : Recording<Base>(allocator, mode) { this->label = FindClassTableEntry(ID)->name; }
    int GetClassID() const override { return ID; }
};

typedef StandIn<ClassID(Camera), RecordingBehaviourBase> TestCamera;
typedef StandIn<ClassID(Light), RecordingBehaviourBase> TestLight;
typedef StandIn<ClassID(ConstantForce), RecordingBehaviourBase> TestConstantForce;
typedef StandIn<ClassID(MonoBehaviour), RecordingBehaviourBase> TestScriptBehaviour;
typedef StandIn<ClassID(Rigidbody), Component> TestRigidbody;
typedef StandIn<ClassID(BoxCollider), Component> TestBoxCollider;
typedef StandIn<ClassID(SphereCollider), Component> TestSphereCollider;
typedef StandIn<ClassID(HingeJoint), Component> TestHingeJoint;

// A script asset: a named object of the script class ID.
class TestScript : public NamedObject
{
public:
    enum { kClassID = ClassID(MonoScript) };
    TestScript(BaseAllocator* allocator, int mode) : NamedObject(allocator, mode) {}
    int GetClassID() const override { return kClassID; }
};

// A component class the tests register without a factory.
enum { kTestUnbuiltComponentClassID = 195 };

// A component that answers "OnLevelWasLoaded" by logging and running a hook.
class TestReceiver : public Recording<Component>
{
public:
    enum { kClassID = 196 };
    TestReceiver(BaseAllocator* allocator, int mode) : Recording<Component>(allocator, mode) { label = "Receiver"; }
    int GetClassID() const override { return kClassID; }
    std::function<void()> onMessage;
};

// --- The script runtime of the tests
struct FakeScriptClass
{
    std::string name;
    std::string nameSpace;
    bool isInterface = false;
    bool isGeneric = false;
    FakeScriptClass* parent = nullptr;
    std::vector<FakeScriptClass*> required;
};

inline ScriptingClassPtr ToScriptingClass(FakeScriptClass* klass) { return reinterpret_cast<ScriptingClassPtr>(klass); }
inline FakeScriptClass* FromScriptingClass(ScriptingClassPtr klass) { return reinterpret_cast<FakeScriptClass*>(klass); }

class FakeScriptRuntime : public ComponentScriptingInterface
{
public:
    struct Script
    {
        int state = kScriptUsable;
        bool editor = false;
        FakeScriptClass* klass = nullptr;
    };

    int GetScriptState(Object& script) override { return scripts[script.GetInstanceID()].state; }
    bool IsEditorScript(Object& script) override { return scripts[script.GetInstanceID()].editor; }
    ScriptingClassPtr GetScriptClass(Object& script) override { return ToScriptingClass(scripts[script.GetInstanceID()].klass); }
    Object* FindScriptForClass(ScriptingClassPtr klass) override;
    Object* FindScriptByClassName(const std::string& className) override;
    std::string GetClassName(ScriptingClassPtr klass) override { return FromScriptingClass(klass)->name; }
    std::string GetClassNamespace(ScriptingClassPtr klass) override { return FromScriptingClass(klass)->nameSpace; }
    bool IsInterface(ScriptingClassPtr klass) override { return FromScriptingClass(klass)->isInterface; }
    bool IsGeneric(ScriptingClassPtr klass) override { return FromScriptingClass(klass)->isGeneric; }
    bool IsSameOrSubclass(ScriptingClassPtr klass, ScriptingClassPtr parent) override;
    std::vector<ScriptingClassPtr> GetRequiredComponents(ScriptingClassPtr klass) override;
    ScriptingClassPtr GetCommonClass(int classID) override { return ToScriptingClass(commonClasses[classID]); }
    Object* GetBehaviourScript(Component& behaviour) override;
    ScriptingClassPtr GetBehaviourClass(Component& behaviour) override;
    void BindScript(Component& behaviour, Object* script) override;
    bool IsBehaviourBeingDestroyed(Component& behaviour) override { return beingDestroyed.count(behaviour.GetInstanceID()) != 0; }

    // A script asset of that name for the class.
    TestScript* MakeScript(const std::string& name, FakeScriptClass* klass, int state = kScriptUsable, bool editor = false);

    std::map<int, Script> scripts;
    std::map<int, TestScript*> scriptObjects;
    std::map<int, int> behaviourScripts;  // behaviour -> script instance ID (0 for none)
    std::map<int, FakeScriptClass*> commonClasses;
    std::set<int> beingDestroyed;
};
