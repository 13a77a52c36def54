#pragma once
// The view tests' names for addresses and IDs: player n of a fake server at
// 127.0.2.n, port 31000 + n, and short scene and allocated view IDs of
// level prefix 0.
#include <cstdint>
#include <string>

#include "Platform/Network/KitTypes.h"
#include "Runtime/Network/NetworkViewID.h"

inline SystemAddress Player(int n)
{
    return SystemAddress(("127.0.2." + std::to_string(n)).c_str(), (uint16_t)(31000 + n));
}

inline NetworkViewID Scene(uint32_t id)
{
    return NetworkViewID(0, id, NetworkViewID::kSceneID);
}

inline NetworkViewID Allocated(uint32_t id)
{
    return NetworkViewID(0, id, NetworkViewID::kAllocatedID);
}
