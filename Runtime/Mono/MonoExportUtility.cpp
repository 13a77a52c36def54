/*
 * Backs script-side calls with native code: timed calls by method name, messages sent by name,
 * component and object searches, ScriptableObject creation and handles for asynchronous
 * operations. Timed calls go through the delayed call manager, where the callback's address
 * together with the behaviour identifies them for later cancelling and querying. Message functions
 * gather instance IDs first and resolve each one just before use, because a receiver may change
 * the hierarchy. Queries turn a managed type into a native class ID where they can, and compare
 * managed classes for scripts. Creation first finds a usable script, then builds the native object
 * behind the managed instance.
 */
#include "Runtime/Mono/MonoExportUtility.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Invokes run in the pass before the fixed steps and in the frame-update passes.
const int kInvokeMode = DelayedCallManager::kRunFixedFrameRate | DelayedCallManager::kRunDynamicFrameRate;

// Runs one scheduled call. The cast relies on the callback being scheduled only with a
// MonoBehaviour as its object, as InvokeRepeating does. A behaviour may have no managed instance
// when the time comes, and the call is then skipped.
void InvokeCallback(Object* object, void* userData)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object);
    if (behaviour->GetInstance() != nullptr)
        behaviour->CallMethodByNameWithoutArguments(static_cast<const char*>(userData));
}

// Releases the name copied by InvokeRepeating. The copy comes from strdup, so it has to go back
// through free and not delete.
void FreeInvokeName(void* userData)
{
    free(userData);
}

// Compares by text, since the scheduled name is a private copy and its address never equals that
// of the name passed to CancelInvoke or IsInvoking.
bool InvokeNameEquals(void* callUserData, void* cancelUserData)
{
    return strcmp(static_cast<const char*>(callUserData), static_cast<const char*>(cancelUserData)) == 0;
}

// Scripts may add, destroy or re-parent while they receive a message: the
// receivers are remembered by instance ID and found again before each call.
template<class T> T* Resolve(int instanceID)
{
    return PPtr<T>::FromInstanceID(instanceID).Dereference();
}

// Appends the IDs of the direct children only; BroadcastRecursive handles the deeper levels. An
// object without a Transform adds nothing.
void CollectChildGameObjects(GameObject& gameObject, std::vector<int>& children)
{
    Transform* transform = gameObject.QueryComponent<Transform>();
    if (transform == nullptr)
        return;
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
        if (Transform* child = transform->GetChild(i))
            if (GameObject* childObject = child->GetGameObjectPtr())
                children.push_back(childObject->GetInstanceID());
}

// Delivers depth first: the object itself, then each child's whole subtree. An inactive object
// gets no message, yet its children are still visited and each is checked on its own.
bool BroadcastRecursive(int gameObjectID, const char* name, MonoObject* argument)
{
    GameObject* gameObject = Resolve<GameObject>(gameObjectID);
    if (gameObject == nullptr)
        return false;
    bool received = SendScriptMessage(*gameObject, name, argument);
    // The handlers just run may have destroyed this object, so the old pointer can't be reused.
    // The result so far is still returned, as the message may have arrived before the object went
    // away.
    gameObject = Resolve<GameObject>(gameObjectID);
    if (gameObject == nullptr)
        return received;
    // Children are listed after the object's own handlers ran, so a child added by them gets the
    // message too. Once listed, a child moved elsewhere by a sibling's handler is still reached,
    // while a destroyed one fails to resolve and is passed over.
    std::vector<int> children;
    CollectChildGameObjects(*gameObject, children);
    // The |= operator doesn't short-circuit, so later children are visited even when an earlier
    // one already received the message.
    for (int child : children)
        received |= BroadcastRecursive(child, name, argument);
    return received;
}

// Goes through components in their index order and returns the first match. Script components
// without a managed instance are passed over, as there is no class to compare.
MonoObject* FirstScriptInstanceOfClass(GameObject& gameObject, MonoClass* klass)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (gameObject.GetComponentClassIDAtIndex(i) != ClassID(MonoBehaviour))
            continue;
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(gameObject.GetComponentPtrAtIndex(i));
        MonoObject* instance = behaviour ? behaviour->GetInstance() : nullptr;
        if (instance && ScriptingClassIsSubclassOf(mono_object_get_class(instance), klass))
            return instance;
    }
    return nullptr;
}

// Treats a null reference and a wrapper whose native object is gone as the same thing, which
// CompareBaseObjects builds on.
bool IsDeadWrapper(MonoObject* wrapper)
{
    return wrapper == nullptr || ScriptingWrapperToObject(wrapper, ClassID(Object)) == nullptr;
}

// Decides what FindAllObjectsOfType keeps for kFindSceneObjects. Persistent objects are out,
// GameObjects and components follow their active state, and other non-persistent objects count as
// present.
bool IsInActiveScene(Object& object)
{
    if (object.IsPersistent())
        return false;
    if (object.GetClassID() == ClassID(GameObject))
        return static_cast<GameObject&>(object).IsActive();
    if (object.IsDerivedFromClassID(ClassID(Component)))
    {
        // ScriptableObjects are natively MonoBehaviours too, but NewScriptableObject attaches them
        // to no GameObject. They have to be accepted before the component test below asks for an
        // active state.
        if (object.GetClassID() == ClassID(MonoBehaviour) &&
            static_cast<MonoBehaviour&>(object).GetScriptType() == MonoScript::kScriptTypeScriptableObjectDerived)
            return true;
        return static_cast<Component&>(object).IsActive();
    }
    return true;
}

// Builds the native side of a ScriptableObject. With a null existingInstance the managed object
// comes from setting the script; otherwise the given one is handed over to be bound. The script is
// set before the reset and load steps, which work on the behaviour it defines.
MonoObject* NewScriptableObject(MonoScript* script, MonoObject* existingInstance)
{
    MonoBehaviour* behaviour = Object::Produce<MonoBehaviour>();
    behaviour->SetScript(PPtr<MonoScript>(script), existingInstance);
    behaviour->Reset();
    behaviour->ResetToContentDefaults();
    behaviour->PostLoad(4);
    return behaviour->GetInstance();
}
}

// ---------------------------------------------------------------- timed calls

void MonoBehaviour::InvokeRepeating(const char* methodName, float time, float repeatRate)
{
    if (!IsValidInvokeRepeatRate(repeatRate))
        RaiseZorvaException("Invoke repeat rate has to be larger than 0.00001F)");
    // The name is copied because the call can fire long after the caller's string is gone. The
    // copy belongs to the scheduled call, with FreeInvokeName passed along as its cleanup.
    ScheduleDelayedCall(&InvokeCallback, this, time, strdup(methodName), repeatRate, &FreeInvokeName, kInvokeMode);
}

// Cancels the calls on this behaviour whose name matches. The const_cast only satisfies the
// untyped parameter; InvokeNameEquals just reads the text.
void MonoBehaviour::CancelInvoke(const char* methodName)
{
    GetDelayedCallManager().CancelCallDelayed(this, &InvokeCallback, &InvokeNameEquals, const_cast<char*>(methodName));
}

// Without a comparison function the name plays no part, so this behaviour and InvokeCallback are
// the only criteria.
void MonoBehaviour::CancelAllInvokes()
{
    GetDelayedCallManager().CancelCallDelayed(this, &InvokeCallback, nullptr, nullptr);
}

bool MonoBehaviour::IsInvoking(const char* methodName) const
{
    return GetDelayedCallManager().HasDelayedCall(const_cast<MonoBehaviour*>(this), &InvokeCallback, &InvokeNameEquals,
                                                  const_cast<char*>(methodName));
}

bool MonoBehaviour::IsInvokingAny() const
{
    return GetDelayedCallManager().HasDelayedCall(const_cast<MonoBehaviour*>(this), &InvokeCallback, nullptr, nullptr);
}

// ---------------------------------------------------------------- messages by name

bool SendScriptMessage(GameObject& gameObject, const char* name, MonoObject* argument)
{
    if (!gameObject.IsActive())
        return false;
    // The receivers are fixed before the first call, so a component added by a handler doesn't get
    // this message, and one destroyed by an earlier handler is skipped when its ID fails to
    // resolve.
    std::vector<int> receivers;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (gameObject.GetComponentClassIDAtIndex(i) == ClassID(MonoBehaviour))
            if (Component* component = gameObject.GetComponentPtrAtIndex(i))
                receivers.push_back(component->GetInstanceID());

    bool received = false;
    for (int instanceID : receivers)
    {
        MonoBehaviour* behaviour = Resolve<MonoBehaviour>(instanceID);
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr)
            continue;
        MonoMethod* method = behaviour->FindMethod(name);
        if (method == nullptr)
            continue;
        // Set before the call, so the result tells that a method of that name was found, not what
        // it did or returned.
        received = true;
        behaviour->CallMethodWithOptionalArgument(method, nullptr, argument);
    }
    return received;
}

// Sends to the object and then to each ancestor, nearest first. The chain is recorded before
// anything is sent, so a handler that re-parents an object doesn't change who is reached. An
// inactive object in the chain is passed over by SendScriptMessage without ending the climb.
bool SendScriptMessageUpwards(GameObject& gameObject, const char* name, MonoObject* argument)
{
    std::vector<int> chain;
    chain.push_back(gameObject.GetInstanceID());
    if (Transform* transform = gameObject.QueryComponent<Transform>())
        for (Transform* parent = transform->GetParent(); parent != nullptr; parent = parent->GetParent())
            if (GameObject* parentObject = parent->GetGameObjectPtr())
                chain.push_back(parentObject->GetInstanceID());

    bool received = false;
    for (int instanceID : chain)
        if (GameObject* target = Resolve<GameObject>(instanceID))
            received |= SendScriptMessage(*target, name, argument);
    return received;
}

bool BroadcastScriptMessage(GameObject& gameObject, const char* name, MonoObject* argument)
{
    return BroadcastRecursive(gameObject.GetInstanceID(), name, argument);
}

// ---------------------------------------------------------------- component and object queries

MonoObject* GetComponentByScriptingType(GameObject& gameObject, MonoReflectionType* type)
{
    // The engine's own classes skip the lookups.
    MonoManager* manager = GetMonoManagerIfExists();
    int classID = -1;
    // A miss, a null type or an absent manager falls through to the lookup by class below.
    if (type != nullptr && manager != nullptr && manager->FindEngineClassIDOfBoundType(type, classID))
        return ObjectToScriptingWrapper(gameObject.QueryComponentByClassID(classID));
    return GetComponentByScriptingClass(gameObject, ScriptingTypeToClass(type));
}

// Returns a single component. Engine classes are matched by native class ID, found through the
// class name; script classes all share the MonoBehaviour ID, so they need the comparison of
// managed classes in FirstScriptInstanceOfClass.
MonoObject* GetComponentByScriptingClass(GameObject& gameObject, MonoClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    if (IsEngineScriptingClass(klass))
    {
        const int classID = Object::ClassIDOfName(mono_class_get_name(klass));
        if (classID == -1)
            return nullptr;
        return ObjectToScriptingWrapper(gameObject.QueryComponentByClassID(classID));
    }
    return FirstScriptInstanceOfClass(gameObject, klass);
}

// Returns null only when the type yields no class; a valid type without matches gives an empty
// array. The typed flag changes just the element class of the array, not which components are
// found.
MonoArray* GetComponentsByScriptingType(GameObject& gameObject, MonoReflectionType* type, bool typed)
{
    MonoClass* klass = ScriptingTypeToClass(type);
    if (klass == nullptr)
        return nullptr;
    std::vector<MonoObject*> found;
    const bool engineClass = IsEngineScriptingClass(klass);
    const int classID = engineClass ? Object::ClassIDOfName(mono_class_get_name(klass)) : -1;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (engineClass)
        {
            // Derived classes count as matches, so asking for a base class also returns components
            // of its subclasses. An engine class without a native ID matches nothing.
            if (classID == -1 || !Object::IsClassDerivedFrom(gameObject.GetComponentClassIDAtIndex(i), classID))
                continue;
            if (MonoObject* wrapper = ObjectToScriptingWrapper(gameObject.GetComponentPtrAtIndex(i)))
                found.push_back(wrapper);
        }
        else if (gameObject.GetComponentClassIDAtIndex(i) == ClassID(MonoBehaviour))
        {
            MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(gameObject.GetComponentPtrAtIndex(i));
            MonoObject* instance = behaviour ? behaviour->GetInstance() : nullptr;
            if (instance && ScriptingClassIsSubclassOf(mono_object_get_class(instance), klass))
                found.push_back(instance);
        }
    }
    MonoClass* elementClass = typed ? klass : GetScriptingClassForClassID(ClassID(Component));
    MonoArray* array = CreateScriptingArray(elementClass, (int)found.size());
    // References are stored through mono_array_setref because the garbage collector has to be told
    // about them; a plain write would bypass its write barrier.
    for (size_t i = 0; i < found.size(); ++i)
        mono_array_setref(array, i, found[i]);
    return array;
}

// Equality for wrappers as scripts see it. Null against a destroyed object gives true, as do two
// different destroyed objects; a destroyed object against a living one gives false. Two living
// ones are equal when their instance IDs agree, even if the wrappers are separate managed objects.
bool CompareBaseObjects(MonoObject* a, MonoObject* b)
{
    const bool aDead = IsDeadWrapper(a);
    const bool bDead = IsDeadWrapper(b);
    if (aDead || bDead)
        return aDead && bDead;
    return GetScriptingWrapperInstanceID(a) == GetScriptingWrapperInstanceID(b);
}

// Collects candidates by native class ID and then narrows them by hide flags, scene state and
// managed class. An invalid type logs an error and returns null, while a valid search without hits
// returns an empty array.
MonoArray* FindAllObjectsOfType(MonoReflectionType* type, int mode)
{
    MonoClass* klass = ScriptingTypeToClass(type);
    if (klass == nullptr)
    {
        ErrorString("FindAllObjectsOfType: Invalid Type");
        return nullptr;
    }
    const int classID = GetClassIDForScriptingClass(klass);
    if (classID == -1)
    {
        ErrorString(std::string("FindAllObjectsOfType: The type has to be derived from ZorvaEngine.Object. Type is ") +
                    mono_class_get_name(klass) + ".");
        return nullptr;
    }

    std::vector<int> instanceIDs;
    Object::FindAllDerivedObjectIDs(classID, &instanceIDs, true);
    std::vector<MonoObject*> wrappers;
    wrappers.reserve(instanceIDs.size());
    for (int instanceID : instanceIDs)
    {
        Object* object = Resolve<Object>(instanceID);
        if (object == nullptr)
            continue;
        // Objects with this flag bit are returned only for kFindAllObjects, whatever their scene
        // state. Those without it face the scene test only under kFindSceneObjects, so the other
        // modes also return persistent and inactive ones.
        if (object->GetHideFlags() & 4)
        {
            if (mode != kFindAllObjects)
                continue;
        }
        else if (mode == kFindSceneObjects && !IsInActiveScene(*object))
        {
            continue;
        }
        MonoObject* wrapper = ObjectToScriptingWrapper(object);
        if (wrapper == nullptr)
            continue;
        // The native ID can't tell one script class from another, so behaviours of unrelated
        // scripts are among the candidates and are dropped here.
        if (object->GetClassID() == ClassID(MonoBehaviour) && !ScriptingClassIsSubclassOf(mono_object_get_class(wrapper), klass))
            continue;
        wrappers.push_back(wrapper);
    }

    MonoArray* array = CreateScriptingArray(klass, (int)wrappers.size());
    for (size_t i = 0; i < wrappers.size(); ++i)
        mono_array_setref(array, i, wrappers[i]);
    return array;
}

// Tests one object in two independent ways: whether its own wrapper fits the class, and, for a
// GameObject, whether it carries a fitting component. Both fields may end up set. The type and
// klass arguments must describe the same type, since each test uses a different one.
ScriptingTypeMatch MatchObjectToScriptingType(Object* object, MonoReflectionType* type, MonoClass* klass)
{
    ScriptingTypeMatch match;
    if (object == nullptr)
        return match;
    MonoObject* wrapper = ObjectToScriptingWrapper(object);
    if (wrapper != nullptr && ScriptingClassIsSubclassOf(mono_object_get_class(wrapper), klass))
        match.object = wrapper;
    if (object->GetClassID() == ClassID(GameObject))
        match.component = GetComponentByScriptingType(static_cast<GameObject&>(*object), type);
    return match;
}

// ---------------------------------------------------------------- ScriptableObject instances

MonoScript* FindScriptForScriptableObjectClass(MonoClass* klass)
{
    if (klass == nullptr)
    {
        ErrorString("Instance couldn't be created because type was null.");
        return nullptr;
    }
    const char* name = mono_class_get_name(klass);
    MonoScript* script = FindMonoScriptByClass(klass);
    if (script == nullptr)
    {
        ErrorString(FormatString("Instance of %s couldn't be created because there is no script with that name.", name));
        return nullptr;
    }
    // Accepts editor-only ScriptableObject scripts as well, unlike CreateScriptableObjectFromName,
    // which takes just the plain kind.
    const int type = script->GetScriptType();
    if (type == MonoScript::kScriptTypeScriptableObjectDerived || type == MonoScript::kScriptTypeEditorScriptableObjectDerived)
    {
        // A script can be known by name and type while its class isn't available, and no instance
        // can be made until it is.
        if (script->GetClass() != nullptr)
            return script;
        ErrorString(FormatString("Instance of %s couldn't be created. All script needs to successfully compile first!", name));
        return nullptr;
    }
    ErrorString(FormatString("Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.", name));
    return nullptr;
}

// Errors are logged during the script search, so a null result needs no further message here.
MonoObject* CreateScriptableObjectFromType(MonoReflectionType* type)
{
    MonoScript* script = FindScriptForScriptableObjectClass(ScriptingTypeToClass(type));
    return script ? NewScriptableObject(script, nullptr) : nullptr;
}

// Starts from a name instead of a class, so it does its own checks: the script must exist, be of
// the right kind and have a class, in that order, and each failure has its own message.
MonoObject* CreateScriptableObjectFromName(const std::string& className)
{
    MonoScript* script = FindMonoScriptByClassName(className);
    if (script == nullptr)
    {
        ErrorString(FormatString("Instance of %s couldn't be created because there is no script with that name.", className.c_str()));
        return nullptr;
    }
    if (script->GetScriptType() != MonoScript::kScriptTypeScriptableObjectDerived)
    {
        ErrorString(FormatString("Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.",
                                 className.c_str()));
        return nullptr;
    }
    if (script->GetClass() == nullptr)
    {
        ErrorString(FormatString("Instance of %s couldn't be created. All script needs to successfully compile first!", className.c_str()));
        return nullptr;
    }
    return NewScriptableObject(script, nullptr);
}

// Handles an instance made with new in a script. It warns, then binds a native object to that same
// instance, so references the script already holds stay valid.
void ScriptableObjectConstructed(MonoObject* instance)
{
    // A set pointer means a native object already stands behind the instance; going on would
    // create a second one for it.
    if (GetScriptingWrapperCachedPtr(instance) != nullptr)
        return;
    MonoClass* klass = mono_object_get_class(instance);
    const char* nameSpace = mono_class_get_namespace(klass);
    const char* name = mono_class_get_name(klass);
    // The dot appears only with a namespace: "Game" and "Item" print as "Game.Item", while an
    // empty namespace prints just "Item".
    WarningString(FormatString("%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead of new %s.",
                               nameSpace, nameSpace[0] ? "." : "", name, name));
    // If no usable script is found, the error is logged by the search and the instance stays
    // without a native object.
    if (MonoScript* script = FindScriptForScriptableObjectClass(klass))
        NewScriptableObject(script, instance);
}

// ---------------------------------------------------------------- asynchronous operations

MonoObject* CreateScriptingAsyncOperation(AsyncOperation* operation)
{
    MonoManager* manager = GetMonoManagerIfExists();
    // Without a manager the class is null, and the overload below then returns null instead of a
    // handle.
    return CreateScriptingAsyncOperation(operation, manager ? manager->GetCommonClasses().asyncOperation : nullptr);
}

// Wraps a native operation in a managed object that stores its raw address. No reference is taken
// here, so the handle by itself doesn't keep the operation alive.
MonoObject* CreateScriptingAsyncOperation(AsyncOperation* operation, MonoClass* klass)
{
    if (operation == nullptr || klass == nullptr)
        return nullptr;
    MonoObject* handle = NewScriptingObject(klass);
    // Mono expects the address of the value for a value-type field, hence &operation and not
    // operation. A class lacking the field still yields a handle, but one from which
    // ScriptingToAsyncOperation reads null.
    if (MonoClassField* field = mono_class_get_field_from_name(klass, "nativePtr"))
        mono_field_set_value(handle, field, &operation);
    return handle;
}

// Reverses CreateScriptingAsyncOperation. The field is looked up on the handle's actual class, and
// Mono's lookup includes parent classes, so handles of derived classes work too.
AsyncOperation* ScriptingToAsyncOperation(MonoObject* handle)
{
    AsyncOperation* operation = nullptr;
    if (handle == nullptr)
        return nullptr;
    if (MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(handle), "nativePtr"))
        mono_field_get_value(handle, field, &operation);
    return operation;
}
