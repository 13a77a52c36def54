/*
 * Copies the state of one observed component between peers. A sending view sorts the player
 * table's rows into those due a first full state and those due an update, packs the component
 * through a ValuePacker and hands the bytes to the peer, directly or through the proxy. A
 * receiving view runs the same serialisation in reading mode and writes the values back. In delta
 * mode both sides keep the last state exchanged as the base for the next, so an initial state has
 * to come before the first update. The manager calls in through the hooks that InitializeClass
 * installs.
 */
#include "Runtime/Network/NetworkView.h"

#include <cstring>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Network/NetworkLog.h"
#include "Runtime/Network/NetworkMessages.h"
#include "Runtime/Network/NetworkRPC.h"

IMPLEMENT_CLASS(NetworkView, &NetworkView::InitializeClass, &NetworkView::CleanupClass)
IMPLEMENT_OBJECT_SERIALIZE(NetworkView)

static_assert(sizeof(NetworkMessageInfo) == 24, "the script record is 24 bytes");
// SerializeScript hands this record to the script runtime by address, so the layout is part of the
// contract with the managed type: sender at 8 and viewID at 12 leave 12 bytes for the ID within
// the 24.
static_assert(offsetof(NetworkMessageInfo, sender) == 8 && offsetof(NetworkMessageInfo, viewID) == 12,
              "the script record's fields stand at 0, 8 and 12");

namespace
{
// Both pointers are null until SetNetworkViewPlayerHooks runs. The getter returns a reference to
// this object, so a reference kept by a caller sees later installs too.
NetworkViewPlayerHooks gPlayerHooks = {};

// The thresholds below which a float counts as unchanged: 1e-5 and 1e-4
// as the wire's 32-bit constants.
float FloatFromBits(uint32_t bits)
{
    // memcpy reinterprets the bits without breaking the aliasing rules, as a pointer cast would.
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}
const float kPositionDelta = FloatFromBits(0x3727C5ACu);
const float kRotationDelta = FloatFromBits(0x38D1B717u);
const float kAnimationDelta = 0.01f;

// A checked downcast: null and objects of another class both give null, so SerializeObserved can
// try one kind after another.
template<class T> T* As(Object* object)
{
    return object != nullptr && object->IsDerivedFrom<T>() ? static_cast<T*>(object) : nullptr;
}

// The manager's hooks into the views.
NetworkViewID HookViewID(NetworkView& view)
{
    return view.GetViewID();
}
int HookGroup(NetworkView& view)
{
    return view.GetGroup();
}
SystemAddress HookOwner(NetworkView& view)
{
    return view.GetOwnerAddress();
}
void HookReceiveState(NetworkView& view, RakNet::BitStream& stream, const NetworkMessageInfo& info, int messageID)
{
    view.ReceiveState(stream, info, messageID);
}
// With toAll the state goes to the rows whose address is not the owner's; otherwise the server's
// address is the single target and broadcast is off.
void HookSendState(NetworkView& view, bool toAll)
{
    if (toAll)
        view.SendStateToAllButOwner();
    else
    {
        NetworkManager& manager = GetNetworkManager();
        view.SendState(manager.GetServerAddress(), false);
    }
}
void HookClearConnectionState(NetworkView& view)
{
    view.ClearConnectionState();
}
void HookResetSlot(NetworkView& view, int slot)
{
    view.ResetSlot(slot);
}

const char* InOrOut(bool inScope)
{
    return inScope ? "in" : "out of";
}
} // namespace

void SetNetworkViewPlayerHooks(const NetworkViewPlayerHooks& hooks)
{
    gPlayerHooks = hooks;
}

const NetworkViewPlayerHooks& GetNetworkViewPlayerHooks()
{
    return gPlayerHooks;
}

// Fills the manager's table with the free functions above, which forward to the view they are
// handed. CleanupClass puts an empty table and a null name hook back, so the two calls belong in
// pairs.
void NetworkView::InitializeClass()
{
    NetworkViewHooks hooks;
    hooks.getViewID = &HookViewID;
    hooks.getGroup = &HookGroup;
    hooks.getOwnerAddress = &HookOwner;
    hooks.receiveState = &HookReceiveState;
    hooks.sendState = &HookSendState;
    hooks.clearConnectionState = &HookClearConnectionState;
    hooks.resetSlot = &HookResetSlot;
    SetNetworkViewHooks(hooks);
    SetRPCNameHook(&RegisterRPCName);
}

void NetworkView::CleanupClass()
{
    SetNetworkViewHooks(NetworkViewHooks());
    SetRPCNameHook(nullptr);
}

NetworkView::NetworkView(BaseAllocator* allocator, int mode)
    : Behaviour(allocator, mode)
    , m_StateSynchronization(kReliableDeltaCompressed)
    , m_Group(0)
    , m_OwnerAddress(UNASSIGNED_SYSTEM_ADDRESS)
    , m_InitialStateReceived(false)
    , m_AllNode(this)
    , m_Node(this)
{
}

// Both nodes are embedded in the view, so they have to leave their lists before the memory goes,
// or the manager's lists would link to a dead object.
NetworkView::~NetworkView()
{
    m_Node.RemoveFromList();
    m_AllNode.RemoveFromList();
}

void NetworkView::Reset()
{
    Super::Reset();
    // The test is on the stored instance ID, not on the dereferenced object: a reference that is
    // set but does not resolve is kept, and an empty one falls back to the object's own Transform.
    if (m_Observed.GetInstanceID() == 0)
        if (GameObject* gameObject = GetGameObjectPtr())
            m_Observed = gameObject->QueryComponent<Transform>();
}

// The order matters. The scene ID is assigned or validated first, then stamped with the manager's
// current level prefix, which is not serialized, and the reset for persistent views comes last so
// that it overrides both.
void NetworkView::PostLoad(int mode)
{
    Super::PostLoad(mode);
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager != nullptr && !m_AllNode.IsInList())
        manager->GetAllViews().PushBack(m_AllNode);
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->IsActive())
        AssignSceneViewID();
    if ((mode & 1) != 0 && m_ViewID.type == NetworkViewID::kSceneID && manager != nullptr)
        m_ViewID.levelPrefix = (uint32_t)manager->GetLevelPrefix();
    // A prefab's view never has an ID of its own.
    if (IsPersistent())
        m_ViewID = NetworkViewID();
}

void NetworkView::AddToManager()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return;
    if (!m_AllNode.IsInList())
        manager->GetAllViews().PushBack(m_AllNode);
    // Unlinking first lets the view be added again after its synchronization mode changed: it
    // moves to the list for the new mode instead of standing in two.
    m_Node.RemoveFromList();
    if (m_StateSynchronization != kNoStateSynchronization)
        manager->GetStateSyncViews().PushBack(m_Node);
    else
        manager->GetNonSyncViews().PushBack(m_Node);
}

void NetworkView::RemoveFromManager()
{
    // Leaves m_AllNode linked: a view taken out of the sync lists still counts among all views
    // until it is destroyed.
    m_Node.RemoveFromList();
}

// Gives IDs while the world is not playing; during play the call returns at once and the ID stays.
// An unassigned view takes the next scene ID, while one that already has an ID takes whatever
// ValidateSceneViewID returns, which may replace it.
void NetworkView::AssignSceneViewID()
{
    if (IsWorldPlaying())
        return;
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return;
    if (m_ViewID == NetworkViewID::Unassigned())
    {
        NetworkDebugLog("Allocating scene view ID to new object");
        m_ViewID = manager->GetNextSceneViewID();
    }
    else
        m_ViewID = manager->ValidateSceneViewID(this, m_ViewID);
}

Component* NetworkView::GetObserved() const
{
    return m_Observed.Dereference();
}

void NetworkView::SetObserved(Component* observed)
{
    m_Observed = observed;
}

// Stores the ID and derives the owner's address from it. An ID from this player's own range gives
// this peer's internal address, and on the server another owner's index is looked up. On a client,
// an ID owned by someone else leaves the address unassigned. Without a manager the ID is still
// stored, with no owner.
void NetworkView::SetViewID(const NetworkViewID& viewID)
{
    NetworkLog("Assigning a view ID: old view ID '%s', new view ID '%s'\n", m_ViewID.ToString().c_str(),
               viewID.ToString().c_str());
    m_OwnerAddress = UNASSIGNED_SYSTEM_ADDRESS;
    if (NetworkManager* manager = GetNetworkManagerPtr())
    {
        const int owner = manager->GetViewIDAllocator().FindOwner(viewID);
        if (owner == manager->GetPlayerID())
            m_OwnerAddress = manager->GetPeer()->GetInternalID(UNASSIGNED_SYSTEM_ADDRESS);
        else if (manager->IsServer())
            m_OwnerAddress = manager->GetSystemAddressFromIndex(owner);
        // Slots added here start in scope, while bits that already exist keep their value. With 3
        // bits and 8 slots, bits 3 to 7 become true and bits 0 to 2 stay.
        const uint32_t slots = manager->GetSlotCount();
        if (m_Scope.size() < slots)
            m_Scope.resize(slots, true);
    }
    m_ViewID = viewID;
}

void NetworkView::SetGroup(int group)
{
    if (group < 0 || group > 31)
    {
        NetworkError("Groups must be between 0 and 31.");
        return;
    }
    m_Group = group;
}

// ------------------------------------------------------------ per-player bits

bool NetworkView::SetScope(int player, bool inScope)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    // Scope bits are indexed by the table row's initIndex, not by the player number, so the number
    // has to be translated first. A missing manager is reported like an unknown player.
    const PlayerTable* entry = manager != nullptr ? manager->GetPlayerEntry(player) : nullptr;
    if (entry == nullptr)
    {
        NetworkError("Player index %d not found when setting scope in network view %s", player,
                     m_ViewID.ToString().c_str());
        return false;
    }
    SetScopeIndex(entry->initIndex, inScope);
    return true;
}

void NetworkView::SetScopeIndex(int index, bool inScope)
{
    if (index < 0)
        return;
    if ((uint32_t)index >= m_Scope.size())
    {
        m_Scope.resize((uint32_t)index + 1, false);
        m_Scope.set((uint32_t)index, inScope);
        NetworkDebugLog("New scope index %d is now %s scope for %s", index, InOrOut(inScope),
                        m_ViewID.ToString().c_str());
        return;
    }
    m_Scope.set((uint32_t)index, inScope);
    NetworkDebugLog("Scope index %d is now %s scope for %s", index, InOrOut(inScope), m_ViewID.ToString().c_str());
}

// Not const, because asking about an index past the end grows the bits. With 3 bits, asking for
// index 5 makes 6 of them: 5 is in scope, and 3 and 4 start out of scope until SetScopeIndex or
// ResetSlot sets them.
bool NetworkView::IsInScope(int index)
{
    if (index < 0)
        return false;
    if ((uint32_t)index >= m_Scope.size())
    {
        m_Scope.resize((uint32_t)index + 1, false);
        m_Scope.set((uint32_t)index, true);
    }
    return m_Scope.test((uint32_t)index);
}

void NetworkView::SetInitialStateSent(int index, bool sent)
{
    if (index < 0)
        return;
    if ((uint32_t)index >= m_InitialStateSent.size())
    {
        m_InitialStateSent.resize((uint32_t)index + 1, false);
        m_InitialStateSent.set((uint32_t)index, sent);
        return;
    }
    m_InitialStateSent.set((uint32_t)index, sent);
    NetworkDebugLog("Initial state being sent to index %d", index);
}

// An index outside the bits counts as not sent, so a slot seen for the first time gets the initial
// state before any update.
bool NetworkView::HasSentInitialState(int index) const
{
    return index >= 0 && (uint32_t)index < m_InitialStateSent.size() && m_InitialStateSent.test((uint32_t)index);
}

void NetworkView::ResetSlot(int index)
{
    if (index < 0)
        return;
    // The initial-state bits need no growth here, since a missing bit already reads as not sent.
    // The scope bits do, because this slot has to end up true.
    if ((uint32_t)index < m_InitialStateSent.size())
        m_InitialStateSent.reset((uint32_t)index);
    if ((uint32_t)index >= m_Scope.size())
        m_Scope.resize((uint32_t)index + 1, false);
    m_Scope.set((uint32_t)index, true);
}

void NetworkView::ClearConnectionState()
{
    // Dropping the bits makes each slot read as not sent, so the next SendState gives its
    // recipients an initial state again. The scope bits are left alone.
    m_InitialStateSent.resize(0);
    m_OwnerAddress = UNASSIGNED_SYSTEM_ADDRESS;
}

// ------------------------------------------------------------ state

NetworkView::ObservedResult NetworkView::SerializeObserved(ValuePacker& packer, const NetworkMessageInfo& info)
{
    // Returns before the packer is touched, so a missing object adds nothing to the stream.
    Component* observed = GetObserved();
    if (observed == nullptr)
        return kObservedMissing;
    // One path serves both directions. The locals start with the component's current values;
    // writing sends them, and reading overwrites them before they are applied. The order of the
    // Serialize calls is therefore the wire format, and changing it breaks peers that use the old
    // order.
    const bool reading = packer.IsReading();
    if (Rigidbody* body = As<Rigidbody>(observed))
    {
        Vector3f position = body->GetPosition();
        Quaternionf rotation = body->GetRotation();
        Vector3f velocity = body->GetVelocity();
        Vector3f angular = body->GetAngularVelocity();
        packer.SerializeVector3(position, kPositionDelta);
        packer.SerializeQuaternion(rotation, kRotationDelta);
        packer.SerializeVector3(velocity, kPositionDelta);
        packer.SerializeVector3(angular, kPositionDelta);
        // Applied only once the whole group has been read without error, so a message that ends
        // early never leaves the body with a new position and an old velocity.
        if (reading && packer.IsOK())
        {
            body->SetPosition(position);
            body->SetRotation(rotation);
            body->SetVelocity(velocity);
            body->SetAngularVelocity(angular);
        }
        return kObservedDone;
    }
    if (Transform* transform = As<Transform>(observed))
    {
        Vector3f position = transform->GetLocalPosition();
        Quaternionf rotation = transform->GetLocalRotation();
        Vector3f scale = transform->GetLocalScale();
        packer.SerializeVector3(position, kPositionDelta);
        packer.SerializeQuaternion(rotation, kRotationDelta);
        packer.SerializeVector3(scale, kPositionDelta);
        if (reading && packer.IsOK())
            transform->SetLocalTRS(position, rotation, scale);
        return kObservedDone;
    }
    if (Animation* animation = As<Animation>(observed))
    {
        // No count goes over the wire: each side walks its own list, so both need the same states
        // in the same order. The check sits inside the loop, so states read before a failure stay
        // applied.
        const int count = animation->GetStateCount();
        for (int i = 0; i < count; ++i)
        {
            AnimationState* state = animation->GetStateAtIndex(i);
            bool enabled = state->GetEnabled();
            float weight = state->GetWeight();
            float time = (float)state->GetTime();
            packer.SerializeBool(enabled);
            packer.SerializeFloat(weight, kAnimationDelta);
            packer.SerializeFloat(time, kAnimationDelta);
            if (reading && packer.IsOK())
            {
                state->SetEnabled(enabled);
                state->SetWeight(weight);
                state->SetTime(time);
            }
        }
        return kObservedDone;
    }
    if (MonoBehaviour* script = As<MonoBehaviour>(observed))
    {
        SerializeScript(*script, packer, info);
        return kObservedDone;
    }
    return kObservedUnsupported;
}

// Lets the script read or write the stream itself. An inactive object, a script without an
// instance or one lacking the method gives false with nothing packed; SerializeObserved still
// reports kObservedDone in these cases.
bool NetworkView::SerializeScript(MonoBehaviour& script, ValuePacker& packer, const NetworkMessageInfo& info)
{
    GameObject* gameObject = script.GetGameObjectPtr();
    MonoObject* instance = script.GetInstance();
    MonoManager* mono = GetMonoManagerIfExists();
    if (gameObject == nullptr || !gameObject->IsActive() || instance == nullptr || mono == nullptr)
        return false;
    MonoMethod* method = script.GetMethod(MonoBehaviour::kSerializeNetView);
    MonoClass* streamClass = mono->GetCommonClasses().bitStream;
    if (method == nullptr || streamClass == nullptr)
        return false;
    MonoObject* stream = NewScriptingObject(streamClass);
    if (stream == nullptr)
        return false;
    // The managed stream holds a bare pointer to the packer, which lives on the stack of PackState
    // or ReceiveState, so it must not outlive this call.
    ScriptingObjectFirstField(stream) = &packer;
    // Mono takes a value-type argument as a pointer to its data. The copy keeps the script from
    // writing through to the caller's const record.
    NetworkMessageInfo copy = info;
    void* arguments[2] = { stream, &copy };
    MonoObject* exception = nullptr;
    mono_runtime_invoke(method, instance, arguments, &exception);
    // Later use of the stream from the script fails.
    ScriptingObjectFirstField(stream) = nullptr;
    // Checked after the pointer is cleared, so a script that threw cannot keep a usable stream
    // either.
    if (exception != nullptr)
    {
        LogScriptingException(exception, script.GetInstanceID(), std::string());
        return false;
    }
    return true;
}

// Header order: the proxy byte if a client uses the proxy, the timestamp ID and 64-bit time, the
// message ID, the view ID, then the state. False means a missing or unsupported component or no
// change, but the header is in the stream by then, so the caller has to decide whether to send.
bool NetworkView::PackState(RakNet::BitStream& stream, NetworkViewState* newState, const NetworkViewState* deltaBase,
                            int messageID)
{
    NetworkManager& manager = GetNetworkManager();
    stream.Reset();
    if (manager.IsClient() && manager.GetUseProxy())
        stream.Write((unsigned char)MsgProxyToServer);
    stream.Write((unsigned char)ID_TIMESTAMP);
    stream.Write((uint64_t)RakNet::GetTime());
    stream.Write((unsigned char)messageID);
    NetworkViewID::Write(m_ViewID, stream);

    NetworkMessageInfo info;
    // There is no incoming message when packing, so the script sees -1 for both the time and the
    // sender.
    info.timestamp = -1.0;
    info.sender = -1;
    info.viewID = m_ViewID;
    ObservedResult result;
    bool changed;
    if (newState != nullptr)
    {
        // Cleared before the base is read, so newState and deltaBase must be different buffers. A
        // null or empty base reaches the packer as null.
        newState->clear();
        ValuePacker packer(stream, newState, deltaBase != nullptr && !deltaBase->empty() ? deltaBase->data() : nullptr,
                           deltaBase != nullptr ? deltaBase->size() : 0, false);
        result = SerializeObserved(packer, info);
        changed = packer.HasChanged();
    }
    else
    {
        ValuePacker packer(stream, false);
        result = SerializeObserved(packer, info);
        changed = packer.HasChanged();
    }
    if (result == kObservedUnsupported)
    {
        Component* observed = GetObserved();
        NetworkError("Network View synchronization of  %s is not supported. Pack the state manually from a script.",
                     observed != nullptr ? observed->GetClassName().c_str() : "");
        return false;
    }
    return result == kObservedDone && changed;
}

void NetworkView::SendToPlayers(const std::vector<StateRecipient>& players, RakNet::BitStream& stream,
                                PacketReliability reliability, bool initial)
{
    NetworkManager& manager = GetNetworkManager();
    RakPeerInterface& peer = *manager.GetPeer();
    // The directly connected players get the message in one hand-over to the kit.
    std::vector<SystemAddress> direct;
    direct.reserve(players.size());
    for (const StateRecipient& player : players)
        if (!player.relayed)
            direct.push_back(player.address);
    // The shortfall between recipients and SendToEach's result counts as failures, with one error
    // for each: 5 recipients and a result of 3 log two errors.
    if (!direct.empty())
        for (int failed = (int)direct.size() - peer.SendToEach(&stream, HIGH_PRIORITY, reliability, 0, direct.data(),
                                                               (int)direct.size());
             failed > 0; --failed)
            NetworkError(initial ? "Failed to send initial update" : "Failed to send state update");
    for (const StateRecipient& player : players)
    {
        if (!player.relayed)
            continue;
        // Each relayed player needs a stream of its own, because the destination address stands
        // before the copied message.
        RakNet::BitStream relayed;
        relayed.Write((unsigned char)MsgProxyToClient);
        relayed.Write(player.address);
        relayed.Write(reinterpret_cast<const char*>(stream.GetData()), stream.GetNumberOfBytesUsed());
        NetworkLog(initial ? "Sending initial state relay message through proxy, destination is %s"
                           : "Sending state update relay message through proxy, destination is %s",
                   player.address.ToString().c_str());
        if (!peer.Send(&relayed, HIGH_PRIORITY, reliability, 0, manager.GetProxyAddress(), false))
            NetworkError(initial ? "Failed to send relayed initial update" : "Failed to send relayed state update");
    }
}

// With broadcast the address is the one to leave out; without it, the only one to reach. For owner
// A and rows A, B and C on the server, a broadcast skips A; if B already had its initial state and
// C did not, B gets an update and C an initial state, provided both are in scope and may be sent
// to.
void NetworkView::SendState(const SystemAddress& address, bool broadcast)
{
    NetworkManager& manager = GetNetworkManager();
    if (m_StateSynchronization != kReliableDeltaCompressed && m_StateSynchronization != kUnreliable)
        return;
    const bool reliable = m_StateSynchronization == kReliableDeltaCompressed;
    // The table may change while scripts serialise: the recipients are
    // copied out of it before any packing.
    const std::vector<PlayerTable>& players = manager.GetPlayerTable();
    std::vector<StateRecipient> updates, initials;
    updates.reserve(players.size());
    for (const PlayerTable& player : players)
    {
        const bool addressTest = broadcast ? player.playerAddress != address : player.playerAddress == address;
        // A client accepts each row of its table, whatever the address or group; the scope bit
        // still applies.
        const bool qualifies = (addressTest && manager.MaySendToPlayer(player.playerAddress, m_Group)) || manager.IsClient();
        if (!qualifies || !IsInScope(player.initIndex))
            continue;
        if (HasSentInitialState(player.initIndex))
            updates.push_back(StateRecipient{ player.playerAddress, player.relayed });
        else
        {
            initials.push_back(StateRecipient{ player.playerAddress, player.relayed });
            SetInitialStateSent(player.initIndex, true);
        }
    }

    if (!updates.empty())
    {
        const bool changed = reliable ? PackState(m_Stream, &m_NewState, &m_LastSentState, MsgStateUpdate)
                                      : PackState(m_Stream, nullptr, nullptr, MsgStateUpdate);
        if (changed)
        {
            // Deltas need reliable, ordered delivery, since each one builds on the state before
            // it. Unreliable updates do not depend on each other, so a late one can be dropped.
            SendToPlayers(updates, m_Stream, reliable ? RELIABLE_ORDERED : UNRELIABLE_SEQUENCED, false);
            NetworkLog("Sending generic state update, broadcast %s, view ID '%s'\n", broadcast ? "on" : "off",
                       m_ViewID.ToString().c_str());
            // The base moves on only when a message went out. An unchanged state is not sent, so
            // the receivers still hold the old base.
            if (reliable)
                m_LastSentState.swap(m_NewState);
        }
    }
    if (!initials.empty())
    {
        // Packed without a base, as the recipient has none, and sent whatever PackState returns.
        // Delivery is reliable in both modes because the slot is already marked as sent.
        if (reliable)
            PackState(m_Stream, &m_NewState, nullptr, MsgInitialState);
        else
            PackState(m_Stream, nullptr, nullptr, MsgInitialState);
        SendToPlayers(initials, m_Stream, RELIABLE_ORDERED, true);
        NetworkLog("Sending generic initial state update, broadcast %s, view ID '%s'\n", broadcast ? "on" : "off",
                   m_ViewID.ToString().c_str());
        if (reliable)
            m_LastSentState.swap(m_NewState);
    }
}

// Decodes by this view's own synchronization mode. The message does not carry the mode, so sender
// and receiver have to be set alike.
void NetworkView::ReceiveState(RakNet::BitStream& stream, const NetworkMessageInfo& info, int messageID)
{
    if (messageID == MsgInitialState)
    {
        m_InitialStateReceived = true;
        // The sender packed the initial state without a base, so the old one is dropped to make
        // the packer read it the same way.
        m_LastReceivedState.clear();
    }
    else if (m_StateSynchronization == kReliableDeltaCompressed && !m_InitialStateReceived)
    {
        NetworkError("Received state update for view ID %s but no initial state has ever been sent. Ignoring message.\n",
                     m_ViewID.ToString().c_str());
        return;
    }
    ObservedResult result;
    if (m_StateSynchronization == kReliableDeltaCompressed)
    {
        // m_NewState is scratch shared with the sending side; it is cleared before each use, and
        // the swap below turns it into the base for the next update.
        m_NewState.clear();
        ValuePacker packer(stream, &m_NewState, m_LastReceivedState.empty() ? nullptr : m_LastReceivedState.data(),
                           m_LastReceivedState.size(), true);
        result = SerializeObserved(packer, info);
    }
    else
    {
        ValuePacker packer(stream, true);
        result = SerializeObserved(packer, info);
    }
    if (result == kObservedMissing)
        NetworkPlainLog("Receiving state for an object whose network view exists but the observed object no longer exists");
    else if (result == kObservedUnsupported)
        NetworkError("Network View synchronization error. Received packet but the observed class is not supported as a synchronization type");
    NetworkLog("Received state update for view ID %s\n", m_ViewID.ToString().c_str());
    if (m_StateSynchronization == kReliableDeltaCompressed)
        m_LastReceivedState.swap(m_NewState);
}
