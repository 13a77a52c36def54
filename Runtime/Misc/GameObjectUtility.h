#pragma once
// The rules that keep a game object's component list sound (required
// companions, classes allowed more than once, what may be removed), the
// order in which a hierarchy is taken apart, creation of game objects with
// components, finding by tag, broadcasts and object descriptions.
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ScriptingInterface.h"

class Behaviour;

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
