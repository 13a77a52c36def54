// Internal calls of the scripts' input: keys, axes, the emulated mouse, the
// touches and samples of the current input frame, the orientation, text
// entry, and the gyroscope.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ZorvaEngineInput.generated.h"

#include "Runtime/ExportGenerated/iPhonePlayer-armv7/InputBindings.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/PlayerPlatform.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingUtility.h"

// Answers the scripts' input queries by forwarding them to three sources: the input manager for
// keys, axes, mouse and text, the device object for motion, gyroscope and orientation, and the
// player platform for touches and the axis reset. Key and mouse button queries share helpers that
// take a pointer to an InputManager method, so held, down and up go through the same checks.
// Touches and acceleration samples are read by index, tested against the current count first.
// Nothing is stored here between calls. The size checks stop the build when a native record
// changes size without its managed counterpart.
static_assert(sizeof(TouchRecord) == 32, "the managed Touch is copied whole from the touch record");
// Only the size is compared: swapping two fields of equal size would still compile, yet scripts
// would then read the wrong values. Keep the field order in step by hand.
static_assert(sizeof(AccelerationEvent) == 16, "the managed AccelerationEvent is copied whole from the sample");

namespace
{
// Lets one helper serve GetKey, GetKeyDown and GetKeyUp: the caller picks the method, the helper
// does the checking.
typedef bool (InputManager::*KeyQuery)(int key) const;

// 0 is no key; codes outside 1-529 are refused. Mouse buttons go through
// the same rule as key codes 323 + button, so no button reads outside the
// key tables.
bool QueryKeyCode(int key, KeyQuery query)
{
    // Tested ahead of the range check so that 0 quietly reads as not pressed instead of raising.
    if (key == 0)
        return false;
    // The count itself is already out of range: with the limits given above, 529 is the last code
    // accepted and 530 raises.
    if (key < 0 || key >= kKeyCodeCount)
        RaiseZorvaException("Invalid KeyCode enum.");
    // The parentheses around the member selection are required, because a call binds tighter than
    // the .* operator.
    return (GetInputManager().*query)(key);
}

bool QueryKeyName(MonoString* name, KeyQuery query)
{
    const std::string text = ScriptingStringToStdString(name);
    // A result of 0 means that no key has this name. So 0 raises here, although QueryKeyCode
    // accepts it as no key.
    const int key = KeyNameToKeyCode(text);
    if (key == 0)
        RaiseZorvaException("Input Key named: %s is unknown", text.c_str());
    return (GetInputManager().*query)(key);
}

// Maps a button to its key code and reuses the key check. With 323 as the first code, button 0
// becomes 323 and button 2 becomes 325. Button -323 becomes 0, which passes the test here and then
// reads as not pressed.
bool QueryMouseButton(int button, KeyQuery query)
{
    // Wide buttons would overflow the sum: they are no key code either.
    const long long key = (long long)kFirstMouseButtonKeyCode + button;
    // Done on the wide value, so the narrowing to int below cannot change it. Button 2147483647
    // gives 2147483970, which an int could not hold, and is refused here.
    if (key < 0 || key >= kKeyCodeCount)
        RaiseZorvaException("Invalid KeyCode enum.");
    return QueryKeyCode((int)key, query);
}
}

// Valid indices run from 0 to the touch count minus 1, so with no touches every index raises.
TouchRecord GetTouchChecked(int index)
{
    if (index < 0 || index >= PlayerPlatform::GetTouchCount())
        RaiseZorvaException("Index out of bounds.");
    TouchRecord touch;
    // The record is filled in by this call, so it is handed out only when the call reports
    // success.
    if (!PlayerPlatform::GetTouch(index, touch))
        RaiseZorvaException("Internal error.");
    return touch;
}

// Applies the same index rule as GetTouchChecked, but the device object returns the sample
// directly, so there is no second failure to handle.
AccelerationEvent GetAccelerationEventChecked(int index)
{
    if (index < 0 || index >= GetDeviceScripting().GetAccelerationEventCount())
        RaiseZorvaException("Index out of bounds.");
    return GetDeviceScripting().GetAccelerationEvent(index);
}

// ---------------------------------------------------------------- Gyroscope

extern "C" Vector3f ZorvaEngine_Gyroscope_rotationRate_Internal(int)
{
    return GetDeviceScripting().GetGyroRotationRate();
}

extern "C" Vector3f ZorvaEngine_Gyroscope_rotationRateUnbiased_Internal(int)
{
    return GetDeviceScripting().GetGyroRotationRateUnbiased();
}

extern "C" Vector3f ZorvaEngine_Gyroscope_gravity_Internal(int)
{
    return GetDeviceScripting().GetGyroGravity();
}

extern "C" Vector3f ZorvaEngine_Gyroscope_userAcceleration_Internal(int)
{
    return GetDeviceScripting().GetGyroUserAcceleration();
}

extern "C" Quaternionf ZorvaEngine_Gyroscope_attitude_Internal(int)
{
    return GetDeviceScripting().GetGyroAttitude();
}

extern "C" MonoBoolean ZorvaEngine_Gyroscope_getEnabled_Internal(int)
{
    return GetDeviceScripting().IsGyroEnabled();
}

extern "C" void ZorvaEngine_Gyroscope_setEnabled_Internal(int, MonoBoolean enabled)
{
    GetDeviceScripting().SetGyroEnabled(enabled != 0);
}

extern "C" float ZorvaEngine_Gyroscope_getUpdateInterval_Internal(int)
{
    return GetDeviceScripting().GetGyroUpdateInterval();
}

extern "C" void ZorvaEngine_Gyroscope_setUpdateInterval_Internal(int, float interval)
{
    GetDeviceScripting().SetGyroUpdateInterval(interval);
}

// ---------------------------------------------------------------- Input

extern "C" int ZorvaEngine_Input_mainGyroIndex_Internal()
{
    // The gyroscope calls above ignore the index they are given and read the one device object, so
    // a single fixed index is enough.
    return 0;
}

extern "C" MonoBoolean ZorvaEngine_Input_GetKeyInt(int key)
{
    return QueryKeyCode(key, &InputManager::GetKey);
}

extern "C" MonoBoolean ZorvaEngine_Input_GetKeyString(MonoString* name)
{
    return QueryKeyName(name, &InputManager::GetKey);
}

extern "C" MonoBoolean ZorvaEngine_Input_GetKeyUpInt(int key)
{
    return QueryKeyCode(key, &InputManager::GetKeyUp);
}

extern "C" MonoBoolean ZorvaEngine_Input_GetKeyUpString(MonoString* name)
{
    return QueryKeyName(name, &InputManager::GetKeyUp);
}

extern "C" MonoBoolean ZorvaEngine_Input_GetKeyDownInt(int key)
{
    return QueryKeyCode(key, &InputManager::GetKeyDown);
}

extern "C" MonoBoolean ZorvaEngine_Input_GetKeyDownString(MonoString* name)
{
    return QueryKeyName(name, &InputManager::GetKeyDown);
}

extern "C" float ZorvaEngine_Input_GetAxis(MonoString* axisName)
{
    // Axis and button names are passed on unchecked, unlike key names. What an undefined name does
    // is decided by the input manager.
    return GetInputManager().GetAxis(ScriptingStringToStdString(axisName));
}

extern "C" float ZorvaEngine_Input_GetAxisRaw(MonoString* axisName)
{
    return GetInputManager().GetAxisRaw(ScriptingStringToStdString(axisName));
}

extern "C" MonoBoolean ZorvaEngine_Input_GetButton(MonoString* buttonName)
{
    return GetInputManager().GetButton(ScriptingStringToStdString(buttonName));
}

extern "C" MonoBoolean ZorvaEngine_Input_get_isGyroAvailable()
{
    return GetDeviceScripting().IsGyroAvailable();
}

extern "C" MonoBoolean ZorvaEngine_Input_GetButtonDown(MonoString* buttonName)
{
    return GetInputManager().GetButtonDown(ScriptingStringToStdString(buttonName));
}

extern "C" MonoBoolean ZorvaEngine_Input_GetButtonUp(MonoString* buttonName)
{
    return GetInputManager().GetButtonUp(ScriptingStringToStdString(buttonName));
}

extern "C" MonoArray* ZorvaEngine_Input_GetJoystickNames()
{
    // Gives an empty string array instead of null, so scripts can read its length or loop over it
    // without a test.
    return CreateScriptingArray(GetMonoManager().GetCommonClasses().string, 0);
}

extern "C" MonoBoolean ZorvaEngine_Input_GetMouseButton(int button)
{
    // Mouse buttons have no query of their own: they are read as keys, with the same held, down
    // and up methods.
    return QueryMouseButton(button, &InputManager::GetKey);
}

extern "C" MonoBoolean ZorvaEngine_Input_GetMouseButtonDown(int button)
{
    return QueryMouseButton(button, &InputManager::GetKeyDown);
}

extern "C" MonoBoolean ZorvaEngine_Input_GetMouseButtonUp(int button)
{
    return QueryMouseButton(button, &InputManager::GetKeyUp);
}

extern "C" void ZorvaEngine_Input_ResetInputAxes()
{
    // The reset goes through the player platform, although the axes themselves are read from the
    // input manager.
    PlayerPlatform::ResetInputAxes();
}

extern "C" Vector3f ZorvaEngine_Input_get_mousePosition()
{
    const Vector2f& mouse = GetInputManager().GetMousePosition();
    // The mouse has only two coordinates, so z is fixed at 0.
    return Vector3f(mouse.x, mouse.y, 0.0f);
}

extern "C" MonoBoolean ZorvaEngine_Input_get_anyKey()
{
    return GetInputManager().GetAnyKey();
}

extern "C" MonoBoolean ZorvaEngine_Input_get_anyKeyDown()
{
    return GetInputManager().GetAnyKeyDown();
}

extern "C" MonoString* ZorvaEngine_Input_get_inputString()
{
    return CreateScriptingStringFromStd(GetInputManager().GetInputString());
}

extern "C" Vector3f ZorvaEngine_Input_get_acceleration()
{
    return GetDeviceScripting().GetLastAcceleration();
}

extern "C" AccelerationEvent ZorvaEngine_Input_GetAccelerationEvent(int index)
{
    return GetAccelerationEventChecked(index);
}

extern "C" int ZorvaEngine_Input_get_accelerationEventCount()
{
    // This is the limit GetAccelerationEvent tests its index against, so a script loop should run
    // from 0 to one below it.
    return GetDeviceScripting().GetAccelerationEventCount();
}

extern "C" TouchRecord ZorvaEngine_Input_GetTouch(int index)
{
    return GetTouchChecked(index);
}

extern "C" int ZorvaEngine_Input_get_touchCount()
{
    // GetTouch compares its index with this same count, read afresh on each call.
    return PlayerPlatform::GetTouchCount();
}

extern "C" MonoBoolean ZorvaEngine_Input_get_eatKeyPressOnTextFieldFocus()
{
    return GetInputManager().GetEatKeyPressOnTextFieldFocus();
}

extern "C" void ZorvaEngine_Input_set_eatKeyPressOnTextFieldFocus(MonoBoolean value)
{
    GetInputManager().SetEatKeyPressOnTextFieldFocus(value != 0);
}

extern "C" MonoBoolean ZorvaEngine_Input_get_multiTouchEnabled()
{
    return GetDeviceScripting().IsMultiTouchEnabled();
}

extern "C" void ZorvaEngine_Input_set_multiTouchEnabled(MonoBoolean value)
{
    GetDeviceScripting().SetMultiTouchEnabled(value != 0);
}

extern "C" int ZorvaEngine_Input_get_deviceOrientation()
{
    return GetDeviceScripting().GetDeviceOrientation();
}

extern "C" Quaternionf ZorvaEngine_Input_GetRotation(int)
{
    return Quaternionf(0, 0, 0, 0);
}

extern "C" Vector3f ZorvaEngine_Input_GetPosition(int)
{
    return Vector3f(0, 0, 0);
}

extern "C" int ZorvaEngine_Input_get_imeCompositionMode()
{
    return GetInputManager().GetIMECompositionMode();
}

extern "C" void ZorvaEngine_Input_set_imeCompositionMode(int value)
{
    GetInputManager().SetIMECompositionMode(value);
}

extern "C" MonoString* ZorvaEngine_Input_get_compositionString()
{
    return CreateScriptingStringFromStd(GetInputManager().GetCompositionString());
}

extern "C" void ZorvaEngine_Input_INTERNAL_get_compositionCursorPos(Vector2f* value)
{
    *value = GetInputManager().GetCompositionCursorPosition();
}

// The position travels by pointer in both directions, unlike the mouse position, which is returned
// by value. The pointer is dereferenced untested, so the caller must supply a valid vector.
extern "C" void ZorvaEngine_Input_INTERNAL_set_compositionCursorPos(Vector2f* value)
{
    GetInputManager().SetCompositionCursorPosition(*value);
}
