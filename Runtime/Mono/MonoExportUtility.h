#pragma once
// The native side of the managed calls that work on behaviours and scripts
// as a whole: messages by name, component and object queries by managed
// type, managed object equality and ScriptableObject instances.
#include <string>

#include "Runtime/Mono/MonoTypes.h"

class AsyncOperation;
class GameObject;
class MonoScript;
class Object;

// Messages by name to the script behaviours of game objects; true when any
// behaviour had the method. Nothing reaches an inactive game object.
bool SendScriptMessage(GameObject& gameObject, const char* name, MonoObject* argument);
// The game object, then each ancestor, nearest first.
bool SendScriptMessageUpwards(GameObject& gameObject, const char* name, MonoObject* argument);
// The game object, then every descendant, depth first, children in order.
bool BroadcastScriptMessage(GameObject& gameObject, const char* name, MonoObject* argument);

MonoObject* GetComponentByScriptingType(GameObject& gameObject, MonoReflectionType* type);
// The same query by class, the engine's classes looked up by name: an engine
// class's first component of its class or a derived one, else a script
// behaviour's first instance of the class; null for null.
MonoObject* GetComponentByScriptingClass(GameObject& gameObject, MonoClass* klass);
// In component order; the element class is the requested one when typed,
// else the managed Component. Null for a null type.
MonoArray* GetComponentsByScriptingType(GameObject& gameObject, MonoReflectionType* type, bool typed);

// Equality of managed engine objects: a null reference and a handle whose
// native object is gone both count as null.
bool CompareBaseObjects(MonoObject* a, MonoObject* b);

// Modes of FindAllObjectsOfType.
enum
{
    kFindObjectsIncludingAssets = 0,
    kFindSceneObjects = 1,
    kFindAllObjects = 2,
};
MonoArray* FindAllObjectsOfType(MonoReflectionType* type, int mode);

// What a stored object (a resource, a bundle's asset) gives for a managed
// type: its wrapper when the wrapper's class is the type's class (klass) or
// derives from it, interfaces included; and, for a game object, its first
// component of the type. Both stay null for a null object.
struct ScriptingTypeMatch
{
    MonoObject* object = nullptr;
    MonoObject* component = nullptr;
};
ScriptingTypeMatch MatchObjectToScriptingType(Object* object, MonoReflectionType* type, MonoClass* klass);

MonoScript* FindScriptForScriptableObjectClass(MonoClass* klass);
MonoObject* CreateScriptableObjectFromType(MonoReflectionType* type);
MonoObject* CreateScriptableObjectFromName(const std::string& className);
// Called by the managed ScriptableObject constructor.
void ScriptableObjectConstructed(MonoObject* instance);

// A new managed AsyncOperation holding the operation (it takes over the
// caller's reference, dropped when the handle is finalized); null for null.
MonoObject* CreateScriptingAsyncOperation(AsyncOperation* operation);
// The same as a new object of a class derived from AsyncOperation (no
// constructor run), such as the asset-bundle requests.
MonoObject* CreateScriptingAsyncOperation(AsyncOperation* operation, MonoClass* klass);
// The operation a managed AsyncOperation holds, or null.
AsyncOperation* ScriptingToAsyncOperation(MonoObject* handle);
