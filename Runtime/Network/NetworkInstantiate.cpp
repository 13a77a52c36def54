// The network manager's view IDs (allocation in batches, scene IDs), the
// networked instantiation and destruction of objects, the routing of RPCs
// between peers (direct, relayed by the server, through the proxy) and the
// server's RPC buffer, with the engine's four RPCs that carry them.
#include <algorithm>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Network/NetworkLog.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkMessages.h"
#include "Runtime/Network/NetworkRPC.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/ValuePacker.h"

namespace
{
// These strings identify the calls on the wire: RegisterEngineRPCs binds each one to its handler,
// and the senders pass the same constant. Peers that disagree on a name cannot reach each other's
// handler.
const char kInstantiateRPC[] = "__RPCNetworkInstantiate";
const char kRequestBatchRPC[] = "__RPCRequestViewIDBatch";
const char kReceiveBatchRPC[] = "__RPCReceiveViewIDBatch";
const char kDestroyRPC[] = "__RPCNetworkDestroy";

// Used both when an instantiate call is first sent and when the server relays one, so the server
// buffers it whichever peer it came from.
const int kAllBuffered = kRPCModeAll | kRPCModeBuffered;
// The largest value of the index byte is kept to mean "no single component", which leaves 0 to 254
// for real component indices.
const unsigned char kWholeGameObject = 255;
// The fewest bits a view ID takes on the wire.
const unsigned kShortestViewIDBits = 16;
// View IDs of an instantiate message up to this count stay on the stack.
const int kInlineViewIDs = 1999 / 12;

NetworkView* ViewOf(IntrusiveListNode* node)
{
    // The cast is unchecked, so the node must come from a list of network views and must not be
    // the list's End(). The loops below test for End() before they call this.
    return static_cast<ListNode<NetworkView>*>(node)->GetData();
}

template<class T> T* As(Object* object)
{
    // A null pointer gives null as well, so component slots and hook results can be passed without
    // a test of their own.
    return object != nullptr && object->IsDerivedFrom<T>() ? static_cast<T*>(object) : nullptr;
}

// Every network view of the hierarchy, in traversal order: the game
// object's components in their order, then each child's, depth first.
void CollectViews(GameObject& gameObject, std::vector<NetworkView*>& views)
{
    // This order is part of the protocol. The sender numbers the views of its prefab with it and
    // the receiver numbers those of its clone, so both must walk alike. With two views on the root
    // and one on a child, IDs 0 and 1 go to the root and ID 2 to the child.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (NetworkView* view = As<NetworkView>(gameObject.GetComponentPtrAtIndex(i)))
            views.push_back(view);
    Transform* transform = gameObject.QueryComponent<Transform>();
    if (transform == nullptr)
        return;
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
        if (Transform* child = transform->GetChild(i))
            if (GameObject* childObject = child->GetGameObjectPtr())
                CollectViews(*childObject, views);
}

// Sorts the hierarchy's script components into those with a managed instance and those without.
// For the latter it records the instance ID of the game object, once per broken component, so an
// object with two of them is listed twice.
void CollectScripts(GameObject& gameObject, std::vector<MonoBehaviour*>& scripts, std::vector<int>& missing)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        // The class ID is asked for by index, before the pointer is touched, because the component
        // pointer itself may be null here and would not reveal that the slot belongs to a script.
        if (gameObject.GetComponentClassIDAtIndex(i) != ClassID(MonoBehaviour))
            continue;
        MonoBehaviour* script = static_cast<MonoBehaviour*>(gameObject.GetComponentPtrAtIndex(i));
        if (script == nullptr || script->GetInstance() == nullptr)
            missing.push_back(gameObject.GetInstanceID());
        else
            scripts.push_back(script);
    }
    Transform* transform = gameObject.QueryComponent<Transform>();
    if (transform == nullptr)
        return;
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
        if (Transform* child = transform->GetChild(i))
            if (GameObject* childObject = child->GetGameObjectPtr())
                CollectScripts(*childObject, scripts, missing);
}

// The parameters of an instantiate call, in their order on the wire.
struct InstantiateParameters
{
    int group = 0;
    GUID guid;
    unsigned char componentIndex = kWholeGameObject;
    Vector3f position = Vector3f(0, 0, 0);
    Quaternionf rotation = Quaternionf(0, 0, 0, 1);
    // The view IDs, on the stack while they are few.
    int count = 0;
    NetworkViewID inlineIDs[kInlineViewIDs];
    std::vector<NetworkViewID> heapIDs;

    // The choice of storage follows from count alone: 1999 / 12 gives 166, so 166 IDs use the
    // inline array and 167 use the heap. Call Resize first and fetch the pointer again after it.
    NetworkViewID* IDs() { return count <= kInlineViewIDs ? inlineIDs : heapIDs.data(); }
    // IDs are not carried over when the count crosses the inline limit, so the size has to be set
    // before the first ID is stored.
    void Resize(int viewCount)
    {
        count = viewCount;
        if (count > kInlineViewIDs)
            heapIDs.resize((size_t)count);
    }

    // Read takes the same fields in the same order, and nothing on the wire names them. A field
    // added, dropped or moved here must change there too.
    void Write(RakNet::BitStream& stream)
    {
        ValuePacker packer(stream, false);
        packer.SerializeInt(group);
        for (int i = 0; i < 4; ++i)
        {
            int word = (int)guid.data[i];
            packer.SerializeInt(word);
        }
        // The index travels as a signed char where char is signed: 255 leaves as -1, and the cast
        // back to unsigned char in Read restores 255.
        char index = (char)componentIndex;
        packer.SerializeChar(index);
        packer.SerializeVector3(position);
        packer.SerializeQuaternion(rotation);
        packer.SerializeInt(count);
        for (int i = 0; i < count; ++i)
            packer.SerializeViewID(IDs()[i]);
    }

    // False when the parameters are cut short or name more view IDs than
    // their bits can hold; nothing is allocated for such a count.
    bool Read(RakNet::BitStream& stream)
    {
        ValuePacker packer(stream, true);
        packer.SerializeInt(group);
        for (int i = 0; i < 4; ++i)
        {
            int word = 0;
            packer.SerializeInt(word);
            guid.data[i] = (uint32_t)word;
        }
        char index = 0;
        packer.SerializeChar(index);
        componentIndex = (unsigned char)index;
        packer.SerializeVector3(position);
        packer.SerializeQuaternion(rotation);
        int viewCount = 0;
        packer.SerializeInt(viewCount);
        // The count comes from the wire, so it is weighed against the bits that are left before
        // any storage is sized by it. A count of 100 needs at least 1600 unread bits. The product
        // is taken in 64 bits because a large int times 16 would overflow 32.
        if (!packer.IsOK() || viewCount < 0 ||
            (uint64_t)viewCount * kShortestViewIDBits > stream.GetNumberOfUnreadBits())
            return false;
        Resize(viewCount);
        for (int i = 0; i < count; ++i)
            packer.SerializeViewID(IDs()[i]);
        // The test above uses the shortest possible ID, so longer IDs can still run out of bits.
        // Ten IDs pass it with 170 bits left, yet fail here if they take more than 17 bits on
        // average.
        return packer.IsOK();
    }
};

// An engine RPC to one player, through the proxy for a relayed one.
bool SendEngineRPC(NetworkManager& manager, const char* name, const RakNet::BitStream* parameters,
                   const SystemAddress& to, bool relayed, RakNetTime* timestamp)
{
    const char* data = parameters != nullptr ? reinterpret_cast<const char*>(parameters->GetData()) : nullptr;
    const unsigned bits = parameters != nullptr ? parameters->GetNumberOfBitsUsed() : 0;
    RakPeerInterface& peer = *manager.GetPeer();
    // Reliable and ordered on channel 0, like the other sends here, so calls to the same peer keep
    // their order and a destroy cannot overtake the instantiate sent before it.
    if (!relayed)
        return peer.RPC(name, data, bits, HIGH_PRIORITY, RELIABLE_ORDERED, 0, to, false, timestamp);
    // A relayed call is addressed to the proxy, so the player it is meant for has to be named in
    // the header.
    RakNet::BitStream header;
    header.Write((unsigned char)MsgProxyToClient);
    header.Write(to);
    return peer.RPC(name, data, bits, HIGH_PRIORITY, RELIABLE_ORDERED, 0, manager.GetProxyAddress(), false, timestamp,
                    &header);
}

// The parameters of an arriving RPC as a stream read from its start.
struct ArrivingParameters
{
    // The stream refers to the call's own input instead of copying it, so it must not outlive the
    // handler's RPCParameters. The bit count is rounded up to whole bytes: 13 bits make 2 bytes.
    explicit ArrivingParameters(const RPCParameters& parameters)
        : stream(const_cast<unsigned char*>(parameters.input), (parameters.numberOfBitsOfData + 7) / 8, false)
    {
        // Moves the end back from the rounded byte count to the real one, 13 instead of 16 bits,
        // so that a read past the parameters fails and does not return padding.
        stream.SetWriteOffset(parameters.numberOfBitsOfData);
    }
    RakNet::BitStream stream;
};

// The manager an engine RPC arrives at, when the caller may be heard.
NetworkManager* ManagerHearing(const RPCParameters& parameters)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return nullptr;
    // The four engine handlers pass through here before they read any parameters, so a call from
    // an address outside the session has no effect beyond the logged error.
    if (!manager->IsFromConnectedPlayer(parameters.sender))
    {
        NetworkErrorAlways("Dropped the call %s from %s, which is not a connected player.", parameters.functionName,
                           parameters.sender.ToString().c_str());
        return nullptr;
    }
    return manager;
}

void SendNetworkInstantiate(MonoBehaviour& script, const NetworkMessageInfo& info)
{
    MonoMethod* method = script.GetMethod(MonoBehaviour::kNetworkInstantiate);
    MonoObject* instance = script.GetInstance();
    if (method == nullptr || instance == nullptr)
        return;
    // The runtime takes a value-type argument by address. Each script gets a copy of its own, so a
    // handler that changes it does not affect what the next script receives.
    NetworkMessageInfo copy = info;
    void* arguments[1] = { &copy };
    MonoObject* exception = nullptr;
    mono_runtime_invoke(method, instance, arguments, &exception);
    if (exception != nullptr)
        LogScriptingException(exception, script.GetInstanceID(), std::string());
}

// Instantiates from read parameters; the clone, or null with an error.
Object* InstantiateFrom(NetworkManager& manager, InstantiateParameters& parameters, const SystemAddress& caller,
                        RakNetTime time)
{
    // Shared by the peer that calls Instantiate and by those that receive the call. It finds the
    // prefab by GUID, clones it through the player hook, hands out the view IDs and then notifies
    // the scripts. Sending, relaying and buffering are left to the callers.
    const std::map<GUID, PPtr<GameObject>, GUIDLess>& prefabs = manager.GetAssetToPrefab();
    std::map<GUID, PPtr<GameObject>, GUIDLess>::const_iterator found = prefabs.find(parameters.guid);
    if (found == prefabs.end())
    {
        NetworkError("Network.Instantiate on the receiving client failed because the asset couldn't be found in the project");
        return nullptr;
    }
    GameObject* prefab = found->second.Dereference();
    if (prefab == nullptr)
    {
        NetworkError("Network.Instantiate sent component but found asset is not a prefab.");
        return nullptr;
    }
    Object* source = prefab;
    if (parameters.componentIndex != kWholeGameObject)
    {
        // The index was chosen against the sender's prefab, so it is tested again against this
        // peer's own copy.
        if (parameters.componentIndex >= prefab->GetComponentCount())
        {
            NetworkError("Network.Instantiate component index is out of bounds.");
            return nullptr;
        }
        source = prefab->GetComponentPtrAtIndex(parameters.componentIndex);
        if (source == nullptr)
        {
            NetworkError("Network.Instantiate component index is out of bounds.");
            return nullptr;
        }
    }
    const NetworkViewPlayerHooks& hooks = GetNetworkViewPlayerHooks();
    // Without a hook no clone can be made. Unlike the failures above, this one returns null
    // without a message.
    if (hooks.instantiateObject == nullptr)
        return nullptr;
    Object* clone = hooks.instantiateObject(*source, parameters.position, parameters.rotation);
    // The clone has the kind of its source: a game object, or a component when an index was sent.
    // In both cases the views and scripts are collected from the game object at the root.
    GameObject* root = As<GameObject>(clone);
    if (root == nullptr)
        if (Component* component = As<Component>(clone))
            root = component->GetGameObjectPtr();
    // A clone with no game object has no hierarchy to walk, so it goes back without view IDs and
    // without notifying any script.
    if (root == nullptr)
        return clone;

    std::vector<NetworkView*> views;
    CollectViews(*root, views);
    // Pairs IDs and views by position up to the shorter of the two. With three views and two IDs,
    // the first two views are set, the third is left as cloned, and the mismatch is reported.
    const size_t assigned = std::min(views.size(), (size_t)parameters.count);
    for (size_t i = 0; i < assigned; ++i)
        views[i]->SetViewID(parameters.IDs()[i]);
    if (views.size() != (size_t)parameters.count)
        NetworkError("Network.Instantiate received non-matching number of view id's as contained in prefab");

    // The views already have their IDs at this point, so a script handler can use them at once.
    // The timestamp is converted from milliseconds to seconds: 2500 becomes 2.5.
    NetworkMessageInfo info;
    info.timestamp = (double)time / 1000.0;
    info.sender = manager.GetIndexFromSystemAddress(caller);
    info.viewID = NetworkViewID::Unassigned();
    std::vector<MonoBehaviour*> scripts;
    std::vector<int> missing;
    CollectScripts(*root, scripts, missing);
    for (int instanceID : missing)
        if (Object* object = Object::FindInstanceInMemory(instanceID))
            NetworkError("Network instantiated object, %s, has a missing script component attached", object->GetName());
    // The ID is taken while the clone surely exists. Afterwards the pointer is only compared with
    // what the lookup returns, not dereferenced, since a handler may have destroyed the object.
    const int cloneID = clone->GetInstanceID();
    for (MonoBehaviour* script : scripts)
    {
        // A handler may destroy the clone.
        if (Object::FindInstanceInMemory(cloneID) != clone)
            return nullptr;
        SendNetworkInstantiate(*script, info);
    }
    // The last handler may have destroyed the clone too, so the caller gets the pointer only if
    // the object is still there.
    return Object::FindInstanceInMemory(cloneID) == clone ? clone : nullptr;
}
} // namespace

void NetworkManager::SetLevelPrefix(int prefix)
{
    // 0x7FFF is 32767, the largest 15-bit value. A prefix outside the range is refused, not
    // truncated, as truncation would make two levels share a prefix: 32768 would turn into 0.
    if (prefix < 0 || prefix > 0x7FFF)
    {
        NetworkError("Level prefix %d does not fit the 15 bits of scene view IDs; the prefix stays %d.", prefix,
                     m_LevelPrefix);
        return;
    }
    m_LevelPrefix = prefix;
}

// ------------------------------------------------------------ view IDs

NetworkViewID NetworkManager::AllocateViewID()
{
    // The server grants itself the missing batches at once, so the allocation below can already
    // draw on them. A client can only ask: the answer comes later, through ReceiveViewIDBatchRPC,
    // and this call has to live on the IDs it already holds.
    const int more = m_NetworkViewIDAllocator.ShouldRequestMoreBatches();
    if (more > 0 && IsServer())
    {
        for (int i = 0; i < more; ++i)
            m_NetworkViewIDAllocator.FeedAvailableBatchOnServer(m_NetworkViewIDAllocator.AllocateBatch(m_PlayerID));
    }
    else if (more > 0 && IsClient())
    {
        // Counted before the requests go out. ReceiveViewIDBatchRPC takes one off again for each
        // batch it accepts.
        m_NetworkViewIDAllocator.AddRequestsInFlight(more);
        const PlayerTable* server = GetPlayerEntryByAddress(m_ServerAddress);
        for (int i = 0; i < more; ++i)
            if (server == nullptr || !SendEngineRPC(*this, kRequestBatchRPC, nullptr, m_ServerAddress, false, nullptr))
                NetworkError("Failed to request view id batch");
    }
    // May yield Unassigned, most likely on a client that uses up its IDs faster than batches
    // arrive. The error is logged and Unassigned is returned, so callers have to expect it.
    const NetworkViewID viewID = m_NetworkViewIDAllocator.AllocateViewID();
    if (viewID == NetworkViewID::Unassigned())
        NetworkError("Failed to allocate view id because no NetworkView's were available to allocate from. You should increase the minimum client NetworkViewID count.");
    NetworkDebugLog("Allocating view ID %s.\n", viewID.ToString().c_str());
    return viewID;
}

// Goes one above the highest scene ID in use and does not fill gaps: with 3 and 7 taken the result
// is 8. With no scene views it is 1, so 0 stays free as the number ValidateSceneViewID rejects.
NetworkViewID NetworkManager::GetNextSceneViewID()
{
    uint32_t highest = 0;
    for (IntrusiveListNode* node = m_AllSources.First(); node != m_AllSources.End(); node = node->GetNext())
    {
        const NetworkViewID& id = ViewOf(node)->GetViewID();
        if (id.type == NetworkViewID::kSceneID)
            highest = std::max(highest, id.id);
    }
    return NetworkViewID(0, highest + 1, NetworkViewID::kSceneID);
}

// Returns the ID the view should have but does not set it. An ID is kept if it is a scene ID, is
// not zero and belongs to no other view in either list. The view itself is skipped, or it would
// count as its own duplicate.
NetworkViewID NetworkManager::ValidateSceneViewID(NetworkView* view, const NetworkViewID& viewID)
{
    bool valid = viewID.type == NetworkViewID::kSceneID && viewID.id != 0;
    for (IntrusiveList* list : { &m_Sources, &m_NonSyncSources })
        for (IntrusiveListNode* node = list->First(); valid && node != list->End(); node = node->GetNext())
            if (ViewOf(node) != view && ViewOf(node)->GetViewID() == viewID)
                valid = false;
    if (valid)
        return viewID;
    NetworkPlainLog("Fixing invalid scene view ID %s", viewID.ToString().c_str());
    return GetNextSceneViewID();
}

// ------------------------------------------------------------ instantiation

Object* NetworkManager::Instantiate(Object& prefab, const Vector3f& position, const Quaternionf& rotation, int group)
{
    if (m_PeerType == kDisconnected)
    {
        NetworkError("Failed Network.Instantiate because we are not connected.");
        return nullptr;
    }
    // The caller may pass a game object or one of its components. For a component, its position on
    // the game object is sent, because pointers and instance IDs mean nothing on another peer.
    GameObject* gameObject = As<GameObject>(&prefab);
    InstantiateParameters parameters;
    if (gameObject == nullptr)
    {
        Component* component = As<Component>(&prefab);
        gameObject = component != nullptr ? component->GetGameObjectPtr() : nullptr;
        if (gameObject == nullptr)
        {
            NetworkError("The prefab '%s' reference must be a component or game object.", prefab.GetName());
            return nullptr;
        }
        // Stops before 255, which is reserved for the whole game object.
        for (int i = 0; i < gameObject->GetComponentCount() && i < kWholeGameObject; ++i)
            if (gameObject->GetComponentPtrAtIndex(i) == component)
                parameters.componentIndex = (unsigned char)i;
    }
    // Receivers look the prefab up by asset GUID, so an object that is not in this table cannot be
    // named to them.
    std::map<int, GUID>::const_iterator guid = m_PrefabToAsset.find(gameObject->GetInstanceID());
    if (guid == m_PrefabToAsset.end())
    {
        NetworkError("The object %s must be a prefab in the project view.", gameObject->GetName());
        return nullptr;
    }
    parameters.guid = guid->second;
    parameters.group = group;
    parameters.position = position;
    parameters.rotation = rotation;
    std::vector<NetworkView*> views;
    // The views are counted on the prefab, before a clone exists, because the message must carry
    // the IDs the clones will get on every peer.
    CollectViews(*gameObject, views);
    parameters.Resize((int)views.size());
    for (int i = 0; i < parameters.count; ++i)
        parameters.IDs()[i] = AllocateViewID();

    RakNet::BitStream stream;
    parameters.Write(stream);
    // Sent before the local clone is made. The scripts' handlers run inside InstantiateFrom, and
    // whatever they send through the same ordered channel then arrives after the instantiate call
    // it may depend on.
    SendRPC(kInstantiateRPC, kAllBuffered, stream,
            parameters.count > 0 ? parameters.IDs()[0] : NetworkViewID::Unassigned(), group);
    // The local clone is made from the same parameters the others receive, with this peer's own
    // address as the caller, so the scripts see the sender worked out in the same way as for a
    // remote call.
    return InstantiateFrom(*this, parameters, m_Peer->GetInternalID(UNASSIGNED_SYSTEM_ADDRESS), RakNet::GetTime());
}

Object* NetworkManager::InstantiateFromParameters(RakNet::BitStream& stream, const SystemAddress& caller,
                                                  RakNetTime time)
{
    // Creates the object on this peer only. Group and ownership tests, relaying and buffering are
    // not part of it; NetworkInstantiateRPC does these itself.
    InstantiateParameters parameters;
    if (!parameters.Read(stream))
    {
        NetworkError("Network.Instantiate from %s was refused: its parameters are cut short or name more view IDs than they hold.",
                     caller.ToString().c_str());
        return nullptr;
    }
    return InstantiateFrom(*this, parameters, caller, time);
}

// ------------------------------------------------------------ destruction

void NetworkManager::Destroy(const NetworkViewID& viewID)
{
    if (m_DebugLevel > 0)
        NetworkPlainLog("Destroying object with view ID '%s'", viewID.ToString().c_str());
    NetworkView* view = ViewIDLookup(viewID);
    if (view == nullptr)
    {
        NetworkError("Couldn't destroy object because the associate network view was not found");
        return;
    }
    // Read before the hook runs, since the view goes away with its game object and the group is
    // still needed for sending.
    const int group = view->GetGroup();
    if (GameObject* gameObject = view->GetGameObjectPtr())
        if (GetNetworkViewPlayerHooks().destroyObject != nullptr)
            GetNetworkViewPlayerHooks().destroyObject(*gameObject);
    // The member stream is reused between calls, so it must be emptied before each use. It is
    // filled only after the hook has returned.
    m_BitStream.Reset();
    NetworkViewID::Write(viewID, m_BitStream);
    // A client tells only the server, whose NetworkDestroyRPC checks ownership and passes the call
    // on. The server tells the players directly, and the unassigned address means that none of
    // them is left out.
    if (IsClient())
    {
        if (const PlayerTable* server = GetPlayerEntry(0))
            SendRPCToPlayer(kDestroyRPC, *server, m_BitStream, group);
    }
    else if (IsServer())
        BroadcastRPC(kDestroyRPC, &m_BitStream, HIGH_PRIORITY, UNASSIGNED_SYSTEM_ADDRESS, nullptr, group);
}

void NetworkManager::DestroyPlayerObjects(int player)
{
    // A client may only clear its own objects, while the server may do so for any player, for
    // example one that has left.
    if (IsClient() && player != m_PlayerID)
    {
        NetworkError("A client can only destroy his own player objects, %d is a remote player", player);
        return;
    }
    NetworkDebugLog("Destroying objects belonging to player %d", player);
    // Destroying an object takes its views (and its children's) off the lists.
    std::vector<NetworkViewID> owned;
    for (IntrusiveList* list : { &m_Sources, &m_NonSyncSources })
        for (IntrusiveListNode* node = list->First(); node != list->End(); node = node->GetNext())
        {
            const NetworkViewID& id = ViewOf(node)->GetViewID();
            if (m_NetworkViewIDAllocator.FindOwner(id) == player)
                owned.push_back(id);
        }
    if (owned.empty())
    {
        NetworkPlainLog("No objects for the given player ID were deleted %d", player);
        return;
    }
    // A view destroyed with an object destroyed before it has left the lists.
    for (const NetworkViewID& id : owned)
    {
        // If a parent with view A has a child with view B, both are in the list of owned IDs, but
        // destroying A removes B as well. Looking again before each call keeps Destroy from
        // reporting B as not found and from sending a second, pointless call.
        bool listed = false;
        for (IntrusiveList* list : { &m_Sources, &m_NonSyncSources })
            for (IntrusiveListNode* node = list->First(); node != list->End() && !listed; node = node->GetNext())
                listed = ViewOf(node)->GetViewID() == id;
        if (listed)
            Destroy(id);
    }
}

// ------------------------------------------------------------ RPC routing

bool NetworkManager::IsFromConnectedPlayer(const SystemAddress& sender) const
{
    // The server accepts the players in its table that are not marked as disconnected. A client
    // accepts the server, and the proxy too if it uses one. A peer that is neither accepts nobody.
    if (IsServer())
    {
        for (const PlayerTable& player : m_Players)
            if (player.playerAddress == sender && !player.isDisconnected)
                return true;
        return false;
    }
    if (IsClient())
        return sender == m_ServerAddress || (m_UseProxy && sender == m_ProxyAddress);
    return false;
}

bool NetworkManager::MayBufferAnotherRPC(int player) const
{
    // The calls are counted afresh from the buffer, so there is no separate counter to keep in
    // step when entries are removed. With a maximum of 100, a player with 99 calls may add one
    // more and a player with 100 may not.
    int buffered = 0;
    for (const RPCMsg& call : m_RPCBuffer)
        buffered += call.sender == player ? 1 : 0;
    if (buffered < m_MaximumBufferedRPCs)
        return true;
    NetworkError("Refused a buffered RPC of player %d, who has %d calls in the buffer already.", player, buffered);
    return false;
}

void NetworkManager::SendRPC(const char* name, int modeFlags, const RakNet::BitStream& parameters,
                             const NetworkViewID& viewID, int group)
{
    RakNetTime now = RakNet::GetTime();
    const char* data = reinterpret_cast<const char*>(parameters.GetData());
    const unsigned bits = parameters.GetNumberOfBitsUsed();
    // On a client the call goes to the server alone. modeFlags and viewID are not sent with it;
    // they matter only in the server's branch below.
    if (IsClient())
    {
        if (m_UseProxy)
        {
            const PlayerTable* server = GetPlayerEntryByAddress(m_ServerAddress);
            // The range is tested before the shift, because shifting a 32-bit value by 32 or more
            // is undefined. Group 3 tests bit value 8.
            if (server == nullptr || group < 0 || group > 31 || (server->maySendGroups & (1u << group)) == 0)
            {
                NetworkDebugLog("RPC %s is not sent: its group is disabled for the server.", name);
                return;
            }
            NetworkLog("Performing proxied RPC '%s' to server %s", name, m_ServerAddress.ToString().c_str());
            RakNet::BitStream header;
            // Toward the server the message type is enough. Only the opposite direction,
            // MsgProxyToClient, also names a player.
            header.Write((unsigned char)MsgProxyToServer);
            if (!m_Peer->RPC(name, data, bits, HIGH_PRIORITY, RELIABLE_ORDERED, 0, m_ProxyAddress, false, &now, &header))
                NetworkError("Couldn't send proxied RPC function '%s' to proxy server\n", name);
            return;
        }
        if (!m_Peer->RPC(name, data, bits, HIGH_PRIORITY, RELIABLE_ORDERED, 0, m_ServerAddress, false, &now))
            NetworkError("Couldn't send RPC function '%s' to server\n", name);
        return;
    }
    if (!IsServer())
        return;
    BroadcastRPC(name, &parameters, HIGH_PRIORITY, UNASSIGNED_SYSTEM_ADDRESS, &now, group);
    NetworkDebugLog("Sent RPC call '%s' to all connected clients\n", name);
    // Buffered under the server's own player ID. MayBufferAnotherRPC is not consulted here: the
    // limit applies to calls received from players.
    if ((modeFlags & kRPCModeBuffered) != 0)
        AddRPCToBuffer(name, m_PlayerID, viewID, group, parameters);
}

void NetworkManager::SendRPCToPlayer(const char* name, const PlayerTable& player, const RakNet::BitStream& parameters,
                                     int group)
{
    // A call in a group disabled for this player is dropped without a message, as is one whose
    // group lies outside 0 to 31.
    if (group < 0 || group > 31 || (player.maySendGroups & (1u << group)) == 0)
        return;
    RakNetTime now = RakNet::GetTime();
    const char* data = reinterpret_cast<const char*>(parameters.GetData());
    const unsigned bits = parameters.GetNumberOfBitsUsed();
    bool sent;
    // There are three routes: a client with a proxy sends to the proxy, the server reaches a
    // relayed player through the proxy with the player's address in the header, and all other
    // calls go straight to the player's address.
    if (IsClient() && m_UseProxy)
    {
        NetworkLog("Client sending specific target RPC '%s' to %s", name, player.playerAddress.ToString().c_str());
        RakNet::BitStream header;
        header.Write((unsigned char)MsgProxyToServer);
        sent = m_Peer->RPC(name, data, bits, HIGH_PRIORITY, RELIABLE_ORDERED, 0, m_ProxyAddress, false, &now, &header);
    }
    else if (IsServer() && player.relayed)
    {
        NetworkLog("Server sending specific target RPC '%s' to %s", name, player.playerAddress.ToString().c_str());
        sent = SendEngineRPC(*this, name, &parameters, player.playerAddress, true, &now);
    }
    else
        sent = m_Peer->RPC(name, data, bits, HIGH_PRIORITY, RELIABLE_ORDERED, 0, player.playerAddress, false, &now);
    if (!sent)
        NetworkError("Couldn't send RPC function '%s'\n", name);
}

int NetworkManager::BroadcastRPC(const char* name, const RakNet::BitStream* parameters, PacketPriority priority,
                                 const SystemAddress& excluded, RakNetTime* timestamp, int group)
{
    const char* data = parameters != nullptr ? reinterpret_cast<const char*>(parameters->GetData()) : nullptr;
    const unsigned bits = parameters != nullptr ? parameters->GetNumberOfBitsUsed() : 0;
    for (const PlayerTable& player : m_Players)
    {
        // Skips the excluded address, players that may not be sent this group and players marked
        // as disconnected. Passing the unassigned address excludes no real player.
        if (player.playerAddress == excluded || !MaySendToPlayer(player.playerAddress, group) || player.isDisconnected)
            continue;
        if (player.relayed)
        {
            // Each relayed player needs a send and a header of its own, because the header names a
            // single target.
            RakNet::BitStream header;
            header.Write((unsigned char)MsgProxyToClient);
            header.Write(player.playerAddress);
            if (!m_Peer->RPC(name, data, bits, priority, RELIABLE_ORDERED, 0, m_ProxyAddress, false, timestamp, &header))
                NetworkError("Couldn't send RPC function '%s' through proxy\n", name);
        }
        else if (!m_Peer->RPC(name, data, bits, priority, RELIABLE_ORDERED, 0, player.playerAddress, false, timestamp))
            NetworkError("Couldn't send RPC function '%s'\n", name);
    }
    // This is the size of the player table, skipped players and failed sends included, not the
    // number of calls delivered.
    return (int)m_Players.size();
}

bool NetworkManager::RelayReceivedRPC(const char* name, int modeFlags, const NetworkViewID& viewID, int group,
                                      const SystemAddress& caller, const RakNet::BitStream& parameters, RakNetTime callTime)
{
    NetworkLog("Relay RPC - name: %s - mode %d - sender %s", name, modeFlags & 3, caller.ToString().c_str());
    // Only the server relays. On other peers this counts as success, so handlers can call it
    // without asking which role they run in.
    if (!IsServer())
        return true;
    const int callerID = GetIndexFromSystemAddress(caller);
    const int low = modeFlags & 3;
    // A call aimed at one player is not buffered even if the flag is set. The limit is checked
    // before the broadcast, so a refused call reaches nobody and is not sent out without being
    // stored.
    const bool buffered = (modeFlags & kRPCModeBuffered) != 0 && low != kRPCModePlayer;
    if (buffered && !MayBufferAnotherRPC(callerID))
        return false;
    // The caller is left out in both modes, as it runs its own copy: Instantiate, for one, has
    // already made its clone. Other modes are not broadcast from here.
    if (low == kRPCModeOthers || low == kRPCModeAll)
        BroadcastRPC(name, &parameters, HIGH_PRIORITY, caller, &callTime, group);
    if (buffered)
        AddRPCToBuffer(name, callerID, viewID, group, parameters);
    return true;
}

void NetworkManager::RelayRPCToPlayer(const char* name, const RakNet::BitStream& parameters, int player)
{
    const PlayerTable* target = GetPlayerEntry(player);
    if (target == nullptr)
    {
        NetworkError("Couldn't relay RPC call '%s' because the player %d is not connected", name, player);
        return;
    }
    if (target->relayed)
        NetworkLog("Server sending proxied relay specific target RPC '%s' to %s", name,
                   target->playerAddress.ToString().c_str());
    // The target gets the time of relaying, whereas RelayReceivedRPC passes on the time of the
    // original call.
    RakNetTime now = RakNet::GetTime();
    if (!SendEngineRPC(*this, name, &parameters, target->playerAddress, target->relayed, &now))
        NetworkError("Couldn't relay RPC call '%s'", name);
}

void NetworkManager::AddRPCToBuffer(const char* name, int player, const NetworkViewID& viewID, int group,
                                    const RakNet::BitStream& parameters)
{
    RPCMsg call;
    call.name = name;
    call.viewID = viewID;
    call.sender = player;
    call.group = group;
    // The buffer needs its own copy of the data, because the source may be a reused stream or the
    // input of a call that is about to end. The copy is made in whole bytes, so the exact bit
    // length is set afterwards.
    call.parameters.reset(new RakNet::BitStream(parameters.GetData(), parameters.GetNumberOfBytesUsed(), true));
    call.parameters->SetWriteOffset(parameters.GetNumberOfBitsUsed());
    m_RPCBuffer.push_back(std::move(call));
    NetworkDebugLog("Added RPC '%s' to buffer.", name);
}

// ------------------------------------------------------------ the engine's RPCs

namespace
{
void NetworkInstantiateRPC(RPCParameters* call)
{
    NetworkManager* manager = ManagerHearing(*call);
    if (manager == nullptr)
        return;
    ArrivingParameters arriving(*call);
    InstantiateParameters parameters;
    if (!parameters.Read(arriving.stream))
    {
        NetworkError("Network.Instantiate from %s was refused: its parameters are cut short or name more view IDs than they hold.",
                     call->sender.ToString().c_str());
        return;
    }
    // The group is known only once the parameters are read, so this test cannot come earlier. A
    // call in a disabled group is neither carried out nor relayed.
    if (!manager->MayReceiveFromPlayer(call->sender, parameters.group))
    {
        NetworkDebugLog("Network.Instantiate was ignored since the group of the network view is disabled.");
        return;
    }
    if (manager->IsServer())
    {
        // A client instantiates only with IDs of its own batches.
        const int caller = manager->GetIndexFromSystemAddress(call->sender);
        for (int i = 0; i < parameters.count; ++i)
            if (!manager->GetViewIDAllocator().IsInBatchOf(parameters.IDs()[i], caller))
            {
                NetworkError("Network.Instantiate from player %d was refused: view ID %s is not one of its own.", caller,
                             parameters.IDs()[i].ToString().c_str());
                return;
            }
        // Asked before anything is created. If only the relay below refused the call, the server
        // would keep an object that the other players never hear of.
        if (!manager->MayBufferAnotherRPC(caller))
            return;
        // Done in a second loop, after every ID has passed, so that a refused call leaves the
        // allocator unchanged.
        for (int i = 0; i < parameters.count; ++i)
            manager->GetViewIDAllocator().NoteUse(parameters.IDs()[i]);
    }
    InstantiateFrom(*manager, parameters, call->sender, call->remoteTimestamp);
    arriving.stream.ResetReadPointer();
    // Forwards the parameters as they arrived, so the other players assign the same view IDs. On a
    // client this sends nothing.
    manager->RelayReceivedRPC(call->functionName, kAllBuffered, NetworkViewID::Unassigned(), parameters.group,
                              call->sender, arriving.stream, call->remoteTimestamp);
}

void RequestViewIDBatchRPC(RPCParameters* call)
{
    NetworkManager* manager = ManagerHearing(*call);
    if (manager == nullptr)
        return;
    if (!manager->IsServer())
    {
        NetworkError("Dropped a view ID batch request from %s: this peer is no server.", call->sender.ToString().c_str());
        return;
    }
    const int player = manager->GetIndexFromSystemAddress(call->sender);
    const PlayerTable* entry = manager->GetPlayerEntry(player);
    if (entry == nullptr)
    {
        NetworkError("Failed to send RPC batch to because he is not in the player list!");
        return;
    }
    NetworkViewIDAllocator& allocator = manager->GetViewIDAllocator();
    const int outstanding = allocator.OutstandingBatches(player);
    // Without this limit a player could keep asking and use up the ID range for everyone. A player
    // that already holds the maximum gets nothing until it has used some of its batches.
    if (outstanding >= allocator.MaximumOutstandingBatches())
    {
        NetworkError("Refused a view ID batch to player %d, who holds %d batches it has not used.", player, outstanding);
        return;
    }
    const int batch = allocator.AllocateBatch(player);
    // A negative batch is the allocator's sign that no IDs are left, and it must not be sent to
    // the client.
    if (batch < 0)
    {
        NetworkError("Refused a view ID batch to player %d: every view ID is handed out.", player);
        return;
    }
    RakNet::BitStream parameters;
    // Written with a fixed width of 32 bits, which ReceiveViewIDBatchRPC reads back with the same
    // type.
    parameters.Write((int32_t)batch);
    if (SendEngineRPC(*manager, kReceiveBatchRPC, &parameters, entry->playerAddress, entry->relayed, nullptr))
        NetworkLog("Sent batch %d of size %d to %d\n", batch, allocator.GetBatchSize(), player);
    else
        NetworkError("Failed to send RPC batch to client!");
}

void ReceiveViewIDBatchRPC(RPCParameters* call)
{
    NetworkManager* manager = ManagerHearing(*call);
    if (manager == nullptr)
        return;
    ArrivingParameters arriving(*call);
    int32_t batch = 0;
    // Only the server hands out batches, so a batch from another sender is refused even if that
    // sender passed ManagerHearing. A refused one leaves both the allocator and the count of
    // requests in flight as they were.
    if (!manager->IsClient() || !arriving.stream.Read(batch) || call->sender != manager->GetServerAddress())
    {
        NetworkError("Failed receiving RPC batch index");
        return;
    }
    manager->GetViewIDAllocator().FeedAvailableBatchOnClient(batch);
    manager->GetViewIDAllocator().AddRequestsInFlight(-1);
}

void NetworkDestroyRPC(RPCParameters* call)
{
    NetworkManager* manager = ManagerHearing(*call);
    if (manager == nullptr)
        return;
    ArrivingParameters arriving(*call);
    NetworkViewID viewID;
    if (!NetworkViewID::Read(arriving.stream, viewID))
    {
        NetworkError("Network.Destroy from %s is cut short.", call->sender.ToString().c_str());
        return;
    }
    NetworkLog("Network destroying view ID '%s'", viewID.ToString().c_str());
    if (manager->IsServer())
    {
        // A client destroys only what it owns.
        const int caller = manager->GetIndexFromSystemAddress(call->sender);
        if (manager->GetViewIDAllocator().FindOwner(viewID) != caller)
        {
            NetworkError("Network.Destroy from player %d was refused: view ID %s is not its own.", caller,
                         viewID.ToString().c_str());
            return;
        }
    }
    // Group 0 is what the relay uses if this peer has no such view. Otherwise the view's group is
    // read before the hook destroys it.
    int group = 0;
    if (NetworkView* view = manager->ViewIDLookup(viewID))
    {
        group = view->GetGroup();
        if (GameObject* gameObject = view->GetGameObjectPtr())
            if (GetNetworkViewPlayerHooks().destroyObject != nullptr)
                GetNetworkViewPlayerHooks().destroyObject(*gameObject);
    }
    else
        NetworkError("Couldn't perform remote Network.Destroy because the network view '%s' could not be located.",
                     viewID.ToString().c_str());
    // The server passes the call on even if it did not find the view itself, since other players
    // may still have the object. The caller is left out because Destroy has already removed its
    // copy.
    if (manager->IsServer())
    {
        arriving.stream.ResetReadPointer();
        manager->BroadcastRPC(call->functionName, &arriving.stream, HIGH_PRIORITY, call->sender, nullptr, group);
    }
}
} // namespace

void NetworkManager::RegisterEngineRPCs()
{
    // Needs an existing peer, and has to run before calls are expected, because the peer can only
    // dispatch names that are registered with it.
    m_Peer->RegisterAsRemoteProcedureCall(kInstantiateRPC, &NetworkInstantiateRPC);
    m_Peer->RegisterAsRemoteProcedureCall(kReceiveBatchRPC, &ReceiveViewIDBatchRPC);
    m_Peer->RegisterAsRemoteProcedureCall(kRequestBatchRPC, &RequestViewIDBatchRPC);
    m_Peer->RegisterAsRemoteProcedureCall(kDestroyRPC, &NetworkDestroyRPC);
    RegisterScriptRPCNames(*m_Peer);
}
