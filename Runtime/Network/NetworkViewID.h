#pragma once
// A network view's identity: a scene ID (saved with a level, with the
// level's prefix) or an allocated ID (handed out at run time), and its
// compact form on the wire: 16 bits for small IDs, 32 for the rest.
#include <cstdint>
#include <string>

namespace RakNet
{
class BitStream;
}

struct NetworkViewID
{
    enum
    {
        kAllocatedID = 0,
        kSceneID = 1,
    };

    uint32_t levelPrefix = 0;
    uint32_t id = 0;
    uint32_t type = kAllocatedID;

    NetworkViewID() {}
    NetworkViewID(uint32_t prefix, uint32_t number, uint32_t kind) : levelPrefix(prefix), id(number), type(kind) {}
    static NetworkViewID Unassigned() { return NetworkViewID(); }

    bool operator==(const NetworkViewID& other) const
    {
        return levelPrefix == other.levelPrefix && id == other.id && type == other.type;
    }
    bool operator!=(const NetworkViewID& other) const { return !(*this == other); }

    // "SceneID: %u Level Prefix: %u" or "AllocatedID: %d".
    std::string ToString() const;
    // Whether the compact form can hold the ID.
    bool IsWritable() const;
    // False, with nothing written, for an ID outside the compact forms.
    static bool Write(const NetworkViewID& viewID, RakNet::BitStream& stream);
    // False when the stream holds no whole ID; a 16-bit form with fewer than
    // 16 bits left consumes nothing.
    static bool Read(RakNet::BitStream& stream, NetworkViewID& viewID);
};

// A view ID as scripts hold it: the same three words in a plain struct,
// which a binding can return by value.
struct ScriptingNetworkViewID
{
    uint32_t levelPrefix;
    uint32_t id;
    uint32_t type;
};

inline NetworkViewID FromScripting(const ScriptingNetworkViewID& value)
{
    return NetworkViewID(value.levelPrefix, value.id, value.type);
}

inline ScriptingNetworkViewID ToScripting(const NetworkViewID& value)
{
    return ScriptingNetworkViewID{ value.levelPrefix, value.id, value.type };
}
