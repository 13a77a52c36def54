/*
 * Binds a native behaviour to an instance of its script class and turns engine events into calls
 * on that instance. Binding borrows the script's method tables, so an event becomes a lookup by
 * index and an invoke; an object returned from Start or a message method becomes a coroutine.
 * Serialized fields go straight into the bound instance or, when read on the loading thread, into
 * a buffer that PostLoad replays after binding. Awake is scheduled ahead of Start, and the update,
 * GUI and image passes make sure Start has run. Script code can destroy or unbind the behaviour,
 * so calls report whether it is still usable.
 */
#include "Runtime/Mono/MonoBehaviour.h"

#include <cstring>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviourSerialization.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(MonoBehaviour, &MonoBehaviour::InitializeClass, nullptr)

bool ScriptMethodNameLess::operator()(const char* a, const char* b) const
{
    // Orders names by their characters rather than their addresses, so copies of one name in
    // different buffers count as equal.
    return strcmp(a, b) < 0;
}

// Messages about this behaviour name it as their object.
#define LogForBehaviour(message, mode) LogMessageString((message), 0, ZORVA_SOURCE_FILE, __LINE__, (mode), GetInstanceID(), 0)

namespace
{
// Both hook sets start zeroed and may be installed partly, so each entry is tested for null before
// it is called.
MonoBehaviourListHooks gListHooks = {};
MonoBehaviourGUIHooks gGUIHooks = {};

// The instance ID of the GUI passes run without a behaviour.
const int kNoBehaviourInstanceID = -16789;

void LeaveRenderObjectList(MonoBehaviour& behaviour)
{
    if (gListHooks.removeRenderObject != nullptr)
        gListHooks.removeRenderObject(behaviour);
}

void LeaveImageFilterList(MonoBehaviour& behaviour)
{
    if (gListHooks.removeImageFilter != nullptr)
        gListHooks.removeImageFilter(behaviour);
}
// Delayed-call modes and delays of the first Awake and Start: the pass
// before the fixed steps and the frame-update passes, ahead of everything
// scheduled at the same time.
const int kFirstCallMode = DelayedCallManager::kRunFixedFrameRate | DelayedCallManager::kRunDynamicFrameRate |
                           DelayedCallManager::kRunStartupFrame;
// Of two first calls queued at the same moment, the more negative delay comes first: -1000 puts
// Awake ahead of Start at -10.
const float kAwakeDelay = -1000.0f;
const float kStartDelay = -10.0f;

void DelayedAwake(Object* object, void*)
{
    // The result can be dropped because nothing here touches the behaviour afterwards, even if
    // Awake destroyed it.
    static_cast<MonoBehaviour*>(object)->CallAwakeIfNeeded();
}

// Scheduling and cancelling both name this function, which is how RemoveFromManager finds a
// pending Start again.
void DelayedStart(Object* object, void*)
{
    static_cast<MonoBehaviour*>(object)->CallStartIfNeeded();
}

void HandleScriptMessage(Object* receiver, int messageIndex, MessageData& data)
{
    static_cast<MonoBehaviour*>(receiver)->HandleMessage(messageIndex, data);
}

bool CanHandleScriptMessage(Object* receiver, int messageIndex, MessageData&)
{
    return static_cast<MonoBehaviour*>(receiver)->WillHandleMessage(messageIndex);
}

bool IsScriptableObjectType(int scriptType)
{
    return scriptType == MonoScript::kScriptTypeScriptableObjectDerived ||
           scriptType == MonoScript::kScriptTypeEditorScriptableObjectDerived;
}

// Counts the declared parameters; the instance a method is called on is not among them.
int ParameterCount(MonoMethod* method)
{
    return (int)mono_signature_get_param_count(mono_method_signature(method));
}

// Converts the native collision of a physics message; installed by the physics bindings.
CollisionToScriptingConverter gCollisionConverter = nullptr;
}

void SetCollisionToScriptingConverter(CollisionToScriptingConverter converter)
{
    gCollisionConverter = converter;
}

Object* NewMonoBehaviour(BaseAllocator* allocator)
{
    return ProduceClassInstance<MonoBehaviour>(allocator, kCreateObjectDefault);
}

void MonoBehaviour::InitializeClass()
{
    // One pair of handlers serves every message. Which messages a behaviour takes depends on its
    // script, so that is asked per object through WillHandleMessage.
    RegisterAllMessagesHandler(ClassID(MonoBehaviour), &HandleScriptMessage, &CanHandleScriptMessage);
}

// Starts unbound: with null tables GetMethod and FindMethod answer null until Bind succeeds. Each
// list node carries this pointer so that a walk over a list leads back to the behaviour.
MonoBehaviour::MonoBehaviour(BaseAllocator* allocator, int mode)
    : Behaviour(allocator, mode)
    , m_ScriptClass(nullptr)
    , m_Methods(nullptr)
    , m_DirectEntries(nullptr)
    , m_MethodMap(nullptr)
    , m_UpdateNode(this)
    , m_FixedUpdateNode(this)
    , m_LateUpdateNode(this)
    , m_GUINode(this)
    , m_ScriptType(MonoScript::kNotInitialized)
    , m_DidAwake(false)
    , m_DidStart(false)
    , m_IsDestroying(false)
    , m_UseGUILayout(true)
    , m_WaitingToBind(false)
    , m_HasScriptFieldsToBind(false)
    , m_GUIState(nullptr)
{
}

MonoBehaviour::~MonoBehaviour()
{
    {
        // Held while the instance is cut loose and the coroutines stop, so a thread that looks
        // objects up under the same lock does not meet the behaviour halfway through.
        Object::AutoLockInstanceIDMap lock;
        // Has to come before the GUI state is deleted below: it frees the GC handle kept there and
        // clears the managed list's pointer to the native list.
        ReleaseInstance();
        StopAllCoroutines();
    }
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
    if (m_GUIState != nullptr)
    {
        if (gGUIHooks.deleteIDList != nullptr)
            gGUIHooks.deleteIDList(m_GUIState->nativeList);
        delete m_GUIState;
        m_GUIState = nullptr;
    }
    m_GUINode.RemoveFromList();
    LeaveRenderObjectList(*this);
    LeaveImageFilterList(*this);
    // Coroutine records are reference counted and may outlive the behaviour, so none may stay
    // linked to a list that is about to vanish.
    m_ActiveCoroutines.Clear();
}

MonoBehaviourListHooks SetMonoBehaviourListHooks(const MonoBehaviourListHooks& hooks)
{
    // The set is replaced as a whole: an entry left null in the new one switches that call off.
    // The caller gets the old set back and can restore it later.
    const MonoBehaviourListHooks previous = gListHooks;
    gListHooks = hooks;
    return previous;
}

MonoBehaviourGUIHooks SetMonoBehaviourGUIHooks(const MonoBehaviourGUIHooks& hooks)
{
    const MonoBehaviourGUIHooks previous = gGUIHooks;
    gGUIHooks = hooks;
    return previous;
}

// ---------------------------------------------------------------- script and instance

MonoObject* MonoBehaviour::GetInstance() const
{
    return reinterpret_cast<MonoObject*>(GetManagedWrapper());
}

bool MonoBehaviour::IsInstanceBound() const
{
    // Bound means linked in both directions: this side holds the wrapper and the wrapper holds a
    // native pointer. A wrapper whose pointer was cleared still exists as a managed object but
    // counts as unbound.
    MonoObject* instance = GetInstance();
    return instance != nullptr && GetScriptingWrapperCachedPtr(instance) != nullptr;
}

void MonoBehaviour::SetScript(const PPtr<MonoScript>& script, MonoObject* instance)
{
    // An unchanged script ends here, so an instance passed along with it is not bound.
    // SetScriptFromRead handles the case where the same script needs a new instance.
    if (script == m_Script)
    {
        if (script.IsNull() && IsWorldPlaying())
            LogForBehaviour("The referenced script on this Behaviour is missing!", kLogModeWarning);
        return;
    }
    m_Script = script;
    Rebind(instance);
}

void MonoBehaviour::Rebind(MonoObject* instance)
{
    // List membership was chosen from the old script's methods, so the behaviour leaves its
    // managers before the binding changes and joins again with the new tables. Leaving first also
    // lets OnDisable run on the old instance while that is still bound.
    const bool wasAdded = IsAddedToManager();
    if (wasAdded)
        RemoveFromManager();
    Bind(instance);
    if (wasAdded)
        AddToManager();
}

void MonoBehaviour::Bind(MonoObject* instance)
{
    // Comes first so that each early return below leaves the behaviour without an instance and
    // with null tables.
    ReleaseInstance();

    MonoScript* script = m_Script.Dereference();
    MonoClass* klass = script ? script->GetClass() : nullptr;
    const int scriptType = script ? script->GetScriptType() : MonoScript::kNotInitialized;

    // While playing, an unusable script is reported and binding ends here. Outside play the same
    // cases pass silently to the checks below, which also return without making an instance.
    if (IsWorldPlaying())
    {
        std::string warning;
        if (script == nullptr)
            warning = "The referenced script on this Behaviour is missing!";
        else if (scriptType == MonoScript::kScriptTypeClassNotFound)
            warning = FormatString("The class defined in script file named '%s' does not match the file name!", script->GetName());
        else if (scriptType == MonoScript::kScriptTypeNothingDerived)
            warning = "The class defined in the script is not derived from MonoBehaviour or ScriptableObject!";
        else if (scriptType == MonoScript::kScriptTypeClassIsAbstract)
            warning = FormatString("The class in script file named '%s' is abstract. Change script to be not abstract!",
                                   script->GetScriptClassName().c_str());
        else if (scriptType == MonoScript::kNotInitialized)
            warning = FormatString("The class in script file named '%s' is not yet initialized!", script->GetScriptClassName().c_str());
        if (!warning.empty())
        {
            LogForBehaviour(warning, kLogModeWarning);
            return;
        }
    }
    if (script == nullptr)
        return;

    // Kept even when one of the next two checks ends the binding without an instance.
    m_ScriptType = scriptType;
    if (scriptType != MonoScript::kScriptTypeMonoBehaviourDerived && !IsScriptableObjectType(scriptType))
        return;
    if (klass == nullptr)
        return;

    m_ScriptClass = klass;
    if (instance != nullptr)
    {
        // An instance that already exists is adopted as it is; no constructor is run on it here.
        BindScriptingWrapper(instance, this);
    }
    else
    {
        // The new object is linked to this behaviour before its constructor runs, so constructor
        // code can already reach the native side. An exception from the constructor is logged and
        // the instance stays bound.
        instance = mono_object_new(mono_domain_get(), klass);
        BindScriptingWrapper(instance, this);
        MonoObject* exception = nullptr;
        RunDefaultConstructor(instance, &exception);
        if (exception != nullptr)
            LogScriptingException(exception, GetInstanceID(), "");
    }

    // These point into tables owned by the script asset instead of copying them, so they must not
    // be used after the script drops or rebuilds them. They are set after the constructor, so
    // while it runs GetMethod still finds nothing.
    m_Methods = &script->GetMethods();
    m_DirectEntries = &script->GetDirectEntries();
    m_MethodMap = &script->GetMethodMap();
}

void MonoBehaviour::ReleaseInstance()
{
    // The instance keeps its instance ID: scripts hash and compare objects
    // by it after they are gone.
    if (MonoObject* instance = GetInstance())
    {
        // Both directions of the link end together: first the wrapper's native pointer, then the
        // wrapper held on this side.
        SetScriptingWrapperFields(instance, GetScriptingWrapperInstanceID(instance), nullptr);
        SetManagedWrapper(nullptr);
    }
    // A script that kept the managed list finds it refused from now on.
    if (m_GUIState != nullptr && m_GUIState->idListHandle != 0)
    {
        if (MonoObject* list = mono_gchandle_get_target(m_GUIState->idListHandle))
            ScriptingObjectFirstField(list) = nullptr;
        // Zero marks the handle as unused. The native list stays, so GetGUIIDList can later wrap
        // it in a new managed object.
        mono_gchandle_free(m_GUIState->idListHandle);
        m_GUIState->idListHandle = 0;
    }
    m_ScriptClass = nullptr;
    m_Methods = nullptr;
    m_DirectEntries = nullptr;
    m_MethodMap = nullptr;
    m_ScriptType = MonoScript::kNotInitialized;
}

// ---------------------------------------------------------------- serialization

namespace
{
// The class a behaviour of the script gets an instance of; null when it gets none.
MonoClass* BindableScriptClass(const Object* object)
{
    // The type is tested before the cast because an instance ID taken from serialized data may
    // name an object of another kind.
    if (object == nullptr || !object->IsDerivedFrom<MonoScript>())
        return nullptr;
    const MonoScript& script = *static_cast<const MonoScript*>(object);
    const int type = script.GetScriptType();
    if (type != MonoScript::kScriptTypeMonoBehaviourDerived && !IsScriptableObjectType(type))
        return nullptr;
    return script.GetClass();
}

// From any thread: a loaded script is looked at under the instance-ID map
// lock, a missing one is read through the persistent manager (on the
// loading thread it then waits for integration like every object read there).
MonoClass* FindBindableScriptClass(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    {
        // The inner scope releases the lock before FindOrLoadObject, so this function does not
        // hold the map during a load.
        Object::AutoLockInstanceIDMap lock;
        if (Object* loaded = Object::FindInstanceInMemory(instanceID))
            return BindableScriptClass(loaded);
    }
    return BindableScriptClass(Object::FindOrLoadObject(instanceID));
}
}

void MonoBehaviour::TransferTypeTree(TypeTreeBuilder& transfer)
{
    // A script still waiting from a threaded read is bound first; otherwise the tree would
    // describe the behaviour without its script fields.
    BindWaitingScriptOnMainThread();
    transfer.BeginNode("Base", GetClassStringStatic(), this, 0);
    PPtr<MonoScript> script = m_Script;
    TransferBase(transfer, script);
    TransferScriptFieldsForTypeTree(transfer);
    transfer.EndNode();
}

void MonoBehaviour::TransferWrite(BinaryStreamWriter& transfer)
{
    BindWaitingScriptOnMainThread();
    PPtr<MonoScript> script = m_Script;
    // The base data goes first and the script fields after it, the order in which TransferRead
    // takes them out again.
    TransferBase(transfer, script);
    TransferScriptFieldsForWrite(transfer);
}

void MonoBehaviour::TransferRead(BinaryStreamReader& transfer)
{
    // Read into a local so that m_Script still holds the old value when SetScriptFromRead compares
    // the two and decides whether to rebuild the instance.
    PPtr<MonoScript> script;
    TransferBase(transfer, script);
    // The loading thread neither binds nor makes managed objects for the
    // behaviour: its script may still be on its way through the loader, and
    // binding is the main thread's.
    if ((transfer.GetOptions() & kThreadedSerialization) != 0)
    {
        KeepScriptForMainThread(script, transfer);
        return;
    }
    // This read replaces one parked earlier by the loading thread. Left in place, the older data
    // would later be bound over the newer.
    ForgetScriptWaitingToBind();
    // A changed script rebuilds the instance; the fields are read into the
    // instance there is after that.
    SetScriptFromRead(script);
    TransferScriptFieldsForRead(transfer);
}

void MonoBehaviour::TransferRemap(ReferenceRemapTransfer& transfer)
{
    BindWaitingScriptOnMainThread();
    // The remapper works on a copy. A changed reference reaches m_Script through
    // SetScriptFromRead, which rebuilds the instance, instead of being swapped underneath a live
    // one.
    PPtr<MonoScript> script = m_Script;
    TransferBase(transfer, script);
    if (transfer.IsWritingBack())
        SetScriptFromRead(script);
    TransferScriptFieldsForRemap(transfer);
}

// Without an instance the script part is simply left out. The write, read and remap variants below
// follow the same rule, so the tree and the written data agree about it.
void MonoBehaviour::TransferScriptFieldsForTypeTree(TypeTreeBuilder& transfer)
{
    if (MonoObject* instance = GetInstance())
    {
        ScriptTransferInfo info = MakeScriptTransferInfo(instance, m_ScriptClass, GetMonoManager().GetCommonClasses(), 0);
        TransferScriptInstanceForTypeTree(info, transfer);
    }
}

void MonoBehaviour::TransferScriptFieldsForWrite(BinaryStreamWriter& transfer)
{
    if (MonoObject* instance = GetInstance())
    {
        ScriptTransferInfo info = MakeScriptTransferInfo(instance, m_ScriptClass, GetMonoManager().GetCommonClasses(), 0);
        TransferScriptInstanceForWrite(info, transfer);
    }
}

void MonoBehaviour::TransferScriptFieldsForRead(BinaryStreamReader& transfer)
{
    if (MonoObject* instance = GetInstance())
    {
        ScriptTransferInfo info = MakeScriptTransferInfo(instance, m_ScriptClass, GetMonoManager().GetCommonClasses(), 0);
        TransferScriptInstanceForRead(info, transfer);
    }
}

void MonoBehaviour::TransferScriptFieldsForRemap(ReferenceRemapTransfer& transfer)
{
    if (MonoObject* instance = GetInstance())
    {
        ScriptTransferInfo info = MakeScriptTransferInfo(instance, m_ScriptClass, GetMonoManager().GetCommonClasses(), 0);
        TransferScriptInstanceForRemap(info, transfer);
    }
}

// SetScript returns early for an unchanged reference, so a missing instance needs Rebind directly.
// A null script takes the other branch, where SetScript can warn about it.
void MonoBehaviour::SetScriptFromRead(const PPtr<MonoScript>& script)
{
    // Read again after unloading took its instance: the same script binds anew.
    if (script == m_Script && !script.IsNull() && GetInstance() == nullptr)
        Rebind(nullptr);
    else
        SetScript(script);
}

// The loading thread's half of a read: it parks the script reference and a flat copy of the script
// fields, and BindLoadedScript does the rest on the main thread.
void MonoBehaviour::KeepScriptForMainThread(const PPtr<MonoScript>& script, BinaryStreamReader& transfer)
{
    ForgetScriptWaitingToBind();
    // Raised before the class is looked up. If no class is found, the main thread still sets the
    // script and only the field values are missing.
    m_WaitingToBind = true;
    m_ScriptToBind = script;
    MonoClass* klass = FindBindableScriptClass(script.GetInstanceID());
    if (klass == nullptr)
        return;
    // The fields are copied along the class's type tree; their references,
    // which only mean something while this file is being read, become
    // instance IDs on the way.
    MemoryCacher cache(m_ScriptFieldsToBind);
    BinaryStreamWriter writer(0);
    writer.Init(cache);
    GetScriptClassFieldCopier(klass, 0).Copy(transfer, writer);
    writer.CompleteWriting();
    // Raised last, so that fields are replayed only from a buffer whose writing was completed.
    m_HasScriptFieldsToBind = true;
}

void MonoBehaviour::ForgetScriptWaitingToBind()
{
    m_WaitingToBind = false;
    m_HasScriptFieldsToBind = false;
    m_ScriptToBind = PPtr<MonoScript>();
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity for as
    // long as the behaviour lives.
    std::vector<std::uint8_t>().swap(m_ScriptFieldsToBind);
}

// Returns true when a waiting script was taken, whether or not an instance came of it; the fields
// are dropped if none did.
bool MonoBehaviour::BindLoadedScript()
{
    if (!m_WaitingToBind)
        return false;
    // Everything waiting is moved into locals and the state cleared before binding, since binding
    // runs script code. Should that lead back here, the second call finds nothing waiting and the
    // fields are not read twice.
    const PPtr<MonoScript> script = m_ScriptToBind;
    const bool hasFields = m_HasScriptFieldsToBind;
    std::vector<std::uint8_t> fields;
    fields.swap(m_ScriptFieldsToBind);
    ForgetScriptWaitingToBind();

    SetScriptFromRead(script);
    if (!hasFields || GetInstance() == nullptr)
        return true;
    MemoryCacher cache(fields);
    BinaryStreamReader reader(0);
    reader.Init(cache, 0, fields.size());
    TransferScriptFieldsForRead(reader);
    reader.End();
    return true;
}

// Does nothing off the main thread; the transfer then handles the behaviour as it stands, without
// the parked fields.
void MonoBehaviour::BindWaitingScriptOnMainThread()
{
    if (m_WaitingToBind && IsMainThread())
        BindLoadedScript();
}

std::string MonoBehaviour::GetScriptClassName() const
{
    MonoScript* script = m_Script.Dereference();
    return script ? script->GetScriptClassName() : std::string();
}

std::string MonoBehaviour::GetScriptFullClassName() const
{
    MonoScript* script = m_Script.Dereference();
    return script ? script->GetFullClassName() : std::string();
}

// A behaviour on a game object has no name of its own: it shows the object's, and SetName renames
// the object. m_Name serves when there is none, as with scriptable objects. The returned pointer
// belongs to whoever holds the name, so copy it before a rename.
const char* MonoBehaviour::GetName() const
{
    GameObject* go = GetGameObjectPtr();
    return go ? go->GetName() : m_Name.c_str();
}

void MonoBehaviour::SetName(const char* name)
{
    if (GameObject* go = GetGameObjectPtr())
        go->SetName(name);
    else
        m_Name = name ? name : "";
}

void MonoBehaviour::ResetToContentDefaults()
{
    Super::ResetToContentDefaults();
    // Reset is meant for editing and is not called while the world is playing.
    if (!IsWorldPlaying())
        CallMethodByNameWithoutArguments("Reset");
}

int MonoBehaviour::GetSupportedMessages()
{
    if (GetInstance() == nullptr || m_MethodMap == nullptr)
        return 0;
    // Enter and exit share bit 1, stay has bit 0 and will-render has bit 4. A script with
    // OnCollisionStay and OnCollisionExit gives 1 | 2 = 3; adding OnWillRenderObject makes it 19.
    int mask = 0;
    if (FindMethod("OnCollisionEnter") || FindMethod("OnCollisionExit"))
        mask |= 1 << 1;
    if (FindMethod("OnCollisionStay"))
        mask |= 1 << 0;
    if (FindMethod("OnWillRenderObject"))
        mask |= 1 << 4;
    return mask;
}

// ---------------------------------------------------------------- life cycle

void MonoBehaviour::PostLoad(int mode)
{
    // Read on the loading thread: bound here, before anything asks for its methods.
    BindLoadedScript();
    // The messages an object can take depend on its scripts' methods, which are known here only
    // since the binding above, so the mask is rebuilt now.
    if (GameObject* go = GetGameObjectPtr())
        go->UpdateMessageMask();
    // Joining the update lists may run Awake and OnEnable.
    const ObjectSurvivalCheck alive(*this);
    Super::PostLoad(mode);
    // The survival check has to be asked first: IsInstanceBound reads members, which are gone if
    // script code destroyed the behaviour.
    if (!alive() || !IsInstanceBound())
        return;

    if (!m_DidAwake && IsActive())
    {
        // Either bit asks for Awake at once. Mode 5, for example, gives 5 & 12 = 4 and runs it
        // here, while mode 1 gives 0 and leaves it to the delayed call.
        if (mode & (4 | 8))
        {
            if (!CallAwakeIfNeeded())
                return;
        }
        else
        {
            // Awake may already have run by the time this fires, for instance from AddToManager;
            // m_DidAwake then turns the late call into nothing.
            ScheduleDelayedCall(&DelayedAwake, this, kAwakeDelay, nullptr, 0.0f, nullptr, kFirstCallMode);
        }
    }

    // Scriptable objects have no active state to wait for, so both methods are invoked directly,
    // OnEnable before Awake. The flag is set first so that neither call can bring the pair about
    // again.
    if (!m_DidAwake && IsScriptableObjectType(m_ScriptType))
    {
        m_DidAwake = true;
        if (!CallMethodIgnoringActive(GetMethod(kOnEnable)) || !CallMethodIgnoringActive(GetMethod(kAwake)))
            return;
    }

    // Skipped when bit 0 of the mode is set. A script derived from MonoBehaviour also needs its
    // game object here, a scriptable object does not. The binding is asked for again because the
    // calls above ran script code.
    if ((mode & 1) == 0 && IsInstanceBound() && GetMethod(kValidateProperties) &&
        (m_ScriptType != MonoScript::kScriptTypeMonoBehaviourDerived || GetGameObjectPtr() != nullptr))
        CallMethodIgnoringActive(GetMethod(kValidateProperties));
}

bool MonoBehaviour::CallAwakeIfNeeded()
{
    // An inactive behaviour leaves with m_DidAwake still false, so Awake stays owed and a later
    // call can run it.
    if (m_DidAwake || GetInstance() == nullptr || !IsActive())
        return IsInstanceBound();
    m_DidAwake = true;
    return CallMethod(kAwake);
}

bool MonoBehaviour::CallStartIfNeeded()
{
    if (m_DidStart)
        return IsInstanceBound();
    // Set before any script code runs, so an update reached from inside Start, or an exception
    // thrown by it, does not run Start a second time.
    m_DidStart = true;
    const ObjectSurvivalCheck alive(*this);
    // Main goes before Start. Both use the call that can turn a returned enumerator into a
    // coroutine, and Start is skipped if Main destroyed or unbound the behaviour.
    if (MonoMethod* main = GetMethod(kCoroutineMain))
    {
        CallMethodWithOptionalArgument(main, GetDirectEntry(kCoroutineMain), nullptr);
        if (!alive())
            return false;
    }
    if (!IsInstanceBound())
        return false;
    if (MonoMethod* start = GetMethod(kCoroutineStart))
    {
        CallMethodWithOptionalArgument(start, GetDirectEntry(kCoroutineStart), nullptr);
        return alive() && IsInstanceBound();
    }
    return true;
}

void MonoBehaviour::AddToManager()
{
    if (GetInstance() == nullptr)
        return;
    MonoScript* script = m_Script.Dereference();
    const int executionOrder = script ? script->GetExecutionOrder() : 0;

    // Queued so that a script without an update method gets its Start too. If an update comes
    // first it runs Start itself, and the queued call finds m_DidStart set.
    if ((IsInstanceBound() && GetMethod(kCoroutineStart)) || GetMethod(kCoroutineMain))
        ScheduleDelayedCall(&DelayedStart, this, kStartDelay, nullptr, 0.0f, nullptr, kFirstCallMode);

    if (!IsInstanceBound())
        return;
    // Only lists whose method the script has are joined, so a missing Update costs nothing per
    // frame. The execution order decides the place within the list.
    if (GetMethod(kUpdate))
        GetBehaviourManager()->AddBehaviour(m_UpdateNode, executionOrder);
    if (GetMethod(kFixedUpdate))
        GetFixedBehaviourManager()->AddBehaviour(m_FixedUpdateNode, executionOrder);
    if (GetMethod(kLateUpdate))
        GetLateBehaviourManager()->AddBehaviour(m_LateUpdateNode, executionOrder);

    if (GetMethod(kRenderObject) && gListHooks.addRenderObject != nullptr)
        gListHooks.addRenderObject(*this);
    if (GetMethod(kGUI) && gListHooks.addGUIScript != nullptr)
        gListHooks.addGUIScript(m_GUINode);

    if (GetMethod(kOnEnable))
    {
        // An owed Awake has to run before OnEnable. The enabled flag is asked again afterwards
        // because Awake may have disabled the behaviour, and then OnEnable must not follow.
        if (!CallAwakeIfNeeded() || !GetEnabled())
            return;
        CallMethod(kOnEnable);
    }
    // A behaviour that OnEnable took out of its managers again (disabled,
    // deactivated or unbound) has left the image effects already.
    if (GetMethod(kRenderImageFilter) && gListHooks.addImageFilter != nullptr && IsInstanceBound() && GetEnabled() &&
        IsActive())
        gListHooks.addImageFilter(*this);
}

void MonoBehaviour::RemoveFromManager()
{
    // The lists are left before OnDisable runs, so script code called below already finds the
    // behaviour out of its update passes.
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
    m_GUINode.RemoveFromList();
    LeaveRenderObjectList(*this);
    LeaveImageFilterList(*this);

    // OnDisable is owed only to a behaviour whose Awake ran. A false answer means it destroyed or
    // unbound the behaviour, so nothing more may be done with it.
    if (IsInstanceBound() && m_DidAwake && !CallOnDisable())
        return;

    // Withdraws a Start that has not run yet. m_DidStart is still false in that case, so
    // AddToManager queues it again when the behaviour is next added.
    if (IsInstanceBound() && (GetMethod(kCoroutineStart) || GetMethod(kCoroutineMain)))
        GetDelayedCallManager().CancelCallDelayed(this, &DelayedStart, nullptr, nullptr);
}

void MonoBehaviour::WillDestroyComponent()
{
    // OnDisable and OnDestroy are script code and may ask for the same destruction again; the flag
    // makes such a nested request an error instead of a second teardown.
    if (m_IsDestroying)
    {
        LogForBehaviour("DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour", kLogModeError);
        return;
    }
    m_IsDestroying = true;
    Super::WillDestroyComponent();

    // A behaviour that never got Awake gets no OnDestroy either.
    if (GetInstance() == nullptr || !m_DidAwake)
        return;
    // Scriptable objects receive OnDisable here; other behaviours receive theirs from
    // RemoveFromManager.
    if (IsScriptableObjectType(m_ScriptType) && !CallOnDisable())
        return;
    // The active state is ignored because the object may already be inactive while OnDestroy is
    // still owed.
    if (IsInstanceBound())
        CallMethodIgnoringActive(GetMethod(kOnDestroy));
}

void MonoBehaviour::Deactivate(int mode)
{
    // Coroutines survive a deactivation with mode 1 and are stopped for other modes.
    if (mode != 1)
        StopAllCoroutines();
    Super::Deactivate(mode);
}

void MonoBehaviour::Update()
{
    if (GetInstance() == nullptr)
        return;
    // Settles Start first, so Update cannot overtake a delayed Start that is still pending. False
    // means the behaviour is gone or unbound and must not be touched. FixedUpdate and LateUpdate
    // work the same way.
    if (CallStartIfNeeded())
        CallMethod(kUpdate);
}

void MonoBehaviour::FixedUpdate()
{
    if (GetInstance() == nullptr)
        return;
    if (CallStartIfNeeded())
        CallMethod(kFixedUpdate);
}

void MonoBehaviour::LateUpdate()
{
    if (GetInstance() == nullptr)
        return;
    if (CallStartIfNeeded())
        CallMethod(kLateUpdate);
}

bool MonoBehaviour::CallDisableForUnload()
{
    // True lets the caller carry on: without an instance or a script there is nothing to call.
    // Further down, scriptable objects get their OnDisable, while other behaviours only report
    // whether they are bound.
    if (GetInstance() == nullptr || m_Script.Dereference() == nullptr)
        return true;
    if (IsScriptableObjectType(m_ScriptType))
        return CallOnDisable();
    return IsInstanceBound();
}

// ---------------------------------------------------------------- script calls

MonoMethod* MonoBehaviour::FindMethod(const char* name) const
{
    if (GetInstance() == nullptr || m_MethodMap == nullptr)
        return nullptr;
    ScriptMethodMap::const_iterator it = m_MethodMap->find(name);
    return it != m_MethodMap->end() ? it->second : nullptr;
}

// Null stands for an unbound behaviour, an index outside the table and a method the script does
// not have alike. CallMethodIgnoringActive accepts null, so a result can be passed on unchecked.
MonoMethod* MonoBehaviour::GetMethod(int index) const
{
    if (m_Methods == nullptr || index < 0 || (size_t)index >= m_Methods->size())
        return nullptr;
    return (*m_Methods)[index];
}

void* MonoBehaviour::GetDirectEntry(int index) const
{
    if (m_DirectEntries == nullptr || index < 0 || (size_t)index >= m_DirectEntries->size())
        return nullptr;
    return (*m_DirectEntries)[index];
}

bool MonoBehaviour::InvokeWithoutArguments(MonoMethod* method)
{
    // Copied before the call because an exception is logged afterwards, when the behaviour may no
    // longer exist to be asked.
    const int instanceID = GetInstanceID();
    const ObjectSurvivalCheck alive(*this);
    MonoObject* exception = nullptr;
    mono_runtime_invoke(method, GetInstance(), nullptr, &exception);
    if (exception != nullptr)
        LogScriptingException(exception, instanceID, "");
    // An exception is not a failure here: the answer stays true as long as the behaviour survived
    // and is bound. The survival check guards the member access on its right.
    return alive() && IsInstanceBound();
}

bool MonoBehaviour::CallMethod(int index)
{
    MonoMethod* method = GetMethod(index);
    // A missing method or an inactive object is no failure either; the result still tells whether
    // the behaviour can be used further.
    if (method == nullptr || !IsActive() || !IsInstanceBound())
        return IsInstanceBound();
    return InvokeWithoutArguments(method);
}

void MonoBehaviour::CallOnRenderImage(Object* source, Object* destination)
{
    if (GetInstance() == nullptr || !CallStartIfNeeded())
        return;
    // Looked up after Start has run, since Start may have changed the binding and with it the
    // method table.
    MonoMethod* method = GetMethod(kRenderImageFilter);
    if (method == nullptr || !IsInstanceBound())
        return;
    const int instanceID = GetInstanceID();
    void* args[] = { ObjectToScriptingWrapper(source), ObjectToScriptingWrapper(destination) };
    MonoObject* exception = nullptr;
    mono_runtime_invoke(method, GetInstance(), args, &exception);
    if (exception != nullptr)
        LogScriptingException(exception, instanceID, "");
}

bool MonoBehaviour::CallOnDisable()
{
    // The second method is looked up and called only if the first left the behaviour alive and
    // bound.
    return CallMethodIgnoringActive(GetMethod(kOnDisable)) && CallMethodIgnoringActive(GetMethod(kOnDisableInternal));
}

// Differs from CallMethod in leaving out the active check, for calls owed to inactive objects or
// to scriptable objects.
bool MonoBehaviour::CallMethodIgnoringActive(MonoMethod* method)
{
    if (method == nullptr || !IsInstanceBound())
        return IsInstanceBound();
    return InvokeWithoutArguments(method);
}

bool MonoBehaviour::CallMethodByNameWithoutArguments(const char* name)
{
    // Searches the class itself and accepts only a method without parameters. The result says
    // whether such a method was found, not whether it ran without an exception or the behaviour
    // survived it.
    MonoMethod* method = m_ScriptClass ? FindMethodWithoutParameters(m_ScriptClass, name) : nullptr;
    if (method == nullptr)
        return false;
    CallMethodIgnoringActive(method);
    return true;
}

// Fits an optional argument to the method. A method without parameters ignores the argument, one
// with a single parameter needs it, and other combinations are logged and answered with null: a
// method of two parameters called with an argument reports 1 given and 2 required. Null also comes
// back after an exception or when the method returned nothing, so it does not by itself mean
// failure.
Coroutine* MonoBehaviour::CallMethodWithOptionalArgument(MonoMethod* method, void*, MonoObject* argument)
{
    const int instanceID = GetInstanceID();
    const ObjectSurvivalCheck alive(*this);
    MonoObject* instance = GetInstance();
    MonoObject* exception = nullptr;
    MonoObject* result = nullptr;
    const int parameterCount = ParameterCount(method);
    if (parameterCount == 0)
    {
        result = mono_runtime_invoke(method, instance, nullptr, &exception);
    }
    else if (argument == nullptr || parameterCount != 1)
    {
        const char* name = mono_method_get_name(method);
        std::string message = FormatString("Failed to call function %s of class %s\n", name, GetScriptClassName().c_str());
        if (argument == nullptr)
            message += FormatString("Calling function %s with no parameters but the function requires %d.", name, parameterCount);
        else
            message += FormatString("Calling function %s with 1 parameter but the function requires %d.", name, parameterCount);
        LogForBehaviour(message, kLogModeError);
        return nullptr;
    }
    else
    {
        void* iterator = nullptr;
        MonoType* parameterType = mono_signature_get_params(mono_method_signature(method), &iterator);
        ScriptArgument prepared = PrepareScriptArgument(parameterType, argument, true);
        // An argument that can be passed as a plain pointer goes straight to the method. Otherwise
        // the managed invoke helper gets the instance, the method's name and the argument. If that
        // helper is missing too, nothing is called and the result stays null.
        if (prepared.kind == ScriptArgument::kDirect)
        {
            void* args[] = { prepared.pointer };
            result = mono_runtime_invoke(method, instance, args, &exception);
        }
        else if (MonoMethod* invokeMember = GetMonoManager().GetCommonClasses().invokeMember)
        {
            void* args[] = { instance, CreateScriptingString(mono_method_get_name(method)), argument };
            result = mono_runtime_invoke(invokeMember, nullptr, args, &exception);
        }
    }

    if (exception != nullptr)
    {
        LogScriptingException(exception, instanceID, "");
        return nullptr;
    }
    // This is how a Start written as an iterator gets going: the call returns its enumerator,
    // which is handed on together with the method. The coroutine belongs to this behaviour, so
    // none is made if the call destroyed or unbound it.
    if (result != nullptr && alive() && IsInstanceBound())
        return CreateCoroutine(result, method);
    return nullptr;
}

// ---------------------------------------------------------------- messages

bool MonoBehaviour::WillHandleMessage(int messageIndex) const
{
    // Message methods sit in the script's table at a fixed offset, so message 3 is found at
    // kMessageMethodsStart + 3.
    return GetInstance() != nullptr && GetMethod(kMessageMethodsStart + messageIndex) != nullptr;
}

void MonoBehaviour::HandleMessage(int messageIndex, MessageData& data)
{
    MonoMethod* method = GetMethod(kMessageMethodsStart + messageIndex);
    if (GetInstance() == nullptr || method == nullptr)
        return;
    const MessageIdentifier& message = GetMessageHandler().GetMessage(messageIndex);
    // Being disabled does not stop messages by itself; only those marked with this option are held
    // back.
    if (!GetEnabled() && message.HasOption(MessageIdentifier::kDontSendToDisabled))
        return;

    const int instanceID = GetInstanceID();
    const ObjectSurvivalCheck alive(*this);
    MonoObject* exception = nullptr;
    MonoObject* result = nullptr;
    // A script may declare a message method without its parameter; the data is then dropped.
    if (ParameterCount(method) == 0)
    {
        result = mono_runtime_invoke(method, GetInstance(), nullptr, &exception);
    }
    else
    {
        void* iterator = nullptr;
        MonoType* parameterType = mono_signature_get_params(mono_method_signature(method), &iterator);
        const int parameterCode = mono_type_get_type(parameterType);
        // Primitive values go by address, in the width the parameter has.
        int32_t intValue = data.GetInt();
        MonoBoolean boolValue = data.GetBool() ? 1 : 0;
        float floatValue = data.GetFloat();
        void* argument = nullptr;
        // mono_runtime_invoke takes the address of a primitive but the object pointer itself for a
        // reference. The range from BOOLEAN to R8 spans bool, char, the integers and the floating
        // types. A float message to a float parameter passes &floatValue, so these locals have to
        // live until the invoke below.
        if (data.type == MessageIdentifier::kIntParameter || (parameterCode >= MONO_TYPE_BOOLEAN && parameterCode <= MONO_TYPE_R8))
        {
            if (data.type == MessageIdentifier::kBoolParameter)
                argument = &boolValue;
            else if (data.type == MessageIdentifier::kFloatParameter)
                argument = &floatValue;
            else
                argument = &intValue;
        }
        else if (data.type == MessageIdentifier::kCollisionParameter)
        {
            // Until a converter is installed the method is called with a null collision.
            argument = gCollisionConverter ? gCollisionConverter(data.GetPointer()) : nullptr;
        }
        else if (data.type == MessageIdentifier::kControllerColliderHitParameter)
        {
            MonoObject* hit = static_cast<MonoObject*>(data.GetPointer());
            MonoClass* parameterClass = mono_class_from_mono_type(parameterType);
            // The class is compared before the invoke, since script code would treat the object as
            // the declared type. A null hit is refused as well and reported as "null".
            if (hit == nullptr || !ScriptingClassIsSubclassOf(mono_object_get_class(hit), parameterClass))
            {
                LogForBehaviour(FormatString("%s couldn't be called because the expected parameter %s doesn't match %s.",
                                             mono_method_get_name(method), hit ? mono_class_get_name(mono_object_get_class(hit)) : "null",
                                             mono_class_get_name(parameterClass)),
                                kLogModeError);
                return;
            }
            argument = hit;
        }
        else
        {
            argument = ObjectToScriptingWrapper(data.GetObject<Object>());
        }
        void* args[] = { argument };
        result = mono_runtime_invoke(method, GetInstance(), args, &exception);
    }

    if (exception != nullptr)
    {
        LogScriptingException(exception, instanceID, "");
        return;
    }
    if (result != nullptr && alive() && IsInstanceBound())
        CreateCoroutine(result, method);
}

// ---------------------------------------------------------------- GUI

MonoObject* CreateScriptingEventCopy(const InputEvent& event)
{
    // Fails with null when there is no manager, event class or domain, and DoGUI then gives up
    // before it begins a pass.
    MonoManager* manager = GetMonoManagerIfExists();
    MonoClass* eventClass = manager != nullptr ? manager->GetCommonClasses().eventCopy : nullptr;
    // A managed class without room for every field is not written into.
    if (eventClass == nullptr || mono_domain_get() == nullptr ||
        mono_class_instance_size(eventClass) < (int32_t)(kScriptingObjectHeaderBytes + sizeof(InputEvent)))
        return nullptr;
    MonoObject* copy = mono_object_new(mono_domain_get(), eventClass);
    if (copy == nullptr)
        return nullptr;
    // Constructs the record in the bytes after the object header, where GetScriptingEventRecord
    // looks for it. Scripts therefore change this copy and not the caller's event.
    new (&GetScriptingEventRecord(copy)) InputEvent(event);
    return copy;
}

InputEvent& GetScriptingEventRecord(MonoObject* event)
{
    // Nothing is checked here: the object must be one whose fields start with an InputEvent
    // record, such as the result of CreateScriptingEventCopy.
    return *reinterpret_cast<InputEvent*>(reinterpret_cast<char*>(event) + kScriptingObjectHeaderBytes);
}

bool MonoBehaviour::OnGUI(InputEvent& event, bool layout, bool endLayout, bool endWindows, int skinMode)
{
    MonoMethod* method = GetMethod(kGUI);
    if (GetInstance() == nullptr || method == nullptr)
        return false;
    if (!CallStartIfNeeded())
        return false;
    return DoGUI(this, method, event, skinMode, nullptr, layout, endLayout, endWindows);
}

// Brackets one script GUI method between the managed begin and end calls and returns true only if
// the script used the event. Without a behaviour the method runs with no instance, under
// kNoBehaviourInstanceID and with the global ID list if a hook supplies one.
bool MonoBehaviour::DoGUI(MonoBehaviour* behaviour, MonoMethod* method, InputEvent& event, int skinMode,
                          void** arguments, bool layout, bool endLayout, bool endWindows)
{
    if (method == nullptr)
        return false;
    // A null argument array is valid only for a method without parameters; the runtime would
    // otherwise look for values that are not there.
    if (arguments == nullptr && ParameterCount(method) != 0)
    {
        ErrorString("Trying to call input method with no parameters but method requires parameters");
        return false;
    }
    MonoObject* instance = nullptr;
    int instanceID = kNoBehaviourInstanceID;
    MonoObject* idList = nullptr;
    if (behaviour != nullptr)
    {
        instance = behaviour->GetInstance();
        if (instance == nullptr)
            return false;
        instanceID = behaviour->GetInstanceID();
        idList = behaviour->GetGUIIDList();
    }
    else if (gGUIHooks.getGlobalIDList != nullptr)
    {
        idList = gGUIHooks.getGlobalIDList();
    }
    MonoManager* manager = GetMonoManagerIfExists();
    if (manager == nullptr)
        return false;
    const CommonScriptingClasses& common = manager->GetCommonClasses();
    MonoObject* copy = CreateScriptingEventCopy(event);
    // Begin and end must both be available before either is called, so that no pass is opened that
    // could not be closed.
    if (copy == nullptr || common.beginGUI == nullptr || common.endGUI == nullptr)
        return false;

    int layoutFlag = layout ? 1 : 0;
    {
        void* args[] = { copy, &skinMode, &instanceID, &layoutFlag, idList };
        CallScriptingMethod(common.beginGUI, args);
    }
    MonoObject* exception = nullptr;
    mono_runtime_invoke(method, instance, arguments, &exception);
    if (exception == nullptr)
    {
        int endLayoutFlag = endLayout ? 1 : 0, endWindowsFlag = endWindows ? 1 : 0;
        void* args[] = { &endLayoutFlag, &endWindowsFlag, idList };
        CallScriptingMethod(common.endGUI, args);
    }
    else
    {
        void* args[] = { exception };
        // Takes the place of the normal end call after an exception. A true answer means the
        // exception was dealt with, so it is not logged and the event is still examined below.
        MonoObject* handled = CallStaticMethodByName("GUIUtility", "EndGUIFromException", args);
        if (handled == nullptr || !*static_cast<MonoBoolean*>(mono_object_unbox(handled)))
        {
            // Without a behaviour the log gets 0 instead of the placeholder ID, which belongs to
            // no object.
            LogScriptingException(exception, behaviour != nullptr ? instanceID : 0, "");
            return false;
        }
    }
    // Read from the managed copy, the one the script changed. The caller's event is left as it
    // was, so this result is how the caller learns that it was used.
    return GetScriptingEventRecord(copy).type == InputEvent::kUsed;
}

// Makes the native list once, on first use, and wraps it in a managed object held by a GC handle.
// The native list lasts as long as the behaviour, while the wrapper is made again after
// ReleaseInstance has dropped it. Null means that the hooks, the manager or the list class are not
// there yet; a later call tries again.
MonoObject* MonoBehaviour::GetGUIIDList()
{
    if (m_GUIState == nullptr)
    {
        if (gGUIHooks.newIDList == nullptr)
            return nullptr;
        m_GUIState = new MonoBehaviourGUIState();
        m_GUIState->nativeList = gGUIHooks.newIDList();
    }
    if (m_GUIState->idListHandle != 0)
    {
        MonoObject* list = mono_gchandle_get_target(m_GUIState->idListHandle);
        // A cleared first field means the wrapper was detached from its native list, so it is
        // replaced instead of returned.
        if (list != nullptr && ScriptingObjectFirstField(list) != nullptr)
            return list;
        mono_gchandle_free(m_GUIState->idListHandle);
        m_GUIState->idListHandle = 0;
        // Reports whether the instance ID still leads to this object, as a help in finding the
        // cause. The wrapper is rebuilt either way.
        if (dynamic_cast<MonoBehaviour*>(Object::FindInstanceInMemory(GetInstanceID())) != this)
            ErrorString("dynamic_instanceID_cast<MonoBehaviour*> (GetInstanceID()) != this");
        ErrorString(FormatString("GUI ID List is invalid. Recreating GUI ID List: %s class: %s", GetName(),
                                 GetScriptClassName().c_str()));
    }
    MonoManager* manager = GetMonoManagerIfExists();
    MonoClass* listClass = manager != nullptr ? manager->GetCommonClasses().idList : nullptr;
    if (listClass == nullptr)
        return nullptr;
    m_GUIState->idListHandle = CreateManagedObjectWithNativePointer(m_GUIState->nativeList, listClass);
    return m_GUIState->idListHandle != 0 ? mono_gchandle_get_target(m_GUIState->idListHandle) : nullptr;
}
