// Internal calls of the networking classes: the session (the network
// manager), players and view IDs by value, network views, the bit stream of
// a serialisation pass, pings and the master-server client.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/Networking.generated.h"

#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/PingTime.h"
#include "Runtime/Network/ValuePacker.h"

namespace
{
// The session calls below fetch the manager through this on each use and keep no pointer to it
// between calls.
NetworkManager& Manager()
{
    return GetNetworkManager();
}

MasterServerInterface& Master()
{
    return GetMasterServerInterface();
}

// Makes a native copy of a managed string, so what the manager or the master-server client
// receives doesn't depend on the collector keeping the script's string.
std::string Text(MonoString* text)
{
    return ScriptingStringToStdString(text);
}

// The way back from Text: a new managed string is made on each call, so two reads of the same
// property give scripts two separate string objects.
MonoString* Managed(const std::string& text)
{
    return CreateScriptingStringFromStd(text);
}

// The packer of the pass the stream is bound to; a null-reference
// exception outside one.
ValuePacker& Packer(MonoObject* stream)
{
    return *static_cast<ValuePacker*>(ScriptingObjectToNativeHandle(stream));
}

// The tolerant look at a ping: a null object or an empty first field gives null and raises
// nothing, as the clean-up path needs. The property getters use BoundPing instead.
PingTime* PingRecord(MonoObject* self)
{
    return self != nullptr ? static_cast<PingTime*>(ScriptingObjectFirstField(self)) : nullptr;
}

// For calls that need a live record. It goes through the same handle look-up as Packer, so a ping
// whose field DestroyPing has cleared ends in a null-reference exception rather than a null
// dereference.
PingTime& BoundPing(MonoObject* self)
{
    return *static_cast<PingTime*>(ScriptingObjectToNativeHandle(self));
}

// The address text of an address that may be unassigned.
std::string AddressText(const SystemAddress& address)
{
    return address.binaryAddress == UNASSIGNED_SYSTEM_ADDRESS.binaryAddress ? std::string() : address.ToString(false);
}

// Writes one managed field by name; a name the class doesn't have is skipped and the field keeps
// its default. value follows mono_field_set_value's convention: for a value type it is the address
// of the data, for a reference type the object pointer itself.
void SetField(MonoObject* object, MonoClass* klass, const char* name, void* value)
{
    if (MonoClassField* field = mono_class_get_field_from_name(klass, name))
        mono_field_set_value(object, field, value);
}

// Builds the managed copy of one host entry. Nothing in it points back to the native record, so it
// stays valid after the master-server client's list changes or is cleared. Returns null when the
// object can't be made, before any string or array is allocated.
MonoObject* NewHostData(const HostData& host)
{
    MonoClass* klass = GetMonoManager().GetCommonClasses().hostData;
    MonoObject* managed = NewScriptingObject(klass);
    if (managed == nullptr)
        return nullptr;
    // mono_field_set_value copies as many bytes as the managed field's type holds, starting at the
    // address it is given. These locals therefore have to be as wide as the managed fields: the
    // NAT and password flags are widened to int here rather than passed as the addresses of
    // narrower members.
    int nat = host.useNat;
    int players = host.connectedPlayers;
    int limit = host.playerLimit;
    int port = host.port;
    int password = host.passwordProtected ? 1 : 0;
    // One string per address, in the host's order. The elements go in through mono_array_setref
    // because storing a reference in a managed array needs the collector's write barrier, which a
    // plain assignment would leave out.
    MonoArray* addresses = CreateScriptingArray(mono_get_string_class(), (int)host.IP.size());
    for (size_t i = 0; i < host.IP.size(); ++i)
        mono_array_setref(addresses, i, Managed(host.IP[i]));
    // Numbers are passed by address, strings and the address array as the references themselves.
    // Mixing the two up still compiles, since SetField takes a void pointer for both. The names
    // must match the managed class's fields exactly, or SetField skips them.
    SetField(managed, klass, "m_Nat", &nat);
    SetField(managed, klass, "m_GameType", Managed(host.gameType));
    SetField(managed, klass, "m_GameName", Managed(host.gameName));
    SetField(managed, klass, "m_ConnectedPlayers", &players);
    SetField(managed, klass, "m_PlayerLimit", &limit);
    SetField(managed, klass, "m_IP", addresses);
    SetField(managed, klass, "m_Port", &port);
    SetField(managed, klass, "m_PasswordProtected", &password);
    SetField(managed, klass, "m_Comment", Managed(host.comment));
    SetField(managed, klass, "m_GUID", Managed(host.guid));
    return managed;
}
} // namespace

// ---------------------------------------------------------------- NetworkPlayer

extern "C" MonoString* ZorvaEngine_NetworkPlayer_Internal_GetIPAddress(int index)
{
    return Managed(Manager().GetIPAddress(index));
}

// A player crosses as a plain int, so the script side's value type holds no address or port; each
// such property is looked up from the index when it is read.
extern "C" int ZorvaEngine_NetworkPlayer_Internal_GetPort(int index)
{
    return Manager().GetPort(index);
}

extern "C" MonoString* ZorvaEngine_NetworkPlayer_Internal_GetExternalIP()
{
    return Managed(Manager().GetExternalIP());
}

extern "C" int ZorvaEngine_NetworkPlayer_Internal_GetExternalPort()
{
    return Manager().GetExternalPort();
}

// The local address comes from the network utilities, not from the session as the local port does.
extern "C" MonoString* ZorvaEngine_NetworkPlayer_Internal_GetLocalIP()
{
    return Managed(GetLocalIP());
}

extern "C" int ZorvaEngine_NetworkPlayer_Internal_GetLocalPort()
{
    return Manager().GetLocalPort();
}

// Gives the same number as Network's Internal_GetPlayer, and the one Internal_IsMine compares
// owners with.
extern "C" int ZorvaEngine_NetworkPlayer_Internal_GetPlayerIndex()
{
    return Manager().GetPlayerID();
}

extern "C" MonoString* ZorvaEngine_NetworkPlayer_Internal_GetGUID(int index)
{
    return Managed(Manager().GetGUID(index));
}

extern "C" MonoString* ZorvaEngine_NetworkPlayer_Internal_GetLocalGUID()
{
    return Managed(Manager().GetLocalGUID());
}

// ---------------------------------------------------------------- NetworkViewID

extern "C" ScriptingNetworkViewID ZorvaEngine_NetworkViewID_get_unassigned()
{
    return ToScripting(NetworkViewID::Unassigned());
}

// The IDs arrive by address and are turned into native ones first, so equality is decided by
// NetworkViewID's own operator and not by comparing the script structs' bytes.
extern "C" MonoBoolean ZorvaEngine_NetworkViewID_INTERNAL_CALL_Internal_Compare(ScriptingNetworkViewID* lhs, ScriptingNetworkViewID* rhs)
{
    return FromScripting(*lhs) == FromScripting(*rhs);
}

// Ownership is worked out on each call, not stored in the ID: the allocator names the player the
// ID belongs to, and that is compared with this peer's number. If the owner is 2, the answer is
// true on player 2 and false on player 3.
extern "C" MonoBoolean ZorvaEngine_NetworkViewID_INTERNAL_CALL_Internal_IsMine(ScriptingNetworkViewID* value)
{
    NetworkManager& manager = Manager();
    return manager.GetViewIDAllocator().FindOwner(FromScripting(*value)) == manager.GetPlayerID();
}

extern "C" void ZorvaEngine_NetworkViewID_INTERNAL_CALL_Internal_GetOwner(ScriptingNetworkViewID* value, int* player)
{
    *player = Manager().GetViewIDAllocator().FindOwner(FromScripting(*value));
}

extern "C" MonoString* ZorvaEngine_NetworkViewID_INTERNAL_CALL_Internal_GetString(ScriptingNetworkViewID* value)
{
    return Managed(FromScripting(*value).ToString());
}

// ---------------------------------------------------------------- Ping

extern "C" void ZorvaEngine_Ping_ctor(MonoObject* self, MonoString* address)
{
    // The managed object holds the record through its first field, and that hold ends in
    // DestroyPing. The field is set before the manager gets the ping, so the object already owns
    // its record when the manager starts on it.
    PingTime* ping = new PingTime(Text(address));
    ScriptingObjectFirstField(self) = ping;
    // The manager takes a reference of its own for the ping thread.
    Manager().PingWrapper(ping);
}

extern "C" MonoBoolean ZorvaEngine_Ping_get_isDone(MonoObject* self)
{
    return BoundPing(self).GetIsDone();
}

extern "C" int ZorvaEngine_Ping_get_time(MonoObject* self)
{
    return BoundPing(self).GetTime();
}

extern "C" MonoString* ZorvaEngine_Ping_get_ip(MonoObject* self)
{
    return Managed(BoundPing(self).GetIP());
}

// Also the finaliser's: the record's count is kept under its lock, so any thread may drop it.
extern "C" void ZorvaEngine_Ping_DestroyPing(MonoObject* self)
{
    // PingRecord rather than BoundPing: a finaliser may run on an object whose constructor never
    // stored a record, and that must end quietly instead of raising.
    PingTime* ping = PingRecord(self);
    if (ping == nullptr)
        return;
    // Cleared before the release, so a script's explicit destroy followed by the finaliser drops
    // the reference once: the second call finds null and returns above.
    ScriptingObjectFirstField(self) = nullptr;
    ping->Release();
}

// ---------------------------------------------------------------- NetworkView

extern "C" int ZorvaEngine_NetworkView_get_group(MonoObject* self)
{
    // The receiver helper returns a reference, so this and the other view calls make no null check
    // of their own.
    return ScriptingWrapperToReceiver<NetworkView>(self).GetGroup();
}

extern "C" void ZorvaEngine_NetworkView_set_group(MonoObject* self, int value)
{
    ScriptingWrapperToReceiver<NetworkView>(self).SetGroup(value);
}

extern "C" int ZorvaEngine_NetworkView_get_stateSynchronization(MonoObject* self)
{
    return ScriptingWrapperToReceiver<NetworkView>(self).GetStateSynchronization();
}

extern "C" void ZorvaEngine_NetworkView_set_stateSynchronization(MonoObject* self, int value)
{
    ScriptingWrapperToReceiver<NetworkView>(self).SetStateSynchronization(value);
}

extern "C" MonoObject* ZorvaEngine_NetworkView_get_observed(MonoObject* self)
{
    return ObjectToScriptingWrapper(ScriptingWrapperToReceiver<NetworkView>(self).GetObserved());
}

// Anything but a component observes nothing.
extern "C" void ZorvaEngine_NetworkView_set_observed(MonoObject* self, MonoObject* value)
{
    ScriptingWrapperToReceiver<NetworkView>(self).SetObserved(ScriptingWrapperTo<Component>(value));
}

// The ID goes out through a pointer the script side supplies; Internal_SetViewID is the opposite
// direction, with the same conversion reversed.
extern "C" void ZorvaEngine_NetworkView_Internal_GetViewID(MonoObject* self, ScriptingNetworkViewID* viewID)
{
    *viewID = ToScripting(ScriptingWrapperToReceiver<NetworkView>(self).GetViewID());
}

extern "C" void ZorvaEngine_NetworkView_INTERNAL_CALL_Internal_SetViewID(MonoObject* view, ScriptingNetworkViewID* viewID)
{
    ScriptingWrapperToReceiver<NetworkView>(view).SetViewID(FromScripting(*viewID));
}

extern "C" MonoBoolean ZorvaEngine_NetworkView_SetScope(MonoObject* self, int player, MonoBoolean relevancy)
{
    return ScriptingWrapperToReceiver<NetworkView>(self).SetScope(player, relevancy != 0);
}

// Only the name is converted here. The arguments stay a managed array, so their number and types
// are dealt with in NetworkView::RPC, not in the binding.
extern "C" void ZorvaEngine_NetworkView_Internal_RPC(MonoObject* view, MonoString* name, int mode, MonoArray* args)
{
    NetworkView& receiver = ScriptingWrapperToReceiver<NetworkView>(view);
    receiver.RPC(Text(name), mode, args);
}

// The same call aimed at one player: the int is a player number here, where Internal_RPC passes a
// mode. Both are plain ints, so the compiler won't notice if they are swapped.
extern "C" void ZorvaEngine_NetworkView_Internal_RPC_Target(MonoObject* view, MonoString* name, int target,
                                                             MonoArray* args)
{
    NetworkView& receiver = ScriptingWrapperToReceiver<NetworkView>(view);
    receiver.RPCToPlayer(Text(name), target, args);
}

// A static look-up that starts from the session, not from a view, so it needs no receiver.
extern "C" MonoObject* ZorvaEngine_NetworkView_INTERNAL_CALL_Find(ScriptingNetworkViewID* viewID)
{
    return ObjectToScriptingWrapper(Manager().ViewIDLookup(FromScripting(*viewID)));
}

// ---------------------------------------------------------------- Network

extern "C" int ZorvaEngine_Network_InitializeServer(int connections, int listenPort, MonoBoolean useNat)
{
    return Manager().InitializeServer(connections, listenPort, useNat != 0);
}

// The older signature has no NAT argument and behaves as InitializeServer called with useNat
// false.
extern "C" int ZorvaEngine_Network_Internal_InitializeServerDeprecated(int connections, int listenPort)
{
    return Manager().InitializeServer(connections, listenPort, false);
}

extern "C" int ZorvaEngine_Network_Internal_ConnectToSingleIP(MonoString* IP, int remotePort, int localPort,
                                                              MonoString* password)
{
    return Manager().Connect(Text(IP), remotePort, localPort, Text(password));
}

extern "C" int ZorvaEngine_Network_Internal_ConnectToIPs(MonoArray* IPs, int remotePort, int localPort,
                                                         MonoString* password)
{
    // The native list keeps the script array's order and length, duplicates included. An empty
    // array still reaches the manager as an empty list, so the result code for it is the manager's
    // to choose.
    std::vector<std::string> hosts;
    const int count = GetScriptingArrayLengthOrZero(IPs);
    for (int i = 0; i < count; ++i)
        hosts.push_back(Text(GetScriptingArrayElement<MonoString*>(IPs, i)));
    return Manager().ConnectToIPs(hosts, remotePort, localPort, Text(password));
}

// Takes no ports from the script, unlike the two address-based connects; the middle argument is
// fixed at 0.
extern "C" int ZorvaEngine_Network_Internal_ConnectToGuid(MonoString* guid, MonoString* password)
{
    return Manager().ConnectToGuid(Text(guid), 0, Text(password));
}

// The script chooses only the timeout; the second argument is always true. CloseConnection, by
// contrast, lets the script decide on the notification.
extern "C" void ZorvaEngine_Network_Disconnect(int timeout)
{
    Manager().Disconnect(timeout, true);
}

extern "C" void ZorvaEngine_Network_CloseConnection(int target, MonoBoolean sendDisconnectionNotification)
{
    Manager().CloseConnection(target, sendDisconnectionNotification != 0);
}

// Writes the player numbers straight into an array of the managed player struct. This works only
// while that struct is exactly one int: another field would change the element size and the
// int-sized steps would land in the wrong places. Players 1 and 3 give a two-element array holding
// 1 and 3.
extern "C" MonoArray* ZorvaEngine_Network_get_connections()
{
    const std::vector<int> players = Manager().GetConnectedPlayers();
    MonoArray* array = CreateScriptingArray(GetMonoManager().GetCommonClasses().networkPlayer, (int)players.size());
    for (size_t i = 0; i < players.size(); ++i)
        GetScriptingArrayElement<int>(array, (int)i) = players[i];
    return array;
}

// The bare number of this peer; the script side wraps it in its player type.
extern "C" int ZorvaEngine_Network_Internal_GetPlayer()
{
    return Manager().GetPlayerID();
}

extern "C" int ZorvaEngine_Network_get_peerType()
{
    return Manager().GetPeerType();
}

extern "C" MonoBoolean ZorvaEngine_Network_get_isServer()
{
    return Manager().IsServer();
}

extern "C" MonoBoolean ZorvaEngine_Network_get_isClient()
{
    return Manager().IsClient();
}

extern "C" void ZorvaEngine_Network_Internal_GetTime(double* t)
{
    *t = Manager().GetTime();
}

extern "C" int ZorvaEngine_Network_GetAveragePing(int player)
{
    return Manager().GetAveragePing(player);
}

extern "C" int ZorvaEngine_Network_GetLastPing(int player)
{
    return Manager().GetLastPing(player);
}

// ClassID(Object) is the widest filter, so the binding itself doesn't insist on a game object.
// Position and rotation come by address and are dereferenced without a check.
extern "C" MonoObject* ZorvaEngine_Network_INTERNAL_CALL_Instantiate(MonoObject* prefab, Vector3f* position,
                                                                     Quaternionf* rotation, int group)
{
    Object* source = ScriptingWrapperToObject(prefab, ClassID(Object));
    // The raise must not return: the call below dereferences source, so a missing or destroyed
    // prefab has to leave the function here.
    if (source == nullptr)
        RaiseNullReferenceException(prefab);
    return ObjectToScriptingWrapper(Manager().Instantiate(*source, *position, *rotation, group));
}

extern "C" void ZorvaEngine_Network_INTERNAL_CALL_Destroy(ScriptingNetworkViewID* viewID)
{
    Manager().Destroy(FromScripting(*viewID));
}

extern "C" void ZorvaEngine_Network_DestroyPlayerObjects(int playerID)
{
    Manager().DestroyPlayerObjects(playerID);
}

// The player, the view ID and the channel mask are passed on together, and the binding gives no
// value a special meaning. Any wildcard among them is the manager's rule.
extern "C" void ZorvaEngine_Network_INTERNAL_CALL_Internal_RemoveRPCs(int playerIndex, ScriptingNetworkViewID* viewID,
                                                                      uint32_t channelMask)
{
    Manager().RemoveRPCs(playerIndex, FromScripting(*viewID), channelMask);
}

extern "C" void ZorvaEngine_Network_Internal_AllocateViewID(ScriptingNetworkViewID* viewID)
{
    *viewID = ToScripting(Manager().AllocateViewID());
}

// Sets a group without naming a player; Internal_SetSendingSpecific below does it for one player
// through a different manager call.
extern "C" void ZorvaEngine_Network_Internal_SetSendingGlobal(int group, MonoBoolean enabled)
{
    Manager().SetSendingGlobal(group, enabled != 0);
}

extern "C" void ZorvaEngine_Network_Internal_SetSendingSpecific(int player, int group, MonoBoolean enabled)
{
    Manager().SetSendingEnabled(player, group, enabled != 0);
}

extern "C" void ZorvaEngine_Network_SetReceivingEnabled(int player, int group, MonoBoolean enabled)
{
    Manager().SetReceivingEnabled(player, group, enabled != 0);
}

extern "C" MonoBoolean ZorvaEngine_Network_get_isMessageQueueRunning()
{
    return Manager().GetMessageQueueRunning();
}

extern "C" void ZorvaEngine_Network_set_isMessageQueueRunning(MonoBoolean value)
{
    Manager().SetMessageQueueRunning(value != 0);
}

extern "C" void ZorvaEngine_Network_SetLevelPrefix(int prefix)
{
    Manager().SetLevelPrefix(prefix);
}

extern "C" float ZorvaEngine_Network_get_sendRate()
{
    return Manager().GetSendRate();
}

extern "C" void ZorvaEngine_Network_set_sendRate(float value)
{
    Manager().SetSendRate(value);
}

extern "C" int ZorvaEngine_Network_get_maxConnections()
{
    return Manager().GetMaxConnections();
}

extern "C" void ZorvaEngine_Network_set_maxConnections(int value)
{
    Manager().SetMaxConnections(value);
}

extern "C" int ZorvaEngine_Network_get_minimumAllocatableViewIDs()
{
    return Manager().GetMinimumAllocatableViewIDs();
}

extern "C" void ZorvaEngine_Network_set_minimumAllocatableViewIDs(int value)
{
    Manager().SetMinimumAllocatableViewIDs(value);
}

extern "C" MonoBoolean ZorvaEngine_Network_get_useNat()
{
    return Manager().GetUseNat();
}

extern "C" void ZorvaEngine_Network_set_useNat(MonoBoolean value)
{
    Manager().SetUseNat(value != 0);
}

extern "C" MonoString* ZorvaEngine_Network_get_natFacilitatorIP()
{
    return Managed(Manager().GetFacilitatorIP());
}

// The manager takes address and port only as a pair, so changing one means reading the other and
// passing it back. Here the current port is kept: with port 4000 set, a new address still goes in
// with 4000.
extern "C" void ZorvaEngine_Network_set_natFacilitatorIP(MonoString* value)
{
    NetworkManager& manager = Manager();
    manager.SetFacilitatorAddress(Text(value), manager.GetFacilitatorAddress(false).port);
}

extern "C" int ZorvaEngine_Network_get_natFacilitatorPort()
{
    return Manager().GetFacilitatorPort();
}

// The counterpart that keeps the address. AddressText turns an unassigned address into an empty
// string, so setting the port first doesn't store the printed form of the unassigned marker as if
// it were a real host. The cast keeps the low 16 bits: 70000 goes in as 4464.
extern "C" void ZorvaEngine_Network_set_natFacilitatorPort(int value)
{
    NetworkManager& manager = Manager();
    manager.SetFacilitatorAddress(AddressText(manager.GetFacilitatorAddress(false)), (uint16_t)value);
}

extern "C" MonoString* ZorvaEngine_Network_get_connectionTesterIP()
{
    return Managed(Manager().GetConnectionTesterIP());
}

// Same pairing as the facilitator's setters, but the tester's parts have getters of their own, so
// no address has to be turned into text.
extern "C" void ZorvaEngine_Network_set_connectionTesterIP(MonoString* value)
{
    NetworkManager& manager = Manager();
    manager.SetConnectionTesterAddress(Text(value), manager.GetConnectionTesterPort());
}

extern "C" int ZorvaEngine_Network_get_connectionTesterPort()
{
    return Manager().GetConnectionTesterPort();
}

extern "C" void ZorvaEngine_Network_set_connectionTesterPort(int value)
{
    NetworkManager& manager = Manager();
    manager.SetConnectionTesterAddress(manager.GetConnectionTesterIP(), (uint16_t)value);
}

// The first argument selects the NAT test, the second forces a new one. This call leaves forcing
// to the script, while TestConnectionNAT passes true for both and so asks for a fresh test every
// time.
extern "C" int ZorvaEngine_Network_TestConnection(MonoBoolean forceTest)
{
    return Manager().TestConnection(false, forceTest != 0);
}

extern "C" int ZorvaEngine_Network_TestConnectionNAT()
{
    return Manager().TestConnection(true, true);
}

// Answered by the network utilities without the manager, so it doesn't depend on the session's
// state.
extern "C" MonoBoolean ZorvaEngine_Network_HavePublicAddress()
{
    return HavePublicAddress();
}

extern "C" MonoBoolean ZorvaEngine_Network_get_useProxy()
{
    return Manager().GetUseProxy();
}

extern "C" void ZorvaEngine_Network_set_useProxy(MonoBoolean value)
{
    Manager().SetUseProxy(value != 0);
}

extern "C" MonoString* ZorvaEngine_Network_get_proxyIP()
{
    return Managed(Manager().GetProxyIP());
}

// Address and port are stored as a pair here too: each proxy setter reads the half it doesn't
// change and hands it back.
extern "C" void ZorvaEngine_Network_set_proxyIP(MonoString* value)
{
    NetworkManager& manager = Manager();
    manager.SetProxyAddress(Text(value), manager.GetProxyPort());
}

extern "C" int ZorvaEngine_Network_get_proxyPort()
{
    return Manager().GetProxyPort();
}

extern "C" void ZorvaEngine_Network_set_proxyPort(int value)
{
    NetworkManager& manager = Manager();
    manager.SetProxyAddress(manager.GetProxyIP(), (uint16_t)value);
}

extern "C" MonoString* ZorvaEngine_Network_get_proxyPassword()
{
    return Managed(Manager().GetProxyPassword());
}

extern "C" void ZorvaEngine_Network_set_proxyPassword(MonoString* value)
{
    Manager().SetProxyPassword(Text(value));
}

extern "C" MonoString* ZorvaEngine_Network_get_incomingPassword()
{
    return Managed(Manager().GetIncomingPassword());
}

extern "C" void ZorvaEngine_Network_set_incomingPassword(MonoString* value)
{
    Manager().SetIncomingPassword(Text(value));
}

extern "C" int ZorvaEngine_Network_get_logLevel()
{
    return Manager().GetDebugLevel();
}

extern "C" void ZorvaEngine_Network_set_logLevel(int value)
{
    Manager().SetDebugLevel(value);
}

extern "C" void ZorvaEngine_Network_InitializeSecurity()
{
    Manager().InitializeSecurity();
}

// ---------------------------------------------------------------- BitStream

extern "C" MonoBoolean ZorvaEngine_BitStream_get_isReading(MonoObject* self)
{
    return Packer(self).IsReading();
}

// Defined as the opposite of isReading, so exactly one of the two is true during a pass; outside
// one, both raise through Packer.
extern "C" MonoBoolean ZorvaEngine_BitStream_get_isWriting(MonoObject* self)
{
    return !Packer(self).IsReading();
}

// One call serves both directions, as with the other Serialize calls: the packer either sends the
// value or replaces it. The script's flag crosses as an int and is reduced to a bool first, then
// written back as 0 or 1, so an incoming 5 comes back as 1 when the packer leaves the flag alone.
extern "C" void ZorvaEngine_BitStream_Serializeb(MonoObject* self, int* value)
{
    ValuePacker& packer = Packer(self);
    bool flag = *value != 0;
    packer.SerializeBool(flag);
    *value = flag ? 1 : 0;
}

extern "C" void ZorvaEngine_BitStream_Serializec(MonoObject* self, uint16_t* value)
{
    ValuePacker& packer = Packer(self);
    // Only the low byte of the UTF-16 unit travels: 0x0141 is sent as 0x41. On the way back the
    // byte goes through unsigned char, because where char is signed 0xE9 would otherwise widen to
    // 0xFFE9 instead of 0x00E9.
    char low = (char)(*value & 0xFF);
    packer.SerializeChar(low);
    *value = (uint16_t)(unsigned char)low;
}

// The packer works directly on the script's variable, so a reading pass overwrites it in place.
// The int, float, vector and quaternion versions do the same.
extern "C" void ZorvaEngine_BitStream_Serializes(MonoObject* self, int16_t* value)
{
    Packer(self).SerializeShort(*value);
}

extern "C" void ZorvaEngine_BitStream_Serializei(MonoObject* self, int* value)
{
    Packer(self).SerializeInt(*value);
}

extern "C" void ZorvaEngine_BitStream_Serializef(MonoObject* self, float* value, float maxDelta)
{
    Packer(self).SerializeFloat(*value, maxDelta);
}

extern "C" void ZorvaEngine_BitStream_INTERNAL_CALL_Serializev(MonoObject* stream, Vector3f* value, float maxDelta)
{
    Packer(stream).SerializeVector3(*value, maxDelta);
}

extern "C" void ZorvaEngine_BitStream_INTERNAL_CALL_Serializeq(MonoObject* stream, Quaternionf* value, float maxDelta)
{
    Packer(stream).SerializeQuaternion(*value, maxDelta);
}

// The packer needs the native ID type, so the value is converted into a local and back. The
// write-back happens in both directions; without it, a reading pass would leave the received ID in
// the local.
extern "C" void ZorvaEngine_BitStream_INTERNAL_CALL_Serializen(MonoObject* stream, ScriptingNetworkViewID* viewID)
{
    NetworkViewID value = FromScripting(*viewID);
    Packer(stream).SerializeViewID(value);
    *viewID = ToScripting(value);
}

extern "C" void ZorvaEngine_BitStream_Serialize(MonoObject* self, MonoString** value)
{
    ValuePacker& packer = Packer(self);
    // While reading, the script's current string is never looked at, since the packer is about to
    // supply the text; only a writing pass converts it.
    std::string text = packer.IsReading() ? std::string() : Text(*value);
    packer.SerializeString(text);
    // Writing leaves the caller's reference untouched and makes no new string. When reading, value
    // points at a managed reference that may lie inside a heap object, so the store has to go
    // through the collector's write barrier; a plain assignment could hide the new string from a
    // generational collection.
    if (packer.IsReading())
        mono_gc_wbarrier_generic_store(value, reinterpret_cast<MonoObject*>(Managed(text)));
}

// ---------------------------------------------------------------- MasterServer

extern "C" MonoString* ZorvaEngine_MasterServer_get_ipAddress()
{
    return Managed(Master().GetIPAddress());
}

extern "C" void ZorvaEngine_MasterServer_set_ipAddress(MonoString* value)
{
    Master().SetIPAddress(Text(value));
}

extern "C" int ZorvaEngine_MasterServer_get_port()
{
    return Master().GetPort();
}

extern "C" void ZorvaEngine_MasterServer_set_port(int value)
{
    Master().SetPort(value);
}

extern "C" int ZorvaEngine_MasterServer_get_updateRate()
{
    return Master().GetUpdateRate();
}

extern "C" void ZorvaEngine_MasterServer_set_updateRate(int value)
{
    Master().SetUpdateRate(value);
}

extern "C" MonoBoolean ZorvaEngine_MasterServer_get_dedicatedServer()
{
    return Master().GetDedicatedServer();
}

extern "C" void ZorvaEngine_MasterServer_set_dedicatedServer(MonoBoolean value)
{
    Master().SetDedicatedServer(value != 0);
}

extern "C" void ZorvaEngine_MasterServer_RegisterHost(MonoString* gameTypeName, MonoString* gameName, MonoString* comment)
{
    Master().RegisterHost(Text(gameTypeName), Text(gameName), Text(comment));
}

extern "C" void ZorvaEngine_MasterServer_UnregisterHost()
{
    Master().UnregisterHost();
}

// Only starts the query and returns nothing; scripts collect the entries later through
// PollHostList.
extern "C" void ZorvaEngine_MasterServer_RequestHostList(MonoString* gameTypeName)
{
    Master().QueryHostList(Text(gameTypeName));
}

extern "C" MonoArray* ZorvaEngine_MasterServer_PollHostList()
{
    // A reference to the client's own list, not a copy, so nothing in the loop may change that
    // list. Polling doesn't empty it here: a second poll builds new managed objects for whatever
    // it still holds, and ClearHostList is the separate call for dropping the entries.
    const std::vector<HostData>& hosts = Master().PollHostList();
    MonoArray* array = CreateScriptingArray(GetMonoManager().GetCommonClasses().hostData, (int)hosts.size());
    // Entries keep the list's order. Where NewHostData returns null, the slot stays null and the
    // array keeps its full length, so indices still match the native list.
    for (size_t i = 0; i < hosts.size(); ++i)
        mono_array_setref(array, i, NewHostData(hosts[i]));
    return array;
}

extern "C" void ZorvaEngine_MasterServer_ClearHostList()
{
    Master().ClearHostList();
}
