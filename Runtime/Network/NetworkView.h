#pragma once
// The component that makes a game object take part in networking: it
// carries the object's view ID, copies the state of one observed component
// from its owner to the other peers (delta-compressed or every tick), keeps
// per player whether that player is in scope and has had the initial state,
// and is the target of remote procedure calls.
#include <string>
#include <vector>

#include "Platform/Network/KitTypes.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Network/ValuePacker.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Utilities/DynamicBitset.h"

class Component;
class MonoBehaviour;

// A view ID as a serialized field: the ID and the type; the level prefix
// is not stored.
template<> struct SerializeTraits<NetworkViewID>
{
    static const char* GetTypeString() { return "NetworkViewID"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMightContainReferences = false;
    static constexpr bool kIsPlainRecord = false;
    static constexpr int kVersion = 1;
    static constexpr int kNodeFlags = 0;
    template<class TransferFunction> static void Transfer(NetworkViewID& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.id, "m_ID", 16);
        transfer.Transfer(data.type, "m_Type", 16);
    }
};

// The bytes of the state a view last packed or applied.
typedef PackedState NetworkViewState;

// What the views ask of the areas above them, installed by the player.
struct NetworkViewPlayerHooks
{
    // A clone of the object at the world position and rotation, woken.
    Object* (*instantiateObject)(Object& source, const Vector3f& position, const Quaternionf& rotation);
    // The object destroyed as a script's Destroy without delay does it.
    void (*destroyObject)(Object& object);
};
void SetNetworkViewPlayerHooks(const NetworkViewPlayerHooks& hooks);
const NetworkViewPlayerHooks& GetNetworkViewPlayerHooks();

class NetworkView : public Behaviour
{
    DECLARE_OBJECT_CLASS(NetworkView, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum
    {
        kNoStateSynchronization = 0,
        kReliableDeltaCompressed = 1,
        kUnreliable = 2,
    };

    NetworkView(BaseAllocator* allocator, int mode);
    ~NetworkView() override;

    static void InitializeClass();
    static void CleanupClass();

    void PostLoad(int mode) override;
    void Reset() override;
    void Update() override {}
    void AddToManager() override;
    void RemoveFromManager() override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_StateSynchronization, "m_StateSynchronization");
        transfer.Transfer(m_Observed, "m_Observed");
        transfer.Transfer(m_ViewID, "m_ViewID");
    }

    // ---- script accessors
    int GetStateSynchronization() const { return m_StateSynchronization; }
    // Stores the value only: the list chosen when the view joined stays.
    void SetStateSynchronization(int mode) { m_StateSynchronization = mode; }
    Component* GetObserved() const;
    void SetObserved(Component* observed);
    const NetworkViewID& GetViewID() const { return m_ViewID; }
    void SetViewID(const NetworkViewID& viewID);
    int GetGroup() const { return m_Group; }
    // 0 to 31; anything else is refused with an error.
    void SetGroup(int group);
    const SystemAddress& GetOwnerAddress() const { return m_OwnerAddress; }

    // ---- per-player bits
    // False, with an error, for a player that is not connected.
    bool SetScope(int player, bool inScope);
    void SetScopeIndex(int index, bool inScope);
    // An index beyond the bits is put in scope first.
    bool IsInScope(int index);
    void SetInitialStateSent(int index, bool sent);
    bool HasSentInitialState(int index) const;
    // A new player's slot: its initial state not sent, in scope.
    void ResetSlot(int index);
    // Forgets the initial-state bits and the owner (the manager disconnected).
    void ClearConnectionState();
    void AssignSceneViewID();

    // ---- state
    // Writes the state message's header and the observed state; whether the
    // state changed (the message is worth sending).
    bool PackState(RakNet::BitStream& stream, NetworkViewState* newState, const NetworkViewState* deltaBase,
                   int messageID);
    void SendState(const SystemAddress& address, bool broadcast);
    void SendStateToAllButOwner() { SendState(m_OwnerAddress, true); }
    // The stream stands after the view ID of a state message.
    void ReceiveState(RakNet::BitStream& stream, const NetworkMessageInfo& info, int messageID);
    bool HasReceivedInitialState() const { return m_InitialStateReceived; }
    const NetworkViewState& GetLastSentState() const { return m_LastSentState; }

    // ---- remote procedure calls (scripts' arguments, Runtime/Network/NetworkRPC)
    void RPC(const std::string& name, int mode, MonoArray* arguments);
    void RPCToPlayer(const std::string& name, int player, MonoArray* arguments);

    ListNode<NetworkView>& GetAllViewsNode() { return m_AllNode; }

private:
    // Serialises the observed component through the packer; false (and
    // nothing written) for a missing observed object or an unsupported kind.
    enum ObservedResult
    {
        kObservedDone,
        kObservedMissing,
        kObservedUnsupported,
    };
    ObservedResult SerializeObserved(ValuePacker& packer, const NetworkMessageInfo& info);
    bool SerializeScript(MonoBehaviour& script, ValuePacker& packer, const NetworkMessageInfo& info);
    // What sending state needs of a player's row.
    struct StateRecipient
    {
        SystemAddress address;
        bool relayed;
    };
    void SendToPlayers(const std::vector<StateRecipient>& players, RakNet::BitStream& stream,
                       PacketReliability reliability, bool initial);

    int m_StateSynchronization;
    PPtr<Component> m_Observed;
    NetworkViewID m_ViewID;
    int m_Group;
    SystemAddress m_OwnerAddress;
    NetworkViewState m_LastSentState;
    NetworkViewState m_LastReceivedState;
    NetworkViewState m_NewState;
    DynamicBitset m_InitialStateSent;
    DynamicBitset m_Scope;
    bool m_InitialStateReceived;
    ListNode<NetworkView> m_AllNode;
    ListNode<NetworkView> m_Node;
    RakNet::BitStream m_Stream;
};
