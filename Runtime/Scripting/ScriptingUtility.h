#pragma once
// The operations scripts' tags, components and destruction go through,
// called by the generated bindings. Together with the managed-value helpers
// of Runtime/Mono/MonoUtility.h (strings, arrays, System.Type objects,
// wrappers of native objects, exceptions raised into scripts), which this
// header brings along for the bindings.
#include <string>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Mono/MonoUtility.h"

class GameObject;
class Behaviour;

// ---------------------------------------------------------------- tags and components

// Raises ZorvaException "Tag: %s is not defined!" for an unknown tag.
int TagNameToIDChecked(MonoString* tagName);
// Destroys the object after the delay; with no delay its behaviours (and
// those of its direct children) are disabled at once. Refused in edit mode.
void DestroyObjectFromScript(const PPtr<Object>& object, float delay);
void DestroyImmediateFromScript(Object* object);
// The first component of that engine class as its wrapper, else the script
// instance of the first behaviour whose script class derives from the named one.
MonoObject* GetComponentByName(GameObject* gameObject, const std::string& typeName);
// The object when it is a Behaviour or derives from one, else null.
Behaviour* DynamicCastToBehaviour(Object* object);
