// Screen-space GUI elements on the tests' recording device (its matrix log
// and kept chunks left out):
// - 50 pixel-correct heads-up texts of 16 characters in the tests' baked
//   "Pixel" font laid out every frame into the device's dynamic buffer,
//   beside the fonts' minimal emission loop (one table look-up, an advance
//   and four vertices per glyph) over the same texts (counter "vs_minimal":
//   layout time / loop time; goal: within 2), the texts kept unchanged as
//   heads-up texts mostly are; the same texts given new text every frame,
//   so that each is laid out afresh (reported); and the same texts' whole
//   render (reported);
// - the GUI layer ordering 200 elements by z (counter "ns_per_element").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "Benchmarks/MinimalTextEmission.h"
#include "Benchmarks/QuietDevice.h"
#include "Benchmarks/SideBySide.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Misc/TextLayout.h"
#include "Runtime/GUI/GUIElement.h"
#include "Runtime/GUI/GUIText.h"
#include "Runtime/GUI/GUITexture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/EngineClasses.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/Runtime/Filters/Misc/FontTestSupport.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
const Rectf kScreen(0.0f, 0.0f, 480.0f, 320.0f);

// The engine's objects, a render manager over the 480 x 320 screen, the
// quiet recording device and the pixel font, once per process.
struct Engine
{
    Engine()
    {
        SetMainThreadID(GetCurrentThreadID());
        RegisterAllClasses();
        Object::InitializeAllClasses();
        GetManagerContext().InitializeClassIDs();
        GetMessageHandler().InitializeMessageIdentifiers();
        Object::CallInitializeClassCallbacks();
        GetMessageHandler().BuildHandlerTables();
        manager = Object::Produce<RenderManager>();
        SetManagerInContext(ManagerContext::kRenderManager, manager);
        manager->SetWindowRect(kScreen);
        SetGfxDevice(&device);
        font = NewPixelFont();
        // No passes: the texts are laid out into the buffer, never drawn.
        material = Object::Produce<Zorva::Material>();
    }

    GameObject* NewObject(const Vector3f& position)
    {
        GameObject* go = Object::Produce<GameObject>();
        go->Reset();
        Transform* transform = Object::Produce<Transform>();
        transform->Reset();
        go->AddComponentInternal(transform);
        transform->SetPosition(position);
        return go;
    }

    RenderManager* manager;
    QuietDevice device;
    Font* font;
    Zorva::Material* material;
};

Engine& GetEngine()
{
    static Engine* engine = new Engine();  // lives as long as the process
    return *engine;
}

// "Score 0000012345"-like labels: 16 characters of the font.
std::string Label(int i)
{
    const char letters[] = "abcWA";
    std::string text;
    for (int k = 0; k < 16; ++k)
        text += k == 5 ? ' ' : letters[(i * 7 + k * 3) % 5];
    return text;
}

const int kTexts = 50;

// 50 pixel-correct texts spread over the screen with the pixel font, and
// their characters for the minimal loop; made once.
struct HeadsUp
{
    std::vector<GUIText*> texts;
    std::vector<std::vector<uint16_t> > units;
};

HeadsUp& GetHeadsUp()
{
    static HeadsUp* made = [] {
        Engine& engine = GetEngine();
        HeadsUp* heads = new HeadsUp();
        for (int i = 0; i < kTexts; ++i)
        {
            GameObject* go = engine.NewObject(Vector3f(0.02f * (i % 5), 0.02f * (i / 5), 0));
            GUIText* text = Object::Produce<GUIText>();
            text->Reset();
            go->AddComponentInternal(text);
            text->SetFont(PPtr<Font>(engine.font));
            text->SetMaterial(PPtr<Zorva::Material>(engine.material));
            text->SetText(Label(i));
            heads->texts.push_back(text);
            heads->units.push_back(Units(Label(i)));
        }
        return heads;
    }();
    return *made;
}

// The 50 texts through the body, beside the minimal loop over their characters.
template<class Body> void CompareWithMinimal(benchmark::State& state, Body body)
{
    Engine& engine = GetEngine();
    const std::vector<std::vector<uint16_t> >& units = GetHeadsUp().units;
    std::vector<TextVertex> minimal(4 * 16);
    sidebyside::Compare(state, "vs_minimal", sidebyside::kMeasuredOverReference, body, [&] {
        for (const std::vector<uint16_t>& text : units)
            benchmark::DoNotOptimize(MinimalLayout(*engine.font, text, minimal.data()));
    });
    state.SetItemsProcessed(state.iterations() * kTexts * 16);
}

// What a GUI text's render lays out: its layout set up from the component
// and generated into a chunk of the dynamic buffer.
void BM_HeadsUpTextsLaidOut(benchmark::State& state)
{
    Engine& engine = GetEngine();
    const std::vector<GUIText*>& texts = GetHeadsUp().texts;
    CompareWithMinimal(state, [&] {
        int indexCount = 0;
        for (GUIText* text : texts)
            text->LayOutIntoBuffer(*engine.font, engine.device.scratch, indexCount);
        benchmark::DoNotOptimize(indexCount);
    });
}
BENCHMARK(BM_HeadsUpTextsLaidOut)->UseManualTime();

// The same with every text changed between frames (two labels in turn), so
// that none keeps its layout.
void BM_HeadsUpTextsChangedEveryFrame(benchmark::State& state)
{
    Engine& engine = GetEngine();
    const std::vector<GUIText*>& texts = GetHeadsUp().texts;
    std::vector<std::string> labels[2];
    for (int i = 0; i < kTexts; ++i)
    {
        labels[0].push_back(Label(i));
        labels[1].push_back(Label(i + 1));
    }
    int frame = 0;
    CompareWithMinimal(state, [&] {
        const std::vector<std::string>& now = labels[++frame & 1];
        int indexCount = 0;
        for (int i = 0; i < kTexts; ++i)
        {
            texts[i]->SetText(now[i]);
            texts[i]->LayOutIntoBuffer(*engine.font, engine.device.scratch, indexCount);
        }
        benchmark::DoNotOptimize(indexCount);
    });
}
BENCHMARK(BM_HeadsUpTextsChangedEveryFrame)->UseManualTime();

// The whole render of each text: the layout above, the device matrices and
// the material's pass (whose device calls the recording device still logs).
void BM_HeadsUpTextsRendered(benchmark::State& state)
{
    Engine& engine = GetEngine();
    const std::vector<GUIText*>& texts = GetHeadsUp().texts;
    CompareWithMinimal(state, [&] {
        for (GUIText* text : texts)
            text->Render(kScreen);
        engine.device.ClearCalls();
    });
}
BENCHMARK(BM_HeadsUpTextsRendered)->UseManualTime();

const int kElements = 200;

// A camera with a GUI layer and 200 texture elements, made once: the
// benchmark body runs several times.
GUILayer& LayerOf200Elements()
{
    static GUILayer* layer = [] {
        Engine& engine = GetEngine();
        GameObject* cameraObject = engine.NewObject(Vector3f(0, 0, 0));
        Camera* camera = Object::Produce<Camera>();
        camera->Reset();
        cameraObject->AddComponentInternal(camera);
        GUILayer* made = Object::Produce<GUILayer>();
        made->Reset();
        cameraObject->AddComponentInternal(made);
        cameraObject->Activate();
        for (int i = 0; i < kElements; ++i)
        {
            // z in a scrambled order, so the sort has work to do.
            GameObject* go = engine.NewObject(Vector3f(0.5f, 0.5f, float((i * 73) % kElements)));
            GUITexture* box = Object::Produce<GUITexture>();
            box->Reset();
            go->AddComponentInternal(box);
            go->Activate();
        }
        return made;
    }();
    return *layer;
}

void BM_LayerOrdersElements(benchmark::State& state)
{
    GUILayer* layer = &LayerOf200Elements();
    size_t drawn = layer->GetElementsToDraw().size();
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        drawn = layer->GetElementsToDraw().size();
        benchmark::DoNotOptimize(drawn);
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed);
        seconds += elapsed;
    }
    if (drawn != size_t(kElements))
        state.SkipWithError(("the layer draws " + std::to_string(drawn) + " elements").c_str());
    state.SetItemsProcessed(state.iterations() * kElements);
    state.counters["ns_per_element"] = seconds * 1e9 / ((double)state.iterations() * kElements);
}
BENCHMARK(BM_LayerOrdersElements)->UseManualTime();
} // namespace
