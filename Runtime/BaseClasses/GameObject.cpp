/*
 * Runs a game object as an ordered list of components: adding and removing them, repairing the
 * list after loading, switching the object on and off, and passing messages down the list.
 * Dispatch goes by the class ID stored in each entry, so that ID has to match the component. The
 * supported-message mask is a cache folded from the components, while tag and active state decide
 * which of two static lists holds the object. Component callbacks can run scripts that destroy the
 * object, so Activate, Deactivate, AddComponentInternal and SendMessageToComponents test for
 * survival before touching a member again. Component mostly forwards to its game object.
 */
#include "Runtime/BaseClasses/GameObject.h"

#include "Runtime/BaseClasses/ScriptingInterface.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(GameObject, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(GameObject)
IMPLEMENT_CLASS(Component, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(Component)

namespace
{
void LogGameObjectError(const std::string& message, int line, const Object* context)
{
    LogMessageString(message, 0, ZORVA_SOURCE_FILE, line, kLogModeError, context ? context->GetInstanceID() : 0, 0);
}

// Hide flags a component gets when it turns out to belong to another game object.
const int kOrphanedComponentHideFlags = 13;
}

// ---------------------------------------------------------------- GameObject

GameObject::GameObject(BaseAllocator* allocator, int mode)
    : EditorExtension(allocator, mode)
    , m_Layer(0)
    , m_Tag(0)
    , m_IsActive(false)
    , m_IsDestroying(false)
    , m_SupportedMessages(0)
    , m_ActiveListNode(this)
{
}

GameObject::~GameObject()
{
    // The components are destroyed separately, by the game-object utilities.
    m_ActiveListNode.RemoveFromList();
}

IntrusiveList& GameObject::GetActiveTaggedGameObjects()
{
    // Allocated on first use and not destroyed at program exit, so a node that unlinks itself late
    // still finds a live list.
    static IntrusiveList* list = new IntrusiveList();
    return *list;
}

IntrusiveList& GameObject::GetActiveUntaggedGameObjects()
{
    static IntrusiveList* list = new IntrusiveList();
    return *list;
}

void GameObject::PostLoad(int /*mode*/)
{
    // Both steps depend on the state just read: an inactive or persistent object ends with the
    // mask at -1 and in neither list.
    UpdateMessageMask();
    RelinkActiveListNode();
}

void GameObject::Reset()
{
    Super::Reset();
    m_Layer = 0;
    m_Tag = 0;
}

void GameObject::SetName(const char* name)
{
    m_Name = name ? name : "";
}

void GameObject::ClearForReload()
{
    Super::ClearForReload();
    m_Component.clear();
}

void GameObject::SetHideFlags(int flags)
{
    Super::SetHideFlags(flags);
    // Components carry the same flags as their game object; AddComponentInternal copies them to
    // later arrivals.
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (Component* component = m_Component[i].second.Resolve())
            component->SetHideFlags(flags);
}

void GameObject::RelinkActiveListNode()
{
    // Unlinking first makes this usable from any state and keeps the node out of two lists at
    // once. An object that stays active moves to the end of its list.
    m_ActiveListNode.RemoveFromList();
    if (!IsActive())
        return;
    if (m_Tag != 0)
        GetActiveTaggedGameObjects().PushBack(m_ActiveListNode);
    else
        GetActiveUntaggedGameObjects().PushBack(m_ActiveListNode);
}

void GameObject::Activate()
{
    // A second call must not run the components' PostLoad again.
    if (m_IsActive)
        return;
    if (IsPrefab())
    {
        LogGameObjectError(FormatString("Prefab GameObject's can not be made active! (%s)", GetName()), 283, this);
        return;
    }

    // Set before the loop, so a component that asks IsActive() from its PostLoad already sees the
    // new state.
    m_IsActive = true;
    // Behaviours join their update lists from their PostLoad, where a script
    // may destroy this game object: it is found again after each component.
    const ObjectSurvivalCheck alive(*this);
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        Component* component = m_Component[i].second.Resolve();
        if (component == nullptr)
            continue;
        // The back link comes before PostLoad, which may need to reach the game object.
        component->SetGameObjectInternal(this);
        component->PostLoad(8);
        if (!alive())
            return;
    }
    // Linking waits for the loop to finish, since only an object that survived it still has a node
    // to link.
    RelinkActiveListNode();
}

void GameObject::Deactivate(int mode)
{
    if (!m_IsActive)
        return;
    // Cleared before the components are told, so their own IsActive() is already false while they
    // shut down.
    m_IsActive = false;
    // A script's OnDisable may destroy this game object.
    const ObjectSurvivalCheck alive(*this);
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (Component* component = m_Component[i].second.Resolve())
            component->Deactivate(mode);
        if (!alive())
            return;
    }
    // The node leaves its list last. Code run by a component above may therefore still find this
    // object there, although IsActive() is false.
    m_ActiveListNode.RemoveFromList();
}

void GameObject::WillDestroyGameObject()
{
    // Set before deactivating, so that a mask update triggered by a component on the way stops at
    // -1 instead of recomputing. For an object that is already inactive, Deactivate returns at
    // once and the components still get WillDestroyComponent.
    m_IsDestroying = true;
    Deactivate(3);
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (Component* component = m_Component[i].second.Resolve())
            component->WillDestroyComponent();
}

void GameObject::AddComponentInternal(Component* component)
{
    if (component == nullptr)
        return;
    // The class ID comes from the component itself, so the new entry can be trusted by dispatch
    // without a refresh.
    m_Component.push_back(ComponentPair(component->GetClassID(), ImmediatePtr<Component>(component)));
    component->SetHideFlags(GetHideFlags());
    component->SetGameObjectInternal(this);
    // A script behaviour's Awake or OnEnable may destroy it, or this game object.
    const ObjectSurvivalCheck alive(*this);
    const ObjectSurvivalCheck componentAlive(*component);
    // Passes the same mode as Activate when the object is active, and 0 otherwise. List entry,
    // flags and back link are in place by now because PostLoad may use them.
    component->PostLoad(IsActive() ? 8 : 0);
    if (!alive())
        return;

    if (componentAlive())
    {
        MessageData data;
        data.SetObject(component, ClassID(Component));
        // The new component is already in the list, so it receives this message too if its class
        // handles it.
        SendMessageToComponents(kOnDidAddComponent, data);
        if (!alive())
            return;
    }
    // Comes after the message, so components added by a handler are counted as well. It also runs
    // when the new component did not survive.
    UpdateMessageMask();
}

void GameObject::RemoveComponentAtIndex(int index)
{
    if (index < 0 || index >= (int)m_Component.size())
        return;
    // Resolved before the erase, which destroys the entry. The component is only detached here,
    // not destroyed.
    Component* component = m_Component[index].second.Resolve();
    m_Component.erase(m_Component.begin() + index);
    if (component != nullptr)
        component->SetGameObjectInternal(nullptr);
    UpdateMessageMask();
}

int GameObject::GetComponentIndex(const Component* component) const
{
    if (component == nullptr)
        return -1;
    // Entries not resolved yet are compared by instance ID.
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (m_Component[i].second.GetInstanceID() == component->GetInstanceID())
            return (int)i;
    return -1;
}

void GameObject::RefreshComponentClassIDs()
{
    // An entry that cannot be resolved keeps the class ID it had.
    for (ComponentPair& entry : m_Component)
        if (Component* component = entry.second.Resolve())
            entry.first = component->GetClassID();
}

Component* GameObject::QueryComponentByClassIDOrScript(int classID, Object* script)
{
    if (classID != ClassID(MonoBehaviour))
        return QueryComponentByClassID(classID);
    if (script == nullptr)
        return nullptr;
    ComponentScriptingInterface& scripting = GetComponentScriptingInterface();
    ScriptingClassPtr scriptClass = scripting.GetScriptClass(*script);
    if (scriptClass == nullptr)
        return nullptr;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        // The entry's ID filters first, so components of other classes are not resolved at all.
        if (m_Component[i].first != ClassID(MonoBehaviour))
            continue;
        Component* component = m_Component[i].second.Resolve();
        if (component == nullptr)
            continue;
        ScriptingClassPtr klass = scripting.GetBehaviourClass(*component);
        // A behaviour without a script class is passed over. The first match in list order wins,
        // even if a later one is an exact match and this one only a subclass.
        if (klass != nullptr && scripting.IsSameOrSubclass(klass, scriptClass))
            return component;
    }
    return nullptr;
}

int GameObject::CountDerivedComponents(int classID) const
{
    int count = 0;
    // Works on the stored class IDs alone, so nothing is resolved and entries not yet loaded count
    // too.
    for (const ComponentPair& entry : m_Component)
        if (Object::IsClassDerivedFrom(entry.first, classID))
            ++count;
    return count;
}

void GameObject::SetLayer(unsigned layer)
{
    // The parameter is unsigned, so -1 arrives as a huge number and is refused here as well. The
    // old layer stays and no message goes out.
    if (layer >= 32)
    {
        LogGameObjectError("A game object can only be in one layer. The layer needs to be in the range [0...31]", 412, this);
        return;
    }
    m_Layer = layer;
    SendMessageToComponents(kOnLayersChanged);
}

void GameObject::SetTag(unsigned tag)
{
    m_Tag = (uint16_t)tag;
    // The tag picks the list, so relinking has to follow the store: going from 0 to 7 moves an
    // active object from the untagged list to the tagged one.
    RelinkActiveListNode();
    SendMessageToComponents(kOnLayersChanged);
}

int GameObject::GetSupportedMessages()
{
    // A mask computed here for an inactive object stays cached until UpdateMessageMask next resets
    // it.
    if (m_SupportedMessages == -1)
        m_SupportedMessages = RecomputeComponentMessageMask();
    return m_SupportedMessages;
}

int GameObject::RecomputeComponentMessageMask()
{
    int mask = 0;
    // Joins the components' bits: masks 5 and 2 give 7. A component that cannot be resolved adds
    // nothing.
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (Component* component = m_Component[i].second.Resolve())
            mask |= component->GetSupportedMessages();
    return mask;
}

void GameObject::UpdateMessageMask()
{
    const int oldMask = m_SupportedMessages;
    // Stays at -1 if the object is inactive or going away, which makes GetSupportedMessages
    // compute it on demand.
    m_SupportedMessages = -1;
    if (m_IsDestroying || !IsActive())
        return;
    m_SupportedMessages = RecomputeComponentMessageMask();
    // Components are told only of a real change: if the old mask is 3 and a new component brings
    // 4, they all get 7, but if it brings 1 nobody is called. Coming from -1, even a mask of 0
    // counts as a change.
    if (m_SupportedMessages == oldMask)
        return;
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (Component* component = m_Component[i].second.Resolve())
            component->OnSupportedMessagesChanged(m_SupportedMessages);
}

void GameObject::CheckConsistency()
{
    // The order of the repairs matters: unavailable entries go first so the rest can be resolved,
    // ownership and repeats are judged on resolved components, and the transform test needs the
    // refreshed class IDs.
    Super::CheckConsistency();

    // Entries whose object can no longer be had.
    for (size_t i = 0; i < m_Component.size();)
    {
        if (Object::IsObjectAvailable(m_Component[i].second.GetInstanceID()))
        {
            ++i;
            continue;
        }
        LogGameObjectError(FormatString("Component %s could not be loaded when loading game object. Cleaning up!",
                                        Object::ClassNameOfID(m_Component[i].first).c_str()), 343, this);
        // The index stays put after an erase, because the next entry slides into this place.
        m_Component.erase(m_Component.begin() + i);
    }

    // Resolve the rest.
    for (ComponentPair& entry : m_Component)
        entry.second.Resolve();

    // Keep what belongs here, once: a component listed again would get
    // every message, and its destruction, once for each entry.
    for (size_t i = 0; i < m_Component.size();)
    {
        Component* component = m_Component[i].second.GetPointerIfResolved();
        // A component belongs here only if its own back link names this object; being listed is
        // not enough.
        if (component != nullptr && component->GetGameObjectPtr() == this)
        {
            // GetComponentIndex finds the first entry with the same instance ID, so the first one
            // is kept. With IDs 10, 20, 10 the entry at index 2 yields 0 and is removed.
            if (GetComponentIndex(component) == (int)i)
            {
                ++i;
                continue;
            }
            LogGameObjectError("Component (" + component->GetClassName() + ") is listed more than once! Removing the repeat!",
                               __LINE__, this);
            m_Component.erase(m_Component.begin() + i);
            continue;
        }
        if (component != nullptr)
        {
            LogGameObjectError("Failed to load component (" + component->GetClassName() + ")! Removing it!", 374, this);
            // The component is left alive, since another game object may own it; only the entry
            // here is dropped.
            component->SetHideFlags(kOrphanedComponentHideFlags);
        }
        else
            LogGameObjectError("Failed to load component (" + Object::ClassNameOfID(m_Component[i].first) + ")! Removing it!", 379, this);
        m_Component.erase(m_Component.begin() + i);
    }

    // The class IDs read from the file give way to the components' own: dispatch trusts them.
    RefreshComponentClassIDs();

    // Every game object has a transform.
    bool hasTransform = false;
    // Relies on the refresh above: with a stale ID, an existing transform could be missed and a
    // second one added.
    for (const ComponentPair& entry : m_Component)
        hasTransform |= entry.first == ClassID(Transform);
    if (!hasTransform)
    {
        LogGameObjectError("Transform component could not be found on game object. Adding one!", 396, this);
        AddMissingTransform();
    }

    // The message mask follows the components.
    UpdateMessageMask();
}

void GameObject::AddMissingTransform()
{
    // A transform requires no other component and one is missing, so the
    // component rules pass; this takes the steps every added component takes.
    Object* object = Object::ProduceObject(ClassID(Transform), 0, nullptr, kCreateObjectDefault);
    // The cast below is valid only for a component. Any other object is destroyed again, and the
    // game object stays without a transform.
    if (object == nullptr || !object->IsDerivedFromClassID(ClassID(Component)))
    {
        if (object != nullptr)
            DestroySingleObject(object);
        return;
    }
    Component* transform = static_cast<Component*>(object);
    transform->Reset();
    AddComponentInternal(transform);
    // The first Reset ran on a detached component; this one starts with the game object linked.
    // PostLoad comes last so that it sees the default values.
    transform->Reset();
    transform->ResetToContentDefaults();
    transform->PostLoad(4);
}

int GameObject::SendMessageToComponents(const MessageIdentifier& message, MessageData& data)
{
    const MessageHandler& handler = GetMessageHandler();
    const int messageIndex = message.messageID;
    // The size is read again every step: a handler may add components. A
    // script's handler may also destroy this game object.
    const ObjectSurvivalCheck alive(*this);
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        const int classID = m_Component[i].first;
        // Asked by class ID before resolving, so components that don't handle the message cost
        // only a table lookup.
        if (!handler.HasMessageCallback(classID, messageIndex))
            continue;
        Component* component = m_Component[i].second.Resolve();
        if (component == nullptr)
            continue;
        // All handlers share the same data object, so a change made by one is seen by the next and
        // by the sender.
        handler.HandleMessage(component, classID, messageIndex, data);
        if (!alive())
            return 0;
    }
    // Counts the whole list, not the receivers: three components of which one handles the message
    // give 3.
    return (int)m_Component.size();
}

int GameObject::SendMessageToComponents(const MessageIdentifier& message)
{
    MessageData data;
    return SendMessageToComponents(message, data);
}

bool GameObject::WillHandleMessage(const MessageIdentifier& message)
{
    const MessageHandler& handler = GetMessageHandler();
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        const int classID = m_Component[i].first;
        if (!handler.HasMessageCallback(classID, message.messageID))
            continue;
        Component* component = m_Component[i].second.Resolve();
        // A class-level callback is not enough here: the handler may also ask this particular
        // component. Nothing is sent.
        if (component != nullptr && handler.WillHandleMessage(component, classID, message.messageID))
            return true;
    }
    return false;
}

// ---------------------------------------------------------------- Component

Component::Component(BaseAllocator* allocator, int mode)
    : EditorExtension(allocator, mode)
{
}

Component::~Component()
{
    // At this point the derived parts are already destroyed, so receivers can treat the pointer
    // only as a plain Component. The manager may be absent, in which case nobody is told.
    if (NotificationManager* notifications = GetNotificationManagerPtr())
        notifications->PostNotification(kOnDestroyedComponent, this);
}

const char* Component::GetName() const
{
    GameObject* go = GetGameObjectPtr();
    return go ? go->GetName() : GetClassName().c_str();
}

// The name belongs to the game object, so this renames it for all its components; a detached
// component ignores the call.
void Component::SetName(const char* name)
{
    if (GameObject* go = GetGameObjectPtr())
        go->SetName(name);
}

void Component::ClearForReload()
{
    Super::ClearForReload();
    m_GameObject.SetPointer(nullptr);
}

// Defaults for components that take no part: no bits for the mask, and the notices are ignored.
int Component::GetSupportedMessages() { return 0; }
void Component::OnSupportedMessagesChanged(int) {}
void Component::WillDestroyComponent() {}
void Component::Deactivate(int) {}

bool Component::IsActive() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr && go->IsActive();
}

void Component::SendMessageToGameObject(const MessageIdentifier& message, MessageData& data)
{
    if (GameObject* go = GetGameObjectPtr())
        go->SendMessageToComponents(message, data);
}

void Component::SendMessageToGameObject(const MessageIdentifier& message)
{
    MessageData data;
    SendMessageToGameObject(message, data);
}

void SendMessageToComponentIfHandled(Component& component, const MessageIdentifier& message, MessageData& data)
{
    const MessageHandler& handler = GetMessageHandler();
    // Uses the component's own class ID instead of a list entry, so this also works for a detached
    // component.
    const int classID = component.GetClassID();
    if (handler.HasMessageCallback(classID, message.messageID))
        handler.HandleMessage(&component, classID, message.messageID, data);
}
