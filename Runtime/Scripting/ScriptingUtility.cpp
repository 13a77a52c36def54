/*
 * Carries out script requests to check tags, destroy objects and find components by name. An
 * undelayed destroy first disables the behaviours concerned, then passes the object to
 * DestroyObjectDelayed. Because disabling can run script code, the helpers hand each other
 * instance IDs instead of pointers and look the objects up again.
 */
#include "Runtime/Scripting/ScriptingUtility.h"

#include <cstdio>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/LogAssert.h"

// ---------------------------------------------------------------- tags and components

int TagNameToIDChecked(MonoString* tagName)
{
    char name[kScriptingExceptionMessageBytes];
    {
        const std::string text = ScriptingStringToStdString(tagName);
        const int tag = StringToTag(text);
        if (tag != -1)
            return tag;
        // A name too long for the buffer is cut to fit and still ends in a zero.
        snprintf(name, sizeof(name), "%s", text.c_str());
    }
    // The name is copied out first: the raise skips the string's destructor.
    RaiseZorvaException("Tag: %s is not defined!", name);
}

namespace
{
// Disabling a behaviour runs its script's OnDisable, which may destroy any
// object here, the game object itself included: everything is found again
// by instance ID before it is touched.
GameObject* FindGameObjectInMemory(int instanceID)
{
    Object* object = Object::FindInstanceInMemory(instanceID);
    // The class ID must match exactly, which makes the cast valid and turns an ID of any other
    // kind of object into null.
    return object != nullptr && object->GetClassID() == ClassID(GameObject) ? static_cast<GameObject*>(object) : nullptr;
}

void DisableBehavioursOfGameObject(int gameObjectID)
{
    // The IDs are gathered before anything is disabled, because OnDisable could change the
    // component list while it is being walked by index. An ID that no longer resolves is skipped
    // in the second loop.
    std::vector<int> behaviours;
    if (GameObject* gameObject = FindGameObjectInMemory(gameObjectID))
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            if (Behaviour* behaviour = DynamicCastToBehaviour(gameObject->GetComponentPtrAtIndex(i)))
                behaviours.push_back(behaviour->GetInstanceID());
    for (int behaviourID : behaviours)
        if (Behaviour* behaviour = DynamicCastToBehaviour(Object::FindInstanceInMemory(behaviourID)))
            behaviour->SetEnabled(false);
}

// Gives IDs because the caller runs script code between one child and the next: a child destroyed
// meanwhile is then simply not found. A missing game object or one without a Transform gives an
// empty list.
std::vector<int> DirectChildGameObjectIDs(int gameObjectID)
{
    std::vector<int> children;
    GameObject* gameObject = FindGameObjectInMemory(gameObjectID);
    Transform* transform = gameObject ? gameObject->QueryComponent<Transform>() : nullptr;
    if (transform != nullptr)
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
            if (Transform* child = transform->GetChild(i))
                if (GameObject* childObject = child->GetGameObjectPtr())
                    children.push_back(childObject->GetInstanceID());
    return children;
}
}

void DestroyObjectFromScript(const PPtr<Object>& reference, float delay)
{
    if (!IsWorldPlaying())
    {
        ErrorString("Destroy may not be called from edit mode! Use DestroyImmediate instead.\nAlso think twice if you really want "
                    "to destroy something in edit mode. Since this will destroy objects permanently.");
        return;
    }
    Object* object = reference.Dereference();
    if (object == nullptr)
        return;
    // Taken while the pointer is known to be good; after the disabling below, only the ID can tell
    // whether the object still exists.
    const int instanceID = object->GetInstanceID();
    // With a positive delay this block is skipped, so the behaviours stay enabled when the object
    // is passed on.
    if (delay <= 0.0f)
    {
        if (Behaviour* behaviour = DynamicCastToBehaviour(object))
        {
            behaviour->SetEnabled(false);
        }
        else if (object->GetClassID() == ClassID(GameObject))
        {
            DisableBehavioursOfGameObject(instanceID);
            // Direct children only; their children are left as they are.
            for (int child : DirectChildGameObjectIDs(instanceID))
                DisableBehavioursOfGameObject(child);
        }
        // A script's OnDisable may have destroyed the object at once.
        object = Object::FindInstanceInMemory(instanceID);
        // Already destroyed by its own script, so there is nothing left to schedule.
        if (object == nullptr)
            return;
    }
    DestroyObjectDelayed(object, delay);
}

void DestroyImmediateFromScript(Object* object)
{
    DestroyObjectImmediateChecked(object, false);
}

MonoObject* GetComponentByName(GameObject* gameObject, const std::string& typeName)
{
    const int classID = Object::ClassIDOfNameString(typeName);
    // A name that belongs to an engine class which is no Component falls through to the script
    // search, just like an unknown name. Once a component class matches, the script search is not
    // tried, even if the game object has no such component.
    if (classID != -1 && Object::IsClassDerivedFrom(classID, ClassID(Component)))
    {
        // A script behaviour found this way gives its instance; none is made for it here.
        return ObjectToScriptingWrapper(gameObject->QueryComponentByClassID(classID));
    }

    MonoScript* script = FindMonoScriptByClassName(typeName);
    MonoClass* klass = script ? script->GetClass() : nullptr;
    // Either no script has this name or its class is not available.
    if (klass == nullptr)
        return nullptr;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        // The exact comparison is what makes the static_cast below valid.
        if (gameObject->GetComponentClassIDAtIndex(i) != ClassID(MonoBehaviour))
            continue;
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(gameObject->GetComponentPtrAtIndex(i));
        MonoObject* instance = behaviour ? behaviour->GetInstance() : nullptr;
        // A component whose class derives from the named one matches too: asking for Enemy can
        // return a Boss that extends it. The first match in component order wins, and behaviours
        // without an instance are passed over.
        if (instance && ScriptingClassIsSubclassOf(mono_object_get_class(instance), klass))
            return instance;
    }
    return nullptr;
}

// Accepts null, so a lookup by instance ID can be passed in directly, as
// DisableBehavioursOfGameObject does; anything that is not a Behaviour gives null as well.
Behaviour* DynamicCastToBehaviour(Object* object)
{
    if (object && object->IsDerivedFromClassID(ClassID(Behaviour)))
        return static_cast<Behaviour*>(object);
    return nullptr;
}
