#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Utilities/IntrusiveList.h"

class Component;

// A scene object: an ordered list of components with a layer, a tag, a name
// and an active state.
class GameObject : public EditorExtension
{
    DECLARE_OBJECT_CLASS(GameObject, EditorExtension)
    DECLARE_OBJECT_SERIALIZE()
public:
    // (class ID, component), in order of addition.
    typedef std::pair<int, ImmediatePtr<Component> > ComponentPair;
    typedef std::vector<ComponentPair> Container;

    GameObject(BaseAllocator* allocator, int mode);
    ~GameObject() override;

    void PostLoad(int mode) override;
    // Repairs the component list after loading.
    void CheckConsistency() override;
    void Reset() override;
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;
    void ClearForReload() override;
    void SetHideFlags(int flags) override;

    // --- Activation
    void Activate();
    void Deactivate(int mode);
    // Whether it takes part in the scene: active, and not persistent. Scene
    // objects are never persistent (a level's objects keep no stored
    // identity); a game object read from an asset file is, and such a
    // prefab only serves as the source of clones, which are active.
    bool IsActive() const { return m_IsActive && !IsPersistent(); }
    // Marks destruction as begun, deactivates and tells every component.
    void WillDestroyGameObject();
    bool IsDestroying() const { return m_IsDestroying; }

    // --- Components
    // Appends an already checked component (the game-object utilities check the rules).
    void AddComponentInternal(Component* component);
    void RemoveComponentAtIndex(int index);
    // -1 when the component is not in the list.
    int GetComponentIndex(const Component* component) const;
    int GetComponentCount() const { return (int)m_Component.size(); }
    Component* GetComponentPtrAtIndex(int index) { return m_Component[index].second.Resolve(); }
    int GetComponentClassIDAtIndex(int index) const { return m_Component[index].first; }
    // The first component whose class is the class ID or derives from it
    // (inline: scripts ask for their transform and siblings all the time).
    inline Component* QueryComponentByClassID(int classID);
    template<class T> T* QueryComponent() { return static_cast<T*>(QueryComponentByClassID(T::kClassID)); }
    // For a script behaviour class (114) with a script asset: the first
    // script behaviour whose script class is the asset's or derives from
    // it; null for 114 without one. Otherwise QueryComponentByClassID.
    Component* QueryComponentByClassIDOrScript(int classID, Object* script);
    int CountDerivedComponents(int classID) const;
    // Sets each entry's class ID from its component. Message dispatch and
    // component queries trust the entries, so a list that came from serialized
    // data (loading, cloning) is refreshed before use.
    void RefreshComponentClassIDs();

    // --- Layer and tag
    unsigned GetLayer() const { return m_Layer; }
    void SetLayer(unsigned layer);
    unsigned GetTag() const { return m_Tag; }
    void SetTag(unsigned tag);
    // Always false in the player.
    bool GetIsStatic() const { return false; }
    void SetIsStatic(bool) {}

    // --- Supported messages
    // The mask; -1 (left while inactive or being destroyed) is recomputed and stored.
    int GetSupportedMessages();
    int RecomputeComponentMessageMask();
    void UpdateMessageMask();

    // --- Messages
    // Sends to every component whose class handles the message; components
    // added by a handler are reached too. Returns the number of components,
    // 0 when a handler destroyed the game object.
    int SendMessageToComponents(const MessageIdentifier& message, MessageData& data);
    int SendMessageToComponents(const MessageIdentifier& message);
    bool WillHandleMessage(const MessageIdentifier& message);

    // The active game objects with a tag other than 0, and those with tag 0.
    static IntrusiveList& GetActiveTaggedGameObjects();
    static IntrusiveList& GetActiveUntaggedGameObjects();
    static GameObject* GetGameObjectOfNode(IntrusiveListNode* node) { return static_cast<ListNode<GameObject>*>(node)->GetData(); }

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    void RelinkActiveListNode();
    void AddMissingTransform();
    template<class TransferFunction> void TransferComponents(TransferFunction& transfer);

    Container m_Component;
    uint32_t m_Layer;
    uint16_t m_Tag;
    bool m_IsActive;
    bool m_IsDestroying;
    int m_SupportedMessages;
    std::string m_Name;
    ListNode<GameObject> m_ActiveListNode;
};

// Something attached to one game object.
class Component : public EditorExtension
{
    DECLARE_OBJECT_CLASS(Component, EditorExtension)
    DECLARE_OBJECT_SERIALIZE()
public:
    Component(BaseAllocator* allocator, int mode);
    // Tells the notification manager's receivers that the component goes.
    ~Component() override;

    const char* GetName() const override;
    void SetName(const char* name) override;
    void ClearForReload() override;

    // Virtual operations appended after EditorExtension's.
    virtual int GetSupportedMessages();
    virtual void OnSupportedMessagesChanged(int mask);
    virtual void WillDestroyComponent();
    virtual void Deactivate(int mode);

    // Null when detached.
    GameObject* GetGameObjectPtr() const { return m_GameObject.Resolve(); }
    GameObject& GetGameObject() const { return *m_GameObject.Resolve(); }
    // Whether the game object takes part in the scene; false when detached.
    bool IsActive() const;
    template<class T> T* QueryComponent() const
    {
        GameObject* go = GetGameObjectPtr();
        return go ? go->QueryComponent<T>() : nullptr;
    }

    // Nothing when detached.
    void SendMessageToGameObject(const MessageIdentifier& message, MessageData& data);
    void SendMessageToGameObject(const MessageIdentifier& message);

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        TransferImmediatePtr(transfer, m_GameObject, "m_GameObject", 0x10061);
    }

private:
    friend class GameObject;
    void SetGameObjectInternal(GameObject* go) { m_GameObject.SetPointer(go); }

    mutable ImmediatePtr<GameObject> m_GameObject;
};

Component* GameObject::QueryComponentByClassID(int classID)
{
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (Object::IsClassDerivedFrom(m_Component[i].first, classID))
            return m_Component[i].second.Resolve();
    return nullptr;
}

// Delivers the message to one component when its class handles it.
void SendMessageToComponentIfHandled(Component& component, const MessageIdentifier& message, MessageData& data);

template<class TransferFunction>
void GameObject::TransferComponents(TransferFunction& transfer)
{
    // Each entry is visited as a plain reference; after reading (or when the
    // transfer replaced an ID) it is a tagged ID resolved on first use.
    if constexpr (ReadsArraysElementByElement<TransferFunction>::value)
    {
        // Read element by element straight into the list, as the array of
        // pairs it is in the stream.
        m_Component.resize(transfer.ReadArraySize());
        for (ComponentPair& entry : m_Component)
        {
            std::pair<int, PPtr<Component> > reference;
            transfer.Transfer(reference, "data");
            entry.first = reference.first;
            entry.second.SetInstanceID(reference.second.GetInstanceID());
        }
        return;
    }
    TransferScratchVector<std::pair<int, PPtr<Component> > > scratch;
    std::vector<std::pair<int, PPtr<Component> > >& references = scratch.Get();
    if (!transfer.IsReading())
    {
        references.reserve(m_Component.size());
        for (const ComponentPair& entry : m_Component)
            references.push_back(std::make_pair(entry.first, PPtr<Component>::FromInstanceID(entry.second.GetInstanceID())));
    }
    transfer.Transfer(references, "m_Component", 0x10061);
    if (transfer.IsReading())
    {
        m_Component.resize(references.size());
        for (size_t i = 0; i < references.size(); ++i)
        {
            m_Component[i].first = references[i].first;
            m_Component[i].second.SetInstanceID(references[i].second.GetInstanceID());
        }
        return;
    }
    for (size_t i = 0; i < references.size() && i < m_Component.size(); ++i)
        if (references[i].second.GetInstanceID() != m_Component[i].second.GetInstanceID())
            m_Component[i].second.SetInstanceID(references[i].second.GetInstanceID());
}

template<class TransferFunction>
void GameObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    TransferComponents(transfer);
    transfer.Transfer(m_Layer, "m_Layer", 0);
    transfer.Transfer(m_Name, "m_Name", 0);
    transfer.Transfer(m_Tag, "m_Tag", 0);
    uint8_t isActive = m_IsActive ? 1 : 0;
    transfer.Transfer(isActive, "m_IsActive", 1);
    if (transfer.IsReading())
        m_IsActive = isActive != 0;
    transfer.Align();
}
