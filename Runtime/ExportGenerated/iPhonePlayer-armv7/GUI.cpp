// Internal calls of the GUI class: the GUI depth, the enabled flag and the
// three colours the styles draw with, and the GUI materials.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/GUI.generated.h"

#include "Runtime/GUI/GUIClipState.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Shaders/Material.h"

// Entry points that managed GUI code calls by name. Most forward straight to shared native state:
// the manager for the depth, and free functions for the enabled flag, the colours, the clip
// texture and the materials. Page scrollbars are reported as on, and the editor repaint call does
// nothing.
extern "C" MonoBoolean ZorvaEngine_GUI_get_usePageScrollbars()
{
    return 1;
}

extern "C" void ZorvaEngine_GUI_InternalRepaintEditorWindow()
{
}

extern "C" MonoObject* ZorvaEngine_GUI_get_blitMaterial()
{
    // The native material is handed out through its scripting wrapper, since managed code cannot
    // use the raw pointer.
    return ObjectToScriptingWrapper(GetGUIBlitMaterial());
}

extern "C" MonoObject* ZorvaEngine_GUI_get_blendMaterial()
{
    return ObjectToScriptingWrapper(GetGUIBlendMaterial());
}

extern "C" void ZorvaEngine_GUI_InitializeGUIClipTexture()
{
    InitializeGUIClipTexture();
}

extern "C" int ZorvaEngine_GUI_get_depth()
{
    return GetGUIManager().GetDepth();
}

extern "C" void ZorvaEngine_GUI_set_depth(int value)
{
    GetGUIManager().SetDepth(value);
}

extern "C" void ZorvaEngine_GUI_Internal_SetEnabled(MonoBoolean enab)
{
    SetGUIEnabled(enab != 0);
}

extern "C" void ZorvaEngine_GUI_INTERNAL_CALL_Internal_UpdateColors(ColorRGBAf* color, ColorRGBAf* backgroundColor,
                                                                     ColorRGBAf* contentColor)
{
    // The three pointers are read unchecked, so the caller must pass valid colours.
    SetGUIColor(*color);
    SetGUIBackgroundColor(*backgroundColor);
    SetGUIContentColor(*contentColor);
}
