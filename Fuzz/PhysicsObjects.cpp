// Opens arbitrary bytes as a serialized file held in memory blocks and reads
// every object it lists on a live physics kit: the physics manager, bodies,
// colliders, physic materials, constant forces, joints, character
// controllers and wheels read, repaired and woken as a load does, every body
// woken, then ten fixed steps with every controller moved before each.
// Whatever the bytes, every body's and controller's pose stays finite and the
// kit's scene holds no actor, joint or controller once the objects are gone.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Fuzz/MemoryBlocks.h"
#include "Fuzz/ReadEveryObject.h"
#include "Tests/Support/ClassRegistryStartup.h"

namespace
{
bool Finite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The physics manager of the context while the file's own (if any) is read.
PhysicsManager* gManager = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Corrupt input logs a lot; the console is not what is being tested.
    SetLogConsoleStreamForTests(std::fopen("/dev/null", "w"));
    StartClassRegistryForTests();
    RegisterDefaultTagsAndLayers();
    SetManagerInContext(ManagerContext::kNotificationManager, Object::Produce<NotificationManager>());
    SetManagerInContext(ManagerContext::kTimeManager, Object::Produce<TimeManager>());
    gManager = Object::Produce<PhysicsManager>();
    gManager->Reset();
    SetManagerInContext(ManagerContext::kPhysicsManager, gManager);
    FuzzCheck(GetPhysicsSDKIfKit() != nullptr && GetPhysicsScene() != nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    FuzzMemoryBlocks blocks(data, size);
    SerializedFile file;
    if (!file.InitializeMemoryBlocks(blocks.Table(), size, 0, kSerializedFileOptions))
        return 0;

    std::vector<int32_t> fileIDs;
    file.GetAllFileIDs(fileIDs);
    std::vector<int> instanceIDs;
    for (int32_t fileID : fileIDs)
    {
        Object* object = nullptr;
        file.ReadObject(fileID, 0, kCreateObjectDefault, false, object);
        if (object == nullptr)
            continue;
        FuzzCheck(object->GetClassID() == file.GetClassID(fileID));
        instanceIDs.push_back(object->GetInstanceID());
    }
    RepairAndWake(instanceIDs);
    // A file's own physics manager takes the context's slot while it lives.
    SetManagerInContext(ManagerContext::kPhysicsManager, gManager);
    for (int instanceID : instanceIDs)
        if (Object* object = Object::FindInstanceInMemory(instanceID))
            if (object->IsDerivedFrom<Rigidbody>())
                static_cast<Rigidbody*>(object)->WakeUp();

    for (int step = 0; step < 10; ++step)
    {
        for (int instanceID : instanceIDs)
            if (Object* object = Object::FindInstanceInMemory(instanceID))
                if (object->IsDerivedFrom<CharacterController>())
                    static_cast<CharacterController*>(object)->SimpleMove(Vector3f(1, 0, 0.5f));
        GetFixedBehaviourManager()->Update();
        gManager->FixedStep();
        gManager->FrameUpdate();
    }
    gManager->EndFixedSteps();
    for (int instanceID : instanceIDs)
        if (Object* object = Object::FindInstanceInMemory(instanceID))
            if (object->IsDerivedFrom<Rigidbody>())
            {
                const Rigidbody& body = *static_cast<Rigidbody*>(object);
                if (body.GetActor() != nullptr)
                    FuzzCheck(Finite(body.GetPosition()) && Finite(body.GetVelocity()));
            }
            else if (object->IsDerivedFrom<CharacterController>())
            {
                const CharacterController& controller = *static_cast<CharacterController*>(object);
                if (controller.GetKitController() != nullptr)
                {
                    const NxExtendedVec3 p = controller.GetKitController()->getDebugPosition();
                    FuzzCheck(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
                }
            }

    DestroyEveryObject(instanceIDs);
    SetManagerInContext(ManagerContext::kPhysicsManager, gManager);
    gManager->Reset();
    FuzzCheck(GetPhysicsScene()->getNbActors() == 0);
    FuzzCheck(GetPhysicsScene()->getNbJoints() == 0);
    FuzzCheck(CharacterController::GetControllerCount() == 0);
    gManager->WorldCleared();
    return 0;
}
