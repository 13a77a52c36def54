#pragma once
// Remote procedure calls of scripts: a call names a method that carries the
// RPC attribute on a script of the view's game object. Its payload is the
// view ID, the 3-bit mode (0 server, 1 others, 2 all, 3 one player; 4 added
// for a buffered call), for mode 3 a relay bit and (when set) the target
// player, then the arguments in declaration order without type tags: both
// ends derive the layout from the method's declaration, which is checked
// against the supplied arguments before anything is sent.
#include <string>

#include "Platform/Network/BitStream.h"
#include "Platform/Network/KitTypes.h"
#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Network/NetworkViewID.h"

class GameObject;
class MonoBehaviour;
class NetworkView;
class RakPeerInterface;
struct NetworkMessageInfo;

enum
{
    kRPCModeServer = 0,
    kRPCModeOthers = 1,
    kRPCModeAll = 2,
    kRPCModePlayer = 3,
    kRPCModeBuffered = 4,
    kRPCModeBits = 3,
    // The longest string argument, in UTF-8 bytes with its terminator.
    kRPCStringLimit = 4096,
};

// The script loader's report of a method with the RPC attribute: the name
// becomes receivable on the network manager's peer, now and whenever a
// manager is made later.
void RegisterRPCName(const char* methodName);
void RegisterScriptRPCNames(RakPeerInterface& peer);
// The same when names came since (the frame update's check).
void RegisterNewScriptRPCNames(RakPeerInterface& peer);
// The kit's handler of every script RPC.
void RPCReceiveHandler(RPCParameters* parameters);

enum RPCMethodSearch
{
    kRPCMethodFound,
    kRPCMethodAbsent,
    kRPCMethodError,
};
RPCMethodSearch FindRPCMethod(MonoBehaviour& script, const char* name, MonoMethod** method);
// Checks the arguments against every script that declares the method and
// writes them once, for the first; false (with the error logged) when the
// call may not be sent.
bool PackRPCForScripts(GameObject& gameObject, const char* name, RakNet::BitStream& stream, MonoArray* arguments,
                       NetworkView& view);
bool PackRPCArguments(MonoMethod* method, RakNet::BitStream& stream, MonoArray* arguments,
                      NetworkView& view, bool write);
void WriteRPCString(RakNet::BitStream& stream, MonoString* text);
// The empty text when the stream holds no whole string.
bool ReadRPCString(RakNet::BitStream& stream, std::string& text);

// Runs the call on the first script that declares it, on the next one when
// that one fails; the stream stands at the arguments.
bool InvokeRPCOnScripts(GameObject& gameObject, const char* name, RakNet::BitStream& stream,
                        const SystemAddress& sender, const NetworkViewID& viewID, RakNetTime timestamp,
                        NetworkView& view);
// Reads the declared arguments and invokes the method; false when they did
// not read cleanly or the method threw.
bool InvokeRPC(MonoBehaviour& script, MonoMethod* method, RakNet::BitStream& stream, const NetworkMessageInfo& info);
