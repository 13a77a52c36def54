#include "Tests/Runtime/ExportGenerated/CameraLight/PhysicsStandIns.h"

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"

namespace
{
void RegisterPhysicsStandIns()
{
    // Registered before the class table's own records, which then stay out;
    // the base classes first, so they derive from them.
    if (Object::FindClassRecord(ClassID(Component)) == nullptr)
        Component::RegisterClass();
    Object::RegisterClass(ClassID(Collider), ClassID(Component), "Collider", sizeof(StandInCollider),
                          &ProduceClassInstance<StandInCollider>, false);
    Object::RegisterClass(ClassID(Rigidbody), ClassID(Component), "Rigidbody", sizeof(StandInRigidbody),
                          &ProduceClassInstance<StandInRigidbody>, false);
}
} // namespace

bool AddCameraLightTestEnvironment()
{
    return AddMonoTestEnvironmentWithClasses(&RegisterPhysicsStandIns);
}
