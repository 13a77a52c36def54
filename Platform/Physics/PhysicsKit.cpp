#include "Platform/Physics/PhysicsKit.h"

#include <atomic>

namespace
{
std::atomic<NxPhysicsSDK*> gPhysicsSDK{ nullptr };
std::atomic<NxCookingInterface*> gCookingInterface{ nullptr };
} // namespace

NxPhysicsSDK* GetPhysicsSDK()
{
    return gPhysicsSDK.load();
}

NxCookingInterface* GetCookingInterface()
{
    return gCookingInterface.load();
}

void SetPhysicsKit(NxPhysicsSDK* sdk, NxCookingInterface* cooking)
{
    gPhysicsSDK.store(sdk);
    gCookingInterface.store(cooking);
}
