/*
 * Keeps the device's input in one process-wide state object, organised by a running input frame
 * number. Touch handlers write into slots stamped with the current number; the input step then
 * ages slots that got no report, raises the number and drives an emulated mouse from the result.
 * Readers see the frame that has just closed, because a slot is active when its stamp is one below
 * the current number. Acceleration samples are grouped by the same number, and gyroscope values
 * are copied from a motion manager that exists while the gyroscope is on. InitPlatformInput must
 * run before touches arrive.
 */
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"

#include <algorithm>
#include <vector>

#include "Platform/Sensors/MotionManager.h"
#include "Platform/Shell/Device.h"
#include "Platform/Shell/View.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const int kTouchSlotCount = 16;
const int kStaleTouchLine = 235;
const float kMinGyroUpdateInterval = 1.0f / 60.0f;
const float kMaxGyroUpdateInterval = 1.0f;

// The script's touch record, then what the table keeps to age it.
struct TouchSlot : TouchRecord
{
    // The touch's identifier, 0 for a free slot: a touch object goes once its
    // finger lifts, and its address may come back for a later finger.
    uint64_t touchIdentifier;
    // The input frame in which a report or the input step last wrote the slot. It tells a frame's
    // first report from later ones, and an active slot from an idle one.
    uint32_t lastUpdateFrame;
    float timestamp;
    // 0, or an end that came in the input frame of the slot's phase 0; shown
    // one frame later.
    int32_t pendingPhase;
};

bool IsEndPhase(int phase)
{
    return phase == kTouchPhaseEnded || phase == kTouchPhaseCancelled;
}

struct PlatformInputState
{
    TouchSlot slots[kTouchSlotCount];
    uint32_t inputFrame = 0;

    std::vector<AccelerationEvent> accelerationEvents;
    Vector3f lastAcceleration = Vector3f(0, 0, 0);
    uint32_t lastSampleFrame = 0;
    double lastSampleTimestamp = -1.0;

    // Owned here through a plain pointer; null means the gyroscope is off, and
    // ReleaseMotionManager deletes it.
    MotionManager* motionManager = nullptr;
    bool gyroStartFailed = false;
    float requestedGyroInterval = 1.0f / 30.0f;
    float currentGyroInterval = 0;
    Vector3f rotationRate = Vector3f(0, 0, 0);
    Vector3f rotationRateUnbiased = Vector3f(0, 0, 0);
    Vector3f gravity = Vector3f(0, 0, 0);
    Vector3f userAcceleration = Vector3f(0, 0, 0);
    Quaternionf attitude = Quaternionf(0, 0, 0, 1);

    // What the last emulation pass left: the count tells which buttons to release, the mean gives
    // the next mouse delta, and the flags hold the button states already reported to the GUI.
    int previousLiveTouchCount = 0;
    float previousMeanX = 0;
    float previousMeanY = 0;
    bool reportedMouseButton[2] = { false, false };

    float contentScaleFactor = 1.0f;
    Window* mainWindow = nullptr;
};

PlatformInputState& State()
{
    static PlatformInputState state;
    return state;
}

// The first subview of the main window that draws through a GL layer.
View* FindGLView()
{
    Window* window = State().mainWindow;
    if (window == nullptr)
        return nullptr;
    for (const std::shared_ptr<View>& view : window->GetSubviews())
        if (view->GetDrawableLayer() != nullptr)
            return view.get();
    return nullptr;
}

float ScreenHeight()
{
    return (float)GetScreenManager().GetHeight();
}

// View points (origin top left) to screen pixels (origin bottom left).
void ViewToScreenPosition(ViewPoint point, float& x, float& y)
{
    // With a scale of 2 and a screen 960 pixels high, the view point (10, 20) becomes x = 20 and y
    // = 960 - 40 = 920. Scaling comes before the flip because the height is in pixels.
    const float scale = State().contentScaleFactor;
    x = point.x * scale;
    y = ScreenHeight() - point.y * scale;
}

// Clears the per-frame values but leaves the timestamp alone, since UpdateSlotFromTouch still
// needs the previous report's time to work out deltaTime.
void ResetSlotForPhase(TouchSlot& slot, int phase)
{
    slot.deltaX = 0;
    slot.deltaY = 0;
    slot.deltaTime = 0;
    slot.tapCount = 0;
    slot.phase = phase;
    slot.pendingPhase = 0;
}

// The slot a touch already has, else a free one bound to it; null when all
// sixteen are taken.
TouchSlot* FindSlotForTouch(const Touch* touch, uint32_t frame)
{
    PlatformInputState& state = State();
    for (TouchSlot& slot : state.slots)
    {
        // A slot whose touch has ended in this frame, or whose end is still pending, does not
        // match. If the same identifier comes back for a new finger it gets another slot, and the
        // first finger's end is not overwritten.
        if (slot.touchIdentifier == touch->GetIdentifier() && !IsEndPhase(slot.pendingPhase) &&
            (slot.lastUpdateFrame < frame || !IsEndPhase(slot.phase)))
            return &slot;
    }
    // Free slots are tried after the whole table has been searched for the touch. A single pass
    // could bind one touch twice, for example when slot 0 is free and the touch sits in slot 3.
    for (TouchSlot& slot : state.slots)
    {
        if (slot.touchIdentifier == 0)
        {
            slot.touchIdentifier = touch->GetIdentifier();
            return &slot;
        }
    }
    return nullptr;
}

void UpdateSlotFromTouch(TouchSlot& slot, const Touch& touch, uint32_t frame)
{
    const int phase = touch.GetPhase();
    if (phase == kTouchPhaseBegan)
    {
        // Taking the touch's own time first makes the difference computed below about zero, so a
        // new finger does not inherit the time since the slot's previous user.
        slot.timestamp = (float)touch.GetTimestamp();
        ResetSlotForPhase(slot, phase);
    }
    else if (slot.lastUpdateFrame < frame)
    {
        ResetSlotForPhase(slot, phase);
    }
    else
    {
        // A second report in the same input frame: an end that follows a
        // begin waits for the next frame; a move outranks a stationary report.
        if (IsEndPhase(phase))
        {
            // A slot shows one phase per frame. Without the wait, a quick tap would reach scripts
            // as an end with no begin.
            if (slot.phase == kTouchPhaseBegan)
                slot.pendingPhase = phase;
            else
                slot.phase = phase;
        }
        if (phase == kTouchPhaseMoved && slot.phase == kTouchPhaseStationary)
            slot.phase = kTouchPhaseMoved;
    }

    const View* view = FindGLView();
    float previousX, previousY;
    ViewToScreenPosition(touch.LocationInView(view), slot.positionX, slot.positionY);
    ViewToScreenPosition(touch.PreviousLocationInView(view), previousX, previousY);
    // Deltas add up over a frame's reports: moves from x = 100 to 110 and then to 125 give 10 + 15
    // = 25, while the position is simply the last one.
    slot.deltaX += slot.positionX - previousX;
    slot.deltaY += slot.positionY - previousY;

    slot.tapCount = touch.GetTapCount();

    // The stored time is a float and the touch's is a double, so rounding can make the stored one
    // slightly later; a negative difference is left out. This has to run before the timestamp is
    // replaced below.
    const double deltaTime = touch.GetTimestamp() - (double)slot.timestamp;
    if (deltaTime >= 0)
        slot.deltaTime += (float)deltaTime;

    slot.lastUpdateFrame = frame;
    slot.timestamp = (float)touch.GetTimestamp();
    slot.deltaTime = std::max(0.0f, slot.deltaTime);
    slot.timestamp = std::max(0.0f, slot.timestamp);
}

// To the GUI manager, when there is one.
void QueueGUIEvent(const InputEvent& event)
{
    if (GUIManager* manager = GetGUIManagerPtr())
        manager->QueueEvent(event);
}

bool IsActiveSlot(const TouchSlot& slot)
{
    // Once the step has raised inputFrame to 8, slots stamped 7 are active. A slot that a touch
    // handler then stamps 8 belongs to the frame still being filled and is hidden until the next
    // step.
    return slot.touchIdentifier != 0 && slot.lastUpdateFrame + 1 == State().inputFrame;
}

// Mouse position in GUI coordinates, full pressure, and the largest tap count
// among the live touches as the click count.
void FillEmulatedMouseEvent(InputEvent& event, int liveTouchCount)
{
    InputManager& input = GetInputManager();
    event.mousePosition = Vector2f(input.GetMousePosition().x, ScreenHeight() - input.GetMousePosition().y);
    event.pressure = 1.0f;
    // Starts at 1 so that an event sent after the last finger has lifted, when the live count is 0
    // and the loop is skipped, still carries one click.
    int clickCount = 1;
    for (int i = 0; i < liveTouchCount; ++i)
    {
        TouchRecord touch;
        if (GetTouch(i, touch))
            clickCount = std::max(clickCount, (int)touch.tapCount);
    }
    event.clickCount = clickCount;
    event.button = 0;
}

void QueueEmulatedButtonEvent(int button, int liveTouchCount)
{
    PlatformInputState& state = State();
    const bool held = GetInputManager().GetKey(kFirstMouseButtonKeyCode + button);
    // The held state is compared with the one last reported, so a button held over many frames
    // gives one down event and later one up event.
    if (held == state.reportedMouseButton[button])
        return;
    InputEvent event;
    FillEmulatedMouseEvent(event, liveTouchCount);
    event.button = button;
    event.type = held ? InputEvent::kMouseDown : InputEvent::kMouseUp;
    QueueGUIEvent(event);
    state.reportedMouseButton[button] = held;
}

void QueueEmulatedMouseEvents()
{
    InputManager& input = GetInputManager();
    const int liveTouchCount = GetLiveTouchCount();

    const Vector3f& delta = input.GetMouseDelta();
    const double squaredLength = (double)delta.x * delta.x + (double)delta.y * delta.y + (double)delta.z * delta.z;
    if (squaredLength > 1e-6)
    {
        InputEvent event;
        FillEmulatedMouseEvent(event, liveTouchCount);
        event.type = InputEvent::kMouseMove;
        if (input.GetKey(kFirstMouseButtonKeyCode))
            event.type = InputEvent::kMouseDrag;
        if (input.GetKey(kFirstMouseButtonKeyCode + 1))
        {
            event.type = InputEvent::kMouseDrag;
            event.button = 1;
        }
        QueueGUIEvent(event);
    }

    // Mouse button 2 has no GUI events.
    QueueEmulatedButtonEvent(0, liveTouchCount);
    QueueEmulatedButtonEvent(1, liveTouchCount);
}

// Buttons 0-2 follow the number of fingers down; the position is the mean of
// the active touches.
void EmulateMouseFromTouches()
{
    PlatformInputState& state = State();
    InputManager& input = GetInputManager();

    const int liveTouchCount = GetLiveTouchCount();
    // Button i is down while more than i fingers are. Going from three fingers to one keeps button
    // 0 down and releases 1 and 2.
    for (int i = 0; i < 3; ++i)
    {
        if (i < liveTouchCount)
            input.SetKeyState(kFirstMouseButtonKeyCode + i, true);
        else if (i < state.previousLiveTouchCount)
            input.SetKeyState(kFirstMouseButtonKeyCode + i, false);
    }
    state.previousLiveTouchCount = liveTouchCount;

    // Active touches include those that ended in the frame just closed, which the live count
    // leaves out. The position can therefore still follow a finger in the pass that releases its
    // button.
    const int activeTouchCount = GetActiveTouchCount();
    float sumX = 0, sumY = 0;
    for (int i = 0; i < activeTouchCount; ++i)
    {
        TouchRecord touch;
        if (GetTouch(i, touch))
        {
            sumX += touch.positionX;
            sumY += touch.positionY;
        }
    }
    if (activeTouchCount > 0)
    {
        const float meanX = sumX * (1.0f / activeTouchCount);
        const float meanY = sumY * (1.0f / activeTouchCount);
        input.SetMousePosition(Vector2f(meanX, meanY));
        // The mean jumps when the set of fingers changes: with one finger resting at x = 100, a
        // second landing at 300 moves the mean to 200 and gives a delta of 100.
        input.SetMouseDelta(Vector3f(meanX - state.previousMeanX, meanY - state.previousMeanY, 0));
        state.previousMeanX = meanX;
        state.previousMeanY = meanY;
    }

    QueueEmulatedMouseEvents();
}

void ReleaseMotionManager(PlatformInputState& state)
{
    state.motionManager->StopGyroUpdates();
    state.motionManager->StopDeviceMotionUpdates();
    state.motionManager->StopAccelerometerUpdates();
    delete state.motionManager;
    state.motionManager = nullptr;
}

Vector3f ToVector(double x, double y, double z)
{
    return Vector3f((float)x, (float)y, (float)z);
}
}

// ---------------------------------------------------------------- lifecycle

void InitPlatformInput()
{
    // Starting at 1 makes the emptied slots, stamped 0, older than the current frame, so a touch's
    // first report starts a fresh record.
    State().inputFrame = 1;
    ResetTouchTable();
    ClearAccelerationEvents();
}

void CleanupPlatformInput()
{
    ResetTouchTable();
    ClearAccelerationEvents();
    StopDeviceOrientationNotifications();
}

void ResetTouchTable()
{
    for (int i = 0; i < kTouchSlotCount; ++i)
    {
        TouchSlot& slot = State().slots[i];
        slot.fingerId = i;
        slot.phase = kTouchPhaseCancelled;
        slot.touchIdentifier = 0;
        slot.lastUpdateFrame = 0;
        slot.pendingPhase = 0;
    }
}

void ResetPlatformInputState()
{
    PlatformInputState& state = State();
    // The manager is released first because the assignment below overwrites the pointer that owns
    // it. The table is reset last, as a new state has no finger ids yet. The frame number stays 0
    // until InitPlatformInput runs.
    if (state.motionManager != nullptr)
        ReleaseMotionManager(state);
    state = PlatformInputState();
    ResetTouchTable();
}

void SetMainWindow(Window* window)
{
    State().mainWindow = window;
}

Window* GetMainWindow()
{
    return State().mainWindow;
}

View* GetMainGLView()
{
    return FindGLView();
}

void SetInputContentScaleFactor(float scale)
{
    State().contentScaleFactor = scale;
}

float GetInputContentScaleFactor()
{
    return State().contentScaleFactor;
}

// ---------------------------------------------------------------- touches

void ProcessTouches(const TouchSet& touches, const TouchSet& allTouches)
{
    // Slots are freed before touches are bound, so the place of a finger that ended earlier can be
    // taken in the same call. An end stamped with the current frame keeps its slot, because the
    // input step has not shown it yet.
    PlatformInputState& state = State();
    const uint32_t frame = state.inputFrame;

    // Slots whose end was shown in an earlier frame become free.
    for (TouchSlot& slot : state.slots)
        if (slot.lastUpdateFrame < frame && (slot.touchIdentifier == 0 || IsEndPhase(slot.phase)))
            slot.touchIdentifier = 0;

    for (const Touch* touch : touches)
    {
        TouchSlot* slot = FindSlotForTouch(touch, frame);
        if (slot == nullptr)
            continue;
        UpdateSlotFromTouch(*slot, *touch, frame);
    }

    // A finger the system no longer reports will never end: cancel it.
    for (TouchSlot& slot : state.slots)
    {
        if (slot.touchIdentifier == 0 || IsEndPhase(slot.phase) || IsEndPhase(slot.pendingPhase))
            continue;
        const bool reported = std::any_of(allTouches.begin(), allTouches.end(),
            [&](const Touch* touch) { return touch->GetIdentifier() == slot.touchIdentifier; });
        if (!reported)
        {
            slot.phase = kTouchPhaseCancelled;
            LogMessage("Stale touch detected!", 0, ZORVA_SOURCE_FILE, kStaleTouchLine, kLogModeError, 0, 0);
        }
    }
}

void UpdatePlatformInput()
{
    PlatformInputState& state = State();
    const uint32_t frame = state.inputFrame;

    // An end that arrived with the begin is shown now.
    for (TouchSlot& slot : state.slots)
    {
        // A tap that begins and ends in frame 7 is passed over by the step closing frame 7, as its
        // stamp is not below 7, and scripts see the begin. The step closing frame 8 moves the end
        // into phase and stamps the slot 8, so they see the end then.
        if (slot.touchIdentifier != 0 && slot.lastUpdateFrame < frame && !IsEndPhase(slot.phase) &&
            IsEndPhase(slot.pendingPhase))
        {
            slot.phase = slot.pendingPhase;
            slot.pendingPhase = 0;
            slot.lastUpdateFrame = frame;
            slot.deltaX = 0;
            slot.deltaY = 0;
        }
    }
    // Fingers without a report in this frame stood still.
    for (TouchSlot& slot : state.slots)
    {
        // Has to follow the loop above: run first, it would stamp a waiting slot with this frame,
        // and the pending end would never be shown. Ended slots are not stamped again, so they
        // drop out of the active set after one frame.
        if (slot.touchIdentifier != 0 && slot.lastUpdateFrame < frame && !IsEndPhase(slot.phase))
        {
            slot.lastUpdateFrame = frame;
            slot.phase = kTouchPhaseStationary;
            slot.deltaX = 0;
            slot.deltaY = 0;
        }
    }

    state.inputFrame = frame + 1;
    // The number is raised first because the emulation reads touches through GetTouch, which looks
    // one frame back.
    EmulateMouseFromTouches();
}

int GetActiveTouchCount()
{
    int count = 0;
    for (const TouchSlot& slot : State().slots)
        if (IsActiveSlot(slot))
            ++count;
    return count;
}

bool GetTouch(int index, TouchRecord& touch)
{
    // The index counts active slots, not places in the table: with slots 0 and 2 active, index 1
    // gives slot 2, whose fingerId is 2. An index can mean another finger in the next frame, while
    // a fingerId stays with its touch.
    int active = 0;
    for (const TouchSlot& slot : State().slots)
    {
        if (!IsActiveSlot(slot))
            continue;
        if (active == index)
        {
            touch = slot;
            return true;
        }
        ++active;
    }
    return false;
}

int GetLiveTouchCount()
{
    int count = 0;
    for (const TouchSlot& slot : State().slots)
        if (slot.touchIdentifier != 0 && slot.phase >= kTouchPhaseBegan && slot.phase <= kTouchPhaseStationary)
            ++count;
    return count;
}

void SetMultiTouchEnabled(bool enabled)
{
    if (View* view = FindGLView())
        view->SetMultipleTouchEnabled(enabled);
}

bool IsMultiTouchEnabled()
{
    View* view = FindGLView();
    return view != nullptr && view->IsMultipleTouchEnabled();
}

int GetDeviceOrientation()
{
    Device& device = Device::Current();
    if (!device.IsGeneratingOrientationNotifications())
        device.BeginGeneratingOrientationNotifications();
    return device.GetOrientation();
}

void StopDeviceOrientationNotifications()
{
    Device& device = Device::Current();
    if (device.IsGeneratingOrientationNotifications())
        device.EndGeneratingOrientationNotifications();
}

void ResetPlatformInputAxes()
{
}

// ---------------------------------------------------------------- accelerometer

void AddAccelerationSample(float x, float y, float z, double timestamp)
{
    PlatformInputState& state = State();
    // The list holds the samples of one input frame.
    if (state.lastSampleFrame != state.inputFrame)
        ClearAccelerationEvents();

    AccelerationEvent event;
    event.x = x;
    event.y = y;
    event.z = z;
    // The stored timestamp is negative until the first sample; a first sample
    // taken at time 0 still counts as one.
    event.deltaTime = state.lastSampleTimestamp >= 0 ? (float)(timestamp - state.lastSampleTimestamp) : 0.0f;
    state.accelerationEvents.push_back(event);

    state.lastAcceleration = Vector3f(x, y, z);
    state.lastSampleTimestamp = timestamp;
    state.lastSampleFrame = state.inputFrame;
}

void ClearAccelerationEvents()
{
    // The last sample's timestamp is kept, so the next sample's deltaTime still spans the clear.
    State().accelerationEvents.clear();
    State().lastAcceleration = Vector3f(0, 0, 0);
}

int GetAccelerationEventCount()
{
    return (int)State().accelerationEvents.size();
}

void GetAccelerationEvent(int index, AccelerationEvent& event)
{
    event = State().accelerationEvents[index];
}

Vector3f GetLastAcceleration()
{
    return State().lastAcceleration;
}

// ---------------------------------------------------------------- gyroscope

void StartGyro()
{
    PlatformInputState& state = State();
    if (state.motionManager != nullptr || state.gyroStartFailed)
        return;
    if (!MotionManager::IsClassAvailable())
    {
        state.gyroStartFailed = true;
        return;
    }
    state.motionManager = MotionManager::Create();
    if (state.motionManager->IsGyroAvailable())
    {
        state.currentGyroInterval = state.requestedGyroInterval;
        state.motionManager->StartGyroUpdates();
        state.motionManager->StartDeviceMotionUpdates();
        // Accelerometer samples keep coming from the accelerometer's delegate.
        state.motionManager->StopAccelerometerUpdates();
        state.motionManager->SetGyroUpdateInterval(state.currentGyroInterval);
        state.motionManager->SetDeviceMotionUpdateInterval(state.currentGyroInterval);
    }
    else
    {
        ReleaseMotionManager(state);
        state.gyroStartFailed = true;
    }
}

void SetGyroEnabled(bool enabled)
{
    PlatformInputState& state = State();
    if (enabled)
    {
        StartGyro();
        return;
    }
    if (state.motionManager == nullptr)
        return;
    state.motionManager->SetGyroUpdateInterval(1.0);
    state.motionManager->SetDeviceMotionUpdateInterval(1.0);
    ReleaseMotionManager(state);
    state.currentGyroInterval = 0;
}

bool IsGyroEnabled()
{
    return State().motionManager != nullptr;
}

void SetGyroUpdateInterval(float seconds)
{
    PlatformInputState& state = State();
    // A request of 0.001 becomes 1/60 and one of 5 becomes 1. The result is remembered even while
    // the gyroscope is off, and the next start uses it.
    seconds = std::min(kMaxGyroUpdateInterval, std::max(kMinGyroUpdateInterval, seconds));
    state.requestedGyroInterval = seconds;
    if (state.motionManager != nullptr)
    {
        state.currentGyroInterval = seconds;
        state.motionManager->SetGyroUpdateInterval(seconds);
        state.motionManager->SetDeviceMotionUpdateInterval(seconds);
    }
}

float GetGyroUpdateInterval()
{
    return State().currentGyroInterval;
}

bool IsGyroAvailable()
{
    return State().motionManager != nullptr && State().motionManager->IsGyroAvailable();
}

void UpdateGyroValues()
{
    PlatformInputState& state = State();
    const Vector3f zero(0, 0, 0);
    // Values go back to zero, and the attitude to the identity rotation, before anything is read,
    // so a stopped gyroscope or a missing reading leaves no old values behind. The two readings
    // are tested separately, as one may be there without the other.
    state.rotationRate = zero;
    state.rotationRateUnbiased = zero;
    state.gravity = zero;
    state.userAcceleration = zero;
    state.attitude = Quaternionf(0, 0, 0, 1);
    if (state.motionManager == nullptr)
        return;

    if (const GyroData* gyro = state.motionManager->GetGyroData())
        state.rotationRate = ToVector(gyro->rotationRate.x, gyro->rotationRate.y, gyro->rotationRate.z);
    if (const DeviceMotion* motion = state.motionManager->GetDeviceMotion())
    {
        const AttitudeQuaternion& q = motion->attitude;
        state.attitude = Quaternionf((float)q.x, (float)q.y, (float)q.z, (float)q.w);
        state.rotationRateUnbiased = ToVector(motion->rotationRate.x, motion->rotationRate.y, motion->rotationRate.z);
        state.userAcceleration = ToVector(motion->userAcceleration.x, motion->userAcceleration.y, motion->userAcceleration.z);
        state.gravity = ToVector(motion->gravity.x, motion->gravity.y, motion->gravity.z);
    }
}

Vector3f GetGyroRotationRate()
{
    return State().rotationRate;
}

Vector3f GetGyroRotationRateUnbiased()
{
    return State().rotationRateUnbiased;
}

Vector3f GetGyroGravity()
{
    return State().gravity;
}

Vector3f GetGyroUserAcceleration()
{
    return State().userAcceleration;
}

Quaternionf GetGyroAttitude()
{
    return State().attitude;
}
