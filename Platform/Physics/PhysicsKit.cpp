/*
 * Holds one shared pointer each to the kit and its cooking interface, atomic because another
 * thread may ask, and checks height-field descriptions.
 */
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

bool NxHeightFieldDesc::isValid() const
{
    // The library indexes samples with ints.
    const uint64_t count = uint64_t(nbRows) * nbColumns;
    // The 64-bit product keeps huge sizes from wrapping: 65536 x 65536 gives 2^32 and fails the
    // cap, not 0.
    return nbRows >= 2 && nbColumns >= 2 && count <= (uint64_t(1) << 28) && format == NX_HF_S16_TM &&
           sampleStride >= sizeof(NxHeightFieldSample) && samples != nullptr;
}
