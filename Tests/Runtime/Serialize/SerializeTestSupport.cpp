/*
 * Provides the classes, the persistent manager and the start-up that the serialization tests
 * share. A global test environment registers the test classes, then the default tags and layers,
 * and last puts a notification manager in the context. TablePersistentManager answers from a plain
 * table that links instance IDs to file and path IDs, so references can be tested without real
 * files.
 */
#include "Tests/Support/ClassRegistryStartup.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Threads/Thread.h"

IMPLEMENT_OBJECT_SERIALIZE(SerializeTestObject)
IMPLEMENT_OBJECT_SERIALIZE(SerializeTestComponent)

void SerializeTestObject::RegisterClass()
{
    // The producer passed here is what lets a reader make an instance when it knows nothing but
    // the class ID.
    Object::RegisterClass(kClassID, Super::kClassID, GetClassStringStatic(), (int)sizeof(SerializeTestObject),
                          &ProduceClassInstance<SerializeTestObject>, false);
}

void SerializeTestComponent::RegisterClass()
{
    Object::RegisterClass(kClassID, Super::kClassID, GetClassStringStatic(), (int)sizeof(SerializeTestComponent),
                          &ProduceClassInstance<SerializeTestComponent>, false);
}

Object* TablePersistentManager::ReadObject(int instanceID)
{
    // Nothing is read from a file: an object that isn't in memory gives null.
    return Object::FindInstanceInMemory(instanceID);
}

int TablePersistentManager::LocalIdentifierToInstanceID(int fileID, int pathID)
{
    // The table is keyed by instance ID, so the reverse lookup has to walk it. A pair that isn't
    // found gives 0.
    for (const auto& entry : table)
        if (entry.second.first == fileID && entry.second.second == pathID)
            return entry.first;
    return 0;
}

void TablePersistentManager::InstanceIDToLocalIdentifier(int instanceID, int& fileID, int& pathID)
{
    auto found = table.find(instanceID);
    // An unknown ID leaves both outputs untouched, so the caller must set them beforehand.
    if (found == table.end())
        return;
    fileID = found->second.first;
    pathID = found->second.second;
}

namespace
{
// The engine start-up steps the serialized classes rely on, once per test program.
class SerializeEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        StartClassRegistryForTests([] {
            Object::RegisterClassCallbacks(kSerializeTestObjectClassID, &SerializeTestObject::RegisterClass, nullptr, nullptr);
            Object::RegisterClassCallbacks(kSerializeTestComponentClassID, &SerializeTestComponent::RegisterClass, nullptr, nullptr);
            Object::RegisterClassCallbacks(kSerializeUnbuiltClassID, [] {
                // Has a name and a parent class but size 0 and no producer, so the class is known
                // and still can't be made. The log line tests use it to provoke the "Could not
                // produce class" message.
                Object::RegisterClass(kSerializeUnbuiltClassID, ClassID(NamedObject), "SerializeUnbuiltObject", 0, nullptr, false);
            }, nullptr, nullptr);
        });
        RegisterDefaultTagsAndLayers();
        // Comes after the registry start-up because Produce makes an object of a registered class.
        SetManagerInContext(ManagerContext::kNotificationManager, Object::Produce<NotificationManager>());
    }
};

::testing::Environment* const gSerializeEnvironment = ::testing::AddGlobalTestEnvironment(new SerializeEnvironment());
}

