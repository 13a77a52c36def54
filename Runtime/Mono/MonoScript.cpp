/*
 * Turns the class names stored in a script asset into a runtime class, decides what kind of script
 * it is, and builds the tables through which behaviours find their callbacks. Loading leads to
 * Rebuild, which looks the class up and passes it, or null, to Init; Init classifies it, collects
 * its methods by name, and fills one table indexed first by fixed method and then by registered
 * message. A method with a wrong signature is reported and its slot stays null. The free functions
 * at the end search or extend the script set kept by the MonoManager, which also supplies the
 * engine classes used in the checks.
 */
#include "Runtime/Mono/MonoScript.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(MonoScript, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(MonoScript)

namespace
{
// The fixed method names, by table index.
const char* const kFixedMethodNames[] = {
    "Update", "LateUpdate", "FixedUpdate", "Awake", "Start", "Main", "OnRenderObject", "OnEnable", "OnDisable",
    "OnDisableINTERNAL", "Start", "Main", "OnRenderImage", "OnDrawGizmos", "OnGUI", "OnValidate",
    "OnSerializeNetworkView", "OnNetworkInstantiate", "OnDestroy",
};
// A name's position is its slot in the method table, so the order has to agree with
// MonoBehaviour's method indices. The assert notices a missing or extra name, not two swapped
// ones. Start and Main are listed twice because their plain and coroutine forms have separate
// slots.
static_assert(std::size(kFixedMethodNames) == MonoScript::kFixedMethodCount, "one name per fixed method");

// While this is null, Init skips the attribute scan, so a script initialised before the hook is
// set reports its methods only if Init runs again.
RPCNameHook gRPCNameHook = nullptr;

const CommonScriptingClasses& Common()
{
    return GetMonoManager().GetCommonClasses();
}

MonoClass* ParameterClass(MonoMethod* method, int index)
{
    // The runtime hands out parameters one by one through the iterator, so index 1 takes two
    // calls. An index past the last parameter ends with a null type and gives a null class.
    void* iterator = nullptr;
    MonoType* type = nullptr;
    MonoMethodSignature* signature = mono_method_signature(method);
    for (int i = 0; i <= index; ++i)
        type = mono_signature_get_params(signature, &iterator);
    return type ? mono_class_from_mono_type(type) : nullptr;
}

// Looks at the first parameter only. A method without parameters gives 0, which equals none of the
// type codes compared in FillMessageEntries.
int ParameterType(MonoMethod* method)
{
    void* iterator = nullptr;
    MonoType* type = mono_signature_get_params(mono_method_signature(method), &iterator);
    return type ? mono_type_get_type(type) : 0;
}

int ParameterCount(MonoMethod* method)
{
    return (int)mono_signature_get_param_count(mono_method_signature(method));
}

// A parameter accepts a class when it is System.Object or the class derives from it.
bool Accepts(MonoClass* parameter, MonoClass* klass)
{
    if (parameter == nullptr)
        return false;
    if (parameter == mono_get_object_class())
        return true;
    // The test runs from the engine's class up to the declared parameter, so a method may ask for
    // a base of what it is passed but not for something more derived. When klass is null because
    // the engine class is unknown, only a System.Object parameter passes.
    return klass != nullptr && ScriptingClassIsSubclassOf(klass, parameter);
}

bool ReturnsEnumerator(MonoMethod* method)
{
    MonoType* returnType = mono_signature_get_return_type(mono_method_signature(method));
    // This is an exact match: a method declared to return some class that implements the interface
    // does not count as a coroutine.
    return returnType && mono_class_from_mono_type(returnType) == Common().iEnumerator;
}

std::string ClassNameOr(MonoClass* klass, const char* fallback)
{
    return klass ? mono_class_get_name(klass) : fallback;
}

// Visits scripts until the visitor returns true. Erasing yields the next iterator, so the loop
// steps forward itself only when it kept the entry. A walk that stops early leaves later stale
// entries for another walk, and the visitor should leave the set alone because the loop holds an
// iterator into it.
template<class Visit>
void ForEachLoadedScript(MonoManager& manager, const Visit& visit)
{
    MonoManager::ScriptSet& scripts = manager.GetScripts();
    for (MonoManager::ScriptSet::iterator it = scripts.begin(); it != scripts.end();)
    {
        MonoScript* script = it->Dereference();
        if (script == nullptr)
        {
            it = scripts.erase(it);
            continue;
        }
        if (visit(*script))
            return;
        ++it;
    }
}

template<class Match>
MonoScript* FindScript(const Match& match)
{
    MonoManager* manager = GetMonoManagerIfExists();
    if (manager == nullptr)
        return nullptr;
    MonoScript* found = nullptr;
    ForEachLoadedScript(*manager, [&](MonoScript& script) {
        if (!match(script))
            return false;
        // Returning true ends the walk, so of several matches the first in set order wins.
        found = &script;
        return true;
    });
    return found;
}
}

void SetRPCNameHook(RPCNameHook hook)
{
    gRPCNameHook = hook;
}

// Nothing is resolved here. The names arrive later through Transfer or SetClassIdentity, and until
// Init runs the type stays kNotInitialized and the class null.
MonoScript::MonoScript(BaseAllocator* allocator, int mode)
    : TextAsset(allocator, mode)
    , m_ExecutionOrder(0)
    , m_PropertiesHash(0)
    , m_IsEditorScript(false)
    , m_Class(nullptr)
    , m_ScriptType(kNotInitialized)
{
}

MonoScript::~MonoScript()
{
    FreeMethodMap();
    std::vector<Object*> behaviours;
    // A script keeps no list of its users, so all loaded behaviours are examined and matched by
    // instance ID.
    Object::FindAllDerivedObjects(ClassID(MonoBehaviour), &behaviours, false);
    for (Object* object : behaviours)
    {
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object);
        if (behaviour->GetScript().GetInstanceID() != GetInstanceID())
            continue;
        // Pending delayed calls are cancelled before the instance goes, so that none is left to
        // run on a behaviour without one.
        if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
            calls->CancelAllCallDelayed(behaviour);
        behaviour->ReleaseInstance();
    }
}

void MonoScript::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // Scripts read on the loading thread resolved there already.
    if ((mode & 2) == 0)
        Rebuild();
}

void MonoScript::PostLoadOnLoadingThread()
{
    Rebuild();
}

void MonoScript::SetClassIdentity(const std::string& className, const std::string& nameSpace, const std::string& assemblyName,
                                  bool isEditorScript)
{
    // This only stores the names. A class resolved earlier stays in place until Rebuild runs, so
    // set the identity before PostLoad.
    m_ClassName = className;
    m_Namespace = nameSpace;
    m_AssemblyName = assemblyName;
    m_IsEditorScript = isEditorScript;
}

std::string MonoScript::GetFullClassName() const
{
    // Namespace "Game" with class "Door" gives "Game.Door"; an empty namespace gives "Door"
    // without a leading dot.
    return m_Namespace.empty() ? m_ClassName : m_Namespace + "." + m_ClassName;
}

MonoMethod* MonoScript::FindMethodInMap(const char* name) const
{
    ScriptMethodMap::const_iterator it = m_MethodMap.find(name);
    // Both fill steps read null as "the script does not implement this callback" and leave the
    // slot empty without an error.
    return it != m_MethodMap.end() ? it->second : nullptr;
}

void MonoScript::Rebuild()
{
    MonoManager* manager = GetMonoManagerIfExists();
    // Init is called even when the lookup fails or there is no manager: a null class empties both
    // method tables and records kScriptTypeClassNotFound.
    Init(manager ? manager->FindClassByAssemblyName(m_ClassName, m_Namespace, m_AssemblyName) : nullptr);
}

void MonoScript::ScriptError(const std::string& message) const
{
    MonoManager* manager = GetMonoManagerIfExists();
    LogMessageString(message, 0, ZORVA_SOURCE_FILE, __LINE__, kLogModeScriptError, GetInstanceID(),
                     manager ? manager->GetInstanceID() : 0);
}

void MonoScript::FreeMethodMap()
{
    // The keys are strdup copies owned by the map, hence free. They dangle until clear() has run,
    // so nothing may search the map in between.
    for (ScriptMethodMap::value_type& entry : m_MethodMap)
        free(const_cast<char*>(entry.first));
    m_MethodMap.clear();
}

void MonoScript::Init(MonoClass* klass)
{
    // Resetting first means that each early return below leaves a null class and empty tables next
    // to the type that tells why.
    m_Class = nullptr;
    m_Methods.clear();
    m_DirectEntries.clear();

    if (klass == nullptr)
    {
        m_ScriptType = kScriptTypeClassNotFound;
        return;
    }
    // In .NET metadata interfaces and static classes carry the abstract flag too, so they also
    // stop here.
    if (mono_class_get_flags(klass) & MONO_TYPE_ATTR_ABSTRACT)
    {
        m_ScriptType = kScriptTypeClassIsAbstract;
        return;
    }

    // Common() needs the manager. Rebuild can supply a class only when one exists; whoever calls
    // Init directly with a class must make sure of it.
    const CommonScriptingClasses& common = Common();
    if (ScriptingClassIsSubclassOf(klass, common.monoBehaviour))
        m_ScriptType = kScriptTypeMonoBehaviourDerived;
    else if (ScriptingClassIsSubclassOf(klass, common.scriptableObject))
        m_ScriptType = kScriptTypeScriptableObjectDerived;
    else
    {
        m_ScriptType = kScriptTypeNothingDerived;
        return;
    }
    // An editor script is usable only as a ScriptableObject; one derived from MonoBehaviour is
    // marked kScriptTypeNothingDerived and keeps a null class.
    if (m_IsEditorScript)
    {
        if (m_ScriptType != kScriptTypeScriptableObjectDerived)
        {
            m_ScriptType = kScriptTypeNothingDerived;
            return;
        }
        m_ScriptType = kScriptTypeEditorScriptableObjectDerived;
    }
    m_Class = klass;

    BuildMethodMap(klass);

    // The scan reads the finished map, so inherited methods are reported as well, and an
    // overridden name is reported once.
    if (gRPCNameHook != nullptr && common.rpc != nullptr)
    {
        for (const ScriptMethodMap::value_type& entry : m_MethodMap)
        {
            MonoCustomAttrInfo* attributes = mono_custom_attrs_from_method(entry.second);
            if (attributes == nullptr)
                continue;
            if (mono_custom_attrs_has_attr(attributes, common.rpc))
                gRPCNameHook(entry.first);
            // The attribute info belongs to the caller, so each one obtained is released here,
            // whether or not it matched.
            mono_custom_attrs_free(attributes);
        }
    }

    // The size follows the messages registered at this moment. With 19 fixed methods, message 3
    // sits in slot 22; a message registered later has no slot until Init runs again.
    const size_t count = kFixedMethodCount + GetMessageHandler().GetMessageCount();
    m_Methods.assign(count, nullptr);
    m_DirectEntries.assign(count, nullptr);
    FillFixedEntries();
    FillMessageEntries();
}

void MonoScript::BuildMethodMap(MonoClass* klass)
{
    FreeMethodMap();
    // The walk stops before MonoBehaviour so that the engine's own methods are not taken for
    // callbacks. A ScriptableObject class does not meet that stop and is walked up to the root.
    MonoClass* stop = Common().monoBehaviour;
    for (MonoClass* current = klass; current != nullptr && current != stop; current = mono_class_get_parent(current))
    {
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(current, &iterator))
        {
            if (mono_method_get_flags(method, nullptr) & MONO_METHOD_ATTR_STATIC)
                continue;
            const char* name = mono_method_get_name(method);
            // Derived classes are visited first, so the first method of a name hides those of its
            // bases. Overloads within one class are settled the same way, by the runtime's order,
            // and only the one kept is checked later.
            if (m_MethodMap.find(name) != m_MethodMap.end())
                continue;
            m_MethodMap.insert(std::make_pair(strdup(name), method));
        }
    }
}

void MonoScript::FillFixedEntries()
{
    const CommonScriptingClasses& common = Common();
    for (int index = 0; index < kFixedMethodCount; ++index)
    {
        const char* name = kFixedMethodNames[index];
        MonoMethod* method = FindMethodInMap(name);
        if (method == nullptr)
            continue;

        const int parameters = ParameterCount(method);
        std::string error;
        if (index == MonoBehaviour::kSerializeNetView)
        {
            // The second parameter is optional: a method taking only the bit stream passes, and so
            // does one that also takes the message info.
            if (parameters == 1)
            {
                if (!Accepts(ParameterClass(method, 0), common.bitStream))
                    error = "The function parameter has to be of type: " + ClassNameOr(common.bitStream, "BitStream") + "\n";
            }
            else if (parameters == 2)
            {
                if (!Accepts(ParameterClass(method, 0), common.bitStream) || !Accepts(ParameterClass(method, 1), common.networkMessageInfo))
                    error = "The function parameters have to of type: " + ClassNameOr(common.bitStream, "BitStream") + " and " +
                            ClassNameOr(common.networkMessageInfo, "NetworkMessageInfo") + "\n";
            }
            else
                error = "The function must have exactly 2 parameters.\n";
        }
        else if (index == MonoBehaviour::kNetworkInstantiate)
        {
            // The count is tested before the types, so ParameterClass is asked only for parameters
            // that exist.
            if (parameters != 1)
                error = "The function must have exactly 1 parameter.\n";
            else if (!Accepts(ParameterClass(method, 0), common.networkMessageInfo))
                error = "The function parameter has to be of type: " + ClassNameOr(common.networkMessageInfo, "NetworkMessageInfo") + "\n";
        }
        else if (index == MonoBehaviour::kRenderImageFilter)
        {
            if (parameters != 2)
                error = "The function must have exactly 2 parameters.\n";
            else if (!Accepts(ParameterClass(method, 0), common.renderTexture) || !Accepts(ParameterClass(method, 1), common.renderTexture))
                error = "The function parameters have to of type: " + ClassNameOr(common.renderTexture, "RenderTexture") + " and " +
                        ClassNameOr(common.renderTexture, "RenderTexture") + "\n";
        }
        else
        {
            if (parameters != 0)
            {
                ScriptError(std::string("Script error: ") + name + "() can not take parameters.");
                continue;
            }
            // A Start or Main that returns the enumerator is left out of the plain slot silently
            // and accepted in the coroutine slot, while one that does not passes the checks for
            // both. In the other parameterless callbacks an enumerator is an error.
            if (ReturnsEnumerator(method))
            {
                if (index == MonoBehaviour::kStart || index == MonoBehaviour::kMain)
                    continue;
                if (index != MonoBehaviour::kCoroutineStart && index != MonoBehaviour::kCoroutineMain)
                {
                    ScriptError(std::string("Script error: ") + name + "() can not be a coroutine.");
                    continue;
                }
            }
        }

        if (!error.empty())
        {
            ScriptError(FormatString("Script error: %s.\n", name) + error + "The function will be ignored.");
            continue;
        }
        m_Methods[index] = method;
        // Both tables are written at the same index, so they stay in step even where
        // GetDirectEntry has nothing to give.
        m_DirectEntries[index] = GetDirectEntry(method);
    }
}

void MonoScript::FillMessageEntries()
{
    const CommonScriptingClasses& common = Common();
    const MessageHandler& messages = GetMessageHandler();
    MonoManager& manager = GetMonoManager();
    for (int i = 0; i < messages.GetMessageCount(); ++i)
    {
        const MessageIdentifier& message = messages.GetMessage(i);
        // Skipped messages still own a null slot, which keeps message i at kFixedMethodCount + i.
        if (!message.HasOption(MessageIdentifier::kSendToScripts))
            continue;
        MonoMethod* method = FindMethodInMap(message.messageName);
        if (method == nullptr)
            continue;

        const int parameters = ParameterCount(method);
        const int type = message.parameterType;
        std::string error;
        // A method without parameters suits any message, even one that carries a value, so only
        // methods with parameters are checked.
        if (parameters >= 2)
            error = "The message must have 0 or 1 parameters.\n";
        else if (parameters == 1 && type == MessageIdentifier::kNoParameter)
            error = "The message may not have any parameters.\n";
        else if (parameters == 1)
        {
            MonoClass* parameterClass = ParameterClass(method, 0);
            const int parameterCode = ParameterType(method);
            bool accepted = parameterClass == mono_get_object_class();
            if (!accepted && message.scriptParameterName != nullptr)
                accepted = parameterClass == manager.FindEngineClass(message.scriptParameterName, true);
            if (!accepted && type == MessageIdentifier::kCollisionParameter)
                accepted = common.collision != nullptr && parameterClass == common.collision;
            // In this range the parameter type is an engine class ID. The declared parameter may
            // be that class or a base of it, so one declared as a base class receives messages
            // that send a derived object.
            if (!accepted && type > 0 && type < MessageIdentifier::kIntParameter)
            {
                const int parameterClassID = GetClassIDForScriptingClass(parameterClass);
                accepted = parameterClassID != -1 && Object::IsClassDerivedFrom(type, parameterClassID);
            }
            if (!accepted && type == MessageIdentifier::kControllerColliderHitParameter)
                accepted = true;
            // Plain values must match exactly: a float message does not accept a method that takes
            // a double.
            if (!accepted)
                accepted = (type == MessageIdentifier::kBoolParameter && parameterCode == MONO_TYPE_BOOLEAN) ||
                           (type == MessageIdentifier::kIntParameter && parameterCode == MONO_TYPE_I4) ||
                           (type == MessageIdentifier::kFloatParameter && parameterCode == MONO_TYPE_R4);
            if (!accepted)
            {
                std::string expected;
                if (type == MessageIdentifier::kCollisionParameter)
                    expected = "Collision";
                else if (type > 0 && type < MessageIdentifier::kIntParameter)
                    expected = Object::ClassNameOfID(type);
                error = "This message parameter has to be of type: " + expected + "\n";
            }
        }

        if (!error.empty())
        {
            ScriptError(std::string("Script error: ") + message.messageName + "\n" + error + "The message will be ignored.");
            continue;
        }
        m_Methods[kFixedMethodCount + i] = method;
        m_DirectEntries[kFixedMethodCount + i] = GetDirectEntry(method);
    }
}

// ---------------------------------------------------------------- lookups and creation

MonoScript* CreateMonoScriptForClass(MonoClass* klass)
{
    MonoScript* script = Object::Produce<MonoScript>();
    script->Reset();
    std::string assemblyName;
    if (MonoAssembly* assembly = mono_image_get_assembly(mono_class_get_image(klass)))
    {
        // The runtime allocates the display name, so it is copied and then released with
        // mono_free.
        char* displayName = mono_stringify_assembly_name(mono_assembly_get_name(assembly));
        assemblyName = displayName ? displayName : "";
        mono_free(displayName);
    }
    script->SetClassIdentity(mono_class_get_name(klass), mono_class_get_namespace(klass), assemblyName, false);
    script->SetName(mono_class_get_name(klass));
    AddMonoScript(script);
    // Mode 4 has bit 2 clear, so PostLoad calls Rebuild, which finds the class again by the names
    // just set; klass itself is not passed on.
    script->PostLoad(4);
    return script;
}

MonoScript* FindMonoScriptByClassName(const std::string& name)
{
    // Namespace and assembly are ignored, so classes sharing a short name cannot be told apart
    // here; FindMonoScriptByFullName separates them.
    return FindScript([&](MonoScript& script) { return script.GetScriptClassName() == name; });
}

MonoScript* FindMonoScriptByClass(MonoClass* klass)
{
    // Scripts whose class did not resolve hold null, so pass a real class.
    return FindScript([&](MonoScript& script) { return script.GetClass() == klass; });
}

MonoScript* FindMonoScriptByFullName(const std::string& className, const std::string& nameSpace, const std::string& assemblyName)
{
    return FindScript([&](MonoScript& script) {
        return script.GetScriptClassName() == className && script.GetNameSpace() == nameSpace && script.GetAssemblyName() == assemblyName;
    });
}

void AddMonoScript(MonoScript* script)
{
    // Unlike the lookups, this relies on the manager being there. The set holds a reference, not
    // ownership: the entry of a script that is gone is dropped by a later walk.
    GetMonoManager().GetScripts().insert(PPtr<MonoScript>(script));
}
