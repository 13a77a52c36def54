/*
 * Sets up and takes down the surroundings in which OnGUI scripts run under test. GUIScriptHost
 * supplies input, the GUI manager and the hook through which scripts join it; GUIScriptScreen adds
 * what drawing needs. Each Stop relies on what its Start saved, so the calls must be paired.
 */
#include "Tests/Runtime/ExportGenerated/GUI/GUIScriptTestSupport.h"

#include "External/vorlex/Library/ShaderLibrary.h"
#include "Runtime/GUI/GUIClipState.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIState.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Tests/Runtime/ExportGenerated/GUI/GUITestResources.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Support/GUIDrawRecording.h"

void JoinGUIManager(ListNode<MonoBehaviour>& node)
{
    GetGUIManager().AddGUIScript(node);
}

InputEvent MouseEvent(int type, float x, float y)
{
    InputEvent event;
    event.type = type;
    event.mousePosition = Vector2f(x, y);
    event.clickCount = 1;
    return event;
}

void OpenGameSkinForScripts()
{
    OpenDefaultBuiltinResources();
    static MonoScript* skinScript = nullptr;
    // The static outlives the calling suite, so later calls reuse the script asset instead of
    // creating another.
    if (skinScript == nullptr)
        skinScript = CreateMonoScriptForClass(GetMonoManager().FindClassInAssemblies("ZorvaEngine", "GUISkin"));
}

std::string RunScriptTable(const char* className, const char* name)
{
    // The script answers through the trace, so the values returned by CallProbe are dropped.
    CallProbe(className, name, {});
    return TakeTrace();
}

void GUIScriptHost::Start()
{
    m_Input = Object::Produce<InputManager>();
    m_Input->Reset();
    SetManagerInContext(ManagerContext::kInputManager, m_Input);
    InitGUIManager();
    CreateGUIClipState();
    // The passes run on the in-game windows' control-ID list; the test
    // program loaded its assemblies before the hooks existed.
    InstallGUIScriptingHooks();
    RenewInGameWindowsIDList();
    // Installing empty hooks is the way to read the current ones. The copy then changes
    // addGUIScript alone, so the other list hooks keep working.
    m_PreviousLists = SetMonoBehaviourListHooks(MonoBehaviourListHooks());
    MonoBehaviourListHooks lists = m_PreviousLists;
    lists.addGUIScript = &JoinGUIManager;
    SetMonoBehaviourListHooks(lists);
}

void GUIScriptHost::Stop()
{
    // The hooks go back first, so no script can join through JoinGUIManager once the manager is
    // gone.
    SetMonoBehaviourListHooks(m_PreviousLists);
    DestroyGUIClipState();
    CleanupGUIManager();
    // The context lets go of the input manager before it is destroyed, leaving no dangling pointer
    // there.
    SetManagerInContext(ManagerContext::kInputManager, nullptr);
    DestroySingleObject(m_Input);
    m_Input = nullptr;
}

void GUIScriptScreen::Start(int width, int height)
{
    InitializeShaderLibrary();
    m_PreviousLookup = SetGUIShaderLookup(&ShaderFromContent);
    InitializeBuiltinTextures();
    m_Scoped.reset(new ScopedGfxDevice(m_Recording));
    CreateScreenManager();
    GetScreenManager().SetSize(width, height);
}

void GUIScriptScreen::Stop()
{
    // The text meshes the styles drew hold buffers of this screen's device.
    TextMeshGenerator2::FlushCache();
    // The screen manager goes while the recording device is still installed.
    DestroyScreenManager();
    m_Scoped.reset();
    SetGUIShaderLookup(m_PreviousLookup);
}
