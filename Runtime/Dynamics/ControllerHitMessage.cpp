/*
 * Keeps one maker callback for the whole program; a later call replaces it, and null removes it.
 */
#include "Runtime/Dynamics/ControllerHitMessage.h"

namespace
{
ControllerColliderHitMaker gMaker = nullptr;
}

void SetControllerColliderHitMaker(ControllerColliderHitMaker maker)
{
    gMaker = maker;
}

void* MakeControllerColliderHit(Component& controller, const ControllerHitRecord& hit)
{
    return gMaker != nullptr ? gMaker(controller, hit) : nullptr;
}
