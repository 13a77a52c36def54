#pragma once
// The scripts' location service over the device's location manager
// (Platform/Sensors/LocationManager.h), made with its delegate on first use.
// Status: 0 stopped, 1 initializing (started, no fix yet), 2 running (a fix
// arrived), 3 failed (an error arrived; a new start begins again at 1). A
// start while running only stores its values; a stop does something only
// while running. Main thread only, like the manager's callbacks.
#include <cstdint>

enum LocationServiceStatus
{
    kLocationServiceStopped = 0,
    kLocationServiceInitializing = 1,
    kLocationServiceRunning = 2,
    kLocationServiceFailed = 3,
};

// The last fix as scripts get it: five floats and the time (seconds of the
// device's clock), packed as the managed record is, 28 bytes.
#pragma pack(push, 4)
struct LocationInfo
{
    float latitude;
    float longitude;
    float altitude;
    float horizontalAccuracy;
    float verticalAccuracy;
    double timestamp;
};
#pragma pack(pop)
static_assert(sizeof(LocationInfo) == 28, "the managed LocationInfo is 28 bytes");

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
