#pragma once
// What the GUI script tests share: the GUI manager on the script host with
// OnGUI scripts joining it as they wake, the game skin ready for scripts,
// and the events the tests queue.
#include <memory>
#include <string>

#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Tests/Support/RecordingGfxDevice.h"

class InputManager;

// The list hook that hands each OnGUI script to the GUI manager.
void JoinGUIManager(ListNode<MonoBehaviour>& node);

// A single click's mouse event of the given type at (x, y).
InputEvent MouseEvent(int type, float x, float y);

// The default game's built-in resources (see OpenDefaultBuiltinResources)
// and the script asset of the engine's skin class, since scripts make
// skins by class. Calling it again does nothing more.
void OpenGameSkinForScripts();

// Calls a script table and returns the trace it left.
std::string RunScriptTable(const char* className, const char* name);

// The input manager, the GUI manager and its clip state, the scripting
// hooks and the list hook joining scripts to the manager; Stop restores
// the list hooks found at Start and takes the rest down.
class GUIScriptHost
{
public:
    void Start();
    void Stop();
    InputManager& Input() { return *m_Input; }

private:
    InputManager* m_Input = nullptr;
    MonoBehaviourListHooks m_PreviousLists = {};
};

// What drawn controls need: the GUI's shaders, the built-in textures (on
// the recording device they need), and a screen of the given size; Stop
// gives back the shader lookup and the device found at Start.
class GUIScriptScreen
{
public:
    void Start(int width, int height);
    void Stop();
    RecordingGfxDevice& Recording() { return m_Recording; }

private:
    RecordingGfxDevice m_Recording;
    std::unique_ptr<ScopedGfxDevice> m_Scoped;
    GUIShaderLookup m_PreviousLookup = nullptr;
};
