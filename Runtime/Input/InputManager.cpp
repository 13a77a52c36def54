/*
 * Turns raw key, mouse, joystick and window input into named axes and buttons. Setters such as
 * SetKeyState record the raw state, UpdateAxes lets each axis work out its value from it, and the
 * queries by name search the axis list, where several axes may share a name. Presses and releases
 * are also kept as edges that last until EndFrame, which drops them together with the movement
 * deltas; a frame's UpdateAxes and queries therefore have to come before it.
 */
#include "Runtime/Input/InputManager.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Input/TimeManager.h"

IMPLEMENT_CLASS(InputManager, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(InputManager)

namespace
{
bool IsKeyIndex(int key)
{
    return key >= 0 && key < kKeyCodeCount;
}

void ClearKeySet(DynamicBitset& keys)
{
    // Shrinking to nothing first matters: resizing to the size the set already has would leave its
    // bits standing.
    keys.resize(0);
    keys.resize(kKeyCodeCount);
}

bool AnyKeyInSet(const DynamicBitset& keys)
{
    const uint32_t* words = keys.words();
    for (uint32_t i = 0; i < keys.num_words(); ++i)
        if (words[i] != 0)
            return true;
    return false;
}

// One row of the default axis table; buttons by key name, "" for none.
struct DefaultAxis
{
    const char* name;
    // Goes into m_Type as it is, so the number has to match the InputAxis type constants.
    int type;
    const char* positive;
    const char* negative;
    const char* altPositive;
    const char* altNegative;
    // For key axes, gravity and sensitivity are units per second: the first pulls the value back
    // to 0, the second pushes it toward 1 or -1.
    float gravity;
    float dead;
    float sensitivity;
    bool snap;
    bool invert;
    int axis;
};

// Names repeat on purpose of the lookup: "Fire1" has one row for left ctrl and mouse 0 and another
// for joystick button 0, and a key of either row counts as the button.
const DefaultAxis kDefaultAxes[] = {
    { "Horizontal", 0, "right", "left", "d", "a", 3, 0.001f, 3, true, false, 0 },
    { "Vertical", 0, "up", "down", "w", "s", 3, 0.001f, 3, true, false, 0 },
    { "Fire1", 0, "left ctrl", "", "mouse 0", "", 1000, 0.001f, 1000, false, false, 0 },
    { "Fire2", 0, "left alt", "", "mouse 1", "", 1000, 0.001f, 1000, false, false, 0 },
    { "Fire3", 0, "left cmd", "", "mouse 2", "", 1000, 0.001f, 1000, false, false, 0 },
    { "Jump", 0, "space", "", "", "", 1000, 0.001f, 1000, false, false, 0 },
    { "Mouse X", 1, "", "", "", "", 0, 0, 0.1f, false, false, 0 },
    { "Mouse Y", 1, "", "", "", "", 0, 0, 0.1f, false, false, 1 },
    { "Mouse ScrollWheel", 1, "", "", "", "", 0, 0, 0.1f, false, false, 2 },
    { "Window Shake X", 3, "", "", "", "", 0, 0, 0.1f, false, false, 0 },
    { "Window Shake Y", 3, "", "", "", "", 0, 0, 0.1f, false, false, 1 },
    { "Horizontal", 2, "", "", "", "", 0, 0.19f, 1, false, false, 0 },
    { "Vertical", 2, "", "", "", "", 0, 0.19f, 1, false, true, 1 },
    { "Fire1", 0, "joystick button 0", "", "", "", 1000, 0.001f, 1000, false, false, 0 },
    { "Fire2", 0, "joystick button 1", "", "", "", 1000, 0.001f, 1000, false, false, 0 },
    { "Fire3", 0, "joystick button 2", "", "", "", 1000, 0.001f, 1000, false, false, 0 },
    { "Jump", 0, "joystick button 3", "", "", "", 1000, 0.001f, 1000, false, false, 0 },
};
}

// ---------------------------------------------------------------- InputAxis

InputAxis::InputAxis(const std::string& name)
    : m_Name(name)
    , m_PositiveButton(0)
    , m_NegativeButton(0)
    , m_AltPositiveButton(0)
    , m_AltNegativeButton(0)
    , m_JoystickNumber(0)
    , m_Type(kKeyOrMouseButton)
    , m_Value(0)
    , m_RawValue(0)
    , m_Axis(0)
    , m_Gravity(0)
    , m_Dead(0.001f)
    , m_Sensitivity(0.1f)
    , m_Snap(false)
    , m_Invert(false)
{
}

void InputAxis::Update(const InputManager& input, float deltaTime)
{
    // The stored value is already inverted, while the key axis builds on its previous value in the
    // direction of the keys. Flipping it back first keeps that build-up going: a stored -0.06
    // becomes 0.06, grows to 0.12 and is stored as -0.12.
    if (m_Invert)
        m_Value = -m_Value;

    switch (m_Type)
    {
    case kKeyOrMouseButton:
        UpdateKeyAxis(input, deltaTime);
        break;
    case kMouseMovement:
    {
        // Movement is taken as it is, without deltaTime, smoothing or a clamp, so the value can
        // exceed 1.
        const Vector3f& delta = input.GetMouseDelta();
        m_RawValue = m_Axis == 0 ? delta.x : (m_Axis == 1 ? delta.y : delta.z);
        m_Value = m_RawValue * m_Sensitivity;
        break;
    }
    case kJoystickAxis:
        UpdateJoystickAxis(input);
        break;
    case kWindowMovement:
    {
        const Vector2f& movement = input.GetWindowMovement();
        m_RawValue = m_Axis == 0 ? movement.x : movement.y;
        m_Value = m_RawValue * m_Sensitivity;
        break;
    }
    default:
        break;
    }

    if (m_Invert)
    {
        m_Value = -m_Value;
        m_RawValue = -m_RawValue;
    }
}

// Moves m_Value gradually while m_RawValue jumps straight to -1, 0 or 1. With no key held and a
// gravity of 0, m_Value stays where it was.
void InputAxis::UpdateKeyAxis(const InputManager& input, float deltaTime)
{
    const bool positive = input.GetKey(m_PositiveButton) || input.GetKey(m_AltPositiveButton);
    const bool negative = input.GetKey(m_NegativeButton) || input.GetKey(m_AltNegativeButton);
    m_RawValue = 0;

    // Opposite keys cancel in the raw value only; m_Value is held, without gravity.
    if (positive && negative)
        return;

    if (positive)
    {
        // Snapping spends this update on reaching 0; growth to the new side starts with the next
        // one.
        if (m_Snap && m_Value < 0)
            m_Value = 0;
        else
        {
            // At sensitivity 3 and a deltaTime of 0.02 this adds 0.06, so a held key takes the
            // value from 0 to 1 in 17 updates. At 1000 the first update overshoots to 20 and the
            // clamp below makes it 1.
            m_Value += deltaTime * m_Sensitivity;
            // Coming back from the negative side also uses gravity.
            if (m_Value < 0)
                m_Value += deltaTime * m_Gravity;
        }
        if (m_Value >= 1)
            m_Value = 1;
        m_RawValue = 1;
    }
    else if (negative)
    {
        if (m_Snap && m_Value > 0)
            m_Value = 0;
        else
        {
            m_Value -= deltaTime * m_Sensitivity;
            if (m_Value > 0)
                m_Value -= deltaTime * m_Gravity;
        }
        if (m_Value <= -1)
            m_Value = -1;
        m_RawValue = -1;
    }
    else if (m_Gravity != 0)
    {
        // Back toward rest, never past it.
        const float step = deltaTime * m_Gravity;
        // With a step of 0.06, a value of 0.05 ends at 0 and not at -0.01, which would make the
        // axis jitter around rest.
        if (m_Value > 0)
            m_Value = std::max(0.0f, m_Value - step);
        else if (m_Value < 0)
            m_Value = std::min(0.0f, m_Value + step);
    }
}

void InputAxis::UpdateJoystickAxis(const InputManager& input)
{
    // The raw value is kept before sensitivity, clamp and dead zone.
    m_RawValue = input.GetJoystickAxis(m_JoystickNumber, m_Axis);
    // Clamping before the stretch keeps the result within [-1, 1]. With sensitivity 1 and dead
    // zone 0.19, 0.1 gives 0, 0.595 gives 0.405 / 0.81 = 0.5, and 1 gives 1.
    float value = std::min(1.0f, std::max(-1.0f, m_RawValue * m_Sensitivity));
    // The dead zone is cut out and the rest stretched back to [-1, 1]; a dead
    // zone of 1 or more leaves nothing to stretch.
    if ((-m_Dead < value && value < m_Dead) || m_Dead >= 1)
        value = 0;
    else
        value = (value < 0 ? -1.0f : 1.0f) * (std::fabs(value) - m_Dead) / (1 - m_Dead);
    m_Value = value;
}

// ---------------------------------------------------------------- InputManager

InputManager::InputManager(BaseAllocator* allocator, int mode)
    : GlobalGameManager(allocator, mode)
    , m_MouseDelta(0, 0, 0)
    , m_MousePosition(0, 0)
    , m_WindowMovement(0, 0)
    , m_JoystickPositions(kJoystickCount, std::vector<float>(kAxesPerJoystick, 0.0f))
    , m_CompositionCursorPosition(0, 0)
    , m_TextFieldInput(false)
    , m_EatKeyPressOnTextFieldFocus(true)
    , m_IMECompositionMode(0)
    , m_ShouldQuit(false)
{
    // The default axes look their keys up by name, so the name tables come first.
    BuildKeyNameTables();
    InstallDefaultAxes();
    m_CurrentKeyState.resize(kKeyCodeCount);
    m_KeyDownState.resize(kKeyCodeCount);
    m_KeyUpState.resize(kKeyCodeCount);
}

InputManager::~InputManager()
{
}

void InputManager::CheckConsistency()
{
    ResetInputState();
}

void InputManager::Reset()
{
    Super::Reset();
    // InstallDefaultAxes appends, so without the clear a reset would leave the defaults in the
    // list twice.
    m_Axes.clear();
    m_CompositionString.clear();
    InstallDefaultAxes();
}

void InputManager::InstallDefaultAxes()
{
    for (const DefaultAxis& row : kDefaultAxes)
    {
        InputAxis axis(row.name);
        axis.m_Type = row.type;
        axis.m_PositiveButton = KeyNameToKeyCode(row.positive);
        axis.m_NegativeButton = KeyNameToKeyCode(row.negative);
        axis.m_AltPositiveButton = KeyNameToKeyCode(row.altPositive);
        axis.m_AltNegativeButton = KeyNameToKeyCode(row.altNegative);
        axis.m_Gravity = row.gravity;
        axis.m_Dead = row.dead;
        axis.m_Sensitivity = row.sensitivity;
        axis.m_Snap = row.snap;
        axis.m_Invert = row.invert;
        axis.m_Axis = row.axis;
        m_Axes.push_back(axis);
    }
}

void InputManager::SetKeyState(int key, bool held)
{
    if (!IsKeyIndex(key))
        return;
    // Edges are recorded on a change only, so a repeated press report adds no second one. A press
    // and release within one frame leaves both edges set.
    const bool wasHeld = m_CurrentKeyState.test(key);
    if (held && !wasHeld)
        m_KeyDownState.set(key);
    else if (!held && wasHeld)
        m_KeyUpState.set(key);
    m_CurrentKeyState.set(key, held);
}

bool InputManager::GetKey(int key) const
{
    // The down edge counts too: a key tapped and released between two EndFrame calls is no longer
    // current, yet still reads as held for that frame.
    return IsKeyIndex(key) && (m_CurrentKeyState.test(key) || m_KeyDownState.test(key));
}

bool InputManager::GetKeyDown(int key) const
{
    return IsKeyIndex(key) && m_KeyDownState.test(key);
}

bool InputManager::GetKeyUp(int key) const
{
    return IsKeyIndex(key) && m_KeyUpState.test(key);
}

bool InputManager::GetAnyKey() const
{
    return AnyKeyInSet(m_CurrentKeyState) || AnyKeyInSet(m_KeyDownState);
}

bool InputManager::GetAnyKeyDown() const
{
    return AnyKeyInSet(m_KeyDownState);
}

float InputManager::GetAxis(const std::string& name) const
{
    float result = 0;
    // The value furthest from 0 wins, whatever its sign; on a tie the earlier axis does. An
    // unknown name gives 0.
    for (const InputAxis& axis : m_Axes)
        if (axis.m_Name == name && std::fabs(axis.m_Value) > std::fabs(result))
            result = axis.m_Value;
    return result;
}

float InputManager::GetAxisRaw(const std::string& name) const
{
    float result = 0;
    for (const InputAxis& axis : m_Axes)
    {
        if (axis.m_Name != name)
            continue;
        // Only key axes have a raw value free of smoothing to offer; the others report the same
        // value as GetAxis.
        const float value = axis.m_Type == InputAxis::kKeyOrMouseButton ? axis.m_RawValue : axis.m_Value;
        if (std::fabs(value) > std::fabs(result))
            result = value;
    }
    return result;
}

// Runs one of the key queries over the four buttons of each axis with this name. Negative buttons
// count as well, so either direction presses the button.
bool InputManager::AnyButtonOfAxes(const std::string& name, KeyQuery query, bool keyAxesOnly) const
{
    for (const InputAxis& axis : m_Axes)
    {
        if (axis.m_Name != name || (keyAxesOnly && axis.m_Type != InputAxis::kKeyOrMouseButton))
            continue;
        if ((this->*query)(axis.m_PositiveButton) || (this->*query)(axis.m_NegativeButton) ||
            (this->*query)(axis.m_AltPositiveButton) || (this->*query)(axis.m_AltNegativeButton))
            return true;
    }
    return false;
}

bool InputManager::GetButton(const std::string& name) const
{
    return AnyButtonOfAxes(name, &InputManager::GetKey, false);
}

bool InputManager::GetButtonDown(const std::string& name) const
{
    return AnyButtonOfAxes(name, &InputManager::GetKeyDown, true);
}

bool InputManager::GetButtonUp(const std::string& name) const
{
    return AnyButtonOfAxes(name, &InputManager::GetKeyUp, true);
}

float InputManager::GetJoystickAxis(int joystick, int axis) const
{
    // Axes pass their own joystick and axis numbers unchecked, so the range is tested here;
    // outside it the stick reads as at rest.
    if (joystick < 0 || joystick >= kJoystickCount || axis < 0 || axis >= kAxesPerJoystick)
        return 0;
    return m_JoystickPositions[joystick][axis];
}

void InputManager::SetJoystickAxis(int joystick, int axis, float value)
{
    if (joystick < 0 || joystick >= kJoystickCount || axis < 0 || axis >= kAxesPerJoystick)
        return;
    m_JoystickPositions[joystick][axis] = value;
}

void InputManager::UpdateAxes()
{
    // Read once, so that all axes advance by the same step.
    const float deltaTime = GetTimeManager().GetDeltaTime();
    for (InputAxis& axis : m_Axes)
        axis.Update(*this, deltaTime);
}

void InputManager::EndFrame()
{
    // m_CurrentKeyState is left alone: a key still down stays held in the next frame without a new
    // down edge.
    ClearKeySet(m_KeyDownState);
    ClearKeySet(m_KeyUpState);
    m_MouseDelta = Vector3f(0, 0, 0);
    m_WindowMovement = Vector2f(0, 0);
    m_InputString.clear();
}

void InputManager::ResetInputState()
{
    for (InputAxis& axis : m_Axes)
    {
        axis.m_Value = 0;
        axis.m_RawValue = 0;
    }
    // Held keys are forgotten without an up edge, and their later release adds none either,
    // because SetKeyState no longer finds them held.
    ClearKeySet(m_CurrentKeyState);
    ClearKeySet(m_KeyDownState);
    ClearKeySet(m_KeyUpState);
    for (std::vector<float>& joystick : m_JoystickPositions)
        std::fill(joystick.begin(), joystick.end(), 0.0f);
    m_MouseDelta = Vector3f(0, 0, 0);
    m_WindowMovement = Vector2f(0, 0);
}

InputManager& GetInputManager()
{
    // The cast is unchecked and relies on this slot of the context holding an InputManager.
    return static_cast<InputManager&>(GetManagerFromContext(ManagerContext::kInputManager));
}
