#pragma once
// Entry points the script bindings call to make game objects and add
// components on behalf of scripts.
#include "Runtime/Mono/MonoTypes.h"

class GameObject;

// A null name becomes "New Game Object"; the game object gets a Transform.
GameObject* CreateGameObjectForScript(MonoString* name);
// The component's managed wrapper, or null (the add operation's error text is logged).
MonoObject* AddComponentForScript(GameObject& gameObject, MonoReflectionType* type);
MonoObject* AddComponentByNameForScript(GameObject& gameObject, MonoString* className);

// Activates for true, deactivates (mode 0) for false.
void SetGameObjectActiveForScript(GameObject& gameObject, bool active);
// The tag's name; raises ZorvaException "GameObject has undefined tag!" for
// a tag ID without one.
MonoString* GameObjectTagForScript(const GameObject& gameObject);
