// Sending a message to 1000 game objects of 5 components each: once a message
// every component handles, once one none of them handles (bit tests only).
// Counter "vs_direct_calls": send time / time to call the same handlers
// directly from a flat list of the components.
#include <benchmark/benchmark.h>

#include <vector>

#include "Benchmarks/SideBySide.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Misc/EngineClasses.h"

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

// The reference: the same components in one flat list, each with the
// handler it would run for the message (null when none), called directly.
struct DirectCall
{
    Object* receiver;
    void (*handler)(Object*, int, MessageData&);
};

void SendToAll(benchmark::State& state, const MessageIdentifier& message, bool handled)
{
    std::vector<GameObject*>& scene = GetScene();
    std::vector<DirectCall> direct;
    for (GameObject* go : scene)
        for (int c = 0; c < go->GetComponentCount(); ++c)
            direct.push_back({go->GetComponentPtrAtIndex(c), handled ? &BenchComponent::OnLayersChanged : nullptr});
    MessageData data;
    sidebyside::Compare(
        state, "vs_direct_calls", sidebyside::kMeasuredOverReference,
        [&] {
            for (GameObject* go : scene)
                go->SendMessageToComponents(message, data);
        },
        [&] {
            for (const DirectCall& call : direct)
                if (call.handler != nullptr)
                    call.handler(call.receiver, 0, data);
            benchmark::ClobberMemory();
        });
    state.SetItemsProcessed(state.iterations() * kGameObjectCount * kComponentsPerGameObject);
    benchmark::DoNotOptimize(gHandled);
}

void BM_SendMessageHandledByEveryComponent(benchmark::State& state)
{
    SendToAll(state, kOnLayersChanged, true);
}
BENCHMARK(BM_SendMessageHandledByEveryComponent)->UseManualTime();

void BM_SendMessageHandledByNone(benchmark::State& state)
{
    SendToAll(state, kOnTransformChanged, false);
}
BENCHMARK(BM_SendMessageHandledByNone)->UseManualTime();
} // namespace
