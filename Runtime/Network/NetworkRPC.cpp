/*
 * Turns script method calls into bit streams for other peers and arriving streams back into method
 * calls. NetworkView::RPC and RPCToPlayer write a header of view ID and mode, plus a relay bit for
 * a call to one player, then PackRPCForScripts checks and writes the arguments and the
 * NetworkManager sends the stream. RPCReceiveHandler reads the same header, checks sender and
 * group, lets the manager pass the call on, and ends in InvokeRPCOnScripts. No types travel with
 * the values: both sides follow the method's declaration, cached by DeclarationOf, so reading must
 * mirror writing exactly.
 */
#include "Runtime/Network/NetworkRPC.h"

#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

#include "Platform/Network/NetworkKit.h"
#include "Platform/Network/StringCompressor.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Network/NetworkLog.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/ValuePacker.h"
#include "Runtime/Utilities/BlockArena.h"

namespace
{
// ------------------------------------------------------------ names

// The names the script loader reported; it may run on the loading thread,
// so the kit hears of new ones on the main thread (RegisterScriptRPCNames).
std::mutex gNamesMutex;
// A name declared by several scripts counts once. Nothing here removes a name, so the set's size
// alone tells whether new ones have come.
std::set<std::string> gNames;
// The peer that has every name, and how many names it has.
RakPeerInterface* gRegisteredPeer = nullptr;
size_t gRegisteredCount = 0;

// ------------------------------------------------------------ declarations

// What a declared parameter takes on the wire.
enum ParameterKind
{
    kBool,
    kInt,
    kFloat,
    kString,
    // Travels as a plain int, in the same form as kInt.
    kPlayer,
    kViewID,
    kVector3,
    kQuaternion,
    kByteArray,
    // Takes no bits on the wire: the receiver fills it from the packet's sender, time and view ID,
    // and the caller leaves it out of the arguments.
    kMessageInfo,
    // Arrays of anything but bytes, other value types, other references.
    kUnsupported,
};

// The kind picks the wire form. The type code and class are kept to check a caller's argument
// against the declaration, and the type gives the name shown in errors.
struct DeclaredParameter
{
    ParameterKind kind;
    MonoClass* klass;
    MonoType* type;
    int typeCode;
};

// A method's declaration, looked at once per method.
struct RPCDeclaration
{
    bool hasAttribute = false;
    std::vector<DeclaredParameter> parameters;
};

// Looked up and filled without a lock, unlike gNames, so the callers of DeclarationOf must share
// one thread.
std::unordered_map<MonoMethod*, RPCDeclaration> gDeclarations;

const CommonScriptingClasses& Common()
{
    return GetMonoManager().GetCommonClasses();
}

// Engine structs are recognised by class identity, since they all share the code
// MONO_TYPE_VALUETYPE. Integers and floats of other widths, such as a 64-bit integer or a double,
// and arrays of more than one dimension have other type codes and fall to the default.
ParameterKind KindOf(MonoType* type, MonoClass* klass)
{
    const CommonScriptingClasses& common = Common();
    switch (mono_type_get_type(type))
    {
    case MONO_TYPE_BOOLEAN:
        return kBool;
    case MONO_TYPE_I4:
        return kInt;
    case MONO_TYPE_R4:
        return kFloat;
    case MONO_TYPE_STRING:
        return kString;
    case MONO_TYPE_SZARRAY:
        return mono_class_get_element_class(klass) == common.byteClass ? kByteArray : kUnsupported;
    case MONO_TYPE_VALUETYPE:
        if (klass == common.networkPlayer)
            return kPlayer;
        if (klass == common.networkViewID)
            return kViewID;
        if (klass == common.vector3)
            return kVector3;
        if (klass == common.quaternion)
            return kQuaternion;
        if (klass == common.networkMessageInfo)
            return kMessageInfo;
        return kUnsupported;
    default:
        return kUnsupported;
    }
}

// Builds the entry on first use. The returned reference may be held while other methods are added,
// because a rehash of an unordered_map does not move its elements.
const RPCDeclaration& DeclarationOf(MonoMethod* method)
{
    std::unordered_map<MonoMethod*, RPCDeclaration>::iterator found = gDeclarations.find(method);
    if (found != gDeclarations.end())
        return found->second;
    RPCDeclaration& declaration = gDeclarations[method];
    // If the attribute class is unknown or the method has no attributes, hasAttribute stays false
    // and FindRPCMethod refuses the method.
    if (MonoClass* attribute = Common().rpc)
        if (MonoCustomAttrInfo* attributes = mono_custom_attrs_from_method(method))
        {
            declaration.hasAttribute = mono_custom_attrs_has_attr(attributes, attribute) != 0;
            mono_custom_attrs_free(attributes);
        }
    MonoMethodSignature* signature = mono_method_signature(method);
    void* iterator = nullptr;
    // The iterator starts as null and Mono advances it, returning null after the last parameter.
    // The instance a method runs on is not among them, so the list matches the caller's arguments
    // one to one.
    while (MonoType* type = mono_signature_get_params(signature, &iterator))
    {
        MonoClass* klass = mono_class_from_mono_type(type);
        declaration.parameters.push_back(DeclaredParameter{ KindOf(type, klass), klass, type, mono_type_get_type(type) });
    }
    return declaration;
}

std::string TypeName(MonoType* type)
{
    // Mono allocates this name for the caller, so it is copied into the string and then given back
    // with mono_free.
    char* name = mono_type_get_name(type);
    std::string text = name != nullptr ? name : "";
    mono_free(name);
    return text;
}

std::string ClassName(MonoBehaviour& script)
{
    return script.GetScriptClassName();
}

// An error with the view (or script) as its context.
#define ErrorFor(context, text) \
    LogMessageString((text), 0, ZORVA_SOURCE_FILE, __LINE__, kLogModeError, (context).GetInstanceID(), 0)

// The arena of the arriving arguments' values; calls nest when a method
// sends an RPC to all, so it is emptied only when the outermost call ends.
BlockArena& ArgumentArena()
{
    static BlockArena arena(1024);
    return arena;
}
// Example: an arriving call raises the depth to 1, and a send to all from inside its method raises
// it to 2. When the inner call ends the depth is 1 and the arena is kept, since the outer call's
// arguments lie in it; at 0 it is emptied.
int gInvokeDepth = 0;

// The copy must outlive the switch case that made it, because mono_runtime_invoke is handed its
// address later. No destructor is run for it, so T should be a plain value.
template<class T> T* ArenaValue(const T& value)
{
    T* stored = static_cast<T*>(ArgumentArena().Allocate(sizeof(T), alignof(T)));
    *stored = value;
    return stored;
}

// Keeps the low three bits of the mode. The last argument says that the bits stand at the low end
// of the byte, and ReadMode must pass the same value to get the number back.
void WriteMode(RakNet::BitStream& stream, int mode)
{
    const unsigned char bits = (unsigned char)(mode & 7);
    stream.WriteBits(&bits, kRPCModeBits, true);
}

bool ReadMode(RakNet::BitStream& stream, int& mode)
{
    unsigned char bits = 0;
    // Checked beforehand because the result of ReadBits is not looked at; a stream that ends here
    // leaves the caller's mode unchanged.
    if (stream.GetNumberOfUnreadBits() < (unsigned)kRPCModeBits)
        return false;
    stream.ReadBits(&bits, kRPCModeBits, true);
    mode = bits;
    return true;
}
} // namespace

// ------------------------------------------------------------ names

void RegisterRPCName(const char* methodName)
{
    if (methodName == nullptr)
        return;
    std::lock_guard<std::mutex> lock(gNamesMutex);
    gNames.insert(methodName);
}

void RegisterScriptRPCNames(RakPeerInterface& peer)
{
    // The names are copied so that the kit is called without holding the lock, and the loading
    // thread can go on reporting names meanwhile. Peer and count are recorded under the same lock
    // as the copy, so they describe exactly this copy. If 12 names are copied and a 13th arrives
    // during the loop, the recorded 12 differs from 13 and the next RegisterNewScriptRPCNames
    // registers again.
    std::vector<std::string> names;
    {
        std::lock_guard<std::mutex> lock(gNamesMutex);
        names.assign(gNames.begin(), gNames.end());
        gRegisteredPeer = &peer;
        gRegisteredCount = gNames.size();
    }
    for (const std::string& name : names)
        peer.RegisterAsRemoteProcedureCall(name.c_str(), &RPCReceiveHandler);
}

void RegisterNewScriptRPCNames(RakPeerInterface& peer)
{
    {
        std::lock_guard<std::mutex> lock(gNamesMutex);
        // A different peer knows none of the names, so it gets the full set even when the count is
        // unchanged.
        if (gRegisteredPeer == &peer && gRegisteredCount == gNames.size())
            return;
    }
    RegisterScriptRPCNames(peer);
}

// ------------------------------------------------------------ sending

RPCMethodSearch FindRPCMethod(MonoBehaviour& script, const char* name, MonoMethod** method)
{
    *method = nullptr;
    MonoMethod* found = script.FindMethod(name);
    if (found == nullptr)
    {
        // With a live instance a missing method is normal, as another script on the object may
        // have it, so the search goes on without an error. Without an instance the script itself
        // failed to load, and that ends the whole call.
        if (script.GetInstance() != nullptr)
            return kRPCMethodAbsent;
        ErrorFor(script, FormatString("RPC call failed because the script couldn't be loaded. The function was '%s'.", name));
        return kRPCMethodError;
    }
    // The attribute is demanded on both the sending and the receiving side, so a remote peer
    // cannot call a script method that was not marked for it.
    if (!DeclarationOf(found).hasAttribute)
    {
        ErrorFor(script, FormatString("RPC call failed because the function '%s' in '%s' does not have the RPC attribute. "
                                      "You need to add the RPC attribute in front of the function declaration",
                                      name, ClassName(script).c_str()));
        return kRPCMethodError;
    }
    *method = found;
    return kRPCMethodFound;
}

// The size is that of the UTF-8 form, so text outside ASCII reaches the limit with fewer
// characters. ReadRPCString must pass the same limit to the decoder, as it is part of how the
// compressor encodes the length.
void WriteRPCString(RakNet::BitStream& stream, MonoString* text)
{
    const std::string utf8 = ScriptingStringToStdString(text);
    if (utf8.size() > (size_t)kRPCStringLimit - 1)
        NetworkError("Strings sent via RPC calls may not be larger than 4096 UTF8 characters");
    RakNet::StringCompressor::Instance()->EncodeString(utf8, kRPCStringLimit, &stream);
}

bool ReadRPCString(RakNet::BitStream& stream, std::string& text)
{
    return RakNet::StringCompressor::Instance()->DecodeString(&text, kRPCStringLimit, &stream);
}

// Checks the arguments against one method's declaration and, when write is set, appends their
// values in declaration order. On failure the stream may already hold the earlier arguments, so
// the caller must drop it.
bool PackRPCArguments(MonoMethod* method, RakNet::BitStream& stream, MonoArray* arguments,
                      NetworkView& view, bool write)
{
    const RPCDeclaration& declaration = DeclarationOf(method);
    const char* name = mono_method_get_name(method);
    const int declared = (int)declaration.parameters.size();
    const int supplied = GetScriptingArrayLengthOrZero(arguments);
    // One argument fewer than declared is let through for now, as the last parameter may be the
    // message info. With 3 declared and 2 supplied, the loop writes two values and decides at
    // index 2; with 1 supplied the call is refused here. A null argument array counts as length 0.
    if (declared != supplied && declared != supplied + 1)
    {
        ErrorFor(view, FormatString("Sending RPC '%s' failed because the number of supplied parameters doesn't match the "
                                    "rpc declaration. Expected %d but got %d parameters.",
                                    name, declared, supplied));
        return false;
    }
    ValuePacker packer(stream, false);
    for (int i = 0; i < declared; ++i)
    {
        const DeclaredParameter& parameter = declaration.parameters[(size_t)i];
        if (i >= supplied)
        {
            if (parameter.kind == kMessageInfo)
                return true;
            ErrorFor(view, FormatString("Sending RPC '%s' failed because the number of supplied parameters doesn't match "
                                        "the RPC declaration. Expected %d but got %d parameters.",
                                        name, declared, supplied));
            return false;
        }
        MonoObject* argument = GetScriptingArrayElement<MonoObject*>(arguments, i);
        if (argument == nullptr)
        {
            ErrorFor(view, FormatString("Sending RPC failed because '%s' parameter %d was null", name, i));
            return false;
        }
        MonoClass* argumentClass = mono_object_get_class(argument);
        MonoType* argumentType = mono_class_get_type(argumentClass);
        const bool valueType = parameter.typeCode == MONO_TYPE_VALUETYPE;
        // The type code alone cannot tell a Vector3 from a Quaternion, as both are value types, so
        // for these the classes must be the same too.
        if (mono_type_get_type(argumentType) != parameter.typeCode || (valueType && argumentClass != parameter.klass))
        {
            ErrorFor(view, FormatString("Sending RPC failed because '%s' parameter %d didn't match the RPC declaration. "
                                        "Expected '%s' but got '%s'",
                                        name, i, TypeName(parameter.type).c_str(), TypeName(argumentType).c_str()));
            return false;
        }
        // Message info gets here when the caller supplied a value for it, which is refused because
        // the receiver makes its own.
        if (parameter.kind == kUnsupported || parameter.kind == kMessageInfo)
        {
            ErrorFor(view, FormatString("Sending RPC failed because '%s' parameter %d (%s) is not supported.", name, i,
                                        TypeName(parameter.type).c_str()));
            return false;
        }
        // A check-only pass does the tests above for this argument and leaves the stream as it is.
        if (!write)
            continue;
        // Value types arrive boxed, and unboxing gives the address of the value inside. Strings
        // and arrays are objects themselves and are used through the argument pointer.
        void* value = parameter.kind == kString || parameter.kind == kByteArray ? nullptr : mono_object_unbox(argument);
        switch (parameter.kind)
        {
        case kBool:
        {
            bool flag = *static_cast<MonoBoolean*>(value) != 0;
            packer.SerializeBool(flag);
            break;
        }
        case kInt:
        case kPlayer:
            packer.SerializeInt(*static_cast<int*>(value));
            break;
        case kFloat:
            packer.SerializeFloat(*static_cast<float*>(value));
            break;
        case kString:
            WriteRPCString(stream, reinterpret_cast<MonoString*>(argument));
            break;
        case kViewID:
        {
            // The script's view ID is read as three 32-bit words in the order the native
            // constructor takes them.
            uint32_t* words = static_cast<uint32_t*>(value);
            NetworkViewID viewID(words[0], words[1], words[2]);
            packer.SerializeViewID(viewID);
            // An ID that the packer cannot express stops the call here, before a malformed
            // argument list can be sent.
            if (!packer.IsOK())
            {
                ErrorFor(view, FormatString("Sending RPC failed because '%s' parameter %d (%s) cannot be sent.", name, i,
                                            viewID.ToString().c_str()));
                return false;
            }
            break;
        }
        case kVector3:
            packer.SerializeVector3(*static_cast<Vector3f*>(value));
            break;
        case kQuaternion:
            packer.SerializeQuaternion(*static_cast<Quaternionf*>(value));
            break;
        case kByteArray:
        {
            MonoArray* bytes = reinterpret_cast<MonoArray*>(argument);
            int count = GetScriptingArrayLength(bytes);
            // The count goes first because the receiver needs it to size its array. An empty array
            // is the count 0 and nothing more, and no element address is asked for.
            packer.SerializeInt(count);
            if (count > 0)
                packer.SerializeBytes(GetScriptingArrayElementAddress(bytes, 1, 0), count);
            break;
        }
        default:
            break;
        }
    }
    return true;
}

// The stream carries one argument list, however many scripts on the object declare the method. The
// first one found writes it; the later ones are still checked against the same arguments, and a
// mismatch in one of them fails the whole call.
bool PackRPCForScripts(GameObject& gameObject, const char* name, RakNet::BitStream& stream, MonoArray* arguments,
                       NetworkView& view)
{
    bool written = false;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (gameObject.GetComponentClassIDAtIndex(i) != ClassID(MonoBehaviour))
            continue;
        MonoBehaviour* script = static_cast<MonoBehaviour*>(gameObject.GetComponentPtrAtIndex(i));
        if (script == nullptr)
        {
            ErrorFor(view, "RPC call failed because the observed object is not a script.");
            return false;
        }
        MonoMethod* method = nullptr;
        const RPCMethodSearch search = FindRPCMethod(*script, name, &method);
        if (search == kRPCMethodAbsent)
            continue;
        if (search == kRPCMethodError)
            return false;
        if (!PackRPCArguments(method, stream, arguments, view, !written))
            return false;
        written = true;
    }
    if (!written)
    {
        ErrorFor(view, FormatString("RPC call failed because the function '%s' does not exist in the any script attached to'%s'",
                                    name, gameObject.GetName()));
        return false;
    }
    return true;
}

// The header is the view ID and then the mode, in the order RPCReceiveHandler reads them. Nothing
// is run or sent until the arguments have passed the checks for each script that declares the
// method.
void NetworkView::RPC(const std::string& name, int mode, MonoArray* arguments)
{
    NetworkManager& manager = GetNetworkManager();
    if (manager.GetPeerType() == NetworkManager::kDisconnected)
    {
        NetworkError("Can't send RPC function since no connection was started.");
        return;
    }
    // Each group is one bit of the mask: group 3 tests the value 8. A disabled group drops the
    // call before the local run as well, so the sender does not execute it either.
    if ((manager.GetSendingGroupMask() & (1u << m_Group)) == 0)
    {
        NetworkDebugLog("RPC %s is ignored since the group of its network view is disabled.", name.c_str());
        return;
    }
    // A call to one player has a form of its own (RPCToPlayer).
    if ((mode & 3) == kRPCModePlayer)
    {
        NetworkError("RPC mode %d is not a mode of calls to many; the call was not sent.", mode);
        return;
    }
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    RakNet::BitStream stream;
    // Copied now because the send at the end needs them, and by then the local run may have
    // destroyed this view.
    const NetworkViewID viewID = m_ViewID;
    const int group = m_Group;
    NetworkViewID::Write(viewID, stream);
    WriteMode(stream, mode);
    const unsigned argumentsStart = stream.GetNumberOfBitsUsed();
    if (!PackRPCForScripts(*gameObject, name.c_str(), stream, arguments, *this))
        return;
    if ((mode & 3) == kRPCModeAll)
    {
        // The sender runs it first; the script may destroy the view meanwhile.
        RakNet::BitStream local(stream.GetData(), stream.GetNumberOfBytesUsed(), false);
        // The local stream shares the bytes of the outgoing one, and its length was rounded up to
        // whole bytes. With 101 bits used it would span 13 bytes, or 104 bits, so the write offset
        // is set back to 101 to keep the padding from being read as data.
        local.SetWriteOffset(stream.GetNumberOfBitsUsed());
        local.SetReadOffset(argumentsStart);
        // The result is not looked at: the call goes out even when the local run fails. Calls that
        // the method itself sends reach the manager before this one.
        InvokeRPCOnScripts(*gameObject, name.c_str(), local, manager.GetPeer()->GetInternalID(UNASSIGNED_SYSTEM_ADDRESS),
                           viewID, RakNet::GetTime(), *this);
    }
    manager.SendRPC(name.c_str(), mode & 7, stream, viewID, group);
}

// After the mode comes a relay bit. Clear means that the arguments follow and the recipient runs
// the call. Set means that a 32-bit player index comes first and the server is to pass the call
// on.
void NetworkView::RPCToPlayer(const std::string& name, int player, MonoArray* arguments)
{
    NetworkManager& manager = GetNetworkManager();
    if (manager.GetPeerType() == NetworkManager::kDisconnected)
    {
        NetworkError("Can't send RPC function since no connection was started.");
        return;
    }
    if ((manager.GetSendingGroupMask() & (1u << m_Group)) == 0)
    {
        NetworkDebugLog("RPC %s is ignored since the group of its network view is disabled.", name.c_str());
        return;
    }
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    RakNet::BitStream stream;
    NetworkViewID::Write(m_ViewID, stream);
    WriteMode(stream, kRPCModePlayer);
    // A server must find the target in its own table. A client that does not know the target
    // addresses the server instead and sets the relay bit, so one client can call another without
    // a direct connection.
    const PlayerTable* target = manager.GetPlayerEntry(player);
    if (target != nullptr)
        stream.Write0();
    else if (manager.IsServer())
    {
        NetworkError("Can't send RPC function because the target is not connected to the server.");
        return;
    }
    else
    {
        stream.Write1();
        stream.Write((int32_t)player);
        target = manager.GetPlayerEntryByAddress(manager.GetServerAddress());
        if (target == nullptr)
        {
            NetworkError("Can't send RPC function because the target is not connected to the server.");
            return;
        }
    }
    if (!PackRPCForScripts(*gameObject, name.c_str(), stream, arguments, *this))
        return;
    // The send works on a copy, so it does not depend on the table entry staying in place.
    const PlayerTable recipient = *target;
    manager.SendRPCToPlayer(name.c_str(), recipient, stream, m_Group);
}

// ------------------------------------------------------------ receiving

void RPCReceiveHandler(RPCParameters* parameters)
{
    // The kit calls this for every registered name. The header is read in the order the senders
    // wrote it, and each test below must pass before the arguments reach a script.
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr || parameters == nullptr || parameters->functionName == nullptr)
        return;
    const char* name = parameters->functionName;
    const SystemAddress sender = parameters->sender;
    // Wraps the kit's buffer without copying it, so the stream is good just for the length of this
    // call. The bits are rounded up to bytes, 13 bits to 2 bytes, and the write offset then
    // restores the true end.
    RakNet::BitStream payload(const_cast<unsigned char*>(parameters->input), (parameters->numberOfBitsOfData + 7) / 8,
                              false);
    payload.SetWriteOffset(parameters->numberOfBitsOfData);
    NetworkViewID viewID;
    int mode = 0;
    if (!NetworkViewID::Read(payload, viewID) || !ReadMode(payload, mode))
    {
        NetworkError("RPC '%s' from %s is cut short.", name, sender.ToString().c_str());
        return;
    }
    const int low = mode & 3;
    NetworkLog("Received RPC '%s'- mode %d - sender %s", name, low, sender.ToString().c_str());
    // A peer that is no player (or, on a client, not the server) is not heard.
    if (!manager->IsFromConnectedPlayer(sender))
    {
        NetworkError("Dropped RPC '%s' from %s, which is not a connected player.", name, sender.ToString().c_str());
        return;
    }
    if (low == kRPCModePlayer)
    {
        bool relay = false;
        if (!payload.Read(relay))
        {
            NetworkError("RPC '%s' from %s is cut short.", name, sender.ToString().c_str());
            return;
        }
        if (relay)
        {
            int32_t target = 0;
            if (!manager->IsServer() || !payload.Read(target))
            {
                NetworkError("Dropped RPC '%s' from %s: only a server relays calls to a player.", name,
                             sender.ToString().c_str());
                return;
            }
            // The header is written anew with the relay bit clear and without the player index, so
            // the recipient runs the call and does not try to relay it again.
            RakNet::BitStream relayed;
            NetworkViewID::Write(viewID, relayed);
            WriteMode(relayed, kRPCModePlayer);
            relayed.Write0();
            const unsigned rest = payload.GetNumberOfUnreadBits();
            if (rest > 0)
            {
                // The arguments are moved as raw bits, since the server need not know their types
                // to pass them on. They seldom end on a byte boundary, so the read and the write
                // must use the same alignment flag to keep the last partial byte intact.
                std::vector<unsigned char> bits((rest + 7) / 8);
                payload.ReadBits(bits.data(), rest, false);
                relayed.WriteBits(bits.data(), rest, false);
            }
            manager->RelayRPCToPlayer(name, relayed, target);
            return;
        }
    }
    NetworkView* view = manager->ViewIDLookup(viewID);
    if (view == nullptr)
    {
        NetworkError("Could't invoke RPC function '%s' because the networkView '%s' doesn't exist", name,
                     viewID.ToString().c_str());
        return;
    }
    const int group = view->GetGroup();
    if (!manager->MayReceiveFromPlayer(sender, group))
    {
        NetworkDebugLog("RPC %s is ignored since the group of the network view is disabled.", name);
        return;
    }
    // On a server, a call counts as use of the view ID when the ID belongs to the calling player;
    // a call on someone else's view is not noted.
    if (manager->IsServer() &&
        manager->GetViewIDAllocator().FindOwner(viewID) == manager->GetIndexFromSystemAddress(sender))
        manager->GetViewIDAllocator().NoteUse(viewID);
    const unsigned argumentsStart = payload.GetReadOffset();
    // The manager gets the message from its first bit, header included. This second stream has
    // offsets of its own, so the read position of the payload does not move.
    RakNet::BitStream whole(payload.GetData(), payload.GetNumberOfBytesUsed(), false);
    whole.SetWriteOffset(payload.GetNumberOfBitsUsed());
    // Passing on comes before the local run, because the method may destroy the view or its
    // object. When the manager refuses the call, it is not run here either.
    if (!manager->RelayReceivedRPC(name, mode, viewID, group, sender, whole, parameters->remoteTimestamp))
        return;
    GameObject* gameObject = view->GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    payload.SetReadOffset(argumentsStart);
    InvokeRPCOnScripts(*gameObject, name, payload, sender, viewID, parameters->remoteTimestamp, *view);
}

// Offers the call to the object's scripts in component order and stops at the first one whose
// method runs without an exception. Returns false if none did, or if a script could not be
// searched.
bool InvokeRPCOnScripts(GameObject& gameObject, const char* name, RakNet::BitStream& stream,
                        const SystemAddress& sender, const NetworkViewID& viewID, RakNetTime timestamp,
                        NetworkView& view)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    NetworkMessageInfo info;
    // The kit counts milliseconds and scripts get seconds: 2500 becomes 2.5.
    info.timestamp = (double)timestamp / 1000.0;
    info.sender = manager != nullptr ? manager->GetIndexFromSystemAddress(sender) : -1;
    info.viewID = viewID;
    const unsigned start = stream.GetReadOffset();
    const int instanceID = gameObject.GetInstanceID();
    const std::string objectName = gameObject.GetName();
    bool declared = false;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (gameObject.GetComponentClassIDAtIndex(i) != ClassID(MonoBehaviour))
            continue;
        MonoBehaviour* script = static_cast<MonoBehaviour*>(gameObject.GetComponentPtrAtIndex(i));
        if (script == nullptr)
        {
            ErrorFor(view, "RPC call failed because the observed object is not a script.");
            return false;
        }
        MonoMethod* method = nullptr;
        const RPCMethodSearch search = FindRPCMethod(*script, name, &method);
        if (search == kRPCMethodAbsent)
            continue;
        if (search == kRPCMethodError)
            return false;
        declared = true;
        // An earlier script's failed attempt may have read part of the arguments, so each attempt
        // starts again from the first one.
        stream.SetReadOffset(start);
        if (InvokeRPC(*script, method, stream, info))
            return true;
        // A method that destroyed its own object leaves nothing to try.
        if (Object::FindInstanceInMemory(instanceID) != &gameObject)
            return false;
    }
    if (!declared)
        NetworkError("RPC call failed because the function '%s' does not exist in any script attached to'%s'", name,
                     objectName.c_str());
    return false;
}

// Reads the arguments in declaration order, then calls the method. Returns true if it ran to its
// end without an exception; a false result lets InvokeRPCOnScripts try the next script.
bool InvokeRPC(MonoBehaviour& script, MonoMethod* method, RakNet::BitStream& stream, const NetworkMessageInfo& info)
{
    const RPCDeclaration& declaration = DeclarationOf(method);
    const size_t count = declaration.parameters.size();
    MonoObject* instance = script.GetInstance();
    if (instance == nullptr)
        return false;
    // Raised after the early return above, so that each increase is matched by the decrease at the
    // end.
    ++gInvokeDepth;
    // The extra slot keeps the allocation from being empty for a method without parameters.
    void** arguments = static_cast<void**>(ArgumentArena().Allocate(sizeof(void*) * (count + 1), alignof(void*)));
    ValuePacker packer(stream, true);
    bool clean = true;
    for (size_t i = 0; i < count && clean; ++i)
    {
        const DeclaredParameter& parameter = declaration.parameters[i];
        switch (parameter.kind)
        {
        case kBool:
        {
            bool flag = false;
            packer.SerializeBool(flag);
            arguments[i] = ArenaValue<MonoBoolean>(flag ? 1 : 0);
            break;
        }
        case kFloat:
        {
            float value = 0.0f;
            packer.SerializeFloat(value);
            arguments[i] = ArenaValue(value);
            break;
        }
        case kString:
        {
            std::string text;
            clean = ReadRPCString(stream, text);
            // mono_runtime_invoke takes the object pointer itself for strings and arrays, but the
            // address of the raw value for value types, which is why those go through ArenaValue.
            arguments[i] = CreateScriptingStringFromStd(text);
            break;
        }
        case kViewID:
        {
            NetworkViewID viewID;
            packer.SerializeViewID(viewID);
            arguments[i] = ArenaValue(viewID);
            break;
        }
        case kVector3:
        {
            Vector3f value(0, 0, 0);
            packer.SerializeVector3(value);
            arguments[i] = ArenaValue(value);
            break;
        }
        case kQuaternion:
        {
            Quaternionf value(0, 0, 0, 1);
            packer.SerializeQuaternion(value);
            arguments[i] = ArenaValue(value);
            break;
        }
        case kInt:
        case kPlayer:
        {
            int value = 0;
            packer.SerializeInt(value);
            arguments[i] = ArenaValue(value);
            break;
        }
        case kByteArray:
        {
            int length = 0;
            packer.SerializeInt(length);
            // The count is the peer's: it must fit the bits that are there.
            if (!packer.IsOK() || length < 0 || (unsigned)length > stream.GetNumberOfUnreadBits() / 8)
            {
                clean = false;
                break;
            }
            // Reached once the count is known to fit: with 80 unread bits a count of 10 passes and
            // 11 fails. A huge count in a short message therefore never leads to an allocation.
            MonoArray* bytes = CreateScriptingArray(Common().byteClass, length);
            if (length > 0)
                packer.SerializeBytes(GetScriptingArrayElementAddress(bytes, 1, 0), length);
            arguments[i] = bytes;
            break;
        }
        case kMessageInfo:
            arguments[i] = ArenaValue(info);
            break;
        default:
            clean = false;
            break;
        }
        // A read past the end shows up here and stops the loop, so a default value stored by a
        // failed read never reaches the method.
        clean = clean && packer.IsOK();
    }
    bool invoked = false;
    if (!clean)
        ErrorFor(script, FormatString("Failed to invoke arriving RPC method because the parameters didn't match the function "
                                      "declaration. '%s' of '%s'.",
                                      mono_method_get_name(method), ClassName(script).c_str()));
    else
    {
        // Set up before the call, as the method may destroy its own script. Afterwards the script
        // is asked for its ID or given a coroutine only while the check still holds.
        const ObjectSurvivalCheck alive(script);
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(method, instance, arguments, &exception);
        if (exception != nullptr)
            LogScriptingException(exception, alive() ? script.GetInstanceID() : 0, std::string());
        else
        {
            invoked = true;
            // A returned object is handed on as a coroutine, so an RPC method may be written as
            // one. The call counts as invoked whether or not this happens.
            if (result != nullptr && alive() && script.IsInstanceBound())
                script.CreateCoroutine(result, method);
        }
    }
    if (--gInvokeDepth == 0)
        ArgumentArena().Release(false);
    return invoked;
}
