// The render loops' CPU work. Building and sorting the queue of 5,000
// visible renderers (one material slot each, 16 materials, two queues) side
// by side with std::sort of 5,000 flat records with the same keys (counter
// "vs_std_sort": queue time / std::sort time, goal at most 2). Then a frame
// of 500 lit objects through the forward loop on the recording device, with
// a directional and three point lights (counter "us_per_object").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "Benchmarks/SideBySide.h"
#include "External/vorlex/Library/ShaderLibrary.h"
#include "External/vorlex/Library/pass.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/EngineClasses.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Support/FakeRenderer.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
// Two passes per object: the base pass is drawn plainly, and the additive one blends One One, so
// each further light drawn with it adds to what is already in the target.
const char kLitShader[] =
    "Shader \"Bench/Lit\" { SubShader {"
    " Pass { Tags { \"LightMode\" = \"ForwardBase\" } SetTexture [_MainTex] { combine texture } }"
    " Pass { Tags { \"LightMode\" = \"ForwardAdd\" } Blend One One SetTexture [_MainTex] { combine texture } } } }";

// A renderer that fills its own scene slot, so the loops can take it without a scene or a cull.
// The slot points back at this object's handle and the node lists point at the slot, so an
// instance must stay at one address for as long as it is in use.
class BenchRenderer : public FakeRenderer
{
public:
    BenchRenderer(const Vector3f& center, Zorva::Material* inMaterial)
        : FakeRenderer("bench", AABB(center, Vector3f(0.5f, 0.5f, 0.5f))), material(inMaterial)
    {
        m_SceneHandle.owner = this;
        m_SceneHandle.worldAABB = worldBounds;
        node = SceneSlot();
        node.worldMatrix.SetTranslate(center);
        node.invScale = 1.0f;
        // The bounds are given twice: these are local, around the origin, and worldMatrix places
        // them, while the handle's worldAABB is already at the centre.
        node.nodeAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f));
        node.handle = &m_SceneHandle;
    }
    int GetMaterialCount() const override { return 1; }
    PPtr<Zorva::Material> GetMaterial(int) const override { return PPtr<Zorva::Material>(material); }

    Zorva::Material* material;
    SceneSlot node;
};

// Activation is left to the caller: AddLight activates its objects once they are set up, while the
// camera's object is used as built.
GameObject* NewGameObjectWithTransform(const Vector3f& position)
{
    GameObject* go = Object::Produce<GameObject>();
    go->Reset();
    Transform* transform = Object::Produce<Transform>();
    transform->Reset();
    go->AddComponentInternal(transform);
    transform->SetPosition(position);
    return go;
}

// The scene both benchmarks share: device, camera, render loop, lights and renderers. What one
// benchmark leaves in the loop or the device's log is still there when the next one starts.
struct World
{
    // The order matters: classes are registered and initialised before the first Produce, and the
    // device and caps are set before the shader library and the materials.
    World()
    {
        RegisterAllClasses();
        Object::InitializeAllClasses();
        GetManagerContext().InitializeClassIDs();
        GetMessageHandler().InitializeMessageIdentifiers();
        Object::CallInitializeClassCallbacks();
        GetMessageHandler().BuildHandlerTables();
        SetGfxDevice(&device);
        gGraphicsCaps.hasFixedFunction = true;
        InitializeShaderLibrary();
        // Drawing goes straight to each renderer with the pass's channels. The last two hooks do
        // nothing, so no work of a real batcher is in the timings.
        BatchRendererHooks batch = {
            [](const BaseRenderer*) { return true; },
            [](BaseRenderer* renderer, int subMesh, Vorlex::Pass* pass) { renderer->Render(subMesh, pass->channels); },
            [](const Matrix4x4f&, int) {},
            [](const BatchEntry*, int, Vorlex::Pass*) {},
        };
        SetBatchRendererHooks(batch);
        // Zeroed first, so every hook but the one set below stays null. The limit of two pixel
        // lights is lower than the four lights in the scene.
        CameraSettingsHooks settings = {};
        settings.getPixelLightCount = []() { return 2; };
        SetCameraSettingsHooks(settings);

        renderSettings = Object::Produce<RenderSettings>();
        renderSettings->Reset();
        SetManagerInContext(ManagerContext::kRenderSettings, renderSettings);
        GameObject* cameraObject = NewGameObjectWithTransform(Vector3f(0.0f, 0.0f, -10.0f));
        camera = Object::Produce<Camera>();
        camera->Reset();
        cameraObject->AddComponentInternal(camera);
        loop = CreateRenderLoop(*camera);

        for (int i = 0; i < 16; ++i)
            materials.push_back(Zorva::Material::CreateFromShaderText(kLitShader, 0));
        // The fixed seed makes runs of the same build place the same objects with the same
        // materials, so their times can be compared.
        std::mt19937 random(11);
        std::uniform_real_distribution<float> spread(-20.0f, 20.0f);
        for (int i = 0; i < 5000; ++i)
        {
            Zorva::Material* material = materials[random() % materials.size()];
            if (i % 5 == 0 && i < 500)
                material->SetCustomRenderQueue(3000);
            // Depths run from -10 to 30, so no centre lies behind the camera at z = -10.
            renderers.emplace_back(new BenchRenderer(Vector3f(spread(random), spread(random), 10.0f + spread(random)), material));
        }
        // The frame's lights: the sun and three point lights among the objects.
        AddLight(kLightDirectional, Vector3f(0.0f, 0.0f, 0.0f), 20.0f);
        // With a range of 8 and 10 units between them, neighbours overlap: along their line, the
        // lights at 0 and 10 both reach x from 2 to 8.
        for (float x : { -10.0f, 0.0f, 10.0f })
            AddLight(kLightPoint, Vector3f(x, 0.0f, 10.0f), 8.0f);
    }

    // Type and range are set before Activate, so the light does not go live with the values Reset
    // gave it.
    void AddLight(int type, const Vector3f& position, float range)
    {
        GameObject* go = NewGameObjectWithTransform(position);
        Light* light = Object::Produce<Light>();
        light->Reset();
        go->AddComponentInternal(light);
        light->SetType(type);
        light->SetRange(range);
        go->Activate();
    }

    // Lists the first count renderers as if a cull had found them all. The count is not checked
    // and must not exceed the 5,000 made; the pointers stay valid as long as the world.
    VisibleNodes Nodes(int count)
    {
        VisibleNodes nodes;
        for (int i = 0; i < count; ++i)
            nodes.push_back(&renderers[i]->node);
        return nodes;
    }

    RecordingGfxDevice device;
    RenderSettings* renderSettings;
    Camera* camera;
    RenderLoop* loop;
    std::vector<Zorva::Material*> materials;
    // Held by pointer so that growth of the vector does not move the nodes and handles that others
    // point to.
    std::vector<std::unique_ptr<BenchRenderer> > renderers;
};

// Built on first use and never deleted, so the device and the engine objects last until the
// process ends.
World& GetWorld()
{
    static World* world = new World();
    return *world;
}

// The keys of an entry as a plain record, for the reference sort.
struct FlatRecord
{
    int queue;
    int material;
    float distance;
    // Position before the shuffle, counted on across both queues: after 3 opaque entries the first
    // transparent one gets 3.
    int index;
};

void BM_BuildAndSortQueue5000(benchmark::State& state)
{
    World& world = GetWorld();
    const VisibleNodes nodes = world.Nodes(5000);
    RenderLoop& loop = *world.loop;
    loop.PrepareFrame(world.camera, false);
    // This untimed build supplies the keys for the flat records, so both sides sort the same
    // values.
    BuildRenderQueues(loop, nodes);
    std::vector<FlatRecord> flat;
    for (const RenderObjectDataContainer* queue : { &loop.m_Opaque, &loop.m_Transparent })
        for (const RenderObjectData& entry : *queue)
            flat.push_back(FlatRecord{ entry.queueIndex, entry.material->GetInstanceID(), entry.distance, int(flat.size()) });
    // Shuffled so that the reference does not profit from the order in which the queues were
    // built.
    std::shuffle(flat.begin(), flat.end(), std::mt19937(3));
    std::vector<FlatRecord> sorted;
    std::vector<RenderPassRecord> opaquePasses, transparentPasses;

    // The measured side includes rebuilding the queues, not just sorting. Each object gets one
    // record of the first forward pass, and opaque and transparent records are sorted separately.
    // Clearing keeps the vectors' capacity, so later runs refill the same memory.
    auto queue = [&]() {
        loop.PrepareFrame(world.camera, false);
        BuildRenderQueues(loop, nodes);
        opaquePasses.clear();
        for (int n = 0; n < int(loop.m_Opaque.size()); ++n)
            opaquePasses.push_back(RenderPassRecord{ n, kForwardPassFirstBit });
        transparentPasses.clear();
        for (int n = 0; n < int(loop.m_Transparent.size()); ++n)
            transparentPasses.push_back(RenderPassRecord{ n, kForwardPassFirstBit });
        SortRenderPasses<kForwardPassFirstBit>(opaquePasses, loop.m_Opaque.data(), true);
        SortRenderPasses<kForwardPassFirstBit>(transparentPasses, loop.m_Transparent.data(), false);
        benchmark::DoNotOptimize(opaquePasses.data());
    };
    auto reference = [&]() {
        // Copied afresh each run, since the last run left sorted in order; the copy counts towards
        // the reference time.
        sorted = flat;
        std::sort(sorted.begin(), sorted.end(), [](const FlatRecord& a, const FlatRecord& b) {
            if (a.queue != b.queue)
                return a.queue < b.queue;
            if (a.material != b.material)
                return a.material < b.material;
            // Larger distances come first: with equal queue and material, 9 sorts before 4.
            if (a.distance != b.distance)
                return a.distance > b.distance;
            // std::sort is not stable, so the index settles full ties and gives one fixed order.
            return a.index < b.index;
        });
        benchmark::DoNotOptimize(sorted.data());
    };
    sidebyside::Compare(state, "vs_std_sort", sidebyside::kMeasuredOverReference, queue, reference);
    state.SetItemsProcessed(state.iterations() * 5000);
}
// With manual time the reported figure is what is handed to the benchmark state, not the loop's
// own clock; here that is left to Compare.
BENCHMARK(BM_BuildAndSortQueue5000)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ForwardFrame500(benchmark::State& state)
{
    World& world = GetWorld();
    VisibleNodes nodes = world.Nodes(500);
    // One frame runs untimed, so that work done only the first time stays out of the figures.
    DoRenderLoop(*world.camera, *world.loop, kRenderPathForward, nodes, false);
    double seconds = 0.0;
    for (auto _ : state)
    {
        // Emptied before the clock starts: the log does not grow from frame to frame, and clearing
        // it is not counted in us_per_object.
        world.device.ClearCalls();
        const auto start = std::chrono::steady_clock::now();
        DoRenderLoop(*world.camera, *world.loop, kRenderPathForward, nodes, false);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // For example, 0.1 s over 100 frames is 100,000 us / 50,000 objects = 2 us each.
    if (state.iterations() > 0)
        state.counters["us_per_object"] = seconds * 1e6 / (double(state.iterations()) * 500.0);
    state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_ForwardFrame500)->Unit(benchmark::kMicrosecond);
} // namespace
