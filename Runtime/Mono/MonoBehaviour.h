#pragma once
// The component that carries one script instance: it binds itself to the
// class of its script asset, creates the managed instance, joins the
// behaviour update lists and turns engine events into calls of the script's
// cached methods. A behaviour whose script derives from ScriptableObject
// lives without a game object and only sees Awake, OnEnable, OnDisable and
// OnDestroy.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Utilities/IntrusiveList.h"

class MonoScript;
struct Coroutine;

// The per-class method table, shared by every behaviour of one script.
typedef std::vector<MonoMethod*> ScriptMethodTable;
typedef std::vector<void*> ScriptDirectEntries;
struct ScriptMethodNameLess
{
    bool operator()(const char* a, const char* b) const;
};
typedef std::map<const char*, MonoMethod*, ScriptMethodNameLess> ScriptMethodMap;

class MonoBehaviour;
// Lists of behaviours kept by areas above the script host, which install
// these: the render manager's "OnRenderObject" list. A behaviour whose script
// has the method joins when it is added to its managers and leaves when it
// is removed or destroyed (leaving twice is harmless). A null entry: no list.
struct MonoBehaviourListHooks
{
    void (*addRenderObject)(MonoBehaviour& behaviour);
    void (*removeRenderObject)(MonoBehaviour& behaviour);
    // The GUI manager's list of behaviours with "OnGUI"; a behaviour leaves
    // it by unlinking its own node.
    void (*addGUIScript)(ListNode<MonoBehaviour>& node);
    // The image effects of the camera on the behaviour's game object, for
    // behaviours with "OnRenderImage".
    void (*addImageFilter)(MonoBehaviour& behaviour);
    void (*removeImageFilter)(MonoBehaviour& behaviour);
};
// Returns the previous hooks.
MonoBehaviourListHooks SetMonoBehaviourListHooks(const MonoBehaviourListHooks& hooks);

struct InputEvent;
// The native control-ID list that a behaviour's managed list points to
// belongs to the GUI area, which installs these; without them a behaviour
// has no list.
struct MonoBehaviourGUIHooks
{
    void* (*newIDList)();
    void (*deleteIDList)(void* list);
    // The managed list of the GUI passes run without a behaviour.
    MonoObject* (*getGlobalIDList)();
};
// Returns the previous hooks.
MonoBehaviourGUIHooks SetMonoBehaviourGUIHooks(const MonoBehaviourGUIHooks& hooks);

// A new managed Event holding a copy of the native event record (the two
// have one layout); null when the runtime has no Event class.
MonoObject* CreateScriptingEventCopy(const InputEvent& event);
// The record inside a managed Event.
InputEvent& GetScriptingEventRecord(MonoObject* event);

// The behaviour's GUI state, made on first use: its native control-ID list
// and the collector handle of the managed list wrapping it.
struct MonoBehaviourGUIState
{
    void* nativeList = nullptr;
    uint32_t idListHandle = 0;
};

class MonoBehaviour : public Behaviour
{
    DECLARE_OBJECT_CLASS(MonoBehaviour, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    // Entries of the method table; entry kMessageMethodsStart + i belongs to
    // the message of index i.
    enum
    {
        kUpdate = 0,
        kLateUpdate = 1,
        kFixedUpdate = 2,
        kAwake = 3,
        kStart = 4,
        kMain = 5,
        kRenderObject = 6,
        kOnEnable = 7,
        kOnDisable = 8,
        kOnDisableInternal = 9,
        kCoroutineStart = 10,
        kCoroutineMain = 11,
        kRenderImageFilter = 12,
        kDrawGizmos = 13,
        kGUI = 14,
        kValidateProperties = 15,
        kSerializeNetView = 16,
        kNetworkInstantiate = 17,
        kOnDestroy = 18,
        kMessageMethodsStart = 19,
    };

    MonoBehaviour(BaseAllocator* allocator, int mode);
    // Releases the instance and stops every coroutine under the instance-ID map lock.
    ~MonoBehaviour() override;

    void PostLoad(int mode) override;
    void ResetToContentDefaults() override;
    const char* GetName() const override;
    void SetName(const char* name) override;
    bool IsScriptedObject() const override { return true; }
    int GetSupportedMessages() override;
    // OnDestroy (and, for scriptable objects, OnDisable).
    void WillDestroyComponent() override;
    // Stops every coroutine unless the mode is 1.
    void Deactivate(int mode) override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // --- Script and instance
    void SetScript(const PPtr<MonoScript>& script, MonoObject* instance = nullptr);
    PPtr<MonoScript> GetScript() const { return m_Script; }
    void Bind(MonoObject* instance);
    // Bind, taken out of the behaviour lists and put back when it was in them.
    void Rebind(MonoObject* instance);
    void ReleaseInstance();
    // The managed instance, or null.
    MonoObject* GetInstance() const;
    // The instance exists and still points back at this behaviour.
    bool IsInstanceBound() const;
    int GetScriptType() const { return m_ScriptType; }
    MonoClass* GetClass() const { return m_ScriptClass; }
    std::string GetScriptClassName() const;
    std::string GetScriptFullClassName() const;
    bool IsBeingDestroyed() const { return m_IsDestroying; }
    bool GetUseGUILayout() const { return m_UseGUILayout; }
    // The behaviour's node in the GUI manager's list.
    ListNode<MonoBehaviour>& GetGUINode() { return m_GUINode; }
    void SetUseGUILayout(bool use) { m_UseGUILayout = use; }

    // --- GUI
    // The script's OnGUI for one GUI event (Start first if it has not run);
    // whether the event ended as used. The GUI manager passes (event, 0, 0,
    // 0, 0) for behaviours without automatic layout and (event, 1, 1,
    // is-last, 0) for the others.
    bool OnGUI(InputEvent& event, bool layout, bool endLayout, bool endWindows, int skinMode);
    // Runs a GUI method inside one GUI pass of the behaviour (or, without
    // one, of the global list): BeginGUI, the method, then EndGUI, or
    // EndGUIFromException when it threw. Whether the event ended as used.
    static bool DoGUI(MonoBehaviour* behaviour, MonoMethod* method, InputEvent& event, int skinMode, void** arguments,
                      bool layout, bool endLayout, bool endWindows);
    // The managed control-ID list of the behaviour, made (or remade, when
    // it was let go) as needed; null without the GUI area.
    MonoObject* GetGUIIDList();

    // --- Script calls
    // A script may destroy its own behaviour, or unbind it, in any call. The
    // calls below that return bool answer whether this behaviour still
    // exists with its instance bound afterwards (told by its instance ID,
    // ObjectSurvivalCheck); on false the caller must not touch it again.
    MonoMethod* FindMethod(const char* name) const;
    MonoMethod* GetMethod(int index) const;
    void* GetDirectEntry(int index) const;
    // The table entry without arguments, when set and the game object is active.
    bool CallMethod(int index);
    // The script's "OnRenderImage" with the wrappers of the two render
    // textures (null for the screen), Start first if it has not run.
    void CallOnRenderImage(Object* source, Object* destination);
    bool CallMethodIgnoringActive(MonoMethod* method);
    bool CallMethodByNameWithoutArguments(const char* name);
    // The general call: at most one argument, converted as the parameter
    // takes it. Returns the coroutine when the method returned an enumerator
    // and the behaviour is still bound.
    Coroutine* CallMethodWithOptionalArgument(MonoMethod* method, void* directEntry, MonoObject* argument);
    bool CallAwakeIfNeeded();
    bool CallStartIfNeeded();
    // Before a scriptable object is unloaded; whether the instance is still bound.
    bool CallDisableForUnload();
    void HandleMessage(int messageIndex, MessageData& data);
    bool WillHandleMessage(int messageIndex) const;

    // --- Coroutines
    // A coroutine over the object a script method returned; null when it
    // finished in its first step or cannot be started.
    Coroutine* CreateCoroutine(MonoObject* returnedObject, MonoMethod* producingMethod);
    Coroutine* StartCoroutineByName(const char* name, MonoObject* argument);
    MonoObject* StartCoroutineManaged(const char* name, MonoObject* argument);
    MonoObject* StartCoroutineFromEnumerator(MonoObject* enumerator);
    void StopCoroutine(const char* name);
    void StopAllCoroutines();
    IntrusiveList& GetActiveCoroutines() { return m_ActiveCoroutines; }

    // --- Timed calls by name
    // A repeat rate must be 0 (a single call) or above 0.00001.
    static bool IsValidInvokeRepeatRate(float repeatRate) { return repeatRate == 0.0f || repeatRate > 0.00001f; }
    // An invalid rate raises ZorvaException.
    void InvokeRepeating(const char* methodName, float time, float repeatRate);
    void CancelInvoke(const char* methodName);
    void CancelAllInvokes();
    bool IsInvoking(const char* methodName) const;
    bool IsInvokingAny() const;

    static void InitializeClass();

    // --- Serialization
    // The behaviour's own fields: those of Behaviour, "m_Script" and
    // "m_Name"; reading sets the script it read.
    template<class TransferFunction> void Transfer(TransferFunction& transfer);
    // The script fields of the managed instance; nothing without an instance.
    void TransferScriptFieldsForTypeTree(TypeTreeBuilder& transfer);
    void TransferScriptFieldsForWrite(BinaryStreamWriter& transfer);
    void TransferScriptFieldsForRead(BinaryStreamReader& transfer);
    void TransferScriptFieldsForRemap(ReferenceRemapTransfer& transfer);
    // A behaviour read on the loading thread binds to its script on the main
    // thread: the managed instance is made (its constructor runs), then the
    // script fields read with it are put into it. Done by the integration's
    // post-load, or earlier when the behaviour's managed object is asked
    // for; false when nothing was waiting.
    bool BindLoadedScript();
    bool IsWaitingToBind() const { return m_WaitingToBind; }

private:
    // The base fields of the four transfers, the script reference through script.
    template<class TransferFunction> void TransferBase(TransferFunction& transfer, PPtr<MonoScript>& script);
    // As a read sets it.
    void SetScriptFromRead(const PPtr<MonoScript>& script);
    // On the loading thread: the script and the script fields are kept for
    // BindLoadedScript, the fields' references as instance IDs.
    void KeepScriptForMainThread(const PPtr<MonoScript>& script, BinaryStreamReader& transfer);
    void ForgetScriptWaitingToBind();
    // The transfers other than reading see a waiting behaviour bound.
    void BindWaitingScriptOnMainThread();
    // OnDisable, then (still bound) OnDisableINTERNAL.
    bool CallOnDisable();
    // Invokes without arguments; an exception is logged.
    bool InvokeWithoutArguments(MonoMethod* method);
    // The coroutine list's records are stepped and released by the coroutine runner.
    friend void StepCoroutine(Coroutine* coroutine);

    PPtr<MonoScript> m_Script;
    std::string m_Name;
    MonoClass* m_ScriptClass;
    const ScriptMethodTable* m_Methods;
    const ScriptDirectEntries* m_DirectEntries;
    const ScriptMethodMap* m_MethodMap;
    IntrusiveList m_ActiveCoroutines;
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedUpdateNode;
    BehaviourListNode m_LateUpdateNode;
    ListNode<MonoBehaviour> m_GUINode;
    int m_ScriptType;
    bool m_DidAwake;
    bool m_DidStart;
    bool m_IsDestroying;
    bool m_UseGUILayout;
    // Read on the loading thread, not bound yet.
    bool m_WaitingToBind;
    bool m_HasScriptFieldsToBind;
    PPtr<MonoScript> m_ScriptToBind;
    std::vector<std::uint8_t> m_ScriptFieldsToBind;
    MonoBehaviourGUIState* m_GUIState;
};

// Turns a physics message's native collision into the managed Collision a
// script's OnCollision method takes; installed by the physics bindings.
typedef MonoObject* (*CollisionToScriptingConverter)(void* nativeCollision);
void SetCollisionToScriptingConverter(CollisionToScriptingConverter converter);

// The factory of class 114.
Object* NewMonoBehaviour(BaseAllocator* allocator);

// Meta flags of the script reference: remapping keeps it.
enum { kScriptReferenceMetaFlags = 0x22, kBehaviourNameMetaFlags = 0x1 };

template<class TransferFunction>
void MonoBehaviour::TransferBase(TransferFunction& transfer, PPtr<MonoScript>& script)
{
    Super::Transfer(transfer);
    transfer.Transfer(script, "m_Script", kScriptReferenceMetaFlags);
    transfer.Transfer(m_Name, "m_Name", kBehaviourNameMetaFlags);
    transfer.Align();
}

template<class TransferFunction>
void MonoBehaviour::Transfer(TransferFunction& transfer)
{
    PPtr<MonoScript> script = m_Script;
    TransferBase(transfer, script);
    if (transfer.IsReading())
        SetScriptFromRead(script);
}
