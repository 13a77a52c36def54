/*
 * Keeps the location service's status, settings and last fix in one shared state that scripts
 * poll. A start passes the settings to a lazily made manager and marks the service initializing;
 * the manager's callbacks then move it to running with each fix or to failed on an error. The
 * getters only read the state and never touch the manager.
 */
#include "PlatformDependent/iPhonePlayer/LocationService.h"

#include "Platform/Sensors/LocationManager.h"

#include <memory>

namespace
{
// The system's "kilometre" accuracy.
const float kInitialDesiredAccuracy = 1000.0f;
const float kInitialDistanceFilter = 500.0f;

class LocationServiceDelegate : public LocationManagerDelegate
{
public:
    void DidUpdateToLocation(LocationManager& manager, const LocationFix& fix, const LocationFix* previous) override;
    void DidFailWithError(LocationManager& manager, LocationError error) override;
};

struct LocationServiceState
{
    // Declared before the delegate on purpose of order: assignment in ResetLocationService
    // replaces members in this order, so the old manager goes before the delegate it points to.
    std::unique_ptr<LocationManager> manager;
    std::unique_ptr<LocationServiceDelegate> delegate;
    int status = kLocationServiceStopped;
    float desiredAccuracy = kInitialDesiredAccuracy;
    float distanceFilter = kInitialDistanceFilter;
    LocationInfo lastLocation = {};
};

LocationServiceState& State()
{
    // Never destroyed: its manager would leave the location hardware after
    // the hardware is gone at exit.
    static LocationServiceState* state = new LocationServiceState();
    return *state;
}

LocationManager& Manager()
{
    LocationServiceState& state = State();
    if (!state.manager)
    {
        // The delegate is made first and handed over as a plain pointer; the state owns both
        // objects.
        state.delegate.reset(new LocationServiceDelegate());
        state.manager.reset(new LocationManager());
        state.manager->SetDelegate(state.delegate.get());
    }
    return *state.manager;
}

void LocationServiceDelegate::DidUpdateToLocation(LocationManager&, const LocationFix& fix, const LocationFix*)
{
    LocationServiceState& state = State();
    // Every fix sets running, so one that arrives after a failure brings the service back to
    // running.
    state.status = kLocationServiceRunning;
    // Coordinates and accuracies are narrowed to float for the scripts' structure; the timestamp
    // is assigned without a cast.
    state.lastLocation.latitude = (float)fix.latitude;
    state.lastLocation.longitude = (float)fix.longitude;
    state.lastLocation.altitude = (float)fix.altitude;
    state.lastLocation.horizontalAccuracy = (float)fix.horizontalAccuracy;
    state.lastLocation.verticalAccuracy = (float)fix.verticalAccuracy;
    state.lastLocation.timestamp = fix.timestamp;
}

void LocationServiceDelegate::DidFailWithError(LocationManager&, LocationError)
{
    State().status = kLocationServiceFailed;
}
}

void StartLocationUpdates(float desiredAccuracy, float distanceFilter)
{
    LocationServiceState& state = State();
    state.desiredAccuracy = desiredAccuracy;
    state.distanceFilter = distanceFilter;
    // Only running returns early. A start while stopped, initializing or failed configures the
    // manager and starts it again.
    if (state.status == kLocationServiceRunning)
        return;
    LocationManager& manager = Manager();
    manager.SetDesiredAccuracy(desiredAccuracy);
    manager.SetDistanceFilter(distanceFilter);
    manager.StartUpdatingLocation();
    state.status = kLocationServiceInitializing;
}

void StopLocationUpdates()
{
    LocationServiceState& state = State();
    if (state.status != kLocationServiceRunning)
        return;
    Manager().StopUpdatingLocation();
    state.status = kLocationServiceStopped;
}

bool IsLocationServiceEnabledByUser()
{
    // Makes sure the manager and its delegate exist; the answer itself comes from a static call.
    Manager();
    return LocationManager::LocationServicesEnabled();
}

int GetLocationServiceStatus()
{
    return State().status;
}

LocationInfo GetLastLocation()
{
    return State().lastLocation;
}

float GetLocationDesiredAccuracy()
{
    return State().desiredAccuracy;
}

float GetLocationDistanceFilter()
{
    return State().distanceFilter;
}

void ResetLocationService()
{
    State() = LocationServiceState();
}
