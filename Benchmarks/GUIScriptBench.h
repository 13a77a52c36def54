#pragma once
// What the GUI benchmarks on the embedded runtime share: the script host
// with the benchmark's assembly, the quiet recording device at 480 x 320,
// the GUI's shaders, built-in textures, manager, clip state and scripting
// hooks, and the pixel font as every style's default.
#include <string>
#include <vector>

#include "Benchmarks/QuietDevice.h"
#include "External/vorlex/Library/ShaderLibrary.h"
#include "Runtime/GUI/GUIClipState.h"
#include "Runtime/GUI/GUIDrawing.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIState.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Runtime/Filters/Misc/FontTestSupport.h"
#include "Tests/Support/GUIDrawRecording.h"
#include "Tests/Support/ScriptRuntimeHost.h"

struct GUIScriptBench
{
    ScriptRuntimeHost* host;
    QuietDevice* device;
};

// Made once per process and never taken down (the benchmarks end with it).
// The assemblies by path, in their loading order (the benchmark's own last).
inline GUIScriptBench StartGUIScriptBench(const std::vector<std::string>& assemblyPaths)
{
    GUIScriptBench bench;
    bench.host = new ScriptRuntimeHost(assemblyPaths);
    bench.device = new QuietDevice();
    SetGfxDevice(bench.device);
    InitializeShaderLibrary();
    CreateScreenManager();
    SetScreenSize(480, 320);
    SetGUIShaderLookup(&ShaderFromContent);
    InitializeBuiltinTextures();
    InitGUIManager();
    CreateGUIClipState();
    // The host loaded its assemblies before the GUI's hooks existed.
    InstallGUIScriptingHooks();
    RenewInGameWindowsIDList();
    GUIStyle::SetDefaultFont(NewPixelFont());
    return bench;
}

// The same with the benchmark's one assembly, by name.
inline GUIScriptBench StartGUIScriptBench(const char* assembly)
{
    return StartGUIScriptBench(std::vector<std::string>{ AppendPathName(ZORVA_BENCH_MANAGED_DIR, assembly) });
}
