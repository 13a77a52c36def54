#pragma once
// The device input layer: turns the view's touches, the accelerometer's
// samples and the motion sensors' readings into the per-frame input scripts
// read, a table of 16 touch slots, the frame's accelerometer samples, the
// last acceleration, five gyroscope values and the device orientation. From
// the touches it also emulates a mouse: the input manager's mouse buttons
// 0-2 and position, and mouse events queued for the GUI.
//
// Fed by the view's four touch handlers (ProcessTouches), the accelerometer
// delegate (AddAccelerationSample) and the frame driver's input step
// (UpdateGyroValues, then UpdatePlatformInput, once per repaint). All state
// is process-wide and main-thread only; nothing is locked.
#include <cstdint>

#include "Platform/Shell/Touch.h"
#include "Runtime/ExportGenerated/DeviceScripting.h"
#include "Runtime/Misc/PlayerPlatform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

class View;
class Window;

// Engine start-up: input frame counter 1, empty touch table and sample list.
void InitPlatformInput();
// Player shutdown: empty touch table and sample list, orientation
// notifications off.
void CleanupPlatformInput();
void ResetTouchTable();
// Back to a new process's state (tests): no touches, samples or motion
// manager, default gyroscope interval, the mouse emulation's memory cleared.
void ResetPlatformInputState();

// The application window; the GL view is looked up in it when needed.
void SetMainWindow(Window* window);
Window* GetMainWindow();
// The window's first subview that draws through a GL layer, the view of the
// main view controller: the keyboard's and the movies' views go over it.
// Null without one.
View* GetMainGLView();
// Pixels per view point of the GL view; touch positions are scaled by it.
void SetInputContentScaleFactor(float scale);
float GetInputContentScaleFactor();

// The touches of one touch-handler call and every touch of its event.
void ProcessTouches(const TouchSet& touches, const TouchSet& allTouches);
// The input step: ages the touches of the ending input frame, starts the
// next one and emulates the mouse from the touches.
void UpdatePlatformInput();

void AddAccelerationSample(float x, float y, float z, double timestamp);
// Empties the sample list; the last acceleration becomes (0, 0, 0).
void ClearAccelerationEvents();

// Touches written in the last input frame or aged by the last input step.
int GetActiveTouchCount();
// The index-th active touch in slot order; false (nothing copied) when
// there are not that many.
bool GetTouch(int index, TouchRecord& touch);
// Touches down (began, moved or stationary), whatever their frame.
int GetLiveTouchCount();

int GetAccelerationEventCount();
// The caller keeps index within GetAccelerationEventCount.
void GetAccelerationEvent(int index, AccelerationEvent& event);
Vector3f GetLastAcceleration();

// On the GL view; without one nothing happens and the query answers false.
void SetMultiTouchEnabled(bool enabled);
bool IsMultiTouchEnabled();

// Turns the device's orientation notifications on when they are off, then
// answers its orientation: 0 none reported, 1 portrait, 2 portrait upside
// down, 3 landscape left, 4 landscape right, 5 face up, 6 face down.
int GetDeviceOrientation();
// Ends the notifications when they are on.
void StopDeviceOrientationNotifications();

// Scripts' request to reset the input axes: nothing to do on this device.
void ResetPlatformInputAxes();

// --- Gyroscope
// Creates the motion manager and starts the gyroscope and device-motion
// updates, once; a device without motion kit or gyroscope is not asked again.
void StartGyro();
void SetGyroEnabled(bool enabled);
// Whether a motion manager exists.
bool IsGyroEnabled();
// Clamped to [1/60, 1] seconds.
void SetGyroUpdateInterval(float seconds);
// The interval the running gyroscope uses; 0 while it is off.
float GetGyroUpdateInterval();
bool IsGyroAvailable();
// Reads the motion manager's latest values; the input step calls it.
void UpdateGyroValues();
Vector3f GetGyroRotationRate();
Vector3f GetGyroRotationRateUnbiased();
Vector3f GetGyroGravity();
Vector3f GetGyroUserAcceleration();
Quaternionf GetGyroAttitude();
