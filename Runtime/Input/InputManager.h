#pragma once
// The configured input axes and the per-frame state of keys, mouse buttons,
// mouse position, joysticks and text input, with the queries scripts make.
// On the handheld only the mouse buttons 323-325, the mouse position and its
// delta change: the touch layer drives them from the touches.
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Input/KeyNames.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Utilities/DynamicBitset.h"

class InputManager;

// One configured axis. Names repeat: every query by name looks at all axes
// of that name.
class InputAxis
{
public:
    enum Type
    {
        kKeyOrMouseButton = 0,
        kMouseMovement = 1,
        kJoystickAxis = 2,
        kWindowMovement = 3,
    };

    InputAxis() : InputAxis(std::string()) {}
    explicit InputAxis(const std::string& name);
    virtual ~InputAxis() = default;
    InputAxis(const InputAxis&) = default;
    InputAxis& operator=(const InputAxis&) = default;

    // Once per frame; deltaTime is the frame's delta time in seconds.
    virtual void Update(const InputManager& input, float deltaTime);

    static const char* GetTypeString() { return "InputAxis"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // Value is kept negated between frames when the axis is inverted; the
    // raw value is the last frame's unsmoothed input.
    std::string m_Name;
    std::string m_DescriptiveName;
    std::string m_DescriptiveNegativeName;
    int m_PositiveButton;
    int m_NegativeButton;
    int m_AltPositiveButton;
    int m_AltNegativeButton;
    int m_JoystickNumber;
    int m_Type;
    float m_Value;
    float m_RawValue;
    int m_Axis;
    float m_Gravity;
    float m_Dead;
    float m_Sensitivity;
    bool m_Snap;
    bool m_Invert;

private:
    void UpdateKeyAxis(const InputManager& input, float deltaTime);
    void UpdateJoystickAxis(const InputManager& input);
};

template<> struct SerializeTraits<InputAxis> : ValueSerializeTraits<InputAxis, 1, 0, false> {};

class InputManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(InputManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum
    {
        kAxesPerJoystick = 20,
    };

    InputManager(BaseAllocator* allocator, int mode);

    // Virtual operations of Object this class replaces.
    ~InputManager() override;
    void CheckConsistency() override;
    void Reset() override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Axes, "m_Axes", 2048);
    }

    // --- Keys (codes 1-529; other codes are never held)
    // Held: a key that was not held goes down; released: a held key goes up.
    void SetKeyState(int key, bool held);
    bool GetKey(int key) const;
    bool GetKeyDown(int key) const;
    bool GetKeyUp(int key) const;
    bool GetMouseButton(int button) const { return GetKey(kFirstMouseButtonKeyCode + button); }
    bool GetMouseButtonDown(int button) const { return GetKeyDown(kFirstMouseButtonKeyCode + button); }
    bool GetMouseButtonUp(int button) const { return GetKeyUp(kFirstMouseButtonKeyCode + button); }
    bool GetAnyKey() const;
    bool GetAnyKeyDown() const;

    // --- Axes by name; 0 or false when no axis has the name
    float GetAxis(const std::string& name) const;
    float GetAxisRaw(const std::string& name) const;
    bool GetButton(const std::string& name) const;
    bool GetButtonDown(const std::string& name) const;
    bool GetButtonUp(const std::string& name) const;
    std::vector<InputAxis>& GetAxes() { return m_Axes; }
    const std::vector<InputAxis>& GetAxes() const { return m_Axes; }

    // 0 when either index is out of range.
    float GetJoystickAxis(int joystick, int axis) const;
    // No source on the handheld sets joystick values; out-of-range indices are ignored.
    void SetJoystickAxis(int joystick, int axis, float value);

    // --- Frame
    // Every axis's Update with the time manager's delta time, in order.
    void UpdateAxes();
    // Clears the frame's down and up keys, the mouse delta, the window
    // movement and the typed characters.
    void EndFrame();
    void ResetInputState();

    // --- Mouse (pixels, origin at the bottom left; the delta's z is the scroll wheel)
    const Vector3f& GetMouseDelta() const { return m_MouseDelta; }
    void SetMouseDelta(const Vector3f& delta) { m_MouseDelta = delta; }
    const Vector2f& GetMousePosition() const { return m_MousePosition; }
    void SetMousePosition(const Vector2f& position) { m_MousePosition = position; }
    // Read by window-movement axes; no source on the handheld sets it.
    const Vector2f& GetWindowMovement() const { return m_WindowMovement; }
    void SetWindowMovement(const Vector2f& movement) { m_WindowMovement = movement; }

    // --- Text input
    const std::string& GetInputString() const { return m_InputString; }
    void SetInputString(const std::string& text) { m_InputString = text; }
    const std::string& GetCompositionString() const { return m_CompositionString; }
    void SetCompositionString(const std::string& text) { m_CompositionString = text; }
    const Vector2f& GetCompositionCursorPosition() const { return m_CompositionCursorPosition; }
    void SetCompositionCursorPosition(const Vector2f& position) { m_CompositionCursorPosition = position; }
    bool GetTextFieldInput() const { return m_TextFieldInput; }
    void SetTextFieldInput(bool on) { m_TextFieldInput = on; }
    bool GetEatKeyPressOnTextFieldFocus() const { return m_EatKeyPressOnTextFieldFocus; }
    void SetEatKeyPressOnTextFieldFocus(bool on) { m_EatKeyPressOnTextFieldFocus = on; }
    int GetIMECompositionMode() const { return m_IMECompositionMode; }
    void SetIMECompositionMode(int mode) { m_IMECompositionMode = mode; }

    // --- Quit request of a script, read by the frame driver after every frame step
    bool ShouldQuit() const { return m_ShouldQuit; }
    void SetShouldQuit(bool quit) { m_ShouldQuit = quit; }

private:
    typedef bool (InputManager::*KeyQuery)(int key) const;
    // Whether the query holds for one of the four buttons of an axis of that name.
    bool AnyButtonOfAxes(const std::string& name, KeyQuery query, bool keyAxesOnly) const;
    void InstallDefaultAxes();

    std::vector<InputAxis> m_Axes;
    DynamicBitset m_CurrentKeyState;
    DynamicBitset m_KeyDownState;
    DynamicBitset m_KeyUpState;
    Vector3f m_MouseDelta;
    Vector2f m_MousePosition;
    Vector2f m_WindowMovement;
    std::vector<std::vector<float> > m_JoystickPositions;
    std::string m_InputString;
    std::string m_CompositionString;
    Vector2f m_CompositionCursorPosition;
    bool m_TextFieldInput;
    bool m_EatKeyPressOnTextFieldFocus;
    int m_IMECompositionMode;
    bool m_ShouldQuit;
};

// The manager in manager-context slot 1.
InputManager& GetInputManager();

// A button is stored in files by its key name; a name the table does not
// know reads as key code 0, which is never held.
template<class TransferFunction>
void TransferKeyCodeAsName(TransferFunction& transfer, int& keyCode, const char* name, int metaFlags = 0)
{
    std::string keyName;
    if (!transfer.IsReading())
        keyName = KeyCodeToKeyName(keyCode);
    transfer.Transfer(keyName, name, metaFlags);
    if (transfer.IsReading())
        keyCode = KeyNameToKeyCode(keyName);
}

template<class TransferFunction>
void InputAxis::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_DescriptiveName, "descriptiveName");
    transfer.Transfer(m_DescriptiveNegativeName, "descriptiveNegativeName");
    TransferKeyCodeAsName(transfer, m_NegativeButton, "negativeButton", 2048);
    TransferKeyCodeAsName(transfer, m_PositiveButton, "positiveButton", 2048);
    TransferKeyCodeAsName(transfer, m_AltNegativeButton, "altNegativeButton");
    TransferKeyCodeAsName(transfer, m_AltPositiveButton, "altPositiveButton");
    transfer.Transfer(m_Gravity, "gravity");
    transfer.Transfer(m_Dead, "dead");
    transfer.Transfer(m_Sensitivity, "sensitivity", 2048);
    transfer.Transfer(m_Snap, "snap");
    transfer.Transfer(m_Invert, "invert");
    transfer.Align();
    transfer.Transfer(m_Type, "type", 2048);
    transfer.Transfer(m_Axis, "axis");
    transfer.Transfer(m_JoystickNumber, "joyNum");
}
