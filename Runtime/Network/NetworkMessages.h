#pragma once
// The engine's own network messages: the first byte of each, after the
// kit's timestamp prefix when there is one.
enum NetworkMessageID
{
    MsgStateUpdate = 127,
    MsgInitialState = 128,
    MsgSetPlayerID = 129,
    MsgRemoveRPCs = 130,
    MsgClientInit = 131,
    MsgProxyClientInit = 132,
    MsgProxyToServer = 133,
    MsgProxyToClient = 134,
    MsgProxyRelayed = 135,
    MsgProxyServerInit = 136,
    MsgTesterRequest = 253,
    MsgTesterPortBlocked = 254,
};

// The versions the messages carry.
const int kNetworkProtocolVersion = 1;
const int kProxyVersion = 1;

// Where the message ID stands when a packet starts with the timestamp
// prefix (the byte 27 and 64 bits of time), and where the inner ID of a
// relayed message stands (after its ID and the 48-bit address).
const unsigned kTimestampedIDOffset = 9;
const unsigned kRelayedInnerOffset = 7;
