#include "Runtime/Scripting/ScriptingUtility.h"

#include "Runtime/Utilities/UTF8.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoBehaviourSerialization.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Names and tags are nearly always short ASCII: they are narrowed on the stack.
const int kShortStringUnits = 256;
// Exception texts are formatted into a fixed buffer: a raise unwinds past
// this frame without running destructors.
const int kExceptionMessageBytes = 5120;

// The runtime's object header is two words; a managed engine object's first
// two fields follow it until the engine assembly tells otherwise.
int gInstanceIDOffset = (int)sizeof(MonoObject);
int gCachedPtrOffset = (int)sizeof(MonoObject) + (int)sizeof(void*);

MonoDomain* CurrentDomain()
{
    return mono_domain_get();
}

[[noreturn]] void RaiseFromName(MonoImage* image, const char* nameSpace, const char* name, const char* message)
{
    mono_raise_exception(mono_exception_from_name_msg(image, nameSpace, name, message));
    // mono_raise_exception does not return; keep the compiler informed.
    __builtin_unreachable();
}

[[noreturn]] void RaiseFormatted(MonoImage* image, const char* nameSpace, const char* name, const char* format, va_list args)
{
    char message[kExceptionMessageBytes];
    vsnprintf(message, sizeof(message), format, args);
    RaiseFromName(image, nameSpace, name, message);
}
}

// ---------------------------------------------------------------- strings

bool NarrowAsciiUTF16(char* destination, const mono_unichar2* units, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (units[i] >= 128)
            return false;
        destination[i] = (char)units[i];
    }
    return true;
}

std::string ScriptingStringToStdString(MonoString* string)
{
    if (string == nullptr)
        return std::string();
    const int length = mono_string_length(string);
    if (length <= kShortStringUnits)
    {
        char buffer[kShortStringUnits];
        if (NarrowAsciiUTF16(buffer, mono_string_chars(string), length))
            return std::string(buffer, length);
    }
    // Converted here rather than by the runtime, whose conversion ends the
    // text at a NUL character.
    return ConvertUTF16ToUTF8String(mono_string_chars(string), static_cast<size_t>(length));
}

MonoString* CreateScriptingString(const char* text)
{
    MonoString* string = text ? mono_string_new_wrapper(text) : nullptr;
    if (string == nullptr)
        string = mono_string_empty(CurrentDomain());
    return string;
}

MonoString* CreateScriptingStringFromStd(const std::string& text)
{
    return CreateScriptingString(text.c_str());
}

MonoString* CreateScriptingStringFromBytes(const char* bytes, size_t length)
{
    std::string terminated(bytes ? bytes : "", bytes ? length : 0);
    return CreateScriptingString(terminated.c_str());
}

// ---------------------------------------------------------------- arrays and types

int GetScriptingArrayLength(MonoArray* array)
{
    return (int)mono_array_length(array);
}

int GetScriptingArrayLengthOrZero(MonoArray* array)
{
    return array ? (int)mono_array_length(array) : 0;
}

MonoArray* CreateScriptingArray(MonoClass* elementClass, int length)
{
    return mono_array_new(CurrentDomain(), elementClass, length);
}

MonoArray* CreateScriptingArrayFromData(const void* source, int count, MonoClass* elementClass)
{
    if (source == nullptr)
        count = 0;
    MonoArray* array = CreateScriptingArray(elementClass, count);
    if (count > 0)
    {
        const int elementSize = mono_class_array_element_size(elementClass);
        memcpy(mono_array_addr_with_size(array, elementSize, 0), source, (size_t)count * (size_t)elementSize);
    }
    return array;
}

static MonoArray* CreateMultiDimensionalArray(MonoClass* elementClass, const uintptr_t* lengths, int rank)
{
    MonoClass* arrayClass = mono_array_class_get(elementClass, rank);
    return mono_array_new_full(CurrentDomain(), arrayClass, const_cast<uintptr_t*>(lengths), nullptr);
}

MonoArray* CreateScripting2DArray(int length0, int length1, MonoClass* elementClass)
{
    const uintptr_t lengths[2] = { (uintptr_t)length0, (uintptr_t)length1 };
    return CreateMultiDimensionalArray(elementClass, lengths, 2);
}

MonoArray* CreateScripting3DArray(int length0, int length1, int length2, MonoClass* elementClass)
{
    const uintptr_t lengths[3] = { (uintptr_t)length0, (uintptr_t)length1, (uintptr_t)length2 };
    return CreateMultiDimensionalArray(elementClass, lengths, 3);
}

MonoClass* ScriptingTypeToClass(MonoReflectionType* type)
{
    if (type == nullptr)
        return nullptr;
    return mono_class_from_mono_type(mono_reflection_type_get_type(type));
}

int GetClassIDForScriptingClass(MonoClass* klass)
{
    for (; klass != nullptr; klass = mono_class_get_parent(klass))
    {
        if (strcmp(mono_class_get_namespace(klass), "ZorvaEngine") != 0)
            continue;
        const char* name = mono_class_get_name(klass);
        if (strcmp(name, "ScriptableObject") == 0)
            name = "MonoBehaviour";
        const int classID = Object::ClassIDOfName(name);
        if (classID != -1)
            return classID;
    }
    return -1;
}

bool IsEngineScriptingClass(MonoClass* klass)
{
    MonoManager* manager = GetMonoManagerIfExists();
    if (klass == nullptr || manager == nullptr || manager->GetEngineImage() == nullptr)
        return false;
    if (mono_class_get_image(klass) != manager->GetEngineImage())
        return false;
    MonoClass* monoBehaviour = manager->GetCommonClasses().monoBehaviour;
    return monoBehaviour == nullptr || !ScriptingClassIsSubclassOf(klass, monoBehaviour);
}

std::string GetScriptingClassName(MonoClass* klass)
{
    return klass ? mono_class_get_name(klass) : "";
}

MonoClassField* GetListItemsField(int typeCode, MonoType* type)
{
    if (typeCode != MONO_TYPE_GENERICINST || type == nullptr)
        return nullptr;
    MonoClassField* items = nullptr;
    MonoClassField* count = nullptr;
    return GetScriptListFields(mono_class_from_mono_type(type), items, count) ? items : nullptr;
}

MonoObject* NewScriptingObject(MonoClass* klass)
{
    return klass ? mono_object_new(CurrentDomain(), klass) : nullptr;
}

void RunDefaultConstructor(MonoObject* object, MonoObject** exception)
{
    *exception = nullptr;
    MonoClass* klass = mono_object_get_class(object);
    void* iterator = nullptr;
    while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
    {
        if (strcmp(mono_method_get_name(method), ".ctor") != 0)
            continue;
        if (mono_method_get_flags(method, nullptr) & MONO_METHOD_ATTR_STATIC)
            continue;
        if (mono_signature_get_param_count(mono_method_signature(method)) != 0)
            continue;
        mono_runtime_invoke(method, object, nullptr, exception);
        return;
    }
}

void RunDefaultConstructorLogged(MonoObject* object)
{
    MonoObject* exception = nullptr;
    RunDefaultConstructor(object, &exception);
    if (exception)
        LogScriptingException(exception, 0, "");
}

bool ScriptingClassIsSubclassOf(MonoClass* derived, MonoClass* base)
{
    if (derived == nullptr || base == nullptr)
        return false;
    return derived == base || mono_class_is_subclass_of(derived, base, true);
}

void* GetDirectEntry(MonoMethod*)
{
    // Methods are compiled just in time here: direct calls of compiled code stay off.
    return nullptr;
}

// ---------------------------------------------------------------- wrappers

void SetScriptingWrapperFieldOffsets(int instanceIDOffset, int cachedPtrOffset)
{
    gInstanceIDOffset = instanceIDOffset;
    gCachedPtrOffset = cachedPtrOffset;
}

int GetScriptingWrapperInstanceID(MonoObject* wrapper)
{
    return *reinterpret_cast<int*>(reinterpret_cast<char*>(wrapper) + gInstanceIDOffset);
}

void* GetScriptingWrapperCachedPtr(MonoObject* wrapper)
{
    return *reinterpret_cast<void**>(reinterpret_cast<char*>(wrapper) + gCachedPtrOffset);
}

void SetScriptingWrapperFields(MonoObject* wrapper, int instanceID, void* cachedPtr)
{
    *reinterpret_cast<int*>(reinterpret_cast<char*>(wrapper) + gInstanceIDOffset) = instanceID;
    *reinterpret_cast<void**>(reinterpret_cast<char*>(wrapper) + gCachedPtrOffset) = cachedPtr;
}

MonoObject* BindScriptingWrapper(MonoObject* wrapper, Object* object)
{
    Object::AutoLockInstanceIDMap lock;
    if (ScriptingObjectPtr existing = object->GetManagedWrapper())
        return reinterpret_cast<MonoObject*>(existing);
    SetScriptingWrapperFields(wrapper, object->GetInstanceID(), object);
    object->SetManagedWrapper(reinterpret_cast<ScriptingObjectPtr>(wrapper));
    return wrapper;
}

MonoObject* ObjectToScriptingWrapper(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (ScriptingObjectPtr existing = object->GetManagedWrapper())
        return reinterpret_cast<MonoObject*>(existing);
    // A script behaviour's managed object is its script instance, made by
    // the behaviour: one read on the loading thread makes it now.
    const int classID = object->GetClassID();
    if (classID == ClassID(MonoBehaviour))
    {
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object);
        if (behaviour->IsWaitingToBind() && IsMainThread() && behaviour->BindLoadedScript())
            return reinterpret_cast<MonoObject*>(behaviour->GetManagedWrapper());
        return nullptr;
    }
    MonoObject* wrapper = NewScriptingObjectForClassID(classID);
    if (wrapper == nullptr)
        return nullptr;
    return BindScriptingWrapper(wrapper, object);
}

MonoObject* ObjectToScriptingWrapperFromGetter(Object* object, int)
{
    return ObjectToScriptingWrapper(object);
}

MonoObject* InstanceIDToScriptingWrapper(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    return ObjectToScriptingWrapper(PPtr<Object>::FromInstanceID(instanceID).Dereference());
}

MonoObject* InstanceIDToScriptingWrapperThreadSafe(int instanceID, MonoClass*, int, MonoClassField*, void*, bool threadSafe)
{
    if (!threadSafe)
        return InstanceIDToScriptingWrapper(instanceID);
    if (instanceID == 0)
        return nullptr;
    // Finds a loaded object under the map lock, else reads it from its file.
    return ObjectToScriptingWrapper(Object::FindOrLoadObject(instanceID));
}

MonoObject* GetOrCreateTrackedScriptingObject(TrackedScriptingRecord* record, MonoClass* klass)
{
    if (record == nullptr)
        return nullptr;
    if (record->gcHandle != 0)
    {
        if (MonoObject* live = mono_gchandle_get_target(record->gcHandle))
            return live;
        FreeScriptingGCHandle(record->gcHandle);
        record->gcHandle = 0;
    }
    MonoObject* object = NewScriptingObject(klass);
    if (object == nullptr)
        return nullptr;
    record->gcHandle = NewScriptingGCHandle(object, true);
    ScriptingObjectFirstField(object) = record;
    return object;
}

Object* ScriptingWrapperToObject(MonoObject* wrapper, int classID)
{
    if (wrapper == nullptr)
        return nullptr;
    if (void* cached = GetScriptingWrapperCachedPtr(wrapper))
        return static_cast<Object*>(cached);
    Object* object = PPtr<Object>::FromInstanceID(GetScriptingWrapperInstanceID(wrapper)).Dereference();
    if (object == nullptr || !object->IsDerivedFromClassID(classID))
        return nullptr;
    return object;
}

void* ScriptingObjectToNativeHandle(MonoObject* object)
{
    if (object == nullptr || ScriptingObjectFirstField(object) == nullptr)
        RaiseNullReferenceException();
    return ScriptingObjectFirstField(object);
}

// ---------------------------------------------------------------- exceptions

void RaiseNullReferenceException(MonoObject*)
{
    RaiseFromName(mono_get_corlib(), "System", "NullReferenceException", "");
}

void RaiseNullReferenceExceptionFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseFormatted(mono_get_corlib(), "System", "NullReferenceException", format, args);
}

void RaiseIndexOutOfRangeException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseFormatted(mono_get_corlib(), "System", "IndexOutOfRangeException", format, args);
}

void RaiseSecurityException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseFormatted(mono_get_corlib(), "System.Security", "SecurityException", format, args);
}

void RaiseZorvaException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    MonoManager* manager = GetMonoManagerIfExists();
    MonoImage* engine = manager ? manager->GetEngineImage() : nullptr;
    // Without the engine assembly no script of it runs; the core library's base exception stands in.
    if (engine == nullptr)
        RaiseFormatted(mono_get_corlib(), "System", "Exception", format, args);
    RaiseFormatted(engine, "ZorvaEngine", "ZorvaException", format, args);
}

// ---------------------------------------------------------------- tags and components

int TagNameToIDChecked(MonoString* tagName)
{
    char name[kExceptionMessageBytes];
    {
        const std::string text = ScriptingStringToStdString(tagName);
        const int tag = StringToTag(text);
        if (tag != -1)
            return tag;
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
    return object != nullptr && object->GetClassID() == ClassID(GameObject) ? static_cast<GameObject*>(object) : nullptr;
}

void DisableBehavioursOfGameObject(int gameObjectID)
{
    std::vector<int> behaviours;
    if (GameObject* gameObject = FindGameObjectInMemory(gameObjectID))
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            if (Behaviour* behaviour = DynamicCastToBehaviour(gameObject->GetComponentPtrAtIndex(i)))
                behaviours.push_back(behaviour->GetInstanceID());
    for (int behaviourID : behaviours)
        if (Behaviour* behaviour = DynamicCastToBehaviour(Object::FindInstanceInMemory(behaviourID)))
            behaviour->SetEnabled(false);
}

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
    const int instanceID = object->GetInstanceID();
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
    if (classID != -1 && Object::IsClassDerivedFrom(classID, ClassID(Component)))
    {
        // A script behaviour found this way gives its instance; none is made for it here.
        return ObjectToScriptingWrapper(gameObject->QueryComponentByClassID(classID));
    }

    MonoScript* script = FindMonoScriptByClassName(typeName);
    MonoClass* klass = script ? script->GetClass() : nullptr;
    if (klass == nullptr)
        return nullptr;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        if (gameObject->GetComponentClassIDAtIndex(i) != ClassID(MonoBehaviour))
            continue;
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(gameObject->GetComponentPtrAtIndex(i));
        MonoObject* instance = behaviour ? behaviour->GetInstance() : nullptr;
        if (instance && ScriptingClassIsSubclassOf(mono_object_get_class(instance), klass))
            return instance;
    }
    return nullptr;
}

Behaviour* DynamicCastToBehaviour(Object* object)
{
    if (object && object->IsDerivedFromClassID(ClassID(Behaviour)))
        return static_cast<Behaviour*>(object);
    return nullptr;
}
