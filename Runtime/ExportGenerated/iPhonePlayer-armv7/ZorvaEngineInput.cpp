// Internal calls of the scripts' input: the emulated mouse and the touches
// of the current input frame.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ZorvaEngineInput.generated.h"

#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Scripting/ScriptingUtility.h"

static_assert(sizeof(TouchRecord) == 32, "the managed Touch is copied whole from the touch record");

extern "C" MonoBoolean ZorvaEngine_Input_GetMouseButton(int button)
{
    return GetInputManager().GetMouseButton(button);
}

extern "C" MonoBoolean ZorvaEngine_Input_GetMouseButtonDown(int button)
{
    return GetInputManager().GetMouseButtonDown(button);
}

extern "C" Vector3f ZorvaEngine_Input_get_mousePosition()
{
    const Vector2f& mouse = GetInputManager().GetMousePosition();
    return Vector3f(mouse.x, mouse.y, 0.0f);
}

extern "C" TouchRecord ZorvaEngine_Input_GetTouch(int index)
{
    if (index < 0 || index >= GetActiveTouchCount())
        RaiseZorvaException("Index out of bounds.");
    TouchRecord touch;
    if (!GetTouch(index, touch))
        RaiseZorvaException("Internal error.");
    return touch;
}

extern "C" int ZorvaEngine_Input_get_touchCount()
{
    return GetActiveTouchCount();
}
