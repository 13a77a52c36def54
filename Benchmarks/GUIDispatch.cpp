// The immediate-mode GUI's per-frame costs:
// - one mouse-drag event through 20 GUI behaviours with automatic layout,
//   each answering through a stand-in for its GUI call (counters
//   "ns_per_pass" and "allocations_per_pass" after a warm-up pass; goal: no
//   allocation);
// - 40 labelled buttons drawn per frame through the style on the recording
//   device (quietened: its matrix log and kept chunks left out), beside the same rectangles drawn straight with the GUI texture
//   drawer and the text generator's mesh (counter "vs_direct": style time /
//   direct time; goal: within 1.5).
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Benchmarks/AllocationCounter.h"
#include "Benchmarks/QuietDevice.h"
#include "Benchmarks/SideBySide.h"
#include "External/vorlex/Library/ShaderLibrary.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GUI/GUIClipState.h"
#include "Runtime/GUI/GUIDrawing.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GUI/GUITexture.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/EngineClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/Runtime/Filters/Misc/FontTestSupport.h"

namespace
{
// Reads the whole file into a string and has a material built from it, since the shader is only
// reached through that material. Gives null when no material could be made. A file that does not
// open is not reported here: its text is simply empty.
Shader* ShaderFromContent(const char* name)
{
    std::ifstream file(std::string(ZORVA_CONTENT_SHADERS_DIR) + "/" + name);
    std::stringstream text;
    text << file.rdbuf();
    Zorva::Material* material = Zorva::Material::CreateFromShaderText(text.str(), 13);
    return material != nullptr ? material->GetShader() : nullptr;
}

// Ignores the pixel's position, so the texture is one flat colour, with alpha at 128 of 255 like
// the other channels.
void FillGrey(Texture2D*, uint8_t* pixel, int, int, int, int)
{
    pixel[0] = pixel[1] = pixel[2] = pixel[3] = 128;
}

struct World
{
    QuietDevice* device;
    Font* font;
    Texture2D* background;
};

World& GetWorld()
{
    // The lambda runs on the first call only. Both benchmarks come through here, so whichever runs
    // first does the set-up and the other finds it done.
    static World world = [] {
        SetMainThreadID(GetCurrentThreadID());
        RegisterAllClasses();
        Object::InitializeAllClasses();
        World w;
        w.device = new QuietDevice();
        SetGfxDevice(w.device);
        InitializeShaderLibrary();
        CreateScreenManager();
        SetScreenSize(320, 480);
        SetGUIShaderLookup(&ShaderFromContent);
        InitGUIManager();
        CreateGUIClipState();
        w.font = NewPixelFont();
        w.background = CreateBuiltinTexture2D(16, 16, kTexFormatRGBA32, &FillGrey, false);
        return w;
    }();
    return world;
}

int gCalls = 0;

// On a layout event the depth becomes 0, 1 or 2 by the running sum, so it can differ from one
// behaviour to the next.
bool StandInDoGUI(MonoBehaviour&, InputEvent& event, bool, bool, bool, int)
{
    gCalls += event.type;
    if (event.type == InputEvent::kLayout)
        GetGUIManager().SetDepth(gCalls % 3);
    return false;
}

bool StandInWindows(InputEvent&)
{
    return false;
}

void BM_EventThroughTwentyLayoutBehaviours(benchmark::State& state)
{
    GetWorld();
    // Zeroed first, so a callback not set below is null.
    GUIManagerScriptCalls calls = {};
    calls.doGUI = &StandInDoGUI;
    calls.doWindows = &StandInWindows;
    const GUIManagerScriptCalls previous = SetGUIManagerScriptCalls(calls);
    std::vector<MonoBehaviour*> behaviours;
    for (int i = 0; i < 20; ++i)
    {
        MonoBehaviour* behaviour = Object::Produce<MonoBehaviour>();
        GetGUIManager().AddGUIScript(behaviour->GetGUINode());
        behaviours.push_back(behaviour);
    }
    InputEvent event;
    event.type = InputEvent::kMouseDrag;
    event.mousePosition = Vector2f(40, 50);
    // The warm-up pass: what it allocates falls before the count is read below.
    GetGUIManager().DoGUIEvent(event, true);
    const long allocationsBefore = AllocationCount();
    long passes = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        // Set again so that each pass starts as a drag, whatever the last one left in the event.
        event.type = InputEvent::kMouseDrag;
        GetGUIManager().DoGUIEvent(event, true);
        ++passes;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["ns_per_pass"] = passes > 0 ? seconds * 1e9 / (double)passes : 0.0;
    // Divided as doubles to keep a rare allocation visible: 5 over 1,000 passes shows as 0.005.
    state.counters["allocations_per_pass"] =
        passes > 0 ? (double)(AllocationCount() - allocationsBefore) / (double)passes : 0.0;
    benchmark::DoNotOptimize(gCalls);
    // The library may call this function several times, each making 20 behaviours of its own, so
    // they go before the earlier callbacks return.
    for (MonoBehaviour* behaviour : behaviours)
        DestroySingleObject(behaviour);
    SetGUIManagerScriptCalls(previous);
}
BENCHMARK(BM_EventThroughTwentyLayoutBehaviours);

void BM_FortyLabelledButtons(benchmark::State& state)
{
    World& world = GetWorld();
    GUIStyle button;
    button.m_Font = PPtr<Font>(world.font);
    button.m_Normal.background = PPtr<Texture2D>(world.background);
    button.m_Border = RectOffset(4, 4, 4, 4);
    button.m_Padding = RectOffset(6, 6, 3, 3);
    button.m_Alignment = 4;
    std::vector<std::vector<uint16_t>> labels;
    std::vector<Rectf> rects;
    for (int i = 0; i < 40; ++i)
    {
        // Four to eight characters, repeating every five buttons: i = 0 gives "abcW", i = 4 gives
        // "abcccccW".
        labels.push_back(Units("ab" + std::string(1 + i % 5, 'c') + "W"));
        // Four columns and ten rows. The last button, i = 39, starts at 240, 216 and ends at 316,
        // 238, inside the 320 x 480 screen.
        rects.push_back(Rectf((float)(i % 4) * 80, (float)(i / 4) * 24, 76, 22));
    }
    InputEvent repaint;
    repaint.type = InputEvent::kRepaint;
    // Stays open across both bodies and ends after the comparison, so neither figure includes
    // opening the clip.
    GetGUIClipState().Begin(repaint, repaint.type);

    auto styled = [&] {
        for (size_t i = 0; i < labels.size(); ++i)
            button.Draw(rects[i], UTF16String(labels[i].data(), (int)labels[i].size()), nullptr, false, false, false,
                        false);
        // Drops the calls recorded for this frame, which would otherwise pile up. The direct body
        // does the same, so both pay for it.
        world.device->ClearCalls();
    };
    // Fetched once, outside the bodies, so the direct figure holds no material look-up.
    Zorva::Material* clip = GetGUIBlendMaterial();
    Zorva::Material* text = GetGUITextMaterial();
    auto direct = [&] {
        for (size_t i = 0; i < labels.size(); ++i)
        {
            // The four 4s repeat the style's border. Change them together, or the two bodies no
            // longer draw the same background.
            DrawGUITexture(rects[i], world.background, Rectf(0, 0, 1, 1), 4, 4, 4, 4, ColorRGBA32(255, 255, 255, 255),
                           clip);
            TextMeshGenerator2* g = TextMeshGenerator2::Get(UTF16String(labels[i].data(), (int)labels[i].size()),
                                                            world.font, 4, 0, 16, 0, 0);
            // A pass that yields no channels is skipped, as there is nothing to render the mesh
            // with.
            for (int pass = 0; pass < text->GetPassCount(); ++pass)
                if (const ChannelAssigns* channels = text->SetPass(pass))
                    g->Render(*channels);
        }
        world.device->ClearCalls();
    };
    sidebyside::Compare(state, "vs_direct", sidebyside::kMeasuredOverReference, styled, direct);
    GetGUIClipState().End(repaint.type);
}
BENCHMARK(BM_FortyLabelledButtons)->UseManualTime();
} // namespace
