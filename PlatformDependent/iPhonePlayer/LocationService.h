#pragma once
// The scripts' location service over the device's location manager
// (Platform/Sensors/LocationManager.h), made with its delegate on first use.
// Its status and fix are those scripts read (LocationServiceStatus and
// LocationInfo, Runtime/ExportGenerated/DeviceScripting.h). A start while
// running only stores its values; a stop does something only while running.
// Main thread only, like the manager's callbacks.
#include "Runtime/ExportGenerated/DeviceScripting.h"

// Metres, stored by every call.
void StartLocationUpdates(float desiredAccuracy, float distanceFilter);
void StopLocationUpdates();
bool IsLocationServiceEnabledByUser();
int GetLocationServiceStatus();
// All zero before the first fix; a failure keeps the fix before it.
LocationInfo GetLastLocation();
float GetLocationDesiredAccuracy();
float GetLocationDistanceFilter();

// Back to a new process's state (tests): no manager, stopped, no fix.
void ResetLocationService();
