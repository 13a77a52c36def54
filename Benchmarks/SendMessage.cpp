// Sending a message to 1000 game objects of 5 components each: once a message
// every component handles, once one none of them handles (bit tests only).
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectDefines.h"

namespace
{
const int kGameObjectCount = 1000;
const int kComponentsPerGameObject = 5;
// A class ID the class table leaves free.
const int kBenchComponentClassID = 199;

int gHandled = 0;

class BenchComponent : public Component
{
public:
    enum { kClassID = kBenchComponentClassID };
    BenchComponent(BaseAllocator* allocator, int mode) : Component(allocator, mode) {}
    int GetClassID() const override { return kClassID; }

    static void RegisterClass()
    {
        Object::RegisterClass(kClassID, ClassID(Component), "BenchComponent", sizeof(BenchComponent),
                              &ProduceClassInstance<BenchComponent>, false);
    }
    static void OnLayersChanged(Object*, int, MessageData&) { ++gHandled; }
    static void InitializeClass()
    {
        RegisterMessageCallback(kClassID, kOnLayersChanged, &OnLayersChanged, 0);
    }
};

std::vector<GameObject*>& GetScene()
{
    static std::vector<GameObject*> scene = [] {
        RegisterAllClasses();
        Object::RegisterClassCallbacks(kBenchComponentClassID, &BenchComponent::RegisterClass, &BenchComponent::InitializeClass, nullptr);
        Object::InitializeAllClasses();
        GetMessageHandler().InitializeMessageIdentifiers();
        Object::CallInitializeClassCallbacks();
        GetMessageHandler().BuildHandlerTables();

        std::vector<GameObject*> gameObjects;
        for (int i = 0; i < kGameObjectCount; ++i)
        {
            GameObject* go = Object::Produce<GameObject>();
            for (int c = 0; c < kComponentsPerGameObject; ++c)
                go->AddComponentInternal(Object::Produce<BenchComponent>());
            go->Activate();
            gameObjects.push_back(go);
        }
        return gameObjects;
    }();
    return scene;
}

void SendToAll(benchmark::State& state, const MessageIdentifier& message)
{
    std::vector<GameObject*>& scene = GetScene();
    MessageData data;
    for (auto _ : state)
        for (GameObject* go : scene)
            go->SendMessageToComponents(message, data);
    state.SetItemsProcessed(state.iterations() * kGameObjectCount * kComponentsPerGameObject);
    benchmark::DoNotOptimize(gHandled);
}

void BM_SendMessageHandledByEveryComponent(benchmark::State& state)
{
    SendToAll(state, kOnLayersChanged);
}
BENCHMARK(BM_SendMessageHandledByEveryComponent);

void BM_SendMessageHandledByNone(benchmark::State& state)
{
    SendToAll(state, kOnTransformChanged);
}
BENCHMARK(BM_SendMessageHandledByNone);
} // namespace
