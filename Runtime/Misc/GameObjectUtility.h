#pragma once
// The rules that keep a game object's component list sound (required
// companions, classes allowed more than once, what may be removed), the
// order in which a hierarchy is taken apart, creation of game objects with
// components, finding by tag, broadcasts and object descriptions.
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"

class Behaviour;

// Classes of the script runtime, opaque to the engine.
struct ScriptingClass;
typedef ScriptingClass* ScriptingClassPtr;

// What the component rules ask of the script runtime about script assets
// (MonoScript objects), script behaviours (MonoBehaviour components) and
// script classes. The script runtime installs its implementation; until
// then the "no script runtime" default answers as a runtime without scripts.
class ComponentScriptingInterface
{
public:
    // Script states of a script asset.
    enum
    {
        kScriptUsable = 0,
        kScriptNotCompiled = -1,
        kScriptFileNameMismatch = 4,
        kScriptAbstractOrInterface = 5,
    };

    virtual ~ComponentScriptingInterface() {}

    // --- Script assets
    virtual int GetScriptState(Object& script) = 0;
    virtual bool IsEditorScript(Object& script) = 0;
    // Null when the script has no class.
    virtual ScriptingClassPtr GetScriptClass(Object& script) = 0;
    // The script asset registered for a class, or for a class name; null when none.
    virtual Object* FindScriptForClass(ScriptingClassPtr klass) = 0;
    virtual Object* FindScriptByClassName(const std::string& className) = 0;

    // --- Script classes
    virtual std::string GetClassName(ScriptingClassPtr klass) = 0;
    virtual std::string GetClassNamespace(ScriptingClassPtr klass) = 0;
    // The type attributes carry the interface flag (0x20).
    virtual bool IsInterface(ScriptingClassPtr klass) = 0;
    virtual bool IsGeneric(ScriptingClassPtr klass) = 0;
    // True when klass is parent or derives from it.
    virtual bool IsSameOrSubclass(ScriptingClassPtr klass, ScriptingClassPtr parent) = 0;
    // The component types the class requires; entries may be null.
    virtual std::vector<ScriptingClassPtr> GetRequiredComponents(ScriptingClassPtr klass) = 0;
    // The managed class the runtime keeps for an engine class; null when none.
    virtual ScriptingClassPtr GetCommonClass(int classID) = 0;

    // --- Script behaviours
    virtual Object* GetBehaviourScript(Component& behaviour) = 0;
    // The class of the behaviour's script; null when there is none.
    virtual ScriptingClassPtr GetBehaviourClass(Component& behaviour) = 0;
    // Stores the script (null for none) and makes the managed instance.
    virtual void BindScript(Component& behaviour, Object* script) = 0;
    virtual bool IsBehaviourBeingDestroyed(Component& behaviour) = 0;
};

// The installed runtime, never null.
ComponentScriptingInterface& GetComponentScriptingInterface();
// Null restores the default.
void SetComponentScriptingInterface(ComponentScriptingInterface* scripting);

// --- The component tables (built on first use from the class registry)
void InitComponentRequirementTables();
// Sorted, without duplicates; empty for classes that require nothing.
const std::vector<int>& GetRequiredComponents(int classID);
bool IsMultipleComponentAllowed(int classID);

// --- Adding components. A failure returns null; the error text, when given,
// receives the reason (failures of required components are logged instead).
Component* AddComponent(GameObject& go, int classID, Object* script, std::string* error);
Component* AddComponentByName(GameObject& go, const char* name, std::string* error);
// A null-terminated list of class names; each failure is logged and the list goes on.
void AddComponents(GameObject& go, const char* const* names);
Component* ProduceAndAddComponent(GameObject& go, int classID, Object* script, std::string* error);
bool CheckRequiredComponentIsConcrete(GameObject& go, int requiredClassID, std::string* error);

// Class names follow the name and end with a null entry.
GameObject& CreateGameObject(const std::string& name, const char* componentName, ...) __attribute__((sentinel));
GameObject& CreateGameObjectWithHideFlags(const std::string& name, int hideFlags, const char* componentName, ...)
    __attribute__((sentinel));

// --- Removing and destroying
bool CanRemoveComponent(Component& component, std::string* error);
bool DestroyObjectImmediateChecked(Object* object, bool force = false);
// Through the delayed-call manager, at the next frame-update pass after the delay.
void DestroyObjectDelayed(Object* object, float delay = 0.0f);
void DestroyGameObjectHierarchy(GameObject& go);
// Deletes without messages or list upkeep; used while unloading.
void DeleteGameObjectAndComponentsUnchecked(GameObject& go);

// --- Finding and broadcasting
GameObject* FindGameObjectWithTag(unsigned tag);
void FindGameObjectsWithTag(unsigned tag, std::vector<GameObject*>& out);
// The first enabled camera among the game objects tagged "MainCamera".
Behaviour* FindMainCamera();
void SendMessageToAllActiveGameObjects(const MessageIdentifier& message, MessageData& data);

// --- Helpers
// Reset, ResetToContentDefaults, then PostLoad with mode 0.
void ResetObjectAndPostLoad(Object& object);
Component* GetComponentByClassIDOrScript(GameObject& go, int classID, Object* script);
bool IsComponentOfScriptingType(Component& component, ScriptingClassPtr type);
std::string GetComponentDisplayName(Component& component);
std::string FormatObjectDescription(Object* object);
