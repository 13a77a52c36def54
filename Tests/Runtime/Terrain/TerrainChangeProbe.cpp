/*
 * Registers a test component with the object system and records the terrain messages its game
 * objects receive. At program start a static initializer hands RegisterProbe to the scene test
 * environment; that function passes on the class registration and the step that binds
 * kOnTerrainChanged to the handler. Received messages go into one list shared by all probes.
 */
#include "Tests/Runtime/Terrain/TerrainChangeProbe.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Runtime/GameCode/SceneTestEnvironment.h"

namespace
{
void OnTerrainChanged(Object* receiver, int, MessageData& data)
{
    // The cast relies on the callback being registered for the probe's class ID alone.
    TerrainChangeProbe& probe = *static_cast<TerrainChangeProbe*>(receiver);
    HeardTerrainChanges().push_back({ probe.GetGameObject().GetName(), data.GetInt() });
    if (probe.action)
        probe.action(data.GetInt());
}

void InitializeProbe()
{
    RegisterMessageCallback(TerrainChangeProbe::kClassID, kOnTerrainChanged, &OnTerrainChanged,
                            MessageIdentifier::kIntParameter);
}

void RegisterProbe()
{
    Object::RegisterClassCallbacks(TerrainChangeProbe::kClassID, &TerrainChangeProbe::RegisterClass, &InitializeProbe,
                                   nullptr);
}

const bool gEnvironmentAdded = AddSceneTestEnvironment(&RegisterProbe);
} // namespace

void TerrainChangeProbe::RegisterClass()
{
    Object::RegisterClass(kClassID, ClassID(Component), "TerrainChangeProbe", sizeof(TerrainChangeProbe),
                          &ProduceClassInstance<TerrainChangeProbe>, false);
}

std::vector<HeardTerrainChange>& HeardTerrainChanges()
{
    // Built on first use, so callers don't depend on the order of static initialization.
    static std::vector<HeardTerrainChange> heard;
    return heard;
}

TerrainChangeProbe& NewTerrainUser(const char* name)
{
    GameObject& go = CreateGameObject(name, "Transform", nullptr);
    std::string error;
    return *static_cast<TerrainChangeProbe*>(ProduceAndAddComponent(go, TerrainChangeProbe::kClassID, nullptr, &error));
}

void TerrainUsersTest::TearDown()
{
    // Looks objects up by ID because a test may already have destroyed one; a kept pointer would
    // then dangle.
    for (int id : made)
        if (GameObject* go = dynamic_cast<GameObject*>(Object::FindInstanceInMemory(id)))
            DestroyGameObjectAndComponents(go);
    made.clear();
}

TerrainChangeProbe& TerrainUsersTest::User(const char* name)
{
    TerrainChangeProbe& probe = NewTerrainUser(name);
    made.push_back(probe.GetGameObject().GetInstanceID());
    return probe;
}
