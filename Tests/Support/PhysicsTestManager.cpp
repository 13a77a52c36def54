/*
 * Later calls reuse the manager already in the context. One produced here goes through Reset and
 * PostLoad twice: around its registration, and then like any other.
 */
#include "Tests/Support/PhysicsTestManager.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Dynamics/PhysicsManager.h"

PhysicsManager& PreparePhysicsManager()
{
    if (GetPhysicsManagerPtr() == nullptr)
    {
        PhysicsManager* physics = Object::Produce<PhysicsManager>();
        physics->Reset();
        SetManagerInContext(ManagerContext::kPhysicsManager, physics);
        physics->PostLoad(0);
    }
    PhysicsManager& manager = GetPhysicsManager();
    manager.Reset();
    manager.PostLoad(0);
    return manager;
}
